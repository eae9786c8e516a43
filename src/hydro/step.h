// The hydrodynamic time step: the order of the work inside a step, the outer iterations
// over the momentum and pressure-correction equations, their convergence test, progress
// output, the recomputation of a failed step with half the step, and the iteration report.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct Model;

/// Advances the flow state by one step dt. Leaves solve_status 2 (converged), 1 (accepted
/// at the iteration limit) or 3 (accepted above target: the driver shortens the next step),
/// and pres_res_norm for the driver's step control. A failed solve recomputes the step with
/// half the step (variable time step on) or stops the run ("Model is divergent").
void hydro_step(Model& m);

/// Precipitation minus evaporation of one step, after the outer iterations: the ramped
/// depth (rates in m/hr) raises p of every cell 1..ncells_total, divided by tcoef_new under
/// the three-level scheme; evaporation takes no cell below its bed. Wet cells get eta and h
/// anew, dry cells keep eta -999 until they wet. Records the volumes in wb_rain_evap (m^3).
void hydro_rain_evap(Model& m);

/// Convergence test of the current outer iteration from solver_rms(1..3): sets
/// solve_status 0 (diverging), 1 (go on), 2 (converged) or 3 (accepted above target).
void hydro_convergence(Model& m);

/// Halves the step (timestep_base / 2^n), moves the clock to the start of the failed step
/// plus the new step and restores the previous time level (the step keeps its temporal
/// scheme); stops the run with "Model is
/// divergent" once the step would be 1/256 of timestep_base.
void hydro_reduce_dt(Model& m);

/// Largest |p|, |u|, |v| and Courant-like number of the wet active cells; `report` not 0
/// also prints the report line.
void hydro_max_diag(Model& m, int report);

/// Debug-mode checks of the assembled U and V systems: solve_status 1, or 0 when one fails.
void hydro_debug_checks(Model& m);

/// Progress line of outer iteration `number`: I8 and the three residual norms as ES12.4.
std::string hydro_progress_line(int number, real rp, real ru, real rv);

}  // namespace qel
