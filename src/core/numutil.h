// Numerical utilities: secant root finder, special functions, index sort,
// mean, NaN tests, moving-average smoothing of series and directions, mean direction,
// rotation of vector components, porous-media resistance formulas. 32-bit reals unless
// stated. Arrays are passed as a count n and a pointer to element 1 (values[0] is the
// first value), so Array1::data(), std::vector::data() and plain arrays all serve.
#pragma once

#include <complex>
#include <functional>

#include "core/types.h"

namespace qel {

/// f(param, x) of secant_solve.
using SecantFunction = std::function<real(real param, real x)>;

/// Finds x with f(param, x) = target. x[0..2] hold the iterates x(1..3), r[0..1] the residuals r(1..2).
/// On return: x[2] the newest estimate, tol_x the last step, tol_r the last r(2) (signed),
/// iterations the count (iterations + 1 when the loop ran out). Stops also when
/// r(1) = r(2) (no secant; x(3) = x(2), step 0).
void secant_solve(const SecantFunction& f, real target, real param, real x[3], real r[2],
                  real& tol_x, real& tol_r, int& iterations);

struct ForchheimerCoefs {
  real a = 0;
  real b = 0;
};
/// a = 0.00333 d^-1.5 n^0.06, b = 0.194 d^-1.265 n^-1.14 (d diameter, n porosity); offered.
ForchheimerCoefs forchheimer_fit_coefs(real d, real n);
/// a = 255 nu (1-n) / (n^3.7 g d^2), b = 2 (1-n) / (g n^3 d); offered.
ForchheimerCoefs forchheimer_porous_coefs(real nu, real g, real d, real n);

/// Lognormal density of x with mean mu and standard deviation sigma of ln x.
real lognormal_pdf(real x, real mu, real sigma);
/// Closed-form approximation of erf^-1(x), x in (-1, 1); offered.
real erf_inverse(real x);
/// The value with cumulative probability p of the lognormal distribution (mu, sigma).
real lognormal_quantile(real p, real mu, real sigma);
/// erf(x) by its series (1 above x = 3); erf(-x) = -erf(x).
real erf_series(real x);
/// Exponential integral Ei(x), to 1e-6 relative; x = 0 gives -1e25, x < 0 gives -E1(-x); offered.
real expint_ei(real x);
/// Exponential integral E1(x), to 1e-6 relative; 0 gives 1e30, x < 0 the real part -Ei(-x).
real expint_e1(real x);
/// E1(z) for complex z, to 1e-6 relative (principal branch; -i pi on the negative real axis); offered.
std::complex<float> expint_e1_complex(std::complex<float> z);
/// E1(x) for x > 0 in double (HUGE_VAL otherwise).
double expint_e1_double(double x);
/// ln Gamma(x), x > 0 (Lanczos, six coefficients); offered.
real log_gamma(real x);
/// B(a, b) = exp(ln G(a) + ln G(b) - ln G(a + b)).
real beta_function(real a, real b);

/// Sorts values[0..n-1] ascending in place (selection sort, the first of equal values
/// taken); index (when given) receives the 1-based initial position of each value.
void sort_index(int n, real* values, int* index = nullptr);
/// Mean of values[0..n-1] in 32-bit arithmetic (n = 0: NaN).
real array_mean(int n, const real* values);
/// x != x.
bool isnan(real x);
bool isnan_copy(real x);
bool isnan_r8(double x);

/// Moving average with a symmetric window shrinking at the ends; an even window is made
/// odd (window + 1) and written back. passes < 1: nothing.
void smooth_moving_avg(int passes, int& window, int n, real* x);
/// Smooths vectors given by magnitude and direction (radians) through their components.
void smooth_angles(int passes, int& window, int n, real* magnitude, real* direction);
/// Box smoothing with the window cut off at the ends; offered.
void smooth_box_passes(int passes, int window, int n, real* x);
/// One pass of weighted smoothing with weights w[0..m-1]; offered.
void smooth_weighted(int m, const real* w, int n, real* x);
/// Mean vector of n vectors: magnitude and direction in [0, 2 pi).
void mean_direction(int n, const real* magnitude, const real* direction, real& mean_magnitude,
                    real& mean_dir);
/// Components on axes turned counter-clockwise by angle_deg (degrees); nothing when
/// |angle| < 0.0001.
void rotate_vectors(int n, real angle_deg, real* u, real* v);

struct PrincipalAxes {
  real direction = 0;           ///< major-axis direction (radians)
  real direction_opposite = 0;  ///< direction + pi
  real var_major = 0;
  real var_minor = 0;
  real correlation = 0;
};
/// Principal axes of n vectors (u, v); offered.
PrincipalAxes vector_principal_axes(int n, const real* u, const real* v);

}  // namespace qel
