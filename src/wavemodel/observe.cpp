// Observation and nesting output: the spectra kept at the output cells during the march,
// re-gridded onto the axes of the spectrum file so that they read back as input, the
// selected-heights lines and the nesting records a child grid takes as its boundary.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

using ftext::FormatValue;

// Flow per unit width at an observed cell: a cell shallower than kFlowMinDepth (m) has
// none; otherwise the mean over the kFlowWindow cells up to it of the depth times the
// current speed, or without a current of the wave-driven flow
// c g^kFlowGPower H^kFlowHPower T^kFlowTPower, c being kFlowBreaking under breaking and
// kFlowUnbroken elsewhere.
constexpr real kFlowMinDepth = 0.001f;
constexpr int kFlowWindow = 15;
constexpr real kFlowBreaking = 2.2f;
constexpr real kFlowUnbroken = 0.18f;
constexpr real kFlowGPower = 0.55f;
constexpr real kFlowHPower = 1.45f;
constexpr real kFlowTPower = 0.1f;

// The stamp of a record that leads with it: (I7,I6) or (I8,I5) for a date stamp,
// (5X,I8) with the index otherwise. Returns the layout head and appends the values.
std::string stamp_head(const WaveModelRecord& w, std::vector<FormatValue>& v) {
  if (w.wm_spec_lead >= 1) {
    if (w.wm_spec_index > 9999) {
      v.emplace_back(w.wm_spec_lead);
      v.emplace_back(w.wm_spec_index);
      return "I8,I5";
    }
    v.emplace_back(w.wm_spec_lead / 10);
    v.emplace_back((w.wm_spec_lead % 10) * 100000 + w.wm_spec_index);
    return "I7,I6";
  }
  v.emplace_back(w.wm_spec_index);
  return "5X,I8";
}

// World coordinates of the centre of user cell (i, j).
void cell_centre(const WaveModelRecord& w, int i, int j, double& x, double& y) {
  real xc = 0.0f, yc = 0.0f;
  for (int k = 1; k < i; ++k) xc += w.wm_dx(k);
  for (int k = 1; k < j; ++k) yc += w.wm_dy(k);
  xc += w.wm_dx(i) / 2.0f;
  yc += w.wm_dy(j) / 2.0f;
  x = w.wm_x0 + xc * w.wm_cos_azimuth - yc * w.wm_sin_azimuth;
  y = w.wm_y0 + xc * w.wm_sin_azimuth + yc * w.wm_cos_azimuth;
}

// Writes the spectrum block of output cell c: one record of nd values per input frequency.
// Interpolating the densities onto other frequencies (and tapering the top working row
// out to the last input frequency) does not keep the energy: the rows are scaled so that
// the block holds the energy of the working spectrum, and a child grid nested in it, or
// the height read back from it, starts from the height the model has at the cell.
void spectrum_block(const WaveModelRecord& w, std::ofstream& f, int c) {
  const int nf = w.wm_nf, nd = w.wm_nd;
  std::vector<std::vector<real>> rows(static_cast<std::size_t>(nf));
  std::vector<char> written(static_cast<std::size_t>(nf), 0);
  for (int p = 1; p <= nf; ++p) written[p - 1] = regrid_row(w, c, p, rows[p - 1]) ? 1 : 0;
  Array1<real> df_in(nf + 1, 0.0f);
  frequency_widths(w.wm_freq_in, df_in, nf);
  const real dth_in = direction_bin_width(w, nd);
  double e_out = 0.0, e_work = 0.0;
  for (int p = 1; p <= nf; ++p)
    if (written[p - 1])
      for (real v : rows[p - 1]) e_out += static_cast<double>(v) * df_in(p) * dth_in;
  for (int k = 1; k <= w.wm_nfw; ++k)
    for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
      e_work += static_cast<double>(w.wm_cellspec(c, k, mm)) * w.wm_df(k) * w.wm_dtheta;
  const real scale = e_out > 0.0 ? static_cast<real>(e_work / e_out) : 1.0f;
  for (int p = 1; p <= nf; ++p) {
    if (!written[p - 1]) continue;
    for (real& v : rows[p - 1]) v *= scale;
    put(f, ftext::format_reals("(17(1X,F8.3))", nd, rows[p - 1].data()));
  }
}

}  // namespace

real flow_per_width(const WaveModelRecord& w, const WaveCell& cell, int a, int b) {
  const WaveOptions& o = w.opt;
  if (!(w.wm_hloc(a, b) > kFlowMinDepth)) return 0.0f;
  bool listed = o.icur != WaveCurrent::none;
  for (const WaveRunupCell& c : w.wm_runup_cells)
    if (!listed && c.i == cell.i && c.j == cell.j) listed = true;
  for (const WaveStructCell& c : w.wm_mound)
    if (!listed && c.i == cell.i && c.j == cell.j) listed = true;
  if (!listed) return 0.0f;
  real sum = 0.0f;
  int n = 0;
  for (int ap = std::max(1, a - (kFlowWindow - 1)); ap <= a; ++ap) {
    const real h = w.wm_hloc(ap, b);
    if (h < kDryDepth) continue;
    if (o.icur > WaveCurrent::none) {
      sum += h * std::sqrt(w.wm_uloc(ap, b) * w.wm_uloc(ap, b) + w.wm_vloc(ap, b) * w.wm_vloc(ap, b));
    } else {
      const real c = w.wm_ibr(ap, b) != 0 ? kFlowBreaking : kFlowUnbroken;
      sum += c * std::pow(w.g, kFlowGPower) * std::pow(w.wm_height(ap, b), kFlowHPower) *
             std::pow(w.wm_period(ap, b), kFlowTPower);
    }
    ++n;
  }
  // No cell of the window is deep enough: no flow.
  return n > 0 ? sum / static_cast<real>(n) : 0.0f;
}

void keep_output_spectra(const WaveContext& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  if (w.wm_cellspec.empty()) return;
  const int nobs = w.opt.nobs;
  const real dth = w.wm_dtheta;
  auto keep = [&](const WaveCell& cell, int c) {
    int a, b;
    user_to_local(w, cell.i, cell.j, a, b);
    if (a != r || b < 1 || b > w.wm_nj_loc) return;
    for (int f = 1; f <= w.wm_nfw; ++f) {
      const real d = w.wm_df(f) * dth;
      for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
        w.wm_cellspec(c, f, mm) = d > 0.0f ? w.row_spec(b, f, mm) / d : 0.0f;
    }
  };
  if (w.opt.obs == WaveObservations::spectra)
    for (int o = 1; o <= nobs && o <= static_cast<int>(w.obs_cells.size()); ++o) keep(w.obs_cells[o - 1], o);
  for (int n = 1; n <= static_cast<int>(w.nest_cells.size()); ++n) keep(w.nest_cells[n - 1], nobs + n);
}

bool regrid_row(const WaveModelRecord& w, int c, int p, std::vector<real>& out) {
  const int nd = w.wm_nd, ndw = std::max(1, w.wm_ndw), nfw = w.wm_nfw;
  out.assign(static_cast<std::size_t>(nd), 0.0f);
  const real f = w.wm_freq_in(p);
  const real f1 = w.wm_freq(1), fn = w.wm_freq(nfw);
  // The working row of frequency k, its directions mapped onto the input bins.
  auto mapped = [&](int k, real weight) {
    for (int d = 1; d <= nd; ++d) {
      real v;
      if (w.wm_fast != WaveFastMode::grouped) {
        v = d <= w.wm_cellspec.size3() ? w.wm_cellspec(c, k, d) : 0.0f;
      } else {
        const real ratio = static_cast<real>(nd - 1) / static_cast<real>(ndw - 1);
        const real scale = static_cast<real>(nd + 1) / static_cast<real>(ndw + 1);
        const real x = static_cast<real>(d - 1) / ratio;
        const int i0 = static_cast<int>(x);
        const real wt = (static_cast<real>(i0 + 1) * ratio - static_cast<real>(d - 1)) / ratio;
        v = (wt * w.wm_cellspec(c, k, std::min(i0 + 1, ndw)) +
             (1.0f - wt) * w.wm_cellspec(c, k, std::min(i0 + 2, ndw))) *
            scale;
      }
      out[static_cast<std::size_t>(d - 1)] += weight * v;
    }
  };
  if (f < f1) return true;
  if (f == f1) {
    mapped(1, 1.0f);
    return true;
  }
  if (f > fn) {
    const real last = w.wm_freq_in(w.wm_nf);
    mapped(nfw, (last - f) / (last - fn));
    return true;
  }
  for (int k = 1; k <= nfw - 1; ++k)
    if (w.wm_freq(k) < f && f <= w.wm_freq(k + 1)) {
      const real dd = w.wm_freq(k + 1) - w.wm_freq(k);
      mapped(k, (w.wm_freq(k + 1) - f) / dd);
      mapped(k + 1, (f - w.wm_freq(k)) / dd);
      return true;
    }
  return false;
}

void write_nesting_records(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (w.opt.inest <= 0) return;
  std::vector<std::ofstream*> units;
  if (w.ipass <= 1) {
    if (std::ofstream* f = out_unit(w, 13)) units.push_back(f);
  } else if (std::ofstream* f = out_unit(w, 30)) {
    units.push_back(f);
  }
  if (w.nst_open && w.ipass <= 1)
    if (std::ofstream* f = out_unit(w, 14)) units.push_back(f);
  if (units.empty()) return;
  const int nobs = w.opt.nobs;
  for (int n = 1; n <= static_cast<int>(w.nest_cells.size()); ++n) {
    const WaveCell& cell = w.nest_cells[n - 1];
    int a, b;
    user_to_local(w, cell.i, cell.j, a, b);
    double x, y;
    cell_centre(w, cell.i, cell.j, x, y);
    std::vector<FormatValue> v;
    const std::string head = stamp_head(w, v);
    const real wd = w.iprp_pass == WaveWind::none ? w.wm_wind_dir : w.wm_wind_dir / (w.pi / 180.0f);
    v.insert(v.end(), {FormatValue(static_cast<double>(w.wm_wind_speed)), FormatValue(static_cast<double>(wd)),
                       FormatValue(static_cast<double>(1.0f / w.wm_period(a, b))),
                       FormatValue(static_cast<double>(w.wm_tide)), FormatValue(x), FormatValue(y),
                       FormatValue(static_cast<double>(w.wm_hpass(a, b)))});
    const auto lines = ftext::format_record("(" + head + ",2F8.2,F8.4,F8.2,2F15.2,F8.3)", v);
    for (std::ofstream* f : units) {
      put(*f, lines);
      if (w.wm_nf > 0) spectrum_block(w, *f, nobs + n);
    }
  }
}

void write_observations(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  if (o.obs == WaveObservations::none || o.ixmdf == WaveOutputFiles::model_data_only) return;
  std::ofstream* spec = o.obs == WaveObservations::spectra ? out_unit(w, 10) : nullptr;
  std::ofstream* sel = out_unit(w, 12);
  for (int k = 1; k <= static_cast<int>(w.obs_cells.size()); ++k) {
    const WaveCell& cell = w.obs_cells[k - 1];
    int a, b;
    user_to_local(w, cell.i, cell.j, a, b);
    if (spec) {
      std::vector<FormatValue> v;
      const std::string head = stamp_head(w, v);
      v.insert(v.end(), {FormatValue(static_cast<long long>(cell.i)), FormatValue(static_cast<long long>(cell.j)),
                         FormatValue(static_cast<long long>(frame_turn_degrees(w.imod))),
                         FormatValue(static_cast<double>(w.wm_height(a, b)))});
      put(*spec, ftext::format_record("(" + head + ",3I5,F8.3)", v));
      if (w.wm_nf > 0) spectrum_block(w, *spec, k);
    }
    if (sel) {
      std::vector<FormatValue> v;
      const std::string head = stamp_head(w, v);
      auto r = [](real x) { return FormatValue(static_cast<double>(x)); };
      v.insert(v.end(), {FormatValue(static_cast<long long>(cell.i)), FormatValue(static_cast<long long>(cell.j)),
                         r(w.wm_height(a, b)), r(w.wm_period(a, b)), r(w.wm_dir(a, b)), r(w.wm_hswell(a, b)),
                         r(w.wm_tswell(a, b)), r(w.wm_dswell(a, b)), r(w.wm_hsea(a, b)), r(w.wm_tsea(a, b)),
                         r(w.wm_dsea(a, b)), FormatValue(static_cast<long long>(w.wm_ibr(a, b))), r(w.level(a, b)),
                         r(flow_per_width(w, cell, a, b))});
      put(*sel, ftext::format_record(
                    "(" + head + ",2(1X,I4),F7.3,F6.2,F7.1,2(1X,F7.2,F6.2,F7.1),I6,F7.3,3F7.2)", v));
    }
  }
}

}  // namespace qel::wm
