// Global statistics: the windows and their cards, the set-up of the accumulators, the
// summary, and the per-step accumulation and period writes of the flow, sediment,
// salinity and wave statistics into the statistics file.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/cardtable.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/units.h"
#include "fileio/datasets.h"
#include "hydro/water.h"
#include "records/model.h"
#include "output/cadence.h"
#include "numerics/gradient.h"
#include "output/output.h"
#include "output/statistics.h"

namespace qel {

namespace {

constexpr real kNegInf = -std::numeric_limits<real>::infinity();
constexpr real kMinStart = 1e20f;
constexpr double kTimeTol = 1e-4;  // s: a step this close after a period end closes it

std::string hours(real seconds) {
  std::string t = ftext::F(seconds / 3600.0f, 10, 1);
  return t.substr(t.find_first_not_of(' '));
}

void alloc(int n, real v, std::initializer_list<CellField<real>*> arrays) {
  for (CellField<real>* a : arrays) a->assign(n, v);
}
void fill(real v, std::initializer_list<CellField<real>*> arrays) {
  for (CellField<real>* a : arrays) a->fill(v);
}

// A kind without an end of its own takes the global window; one with its own end keeps it,
// with its interval raised to the time step.
void complete_window(StatWindow& w, const StatWindow& global, dreal timestep_base) {
  if (w.end < 0.0f) {
    w.start = global.start;
    w.end = global.end;
    w.interval = global.interval;
  } else {
    w.interval = static_cast<real>(std::max(static_cast<dreal>(w.interval), timestep_base));
  }
}

// Windows the periods cannot run in: an end not after the start gives no period at all
// (its remainder is not a number), so the kind is switched off with a word; a start or
// period off the step grid is only reported, since its period ends fall between steps.
void check_window(Model& m, StatWindow& w, const char* label) {
  if (!w.on) return;
  const std::string kind = std::string(label) + " Statistics";
  if (!(w.end > w.start)) {
    diag_print_warning(m.diag, {kind + " window does not end after its start.",
                                "  Starting at: " + hours(w.start) + " hrs",
                                "  Ending at:   " + hours(w.end) + " hrs",
                                "  " + kind + " switched off."});
    w.on = false;
    return;
  }
  const double dt = m.hydro.time.timestep_base;
  if (!(dt > 0.0)) return;
  if (!out_multiple_of_step(w.start, dt) || !out_multiple_of_step(static_cast<double>(w.end) - w.start, dt))
    diag_print_warning(m.diag, {kind + " start or duration is not a multiple of the time step.",
                                "  Periods that end between two time steps are not written."});
}

std::vector<std::string> window_block(const char* label, const StatWindow& w) {
  auto row = [](const char* text, real seconds) { return std::string(text) + ftext::F(seconds / 3600.0f, 10, 1) + " hrs"; };
  return {"", std::string(label) + " Statistics:    ON", row("  Starting at:                ", w.start),
          row("  Ending at:                  ", w.end), row("  Duration:                   ", w.end - w.start),
          row("  Update Interval:            ", w.interval)};
}

// ---- the period cycle

// Accumulation test: the kind runs from its start on, with no end.
bool accumulates(const Model& m, StatWindow& w) {
  const HydroTime& t = m.hydro.time;
  if (!(t.time_d + kTimeTol >= static_cast<double>(w.start))) return false;
  // A step the run being continued has already gathered (its last one, at the restart).
  if (t.time_d <= w.gathered_until + 0.5 * t.timestep_d) return false;
  ++w.count;
  return true;
}

// Write test after accumulating: the step meets a period end (on either side, within the
// cadence tolerance). The remainder comes from the double clock: the single-precision
// time cannot resolve a second after a few months.
bool period_ends(const Model& m, const StatWindow& w) {
  const double period = static_cast<double>(w.end) - static_cast<double>(w.start);
  const HydroTime& t = m.hydro.time;
  return out_at_multiple(t.time_d - static_cast<double>(w.start), period, t.timestep_d);
}

// Whether the run being continued has written the record of the period ending at this step.
bool recorded(const Model& m, const StatWindow& w) {
  const HydroTime& t = m.hydro.time;
  return static_cast<double>(t.time_hrs) <= w.recorded_until + 0.5 * t.timestep_d / 3600.0;
}

void announce(Model& m, const char* label) {
  diag_print_message(m.diag, {"", std::string("Writing ") + label + " Statistics at: " +
                                      ftext::F(m.hydro.time.time_hrs, 7, 1) + " hrs", ""});
}

// Writes the datasets of one kind into the statistics file at time_hrs; dry cells keep
// their values.
class StatWriter {
 public:
  explicit StatWriter(Model& m) : m_(m), s_(m.out.stat), t_(m.hydro.time.time_hrs) {}
  void scalar(const char* name, const CellField<real>& v, const char* units) {
    write_xmdf_scalar_step(m_, s_.file, s_.group_path, name, v, units, t_, DryCells::keep);
  }
  void vector(const char* name, const CellField<real>& u, const CellField<real>& v, const char* units) {
    write_xmdf_vector_step(m_, s_.file, s_.group_path, name, u, v, units, t_, DryCells::keep);
  }
  // A time-of-extreme array, kept across periods, written with -999 where the period
  // had no wet step.
  void times(const char* name, const CellField<real>& v, const CellField<real>& wet) {
    const int n = m_.grid.ncells;
    for (int i = 1; i <= n; ++i) s_.work[i] = wet[i] > 0.0f ? v[i] : kDatasetNull;
    scalar(name, s_.work, "hrs");
  }

 private:
  Model& m_;
  StatRecord& s_;
  real t_;
};

// Whether cell i holds water at this step: wet by its flag and with a level formed. A cell
// drained to the drying depth may keep its wet flag with the null level -999, which the
// solution datasets show as dry; such a step gathers nothing.
bool holds_water(const CellField<int>& iwet, const CellField<real>& eta, int i) {
  return iwet[i] != 0 && eta[i] != kDatasetNull;
}

// A field of another module, or zeros when its producer has not created it.
const CellField<real>& held(const StatRecord& s, const CellField<real>& f, int n) {
  return f.size() >= n ? f : s.zeros;
}

// ---- flow

void flow_reset(StatRecord& s) {
  fill(kNegInf, {&s.wse_max, &s.cur_max_mag, &s.wse_grad_max, &s.cur_grad_max, &s.rsu_max, &s.rsv_max, &s.rsp_max,
                 &s.courant_x, &s.courant_y, &s.froude_x, &s.froude_y, &s.dudx_max, &s.dudy_max, &s.dvdx_max,
                 &s.dvdy_max, &s.gq_courant_x, &s.gq_courant_y, &s.gq_froude_x, &s.gq_froude_y});
  fill(kMinStart, {&s.wse_min});
  fill(0.0f, {&s.wse_sum, &s.cur_max_u, &s.cur_max_v, &s.ures_sum, &s.vres_sum, &s.cur_res_mag, &s.curv_sum,
              &s.wet_count, &s.rsu_sum, &s.rsv_sum, &s.rsp_sum});
}

void stat_flow_init(Model& m) {
  StatRecord& s = m.out.stat;
  const GridRecord& g = m.grid;
  const int n = g.ncells_total;
  complete_window(s.flow, s.global, m.hydro.time.timestep_base);
  alloc(n, 0.0f, {&s.wse_max, &s.wse_min, &s.wse_max_time, &s.wse_min_time, &s.wse_sum, &s.cur_max_mag, &s.cur_max_u,
                  &s.cur_max_v, &s.cur_max_time, &s.ures_sum, &s.vres_sum, &s.cur_res_mag, &s.curv_sum, &s.wet_count,
                  &s.wse_grad_max, &s.cur_grad_max, &s.rsu_sum, &s.rsv_sum, &s.rsp_sum, &s.rsu_max, &s.rsv_max,
                  &s.rsp_max, &s.courant_x, &s.courant_y, &s.froude_x, &s.froude_y, &s.dudx_max, &s.dudy_max,
                  &s.dvdx_max, &s.dvdy_max, &s.grid_smooth});
  if (g.ncells_poly == 0) alloc(n, 0.0f, {&s.gq_courant_x, &s.gq_courant_y, &s.gq_froude_x, &s.gq_froude_y});
  flow_reset(s);
  stat_grid_smooth_compute(g, s.grid_smooth);
}

void flow_accumulate(Model& m) {
  StatRecord& s = m.out.stat;
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  const int n = g.ncells;
  const int nt = g.ncells_total;
  const real th = m.hydro.time.time_hrs;
  const CellField<real>& eta = held(s, f.eta, nt);
  const CellField<real>& u = held(s, f.u, nt);
  const CellField<real>& v = held(s, f.v, nt);
  const CellField<real>& uv = held(s, f.uv, nt);
  const CellField<real>& h = held(s, f.h, nt);
  const CellField<real>& dpx = held(s, f.dpx, nt);
  const CellField<real>& dpy = held(s, f.dpy, nt);
  const CellField<real>& dux = held(s, f.dux, nt);
  const CellField<real>& duy = held(s, f.duy, nt);
  const CellField<real>& dvx = held(s, f.dvx, nt);
  const CellField<real>& dvy = held(s, f.dvy, nt);
  const CellField<real>& rsu = held(s, f.rsu, nt);
  const CellField<real>& rsv = held(s, f.rsv, nt);
  const CellField<real>& rsp = held(s, f.rsp, nt);
  const GradOperator& op = m.der.grad_op_wet;
  const bool second = op.ncell >= nt && op.nstx.size() >= nt;
  const real grav = hs.grav, gravinv = hs.gravinv;
  if (f.iwet.size() < n) return;

  for (int i = 1; i <= n; ++i) {
    if (!holds_water(f.iwet, eta, i)) continue;
    const real e = eta[i];
    // Strict comparisons: the first time of an extreme stays.
    if (e > s.wse_max[i]) {
      s.wse_max[i] = e;
      s.wse_max_time[i] = th;
    }
    if (e < s.wse_min[i]) {
      s.wse_min[i] = e;
      s.wse_min_time[i] = th;
    }
    if (uv[i] > s.cur_max_mag[i]) {
      s.cur_max_mag[i] = uv[i];
      s.cur_max_u[i] = u[i];
      s.cur_max_v[i] = v[i];
      s.cur_max_time[i] = th;
    }
    s.wse_sum[i] += e;
    s.ures_sum[i] += u[i];
    s.vres_sum[i] += v[i];
    s.curv_sum[i] += streamline_curvature(u[i], v[i], uv[i] * uv[i], dux[i], duy[i], dvx[i], dvy[i]);
    s.wet_count[i] += 1.0f;
    s.rsu_sum[i] += rsu[i];
    s.rsv_sum[i] += rsv[i];
    s.rsp_sum[i] += rsp[i];
    s.rsp_max[i] = std::max(s.rsp_max[i], rsp[i]);
    s.rsu_max[i] = std::max(s.rsu_max[i], rsu[i]);
    s.rsv_max[i] = std::max(s.rsv_max[i], rsv[i]);
    s.wse_grad_max[i] = std::max(s.wse_grad_max[i], std::sqrt(dpx[i] * dpx[i] + dpy[i] * dpy[i]) * gravinv);
    s.cur_grad_max[i] = std::max({s.cur_grad_max[i], std::sqrt(dux[i] * dux[i] + duy[i] * duy[i]),
                                  std::sqrt(dvx[i] * dvx[i] + dvy[i] * dvy[i])});
    // Froude numbers keep the sign of their component.
    const real c = std::sqrt(grav * h[i]);
    s.froude_x[i] = std::max(s.froude_x[i], u[i] / c);
    s.froude_y[i] = std::max(s.froude_y[i], v[i] / c);
    if (second) {
      real a = 0.0f, b = 0.0f;
      der_grad_eval_xy(op, i, dux, duy, a, b);
      s.dudx_max[i] = std::max(s.dudx_max[i], a);
      s.dudy_max[i] = std::max(s.dudy_max[i], b);
      der_grad_eval_xy(op, i, dvx, dvy, a, b);
      s.dvdx_max[i] = std::max(s.dvdx_max[i], a);
      s.dvdy_max[i] = std::max(s.dvdy_max[i], b);
    }
  }

  if (g.ncells_poly != 0) return;
  const real dt = m.hydro.time.dt;
  for (int i = 1; i <= n; ++i) {
    const real c = std::sqrt(grav * h[i]);
    const real au = std::fabs(u[i]), av = std::fabs(v[i]);
    const real dx = g.dxcell[i], dy = g.dycell[i];
    s.courant_x[i] = std::max(s.courant_x[i], (au + c) * dt / dx);
    s.courant_y[i] = std::max(s.courant_y[i], (av + c) * dt / dy);
    s.gq_courant_x[i] = std::max(s.gq_courant_x[i], dx / (dt * (au + c)));
    s.gq_courant_y[i] = std::max(s.gq_courant_y[i], dy / (dt * (av + c)));
    s.gq_froude_x[i] = std::max(s.gq_froude_x[i], au * dx / (dt * c));
    s.gq_froude_y[i] = std::max(s.gq_froude_y[i], av * dy / (dt * c));
  }
}

void flow_write(Model& m) {
  StatRecord& s = m.out.stat;
  const int n = m.grid.ncells;
  const real fac = 1.0f / static_cast<real>(std::max(s.flow.count, 1));
  for (int i = 1; i <= n; ++i) {
    // A level is only had while the cell holds water: its mean is over the wet steps (the
    // hydroperiod says how many), so that it never lies below the bed. The mean current
    // keeps dry steps as still water.
    s.wse_sum[i] /= std::max(s.wet_count[i], 1.0f);
    s.curv_sum[i] *= fac;
    s.rsu_sum[i] *= fac;
    s.rsv_sum[i] *= fac;
    s.rsp_sum[i] *= fac;
    s.ures_sum[i] *= fac;
    s.vres_sum[i] *= fac;
    s.cur_res_mag[i] = std::sqrt(s.ures_sum[i] * s.ures_sum[i] + s.vres_sum[i] * s.vres_sum[i]);
    if (s.wet_count[i] > 0.0f) continue;
    // No wet step in the period: nothing to report of the wet-step statistics.
    for (CellField<real>* a : {&s.wse_max, &s.wse_min, &s.wse_sum, &s.wse_grad_max, &s.cur_max_u, &s.cur_max_v,
                               &s.cur_max_mag, &s.ures_sum, &s.vres_sum, &s.cur_res_mag, &s.curv_sum,
                               &s.cur_grad_max, &s.rsu_sum, &s.rsv_sum, &s.rsp_sum, &s.rsu_max, &s.rsv_max,
                               &s.rsp_max, &s.froude_x, &s.froude_y, &s.dudx_max, &s.dudy_max, &s.dvdx_max,
                               &s.dvdy_max})
      (*a)[i] = kDatasetNull;
  }
  for (int i = 1; i <= n; ++i) s.wet_count[i] *= fac;

  announce(m, "Flow");
  StatWriter w(m);
  const bool simple = m.grid.ncells_poly == 0;
  w.scalar("Water_Elevation_Max", s.wse_max, "m");
  w.scalar("Water_Elevation_Min", s.wse_min, "m");
  w.times("Water_Elevation_Max_Time", s.wse_max_time, s.wet_count);
  w.times("Water_Elevation_Min_Time", s.wse_min_time, s.wet_count);
  w.scalar("Water_Elevation_Avg", s.wse_sum, "m");
  w.scalar("Hydroperiod", s.wet_count, "none");
  w.scalar("Water_Elevation_Grad_Max_Mag", s.wse_grad_max, "none");
  w.vector("Current_Velocity_Max", s.cur_max_u, s.cur_max_v, "m/s");
  w.scalar("Current_Velocity_Max_Mag", s.cur_max_mag, "m/s");
  w.times("Current_Velocity_Max_Time", s.cur_max_time, s.wet_count);
  w.vector("Current_Residual", s.ures_sum, s.vres_sum, "m/s");
  w.scalar("Current_Residual_Mag", s.cur_res_mag, "m/s");
  w.scalar("Flow_Curvature", s.curv_sum, "1/m");
  w.scalar("Cur_Grad_Max_Mag", s.cur_grad_max, "1/s");
  if (simple) {
    w.scalar("Grid_Qual_Smoothness", s.grid_smooth, "none");
    w.scalar("Grid_Qual_Courant_X", s.gq_courant_x, "none");
    w.scalar("Grid_Qual_Courant_Y", s.gq_courant_y, "none");
    w.scalar("Grid_Qual_Froude_X", s.gq_froude_x, "none");
    w.scalar("Grid_Qual_Froude_Y", s.gq_froude_y, "none");
  }
  w.scalar("Vx_Norm_Res_Avg", s.rsu_sum, "none");
  w.scalar("Vy_Norm_Res_Avg", s.rsv_sum, "none");
  w.scalar("Pres_Norm_Res_Avg", s.rsp_sum, "none");
  w.scalar("Vx_Norm_Res_Max", s.rsu_max, "none");
  w.scalar("Vy_Norm_Res_Max", s.rsv_max, "none");
  w.scalar("Pres_Norm_Res_Max", s.rsp_max, "none");
  if (simple) {
    w.scalar("Courant_Max_X", s.courant_x, "none");
    w.scalar("Courant_Max_Y", s.courant_y, "none");
    w.scalar("Froude_Max_X", s.froude_x, "none");
    w.scalar("Froude_Max_Y", s.froude_y, "none");
  }
  w.scalar("dudx_Max", s.dudx_max, "1/s");
  w.scalar("dudy_Max", s.dudy_max, "1/s");
  w.scalar("dvdx_Max", s.dvdx_max, "1/s");
  w.scalar("dvdy_Max", s.dvdy_max, "1/s");
}

// ---- sediment

void sed_reset(StatRecord& s) {
  s.sed.count = 0;
  fill(0.0f, {&s.sed_max_x, &s.sed_max_y, &s.sed_max_mag, &s.sed_net_x, &s.sed_net_y, &s.sed_net_mag, &s.sed_gross,
              &s.sed_cres_sum, &s.sed_wet});
}

void sed_update(Model& m) {
  StatRecord& s = m.out.stat;
  if (!accumulates(m, s.sed)) return;
  const SedRecord& sd = m.sed;
  const int n = m.grid.ncells;
  const int nt = m.grid.ncells_total;
  const CellField<real>& qtx = held(s, sd.qtx, nt);
  const CellField<real>& qty = held(s, sd.qty, nt);
  const CellField<real>& cres = held(s, sd.conc_res, nt);
  const CellField<int>& iwet = m.hydro.flow.iwet;
  const CellField<real>& eta = held(s, m.hydro.flow.eta, nt);
  for (int i = 1; i <= n && iwet.size() >= n; ++i) {
    if (!holds_water(iwet, eta, i)) continue;
    // Each component keeps its own largest magnitude with its sign.
    if (std::fabs(qtx[i]) > std::fabs(s.sed_max_x[i])) s.sed_max_x[i] = qtx[i];
    if (std::fabs(qty[i]) > std::fabs(s.sed_max_y[i])) s.sed_max_y[i] = qty[i];
    s.sed_net_x[i] += qtx[i];
    s.sed_net_y[i] += qty[i];
    s.sed_gross[i] += std::sqrt(qtx[i] * qtx[i] + qty[i] * qty[i]);
    s.sed_cres_sum[i] += cres[i];
    s.sed_wet[i] += 1.0f;
  }
  if (!period_ends(m, s.sed)) return;
  if (recorded(m, s.sed)) return sed_reset(s);

  // Net and gross transports are weighted by interval / period, not by the count; every
  // active cell is scaled, dry or wet at this step.
  const real wgt = s.sed.interval / (s.sed.end - s.sed.start);
  const real fac = 1.0f / static_cast<real>(std::max(s.sed.count, 1));
  for (int i = 1; i <= n; ++i) {
    s.sed_max_mag[i] = std::sqrt(s.sed_max_x[i] * s.sed_max_x[i] + s.sed_max_y[i] * s.sed_max_y[i]);
    s.sed_net_x[i] *= wgt;
    s.sed_net_y[i] *= wgt;
    s.sed_net_mag[i] = std::sqrt(s.sed_net_x[i] * s.sed_net_x[i] + s.sed_net_y[i] * s.sed_net_y[i]);
    s.sed_gross[i] *= wgt;
    s.sed_cres_sum[i] *= fac;
    if (s.sed_wet[i] > 0.0f) continue;
    for (CellField<real>* a : {&s.sed_max_x, &s.sed_max_y, &s.sed_max_mag, &s.sed_net_x, &s.sed_net_y,
                               &s.sed_net_mag, &s.sed_gross, &s.sed_cres_sum})
      (*a)[i] = kDatasetNull;
  }
  announce(m, "Sediment");
  StatWriter w(m);
  w.scalar("Ones", s.ones, "none");
  w.vector("Sed_Transp_Max", s.sed_max_x, s.sed_max_y, "kg/m/s");
  w.scalar("Sed_Transp_Max_Mag", s.sed_max_mag, "kg/m/s");
  w.vector("Sed_Transp_Net", s.sed_net_x, s.sed_net_y, "kg/m/s");
  w.scalar("Sed_Transp_Net_Mag", s.sed_net_mag, "kg/m/s");
  w.scalar("Sed_Transp_Gross_Mag", s.sed_gross, "kg/m/s");
  w.scalar("Conc_Norm_Res_Avg", s.sed_cres_sum, "none");
  sed_reset(s);
}

// ---- salinity: every active cell, wet or dry

void sal_reset(StatRecord& s) {
  s.sal.count = 0;
  fill(kNegInf, {&s.sal_max});
  fill(kMinStart, {&s.sal_min});
  fill(0.0f, {&s.sal_sum, &s.sal_res_sum});
}

void sal_update(Model& m) {
  StatRecord& s = m.out.stat;
  if (!accumulates(m, s.sal)) return;
  const int n = m.grid.ncells;
  const int nt = m.grid.ncells_total;
  const CellField<real>& sal = held(s, m.sal.sal, nt);
  const CellField<real>& res = held(s, m.sal.sal_res, nt);
  for (int i = 1; i <= n; ++i) {
    s.sal_max[i] = std::max(s.sal_max[i], sal[i]);
    s.sal_min[i] = std::min(s.sal_min[i], sal[i]);
    s.sal_sum[i] += sal[i];
    s.sal_res_sum[i] += res[i];
  }
  if (!period_ends(m, s.sal)) return;
  if (recorded(m, s.sal)) return sal_reset(s);
  const real fac = 1.0f / static_cast<real>(std::max(s.sal.count, 1));
  for (int i = 1; i <= n; ++i) {
    s.sal_sum[i] *= fac;
    s.sal_res_sum[i] *= fac;
  }
  announce(m, "Salinity");
  StatWriter w(m);
  w.scalar("Salinity_Max", s.sal_max, "ppt");
  w.scalar("Salinity_Min", s.sal_min, "ppt");
  w.scalar("Salinity_Avg", s.sal_sum, "ppt");
  w.scalar("Salinity_Norm_Res", s.sal_res_sum, "none");
  sal_reset(s);
}

// ---- waves

void wave_reset(StatRecord& s) {
  s.wave.count = 0;
  fill(kNegInf, {&s.wave_hmax, &s.wave_diss_max, &s.wave_ursell_max});
  fill(0.0f, {&s.wave_hx_sum, &s.wave_hy_sum, &s.wave_per_sum, &s.wave_hmean, &s.wave_wet});
}

void wave_update(Model& m) {
  StatRecord& s = m.out.stat;
  if (!accumulates(m, s.wave)) return;
  const WaveRecord& wv = m.waves;
  const int n = m.grid.ncells;
  const int nt = m.grid.ncells_total;
  const CellField<real>& H = held(s, wv.Whgt, nt);
  const CellField<real>& L = held(s, wv.Wlen, nt);
  const CellField<real>& T = held(s, wv.Wper, nt);
  const CellField<real>& ux = held(s, wv.wunitx, nt);
  const CellField<real>& uy = held(s, wv.wunity, nt);
  const CellField<real>& diss = held(s, wv.wavediss, nt);
  const CellField<real>& h = held(s, m.hydro.flow.h, nt);
  const CellField<int>& iwet = m.hydro.flow.iwet;
  const CellField<real>& eta = held(s, m.hydro.flow.eta, nt);
  for (int i = 1; i <= n && iwet.size() >= n; ++i) {
    if (!holds_water(iwet, eta, i)) continue;
    const real d = h[i];
    s.wave_ursell_max[i] = std::max(s.wave_ursell_max[i], H[i] * L[i] * L[i] / (d * d * d));
    s.wave_hmax[i] = std::max(s.wave_hmax[i], H[i]);
    s.wave_diss_max[i] = std::max(s.wave_diss_max[i], diss[i]);
    // Heights along their directions: opposite seas cancel in the mean height.
    s.wave_hx_sum[i] += H[i] * ux[i];
    s.wave_hy_sum[i] += H[i] * uy[i];
    s.wave_per_sum[i] += T[i];
    s.wave_wet[i] += 1.0f;
  }
  if (!period_ends(m, s.wave)) return;
  if (recorded(m, s.wave)) return wave_reset(s);
  const real fac = 1.0f / static_cast<real>(std::max(s.wave.count, 1));
  for (int i = 1; i <= n; ++i) {
    s.wave_hx_sum[i] *= fac;
    s.wave_hy_sum[i] *= fac;
    s.wave_per_sum[i] *= fac;
    s.wave_hmean[i] = std::sqrt(s.wave_hx_sum[i] * s.wave_hx_sum[i] + s.wave_hy_sum[i] * s.wave_hy_sum[i]);
    if (s.wave_wet[i] > 0.0f) continue;
    for (CellField<real>* a : {&s.wave_hmax, &s.wave_diss_max, &s.wave_ursell_max, &s.wave_hx_sum, &s.wave_hy_sum,
                               &s.wave_per_sum, &s.wave_hmean})
      (*a)[i] = kDatasetNull;
  }
  announce(m, "Wave");
  StatWriter w(m);
  w.scalar("Wave_Height_Max", s.wave_hmax, "m");
  w.scalar("Wave_Breaking_Max", s.wave_diss_max, "none");
  w.scalar("Ursell_Max", s.wave_ursell_max, "none");
  w.scalar("Wave_Height_Mean", s.wave_hmean, "m");
  w.vector("Wave_Height_Mean_Vec", s.wave_hx_sum, s.wave_hy_sum, "m");
  w.scalar("Wave_Period_Mean", s.wave_per_sum, "sec");
  wave_reset(s);
}

}  // namespace

void stat_default(Model& m) {
  StatRecord& s = m.out.stat;
  for (StatWindow* w : {&s.global, &s.flow, &s.sed, &s.sal, &s.wave}) *w = StatWindow{};
  s.file = trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name) + "_stat.h5";
}

namespace {

// A statistics card: start, end, interval and a unit word into window W. Reading stops at
// the first value missing or not readable, and the values after it keep what they held.
template <StatWindow StatRecord::*W>
void stat_window(Model& m, const std::string&) {
  StatWindow* w = &(m.out.stat.*W);
  ftext::FreeReader r(m.run.card_unit.current());
  std::string name;
  r.read(name);
  real values[3] = {w->start, w->end, w->interval};
  std::string unit = "hrs";
  bool ok = true;
  for (real& v : values) {
    if (!ok) break;
    real x = v;
    ok = r.read(x) == ftext::kReadOk;
    if (ok) v = x;
  }
  if (ok) {
    std::string word;
    if (r.read(word, 10) == ftext::kReadOk && !trim_trailing(word).empty()) unit = word;
  }
  w->on = true;
  unit_convert_array(m.diag, unit, "sec", 3, values);
  w->start = values[0];
  w->end = values[1];
  w->interval = values[2];
}

using CardEntry = CardTableEntry<Model, 2>;

const std::array stat_card_table = std::to_array<CardEntry>({
    {{"GLOBAL_STATISTICS"}, stat_window<&StatRecord::global>,
     {CardKind::list, "hrs", nullptr, "out.stat.global",
      "Statistics of every module switched on: start, end, interval and a unit word"}},
    {{"HYDRO_STATISTICS", "FLOW_STATISTICS"}, stat_window<&StatRecord::flow>,
     {CardKind::list, "hrs", nullptr, "out.stat.flow", "Flow statistics: start, end, interval and a unit word"}},
    {{"SEDIMENT_STATISTICS", "SED_STATISTICS"}, stat_window<&StatRecord::sed>,
     {CardKind::list, "hrs", nullptr, "out.stat.sed", "Sediment statistics: start, end, interval and a unit word"}},
    {{"SALINITY_STATISTICS", "SALT_STATISTICS"}, stat_window<&StatRecord::sal>,
     {CardKind::list, "hrs", nullptr, "out.stat.sal", "Salinity statistics: start, end, interval and a unit word"}},
    {{"WAVE_STATISTICS"}, stat_window<&StatRecord::wave>,
     {CardKind::list, "hrs", nullptr, "out.stat.wave", "Wave statistics: start, end, interval and a unit word"}},
});

}  // namespace

bool stat_cards(Model& m, const std::string& card) { return card_table_take(stat_card_table, m, card); }

std::vector<CardRefRow> stat_card_rows() { return card_table_rows(stat_card_table); }

void stat_init(Model& m) {
  StatRecord& s = m.out.stat;
  const int n = m.grid.ncells_total;
  const dreal dt = m.hydro.time.timestep_base;
  s.group_path = trim_trailing(m.out.simulation_label) + "/";

  // A cold start removes the file of an earlier run, statistics on or not; a hot start
  // appends to it.
  int deleted = kFileDeleted;
  if (m.out.coldstart) deleted = file_delete(m.run, s.file);

  if (s.global.on) {
    s.flow.on = true;
    if (has_waves(m.run.run_mode)) s.wave.on = true;
    s.global.interval = static_cast<real>(std::max(static_cast<dreal>(s.global.interval), dt));
    if (m.sed.sedtrans) s.sed.on = true;
    if (m.sal.calc_salinity) s.sal.on = true;
  }
  if (s.flow.on) stat_flow_init(m);
  if (!m.sed.sedtrans) s.sed.on = false;
  if (s.sed.on) {
    complete_window(s.sed, s.global, dt);
    alloc(n, 0.0f, {&s.sed_max_x, &s.sed_max_y, &s.sed_max_mag, &s.sed_net_x, &s.sed_net_y, &s.sed_net_mag,
                    &s.sed_gross, &s.sed_cres_sum, &s.sed_wet});
  }
  if (!m.sal.calc_salinity) s.sal.on = false;
  if (s.sal.on) {
    complete_window(s.sal, s.global, dt);
    alloc(n, 0.0f, {&s.sal_max, &s.sal_min, &s.sal_sum, &s.sal_res_sum});
    sal_reset(s);
  }
  if (!has_waves(m.run.run_mode)) s.wave.on = false;
  if (s.wave.on) {
    // The wave interval is not raised to the time step.
    if (s.wave.interval < 0.0f) s.wave.interval = static_cast<real>(dt);
    if (s.wave.end < 0.0f) {
      s.wave.start = s.global.start;
      s.wave.end = s.global.end;
      s.wave.interval = s.global.interval;
    }
    alloc(n, 0.0f, {&s.wave_hmax, &s.wave_diss_max, &s.wave_ursell_max, &s.wave_hx_sum, &s.wave_hy_sum,
                    &s.wave_per_sum, &s.wave_hmean, &s.wave_wet});
    wave_reset(s);
  }
  check_window(m, s.flow, "Flow");
  check_window(m, s.sed, "Sediment");
  check_window(m, s.sal, "Salinity");
  check_window(m, s.wave, "Wave");

  const bool any = s.flow.on || s.sed.on || s.sal.on || s.wave.on;
  if (any && deleted != kFileDeleted) diag_print_error(m.diag, {"Could not access output file ", s.file});
  if (any) {
    alloc(n, 0.0f, {&s.work, &s.work2, &s.zeros});
    alloc(n, 1.0f, {&s.ones});
  }
}

void stat_print(Model& m) {
  const StatRecord& s = m.out.stat;
  std::vector<std::string> lines;
  auto add = [&](const char* label, const StatWindow& w) {
    if (!w.on) return;
    for (std::string& l : window_block(label, w)) lines.push_back(std::move(l));
  };
  add("Flow", s.flow);
  add("Sediment", s.sed);
  add("Salinity", s.sal);
  add("Waves", s.wave);
  if (!lines.empty()) diag_write_block(m.diag, lines);
}

void stat_update(Model& m) {
  StatRecord& s = m.out.stat;
  if (s.flow.on && accumulates(m, s.flow)) {
    flow_accumulate(m);
    if (period_ends(m, s.flow)) {
      if (!recorded(m, s.flow)) flow_write(m);
      s.flow.count = 0;
      flow_reset(s);
    }
  }
  if (s.sed.on) sed_update(m);
  if (s.sal.on) sal_update(m);
  if (s.wave.on) wave_update(m);
  xmdf_append_round_done(m);
  stat_hotstart_store(m);
}

void stat_restart(Model& m) {
  const StatWindow& g = m.out.stat.global;
  const real t = m.hydro.time.time;
  if (m.out.stat.resumed) return;
  if (g.on && g.start <= t && t <= g.end) stat_read(m);
}

}  // namespace qel
