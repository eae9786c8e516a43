// Wave-to-flow interpolation on small grids built in memory: the copy with the wave
// model's orientation undone, the conversions and smoothing on the wave grid, the
// wave-flux and energy-flux corrections, the turn to the flow grid and the progress lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "records/model.h"
#include "steering/coupling.h"
#include "wavemodel/propagation/dispersion.h"
#include "waves/choices.h"
#include "waves/wavegrid.h"
#include "waves/waves.h"
#include "console_model.h"

namespace qel {
namespace {

constexpr real kTwoPi = 6.2831855f;

// A wave grid of ni x nj cells of 10 m and one flow cell per wave cell, flow cell
// (j - 1) ni + i taking wave cell (i, j) with weight 1; no smoothing. The wave model's
// arrays are larger than the grid, as in the real model.
struct W2F : testsupport::ConsoleModel {
  int ni, nj;
  W2F(int ni_, int nj_, real depth = 5.0f) : ConsoleModel("\n"), ni(ni_), nj(nj_) {
    GridRecord& g = m.grid;
    g.ncells = g.ncells_total = ni * nj;
    g.zb.assign(g.ncells_total, -depth);
    m.hydro.flow.iwet.assign(g.ncells_total, 1);
    SteerRecord& st = m.steer;
    st.steer_smooth_iters = SteerSmoothIters{0, 0, 0, 0};
    st.wg.wave_ni = ni;
    st.wg.wave_nj = nj;
    for (Array2<real>* a : {&st.wg_whgt, &st.wg_wper, &st.wg_wunitx, &st.wg_wunity, &st.wg_wavestrx,
                            &st.wg_wavestry, &st.wg_wavediss, &st.wg_wbrkind, &st.wg_depth, &st.wg_ucur,
                            &st.wg_vcur, &st.wg_work1, &st.wg_work2, &st.wg_work3})
      a->assign(ni, nj, 0.0f);
    st.wg_depth.fill(depth);
    st.wg_ones.assign(ni, nj, 1);
    for (Array1<real>* a : {&st.wg_dxc, &st.wg_dxf}) a->assign(ni, 10.0f);
    for (Array1<real>* a : {&st.wg_dyc, &st.wg_dyf}) a->assign(nj, 10.0f);
    for (int i = 2; i < ni; ++i) st.wg_dxc[i] = 20.0f;
    for (int j = 2; j < nj; ++j) st.wg_dyc[j] = 20.0f;
    steer_alloc_flow_arrays(m.waves, m.grid, m.hydro.set.hdry);
    WaveRecord& w = m.waves;
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const int c = cell(i, j);
        w.w2f_index(c, 1) = i, w.w2f_index(c, 2) = j;
        w.w2f_weight(c, 1) = 1.0f;
      }
    WaveModelRecord& wm = m.wavemodel;
    const int n = std::max(ni, nj) + 2;
    for (Array2<real>* a : {&wm.wm_height, &wm.wm_period, &wm.wm_dir, &wm.wm_dissip, &wm.wm_forcex, &wm.wm_forcey})
      a->assign(n, n, 0.0f);
    wm.wm_ibr.assign(n, n, 0);
    wm.wm_period.fill(8.0f);
  }
  int cell(int i, int j) const { return (j - 1) * ni + i; }
};

TEST(WaveToFlow, CopyUndoesTheOrientationAndTheForcesTurnFurther) {
  struct Case {
    int imod;
    real fx, fy;  // a force (1, 0) of the wave model, on the flow grid
  };
  const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {2, -1, 0}, {3, 0, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE("imod " + std::to_string(k.imod));
    W2F t(3, 2);
    WaveModelRecord& wm = t.m.wavemodel;
    wm.imod = static_cast<WaveFrameTurn>(k.imod);
    const int na = (k.imod == 1 || k.imod == 3) ? 2 : 3, nb = (k.imod == 1 || k.imod == 3) ? 3 : 2;
    for (int a = 1; a <= na; ++a)
      for (int b = 1; b <= nb; ++b) {
        wm.wm_height(a, b) = 10.0f * a + b;
        wm.wm_forcex(a, b) = 1.0f;
        wm.wm_ibr(a, b) = 1;
        wm.wm_dissip(a, b) = -1.0f;
      }
    wave_to_flow_interp(t.m);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 2; ++j) {
        int a = i, b = j;
        if (k.imod == 1) a = j, b = 3 + 1 - i;
        if (k.imod == 2) a = 3 + 1 - i, b = 2 + 1 - j;
        if (k.imod == 3) a = 2 + 1 - j, b = i;
        EXPECT_EQ(t.m.steer.wg_whgt(i, j), 10.0f * a + b) << i << "," << j;
        const int c = t.cell(i, j);
        EXPECT_EQ(t.m.waves.Whgt_next[c], 10.0f * a + b);
        EXPECT_NEAR(t.m.waves.wavestrx_next[c], k.fx, 1e-6);
        EXPECT_NEAR(t.m.waves.wavestry_next[c], k.fy, 1e-6);
        // wm_dir 0 is along the wave grid's x axis in every orientation.
        EXPECT_NEAR(t.m.waves.wunitx_next[c], 1.0f, 1e-6);
        EXPECT_NEAR(t.m.waves.wunity_next[c], 0.0f, 1e-6);
      }
    if (k.imod == 2) {
      EXPECT_EQ(t.m.steer.wg_whgt(1, 1), 32.0f);
    }
  }
}

TEST(WaveToFlow, GridAnglesTurnDirectionsAndForcesAlike) {
  W2F t(3, 3);
  t.m.grid.grid_angle = 30.0f;
  t.m.steer.wg.wave_angle = -60.0f;  // 90 degrees between the grids
  WaveModelRecord& wm = t.m.wavemodel;
  for (int a = 1; a <= 3; ++a)
    for (int b = 1; b <= 3; ++b) {
      wm.wm_forcex(a, b) = 2.0f;
      wm.wm_dir(a, b) = 0.0f;
      wm.wm_ibr(a, b) = 1;
      wm.wm_dissip(a, b) = -1.0f;
      wm.wm_height(a, b) = 1.0f;
    }
  wave_to_flow_interp(t.m);
  const WaveRecord& w = t.m.waves;
  for (int c = 1; c <= 9; ++c) {
    EXPECT_NEAR(w.wavestrx_next[c], 0.0f, 1e-5);
    EXPECT_NEAR(w.wavestry_next[c], -2.0f, 1e-5);
    EXPECT_NEAR(w.wunitx_next[c], 0.0f, 1e-6);
    EXPECT_NEAR(w.wunity_next[c], -1.0f, 1e-6);
  }
}

TEST(WaveToFlow, ConversionsThresholdAndFloors) {
  W2F t(4, 1);
  t.m.hydro.set.rhow = 1.0f;
  WaveModelRecord& wm = t.m.wavemodel;
  // Uniform waves over uniform depth: no energy-flux gradient, so the dissipation is the
  // wave model's, scaled.
  for (int a = 1; a <= 4; ++a) wm.wm_height(a, 1) = 1.0f, wm.wm_forcex(a, 1) = 3.0f, wm.wm_ibr(a, 1) = 1;
  wm.wm_period(1, 1) = 0.4f;
  wm.wm_dissip(1, 1) = -0.001f;  // exactly the threshold: not breaking
  wm.wm_dissip(2, 1) = -0.002f;  // breaking
  wm.wm_dissip(3, 1) = -0.5f;
  wm.wm_ibr(3, 1) = -1;          // flag -1: index 0, and the dissipation is then cleared
  wm.wm_dissip(4, 1) = -0.5f;
  wm.wm_ibr(4, 1) = 0;
  // Periods of 0.4 s become 1 s; all alike, so that the energy flux stays uniform.
  for (int a = 1; a <= 4; ++a) wm.wm_period(a, 1) = 0.4f;
  wave_to_flow_interp(t.m);
  const SteerRecord& st = t.m.steer;
  const WaveRecord& w = t.m.waves;
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(st.wg_wper(i, 1), 1.0f);
  EXPECT_FLOAT_EQ(st.wg_wavediss(1, 1), 0.001f);
  EXPECT_EQ(st.wg_wbrkind(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(st.wg_wavediss(2, 1), 0.002f);
  EXPECT_EQ(st.wg_wbrkind(2, 1), 1.0f);
  EXPECT_EQ(st.wg_wbrkind(3, 1), 0.0f);
  EXPECT_EQ(st.wg_wavediss(3, 1), 0.0f);
  EXPECT_EQ(st.wg_wavediss(4, 1), 0.0f);
  // Forcing only where the index is 1, even with every count 0.
  const real fx[] = {0, 3, 0, 0};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(w.wavestrx_next[i], fx[i - 1]) << i;
    EXPECT_EQ(w.Wper_next[i], 1.0f);
  }
}

TEST(WaveToFlow, BreakingPassesMarkDryCellsBeforeEachPass) {
  W2F t(2, 1);
  t.m.steer.wg_depth(1, 1) = 0.01f;  // dry: at most hdry (0.05 m)
  t.m.steer.steer_smooth_iters.breaking = 3;
  wave_to_flow_interp(t.m);
  // Row of two: a pass gives (4 f(i) + f(i+1) + f(i-1)) / 6 with the edge cell standing in.
  EXPECT_NEAR(t.m.steer.wg_wbrkind(1, 1), 191.0f / 216.0f, 1e-6);
  EXPECT_NEAR(t.m.steer.wg_wbrkind(2, 1), 91.0f / 216.0f, 1e-6);
}

TEST(WaveToFlow, SmoothingKernel) {
  struct Case {
    const char* name;
    int ni, nj;
    WaveSmoothing mode;
    real dry_depth;  // depth of cell (1, 1)
    std::vector<real> in, expected;  // column-major (i fastest)
  };
  const Case cases[] = {
      {"1 x 1 unchanged", 1, 1, WaveSmoothing::every_cell, 5.0f, {7}, {7}},
      {"row of three", 3, 1, WaveSmoothing::every_cell, 5.0f, {6, 0, 0}, {5, 1, 0}},
      {"wet cells only: dry cells and their values skipped", 3, 1, WaveSmoothing::wet_cells, 0.0f, {6, 0, 3},
       {6, 0.5f, 2.5f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + ", " + std::string(choice_label(wave_smoothings, k.mode)));
    Array2<real> f(k.ni, k.nj), scratch(k.ni, k.nj), depth(k.ni, k.nj, 5.0f);
    depth(1, 1) = k.dry_depth;
    for (int j = 1; j <= k.nj; ++j)
      for (int i = 1; i <= k.ni; ++i) f(i, j) = k.in[(j - 1) * k.ni + i - 1];
    wave_grid_smooth(f, scratch, depth, 0.05f, k.mode);
    for (int j = 1; j <= k.nj; ++j)
      for (int i = 1; i <= k.ni; ++i) EXPECT_NEAR(f(i, j), k.expected[(j - 1) * k.ni + i - 1], 1e-6) << i;
  }
  Array2<real> f(2, 2, 3.0f), scratch(2, 2), depth(2, 2, 1.0f);
  wave_grid_smooth2(f, 0, WaveSmoothing::every_cell, scratch, depth, 0.05f);
  wave_grid_smooth2(f, -2, WaveSmoothing::every_cell, scratch, depth, 0.05f);
  EXPECT_EQ(f(1, 1), 3.0f);
}

// Wave-grid state of uniform waves along x over 5 m, for the flux corrections.
void uniform_waves(W2F& t, real H) {
  SteerRecord& st = t.m.steer;
  st.wg_whgt.fill(H);
  st.wg_wper.fill(8.0f);
  st.wg_wunitx.fill(1.0f);
  st.wg_wunity.fill(0.0f);
  st.wg_wavestrx.fill(0.25f);
  st.wg_wavestry.fill(-0.5f);
  st.wg_wavediss.fill(40.0f);
  st.wg_wbrkind.fill(1.0f);
}

// Mxx = d us^2 of one cell with us = g H^2 / (16 C d).
real mxx_of(real d, real H) {
  real c = 0, cg = 0, s = 0, k = 0;
  wave_dispersion_current(0.0f, d, 0.0f, 0.0f, kTwoPi / 8.0f, c, cg, s, k);
  const real C = (kTwoPi / k) / 8.0f;
  const real us = 0.0625f * 9.81f * H * H / (C * d);
  return d * us * us;
}

TEST(WaveFluxCorrections, UniformWavesChangeNothingAndShallowCellsGiveZeros) {
  W2F t(3, 3);
  uniform_waves(t, 1.0f);
  wave_flux_wavegrid(t.m.steer, t.m.hydro.set.rhow, t.m.hydro.set.grav);
  wave_diss_flux_wavegrid(t.m.steer, t.m.hydro.set.rhow, t.m.hydro.set.grav);
  const SteerRecord& st = t.m.steer;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      EXPECT_FLOAT_EQ(st.wg_wavestrx(i, j), 0.25f);
      EXPECT_FLOAT_EQ(st.wg_wavestry(i, j), -0.5f);
      EXPECT_FLOAT_EQ(st.wg_wavediss(i, j), 40.0f);
    }

  // A 0.005 m deep cell west of the centre: its flux is 0, so the centre's x forcing
  // falls by the flux of its eastern neighbour over the distance of the two.
  W2F s(3, 3);
  uniform_waves(s, 1.0f);
  s.m.steer.wg_depth(1, 2) = 0.005f;
  s.m.steer.wg_wbrkind(3, 3) = 0.0f;
  wave_flux_wavegrid(s.m.steer, s.m.hydro.set.rhow, s.m.hydro.set.grav);
  wave_diss_flux_wavegrid(s.m.steer, s.m.hydro.set.rhow, s.m.hydro.set.grav);
  EXPECT_NEAR(s.m.steer.wg_wavestrx(2, 2), 0.25f - mxx_of(5.0f, 1.0f) / 20.0f, 1e-6);
  EXPECT_FLOAT_EQ(s.m.steer.wg_wavestry(2, 2), -0.5f);
  // Edge cells keep their forcing.
  EXPECT_FLOAT_EQ(s.m.steer.wg_wavestrx(1, 2), 0.25f);
  // Index 0 clears the dissipation.
  EXPECT_EQ(s.m.steer.wg_wavediss(3, 3), 0.0f);
  // The shallow cell's zero energy flux raises its neighbours' dissipation to |grad F|.
  EXPECT_GT(s.m.steer.wg_wavediss(2, 2), 40.0f);
}

TEST(WaveFluxCorrections, TwoColumnsKeepTheForcingAndDifferOneSided) {
  W2F t(2, 3);
  uniform_waves(t, 1.0f);
  for (int j = 1; j <= 3; ++j) t.m.steer.wg_whgt(2, j) = 2.0f;
  t.m.steer.wg_wavediss.fill(0.0f);
  wave_flux_wavegrid(t.m.steer, t.m.hydro.set.rhow, t.m.hydro.set.grav);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(t.m.steer.wg_wavestrx(i, j), 0.25f);
  wave_diss_flux_wavegrid(t.m.steer, t.m.hydro.set.rhow, t.m.hydro.set.grav);
  // Both columns see the same one-sided difference over 10 m.
  const SteerRecord& st = t.m.steer;
  for (int j = 1; j <= 3; ++j) {
    EXPECT_GT(st.wg_wavediss(1, j), 0.0f);
    EXPECT_FLOAT_EQ(st.wg_wavediss(1, j), st.wg_wavediss(2, j));
  }
}

TEST(WaveToFlow, ProgressLinesAndStamps) {
  struct Case {
    long long lead, index;
    const char* lines;
  };
  const Case cases[] = {
      {0, 5, "  Wave index =          5\n Wave-to-flow"},
      {0, 10000000, "  Wave index =   10000000\n Wave-to-flow"},
      {20241, 23118, "  Wave index = 2024123118\n  Wave date = 2024 12 31 18  0  0\n"},
      {2024123, 12330, "  Wave index = **********\n  Wave date = 2024 12 31 23 30  0\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lines);
    W2F t(2, 2);
    t.m.wavemodel.wm_spec_lead = k.lead;
    t.m.wavemodel.wm_spec_index = k.index;
    t.m.wavemodel.imod = WaveFrameTurn::half;
    wave_to_flow_interp(t.m);
    const std::string out = t.out.str();
    EXPECT_EQ(out.rfind(" Starting wave-to-flow interpolation\n  imod=  2\n", 0), 0u) << out;
    EXPECT_NE(out.find(k.lines), std::string::npos) << out;
    EXPECT_NE(out.find(" Wave-to-flow interpolation complete\n"), std::string::npos);
  }
}

TEST(WaveToFlow, WrappersLeaveCellsWithoutAWaveCellAlone) {
  W2F t(2, 2);
  WaveRecord& w = t.m.waves;
  w.w2f_index(4, 1) = 0, w.w2f_index(4, 2) = 0;      // no wave cell at all
  w.w2f_index(3, 1) = -2, w.w2f_index(3, 2) = -1;    // outside: scaled value of (2, 1)
  w.w2f_weight(3, 1) = 0.5f;
  Array2<real> f(2, 2);
  f(1, 1) = 1, f(2, 1) = 2, f(1, 2) = 3, f(2, 2) = 4;
  CellField<real> out(4, 7.0f);
  steer_wave2flow_scalar(t.m.steer, t.m.waves, f, out);
  EXPECT_EQ(out[1], 1.0f);
  EXPECT_EQ(out[2], 2.0f);
  EXPECT_EQ(out[3], 1.0f);
  EXPECT_EQ(out[4], 7.0f);
  int status = 0;
  f(2, 2) = std::nanf("");
  steer_check_nan(t.m.diag, 2, 2, f, "roller", status);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(f(2, 2), 0.0f);
  EXPECT_NE(t.out.str().find("roller"), std::string::npos);
}

}  // namespace
}  // namespace qel
