// Total-load correction factors: the two tables of the suspended-load factor (exponential
// and Rouse concentration profiles), their bilinear look-up, and the per-cell factors.
//
// Each table value is the ratio of the transport-weighted to the plain depth mean of a
// logarithmic velocity profile over a concentration profile c(eta), eta = z / h from
// a = 30 z0 / h to 1:
//   B(x, y) = int_a^1 ln(eta / x) c(eta) deta / ((L - 1) int_a^1 c(eta) deta),  L = ln(1 / x),
// with c = exp(-Pe eta) (exponential) or ((1 - eta) / eta)^Z (Rouse). The integrals are
// done once in double; the result is then corrected to pass through the published values
// of a few rows and columns (the residuals interpolated bilinearly in ln x and ln y).
#include <algorithm>
#include <cmath>

#include "core/numutil.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "sediment/formulas.h"
#include "records/sediment.h"
#include "sediment/transport.h"
#include "wave_formulas/formulas.h"

namespace qel {

namespace {

constexpr int kNx = 120, kNy = 100;
constexpr double kX0 = 1e-4, kDx = 1e-4;

// The exponential profile's table runs along the Peclet number, the Rouse profile's along
// the Rouse number.
double y0_of(BtkMethod method) { return method == BtkMethod::exponential ? 0.01 : 0.001; }
double dy_of(BtkMethod method) { return method == BtkMethod::exponential ? 1.01 : 0.05; }
double x_of(int r) { return kX0 + kDx * (r - 1); }
double y_of(BtkMethod method, int c) { return y0_of(method) + dy_of(method) * (c - 1); }

// The published values: rows 1, 10, 60, 120 at the columns 1, 2, 11, 51, 100.
constexpr int kRows[4] = {1, 10, 60, 120};
constexpr int kCols[5] = {1, 2, 11, 51, 100};
constexpr double kTelling[2][4][5] = {
    {{0.999, 0.966, 0.763, 0.565, 0.492},
     {1.0, 0.980, 0.771, 0.633, 0.601},
     {1.0, 1.0, 0.917, 0.846, 0.835},
     {1.0, 1.0, 1.0, 1.0, 0.999}},
    {{0.998, 0.988, 0.844, 0.422, 0.414},
     {1.0, 1.0, 0.906, 0.645, 0.595},
     {1.0, 1.0, 1.0, 0.904, 0.864},
     {1.0, 1.0, 1.0, 1.0, 1.0}}};

double clamp_table(double v) { return std::min(std::max(v, 0.1), 1.0); }

// Exponential profile in closed form.
double profile_exponential(double x, double pe) {
  const double L = std::log(1.0 / x);
  const double a = 30.0 * x;
  const double ea = std::exp(-a * pe), e1 = std::exp(-pe);
  const double num = std::log(30.0) * ea - L * e1 + expint_e1_double(a * pe) - expint_e1_double(pe);
  return num / ((L - 1.0) * (ea - e1));
}

// Rouse profile: Simpson's rule in s = ln(eta) over [ln a, 0], where the profile's growth
// towards the bed is steep in eta and smooth in s.
double profile_rouse(double x, double z) {
  const double L = std::log(1.0 / x);
  const double sa = std::log(30.0 * x);
  constexpr int kN = 600;  // even
  const double hs = -sa / kN;
  double num = 0.0, den = 0.0;
  for (int j = 0; j <= kN; ++j) {
    const double s = sa + j * hs;
    const double eta = std::exp(s);
    const double c = j == kN ? 0.0 : std::pow((1.0 - eta) / eta, z) * eta;  // deta = eta ds
    const double wgt = (j == 0 || j == kN) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
    num += wgt * c * (s + L);  // ln(eta / x) = s + L
    den += wgt * c;
  }
  return num / ((L - 1.0) * den);
}

// Position of v among the published axis values (ascending), as an index and a weight in
// the logarithm; constant beyond the ends.
void bracket(const double* axis, int n, double v, int& j, double& w) {
  if (v <= axis[0]) {
    j = 0;
    w = 0.0;
    return;
  }
  if (v >= axis[n - 1]) {
    j = n - 2;
    w = 1.0;
    return;
  }
  j = 0;
  while (j < n - 2 && v > axis[j + 1]) ++j;
  w = (std::log(v) - std::log(axis[j])) / (std::log(axis[j + 1]) - std::log(axis[j]));
}

}  // namespace

void sedtable_init(SedRecord& s, BtkMethod method) {
  s.sedtable_method = method;
  Array2<real>& t = s.sedtable;
  t.assign(kNx, kNy, 1.0f);
  static thread_local std::vector<double> raw;
  raw.assign(static_cast<std::size_t>(kNx) * kNy, 0.0);
  auto at = [](int r, int c) { return static_cast<std::size_t>(r - 1) * kNy + static_cast<std::size_t>(c - 1); };
  for (int r = 1; r <= kNx; ++r)
    for (int c = 1; c <= kNy; ++c) {
      const double x = x_of(r), y = y_of(method, c);
      raw[at(r, c)] = clamp_table(method == BtkMethod::exponential ? profile_exponential(x, y) : profile_rouse(x, y));
    }
  // Residuals at the published points, spread bilinearly in ln x and ln y.
  double res[4][5];
  double xa[4], ya[5];
  for (int a = 0; a < 4; ++a) xa[a] = x_of(kRows[a]);
  for (int b = 0; b < 5; ++b) ya[b] = y_of(method, kCols[b]);
  const auto& telling = kTelling[method == BtkMethod::exponential ? 0 : 1];
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 5; ++b) res[a][b] = telling[a][b] - raw[at(kRows[a], kCols[b])];
  for (int r = 1; r <= kNx; ++r) {
    int ja;
    double wa;
    bracket(xa, 4, x_of(r), ja, wa);
    for (int c = 1; c <= kNy; ++c) {
      int jb;
      double wb;
      bracket(ya, 5, y_of(method, c), jb, wb);
      const double corr = (1 - wa) * ((1 - wb) * res[ja][jb] + wb * res[ja][jb + 1]) +
                          wa * ((1 - wb) * res[ja + 1][jb] + wb * res[ja + 1][jb + 1]);
      t(r, c) = static_cast<real>(clamp_table(raw[at(r, c)] + corr));
    }
  }
}

real sedtable_lookup(const Array2<real>& t, BtkMethod method, real x, real y) {
  const real y0 = static_cast<real>(y0_of(method)), dy = static_cast<real>(dy_of(method));
  const real a = (x - 1e-4f) / 1e-4f + 1.0f;
  const real b = (y - y0) / dy + 1.0f;
  // Cell and weight along one axis: the clamped cell, the fractional part of the unclamped
  // position; a value that is not finite takes the last entry.
  auto cell = [](real pos, int nmax, int& i, real& w) {
    if (!std::isfinite(pos)) {
      i = nmax - 1;
      w = 1.0f;
      return;
    }
    const real pc = std::min(std::max(pos, 1.0f), static_cast<real>(nmax));
    i = std::min(static_cast<int>(pc), nmax - 1);
    w = pos - std::floor(pos);
  };
  int i, j;
  real wa, wb;
  cell(a, kNx, i, wa);
  cell(b, kNy, j, wb);
  return (t(i, j) * (1.0f - wa) + t(i + 1, j) * wa) * (1.0f - wb) +
         (t(i, j + 1) * (1.0f - wa) + t(i + 1, j + 1) * wa) * wb;
}

void sed_correction_factors(SedRecord& s, int n, const HydroRecord& hydro, const FricRecord& fr) {
  const BtkMethod method = s.btk_method;
  if (method == BtkMethod::constant || s.sedtable.empty()) return;
  const FlowState& f = hydro.flow;
  const int ns = s.nsed;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) {
      for (int k = 1; k <= ns; ++k) {
        s.btk(i, k) = 1.0f;
        s.bsk(i, k) = 1.0f;
      }
      continue;
    }
    const real uv = f.uv[i];
    const real x = roughness_length_from_drag(fr.uelwc[i], uv, fr.cfrict[i]);
    const real r = std::min(0.05f * std::pow(s.d50[i], 1.0f / 6.0f) / fr.mannings_n[i], 1.0f);
    const real tau_g = r * std::sqrt(r) * fr.taub[i];
    for (int k = 1; k <= ns; ++k) {
      real bsk;
      real ub = bedload_velocity(tau_g, s.taucr_k[k], s.diam[k], s.sgd_gprime);
      if (method == BtkMethod::exponential) {
        const real eps = std::max(s.eps_ik(i, k), 1e-6f);
        bsk = sedtable_lookup(s.sedtable, BtkMethod::exponential, x, f.h[i] * s.wsfall[k] / eps);
      } else {
        bsk = sedtable_lookup(s.sedtable, BtkMethod::rouse, x, s.wsfall[k] / (0.4f * fr.ustar[i]));
        ub = std::max(std::min(ub, uv), 1e-20f);
      }
      const real betab = std::min(std::max(ub / std::max(uv, 1e-6f), 0.2f), 1.0f);
      const real rs = s.rsk(i, k);
      s.bsk(i, k) = bsk;
      s.btk(i, k) = std::min(std::max(1.0f / (rs / bsk + (1.0f - rs) / betab), 0.1f), 1.0f);
    }
  }
}

}  // namespace qel
