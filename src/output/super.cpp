// ASCII super-file output of a run: at each due output time a subset of the solution
// datasets goes into one ".dat" file per quantity beside the card file, listed in the
// "_sol.sup" super file.
#include <cmath>
#include <string>

#include "core/strutil.h"
#include "fileio/super_files.h"
#include "hydro/water.h"
#include "model/model.h"
#include "numerics/gradient.h"
#include "output/output.h"
#include "waves/wavegrid.h"

namespace qel {

// Looks up the dataset name listed for the file `stem`_`short_name`.dat, so stem "run/inlet" and
// short name "eta" give the key "run/inlet_eta.dat". A file missing from the map gets `name` back.
// The key must match the stored file name character for character.
std::string super_dataset_name(const Model& m, const std::string& stem, std::string_view short_name,
                               std::string_view name) {
  const auto& files = m.out.ascii_dataset_files;
  const auto it = files.find(stem + "_" + std::string(short_name) + ".dat");
  return it != files.end() ? it->second : std::string(name);
}

namespace {

// Writes one output time. Each group method runs only when its output list is due and sends its
// fields through scalar() or vector(). Derived quantities are built in the shared scratch fields,
// which the next quantity overwrites, so each one must be written before the next is computed.
class SuperOutput {
 public:
  // `flow_path` and `project_name` are joined with nothing between them, so the path has to bring
  // its own trailing separator.
  SuperOutput(Model& m, bool& labelled)
      : m_(m), o_(m.out), f_(m.hydro.flow), labelled_(labelled),
        stem_(trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name)) {}

  void write() {
    if (due(kOutWse, true)) wse();
    if (due(kOutVel, true)) vel();
    if (due(kOutEddy, true)) scalar("Eddy_Viscosity", "vis", f_.vis);
    if (due(kOutSed, true)) sed();
    if (due(kOutMorph, true)) morph();
    if (due(kOutSalt, false)) scalar("Salinity", "sal", m_.sal.sal);
    if (due(kOutWave, true)) wave();
    if (due(kOutMet, false)) met();
    // Tested for being due only: a due list time still sets the current time.
    due(kOutBedcomp, false);
    due(kOutSedfrac, false);
    due(kOutFric, false);
  }

 private:
  // Asks whether list `k` is due before labelling, so a list that is not due never labels the
  // time. Callers pass false for `label` where no label belongs here or, as with met(), where the
  // label depends on further settings.
  bool due(int k, bool label) {
    if (!out_time_due(m_, k)) return false;
    if (label) out_time_label(m_, labelled_);
    return true;
  }
  int ntotal() const { return m_.grid.ncells_total; }
  int nactive() const { return m_.grid.ncells; }
  // Stands in the shared zero field for a field shorter than the full cell count, such as one left
  // unallocated because its process is off. Loops up to ntotal() can then index the result without
  // a check. It returns a reference, so nothing is copied.
  const CellField<real>& held(const CellField<real>& v) const { return v.size() >= ntotal() ? v : o_.zeros; }
  void scalar(std::string_view name, std::string_view short_name, const CellField<real>& v) {
    write_ascii_scalar_dataset(m_, stem_, super_dataset_name(m_, stem_, short_name, name), short_name, held(v));
  }
  void vector(std::string_view name, std::string_view short_name, const CellField<real>& u, const CellField<real>& v) {
    write_ascii_vector_dataset(m_, stem_, super_dataset_name(m_, stem_, short_name, name), short_name, held(u),
                               held(v));
  }

  void wse() {
    // Ghost cells carry the level of their pressure; the model's own eta stays as it is.
    const CellField<real>& eta = held(f_.eta);
    const CellField<real>& p = held(f_.p);
    const real gi = m_.hydro.set.gravinv;
    for (int i = 1; i <= nactive(); ++i) o_.scratch1[i] = eta[i];
    // With `gi` = 0.1, a ghost cell at pressure 20 gets level 2.
    for (int i = nactive() + 1; i <= ntotal(); ++i) o_.scratch1[i] = gi * p[i];
    scalar("Water_Elevation", "eta", o_.scratch1);
    if (o_.pressure_residuals_output) scalar("Pres_Norm_Res", "rsp", f_.rsp);
    if (o_.pressure_output) scalar("Pressure", "p", f_.p);
    if (o_.total_depth_output) scalar("Total_Water_Depth", "h", f_.h);
    if (o_.water_level_gradient_output) {
      const CellField<real>& dpx = held(f_.dpx);
      const CellField<real>& dpy = held(f_.dpy);
      for (int i = 1; i <= ntotal(); ++i) {
        // The same factor that turns pressure into level turns its gradient into a level gradient.
        o_.scratch1[i] = dpx[i] * gi;
        o_.scratch2[i] = dpy[i] * gi;
      }
      scalar("detax", "detax", o_.scratch1);
      scalar("detay", "detay", o_.scratch2);
    }
    if (o_.pressure_gradient_output) {
      scalar("dpx", "dpx", f_.dpx);
      scalar("dpy", "dpy", f_.dpy);
    }
    if (o_.pressure_correction_output) scalar("Pressure_Correction", "pp", f_.pp);
    if (o_.pressure_correction_gradient_output) {
      scalar("dppx", "dppx", f_.dppx);
      scalar("dppy", "dppy", f_.dppy);
    }
  }

  void vel() {
    const int n = ntotal();
    // With the wave flux on, `u` and `v` include the wave part `us`, `vs`, so the current is the
    // difference: 0.8 total less 0.1 wave gives 0.7. With it off the two are equal, and no
    // separate total is written.
    const bool flux = m_.hydro.set.wave_flux_on;
    if (flux) {
      const CellField<real>& us = held(f_.us);
      const CellField<real>& vs = held(f_.vs);
      for (int i = 1; i <= n; ++i) {
        o_.scratch1[i] = f_.u[i] - us[i];
        o_.scratch2[i] = f_.v[i] - vs[i];
      }
      vector("Current_Velocity", "vel", o_.scratch1, o_.scratch2);
      if (o_.total_vel_output) vector("Total_Velocity", "totvel", f_.u, f_.v);
    } else {
      vector("Current_Velocity", "vel", f_.u, f_.v);
    }
    if (o_.velocity_gradient_output) {
      scalar("dux", "dux", f_.dux);
      scalar("duy", "duy", f_.duy);
      scalar("dvx", "dvx", f_.dvx);
      scalar("dvy", "dvy", f_.dvy);
    }
    // The gradient operator must cover every cell, ghosts included; otherwise the second
    // derivatives are left out without a message.
    if (o_.velocity_curvature_output && m_.der.grad_op_wet.ncell >= n) {
      const GradOperator& op = m_.der.grad_op_wet;
      // Applies the gradient operator to the first derivatives of `u`; the second call below does
      // the same for `v`.
      der_eval_dxdy(m_.grid, op, f_.dux, f_.duy, o_.scratch1, o_.scratch2);
      scalar("d2udx2", "d2udx2", o_.scratch1);
      scalar("d2udy2", "d2udy2", o_.scratch2);
      der_eval_dxdy(m_.grid, op, f_.dvx, f_.dvy, o_.scratch1, o_.scratch2);
      scalar("d2vdx2", "d2vdx2", o_.scratch1);
      scalar("d2vdy2", "d2vdy2", o_.scratch2);
    }
    if (o_.streamwise_curvature_output) {
      const CellField<real>& us = held(f_.us);
      const CellField<real>& vs = held(f_.vs);
      for (int i = 1; i <= nactive(); ++i) {
        // The current is worked out again because scratch1 and scratch2 may hold second
        // derivatives by now.
        const real up = flux ? f_.u[i] - us[i] : f_.u[i];
        const real vp = flux ? f_.v[i] - vs[i] : f_.v[i];
        o_.scratch3[i] =
            streamline_curvature(up, vp, f_.uv[i] * f_.uv[i], f_.dux[i], f_.duy[i], f_.dvx[i], f_.dvy[i]);
      }
      scalar("curv", "curv", o_.scratch3);
    }
    if (o_.velocity_residuals_output) {
      scalar("Vx_Norm_Res", "rsu", f_.rsu);
      scalar("Vy_Norm_Res", "rsv", f_.rsv);
    }
  }

  void sed() {
    const SedRecord& s = m_.sed;
    if (o_.conc_output) scalar("Concentration", "Ct", s.Ct);
    // Formulation 3 writes no capacity, even when that output is asked for.
    if (o_.capac_output && s.sed_formulation != 3) scalar("Capacity", "Ctstar", s.Ctstar);
    vector("Total_Sediment_Transport", "Qt", s.qtx, s.qty);
    if (o_.frac_susp_output) scalar("Fraction_Suspended", "rs", s.rs);
  }

  void morph() {
    const int n = ntotal();
    const CellField<real>& zb = m_.grid.zb;
    // Depth is the bed level with its sign turned: `zb` = -2.5 gives 2.5, and dry land above zero
    // comes out negative.
    for (int i = 1; i <= n; ++i) o_.scratch1[i] = -zb[i];
    scalar("Depth", "dep", o_.scratch1);
    if (o_.morph_output) {
      // Without a stored starting bed the present one is used, so the change is zero everywhere.
      // Otherwise a rise is positive: from -2.5 to -2.3 gives 0.2.
      const CellField<real>& zb0 = m_.sed.zb0.size() >= n ? m_.sed.zb0 : zb;
      for (int i = 1; i <= n; ++i) o_.scratch1[i] = zb[i] - zb0[i];
      scalar("Morphology_Change", "dzb", o_.scratch1);
    }
  }

  void wave() {
    const WaveRecord& w = m_.waves;
    const int n = ntotal();
    scalar("Wave_Height", "Hs", w.Whgt);
    scalar("Wave_Period", "Tp", w.Wper);
    const CellField<real>& hs = held(w.Whgt);
    const CellField<real>& ux = held(w.wunitx);
    const CellField<real>& uy = held(w.wunity);
    for (int i = 1; i <= n; ++i) {
      // Scales the direction components by the height: (0.6, 0.8) with height 1.5 gives (0.9,
      // 1.2).
      o_.scratch1[i] = ux[i] * hs[i];
      o_.scratch2[i] = uy[i] * hs[i];
    }
    vector("Wave_Vector", "wav", o_.scratch1, o_.scratch2);
    if (o_.wave_diss_output) scalar("Wave_Dissipation", "wdiss", w.wavediss);
    if (o_.wave_break_index_output) scalar("Wave_Breaking", "wbrkind", w.wbrkind);
    if (o_.wave_rad_output) vector("Wave_Stress", "rad", w.wavestrx, w.wavestry);
    if (o_.wave_orb_vel_output) scalar("Wave_Bot_Orb_Vel", "wOrb", w.Worb);
    if (o_.wave_length_output) scalar("Wave_Length", "wLen", w.Wlen);
    if (o_.wave_velocity_output) vector("Wave_Flux_Velocity", "wvel", f_.us, f_.vs);
    if (o_.roller_energy_output) {
      const CellField<real>& e2 = held(w.roller_energy_x2);
      // The stored field is twice the roller energy, hence the half.
      for (int i = 1; i <= n; ++i) o_.scratch1[i] = 0.5f * e2[i];
      scalar("Roller_Energy", "rolenergy", o_.scratch1);
    }
    // The roller's stress and dissipation live on the wave grid: they reach the cells here.
    if (o_.roller_stress_output && w.roller_strx.size1() > 0) {
      // Clears what the previous dataset left behind, so a cell the wave-to-flow mapping does not
      // set is written as zero.
      o_.scratch1.fill(0.0f);
      o_.scratch2.fill(0.0f);
      steer_wave2flow_vector(m_.steer, w, w.roller_strx, w.roller_stry, o_.scratch1, o_.scratch2);
      vector("Roller_Stress", "rolstress", o_.scratch1, o_.scratch2);
    }
    if (o_.roller_dissipation_output && w.roller_diss.size1() > 0) {
      o_.scratch1.fill(0.0f);
      steer_wave2flow_scalar(m_.steer, w, w.roller_diss, o_.scratch1);
      scalar("Roller_Dissipation", "roldiss", o_.scratch1);
    }
  }

  void met() {
    const MetSettings& s = m_.met.set;
    // Only wind that varies in space, from a field or from stations, yields datasets. A wind curve
    // still labels the output time before the return below.
    const bool field = s.wind_field_on || s.met_stations_on;
    if (field || s.wind_curve_on) out_time_label(m_, labelled_);
    // A constant wind curve writes no super-file dataset.
    if (!field) return;
    // A single-stress file type skips the wind velocity dataset, while the stress keeps its own
    // switch.
    if (s.met_file_type != kMetSingleStress) vector("Wind_Velocity", "wind", m_.met.wind_vel_x, m_.met.wind_vel_y);
    if (o_.wind_stress_output) vector("Wind_Stress", "wndstr", m_.met.tauwindx, m_.met.tauwindy);
  }

  Model& m_;
  OutRecord& o_;
  const FlowState& f_;
  // Refers to the caller's flag, so the labelling state is shared with the caller and across all
  // the groups of this output time.
  bool& labelled_;
  std::string stem_;
};

}  // namespace

// The scratch guard is created first, with the full cell count, and lives until write() has
// returned, because the group methods fill the scratch fields up to that count.
void out_write_super(Model& m, bool& labelled) {
  const OutScratch scratch(m.out, m.grid.ncells_total);
  SuperOutput(m, labelled).write();
}

}  // namespace qel
