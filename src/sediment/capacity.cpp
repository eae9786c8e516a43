// Transport capacity: the frame every formula shares (dry cells, divisor, suspended
// fraction, hiding) and the LUND-VOKA formula with its stress, suspended-load and bed-load
// kernels. 32-bit arithmetic.
#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "sediment/choices.h"
#include "records/sediment.h"
#include "sediment/sedcap.h"
#include "sediment/transport.h"
#include "records/waves.h"
#include "wave_formulas/formulas.h"

namespace qel {

namespace {

constexpr real kPi = 3.14159265f;

// Mixing factor of the current (a = 0.4, b = 3.5, c = 2.9) or the waves (0.15, 1.5, 0.65).
real mixing_factor(real ws, real ustar, real a, real b, real c) {
  // Without shear velocity this part adds no mixing; returning here also avoids dividing by zero.
  if (ustar <= 0.0f) return 0.0f;
  const real w = ws / ustar;
  // The two branches meet at w = 1, where the sine is 1: 0.4 + 3.5 = 1 + 2.9 for the current, 0.15
  // + 1.5 = 1 + 0.65 for the waves. Faster-settling grains then tend to 1.
  if (w <= 1.0f) {
    const real s = std::sin(1.5707964f * w);
    return a + b * s * s;
  }
  const real s = std::sin(1.5707964f / w);
  return 1.0f + c * s * s;
}

real friction_factor_current(real k, real h) {
  // The denominator passes through zero near k = 11 h, so the cap of 0.3 below is needed; it takes
  // over from about k = 3.9 h. Both k and h must be positive.
  const real r = 0.4f / (std::log(k / (30.0f * h)) + 1.0f);
  return std::min(2.0f * r * r, 0.3f);
}

real friction_factor_wave(real A, real k) {
  // With the ratio held at 1 or more, an excursion shorter than the roughness gives exp(-0.78) =
  // 0.46, which the cap turns into 0.3.
  const real r = std::max(A / k, 1.0f);
  return std::min(std::exp(5.2f * std::pow(r, -0.194f) - 5.98f), 0.3f);
}

// Length of the sum of two vectors: stresses 3 and 4 give 7 when aligned (cphi = 1) and 5 at right
// angles (cphi = 0).
real combined(real tc, real tw, real cphi) { return std::sqrt(tc * tc + tw * tw + 2.0f * tc * tw * cphi); }

}  // namespace

// Builds two sets of stresses. The plain ones include ripple roughness and drive mixing and the
// suspended load; those ending in _g leave the ripples out and drive the bed load.
LundStresses lund_bed_stresses(real h, real U, real Uw, real T, real phi, real rhos, real rhow, real d50,
                               real grav) {
  LundStresses st;
  const real s1g = (rhos / rhow - 1.0f) * grav;
  const real kg = 2.0f * d50;
  const real A = Uw > 0.0f ? Uw * T / (2.0f * kPi) : 0.0f;
  // Wave ripples.
  real krw = 0.0f;
  // Ripples shrink as psi grows and are gone above 250, where eta and lam stay 0; the test on lam
  // then prevents 0/0. The two fits agree at psi = 10 (about 0.22 A and 1.25 A).
  if (Uw > 0.0f) {
    const real psi = Uw * Uw / (s1g * d50);
    real eta = 0.0f, lam = 0.0f;
    if (psi <= 10.0f) {
      eta = 0.22f * A;
      lam = 1.25f * A;
    } else if (psi <= 250.0f) {
      eta = 2.8e-13f * std::pow(250.0f - psi, 5.0f) * A;
      lam = 1.4e-6f * std::pow(250.0f - psi, 2.5f) * A;
    }
    if (lam > 0.0f) krw = 7.5f * eta * eta / lam;
  }
  // Current ripples.
  real krc = 0.0f;
  // The speed only switches these ripples on. Their roughness reduces to about 153 d50, so 0.2 mm
  // sand gives roughly 0.03 m.
  if (U > 0.0f) {
    const real lamc = 1000.0f * d50;
    const real etac = lamc / 7.0f;
    krc = 7.5f * etac * etac / lamc;
  }
  // Transport-layer roughness of the waves and of the current.
  real kmw = 0.0f;
  if (Uw > 0.0f && T > 0.0f) {
    // The fit works on logarithms and returns the log of kmw / A, so the roughness is never
    // negative. Uw and T must be positive here.
    const real x = std::log(Uw / (s1g * T));
    real p;
    if (x < -5.0f)
      p = 0.03004f * x * x + 1.62956f * x + 0.58184f;
    else if (x < -3.0f)
      p = 0.1411f * x * x + 2.70983f * x + 3.23319f;
    else
      p = ((2.43875f * x + 19.85308f) * x + 56.02861f) * x + 51.59618f;
    kmw = A * std::exp(p);
  }
  real kmc = 0.0f;
  // These limits keep the logarithm below away from zero speed and zero depth; under them the
  // layer adds no roughness.
  if (U > 0.001f && h >= 0.001f) {
    const real y = std::log(U * U / (s1g * h));
    real q;
    if (y < -4.0f)
      q = 0.0083f * y * y + 1.269405f * y - 4.167248f;
    else if (y < -1.0f)
      q = 0.022333f * y * y + 1.376399f * y - 3.95803f;
    else
      q = ((0.028461f * y + 0.086438f) * y + 1.461098f) * y - 3.907731f;
    kmc = h * std::exp(q);
  }
  real fc = 0.0f, fcg = 0.0f;
  if (h > 0.0f) {
    fc = friction_factor_current(krc + kg + kmc, h);
    fcg = friction_factor_current(kg + kmc, h);
  }
  real fw = 0.0f, fwg = 0.0f;
  if (A > 0.0f) {
    fw = friction_factor_wave(A, krw + kg + kmw);
    fwg = friction_factor_wave(A, kg + kmw);
  }
  st.fc = fc;
  st.fw = fw;
  st.tauc = 0.5f * rhow * fc * U * U;
  st.tauw = 0.5f * rhow * fw * Uw * Uw;
  // The mean wave stress is half the peak one. Means set the amount of transport, peaks decide in
  // the exponentials whether grains move.
  st.tauwm = 0.25f * rhow * fw * Uw * Uw;
  const real taucg = 0.5f * rhow * fcg * U * U;
  const real tauwg = 0.5f * rhow * fwg * Uw * Uw;
  const real tauwmg = 0.25f * rhow * fwg * Uw * Uw;
  // The absolute value treats following and opposing waves alike, and lets callers pass an angle
  // difference not reduced to one turn.
  const real cphi = std::fabs(std::cos(phi));
  st.taucwm = combined(st.tauc, st.tauwm, cphi);
  st.taucw = combined(st.tauc, st.tauw, cphi);
  st.tauc_g = taucg;
  st.taucwm_g = combined(taucg, tauwmg, cphi);
  st.taucw_g = combined(taucg, tauwg, cphi);
  return st;
}

void lund_susp_load(real h, real U, real Uw, real rhos, real rhow, real dk, real ws, real dstar,
                    const LundStresses& st, real Db, real taucr, real grav, real& cR, real& eps, real& qs) {
  const real usc = std::sqrt(0.5f * st.fc) * U;
  const real usw = std::sqrt(0.5f * st.fw) * Uw;
  const real Fc = mixing_factor(ws, usc, 0.4f, 3.5f, 2.9f);
  const real Fw = mixing_factor(ws, usw, 0.15f, 1.5f, 0.65f);
  real kc = 0.4f * Fc / 6.0f, kw = 0.4f * Fw / 9.42f;
  // With both stresses present, one mixing factor weighted by their shares serves both: tauc = 1
  // and tauw = 3 give F = 0.25 Fc + 0.75 Fw.
  if (st.tauc > 0.0f && st.tauw > 0.0f) {
    const real r = st.tauc / (st.tauc + st.tauw);
    const real F = r * Fc + (1.0f - r) * Fw;
    kc = 0.4f * F / 6.0f;
    kw = 0.4f * F / 9.42f;
  }
  // The floor matters beyond this function, since the undertow rates divide by eps.
  eps = std::max(h * std::cbrt((1e-6f * Db + kc * kc * kc * st.tauc * usc + kw * kw * kw * st.tauw * usw) / rhow),
                 1e-6f);
  cR = 0.0f;
  // At the cut-off the exponential is already exp(-22.5), about 2e-10, so little is lost, and a
  // zero taucw is never divided by.
  if (st.taucw > 0.2f * taucr) {
    const real theta_cwm = st.taucwm / ((rhos - rhow) * grav * dk);
    cR = 0.0035f * std::exp(-0.3f * dstar) * theta_cwm * std::exp(-4.5f * taucr / st.taucw);
  }
  qs = 0.0f;
  // Integral over the depth of a concentration falling as exp(-ws z / eps) from cR at the bed,
  // times U.
  if (h > 0.0f && eps > 0.0f && ws > 0.0f) qs = cR * U * (eps / ws) * (1.0f - std::exp(-ws * h / eps));
}

real lund_bed_load(real rhos, real rhow, const LundStresses& st, real taucr, real grav) {
  if (st.taucw_g <= 0.2f * taucr) return 0.0f;
  // Waves raise the stirring terms, but the current's own stress carries the load: without a
  // current the result is 0.
  return 12.0f * std::sqrt(st.tauc_g / rhow) * st.taucwm_g * std::exp(-4.5f * taucr / st.taucw_g) /
         ((rhos - rhow) * grav);
}

namespace {

// The undertow rates once the return flow below the trough is known.
LundUndertow undertow_rates(real Ur, real ht, real Hrms, real rhos, real rhow, real dk, real ws, real taucr,
                            const LundStresses& st, real cR, real eps) {
  LundUndertow r;
  if (Ur < 1e-4f) return r;
  // The onshore flow over a height Hrms carries the same volume as the return flow over ht: with
  // ht = 2 and Hrms = 1, Uon = 2 Ur.
  const real Uon = Ur * ht / Hrms;
  const real E = std::exp(-ws * ht / eps);
  r.qsu = Ur * cR * (eps / ws) * (1.0f - E);
  // Limiting the argument to 10 keeps sinh finite when settling is strong against mixing; an
  // infinite value times an E of 0 would give NaN.
  r.qsr = Uon * cR * (eps / ws) * E * 2.0f * std::sinh(std::min(0.5f * Hrms * ws / eps, 10.0f));
  // The undertow bed load takes standard gravity whatever the run's gravity.
  const real theta = st.taucwm_g / ((rhos - rhow) * 9.81f * dk);
  r.qbu = 12.0f * std::sqrt(0.5f * st.fc) * Ur * dk * theta * std::exp(-4.5f * taucr / st.taucw_g);
  return r;
}

// Depth below the wave trough; a tenth of the depth at least, so that waves higher than
// the water is deep do not turn the return flow round.
real trough_depth(real h, real Hrms) { return std::max(h - 0.5f * Hrms, 0.1f * h); }

}  // namespace

LundUndertow lund_undertow(real h, real Hrms, real T, real L, real Qb, real rhos, real rhow, real dk, real ws,
                           real taucr, const LundStresses& st, real cR, real eps) {
  const real ht = trough_depth(h, Hrms);
  const real c = L / T;
  const real Ur = 0.596448f * Hrms * Hrms / (c * ht) + 0.0896f * 0.78f * c * h * Qb / ht;
  return undertow_rates(Ur, ht, Hrms, rhos, rhow, dk, ws, taucr, st, cR, eps);
}

LundUndertow lund_undertow_roller(real h, real Hrms, real T, real L, real R, real rhos, real rhow, real dk, real ws,
                                  real taucr, const LundStresses& st, real cR, real eps) {
  const real ht = trough_depth(h, Hrms);
  const real c = L / T;
  // Differs from lund_undertow only in the second term, where R replaces the breaking fraction.
  const real Ur = 0.596448f * Hrms * Hrms / (c * ht) + 1.12f * R / ht;
  return undertow_rates(Ur, ht, Hrms, rhos, rhow, dk, ws, taucr, st, cR, eps);
}

real lund_asymmetry(real h, real Hrms, real T, real /*L*/, real Uwrep, real rhos, real rhow, real dk, real taucr,
                    const LundStresses& st, real grav) {
  // N selects one of three fits for R. The middle one reaches about 0.21 at N = 2000, where the
  // constant takes over. Scaling N by 10 or 100 keeps the powers of x moderate in 32-bit.
  const real N = Hrms * grav * T * T / (h * h);
  real R;
  if (N < 290.0f) {
    const real x = N / 10.0f;
    R = 0.049211383f +
        x * (0.046810836f + x * (-0.0050567635f + x * (0.00028412385f + x * (-7.9351275e-6f + x * 8.6494616e-8f))));
  } else if (N < 2000.0f) {
    const real x = N / 100.0f;
    R = 0.24426563f +
        x * (0.0023223518f + x * (-0.0009955405f + x * (9.043785e-5f + x * (-3.6777149e-6f + x * 5.6885128e-8f))));
  } else {
    R = 0.21f;
  }
  const real theta = st.taucwm_g / ((rhos - rhow) * grav * dk);
  return 12.0f * (1.0f - 0.4f * Hrms / h) * R * std::sqrt(0.5f * st.fw) * Uwrep * dk * theta *
         std::exp(-4.5f * taucr / st.taucw_g);
}

real lund_transition_poly(real a, real b, real c) {
  const real r = b / c / a;
  const real x = r * r;
  // The polynomial is close to 0 at x = 0.13 and to 1 at x = 1, so the clamps leave no visible
  // jump. For b / (c a) = 0.5, x = 0.25 and the result is about 0.02.
  if (x < 0.13f) return 0.0f;
  if (x >= 1.0f) return 1.0f;
  return 0.028625855f + x * (-0.40087873f + x * (1.2953117f + x * (0.9925639f + x * (-1.4201211f + x * 0.50469756f))));
}

void sedcap_lund(SedRecord& s, const SedContext& c) {
  const FlowState& f = c.hydro.flow;
  const HydroSettings& w = c.hydro.set;
  const WaveRecord& wv = c.waves;
  const int n = c.grid.ncells;
  const int ns = s.nsed;
  const int ns_all = s.CtstarP.size2();
  const bool waves = has_waves(c.run_mode) && wv.Worb.size() >= n;
  const bool wave_trans = waves && s.wave_sed_trans && !s.qwpot_ik.empty();
  // Constant waves are the same at every time; the other wave modes taper the surf zone
  // with the heights of the next wave time.
  const CellField<real>& Hnext = c.run_mode == RunMode::constant_waves ? wv.Whgt : wv.Whgt_next;
  const bool have_varsigma = !s.varsigma.empty();
  const real rhos = s.rhosed, rhow = w.rhow, g = w.grav, hmin = w.hmin;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) {
      for (int k = 1; k <= ns_all; ++k) {
        s.CtstarP(i, k) = 0.0f;
        // A fraction of 1 means no bed load, so sed_bedslope_diffusion gets zero from a dry cell
        // through its factor 1 - rsk.
        s.rsk(i, k) = 1.0f;
      }
      continue;
    }
    const real h = f.h[i], U = f.uv[i];
    real Uw = 0.0f, T = 10.0f, phi = 0.0f, Db = 0.0f;
    if (waves) {
      Uw = wv.Worb[i];
      T = wv.Wper[i];
      Db = wv.wavediss[i];
      phi = std::fabs(wv.Wang[i] - std::atan2(f.v[i], f.u[i]));
    }
    const LundStresses st = lund_bed_stresses(h, U, Uw, T, phi, rhos, rhow, s.d50[i], g);
    // The tiny term keeps still water from dividing by zero; any huge quotient is then cut to
    // capacity_max.
    const real D = waves ? U * h + 1e-15f : std::max(U * h, 1e-15f);
    real H = 0.0f, Hrms = 0.0f, Qb = 0.0f, Ft = 0.0f;
    bool wave_cell = false;
    if (wave_trans) {
      H = wv.Whgt[i];
      Hrms = H / 1.4142135f;
      Qb = wave_break_fraction(h, Hrms, wv.Wlen[i], 0.78f);
      // The taper is 1 up to h = Hnext, 0.5 at h = 2 Hnext and 0 from h = 3 Hnext.
      const real x = std::min(0.5f * std::max(h / std::max(Hnext[i], 0.01f) - 1.0f, 0.0f), 1.0f);
      Ft = 0.5f * std::cos(kPi * x) + 0.5f;
      wave_cell = H > 2.0f * hmin && h > 3.0f * hmin;
    }
    for (int k = 1; k <= ns; ++k) {
      real cR, eps, qs;
      lund_susp_load(h, U, Uw, rhos, rhow, s.diam[k], s.wsfall[k], s.dstar_k[k], st, Db, s.taucr_k[k], g, cR,
                     eps, qs);
      s.cref_ik(i, k) = cR;
      s.eps_ik(i, k) = eps;
      real qb = lund_bed_load(rhos, rhow, st, s.taucr_k[k], g);
      const real xi = have_varsigma ? s.varsigma(i, k) : 1.0f;
      // A larger varsigma lowers both loads equally: xi = 2 halves them.
      qb = s.scale_bedload * qb / xi;
      qs = s.scale_suspload * qs / xi;
      s.CtstarP(i, k) = std::min(rhos * (qb + qs) / D, s.capacity_max);
      // When both loads vanish the floors give 1, the same value as in a dry cell, instead of 0/0.
      s.rsk(i, k) = std::max(qs, 1e-15f) / std::max(qb + qs, 1e-15f);
      if (wave_cell) {
        const real dk = s.diam[k], taucr = s.taucr_k[k];
        const LundUndertow ut =
            lund_undertow(h, Hrms, T, wv.Wlen[i], Qb, rhos, rhow, dk, s.wsfall[k], taucr, st, cR, eps);
        const real qba = lund_asymmetry(h, Hrms, T, wv.Wlen[i], wv.Worbrep[i], rhos, rhow, dk, taucr, st, g);
        // Asymmetry and roller count positive along the waves, undertow negative. Ft tapers the
        // roller and undertow parts but not the asymmetry.
        s.qwpot_ik(i, k) = rhos * (s.cw_asym_bed * qba + Ft * (s.cw_roller_susp * ut.qsr -
                                                               s.cw_undertow_susp * ut.qsu -
                                                               s.cw_undertow_bed * ut.qbu));
      }
    }
  }
}

void sed_capacity(SedRecord& s, const SedContext& c) {
  // Nothing is prepared or repaired around this call, so a formula must itself fill CtstarP and
  // rsk, dry cells included, as sedcap_lund does.
  transport_formula_row(s).capacity(s, c);
}

}  // namespace qel
