// Per-step wind and pressure forcing: curves, met-file snapshots, stations, the Lagrangian
// drag and the inverse barometer of the water-level boundaries; the met-file start-up.
#include "met/forcing.h"

#include <cmath>
#include <filesystem>
#include <span>
#include <string>

#include "core/diag.h"
#include "core/numutil.h"
#include "core/strutil.h"
#include "met/choices.h"
#include "met/drag.h"
#include "met/readers.h"
#include "met/windgrid.h"
#include "records/model.h"
#include "numerics/gradient.h"
#include "spatial/lagrange.h"
#include "spatial/smooth.h"

namespace qel {

namespace {

// Brings wind and air pressure to the current time and turns them into what the flow takes:
// stresses, drag coefficients, pressure gradients and corrections of boundary levels. Met files go
// through three stages: a reader fills the met_snap arrays, these are mapped to the flow cells as
// the "next" state, and met_field_update interpolates between "prev" and "next". Snapshot times,
// end-of-file flags and search indices stay in m.met from call to call, and the readers only move
// forward in time. met_field_init has to come before the first met_field_update, because it sizes
// the arrays and opens the files; after that met_step_forcing drives the work of each step.
bool exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// A name with a folder part is kept as it is; a bare name gets flow_path put directly in front, so
// flow_path has to end in its separator.
std::string beside_cards(const Model& m, const std::string& file) {
  if (path_directory(file).empty() && !m.run.flow_path.empty()) return m.run.flow_path + file;
  return file;
}

// Linear weights of `time` over a series (its search index kept in `guess`) and the value
// of each of the given series there.
int fit(DiagRecord& d, const char* name, const Array1<real>& times, real time, std::array<real, 3>& w, int& guess) {
  return plagr_fit(d, name, std::span<const real>(times.data(), static_cast<std::size_t>(times.size())), time,
                   std::span<real>(w.data(), w.size()), 1, guess);
}

// The weights, order and start index belong together and must come from the latest fit on the
// matching time series. The weight arrays are reused by the next fit, so evaluate before fitting
// again.
real eval(const Array1<real>& values, const std::array<real, 3>& w, int order, int start) {
  return plagr_eval(std::span<const real>(values.data(), static_cast<std::size_t>(values.size())),
                    std::span<const real>(w.data(), w.size()), order, start);
}

// Eulerian stress of the active cells from the per-cell wind.
void cell_stress(Model& m) {
  MetRecord& r = m.met;
  const real ratio = r.set.air_water_ratio, k = r.set.wind_drag_param;
  const int n = m.grid.ncells;
  for (int i = 1; i <= n; ++i) {
    const real wx = r.wind_vel_x[i], wy = r.wind_vel_y[i];
    const real W = std::sqrt(wx * wx + wy * wy);
    // The stress is ratio * Cd * W * (wx, wy), that is, already divided by the water density. With
    // a ratio of 0.0012, k = 0.4 and a wind of (6, 8) m/s, W is 10, Cd about 0.00162 and c about
    // 1.94e-5, which gives stresses of about 1.16e-4 and 1.55e-4 m^2/s^2.
    const real c = ratio * W * wind_drag_hsu(W, k);
    r.tauwindx[i] = c * wx;
    r.tauwindy[i] = c * wy;
  }
}

// Turns the later wind of the active cells into the grid's axes.
void rotate_next(Model& m) {
  rotate_vectors(m.grid.ncells, m.grid.grid_angle, m.met.wind_next_x.data(), m.met.wind_next_y.data());
}

// Multiplies in place, so it may run only once per snapshot read; a second pass over the same
// arrays would apply the factor twice. Both arrays must have the same shape, as the count is taken
// from u alone.
void scale_snapshot(Array2<real>& u, Array2<real>& v, real f) {
  real* pu = u.data();
  real* pv = v.data();
  const std::size_t n = static_cast<std::size_t>(u.size1()) * static_cast<std::size_t>(u.size2());
  for (std::size_t k = 0; k < n; ++k) {
    pu[k] *= f;
    pv[k] *= f;
  }
}

// Maps the scaled snapshot to the cells as the later wind, then turns it into the grid's axes. The
// turn works in place, so it must follow each mapping exactly once.
void apply_wind(Model& m) {
  MetRecord& r = m.met;
  const MetSettings& s = r.set;
  interp_apply_wind_vector(m.grid.ncells_total, r.wind_cell_coef, s.undef_velocity, s.velocity_min, s.velocity_max,
                           s.default_velocity, r.met_snap_u, r.wind_next_x, r.met_snap_v, r.wind_next_y);
  rotate_next(m);
}

// Pressure counterpart of apply_wind; a scalar needs no rotation, and no wind factor is applied to
// it.
void apply_pressure(Model& m) {
  MetRecord& r = m.met;
  const MetSettings& s = r.set;
  interp_apply_wind_scalar(m.grid.ncells_total, r.wind_cell_coef, s.undef_pressure, s.pressure_min, s.pressure_max,
                           s.default_pressure, r.met_snap_p, r.pres_next);
}

// A snapshot whose time has just been reached counts as used up: at 3.0 h with t_next = 3.0 the
// reader goes on to the one after, so that prev and next enclose the coming times. The small
// margin absorbs rounding in the time.
bool due(real time_hrs, real t_next) { return time_hrs + 1e-5f > t_next; }

}  // namespace

// Oceanweather wind and pressure, each file in its own loop.
void met_read_oceanweather(Model& m, real f) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const real t = m.hydro.time.time_hrs;
  const int nrow = s.wind_grid_nrow, ncol = s.wind_grid_ncol;
  // Loops because a step may pass several snapshots, or the start may lie well after the first one
  // in the file; the last two states read remain as prev and next.
  while (!r.wind_reader_done && due(t, s.wind_time_next)) {
    s.wind_time_prev = s.wind_time_next;
    // The reader works on a copy of the time, so a failed read leaves wind_time_next at the last
    // good snapshot.
    real tn = s.wind_time_next;
    if (oceanweather_wind_read(m.diag, m.hydro.time.start_jdate, r.wind_unit, nrow, ncol, tn, r.met_snap_u,
                               r.met_snap_v) != 0) {
      r.wind_reader_done = true;
      // At the end of the file both states become the last snapshot, which therefore holds for the
      // rest of the run whatever the interpolation weight. wind_time_prev already equals
      // wind_time_next here, and met_time_interp_sca never divides by that zero interval.
      r.wind_prev_x = r.wind_next_x;
      r.wind_prev_y = r.wind_next_y;
      break;
    }
    s.wind_time_next = tn;
    scale_snapshot(r.met_snap_u, r.met_snap_v, f);
    // The old later state has to be saved before apply_wind writes the new one over it.
    r.wind_prev_x = r.wind_next_x;
    r.wind_prev_y = r.wind_next_y;
    apply_wind(m);
  }
  if (!s.pres_field_on) return;
  // Pressure keeps its own times and end flag, so it may be spaced differently from the wind and
  // may end earlier or later.
  while (!r.pres_reader_done && due(t, s.pres_time_next)) {
    s.pres_time_prev = s.pres_time_next;
    // Shifting before the read serves both outcomes: on success pres_next is written anew, on
    // failure the two states are already equal and the last pressure holds.
    r.pres_prev = r.pres_next;
    real tn = s.pres_time_next;
    if (oceanweather_pressure_read(m.diag, m.hydro.time.start_jdate, r.pres_unit, nrow, ncol, tn, r.met_snap_p) != 0) {
      r.pres_reader_done = true;
      break;
    }
    s.pres_time_next = tn;
    apply_pressure(m);
  }
}

// Single files and fleet files: snapshots met_time_increment apart, the first at time 0.
void met_read_sequential(Model& m, real f) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const real t = m.hydro.time.time_hrs;
  const int nrow = s.wind_grid_nrow, ncol = s.wind_grid_ncol;
  const bool single = met_file_row(s).single;
  // Sets the clock one increment back so that the first snapshot lands on time 0. With an
  // increment of 3 h, next starts at -3; the first read brings it to 0, which is due at once, and
  // the second to 3, leaving prev = 0 and next = 3. As prev is then no longer negative, later
  // calls skip this reset.
  if (single && s.wind_time_prev < 0.0f) s.wind_time_next = -s.met_time_increment;
  while (!r.wind_reader_done && due(t, s.wind_time_next)) {
    s.wind_time_prev = s.wind_time_next;
    // A single file carries wind and pressure together, so the pressure times simply follow the
    // wind times.
    if (single) s.pres_time_prev = s.wind_time_next;
    int status = 0;
    real tn = s.wind_time_next;
    if (single) {
      status = met_single_read(m.diag, r.wind_unit, nrow, ncol, tn, s.met_time_increment, r.met_snap_u, r.met_snap_v,
                               r.met_snap_p);
      // A closed file delivers nothing new: its last snapshot holds.
      if (status == 0 && !r.wind_unit.is_open()) status = kMetReadNotOpen;
    } else {
      status =
          met_fleet_read(m.diag, m.hydro.time.start_jdate, r.wind_unit, nrow, ncol, tn, r.met_snap_u, r.met_snap_v);
    }
    // Any nonzero status, end of file included, ends the reading for good; wind and, for a single
    // file, pressure are then frozen at their last state.
    if (status != 0) {
      r.wind_reader_done = true;
      r.wind_prev_x = r.wind_next_x;
      r.wind_prev_y = r.wind_next_y;
      if (single) r.pres_prev = r.pres_next;
      break;
    }
    s.wind_time_next = tn;
    scale_snapshot(r.met_snap_u, r.met_snap_v, f);
    r.wind_prev_x = r.wind_next_x;
    r.wind_prev_y = r.wind_next_y;
    if (single) {
      r.pres_prev = r.pres_next;
      s.pres_time_next = s.wind_time_next;
    }
    apply_wind(m);
    if (single && s.pres_field_on) apply_pressure(m);
  }
}

bool met_cell_wind_on(const Model& m) { return m.met.set.wind_field_on || m.met.set.met_stations_on; }

// Before t_prev the earlier state holds and after t_next the later one. The first two branches
// also take every case with t_prev equal to t_next, so the division sees a positive interval. With
// t_prev = 3, t_next = 6 and time = 4, w is 1/3 and the result is ramp * (2/3 prev + 1/3 next).
void met_time_interp_sca(real time, real t_prev, real t_next, real ramp, int n, CellField<real>& out,
                         const CellField<real>& prev, const CellField<real>& next) {
  if (t_prev >= time) {
    for (int i = 1; i <= n; ++i) out[i] = ramp * prev[i];
  } else if (time > t_next) {
    for (int i = 1; i <= n; ++i) out[i] = ramp * next[i];
  } else {
    const real w = std::clamp((time - t_prev) / (t_next - t_prev), 0.0f, 1.0f);
    for (int i = 1; i <= n; ++i) out[i] = ramp * ((1.0f - w) * prev[i] + w * next[i]);
  }
}

void met_time_interp_vec(real time, real t_prev, real t_next, real ramp, int n, CellField<real>& out_x,
                         const CellField<real>& prev_x, const CellField<real>& next_x, CellField<real>& out_y,
                         const CellField<real>& prev_y, const CellField<real>& next_y) {
  met_time_interp_sca(time, t_prev, t_next, ramp, n, out_x, prev_x, next_x);
  met_time_interp_sca(time, t_prev, t_next, ramp, n, out_y, prev_y, next_y);
}

void met_wind_curve_interp(Model& m) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const int order = fit(m.diag, "wind curve", r.wind_curve_time, m.hydro.time.time_hrs, r.wind_curve_w,
                        s.wind_curve_guess);
  // The velocity stays unramped because met_wind_stress brings in the ramp through its own factor;
  // the Eulerian stress below takes the ramp here.
  s.wind_vel_const[0] = eval(r.wind_curve_x, r.wind_curve_w, order, s.wind_curve_guess);
  s.wind_vel_const[1] = eval(r.wind_curve_y, r.wind_curve_w, order, s.wind_curve_guess);
  if (s.wind_ref_frame == WindRefFrame::eulerian) {
    const real wx = s.wind_vel_const[0], wy = s.wind_vel_const[1];
    const real W = std::sqrt(wx * wx + wy * wy);
    const real c = m.hydro.time.ramp_factor * s.air_water_ratio * W * wind_drag_hsu(W, s.wind_drag_param);
    s.wind_stress_const[0] = c * wx;
    s.wind_stress_const[1] = c * wy;
  }
}

void met_pres_curve_interp(Model& m) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const int order = fit(m.diag, "pressure curve", r.pres_curve_time, m.hydro.time.time_hrs, r.pres_curve_w,
                        s.pres_curve_guess);
  const real p = eval(r.pres_curve_value, r.pres_curve_w, order, s.pres_curve_guess);
  // Inverse barometer: pressure below ambient raises the boundary level. A deficit of 1000 Pa with
  // g = 9.81, a density of 1025 and a ramp of 1 gives about 0.099 m.
  const real dh = (s.ambient_pressure - p) * m.hydro.time.ramp_factor / (m.hydro.set.grav * m.hydro.set.rhow);
  // The boundary update writes fresh levels at the start of every step, so the correction
  // is added once per step.
  BndRecord& b = m.bnd;
  for (BndTideStr& str : b.bnd_tide_str)
    for (int k = 1; k <= str.wse_bc.size(); ++k) str.wse_bc[k] += dh;
  for (BndWseStr& str : b.bnd_wse_str)
    for (int k = 1; k <= str.wse_bc.size(); ++k) str.wse_bc[k] += dh;
}

void met_field_update(Model& m) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const GridRecord& g = m.grid;
  const HydroTime& ht = m.hydro.time;
  // One factor joins the user's scaling with the power-law correction from anemometer height to 10
  // m; the readers apply it to the wind snapshots.
  const real f = s.wind_factor * wind_profile_power(s.anemometer_height);
  const MetFileRow& kind = met_file_row(s);
  if (kind.read != nullptr) kind.read(m, f);
  const int nt = g.ncells_total;
  if (s.wind_field_on) {
    met_time_interp_vec(ht.time_hrs, s.wind_time_prev, s.wind_time_next, ht.ramp_factor, nt, r.wind_vel_x,
                        r.wind_prev_x, r.wind_next_x, r.wind_vel_y, r.wind_prev_y, r.wind_next_y);
    // Smoothing acts on the freshly interpolated wind and comes before the stress, so the stress
    // sees the smoothed field. The interpolation rewrites wind_vel on each call, so smoothing does
    // not pile up over the steps.
    steer_smooth_vector(g, m.hydro.flow.iwet, r.wind_vel_x, r.wind_vel_y, s.wind_smooth_iter, r.smooth_scratch);
    // For a stress file the interpolated vectors are stresses already and are copied without a
    // drag law. In the Lagrangian frame neither branch runs, and met_wind_stress does the work
    // instead.
    if (kind.stress) {
      for (int i = 1; i <= g.ncells; ++i) {
        r.tauwindx[i] = r.wind_vel_x[i];
        r.tauwindy[i] = r.wind_vel_y[i];
      }
    } else if (s.wind_ref_frame == WindRefFrame::eulerian) {
      cell_stress(m);
    }
  }
  if (s.pres_field_on) {
    met_time_interp_sca(ht.time_hrs, s.pres_time_prev, s.pres_time_next, ht.ramp_factor, nt, r.pressatm, r.pres_prev,
                        r.pres_next);
    // The interpolation left ramp * p, so the missing share is filled with ambient pressure. With
    // a ramp of 0.25, p = 100000 and ambient 101000, the cell gets 25000 + 75750 = 100750 Pa.
    // Without it the start would see pressures near zero; with it a ramp of 0 gives a uniform
    // field and no gradient.
    const real amb = (1.0f - ht.ramp_factor) * s.ambient_pressure;
    for (int i = 1; i <= nt; ++i) r.pressatm[i] += amb;
    der_grad_limited(m.der, g, m.der.grad_op_full, SlopeLimiter::none, r.pressatm, r.pressatm_gradx, r.pressatm_grady);
    steer_smooth_vector(g, m.hydro.flow.iwet, r.pressatm_gradx, r.pressatm_grady, s.pres_smooth_iter,
                        r.smooth_scratch);
  }
}

void met_station_interp(Model& m) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const real ramp = m.hydro.time.ramp_factor;
  for (MetStation& st : r.stations) {
    // The fit needs at least one point; a station without data delivers zero wind.
    if (st.npts < 1) {
      st.cur_wind_x = st.cur_wind_y = 0.0f;
      continue;
    }
    // Each station keeps its own search index because the series have their own times; station_w
    // is shared and valid only until the next station's fit.
    const int order = fit(m.diag, "met station", st.times, m.hydro.time.time_hrs, r.station_w, st.search_index);
    st.cur_wind_x = ramp * eval(st.wind_x, r.station_w, order, st.search_index);
    st.cur_wind_y = ramp * eval(st.wind_y, r.station_w, order, st.search_index);
  }
  const int n = m.grid.ncells;
  const int ns = static_cast<int>(r.stations.size());
  for (int i = 1; i <= n; ++i) {
    real wx = 0.0f, wy = 0.0f;
    for (int k = 1; k <= ns && k <= r.station_weights.size2(); ++k) {
      const real w = r.station_weights(i, k);
      wx += w * r.stations[static_cast<std::size_t>(k - 1)].cur_wind_x;
      wy += w * r.stations[static_cast<std::size_t>(k - 1)].cur_wind_y;
    }
    // Written for cells 1..ncells only. As stations come last in met_step_forcing, their wind
    // replaces that of a met file in these cells.
    r.wind_vel_x[i] = wx;
    r.wind_vel_y[i] = wy;
  }
  if (s.wind_ref_frame == WindRefFrame::eulerian) cell_stress(m);
}

void met_step_forcing(Model& m) {
  const MetSettings& s = m.met.set;
  if (s.wind_curve_on) met_wind_curve_interp(m);
  if (s.pres_curve_on) met_pres_curve_interp(m);
  if (s.wind_field_on || s.pres_field_on) met_field_update(m);
  if (s.met_stations_on) met_station_interp(m);
}

// Depends on the current, so it has to be repeated whenever the velocities change. wind_drag_cell
// is sized by met_init only in the Lagrangian frame, so call this in no other.
void met_wind_stress(Model& m) {
  MetRecord& r = m.met;
  const MetSettings& s = r.set;
  const bool curve = s.wind_curve_on;
  if (!curve && !met_cell_wind_on(m)) return;
  const FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  const real c0 = m.hydro.time.ramp_factor * s.air_water_ratio, k = s.wind_drag_param;
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    // The uniform curve wind takes precedence over the per-cell wind.
    const real wx = curve ? s.wind_vel_const[0] : r.wind_vel_x[i];
    const real wy = curve ? s.wind_vel_const[1] : r.wind_vel_y[i];
    const real rx = wx - f.u[i] + f.us_at(i), ry = wy - f.v[i] + f.vs_at(i);
    const real W = std::sqrt(rx * rx + ry * ry);
    // Holds a coefficient, not a force: area times ratio, relative speed and drag coefficient,
    // still to be multiplied by a velocity. At 10 m/s relative speed, k = 0.4, c0 = 0.0012 and 100
    // m^2 it is about 0.0019 m^3/s.
    r.wind_drag_cell[i] = c0 * W * wind_drag_hsu(W, k) * g.areap[i];
  }
}

void met_field_init(Model& m) {
  MetRecord& r = m.met;
  MetSettings& s = r.set;
  const int nt = m.grid.ncells_total;
  if (s.pres_field_on && !s.wind_field_on)
    diag_print_error(m.diag, {"Cannot have variable pressure field without variable wind field"});
  if (trim_trailing(s.wind_file2).empty()) s.wind_file2 = m.run.flow_path;
  r.wind_coef_file = trim_trailing(s.wind_file2) + "Intpcoef_wndfl.bin";
  // Unless a default was given, cells without a usable pressure get the ambient value and so add
  // no artificial low or high.
  if (!s.default_pressure_set) s.default_pressure = s.ambient_pressure;

  met_wind_grid_setup(m);
  met_wind_coefficients(m);
  // Missing files stop the run before any grid work is done.
  const MetFileRow& kind = met_file_row(s);
  if (kind.read != nullptr) {
    s.wind_file = beside_cards(m, s.wind_file);
    if (!exists(s.wind_file)) diag_print_error(m.diag, {"Could not find wind/pressure file: ", s.wind_file});
    // Snapshots of a single file are spaced by the increment: without one, every snapshot
    // would be taken in the first step and only the last would ever force the flow.
    if (kind.single && !(s.met_time_increment > 0.0f)) {
      // The test is written as "not greater than zero" so that a NaN increment is stopped as well.
      diag_print_error(m.diag, {"Time increment of the single met file must be positive", "  File: " + s.wind_file,
                                "  Increment: " + std::to_string(s.met_time_increment) + " hrs"});
    }
    if (kind.pres_file && s.pres_field_on) {
      s.pres_file = beside_cards(m, s.pres_file);
      if (!exists(s.pres_file)) diag_print_error(m.diag, {"Could not find pressure file: ", s.pres_file});
    }
  }


  if (s.wind_field_on) {
    // The states start from zero because the first read copies next into prev before next has ever
    // been filled.
    for (CellField<real>* a : {&r.wind_prev_x, &r.wind_prev_y, &r.wind_next_x, &r.wind_next_y}) a->assign(nt, 0.0f);
  }
  if (s.pres_field_on) {
    for (CellField<real>* a : {&r.pressatm, &r.pres_prev, &r.pres_next, &r.pressatm_gradx, &r.pressatm_grady})
      a->assign(nt, 0.0f);
  }
  r.smooth_scratch.assign(nt, 0.0f);

  if (kind.read != nullptr) r.wind_unit.open(s.wind_file, kind.header_lines);
  if (kind.pres_file && s.pres_field_on) {
    r.pres_unit.open(s.pres_file, kind.header_lines);
    met_pressure_grid_check(m);
  }
  // Must come before the update below, which takes the first snapshots: a flag left set would keep
  // its reader from reading at all.
  r.wind_reader_done = r.pres_reader_done = false;
  met_field_update(m);
}

}  // namespace qel
