// Incident spectra: the spectrum file's header, each spectrum's header and energies, the
// direction bins with fast mode and the height cap, and the final incident spectrum with
// its frequency bins.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

void frequency_widths(const Array1<real>& f, Array1<real>& df, int n) {
  if (n < 2) {
    df(1) = 0.0f;
    return;
  }
  if (n == 2) {
    df(1) = df(2) = f(2) - f(1);
    return;
  }
  for (int i = 2; i <= n - 1; ++i) df(i) = (f(i + 1) - f(i - 1)) / 2.0f;
  df(1) = df(2);
  df(n) = df(n - 1);
}

namespace {

// Energy seeded into one bin of an empty spectrum (m^2 s/rad).
constexpr real kSeedEnergy = 0.0001f;
// Light winds, within kLightWindBand of kLightWindCentre (m/s), that is 0.01 to 3.99 m/s,
// are all taken as kLightWindTaken (m/s) where the wind rule applies.
constexpr real kLightWindCentre = 2.0f;
constexpr real kLightWindBand = 1.99f;
constexpr real kLightWindTaken = 4.0f;
// Stamps below this are a plain index; larger ones carry a date.
constexpr double kDateStampFrom = 100000000.0;
// Start of each column's search for its shallowest depth (m): deeper than any column.
constexpr real kNoColumnDepth = 999.0f;
// A sea grown from the wind starts its frequencies at this one (Hz): lower ones are
// dropped, or it is put in front.
constexpr real kWindSeaFirstFreq = 0.1f;
// Peak frequency of an empty spectrum whose peak lies above its first frequency (Hz).
constexpr real kNoSeaPeakFreq = 0.04f;
// Without a nested boundary, a sea below this height (m) under wind also starts as a
// wind sea.
constexpr real kWindSeaStartHeight = 0.02f;
// Fast mode works on spectra of this many direction bins (5 degrees each over the half
// plane); a narrow sea keeps a window of kFastWindow of them.
constexpr int kFastBins = 35;
constexpr int kFastWindow = 7;
// Keeps the mean and spread of the directions finite for an empty spectrum.
constexpr real kEnergyGuard = 0.000001f;
// Directional spread (rad) below which a sea is narrow.
constexpr real kNarrowSpread = 0.2f;
// Below this summed density (m^2 s/rad) a spectrum is empty and is seeded.
constexpr real kEmptySpectrum = 0.0001f;
// Seed frequency of an empty spectrum: kSeedFreqPerGU g / U (Hz), at most kSeedFreqMax.
constexpr real kSeedFreqMax = 0.36f;
constexpr real kSeedFreqPerGU = 0.9f;
// A height cap below this (m) is no cap: the first incident height sets it.
constexpr real kNoCap = 0.0001f;

void widths(const Array1<real>& f, Array1<real>& df, int n) { frequency_widths(f, df, n); }

std::vector<std::string> real_list(const std::string& label, const Array1<real>& v, int from, int to,
                                   real scale = 1.0f) {
  std::string s = " " + label;
  for (int k = from; k <= to; ++k) s += " " + free_real(v(k) / scale);
  return {s};
}

void apply_wind_rule(real& ws) {
  if (std::fabs(ws - kLightWindCentre) < kLightWindBand) ws = kLightWindTaken;
}

// Direction bin of a position in bin widths, truncated. A wind direction from a spectrum
// header may be any finite number (and a mean over overflowing energies NaN): held within
// a million bins, where it still converts; callers clamp to their own range.
int bin_of(real x) {
  constexpr int kMostBins = static_cast<int>(kBinShiftLimit);
  if (!(x > -kBinShiftLimit)) return -kMostBins;
  if (!(x < kBinShiftLimit)) return kMostBins;
  return static_cast<int>(x);
}

}  // namespace

void read_spectrum_header_start(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  if (w.opt.ibnd != WaveBoundary::spectrum) open_nested_input(m);
  ftext::TextInFile& f = w.in_units[8];
  if (!f.open(w.files.spec)) diag_print_error(m.diag, {"Could not open the spectrum file " + w.files.spec});
  {
    ftext::FreeRecord r(f);
    need(m, r, f, w.wm_nf, "the number of frequencies");
    need(m, r, f, w.wm_nd, "the number of direction bins");
    if (w.opt.ibnd != WaveBoundary::spectrum) {
      // Nested input: points per time step and the parent's grid orientation.
      w.wm_npts = 1;
      int st = r.read(w.wm_npts);
      if (st == ftext::kReadOk) st = r.read(w.wm_nest_azimuth);
      if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), "the header of the nested spectrum file");
    }
  }
  if (w.wm_nf > 50) {
    say_echo(m, free_record({"ERROR: Number of input frequencies ", w.wm_nf, "  is larger than then maximum value of ", 50}));
    say(m, "  Press any key to continue");
    wait_key(m);
    throw RunStop{1};
  }
  if (w.opt.ibnd != WaveBoundary::spectrum) check_nested_header(m, f.name(), f.line());
  if (w.wm_nd > 50)
    stop(m, {free_record({"ERROR: Number of input direction bins ", w.wm_nd, "  is larger than the maximum value of ", 50}),
             free_record({"File ", w.files.spec, ", line ", f.line()})});
  if (w.wm_nf < 2 || w.wm_nd < 1)
    diag_print_error(m.diag, {"The spectrum file needs at least 2 frequencies and 1 direction bin: " + w.files.spec,
                              "  Line " + std::to_string(f.line()) + ": " + std::to_string(w.wm_nf) + " frequencies, " +
                                  std::to_string(w.wm_nd) + " bins"});
  const int nfa = w.wm_nf + 4;
  w.nf_alloc = nfa;
  for (Array1<real>* a : {&w.wm_freq_in, &w.wm_freq, &w.wm_df, &w.wm_s1d}) a->assign(nfa, 0.0f);
  const int nda = w.wm_nd + 1;
  for (Array1<real>* a : {&w.wm_theta, &w.wm_cosd, &w.wm_sind, &w.wm_wsea_weight}) a->assign(nda, 0.0f);
  w.wm_ein.assign(nfa, nda, 0.0f);
  const int ncells = w.opt.nobs + std::max(0, w.opt.inest);
  if (ncells > 0)
    w.wm_cellspec.assign(ncells, nfa, nda, 0.0f);
  else
    w.wm_cellspec = Array3<real>();
  {
    ftext::FreeRecord r(f);
    for (int i = 1; i <= w.wm_nf; ++i) need(m, r, f, w.wm_freq_in(i), "the frequencies");
    // The dispersion relation divides by the frequency and the bin widths come from the
    // spacing: a frequency of 0 or less, or one not above the one before, gives NaN energies.
    for (int i = 1; i <= w.wm_nf; ++i) {
      const real fi = w.wm_freq_in(i);
      if (!(fi > 0.0f) || (i > 1 && !(fi > w.wm_freq_in(i - 1))))
        diag_print_error(m.diag, {"Invalid frequencies in the spectrum file " + w.files.spec,
                                  "  Line " + std::to_string(r.line()) + ": frequency " + std::to_string(i) + " is " +
                                      free_real(fi) + "; frequencies must be positive and increasing"});
    }
  }
  // Work storage of the propagation, sized once for the grid and the spectrum.
  const int n = w.nalloc, nd = w.wm_nd;
  w.row_spec.assign(n, nfa, nda);
  w.row_spec_prev.assign(n, nfa, nda);
  w.row_k.assign(n, nfa, nda);
  for (Array2<real>* a : {&w.row_act, &w.row_sig, &w.prev_sig, &w.act_copy}) a->assign(n, nda, 0.0f);
  w.node_c.assign(n + 2, 2 * nda, 0.0f);
  w.node_cg.assign(n + 2, 2 * nda, 0.0f);
  w.still_row.assign(nfa, n + 2);
  w.still_node.assign(nfa, n + 2);
  w.still_omega.assign(nfa, ~0u);
  w.cell_kin.assign(n + 2);
  w.cell_break.assign(n + 2);
  w.fspec.assign(n, nfa, 0.0f);
  const std::size_t unknowns = static_cast<std::size_t>(n) * nd;
  w.sys.sol.assign(unknowns + 1, 0.0f);
  w.sys.work.assign(unknowns + 1, 0.0f);
}

void clear_pass(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.wm_ein.fill(0.0f);
  w.wm_freq.fill(0.0f);
  for (int i = 1; i <= w.wm_nf; ++i) w.wm_freq(i) = w.wm_freq_in(i);
  w.wm_nfw = w.wm_nf;
  w.wm_ndw = w.wm_nd;
  w.wm_dir_first = 1;
  w.wm_dir_last = w.wm_nd;
  w.wm_fast = WaveFastMode::full;
  w.am = (w.wm_nd + 1) / 2;
  w.iprp_pass = w.opt.iprp;
  w.wm_bnd_factor.fill(1.0f);
  w.wm_bnd_offset.fill(0.0f);
  w.wm_cellspec.fill(0.0f);
  say(m, " ");
  say(m, free_record({"inside time loop, itms = ", w.itms}));
  say(m, " ");
  echo_only(m, free_record({"inside time loop, itms = ", w.itms}));
}

// The result fields of the pass are cleared once its spectrum is known to exist, so
// that the record keeps the last spectrum's results after the end of the file.
void clear_pass_results(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  w.wm_celltype.fill(WaveCellType::open);
  w.wm_colmin.fill(kNoColumnDepth);
  w.wm_col_struct = 9999;
  for (Array2<real>* f : {&w.wm_dissip, &w.wm_sxx, &w.wm_syy, &w.wm_sxy, &w.wm_celer, &w.wm_mud, &w.wm_dsxx_dx,
                          &w.wm_dsxy_dx, &w.wm_dsxy_dy, &w.wm_dsyy_dy})
    f->fill(0.0f);
  w.wm_ibr.fill(0);
  w.wm_s1d.fill(0.0f);
  if (w.ipass < 2) {
    w.wm_struct_met = false;
    for (Array2<real>* f : {&w.wm_uloc, &w.wm_vloc, &w.wm_wxloc, &w.wm_wyloc, &w.wm_hswell, &w.wm_tswell,
                            &w.wm_dswell, &w.wm_hsea, &w.wm_tsea, &w.wm_dsea, &w.wm_forcex, &w.wm_forcey})
      f->fill(0.0f);
  }
}

void split_stamp(WaveModelRecord& w, double stamp) {
  // A stamp read from a spectrum file may be any finite number: one beyond the 12 digits
  // of a date is held where its parts still convert.
  stamp = std::clamp(stamp, -kStampLimit, kStampLimit);
  if (stamp < kDateStampFrom) {
    w.wm_spec_lead = 0;
    w.wm_spec_index = static_cast<long long>(stamp);
  } else {
    w.wm_spec_lead = static_cast<long long>(stamp / kStampSplit);
    w.wm_spec_index = static_cast<long long>(std::fmod(stamp, kStampSplit));
  }
}

bool read_spectrum(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  ftext::TextInFile& f = w.in_units[8];
  // Plain header: stamp, wind speed, wind direction, peak frequency, water level.
  auto header = [&]() {
    ftext::FreeRecord r(f);
    double stamp = w.stamp;
    real ws = w.wm_wind_speed, wd = w.wm_wind_dir, fpk = w.wm_fpeak, tide = w.wm_tide;
    const int st = r.read(stamp);
    if (st == ftext::kReadMissing) return false;
    if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), "the header of a spectrum");
    need(m, r, f, ws, "the header of a spectrum");
    need(m, r, f, wd, "the header of a spectrum");
    need(m, r, f, fpk, "the header of a spectrum");
    need(m, r, f, tide, "the header of a spectrum");
    w.stamp = stamp;
    w.wm_wind_speed = ws;
    w.wm_wind_dir = wd;
    w.wm_fpeak = fpk;
    w.wm_tide = tide;
    return true;
  };
  if (w.opt.ibnd != WaveBoundary::spectrum) {
    if (!read_nested_header(m)) return false;
  } else if (header()) {
    split_stamp(w, w.stamp);
  } else if (m.run_mode == RunMode::wave_inline) {
    // Inside a flow run the spectrum file starts over; the index keeps counting.
    say(m, " ");
    say(m, " *** Reset Input Spectrum ***");
    say(m, " ");
    f.rewind();
    std::string skip;
    f.read_line(skip);
    {
      ftext::FreeRecord r(f);
      for (int i = 1; i <= w.wm_nf; ++i) need(m, r, f, w.wm_freq_in(i), "the frequencies");
    }
    if (!header()) {
      say(m, " end of file encountered reading boundary spectrum");
      return false;
    }
    w.wm_spec_lead = static_cast<long long>(w.stamp / kStampSplit);
    w.wm_spec_index = w.itms + static_cast<long long>(std::fmod(w.stamp, kStampSplit)) - 1;
  } else {
    return false;  // end of the spectra: silent
  }
  if (w.opt.iprp == WaveWind::none) w.wm_wind_speed = 0.0f;
  using ftext::FormatValue;
  if (w.wm_spec_lead >= 1 && w.wm_spec_index > 9999) {
    say(m, ftext::format_record("('Wave Input Index =',I8,I5)", {FormatValue(w.wm_spec_lead), FormatValue(w.wm_spec_index)})[0]);
  } else if (w.wm_spec_lead >= 1) {
    say(m, ftext::format_record("('Wave Input Index =',I7,I6)",
                                {FormatValue(w.wm_spec_lead / 10), FormatValue((w.wm_spec_lead % 10) * 100000 + w.wm_spec_index)})[0]);
  } else {
    w.wm_spec_index = std::max<long long>({(long long)w.itms, w.wm_spec_index, (long long)w.iidate});
    say(m, ftext::format_record("('Wave Input Index =',I8)", {FormatValue(w.wm_spec_index)})[0]);
  }
  say(m, " ");
  swap_back(m);
  w.imod = WaveFrameTurn::none;

  return read_energy_block(m, f);
}

bool read_energy_block(const WaveContext& m, ftext::TextInFile& f) {
  WaveModelRecord& w = m.wavemodel;
  // Energy block: all bins of frequency 1, then of frequency 2, ...
  {
    ftext::FreeRecord r(f);
    for (int i = 1; i <= w.wm_nf; ++i)
      for (int j = 1; j <= w.wm_nd; ++j) {
        const int st = r.read(w.wm_ein(i, j));
        if (st == ftext::kReadMissing) {
          say(m, " end of file encountered reading boundary spectrum");
          return false;
        }
        if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), "the energies of a spectrum");
        // An energy density is not negative: the heights are its square roots.
        if (w.wm_ein(i, j) < 0.0f) read_error(m, f.name(), r.line(), free_real(w.wm_ein(i, j)), "the energies of a spectrum");
      }
  }
  w.wm_dtheta = direction_bin_width(w, w.wm_nd);
  if (w.wm_wind_dir > 270.0f) w.wm_wind_dir -= 360.0f;
  if (w.wm_wind_dir < -270.0f) w.wm_wind_dir += 360.0f;
  widths(w.wm_freq, w.wm_df, w.wm_nf);
  real sum = 0.0f;
  for (int j = 1; j <= w.wm_nd; ++j)
    for (int i = 1; i <= w.wm_nf; ++i) sum += w.wm_ein(i, j) * w.wm_df(i);
  w.wm_hs0 = kHm0PerRootM0 * std::sqrt(w.wm_dtheta * sum);
  return true;
}

namespace {

// Wind rule and the start of a weak sea: a sea too low to propagate but under a wind
// takes its frequencies from kWindSeaFirstFreq up.
void start_weak_sea(WaveModelRecord& w, real hs0) {
  const WaveOptions& o = w.opt;
  real& ws = w.wm_wind_speed;
  auto wind_sea_start = [&]() {
    const int nf = w.wm_nf;
    int k = 1;
    bool found = false;
    for (int i = 1; i <= nf; ++i)
      if (w.wm_freq(i) >= kWindSeaFirstFreq) {
        k = i;
        found = true;
        break;
      }
    if (!found) k = 1;
    if (k > 1) {
      for (int i = 1; i <= nf - k + 1; ++i) w.wm_freq(i) = w.wm_freq(i + k - 1);
      w.wm_nfw = nf - k + 1;
    }
    if (w.wm_freq(1) != kWindSeaFirstFreq) {
      // All frequencies are kept: the list has room for one more in front.
      for (int i = w.wm_nfw; i >= 1; --i) w.wm_freq(i + 1) = w.wm_freq(i);
      w.wm_freq(1) = kWindSeaFirstFreq;
      w.wm_nfw += 1;
    }
    widths(w.wm_freq, w.wm_df, w.wm_nfw);
    if (hs0 < kNoSeaHeight) apply_wind_rule(ws);
  };
  if (hs0 < kNoSeaHeight) {
    if (w.wm_fpeak > w.wm_freq(1)) w.wm_fpeak = kNoSeaPeakFreq;
    if (o.ibnd > WaveBoundary::spectrum)
      apply_wind_rule(ws);
    else if (ws >= kCalmWind)
      wind_sea_start();
    else
      apply_wind_rule(ws);
  } else if (o.ibnd <= WaveBoundary::spectrum && hs0 < kWindSeaStartHeight && ws >= kCalmWind) {
    wind_sea_start();
  }
  if (o.iview > WaveView::half) apply_wind_rule(ws);
}

// Fast mode on a spectrum of kFastBins directions: a narrow sea without wind keeps a
// window of kFastWindow bins around its mean direction, raised to the incident height;
// any other sea is summed into groups of 7 bins (5 in calm air).
void fast_mode(const WaveContext& m, real hs0) {
  WaveModelRecord& w = m.wavemodel;
  const real ws = w.wm_wind_speed;
  say(m, " ********************** ");
  say(m, " * FAST MODE SELECTED * ");
  say(m, " ********************** ");
  real s[kFastBins + 1] = {};
  real t = 0.0f;
  for (int j = 1; j <= kFastBins; ++j) {
    for (int i = 1; i <= w.wm_nfw; ++i) s[j] += w.wm_ein(i, j);
    t += s[j];
  }
  real mean = 0.0f, sq = 0.0f;
  for (int j = 1; j <= kFastBins; ++j) {
    const real th = static_cast<real>(j) * w.wm_dtheta - w.pi2;
    mean += s[j] * th;
    sq += s[j] * th * th;
  }
  mean = mean / (kEnergyGuard + t);
  const real sigma = std::sqrt(std::fabs(sq / (kEnergyGuard + t) - mean * mean));
  if (sigma < kNarrowSpread && ws < kCalmWind) {
    int k = std::max(1, bin_of((w.pi2 + mean) / w.wm_dtheta));
    int first, last;
    if (std::abs(k - 18) >= kFastWindow) {
      if (k <= 10) {
        first = k;
        last = k + kFastWindow - 1;
      } else {
        first = k - (kFastWindow - 1);
        last = k;
      }
    } else {
      last = std::min(std::max(k - 3, 1) + kFastWindow - 1, kFastBins);
      first = last - (kFastWindow - 1);
    }
    w.wm_dir_first = first;
    w.wm_dir_last = last;
    w.wm_fast = WaveFastMode::window;
    say(m, free_record({"New Bin Indices =", first, last}));
    real sum = 0.0f;
    for (int j = first; j <= last; ++j)
      for (int i = 1; i <= w.wm_nfw; ++i) sum += w.wm_ein(i, j) * w.wm_df(i);
    const real hw = kHm0PerRootM0 * std::sqrt(w.wm_dtheta * sum);
    if (hw > kNoSeaHeight) {
      const real r = (hs0 / hw) * (hs0 / hw);
      for (int j = first; j <= last; ++j)
        for (int i = 1; i <= w.wm_nfw; ++i) w.wm_ein(i, j) *= r;
    }
  } else {
    const int np = ws >= kCalmWind ? 7 : 5;
    const int gsz = kFastBins / np;
    const int nfa = w.wm_ein.size1();
    for (int j = 1; j <= kFastBins; ++j) {
      const int jp = (j - 1) / gsz + 1;
      for (int i = 1; i <= nfa; ++i)
        w.wm_ein(i, jp) = ((j - 1) % gsz == 0) ? w.wm_ein(i, j) : w.wm_ein(i, jp) + w.wm_ein(i, j);
    }
    const real scale = static_cast<real>(np + 1) / static_cast<real>(kFastBins + 1);
    for (int i = 1; i <= nfa; ++i)
      for (int j = 1; j <= w.wm_ein.size2(); ++j) w.wm_ein(i, j) *= scale;
    w.wm_dir_last = np;
    w.wm_ndw = np;
    w.wm_fast = WaveFastMode::grouped;
    w.wm_dtheta = direction_bin_width(w, np);
    say(m, free_record({"New Total Direction Bins =", np}));
    w.am = (np + 1) / 2;
  }
}

// Directions of the working bins, and their cosines and sines.
void angle_tables(WaveModelRecord& w) {
  const real offset = w.opt.iview <= WaveView::half ? w.pi2 : w.pi2 + w.wm_dtheta / 2.0f;
  for (int j = 1; j <= w.wm_dir_last; ++j) {
    w.wm_theta(j) = static_cast<real>(j) * w.wm_dtheta - offset;
    w.wm_cosd(j) = std::cos(w.wm_theta(j));
    w.wm_sind(j) = std::sin(w.wm_theta(j));
  }
}

// An empty spectrum gets one seed value in its middle bin, at the first frequency above
// the seed frequency of the wind (kSeedFreqPerGU g / U Hz, at most kSeedFreqMax).
void seed_empty_spectrum(WaveModelRecord& w) {
  const real ws = w.wm_wind_speed;
  real sum = 0.0f;
  for (int j = w.wm_dir_first; j <= w.wm_dir_last; ++j)
    for (int i = 1; i <= w.wm_nfw; ++i) sum += w.wm_ein(i, j);
  if (!(sum < kEmptySpectrum)) return;
  w.wm_fseed = ws > 0.0f ? std::min(kSeedFreqMax, kSeedFreqPerGU * w.g / ws) : kSeedFreqMax;
  int k = w.wm_nfw;
  for (int i = 1; i <= w.wm_nfw; ++i)
    if (w.wm_freq(i) > w.wm_fseed) {
      k = i;
      break;
    }
  w.wm_ein(k, (w.wm_dir_first + w.wm_dir_last) / 2) = kSeedEnergy;
}

// The direction of the most energetic bin (the first bin's when all are empty).
void peak_direction(WaveModelRecord& w) {
  real best = 0.0f;
  int jb = 1;
  bool any = false;
  for (int j = w.wm_dir_first; j <= w.wm_dir_last; ++j) {
    real s = 0.0f;
    for (int i = 1; i <= w.wm_nfw; ++i) s += w.wm_ein(i, j);
    if (s > best) {
      best = s;
      jb = j;
      any = true;
    }
  }
  w.wm_theta_peak = w.wm_theta(any ? jb : 1);
}

// Frequency widths, the incident height and its cap: a nested boundary always takes the
// cap, any other sea only when above it; the first spectrum without a cap sets it.
void cap_incident_height(WaveModelRecord& w) {
  widths(w.wm_freq, w.wm_df, w.wm_nfw);
  real sum = 0.0f;
  for (int j = w.wm_dir_first; j <= w.wm_dir_last; ++j)
    for (int i = 1; i <= w.wm_nfw; ++i) sum += w.wm_ein(i, j) * w.wm_df(i);
  const real h = kHm0PerRootM0 * std::sqrt(w.wm_dtheta * sum);
  w.wm_hs0 = h;
  if (w.wm_hs_cap < kNoCap) w.wm_hs_cap = h;
  if ((w.opt.ibnd > WaveBoundary::spectrum || h > w.wm_hs_cap) && h > 0.0f) {
    const real r = (w.wm_hs_cap / h) * (w.wm_hs_cap / h);
    for (int j = w.wm_dir_first; j <= w.wm_dir_last; ++j)
      for (int i = 1; i <= w.wm_nfw; ++i) w.wm_ein(i, j) *= r;
    w.wm_hs0 = w.wm_hs_cap;
  }
}

}  // namespace

bool prepare_directions(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const real hs0 = w.wm_hs0;
  start_weak_sea(w, hs0);
  if (w.iprp_pass == WaveWind::fast && w.wm_nd == kFastBins) fast_mode(m, hs0);
  angle_tables(w);
  seed_empty_spectrum(w);
  // A nested boundary: the parent's further points, the boundary factors and offsets, and
  // the rotation onto the child's axes.
  if (w.opt.ibnd > WaveBoundary::spectrum && !nested_boundary(m)) return false;
  peak_direction(w);
  cap_incident_height(w);
  return true;
}

namespace {

// Coefficients of the final incident spectrum.
// Incident heights below this (m) count as no incident sea.
constexpr real kNoIncidentHeight = 0.0001f;
// From this wind (m/s) breaking takes the fraction-of-breaking form.
constexpr real kBreakingFormWind = 10.0f;
// Peak angular frequency of the wind sea: 0.9 g / U (rad/s), at most 2 pi.
constexpr real kWindSeaOmega = 0.9f;
// Directional weight of the wind sea's saturation level, times g / pi and cos^4 of the
// half angle to the wind.
constexpr real kWindSeaWeight = 0.0002666f;
// A sea below this height (m) under wind starts from a fully developed wind sea whose peak
// frequency is 3 omega_w / 2 pi, at most kWindSeaSeedFreqMax (Hz), scaled by kWindSeaSeed.
constexpr real kWindSeaSeedHeight = 0.05f;
constexpr real kWindSeaSeedFreqMax = 0.33f;
constexpr real kWindSeaSeedFreqFactor = 3.0f;
constexpr real kWindSeaSeed = 2000.0f;
// Pierson-Moskowitz shape constant and the cap of its exponent (as in the source terms).
constexpr real kPmShapeSeed = 0.74f;
constexpr real kPmExpCap = 10.0f;
// Spectra of this many frequencies or more, with a second width of at most
// kRegroupMaxWidth (Hz), are regrouped in threes.
constexpr int kRegroupFrequencies = 18;
constexpr real kRegroupMaxWidth = 2.0f;
// A wind of this speed (m/s) adds a frequency below the first when that lies above
// kLowTailMinFreq (Hz) and the new one above kLowTailFloor (Hz).
constexpr real kLowTailWind = 25.0f;
constexpr real kLowTailFloor = 0.001f;
constexpr real kLowTailMinFreq = 0.1f;
// Without wind, frequencies whose energy is below this share of the peak's are folded into
// the peak.
constexpr real kTailShare = 0.05f;
// A strong wind (m/s) can raise an incident sea (of more than kInflateMinHeight m) to the
// wind's own height cos(dtheta) |sin(theta_w)| U^1.5 / sqrt(g fp) / 17.8, and the boundary
// cells take (d / dmax)^0.25 of it.
constexpr real kInflateWind = 5.0f;
constexpr real kInflateMinHeight = 0.01f;
constexpr real kInflateWindExp = 1.5f;
constexpr real kInflateDivisor = 17.8f;
constexpr real kInflateDepthExp = 0.25f;
// Significant period over the peak period.
constexpr real kPeakToSignificant = 1.05f;
// Deep-water wave length per squared period: g / 2 pi (m/s^2).
constexpr real kDeepLengthPerT2 = 1.56f;

// The peak of the one-dimensional spectrum and the peak frequency as the phases leave them.
struct SpectrumPeak {
  int kp = 1;     ///< peak frequency index
  real smax = 0;  ///< one-dimensional energy at the peak
  real fp = 0;    ///< peak frequency (Hz)
};

// The one-dimensional spectrum s1d(k) = sum over bins of e(k, m).
void one_dimensional_spectrum(WaveModelRecord& w) {
  for (int k = 1; k <= w.wm_nfw; ++k) {
    w.wm_s1d(k) = 0.0f;
    for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm) w.wm_s1d(k) += w.wm_ein(k, mm);
  }
}

// The console line of the one-dimensional spectrum over frequencies from..to, against the peak.
std::string normalized(const WaveModelRecord& w, real smax, int from, int to) {
  std::string s = " Normalized 1-D spec =";
  for (int k = from; k <= to; ++k) s += " " + free_real(smax > 0.0f ? w.wm_s1d(k) / smax : 0.0f);
  return s;
}

// A. A calm sea is seeded with a little energy at the highest frequency, in the wind's bin
// under wind; returns the peak frequency.
real seed_spectrum(WaveModelRecord& w, real thw) {
  if (!(w.wm_hs0 < kNoIncidentHeight)) return w.wm_fpeak;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  int seed = (jd1 + jd2) / 2;
  if (w.wm_wind_speed >= kCalmWind)
    seed = std::clamp(bin_of((thw + w.pi2) / w.wm_dtheta), jd1, jd2);
  else
    seed = w.am;
  w.wm_ein(w.wm_nfw, seed) = kSeedEnergy;
  return w.wm_fpeak = w.wm_freq(w.wm_nfw);
}

// B. The one-dimensional spectrum, its peak, and its summary on the console.
SpectrumPeak spectrum_peak(const WaveContext& m, real fp) {
  WaveModelRecord& w = m.wavemodel;
  one_dimensional_spectrum(w);
  SpectrumPeak p;
  p.fp = fp;
  for (int k = 1; k <= w.wm_nfw; ++k)
    if (w.wm_s1d(k) > p.smax) {
      p.smax = w.wm_s1d(k);
      p.kp = k;
    }
  const std::vector<std::string> lines = {free_record({"Total frequency bin =", w.wm_nfw}),
                                          real_list("exist frequency bin =", w.wm_freq, 1, w.wm_nfw)[0],
                                          normalized(w, p.smax, 1, w.wm_nfw),
                                          free_record({"Peak Index=", p.kp, p.fp, w.wm_freq(p.kp)})};
  for (const std::string& l : lines) {
    say(m, l);
    if (m.steer_count == 1) echo_only(m, l);
  }
  return p;
}

// D. The wind sea: its peak angular frequency and directional weights, and for a low
// incident sea a fully developed wind sea as the spectrum (thw: wind direction, thw2 the
// wind's bin reference).
void wind_sea(WaveModelRecord& w, real thw, real thw2) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  const real g = w.g, ws = w.wm_wind_speed;
  Array1<real>& fq = w.wm_freq;
  w.wm_wsea_omega = std::min(w.twopi, kWindSeaOmega * g / ws);
  for (int mm = jd1; mm <= jd2; ++mm) {
    const real c = std::cos((static_cast<real>(mm) * w.wm_dtheta - thw2) / 2.0f);
    w.wm_wsea_weight(mm) = (kWindSeaWeight * g / w.pi) * c * c * c * c;
  }
  if (!(w.wm_hs0 < kWindSeaSeedHeight && w.wm_nfw >= 2)) return;
  const real r = std::min(kWindSeaSeedFreqMax, kWindSeaSeedFreqFactor * w.wm_wsea_omega / w.twopi);
  for (int k = 1; k <= w.wm_nfw; ++k) {
    const real sg = w.twopi * fq(k);
    const real q = r / fq(k);
    const real p = std::exp(kPmShapeSeed * std::min(kPmExpCap, q * q * q * q)) * std::pow(sg, 5.0f) / w.wm_dtheta /
                   (fq(w.wm_nfw) - fq(w.wm_nfw - 1));
    for (int mm = jd1; mm <= jd2; ++mm)
      if (std::fabs(static_cast<real>(mm) * w.wm_dtheta - w.pi2 - (thw + w.wm_dtheta) / 2.0f) < w.pi2)
        w.wm_ein(k, mm) = kWindSeaSeed * g * w.wm_wsea_weight(mm) / p;
  }
}

// The console summary of a new frequency set (count, frequencies, normalized spectrum and
// peak); with boundary spectra the peak frequency follows the new peak.
void say_new_frequencies(const WaveContext& m, SpectrumPeak& p, const char* count_label, const char* freq_label) {
  WaveModelRecord& w = m.wavemodel;
  const int n = w.wm_nfw;
  say(m, " ");
  say(m, free_record({count_label, n}));
  say(m, real_list(freq_label, w.wm_freq, 1, n)[0]);
  say(m, normalized(w, p.smax, 1, n));
  say(m, free_record({"New Peak Index=", p.kp, w.wm_freq(p.kp)}));
  if (w.opt.ibnd > WaveBoundary::spectrum) p.fp = w.wm_fpeak = w.wm_freq(p.kp);
}

// E. Narrow frequencies regrouped in threes around the peak (weighted by their widths).
void regroup_in_threes(const WaveContext& m, SpectrumPeak& p) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  Array2<real>& e = w.wm_ein;
  Array1<real>& fq = w.wm_freq;
  Array1<real>& s1 = w.wm_s1d;
  if (!(w.wm_nfw >= kRegroupFrequencies && w.wm_df(2) <= kRegroupMaxWidth)) return;
  const int nfw = w.wm_nfw;
  int& kp = p.kp;
  int c0 = kp % 3;
  if (c0 == 0) {
    for (int mm = jd1; mm <= jd2; ++mm) e(2, mm) += e(1, mm);
    s1(2) += s1(1);
    c0 = 3;
  }
  const int ng = (nfw - c0 + 3) / 3;
  auto wd = [&](int k) { return (fq(k + 1) - fq(k - 1)) / 2.0f; };
  real wr = 0, w3 = 1;
  int last_c = c0;
  for (int n = 1; n <= ng; ++n) {
    const int c = c0 + 3 * (n - 1);
    last_c = c;
    if (c == 1) {
      s1(n) = (s1(1) + s1(2)) / 3.0f;
      for (int mm = jd1; mm <= jd2; ++mm) e(n, mm) = (e(1, mm) + e(2, mm)) / 3.0f;
      fq(n) = fq(1);
    } else if (c == nfw) {
      s1(n) = (s1(c - 1) + s1(c)) / 3.0f;
      for (int mm = jd1; mm <= jd2; ++mm) e(n, mm) = (e(c - 1, mm) + e(c, mm)) / 3.0f;
      fq(n) = fq(c);
    } else {
      const real wc = wd(c);
      const real wl = c == 2 ? wc : wd(c - 1);
      wr = c + 1 < nfw ? wd(c + 1) : wc;
      w3 = wl + wc + wr;
      s1(n) = (wl * s1(c - 1) + wc * s1(c) + wr * s1(c + 1)) / w3;
      for (int mm = jd1; mm <= jd2; ++mm) e(n, mm) = (wl * e(c - 1, mm) + wc * e(c, mm) + wr * e(c + 1, mm)) / w3;
      fq(n) = fq(c);
    }
    if (c == kp) {
      kp = n;
      p.smax = s1(n);
    }
  }
  if (last_c == nfw - 2) {
    s1(ng) += wr * s1(nfw) / w3;
    for (int mm = jd1; mm <= jd2; ++mm) e(ng, mm) += wr * e(nfw, mm) / w3;
  }
  w.wm_nfw = ng;
  kp = std::min(ng, kp);
  say_new_frequencies(m, p, "New group total frequency bin =", "New group fixed frequency bin =");
}

// F. Wind tail bins: a frequency above the last with half its energy, and under a very
// strong wind one below the first.
void wind_tail_bins(const WaveContext& m, SpectrumPeak& p) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  Array2<real>& e = w.wm_ein;
  Array1<real>& fq = w.wm_freq;
  Array1<real>& s1 = w.wm_s1d;
  const int n = w.wm_nfw;
  for (int mm = jd1; mm <= jd2; ++mm) e(n + 1, mm) = e(n, mm) / 2.0f;
  fq(n + 1) = 2.0f * fq(n) - fq(n - 1);
  s1(n + 1) = s1(n) / 2.0f;
  w.wm_nfw = n + 1;
  const real f0 = 2.0f * fq(1) - fq(2);
  if (w.wm_wind_speed >= kLowTailWind && f0 > kLowTailFloor && fq(1) > kLowTailMinFreq) {
    for (int k = w.wm_nfw; k >= 1; --k) {
      fq(k + 1) = fq(k);
      s1(k + 1) = s1(k);
      for (int mm = jd1; mm <= jd2; ++mm) e(k + 1, mm) = e(k, mm);
    }
    fq(1) = f0;
    s1(1) = 0.0f;
    for (int mm = jd1; mm <= jd2; ++mm) e(1, mm) = 0.0f;
    p.kp += 1;
    w.wm_nfw += 1;
  }
  say_new_frequencies(m, p, "Final total frequency bin =", "Final fixed frequency bin =");
}

// Without wind: the weak tails on both sides of the peak are folded into the peak and the
// frequencies kept are moved to the front.
void truncate_tails(const WaveContext& m, SpectrumPeak& p) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  Array2<real>& e = w.wm_ein;
  Array1<real>& fq = w.wm_freq;
  Array1<real>& df = w.wm_df;
  Array1<real>& s1 = w.wm_s1d;
  int& kp = p.kp;
  real low = 0.0f, high = 0.0f;
  int k1 = kp - 1;
  for (int k = 1; k <= kp - 2; ++k) {
    if (s1(k) / p.smax > kTailShare) {
      k1 = k;
      break;
    }
    const real q = df(k) / df(kp);
    for (int mm = jd1; mm <= jd2; ++mm) e(kp, mm) += q * e(k, mm);
    low += q * s1(k);
  }
  if (k1 == kp) k1 = kp - 1;
  k1 = std::max(k1, 1);
  p.smax += low;
  int k2 = w.wm_nfw;
  bool tested = false;
  for (int k = w.wm_nfw; k >= kp + 2; --k) {
    tested = true;
    if (s1(k) / p.smax > kTailShare) {
      k2 = k;
      break;
    }
    const real q = df(k) / df(kp);
    for (int mm = jd1; mm <= jd2; ++mm) e(kp, mm) += q * e(k, mm);
    high += q * s1(k);
    k2 = kp + 1;
  }
  if (!tested) k2 = w.wm_nfw;
  if (k2 == kp) k2 = kp + 1;
  k2 = std::min(k2, w.wm_nfw);
  p.smax += high;
  s1(kp) = p.smax;
  const int n = k2 - k1 + 1;
  if (!(n < w.wm_nfw)) {
    say(m, " NO CHANGE OF INPUT SPECTRUM");
    return;
  }
  say(m, " ");
  say(m, free_record({"Renew frequency bin =", n}));
  say(m, real_list("Write frequency bin =", fq, k1, k2)[0]);
  say(m, normalized(w, p.smax, k1, k2));
  say(m, free_record({"New Peak Index=", kp - k1 + 1, fq(kp)}));
  if (w.opt.ibnd > WaveBoundary::spectrum) p.fp = w.wm_fpeak = fq(kp);
  real et = 0.0f;
  for (int mm = jd1; mm <= jd2; ++mm)
    for (int k = k1; k <= k2; ++k) et += e(k, mm) * df(k);
  say(m, free_record({"Truncated 4*sqrt(E) =", kHm0PerRootM0 * std::sqrt(w.wm_dtheta * et), "m"}));
  kp = kp - k1 + 1;
  w.wm_nfw = n;
  if (k1 > 1)
    for (int k = 1; k <= n; ++k) {
      fq(k) = fq(k + k1 - 1);
      df(k) = df(k + k1 - 1);
      s1(k) = s1(k + k1 - 1);
      for (int mm = jd1; mm <= jd2; ++mm) e(k, mm) = e(k + k1 - 1, mm);
    }
}

// G. Bin energies (densities times bin and frequency widths), the incident height and the
// sums of their direction cosines and sines.
void bin_energies(const WaveContext& m, real& sc, real& ss) {
  WaveModelRecord& w = m.wavemodel;
  Array2<real>& e = w.wm_ein;
  widths(w.wm_freq, w.wm_df, w.wm_nfw);
  real et = 0;
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int k = 1; k <= w.wm_nfw; ++k) {
      e(k, mm) *= w.wm_dtheta * w.wm_df(k);
      et += e(k, mm);
      sc += e(k, mm) * w.wm_cosd(mm);
      ss += e(k, mm) * w.wm_sind(mm);
    }
  w.wm_hs0 = kHm0PerRootM0 * std::sqrt(et);
  say(m, " ");
  say(m, free_record({"Check 4*sqrt(E) =", w.wm_hs0, "m"}));
}

// H. Inflation of the incident wave under a strong wind (mean direction atan2(ss, sc)).
void inflate_under_strong_wind(const WaveContext& m, real thw, real fp, real sc, real ss) {
  WaveModelRecord& w = m.wavemodel;
  const real ws = w.wm_wind_speed;
  Array2<real>& e = w.wm_ein;
  if (!(w.hs_orig > kInflateMinHeight && w.opt.ibnd == WaveBoundary::spectrum && ws >= kInflateWind)) return;
  const real thm = std::atan2(ss, sc);
  const real hw =
      std::cos(thw - thm) * std::fabs(std::sin(thw)) * std::pow(ws, kInflateWindExp) / std::sqrt(w.g * fp) / kInflateDivisor;
  if (!(hw > w.wm_hs0)) return;
  say(m, free_record({"Max Windwave(m) =", hw, "m, wind speed =", ws}));
  say(m, " *** Inflat incident wave ***");
  const real r = (hw / w.wm_hs0) * (hw / w.wm_hs0);
  for (int k = 1; k <= e.size1(); ++k)
    for (int mm = 1; mm <= e.size2(); ++mm) e(k, mm) *= r;
  w.wm_hs0 = hw;
  real dmax = 0.0f;
  for (int j = 1; j <= w.wm_nj_loc; ++j) dmax = std::max(dmax, w.wm_hloc(1, j));
  if (dmax > 0.0f)
    for (int j = 1; j <= w.wm_nj_loc; ++j)
      w.wm_bnd_factor(j) *= std::pow(std::fabs(w.wm_hloc(1, j)) / dmax, kInflateDepthExp);
}

// I. Closing values: reference heights, set-up cleared, peak and significant periods, the
// deep-water length.
void closing_values(const WaveContext& m, real fp) {
  WaveModelRecord& w = m.wavemodel;
  w.hfactor = kHm0PerRootM0;
  w.wm_row_href.fill(w.wm_hs0);
  say(m, " ");
  if (w.ipass <= 1 || w.wave2_open) {
    say(m, " *** Completion of Reading Spectrum ***");
    say(m, " ");
  }
  w.wm_etaw.fill(0.0f);
  w.fp = fp;
  w.wm_tp = 1.0f / fp;
  const real ts = w.wm_tp / kPeakToSignificant;
  say(m, free_record({"TS(=TP/1.05)", ts}));
  say(m, " ");
  w.wm_l0 = kDeepLengthPerT2 * ts * ts;
}

}  // namespace

void final_spectrum(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const real ws = w.wm_wind_speed;
  const real thw = w.wm_wind_dir * w.deg2rad;
  SpectrumPeak p = spectrum_peak(m, seed_spectrum(w, thw));
  // C. Settings.
  if (p.fp == 0.0f) p.fp = w.wm_fpeak = w.wm_freq(p.kp);
  if (ws > kBreakingFormWind || w.wind_file_open) w.opt.iwvbk = WaveBreakingFormula::fraction;
  w.wm_wind_dir = thw;
  const real thw2 = thw + w.pi2 + (w.opt.iview > WaveView::half ? w.wm_dtheta / 2.0f : 0.0f);
  if (ws >= kCalmWind) {
    wind_sea(w, thw, thw2);
    regroup_in_threes(m, p);
    wind_tail_bins(m, p);
  } else {
    truncate_tails(m, p);
    regroup_in_threes(m, p);
  }
  real sc = 0, ss = 0;
  bin_energies(m, sc, ss);
  inflate_under_strong_wind(m, thw, p.fp, sc, ss);
  closing_values(m, p.fp);
}

}  // namespace qel::wm
