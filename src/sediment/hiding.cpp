// Hiding and exposure: the factor on the critical stress of each size class that the bed
// mixture around it gives, rebuilt from the mixing layer at the start of every step.
#include <algorithm>
#include <cmath>

#include "records/sediment.h"
#include "sediment/transport.h"

namespace qel {

real hiding_egiazaroff(real dk, real dm) {
  const real r = 1.278753f / std::log10(19.0f * dk / dm);
  return r * r;
}

real hiding_parker(real dk, real d50, real m) { return std::pow(d50 / dk, m); }

namespace {

// Wu's hiding and exposure factor of class k among n classes; p(j) the fraction of class j.
template <class Fractions>
real wu_factor(int n, const real* d, int k, const Fractions& p, real m) {
  const real dk = d[k];
  real ph = 0.0f, pe = 0.0f;
  for (int j = 1; j <= n; ++j) {
    ph += p(j) * d[j] / (dk + d[j]);
    pe += p(j) * dk / (dk + d[j]);
  }
  return std::pow(ph / pe, m);
}

}  // namespace

real hiding_wu(int n, const real* d, int k, const real* p, real m) {
  return wu_factor(n, d, k, [p](int j) { return p[j]; }, m);
}

real hiding_ashida_michiue(real dk, real dm) {
  const real r = dk / dm;
  if (r < 0.4f) return r;
  const real x = 0.90309f / std::log10(19.0f * r);
  return x * x;
}

real hiding_hayashi(real dk, real dm) {
  const real r = dk / dm;
  if (r < 1.0f) return r;
  const real x = 0.90309f / std::log10(8.0f * r);
  return x * x;
}

void sed_hiding(SedRecord& s, int ncells) {
  const HidingFormula f = s.hiding_formula;
  if (f == HidingFormula::none || f == HidingFormula::unset || s.varsigma.empty()) return;
  const int n = ncells;
  const int ns = s.nsed;
  const real lo = s.hiding_min, hi = s.hiding_max, coef = s.hiding_coef;
  // The class diameters 1-based; a cell's fractions are read in place, for every class.
  const real* d = s.diam.data() - 1;
  const int nsp = s.pbk.size2();
  for (int i = 1; i <= n; ++i) {
    auto p = [&s, i](int k) { return s.pbk(i, k, 1); };
    real dm = 0.0f;
    for (int k = 1; k <= nsp; ++k) dm += d[k] * p(k);
    for (int k = 1; k <= ns; ++k) {
      real x = 1.0f;
      switch (f) {
        case HidingFormula::egiazaroff: x = hiding_egiazaroff(d[k], dm); break;
        case HidingFormula::parker: x = hiding_parker(d[k], s.d50[i], coef); break;
        case HidingFormula::wu: x = wu_factor(std::min(ns, nsp), d, k, p, coef); break;
        case HidingFormula::ashida_michiue: x = hiding_ashida_michiue(d[k], dm); break;
        default: x = hiding_hayashi(d[k], dm); break;
      }
      // fmax/fmin: an infinite or undefined raw factor ends at a bound, as the clamp means.
      s.varsigma(i, k) = std::fmax(std::fmin(x, hi), lo);
    }
  }
}

}  // namespace qel
