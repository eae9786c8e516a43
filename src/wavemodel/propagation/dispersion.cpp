// Dispersion relation with currents: explicit still-water start, Newton iteration on the
// Doppler-shifted relation, and the no-current fallback.
#include "wavemodel/propagation/dispersion.h"

#include <algorithm>
#include <cmath>

namespace qel {

void wave_dispersion_current(real theta, real h, real u, real v, real omega, real& c, real& cg,
                             real& sigma, real& k) {
  constexpr real g = 9.806f;
  h = std::max(h, 0.01f);
  const real phi = std::atan2(v, u);
  const real calpha = std::cos(theta - phi);
  const real speed = std::sqrt(u * u + v * v);
  const real utheta = u * std::cos(theta) + v * std::sin(theta);

  // Explicit start value without current (exponents exactly 2.5 and 0.4).
  const real x = omega * std::sqrt(h / g);
  const real k0h = x * x / std::pow(1.0f - std::exp(-std::pow(x, 2.5f)), 0.4f);
  const real k0 = k0h / h;

  bool failed = false;
  real kk = k0;
  // A current across the waves (60..120 degrees) or a negligible one needs no iteration.
  if (!(speed < 0.01f || std::fabs(calpha) < 0.5f)) {
    failed = true;
    for (int pass = 1; pass <= 40; ++pass) {
      const real q = std::min(kk * h, 10.0f);
      const real l = kk * speed * calpha - omega;
      const real ch = std::cosh(q);
      const real d = 2.0f * l * utheta - g * std::tanh(q) - g * h * kk / (ch * ch);
      if (std::fabs(d) < 1e-10f) break;
      const real knew = kk - (l * l - g * kk * std::tanh(q)) / d;
      // Relative change divided by knew with its sign: a negative knew ends here and is
      // rejected below.
      if ((std::fabs(knew - kk) / knew) < 1e-5f) {
        kk = knew;
        failed = false;
        break;
      }
      if (std::fabs(knew * h) >= 30.0f || knew * h <= 0.0f) break;
      kk = knew;
    }
  }

  if (!failed && kk >= 1e-5f) {
    const real kh = kk * h;
    const real s = std::sqrt(g * kk * std::tanh(std::min(kh, 10.0f)));
    const real cc = s / kk;
    const real n = 0.5f + kh / std::sinh(std::min(2.0f * kh, 10.0f));
    const real cgg = n * cc;
    if (utheta + cgg > 0.0f) {
      c = cc;
      cg = cgg;
      sigma = s;
      k = kk;
      return;
    }
  }
  // Fallback: the no-current values with the input frequency itself.
  k = k0;
  sigma = omega;
  c = omega / k0;
  const real n0 = 0.5f + k0h / std::sinh(std::min(2.0f * k0h, 10.0f));
  cg = n0 * c;
}

}  // namespace qel
