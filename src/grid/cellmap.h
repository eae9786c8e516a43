// Maps between the full-grid numbering of files and datasets (inactive cells included)
// and the active numbering of the solvers, on Cartesian and telescoping grids.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "records/grid.h"
#include "core/diag.h"

namespace qel {

/// Null value written for full-grid cells without an active value.
inline constexpr real kFullGridNull = -999.0f;

/// Replaces each full-grid cell number (1..ncells_full) in `cells` by its active number
/// (1..ncells), in order. Stops through the error writer at the first inactive or
/// out-of-range number; the entries before it are already converted.
/// `where` (optional) names the list, e.g. the boundary ID file and string; the message
/// then says which entry of the list is wrong and what to change.
void map_cells_full2act(const GridRecord& g, DiagRecord& d, std::span<int> cells,
                        const std::vector<std::string>& where = {});

/// Spreads an active scalar field (1..ncells) onto the full grid: `full` becomes
/// 1..ncells_full, -999 for inactive cells. `dry` keep copies every active value; null
/// copies only wet cells (iwet 1, 1..ncells) and leaves -999 on dry ones.
void map_scal_act2full(const GridRecord& g, const CellField<real>& act, Array1<real>& full, DryCells dry,
                       const CellField<int>& iwet);

/// The same for a vector: `full` becomes (c, 1..2) pairs, c = 1..ncells_full, x then y.
void map_vec_act2full(const GridRecord& g, const CellField<real>& actx, const CellField<real>& acty,
                      Array2<real>& full, DryCells dry, const CellField<int>& iwet);

/// Gathers a full-grid scalar (1..ncells_full) onto the active cells; entries of `act` that
/// no full-grid cell maps to (ghost cells) are left as they were. `act` needs ncells entries.
void map_scal_full2act(const GridRecord& g, const Array1<real>& full, CellField<real>& act);

/// The same for a vector given as (c, 1..2) pairs, c = 1..ncells_full.
void map_vec_full2act(const GridRecord& g, const Array2<real>& full, CellField<real>& actx,
                      CellField<real>& acty);

}  // namespace qel
