// Advection face coefficients: the five face-coefficient functions of the
// low-order schemes, the four NVD weighting functions of the higher-order corrections, and
// the selection of a face function.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/types.h"

namespace qel {

// ---- face-coefficient functions ------------------------------------------------------------
// D: diffusion conductance of the face (>= 0); F: volume flux through the face, positive out
// of the cell whose equation is assembled. Result: the neighbour coefficient acoef(k, i).
// All in 32-bit floats. Defined inline so that the assembly loops inline them.

/// 0: no advection and no diffusion (D ignored).
inline real advect_coef_none(real /*D*/, real /*F*/) { return 0.0f; }

/// D + max(0, -F).
inline real advect_coef_upwind(real D, real F) { return D + std::max(0.0f, -F); }

/// max(0, -F) + D max(0, 1 - 0.5 |F| / max(D, 1e-6)).
inline real advect_coef_hybrid(real D, real F) {
  const real af = std::fabs(F);
  return std::max(0.0f, -F) + D * std::max(0.0f, 1.0f - 0.5f * af / std::max(D, 1.0e-6f));
}

/// D (1 - c^5) + max(0, -F), c = |F| / max(D, |F|, 1e-6) (so c <= 1; c^5 as (c c)^2 c).
inline real advect_coef_powerlaw(real D, real F) {
  const real af = std::fabs(F);
  const real c = af / std::max(std::max(D, af), 1.0e-6f);
  const real c2 = c * c;
  return D * (1.0f - c2 * c2 * c) + std::max(0.0f, -F);
}

/// Bernoulli factor c / (e^c - 1) in single precision, 1 at c = 0.
inline real advect_bernoulli(real c) {
  if (c == 0.0f) return 1.0f;
  const real em1 = std::expm1(c);
  return em1 != 0.0f ? c / em1 : 1.0f;
}

/// max(0, -F) + D A(c), A(c) = c / expm1(c), A(0) = 1, c = |F| / max(D, |F|, 1e-6).
/// A deliberate fix: D c / max(e^c - 1, 1e-6) would vanish at F = 0, so
/// diffusion would disappear in still water with the default scheme; A(0) = 1 keeps D.
/// For |F| >= D (c = 1) the diffusion part is D / (e - 1) as written.
inline real advect_coef_exponential(real D, real F) {
  const real af = std::fabs(F);
  const real c = af / std::max(std::max(D, af), 1.0e-6f);
  return std::max(0.0f, -F) + D * advect_bernoulli(c);
}

/// Function-pointer type of the face functions (for callers outside the hot loops, e.g.
/// the boundary terms; the assembly loops take the function objects below).
using AdvectCoefFn = real (*)(real D, real F);

// Function objects of the five functions: template arguments of the face loops.
struct AdvectNone { real operator()(real D, real F) const { return advect_coef_none(D, F); } };
struct AdvectUpwind { real operator()(real D, real F) const { return advect_coef_upwind(D, F); } };
struct AdvectHybrid { real operator()(real D, real F) const { return advect_coef_hybrid(D, F); } };
struct AdvectPowerlaw {
  real operator()(real D, real F) const { return advect_coef_powerlaw(D, F); }
};
struct AdvectExponential {
  real operator()(real D, real F) const { return advect_coef_exponential(D, F); }
};

// ---- NVD weighting functions ---------------------------------------------------------------
// Weight g of the central part of the face value for a normalised upwind value x; 0 outside
// (0, 1]. Intervals open on the left, closed on the right.

/// 2x on (0, 0.5], 1 on (0.5, 1].
real nvd_limiter_gamma(real x);
/// 1.5x/(1-x) on (0, 0.375], (3-2x)/(4-4x) on (0.375, 0.75], 1.5 on (0.75, 1].
real nvd_limiter_cubista(real x);
/// 2.5x/(1-x) on (0, 0.25], (3-2x)/(4-4x) on (0.25, 0.75], 1.5 on (0.75, 1].
real nvd_limiter_alvsmart(real x);
/// 5x/(1-x) on (0, 0.1667], 1 on (0.1667, 0.5], 0.5/(1-x) on (0.5, 2/3], 1.5 on (2/3, 1];
/// compared and computed in 64-bit, rounded to 32-bit.
real nvd_limiter_hoab(real x);

using NvdLimiterFn = real (*)(real x);

struct NvdGamma { real operator()(real x) const { return nvd_limiter_gamma(x); } };
struct NvdCubista { real operator()(real x) const { return nvd_limiter_cubista(x); } };
struct NvdAlvsmart { real operator()(real x) const { return nvd_limiter_alvsmart(x); } };
struct NvdHoab { real operator()(real x) const { return nvd_limiter_hoab(x); } };

// ---- selection (each advection scheme's row in numerics/choices.h names its functions) -----

/// The five face functions.
enum class AdvectFace : int { none = 0, upwind = 1, hybrid = 2, powerlaw = 3, exponential = 4 };

/// The function pointer of a face function.
AdvectCoefFn advect_coef_function(AdvectFace f);

/// NVD weighting functions of the higher-order corrections.
enum class NvdWeight : int { gamma, cubista, alvsmart, hoab };

/// The function pointer of an NVD weighting function.
NvdLimiterFn nvd_limiter_function(NvdWeight w);

/// Calls body(FaceFn{}) with the function object of face function f, so that a loop written
/// as a generic lambda (or a template) is instantiated once per function: the switch is
/// outside the face loop. Usage:
///   with_advect_face(f, [&](auto coef) { for (...) acoef(ic, k) = coef(D, F); });
template <class Body>
decltype(auto) with_advect_face(AdvectFace f, Body&& body) {
  switch (f) {
    case AdvectFace::none: return body(AdvectNone{});
    case AdvectFace::upwind: return body(AdvectUpwind{});
    case AdvectFace::hybrid: return body(AdvectHybrid{});
    case AdvectFace::powerlaw: return body(AdvectPowerlaw{});
    case AdvectFace::exponential: break;
  }
  return body(AdvectExponential{});
}

}  // namespace qel
