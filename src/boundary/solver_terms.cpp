// Boundary terms of the flow solver for the boundaries that exist so far: closed walls and
// the ghost copies along strings.
#include "boundary/solver_terms.h"

namespace qel {

void bnd_update(BndRecord&, real) {}

void bnd_flux_distribute(const GridRecord&, BndRecord&, const FlowState&) {}

void bnd_flux_faces(const GridRecord&, const BndRecord&, FlowState&) {}

void bnd_momentum(const GridRecord& g, const BndRecord&, FlowState& f) {
  const int n = g.ncells;
  const int nf = g.nmaxfaces;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] == 1) {
      f.spu[i] = f.sp[i];
      f.spv[i] = f.sp[i];
      continue;
    }
    // A dry cell: its row reduces to u = 0, whatever coefficients the assembly gave it.
    f.u[i] = 0.0f;
    f.v[i] = 0.0f;
    f.su[i] = 0.0f;
    f.sv[i] = 0.0f;
    f.sp[i] = -1.0f;
    f.spu[i] = -1.0f;
    f.spv[i] = -1.0f;
    real* a = f.acoef.row(i);
    for (int k = 0; k < nf; ++k) a[k] = 0.0f;
  }
}

void bnd_pressure(const GridRecord&, const BndRecord&, FlowState&) {}

void bnd_ghost_copy(const GridRecord& g, const BndRecord& b, CellField<real>& phi) {
  for (int s = 1; s <= b.bnd_cellstr.size(); ++s) {
    const BndCellString& str = b.bnd_cellstr[s];
    for (int j = 1; j <= str.ncells; ++j) {
      const int i = str.cells[j];
      const int nb = g.cell2cell(i, str.faces[j]);
      if (nb > g.ncells) phi[nb] = phi[i];
    }
  }
}

}  // namespace qel
