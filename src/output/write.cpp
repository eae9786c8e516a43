// The per-step output driver: the due test of the output groups, the progress line and
// the solution datasets of each group that is due.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/datasets.h"
#include "hydro/checks.h"
#include "hydro/friction.h"
#include "hydro/water.h"
#include "numerics/gradient.h"
#include "sediment/percentile.h"
#include "output/tecplot.h"
#include "model/model.h"
#include "output/output.h"
#include "waves/wavegrid.h"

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
    if (due(kOutSed, true)) sed();
    if (due(kOutMorph, true)) morph();
    if (due(kOutSalt, false)) scalar(kOutSalt, "Salinity", m_.sal.sal, "ppt", kNull);
    if (due(kOutWave, true)) wave();
    if (due(kOutMet, false)) met();
    if (due(kOutBedcomp, false)) bedcomp();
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
  int ntotal() const { return m_.grid.ncells_total; }
  int nactive() const { return m_.grid.ncells; }
  // A field whose producer has not created it is written as zeros, never read past its end.
  const CellField<real>& held(const CellField<real>& v) const { return v.size() >= ntotal() ? v : o_.zeros; }
  void scalar(int k, std::string_view name, const CellField<real>& v, const char* units, int mode) {
    write_xmdf_scalar_step(m_, file(k), prefix_, name, held(v), units, time(), mode);
  }
  void vector(int k, std::string_view name, const CellField<real>& u, const CellField<real>& v, const char* units,
              int mode) {
    write_xmdf_vector_step(m_, file(k), prefix_, name, held(u), held(v), units, time(), mode);
  }
  // Magnitude of (u, v) over the active cells into `out`.
  void magnitude(const CellField<real>& u0, const CellField<real>& v0, CellField<real>& out) const {
    const CellField<real>& u = held(u0);
    const CellField<real>& v = held(v0);
    for (int i = 1; i <= nactive(); ++i) out[i] = std::sqrt(u[i] * u[i] + v[i] * v[i]);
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
        const CellField<real>& dpx = held(f_.dpx);
        const CellField<real>& dpy = held(f_.dpy);
        for (int i = 1; i <= ntotal(); ++i) {
          o_.scratch1[i] = dpx[i] * gi;
          o_.scratch2[i] = dpy[i] * gi;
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
    if (o_.vol_res_output) {
      // Continuity residual of each cell as a percentage of its water volume.
      hydro_continuity_residual(m_, o_.scratch1);
      for (int i = 1; i <= nactive(); ++i) o_.scratch1[i] = o_.scratch1[i] * 100.0f / (m_.grid.areap[i] * f_.h[i]);
      scalar(k, "Vol_Per_Err", o_.scratch1, "", kNull);
    }
  }

  void vel() {
    const int k = kOutVel;
    const int n = ntotal();
    if (o_.vel_mag_output) scalar(k, "Current_Magnitude", f_.uv, "m/s", kNull);
    const bool flux = m_.hydro.set.wave_flux_on;
    if (flux) {
      // The current without the wave mass-flux velocity.
      for (int i = 1; i <= n; ++i) {
        o_.scratch1[i] = f_.u[i] - f_.us[i];
        o_.scratch2[i] = f_.v[i] - f_.vs[i];
      }
      vector(k, "Current_Velocity", o_.scratch1, o_.scratch2, "m/s", kNull);
      if (o_.total_vel_output) {
        vector(k, "Total_Flux_Velocity", f_.u, f_.v, "m/s", kNull);
        if (o_.total_vel_mag_output) {
          magnitude(f_.u, f_.v, o_.scratch3);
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
    if (o_.velocity_curvature_output && m_.der.grad_op_wet.ncell >= n) {
      const GradOperator& op = m_.der.grad_op_wet;
      der_eval_dxdy(m_.grid, op, f_.dux, f_.duy, o_.scratch1, o_.scratch2);
      scalar(k, "d2udx2", o_.scratch1, "1/m/s", kNull);
      scalar(k, "d2udy2", o_.scratch2, "1/m/s", kNull);
      der_eval_dxdy(m_.grid, op, f_.dvx, f_.dvy, o_.scratch1, o_.scratch2);
      scalar(k, "d2vdx2", o_.scratch1, "1/m/s", kNull);
      scalar(k, "d2vdy2", o_.scratch2, "1/m/s", kNull);
    }
    if (o_.streamwise_curvature_output) {
      // Curvature of the current itself: the wave flux velocity is taken out (zero without it).
      for (int i = 1; i <= nactive(); ++i) {
        const real up = flux ? f_.u[i] - f_.us[i] : f_.u[i];
        const real vp = flux ? f_.v[i] - f_.vs[i] : f_.v[i];
        o_.scratch3[i] = streamline_curvature(up, vp, f_.uv[i] * f_.uv[i], f_.dux[i], f_.duy[i], f_.dvx[i], f_.dvy[i]);
      }
      scalar(k, "Streamwise_Curvature", o_.scratch3, "1/m", kNull);
    }
    if (o_.velocity_residuals_output) {
      scalar(k, "Vx_Norm_Res", f_.rsu, "none", kNull);
      scalar(k, "Vy_Norm_Res", f_.rsv, "none", kNull);
    }
  }

  // Column ks of a (cell, class) array into `out`.
  void column(const Array2<real>& a, int ks, CellField<real>& out) const {
    const int n = ntotal();
    if (a.size1() < n || a.size2() < ks) {
      for (int i = 1; i <= n; ++i) out[i] = 0.0f;
      return;
    }
    for (int i = 1; i <= n; ++i) out[i] = a(i, ks);
  }

  // "_01" .. "_99": the two-digit class suffix.
  static std::string class_suffix(int ks) {
    char b[16];
    std::snprintf(b, sizeof b, "_%02d", ks);
    return b;
  }
  // " (1)" .. " (9)", " (10)" ...: the layer suffix.
  static std::string layer_suffix(int lay) { return " (" + std::to_string(lay) + ")"; }

  void sed() {
    const int k = kOutSed;
    const SedRecord& s = m_.sed;
    const bool exner = s.sed_formulation == 3;
    if (o_.conc_output) scalar(k, "Concentration", s.Ct, "kg/m^3", kNull);
    if (o_.capac_output && !exner) scalar(k, "Capacity", s.Ctstar, "kg/m^3", kNull);
    if (o_.conc_frac_output) {
      for (int ks = 1; ks <= s.nsed; ++ks) {
        const std::string suffix = class_suffix(ks);
        column(s.Ctk, ks, o_.scratch1);
        scalar(k, "Concentration" + suffix, o_.scratch1, "kg/m^3", kNull);
        if (!exner) {
          column(s.Ctkstar, ks, o_.scratch1);
          scalar(k, "Capacity" + suffix, o_.scratch1, "kg/m^3", kNull);
        }
      }
    }
    vector(k, "Total_Sediment_Transport", s.qtx, s.qty, "kg/m/s", kNull);
    if (o_.frac_susp_output) scalar(k, "Fraction_Suspended", s.rs, "none", kNull);
    if (m_.diag.debug_mode) scalar(k, "Conc_Res", s.conc_res, "-", kNull);
    if (o_.adapt_coef_total_output) scalar(k, "alphat", s.alphat, "", kNull);
    if (s.wave_sed_trans) {
      // Wave-induced transport summed over the classes, along the mean wave direction.
      const int n = nactive();
      const bool has_q = s.Qws.size1() >= n;
      const CellField<real>& wx = held(m_.waves.wunitx);
      const CellField<real>& wy = held(m_.waves.wunity);
      for (int i = 1; i <= n; ++i) {
        real q = 0.0f;
        if (has_q)
          for (int ks = 1; ks <= s.Qws.size2(); ++ks) q += s.Qws(i, ks);
        o_.scratch1[i] = q;
        o_.scratch2[i] = wx[i] * q;
        o_.scratch3[i] = wy[i] * q;
      }
      scalar(k, "Wave_Sed_Trans_Onshore", o_.scratch1, "kg/m/s", kNull);
      vector(k, "Wave_Sed_Trans", o_.scratch2, o_.scratch3, "kg/m/s", kNull);
    }
  }

  void morph() {
    const int n = ntotal();
    const CellField<real>& zb = m_.grid.zb;
    for (int i = 1; i <= n; ++i) o_.scratch1[i] = -zb[i];
    scalar(kOutMorph, "Depth", o_.scratch1, "m", kValue);
    if (o_.morph_output) {
      const CellField<real>& zb0 = m_.sed.zb0.size() >= n ? m_.sed.zb0 : zb;
      for (int i = 1; i <= n; ++i) o_.scratch1[i] = zb[i] - zb0[i];
      scalar(kOutMorph, "Morphology_Change", o_.scratch1, "m", kValue);
    }
  }

  void wave() {
    const int k = kOutWave;
    const WaveRecord& w = m_.waves;
    const int n = ntotal();
    scalar(k, "Wave_Height", w.Whgt, "m", kNull);
    scalar(k, "Wave_Period", w.Wper, "s", kNull);
    {
      const CellField<real>& h = held(w.Whgt);
      const CellField<real>& ux = held(w.wunitx);
      const CellField<real>& uy = held(w.wunity);
      for (int i = 1; i <= n; ++i) {
        o_.scratch1[i] = ux[i] * h[i];
        o_.scratch2[i] = uy[i] * h[i];
      }
      vector(k, "Wave_Height_Vec", o_.scratch1, o_.scratch2, "m", kNull);
    }
    if (o_.wave_diss_output) scalar(k, "Wave_Dissipation", w.wavediss, "none", kNull);
    if (o_.wave_break_index_output) scalar(k, "Wave_Breaking", w.wbrkind, "none", kNull);
    if (o_.wave_rad_output) {
      vector(k, "Wave_Rad_Str", w.wavestrx, w.wavestry, "none", kNull);
      magnitude(w.wavestrx, w.wavestry, o_.scratch3);
      scalar(k, "Wave_Rad_Str_Mag", o_.scratch3, "none", kNull);
    }
    if (o_.wave_orb_vel_output) scalar(k, "Wave_Bot_Orb_Vel", w.Worb, "m/s", kNull);
    if (o_.wave_length_output) scalar(k, "Wave_Length", w.Wlen, "m", kNull);
    if (o_.wave_velocity_output) {
      vector(k, "Wave_Flux_Velocity", f_.us, f_.vs, "m/s", kNull);
      if (o_.wave_velocity_mag_output) {
        magnitude(f_.us, f_.vs, o_.scratch3);
        scalar(k, "Wave_Flux_Velocity_Magnitude", o_.scratch3, "m/s", kNull);
      }
    }
    if (o_.roller_energy_output) {
      const CellField<real>& e2 = held(w.roller_energy_x2);
      for (int i = 1; i <= n; ++i) o_.scratch1[i] = 0.5f * e2[i];
      scalar(k, "Roller_Energy", o_.scratch1, "", kNull);
    }
    // The roller's stress and dissipation live on the wave grid: they reach the cells here.
    if (o_.roller_stress_output && w.roller_strx.size1() > 0) {
      o_.scratch1.fill(0.0f);
      o_.scratch2.fill(0.0f);
      steer_wave2flow_vector(m_.steer, w, w.roller_strx, w.roller_stry, o_.scratch1, o_.scratch2);
      vector(k, "Roller_Stress", o_.scratch1, o_.scratch2, "m/s", kNull);
    }
    if (o_.roller_dissipation_output && w.roller_diss.size1() > 0) {
      o_.scratch1.fill(0.0f);
      steer_wave2flow_scalar(m_.steer, w, w.roller_diss, o_.scratch1);
      scalar(k, "Roller_Dissipation", o_.scratch1, "", kNull);
    }
  }

  void met() {
    const int k = kOutMet;
    const MetSettings& s = m_.met.set;
    const MetRecord& r = m_.met;
    const int n = ntotal();
    const bool field = s.wind_field_on || s.met_stations_on;
    if (field) {
      out_time_label(m_, labelled_);
      // A stress-and-pressure file gives no wind velocity.
      if (s.met_file_type != kMetSingleStress) {
        vector(k, "Wind_Velocity", r.wind_vel_x, r.wind_vel_y, "m/s", kValue);
        if (o_.wind_mag_output) {
          magnitude(r.wind_vel_x, r.wind_vel_y, o_.scratch1);
          for (int i = nactive() + 1; i <= n; ++i) o_.scratch1[i] = 0.0f;
          scalar(k, "Wind_Magnitude", o_.scratch1, "m/s", kValue);
        }
      }
      if (o_.wind_stress_output) vector(k, "Wind_Stress", r.tauwindx, r.tauwindy, "N/m^2", kValue);
      if (o_.wind_stress_mag_output) {
        magnitude(r.tauwindx, r.tauwindy, o_.scratch1);
        scalar(k, "Wind_Stress_Magnitude", o_.scratch1, "N/m^2", kValue);
      }
    } else if (s.wind_curve_on) {
      // A spatially constant wind: the same vector at every cell.
      out_time_label(m_, labelled_);
      const real wx = s.wind_vel_const[0];
      const real wy = s.wind_vel_const[1];
      const real mag = std::sqrt(wx * wx + wy * wy);
      for (int i = 1; i <= n; ++i) {
        o_.scratch1[i] = wx;
        o_.scratch2[i] = wy;
        o_.scratch3[i] = mag;
      }
      vector(k, "Wind_Velocity", o_.scratch1, o_.scratch2, "m/s", kValue);
      scalar(k, "Wind_Magnitude", o_.scratch3, "m/s", kValue);
    }
    if (o_.atm_press_output) scalar(k, "Atm_Pressure", r.pressatm, "Pa", kValue);
    if (o_.atm_press_grad_output) {
      scalar(k, "Atm_Pressure_GradX", r.pressatm_gradx, "Pa/m", kValue);
      scalar(k, "Atm_Pressure_GradY", r.pressatm_grady, "Pa/m", kValue);
    }
  }

  void bedcomp() {
    const int k = kOutBedcomp;
    const SedRecord& s = m_.sed;
    const int n = ntotal();
    auto mm = [&](const CellField<real>& d) {
      const CellField<real>& v = held(d);
      for (int i = 1; i <= n; ++i) o_.scratch1[i] = 1000.0f * v[i];
    };
    mm(s.d50);
    scalar(k, "D50", o_.scratch1, "mm", kValue);
    const auto used = [&](int p) { return s.pct_present[static_cast<std::size_t>(pct_index(p) - 1)]; };
    if (used(90)) {
      mm(s.d90);
      scalar(k, "D90", o_.scratch1, "mm", kValue);
    }
    const bool can_percentile = s.pbk.size1() >= nactive() && s.lndlim.size() >= s.nsed + 1 && s.nsed > 0;
    for (int p : pct_list) {
      if (p == 50 || p == 90 || !used(p)) continue;
      for (int i = 1; i <= n; ++i) o_.scratch2[i] = 0.0f;
      if (can_percentile) diameter_percentile(s, nactive(), p, o_.scratch2);
      mm(o_.scratch2);
      char name[8];
      std::snprintf(name, sizeof name, "D%2d", p);
      scalar(k, name, o_.scratch1, "mm", kValue);
    }
    if (!o_.thickness_output && !o_.bed_frac_output) return;
    for (int lay = 1; lay <= s.nlay; ++lay) {
      const std::string ls = layer_suffix(lay);
      if (o_.thickness_output) {
        column(s.db, lay, o_.scratch1);
        scalar(k, "Thickness" + ls, o_.scratch1, "m", kValue);
      }
      if (o_.bed_frac_output) {
        const bool has = s.pbk.size1() >= n && s.pbk.size2() >= s.nsed && s.pbk.size3() >= lay;
        for (int ks = 1; ks <= s.nsed; ++ks) {
          for (int i = 1; i <= n; ++i) o_.scratch1[i] = has ? s.pbk(i, ks, lay) : 0.0f;
          scalar(k, "Fraction" + class_suffix(ks) + ls, o_.scratch1, "none", kValue);
        }
      }
    }
  }

  void fric() {
    const int k = kOutFric;
    const FricRecord& fr = m_.fric;
    const int na = nactive();
    if (o_.mean_bed_shear_output) scalar(k, "Bed_Shear_Stress_Mean", fr.taub, "Pa", kNull);
    if (o_.norm_app_roughness_output) {
      const CellField<real>& cf = held(fr.cfrict);
      const CellField<real>& ue = held(fr.uelwc);
      for (int i = 1; i <= na; ++i) o_.scratch1[i] = roughness_length_from_drag(ue[i], f_.uv[i], cf[i]);
      scalar(k, "Norm_App_Rough", o_.scratch1, "-", kNull);
    }
    const CellField<real>& z0 = held(fr.z0);
    if (o_.norm_roughness_output) {
      for (int i = 1; i <= na; ++i) o_.scratch1[i] = z0[i] / f_.h[i];
      scalar(k, "Norm_Rough", o_.scratch1, "-", kNull);
    }
    if (o_.roughness_height_output) {
      for (int i = 1; i <= na; ++i) o_.scratch1[i] = 30.0f * z0[i];
      scalar(k, "Roughness_Height_Total", o_.scratch1, "-", kNull);
    }
    if (o_.ripple_roughness_output) scalar(k, "Roughness_Height_Ripple", fr.rough_ripple, "-", kNull);
    if (o_.megaripple_roughness_output) scalar(k, "Roughness_Height_Megaripple", fr.rough_megaripple, "-", kNull);
    if (o_.dune_roughness_output) scalar(k, "Roughness_Height_Dune", fr.rough_dune, "-", kNull);
    if (o_.grain_roughness_output) scalar(k, "Roughness_Height_Grain", fr.rough_grain, "-", kNull);
    if (o_.transport_roughness_output)
      scalar(k, "Roughness_Height_Transport_Current", fr.rough_transport, "-", kNull);
    if (o_.mannings_output) scalar(k, "Mannings_Coefficient", fr.mannings_n, "-", kNull);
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
  const OutScratch scratch(o, m.grid.ncells_total);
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
  if (o.global_super_files) out_write_super(m, labelled);
  if (o.obs_cells_on) obs_cells_write(m);
  if (o.savept_on) savept_write(m);
}

}  // namespace qel
