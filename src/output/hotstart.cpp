// Hot-start files: the times at which the run writes the state a later run continues
// from, and the writing itself, which replaces the previous file only once the new one is
// complete.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "core/diag.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "numerics/solver.h"
#include "output/hotstart.h"
#include "output/output.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// Half a time step in hours: a target is met by the first step within half a step of it,
// so that targets no step hits exactly (0.1 h with 36 s steps in float hours, 1.05 h with
// 600 s steps) are still written, once.
double half_step_hrs(const Model& m) { return static_cast<double>(m.hydro.time.dt) / 7200.0; }

// Drops every target at or before `t` (hours).
void drop_targets_until(OutRecord& o, double t) {
  if (o.hotstart_time_pending && static_cast<double>(o.hotstart_time) <= t) o.hotstart_time_pending = false;
  if (o.hotstart_next_k > 0) {
    const double interval = o.hotstart_interval;
    long long k = std::max(1LL, static_cast<long long>(std::floor(t / interval)) - 1);
    while (static_cast<double>(k) * interval <= t) ++k;
    o.hotstart_next_k = k;
  }
}

// The class suffix "_01" .. "_99" and the layer suffix " (1)" .. " (99)".
std::string class_suffix(int k) {
  char b[16];
  std::snprintf(b, sizeof b, "_%02d", k);
  return b;
}
std::string layer_suffix(int j) { return " (" + std::to_string(j) + ")"; }

// One dataset per size class of a (cell, class) field: "Name_01" .. with several classes,
// "Name" with one; `tail` after the class.
void per_class(HotStartWriter& w, const SedRecord& s, int n, const Array2<real>& a, const std::string& base,
               const char* tail, const char* units) {
  CellField<real>& work = w.work();
  for (int k = 1; k <= s.nsed; ++k) {
    for (int i = 1; i <= n; ++i) work[i] = a(i, k);
    w.scalar(base + (s.nsed == 1 ? "" : class_suffix(k)) + tail, work, units);
  }
}

// The concentrations of each size class below single precision (kg/m^3, a double value for
// every cell): "Concentration_Remainder_01" .. with several classes, without the number
// with one; `tail` after it.
void per_class_remainder(HotStartWriter& w, const SedRecord& s, int n, const Array2<dreal>& a, const char* tail) {
  Array1<dreal> column(n, 0.0);
  for (int k = 1; k <= s.nsed; ++k) {
    for (int i = 1; i <= n; ++i) column[i] = a(i, k);
    w.values(std::string("Concentration_Remainder") + (s.nsed == 1 ? "" : class_suffix(k)) + tail, column);
  }
}

// The state a later run needs and a viewer shows: water, currents, the bed and its
// sediment, salinity.
void write_state(Model& m, HotStartWriter& w) {
  const FlowState& f = m.hydro.flow;
  const int n = m.grid.ncells_total;
  CellField<real>& work = w.work();
  w.state("Water_Pressure", f.p, "m^2/s^2");
  w.state("Water_Elevation", f.eta, "m");
  w.state("Current_Velocity", f.u, f.v, "m/s");

  const SedRecord& s = m.sed;
  if (s.sedtrans) {
    for (int i = 1; i <= n; ++i) work[i] = -m.grid.zb[i];
    w.state("Depth", work, "m");
    auto column = [&](const Array2<real>& a, int k) {
      const bool has = a.size1() >= n && a.size2() >= k;
      for (int i = 1; i <= n; ++i) work[i] = has ? a(i, k) : 0.0f;
    };
    if (s.nsed == 1) {
      column(s.Ctk, 1);
      w.state("Concentration", work, "kg/m^3");
    } else {
      for (int k = 1; k <= s.nsed; ++k) {
        column(s.Ctk, k);
        w.state("Concentration" + class_suffix(k), work, "kg/m^3");
      }
      for (int j = 1; j <= s.nlay; ++j) {
        column(s.db, j);
        w.state("Thickness" + layer_suffix(j), work, "m");
        const bool has = s.pbk.size1() >= n && s.pbk.size2() >= s.nsed && s.pbk.size3() >= j;
        for (int k = 1; k <= s.nsed; ++k) {
          for (int i = 1; i <= n; ++i) work[i] = has ? s.pbk(i, k, j) : 0.0f;
          w.state("Fraction" + class_suffix(k) + layer_suffix(j), work, "none");
        }
      }
    }
  }
  if (m.sal.calc_salinity) w.state("Salinity", m.sal.sal, "ppt");
}

// What the first step after a restart reads before it forms it again, beyond the state and
// the previous level: the wet flags of the step (the next step's previous flags), the eddy
// viscosity of the cells and faces (held through a step from its first iteration), the bed
// slopes and the bed at the faces (formed at the start with the wet flags of that moment,
// and by every bed change), the gradients and the face depths (formed with the wet flags
// of the step's start, and on grids of joint or polygon cells corrected from their own
// previous values). A continued run installs them once its start-up has formed its own,
// and so takes the step the run that wrote them would have taken. Fields the run has not
// formed (gradients its grid never needs) are left out.
struct ResumeCells {
  const char* name;
  CellField<real>& (*field)(Model&);
};
struct ResumeFaces {
  const char* name;  // followed by the face number
  FaceField<real>& (*field)(Model&);
};
const ResumeCells kResumeCells[] = {
    {"Bed_Elevation", [](Model& m) -> CellField<real>& { return m.grid.zb; }},
    {"Total_Water_Depth", [](Model& m) -> CellField<real>& { return m.hydro.flow.h; }},
    {"Eddy_Viscosity", [](Model& m) -> CellField<real>& { return m.hydro.flow.vis; }},
    {"Drag_Coefficient", [](Model& m) -> CellField<real>& { return m.fric.cfrict; }},
    {"Roughness_Length", [](Model& m) -> CellField<real>& { return m.fric.z0; }},
    {"Friction_Velocity_Scale", [](Model& m) -> CellField<real>& { return m.fric.uelwc; }},
    {"Bed_Shear_Stress", [](Model& m) -> CellField<real>& { return m.fric.taub; }},
    {"Shear_Velocity", [](Model& m) -> CellField<real>& { return m.fric.ustar; }},
    {"Bed_Friction_Term", [](Model& m) -> CellField<real>& { return m.fric.bed_fric_term; }},
    {"Bed_Slope_X", [](Model& m) -> CellField<real>& { return m.grid.dzbx; }},
    {"Bed_Slope_Y", [](Model& m) -> CellField<real>& { return m.grid.dzby; }},
    {"Pressure_Gradient_X", [](Model& m) -> CellField<real>& { return m.hydro.flow.dpx; }},
    {"Pressure_Gradient_Y", [](Model& m) -> CellField<real>& { return m.hydro.flow.dpy; }},
    {"U_Gradient_X", [](Model& m) -> CellField<real>& { return m.hydro.flow.dux; }},
    {"U_Gradient_Y", [](Model& m) -> CellField<real>& { return m.hydro.flow.duy; }},
    {"V_Gradient_X", [](Model& m) -> CellField<real>& { return m.hydro.flow.dvx; }},
    {"V_Gradient_Y", [](Model& m) -> CellField<real>& { return m.hydro.flow.dvy; }},
    {"Uhat_Gradient_X", [](Model& m) -> CellField<real>& { return m.hydro.flow.duhatx; }},
    {"Uhat_Gradient_Y", [](Model& m) -> CellField<real>& { return m.hydro.flow.duhaty; }},
    {"Vhat_Gradient_X", [](Model& m) -> CellField<real>& { return m.hydro.flow.dvhatx; }},
    {"Vhat_Gradient_Y", [](Model& m) -> CellField<real>& { return m.hydro.flow.dvhaty; }},
};
const ResumeFaces kResumeFaces[] = {
    {"Face_Eddy_Viscosity", [](Model& m) -> FaceField<real>& { return m.hydro.flow.visk; }},
    {"Face_Bed_Elevation", [](Model& m) -> FaceField<real>& { return m.grid.zbk; }},
    {"Face_Depth", [](Model& m) -> FaceField<real>& { return m.hydro.flow.hk; }},
};

// What a continued run takes of each field: a bed or water depth beyond any on earth, or a
// value beyond any the flow forms, marks a damaged file.
struct ResumeRange {
  real lo, hi;
  const char* allowed;
};
const ResumeRange& resume_range(std::string_view name) {
  static const ResumeRange elevation{-2e4f, 2e4f, "-20000 to 20000 m"};
  static const ResumeRange depth{0.0f, 2e4f, "0 to 20000 m"};
  static const ResumeRange any{-1e10f, 1e10f, "finite, of size at most 1e10"};
  if (name == "Bed_Elevation" || name == "Face_Bed_Elevation" || name == "Face_Depth") return elevation;
  if (name == "Total_Water_Depth") return depth;
  return any;
}

// The along-shore velocity of cross-shore string r on its faces of one direction.
std::string xshore_name(const char* direction, int r) {
  return std::string("Cross_Shore_Velocity_") + direction + "_" + std::to_string(r);
}

void write_resume(Model& m, HotStartWriter& w) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const int n = g.ncells_total;
  CellField<real>& work = w.work();
  if (f.iwet.size() < n) return;
  for (int i = 1; i <= n; ++i) work[i] = static_cast<real>(f.iwet[i]);
  w.scalar("Wet", work, "none");
  for (const ResumeCells& c : kResumeCells)
    if (c.field(m).size() >= n) w.scalar(c.name, c.field(m), "");
  for (const ResumeFaces& c : kResumeFaces) {
    const FaceField<real>& a = c.field(m);
    if (a.size1() < n || a.size2() < g.nmaxfaces) continue;
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      for (int i = 1; i <= n; ++i) work[i] = a(i, k);
      w.scalar(c.name + std::to_string(k), work, "");
    }
  }
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    const BndXshoreStr& x = m.bnd.bnd_xshore_str[r];
    w.values(xshore_name("East_West", r), x.xs_vel_ew);
    w.values(xshore_name("North_South", r), x.xs_vel_ns);
  }
}

// The incomplete factors the solver keeps across solves, of the pressure correction and of
// U and V: the solves stop at a tolerance, where the factor in use takes them, so that a
// run continued with factors of its own would go on slightly apart.
const char* const kFactorNames[] = {"Solver_Factor_Pressure", "Solver_Factor_Velocity"};

void write_factors(Model& m, HotStartWriter& w) {
  const SolverRecord& s = m.solver;
  for (std::size_t grp = 0; grp < s.ilut_kept.size(); ++grp) {
    const SolverRecord::KeptFactor& k = s.ilut_kept[grp];
    const int n = k.n;
    if (n < 1 || k.rowptr.size() < n + 1 || k.urow.size() < n) continue;
    // Positions 1..n hold the pivots, n + 2 .. end - 1 the entries with their columns.
    const int end = k.rowptr[n + 1];
    if (end <= n + 2 || end - 1 > k.val.size() || end - (n + 2) > k.col.size()) continue;
    const std::string base = kFactorNames[grp];
    Array1<real> val(end - 1, 0.0f);
    for (int p = 1; p < end; ++p) val[p] = k.val[p];
    Array1<int> col(end - (n + 2), 0);
    for (int e = 1; e <= col.size(); ++e) col[e] = k.col[e];
    w.number(base + "_Order", n);
    w.number(base + "_Fresh_Steps", k.fresh_steps);
    w.number(base + "_Stale", k.stale ? 1.0 : 0.0);
    w.number(base + "_Fill", k.fill);
    w.number(base + "_Drop_Tolerance", k.droptol);
    w.number(base + "_Exchange_Tolerance", k.permtol);
    w.values(base + "_Values", val);
    w.values(base + "_Columns", col);
    w.values(base + "_Rows", k.rowptr);
    w.values(base + "_Upper", k.urow);
  }
}

// The waves of a run that steers a wave model or reads wave datasets: the wave times and
// the count of wave runs (or dataset levels), the fields at the two wave times between
// which the flow interpolates, the fields in force (the start's own output shows them),
// and the wettest flags since the last wave run. A continued run takes them over from its
// own wave start-up, so that its wave runs fall at the flow times of those of the run it
// continues and the flow goes on with the same waves.
struct WaveField {
  const char* name;
  CellField<real> WaveRecord::*field;
};
const WaveField kWaveFields[] = {
    {"Wave_Height", &WaveRecord::Whgt},
    {"Wave_Height_At_Previous_Wave_Time", &WaveRecord::Whgt_prev},
    {"Wave_Height_At_Next_Wave_Time", &WaveRecord::Whgt_next},
    {"Wave_Period", &WaveRecord::Wper},
    {"Wave_Period_At_Previous_Wave_Time", &WaveRecord::Wper_prev},
    {"Wave_Period_At_Next_Wave_Time", &WaveRecord::Wper_next},
    {"Wave_Direction_X", &WaveRecord::wunitx},
    {"Wave_Direction_X_At_Previous_Wave_Time", &WaveRecord::wunitx_prev},
    {"Wave_Direction_X_At_Next_Wave_Time", &WaveRecord::wunitx_next},
    {"Wave_Direction_Y", &WaveRecord::wunity},
    {"Wave_Direction_Y_At_Previous_Wave_Time", &WaveRecord::wunity_prev},
    {"Wave_Direction_Y_At_Next_Wave_Time", &WaveRecord::wunity_next},
    {"Wave_Forcing_X", &WaveRecord::wavestrx},
    {"Wave_Forcing_X_At_Previous_Wave_Time", &WaveRecord::wavestrx_prev},
    {"Wave_Forcing_X_At_Next_Wave_Time", &WaveRecord::wavestrx_next},
    {"Wave_Forcing_Y", &WaveRecord::wavestry},
    {"Wave_Forcing_Y_At_Previous_Wave_Time", &WaveRecord::wavestry_prev},
    {"Wave_Forcing_Y_At_Next_Wave_Time", &WaveRecord::wavestry_next},
    {"Wave_Dissipation", &WaveRecord::wavediss},
    {"Wave_Dissipation_At_Previous_Wave_Time", &WaveRecord::wavediss_prev},
    {"Wave_Dissipation_At_Next_Wave_Time", &WaveRecord::wavediss_next},
    {"Wave_Breaking", &WaveRecord::wbrkind},
    {"Wave_Breaking_At_Previous_Wave_Time", &WaveRecord::wbrkind_prev},
    {"Wave_Breaking_At_Next_Wave_Time", &WaveRecord::wbrkind_next},
    {"Wave_Angle", &WaveRecord::Wang},
    {"Wave_Length", &WaveRecord::Wlen},
    {"Wave_Bottom_Orbital_Velocity", &WaveRecord::Worb},
    {"Wave_Bottom_Orbital_Velocity_Rep", &WaveRecord::Worbrep},
    {"Wave_Wettest_Since_Wave_Run", &WaveRecord::steer_wet_max},
    {"Roller_Energy_Twice", &WaveRecord::roller_energy_x2},
};

// Whether the run steers waves with fields at two wave times (a wave model run in line or
// wave datasets).
bool steered_waves(const Model& m) {
  return m.steer.steer_on &&
         (m.run.run_mode == RunMode::wave_inline || m.run.run_mode == RunMode::wave_datasets);
}

void write_waves(Model& m, HotStartWriter& w) {
  const int n = m.grid.ncells_total;
  WaveRecord& wr = m.waves;
  if (!steered_waves(m)) return;
  for (const WaveField& e : kWaveFields)
    if ((wr.*e.field).size() < n) return;
  const SteerRecord& st = m.steer;
  w.number("Wave_Time_Previous", st.wave_time_prev);
  w.number("Wave_Time_Next", st.wave_time_next);
  w.number("Steering_Count", st.steer_count);
  for (const WaveField& e : kWaveFields) w.scalar(e.name, wr.*e.field, "");
  const FlowState& f = m.hydro.flow;
  if (m.hydro.set.wave_flux_on && f.us.size() >= n && f.vs.size() >= n)
    w.vector("Wave_Mass_Flux_Velocity", f.us, f.vs, "m/s");
}

// What a continued run needs, beyond the state itself, to take the very step this run takes
// next: the converged face fluxes (the first outer iteration starts from them), the previous
// time level and the length of the step from it (the three-level scheme's first step), and
// the sediment's correction factors, capacities, transport and the bed's remainder below
// single precision. A file without them starts a run as from any other file.
void write_continuation(Model& m, HotStartWriter& w) {
  const FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  const SedRecord& s = m.sed;
  const int n = g.ncells_total;
  CellField<real>& work = w.work();
  w.number("Simulation_Time", m.hydro.time.time_d);
  if (f.flux.size1() >= n && f.flux.size2() >= g.nmaxfaces) {
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      for (int i = 1; i <= n; ++i) work[i] = f.flux(i, k);
      w.scalar("Flux" + std::to_string(k), work, "m^3/s");
    }
  }
  const auto sized = [n](const CellField<real>& a) { return a.size() >= n; };
  const auto classes = [n, &s](const Array2<real>& a) { return a.size1() >= n && a.size2() >= s.nsed; };
  bool older = sized(f.p1) && sized(f.h1) && sized(f.u1) && sized(f.v1);
  if (m.sal.calc_salinity) older = older && sized(m.sal.sal1);
  if (s.sedtrans) older = older && classes(s.Ctk1) && (s.btk_method == BtkMethod::constant || classes(s.btk1));
  if (older) {
    w.scalar("Water_Pressure_Previous", f.p1, "m^2/s^2");
    w.scalar("Total_Water_Depth_Previous", f.h1, "m");
    w.vector("Current_Velocity_Previous", f.u1, f.v1, "m/s");
    w.number("Time_Step", m.hydro.time.dt);
    if (m.sal.calc_salinity) w.scalar("Salinity_Previous", m.sal.sal1, "ppt");
    if (s.sedtrans) per_class(w, s, n, s.Ctk1, "Concentration", "_Previous", "kg/m^3");
  }
  // The salinity and the concentrations below single precision, now and one level back.
  const SalRecord& sal = m.sal;
  if (sal.calc_salinity && sal.sal_rem.size() >= n) {
    w.values("Salinity_Remainder", sal.sal_rem);
    if (older && sal.sal_rem1.size() >= n) w.values("Salinity_Remainder_Previous", sal.sal_rem1);
  }
  if (s.sedtrans && s.Ctk_rem.size1() >= n && s.Ctk_rem.size2() >= s.nsed) {
    per_class_remainder(w, s, n, s.Ctk_rem, "");
    if (older && s.Ctk_rem1.size1() >= n && s.Ctk_rem1.size2() >= s.nsed) per_class_remainder(w, s, n, s.Ctk_rem1, "_Previous");
  }
  write_resume(m, w);
  write_factors(m, w);
  write_waves(m, w);
  if (!s.sedtrans) return;
  if (s.btk_method != BtkMethod::constant && classes(s.btk)) {
    per_class(w, s, n, s.btk, "Correction_Factor", "", "none");
    if (older) per_class(w, s, n, s.btk1, "Correction_Factor", "_Previous", "none");
  }
  if (classes(s.Ctkstar)) per_class(w, s, n, s.Ctkstar, "Capacity", "", "kg/m^3");
  if (sized(s.qtx) && sized(s.qty)) w.vector("Total_Sediment_Transport", s.qtx, s.qty, "kg/m/s");
  if (sized(s.rs)) w.scalar("Fraction_Suspended", s.rs, "none");
  if (s.zb_rem.size() >= n) w.values("Bed_Remainder", s.zb_rem);
}

// Writes the datasets of one hot-start file into `file`, in the order a reader expects.
void write_datasets(Model& m, const std::string& file, real time) {
  const OutScratch scratch(m.out, m.grid.ncells_total);
  HotStartWriter w(m, file, time);
  write_state(m, w);
  write_continuation(m, w);
}

[[noreturn]] void stop_on_file(Model& m, const std::string& name) {
  diag_print_error(m.diag, {"Could not access output file " + name});
}

}  // namespace

std::string hotstart_cell_path(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, at) + "Cells/" + path.substr(at);
}

HotStartWriter::HotStartWriter(Model& m, std::string file, real time)
    : m_(m),
      file_(std::move(file)),
      folder_(trim_trailing(m.out.hotstart_folder)),
      cells_(folder_ + "Cells/"),
      time_(time) {}

// Every write keeps the dry cells' values (DryCells::keep): the state is complete.

void HotStartWriter::state(const std::string& name, const CellField<real>& v, const char* units) {
  write_xmdf_scalar_step(m_, file_, folder_, name, v, units, time_, DryCells::keep);
  write_xmdf_scalar_step(m_, file_, cells_, name, v, units, time_, DryCells::keep, DatasetAt::cells);
  done(name);
}

void HotStartWriter::state(const std::string& name, const CellField<real>& u, const CellField<real>& v,
                           const char* units) {
  write_xmdf_vector_step(m_, file_, folder_, name, u, v, units, time_, DryCells::keep);
  write_xmdf_vector_step(m_, file_, cells_, name, u, v, units, time_, DryCells::keep, DatasetAt::cells);
  done(name);
}

void HotStartWriter::scalar(const std::string& name, const CellField<real>& v, const char* units) {
  write_xmdf_scalar_step(m_, file_, cells_, name, v, units, time_, DryCells::keep, DatasetAt::cells);
  done(name);
}

void HotStartWriter::vector(const std::string& name, const CellField<real>& u, const CellField<real>& v,
                            const char* units) {
  write_xmdf_vector_step(m_, file_, cells_, name, u, v, units, time_, DryCells::keep, DatasetAt::cells);
  done(name);
}

template <class Write>
void HotStartWriter::property(const std::string& name, Write write) {
  XfFileGuard fg;
  xid st = 0, group = -1, props = -1;
  bool ok = xf_open_file(file_, false, fg.id, st) >= 0 && fg.id >= 0;
  if (!ok) fg.id = -1;
  ok = ok && xf_open_group(fg.id, cells_.substr(0, cells_.size() - 1), group, st) >= 0 && group >= 0;
  if (ok && (xf_open_property_group(group, props, st) < 0 || props < 0))
    ok = xf_create_property_group(group, props, st) >= 0 && props >= 0;
  ok = ok && write(props, st) >= 0;
  if (props >= 0) xf_close_group(props, st);
  if (group >= 0) xf_close_group(group, st);
  if (!ok)
    diag_print_error(m_.diag, {"Could not write hot-start value: " + name, "  File: " + file_,
                               "  Time: " + ftext::G(time_) + " hrs"});
  done(name);
}

void HotStartWriter::number(const std::string& name, double value) {
  property(name, [&](xid props, xid& st) {
    return xf_write_property_doubles(props, name, 1, std::span<const double>(&value, 1), -1, st);
  });
}

void HotStartWriter::values(const std::string& name, const Array1<real>& v) {
  property(name, [&](xid props, xid& st) {
    return xf_write_property_floats(props, name, v.size(),
                                    std::span<const float>(v.data(), static_cast<std::size_t>(v.size())), -1, st);
  });
}

void HotStartWriter::values(const std::string& name, const Array1<int>& v) {
  property(name, [&](xid props, xid& st) {
    return xf_write_property_ints(props, name, v.size(), std::span<const int>(v.data(), static_cast<std::size_t>(v.size())),
                                  m_.out.xmdf_compression, st);
  });
}

void HotStartWriter::values(const std::string& name, const Array1<dreal>& v) {
  property(name, [&](xid props, xid& st) {
    return xf_write_property_doubles(props, name, v.size(),
                                     std::span<const double>(v.data(), static_cast<std::size_t>(v.size())),
                                     m_.out.xmdf_compression, st);
  });
}

CellField<real>& HotStartWriter::work() { return m_.out.scratch1; }

void HotStartWriter::done(const std::string& name) {
  ++written_;
  if (m_.out.hotstart_dataset_hook) m_.out.hotstart_dataset_hook(written_, name);
}

void hotstart_init(Model& m) {
  OutRecord& o = m.out;
  if (!o.hotstart_out) return;
  const SedRecord& s = m.sed;
  // Two-digit class and layer numbers in the dataset names: beyond 99 two datasets would
  // share a name and one would overwrite the other.
  if (s.sedtrans && (s.nsed > 99 || s.nlay > 99))
    diag_print_error(m.diag, {"Too many sediment size classes or bed layers for a hot-start file.",
                              "  Size classes: " + std::to_string(s.nsed) + "  Bed layers: " + std::to_string(s.nlay),
                              "  At most 99 of each can be written."});
  o.hotstart_time_pending = false;
  o.hotstart_next_k = 0;
  if (o.hotstart_at_time) {
    if (o.hotstart_time > m.hydro.time.duration_hrs)
      diag_print_warning(m.diag, {"Hot-start time of" + ftext::list_field(o.hotstart_time) + " hrs",
                                  "  is after the end of the run at" + ftext::list_field(m.hydro.time.duration_hrs) +
                                      " hrs.",
                                  "  No hot-start file is written at that time."});
    else
      o.hotstart_time_pending = true;
  }
  if (o.hotstart_recurring) {
    if (!(o.hotstart_interval > 0.0f))
      diag_print_warning(m.diag, {"Hot-start interval of" + ftext::list_field(o.hotstart_interval) + " hrs",
                                  "  is not positive: no recurring hot-start files are written."});
    else if (static_cast<double>(o.hotstart_interval) * 3600.0 < static_cast<double>(m.hydro.time.dt))
      // Shorter than a step, the targets would outnumber the steps beyond any count.
      diag_print_error(m.diag, {"Invalid value for card: HOT_START_INTERVAL",
                                "  The interval of" + ftext::list_field(o.hotstart_interval) +
                                    " hrs is shorter than the time step of" + ftext::list_field(m.hydro.time.dt) + " s"});
    else
      o.hotstart_next_k = 1;
  }
  // Targets at or before the start are the run being continued's, not this run's.
  drop_targets_until(o, static_cast<double>(m.hydro.time.time_hrs));
}

bool hotstart_take_due(Model& m) {
  OutRecord& o = m.out;
  const double t = m.hydro.time.time_hrs;
  const double tol = half_step_hrs(m);
  const bool due =
      (o.hotstart_time_pending && t >= static_cast<double>(o.hotstart_time) - tol) ||
      (o.hotstart_next_k > 0 && t >= static_cast<double>(o.hotstart_next_k) * static_cast<double>(o.hotstart_interval) - tol);
  // One writing serves every target within half a step after this one.
  if (due) drop_targets_until(o, t + tol);
  return due;
}

void hotstart_write(Model& m) {
  if (!hotstart_take_due(m)) return;
  const real time = m.hydro.time.time_hrs;
  diag_print_message(m.diag, {"", "Writing Hotstart File at: " + ftext::list_field(time) + " hrs"});
  hotstart_write_file(m, time);
}

void hotstart_write_file(Model& m, real time) {
  OutRecord& o = m.out;
  // The new file is completed beside the old one and then renamed over it (atomic on
  // POSIX): a writing that fails or is interrupted leaves the last good state readable,
  // and a run continuing from this very file never destroys its own input.
  const std::string file = trim_trailing(o.hotstart_file);
  const std::string tmp = file + ".tmp";
  if (file_delete(m.run, tmp) != kFileDeleted) stop_on_file(m, tmp);
  try {
    write_datasets(m, tmp, time);
  } catch (...) {
    file_delete(m.run, tmp);
    throw;
  }
  std::error_code ec;
  std::filesystem::rename(tmp, file, ec);
  if (ec) {
    file_delete(m.run, tmp);
    stop_on_file(m, file);
  }
  stat_hotstart_due(m);
}

void hotstart_remove_old(Model& m) {
  const OutRecord& o = m.out;
  if (!o.coldstart || !o.hotstart_out || o.hotstart_file.empty()) return;
  // A cold start removes an earlier run's hot-start file, unless the cards name it as an
  // input of this run.
  const std::string file = trim_trailing(o.hotstart_file);
  if (file_delete(m.run, file) != kFileDeleted) stop_on_file(m, file);
}


namespace {

// A count stored as a double: whole and within 0..`most`.
bool whole_count(double v, double most) { return v >= 0.0 && v <= most && v == std::floor(v); }

// One kept factor: taken only when it is whole and of this grid; a factor that is there but
// damaged is dropped with a warning naming what is wrong, and the first solve makes its own
// (the run then goes on slightly apart from the one that wrote the file, never off the rows).
void read_factor(Model& m, HotStartReader& r, SolverRecord::KeptFactor& k, const std::string& base) {
  k = SolverRecord::KeptFactor{};
  double n = 0.0, fresh = 0.0, stale = 0.0, fill = 0.0, droptol = 0.0, permtol = 0.0;
  Array1<int> col;
  if (!r.number(base + "_Order", n)) return;
  auto drop = [&](const std::string& what) {
    diag_print_warning(m.diag, {"Solver factor of the hot-start file not used: " + what,
                                "  File: " + r.shown(), "  Path: " + hotstart_cell_path(r.folder()) + base,
                                "  The first solve makes a new one."});
    k = SolverRecord::KeptFactor{};
  };
  if (!r.number(base + "_Fresh_Steps", fresh) || !r.number(base + "_Stale", stale) || !r.number(base + "_Fill", fill) ||
      !r.number(base + "_Drop_Tolerance", droptol) || !r.number(base + "_Exchange_Tolerance", permtol) ||
      !r.values(base + "_Values", k.val) || !r.values(base + "_Columns", col) || !r.values(base + "_Rows", k.rowptr) ||
      !r.values(base + "_Upper", k.urow))
    return drop("a part of it is missing");
  constexpr double kMostCount = 1e9;
  if (!whole_count(n, kMostCount) || !whole_count(fresh, kMostCount) || !whole_count(fill, kMostCount) ||
      !(stale == 0.0 || stale == 1.0) || !std::isfinite(droptol) || !std::isfinite(permtol))
    return drop("a setting is out of range");
  // The columns as wide as they need.
  const bool wide = std::any_of(col.begin(), col.end(), [](int v) {
    return v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max();
  });
  k.col.is_wide = wide;
  if (wide)
    k.col.wide = col;
  else
    k.col.narrow.assign(col.size(), 0);
  for (int e = 1; e <= col.size() && !wide; ++e) k.col.narrow[e] = static_cast<std::int16_t>(col[e]);
  k.n = static_cast<int>(n);
  const std::string fault = solver_factor_fault(k, m.grid.ncells);
  if (!fault.empty()) return drop(fault);
  k.fresh_steps = static_cast<int>(fresh);
  k.stale = stale != 0.0;
  k.fill = static_cast<int>(fill);
  k.droptol = static_cast<real>(droptol);
  k.permtol = static_cast<real>(permtol);
}

}  // namespace

void hotstart_read_resume(Model& m, HotStartReader& r) {
  HotStartCarry& c = m.out.ic_carry;
  const GridRecord& g = m.grid;
  const int n = g.ncells_total;
  c.has_resume = false;
  if (!m.out.ic_flux_read) return;
  c.wet.assign(n, 0.0f);
  if (!r.scalar("Wet", c.wet)) return;
  r.check("Wet", c.wet, n, 0.0f, 1.0f, "0 (dry) or 1 (wet)");
  // A field the file does not hold stays empty, and the start-up's own stands.
  c.cells.assign(std::size(kResumeCells), CellField<real>{});
  for (std::size_t j = 0; j < std::size(kResumeCells); ++j) {
    c.cells[j].assign(n, 0.0f);
    if (!r.scalar(kResumeCells[j].name, c.cells[j])) {
      c.cells[j].clear();
      continue;
    }
    const ResumeRange& q = resume_range(kResumeCells[j].name);
    r.check(kResumeCells[j].name, c.cells[j], n, q.lo, q.hi, q.allowed);
  }
  c.faces.assign(std::size(kResumeFaces), FaceField<real>{});
  CellField<real>& w = r.work();
  for (std::size_t j = 0; j < std::size(kResumeFaces); ++j) {
    FaceField<real>& a = c.faces[j];
    a.assign(n, g.nmaxfaces, 0.0f);
    for (int k = 1; k <= g.nmaxfaces && !a.empty(); ++k) {
      if (!r.scalar(kResumeFaces[j].name + std::to_string(k), w)) {
        a.clear();
        break;
      }
      const ResumeRange& q = resume_range(kResumeFaces[j].name);
      r.check(kResumeFaces[j].name + std::to_string(k), w, n, q.lo, q.hi, q.allowed);
      for (int i = 1; i <= n; ++i) a(i, k) = w[i];
    }
  }
  c.xshore.clear();
  for (int k = 1; k <= m.bnd.nbnd_xshore; ++k) {
    const BndXshoreStr& x = m.bnd.bnd_xshore_str[k];
    for (auto [direction, v] : {std::pair{"East_West", &x.xs_vel_ew}, std::pair{"North_South", &x.xs_vel_ns}}) {
      c.xshore.emplace_back(v->size(), 0.0f);
      if (!r.values(xshore_name(direction, k), c.xshore.back())) c.xshore.back().clear();
    }
  }
  for (std::size_t grp = 0; grp < c.factors.size(); ++grp) read_factor(m, r, c.factors[grp], kFactorNames[grp]);
  c.flux = m.hydro.flow.flux;
  c.has_resume = true;
}

void hotstart_resume(Model& m) {
  HotStartCarry& c = m.out.ic_carry;
  if (c.has_resume) {
    const GridRecord& g = m.grid;
    FlowState& f = m.hydro.flow;
    const int n = g.ncells_total;
    const real gravinv = m.hydro.set.gravinv;
    // The wet flags the step ended with: the previous flags of the next step (whose
    // newly wetted cells they tell) and the flags the start state's own output shows.
    for (int i = 1; i <= n; ++i) {
      f.iwet[i] = c.wet[i] > 0.5f ? 1 : 0;
      f.iwet1[i] = static_cast<std::int8_t>(f.iwet[i]);
      if (i <= g.ncells) f.eta[i] = f.iwet[i] == 1 ? f.p[i] * gravinv : -999.0f;
    }
    auto cells = [](const CellField<real>& from, CellField<real>& to) {
      if (!from.empty() && to.size() == from.size()) to = from;
    };
    auto faces = [](const FaceField<real>& from, FaceField<real>& to) {
      if (!from.empty() && to.size1() == from.size1() && to.size2() == from.size2()) to = from;
    };
    // The face fluxes as the step left them (the start-up closes the faces of the cells its
    // own wet test finds dry).
    faces(c.flux, f.flux);
    faces(c.flux, f.flux1);
    for (std::size_t j = 0; j < std::size(kResumeCells); ++j) cells(c.cells[j], kResumeCells[j].field(m));
    // The levels before the first step are those of the start state.
    cells(f.h, f.h1);
    if (m.sed.sedtrans) cells(m.grid.zb, m.sed.zb1);
    for (std::size_t j = 0; j < std::size(kResumeFaces); ++j) faces(c.faces[j], kResumeFaces[j].field(m));
    for (std::size_t grp = 0; grp < c.factors.size(); ++grp)
      if (c.factors[grp].n > 0) solver_keep_factor(m.solver, g, m.diag, static_cast<int>(grp), std::move(c.factors[grp]));
    std::size_t j = 0;
    for (int r = 1; r <= m.bnd.nbnd_xshore && j + 1 < c.xshore.size(); ++r) {
      BndXshoreStr& x = m.bnd.bnd_xshore_str[r];
      for (Array1<real>* v : {&x.xs_vel_ew, &x.xs_vel_ns}) {
        const Array1<real>& from = c.xshore[j++];
        if (!from.empty() && from.size() == v->size()) *v = from;
      }
    }
  }
  c = HotStartCarry{};
}

void hotstart_read_waves(Model& m, HotStartReader& r) {
  HotStartCarry& c = m.out.ic_carry;
  c.has_waves = false;
  if (!steered_waves(m)) return;
  const int n = m.grid.ncells_total;
  double prev = 0.0, next = 0.0, count = 0.0;
  if (!r.number("Wave_Time_Previous", prev) || !r.number("Wave_Time_Next", next) ||
      !r.number("Steering_Count", count) || !(count >= 1.0 && count < 1e9))
    return;
  c.wave_time_prev = static_cast<real>(prev);
  c.wave_time_next = static_cast<real>(next);
  c.waves.clear();
  for (const WaveField& e : kWaveFields) {
    c.waves.emplace_back(n, 0.0f);
    if (!r.scalar(e.name, c.waves.back())) return;
  }
  c.us.assign(n, 0.0f);
  c.vs.assign(n, 0.0f);
  c.has_wave_flux = r.vector("Wave_Mass_Flux_Velocity", c.us, c.vs);
  c.steer_count = static_cast<int>(count);
  c.has_waves = true;
  // The wave start-up's own run is the last of those the continued run had: it takes the
  // spectrum that run took, and the next wave run the one after.
  if (m.run.run_mode == RunMode::wave_inline) m.steer.steer_count = c.steer_count - 1;
}

void hotstart_waves(Model& m) {
  HotStartCarry& c = m.out.ic_carry;
  if (!c.has_waves) return;
  WaveRecord& wr = m.waves;
  const int n = m.grid.ncells_total;
  for (const WaveField& e : kWaveFields)
    if ((wr.*e.field).size() != n) return;
  std::size_t j = 0;
  for (const WaveField& e : kWaveFields) wr.*e.field = c.waves[j++];
  SteerRecord& st = m.steer;
  st.wave_time_prev = c.wave_time_prev;
  st.wave_time_next = c.wave_time_next;
  st.steer_count = c.steer_count;
  FlowState& f = m.hydro.flow;
  if (c.has_wave_flux && f.us.size() == n && f.vs.size() == n) {
    f.us = c.us;
    f.vs = c.vs;
  }
}

}  // namespace qel
