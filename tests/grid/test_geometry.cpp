// Geometry of Cartesian and telescoping grids: closure and area invariants, face
// symmetry, face ownership, simple/joint split, global coordinates, projection texts
// and the stops on broken grids.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "grid_test_util.h"

namespace qel {
namespace {

using test::QuietModel;
using test::TeleBuilder;

// Checks every invariant the solvers rely on; `domain` is the total active area (m^2).
void check_invariants(const GridRecord& g, double domain) {
  const int n = g.ncells;
  double total = 0.0;
  std::map<std::pair<int, int>, int> owned;  // (cell, face) -> times owned
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    double sx = 0.0, sy = 0.0, rn = 0.0, scale = 0.0;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      sx += grid_ds(g, i, k) * grid_fnx(g, i, k);
      sy += grid_ds(g, i, k) * grid_fny(g, i, k);
      rn += 0.5 * grid_ds(g, i, k) * (grid_rx(g, i, k) * grid_fnx(g, i, k) + grid_ry(g, i, k) * grid_fny(g, i, k));
      scale += grid_ds(g, i, k);
      EXPECT_FLOAT_EQ(grid_dsx(g, i, k), grid_ds(g, i, k) * grid_fnx(g, i, k));
      EXPECT_FLOAT_EQ(grid_dsxy(g, i, k), grid_ds(g, i, k) / grid_dn(g, i, k));
      EXPECT_FLOAT_EQ(grid_rnx(g, i, k) + grid_rpx(g, i, k), grid_rx(g, i, k));
      EXPECT_FLOAT_EQ(grid_rny(g, i, k) + grid_rpy(g, i, k), grid_ry(g, i, k));
      EXPECT_FLOAT_EQ(grid_rpx(g, i, k) * grid_fnx(g, i, k) + grid_rpy(g, i, k) * grid_fny(g, i, k), 0.0f);
      // With an axis for the normal the split of (rx, ry) is exact: the normal part is
      // the axis component, the rest lies along the face.
      const bool ew = grid_fnx(g, i, k) != 0.0f;
      EXPECT_EQ(grid_rect_rnx(g, i, k), ew ? grid_rx(g, i, k) : 0.0f);
      EXPECT_EQ(grid_rect_rpx(g, i, k), ew ? 0.0f : grid_rx(g, i, k));
      EXPECT_EQ(grid_rect_rny(g, i, k), ew ? 0.0f : grid_ry(g, i, k));
      EXPECT_EQ(grid_rect_rpy(g, i, k), ew ? grid_ry(g, i, k) : 0.0f);

      const int nb = g.cell2cell(i, k);
      const int kb = g.kback(i, k);
      ASSERT_GE(nb, 1);
      if (nb <= n) {
        // An interior face seen from both sides.
        ASSERT_GE(kb, 1);
        EXPECT_EQ(g.cell2cell(nb, kb), i);
        EXPECT_FLOAT_EQ(grid_ds(g, nb, kb), grid_ds(g, i, k));
        EXPECT_FLOAT_EQ(grid_dn(g, nb, kb), grid_dn(g, i, k));
        EXPECT_FLOAT_EQ(grid_fnx(g, nb, kb), -grid_fnx(g, i, k));
        EXPECT_FLOAT_EQ(grid_fny(g, nb, kb), -grid_fny(g, i, k));
      } else {
        // A ghost links back across the opposite direction.
        EXPECT_EQ(kb, face_opposite(g.idirface(i, k)));
        EXPECT_EQ(g.cell2cell(nb, kb), i);
      }
    }
    EXPECT_NEAR(sx, 0.0, 1e-6 * scale);
    EXPECT_NEAR(sy, 0.0, 1e-6 * scale);
    EXPECT_NEAR(rn, g.areap[i], 1e-6 * g.areap[i]);
    EXPECT_FLOAT_EQ(g.areap[i], g.dxcell[i] * g.dycell[i]);
    total += g.areap[i];
    EXPECT_EQ(g.nxface[i] + g.nyface[i], g.nxyface[i]);
    for (int j = 1; j <= g.nxyface[i]; ++j) ++owned[{i, g.kxyface(i, j)}];
  }
  EXPECT_NEAR(total, domain, 1e-6 * domain);

  // Each face owned exactly once, by one of its two cells.
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      int times = owned[{i, k}];
      if (nb <= n) times += owned[{nb, g.kback(i, k)}];
      EXPECT_EQ(times, 1) << "cell " << i << " face " << k;
    }
  }
  // Ghost cells own nothing.
  for (int i = n + 1; i <= g.ncells_total; ++i) EXPECT_EQ(g.nxyface[i], 0);
}

int owned_faces(const GridRecord& g) {
  int s = 0;
  for (int i = 1; i <= g.ncells; ++i) s += g.nxyface[i];
  return s;
}

struct CartCase {
  std::string name;
  std::vector<float> dx, dy;
  std::vector<int> active;
};

TEST(CartGeometry, InvariantsOnSeveralGrids) {
  const std::vector<CartCase> cases = {
      {"3x3 uniform", {10, 10, 10}, {10, 10, 10}, {}},
      {"1x1 row of 4", {10, 10, 10, 10}, {5}, {}},
      {"varied widths 4x3", {10, 20, 30, 15}, {5, 12.5f, 7}, {}},
      {"single column", {3}, {1, 2, 3, 4, 5}, {}},
      {"holes 5x4", {10, 11, 12, 13, 14}, {8, 9, 10, 11},
       {1, 1, 1, 1, 1,  //
        1, 0, 1, 0, 1,  //
        1, 1, 1, 1, 1,  //
        0, 1, 1, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    GridRecord& g = q.m.grid;
    test::set_cart_input(g, c.dx, c.dy, c.active);
    double domain = 0.0;
    for (int j = 0; j < g.nrow; ++j)
      for (int i = 0; i < g.ncol; ++i)
        if (c.active.empty() || c.active[static_cast<std::size_t>(i + j * g.ncol)] > 0)
          domain += double(c.dx[static_cast<std::size_t>(i)]) * c.dy[static_cast<std::size_t>(j)];
    build_cart_grid(g, q.m.diag);
    grid_cart_geometry(g, q.m.diag);
    check_invariants(g, domain);
    if (c.active.empty()) {
      const int nx = g.ncol, ny = g.nrow;
      EXPECT_EQ(owned_faces(g), nx * (ny + 1) + ny * (nx + 1));
      int nxs = 0, nys = 0;
      for (int i = 1; i <= g.ncells; ++i) nxs += g.nxface[i], nys += g.nyface[i];
      EXPECT_EQ(nxs, (nx + 1) * ny);
      EXPECT_EQ(nys, nx * (ny + 1));
    }
  }
}

// Coarse 20 m cells A (SW), B (SE), C (NW) and four 10 m cells in the NE quadrant of a
// 40 m square; with `drop_f2` the SE fine cell is missing, so B's north side is split
// between F1 and a half-size ghost.
void build_refined(GridRecord& g, bool drop_f2) {
  TeleBuilder b;
  const int A = b.cell(10, 10, 20, 20), B = b.cell(30, 10, 20, 20), C = b.cell(10, 30, 20, 20);
  const int F1 = b.cell(25, 25, 10, 10);
  const int F2 = drop_f2 ? 0 : b.cell(35, 25, 10, 10);
  const int F3 = b.cell(25, 35, 10, 10), F4 = b.cell(35, 35, 10, 10);
  // A: N C, E B, S ghost, W ghost.
  b.face(A, 1, C), b.face(A, 2, B), b.ghost(A, 3), b.ghost(A, 4);
  // B: N1 F1 (west half), N2 F2 (east half), E ghost, S ghost, W A.
  b.face(B, 1, F1);
  if (drop_f2) b.ghost(B, 1, +1);
  else b.face(B, 1, F2);
  b.ghost(B, 2), b.ghost(B, 3), b.face(B, 4, A);
  // C: N ghost, E1 F3 (north half), E2 F1 (south half), S A, W ghost.
  b.ghost(C, 1), b.face(C, 2, F3), b.face(C, 2, F1), b.face(C, 3, A), b.ghost(C, 4);
  // F1: N F3, E F2 (or ghost), S B, W C.
  b.face(F1, 1, F3);
  if (drop_f2) b.ghost(F1, 2);
  else b.face(F1, 2, F2);
  b.face(F1, 3, B), b.face(F1, 4, C);
  if (!drop_f2) b.face(F2, 1, F4), b.ghost(F2, 2), b.face(F2, 3, B), b.face(F2, 4, F1);
  b.ghost(F3, 1), b.face(F3, 2, F4), b.face(F3, 3, F1), b.face(F3, 4, C);
  b.ghost(F4, 1), b.ghost(F4, 2);
  if (drop_f2) b.ghost(F4, 3);
  else b.face(F4, 3, F2);
  b.face(F4, 4, F3);
  b.build(g);
}

TEST(CartGeometry, InvariantsOnRefinedGrids) {
  for (bool drop_f2 : {false, true}) {
    SCOPED_TRACE(drop_f2 ? "half ghost beside a fine cell" : "complete refinement");
    QuietModel q;
    GridRecord& g = q.m.grid;
    build_refined(g, drop_f2);
    grid_cart_geometry(g, q.m.diag);
    check_invariants(g, drop_f2 ? 1500.0 : 1600.0);
    // B, C and the fine cells beside them (F1, F2, F3) meet a neighbour of twice their
    // size; A and F4 see only equals and ghosts.
    EXPECT_EQ(g.ncells_joint, drop_f2 ? 4 : 5);
  }
}

// The face geometry of a rectangular grid as the grid set-up filled it face by face: on
// the faces 1..ncface of the active cells, 0 on every other entry. Along the face the face
// centre lies level with the centre of the shorter of the two cells.
struct FilledFaces {
  FaceField<real> fnx, fny, ds, dn, rx, ry;
  explicit FilledFaces(const GridRecord& g) {
    for (FaceField<real>* a : {&fnx, &fny, &ds, &dn, &rx, &ry}) a->assign(g.ncells_total, g.nmaxfaces, 0.0f);
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface[i]; ++k) {
        const int nb = g.cell2cell(i, k);
        const int dir = g.idirface(i, k);
        ds(i, k) = (dir == 1 || dir == 3) ? std::min(g.dxcell[i], g.dxcell[nb])
                                          : std::min(g.dycell[i], g.dycell[nb]);
        if (dir == 1 || dir == 3) {
          fnx(i, k) = 0.0f;
          fny(i, k) = face_sign(dir);
          dn(i, k) = std::fabs(g.y[nb] - g.y[i]);
          rx(i, k) = g.dxcell[nb] < g.dxcell[i] ? g.x[nb] - g.x[i] : 0.0f;
          ry(i, k) = face_sign(dir) * 0.5f * g.dycell[i];
        } else {
          fnx(i, k) = face_sign(dir);
          fny(i, k) = 0.0f;
          dn(i, k) = std::fabs(g.x[nb] - g.x[i]);
          rx(i, k) = face_sign(dir) * 0.5f * g.dxcell[i];
          ry(i, k) = g.dycell[nb] < g.dycell[i] ? g.y[nb] - g.y[i] : 0.0f;
        }
      }
  }
};

std::uint32_t bits(real v) { return std::bit_cast<std::uint32_t>(v); }

// Every (cell, face) entry, ghosts and faces past ncface included, formed with the same bits
// the filled arrays held; the grid itself holds none of them.
void expect_formed_as_filled(const GridRecord& g) {
  EXPECT_FALSE(grid_holds_faces(g));
  for (const FaceField<real>* a : {&g.fnx, &g.fny, &g.ds, &g.dn, &g.rx, &g.ry}) EXPECT_EQ(a->size1(), 0);
  const FilledFaces f(g);
  int ghosts = 0;
  for (int i = 1; i <= g.ncells_total; ++i) {
    ghosts += i > g.ncells;
    for (int k = 1; k <= g.nmaxfaces; ++k) {
      SCOPED_TRACE("cell " + std::to_string(i) + " face " + std::to_string(k));
      EXPECT_EQ(bits(grid_fnx(g, i, k)), bits(f.fnx(i, k)));
      EXPECT_EQ(bits(grid_fny(g, i, k)), bits(f.fny(i, k)));
      EXPECT_EQ(bits(grid_ds(g, i, k)), bits(f.ds(i, k)));
      EXPECT_EQ(bits(grid_dn(g, i, k)), bits(f.dn(i, k)));
      EXPECT_EQ(bits(grid_rx(g, i, k)), bits(f.rx(i, k)));
      EXPECT_EQ(bits(grid_ry(g, i, k)), bits(f.ry(i, k)));
      // The step loops' forms agree with the accessors.
      const RectFaceGeometry geo{g};
      const int p = (i - 1) * g.nmaxfaces + (k - 1), nb = g.cell2cell(i, k);
      EXPECT_EQ(bits(geo.ds(i, k)), bits(f.ds(i, k)));
      EXPECT_EQ(bits(geo.ds_at(i, nb, p)), bits(f.ds(i, k)));
      EXPECT_EQ(bits(geo.dn_at(i, nb, p)), bits(f.dn(i, k)));
      EXPECT_EQ(bits(geo.fnx_at(i, nb, p)), bits(f.fnx(i, k)));
      EXPECT_EQ(bits(geo.fny_at(i, nb, p)), bits(f.fny(i, k)));
      EXPECT_EQ(bits(geo.rx_at(i, nb, p)), bits(f.rx(i, k)));
      EXPECT_EQ(bits(geo.ry_at(i, nb, p)), bits(f.ry(i, k)));
      // On a Cartesian grid the active cells' form with face k as direction k.
      if (grid_cart_faces(g) && i <= g.ncells) {
        const CartFaceGeometry cart{g};
        EXPECT_EQ(bits(cart.fnx(i, k)), bits(f.fnx(i, k)));
        EXPECT_EQ(bits(cart.fny(i, k)), bits(f.fny(i, k)));
        EXPECT_EQ(bits(cart.ds(i, k)), bits(f.ds(i, k)));
        EXPECT_EQ(bits(cart.dn(i, k)), bits(f.dn(i, k)));
        EXPECT_EQ(bits(cart.rx(i, k)), bits(f.rx(i, k)));
        EXPECT_EQ(bits(cart.ry(i, k)), bits(f.ry(i, k)));
      }
      if (i <= g.ncells && k <= g.ncface[i]) {
        EXPECT_EQ(bits(grid_dsx(g, i, k)), bits(f.fnx(i, k) * f.ds(i, k)));
        EXPECT_EQ(bits(grid_dsxy(g, i, k)), bits(f.ds(i, k) / f.dn(i, k)));
      }
    }
  }
  EXPECT_GT(ghosts, 0);
}

TEST(CartGeometry, FormedFacesHaveTheBitsOfTheFilledOnes) {
  {
    SCOPED_TRACE("Cartesian grid with holes and uneven sizes");
    QuietModel q;
    GridRecord& g = q.m.grid;
    test::set_cart_input(g, {10.3f, 11.7f, 12.1f, 13.9f, 0.7f}, {8.1f, 9.3f, 10.0f, 1.1f},
                         {1, 1, 1, 1, 1,  //
                          1, 0, 1, 0, 1,  //
                          1, 1, 1, 1, 1,  //
                          0, 1, 1, 1, 0});
    build_cart_grid(g, q.m.diag);
    grid_cart_geometry(g, q.m.diag);
    EXPECT_TRUE(grid_cart_faces(g));
    expect_formed_as_filled(g);
  }
  for (bool drop_f2 : {false, true}) {
    SCOPED_TRACE(drop_f2 ? "telescoping grid with a half ghost" : "telescoping grid");
    QuietModel q;
    GridRecord& g = q.m.grid;
    build_refined(g, drop_f2);
    grid_cart_geometry(g, q.m.diag);
    EXPECT_GT(g.ncells_joint, 0);
    expect_formed_as_filled(g);
  }
}

TEST(CartGeometry, CoarseCellWithTwoFineEastNeighbours) {
  // A 20 m cell with two 10 m cells on its east side.
  QuietModel q;
  GridRecord& g = q.m.grid;
  TeleBuilder b;
  const int big = b.cell(10, 10, 20, 20), ne = b.cell(25, 15, 10, 10), se = b.cell(25, 5, 10, 10);
  b.ghost(big, 1), b.face(big, 2, ne), b.face(big, 2, se), b.ghost(big, 3), b.ghost(big, 4);
  b.ghost(ne, 1), b.ghost(ne, 2), b.face(ne, 3, se), b.face(ne, 4, big);
  b.face(se, 1, ne), b.ghost(se, 2), b.ghost(se, 3), b.face(se, 4, big);
  b.build(g);
  grid_cart_geometry(g, q.m.diag);
  EXPECT_EQ(g.ncells_joint, 3);
  EXPECT_EQ(g.ncells_simple, 0);
  for (int k : {2, 3}) {
    SCOPED_TRACE("east face " + std::to_string(k));
    EXPECT_FLOAT_EQ(grid_ds(g, big, k), 10.0f);
    EXPECT_FLOAT_EQ(grid_dn(g, big, k), 15.0f);
    EXPECT_FLOAT_EQ(grid_rx(g, big, k), 10.0f);
  }
  EXPECT_FLOAT_EQ(grid_ry(g, big, 2), 5.0f);
  EXPECT_FLOAT_EQ(grid_ry(g, big, 3), -5.0f);
  EXPECT_FLOAT_EQ(grid_ds(g, ne, 4), 10.0f);
  // The small cell's face is the whole of its west side, straight across from its centre:
  // its vector reaches its own face centre and has no part along the face. The offset
  // between the two centres belongs to the coarse cell, whose face is half its side.
  for (int c : {ne, se}) {
    SCOPED_TRACE("small cell " + std::to_string(c));
    EXPECT_EQ(grid_ry(g, c, 4), 0.0f);
    EXPECT_FLOAT_EQ(grid_rnx(g, c, 4), -5.0f);
    EXPECT_FLOAT_EQ(grid_rpx(g, c, 4), 0.0f);
    EXPECT_EQ(grid_rpy(g, c, 4), 0.0f);
  }
  EXPECT_FLOAT_EQ(grid_rpy(g, big, 2), 5.0f);
  EXPECT_EQ(g.kback(big, 2), 4);
  EXPECT_EQ(g.kback(ne, 4), 2);
  EXPECT_EQ(g.kback(se, 4), 3);
  check_invariants(g, 600.0);
}

TEST(CartGeometry, TwoCellsSideBySide) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  test::set_cart_input(g, {10, 10}, {20});
  build_cart_grid(g, q.m.diag);
  grid_cart_geometry(g, q.m.diag);
  // Cell 1, east face toward cell 2.
  EXPECT_EQ(g.kback(1, 2), 4);
  EXPECT_FLOAT_EQ(grid_ds(g, 1, 2), 20.0f);
  EXPECT_FLOAT_EQ(grid_dn(g, 1, 2), 10.0f);
  EXPECT_FLOAT_EQ(grid_centre_distance(g, 1, 2), 10.0f);
  EXPECT_FLOAT_EQ(grid_rx(g, 1, 2), 5.0f);
  EXPECT_FLOAT_EQ(grid_ry(g, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(grid_dsxy(g, 1, 2), 2.0f);
  EXPECT_FLOAT_EQ(grid_fnx(g, 1, 2), 1.0f);
  EXPECT_FLOAT_EQ(grid_rnx(g, 1, 2), 5.0f);
  EXPECT_FLOAT_EQ(grid_rpx(g, 1, 2), 0.0f);
  EXPECT_FLOAT_EQ(grid_rpy(g, 1, 2), 0.0f);
  // Cell 1, north face toward its ghost.
  EXPECT_EQ(g.kback(1, 1), 3);
  EXPECT_FLOAT_EQ(grid_ds(g, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(grid_dn(g, 1, 1), 20.0f);
  EXPECT_FLOAT_EQ(grid_ry(g, 1, 1), 10.0f);
  EXPECT_FLOAT_EQ(grid_dsxy(g, 1, 1), 0.5f);
  // Ownership: cell 1 all four faces, cell 2 all but its west face.
  EXPECT_EQ(g.nxyface[1], 4);
  EXPECT_EQ(g.nxface[1], 2);
  EXPECT_EQ(g.kxface(1, 1), 2);
  EXPECT_EQ(g.kxface(1, 2), 4);
  EXPECT_EQ(g.nyface[1], 2);
  EXPECT_EQ(g.kyface(1, 1), 1);
  EXPECT_EQ(g.kyface(1, 2), 3);
  EXPECT_EQ(g.nxyface[2], 3);
  EXPECT_EQ(g.kxyface(2, 1), 1);
  EXPECT_EQ(g.kxyface(2, 2), 2);
  EXPECT_EQ(g.kxyface(2, 3), 3);
  EXPECT_EQ(g.nxface[2], 1);
  EXPECT_EQ(g.nyface[2], 2);
  EXPECT_EQ(g.ncells_simple, 2);
  EXPECT_EQ(g.ncells_joint, 0);
  EXPECT_FLOAT_EQ(g.areap_avg, 200.0f);
  EXPECT_FLOAT_EQ(g.areap_min, 200.0f);
  EXPECT_EQ(g.dzbx.size(), g.ncells_total);
}

TEST(CartGeometry, SimpleOrJointBySizeRatio) {
  struct Case {
    float south, north;
    bool joint;
  };
  // Two cells across a north face; the ratio of their widths decides (strictly beyond 1.2).
  const std::vector<Case> cases = {{12.0f, 10.0f, false}, {10.0f, 12.0f, false}, {12.5f, 10.0f, true},
                                    {10.0f, 8.0f, true},   {10.0f, 10.0f, false}, {8.0f, 10.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.south) + " vs " + std::to_string(c.north));
    QuietModel q;
    GridRecord& g = q.m.grid;
    TeleBuilder b;
    const int s = b.cell(0, 0, c.south, 10), nn = b.cell(0, 10, c.north, 10);
    b.face(s, 1, nn), b.ghost(s, 2), b.ghost(s, 3), b.ghost(s, 4);
    b.ghost(nn, 1), b.ghost(nn, 2), b.face(nn, 3, s), b.ghost(nn, 4);
    b.build(g);
    grid_cart_geometry(g, q.m.diag);
    EXPECT_EQ(g.ncells_joint, c.joint ? 2 : 0);
    EXPECT_EQ(g.ncells_simple, c.joint ? 0 : 2);
    EXPECT_EQ(g.id_joint.size() + g.id_simple.size(), 2);
  }
}

TEST(CartGeometry, SimpleAndJointListsInCellOrder) {
  {
    // On a Cartesian grid the sizes along every face match, whatever the column widths.
    QuietModel q;
    GridRecord& g = q.m.grid;
    test::set_cart_input(g, {10, 10, 30}, {10, 50});
    build_cart_grid(g, q.m.diag);
    grid_cart_geometry(g, q.m.diag);
    EXPECT_EQ(g.ncells_simple, 6);
    EXPECT_EQ(g.ncells_joint, 0);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.id_simple[i], i);
  }
  QuietModel q;
  GridRecord& g = q.m.grid;
  build_refined(g, false);  // cells A, B, C, F1, F2, F3, F4
  grid_cart_geometry(g, q.m.diag);
  ASSERT_EQ(g.ncells_simple, 2);
  ASSERT_EQ(g.ncells_joint, 5);
  EXPECT_EQ(g.id_simple[1], 1);
  EXPECT_EQ(g.id_simple[2], 7);
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(g.id_joint[j], j + 1);
}

TEST(CartGeometry, GlobalCoordinatesRotateAboutTheOrigin) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  TeleBuilder b;
  const int e = b.cell(10, 0, 10, 10), nn = b.cell(0, 10, 10, 10);
  for (int c : {e, nn}) b.ghost(c, 1), b.ghost(c, 2), b.ghost(c, 3), b.ghost(c, 4);
  b.build(g);
  g.grid_angle = 90.0f;
  g.grid_xorigin = 1000.0f;
  g.grid_yorigin = 2000.0f;
  grid_cart_geometry(g, q.m.diag);
  ASSERT_TRUE(g.global_centres);
  EXPECT_FLOAT_EQ(grid_x_global(g, e), 1000.0f);
  EXPECT_FLOAT_EQ(grid_y_global(g, e), 2010.0f);
  EXPECT_FLOAT_EQ(grid_x_global(g, nn), 990.0f);
  EXPECT_FLOAT_EQ(grid_y_global(g, nn), 2000.0f);
}

TEST(CartGeometry, ProjectionTexts) {
  ProjRecord p;
  EXPECT_EQ(proj_text_horizontal(p), "\"LOCAL, LOCAL, ZONE    0, METERS\"");
  EXPECT_EQ(proj_text_vertical(p), "\"LOCAL, METERS\"");
  p.hdatum = HorizDatum::nad83;
  p.hsystem = HorizSystem::utm;
  p.hzone = 17;
  p.vdatum = 7;
  p.vunits = 1;
  EXPECT_EQ(proj_text_horizontal(p), "\"NAD83, UTM, ZONE   17, METERS\"");
  EXPECT_EQ(proj_text_vertical(p), "\"NAVD88, FEET\"");

  QuietModel q;
  test::set_cart_input(q.m.grid, {10, 10}, {10});
  q.m.grid.grid_proj = p;
  build_cart_grid(q.m.grid, q.m.diag);
  grid_cart_geometry(q.m.grid, q.m.diag);
  EXPECT_EQ(q.m.grid.proj_text[1], "\"NAD83, UTM, ZONE   17, METERS\"");
  EXPECT_EQ(q.m.grid.proj_text[2], "\"NAVD88, FEET\"");
}

// Runs the geometry on a grid that must stop and returns the console text.
std::string stop_text(const std::function<void(GridRecord&)>& make) {
  QuietModel q;
  make(q.m.grid);
  EXPECT_THROW(grid_cart_geometry(q.m.grid, q.m.diag), RunStop);
  return q.out.str();
}

TEST(CartGeometry, StopsOnBrokenGrids) {
  // Horizontal units other than metres.
  std::string out = stop_text([](GridRecord& g) {
    test::set_cart_input(g, {10, 10}, {10});
    QuietModel tmp;
    build_cart_grid(g, tmp.m.diag);
    g.grid_proj.hunits = HorizUnits::feet;
  });
  EXPECT_NE(out.find("ERROR: Input horizontal units must be meters\n"), std::string::npos) << out;

  // A neighbour that does not list the cell back.
  out = stop_text([](GridRecord& g) {
    TeleBuilder b;
    const int a = b.cell(5, 5, 10, 10), c = b.cell(15, 5, 10, 10);
    b.ghost(a, 1), b.face(a, 2, c), b.ghost(a, 3), b.ghost(a, 4);
    b.ghost(c, 1), b.ghost(c, 2), b.ghost(c, 3), b.ghost(c, 4);
    b.build(g);
  });
  EXPECT_NE(out.find("ERROR: Problem is calculating backwards cell to cell connectivity\n"), std::string::npos)
      << out;

  // No active cells: stops before the mean area divides by the count.
  out = stop_text([](GridRecord& g) {
    test::set_cart_input(g, {10}, {10}, {0});
    QuietModel tmp;
    build_cart_grid(g, tmp.m.diag);
  });
  EXPECT_NE(out.find("ERROR: Grid has no active cells"), std::string::npos) << out;
}

TEST(CartGeometry, ZeroWidthNamesCellFaceAndNeighbour) {
  // A zero-width cell: the first failing face is cell 1's north face toward its ghost,
  // whose own number is shown, marked as a ghost.
  std::string out = stop_text([](GridRecord& g) {
    TeleBuilder b;
    const int a = b.cell(5, 5, 0, 10), c = b.cell(15, 5, 10, 10);
    b.ghost(a, 1), b.face(a, 2, c), b.ghost(a, 3), b.ghost(a, 4);
    b.ghost(c, 1), b.ghost(c, 2), b.ghost(c, 3), b.face(c, 4, a);
    b.build(g);
    g.full_id[1] = 7;
  });
  EXPECT_NE(out.find("ERROR: Problem in calculating cell face length at:\n"
                     "  Cell:           7\n"
                     "  Face:           1\n"
                     "  Neighbor:           3 (ghost cell)\n"),
            std::string::npos)
      << out;

  // Between two active cells the neighbour's full-grid number is shown.
  out = stop_text([](GridRecord& g) {
    test::set_cart_input(g, {10, 10, 10}, {10, 10});
    QuietModel tmp;
    build_cart_grid(g, tmp.m.diag);
    g.dxcell[5] = 0.0f;  // column 2 of row 2; cell 2 meets it first, across its north face
  });
  EXPECT_NE(out.find("  Cell:           2\n  Face:           1\n  Neighbor:           5\n"), std::string::npos)
      << out;
}

}  // namespace
}  // namespace qel
