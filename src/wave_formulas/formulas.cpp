// Wave formulas in single precision. The breaking constants are built on g = 9.81 and do
// not follow the flow model's gravity: 2.4525 = g/4, 2.601269 = 3 sqrt(2) g / 16 and
// 0.8154944 = 8/g.
#include "wave_formulas/formulas.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ftext.h"
#include "core/numutil.h"

namespace qel {

namespace {

constexpr real kTwoPi = 6.2831855f;
constexpr real kPi = 3.1415927f;
constexpr real kSqrt2 = 1.4142135f;

// The outputs of a cell that does not break.
void no_breaking(real& D, int& flag, real& r) {
  D = 0.0f;
  flag = 0;
  r = 0.0f;
}

// Common tail of both fraction-of-breaking forms: a cell breaks when Qb exceeds its
// threshold, with r = -8 D / (9.81 H^2); otherwise every output is 0.
void breaking_outputs(real qb_min, real dfactor, real H, real& Qb, real& D, int& flag, real& r) {
  if (Qb > qb_min) {
    D = dfactor * Qb;
    // D is negative, so r comes out positive: with the exponential form at H = Hm (Qb = 1) and f =
    // 0.1 Hz, r = 2 f = 0.2 per second.
    r = -0.8154944f * D / (H * H);
    flag = 1;
  } else {
    Qb = 0.0f;
    no_breaking(D, flag, r);
  }
}

}  // namespace

real wavenumber(DiagRecord& diag, real grav, real omega, real theta, real h, real u, real v, real tol) {
  const real g = grav;
  const real x = omega * std::sqrt(h / g);
  // Explicit estimate without current; already close enough that Newton needs few steps.
  const real k0 = omega * omega / (g * std::pow(1.0f - std::exp(-std::pow(x, 2.4908f)), 0.4015f));
  const real ut = u * std::cos(theta) + v * std::sin(theta);
  const real sigma0 = omega - k0 * ut;
  // The start value mixes 30 % of k0 with 70 % of one pass of the dispersion relation at the
  // frequency shifted by the current.
  real k = 0.3f * k0 + 0.7f * sigma0 * sigma0 / (g * std::tanh(k0 * h));
  real knew = k;
  for (int it = 1; it <= 6; ++it) {
    const real sigma = omega - k * ut;
    const real t = std::tanh(k * h);
    // Newton step on g k tanh(kh) - (omega - k ut)^2 = 0; the denominator is the derivative in k,
    // where 1 - t^2 is the slope of tanh.
    knew = k - (g * k * t - sigma * sigma) / (2.0f * ut * sigma + g * (t - (t * t - 1.0f) * h * k));
    // Wave blocking by an opposing current drives the step out of range.
    if (knew < 1e-6f || knew > 1e6f) return 2.0f * k0;
    // NaN makes both range comparisons above false, so it needs a test of its own.
    if (std::isnan(knew)) {
      diag_print_message(diag, {"ERROR: Calculated NaN value for wk in wavenumber", "wa=" + ftext::G(omega),
                                "wd=" + ftext::G(theta), "h=" + ftext::G(h), "u=" + ftext::G(u),
                                "v=" + ftext::G(v)});
      return k0;
    }
    if (std::fabs(knew - k) < tol) return knew;
    k = knew;
  }
  // Six steps without meeting tol are not treated as an error: the last iterate goes back without
  // a message.
  return knew;
}

real wave_length(DiagRecord& diag, real grav, real omega, real theta, real h, real u, real v, real tol) {
  return kTwoPi / wavenumber(diag, grav, omega, theta, h, u, v, tol);
}

real wave_orbital_velocity(real h, real H, real T, real L) {
  return kPi * std::min(H, 0.78f * h) / (std::max(T, 2.0f) * std::sinh(std::min(kTwoPi * h / L, 10.0f)));
}

real wave_orbital_velocity_rep(real grav, real h, real H, real T) {
  const real a = std::sqrt(h / grav);
  return 0.19f * (1.0f + std::tanh(1.34f - 7.76f * a / T)) * H / a;
}

real wave_height_max(real h, real /*s*/, real k) {
  // The floor of 0.64 holds up to kh of about 0.46; for h = 2 and k = 0.1, kh is 0.2 and the
  // result about 1.27 m.
  const real gamma = std::max(0.64f, 0.29f + 0.76f * k * h);
  return (0.88f / std::max(k, 1e-6f)) * std::tanh(gamma * k * h / 0.88f);
}

void wave_breaking_dissipation_a(real Hm, real H, real f, real& Qb, real& D, int& flag, real& r) {
  if (H < 1e-4f) return no_breaking(D, flag, r);
  // The fit meets 1 at H = Hm.
  Qb = H >= Hm ? 1.0f : 15.7053f * std::exp(-2.754f * std::pow(Hm / H, 1.342f));
  // At H = Hm / 2 the fit gives about 0.015, under the threshold of 0.02, so the cell counts as
  // not breaking and Qb is reset to 0.
  breaking_outputs(0.02f, -2.4525f * f * Hm * Hm, H, Qb, D, flag, r);
}

void wave_breaking_dissipation_b(real h, real Hm, real H, real f, real& Qb, real& D, int& flag, real& r) {
  if (H < 1e-4f) return no_breaking(D, flag, r);
  const real R = Hm / H;
  Qb = 1.0f + 0.942809f * (1.5f * R + R * R * R) * std::exp(-R * R) - erf_series(R);
  // The form runs from 1 at R = 0 towards 0 for large R; the clamp keeps rounding from leaving a
  // fraction outside that range.
  Qb = std::clamp(Qb, 0.0f, 1.0f);
  breaking_outputs(0.05f, -2.601269f * f * H * H * H / std::max(h, 1e-4f), H, Qb, D, flag, r);
}

void wave_break_diss1(real h, real k, real Hrms, real fr, bool /*behind_land*/, bool /*no_breaking*/, real& beta,
                      real& D, int& flag) {
  no_breaking(D, flag, beta);
  if (k < 1e-6f) return;
  const real hmax = wave_height_max(h, 0.0f, k);
  real qb = 0.0f;
  wave_breaking_dissipation_a(hmax, Hrms, fr, qb, D, flag, beta);
}

void wave_break_diss2(real h, real k, real Hrms, real fr, bool behind_land, bool reflection_pass, real& beta,
                      real& D, int& flag) {
  no_breaking(D, flag, beta);
  if (reflection_pass || behind_land) return;
  if (k < 1e-6f) return;
  const real hmax = wave_height_max(h, 0.0f, k);
  real qb = 0.0f;
  wave_breaking_dissipation_b(h, hmax, Hrms, fr, qb, D, flag, beta);
}

real wave_break_fraction(real h, real H, real L, real gamma) {
  const real k = kTwoPi / L;
  const real hm = (0.88f / k) * std::tanh(gamma * k * h / 0.88f);
  const real q = hm / H;
  return std::exp(-q * q);
}

real wave_breaking_dissipation_cell(real rhow, real grav, real h, real H, real T, real L) {
  const real hb = 0.14f * L * std::tanh(kTwoPi * h / L * 0.78f / 0.88f);
  const real hr = H / kSqrt2;
  const real x = hr * hr / (hb * hb);
  const real qb = std::exp((0.9698f * x - 1.0f) / (0.6574f * x));
  // The cut lies at x of about 0.70, so a cell gives 0 until its rms height hr exceeds about 0.84
  // of hb.
  if (qb < 0.5f) return 0.0f;
  // Positive and scaled by rhow, unlike the negative D per unit density of the two forms above.
  return 0.25f * qb * rhow * grav * hb * hb / T;
}

real roughness_length_from_drag(real a, real b, real c) {
  // At the floor of 1e-5 the exponential underflows, so a result of 0 is possible; the cap of 0.01
  // takes over from x of about 0.0123.
  const real x = std::max(a * c / std::max(b, 1e-6f), 1e-5f);
  return std::min(std::exp(-1.0f - 0.4f / std::sqrt(x)), 0.01f);
}

}  // namespace qel
