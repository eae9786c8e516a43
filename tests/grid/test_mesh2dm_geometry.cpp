// Tests of the unstructured grid geometry: known metrics of small meshes, ghost mirror
// images, owned faces, the extended stencil, refusals of degenerate cells, the "_geo.txt"
// dump and agreement with the Cartesian geometry of the same rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "core/diag.h"
#include "grid/polygon.h"
#include "mesh_case.h"

namespace qel {
namespace {

using meshtest::MeshCase;
using meshtest::mesh_text;
using meshtest::Node;

constexpr double kTol = 2e-6;

std::string golden(const std::string& name) {
  std::ifstream f(std::string(QEL_TEST_DATA) + "/" + name);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Triangular lattice of side a: nodes p(i, j) = a (i + j/2, j sqrt(3)/2) for
// i, j = lo..hi, each rhombus split into two equilateral triangles.
struct Lattice {
  int lo, hi;
  double a;
  std::vector<Node> nodes;
  std::vector<std::vector<int>> cells;

  Lattice(int lo_, int hi_, double a_) : lo(lo_), hi(hi_), a(a_) {
    for (int j = lo; j <= hi; ++j)
      for (int i = lo; i <= hi; ++i) nodes.push_back({a * (i + 0.5 * j), a * j * std::sqrt(3.0) / 2.0, 1.0});
    for (int j = lo; j < hi; ++j)
      for (int i = lo; i < hi; ++i) {
        cells.push_back({id(i, j), id(i + 1, j), id(i, j + 1)});
        cells.push_back({id(i + 1, j), id(i + 1, j + 1), id(i, j + 1)});
      }
  }
  int id(int i, int j) const { return (j - lo) * (hi - lo + 1) + (i - lo) + 1; }

  // Splits the edge p-q at its midpoint: each of its two triangles becomes two, which
  // adds one cell around the corner opposite the edge.
  void split(int p, int q) {
    nodes.push_back({0.5 * (nodes[p - 1].x + nodes[q - 1].x), 0.5 * (nodes[p - 1].y + nodes[q - 1].y), 1.0});
    const int mid = static_cast<int>(nodes.size());
    std::vector<std::vector<int>> out;
    for (const auto& t : cells) {
      int k = 0;
      for (; k < 3; ++k)
        if ((t[k] == p && t[(k + 1) % 3] == q) || (t[k] == q && t[(k + 1) % 3] == p)) break;
      if (k == 3) {
        out.push_back(t);
        continue;
      }
      const int u = t[k], v = t[(k + 1) % 3], x = t[(k + 2) % 3];
      out.push_back({x, u, mid});
      out.push_back({x, mid, v});
    }
    cells = out;
  }
};

TEST(Mesh2dmGeometry, TwoTrianglesHaveTheirKnownMetrics) {
  MeshCase c;
  c.build(meshtest::kTwoTriangles);
  const GridRecord& g = c.m.grid;
  const double s2 = std::sqrt(2.0);
  EXPECT_NEAR(g.areap[1], 0.5, kTol);
  EXPECT_NEAR(g.x[1], 2.0 / 3.0, kTol);
  EXPECT_NEAR(g.y[1], 1.0 / 3.0, kTol);
  // Face 1 of cell 1, node 1 to node 2.
  EXPECT_NEAR(g.fnx(1, 1), 0.0, kTol);
  EXPECT_NEAR(g.fny(1, 1), -1.0, kTol);
  EXPECT_NEAR(g.ds(1, 1), 1.0, kTol);
  EXPECT_NEAR(g.rx(1, 1), -1.0 / 6.0, kTol);
  EXPECT_NEAR(g.ry(1, 1), -1.0 / 3.0, kTol);
  EXPECT_NEAR(grid_rnx(g, 1, 1), 0.0, kTol);
  EXPECT_NEAR(grid_rny(g, 1, 1), -1.0 / 3.0, kTol);
  EXPECT_NEAR(grid_rpx(g, 1, 1), -1.0 / 6.0, kTol);
  EXPECT_NEAR(grid_rpy(g, 1, 1), 0.0, kTol);
  // Face 3 of cell 1, node 3 to node 1, shared with cell 2.
  EXPECT_NEAR(g.fnx(1, 3), -1.0 / s2, kTol);
  EXPECT_NEAR(g.fny(1, 3), 1.0 / s2, kTol);
  EXPECT_NEAR(g.ds(1, 3), s2, kTol);
  EXPECT_NEAR(grid_rpx(g, 1, 3), 0.0, kTol);
  EXPECT_NEAR(grid_rpy(g, 1, 3), 0.0, kTol);
  for (auto [i, k] : {std::pair{1, 3}, std::pair{2, 1}}) {
    SCOPED_TRACE("shared face seen from cell " + std::to_string(i));
    EXPECT_NEAR(g.dn(i, k), s2 / 3.0, kTol);
    EXPECT_NEAR(grid_centre_distance(g, i, k), s2 / 3.0, kTol);
    EXPECT_NEAR(grid_dsxy(g, i, k), 3.0, 4 * kTol);
  }
  // The ghost behind face 1 of cell 1.
  const int gh = g.cell2cell(1, 1);
  EXPECT_NEAR(g.x[gh], 2.0 / 3.0, kTol);
  EXPECT_NEAR(g.y[gh], -1.0 / 3.0, kTol);
  EXPECT_NEAR(g.areap[gh], 0.5, kTol);
  EXPECT_NEAR(g.fnx(gh, 1), 0.0, kTol);
  EXPECT_NEAR(g.fny(gh, 1), 1.0, kTol);
  EXPECT_NEAR(g.rx(gh, 1), -1.0 / 6.0, kTol);
  EXPECT_NEAR(g.ry(gh, 1), 1.0 / 3.0, kTol);
  EXPECT_NEAR(grid_rnx(g, gh, 1), 0.0, kTol);
  EXPECT_NEAR(grid_rny(g, gh, 1), 1.0 / 3.0, kTol);
  EXPECT_NEAR(grid_rpx(g, gh, 1), 1.0 / 6.0, kTol);
  EXPECT_NEAR(grid_rpy(g, gh, 1), 0.0, kTol);
  EXPECT_NEAR(g.dn(gh, 1), 2.0 / 3.0, kTol);
  EXPECT_NEAR(g.dn(1, 1), 2.0 / 3.0, kTol);
  EXPECT_NEAR(g.areap_avg, 0.5, kTol);
  EXPECT_NEAR(g.areap_min, 0.5, kTol);
  EXPECT_EQ(g.ncells_poly, 2);
  EXPECT_EQ(g.zbk.size1(), 6);
  EXPECT_EQ(g.dzbx.size(), 6);
}

TEST(Mesh2dmGeometry, BedElevationIsTheMeanOfTheCornerNodes) {
  MeshCase c;
  c.build(mesh_text({{0, 0, 2}, {1, 0, 4}, {0, 1, 6}}, {{1, 2, 3}}));
  const GridRecord& g = c.m.grid;
  ASSERT_EQ(g.ncells_total, 4);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(g.zb[i], -4.0f) << "cell " << i;
}

TEST(Mesh2dmGeometry, EquilateralMeshHasEqualNormalDistancesAndMirroredGhosts) {
  const double a = 2.0;
  Lattice lat(0, 3, a);
  MeshCase c;
  c.build(mesh_text(lat.nodes, lat.cells));
  const GridRecord& g = c.m.grid;
  int interior = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_NEAR(g.areap[i], a * a * std::sqrt(3.0) / 4.0, 1e-5);
    for (int k = 1; k <= g.ncface[i]; ++k) {
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      const int nb = g.cell2cell(i, k);
      EXPECT_NEAR(g.dn(i, k), a / std::sqrt(3.0), 1e-5);
      EXPECT_NEAR(grid_dsxy(g, i, k), std::sqrt(3.0), 1e-5);
      EXPECT_NEAR(grid_rpx(g, i, k), 0.0, 1e-5);
      EXPECT_NEAR(grid_rpy(g, i, k), 0.0, 1e-5);
      if (nb <= g.ncells) {
        ++interior;
        continue;
      }
      // The ghost centre is the cell centre reflected across the face line.
      const int p = g.cell2node(i, k), q = g.cell2node(i, k == g.ncface[i] ? 1 : k + 1);
      const double ux = g.xnode[q] - g.xnode[p], uy = g.ynode[q] - g.ynode[p];
      const double len = std::hypot(ux, uy);
      const double wx = g.x[i] - g.xnode[p], wy = g.y[i] - g.ynode[p];
      const double t = (wx * ux + wy * uy) / (len * len);
      const double fx = g.xnode[p] + t * ux, fy = g.ynode[p] + t * uy;
      EXPECT_NEAR(g.x[nb], 2 * fx - g.x[i], 1e-5);
      EXPECT_NEAR(g.y[nb], 2 * fy - g.y[i], 1e-5);
      EXPECT_NEAR(g.areap[nb], g.areap[i], 1e-6);
    }
  }
  EXPECT_GT(interior, 0);
}

TEST(Mesh2dmGeometry, FormedFaceVectorsAreThoseOfThePolygonGeometry) {
  // Irregular triangles (two split edges) and their ghosts: ds * normal formed from the
  // grid is, bit for bit, the polygon geometry's (reversed on a ghost), and ds / dn the
  // quotient by the two normal parts.
  Lattice lat(0, 3, 1.3);
  lat.split(lat.id(1, 1), lat.id(2, 1));
  lat.split(lat.id(2, 2), lat.id(2, 3));
  MeshCase c;
  c.build(mesh_text(lat.nodes, lat.cells));
  const GridRecord& g = c.m.grid;
  auto bits = [](real v) { return std::bit_cast<std::uint32_t>(v); };
  std::vector<PolygonFace> faces(static_cast<std::size_t>(g.nmaxfaces));
  int ghosts = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    const int n = g.ncface[i];
    std::vector<real> x, y;
    for (int k = 1; k <= n; ++k) {
      x.push_back(g.xnode[g.cell2node(i, k)]);
      y.push_back(g.ynode[g.cell2node(i, k)]);
    }
    real area = 0, xc = 0, yc = 0;
    polygon_cell_geometry(x, y, area, xc, yc, std::span<PolygonFace>(faces.data(), x.size()));
    for (int k = 1; k <= n; ++k) {
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      const PolygonFace& f = faces[static_cast<std::size_t>(k - 1)];
      EXPECT_EQ(bits(grid_dsx(g, i, k)), bits(f.dsx));
      EXPECT_EQ(bits(grid_dsy(g, i, k)), bits(f.dsy));
      const int nb = g.cell2cell(i, k), kb = g.kback(i, k);
      const real dn = std::sqrt(g.rnx(i, k) * g.rnx(i, k) + g.rny(i, k) * g.rny(i, k)) +
                      std::sqrt(g.rnx(nb, kb) * g.rnx(nb, kb) + g.rny(nb, kb) * g.rny(nb, kb));
      EXPECT_EQ(bits(grid_dsxy(g, i, k)), bits(f.ds / dn));
      if (nb <= g.ncells) continue;
      ++ghosts;
      EXPECT_EQ(bits(grid_dsx(g, nb, 1)), bits(-f.dsx));
      EXPECT_EQ(bits(grid_dsy(g, nb, 1)), bits(-f.dsy));
      EXPECT_EQ(bits(grid_dsxy(g, nb, 1)), bits(f.ds / dn));
    }
  }
  EXPECT_EQ(ghosts, g.ncells_total - g.ncells);
}

TEST(Mesh2dmGeometry, EveryFaceIsOwnedOnceByItsLowerActiveCell) {
  Lattice lat(0, 3, 1.0);
  MeshCase c;
  c.build(mesh_text(lat.nodes, lat.cells));
  const GridRecord& g = c.m.grid;
  std::map<std::pair<int, int>, int> owners;  // (cell, face) -> times owned
  for (int i = 1; i <= g.ncells_total; ++i)
    for (int m = 1; m <= g.nxyface[i]; ++m) {
      ASSERT_LE(i, g.ncells) << "a ghost owns a face";
      const int k = g.kxyface(i, m);
      const int nb = g.cell2cell(i, k);
      EXPECT_TRUE(nb > g.ncells || nb > i) << "cell " << i << " owns the face of a lower cell";
      ++owners[{i, k}];
      ++owners[{nb, g.kback(i, k)}];
    }
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) EXPECT_EQ((owners[{i, k}]), 1) << "cell " << i << " face " << k;
}

TEST(Mesh2dmGeometry, ExtendedStencilListsCornerCellsAndStopsAtTwelve) {
  // Three mutually adjacent interior nodes A, B, C, each raised to 8 cells by splitting
  // two edges opposite it; the triangle ABC then meets 5 candidates at each corner.
  Lattice lat(-4, 4, 1.0);
  const int A = lat.id(0, 0), B = lat.id(1, 0), C = lat.id(0, 1);
  lat.split(lat.id(-1, 1), lat.id(-1, 0));
  lat.split(lat.id(-1, 0), lat.id(0, -1));
  lat.split(lat.id(2, -1), lat.id(2, 0));
  lat.split(lat.id(2, 0), lat.id(1, 1));
  lat.split(lat.id(0, 2), lat.id(-1, 2));
  lat.split(lat.id(-1, 2), lat.id(-1, 1));
  int t = 0;
  for (std::size_t i = 0; i < lat.cells.size(); ++i) {
    std::set<int> s(lat.cells[i].begin(), lat.cells[i].end());
    if (s == std::set<int>{A, B, C}) t = static_cast<int>(i) + 1;
  }
  ASSERT_GT(t, 0);

  MeshCase c;
  c.build(mesh_text(lat.nodes, lat.cells));
  const GridRecord& g = c.m.grid;
  for (int p : {A, B, C}) ASSERT_EQ(g.nncell[p], 8) << "node " << p;

  // Expected: corners in the cell's order, cells around each in increasing id, leaving
  // out the cell and its face neighbours.
  std::vector<int> expect;
  for (int j = 1; j <= 3; ++j) {
    const int p = g.cell2node(t, j);
    for (std::size_t q = 0; q < lat.cells.size(); ++q) {
      const int cell = static_cast<int>(q) + 1;
      const auto& corners = lat.cells[q];
      if (cell == t || std::find(corners.begin(), corners.end(), p) == corners.end()) continue;
      int shared = 0;
      for (int n : corners) shared += (n == A || n == B || n == C);
      if (shared == 1) expect.push_back(cell);
    }
  }
  ASSERT_EQ(expect.size(), 15u);
  expect.resize(12);
  ASSERT_EQ(g.nstencil_ext[t], 12);
  for (int j = 1; j <= 12; ++j) EXPECT_EQ(g.stencil_ext(t, j), expect[static_cast<std::size_t>(j - 1)]) << j;

  const std::string out = c.out.str();
  const std::string warn = "WARNING: Reached limit for extended stencil\n  Cell: " + std::to_string(t) + "\n";
  const auto first = out.find(warn);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.find(warn, first + 1), std::string::npos) << "warned twice for the cell";

  // A plain interior lattice triangle has 3 candidates at each of its corners.
  Lattice plain(0, 4, 1.0);
  MeshCase c2;
  c2.build(mesh_text(plain.nodes, plain.cells));
  int full = 0;
  for (int i = 1; i <= c2.m.grid.ncells; ++i) full += c2.m.grid.nstencil_ext[i] == 9;
  EXPECT_GT(full, 0);
  EXPECT_EQ(c2.out.str().find("Reached limit"), std::string::npos);
}

TEST(Mesh2dmGeometry, DegenerateCellsStopNamingTheCell) {
  struct Case {
    const char* name;
    std::vector<Node> nodes;
    std::vector<std::vector<int>> cells;
    std::vector<std::string> expect;
  } cases[] = {
      // The reader names a cell of no area first, with its line.
      {"three nodes on a line", {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 1, 1}},
       {{1, 4, 2}, {1, 2, 3}},
       {"ERROR: Invalid element in 2dm file: ",
        "  Line 3: E3T 2 1 2 3 1\n  The element's corner at node 1 lies on a line with its neighbours\n"}},
      // The reader names it first, with its line: a node given twice.
      {"a quadrilateral with a repeated corner", {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}},
       {{1, 2, 3, 3}},
       {"ERROR: Invalid element in 2dm file: ", "  Line 2: E4Q 1 1 2 3 3 1\n  The element names node 3 twice\n"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    MeshCase c;
    EXPECT_THROW(
        {
          c.read(mesh_text(k.nodes, k.cells));
          grid_unstruct_geometry(c.m.diag, c.m.grid, c.m.run, c.m.out);
        },
        RunStop);
    for (const auto& e : k.expect) EXPECT_NE(c.out.str().find(e), std::string::npos) << c.out.str();
  }
}

TEST(Mesh2dmGeometry, GeometryDumpHasItsLayout) {
  {
    MeshCase c;
    c.m.out.geometry_output = true;
    c.build(golden("mesh_two_triangles.2dm"));
    const std::string text = c.file_text("mesh_geo.txt");
    EXPECT_EQ(text, golden("mesh_two_triangles_geo.txt"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 6 * 3 + 2 * 3 + 4 * 1);
  }
  {
    MeshCase c;
    c.build(golden("mesh_two_triangles.2dm"));
    EXPECT_FALSE(std::filesystem::exists(c.path("mesh_geo.txt")));
  }
}

TEST(Mesh2dmGeometry, QuadrilateralRectangleMatchesTheCartesianGrid) {
  // 3 x 3 cells with unequal column widths and row heights, as a Cartesian grid and as
  // a 2dm mesh of quadrilaterals numbered the same way (columns fastest).
  const std::vector<double> xe = {0, 1, 3, 4.5}, ye = {0, 1, 2, 4};
  Model cart;
  std::ostringstream sink;
  cart.diag.con.out = &sink;
  GridRecord& gc = cart.grid;
  gc.ncol = 3;
  gc.nrow = 3;
  gc.ncells_full = 9;
  gc.coords_i.assign(3, 0.0f);
  gc.coords_j.assign(3, 0.0f);
  for (int i = 1; i <= 3; ++i) gc.coords_i[i] = static_cast<real>(xe[i]), gc.coords_j[i] = static_cast<real>(ye[i]);
  gc.depth_full.assign(9, 1.0f);
  gc.celltype_full.assign(9, 1);
  build_cart_grid(gc, cart.diag);
  grid_cart_geometry(gc, cart.diag);

  std::vector<Node> nodes;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) nodes.push_back({xe[i], ye[j], 1.0});
  std::vector<std::vector<int>> cells;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const int sw = j * 4 + i + 1;
      cells.push_back({sw, sw + 1, sw + 5, sw + 4});
    }
  MeshCase c;
  c.build(mesh_text(nodes, cells));
  const GridRecord& gu = c.m.grid;

  ASSERT_EQ(gu.ncells, gc.ncells);
  // Quadrilateral face k (south, east, north, west) is Cartesian direction dir[k].
  const int dir[5] = {0, 3, 2, 1, 4};
  for (int i = 1; i <= gc.ncells; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    EXPECT_NEAR(gu.areap[i], gc.areap[i], 1e-5);
    EXPECT_NEAR(gu.x[i], gc.x[i], 1e-5);
    EXPECT_NEAR(gu.y[i], gc.y[i], 1e-5);
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE("face " + std::to_string(k));
      const int d = dir[k];
      ASSERT_EQ(gc.idirface(i, d), d);
      EXPECT_NEAR(gu.fnx(i, k), grid_fnx(gc, i, d), 1e-6);
      EXPECT_NEAR(gu.fny(i, k), grid_fny(gc, i, d), 1e-6);
      EXPECT_NEAR(gu.ds(i, k), grid_ds(gc, i, d), 1e-6);
      EXPECT_NEAR(gu.dn(i, k), grid_dn(gc, i, d), 1e-5);
      EXPECT_NEAR(grid_dsxy(gu, i, k), grid_dsxy(gc, i, d), 1e-5);
      EXPECT_NEAR(gu.rx(i, k), grid_rx(gc, i, d), 1e-6);
      EXPECT_NEAR(gu.ry(i, k), grid_ry(gc, i, d), 1e-6);
      EXPECT_NEAR(grid_rnx(gu, i, k), grid_rnx(gc, i, d), 1e-6);
      EXPECT_NEAR(grid_rny(gu, i, k), grid_rny(gc, i, d), 1e-6);
      EXPECT_NEAR(grid_rpx(gu, i, k), grid_rpx(gc, i, d), 1e-6);
      EXPECT_NEAR(grid_rpy(gu, i, k), grid_rpy(gc, i, d), 1e-6);
      const int nbu = gu.cell2cell(i, k), nbc = gc.cell2cell(i, d);
      if (nbc <= gc.ncells) {
        EXPECT_EQ(nbu, nbc);
      } else {
        EXPECT_GT(nbu, gu.ncells);
      }
    }
  }
  EXPECT_NEAR(gu.areap_avg, gc.areap_avg, 1e-5);
  EXPECT_NEAR(gu.areap_min, gc.areap_min, 1e-6);
}

}  // namespace
}  // namespace qel
