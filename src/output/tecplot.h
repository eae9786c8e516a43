// Tecplot ASCII output in block format: a snapshot file holding the latest written state
// and a history file that gains one zone per written state and stays open for the run.
#pragma once

#include <string>

namespace qel {

struct Model;

/// Rewrites the snapshot file `file` with the present state: every active and ghost cell,
/// the flow variables and the sediment, salinity, wave, wind and pressure ones that are on.
void write_tecplot_snapshot(Model& m, const std::string& file);

/// Opens the history file `file` (m.out.tecplot_his): anew, or for appending to what an
/// earlier run wrote.
void open_tecplot_history(Model& m, const std::string& file, bool append);
/// Appends one entry, its zone titled with the simulation time in hours, to the history
/// file opened by open_tecplot_history.
void write_tecplot_history(Model& m);
/// Closes the history file (at the end of the run).
void close_tecplot_history(Model& m);

}  // namespace qel
