// Boundary strings of every kind and their forcing.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

/// One boundary string of any kind: its cells and the face of each on the boundary.
struct BndCellString {
  int id = 0;         ///< string ID
  int kind = 0;       ///< kind code (1 flux, ..., 6 cross-shore)
  int ncells = 0;
  Array1<int> cells;  ///< 1..ncells active cell numbers
  Array1<int> faces;  ///< 1..ncells local face of each cell that lies on the boundary
};

/// Boundary faces that lie on no string (closed boundaries).
struct BndWallFaces {
  int nfaces = 0;
  Array1<int> cells;  ///< 1..nfaces active cell numbers
  Array1<int> faces;  ///< 1..nfaces local face numbers
};

struct BndRecord {
  real vel_damping = 0.0f;  ///< boundary velocity damping
  Array1<BndCellString> bnd_cellstr;  ///< every boundary string of every kind (1-based)
  BndWallFaces bnd_wall_faces;        ///< closed-boundary faces (filled by the boundary set-up)
};

}  // namespace qel
