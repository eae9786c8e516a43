// Report of the state of one cell and its neighbours after a failed solve, and the NaN
// check of an assembled system that every implicit equation may run in debug mode.
#pragma once

namespace qel {

struct Model;

/// Writes the cell report of active cell i (1..ncells) for equation `eq` (1 pressure
/// correction, 2 U, 3 V, 4 sediment, 5 salinity) to the console and the diagnostics file.
void diag_dump_cell(Model& m, int i, int eq);

/// Debug check of the assembled system of equation eq (1..5, labels the cell dumps):
/// solve_status 1, or 0 when su, sp or acoef holds a NaN at an active cell. It only
/// reports; the solve that follows sets its own status.
void coef_nan_check(Model& m, int eq);

}  // namespace qel
