// The one place where the sediment start-up reads a spatial dataset onto the cells.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct DiagRecord;
struct GridRecord;

/// Reads the first time step of the scalar dataset `path` of the model-data file `file`
/// onto the active cells 1..ncells of `values` (sized ncells_total). Returns 0 on success,
/// negative when the time step cannot be read (values then unchanged). A file or dataset
/// that cannot be opened stops the run.
int sed_read_cell_dataset(const GridRecord& g, DiagRecord& d, const std::string& file, const std::string& path,
                          CellField<real>& values);

}  // namespace qel
