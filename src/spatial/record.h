// Interpolation weights between cells, faces and nodes of the flow grid, built once at
// start-up by interp_coef_init and read by every module that forms face or node values.
#pragma once

#include "core/types.h"

namespace qel {

/// The owned faces of the active cells in one flat list, in the order of their owning
/// cells, so that a pass over it visits the faces in the order of a loop over the cells and
/// their owned faces. The face geometry is read from the grid's face fields at pos. Faces
/// without a neighbour (cell2cell 0) are left out.
struct OwnedFaceList {
  int nfaces = 0;
  Array1<int> first;  ///< (i), i = 1..ncells + 1: entry of cell i's first owned face
  Array1<int> nb;     ///< (j) neighbour cell across the face
  Array1<int> pos;    ///< (j) 0-based offset of (owner, k) in a face field
  Array1<int> posb;   ///< (j) 0-based offset of (nb, kback), -1 where the neighbour has no back face
  Array1<real> w;     ///< (j) fintp of the owner's side
  // The face length and centre distance of each face, in list order: the face-flux step
  // reads both on every face of every outer iteration, where forming them would gather the
  // neighbour's size and centre.
  Array1<real> ds;    ///< (j) face length, m (grid_ds of the owner's side)
  Array1<real> dn;    ///< (j) distance between the two centres along the normal, m (grid_dn)
  // (ds and dn are empty for a grid put together without its geometry, as some tests do;
  // the face-flux step refuses such a list.)

  /// Stores v on face j of a face field (0-based data) and on its back face, if any.
  void store_sym(real* a, int j, real v) const {
    a[pos[j]] = v;
    if (posb[j] >= 0) a[posb[j]] = v;
  }
  /// The same with -v on the back face (a flux).
  void store_pair(real* a, int j, real v) const {
    a[pos[j]] = v;
    if (posb[j] >= 0) a[posb[j]] = -v;
  }
};

struct InterpRecord {
  /// (i, k): weight of the neighbour across face k of cell i; the linear face value is
  /// (1 - fintp) * phi(i) + fintp * phi(cell2cell(i, k)). Faces not set stay 0.
  FaceField<real> fintp;
  /// (n, j), j = 1..nmaxcells_node, parallel to grid node2cell: weight of the cell
  /// node2cell(n, j) in the value at node n (inverse-area weights, ghost cells 0, each
  /// node's weights sum to 1; all 0 for a node without an active cell). Built only when
  /// the grid has polygon cells.
  Array2<real> node_wgt;
  /// Owned faces in one flat list (built with fintp).
  OwnedFaceList faces;
};

/// State of the projection conversions that lasts for the run.
struct ProjConvRecord {
  /// The warning that UTM coordinates are taken as northern without an average latitude
  /// has been given.
  bool hemisphere_warned = false;
};

}  // namespace qel
