// Water properties (sea-water density, viscosity, the salinity of a given density), the
// Coriolis parameter and the streamline curvature of the depth-averaged flow.
#pragma once

#include "core/types.h"

namespace qel {

struct HydroSettings;

/// Density of sea water at one atmosphere (kg/m^3), UNESCO 1981; T in deg C, S in ppt.
real water_density_unesco_fn(real T, real S);

/// Dynamic viscosity of sea water (Pa s); T in deg C, S in ppt.
real water_dyn_viscosity_fn(real T, real S);

/// Salinity (ppt, within [0, 42]) whose density at temperature T (deg C) is rho (kg/m^3),
/// by a secant search from 25 and 35 ppt. `range` is -1 when rho lies below the density
/// of fresh water at T (result 0), +1 when above the density at 42 ppt (result 42), else 0.
real salinity_from_density(real T, real rho, int& range);

/// Coriolis parameter (1/s) of an f-plane at latitude `lat` (degrees).
real coriolis_fplane_fn(real lat);

/// fcor[i] = f0 + beta (y[i] - y0), i = 1..fcor.size(), for a beta-plane at latitude `lat`
/// (degrees); y in m, fcor in 1/s.
void coriolis_betaplane_fill(real lat, real y0, const CellField<real>& y, CellField<real>& fcor);

/// Curvature (1/m) of the streamline through a cell from its velocity (m/s), squared
/// speed (m^2/s^2) and velocity gradients (1/s).
real streamline_curvature(real u, real v, real speed2, real dudx, real dudy, real dvdx,
                          real dvdy);

/// Water-property set-up of the initialisation: rhow (or water_salinity when the density
/// was given) and viscos. Returns the `range` of salinity_from_density (0 when the
/// density was computed).
int water_properties_init(HydroSettings& s);

}  // namespace qel
