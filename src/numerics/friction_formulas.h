// Pure friction formulas that the boundary terms share with the friction module; inline,
// and here below both, so that the boundary library uses them without the hydrodynamic one.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/types.h"

namespace qel {

/// Wall drag (0.4 / ln(d / z0'))^2, z0' = min(max(z0, 1e-6), d / e): d the distance (m) from
/// the cell centre to the wall; the cap d/e keeps ln >= 1 (Cd <= 0.16) instead of the pole.
inline real drag_coef_loglaw(real d, real z0) {
  const real zp = std::min(std::max(z0, 1e-6f), d / 2.7182817f);
  const real r = 0.4f / std::log(d / zp);
  return r * r;
}

/// Bottom boundary-layer streaming term 0.0637 rhow fs Uw^3 L / T, fs = 3.6147 (1.25e-5 /
/// (max(Uw, 1e-6) T))^0.52 (z0 does not enter).
inline real empirical_rate_formula(real rhow, real /*z0*/, real Uw, real T, real L) {
  const real fs = 3.6147f * std::pow(1.25e-5f / (std::max(Uw, 1e-6f) * T), 0.52f);
  return 0.0637f * rhow * fs * Uw * Uw * Uw * L / T;
}

}  // namespace qel
