// Small grids for the derivative tests, filled directly into a GridRecord: cells given as
// counter-clockwise vertex lists (hanging nodes of refined neighbours included), faces
// matched by their end points, one ghost cell behind every open face.
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "records/grid.h"
#include "numerics/advection.h"
#include "numerics/derivatives.h"
#include "core/diag.h"
#include "core/types.h"
#include "test_console.h"

namespace qel::testgrid {

using Pt = std::array<double, 2>;
using Poly = std::vector<Pt>;

/// A grid with its face weights, wet flags and a diagnostics record on string streams.
struct TestGrid {
  GridRecord g;
  FaceField<real> fintp;
  CellField<int> iwet;
  testsupport::TestConsole console;
  DiagRecord& diag = console.d;
  std::ostringstream& out = console.out;

  TestGrid() = default;
  TestGrid(const TestGrid&) = delete;
  GradInputs inputs() { return GradInputs{g, fintp, iwet, diag}; }
  /// phi = a x + b y + c at every cell centre, ghosts included.
  CellField<real> linear(double a, double b, double c) const {
    CellField<real> f(g.ncells_total);
    for (int i = 1; i <= g.ncells_total; ++i) f[i] = static_cast<real>(a * g.x[i] + b * g.y[i] + c);
    return f;
  }
};

enum class Kind { cartesian, telescoping, unstructured };

namespace detail {

inline double cross(const Pt& a, const Pt& b) { return a[0] * b[1] - a[1] * b[0]; }

struct Face {
  int nb = 0;      // neighbour cell (ghost numbers set later)
  Pt a, b;         // end points, counter-clockwise for the owning cell
  int dir = 0;     // 1 N, 2 E, 3 S, 4 W for axis-parallel faces
};

inline int direction(const Pt& a, const Pt& b) {
  const double dx = b[0] - a[0], dy = b[1] - a[1];
  // Counter-clockwise: outward normal is (dy, -dx).
  const double nx = dy, ny = -dx;
  if (std::fabs(nx) < 1e-12 * std::fabs(ny)) return ny > 0 ? 1 : 3;
  if (std::fabs(ny) < 1e-12 * std::fabs(nx)) return nx > 0 ? 2 : 4;
  return 0;
}

}  // namespace detail

/// Builds the grid of `cells` (active numbers in list order) into t.
inline void build(TestGrid& t, const std::vector<Poly>& cells, Kind kind) {
  using detail::Face;
  GridRecord& g = t.g;
  const int nc = static_cast<int>(cells.size());
  std::vector<Pt> cen(static_cast<std::size_t>(nc) + 1);
  std::vector<double> area(static_cast<std::size_t>(nc) + 1);
  std::vector<std::vector<Face>> faces(static_cast<std::size_t>(nc) + 1);
  std::map<std::pair<Pt, Pt>, std::pair<int, int>> edge_owner;  // (a,b) -> (cell, face index)
  for (int c = 1; c <= nc; ++c) {
    const Poly& v = cells[static_cast<std::size_t>(c - 1)];
    double a2 = 0, cx = 0, cy = 0;
    for (std::size_t j = 0; j < v.size(); ++j) {
      const Pt& p = v[j];
      const Pt& q = v[(j + 1) % v.size()];
      const double cr = detail::cross(p, q);
      a2 += cr;
      cx += (p[0] + q[0]) * cr;
      cy += (p[1] + q[1]) * cr;
    }
    area[static_cast<std::size_t>(c)] = a2 / 2;
    cen[static_cast<std::size_t>(c)] = {cx / (3 * a2), cy / (3 * a2)};
    std::vector<Face> f;
    for (std::size_t j = 0; j < v.size(); ++j) {
      Face fc;
      fc.a = v[j];
      fc.b = v[(j + 1) % v.size()];
      fc.dir = detail::direction(fc.a, fc.b);
      f.push_back(fc);
    }
    if (kind != Kind::unstructured) {
      // Faces in the order north, east, south, west; along a side by position.
      std::stable_sort(f.begin(), f.end(), [](const Face& x, const Face& y) {
        if (x.dir != y.dir) return x.dir < y.dir;
        const bool ns = x.dir == 1 || x.dir == 3;
        return ns ? x.a[0] + x.b[0] < y.a[0] + y.b[0] : x.a[1] + x.b[1] < y.a[1] + y.b[1];
      });
    }
    faces[static_cast<std::size_t>(c)] = f;
  }
  for (int c = 1; c <= nc; ++c)
    for (std::size_t k = 0; k < faces[static_cast<std::size_t>(c)].size(); ++k) {
      const Face& f = faces[static_cast<std::size_t>(c)][k];
      edge_owner[{f.a, f.b}] = {c, static_cast<int>(k) + 1};
    }
  int nmaxfaces = kind == Kind::unstructured ? 3 : 4;
  int nghost = 0;
  for (int c = 1; c <= nc; ++c) {
    auto& fl = faces[static_cast<std::size_t>(c)];
    nmaxfaces = std::max(nmaxfaces, static_cast<int>(fl.size()));
    for (Face& f : fl) {
      auto it = edge_owner.find({f.b, f.a});
      f.nb = it != edge_owner.end() ? it->second.first : -(++nghost);
    }
  }
  const int ntot = nc + nghost;
  g.igridtype = kind == Kind::cartesian ? GridType::cartesian
                : kind == Kind::telescoping ? GridType::telescoping
                                            : GridType::unstructured;
  g.ncells = nc;
  g.ncells_total = ntot;
  g.ncells_full = nc;
  g.nmaxfaces = nmaxfaces;
  auto cellr = [&](CellField<real>& a) { a.assign(ntot, 0.0f); };
  auto facer = [&](FaceField<real>& a) { a.assign(ntot, nmaxfaces, 0.0f); };
  for (auto* a : {&g.x, &g.y, &g.dxcell, &g.dycell, &g.areap, &g.zb}) cellr(*a);
  for (auto* a : {&g.fnx, &g.fny, &g.ds, &g.dn, &g.rx, &g.ry}) facer(*a);
  // Only polygon faces hold the parts of (rx, ry); rectangular ones form them.
  if (kind == Kind::unstructured)
    for (auto* a : {&g.rnx, &g.rny, &g.rpx, &g.rpy}) facer(*a);
  t.fintp.assign(ntot, nmaxfaces, 0.0f);
  g.ncface.assign(ntot, 0);
  g.cell2cell.assign(ntot, nmaxfaces, 0);
  g.idirface.assign(ntot, nmaxfaces, 0);
  g.kback.assign(ntot, nmaxfaces, 0);
  g.full_id.assign(nc, 0);
  t.iwet.assign(ntot, 1);
  // Ghost centres: the cell centre reflected through the face centre, so that the line
  // between the two centres passes through the face centre.
  int ghost = nc;
  for (int c = 1; c <= nc; ++c) {
    const Poly& v = cells[static_cast<std::size_t>(c - 1)];
    double xmin = 1e300, xmax = -1e300, ymin = 1e300, ymax = -1e300;
    for (const Pt& p : v) {
      xmin = std::min(xmin, p[0]);
      xmax = std::max(xmax, p[0]);
      ymin = std::min(ymin, p[1]);
      ymax = std::max(ymax, p[1]);
    }
    const Pt pc = cen[static_cast<std::size_t>(c)];
    g.x[c] = static_cast<real>(pc[0]);
    g.y[c] = static_cast<real>(pc[1]);
    g.areap[c] = static_cast<real>(area[static_cast<std::size_t>(c)]);
    if (kind != Kind::unstructured) {
      g.dxcell[c] = static_cast<real>(xmax - xmin);
      g.dycell[c] = static_cast<real>(ymax - ymin);
    }
    g.full_id[c] = c;
    auto& fl = faces[static_cast<std::size_t>(c)];
    g.ncface[c] = static_cast<int>(fl.size());
    for (std::size_t k = 0; k < fl.size(); ++k) {
      Face& f = fl[k];
      if (f.nb < 0) {
        const int gi = ++ghost;
        f.nb = gi;
        const Pt fcn = {(f.a[0] + f.b[0]) / 2, (f.a[1] + f.b[1]) / 2};
        g.x[gi] = static_cast<real>(2 * fcn[0] - pc[0]);
        g.y[gi] = static_cast<real>(2 * fcn[1] - pc[1]);
        g.areap[gi] = g.areap[c];
        g.dxcell[gi] = g.dxcell[c];
        g.dycell[gi] = g.dycell[c];
        g.ncface[gi] = 1;
        g.cell2cell(gi, 1) = c;
        g.kback(gi, 1) = static_cast<int>(k) + 1;
      }
    }
  }
  for (int c = 1; c <= nc; ++c) {
    const auto& fl = faces[static_cast<std::size_t>(c)];
    const Pt pc = cen[static_cast<std::size_t>(c)];
    for (std::size_t kk = 0; kk < fl.size(); ++kk) {
      const int k = static_cast<int>(kk) + 1;
      const Face& f = fl[kk];
      const int n = f.nb;
      g.cell2cell(c, k) = n;
      g.idirface(c, k) = kind == Kind::unstructured ? 0 : f.dir;
      if (n <= nc) {
        const auto it = edge_owner.find({f.b, f.a});
        g.kback(c, k) = it->second.second;
      } else {
        g.kback(c, k) = 1;
      }
      const double ex = f.b[0] - f.a[0], ey = f.b[1] - f.a[1];
      const double len = std::hypot(ex, ey);
      const double nx = ey / len, ny = -ex / len;
      const Pt fcn = {(f.a[0] + f.b[0]) / 2, (f.a[1] + f.b[1]) / 2};
      const double rx = fcn[0] - pc[0], ry = fcn[1] - pc[1];
      const double rn = rx * nx + ry * ny;
      const double qx = g.x[n] - pc[0], qy = g.y[n] - pc[1];
      const double dn = qx * nx + qy * ny;
      g.fnx(c, k) = static_cast<real>(nx);
      g.fny(c, k) = static_cast<real>(ny);
      g.ds(c, k) = static_cast<real>(len);
      g.dn(c, k) = static_cast<real>(dn);
      g.rx(c, k) = static_cast<real>(rx);
      g.ry(c, k) = static_cast<real>(ry);
      if (kind == Kind::unstructured) {
        g.rnx(c, k) = static_cast<real>(rn * nx);
        g.rny(c, k) = static_cast<real>(rn * ny);
        g.rpx(c, k) = static_cast<real>(rx - rn * nx);
        g.rpy(c, k) = static_cast<real>(ry - rn * ny);
      }
      t.fintp(c, k) = static_cast<real>(rn / dn);
    }
  }
  // Owned faces: at the lower-numbered active cell; faces to ghosts at their active cell.
  g.nxyface.assign(ntot, 0);
  g.kxyface.assign(ntot, nmaxfaces, 0);
  g.nmaxfaces_dir = kind == Kind::cartesian ? 2 : 4;
  g.nxface.assign(ntot, 0);
  g.kxface.assign(ntot, std::max(g.nmaxfaces_dir, nmaxfaces), 0);
  g.nyface.assign(ntot, 0);
  g.kyface.assign(ntot, std::max(g.nmaxfaces_dir, nmaxfaces), 0);
  for (int c = 1; c <= nc; ++c)
    for (int k = 1; k <= g.ncface[c]; ++k) {
      const int n = g.cell2cell(c, k);
      if (n <= nc && n < c) continue;
      g.kxyface(c, ++g.nxyface[c]) = k;
      const int d = g.idirface(c, k);
      if (d == 2 || d == 4) g.kxface(c, ++g.nxface[c]) = k;
      if (d == 1 || d == 3) g.kyface(c, ++g.nyface[c]) = k;
    }
  // Cell classes.
  std::vector<int> simple, joint;
  if (kind == Kind::unstructured) {
    g.ncells_poly = nc;
  } else {
    for (int c = 1; c <= nc; ++c) {
      bool ok = g.ncface[c] == 4;
      for (int k = 1; ok && k <= 4; ++k) {
        const int n = g.cell2cell(c, k);
        ok = g.idirface(c, k) == k;
        const double rx = g.dxcell[n] / g.dxcell[c], ry = g.dycell[n] / g.dycell[c];
        ok = ok && rx >= 0.8 && rx <= 1.2 && ry >= 0.8 && ry <= 1.2;
      }
      (ok ? simple : joint).push_back(c);
    }
    g.ncells_poly = 0;
  }
  g.ncells_simple = static_cast<int>(simple.size());
  g.ncells_joint = static_cast<int>(joint.size());
  g.id_simple.assign(g.ncells_simple);
  for (int m = 1; m <= g.ncells_simple; ++m) g.id_simple[m] = simple[static_cast<std::size_t>(m - 1)];
  g.id_joint.assign(g.ncells_joint);
  for (int m = 1; m <= g.ncells_joint; ++m) g.id_joint[m] = joint[static_cast<std::size_t>(m - 1)];
  // Extended stencil of unstructured grids: cells sharing a vertex but no face.
  if (kind == Kind::unstructured) {
    std::map<Pt, std::vector<int>> around;
    for (int c = 1; c <= nc; ++c)
      for (const Pt& p : cells[static_cast<std::size_t>(c - 1)]) around[p].push_back(c);
    std::vector<std::vector<int>> ext(static_cast<std::size_t>(nc) + 1);
    int nmax = 1;
    for (int c = 1; c <= nc; ++c) {
      auto& e = ext[static_cast<std::size_t>(c)];
      for (const Pt& p : cells[static_cast<std::size_t>(c - 1)])
        for (int o : around[p]) {
          bool face = o == c;
          for (int k = 1; k <= g.ncface[c]; ++k) face = face || g.cell2cell(c, k) == o;
          if (!face && std::find(e.begin(), e.end(), o) == e.end()) e.push_back(o);
        }
      nmax = std::max(nmax, static_cast<int>(e.size()));
    }
    g.nmaxstencil_ext = nmax;
    g.nstencil_ext.assign(ntot, 0);
    g.stencil_ext.assign(ntot, nmax, 0);
    for (int c = 1; c <= nc; ++c) {
      const auto& e = ext[static_cast<std::size_t>(c)];
      g.nstencil_ext[c] = static_cast<int>(e.size());
      for (std::size_t j = 0; j < e.size(); ++j) g.stencil_ext(c, static_cast<int>(j) + 1) = e[j];
    }
  }
}

/// Rectilinear Cartesian grid on the given column and row edges (m), rows south to north,
/// columns fastest, as a Cartesian grid numbers its active cells.
inline void cartesian(TestGrid& t, const std::vector<double>& xe, const std::vector<double>& ye) {
  std::vector<Poly> cells;
  for (std::size_t j = 0; j + 1 < ye.size(); ++j)
    for (std::size_t i = 0; i + 1 < xe.size(); ++i)
      cells.push_back({{xe[i], ye[j]}, {xe[i + 1], ye[j]}, {xe[i + 1], ye[j + 1]}, {xe[i], ye[j + 1]}});
  build(t, cells, Kind::cartesian);
  t.g.ncol = static_cast<int>(xe.size()) - 1;
  t.g.nrow = static_cast<int>(ye.size()) - 1;
}

inline std::vector<double> edges(int n, double d, double x0 = 0.0, double stretch = 1.0) {
  std::vector<double> e{x0};
  double w = d;
  for (int i = 0; i < n; ++i) {
    e.push_back(e.back() + w);
    w *= stretch;
  }
  return e;
}

/// A 4 x 4 block of 10 m cells whose cells where refined(i, j) (0-based column, row) are
/// refined into 5 m cells. Cells are numbered row by row of the fine rows, west to east, so
/// a coarse cell east of fine cells comes after them (they own the faces).
template <class Refined>
inline void refined_block(TestGrid& t, Refined refined) {
  std::vector<Poly> cells;
  const double D = 10.0, h = 5.0;
  // Vertex list of a coarse cell, hanging nodes of refined neighbours included.
  auto coarse = [&](int i, int j) {
    const double x0 = i * D, y0 = j * D, x1 = x0 + D, y1 = y0 + D;
    Poly v{{x0, y0}};
    if (j > 0 && refined(i, j - 1)) v.push_back({x0 + h, y0});
    v.push_back({x1, y0});
    if (i < 3 && refined(i + 1, j)) v.push_back({x1, y0 + h});
    v.push_back({x1, y1});
    if (j < 3 && refined(i, j + 1)) v.push_back({x0 + h, y1});
    v.push_back({x0, y1});
    if (i > 0 && refined(i - 1, j)) v.push_back({x0, y0 + h});
    return v;
  };
  for (int jf = 0; jf < 8; ++jf) {
    const int j = jf / 2;
    for (int i = 0; i < 4; ++i) {
      if (refined(i, j)) {
        for (int s = 0; s < 2; ++s) {
          const double x0 = i * D + s * h, y0 = jf * h;
          cells.push_back({{x0, y0}, {x0 + h, y0}, {x0 + h, y0 + h}, {x0, y0 + h}});
        }
      } else if (jf % 2 == 0) {
        cells.push_back(coarse(i, j));
      }
    }
  }
  build(t, cells, Kind::telescoping);
}

/// Telescoping grid: the block with its cells (1,1)..(2,2) refined.
inline void telescoping(TestGrid& t) {
  refined_block(t, [](int i, int j) { return i >= 1 && i <= 2 && j >= 1 && j <= 2; });
}

/// Fluxes (m3/s) of the uniform velocity (0.7, 0.4) m/s through every face of the active
/// cells, and upwind advection coefficients with diffusion 0.1.
inline void uniform_flux(const GridRecord& g, FaceField<real>& flux, FaceField<real>& acoef) {
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      flux(i, k) = (0.7f * g.fnx(i, k) + 0.4f * g.fny(i, k)) * g.ds(i, k);
      acoef(i, k) = advect_coef_upwind(0.1f, flux(i, k));
    }
}

/// Triangles on an nx x ny block of squares of side d, each square cut along a diagonal
/// (alternating), interior nodes moved by up to `jitter` x d.
inline void triangles(TestGrid& t, int nx, int ny, double d, double jitter) {
  auto node = [&](int i, int j) -> Pt {
    double x = i * d, y = j * d;
    if (i > 0 && i < nx && j > 0 && j < ny) {
      x += jitter * d * std::sin(1.7 * i + 2.3 * j);
      y += jitter * d * std::cos(2.9 * i - 1.1 * j);
    }
    return {x, y};
  };
  std::vector<Poly> cells;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const Pt a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), e = node(i, j + 1);
      if ((i + j) % 2 == 0) {
        cells.push_back({a, b, c});
        cells.push_back({a, c, e});
      } else {
        cells.push_back({a, b, e});
        cells.push_back({b, c, e});
      }
    }
  build(t, cells, Kind::unstructured);
}

}  // namespace qel::testgrid
