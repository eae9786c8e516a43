// The total sediment transport vector of a whole run: clear water entering a channel picks
// up sediment along it, and the vector carries the advection of the total load and the
// diffusion of its suspended part down the concentration gradient, on a Cartesian grid.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "run/entry.h"
#include "sed_test_util.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

constexpr int kNx = 20, kNy = 3;
constexpr double kDx = 20.0;

// The last time step of a dataset of the run's solution file, nv values a cell.
std::vector<float> last_step(const std::string& name, int nv) {
  const auto steps = testsupport::steps_of("chan_sol.h5", "Simulation/" + name, kNx * kNy, nv == 2);
  EXPECT_EQ(steps.size(), 2u) << name;
  return steps.empty() ? std::vector<float>(static_cast<std::size_t>(kNx * kNy * nv), -1.0f) : steps.back();
}

}  // namespace

TEST(SedTransportVector, CarriesDiffusionDownTheConcentrationGradient) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("chan.cart", cart_grid_text(kNx, kNy, kDx));
  qel::testing::write_file("chan.bid", testsupport::west_east_bid(kNx, kNy));
  const char* groups[] = {"WSE", "VEL", "EDDY", "SED", "TRANS"};
  std::string out = "TIME_SERIES_1 2 0.125 0.25\nTOTAL_DEPTH_OUTPUT ON\nCONC_OUTPUT ON\nFRAC_SUSP_OUTPUT ON\n";
  for (const char* g : groups) out += std::string(g) + "_OUT_TIMES_LIST 1\n";
  qel::testing::write_file(
      "chan.qlcards",
      "GRID_FILE chan.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 0.25 hrs\nDURATION_RAMP 0.05 hrs\n"
      "EDDY_VISCOSITY_CONSTANT 0.5\n"
      "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE 30 m^3/s\nFLUX_END\nBOUNDARY_END\n"
      "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"
      "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.1 mm\nMORPH_ACCEL_FACTOR 0\n"
      "SEDIMENT_INFLOW_BC CLEAR_WATER\nADAPTATION_LENGTH_TOTAL 60 m\n" + out + "END_PARAMETERS\n");
  SedModel sm;
  const char* argv[] = {"qel", "chan.qlcards"};
  ASSERT_EQ(qel_main(sm.m, 2, argv), 0) << sm.out.str();
  const real schmidt = sm.m.sed.schmidt_number;

  // The written fields of the last output, 0.25 h.
  const std::vector<float> ct = last_step("Concentration", 1), rs = last_step("Fraction_Suspended", 1),
                           h = last_step("Total_Water_Depth", 1), vis = last_step("Eddy_Viscosity", 1),
                           uv = last_step("Current_Velocity", 2), qt = last_step("Total_Sediment_Transport", 2);

  // On a uniform Cartesian grid the gradient of a cell away from the west and east ends is
  // the central difference of its neighbours' concentrations; with one size class the
  // suspended fraction of the class is the total one. Cell c of row j is entry c-1+(j-1)nx.
  auto at = [](int c, int j) { return static_cast<std::size_t>(c - 1 + (j - 1) * kNx); };
  double diff_max = 0.0, q_max = 0.0;
  for (int j = 1; j <= kNy; ++j)
    for (int c = 2; c < kNx; ++c) {
      SCOPED_TRACE(::testing::Message() << "column " << c << " row " << j);
      const std::size_t i = at(c, j);
      const double K = static_cast<double>(h[i]) * vis[i] / schmidt;
      const double dcdx = (static_cast<double>(ct[at(c + 1, j)]) - ct[at(c - 1, j)]) / (2.0 * kDx);
      const double adv = static_cast<double>(uv[2 * i]) * h[i] * ct[i];
      const double diff = -K * rs[i] * dcdx;
      EXPECT_NEAR(qt[2 * i], adv + diff, 1e-5 * std::fabs(adv) + 1e-9);
      if (j == 2) {
        const double dcdy = (static_cast<double>(ct[at(c, 3)]) - ct[at(c, 1)]) / (2.0 * kDx);
        const double advy = static_cast<double>(uv[2 * i + 1]) * h[i] * ct[i];
        EXPECT_NEAR(qt[2 * i + 1], advy - K * rs[i] * dcdy, 1e-5 * std::fabs(adv) + 1e-9);
      }
      diff_max = std::max(diff_max, std::fabs(diff));
      q_max = std::max(q_max, std::fabs(adv));
    }
  // The concentration rises downstream, so the diffusion carries sediment back upstream by a
  // share of the load large enough for the comparison above to see.
  EXPECT_GT(diff_max, 1e-3 * q_max);
  EXPECT_GT(ct[at(kNx - 1, 2)], 1.5 * ct[at(2, 2)]);
}
