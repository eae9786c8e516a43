// Initial conditions and hot start: the settings and their cards, the start-mode summary,
// the reading of an initial-condition file (model-data or ASCII) or of the run's own
// solution files, and the completion of the start state after the wave start-up.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "core/units.h"
#include "fileio/ascii_datasets.h"
#include "fileio/datasets.h"
#include "grid/cellmap.h"
#include "records/model.h"
#include "output/choices.h"
#include "output/hotstart.h"
#include "output/output.h"
#include "output/statistics.h"
#include "sediment/composition.h"
#include "sediment/percentile.h"
#include "sediment/transport.h"
#include "spatial/transfer.h"
#include "xmdf/xf.h"

namespace qel {

namespace {
bool file_exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}
}  // namespace

void hotstart_default(Model& m) {
  OutRecord& o = m.out;
  o.coldstart = true;
  o.ic_time = -999.0f;
  o.ic_wse_time = o.ic_vel_time = o.ic_depth_time = o.ic_sal_time = 0.0f;
  o.ic_date_jdate = -1.0;
  o.ic_file.clear();
  o.ic_wse_file.clear();
  o.ic_vel_file.clear();
  o.ic_wet_file.clear();
  o.ic_depth_file.clear();
  o.ic_sal_file.clear();
  for (std::string* p : {&o.ic_path, &o.ic_wse_path, &o.ic_vel_path, &o.ic_wet_path, &o.ic_depth_path, &o.ic_sal_path})
    *p = "Datasets/";
  o.ic_conc_equilibrium = false;
  o.ic_pres_read = o.ic_wse_read = o.ic_vel_read = o.ic_wet_read = o.ic_flux_read = false;
  o.ic_conc_read = o.ic_frac_read = o.ic_thick_read = o.ic_sal_read = o.ic_depth_read = false;
  o.ic_bedcomp_mode = IcBedComposition::none;
  o.hotstart_out = o.hotstart_recurring = o.hotstart_at_time = false;
  o.hotstart_interval = o.hotstart_time = 0.0f;
  o.last_output_time = -1.0f;
  o.hotstart_file = m.run.flow_path + "Hot_Start.h5";
  o.hotstart_folder = "Datasets/";
}

namespace {

// The first item after the card name of the current line ("" when there is none).
std::string first_value(const CardStream& cs) {
  ftext::FreeReader r(cs.current());
  std::string name, v;
  r.read(name);
  if (r.read(v) != ftext::kReadOk) return {};
  return trim_trailing(v);
}

// A dataset card of one source: file and path, and the run starts hot.
void source_card(Model& m, std::string& file, std::string& path) {
  card_read_dataset(m.diag, m.run.card_unit, file, m.run.flow_path, file, path);
  m.out.coldstart = false;
}

}  // namespace

namespace {

void startup_file(Model& m, const std::string&) {
  OutRecord& o = m.out;
  CardStream& cs = m.run.card_unit;
  // NONE and DEFAULT (any case) name no file: the run starts cold.
  const std::string word = to_upper(first_value(cs));
  if (word.compare(0, 7, "DEFAULT") == 0 || word.compare(0, 4, "NONE") == 0) {
    o.ic_file = "NONE";
    o.coldstart = true;
    return;
  }
  card_read_dataset(m.diag, cs, o.ic_file, m.run.flow_path, o.ic_file, o.ic_path);
  o.coldstart = false;
  if (path_directory(o.ic_file).empty()) o.ic_file = m.run.flow_path + o.ic_file;
  for (auto [f, p] : {std::pair{&o.ic_wse_file, &o.ic_wse_path}, std::pair{&o.ic_vel_file, &o.ic_vel_path},
                      std::pair{&o.ic_depth_file, &o.ic_depth_path}, std::pair{&o.ic_sal_file, &o.ic_sal_path},
                      std::pair{&o.ic_frac_file, &o.ic_frac_path}, std::pair{&o.ic_thick_file, &o.ic_thick_path}}) {
    *f = o.ic_file;
    *p = o.ic_path;
  }
}

template <std::string OutRecord::*File, std::string OutRecord::*Path>
void source(Model& m, const std::string&) {
  source_card(m, m.out.*File, m.out.*Path);
}

void condition_time(Model& m, const std::string&) {
  card_read_scalar(m.diag, m.run.card_unit, "hrs", "hrs", m.out.ic_time);
  m.out.coldstart = false;
}

void condition_date_time(Model& m, const std::string&) {
  OutRecord& o = m.out;
  CardStream& cs = m.run.card_unit;
  // Kept as a day count in double; the time follows from the start date once every card is read.
  const CardDate d = card_read_date(m.diag, cs);
  o.ic_date_jdate = julian_day_fraction(d.year, d.month, d.day, d.hour, d.minute, d.second);
  o.ic_date_line = cs.current();
  o.ic_date_location = card_location(cs);
}

void hotstart_file(Model& m, const std::string& card) {
  const std::string name = first_value(m.run.card_unit);
  if (name.empty()) card_missing_value(m.diag, m.run.card_unit, card);
  m.out.hotstart_file = path_directory(name).empty() ? m.run.flow_path + name : name;
}

void hotstart_time(Model& m, const std::string&) {
  OutRecord& o = m.out;
  card_read_scalar(m.diag, m.run.card_unit, "hrs", "hrs", o.hotstart_time);
  o.hotstart_at_time = o.hotstart_out = true;
}

void hotstart_interval(Model& m, const std::string& card) {
  OutRecord& o = m.out;
  CardStream& cs = m.run.card_unit;
  ftext::FreeReader r(cs.current());
  std::string name;
  r.read(name);
  float v = 0.0f;
  const int st = r.read(v);
  if (st == ftext::kReadMissing) card_missing_value(m.diag, cs, card);
  if (st != ftext::kReadOk) card_value_error(m.diag, cs, card, "The interval must be a number of hours");
  o.hotstart_interval = v;
  o.hotstart_recurring = o.hotstart_out = true;
}

using CardEntry = CardTableEntry<Model, 3>;
using O = OutRecord;

constexpr CardKind kDataset = CardKind::dataset;

const std::array initcond_card_table = std::to_array<CardEntry>({
    {{"INITIAL_STARTUP_FILE", "INITIAL_CONDITION_FILE"}, startup_file,
     {kDataset, "", nullptr, "out.ic_file",
      "Hot start from this file (every initial field from it); NONE or DEFAULT: a cold start"}},
    {{"INITIAL_CONDITION_WATER_LEVEL", "INITIAL_CONDITION_WATER_ELEVATION"}, source<&O::ic_wse_file, &O::ic_wse_path>,
     {kDataset, "", nullptr, "out.ic_wse_file", "Initial water level (a hot start)"}},
    {{"INITIAL_CONDITION_CURRENT_VELOCITY", "INITIAL_CONDITION_VELOCITY"}, source<&O::ic_vel_file, &O::ic_vel_path>,
     {kDataset, "", nullptr, "out.ic_vel_file", "Initial current velocity (a hot start)"}},
    {{"INITIAL_CONDITION_DEPTH"}, source<&O::ic_depth_file, &O::ic_depth_path>,
     {kDataset, "", nullptr, "out.ic_depth_file", "Initial water depth (a hot start)"}},
    {{"INITIAL_CONDITION_SALINITY"}, source<&O::ic_sal_file, &O::ic_sal_path>,
     {kDataset, "", nullptr, "out.ic_sal_file", "Initial salinity (a hot start)"}},
    {{"INITIAL_CONDITION_TIME"}, condition_time,
     {CardKind::number, "hrs", nullptr, "out.ic_time", "Time of the initial condition (a hot start)"}},
    {{"INITIAL_CONDITION_DATE_TIME"}, condition_date_time,
     {CardKind::date, "", nullptr, "out.ic_time", "Date and time of the initial condition; needs a start date"}},
    {{"HOT_START_OUTPUT_FILE", "HOT_START_FILE"}, hotstart_file,
     {CardKind::file, "", nullptr, "out.hotstart_file",
      "Hot-start file the run writes; without a folder, beside the card file"}},
    {{"HOT_START_TIME"}, hotstart_time,
     {CardKind::number, "hrs", nullptr, "out.hotstart_time", "Time at which the hot-start file is written"}},
    {{"AUTO_HOT_START_INTERVAL", "HOT_START_INTERVAL", "HOT_START_OUTPUT_INTERVAL"}, hotstart_interval,
     {CardKind::number, "hrs", nullptr, "out.hotstart_interval",
      "Interval of a recurring hot-start file (hours, no unit word)"}},
});

}  // namespace

bool initcond_cards(Model& m, const std::string& card) { return card_table_take(initcond_card_table, m, card); }

std::vector<CardRefRow> initcond_card_rows() { return card_table_rows(initcond_card_table); }

void initcond_settle_time(Model& m) {
  OutRecord& o = m.out;
  if (o.ic_date_jdate < 0.0) return;
  if (m.hydro.time.start_date[0] == 0)
    diag_print_error(m.diag, {"Invalid Card Specification: ", o.ic_date_line, "  Start date required", o.ic_date_location});
  o.ic_time = static_cast<real>((o.ic_date_jdate - m.hydro.time.start_jdate) * 24.0);
}

void hotstart_print(Model& m) {
  const OutRecord& o = m.out;
  std::vector<std::string> b = {"", std::string("Start Mode:                     ") + (o.coldstart ? "COLD" : "HOT")};
  if (o.hotstart_out) {
    b.push_back("Hot Start Output: ");
    b.push_back("  File:                         " + trim_trailing(o.hotstart_file));
    if (o.hotstart_at_time) b.push_back("  Time:                      " + ftext::F(o.hotstart_time, 10, 2) + " hrs");
    if (o.hotstart_recurring)
      b.push_back("  Recurring Interval:          " + ftext::F(o.hotstart_interval, 6, 2) + " hrs");
  }
  diag_write_block(m.diag, b);
}

// ---- reading -----------------------------------------------------------------------------

std::string file_copy_temporary(Model& m, const std::string& source) {
  const PathParts p = path_split(source);
  const std::string copy = p.folder + p.name + "_temporary.h5";
  if (file_delete(m.run, copy) != kFileDeleted) diag_print_error(m.diag, {"Could not access output file ", copy});
  std::error_code ec;
  std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) diag_print_error(m.diag, {"Could not copy initial condition file: ", source, copy});
  return copy;
}

namespace {

const std::vector<const char*> kWseNames = {"Water_Elevation", "Water Elevation", "Water_Surface_Elevation",
                                            "Water Surface Elevation", "Water_Level", "Water Level",
                                            "eta", "ETA", "wse", "WSE"};
const std::vector<const char*> kVelNames = {"Current_Velocity", "Current Velocity", "Current"};
const std::vector<const char*> kUNames = {"u", "U", "Current_Velocity_X", "Current Velocity X"};
const std::vector<const char*> kVNames = {"v", "V", "Current_Velocity_Y", "Current Velocity Y"};

// A model-data source read through a working copy beside it (the source may be a file
// this run goes on to write): the readers open the copy, and every message names the
// source the user gave. The copy is removed when reading ends, and on a stop too, so that
// no copy is left beside the source.
class IcSource {
 public:
  IcSource(Model& m, const std::string& source) : shown(source), read(file_copy_temporary(m, source)), m_(m) {}
  IcSource(const IcSource&) = delete;
  IcSource& operator=(const IcSource&) = delete;
  ~IcSource() {
    if (!removed_) file_delete(m_.run, read);
  }
  // Removes the copy once reading is done; a copy that cannot be removed stops the run.
  void finish() {
    removed_ = true;
    if (file_delete(m_.run, read) != kFileDeleted) diag_print_error(m_.diag, {"Could not access output file ", read});
  }

  const std::string shown;  ///< the source the user gave
  const std::string read;   ///< the copy the readers open

 private:
  Model& m_;
  bool removed_ = false;
};

std::string with_slash(std::string path) {
  path = trim_trailing(path);
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

// One dataset of a model-data source by `read(path, at)`: the exact cell values that a
// hot-start file keeps beside its datasets at the grid's locations come first; a file
// without them (a solution file, an older hot-start file) is read at the grid's locations.
template <class Read>
int cells_first(const std::string& path, Read read) {
  const int st = read(hotstart_cell_path(path), DatasetAt::cells);
  if (st != kDatasetMissing) return st;
  return read(path, DatasetAt::grid);
}

int last_scalar_of(const GridRecord& g, DiagRecord& d, const std::string& file, const std::string& shown,
                   const std::string& path, CellField<real>& v, real& t) {
  return cells_first(path, [&](const std::string& p, DatasetAt at) {
    dreal ref = 0.0;
    int nt = 0;
    return read_xmdf_scalar_last(g, d, file, p, nt, v, ref, t, shown, at);
  });
}

int last_vector_of(const GridRecord& g, DiagRecord& d, const std::string& file, const std::string& shown,
                   const std::string& path, CellField<real>& u, CellField<real>& v, real& t) {
  return cells_first(path, [&](const std::string& p, DatasetAt at) {
    dreal ref = 0.0;
    int nt = 0;
    return read_xmdf_vector_last(g, d, file, p, nt, u, v, ref, t, shown, at);
  });
}

// The reading of the initial-condition datasets of one run.
class IcReader {
 public:
  explicit IcReader(Model& m) : m_(m), o_(m.out), g_(m.grid), d_(m.diag) {}

  // The step nearest to ic_time when it is not negative; the last step when there is no
  // time or that read fails. `t` is the time of the step read; `last` tells which reader.
  int scalar(const IcSource& file, const std::string& path, CellField<real>& v, real& t, bool& last) {
    last = false;
    if (o_.ic_time >= 0.0f) {
      const int st = cells_first(path, [&](const std::string& p, DatasetAt at) {
        dreal ref = 0.0;
        return read_xmdf_scalar_at_time(g_, d_, file.read, p, o_.ic_time, v, ref, file.shown, at);
      });
      if (st >= 0) {
        t = o_.ic_time;
        return st;
      }
    }
    last = true;
    return last_scalar(file, path, v, t);
  }
  int last_scalar(const IcSource& file, const std::string& path, CellField<real>& v, real& t) {
    return last_scalar_of(g_, d_, file.read, file.shown, path, v, t);
  }
  int last_vector(const IcSource& file, const std::string& path, CellField<real>& u, CellField<real>& v, real& t) {
    return last_vector_of(g_, d_, file.read, file.shown, path, u, v, t);
  }
  int vector(const IcSource& file, const std::string& path, CellField<real>& u, CellField<real>& v, real& t,
             bool& last) {
    last = false;
    if (o_.ic_time >= 0.0f) {
      const int st = cells_first(path, [&](const std::string& p, DatasetAt at) {
        dreal ref = 0.0;
        return read_xmdf_vector_at_time(g_, d_, file.read, p, o_.ic_time, u, v, ref, file.shown, at);
      });
      if (st >= 0) {
        t = o_.ic_time;
        return st;
      }
    }
    last = true;
    return last_vector(file, path, u, v, t);
  }

  CellField<real>& work() { return o_.scratch1; }

  Model& m_;
  OutRecord& o_;
  const GridRecord& g_;
  DiagRecord& d_;
};

// A stored time that is not finite, or beyond any run's length (1e7 h, over a thousand
// years), would start the clock at 0 h or past the end, and the run would end before its
// first step with status 0.
constexpr real kMostHours = 1e7f;
void check_stored_time(Model& m, bool read, const std::string& file, const std::string& path, real t) {
  if (read && !(std::fabs(t) <= kMostHours))
    diag_print_error(m.diag, {"Invalid time in initial condition file", "  File: " + trim_trailing(file),
                              "  Dataset: " + trim_trailing(path), "  Time: " + ftext::G(t) + " hrs",
                              "  Allowed: -1e7 to 1e7 hrs"});
}

// A stored state that is not finite (a level or current of NaN or infinity) would carry
// into every cell within a few steps and end as a divergent run with no word of its file.
void check_stored_values(Model& m, bool read, const std::string& file, const std::string& path,
                         const CellField<real>& v) {
  if (!read) return;
  for (int i = 1; i <= m.grid.ncells && i <= v.size(); ++i)
    if (!std::isfinite(v[i]))
      diag_print_error(m.diag, {"Invalid value in initial condition file", "  File: " + trim_trailing(file),
                                "  Dataset: " + trim_trailing(path),
                                "  Cell " + std::to_string(i) + ": " + ftext::G(v[i])});
}

// Two datasets of one state are at one time: within the at-time readers' tolerance (h).
constexpr real kSameTimeHours = 0.001f;

// Far beyond the discharge of any river through one face (m^3/s).
constexpr real kMostFlux = 1e10f;

[[noreturn]] void stop_on_stored_value(Model& m, const std::string& file, const std::string& path, int i, real v,
                                       const std::string& allowed) {
  diag_print_error(m.diag, {"Invalid value in initial condition file", "  File: " + trim_trailing(file),
                            "  Dataset: " + trim_trailing(path), "  Cell " + std::to_string(i) + ": " + ftext::G(v),
                            "  Allowed: " + allowed});
}

// A stored value that no model can have (a wet flag of -5, a bed at 1e30 m) would run on
// to a wrong or divergent run that names no file.
void check_stored_range(Model& m, const std::string& file, const std::string& path, const CellField<real>& v, int n,
                        real lo, real hi, const std::string& allowed) {
  for (int i = 1; i <= n && i <= v.size(); ++i)
    if (!(v[i] >= lo && v[i] <= hi)) stop_on_stored_value(m, file, path, i, v[i], allowed);
}

// Wet flags are 0 or 1.
void check_wet_flags(Model& m, const std::string& file, const std::string& path, const CellField<real>& v, int n) {
  for (int i = 1; i <= n && i <= v.size(); ++i)
    if (v[i] != 0.0f && v[i] != 1.0f) stop_on_stored_value(m, file, path, i, v[i], "0 (dry) or 1 (wet)");
}

void report(Model& m, bool first, const std::string& title, const std::string& file, const std::string& path,
            real t) {
  std::vector<std::string> l;
  if (!first) l.push_back("");
  l.push_back(title);
  l.push_back("  File: " + trim_trailing(file));
  l.push_back("  Path: " + trim_trailing(path));
  l.push_back("  Time: " + ftext::F(t, 12, 3) + " hrs");
  diag_print_message(m.diag, l);
}

// Bed composition of the mixing layer from percentile datasets (mm) when the file has no
// fractions: D35, D50 and D90, else D50 with the spread of the first bed layer; every other
// layer takes layer 1's composition. The class diameters and bounds are used through
// millimetre copies, so that the model's own (metres) stay bit for bit as they were.
void bed_from_percentile_datasets(Model& m, IcReader& rd, const IcSource& file, const std::string& folder) {
  OutRecord& o = m.out;
  SedRecord& s = m.sed;
  const int n = m.grid.ncells;
  const int nt = m.grid.ncells_total;
  const int ns = s.nsed;
  CellField<real> d35(nt, 0.0f), d50(nt, 0.0f), d90(nt, 0.0f);
  real t = 0.0f;
  if (rd.last_scalar(file, folder + "D35", d35, t) >= 0) {
    rd.last_scalar(file, folder + "D90", d90, t);
    rd.last_scalar(file, folder + "D50", d50, t);
    o.ic_bedcomp_mode = IcBedComposition::d35_d50_d90;
  } else if (rd.last_scalar(file, folder + "D50", d50, t) >= 0) {
    o.ic_bedcomp_mode = IcBedComposition::d50_sigma;
  } else {
    return;
  }
  Array1<real> diam_mm(ns), dlim_mm(ns + 1);
  for (int k = 1; k <= ns; ++k) diam_mm[k] = 1000.0f * s.diam[k];
  for (int k = 1; k <= ns + 1; ++k) dlim_mm[k] = 1000.0f * s.dlim[k];
  if (o.ic_bedcomp_mode == IcBedComposition::d35_d50_d90) {
    fractions_from_d35_d50_d90(n, ns, diam_mm, dlim_mm, d35, d50, d90, s.pbk, 1);
  } else {
    // Without a spread the distribution is undefined: every fraction would be NaN.
    const real sigma = s.bed_layer.size() >= 1 ? s.bed_layer[1].sigma : -999.0f;
    if (!(sigma > 0.0f))
      diag_print_error(m.diag, {"Bed composition from a D50 dataset needs the standard deviation of bed layer 1",
                                "  File: " + trim_trailing(o.ic_file), "  Path: " + folder + "D50"});
    fractions_from_d50_sigma(n, ns, diam_mm, dlim_mm, d50, sigma, s.pbk, 1);
  }
  for (int j = 2; j <= s.nlay; ++j)
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ns; ++k) s.pbk(i, k, j) = s.pbk(i, k, 1);
}

}  // namespace

HotStartReader::HotStartReader(Model& m, std::string file, std::string shown, std::string folder)
    : m_(m), file_(std::move(file)), shown_(std::move(shown)), folder_(std::move(folder)) {}

bool HotStartReader::scalar(const std::string& name, CellField<real>& v) {
  real t = 0.0f;
  return last_scalar_of(m_.grid, m_.diag, file_, shown_, folder_ + name, v, t) >= 0;
}

bool HotStartReader::vector(const std::string& name, CellField<real>& u, CellField<real>& v) {
  real t = 0.0f;
  return last_vector_of(m_.grid, m_.diag, file_, shown_, folder_ + name, u, v, t) >= 0;
}

template <class Read>
bool HotStartReader::property(const std::string& name, Read read) {
  XfFileGuard fg;
  xid st = 0, group = -1, props = -1;
  bool found = false;
  if (xf_open_file(file_, true, fg.id, st) >= 0 && fg.id >= 0) {
    const std::string cells = hotstart_cell_path(folder_);
    if (xf_open_group(fg.id, cells.substr(0, cells.size() - 1), group, st) >= 0 && group >= 0) {
      bool exists = false;
      if (xf_open_property_group(group, props, st) >= 0 && props >= 0 &&
          xf_property_exists(props, name, exists, st) >= 0 && exists)
        found = read(props, st) >= 0;
      if (props >= 0) xf_close_group(props, st);
      xf_close_group(group, st);
    }
  } else {
    fg.id = -1;
  }
  return found;
}

bool HotStartReader::number(const std::string& name, double& value) {
  if (property(name, [&](xid props, xid& st) {
        return xf_read_property_doubles(props, name, 1, std::span<double>(&value, 1), st);
      }))
    return true;
  // A file of an earlier version: the number in every cell of a dataset.
  CellField<real>& w = work();
  if (m_.grid.ncells < 1 || !scalar(name, w)) return false;
  value = w[1];
  return true;
}

template <class T, class Read>
bool HotStartReader::list(const std::string& name, Array1<T>& v, Read read) {
  return property(name, [&](xid props, xid& st) -> xid {
    int count = 0;
    if (xf_property_count(props, name, count, st) < 0 || count < 1) return -1;
    if (v.empty()) v.assign(count, T{});
    if (count != v.size()) return -1;
    return read(props, count, std::span<T>(v.data(), static_cast<std::size_t>(count)), st);
  });
}

bool HotStartReader::values(const std::string& name, Array1<real>& v) {
  return list(name, v, [&](xid props, int count, std::span<float> to, xid& st) {
    return xf_read_property_floats(props, name, count, to, st);
  });
}

bool HotStartReader::values(const std::string& name, Array1<dreal>& v) {
  return list(name, v, [&](xid props, int count, std::span<double> to, xid& st) {
    return xf_read_property_doubles(props, name, count, to, st);
  });
}

bool HotStartReader::values(const std::string& name, Array1<int>& v) {
  return list(name, v, [&](xid props, int count, std::span<int> to, xid& st) {
    return xf_read_property_ints(props, name, count, to, st);
  });
}

CellField<real>& HotStartReader::work() { return m_.out.scratch1; }

void HotStartReader::check(const std::string& name, const CellField<real>& v, int n, real lo, real hi,
                           const std::string& allowed) {
  if (name == "Wet")
    check_wet_flags(m_, shown_, folder_ + name, v, n);
  else
    check_stored_range(m_, shown_, folder_ + name, v, n, lo, hi, allowed);
}

namespace {

// The continuation state of a hot-start file (what the hot-start writer stores after the
// start state itself): held until the start-up has moved the start state into the previous
// level. Files without it (older hot-start files, solution files) leave it empty.
void read_carry(Model& m, HotStartReader& r) {
  HotStartCarry& c = m.out.ic_carry;
  c = HotStartCarry{};
  const SedRecord& s = m.sed;
  const int nt = m.grid.ncells_total;
  const int ns = s.nsed;
  auto one = [&](const std::string& name, CellField<real>& v) {
    v.assign(nt, 0.0f);
    return r.scalar(name, v);
  };
  auto two = [&](const std::string& name, CellField<real>& u, CellField<real>& v) {
    u.assign(nt, 0.0f);
    v.assign(nt, 0.0f);
    return r.vector(name, u, v);
  };
  // "Name_01" .. with several classes, "Name" with one.
  auto per_class = [&](const std::string& base, const char* tail, Array2<real>& a) {
    a.assign(nt, ns, 0.0f);
    CellField<real>& w = r.work();
    for (int k = 1; k <= ns; ++k) {
      const std::string name = base + (ns == 1 ? "" : "_" + std::string(k < 10 ? "0" : "") + std::to_string(k)) + tail;
      if (!r.scalar(name, w)) return false;
      for (int i = 1; i <= nt; ++i) a(i, k) = w[i];
    }
    return true;
  };
  double dt = 0.0;
  bool older = one("Water_Pressure_Previous", c.p1) && one("Total_Water_Depth_Previous", c.h1) &&
               two("Current_Velocity_Previous", c.u1, c.v1) && r.number("Time_Step", dt) && dt > 0.0;
  if (older && m.sal.calc_salinity) older = one("Salinity_Previous", c.sal1);
  if (s.sedtrans && ns >= 1) {
    if (older) older = m.out.ic_conc_read && per_class("Concentration", "_Previous", c.ctk1);
    if (s.btk_method != BtkMethod::constant) {
      c.has_btk = per_class("Correction_Factor", "", c.btk);
      if (older) older = c.has_btk && per_class("Correction_Factor", "_Previous", c.btk1);
    }
    c.has_capacity = per_class("Capacity", "", c.ctkstar);
    c.has_transport = two("Total_Sediment_Transport", c.qtx, c.qty);
    c.has_rs = one("Fraction_Suspended", c.rs);
    c.zb_rem.assign(nt, 0.0);
    c.has_zb_rem = r.values("Bed_Remainder", c.zb_rem);
    if (!c.has_zb_rem) {
      // A file of an earlier version: the remainder in single precision.
      CellField<real>& w = r.work();
      c.has_zb_rem = r.scalar("Bed_Remainder", w);
      for (int i = 1; i <= nt && c.has_zb_rem; ++i) c.zb_rem[i] = w[i];
    }
    // The concentrations below single precision, "Concentration_Remainder_01" ..
    auto remainders = [&](const char* tail, Array2<dreal>& a) {
      a.assign(nt, ns, 0.0);
      Array1<dreal> column(nt, 0.0);
      for (int k = 1; k <= ns; ++k) {
        const std::string name = "Concentration_Remainder" +
                                 (ns == 1 ? "" : "_" + std::string(k < 10 ? "0" : "") + std::to_string(k)) + tail;
        if (!r.values(name, column)) return false;
        for (int i = 1; i <= nt; ++i) a(i, k) = column[i];
      }
      return true;
    };
    c.has_ctk_rem = remainders("", c.ctk_rem);
    c.has_ctk_rem1 = c.has_ctk_rem && older && remainders("_Previous", c.ctk_rem1);
  }
  if (m.sal.calc_salinity) {
    c.sal_rem.assign(nt, 0.0);
    c.has_sal_rem = r.values("Salinity_Remainder", c.sal_rem);
    c.sal_rem1.assign(nt, 0.0);
    c.has_sal_rem1 = c.has_sal_rem && older && r.values("Salinity_Remainder_Previous", c.sal_rem1);
  }
  c.older = older;
  c.dt = older ? static_cast<real>(dt) : 0.0f;
  c.has_clock = r.number("Simulation_Time", c.time_d);
  hotstart_read_resume(m, r);
  hotstart_read_waves(m, r);
}

// The whole set of fields from one model-data file.
void read_single_file(Model& m, IcReader& rd) {
  OutRecord& o = m.out;
  FlowState& f = m.hydro.flow;
  IcSource copy(m, o.ic_file);
  const std::string folder = with_slash(o.ic_path);
  real t = 0.0f;
  bool last = false;

  o.ic_wse_file = o.ic_file;
  bool wse_stored_time = false;  // the level's time is its step's (not the time asked for)
  for (const char* name : kWseNames) {
    o.ic_wse_path = folder + name;
    if (rd.scalar(copy, o.ic_wse_path, f.eta, t, last) >= 0) {
      o.ic_wse_read = true;
      o.ic_wse_time = t;
      wse_stored_time = last;
      if (o.ic_time < 0.0f) o.ic_time = t;
      break;
    }
  }
  if (rd.last_scalar(copy, folder + "Water_Pressure", f.p, t) >= 0) {
    o.ic_pres_read = true;
    // The pressure is the exact state the level shows: at another time the file mixes two
    // states, and the clock would restart at the level's time with the pressure's state.
    if (wse_stored_time && !(std::fabs(t - o.ic_wse_time) <= kSameTimeHours))
      diag_print_error(m.diag, {"Datasets of one state at different times in initial condition file",
                                "  File: " + trim_trailing(o.ic_file),
                                "  Dataset: " + o.ic_wse_path + "  Time: " + ftext::G(o.ic_wse_time) + " hrs",
                                "  Dataset: " + folder + "Water_Pressure  Time: " + ftext::G(t) + " hrs"});
    if (o.ic_time < 0.0f) o.ic_time = t;
  }
  o.ic_vel_file = o.ic_file;
  for (const char* name : kVelNames) {
    o.ic_vel_path = folder + name;
    if (rd.vector(copy, o.ic_vel_path, f.u, f.v, o.ic_vel_time, last) >= 0) {
      o.ic_vel_read = true;
      break;
    }
  }
  if (!o.ic_vel_read) {
    // The two components as scalars.
    for (const char* un : kUNames) {
      if (rd.last_scalar(copy, folder + un, f.u, o.ic_vel_time) < 0) continue;
      for (const char* vn : kVNames) {
        o.ic_vel_path = folder + vn;
        if (rd.last_scalar(copy, o.ic_vel_path, f.v, t) >= 0) {
          o.ic_vel_read = true;
          break;
        }
      }
      break;
    }
  }
  if (o.ic_vel_read && o.ic_time < 0.0f) o.ic_time = o.ic_vel_time;

  CellField<real>& w = rd.work();
  const int nt = m.grid.ncells_total;
  if (rd.scalar(copy, folder + "Wet", w, t, last) >= 0) {
    check_wet_flags(m, o.ic_file, folder + "Wet", w, nt);
    o.ic_wet_read = true;
    o.ic_wet_file = o.ic_file;
    o.ic_wet_path = folder + "Wet";
    for (int i = 1; i <= nt; ++i) f.iwet[i] = static_cast<int>(w[i]);
  }
  o.ic_flux_read = true;
  for (int k = 1; k <= m.grid.nmaxfaces; ++k) {
    if (rd.scalar(copy, folder + "Flux" + std::to_string(k), w, t, last) < 0) {
      o.ic_flux_read = false;
      break;
    }
    check_stored_range(m, o.ic_file, folder + "Flux" + std::to_string(k), w, nt, -kMostFlux, kMostFlux,
                       "finite, of size at most 1e10 m^3/s");
    for (int i = 1; i <= nt; ++i) f.flux(i, k) = w[i];
  }

  SedRecord& s = m.sed;
  if (s.sedtrans) {
    o.ic_depth_path = folder + "Depth";
    if (rd.scalar(copy, o.ic_depth_path, w, o.ic_depth_time, last) >= 0) {
      o.ic_depth_read = true;
      for (int i = 1; i <= m.grid.ncells; ++i) m.grid.zb[i] = -w[i];
    }
    const int ns = s.nsed;
    auto two = [](int k) { return (k < 10 ? "0" : "") + std::to_string(k); };
    if (ns <= 1) {
      if (rd.last_scalar(copy, folder + "Concentration", w, t) >= 0) {
        o.ic_conc_read = true;
        for (int i = 1; i <= nt; ++i) s.Ctk(i, 1) = w[i];
      }
    } else if (s.Ctk.size1() >= nt && s.Ctk.size2() >= ns && s.pbk.size1() >= nt && s.pbk.size2() >= ns &&
               s.pbk.size3() >= s.nlay && s.db.size1() >= nt && s.db.size2() >= s.nlay && s.dlim.size() > ns) {
      o.ic_conc_read = true;
      for (int k = 1; k <= ns && o.ic_conc_read; ++k) {
        bool found = false;
        for (const std::string& name : {"Concentration_" + two(k), "Concentration_" + std::to_string(k)})
          if (!found && rd.scalar(copy, folder + name, w, t, last) >= 0) found = true;
        if (!found) {
          o.ic_conc_read = false;
          break;
        }
        for (int i = 1; i <= nt; ++i) s.Ctk(i, k) = w[i];
      }
      if (!o.ic_conc_read) {
        // The total, split by the mixing-layer fractions.
        if (rd.scalar(copy, folder + "Concentration", w, t, last) >= 0) {
          o.ic_conc_read = true;
          for (int i = 1; i <= nt; ++i)
            for (int k = 1; k <= ns; ++k) {
              s.Ctkstar(i, k) = w[i] * s.pbk(i, k, 1);
              s.Ctk(i, k) = s.Ctkstar(i, k);
            }
        }
      }
      o.ic_thick_file = o.ic_file;
      o.ic_thick_path = folder + "Thickness";
      o.ic_thick_read = true;
      for (int j = 1; j <= s.nlay && o.ic_thick_read; ++j) {
        const std::string lay = "(" + std::to_string(j) + ")";
        bool found = false;
        for (const std::string& name : {"Thickness" + lay, "Thickness " + lay, "Thickness_" + lay})
          if (!found && rd.last_scalar(copy, folder + name, w, t) >= 0) found = true;
        if (!found) {
          o.ic_thick_read = false;
          break;
        }
        for (int i = 1; i <= nt; ++i) s.db(i, j) = w[i];
      }
      o.ic_frac_file = o.ic_file;
      o.ic_frac_path = folder + "Fraction";
      o.ic_frac_read = true;
      for (int j = 1; j <= s.nlay && o.ic_frac_read; ++j) {
        const std::string lay = "(" + std::to_string(j) + ")";
        for (int k = 1; k <= ns; ++k) {
          bool found = false;
          for (const std::string& name : {"Fraction_" + two(k) + lay, "Fraction_" + two(k) + " " + lay,
                                          "Fraction_" + std::to_string(k) + lay})
            if (!found && rd.last_scalar(copy, folder + name, w, t) >= 0) found = true;
          if (!found) {
            o.ic_frac_read = false;
            break;
          }
          for (int i = 1; i <= nt; ++i) s.pbk(i, k, j) = w[i];
        }
      }
      if (!o.ic_frac_read) bed_from_percentile_datasets(m, rd, copy, folder);
      // The percentile diameters of the mixing layer and the previous levels of the bed.
      for (int l = 1; l <= ns + 1; ++l) s.lndlim[l] = std::log(s.dlim[l]);
      diameter_percentile(s, m.grid.ncells, 50, s.d50);
      diameter_percentile(s, m.grid.ncells, 90, s.d90);
      for (int i = 1; i <= nt; ++i) {
        for (int k = 1; k <= ns; ++k) {
          if (s.Ctk1.size1() >= i) s.Ctk1(i, k) = s.Ctk(i, k);
          if (s.pbk1.size1() >= i) s.pbk1(i, k) = s.pbk(i, k, 1);
        }
        for (int j = 1; j <= s.nlay && s.db1.size1() >= i; ++j) s.db1(i, j) = s.db(i, j);
      }
    }
  }
  if (m.sal.calc_salinity) {
    o.ic_sal_file = o.ic_file;
    o.ic_sal_path = folder + "Salinity";
    if (rd.scalar(copy, o.ic_sal_path, m.sal.sal, o.ic_sal_time, last) >= 0) o.ic_sal_read = true;
  }
  HotStartReader carry(m, copy.read, copy.shown, folder);
  read_carry(m, carry);
  stat_hotstart_read(m, copy.read, copy.shown);
  copy.finish();
}

// One source file of its own: copied, read by the reading rule, the copy removed.
template <class Read>
void read_separate(Model& m, const std::string& file, Read read) {
  IcSource copy(m, file);
  read(copy);
  copy.finish();
}

void read_separate_sources(Model& m, IcReader& rd) {
  OutRecord& o = m.out;
  FlowState& f = m.hydro.flow;
  bool last = false;
  if (file_exists(o.ic_wse_file)) {
    read_separate(m, o.ic_wse_file, [&](const IcSource& copy) {
      real t = 0.0f;
      if (rd.scalar(copy, o.ic_wse_path, f.eta, t, last) >= 0) {
        o.ic_wse_read = true;
        o.ic_wse_time = t;
        if (last) o.ic_time = t;
      }
    });
  } else {
    diag_print_warning(m.diag, {"Unable to find Initial Condition Water Elevation File: ", o.ic_wse_file});
  }
  if (file_exists(o.ic_vel_file)) {
    read_separate(m, o.ic_vel_file, [&](const IcSource& copy) {
      if (rd.vector(copy, o.ic_vel_path, f.u, f.v, o.ic_vel_time, last) >= 0) o.ic_vel_read = true;
    });
  } else {
    o.ic_vel_read = false;
    diag_print_warning(m.diag, {"Unable to find Initial Condition Current Velocity File: ", o.ic_vel_file});
  }
  if (m.sed.sedtrans) {
    read_separate(m, o.ic_depth_file, [&](const IcSource& copy) {
      CellField<real>& w = rd.work();
      if (rd.scalar(copy, o.ic_depth_path, w, o.ic_depth_time, last) >= 0) {
        o.ic_depth_read = true;
        for (int i = 1; i <= m.grid.ncells; ++i) m.grid.zb[i] = -w[i];
      }
    });
  }
  if (m.sal.calc_salinity) {
    read_separate(m, o.ic_sal_file, [&](const IcSource& copy) {
      if (rd.scalar(copy, o.ic_sal_path, m.sal.sal, o.ic_sal_time, last) >= 0) o.ic_sal_read = true;
    });
  }
}

// Reports of what was read, and the substitutes for what was not.
void report_sources(Model& m) {
  OutRecord& o = m.out;
  FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  const int nt = m.grid.ncells_total;
  bool first = true;
  if (o.ic_wse_read) {
    // A stored pressure is the exact state (dry cells keep theirs, while their level is
    // only a mark); the level stands in for it only when the file has none.
    if (!o.ic_pres_read)
      for (int i = 1; i <= nt; ++i) f.p[i] = f.eta[i] * hs.grav;
    report(m, first, "Read water level from: ", o.ic_wse_file, o.ic_wse_path, o.ic_wse_time);
    first = false;
  }
  if (o.ic_pres_read) {
    report(m, first, "Read water pressure from: ", o.ic_file, with_slash(o.ic_path) + "Water_Pressure", o.ic_time);
    first = false;
    if (!o.ic_wse_read) {
      diag_print_message(m.diag, {"", "Water level calculated from water pressure"});
      for (int i = 1; i <= nt; ++i) f.eta[i] = f.p[i] * hs.gravinv;
    }
  }
  if (o.ic_vel_read) {
    report(m, first, "Read current velocity from: ", o.ic_vel_file, o.ic_vel_path, o.ic_vel_time);
    first = false;
  } else {
    diag_print_warning(m.diag, {"Unable to find current velocities ", "    Use one of the following paths and names: ",
                                "      \"Current_Velocity\", \"u\", or \"v\"", "   Setting current velocities to zero"});
    for (int i = 1; i <= nt; ++i) f.u[i] = f.v[i] = 0.0f;
  }
  if (o.ic_time < 0.0f) o.ic_time = o.ic_vel_read ? o.ic_vel_time : 0.0f;
  if (o.ic_wet_read) report(m, false, "Read wet/dry states from: ", o.ic_wet_file, o.ic_wet_path, o.ic_wse_time);
  if (o.ic_flux_read) {
    std::vector<std::string> l = {"", "Read cell-face fluxes: ", "  File: " + trim_trailing(o.ic_file)};
    diag_print_message(m.diag, l);
    for (int k = 1; k <= m.grid.nmaxfaces; ++k)
      diag_print_message(m.diag, {"  Path: " + with_slash(o.ic_path) + "Flux" + std::to_string(k)});
  }
  const SedRecord& s = m.sed;
  if (s.sedtrans) {
    if (o.ic_depth_read) {
      if (m.sed.zb1.size() >= nt) {
        m.sed.zb1 = m.grid.zb;
        sed_bed_from_grid(m.sed, nt);
      }
      report(m, false, "Read water depths from:", o.ic_depth_file, o.ic_depth_path, o.ic_depth_time);
    } else {
      diag_print_warning(m.diag, {"Unable to find depths ", "   Using grid depths as depths"});
    }
    if (o.ic_conc_read) {
      report(m, false, "Read sediment concentrations from: ", o.ic_file, with_slash(o.ic_path) + "Concentration",
             o.ic_time);
    } else {
      diag_print_warning(m.diag, {"Unable to find initial sediment concentrations ",
                                  "   Setting initial sediment concentrations to equilibrium concentration"});
      o.ic_conc_equilibrium = true;
    }
    if (s.nsed > 1) {
      if (o.ic_thick_read) {
        report(m, false, "Read bed layer thickness from: ", o.ic_thick_file, o.ic_thick_path, o.ic_time);
      } else {
        diag_print_warning(m.diag, {"Unable to find initial bed layer thickness",
                                    "  Setting thickness of layers to maximum thickness ",
                                    "  except for mixing layer thickness"});
        SedRecord& sw = m.sed;
        for (int i = 1; i <= nt && sw.db.size1() >= nt; ++i) {
          for (int j = 1; j <= sw.nlay; ++j) sw.db(i, j) = sw.bedlay_max_thick;
          sw.db(i, 1) = sw.mixlay_thick;
        }
      }
      if (!o.ic_frac_read) {
        const IcBedCompositionRow& r = *choice_row(ic_bed_compositions, o.ic_bedcomp_mode);
        const std::vector<std::string> lines(r.report.begin(), r.report.end());
        if (r.warning)
          diag_print_warning(m.diag, lines);
        else
          diag_print_message(m.diag, lines);
      }
    }
  }
  if (m.sal.calc_salinity) {
    if (o.ic_sal_read) {
      report(m, false, "Read salinity concentrations from: ", o.ic_sal_file, o.ic_sal_path, o.ic_sal_time);
    } else {
      diag_print_warning(m.diag, {"Unable to find initial salinity concentrations",
                                  "   Setting salinity concentrations to zero"});
      for (int i = 1; i <= nt; ++i) m.sal.sal[i] = 0.0f;
    }
  }
}

// The time of the last water-level (else current) output of the run being continued.
void read_last_output_time(Model& m) {
  OutRecord& o = m.out;
  o.last_output_time = -1.0f;
  XfFileGuard fg;
  xid st = 0;
  if (!file_exists(o.groups[kOutWse].file) || xf_open_file(o.groups[kOutWse].file, true, fg.id, st) < 0) {
    diag_print_message(m.diag, {" Solution file is missing", "  Will create new solution file"});
    return;
  }
  const std::string label = trim_trailing(o.simulation_label);
  xid gid = -1;
  if (xf_open_group(fg.id, label + "/Water_Elevation", gid, st) < 0 &&
      xf_open_group(fg.id, label + "/Current_Velocity", gid, st) < 0)
    return;
  int nt = 0;
  xf_dataset_num_times(gid, nt, st);
  if (nt > 0) {
    std::vector<double> t(static_cast<std::size_t>(nt));
    if (xf_read_times(gid, nt, t, st) >= 0) o.last_output_time = static_cast<real>(t.back());
  }
  xf_close_group(gid, st);
  check_stored_time(m, true, o.groups[kOutWse].file, label + "/Water_Elevation", o.last_output_time);
}

// An ASCII dataset's last step onto the active cells (node values averaged to cells on
// grids of polygon cells).
void ascii_to_cells(Model& m, const AsciiDataset& ds, int comp, CellField<real>& out) {
  const GridRecord& g = m.grid;
  Array1<real> full(ds.nd, 0.0f);
  for (int p = 1; p <= ds.nd; ++p) full[p] = comp == 0 ? static_cast<real>(ds.flag(p, ds.ntimes)) : ds.value(p, ds.ntimes, comp);
  if (g.ncells_poly > 0)
    interp_node_to_cell(g, full, out);
  else
    map_scal_full2act(g, full, out);
}

void read_ascii(Model& m) {
  OutRecord& o = m.out;
  FlowState& f = m.hydro.flow;
  const AsciiDatasetFile file = read_ascii_dataset_file(m.diag, o.ic_file);
  const int nt = m.grid.ncells_total;
  CellField<real>& w = o.scratch1;
  auto named = [](const std::string& n, std::initializer_list<const char*> names) {
    for (const char* a : names)
      if (trim_trailing(n) == a) return true;
    return false;
  };
  auto hours = [&](const AsciiDataset& ds) {
    real t = ds.time(ds.ntimes);
    check_stored_time(m, true, o.ic_file, ds.name, t);
    unit_convert_value(m.diag, trim_trailing(ds.timeunits), "hrs", t, {"  File: " + o.ic_file});
    check_stored_time(m, true, o.ic_file, ds.name, t);
    return t;
  };
  bool found = false;
  bool flags = false;  // the file's status flags gave the wet flags
  for (const AsciiDataset& ds : file.scalars) {
    if (!named(ds.name, {"Water_Elevation", "Water_Surface_Elevation", "Water_Level", "wse", "WSE"})) continue;
    found = true;
    if (ds.nd != m.grid.ncells_full)
      diag_print_error(m.diag, {"Invalid initial conditions size", "  Size of dataset does not match grid."});
    if (ds.ntimes < 1) break;
    ascii_to_cells(m, ds, 1, f.eta);
    check_stored_values(m, true, o.ic_file, ds.name, f.eta);
    if (ds.has_stat()) {
      ascii_to_cells(m, ds, 0, w);
      for (int i = 1; i <= m.grid.ncells; ++i) f.iwet[i] = static_cast<int>(w[i]);
      flags = true;
    }
    for (int i = 1; i <= nt; ++i) f.p[i] = f.eta[i] * m.hydro.set.grav;
    m.hydro.time.time_hrs = hours(ds);
    break;
  }
  for (const AsciiDataset& ds : file.vectors) {
    if (!named(ds.name, {"Current_Velocity", "Water_Velocity", "Depth-Averaged_Current_Velocity",
                         "Depth-Averaged_Velocity"}))
      continue;
    found = true;
    if (ds.nd != m.grid.ncells_full)
      diag_print_error(m.diag, {"Invalid initial conditions size", "  Size of dataset does not match grid"});
    if (ds.ntimes < 1) break;
    ascii_to_cells(m, ds, 1, f.u);
    ascii_to_cells(m, ds, 2, f.v);
    check_stored_values(m, true, o.ic_file, ds.name, f.u);
    check_stored_values(m, true, o.ic_file, ds.name, f.v);
    if (ds.has_stat()) {
      ascii_to_cells(m, ds, 0, w);
      for (int i = 1; i <= m.grid.ncells; ++i) f.iwet[i] = static_cast<int>(w[i]);
      flags = true;
    }
    // Dry cells of the file come to rest. Without status flags in the file the wet flags
    // are not yet those of the restored state (the hot start sets them from the levels),
    // so the velocities are kept.
    if (flags)
      for (int i = 1; i <= m.grid.ncells; ++i) {
        f.u[i] *= static_cast<real>(f.iwet[i]);
        f.v[i] *= static_cast<real>(f.iwet[i]);
      }
    m.hydro.time.time_hrs = hours(ds);
    break;
  }
  // A file that holds neither field (not an ASCII dataset file at all, or an HDF5 file
  // named with an upper-case extension) would otherwise start the run from rest unnoticed.
  if (!found)
    diag_print_error(m.diag, {"Could not read initial condition file: ", o.ic_file,
                              "  No water level or current velocity dataset found"});
  // Without a time on the cards the run starts at the time of the data, as on the
  // model-data path, so that the clock and the tides stay in phase with the stored state.
  if (o.ic_time < 0.0f) o.ic_time = m.hydro.time.time_hrs;
}

}  // namespace

void initcond_read(Model& m) {
  OutRecord& o = m.out;
  const std::string label = trim_trailing(o.simulation_label);
  std::string kind_file;
  if (trim_trailing(o.ic_file).empty()) {
    // Continuing the run's own solution files for every source no card named.
    struct Own {
      std::string* file;
      std::string* path;
      int group;
      const char* name;
    };
    for (const Own& s : {Own{&o.ic_wse_file, &o.ic_wse_path, kOutWse, "/Water_Elevation"},
                         Own{&o.ic_vel_file, &o.ic_vel_path, kOutVel, "/Current_Velocity"},
                         Own{&o.ic_depth_file, &o.ic_depth_path, kOutMorph, "/Depth"},
                         Own{&o.ic_sal_file, &o.ic_sal_path, kOutSalt, "/Salinity"}})
      if (s.file->empty()) {
        *s.file = o.groups[static_cast<std::size_t>(s.group)].file;
        *s.path = label + s.name;
      }
    for (const std::string* f : {&o.ic_wse_file, &o.ic_vel_file, &o.ic_depth_file, &o.ic_sal_file})
      if (!path_extension(*f).empty()) {
        kind_file = *f;
        break;
      }
  } else {
    if (!file_exists(o.ic_file)) diag_print_error(m.diag, {"Unable to find Initial Condition File: ", o.ic_file});
    kind_file = o.ic_file;
  }
  diag_print_message(m.diag, {"", "*** Hot Start Initialization ***"});
  const OutScratch scratch(o, m.grid.ncells_total);
  IcReader rd(m);
  if (path_extension(kind_file).compare(0, 2, "h5") == 0) {
    if (trim_trailing(o.ic_file).empty())
      read_separate_sources(m, rd);
    else
      read_single_file(m, rd);
    check_stored_time(m, o.ic_wse_read, o.ic_wse_file, o.ic_wse_path, o.ic_wse_time);
    check_stored_time(m, o.ic_vel_read, o.ic_vel_file, o.ic_vel_path, o.ic_vel_time);
    check_stored_time(m, o.ic_depth_read, o.ic_depth_file, o.ic_depth_path, o.ic_depth_time);
    check_stored_time(m, o.ic_sal_read, o.ic_sal_file, o.ic_sal_path, o.ic_sal_time);
    check_stored_time(m, true, o.ic_file.empty() ? o.ic_wse_file : o.ic_file, o.ic_path, o.ic_time);
    const FlowState& f = m.hydro.flow;
    check_stored_values(m, o.ic_wse_read, o.ic_wse_file, o.ic_wse_path, f.eta);
    check_stored_values(m, o.ic_pres_read, o.ic_file, with_slash(o.ic_path) + "Water_Pressure", f.p);
    check_stored_values(m, o.ic_vel_read, o.ic_vel_file, o.ic_vel_path, f.u);
    check_stored_values(m, o.ic_vel_read, o.ic_vel_file, o.ic_vel_path, f.v);
    report_sources(m);
    read_last_output_time(m);
  } else {
    read_ascii(m);
  }
}

// ---- completion ----------------------------------------------------------------------------

void hotstart_finish(Model& m) {
  OutRecord& o = m.out;
  HydroTime& tm = m.hydro.time;
  FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  const GridRecord& g = m.grid;

  // 1-2. The clock. Started at the time of the hot-start file that holds it, it is the
  // clock of the run that wrote the file, to the last digit of its seconds.
  const real t = o.ic_time > -1e-20f ? o.ic_time : (o.last_output_time > -1e-20f ? o.last_output_time : 0.0f);
  const HotStartCarry& carry = o.ic_carry;
  tm.time_hrs = t;
  tm.time_start = tm.time = 3600.0f * t;
  tm.time_d = 3600.0 * static_cast<double>(t);
  if (carry.has_clock && static_cast<real>(carry.time_d) / 3600.0f == t) {
    tm.time_d = carry.time_d;
    tm.time_start = tm.time = static_cast<real>(carry.time_d);
  }
  o.savept_resume_time = t;
  diag_print_message(m.diag, {"", " " + std::string("  Hot Start Time:   ") + ftext::F(t, 10, 3) + " hours",
                              " " + std::string("  Last Output Time: ") + ftext::F(o.last_output_time, 10, 3) + " hours"});
  // 3. Statistics of the run being continued.
  stat_restart(m);

  // 4. Null velocities of dry cells in a solution file.
  const int n = g.ncells_total;
  bool nulls = false;
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(f.u[i] + 999.0f) < 0.5f || std::fabs(f.v[i] + 999.0f) < 0.5f) {
      f.u[i] = f.v[i] = 0.0f;
      nulls = true;
    }
  }
  if (nulls)
    diag_print_warning(m.diag, {"Current velocities equal to -999.0 found.", "  Setting -999.0 values to to 0.0 m/s."});

  // 5. Wet and dry from the restored pressure. A dry cell keeps the water the file holds
  // (a film too thin to flow, counted with the rest), and gains none: a level at or below
  // the bed (a dry cell's mark in a file of levels, or a stored pressure at the bed) leaves
  // it empty, tested on the values as stored so that no rounding of p / grav decides. A
  // hot-start file that holds what the next step reads holds the whole state of the run
  // that wrote it: its dry cells stand as stored, velocities included.
  for (int i = 1; i <= n; ++i) {
    const real d = f.p[i] * hs.gravinv - g.zb[i];
    if (d < hs.hmin + 1e-5f) {
      const real bed = g.zb[i] * hs.grav;
      const bool empty = o.ic_pres_read ? f.p[i] <= bed : f.eta[i] <= g.zb[i];
      f.iwet[i] = 0;
      f.h[i] = hs.hmin;
      if (!carry.has_resume) {
        f.u[i] = f.v[i] = 0.0f;
        if (empty || d <= 0.0f) f.p[i] = bed;
      }
      f.eta[i] = -999.0f;
    } else {
      f.iwet[i] = 1;
      f.h[i] = d;
      f.eta[i] = f.p[i] * hs.gravinv;
    }
    f.uv[i] = std::sqrt(f.u[i] * f.u[i] + f.v[i] * f.v[i]);
    f.u1[i] = f.u[i];
    f.v1[i] = f.v[i];
    f.h1[i] = f.h[i];
    f.p1[i] = f.p[i];
    f.iwet1[i] = f.iwet[i];
  }

  // 6. Ghost cells across the boundary strings take their cell's state, unless the file
  // holds theirs (with what the first step reads).
  for (const BndCellString& str : m.bnd.bnd_cellstr) {
    for (int j = 1; j <= str.ncells && !carry.has_resume; ++j) {
      const int c = str.cells[j];
      const int gh = g.cell2cell(c, str.faces[j]);
      if (gh < 1 || gh > n) continue;
      f.u[gh] = f.u[c];
      f.v[gh] = f.v[c];
      f.p[gh] = f.p[c];
      f.eta[gh] = f.eta[c];
      m.grid.zb[gh] = g.zb[c];
      f.h[c] = f.h[gh] = std::max(hs.hmin, f.p[c] * hs.gravinv - g.zb[c]);
    }
  }
  // 7. The previous levels follow in the start-up (flow_store_levels).

  // 8. Concentrations at equilibrium with the restored flow: hiding factors and potential
  // capacities by the run's formulas, times the mixing layer's fractions.
  SedRecord& s = m.sed;
  if (o.ic_conc_equilibrium && s.sedtrans) {
    sed_hiding(s, m.grid.ncells);
    sed_capacity(m.sed, sed_context(m));
    for (int i = 1; i <= n && s.CtstarP.size1() >= n; ++i)
      for (int k = 1; k <= s.nsed; ++k) {
        s.Ctkstar(i, k) = s.CtstarP(i, k) * s.pbk(i, k, 1);
        s.Ctk(i, k) = s.Ctkstar(i, k);
        if (s.Ctk1.size1() >= n) s.Ctk1(i, k) = s.Ctk(i, k);
      }
  }
  // 9. The level strings need nothing of the restored state: each step's boundary update
  // forms their values afresh from the forcing, and their ramp starts from the level it
  // started from in the run being continued, so that a restart inside the ramp goes on as
  // that run did. The salinity strings start from the restored salinity of their cells.
  if (m.sal.calc_salinity && m.sal.sal.size() >= n)
    for (SalBndRecord& r : m.sal.sal_bnd)
      for (int j = 1; j <= r.str_ncells && j <= r.sal_start.size(); ++j) r.sal_start[j] = m.sal.sal[r.str_cells[j]];

  diag_print_message(m.diag, {"*** Hot Start Initialization Complete ***"});
}

void hotstart_continue(Model& m) {
  HotStartCarry& c = m.out.ic_carry;
  HydroTime& t = m.hydro.time;
  FlowState& f = m.hydro.flow;
  SedRecord& s = m.sed;
  SalRecord& sal = m.sal;
  const int n = m.grid.ncells;
  const int ns = s.nsed;
  auto fits = [n](const CellField<real>& a) { return a.size() >= n; };
  auto fits2 = [n, ns](const Array2<real>& a) { return a.size1() >= n && a.size2() >= ns; };
  auto copy = [n](const CellField<real>& from, CellField<real>& to) {
    for (int i = 1; i <= n; ++i) to[i] = from[i];
  };
  auto copy2 = [n, ns](const Array2<real>& from, Array2<real>& to) {
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= ns; ++k) to(i, k) = from(i, k);
  };
  // The previous level of the run being continued becomes the level before the start state,
  // where the temporal scheme keeps one; the first step then uses three levels as that run's
  // next step would have.
  if (c.older) {
    t.timestep_prev = c.dt;
    bool three = fits(f.p2) && fits(f.h2) && fits(f.u2) && fits(f.v2);
    if (sal.calc_salinity) three = three && fits(sal.sal2);
    if (s.sedtrans) three = three && fits2(s.Ctk2) && (s.btk_method == BtkMethod::constant || fits2(s.btk2));
    if (three) {
      copy(c.p1, f.p2);
      copy(c.h1, f.h2);
      copy(c.u1, f.u2);
      copy(c.v1, f.v2);
      if (sal.calc_salinity) copy(c.sal1, sal.sal2);
      if (s.sedtrans) {
        copy2(c.ctk1, s.Ctk2);
        if (s.btk_method != BtkMethod::constant) copy2(c.btk1, s.btk2);
      }
      t.older_level_restored = true;
    }
  }
  if (s.sedtrans) {
    // The correction factors of the start state, now and as the previous level the first
    // step reads; without them the factors would restart at their constant.
    if (c.has_btk && fits2(s.btk) && fits2(s.btk1)) {
      copy2(c.btk, s.btk);
      copy2(c.btk, s.btk1);
    }
    if (c.has_zb_rem && s.zb_rem.size() >= n && s.zb_rem1.size() >= n)
      for (int i = 1; i <= n; ++i) s.zb_rem[i] = s.zb_rem1[i] = c.zb_rem[i];
    // The concentrations below single precision, now and as the previous level; the level
    // before it where the scheme keeps one.
    auto fits_rem = [n, ns](const Array2<dreal>& a) { return a.size1() >= n && a.size2() >= ns; };
    if (c.has_ctk_rem && fits_rem(s.Ctk_rem) && fits_rem(s.Ctk_rem1))
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= ns; ++k) s.Ctk_rem(i, k) = s.Ctk_rem1(i, k) = c.ctk_rem(i, k);
    if (c.has_ctk_rem1 && t.older_level_restored && fits_rem(s.Ctk_rem2))
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= ns; ++k) s.Ctk_rem2(i, k) = c.ctk_rem1(i, k);
    // The start's own output: concentrations, capacities and transport as the run being
    // continued held them, not zero.
    if (c.has_capacity && fits2(s.Ctkstar)) copy2(c.ctkstar, s.Ctkstar);
    if (c.has_transport && fits(s.qtx) && fits(s.qty)) {
      copy(c.qtx, s.qtx);
      copy(c.qty, s.qty);
    }
    if (c.has_rs && fits(s.rs)) copy(c.rs, s.rs);
    if (fits(s.Ct) && fits(s.Ctstar) && fits2(s.Ctk) && fits2(s.Ctkstar))
      for (int i = 1; i <= n; ++i) {
        real ct = 0.0f, cs = 0.0f;
        for (int k = 1; k <= ns; ++k) {
          ct += s.Ctk(i, k);
          cs += s.Ctkstar(i, k);
        }
        s.Ct[i] = ct;
        s.Ctstar[i] = cs;
      }
  }
  // The salinity below single precision, now and as the previous level; the level before
  // it where the scheme keeps one.
  if (sal.calc_salinity && c.has_sal_rem && sal.sal_rem.size() >= n && sal.sal_rem1.size() >= n) {
    for (int i = 1; i <= n; ++i) sal.sal_rem[i] = sal.sal_rem1[i] = c.sal_rem[i];
    if (c.has_sal_rem1 && t.older_level_restored && sal.sal_rem2.size() >= n)
      for (int i = 1; i <= n; ++i) sal.sal_rem2[i] = c.sal_rem1[i];
  }
}

}  // namespace qel
