// Dispersion relation with currents: explicit still-water start, Newton iteration on the
// Doppler-shifted relation, and the no-current fallback.
#include "wavemodel/propagation/dispersion.h"

#include <algorithm>
#include <cmath>

#include "records/wave_coefficients.h"

namespace qel {

namespace {

using wm::kHyperbolicCap;
using wm::kMinDepth;

// Exponents of the explicit still-water start kh = x^2 / (1 - exp(-x^2.5))^0.4,
// x = omega sqrt(h / g): within about a percent of the root at every depth, so
// the Newton steps only add the current.
constexpr real kStartPower = 2.5f;
constexpr real kStartRoot = 0.4f;
// A current slower than this (m/s) leaves the still-water root.
constexpr real kStillCurrent = 0.01f;
// |cos| of the angle between waves and current below which the current runs across the
// waves (60 to 120 degrees) and leaves the still-water root.
constexpr real kAcrossCurrentCos = 0.5f;
// Newton steps allowed before the root counts as not found.
constexpr int kNewtonSteps = 40;
// A derivative of the relation below this has no usable Newton step.
constexpr real kFlatDerivative = 1e-10f;
// Relative change of k that ends the iteration.
constexpr real kRootTolerance = 1e-5f;
// A step to kh beyond this (or to no positive kh) runs away: the root is not found.
constexpr real kRunawayKh = 30.0f;
// Smallest wave number accepted from the iteration (rad/m).
constexpr real kMinWaveNumber = 1e-5f;

}  // namespace

void wave_dispersion_current(real theta, real h, real u, real v, real omega, real& c, real& cg,
                             real& sigma, real& k) {
  constexpr real g = wm::kGravity;
  h = std::max(h, kMinDepth);
  const real phi = std::atan2(v, u);
  const real calpha = std::cos(theta - phi);
  const real speed = std::sqrt(u * u + v * v);
  const real utheta = u * std::cos(theta) + v * std::sin(theta);

  // Explicit start value without current.
  const real x = omega * std::sqrt(h / g);
  const real k0h = x * x / std::pow(1.0f - std::exp(-std::pow(x, kStartPower)), kStartRoot);
  const real k0 = k0h / h;

  bool failed = false;
  real kk = k0;
  // A current across the waves (60..120 degrees) or a negligible one needs no iteration.
  if (!(speed < kStillCurrent || std::fabs(calpha) < kAcrossCurrentCos)) {
    failed = true;
    for (int pass = 1; pass <= kNewtonSteps; ++pass) {
      const real q = std::min(kk * h, kHyperbolicCap);
      const real l = kk * speed * calpha - omega;
      const real ch = std::cosh(q);
      const real d = 2.0f * l * utheta - g * std::tanh(q) - g * h * kk / (ch * ch);
      if (std::fabs(d) < kFlatDerivative) break;
      const real knew = kk - (l * l - g * kk * std::tanh(q)) / d;
      // Relative change divided by knew with its sign: a negative knew ends here and is
      // rejected below.
      if ((std::fabs(knew - kk) / knew) < kRootTolerance) {
        kk = knew;
        failed = false;
        break;
      }
      if (std::fabs(knew * h) >= kRunawayKh || knew * h <= 0.0f) break;
      kk = knew;
    }
  }

  if (!failed && kk >= kMinWaveNumber) {
    const real kh = kk * h;
    const real s = std::sqrt(g * kk * std::tanh(std::min(kh, kHyperbolicCap)));
    const real cc = s / kk;
    const real n = 0.5f + kh / std::sinh(std::min(2.0f * kh, kHyperbolicCap));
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
  const real n0 = 0.5f + k0h / std::sinh(std::min(2.0f * k0h, kHyperbolicCap));
  cg = n0 * c;
}

}  // namespace qel
