// Cartesian grid build: active numbering, maps, centres, ghost cells and their order,
// bed elevation and the isolated-cell stop.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/cartesian.h"
#include "grid_test_util.h"

namespace qel {
namespace {

using test::QuietModel;

TEST(BuildCartGrid, ThreeByThreeCountsAndGhostOrder) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  test::set_cart_input(g, {10, 10, 10}, {8, 8, 8});
  build_cart_grid(g, q.m.diag);
  EXPECT_EQ(g.ncells, 9);
  EXPECT_EQ(g.ncells_total, 21);
  EXPECT_EQ(g.nmaxfaces, 4);
  EXPECT_EQ(g.nmaxfaces_dir, 2);
  // Cell 1 (south-west corner): ghost 10 across face 3, ghost 11 across face 4.
  EXPECT_EQ(g.cell2cell(1, 1), 4);
  EXPECT_EQ(g.cell2cell(1, 2), 2);
  EXPECT_EQ(g.cell2cell(1, 3), 10);
  EXPECT_EQ(g.cell2cell(1, 4), 11);
  EXPECT_FLOAT_EQ(g.y[10], g.y[1] - 8.0f);
  EXPECT_FLOAT_EQ(g.x[10], g.x[1]);
  EXPECT_FLOAT_EQ(g.x[11], g.x[1] - 10.0f);
  // Cell 2: only its south face is open -> ghost 12.
  EXPECT_EQ(g.cell2cell(2, 3), 12);
  // A ghost: four faces, one back link opposite its face, no directions.
  EXPECT_EQ(g.ncface[10], 4);
  EXPECT_EQ(g.cell2cell(10, 1), 1);
  EXPECT_EQ(g.cell2cell(10, 2), 0);
  EXPECT_EQ(g.cell2cell(10, 3), 0);
  EXPECT_EQ(g.cell2cell(10, 4), 0);
  EXPECT_EQ(g.cell2cell(11, 2), 1);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(g.idirface(10, k), 0);
    EXPECT_EQ(g.idirface(5, k), k);
  }
  EXPECT_EQ(grid_cell_i(g, 10), 0);
  EXPECT_EQ(grid_cell_j(g, 10), 0);
  // The middle cell has no ghost.
  for (int k = 1; k <= 4; ++k) EXPECT_LE(g.cell2cell(5, k), 9);
  EXPECT_TRUE(g.celltype_full.empty());
  EXPECT_TRUE(g.depth_full.empty());
}

TEST(BuildCartGrid, CentresAndSizesFromEdges) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  test::set_cart_input(g, {10, 20, 30}, {4});
  EXPECT_FLOAT_EQ(g.coords_i[3], 60.0f);
  build_cart_grid(g, q.m.diag);
  const float xc[] = {5, 20, 45}, dx[] = {10, 20, 30};
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(g.x[i], xc[i - 1]);
    EXPECT_FLOAT_EQ(g.dxcell[i], dx[i - 1]);
    EXPECT_FLOAT_EQ(g.y[i], 2.0f);
    EXPECT_FLOAT_EQ(g.dycell[i], 4.0f);
  }
  // A single row: every cell has a ghost to the north and one to the south.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_GT(g.cell2cell(i, 1), 3);
    EXPECT_GT(g.cell2cell(i, 3), 3);
  }
  EXPECT_EQ(g.ncells_total, 3 + 8);
}

TEST(BuildCartGrid, InactiveCellsMapsAndBed) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  // 3 x 2; full cell 2 inactive by a negative type.
  test::set_cart_input(g, {10, 10, 10}, {10, 10}, {1, -3, 1, 1, 1, 1}, {4, 1, 2, 3, 5, 6});
  build_cart_grid(g, q.m.diag);
  EXPECT_EQ(g.ncells, 5);
  const std::vector<int> active = {1, 0, 2, 3, 4, 5};
  for (int c = 1; c <= 6; ++c) EXPECT_EQ(g.active_id[c], active[static_cast<std::size_t>(c - 1)]);
  const std::vector<int> full = {1, 3, 4, 5, 6};
  for (int a = 1; a <= 5; ++a) EXPECT_EQ(g.full_id[a], full[static_cast<std::size_t>(a - 1)]);
  EXPECT_FLOAT_EQ(g.zb[1], -4.0f);
  EXPECT_FLOAT_EQ(g.zb[2], -2.0f);
  // Cell 1 (full 1) faces the inactive full cell 2 to the east: a ghost there.
  const int ge = g.cell2cell(1, 2);
  EXPECT_GT(ge, g.ncells);
  EXPECT_FLOAT_EQ(g.zb[ge], g.zb[1]);
  EXPECT_FLOAT_EQ(g.x[ge], 15.0f);
  EXPECT_EQ(g.cell2cell(ge, 4), 1);
  // Active neighbours through the maps: full 1 north is full 4 (active 3).
  EXPECT_EQ(g.cell2cell(1, 1), 3);
  EXPECT_EQ(grid_cell_i(g, 4), 2);
  EXPECT_EQ(grid_cell_j(g, 4), 2);
  // Open faces: active 1 E, S, W; active 2 E, S, W; active 3 N, W; active 4 N, S; active 5 N, E.
  EXPECT_EQ(g.ncells_total, 5 + 3 + 3 + 2 + 2 + 2);
  // A type of 0 is inactive as well.
  QuietModel q0;
  test::set_cart_input(q0.m.grid, {10, 10, 10}, {10, 10}, {1, 0, 1, 1, 1, 1});
  build_cart_grid(q0.m.grid, q0.m.diag);
  EXPECT_EQ(q0.m.grid.active_id[2], 0);
  EXPECT_EQ(q0.m.grid.ncells, 5);
}

TEST(BuildCartGrid, IsolatedCellStops) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  // 3 x 3, only the centre active.
  test::set_cart_input(g, {10, 10, 10}, {10, 10, 10}, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  EXPECT_THROW(build_cart_grid(g, q.m.diag), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Invalid ocean cell at:\ni=     2 j=     2\n"), std::string::npos)
      << q.out.str();
}

TEST(BuildCartGrid, NoActiveCellIsNotAnErrorHere) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  test::set_cart_input(g, {10, 10}, {10}, {0, 0});
  build_cart_grid(g, q.m.diag);
  EXPECT_EQ(g.ncells, 0);
  EXPECT_EQ(g.ncells_total, 0);
}

TEST(BuildCartGrid, InconsistentInputStops) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  test::set_cart_input(g, {10, 10}, {10});
  g.depth_full.assign(1, 0.0f);
  EXPECT_THROW(build_cart_grid(g, q.m.diag), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Grid structure is not understood by this code"), std::string::npos);
}

}  // namespace
}  // namespace qel
