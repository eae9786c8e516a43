// Pressure correction and face fluxes: momentum interpolation of the face fluxes, the
// pressure-correction equation, the corrections of level, velocities and fluxes, and the
// gradient/face-depth sequence shared by the start-up, the step and the step reduction.
#pragma once

#include "records/grid.h"
#include "records/hydro.h"

namespace qel {

struct Model;

/// True when active cells i and nb (both 1..ncells) are one wet and one dry and the wet
/// cell's level stands above the dry cell's: a wetting front, through which water may
/// flow into the dry cell.
inline bool wetting_front(const GridRecord& g, const FlowState& f, int i, int nb) {
  if (nb < 1 || nb > g.ncells || f.iwet[i] + f.iwet[nb] != 1) return false;
  return f.iwet[i] == 1 ? f.p[i] > f.p[nb] : f.p[nb] > f.p[i];
}

/// Time terms of the continuity equation of one step, formed where the face-flux step reads
/// them from areap, p1, p2, g, dt and the weights of the time scheme: for active cell i
/// (1-based) the coefficient of the new level, -c with c = areap / (g dt) (m^3/s per unit of
/// p = g x level), and the source of the old levels, p1 c with two levels and
/// (tcoef_new p1 + tcoef_older (p1 - p2)) c with three.
///
/// Still water must have exactly no imbalance: the face-flux step adds p tcoef_new (-c) to
/// the source, and with p = p1 = p2 the two products must be the same number. Hence one c
/// for both, and the old level of three levels, (1 + w) p1 - (w/2) p2, written as
/// tcoef_new p1 + tcoef_older (p1 - p2). Formed otherwise they round apart, and the
/// difference is a fixed source in every cell at every step that sets still water moving.
struct ContinuityTime {
  real rgdt;     ///< 1 / (g dt), s/m
  bool three;    ///< three time levels (and p2 held)
  real w_new;    ///< weight of the newest old level (tcoef_new; 1 with two levels)
  real w_older;  ///< weight of the level before (tcoef_older; 0 with two levels)

  ContinuityTime(const HydroSettings& s, const HydroTime& t, const FlowState& f, int ncells)
      : rgdt(1.0f / (s.grav * t.dt)),
        three(t.time_levels == TimeLevels::three && f.p2.size() >= ncells),
        w_new(three ? t.tcoef_new : 1.0f),
        w_older(three ? t.tcoef_older : 0.0f) {}

  /// Coefficient of the new level of a cell of area A (m^2).
  real coef(real A) const { return -(A * rgdt); }
  /// Source of the old level p1 of a cell of area A, two levels.
  real src(real A, real p1) const { return p1 * (A * rgdt); }
  /// Source of the old levels p1, p2 of a cell of area A, three levels.
  real src(real A, real p1, real p2) const { return (w_new * p1 + w_older * (p1 - p2)) * (A * rgdt); }
};

/// Raises the level of every dry active cell that lies below its bed to the bed (p, p1 and
/// p2 = grav zb): no water is added, and water that reaches the cell fills it from its bed.
void dry_level_floor(Model& m);

/// Opens the wetting fronts of the step: front(i, k) = 1 on both sides of every face
/// between a wet and a dry active cell whose wet side stands higher, and on the boundary
/// face of a dry water-level string cell whose boundary level stands above it (its ghost
/// takes that level); 2 on the boundary faces of a dry flux string's cells that take its
/// discharge; 0 elsewhere. The fronts stay as they are until the next call (the next step
/// or its recomputation).
void wetting_fronts_open(Model& m);

/// After the U and V solves: interpolation coefficients from the momentum matrix still in
/// acoef/sp, pressure-correction coefficients into acoef (both sides of every face), face
/// fluxes (m^3/s, out of the cell) by momentum interpolation, the flux boundaries, and the
/// sources su (minus the volume imbalance, m^3/s) and sp of the pressure-correction equation.
void hydro_face_flux_step(Model& m);

/// Face fluxes with gradient reconstruction on joint and polygon cells.
void flux_mominterp_grad(Model& m);

/// After the pressure-correction solve: ghost pp, its gradient, corrections of u, v and
/// flux, p += pres_relax * pp over all cells 1..ncells_total, pp *= pres_corr_factor, h,
/// and the ghost values of p (and h) behind walls and strings.
void hydro_pcorr_update(Model& m);

/// Start-up face fluxes (m^3/s) from the cell velocities, then the flux boundaries.
void flux_init(Model& m);

/// Velocity gradients, (limited) pressure gradient, face pressures, face depths hk
/// (m, at least hmin) and the Green-Gauss pressure gradient dpx, dpy of the active cells.
void hydro_init_gradients(Model& m);

/// The same sequence; `limit_pressure` false skips the slope limiting of the old pressure
/// gradient (the step reduction refreshes without it), `velocity` false the velocity
/// gradients (formed later by hydro_velocity_gradients).
void hydro_refresh_gradients(Model& m, bool limit_pressure, bool velocity = true);

/// Velocity gradients dux, duy, dvx, dvy (1/s) of the active cells, slope-limited.
void hydro_velocity_gradients(Model& m);

}  // namespace qel
