// Fall velocity and adaptation: the total-load adaptation coefficient alphat of every cell
// from the chosen adaptation length or time, and the bed-load and suspended-load lengths of
// the combined methods.
#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "sediment/choices.h"
#include "sediment/formulas.h"
#include "records/sediment.h"
#include "sediment/transport.h"

namespace qel {

namespace {

// An adaptation length far beyond any grid (m): adaptation is then nil.
constexpr real kLongestLength = 1e20f;

// Suspended-load adaptation lengths of the combined total-load methods.
void sed_adapt_coef(SedRecord& s, int n, const HydroRecord& hydro, const FricRecord& fric, const CellField<real>& wc) {
  const FlowState& f = hydro.flow;
  const CellField<real>& ustar = fric.ustar;
  const real lmin = 5.0f * hydro.set.hdry;
  const real sqrt_grav = std::sqrt(hydro.set.grav);
  for (int i = 1; i <= n; ++i) {
    const real q = f.uv[i] * f.h[i];
    real L = 0.0f;
    switch (s.adapt_method_susp) {
      case AdaptSusp::constant_time: L = f.h[i] / s.adapt_time_susp; break;
      case AdaptSusp::constant_alpha: L = q / (wc[i] * s.adapt_coef_susp); break;
      case AdaptSusp::constant_eros_depo_length:
        L = s.dzb[i] > 0.0f ? s.adapt_depo_len_susp : s.adapt_eros_len_susp;
        break;
      case AdaptSusp::armanini_disilvio:
        L = q / (adapt_coef_armanini(f.h[i], s.d90[i], wc[i], ustar[i], sqrt_grav) * wc[i]);
        break;
      case AdaptSusp::lin: L = q / (adapt_coef_lin(wc[i], ustar[i]) * wc[i]); break;
      case AdaptSusp::gallappatti: L = adapt_time_gallappatti(f.h[i], f.uv[i], wc[i], ustar[i]) * f.uv[i]; break;
      case AdaptSusp::xbeach: L = std::max(0.05f * f.h[i] / wc[i], 0.2f) * f.uv[i]; break;
      case AdaptSusp::constant_length: continue;  // constant length kept
    }
    // Still water (no velocity, no shear) leaves a length of 0 / 0: nothing is carried
    // there, and the shortest length serves. A length beyond any float (an adaptation
    // time that overflows in slow water) is held to a finite one, so that the weighted
    // length stays a number.
    if (std::isnan(L)) L = lmin;
    s.vLsus[i] = std::min(std::max(L, lmin), kLongestLength);
  }
}

}  // namespace

void sed_fall_adapt(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const FricRecord& fric) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells;
  const int nt = g.ncells_total;
  CellField<real>& wc = s.wfall_cell;
  if (s.singlesize) {
    for (int i = 1; i <= nt; ++i) wc[i] = s.wsfall[1];
  } else {
    const real nu = hydro.set.viscos;
    for (int i = 1; i <= n; ++i) wc[i] = fallvel_soulsby(nu, s.d50[i], s.d50[i] * s.dstar_factor, 0.0f);
  }
  const AdaptTotal method = s.adapt_method_total;
  if (adapt_combined(s)) {
    const real lmin = 5.0f * hydro.set.hdry;
    for (int i = 1; i <= n; ++i) {
      switch (s.adapt_method_bed) {
        case AdaptBed::constant_time: s.vLbed[i] = std::max(f.h[i] / s.adapt_time_bed, lmin); break;
        case AdaptBed::constant_eros_depo_length:
          s.vLbed[i] = std::max(s.dzb[i] > 0.0f ? s.adapt_depo_len_bed : s.adapt_eros_len_bed, lmin);
          break;
        case AdaptBed::depth_dependant: s.vLbed[i] = std::max(s.adapt_depth_factor_bed * f.h[i], lmin); break;
        case AdaptBed::constant_length:
        case AdaptBed::spatial_length: break;  // the lengths set at the start
      }
    }
    sed_adapt_coef(s, n, hydro, fric, wc);
    for (int i = 1; i <= n; ++i)
      s.vLtot[i] = method == AdaptTotal::max_bed_susp_length ? std::max(s.vLbed[i], s.vLsus[i])
                               : (1.0f - s.rs[i]) * s.vLbed[i] + s.rs[i] * s.vLsus[i];
  }
  for (int i = 1; i <= n; ++i) {
    const real q = f.uv[i] * f.h[i];
    real a = 0.0f;
    switch (method) {
      case AdaptTotal::constant_length: a = q / (wc[i] * s.adapt_len_total); break;
      case AdaptTotal::constant_time: a = f.h[i] / (wc[i] * s.adapt_time_total); break;
      case AdaptTotal::spatial_length:
      case AdaptTotal::max_bed_susp_length:
      case AdaptTotal::wght_avg_bed_susp_length: a = q / (s.vLtot[i] * wc[i]); break;
      case AdaptTotal::constant_eros_depo_length:
        a = q / (wc[i] * (s.dzb[i] > 0.0f ? s.adapt_depo_len_total : s.adapt_eros_len_total));
        break;
    }
    s.alphat[i] = a * static_cast<real>(f.iwet[i]);
  }
}

}  // namespace qel
