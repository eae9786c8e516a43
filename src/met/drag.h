// Wind drag law and wind profile, in single precision.
#pragma once

#include "core/types.h"

namespace qel {

/// Hsu's drag coefficient of a wind speed (m/s) with the constant k (wind_drag_param):
/// (k / (14.56 - 2 ln max(U, 0.01)))^2 up to 30 m/s, then max(0.00386 - 0.00004 U, 0.0015).
real wind_drag_hsu(real speed, real k);

/// exp(1 - 0.4 / sqrt(Cd)) of the wind (wx, wy), Cd by wind_drag_hsu with the constant k.
real wind_surface_roughness_ratio(real wx, real wy, real k);

/// Factor bringing a wind measured at `height` (m, at least 0.01) to the reference height:
/// (zref / z)^p, by default 10 m and 1/7.
real wind_profile_power(real height, real zref = 10.0f, real p = 0.1428571f);

}  // namespace qel
