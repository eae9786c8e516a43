// Wave formulas shared by the flow side and the spectral wave model: wave number and
// length on a current, near-bed orbital velocities, the depth-limited wave height and the
// fraction-of-breaking dissipation. Single precision, value arguments, no state.
#pragma once

#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// Wave number k (rad/m) of linear waves on a current: omega absolute angular frequency
/// (rad/s), theta wave direction (rad, in the frame of u, v), h depth (m), u, v current
/// (m/s), tol absolute tolerance on k. A Newton step outside 1e-6..1e6 (wave blocking)
/// returns twice the no-current estimate silently; a NaN step writes six lines to the
/// console and the diagnostics file of `diag` and returns the no-current estimate.
real wavenumber(DiagRecord& diag, real grav, real omega, real theta, real h, real u, real v,
                real tol = 0.001f);
/// Wave length 2 pi / wavenumber (m), same arguments.
real wave_length(DiagRecord& diag, real grav, real omega, real theta, real h, real u, real v,
                 real tol = 0.001f);

/// Near-bed orbital velocity of linear theory (m/s): h depth, H height, T period, L length;
/// the height is limited to 0.78 h, the period kept at least 2 s and kh at most 10.
real wave_orbital_velocity(real h, real H, real T, real L);
/// Representative near-bed orbital velocity (m/s) of the parametric fit, a = sqrt(h / grav).
real wave_orbital_velocity_rep(real grav, real h, real H, real T);

/// Depth-limited maximum wave height (m): h depth, s bed slope along the waves (not used),
/// k wave number. k is floored at 1e-6 only in the leading factor 0.88 / k.
real wave_height_max(real h, real s, real k);

/// Fraction of breaking waves by the exponential fit: Hm maximum height, H wave height, f
/// frequency (Hz). Writes D (dissipation per unit density, m^3/s^3, negative), flag (1
/// breaking) and r = -8 D / (9.81 H^2); Qb only when H >= 1e-4 m.
void wave_breaking_dissipation_a(real Hm, real H, real f, real& Qb, real& D, int& flag, real& r);
/// The same by the error-function form, h depth (m).
void wave_breaking_dissipation_b(real h, real Hm, real H, real f, real& Qb, real& D, int& flag,
                                 real& r);

/// Breaking of one wave cell for the wave model's source terms, from the cell's depth h
/// (m), wave number k (rad/m), rms height Hrms (m) and mean frequency fr (Hz): beta the
/// breaking coefficient (1/s), D the dissipation and flag the breaking flag, all cleared
/// first. diss1 uses the exponential fit and ignores where the cell lies and the pass.
void wave_break_diss1(real h, real k, real Hrms, real fr, bool behind_land, bool reflection_pass,
                      real& beta, real& D, int& flag);
/// As wave_break_diss1 with the error-function form; nothing breaks while reflection_pass is
/// set (the backward reflection pass) or on a cell with land behind it.
void wave_break_diss2(real h, real k, real Hrms, real fr, bool behind_land, bool reflection_pass,
                      real& beta, real& D, int& flag);

/// Fraction of breaking waves exp(-(Hm / H)^2) for sediment transport: h depth, H rms
/// height, L wave length (m), gamma breaker parameter.
real wave_break_fraction(real h, real H, real L, real gamma);

/// Breaking dissipation of one cell from its depth h, height H, period T and length L
/// (W/m^2): 0 when the fraction of breaking waves is below 0.5.
real wave_breaking_dissipation_cell(real rhow, real grav, real h, real H, real T, real L);

/// Apparent roughness length over depth: min(exp(-1 - 0.4 / sqrt(x)), 0.01),
/// x = max(a c / max(b, 1e-6), 1e-5) (a = uelwc, b = uv, c = cfrict). Shared by the
/// friction and the sediment correction factors.
real roughness_length_from_drag(real a, real b, real c);

}  // namespace qel
