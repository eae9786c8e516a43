// Slope limiters: the six limiter functions, the three limiting procedures (ratio of
// successive differences, min/max bounds, per-face local bounds) and the dispatch by
// limiter index. The function is a template parameter, so no call is indirect per cell.
#pragma once

#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/derivatives.h"
#include "core/types.h"

namespace qel {

// ---- limiter functions: factor of a ratio r ----------------------------------------------
// The ratio functions multiply the central gradient, so each is the classical limiter
// divided by (1 + r)/2: 1 at r = 1, 0 for r <= 0, never above 1.

/// min(2x/(1+x), 2/(1+x)), x = max(r, 0).
inline real slope_lim_minmod(real r) {
  const real x = std::max(r, 0.0f);
  const real b = 2.0f / (1.0f + x);
  return std::min(x * b, b);
}
/// 4x/(1+x)^2, x = max(r, 0).
inline real slope_lim_vanleer(real r) {
  const real x = std::max(r, 0.0f);
  return std::min(1.0f, 4.0f * x / ((1.0f + x) * (1.0f + x)));  // rounding near x = 1
}
/// 2x/(x^2+1), x = max(r, 0).
inline real slope_lim_vanalbada(real r) {
  const real x = std::max(r, 0.0f);
  return std::min(1.0f, 2.0f * x / (x * x + 1.0f));  // rounding near x = 1
}
/// min(4x/(1+x), 4/(1+x), 1), x = max(r, 0).
inline real slope_lim_muscl(real r) {
  const real x = std::max(r, 0.0f);
  const real b = 4.0f / (1.0f + x);
  return std::min(x * b, std::min(b, 1.0f));
}
/// Barth-Jespersen: r clipped to [0, 1].
inline real slope_lim_bj(real r) { return std::max(0.0f, std::min(1.0f, r)); }
/// Venkatakrishnan-type: (r^2 + 2r + 0.001)/(r^2 + r + 2.001), at least 0; exceeds 1 for
/// r > 2 (the procedures keep the minimum of 1 and it, so it never enlarges a gradient).
inline real slope_lim_venkat(real r) {
  return std::max(0.0f, (r * r + 2.0f * r + 0.001f) / (r * r + r + 2.001f));
}

// Function objects of the six functions, the template arguments of the procedures.
struct LimMinmod { real operator()(real r) const { return slope_lim_minmod(r); } };
struct LimVanLeer { real operator()(real r) const { return slope_lim_vanleer(r); } };
struct LimVanAlbada { real operator()(real r) const { return slope_lim_vanalbada(r); } };
struct LimMuscl { real operator()(real r) const { return slope_lim_muscl(r); } };
struct LimBJ { real operator()(real r) const { return slope_lim_bj(r); } };
struct LimVenkat { real operator()(real r) const { return slope_lim_venkat(r); } };

// ---- procedures --------------------------------------------------------------------------
// Each limits the gradients (gx, gy) of the field phi in place at the active cells, simple
// cells, then joint cells, then polygon cells; ghost entries are never written. No wet flag
// is read: neighbours enter with the values the field holds there.

/// Ratio family (MINMOD, VAN_LEER, VAN_ALBADA, MUSCL): per direction the factor fn(r) of
/// the ratio of successive slopes; polygon cells are left unlimited. ratio_x/ratio_y are
/// the spacing ratios per cell (empty: 1).
template <class Fn>
void slope_limit_ratio(const GridRecord& g, const CellField<real>& ratio_x,
                       const CellField<real>& ratio_y, Fn fn, const CellField<real>& phi,
                       CellField<real>& gx, CellField<real>& gy) {
  const bool have_rx = ratio_x.size() >= g.ncells;
  const bool have_ry = ratio_y.size() >= g.ncells;
  // One cell given its four representative neighbour values (N, E, S, W). Where the
  // backward difference is flat the ratio is unbounded and every ratio function's factor
  // is 0 there: kept, the central gradient would carry the cell past its flat side (at the
  // foot of a step by a quarter of the step).
  auto limit_cell = [&](int p, real vn, real ve, real vs, real vw) {
    const real vp = phi[p];
    if (std::fabs(vp - vw) > 1e-10f) {
      const real r = (ve - vp) / (vp - vw) * (have_rx ? ratio_x[p] : 1.0f);
      gx[p] *= fn(r);
    } else {
      gx[p] = 0.0f;
    }
    if (std::fabs(vp - vs) > 1e-10f) {
      const real r = (vn - vp) / (vp - vs) * (have_ry ? ratio_y[p] : 1.0f);
      gy[p] *= fn(r);
    } else {
      gy[p] = 0.0f;
    }
  };
  for (int m = 1; m <= g.ncells_simple; ++m) {
    const int p = g.id_simple[m];
    limit_cell(p, phi[g.cell2cell(p, 1)], phi[g.cell2cell(p, 2)], phi[g.cell2cell(p, 3)],
               phi[g.cell2cell(p, 4)]);
  }
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int p = g.id_joint[m];
    const real vp = phi[p];
    // Per side the neighbour that differs most from the cell; the first one wins a tie.
    real q[5] = {vp, vp, vp, vp, vp};
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int d = g.idirface(p, k);
      const int n = g.cell2cell(p, k);
      if (d < 1 || d > 4 || n < 1) continue;
      if (std::fabs(phi[n] - vp) > std::fabs(q[d] - vp)) q[d] = phi[n];
    }
    limit_cell(p, q[1], q[2], q[3], q[4]);
  }
}

/// Min/max family (BJ, BJV): the face extrapolation is bounded by the largest and
/// smallest of the cell and its neighbours. Simple cells: x over the east and west faces,
/// y over the north and south faces, independently; joint and polygon cells: one factor
/// for the vector over every face.
template <class Fn>
void slope_limit_bj(const GridRecord& g, Fn fn, const CellField<real>& phi,
                    CellField<real>& gx, CellField<real>& gy) {
  // One direction of a simple cell over its two faces ka, kb with offsets ra, rb.
  auto limit_dir = [&](int p, real& grad, int ka, int kb, real ra, real rb) {
    const real vp = phi[p];
    const real va = phi[g.cell2cell(p, ka)];
    const real vb = phi[g.cell2cell(p, kb)];
    const real dmax = std::max(vp, std::max(va, vb)) - vp;
    const real dmin = std::min(vp, std::min(va, vb)) - vp;
    real lam = 1.0f;
    for (real r : {ra, rb}) {
      const real d = grad * r;
      if (d > 1e-6f) lam = std::min(lam, fn(dmax / d));
      else if (d < -1e-6f) lam = std::min(lam, fn(dmin / d));
    }
    grad *= lam;
  };
  with_face_geometry(g, [&](auto geo) {
    for (int m = 1; m <= g.ncells_simple; ++m) {
      const int p = g.id_simple[m];
      limit_dir(p, gx[p], 2, 4, geo.rx(p, 2), geo.rx(p, 4));
      limit_dir(p, gy[p], 1, 3, geo.ry(p, 1), geo.ry(p, 3));
    }
  });
  auto limit_vector = [&](int p, auto geo) {
    const real vp = phi[p];
    real vmax = vp, vmin = vp;
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int n = g.cell2cell(p, k);
      if (n < 1) continue;
      vmax = std::max(vmax, phi[n]);
      vmin = std::min(vmin, phi[n]);
    }
    const real dmax = vmax - vp, dmin = vmin - vp;
    real lam = 1.0f;
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const real d = gx[p] * geo.rx(p, k) + gy[p] * geo.ry(p, k);
      if (d > 1e-6f) lam = std::min(lam, fn(dmax / d));
      else if (d < -1e-6f) lam = std::min(lam, fn(dmin / d));
    }
    gx[p] *= lam;
    gy[p] *= lam;
  };
  with_face_geometry(g, [&](auto geo) {
    for (int m = 1; m <= g.ncells_joint; ++m) limit_vector(g.id_joint[m], geo);
  });
  for (int p = 1; p <= g.ncells_poly; ++p) limit_vector(p, HeldFaceGeometry{g});
}

/// Local family (LCD, LCDV): each face's extrapolation is bounded by the difference to
/// that face's own neighbour. Simple cells per direction over their two faces; joint and
/// polygon cells one factor for the vector over every face.
template <class Fn>
void slope_limit_lcd(const GridRecord& g, Fn fn, const CellField<real>& phi,
                     CellField<real>& gx, CellField<real>& gy) {
  // Bound of one face, tested as on simple and polygon cells: only when the extrapolation
  // d lies outside [min(delta, 0), max(delta, 0)] (so d is not 0).
  auto face_outside = [&](real& lam, real delta, real d) {
    const real up = std::max(delta, 0.0f), lo = std::min(delta, 0.0f);
    if (d > up) lam = std::min(lam, fn(up / d));
    else if (d < lo) lam = std::min(lam, fn(lo / d));
  };
  with_face_geometry(g, [&](auto geo) {
    for (int m = 1; m <= g.ncells_simple; ++m) {
      const int p = g.id_simple[m];
      const real vp = phi[p];
      real lx = 1.0f, ly = 1.0f;
      for (int k : {2, 4}) face_outside(lx, phi[g.cell2cell(p, k)] - vp, gx[p] * geo.rx(p, k));
      for (int k : {1, 3}) face_outside(ly, phi[g.cell2cell(p, k)] - vp, gy[p] * geo.ry(p, k));
      gx[p] *= lx;
      gy[p] *= ly;
    }
  });
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int p = g.id_joint[m];
    const real vp = phi[p];
    real lam = 1.0f;
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int n = g.cell2cell(p, k);
      if (n < 1) continue;
      const real delta = phi[n] - vp;
      const real d = gx[p] * grid_rx(g, p, k) + gy[p] * grid_ry(g, p, k);
      if (d > 1e-6f) lam = std::min(lam, fn(std::max(delta, 0.0f) / d));
      else if (d < -1e-6f) lam = std::min(lam, fn(std::min(delta, 0.0f) / d));
    }
    gx[p] *= lam;
    gy[p] *= lam;
  }
  for (int p = 1; p <= g.ncells_poly; ++p) {
    const real vp = phi[p];
    real lam = 1.0f;
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int n = g.cell2cell(p, k);
      if (n < 1) continue;
      face_outside(lam, phi[n] - vp, gx[p] * g.rx(p, k) + gy[p] * g.ry(p, k));
    }
    gx[p] *= lam;
    gy[p] *= lam;
  }
}

/// Limits the existing gradients (gx, gy) of phi in place with limiter index `lim`
/// (1..8; any other value does nothing), using der's spacing ratios.
void der_limit_scalar(const GridRecord& g, const DerRecord& der, const CellField<real>& phi,
                      SlopeLimiter lim, CellField<real>& gx, CellField<real>& gy);

}  // namespace qel
