// Interpolation weights between cells, faces and nodes of the flow grid, built once at
// start-up by interp_coef_init and read by every module that forms face or node values.
#pragma once

#include "core/types.h"

namespace qel {

struct InterpRecord {
  /// (i, k): weight of the neighbour across face k of cell i; the linear face value is
  /// (1 - fintp) * phi(i) + fintp * phi(cell2cell(i, k)). Faces not set stay 0.
  FaceField<real> fintp;
  /// (n, j), j = 1..nmaxcells_node, parallel to grid node2cell: weight of the cell
  /// node2cell(n, j) in the value at node n (inverse-area weights, ghost cells 0, each
  /// node's weights sum to 1; all 0 for a node without an active cell). Built only when
  /// the grid has polygon cells.
  Array2<real> node_wgt;
};

/// State of the projection conversions that lasts for the run.
struct ProjConvRecord {
  /// The warning that UTM coordinates are taken as northern without an average latitude
  /// has been given.
  bool hemisphere_warned = false;
};

}  // namespace qel
