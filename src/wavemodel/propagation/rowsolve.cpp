// Row solver of one column: per frequency, the row segments with their kinematics, the
// row system (transport, refraction, diffraction and the source and sink terms) and its
// Gauss-Seidel solution, the growth limiter and the smoothing across the column.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "wave_formulas/formulas.h"
#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/dispersion.h"
#include "wavemodel/propagation/propagate.h"

namespace qel::wm {

namespace {

struct Kin {
  real c, cg, sigma, k;
};

inline Kin disp(WaveModelRecord& w, real theta, real h, real u, real v, real omega) {
  Kin r;
  ++w.dispersion_calls;
  wave_dispersion_current(theta, std::max(kMinDepth, h), u, v, omega, r.c, r.cg, r.sigma, r.k);
  return r;
}

inline std::uint32_t bits(real x) { return std::bit_cast<std::uint32_t>(x); }

// Four single-precision values handled lane by lane: each lane rounds exactly as the
// scalar operation does.
using v4 = real __attribute__((vector_size(4 * sizeof(real))));
inline v4 load4(const real* p) {
  v4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void store4(real* p, v4 v) { std::memcpy(p, &v, sizeof v); }
inline void fill_bins(real* p, int n, real x) {
  const v4 v = {x, x, x, x};
  int q = 0;
  for (; q + 4 <= n; q += 4) store4(p + q, v);
  for (; q < n; ++q) p[q] = x;
}

// Solves are pure functions of their inputs: one whose inputs match a kept solve bit for
// bit takes its result. Without a current the direction plays no part (the iteration is
// skipped and the along-wave current is a signed zero), so still-water solves are kept per
// row or node column and frequency: a column's cells are the next column's upstream cells
// and its downstream node line the next column's upstream line, and the source terms' face
// kinematics of a still cell are its row kinematics.
inline void keep(WaveStillKin& e, const Kin& r) {
  e.cg = r.cg;
  e.sigma = r.sigma;
  e.k = r.k;
}
inline void keep(WaveStillSpeeds& e, const Kin& r) {
  e.c = r.c;
  e.cg = r.cg;
}
inline Kin kept_kin(const WaveStillKin& e) { return {e.sigma / e.k, e.cg, e.sigma, e.k}; }
inline Kin kept_kin(const WaveStillSpeeds& e) { return {e.c, e.cg, 0.0f, 0.0f}; }

template <class Kept>
Kin disp_kept(WaveModelRecord& w, Array2<Kept>& kept, int idx, int f, real theta, real h, real u, real v,
              real omega) {
  if (u != 0.0f || v != 0.0f) return disp(w, theta, h, u, v, omega);
  const std::uint32_t ob = bits(omega);
  if (w.still_omega[f] != ob) {
    w.still_omega[f] = ob;
    for (int q = 1; q <= w.still_row.size2(); ++q) w.still_row(f, q).h = ~0u;
    for (int q = 1; q <= w.still_node.size2(); ++q) w.still_node(f, q).h = ~0u;
  }
  Kept& e = kept(f, idx);
  const std::uint32_t hb = bits(std::max(0.01f, h));
  if (e.h != hb) {
    e.h = hb;
    keep(e, disp(w, theta, h, u, v, omega));
  }
  return kept_kin(e);
}

Kin disp_memo(WaveModelRecord& w, WaveKinMemo& e, real theta, real h, real u, real v, real omega) {
  const std::uint32_t key[5] = {bits(theta), bits(std::max(0.01f, h)), bits(u), bits(v), bits(omega)};
  if ((key[0] ^ e.key[0]) | (key[1] ^ e.key[1]) | (key[2] ^ e.key[2]) | (key[3] ^ e.key[3]) | (key[4] ^ e.key[4])) {
    const Kin r = disp(w, theta, h, u, v, omega);
    std::memcpy(e.key, key, sizeof key);
    e.c = r.c;
    e.cg = r.cg;
    e.sigma = r.sigma;
    e.k = r.k;
  }
  return {e.c, e.cg, e.sigma, e.k};
}

// Structure angle (degrees) and reflection coefficient of the first forward reflection
// entry of a cell; 0 for a cell that is not listed.
real cell_value_a(const WaveModelRecord& w, int i, int j) {
  const int k = w.wm_fref_at(i, j);
  return k > 0 ? w.wm_fref[k - 1].angle : 0.0f;
}
real cell_value_b(const WaveModelRecord& w, int i, int j) {
  const int k = w.wm_fref_at(i, j);
  return k > 0 ? w.wm_fref[k - 1].coef : 0.0f;
}


// True when a node column holds the same speeds (bit for bit) in every bin of both node
// lines (rows c and cg, line l at l * nb + m), as still water gives.
bool same_for_all_bins(const real* c, const real* cg, int nb, int jd1, int jd2) {
  const std::size_t len = static_cast<std::size_t>(jd2 - jd1) * sizeof(real);
  for (const real* r : {c, cg})
    for (int line = 0; line < 2; ++line) {
      const real* p = r + line * nb + jd1 - 1;
      if (std::memcmp(p, p + 1, len) != 0) return false;
    }
  return true;
}

// The level layout of a Gauss-Seidel solve on the full (cell, bin) grid whose couplings are
// all of the usual kind: slot 2 the same bin of the previous cell, slot 3 of the next cell,
// slot 4 the previous and slot 5 the next bin of the same cell. Level t = cell + bin (from
// 0) is row t + 1 of planes of width gs_width, bin b at column b + 1, so that the four
// neighbours of a run of bins of one level are runs of the levels t - 1 and t + 1 and a
// sweep handles four equations at a time, each with the operations of the numbered order.
// Planes: the unknowns, the diagonal, the right-hand side and the four slots (0 where a
// slot does not couple). Positions off the grid keep a diagonal of 0: never swept.
constexpr int gs_planes = 7;
inline int gs_width(int nd) { return (nd + 3) / 4 * 4 + 4; }

// A coupling counts when it is at least a millionth of its equation's diagonal. Measured
// against a fixed size instead, the lateral couplings of wide cells (about 1e-4 at 10 m)
// vanished while the diagonal kept their part, and energy was lost in proportion to the
// cell width; below a millionth of the diagonal a term changes the unknown by less than
// its own rounding.
inline bool couples(real a, real diagonal) { return std::fabs(a) >= 1e-6f * std::fabs(diagonal); }

// Writes one equation into the level layout (planes from lx, `plane` apart) with its
// starting value, the right-hand side over the diagonal or 0 where the diagonal is
// negligible (such an unknown is never swept). A slot couples when its coefficient counts
// against the diagonal (`couples`) on another unknown of the system; one that does so other than in the usual way
// is listed in `odd`. An equation known to name only the usual unknowns (or none, with a
// coefficient of 0) is written with `usual` set: its slots then couple by their size alone.
struct LevelWriter {
  real* lx;
  std::size_t plane;
  int wd, nd, n;
  real xmax = 0.0f;
  bool any = false, misplaced = false;
  std::vector<WaveRowSystem::Odd>* odd;
  template <bool usual>
  [[gnu::always_inline]] inline void put(int c, int b, int k, const std::array<real, 5>& a,
                                         const std::array<int, 5>& cl, real rhs) {
    const std::size_t at = static_cast<std::size_t>(c + b + 1) * wd + b + 1;
    const bool swept = !(std::fabs(a[0]) < kSweptDiagonal);
    const real xk = swept ? rhs / a[0] : 0.0f;
    lx[at] = xk;
    xmax = std::max(xmax, std::fabs(xk));
    any = any || xk > kNothingToSolve;
    if (!swept) return;
    misplaced = misplaced || cl[0] != k;
    real* ld = lx + plane;
    ld[at] = a[0];
    ld[plane + at] = rhs;
    real* la = ld + 2 * plane + at;
    const int expect[4] = {k - nd, k + nd, b > 0 ? k - 1 : -1, b < nd - 1 ? k + 1 : -1};
    for (int l = 1; l < 5; ++l) {
      const int cc = cl[l];
      const bool big = a[l] != 0.0f && couples(a[l], a[0]);
      bool live = big;
      if constexpr (!usual) {
        live = big && cc != k && cc >= 1 && cc <= n;
        if (live && cc != expect[l - 1]) [[unlikely]]
          odd->push_back({k, l + 1, cc});
      }
      la[(l - 1) * plane] = live ? a[l] : 0.0f;
    }
  }
};

// The general form holds n unknowns at least (sized when first written, never shrunk).
void size_general_form(WaveRowSystem& s, int n) {
  const std::size_t size = static_cast<std::size_t>(n) + 1;
  if (s.coef.size() >= size) return;
  s.coef.resize(size);
  s.col.resize(size);
  s.rhs.resize(size);
}

// A cleared level layout for nc cells of nd bins (the unknowns and the diagonal at 0) and
// its writer.
LevelWriter level_begin(WaveRowSystem& s, int nc, int nd) {
  const int wd = gs_width(nd);
  const std::size_t plane = static_cast<std::size_t>(nc + nd + 1) * wd;
  if (s.gs_lv.size() < gs_planes * plane) s.gs_lv.resize(gs_planes * plane);
  std::fill(s.gs_lv.begin(), s.gs_lv.begin() + static_cast<std::ptrdiff_t>(2 * plane), 0.0f);
  s.lv_odd.clear();
  s.lv_nc = nc;
  s.lv_nd = nd;
  return LevelWriter{s.gs_lv.data(), plane, wd, nd, nc * nd, 0.0f, false, false, &s.lv_odd};
}

// What a level layout's writer found, for the solve.
void level_end(WaveRowSystem& s, const LevelWriter& lv) {
  s.lv_xmax = lv.xmax;
  s.lv_any = lv.any;
  s.lv_misplaced = lv.misplaced;
}

// A reflecting end cell of a segment: bin k of cell c couples to its mirrored bin about
// the structure's angle, through slot 2 (first end) or 3 (last end) unless a slot already
// names that unknown.
void reflect_at_end(const WaveModelRecord& w, int i, int j, int k, int c, int nd, bool first,
                    std::array<real, 5>& a, std::array<int, 5>& cl) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  const real dth = w.wm_dtheta;
  const real alpha = cell_value_a(w, i, j);
  const real r = w.wm_refl_fwd_on ? cell_value_b(w, i, j) : 0.0f;
  const int kr = jd2 - jd1 + 2 - k + static_cast<int>(2.0f * alpha * w.pi / 180.0f / dth);
  const int ur = (c - 1) * nd + (kr - jd1) + 1;
  real thk = static_cast<real>(k) * dth - w.pi2;
  if (w.opt.iview > WaveView::half) thk -= dth / 2.0f;
  const real arad = alpha * w.pi / 180.0f;
  const int outside = first ? 1 : 2, other = first ? 2 : 1;
  real rho = 0.0f;
  if (first ? thk >= arad : thk <= arad) rho = r * r * a[outside];
  int hit = -1;
  for (int slot : {0, other, 3, 4})
    if (cl[slot] == ur) {
      hit = slot;
      break;
    }
  if (hit >= 0) {
    a[hit] += rho;
  } else {
    a[outside] = rho;
    cl[outside] = ur;
  }
}

// Breaking over a step: bisections of the onset and of the kept height, and the incoming
// heights above the onset at which the lagged step is sampled.
constexpr int kBreakBisections = 24;
constexpr int kBreakSamples = 16;
// The breaking formulas' rate per dissipation and squared rms height, 8 / g (g = 9.81).
constexpr real kBreakRatePerDissipation = 0.8154944f;
// The group speed's kh in the sinh is capped here.
constexpr real kGroupKhCap = 10.0f;
// Coefficients of the source and sink terms (single precision, as the terms use them).
// Wind input: growth coefficient of the linear-exponential input, and the saturation
// range constant that scales both the input and the saturation level.
constexpr real kWindInputCoef = 2e-5f;
constexpr real kSaturationRange = 0.03f;
/// Whitecapping coefficient of the steepness-based dissipation.
constexpr real kWhitecapCoef = 0.01f;
/// Frequency exponent of the whitecapping coefficient (omega^3.5).
constexpr real kWhitecapOmegaExp = 3.5f;
/// Cells longer than this (m) have their wind input and whitecapping reduced: one step
/// over such a cell would otherwise grow or dissipate the whole cell length at once.
constexpr real kLongCell = 300.0f;
/// Exponent of the whitecapping reduction over long cells (the input takes a square root).
constexpr real kLongCellWhitecapExp = 0.6f;
/// The wind's ramp from the boundary: tanh(kWindRamp i / dx1) of the wind speed.
constexpr real kWindRamp = 50.0f;
/// Scale of the diffraction coefficient (times the card's diffraction intensity).
constexpr real kDiffractionScale = 1e-4f;
/// Exponent of the wind growth factor of fast mode (bins kept over bins solved).
constexpr real kFastModeGrowthExp = 1.4f;
/// Pierson-Moskowitz shape constant: exp(-0.74 (omega_0 / omega)^4) of the saturation level.
constexpr real kPmShape = 0.74f;
/// Largest fully developed peak frequency of the saturation level (rad/s) and its
/// multiple of the wind sea's frequency.
constexpr real kSatOmegaMax = 1.25f;
constexpr real kSatOmegaFactor = 3.0f;
/// Largest period ratio of the nonlinear transfer: for a sea above kSeaHeight (m), and
/// for a lower swell.
constexpr real kNonlinRatioSea = 10.0f;
constexpr real kNonlinRatioSwell = 1.5f;
constexpr real kSeaHeight = 0.5f;
/// Period (s) of the cells of a dry boundary column, which has no spectrum of its own.
constexpr real kDryBoundaryPeriod = 1.0f;
/// Under wind the period of the previous column is lengthened by this (s) ...
constexpr real kWindPeriodLag = 1.0f;
/// ... and with the nonlinear transfer on the wind input is raised by this factor.
constexpr real kNonlinWindInputGain = 1.5f;
/// Depth scale (m) of the nonlinear transfer: tanh((d / 100)^2) of the depth factor.
constexpr real kNonlinDepthScale = 100.0f;
/// The deep-water bound of the nonlinear transfer's depth factor: cosh(kd) capped at kd = 3 pi,
/// divided by about cosh(3 pi).
constexpr real kNonlinKdCap = 9.424f;
constexpr real kNonlinDeepNorm = 6200.0f;
/// Exponent of the period ratio in the nonlinear transfer's strength.
constexpr real kNonlinRatioExp = 12.0f;
/// Scale of the gravity-wave refraction factor tanh(5 f H^2) (s/m^2).
constexpr real kRefractionGravityScale = 5.0f;
/// Guard on the wind speed (m/s) in the refraction factor's wave-speed ratio.
constexpr real kWindGuard = 0.01f;
/// Ratio H / sqrt(h) of the boundary column's bottom friction, which has no previous height.
constexpr real kBoundaryFrictionRatio = 0.01f;
/// Bottom friction factors above this are taken only in part where the height ratio is
/// above kFrictionRatioKnee: a quarter for long swell (period of kLongSwell s or more),
/// half otherwise.
constexpr real kFrictionKnee = 0.08f;
constexpr real kFrictionRatioKnee = 0.5f;
constexpr real kLongSwell = 8.0f;
constexpr real kFrictionExcessSwell = 0.25f;
constexpr real kFrictionExcessSea = 0.5f;
/// Cap on kh in the sinh of the friction and mud terms (deep water beyond it).
constexpr real kFrictionKhCap = 5.0f;
/// Whitecapping acts (and is evaluated) in the forward march from this wind speed (m/s).
constexpr real kWhitecapWind = 0.01f;
/// Whitecapping's wind factor: at most kWhitecapWindCap, growing by kWhitecapWindGain per
/// m/s of wind over the relative speed, kept off zero by kWhitecapSpeedGuard (m^2/s^2).
constexpr real kWhitecapWindCap = 2.0f;
constexpr real kWhitecapWindGain = 0.3f;
constexpr real kWhitecapSpeedGuard = 0.1f;
/// Exponent of the steepness in the whitecapping term.
constexpr real kWhitecapSteepExp = 1.5f;
/// Whitecapping is reduced by 1 + 5 tanh(H_ref) under a reference height H_ref (m).
constexpr real kWhitecapHeightDamp = 5.0f;
/// Wind input is raised in water shallower than kShallowWind (m) by 2 - tanh(d / kShallowWindScale).
constexpr real kShallowWind = 5.0f;
constexpr real kShallowWindScale = 2.0f;
/// Smallest wind-speed excess over the group speed of the nonlinear runs (m/s).
constexpr real kNonlinMinWindExcess = 1.0f;
/// Directional exponent of the wind input (cos^2 of the half angles to the 5th power) and
/// the denominator 0.8 + 0.5 (1 - tanh(d / 5)) + 3 tanh(H_ref) that slows growth in shallow
/// water and under a high sea.
constexpr real kWindDirExp = 5.0f;
constexpr real kWindDenomBase = 0.8f;
constexpr real kWindDenomShallow = 0.5f;
constexpr real kWindDenomDepth = 5.0f;
constexpr real kWindDenomHeight = 3.0f;
/// A cell whose previous column was shallower than this (m) gets no saturation level.
constexpr real kSaturationMinDepth = 0.1f;
/// Guard added to the action in the nonlinear terms' division.
constexpr real kActionGuard = 1e-10f;

// Bins the source terms keep per-bin tables for (more bins are formed one at a time).
constexpr int kFaceTab = 128;

// What every cell and bin of one call of the source terms shares: column i, frequency
// fidx (f Hz, omega rad/s) and segment j1..j2. Only the wind input s1 changes along the
// row: a nonlinear run raises it for good from its first windy cell.
struct SourceCall {
  int i = 0, j1 = 0, j2 = 0, fidx = 0, jd1 = 0, jd2 = 0, nd = 0, nc = 0, n = 0;
  real g = 0, f = 0, omega = 0, dth = 0, dx = 0;
  real s1 = 0, s1_call = 0, s2 = 0, a_theta = 0, a_f = 0, bfric = 0, wr = 0, kp = 0, gfac = 0, sqrt_gfac = 0;
  real lambda = 0, psat = 0, tp = 0;
  int ngr = 0;  ///< cells of the segment with land across the row (land_below, land_above)
  bool face_tab = false;
  int nd4 = 0;  ///< bins rounded up to a multiple of four
  // Sines and cosines of the bin faces and centres, the same for every cell of the row,
  // padded with zeros to a multiple of four bins.
  real face_sin[2][kFaceTab] = {}, face_cos[2][kFaceTab] = {}, cos_t[kFaceTab] = {}, sin_t[kFaceTab] = {};
  real b_row[kFaceTab] = {};  ///< transverse speed at the upper face of the previous cell, per bin
  // A cell's transport and refraction speeds per bin (cells with one kinematics for all bins).
  real aup_t[kFaceTab], adn_t[kFaceTab], bj_t[kFaceTab], cth_t[2][kFaceTab];
  bool nodes_same_lo = false;  ///< the lower node column of the cell: one kinematics for all bins
};

// Per-call coefficients: wind input, whitecapping, nonlinear transfer, friction, the wind's
// ramp, diffraction, the saturation level and the bin tables.
void source_call_begin(SourceCall& c, const WaveModelRecord& w, int i, int j1, int j2, real f, real df, int fidx,
                       int ncol) {
  const WaveOptions& o = w.opt;
  c.i = i;
  c.j1 = j1;
  c.j2 = j2;
  c.fidx = fidx;
  c.f = f;
  c.g = w.g;
  c.jd1 = w.wm_dir_first;
  c.jd2 = w.wm_dir_last;
  c.nd = c.jd2 - c.jd1 + 1;
  c.nc = j2 - j1 + 1;
  c.n = c.nd * c.nc;
  const real g = c.g, omega = w.twopi * f, dth = w.wm_dtheta;
  c.omega = omega;
  c.dth = dth;
  c.dx = w.wm_dx_step;
  real s1 = kWindInputCoef * omega * omega / (g * dth * kSaturationRange);
  real s2 = kWhitecapCoef * std::pow(omega, kWhitecapOmegaExp) / (g * dth * df);
  const real dxi = w.wm_dx_loc(i);
  if (dxi > kLongCell) {
    s1 *= std::sqrt(kLongCell / dxi);
    s2 *= std::pow(kLongCell / dxi, kLongCellWhitecapExp);
  }
  c.s1 = c.s1_call = s1;
  c.s2 = s2;
  c.a_theta = 2.0f * std::pow(omega, 8.0f) / ((w.twopi * dth) * (w.twopi * dth) * df * df * df * g);
  c.a_f = std::pow(omega, 5.0f) / (2.0f * w.twopi * w.twopi * df * df * df * df * g);
  c.bfric = omega * omega / (2.0f * std::sqrt(g));
  const real w0 = w.wm_wind_speed;
  c.wr = w0 * std::tanh(kWindRamp * static_cast<real>(i) / w.wm_dx_loc(1));
  real kappa = o.akap;
  if (i <= ncol && o.akap >= 1.0f) kappa = 1.0f;
  if (w.wm_col_vary2(i) != 1) kappa = std::min(1.0f, kappa);
  c.kp = kDiffractionScale * kappa;
  c.gfac = w.wm_fast == WaveFastMode::grouped ? std::pow(static_cast<real>(w.wm_nd + 1) / static_cast<real>(c.jd2 + 1), kFastModeGrowthExp)
                          : 1.0f;
  c.sqrt_gfac = std::sqrt(c.gfac);
  c.lambda = kNonlinRatioSea;
  c.psat = 0.0f;
  if (w0 >= kCalmWind) {
    const real ff = std::min(kSatOmegaFactor * w.wm_wsea_omega, kSatOmegaMax);
    const real q = ff / omega;
    c.psat = std::pow(omega, 5.0f) * std::exp(kPmShape * std::min(q * q * q * q, kHyperbolicCap)) / (kSaturationRange * dth);
    c.lambda = w.wm_hs0 >= kSeaHeight ? kNonlinRatioSea : kNonlinRatioSwell;
  }
  c.ngr = 0;
  if (o.igrav == WaveInfragravity::shoal)
    for (int j = j1; j <= j2; ++j) c.ngr += cell_land_across(w.wm_celltype(i, j)) ? 1 : 0;
  c.tp = w.wm_tp;
  c.face_tab = c.nd <= kFaceTab;
  c.nd4 = (c.nd + 3) / 4 * 4;
  if (c.face_tab)
    for (int k = c.jd1; k <= c.jd2; ++k) {
      for (int side = 0; side < 2; ++side) {
        const real th = w.wm_theta(k) + (side == 0 ? -0.5f : 0.5f) * dth;
        const real st = std::sin(th), ct = std::cos(th);
        c.face_sin[side][k - c.jd1] = st;
        c.face_cos[side][k - c.jd1] = ct;
      }
      c.cos_t[k - c.jd1] = w.wm_cosd(k);
      c.sin_t[k - c.jd1] = w.wm_sind(k);
    }
}

// One cell of the call: its wind, breaking, currents and depth gradients, the node averages
// and face kinematics the bins read, and the per-cell parts of the bins' terms.
struct SourceCell {
  SourceCell(const SourceCall& c, WaveModelRecord& r) : call(c), w(r) {}
  const SourceCall& call;
  WaveModelRecord& w;
  int c = 0, j = 0, nb = 0;
  WaveCellType T = WaveCellType::dry;
  real d = 0, h = 0, ws = 0, thw = 0, qnl = 0, mu = 0, beta_br = 0, dyj = 0, dyj2 = 0;
  bool nl_on = false, still_cell = false, interior = false, zero_rhs = false, share_b = false;
  bool nodes_same = false, by4 = false;
  // Current and depth gradients of the cell, the same for every bin.
  real uup = 0, udn = 0, vj = 0, vj1 = 0, dux = 0, dvy = 0, dvx = 0, duy = 0, dhx = 0, dhy = 0;
  real fdt = 0, yy = 0, dfr_num = 0;
  // Pure functions of their inputs are evaluated again only when an input changes (exact
  // comparison, so the values are those of a fresh call).
  bool have_shk = false, have_ch2 = false, have_nr = false;
  real shk_in = 0, shk_val = 0, ch2_in = 0, ch2_val = 0, nr_in = 0, nr4_val = 0, nr5_val = 0;
  // Node averages (line 1 upstream i - 1/2, line 2 downstream i + 1/2) and what follows
  // from them alone.
  real cgup = 0, cgdn = 0, cgj = 0, cgj1 = 0, cj = 0, cup = 0, cdn = 0, pbar = 0;
  real ypbar = 0, a1b = 0, a2b = 0, dxx = 0, dmud = 0;
  real* act = nullptr;
  const real *cg_b0 = nullptr, *cg_b1 = nullptr, *c_b0 = nullptr, *c_b1 = nullptr;
  // Face kinematics (at the bin faces; a still cell has one for every face) and what
  // follows from them alone.
  Kin face{};
  real face_rk = 0;
  real kf[2] = {}, cgf[2] = {}, cf[2] = {};
  real kbar = 0, khbar = 0, cgbar = 0, dtheta_diff = 0, two_dtd = 0, dfr = 0;

  // Refraction speed at a bin face with sine st and cosine ct, for the face kinematics'
  // factor rk: for one bin or four at a time (the same operations lane by lane).
  template <class V>
  V refraction(V st, V ct, real rk) const {
    const real dx = call.dx;
    return fdt * ((st * ct * dux + st * st * dvx) / dx - (st * ct * dvy + ct * ct * duy) / dyj +
                  rk * (st * dhx / dx - ct * dhy / dyj));
  }

  [[gnu::always_inline]] void node_terms(int k) {
    const real omega = call.omega, dx = call.dx;
    const real cgm_j = cg_b0[k - 1], cgm_j1 = cg_b1[k - 1], cgp_j = cg_b0[nb + k - 1], cgp_j1 = cg_b1[nb + k - 1];
    const real cm_j = c_b0[k - 1], cm_j1 = c_b1[k - 1], cp_j = c_b0[nb + k - 1], cp_j1 = c_b1[nb + k - 1];
    cgup = 0.5f * (cgm_j + cgm_j1);
    cgdn = 0.5f * (cgp_j + cgp_j1);
    cgj = 0.5f * (cgm_j + cgp_j);
    cgj1 = 0.5f * (cgm_j1 + cgp_j1);
    cj = 0.5f * (cm_j + cp_j);
    const real cj1 = 0.5f * (cm_j1 + cp_j1);
    cup = 0.5f * (cm_j + cm_j1);
    cdn = 0.5f * (cp_j + cp_j1);
    const real pj = cj * cgj, pj1 = cj1 * cgj1;
    pbar = 0.5f * (pj + pj1);
    ypbar = yy * pbar;
    a1b = yy * (0.5f * pbar - pj);
    a2b = yy * (0.5f * pbar - pj1);
    // Diffraction.
    dxx = interior ? call.kp / (2.0f * omega) * (0.5f * (cup * cgup + cdn * cgdn) / dyj2 + pbar / (dx * dx)) : 0.0f;
    if (w.opt.imud >= WaveMud::depth) dmud = 4.0f * omega * omega / (cj * cj) * mu;
  }

  [[gnu::always_inline]] void face_at(real th) {
    face = disp_kept(w, w.still_row, j, call.fidx, th, h, w.wm_uloc(call.i, j), w.wm_vloc(call.i, j), call.omega);
    const real ch = std::cosh(std::min(face.k * h, kHyperbolicCap));
    const real rr = call.g * face.k * face.k / (2.0f * face.sigma * ch * ch);
    face_rk = rr / face.k;
  }

  [[gnu::always_inline]] void face_terms() {
    const real dth = call.dth;
    kbar = 0.5f * (kf[0] + kf[1]);
    khbar = kbar * h;
    cgbar = 0.5f * (cgf[0] + cgf[1]);
    dtheta_diff = call.kp * kbar * cgbar / (dth * dth);
    two_dtd = 2.0f * dtheta_diff;
    if (!have_shk || khbar != shk_in) {
      have_shk = true;
      shk_in = khbar;
      shk_val = std::sinh(std::min(khbar, kFrictionKhCap));
    }
    dfr = dfr_num / (shk_val * shk_val);
    if (w.opt.imud < WaveMud::depth) {
      const real kk2 = (kf[0] + kf[1]) * h;
      dmud = kbar * kbar * mu * cgbar / (kk2 + std::sinh(std::min(kk2, kFrictionKhCap)));
    }
  }
};

// Per-cell kinematics of cell c of the call: the cell's wind (a wind field sets the
// record's wind, which the next cell and call start from), the nonlinear strength,
// breaking (written to the dissipation and breaking fields), the gradients, the node
// averages and face kinematics shared by every bin, and the bins' speeds four at a time
// where one kinematics serves them all.
void source_cell_begin(SourceCell& e, SourceCall& call, int c) {
  WaveModelRecord& w = e.w;
  const WaveOptions& o = w.opt;
  const int i = call.i, j = call.j1 + c - 1;
  const real g = call.g, omega = call.omega, dth = call.dth, dx = call.dx, tp = call.tp;
  e.c = c;
  e.j = j;
  e.T = w.wm_celltype(i, j);
  const real d = e.d = w.wm_hloc(i, j);
  real tper = i >= 2 ? w.wm_period(i - 1, j) : (w.wm_dmax_boundary < kDryDepth ? kDryBoundaryPeriod : tp);
  real rt = w.twopi / (tper * omega);
  if (w.wind_file_open) {
    const real wx = w.wm_wxloc(i, j), wy = w.wm_wyloc(i, j);
    w.wm_wind_speed = std::sqrt(wx * wx + wy * wy);
    w.wm_wind_dir = std::atan2(wy, wx);
  }
  const real ws = e.ws = w.wm_wind_speed;
  e.thw = w.wm_wind_dir;
  if (ws > kCalmWind) {
    rt = w.twopi / ((tper + kWindPeriodLag) * omega);
    if (o.nonln == WaveNonlinear::on) call.s1 = kNonlinWindInputGain * call.s1_call;
  }
  if (o.nonln == WaveNonlinear::on) {
    const real a = std::min(call.lambda, rt);
    const real b = std::min(std::tanh((d / kNonlinDepthScale) * (d / kNonlinDepthScale)),
                            std::cosh(std::min(std::fabs(d) * omega * omega / g, kNonlinKdCap)) / kNonlinDeepNorm);
    e.qnl = std::pow(a, kNonlinRatioExp) * b * b;
    e.nl_on = rt < call.lambda;
  }
  const real hprev = i >= 2 ? w.wm_hpass(i - 1, j) : w.wm_hs0;
  const real nu = w.wm_mud(i, j);
  const real hr = std::min(1.0f, hprev / (std::fabs(d) + kMinDepth));
  e.mu = o.imud >= WaveMud::depth ? nu * hr : std::sqrt(2.0f * nu / omega) * hr;
  // Breaking from the cell's mean-period kinematics.
  {
    const real kk = w.cell_len(c) > 0.0f ? w.twopi / w.cell_len(c) : 0.0f;
    const real hrms = w.row_hs(j) / kSqrt2;
    const real fr = w.cell_sig(c) / w.twopi;
    // The rate at which the mean wave carries energy through the cell along the march.
    const real hc = w.cell_h(c), khc = kk * hc;
    const real ngroup = kk > 0.0f ? 0.5f + khc / std::sinh(std::min(2.0f * khc, kGroupKhCap)) : 0.0f;
    const real a = ngroup * w.cell_c(c) * w.cell_cos(j) / dx;
    const bool erf_form = o.iwvbk == WaveBreakingFormula::error_function;
    const bool behind = cell_behind_land(e.T);
    WaveBreakMemo& bm = w.cell_break[j];
    const std::uint32_t key[6] = {bits(hc), bits(kk), bits(hrms), bits(fr), bits(a),
                                  (erf_form ? 1u : 0u) | (behind ? 2u : 0u) | (w.wm_no_breaking ? 4u : 0u)};
    if (std::memcmp(key, bm.key, sizeof key) != 0) {
      std::memcpy(bm.key, key, sizeof key);
      wave_breaking_over_step(erf_form, hc, kk, hrms, fr, a, behind, w.wm_no_breaking, bm.beta, bm.dissip, bm.flag);
    }
    const real beta_br = bm.beta, dd = bm.dissip;
    const int flag = bm.flag;
    e.beta_br = beta_br;
    w.wm_dissip(i, j) = dd;
    w.wm_ibr(i, j) = flag;
  }
  const real h = e.h = std::max(kMinDepth, d);
  const real dyj = e.dyj = w.wm_dy_loc(j);
  e.nb = w.node_c.size2() / 2;
  e.still_cell = w.wm_uloc(i, j) == 0.0f && w.wm_vloc(i, j) == 0.0f;
  const int b0 = c;      // node column c - 1 (lower corner), stored at c
  const int b1 = c + 1;  // node column c (upper corner)
  // Current and depth gradients of the cell, the same for every bin.
  const int ja = j, jb = j + 1;
  const real um_j = w.wm_unode(i, ja), um_j1 = w.wm_unode(i, jb), up_j = w.wm_unode(i + 1, ja),
             up_j1 = w.wm_unode(i + 1, jb);
  const real vm_j = w.wm_vnode(i, ja), vm_j1 = w.wm_vnode(i, jb), vp_j = w.wm_vnode(i + 1, ja),
             vp_j1 = w.wm_vnode(i + 1, jb);
  e.uup = 0.5f * (um_j + um_j1);
  e.udn = 0.5f * (up_j + up_j1);
  e.vj = 0.5f * (vm_j + vp_j);
  e.vj1 = 0.5f * (vm_j1 + vp_j1);
  e.dux = e.udn - e.uup;
  e.dvy = e.vj1 - e.vj;
  e.dvx = 0.5f * (vp_j + vp_j1 - vm_j - vm_j1);
  e.duy = 0.5f * (um_j1 + up_j1 - um_j - up_j);
  const real hm_j = w.wm_depth_node(i, ja), hm_j1 = w.wm_depth_node(i, jb), hp_j = w.wm_depth_node(i + 1, ja),
             hp_j1 = w.wm_depth_node(i + 1, jb);
  e.dhx = 0.5f * (hp_j + hp_j1 - hm_j - hm_j1);
  e.dhy = 0.5f * (hm_j1 + hp_j1 - hm_j - hp_j);
  real ftheta = 1.0f;
  if (o.igrav >= WaveInfragravity::all || (o.igrav == WaveInfragravity::shoal && call.ngr >= 2))
    ftheta = std::tanh(kRefractionGravityScale * call.f * hprev * hprev) * std::tanh(std::sqrt(g * hprev) / (ws + kWindGuard));
  e.fdt = ftheta / dth;
  // Per-cell parts of the bins' terms.
  e.yy = call.kp * 2.0f / (omega * dyj * dyj);
  e.interior = j != call.j1 && j != call.j2;
  e.dyj2 = dyj * dyj;
  const real phi = i >= 2 ? hprev / std::sqrt(h) : kBoundaryFrictionRatio;
  real fb = w.wm_fric(i, j);
  if (fb > kFrictionKnee && phi > kFrictionRatioKnee)
    fb = kFrictionKnee + (fb - kFrictionKnee) * (tp >= kLongSwell ? kFrictionExcessSwell : kFrictionExcessSea);
  e.dfr_num = phi * call.bfric * fb;
  e.zero_rhs = cell_behind_land(e.T);
  // The bin's row of the transverse speed at the face shared with the previous cell of
  // the segment serves again when both cells are equally wide.
  e.share_b = c > 1 && call.face_tab && bits(w.wm_dy_loc(j - 1)) == bits(dyj);
  e.act = w.row_act.row(j);
  e.cg_b0 = w.node_cg.row(b0);
  e.cg_b1 = w.node_cg.row(b1);
  e.c_b0 = w.node_c.row(b0);
  e.c_b1 = w.node_c.row(b1);
  if (c == 1) call.nodes_same_lo = same_for_all_bins(e.c_b0, e.cg_b0, e.nb, call.jd1, call.jd2);
  const bool nodes_same_hi = same_for_all_bins(e.c_b1, e.cg_b1, e.nb, call.jd1, call.jd2);
  e.nodes_same = call.nodes_same_lo && nodes_same_hi;
  call.nodes_same_lo = nodes_same_hi;
  if (e.nodes_same) e.node_terms(call.jd1);
  if (e.still_cell) {
    e.face_at(w.wm_theta(call.jd1) + -0.5f * dth);
    e.kf[0] = e.kf[1] = e.face.k;
    e.cgf[0] = e.cgf[1] = e.face.cg;
    e.cf[0] = e.cf[1] = e.face.c;
    e.face_terms();
  }
  // With one node average and one face kinematics for every bin, the bins' transport
  // and refraction speeds are formed four bins at a time.
  e.by4 = call.face_tab && e.still_cell && e.nodes_same;
  if (e.by4)
    for (int q = 0; q < call.nd4; q += 4) {
      const v4 cs = load4(call.cos_t + q), sn = load4(call.sin_t + q);
      store4(call.aup_t + q, (e.cgup * cs + e.uup) / dx);
      store4(call.adn_t + q, (e.cgdn * cs + e.udn) / dx);
      store4(call.bj_t + q, e.share_b ? load4(call.b_row + q) : (e.cgj * sn + e.vj) / dyj);
      store4(call.b_row + q, (e.cgj1 * sn + e.vj1) / dyj);
      store4(call.cth_t[0] + q, e.refraction(load4(call.face_sin[0] + q), load4(call.face_cos[0] + q), e.face_rk));
      store4(call.cth_t[1] + q, e.refraction(load4(call.face_sin[1] + q), load4(call.face_cos[1] + q), e.face_rk));
    }
}

// Transport speeds of bin k across the cell's four faces and refraction speeds at the
// bin's two faces.
struct BinSpeeds {
  real aup, adn, bj, bj1, cth[2];
};

BinSpeeds bin_speeds(SourceCall& call, SourceCell& e, int k) {
  const WaveModelRecord& w = e.w;
  BinSpeeds v;
  if (e.by4) {
    const int q = k - call.jd1;
    v.aup = call.aup_t[q];
    v.adn = call.adn_t[q];
    v.bj = call.bj_t[q];
    v.bj1 = call.b_row[q];
    v.cth[0] = call.cth_t[0][q];
    v.cth[1] = call.cth_t[1][q];
    return v;
  }
  if (!e.nodes_same) e.node_terms(k);
  const real cs = w.wm_cosd(k), sn = w.wm_sind(k);
  const real dx = call.dx;
  v.aup = (e.cgup * cs + e.uup) / dx;
  v.adn = (e.cgdn * cs + e.udn) / dx;
  v.bj = e.share_b ? call.b_row[k - call.jd1] : (e.cgj * sn + e.vj) / e.dyj;
  v.bj1 = (e.cgj1 * sn + e.vj1) / e.dyj;
  if (call.face_tab) call.b_row[k - call.jd1] = v.bj1;
  for (int side = 0; side < 2; ++side) {
    const real th = w.wm_theta(k) + (side == 0 ? -0.5f : 0.5f) * call.dth;
    if (!e.still_cell) {
      e.face_at(th);
      e.kf[side] = e.face.k;
      e.cgf[side] = e.face.cg;
      e.cf[side] = e.face.c;
    }
    const real st = call.face_tab ? call.face_sin[side][k - call.jd1] : std::sin(th);
    const real ct = call.face_tab ? call.face_cos[side][k - call.jd1] : std::cos(th);
    v.cth[side] = e.refraction(st, ct, e.face_rk);
  }
  if (!e.still_cell) e.face_terms();
  return v;
}

// Source and sink terms of bin k of the cell: whitecapping, wind input (which may raise
// the cell's action to the saturation level), the nonlinear transfers in direction and
// frequency, bottom friction, mud and breaking; returns the net sink on the diagonal.
real bin_sources(const SourceCall& call, SourceCell& e, int k) {
  const WaveModelRecord& w = e.w;
  const WaveOptions& o = w.opt;
  const int i = call.i, j = e.j, jd1 = call.jd1, jd2 = call.jd2, fidx = call.fidx;
  const real omega = call.omega, ws = e.ws, thw = e.thw, d = e.d, cgj = e.cgj;
  real* act = e.act;
  real& nn = act[k - 1];
  // Whitecapping; in the forward march it vanishes in calm air (and is not evaluated).
  real dwc = 0.0f;
  if (w.wm_backward_pass || ws >= kWhitecapWind) {
    const real delta = thw - w.wm_theta(k);
    const real aa = nn > 0.0f ? 2.0f * std::sqrt(omega * nn) / e.cj : 0.0f;
    dwc = cgj * call.s2 *
          std::min(kWhitecapWindCap, (1.0f + kWhitecapWindGain * ws) /
                                         std::sqrt(ws * ws + 2.0f * ws * cgj * std::cos(delta) + cgj * cgj +
                                                   kWhitecapSpeedGuard)) /
          std::tanh(e.khbar) * std::pow(aa, kWhitecapSteepExp);
    if (!w.wm_backward_pass) dwc /= (1.0f + kWhitecapHeightDamp * std::tanh(w.wm_row_href(j)));
  }
  real betaw = 0.0f;
  if (!w.wm_backward_pass && ws >= kCalmWind) {
    const real delta = thw - w.wm_theta(k);
    real ww = call.wr * std::cos(delta) - cgj;
    if (d < kShallowWind) ww *= (2.0f - std::tanh(d / kShallowWindScale));
    ww = std::max(0.0f, ww);
    if (o.nonln == WaveNonlinear::on) ww = std::max(kNonlinMinWindExcess, ww);
    const real rho = ws > cgj ? ws / cgj : 1.0f;
    betaw = call.s1 * ww * std::log10(rho) / rho;
    if (i >= 2) {
      const real q0 = std::cos(delta / 2.0f) * std::cos((w.row_peakdir(j) - thw) / 2.0f);
      const real q = q0 * q0;
      betaw *= std::pow(q, kWindDirExp) / (kWindDenomBase + kWindDenomShallow * (1.0f - std::tanh(d / kWindDenomDepth)) +
                                           kWindDenomHeight * std::tanh(w.wm_row_href(j)));
    }
    // Without a wind-sea level (Psat = 0) the action stays as it is.
    if (call.psat > 0.0f) {
      real nsat = ww * w.wm_wsea_weight(k) / rho / call.psat * call.gfac;
      if (i >= 2 && w.wm_hloc(i - 1, j) < kSaturationMinDepth) nsat = 0.0f;
      nn = std::max(nsat, nn);
    }
  }
  if (w.iprp_pass == WaveWind::calm_type2 && e.T == WaveCellType::lateral) {
    betaw = 0.0f;
    dwc = 0.0f;
  }
  real tth = 0.0f, tf = 0.0f;
  if (o.nonln == WaveNonlinear::on && e.nl_on) {
    // n from the face speeds: (Cg- + Cg+) / (C- + C+).
    const real nr = (e.cgf[0] + e.cgf[1]) / (e.cf[0] + e.cf[1]);
    if (!e.have_nr || nr != e.nr_in) {
      e.have_nr = true;
      e.nr_in = nr;
      e.nr4_val = std::pow(nr, 4.0f);
      e.nr5_val = std::pow(nr, 5.0f);
    }
    const real ndd = nn + kActionGuard;
    const real kbar = e.kbar, khbar = e.khbar;
    if (khbar < w.pi) {
      if (!e.have_ch2 || khbar != e.ch2_in) {
        e.have_ch2 = true;
        e.ch2_in = khbar;
        e.ch2_val = std::cosh(std::min(2.0f * khbar, kHyperbolicCap));
      }
      const real nmi = k == jd1 ? nn : act[k - 2];
      const real npl = k == jd2 ? nn : act[k];
      const real gam = ((((2.0f * nr - 1.0f) * (2.0f * nr - 1.0f) * e.ch2_val + 1.0f) / 2.0f) / (nr * nr) - 1.0f) /
                       (nr * omega);
      tth = call.a_theta * e.qnl * kbar * kbar * kbar * gam * e.nr4_val *
            (nmi * nmi * nmi - 2.0f * nn * nn * nn + npl * npl * npl) / ndd;
    }
    const real em = fidx > 1 ? w.row_spec(j, fidx - 1, k) : 0.0f;
    const real ep = fidx < w.wm_nfw ? w.row_spec(j, fidx + 1, k) : 0.0f;
    const real e0 = w.row_spec(j, fidx, k);
    tf = call.a_f * e.qnl * kbar * kbar * kbar * e.nr5_val * (3.0f * ep * ep * ep - em * em * em - 2.0f * e0 * e0 * e0) / ndd;
  }
  return e.dmud + e.dfr - betaw * call.sqrt_gfac + std::max(e.beta_br, dwc) - tth - tf;
}

// Writes the equation of bin k of the cell: diagonal with the sinks, the four couplings,
// the right-hand side, the segment ends' boundary kinds, into the level layout or the
// general form.
[[gnu::always_inline]] inline void write_equation(WaveRowSystem& s, LevelWriter& lv, const SourceCall& call,
                                                  const SourceCell& e, int k, const BinSpeeds& v, real ssrc) {
  const int c = e.c, nc = call.nc, nd = call.nd, n = call.n;
  using enum WaveCellType;
  const WaveCellType T = e.T;
  const int jd1 = call.jd1, jd2 = call.jd2;
  const int u = (c - 1) * nd + (k - jd1) + 1;
  const real nn = e.act[k - 1];
  // Coefficients of equation u: every slot is written (an empty one holds 0).
  std::array<real, 5> a;
  std::array<int, 5> cl;
  a[0] = ssrc + std::max(v.adn, 0.0f) + e.ypbar + std::max(v.bj1, 0.0f) - std::min(v.bj, 0.0f) +
         std::max(v.cth[1], 0.0f) - std::min(v.cth[0], 0.0f) + e.dxx + e.two_dtd;
  cl[0] = u;
  a[1] = e.a1b - std::max(v.bj, 0.0f);
  cl[1] = u - nd;
  a[2] = e.a2b + std::min(v.bj1, 0.0f);
  cl[2] = u + nd;
  if (k != jd1) {
    a[3] = -std::max(v.cth[0], 0.0f) - e.dtheta_diff;
    cl[3] = u - 1;
  } else {
    a[3] = 0.0f;
    cl[3] = 0;
  }
  if (k != jd2) {
    a[4] = std::min(v.cth[1], 0.0f) - e.dtheta_diff;
    cl[4] = u + 1;
  } else {
    a[4] = 0.0f;
    cl[4] = 0;
  }
  real rhs = e.zero_rhs ? 0.0f : std::max(v.aup, 0.0f) * nn + e.dxx * nn;
  // Segment ends; only there can a slot name an unknown outside the segment.
  if (c == 1 || c == nc) {
    if (c == 1) {
      if (T == lateral) {
        a[0] += a[1];
        a[1] = 0.0f;
        cl[1] = 0;
      } else if (T == lateral_closed) {
        a[1] = 0.0f;
        cl[1] = 0;
      } else if (T == lateral_behind_land) {
        a[1] = 0.0f;
        cl[1] = 0;
        rhs = 0.0f;
      } else if (T == land_below || T == behind_land_below) {
        reflect_at_end(e.w, call.i, e.j, k, c, nd, true, a, cl);
      }
    }
    if (c == nc) {
      if (T == lateral) {
        a[0] += a[2];
        a[2] = 0.0f;
        cl[2] = 0;
      } else if (T == lateral_closed) {
        a[2] = 0.0f;
        cl[2] = 0;
      } else if (T == lateral_behind_land) {
        a[2] = 0.0f;
        cl[2] = 0;
        rhs = 0.0f;
      } else if (T == land_above || T == behind_land_above) {
        reflect_at_end(e.w, call.i, e.j, k, c, nd, false, a, cl);
      }
    }
    // A slot whose unknown lies outside the segment couples nothing.
    for (int l = 1; l < 5; ++l)
      if (cl[l] < 1 || cl[l] > n) {
        a[l] = 0.0f;
        cl[l] = 0;
      }
  }
  if (s.level) {
    // Only a segment's end cells can name an unknown outside it or an unusual one.
    if (c == 1 || c == nc)
      lv.put<false>(c - 1, k - jd1, u, a, cl, rhs);
    else
      lv.put<true>(c - 1, k - jd1, u, a, cl, rhs);
  } else {
    s.coef[u] = a;
    s.col[u] = cl;
    s.rhs[u] = rhs;
  }
}

}  // namespace

int wave_source_terms(const WaveContext& m, int i, int j1, int j2, real f, real df, int fidx, int ncol) {
  WaveModelRecord& w = m.wavemodel;
  const WaveOptions& o = w.opt;
  WaveRowSystem& s = w.sys;
  SourceCall call;
  source_call_begin(call, w, i, j1, j2, f, df, fidx, ncol);
  // The Gauss-Seidel solvers take the system in their level layout, written here directly;
  // the other solvers take the general form.
  s.level = gauss_seidel(o.isolv) && s.gs_direct && call.nd >= 1;
  LevelWriter lv{};
  if (s.level) {
    lv = level_begin(s, call.nc, call.nd);
  } else {
    size_general_form(s, call.n);
  }
  for (int c = 1; c <= call.nc; ++c) {
    SourceCell cell(call, w);
    source_cell_begin(cell, call, c);
    for (int k = call.jd1; k <= call.jd2; ++k) {
      const BinSpeeds v = bin_speeds(call, cell, k);
      const real ssrc = bin_sources(call, cell, k);
      write_equation(s, lv, call, cell, k, v, ssrc);
    }
  }
  if (s.level) level_end(s, lv);
  return call.n;
}

namespace {

// Starting values and the swept equations of a Gauss-Seidel solve.
struct GsStart {
  int ne = 0;              ///< swept equations
  real xmax = 0.0f;        ///< largest starting value (absolute)
  bool any = false;        ///< a starting value above 1e-20
  bool misplaced = false;  ///< a swept equation whose diagonal names another unknown
};

// Starting value of unknown k: the right-hand side over the diagonal, 0 where the diagonal
// is negligible (such an unknown is never swept). Returns whether it is swept.
inline bool gs_begin(WaveRowSystem& s, int k, GsStart& g) {
  const std::array<real, 5>& a = s.coef[k];
  const bool swept = !(std::fabs(a[0]) < kSweptDiagonal);
  const real xk = swept ? s.rhs[k] / a[0] : 0.0f;
  s.sol[k] = xk;
  s.work[k] = xk;
  g.xmax = std::max(g.xmax, std::fabs(xk));
  g.any = g.any || xk > kNothingToSolve;
  if (swept) g.misplaced = g.misplaced || s.col[k][0] != k;
  return swept;
}

// Starting values, and the swept equations in sweep order. A sweep must give every
// equation the new values of the coupled unknowns numbered below it and the old values of
// those above it. With the unknowns numbered cell by cell, the bins fastest, and couplings
// only to the same bin of the next or previous cell or to another bin of the same cell, the
// order by level (cell + bin) does that: the equations of one level are not coupled, so
// their divisions overlap instead of waiting on each other. Any other coupling falls back
// to the numbered order (one bin a cell, unchecked).
//
// An equation is swept when its diagonal is 1e-4 or more; its slots couple when their
// coefficient counts against the diagonal (`couples`) on another unknown of the system;
// they are packed in slot order and padded with unknown 0.
GsStart gs_start(WaveRowSystem& s, int n, int nd) {
  if (s.gs_eq.size() < static_cast<std::size_t>(n)) s.gs_eq.resize(static_cast<std::size_t>(n));
  const std::array<real, 5>* coef = s.coef.data();
  const std::array<int, 5>* col = s.col.data();
  WaveRowSystem::Eq* eq = s.gs_eq.data();
  GsStart g;
  for (int pass = nd >= 1 && n % nd == 0 ? 0 : 1; pass < 2; ++pass) {
    const bool check = pass == 0;
    const int ndl = check ? nd : 1, nc = n / ndl;
    g = GsStart{};
    bool ok = true;
    for (int t = 0; ok && t <= nc + ndl - 2; ++t) {
      const int c2 = std::min(nc - 1, t);
      for (int c = std::max(0, t - ndl + 1); c <= c2; ++c) {
        const int b = t - c, k = c * ndl + b + 1;
        if (!gs_begin(s, k, g)) continue;
        const std::array<real, 5>& a = coef[k];
        const std::array<int, 5>& cl = col[k];
        WaveRowSystem::Eq& e = eq[g.ne++];
        e.k = k;
        e.a0 = a[0];
        e.rhs = s.rhs[k];
        int q = 0;
        for (int l = 1; l < 5; ++l) {
          const int cc = cl[l];
          if (a[l] != 0.0f && couples(a[l], a[0]) && cc != k && cc >= 1 && cc <= n) {
            const int d = cc - k;
            ok = ok && (!check || d == nd || d == -nd || (b + d >= 0 && b + d < nd));
            e.c[q] = cc;
            e.a[q++] = a[l];
          }
        }
        for (; q < 4; ++q) {
          e.c[q] = 0;
          e.a[q] = 0.0f;
        }
      }
    }
    if (ok) break;
  }
  return g;
}

// The general form laid out by levels with its starting values and checks; false when a
// coupling is not of the usual kind (nothing else is then used of what was written).
bool gs_grid_start(WaveRowSystem& s, int n, int nd) {
  if (nd < 1 || n % nd != 0) return false;
  const int nc = n / nd;
  LevelWriter lv = level_begin(s, nc, nd);
  for (int c = 0; c < nc; ++c)
    for (int b = 0; b < nd; ++b) {
      const int k = c * nd + b + 1;
      lv.put<false>(c, b, k, s.coef[k], s.col[k], s.rhs[k]);
      if (!s.lv_odd.empty()) return false;
    }
  level_end(s, lv);
  return true;
}

// The general form of a system the source terms wrote in the level layout: each slot
// with its usual unknown (a coupling dropped there holds 0), the unusual ones as listed.
void gs_general_from_level(WaveRowSystem& s) {
  const int nc = s.lv_nc, nd = s.lv_nd, n = nc * nd, wd = gs_width(nd);
  const std::size_t plane = static_cast<std::size_t>(nc + nd + 1) * wd;
  size_general_form(s, n);
  const real* ld = s.gs_lv.data() + plane;
  const real* lr = ld + plane;
  const real* la = lr + plane;
  for (int c = 0; c < nc; ++c)
    for (int b = 0; b < nd; ++b) {
      const int k = c * nd + b + 1;
      const std::size_t at = static_cast<std::size_t>(c + b + 1) * wd + b + 1;
      const bool swept = ld[at] != 0.0f;
      s.coef[k] = {ld[at], 0.0f, 0.0f, 0.0f, 0.0f};
      s.col[k] = {k, k - nd, k + nd, b > 0 ? k - 1 : 0, b < nd - 1 ? k + 1 : 0};
      s.rhs[k] = swept ? lr[at] : 0.0f;
      if (swept)
        for (int l = 1; l < 5; ++l) s.coef[k][l] = la[(l - 1) * plane + at];
    }
  for (const WaveRowSystem::Odd& o : s.lv_odd) s.col[o.k][o.slot - 1] = o.cc;
}

// The planes of the level layout of n unknowns in cells of nd bins: the unknowns, the
// diagonal, the right-hand side and the coefficients of slots 2 to 5.
struct LevelPlanes {
  real* x;
  const real *d, *rhs, *a2, *a3, *a4, *a5;
};
inline LevelPlanes level_planes(WaveRowSystem& s, int n, int nd) {
  const std::size_t plane = static_cast<std::size_t>(n / nd + nd + 1) * gs_width(nd);
  real* x = s.gs_lv.data();
  return {x, x + plane, x + 2 * plane, x + 3 * plane, x + 4 * plane, x + 5 * plane, x + 6 * plane};
}

// One coupling of a sweep: a coupling of 0 (a slot that does not couple, a padding slot)
// or a neighbour of 1e-18 or less adds nothing, and a sum above 100 is dropped before the
// next term. Written without a branch: a skipped term adds -0, which leaves every sum as
// it is.
inline real gs_term(real sum, real a, real xc) {
  const bool live = xc > 1e-18f && a != 0.0f;
  const real base = live && std::fabs(sum) > 100.0f ? 0.0f : sum;
  const real t = a * xc;
  return base + (live ? t : -0.0f);
}

// One sweep in the level layout, one equation at a time; returns the largest relative
// change. The portable form of the sweep: the SSE2 form below makes the same operations
// in every lane and gives the same result bit for bit.
real gs_grid_sweep_scalar(WaveRowSystem& s, int n, int nd, real floor) {
  const int nc = n / nd, wd = gs_width(nd);
  const auto [lx, ld, lr, l2, l3, l4, l5] = level_planes(s, n, nd);
  real res = 0.0f;
  for (int t = 0; t <= nc + nd - 2; ++t) {
    const std::size_t r = static_cast<std::size_t>(t + 1) * wd, rm = r - wd, rp = r + wd;
    const int b1 = std::max(0, t - nc + 1), b2 = std::min(nd - 1, t);
    for (int b = b1; b <= b2; ++b) {
      const std::size_t at = r + b + 1;
      const real d = ld[at];
      if (std::fabs(d) < kSweptDiagonal) continue;  // never swept
      real sum = gs_term(0.0f, l2[at], lx[rm + b + 1]);
      sum = gs_term(sum, l3[at], lx[rp + b + 1]);
      sum = gs_term(sum, l4[at], lx[rm + b]);
      sum = gs_term(sum, l5[at], lx[rp + b + 2]);
      const real old = lx[at];
      const real nw = (lr[at] - sum) / d;
      lx[at] = nw;
      if (std::fabs(old) >= floor && old != 0.0f) {
        const real rel = std::fabs((nw - old) / old);
        if (rel > res) res = rel;  // a NaN change keeps res
      }
    }
  }
  return res;
}

#if defined(__SSE2__)
// The same sweep four equations of a level at a time. The equations of one level are not
// coupled, so their lanes are independent; positions off the grid have a diagonal of 0 and
// are left as they are.
real gs_grid_sweep_sse2(WaveRowSystem& s, int n, int nd, real floor) {
  const int nc = n / nd, wd = gs_width(nd);
  const auto [lx, ld, lr, l2, l3, l4, l5] = level_planes(s, n, nd);
  const __m128 zero = _mm_setzero_ps(), mzero = _mm_set1_ps(-0.0f), tiny = _mm_set1_ps(1e-18f),
               hundred = _mm_set1_ps(100.0f), small = _mm_set1_ps(kSweptDiagonal), vfloor = _mm_set1_ps(floor),
               absm = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  // gs_term in every lane.
  auto term = [&](__m128 sum, __m128 a, __m128 xc) {
    const __m128 live = _mm_and_ps(_mm_cmpgt_ps(xc, tiny), _mm_cmpneq_ps(a, zero));
    const __m128 drop = _mm_and_ps(live, _mm_cmpgt_ps(_mm_and_ps(sum, absm), hundred));
    const __m128 t = _mm_or_ps(_mm_and_ps(live, _mm_mul_ps(a, xc)), _mm_andnot_ps(live, mzero));
    return _mm_add_ps(_mm_andnot_ps(drop, sum), t);
  };
  __m128 res = zero;
  for (int t = 0; t <= nc + nd - 2; ++t) {
    const std::size_t r = static_cast<std::size_t>(t + 1) * wd, rm = r - wd, rp = r + wd;
    const int b1 = std::max(0, t - nc + 1), b2 = std::min(nd - 1, t);
    for (int b = b1 / 4 * 4; b <= b2; b += 4) {
      const std::size_t at = r + b + 1;
      __m128 sum = term(zero, _mm_loadu_ps(l2 + at), _mm_loadu_ps(lx + rm + b + 1));
      sum = term(sum, _mm_loadu_ps(l3 + at), _mm_loadu_ps(lx + rp + b + 1));
      sum = term(sum, _mm_loadu_ps(l4 + at), _mm_loadu_ps(lx + rm + b));
      sum = term(sum, _mm_loadu_ps(l5 + at), _mm_loadu_ps(lx + rp + b + 2));
      const __m128 d = _mm_loadu_ps(ld + at);
      const __m128 old = _mm_loadu_ps(lx + at);
      const __m128 nw = _mm_div_ps(_mm_sub_ps(_mm_loadu_ps(lr + at), sum), d);
      const __m128 swept = _mm_cmpnlt_ps(_mm_and_ps(d, absm), small);
      _mm_storeu_ps(lx + at, _mm_or_ps(_mm_and_ps(swept, nw), _mm_andnot_ps(swept, old)));
      const __m128 rel = _mm_and_ps(_mm_div_ps(_mm_sub_ps(nw, old), old), absm);
      const __m128 counts = _mm_and_ps(swept, _mm_and_ps(_mm_cmpge_ps(_mm_and_ps(old, absm), vfloor),
                                                         _mm_cmpneq_ps(old, zero)));
      res = _mm_max_ps(_mm_and_ps(counts, rel), res);  // a NaN change keeps res
    }
  }
  alignas(16) real lanes[4];
  _mm_store_ps(lanes, res);
  return std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
}
#endif

// One sweep in the level layout; returns the largest relative change.
real gs_grid_sweep(WaveRowSystem& s, int n, int nd, real floor) {
#if defined(__SSE2__)
  if (s.gs_sse2) return gs_grid_sweep_sse2(s, n, nd, floor);
#endif
  return gs_grid_sweep_scalar(s, n, nd, floor);
}

// One sweep over the packed equations; returns the largest relative change.
real gs_list_sweep(WaveRowSystem& s, int ne, real floor) {
  const WaveRowSystem::Eq* eq = s.gs_eq.data();
  real* x = s.sol.data();
  x[0] = 0.0f;  // the padding slots' unknown: adds nothing
  real res = 0.0f;
  for (int p = 0; p < ne; ++p) {
    const WaveRowSystem::Eq& e = eq[p];
    real sum = gs_term(0.0f, e.a[0], x[e.c[0]]);
    sum = gs_term(sum, e.a[1], x[e.c[1]]);
    sum = gs_term(sum, e.a[2], x[e.c[2]]);
    sum = gs_term(sum, e.a[3], x[e.c[3]]);
    const real old = x[e.k];
    const real nw = (e.rhs - sum) / e.a0;
    x[e.k] = nw;
    // Only a change above res times the old value (exact in double) can raise res: the
    // division is made for those alone.
    const real d = nw - old;
    if (std::fabs(old) >= floor && old != 0.0f &&
        static_cast<double>(std::fabs(d)) > static_cast<double>(res) * std::fabs(old)) {
      const real rel = std::fabs(d / old);
      if (res < rel) res = rel;
    }
  }
  return res;
}

}  // namespace

int wave_gauss_seidel(const WaveContext& m, int i, int j1, int j2, int n, bool gsm) {
  WaveModelRecord& w = m.wavemodel;
  WaveRowSystem& s = w.sys;
  const real tol = w.wm_dx0 <= kFineGrid ? kFineTolerance : kCoarseTolerance;
  const int itmax = w.wm_dx0 <= kFineGrid ? 10000 : 1000;
  const int jd1 = w.wm_dir_first, nd = w.wm_dir_last - jd1 + 1;
  std::vector<real>& x = s.sol;
  // The solve is swept in the level layout where every coupling is of the usual kind, and
  // in the packed list of the general form otherwise.
  GsStart g;
  bool grid = false;
  if (s.level) {
    grid = s.lv_odd.empty();
    if (!grid) {
      gs_general_from_level(s);
      g = gs_start(s, n, nd);
    }
  } else {
    grid = gs_grid_start(s, n, nd);
    if (!grid) g = gs_start(s, n, nd);
  }
  if (s.level || grid) {  // the same starting values, whatever the order
    g.xmax = s.lv_xmax;
    g.any = s.lv_any;
    g.misplaced = s.lv_misplaced;
  }
  const real xmax = g.xmax;
  const bool any = g.any;
  int flag = 0;
  if (any) {
    // A misplaced diagonal fails the solve in its first sweep, which stores nothing.
    if (g.misplaced) {
      ++w.solver_sweeps;
      say(m, free_record({gsm ? "GSM TYPE 1:" : "GSR TYPE 1:", i}));
      return 1;
    }
    const real floor = xmax / 1000.0f;
    int sweep = 0;
    real res = 0.0f;
    for (;;) {
      ++sweep;
      if (!gsm && sweep > itmax) {
        --sweep;
        break;
      }
      res = grid ? gs_grid_sweep(s, n, nd, floor) : gs_list_sweep(s, g.ne, floor);
      ++w.solver_sweeps;
      if (gsm) {
        if (sweep > itmax) {
          say(m, free_record({"GSM TYPE 2:", i, sweep, res}));
          return 2;
        }
        if (res <= tol) break;
      } else {
        if (res <= tol) break;
      }
    }
    if (!gsm && sweep >= itmax) {
      say(m, free_record({"GSR TYPE 2:", i, sweep, res}));
      return 2;
    }
  }
  if (grid) {
    const int wd = gs_width(nd);
    for (int c = 0; c < n / nd; ++c)
      for (int b = 0; b < nd; ++b) x[c * nd + b + 1] = s.gs_lv[static_cast<std::size_t>(c + b + 1) * wd + b + 1];
  }
  for (int j = j1; j <= j2; ++j)
    for (int mm = jd1; mm <= w.wm_dir_last; ++mm) {
      const int k = (j - j1) * nd + (mm - jd1) + 1;
      if (x[k] > kActionCap) x[k] = 0.0f;
      w.row_act(j, mm) = x[k];
    }
  return flag;
}

namespace {

// Coefficients of the row solve.
// An upstream intrinsic frequency below this (rad/s) gives the cell the default action.
constexpr real kMinUpstreamSigma = 1e-10f;
constexpr real kDefaultAction = 1e-4f;
// Growth limiter: the action of a cell grows in one column by at most
// 0.5 tanh(d / 5 m) of itself; cells holding less than kGrowthMinAction are left alone.
constexpr real kGrowthSumGuard = 1e-6f;
constexpr real kGrowthMinAction = 1e-5f;
constexpr real kGrowthDeepExtra = 0.5f;
constexpr real kGrowthDepthScale = 5.0f;
// Depth (m) added to a cell's own weight in the smoothing across the column, so that a cell
// between land keeps a weight; weights summing below it leave the cell as it is.
constexpr real kSmoothWeightGuard = 1e-4f;

// The cell types of column i, the same at every frequency: a cell entered from a lateral
// boundary keeps that type, the lateral rows are boundaries, and the first water cell
// beside land at either end becomes a reflecting end (land_below, land_above).
void column_cell_types(WaveModelRecord& w, int i) {
  const int nj = w.wm_nj_loc;
  Array2<WaveCellType>& t = w.wm_celltype;
  using enum WaveCellType;
  if (i >= 2)
    for (int j = 1; j <= nj; ++j)
      if (t(i, j) >= behind_land && (t(i - 1, j) == open || t(i - 1, j) == lateral)) t(i, j) = t(i - 1, j);
  if (t(i, 1) == open) t(i, 1) = lateral;
  if (t(i, nj) == open) t(i, nj) = lateral;
  if (t(i, 1) == dry)
    for (int j = 2; j <= nj; ++j)
      if (t(i, j) != dry) {
        t(i, j) = land_below;
        break;
      }
  if (t(i, nj) == dry)
    for (int j = nj - 1; j >= 1; --j)
      if (t(i, j) != dry) {
        t(i, j) = land_above;
        break;
      }
}

// Row segments of column i: from a wet cell to the next wet cell that is neither open
// nor only behind land. Column 1 keeps its first segment only.
void row_segments(const WaveModelRecord& w, int i, std::vector<std::pair<int, int>>& segs) {
  const int nj = w.wm_nj_loc;
  const Array2<WaveCellType>& t = w.wm_celltype;
  auto ends = [](WaveCellType c) { return cell_wet(c) && c != WaveCellType::open && c != WaveCellType::behind_land; };
  int j = 1;
  while (j <= nj) {
    while (j <= nj && !cell_wet(t(i, j))) ++j;
    if (j > nj) break;
    const int start = j;
    int q = start + 1;
    while (q <= nj && !ends(t(i, q))) ++q;
    if (q > nj) break;
    segs.emplace_back(start, q);
    j = q + 1;
  }
  if (i == 1 && segs.size() > 1) segs.resize(1);
}

// The (cell, bin) work arrays of a column solve; they share one row length, cell j's bin m
// sitting at (j - 1) * nr + m - 1. Per cell: the intrinsic frequency, upstream intrinsic
// frequency and wave number where they are the same in every bin (-1: outside every segment).
struct RowWork {
  int nr;
  real* act;   ///< action of the column
  real* sig;   ///< intrinsic frequency per cell and bin
  real* psig;  ///< upstream intrinsic frequency per cell and bin
  real* copy;  ///< wave numbers, then the action before the solve and before smoothing
  real* m0;    ///< zeroth moment per cell (1-based)
  real* csig;
  real* cps;
  real* ck;
  std::size_t at(int j, int mm) const {
    return static_cast<std::size_t>(j - 1) * nr + static_cast<std::size_t>(mm - 1);
  }
};

RowWork row_work(WaveModelRecord& w) {
  return {w.row_act.size2(), w.row_act.data(),     w.row_sig.data(),     w.prev_sig.data(), w.act_copy.data(),
          &w.row_m0(1) - 1,  &w.cell_sig0(1) - 1,  &w.cell_sig_up(1) - 1, &w.cell_k0(1) - 1};
}

// Cells outside every segment carry nothing at this frequency; the segments' cells are all
// written before anything reads them.
void clear_outside_segments(const WaveModelRecord& w, const RowWork& rw, const std::vector<std::pair<int, int>>& segs) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  int ja = 1;
  auto clear_cells = [&](int jb) {
    for (int j = ja; j <= jb; ++j) {
      rw.csig[j] = -1.0f;
      for (int mm = jd1; mm <= jd2; ++mm) {
        rw.act[rw.at(j, mm)] = 0.0f;
        rw.sig[rw.at(j, mm)] = -1.0f;
        rw.psig[rw.at(j, mm)] = -1.0f;
      }
    }
  };
  for (const auto& sg : segs) {
    clear_cells(sg.first - 1);
    ja = sg.second + 1;
  }
  clear_cells(w.wm_nj_loc);
}

// Intrinsic frequencies of the cells of segment j1..j2 of column i and of their upstream
// cells, and the cells' wave numbers, at frequency f (sigma0 rad/s). Without a current the
// kinematics do not depend on the direction: one call serves every bin (the same
// single-precision result each time), and a segment whose cells and upstream cells are all
// still keeps them per cell; otherwise they are kept per cell and bin (the wave numbers in
// `copy` until they are stored by frequency). Returns whether the segment is still.
bool segment_kinematics(WaveModelRecord& w, const RowWork& rw, int i, int f, int j1, int j2, real sigma0) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  auto still_at = [&](int a, int j) { return w.wm_uloc(a, j) == 0.0f && w.wm_vloc(a, j) == 0.0f; };
  bool seg_still = true;
  for (int j = j1; j <= j2 && seg_still; ++j) seg_still = still_at(i, j) && (i == 1 || still_at(i - 1, j));
  for (int j = j1; j <= j2; ++j) {
    const bool still = still_at(i, j);
    const bool still_prev = i == 1 || still_at(i - 1, j);
    Kin k{}, kp{};
    if (still && still_prev) {
      // The upstream cell first: its solve is the one kept from the column before.
      if (i >= 2)
        kp = disp_kept(w, w.still_row, j, f, w.wm_theta(jd1), w.wm_hloc(i - 1, j), w.wm_uloc(i - 1, j),
                       w.wm_vloc(i - 1, j), sigma0);
      k = disp_kept(w, w.still_row, j, f, w.wm_theta(jd1), w.wm_hloc(i, j), w.wm_uloc(i, j), w.wm_vloc(i, j), sigma0);
      const real ps = i == 1 ? k.sigma : kp.sigma;
      rw.csig[j] = k.sigma;
      rw.cps[j] = ps;
      rw.ck[j] = k.k;
      for (int mm = jd1; mm <= jd2; ++mm) rw.sig[rw.at(j, mm)] = k.sigma;
      if (!seg_still)
        for (int mm = jd1; mm <= jd2; ++mm) {
          rw.psig[rw.at(j, mm)] = ps;
          rw.copy[rw.at(j, mm)] = k.k;
        }
      continue;
    }
    for (int mm = jd1; mm <= jd2; ++mm) {
      if (i >= 2 && (!still_prev || mm == jd1))
        kp = disp_kept(w, w.still_row, j, f, w.wm_theta(mm), w.wm_hloc(i - 1, j), w.wm_uloc(i - 1, j),
                       w.wm_vloc(i - 1, j), sigma0);
      if (!still || mm == jd1)
        k = disp_kept(w, w.still_row, j, f, w.wm_theta(mm), w.wm_hloc(i, j), w.wm_uloc(i, j), w.wm_vloc(i, j), sigma0);
      rw.sig[rw.at(j, mm)] = k.sigma;
      rw.psig[rw.at(j, mm)] = i == 1 ? k.sigma : kp.sigma;
      rw.copy[rw.at(j, mm)] = k.k;
    }
  }
  return seg_still;
}

// Wave numbers of segment j1..j2 by frequency f and the upstream action (energy over the
// upstream intrinsic frequency), bin by bin along the segment.
void upstream_action(WaveModelRecord& w, const RowWork& rw, int f, int j1, int j2, bool seg_still) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nr = rw.nr;
  if (seg_still) {
    const int nc = j2 - j1 + 1;
    const v4 tiny = {kMinUpstreamSigma, kMinUpstreamSigma, kMinUpstreamSigma, kMinUpstreamSigma},
             floor = {kDefaultAction, kDefaultAction, kDefaultAction, kDefaultAction};
    for (int mm = jd1; mm <= jd2; ++mm) {
      const real* e = w.row_spec.cells(f, mm);
      std::memcpy(w.row_k.cells(f, mm) + j1 - 1, rw.ck + j1, sizeof(real) * static_cast<std::size_t>(nc));
      real* a = rw.act + rw.at(j1, mm);
      int j = j1;
      for (; j + 3 <= j2; j += 4, a += 4 * static_cast<std::size_t>(nr)) {
        const v4 ps = load4(rw.cps + j);
        const v4 q = ps >= tiny ? load4(e + j - 1) / ps : floor;
        a[0] = q[0];
        a[nr] = q[1];
        a[2 * static_cast<std::size_t>(nr)] = q[2];
        a[3 * static_cast<std::size_t>(nr)] = q[3];
      }
      for (; j <= j2; ++j, a += nr) *a = rw.cps[j] >= kMinUpstreamSigma ? e[j - 1] / rw.cps[j] : kDefaultAction;
    }
    return;
  }
  for (int mm = jd1; mm <= jd2; ++mm) {
    const real* e = w.row_spec.cells(f, mm);
    real* kk = w.row_k.cells(f, mm);
    for (int j = j1; j <= j2; ++j) {
      const std::size_t q = rw.at(j, mm);
      kk[j - 1] = rw.copy[q];
      const real ps = rw.psig[q];
      rw.act[q] = ps >= kMinUpstreamSigma ? e[j - 1] / ps : kDefaultAction;
    }
  }
}

// Node kinematics of segment j1..j2 on the two node lines of column i (i - 1/2 and
// i + 1/2) at frequency f: phase and group speeds per node and bin.
void node_kinematics(WaveModelRecord& w, int i, int f, int j1, int j2, real sigma0) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  const int nb = w.node_c.size2() / 2;
  for (int b = j1; b <= j2 + 1; ++b)
    for (int line = 0; line < 2; ++line) {
      const int a = i + line;
      const bool still = w.wm_unode(a, b) == 0.0f && w.wm_vnode(a, b) == 0.0f;
      real* nc = w.node_c.row(b - j1 + 1) + line * nb - 1;
      real* ncg = w.node_cg.row(b - j1 + 1) + line * nb - 1;
      if (still) {
        const Kin k = disp_kept(w, w.still_node, b, f, w.wm_theta(jd1), w.wm_depth_node(a, b), w.wm_unode(a, b),
                                w.wm_vnode(a, b), sigma0);
        fill_bins(nc + jd1, jd2 - jd1 + 1, k.c);
        fill_bins(ncg + jd1, jd2 - jd1 + 1, k.cg);
        continue;
      }
      for (int mm = jd1; mm <= jd2; ++mm) {
        const Kin k = disp_kept(w, w.still_node, b, f, w.wm_theta(mm), w.wm_depth_node(a, b), w.wm_unode(a, b),
                                w.wm_vnode(a, b), sigma0);
        nc[mm] = k.c;
        ncg[mm] = k.cg;
      }
    }
}

// Kinematics of the cell period of segment j1..j2 of column i (the previous column's period
// and the cell's mean direction over the mean node depth): phase speed, intrinsic frequency,
// wave length and depth per segment cell, and the depth gradient along the mean direction.
void cell_period_kinematics(WaveModelRecord& w, int i, int j1, int j2) {
  const Array2<WaveCellType>& t = w.wm_celltype;
  for (int j = j1; j <= j2; ++j) {
    const int p = j - j1 + 1;
    const real tt = w.wm_period(i - 1, j);
    const real sm = w.twopi / tt;
    const real ha = std::max(kMinDepth, w.wm_depth_node(i, j)), hb = std::max(kMinDepth, w.wm_depth_node(i, j + 1)),
               hc = std::max(kMinDepth, w.wm_depth_node(i + 1, j)), hd = std::max(kMinDepth, w.wm_depth_node(i + 1, j + 1));
    real hm = 0.25f * (ha + hb + hc + hd);
    if (w.wm_refl_fwd_on && cell_beside_land(t(i, j))) hm = w.wm_hloc(i, j);
    // The column ahead of the last one is the last one itself, as for the cell widths.
    if (w.wm_refl_bwd_on && w.wm_hloc(i, j) > kDryDepth && w.wm_hloc(std::min(i + 1, w.wm_ni_loc), j) <= 0.0f)
      hm = w.wm_hloc(i, j);
    hm = std::max(kMinDepth, hm);
    const real th = w.row_meandir(j);
    const Kin k = disp_memo(w, w.cell_kin[j], th, hm, w.wm_uloc(i, j), w.wm_vloc(i, j), sm);
    w.cell_c(p) = k.c;
    w.cell_sig(p) = k.sigma;
    w.cell_len(p) = w.twopi / k.k;
    w.cell_h(p) = hm;
    w.cell_refr(p) = cell_behind_land(t(i, j)) ? 0.0f
                                 : ((ha + hb) - (hc + hd)) / (w.wm_dx_loc(i) + w.wm_dx_loc(i + 1)) * w.cell_cos(j) +
                                       ((ha + hc) - (hb + hd)) / (w.wm_dy_loc(j) + w.wm_dy_loc(j + 1)) * w.cell_sin(j);
  }
}

// Growth limiter of segment j1..j2 after the solve: a cell's action grows by at most
// 0.5 tanh(d / 5 m) of what it held before, and never turns negative in sum.
void growth_limiter(WaveModelRecord& w, const RowWork& rw, int i, int j1, int j2) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  for (int j = j1; j <= j2; ++j) {
    real sum = kGrowthSumGuard;
    for (int mm = jd1; mm <= jd2; ++mm) sum += rw.copy[rw.at(j, mm)];
    w.act_sum(j) = sum;
    if (sum < kGrowthMinAction) continue;
    real s = 0.0f;
    for (int mm = jd1; mm <= jd2; ++mm) s += rw.act[rw.at(j, mm)];
    const real r = s / sum;
    const real lim = 1.0f + kGrowthDeepExtra * std::tanh(w.wm_hloc(i, j) / kGrowthDepthScale);
    if (r > lim)
      for (int mm = jd1; mm <= jd2; ++mm) rw.act[rw.at(j, mm)] = lim * rw.copy[rw.at(j, mm)];
    else if (r < 0.0f)
      for (int mm = jd1; mm <= jd2; ++mm) rw.act[rw.at(j, mm)] = rw.copy[rw.at(j, mm)];
  }
}

// Smoothing of the action across segment j1..j2 (two cells or more) of column i with
// depth weights, from the values before smoothing.
void smooth_across(const WaveModelRecord& w, const RowWork& rw, int i, int j1, int j2) {
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  std::memcpy(rw.copy + rw.at(j1, 1), rw.act + rw.at(j1, 1), sizeof(real) * static_cast<std::size_t>(j2 - j1 + 1) * rw.nr);
  // Cell j from itself and its neighbours jl (none: 0) and jr with weights wl, wc, wr.
  auto smooth = [&](int j, int jl, real wl, real wc, int jr, real wr, real den) {
    // Land depths inside a segment can cancel the weights: such a cell keeps its value.
    if (!(den >= kSmoothWeightGuard)) return;
    real* out = rw.act + rw.at(j, jd1);
    const real* c0 = rw.copy + rw.at(j, jd1);
    const real* cl = jl > 0 ? rw.copy + rw.at(jl, jd1) : nullptr;
    const real* cr = rw.copy + rw.at(jr, jd1);
    const int nd = jd2 - jd1 + 1;
    const v4 vl = {wl, wl, wl, wl}, vc = {wc, wc, wc, wc}, vr = {wr, wr, wr, wr}, vd = {den, den, den, den};
    int q = 0;
    if (cl) {
      for (; q + 4 <= nd; q += 4) store4(out + q, (load4(cl + q) * vl + load4(c0 + q) * vc + load4(cr + q) * vr) / vd);
      for (; q < nd; ++q) out[q] = (cl[q] * wl + c0[q] * wc + cr[q] * wr) / den;
    } else {
      for (; q + 4 <= nd; q += 4) store4(out + q, (load4(c0 + q) * vc + load4(cr + q) * vr) / vd);
      for (; q < nd; ++q) out[q] = (c0[q] * wc + cr[q] * wr) / den;
    }
  };
  auto hh = [&](int j) { return w.wm_hloc(i, j); };
  for (int j = j1 + 1; j <= j2 - 1; ++j)
    smooth(j, j - 1, hh(j - 1), hh(j) + kSmoothWeightGuard, j + 1, hh(j + 1),
           hh(j - 1) + hh(j) + kSmoothWeightGuard + hh(j + 1));
  smooth(j1, 0, 0.0f, hh(j1), j1 + 1, hh(j1 + 1) + kSmoothWeightGuard, hh(j1) + hh(j1 + 1) + kSmoothWeightGuard);
  smooth(j2, 0, 0.0f, hh(j2), j2 - 1, hh(j2 - 1) + kSmoothWeightGuard, hh(j2) + hh(j2 - 1) + kSmoothWeightGuard);
}

// Action back to energy at frequency f with the intrinsic frequency of column i, and the
// energy added to the zeroth moments; col_still: every cell has one intrinsic frequency for
// all bins (four cells at a time).
void action_to_energy(WaveModelRecord& w, const RowWork& rw, int f, bool col_still) {
  const int nj = w.wm_nj_loc, nr = rw.nr;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last;
  real* const m0 = rw.m0;
  if (col_still) {
    const v4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int mm = jd1; mm <= jd2; ++mm) {
      real* e = w.row_spec.cells(f, mm) - 1;
      const real* a = rw.act + rw.at(1, mm);
      int j = 1;
      for (; j + 3 <= nj; j += 4, a += 4 * static_cast<std::size_t>(nr)) {
        const v4 sg = load4(rw.csig + j);
        const v4 av = {a[0], a[nr], a[2 * static_cast<std::size_t>(nr)], a[3 * static_cast<std::size_t>(nr)]};
        const v4 v = sg < zero ? zero : av * sg;
        const v4 out = zero < v ? v : zero;
        store4(e + j, out);
        store4(m0 + j, load4(m0 + j) + out);
      }
      for (; j <= nj; ++j, a += nr) {
        const real sg = rw.csig[j];
        const real v = sg < 0.0f ? 0.0f : *a * sg;
        e[j] = std::max(0.0f, v);
        m0[j] += e[j];
      }
    }
    return;
  }
  for (int mm = jd1; mm <= jd2; ++mm) {
    real* e = w.row_spec.cells(f, mm);
    for (int j = 1; j <= nj; ++j) {
      const real sg = rw.sig[rw.at(j, mm)];
      const real v = sg < 0.0f ? 0.0f : rw.act[rw.at(j, mm)] * sg;
      e[j - 1] = std::max(0.0f, v);
      m0[j] += e[j - 1];
    }
  }
}

}  // namespace

// Breaking over a march step. The rate enters the row system as a sink on the action of
// the column being solved, but the formula can only be given the height the cell came in
// with. Where the rate grows with the height faster than the transport carries energy
// through the cell (long cells, or the jump of the rate where breaking sets in), a lagged
// rate makes the step fold over: a cell coming in just above the onset is left with less
// than one coming in just below it, the next column comes in below the onset and keeps its
// energy, and the heights alternate from cell to cell along the march. Such a step takes
// the rate at the height the cell keeps after it, x^2 (a + beta(x)) = a hrms^2, whose
// result rises with the incoming height; elsewhere the lagged rate stands, so that a surf
// zone the lagged step resolves keeps its heights.
void wave_breaking_over_step(bool error_function, real h, real k, real hrms, real fr, real a, bool behind_land,
                             bool no_breaking, real& beta, real& D, int& flag) {
  auto rate = [&](real hr, real& b, real& d, int& fl) {
    if (error_function)
      wave_break_diss2(h, k, hr, fr, behind_land, no_breaking, b, d, fl);
    else
      wave_break_diss1(h, k, hr, fr, behind_land, no_breaking, b, d, fl);
  };
  rate(hrms, beta, D, flag);
  if (!(beta > 0.0f && a > 0.0f)) return;
  const real e_in = hrms * hrms;
  const real e_lagged = a * e_in / (a + beta);
  // The onset: the lowest rms height that breaks (flag set from hi up, not below lo).
  real lo = 0.0f, hi = hrms;
  for (int it = 0; it < kBreakBisections; ++it) {
    const real mid = 0.5f * (lo + hi);
    real b = 0.0f, d = 0.0f;
    int fl = 0;
    rate(mid, b, d, fl);
    (fl ? hi : lo) = mid;
  }
  // The lagged step of smaller incoming waves: all of it kept just below the onset, the
  // lagged share above it. The step folds where a smaller wave kept more; x_fold is the
  // largest such incoming height below hrms.
  auto lagged = [&](real x) {
    real b = 0.0f, d = 0.0f;
    int fl = 0;
    rate(x, b, d, fl);
    return a * x * x / (a + b);
  };
  real most = lo * lo, x_fold = 0.0f, x_after = hrms, most_fold = 0.0f;
  for (int q = 0; q < kBreakSamples; ++q) {
    const real x = hi + (hrms - hi) * static_cast<real>(q) / static_cast<real>(kBreakSamples);
    const real left = lagged(x);
    if (left < most) {
      x_fold = x;
      most_fold = most;
      x_after = hrms;
    } else if (x_fold > 0.0f && x_after == hrms) {
      x_after = x;
    }
    most = std::max(most, left);
  }
  // The end of the last fold below hrms, between its last sample and the next.
  if (x_fold > 0.0f && !(most > e_lagged))
    for (int it = 0; it < kBreakBisections; ++it) {
      const real mid = 0.5f * (x_fold + x_after);
      (lagged(mid) < most_fold ? x_fold : x_after) = mid;
    }
  // The height kept after the step by an incoming rms height x: x'^2 (a + beta(x')) = a x^2,
  // whose left side rises with x'. Where the rate jumps at the onset the kept height sits
  // on the jump, with the rate that leaves it there (at most the formula's).
  auto kept = [&](real x, real& beta_x) {
    real l = 0.0f, u = x, bu = 0.0f, d0 = 0.0f;
    int f0 = 0;
    rate(x, bu, d0, f0);
    for (int it = 0; it < kBreakBisections; ++it) {
      const real mid = 0.5f * (l + u);
      real b = 0.0f, d = 0.0f;
      int fl = 0;
      rate(mid, b, d, fl);
      if (mid * mid * (a + b) > a * x * x) {
        u = mid;
        bu = b;
      } else {
        l = mid;
      }
    }
    beta_x = std::clamp(a * (x * x / (u * u) - 1.0f), 0.0f, bu);
    return u * u;
  };
  real kept_e = 0.0f, b_kept = 0.0f;
  if (most > e_lagged) {
    // Folded here: the rate at the height the cell keeps.
    kept_e = kept(hrms, b_kept);
    beta = b_kept;
  } else if (x_fold > 0.0f && (kept_e = kept(x_fold, b_kept)) > e_lagged) {
    // Past a fold: no less than the largest incoming wave of the fold keeps.
    beta = a * (e_in / kept_e - 1.0f);
  } else {
    return;
  }
  D = -beta * e_in / kBreakRatePerDissipation;
  flag = beta > 0.0f ? 1 : 0;
}

void wave_row_solve(const WaveContext& m, int i, int ncol) {
  WaveModelRecord& w = m.wavemodel;
  const int nj = w.wm_nj_loc;
  for (int j = 1; j <= nj; ++j) w.row_m0(j) = 0.0f;
  column_cell_types(w, i);
  std::vector<std::pair<int, int>> segs;
  row_segments(w, i, segs);
  const RowWork rw = row_work(w);
  // The mean direction of a cell is the same at every frequency: its cosine and sine once.
  if (i >= 2)
    for (const auto& sg : segs)
      for (int j = sg.first; j <= sg.second; ++j) {
        w.cell_cos(j) = std::cos(w.row_meandir(j));
        w.cell_sin(j) = std::sin(w.row_meandir(j));
      }
  for (int f = 1; f <= w.wm_nfw; ++f) {
    const real sigma0 = w.twopi * w.wm_freq(f);
    bool col_still = true;
    clear_outside_segments(w, rw, segs);
    for (const auto& [j1, j2] : segs) {
      const bool seg_still = segment_kinematics(w, rw, i, f, j1, j2, sigma0);
      col_still = col_still && seg_still;
      upstream_action(w, rw, f, j1, j2, seg_still);
      if (i == 1) break;
      wave_spread_at_tips(m, i, j1, j2);
      // The action before the solve, for the growth limiter (whole rows: the segment's
      // cells lie side by side).
      std::memcpy(rw.copy + rw.at(j1, 1), rw.act + rw.at(j1, 1), sizeof(real) * static_cast<std::size_t>(j2 - j1 + 1) * rw.nr);
      node_kinematics(w, i, f, j1, j2, sigma0);
      cell_period_kinematics(w, i, j1, j2);
      const int n = wave_source_terms(m, i, j1, j2, w.wm_freq(f), w.wm_df(f), f, ncol);
      int fail = 0;
      if (gauss_seidel(w.opt.isolv)) {
        ++w.solver_calls;
        fail = wave_gauss_seidel(m, i, j1, j2, n, w.opt.isolv == WaveSolver::gsm);
      } else if (w.opt.isolv == WaveSolver::adi) {
        ++w.solver_calls;
        fail = wave_adi_solve(m, i, j1, j2, n);
      }
      if (w.wm_wind_speed >= kCalmWind || fail > 0) growth_limiter(w, rw, i, j1, j2);
      if (j2 > j1) smooth_across(w, rw, i, j1, j2);
    }
    action_to_energy(w, rw, f, col_still);
  }
}

}  // namespace qel::wm
