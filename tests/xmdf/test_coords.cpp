// The "Coordinates" group and the calendar conversion of reference times.
#include <hdf5.h>

#include "xmdf/private.h"
#include "xmdf_files.h"

namespace qel {
namespace {

using testing_xmdf::TempDirTest;

// Checks the conversion between calendar dates and Julian days in both directions, then the
// writing and reading of the coordinate group in a file. The calendar tests use known dates, dates
// that must be refused, and a round trip over several centuries. The group tests write values,
// close the file and open it again, so that what is read comes from the file, and they also cover
// a group without a version and one of another kind.
TEST(XmdfCalendar, DatesToJulianDays) {
  struct Case {
    int era, year, month, day, hour, minute, second;
    double julian;
  };
  // A Julian day begins at noon, so midnight has the fraction .5. For 6:30 that gives .5 + 6.5 /
  // 24 = .770833. October 4 and 15 of 1582 are one day apart, and so are December 31 of 1 BC (era
  // 0) and January 1 of AD 1.
  const Case cases[] = {
      {1, 2000, 1, 1, 12, 0, 0, 2451545.0},
      {1, 2000, 1, 1, 0, 0, 0, 2451544.5},
      {1, 1582, 10, 15, 0, 0, 0, 2299160.5},
      {1, 1582, 10, 4, 0, 0, 0, 2299159.5},
      {1, 1, 1, 1, 0, 0, 0, 1721423.5},
      {0, 1, 12, 31, 0, 0, 0, 1721422.5},
      {1, 2004, 3, 5, 6, 30, 0, 2453069.770833333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" +
                 std::to_string(c.day) + " era " + std::to_string(c.era));
    double jd = 0;
    ASSERT_EQ(
        xmdf_calendar_to_julian(c.era, c.year, c.month, c.day, c.hour, c.minute, c.second, jd), 1);
    // The tolerance of 1e-8 days is just under a millisecond.
    EXPECT_NEAR(jd, c.julian, 1e-8);
  }
}

TEST(XmdfCalendar, RefusedDates) {
  struct Case {
    const char* what;
    int era, year, month, day, hour, minute, second;
  };
  const Case cases[] = {
      {"reform gap first day", 1, 1582, 10, 5, 0, 0, 0},
      {"reform gap", 1, 1582, 10, 10, 0, 0, 0},
      {"reform gap last day", 1, 1582, 10, 14, 23, 59, 59},
      {"year 0 AD", 1, 0, 1, 1, 0, 0, 0},
      {"year 0 BC", 0, 0, 1, 1, 0, 0, 0},
      {"month 13", 1, 2000, 13, 1, 0, 0, 0},
      {"day 0", 1, 2000, 1, 0, 0, 0, 0},
      {"hour 24", 1, 2000, 1, 1, 24, 0, 0},
      {"negative minute", 1, 2000, 1, 1, 0, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A value that no conversion here would give, so that a result stored in spite of the refusal
    // shows up.
    double jd = 123.0;
    EXPECT_EQ(
        xmdf_calendar_to_julian(c.era, c.year, c.month, c.day, c.hour, c.minute, c.second, jd), -1);
    EXPECT_EQ(jd, 123.0);  // nothing stored
  }
  double jd = 0;
  EXPECT_EQ(xmdf_calendar_to_julian(0, 1582, 10, 10, 0, 0, 0, jd), 1);  // BC has no gap
}

TEST(XmdfCalendar, JulianDaysToDates) {
  struct Case {
    double julian;
    int era, year, month, day, hour, minute, second;
  };
  // Times just short of a full second must round up and carry. 2451544.999999 is 0.09 s before
  // noon and gives 12:00:00, not 11:59:59. The values ending in .4999999 carry over midnight into
  // a leap day, a new month and a new year.
  const Case cases[] = {
      {2451545.0, 1, 2000, 1, 1, 12, 0, 0},      {2451544.999999, 1, 2000, 1, 1, 12, 0, 0},
      {2451545.499999, 1, 2000, 1, 2, 0, 0, 0},  {1721423.5, 1, 1, 1, 1, 0, 0, 0},
      {1721422.5, 0, 1, 12, 31, 0, 0, 0},        {2299160.5, 1, 1582, 10, 15, 0, 0, 0},
      {2299159.5, 1, 1582, 10, 4, 0, 0, 0},      {2451603.4999999, 1, 2000, 2, 29, 0, 0, 0},
      {2451604.4999999, 1, 2000, 3, 1, 0, 0, 0}, {2451910.4999999, 1, 2001, 1, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.julian));
    // No expected value is -1, so a field left unset fails its check.
    int era = -1, y = -1, mo = -1, d = -1, h = -1, mi = -1, s = -1;
    ASSERT_EQ(xmdf_julian_to_calendar(era, y, mo, d, h, mi, s, c.julian), 1);
    EXPECT_EQ(era, c.era);
    EXPECT_EQ(y, c.year);
    EXPECT_EQ(mo, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(h, c.hour);
    EXPECT_EQ(mi, c.minute);
    EXPECT_EQ(s, c.second);
  }
}

TEST(XmdfCalendar, RoundTripOverCenturies) {
  // 1600 and 2000 are leap years while 1700, 1900 and 2100 are not, which tests the century rule.
  // Day 28 exists in every month, and hours 0 and 17 lie on either side of noon, where the Julian
  // day changes.
  for (int year : {1600, 1700, 1900, 1999, 2000, 2024, 2100}) {
    for (int month = 1; month <= 12; ++month)
      for (int day : {1, 28})
        for (int hour : {0, 17}) {
          SCOPED_TRACE(std::to_string(year) + "-" + std::to_string(month) + "-" +
                       std::to_string(day) + " " + std::to_string(hour) + "h");
          double jd = 0;
          ASSERT_EQ(xmdf_calendar_to_julian(1, year, month, day, hour, 45, 30, jd), 1);
          int era, y, mo, d, h, mi, s;
          xmdf_julian_to_calendar(era, y, mo, d, h, mi, s, jd);
          EXPECT_EQ(y, year);
          EXPECT_EQ(mo, month);
          EXPECT_EQ(d, day);
          EXPECT_EQ(h, hour);
          EXPECT_EQ(mi, 45);
          EXPECT_EQ(s, 30);
        }
  }
}

class XmdfCoordinates : public TempDirTest {};

TEST_F(XmdfCoordinates, GroupRoundTrip) {
  const std::string name = path("coords.h5");
  const std::string wkt = std::string("PROJCS[\"UTM 18N\",GEOGCS[\"WGS 84\"],") +
                          std::string(1500, 'x') + "]";  // longer than any fixed buffer
  xid f = -1, g = -1;
  ASSERT_GE(xmdf_create_file(name, f, true), 0);
  ASSERT_EQ(xmdf_create_coordinate_group(f, g), 1);
  ASSERT_GE(xmdf_write_wkt(g, wkt), 0);
  // A second text is refused, and the comparison after reopening shows that the first one was
  // kept.
  EXPECT_LT(xmdf_write_wkt(g, "again"), 0);
  ASSERT_GE(xmdf_write_horizontal_units(g, 2), 0);
  ASSERT_GE(xmdf_write_vertical_datum(g, 1), 0);
  ASSERT_GE(xmdf_write_vertical_units(g, 3), 0);
  ASSERT_GE(xmdf_write_utm_zone(g, 18), 0);
  ASSERT_GE(xmdf_write_latitude_value(g, 38.25), 0);
  ASSERT_GE(xmdf_write_major_r(g, 6378137.0), 0);
  ASSERT_GE(xmdf_write_coord_local(g, false), 0);
  xmdf_close_group(g);
  xmdf_close_file(f);

  ASSERT_GT(xmdf_open_file(name, f, true), 0);
  ASSERT_GT(xmdf_open_coordinate_group(f, g), 0);
  int v = 0;
  EXPECT_EQ(xmdf_read_coord_version(g, v), 0);
  // The version was not set by the test, so creating the group has to write it.
  EXPECT_EQ(v, 2);
  int len = 0;
  ASSERT_GE(xmdf_wkt_length(g, len), 0);
  // The length counts the characters of the text without a terminator.
  EXPECT_EQ(len, static_cast<int>(wkt.size()));
  std::string back;
  ASSERT_GE(xmdf_read_wkt(g, back), 0);
  EXPECT_EQ(back, wkt);
  // These readers share one signature, so a table of function pointers can run them through the
  // same checks.
  struct IntCase {
    xid (*read)(xid, int&);
    int value;
  };
  for (const IntCase& c :
       {IntCase{xmdf_read_horizontal_units, 2}, IntCase{xmdf_read_vertical_datum, 1},
        IntCase{xmdf_read_vertical_units, 3}, IntCase{xmdf_read_utm_zone, 18}}) {
    int got = -1;
    EXPECT_GE(c.read(g, got), 0);
    EXPECT_EQ(got, c.value);
  }
  double lat = 0, r = 0;
  EXPECT_GE(xmdf_read_latitude_value(g, lat), 0);
  EXPECT_EQ(lat, 38.25);
  EXPECT_GE(xmdf_read_major_r(g, r), 0);
  EXPECT_EQ(r, 6378137.0);
  // Both reads below must fail and leave this value as it is.
  int code = 77;
  EXPECT_LT(xmdf_read_latitude_code(g, code), 0);  // "Latitude" is a double here
  EXPECT_LT(xmdf_read_spc_zone(g, code), 0);       // absent
  EXPECT_EQ(code, 77);
  // Starts as the opposite of the stored value, so that false can only come from the read.
  bool local = true;
  EXPECT_GE(xmdf_read_coord_local(g, local), 0);
  EXPECT_FALSE(local);
  xmdf_close_group(g);
  xmdf_close_file(f);

  // This part needs an outside tool and comes last, so the checks above have run even where the
  // tool is missing.
  SKIP_WITHOUT("h5dump");
  const std::string dump =
      testing_xmdf::squeeze(testing_xmdf::h5dump_attr(name, "/Coordinates/Grouptype"));
  EXPECT_NE(dump.find("(0): \"Coordinates\""), std::string::npos) << dump;
}

TEST_F(XmdfCoordinates, GroupWithoutVersionIsVersionOne) {
  xid f = -1, g = -1;
  ASSERT_GE(xmdf_create_file(path("v1.h5"), f, true), 0);
  // The internal call creates the group without going through xmdf_create_coordinate_group, so no
  // version is written.
  ASSERT_GT(xmdf_p_create_group(f, "Coordinates", "Coordinates"), 0);
  ASSERT_GT(xmdf_open_coordinate_group(f, g), 0);
  int v = 0;
  EXPECT_EQ(xmdf_read_coord_version(g, v), 0);
  EXPECT_EQ(v, 1);
  int count = -1;
  // A missing version is a normal case and must not leave an entry in the error count.
  EXPECT_EQ(xmdf_error_count(count), 0);
  xmdf_close_file(f);
  // A "Coordinates" group of another kind is refused.
  ASSERT_GE(xmdf_create_file(path("other.h5"), f, true), 0);
  xid other = -1;
  ASSERT_GT(xmdf_create_generic_group(f, "Coordinates", other), 0);
  xmdf_close_group(other);
  // The refusal shows as 0 here, not as a negative status; a new group gives 1.
  EXPECT_EQ(xmdf_create_coordinate_group(f, g), 0);
  xmdf_close_file(f);
}

}  // namespace
}  // namespace qel
