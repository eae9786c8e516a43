// Report of the state of one cell and its neighbours after a failed solve.
#pragma once

namespace qel {

struct Model;

/// Writes the cell report of active cell i (1..ncells) for equation `eq` (1 pressure
/// correction, 2 U, 3 V, 4 sediment, 5 salinity) to the console and the diagnostics file.
void diag_dump_cell(Model& m, int i, int eq);

}  // namespace qel
