// Debug datasets: a snapshot of the whole flow state, taken when a hydrodynamic or
// sediment step runs into trouble, into the run's "_diag.h5" file (and ASCII copies on
// polygon grids with super files).
#include <cmath>
#include <string>

#include "core/strutil.h"
#include "fileio/datasets.h"
#include "fileio/super_files.h"
#include "records/model.h"
#include "output/output.h"
#include "sediment/choices.h"
#include "sediment/percentile.h"

namespace qel {

namespace {

// One dump of the model state. The public methods choose the datasets, and the private helpers
// swap fields not yet sized for zeros and pass each one to the writers with the current time.
// Derived values are formed in the scratch arrays, which are refilled again and again, so each
// must be written before the next fill.
class DebugDump {
 public:
  explicit DebugDump(Model& m)
      : m_(m), o_(m.out), f_(m.hydro.flow), prefix_(trim_trailing(m.out.simulation_label) + "_diag/") {
    // Scratch of one dump, sized here: a dump may come before the output set-up sized the
    // output's own scratch, and must never disturb the fields it reads.
    const int n = ntotal();
    s1_.assign(n, 0.0f);
    s2_.assign(n, 0.0f);
    s3_.assign(n, 0.0f);
    // Stands in for any missing field through held(), so nothing may write to it after this line.
    zeros_.assign(n, 0.0f);
  }

  // Flow fields come first and are written on every dump. Sediment, wave and wind datasets follow
  // only when the run has those processes.
  void xmdf() {
    const SedRecord& s = m_.sed;
    const int n = ntotal();
    const CellField<real>& zb = held(m_.grid.zb);
    // The bed is stored as an elevation, positive upwards, so its sign is turned to give a depth:
    // a bed at -5 m is written as 5.
    for (int i = 1; i <= n; ++i) s1_[i] = -zb[i];
    scalar("Depth_Debug", s1_, "m", DryCells::keep);
    const CellField<int>& wet = f_.iwet;
    // The size test comes first because the flags may not be allocated yet; cells without a flag
    // count as dry.
    for (int i = 1; i <= n; ++i) s1_[i] = wet.size() >= i && wet[i] == 1 ? 1.0f : 0.0f;
    scalar("Wet_Debug", s1_, "m", DryCells::keep);
    scalar("Total_Depth_Debug", f_.h, "m", DryCells::keep);
    level(s1_);
    scalar("Water_Elevation_Debug", s1_, "m", DryCells::null);
    vector("Current_Velocity_Debug", f_.u, f_.v, "m/s", DryCells::null);
    scalar("dux_Debug", f_.dux, "none", DryCells::null);
    scalar("duy_Debug", f_.duy, "none", DryCells::null);
    scalar("dvx_Debug", f_.dvx, "none", DryCells::null);
    scalar("dvy_Debug", f_.dvy, "none", DryCells::null);
    scalar("Current_Magnitude_Debug", f_.uv, "m/s", DryCells::null);
    scalar("Eddy_Viscosity_Debug", f_.vis, "m^2/s", DryCells::null);
    scalar("Pressure_Debug", f_.p, "m^2/s^2", DryCells::keep);
    scalar("dpx_Debug", f_.dpx, "m/s^2", DryCells::keep);
    scalar("dpy_Debug", f_.dpy, "m/s^2", DryCells::keep);
    scalar("Pressure_Correction_Debug", f_.pp, "m^2/s^2", DryCells::keep);
    scalar("dppx_Debug", f_.dppx, "m/s^2", DryCells::keep);
    scalar("dppy_Debug", f_.dppy, "m/s^2", DryCells::keep);
    scalar("Vx_Norm_Res", f_.rsu, "none", DryCells::keep);
    scalar("Vy_Norm_Res", f_.rsv, "none", DryCells::keep);
    scalar("Pres_Norm_Res", f_.rsp, "none", DryCells::keep);
    if (s.sedtrans) sediment();
    if (m_.steer.steer_on) waves();
    wind();
  }

  void ascii() {
    const std::string stem = trim_trailing(m_.run.flow_path) + trim_trailing(m_.run.project_name);
    const int n = ntotal();
    // A short name shared with the regular super output puts the debug step into that
    // file, under the name the file already carries.
    auto sc = [&](std::string_view name, std::string_view short_name, const CellField<real>& v) {
      write_ascii_scalar_dataset(m_, stem, super_dataset_name(m_, stem, short_name, name), short_name, held(v));
    };
    sc("Pressure_Debug", "pres", f_.p);
    sc("dpx_Debug", "dpx", f_.dpx);
    sc("dpy_Debug", "dpy", f_.dpy);
    sc("Pressure_Correction_Debug", "pp", f_.pp);
    const CellField<real>& zb = held(m_.grid.zb);
    // Formed again, because the sediment, wave and wind parts of xmdf() may have overwritten s1_
    // since it last held the depth.
    for (int i = 1; i <= n; ++i) s1_[i] = -zb[i];
    sc("Depth_Debug", "depth", s1_);
    // Its own short name: "depth" holds the bed depth already.
    sc("Total_Depth_Debug", "tdepth", f_.h);
    sc("Eddy_Viscosity_Debug", "vis", f_.vis);
    write_ascii_vector_dataset(m_, stem, super_dataset_name(m_, stem, "vel", "Current_Velocity_Debug"), "vel",
                               held(f_.u), held(f_.v));
    sc("Vx_Norm_Res", "rsu", f_.rsu);
    sc("Vy_Norm_Res", "rsv", f_.rsv);
    sc("Pres_Norm_Res", "rsp", f_.rsp);
  }

 private:
  int ntotal() const { return m_.grid.ncells_total; }
  int nactive() const { return m_.grid.ncells; }
  // A field shorter than the whole grid is replaced entirely, not padded: with 120 cells in total,
  // an array of 100 reads as 120 zeros. Loops up to ntotal() therefore stay within bounds. The
  // result is a reference into the model or this object, not a copy.
  const CellField<real>& held(const CellField<real>& v) const { return v.size() >= ntotal() ? v : zeros_; }
  real time() const { return m_.hydro.time.time_hrs; }
  void scalar(std::string_view name, const CellField<real>& v, const char* units, DryCells dry) {
    write_xmdf_scalar_step(m_, o_.diag_xmdf_file, prefix_, name, held(v), units, time(), dry);
  }
  void vector(std::string_view name, const CellField<real>& u, const CellField<real>& v, const char* units,
              DryCells dry) {
    write_xmdf_vector_step(m_, o_.diag_xmdf_file, prefix_, name, held(u), held(v), units, time(), dry);
  }
  // Column 1 of a (cell, class) array, or zeros.
  void column1(const Array2<real>& a, CellField<real>& out) const {
    const int n = ntotal();
    const bool has = a.size1() >= n && a.size2() >= 1;
    for (int i = 1; i <= n; ++i) out[i] = has ? a(i, 1) : 0.0f;
  }

  // The level of wet cells from their pressure, -999 at dry cells; into a copy, so that the
  // model's own eta is left as the step had it.
  void level(CellField<real>& out) const {
    const CellField<real>& p = held(f_.p);
    const real gi = m_.hydro.set.gravinv;
    // Pressure in m^2/s^2 times the inverse of gravity gives metres: 19.62 at 9.81 m/s^2 is a
    // level of 2 m. A wet cell whose pressure is not held gets level 0, not -999.
    for (int i = 1; i <= ntotal(); ++i)
      out[i] = f_.iwet.size() >= i && f_.iwet[i] == 1 ? p[i] * gi : -999.0f;
  }

  void sediment() {
    const SedRecord& s = m_.sed;
    scalar("Concentration_Debug", s.Ct, "kg/m^3", DryCells::null);
    // The exner formulation writes no capacity dataset.
    if (s.sed_formulation != SedFormulation::exner) scalar("Capacity_Debug", s.Ctstar, "kg/m^3", DryCells::null);
    vector("Total_Sediment_Transport_Debug", s.qtx, s.qty, "kg/m/s", DryCells::null);
    scalar("alphat_Debug", s.alphat, "", DryCells::null);
    if (adapt_combined(s)) {
      scalar("vLsus_Debug", s.vLsus, "", DryCells::null);
      scalar("vLtot_Debug", s.vLtot, "", DryCells::null);
    }
    column1(s.btk, s1_);
    scalar("Beta_t_Debug", s1_, "", DryCells::null);
    column1(s.bsk, s1_);
    scalar("Beta_s_Debug", s1_, "", DryCells::null);
    // The grain-size datasets below are for runs with several size classes only.
    if (s.singlesize) return;
    const int n = ntotal();
    // Metres to millimetres, always into s1_: 0.0002 m becomes 0.2. The percentiles are kept in
    // s2_ and s3_ so that converting one does not destroy the other.
    auto mm = [&](const CellField<real>& d) {
      const CellField<real>& v = held(d);
      for (int i = 1; i <= n; ++i) s1_[i] = 1000.0f * v[i];
    };
    mm(s.d50);
    scalar("D50", s1_, "mm", DryCells::keep);
    // The pair that goes with the first layer's composition input.
    const bool d16 = s.bed_layer.size() >= 1 && s.bed_layer[1].comp_mode == LayerComposition::d16_d50_d84;
    // Without a bed layer record the pair is D35 and D90.
    const int pa = d16 ? 16 : 35, pb = d16 ? 84 : 90;
    // The percentiles need the composition of the active cells and the limits of the classes, one
    // more than there are classes: 5 classes need 6 limits.
    const bool can = s.pbk.size1() >= nactive() && s.lndlim.size() >= s.nsed + 1 && s.nsed > 0;
    // Cleared first, so that both datasets are still written, as zeros, when the composition is
    // not available.
    for (int i = 1; i <= n; ++i) s2_[i] = s3_[i] = 0.0f;
    if (can) {
      diameter_percentile(s, nactive(), pa, s2_);
      diameter_percentile(s, nactive(), pb, s3_);
    }
    mm(s2_);
    scalar(d16 ? "D16" : "D35", s1_, "mm", DryCells::keep);
    mm(s3_);
    scalar(d16 ? "D84" : "D90", s1_, "mm", DryCells::keep);
  }

  void waves() {
    const WaveRecord& w = m_.waves;
    const int n = ntotal();
    scalar("Wave_Height_Debug", w.Whgt, "m", DryCells::null);
    scalar("Wave_Period_Debug", w.Wper, "s", DryCells::null);
    const CellField<real>& hs = held(w.Whgt);
    const CellField<real>& ux = held(w.wunitx);
    const CellField<real>& uy = held(w.wunity);
    for (int i = 1; i <= n; ++i) {
      // The unit direction scaled by the height, so that the arrow length is the wave height:
      // (0.6, 0.8) at 2 m gives (1.2, 1.6).
      s1_[i] = ux[i] * hs[i];
      s2_[i] = uy[i] * hs[i];
    }
    vector("Wave_Height_Vec", s1_, s2_, "m", DryCells::null);
    vector("Wave_Rad_Stress_Debug", w.wavestrx, w.wavestry, "none", DryCells::null);
    const CellField<real>& sx = held(w.wavestrx);
    const CellField<real>& sy = held(w.wavestry);
    // Length of the forcing vector in each cell: components 3 and 4 give 5.
    for (int i = 1; i <= n; ++i) s3_[i] = std::sqrt(sx[i] * sx[i] + sy[i] * sy[i]);
    scalar("Wave_Rad_Str_Mag_Debug", s3_, "none", DryCells::null);
  }

  // A wind curve takes precedence over a wind field; with neither, no wind dataset is written.
  void wind() {
    const MetSettings& s = m_.met.set;
    if (s.wind_curve_on) {
      for (int i = 1; i <= ntotal(); ++i) {
        // One stress pair holds for the whole grid, so it is spread over all cells to fit the
        // vector writer.
        s1_[i] = s.wind_stress_const[0];
        s2_[i] = s.wind_stress_const[1];
      }
      vector("Wind_Stress_Debug", s1_, s2_, "none", DryCells::null);
    } else if (s.wind_field_on) {
      vector("Wind_Stress_Debug", m_.met.tauwindx, m_.met.tauwindy, "none", DryCells::null);
    }
  }

  Model& m_;
  OutRecord& o_;
  // Const, so that a dump cannot change the flow state through it.
  const FlowState& f_;
  std::string prefix_;
  CellField<real> s1_, s2_, s3_, zeros_;
};

}  // namespace

void debug_dump_xmdf(Model& m) {
  DebugDump(m).xmdf();
  xmdf_append_round_done(m);
}

void debug_dump(Model& m) {
  DebugDump d(m);
  d.xmdf();
  // The ASCII copies need polygon cells and the super-file switch. They use the same object, and
  // so its scratch and zeros.
  if (m.grid.ncells_poly > 0 && m.out.global_super_files) d.ascii();
}

}  // namespace qel
