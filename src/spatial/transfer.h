// Transfers between cell centres, faces and mesh nodes of the flow grid: the face and
// node weights (built once) and the operations that apply them.
#pragma once

#include "records/grid.h"
#include "core/types.h"
#include "records/spatial.h"

namespace qel {

/// Methods of interp_cell_to_face: how a face between wet and dry cells is valued. Rows in
/// spatial/choices.h.
enum class FaceMethod : int {
  gradient = -1,    ///< gradient extrapolation from both sides, clipped; one-sided where one is wet
  linear = 0,       ///< linear with the face weights whatever the wet state
  wet_side = 1,     ///< the wet side's value; the mean between two dry cells
  inner_ghost = 2,  ///< linear, but the inner value toward a dry ghost cell
  wet_only = 3,     ///< linear between two wet cells, 0 where either side is dry
};

/// Builds the face weights fintp and, on grids with polygon cells, the node weights.
/// Runs once, after the grid geometry and owned-face lists exist.
void interp_coef_init(const GridRecord& g, InterpRecord& in);

/// Allocates (ncells_total x nmaxfaces) and fills the face weights fintp.
void interp_face_weights_init(const GridRecord& g, InterpRecord& in);

/// Builds the flat list of owned faces from the grid's owned-face lists and geometry and
/// the face weights fintp (ncells_total x nmaxfaces); offsets address any such face field.
void owned_face_list_init(const GridRecord& g, const FaceField<real>& fintp, OwnedFaceList& fl);

/// Fills node_wgt (nnodes x nmaxcells_node): inverse-area weights of the active cells
/// around each node, normalised to sum 1; ghost cells and nodes without an active cell 0.
void interp_node_weights(const GridRecord& g, Array2<real>& node_wgt);

/// Cell values phi (1..ncells_total) to face values phif(i, k) on both sides of every
/// face of every active cell by `method` (a value outside FaceMethod leaves phif untouched
/// in the first pass); iwet (1..ncells_total) is 1 for a wet cell. The gradients (dphidx,
/// dphidy, per cell, 1/m units of phi) are optional as a pair: the gradient method needs them, and
/// the skewness/joint correction pass runs only when they are given and
/// `skewness_correction` is on. Faces not visited keep their previous contents.
void interp_cell_to_face(const GridRecord& g, const InterpRecord& in, const CellField<int>& iwet,
                         bool skewness_correction, const CellField<real>& phi, FaceMethod method,
                         FaceField<real>& phif, const CellField<real>* dphidx = nullptr,
                         const CellField<real>* dphidy = nullptr);

/// Cell field to nodes (1..nnodes). `dry` keep: weighted sum over all listed cells; null:
/// weighted mean over the wet active cells, -999 where none is wet.
void interp_cell_to_node_scalar(const GridRecord& g, const InterpRecord& in,
                                const CellField<int>& iwet, const CellField<real>& src,
                                Array1<real>& dst, DryCells dry);
/// Vector form: dst(n, 1..2) holds the x and y components at node n.
void interp_cell_to_node_vector(const GridRecord& g, const InterpRecord& in,
                                const CellField<int>& iwet, const CellField<real>& u,
                                const CellField<real>& v, Array2<real>& dst, DryCells dry);

/// Node field (1..nnodes) to active cells 1..ncells: the plain mean of a cell's corner
/// nodes. Ghost cells are not set.
void interp_node_to_cell(const GridRecord& g, const Array1<real>& node, CellField<real>& cell);
/// Vector form: node_xy(n, 1..2) = (x, y) at node n; u and v are zeroed first.
void interp_node_to_cell_vector(const GridRecord& g, const Array2<real>& node_xy,
                                CellField<real>& u, CellField<real>& v);

}  // namespace qel
