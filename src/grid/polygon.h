// Plane geometry of single polygons and triangles: areas, centre and face metrics of a
// polygon cell, point-in-triangle/quadrilateral/polygon tests, angular vertex order and
// the intersection of two segments. Stateless; all coordinates are 32-bit reals.
//
// Header-only: the grid's unstructured geometry builds its cell metrics with
// polygon_cell_geometry, and the interpolations of the spatial library above it use the
// point tests.
//
// Vertex arrays hold corners 1..nv in x[0..nv-1]; face k joins corner k to corner k+1 and
// face nv joins corner nv to corner 1. Every area is formed on coordinates shifted by the
// smallest x and y of the corners involved, so that large projected coordinates keep
// their precision.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include "core/numutil.h"
#include "core/types.h"

namespace qel {

/// Metrics of one face of a polygon cell (lengths in the units of the coordinates).
struct PolygonFace {
  real fnx = 0, fny = 0;  ///< outward unit normal
  real ds = 0;            ///< face length
  real dsx = 0, dsy = 0;  ///< ds * normal
  real rx = 0, ry = 0;    ///< centre to face midpoint
  real rnx = 0, rny = 0;  ///< part of r along the normal (to the split point)
  real rpx = 0, rpy = 0;  ///< remainder: centre to the split point
};

namespace polygon_detail {

/// Corner copies without heap allocation for the usual small polygons.
class Corners {
 public:
  explicit Corners(int n) : n_(n) {
    if (n > kSmall) {
      bx_.resize(static_cast<std::size_t>(n));
      by_.resize(static_cast<std::size_t>(n));
    }
  }
  real* x() { return n_ > kSmall ? bx_.data() : sx_.data(); }
  real* y() { return n_ > kSmall ? by_.data() : sy_.data(); }

 private:
  static constexpr int kSmall = 16;
  int n_;
  std::array<real, kSmall> sx_{}, sy_{};
  std::vector<real> bx_, by_;
};

inline real tri_area_shifted(real x1, real y1, real x2, real y2, real x3, real y3) {
  const real xm = std::min({x1, x2, x3});
  const real ym = std::min({y1, y2, y3});
  x1 -= xm, x2 -= xm, x3 -= xm;
  y1 -= ym, y2 -= ym, y3 -= ym;
  return 0.5f * std::fabs(x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
}

// Crossing-number test on corners already in the order to be walked.
inline bool crossing_number_inside(real xp, real yp, int nv, const real* x, const real* y) {
  if (nv < 1) return false;
  bool inside = false;
  for (int k = 0; k < nv; ++k) {
    const int j = (k + 1 < nv) ? k + 1 : 0;
    const real ya = y[k], yb = y[j];
    const real lo = std::min(ya, yb), hi = std::max(ya, yb);
    if (yp >= lo && yp < hi) {
      const real xcross = x[k] + (x[j] - x[k]) * (yp - ya) / (yb - ya);
      if (xp < xcross) inside = !inside;
    }
  }
  return inside;
}

// Reorders corners 0..nv-1 by angle about their mean point with sort_index: a selection
// of the first smallest remaining key, swapped into place. Tied keys may so change their
// order; the crossing-number test depends on it near such polygons, and stored grids and
// their interpolation weights were made with this order.
inline void sort_by_angle(int nv, real* x, real* y) {
  if (nv < 2) return;
  real xm = 0, ym = 0;
  for (int k = 0; k < nv; ++k) xm += x[k], ym += y[k];
  xm /= static_cast<real>(nv);
  ym /= static_cast<real>(nv);
  Corners key(nv);
  real* a = key.x();
  for (int k = 0; k < nv; ++k) a[k] = std::atan2(x[k] - xm, y[k] - ym);
  std::vector<int> order(static_cast<std::size_t>(nv));
  sort_index(nv, a, order.data());
  Corners was(nv);
  std::copy(x, x + nv, was.x());
  std::copy(y, y + nv, was.y());
  for (int k = 0; k < nv; ++k) {
    x[k] = was.x()[order[static_cast<std::size_t>(k)] - 1];
    y[k] = was.y()[order[static_cast<std::size_t>(k)] - 1];
  }
}

}  // namespace polygon_detail

/// Area of a triangle with corners (xt[0..2], yt[0..2]).
inline real triangle_area(std::span<const real, 3> xt, std::span<const real, 3> yt) {
  return polygon_detail::tri_area_shifted(xt[0], yt[0], xt[1], yt[1], xt[2], yt[2]);
}

/// Area of a quadrilateral with corners 1..4 in order (half the cross product of its diagonals).
inline real quad_area(std::span<const real, 4> xq, std::span<const real, 4> yq) {
  const real xm = std::min({xq[0], xq[1], xq[2], xq[3]});
  const real ym = std::min({yq[0], yq[1], yq[2], yq[3]});
  const real x1 = xq[0] - xm, x2 = xq[1] - xm, x3 = xq[2] - xm, x4 = xq[3] - xm;
  const real y1 = yq[0] - ym, y2 = yq[1] - ym, y3 = yq[2] - ym, y4 = yq[3] - ym;
  return 0.5f * std::fabs((x1 - x3) * (y2 - y4) + (x2 - x4) * (y3 - y1));
}

/// Area of a polygon of nv = x.size() corners by the shoelace sum; 0 without corners.
inline real polygon_area(std::span<const real> x, std::span<const real> y) {
  const int nv = static_cast<int>(x.size());
  if (nv < 1) return 0.0f;
  const real xm = *std::min_element(x.begin(), x.end());
  const real ym = *std::min_element(y.begin(), y.begin() + nv);
  real s = 0.0f;
  for (int k = 0; k < nv; ++k) {
    const int j = (k + 1 < nv) ? k + 1 : 0;
    s += (x[k] - xm) * (y[j] - ym) - (x[j] - xm) * (y[k] - ym);
  }
  return 0.5f * std::fabs(s);
}

/// True when (xp, yp) lies in the triangle (edges and corners included): the three
/// sub-triangle areas add up to the area within 1e-4 of it. A triangle of area 1e-15 or
/// less contains no point. `area` may be passed when known.
inline bool point_in_triangle(real xp, real yp, std::span<const real, 3> xt,
                              std::span<const real, 3> yt, std::optional<real> area = {}) {
  const real a = area ? *area : triangle_area(xt, yt);
  if (a <= 1e-15f) return false;
  using polygon_detail::tri_area_shifted;
  const real a1 = tri_area_shifted(xp, yp, xt[1], yt[1], xt[2], yt[2]);
  const real a2 = tri_area_shifted(xp, yp, xt[0], yt[0], xt[2], yt[2]);
  const real a3 = tri_area_shifted(xp, yp, xt[0], yt[0], xt[1], yt[1]);
  return std::fabs(a1 + a2 + a3 - a) / a <= 1e-4f;
}

/// True when (xp, yp) lies in the quadrilateral: the four sub-triangle areas match its
/// area within 0.001 of it.
inline bool point_in_quad(real xp, real yp, std::span<const real, 4> xq,
                          std::span<const real, 4> yq, std::optional<real> area = {}) {
  const real a = area ? *area : quad_area(xq, yq);
  using polygon_detail::tri_area_shifted;
  real s = 0.0f;
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    s += tri_area_shifted(xp, yp, xq[k], yq[k], xq[j], yq[j]);
  }
  return std::fabs(s - a) < 0.001f * a;
}

/// True when (xp, yp) lies in the polygon by area sums: walking the faces, false as soon
/// as the running sum exceeds the area by more than 0.5 %; true when the final sum is
/// within 0.1 %. A polygon without area contains no point.
inline bool point_in_polygon_area(real xp, real yp, std::span<const real> x, std::span<const real> y,
                                  std::optional<real> area = {}) {
  const int nv = static_cast<int>(x.size());
  const real a = area ? *area : polygon_area(x, y);
  if (nv < 1 || !(a > 1e-15f)) return false;
  real s = 0.0f, r = 0.0f;
  for (int k = 0; k < nv; ++k) {
    const int j = (k + 1 < nv) ? k + 1 : 0;
    s += polygon_detail::tri_area_shifted(xp, yp, x[k], y[k], x[j], y[j]);
    r = (s - a) / a;
    if (r > 0.005f) return false;
  }
  return std::fabs(r) < 0.001f;
}

/// Reorders the corners in place into angular order about their mean point, by the key
/// atan2(x - xm, y - ym) (angle from +y toward +x), increasing, by sort_index (a selection
/// sort that swaps, so equal keys may change their order).
inline void polygon_sort_vertices(std::span<real> x, std::span<real> y) {
  polygon_detail::sort_by_angle(static_cast<int>(x.size()), x.data(), y.data());
}

/// True when (xp, yp) lies inside the polygon by the crossing-number rule, applied to a
/// copy of its corners in angular order (the caller's arrays are not changed). A point
/// at the height of a corner is counted once (half-open rule).
inline bool point_in_polygon(real xp, real yp, std::span<const real> x, std::span<const real> y) {
  const int nv = static_cast<int>(x.size());
  if (nv < 1) return false;
  polygon_detail::Corners c(nv);
  std::copy(x.begin(), x.end(), c.x());
  std::copy(y.begin(), y.begin() + nv, c.y());
  polygon_detail::sort_by_angle(nv, c.x(), c.y());
  return polygon_detail::crossing_number_inside(xp, yp, nv, c.x(), c.y());
}

/// Intersection (xi, yi) of the lines through (x1,y1)-(x2,y2) and (x3,y3)-(x4,y4).
/// Returns -1 for parallel lines (xi = yi = 0), 0 when the point lies strictly inside
/// both segments' bounding boxes, 1 otherwise (so an axis-parallel segment never gives 0).
inline int segment_intersection(real x1, real y1, real x2, real y2, real x3, real y3, real x4,
                                real y4, real& xi, real& yi) {
  const real d = (x1 - x2) * (y3 - y4) - (y1 - y2) * (x3 - x4);
  if (std::fabs(d) < 1e-10f) {
    xi = yi = 0.0f;
    return -1;
  }
  const real a = x1 * y2 - y1 * x2;
  const real b = x3 * y4 - y3 * x4;
  xi = ((x3 - x4) * a - (x1 - x2) * b) / d;
  yi = ((y3 - y4) * a - (y1 - y2) * b) / d;
  const bool in1 = std::min(x1, x2) < xi && xi < std::max(x1, x2) && std::min(y1, y2) < yi &&
                   yi < std::max(y1, y2);
  const bool in2 = std::min(x3, x4) < xi && xi < std::max(x3, x4) && std::min(y3, y4) < yi &&
                   yi < std::max(y3, y4);
  return (in1 && in2) ? 0 : 1;
}

/// Area (>= 0), area centroid (xc, yc) and the metrics of faces 1..nv (in face[0..nv-1])
/// of the polygon with corners x, y (nv = x.size(), either orientation). Normals point
/// away from the centre. Where the point centre + rp lies outside the polygon, the split
/// of r moves to the first crossing of the segment (face midpoint, centre + rp) with
/// another face, so that r = rn + rp still holds. A polygon of zero area gives
/// non-finite values; callers check the area.
inline void polygon_cell_geometry(std::span<const real> x, std::span<const real> y, real& area,
                                  real& xc, real& yc, std::span<PolygonFace> face) {
  const int nv = static_cast<int>(x.size());
  if (nv < 1) {
    area = xc = yc = 0.0f;
    return;
  }
  // Everything below works on the shifted corners; only the centre is shifted back
  // (r, rn and rp are differences, the crossing point enters only through them).
  const real xmin = *std::min_element(x.begin(), x.end());
  const real ymin = *std::min_element(y.begin(), y.begin() + nv);
  polygon_detail::Corners c(nv);
  real* xs = c.x();
  real* ys = c.y();
  for (int k = 0; k < nv; ++k) xs[k] = x[k] - xmin, ys[k] = y[k] - ymin;

  real s = 0.0f, sx = 0.0f, sy = 0.0f;
  for (int k = 0; k < nv; ++k) {
    const int j = (k + 1 < nv) ? k + 1 : 0;
    const real ck = xs[k] * ys[j] - xs[j] * ys[k];
    s += ck;
    sx += ck * (0.5f * (xs[k] + xs[j]));
    sy += ck * (0.5f * (ys[k] + ys[j]));
  }
  const real a = 0.5f * s;
  const real xcs = sx / a / 3.0f;
  const real ycs = sy / a / 3.0f;
  area = std::fabs(a);
  xc = xmin + xcs;
  yc = ymin + ycs;

  // Corners in angular order for the inside test of the split point.
  polygon_detail::Corners sorted(nv);
  std::copy(xs, xs + nv, sorted.x());
  std::copy(ys, ys + nv, sorted.y());
  polygon_detail::sort_by_angle(nv, sorted.x(), sorted.y());

  for (int k = 0; k < nv; ++k) {
    const int j = (k + 1 < nv) ? k + 1 : 0;
    const real dx = xs[j] - xs[k];
    const real dy = ys[j] - ys[k];
    const real ds = std::sqrt(dx * dx + dy * dy);
    real nx = -dy / ds, ny = dx / ds;
    const real mx = 0.5f * (xs[k] + xs[j]);
    const real my = 0.5f * (ys[k] + ys[j]);
    const real rx = mx - xcs, ry = my - ycs;
    real d = nx * rx + ny * ry;
    if (d < 1e-7f) nx = -nx, ny = -ny, d = -d;
    PolygonFace& f = face[static_cast<std::size_t>(k)];
    f.fnx = nx;
    f.fny = ny;
    f.ds = ds;
    f.dsx = ds * nx;
    f.dsy = ds * ny;
    f.rx = rx;
    f.ry = ry;
    f.rnx = d * nx;
    f.rny = d * ny;
    f.rpx = rx - d * nx;
    f.rpy = ry - d * ny;

    const real qx = xcs + f.rpx, qy = ycs + f.rpy;
    if (polygon_detail::crossing_number_inside(qx, qy, nv, sorted.x(), sorted.y())) continue;
    for (int i = 0; i < nv; ++i) {
      if (i == k) continue;
      const int i2 = (i + 1 < nv) ? i + 1 : 0;
      real xi = 0, yi = 0;
      if (segment_intersection(mx, my, qx, qy, xs[i2], ys[i2], xs[i], ys[i], xi, yi) == 0) {
        f.rpx = xi - xcs;
        f.rpy = yi - ycs;
        f.rnx = mx - xi;
        f.rny = my - yi;
        break;
      }
    }
  }
}

}  // namespace qel
