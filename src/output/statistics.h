// Global statistics: the pieces below the module entries of output.h, for the restart
// reading and the tests.
#pragma once

#include <string>

#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;

/// Grid-smoothness measure of every active cell into s (1..ncells): the largest of the
/// area jump between the largest and smallest of the cell and its face neighbours, and of
/// |A_i - A_k| / sqrt(min(A_i, A_k)) / d(i, k) over every other active cell k (areas m^2,
/// distances m between cell centres). A k-d tree over the cell centres with the area range
/// of each node skips every node that cannot raise the running maximum.
void stat_grid_smooth_compute(const GridRecord& g, CellField<real>& s);
/// The same value by comparing every pair of active cells (O(ncells^2)).
void stat_grid_smooth_pairs(const GridRecord& g, CellField<real>& s);

/// The hot-start step of the statistics: stat_read when the global statistics are on and
/// the restored time (s) lies within the global window.
void stat_restart(Model& m);
/// Completes the hot-start file written at this step with what each period has gathered so
/// far, once the step's statistics are in (the end of stat_update).
void stat_hotstart_store(Model& m);
/// Restores the statistics stored in the hot-start file `file` (a model-data file) for
/// every kind on in this run whose window is the stored one; a file without them leaves
/// the statistics to stat_restart. `shown` names the file in messages; statistics that are
/// there for this run's window but damaged stop the run.
void stat_hotstart_read(Model& m, const std::string& file, const std::string& shown);
/// Loads the last period of the flow and sediment statistics written at or before the
/// restored time_hrs from the statistics file, as sums that go on accumulating.
void stat_read(Model& m);

}  // namespace qel
