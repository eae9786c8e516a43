// Input a wave run must refuse or report, run through the program as a user runs it:
// cell widths, mud values and the friction coefficient the cells get.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// Bin value of the beach spectrum for an incident height of 2 m: (2 / 4)^2 / (dtheta df).
double bin_h2() { return 0.25 / (5.0 * M_PI / 180.0 * 0.01); }

// The beach with the given first line values and, when `lists` is not empty, the two
// width lists after the depths.
std::string beach_with(const std::string& line1, const std::string& lists) {
  std::string d = testsupport::beach_depths();
  d.replace(0, d.find('\n'), line1);
  return d + lists;
}

std::string widths(int n, double value, int at = 0, double other = 0.0) {
  std::ostringstream s;
  for (int k = 1; k <= n; ++k) s << " " << (k == at ? other : value);
  return s.str() + "\n";
}

TEST(WaveInputChecks, CellWidthsMustBePositiveAndFinite) {
  struct Case {
    const char* name;
    std::string dep;
    const char* where;  // the line and the value named
  };
  const Case cases[] = {
      {"zero x-width", beach_with("60 7 10.0 999", widths(60, 10.0, 20, 0.0) + widths(7, 10.0)),
       "Line 9: width 20 of the x-width list is 0.0"},
      {"negative x-width", beach_with("60 7 10.0 0", widths(60, 10.0, 5, -10.0) + widths(7, 10.0)),
       "Line 9: width 5 of the x-width list is -10.0"},
      {"negative y-width", beach_with("60 7 10.0 0", widths(60, 10.0) + widths(7, 10.0, 7, -10.0)),
       "Line 10: width 7 of the y-width list is -10.0"},
      {"negative header dy", beach_with("60 7 10.0 -10", ""), "Line 1: \"60 7 10.0 -10\""},
      {"negative header dx", beach_with("60 7 -10.0 10", ""), "Line 1: \"60 7 -10.0 10\""},
      {"zero header dx", beach_with("60 7 0 10", ""), "Line 1: \"60 7 0 10\""},
      {"header dx of 1e-30 m", beach_with("60 7 1e-30 10", ""), "Line 1: \"60 7 1e-30 10\""},
      {"header dy of 1e30 m", beach_with("60 7 10.0 1e30", ""), "Line 1: \"60 7 10.0 1e30\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveRun r;
    testsupport::write_beach(r, {6.4458});
    r.write("beach.dep", c.dep);
    EXPECT_NE(r.run_program(), 0);
    const std::string con = r.console();
    EXPECT_NE(con.find("The cell widths of the wave grid must lie in 0.01 to 100000 m: "), std::string::npos) << con;
    EXPECT_NE(con.find("beach.dep\n"), std::string::npos) << con;
    EXPECT_NE(con.find(c.where), std::string::npos) << con;
    EXPECT_EQ(con.find("Column 2\n"), std::string::npos);  // stopped before the march
  }
  // Lists of 10 m widths are the constant 10 m grid by another route: the same heights.
  WaveRun a, b;
  testsupport::write_beach(a, {6.4458});
  testsupport::write_beach(b, {6.4458});
  b.write("beach.dep", beach_with("60 7 10.0 999", widths(60, 10.0) + widths(7, 10.0)));
  ASSERT_EQ(a.run_program(), 0) << a.console();
  ASSERT_EQ(b.run_program(), 0) << b.console();
  EXPECT_NE(b.console().find("  *** Variable dx and dy arrays ***\n"), std::string::npos);
  for (int i : {1, 21, 41}) EXPECT_EQ(a.m->wavemodel.wm_height(i, 4), b.m->wavemodel.wm_height(i, 4)) << i;
  EXPECT_NEAR(a.m->wavemodel.wm_height(21, 4), 0.3276, 0.015 * 0.3276);
}

// A mud file on the beach grid with `value` at grid cell (I, J) and 0 elsewhere.
std::string mud_field(int I, int J, const std::string& value) {
  std::ostringstream s;
  s << "60 7 10.0\n";
  for (int j = 7; j >= 1; --j) {
    for (int i = 1; i <= 60; ++i) s << " " << (i == I && j == J ? value : "0");
    s << "\n";
  }
  return s.str();
}

TEST(WaveInputChecks, NegativeMudValuesStopTheRun) {
  auto mud_run = [](WaveRun& r, const std::string& mud, int imud) {
    testsupport::write_beach(r, {6.4458});
    r.write("beach.sim", testsupport::beach_sim() + "MUD   beach.mud\n");
    r.write("beach.opt", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 " + std::to_string(imud) + " 0 0 0 1 0 0\n");
    r.write("beach.mud", mud);
    return r.run_program();
  };
  for (int imud : {-1, 0}) {
    SCOPED_TRACE(imud);
    WaveRun r;
    EXPECT_NE(mud_run(r, mud_field(30, 4, "-0.01"), imud), 0);
    const std::string con = r.console();
    EXPECT_NE(con.find("The mud field must not be negative: "), std::string::npos) << con;
    // Row J = 4 is the fourth row of values, line 5 of the file.
    EXPECT_NE(con.find("beach.mud\n  Line 5: cell (30, 4) holds -0.01\n"), std::string::npos) << con;
  }
  // A zero mud field damps nothing: the heights of the run without mud.
  WaveRun zero, none;
  ASSERT_EQ(mud_run(zero, mud_field(30, 4, "0"), -1), 0) << zero.console();
  EXPECT_NE(zero.console().find(" *** MudFile Found ***"), std::string::npos);
  testsupport::write_beach(none, {6.4458});
  ASSERT_EQ(none.run_program(), 0);
  for (int i : {11, 31, 41})
    EXPECT_EQ(zero.m->wavemodel.wm_height(i, 4), none.m->wavemodel.wm_height(i, 4)) << "column " << i;
}

TEST(WaveInputChecks, TheFrictionLogGivesTheCoefficientUsed) {
  struct Case {
    const char* name;
    std::string options;
    std::string logged;
  };
  // Fields 8 (ibf) and 12 (bf); the incident height is 2 m.
  const Case cases[] = {
      {"no friction: the floor", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n",
       " Use friction coef= 0.001\n\n"},
      {"a coefficient kept", "1 0 1 1 0 0 0 1 0 0 1.0 0.02 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n",
       " Use friction coef= 0.02\n\n"},
      {"a Manning coefficient said", "1 0 1 1 0 0 0 1 0 0 1.0 0.03 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n",
       " Use friction coef= 0.03\n Friction coef x incident height = 0.06 > 0.05: taken as a Manning coefficient "
       "from here on\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveRun r;
    testsupport::write_beach(r, {bin_h2()});
    r.write("beach.opt", c.options);
    ASSERT_EQ(r.run_program(), 0) << r.console();
    EXPECT_NE(r.console().find(c.logged), std::string::npos) << r.console().substr(0, 4000);
  }
  // The switched run is the run with Manning coefficients from the start (ibf 3).
  WaveRun sw, manning;
  for (auto [r, ibf] : {std::pair{&sw, 1}, std::pair{&manning, 3}}) {
    testsupport::write_beach(*r, {bin_h2()});
    r->write("beach.opt", "1 0 1 1 0 0 0 " + std::to_string(ibf) + " 0 0 1.0 0.03 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
    ASSERT_EQ(r->run_program(), 0);
  }
  EXPECT_EQ(manning.console().find("Manning"), std::string::npos);
  for (int i : {11, 31, 41})
    EXPECT_EQ(sw.m->wavemodel.wm_height(i, 4), manning.m->wavemodel.wm_height(i, 4)) << "column " << i;
}

}  // namespace
}  // namespace qel
