// The bed-slope terms (Dey, Bailard, diffusion) and avalanching, alone and in a card run.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sed_test_util.h"
#include "sediment/formulas.h"
#include "sediment/transport.h"
#include "shore_grids.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

const char* kSand = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nHYDRO_TIMESTEP 1 s\nDURATION_RUN 1 hrs\n";

}  // namespace

TEST(SedBedSlope, DeyFactor) {
  const real t = std::tan(32.0f * 0.017453292f);
  EXPECT_FLOAT_EQ(slope_factor_dey(0.0f, 0.0f, t), 1.0f);
  EXPECT_GT(slope_factor_dey(0.2f, 0.0f, t), 1.0f);
  EXPECT_LT(slope_factor_dey(0.0f, 0.2f, t), 1.0f);
  EXPECT_FLOAT_EQ(slope_factor_dey(0.0f, -0.2f, t), slope_factor_dey(0.0f, 0.2f, t));
  // Beyond the angle of repose: 0, never NaN.
  EXPECT_EQ(slope_factor_dey(-1.5f * t, 0.0f, t), 0.0f);
  EXPECT_EQ(slope_factor_dey(0.0f, 1.5f * t, t), 0.0f);
}

namespace {

// A started channel of 8 x 3 cells of 10 m with a prescribed eastward current and a bed
// sloping up to the east by `slope`.
void sloped_channel(SedModel& sm, const std::string& cards, real slope) {
  start_up_grid(sm, std::string(kSand) + cards, 8, 3, 10.0, 2.0);
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    f.u[i] = f.uv[i] = 1.0f;
    f.v[i] = 0.0f;
    m.grid.dzbx[i] = slope;
    m.grid.dzby[i] = 0.0f;
  }
}

}  // namespace

TEST(SedBedSlope, DeyOnTheHidingFactor) {
  qel::testing::ScopedTempDir tmp;
  {
    SedModel sm;
    sloped_channel(sm, "BEDSLOPE_TRANSPORT_FORMULATION DEY\nHIDING_EXPOSURE_FORMULA PARKER\n", 0.2f);
    SedRecord& s = sm.m.sed;
    ASSERT_FALSE(s.varsigma.empty());
    s.varsigma.fill(1.0f);
    sed_bedslope_dey(sm.m.sed, sm.m.grid, sm.m.hydro);
    EXPECT_NEAR(s.varsigma(5, 1), slope_factor_dey(0.2f, 0.0f, s.repose_angle), 1e-6f);
    // Down-slope of 1.5 tan: the lower hiding limit, no NaN.
    for (int i = 1; i <= sm.m.grid.ncells_total; ++i) sm.m.grid.dzbx[i] = -1.5f * s.repose_angle;
    s.varsigma.fill(1.0f);
    sed_bedslope_dey(sm.m.sed, sm.m.grid, sm.m.hydro);
    EXPECT_FLOAT_EQ(s.varsigma(5, 1), s.hiding_min);
  }
}

TEST(SedBedSlope, BailardTable) {
  qel::testing::ScopedTempDir tmp;
  struct Case {
    real slope, rsk, cap;
    real want_cap, want_rsk;
  };
  // uelwc is 0 (no flow solved): the suspended part stays; the bed-load part scales by 1 - 1.6 s.
  const Case cases[] = {
      {0.5f, 0.0f, 1.0f, 0.2f, 0.0f},    {-0.5f, 0.0f, 1.0f, 1.8f, 0.0f},
      {0.5f, 0.5f, 1.0f, 0.6f, 0.5f / 0.6f}, {1.0f, 0.5f, 1.0f, 0.5f, 1.0f},
      {0.5f, 0.0f, 5e-6f, 5e-6f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.slope << " " << c.rsk << " " << c.cap);
    SedModel sm;
    sloped_channel(sm, "BEDSLOPE_TRANSPORT_FORMULATION BAILARD\n", c.slope);
    SedRecord& s = sm.m.sed;
    sm.m.fric.uelwc.fill(0.0f);
    s.CtstarP.fill(c.cap);
    s.rsk.fill(c.rsk);
    sed_bedslope_bailard(sm.m.sed, sm.m.grid, sm.m.hydro, sm.m.fric);
    EXPECT_NEAR(s.CtstarP(5, 1), c.want_cap, 1e-6f);
    EXPECT_NEAR(s.rsk(5, 1), c.want_rsk, 1e-6f);
  }
}

TEST(SedBedSlope, DiffusionOfAPit) {
  qel::testing::ScopedTempDir tmp;
  auto run = [](real D, std::vector<real>& sb) {
    SedModel sm;
    std::ostringstream c;
    c << "BEDSLOPE_DIFFUSION_COEFFICIENT " << D << "\n";
    sloped_channel(sm, c.str(), 0.0f);
    Model& m = sm.m;
    SedRecord& s = m.sed;
    s.Ctk.fill(0.5f);
    s.rsk.fill(0.2f);
    for (int i = 1; i <= m.grid.ncells; ++i) s.zb1[i] = m.grid.zb[i] = -2.0f;
    s.zb1[11] = m.grid.zb[11] = -2.5f;  // a pit
    sed_bedslope_diffusion(m.sed, m.grid, m.hydro, m.interp, m.bnd);
    sb.assign(static_cast<std::size_t>(m.grid.ncells + 1), 0.0f);
    double total = 0.0, scale = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      sb[static_cast<std::size_t>(i)] = s.Sb(i, 1);
      total += static_cast<double>(m.grid.areap[i]) * s.Sb(i, 1);
      scale += std::fabs(static_cast<double>(m.grid.areap[i]) * s.Sb(i, 1));
    }
    EXPECT_NEAR(total, 0.0, 1e-6 * scale);
    EXPECT_NEAR(s.bslope_k(3, 1), 2.0f * 1.0f * 0.8f * 0.5f, 1e-6f);
  };
  std::vector<real> a, b;
  run(0.1f, a);
  run(0.2f, b);
  EXPECT_GT(a[11], 0.0f);
  EXPECT_LT(a[10], 0.0f);
  EXPECT_EQ(a[1], 0.0f);
  for (std::size_t i = 1; i < a.size(); ++i) EXPECT_NEAR(b[i], 2.0f * a[i], 1e-6f * std::fabs(b[i]) + 1e-12f);
}

namespace {

// Two 1 m cells, beds at 0 and 1 m, avalanching on.
void two_cells(SedModel& sm, const std::string& cards) {
  start_up_grid(sm, std::string(kSand) + "USE_AVALANCHING ON\n" + cards, 2, 1, 1.0, 2.0);
  GridRecord& g = sm.m.grid;
  g.zb[1] = 0.0f;
  g.zb[2] = 1.0f;
  sm.m.sed.dzb.fill(0.0f);
  sm.take_out();
}

}  // namespace

TEST(SedAvalanche, TwoCells) {
  qel::testing::ScopedTempDir tmp;
  {
    SCOPED_TRACE("one relaxed iteration");
    SedModel sm;
    two_cells(sm, "AVALANCHE_MAX_ITERATIONS 1\n");
    bed_avalanche(sm.m.sed, sm.m.grid, sm.m.diag);
    EXPECT_NEAR(sm.m.grid.zb[1], 0.0187565f, 1e-6f);
    EXPECT_NEAR(sm.m.grid.zb[2], 1.0f - 0.0187565f, 1e-6f);
    EXPECT_FLOAT_EQ(sm.m.sed.dzb[1], sm.m.grid.zb[1]);
    const std::string out = sm.take_out();
    EXPECT_TRUE(has(out, " Avalanching:  Iteration    Number\n                   1           1\n   dzbav(")) << out;
    EXPECT_TRUE(has(out, "0.01876\n")) << out;
  }
  {
    SCOPED_TRACE("relaxation 1");
    SedModel sm;
    two_cells(sm, "AVALANCHE_RELAXATION_COEFFICIENT 1\n");
    bed_avalanche(sm.m.sed, sm.m.grid, sm.m.diag);
    EXPECT_NEAR(sm.m.grid.zb[1], 0.1875655f, 1e-6f);
    EXPECT_NEAR(sm.m.grid.zb[2], 0.8124345f, 1e-6f);
    EXPECT_NEAR(sm.m.sed.dzb[2], -0.1875655f, 1e-6f);
    const std::string out = sm.take_out();
    EXPECT_TRUE(has(out, " Avalanching:  Iteration    Number\n                   1           1\n"
                         "                   2           0\n   dzbav(")) << out;
    EXPECT_TRUE(has(out, "0.18757\n")) << out;
  }
  {
    SCOPED_TRACE("higher cell at its hard bottom; nothing steep");
    SedModel sm;
    two_cells(sm, "");
    sm.m.sed.hardbottom[2] = 1.0f;
    bed_avalanche(sm.m.sed, sm.m.grid, sm.m.diag);
    EXPECT_EQ(sm.m.grid.zb[2], 1.0f);
    sm.m.sed.hardbottom[2] = -999.0f;
    sm.m.grid.zb[2] = 0.6f;
    bed_avalanche(sm.m.sed, sm.m.grid, sm.m.diag);
    EXPECT_EQ(sm.m.grid.zb[2], 0.6f);
    EXPECT_EQ(sm.take_out(), "");
  }
}

TEST(SedAvalanche, ScarpInABasinAtRest) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up_grid(sm, std::string(kSand) + "USE_AVALANCHING ON\n", 10, 3, 1.0, 2.0);
  Model& m = sm.m;
  GridRecord& g = m.grid;
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  // A 1 m scarp halfway along x: bed at -2 m to the west, -1 m to the east.
  for (int i = 1; i <= g.ncells; ++i) {
    if (g.x[i] < 5.0f) continue;
    g.zb[i] = s.zb1[i] = s.zb0[i] = -1.0f;
    f.h[i] = f.h1[i] = 1.0f;
  }
  sm.take_out();
  flow_progress_report(m);
  hydro_step(m);
  sed_step(m);
  const std::string out = sm.take_out();
  EXPECT_TRUE(has(out, " Avalanching:  Iteration    Number\n")) << out;
  EXPECT_TRUE(has(out, "   dzbav(")) << out;
  EXPECT_FALSE(has(out, "             200 ")) << out;  // ended before the limit
  double vol = 0.0, moved = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_FLOAT_EQ(g.zb[i], s.zb1[i] + s.dzb[i]);
    vol += static_cast<double>(g.areap[i]) * (g.zb[i] - s.zb0[i]);
    moved += 0.5 * std::fabs(static_cast<double>(g.areap[i]) * (g.zb[i] - s.zb0[i]));
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= 0 || nb > g.ncells) continue;
      EXPECT_LE(std::fabs(g.zb[nb] - g.zb[i]) / grid_centre_distance(g, i, k), 0.62497f);
    }
  }
  EXPECT_GT(moved, 0.1);
  EXPECT_NEAR(vol, 0.0, 1e-6 * moved);
}

TEST(SedAvalanche, ScarpOnATelescopingGridKeepsItsVolume) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  // 2 m cells to the west, 1 m cells to the east of x = 6 m; the scarp lies on the step
  // in cell size: bed at -2 m to the west, -1 m to the east, water at 0 m.
  qel::testing::write_file("grid.tel", testsupport::telescoping_grid_text(6, 3, 2.0, [](int i, int) { return i >= 3; }));
  qel::testing::write_file("run.qlcards", "TELESCOPING grid.tel\n" + std::string(kSand) + "USE_AVALANCHING ON\nEND_PARAMETERS\n");
  sm.m.run.card_file = "run.qlcards";
  sm.m.run.project_name = "run";
  FlowSteps steps = flow_steps_default();
  steps.initial_state.insert(steps.initial_state.begin(), NamedOp{"scarp", [](Model& m) {
                               FlowState& f = m.hydro.flow;
                               GridRecord& g = m.grid;
                               for (int i = 1; i <= g.ncells_total; ++i) {
                                 if (i <= g.ncells) g.zb[i] = g.x[i] < 6.0f ? -2.0f : -1.0f;
                                 f.p[i] = f.p1[i] = 0.0f;
                                 f.h[i] = f.h1[i] = std::max(m.hydro.set.hmin, -g.zb[i]);
                               }
                               m.sed.zb1 = g.zb;
                               m.sed.zb0 = g.zb;
                             }, {}});
  flow_init(sm.m, steps);
  Model& m = sm.m;
  GridRecord& g = m.grid;
  SedRecord& s = m.sed;
  ASSERT_EQ(g.ncells, 9 + 36);  // 9 coarse cells, 9 coarse cells cut in four
  int unequal = 0;
  sm.take_out();
  run_step(m);
  const std::string out = sm.take_out();
  EXPECT_TRUE(has(out, " Avalanching:  Iteration    Number\n")) << out;
  EXPECT_FALSE(has(out, "             200 ")) << out;
  double vol = 0.0, moved = 0.0, spacing = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    spacing += static_cast<double>(g.areap[i]) * (std::nextafter(std::fabs(g.zb[i]), 10.0f) - std::fabs(g.zb[i]));
    EXPECT_FLOAT_EQ(g.zb[i], s.zb0[i] + s.dzb[i]);
    vol += static_cast<double>(g.areap[i]) * (g.zb[i] - s.zb0[i]);
    moved += 0.5 * std::fabs(static_cast<double>(g.areap[i]) * (g.zb[i] - s.zb0[i]));
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= 0 || nb > g.ncells) continue;
      if (g.areap[nb] != g.areap[i]) ++unequal;
      EXPECT_LE(std::fabs(g.zb[nb] - g.zb[i]) / grid_centre_distance(g, i, k), 0.62497f) << i << " " << nb;
    }
  }
  EXPECT_GT(unequal, 0);
  EXPECT_GT(moved, 0.04);
  // Kept to the rounding of the 32-bit elevations: their spacing summed over the cells.
  EXPECT_NEAR(vol, 0.0, spacing);
}

TEST(SedStructureCells, ABedHeldByAStructureExchangesNothing) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  // A closed basin at rest with sand settling from the water and a 0.5 m mound in the
  // middle cell, whose bed a structure holds (a one-cell list): it neither takes the
  // settling sand nor feeds the down-slope diffusion of its neighbours.
  start_up_grid(sm, std::string(kSand) + "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\nADAPTATION_TIME_TOTAL 2 s\n", 5, 5,
                10.0, 0.0, 1.0);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  GridRecord& g = m.grid;
  const int c = 13;
  g.zb[c] = s.zb1[c] = s.zb0[c] = 0.5f;
  m.hydro.flow.h[c] = m.hydro.flow.h1[c] = 0.5f;
  s.bed_fixed[c] = 1;
  for (int i = 1; i <= g.ncells; ++i) s.Ctk(i, 1) = s.Ctk1(i, 1) = 1.0f;
  ASSERT_TRUE(s.bedslope_diffusion);
  const double mass0 = sediment_mass(m);
  for (int step = 1; step <= 4; ++step) {
    SCOPED_TRACE(step);
    run_step(m);
    EXPECT_EQ(s.dzb[c], 0.0f);
    EXPECT_EQ(g.zb[c], 0.5f);
    for (int i = 1; i <= g.ncells; ++i)
      if (i != c) {
        EXPECT_GT(s.dzb[i], 0.0f) << i;
      }
    EXPECT_NEAR(sediment_mass(m), mass0, 1e-5 * mass0);
  }
  // The water over the held bed keeps its sand but for what the neighbours draw off.
  EXPECT_GT(s.Ctk(c, 1), s.Ctk(c - 1, 1));
}
