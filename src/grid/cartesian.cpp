// Cartesian grid build shared by the model-data and the text grid readers.
#include "grid/cartesian.h"

#include <string>

#include "core/ftext.h"

namespace qel {

void build_cart_grid(GridRecord& g, DiagRecord& d) {
  g.nmaxfaces = 4;
  g.nmaxfaces_dir = 2;
  const int ncol = g.ncol;
  const int nrow = g.nrow;
  // The readers promise these; a grid that breaks them would be read out of bounds.
  if (ncol < 1 || nrow < 1 || static_cast<long long>(ncol) * nrow != g.ncells_full ||
      g.coords_i.size() != ncol || g.coords_j.size() != nrow || g.depth_full.size() != g.ncells_full ||
      g.celltype_full.size() != g.ncells_full) {
    diag_print_error(d, {"Grid structure is not understood by this code"});
  }
  const int nfull = g.ncells_full;
  auto full = [ncol](int i, int j) { return i + ncol * (j - 1); };
  auto active = [&g](int c) { return g.celltype_full[c] > 0; };

  g.active_id.assign(nfull, 0);
  g.full_id.assign(nfull, 0);

  // Active cells, then one ghost per face toward the edge of the grid or an inactive cell.
  int n = 0;
  int nopen = 0;
  for (int j = 1; j <= nrow; ++j) {
    for (int i = 1; i <= ncol; ++i) {
      if (!active(full(i, j))) continue;
      ++n;
      if (j == nrow || !active(full(i, j + 1))) ++nopen;
      if (i == ncol || !active(full(i + 1, j))) ++nopen;
      if (j == 1 || !active(full(i, j - 1))) ++nopen;
      if (i == 1 || !active(full(i - 1, j))) ++nopen;
    }
  }
  g.ncells = n;
  const int nt = n + nopen;
  g.ncells_total = nt;

  g.zb.assign(nt, 0.0f);
  g.x.assign(nt, 0.0f);
  g.y.assign(nt, 0.0f);
  g.dxcell.assign(nt, 0.0f);
  g.dycell.assign(nt, 0.0f);
  g.zbk.assign(nt, 4, 0.0f);

  // Number the active cells in full-grid order (column fastest).
  int ic = 0;
  for (int j = 1; j <= nrow; ++j) {
    for (int i = 1; i <= ncol; ++i) {
      const int c = full(i, j);
      if (!active(c)) {
        g.active_id[c] = 0;
        continue;
      }
      ++ic;
      g.active_id[c] = ic;
      g.full_id[ic] = c;
      g.zb[ic] = -g.depth_full[c];
      g.dxcell[ic] = i == 1 ? g.coords_i[1] : g.coords_i[i] - g.coords_i[i - 1];
      g.dycell[ic] = j == 1 ? g.coords_j[1] : g.coords_j[j] - g.coords_j[j - 1];
      g.x[ic] = g.coords_i[i] - 0.5f * g.dxcell[ic];
      g.y[ic] = g.coords_j[j] - 0.5f * g.dycell[ic];
    }
  }

  // Neighbours N, E, S, W among the active cells.
  g.cell2cell.assign(nt, 4, 0);
  for (ic = 1; ic <= n; ++ic) {
    const int i = (g.full_id[ic] - 1) % ncol + 1;
    const int j = (g.full_id[ic] - 1) / ncol + 1;
    if (j < nrow) g.cell2cell(ic, 1) = g.active_id[full(i, j + 1)];
    if (i < ncol) g.cell2cell(ic, 2) = g.active_id[full(i + 1, j)];
    if (j > 1) g.cell2cell(ic, 3) = g.active_id[full(i, j - 1)];
    if (i > 1) g.cell2cell(ic, 4) = g.active_id[full(i - 1, j)];
  }
  g.celltype_full.clear();
  g.depth_full.clear();

  // Ghost cells in (cell, face) order, each one cell size beyond the face it closes.
  int gh = n;
  for (ic = 1; ic <= n; ++ic) {
    for (int k = 1; k <= 4; ++k) {
      if (g.cell2cell(ic, k) >= 1) continue;
      ++gh;
      g.cell2cell(ic, k) = gh;
      g.cell2cell(gh, face_opposite(k)) = ic;
      g.dxcell[gh] = g.dxcell[ic];
      g.dycell[gh] = g.dycell[ic];
      g.zb[gh] = g.zb[ic];
      g.x[gh] = g.x[ic];
      g.y[gh] = g.y[ic];
      if (k == 1) g.y[gh] = g.y[ic] + g.dycell[ic];
      if (k == 2) g.x[gh] = g.x[ic] + g.dxcell[ic];
      if (k == 3) g.y[gh] = g.y[ic] - g.dycell[ic];
      if (k == 4) g.x[gh] = g.x[ic] - g.dxcell[ic];
    }
  }
  g.ncells_total = gh;

  g.ncface.assign(nt, 4);
  g.idirface.assign(nt, 4, 0);
  for (ic = 1; ic <= n; ++ic)
    for (int k = 1; k <= 4; ++k) g.idirface(ic, k) = k;

  // A cell cut off from every other active cell can carry no flow.
  for (ic = 1; ic <= n; ++ic) {
    bool isolated = true;
    for (int k = 1; k <= 4; ++k) isolated = isolated && g.cell2cell(ic, k) > n;
    if (isolated) {
      diag_print_error(d, {"Invalid ocean cell at:",
                           "i=" + ftext::I((g.full_id[ic] - 1) % ncol + 1, 6) +
                               " j=" + ftext::I((g.full_id[ic] - 1) / ncol + 1, 6)});
    }
  }
}

}  // namespace qel
