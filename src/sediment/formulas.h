// Stateless sediment property formulas: class diameters, fall velocities, critical Shields
// parameters, the Dey slope factor, adaptation coefficients and the bed-load velocity.
// 32-bit reals; lengths in m, velocities in m/s, stresses in Pa.
#pragma once

#include "core/types.h"

namespace qel {

/// d(k) = sqrt(dlim(k) dlim(k+1)), k = 1..n (1-based arrays, d of n, dlim of n + 1 entries).
void sed_class_diameters(int n, const Array1<real>& dlim, Array1<real>& d);
/// Soulsby fall velocity, m/s, of diameter d (m) with D* and volume concentration c.
real fallvel_soulsby(real nu, real d, real dstar, real c);
/// Wu and Wang fall velocity, m/s, of Corey shape factor sf, diameter d (m) and D*.
real fallvel_wu_wang(real nu, real sf, real d, real dstar);
/// Soulsby critical Shields parameter of D*.
real shields_crit_soulsby(real dstar);
/// Critical Shields parameter as a piecewise power of D*.
real shields_crit_by_dstar(real dstar);
/// Dey bed-slope factor of the longitudinal and transverse slopes and tan(repose angle).
real slope_factor_dey(real sl, real st, real tan_repose);
/// Armanini-Di Silvio adaptation coefficient, in [0.1, 30]; sqrt_grav = sqrt(g).
real adapt_coef_armanini(real h, real d90, real ws, real ustar, real sqrt_grav);
/// Lin adaptation coefficient, in [0.1, 30].
real adapt_coef_lin(real ws, real ustar);
/// Gallappatti adaptation time, s, at least 0.2.
real adapt_time_gallappatti(real h, real u, real ws, real ustar);
/// Bed-load velocity, m/s: 1.64 sqrt(g' d max(tau / taucr - 1, 1e-15)); gprime = (rhos/rhow - 1) g.
real bedload_velocity(real tau, real taucr, real d, real gprime);

}  // namespace qel
