// The hydrodynamic time step with its outer iterations, convergence test, progress output
// and the recomputation of a failed step. A failed step is recomputed by a loop (not by a
// nested call): the remaining work of the failed attempt is skipped and the recomputed
// step runs in full.
#include "hydro/step.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "boundary/solver_terms.h"
#include "hydro/checks.h"
#include "hydro/divergence.h"
#include "hydro/eddy_viscosity.h"
#include "hydro/friction.h"
#include "hydro/momentum.h"
#include "hydro/pressure.h"
#include "hydro/water_keep.h"
#include "hydro/wetdry.h"
#include "met/forcing.h"
#include "numerics/advection_corr.h"
#include "numerics/derivatives.h"
#include "numerics/solver.h"
#include "waves/waves.h"
#include "numerics/dump_cell.h"
#include "core/ftext.h"
#include "records/model.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr int kEqPressure = 1;
constexpr int kEqU = 2;
constexpr int kEqV = 3;
// A step whose residuals are within their targets ends when neither the pressure nor the
// velocity residual has fallen by kFloorFall of its value since kFloorIters iterations.
constexpr int kFloorIters = 4;
constexpr real kFloorFall = 0.05f;

// Writes one line to the console only.
void console_line(Model& m, const std::string& line) { *m.diag.con.out << line << '\n'; }

// Appends one line to the diagnostics file only (opened, written, closed).
void diag_file_line(Model& m, const std::string& line) {
  DiagRecord& d = m.diag;
  const bool opened = diag_file_acquire(d);
  if (d.file.is_open()) d.file << line << '\n';
  diag_file_release(d, opened);
}

// The diagnostic snapshot of the current state, when the output module installed it.
void dump_state(Model& m) {
  if (m.hydro.debug_dump) m.hydro.debug_dump(m);
}

[[noreturn]] void stop_divergent(Model& m) { diag_print_error(m.diag, divergence_report(m)); }

std::string progress_of(const Model& m, int number) {
  const Array1<real>& r = m.solver.solver_rms;
  return hydro_progress_line(number, r[1], r[2], r[3]);
}

// A solve or the convergence test failed: with the variable time step the step is
// halved and the caller recomputes it; otherwise the run stops. After a failed solve the
// progress line and the report line come first; the convergence test's caller has printed
// them already.
void fail_step(Model& m, bool solve_failed) {
  HydroRecord& h = m.hydro;
  const int it = h.iter.hydro_iter;
  if (h.time.variable_timestep) {
    hydro_reduce_dt(m);
    return;
  }
  if (solve_failed) {
    if (it % std::max(h.set.iter_report_interval, 1) != 0) diag_print_message(m.diag, {progress_of(m, it)});
    hydro_max_diag(m, 1);
    dump_state(m);
  }
  stop_divergent(m);
}

// The step's header block.
void step_header(Model& m) {
  const HydroTime& t = m.hydro.time;
  diag_print_message(m.diag, {" ",
                              "ntime=" + ftext::I(t.ntime, 8) + ",  dt=" + ftext::F(t.dt, 8, 3) +
                                  ", time=" + ftext::ES(t.time, 12, 5),
                              " Flow: iter    p_res          U_res          V_res"});
}

// Higher-order advection correction of the U and V sources.
void momentum_correction(Model& m) {
  FlowState& f = m.hydro.flow;
  const AdvCorrInputs in{m.grid, f.flux, f.acoef, f.iwet, m.interp.fintp};
  hoadv_momentum(in, m.hydro.set.advection_scheme, f.u, f.v, f.dux, f.duy, f.dvx,
                 f.dvy, f.su, f.sv);
}

// Whether anything reads the velocity gradients between outer iterations: the higher-order
// advection on grids with joint or polygon cells, the eddy viscosity of the strain rate and
// the damped water-level strings. Flux and cross-shore strings set their ghost velocities
// after the gradients are formed, so with them the gradients stay where they were too.
// Otherwise only the last iteration's gradients are read (by the next step and the
// output), and they are formed once after it from the same velocities.
bool velocity_gradients_in_iterations(const Model& m) {
  const HydroSettings& s = m.hydro.set;
  const GridRecord& g = m.grid;
  const BndRecord& b = m.bnd;
  const bool advection = g.ncells_simple != g.ncells && s.advection_scheme != AdvectionScheme::none;
  const TurbulenceModel t = s.turbulence_model;
  const bool strain = t != TurbulenceModel::constant && t != TurbulenceModel::falconer &&
                      t != TurbulenceModel::parabolic;
  return advection || strain || b.nbnd_wse > 0 || b.nbnd_flux > 0 || b.nbnd_xshore > 0;
}

// The velocities of the attempt's last completed outer iteration, kept on a fixed step
// for the snapshot of a failed solve (the solve overwrites the velocities it starts from).
void keep_iterate_velocities(Model& m) {
  FlowState& f = m.hydro.flow;
  const int nt = m.grid.ncells_total;
  if (f.u_iter.size() != nt) f.u_iter.assign(nt, 0.0f);
  if (f.v_iter.size() != nt) f.v_iter.assign(nt, 0.0f);
  std::copy(f.u.data(), f.u.data() + nt, f.u_iter.data());
  std::copy(f.v.data(), f.v.data() + nt, f.v_iter.data());
}

// The velocity gradients of the kept velocities, the velocities themselves left as they are.
void iterate_velocity_gradients(Model& m) {
  FlowState& f = m.hydro.flow;
  f.u.vec().swap(f.u_iter.vec());
  f.v.vec().swap(f.v_iter.vec());
  hydro_velocity_gradients(m);
  f.u.vec().swap(f.u_iter.vec());
  f.v.vec().swap(f.v_iter.vec());
}

// Solves equation eq into phi; false when the solver failed.
bool solve(Model& m, CellField<real>& su, CellField<real>& sp, CellField<real>& res,
           CellField<real>& phi, int eq) {
  FlowState& f = m.hydro.flow;
  solve_matrix(m.solver, m.grid, f.iwet, m.diag, f.acoef, su, sp, res, phi, eq);
  if (m.solver.solve_status != SolveStatus::failed) return true;
  if (m.solver.nan_cell > 0) diag_dump_cell(m, m.solver.nan_cell, eq);
  return false;
}

// Solves U and then V (one set of coefficients, so one call); false when a solve failed.
bool solve_uv(Model& m) {
  FlowState& f = m.hydro.flow;
  const int failed = solve_matrix_pair(m.solver, m.grid, f.iwet, m.diag, f.acoef, f.su, f.spu,
                                       f.rsu, f.u, kEqU, f.sv, f.spv, f.rsv, f.v, kEqV);
  if (failed == 0) return true;
  if (m.solver.nan_cell > 0) diag_dump_cell(m, m.solver.nan_cell, failed);
  return false;
}

enum class Attempt { done, recompute };

Attempt step_attempt(Model& m) {
  HydroRecord& h = m.hydro;
  FlowState& f = h.flow;
  const HydroSettings& s = h.set;
  const bool debug = m.diag.debug_mode;
  const int interval = std::max(s.iter_report_interval, 1);

  bnd_update(m);
  wetdry_update(m);
  dry_level_floor(m);
  wetting_fronts_open(m);
  bnd_xshore_flow_dir(m);
  der_refresh(m.der, GradInputs{m.grid, m.interp.fintp, m.hydro.flow.iwet, m.diag});
  if (m.steer.steer_on) wave_forcing_update(m.waves, m.grid, m.hydro, m.sed.sedtrans);
  met_step_forcing(m);
  step_header(m);
  hydro_temporal_coef(m);
  solver_new_step(m.solver);

  h.iter.hydro_iter = 1;
  const int max_iter = s.hydro_max_iter;
  // On a fixed step a failed solve stops the run after the snapshot, which must hold the
  // gradients of the last iteration done. Debug mode checks and reports cells between the
  // iterations too: there they are formed in every iteration. Otherwise the velocities of
  // each iteration are kept, and the gradients formed from them only when a solve fails.
  const bool fixed = !h.time.variable_timestep;
  const bool grad_in_iter = velocity_gradients_in_iterations(m) || (fixed && debug);
  const bool keep_iterate = fixed && !grad_in_iter && h.debug_dump != nullptr;
  const bool fric_idle = !debug && fric_iteration_idle(m);
  // Gradients of the current velocities before a failed step's report reads them.
  auto gradients_now = [&]() {
    if (!grad_in_iter) hydro_velocity_gradients(m);
  };
  // A failed solve: the snapshot takes the gradients of the last completed iteration (in
  // the first iteration those of the step before stay).
  auto fail_solve = [&](int it) {
    if (keep_iterate && it >= 2) iterate_velocity_gradients(m);
    fail_step(m, true);
  };
  while (h.iter.hydro_iter <= max_iter) {
    const int it = h.iter.hydro_iter;
    bnd_flux_distribute(m);
    if (m.met.set.wind_ref_frame == WindRefFrame::lagrangian) met_wind_stress(m);
    hydro_momentum_coef(m);
    momentum_correction(m);
    bnd_momentum(m);
    if (debug) hydro_debug_checks(m);

    if (!solve_uv(m)) {
      fail_solve(it);
      return Attempt::recompute;
    }

    hydro_face_flux_step(m);
    bnd_pressure(m);
    if (debug) coef_nan_check(m, kEqPressure);
    if (!solve(m, f.su, f.sp, f.rsp, f.pp, kEqPressure)) {
      fail_solve(it);
      return Attempt::recompute;
    }
    hydro_pcorr_update(m);
    hydro_refresh_gradients(m, true, grad_in_iter);
    if (keep_iterate) keep_iterate_velocities(m);

    bnd_flux_distribute(m);
    bnd_flux_faces(m);
    if (!fric_idle) fric_iteration_coefficients(m);
    if (it == 1 || !eddy_viscosity_fixed_in_step(m)) eddy_viscosity_update(m);
    if (debug) hydro_max_diag(m, 0);
    h.iter.pres_res_norm = m.solver.solver_rms[1];

    // Progress: iteration 2 reports as 1, then every multiple of the interval.
    const bool multiple = it % interval == 0;
    if (it == 2) console_line(m, progress_of(m, 1));
    if (multiple) console_line(m, progress_of(m, it));

    hydro_convergence(m);
    const SolveStatus st = m.solver.solve_status;
    if (st == SolveStatus::converged) {
      if (!multiple && !debug) console_line(m, progress_of(m, it));
      diag_file_line(m, progress_of(m, it));
      break;
    }
    if (st == SolveStatus::failed) {
      if (!multiple) console_line(m, progress_of(m, it));
      diag_file_line(m, progress_of(m, it));
      // The snapshot of a failed step shows the speeds of its last iterate.
      if (fric_idle) fric_iteration_coefficients(m);
      gradients_now();
      hydro_max_diag(m, 1);
      dump_state(m);
      fail_step(m, false);
      return Attempt::recompute;
    }
    if (it == max_iter) {
      if (!multiple) console_line(m, progress_of(m, it));
      diag_file_line(m, progress_of(m, it));
    }
    ++h.iter.hydro_iter;
  }
  // The counter names the last iteration done.
  h.iter.hydro_iter = std::min(h.iter.hydro_iter, std::max(max_iter, 1));
  // Without an iteration the step is accepted as at its limit; a status left by an earlier
  // step or by another equation's solve (a request for a shorter step) must not carry over.
  if (max_iter < 1) m.solver.solve_status = SolveStatus::go_on;
  // A step accepted at its iteration limit says so. No cell gives more water than it holds,
  // and the levels are those of the cells' volume balances with the final fluxes, as a step
  // that converged by the stagnation rule may leave them off too. Where the levels moved,
  // the face pressures and depths follow them.
  if (max_iter >= 1) {
    if (m.solver.solve_status != SolveStatus::converged) {
      const Array1<real>& r = m.solver.solver_rms;
      diag_print_message(m.diag, {" Iteration limit reached, residuals p " + ftext::ES(r[1], 12, 4) + "  U " +
                                  ftext::ES(r[2], 12, 4) + "  V " + ftext::ES(r[3], 12, 4)});
    }
    if (hydro_keep_water(m)) hydro_refresh_gradients(m, true, false);
  }
  gradients_now();
  hydro_rain_evap(m);

  struct_flow_output(m.structs, m.grid, m.hydro, m.diag);
  hydro_flux_bc_check(m);
  fric_coefficients(m);
  hydro_max_diag(m, 1);
  if (s.water_balance_on) hydro_water_balance(m);
  return Attempt::done;
}

}  // namespace

std::string hydro_progress_line(int number, real rp, real ru, real rv) {
  return " " + ftext::I(number, 8) + "   " + ftext::ES(rp, 12, 4) + "   " + ftext::ES(ru, 12, 4) +
         "   " + ftext::ES(rv, 12, 4);
}

void hydro_step(Model& m) {
  while (step_attempt(m) == Attempt::recompute) {
  }
}

void hydro_rain_evap(Model& m) {
  std::array<dreal, 2>& vol = m.hydro.iter.wb_rain_evap;
  vol = {0.0, 0.0};
  const MetSettings& ms = m.met.set;
  if (!ms.rain_evap_on) return;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const HydroTime& t = m.hydro.time;
  const bool three = t.time_levels == TimeLevels::three;
  // Depths of the step, m. Under the three-level scheme the next solve extrapolates the
  // rise of this step by tcoef_older / tcoef_new; the increment 1 / tcoef_new of the depth
  // makes the weighted storage tcoef_new h - tcoef_old h1 + tcoef_older h2 equal to the
  // forcing, so that the level rises by the rain and not by 1 + w/2 times it.
  const dreal scale = static_cast<dreal>(t.ramp_factor) * t.dt / 3600.0;
  const dreal rain = static_cast<dreal>(ms.rain_rate) * scale;
  const dreal evap = static_cast<dreal>(ms.evap_rate) * scale;
  const dreal weight = three ? static_cast<dreal>(t.tcoef_new) : 1.0;
  const real c = static_cast<real>(s.grav * (rain - evap) / weight);
  if (c == 0.0f) return;
  const int n = g.ncells;
  const real ratio = keep_ratio(m);
  dreal rain_vol = 0.0, evap_vol = 0.0;
  for (int i = 1; i <= g.ncells_total; ++i) {
    const real p0 = f.p[i];
    real p = p0 + c;
    // Evaporation takes the water there is: a cell stops at its keep floor (its bed, or
    // where it stood).
    const real floor = keep_floor(s.grav * g.zb[i], f.p1[i], ratio);
    bool short_of_water = false;
    if (c < 0.0f && p < floor) {
      p = std::min(p0, floor);
      short_of_water = true;
    }
    f.p[i] = p;
    if (f.iwet[i] == 1) {
      f.eta[i] = p * s.gravinv;
      f.h[i] = std::max(s.hmin, p * s.gravinv - g.zb[i]);
    }
    if (i > n) continue;
    const dreal A = g.areap[i];
    rain_vol += A * rain;
    if (!short_of_water) {
      evap_vol -= A * evap;
    } else {
      // What the cell gave, in the weights of the storage.
      const dreal d0 = std::max(static_cast<dreal>(p0) / s.grav - g.zb[i], 0.0);
      const dreal d1 = std::max(static_cast<dreal>(p) / s.grav - g.zb[i], 0.0);
      evap_vol += A * ((d1 - d0) * weight - rain);
    }
  }
  vol = {rain_vol, evap_vol};
}

void hydro_convergence(Model& m) {
  HydroRecord& h = m.hydro;
  HydroIterState& st = h.iter;
  const HydroSettings& s = h.set;
  SolveStatus& status = m.solver.solve_status;
  const Array1<real>& rms = m.solver.solver_rms;
  const real rp = rms[1], ru = rms[2], rv = rms[3];
  const real ruv = std::max(ru, rv);
  const real rmax = std::max(rp, ruv);
  const int n = st.hydro_iter;
  const int N = s.hydro_max_iter;
  const bool debug = m.diag.debug_mode;
  const bool variable = h.time.variable_timestep;

  // Debug mode reports the rule that decided, with its code and values.
  auto report = [&](int code, std::initializer_list<real> values) {
    if (!debug) return;
    std::string line = ftext::I(code, 3) + " " + ftext::I(n, 5);
    for (real v : values) line += "   " + ftext::ES(v, 12, 5);
    diag_print_message(m.diag, {line});
  };

  // Floor check: a fall counts when a residual comes clearly below its value at the last
  // fall; noise on a round-off floor varies in the third or fourth digit only.
  if (n <= 1 || rp < (1.0f - kFloorFall) * st.res_fall_ref[0] ||
      ruv < (1.0f - kFloorFall) * st.res_fall_ref[1]) {
    st.res_fall_ref[0] = n <= 1 ? rp : std::min(st.res_fall_ref[0], rp);
    st.res_fall_ref[1] = n <= 1 ? ruv : std::min(st.res_fall_ref[1], ruv);
    st.res_fall_iter = n;
  }
  if (n <= 2) {
    st.res_first[0] = std::max(rp, 1e-15f);
    st.res_first[1] = std::max(ru, 1e-15f);
    st.res_first[2] = std::max(rv, 1e-15f);
    st.res_last = st.res_first;
  }
  // A NaN residual is a diverged solution too: every comparison below would let it pass.
  if (!(rmax <= 5.0f)) {
    status = SolveStatus::failed;
    return;
  }
  if (n <= 5) {
    status = SolveStatus::go_on;
    return;
  }
  if (debug && (rmax > 0.1f || std::fabs(st.diag_umax) > s.vel_max ||
                std::fabs(st.diag_vmax) > s.vel_max || std::fabs(st.diag_pmax) > s.wse_max)) {
    status = SolveStatus::failed;
    return;
  }
  st.res_ratio_p = rp / st.res_first[0];
  st.res_ratio_uv = std::max(ru / st.res_first[1], rv / st.res_first[2]);
  const real rat_p = st.res_ratio_p, rat_uv = st.res_ratio_uv;
  if ((rat_p >= 10.0f * s.pres_norm_res_max || rat_uv >= 10.0f * s.vel_norm_res_max) &&
      rp > s.pres_target_res) {
    report(2, {rat_p, rat_uv, rp});
    status = SolveStatus::failed;
    return;
  }
  if (n == N) {
    if ((rat_p >= s.pres_norm_res_max || rat_uv >= s.vel_norm_res_max) && rp > s.pres_max_res) {
      report(4, {rat_p, rat_uv, rp});
      status = SolveStatus::failed;
      return;
    }
    if ((rat_p >= s.pres_norm_res_max / 5.0f || rat_uv >= s.vel_norm_res_max / 5.0f) &&
        rp > s.pres_target_res) {
      report(12, {rat_p, rat_uv, rp});
      status = variable ? SolveStatus::reduce_step : SolveStatus::failed;
      return;
    }
  }
  if (rp <= s.pres_min_res && ruv <= s.vel_min_res) {
    report(5, {rp, ruv});
    status = SolveStatus::converged;
    return;
  }
  if (n == N) {
    if (rp > s.pres_max_res || ruv > s.vel_max_res) {
      report(8, {rp, ruv});
      status = SolveStatus::failed;
      return;
    }
    if (rp > s.pres_target_res || ruv > s.vel_target_res) {
      report(13, {rat_p, rat_uv, rp, ruv});
      status = variable ? SolveStatus::reduce_step : SolveStatus::failed;
      return;
    }
  }
  // Residuals within their targets that have not fallen for several iterations sit on
  // their round-off floor: further iterations only stir the noise. The stagnation check
  // below cannot see this once it has stored a low noise value (every later drop is then
  // negative), and the step would run on to its limit.
  if (n < N && n - st.res_fall_iter >= kFloorIters && rp <= s.pres_target_res &&
      ruv <= s.vel_target_res) {
    report(10, {rp, ruv, st.res_fall_ref[0], st.res_fall_ref[1]});
    status = SolveStatus::converged;
    return;
  }
  if (n <= N / 2 || n % 2 == 1) {
    status = SolveStatus::go_on;
    return;
  }
  st.res_drop_p = st.res_last[0] - rp;
  st.res_drop_uv = std::max(st.res_last[1], st.res_last[2]) - ruv;
  if (st.res_drop_p < 0.0f || st.res_drop_uv < 0.0f) {
    status = SolveStatus::go_on;
    return;
  }
  if (st.res_drop_p <= s.pres_min_res && st.res_drop_uv <= s.vel_min_res) {
    report(9, {st.res_drop_p, st.res_drop_uv, rp, ruv});
    status = SolveStatus::converged;
    return;
  }
  status = SolveStatus::go_on;
  for (int e = 0; e < 5; ++e) st.res_last[static_cast<std::size_t>(e)] = rms[e + 1];
}

void hydro_reduce_dt(Model& m) {
  HydroTime& t = m.hydro.time;
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;

  t.dt_reduction_level += 1;
  const int n = t.dt_reduction_level;
  t.dt_reduction_count = 1;
  // The recomputed step keeps its temporal scheme (see the time levels of the flow driver).
  const dreal step = t.timestep_base / std::ldexp(1.0, n);
  t.time_d = std::max(static_cast<dreal>(t.time_start), t.time_d - t.timestep_d) + step;
  t.timestep_d = step;
  t.time = static_cast<real>(t.time_d);
  t.time_hrs = t.time / 3600.0f;
  t.dt = static_cast<real>(step);
  if (std::ldexp(t.timestep_base, -8) >= static_cast<dreal>(t.dt)) {
    dump_state(m);
    stop_divergent(m);
  }

  *m.diag.con.out << "\n" << "Time Step Reduced. Recalculating ..." << '\n';

  // Back to the previous time level, over active and ghost cells.
  const int nt = g.ncells_total;
  const int nf = f.flux.size2();
  for (int i = 1; i <= nt; ++i) {
    for (int k = 1; k <= nf; ++k) f.flux(i, k) = f.flux1(i, k);
    f.iwet[i] = f.iwet1[i];
    f.dppy[i] = 0.0f;
    f.dppx[i] = 0.0f;
    f.pp[i] = 0.0f;
    f.h[i] = f.h1[i];
    f.p[i] = f.p1[i];
    f.v[i] = f.v1[i];
    f.u[i] = f.u1[i];
  }
  SedRecord& sd = m.sed;
  if (sd.sedtrans) {
    const int nc = std::min(nt, sd.zb1.size());
    for (int i = 1; i <= nc; ++i) m.grid.zb[i] = sd.zb1[i];
    const int nr = std::min(sd.zb_rem.size(), sd.zb_rem1.size());
    for (int i = 1; i <= nr; ++i) sd.zb_rem[i] = sd.zb_rem1[i];
    const int ns = sd.Ctk.size2();
    for (int i = 1; i <= std::min(nt, sd.Ctk1.size1()); ++i)
      for (int k = 1; k <= ns; ++k) sd.Ctk(i, k) = sd.Ctk1(i, k);
    for (int i = 1; i <= std::min(sd.Ctk_rem.size1(), sd.Ctk_rem1.size1()); ++i)
      for (int k = 1; k <= std::min(sd.Ctk_rem.size2(), sd.Ctk_rem1.size2()); ++k) sd.Ctk_rem(i, k) = sd.Ctk_rem1(i, k);
    if (sd.btk_method != BtkMethod::constant)
      for (int i = 1; i <= std::min(nt, sd.btk1.size1()); ++i)
        for (int k = 1; k <= sd.btk.size2(); ++k) sd.btk(i, k) = sd.btk1(i, k);
    if (!sd.singlesize) {
      for (int i = 1; i <= std::min(nt, sd.pbk1.size1()); ++i)
        for (int k = 1; k <= std::min(sd.pbk.size2(), sd.pbk1.size2()); ++k)
          sd.pbk(i, k, 1) = sd.pbk1(i, k);
      for (int i = 1; i <= std::min(sd.pbk_rem.size1(), sd.pbk_rem1.size1()); ++i)
        for (int k = 1; k <= std::min(sd.pbk_rem.size2(), sd.pbk_rem1.size2()); ++k) sd.pbk_rem(i, k) = sd.pbk_rem1(i, k);
      for (int i = 1; i <= std::min(nt, sd.db1.size1()); ++i)
        for (int l = 1; l <= sd.db.size2(); ++l) sd.db(i, l) = sd.db1(i, l);
    }
  }

  SalRecord& sl = m.sal;
  if (sl.calc_salinity) {
    const int ns = std::min({nt, sl.sal.size(), sl.sal1.size()});
    for (int i = 1; i <= ns; ++i) sl.sal[i] = sl.sal1[i];
    const int nr = std::min(sl.sal_rem.size(), sl.sal_rem1.size());
    for (int i = 1; i <= nr; ++i) sl.sal_rem[i] = sl.sal_rem1[i];
  }

  wetdry_update(m);
  bnd_flux_faces(m);
  hydro_refresh_gradients(m, false);
  fric_coefficients(m);
  eddy_viscosity_update(m);
}

void hydro_max_diag(Model& m, int report) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  HydroIterState& st = m.hydro.iter;
  const HydroSettings& s = m.hydro.set;
  const real dt = m.hydro.time.dt;
  real pm = 0.0f, um = 0.0f, vm = 0.0f, cm = 0.0f;
  int ip = 1, iu = 1, iv = 1, ic = 1;
  const bool simple = g.ncells_simple > 0;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet[i] != 1) continue;
    if (std::fabs(f.p[i]) > std::fabs(pm)) { pm = f.p[i]; ip = i; }
    if (std::fabs(f.u[i]) > std::fabs(um)) { um = f.u[i]; iu = i; }
    if (std::fabs(f.v[i]) > std::fabs(vm)) { vm = f.v[i]; iv = i; }
    const real c = std::sqrt(s.grav * f.h[i]);
    const real lx = simple ? g.dxcell[i] : std::sqrt(g.areap[i]);
    const real ly = simple ? g.dycell[i] : std::sqrt(g.areap[i]);
    const real cr = dt * std::max((std::fabs(f.u[i]) + c) / lx, (c + std::fabs(f.v[i])) / ly);
    if (cr > cm) { cm = cr; ic = i; }
  }
  st.diag_pmax = pm;
  st.diag_umax = um;
  st.diag_vmax = vm;
  st.diag_crmax = cm;
  const bool mapped = g.full_id.size() >= g.ncells && g.ncells > 0;
  auto id = [&](int i) { return mapped ? g.full_id[i] : i; };
  st.diag_max_cells = {id(ip), id(iu), id(iv), id(ic)};
  if (report == 0) return;
  const std::array<int, 4>& c = st.diag_max_cells;
  std::string line = "  WSE(" + ftext::I(c[0], 6) + ")=" + ftext::F(pm * s.gravinv, 9, 4) + ", U(" +
                     ftext::I(c[1], 6) + ")=" + ftext::F(um, 7, 3) + ", V(" + ftext::I(c[2], 6) +
                     ")=" + ftext::F(vm, 7, 3);
  if (s.solution_scheme != SolutionScheme::implicit)
    line += ", CR(" + ftext::I(c[3], 6) + ")=" + ftext::F(cm, 6, 3);
  diag_print_message(m.diag, {line.substr(0, 200)});
}

void hydro_debug_checks(Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  SolveStatus& status = m.solver.solve_status;
  status = SolveStatus::go_on;
  auto fail = [&](int i, int eq, std::initializer_list<std::string> lines) {
    diag_print_warning(m.diag, std::vector<std::string>(lines));
    diag_dump_cell(m, i, eq);
    status = SolveStatus::failed;
  };
  for (int i = 1; i <= g.ncells; ++i) {
    if (std::isnan(f.su[i])) fail(i, kEqU, {"Source term su(i) = NaN", "for U velocity component"});
    if (std::isnan(f.sv[i])) fail(i, kEqV, {"Source term sv(i) = NaN", "for V velocity component"});
    if (std::isnan(f.spu[i])) fail(i, kEqU, {"Source term spu(i) = NaN", "for U velocity component"});
    if (std::isnan(f.spv[i])) fail(i, kEqV, {"Source term spv(i) = NaN", "for V velocity component"});
    for (int k = 1; k <= g.ncface[i]; ++k) {
      if (std::isnan(f.acoef(i, k)))
        fail(i, kEqU, {"Coefficient term acoef(k,i) = NaN", "for velocity fields"});
      const int nb = g.cell2cell(i, k);
      const bool dry_face = f.iwet[i] == 0 || (nb >= 1 && f.iwet[nb] == 0);
      if (!dry_face) continue;
      const bool front = f.front.size1() >= i && f.front(i, k) != 0;
      if (std::fabs(f.flux(i, k)) > 1e-15f && !front)
        fail(i, kEqU, {"Non-zero flux between at dry boundary"});
      if (std::fabs(f.acoef(i, k)) >= 1e-15f)
        fail(i, kEqU, {"Non-zero coefficient at dry boundary for velocity fields"});
    }
  }
  if (status == SolveStatus::failed) dump_state(m);
}

}  // namespace qel
