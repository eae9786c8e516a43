// Met stations: the yearly station files, the series in the grid's axes, positions from
// latitude and longitude, and the inverse-distance weights.
#include <gtest/gtest.h>

#include <cmath>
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

// Hourly observations (direction 270, speed = hour + 1) of one calendar year's file.
void write_year(const std::string& file, int year, int month, int day, int h0, int h1, float dir = 270.0f) {
  std::ofstream f(file);
  f << "station file\nyyyy mm dd hh mm dir spd ...\n";
  for (int h = h0; h <= h1; ++h)
    f << year << ' ' << month << ' ' << day << ' ' << h << " 0 " << dir << ' ' << h + 1 << " 0 0 0 0 0 0\n";
}

// A model on `ncells` cells at the given global centres, run starting 2009-12-31 18:00
// for 12 hours.
struct StationModel : MetModel {
  explicit StationModel(const std::vector<std::pair<float, float>>& cells = {{0.0f, 0.0f}}) {
    GridRecord& g = m.grid;
    g.ncells = static_cast<int>(cells.size());
    g.ncells_total = g.ncells;
    // Centres placed on the globe by a grid at the origin, not turned.
    g.global_centres = true;
    g.x.assign(g.ncells);
    g.y.assign(g.ncells);
    for (int i = 1; i <= g.ncells; ++i) {
      g.x[i] = cells[static_cast<std::size_t>(i - 1)].first;
      g.y[i] = cells[static_cast<std::size_t>(i - 1)].second;
    }
    m.hydro.time.start_jdate = julian_day_fraction(2009, 12, 31, 18, 0, 0);
    m.hydro.time.duration_hrs = 12.0f;
  }
};

TEST(MetStationRead, AcrossAYear) {
  TestTempDir dir;
  const std::string folder = dir.path().string() + "/";
  write_year(folder + "STNh2009.txt", 2009, 12, 31, 10, 23);
  write_year(folder + "STNh2010.txt", 2010, 1, 1, 0, 12);
  StationModel q;
  Array1<real> t, s, d;
  const dreal start = q.m.hydro.time.start_jdate;
  met_station_read(q.m, "STN", folder, start, start + 0.5, t, s, d);
  ASSERT_EQ(t.size(), 15);  // 17:00 on the 31st to 07:00 on the 1st
  EXPECT_NEAR(t[1], -1.0f, 1e-4f);  // kept at its true time, an hour before the start
  EXPECT_EQ(s[1], 18.0f);
  EXPECT_NEAR(t[15], 13.0f, 1e-4f);
  EXPECT_EQ(s[15], 8.0f);
  EXPECT_EQ(d[7], 270.0f);
}

TEST(MetStationRead, Stops) {
  TestTempDir dir;
  const std::string folder = dir.path().string() + "/";
  write_year(folder + "GAPh2009.txt", 2009, 12, 31, 10, 23, 999.0f);
  write_year(folder + "GAPh2010.txt", 2010, 1, 1, 0, 12, 999.0f);
  write_year(folder + "HALFh2009.txt", 2009, 12, 31, 10, 23);
  struct Case {
    std::string name, text;
  };
  for (const Case& c : {Case{"GAP", "ERROR: No valid data found for Met Station: GAP\n Remove station or replace with another\n"},
                        Case{"HALF", "ERROR: Could not find Met Station File:\n" + folder + "HALFh2010.txt\n"}}) {
    SCOPED_TRACE(c.name);
    StationModel q;
    Array1<real> t, s, d;
    const dreal start = q.m.hydro.time.start_jdate;
    EXPECT_THROW(met_station_read(q.m, c.name, folder, start, start + 0.5, t, s, d), RunStop);
    EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
  }
}

// Components at 10 m in the grid's axes, calm for missing speeds, and the weights.
TEST(MetStationFiles, SeriesAndWeights) {
  TestTempDir dir;
  const std::string folder = dir.path().string() + "/";
  {
    std::ofstream f(folder + "A_speed.xys");
    f << "XYS 1 4\n0 5 1 5 2 -99 3 5\n";
    std::ofstream g(folder + "A_dir.xys");
    g << "XYS 1 4\n0 0 1 180 2 90 3 90\n";
  }
  const dreal start = julian_day_fraction(2009, 12, 31, 18, 0, 0);
  DiagRecord d;
  write_tsd_header(d, folder + "B.tsd", "B", "wind", 2, 2, start + 1.0);
  write_tsd_record(d, folder + "B.tsd", 0.0f, std::vector<real>{5.0f, 180.0f});
  write_tsd_record(d, folder + "B.tsd", 3600.0f, std::vector<real>{5.0f, 180.0f});
  StationModel q({{0.0f, 0.0f}, {300.0f, 0.0f}, {-100.0f, 0.0f}});
  q.cards("MET_STATION_BEGIN\nNAME A\nWIND_SPEED_CURVE " + folder + "A_speed.xys\nWIND_DIRECTION_CURVE " + folder +
          "A_dir.xys\nCOORDINATES 100 0\nEND\n"
          "MET_STATION_BEGIN\nNAME B\nFILE " + folder + "B.tsd\nCOORDINATES -300 0\nWIND_FACTOR 1.2\n"
          "ANEMOMETER_HEIGHT 2\nPOWER_PARAMETER 2\nEND\n");
  met_station_files(q.m);
  const MetStation& a = q.m.met.stations[0];
  const MetStation& b = q.m.met.stations[1];
  ASSERT_EQ(a.npts, 4);
  EXPECT_NEAR(a.wind_x[1], 0.0f, 1e-5f);  // from the north: towards -y
  EXPECT_NEAR(a.wind_y[1], -5.0f, 1e-5f);
  EXPECT_NEAR(a.wind_x[2], 0.0f, 1e-5f);  // from the south: towards +y
  EXPECT_NEAR(a.wind_y[2], 5.0f, 1e-5f);
  EXPECT_EQ(a.wind_x[3], 0.0f);  // missing speed: calm
  EXPECT_NEAR(a.wind_x[4], -5.0f, 1e-5f);  // from the east: towards -x
  ASSERT_EQ(b.npts, 2);
  EXPECT_NEAR(b.times[1], 24.0f, 1e-4f);  // the file's reference date is a day after the start
  EXPECT_NEAR(b.times[2], 25.0f, 1e-4f);
  EXPECT_NEAR(b.wind_y[1], 5.0f * 1.2f * std::pow(5.0f, 1.0f / 7.0f), 1e-4f);  // 2 m: about 1.51 x 5
  // Weights: cell 1 is 100 m from A (power 1) and 300 m from B (power 2): 1/100 against
  // 1/90000. Cell 3 (at -100) is 200 m from each.
  const Array2<real>& w = q.m.met.station_weights;
  const double wa = 1.0 / 100.0, wb = 1.0 / 90000.0;
  EXPECT_NEAR(w(1, 1), wa / (wa + wb), 1e-6);
  EXPECT_NEAR(w(1, 1) + w(1, 2), 1.0f, 1e-6f);
  EXPECT_NEAR(w(3, 1), (1.0 / 200.0) / (1.0 / 200.0 + 1.0 / 40000.0), 1e-6);
}

TEST(MetStationFiles, InverseDistanceWeights) {
  struct Case {
    float power;
    float w1, w2;
  };
  for (const Case& c : {Case{1.0f, 0.75f, 0.25f}, Case{2.0f, 0.9f, 0.1f}}) {
    SCOPED_TRACE(c.power);
    TestTempDir dir;
    const std::string folder = dir.path().string() + "/";
    std::ofstream(folder + "s.xys") << "XYS 1 1\n0 5\n";
    std::ofstream(folder + "d.xys") << "XYS 1 1\n0 90\n";
    StationModel q({{0.0f, 0.0f}, {100.0f, 0.0f}});
    const std::string p = "POWER_PARAMETER " + std::to_string(c.power) + "\n";
    const std::string files = "WIND_SPEED_CURVE " + folder + "s.xys\nWIND_DIRECTION_CURVE " + folder + "d.xys\n";
    q.cards("MET_STATION_BEGIN\nNAME N\nCOORDINATES 0 100\n" + p + files + "END\n" +
            "MET_STATION_BEGIN\nNAME S\nCOORDINATES 0 -300\n" + p + files + "END\n");
    met_station_files(q.m);
    const Array2<real>& w = q.m.met.station_weights;
    EXPECT_NEAR(w(1, 1), c.w1, 1e-6f);
    EXPECT_NEAR(w(1, 2), c.w2, 1e-6f);
    // Cell 2 lies on no station; a station on a cell centre takes the whole weight.
    q.m.met.stations[1].x = 100.0f;
    q.m.met.stations[1].y = 0.0f;
    q.m.met.stations[1].file = folder + "s.xys";
    met_station_files(q.m);
    EXPECT_EQ(w(2, 2), 1.0f);
    EXPECT_EQ(w(2, 1), 0.0f);
  }
}

// Stations given by latitude and longitude are placed in the grid's projection on the
// grid's datum.
TEST(MetStationFiles, GeographicStations) {
  TestTempDir dir;
  const std::string folder = dir.path().string() + "/";
  std::ofstream(folder + "s.xys") << "XYS 1 1\n0 5\n";
  std::ofstream(folder + "d.xys") << "XYS 1 1\n0 90\n";
  StationModel q;
  q.m.grid.grid_proj.hdatum = HorizDatum::nad83;
  q.m.grid.grid_proj.hsystem = HorizSystem::utm;
  q.m.grid.grid_proj.hzone = 17;
  q.m.grid.grid_lat_avg = 30.0f;
  q.m.grid.grid_lat_avg_set = true;
  q.cards("MET_STATION_BEGIN\nNAME P\nLATITUDE 30\nLONGITUDE 81\nCOORDINATES 5 5\nWIND_SPEED_CURVE " + folder +
          "s.xys\nWIND_DIRECTION_CURVE " + folder + "d.xys\nEND\n");
  met_station_files(q.m);
  EXPECT_NEAR(q.m.met.stations[0].x, 500000.0f, 0.1f);
  EXPECT_NEAR(q.m.met.stations[0].y, 3318785.35f, 0.5f);
}

TEST(MetStationFiles, Stops) {
  TestTempDir dir;
  const std::string folder = dir.path().string() + "/";
  std::ofstream(folder + "s.xys") << "XYS 1 2\n0 5 1 5\n";
  std::ofstream(folder + "d.xys") << "XYS 1 1\n0 90\n";
  std::ofstream(folder + "x.csv") << "1,2\n";
  DiagRecord d;
  write_tsd_header(d, folder + "one.tsd", "one", "wind", 1, 1, 0.0);
  write_tsd_record(d, folder + "one.tsd", 0.0f, std::vector<real>{5.0f});
  struct Case {
    std::string block, text;
  };
  const std::vector<Case> cases = {
      {"FILE " + folder + "none.h5", "ERROR: Could not Find Meteorological File:\n" + folder + "none.h5\n"},
      {"FILE " + folder + "x.csv", "ERROR: Unsupported Met Station file type: csv\n  Station: S\n"},
      {"FILE " + folder + "one.tsd", "ERROR: Met Station TSD file needs a speed and a direction column\n  Station: S\n"},
      {"WIND_SPEED_CURVE " + folder + "s.xys\nWIND_DIRECTION_CURVE " + folder + "d.xys",
       "ERROR: Time series length in wind speed and direction\n  files do not match\n  Station: S\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    StationModel q;
    q.cards("MET_STATION_BEGIN\nNAME S\nCOORDINATES 1 1\n" + c.block + "\nEND\n");
    EXPECT_THROW(met_station_files(q.m), RunStop);
    EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
  }
}

}  // namespace
}  // namespace qel
