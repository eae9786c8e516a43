// Test grids and linear systems for the solver tests: grids built from cell polygons
// (Cartesian, telescoping, triangles), manufactured systems and a dense double solve.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "records/grid.h"
#include "records/numerics.h"
#include "numerics/solver.h"
#include "core/diag.h"
#include "core/types.h"
#include "test_console.h"

namespace qel::solvertest {

struct Pt {
  int x = 0, y = 0;
  bool operator<(const Pt& o) const { return x != o.x ? x < o.x : y < o.y; }
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};
using Poly = std::vector<Pt>;  // clockwise; edge k runs from node k to node k+1

/// A grid with the outward face vectors (length-weighted normals) of every face.
struct TestGrid {
  GridRecord g;
  FaceField<real> nx, ny;  // (i, k) outward normal times face length
};

/// Grid from clockwise cell polygons: faces are the polygon edges, cells sharing an edge
/// are neighbours, an edge of one cell only gets a ghost cell (numbered after the
/// active cells in (cell, face) order). Cell classes are set by the caller.
inline TestGrid grid_from_polygons(const std::vector<Poly>& cells) {
  TestGrid t;
  GridRecord& g = t.g;
  const int n = static_cast<int>(cells.size());
  int nmax = 0;
  for (const auto& c : cells) nmax = std::max(nmax, static_cast<int>(c.size()));
  std::map<std::pair<Pt, Pt>, std::pair<int, int>> owner;  // edge -> (cell, face)
  auto key = [](Pt a, Pt b) { return b < a ? std::make_pair(b, a) : std::make_pair(a, b); };
  for (int i = 1; i <= n; ++i) {
    const Poly& c = cells[static_cast<std::size_t>(i - 1)];
    for (std::size_t k = 0; k < c.size(); ++k) {
      const auto e = key(c[k], c[(k + 1) % c.size()]);
      if (!owner.count(e)) owner[e] = {i, static_cast<int>(k + 1)};
    }
  }
  std::vector<std::vector<int>> nb(static_cast<std::size_t>(n));
  int nghost = 0;
  for (int i = 1; i <= n; ++i) {
    const Poly& c = cells[static_cast<std::size_t>(i - 1)];
    for (std::size_t k = 0; k < c.size(); ++k) {
      const auto e = key(c[k], c[(k + 1) % c.size()]);
      int other = 0;
      for (int j = 1; j <= n && other == 0; ++j) {
        if (j == i) continue;
        const Poly& d = cells[static_cast<std::size_t>(j - 1)];
        for (std::size_t m = 0; m < d.size(); ++m)
          if (key(d[m], d[(m + 1) % d.size()]) == e) other = j;
      }
      if (other == 0) other = n + (++nghost);
      nb[static_cast<std::size_t>(i - 1)].push_back(other);
    }
  }
  g.ncells = n;
  g.ncells_total = n + nghost;
  g.nmaxfaces = nmax;
  g.ncface.assign(g.ncells_total, 1);
  g.cell2cell.assign(g.ncells_total, nmax, 0);
  t.nx.assign(g.ncells_total, nmax, 0.0f);
  t.ny.assign(g.ncells_total, nmax, 0.0f);
  for (int i = 1; i <= n; ++i) {
    const Poly& c = cells[static_cast<std::size_t>(i - 1)];
    g.ncface[i] = static_cast<int>(c.size());
    for (std::size_t k = 0; k < c.size(); ++k) {
      const int kk = static_cast<int>(k + 1);
      g.cell2cell(i, kk) = nb[static_cast<std::size_t>(i - 1)][k];
      const Pt a = c[k], b = c[(k + 1) % c.size()];
      // Outward for clockwise polygons: the edge vector turned counter-clockwise.
      t.nx(i, kk) = static_cast<real>(-(b.y - a.y));
      t.ny(i, kk) = static_cast<real>(b.x - a.x);
    }
  }
  return t;
}

/// nx x ny unit squares, numbered row by row with the east index fastest; faces 1 N,
/// 2 E, 3 S, 4 W.
inline TestGrid cartesian_grid(int nx, int ny) {
  std::vector<Poly> cells;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      cells.push_back({{i, j + 1}, {i + 1, j + 1}, {i + 1, j}, {i, j}});
  TestGrid t = grid_from_polygons(cells);
  t.g.igridtype = GridType::cartesian;
  t.g.ncells_simple = t.g.ncells;
  return t;
}

/// Telescoping-like grid: a column of coarse 2x2 cells (x 0..2) beside fine unit cells
/// (x 2..5), nrows coarse rows; each coarse cell has two east neighbours (5 faces).
inline TestGrid telescoping_grid(int ncoarse_rows) {
  std::vector<Poly> cells;
  int njoint = 0;
  for (int r = 0; r < ncoarse_rows; ++r) {
    const int y0 = 2 * r;
    cells.push_back({{0, y0 + 2}, {2, y0 + 2}, {2, y0 + 1}, {2, y0}, {0, y0}});
    ++njoint;
    for (int dy = 0; dy < 2; ++dy)
      for (int x = 2; x < 5; ++x) {
        cells.push_back({{x, y0 + dy + 1}, {x + 1, y0 + dy + 1}, {x + 1, y0 + dy}, {x, y0 + dy}});
        if (x == 2) ++njoint;
      }
  }
  TestGrid t = grid_from_polygons(cells);
  t.g.igridtype = GridType::telescoping;
  t.g.ncells_joint = njoint;
  t.g.ncells_simple = t.g.ncells - njoint;
  return t;
}

/// nx x ny squares each cut into two triangles, cells numbered in a scrambled order.
inline TestGrid triangle_grid(int nx, int ny) {
  std::vector<Poly> cells;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      cells.push_back({{i, j}, {i, j + 1}, {i + 1, j + 1}});
      cells.push_back({{i, j}, {i + 1, j + 1}, {i + 1, j}});
    }
  // Scramble the numbering so that neighbours are not near in number.
  std::vector<Poly> mixed;
  const int n = static_cast<int>(cells.size());
  for (int s = 0; s < n; ++s) mixed.push_back(cells[static_cast<std::size_t>((s * 7) % n)]);
  TestGrid t = grid_from_polygons(mixed);
  t.g.igridtype = GridType::unstructured;
  t.g.ncells_poly = t.g.ncells;
  return t;
}

/// One linear system with a manufactured solution `exact` (active and ghost entries).
struct TestSystem {
  FaceField<real> acoef;
  CellField<real> su, sp, phi, residual, exact;
  CellField<int> iwet;
};

enum class Kind { symmetric, upwind };

/// A pressure-like symmetric system (face coefficients equal from both sides) or a
/// momentum-like upwind one (uniform flow flow*(1.5, 0.7): non-symmetric), with a time-like
/// sink sp < 0, boundary values in the ghost cells and su = A exact.
inline TestSystem make_system(const TestGrid& t, Kind kind, real sink = 0.3f, real flow = 1.0f) {
  const GridRecord& g = t.g;
  TestSystem s;
  const int n = g.ncells, nt = g.ncells_total;
  s.acoef.assign(nt, g.nmaxfaces, 0.0f);
  s.su.assign(nt, 0.0f);
  s.sp.assign(nt, 0.0f);
  s.phi.assign(nt, 0.0f);
  s.residual.assign(nt, 0.0f);
  s.exact.assign(nt, 0.0f);
  s.iwet.assign(nt, 1);
  for (int i = 1; i <= nt; ++i)
    s.exact[i] = 1.0f + 0.5f * std::sin(0.7f * static_cast<real>(i)) + 0.01f * static_cast<real>(i);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int j = g.cell2cell(i, k);
      const real diff = 1.0f + 0.25f * static_cast<real>((std::min(i, j) + 3 * std::max(i, j)) % 4);
      real a = diff;
      if (kind == Kind::upwind) {
        const real fout = flow * (1.5f * t.nx(i, k) + 0.7f * t.ny(i, k));
        a += std::max(-fout, 0.0f);
      }
      s.acoef(i, k) = a;
    }
    s.sp[i] = -sink * (1.0f + 0.1f * static_cast<real>(i % 3));
  }
  for (int i = 1; i <= n; ++i) {
    real asum = 0.0f, nbsum = 0.0f;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      asum += s.acoef(i, k);
      nbsum += s.acoef(i, k) * s.exact[g.cell2cell(i, k)];
    }
    s.su[i] = (asum - s.sp[i]) * s.exact[i] - nbsum;
  }
  // Start from zero on the active cells, the boundary values on the ghosts.
  for (int i = n + 1; i <= nt; ++i) s.phi[i] = s.exact[i];
  return s;
}

/// Solution of the unrelaxed system by Gaussian elimination in double precision.
inline std::vector<double> direct_solve(const GridRecord& g, const TestSystem& s) {
  const int n = g.ncells;
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0), b(static_cast<std::size_t>(n), 0.0);
  auto A = [&](int i, int j) -> double& { return a[static_cast<std::size_t>(i - 1) * n + (j - 1)]; };
  for (int i = 1; i <= n; ++i) {
    double asum = 0.0;
    b[static_cast<std::size_t>(i - 1)] = s.su[i];
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int j = g.cell2cell(i, k);
      asum += s.acoef(i, k);
      if (j <= n)
        A(i, j) -= s.acoef(i, k);
      else
        b[static_cast<std::size_t>(i - 1)] += static_cast<double>(s.acoef(i, k)) * s.phi[j];
    }
    A(i, i) += asum - s.sp[i];
  }
  for (int c = 1; c <= n; ++c) {
    int piv = c;
    for (int r = c + 1; r <= n; ++r)
      if (std::fabs(A(r, c)) > std::fabs(A(piv, c))) piv = r;
    if (piv != c) {
      for (int j = 1; j <= n; ++j) std::swap(A(c, j), A(piv, j));
      std::swap(b[static_cast<std::size_t>(c - 1)], b[static_cast<std::size_t>(piv - 1)]);
    }
    for (int r = c + 1; r <= n; ++r) {
      const double f = A(r, c) / A(c, c);
      if (f == 0.0) continue;
      for (int j = c; j <= n; ++j) A(r, j) -= f * A(c, j);
      b[static_cast<std::size_t>(r - 1)] -= f * b[static_cast<std::size_t>(c - 1)];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  for (int r = n; r >= 1; --r) {
    double t = b[static_cast<std::size_t>(r - 1)];
    for (int j = r + 1; j <= n; ++j) t -= A(r, j) * x[static_cast<std::size_t>(j - 1)];
    x[static_cast<std::size_t>(r - 1)] = t / A(r, r);
  }
  return x;
}

/// Relative 2-norm error of the active entries of phi against x.
inline double rel_error(const CellField<real>& phi, const std::vector<double>& x) {
  double e = 0.0, s = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double d = phi[static_cast<int>(i) + 1] - x[i];
    e += d * d;
    s += x[i] * x[i];
  }
  return std::sqrt(e / std::max(s, 1e-300));
}

/// Iteration counts the hydrodynamic set-up gives each solver for equations 1..5.
inline void default_iters(SolverRecord& s) {
  static const int table[9][5] = {{40, 10, 10, 10, 10}, {100, 30, 30, 15, 15},
                                  {80, 20, 20, 15, 15}, {15, 5, 5, 5, 5},
                                  {20, 5, 5, 3, 3},     {20, 5, 5, 3, 3},
                                  {30, 7, 7, 5, 5},     {30, 7, 7, 5, 5},
                                  {30, 7, 7, 5, 5}};
  const int t = static_cast<int>(s.solver_type);
  for (int e = 1; e <= 5; ++e) {
    s.solver_iters[e] = table[t][e - 1];
    s.solver_iters_base[e] = table[t][e - 1];
  }
}

/// A diagnostics record writing to string streams (no diagnostics file).
struct QuietDiag : testsupport::TestConsole {
  QuietDiag() : TestConsole("\n\n\n") {}
};

}  // namespace qel::solvertest
