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

/// The wave grid as the flow side sees it: wave_ni x wave_nj cells (each at least 2),
/// origin (wave_x0, wave_y0) and orientation wave_angle (deg); centres wg_xc(1..ni),
/// wg_yc(1..nj) increasing, in the wave grid's own frame; widths wg_dx, wg_dy (m).
struct WaveGridGeom {
  int wave_ni = 0, wave_nj = 0;
  real wave_x0 = 0.0f, wave_y0 = 0.0f, wave_angle = 0.0f;
  Array1<real> wg_xc, wg_yc, wg_dx, wg_dy;
};

/// Flow-to-wave records, one per wave cell (i, j): count(i, j) and flow cells
/// cell(i, j, 1..nmax) with weight(i, j, 1..nmax). Count 1, 3, 4 or 3..nmax: interpolation;
/// 0: extrapolation from cell 1 with the taper in weight 1; -1: no transfer.
struct FlowToWaveCoefs {
  int ni = 0, nj = 0, nmax = 0;
  Array3<int> index;    ///< (i, j, 1) the count, (i, j, 1 + s) flow cell s
  Array3<real> weight;  ///< (i, j, s), s = 1..nmax

  void assign(int ni_, int nj_, int nmax_);
  int& count(int i, int j) { return index(i, j, 1); }
  int count(int i, int j) const { return index(i, j, 1); }
  int& cell(int i, int j, int s) { return index(i, j, 1 + s); }
  int cell(int i, int j, int s) const { return index(i, j, 1 + s); }
};

/// Wave-to-flow records, one per flow cell c = 1..ncells_total: wave cell (i, j) =
/// (index(c, 1), index(c, 2)) with corner weights weight(c, 1..4) of (i, j), (i+1, j),
/// (i+1, j+1), (i, j+1); negative (-i, -j): extrapolation from wave cell (i, j) with the
/// taper in weight 1.
struct WaveToFlowCoefs {
  Array2<int> index;    ///< (c, 1..2)
  Array2<real> weight;  ///< (c, 1..4)
};

}  // namespace qel
