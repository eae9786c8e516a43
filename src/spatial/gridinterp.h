// Interpolation between the flow grid and other grids: the flow-to-wave and wave-to-flow
// coefficient builders and appliers used by the steering, and the coefficients of scattered
// points in parent grids and triangle meshes used by nesting and tidal databases.
//
// Builders are exact reproductions of brute-force searches ("the first cell in order that
// ...") but find their candidates through a bin index over the flow cell centres and by
// binary search on the monotone wave cell centres, so that a million wave cells against a
// hundred thousand flow cells take seconds, not hours. Every tie keeps the brute-force
// winner: the smallest index among the candidates.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"
#include "records/spatial.h"

namespace qel {

/// Coefficients of scattered points p = 1..n: index(p, 1) the count, index(p, 1 + s) the
/// cell or node s, weight(p, s). Parent grids use 4 slots, meshes 3.
struct PointCoefs {
  Array2<int> index;
  Array2<real> weight;
  int count(int p) const { return index(p, 1); }
  int item(int p, int s) const { return index(p, 1 + s); }
};

// --- Weights -------------------------------------------------------------------------

/// Taper of an extrapolated value at distance d (m) against the extrapolation distance D
/// (> 0): 0.5 cos(pi min(d, D) / D) + 0.5; 1 at the source, 0 at and beyond D.
real interp_taper(real d, real dist);

/// Barycentric weights w[0..2] of (xi, yi) in the triangle (xt, yt), computed on
/// coordinates normalised by the triangle's bounding box. A sum off 1 by more than 1e-5
/// writes its values to the console, waits for a line and stops the run (RunStop).
void triangle_weights(DiagRecord& d, real xi, real yi, std::span<const real, 3> xt,
                      std::span<const real, 3> yt, std::span<real, 3> w);
/// Inverse-distance weights w[0..np-1] of (xi, yi) to the polygon's corners (normalised
/// coordinates, distances floored at 1e-6). A sum off 1 by more than 1e-4 stops the run.
void polygon_weights(DiagRecord& d, real xi, real yi, std::span<const real> xp,
                     std::span<const real> yp, std::span<real> w);
/// The same for a quadrilateral (four corners), with its own failure message.
void quad_weights(DiagRecord& d, real xi, real yi, std::span<const real, 4> xq,
                  std::span<const real, 4> yq, std::span<real, 4> w);
/// y1 + t (y2 - y1), t = (p - x1) / (x2 - x1) clamped to [0, 1].
real interp_linear_2pt(std::span<const real, 2> x, std::span<const real, 2> y, real p);
/// The quadratic through three points at p (divided differences); y1 at or before x1,
/// y3 at or after x3.
real interp_quadratic_3pt(std::span<const real, 3> x, std::span<const real, 3> y, real p);

// --- Flow to wave ----------------------------------------------------------------------

/// Records for a Cartesian or telescoping flow grid (nmax 4). `on_string`(1..ncells) flags
/// the cells of any boundary string: a wave cell whose nearest active cell is flagged gets an
/// extrapolation record (count 0), any other outside wave cell count -1 with the nearest ghost.
/// `dist` (m, > 0): flow-to-wave extrapolation distance. Progress goes to the console.
void interp_coefs_flow_to_wave_rect(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, const std::vector<char>& on_string,
                                    FlowToWaveCoefs& c);
/// Records for an unstructured flow grid (nmax = nmaxcells_node): matching points,
/// triangles of cell centres, polygons of the cells around a node, nearest cell with the
/// taper. Writes the progress table to the console and "Poly2cart.xyz" to the working folder.
void interp_coefs_flow_to_wave_poly(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, FlowToWaveCoefs& c);

/// What an applier does with a target that has an extrapolation record (count 0, or a
/// negative wave cell) and a usable source value v with taper w; an unusable source gives
/// the null value whatever the mode but none. Rows in spatial/choices.h.
enum class Extrapolation : int {
  none = 0,   ///< the record is skipped: the target keeps its value
  scale = 1,  ///< w v
  blend = 2,  ///< (1 - w) t + w v with the target's own value t
  copy = 3,   ///< v
};

/// Flow field v(1..ncells_total) and mask(1..ncells_total) (1: usable) to the wave field
/// out(i, j) (read and written); null value for targets without a usable source.
void interp_apply_flow2wave_scalar(const CellField<real>& v, const CellField<int>& mask,
                                   const FlowToWaveCoefs& c, Array2<real>& out, real null_value,
                                   Extrapolation mode);
void interp_apply_flow2wave_vector(const CellField<real>& vx, const CellField<real>& vy,
                                   const CellField<int>& mask, const FlowToWaveCoefs& c,
                                   Array2<real>& outx, Array2<real>& outy, real null_value,
                                   Extrapolation mode);

// --- Wave to flow ----------------------------------------------------------------------

/// Records for the flow cells 1..ncells_total of a Cartesian or telescoping grid (centres
/// taken through the grid's origin and angle). `dist` (m, > 0): wave-to-flow extrapolation
/// distance.
void interp_coefs_wave_to_flow_rect(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, WaveToFlowCoefs& c);
/// The same for an unstructured grid (centres are global coordinates).
void interp_coefs_wave_to_flow_poly(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, WaveToFlowCoefs& c);

/// Wave field v(i, j) with mask(i, j) to the flow field out(1..n), n = index rows.
void interp_apply_wave2flow_scalar(const Array2<real>& v, const Array2<int>& mask,
                                   const WaveToFlowCoefs& c, CellField<real>& out,
                                   real null_value, Extrapolation mode);
void interp_apply_wave2flow_vector(const Array2<real>& vx, const Array2<real>& vy,
                                   const Array2<int>& mask, const WaveToFlowCoefs& c,
                                   CellField<real>& outx, CellField<real>& outy, real null_value,
                                   Extrapolation mode);
/// The same with the index (c, 1..2) and weight (c, 1..4) arrays held apart.
void interp_apply_wave2flow_scalar(const Array2<real>& v, const Array2<int>& mask,
                                   const Array2<int>& index, const Array2<real>& weight,
                                   CellField<real>& out, real null_value, Extrapolation mode);
void interp_apply_wave2flow_vector(const Array2<real>& vx, const Array2<real>& vy,
                                   const Array2<int>& mask, const Array2<int>& index,
                                   const Array2<real>& weight, CellField<real>& outx,
                                   CellField<real>& outy, real null_value, Extrapolation mode);

// --- Scattered points in parent grids and meshes ---------------------------------------

/// A Cartesian or telescoping parent grid: active cells 1..ncells of ncells_total, local
/// centres, sizes and connectivity as the flow grid's, origin and angle (deg).
struct ParentGridView {
  int ncells = 0, ncells_total = 0, nmaxfaces = 0;
  real xorigin = 0.0f, yorigin = 0.0f, angle = 0.0f;
  const CellField<real>* x = nullptr;
  const CellField<real>* y = nullptr;
  const CellField<real>* dxcell = nullptr;
  const CellField<real>* dycell = nullptr;
  const FaceField<int>* cell2cell = nullptr;
  const FaceField<std::int8_t>* idirface = nullptr;
  const CellField<std::int8_t>* ncface = nullptr;
  /// Activity of each cell (above 0 active), for a grid whose cells 1..ncells are not all
  /// active (a parent grid read with its land cells); none: every cell up to ncells is.
  const CellField<int>* active = nullptr;
};
/// A parent grid view of a grid record.
ParentGridView parent_view_of(const GridRecord& g);

/// Coefficients of the points (xp, yp) (global) in the parent grid: count 1 matching cell,
/// 4 bilinear (cells m, E, NE, N; weights not clamped), 3 triangle of the centres around
/// the one cell that contains the point, 0 nearest cell with the taper. 4 slots.
void interp_coefs_parent_grid(DiagRecord& d, const ParentGridView& pg, std::span<const real> xp,
                              std::span<const real> yp, real dist, PointCoefs& c);
/// Coefficients of the points in a mesh of triangles tri(t, 1..3) over nodes (xn, yn):
/// count 3 the first containing triangle, 0 the nearest node with the taper. 3 slots.
void interp_coefs_points(DiagRecord& d, const Array2<int>& tri, const Array1<real>& xn,
                         const Array1<real>& yn, std::span<const real> xp,
                         std::span<const real> yp, real dist, PointCoefs& c);

}  // namespace qel
