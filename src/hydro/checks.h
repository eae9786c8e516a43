// Checks and balances of the hydrodynamic step: the end-of-step finishing of the cell
// values, the flux-boundary comparison, the water volume balance and the continuity
// residual per cell.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct Model;

/// End of every step: clips u, v of wet cells to the range of their face velocities (not on
/// grids with polygon cells), sets eta (m; -999 dry), uv (m/s) and the dry-cell values,
/// copies visk to visk_transport and compares the flux-string discharges.
void hydro_flux_bc_check(Model& m);

/// True when a computed inflow qc (m^3/s) differs from the specified discharge q by more
/// than 0.1 % of q; for q = 0 whenever qc is not 0.
bool flux_bc_mismatch(real q_spec, real q_calc);

/// The four warning lines of a flux string whose inflow does not match.
void flux_bc_warning(Model& m, int string_id, real q_spec, real q_calc);

/// Water volume balance of the step and of the run (m^3, summed in double): updates
/// wb_cum and prints a blank line and six message lines; the percent errors are relative
/// to the exchanged volumes or the water in the domain, whichever is larger.
void hydro_water_balance(Model& m);

/// Start of a run with the water balance on: h_start = h raised to at least hmin (m).
void hydro_water_balance_start(Model& m);

/// res[i], i = 1..ncells: continuity residual of each active cell (m^3 per step).
void hydro_continuity_residual(const Model& m, Array1<real>& res);

}  // namespace qel
