// Wetting and drying: depths and wet flags of every cell, the narrow-channel and ponding
// rules, newly wetted cells, and the distance of each cell to the nearest dry cell.
#pragma once

#include "core/types.h"

namespace qel {

struct Model;
struct GridRecord;
struct WetDryWork;

/// The full wet/dry update from the current p: h, iwet, dry_nb_flag, newly wetted
/// u, v, vis, dry_distance (mixing-length model) and zero flux/visk on wet-dry faces.
void wetdry_update(Model& m);

/// The same sequence on the freshly allocated state (called by hydro_init).
void wetdry_init(Model& m);

/// Ponding rule: dries every wet region that no path of wet face neighbours links to a
/// boundary-string cell, its ghost cell or a structure cell. Changes iwet only.
void wetdry_faces(Model& m);

/// dist[i], i = 1..ncells: distance (m) from the centre of cell i to the nearest dry cell
/// j != i (ghosts included) less half the square root of that cell's area; 1e6 when no
/// cell is dry. Linear in the cell count (bucket grid over the dry cells); `work` holds
/// the scratch, sized by hydro_alloc.
void dry_cell_distance(const GridRecord& g, const CellField<int>& iwet, WetDryWork& work,
                       CellField<real>& dist);

}  // namespace qel
