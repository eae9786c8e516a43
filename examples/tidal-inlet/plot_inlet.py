"""Map of the current and time series of the water level from inlet_sol.h5.

Run in examples/tidal-inlet after the example (`python3 plot_inlet.py`); writes
inlet.png. Needs h5py and matplotlib (Debian: python3-h5py, python3-matplotlib).
"""
import h5py
import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


# inlet.cart: 40 x 24 cells of 100 m from the origin (0, 0), row 1 in the south; the cell
# edges, for a map (docs/results.md shows how to take them from any grid file).
nx, ny = 40, 24
x, y = np.arange(nx + 1) * 100.0, np.arange(ny + 1) * 100.0
with h5py.File("inlet_sol.h5", "r") as f:
    wse = f["Simulation/Water_Elevation"]
    times = wse["Times"][:]                                # hours
    levels = np.where(wse["Values"][:] == -999.0, np.nan, wse["Values"][:])
    speed = f["Simulation/Current_Magnitude/Values"][:]
k = int(np.argmax(speed[:, 452 - 1]))                     # the fastest current in the inlet
speed_map = np.where(speed[k] == -999.0, np.nan, speed[k]).reshape(ny, nx)

fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(11, 3.6))
mesh = ax1.pcolormesh(x, y, speed_map, cmap="viridis", vmin=0.0)
fig.colorbar(mesh, ax=ax1, label="current speed (m/s)")
ax1.set_aspect("equal")
ax1.set_title(f"Current at {times[k]:.1f} h (white: dry or land)")
ax1.set_xlabel("x (m)")
ax1.set_ylabel("y (m)")
for cell, label in ((445, "sea, cell 445"), (718, "head of the basin, cell 718"), (105, "flat, cell 105")):
    ax2.plot(times, levels[:, cell - 1], label=label)     # cells are numbered from 1
ax2.set_xlabel("time (h)")
ax2.set_ylabel("water level (m)")
ax2.legend(fontsize=8)
ax2.grid(True, alpha=0.3)
fig.tight_layout()
fig.savefig("inlet.png", dpi=80)
