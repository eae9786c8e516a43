// Snapshot readers of Oceanweather, single and fleet met files on small fixtures.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "core/timeutil.h"
#include "met/readers.h"
#include "met_test_util.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using mettest::MetModel;
using testsupport::TestTempDir;

// An Oceanweather header: grid in its fixed columns, the date in columns 69-80.
std::string ow_header(int nrow, int ncol, const std::string& date) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "iLat=%4diLong=%4dDX=  2500DY=  2500SWLat=  2500SWLon=  -80.00DT=  %s", nrow, ncol,
                date.c_str());
  return buf;
}

struct ReaderModel : MetModel {
  TestTempDir dir;
  ReaderModel() { m.hydro.time.start_jdate = julian_day_fraction(2005, 8, 29, 0, 0, 0); }
  std::string file(const std::string& name, const std::string& text) {
    const std::string f = (dir.path() / name).string();
    std::ofstream(f) << text;
    return f;
  }
};

TEST(MetReaders, FixedColumnReals) {
  const std::string h = ow_header(2, 3, "200508290630");
  ASSERT_EQ(h.size(), 80u);
  real v = -1.0f;
  ASSERT_TRUE(met_fixed_real(h, 58, 63, v));
  EXPECT_FLOAT_EQ(v, -80.0f);
  ASSERT_TRUE(met_fixed_real(h, 23, 28, v));
  EXPECT_FLOAT_EQ(v, 0.25f);  // "  2500": four implied decimals
  ASSERT_TRUE(met_fixed_real("      12.5", 5, 10, v));
  EXPECT_FLOAT_EQ(v, 12.5f);
  ASSERT_TRUE(met_fixed_real("          ", 5, 10, v));
  EXPECT_EQ(v, 0.0f);
  EXPECT_FALSE(met_fixed_real("    abcdef", 5, 10, v));
  // No wind or pressure can be NaN or infinite.
  for (const char* text : {"       nan", "       inf", " -Infinity", "     1e100"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(met_fixed_real(text, 1, 10, v));
  }
}

TEST(MetReaders, OceanweatherWindAndPressure) {
  ReaderModel q;
  // Row index fastest; v starts on a new line.
  const std::string w = q.file("ow.win", "file header\n" + ow_header(2, 3, "200508290630") +
                                             "\n1 2 3\n4 5 6\n-1 -2 -3 -4\n-5 -6\n" + ow_header(2, 3, "200508290700") +
                                             "\n1 2 3 4 5\n");
  MetFile f;
  ASSERT_TRUE(f.open(w, 1));
  Array2<real> u(2, 3), v(2, 3);
  real t = 0.0f;
  EXPECT_EQ(oceanweather_wind_read(q.m.diag, q.m.hydro.time.start_jdate, f, 2, 3, t, u, v), 0);
  EXPECT_FLOAT_EQ(t, 6.5f);
  EXPECT_EQ(u(2, 1), 2.0f);
  EXPECT_EQ(u(1, 2), 3.0f);
  EXPECT_EQ(v(2, 3), -6.0f);
  // The second snapshot misses a value of u: the run stops naming the file and the line
  // where it ends, and the file is closed.
  EXPECT_THROW(oceanweather_wind_read(q.m.diag, q.m.hydro.time.start_jdate, f, 2, 3, t, u, v), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Oceanweather wind file ends inside a snapshot\n  File: " + w + "\n  Line: 8\n"),
            std::string::npos)
      << q.out.str();
  EXPECT_EQ(oceanweather_wind_read(q.m.diag, q.m.hydro.time.start_jdate, f, 2, 3, t, u, v), -4);

  const std::string p = q.file("ow.pre", "file header\n" + ow_header(1, 2, "200508290630") + "\n1013.25 1000\n");
  MetFile fp;
  ASSERT_TRUE(fp.open(p, 1));
  Array2<real> pr(1, 2);
  EXPECT_EQ(oceanweather_pressure_read(q.m.diag, q.m.hydro.time.start_jdate, fp, 1, 2, t, pr), 0);
  EXPECT_FLOAT_EQ(pr(1, 1), 101325.0f);
  EXPECT_EQ(oceanweather_pressure_read(q.m.diag, q.m.hydro.time.start_jdate, fp, 1, 2, t, pr), -1);
  EXPECT_NE(q.out.str().find("WARNING: End of Oceanweather Pressure File Reached"), std::string::npos);
  EXPECT_EQ(oceanweather_pressure_read(q.m.diag, q.m.hydro.time.start_jdate, fp, 1, 2, t, pr), -4);
}

TEST(MetReaders, OceanweatherEndsOrStopsNamingTheLine) {
  struct Case {
    std::string text;
    std::string error;  // empty: the end of the file, status -1 with a warning
  };
  const std::string h = ow_header(1, 2, "200508290630");
  const Case cases[] = {
      {"x\n", ""},
      {"x\n" + h + "\n1 2\n3 4\n\n  \n", ""},  // blank lines after the last snapshot
      {"x\nshort header\n", "Invalid snapshot header in Oceanweather wind file: the grid or the date cannot be read\n"
                             "  File: @\n  Line: 2\n"},
      {"x\n" + h + "\n1\n", "Oceanweather wind file ends inside a snapshot\n  File: @\n  Line: 3\n"},
      {"x\n" + h + "\n1 2\n3\n", "Oceanweather wind file ends inside a snapshot\n  File: @\n  Line: 4\n"},
      {"x\n" + h + "\n1 nan\n3 4\n", "Invalid value in Oceanweather wind file (a finite number expected)\n"
                                       "  File: @\n  Line: 3\n"},
      {"x\n" + h + "\n1 2\n3 4\n" + ow_header(2, 2, "200508290700") + "\n",
       "Oceanweather wind snapshot of 2 x 2 nodes; the file's first holds 1 x 2\n  File: @\n  Line: 5\n"},
      {"x\n" + h + "\n1 2\n3 4\n" + ow_header(1, 2, "200513290700") + "\n",
       "Invalid date in Oceanweather wind snapshot header: 200513290700\n  File: @\n  Line: 5\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ReaderModel q;
    MetFile f;
    const std::string name = q.file("w", c.text);
    ASSERT_TRUE(f.open(name, 1));
    Array2<real> u(1, 2), v(1, 2);
    real t = 0.0f;
    if (c.error.empty()) {
      int st = 0;
      while ((st = oceanweather_wind_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v)) == 0) {
      }
      EXPECT_EQ(st, kMetReadEnd);
      EXPECT_NE(q.out.str().find("WARNING: End of Oceanweather Wind File Reached"), std::string::npos);
    } else {
      std::string e = "ERROR: " + c.error;
      e.replace(e.find('@'), 1, name);
      EXPECT_THROW(
          while (oceanweather_wind_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v) == 0) {}, RunStop);
      EXPECT_NE(q.out.str().find(e), std::string::npos) << q.out.str();
    }
    EXPECT_FALSE(f.is_open());
  }
}

TEST(MetReaders, SingleFile) {
  ReaderModel q;
  MetFile f;
  ASSERT_TRUE(f.open(q.file("single.txt", "1 2 101000 9\n3 4 101100\n5 6 101200\n")));
  Array2<real> u(1, 2), v(1, 2), p(1, 2);
  real t = -0.5f;
  EXPECT_EQ(met_single_read(q.m.diag, f, 1, 2, t, 0.5f, u, v, p), 0);
  EXPECT_EQ(t, 0.0f);  // the first snapshot at time 0
  EXPECT_EQ(u(1, 2), 3.0f);
  EXPECT_EQ(p(1, 1), 101000.0f);
  EXPECT_LT(met_single_read(q.m.diag, f, 1, 2, t, 0.5f, u, v, p), 0);  // ends within the snapshot
  EXPECT_EQ(t, 0.5f);
  EXPECT_NE(q.out.str().find("WARNING: End of Meteorologic Single File Reached"), std::string::npos);
  EXPECT_EQ(met_single_read(q.m.diag, f, 1, 2, t, 0.5f, u, v, p), 0);  // closed: only the time moves
  EXPECT_EQ(t, 1.0f);

  ReaderModel bad;
  MetFile fb;
  const std::string name = bad.file("bad.txt", "1 2 3\n1 x 3\n");
  ASSERT_TRUE(fb.open(name));
  EXPECT_THROW(met_single_read(bad.m.diag, fb, 1, 2, t, 0.5f, u, v, p), RunStop);
  EXPECT_NE(bad.out.str().find("ERROR: Invalid format for Meteorologic Single File\n  File: " + name + "\n  Line: 2\n"),
            std::string::npos)
      << bad.out.str();
  // A value that reads as NaN or infinity stops the same way, naming its line.
  for (const char* line2 : {"1 nan 3\n", "inf 2 3\n", "1 2 -infinity\n", "1 2 1e39\n"}) {
    SCOPED_TRACE(line2);
    ReaderModel q2;
    MetFile f2;
    const std::string n2 = q2.file("nf.txt", std::string("1 2 3\n") + line2);
    ASSERT_TRUE(f2.open(n2));
    EXPECT_THROW(met_single_read(q2.m.diag, f2, 1, 2, t, 0.5f, u, v, p), RunStop);
    EXPECT_NE(q2.out.str().find("ERROR: Invalid format for Meteorologic Single File\n  File: " + n2 + "\n  Line: 2\n"),
              std::string::npos)
        << q2.out.str();
  }
}

TEST(MetReaders, FleetFile) {
  ReaderModel q;
  MetFile f;
  ASSERT_TRUE(f.open(q.file("fleet.txt", "2005082906\n10\n10\n90\n180\n2005082912\n5\n")));
  Array2<real> u(1, 2), v(1, 2);
  real t = 0.0f;
  EXPECT_EQ(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), 0);
  EXPECT_FLOAT_EQ(t, 6.0f);
  EXPECT_NEAR(u(1, 1), -10.0f, 1e-5f);  // from the east, blowing west
  EXPECT_NEAR(v(1, 1), 0.0f, 1e-5f);
  EXPECT_NEAR(u(1, 2), 0.0f, 1e-5f);  // from the south
  EXPECT_NEAR(v(1, 2), 10.0f, 1e-5f);
  // Ends in the middle of a snapshot.
  EXPECT_LT(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), 0);
  EXPECT_FALSE(f.is_open());
  EXPECT_NE(q.out.str().find("WARNING: End of Meteorologic Fleet File Reached"), std::string::npos);

  ReaderModel bad;
  MetFile fb;
  const std::string name = bad.file("bad.txt", "2005082906\n10\nten\n");
  ASSERT_TRUE(fb.open(name));
  EXPECT_THROW(met_fleet_read(bad.m.diag, bad.m.hydro.time.start_jdate, fb, 1, 2, t, u, v), RunStop);
  EXPECT_NE(bad.out.str().find("ERROR: Invalid format for Meteorologic Fleet File\n  File: " + name + "\n  Line: 3\n"),
            std::string::npos)
      << bad.out.str();
}

// Empty lines are not data: a single or fleet file whose last snapshot is followed by
// empty lines ends there with the end-of-file warning, as one without them; an empty line
// inside a snapshot is passed over.
TEST(MetReaders, EmptyLinesAreNotData) {
  struct Case {
    const char* what;
    bool fleet;
    std::string text;
  };
  for (const Case& c : {Case{"single file ended by empty lines", false, "1 2 101000\n3 4 101100\n\n  \n"},
                        Case{"single file with an empty line inside", false, "1 2 101000\n\n3 4 101100\n"},
                        Case{"fleet file ended by an empty line", true, "2005082906\n10\n10\n90\n180\n\n"},
                        Case{"fleet file with an empty line inside", true, "2005082906\n10\n\n10\n90\n180\n"}}) {
    SCOPED_TRACE(c.what);
    ReaderModel q;
    MetFile f;
    ASSERT_TRUE(f.open(q.file("met.txt", c.text)));
    Array2<real> u(1, 2), v(1, 2), p(1, 2);
    real t = -0.5f;
    if (c.fleet) {
      EXPECT_EQ(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), 0);
      EXPECT_NEAR(v(1, 2), 10.0f, 1e-5f);
      EXPECT_EQ(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), kMetReadEnd);
      EXPECT_NE(q.out.str().find("WARNING: End of Meteorologic Fleet File Reached"), std::string::npos) << q.out.str();
    } else {
      EXPECT_EQ(met_single_read(q.m.diag, f, 1, 2, t, 0.5f, u, v, p), 0);
      EXPECT_EQ(u(1, 2), 3.0f);
      EXPECT_EQ(met_single_read(q.m.diag, f, 1, 2, t, 0.5f, u, v, p), kMetReadEnd);
      EXPECT_NE(q.out.str().find("WARNING: End of Meteorologic Single File Reached"), std::string::npos) << q.out.str();
    }
    EXPECT_EQ(q.out.str().find("ERROR"), std::string::npos) << q.out.str();
  }
}

// Snapshots follow each other in time: a fleet snapshot dated at or before the one before it
// stops the run naming its line (before, the rest of the file was dropped in silence).
TEST(MetReaders, FleetSnapshotsFollowInTime) {
  for (const char* second : {"2005082906", "2005082900"}) {
    SCOPED_TRACE(second);
    ReaderModel q;
    MetFile f;
    const std::string name = q.file("fleet.txt", std::string("2005082906\n10\n10\n90\n180\n") + second + "\n5\n5\n0\n0\n");
    ASSERT_TRUE(f.open(name));
    Array2<real> u(1, 2), v(1, 2);
    real t = 0.0f;
    EXPECT_EQ(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), 0);
    EXPECT_THROW(met_fleet_read(q.m.diag, q.m.hydro.time.start_jdate, f, 1, 2, t, u, v), RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Meteorologic Fleet File snapshot dated " + std::string(second) +
                               " is not later than the snapshot before it\n  File: " + name + "\n  Line: 6\n"),
              std::string::npos)
        << q.out.str();
  }
}

}  // namespace
}  // namespace qel
