// Advection face coefficients: the NVD weighting functions and the lookup of
// face and weighting functions. The face functions are inline in the header.
#include "numerics/advection.h"

namespace qel {

real nvd_limiter_gamma(real x) {
  if (x <= 0.0f || x > 1.0f) return 0.0f;
  if (x <= 0.5f) return 2.0f * x;
  return 1.0f;
}

real nvd_limiter_cubista(real x) {
  if (x <= 0.0f || x > 1.0f) return 0.0f;
  if (x <= 0.375f) return 1.5f * x / (1.0f - x);
  if (x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
  return 1.5f;
}

real nvd_limiter_alvsmart(real x) {
  if (x <= 0.0f || x > 1.0f) return 0.0f;
  if (x <= 0.25f) return 2.5f * x / (1.0f - x);
  if (x <= 0.75f) return (3.0f - 2.0f * x) / (4.0f - 4.0f * x);
  return 1.5f;
}

real nvd_limiter_hoab(real x) {
  // 64-bit comparisons and pieces; the first bound is the 32-bit 0.1667 widened. The
  // weight stops at 1.5, as the other bounded weights do: the face value then reaches
  // three quarters of the way to the downwind value. At 2 (the downwind value itself) a
  // front carried by a current overshot and undershot by up to 1e-4 of its height, and by
  // 4e-3 where it crossed a refinement.
  const double xd = static_cast<double>(x);
  const double a = static_cast<double>(0.1667f);
  if (xd <= 0.0 || xd > 1.0) return 0.0f;
  if (xd <= a) return static_cast<real>(5.0 * xd / (1.0 - xd));
  if (xd <= 0.5) return 1.0f;
  if (xd <= 2.0 / 3.0) return static_cast<real>(0.5 / (1.0 - xd));
  return 1.5f;
}

AdvectCoefFn advect_coef_function(AdvectFace f) {
  switch (f) {
    case AdvectFace::none: return &advect_coef_none;
    case AdvectFace::upwind: return &advect_coef_upwind;
    case AdvectFace::hybrid: return &advect_coef_hybrid;
    case AdvectFace::powerlaw: return &advect_coef_powerlaw;
    case AdvectFace::exponential: break;
  }
  return &advect_coef_exponential;
}

NvdLimiterFn nvd_limiter_function(NvdWeight w) {
  switch (w) {
    case NvdWeight::gamma: return &nvd_limiter_gamma;
    case NvdWeight::cubista: return &nvd_limiter_cubista;
    case NvdWeight::alvsmart: return &nvd_limiter_alvsmart;
    case NvdWeight::hoab: break;
  }
  return &nvd_limiter_hoab;
}

}  // namespace qel
