// Step checks and balances: the end-of-step finishing of the cell values, the flux-boundary
// comparison, the water-balance block with its exact layout, the NaN check and the
// continuity residual.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/checks.h"
#include "numerics/dump_cell.h"
#include "core/ftext.h"
#include "hydro_test_util.h"

namespace qel::test {
namespace {

// A 3 x 3 flat basin of 100 m cells, 2 m deep, level 0.5 m, at rest; with salinity
// transport on when `salinity` (the run then holds the transport copy of the viscosity).
void basin3(HydroModel& hm, bool salinity = false) {
  flow_defaults(hm, "HYDRO_TIMESTEP 60 s\n");
  hm.m.sal.calc_salinity = salinity;  // as CALC_SALINITY ON would, before the arrays
  cart_grid(hm.m, 3, 3, 100.0f, 100.0f, std::vector<float>(9, -2.0f));
  flow_initialise(hm.m);
  set_level(hm.m, [](int) { return 0.5f; });
  flow_start(hm.m);
  hm.take_out();
}

TEST(HydroChecks, FluxBoundaryMismatch) {
  struct Case {
    real q, qc;
    bool warn;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, false}, {0.0f, 1e-9f, true},      {0.0f, -2.0f, true},
      {100.0f, 100.05f, false}, {100.0f, 100.2f, true}, {-50.0f, -50.01f, false},
      {-50.0f, -49.9f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.q) + " " + std::to_string(c.qc));
    EXPECT_EQ(flux_bc_mismatch(c.q, c.qc), c.warn);
  }
}

TEST(HydroChecks, FluxBoundaryWarningLines) {
  HydroModel hm;
  flux_bc_warning(hm.m, 3, 100.0f, 80.5f);
  const std::string out = hm.take_out();
  EXPECT_NE(out.find("WARNING: Problem distributing flow at flux boundary\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Flux Boundary:   " + ftext::list_field(3) + "\n"), std::string::npos);
  EXPECT_NE(out.find("  Specified Flux:  " + ftext::list_field(100.0f) + " m^3/s\n"), std::string::npos);
  EXPECT_NE(out.find("  Calculated Flux: " + ftext::list_field(80.5f) + " m^3/s\n"), std::string::npos);
}

TEST(HydroChecks, FinishingClipsWetCellsAndClearsDryOnes) {
  HydroModel hm;
  basin3(hm, true);
  Model& m = hm.m;
  FlowState& f = m.hydro.flow;
  // Cell 5 (centre): east face carries 0.2 m/s out, the others nothing; u = 0.5 is
  // clipped to the largest x part 0.2, v = -0.3 raised to the smallest y part 0.
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 4; ++k) f.flux(i, k) = 0.0f;
  f.flux(5, 2) = 0.2f * f.hk(5, 2) * grid_ds(m.grid, 5, 2);
  f.u[5] = 0.5f;
  f.v[5] = -0.3f;
  // Cell 1: all faces zero, so its velocities go to 0.
  f.u[1] = 0.7f;
  f.v[1] = 0.1f;
  // Cell 9: flagged wet but not deeper than hmin: finished as dry.
  f.h[9] = m.hydro.set.hmin;
  f.u[9] = 1.0f;
  f.visk(4, 3) = 2.5f;
  hydro_flux_bc_check(m);
  EXPECT_FLOAT_EQ(f.u[5], 0.2f);
  EXPECT_EQ(f.v[5], 0.0f);
  EXPECT_FLOAT_EQ(f.uv[5], 0.2f);
  EXPECT_FLOAT_EQ(f.eta[5], 0.5f);
  EXPECT_EQ(f.u[1], 0.0f);
  EXPECT_EQ(f.v[1], 0.0f);
  EXPECT_EQ(f.u[9], 0.0f);
  EXPECT_EQ(f.eta[9], -999.0f);
  EXPECT_EQ(f.uv[9], 0.0f);
  EXPECT_EQ(f.visk_transport(4, 3), 2.5f);
}

TEST(HydroChecks, WaterBalanceFirstCallLayout) {
  HydroModel hm;
  basin3(hm);
  Model& m = hm.m;
  FlowState& f = m.hydro.flow;
  m.hydro.time.dt = 60.0f;
  // Cell 1 rose by 1 mm with no flux anywhere: 10 m^3 of storage from nowhere.
  const real g = m.hydro.set.grav;
  f.p1[1] = f.p[1] - g * 0.001f;
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 4; ++k) f.flux(i, k) = 0.0f;
  // Water above the bed (2 m deep) of the two levels, as the balance forms it.
  auto water = [&](real p) { return static_cast<double>(p) / g + 2.0; };
  const double S = (water(f.p[1]) - water(f.p1[1])) * 1e4;
  double V = 0.0;  // the water in the basin, 9 cells of 1e4 m^2
  for (int i = 1; i <= 9; ++i) V += water(f.p[i]) * 1e4;
  hydro_water_balance(m);
  const std::string s = ftext::ES(S, 10, 3), z = ftext::ES(0.0f, 10, 3);
  const std::string row = " " + s + "  " + z + "  " + z + "    " + z + "  " + s;
  // The 10 m^3 are a percentage of the water in the basin, not of the storage change
  // itself (which would make any error 100 %).
  const std::string pct = ftext::ES(100.0 * S / V, 10, 3);
  const std::string expect = "\n              Storage, Net Efflux, Evaporation, Precipitation, Balance\n"
                             " Current   " + row + "\n Cumulative" + row + "\n Cumulative" + row +
                             "\n Current Water Percent Mass Error:  " + pct + "\n"
                             " Cumulative Water Percent Mass Error:  " + pct + "\n";
  EXPECT_EQ(hm.take_out(), expect);
  EXPECT_EQ(m.hydro.iter.wb_cum[0], S);
  EXPECT_EQ(m.hydro.iter.wb_cum[5], S);
}

TEST(HydroChecks, NanCheckReportsEachCell) {
  HydroModel hm;
  basin3(hm);
  Model& m = hm.m;
  coef_nan_check(m, 1);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::go_on);
  EXPECT_EQ(hm.take_out(), "");
  const real nan = std::numeric_limits<real>::quiet_NaN();
  m.hydro.flow.su[2] = nan;
  m.hydro.flow.acoef(7, 3) = nan;
  coef_nan_check(m, 1);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::failed);
  const std::string out = hm.take_out();
  EXPECT_NE(out.find("su(i)=NaN\n"), std::string::npos);
  EXPECT_NE(out.find("acoef(k,i)=NaN\n"), std::string::npos);
  EXPECT_EQ(out.find("sp(i)=NaN"), std::string::npos);
}

TEST(HydroChecks, ContinuityResidualPerCell) {
  HydroModel hm;
  basin3(hm);
  Model& m = hm.m;
  FlowState& f = m.hydro.flow;
  m.hydro.time.dt = 10.0f;
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 4; ++k) f.flux(i, k) = 0.0f;
  // 1 m^3/s from cell 4 to cell 5 over 10 s, and the depths that go with it.
  f.flux(4, 2) = 1.0f;
  f.flux(5, 4) = -1.0f;
  f.h1 = f.h;
  f.h[4] -= 0.001f;
  f.h[5] += 0.001f;
  Array1<real> res(9, 0.0f);
  hydro_continuity_residual(m, res);
  EXPECT_NEAR(res[4], 0.0f, 1e-3f);
  EXPECT_NEAR(res[5], 0.0f, 1e-3f);
  EXPECT_EQ(res[1], 0.0f);
  f.flux(4, 2) = 2.0f;
  hydro_continuity_residual(m, res);
  EXPECT_NEAR(res[4], 10.0f, 1e-3f);
}

}  // namespace
}  // namespace qel::test
