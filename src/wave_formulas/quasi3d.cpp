/*
 * Adds the wave and wind stresses on one cell's surface, derives a shear velocity from the sum,
 * and separately scales an eddy viscosity with depth. The stress starts at 0, takes the wave part
 * first and the wind part on top, so the shear velocity has to come last. With waves on, the
 * cell's depth must be above 0 because the wave part divides by it.
 */
#include "wave_formulas/quasi3d.h"

#include <cmath>

#include "records/grid.h"
#include "records/hydro.h"
#include "records/met.h"
#include "records/waves.h"

namespace qel {

Q3dSurface q3d_effective_velocity(const WaveRecord& wv, const HydroRecord& hydro, const MetRecord& mr,
                                  const GridRecord& g, bool run_has_waves, int i) {
  const FlowState& f = hydro.flow;
  const real grav = hydro.set.grav, rhow = hydro.set.rhow;
  Q3dSurface r;

  // Breaking waves push on the surface; the fields exist only in runs with waves.
  if (run_has_waves) {
    const real d = f.h[i], alpha = wv.roller_efficiency, beta = wv.roller_diss_coef;
    const real F = wv.q3d_surface_factor *
                   (grav * alpha * beta * wv.roller_energy_x2[i] + (1.0f - alpha) * wv.wavediss[i]) /
                   std::sqrt(grav * d);
    const real a = 0.5f * wv.Whgt[i] / 1.4142135f / d;
    r.sx = wv.wunitx[i] * F * a;
    r.sy = wv.wunity[i] * F * a;
  }

  // Wind: station winds count as per-cell winds, as they do in the momentum equations.
  const MetSettings& ms = mr.set;
  const bool cell_wind = ms.wind_field_on || ms.met_stations_on;
  if (ms.wind_ref_frame == WindRefFrame::eulerian) {
    if (ms.wind_curve_on) {
      r.sx += ms.wind_stress_const[0];
      r.sy += ms.wind_stress_const[1];
    } else if (cell_wind) {
      r.sx += mr.tauwindx[i];
      r.sy += mr.tauwindy[i];
    }
  } else if (ms.wind_ref_frame == WindRefFrame::lagrangian && (ms.wind_curve_on || cell_wind)) {
    const real wx = ms.wind_curve_on ? ms.wind_vel_const[0] : mr.wind_vel_x[i];
    const real wy = ms.wind_curve_on ? ms.wind_vel_const[1] : mr.wind_vel_y[i];
    // Dividing by the cell area makes this a stress like the wave part, so the two can be added.
    const real k = mr.wind_drag_cell[i] / g.areap[i];
    r.sx += k * (wx - f.u[i] + f.us_at(i));
    r.sy += k * (wy - f.v[i] + f.vs_at(i));
  }

  // The components are summed before the magnitude is taken, so opposing wave and wind stresses
  // cancel here.
  r.w = std::sqrt(std::sqrt(r.sx * r.sx + r.sy * r.sy) / rhow);
  return r;
}

real eddy_viscosity_depth(const WaveRecord& w, real grav, real h, real b, real s) {
  return (w.q3d_visc_celerity * std::sqrt(grav * h) + w.q3d_visc_shear * (b + s)) * h + w.q3d_visc_base;
}

}  // namespace qel
