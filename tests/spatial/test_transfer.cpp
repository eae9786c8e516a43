// Tests of the cell, face and node transfers: face weights on Cartesian, telescoping and
// mesh grids, node weights, every face method with wet and dry sides, the skewness and
// joint-cell corrections, and the node/cell transfers.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "spatial/choices.h"
#include "spatial/transfer.h"
#include "spatial_test_util.h"

namespace qel {
namespace {

using spatialtest::face_to;
using spatialtest::GridCase;
using spatialtest::kTwoTriangles;

// Builds small grids, either through GridCase or by hand in telescoping_grid, and compares
// interpolation weights and transferred values with known numbers. A face weight f belongs to the
// neighbour, so the linear face value is (1 - f) * phi[i] + f * phi[nb]. The transfer tests
// combine those weights with a wet flag per cell, and many outputs start from a marker such as -77
// so that an unwritten entry shows. Numbering starts at 1, active cells come before ghosts, and a
// shared face has one slot on either side, linked by kback.
constexpr double kTol = 1e-5;

// One coarse cell (2 m x 2 m, cell 1) with two 1 m cells on its east side (2 south of
// 3), as the telescoping reader leaves it: faces in slot order N, E, E, S, W for the
// coarse cell, N, E, S, W for the small ones, whole ghosts 4..10 behind the open faces.
void telescoping_grid(Model& m) {
  // The sizes come first because the arrays and the two geometry calls at the end depend on them.
  // Of the ten cells only 1 to 3 are active; 4 to 10 are ghosts.
  GridRecord& g = m.grid;
  g.igridtype = GridType::telescoping;
  g.ncells = 3;
  g.ncells_total = 10;
  g.ncells_full = 3;
  g.nmaxfaces = 6;
  g.nmaxfaces_dir = 4;
  struct Cell {
    real x, y, d;
  };
  // Entry 0 is a filler that lets the index equal the cell number. A ghost has the size of the
  // cell it borders: ghost 4 is 2 m wide and sits 2 m north of cell 1.
  const Cell cell[11] = {{0, 0, 0},      {1, 1, 2},      {2.5f, 0.5f, 1}, {2.5f, 1.5f, 1},
                         {1, 3, 2},      {1, -1, 2},     {-1, 1, 2},      {3.5f, 0.5f, 1},
                         {2.5f, -0.5f, 1}, {2.5f, 2.5f, 1}, {3.5f, 1.5f, 1}};
  g.x.assign(10, 0.0f);
  g.y.assign(10, 0.0f);
  g.dxcell.assign(10, 0.0f);
  g.dycell.assign(10, 0.0f);
  g.zb.assign(10, 0.0f);
  for (int i = 1; i <= 10; ++i) {
    g.x[i] = cell[i].x;
    g.y[i] = cell[i].y;
    g.dxcell[i] = g.dycell[i] = cell[i].d;
  }
  g.full_id.assign(10, 0);
  for (int i = 1; i <= 3; ++i) g.full_id[i] = i;
  g.ncface.assign(10, 4);
  g.cell2cell.assign(10, 6, 0);
  g.idirface.assign(10, 6, 0);
  // Links one face slot to its neighbour. Only a ghost gets its back link here, in the slot
  // numbered by the opposite direction; between active cells each side needs its own call, or the
  // link would run one way.
  auto face = [&](int i, int k, int nb, int dir) {
    g.cell2cell(i, k) = nb;
    g.idirface(i, k) = dir;
    if (nb > 3) g.cell2cell(nb, face_opposite(dir)) = i;
  };
  // With two east faces in cell 1, slot and direction part ways: south is slot 4 but direction 3,
  // west is slot 5 but direction 4. Tests therefore look up joint faces with face_to.
  g.ncface[1] = 5;
  face(1, 1, 4, 1), face(1, 2, 2, 2), face(1, 3, 3, 2), face(1, 4, 5, 3), face(1, 5, 6, 4);
  face(2, 1, 3, 1), face(2, 2, 7, 2), face(2, 3, 8, 3), face(2, 4, 1, 4);
  face(3, 1, 9, 1), face(3, 2, 10, 2), face(3, 3, 2, 3), face(3, 4, 1, 4);
  // The geometry must exist before the coefficients, because the face list built with them carries
  // the grid's face lengths and centre distances.
  grid_cart_geometry(g, m.diag);
  interp_coef_init(m.grid, m.interp);
}

TEST(FaceWeights, CartesianGridsWeighTheCellWidths) {
  {
    SCOPED_TRACE("uniform cells");
    GridCase c;
    c.cart({0, 1, 2, 3}, {0, 1, 2, 3});
    const GridRecord& g = c.m.grid;
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(c.m.interp.fintp(i, k), 0.5f) << i << " " << k;
  }
  {
    SCOPED_TRACE("a column twice as wide");
    GridCase c;
    c.cart({0, 1, 3}, {0, 1});
    const GridRecord& g = c.m.grid;
    ASSERT_EQ(g.ncells_simple, 2);  // the heights match across the east-west face
    // The weight is the cell's own distance to the face over the sum of both distances: 0.5 / (0.5
    // + 1) = 1/3 from the narrow cell, 1 / 1.5 = 2/3 from the wide one. A ghost is as large as its
    // cell, which gives 0.5.
    EXPECT_NEAR(c.m.interp.fintp(1, 2), 1.0 / 3.0, kTol);  // east face of the narrow cell
    EXPECT_NEAR(c.m.interp.fintp(2, 4), 2.0 / 3.0, kTol);  // west face of the wide cell
    EXPECT_NEAR(c.m.interp.fintp(1, 1), 0.5, kTol);        // north face toward its ghost
  }
}

TEST(FaceWeights, TelescopingCellsWeighTheirSizesAcrossJointFaces) {
  GridCase c;
  telescoping_grid(c.m);
  const GridRecord& g = c.m.grid;
  const FaceField<real>& f = c.m.interp.fintp;
  // The small cells count as joint too, since each has a face on the coarse cell.
  ASSERT_EQ(g.ncells_joint, 3);
  for (int small : {2, 3}) {
    SCOPED_TRACE("small cell " + std::to_string(small));
    // The coarse centre is 1 m from the joint face and the small one 0.5 m, so the weights are 1 /
    // 1.5 and 0.5 / 1.5. Cells 2 and 3 are equal in size and share their common face evenly.
    EXPECT_NEAR(f(1, face_to(g, 1, small)), 2.0 / 3.0, kTol);
    EXPECT_NEAR(f(small, face_to(g, small, 1)), 1.0 / 3.0, kTol);
  }
  EXPECT_NEAR(f(2, face_to(g, 2, 3)), 0.5, kTol);
  EXPECT_NEAR(f(3, face_to(g, 3, 2)), 0.5, kTol);
}

TEST(FaceWeights, MeshFacesShareTheNormalDistanceAndSumToOne) {
  GridCase c;
  // An irregular mesh: a quadrilateral and three triangles of different shapes.
  c.mesh(
      "E4Q 1 1 2 5 4\nE3T 2 2 3 5\nE3T 3 4 5 6\nE3T 4 5 3 6\n"
      "ND 1 0 0 1\nND 2 2 0 1\nND 3 3.5 0.5 1\nND 4 0 1.5 1\nND 5 1.8 1.2 1\nND 6 1 3 1\n");
  const GridRecord& g = c.m.grid;
  const FaceField<real>& f = c.m.interp.fintp;
  int faces = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      // kb is the slot of the same face as seen from nb. It must be valid for ghosts too, because
      // boundary faces are visited here as well.
      const int nb = g.cell2cell(i, k), kb = g.kback(i, k);
      const double a = std::hypot(grid_rnx(g, i, k), grid_rny(g, i, k));
      const double b = std::hypot(grid_rnx(g, nb, kb), grid_rny(g, nb, kb));
      EXPECT_NEAR(f(i, k), a / (a + b), kTol);
      EXPECT_NEAR(f(i, k) + f(nb, kb), 1.0, 1e-6);
      ++faces;
    }
  // One quadrilateral and three triangles have 4 + 3 * 3 = 13 face slots. The four inner faces are
  // visited from both sides and the five boundary faces once; the count also proves that the loop
  // did run.
  EXPECT_EQ(faces, 13);

  GridCase sq;
  sq.mesh(kTwoTriangles);
  EXPECT_NEAR(sq.m.interp.fintp(1, 3), 0.5, kTol);
  EXPECT_NEAR(sq.m.interp.fintp(2, 1), 0.5, kTol);
}

TEST(FaceWeights, QuadrilateralMeshWeighsLikeTheCartesianGrid) {
  const std::vector<double> xe = {0, 1, 3, 4.5}, ye = {0, 1, 2, 4};
  GridCase cart;
  cart.cart(xe, ye);
  std::string text;
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      // There are four nodes per row, so the cell at i = 1, j = 1 is number 5 with south-west node
      // 6 and corners 6, 7, 11, 10, counterclockwise. Cells are numbered row by row from the
      // south, which has to match cart for the comparison by cell number below.
      const int sw = j * 4 + i + 1;
      text += "E4Q " + std::to_string(j * 3 + i + 1) + " " + std::to_string(sw) + " " +
              std::to_string(sw + 1) + " " + std::to_string(sw + 5) + " " + std::to_string(sw + 4) + "\n";
    }
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i)
      text += "ND " + std::to_string(j * 4 + i + 1) + " " + std::to_string(xe[i]) + " " +
              std::to_string(ye[j]) + " 1\n";
  GridCase mesh;
  mesh.mesh(text);
  const int dir[5] = {0, 3, 2, 1, 4};  // quadrilateral face (S, E, N, W) -> Cartesian face
  for (int i = 1; i <= 9; ++i)
    for (int k = 1; k <= 4; ++k)
      EXPECT_NEAR(mesh.m.interp.fintp(i, k), cart.m.interp.fintp(i, dir[k]), kTol) << i << " " << k;
}

// The owned-face list names every face with a neighbour once, at its owner, with the
// owner's weight and the grid's face length and centre distance, bit for bit.
void expect_owned_faces_as_grid(const Model& m) {
  const GridRecord& g = m.grid;
  const OwnedFaceList& fl = m.interp.faces;
  ASSERT_EQ(fl.ds.size(), fl.nfaces);
  ASSERT_EQ(fl.dn.size(), fl.nfaces);
  // The tally covers ghosts as well, since a boundary face also marks the slot on its ghost's
  // side.
  FaceField<int> seen(g.ncells_total, g.nmaxfaces, 0);
  // The entries owned by cell i run from first[i] up to, but not including, first[i + 1], so first
  // needs a closing entry after the last active cell.
  for (int i = 1; i <= g.ncells; ++i)
    for (int j = fl.first[i]; j < fl.first[i + 1]; ++j) {
      // pos is a flat index counted from 0, while cells and faces count from 1. With six slots per
      // cell, face 3 of cell 2 is stored as 8, and 8 - 6 + 1 gives 3 back.
      const int k = fl.pos[j] - (i - 1) * g.nmaxfaces + 1;
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      ASSERT_GE(k, 1);
      ASSERT_LE(k, g.ncface[i]);
      EXPECT_EQ(fl.nb[j], g.cell2cell(i, k));
      // Comparing bits is stricter than ==: 0.0 and -0.0 differ here, so the list has to hold the
      // very value the grid functions return and not one computed in another order.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(fl.w[j]), std::bit_cast<std::uint32_t>(m.interp.fintp(i, k)));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(fl.ds[j]), std::bit_cast<std::uint32_t>(grid_ds(g, i, k)));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(fl.dn[j]), std::bit_cast<std::uint32_t>(grid_dn(g, i, k)));
      ++seen(i, k);
      // Marking the neighbour's slot as well is what exposes a double listing: a face listed by
      // both of its cells would reach 2 in both slots, and a forgotten one would stay at 0.
      const int kb = g.kback(i, k);
      if (kb >= 1) ++seen(fl.nb[j], kb);
    }
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k)
      if (g.cell2cell(i, k) >= 1) {
        EXPECT_EQ(seen(i, k), 1) << "cell " << i << " face " << k;
      }
}

TEST(OwnedFaces, EveryFaceOnceWithTheGridsGeometry) {
  {
    SCOPED_TRACE("Cartesian grid of uneven sizes");
    GridCase c;
    c.cart({0, 1, 3, 4.5}, {0, 1.3, 2, 4.1});
    expect_owned_faces_as_grid(c.m);
  }
  {
    SCOPED_TRACE("telescoping grid");
    GridCase c;
    telescoping_grid(c.m);
    expect_owned_faces_as_grid(c.m);
  }
  {
    SCOPED_TRACE("mesh");
    GridCase c;
    c.mesh("E4Q 1 1 2 5 4\nE3T 2 2 3 5\nE3T 3 4 5 6\nE3T 4 5 3 6\n"
           "ND 1 0 0 1\nND 2 2 0 1\nND 3 3.5 0.5 1\nND 4 0 1.5 1\nND 5 1.8 1.2 1\nND 6 1 3 1\n");
    expect_owned_faces_as_grid(c.m);
  }
}

TEST(NodeWeights, InverseAreaWeightsOfTheActiveCells) {
  // Two quadrilaterals of areas 1 and 2 side by side, and node 7 that no cell uses.
  GridCase c;
  c.mesh("E4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\n"
         "ND 1 0 0 1\nND 2 1 0 1\nND 3 3 0 1\nND 4 0 1 1\nND 5 1 1 1\nND 6 3 1 1\nND 7 9 9 1\n");
  const GridRecord& g = c.m.grid;
  const Array2<real>& w = c.m.interp.node_wgt;
  ASSERT_EQ(w.size1(), 7);
  ASSERT_EQ(w.size2(), 8);
  // Node 7 is left out because its weights add up to 0, not 1.
  for (int n = 1; n <= 6; ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    double sum = 0;
    for (int j = 1; j <= 8; ++j) {
      // Slots past nncell are treated as cell 0, so unused slots and ghosts go through the same
      // check for zero weight.
      const int cell = j <= g.nncell[n] ? g.node2cell(n, j) : 0;
      if (cell == 0 || cell > g.ncells) {
        EXPECT_EQ(w(n, j), 0.0f);
      }
      sum += w(n, j);
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
  }
  // Node 2 lies on both cells: weights 2/3 (area 1) and 1/3 (area 2).
  ASSERT_EQ(g.node2cell(2, 1), 1);
  ASSERT_EQ(g.node2cell(2, 2), 2);
  // The inverse areas are 1 and 1/2 with sum 3/2, hence 1 / 1.5 = 2/3 for the small cell and 0.5 /
  // 1.5 = 1/3 for the large one.
  EXPECT_NEAR(w(2, 1), 2.0 / 3.0, 1e-6);
  EXPECT_NEAR(w(2, 2), 1.0 / 3.0, 1e-6);
  // Node 1 has one cell and two ghosts.
  EXPECT_FLOAT_EQ(w(1, 1), 1.0f);
  // Node 7 has no cell: zero weights, not 0/0.
  for (int j = 1; j <= 8; ++j) EXPECT_EQ(w(7, j), 0.0f);

  GridCase quads;
  quads.mesh("E4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\nE4Q 3 4 5 8 7\nE4Q 4 5 6 9 8\n"
             "ND 1 0 0 1\nND 2 1 0 1\nND 3 2 0 1\nND 4 0 1 1\nND 5 1 1 1\nND 6 2 1 1\n"
             "ND 7 0 2 1\nND 8 1 2 1\nND 9 2 2 1\n");
  // Node 5 is the inner node of the 2 x 2 block, so its four entries are the four unit cells, with
  // no ghost among them.
  ASSERT_EQ(quads.m.grid.nncell[5], 4);
  for (int j = 1; j <= 4; ++j) EXPECT_FLOAT_EQ(quads.m.interp.node_wgt(5, j), 0.25f);
}

TEST(NodeTransfers, CellToNodeWeighsWetCellsAndMarksDryNodes) {
  GridCase c;
  c.mesh("E4Q 1 1 2 5 4\nE4Q 2 2 3 6 5\n"
         "ND 1 0 0 1\nND 2 1 0 1\nND 3 3 0 1\nND 4 0 1 1\nND 5 1 1 1\nND 6 3 1 1\nND 7 9 9 1\n");
  const GridRecord& g = c.m.grid;
  // Ghosts hold values far from those of the active cells, so even a small ghost weight would push
  // a node value out of tolerance.
  CellField<real> src(g.ncells_total, 100.0f), v(g.ncells_total, -50.0f);
  src[1] = 3.0f;
  src[2] = 6.0f;
  v[1] = 1.0f;
  v[2] = 4.0f;
  CellField<int> iwet(g.ncells_total, 1);
  Array1<real> dst(g.nnodes, 0.0f);
  Array2<real> dv(g.nnodes, 2, 0.0f);

  interp_cell_to_node_scalar(g, c.m.interp, iwet, src, dst, DryCells::keep);
  EXPECT_NEAR(dst[2], 2.0 / 3.0 * 3 + 1.0 / 3.0 * 6, 1e-5);  // ghosts weigh nothing
  EXPECT_NEAR(dst[1], 3.0, 1e-5);
  EXPECT_EQ(dst[7], 0.0f);
  interp_cell_to_node_scalar(g, c.m.interp, iwet, src, dst, DryCells::null);
  EXPECT_NEAR(dst[2], 4.0, 1e-5);
  // A node without any cell has no weight to divide by: it gets the marker -999 under
  // DryCells::null, but reads 0 under DryCells::keep.
  EXPECT_EQ(dst[7], -999.0f);

  iwet[2] = 0;
  interp_cell_to_node_scalar(g, c.m.interp, iwet, src, dst, DryCells::null);
  // The remaining weight is scaled back to one: (2/3 * 3) / (2/3) = 3. Without that division node
  // 2 would read 2.
  EXPECT_NEAR(dst[2], 3.0, 1e-5);  // the wet cell alone
  EXPECT_EQ(dst[3], -999.0f);      // only the dry cell
  interp_cell_to_node_scalar(g, c.m.interp, iwet, src, dst, DryCells::keep);
  EXPECT_NEAR(dst[3], 6.0, 1e-5);  // keeping dry cells takes their values too

  interp_cell_to_node_vector(g, c.m.interp, iwet, src, v, dv, DryCells::null);
  EXPECT_NEAR(dv(2, 1), 3.0, 1e-5);
  EXPECT_NEAR(dv(2, 2), 1.0, 1e-5);
  EXPECT_EQ(dv(3, 1), -999.0f);
  EXPECT_EQ(dv(3, 2), -999.0f);
  interp_cell_to_node_vector(g, c.m.interp, iwet, src, v, dv, DryCells::keep);
  // Cell 2 is still dry, yet it counts again under keep: 2/3 * 3 + 1/3 * 6 = 4 for the first
  // component and 2/3 * 1 + 1/3 * 4 = 2 for the second.
  EXPECT_NEAR(dv(2, 1), 4.0, 1e-5);
  EXPECT_NEAR(dv(2, 2), 2.0, 1e-5);
  EXPECT_NEAR(dv(3, 2), 4.0, 1e-5);
}

TEST(NodeTransfers, NodeToCellIsTheMeanOfTheCorners) {
  GridCase c;
  c.mesh(kTwoTriangles);
  const GridRecord& g = c.m.grid;
  Array1<real> node(4);
  // Powers of two give every set of corners its own sum, so a wrong corner cannot go unnoticed: 1
  // + 2 + 4 = 7 for cell 1 and 1 + 4 + 8 = 13 for cell 2.
  node[1] = 1, node[2] = 2, node[3] = 4, node[4] = 8;
  CellField<real> cell(g.ncells_total, -7.0f);
  interp_node_to_cell(g, node, cell);
  EXPECT_NEAR(cell[1], 7.0 / 3.0, 1e-6);
  EXPECT_NEAR(cell[2], 13.0 / 3.0, 1e-6);
  EXPECT_EQ(cell[3], -7.0f);  // ghosts are not set

  Array2<real> xy(4, 2);
  // The second component is the negated first, so mixing up the columns would flip a sign.
  for (int n = 1; n <= 4; ++n) xy(n, 1) = node[n], xy(n, 2) = -node[n];
  CellField<real> u(g.ncells_total, 5.0f), v(g.ncells_total, 5.0f);
  interp_node_to_cell_vector(g, xy, u, v);
  EXPECT_NEAR(u[1], 7.0 / 3.0, 1e-6);
  EXPECT_NEAR(v[2], -13.0 / 3.0, 1e-6);
}

// The shared face of the two-triangle square (weight 0.5), phi 1 in cell 1 and 3 in
// cell 2, for every method and wet state.
TEST(CellToFace, MethodsOnAFaceBetweenWetAndDryCells) {
  GridCase c;
  c.mesh(kTwoTriangles);
  const GridRecord& g = c.m.grid;
  CellField<real> phi(g.ncells_total, 5.0f);
  phi[1] = 1.0f;
  phi[2] = 3.0f;
  CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
  gx[1] = -18.0f;  // extrapolates cell 1 to 4 at the shared face
  gx[2] = 18.0f;   // and cell 2 to 6
  // With both cells wet, the gradient method would average 4 and 6 to 5, but the expected 3 is the
  // larger cell value, so the result is limited. With one wet cell its extrapolation stands
  // unlimited (4 or 6), and with none the linear value 2 returns. Between two active cells
  // inner_ghost equals linear.
  struct Case {
    FaceMethod method;
    int wet1, wet2;
    real face;
  } cases[] = {
      {FaceMethod::linear, 1, 1, 2},      {FaceMethod::linear, 1, 0, 2},
      {FaceMethod::linear, 0, 1, 2},      {FaceMethod::linear, 0, 0, 2},
      {FaceMethod::wet_side, 1, 1, 2},    {FaceMethod::wet_side, 1, 0, 1},
      {FaceMethod::wet_side, 0, 1, 3},    {FaceMethod::wet_side, 0, 0, 2},
      {FaceMethod::inner_ghost, 1, 1, 2}, {FaceMethod::inner_ghost, 1, 0, 2},
      {FaceMethod::inner_ghost, 0, 1, 2}, {FaceMethod::inner_ghost, 0, 0, 2},
      {FaceMethod::wet_only, 1, 1, 2},    {FaceMethod::wet_only, 1, 0, 0},
      {FaceMethod::wet_only, 0, 1, 0},    {FaceMethod::wet_only, 0, 0, 0},
      {FaceMethod::gradient, 1, 1, 3},    {FaceMethod::gradient, 1, 0, 4},
      {FaceMethod::gradient, 0, 1, 6},    {FaceMethod::gradient, 0, 0, 2},
  };
  // Every method has a row and a case.
  for (const auto& r : face_methods)
    EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [&](const Case& k) { return k.method == r.value; }))
        << r.label;
  for (const Case& k : cases) {
    SCOPED_TRACE("method " + std::string(choice_label(face_methods, k.method)) + " wet " + std::to_string(k.wet1) +
                 std::to_string(k.wet2));
    CellField<int> iwet(g.ncells_total, 1);
    iwet[1] = k.wet1;
    iwet[2] = k.wet2;
    FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
    // The false switches off the correction of linear values, not the gradients themselves:
    // FaceMethod::gradient still reads gx and gy.
    interp_cell_to_face(g, c.m.interp, iwet, false, phi, k.method, phif, &gx, &gy);
    EXPECT_NEAR(phif(1, 3), k.face, kTol);
    EXPECT_EQ(phif(1, 3), phif(2, 1));
  }
}

TEST(CellToFace, InnerValueTowardADryGhost) {
  GridCase c;
  c.mesh(kTwoTriangles);
  const GridRecord& g = c.m.grid;
  const int gh = g.cell2cell(1, 1);
  CellField<real> phi(g.ncells_total, 5.0f);
  phi[1] = 1.0f;
  struct Case {
    int wet_cell, wet_ghost;
    real face;
  } cases[] = {{1, 1, 3}, {1, 0, 1}, {0, 0, 1}, {0, 1, 3}};
  // Only the ghost's state decides. A wet ghost gives the linear value 0.5 * 1 + 0.5 * 5 = 3 even
  // beside a dry cell, and a dry ghost gives the cell's own 1.
  for (const Case& k : cases) {
    SCOPED_TRACE("wet " + std::to_string(k.wet_cell) + std::to_string(k.wet_ghost));
    CellField<int> iwet(g.ncells_total, 1);
    iwet[1] = k.wet_cell;
    iwet[gh] = k.wet_ghost;
    FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
    interp_cell_to_face(g, c.m.interp, iwet, true, phi, FaceMethod::inner_ghost, phif);
    EXPECT_NEAR(phif(1, 1), k.face, kTol);
    EXPECT_EQ(phif(gh, 1), phif(1, 1));
  }
}

TEST(CellToFace, SkewnessCorrectionOnAMeshFace) {
  // Face 1 of cell 1 (to its ghost): weight 0.5, tangential offsets (-1/6, 0) and (1/6, 0).
  GridCase c;
  c.mesh(kTwoTriangles);
  const GridRecord& g = c.m.grid;
  const int gh = g.cell2cell(1, 1);
  CellField<real> phi(g.ncells_total, 2.0f);
  phi[1] = 1.0f;
  phi[gh] = 3.0f;
  // The linear value is 2. With both wet, gx1 = 6 adds 0.5 * 6 * (-1/6) = -0.5, giving 1.5; gx1 =
  // 60 adds -5, and -3 is raised to the lower cell value 1. The one-sided results are limited as
  // well: 1 + 6 * (-1/6) = 0 becomes 1, and 3 + 3 * 1/3 = 4 becomes 3.
  struct Case {
    const char* name;
    int wet_cell, wet_ghost;
    real gx1;
    real face;
  } cases[] = {
      {"both wet", 1, 1, 6, 1.5f},
      {"both wet, clipped to the cell values", 1, 1, 60, 1.0f},
      {"only the cell wet: its extrapolation", 1, 0, 6, 1.0f},
      {"only the ghost wet: its extrapolation", 0, 1, 6, 3.0f},
      {"neither wet: unchanged", 0, 0, 6, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
    gx[1] = k.gx1;
    gy[gh] = 3.0f;  // ghost extrapolation: 3 * ry = 3 * 1/3
    CellField<int> iwet(g.ncells_total, 1);
    iwet[1] = k.wet_cell;
    iwet[gh] = k.wet_ghost;
    FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
    interp_cell_to_face(g, c.m.interp, iwet, true, phi, FaceMethod::linear, phif, &gx, &gy);
    EXPECT_NEAR(phif(1, 1), k.face, kTol);
    EXPECT_EQ(phif(gh, 1), phif(1, 1));
  }
}

TEST(CellToFace, JointCellCorrectionAlongTheFace) {
  GridCase c;
  telescoping_grid(c.m);
  const GridRecord& g = c.m.grid;
  const int k = face_to(g, 1, 2), kb = face_to(g, 2, 1);
  // Only the coarse cell's face centre is off its centre along the face.
  ASSERT_NEAR(grid_rpy(g, 1, k), -0.5, kTol);
  ASSERT_EQ(grid_rpy(g, 2, kb), 0.0f);
  CellField<real> phi(g.ncells_total, 0.0f);
  phi[2] = 3.0f;  // linear value (1/3) 0 + (2/3) 3 = 2
  CellField<int> iwet(g.ncells_total, 0);  // wetness does not enter
  // The coarse cell has weight 1/3 and offset -0.5, so a slope of 2 adds 1/3 * 2 * (-0.5) = -1/3
  // to the linear 2, giving 5/3. A slope of 30 adds -5, and the result -3 is limited to the lower
  // cell value 0.
  for (auto [gy1, face] : {std::pair{2.0f, 5.0f / 3.0f}, std::pair{30.0f, 0.0f}}) {
    SCOPED_TRACE("dphidy " + std::to_string(gy1));
    CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
    gy[1] = gy1;
    FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
    interp_cell_to_face(g, c.m.interp, iwet, true, phi, FaceMethod::linear, phif, &gx, &gy);
    EXPECT_NEAR(phif(1, k), face, kTol);
    EXPECT_EQ(phif(2, kb), phif(1, k));
    // The same gradients are passed again with the switch off, which must bring back the
    // uncorrected value.
    interp_cell_to_face(g, c.m.interp, iwet, false, phi, FaceMethod::linear, phif, &gx, &gy);
    EXPECT_NEAR(phif(1, k), 2.0, kTol);
  }
}

TEST(CellToFace, LinearValuesOnEveryFaceWithoutCorrection) {
  GridCase mesh, cart, tel;
  mesh.mesh("E4Q 1 1 2 5 4\nE3T 2 2 3 5\nE3T 3 4 5 6\nE3T 4 5 3 6\n"
            "ND 1 0 0 1\nND 2 2 0 1\nND 3 3.5 0.5 1\nND 4 0 1.5 1\nND 5 1.8 1.2 1\nND 6 1 3 1\n");
  cart.cart({0, 1, 3, 4}, {0, 2, 3});
  telescoping_grid(tel.m);
  for (GridCase* c : {&mesh, &cart, &tel}) {
    const GridRecord& g = c->m.grid;
    CellField<real> phi(g.ncells_total), gx(g.ncells_total, 1.0f), gy(g.ncells_total, 1.0f);
    // The values repeat and jump instead of rising steadily (1, 4, 2, 2, 4, 1, 0, ...), so a wrong
    // neighbour is likely to show.
    for (int i = 1; i <= g.ncells_total; ++i) phi[i] = static_cast<real>(i * i % 7);
    CellField<int> iwet(g.ncells_total, 1);
    // One dry cell confirms that the linear method pays no attention to wetness.
    iwet[1] = 0;
    for (bool with_grads : {false, true}) {
      FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
      // Off switch with gradients, or on switch without them: no correction either way.
      interp_cell_to_face(g, c->m.interp, iwet, !with_grads, phi, FaceMethod::linear, phif,
                          with_grads ? &gx : nullptr, with_grads ? &gy : nullptr);
      for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface[i]; ++k) {
          const int nb = g.cell2cell(i, k);
          const real f = c->m.interp.fintp(i, k);
          EXPECT_FLOAT_EQ(phif(i, k), (1 - f) * phi[i] + f * phi[nb]) << i << " " << k;
          EXPECT_EQ(phif(nb, g.kback(i, k)), phif(i, k));
        }
    }
  }
}

TEST(CellToFace, UnknownMethodLeavesTheFacesUntouched) {
  GridCase c;
  c.mesh(kTwoTriangles);
  const GridRecord& g = c.m.grid;
  CellField<real> phi(g.ncells_total, 1.0f);
  CellField<int> iwet(g.ncells_total, 1);
  // A value outside the enumeration (only a cast makes one).
  for (int method : {-2, 4, 7}) {
    FaceField<real> phif(g.ncells_total, g.nmaxfaces, -77.0f);
    interp_cell_to_face(g, c.m.interp, iwet, true, phi, static_cast<FaceMethod>(method), phif);
    // The check spans ghosts and unused slots too, so a stray write anywhere in the field is
    // caught.
    for (int i = 1; i <= g.ncells_total; ++i)
      for (int k = 1; k <= g.nmaxfaces; ++k) ASSERT_EQ(phif(i, k), -77.0f) << method;
  }
}

}  // namespace
}  // namespace qel
