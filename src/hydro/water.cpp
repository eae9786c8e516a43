// Water properties, Coriolis parameter and streamline curvature. Everything is single
// precision with the constants the model has always used, so results match to the bit.
#include "hydro/water.h"

#include <algorithm>
#include <cmath>

#include "records/hydro.h"

namespace qel {

namespace {

constexpr real kTwoOmega = 1.4544411e-4f;  // twice the earth's rotation rate, 1/s
constexpr real kDegToRad = 0.017453292f;
constexpr real kEarthRadius = 6371000.0f;  // m

// Range of the one-atmosphere equation of state; the salinity search stays inside it.
constexpr real kSalMin = 0.0f;
constexpr real kSalMax = 42.0f;

}  // namespace

real water_density_unesco_fn(real T, real S) {
  const real T2 = T * T, T3 = T2 * T, T4 = T3 * T, T5 = T4 * T;
  const real rho0 = 999.842594f + 6.793952e-2f * T - 9.095290e-3f * T2 + 1.001685e-4f * T3 -
                    1.120083e-6f * T4 + 6.536332e-9f * T5;
  const real a = 0.824493f - 4.0899e-3f * T + 7.6438e-5f * T2 - 8.2467e-7f * T3 + 5.3875e-9f * T4;
  const real b = -5.72466e-3f + 1.0227e-4f * T - 1.6546e-6f * T2;
  return rho0 + a * S + b * std::pow(S, 1.5f) + 4.8314e-4f * S * S;
}

real water_dyn_viscosity_fn(real T, real S) {
  return 1.802863e-3f - 6.1086e-5f * T + 1.31419e-6f * T * T - 1.35576e-8f * T * T * T +
         2.15123e-6f * S + 3.59406e-11f * S * S;
}

real salinity_from_density(real T, real rho, int& range) {
  range = 0;
  // Water lighter than fresh water (or heavier than the brine end of the equation of
  // state) has no salinity in range: take the end and let the caller warn. The plain
  // secant search would step to a negative salinity, where S^1.5 is NaN.
  if (rho < water_density_unesco_fn(T, kSalMin)) {
    range = -1;
    return kSalMin;
  }
  if (rho > water_density_unesco_fn(T, kSalMax)) {
    range = 1;
    return kSalMax;
  }

  // Secant search from 25 and 35 ppt: step tolerance 0.001 ppt, residual tolerance
  // 0.001 kg/m^3, at most 100 iterations; the last estimate is the result.
  const real tol_x = 0.001f, tol_r = 0.001f;
  real x1 = 25.0f, x2 = 35.0f, x3 = x2;
  real r1 = rho - water_density_unesco_fn(T, x1);
  real r2 = rho - water_density_unesco_fn(T, x2);
  for (int it = 1; it <= 100; ++it) {
    if (r1 == r2) break;  // flat secant: no better estimate exists
    x3 = x2 - (x1 - x2) * r2 / (r1 - r2);
    x3 = std::clamp(x3, kSalMin, kSalMax);
    if (std::fabs(x2 - x3) < tol_x) break;
    x1 = x2;
    x2 = x3;
    r1 = r2;
    r2 = rho - water_density_unesco_fn(T, x2);
    if (std::fabs(r2) < tol_r) break;
  }
  return x3;
}

real coriolis_fplane_fn(real lat) { return kTwoOmega * std::sin(lat * kDegToRad); }

void coriolis_betaplane_fill(real lat, real y0, const CellField<real>& y, CellField<real>& fcor) {
  const real f0 = kTwoOmega * std::sin(lat * kDegToRad);
  const real beta = kTwoOmega * std::cos(lat * kDegToRad) / kEarthRadius;
  const int n = std::min(fcor.size(), y.size());
  for (int i = 1; i <= n; ++i) fcor[i] = f0 + beta * (y[i] - y0);
}

real streamline_curvature(real u, real v, real speed2, real dudx, real dudy, real dvdx,
                          real dvdy) {
  const real rs = 1.0f / std::sqrt(std::max(speed2, 1e-6f));
  return (u * u * dvdx - v * v * dudy + u * v * (dvdy - dudx)) * (rs * rs * rs);
}

int water_properties_init(HydroSettings& s) {
  int range = 0;
  if (s.density_method == WaterProperty::given) {
    s.water_salinity = salinity_from_density(s.water_temperature, s.rhow, range);
  } else {
    s.rhow = water_density_unesco_fn(s.water_temperature, s.water_salinity);
  }
  if (s.viscosity_method == WaterProperty::computed)
    s.viscos = water_dyn_viscosity_fn(s.water_temperature, s.water_salinity) / s.rhow;
  return range;
}

}  // namespace qel
