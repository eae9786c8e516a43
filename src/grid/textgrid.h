// Cartesian grids as text files of GRID_* cards (extension "cart"): reader and writer.
#pragma once

#include <string>

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Reads the GRID_* text file g.grid_file (orientation, origin, counts, column
/// widths and row heights in m, depths in m positive down, cell activity) and builds the
/// grid with build_cart_grid. A single-value GRID_RESOLUTION_X/_Y gives every column/row
/// that width. A missing, short or malformed block stops the run naming file and line.
void grid_read_text_file(DiagRecord& d, GridRecord& g);

/// Writes the current Cartesian grid `g` as a GRID_* text file at `path`, in a form that
/// grid_read_text_file reads back (reals with 9 significant digits, inactive depths -999).
void grid_write_text_file(const GridRecord& g, DiagRecord& d, const std::string& path);

}  // namespace qel
