// The salinity step: its messages and range report, the face functions, the boundary and
// dry-cell rows, the time levels, and known answers: salt conserved in a closed basin,
// a constant field kept under any flow, a front that makes no new extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "hydro/checks.h"
#include "hydro/wetdry.h"
#include "numerics/advection.h"
#include "sal_test_util.h"

using namespace qel;
using namespace qel::saltest;
using qel::testing::ScopedTempDir;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Cell of column i, row j of the all-active nx-column grid.
int cell(int nx, int i, int j) { return i + nx * (j - 1); }

// Sets sal and its previous levels to value(cell) on every cell, ghosts included.
template <class F>
void set_salinity(Model& m, F value) {
  SalRecord& s = m.sal;
  for (int i = 1; i <= m.grid.ncells_total; ++i) s.sal[i] = s.sal1[i] = s.sal2[i] = value(i);
}

// A still level eta(cell) (m) after the start-up: depths, wet state and previous levels
// follow it, so that the basin starts sloshing from rest.
template <class F>
void set_level(Model& m, F eta) {
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) f.p[i] = f.p1[i] = m.hydro.set.grav * eta(i);
  wetdry_update(m);
  const bool on = m.sal.calc_salinity;
  m.sal.calc_salinity = false;  // the salinity levels stay as set
  flow_store_levels(m);
  flow_store_levels(m);
  m.sal.calc_salinity = on;
}

}  // namespace

TEST(SalStep, IterationLinesAndRangeReport) {
  ScopedTempDir tmp;
  struct Case {
    const char* name;
    int max_iter;
    real tolerance;
    std::vector<int> screen;  // iteration lines on the screen, in order
    int file;                 // the iteration line in the diagnostics file
  };
  const Case cases[] = {
      {"residual stays high", 30, 0.0f, {1, 10, 20, 30}, 30},
      {"residual small at once", 30, 1e-5f, {1, 6}, 6},
      {"one iteration", 1, 1e-5f, {1, 1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SalModel sm;
    start_up(sm, "CALC_SALINITY ON\n");
    sm.m.sal.sal_max_iter = c.max_iter;
    sm.m.sal.sal_tolerance = c.tolerance;
    sm.m.diag.diag_file = "diag.txt";
    sm.take_out();
    sal_solve(sm.m);
    std::string want = " Salinity: iter     Sal_res\n";
    for (int n : c.screen) want += "    " + ftext::I(n, 10) + "    0.0000E+00 \n";
    want += "   salavg=35.000, salmax(     1)=35.000, salmin(     1)=35.000\n";
    EXPECT_EQ(sm.take_out(), want);
    EXPECT_EQ(slurp("diag.txt"), " Salinity: iter     Sal_res\n    " + ftext::I(c.file, 10) +
                                     "    0.0000E+00 \n   salavg=35.000, salmax(     1)=35.000, salmin(     1)=35.000\n");
    std::remove("diag.txt");
  }
}

TEST(SalStep, RangeReportTiesGoToTheLowerCellNamedByFullId) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\n");
  Model& m = sm.m;
  // Without a flow or a viscosity yet the step keeps every value.
  set_salinity(m, [](int i) { return i == 6 || i == 9 ? 31.0f : (i == 3 || i == 12 ? 2.5f : 20.0f); });
  m.grid.full_id[6] = 106;  // as on a grid with inactive cells
  m.grid.full_id[3] = 103;
  m.hydro.flow.iwet[40] = 0;  // a dry cell takes no part
  m.sal.sal[40] = m.sal.sal1[40] = 99.0f;
  sm.take_out();
  sal_solve(m);
  const std::string out = sm.take_out();
  EXPECT_TRUE(has(out, "   salavg=19.667, salmax(   106)=31.000, salmin(   103)= 2.500\n")) << out;
}

TEST(SalStep, FaceFunctionChosenByTheAdvectionScheme) {
  ScopedTempDir tmp;
  struct Case {
    const char* scheme;
    AdvectCoefFn fn;
  };
  const Case cases[] = {{"NONE", advect_coef_upwind},         {"UPWIND", advect_coef_upwind},
                        {"HYBRID", advect_coef_hybrid},       {"POWERLAW", advect_coef_powerlaw},
                        {"EXPONENTIAL", advect_coef_exponential}, {"HLPA", advect_coef_upwind},
                        {"GAMMA", advect_coef_upwind}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    SalModel sm;
    start_up(sm, std::string("CALC_SALINITY ON\nSALINITY_SCHMIDT_NUMBER 0.5\nADVECTION_SCHEME ") + c.scheme + "\n");
    Model& m = sm.m;
    FlowState& f = m.hydro.flow;
    const int i = cell(10, 4, 2), k = 2;  // an interior face
    f.visk_transport(i, k) = 0.25f;
    f.flux(i, k) = -1.5f;
    const real D = 0.25f / 0.5f * f.hk(i, k) * grid_dsxy(m.grid, i, k);
    ASSERT_GT(D, 0.0f);
    sal_solve(m);
    EXPECT_FLOAT_EQ(f.acoef(i, k), c.fn(D, -1.5f));
  }
}

TEST(SalStep, BoundaryFacesZeroGradientOrInflow) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n");
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  // A record over the west faces of the first two cells of row 2 and row 3 (hand-made).
  SalBndRecord b;
  b.str_ncells = 2;
  b.str_cells.assign(2, 0);
  b.str_faces.assign(2, 4);
  b.str_cells[1] = cell(10, 1, 2);
  b.str_cells[2] = cell(10, 1, 3);
  b.sal_start.assign(2, 30.0f);
  b.sal_bc = 5.0f;
  m.sal.sal_bnd.vec().push_back(b);
  const int c1 = b.str_cells[1], c2 = b.str_cells[2];
  const int g1 = g.cell2cell(c1, 4), g2 = g.cell2cell(c2, 4);
  ASSERT_GT(g1, g.ncells);
  f.iwet[g1] = f.iwet[g2] = 1;
  m.sal.sal[g1] = m.sal.sal[g2] = -7.0f;
  f.flux(c1, 4) = 0.0f;   // still: zero gradient
  f.flux(c2, 4) = -2.0f;  // inflow of boundary water (its own salinity, not added to the start)
  sal_solve(m);
  EXPECT_FLOAT_EQ(m.sal.sal[g1], m.sal.sal[c1]);
  EXPECT_FLOAT_EQ(m.sal.sal[c1], 30.0f);
  EXPECT_FLOAT_EQ(m.sal.sal[g2], 5.0f);
  // The inflow cell takes in 2 m^3/s of 5 ppt water over one step.
  const real c = g.areap[c2] / m.hydro.time.dt * f.h1[c2];
  EXPECT_NEAR(m.sal.sal[c2], (c * 30.0f + 2.0f * 5.0f) / (c + 2.0f), 1e-3f);
  EXPECT_FLOAT_EQ(f.acoef(c2, 4), 0.0f);
}

TEST(SalStep, DryCellsFollowTheirNeighbours) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\n");
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  m.sal.sal_tolerance = 0.0f;
  // Salinity = column number. The cell (5, 2) and its four neighbours are dry: each
  // neighbour takes the plain mean of its wet neighbours, (5, 2) the dsxy-weighted mean
  // of its dry (active) neighbours.
  set_salinity(m, [&](int i) { return i <= m.grid.ncells ? static_cast<real>(grid_cell_i(m.grid, i)) : 50.0f; });
  const int P = cell(10, 5, 2);
  for (int c : {P, cell(10, 5, 1), cell(10, 5, 3), cell(10, 4, 2), cell(10, 6, 2)}) {
    f.iwet[c] = 0;
    m.sal.sal[c] = m.sal.sal1[c] = 0.0f;
  }
  sal_solve(m);
  EXPECT_NEAR(m.sal.sal[cell(10, 5, 1)], 5.0f, 1e-4f);
  EXPECT_NEAR(m.sal.sal[cell(10, 5, 3)], 5.0f, 1e-4f);
  EXPECT_NEAR(m.sal.sal[cell(10, 4, 2)], 11.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(m.sal.sal[cell(10, 6, 2)], 19.0f / 3.0f, 1e-4f);
  EXPECT_NEAR(m.sal.sal[P], 5.0f, 1e-4f);
  EXPECT_FLOAT_EQ(m.sal.sal[cell(10, 7, 2)], 7.0f);  // wet cells without flow keep theirs
}

TEST(SalStep, TimeLevelsShiftAndARepeatedStepRestores) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nTEMPORAL_SCHEME THREE-LEVEL\n");
  Model& m = sm.m;
  SalRecord& s = m.sal;
  set_salinity(m, [](int i) { return static_cast<real>(i); });
  // The double remainders move with their fields.
  s.sal[1] = 100.0f;
  s.sal_rem[1] = 1e-6;
  flow_store_levels(m);
  EXPECT_FLOAT_EQ(s.sal1[1], 100.0f);
  EXPECT_FLOAT_EQ(s.sal2[1], 1.0f);
  EXPECT_EQ(s.sal_rem1[1], 1e-6);
  EXPECT_EQ(s.sal_rem2[1], 0.0);
  s.sal[1] = 200.0f;
  s.sal_rem[1] = 2e-6;
  flow_store_levels(m);
  EXPECT_FLOAT_EQ(s.sal1[1], 200.0f);
  EXPECT_FLOAT_EQ(s.sal2[1], 100.0f);
  EXPECT_EQ(s.sal_rem1[1], 2e-6);
  EXPECT_EQ(s.sal_rem2[1], 1e-6);
  // A time-step reduction takes the field back to the previous level.
  s.sal[1] = -5.0f;
  s.sal_rem[1] = 3e-6;
  s.sal[m.grid.ncells_total] = -5.0f;
  hydro_reduce_dt(m);
  EXPECT_FLOAT_EQ(s.sal[1], 200.0f);
  EXPECT_EQ(s.sal_rem[1], 2e-6);
  EXPECT_FLOAT_EQ(s.sal[m.grid.ncells_total], static_cast<real>(m.grid.ncells_total));
}

// Closed basin, 30 ppt in the left half and 10 in the right. In still water and with a
// sloshing level the total salt stays, and no value leaves the range of the start.
TEST(SalStep, ClosedBasinKeepsItsSaltAndRange) {
  struct Case {
    const char* cards;
    bool slosh;
    double tol;
  };
  const Case cases[] = {
      {"ADVECTION_SCHEME UPWIND\n", false, 1e-5},
      {"ADVECTION_SCHEME HLPA\n", false, 1e-5},
      {"ADVECTION_SCHEME UPWIND\n", true, 1e-4},
      {"ADVECTION_SCHEME HLPA\n", true, 1e-4},
      {"ADVECTION_SCHEME HLPA\nTEMPORAL_SCHEME THREE-LEVEL\n", true, 1e-4},
      {"ADVECTION_SCHEME EXPONENTIAL\nTEMPORAL_SCHEME THREE-LEVEL\n", true, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cards) + (c.slosh ? "sloshing" : "still"));
    ScopedTempDir tmp;
    write_ic_dataset(10, 4, [](const Model& m, int i) { return grid_cell_i(m.grid, i) > 5 ? 10.0f : 30.0f; });
    SalModel sm;
    start_up(sm, std::string("CALC_SALINITY ON\nSALINITY_IC_DATASET ic.h5 Datasets/Salinity\n") + c.cards, 10, 4,
             100.0, "HYDRO_TIMESTEP 30 s\nDURATION_RUN 10 hrs\n");
    Model& m = sm.m;
    ASSERT_FLOAT_EQ(m.sal.sal[1], 30.0f);
    ASSERT_FLOAT_EQ(m.sal.sal[10], 10.0f);
    if (c.slosh)
      set_level(m, [&](int i) {
        return 0.2f * (m.grid.x[i] - 500.0f) / 1000.0f + 0.1f * (m.grid.y[i] - 200.0f) / 400.0f;
      });
    const double m0 = total_salt(m);
    real lo = 10.0f, hi = 30.0f;
    double worst = 0.0, resid = 0.0;
    Array1<real> res(m.grid.ncells);
    for (int n = 1; n <= 1000; ++n) {
      flow_progress_report(m);
      hydro_step(m);
      sal_solve(m);
      hydro_continuity_residual(m, res);
      for (int i = 1; i <= m.grid.ncells; ++i) resid = std::max(resid, std::fabs(static_cast<double>(res[i])));
      flow_store_levels(m);
      sm.take_out();
      worst = std::max(worst, std::fabs(total_salt(m) / m0 - 1.0));
      for (int i = 1; i <= m.grid.ncells; ++i) {
        lo = std::min(lo, m.sal.sal[i]);
        hi = std::max(hi, m.sal.sal[i]);
      }
    }
    std::string label = c.cards;
    for (char& ch : label)
      if (ch == '\n') ch = ' ';
    std::cout << "  [" << (c.slosh ? "sloshing, " : "still, ") << label << "] relative change of salt "
              << worst << ", largest continuity residual " << resid << " m^3 per step\n";
    EXPECT_LT(worst, c.tol);
    EXPECT_GE(lo, 10.0f - 1e-3f);
    EXPECT_LE(hi, 30.0f + 1e-3f);
    if (c.slosh) {
      EXPECT_GT(hi - lo, 1.0f);  // the flow moved the front
    }
  }
}

TEST(SalStep, ConstantFieldStaysUnderAnyFlow) {
  for (const char* scheme : {"UPWIND", "HLPA", "GAMMA", "HYBRID"}) {
    SCOPED_TRACE(scheme);
    ScopedTempDir tmp;
    SalModel sm;
    start_up(sm, std::string("CALC_SALINITY ON\nADVECTION_SCHEME ") + scheme + "\n", 10, 4, 100.0,
             "HYDRO_TIMESTEP 30 s\nDURATION_RUN 10 hrs\n");
    Model& m = sm.m;
    set_level(m, [&](int i) { return 0.3f * (m.grid.x[i] - 500.0f) / 1000.0f; });
    real dev = 0.0f;
    for (int n = 1; n <= 300; ++n) {
      advance(m);
      sm.take_out();
      for (int i = 1; i <= m.grid.ncells; ++i) dev = std::max(dev, std::fabs(m.sal.sal[i] - 35.0f));
    }
    EXPECT_LT(dev, 1e-3f);
  }
}

// A channel 2 km long of 5 m cells in still water with a transport viscosity of 1 m^2/s
// and Schmidt number 1: a step from 35 to 0 ppt at x = 0 spreads as
// S = 17.5 - 17.5 erf(x / (2 sqrt(t))).
TEST(SalStep, OneDimensionalDiffusionAgainstTheErrorFunction) {
  ScopedTempDir tmp;
  double errors[2] = {0.0, 0.0};
  for (int run = 0; run < 2; ++run) {
    const double dt = run == 0 ? 10.0 : 5.0;
    SalModel sm;
    start_up(sm, "CALC_SALINITY ON\n", 400, 3, 5.0,
             "HYDRO_TIMESTEP " + std::to_string(dt) + " s\nDURATION_RUN 1 hrs\n");
    Model& m = sm.m;
    const GridRecord& g = m.grid;
    FlowState& f = m.hydro.flow;
    for (int i = 1; i <= g.ncells; ++i) ASSERT_EQ(f.iwet[i], 1);
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface[i]; ++k) f.visk_transport(i, k) = 1.0f;
    // Cells 1..200 of each row left of x = 0.
    set_salinity(m, [&](int i) { return i <= g.ncells && grid_cell_i(g, i) <= 200 ? 35.0f : 0.0f; });
    const int nsteps = static_cast<int>(3600.0 / dt + 0.5);
    for (int n = 1; n <= nsteps; ++n) {
      advance(m, false);
      sm.take_out();
    }
    ASSERT_NEAR(m.hydro.time.time, 3600.0f, 1e-3f);
    auto exact = [](double x) { return 17.5 - 17.5 * std::erf(x / 120.0); };
    // At the faces x = 0, 30, 60, 120, 240 m: the mean of the two cells beside the face.
    const double xs[] = {0.0, 30.0, 60.0, 120.0, 240.0};
    const double want[] = {17.50, 12.66, 8.39, 2.75, 0.082};
    for (int q = 0; q < 5; ++q) {
      const int left = cell(400, 200 + static_cast<int>(xs[q] / 5.0), 2);
      const double s = 0.5 * (m.sal.sal[left] + m.sal.sal[left + 1]);
      EXPECT_NEAR(exact(xs[q]), want[q], 0.005);
      EXPECT_NEAR(s, want[q], 0.3) << "x = " << xs[q];
    }
    for (int i = 1; i <= g.ncells; ++i) {
      const double x = 5.0 * (grid_cell_i(g, i) - 200) - 2.5;
      errors[run] = std::max(errors[run], std::fabs(m.sal.sal[i] - exact(x)));
    }
  }
  std::cout << "  largest error " << errors[0] << " ppt (dt 10 s), " << errors[1] << " ppt (dt 5 s)\n";
  EXPECT_LT(errors[0], 0.3);
  EXPECT_LT(errors[1], errors[0]);
}
