// UTM and UPS: published reference points, round trips, the zone and meridian rules and
// the refusals written on the console.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "spatial/utm.h"

namespace qel {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

struct Forward {
  std::string name;
  double lon, lat, cm_deg;
  int datum;
  double easting, northing, tol;
};

TEST(Utm, ForwardReferencePoints) {
  const std::vector<Forward> cases = {
      {"WGS 84 on the meridian", -81.0, 30.0, -81.0, kUtmWgs84, 500000.0, 3318785.3526, 1e-3},
      {"WGS 84 one degree east", -80.0, 30.0, -81.0, kUtmWgs84, 596450.1526, 3319206.2228, 1e-3},
      {"WGS 84 in zone 17", -78.5, 35.2, -81.0, kUtmWgs84, 727597.093, 3898085.957, 1e-3},
      {"WGS 84 south of the equator", -81.0, -10.0, -81.0, kUtmWgs84, 500000.000, 8894587.509, 1e-3},
      {"Clarke 1866 worked example", -73.5, 40.5, -75.0, kUtmClarke1866, 627106.467, 4484124.435, 1e-3},
      {"UPS north", 0.0, 85.0, 0.0, kUtmWgs84, 2000000.0, 1444542.609, 1e-3},
      {"UPS south", 0.0, -85.0, 0.0, kUtmWgs84, 2000000.0, 2555457.391, 1e-3},
      {"equator on the meridian", 9.0, 0.0, 9.0, kUtmGrs80, 500000.0, 0.0, 1e-6},
  };
  std::ostringstream con;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double e = 0.0, n = 0.0;
    ll_to_utm(con, c.lon, c.lat, e, n, UtmZoneRec{}, c.cm_deg * kDeg, c.datum);
    EXPECT_NEAR(e, c.easting, c.tol);
    EXPECT_NEAR(n, c.northing, c.tol);
  }
  EXPECT_EQ(con.str(), "");
}

// Inverse of the forward series within 3 degrees of the meridian: both hemispheres and
// the polar caps, through the band of the point's own latitude. The series' own error
// peaks at 1.002e-8 degrees in the corner at 80 N, 3 degrees off the meridian.
TEST(Utm, RoundTrips) {
  std::ostringstream con;
  for (double lat = -70.0; lat <= 80.0; lat += 7.5) {
    for (double dlon = -3.0; dlon <= 3.0; dlon += 1.5) {
      const double lon = -81.0 + dlon;
      SCOPED_TRACE(std::to_string(lon) + ", " + std::to_string(lat));
      double cm = 0.0;
      UtmZoneRec zone;
      utm_zone_from_ll(-81.0, lat, zone, cm);
      double e = 0.0, n = 0.0, lon2 = 0.0, lat2 = 0.0;
      ll_to_utm(con, lon, lat, e, n, zone, cm, kUtmWgs84);
      utm_to_ll(con, e, n, lon2, lat2, zone, kUtmWgs84);
      EXPECT_NEAR(lon2, lon, 1.01e-8);
      EXPECT_NEAR(lat2, lat, 1e-8);
    }
  }
  for (const double lat : {84.5, 88.0, -80.5, -89.0}) {
    SCOPED_TRACE(lat);
    UtmZoneRec zone;
    double cm = 0.0;
    utm_zone_from_ll(30.0, lat, zone, cm);
    double e = 0.0, n = 0.0, lon2 = 0.0, lat2 = 0.0;
    ll_to_utm(con, 30.0, lat, e, n, zone, cm, kUtmWgs84);
    utm_to_ll(con, e, n, lon2, lat2, zone, kUtmWgs84);
    EXPECT_NEAR(lon2, 30.0, 1e-8);
    EXPECT_NEAR(lat2, lat, 1e-8);
  }
  EXPECT_EQ(con.str(), "");
}

TEST(Utm, ZoneBandAndMeridian) {
  struct Case {
    double lon, lat;
    int zone, band;
    double cm_deg;
  };
  const std::vector<Case> cases = {
      {-81.0, 30.0, 17, 13, -81.0}, {-180.0, 10.0, 1, 11, -177.0}, {180.0, 10.0, 61, 11, 183.0},
      {5.0, 60.0, 31, 17, 7.5},     {2.0, 60.0, 31, 17, 1.5},      {5.0, 75.0, 31, 19, 4.5},
      {35.0, 75.0, 36, 19, 37.5},   {10.0, 85.0, 32, 21, 0.0},     {10.0, -85.0, 32, -1, 0.0},
      // The band holds the latitude: 2 S is in the southern band, 84 N still in band 20.
      {-81.0, -2.0, 17, 9, -81.0},  {-81.0, 84.0, 17, 20, -81.0},  {-81.0, -80.0, 17, 0, -81.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lon) + ", " + std::to_string(c.lat));
    UtmZoneRec zone;
    double cm = -1.0;
    utm_zone_from_ll(c.lon, c.lat, zone, cm);
    EXPECT_EQ(zone.zone, c.zone);
    EXPECT_EQ(zone.band, c.band);
    EXPECT_NEAR(cm, c.cm_deg * kDeg, 1e-15);
  }
}

// UTM up to 84 N and down to 80 S, UPS beyond: the two sides differ by hundreds of km.
TEST(Utm, PolarLimits) {
  std::ostringstream con;
  auto northing = [&](double lat) {
    double e = 0.0, n = 0.0;
    ll_to_utm(con, 3.0, lat, e, n, UtmZoneRec{}, 3.0 * kDeg, kUtmWgs84);
    return n;
  };
  EXPECT_GT(northing(84.0), 9000000.0);
  EXPECT_LT(northing(84.000001), 3000000.0);
  EXPECT_GT(northing(-80.0), 1000000.0);
  EXPECT_LT(northing(-80.0), 1200000.0);
  EXPECT_GT(northing(-80.000001), 3000000.0);
}

TEST(Utm, RefusalsLeaveOutputs) {
  std::ostringstream con;
  double lon = 11.0, lat = 22.0;
  utm_to_ll(con, 500000.0, 4000000.0, lon, lat, UtmZoneRec{0, 14}, kUtmWgs84);
  utm_to_ll(con, 500000.0, 4000000.0, lon, lat, UtmZoneRec{62, 14}, kUtmWgs84);
  EXPECT_EQ(lon, 11.0);
  EXPECT_EQ(lat, 22.0);
  EXPECT_EQ(con.str(),
            "Invalid grid zone format: 0 14\nUnable to translate UTM to LL\n"
            "Invalid grid zone format: 62 14\nUnable to translate UTM to LL\n");

  std::ostringstream con61;
  utm_to_ll(con61, 500000.0, 4000000.0, lon, lat, UtmZoneRec{61, 14}, kUtmWgs84);
  EXPECT_EQ(con61.str(), "");
  EXPECT_NEAR(lon, 183.0, 1e-9);

  std::ostringstream bad;
  double e = 1.0, n = 2.0;
  ll_to_utm(bad, -81.0, 30.0, e, n, UtmZoneRec{}, -81.0 * kDeg, 0);
  utm_to_ll(bad, 500000.0, 4000000.0, lon, lat, UtmZoneRec{17, 14}, 4);
  EXPECT_EQ(e, 1.0);
  EXPECT_EQ(n, 2.0);
  EXPECT_EQ(bad.str(), "Unknown datum: 0\nUnknown datum: 4\n");
}

}  // namespace
}  // namespace qel
