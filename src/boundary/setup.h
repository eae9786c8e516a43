// Boundary set-up at the start of a run: the cells and faces of every string from its
// boundary ID file, the forcing series, the per-cell arrays, the list of all strings and
// the wall faces.
#pragma once

#include <string>
#include <string_view>

#include "records/boundary.h"
#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;

/// Fills ncells, cells (active cell numbers) and faces (local boundary faces) of a string
/// from its boundary ID file; every failure stops the run naming the file.
void read_bnd_string(const GridRecord& g, DiagRecord& d, BndStrHead& h);

/// List `id` (1-based) of a ".bid" file: full-grid cell numbers or mesh node numbers.
Array1<int> read_bid_file(DiagRecord& d, const std::string& file, int id);

/// Stops the run: "Dataset not found: ", the name, "   File: ", the file, " Path: ", the path.
[[noreturn]] void bnd_dataset_not_found_error(DiagRecord& d, std::string_view file, std::string_view path,
                                              std::string_view name);

/// One series for the whole string: times (h after the run start; a rating curve's first
/// column as read) and values. Accepts ".h5" (a group with "Times" and `value_name`),
/// ".xys" and ".tsd" files (extension in any case). The series must have at least one
/// point and strictly increasing times.
struct BndSeries {
  Array1<real> times;
  Array1<real> values;
};
BndSeries read_bc_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path,
                         std::string_view value_name, bool times_are_times = true);
/// Discharge curve ("Flow") and water-level curve ("WaterLevel").
BndSeries read_bc_flux_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path,
                              bool rating = false);
BndSeries read_bc_wse_series(DiagRecord& diag, dreal start_jdate, const std::string& file, const std::string& path);

/// Per-cell series of a string: times (h after the run start) and one series per string
/// cell, stored (cell, time).
struct BndCellSeries {
  Array1<real> times;
  Array2<real> a;  ///< water level, or x velocity
  Array2<real> b;  ///< y velocity (velocities only)
};
BndCellSeries read_bc_multi_wse(DiagRecord& diag, const GridRecord& g, dreal start_jdate, const std::string& file,
                                const std::string& path, const BndStrHead& h);
BndCellSeries read_bc_multi_wse_vel(DiagRecord& diag, const GridRecord& g, dreal start_jdate, const std::string& file,
                                    const std::string& path, const BndStrHead& h);

/// Appends an entry to bnd_cellstr (which has room for it) and counts it in `running`.
void bnd_cells_append(BndRecord& b, int& running, BndKind kind, int ncells, const Array1<int>& cells,
                      const Array1<int>& faces);

/// Middle position of a string: ncells / 2, or 1 for a one-cell string.
inline int bnd_middle(int ncells) { return ncells / 2 > 0 ? ncells / 2 : 1; }

/// The steps of the set-up of nested and tidal-database strings: parent simulations (card
/// file, grid in the grid's projection, start, zeroed time-level buffers), nested strings
/// (cells, centres, buffers and parent interpolation coefficients), tidal-database
/// strings, and the release of the parent grids' work arrays.
void bnd_setup_parents(Model& m);
void bnd_setup_nested(Model& m);
void bnd_setup_tidal_db(Model& m);
void bnd_release_parent_work(Model& m);

/// The all-strings list (kinds 1..10 in order) and the wall faces; stops the run on a
/// string face whose neighbour is not a ghost cell.
void bnd_build_lists(Model& m);

}  // namespace qel
