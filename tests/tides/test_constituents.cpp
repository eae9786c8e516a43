// The constituent table: speeds against the published values, the year rows against
// their telling values and against independent astronomy, and the harmonic sum they give.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tides/constituents.h"
#include "test_console.h"

namespace qel {
namespace {

TEST(TidesTable, SpeedsAreTheNearestFloatsToThePublishedValues) {
  TideConstituentTable t;
  tide_constituent_table(2000, t);
  const struct {
    const char* name;
    double speed;
  } published[] = {{"M2", 28.9841042}, {"S2", 30.0},        {"N2", 28.4397295},  {"K1", 15.0410686},
                   {"O1", 13.9430356}, {"K2", 30.0821373},  {"M4", 57.9682084},  {"MS4", 58.9841042},
                   {"M6", 86.9523127}, {"MK3", 44.0251729}, {"Q1", 13.3986609},  {"P1", 14.9589314},
                   {"MF", 1.0980331},  {"MM", 0.5443747},   {"SA", 0.0410686},   {"SSA", 0.0821373},
                   {"M3", 43.4761563}};
  for (const auto& p : published) {
    SCOPED_TRACE(p.name);
    const int i = tide_constituent_index(t, p.name);
    ASSERT_GT(i, 0);
    EXPECT_EQ(t.speed[i], static_cast<real>(p.speed));
  }
  auto sp = [&](const char* n) { return t.speed[tide_constituent_index(t, n)]; };
  EXPECT_EQ(sp("M4"), 2.0f * sp("M2"));
  EXPECT_EQ(sp("MS4"), sp("M2") + sp("S2"));
  EXPECT_EQ(sp("2MK3"), 2.0f * sp("M2") - sp("K1"));
  // Names as stored: exact, upper case.
  EXPECT_EQ(t.name[16], "LDA2");
  EXPECT_EQ(tide_constituent_index(t, "M2    "), 1);
  EXPECT_EQ(tide_constituent_index(t, "m2"), 0);
  EXPECT_EQ(tide_constituent_index(t, "2N2"), 14);
}

struct YearCase {
  int year;
  double f[4];   // M2, K1, O1, K2
  double vu[4];  // M2, K1, O1, K2 (deg)
};

TEST(TidesTable, YearRowsMatchTheirTellingRowsAndIndependentAstronomy) {
  // Telling rows (three decimals) of M2, N2, K1, O1, K2 for five years.
  const YearCase telling[] = {
      {1850, {1.031, 0.907, 0.849, 0.788}, {300.070, 4.660, 298.422, 190.159}},
      {1900, {1.007, 0.993, 0.988, 0.962}, {8.440, 19.087, 345.227, 218.108}},
      {2000, {1.022, 0.944, 0.908, 0.855}, {134.705, 2.060, 136.610, 184.777}},
      {2014, {1.031, 0.908, 0.850, 0.790}, {10.682, 16.274, 351.366, 211.706}},
      {2050, {1.020, 0.950, 0.918, 0.867}, {178.968, 18.982, 155.952, 217.369}},
  };
  // Independent astronomy (f of M2, K1, O1, K2; V0+u of M2, K1, O1).
  const YearCase astro[] = {
      {1850, {1.031, 0.907, 0.848, 0.789}, {300.06, 4.67, 298.39, -1}},
      {1900, {1.007, 0.993, 0.988, 0.962}, {8.43, 19.08, 345.20, -1}},
      {2000, {1.022, 0.943, 0.908, 0.855}, {134.74, 2.06, 136.67, -1}},
      {2014, {1.031, 0.908, 0.849, 0.790}, {10.71, 16.26, 351.42, -1}},
      {2050, {1.020, 0.949, 0.918, 0.867}, {179.00, 18.98, 155.96, -1}},
  };
  const char* names[4] = {"M2", "K1", "O1", "K2"};
  auto angle_diff = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); };
  for (int c = 0; c < 5; ++c) {
    TideConstituentTable t;
    tide_constituent_table(telling[c].year, t);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(::testing::Message() << telling[c].year << " " << names[k]);
      const int i = tide_constituent_index(t, names[k]);
      EXPECT_NEAR(t.nodal_f[i], telling[c].f[k], 0.0005);
      EXPECT_LT(angle_diff(t.eq_arg[i], telling[c].vu[k]), 0.02);
      EXPECT_NEAR(t.nodal_f[i], astro[c].f[k], 0.003);
      if (astro[c].vu[k] >= 0) { EXPECT_LT(angle_diff(t.eq_arg[i], astro[c].vu[k]), 0.2); }
    }
    const int n2 = tide_constituent_index(t, "N2");
    const double n2_vu[5] = {270.326, 65.798, 6.267, 27.871, 124.568};
    EXPECT_LT(angle_diff(t.eq_arg[n2], n2_vu[c]), 0.02);
  }
}

TEST(TidesTable, FixedColumnsAndYearsOutsideTheTable) {
  for (int year : {1850, 1923, 2000, 2050}) {
    SCOPED_TRACE(year);
    TideConstituentTable t;
    tide_constituent_table(year, t);
    for (const char* n : {"S2", "S4", "S6"}) EXPECT_EQ(t.eq_arg[tide_constituent_index(t, n)], 0.0f) << n;
    EXPECT_EQ(t.eq_arg[tide_constituent_index(t, "S1")], 180.0f);
    for (const char* n : {"M1", "L2", "S2", "SA", "P1"}) EXPECT_EQ(t.nodal_f[tide_constituent_index(t, n)], 1.0f) << n;
    for (int j = 1; j <= kTideNcons; ++j) {
      EXPECT_GE(t.eq_arg[j], 0.0f);
      EXPECT_LT(t.eq_arg[j], 360.0f);
    }
  }
  for (int year : {1849, 2051}) {
    TideConstituentTable t;
    tide_constituent_table(year, t);
    EXPECT_EQ(t.name[1], "M2");
    for (int j = 1; j <= kTideNcons; ++j) {
      EXPECT_EQ(t.nodal_f[j], 1.0f);
      EXPECT_EQ(t.eq_arg[j], 0.0f);
    }
  }
}

// One year on, each argument has turned by its speed times the hours of the year: a
// wrong leap-day count shows as a jump of a day's turning.
TEST(TidesTable, EquilibriumArgumentsAdvanceWithTheSpeedFromYearToYear) {
  const struct {
    const char* name;
    double tol;
  } cons[] = {{"M2", 0.8}, {"K1", 4.0}, {"O1", 5.0}, {"S2", 1e-9}};
  for (int y = 1850; y < 2050; ++y) {
    TideConstituentTable a, b;
    tide_constituent_table(y, a);
    tide_constituent_table(y + 1, b);
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    const double hours = (leap ? 366.0 : 365.0) * 24.0;
    for (const auto& c : cons) {
      const int i = tide_constituent_index(a, c.name);
      const double step = std::remainder(b.eq_arg[i] - a.eq_arg[i] - static_cast<double>(a.speed[i]) * hours, 360.0);
      EXPECT_LE(std::fabs(step), c.tol) << y << " " << c.name;
    }
  }
}

// M2 with amplitude 1 m and phase 0: f cos(speed t + V0+u), from the table of the start
// year, at hours after the start.
TEST(TidesTable, HarmonicSumOfM2) {
  auto level = [](int year, double hours_after_new_year, double t) {
    TideConstituentTable tab;
    tide_constituent_table(year, tab);
    // The year row holds the arguments at 00:00 of 1 January; later starts add the
    // turning since then.
    const double v = tab.eq_arg[1] + static_cast<double>(tab.speed[1]) * hours_after_new_year;
    return tab.nodal_f[1] * std::cos((static_cast<double>(tab.speed[1]) * t + v) * 0.017453292);
  };
  EXPECT_NEAR(level(2000, 0.0, 0.0), -0.71893, 2e-4);
  EXPECT_NEAR(level(2000, 0.0, 6.0), 0.63774, 2e-4);
  EXPECT_NEAR(level(2000, 0.0, 12.42), -0.71871, 2e-4);
  EXPECT_NEAR(level(2000, 14.0 * 24.0 + 6.0, 0.0), 0.85972, 2e-4);
}

TEST(TidesNodalFactors, StartDateOperationMatchesTheTableAndStopsOnUnknownNames) {
  testsupport::TestConsole con;
  Array1<std::string> names(3);
  names[1] = "M2", names[2] = "LAMBDA2", names[3] = "K1";
  Array1<real> speed, f, vu;
  tide_nodal_factors(con.d, 2000, 1, 1, 0.0f, 0.0f, names, speed, f, vu);
  EXPECT_EQ(con.out.str(),
            " TIDAL FACTORS STARTING:  HR- 0.00,  DAY-  1,  MONTH-  1  YEAR- 2000\n"
            " FOR A RUN LASTING     0.00 DAYS\n");
  TideConstituentTable t;
  tide_constituent_table(2000, t);
  EXPECT_EQ(speed[1], t.speed[1]);
  EXPECT_NEAR(f[1], t.nodal_f[1], 0.0005);
  EXPECT_NEAR(vu[1], t.eq_arg[1], 0.001);
  EXPECT_EQ(speed[2], t.speed[16]);
  EXPECT_NEAR(vu[3], t.eq_arg[4], 0.001);

  names[2] = "LDA2";  // the operation's own list spells it LAMBDA2
  con.in.str("\n");
  EXPECT_THROW(tide_nodal_factors(con.d, 2000, 1, 1, 0.0f, 10.0f, names, speed, f, vu), RunStop);
  EXPECT_NE(con.out.str().find("ERROR: Constituent not found\n"), std::string::npos);
  EXPECT_EQ(tide_day_of_year(2000, 3, 1), 61);
  EXPECT_EQ(tide_day_of_year(1900, 3, 1), 60);
}

}  // namespace
}  // namespace qel
