// Hot-start files: the times at which the run writes the state a later run continues
// from, and the writing itself, which replaces the previous file only once the new one is
// complete.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/diag.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "fileio/datasets.h"
#include "model/model.h"
#include "output/output.h"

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

// What a continued run needs, beyond the state itself, to take the very step this run takes
// next: the converged face fluxes (the first outer iteration starts from them), the previous
// time level and the length of the step from it (the three-level scheme's first step), and
// the sediment's correction factors, capacities, transport and the bed's remainder below
// single precision. A file without them starts a run as from any other file.
template <class Scalar, class Done>
void write_continuation(Model& m, const std::string& file, real time, Scalar& scalar, Done& done) {
  const OutRecord& o = m.out;
  const FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  const SedRecord& s = m.sed;
  const int n = g.ncells_total;
  const std::string folder = trim_trailing(o.hotstart_folder);
  constexpr int kKeepDry = 1;
  CellField<real>& work = m.out.scratch1;
  auto vector = [&](const std::string& name, const CellField<real>& u, const CellField<real>& v, const char* units) {
    write_xmdf_vector_step(m, file, folder, name, u, v, units, time, kKeepDry);
    done(name);
  };
  if (f.flux.size1() >= n && f.flux.size2() >= g.nmaxfaces) {
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      for (int i = 1; i <= n; ++i) work[i] = f.flux(i, k);
      scalar("Flux" + std::to_string(k), work, "m^3/s");
    }
  }
  const auto sized = [n](const CellField<real>& a) { return a.size() >= n; };
  const auto classes = [n, &s](const Array2<real>& a) { return a.size1() >= n && a.size2() >= s.nsed; };
  bool older = sized(f.p1) && sized(f.h1) && sized(f.u1) && sized(f.v1);
  if (m.sal.calc_salinity) older = older && sized(m.sal.sal1);
  if (s.sedtrans) older = older && classes(s.Ctk1) && (s.btk_method <= 0 || classes(s.btk1));
  // One dataset per size class: "Name_01" .. with several classes, "Name" with one.
  auto per_class = [&](const Array2<real>& a, const std::string& base, const char* tail, const char* units) {
    for (int k = 1; k <= s.nsed; ++k) {
      for (int i = 1; i <= n; ++i) work[i] = a(i, k);
      scalar(base + (s.nsed == 1 ? "" : class_suffix(k)) + tail, work, units);
    }
  };
  if (older) {
    scalar("Water_Pressure_Previous", f.p1, "m^2/s^2");
    scalar("Total_Water_Depth_Previous", f.h1, "m");
    vector("Current_Velocity_Previous", f.u1, f.v1, "m/s");
    for (int i = 1; i <= n; ++i) work[i] = m.hydro.time.dt;
    scalar("Time_Step", work, "s");
    if (m.sal.calc_salinity) scalar("Salinity_Previous", m.sal.sal1, "ppt");
    if (s.sedtrans) per_class(s.Ctk1, "Concentration", "_Previous", "kg/m^3");
  }
  if (!s.sedtrans) return;
  if (s.btk_method > 0 && classes(s.btk)) {
    per_class(s.btk, "Correction_Factor", "", "none");
    if (older) per_class(s.btk1, "Correction_Factor", "_Previous", "none");
  }
  if (classes(s.Ctkstar)) per_class(s.Ctkstar, "Capacity", "", "kg/m^3");
  if (sized(s.qtx) && sized(s.qty)) vector("Total_Sediment_Transport", s.qtx, s.qty, "kg/m/s");
  if (sized(s.rs)) scalar("Fraction_Suspended", s.rs, "none");
  if (s.zb_rem.size() >= n) {
    for (int i = 1; i <= n; ++i) work[i] = static_cast<real>(s.zb_rem[i]);
    scalar("Bed_Remainder", work, "m");
  }
}

// Writes the datasets of one hot-start file into `file`, in the order a reader expects.
void write_datasets(Model& m, const std::string& file, real time) {
  OutRecord& o = m.out;
  const FlowState& f = m.hydro.flow;
  const int n = m.grid.ncells_total;
  const std::string folder = trim_trailing(o.hotstart_folder);
  constexpr int kKeepDry = 1;  // dry cells keep their values: the state is complete
  int written = 0;
  auto done = [&](const std::string& name) {
    ++written;
    if (o.hotstart_dataset_hook) o.hotstart_dataset_hook(written, name);
  };
  auto scalar = [&](const std::string& name, const CellField<real>& v, const char* units) {
    write_xmdf_scalar_step(m, file, folder, name, v, units, time, kKeepDry);
    done(name);
  };
  const OutScratch scratch(o, n);
  CellField<real>& work = o.scratch1;

  scalar("Water_Pressure", f.p, "m^2/s^2");
  scalar("Water_Elevation", f.eta, "m");
  write_xmdf_vector_step(m, file, folder, "Current_Velocity", f.u, f.v, "m/s", time, kKeepDry);
  done("Current_Velocity");

  const SedRecord& s = m.sed;
  if (s.sedtrans) {
    for (int i = 1; i <= n; ++i) work[i] = -m.grid.zb[i];
    scalar("Depth", work, "m");
    auto column = [&](const Array2<real>& a, int k) {
      const bool has = a.size1() >= n && a.size2() >= k;
      for (int i = 1; i <= n; ++i) work[i] = has ? a(i, k) : 0.0f;
    };
    if (s.nsed == 1) {
      column(s.Ctk, 1);
      scalar("Concentration", work, "kg/m^3");
    } else {
      for (int k = 1; k <= s.nsed; ++k) {
        column(s.Ctk, k);
        scalar("Concentration" + class_suffix(k), work, "kg/m^3");
      }
      for (int j = 1; j <= s.nlay; ++j) {
        column(s.db, j);
        scalar("Thickness" + layer_suffix(j), work, "m");
        const bool has = s.pbk.size1() >= n && s.pbk.size2() >= s.nsed && s.pbk.size3() >= j;
        for (int k = 1; k <= s.nsed; ++k) {
          for (int i = 1; i <= n; ++i) work[i] = has ? s.pbk(i, k, j) : 0.0f;
          scalar("Fraction" + class_suffix(k) + layer_suffix(j), work, "none");
        }
      }
    }
  }
  if (m.sal.calc_salinity) scalar("Salinity", m.sal.sal, "ppt");
  write_continuation(m, file, time, scalar, done);
}

[[noreturn]] void stop_on_file(Model& m, const std::string& name) {
  diag_print_error(m.diag, {"Could not access output file " + name});
}

}  // namespace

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
}

void hotstart_remove_old(Model& m) {
  const OutRecord& o = m.out;
  if (!o.coldstart || !o.hotstart_out || o.hotstart_file.empty()) return;
  // A cold start removes an earlier run's hot-start file, unless the cards name it as an
  // input of this run.
  const std::string file = trim_trailing(o.hotstart_file);
  if (file_delete(m.run, file) != kFileDeleted) stop_on_file(m, file);
}

}  // namespace qel
