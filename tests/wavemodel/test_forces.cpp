// Wave forces from radiation-stress gradients: uniform stresses, the limiter beside dry
// cells, shallow cells, the roller's shear and the turn of the first view pass.
#include <gtest/gtest.h>

#include <cmath>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

// A local grid of ni x nj cells of 10 m, 5 m deep, with stresses sxx = a + b i.
struct Grid {
  testsupport::WaveRun r;
  WaveModelRecord& w;
  Grid(int ni, int nj) : w(r.m->wavemodel) {
    r.m->diag.con.out = &r.out;
    w.wm_ni = w.wm_ni_loc = ni;
    w.wm_nj = w.wm_nj_loc = nj;
    w.grid_ni = ni;
    w.grid_nj = nj;
    wm::allocate_fields(wave_context(*r.m));
    w.wm_hloc.fill(5.0f);
    w.wm_dx_loc.fill(10.0f);
    w.wm_dy_loc.fill(10.0f);
  }
};

TEST(WaveForces, UniformStressesGiveNoForce) {
  Grid g(6, 5);
  g.w.wm_sxx.fill(2.0f);
  g.w.wm_syy.fill(1.0f);
  g.w.wm_sxy.fill(0.3f);
  wm::wave_forces(wave_context(*g.r.m));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 5; ++j) {
      EXPECT_EQ(g.w.wm_forcex(i, j), 0.0f);
      EXPECT_EQ(g.w.wm_forcey(i, j), 0.0f);
    }
}

TEST(WaveForces, GradientsDryNeighboursAndShallowCells) {
  Grid g(6, 5);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 5; ++j) g.w.wm_sxx(i, j) = 0.1f * static_cast<real>(i);  // dSxx/dx = 0.01
  g.w.wm_hloc(4, 4) = -1.0f;  // a dry side neighbour of (3, 4), (5, 4), (4, 3)
  g.w.wm_hloc(2, 2) = 0.005f; // too shallow for a force
  wm::wave_forces(wave_context(*g.r.m));
  EXPECT_NEAR(g.w.wm_forcex(3, 2), -0.01f, 1e-6f);
  EXPECT_NEAR(g.w.wm_forcex(1, 3), -0.01f, 1e-6f);  // one-sided at i = 1
  EXPECT_NEAR(g.w.wm_forcex(6, 3), -0.01f, 1e-6f);  // and at i = ni
  EXPECT_EQ(g.w.wm_forcex(2, 2), 0.0f);
  const real f = std::hypot(g.w.wm_forcex(3, 4), g.w.wm_forcey(3, 4));
  EXPECT_LE(f, 0.0005f * std::sqrt(200.0f) + 1e-7f);
  EXPECT_NEAR(f, 0.0005f * std::sqrt(200.0f), 1e-6f);  // the limiter binds: 0.00707 < 0.01
}

TEST(WaveForces, FirstViewPassIsTurnedForTheSecond) {
  Grid g(6, 5);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 5; ++j) g.w.wm_sxx(i, j) = 0.1f * static_cast<real>(i * i);
  g.w.ipass = 1;
  wm::wave_forces(wave_context(*g.r.m));
  Grid h(6, 5);
  h.w.wm_sxx = g.w.wm_sxx;
  wm::wave_forces(wave_context(*h.r.m));
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(g.w.wm_forcex(i, j), -h.w.wm_forcex(7 - i, 6 - j));
}

}  // namespace
}  // namespace qel
