// Forcing series of boundary strings from model-data files, XYS curves and TSD tables,
// with every time brought to hours after the run start.
#include <array>
#include <cmath>
#include <vector>

#include "records/boundary.h"
#include "boundary/setup.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "fileio/curves.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

enum class SeriesFile { h5, xys, tsd };

SeriesFile file_kind(DiagRecord& diag, const std::string& file, bool xys_allowed) {
  const std::string ext = to_lower(path_extension(file));
  if (ext.rfind("h5", 0) == 0) return SeriesFile::h5;
  if (xys_allowed && ext.rfind("xys", 0) == 0) return SeriesFile::xys;
  if (ext.rfind("tsd", 0) == 0) return SeriesFile::tsd;
  diag_print_error(diag, {"Unsupported boundary forcing file type: ", file,
                          xys_allowed ? "  File must be *.h5, *.xys or *.tsd" : "  File must be *.h5 or *.tsd"});
}

[[noreturn]] void invalid(DiagRecord& diag, const std::string& file, const std::string& path, const std::string& why) {
  diag_print_error(diag, {"Invalid boundary forcing series: ", "  File: " + file, "  Path: " + path, "  " + why});
}

void check_times(DiagRecord& diag, const std::string& file, const std::string& path, const Array1<real>& t,
                 const char* what) {
  const std::string why = series_times_problem(t, what);
  if (!why.empty()) invalid(diag, file, path, why);
}

void check_values(DiagRecord& diag, const std::string& file, const std::string& path, const Array1<real>& v,
                  const std::string& column = "") {
  const std::string why = series_values_problem(v, column);
  if (!why.empty()) invalid(diag, file, path, why);
}

// TSD times are seconds after the file's reference date; the day difference is taken in
// double so that a late reference date loses nothing before the one rounding.
Array1<real> tsd_hours(dreal start_jdate, const TsdTable& t) {
  const dreal shift = (t.reftime - static_cast<dreal>(start_jdate)) * 24.0;
  Array1<real> h(t.nrows);
  for (int i = 1; i <= t.nrows; ++i) h[i] = static_cast<real>(static_cast<dreal>(t.times[i]) / 3600.0 + shift);
  return h;
}

// An open model-data file and group of a series; closes both when it goes.
struct H5Group {
  DiagRecord& diag;
  const std::string& file;
  const std::string& path;
  XfFileGuard f;
  xid grp = -1;
  H5Group(DiagRecord& d, const std::string& fi, const std::string& pa) : diag(d), file(fi), path(pa) {
    xid st = 0;
    if (xf_open_file(file, true, f.id, st) < 0 || f.id < 0) bnd_dataset_not_found_error(diag, file, path, "");
    if (xf_open_group(f.id, path, grp, st) < 0 || grp < 0) bnd_dataset_not_found_error(diag, file, path, "");
  }
  ~H5Group() {
    xid st = 0;
    if (grp >= 0) xf_close_group(grp, st);
  }
  // A float property of the group (or of its subgroup `sub`); false when missing.
  bool read(const std::string& sub, const std::string& name, std::vector<float>& v) {
    xid st = 0, g = grp;
    if (!sub.empty() && (xf_open_group(grp, sub, g, st) < 0 || g < 0)) return false;
    bool exists = false;
    int n = 0;
    bool ok = xf_property_exists(g, name, exists, st) >= 0 && exists && xf_property_count(g, name, n, st) >= 0;
    if (ok) {
      v.assign(static_cast<std::size_t>(n), 0.0f);
      ok = n == 0 || xf_read_property_floats(g, name, n, v, st) >= 0;
    }
    if (g != grp) xf_close_group(g, st);
    return ok;
  }
  std::vector<float> need(const std::string& name) {
    std::vector<float> v;
    if (!read("", name, v)) bnd_dataset_not_found_error(diag, file, path, name);
    return v;
  }
};

Array1<real> to_array(const std::vector<float>& v) {
  Array1<real> a(static_cast<int>(v.size()));
  for (int i = 1; i <= a.size(); ++i) a[i] = v[static_cast<std::size_t>(i - 1)];
  return a;
}

int full_number(const GridRecord& g, int c) { return g.full_id.size() >= c && g.ncells_poly == 0 ? g.full_id[c] : c; }

}  // namespace

BndSeries read_bc_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path,
                         std::string_view value_name, bool times_are_times) {
  BndSeries s;
  switch (file_kind(diag, file, true)) {
    case SeriesFile::h5: {
      H5Group h(diag, file, path);
      s.times = to_array(h.need("Times"));
      s.values = to_array(h.need(std::string(value_name)));
      break;
    }
    case SeriesFile::xys:
      read_xys_file(diag, file, s.times, s.values);
      break;
    case SeriesFile::tsd: {
      const TsdTable t = read_tsd_file(diag, file);
      if (t.nvals < 1) invalid(diag, file, path, "The table has no value column");
      // A rating curve's first column is a depth, not a time.
      if (times_are_times) {
        s.times = tsd_hours(start_jdate, t);
      } else {
        s.times = t.times;
      }
      s.values.assign(t.nrows);
      for (int i = 1; i <= t.nrows; ++i) s.values[i] = t.values(i, 1);
      break;
    }
  }
  if (s.times.size() != s.values.size())
    invalid(diag, file, path,
            "The series has " + std::to_string(s.times.size()) + " times and " + std::to_string(s.values.size()) +
                " values");
  check_times(diag, file, path, s.times, times_are_times ? "times" : "depths");
  check_values(diag, file, path, s.values);
  return s;
}

BndSeries read_bc_flux_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path,
                              bool rating) {
  return read_bc_series(diag, start_jdate, file, path, "Flow", !rating);
}

BndSeries read_bc_wse_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path) {
  return read_bc_series(diag, start_jdate, file, path, "WaterLevel");
}

namespace {

// The per-cell series of a model-data group: its "Times", and for each cell k of the string
// the property `<prefix><full cell number>` of each subgroup in `subs`, every one as long as
// the times and finite. `fields` are sized cells by times; `put(k, t, v)` takes cell k's
// values at time t (v[i][t - 1]: subgroup i). A property missing from the first subgroup is a
// missing dataset; one missing from a later subgroup is reported under `incomplete`.
template <std::size_t N, class Put>
void h5_cell_series(DiagRecord& diag, const GridRecord& g, const std::string& file, const std::string& path,
                    const BndStrHead& hd, const std::string& prefix, const std::array<const char*, N>& subs,
                    const char* incomplete, BndCellSeries& s, std::initializer_list<Array2<real>*> fields, Put put) {
  H5Group h(diag, file, path);
  s.times = to_array(h.need("Times"));
  const int nt = s.times.size();
  for (Array2<real>* f : fields) f->assign(hd.ncells, nt, 0.0f);
  std::array<std::vector<float>, N> v;
  for (int k = 1; k <= hd.ncells; ++k) {
    const std::string name = prefix + std::to_string(full_number(g, hd.cells[k]));
    if (!h.read(subs[0], name, v[0])) bnd_dataset_not_found_error(diag, file, path, name);
    for (std::size_t i = 1; i < N; ++i)
      if (!h.read(subs[i], name, v[i]))
        diag_print_error(diag, {incomplete, "  File: " + file, "  Path: " + path, "  Property: " + name});
    for (const std::vector<float>& c : v) {
      if (static_cast<int>(c.size()) != nt)
        invalid(diag, file, path,
                name + " has " + std::to_string(c.size()) + " values for " + std::to_string(nt) + " times");
      check_values(diag, file, path, to_array(c), name);
    }
    for (int t = 1; t <= nt; ++t) put(k, t, v);
  }
}

}  // namespace

BndCellSeries read_bc_multi_wse(DiagRecord& diag, const GridRecord& g, dreal start_jdate, const std::string& file,
                                const std::string& path, const BndStrHead& hd) {
  BndCellSeries s;
  const int nc = hd.ncells;
  if (file_kind(diag, file, false) == SeriesFile::h5) {
    h5_cell_series(diag, g, file, path, hd, "WaterLevel_", std::array<const char*, 1>{"WSE"}, "", s, {&s.a},
                   [&](int k, int t, const auto& v) { s.a(k, t) = v[0][static_cast<std::size_t>(t - 1)]; });
  } else {
    const TsdTable t = read_tsd_file(diag, file);
    if (t.nvals != nc) {
      diag_print_error(
          diag, {"Problem reading multiple wse data",
                 "  Number of time-series curves must be equal to the number of boundary cells", "  File: " + file,
                 "  Curves: " + std::to_string(t.nvals) + ", boundary cells: " + std::to_string(nc)});
    }
    s.times = tsd_hours(start_jdate, t);
    s.a.assign(nc, t.nrows, 0.0f);
    for (int r = 1; r <= t.nrows; ++r)
      for (int k = 1; k <= nc; ++k) s.a(k, r) = t.values(r, k);
  }
  check_times(diag, file, path, s.times, "times");
  return s;
}

BndCellSeries read_bc_multi_wse_vel(DiagRecord& diag, const GridRecord& g, dreal start_jdate, const std::string& file,
                                    const std::string& path, const BndStrHead& hd) {
  BndCellSeries s;
  const int nc = hd.ncells;
  if (file_kind(diag, file, false) == SeriesFile::h5) {
    // A cell's velocity is the mean of those on its opposite faces.
    h5_cell_series(diag, g, file, path, hd, "Velocity_", std::array<const char*, 4>{"Left", "Right", "Top", "Bottom"},
                   "Problem reading Multiple WSE-Vel BC", s, {&s.a, &s.b}, [&](int k, int t, const auto& v) {
                     const std::size_t i = static_cast<std::size_t>(t - 1);
                     s.a(k, t) = (v[0][i] + v[1][i]) / 2.0f;
                     s.b(k, t) = (v[2][i] + v[3][i]) / 2.0f;
                   });
  } else {
    const TsdTable t = read_tsd_file(diag, file);
    if (t.nvals / 2 != nc) {
      diag_print_error(
          diag, {"Problem reading multiple velocity data",
                 "  Number of time-series curves must be equal to the number of boundary cells", "  File: " + file,
                 "  Curves: " + std::to_string(t.nvals) + ", boundary cells: " + std::to_string(nc)});
    }
    s.times = tsd_hours(start_jdate, t);
    s.a.assign(nc, t.nrows, 0.0f);
    s.b.assign(nc, t.nrows, 0.0f);
    for (int r = 1; r <= t.nrows; ++r)
      for (int k = 1; k <= nc; ++k) {
        s.a(k, r) = t.values(r, 2 * k - 1);
        s.b(k, r) = t.values(r, 2 * k);
      }
  }
  check_times(diag, file, path, s.times, "times");
  return s;
}

}  // namespace qel
