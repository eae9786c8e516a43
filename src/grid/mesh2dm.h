// Unstructured 2dm meshes: the two-pass reader, segment and wall ghost cells, the
// cell-to-cell, backward-face and node-to-cell tables, and their text dumps.
#pragma once

#include <string>

#include "records/grid.h"

namespace qel {

struct DiagRecord;
struct OutRecord;
struct RunRecord;

/// Reads the 2dm mesh `file` into g: nodes, cells (ids 1-based as in the file),
/// nodestrings, segment ghosts, wall ghosts, cell2cell, kback, node2cell. Stops the run
/// through the error writer on a file that cannot be opened or read.
void read_2dm_grid(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out, const std::string& file);

/// Appends a wall ghost behind every face of an active cell without a neighbour and
/// writes the "_cell2node.txt" and "_cell2cell.txt" dumps when switched on.
void add_ghost_cells(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out);
/// (Re)builds node2cell and nncell over cells 1..ncells_total (increasing cell id);
/// more than nmaxcells_node cells at a node stops the run. Writes "_node2cell.txt" when
/// switched on.
void build_node2cell(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out);
/// Sets the face counts of the ghost cells to 0 and makes the segment ghosts of the
/// nodestrings (ids ncells+1 upward, in string and node order).
void clear_ghost_faces(GridRecord& g);
/// Neighbour search through the cells around each face's first node; faces without a
/// neighbour get 0.
void build_cell2cell_nodes(GridRecord& g);
/// Fills kback; a face whose neighbour does not point back stops the run.
void build_back_faces(GridRecord& g, DiagRecord& d);

}  // namespace qel
