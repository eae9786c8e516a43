// Dispersion relation with currents: known answers, the current tests and the fallback.
#include <gtest/gtest.h>

#include <cmath>

#include "wavemodel/propagation/dispersion.h"

namespace qel {
namespace {

struct Kin {
  real c, cg, sigma, k;
};

Kin solve(real period, real h, real u, real v, real theta = 0.0f) {
  Kin r{};
  wave_dispersion_current(theta, h, u, v, 6.2831855f / period, r.c, r.cg, r.sigma, r.k);
  return r;
}

TEST(WaveDispersion, KnownAnswersWithAndWithoutCurrents) {
  struct Case {
    real t, h, u, v;
    Kin want;
  };
  const Case cases[] = {
      {10, 10, 0, 0, {9.24375f, 8.08898f, 0.624300f, 0.067537f}},
      {10, 10, 1, 0, {9.35806f, 8.38078f, 0.567659f, 0.060660f}},   // following current
      {10, 10, -1, 0, {9.05921f, 7.63756f, 0.706281f, 0.077963f}},  // opposing current
      {10, 10, 0, 1, {9.24375f, 8.08898f, 0.624300f, 0.067537f}},   // across: no iteration
      {6, 5, -1, 0, {6.06416f, 4.64359f, 1.253984f, 0.206786f}},
      {4, 10, -2, 0, {6.13636f, 3.25600f, 1.570796f, 0.255982f}},   // blocked: fallback, sigma = omega
      {8, 1, 0, 0, {3.09886f, 3.03497f, 0.782124f, 0.252391f}},
      {10, 10, 0.0099f, 0, {9.24375f, 8.08898f, 0.624300f, 0.067537f}},  // below 0.01 m/s: still water
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "T " << c.t << " h " << c.h << " u " << c.u << " v " << c.v);
    const Kin r = solve(c.t, c.h, c.u, c.v);
    EXPECT_NEAR(r.c, c.want.c, 1e-4 * c.want.c);
    EXPECT_NEAR(r.cg, c.want.cg, 1e-4 * c.want.cg);
    EXPECT_NEAR(r.sigma, c.want.sigma, 1e-4 * c.want.sigma);
    EXPECT_NEAR(r.k, c.want.k, 1e-4 * c.want.k);
  }
  // 0.01 m/s iterates.
  EXPECT_NEAR(solve(10, 10, 0.01f, 0).k, 0.067951f, 1e-4 * 0.067951f);
}

TEST(WaveDispersion, StillWaterWithinTheExplicitApproximation) {
  constexpr double g = 9.806;
  for (real t = 4; t <= 15; t += 1)
    for (real h : {0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 50.0f}) {
      SCOPED_TRACE(testing::Message() << "T " << t << " h " << h);
      const double w = 2 * M_PI / t;
      double lo = 1e-6, hi = 100.0;  // bisection on w^2 = g k tanh(k h)
      for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        (g * mid * std::tanh(mid * h) < w * w ? lo : hi) = mid;
      }
      const double k = 0.5 * (lo + hi);
      EXPECT_NEAR(solve(t, h, 0, 0).k, k, 0.008 * k);
    }
}

TEST(WaveDispersion, DeepAndShallowLimitsStayFinite) {
  // kh up to 50 and beyond: the capped hyperbolic functions keep n above 0.5.
  const Kin deep = solve(2, 500, 0, 0);
  EXPECT_TRUE(std::isfinite(deep.cg));
  EXPECT_GT(deep.cg / deep.c, 0.5f);
  EXPECT_NEAR(deep.cg / deep.c, 0.5f + deep.k * 500.0f / std::sinh(10.0f), 1e-5f);
  // A zero or negative depth is floored at 0.01 m.
  const Kin dry = solve(10, -1, 0.5f, 0);
  const Kin floor = solve(10, 0.01f, 0.5f, 0);
  EXPECT_EQ(dry.k, floor.k);
  EXPECT_TRUE(std::isfinite(dry.c) && std::isfinite(dry.cg));
}

}  // namespace
}  // namespace qel
