// Bed-slope effects on sediment transport: Dey's factor on incipient motion, Bailard's
// correction of the capacity, and the down-slope diffusion of bed load into the source Sb.
#include <algorithm>
#include <cmath>

#include "records/boundary.h"
#include "records/grid.h"
#include "records/friction.h"
#include "records/hydro.h"
#include "sediment/formulas.h"
#include "records/sediment.h"
#include "sediment/transport.h"
#include "records/spatial.h"

namespace qel {

namespace {

// Slopes of the bed along and across the current of cell i.
struct CurrentSlopes {
  real along, across;
};

CurrentSlopes current_slopes(const GridRecord& g, const FlowState& f, int i) {
  const real u = f.u[i], v = f.v[i], uv = f.uv[i];
  return {(g.dzbx[i] * u + g.dzby[i] * v) / uv, (u * g.dzby[i] - v * g.dzbx[i]) / uv};
}

}  // namespace

void sed_bedslope_dey(SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  if (s.varsigma.empty()) return;
  const FlowState& f = hydro.flow;
  const int n = g.ncells, ns = s.varsigma.size2();
  const real lo = s.hiding_min, hi = s.hiding_max;
  for (int i = 1; i <= n; ++i) {
    if (!(f.uv[i] > 1e-4f)) continue;
    const CurrentSlopes sl = current_slopes(g, f, i);
    const real fac = slope_factor_dey(sl.along, sl.across, s.repose_angle);
    // Kept within the hiding limits: a factor of 0 would stop the capacity formulas.
    for (int k = 1; k <= ns; ++k) s.varsigma(i, k) = std::fmax(std::fmin(fac * s.varsigma(i, k), hi), lo);
  }
}

void sed_bedslope_bailard(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const FricRecord& fric) {
  const FlowState& f = hydro.flow;
  const CellField<real>& uelwc = fric.uelwc;
  const int n = g.ncells, ns = s.nsed;
  const real cb = s.bedslope_coef_bed, cs = s.bedslope_coef_susp;
  for (int i = 1; i <= n; ++i) {
    if (!(f.uv[i] > 1e-4f)) continue;
    const real sl = current_slopes(g, f, i).along;
    for (int k = 1; k <= ns; ++k) {
      const real c = s.CtstarP(i, k);
      if (!(c >= 1e-5f)) continue;
      const real r = s.rsk(i, k);
      // A steep up-slope stops a part; it never turns it into a negative capacity.
      const real susp = std::max((1.0f - cs * uelwc[i] * sl / s.wsfall[k]) * r * c, 0.0f);
      const real bed = std::max((1.0f - r) * (1.0f - cb * sl) * c, 0.0f);
      s.CtstarP(i, k) = bed + susp;
      s.rsk(i, k) = std::min(std::max(susp / std::max(bed + susp, 1e-6f), 0.0f), 1.0f);
    }
  }
}

void sed_bedslope_diffusion(SedRecord& s, const GridRecord& g, HydroRecord& hydro, const InterpRecord& interp,
                            const BndRecord& b) {
  FlowState& f = hydro.flow;
  FaceField<real>& a = f.acoef;
  const FaceField<real>& fintp = interp.fintp;
  const int n = g.ncells, ns = s.nsed;
  const real D = s.bedslope_diff_coef;
  for (int k = 1; k <= ns; ++k) {
    for (int i = 1; i <= n; ++i) {
      s.bslope_k(i, k) = f.h[i] * f.uv[i] * (1.0f - s.rsk(i, k)) * s.Ctk(i, k);
      for (int j = 1; j <= g.ncface[i]; ++j) a(i, j) = 0.0f;
    }
    for (int i = 1; i <= n; ++i) {
      const real bi = s.bslope_k(i, k);
      for (int jj = 1; jj <= g.nxyface[i]; ++jj) {
        const int j = g.kxyface(i, jj);
        const int nb = g.cell2cell(i, j);
        if (nb <= 0 || nb > n) continue;
        const real bn = s.bslope_k(nb, k);
        real c = 0.0f;
        // A structure holding a cell's bed passes no bed load by slope.
        if (bi > 1e-10f && bn > 1e-10f && s.bed_fixed[i] == 0 && s.bed_fixed[nb] == 0) {
          const real w = fintp(i, j);
          c = static_cast<real>(f.iwet[i] * f.iwet[nb]) * grid_dsxy(g, i, j) / ((1.0f - w) / bi + w / bn);
        }
        a(i, j) = c;
        a(nb, g.kback(i, j)) = c;
      }
    }
    // No bed-slope flux through an open boundary.
    for (int st = 1; st <= b.nbnd_cellstr; ++st) {
      const BndCellString& str = b.bnd_cellstr[st];
      for (int c = 1; c <= str.ncells; ++c) a(str.cells[c], str.faces[c]) = 0.0f;
    }
    // An exposed hard bottom gives nothing down-slope; a higher erodible neighbour still feeds it.
    for (int hh = 1; hh <= s.nhardbottom; ++hh) {
      const int c = s.hardbottom_cells[hh];
      if (g.zb[c] > s.hardbottom[c]) continue;
      for (int j = 1; j <= g.ncface[c]; ++j) {
        const int nb = g.cell2cell(c, j);
        if (nb <= 0 || nb > n) continue;
        if (g.zb[nb] <= s.hardbottom[nb] || g.zb[c] > g.zb[nb]) {
          a(c, j) = 0.0f;
          a(nb, g.kback(c, j)) = 0.0f;
        }
      }
    }
    for (int i = 1; i <= n; ++i) {
      real sum = 0.0f;
      for (int j = 1; j <= g.ncface[i]; ++j) {
        const int nb = g.cell2cell(i, j);
        if (nb <= 0 || nb > n) continue;
        sum += a(i, j) * (s.zb1[nb] - s.zb1[i]);
      }
      s.Sb(i, k) = D * sum / g.areap[i];
    }
  }
}

}  // namespace qel
