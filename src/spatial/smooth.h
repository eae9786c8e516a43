// Neighbour-average smoothing of flow-grid fields over the wet active cells, used for the
// wave fields brought to the flow grid and for the meteorological forcing.
#pragma once

#include "core/types.h"
#include "records/grid.h"

namespace qel {

/// `passes` passes (none when below 1) in which every wet active cell (iwet != 0, cells
/// 1..ncells) takes the mean of itself and its wet active neighbours (iwet = 1, ghost
/// cells left out), all with the same weight; dry and ghost cells keep their values.
/// `scratch` is the caller's work array of at least ncells values, allocated once.
void steer_smooth_scalar(const GridRecord& g, const CellField<int>& iwet, CellField<real>& field, int passes,
                         CellField<real>& scratch);
/// The same for both components of a vector field, each smoothed by itself over the same
/// neighbour sets.
void steer_smooth_vector(const GridRecord& g, const CellField<int>& iwet, CellField<real>& fx,
                         CellField<real>& fy, int passes, CellField<real>& scratch);

}  // namespace qel
