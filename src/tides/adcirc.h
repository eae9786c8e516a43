// ADCIRC triangle grids: the grid file reader and writer, and the subgrid of the elements
// around a set of points.
#pragma once

#include <string>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// An ADCIRC grid: ne triangles over np nodes; elems(e, 1..3) node numbers (1-based).
/// A subgrid also holds node_map(j): the full-grid number of its node j (ascending).
struct AdcircGrid {
  int ne = 0, np = 0;
  Array1<real> x, y, depth;
  Array2<int> elems;
  Array1<int> node_map;
};

/// Reads an ADCIRC grid file (title, "NE NP", NP node lines, NE element lines; anything
/// after is not read). The k-th node line is node k whatever its number; the k-th element
/// line must be numbered k. Stops on a missing file, a broken numbering or a node number
/// out of range, naming the file.
void adcirc_grid_read(DiagRecord& d, const std::string& file, AdcircGrid& g);
/// Writes the grid in the fixed layout: counts in I6 I6, nodes I6 and 3(1X, F20.10),
/// elements I6, 1X, I3 (3) and 3(1X, I6).
void adcirc_grid_write(DiagRecord& d, const std::string& file, const std::string& title,
                       const AdcircGrid& g);
/// The elements with at least one node in the closed box [xmin, xmax] x [ymin, ymax], with
/// all their nodes, renumbered in ascending order; sub.node_map gives the full numbers.
void adcirc_subgrid_extract(DiagRecord& d, const AdcircGrid& full, real xmin, real xmax,
                            real ymin, real ymax, AdcircGrid& sub);

}  // namespace qel
