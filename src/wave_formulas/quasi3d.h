// The two operations of the quasi-3D terms that a depth-averaged run uses: the surface
// stress on a cell's water column with the shear velocity it implies, and the
// depth-scaled eddy viscosity. They read the model through its records only.
#pragma once

#include "core/types.h"

namespace qel {

struct GridRecord;
struct HydroRecord;
struct MetRecord;
struct WaveRecord;

struct Q3dSurface {
  real sx = 0.0f, sy = 0.0f;  ///< surface stress, flow-grid axes, units of the wind stress fields
  real w = 0.0f;              ///< surface shear velocity sqrt(|s| / rhow), m/s
};

/// Surface stress of active cell i: the breaking-wave part (run modes 3 and up, scaled by
/// `q3d_surface_factor`) and the wind stress of the cell's reference frame (the curve's
/// stress, else the per-cell stress of a met file or of the stations; Lagrangian: the drag
/// on the wind relative to the current, per unit area). run_has_waves: the run mode has
/// waves (the wave fields of w are read only then).
Q3dSurface q3d_effective_velocity(const WaveRecord& w, const HydroRecord& hydro, const MetRecord& met,
                                  const GridRecord& g, bool run_has_waves, int i);

/// (q3d_visc_celerity sqrt(grav h) + q3d_visc_shear (b + s)) h + q3d_visc_base, m^2/s.
real eddy_viscosity_depth(const WaveRecord& w, real grav, real h, real b, real s);

}  // namespace qel
