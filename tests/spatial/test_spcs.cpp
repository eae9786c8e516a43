// State plane coordinates on GRS 80: the zone table, reference points, round trips in
// every zone with constants, and the console refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "spatial/spcs.h"

namespace qel {
namespace {

// Exercises conversion between geographic and state plane coordinates in both directions, driven
// by the rows of spcs_zone_table. geo_to_spcs takes longitude then latitude in degrees, west
// positive unless its flag is set, and writes northing before easting. spcs_to_geo takes northing
// then easting and returns latitude and longitude in radians, so results pass through kDegPerRad
// before they are compared or fed back. The string stream stands for the console: it must stay
// empty for accepted zones and hold the exact text for refused ones.
constexpr double kDegPerRad = 57.29577951308232;

TEST(Spcs, TableShape) {
  std::map<char, int> types;
  for (const SpcsZoneRow& z : spcs_zone_table) {
    ++types[z.type];
    // Short abbreviations are padded with blanks to four characters, as "GU  " below shows.
    EXPECT_EQ(z.abbrev.size(), 4u) << z.code;
  }
  EXPECT_EQ(types['L'], 69);
  EXPECT_EQ(types['T'], 56);
  EXPECT_EQ(types['N'], 9);
  EXPECT_EQ(types['O'], 1);
  // The published examples, exactly.
  struct Row {
    int code;
    char type;
    std::array<double, 6> p;
  };
  const std::vector<Row> rows = {
      {101, 'T', {85.8333333, 200000, 30.5, 25000, 0, 0}},
      {5001, 'O', {133.6666667, 5000000, -5000000, -0.6435011088, 57, 10000}},
      {5010, 'L', {176, 1000000, 0, 51.8333333, 53.8333333, 51}},
      {501, 'L', {105.5, 914401.8289, 304800.6096, 39.7166667, 40.7833333, 39.3333333}},
      {1301, 'T', {85.6666667, 100000, 37.5, 30000, 250000, 0}},
      {2701, 'T', {115.5833333, 200000, 34.75, 10000, 8000000, 0}},
      {2111, 'L', {87, 8000000, 0, 45.4833333, 47.0833333, 44.7833333}},
      {1600, 'L', {85.75, 1500000, 1000000, 37.0833333, 38.6666667, 36.3333333}},
      {5105, 'T', {160.1666667, 500000, 21.6666667, 1, 0, 0}},
      {3104, 'L', {74, 300000, 0, 40.6666667, 41.0333333, 40.1666667}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    const SpcsZoneRow* z = spcs_zone_find(r.code);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->type, r.type);
    // This compares six doubles with ==, so a table constant must carry the same digits as the row
    // here; 85.83333333 in place of 85.8333333 would fail.
    EXPECT_EQ(z->p, r.p);
  }
  EXPECT_EQ(spcs_zone_find(0), nullptr);
  EXPECT_EQ(spcs_zone_find(9999), nullptr);
  // These two checks pin row order as well as content. The four counts above add up to 135, which
  // makes index 134 the last row as long as no other type occurs.
  EXPECT_EQ(spcs_zone_table[134].abbrev, "GU  ");
  EXPECT_EQ(spcs_zone_table[133].abbrev, "KY1Z");
}

TEST(Spcs, ReferencePoints) {
  struct Case {
    int zone;
    double lon_w, lat, easting, northing, tol;
  };
  // The first and third points are zone origins, so they must return the false easting from the
  // table (200000 and 300000) and northing 0. 86.0 W lies west of zone 101's meridian, which puts
  // its easting below 200000.
  const std::vector<Case> cases = {
      {101, 85.8333333, 30.5, 200000.0, 0.0, 1e-3},
      {101, 86.0, 32.0, 184251.760, 166316.187, 1e-3},
      {3104, 74.0, 40.1666667, 300000.0, 0.0, 1e-3},
      {3104, 73.5, 40.75, 342225.761, 64897.308, 1e-3},
  };
  std::ostringstream con;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.zone) + " " + std::to_string(c.lat));
    double n = 0.0, e = 0.0;
    geo_to_spcs(con, c.lon_w, c.lat, {c.zone, 0, 0}, false, n, e);
    EXPECT_NEAR(e, c.easting, c.tol);
    EXPECT_NEAR(n, c.northing, c.tol);
  }
  // The inverse of the origin of zone 101.
  double lat = 0.0, lon = 0.0;
  spcs_to_geo(con, 0.0, 200000.0, {101, 0, 0}, lat, lon);
  EXPECT_NEAR(lat * kDegPerRad, 30.5, 1e-9);
  EXPECT_NEAR(lon * kDegPerRad, 85.8333333, 1e-9);
  EXPECT_EQ(con.str(), "");
}

// Every zone with constants: a 3 x 3 set of points around its origin (about 150 km
// across) converts there and back within 0.01 mm (Alaska zone 1: 1 mm).
TEST(Spcs, RoundTripsInEveryZone) {
  std::ostringstream con;
  for (const SpcsZoneRow& z : spcs_zone_table) {
    if (z.code == 0 || z.type == 'N') continue;
    SCOPED_TRACE(z.code);
    const double lon0 = z.p[0];
    // For type L the middle latitude is the mean of the two standard parallels: zone 5010 gives
    // 0.5 * (51.8333333 + 53.8333333) = 52.8333333.
    const double lat0 = z.type == 'T' ? z.p[2] : z.type == 'L' ? 0.5 * (z.p[3] + z.p[4]) : z.p[4];
    const double tol = z.type == 'O' ? 1e-3 : 1e-5;
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j) {
        const double lon = lon0 + 0.7 * i, lat = lat0 + 0.6 * j;
        double n = 0.0, e = 0.0, lat2 = 0.0, lon2 = 0.0;
        geo_to_spcs(con, lon, lat, {z.code, 0, 0}, false, n, e);
        spcs_to_geo(con, n, e, {z.code, 0, 0}, lat2, lon2);
        double n2 = 0.0, e2 = 0.0;
        // A second forward conversion closes the loop, so the error is measured in metres and not
        // in degrees. This shows only that the two directions agree; absolute positions rest on
        // ReferencePoints.
        geo_to_spcs(con, lon2 * kDegPerRad, lat2 * kDegPerRad, {z.code, 0, 0}, false, n2, e2);
        EXPECT_NEAR(n2, n, tol);
        EXPECT_NEAR(e2, e, tol);
      }
    }
  }
  EXPECT_EQ(con.str(), "");
}

TEST(Spcs, ZoneListsAndFlags) {
  std::ostringstream con;
  double n1 = 0.0, e1 = 0.0, n2 = 0.0, e2 = 0.0;
  // A list converts zone by zone: the last zone's result stands.
  geo_to_spcs(con, 86.0, 32.0, {3104, 101, 0}, false, n1, e1);
  geo_to_spcs(con, 86.0, 32.0, {101, 0, 0}, false, n2, e2);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(e1, e2);
  // East longitude 145 is 215 degrees west.
  geo_to_spcs(con, 145.0, 13.5, {101, 0, 0}, true, n1, e1);
  geo_to_spcs(con, 215.0, 13.5, {101, 0, 0}, false, n2, e2);
  EXPECT_EQ(n1, n2);
  EXPECT_EQ(e1, e2);
  // Hawaii 5: scale 1 on the central meridian, so 1 degree of latitude there is the
  // meridian arc itself (110.7 km at 21.7 N), not zero.
  geo_to_spcs(con, 160.1666667, 21.6666667, {5105, 0, 0}, false, n1, e1);
  geo_to_spcs(con, 160.1666667, 22.6666667, {5105, 0, 0}, false, n2, e2);
  EXPECT_NEAR(n2 - n1, 110745.0, 50.0);
  EXPECT_NEAR(e1, 500000.0, 1e-6);
  EXPECT_EQ(con.str(), "");
}

TEST(Spcs, RefusalsLeaveOutputs) {
  std::ostringstream con;
  // Four different start values reveal an output that was written or swapped during a refusal.
  double n = 1.0, e = 2.0, lat = 3.0, lon = 4.0;
  geo_to_spcs(con, 86.0, 32.0, {5300, 0, 0}, false, n, e);
  geo_to_spcs(con, 86.0, 32.0, {9999, 0, 0}, false, n, e);
  spcs_to_geo(con, 0.0, 0.0, {5300, 0, 0}, lat, lon);
  spcs_to_geo(con, 0.0, 0.0, {9999, 0, 0}, lat, lon);
  EXPECT_EQ(n, 1.0);
  EXPECT_EQ(e, 2.0);
  EXPECT_EQ(lat, 3.0);
  EXPECT_EQ(lon, 4.0);
  EXPECT_EQ(con.str(),
            " THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n"
            " IMPROPER STATE ZONE CODE-9999\n"
            "0THE ZONE CONSTANTS ARE NOT YET AVAILABLE FOR -5300\n"
            "0IMPROPER STATE ZONE CODE-9999\n");
}

}  // namespace
}  // namespace qel
