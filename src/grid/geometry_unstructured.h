// Cell and face geometry of unstructured grids: centres, areas, face metrics, ghost
// mirror images, normal distances, owned faces, the extended stencil and the "_geo.txt"
// dump.
#pragma once

namespace qel {

struct DiagRecord;
struct GridRecord;
struct OutRecord;
struct RunRecord;

/// Builds the geometry of the mesh left by read_2dm_grid (g; lengths in m, areas in
/// m^2, all arrays 1-based, face arrays (cell, k)). A cell of (near) zero area or a face
/// with no normal distance between the centres stops the run naming the cell.
void grid_unstruct_geometry(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out);

}  // namespace qel
