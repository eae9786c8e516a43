// Statistics carried by the hot-start file: what each period has gathered so far (sums,
// step counts, extremes and their times), stored as the step's statistics leave them and
// restored by the run that continues from the file, so that its periods are those of a run
// made in one piece.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/diag.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "records/model.h"
#include "output/statistics.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// The group in the hot-start file: one subgroup per kind, each with its window (start and
// end, s), its step count and one array per accumulator over the active cells 1..ncells.
// Arrays of cell values, not datasets: they go back exactly on every kind of grid.
constexpr const char* kGroup = "Statistics";

struct Stored {
  const char* name;
  CellField<real> StatRecord::*field;
};

struct StoredKind {
  const char* group;
  StatWindow StatRecord::*window;
  std::span<const Stored> arrays;
  const char* record;  ///< the first dataset of the kind in the statistics file
};

constexpr Stored kFlow[] = {
    {"Water_Elevation_Max", &StatRecord::wse_max},
    {"Water_Elevation_Min", &StatRecord::wse_min},
    {"Water_Elevation_Max_Time", &StatRecord::wse_max_time},
    {"Water_Elevation_Min_Time", &StatRecord::wse_min_time},
    {"Water_Elevation_Sum", &StatRecord::wse_sum},
    {"Current_Velocity_Max_Mag", &StatRecord::cur_max_mag},
    {"Current_Velocity_Max_X", &StatRecord::cur_max_u},
    {"Current_Velocity_Max_Y", &StatRecord::cur_max_v},
    {"Current_Velocity_Max_Time", &StatRecord::cur_max_time},
    {"Current_Velocity_Sum_X", &StatRecord::ures_sum},
    {"Current_Velocity_Sum_Y", &StatRecord::vres_sum},
    {"Flow_Curvature_Sum", &StatRecord::curv_sum},
    {"Wet_Steps", &StatRecord::wet_count},
    {"Water_Elevation_Grad_Max_Mag", &StatRecord::wse_grad_max},
    {"Cur_Grad_Max_Mag", &StatRecord::cur_grad_max},
    {"Vx_Norm_Res_Sum", &StatRecord::rsu_sum},
    {"Vy_Norm_Res_Sum", &StatRecord::rsv_sum},
    {"Pres_Norm_Res_Sum", &StatRecord::rsp_sum},
    {"Vx_Norm_Res_Max", &StatRecord::rsu_max},
    {"Vy_Norm_Res_Max", &StatRecord::rsv_max},
    {"Pres_Norm_Res_Max", &StatRecord::rsp_max},
    {"Courant_Max_X", &StatRecord::courant_x},
    {"Courant_Max_Y", &StatRecord::courant_y},
    {"Froude_Max_X", &StatRecord::froude_x},
    {"Froude_Max_Y", &StatRecord::froude_y},
    {"dudx_Max", &StatRecord::dudx_max},
    {"dudy_Max", &StatRecord::dudy_max},
    {"dvdx_Max", &StatRecord::dvdx_max},
    {"dvdy_Max", &StatRecord::dvdy_max},
    {"Grid_Qual_Courant_X", &StatRecord::gq_courant_x},
    {"Grid_Qual_Courant_Y", &StatRecord::gq_courant_y},
    {"Grid_Qual_Froude_X", &StatRecord::gq_froude_x},
    {"Grid_Qual_Froude_Y", &StatRecord::gq_froude_y},
};

constexpr Stored kSed[] = {
    {"Sed_Transp_Max_X", &StatRecord::sed_max_x}, {"Sed_Transp_Max_Y", &StatRecord::sed_max_y},
    {"Sed_Transp_Sum_X", &StatRecord::sed_net_x}, {"Sed_Transp_Sum_Y", &StatRecord::sed_net_y},
    {"Sed_Transp_Gross_Sum", &StatRecord::sed_gross}, {"Conc_Norm_Res_Sum", &StatRecord::sed_cres_sum},
    {"Wet_Steps", &StatRecord::sed_wet},
};

constexpr Stored kSal[] = {
    {"Salinity_Max", &StatRecord::sal_max},
    {"Salinity_Min", &StatRecord::sal_min},
    {"Salinity_Sum", &StatRecord::sal_sum},
    {"Salinity_Norm_Res_Sum", &StatRecord::sal_res_sum},
};

constexpr Stored kWave[] = {
    {"Wave_Height_Max", &StatRecord::wave_hmax},     {"Wave_Breaking_Max", &StatRecord::wave_diss_max},
    {"Ursell_Max", &StatRecord::wave_ursell_max},    {"Wave_Height_Sum_X", &StatRecord::wave_hx_sum},
    {"Wave_Height_Sum_Y", &StatRecord::wave_hy_sum}, {"Wave_Period_Sum", &StatRecord::wave_per_sum},
    {"Wet_Steps", &StatRecord::wave_wet},
};

const std::array<StoredKind, 4> kKinds = {{
    {"Flow", &StatRecord::flow, kFlow, "Water_Elevation_Max"},
    {"Sediment", &StatRecord::sed, kSed, "Sed_Transp_Max"},
    {"Salinity", &StatRecord::sal, kSal, "Salinity_Max"},
    {"Waves", &StatRecord::wave, kWave, "Wave_Height_Max"},
}};

// Whether the accumulator is held in this run (the grid-quality arrays only without polygon
// cells).
bool held(const CellField<real>& a, int n) { return a.size() >= n; }

// Writes the statistics group into `file`, which is open for writing. False on a failure.
bool write_group(const Model& m, xid file, std::vector<float>& buf) {
  const StatRecord& s = m.out.stat;
  const int n = m.grid.ncells;
  const int z = m.out.xmdf_compression;
  xid st = 0;
  XfGroupGuard top;
  if (xf_create_generic_group(file, kGroup, top.id, st) < 0 || top.id < 0) return false;
  const double hours = m.hydro.time.time_d / 3600.0;
  bool ok = xf_write_property_doubles(top.id, "Time", 1, std::span<const double>(&hours, 1), -1, st) >= 0;
  for (const StoredKind& k : kKinds) {
    const StatWindow& w = s.*k.window;
    if (!w.on) continue;
    XfGroupGuard g;
    if (xf_create_generic_group(top.id, k.group, g.id, st) < 0 || g.id < 0) return false;
    const float window[2] = {w.start, w.end};
    ok = ok && xf_write_property_floats(g.id, "Window", 2, window, -1, st) >= 0;
    ok = ok && xf_write_property_ints(g.id, "Steps", 1, std::span<const int>(&w.count, 1), -1, st) >= 0;
    for (const Stored& a : k.arrays) {
      const CellField<real>& f = s.*a.field;
      if (!held(f, n)) continue;
      for (int i = 1; i <= n; ++i) buf[static_cast<std::size_t>(i - 1)] = f[i];
      ok = ok && xf_write_property_floats(g.id, a.name, n, buf, z, st) >= 0;
    }
  }
  return ok;
}

// A file that holds a kind's statistics for this run's window must hold them whole and
// with values a run can gather: restarting the kind in silence, or carrying NaN, 1e30 or a
// count that overflows into the statistics file, would report a wrong period.
[[noreturn]] void refuse(Model& m, const std::string& shown, const std::string& path, const std::string& what) {
  diag_print_error(m.diag, {"Invalid statistics in hot-start file", "  File: " + shown,
                            "  Path: " + std::string(kGroup) + (path.empty() ? "" : "/" + path), "  " + what});
}

// Extremes start at -infinity (a maximum) or 1e20 (a minimum) and sums and times stay far
// below 1e20; NaN and +infinity never arise.
bool stored_value_ok(real v) { return v == -std::numeric_limits<real>::infinity() || std::fabs(v) <= 1e20f; }

// One kind from its subgroup: only when the window is this run's; every accumulator this
// run holds must then be there with one value per active cell.
bool read_kind(Model& m, xid top, const StoredKind& k, std::vector<float>& buf, const std::string& shown,
               double hours) {
  StatRecord& s = m.out.stat;
  StatWindow& w = s.*k.window;
  const int n = m.grid.ncells;
  xid st = 0;
  XfGroupGuard g;
  if (!w.on || xf_open_group(top, k.group, g.id, st) < 0 || g.id < 0) return false;
  float window[2] = {0.0f, 0.0f};
  int steps = 0;
  if (xf_read_property_floats(g.id, "Window", 2, window, st) < 0 ||
      xf_read_property_ints(g.id, "Steps", 1, std::span<int>(&steps, 1), st) < 0)
    return false;
  if (window[0] != w.start || window[1] != w.end) {
    diag_print_warning(m.diag, {std::string(k.group) + " statistics of the hot-start file not continued:",
                                "  they were gathered over another window.",
                                "  Stored window: " + ftext::list_field(window[0] / 3600.0f) + " to" +
                                    ftext::list_field(window[1] / 3600.0f) + " hrs",
                                "  This run:      " + ftext::list_field(w.start / 3600.0f) + " to" +
                                    ftext::list_field(w.end / 3600.0f) + " hrs"});
    return false;
  }
  const std::string group = k.group;
  // No more steps than the run can have taken to the stored time, at the shortest step
  // the time-step reduction allows.
  const double dt_min = m.hydro.time.timestep_base / 256.0;
  const double most = dt_min > 0.0 ? std::min(1e9, std::max(hours, 0.0) * 3600.0 / dt_min + 2.0) : 1e9;
  if (!(steps >= 0 && steps <= most))
    refuse(m, shown, group + "/Steps", "Steps: " + std::to_string(steps) + " (at most " +
                                           std::to_string(static_cast<long long>(most)) + " to the stored time)");
  for (const Stored& a : k.arrays) {
    if (!held(s.*a.field, n)) continue;
    int count = 0;
    bool exists = false;
    if (xf_property_exists(g.id, a.name, exists, st) < 0 || !exists)
      refuse(m, shown, group + "/" + a.name, "The array is missing.");
    if (xf_property_count(g.id, a.name, count, st) < 0 || count != n)
      refuse(m, shown, group + "/" + a.name,
             "The array holds " + std::to_string(count) + " values, one for each of the " + std::to_string(n) +
                 " active cells is needed.");
  }
  for (const Stored& a : k.arrays) {
    CellField<real>& f = s.*a.field;
    if (!held(f, n)) continue;
    if (xf_read_property_floats(g.id, a.name, n, buf, st) < 0)
      refuse(m, shown, group + "/" + a.name, "The array cannot be read.");
    const bool count_of_steps = std::string_view(a.name) == "Wet_Steps";
    for (int i = 1; i <= n; ++i) {
      const real v = buf[static_cast<std::size_t>(i - 1)];
      const bool ok = count_of_steps ? v >= 0.0f && v <= static_cast<real>(steps) && v == std::floor(v)
                                     : stored_value_ok(v);
      if (!ok)
        refuse(m, shown, group + "/" + a.name,
               "Cell " + std::to_string(i) + ": " + ftext::G(v) +
                   (count_of_steps ? " (a whole count of at most " + std::to_string(steps) + " steps)"
                                   : " (NaN, infinity and sizes beyond 1e20 are never gathered)"));
      f[i] = v;
    }
  }
  w.count = steps;
  return true;
}

// Time (h) of the last record of `name` in the statistics file; -1e300 when there is none.
double last_record(const StatRecord& s, const char* name) {
  XfFileGuard fg;
  xid st = 0;
  XfGroupGuard g;
  if (xf_open_file(s.file, true, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    return -1e300;
  }
  int nt = 0;
  if (xf_open_group(fg.id, s.group_path + name, g.id, st) < 0 || g.id < 0) {
    g.id = -1;
    return -1e300;
  }
  std::vector<double> times;
  if (xf_dataset_num_times(g.id, nt, st) < 0 || nt < 1) return -1e300;
  times.assign(static_cast<std::size_t>(nt), 0.0);
  if (xf_read_times(g.id, nt, times, st) < 0) return -1e300;
  return times.back();
}

[[noreturn]] void stop_on_file(Model& m, const std::string& name) {
  diag_print_error(m.diag, {"Could not access output file " + name});
}

}  // namespace

void stat_hotstart_due(Model& m) {
  StatRecord& s = m.out.stat;
  if (s.flow.on || s.sed.on || s.sal.on || s.wave.on) s.hotstart_due_s = m.hydro.time.time_d;
}

void stat_hotstart_store(Model& m) {
  StatRecord& s = m.out.stat;
  if (s.hotstart_due_s != m.hydro.time.time_d) return;
  s.hotstart_due_s = -1.0;
  // The complete hot-start file is copied, completed and renamed over itself, so that a
  // writing that fails leaves the file as the hot-start writer left it.
  const std::string file = trim_trailing(m.out.hotstart_file);
  const std::string tmp = file + ".tmp";
  std::error_code ec;
  std::filesystem::copy_file(file, tmp, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) stop_on_file(m, tmp);
  bool ok = false;
  {
    std::vector<float> buf(static_cast<std::size_t>(std::max(m.grid.ncells, 1)));
    XfFileGuard fg;
    xid st = 0;
    if (xf_open_file(tmp, false, fg.id, st) >= 0 && fg.id >= 0)
      ok = write_group(m, fg.id, buf);
    else
      fg.id = -1;
  }
  if (ok) std::filesystem::rename(tmp, file, ec);
  if (!ok || ec) {
    file_delete(m.run, tmp);
    stop_on_file(m, file);
  }
}

void stat_hotstart_read(Model& m, const std::string& file, const std::string& shown) {
  StatRecord& s = m.out.stat;
  if (!(s.flow.on || s.sed.on || s.sal.on || s.wave.on)) return;
  XfFileGuard fg;
  xid st = 0;
  XfGroupGuard top;
  if (xf_open_file(file, true, fg.id, st) < 0 || fg.id < 0) {
    fg.id = -1;
    return;
  }
  if (xf_open_group(fg.id, kGroup, top.id, st) < 0 || top.id < 0) {
    top.id = -1;
    return;
  }
  double hours = 0.0;
  if (xf_read_property_doubles(top.id, "Time", 1, std::span<double>(&hours, 1), st) < 0)
    refuse(m, shown, "Time", "The time cannot be read.");
  // A time that is not a number would match any start.
  if (!std::isfinite(hours)) refuse(m, shown, "Time", "Time: " + ftext::G(static_cast<real>(hours)) + " hrs");
  // Statistics gathered to another time than the state the run starts from would count
  // steps twice or not at all.
  const double start = m.out.ic_time;
  if (!(std::fabs(hours - start) <= 0.5 * m.hydro.time.timestep_base / 3600.0)) {
    diag_print_warning(m.diag, {"Statistics of the hot-start file not continued:",
                                "  they were gathered to" + ftext::list_field(static_cast<real>(hours)) + " hrs,",
                                "  the run starts at" + ftext::list_field(static_cast<real>(start)) + " hrs."});
    return;
  }
  // A file with the group was written by a run that stored its statistics: the statistics
  // file of the run being continued is not read, whichever kinds go on here.
  s.resumed = true;
  std::vector<float> buf(static_cast<std::size_t>(std::max(m.grid.ncells, 1)));
  for (const StoredKind& k : kKinds) {
    StatWindow& w = s.*k.window;
    if (!w.on) continue;
    // Records the run being continued has written are not written again, whether this
    // kind goes on from the file or starts afresh at the restart.
    w.recorded_until = last_record(s, k.record);
    if (read_kind(m, top.id, k, buf, shown, hours)) w.gathered_until = 3600.0 * hours;
  }
}

}  // namespace qel
