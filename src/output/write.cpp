// The per-step output driver: the due test of the output groups, the progress line and
// the solution datasets of each group that is due.
#include <cmath>
#include <string>

#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/datasets.h"
#include "fileio/tecplot.h"
#include "model/model.h"
#include "output/output.h"

namespace qel {

bool out_time_due(Model& m, int k) {
  OutGroup& g = m.out.groups[static_cast<std::size_t>(k)];
  if (!g.on) return false;
  HydroTime& t = m.hydro.time;
  // One third of a step under the implicit scheme, one half under the others, in hours.
  const bool implicit = m.hydro.set.solution_scheme == SolutionScheme::implicit;
  const double tol = static_cast<double>(t.dt) / (implicit ? 10800.0 : 7200.0);
  // Times already passed are skipped (in double) ...
  while (g.next_index <= g.ntimes &&
         static_cast<double>(t.time_hrs) > g.times[static_cast<std::size_t>(g.next_index - 1)] + tol)
    ++g.next_index;
  if (g.next_index > g.ntimes) return false;
  // ... and the due test is strict, in single precision.
  const real list_time = static_cast<real>(g.times[static_cast<std::size_t>(g.next_index - 1)]);
  if (!(std::fabs(t.time_hrs - list_time) < static_cast<real>(tol))) return false;
  // Every output of this step carries the exact list time; the driver resets the clock
  // from time_d at the next step.
  t.time_hrs = list_time;
  t.time = 3600.0f * list_time;
  return true;
}

void out_time_label(Model& m, bool& labelled) {
  if (labelled) return;
  const std::string text = trim_trailing(time_sec2str(m.diag, m.hydro.time.time_d, 50));
  diag_print_message(m.diag, {" ", " WRITING GLOBAL OUTPUT - " + text});
  labelled = true;
}

namespace {

// Writes the datasets of the groups that are due into their files.
class XmdfOutput {
 public:
  XmdfOutput(Model& m, bool& labelled)
      : m_(m), o_(m.out), f_(m.hydro.flow), labelled_(labelled),
        prefix_(trim_trailing(m.out.simulation_label) + "/") {}

  void write() {
    if (due(kOutWse, true)) wse();
    if (due(kOutVel, true)) vel();
    if (due(kOutEddy, true)) scalar(kOutEddy, "Eddy_Viscosity", f_.vis, "m^2/s", kNull);
    if (due(kOutMorph, true)) morph();
    if (due(kOutSalt, false)) scalar(kOutSalt, "Salinity", m_.sal.sal, "ppt", kNull);
    if (due(kOutFric, false)) fric();
  }

 private:
  static constexpr int kNull = 0;   // dry cells written as -999
  static constexpr int kValue = 1;  // dry cells keep their values

  bool due(int k, bool label) {
    if (!out_time_due(m_, k)) return false;
    if (label) out_time_label(m_, labelled_);
    return true;
  }
  const std::string& file(int k) const { return o_.groups[static_cast<std::size_t>(k)].file; }
  real time() const { return m_.hydro.time.time_hrs; }
  void scalar(int k, const char* name, const CellField<real>& v, const char* units, int mode) {
    write_xmdf_scalar_step(m_, file(k), prefix_, name, v, units, time(), mode);
  }
  void vector(int k, const char* name, const CellField<real>& u, const CellField<real>& v, const char* units,
              int mode) {
    write_xmdf_vector_step(m_, file(k), prefix_, name, u, v, units, time(), mode);
  }

  void wse() {
    const int k = kOutWse;
    scalar(k, "Water_Elevation", f_.eta, "m", kNull);
    if (o_.pressure_residuals_output) scalar(k, "Pres_Norm_Res", f_.rsp, "none", kNull);
    if (o_.pressure_output) scalar(k, "Pressure", f_.p, "m^2/s^2", kValue);
    if (o_.total_depth_output) scalar(k, "Total_Water_Depth", f_.h, "m", kNull);
    if (o_.water_level_gradient_output) {
      if (m_.hydro.set.solution_scheme == SolutionScheme::implicit) {
        const real gi = m_.hydro.set.gravinv;
        const int n = m_.grid.ncells_total;
        for (int i = 1; i <= n; ++i) {
          o_.scratch1[i] = f_.dpx[i] * gi;
          o_.scratch2[i] = f_.dpy[i] * gi;
        }
        scalar(k, "detax", o_.scratch1, "none", kNull);
        scalar(k, "detay", o_.scratch2, "none", kNull);
      } else {
        scalar(k, "detax", f_.detax, "none", kNull);
        scalar(k, "detay", f_.detay, "none", kNull);
      }
    }
    if (o_.pressure_gradient_output) {
      scalar(k, "dpx", f_.dpx, "none", kValue);
      scalar(k, "dpy", f_.dpy, "none", kValue);
    }
    if (o_.pressure_correction_output) scalar(k, "Pressure_Correction", f_.pp, "m^2/s^2", kValue);
    if (o_.pressure_correction_gradient_output) {
      scalar(k, "dppx", f_.dppx, "m/s^2", kValue);
      scalar(k, "dppy", f_.dppy, "m/s^2", kValue);
    }
  }

  void vel() {
    const int k = kOutVel;
    const int n = m_.grid.ncells_total;
    if (o_.vel_mag_output) scalar(k, "Current_Magnitude", f_.uv, "m/s", kNull);
    if (m_.hydro.set.wave_flux_on) {
      // The current without the wave mass-flux velocity.
      for (int i = 1; i <= n; ++i) {
        o_.scratch1[i] = f_.u[i] - f_.us[i];
        o_.scratch2[i] = f_.v[i] - f_.vs[i];
      }
      vector(k, "Current_Velocity", o_.scratch1, o_.scratch2, "m/s", kNull);
      if (o_.total_vel_output) {
        vector(k, "Total_Flux_Velocity", f_.u, f_.v, "m/s", kNull);
        if (o_.total_vel_mag_output) {
          for (int i = 1; i <= m_.grid.ncells; ++i) o_.scratch3[i] = std::sqrt(f_.u[i] * f_.u[i] + f_.v[i] * f_.v[i]);
          scalar(k, "Total_Flux_Velocity_Magnitude", o_.scratch3, "m/s", kNull);
        }
      }
    } else {
      vector(k, "Current_Velocity", f_.u, f_.v, "m/s", kNull);
    }
    if (o_.velocity_gradient_output) {
      scalar(k, "dux", f_.dux, "none", kNull);
      scalar(k, "duy", f_.duy, "none", kNull);
      scalar(k, "dvx", f_.dvx, "none", kNull);
      scalar(k, "dvy", f_.dvy, "none", kNull);
    }
    if (o_.velocity_residuals_output) {
      scalar(k, "Vx_Norm_Res", f_.rsu, "none", kNull);
      scalar(k, "Vy_Norm_Res", f_.rsv, "none", kNull);
    }
  }

  void morph() {
    const int n = m_.grid.ncells_total;
    for (int i = 1; i <= n; ++i) o_.scratch1[i] = -m_.grid.zb[i];
    scalar(kOutMorph, "Depth", o_.scratch1, "m", kValue);
  }

  void fric() {
    const int k = kOutFric;
    if (o_.mean_bed_shear_output) scalar(k, "Bed_Shear_Stress_Mean", m_.fric.taub, "Pa", kNull);
    if (o_.mannings_output && m_.fric.mannings_n.size() >= m_.grid.ncells_total)
      scalar(k, "Mannings_Coefficient", m_.fric.mannings_n, "-", kNull);
  }

  Model& m_;
  OutRecord& o_;
  const FlowState& f_;
  bool& labelled_;
  std::string prefix_;
};

}  // namespace

void out_write(Model& m) {
  OutRecord& o = m.out;
  bool labelled = false;
  const int ntime = m.hydro.time.ntime;
  if (o.global_tecplot_files) {
    if (ntime % 2 == 0) write_tecplot_snapshot(m, o.tecplot_dat_file);
    // The history opens at the run's first output, anew on a cold start and continued on
    // a hot start.
    if (!o.tecplot_his.is_open()) open_tecplot_history(m, o.tecplot_his_file, !o.coldstart);
    if (ntime % 12 == 0) write_tecplot_history(m);
  }
  XmdfOutput(m, labelled).write();
}

}  // namespace qel
