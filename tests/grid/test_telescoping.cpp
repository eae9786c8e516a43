// Telescoping grid files: numbering, faces in slot order, whole and half ghosts, the
// geometry of refined grids read from files, and the stops on broken files.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/geometry.h"
#include "grid/grid.h"
#include "grid/telescoping.h"
#include "grid_test_util.h"
#include "core/ftext.h"

namespace qel {
namespace {

using test::QuietModel;

// One cell record: centre and size (m), slots N1 N2 E1 E2 S1 S2 W1 W2, depth (m).
struct Rec {
  float x, y, dx, dy;
  std::array<int, 8> slot;
  float depth = 1.0f;
};

std::string tel_text(const std::vector<Rec>& recs) {
  std::string s = "telescoping test grid\n0.0 0.0 0.0 " + std::to_string(recs.size()) + "\n";
  int id = 0;
  for (const Rec& r : recs) {
    s += std::to_string(++id) + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " +
         std::to_string(r.dx) + " " + std::to_string(r.dy);
    for (int v : r.slot) s += " " + std::to_string(v);
    s += " " + std::to_string(r.depth) + "\n";
  }
  return s;
}

// Writes `text` as the telescoping file of `m` and reads it.
void read_tel(Model& m, const std::string& text) {
  const auto p = test::temp_dir("tel") / "bay.tel";
  test::write_file(p, text);
  m.grid.tele_file = p.string();
  read_tele_grid(m.grid, m.diag);
}

// The invariants every solver relies on, for every active cell and face.
void check_geometry(const GridRecord& g, double domain) {
  double total = 0.0;
  int owned = 0, faces = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    double sx = 0.0, sy = 0.0, rn = 0.0;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      sx += grid_ds(g, i, k) * grid_fnx(g, i, k);
      sy += grid_ds(g, i, k) * grid_fny(g, i, k);
      rn += 0.5 * grid_ds(g, i, k) * (grid_rx(g, i, k) * grid_fnx(g, i, k) + grid_ry(g, i, k) * grid_fny(g, i, k));
      const int nb = g.cell2cell(i, k), kb = g.kback(i, k);
      ASSERT_GE(nb, 1);
      EXPECT_EQ(g.cell2cell(nb, kb), i);
      if (nb <= g.ncells) {
        EXPECT_EQ(grid_ds(g, nb, kb), grid_ds(g, i, k));
        EXPECT_EQ(grid_dn(g, nb, kb), grid_dn(g, i, k));
        EXPECT_EQ(grid_fnx(g, nb, kb), -grid_fnx(g, i, k));
        EXPECT_EQ(grid_fny(g, nb, kb), -grid_fny(g, i, k));
        faces += i < nb;
      } else {
        ++faces;
      }
    }
    EXPECT_NEAR(sx, 0.0, 1e-4);
    EXPECT_NEAR(sy, 0.0, 1e-4);
    EXPECT_NEAR(rn, g.areap[i], 1e-6 * g.areap[i]);
    total += g.areap[i];
    owned += g.nxyface[i];
  }
  EXPECT_NEAR(total, domain, 1e-6 * domain);
  EXPECT_EQ(owned, faces);  // each face owned exactly once
}

std::string data_file(const char* name) { return std::string(QEL_TEST_DATA) + "/" + name; }

TEST(TeleGrid, SixFaceCellFromAFile) {
  QuietModel q;
  grid_default(q.m.grid);
  q.m.grid.grid_file = "/nowhere/bay_grid.h5";  // the telescoping file wins
  q.m.grid.tele_file = data_file("tel_six_faces.tel");
  grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out);
  const GridRecord& g = q.m.grid;
  EXPECT_EQ(g.igridtype, GridType::telescoping);
  EXPECT_EQ(g.nmaxfaces, 6);
  EXPECT_EQ(g.nmaxfaces_dir, 4);
  EXPECT_EQ(g.ncells_full, 7);
  EXPECT_EQ(g.ncells, 6);
  EXPECT_EQ(g.ncells_total, 16);
  EXPECT_EQ(g.active_id[7], 0);
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(g.full_id[i], i);
  EXPECT_EQ(g.zb[1], -3.0f);

  // The coarse cell: two faces north, two east, then its ghosts south and west (7, 8).
  const std::vector<int> dirs = {1, 1, 2, 2, 3, 4}, nbs = {2, 3, 4, 5, 7, 8};
  ASSERT_EQ(g.ncface[1], 6);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(g.idirface(1, k), dirs[static_cast<std::size_t>(k - 1)]) << "face " << k;
    EXPECT_EQ(g.cell2cell(1, k), nbs[static_cast<std::size_t>(k - 1)]) << "face " << k;
  }
  // Ghost 7 closes the coarse cell's south face: four faces, one link north, no directions.
  EXPECT_EQ(g.ncface[7], 4);
  for (int k = 1; k <= 6; ++k) {
    EXPECT_EQ(g.cell2cell(7, k), k == 1 ? 1 : 0);
    EXPECT_EQ(g.idirface(7, k), 0);
  }
  EXPECT_EQ(g.x[7], 10.0f);
  EXPECT_EQ(g.y[7], -10.0f);
  EXPECT_EQ(g.zb[7], -3.0f);
  // The fine cell facing the inactive cell 7 of the file gets a whole ghost (cell 12).
  EXPECT_EQ(g.cell2cell(4, 2), 12);
  EXPECT_EQ(g.x[12], 35.0f);
  EXPECT_EQ(g.dxcell[12], 10.0f);

  check_geometry(g, 900.0);
  EXPECT_EQ(g.ncells_joint, 5);
  EXPECT_EQ(g.ncells_simple, 1);

  grid_summary_print(q.m.diag, q.m.grid);
  EXPECT_NE(q.out.str().find("  Total cells:                      16\n"
                             "  Active cells:                      6\n"
                             "    Total cells are the active cells and 10 ghost cells (one behind each open face); "
                             "the grid file holds 7 cells, 1 of them inactive\n"
                             "  Telescoping:                  ON\n"
                             "  Regular cells:                    1\n"
                             "  Joint cells:                      5\n"),
            std::string::npos)
      << q.out.str();
}

TEST(TeleGrid, CoarseCellWithTwoFineEastNeighbours) {
  QuietModel q;
  read_tel(q.m, tel_text({{10, 10, 20, 20, {0, 0, 2, 3, 0, 0, 0, 0}},
                          {25, 15, 10, 10, {0, 0, 0, 0, 3, 0, 1, 0}},
                          {25, 5, 10, 10, {2, 0, 0, 0, 0, 0, 1, 0}}}));
  GridRecord& g = q.m.grid;
  grid_cart_geometry(g, q.m.diag);
  // Coarse cell: N ghost, E1 cell 2, E2 cell 3, S ghost, W ghost.
  ASSERT_EQ(g.ncface[1], 5);
  for (int k : {2, 3}) {
    SCOPED_TRACE("east face " + std::to_string(k));
    EXPECT_EQ(g.idirface(1, k), 2);
    EXPECT_EQ(grid_ds(g, 1, k), 10.0f);
    EXPECT_EQ(grid_dn(g, 1, k), 15.0f);
    EXPECT_EQ(grid_rx(g, 1, k), 10.0f);
    EXPECT_EQ(grid_ry(g, 1, k), k == 2 ? 5.0f : -5.0f);
    const int nb = g.cell2cell(1, k), kb = g.kback(1, k);
    EXPECT_EQ(g.idirface(nb, kb), 4);
    EXPECT_EQ(grid_ds(g, nb, kb), 10.0f);
    // The fine cell's face is its whole west side, straight across from its centre.
    EXPECT_EQ(grid_ry(g, nb, kb), 0.0f);
  }
  EXPECT_EQ(g.ncells_joint, 3);
  check_geometry(g, 600.0);
}

TEST(TeleGrid, HalfGhostsSlotBySlot) {
  // A 20 m cell centred at (10, 10): one half of a side faces an active 10 m cell, the
  // other half an inactive one, so that half gets a half-size ghost.
  struct Case {
    const char* slot;
    float gx, gy;  // centre of the half ghost behind that slot
  };
  const std::array<Case, 8> cases = {{{"N1", 5, 25}, {"N2", 15, 25}, {"E1", 25, 15}, {"E2", 25, 5},
                                      {"S1", 15, -5}, {"S2", 5, -5}, {"W1", -5, 5}, {"W2", -5, 15}}};
  for (int k = 0; k < 8; ++k) {
    const Case& c = cases[static_cast<std::size_t>(k)];
    SCOPED_TRACE(c.slot);
    const int side = k / 2, other = k ^ 1;
    const Case& o = cases[static_cast<std::size_t>(other)];
    Rec centre{10, 10, 20, 20, {}};
    centre.slot[static_cast<std::size_t>(k)] = 3;      // inactive
    centre.slot[static_cast<std::size_t>(other)] = 2;  // active
    Rec fine{o.gx, o.gy, 10, 10, {}};
    fine.slot[static_cast<std::size_t>(2 * ((side + 2) % 4))] = 1;  // back across the opposite side
    Rec dead{c.gx, c.gy, 10, 10, {}, -999.0f};
    QuietModel q;
    read_tel(q.m, tel_text({centre, fine, dead}));
    const GridRecord& g = q.m.grid;
    EXPECT_EQ(g.ncells, 2);
    EXPECT_EQ(g.ncface[1], 5);
    // Faces in slot order: the split side gives two faces, each other side one whole ghost.
    int f = 0;
    for (int s = 0; s < 4; ++s) {
      const int dir = s + 1;
      if (s != side) {
        ++f;
        const int gh = g.cell2cell(1, f);
        EXPECT_GT(gh, g.ncells);
        EXPECT_EQ(g.idirface(1, f), dir);
        EXPECT_EQ(g.dxcell[gh], 20.0f);
        continue;
      }
      for (int slot : {2 * s, 2 * s + 1}) {
        ++f;
        EXPECT_EQ(g.idirface(1, f), dir);
        if (slot == other) {
          EXPECT_EQ(g.cell2cell(1, f), 2);
          continue;
        }
        const int gh = g.cell2cell(1, f);
        ASSERT_GT(gh, g.ncells);
        EXPECT_EQ(g.x[gh], c.gx);
        EXPECT_EQ(g.y[gh], c.gy);
        EXPECT_EQ(g.dxcell[gh], 10.0f);
        EXPECT_EQ(g.dycell[gh], 10.0f);
        EXPECT_EQ(g.cell2cell(gh, face_opposite(dir)), 1);
      }
    }
  }
}

TEST(TeleGrid, NorthSideFromItsTwoSlots) {
  // Cell 2 is active (and lists cell 1 back), cell 3 inactive, cell 4 the east neighbour
  // that keeps cell 1 connected; 'G' a whole ghost, 'H' a half ghost, '2' a face toward cell 2.
  struct Case {
    std::string name;
    int n1, n2;
    std::string faces;
  };
  const std::vector<Case> cases = {
      {"no neighbour", 0, 0, "G"},          {"one active in N2", 0, 2, "2"},
      {"one active in N1", 2, 0, "2"},      {"both inactive", 3, 3, "G"},
      {"only an inactive one", 0, 3, "G"},  {"inactive then active", 3, 2, "H2"},
      {"active then inactive", 2, 3, "2H"}, {"active twice", 2, 2, "22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    read_tel(q.m, tel_text({{10, 10, 20, 20, {c.n1, c.n2, 4, 0, 0, 0, 0, 0}},
                            {15, 25, 10, 10, {0, 0, 0, 0, 1, 0, 0, 0}},
                            {5, 25, 10, 10, {1, 1, 1, 1, 1, 1, 1, 1}, -999.0f},
                            {30, 10, 20, 20, {0, 0, 0, 0, 0, 0, 1, 0}}}));
    const GridRecord& g = q.m.grid;
    std::string faces;
    for (int k = 1; k <= g.ncface[1] && g.idirface(1, k) == 1; ++k) {
      const int nb = g.cell2cell(1, k);
      faces += nb <= g.ncells ? std::to_string(nb) : (g.dxcell[nb] == 20.0f ? "G" : "H");
    }
    EXPECT_EQ(faces, c.faces);
    EXPECT_EQ(g.ncface[1], static_cast<int>(c.faces.size()) + 3);
  }
}

TEST(TeleGrid, CellWithoutNeighboursGetsFourGhostsThenStops) {
  QuietModel q;
  q.m.grid.grid_xorigin = 1000.0f;
  q.m.grid.grid_yorigin = 2000.0f;
  EXPECT_THROW(read_tel(q.m, tel_text({{10, 5, 20, 10, {0, 0, 0, 0, 0, 0, 0, 0}}})), RunStop);
  const GridRecord& g = q.m.grid;
  ASSERT_EQ(g.ncells_total, 5);
  ASSERT_EQ(g.ncface[1], 4);
  const std::array<float, 4> gx = {10, 30, 10, -10}, gy = {15, 5, -5, 5};
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE("face " + std::to_string(k));
    EXPECT_EQ(g.idirface(1, k), k);
    EXPECT_EQ(g.cell2cell(1, k), 1 + k);
    EXPECT_EQ(g.x[1 + k], gx[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(g.y[1 + k], gy[static_cast<std::size_t>(k - 1)]);
  }
  const std::string coords(ftext::trim_right(ftext::list_field(1010.0f) + ftext::list_field(2005.0f)));
  EXPECT_NE(q.out.str().find("ERROR: Invalid ocean cell\n  id=     1\n   Coordinates: " + coords + "\n"),
            std::string::npos)
      << q.out.str();
}

TEST(TeleGrid, OneSidedNeighbourStopsTheGeometry) {
  QuietModel q;
  grid_default(q.m.grid);
  const auto p = test::temp_dir("onesided") / "bay.tel";
  // Cell 1 lists cell 2 to its east; cell 2 lists cell 3 to its west instead of cell 1.
  test::write_file(p, tel_text({{5, 5, 10, 10, {0, 0, 2, 0, 0, 0, 0, 0}},
                                {15, 5, 10, 10, {3, 0, 0, 0, 0, 0, 0, 0}},
                                {15, 15, 10, 10, {0, 0, 0, 0, 2, 0, 0, 0}}}));
  q.m.grid.tele_file = p.string();
  EXPECT_THROW(grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Problem is calculating backwards cell to cell connectivity"), std::string::npos)
      << q.out.str();
}

TEST(TeleGrid, NeighbourListedInBothSlotsOfASideStopsTheGeometry) {
  // Two faces of one cell toward the same neighbour, with a single face behind them: the
  // back links cannot pair the faces one to one, and the fluxes would not balance.
  struct Case {
    std::string name;
    std::array<int, 8> slots1, slots2;
  };
  const std::vector<Case> cases = {
      {"east side lists the neighbour twice", {0, 0, 2, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 0}},
      {"both sides list each other twice", {0, 0, 2, 2, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1}},
      {"the neighbour lists the cell twice", {0, 0, 2, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    grid_default(q.m.grid);
    const auto p = test::temp_dir("twice") / "bay.tel";
    test::write_file(p, tel_text({{5, 5, 10, 10, c.slots1}, {15, 5, 10, 10, c.slots2}}));
    q.m.grid.tele_file = p.string();
    EXPECT_THROW(grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out), RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Problem is calculating backwards cell to cell connectivity"),
              std::string::npos)
        << q.out.str();
  }
}

TEST(TeleGrid, BrokenFilesStop) {
  const std::string head = "telescoping test grid\n0 0 0 2\n";
  const std::string cell2 = "2 15 5 10 10 0 0 0 0 0 0 1 0 1.0\n";
  struct Case {
    std::string name, text, lines;  // lines: what follows "ERROR: Problem reading telescoping file\n  File: <f>, "
  };
  const std::vector<Case> cases = {
      {"empty file", "", "line 1\n  The file is empty\n"},
      {"no count line", "title\n", "line 2\n  No line with the number of cells\n"},
      {"count missing", "title\n0 0 0\n", "line 2\n  Expected three numbers and the number of cells: 0 0 0\n"},
      {"count not a number", "title\n0 0 0 many\n", "line 2\n  Expected three numbers and the number of cells: 0 0 0 many\n"},
      {"negative count", "title\n0 0 0 -2\n", "line 2\n  Expected three numbers and the number of cells: 0 0 0 -2\n"},
      {"neighbour beyond the file", head + "1 5 5 10 10 0 0 9 0 0 0 0 0 1.0\n" + cell2,
       "line 3\n  Cell: 1\n  Neighbor E1 outside 0..2: 9\n"},
      {"negative neighbour", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 1.0\n2 15 5 10 10 0 0 0 0 0 0 1 -99 1.0\n",
       "line 4\n  Cell: 2\n  Neighbor W2 outside 0..2: -99\n"},
      {"short record", head + "1 5 5 10 10 0 0 2 0 0 0 0 0\n" + cell2,
       "line 3\n  Cell: 1\n  Record holds 13 values, 14 expected\n"},
      {"text for a size", head + "1 5 5 ten 10 0 0 2 0 0 0 0 0 1.0\n" + cell2,
       "line 3\n  Cell: 1\n  dx is not a number: ten\n"},
      {"real for a neighbour", head + "1 5 5 10 10 0 0 2.0 0 0 0 0 0 1.0\n" + cell2,
       "line 3\n  Cell: 1\n  Neighbor E1 is not an integer: 2.0\n"},
      {"fewer records than cells", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 1.0\n\n",
       "line 4\n  Cell: 2\n  End of file after 1 of 2 cell records\n"},
      {"text after the 14 values", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 1.0 2.0\n" + cell2,
       "line 3\n  Cell: 1\n  Record holds 15 values, 14 expected\n"},
      {"more records than cells", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 1.0\n" + cell2 + "3 25 5 10 10 0 0 0 0 0 0 2 0 1.0\n",
       "line 5\n  More cell records than the 2 cells of line 2\n"},
      {"empty value", head + "1 5 5 10 10 0 0 2 0 0 0 0 0,,\n" + cell2, "line 3\n  Cell: 1\n  Value 14 is empty\n"},
      {"depth not finite", head + "1 5 5 10 10 0 0 2 0 0 0 0 0 nan\n" + cell2,
       "line 3\n  Cell: 1\n  depth is not a number: nan\n"},
      // The neighbour lists agree, but cell 2 does not stand between cells 1 and 3.
      {"centre that contradicts the neighbours",
       "t\n0 0 0 3\n1 25 5 10 10 0 0 2 0 0 0 0 0 1.0\n2 3500 5 10 10 0 0 3 0 0 0 1 0 1.0\n"
       "3 45 5 10 10 0 0 0 0 0 0 2 0 1.0\n",
       "lines 3 and 4\n  Cells 1 and 2 are neighbors across the east side of cell 1\n"
       "  Their centres lie 3475 m apart in x; the cell sizes give 10 m\n  Centres: (25, 5) and (3500, 5)\n"},
      {"north neighbour beside instead of above", head + "1 5 5 10 10 2 0 0 0 0 0 0 0 1.0\n2 15 5 10 10 0 0 0 0 1 0 0 0 1.0\n",
       "lines 3 and 4\n  Cells 1 and 2 are neighbors across the north side of cell 1\n"
       "  Their centres lie 0 m apart in y; the cell sizes give 10 m\n"},
      {"seven faces", "t\n0 0 0 3\n1 10 10 20 20 2 3 2 3 2 3 2 0 1.0\n2 0 0 10 10 1 0 0 0 0 0 0 0 1.0\n"
                      "3 0 0 10 10 1 0 0 0 0 0 0 0 1.0\n",
       "line 3\n  Cell: 1\n  7 faces; a cell has room for 6 (two neighbors on at most two sides)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    EXPECT_THROW(read_tel(q.m, c.text), RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Problem reading telescoping file\n  File: " + q.m.grid.tele_file + ", " + c.lines),
              std::string::npos)
        << q.out.str();
  }
}

TEST(TeleGrid, BlankLinesAndCommasBetweenRecords) {
  // Values may be separated by commas; blank lines between records are passed over.
  QuietModel q;
  read_tel(q.m, "title\n0.0, 0.0, 0.0, 3\n\n1, 5, 5, 10, 10, 0, 0, 2, 0, 0, 0, 0, 0, 2.0\n\n"
                "2 15 5 10 10 0 0 3 0 0 0 1 0 4.0\n  \n3 25 5 10 10 0 0 0 0 0 0 2 0 -999\n");
  const GridRecord& g = q.m.grid;
  EXPECT_EQ(g.ncells_full, 3);
  EXPECT_EQ(g.ncells, 2);
  EXPECT_EQ(g.ncells_total, 2 + 6);
  EXPECT_EQ(g.active_id[3], 0);
  EXPECT_EQ(g.zb[2], -4.0f);
  // Cell 2's only east neighbour is inactive: one whole ghost, as for no neighbour.
  EXPECT_EQ(g.cell2cell(2, 2), 7);
  EXPECT_EQ(g.x[7], 25.0f);
}

}  // namespace
}  // namespace qel
