// Transport-capacity formulas VAN_RIJN, SOULSBY, WATANABE and WU, the wave-current kernels
// of LUND-VOKA (undertow, roller, asymmetry) and the wave-induced transport between cells.
// 32-bit reals; rates per unit width in m^2/s, lengths in m, stresses in Pa.
#pragma once

#include "core/types.h"

namespace qel {

struct BndRecord;
struct DiagRecord;
struct GridRecord;
struct HydroRecord;
struct InterpRecord;
struct SedContext;
struct SedRecord;
struct WaveRecord;
struct LundStresses;

/// Bed load qb and suspended load qs (m^2/s) of one class.
struct SedLoads {
  real qb = 0.0f, qs = 0.0f;
};

// ---- critical velocities (m/s) of the VAN_RIJN and SOULSBY formulas

/// Current: 0.19 d50^0.1 log10(4 h / d90) below 0.5 mm, else 8.5 d50^0.6 log10(4 h / d90).
real ucrit_current(real d50, real d90, real h);
/// Waves: gprime = (rhos / rhow - 1) g, T period (s).
real ucrit_wave(real d50, real T, real gprime);

// ---- kernels; xi multiplies the critical stress (sqrt(xi) the critical velocity)

SedLoads soulsby_load_c(real h, real U, real d50, real d90, real dstar, real xi, real gprime);
/// Drag coefficient of the SOULSBY wave branch at depth h (z0 = min(0.0006 m, h)).
real soulsby_wave_drag(real h);
/// CD drag coefficient, Urms root-mean-square orbital velocity (m/s).
SedLoads soulsby_load_wc(real h, real U, real CD, real Urms, real d50, real d90, real dstar, real xi, real gprime);
SedLoads vanrijn_load_c(real h, real U, real d50, real d90, real dstar, real xi, real gprime);
/// Uw orbital velocity (m/s), T period (s).
SedLoads vanrijn_load_wc(real h, real U, real Uw, real T, real d50, real d90, real dstar, real xi, real gprime);
/// Largest bed stress (Pa) of the current stress tauc and the waves at angle phi (rad).
real watanabe_stress_wc(real d50, real tauc, real phi, real Uw, real T, real rhow);
/// Total rate (m^2/s): coef max(tau - xi taucr, 0) U; coef = A / (rhow g).
real watanabe_rate(real coef, real U, real tau, real taucr, real xi);

// ---- capacity routines: CtstarP and rsk of every active cell and class

void sedcap_vanrijn(SedRecord& s, const SedContext& c);
void sedcap_watanabe(SedRecord& s, const SedContext& c);
void sedcap_soulsby(SedRecord& s, const SedContext& c);
void sedcap_wu(SedRecord& s, const SedContext& c);

// ---- wave-current kernels of LUND-VOKA

/// Undertow suspended load qsu (offshore below the trough), roller suspended load qsr
/// (onshore above it) and undertow bed load qbu, m^2/s.
struct LundUndertow {
  real qsu = 0.0f, qsr = 0.0f, qbu = 0.0f;
};
/// h depth, Hrms, T, L wave length, Qb breaking fraction, taucr (Pa), stresses of the cell,
/// cR and eps of the class.
LundUndertow lund_undertow(real h, real Hrms, real T, real L, real Qb, real rhos, real rhow, real dk, real ws,
                           real taucr, const LundStresses& st, real cR, real eps);
/// As lund_undertow with the roller part of the undertow 1.12 R / (h - Hrms / 2).
LundUndertow lund_undertow_roller(real h, real Hrms, real T, real L, real R, real rhos, real rhow, real dk, real ws,
                                  real taucr, const LundStresses& st, real cR, real eps);
/// Bed load by wave asymmetry, m^2/s (L is not used).
real lund_asymmetry(real h, real Hrms, real T, real L, real Uwrep, real rhos, real rhow, real dk, real taucr,
                    const LundStresses& st, real grav);
/// Transition weight of x = (b / c / a)^2: 0 below 0.13, 1 from 1, a quintic between.
real lund_transition_poly(real a, real b, real c);

// ---- wave-induced transport

/// Qws from qwpot_ik and the mixing layer, moved upwind along the wave direction; the net
/// rate per unit area goes into Sb (erosion negative). Uses acoef as scratch.
void sed_wave_transport(SedRecord& s, const GridRecord& g, HydroRecord& hydro, const WaveRecord& w,
                        const InterpRecord& interp, const BndRecord& b, DiagRecord& d);

/// Mixing-layer thickness (m) with waves: wave ripples of Worb (m/s) and Wper (s) against
/// the bedform height 142.85715 d50, between max(2 d50, min_thick) and max_thick.
real mixing_layer_thickness_waves(real worb, real wper, real d50, real gprime, real min_thick, real max_thick);

}  // namespace qel
