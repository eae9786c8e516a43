// Waves on the flow grid: the constant-wave and roller settings and the wave fields that
// the flow, friction, sediment and output code read, with their values at the previous
// and next wave time and the working fields of the wave-flow coupling.
#pragma once

#include "core/types.h"

namespace qel {

/// Transport schemes of the surface roller's energy flux.
enum class RollerScheme : int {
  upwind1 = 1,  ///< first-order upwind
  lax = 2,      ///< Lax-Wendroff
  upwind2 = 3,  ///< second-order upwind
};

struct WaveRecord {
  // The quasi-3D record. No card reaches it and nothing in a run changes it, so the
  // profiles stay off and the coefficients 0; the sediment step still asks it for the
  // surface stress and the depth-scaled eddy viscosity (wave_formulas/quasi3d.h).
  bool q3d_on = false;           ///< quasi-3D velocity profiles
  bool q3d_to_flow = false;      ///< quasi-3D terms fed back to the momentum equations
  real q3d_surface_factor = 0.0f;  ///< scale of the breaking-wave surface stress
  real q3d_visc_base = 0.0f;       ///< eddy viscosity added to every depth, m^2/s
  real q3d_visc_celerity = 0.0f;   ///< times sqrt(g h) h
  real q3d_visc_shear = 0.0f;      ///< times (bed + surface term) h
  bool roller_on = false;
  bool roller_flux_on = false;   ///< roller mass flux (ROLLER_MASS_FLUX cards of the hydrodynamic reader)
  RollerScheme roller_scheme = RollerScheme::upwind1;
  real roller_diss_coef = 0.1f;  ///< roller dissipation coefficient
  real roller_efficiency = 1.0f; ///< share of the breaking dissipation that feeds the roller
  real roller_tolerance = 0.001f;  ///< rms change of the roller energy that ends the iteration
  real roller_courant = 0.5f;    ///< Courant number of the pseudo-time step, 0.01..1
  /// Roller fields on the wave grid (i, j), created by roller_init when the roller is on.
  Array2<real> roller_energy, roller_strx, roller_stry, roller_diss;
  /// Working fields of roller_solve, sized with the roller fields (the wave grid may be
  /// large, so they are not requested per wave run): update mask, celerity, propagation
  /// velocity and the roller stresses.
  Array2<int> roller_mask;
  Array2<real> roller_c, roller_cx, roller_cy, roller_sxx, roller_syy, roller_sxy;
  bool const_waves = false;      ///< constant waves (any constant-wave card)
  real const_height = 0.08f;     ///< m
  real const_period = 1.5f;      ///< s
  real const_direction = 0.0f;   ///< degrees, in the frame of the grid file (grid_angle not removed)

  // Value fields, per cell 1..ncells_total; empty until the wave start-up of a run with
  // waves creates the record (steer_alloc_flow_arrays).
  CellField<real> Whgt;      ///< wave height, m (capped at 0.88 h by the per-step update)
  CellField<real> Wper;      ///< wave period, s (at least 1)
  CellField<real> wunitx, wunity;      ///< unit vector of the mean wave direction
  CellField<real> Wang;      ///< mean wave direction, radians, atan2(wunity, wunitx)
  CellField<real> wavestrx, wavestry;  ///< wave forcing per unit area, ramp applied, m^2/s^2
  CellField<real> wavediss;  ///< breaking dissipation scaled by the water density
  CellField<real> wbrkind;   ///< breaking index, 0 to 1
  CellField<real> Wlen;      ///< wave length, m
  CellField<real> Worb, Worbrep;       ///< near-bed and representative near-bed orbital velocity, m/s

  // The same fields at the previous and the next wave time, for the time interpolation.
  CellField<real> Whgt_prev, Whgt_next;
  CellField<real> Wper_prev, Wper_next;
  CellField<real> wunitx_prev, wunitx_next;
  CellField<real> wunity_prev, wunity_next;
  CellField<real> wavestrx_prev, wavestrx_next;
  CellField<real> wavestry_prev, wavestry_next;
  CellField<real> wavediss_prev, wavediss_next;
  CellField<real> wbrkind_prev, wbrkind_next;

  // Working fields of the coupling.
  CellField<real> steer_wet_max;        ///< largest wet flag since the last wave run (coverage weight)
  CellField<real> steer_ucur, steer_vcur;  ///< current sent to the wave grid, m/s
  CellField<real> roller_energy_x2;     ///< twice the surface-roller energy of the cell
  Array2<int> w2f_index;     ///< (cell, 1..2) wave cell (i, j); both negative: outside, take (-i, -j)
  Array2<real> w2f_weight;   ///< (cell, 1..4) bilinear weights of (i,j), (i+1,j), (i+1,j+1), (i,j+1)

  CellField<real> smooth_scratch;  ///< work array of the neighbour-average smoothing
};

}  // namespace qel
