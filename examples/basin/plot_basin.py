"""Map of the water level and time series of the largest current from basin_wse.h5 and
basin_vel.h5.

Run in examples/basin after the example (`python3 plot_basin.py`); writes basin.png.
Needs h5py and matplotlib (Debian: python3-h5py, python3-matplotlib).
"""
import h5py
import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


# basin.cart: 20 x 10 cells of 100 m from the origin (1000 m, 2000 m), not turned, row 1
# in the south; the cell edges, for a map (docs/results.md shows how to take them from any
# grid file).
nx, ny = 20, 10
x, y = 1000.0 + np.arange(nx + 1) * 100.0, 2000.0 + np.arange(ny + 1) * 100.0
with h5py.File("basin_wse.h5", "r") as f:
    wse = f["Simulation/Water_Elevation"]
    level = wse["Values"][-1]                              # the last output time
    t_end = wse["Times"][-1]
with h5py.File("basin_vel.h5", "r") as f:
    speed = f["Simulation/Current_Magnitude"]
    times, fastest = speed["Times"][:], speed["Maxs"][:]   # the largest speed of each time

fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(11, 3.6))
mesh = ax1.pcolormesh(x, y, np.where(level == -999.0, np.nan, level).reshape(ny, nx),
                      cmap="coolwarm", vmin=-0.01, vmax=0.01)
fig.colorbar(mesh, ax=ax1, label="water level (m)")
ax1.set_aspect("equal")
ax1.set_title(f"Water level at {t_end:.2f} h (white: the island)")
ax1.set_xlabel("x (m)")
ax1.set_ylabel("y (m)")
ax2.plot(times, fastest, marker="o")
ax2.set_ylim(-0.01, 0.01)
ax2.set_xlabel("time (h)")
ax2.set_ylabel("largest current (m/s)")
ax2.grid(True, alpha=0.3)
fig.tight_layout()
fig.savefig("basin.png", dpi=80)
