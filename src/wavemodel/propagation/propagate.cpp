// Propagation driver: the forward march over the columns of the local grid with its
// limiters and multi-column steps, the wave parameters of every results column, the
// radiation stresses of a column and the wave forces.
#include "wavemodel/propagation/propagate.h"

#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "wave_formulas/formulas.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"

namespace qel::wm {

namespace {

// Coefficients of the wave parameters of a results column.
// A height above the breaking limit by more than this factor (rms against the limit) is
// capped to the limit.
constexpr real kBreakingCapMargin = 1.01f;
// A cell counts as breaking when land lies within sqrt(10) wave heights.
constexpr real kLandNearHeights2 = 10.0f;
// Heights above this (m) count in the column's average height.
constexpr real kCountedHeight = 0.005f;
// Lowest frequency that can be the peak (Hz).
constexpr real kMinPeakFrequency = 0.04f;
// Swell and sea are split at this frequency (Hz) when the peak lies above it; a peak below
// takes the next frequency into the swell up to kSeaSplitMax (Hz).
constexpr real kSwellFrequency = 0.09f;
constexpr real kSeaSplitMax = 0.11f;
// Squared significant height per zeroth moment: Hm0^2 = 16 m0.
constexpr real kHm0SqPerM0 = 16.0f;
// A swell or sea part below this energy (m^2) takes the default period (s) instead of
// its mean one.
constexpr real kTinyPartEnergy = 1e-4f;
constexpr real kEmptySwellPeriod = 10.0f;
constexpr real kEmptySeaPeriod = 1.0f;
// Guard (m^2) of the squared heights that weigh the two passes' periods.
constexpr real kMergeHeightGuard = 0.01f;
// Run-up work: heights taken above this (m); the smoothed height follows within 5 % and
// the slow one takes two thirds of the new height.
constexpr real kRunupMinHeight = 0.001f;
constexpr real kRunupSmoothBand = 0.05f;
constexpr real kRunupSlowNew = 0.6666f;
constexpr real kRunupSlowOld = 0.3333f;
// A weak incident sea (below this height, m) under wind takes the wind sea's period, from
// the steepness H / T^2 = 0.04 (m/s^2) and at least 1 s.
constexpr real kWeakSeaHeight = 0.3f;
constexpr real kWindSeaSteepness = 0.04f;
constexpr real kMinWindSeaPeriod = 1.0f;
// Reference height under wind: cells deeper than this (m) keep their own; shallower ones
// are raised by (d + 2.5) / 5 and those beside land below kRefLandDepth (m) are cleared.
constexpr real kRefDeep = 2.5f;
constexpr real kRefScale = 5.0f;
constexpr real kRefLandDepth = 0.5f;

// Coefficients of the march's step rules.
// Columns at least this deep (m) all across may be marched several at a time ...
constexpr real kDeepColumn = 25.0f;
// ... at most kMaxStepColumns under wind, and never over more than kMaxStepLength (m).
constexpr int kMaxStepColumns = 10;
constexpr real kMaxStepLength = 250.0f;
// A strong wind (m/s) limits the step by the column's least depth: one column below
// kStrongWindShallow (m) or within kStrongWindFirstColumns of the boundary, two below
// kStrongWindModerate (m), three otherwise.
constexpr real kStrongWind = 10.0f;
constexpr real kStrongWindShallow = 20.0f;
constexpr real kStrongWindModerate = 30.0f;
constexpr int kStrongWindFirstColumns = 20;
// The first lateral cell takes cell 2's wave numbers when they differ by more than 5 %.
constexpr real kLateralKTolerance = 0.05f;

// Coefficients of the set-up and run-up of a results column.
// Depth floor of the set-up slope (m): deep grids (above 1 m) and shallow ones.
constexpr real kSetupFloorDeep = 0.5f;
constexpr real kSetupFloorShallow = 0.05f;
// Cells of this depth or less (m) are dry for the set-up and the run-up.
constexpr real kSetupDry = 0.001f;
// The depth of the column before, less this part of the cell length, also floors the slope.
constexpr real kSetupSlopeDepthLoss = 0.05f;
// Largest change of set-up per column outside breaking cells (m).
constexpr real kSetupMaxStep = 0.001f;
// Breaking cells rise by a fifth of the depth lost from the column before.
constexpr real kSetupBreakingShare = 5.0f;
// Deeper than this (m) the set-up is at most kSetupDeepMax (m).
constexpr real kSetupDeepDepth = 2.0f;
constexpr real kSetupDeepMax = 0.01f;
// Before a dry cell the set-up is 0.085 times the mean height of the two columns.
constexpr real kSetupShoreFactor = 0.085f;
// Run-up: swell longer than kRunupPeriod (s) raises the run-up limit by 1.5 tanh(Tp - 3).
constexpr real kRunupPeriod = 3.0f;
constexpr real kRunupPeriodGain = 1.5f;
// Above a cell deeper than kRunupWetAhead (m) a set-up above kRunupDamped (m) is halved
// and raised by kRunupDampedAdd (m).
constexpr real kRunupWetAhead = 0.05f;
constexpr real kRunupDamped = 0.01f;
constexpr real kRunupDampedAdd = 0.005f;
// A run-up level of this or less (m) above a cell's height does not wet it.
constexpr real kRunupWetLevel = 0.001f;
// Run-up rises by a fifth of the depth and run-up height over the column before.
constexpr real kRunupRiseShare = 5.0f;
// Beach slopes below kRunupSlopeMax give a run-up factor 34 s^2.8 + 0.299; steeper ones
// (or a falling bed) just under 1.
constexpr real kRunupSlopeMax = 0.25f;
constexpr real kRunupSlopeCoef = 34.0f;
constexpr real kRunupSlopeExp = 2.8f;
constexpr real kRunupSlopeBase = 0.299f;
constexpr real kRunupSteepFactor = 0.99999f;
// A previous height above this (m) gives a growth ratio; growth past kRunupGrowth is
// brought back to kRunupGrowthKept.
constexpr real kRunupPrevHeight = 1e-6f;
constexpr real kRunupGrowth = 1.05f;
constexpr real kRunupGrowthKept = 1.1f;
// Run-up limit: the larger of the smoothed height and the smaller of 1.5 times the slow
// height and 2.3 times the sharpness height (times the swell factor).
constexpr real kRunupSlowLimit = 1.5f;
constexpr real kRunupSharpLimit = 2.3f;

// Coefficients of breakwater transmission.
// Porous breakwaters: transmission 0.64 (H / dx)^0.31 + 0.4 d0 / H, kept within 0.01 and
// 0.99; the height guard (m). The harder damping of a high sea is in wave_porous_damping.
constexpr real kPorousCoef = 0.64f;
constexpr real kPorousExp = 0.31f;
constexpr real kPorousDepthCoef = 0.4f;
constexpr real kPorousMin = 0.01f;
constexpr real kPorousMax = 0.99f;
constexpr real kPorousHeightGuard = 0.01f;

// Coefficients of bottom mounds (those of each kind in wave_mounds).
// Depth of a cell that marks no mound depth yet (m).
constexpr real kMoundUnset = 0.01f;
// Over an emerged crest, the depth follows from a relative freeboard above this.
constexpr real kMoundFreeboard = 0.5f;

// Coefficients of the radiation stresses.
// Cells of this depth or less (m) carry no stress; a mean depth of kStressMinMean (m) or
// less is replaced by the cell's own.
constexpr real kStressDry = 0.001f;
constexpr real kStressMinMean = 0.01f;
// Wave numbers above this (1/m) count.
constexpr real kStressMinK = 1e-10f;

// Coefficients of the surface roller and the wave forces.
// The roller's decay (0.025 of g R / C) and its share of the breaking dissipation (0.25),
// the floors of its source in cells longer than kRollerLongCell (m) and of C cos theta (m/s).
constexpr real kRollerDecay = 0.025f;
constexpr real kRollerShare = 0.25f;
constexpr real kRollerLongCell = 10.0f;
constexpr real kRollerMinSource = -1e-7f;
constexpr real kRollerMinSpeed = 0.5f;
// Beside land a force is capped at 0.0005 of the cell diagonal per dry neighbour.
constexpr real kShoreForceCap = 0.0005f;
constexpr real kForceGuard = 1e-10f;

// Significant heights of results column r from the moments of the column spectrum: a
// height above the breaking limit is capped (spectrum scaled), and a cell near land counts
// as breaking. Adds the heights above kCountedHeight to sum and count; returns the cell
// of the largest height.
int column_heights(WaveModelRecord& w, int r, real& sum, int& count) {
  const int nj = w.wm_nj_loc, nf = w.wm_nfw;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  ColumnSpectrum& e = w.row_spec;
  real hbig = 0.0f;
  int cbig = std::max(1, nj / 2);
  int mb = static_cast<int>((w.pi2 + 0.0f - w.wm_dtheta) / w.wm_dtheta + 1.5f);
  mb = std::clamp(mb, jd1, jd2);
  for (int j = 1; j <= nj; ++j) {
    if (w.wm_hloc(r, j) < kDryDepth) continue;
    real h = kHm0PerRootM0 * std::sqrt(std::max(w.row_m0(j), kTinyM0));
    bool capped = false;
    if (r > 1) {
      const real k = std::fabs(w.row_k(j, w.wm_kpeak, mb));
      const real hmax = wave_height_max(w.wm_hloc(r, j), 0.0f, k);
      if (h / kSqrt2 >= kBreakingCapMargin * hmax) {
        const real q = hmax / (h / kSqrt2);
        const real q2 = q * q;
        for (int mm = jd1; mm <= jd2; ++mm)
          for (int f = 1; f <= nf; ++f) e(j, f, mm) *= q2;
        h = kSqrt2 * hmax;
        w.wm_ibr(r, j) = 1;
        capped = true;
      }
    }
    if (!capped && w.wm_ibr(r, j) != 1) {
      // Land near: flagged as breaking.
      for (int rr = r; rr <= std::min(r + 3, w.wm_ni_loc) && w.wm_ibr(r, j) != 1; ++rr)
        for (int jj = std::max(j - 3, 1); jj <= std::min(j + 3, nj); ++jj) {
          if (!(w.wm_hloc(rr, jj) < kDryDepth && w.wm_celltype(rr, jj) != WaveCellType::block)) continue;
          const int di = rr - r, dj = jj - j;
          const real dist = (static_cast<real>(di) * w.wm_dx_loc(r)) * (static_cast<real>(di) * w.wm_dx_loc(r)) +
                            (static_cast<real>(dj) * w.wm_dy_loc(j)) * (static_cast<real>(dj) * w.wm_dy_loc(j));
          if (di * di + dj * dj <= 2 || kLandNearHeights2 * h * h >= std::trunc(dist)) {
            w.wm_ibr(r, j) = 1;
            break;
          }
        }
    }
    w.wm_hpass(r, j) = h;
    if (w.ipass == 1) w.wm_hcomp(r, j) = h;
    if (h > hbig) {
      hbig = h;
      cbig = j;
    }
    if (h > kCountedHeight) {
      sum += h;
      ++count;
    }
    w.row_hs(j) = h;
  }
  return cbig;
}

// Frequency spectra and direction sums of every cell, the cells side by side in memory
// (each sum still runs in bin or frequency order): fspec, the peak direction and the
// sine and cosine sums in par_ss and par_sc.
void spectra_and_direction_sums(WaveModelRecord& w) {
  const int nj = w.wm_nj_loc, nf = w.wm_nfw;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  ColumnSpectrum& e = w.row_spec;
  real* const acc = &w.par_acc(1) - 1;
  real* const best = &w.par_best(1) - 1;
  real* const dss = &w.par_ss(1) - 1;
  real* const dsc = &w.par_sc(1) - 1;
  for (int f = 1; f <= nf; ++f) {
    for (int j = 1; j <= nj; ++j) acc[j] = 0.0f;
    for (int mm = jd1; mm <= jd2; ++mm) {
      const real* ec = e.cells(f, mm) - 1;
      for (int j = 1; j <= nj; ++j) acc[j] += ec[j];
    }
    for (int j = 1; j <= nj; ++j) w.fspec(j, f) = acc[j];
  }
  for (int j = 1; j <= nj; ++j) {
    w.row_peakdir(j) = w.wm_wind_dir;
    best[j] = dss[j] = dsc[j] = 0.0f;
  }
  for (int mm = jd1; mm <= jd2; ++mm) {
    for (int j = 1; j <= nj; ++j) acc[j] = 0.0f;
    for (int f = 1; f <= nf; ++f) {
      const real* ec = e.cells(f, mm) - 1;
      for (int j = 1; j <= nj; ++j) acc[j] += ec[j];
    }
    const real th = w.wm_theta(mm), sn = w.wm_sind(mm), cs = w.wm_cosd(mm);
    for (int j = 1; j <= nj; ++j) {
      const real dm = acc[j];
      if (dm > best[j]) {
        best[j] = dm;
        w.row_peakdir(j) = th;
      }
      dss[j] += dm * sn;
      dsc[j] += dm * cs;
    }
  }
}

// The peak frequency of cell j (row_fp) and its frequency index.
int peak_frequency(WaveModelRecord& w, int j) {
  const int nf = w.wm_nfw;
  w.row_fp(j) = w.wm_freq(nf);
  real fmax = 0.0f;
  int kp = nf;
  for (int f = nf; f >= 1; --f) {
    const real ff = w.fspec(j, f);
    if (w.wm_freq(f) >= kMinPeakFrequency && ff > fmax) {
      fmax = ff;
      kp = f;
      w.row_fp(j) = w.wm_freq(f);
    }
  }
  return kp;
}

// The swell (frequencies 1..ks) and sea (ks + 1..nf) of cell j of column r with peak
// index kp: their heights and periods, merged on the second pass with the first pass's
// (whose heights are left in hs_old and hw_old). Returns ks.
int swell_and_sea(WaveModelRecord& w, int r, int j, int kp, real& hs_old, real& hw_old) {
  const int nf = w.wm_nfw;
  int ks = 0;
  if (w.row_fp(j) > kSwellFrequency) {
    ks = nf;
    for (int f = 1; f <= nf; ++f)
      if (w.wm_freq(f) > kSwellFrequency) {
        ks = f == 1 ? 0 : f;
        break;
      }
  } else {
    ks = kp;
    if (kp + 1 < nf && w.wm_freq(kp + 1) <= kSeaSplitMax) ks = kp + 1;
  }
  real es = 0.0f, ms = 0.0f, ew = 0.0f, mw = 0.0f;
  for (int f = 1; f <= nf; ++f) {
    real& e1 = f <= ks ? es : ew;
    real& m1 = f <= ks ? ms : mw;
    e1 += w.fspec(j, f);
    m1 += w.fspec(j, f) * w.wm_freq(f);
  }
  real hs = std::sqrt(kHm0SqPerM0 * es), hw = std::sqrt(kHm0SqPerM0 * ew);
  real ts = es <= kTinyPartEnergy ? kEmptySwellPeriod : es / ms, tw = ew <= kTinyPartEnergy ? kEmptySeaPeriod : ew / mw;
  hs_old = w.wm_hswell(r, j);
  hw_old = w.wm_hsea(r, j);
  if (w.ipass == 2) {
    auto merge = [](real ho, real to, real& h, real& t) {
      t = (to * ho * ho + t * h * h) / (h * h + kMergeHeightGuard + ho * ho);
      h = std::sqrt(h * h + ho * ho);
    };
    merge(hs_old, w.wm_tswell(r, j), hs, ts);
    merge(hw_old, w.wm_tsea(r, j), hw, tw);
  }
  w.wm_hswell(r, j) = hs;
  w.wm_tswell(r, j) = ts;
  w.wm_hsea(r, j) = hw;
  w.wm_tsea(r, j) = tw;
  return ks;
}

// The smoothed heights of the run-up work at cell j of column r (outside breaking).
void runup_heights(WaveModelRecord& w, int r, int j) {
  const int nf = w.wm_nfw;
  // Peak sharpness.
  real qsharp = 0.0f;
  for (int f = 1; f <= nf; ++f) qsharp += w.fspec(j, f) * w.fspec(j, f) * w.wm_freq(f) / w.wm_df(f);
  if (!(w.wm_ibr(r, j) == 0 && w.wm_hpass(r, j) > kRunupMinHeight)) return;
  const real hp = w.wm_hpass(r, j);
  const real m0 = (hp / kHm0PerRootM0) * (hp / kHm0PerRootM0);
  const real qp = 2.0f * qsharp / (m0 * m0);
  w.hq(j) = 0.5f * (hp / std::sqrt(qp) + w.hq(j));
  if (std::fabs(w.sm_a(j) - hp) < kRunupSmoothBand * w.sm_a(j)) w.sm_a(j) = 0.5f * (w.sm_a(j) + hp);
  w.sm_b(j) = kRunupSlowNew * hp + kRunupSlowOld * w.sm_b(j);
}

// Period and mean direction of cell j of column r (and the companion fields of pass 1).
void period_and_direction(WaveModelRecord& w, int r, int j) {
  const real tp = 1.0f / w.row_fp(j);
  real t = tp;
  if (!w.wm_struct_met && w.wm_hs0 < kWeakSeaHeight && w.wm_wind_speed > kCalmWind) {
    t = std::min(tp, std::max(kMinWindSeaPeriod,
                              0.5f * (std::sqrt(w.wm_hpass(r, j) / kWindSeaSteepness) + 1.0f / w.wm_freq(w.wm_nfw))));
    w.row_fp(j) = 1.0f / t;
  }
  w.wm_period(r, j) = t;
  const real ss = w.par_ss(j), sc = w.par_sc(j);
  const real th = (ss == 0.0f && sc == 0.0f) ? 0.0f : std::atan2(ss, sc);
  w.row_meandir(j) = th;
  if (w.ipass == 1) {
    w.wm_dcomp(r, j) = th;
    w.wm_tcomp(r, j) = t;
  }
  w.wm_dir(r, j) = th / (w.pi / 180.0f);
}

// Mean directions of the swell and the sea of cell j of column r (frequencies 1..ks and
// ks + 1..nf); on the second pass merged with the first pass's by their squared heights.
void swell_and_sea_directions(WaveModelRecord& w, int r, int j, int ks, real hs_old, real hw_old) {
  const int nf = w.wm_nfw;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  const ColumnSpectrum& e = w.row_spec;
  real ss_s = 0.0f, sc_s = 0.0f, ss_w = 0.0f, sc_w = 0.0f, es = 0.0f, ew = 0.0f;
  for (int mm = jd1; mm <= jd2; ++mm) {
    real ds = 0.0f, dw = 0.0f;
    for (int f = 1; f <= nf; ++f) (f <= ks ? ds : dw) += e(j, f, mm);
    ss_s += ds * w.wm_sind(mm);
    sc_s += ds * w.wm_cosd(mm);
    ss_w += dw * w.wm_sind(mm);
    sc_w += dw * w.wm_cosd(mm);
    es += ds;
    ew += dw;
  }
  auto angle = [](real y, real x) { return (y == 0.0f && x == 0.0f) ? 0.0f : std::atan2(y, x); };
  real ths = angle(ss_s, sc_s), thw = angle(ss_w, sc_w);
  if (w.ipass == 2) {
    // The first pass's direction, turned into this pass's frame, weighted by the
    // squared heights of both passes.
    auto merge = [&](real stored, real ho, real hn2, real thn) {
      const real tho = stored * w.deg2rad + w.pi;
      return angle(ho * ho * std::sin(tho) + hn2 * std::sin(thn), ho * ho * std::cos(tho) + hn2 * std::cos(thn));
    };
    ths = merge(w.wm_dswell(r, j), hs_old, kHm0SqPerM0 * es, ths);
    thw = merge(w.wm_dsea(r, j), hw_old, kHm0SqPerM0 * ew, thw);
  }
  w.wm_dswell(r, j) = ths / (w.pi / 180.0f);
  w.wm_dsea(r, j) = thw / (w.pi / 180.0f);
}

// The reference heights of the wind input across column r: shallow cells raised by
// (d + 2.5) / 5 from their own or their neighbours', cells between land cleared, then
// averaged over three cells.
void reference_heights(WaveModelRecord& w, int r) {
  const int nj = w.wm_nj_loc;
  std::vector<real>& ww = w.sys.work;  // scratch of at least nj + 1 entries
  auto hh = [&](int j) { return w.wm_row_href(j); };
  for (int j = 1; j <= nj; ++j) {
    const real d = w.wm_hloc(r, j);
    if (d > kRefDeep) {
      ww[j] = hh(j);
      continue;
    }
    const real q = kRefScale / (std::max(d, kMinDepth) + kRefDeep);
    if (j == 1) {
      ww[j] = hh(2) / q;
    } else if (j == nj) {
      ww[j] = hh(nj - 1) / q;
    } else {
      const real dl = w.wm_hloc(r, j - 1), du = w.wm_hloc(r, j + 1);
      if (dl < kRefLandDepth && du < kRefLandDepth)
        ww[j] = 0.0f;
      else if (dl < kRefDeep && du < kRefDeep)
        ww[j] = (hh(j - 1) + hh(j) + hh(j + 1)) / 3.0f / q;
      else if (dl < kRefDeep)
        ww[j] = (hh(j - 1) + hh(j)) / 2.0f / q;
      else if (du < kRefDeep)
        ww[j] = (hh(j) + hh(j + 1)) / 2.0f / q;
      else
        ww[j] = hh(j);
    }
  }
  w.wm_row_href(1) = (ww[1] + ww[2]) / 2.0f;
  w.wm_row_href(nj) = (ww[nj - 1] + ww[nj]) / 2.0f;
  for (int j = 2; j <= nj - 1; ++j) w.wm_row_href(j) = (ww[j - 1] + ww[j] + ww[j + 1]) / 3.0f;
}

// Wave parameters of results column r; returns the cell of the largest height.
int wave_parameters(const WaveContext& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int nj = w.wm_nj_loc;
  const std::string col = ftext::format_record("('Column ',I0)", {ftext::FormatValue((long long)r)})[0];
  say(m, col);
  if (r % 10 == 0) echo_only(m, col);
  real sum = 0.0f;
  int count = 0;
  const int cbig = column_heights(w, r, sum, count);
  spectra_and_direction_sums(w);
  for (int j = 1; j <= nj; ++j) {
    const int kp = peak_frequency(w, j);
    int ks = 0;
    real hs_old = 0.0f, hw_old = 0.0f;
    if (o.iwet < WaveWetting::none) ks = swell_and_sea(w, r, j, kp, hs_old, hw_old);
    if (o.irs >= WaveStresses::setup) runup_heights(w, r, j);
    period_and_direction(w, r, j);
    if (o.iwet < WaveWetting::none) swell_and_sea_directions(w, r, j, ks, hs_old, hw_old);
  }
  if (w.wm_wind_speed >= kCalmWind && nj >= 2) reference_heights(w, r);
  const real avg = count >= 1 ? sum / static_cast<real>(count) : 0.0f;
  const std::string line = ftext::format_record(
      w.ipass <= 1 ? "('Average wave height = ',F10.4)" : "('Seaward wave height = ',F10.4)", {ftext::FormatValue((double)avg)})[0];
  say(m, line);
  if (r % 10 == 0) echo_only(m, line);
  return cbig;
}

// Scales the spectrum of cell j (every frequency and bin) by q.
void scale_cell(WaveModelRecord& w, int j, real q) {
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int f = 1; f <= w.wm_nfw; ++f) w.row_spec(j, f, mm) *= q;
}

void copy_cell(WaveModelRecord& w, int to, int from, real q) {
  for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm)
    for (int f = 1; f <= w.wm_nfw; ++f) w.row_spec(to, f, mm) = q * w.row_spec(from, f, mm);
}

// Limiters of the march. The row solve can let energy grow faster than the physics allows
// where the wind and the lateral coupling feed each other; each limiter caps the zeroth
// moment of a cell against a neighbour or the previous column and scales the cell's
// spectrum to match.

// Wind (m/s) from which the second view pass limits lateral growth.
constexpr real kSecondPassWind = 3.0f;
// Lateral growth allowed from one cell to the next along the wind's across-grid part:
// 1.02 + 0.001 ws |sin(wind direction)| of the zeroth moment.
constexpr real kLateralGrowth = 1.02f;
constexpr real kLateralGrowthPerWind = 0.001f;
// Cells taking part: a moment of at least kLateralMinM0 (m^2) in the growing cell and
// kLateralSourceM0 in its neighbour, in water of kLateralMinDepth (m) or more.
constexpr real kLateralMinM0 = 0.001f;
constexpr real kLateralSourceM0 = 0.01f;
constexpr real kLateralMinDepth = 1.0f;
// A cell newly wet behind land (at least kNewWetDepth deep, m) keeps a height of at most
// kNewWetHeightRatio of its depth (root of the moment against the depth); a higher one is
// cut to a moment of kNewWetM0Ratio times the squared depth.
constexpr real kNewWetDepth = 0.1f;
constexpr real kNewWetHeightRatio = 0.1f;
constexpr real kNewWetM0Ratio = 0.01f;
// The boundary column under wind holds at most kBoundaryGrowth times the reference height.
constexpr real kBoundaryGrowth = 1.2f;
// Under wind a column grows by a factor of kWindGrowth at most (the height ratio, the
// moment kept at twice the limit's), unless it is within kWindShrink of the column before;
// heights below kWindMinHeight (m) count as that height (in cells of kWindMinDepth m or
// more; shallower ones are left), and a cell behind land starts from kWindBehindLand (m).
// Cells with a moment below kWindMinM0 (m^2) are left as they are.
constexpr real kWindGrowth = 1.5f;
constexpr real kWindShrink = 0.85f;
constexpr real kWindMinHeight = 0.012f;
constexpr real kWindBehindLand = 0.5f;
constexpr real kWindMinM0 = 1e-5f;
constexpr real kWindMinDepth = 0.1f;
constexpr real kWindGrowthM0Factor = 2.0f;
// Without wind a wave of kCalmMinHeight (m) or more grows by kCalmGrowth at most from one
// column to the next; the capped moment is kCalmM0Factor times the previous one.
constexpr real kCalmMinHeight = 0.5f;
constexpr real kCalmGrowth = 1.15f;
constexpr real kCalmM0Factor = 1.32f;

// Second view pass under wind: lateral growth along the wind's across-grid part, and the
// height of cells newly wet behind land.
void limit_second_pass_wind(WaveModelRecord& w, int i, real ws) {
  const int nj = w.wm_nj_loc;
  const real gg = kLateralGrowth + kLateralGrowthPerWind * ws * std::fabs(std::sin(w.wm_wind_dir));
  for (int j = 1; j <= nj - 1; ++j)
    if (std::sin(w.row_peakdir(j + 1)) > 0.0f && w.row_m0(j + 1) >= kLateralMinM0 && w.wm_hloc(i, j) >= kLateralMinDepth &&
        w.row_m0(j) >= kLateralSourceM0 && w.row_m0(j + 1) / w.row_m0(j) > gg) {
      w.row_m0(j + 1) = gg * w.row_m0(j);
      copy_cell(w, j + 1, j, gg);
    }
  for (int j = nj - 1; j >= 1; --j)
    if (std::sin(w.row_peakdir(j)) < 0.0f && w.row_m0(j) >= kLateralMinM0 && w.wm_hloc(i, j + 1) >= kLateralMinDepth &&
        w.row_m0(j + 1) >= kLateralSourceM0 && w.row_m0(j) / w.row_m0(j + 1) > gg) {
      w.row_m0(j) = gg * w.row_m0(j + 1);
      copy_cell(w, j, j + 1, gg);
    }
  for (int j = 1; j <= nj; ++j) {
    if (!(w.wm_hloc(i - 1, j) < kDryDepth && w.wm_hloc(i, j) >= kNewWetDepth)) continue;
    const real r = std::sqrt(w.row_m0(j)) / w.wm_hloc(i, j);
    if (r > kNewWetHeightRatio) {
      w.row_m0(j) = kNewWetM0Ratio * w.wm_hloc(i, j) * w.wm_hloc(i, j);
      scale_cell(w, j, kNewWetM0Ratio / (r * r));
    }
  }
}

// The boundary column under wind: no cell above kBoundaryGrowth times its reference height.
void limit_boundary_under_wind(WaveModelRecord& w) {
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    if (w.wm_hloc(1, j) < kDryDepth) continue;
    const real r = kHm0PerRootM0 * std::sqrt(std::max(w.row_m0(j), kTinyM0)) / w.wm_row_href(j);
    if (r >= kBoundaryGrowth) {
      w.row_m0(j) = (w.wm_row_href(j) / kHm0PerRootM0) * (w.wm_row_href(j) / kHm0PerRootM0);
      scale_cell(w, j, 1.0f / (r * r));
    }
  }
}

// Column i under wind: growth over the previous column's height capped.
void limit_growth_under_wind(WaveModelRecord& w, int i) {
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    if (w.wm_hloc(i, j) < kDryDepth || w.row_m0(j) < kWindMinM0) continue;
    const real h = kHm0PerRootM0 * std::sqrt(w.row_m0(j));
    const real hp = w.wm_hpass(i - 1, j);
    if (hp / h > kWindShrink) continue;
    real hr;
    if (w.wm_hloc(i - 1, j) < kDryDepth) {
      hr = kWindBehindLand;
    } else {
      hr = hp;
      if (hp < kWindMinHeight) {
        if (w.wm_hloc(i, j) < kWindMinDepth) continue;
        hr = kWindMinHeight;
      }
    }
    if (h / hr >= kWindGrowth) {
      w.row_m0(j) = kWindGrowthM0Factor * (hr / kHm0PerRootM0) * (hr / kHm0PerRootM0);
      scale_cell(w, j, kWindGrowthM0Factor / ((h / hr) * (h / hr)));
    }
  }
}

// Column i in calm air: growth of a high wave over the previous column capped.
void limit_growth_in_calm(WaveModelRecord& w, int i) {
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    if (w.wm_hloc(i, j) < kDryDepth) continue;
    const real h = kHm0PerRootM0 * std::sqrt(w.row_m0(j));
    const real hp = w.wm_hpass(i - 1, j);
    if (h >= kCalmMinHeight && hp >= kCalmMinHeight && h / hp >= kCalmGrowth) {
      w.row_m0(j) = kCalmM0Factor * (hp / kHm0PerRootM0) * (hp / kHm0PerRootM0);
      scale_cell(w, j, kCalmM0Factor / ((h / hp) * (h / hp)));
    }
  }
}


// Energy of backward reflection cell k (list order), frequency f, bin m.
inline real& saved(WaveModelRecord& w, std::size_t k, int f, int mm) {
  return w.wm_bref_spec[(k * static_cast<std::size_t>(w.nf_alloc) + static_cast<std::size_t>(f - 1)) *
                            static_cast<std::size_t>(w.wm_nd + 1) +
                        static_cast<std::size_t>(mm - 1)];
}

// Keeps the spectra of the backward reflection cells of results column r.
void save_reflected(WaveModelRecord& w, int r) {
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    const int k = w.wm_bref_at(r, j);
    if (k == 0) continue;
    for (int f = 1; f <= w.wm_nfw; ++f)
      for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm) saved(w, k - 1, f, mm) = w.row_spec(j, f, mm);
  }
}

// Turns the fields the row solver reads end for end along the march (self-inverse):
// cell lengths, depths, node depths and currents, the currents' x components negated.
// Cells i and ni + 1 - i trade places; node lines, one more than the columns, trade i with
// ni + 2 - i, so that every cell keeps its own two faces. (Trading node lines like cells
// would hand each cell the faces of its forward neighbour: a wave reflected at a wall would
// never see the wall face it shoaled against on the way in, and would leave the wall with
// the shoaled height, carrying more flux than the coefficient allows.)
void mirror_fields(WaveModelRecord& w) {
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  for (int n = 1; n <= ni / 2; ++n) std::swap(w.wm_dx_loc(n), w.wm_dx_loc(ni + 1 - n));
  for (int i = 1; i <= ni / 2; ++i) {
    const int q = ni + 1 - i;
    for (int j = 1; j <= nj; ++j) {
      std::swap(w.wm_hloc(i, j), w.wm_hloc(q, j));
      std::swap(w.wm_vloc(i, j), w.wm_vloc(q, j));
      const real u = w.wm_uloc(i, j);
      w.wm_uloc(i, j) = -w.wm_uloc(q, j);
      w.wm_uloc(q, j) = -u;
    }
  }
  if (ni % 2 == 1)
    for (int j = 1; j <= nj; ++j) w.wm_uloc((ni + 1) / 2, j) = -w.wm_uloc((ni + 1) / 2, j);
  const int nn = ni + 1;
  for (int i = 1; i <= nn / 2; ++i) {
    const int q = nn + 1 - i;
    for (int j = 1; j <= nj + 1; ++j) {
      std::swap(w.wm_depth_node(i, j), w.wm_depth_node(q, j));
      std::swap(w.wm_vnode(i, j), w.wm_vnode(q, j));
      const real u = w.wm_unode(i, j);
      w.wm_unode(i, j) = -w.wm_unode(q, j);
      w.wm_unode(q, j) = -u;
    }
  }
  if (nn % 2 == 1)
    for (int j = 1; j <= nj + 1; ++j) w.wm_unode((nn + 1) / 2, j) = -w.wm_unode((nn + 1) / 2, j);
}

// Mirrors the forward reflection list with the fields (cells and angles).
void mirror_forward_list(WaveModelRecord& w) {
  const int ni = w.wm_ni_loc;
  for (const WaveReflCell& c : w.wm_fref) w.wm_fref_at(c.i, c.j) = 0;
  for (WaveReflCell& c : w.wm_fref) {
    c.i = ni + 1 - c.i;
    c.angle = -c.angle;
  }
  for (std::size_t k = w.wm_fref.size(); k-- > 0;) w.wm_fref_at(w.wm_fref[k].i, w.wm_fref[k].j) = static_cast<int>(k + 1);
}

// Waves reflected from land ahead, carried back over the mirrored grid towards the
// boundary; their height, period and direction go into the companion fields. Every field
// it mirrors is put back in its forward state when the pass ends.
void backward_pass(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  ColumnSpectrum& e = w.row_spec;
  w.wm_no_breaking = true;
  w.wm_backward_pass = true;
  say(m, " ");
  say(m, " *** Backward Reflection Calculation ***");
  say(m, " ");
  w.type_back = w.wm_celltype;
  mirror_fields(w);
  const bool fwd_list = w.wm_refl_fwd_on && !w.wm_fref.empty();
  wave_backward_types(m);
  if (fwd_list) mirror_forward_list(w);

  e.fill(0.0f);
  w.wm_refl_bwd_on = false;
  bool started = false;
  for (int b = 1; b <= ni; ++b) {
    const int fi = ni + 1 - b;
    if ((b - 1) % 25 == 0) say(m, free_record({"Calc. Backward Reflection at ", b}));
    const bool any = wave_inject_reflected(m, fi);
    if (!any && !started) continue;
    wave_row_solve(m, b, w.wm_ncol_open);
    for (int c = 1; c <= nj; ++c) {
      const real d = w.wm_hloc(b, c), hf = w.wm_hpass(fi, c);
      const real mb = std::max(0.0f, (d * d - hf * hf) / kHm0SqPerM0);
      real& m0 = w.row_m0(c);
      if (m0 > mb) {
        if (m0 > kTinyM0) {
          const real q = mb / m0;
          for (int f = 1; f <= nf; ++f)
            for (int mm = jd1; mm <= jd2; ++mm) e(c, f, mm) *= q;
        }
        m0 = mb;
      }
      if (m0 >= kTinyM0) {
        w.wm_hcomp(fi, c) = kHm0PerRootM0 * std::sqrt(m0);
        w.wm_tcomp(fi, c) = 1.0f / w.row_fp(c);
        real sn = 0.0f, cs = 0.0f;
        for (int mm = jd1; mm <= jd2; ++mm) {
          real dm = 0.0f;
          for (int f = 1; f <= nf; ++f) dm += e(c, f, mm);
          sn += dm * w.wm_sind(mm);
          cs += dm * w.wm_cosd(mm);
        }
        const real th = std::atan2(sn, cs) / w.deg2rad;
        w.wm_dcomp(fi, c) = th >= 0.0f ? 180.0f - th : -180.0f - th;
      }
    }
    if (o.irs > WaveStresses::none) wave_radstress_row(m, fi);
    started = true;
  }
  // Everything mirrored is put back: the output of this pass reads it.
  w.wm_refl_bwd_on = true;
  w.wm_backward_pass = false;
  mirror_fields(w);
  w.wm_celltype = w.type_back;
  if (fwd_list) mirror_forward_list(w);
}


// The last column takes the set-up of the column before where it is deep; the first
// column that of the second.
void setup_last_column(WaveModelRecord& w) {
  const int r = w.wm_ni_loc;
  if (r < 2) return;
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    if (w.wm_hloc(r, j) > 1.0f) w.wm_etaw(r, j) = w.wm_etaw(r - 1, j);
    if (w.wm_hloc(1, j) > 0.0001f) w.wm_etaw(1, j) = w.wm_etaw(2, j);
  }
}

}  // namespace

void wave_backward_types(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const Array2<WaveCellType>& t0 = w.type_march;
  using T = WaveCellType;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const T t = t0(i, j), t2 = t0(std::min(i + 1, ni), j);
      // Going back, the forward cell ahead lies behind: where it is land or a structure
      // the cell takes a type with nothing flowing in, except a reflection cell, through
      // which the reflected energy enters.
      const bool keep = w.wm_bref_at(i, j) != 0 || (cell_wet(t2) && !cell_behind_land(t2));
      T n = t;
      switch (t) {
        case T::open: n = keep ? T::open : T::behind_land; break;
        case T::lateral: n = T::lateral_closed; break;
        case T::lateral_closed: n = keep ? T::lateral_closed : T::lateral_behind_land; break;
        case T::land_below: n = keep ? T::land_below : T::behind_land_below; break;
        case T::land_above: n = keep ? T::land_above : T::behind_land_above; break;
        case T::behind_land_below: n = T::land_below; break;
        case T::behind_land_above: n = T::land_above; break;
        case T::behind_land: n = T::open; break;
        case T::lateral_behind_land: n = T::lateral_closed; break;
        case T::block:
        case T::dry: break;
      }
      w.wm_celltype(ni + 1 - i, j) = n;
    }
  for (int i = 1; i <= ni; ++i)
    for (int j : {1, nj})
      if (w.wm_celltype(i, j) == T::lateral_closed) w.wm_celltype(i, j) = T::lateral;
}

bool wave_inject_reflected(const WaveContext& m, int fi) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  ColumnSpectrum& e = w.row_spec;
  bool any = false;
  for (std::size_t k = 0; k < w.wm_bref.size(); ++k) {
    const WaveReflCell& c = w.wm_bref[k];
    if (c.i != fi) continue;
    any = true;
    const int n = static_cast<int>(2.0f * c.angle * (w.pi / 180.0f) / w.wm_dtheta);
    const real r2 = c.coef * c.coef;
    for (int f = 1; f <= nf; ++f)
      for (int mm = jd1; mm <= jd2; ++mm)
        if (mm - n >= jd1 && mm - n <= jd2) e(c.j, f, mm - n) = r2 * saved(w, k, f, mm);
  }
  return any;
}

// In-line set-up of results column r (1 < r < ni) from the radiation-stress gradient, then
// the run-up on the shore: a rising level wets the dry cells ahead, changing the depths,
// types and node depths of columns not yet marched.
void wave_setup_column(const WaveContext& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  Array2<real>& et = w.wm_etaw;
  Array2<real>& h = w.wm_hloc;
  Array2<real>& hp = w.wm_hpass;
  Array2<real>& dn = w.wm_depth_node;
  Array2<WaveCellType>& t = w.wm_celltype;
  const real hfl = w.wm_dmax > 1.0f ? kSetupFloorDeep : kSetupFloorShallow;
  const real dx = w.wm_dx_loc(r);
  const real tide = w.wm_tide;
  // Set-up, at most 1 mm per column outside breaking cells.
  for (int j = 2; j <= nj - 1; ++j) {
    const real d = h(r, j);
    if (!(d > kSetupDry)) continue;
    const real g = (w.wm_sxx(r, j) - w.wm_sxx(r - 1, j)) +
                   0.5f * (w.wm_sxy(r, j + 1) - w.wm_sxy(r, j - 1)) * dx / w.wm_dy_loc(j);
    const real hh = std::max({d, hfl, h(r - 1, j) - kSetupSlopeDepthLoss * dx});
    const real dd = std::clamp(g / hh, -kSetupMaxStep, kSetupMaxStep);
    real v = et(r - 1, j) - dd;
    if (w.wm_ibr(r, j) == 1) v = std::max(0.0f, (h(r - 1, j) - d) / kSetupBreakingShare + et(r - 1, j));
    et(r, j) = d <= kSetupDeepDepth ? v : std::min(kSetupDeepMax, v);
  }
  for (int j = 2; j <= nj - 1; ++j) {
    if (!(h(r, j) > kSetupDry)) continue;
    if (h(r, j - 1) <= kSetupDry) et(r, j) = et(r, j + 1);
    if (h(r, j + 1) <= kSetupDry) et(r, j) = et(r, j - 1);
    if (h(r + 1, j) <= kSetupDry) et(r, j) = 0.5f * (kSetupShoreFactor * (hp(r - 1, j) + hp(r, j)) + et(r - 1, j));
  }
  Array1<real>& ww = w.work_w;
  Array1<real>& vv = w.work_v;
  for (int j = 2; j <= nj - 1; ++j)
    if (h(r, j) > kSetupDry) ww(j) = (et(r, j - 1) + et(r, j) + et(r, j + 1)) / 3.0f;
  for (int j = 2; j <= nj - 1; ++j)
    if (h(r, j) > kSetupDry) et(r, j) = 0.5f * (ww(j) + et(r - 1, j));
  if (h(r, 1) > kSetupDry && nj >= 2) et(r, 1) = et(r, 2);
  if (h(r, nj) > kSetupDry && nj >= 2) et(r, nj) = et(r, nj - 1);

  // Run-up.
  ColumnSpectrum& e = w.row_spec;
  const real gt = w.wm_tp > kRunupPeriod ? kRunupPeriodGain * std::tanh(w.wm_tp - kRunupPeriod) + 1.0f : 1.0f;
  bool taken = false;
  for (int j = 1; j <= nj; ++j) {
    if (h(r + 1, j) > kRunupWetAhead && et(r, j) > kRunupDamped) et(r, j) = 0.5f * et(r, j) + kRunupDampedAdd;
    if (!(h(r, j) > kSetupDry && h(r + 1, j) <= 0.5f * hp(r, j))) continue;
    for (int k = w.runup_first(r + 1, j); k != 0; k = w.runup_next[k]) {
      taken = true;
      const real hk = w.wm_runup_cells[k - 1].h;
      const real d1 = h(r - 1, j), e1 = et(r - 1, j), d = h(r, j);
      const real u = ((d1 - tide - e1) + hk) / kRunupRiseShare;
      const real slope = (d1 - d) / dx;
      if (h(r + 1, j) <= kSetupDry && w.runup_p(j) == 1.0f)
        w.runup_p(j) = slope > 0.0f && slope < kRunupSlopeMax ? kRunupSlopeCoef * std::pow(slope, kRunupSlopeExp) + kRunupSlopeBase
                                                             : kRunupSteepFactor;
      const real v = e1 + u;
      if (d1 < kDryDepth) {
        et(r, j) = v;
      } else {
        // A previous height of nothing counts as no growth.
        const real hprev = hp(r - 1, j);
        const real g = hprev > kRunupPrevHeight ? hp(r, j) / hprev : 0.0f;
        if (g < kRunupGrowth) {
          et(r, j) = v;
        } else {
          hp(r, j) = kRunupGrowthKept * hp(r, j) / g;
          et(r, j) = kRunupGrowthKept * v / g;
          w.row_m0(j) /= g * g;
          for (int f = 1; f <= w.wm_nfw; ++f)
            for (int mm = w.wm_dir_first; mm <= w.wm_dir_last; ++mm) e(j, f, mm) /= g * g;
        }
      }
      if (d >= 2.0f * d1) et(r, j) = e1 - u;
      const real lim = std::max(w.sm_a(j), std::min(kRunupSlowLimit * w.sm_b(j), kRunupSharpLimit * w.hq(j) * gt)) * w.runup_p(j);
      if (et(r, j) > lim) {
        et(r, j) = 0.5f * (et(r, j) + e1);
        continue;
      }
      const real wl = 2.0f * et(r, j) + tide - hk;
      if (wl <= kRunupWetLevel) continue;
      const real d_old = h(r + 1, j);
      t(r + 1, j) = WaveCellType::open;
      const bool over = !(et(r, j) <= hk - tide);
      const real dnew = over ? std::max(kMinDepth, tide + et(r, j) - hk) : std::max(kMinDepth, (d + wl) / 2.0f);
      h(r + 1, j) = dnew;
      const real dl = j > 1 ? h(r, j - 1) : d, dr = j < nj ? h(r, j + 1) : d;
      dn(r + 1, j) = (dl + d + dnew) / 3.0f;
      dn(r + 1, j + 1) = (d + dnew + dr) / 3.0f;
      if (over && d_old != kLandMarker && r + 2 <= ni)
        for (int n = 0; n < 30 && r + 2 + n <= ni; ++n) {
          const int c = r + 2 + n;
          if (h(c, j) != d_old) break;
          t(c, j) = WaveCellType::open;
          if (n == 0) et(r, j) *= 0.5f;
          h(c, j) = dnew;
          dn(c, j) = dnew;
          dn(c, j + 1) = dnew;
        }
    }
  }
  if (!taken) return;
  for (int j = 2; j <= nj - 1; ++j)
    if (cell_beside_land(t(r + 1, j)) && cell_wet(t(r + 1, j - 1)) && cell_wet(t(r + 1, j + 1)))
      t(r + 1, j) = WaveCellType::open;
  if (nj < 3) return;
  for (int j = 2; j <= nj - 1; ++j) {
    ww(j) = (et(r, j - 1) + et(r, j) + et(r, j + 1)) / 3.0f;
    if (h(r, j) > kSetupDry) {
      if (h(r, j + 1) <= kSetupDry)
        ww(j) = (et(r, j - 1) + et(r, j)) / 2.0f;
      else if (h(r, j - 1) <= kSetupDry)
        ww(j) = (et(r, j) + et(r, j + 1)) / 2.0f;
    }
    vv(j) = (h(r + 1, j - 1) + h(r + 1, j + 1)) / 2.0f;
    if (h(r + 1, j + 1) < kSetupDry) vv(j) = h(r + 1, j - 1) / 2.0f;
    if (h(r + 1, j - 1) < kSetupDry) vv(j) = h(r + 1, j + 1) / 2.0f;
  }
  ww(1) = ww(2);
  ww(nj) = ww(nj - 1);
  vv(1) = vv(2);
  vv(nj) = vv(nj - 1);
  for (int j = 1; j <= nj; ++j) {
    et(r, j) = (j >= 2 && j <= nj - 1 && h(r, j) <= kSetupDry) ? (ww(j - 1) + ww(j) + ww(j + 1)) / 3.0f : ww(j);
    const bool wet_side = (j > 1 && h(r + 1, j - 1) > kSetupDry) || (j < nj && h(r + 1, j + 1) > kSetupDry);
    if (wet_side && vv(j) > h(r + 1, j)) {
      h(r + 1, j) = vv(j);
      dn(r + 1, j) = dn(r + 1, j + 1) = (h(r, j) + vv(j)) / 2.0f;
    }
  }
}

void wave_breakwater_transmission(const WaveContext& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  for (const WaveStructCell& s : w.wm_breakwater) {
    if (s.li != r) continue;
    const int j = s.lj;
    real x = 1.0f;
    if (struct_porous(s.type)) {
      // Column 1 has no column behind it: the incident height stands in for it.
      const real hp = r >= 2 ? w.wm_hpass(r - 1, j) : w.wm_hs0;
      const real k = std::clamp(kPorousCoef * std::pow(hp / w.wm_dx_loc(r), kPorousExp) +
                                    kPorousDepthCoef * std::max(0.0f, s.depth0) / (hp + kPorousHeightGuard),
                                kPorousMin, kPorousMax);
      x = 1.0f / (k * k);
      const real q = kHm0PerRootM0 * std::sqrt(std::max(w.row_m0(j), 0.0f)) / (hp + kPorousHeightGuard);
      const WavePorousRow* p = choice_row(wave_porous_damping, s.type);
      if (p && q > p->ratio) x = p->damp * q * q;
    } else {
      w.wm_struct_met = true;
      int mb = static_cast<int>((w.pi2 + w.row_meandir(j) - w.wm_dtheta) / w.wm_dtheta + 1.5f);
      mb = std::clamp(mb, jd1, jd2);
      const real f0 = r > 1 ? 1.0f / w.wm_period(r - 1, j) : 1.0f / w.wm_tp;
      int kb = 1;
      for (int f = 2; f <= nf; ++f)
        if (std::fabs(w.wm_freq(f) - f0) < std::fabs(w.wm_freq(kb) - f0)) kb = f;
      const real k = std::fabs(w.row_k(j, kb, mb));
      const real h = w.wm_hloc(r, j);
      const real xx = std::sinh(std::min(k * h, kHyperbolicCap)) * w.wm_dx_loc(r) * k /
                       std::cosh(std::min(k * std::fabs(h - s.value), kHyperbolicCap));
      x = 1.0f + xx * xx;
    }
    w.row_m0(j) /= x;
    scale_cell(w, j, 1.0f / x);
  }
}

void wave_bottom_mounds(const WaveContext& m, int r) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc;
  Array2<real>& d = w.wm_hloc;
  Array2<real>& nd = w.wm_depth_node;
  for (const WaveStructCell& s : w.wm_mound) {
    if (s.li != r + 1 || r + 1 > ni) continue;
    const int j = s.lj;
    const real h = w.wm_hpass(r, j);
    const real d0 = d(r + 1, j);
    const bool ahead = r + 2 <= ni;
    const WaveMoundRow* kind = choice_row(wave_mounds, s.type);
    if (d0 != kMoundUnset) {
      // Floored at 0.01: a mound cell that is also a run-up cell may stand at 0 or below.
      const real dn = d0 + 0.5f * h * std::min(1.0f, 0.5f * h / std::max(d0, kMinDepth));
      d(r + 1, j) = dn;
      if (ahead && dn >= d(r + 2, j) && s.overflow == 0) d(r + 2, j) = dn;
    } else {
      const real q = w.wm_etaw(r, j) + s.crest_depth;
      real dd = kMoundUnset;
      if (kind) {
        dd = kind->depth * h + q;
        if (dd < kMinDepth) {
          const real p = std::fabs(q) / (h + kMinDepth);
          dd = p > kMoundFreeboard ? h / (kind->emerged * p) : kMoundUnset;
        }
      }
      d(r + 1, j) = dd;
    }
    // Beyond the last column the depth is the last column's, as for the cell widths.
    const real mean = (d(r + 1, j) + d(std::min(r + 2, ni), j)) / 2.0f;
    nd(r + 1, j) = nd(r + 1, j + 1) = mean;
    nd(r + 2, j) = std::max(nd(r + 2, j), mean);
    nd(r + 2, j + 1) = std::max(nd(r + 2, j + 1), mean);
    const real cap = kind ? kind->cap * h : kMoundUnset;
    for (int ip = r + 2; ip <= std::min(r + 31, ni); ++ip) {
      if (d(ip, j) != kMoundUnset) break;
      d(ip, j) = std::min(d(r + 1, j), cap);
    }
  }
}

void wave_radstress_row(const WaveContext& m, int i) {
  WaveModelRecord& w = m.wavemodel;
  const int nj = w.wm_nj_loc;
  // In the backward pass the depths are mirrored: the forward column i lies at column
  // ni + 1 - i of the field, so the stresses use the depths of their own physical column.
  const int id = w.wm_backward_pass ? w.wm_ni_loc + 1 - i : i;
  for (int j = 2; j <= nj - 1; ++j) {
    real sxx = 0.0f, syy = 0.0f, sxy = 0.0f;
    const real d = w.wm_hloc(id, j);
    if (d > kStressDry) {
      real hb = (w.wm_hloc(id, j - 1) + d + w.wm_hloc(id, j + 1)) / 3.0f;
      if (hb <= kStressMinMean) hb = d;
      for (int k = w.wm_dir_first; k <= w.wm_dir_last; ++k) {
        const real c = w.wm_cosd(k), s = w.wm_sind(k);
        for (int f = 1; f <= w.wm_nfw; ++f) {
          const real kk = w.row_k(j, f, k);
          if (!(kk > kStressMinK)) continue;
          const real e = w.row_spec(j, f, k);
          const real x = 2.0f * kk * hb;
          const real n = 0.5f * (x / std::sinh(std::min(x, kHyperbolicCap)) + 1.0f);
          sxx += ((c * c + 1.0f) * n - 0.5f) * e;
          syy += ((s * s + 1.0f) * n - 0.5f) * e;
          sxy += s * c * n * e;
        }
      }
    }
    if (!w.wm_backward_pass) {
      w.wm_sxx(i, j) = w.g * sxx;
      w.wm_syy(i, j) = w.g * syy;
      w.wm_sxy(i, j) = w.g * sxy;
    } else {
      w.wm_sxx(i, j) += w.g * sxx;
      w.wm_syy(i, j) += w.g * syy;
      w.wm_sxy(i, j) -= w.g * sxy;
    }
  }
  if (nj >= 2) {
    for (Array2<real>* f : {&w.wm_sxx, &w.wm_syy, &w.wm_sxy}) {
      (*f)(i, 1) = (*f)(i, 2);
      (*f)(i, nj) = (*f)(i, nj - 1);
    }
  }
}

namespace {

// The start of a view pass's march: the pass's result fields cleared (the companion fields
// of the first pass too), the run-up heights at the incident height, the march's flags
// and the cell types it starts from.
void march_begin(WaveModelRecord& w) {
  const real tlast = 1.0f / w.wm_freq(w.wm_nfw);
  w.wm_hpass.fill(0.0f);
  w.wm_period.fill(tlast);
  w.wm_dir.fill(0.0f);
  w.wm_etaw.fill(0.0f);
  if (w.ipass < 2) {
    w.wm_hcomp.fill(0.0f);
    w.wm_tcomp.fill(tlast);
    w.wm_dcomp.fill(0.0f);
  }
  w.hq.fill(w.wm_hs0);
  w.sm_a.fill(w.wm_hs0);
  w.sm_b.fill(w.wm_hs0);
  w.wm_no_breaking = false;
  w.wm_step_lock = false;
  w.wm_backward_pass = false;
  w.type_march = w.wm_celltype;
}

// The limiters of column i, solved at the end of a step of s columns under wind ws.
void limit_column(WaveModelRecord& w, int i, int s, real ws) {
  if (w.ipass >= 2 && i >= 2 && ws >= kSecondPassWind) limit_second_pass_wind(w, i, ws);
  if (s != 1) return;
  if (ws >= kCalmWind && i == 1) {
    if (w.opt.ibnd == WaveBoundary::spectrum) limit_boundary_under_wind(w);
  } else if (ws >= kCalmWind && i >= 2) {
    limit_growth_under_wind(w, i);
  } else if (ws < kCalmWind && i >= 2) {
    limit_growth_in_calm(w, i);
  }
}

// A lateral-boundary cell of a block beside open water takes the spectrum of its
// neighbour on the block's side (grids of 9 cells across or more).
void hold_block_borders(WaveModelRecord& w, int i) {
  const int nj = w.wm_nj_loc;
  if (!(w.wm_block_found && nj >= 9)) return;
  for (int j = 5; j <= nj - 4; ++j) {
    if (w.wm_celltype(i, j) != WaveCellType::lateral) continue;
    if (w.wm_celltype(i, j + 1) == WaveCellType::dry) {
      w.row_m0(j) = w.row_m0(j - 1);
      copy_cell(w, j, j - 1, 1.0f);
    }
    if (w.wm_celltype(i, j - 1) == WaveCellType::dry) {
      w.row_m0(j) = w.row_m0(j + 1);
      copy_cell(w, j, j + 1, 1.0f);
    }
  }
}

// The first lateral cell's wave numbers and spectrum follow cell 2 when their mean wave
// numbers differ by more than kLateralKTolerance.
void match_first_lateral_cell(WaveModelRecord& w) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nf = w.wm_nfw;
  if (w.wm_nj_loc < 2) return;
  real k1 = 0.0f, k2 = 0.0f;
  for (int mm = jd1; mm <= jd2; ++mm)
    for (int f = 1; f <= nf; ++f) {
      k1 += w.row_k(1, f, mm);
      k2 += w.row_k(2, f, mm);
    }
  const real cnt = static_cast<real>(nf * (jd2 - jd1 + 1));
  k1 /= cnt;
  k2 /= cnt;
  if (k2 != 0.0f && std::fabs(k1 / k2 - 1.0f) > kLateralKTolerance) {
    for (int mm = jd1; mm <= jd2; ++mm)
      for (int f = 1; f <= nf; ++f) {
        w.row_k(1, f, mm) = w.row_k(2, f, mm);
        w.row_spec(1, f, mm) = w.row_spec(2, f, mm);
      }
    w.row_m0(1) = w.row_m0(2);
  }
}

// A step of s > 1 columns goes back to the last solved column: the spectra and moments
// return to it, and the copies hold the increment per column.
void step_back(WaveModelRecord& w, int s) {
  ColumnSpectrum& e = w.row_spec;
  ColumnSpectrum& ep = w.row_spec_prev;
  const real rs = static_cast<real>(s);
  for (std::size_t q = 0; q < e.v.size(); ++q) {
    const real dd = (e.v[q] - ep.v[q]) / rs;
    e.v[q] = ep.v[q];
    ep.v[q] = dd;
  }
  for (int j = 1; j <= w.wm_nj_loc; ++j) {
    const real dd = (w.row_m0(j) - w.row_m0_prev(j)) / rs;
    w.row_m0(j) = w.row_m0_prev(j);
    w.row_m0_prev(j) = dd;
  }
}

// The results of columns i - s + 1 .. i (each column of a multi-column step one increment
// further): transmission, output spectra, wave parameters, reflected spectra, radiation
// stresses, set-up and mounds. Returns the cell of the largest height of column i.
int step_results(const WaveContext& m, int i, int s) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  ColumnSpectrum& e = w.row_spec;
  ColumnSpectrum& ep = w.row_spec_prev;
  int cbig = std::max(1, nj / 2);
  for (int r = i - s + 1; r <= i; ++r) {
    if (s > 1) {
      for (std::size_t q = 0; q < e.v.size(); ++q) e.v[q] += ep.v[q];
      for (int j = 1; j <= nj; ++j) w.row_m0(j) += w.row_m0_prev(j);
    }
    if (!w.wm_breakwater.empty()) wave_breakwater_transmission(m, r);
    keep_output_spectra(m, r);
    cbig = wave_parameters(m, r);
    if (w.wm_refl_bwd_on && !w.wm_bref.empty()) save_reflected(w, r);
    if (o.irs > WaveStresses::none) wave_radstress_row(m, r);
    if (o.irs >= WaveStresses::setup && r > 1 && r < ni) wave_setup_column(m, r);
    if (o.irs >= WaveStresses::setup && r == ni) setup_last_column(w);
    if (!w.wm_mound.empty()) wave_bottom_mounds(m, r);
  }
  return cbig;
}

// Columns the next step may take from column i under wind ws: one once the march meets
// land or breaking (and from then on), otherwise as many as lie deep ahead, fewer under
// wind, before a structure column and near the boundary under a strong wind.
int step_columns(WaveModelRecord& w, int i, real ws) {
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  int s = 1;
  if (w.wm_step_lock) return s;
  for (int j = 2; j <= nj - 1; ++j)
    if (w.wm_celltype(i, j) != WaveCellType::block && (w.wm_hloc(i, j) < kDryDepth || w.wm_ibr(i, j) == 1)) {
      w.wm_step_lock = true;
      return s;
    }
  if (i + 2 <= ni) {
    for (int ip = i + 2; ip <= ni && ip < w.wm_col_struct; ++ip) {
      bool deep = true;
      for (int j = 2; j <= nj - 1; ++j)
        if (w.wm_celltype(ip, j) == WaveCellType::block || w.wm_hloc(ip, j) < kDeepColumn) {
          deep = false;
          break;
        }
      if (!deep) break;
      ++s;
    }
    if (s > kMaxStepColumns && ws >= kCalmWind) s = kMaxStepColumns;
  }
  if (ws >= kStrongWind) {
    const real h = w.wm_colmin(i);
    s = h < kStrongWindModerate ? 2 : std::min(s, 3);
    if (h < kStrongWindShallow) s = 1;
    if (i < kStrongWindFirstColumns) s = 1;
  }
  return s;
}

// The next step from column i: its columns, within the grid and kMaxStepLength, and its
// length in wm_dx_step; a multi-column step starts from this column's spectra and period.
int next_step(WaveModelRecord& w, int i, real ws) {
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  int s = std::min(step_columns(w, i, ws), ni - i);
  real len = 0.0f;
  int cut = s;
  for (int n = 0; n < s; ++n) {
    const real next = len + w.wm_dx_loc(i + n);
    if (s >= 2 && next > kMaxStepLength) {
      cut = n;
      break;
    }
    len = next;
  }
  if (cut == 0) {
    s = 1;
    len = w.wm_dx_loc(i);
  } else {
    s = cut;
  }
  w.wm_dx_step = len;
  if (s > 1) {
    for (int j = 1; j <= nj; ++j) w.wm_period(i + s - 1, j) = w.wm_period(i, j);
    w.row_spec_prev.v = w.row_spec.v;
    for (int j = 1; j <= nj; ++j) w.row_m0_prev(j) = w.row_m0(j);
  }
  return s;
}

}  // namespace

void wave_propagate(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const int ni = w.wm_ni_loc;
  march_begin(w);
  int i = 1, s = 1;
  for (;;) {
    wave_row_solve(m, i, w.wm_ncol_open);
    // With a wind field the row solver leaves the wind of the last cell it treated: the
    // limiters and the step rules read the wind as it stands now, not the spectrum's.
    const real ws = w.wm_wind_speed;
    limit_column(w, i, s, ws);
    hold_block_borders(w, i);
    match_first_lateral_cell(w);
    if (s > 1) step_back(w, s);
    const int cbig = step_results(m, i, s);
    // Stop rules.
    if (w.wm_hpass(i, cbig) < kTinyM0 && i >= ni / 2) break;
    if (i >= ni) break;
    s = next_step(w, i, ws);
    i += s;
  }
  if (w.wm_refl_bwd_on && !w.wm_bref.empty()) backward_pass(m);
}

void wave_forces(const WaveContext& m) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  const int ni = w.wm_ni_loc, nj = w.wm_nj_loc;
  const real g = w.g, d2r = w.pi / 180.0f;
  Array2<real>& sxx = w.wm_sxx;
  Array2<real>& sxy = w.wm_sxy;
  Array2<real>& syy = w.wm_syy;
  Array1<real>& dx = w.wm_dx_loc;
  Array1<real>& dy = w.wm_dy_loc;
  // Surface roller.
  if (o.ibk >= WaveBreakingOutput::dissipation && o.iroll != 0 && nj >= 3) {
    const real q = static_cast<real>(o.iroll);
    Array2<real>& c = w.wm_celer;
    Array2<real>& r = w.roller;
    r.fill(0.0f);
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) c(i, j) = std::sqrt(g * std::max(w.wm_hloc(i, j), kMinDepth));
    auto ff = [&](int i, int j) { return r(i, j) * c(i, j) * std::sin(w.wm_dir(i, j) * d2r); };
    for (int mm = 2; mm <= ni; ++mm) {
      for (int rr = 2; rr <= nj - 1; ++rr) {
        if (!(w.wm_hloc(mm - 1, rr) >= kDryDepth && w.wm_hpass(mm - 1, rr) >= kDryDepth)) continue;
        const real a = (ff(mm - 1, rr + 1) - ff(mm - 1, rr - 1)) / (0.5f * (dy(rr - 1) + dy(rr + 1)) + dy(rr));
        real src = -a - kRollerDecay * q * g * r(mm - 1, rr) / c(mm - 1, rr) + kRollerShare * q * w.wm_dissip(mm, rr);
        if (dx(mm - 1) > kRollerLongCell) {
          if (w.wm_ibr(mm, rr) == 0) src = std::max(src, kRollerMinSource);
          if (w.wm_ibr(mm, rr - 1) * w.wm_ibr(mm, rr + 1) == 0) src = std::max(src, kRollerMinSource);
        }
        r(mm, rr) = (r(mm - 1, rr) * c(mm - 1, rr) * std::cos(w.wm_dir(mm - 1, rr) * d2r) + dx(mm - 1) * src) /
                    std::max(kRollerMinSpeed, c(mm, rr) * std::cos(w.wm_dir(mm, rr) * d2r));
      }
      r(mm, 1) = r(mm, 2);
      r(mm, nj) = r(mm, nj - 1);
    }
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const real th = w.wm_dir(i, j) * d2r;
        sxx(i, j) -= r(i, j) * std::cos(th) * std::cos(th);
        // The roller's shear is taken as R sin 2 theta, twice the tensor value
        // R sin theta cos theta: the roller is opt-in and its coefficients (decay, share,
        // the source and speed floors) are tuned with this factor.
        sxy(i, j) -= r(i, j) * std::sin(2.0f * th);
        syy(i, j) -= r(i, j) * std::sin(th) * std::sin(th);
      }
  }
  // Stress derivatives.
  if (ni >= 3)
    for (int j = 1; j <= nj; ++j) {
      for (auto [f, out] : {std::pair{&sxx, &w.wm_dsxx_dx}, std::pair{&sxy, &w.wm_dsxy_dx}}) {
        Array2<real>& F = *f;
        Array2<real>& D = *out;
        D(1, j) = (-3.0f * F(1, j) + 4.0f * F(2, j) - F(3, j)) / (dx(1) + dx(2));
        D(ni, j) = (3.0f * F(ni, j) - 4.0f * F(ni - 1, j) + F(ni - 2, j)) / (dx(ni - 1) + dx(ni));
        for (int i = 2; i <= ni - 1; ++i) D(i, j) = (F(i + 1, j) - F(i - 1, j)) / (0.5f * (dx(i - 1) + dx(i + 1)) + dx(i));
      }
    }
  if (nj >= 3) {
    for (int i = 1; i <= ni; ++i)
      for (auto [f, out] : {std::pair{&sxy, &w.wm_dsxy_dy}, std::pair{&syy, &w.wm_dsyy_dy}}) {
        Array2<real>& F = *f;
        Array2<real>& D = *out;
        for (int j = 2; j <= nj - 1; ++j) D(i, j) = (F(i, j + 1) - F(i, j - 1)) / (0.5f * (dy(j - 1) + dy(j + 1)) + dy(j));
      }
    for (Array2<real>* D : {&w.wm_dsxx_dx, &w.wm_dsxy_dx, &w.wm_dsxy_dy, &w.wm_dsyy_dy})
      for (int i = 1; i <= ni; ++i) {
        (*D)(i, 1) = (*D)(i, 2);
        (*D)(i, nj) = (*D)(i, nj - 1);
      }
  }
  // Pass 1 forces, already turned, are kept aside for pass 2.
  if (w.ipass == 2) {
    w.scratch1 = w.wm_forcex;
    w.scratch2 = w.wm_forcey;
  }
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      if (w.wm_hloc(i, j) < kDryDepth) {
        w.wm_forcex(i, j) = w.wm_forcey(i, j) = 0.0f;
        continue;
      }
      const real fx = -(w.wm_dsxx_dx(i, j) + w.wm_dsxy_dy(i, j));
      const real fy = -(w.wm_dsxy_dx(i, j) + w.wm_dsyy_dy(i, j));
      auto dry = [&](int a, int b) {
        a = std::clamp(a, 1, ni);
        b = std::clamp(b, 1, nj);
        return w.wm_hloc(a, b) <= 0.0f ? 1 : 0;
      };
      int n = dry(i + 1, j) + dry(i - 1, j) + dry(i, j + 1) + dry(i, j - 1);
      if (n == 0) n = dry(i + 1, j + 1) + dry(i + 1, j - 1) + dry(i - 1, j + 1) + dry(i - 1, j - 1);
      real gx = fx, gy = fy;
      if (n > 0) {
        const real ratio = kShoreForceCap * std::sqrt(dx(i) * dx(i) + dy(j) * dy(j)) / static_cast<real>(n) /
                           std::sqrt(fx * fx + fy * fy + kForceGuard);
        if (ratio < 1.0f) {
          gx = ratio * fx;
          gy = ratio * fy;
        }
      }
      w.wm_forcex(i, j) = gx;
      w.wm_forcey(i, j) = gy;
    }
  if (w.ipass == 2) {
    for (int i = 1; i <= w.nalloc; ++i)
      for (int j = 1; j <= w.nalloc; ++j) {
        w.wm_forcex(i, j) += w.scratch1(i, j);
        w.wm_forcey(i, j) += w.scratch2(i, j);
      }
  } else if (w.ipass == 1) {
    w.scratch1 = w.wm_forcex;
    w.scratch2 = w.wm_forcey;
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        w.wm_forcex(i, j) = -w.scratch1(ni + 1 - i, nj + 1 - j);
        w.wm_forcey(i, j) = -w.scratch2(ni + 1 - i, nj + 1 - j);
      }
  }
}

}  // namespace qel::wm
