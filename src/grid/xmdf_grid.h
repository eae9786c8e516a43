// Cartesian grids stored in model-data files: cell types, column and row edges and the
// depth dataset, handed to the Cartesian build.
#pragma once

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Reads the Cartesian grid of the model-data file g.grid_file: "CellTypes" (int, full-grid
/// order, column fastest) from the group of g.celltypes_path up to its last "/", "CoordsI"
/// and "CoordsJ" (east/north cell edges, m) from the group of g.bathy_dataset_path up to its
/// first "/", and the first time step of the depth dataset at g.bathy_dataset_path (m,
/// positive down); then builds the grid with build_cart_grid. Stops through the error
/// writer, naming the file and path, on anything missing or inconsistent.
void read_grid_xmdf(GridRecord& g, DiagRecord& d);

}  // namespace qel
