// Sediment property formulas against values worked out by hand for quartz sand in sea water.
#include <gtest/gtest.h>

#include <cmath>

#include "sediment/formulas.h"

using namespace qel;

namespace {

constexpr real kNu = 1.1812e-6f;
constexpr real kGrav = 9.81f;

// D* per metre of diameter for water density rhow and sand of 2650 kg/m^3.
real dstar_factor(real rhow) {
  const real gp = (2650.0f / rhow - 1.0f) * kGrav;
  return std::cbrt(gp) / std::pow(kNu, 2.0f / 3.0f);
}

void expect_rel(double got, double want, double rel) { EXPECT_NEAR(got, want, std::fabs(want) * rel) << want; }

}  // namespace

TEST(SedFormulas, FallVelocityAndIncipientMotionOfSand) {
  // 0.2 mm in water of 1025 kg/m^3; 0.1 and 0.5 mm in the default water (1025.97).
  struct Case {
    real rhow, d, dstar, ws;
  };
  const Case cases[] = {{1025.0f, 0.2e-3f, 4.468f, 0.02252f},
                        {1025.97f, 0.1e-3f, 2.233f, 0.006484f},
                        {1025.97f, 0.5e-3f, 11.165f, 0.06903f}};
  const real f = dstar_factor(1025.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    const real ds = dstar_factor(c.rhow) * c.d;
    expect_rel(ds, c.dstar, 5e-4);
    expect_rel(fallvel_soulsby(kNu, c.d, ds, 0.0f), c.ws, 5e-4);
  }
  const real ds = f * 0.2e-3f;
  const real theta = shields_crit_soulsby(ds);
  expect_rel(theta, 0.05188, 5e-4);
  expect_rel(theta * (2650.0f - 1025.0f) * kGrav * 0.2e-3f, 0.1653, 5e-4);
  // The Wu and Wang velocity with the water density the start-up leaves by default.
  const real ds97 = dstar_factor(1025.97f) * 0.2e-3f;
  expect_rel(fallvel_wu_wang(kNu, 0.7f, 0.2e-3f, ds97), 0.01706, 5e-4);
  // D* = 1: nu/d (sqrt(107.3296 + 1.049) - 10.36), about 0.0505 nu/d.
  expect_rel(fallvel_soulsby(kNu, 1e-4f, 1.0f, 0.0f), 0.0505 * kNu / 1e-4, 2e-3);
}

TEST(SedFormulas, ShieldsByDstarRanges) {
  EXPECT_NEAR(shields_crit_by_dstar(149.999f), 0.0115 * std::pow(150.0, 0.3), 1e-5);
  EXPECT_FLOAT_EQ(shields_crit_by_dstar(150.0f), 0.052f);
  EXPECT_NEAR(shields_crit_by_dstar(1.0f), 0.126, 1e-6);
  EXPECT_NEAR(shields_crit_by_dstar(10.0f), 0.0685 * std::pow(10.0, -0.27), 1e-6);
  EXPECT_NEAR(shields_crit_by_dstar(20.0f), 0.0173 * std::pow(20.0, 0.19), 1e-6);
}

TEST(SedFormulas, AdaptationAndBedLoadVelocity) {
  expect_rel(adapt_coef_lin(0.02f, 0.05f), 3.25, 1e-6);
  EXPECT_FLOAT_EQ(adapt_coef_lin(1e10f, 1e-12f), 30.0f);
  EXPECT_FLOAT_EQ(adapt_coef_lin(1e-12f, 1.0f), 0.1f);
  expect_rel(adapt_time_gallappatti(2.0f, 1.0f, 0.0225f, 0.06f), 26.31, 5e-4);
  EXPECT_FLOAT_EQ(adapt_time_gallappatti(0.001f, 1.0f, 0.0225f, 0.06f), 0.2f);
  const real gp = (2650.0f / 1025.0f - 1.0f) * kGrav;
  expect_rel(bedload_velocity(1.68f, 0.1653f, 0.2e-3f, gp), 0.2768, 5e-4);
  EXPECT_LT(bedload_velocity(0.1f, 0.1653f, 0.2e-3f, gp), 1e-8f);
  const real a = adapt_coef_armanini(2.0f, 0.5e-3f, 0.02f, 0.05f, std::sqrt(kGrav));
  EXPECT_GE(a, 0.1f);
  EXPECT_LE(a, 30.0f);
  EXPECT_FLOAT_EQ(slope_factor_dey(0.0f, 0.0f, 0.6249f), 1.0f);
  EXPECT_GT(slope_factor_dey(0.1f, 0.0f, 0.6249f), 1.0f);
}

TEST(SedFormulas, ClassDiametersAreGeometricMeans) {
  Array1<real> lim(4), d(3);
  lim[1] = 0.0625f;
  lim[2] = 0.125f;
  lim[3] = 0.25f;
  lim[4] = 0.5f;
  sed_class_diameters(3, lim, d);
  EXPECT_FLOAT_EQ(d[1], std::sqrt(0.0625f * 0.125f));
  EXPECT_FLOAT_EQ(d[3], std::sqrt(0.125f));
}
