// Drag law and wind profile. One logarithm per call and no allocation: the drag is taken
// for every cell in every step.
#include "met/drag.h"

#include <algorithm>
#include <cmath>

namespace qel {

real wind_drag_hsu(real speed, real k) {
  if (speed <= 30.0f) {
    const real u = std::max(speed, 0.01f);
    const real r = k / (14.56f - 2.0f * std::log(u));
    return r * r;
  }
  return std::max(0.00386f - 0.00004f * speed, 0.0015f);
}

real wind_surface_roughness_ratio(real wx, real wy, real k) {
  const real w = std::sqrt(wx * wx + wy * wy);
  const real cd = wind_drag_hsu(w, k);
  return std::exp(1.0f - 0.4f / std::sqrt(cd));
}

real wind_profile_power(real height, real zref, real p) {
  const real z = std::max(height, 0.01f);
  return std::pow(zref / z, p);
}

}  // namespace qel
