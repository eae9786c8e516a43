// Conversions between projection records: the order of decisions, the NAD83 routes with
// their units, zones and hemispheres, and the refusals.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "grid/proj.h"
#include "records/model.h"
#include "spatial/proj_convert.h"
#include "proj_test_util.h"

namespace qel {
namespace {

using namespace projtest;

// Adds no state of its own: the model m and the captured text out come from ConvModel. Whatever
// the model remembers between conversions therefore lasts as long as one Conv, which is why tests
// reuse an object or make a new one on purpose.
struct Conv : ConvModel {
  // Converts copies of the points; returns them as x1, y1, x2, y2, ...
  std::vector<float> run(const ProjRecord& from, const ProjRecord& to, std::vector<float> x, std::vector<float> y) {
    // Converts in place, and the count comes from x alone, so y must hold at least as many values.
    // Point i ends up at 2i and 2i + 1 of the returned vector.
    proj_convert_points(m.diag, m.grid, m.proj_conv, from, to, static_cast<int>(x.size()), x.data(), y.data());
    std::vector<float> xy;
    for (std::size_t i = 0; i < x.size(); ++i) {
      xy.push_back(x[i]);
      xy.push_back(y[i]);
    }
    return xy;
  }
};

TEST(ProjConvert, Nad83Routes) {
  struct Case {
    std::string name;
    ProjRecord from, to;
    float x, y, ex, ey, tol;
  };
  // Feet here are US survey feet, 3937 / 1200 to the metre, so the 500000 m easting on the zone
  // meridian becomes about 1640416.7. The tolerances follow float spacing: 0.25 near 3.3 million
  // metres, but a whole foot near 10.9 million feet, so the case in feet needs 1.0 where metres
  // pass with 0.5.
  const std::vector<Case> cases = {
      {"geographic to UTM 17", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kUtm, 17, kMeters), -80.0f, 30.0f,
       596450.1526f, 3319206.2228f, 0.5f},
      {"geographic to UTM 17 in feet", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kUtm, 17, kFeet), -81.0f, 30.0f,
       static_cast<float>(500000.0 * 3937.0 / 1200.0), static_cast<float>(3318785.3526 * 3937.0 / 1200.0), 1.0f},
      {"geographic in seconds to UTM", rec(kNad83, kGeo, 0, kSeconds), rec(kNad83, kUtm, 17, kMeters),
       -80.0f * 3600.0f, 30.0f * 3600.0f, 596450.1526f, 3319206.2228f, 0.5f},
      {"geographic to state plane 101", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kSpcs, 101, kMeters), -86.0f,
       32.0f, 184251.760f, 166316.187f, 0.02f},
      {"east longitude taken as west", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kSpcs, 101, kMeters), 86.0f, 32.0f,
       184251.760f, 166316.187f, 0.02f},
      {"state plane to geographic", rec(kNad83, kSpcs, 3104, kMeters), rec(kNad83, kGeo, 0, kDegrees), 342225.761f,
       64897.308f, -73.5f, 40.75f, 1e-5f},
      {"state plane in feet to geographic", rec(kNad83, kSpcs, 3104, kFeet), rec(kNad83, kGeo, 0, kDegrees),
       static_cast<float>(342225.761 * 3937.0 / 1200.0), static_cast<float>(64897.308 * 3937.0 / 1200.0), -73.5f,
       40.75f, 1e-5f},
      {"UTM to geographic", rec(kNad83, kUtm, 17, kMeters), rec(kNad83, kGeo, 0, kDegrees), 727597.093f,
       3898085.957f, -78.5f, 35.2f, 1e-5f},
      {"UTM to geographic in radians", rec(kNad83, kUtm, 17, kMeters), rec(kNad83, kGeo, 0, kRadians), 727597.093f,
       3898085.957f, static_cast<float>(-78.5 * 0.017453292519943295), static_cast<float>(35.2 * 0.017453292519943295),
       1e-7f},
      // The zone's own meridian even where Norway widens the zone.
      {"zone 32 at 60 N 9 E", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kUtm, 32, kMeters), 9.0f, 60.0f, 500000.0f,
       6651411.0f, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conv q;
    // The average latitude has to be set, since a UTM conversion that lacks it prints a warning
    // and the check for empty output would fail. Both values are northern, like the points.
    q.m.grid.grid_lat_avg = c.name.find("zone 32") != std::string::npos ? 60.0f : 30.0f;
    q.m.grid.grid_lat_avg_set = true;
    const auto xy = q.run(c.from, c.to, {c.x}, {c.y});
    EXPECT_NEAR(xy[0], c.ex, c.tol);
    EXPECT_NEAR(xy[1], c.ey, c.tol);
    EXPECT_EQ(q.out.str(), "");
  }
}

// The same system and zone: nothing moves unless the units differ.
TEST(ProjConvert, SameSystemAndZone) {
  Conv q;
  EXPECT_EQ(q.run(rec(kNad83, kUtm, 17, kMeters), rec(kNad83, kUtm, 17, kMeters), {1.5f}, {2.5f}),
            (std::vector<float>{1.5f, 2.5f}));
  // 3937 ft * 1200 / 3937 is 1200 m. The negative y shows that the factor is applied without
  // regard to sign.
  const auto feet = q.run(rec(kNad83, kUtm, 17, kFeet), rec(kNad83, kUtm, 17, kMeters), {3937.0f}, {-3937.0f});
  EXPECT_FLOAT_EQ(feet[0], 1200.0f);
  EXPECT_FLOAT_EQ(feet[1], -1200.0f);
  const auto secs = q.run(rec(kNad27, kGeo, 0, kDegrees), rec(kNad27, kGeo, 0, kSeconds), {-80.5f}, {1.0f});
  EXPECT_FLOAT_EQ(secs[0], -80.5f * 3600.0f);
  EXPECT_FLOAT_EQ(secs[1], 3600.0f);
  // LOCAL records are never scaled.
  EXPECT_EQ(q.run(rec(kLocal, kLocalSystem, 0, kFeet), rec(kLocal, kLocalSystem, 0, kMeters), {10.0f}, {20.0f}),
            (std::vector<float>{10.0f, 20.0f}));
  // No average latitude was set in this model, so the silence also shows that UTM within one zone
  // never asks for the hemisphere.
  EXPECT_EQ(q.out.str(), "");
}

// These pairs return quietly with the points unchanged, unlike the ones in Refusals. Direction
// matters: Mercator to geographic is left alone here, while geographic to Mercator stops the run.
TEST(ProjConvert, LeftAlone) {
  Conv q;
  // Mercator on NAD83: not converted, nothing said.
  EXPECT_EQ(q.run(rec(kNad83, kMercator, 0, kMeters), rec(kNad83, kGeo, 0, kDegrees), {1e5f}, {2e5f}),
            (std::vector<float>{1e5f, 2e5f}));
  // Two LOCAL records of different systems.
  EXPECT_EQ(q.run(rec(kLocal, kLocalSystem, 0, kMeters), rec(kLocal, kUtm, 17, kMeters), {1.0f}, {2.0f}),
            (std::vector<float>{1.0f, 2.0f}));
  // No points: not even a datum mismatch is looked at.
  float x = 7.0f, y = 8.0f;
  proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kLocal, kLocalSystem, 0, kMeters), rec(kNad83, kGeo, 0, kDegrees), 0, &x, &y);
  // This pair would convert if there were a point, so unchanged values show that a negative count
  // is treated like zero.
  proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kUtm, 17, kMeters), -1, &x, &y);
  EXPECT_EQ(x, 7.0f);
  EXPECT_EQ(y, 8.0f);
  EXPECT_EQ(q.out.str(), "");
}

// Every case must stop with RunStop. Two records of the same system are still refused when their
// zones differ, even for geographic ones, and the sign of a UTM zone depends on the datum: NAD27
// takes -17 as a southern zone but not -61, while NAD83 refuses -17.
TEST(ProjConvert, Refusals) {
  struct Case {
    std::string name;
    ProjRecord from, to;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"different datums", rec(kLocal, kLocalSystem, 0, kMeters), rec(kNad83, kGeo, 0, kDegrees),
       "ERROR: Cannot convert between different Horizontal Projections\n"},
      {"NAD27 against NAD83", rec(kNad27, kGeo, 0, kDegrees), rec(kNad83, kGeo, 0, kDegrees),
       "ERROR: Cannot convert between different Horizontal Projections\n"},
      {"UTM 17 to UTM 18", rec(kNad83, kUtm, 17, kMeters), rec(kNad83, kUtm, 18, kMeters),
       "ERROR: Cannot convert from\nUTM\n to\nUTM\n"},
      {"geographic zone 0 to 5", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kGeo, 5, kDegrees),
       "ERROR: Cannot convert from\nGEOGRAPHIC\n to\nGEOGRAPHIC\n"},
      {"state plane to UTM", rec(kNad83, kSpcs, 101, kMeters), rec(kNad83, kUtm, 16, kMeters),
       "ERROR: Cannot convert from\nSTATE_PLANE\n to\nUTM\n"},
      {"geographic to Mercator", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kMercator, 0, kMeters),
       "ERROR: Cannot convert from\nGEOGRAPHIC\n to\nMERCATOR\n"},
      {"UTM zone 61", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kUtm, 61, kMeters),
       "ERROR: Invalid horizontal projection zone: 61\nUTM\n"},
      {"UTM zone 0", rec(kNad83, kUtm, 0, kMeters), rec(kNad83, kGeo, 0, kDegrees),
       "ERROR: Invalid horizontal projection zone: 0\nUTM\n"},
      {"state plane zone without constants", rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kSpcs, 5300, kMeters),
       "ERROR: Invalid horizontal projection zone: 5300\nSTATE_PLANE\n"},
      {"state plane zone not in the table", rec(kNad83, kSpcs, 9999, kMeters), rec(kNad83, kGeo, 0, kDegrees),
       "ERROR: Invalid horizontal projection zone: 9999\nSTATE_PLANE\n"},
      {"NAD27 state plane zone GCTP lacks", rec(kNad27, kGeo, 0, kDegrees), rec(kNad27, kSpcs, 1600, kMeters),
       "ERROR: Invalid horizontal projection zone: 1600\nSTATE_PLANE\n"},
      {"NAD27 UTM zone 0", rec(kNad27, kUtm, 0, kMeters), rec(kNad27, kGeo, 0, kDegrees),
       "ERROR: Invalid horizontal projection zone: 0\nUTM\n"},
      {"NAD27 UTM zone -61", rec(kNad27, kUtm, -61, kMeters), rec(kNad27, kGeo, 0, kDegrees),
       "ERROR: Invalid horizontal projection zone: -61\nUTM\n"},
      {"NAD83 UTM zone -17", rec(kNad83, kUtm, -17, kMeters), rec(kNad83, kGeo, 0, kDegrees),
       "ERROR: Invalid horizontal projection zone: -17\nUTM\n"},
      {"NAD27 LOCAL system", rec(kNad27, kGeo, 0, kDegrees), rec(kNad27, kLocalSystem, 0, kMeters),
       "ERROR: Cannot convert from\nGEOGRAPHIC\n to\nLOCAL\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Conv q;
    // The arrays are handed over directly, not through run, because run works on copies and would
    // hide a change made before the throw.
    std::vector<float> x{1.0f, 2.0f}, y{3.0f, 4.0f};
    EXPECT_THROW(proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, c.from, c.to, 2, x.data(), y.data()), RunStop);
    // Looks for the message within the output, so other text around it does not matter.
    EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
    // Refused before any point is touched.
    EXPECT_EQ(x, (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(y, (std::vector<float>{3.0f, 4.0f}));
  }
}

// A NAD27 UTM zone given negative is that zone south of the equator: the same easting, and
// the northing of the northern zone moved up by the 10 000 km false northing; and back.
TEST(ProjConvert, Nad27SouthernUtmZones) {
  Conv q;
  const auto north = q.run(rec(kNad27, kGeo, 0, kDegrees), rec(kNad27, kUtm, 17, kMeters), {-80.5f}, {-10.0f});
  const auto south = q.run(rec(kNad27, kGeo, 0, kDegrees), rec(kNad27, kUtm, -17, kMeters), {-80.5f}, {-10.0f});
  EXPECT_NEAR(south[0], north[0], 0.01f);
  // Added in double, because floats near 8.9 million are a whole metre apart; the tolerance of 2 m
  // allows for the rounding of both northings.
  EXPECT_NEAR(static_cast<double>(south[1]), static_cast<double>(north[1]) + 1e7, 2.0);
  EXPECT_GT(south[1], 8e6f);
  // The negative zone must take the false northing off again; otherwise the point would not come
  // back to 10 S.
  const auto back = q.run(rec(kNad27, kUtm, -17, kMeters), rec(kNad27, kGeo, 0, kDegrees), {south[0]}, {south[1]});
  EXPECT_NEAR(back[0], -80.5f, 1e-4f);
  EXPECT_NEAR(back[1], -10.0f, 1e-4f);
  EXPECT_EQ(q.out.str(), "");
}

TEST(ProjConvert, StatePlaneLongitudes) {
  Conv q;
  // Both signs of a longitude give the same state plane point.
  const auto xy = q.run(rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kSpcs, 901, kMeters), {-80.5f, 80.5f},
                        {27.0f, 27.0f});
  // Exact equality is meant: once the sign is dropped both points are the same input, so no
  // rounding difference can arise.
  EXPECT_EQ(xy[0], xy[2]);
  EXPECT_EQ(xy[1], xy[3]);
  // And back: west longitudes come back negative.
  const auto back = q.run(rec(kNad83, kSpcs, 901, kMeters), rec(kNad83, kGeo, 0, kDegrees), {xy[0]}, {xy[1]});
  EXPECT_NEAR(back[0], -80.5f, 1e-5f);
  EXPECT_NEAR(back[1], 27.0f, 1e-5f);
  // A result beyond 180 W lands on the other side of the antimeridian: Alaska zone 10's
  // meridian is 176 W; 9 degrees further west is 185 W, that is 175 E.
  const auto far = q.run(rec(kNad83, kGeo, 0, kDegrees), rec(kNad83, kSpcs, 5010, kMeters), {185.0f}, {52.0f});
  const auto wrapped = q.run(rec(kNad83, kSpcs, 5010, kMeters), rec(kNad83, kGeo, 0, kDegrees), {far[0]}, {far[1]});
  // The positive 185 is read as 185 W, and on the way back -185 + 360 gives 175. The tolerance is
  // wider than for the zone 901 point because floats near 175 are already about 1.5e-5 apart.
  EXPECT_NEAR(wrapped[0], 175.0f, 1e-4f);
  EXPECT_NEAR(wrapped[1], 52.0f, 1e-4f);
  EXPECT_EQ(q.out.str(), "");
}

// The hemisphere of UTM coordinates follows the grid's average latitude; without one the
// run warns once and takes the north.
TEST(ProjConvert, UtmHemisphere) {
  const ProjRecord geo = rec(kNad83, kGeo, 0, kDegrees), utm = rec(kNad83, kUtm, 17, kMeters);
  {
    Conv q;
    // A slightly negative average is enough to choose the south for the whole run, and both
    // directions have to make the same choice for the round trip to close.
    q.m.grid.grid_lat_avg = -2.0f;
    q.m.grid.grid_lat_avg_set = true;
    const auto fwd = q.run(geo, utm, {-81.5f, -80.0f}, {-2.0f, -3.5f});
    // The result is interleaved, so eastings are at 0 and 2 and northings at 1 and 3; they are
    // regrouped here into separate x and y lists.
    const auto back = q.run(utm, geo, {fwd[0], fwd[2]}, {fwd[1], fwd[3]});
    EXPECT_NEAR(back[0], -81.5f, 1e-5f);
    EXPECT_NEAR(back[1], -2.0f, 1e-5f);
    EXPECT_NEAR(back[2], -80.0f, 1e-5f);
    EXPECT_NEAR(back[3], -3.5f, 1e-5f);
    EXPECT_EQ(q.out.str(), "");
  }
  {
    // A new Conv, so that the average latitude is unset and no warning has been given yet. The
    // point lies at 30 N, where the assumed northern hemisphere is right and the round trip still
    // closes.
    Conv q;
    const auto fwd = q.run(geo, utm, {-81.0f}, {30.0f});
    const auto back1 = q.run(utm, geo, {fwd[0]}, {fwd[1]});
    // The same conversion again: it must give identical values and add no second warning.
    const auto back2 = q.run(utm, geo, {fwd[0]}, {fwd[1]});
    EXPECT_NEAR(back1[0], -81.0f, 1e-5f);
    EXPECT_NEAR(back1[1], 30.0f, 1e-5f);
    EXPECT_EQ(back1, back2);
    // Compares the whole output after three conversions, so a repeated warning would fail here. It
    // does not fix which of the calls gave it.
    EXPECT_EQ(q.out.str(),
              "\nWARNING: AVERAGE_LATITUDE not given: UTM coordinates taken as northern hemisphere\n\n");
  }
}

}  // namespace
}  // namespace qel
