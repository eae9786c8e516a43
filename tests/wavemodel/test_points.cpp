// wave.pts on the points of simgrid.dat, and the total, swell and sea field files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::lines_of;
using testsupport::WaveRun;

TEST(WavePoints, BracketingFindsTheFirstPairOfCentres) {
  const std::vector<real> c = {0.0f, 5.0f, 15.0f, 25.0f, 35.0f, 0.0f};
  struct Case {
    real u;
    int n, expect;
  };
  const Case cases[] = {
      {5.0f, 4, 1},   // on the first centre
      {15.0f, 4, 1},  // on a centre line: the lower pair
      {20.0f, 4, 2},  {35.0f, 4, 3}, {35.5f, 4, 0},  // beyond the last centre
      {4.0f, 4, 0},   // before the first
      {5.0f, 1, 0},   // one centre: no pair
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.u << " of " << k.n);
    EXPECT_EQ(wm::bracket(c, k.n, k.u), k.expect);
  }
}

TEST(WavePoints, PointGridFileMustHoldBothRecords) {
  WaveRun r;
  struct Case {
    const char* text;
    bool ok;
  };
  const Case cases[] = {{"0.0 0.0 0.0\n60 7 10.0\n", true},
                        {"1.5 2.5\n0.0\n4 3 10.0\n", true},  // the first record goes on over lines
                        {"0.0 0.0 0.0\n60 7\n", false},
                        {"0.0 0.0\n60 7 10.0\n", false},
                        {"0.0 x 0.0\n60 7 10.0\n", false},
                        {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    r.write("simgrid.dat", c.text);
    PointGrid g;
    EXPECT_EQ(wm::read_point_grid(r.path("simgrid.dat"), g), c.ok);
  }
  PointGrid g;
  r.write("simgrid.dat", "1.5 2.5 9.0\n4 3 10.0\n");
  ASSERT_TRUE(wm::read_point_grid(r.path("simgrid.dat"), g));
  EXPECT_EQ(g.x0, 1.5f);
  EXPECT_EQ(g.y0, 2.5f);
  EXPECT_EQ(g.nx, 4);
  EXPECT_EQ(g.ny, 3);
  EXPECT_EQ(g.s, 10.0f);
}

TEST(WavePoints, PointsOnTheCellCentresGetTheCellValues) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458, 6.4458});
  r.write("simgrid.dat", "0.0 0.0 0.0\n60 7 10.0\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  const auto pts = lines_of(r.read("wave.pts"));
  // Two spectra accumulate: a stamp and 420 points each, p outer and q inner.
  ASSERT_EQ(pts.size(), 2u * (1u + 420u));
  EXPECT_EQ(pts[0], "       1");
  EXPECT_EQ(pts[421], "       2");
  for (int p = 1; p <= 60; ++p)
    for (int q = 1; q <= 7; ++q) {
      char line[80];
      std::snprintf(line, sizeof line, "%12.3f%12.3f%7.2f%7.1f%7.1f", (p - 0.5) * 10.0, (q - 0.5) * 10.0,
                    w.wm_height(p, q), w.wm_period(p, q), w.wm_dir(p, q));
      ASSERT_EQ(pts[static_cast<std::size_t>(421 + (p - 1) * 7 + q)], line) << p << " " << q;
    }
}

TEST(WavePoints, PointsOutsideTheCentresTakeTheFarCell) {
  // A point beyond every centre takes the far cell (60, 7), which is dry ground: its
  // height 0 and its own period.
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("simgrid.dat", "700.0 100.0 0.0\n1 1 10.0\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  char line[80];
  std::snprintf(line, sizeof line, "%12.3f%12.3f%7.2f%7.1f%7.1f", 705.0, 105.0, w.wm_height(60, 7),
                w.wm_period(60, 7), 0.0);
  EXPECT_EQ(lines_of(r.read("wave.pts")), (std::vector<std::string>{"       1", line}));
}

// A record of `n` values in lines of 16 read back as numbers.
std::vector<double> numbers(const std::vector<std::string>& lines, std::size_t from, std::size_t count) {
  std::vector<double> v;
  for (std::size_t k = from; k < from + count; ++k) {
    std::istringstream s(lines[k]);
    double x;
    while (s >> x) v.push_back(x);
  }
  return v;
}

TEST(WavePoints, WavFilesFollowTheWetOption) {
  struct Case {
    int iwet;
    bool total, swell;
  };
  const Case cases[] = {{-1, false, true}, {-2, true, false}, {-4, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iwet);
    WaveRun r;
    testsupport::write_beach(r, {6.4458});
    r.write("beach.opt", "1 0 1 1 0 0 " + std::to_string(c.iwet) + " 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    EXPECT_EQ(std::filesystem::exists(r.path("total.wav")), c.total);
    EXPECT_EQ(std::filesystem::exists(r.path("swell.wav")), c.swell);
    EXPECT_EQ(std::filesystem::exists(r.path("sea.wav")), c.swell);
    if (!c.total) continue;
    const WaveModelRecord& w = r.m->wavemodel;
    const auto t = lines_of(r.read("total.wav"));
    ASSERT_EQ(t.size(), 2u + 3u * 28u);  // header, stamp, three blocks of 7 rows in 4 lines
    EXPECT_EQ(t[0], " 60 7 10.0");
    EXPECT_EQ(t[1], "        1");
    std::string row;
    char v[16];
    for (int i = 1; i <= 16; ++i) {
      std::snprintf(v, sizeof v, "%7.3f", w.wm_height(i, 7));
      row += v;
    }
    EXPECT_EQ(t[2], row);
    row.clear();
    for (int i = 1; i <= 16; ++i) {
      std::snprintf(v, sizeof v, "%5.1f", w.wm_period(i, 7));
      row += v;
    }
    EXPECT_EQ(t[2 + 28], row);
  }
}

TEST(WavePoints, SwellAndSeaFilesSplitTheSpectrum) {
  // A 0.4 m swell at 0.07 Hz and a 0.2 m sea at 0.15 Hz along x: the swell takes the
  // peak (and 0.08 Hz), the sea what lies above.
  WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.opt", "1 0 1 1 0 0 -1 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  const double cell = 5.0 * M_PI / 180.0 * 0.01;
  std::ostringstream s;
  s << "16 35\n";
  for (int f = 0; f < 16; ++f) s << " " << 0.05 + 0.01 * f;
  s << "\n1 0.0 0.0 0.07 0.0\n";
  for (int f = 0; f < 16; ++f) {
    for (int b = 1; b <= 35; ++b) {
      double e = 0.0;
      if (f == 2 && b == 18) e = std::pow(0.4 / 4, 2) / cell;
      if (f == 10 && b == 18) e = std::pow(0.2 / 4, 2) / cell;
      s << " " << e;
    }
    s << "\n";
  }
  r.write("beach.spc", s.str());
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const auto sw = lines_of(r.read("swell.wav"));
  const auto se = lines_of(r.read("sea.wav"));
  ASSERT_EQ(sw.size(), 2u + 3u * 28u);
  ASSERT_EQ(se.size(), 2u + 3u * 28u);
  // Row 7 of each block, cell 1 (the boundary column).
  EXPECT_NEAR(numbers(sw, 2, 4)[0], 0.4, 0.005);
  EXPECT_NEAR(numbers(se, 2, 4)[0], 0.2, 0.005);
  EXPECT_NEAR(numbers(sw, 30, 4)[0], 14.3, 0.05);
  EXPECT_NEAR(numbers(se, 30, 4)[0], 6.7, 0.05);
  EXPECT_NEAR(numbers(sw, 58, 4)[0], 0.0, 0.05);
}

}  // namespace
}  // namespace qel
