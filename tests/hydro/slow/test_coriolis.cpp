// Steady channel flow on an f-plane through the program: the current is in geostrophic
// balance across the channel, the level falling to the right of the flow at f u / g.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "open_run.h"

namespace qel::test {
namespace {

// 10 km x 500 m in 40 x 10 cells, 2 m deep at Manning's depth for 1 m^2/s (n 0.025) at 45
// degrees north.
constexpr int kNx = 40, kNy = 10;
constexpr double kDx = 250.0, kDy = 50.0, kLength = kNx * kDx;
constexpr double kSlope = 6.2008e-5, kDepth = 2.0;
double bed(double x) { return kSlope * (kLength - x) - kDepth; }

TEST(Coriolis, ChannelFlowLeansAcrossTheChannelAtFuOverG) {
  OpenRun r;
  r.write("chan.cart", cart_grid_text(kNx, kNy, kDx, kDy, [](int i, int) { return -bed((i - 0.5) * kDx); }));
  r.write("chan.bid", west_east_bid(kNx, kNy));
  const double east_level = bed(kLength + 0.5 * kDx) + kDepth;
  r.run("GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION_TERMS OFF\n"
        "DURATION_RAMP 1.0 hrs\nDURATION_RUN 12.0 hrs\nAVERAGE_LATITUDE 45.0\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE 500 m^3/s\nFLUX_END\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT " +
        std::to_string(east_level) + "\nWSE_END\nBOUNDARY_END\n");
  const Model& m = r.m;
  const FlowState& f = m.hydro.flow;
  EXPECT_NEAR(f.fcor[1], 1.4544411e-4 * std::sqrt(0.5), 1e-9);
  // Between each pair of neighbouring rows half way down the channel: the level step over
  // the one that f u / g gives with the mean current of the two.
  const int i = kNx / 2;
  for (int j = 1; j < kNy; ++j) {
    SCOPED_TRACE(::testing::Message() << "rows " << j << " and " << j + 1);
    const int c = i + (j - 1) * kNx, n = c + kNx;
    EXPECT_NEAR(0.5 * (f.u[c] + f.u[n]), 1.0 / kDepth, 0.01 / kDepth);
    EXPECT_LT(std::fabs(f.v[c]), 1e-6);
    const double slope = (level(m, n) - level(m, c)) / kDy;
    const double geostrophic = -f.fcor[c] * 0.5 * (f.u[c] + f.u[n]) / 9.81;
    // Inside, to 0.1 %. A wall cell's pressure gradient takes its wall face at the cell's
    // own level and so sees half the slope; the step between it and its neighbour comes
    // out 8.2 % steep, the next one 0.7 % flat.
    const bool wall = j == 1 || j == kNy - 1, next = j == 2 || j == kNy - 2;
    EXPECT_NEAR(slope / geostrophic, 1.0, wall ? 0.09 : next ? 0.008 : 0.001);
  }
}

}  // namespace
}  // namespace qel::test
