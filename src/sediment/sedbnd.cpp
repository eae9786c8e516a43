// Prescribed sediment inflow through open boundaries: the rate series that the flow
// boundary strings carry in their model-data groups ("Sed_Times", "Sediment" or one
// "Sediment_k" per class, kg/s), the rate of each string at the current time, and its
// spreading over the string's wet inflow faces.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "model/model.h"
#include "sediment/sedbnd.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

constexpr const char* kFormatError = "Invalid input format for sediment boundary condition";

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

[[noreturn]] void format_error(Model& m, const BndStrHead& h, const std::string& why) {
  diag_print_error(m.diag, {kFormatError, "  File: " + h.bid_file, "  Path: " + h.bid_path, "  " + why});
}

// The series of one group into rec; false when the group carries no "Sed_Times".
bool read_group(Model& m, xid grp, const BndStrHead& h, SedString& rec) {
  const int ns = m.sed.nsed;
  xid st = 0;
  bool exists = false;
  if (xf_property_exists(grp, "Sed_Times", exists, st) < 0 || !exists) return false;
  int n = 0;
  xf_property_count(grp, "Sed_Times", n, st);
  std::vector<float> v;
  if (!read_series(grp, "Sed_Times", n, v)) format_error(m, h, "Sed_Times cannot be read");
  // A series needs two times at least, in increasing order, to be interpolated.
  if (n < 2) format_error(m, h, "Sed_Times needs 2 times or more");
  for (int i = 1; i < n; ++i)
    if (!(v[static_cast<std::size_t>(i)] > v[static_cast<std::size_t>(i - 1)]))
      format_error(m, h, "Sed_Times must increase");
  rec.ntimes = n;
  rec.itime = 1;
  rec.times.assign(n);
  for (int i = 1; i <= n; ++i) rec.times[i] = v[static_cast<std::size_t>(i - 1)];
  rec.rates.assign(n, ns, 0.0f);
  if (read_series(grp, "Sediment", n, v)) {
    rec.input_format = 1;
    for (int i = 1; i <= n; ++i) rec.rates(i, 1) = v[static_cast<std::size_t>(i - 1)];
    return true;
  }
  rec.input_format = 2;
  for (int k = 1; k <= ns; ++k) {
    const std::string name = "Sediment_" + std::to_string(k);
    if (!read_series(grp, name, n, v)) format_error(m, h, "Neither Sediment nor " + name + " can be read");
    for (int i = 1; i <= n; ++i) rec.rates(i, k) = v[static_cast<std::size_t>(i - 1)];
  }
  return true;
}

// The sediment record of one flow-boundary string, when its model-data group has series.
bool boundary_record(Model& m, const BndStrHead& h, SedString& rec) {
  if (h.strtype != 1 || to_lower(path_extension(h.bid_file)) != "h5") return false;
  xid st = 0;
  XfFileGuard f;
  if (xf_open_file(h.bid_file, true, f.id, st) < 0 || f.id < 0) return false;
  xid grp = -1;
  if (xf_open_group(f.id, h.bid_path, grp, st) < 0 || grp < 0) return false;
  const bool found = read_group(m, grp, h, rec);
  xf_close_group(grp, st);
  if (!found) return false;
  rec.str_ncells = h.ncells;
  rec.cells = h.cells;
  rec.faces = h.faces;
  return true;
}

template <class Str>
void scan(Model& m, const Array1<Str>& strings, int count, std::vector<SedString>& out) {
  for (int j = 1; j <= count; ++j) {
    SedString rec;
    if (boundary_record(m, strings[j], rec)) out.push_back(std::move(rec));
  }
}

}  // namespace

void sed_bnd_init(Model& m) {
  SedRecord& s = m.sed;
  const BndRecord& b = m.bnd;
  // Card strings first (read elsewhere, empty here), then the flow-boundary strings of the
  // flux, tidal, single-level and multiple-level kinds, in that order.
  std::vector<SedString> recs(static_cast<std::size_t>(s.nsed_flux));
  scan(m, b.bnd_flux_str, b.nbnd_flux, recs);
  scan(m, b.bnd_tide_str, b.nbnd_tide, recs);
  scan(m, b.bnd_wse_str, b.nbnd_wse, recs);
  scan(m, b.bnd_mwse_str, b.nbnd_mwse, recs);
  s.nsed_flux = static_cast<int>(recs.size());
  recs.resize(static_cast<std::size_t>(s.nsed_flux + s.nsed_source));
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
  if (r.input_format == 1) {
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

void sed_flux_strings_apply(Model& m) {
  SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const int ns = s.nsed;
  for (int j = 1; j <= s.nsed_flux; ++j) {
    const SedString& r = s.sed_str[j];
    if (r.ntimes < 2) continue;
    const real S = sed_string_rate(s, j, m.hydro.time.time_hrs, m.hydro.time.ramp_factor, s.sed_inflow_factor);
    diag_print_message(m.diag, {" Specified Total Inflow Sediment Transport Rate: " + ftext::list_field(S) +
                                " kg/sec"});
    real W = 0.0f;
    for (int c = 1; c <= r.str_ncells; ++c) {
      const int ic = r.cells[c], k = r.faces[c];
      if (f.iwet[ic] != 0 && f.flux(ic, k) < 0.0f) W += g.ds(ic, k);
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
          const real C = std::min(s.sed_str_rate(j, ks) * (g.ds(ic, k) / W) / -F, s.capacity_max);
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
    diag_print_message(m.diag, {" Calculated Total Inflow Sediment Transport Rate: " +
                                ftext::list_field(static_cast<real>(Q)) + " kg/sec"});
  }
}

}  // namespace qel
