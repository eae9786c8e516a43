// Telescoping grids: rectangular cells of different sizes, each side shared with one or
// two neighbours, read from a telescoping grid text file.
#pragma once

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Reads the telescoping grid file g.tele_file (line 1 skipped; line 2: three unused
/// numbers and ncells_full; then one record per cell: id, x, y, dx, dy (m), the neighbour
/// slots N1 N2 E1 E2 S1 S2 W1 W2 (file positions, 0 = none), depth (m, -999 inactive)).
/// Numbers the active cells in file order, appends a ghost (whole or half size) behind
/// every open face in (cell, slot) order and fills nmaxfaces 6, nmaxfaces_dir 4, the
/// counts, active_id (1..ncells_full; full number 0 maps to 0), full_id, x, y, dxcell,
/// dycell, zb, zbk, ncface, cell2cell and idirface. Stops through the error writer on a
/// malformed file and on an active cell whose faces all lead to ghost cells.
void read_tele_grid(GridRecord& g, DiagRecord& d);

}  // namespace qel
