// Entry points of the hydrodynamic module that the flow driver calls: defaults, the card
// reader, initialisation (allocation of the flow state), the summary and the end of run.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;
struct CardRefRow;

/// Stores every hydrodynamic default (not the time step, duration or start date).
void hydro_default(Model& m);

/// Card reader of the general and hydrodynamic cards. `card` is the card name of the
/// current line of m.run.card_unit. Returns true when the card was taken (its values
/// read from that line), false when it is not a hydrodynamic card (nothing read).
bool hydro_cards(Model& m, const std::string& card);

/// The rows of the hydrodynamic card table, for the card reference.
std::vector<CardRefRow> hydro_card_rows();

/// Derives water properties, time and solver settings, allocates the flow state, sets
/// the initial wet/dry state, previous levels and Coriolis field. Needs the grid.
/// Stops the run ("Invalid time step: ") when no usable HYDRO_TIMESTEP was given.
void hydro_init(Model& m);

/// Solver choice and iteration counts of the initialisation: SIP and ICCG become GMRES
/// on grids with joint cells; counts not given on cards (0) take the solver's defaults,
/// and hydro_max_iter (when 0) ncells/10000 + 20 or ncells/5000 + 30 (none for ADI).
void hydro_solver_defaults(Model& m);

/// Allocates and fills every flow array of the active scheme (extent ncells_total).
void hydro_alloc(Model& m);

/// Frees the flow arrays at the end of the run (fcor, us, vs and h_start stay); us and vs are held only with the wave mass flux on.
void hydro_dealloc(Model& m);

/// Reads the cell latitudes (degrees, 1-based active numbering, ncells_total entries)
/// named by the grid's CELL_LATITUDES dataset from the model-parameters file; on failure
/// writes one console line and sets every latitude to 0.
void read_latitudes(Model& m, Array1<real>& cell_lat);

/// Writes the "Hydrodynamics" summary block to the console and the diagnostics file.
void hydro_print(Model& m);

}  // namespace qel
