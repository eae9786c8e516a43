// Wind and pressure forcing brought to the time of each flow step (and, for the drag of the
// Lagrangian frame, to each outer iteration), and the start-up of the met-file forcing.
#pragma once

#include "core/types.h"

namespace qel {

struct Model;

/// Wind curve at time_hrs: wind_vel_const (m/s, unramped) and, Eulerian, wind_stress_const
/// (m^2/s^2, ramped).
void met_wind_curve_interp(Model& m);
/// Pressure curve at time_hrs: adds the ramped inverse-barometer level (m) to the
/// boundary levels of every tidal and single water-level string.
void met_pres_curve_interp(Model& m);
/// New met-file snapshots when due, then the per-cell wind, stress, pressure and its
/// gradients at time_hrs.
void met_field_update(Model& m);
/// Station winds at time_hrs spread to the active cells; the stresses in the Eulerian frame.
void met_station_interp(Model& m);
/// The four per-step operations of the switched-on forcing, in the order of the step:
/// wind curve, pressure curve, met file, stations.
void met_step_forcing(Model& m);
/// Lagrangian frame: wind_drag_cell (m^3/s) of every active cell from the wind relative to
/// the current.
void met_wind_stress(Model& m);
/// Start-up of the met-file forcing: checks, wind grid, coefficients, snapshot arrays, the
/// files opened and the first snapshots taken.
void met_field_init(Model& m);

/// out = ramp x (prev, next) interpolated linearly to `time` between t_prev and t_next
/// (prev before t_prev, next after t_next), cells 1..n.
void met_time_interp_sca(real time, real t_prev, real t_next, real ramp, int n, CellField<real>& out,
                         const CellField<real>& prev, const CellField<real>& next);
/// The same for a pair of fields.
void met_time_interp_vec(real time, real t_prev, real t_next, real ramp, int n, CellField<real>& out_x,
                         const CellField<real>& prev_x, const CellField<real>& next_x, CellField<real>& out_y,
                         const CellField<real>& prev_y, const CellField<real>& next_y);

/// The snapshots of the Oceanweather wind file and pressure file that fall due by time_hrs,
/// their winds scaled by `factor`, on the flow cells as the next states.
void met_read_oceanweather(Model& m, real factor);
/// The same for a fleet file or a single file of wind (or stress) and pressure.
void met_read_sequential(Model& m, real factor);

/// Whether a per-cell wind (met file or stations) drives the flow.
bool met_cell_wind_on(const Model& m);

}  // namespace qel
