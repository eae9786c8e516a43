"""Map of the wave height and direction, and the heights across the beach, from
beach_out.h5.

Run in examples/wave-beach after the example (`python3 plot_beach.py`); writes
beach.png. Needs h5py and matplotlib (Debian: python3-h5py, python3-matplotlib).
"""
import h5py
import matplotlib
import numpy as np

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# The wave grid of beach.dep: 60 x 7 cells of 10 m, row 1 in the south.
with open("beach.dep") as f:
    ni, nj, dx = (float(v) for v in f.readline().split()[:3])
ni, nj = int(ni), int(nj)
x = (np.arange(ni) + 0.5) * dx                             # cell centres
y = (np.arange(nj) + 0.5) * dx

with h5py.File("beach_out.h5", "r") as f:
    height = f["Dataset/Height/Values"][:]                 # one row per spectrum
    wave = f["Dataset/Wave/Values"][:]                     # height as a vector (x, y)
height = np.where(height == -999.0, np.nan, height)

fig, (ax1, ax2) = plt.subplots(2, 1, figsize=(9, 5.5), gridspec_kw={"height_ratios": [1, 1.4]})
h2 = height[1].reshape(nj, ni)                             # record 2, from 30 degrees
mesh = ax1.pcolormesh(np.arange(ni + 1) * dx, np.arange(nj + 1) * dx, h2, cmap="viridis")
fig.colorbar(mesh, ax=ax1, aspect=8, label="wave height (m)")
u, v = wave[1, :, 0].reshape(nj, ni), wave[1, :, 1].reshape(nj, ni)
ax1.quiver(x[::5], y[1::2], u[1::2, ::5], v[1::2, ::5], color="white", scale=25)
ax1.set_aspect("equal")
ax1.set_title("Record 2: height and direction")
ax1.set_xlabel("x (m)")
ax1.set_ylabel("y (m)")
for k, label in ((0, "record 1, straight in"), (1, "record 2, at 30 degrees")):
    ax2.plot(x, height[k].reshape(nj, ni)[3], label=label)  # row 4
ax2.set_xlabel("x (m), the shoreline at 500 m")
ax2.set_ylabel("wave height (m)")
ax2.legend(fontsize=8)
ax2.grid(True, alpha=0.3)
fig.tight_layout()
fig.savefig("beach.png", dpi=80)
