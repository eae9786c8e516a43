// Numerical utilities, in the model's 32-bit arithmetic.
#include "core/numutil.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qel {

// Evaluates scalar functions by iteration, series or closed formula, and sorts, averages, smooths
// and rotates arrays in place or into reference arguments. The functions keep no state between
// calls. The exponential integrals choose among ei_positive, e1_series and e1_fraction by the sign
// and size of the argument. smooth_moving_avg and smooth_angles share moving_avg_passes, while
// lognormal_quantile rests on erf_inverse and beta_function on log_gamma. Several reference
// arguments are both input and output, so callers must set them again before a repeated call.
void secant_solve(const SecantFunction& f, real target, real param, real x[3], real r[2], real& tol_x,
                  real& tol_r, int& iterations) {
  // The caller supplies two starting guesses in x[0] and x[1]; x[2] is output. tol_x, tol_r and
  // iterations come in as limits and are overwritten at the end.
  r[0] = target - f(param, x[0]);
  r[1] = target - f(param, x[1]);
  real step = 0.0f;
  int count = 1;
  if (iterations >= 1) {
    count = iterations + 1;  // when the loop runs out
    for (int k = 1; k <= iterations; ++k) {
      if (r[0] == r[1]) {
        // No secant through two equal residuals: it would divide by zero.
        x[2] = x[1];
        step = 0.0f;
        count = k;
        break;
      }
      // With f = 2x, target 10 and guesses 1 and 2, the residuals are 8 and 6, and x[2] = 2 + 1 *
      // 6 / 2 = 5, the exact root.
      x[2] = x[1] - (x[0] - x[1]) * r[1] / (r[0] - r[1]);
      step = std::fabs(x[1] - x[2]);
      // This exit comes before the shift, so the returned r[1] belongs to x[1] and not to the
      // newer x[2].
      if (step < tol_x) {
        count = k;
        break;
      }
      x[0] = x[1];
      x[1] = x[2];
      r[0] = r[1];
      r[1] = target - f(param, x[1]);
      if (std::fabs(r[1]) < tol_r) {
        count = k;
        break;
      }
    }
  }
  tol_x = step;
  tol_r = r[1];
  iterations = count;
}

ForchheimerCoefs forchheimer_fit_coefs(real d, real n) {
  ForchheimerCoefs c;
  c.a = 0.00333f * std::pow(d, -1.5f) * std::pow(n, 0.06f);
  c.b = 0.194f * std::pow(d, -1.265f) * std::pow(n, -1.14f);
  return c;
}

ForchheimerCoefs forchheimer_porous_coefs(real nu, real g, real d, real n) {
  ForchheimerCoefs c;
  // Both coefficients fall to zero at n = 1. n, g and d must be non-zero because they divide.
  c.a = 255.0f * nu * (1.0f - n) / (std::pow(n, 3.7f) * g * d * d);
  c.b = 2.0f * (1.0f - n) / (g * n * n * n * d);
  return c;
}

real lognormal_pdf(real x, real mu, real sigma) {
  // x must be positive for the logarithm and sigma non-zero. The factor 2.5066283 below is sqrt(2
  // pi).
  const real z = (std::log(x) - mu) / sigma;
  return std::exp(-0.5f * z * z) / (x * sigma * 2.5066283f);
}

real erf_inverse(real x) {
  const real a = 0.140012f;
  const real L = std::log(1.0f - x * x);
  // 4.546894 is 2 / (pi a), so it must change together with a.
  const real c = 4.546894f + L / 2.0f;
  // L depends on x squared and has lost the sign; sgn restores it and makes x = 0 give exactly 0.
  const real sgn = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
  return sgn * std::sqrt(std::sqrt(c * c - L / a) - c);
}

real lognormal_quantile(real p, real mu, real sigma) {
  // The minus sign matches the argument 1 - 2p, which falls as p rises. At p = 0.5 the argument is
  // 0 and the result is the median, exp(mu).
  return std::exp(mu - 1.4142135f * sigma * erf_inverse(1.0f - 2.0f * p));
}

real erf_series(real x) {
  // The series' stopping test assumes x > 0; erf is odd.
  if (x < 0.0f) return -erf_series(-x);
  if (x > 3.0f) return 1.0f;
  const real b = 2.0f * x / 1.7724539f;
  // The sum is multiplied by b at the end, so dividing by b here makes the cut-off about 1e-4 in
  // the result. At x = 0 the tolerance is infinite, the first term stops the loop and the result
  // is 0.
  const real tol = 0.0001f / b;
  real s = 1.0f;
  real t = 1.0f;
  const real x2 = x * x;
  for (int k = 1; k <= 40; ++k) {
    // Builds each term from the one before: x^2 / 3 for k = 1, then x^4 / 10 for k = 2. The sign
    // is applied separately below.
    t = t * static_cast<real>(2 * k - 1) * x2 / static_cast<real>(k * (2 * k + 1));
    if (std::fabs(t) <= tol) break;
    s = (k % 2 == 1) ? s - t : s + t;
  }
  return std::min(1.0f, b * s);
}

// The exponential integrals are summed in double precision and returned in the model's
// precision: their series cancel (at E1(10) terms of 1e3 leave 4e-6), which 32-bit sums do
// not survive. Series below 1 (E1) or up to 40 (Ei, whose terms do not cancel), continued
// fraction or asymptotic series above.

namespace {

constexpr double kEuler = 0.57721566490153286;

// Ei(x) for x > 0.
double ei_positive(double x) {
  if (x <= 40.0) {
    double sum = 0.0, term = 1.0;
    for (int k = 1; k <= 200; ++k) {
      // term holds x^k / k! and add divides by k once more; that second division must not feed
      // back into term.
      term *= x / k;
      const double add = term / k;
      sum += add;
      if (add < 1e-17 * sum) break;
    }
    return kEuler + std::log(x) + sum;
  }
  // Asymptotic series with terms k! / x^k. They shrink only while k < x; with x above 40 and 20
  // terms, each is at most half the one before.
  double sum = 1.0, term = 1.0;
  for (int k = 1; k <= 20; ++k) {
    term *= k / x;
    sum += term;
  }
  return std::exp(x) / x * sum;
}

// E1 by its power series, -gamma - ln z - sum (-z)^k / (k k!); T is double or complex.
template <class T>
T e1_series(T z) {
  T sum(0.0), term(1.0);
  for (int k = 1; k <= 1000; ++k) {
    term *= -z / static_cast<double>(k);
    const T add = term / static_cast<double>(k);
    sum += add;
    if (std::abs(add) < 1e-17 * std::abs(sum)) break;
  }
  // For complex z the logarithm picks the branch: z = -1 + 0i gives an imaginary part of -pi.
  return -kEuler - std::log(z) - sum;
}

// E1 by its continued fraction (modified Lentz), e^-z / (z + 1 - 1 / (z + 3 - 4 / (z + 5 - ...))).
template <class T>
T e1_fraction(T z) {
  // c starts huge so that an / c vanishes in the first turn and c becomes b. h gathers the product
  // of the correction factors.
  T b = z + 1.0, c = 1.0 / 1e-300, d = 1.0 / b, h = d;
  for (int i = 1; i <= 5000; ++i) {
    const double an = -static_cast<double>(i) * i;
    b += 2.0;
    d = 1.0 / (an * d + b);
    c = b + an / c;
    const T del = c * d;
    h *= del;
    // For a real argument this holds only when del is exactly 1, since the nearest doubles lie
    // further away than 1e-16.
    if (std::abs(del - 1.0) < 1e-16) break;
  }
  return h * std::exp(-z);
}

}  // namespace

double expint_e1_double(double x) {
  // Written as a negation so that NaN also gives HUGE_VAL.
  if (!(x > 0.0)) return HUGE_VAL;
  return x <= 1.0 ? e1_series(x) : e1_fraction(x);
}

real expint_ei(real x) {
  if (x == 0.0f) return -1e25f;
  const double xd = x;
  return static_cast<real>(xd > 0.0 ? ei_positive(xd) : -expint_e1_double(-xd));
}

real expint_e1(real x) {
  if (x == 0.0f) return 1e30f;
  const double xd = x;
  // The real part of E1 on the negative axis is -Ei(|x|).
  return static_cast<real>(xd > 0.0 ? expint_e1_double(xd) : -ei_positive(-xd));
}

std::complex<float> expint_e1_complex(std::complex<float> zf) {
  using C = std::complex<double>;
  const C z(zf.real(), zf.imag());
  const double az = std::abs(z);
  if (az == 0.0) return {1e30f, 0.0f};
  // Near the negative real axis the series' terms keep one sign and the continued fraction
  // converges slowly; elsewhere above 1 the continued fraction.
  const bool series = az <= 1.0 || (z.real() < 0.0 && std::fabs(z.imag()) <= -z.real());
  const C e1 = series ? e1_series(z) : e1_fraction(z);
  return {static_cast<float>(e1.real()), static_cast<float>(e1.imag())};
}

real log_gamma(real x) {
  static const real c[6] = {76.18009172947146f,   -86.50532032941677f,   24.01409824083091f,
                            -1.231739572450155f,  0.1208650973866179e-2f, -0.5395239384953e-5f};
  real ser = 0.0f;
  for (int j = 1; j <= 6; ++j) ser += c[j - 1] / (x + static_cast<real>(j));
  // The series approximates Gamma(x + 1); dividing by x inside the logarithm brings it back to
  // Gamma(x).
  return (x + 0.5f) * std::log(x + 5.5f) - (x + 5.5f) + std::log(2.5066283f * (1.0f + ser) / x);
}

// Adding logarithms avoids overflow in between: Gamma(40) is about 2e46, beyond 32-bit range,
// although B(40, 2) is small.
real beta_function(real a, real b) { return std::exp(log_gamma(a) + log_gamma(b) - log_gamma(a + b)); }

// Equal values may change their relative order, since a swap can carry one past another: {2, 2, 1}
// becomes {1, 2, 2} with index {3, 2, 1}.
void sort_index(int n, real* values, int* index) {
  std::vector<int> idx(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int k = 0; k < n; ++k) idx[static_cast<std::size_t>(k)] = k + 1;
  for (int i = 0; i < n - 1; ++i) {
    int j = i;
    for (int k = i + 1; k < n; ++k)
      if (values[k] < values[j]) j = k;
    if (j != i) {
      std::swap(values[i], values[j]);
      std::swap(idx[static_cast<std::size_t>(i)], idx[static_cast<std::size_t>(j)]);
    }
  }
  if (index)
    for (int k = 0; k < n; ++k) index[k] = idx[static_cast<std::size_t>(k)];
}

real array_mean(int n, const real* values) {
  real s = 0.0f;
  for (int i = 0; i < n; ++i) s += values[i];
  return s / static_cast<real>(n);
}

// NaN is the one value unequal to itself. This relies on IEEE comparisons, which fast-math
// compiler options may remove.
bool isnan(real x) { return x != x; }
bool isnan_copy(real x) { return x != x; }
bool isnan_r8(double x) { return x != x; }

namespace {

/// One or more passes of the symmetric moving average; h is the half window.
void moving_avg_passes(int passes, int h, int n, real* x) {
  if (n <= 0 || passes < 1) return;
  // A negative half window counts as 0, which leaves the values as they are.
  if (h < 0) h = 0;
  // A pass reads x and writes y, so its averages do not mix in values already smoothed; the copy
  // back feeds the next pass.
  std::vector<real> y(static_cast<std::size_t>(n));
  for (int p = 0; p < passes; ++p) {
    for (int i = 1; i <= n; ++i) {
      // The window stays centred by shrinking on both sides: with n = 5 and h = 2, k runs 0, 1, 2,
      // 1, 0. The first and last values therefore stay unchanged.
      const int k = std::min({i - 1, n - i, h});
      real s = 0.0f;
      for (int j = i - k; j <= i + k; ++j) s += x[j - 1];
      y[static_cast<std::size_t>(i - 1)] = s / static_cast<real>(2 * k + 1);
    }
    std::copy(y.begin(), y.end(), x);
  }
}

}  // namespace

void smooth_moving_avg(int passes, int& window, int n, real* x) {
  if (window % 2 == 0) window += 1;
  moving_avg_passes(passes, (window - 1) / 2, n, x);
}

// Averaging components avoids the jump at a full turn: equal vectors at 350 and 10 degrees average
// to 0, not 180. Magnitudes shrink where directions differ.
void smooth_angles(int passes, int& window, int n, real* magnitude, real* direction) {
  if (window % 2 == 0) window += 1;
  const int h = (window - 1) / 2;
  std::vector<real> X(static_cast<std::size_t>(n > 0 ? n : 0));
  std::vector<real> Y(X.size());
  for (int i = 0; i < n; ++i) {
    X[static_cast<std::size_t>(i)] = magnitude[i] * std::cos(direction[i]);
    Y[static_cast<std::size_t>(i)] = magnitude[i] * std::sin(direction[i]);
  }
  moving_avg_passes(passes, h, n, X.data());
  moving_avg_passes(passes, h, n, Y.data());
  for (int i = 0; i < n; ++i) {
    const real xs = X[static_cast<std::size_t>(i)];
    const real ys = Y[static_cast<std::size_t>(i)];
    magnitude[i] = std::sqrt(xs * xs + ys * ys);
    // Directions come back in -pi to pi whatever range they had, even when passes < 1, because the
    // conversion still takes place.
    direction[i] = std::atan2(ys, xs);
  }
}

void smooth_box_passes(int passes, int window, int n, real* x) {
  if (n <= 0 || passes < 1) return;
  const bool odd = window % 2 != 0;
  // An even window reaches one point further ahead than back: 4 covers i - 1 to i + 2, while 5
  // covers i - 2 to i + 2. Near the ends the span becomes one-sided: for i = 1 a window of 5
  // averages points 1 to 3, if n allows.
  const int h = odd ? (window - 1) / 2 : window / 2;
  std::vector<real> y(static_cast<std::size_t>(n));
  for (int p = 0; p < passes; ++p) {
    for (int i = 1; i <= n; ++i) {
      const int lo = std::max(1, odd ? i - h : i - h + 1);
      const int hi = std::min(n, i + h);
      real s = 0.0f;
      for (int j = lo; j <= hi; ++j) s += x[j - 1];
      y[static_cast<std::size_t>(i - 1)] = s / static_cast<real>(hi - lo + 1);
    }
    std::copy(y.begin(), y.end(), x);
  }
}

void smooth_weighted(int m, const real* w, int n, real* x) {
  if (n <= 0 || m <= 0) return;
  const int g = m / 2;
  std::vector<real> y(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    real s = 0.0f;
    real sw = 0.0f;
    for (int j = 1; j <= m; ++j) {
      // Weights run against the index: with m = 3, w[0] applies to point i + 1, w[1] to i and w[2]
      // to i - 1. The order matters for asymmetric weights.
      const int at = i + g - j + 1;
      if (at < 1 || at > n) continue;
      s += w[j - 1] * x[at - 1];
      // Dividing by the weights actually used corrects for points cut off at the ends, so w need
      // not sum to 1, but no such partial sum may be zero.
      sw += w[j - 1];
    }
    y[static_cast<std::size_t>(i - 1)] = s / sw;
  }
  std::copy(y.begin(), y.end(), x);
}

void mean_direction(int n, const real* magnitude, const real* direction, real& mean_magnitude, real& mean_dir) {
  real sx = 0.0f;
  real sy = 0.0f;
  for (int i = 0; i < n; ++i) {
    sx += magnitude[i] * std::cos(direction[i]);
    sy += magnitude[i] * std::sin(direction[i]);
  }
  const real X = sx / static_cast<real>(n);
  const real Y = sy / static_cast<real>(n);
  mean_magnitude = std::sqrt(X * X + Y * Y);
  mean_dir = std::atan2(Y, X);
  // atan2 gives -pi to pi; a full turn is added to negative angles, so -pi/2 becomes 3 pi/2.
  if (mean_dir < 0.0f) mean_dir += 6.2831855f;
}

void rotate_vectors(int n, real angle_deg, real* u, real* v) {
  if (std::fabs(angle_deg) < 0.0001f) return;
  const real c = std::cos(0.017453292f * angle_deg);
  const real s = std::sin(0.017453292f * angle_deg);
  for (int i = 0; i < n; ++i) {
    // Both components are saved first because v[i] needs the old u[i]. The axes turn, not the
    // vector: at 90 degrees (1, 0) becomes (0, -1).
    const real ui = u[i];
    const real vi = v[i];
    u[i] = c * ui + s * vi;
    v[i] = c * vi - s * ui;
  }
}

PrincipalAxes vector_principal_axes(int n, const real* u, const real* v) {
  PrincipalAxes p;
  real su = 0.0f;
  real sv = 0.0f;
  for (int i = 0; i < n; ++i) {
    su += u[i];
    sv += v[i];
  }
  const real ub = su / static_cast<real>(n);
  const real vb = sv / static_cast<real>(n);
  real suu = 0.0f;
  real svv = 0.0f;
  real suv = 0.0f;
  for (int i = 0; i < n; ++i) {
    const real du = u[i] - ub;
    const real dv = v[i] - vb;
    suu += du * du;
    svv += dv * dv;
    suv += du * dv;
  }
  // Sample variances divide by n - 1, so at least two vectors are needed.
  const real m = static_cast<real>(n - 1);
  suu /= m;
  svv /= m;
  suv /= m;
  // atan2 keeps the quadrant of the doubled angle, so the result is the major axis and not the
  // minor: with suv = 0 and svv > suu it gives pi/2.
  p.direction = 0.5f * std::atan2(2.0f * suv, suu - svv);
  p.direction_opposite = p.direction + 3.1415927f;
  // The two variances are the eigenvalues of the 2 x 2 covariance matrix; root is their
  // difference.
  const real root = std::sqrt((suu - svv) * (suu - svv) + 4.0f * suv * suv);
  p.var_major = (suu + svv + root) / 2.0f;
  p.var_minor = (suu + svv - root) / 2.0f;
  // A component that does not vary has zero variance and makes this NaN.
  p.correlation = suv / (std::sqrt(suu) * std::sqrt(svv));
  return p;
}

}  // namespace qel
