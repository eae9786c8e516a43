// Cartesian grids: active numbering, full/active maps, centres, sizes, bed and
// connectivity with one ghost cell behind every open face.
#pragma once

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Builds a Cartesian grid from ncol, nrow, ncells_full (= ncol*nrow), coords_i,
/// coords_j (east/north cell edges, m), depth_full (m, positive down) and celltype_full
/// (> 0 active), all in full-grid order (column fastest, 1-based). Leaves the active and
/// ghost cells (ghosts numbered by active cell, then face N, E, S, W), active_id,
/// full_id, x, y, dxcell, dycell, zb, zbk, cell2cell, ncface and idirface;
/// frees celltype_full and depth_full. Stops on an active cell with no active neighbour.
void build_cart_grid(GridRecord& g, DiagRecord& d);

}  // namespace qel
