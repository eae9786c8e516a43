// Salinity boundary records: one per boundary string of every kind, holding the string's
// cells and faces and the salinity series of the string's group in its boundary ID file
// ("Sal_Times" in hours, "Salinity" in ppt), and the per-step boundary salinity.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "records/boundary.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "records/salinity.h"
#include "salinity/salinity.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

[[noreturn]] void series_error(DiagRecord& diag, std::string_view file, std::string_view path,
                               const std::string& why) {
  diag_print_error(diag, {"Salinity boundary series cannot be used", "  File: " + std::string(file),
                          "  Path: " + std::string(path), "  " + why});
}

// Every string record of one kind, in its own order; `kind` names the kind in a message.
template <class Str>
void read_kind(SalRecord& s, DiagRecord& diag, const Array1<Str>& strings, int& counter, const std::string& kind) {
  for (int k = 1; k <= strings.size(); ++k) {
    const Str& h = strings[k];
    sal_bc_read_series(s, diag, h.bid_file, h.bid_path, h.ncells, h.cells, h.faces, counter,
                       kind + " string " + std::to_string(k));
  }
}

// Why a string's boundary ID file gives no series, and what to give instead.
[[noreturn]] void no_series(DiagRecord& diag, std::string_view file, std::string_view path, std::string_view what,
                            const std::string& why) {
  diag_print_error(diag, {"Salinity must be specified at multi-wse boundary conditions",
                          "  With salinity transport on, every boundary string needs a salinity series:",
                          "  " + std::string(what) + " (" + std::string(file) + ", string " + std::string(path) + ")",
                          why,
                          "  Give its cells in a model-data boundary file (.h5) whose string group holds",
                          "  \"Sal_Times\" (hours) and \"Salinity\" (ppt); docs/formats.md shows the layout"});
}

}  // namespace

void sal_bc_init(SalRecord& s, const BndRecord& b, DiagRecord& diag) {
  s.nsal_bnd = b.nbnd_flux + b.nbnd_tide + b.nbnd_wse + b.nbnd_mwse + b.nbnd_mwsevel + b.nbnd_xshore +
               b.nbnd_nest_wse + b.nbnd_nest_wsevel + b.nbnd_tdb_wse + b.nbnd_tdb_wsevel;
  // Records of card blocks take no part in the run.
  s.sal_bnd = Array1<SalBndRecord>(s.nsal_bnd);
  int counter = 0;
  read_kind(s, diag, b.bnd_flux_str, counter, "Flux");
  read_kind(s, diag, b.bnd_tide_str, counter, "Tidal");
  read_kind(s, diag, b.bnd_wse_str, counter, "Water level");
  read_kind(s, diag, b.bnd_mwse_str, counter, "Multiple water level");
  read_kind(s, diag, b.bnd_mwsevel_str, counter, "Water level and velocity");
  read_kind(s, diag, b.bnd_xshore_str, counter, "Cross-shore");
  read_kind(s, diag, b.bnd_nest_wse_str, counter, "Nested water level");
  read_kind(s, diag, b.bnd_nest_wsevel_str, counter, "Nested water level and velocity");
  read_kind(s, diag, b.bnd_tdb_wse_str, counter, "Tidal database water level");
  read_kind(s, diag, b.bnd_tdb_wsevel_str, counter, "Tidal database water level and velocity");
  if (counter != s.nsal_bnd) diag_print_error(diag, {"Problem determining the salinity boundary conditions"});
}

void sal_bc_read_series(SalRecord& s, DiagRecord& diag, std::string_view file, std::string_view path, int ncells,
                        const Array1<int>& cells, const Array1<int>& faces, int& counter, std::string_view what) {
  xid st = 0;
  XfFileGuard f;
  xid grp = -1;
  int n = -1;
  // A text boundary ID file (2dm, bid) fails to open as a model-data file: it cannot hold
  // the series either.
  if (xf_open_file(file, true, f.id, st) < 0 || f.id < 0) {
    const std::string ext = to_lower(path_extension(file));
    no_series(diag, file, path, what,
              ext == "bid" || ext == "2dm" ? "  A ." + ext + " file holds the string's cells only, no series"
                                           : "  The file is not a model-data file, or cannot be opened");
  }
  if (xf_open_group(f.id, path, grp, st) < 0 || grp < 0)
    no_series(diag, file, path, what, "  The file has no group " + std::string(path));
  if (xf_property_count(grp, "Sal_Times", n, st) < 0 || n < 0) {
    xf_close_group(grp, st);
    no_series(diag, file, path, what, "  Group " + std::string(path) + " has no \"Sal_Times\" property");
  }
  int nsal = -1;
  if (xf_property_count(grp, "Salinity", nsal, st) < 0) nsal = -1;
  std::vector<float> times(static_cast<std::size_t>(n)), sals(static_cast<std::size_t>(n));
  xid st_t = 0, st_s = 0;
  if (n > 0 && nsal == n) {
    xf_read_property_floats(grp, "Sal_Times", n, times, st_t);
    xf_read_property_floats(grp, "Salinity", n, sals, st_s);
  }
  xf_close_group(grp, st);

  // A series the interpolation cannot use stops here rather than giving wrong salinities.
  if (n == 0) series_error(diag, file, path, "The series has no points");
  if (nsal != n)
    series_error(diag, file, path,
                 "\"Salinity\" holds " + std::to_string(std::max(nsal, 0)) + " values, \"Sal_Times\" " +
                     std::to_string(n));
  if (st_t < 0 || st_s < 0) series_error(diag, file, path, "The series could not be read");
  // A salinity far out of range (or not finite) would turn every salinity of the run NaN.
  for (int k = 1; k <= n; ++k) {
    const real t = times[static_cast<std::size_t>(k - 1)], v = sals[static_cast<std::size_t>(k - 1)];
    if (!std::isfinite(t))
      series_error(diag, file, path, "Time " + std::to_string(k) + " of \"Sal_Times\" is not finite: " + ftext::G(t));
    if (!(v >= kSalinityRange.lo && v <= kSalinityRange.hi))
      series_error(diag, file, path,
                   "Value " + std::to_string(k) + " of \"Salinity\" must lie in [0, 1000] ppt: " + ftext::G(v));
  }
  for (int k = 1; k < n; ++k) {
    const real t0 = times[static_cast<std::size_t>(k - 1)], t1 = times[static_cast<std::size_t>(k)];
    if (!(t1 > t0))
      series_error(diag, file, path,
                   "Times " + std::to_string(k) + " and " + std::to_string(k + 1) + " do not increase (" +
                       ftext::G(t0) + ", " + ftext::G(t1) + " hours)");
  }

  counter += 1;
  if (counter > s.sal_bnd.size()) s.sal_bnd.vec().resize(static_cast<std::size_t>(counter));
  SalBndRecord& r = s.sal_bnd[counter];
  r.npts = n;
  r.ipt = 1;
  r.bc_times.assign(n, 0.0f);
  r.bc_sals.assign(n, 0.0f);
  for (int k = 1; k <= n; ++k) {
    r.bc_times[k] = times[static_cast<std::size_t>(k - 1)];
    r.bc_sals[k] = sals[static_cast<std::size_t>(k - 1)];
  }
  r.str_ncells = ncells;
  r.str_cells.assign(ncells, 0);
  r.str_faces.assign(ncells, 0);
  for (int j = 1; j <= ncells && j <= cells.size() && j <= faces.size(); ++j) {
    r.str_cells[j] = cells[j];
    r.str_faces[j] = faces[j];
  }
}

void sal_bc_update(SalRecord& s, real time_hrs) {
  for (SalBndRecord& r : s.sal_bnd) {
    const int n = r.npts;
    if (n <= 0) continue;
    int k = std::max(r.ipt, 1);
    while (k < n && time_hrs + 1e-20f >= r.bc_times[k + 1]) ++k;
    r.ipt = k;
    if (k >= n) {
      // After the last time the series holds its last value (a one-point series is constant).
      r.sal_bc = r.bc_sals[n];
      continue;
    }
    // Before the first time the first value holds: an extended line would run away.
    const real w = std::max((time_hrs - r.bc_times[k]) / (r.bc_times[k + 1] - r.bc_times[k]), 0.0f);
    r.sal_bc = (1.0f - w) * r.bc_sals[k] + w * r.bc_sals[k + 1];
  }
}

}  // namespace qel
