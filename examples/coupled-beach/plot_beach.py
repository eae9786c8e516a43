"""Map of the longshore current and time series of the set-up and the current from
beach_sol.h5.

Run in examples/coupled-beach after the example (`python3 plot_beach.py`); writes
beach.png. Needs h5py and matplotlib (Debian: python3-h5py, python3-matplotlib).
"""
import h5py
import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

nx, ny, dx = 60, 7, 10.0                                   # beach.cart: 60 x 7 cells of 10 m
with h5py.File("beach_sol.h5", "r") as f:
    sim = f["Simulation"]
    times = sim["Water_Elevation/Times"][:]                # hours
    level = np.where(sim["Water_Elevation/Values"][:] == -999.0, np.nan,
                     sim["Water_Elevation/Values"][:])
    vel = sim["Current_Velocity/Values"][:]                # (time, cell, x and y)
vel = np.where(vel == -999.0, np.nan, vel)                 # dry cells
speed = np.hypot(vel[-1, :, 0], vel[-1, :, 1])
speed = np.where(np.isnan(level[-1]), np.nan, speed).reshape(ny, nx)

fig, (ax1, ax2) = plt.subplots(2, 1, figsize=(9, 5.5), gridspec_kw={"height_ratios": [1, 1.4]})
mesh = ax1.pcolormesh(np.arange(nx + 1) * dx, np.arange(ny + 1) * dx, speed, cmap="viridis")
fig.colorbar(mesh, ax=ax1, aspect=8, label="current speed (m/s)")
xc, yc = (np.arange(nx) + 0.5) * dx, (np.arange(ny) + 0.5) * dx
ax1.quiver(xc[::3], yc, vel[-1, :, 0].reshape(ny, nx)[:, ::3], vel[-1, :, 1].reshape(ny, nx)[:, ::3],
           color="white", scale=5)
ax1.set_aspect("equal")
ax1.set_title(f"Current at {times[-1]:.1f} h (white: dry)")
ax1.set_xlabel("x (m)")
ax1.set_ylabel("y (m)")
shore, surf = 3 * nx + 51, 3 * nx + 43                    # row 4, columns 51 and 43
ax2.plot(times, level[:, shore - 1], marker="o", label=f"set-up at the shoreline (cell {shore}), m")
ax2.plot(times, vel[:, surf - 1, 1], marker="o", label=f"longshore current (cell {surf}), m/s")
ax2.set_xlabel("time (h)")
ax2.legend(fontsize=8)
ax2.grid(True, alpha=0.3)
fig.tight_layout()
fig.savefig("beach.png", dpi=80)
