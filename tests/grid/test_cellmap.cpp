// Maps between full-grid and active numbering: cell lists, scalar and vector fields both
// ways on Cartesian and telescoping grids, the wet-flag rule and the stops.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/cartesian.h"
#include "grid/cellmap.h"
#include "grid/telescoping.h"
#include "grid_test_util.h"
#include "core/ftext.h"

namespace qel {
namespace {

using test::QuietModel;

// 3 x 3 cells, the centre (full 5) and the north-east corner (full 9) inactive: full cells
// 1 2 3 4 6 7 8 are active cells 1..7.
void hole_grid(QuietModel& q) {
  test::set_cart_input(q.m.grid, {10, 10, 10}, {10, 10, 10}, {1, 1, 1, 1, 0, 1, 1, 1, 0});
  build_cart_grid(q.m.grid, q.m.diag);
}

// The telescoping grid of the data folder: file cells 1..6 active, 7 inactive.
void tele_grid(QuietModel& q) {
  q.m.grid.tele_file = std::string(QEL_TEST_DATA) + "/tel_six_faces.tel";
  read_tele_grid(q.m.grid, q.m.diag);
}

TEST(CellMap, ScalarRoundTrips) {
  for (bool tele : {false, true}) {
    SCOPED_TRACE(tele ? "telescoping" : "Cartesian");
    QuietModel q;
    tele ? tele_grid(q) : hole_grid(q);
    const GridRecord& g = q.m.grid;
    const int nfull = g.ncells_full;

    // Full -> active -> full: active cells come back unchanged, inactive ones as -999.
    Array1<real> full(nfull);
    for (int c = 1; c <= nfull; ++c) full[c] = 100.0f + static_cast<real>(c);
    CellField<real> act(g.ncells_total, -1.0f);
    map_scal_full2act(g, full, act);
    for (int i = 1; i <= g.ncells; ++i) EXPECT_EQ(act[i], 100.0f + static_cast<real>(g.full_id[i]));
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(act[i], -1.0f) << "ghost " << i;

    Array1<real> back;
    map_scal_act2full(g, act, back, DryCells::keep, CellField<int>());
    ASSERT_EQ(back.size(), nfull);
    for (int c = 1; c <= nfull; ++c)
      EXPECT_EQ(back[c], g.active_id[c] != 0 ? full[c] : -999.0f) << "full cell " << c;
  }
}

TEST(CellMap, WetFlagRule) {
  QuietModel q;
  hole_grid(q);
  const GridRecord& g = q.m.grid;
  CellField<real> act(g.ncells_total), vx(g.ncells_total), vy(g.ncells_total);
  CellField<int> iwet(g.ncells_total, 1);
  for (int i = 1; i <= g.ncells; ++i) {
    act[i] = static_cast<real>(i);
    vx[i] = static_cast<real>(i);
    vy[i] = -static_cast<real>(i);
  }
  iwet[3] = 0;  // active cell 3 = full cell 3 is dry
  struct Case {
    DryCells dry;
    bool dry_written;
  };
  for (const Case& c : {Case{DryCells::keep, true}, Case{DryCells::null, false}}) {
    SCOPED_TRACE(c.dry_written ? "dry cells keep their values" : "dry cells null");
    Array1<real> full(2, 55.0f);  // too short and stale: the map sizes and fills it
    Array2<real> pairs;
    map_scal_act2full(g, act, full, c.dry, iwet);
    map_vec_act2full(g, vx, vy, pairs, c.dry, iwet);
    ASSERT_EQ(full.size(), 9);
    ASSERT_EQ(pairs.size1(), 9);
    ASSERT_EQ(pairs.size2(), 2);
    EXPECT_EQ(full[3], c.dry_written ? 3.0f : -999.0f);
    EXPECT_EQ(pairs(3, 1), c.dry_written ? 3.0f : -999.0f);
    EXPECT_EQ(pairs(3, 2), c.dry_written ? -3.0f : -999.0f);
    EXPECT_EQ(full[4], 4.0f);
    EXPECT_EQ(full[6], 5.0f);  // full 6 is active 5
    EXPECT_EQ(pairs(6, 1), 5.0f);
    EXPECT_EQ(pairs(6, 2), -5.0f);
    for (int c9 : {5, 9}) {
      EXPECT_EQ(full[c9], -999.0f);
      EXPECT_EQ(pairs(c9, 1), -999.0f);
      EXPECT_EQ(pairs(c9, 2), -999.0f);
    }
  }
}

TEST(CellMap, VectorGatherLeavesGhostsAlone) {
  QuietModel q;
  tele_grid(q);
  const GridRecord& g = q.m.grid;
  Array2<real> pairs(g.ncells_full, 2);
  for (int c = 1; c <= g.ncells_full; ++c) {
    pairs(c, 1) = static_cast<real>(c);
    pairs(c, 2) = 10.0f * static_cast<real>(c);
  }
  CellField<real> vx(g.ncells_total, 7.0f), vy(g.ncells_total, 8.0f);
  map_vec_full2act(g, pairs, vx, vy);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(vx[i], static_cast<real>(g.full_id[i]));
    EXPECT_EQ(vy[i], 10.0f * static_cast<real>(g.full_id[i]));
  }
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
    EXPECT_EQ(vx[i], 7.0f);
    EXPECT_EQ(vy[i], 8.0f);
  }
}

TEST(CellMap, CellLists) {
  QuietModel q;
  hole_grid(q);
  std::vector<int> cells = {8, 1, 6};
  map_cells_full2act(q.m.grid, q.m.diag, cells);
  EXPECT_EQ(cells, (std::vector<int>{7, 1, 5}));
  std::vector<int> none;
  map_cells_full2act(q.m.grid, q.m.diag, none);
  EXPECT_TRUE(q.out.str().empty());
}

TEST(CellMap, CellListStops) {
  // An inactive cell, and numbers outside 1..ncells_full (0 included), stop at the first
  // bad entry; the entries before it are already converted.
  for (int bad : {5, 9, 0, -3, 10, 2147483647}) {
    SCOPED_TRACE("cell " + std::to_string(bad));
    QuietModel q;
    hole_grid(q);
    std::vector<int> cells = {8, bad, 4};
    EXPECT_THROW(map_cells_full2act(q.m.grid, q.m.diag, cells), RunStop);
    EXPECT_EQ(cells, (std::vector<int>{7, bad, 4}));
    EXPECT_NE(q.out.str().find("ERROR: Problem mapping cell from full grid to active\n  Cell: " +
                               std::string(ftext::trim_right(ftext::list_field(bad))) +
                               "\n  Check all cell references including cell strings and structures.\n"),
              std::string::npos)
        << q.out.str();
  }
}

}  // namespace
}  // namespace qel
