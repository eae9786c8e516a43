// Prescribed sediment inflow through open boundaries: the rate series (kg/s) of the
// sediment string cards and of the flow-boundary strings' model-data groups ("Sed_Times",
// "Sediment" or one "Sediment_k" per class), the rate of each string at the current time,
// and its spreading over the string's wet inflow faces.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "grid/cellmap.h"
#include "records/boundary.h"
#include "core/run_record.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/sedbnd.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

// Where a group's series come from, for the messages.
struct GroupRef {
  std::string file, path;
  bool source = false;  ///< a source string (formats 3 and 4)
};

// The n values of a one-dimensional floating-point property; false when it is missing, of
// another length or cannot be read.
bool read_series(xid grp, const std::string& name, int n, std::vector<float>& v) {
  xid st = 0;
  bool exists = false;
  if (xf_property_exists(grp, name, exists, st) < 0 || !exists) return false;
  int count = 0;
  if (xf_property_count(grp, name, count, st) < 0 || count != n) return false;
  v.assign(static_cast<std::size_t>(n), 0.0f);
  return xf_read_property_floats(grp, name, n, v, st) >= 0 && st >= 0;
}

[[noreturn]] void format_error(DiagRecord& d, const GroupRef& h, const std::string& why) {
  diag_print_error(d, {h.source ? "Invalid input format for sediment source"
                                     : "Invalid input format for sediment boundary condition",
                            "  File: " + h.file, "  Path: " + h.path, "  " + why});
}

// The series of one group into rec; false when the group carries no "Sed_Times".
bool read_group(const SedRecord& s, DiagRecord& d, xid grp, const GroupRef& h, SedString& rec) {
  const int ns = s.nsed;
  xid st = 0;
  bool exists = false;
  if (xf_property_exists(grp, "Sed_Times", exists, st) < 0 || !exists) return false;
  int n = 0;
  xf_property_count(grp, "Sed_Times", n, st);
  std::vector<float> v;
  if (!read_series(grp, "Sed_Times", n, v)) format_error(d, h, "Sed_Times cannot be read");
  // A series needs two times at least, in increasing order, to be interpolated.
  if (n < 2) format_error(d, h, "Sed_Times needs 2 times or more");
  for (int i = 1; i < n; ++i)
    if (!(v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(i - 1)]))
      format_error(d, h, "Sed_Times must increase");
  rec.ntimes = n;
  rec.itime = 1;
  rec.times.assign(n);
  for (int i = 1; i <= n; ++i) rec.times[i] = v[static_cast<std::size_t>(i - 1)];
  rec.rates.assign(n, ns, 0.0f);
  if (read_series(grp, "Sediment", n, v)) {
    rec.input_format = h.source ? SedSeriesFormat::source_total : SedSeriesFormat::flux_total;
    for (int i = 1; i <= n; ++i) rec.rates(i, 1) = v[static_cast<std::size_t>(i - 1)];
    return true;
  }
  rec.input_format = h.source ? SedSeriesFormat::source_per_class : SedSeriesFormat::flux_per_class;
  for (int k = 1; k <= ns; ++k) {
    const std::string name = "Sediment_" + std::to_string(k);
    if (!read_series(grp, name, n, v)) format_error(d, h, "Neither Sediment nor " + name + " can be read");
    for (int i = 1; i <= n; ++i) rec.rates(i, k) = v[static_cast<std::size_t>(i - 1)];
  }
  return true;
}

// The sediment record of one flow-boundary string, when its model-data group has series.
bool boundary_record(const SedRecord& s, DiagRecord& d, const BndStrHead& h, SedString& rec) {
  if (h.strtype != BndStrType::cells || to_lower(path_extension(h.bid_file)) != "h5") return false;
  xid st = 0;
  XfFileGuard f;
  if (xf_open_file(h.bid_file, true, f.id, st) < 0 || f.id < 0) return false;
  xid grp = -1;
  if (xf_open_group(f.id, h.bid_path, grp, st) < 0 || grp < 0) return false;
  const bool found = read_group(s, d, grp, GroupRef{h.bid_file, h.bid_path, false}, rec);
  xf_close_group(grp, st);
  if (!found) return false;
  rec.str_ncells = h.ncells;
  rec.cells = h.cells;
  rec.faces = h.faces;
  return true;
}

template <class Str>
void scan(const SedRecord& s, DiagRecord& d, const Array1<Str>& strings, int count, std::vector<SedString>& out) {
  for (int j = 1; j <= count; ++j) {
    SedString rec;
    if (boundary_record(s, d, strings[j], rec)) out.push_back(std::move(rec));
  }
}

// The file of a sediment string card: a blank name is the model-data file, a bare name
// lies beside the card file.
std::string card_file(const RunRecord& r, const std::string& file) {
  std::string f = trim_trailing(file).empty() ? r.mp_file : file;
  if (path_directory(f).empty()) f = r.flow_path + f;
  return f;
}

// The boundary face of card-string cell c: its face towards a ghost cell; a corner cell
// with two takes the one a boundary string lists for it.
int card_face(const GridRecord& g, const BndRecord& b, DiagRecord& diag, int c, const GroupRef& h) {
  int face = 0, nghost = 0;
  for (int k = 1; k <= g.ncface[c]; ++k)
    if (g.cell2cell(c, k) > g.ncells) {
      ++nghost;
      face = k;
    }
  if (nghost == 1) return face;
  if (nghost > 1) {
    for (int j = 1; j <= b.nbnd_cellstr; ++j)
      for (int i = 1; i <= b.bnd_cellstr[j].ncells; ++i)
        if (b.bnd_cellstr[j].cells[i] == c) return b.bnd_cellstr[j].faces[i];
  }
  const int id = g.full_id.size() >= c ? g.full_id[c] : c;
  diag_print_error(diag, {nghost == 0 ? "Sediment string cell without a boundary face"
                                      : "Sediment string cell with two boundary faces",
                          "  File: " + h.file, "  Path: " + h.path, "  Cell: " + std::to_string(id)});
}

// The strings of the SEDIMENT_FLUX_CELLSTRING or SEDIMENT_SOURCE_CELLSTRING cards, each
// group from the file on its own card.
void card_strings(const SedRecord& s, const GridRecord& g, const BndRecord& b, const RunRecord& r, DiagRecord& diag,
                  const std::vector<std::string>& files, const std::vector<std::string>& paths,
                  bool source, std::vector<SedString>& out) {
  const std::size_t n = std::min(files.size(), paths.size());
  for (std::size_t i = 0; i < n; ++i) {
    const GroupRef h{card_file(r, files[i]), paths[i], source};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(h.file, ec))
      diag_print_error(diag, {std::string(source ? " Could not find sediment source file: "
                                                 : " Could not find sediment boundary flux file: ") +
                              h.file});
    xid st = 0;
    XfFileGuard f;
    if (xf_open_file(h.file, true, f.id, st) < 0 || f.id < 0) format_error(diag, h, "Not a model-data file");
    xid grp = -1;
    SedString rec;
    const bool found = xf_open_group(f.id, h.path, grp, st) >= 0 && grp >= 0 && read_group(s, diag, grp, h, rec);
    if (!found) {
      if (grp >= 0) xf_close_group(grp, st);
      diag_print_warning(diag, {"Sediment string without Sed_Times: skipped", "  File: " + h.file,
                                "  Path: " + h.path});
      continue;
    }
    int nc = 0;
    std::vector<int> cells;
    if (xf_property_count(grp, "Cells", nc, st) < 0 || nc < 1) {
      xf_close_group(grp, st);
      format_error(diag, h, "Cells cannot be read");
    }
    cells.assign(static_cast<std::size_t>(nc), 0);
    const bool read = xf_read_property_ints(grp, "Cells", nc, cells, st) >= 0 && st >= 0;
    xf_close_group(grp, st);
    if (!read) format_error(diag, h, "Cells cannot be read");
    map_cells_full2act(g, diag, cells);
    rec.str_ncells = nc;
    rec.cells.assign(nc);
    rec.faces.assign(nc);
    for (int j = 1; j <= nc; ++j) {
      rec.cells[j] = cells[static_cast<std::size_t>(j - 1)];
      rec.faces[j] = card_face(g, b, diag, rec.cells[j], h);
    }
    out.push_back(std::move(rec));
  }
}

}  // namespace

void sed_bnd_init(SedRecord& s, const GridRecord& g, const BndRecord& b, const RunRecord& r, DiagRecord& diag) {
  // Card strings first, then the flow-boundary strings of the flux, tidal, single-level and
  // multiple-level kinds, in that order; the sources behind them.
  std::vector<SedString> recs;
  card_strings(s, g, b, r, diag, s.sed_flux_files, s.sed_flux_strings, false, recs);
  scan(s, diag, b.bnd_flux_str, b.nbnd_flux, recs);
  scan(s, diag, b.bnd_tide_str, b.nbnd_tide, recs);
  scan(s, diag, b.bnd_wse_str, b.nbnd_wse, recs);
  scan(s, diag, b.bnd_mwse_str, b.nbnd_mwse, recs);
  s.nsed_flux = static_cast<int>(recs.size());
  // Sources are read and checked; no step applies them.
  card_strings(s, g, b, r, diag, s.sed_source_files, s.sed_source_strings, true, recs);
  s.nsed_source = static_cast<int>(recs.size()) - s.nsed_flux;
  s.nsed_str = s.nsed_flux + s.nsed_source;
  s.sed_str.assign(s.nsed_str);
  for (int j = 1; j <= s.nsed_str; ++j) s.sed_str[j] = std::move(recs[static_cast<std::size_t>(j - 1)]);
  s.sed_str_rate.assign(std::max(s.nsed_str, 1), s.nsed, 0.0f);
}

real sed_string_rate(SedRecord& s, int j, real time_hrs, real ramp_factor, real sed_inflow_factor) {
  SedString& r = s.sed_str[j];
  const int ns = s.nsed;
  for (int k = 1; k <= ns; ++k) s.sed_str_rate(j, k) = 0.0f;
  if (r.ntimes < 2) return 0.0f;
  while (r.itime < r.ntimes - 1 && r.times[r.itime + 1] <= time_hrs + 1e-20f) ++r.itime;
  // Outside the span of the series its end values hold.
  real f = (time_hrs - r.times[r.itime]) / (r.times[r.itime + 1] - r.times[r.itime]);
  f = std::min(std::max(f, 0.0f), 1.0f);
  const int i = r.itime;
  const real scale = ramp_factor * sed_inflow_factor;
  auto at = [&](int k) { return scale * ((1.0f - f) * r.rates(i, k) + f * r.rates(i + 1, k)); };
  if (r.input_format == SedSeriesFormat::flux_total) {
    const real T = at(1);
    // Split by the mean mixing-layer composition of the string (one class: all of it).
    for (int k = 1; k <= ns; ++k) {
      real p = 1.0f;
      if (!s.pbk1.empty() && r.str_ncells > 0) {
        p = 0.0f;
        for (int c = 1; c <= r.str_ncells; ++c) p += s.pbk1(r.cells[c], k);
        p /= static_cast<real>(r.str_ncells);
      }
      s.sed_str_rate(j, k) = p * T;
    }
    return T;
  }
  real S = 0.0f;
  for (int k = 1; k <= ns; ++k) {
    s.sed_str_rate(j, k) = at(k);
    S += s.sed_str_rate(j, k);
  }
  return S;
}

void sed_flux_strings_apply(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const int ns = s.nsed;
  for (int j = 1; j <= s.nsed_flux; ++j) {
    const SedString& r = s.sed_str[j];
    if (r.ntimes < 2) continue;
    const real S = sed_string_rate(s, j, hydro.time.time_hrs, hydro.time.ramp_factor, s.sed_inflow_factor);
    diag_print_message(diag, {" Specified Total Inflow Sediment Transport Rate: " + ftext::list_field(S) +
                              " kg/sec"});
    real W = 0.0f;
    for (int c = 1; c <= r.str_ncells; ++c) {
      const int ic = r.cells[c], k = r.faces[c];
      if (f.iwet[ic] != 0 && f.flux(ic, k) < 0.0f) W += grid_ds(g, ic, k);
    }
    W = std::max(W, 1e-15f);
    // Each class rate spread by face length; the concentration of a face is its share over
    // the water that enters through it, so that the face brings in exactly that share.
    double Q = 0.0;
    for (int c = 1; c <= r.str_ncells; ++c) {
      const int ic = r.cells[c], k = r.faces[c];
      const int gc = g.cell2cell(ic, k);
      if (f.iwet[ic] == 0 || gc <= 0) continue;
      const real F = f.flux(ic, k);
      if (F < 0.0f) {
        for (int ks = 1; ks <= ns; ++ks) {
          const real C = std::min(s.sed_str_rate(j, ks) * (grid_ds(g, ic, k) / W) / -F, s.capacity_max);
          // The equation carries pbk times the ghost's capacity in: a class absent from the
          // cell's mixing layer cannot be carried that way and enters with nothing.
          const real p = s.pbk(ic, ks, 1);
          s.Ctkstar(gc, ks) = C;
          s.CtstarP(gc, ks) = p > 0.0f ? C / p : 0.0f;
          if (p > 0.0f) Q += static_cast<double>(-F) * C;
        }
      } else {
        for (int ks = 1; ks <= ns; ++ks) {
          s.Ctkstar(gc, ks) = s.Ctkstar(ic, ks);
          s.CtstarP(gc, ks) = s.CtstarP(ic, ks);
        }
      }
    }
    diag_print_message(diag, {" Calculated Total Inflow Sediment Transport Rate: " +
                              ftext::list_field(static_cast<real>(Q)) + " kg/sec"});
  }
}

}  // namespace qel
