// NAD27 conversions through GCTP: the parameter files the program writes, known answers
// of GCTP on them, units, the system codes, and the failure paths with the real library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "spatial/gctp.h"
#include "spatial/gctp_files.h"
#include "spatial/proj_convert.h"
#include "proj_test_util.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using testsupport::TestTempDir;

using namespace projtest;

// A NAD27 record.
ProjRecord rec(HorizSystem hsystem, int hzone, HorizUnits hunits) { return projtest::rec(kNad27, hsystem, hzone, hunits); }

std::vector<unsigned char> read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Gctp, SystemCodes) {
  EXPECT_EQ(gctp_system_code(HorizSystem::geographic), 0);
  EXPECT_EQ(gctp_system_code(HorizSystem::state_plane), 2);
  EXPECT_EQ(gctp_system_code(HorizSystem::oblique_mercator), 20);  // GCTP's HOM
  EXPECT_EQ(gctp_system_code(HorizSystem::space_oblique_mercator), 22);  // GCTP's SOM, not Robinson
  EXPECT_EQ(gctp_system_code(HorizSystem::local), -1);  // LOCAL never reaches GCTP
  EXPECT_EQ(gctp_system_code(static_cast<HorizSystem>(-1)), -1);
}

// The binary layout GCTP 2.0 reads: 134 records of 432 bytes, a 4-byte id at byte 32 and
// nine doubles straight after it.
TEST(Gctp, ParameterFileLayout) {
  TestTempDir dir;
  const auto file = dir.path() / "nad27sp";
  ASSERT_TRUE(gctp_write_spcs_file(file.string(), gctp_spcs_nad27));
  const auto bytes = read_all(file);
  ASSERT_EQ(bytes.size(), 57888u);
  struct Case {
    int zone, offset, id;
    double t2;
  };
  // Alabama East, California III, Long Island, Guam: offsets from GCTP's zone order.
  for (const Case& c : {Case{101, 0, 1, -855000.0}, Case{403, 4752, 2, -1203000.0}, Case{3104, 35424, 2, -740000.0},
                        Case{5400, 57456, 3, 1444455.50254}}) {
    SCOPED_TRACE(c.zone);
    EXPECT_EQ(gctp_spcs_index(gctp_spcs_nad27, c.zone) * 432, c.offset);
    std::int32_t id = 0;
    std::memcpy(&id, bytes.data() + c.offset + 32, 4);
    EXPECT_EQ(id, c.id);
    double t[9];
    std::memcpy(t, bytes.data() + c.offset + 36, sizeof t);
    EXPECT_EQ(t[0], 6378206.4);
    EXPECT_EQ(t[2], c.t2);
    EXPECT_EQ(std::string(bytes.begin() + c.offset, bytes.begin() + c.offset + 32), std::string(32, ' '));
  }
  EXPECT_EQ(gctp_check_spcs_file(file.string(), gctp_spcs_nad27, 101), 0);
  EXPECT_EQ(gctp_check_spcs_file(file.string(), gctp_spcs_nad27, 1600), 21);  // not GCTP's
  EXPECT_EQ(gctp_check_spcs_file((dir.path() / "none").string(), gctp_spcs_nad27, 101), 22);
  // A NAD83 zone GCTP lists without a definition is an unused record.
  const auto f83 = dir.path() / "nad83sp";
  ASSERT_TRUE(gctp_write_spcs_file(f83.string(), gctp_spcs_nad83));
  EXPECT_EQ(gctp_check_spcs_file(f83.string(), gctp_spcs_nad83, 5400), 21);
  EXPECT_EQ(gctp_check_spcs_file(f83.string(), gctp_spcs_nad83, 3104), 0);
  // A short file would leave GCTP's read buffer stale.
  std::filesystem::resize_file(file, 57888 - 432);
  EXPECT_EQ(gctp_check_spcs_file(file.string(), gctp_spcs_nad27, 101), 22);
}

// GCTP on the program's own NAD27 file, against the independent references (cs2cs on
// the same ellipsoid, to the micrometre).
TEST(Gctp, Nad27StatePlaneKnownAnswers) {
  struct Case {
    int zone;
    double lon, lat, x, y;
  };
  const std::vector<Case> cases = {
      {101, -85.5, 32.0, 183897.509168, 166346.970694},  {3104, -73.0, 40.8, 693990.239909, 64275.419639},
      {5001, -134.5, 58.3, 769716.486135, 720289.417069}, {403, -121.0, 37.5, 565390.325285, 111096.143242},
      {4204, -98.5, 29.4, 658126.130002, 173725.106374}, {2111, -86.0, 46.0, 687061.188282, 135718.074592},
      {5400, 144.8, 13.45, 55549.651168, 47515.168030},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const double in[2] = {c.lon, c.lat};
    double out[2] = {0.0, 0.0};
    ASSERT_EQ(gctp_convert_point(rec(kGeo, 0, kDegrees), rec(kSpcs, c.zone, kMeters), in, out), 0);
    EXPECT_NEAR(out[0], c.x, 2e-6);
    EXPECT_NEAR(out[1], c.y, 2e-6);
    // And back.
    double back[2] = {0.0, 0.0};
    ASSERT_EQ(gctp_convert_point(rec(kSpcs, c.zone, kMeters), rec(kGeo, 0, kDegrees), out, back), 0);
    EXPECT_NEAR(back[0], c.lon, 1e-9);
    EXPECT_NEAR(back[1], c.lat, 1e-9);
  }
}

// Through the conversion entry: units converted by GCTP, points rounded once to float.
TEST(Gctp, Nad27ThroughProjConvert) {
  ConvModel q;
  std::vector<float> x{-73.5f, -75.0f}, y{40.5f, 0.0f};
  proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kGeo, 0, kDegrees), rec(kUtm, 18, kMeters), 2, x.data(), y.data());
  EXPECT_NEAR(x[0], 627106.467f, 0.04f);  // the Clarke 1866 worked example
  EXPECT_NEAR(y[0], 4484124.435f, 0.3f);
  EXPECT_EQ(x[1], 500000.0f);
  EXPECT_EQ(y[1], 0.0f);

  std::vector<float> fx{627106.467f * 3937.0f / 1200.0f}, fy{4484124.435f * 3937.0f / 1200.0f};
  proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kUtm, 18, kFeet), rec(kGeo, 0, kSeconds), 1, fx.data(), fy.data());
  EXPECT_NEAR(fx[0], -73.5f * 3600.0f, 0.05f);
  EXPECT_NEAR(fy[0], 40.5f * 3600.0f, 0.05f);

  std::vector<float> sx{-85.5f}, sy{32.0f};
  proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kGeo, 0, kDegrees), rec(kSpcs, 101, kFeet), 1, sx.data(), sy.data());
  EXPECT_NEAR(sx[0], 183897.509168 * 3937.0 / 1200.0, 0.1);
  EXPECT_NEAR(sy[0], 166346.970694 * 3937.0 / 1200.0, 0.1);
  EXPECT_EQ(q.out.str(), "");  // GCTP prints nothing
}

// A set-up GCTP refuses (an oblique Mercator without parameters) stops the run with the
// point and GCTP's flag, and goes on doing so without GCTP being called again.
TEST(Gctp, LibraryFailureStops) {
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ConvModel q;
    std::vector<float> x{-75.0f}, y{40.0f};
    EXPECT_THROW(proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kGeo, 0, kDegrees), rec(HorizSystem::oblique_mercator, 0, kMeters), 1, x.data(), y.data()),
                 RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Cannot convert from\nGEOGRAPHIC\n to\nOBLIQUE_MERCATOR\n"
                               "  Point 1: -75.000000, 40.000000  (GCTP error 202)\n"),
              std::string::npos)
        << q.out.str();
    EXPECT_EQ(x[0], -75.0f);
  }
}

// Parameter files that are missing or lack the zone's record never reach GCTP.
TEST(Gctp, BadParameterFilesStop) {
  TestTempDir dir;
  auto zero101 = gctp_spcs_nad27;
  zero101[0].type = GctpSpcsType::unused;
  const auto bad = (dir.path() / "bad27").string();
  ASSERT_TRUE(gctp_write_spcs_file(bad, zero101));
  struct Case {
    std::string name, fn27;
    long flag;
  };
  for (const Case& c : {Case{"record with id 0", bad, 21}, Case{"missing file", (dir.path() / "none").string(), 22}}) {
    SCOPED_TRACE(c.name);
    gctp_use_parameter_files(c.fn27, c.fn27);
    const double in[2] = {-85.5, 32.0};
    double out[2] = {1.0, 2.0};
    EXPECT_EQ(gctp_convert_point(rec(kGeo, 0, kDegrees), rec(kSpcs, 101, kMeters), in, out), c.flag);
    EXPECT_EQ(out[0], 1.0);
    ConvModel q;
    std::vector<float> x{-85.5f}, y{32.0f};
    EXPECT_THROW(proj_convert_points(q.m.diag, q.m.grid, q.m.proj_conv, rec(kGeo, 0, kDegrees), rec(kSpcs, 101, kMeters), 1, x.data(), y.data()),
                 RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Cannot convert from\nGEOGRAPHIC\n to\nSTATE_PLANE\n  Point 1: "),
              std::string::npos)
        << q.out.str();
  }
  gctp_use_parameter_files("", "");
  // The program's own files work again for the same zone.
  const double in[2] = {-85.5, 32.0};
  double out[2] = {0.0, 0.0};
  EXPECT_EQ(gctp_convert_point(rec(kGeo, 0, kDegrees), rec(kSpcs, 101, kMeters), in, out), 0);
  EXPECT_NEAR(out[0], 183897.509168, 2e-6);
}

}  // namespace
}  // namespace qel
