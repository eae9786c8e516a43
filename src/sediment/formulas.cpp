// Sediment property formulas, each evaluated once per call in 32-bit arithmetic.
#include "sediment/formulas.h"

#include <algorithm>
#include <cmath>

namespace qel {

// Each class gets the geometric mean of its two limits, so limits of 1 and 4 give 2, not 2.5.
// Class n reads entry n + 1 of dlim.
void sed_class_diameters(int n, const Array1<real>& dlim, Array1<real>& d) {
  for (int k = 1; k <= n; ++k) d[k] = std::sqrt(dlim[k] * dlim[k + 1]);
}

real fallvel_soulsby(real nu, real d, real dstar, real c) {
  const real a = std::pow(1.0f - c, 4.7f);
  // Since 10.36 squared is 107.3296, the bracket falls to zero with dstar. A concentration above
  // zero lowers a, and with it the velocity.
  return nu / d * (std::sqrt(107.3296f + 1.049f * a * dstar * dstar * dstar) - 10.36f);
}

real fallvel_wu_wang(real nu, real sf, real d, real dstar) {
  const real mm = 53.5f * std::exp(-0.65f * sf);
  const real nn = 5.65f * std::exp(-2.5f * sf);
  const real ex = 0.7f + 0.9f * sf;
  const real x = 1.333333f * nn * dstar * dstar * dstar / (mm * mm);
  return mm * nu / (nn * d) * std::pow(std::sqrt(0.25f + std::pow(x, 1.0f / ex)) - 0.5f, ex);
}

real shields_crit_soulsby(real dstar) {
  return 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
}

real shields_crit_by_dstar(real dstar) {
  // The tests run upward, so each one needs only its upper bound, and a value on a bound goes to
  // the next range. For dstar = 5 the second line gives about 0.054.
  if (dstar < 1.5f) return 0.126f * std::pow(dstar, -0.44f);
  if (dstar < 10.0f) return 0.131f * std::pow(dstar, -0.55f);
  if (dstar < 20.0f) return 0.0685f * std::pow(dstar, -0.27f);
  if (dstar < 40.0f) return 0.0173f * std::pow(dstar, 0.19f);
  if (dstar < 150.0f) return 0.0115f * std::pow(dstar, 0.3f);
  return 0.052f;
}

real slope_factor_dey(real sl, real st, real tan_repose) {
  // Beyond the angle of repose a base turns negative: the factor is 0 there, not undefined.
  const real up = std::max(1.0f + sl / tan_repose, 0.0f);
  // The absolute value makes both cross-slope directions count alike. With tan_repose 0.6, sl =
  // -0.3 and st = 0, up is 0.5 and the factor about 0.59.
  const real side = std::max(1.0f - std::fabs(st) / tan_repose, 0.0f);
  return std::pow(up, 0.75f) * std::pow(side, 0.37f);
}

real adapt_coef_armanini(real h, real d90, real ws, real ustar, real sqrt_grav) {
  const real a = 33.0f / std::exp(1.0f + 0.4f * 18.0f * std::log(4.0f * h / d90) / sqrt_grav);
  const real alpha = 1.0f / (a + (1.0f - a) * std::exp(-1.5f * std::pow(a, -0.1667f) * ws / ustar));
  return std::min(std::max(alpha, 0.1f), 30.0f);
}

real adapt_coef_lin(real ws, real ustar) {
  // At ws = 0.4 ustar the logarithm is zero and the result is 3.25.
  return std::min(std::max(3.25f + 0.55f * std::log(ws / (0.4f * ustar)), 0.1f), 30.0f);
}

real adapt_time_gallappatti(real h, real u, real ws, real ustar) {
  const real ur = ustar / u;
  const real w = ws / ustar;
  const real e = (1.547f - 20.12f * ur) * w * w * w + (326.832f * std::pow(ur, 2.2047f) - 0.2f) * w * w +
                 (0.1385f * std::log(ur) - 6.4061f) * w + 0.5467f * ur + 2.1963f;
  return std::max(h / ustar * std::exp(e), 0.2f);
}

real bedload_velocity(real tau, real taucr, real d, real gprime) {
  // Below the threshold the excess is negative and its root undefined; the floor leaves a tiny
  // positive velocity instead.
  return 1.64f * std::sqrt(gprime * d * std::max(tau / taucr - 1.0f, 1e-15f));
}

}  // namespace qel
