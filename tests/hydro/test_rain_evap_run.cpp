// Precipitation and evaporation through the whole program: a closed basin of 1 km^2 under a
// constant rate rises (or falls) by the rate in every wet cell, a dry cell on a mound keeps
// its level unset while its water follows the rain and gives none to evaporation, and the
// water balance reports both volumes with a closed budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "test_files.h"
#include "cart_grid_text.h"
#include "console_model.h"
#include "hydro_test_util.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

using qel::testing::ScopedTempDir;
using qel::testing::write_file;

// 10 x 10 cells of 100 m, 2 m deep, but the north-east corner cell: a mound 1 m above the
// still level, which stays dry.
constexpr int kN = 10;
constexpr int kMound = kN * kN;

std::string basin_grid() {
  return testsupport::cart_grid_text(kN, kN, 100.0, 100.0,
                                     [](int i, int j) { return i + kN * (j - 1) == kMound ? -1.0 : 2.0; });
}

// Step k of the scalar dataset at `path` of `file`, every cell of the grid.
std::vector<float> step_of(const std::string& file, const std::string& path, int k) {
  xid st = 0, f = -1, g = -1;
  std::vector<float> v(kN * kN, -1.0f);
  EXPECT_GE(xf_open_file(file, true, f, st), 0) << file;
  EXPECT_GE(xf_open_group(f, path, g, st), 0) << path;
  xf_read_scalar_step_float(g, k, kN * kN, v, st);
  xf_close_group(g, st);
  xf_close_file(f, st);
  return v;
}

TEST(RainEvapRun, ClosedBasinRisesAndFallsByTheRateInEveryWetCell) {
  struct Case {
    const char* card;
    double sign;  // +1 rain, -1 evaporation
    const char* scheme;
  };
  const std::vector<Case> cases = {
      {"RAIN_VALUE 0.1 m/hr\n", 1.0, ""},
      {"RAIN_VALUE 0.1 m/hr\n", 1.0, "TEMPORAL_SCHEME THREE-LEVEL\n"},
      {"EVAPORATION_VALUE 0.1 m/hr\n", -1.0, ""},
      {"EVAPORATION_VALUE 0.1 m/hr\n", -1.0, "TEMPORAL_SCHEME THREE-LEVEL\n"},
  };
  // The depth the forcing brings in 90 steps of 60 s under a cosine ramp of 0.25 h.
  double total = 0.0;
  for (int n = 1; n <= 90; ++n) {
    const double t = n / 60.0;
    total += (0.5 - 0.5 * std::cos(3.14159265358979 * std::min(t, 0.25) / 0.25)) * 0.1 / 60.0;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.card) + c.scheme);
    ScopedTempDir tmp;
    write_file("basin.cart", basin_grid());
    // A drying depth above the mound's rain keeps the mound dry through the run.
    write_file("rain.qlcards", std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1.5 hrs\n"
                                           "DURATION_RAMP 0.25 hrs\nDRYING_DEPTH 0.2 m\nWATER_BALANCE ON\n"
                                           "TIME_LIST_1 1 0.5 1.5 1.0\nWSE_OUT_TIMES_LIST 1\nHOT_START_TIME 1.5\n") +
                                   c.card + c.scheme + "END_PARAMETERS\n");
    testsupport::ConsoleModel run;
    ASSERT_EQ(run.run_program({"rain.qlcards"}), 0) << run.out.str();
    const std::string text = run.out.str();
    EXPECT_NE(text.find("Precipitation/Evaporation:      ON\n"), std::string::npos);

    // One hour after the ramp every wet cell has moved by the rate, 0.1 m.
    const std::vector<float> a = step_of("rain_sol.h5", "Simulation/Water_Elevation", 1);
    const std::vector<float> b = step_of("rain_sol.h5", "Simulation/Water_Elevation", 2);
    for (int i = 1; i <= kN * kN; ++i) {
      const std::size_t j = static_cast<std::size_t>(i - 1);
      if (i == kMound) {
        EXPECT_EQ(a[j], -999.0f);
        EXPECT_EQ(b[j], -999.0f);
        continue;
      }
      EXPECT_NEAR(b[j] - a[j], c.sign * 0.1, 1e-5) << "cell " << i;
    }
    // The mound holds the rain that fell on it, as the basin rose by it; evaporation
    // finds no water there.
    const std::vector<float> p = step_of("Hot_Start.h5", "Datasets/Water_Pressure", 1);
    const double mound_water = p[kMound - 1] / 9.81 - 1.0;
    EXPECT_NEAR(mound_water, c.sign > 0.0 ? b[0] : 0.0, 1e-5);

    // The balance counts the forcing: all 1e6 m^2 take the rain; evaporation takes from
    // the 99 wet cells only. Every percentage stays at round-off.
    const std::vector<double> cum = last_cumulative(text);
    if (c.sign > 0.0) {
      EXPECT_NEAR(cum[3], 1e6 * total, 1e-3 * 1e6 * total);
      EXPECT_EQ(cum[2], 0.0);
    } else {
      EXPECT_NEAR(cum[2], -0.99e6 * total, 1e-3 * 0.99e6 * total);
      EXPECT_EQ(cum[3], 0.0);
    }
    EXPECT_NEAR(cum[0], cum[2] + cum[3], 1e-3 * 1e6 * total);
    for (const char* label : {" Current Water Percent Mass Error:  ", " Cumulative Water Percent Mass Error:  "}) {
      const std::vector<double> pc = values_after(text, label);
      ASSERT_EQ(pc.size(), 90u);
      for (double x : pc) EXPECT_LT(std::fabs(x), 1e-4) << label;
    }
  }
}

}  // namespace
}  // namespace qel::test
