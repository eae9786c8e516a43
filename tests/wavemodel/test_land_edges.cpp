// Waves in front of land: a plane wave on a flat bed keeps its height up to the shore, run
// through the program as a user runs it and read back from its model-data file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "dataset_times.h"
#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

constexpr int kCols = 40, kRows = 20;

// A flat 8 m channel between two headlands: rows 1-5 and 16-20 are land (-5 m) from
// column 31 on, so that the waves from the west meet land across five rows on each side.
bool land(int i, int j) { return i >= 31 && (j <= 5 || j >= 16); }

std::string channel_depths() {
  std::ostringstream s;
  s << kCols << " " << kRows << " 50.0 50.0\n";
  for (int j = kRows; j >= 1; --j) {
    for (int i = 1; i <= kCols; ++i) s << " " << (land(i, j) ? -5.0 : 8.0);
    s << "\n";
  }
  return s.str();
}

// Bin value of height h: (h / 4)^2 / (dtheta df), 5-degree bins and 0.01 Hz.
double bin_value(double h) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * 0.01); }

TEST(WaveLandEdges, AFlatChannelBetweenHeadlandsKeepsTheHeightInFrontOfTheLand) {
  // Two records of 8 s straight in, 0.4 m and 1.2 m (the larger one above the 0.5 m at
  // which the single-step limiter would cap a rise). Linear theory gives no change of height
  // anywhere on a flat bed: neighbouring wet columns of every row agree within 0.2 %. With
  // the land averaged into the node depths, the node line in front of the headlands was
  // 3 m deep and the last wet column rose by 18 % (15 % under the limiter). Without
  // diffraction (akap 0) the whole grid holds; with it (akap 1, the usual setting) the
  // waves bend into the channel's absorbing sides behind the headland tips, so the rows are
  // checked up to the column in front of the land.
  struct Case {
    const char* akap;
    int last_col;
  };
  for (const Case& c : {Case{"0.0", kCols}, Case{"1.0", 30}}) {
    SCOPED_TRACE(testing::Message() << "akap " << c.akap);
    WaveRun r;
    r.write("channel.sim", "QEL       0.0 0.0 0.0\nOPTS  channel.opt\nDEP   channel.dep\nSPEC  channel.spc\n"
                           "XMDF  channel.h5\n");
    r.write("channel.opt", std::string("1 0 2 1 0 0 0 0 0 0 ") + c.akap + " 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n");
    r.write("channel.dep", channel_depths());
    r.write("channel.spc", "3 35\n0.115 0.125 0.135\n" + testsupport::spectrum_record(1, bin_value(0.4), 18, 35, 3, 2, 0.0, 0.0, 0.125) +
                               testsupport::spectrum_record(2, bin_value(1.2), 18, 35, 3, 2, 0.0, 0.0, 0.125));
    ASSERT_EQ(r.run_program("channel.sim"), 0) << r.console().substr(0, 3000);
    const auto h = testsupport::steps_of(r.path("channel_out.h5"), "Dataset/Height", kCols * kRows, false);
    ASSERT_EQ(h.size(), 2u);
    const double incident[] = {0.4, 1.2};
    for (int s = 0; s < 2; ++s) {
      SCOPED_TRACE(testing::Message() << "height " << incident[s] << " m");
      auto at = [&](int i, int j) { return static_cast<double>(h[s][static_cast<std::size_t>((j - 1) * kCols + i - 1)]); };
      EXPECT_NEAR(at(1, 10), incident[s], 0.005 * incident[s]);
      for (int j = 1; j <= kRows; ++j)
        for (int i = 1; i < c.last_col; ++i) {
          if (land(i + 1, j)) {
            EXPECT_EQ(at(i + 1, j), 0.0) << "land cell " << i + 1 << ", row " << j;
            continue;
          }
          EXPECT_NEAR(at(i + 1, j) / at(i, j), 1.0, 0.002) << "columns " << i << " and " << i + 1 << ", row " << j;
        }
    }
  }
}

}  // namespace
}  // namespace qel
