// The sediment step: adaptation along a channel with prescribed flow, mass conservation
// of sediment in a closed basin, the flow left untouched when the bed stands still, the
// concentration equation's dry cells and boundaries, and the step report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "hydro/step.h"
#include "sed_test_util.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

int face_towards(const GridRecord& g, int i, int dir) {
  for (int k = 1; k <= g.ncface[i]; ++k)
    if (g.idirface(i, k) == dir) return k;
  return 0;
}

// A one-row channel of nx cells of 10 m, 2 m deep, flowing east at 1 m/s, with an inflow
// string on the west face of cell 1; the flow is prescribed, not solved.
void prescribe_channel(Model& m) {
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const int n = g.ncells;
  for (int i = 1; i <= g.ncells_total; ++i) {
    f.h[i] = f.h1[i] = 2.0f;
    f.u[i] = f.uv[i] = 1.0f;
    f.v[i] = 0.0f;
    f.iwet[i] = i <= n ? 1 : 0;
  }
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      f.hk(i, k) = 2.0f;
      const int dir = g.idirface(i, k);
      f.flux(i, k) = dir == 2 ? 20.0f : dir == 4 ? -20.0f : 0.0f;
    }
  const int kw = face_towards(g, 1, 4);
  ASSERT_GT(kw, 0);
  one_cell_string(m, BndKind::flux, 1, kw);
  f.iwet[g.cell2cell(1, kw)] = 1;  // the inflow ghost carries water
}

const char* kChannelCards =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n"
    "ADVECTION_SCHEME UPWIND\nSEDIMENT_CONSTANT_MIX_COEFFICIENT 0\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\n"
    "ADAPTATION_LENGTH_TOTAL 10 m\n";

}  // namespace

TEST(SedStep, ChannelAdaptsToItsCapacity) {
  struct Case {
    const char* inflow;
    bool clear;
  };
  for (const Case c : {Case{"SEDIMENT_INFLOW_BC CAPACITY\n", false}, Case{"SEDIMENT_INFLOW_BC CLEAR_WATER\n", true}}) {
    SCOPED_TRACE(c.inflow);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_up_grid(sm, std::string(kChannelCards) + "MORPH_ACCEL_FACTOR 0\n" + c.inflow, 8, 1, 10.0, 2.0);
    Model& m = sm.m;
    prescribe_channel(m);
    // A long step: the steady state of the exchange and the advection.
    m.hydro.time.dt = 1e7f;
    for (int it = 0; it < 4; ++it) {
      sed_step(m);
      flow_store_levels(m);
    }
    const SedRecord& s = m.sed;
    const real cstar = s.CtstarP(1, 1);
    ASSERT_GT(cstar, 0.1f);
    for (int i = 1; i <= 8; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(s.CtstarP(i, 1), cstar);  // uniform flow, uniform capacity
      const double want = c.clear ? 1.0 - std::pow(0.5, i) : 1.0;
      EXPECT_NEAR(s.Ctk(i, 1) / cstar, want, 1e-5);
      EXPECT_EQ(s.dzb[i], 0.0f);  // no morphology
      EXPECT_EQ(m.grid.zb[i], s.zb0[i]);
    }
  }
}

TEST(SedStep, CellBelowCapacityErodes) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up_grid(sm, std::string(kChannelCards) + "SEDIMENT_INFLOW_BC CLEAR_WATER\n", 8, 1, 10.0, 2.0);
  Model& m = sm.m;
  prescribe_channel(m);
  m.hydro.time.dt = 10.0f;
  for (int i = 1; i <= m.grid.ncells_total; ++i) m.hydro.flow.p[i] = m.hydro.set.grav * (m.grid.zb[i] + 2.0f);
  sed_step(m);
  const SedRecord& s = m.sed;
  ASSERT_TRUE(s.morph_active);
  // Bed change of each cell from its final exchange with the water column (the
  // concentrations before the depth rescaling, recovered from the depths).
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const real h_new = m.hydro.flow.h[i];
    const real c_solved = s.Ctk(i, 1) * h_new / 2.0f;
    const real want = s.alphat[i] * s.wsfall[1] * (c_solved - s.Ctkstar(i, 1)) * 10.0f / (2650.0f * 0.6f);
    EXPECT_LT(s.dzb[i], 0.0f);
    EXPECT_NEAR(s.dzb[i], want, 1e-4f * std::fabs(want));
    EXPECT_FLOAT_EQ(m.grid.zb[i], s.zb1[i] + s.dzb[i]);
    EXPECT_FLOAT_EQ(h_new, 2.0f - s.dzb[i]);
  }
}

TEST(SedStep, ClosedBasinKeepsItsSediment) {
  // Water 1 m deep over a bed at 0 (the level given), 1 m below the datum (the default still
  // water) and 3.5 m below it (the level given): the same settling everywhere. Below the
  // datum a step's bed change of 1e-4 m is not a whole number of single-precision steps of
  // the elevation (6e-8 m near 1 m, 2.4e-7 m near 3.5 m); rounded away, it lost or gained
  // 2e-5 of the sediment every step.
  struct Case {
    double depth, level;
  };
  for (const Case& c : {Case{0.0, 1.0}, Case{1.0, 0.0}, Case{3.5, -2.5}}) {
    SCOPED_TRACE(::testing::Message() << "bed " << -c.depth << " m");
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_up_grid(sm,
                  "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nHYDRO_TIMESTEP 1 s\nDURATION_RUN 1 hrs\n"
                  "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\nADAPTATION_TIME_TOTAL 2 s\n",
                  6, 5, 20.0, c.depth, c.level);
    Model& m = sm.m;
    SedRecord& s = m.sed;
    for (int i = 1; i <= m.grid.ncells; ++i) s.Ctk(i, 1) = s.Ctk1(i, 1) = 1.0f;
    const double mass0 = sediment_mass(m);
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(step);
      run_step(m);
      if (step == 1)
        for (int i = 1; i <= m.grid.ncells; ++i) {
          EXPECT_NEAR(s.dzb[i], 2.0964e-4, 2e-8);
          EXPECT_NEAR(s.Ctk(i, 1), 0.66681, 2e-5);
        }
      EXPECT_NEAR(sediment_mass(m), mass0, 1e-6 * mass0);
      // The grid's bed is the stored bed rounded to single precision.
      for (int i = 1; i <= m.grid.ncells; ++i)
        ASSERT_EQ(m.grid.zb[i], static_cast<real>(static_cast<double>(m.grid.zb[i]) + s.zb_rem[i])) << i;
    }
  }
}

TEST(SedStep, StillBedLeavesTheFlowBitwiseAlone) {
  // A seiche in a closed basin, with and without sediment on a bed that may not move.
  auto run = [](bool sediment, std::vector<real>& out) {
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    std::string cards = "HYDRO_TIMESTEP 5 s\nDURATION_RUN 1 hrs\nVARIABLE_TIMESTEP OFF\nMANNINGS_N_CONSTANT 0.025\n";
    if (sediment) cards += "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 0\nSCHMIDT_NUMBER 0.7\n";
    start_up_grid(sm, cards, 10, 4, 20.0, 2.0, 0.0, [](const Model& m, int i) {
      return 0.05f * (m.grid.x[i] / 200.0f - 0.5f);  // a tilted level
    });
    for (int step = 0; step < 8; ++step) run_step(sm.m);
    const FlowState& f = sm.m.hydro.flow;
    out.clear();
    for (const CellField<real>* a : {&f.u, &f.v, &f.p}) out.insert(out.end(), a->begin(), a->end());
    if (sediment) {
      EXPECT_GE(sm.m.sed.sed_iter, 1);  // the sediment step ran
    }
  };
  std::vector<real> plain, with_sed;
  run(false, plain);
  run(true, with_sed);
  ASSERT_EQ(plain.size(), with_sed.size());
  real umax = 0.0f;
  for (std::size_t j = 0; j < plain.size() / 3; ++j) umax = std::max(umax, std::fabs(plain[j]));
  EXPECT_GT(umax, 1e-3f);  // the seiche moves
  EXPECT_EQ(std::memcmp(plain.data(), with_sed.data(), plain.size() * sizeof(real)), 0);
}

TEST(SedConcentration, DryCellsTakeTheirNeighboursValues) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up_grid(sm, std::string(kChannelCards) + "SEDIMENT_INFLOW_BC CAPACITY\n", 3, 3, 10.0, 2.0);
  Model& m = sm.m;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const int centre = 5;  // row 2, column 2
  ASSERT_EQ(g.ncells, 9);
  ASSERT_EQ(grid_cell_i(g, centre), 2);
  ASSERT_EQ(grid_cell_j(g, centre), 2);
  CellField<real> phi(g.ncells_total, 0.0f);
  for (int i = 1; i <= g.ncells; ++i) phi[i] = static_cast<real>(i);

  // Every cell dry: the centre weighs its four active neighbours by their geometry.
  for (int i = 1; i <= g.ncells_total; ++i) f.iwet[i] = 0;
  sed_conc_coefs(m, 1, phi);
  for (int k = 1; k <= g.ncface[centre]; ++k) EXPECT_EQ(f.acoef(centre, k), grid_dsxy(g, centre, k));
  EXPECT_EQ(f.su[centre], 0.0f);
  EXPECT_EQ(f.sp[centre], 0.0f);

  // One wet neighbour (cell 2, south of the centre): it alone counts, with weight 1; the
  // wet cell passes its value to its dry neighbours and exchanges nothing with them.
  f.iwet[2] = 1;
  sed_conc_coefs(m, 1, phi);
  for (int k = 1; k <= g.ncface[centre]; ++k) {
    const int nb = g.cell2cell(centre, k);
    EXPECT_EQ(f.acoef(centre, k), nb == 2 ? 1.0f : 0.0f) << k;
  }
  for (int k = 1; k <= g.ncface[2]; ++k) {
    const int nb = g.cell2cell(2, k);
    if (nb <= g.ncells) {
      EXPECT_EQ(f.acoef(2, k), 0.0f);
      EXPECT_EQ(phi[nb], 2.0f);
    }
  }
}

// In debug mode a coefficient that is not a number is reported with its cell before the
// solve; otherwise the solve meets it unannounced.
TEST(SedConcentration, DebugModeChecksTheCoefficientsBeforeTheSolve) {
  for (const bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_up_grid(sm, std::string(kChannelCards) + (debug ? "DEBUG_MODE ON\n" : ""), 3, 3, 10.0, 2.0);
    Model& m = sm.m;
    ASSERT_EQ(m.diag.debug_mode, debug);
    sm.take_out();
    m.sed.Ctk1(5, 1) = std::nanf("");
    try {
      sed_conc_solve(m, 1);
    } catch (const RunStop&) {
    }
    const std::string out = sm.take_out();
    EXPECT_EQ(out.find("su(i)=NaN\n\nERROR in solving the sediment transport equation\n") != std::string::npos, debug)
        << out;
    if (debug) {
      EXPECT_NE(out.find("Cell ID: 5\n"), std::string::npos) << out;
    }
  }
}

TEST(SedReport, StepLineLayout) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n", 4, 1);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  struct Case {
    int iwet[4];
    real ct[4], dzb[4];
    const char* want;
  };
  const Case cases[] = {
      {{1, 1, 1, 1}, {0.5f, 1.5f, 1.5f, 0.2f}, {0.0f, -0.001f, 0.001f, 0.0f},
       "   Ct(     2)=  1.50000, dzb(     2)= -0.00100"},
      {{1, 0, 1, 1}, {0.5f, 9.0f, 1.5f, 0.2f}, {0.0f, -0.5f, 0.001f, 0.0f},
       "   Ct(     3)=  1.50000, dzb(     3)=  0.00100"},
      {{0, 0, 0, 0}, {0.5f, 9.0f, 1.5f, 0.2f}, {0.1f, -0.5f, 0.001f, 0.0f},
       "   Ct(     1)=  0.00000, dzb(     1)=  0.00000"},
      {{1, 1, 1, 1}, {0.5f, 123456.0f, 1.5f, 0.2f}, {0.0f, 0.0f, 0.0f, 0.0f},
       "   Ct(     2)=*********, dzb(     1)=  0.00000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    for (int i = 1; i <= 4; ++i) {
      f.iwet[i] = c.iwet[i - 1];
      s.Ct[i] = c.ct[i - 1];
      s.dzb[i] = c.dzb[i - 1];
    }
    EXPECT_EQ(sed_step_report_line(m.sed, m.grid, m.hydro), c.want);
  }
  EXPECT_EQ(sed_iter_line(1, 1.234e-5f, false, 0.0f), "             1    1.2340E-05 ");
  EXPECT_EQ(sed_iter_line(12, 0.5f, true, 2e-9f), "            12    5.0000E-01    2.0000E-09 ");
}

TEST(SedStep, IterationReportAndStillBed) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up_grid(sm, std::string(kChannelCards) + "SEDIMENT_INFLOW_BC CAPACITY\nMORPH_ACCEL_FACTOR 0\n", 8, 1, 10.0, 2.0);
  Model& m = sm.m;
  prescribe_channel(m);
  // A state already at its capacity everywhere settles at once: a stop at iteration 1
  // prints its line twice.
  sed_capacity(m.sed, sed_context(m));
  for (int i = 1; i <= m.grid.ncells_total; ++i) m.sed.Ctk(i, 1) = m.sed.Ctk1(i, 1) = m.sed.CtstarP(1, 1);
  sm.take_out();
  m.sed.dzb[3] = 0.25f;
  sed_step(m);
  const std::string out = sm.take_out();
  EXPECT_EQ(out.find(" Sediment: iter      Ctk_res\n"), 0u) << out;
  const std::string first = sed_iter_line(1, m.sed.sed_res_max, false, 0.0f) + "\n";
  EXPECT_EQ(m.sed.sed_iter, 1);
  ASSERT_NE(out.find(first), std::string::npos) << out;
  EXPECT_NE(out.find(first + first), std::string::npos) << out;
  // No morphology: the bed change is reset, bed and depth stay.
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_EQ(m.sed.dzb[i], 0.0f);
    EXPECT_EQ(m.grid.zb[i], m.sed.zb0[i]);
    EXPECT_EQ(m.hydro.flow.h[i], 2.0f);
  }
}
