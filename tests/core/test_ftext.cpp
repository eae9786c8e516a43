// Table tests of the text layer. Every expected text below follows its layout rules: a
// field takes exactly its width, right-justified; a value that does not fit fills it with
// asterisks; decimals are the exact binary value rounded to nearest, ties to even.
#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/ftext.h"

namespace qel::ftext {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FCase {
  double v;
  int w, d;
  const char* want;
};

TEST(Ftext, FixedPoint) {
  const FCase cases[] = {
      {1e9, 8, 2, "********"},
      {0.5, 5, 2, " 0.50"},
      {0.5, 4, 2, "0.50"},
      {0.5, 3, 2, ".50"},
      {-0.5, 4, 2, "-.50"},
      {-0.5, 5, 2, "-0.50"},
      {-0.5, 3, 2, "***"},
      {0.125, 5, 2, " 0.12"},  // the exact binary value, ties to even
      {0.375, 5, 2, " 0.38"},
      {-0.001, 5, 2, "-0.00"},  // a negative that rounds to zero keeps its sign
      {-0.0, 5, 2, "-0.00"},
      {0.0, 5, 2, " 0.00"},
      {0.4, 5, 0, "   0."},
      {-0.4, 5, 0, "  -0."},
      {0.4, 2, 0, "0."},
      {0.4, 1, 0, "*"},
      {3.0, 5, 0, "   3."},
      {123.456, 8, 3, " 123.456"},
      {123.456, 7, 3, "123.456"},
      {123.456, 6, 3, "******"},
      {-123.456, 8, 3, "-123.456"},
      {99.995, 6, 2, "100.00"},  // 99.995 is 99.99500000000000000250 in binary
      {0.5, 0, 2, ".50"},
      {-12.5, 0, 2, "-12.50"},
      {0.0, 0, 0, "0."},
      {kInf, 8, 2, "Infinity"},
      {kInf, 9, 2, " Infinity"},
      {kInf, 3, 2, "Inf"},
      {kInf, 2, 2, "**"},
      {-kInf, 3, 2, "***"},
      {-kInf, 4, 2, "-Inf"},
      {-kInf, 9, 2, "-Infinity"},
      {kNaN, 8, 2, "     NaN"},
      {kNaN, 2, 1, "**"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "F" << c.w << "." << c.d << " of " << c.v);
    EXPECT_EQ(F(c.v, c.w, c.d), c.want);
  }
}

TEST(Ftext, FixedPointOfFloats) {
  // A 32-bit value is written from its exact binary value (0.1f is 0.100000001490116...),
  // not from the shortest decimal that reads back as the same float.
  EXPECT_EQ(F(0.1f, 12, 10), "0.1000000015");
  EXPECT_EQ(F(41943.5234375f, 12, 4), "  41943.5234");
  EXPECT_EQ(F(2.5f, 4, 0), "  2.");  // an exact tie goes to the even digit
  EXPECT_EQ(F(3.5f, 4, 0), "  4.");
}

struct ECase {
  double v;
  int w, d, e;
  bool es;
  const char* want;
};

TEST(Ftext, Exponential) {
  const ECase cases[] = {
      {12.34, 10, 4, 0, false, "0.1234E+02"},
      {12.34, 9, 4, 0, false, ".1234E+02"},
      {-12.34, 10, 4, 0, false, "-.1234E+02"},
      {-12.34, 11, 4, 0, false, "-0.1234E+02"},
      {-12.34, 9, 4, 0, false, "*********"},
      {1e120, 12, 4, 0, false, "  0.1000+121"},
      {1e-120, 12, 4, 0, false, "  0.1000-119"},
      {1e12, 12, 4, 1, false, "************"},
      {1e12, 12, 4, 3, false, " 0.1000E+013"},
      {0.0, 12, 4, 0, false, "  0.0000E+00"},
      {-0.0, 12, 4, 0, false, " -0.0000E+00"},
      {0.99996, 10, 3, 0, false, " 0.100E+01"},
      {12.34, 12, 4, 0, true, "  1.2340E+01"},
      {0.0, 12, 4, 0, true, "  0.0000E+00"},
      {12.34, 8, 4, 0, true, "********"},
      {-0.000123, 11, 2, 0, true, "  -1.23E-04"},
      {kNaN, 12, 4, 0, false, "         NaN"},
      {kInf, 12, 4, 0, true, "    Infinity"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.es ? "ES" : "E") << c.w << "." << c.d << "E" << c.e << " of " << c.v);
    EXPECT_EQ(c.es ? ES(c.v, c.w, c.d, c.e) : E(c.v, c.w, c.d, c.e), c.want);
  }
}

TEST(Ftext, IntegerLogicalCharacter) {
  EXPECT_EQ(I(1234, 3), "***");
  EXPECT_EQ(I(1234, 4), "1234");
  EXPECT_EQ(I(-7, 5, 3), " -007");
  EXPECT_EQ(I(0, 5, 0), "     ");
  EXPECT_EQ(I(-123, 0), "-123");
  EXPECT_EQ(I(-12, 4, 4), "****");
  EXPECT_EQ(I(5, 2, 2), "05");
  EXPECT_EQ(I(123, 2, 2), "**");
  EXPECT_EQ(I(std::numeric_limits<long long>::min(), 0), "-9223372036854775808");
  EXPECT_EQ(L(true, 3), "  T");
  EXPECT_EQ(L(false, 1), "F");
  EXPECT_EQ(A("abcdef", 3), "abc");
  EXPECT_EQ(A("abc", 8), "     abc");
  EXPECT_EQ(A("abc", 0), "abc");
  EXPECT_EQ(X(3), "   ");
  EXPECT_EQ(trim_right("  ab  "), "  ab");
}

TEST(Ftext, FullPrecisionReal) {
  // One real at full precision: 9 significant digits for a float, 17 for a double; fixed
  // point from 0.1 up to below 10^digits, else exponent form with two exponent digits for
  // a float and three for a double.
  EXPECT_EQ(G(3.5f), "3.50000000");
  EXPECT_EQ(G(1e-7f), "1.00000001E-07");
  EXPECT_EQ(G(0.1f), "0.100000001");
  EXPECT_EQ(G(0.0f), "0.00000000");
  EXPECT_EQ(G(-0.0f), "-0.00000000");
  EXPECT_EQ(G(-2.5f), "-2.50000000");
  EXPECT_EQ(G(1e9f), "1.00000000E+09");
  EXPECT_EQ(G(1e8f), "100000000.");
  EXPECT_EQ(G(123456.7f), "123456.703");
  EXPECT_EQ(G(3.40282347e38f), "3.40282347E+38");
  EXPECT_EQ(G(3.5), "3.5000000000000000");
  EXPECT_EQ(G(0.1), "0.10000000000000001");
  EXPECT_EQ(G(1e16), "10000000000000000.");
  EXPECT_EQ(G(1e15), "1000000000000000.0");
  EXPECT_EQ(G(0.05), "5.0000000000000003E-002");
  EXPECT_EQ(G(1e-300), "1.0000000000000000E-300");
  EXPECT_EQ(G(std::numeric_limits<float>::infinity()), "Infinity");
  // The same reals as fields of a free-layout line (after the line's leading blank): a
  // float takes 16 columns (a fixed form 12 and four blanks), a double 25 (20 and five),
  // an integer 11, right-justified; a longer form gets one blank before it.
  EXPECT_EQ(list_field(3.5f), "  3.50000000    ");
  EXPECT_EQ(list_field(1e-7f), "  1.00000001E-07");
  EXPECT_EQ(list_field(-1e-30f), " -1.00000000E-30");
  EXPECT_EQ(list_field(3.5), "  3.5000000000000000     ");
  EXPECT_EQ(list_field(1e-300), "  1.0000000000000000E-300");
  EXPECT_EQ(list_field(5), "          5");
  EXPECT_EQ(list_field(-2147483647), " -2147483647");
  // A negative fixed form below 1 in magnitude fills the fixed part: it moves one column
  // into the blanks and keeps the field's width.
  EXPECT_EQ(list_field(-0.175063223f), " -0.175063223   ");
  EXPECT_EQ(list_field(0.175063223f), " 0.175063223    ");
  EXPECT_EQ(list_field(-0.5), " -0.50000000000000000    ");
  EXPECT_EQ(list_field(2.77777785e-3f) + list_field(-0.175063223f), "  2.77777785E-03 -0.175063223   ");
}

// Every line of free-layout fields splits into its numbers and reads back the values
// written, whatever value stands before which: values on both sides of +-0.1, +-1 and of
// every power of ten the fixed and exponent forms meet, zeros of both signs, the extremes.
TEST(Ftext, FreeLayoutLinesSplitIntoTheirNumbers) {
  std::vector<double> mags = {0.0, 0.1, 1.0, 0.5, 0.175063223, 0.99999994, 2.77777785e-3};
  for (int e = -40; e <= 40; ++e) mags.push_back(std::pow(10.0, e));
  std::vector<float> floats;
  std::vector<double> doubles;
  for (const double a : mags)
    for (const double sgn : {1.0, -1.0}) {
      const float f = static_cast<float>(sgn * a);
      const double d = sgn * a;
      for (const float x : {f, std::nextafter(f, 0.0f), std::nextafter(f, static_cast<float>(sgn) * 1e38f)})
        if (std::isfinite(x)) floats.push_back(x);
      for (const double x : {d, std::nextafter(d, 0.0), std::nextafter(d, sgn * 1e308)}) doubles.push_back(x);
    }
  floats.push_back(std::numeric_limits<float>::max());
  floats.push_back(-std::numeric_limits<float>::max());
  floats.push_back(-std::numeric_limits<float>::denorm_min());
  doubles.push_back(-std::numeric_limits<double>::max());
  doubles.push_back(-std::numeric_limits<double>::denorm_min());
  const int ints[] = {0, 7, -7, 999999999, -999999999, -1000000000, -2147483647 - 1, 2147483647};

  auto same = [](double a, double b) { return a == b && std::signbit(a) == std::signbit(b); };
  for (const float a : floats) {
    const std::string fa = list_field(a);
    EXPECT_GE(fa.size(), 16u) << fa;
    EXPECT_EQ(fa.front(), ' ') << fa;
    for (const float b : floats) {
      const std::string line = " " + fa + list_field(b) + list_field(7);
      FreeReader r(line);
      float ra = 0, rb = 0;
      int ri = 0;
      ASSERT_EQ(r.items().size(), 3u) << "[" << line << "]";
      ASSERT_EQ(r.read(ra), kReadOk) << line;
      ASSERT_EQ(r.read(rb), kReadOk) << line;
      ASSERT_EQ(r.read(ri), kReadOk) << line;
      EXPECT_TRUE(same(ra, a) && same(rb, b) && ri == 7) << line;
    }
    for (const int i : ints) {
      const std::string line = list_field(i) + fa + list_field(i);
      FreeReader r(line);
      int r1 = 0, r2 = 0;
      float ra = 0;
      ASSERT_EQ(r.items().size(), 3u) << "[" << line << "]";
      ASSERT_EQ(r.read(r1), kReadOk) << line;
      ASSERT_EQ(r.read(ra), kReadOk) << line;
      ASSERT_EQ(r.read(r2), kReadOk) << line;
      EXPECT_TRUE(r1 == i && same(ra, a) && r2 == i) << line;
    }
  }
  for (const double a : doubles) {
    const std::string fa = list_field(a);
    EXPECT_GE(fa.size(), 25u) << fa;
    for (const double b : doubles) {
      const std::string line = " " + fa + list_field(b) + list_field(-7);
      FreeReader r(line);
      double ra = 0, rb = 0;
      int ri = 0;
      ASSERT_EQ(r.items().size(), 3u) << "[" << line << "]";
      ASSERT_EQ(r.read(ra), kReadOk) << line;
      ASSERT_EQ(r.read(rb), kReadOk) << line;
      ASSERT_EQ(r.read(ri), kReadOk) << line;
      EXPECT_TRUE(same(ra, a) && same(rb, b) && ri == -7) << line;
    }
  }
}

TEST(Ftext, ParseNumbers) {
  struct RCase {
    const char* s;
    bool ok;
    double v;
  };
  const RCase reals[] = {
      {"1.", true, 1.0},      {".5", true, 0.5},        {"1e3", true, 1000.0}, {"1d3", true, 1000.0},
      {"1.5D+02", true, 150}, {"1.5+2", true, 150},     {"-3.5", true, -3.5},  {"+2", true, 2},
      {"2d-3", true, 0.002},  {"1.E3", true, 1000.0},   {"1q2", true, 100.0},  {"", false, 0},
      {".", false, 0},        {"e3", false, 0},         {"1e", false, 0},      {"abc", false, 0},
      {"1.5.2", false, 0},    {"1,5", false, 0},        {"6O", false, 0},      {"1e400", false, 0},
      {"- 1", false, 0},      {"1e+", false, 0},        {"+-1", false, 0},     {"++1", false, 0},
      {"-+1", false, 0},      {"0x10", false, 0},       {"1e-400", true, 0.0}, {"-1.25e-3", true, -0.00125},
      {"1E+05", true, 1e5},   {"infinityx", false, 0},  {"1_0", false, 0},     {" 1", false, 0},
  };
  for (const auto& c : reals) {
    SCOPED_TRACE(c.s);
    double v = -99;
    EXPECT_EQ(parse_real(c.s, v), c.ok);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.v);
    }
  }
  double v = 0;
  ASSERT_TRUE(parse_real("inf", v));
  EXPECT_TRUE(std::isinf(v));
  ASSERT_TRUE(parse_real("-Infinity", v));
  EXPECT_TRUE(std::isinf(v) && v < 0);
  ASSERT_TRUE(parse_real("NaN", v));
  EXPECT_TRUE(std::isnan(v));
  // A 32-bit read rounds the decimal text once.
  float f = 0;
  ASSERT_TRUE(parse_real("0.1", f));
  EXPECT_EQ(f, 0.1f);

  struct ICase {
    const char* s;
    bool ok;
    long long v;
  };
  const ICase ints[] = {{"12", true, 12},   {"-3", true, -3},  {"+5", true, 5},    {"1.5", false, 0},
                        {"1e3", false, 0},  {"", false, 0},    {"-", false, 0},    {"12a", false, 0},
                        {"9223372036854775807", true, 9223372036854775807LL},
                        {"9223372036854775808", false, 0}};
  for (const auto& c : ints) {
    SCOPED_TRACE(c.s);
    long long iv = -99;
    EXPECT_EQ(parse_int(c.s, iv), c.ok);
    if (c.ok) {
      EXPECT_EQ(iv, c.v);
    }
  }
  // The int reading refuses what an int cannot hold and leaves its target unchanged.
  for (const auto& [text, ok, value] : {std::tuple{"2147483647", true, 2147483647}, std::tuple{"-2147483648", true, INT_MIN},
                                        std::tuple{"2147483648", false, -99}, std::tuple{"+7", true, 7}}) {
    SCOPED_TRACE(text);
    int iv = -99;
    EXPECT_EQ(parse_int(text, iv), ok);
    EXPECT_EQ(iv, value);
  }
}

// Every number of every text input goes through parse_real: its quick reading of plain
// numbers gives, bit for bit, the correctly rounded value of the decimal text, in 32 and in
// 64 bits, as the C library's strtof and strtod do, whatever the form (exponent letters,
// leading "+", denormals, values halfway between two floats).
TEST(Ftext, ParseRealRoundsAsTheCLibrary) {
  std::vector<std::string> texts = {"0.1", "3.4028235e38", "3.4028236e38", "1.17549435e-38", "1e-45", "7e-46",
                                    "0.000000000000000000000000000000000000000000001", "16777217", "9007199254740993",
                                    "2.2250738585072011e-308", "4.9e-324", "1.7976931348623157e308", "+0.5", "-0.0",
                                    "123456789012345678901234567890", "0.30000000000000004", "1.00000005960464477539"};
  unsigned s = 12345;
  char buf[64];
  for (int i = 0; i < 20000; ++i) {
    s = s * 1103515245u + 12345u;
    const double mant = (s % 1000000007u) / 1000000007.0;
    const int ex = static_cast<int>(s >> 8) % 90 - 45;
    std::snprintf(buf, sizeof buf, i % 2 ? "%.*e" : "%.*f", static_cast<int>(s >> 20) % 18 + 1, mant * std::pow(10.0, ex));
    texts.push_back(buf);
  }
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    std::string c = t[0] == '+' ? t.substr(1) : t;
    float f = 0;
    double d = 0;
    errno = 0;
    const float cf = std::strtof(c.c_str(), nullptr);
    const bool f_over = errno == ERANGE && std::isinf(cf);
    errno = 0;
    const double cd = std::strtod(c.c_str(), nullptr);
    const bool d_over = errno == ERANGE && std::isinf(cd);
    EXPECT_EQ(parse_real(t, f), !f_over);
    EXPECT_EQ(parse_real(t, d), !d_over);
    if (!f_over) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(f), std::bit_cast<std::uint32_t>(cf));
    }
    if (!d_over) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(d), std::bit_cast<std::uint64_t>(cd));
    }
    // The same number with a D exponent (the long way) reads the same.
    const std::size_t e = c.find('e');
    if (e != std::string::npos) {
      double dd = 0;
      EXPECT_EQ(parse_real(c.substr(0, e) + "D" + c.substr(e + 1), dd), !d_over);
      if (!d_over) {
        EXPECT_EQ(std::bit_cast<std::uint64_t>(dd), std::bit_cast<std::uint64_t>(cd));
      }
    }
  }
}

TEST(Ftext, FreeSplit) {
  struct SCase {
    const char* line;
    std::vector<std::string> items;  // "<null>" marks a null item
    bool slash;
  };
  const SCase cases[] = {
      {"1 2.5", {"1", "2.5"}, false},
      {"1,2.5", {"1", "2.5"}, false},
      {"  7 , ,3", {"7", "<null>", "3"}, false},
      {",5", {"<null>", "5"}, false},
      {"1,", {"1"}, false},
      {"1,,", {"1", "<null>"}, false},
      {"1/", {"1"}, true},
      {"1 / 2", {"1"}, true},
      {"1/ 2", {"1"}, true},
      {"GRID_FILE data/bay.cart", {"GRID_FILE", "data/bay.cart"}, false},
      {"DEPTH Datasets/Depth, 3", {"DEPTH", "Datasets/Depth", "3"}, false},
      {"F ../x/y.h5 /abs/p.h5", {"F", "../x/y.h5", "/abs/p.h5"}, false},
      {"F /abs/p.h5 / note", {"F", "/abs/p.h5"}, true},
      {"/abs/p.h5", {"/abs/p.h5"}, false},
      {"2*/x", {"/x", "/x"}, false},
      {"2*/", {"<null>", "<null>"}, true},
      {"F dir/ next", {"F", "dir"}, true},
      {"'a b' c", {"a b", "c"}, false},
      {"\"x, /y\" z", {"x, /y", "z"}, false},
      {"'it''s'", {"it's"}, false},
      {"3*2.5", {"2.5", "2.5", "2.5"}, false},
      {"2* 7", {"<null>", "<null>", "7"}, false},
      {"2*'a b' 0*5 *", {"a b", "a b", "0*5", "*"}, false},
      {"HYDRO_TIMESTEP 60 s ! comment", {"HYDRO_TIMESTEP", "60", "s", "!", "comment"}, false},
      {"a\tb\r\n", {"a", "b"}, false},
      {"", {}, false},
      {"   ", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    bool slash = false;
    const auto items = free_split(c.line, slash);
    std::vector<std::string> got;
    for (const auto& it : items) got.push_back(it.null ? "<null>" : it.text);
    EXPECT_EQ(got, c.items);
    EXPECT_EQ(slash, c.slash);
  }
  EXPECT_TRUE(free_split("'a b' c")[0].quoted);
  EXPECT_FALSE(free_split("'a b' c")[1].quoted);
}

TEST(Ftext, FreeReaderStatuses) {
  {
    FreeReader r("1 2.5");
    int i = -99;
    float a = -99, b = -99;
    EXPECT_EQ(r.read(i), kReadOk);
    EXPECT_EQ(r.read(a), kReadOk);
    EXPECT_EQ(r.read(b), kReadMissing);  // missing: end of the line
    EXPECT_EQ(i, 1);
    EXPECT_EQ(a, 2.5f);
    EXPECT_EQ(b, -99.0f);
    EXPECT_TRUE(r.at_end());
    EXPECT_FALSE(r.ended_by_slash());
  }
  {
    FreeReader r("1.5 2");
    int i = -99;
    EXPECT_GT(r.read(i), 0);  // integers reject "1.5"
    EXPECT_EQ(i, -99);
  }
  {
    FreeReader r("abc 'x y'");
    double d = -1;
    EXPECT_GT(r.read(d), 0);  // not a number
    EXPECT_EQ(d, -1);
    std::string s;
    EXPECT_EQ(r.read(s, 1), kReadOk);  // cut at the width
    EXPECT_EQ(s, "x");
  }
  {
    FreeReader r(" 7 , ,3");
    int a = 0, b = -5, c = 0;
    EXPECT_EQ(r.read(a), kReadOk);
    EXPECT_EQ(r.read(b), kReadOk);  // null: unchanged
    EXPECT_EQ(r.read(c), kReadOk);
    EXPECT_EQ(a, 7);
    EXPECT_EQ(b, -5);
    EXPECT_EQ(c, 3);
  }
  {
    FreeReader r("4 / 5");
    int a = 0, b = -1;
    EXPECT_EQ(r.read(a), kReadOk);
    EXPECT_EQ(r.read(b), kReadMissing);
    EXPECT_TRUE(r.ended_by_slash());
    EXPECT_EQ(b, -1);
  }
  {
    FreeReader r("T .false. yes 'T'");
    bool a = false, b = true, c = false;
    EXPECT_EQ(r.read(a), kReadOk);
    EXPECT_EQ(r.read(b), kReadOk);
    EXPECT_GT(r.read(c), 0);
    EXPECT_GT(r.read(c), 0);  // quoted: not a logical
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
  }
  {
    FreeReader r("1d3 '5' 3000000000 3000000000");
    double d = 0;
    int i = 0;
    long long ll = 0;
    EXPECT_EQ(r.read(d), kReadOk);
    EXPECT_EQ(d, 1000.0);
    EXPECT_GT(r.read(i), 0);  // a quoted item is not a number
    EXPECT_GT(r.read(i), 0);  // out of range of int
    EXPECT_EQ(r.read(ll), kReadOk);
    EXPECT_EQ(ll, 3000000000LL);
  }
}

TEST(Ftext, FreeReaderRefusesNonFiniteRealsAndEmptyRequiredItems) {
  // No quantity can be NaN or infinite: the reader refuses them for every caller, and the
  // target keeps its value. parse_real itself still knows them (Ftext.ParseNumbers).
  for (const char* text : {"nan", "NaN", "inf", "-Infinity", "+inf"}) {
    SCOPED_TRACE(text);
    FreeReader r(text);
    float f = 7.0f;
    EXPECT_EQ(r.read(f), kReadNotFinite);
    EXPECT_EQ(f, 7.0f);
    FreeReader r2(text);
    double d = 7.0;
    EXPECT_EQ(r2.read(d), kReadNotFinite);
    EXPECT_EQ(d, 7.0);
  }
  // A null item: read() keeps the target (its default stays), read_required() says it is empty.
  FreeReader r("ND 6 100.000 100.000,,");
  std::string card;
  int id = 0;
  float x = 0, y = 0, depth = -1;
  EXPECT_EQ(r.read_required(card), kReadOk);
  EXPECT_EQ(r.read_required(id), kReadOk);
  EXPECT_EQ(r.read_required(x), kReadOk);
  EXPECT_EQ(r.read_required(y), kReadOk);
  EXPECT_EQ(r.read_required(depth), kReadNull);
  EXPECT_EQ(depth, -1.0f);
  EXPECT_EQ(r.read_required(depth), kReadMissing);
  FreeReader r2("1,,3");
  int a = 0, b = -5, c = 0;
  EXPECT_EQ(r2.read_required(a), kReadOk);
  EXPECT_EQ(r2.read_required(b), kReadNull);
  EXPECT_EQ(r2.read_required(c), kReadOk);
  EXPECT_EQ(b, -5);
  EXPECT_EQ(c, 3);
}

}  // namespace
}  // namespace qel::ftext
