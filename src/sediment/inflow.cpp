// Sediment at open boundaries: the inflow capacity of the ghost cells behind the inflow
// faces of every boundary string, and the ghost cells' bed after the step.
#include <algorithm>
#include <cmath>

#include "records/boundary.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/sedbnd.h"
#include "sediment/transport.h"

namespace qel {

void sed_inflow_bc(SedRecord& s, const GridRecord& g, const BndRecord& b, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const int ns = s.nsed;
  for (int j = 1; j <= b.nbnd_cellstr; ++j) {
    const BndCellString& str = b.bnd_cellstr[j];
    for (int c = 1; c <= str.ncells; ++c) {
      const int ic = str.cells[c], k = str.faces[c];
      const int gc = g.cell2cell(ic, k);
      if (gc <= 0 || !(f.flux(ic, k) < 0.0f)) continue;
      if (s.sed_inflow_mode == SedInflow::inflow_rate) {
        // The rate is per unit boundary width (kg/m/s): the face's share R ds over the
        // water entering through it, so that the face brings in exactly R ds. Capped: a face
        // that passes almost no water would take an unbounded concentration.
        const real cap = std::min(s.sed_inflow_rate * grid_ds(g, ic, k) / std::fabs(f.flux(ic, k)), s.capacity_max);
        for (int ks = 1; ks <= ns; ++ks) s.CtstarP(gc, ks) = cap;
      } else {
        for (int ks = 1; ks <= ns; ++ks) s.CtstarP(gc, ks) = s.sed_inflow_factor * s.CtstarP(ic, ks);
      }
    }
  }
  // Strings with prescribed rates replace that on their wet cells.
  sed_flux_strings_apply(s, g, hydro, diag);
}

void sed_bnd_ghost(SedRecord& s, GridRecord& g, const BndRecord& b) {
  for (int j = 1; j <= b.nbnd_cellstr; ++j) {
    const BndCellString& str = b.bnd_cellstr[j];
    for (int c = 1; c <= str.ncells; ++c) {
      const int ic = str.cells[c];
      const int gc = g.cell2cell(ic, str.faces[c]);
      if (gc <= 0) continue;
      s.dzb[gc] = s.dzb[ic];
      g.zb[gc] = g.zb[ic];
    }
  }
}

}  // namespace qel
