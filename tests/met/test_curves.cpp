// Wind and pressure curves read at start-up: every file kind, the conversion to
// components, and the stops.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/timeutil.h"
#include "fileio/curves.h"
#include "met_test_util.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using mettest::MetModel;
using testsupport::TestTempDir;

// Fixes the start date and a six-hour run, which the dated curves are measured against. The folder
// ends in a slash so that file names can be appended directly, and as the flow path it lets cards
// give bare file names.
struct CurveModel : MetModel {
  TestTempDir dir;
  // Initialised from the member above, so the two must stay in this order.
  std::string folder = dir.path().string() + "/";
  CurveModel() {
    m.hydro.time.start_jdate = julian_day_fraction(2009, 6, 1, 0, 0, 0);
    m.hydro.time.duration_hrs = 6.0f;
    m.run.flow_path = folder;
  }
};

// Directions say where the wind comes from, so x = -speed * sin(direction) and y = -speed *
// cos(direction). For 10 m/s, 0 degrees gives (0, -10) and 270 degrees gives (10, 0). The curve
// arrays are indexed from 1.
TEST(MetCurves, XysPairToComponents) {
  CurveModel q;
  std::ofstream(q.folder + "spd.xys") << "XYS 1 2\n0 10 1 10\n";
  std::ofstream(q.folder + "dir.xys") << "XYS 1 2\n0 0 1 270\n";
  q.cards("WIND_SPEED_CURVE " + q.folder + "spd.xys\nWIND_DIRECTION_CURVE " + q.folder + "dir.xys\n");
  met_init(q.m);
  const MetRecord& r = q.m.met;
  ASSERT_EQ(r.set.wind_curve_npts, 2);
  EXPECT_NEAR(r.wind_curve_x[1], 0.0f, 1e-5f);  // from the north: towards -y
  EXPECT_NEAR(r.wind_curve_y[1], -10.0f, 1e-5f);
  EXPECT_NEAR(r.wind_curve_x[2], 10.0f, 1e-5f);  // from the west: towards +x
  met_print(q.m);
  EXPECT_NE(q.out.str().find("    Length of Wind Data:              2\n"), std::string::npos) << q.out.str();
}

// Record times are seconds from the date in the file's header, while the stored times are hours
// from the start of the run. With a header one day late, 0 s becomes 24 h and 7200 s becomes 26 h.
TEST(MetCurves, TsdDatedADayLater) {
  CurveModel q;
  DiagRecord d;
  const std::string f = q.folder + "wind.tsd";
  write_tsd_header(d, f, "wind", "w", 2, 2, q.m.hydro.time.start_jdate + 1.0);
  write_tsd_record(d, f, 0.0f, std::vector<real>{10.0f, 180.0f});
  write_tsd_record(d, f, 7200.0f, std::vector<real>{10.0f, 180.0f});
  q.cards("WIND_INPUT_CURVE " + f + "\n");
  met_init(q.m);
  ASSERT_EQ(q.m.met.set.wind_curve_npts, 2);
  EXPECT_NEAR(q.m.met.wind_curve_time[1], 24.0f, 1e-4f);
  EXPECT_NEAR(q.m.met.wind_curve_time[2], 26.0f, 1e-4f);
  EXPECT_NEAR(q.m.met.wind_curve_y[1], 10.0f, 1e-5f);
}

// A ".txt" curve names a station: "shoalh2009.txt" is the station "shoal" in that folder.
TEST(MetCurves, StationTextCurve) {
  CurveModel q;
  {
    // The inner scope closes the stream, so the rows are on disk before met_init reads them.
    std::ofstream f(q.folder + "shoalh2009.txt");
    f << "h1\nh2\n";
    for (int h = 0; h <= 7; ++h) f << "2009 6 1 " << h << " 0 90 4 0 0 0 0 0 0\n";
  }
  q.cards("WIND_CURVE_BEGIN\nWIND_FILE " + q.folder + "shoalh2009.txt\nEND\n");
  met_init(q.m);
  EXPECT_EQ(q.m.met.set.wind_curve_npts, 8);  // 00:00 to 07:00: the run and the hour after it
  // 4 m/s from 90 degrees, the east, blows towards -x.
  EXPECT_NEAR(q.m.met.wind_curve_x[1], -4.0f, 1e-5f);
}

// The card gives a bare name, which is found through the flow path. The values are stored without
// conversion.
TEST(MetCurves, PressureCurve) {
  CurveModel q;
  std::ofstream(q.folder + "p.xys") << "XYS 1 3\n0 101000 1 101100 2 101200\n";
  q.cards("PRESSURE_CURVE p.xys\n");
  met_init(q.m);
  EXPECT_EQ(q.m.met.set.pres_curve_npts, 3);
  EXPECT_EQ(q.m.met.pres_curve_value[3], 101200.0f);
}

TEST(MetCurves, Stops) {
  struct Case {
    std::string name, cards, text;
    std::vector<std::pair<std::string, std::string>> files;
  };
  const std::vector<Case> cases = {
      {"pressure curve of another kind", "PRESSURE_CURVE p.dat\n", "ERROR: Invalid file format for pressure curve\n",
       {{"p.dat", "1\n"}}},
      {"pressure curve file gone", "PRESSURE_CURVE p.xys\n", "ERROR: Could not find atmospheric pressure curve file:\n",
       {{"p.xys", "XYS 1 1\n0 1\n"}}},
      {"speed and direction of different lengths", "WIND_SPEED_CURVE s.xys\nWIND_DIRECTION_CURVE d.xys\n",
       "ERROR: Time series length in wind speed and direction\n  files do not match\n",
       {{"s.xys", "XYS 1 2\n0 1 1 1\n"}, {"d.xys", "XYS 1 1\n0 1\n"}}},
      {"wind curve of no known kind", "WIND_SPEED_CURVE s.dat\n", "ERROR: Wind curve has no points\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CurveModel q;
    for (const auto& [name, text] : c.files) std::ofstream(q.folder + name) << text;
    std::string cards = c.cards;
    // Puts the folder in front of each file name. A name that has been handled no longer follows a
    // blank, so it is not matched again and the loop ends.
    for (std::size_t k; (k = cards.find(" s.")) != std::string::npos || (k = cards.find(" d.")) != std::string::npos ||
                        (k = cards.find(" p.")) != std::string::npos;)
      cards.replace(k, 1, " " + q.folder + "\x01");
    for (std::size_t k; (k = cards.find('\x01')) != std::string::npos;) cards.erase(k, 1);
    q.cards(cards);
    // Removed only after the cards were read, so that the stop comes from met_init.
    if (c.name == "pressure curve file gone") std::filesystem::remove(q.folder + "p.xys");
    EXPECT_THROW(met_init(q.m), RunStop);
    EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
  }
}

}  // namespace
}  // namespace qel
