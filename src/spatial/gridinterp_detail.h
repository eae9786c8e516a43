// Pieces shared by the grid-to-grid coefficient builders: frames, distances, the
// bilinear and centre-triangle rules and the checks of their inputs.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"
#include "spatial/gridinterp.h"
#include "grid/polygon.h"

namespace qel::gridinterp_detail {

/// An origin and an orientation: local (x, y) to global and back, in 32-bit reals.
struct Frame {
  real x0 = 0.0f, y0 = 0.0f, ca = 1.0f, sa = 0.0f;
  static Frame of(real x0, real y0, real angle_deg) {
    const real a = angle_deg * 0.017453292f;
    return Frame{x0, y0, std::cos(a), std::sin(a)};
  }
  real to_global_x(real x, real y) const { return x0 + x * ca - y * sa; }
  real to_global_y(real x, real y) const { return y0 + x * sa + y * ca; }
  void to_local(real gx, real gy, real& xl, real& yl) const {
    xl = ca * (gx - x0) + sa * (gy - y0);
    yl = ca * (gy - y0) - sa * (gx - x0);
  }
};

/// The value of an extrapolation record from source value v (usable or not) with taper w
/// into target t, by the appliers' mode (not none).
inline void extrapolate(real& t, real v, bool usable, real w, real null_value, Extrapolation mode) {
  if (!usable) {
    t = null_value;
    return;
  }
  switch (mode) {
    case Extrapolation::scale: t = w * v; break;
    case Extrapolation::blend: t = (1.0f - w) * t + w * v; break;
    case Extrapolation::copy: t = v; break;
    default: break;
  }
}

/// Distance of an offset as the searches measure it.
inline real distance(real dx, real dy) { return std::sqrt(dx * dx + dy * dy + 1e-15f); }

/// Margin added to every search box so that rounding never drops a candidate.
inline double search_pad(real x, real y) {
  return 1e-5 * (std::fabs(static_cast<double>(x)) + std::fabs(static_cast<double>(y))) + 1e-3;
}

/// Weights of the corners (m, E, NE, N) at fractions tx, ty.
inline void bilinear_weights(real tx, real ty, real* w) {
  w[0] = (1.0f - tx) * (1.0f - ty);
  w[1] = tx * (1.0f - ty);
  w[2] = tx * ty;
  w[3] = (1.0f - tx) * ty;
}

/// The first triangle (cells in the order given, then faces in order) of the centres of a
/// cell and its neighbours across faces k and k + 1, both active, that contains (xp, yp):
/// count 3 and barycentric weights into idx/w; false when none does.
inline bool centre_triangle(DiagRecord& d, const GridRecord& g, const std::vector<int>& cells,
                            real xp, real yp, int* idx, real* w) {
  const int n = g.ncells;
  for (int p : cells) {
    const int nf = g.ncface[p];
    for (int k = 1; k <= nf; ++k) {
      const int a = g.cell2cell(p, k), b = g.cell2cell(p, k == nf ? 1 : k + 1);
      if (a < 1 || a > n || b < 1 || b > n) continue;
      const real xt[3] = {g.x[p], g.x[a], g.x[b]}, yt[3] = {g.y[p], g.y[a], g.y[b]};
      if (!point_in_triangle(xp, yp, xt, yt)) continue;
      idx[0] = 3, idx[1] = p, idx[2] = a, idx[3] = b;
      triangle_weights(d, xp, yp, xt, yt, std::span<real, 3>(w, 3));
      return true;
    }
  }
  return false;
}

/// Stops on an extrapolation distance that is not positive and on a wave grid with fewer
/// than two cells either way (the taper divides by the distance; the outer-ring search
/// steps from the first to the last row and column).
void check_setup(DiagRecord& d, const WaveGridGeom& wg, real dist, const char* dist_name);

/// Cells 1..ncells that can be the south-west corner of a bilinear quadrilateral: one
/// north and one east face, an east neighbour E with one north face and a neighbour
/// across it.
std::vector<char> quad_corner_flags(int ncells, const CellField<std::int8_t>& ncface,
                                    const FaceField<int>& cell2cell, const FaceField<std::int8_t>& idirface);

}  // namespace qel::gridinterp_detail
