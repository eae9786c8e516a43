// Wave formulas: wave number and length on a current, orbital velocities, the
// depth-limited height and the two breaking forms, checked against known answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fstream>
#include <sstream>

#include "test_console.h"
#include "test_temp_dir.h"
#include "wave_formulas/formulas.h"

using namespace qel;
using qel::testsupport::TestConsole;

namespace {

constexpr real kTwoPi = 6.2831855f;
constexpr real g = 9.81f;

void expect_rel(real got, double want, double rel = 1e-4) { EXPECT_NEAR(got, want, std::fabs(want) * rel); }

}  // namespace

TEST(WaveFormulas, WaveNumberLengthAndOrbitalVelocityOfLinearTheory) {
  TestConsole con;
  struct Case {
    real T, h;
    double k, L, ub;  // ub for H = 1 m
  };
  const Case cases[] = {
      {10, 10, 0.068019, 92.374, 0.42809},
      {8, 2, 0.181116, 34.691, 1.06076},
      {12, 50, 0.030675, 204.83, 0.11847},
      {5, 1, 0.412301, 15.239, 1.15565},  // height limited to 0.78 h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.T << " h " << c.h);
    const real w = kTwoPi / c.T;
    expect_rel(wavenumber(con.d, g, w, 0, c.h, 0, 0), c.k);
    const real L = wave_length(con.d, g, w, 0, c.h, 0, 0);
    expect_rel(L, c.L);
    expect_rel(wave_orbital_velocity(c.h, 1.0f, c.T, L), c.ub);
  }
  // A current of 1 m/s along and against the waves (given as components at 45 degrees).
  const real w = kTwoPi / 10;
  const real q = std::sqrt(0.5f);
  expect_rel(wavenumber(con.d, g, w, kTwoPi / 8, 10, q, q), 0.060648);
  expect_rel(wavenumber(con.d, g, w, kTwoPi / 8, 10, -q, -q), 0.077941);
  EXPECT_TRUE(con.out.str().empty());
}

TEST(WaveFormulas, WaveNumberOutOfRangeAndNaN) {
  TestConsole con;
  const real w = kTwoPi / 4;
  const real x = w * std::sqrt(10.0f / g);
  const double k0 = w * w / (g * std::pow(1.0 - std::exp(-std::pow(x, 2.4908)), 0.4015));
  // A strong opposing current blocks the waves: twice the no-current estimate, no message.
  expect_rel(wavenumber(con.d, g, w, 0, 10, -4, 0), 2 * k0);
  EXPECT_TRUE(con.out.str().empty());

  // A NaN step gives the no-current estimate and six lines on the console and in the file.
  const testsupport::TestTempDir dir;
  con.d.diag_file = (dir.path() / "QEL_DIAG.txt").string();
  const real nan = std::numeric_limits<real>::quiet_NaN();
  expect_rel(wavenumber(con.d, g, w, 0, 10, nan, 0), k0);
  const std::string text = con.out.str();
  EXPECT_EQ(text.find("ERROR: Calculated NaN value for wk in wavenumber\nwa="), 0u) << text;
  for (const char* label : {"\nwd=", "\nh=", "\nu=", "\nv="}) EXPECT_NE(text.find(label), std::string::npos);
  std::ifstream f(con.d.diag_file);
  std::stringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), text);
}

TEST(WaveFormulas, OrbitalVelocityBoundsAndRepresentativeVelocity) {
  const real h = 2, L = 20;
  const real ub2 = wave_orbital_velocity(h, 1, 2, L);
  EXPECT_EQ(wave_orbital_velocity(h, 1, 1, L), ub2);  // periods below 2 s use 2 s
  // kh = 2 pi h / L = 25 uses sinh(10).
  const real Ldeep = kTwoPi * 10 / 25;
  expect_rel(wave_orbital_velocity(10, 1, 8, Ldeep), 3.1415927 / (8 * std::sinh(10.0)));
  expect_rel(wave_orbital_velocity_rep(g, 2, 1, 8), 0.72263);
}

TEST(WaveFormulas, DepthLimitedHeight) {
  expect_rel(wave_height_max(2, 0, 0.143781f), 1.26166);
  EXPECT_EQ(wave_height_max(2, 0.1f, 0), 0.0f);
  EXPECT_EQ(wave_height_max(2, 0.5f, 0.143781f), wave_height_max(2, 0, 0.143781f));  // slope unused
  // Deep water: tends to 0.88 / k.
  expect_rel(wave_height_max(1000, 0, 0.1f), 8.8, 1e-6);
}

TEST(WaveFormulas, BreakingByTheExponentialFit) {
  // D = -2.4525 f Qb Hm^2, f the frequency in Hz.
  const real f = 0.1f, H = 1.0f;
  struct Case {
    real ratio;  // Hm / H
    double qb;
  };
  for (const Case c : {Case{1.0f, 1.0}, Case{1.2f, 0.46607}, Case{1.5f, 0.13650}, Case{2.0f, 0.0}}) {
    SCOPED_TRACE(c.ratio);
    real qb = -1, D = -1, r = -1;
    int flag = -1;
    const real hm = c.ratio * H;
    wave_breaking_dissipation_a(hm, H, f, qb, D, flag, r);
    expect_rel(qb, c.qb, 2e-4);
    expect_rel(D, -2.4525 * f * c.qb * hm * hm, 2e-4);
    EXPECT_EQ(flag, c.qb > 0 ? 1 : 0);
    expect_rel(r, -0.8154944 * D / (H * H));
  }
  real qb = -1, D = -1, r = -1;
  int flag = -1;
  wave_breaking_dissipation_a(1.0f, 5e-5f, f, qb, D, flag, r);
  EXPECT_EQ(qb, -1.0f);  // not written
  EXPECT_EQ(D, 0.0f);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(r, 0.0f);
}

TEST(WaveFormulas, BreakingByTheErrorFunction) {
  const real f = 0.1f, H = 1.0f, h = 2.0f;
  struct Case {
    real R;
    double qb;
  };
  for (const Case c : {Case{0.0f, 1.0}, Case{1.0f, 1.0}, Case{1.5f, 0.59286}, Case{2.5f, 0.0}}) {
    SCOPED_TRACE(c.R);
    real qb = -1, D = -1, r = -1;
    int flag = -1;
    wave_breaking_dissipation_b(h, c.R * H, H, f, qb, D, flag, r);
    expect_rel(qb, c.qb, 5e-4);
    expect_rel(D, -2.601269 * f * c.qb * H * H * H / h, 5e-4);
    EXPECT_EQ(flag, c.qb > 0 ? 1 : 0);
  }
  real qb = -1, D = -1, r = -1;
  int flag = -1;
  wave_breaking_dissipation_b(h, 1.0f, 0.0f, f, qb, D, flag, r);
  EXPECT_EQ(qb, -1.0f);
  EXPECT_EQ(D, 0.0f);
}

TEST(WaveFormulas, BreakingOfOneWaveCell) {
  // h 1 m, T 8 s, Hrms 0.7 m: both forms break, with beta = 8 (-D) / (9.81 Hrms^2).
  const real h = 1, k = 0.252391f, hrms = 0.7f, fr = 0.125f;
  const real hmax = wave_height_max(h, 0, k);
  for (int form = 1; form <= 2; ++form) {
    SCOPED_TRACE(form);
    real beta = -1, D = -1;
    int flag = -1;
    (form == 1 ? wave_break_diss1 : wave_break_diss2)(h, k, hrms, fr, false, false, beta, D, flag);
    real qb = 0, D2 = 0, r2 = 0;
    int f2 = 0;
    if (form == 1) wave_breaking_dissipation_a(hmax, hrms, fr, qb, D2, f2, r2);
    else wave_breaking_dissipation_b(h, hmax, hrms, fr, qb, D2, f2, r2);
    EXPECT_EQ(flag, 1);
    EXPECT_LT(D, 0.0f);
    EXPECT_EQ(D, D2);
    expect_rel(beta, 0.8154944 * -D / (hrms * hrms));
  }
  // The error-function form breaks nothing in the reflection pass or behind land;
  // the exponential fit ignores both; a tiny wave number breaks nothing.
  real beta = -1, D = -1;
  int flag = -1;
  wave_break_diss2(h, k, hrms, fr, true, false, beta, D, flag);
  EXPECT_EQ(beta, 0.0f);
  EXPECT_EQ(D, 0.0f);
  EXPECT_EQ(flag, 0);
  wave_break_diss2(h, k, hrms, fr, false, true, beta, D, flag);
  EXPECT_EQ(flag, 0);
  wave_break_diss1(h, k, hrms, fr, true, true, beta, D, flag);
  EXPECT_EQ(flag, 1);
  wave_break_diss1(h, 1e-7f, hrms, fr, false, false, beta, D, flag);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(beta, 0.0f);
}

TEST(WaveFormulas, BreakingFractionAndOneCellDissipation) {
  // h 2 m, L 30 m, gamma 0.78: Hm = (0.88 / k) tanh(0.78 k h / 0.88).
  const double k = 6.2831855 / 30;
  const double hm = 0.88 / k * std::tanh(0.78 * k * 2 / 0.88);
  expect_rel(wave_break_fraction(2, 1, 30, 0.78f), std::exp(-hm * hm));

  // h 1 m, H 1.2 m, T 8 s, L 25 m: Hb = 0.14 L tanh(2 pi h / L 0.78 / 0.88).
  const double hb = 0.14 * 25 * std::tanh(6.2831855 / 25 * 0.78 / 0.88);
  const double x = 0.72 / (hb * hb);
  const double qb = std::exp((0.9698 * x - 1) / (0.6574 * x));
  ASSERT_GT(qb, 0.5);
  expect_rel(wave_breaking_dissipation_cell(1025, 9.81f, 1, 1.2f, 8, 25), 0.25 * qb * 1025 * 9.81 * hb * hb / 8);
  EXPECT_EQ(wave_breaking_dissipation_cell(1025, 9.81f, 10, 0.1f, 8, 60), 0.0f);
}
