// Numerical utilities: known answers and the edge cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/numutil.h"

namespace qel {
namespace {

// These tests pin the numerical routines to hand-computed values, closed forms or the standard
// library. Most routines work in place or through reference arguments, so a test sets up local
// arrays, makes the call and reads the same variables back. Where the tests use EXPECT_EQ on real
// numbers the result must match to the last bit, while EXPECT_NEAR leaves room for single
// precision.
TEST(Numutil, SecantConverges) {
  int calls = 0;
  const SecantFunction sq = [&](real, real x) {
    ++calls;
    return x * x;
  };
  // x[0] and x[1] are the two starting points and x[2] receives the solution. For a target of 4,
  // the line through (1, 1) and (3, 9) gives 1.75 as the first secant point, and the steps then
  // close in on 2.
  real x[3] = {1.0f, 3.0f, 0.0f};
  real r[2] = {0, 0};
  // The tolerances and the iteration limit are passed as variables because the solver overwrites
  // them: it comes back as an iteration count and tol_r as the last residual.
  real tol_x = 1e-6f, tol_r = 1e-6f;
  int it = 50;
  secant_solve(sq, 4.0f, 0.0f, x, r, tol_x, tol_r, it);
  EXPECT_NEAR(x[2], 2.0f, 1e-5);
  EXPECT_LT(it, 50);
  EXPECT_LT(std::fabs(tol_r), 1e-5);
}

TEST(Numutil, SecantWithoutIterations) {
  int calls = 0;
  const SecantFunction sq = [&](real, real x) {
    ++calls;
    return x * x;
  };
  real x[3] = {1.0f, 3.0f, 7.0f};
  real r[2] = {0, 0};
  real tol_x = 1e-6f, tol_r = 1e-6f;
  int it = 0;
  secant_solve(sq, 4.0f, 0.0f, x, r, tol_x, tol_r, it);
  // Both starting points are evaluated even with a limit of zero. No step follows, so x[2] keeps
  // the 7 it had before the call.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(tol_x, 0.0f);
  EXPECT_EQ(it, 1);
  EXPECT_EQ(tol_r, -5.0f);  // r(2) = 4 - 9
  EXPECT_EQ(x[2], 7.0f);
}

TEST(Numutil, SecantStopsOnEqualResiduals) {
  // f is flat: r(1) = r(2), so there is no secant; a secant step would divide by zero.
  const SecantFunction flat = [](real, real) { return 1.0f; };
  real x[3] = {1.0f, 3.0f, 0.0f};
  real r[2] = {0, 0};
  real tol_x = 1e-6f, tol_r = 1e-6f;
  int it = 20;
  secant_solve(flat, 4.0f, 0.0f, x, r, tol_x, tol_r, it);
  // Both residuals are 4 - 1 = 3, so the solver gives up in the first iteration and returns the
  // second starting point, 3, as its answer.
  EXPECT_EQ(it, 1);
  EXPECT_EQ(x[2], 3.0f);
  EXPECT_EQ(tol_x, 0.0f);
  EXPECT_FALSE(std::isnan(x[2]));
}

TEST(Numutil, SecantPassesParam) {
  const SecantFunction lin = [](real p, real x) { return p * x; };
  real x[3] = {0.0f, 1.0f, 0.0f};
  real r[2];
  real tol_x = 1e-6f, tol_r = 1e-6f;
  int it = 10;
  // The 3 after the target reaches the function as p. The residuals at 0 and 1 are 6 and 3, so one
  // secant step lands on x = 2.
  secant_solve(lin, 6.0f, 3.0f, x, r, tol_x, tol_r, it);
  EXPECT_NEAR(x[2], 2.0f, 1e-6);
}

TEST(Numutil, ErrorFunctions) {
  EXPECT_EQ(erf_series(0.0f), 0.0f);
  EXPECT_NEAR(erf_series(1.0f), 0.842714f, 2e-6);
  // Just above 3 the result is exactly 1, although erf(3) is about 0.99998.
  EXPECT_EQ(erf_series(3.0001f), 1.0f);
  EXPECT_NEAR(erf_series(-1.0f), -0.842714f, 2e-6);  // erf(-x) = -erf(x)
  // A step of 0.25 is exact in binary, so the loop meets both 0 and 3 without drift. The odd
  // symmetry is checked for exact equality, the values only to 2e-4.
  for (float xv = -3.0f; xv <= 3.0f; xv += 0.25f) {
    SCOPED_TRACE(xv);
    EXPECT_NEAR(erf_series(xv), std::erf(xv), 2e-4);
    EXPECT_EQ(erf_series(-xv), -erf_series(xv));
  }
  EXPECT_EQ(erf_inverse(0.0f), 0.0f);
  EXPECT_NEAR(erf_inverse(0.5f), 0.476919f, 2e-6);
  // The true inverse at 0.5 is about 0.476936, so this pins the approximation itself: its 0.476919
  // maps back to 0.499984. A more accurate inverse would fail here.
  EXPECT_NEAR(std::erf(erf_inverse(0.5f)), 0.499984f, 2e-6);
  EXPECT_NEAR(erf_inverse(-0.5f), -0.476919f, 2e-6);
  // At probability 0.5 the quantile is the median e^mu, whatever the sigma.
  EXPECT_NEAR(lognormal_quantile(0.5f, 1.3f, 0.7f), std::exp(1.3f), 1e-5);
  EXPECT_NEAR(lognormal_quantile(0.5f, -2.0f, 2.0f), std::exp(-2.0f), 1e-6);
  // Density of the lognormal at its median e^mu: 1 / (e^mu sigma sqrt(2 pi)).
  EXPECT_NEAR(lognormal_pdf(std::exp(0.5f), 0.5f, 0.8f), 1.0 / (std::exp(0.5) * 0.8 * 2.5066283), 1e-6);
}

TEST(Numutil, ExponentialIntegrals) {
  // Both functions diverge at zero, E1 upwards and Ei downwards, and return large finite numbers
  // there instead of infinities.
  EXPECT_EQ(expint_e1(0.0f), 1e30f);
  EXPECT_EQ(expint_ei(0.0f), -1e25f);
  // Reference values; E1 on the negative axis is -Ei(|x|) in real part, Ei there -E1(|x|).
  struct Case {
    float x;
    // A zero in either column means that function is not checked at this x.
    double e1, ei;
  };
  const Case cases[] = {
      {0.1f, 1.822923958419, 0.0},   {0.5f, 0.5597735947762, 0.4542199048632},
      {1.0f, 0.219383934, 1.895117816356}, {2.0f, 4.890051070806e-2, 0.0},
      {5.0f, 1.148295591275e-3, 0.0}, {10.0f, 4.156968929e-6, 2492.228976242},
      {10.5f, 2.410312959438e-6, 0.0}, {20.0f, 9.835525290650e-11, 0.0},
      {15.0f, 0.0, 2.349558524908e5}, {25.0f, 0.0, 3.005950906526e9},
      {40.0f, 0.0, 6.039718263611e15}, {50.0f, 0.0, 1.058563689713e20},
      {-1.0f, -1.895117816356, -0.219383934}, {-10.0f, -2492.228976242, -4.156968929e-6},
      {-25.0f, -3.005950906526e9, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // The references run from about 1e-10 to 1e20, so the ratio to the reference is compared with
    // 1. An absolute tolerance could not suit both ends.
    if (c.e1 != 0.0) { EXPECT_NEAR(expint_e1(c.x) / c.e1, 1.0, 1e-6); }
    if (c.ei != 0.0) { EXPECT_NEAR(expint_ei(c.x) / c.ei, 1.0, 1e-6); }
  }
  // The complex routine on the real axis, across the imaginary axis and on the cut.
  const std::complex<float> z0 = expint_e1_complex({0.0f, 0.0f});
  EXPECT_EQ(z0.real(), 1e30f);
  for (const float x : {0.5f, 1.0f, 2.0f, 10.0f}) {
    SCOPED_TRACE(x);
    const std::complex<float> e = expint_e1_complex({x, 0.0f});
    EXPECT_NEAR(e.real() / expint_e1(x), 1.0, 1e-6);
    EXPECT_EQ(e.imag(), 0.0f);
  }
  // E1(i) = -Ci(1) + i (Si(1) - pi/2).
  const std::complex<float> ei1 = expint_e1_complex({0.0f, 1.0f});
  EXPECT_NEAR(ei1.real(), -0.3374039229, 1e-6);
  EXPECT_NEAR(ei1.imag(), 0.9460830704 - 1.5707963268, 1e-6);
  for (const float x : {-1.0f, -25.0f}) {
    SCOPED_TRACE(x);
    const std::complex<float> e = expint_e1_complex({x, 0.0f});
    // On the cut the real part is -Ei(|x|), so x = -1 gives about -1.895.
    EXPECT_NEAR(e.real() / -expint_ei(-x), 1.0, 1e-6);
    // E1 jumps across the negative real axis; an imaginary part of +0 selects the side with -pi.
    EXPECT_NEAR(e.imag(), -3.1415927f, 1e-6);
  }
}

TEST(Numutil, GammaAndBeta) {
  EXPECT_NEAR(log_gamma(1.0f), 0.0f, 1e-5);
  EXPECT_NEAR(log_gamma(5.0f), std::log(24.0f), 1e-5);
  EXPECT_NEAR(log_gamma(0.5f), std::lgamma(0.5f), 1e-5);
  // B(a, b) = G(a) G(b) / G(a + b), here 1 * 2 / 24 = 1/12; B(0.5, 0.5) is pi.
  EXPECT_NEAR(beta_function(2.0f, 3.0f), 1.0f / 12.0f, 1e-6);
  EXPECT_NEAR(beta_function(0.5f, 0.5f), 3.14159265f, 1e-4);
}

TEST(Numutil, SortIndexMeanNaN) {
  real v[3] = {3, 1, 2};
  int idx[3];
  // The values are sorted in place and idx receives their former positions, counted from 1: the
  // smallest value, 1, stood at position 2.
  sort_index(3, v, idx);
  EXPECT_EQ(std::vector<real>(v, v + 3), (std::vector<real>{1, 2, 3}));
  EXPECT_EQ(std::vector<int>(idx, idx + 3), (std::vector<int>{2, 3, 1}));
  real e[4] = {2, 1, 2, 1};
  int ie[4];
  sort_index(4, e, ie);
  // Equal values need not keep their order: the two 1s come out as 2, 4 but the two 2s as 3, 1. A
  // stable sort would give 2, 4, 1, 3 and fail here.
  EXPECT_EQ(std::vector<int>(ie, ie + 4), (std::vector<int>{2, 4, 3, 1}));
  real one[1] = {5};
  sort_index(1, one);
  EXPECT_EQ(one[0], 5.0f);
  const real m[4] = {1, 2, 3, 4};
  EXPECT_EQ(array_mean(4, m), 2.5f);
  EXPECT_TRUE(std::isnan(array_mean(0, m)));
  const real nan = std::numeric_limits<real>::quiet_NaN();
  EXPECT_TRUE(qel::isnan(nan));
  EXPECT_TRUE(isnan_copy(nan));
  EXPECT_FALSE(qel::isnan(1.0f));
  EXPECT_TRUE(isnan_r8(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(isnan_r8(0.0));
}

TEST(Numutil, MovingAverage) {
  real x[5] = {1, 2, 9, 4, 5};
  int w = 3;
  // Inner points become the mean of three neighbours, such as (1 + 2 + 9) / 3 = 4, while the end
  // points stay as they are because no symmetric window fits.
  smooth_moving_avg(1, w, 5, x);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(std::vector<real>(x, x + 5), (std::vector<real>{1, 4, 5, 6, 5}));
  real y[5] = {1, 2, 9, 4, 5};
  w = 4;
  smooth_moving_avg(1, w, 5, y);
  // An even window is raised to the next odd one and written back to the caller. Only the middle
  // point has room for five values, 21 / 5 = 4.2; its neighbours fall back to three.
  EXPECT_EQ(w, 5);
  EXPECT_EQ(y[0], 1.0f);
  EXPECT_EQ(y[1], 4.0f);
  EXPECT_NEAR(y[2], 4.2f, 1e-6);
  EXPECT_EQ(y[3], 6.0f);
  EXPECT_EQ(y[4], 5.0f);
  // A window longer than the series: the largest symmetric window at each point.
  real z[5] = {1, 2, 9, 4, 5};
  w = 99;
  smooth_moving_avg(1, w, 5, z);
  EXPECT_NEAR(z[2], 4.2f, 1e-6);
  EXPECT_EQ(z[1], 4.0f);
  // Two passes read only the previous pass.
  real p[5] = {1, 2, 9, 4, 5};
  w = 3;
  smooth_moving_avg(2, w, 5, p);
  // The first pass gives 1, 4, 5, 6, 5, and the second averages those.
  EXPECT_NEAR(p[1], (1.0f + 4.0f + 5.0f) / 3.0f, 1e-6);
  EXPECT_NEAR(p[2], 5.0f, 1e-6);
  real q[3] = {1, 5, 9};
  w = 3;
  smooth_moving_avg(0, w, 3, q);
  EXPECT_EQ(q[1], 5.0f);
}

TEST(Numutil, SmoothingOfDirectionsAndBoxes) {
  // Directions across the +-pi cut average through the components.
  real mag[3] = {1, 1, 1};
  real dir[3] = {3.0f, -3.0f, 3.0f};
  int w = 2;
  // A plain mean of 3, -3 and 3 would be 1, almost the opposite direction. Averaging the
  // components gives about 3.09, and the checks use the absolute value because either sign can
  // describe a direction near the cut.
  smooth_angles(1, w, 3, mag, dir);
  EXPECT_EQ(w, 3);
  EXPECT_NEAR(std::fabs(dir[1]), 3.0f, 0.2f);
  EXPECT_GT(std::fabs(dir[1]), 2.9f);
  real b[5] = {1, 2, 9, 4, 5};
  smooth_box_passes(1, 3, 5, b);
  EXPECT_NEAR(b[0], 1.5f, 1e-6);  // cut window at the ends
  EXPECT_NEAR(b[1], 4.0f, 1e-6);
  EXPECT_NEAR(b[4], 4.5f, 1e-6);
  real c[4] = {1, 2, 3, 4};
  smooth_box_passes(1, 2, 4, c);  // even window 2: x(i) and x(i+1)
  EXPECT_NEAR(c[0], 1.5f, 1e-6);
  EXPECT_NEAR(c[3], 4.0f, 1e-6);
  real d[4] = {1, 2, 3, 4};
  const real wts[3] = {1, 2, 1};
  smooth_weighted(3, wts, 4, d);
  EXPECT_NEAR(d[1], 2.0f, 1e-6);
  // The missing left neighbour is left out and the sum is divided by the remaining weights, 2 + 1,
  // not by the full 4.
  EXPECT_NEAR(d[0], (2 * 1.0f + 1 * 2.0f) / 3.0f, 1e-6);
}

TEST(Numutil, MeanDirectionAndRotation) {
  const real m1[1] = {2};
  const real d1[1] = {-1.5707964f};
  real mm = 0, md = 0;
  mean_direction(1, m1, d1, mm, md);
  EXPECT_NEAR(mm, 2.0f, 1e-6);
  // A negative direction comes back as its positive equivalent: -pi/2 becomes 3 pi/2.
  EXPECT_NEAR(md, 3.0f * 3.14159265f / 2.0f, 1e-5);
  const real m2[2] = {1, 1};
  const real d2[2] = {0.0f, 1.5707964f};
  mean_direction(2, m2, d2, mm, md);
  EXPECT_NEAR(md, 0.785398f, 1e-5);
  // The magnitude is the length of the mean vector (0.5, 0.5), about 0.707, not the mean of the
  // two magnitudes.
  EXPECT_NEAR(mm, std::sqrt(0.5f), 1e-6);

  real u[2] = {1, 0};
  real v[2] = {0, 2};
  // A positive angle in degrees turns the vectors clockwise: (1, 0) becomes (0, -1) and (0, 2)
  // becomes (2, 0).
  rotate_vectors(2, 90.0f, u, v);
  EXPECT_NEAR(u[0], 0.0f, 1e-6);
  EXPECT_NEAR(v[0], -1.0f, 1e-6);
  EXPECT_NEAR(u[1], 2.0f, 1e-6);
  EXPECT_NEAR(v[1], 0.0f, 1e-6);
  real u2[1] = {1.234f};
  real v2[1] = {5.678f};
  rotate_vectors(1, 0.00005f, u2, v2);
  // Rotating by this angle would change u by about 5e-6, well above float resolution at 1.234.
  // Exact equality therefore shows that such tiny angles are skipped.
  EXPECT_EQ(u2[0], 1.234f);
  EXPECT_EQ(v2[0], 5.678f);
}

TEST(Numutil, PrincipalAxesAndForchheimer) {
  const real u[4] = {1, -1, 2, -2};
  const real v[4] = {1, -1, 2, -2};
  const PrincipalAxes p = vector_principal_axes(4, u, v);
  EXPECT_NEAR(p.direction, 0.785398f, 1e-5);
  EXPECT_NEAR(p.direction_opposite, 0.785398f + 3.1415927f, 1e-5);
  EXPECT_NEAR(p.var_minor, 0.0f, 1e-5);
  // Each component has the variance 10 / 3, the sum of squares over n - 1. All points lie on the
  // line u = v, so the major axis carries both and the minor axis none.
  EXPECT_NEAR(p.var_major, 2.0f * 10.0f / 3.0f, 1e-5);
  EXPECT_NEAR(p.correlation, 1.0f, 1e-6);
  const ForchheimerCoefs f = forchheimer_fit_coefs(1.0f, 1.0f);
  EXPECT_NEAR(f.a, 0.00333f, 1e-9);
  EXPECT_NEAR(f.b, 0.194f, 1e-7);
  const ForchheimerCoefs g = forchheimer_porous_coefs(1e-6f, 9.81f, 0.1f, 0.5f);
  EXPECT_NEAR(g.a, 255.0 * 1e-6 * 0.5 / (std::pow(0.5, 3.7) * 9.81 * 0.01), 1e-6);
  EXPECT_NEAR(g.b, 2.0 * 0.5 / (9.81 * 0.125 * 0.1), 1e-4);
}

}  // namespace
}  // namespace qel
