// ASCII super-file output: the super file listing the output files, the scatter-point
// file of the cell centres and one ASCII dataset file per output variable, to which each
// output time adds a step.
#pragma once

#include <string_view>

#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;

/// Creates (or rewrites) prefix + "_sol.sup" with its two head lines.
void write_sup_file(DiagRecord& d, std::string_view prefix);

/// Creates (or rewrites) the scatter-point file prefix + ".xy": the global position of
/// every active cell (ghost cells too when debug_mode is on), last cell first.
void write_xy_file(const GridRecord& g, DiagRecord& d, std::string_view prefix, std::string_view name);

/// Adds one step at time_hrs of the cell field `values` to prefix + "_" + short_name +
/// ".dat" (dataset `name`). The run's first write of a dataset creates the file with its
/// header (on a hot start an existing file is continued) and keeps one DATA line for it
/// in the super file; a later step replaces the file's closing ENDDS line.
void write_ascii_scalar_dataset(Model& m, std::string_view prefix, std::string_view name,
                                std::string_view short_name, const CellField<real>& values);
/// The same for a vector in the grid's own frame (u, v), written turned into the global
/// frame.
void write_ascii_vector_dataset(Model& m, std::string_view prefix, std::string_view name,
                                std::string_view short_name, const CellField<real>& u,
                                const CellField<real>& v);

}  // namespace qel
