// A dam break on a wet bed through the program: 1.0 m of still water against 0.2 m in a
// frictionless channel, against Stoker's solution 15 s after the dam went. The README
// states how far the bore falls behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

constexpr double kUp = 1.0, kDown = 0.2, kDam = 100.0, kTime = 15.0, kG = 9.81;

// Middle state (depth, velocity) and bore speed of the dam break: the rarefaction from the
// deep side meets the bore's jump conditions into still water.
struct Stoker {
  double h, u, s;
};
Stoker stoker() {
  auto mismatch = [](double hm) {
    return 2.0 * (std::sqrt(kG * kUp) - std::sqrt(kG * hm)) -
           (hm - kDown) * std::sqrt(kG * (hm + kDown) / (2.0 * hm * kDown));
  };
  double a = kDown, b = kUp;
  for (int i = 0; i < 100; ++i) {
    const double m = 0.5 * (a + b);
    (mismatch(a) * mismatch(m) <= 0.0 ? b : a) = m;
  }
  const double h = 0.5 * (a + b), u = 2.0 * (std::sqrt(kG * kUp) - std::sqrt(kG * h));
  return {h, u, h * u / (h - kDown)};
}

struct Bore {
  double time = 0.0;         // s, the end of the run
  double front = 0.0;        // distance travelled by the bore, m
  double h = 0.0, u = 0.0;   // mean depth and velocity of the plateau behind it
};

// 200 m x 3 cells of dx on a flat bed, time step dt, the dam at 100 m.
Bore dam_break(double dx, double dt) {
  const int nx = static_cast<int>(200.0 / dx + 0.5), ny = 3;
  Bore b;
  OpenRun r;
  r.write("dam.cart", cart_grid_text(nx, ny, dx, dx, [](int, int) { return 0.0; }));
  std::vector<float> lev;
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) lev.push_back(static_cast<float>((i - 0.5) * dx < kDam ? kUp : kDown));
  write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", lev);
  WorkingFolder wf(r.dir.path());
  r.run("GRID_FILE dam.cart\nHYDRO_TIMESTEP " + std::to_string(dt) + " s\nDURATION_RUN " + std::to_string(kTime) +
        " s\nDURATION_RAMP 0.0 hrs\nMANNINGS_N_CONSTANT 0.0\nUSE_WALL_FRICTION_TERMS OFF\n"
        "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n");
  b.time = r.m.hydro.time.time_d;
  const Stoker st = stoker();
  const double mid = 0.5 * (st.h + kDown);
  // The front: where the middle row's level falls through the mean of the two states,
  // searched from the still water.
  for (int i = nx - 1; i >= 1; --i) {
    const int c = i + nx, e = c + 1;
    if (level(r.m, c) > mid) {
      b.front = r.m.grid.x[c] + dx * (level(r.m, c) - mid) / (level(r.m, c) - level(r.m, e)) - kDam;
      break;
    }
  }
  // The plateau between the tail of the rarefaction (6.5 m past the dam) and the bore.
  int n = 0;
  for (int i = 1; i <= nx; ++i) {
    const int c = i + nx;
    if (r.m.grid.x[c] < kDam + 10.0 || r.m.grid.x[c] > kDam + 35.0) continue;
    b.h += level(r.m, c);
    b.u += r.m.hydro.flow.u[c];
    ++n;
  }
  b.h /= n;
  b.u /= n;
  return b;
}

TEST(DamBreak, BoreOnAWetBedAgainstStokersSolution) {
  const Stoker st = stoker();
  EXPECT_NEAR(st.h, 0.5079, 1e-4);
  EXPECT_NEAR(st.u, 1.8000, 1e-4);
  EXPECT_NEAR(st.s, 2.9693, 1e-4);
  // The end-of-step bound that keeps a cell's velocity within its face velocities takes
  // momentum out at the front on every step. At a Courant number of 0.4 (on the water
  // behind the bore) the front falls 3 to 4 % behind at every resolution, the plateau
  // 1.3 % deep and 2 % slow; at a Courant number of 2, with a fifth of the steps, all is
  // within 1 %. Without the bound the front lagged 1.1 % at dx 1 m and the plateau was
  // within 0.1 %.
  // The Courant number on the fastest wave, u + sqrt(g h) = 4.03 m/s behind the bore, is
  // 4.03 dt / dx: 0.4 at dt = 0.1 dx, 2 at dt = 0.5 dx.
  struct Case {
    double dx, courant;
    double front, h, u;  // relative tolerances
  };
  const Case cases[] = {{1.0, 0.4, 0.04, 0.015, 0.025}, {0.5, 0.4, 0.04, 0.015, 0.025}, {0.25, 0.4, 0.04, 0.015, 0.025},
                        {1.0, 2.0, 0.01, 0.01, 0.01},   {0.25, 2.0, 0.01, 0.01, 0.01}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dx " << c.dx << ", Courant " << c.courant);
    const double dt = (c.courant < 1.0 ? 0.1 : 0.5) * c.dx;
    const Bore b = dam_break(c.dx, dt);
    // The run ends on the step that passes 15 s.
    EXPECT_GE(b.time, kTime - 1e-3);
    EXPECT_LE(b.time, kTime + dt + 1e-3);
    const double front = st.s * b.time;
    EXPECT_NEAR(b.front, front, c.front * front);
    EXPECT_NEAR(b.h, st.h, c.h * st.h);
    EXPECT_NEAR(b.u, st.u, c.u * st.u);
  }
}

}  // namespace
}  // namespace qel::test
