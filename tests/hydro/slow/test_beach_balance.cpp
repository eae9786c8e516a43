// The water balance of a whole run on a closed, tilted beach relaxing from a sloping water
// surface, where cells dry and wet: every printed percentage stays near round-off, and the
// cumulative storage is the change of the water above the bed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hydro_test_util.h"
#include "open_run.h"

namespace qel::test {
namespace {

// 40 x 6 cells of 25 m; the bed rises from -3 m to +1 m along x (zb = -3 + 0.004 x at the
// cell centre); the water starts at 0.3 - 0.6 x / 1000 m where that stands above the bed
// and at the bed elsewhere: 177 534 m^3 above the bed.
constexpr int kNx = 40, kNy = 6;
constexpr double kDx = 25.0;

double bed_at(int i) { return -3.0 + 0.004 * kDx * (i - 0.5); }

// Water above the bed of the active cells, m^3.
double water_above_bed(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += std::max(static_cast<double>(m.hydro.flow.p[i]) / m.hydro.set.grav - m.grid.zb[i], 0.0) * m.grid.areap[i];
  return v;
}

TEST(BeachBalance, EveryPrintedPercentageStaysAtRoundOffForAThousandSteps) {
  for (const char* scheme : {"", "TEMPORAL_SCHEME THREE-LEVEL\n"}) {
    SCOPED_TRACE(scheme);
    OpenRun r;
    r.write("beach.cart", cart_grid_text(kNx, kNy, kDx, kDx, [](int i, int) { return -bed_at(i); }));
    std::vector<float> level;
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i)
        level.push_back(static_cast<float>(std::max(0.3 - 0.6 * kDx * (i - 0.5) / 1000.0, bed_at(i))));
    write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", level);
    double start = -1.0;
    r.before = [&](Model& m) {
      if (m.hydro.time.ntime == 1) start = water_above_bed(m);
    };
    WorkingFolder wf(r.dir.path());
    r.run(std::string("GRID_FILE beach.cart\nHYDRO_TIMESTEP 10 s\nDURATION_RUN 2.7777778 hrs\n"
                      "DURATION_RAMP 0.0 hrs\nMANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
                      "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n") +
          scheme);
    const Model& m = r.m;
    ASSERT_EQ(m.hydro.time.ntime, 1000);
    const std::string out = r.out.str();
    const std::vector<double> cur = values_after(out, " Current Water Percent Mass Error:  ");
    const std::vector<double> cum = values_after(out, " Cumulative Water Percent Mass Error:  ");
    ASSERT_EQ(cur.size(), 1000u);
    ASSERT_EQ(cum.size(), 1000u);
    double worst_cur = 0.0, worst_cum = 0.0;
    for (std::size_t j = 0; j < cur.size(); ++j) {
      worst_cur = std::max(worst_cur, std::fabs(cur[j]));
      worst_cum = std::max(worst_cum, std::fabs(cum[j]));
    }
    EXPECT_LT(worst_cur, 1e-4);
    EXPECT_LT(worst_cum, 1e-4);
    // The storage counted over the run is the change of the water above the bed.
    ASSERT_GT(start, 0.0);
    EXPECT_NEAR(m.hydro.iter.wb_cum[0], water_above_bed(m) - start, 1e-3)
        << "start " << start << " end " << water_above_bed(m);
    // Cells did dry and wet on the way.
    int dry = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) dry += m.hydro.flow.iwet[i] == 0 ? 1 : 0;
    EXPECT_GT(dry, 0);
  }
}

}  // namespace
}  // namespace qel::test
