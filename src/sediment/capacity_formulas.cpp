// Transport capacity by the VAN_RIJN, SOULSBY, WATANABE and WU formulas, each with its
// current-only branch below run mode 3 and its wave-current branch from it. 32-bit
// arithmetic; the loads are volumetric rates per unit width before they become a capacity.
#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/sedcap.h"
#include "sediment/transport.h"
#include "records/waves.h"

namespace qel {

namespace {

constexpr real kPi = 3.14159265f;
constexpr real kTwoPi = 6.2831853f;

// Skipped cell of the formulas that leave dry cells alone: no capacity, all in suspension.
void dry_cell(SedRecord& s, int i, int ns_all) {
  // The bound is the class extent of CtstarP rather than nsed, so columns beyond the classes in
  // use are reset as well.
  for (int k = 1; k <= ns_all; ++k) {
    s.CtstarP(i, k) = 0.0f;
    s.rsk(i, k) = 1.0f;
  }
}

// Without hiding factors a class gets 1, which leaves its threshold unchanged. The velocity
// formulas take the square root of the factor because stress goes with velocity squared: a factor
// of 4 doubles a critical velocity.
real hiding_of(const SedRecord& s, int i, int k) { return s.varsigma.empty() ? 1.0f : s.varsigma(i, k); }

// A wave mode whose Worb does not cover the grid falls back to the current-only branch. The wave
// branches also index Worbrep, Wper or Wang by cell, so those must be filled along with Worb.
bool waves_on(const SedContext& c) { return has_waves(c.run_mode) && c.waves.Worb.size() >= c.grid.ncells; }

// The common tail of VAN_RIJN and SOULSBY: scaled loads into capacity and suspended fraction.
void capacity_of(SedRecord& s, int i, int k, SedLoads q, real D) {
  const real qb = s.scale_bedload * q.qb, qs = s.scale_suspload * q.qs;
  // Density turns the volumetric load into mass, and D into a concentration: 2650 * 1e-4 / 0.5
  // gives 0.53 before the cap.
  s.CtstarP(i, k) = std::min(s.rhosed * (qb + qs) / D, s.capacity_max);
  // The tiny term makes 0/0 come out as 0, so a wet cell without load gets 0 here while a skipped
  // dry cell gets 1.
  s.rsk(i, k) = qs / (qb + qs + 1e-15f);
}

// The rates of VAN_RIJN once the critical and the effective velocity are known.
SedLoads vanrijn_rates(real h, real U, real Ue, real Ucr, real d50, real dstar, real gprime) {
  SedLoads q;
  const real Me = (Ue - Ucr) / std::sqrt(gprime * d50);
  q.qb = 0.015f * U * h * std::pow(d50 / h, 1.2f) * std::pow(Me, 1.5f);
  q.qs = 0.012f * U * d50 * std::pow(Me, 2.4f) * std::pow(dstar, -0.6f);
  return q;
}

SedLoads soulsby_rates(real h, real U, real Ueff, real Ucr, real d50, real dstar, real gprime) {
  SedLoads q;
  if (Ueff <= Ucr) return q;
  // Both loads share this factor, so the bed to suspended ratio depends on h, d50 and dstar but
  // not on the velocity.
  const real x24 = std::pow((Ueff - Ucr) / std::sqrt(gprime * d50), 2.4f);
  q.qb = 0.005f * U * h * std::pow(d50 / h, 1.2f) * x24;
  q.qs = 0.012f * U * d50 * std::pow(dstar, -0.6f) * x24;
  return q;
}

}  // namespace

// Sizes and depth are in metres, with the change of fit at 0.5 mm. For d50 = d90 = 0.0002 and h =
// 1 the logarithm is 4.30 and the result about 0.35 m/s.
real ucrit_current(real d50, real d90, real h) {
  const real lg = std::log10(4.0f * h / d90);
  if (d50 < 0.0005f) return 0.19f * std::pow(d50, 0.1f) * lg;
  return 8.5f * std::pow(d50, 0.6f) * lg;
}

real ucrit_wave(real d50, real T, real gprime) {
  if (d50 < 0.0005f) return 0.24f * std::pow(gprime, 0.66f) * std::pow(d50, 0.33f) * std::pow(T, 0.33f);
  return 0.95f * std::pow(gprime, 0.57f) * std::pow(d50, 0.43f) * std::pow(T, 0.14f);
}

real soulsby_wave_drag(real h) {
  // Capping the roughness length at h keeps the logarithm from going negative in very thin water.
  // At h = 1 the logarithm is 7.42 and the drag 0.4 / 6.42 squared, about 0.0039.
  const real z0 = std::min(0.0006f, h);
  const real r = 0.4f / (std::log(h / z0) - 1.0f);
  return r * r;
}

SedLoads soulsby_load_c(real h, real U, real d50, real d90, real dstar, real xi, real gprime) {
  const real Ucr = std::sqrt(xi) * ucrit_current(d50, d90, h);
  return soulsby_rates(h, U, U, Ucr, d50, dstar, gprime);
}

SedLoads soulsby_load_wc(real h, real U, real CD, real Urms, real d50, real d90, real dstar, real xi, real gprime) {
  // Waves only raise the stirring velocity; the loads are still multiplied by U, so waves without
  // a current carry nothing. With U = 0.5, Urms = 0.5 and CD = 0.0039 the effective velocity is
  // about 1.19.
  const real Ueff = std::sqrt(U * U + (0.018f / CD) * Urms * Urms);
  const real Ucr = std::sqrt(xi) * ucrit_current(d50, d90, h);
  return soulsby_rates(h, U, Ueff, Ucr, d50, dstar, gprime);
}

SedLoads vanrijn_load_c(real h, real U, real d50, real d90, real dstar, real xi, real gprime) {
  const real Ucr = std::sqrt(xi) * ucrit_current(d50, d90, h);
  if (U <= Ucr) return {};
  return vanrijn_rates(h, U, U, Ucr, d50, dstar, gprime);
}

SedLoads vanrijn_load_wc(real h, real U, real Uw, real T, real d50, real d90, real dstar, real xi, real gprime) {
  // The threshold is weighted by the current's share of the motion: U = 0.4 and Uw = 0.6 give beta
  // 0.4 and, below, Ue = 0.64. The floor avoids 0/0 when both velocities are zero.
  const real beta = U / std::max(U + Uw, 1e-6f);
  const real Ucr =
      std::sqrt(xi) * (beta * ucrit_current(d50, d90, h) + (1.0f - beta) * ucrit_wave(d50, T, gprime));
  const real Ue = U + 0.4f * Uw;
  if (Ue <= Ucr + 1e-6f) return {};
  return vanrijn_rates(h, U, Ue, Ucr, d50, dstar, gprime);
}

real watanabe_stress_wc(real d50, real tauc, real phi, real Uw, real T, real rhow) {
  const real A = Uw * T / kTwoPi;
  // The floor of 1 limits the friction factor to exp(5.5 - 6.3), about 0.45, however small the
  // orbital excursion is against the grain.
  const real r = std::max(A / (2.5f * d50), 1.0f);
  const real fw = std::exp(5.5f * std::pow(r, -0.2f) - 6.3f);
  const real tauw = 0.5f * rhow * fw * Uw * Uw;
  // Vector sum with a along the current and b across it: equal stresses of 1 give 2 when aligned
  // and 1.41 at right angles.
  const real a = tauc + tauw * std::cos(phi), b = tauw * std::sin(phi);
  return std::sqrt(a * a + b * b);
}

real watanabe_rate(real coef, real U, real tau, real taucr, real xi) {
  return coef * std::max(tau - xi * taucr, 0.0f) * U;
}

namespace {

// The frame VAN_RIJN and SOULSBY share: dry cells skipped, d50 = d90 = d_k, the divisor
// max(U h, dmin); loads(i, h, U, d, dstar, xi) gives the loads of one cell and class.
template <class Loads>
void sedcap_by_velocity(SedRecord& s, const SedContext& c, real dmin, Loads loads) {
  const FlowState& f = c.hydro.flow;
  const int n = c.grid.ncells, ns = s.nsed, ns_all = s.CtstarP.size2();
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 0) {
      dry_cell(s, i, ns_all);
      continue;
    }
    const real h = f.h[i], U = f.uv[i];
    // The floor only matters for nearly still or very thin water, where U h would otherwise divide
    // the loads by about zero.
    const real D = std::max(U * h, dmin);
    for (int k = 1; k <= ns; ++k) capacity_of(s, i, k, loads(i, h, U, s.diam[k], s.dstar_k[k], hiding_of(s, i, k)), D);
  }
}

}  // namespace

void sedcap_soulsby(SedRecord& s, const SedContext& c) {
  const real gp = s.sgd_gprime;
  if (!waves_on(c)) {
    sedcap_by_velocity(s, c, 1e-5f, [gp](int, real h, real U, real d, real dstar, real xi) {
      return soulsby_load_c(h, U, d, d, dstar, xi, gp);
    });
    return;
  }
  const WaveRecord& w = c.waves;
  sedcap_by_velocity(s, c, 1e-5f, [gp, &w](int i, real h, real U, real d, real dstar, real xi) {
    // Dividing by the square root of 2 passes a root-mean-square orbital velocity: 0.5 becomes
    // 0.354.
    return soulsby_load_wc(h, U, soulsby_wave_drag(h), w.Worbrep[i] / 1.4142135f, d, d, dstar, xi, gp);
  });
}

void sedcap_vanrijn(SedRecord& s, const SedContext& c) {
  const real gp = s.sgd_gprime;
  if (!waves_on(c)) {
    sedcap_by_velocity(s, c, 1e-15f, [gp](int, real h, real U, real d, real dstar, real xi) {
      return vanrijn_load_c(h, U, d, d, dstar, xi, gp);
    });
    return;
  }
  const WaveRecord& w = c.waves;
  sedcap_by_velocity(s, c, 1e-15f, [gp, &w](int i, real h, real U, real d, real dstar, real xi) {
    return vanrijn_load_wc(h, U, w.Worb[i], w.Wper[i], d, d, dstar, xi, gp);
  });
}

void sedcap_watanabe(SedRecord& s, const SedContext& c) {
  const FlowState& f = c.hydro.flow;
  const int n = c.grid.ncells, ns = s.nsed, ns_all = s.CtstarP.size2();
  const bool waves = waves_on(c);
  const real gp = s.sgd_gprime, rhow = c.hydro.set.rhow;
  for (int i = 1; i <= n; ++i) {
    const real h = f.h[i], U = f.uv[i];
    // The product catches dry cells and nearly still ones in one test, so U is above 1e-4 from
    // here on.
    if (static_cast<real>(f.iwet[i]) * U <= 1e-4f) {
      dry_cell(s, i, ns_all);
      continue;
    }
    real tau = c.fric.taub[i], Uw = 0.0f, T = 0.0f;
    if (waves) {
      Uw = c.waves.Worb[i];
      T = c.waves.Wper[i];
      // The angle needs no wrapping: the stress uses its cosine, which is even and periodic, and
      // the square of its sine.
      const real phi = std::fabs(c.waves.Wang[i] - std::atan2(f.v[i], f.u[i]));
      tau = watanabe_stress_wc(s.d50[i], tau, phi, Uw, T, rhow);
    }
    const real D = std::max(U * h, 1e-15f);
    for (int k = 1; k <= ns; ++k) {
      const real d = s.diam[k], xi = hiding_of(s, i, k);
      const real C = s.rhosed * watanabe_rate(s.watanabe_coef, U, tau, s.taucr_k[k], xi) / D;
      // The VAN_RIJN loads only split the total between bed load and suspension.
      const SedLoads q = waves ? vanrijn_load_wc(h, U, Uw, T, d, s.d90[i], s.dstar_k[k], xi, gp)
                               : vanrijn_load_c(h, U, d, s.d90[i], s.dstar_k[k], xi, gp);
      // When both loads are zero r is 0, and the whole Watanabe capacity is then scaled as bed
      // load.
      const real r = q.qs / std::max(q.qb + q.qs, 1e-15f);
      s.rsk(i, k) = r;
      s.CtstarP(i, k) = std::min(((1.0f - r) * s.scale_bedload + r * s.scale_suspload) * C, s.capacity_max);
    }
  }
}

void sedcap_wu(SedRecord& s, const SedContext& c) {
  const FlowState& f = c.hydro.flow;
  const FricRecord& fr = c.fric;
  const int n = c.grid.ncells, ns = s.nsed, ns_all = s.CtstarP.size2();
  const bool waves = waves_on(c);
  const real gp = s.sgd_gprime, rhow = c.hydro.set.rhow, rhos = s.rhosed, g = c.hydro.set.grav;
  const real hmin3 = 3.0f * c.hydro.set.hmin;
  // Critical stress per metre of grain diameter. With densities 2650 and 1000 and gravity 9.81 it
  // is about 486, so a 0.2 mm grain has a threshold of about 0.097 Pa.
  const real taucr_unit = 0.03f * g * (rhos - rhow);
  for (int i = 1; i <= n; ++i) {
    const real h = f.h[i], U = f.uv[i];
    const real w = static_cast<real>(f.iwet[i]);
    // In still water the loads would be divided by 1e-15: no capacity there, as with the
    // other formulas.
    if (U <= 1e-4f) {
      for (int k = 1; k <= ns_all; ++k) {
        s.CtstarP(i, k) = 0.0f;
        s.rsk(i, k) = 0.0f;
      }
      continue;
    }
    const real D = std::max(h, hmin3) * U + 1e-15f;
    // Grain roughness over total Manning roughness. For d50 = 0.0002 and n = 0.025 it is 0.0121 /
    // 0.025 = 0.48, and its 1.5 power leaves the bed load 0.34 of the bed stress; suspension uses
    // the full stress.
    const real rgrain = (std::pow(s.d50[i], 1.0f / 6.0f) / 20.0f) / fr.mannings_n[i];
    if (!waves) {
      const real taubg = std::pow(rgrain, 1.5f) * fr.taub[i];
      for (int k = 1; k <= ns; ++k) {
        const real d = s.diam[k];
        const real tcr = hiding_of(s, i, k) * taucr_unit * d;
        const real dim = std::sqrt(gp * d * d * d);
        const real qs = s.scale_suspload * 2.62e-5f * dim *
                        std::pow(std::max(fr.taub[i] / tcr - 1.0f, 0.0f) * U / s.wsfall[k], 1.74f) * w;
        const real qb = s.scale_bedload * 0.0053f * dim * std::pow(std::max(taubg / tcr - 1.0f, 0.0f), 2.2f) * w;
        s.rsk(i, k) = qs / (qb + qs + 1e-15f);
        s.CtstarP(i, k) = std::min(rhos * (qb + qs) / D, s.capacity_max);
      }
      continue;
    }
    const real Uw = c.waves.Worbrep[i], T = c.waves.Wper[i];
    const real d50 = s.d50[i], d90 = s.d90[i];
    real phi = c.waves.Wang[i] - std::atan2(f.v[i], f.u[i]);
    if (phi < 0.0f) phi += kTwoPi;
    const real A = std::max(Uw * T / kTwoPi, 0.01f);
    // Wave ripples.
    const real e = std::exp(-std::pow(0.0002f * A / d50, 1.5f));
    const real lam = A / (1.0f + 0.00187f * (A / d50) * (1.0f - e));
    const real del = 0.15f * lam * (1.0f - std::exp(-std::pow(5000.0f * d50 / A, 3.5f)));
    const real r = std::min(rgrain, 1.0f);
    const real beta = U * U / (U * U + 1e-15f + 0.5f * Uw * Uw);
    // Crest and trough halves of the wave cycle.
    const real Tc = 0.5f * T, Tt = T - Tc;
    // Since Tc is half of T the sine is about zero, and both half cycles come to about 0.5 Uw
    // squared.
    const real Uwc2 = 0.5f * Uw * Uw * std::fabs(1.0f + std::sin(kTwoPi * Tc / T) / (12.0f * kPi * Tc / T));
    const real Uwt2 = 0.5f * Uw * Uw * std::fabs(-1.0f - std::sin(kTwoPi * Tt / T) / (12.0f * kPi * Tt / T));
    const real Uwc = std::sqrt(Uwc2), Uwt = std::sqrt(Uwt2);
    const real Uc2 = Uwc2 + U * U + 2.0f * U * Uwc * std::cos(phi);
    const real Ut2 = Uwt2 + U * U + 2.0f * U * Uwt * std::cos(kPi - phi);
    const real fwg = 0.237f * std::pow(A / (3.0f * d90), -0.52f);
    const real fg = 0.5f * (2.0f * fr.cfrict[i] * std::pow(r, 1.5f) * beta + fwg * (1.0f - beta));
    const real taubc = fg * rhow * Uc2, taubt = fg * rhow * Ut2;
    // Half angles between the current and the resultant velocities.
    auto half_angle = [U](real Uwh, real Ur) {
      const real sp = std::max(0.5f * (Uwh + U + Ur), std::max(Ur, U));
      return std::asin(std::min(1.0f, std::sqrt((sp - U) * (sp - Ur) / ((Ur + 1e-15f) * (U + 1e-15f)))));
    };
    const real ac = half_angle(Uwc, std::sqrt(Uc2)), at = half_angle(Uwt, std::sqrt(Ut2));
    const real cang = std::cos(2.0f * ac + 2.0f * at);
    // Total stress of the suspended load.
    const real tauc = rhow * fr.cfrict[i] * U * U;
    const real ks = 3.0f * d90 + 12.0f * del * del / lam;
    const real tauw = 0.05925f * rhow * std::pow(A / ks, -0.52f) * Uw * Uw;
    const real taucw = std::sqrt(tauc * tauc + tauw * tauw + 2.0f * tauc * tauw * std::cos(phi));
    for (int k = 1; k <= ns; ++k) {
      const real d = s.diam[k];
      const real tcr = hiding_of(s, i, k) * taucr_unit * d;
      const real qbc = 0.0053f * (Tc / T) * std::pow(std::max(taubc / tcr - 1.0f, 0.0f), 2.2f);
      const real qbt = 0.0053f * (Tt / T) * std::pow(std::max(taubt / tcr - 1.0f, 0.0f), 2.2f);
      // The crest and trough loads are added as vectors, with cang the cosine of the angle between
      // them; the floor stops rounding from putting a negative number under the root.
      real qbw = std::sqrt(std::max(qbc * qbc + qbt * qbt + 2.0f * qbc * qbt * cang, 0.0f));
      if (std::isnan(qbw)) qbw = 0.0f;
      const real qsw = 2.62e-5f * std::pow(std::max(taucw / tcr - 1.0f, 0.0f) * U / s.wsfall[k], 1.74f);
      const real dim = std::sqrt(gp * d * d * d);
      const real qb = s.scale_bedload * dim * w * qbw, qs = s.scale_suspload * dim * w * qsw;
      s.CtstarP(i, k) = std::min(rhos * (qb + qs) / D, s.capacity_max);
      s.rsk(i, k) = qs / (qb + qs + 1e-15f);
    }
  }
}

}  // namespace qel
