// The grid's map projection as stored in the coordinate group of its model-data file
// (unit and datum codes and the WKT text).
#pragma once

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Sets g.grid_proj and both g.proj_text entries from the "Coordinates" group beside the
/// grid group of g.grid_file (the group two levels above the cell-type property of
/// g.celltypes_path). Without a coordinate group both texts read "Local, m" in quotes and
/// g.grid_proj is left as it is. Stops through the error writer when the file or the grid
/// group cannot be opened, or when a UTM zone is not a number.
void grid_proj_from_wkt(GridRecord& g, DiagRecord& d);

}  // namespace qel
