// Cell and face geometry of Cartesian and telescoping grids (axis-parallel faces).
#pragma once

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Derives areas, kback, face lengths and normals, centre distances (m), r-vectors,
/// simple/joint cells, owned faces, global centres and the projection texts from the
/// reader's counts, centres, sizes, cell2cell and idirface (1-based cells and faces).
/// Face items are computed for the faces 1..ncface(i) of active cells; ghost rows stay 0.
/// Stops through the error writer on a broken grid.
void grid_cart_geometry(GridRecord& g, DiagRecord& d);

/// Horizontal projection text for output headers: "DATUM, SYSTEM, ZONE nnnn, UNITS" in quotes.
std::string proj_text_horizontal(const ProjRecord& p);
/// Vertical projection text for output headers: "DATUM, UNITS" in quotes.
std::string proj_text_vertical(const ProjRecord& p);

}  // namespace qel
