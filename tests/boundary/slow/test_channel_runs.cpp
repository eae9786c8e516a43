// Steady and filling channels forced through open boundaries: a discharge at the west end
// and a water level at the east end give Manning's normal flow; closed at the east, the
// channel holds exactly the water that came in.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "open_run.h"

namespace qel::test {
namespace {

// 10 km x 200 m in 40 x 4 cells; Manning 0.025 with a unit discharge of 1 m^2/s is normal
// at 2 m depth on a slope of (q n / h^(5/3))^2.
constexpr int kNx = 40, kNy = 4;
constexpr double kDx = 250.0, kDy = 50.0, kLength = kNx * kDx;
constexpr double kSlope = 6.2008e-5;
constexpr double kDepth = 2.0, kQ = 200.0;

// Bed 2 m below the datum at the east end, rising upstream; the east ghost's level on the
// bed extended past the boundary.
double bed(double x) { return kSlope * (kLength - x) - kDepth; }
double east_level() { return bed(kLength + 0.5 * kDx) + kDepth; }

std::string channel_cards(const std::string& east_block, const std::string& extra) {
  return "GRID_FILE chan.cart\n"
         "HYDRO_TIMESTEP 60 s\n"
         "MANNINGS_N_CONSTANT 0.025\n"
         "USE_WALL_FRICTION_TERMS OFF\n"
         "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE 200 m^3/s\nFLUX_END\nBOUNDARY_END\n" +
         east_block + extra;
}

void write_channel(OpenRun& r) {
  r.write("chan.cart", cart_grid_text(kNx, kNy, kDx, kDy, [](int i, int) { return -bed((i - 0.5) * kDx); }));
  r.write("chan.bid", west_east_bid(kNx, kNy));
}

// Discharge entering through the west string now, m^3/s.
double string_inflow(const Model& m) {
  const BndFluxStr& s = m.bnd.bnd_flux_str[1];
  double q = 0.0;
  for (int j = 1; j <= s.ncells; ++j) q -= m.hydro.flow.flux(s.cells[j], s.faces[j]);
  return q;
}

TEST(OpenChannel, FluxAndLevelStringsGiveManningNormalFlow) {
  OpenRun r;
  write_channel(r);
  int steps = 0, ramp_steps = 0;
  r.probe = [&](Model& m) {
    ++steps;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    const double b = m.hydro.time.ramp_factor;
    if (b < 1.0) ++ramp_steps;
    EXPECT_FLOAT_EQ(s.flux, static_cast<real>(200.0 * b)) << "step " << steps;
    EXPECT_NEAR(string_inflow(m), s.flux, 1e-6 * kQ) << "step " << steps;
  };
  r.run(channel_cards("BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT " +
                          std::to_string(east_level()) + "\nWSE_END\nBOUNDARY_END\n",
                      "DURATION_RAMP 1.0 hrs\nDURATION_RUN 12.0 hrs\n"));
  const Model& m = r.m;
  ASSERT_EQ(m.grid.ncells, kNx * kNy);
  EXPECT_EQ(steps, 720);
  EXPECT_GE(ramp_steps, 59);
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  // Every cross-section between the columns carries the discharge.
  for (int i = 1; i < kNx; ++i) {
    SCOPED_TRACE(i);
    double q = 0.0;
    for (int j = 1; j <= kNy; ++j) {
      const int c = i + (j - 1) * kNx;
      for (int k = 1; k <= g.ncface[c]; ++k)
        if (g.cell2cell(c, k) == c + 1) q += f.flux(c, k);
    }
    EXPECT_NEAR(q, kQ, 1e-4 * kQ);
  }
  // Normal depth and slope two cells or more from the ends.
  for (int i = 3; i <= kNx - 2; ++i)
    for (int j = 1; j <= kNy; ++j) {
      SCOPED_TRACE(::testing::Message() << i << "," << j);
      const int c = i + (j - 1) * kNx;
      EXPECT_NEAR(level(m, c) - g.zb[c], kDepth, 0.01);
      if (i < kNx - 2) { EXPECT_NEAR((level(m, c) - level(m, c + 1)) / kDx, kSlope, 0.02 * kSlope); }
    }
}

TEST(OpenChannel, ClosedAtTheEastTheChannelGainsTheInflow) {
  OpenRun r;
  write_channel(r);
  double v0 = -1.0, inflow = 0.0;
  r.before = [&](Model& m) {
    if (v0 < 0.0) v0 = water_volume(m);
  };
  r.probe = [&](Model& m) { inflow += static_cast<double>(m.bnd.bnd_flux_str[1].flux) * m.hydro.time.dt; };
  r.run(channel_cards("", "DURATION_RAMP 1.0 hrs\nDURATION_RUN 2.0 hrs\n"));
  // The ramp's integral: 200 m^3/s over 2 h less half the hour of the cosine ramp.
  EXPECT_NEAR(inflow, kQ * 1.5 * 3600.0, 0.01 * kQ * 3600.0);
  EXPECT_NEAR(water_volume(r.m) - v0, inflow, 1e-4 * inflow);
}

}  // namespace
}  // namespace qel::test
