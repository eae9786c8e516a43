// Coefficients of scattered points in a parent grid (nesting) and in a triangle mesh
// (ADCIRC parents and tidal databases). Few points, built once at start-up: every point
// is compared with every cell, triangle or node, in order.
#include <algorithm>
#include <cmath>

#include "spatial/gridinterp.h"
#include "spatial/gridinterp_detail.h"
#include "grid/polygon.h"

namespace qel {

using namespace gridinterp_detail;

// Gives each point a row of cell or node numbers and weights, where the first index column is the
// count of contributors and 0 marks an extrapolated value. In a parent grid a point tries a
// coincident centre, a bilinear quadrilateral, a centre triangle and last the nearest active cell;
// in a mesh it tries the triangles, then the nearest node. The view built here holds only pointers
// to the grid's arrays, so the grid must outlive it.
ParentGridView parent_view_of(const GridRecord& g) {
  ParentGridView v;
  v.ncells = g.ncells, v.ncells_total = g.ncells_total, v.nmaxfaces = g.nmaxfaces;
  v.xorigin = g.grid_xorigin, v.yorigin = g.grid_yorigin, v.angle = g.grid_angle;
  v.x = &g.x, v.y = &g.y, v.dxcell = &g.dxcell, v.dycell = &g.dycell;
  v.cell2cell = &g.cell2cell, v.idirface = &g.idirface, v.ncface = &g.ncface;
  return v;
}

void interp_coefs_parent_grid(DiagRecord& d, const ParentGridView& pg, std::span<const real> xp,
                              std::span<const real> yp, real dist, PointCoefs& c) {
  const int np = static_cast<int>(xp.size()), n = pg.ncells;
  c.index.assign(np, 5, 0);
  c.weight.assign(np, 4, 0.0f);
  const CellField<real>& x = *pg.x;
  const CellField<real>& y = *pg.y;
  const FaceField<int>& c2c = *pg.cell2cell;
  const Frame frame = Frame::of(pg.xorigin, pg.yorigin, pg.angle);
  const std::vector<char> flag = quad_corner_flags(n, *pg.ncface, c2c, *pg.idirface);
  const CellField<int>* act = pg.active;
  // The range test comes first because neighbour numbers may lie outside 1..n, and it guards the
  // array read. Without an activity array every cell in range counts as active.
  auto active = [n, act](int k) { return k >= 1 && k <= n && (act == nullptr || (*act)[k] > 0); };

  for (int p = 1; p <= np; ++p) {
    real xl, yl;
    // Cell centres are compared in the parent's own axes, so the point is shifted and rotated
    // before any search.
    frame.to_local(xp[static_cast<std::size_t>(p - 1)], yp[static_cast<std::size_t>(p - 1)], xl, yl);
    // The row is filled through plain pointers, which relies on its columns lying next to each
    // other in memory.
    int* idx = &c.index(p, 1);
    real* w = &c.weight(p, 1);

    int found = 0;
    for (int k = 1; k <= n && found == 0; ++k)
      if (active(k) && distance(x[k] - xl, y[k] - yl) < 0.001f) found = k;
    if (found > 0) {
      idx[0] = 1, idx[1] = found, w[0] = 1.0f;
      continue;
    }

    // Bilinear, weights not clamped: a point a hair outside keeps its exact fractions.
    for (int m = 1; m <= n && found == 0; ++m) {
      if (!flag[static_cast<std::size_t>(m)] || !active(m)) continue;
      // For a flagged corner cell, face 1 leads north and face 2 east. The north-east cell is read
      // through e only after e has proved active, hence in range.
      const int nb = c2c(m, 1), e = c2c(m, 2);
      if (!active(nb) || !active(e) || !active(c2c(e, 1))) continue;
      if (x[m] <= xl + 1e-15f && y[m] <= yl + 1e-15f && xl - 1e-15f <= x[e] && yl - 1e-15f <= y[nb])
        found = m;
    }
    if (found > 0) {
      const int nb = c2c(found, 1), e = c2c(found, 2), ne = c2c(e, 1);
      const real tx = (xl - x[found]) / (x[e] - x[found]);
      const real ty = (yl - y[found]) / (y[nb] - y[found]);
      // The order m, E, NE, N must match bilinear_weights. With tx = 0.25 and ty = 0.5 the weights
      // are 0.375, 0.125, 0.125, 0.375.
      idx[0] = 4, idx[1] = found, idx[2] = e, idx[3] = ne, idx[4] = nb;
      bilinear_weights(tx, ty, w);
      continue;
    }

    // Only the first cell that holds the point is tried for a triangle.
    for (int k = 1; k <= n && found == 0; ++k)
      if (active(k) && 2.0f * std::fabs(x[k] - xl) <= (*pg.dxcell)[k] + 1e-5f &&
          2.0f * std::fabs(y[k] - yl) <= (*pg.dycell)[k] + 1e-5f)
        found = k;
    if (found > 0) {
      const int nf = (*pg.ncface)[found];
      bool placed = false;
      for (int k = 1; k <= nf && !placed; ++k) {
        // Pairs neighbours across consecutive faces, wrapping from the last to the first: with
        // four faces (1,2), (2,3), (3,4), (4,1).
        const int a = c2c(found, k), b = c2c(found, k == nf ? 1 : k + 1);
        if (!active(a) || !active(b)) continue;
        const real xt[3] = {x[found], x[a], x[b]}, yt[3] = {y[found], y[a], y[b]};
        if (!point_in_triangle(xl, yl, xt, yt)) continue;
        idx[0] = 3, idx[1] = found, idx[2] = a, idx[3] = b;
        triangle_weights(d, xl, yl, xt, yt, std::span<real, 3>(w, 3));
        w[3] = 0.0f;
        placed = true;
      }
      // A point inside a cell but in none of its triangles, for example beside an inactive
      // neighbour, goes on to the nearest cell.
      if (placed) continue;
    }

    real best = 1e20f;
    int near = 0;
    for (int k = 1; k <= n; ++k) {
      if (!active(k)) continue;
      const real dd = distance(x[k] - xl, y[k] - yl);
      // The strict comparison keeps the lowest number on a tie. With no active cell, near stays 0
      // and the taper of 1e20 gives weight 0.
      if (dd < best) best = dd, near = k;
    }
    // The weight here is a taper, not a share: a nearest centre 500 away with dist 1000 gives 0.5.
    idx[0] = 0, idx[1] = near, w[0] = interp_taper(best, dist);
  }
}

// Mesh nodes and points are compared directly, with no change of axes, so both must use the same
// coordinates. The first triangle that holds a point wins, which settles points on shared edges.
void interp_coefs_points(DiagRecord& d, const Array2<int>& tri, const Array1<real>& xn,
                         const Array1<real>& yn, std::span<const real> xp,
                         std::span<const real> yp, real dist, PointCoefs& c) {
  const int np = static_cast<int>(xp.size()), nt = tri.size1(), nn = xn.size();
  c.index.assign(np, 4, 0);
  c.weight.assign(np, 3, 0.0f);
  for (int p = 1; p <= np; ++p) {
    const real px = xp[static_cast<std::size_t>(p - 1)], py = yp[static_cast<std::size_t>(p - 1)];
    int* idx = &c.index(p, 1);
    real* w = &c.weight(p, 1);
    bool placed = false;
    for (int t = 1; t <= nt && !placed; ++t) {
      const int a = tri(t, 1), b = tri(t, 2), e = tri(t, 3);
      const real xt[3] = {xn[a], xn[b], xn[e]}, yt[3] = {yn[a], yn[b], yn[e]};
      if (!point_in_triangle(px, py, xt, yt, triangle_area(xt, yt))) continue;
      idx[0] = 3, idx[1] = a, idx[2] = b, idx[3] = e;
      triangle_weights(d, px, py, xt, yt, std::span<real, 3>(w, 3));
      placed = true;
    }
    if (placed) continue;
    real best = 1e20f;
    int near = 0;
    // All nodes are searched here, including any that no triangle uses.
    for (int k = 1; k <= nn; ++k) {
      const real dd = distance(xn[k] - px, yn[k] - py);
      if (dd < best) best = dd, near = k;
    }
    idx[0] = 0, idx[1] = near, w[0] = interp_taper(best, dist);
  }
}

}  // namespace qel
