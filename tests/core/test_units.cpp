// Unit conversion: the documented factors, reciprocity over every pair of one
// kind, temperatures, lookups and the error texts.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "core/diag.h"
#include "test_console.h"
#include "core/units.h"

namespace qel {
namespace {

using testsupport::TestConsole;

// The tests follow a unit name from its lookup, which yields a kind and an index within it,
// through the factor table to converted values. Names of one kind convert by a factor, and
// temperatures also by an offset. Unknown or mismatched names stop the run, and stop_text captures
// the message for comparison. Kinds and indices are written as plain numbers, so reordering the
// unit tables breaks the tests.
TEST(Units, Lookup) {
  struct Case {
    const char* name;
    int kind, index, status;
  };
  // Case and trailing blanks do not matter, but leading blanks make a name unknown. A blank name,
  // "!", "#" and "-" give kind 0 with status 0, meaning no unit, whereas an unknown name also has
  // kind 0 but status -1. The byte \xBA alone is kind 1, and followed by C it is kind 5.
  const Case cases[] = {
      {"M", 3, 4, 0},         {"Meters", 3, 4, 0},     {"METERS", 3, 4, 0},    {"meters ", 3, 4, 0},
      {"  m", 0, 0, -1},      {"\xBA" "C", 5, 1, 0},   {"\xBA" "c", 5, 1, 0},  {"\xBA", 1, 2, 0},
      {"\xC2\xBA" "F", 5, 2, 0}, {"", 0, 0, 0},        {"     ", 0, 0, 0},    {"!", 0, 0, 0},
      {"#", 0, 0, 0},         {"-", 0, 0, 0},          {"meters/sec", 0, 0, -1}, {"meters/second", 4, 3, 0},
      {"xyz", 0, 0, -1},      {"hrs", 2, 3, 0},        {"Y", 2, 6, 0},         {"cu m", 11, 3, 0},
      {"cu m/s", 10, 1, 0},   {"ft/s^2", 12, 2, 0},    {"%", 9, 1, 0},         {"psu", 9, 2, 0},
      {"kg/cm^2", 8, 4, 0},   {"ton/cyd", 7, 9, 0},    {"tonus", 6, 7, 0},     {"ran", 5, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const UnitId u = unit_lookup(c.name);
    EXPECT_EQ(u.kind, c.kind);
    EXPECT_EQ(u.index, c.index);
    EXPECT_EQ(u.status, c.status);
  }
}

TEST(Units, CountsOfEachKind) {
  // Kinds run from 1 to 12, and kind 0 holds no units. A new unit needs a new count here, and the
  // reciprocity test then picks it up by itself.
  const int want[13] = {0, 2, 6, 10, 11, 4, 7, 9, 11, 4, 12, 12, 2};
  for (int k = 0; k <= 12; ++k) EXPECT_EQ(unit_count(k), want[k]) << "kind " << k;
}

TEST(Units, FactorsOfTheTable) {
  struct Case {
    const char* from;
    const char* to;
    double factor;
  };
  // Some expected values are worked out on the spot: "cyd" to "m^3/s" spreads 0.764555 cubic
  // metres over the 86400 seconds of a day.
  const Case cases[] = {
      {"m", "ft", 3.28084},          {"ft", "m", 0.3048},          {"hrs", "s", 3600},
      {"days", "hrs", 24},           {"kph", "m/s", 0.277778},     {"lb/in^2", "pa", 6894.76},
      {"psf", "pa", 47.8803},        {"lb/yd3", "kg/m^3", 0.593276}, {"ton/yd^3", "lb/yd^3", 2240},
      {"deg", "rad", 0.0174533},     {"wk", "d", 7},               {"yr", "days", 365},
      {"um", "m", 1e-6},             {"mi", "m", 1609.344},        {"nm", "m", 1852},
      {"knots", "m/s", 0.514444},    {"mph", "m/s", 0.44704},      {"ft/hr", "m/s", 8.46667e-5},
      {"fpm", "m/s", 0.00508},       {"oz", "kg", 0.0283495},      {"ton", "kg", 1016.05},
      {"oz/gal", "kg/m3", 7.48915},  {"oz/in3", "kg/m3", 1729.99}, {"lb/cin", "kg/m3", 27679.9},
      {"lb/cf", "kg/m3", 16.0185},   {"ton/yd3", "kg/m3", 1328.94}, {"kg/cm^2", "pa", 98066.5},
      {"kg/m^2", "pa", 9.80665},     {"mb", "hpa", 1},             {"bar", "pa", 1e5},
      {"mmhg", "pa", 133.322},       {"inhg", "pa", 3386.39},      {"ppt", "ppm", 1000},
      {"cfs", "m^3/s", 0.0283168},   {"cyd", "m^3/s", 0.764555 / 86400}, {"l/h", "m^3/s", 0.001 / 3600},
      {"in^3", "m^3", 1.63871e-5},   {"mile^3", "m^3", 4.16818e9}, {"nmi^3", "m^3", 6.35218e9},
      {"gal", "l", 3.78541},         {"ml", "cm^3", 1},            {"ft/s^2", "m/s^2", 0.3048},
      {"meters", "M", 1},            {" ", " ", 1},                {"!", "#", 1},
  };
  TestConsole c;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.from << " -> " << k.to);
    // Starting at -1 shows that the call really writes 0 when there is no offset.
    float offset = -1.0f;
    const float f = unit_convert(c.d, k.from, k.to, &offset);
    // Rounding to six significant digits can be off by up to 5e-6 of the value, so the tolerance
    // scales with the factor.
    EXPECT_NEAR(f, k.factor, std::fabs(k.factor) * 6e-6);
    EXPECT_EQ(offset, 0.0f);
  }
}

TEST(Units, EveryPairOfAKindIsReciprocal) {
  for (int kind = 1; kind <= 12; ++kind) {
    const int n = unit_count(kind);
    for (int a = 1; a <= n; ++a) {
      for (int b = 1; b <= n; ++b) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << ": " << a << " <-> " << b);
        const float fab = unit_factor(kind, a, b);
        const float fba = unit_factor(kind, b, a);
        // The cast makes the product double, so only the rounding of the two factors counts. For
        // temperatures this compares the factors alone, without their offsets.
        EXPECT_NEAR(static_cast<double>(fab) * fba, 1.0, 2e-7);
        if (a == b) {
          // A unit converted to itself must give exactly 1, so that values pass through unchanged.
          EXPECT_EQ(fab, 1.0f);
        }
      }
    }
  }
}

TEST(Units, Temperatures) {
  struct Case {
    const char* from;
    const char* to;
    float in, out;
  };
  const Case cases[] = {
      {"c", "f", 100, 212},  {"f", "c", 32, 0},   {"c", "k", 0, 273.15f}, {"k", "r", 0, 0},
      {"r", "c", 491.67f, 0}, {"k", "c", 0, -273.15f}, {"f", "k", 32, 273.15f}, {"c", "r", 0, 491.67f},
      {"\xBA" "C", "\xBA" "F", -40, -40}, {"kel", "fah", 373.15f, 212}, {"ran", "f", 459.67f, 0},
  };
  TestConsole c;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.in << " " << k.from << " -> " << k.to);
    real v = k.in;
    // The value is converted in place as value * factor + offset. For 32 in f to c, 32 * 5/9 is
    // 17.7778 and the offset -17.7778 brings it to 0.
    unit_convert_value(c.d, k.from, k.to, v);
    EXPECT_NEAR(v, k.out, 1e-4);
  }
  // The table of factor and offset pairs.
  float off = 0;
  // Within kind 5, index 1 is c, 2 is f, 3 is k and 4 is r.
  EXPECT_NEAR(unit_factor(5, 2, 1, &off), 5.0 / 9.0, 1e-7);
  EXPECT_NEAR(off, -17.7778, 1e-4);
  EXPECT_NEAR(unit_factor(5, 2, 3, &off), 5.0 / 9.0, 1e-7);
  // This offset is 273.15 - 17.7778, the step from f to c followed by the step to k.
  EXPECT_NEAR(off, 255.372, 1e-3);
  EXPECT_NEAR(unit_factor(5, 3, 2, &off), 1.8, 1e-7);
  EXPECT_NEAR(off, -459.67, 1e-3);
  EXPECT_NEAR(unit_factor(5, 4, 3, &off), 5.0 / 9.0, 1e-7);
  // Both scales start at absolute zero, so only the factor remains.
  EXPECT_NEAR(off, 0.0, 1e-4);
  EXPECT_NEAR(unit_factor(5, 1, 4, &off), 1.8, 1e-7);
  EXPECT_NEAR(off, 491.67, 1e-3);
}

TEST(Units, ArrayConversion) {
  TestConsole c;
  real v[3] = {1, 2, 3};
  unit_convert_array(c.d, "km", "m", 3, v);
  EXPECT_EQ(v[0], 1000.0f);
  EXPECT_EQ(v[2], 3000.0f);
  unit_convert_array(c.d, "m", "m", 0, v);
  EXPECT_EQ(v[0], 1000.0f);
}

// Runs a conversion that must stop, and returns the console text.
template <class F>
std::string stop_text(F&& f) {
  // A fresh console for each call keeps the returned text free of output from other conversions.
  TestConsole c;
  bool stopped = false;
  try {
    f(c.d);
  } catch (const RunStop& s) {
    // If f returned normally the handler would not run, so without this flag a missing stop would
    // go unnoticed.
    stopped = true;
    EXPECT_NE(s.status, 0);
  }
  EXPECT_TRUE(stopped);
  return c.out.str();
}

TEST(Units, ErrorTexts) {
  EXPECT_EQ(stop_text([](DiagRecord& d) { unit_convert(d, "xyz", "m"); }),
            "\nERROR: Unit conversion error\n    Unknown \"from\" unit type: xyz\n   Press any key to continue.\n");
  EXPECT_EQ(stop_text([](DiagRecord& d) { unit_convert(d, "m", "xyz"); }),
            "\nERROR: Unit conversion error\n    Unknown \"to\" unit type: xyz\n   Press any key to continue.\n");
  // Two unknown names: the source is reported.
  EXPECT_EQ(stop_text([](DiagRecord& d) { unit_convert(d, "abc", "xyz"); }),
            "\nERROR: Unit conversion error\n    Unknown \"from\" unit type: abc\n   Press any key to continue.\n");
  // Both names are known but belong to different kinds, length and time, so the message names both
  // units instead of calling one unknown.
  EXPECT_EQ(stop_text([](DiagRecord& d) { unit_convert(d, "m", "s"); }),
            "\nERROR: Unit conversion error\n   \"To\" and \"from\" units do not match\n"
            "    \"To\" Units: s\n    \"From\" Units: m\n   Press any key to continue.\n");
  // A blank name against a real unit is a mismatch.
  EXPECT_EQ(stop_text([](DiagRecord& d) { unit_convert(d, " ", "m"); }),
            "\nERROR: Unit conversion error\n   \"To\" and \"from\" units do not match\n"
            "    \"To\" Units: m\n    \"From\" Units:\n   Press any key to continue.\n");
  // n = 0 still checks the names.
  stop_text([](DiagRecord& d) {
    // The array has one element but the count is zero, so the stop must come from the unknown name
    // "qq" and not from the data.
    real v = 1;
    unit_convert_array(d, "m", "qq", 0, &v);
  });
  // A name line is cut at 100 characters.
  const std::string text = stop_text([](DiagRecord& d) { unit_convert(d, std::string(120, 'x'), "m"); });
  const std::string prefix = "    Unknown \"from\" unit type: ";
  // The limit covers the whole line, prefix included. The prefix takes 30 characters, so 70 of the
  // 120 x's remain.
  EXPECT_NE(text.find(prefix + std::string(100 - prefix.size(), 'x') + "\n"), std::string::npos);
}

}  // namespace
}  // namespace qel
