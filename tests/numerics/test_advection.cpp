// Advection face coefficients and NVD weighting functions.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/advection.h"
#include "numerics/choices.h"

namespace qel {
namespace {

// In these calls the first argument D is the conductance and the second F the face flux, positive
// outwards. Only inflow adds to the coefficient: with D = 2, F = 3 leaves 2, while F = -3 gives 2
// + 3 = 5.
TEST(AdvectionFace, UpwindTakesTheInflow) {
  EXPECT_FLOAT_EQ(advect_coef_upwind(2.0f, 3.0f), 2.0f);
  EXPECT_FLOAT_EQ(advect_coef_upwind(2.0f, -3.0f), 5.0f);
  EXPECT_FLOAT_EQ(advect_coef_none(2.0f, -3.0f), 0.0f);
}

TEST(AdvectionFace, HybridSwitchesAtTwiceTheConductance) {
  // The wanted values follow max(-F, D - F/2, 0) with D = 1: F = 1 gives 0.5 and F = -1 gives 1.5.
  // From |F| = 2 on, the central part yields to pure upwind, 0 for outflow and |F| for inflow.
  struct Case { real F, want; };
  for (const Case c : std::vector<Case>{{1.0f, 0.5f}, {-1.0f, 1.5f}, {2.0f, 0.0f}, {-2.0f, 2.0f},
                                        {3.0f, 0.0f}, {-3.0f, 3.0f}, {0.0f, 1.0f}}) {
    SCOPED_TRACE(c.F);
    EXPECT_FLOAT_EQ(advect_coef_hybrid(1.0f, c.F), c.want);
  }
  // D = 0: the pure upwind inflow.
  EXPECT_FLOAT_EQ(advect_coef_hybrid(0.0f, -2.0f), 2.0f);
}

TEST(AdvectionFace, PowerlawBoundedRatio) {
  // With both arguments zero the ratio |F|/D is 0/0; a NaN would fail the comparison, so the
  // result has to be a real zero.
  EXPECT_FLOAT_EQ(advect_coef_powerlaw(0.0f, 0.0f), 0.0f);
  EXPECT_FLOAT_EQ(advect_coef_powerlaw(2.0f, 0.0f), 2.0f);
  // |F| >= D: the diffusion part vanishes.
  EXPECT_FLOAT_EQ(advect_coef_powerlaw(1.0f, 3.0f), 0.0f);
  // No diffusion is left at this ratio, so the whole 3 is the inflow part.
  EXPECT_FLOAT_EQ(advect_coef_powerlaw(1.0f, -3.0f), 3.0f);
  // c = 0.5: D (1 - 1/32).
  EXPECT_FLOAT_EQ(advect_coef_powerlaw(2.0f, 1.0f), 2.0f * (1.0f - 0.03125f));
}

TEST(AdvectionFace, ExponentialKeepsDiffusionAtZeroFlux) {
  // A(0) = 1, so F = 0 gives D (the plain formula gave 0).
  EXPECT_FLOAT_EQ(advect_coef_exponential(2.0f, 0.0f), 2.0f);
  EXPECT_FLOAT_EQ(advect_coef_exponential(0.0f, 0.0f), 0.0f);
  // |F| >= D: D / (e - 1).
  const real de = 1.0f / (std::exp(1.0f) - 1.0f);
  // The ratio is held at 1, so F = 1 and F = 5 expect the same 0.582; F = -5 adds its inflow of 5
  // to that.
  EXPECT_NEAR(advect_coef_exponential(1.0f, 1.0f), de, 1e-6f);
  EXPECT_NEAR(advect_coef_exponential(1.0f, 5.0f), de, 1e-6f);
  EXPECT_NEAR(advect_coef_exponential(1.0f, -5.0f), 5.0f + de, 1e-5f);
  // Continuous at small c (no 1e-6 floor artefact).
  EXPECT_NEAR(advect_coef_exponential(1.0f, 1e-7f), 1.0f, 1e-6f);
  // For small c, c / (e^c - 1) is about 1 - c/2, hence 0.9995 at c = 0.001.
  EXPECT_NEAR(advect_coef_exponential(1.0f, 1e-3f), 1.0f - 0.5e-3f, 1e-6f);
}

TEST(AdvectionFace, ZeroFluxZeroConductanceGivesZeroForAll) {
  for (int f = 0; f <= 4; ++f) {
    SCOPED_TRACE(f);
    // Both ways of choosing a face function are checked, the pointer here and the function object
    // passed to the generic lambda below.
    EXPECT_EQ(advect_coef_function(static_cast<AdvectFace>(f))(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(with_advect_face(static_cast<AdvectFace>(f), [](auto c) { return c(0.0f, 0.0f); }), 0.0f);
  }
}

TEST(AdvectionFace, FunctionObjectsMatchThePointers) {
  const std::vector<real> Ds = {0.0f, 0.3f, 1.0f, 7.0f};
  // Both signs, zero flux and |F| below, at and above D are covered; D = 0 with a nonzero flux is
  // the unbounded ratio. Equality is exact, so the two forms must round alike.
  const std::vector<real> Fs = {-9.0f, -1.0f, -0.2f, 0.0f, 0.2f, 1.0f, 9.0f};
  for (int f = 0; f <= 4; ++f) {
    const AdvectCoefFn fn = advect_coef_function(static_cast<AdvectFace>(f));
    for (real D : Ds)
      for (real F : Fs)
        EXPECT_EQ(with_advect_face(static_cast<AdvectFace>(f), [&](auto c) { return c(D, F); }), fn(D, F));
  }
}

TEST(AdvectionFace, SelectionBySchemeIndex) {
  // The rows by the schemes' numbers 0..18: the face functions of 0..4 are their own (the
  // scalar equations take upwind for 0), the others take upwind; 6..9 are the NVD schemes.
  ASSERT_EQ(advection_schemes.size(), 19u);
  for (const AdvectionRow& r : advection_schemes) {
    SCOPED_TRACE(std::string(r.label));
    // The number comes from the row itself, so the expectations do not depend on the order of the
    // table. Scheme 0 expects face 0 but scalar face 1; scheme 7 expects 1 for both.
    const int s = static_cast<int>(r.value);
    EXPECT_EQ(static_cast<int>(r.face), s <= 4 ? s : 1);
    EXPECT_EQ(static_cast<int>(r.scalar_face), s >= 1 && s <= 4 ? s : 1);
    EXPECT_EQ(r.higher, s == 5 ? AdvHigher::hlpa : s >= 6 && s <= 9 ? AdvHigher::nvd : AdvHigher::none);
  }
  // Function addresses are compared, so a different limiter with equal values would still fail.
  EXPECT_EQ(nvd_limiter_function(advection_row(AdvectionScheme::gamma).nvd), &nvd_limiter_gamma);
  EXPECT_EQ(nvd_limiter_function(advection_row(AdvectionScheme::cubista).nvd), &nvd_limiter_cubista);
  EXPECT_EQ(nvd_limiter_function(advection_row(AdvectionScheme::alvsmart).nvd), &nvd_limiter_alvsmart);
  EXPECT_EQ(nvd_limiter_function(advection_row(AdvectionScheme::hoab).nvd), &nvd_limiter_hoab);
}

TEST(NvdLimiter, ZeroOutsideTheUnitInterval) {
  for (NvdLimiterFn fn : {&nvd_limiter_gamma, &nvd_limiter_cubista, &nvd_limiter_alvsmart, &nvd_limiter_hoab}) {
    // 0 belongs to the outside, but 1 does not: gamma still returns 1 there, so the upper probe
    // sits just above it.
    for (real x : {-1.0f, 0.0f, 1.0001f, 2.0f}) {
      SCOPED_TRACE(x);
      EXPECT_EQ(fn(x), 0.0f);
    }
  }
}

TEST(NvdLimiter, KnownValues) {
  // A weight of 1 stands for linear interpolation between the two cells. The gamma points fit
  // min(2x, 1): 0.25 gives 0.5, and from 0.5 on the weight stays at 1.
  EXPECT_FLOAT_EQ(nvd_limiter_gamma(0.5f), 1.0f);
  EXPECT_FLOAT_EQ(nvd_limiter_gamma(0.25f), 0.5f);
  EXPECT_FLOAT_EQ(nvd_limiter_gamma(1.0f), 1.0f);
  // 0.375 and 0.75 are knots of the piecewise weight, and 0.9 shows that it stays flat after the
  // second.
  EXPECT_FLOAT_EQ(nvd_limiter_cubista(0.375f), 0.9f);
  EXPECT_FLOAT_EQ(nvd_limiter_cubista(0.75f), 1.5f);
  EXPECT_FLOAT_EQ(nvd_limiter_cubista(0.9f), 1.5f);
  EXPECT_NEAR(nvd_limiter_alvsmart(0.25f), 0.8333333f, 1e-6f);
  EXPECT_FLOAT_EQ(nvd_limiter_alvsmart(0.5f), 1.0f);
  // HOAB's weight stops at 1.5 (from x = 2/3), where the other bounded weights stop.
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(0.75f), 1.5f);
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(1.0f), 1.5f);
  // The middle piece 0.5 / (1 - x) reaches 0.5 / (1/3) = 1.5 here, which is where it meets the
  // cap.
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(2.0f / 3.0f), 1.5f);
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(0.3f), 1.0f);
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(0.6f), static_cast<real>(0.5 / (1.0 - static_cast<double>(0.6f))));
  // The first bound is the 32-bit 0.1667 widened: exactly at it, the rational piece.
  EXPECT_FLOAT_EQ(nvd_limiter_hoab(0.1667f), static_cast<real>(5.0 * 0.1667f / (1.0 - 0.1667f)));
}

TEST(NvdLimiter, ContinuousInsideTheInterval) {
  // The knots are the places where a weight changes formula and could jump.
  struct Case { NvdLimiterFn fn; std::vector<real> knots; };
  const std::vector<Case> cases = {{&nvd_limiter_gamma, {0.5f}},
                                   {&nvd_limiter_cubista, {0.375f, 0.75f}},
                                   {&nvd_limiter_alvsmart, {0.25f, 0.75f}},
                                   {&nvd_limiter_hoab, {0.5f, 2.0f / 3.0f}}};
  for (const Case& c : cases) {
    for (real x : c.knots) {
      SCOPED_TRACE(x);
      // The step of 1e-5 is well above float spacing at these knots, and the tolerance leaves room
      // for the slope: HOAB's middle piece rises by at most 4.5 per unit of x, or 4.5e-5 over the
      // step.
      EXPECT_NEAR(c.fn(x), c.fn(x + 1e-5f), 1e-3f);
    }
  }
}

}  // namespace
}  // namespace qel
