// Boundary set-up: boundary ID files, the strings of kinds 1 to 6, the all-strings list and
// the wall faces.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <algorithm>
#include <utility>

#include "bnd_test_util.h"
#include "boundary/setup.h"
#include "mesh_case.h"
#include "core/timeutil.h"
#include "tides/adcirc.h"

namespace qel {
namespace {

using test::BndCardModel;
using test::square_grid;
using testsupport::H5Prop;
using testsupport::write_h5;

using Pairs = std::vector<std::pair<int, int>>;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The arrays of the boundary records are used here from index 1 to nfaces, so entry j lands at
// position j - 1 of the vector. Comparing vectors checks the order and the number of the pairs as
// well as their values.
Pairs pairs_of_walls(const BndWallFaces& w) {
  Pairs p;
  for (int j = 1; j <= w.nfaces; ++j) p.emplace_back(w.cells[j], w.faces[j]);
  return p;
}

// Keeps the order of the string, because a string has a direction: the same pairs listed backwards
// do not compare equal. A cell with two open faces shows up as two entries, so ncells counts pairs
// rather than distinct cells.
Pairs pairs_of(const BndStrHead& h) {
  Pairs p;
  for (int j = 1; j <= h.ncells; ++j) p.emplace_back(h.cells[j], h.faces[j]);
  return p;
}

// Builds the text of a .bid file holding one list: the number of lists, the number of cells, then
// the cells. For {14, 13, 9} this gives the lines "1", "3" and "14 13 9".
std::string bid_list(const std::vector<int>& cells) {
  std::string s = "1\n" + std::to_string(cells.size()) + "\n";
  for (int c : cells) s += std::to_string(c) + " ";
  return s + "\n";
}

// A 4 x 4 grid: row 1 (cells 1..4) is the south row, column 1 (1, 5, 9, 13) the west.
TEST(BoundaryIdFiles, CellStringPairs) {
  // Faces are numbered 1 north, 2 east, 3 south and 4 west. A corner cell has two open faces, and
  // its neighbours in the string decide which are taken: with 14, 13, 9 the string turns at cell
  // 13, which gives (13, 1) and then (13, 4), while a string that starts at 13 and runs south
  // takes just its west face. Cell 6 has no open face and contributes no pair. A lone corner cell
  // has no neighbour to decide, so both its faces are taken.
  const struct {
    const char* name;
    std::vector<int> cells;
    Pairs want;
  } cases[] = {
      {"west edge", {1, 5, 9, 13}, {{1, 4}, {5, 4}, {9, 4}, {13, 4}}},
      {"corner in the middle", {14, 13, 9}, {{14, 1}, {13, 1}, {13, 4}, {9, 4}}},
      {"corner first, running south", {13, 9, 5, 1}, {{13, 4}, {9, 4}, {5, 4}, {1, 4}}},
      {"inner middle cell drops out", {1, 2, 6, 3, 4}, {{1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"one cell", {1}, {{1, 3}, {1, 4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BndCardModel t;
    square_grid(t.m, 4, 4, 10.0f, 2.0f);
    t.write("s.bid", bid_list(c.cells));
    BndStrHead h;
    h.bid_file = t.dir + "s.bid";
    h.strtype = BndStrType::cells;
    h.id = 1;
    // The reader picks the list by id, since no path is set here, and fills cells, faces and
    // ncells in the head. ncells is the number of pairs found, which need not be the number of
    // cells in the list: {1, 2, 6, 3, 4} yields 4 and {1} yields 2.
    read_bnd_string(t.m.grid, t.m.diag, h);
    EXPECT_EQ(pairs_of(h), c.want);
  }
}

TEST(BoundaryIdFiles, BidListsAndModelDataStrings) {
  BndCardModel t;
  square_grid(t.m, 4, 4, 10.0f, 2.0f);
  // List 2 after a list 1 spread over lines; an upper-case extension; the ID from the path.
  t.write("CELLS.BID", "2 lists\n4\n1 5\n9\n13\n3 east edge\n4 8\n12\n");
  BndStrHead h;
  h.bid_file = t.dir + "CELLS.BID";
  // The path wins over the id, which is left unset: "2" selects the list 4, 8, 12. To reach it the
  // reader must take the four cells of list 1 by count, not by line, and pass over the words that
  // follow the numbers in "2 lists" and "3 east edge".
  h.bid_path = "2";
  h.strtype = BndStrType::cells;
  read_bnd_string(t.m.grid, t.m.diag, h);
  EXPECT_EQ(pairs_of(h), (Pairs{{4, 2}, {8, 2}, {12, 2}}));

  // Each entry is a group, a dataset name, integer data and real data. An empty dataset name
  // leaves a group without data, so Strings/Empty is a valid path with no Cells in it. Strings/Big
  // has 17 cells, one more than the 16 cells of the grid.
  write_h5(t.dir + "strings.h5", {{"Strings", "", {}, {}}, {"Strings/North", "Cells", {13, 14, 15, 16}, {}},
                                  {"Strings/Empty", "", {}, {}},
                                  {"Strings/Big", "Cells", std::vector<int>(17, 1), {}}});
  BndStrHead n;
  n.bid_file = t.dir + "strings.h5";
  n.bid_path = "Strings/North";
  n.strtype = BndStrType::cells;
  read_bnd_string(t.m.grid, t.m.diag, n);
  EXPECT_EQ(pairs_of(n), (Pairs{{13, 1}, {14, 1}, {15, 1}, {16, 1}}));

  constexpr BndStrType kCells = BndStrType::cells, kNodes = BndStrType::nodes;
  // Each row names the file, the path and id that select the list, the kind of string asked for,
  // and a part of the message expected before the stop. An empty last field means that no .bid
  // file is written, either because the file has to be missing or because the row uses strings.h5.
  const struct {
    const char* name;
    std::string file, path;
    BndStrType strtype;
    int id;
    std::string text;
    std::string bid;  // contents of the .bid file, when one is written
  } errors[] = {
      {"list beyond the last", "e.bid", "", kCells, 3, "ERROR: Boundary ID number is larger than the number of", "1\n1\n1\n"},
      {"more lists than it holds", "e.bid", "", kCells, 1, "ERROR: Boundary ID number is larger than the number of", "0\n"},
      {"list number below 1", "e.bid", "-1", kCells, 0, "ERROR: Could not read Boundary ID File:", "1\n1\n1\n"},
      {"not an integer", "e.bid", "", kCells, 1, "ERROR: Could not read Boundary ID File:\n", "1\n2\n1 x5\n"},
      {"ends inside a list", "e.bid", "", kCells, 1, "  The file ends inside a list", "1\n3\n1 5\n"},
      {"missing file", "none.bid", "", kCells, 1, "ERROR: Could not find the Boundary ID file:", ""},
      {"inactive cell number", "e.bid", "", kCells, 1, "ERROR: Problem mapping cell from full grid to active", "1\n2\n1 99\n"},
      {"nodestring in h5", "strings.h5", "Strings/North", kNodes, 1, "ERROR: Only cellstrings allowed in *.h5 files", ""},
      {"wrong path", "strings.h5", "Strings/South", kCells, 1, "ERROR: Incorrect Boundary ID Path", ""},
      {"no Cells", "strings.h5", "Strings/Empty", kCells, 1, "ERROR: Dataset not found:\nCells\n   File:", ""},
      {"too many cells", "strings.h5", "Strings/Big", kCells, 1, "ERROR: Too many cells in boundary string", ""},
      {"cells inside the grid", "e.bid", "", kCells, 1,
       "ERROR: Boundary string has no open face\n", "1\n2\n6 7\n"},
      {"cells inside the grid, named", "e.bid", "", kCells, 1,
       "  Cells: 6 7\n  None of its 2 cells has a face without an active cell beyond it: a string must lie\n",
       "1\n2\n6 7\n"},
      {"no cells at all", "e.bid", "", kCells, 1, "ERROR: Boundary string has no cells", "1\n0\n"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.name);
    // A new model for each row gives it its own message stream, so a message from an earlier row
    // cannot satisfy the check of a later one.
    BndCardModel q;
    square_grid(q.m, 4, 4, 10.0f, 2.0f);
    if (!e.bid.empty()) q.write(e.file, e.bid);
    // The model of the row has its own directory, so the HDF5 file written once above is copied
    // there instead of being built again.
    if (e.file == "strings.h5") std::filesystem::copy_file(t.dir + "strings.h5", q.dir + "strings.h5");
    BndStrHead h;
    h.bid_file = q.dir + e.file;
    h.bid_path = e.path;
    h.strtype = e.strtype;
    h.id = e.id;
    // The message has to be in the stream by the time the exception leaves the reader, because the
    // next line looks for it there.
    EXPECT_THROW(read_bnd_string(q.m.grid, q.m.diag, h), RunStop);
    EXPECT_TRUE(has(q.out.str(), e.text)) << q.out.str();
  }
}

// ---- the set-up through the cards

struct SetupModel : BndCardModel {
  // Writes the two string files that the cards of the tests refer to. Cells count from the
  // south-west corner along x first, so cell (i, j) is i + nx * (j - 1). For the default 10 x 4
  // grid west.bid holds 1, 11, 21, 31 and north.bid holds 31 to 40.
  explicit SetupModel(int nx = 10, int ny = 4, real dx = 10.0f, real depth = 2.0f) {
    square_grid(m, nx, ny, dx, depth);
    std::string west = "1\n" + std::to_string(ny) + "\n", north = "1\n" + std::to_string(nx) + "\n";
    for (int j = 1; j <= ny; ++j) west += std::to_string(1 + nx * (j - 1)) + " ";
    for (int i = 1; i <= nx; ++i) north += std::to_string(i + nx * (ny - 1)) + " ";
    write("west.bid", west + "\n");
    write("north.bid", north + "\n");
  }
  // Reads the cards and then runs the set-up on what they left in the model. Files named in the
  // cards, changes to the grid, the start time and the replaced parent readers must therefore be
  // in place before this call.
  void init(const std::string& cards) {
    read(cards);
    bnd_init(m);
  }
  // Turns a stop into a return value, so that a test can print the messages of the model when the
  // outcome is not the expected one. An exception of another type still passes through to the
  // test.
  bool stops_init(const std::string& cards) {
    try {
      init(cards);
    } catch (const RunStop&) {
      return true;
    }
    return false;
  }
};

TEST(BoundarySetup, FluxStrings) {
  // Without a unit the value counts per cell: 2 over the 10 cells of the north edge is 20. A cubic
  // foot is 0.02831685 m^3, so 2 ft^3/s/cell gives 2 * 0.02831685 * 10 = 0.5663369. Without a
  // DIRECTION card the flow points into the grid, as an angle from the grid x axis: 270 through
  // the north edge, 0 through the west edge. A given direction of 60 is stored as 90 - 60 = 30.
  const struct {
    const char* name;
    std::string body;
    const char* bid;
    real value;
    real dir;
  } cases[] = {
      {"per cell", "FLUX_VALUE 2\n", "north.bid", 20.0f, 270.0f},
      {"cubic feet per cell", "FLUX_VALUE 2 ft^3/s/cell\n", "north.bid", 0.5663369f, 270.0f},
      {"whole string", "FLUX_VALUE 2 m^3/s\n", "north.bid", 2.0f, 270.0f},
      {"cubic feet", "FLUX_VALUE 2 ft^3/s\n", "west.bid", 0.05663369f, 0.0f},
      {"direction given", "FLUX_VALUE 2 m^3/s\nDIRECTION 60\n", "west.bid", 2.0f, 30.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetupModel t;
    t.init("BOUNDARY_BEGIN\nCELLSTRING " + std::string(c.bid) + " 1\nFLUX_BEGIN\n" + c.body +
           "FLUX_END\nBOUNDARY_END\n");
    const BndFluxStr& s = t.m.bnd.bnd_flux_str[1];
    // The tolerance scales with the expected value, so that 20 and 0.0566 are held to the same
    // relative precision.
    EXPECT_NEAR(s.flux_value, c.value, 1e-6f * c.value);
    EXPECT_EQ(s.direction, c.dir);
  }
  // A rating curve gives the discharge of the whole string: cubic feet become cubic metres,
  // but a unit per cell does not multiply it by the cells.
  const struct {
    const char* units;
    real flow;
  } ratings[] = {{"m^3/s/cell", 100.0f}, {"m^3/s", 100.0f}, {"ft^3/s", 2.831684798f}, {"ft^3/s/cell", 2.831684798f}};
  for (const auto& r : ratings) {
    SCOPED_TRACE(r.units);
    SetupModel t;
    // The header gives 2 columns and 2 rows. For a rating curve the first column is the stage and
    // the second the discharge, so the points are (1, 100) and (3, 200).
    t.write("r.tsd", "TIME_SERIES\n\"q\" \"x\" 2 2 \"01/01/2014 00:00:00\"\n1 100\n3 200\n");
    t.init("BOUNDARY_BEGIN\nCELLSTRING north.bid 1\nFLUX_BEGIN\nRATING_CURVE r.tsd\nFLUX_UNITS " +
           std::string(r.units) + "\nFLUX_END\nBOUNDARY_END\n");
    const BndFluxStr& s = t.m.bnd.bnd_flux_str[1];
    // A fatal check, because the lines after it read the second point of the curve.
    ASSERT_EQ(s.nrating, 2);
    // The stage is stored as written: it is neither turned into hours like the time column of a
    // series nor scaled by the flux units.
    EXPECT_EQ(s.rating_stage[2], 3.0f);
    EXPECT_FLOAT_EQ(s.rating_flux[1], r.flow);
    EXPECT_FLOAT_EQ(s.rating_flux[2], 2.0f * r.flow);
  }
}

TEST(BoundarySetup, SeriesOrderAndSmoothing) {
  SetupModel t;
  // Q2 has too few points for the interpolation order asked for on its card, and W5 is a single
  // spike of 5 that makes the effect of smoothing easy to work out by hand.
  write_h5(t.dir + "q.h5", {{"Q2", "Times", {}, {0.0f, 1.0f}}, {"Q2", "Flow", {}, {1.0f, 2.0f}},
                            {"W5", "Times", {}, {0, 1, 2, 3, 4}}, {"W5", "WaterLevel", {}, {0, 0, 5, 0, 0}},
                            {"Bad", "Times", {}, {0, 2, 1}}, {"Bad", "Flow", {}, {1, 1, 1}}});
  t.init("BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nFLUX_BEGIN\nFLUX_CURVE q.h5 Q2\nORDER 3\nFLUX_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\nCELLSTRING north.bid 1\nWSE_BEGIN\nWSE_CURVE q.h5 W5\nTIME_SMOOTH_ITER 1\n"
         "TIME_SMOOTH_WIDTH 4\nTIME_INTERP_ORDER 3\nWSE_END\nBOUNDARY_END\n");
  const BndFluxStr& f = t.m.bnd.bnd_flux_str[1];
  EXPECT_EQ(f.npts, 2);
  // Two points carry no more than a straight line, so the order of 3 from the card is lowered to
  // 1.
  EXPECT_EQ(f.interp_order, 1);
  EXPECT_EQ(f.values[2], 8.0f);  // 2 per cell over the 4 cells of the west edge
  const BndWseStr& w = t.m.bnd.bnd_wse_str[1];
  // A smoothing window needs a centre point, so the even width of 4 becomes 5. With five points in
  // the series the interpolation order of 3 can stay.
  EXPECT_EQ(w.smooth_width, 5);
  EXPECT_EQ(w.interp_order, 3);
  // One pass of the window replaces the middle value by (0 + 0 + 5 + 0 + 0) / 5 = 1.
  EXPECT_FLOAT_EQ(w.values[3], 1.0f);  // a five-point mean
  // One correction for each of the ten cells of the north edge.
  EXPECT_EQ(w.wse_corr.size(), 10);

  SetupModel u;
  // The times 0, 2, 1 go backwards, which makes the series invalid even though the numbers of
  // times and flows agree.
  write_h5(u.dir + "q.h5", {{"Bad", "Times", {}, {0, 2, 1}}, {"Bad", "Flow", {}, {1, 1, 1}}});
  EXPECT_THROW(u.init("BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nFLUX_BEGIN\nFLUX_CURVE q.h5 Bad\nFLUX_END\n"
                      "BOUNDARY_END\n"),
               RunStop);
  EXPECT_TRUE(has(u.out.str(), "ERROR: Invalid boundary forcing series:\n  File: ")) << u.out.str();
  SetupModel v;
  // The group exists and has its times but no Flow dataset, so the message must name the missing
  // dataset and not the path.
  write_h5(v.dir + "q.h5", {{"NoFlow", "Times", {}, {0, 1}}});
  EXPECT_THROW(v.init("BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nFLUX_BEGIN\nFLUX_CURVE q.h5 NoFlow\nFLUX_END\n"
                      "BOUNDARY_END\n"),
               RunStop);
  EXPECT_TRUE(has(v.out.str(), "ERROR: Dataset not found:\nFlow\n   File:")) << v.out.str();
}

TEST(BoundarySetup, TidalStrings) {
  // Cells every 500 m along the south edge, 10 m deep; the tide comes from the west
  // (incident direction 90 deg is the grid x axis), 30 deg/h.
  SetupModel t(9, 2, 500.0f, 10.0f);
  // The south row of a 9 x 2 grid is cells 1 to 9. The second string, of two cells, is the short
  // case without a correction along the string.
  t.write("south.bid", "1\n9\n1 2 3 4 5 6 7 8 9\n");
  t.write("two.bid", "1\n2\n1 2\n");
  t.init("BOUNDARY_BEGIN\nCELLSTRING south.bid 1\nHARMONIC_BEGIN\nINCIDENT_ANGLE 90\nHARMONIC 30 0.5 0\n"
         "HARMONIC_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\nCELLSTRING two.bid 1\nWSE_BEGIN\nWSE_GRADIENTS 0.001 0\nWSE_END\n"
         "HARMONIC_BEGIN\nHARMONIC 30 0.5 0\nHARMONIC_END\nBOUNDARY_END\n");
  const BndTideStr& s = t.m.bnd.bnd_tide_str[1];
  ASSERT_EQ(s.ncells, 9);
  const int mid = 4;
  // A long wave travels at sqrt(g h), here sqrt(9.81 * 10) = 9.905 m/s. At 30 deg/h, or 1.4544e-4
  // rad/s, the phase lag over 500 m is 1.4544e-4 * 500 / 9.905 = 0.0073423 rad. The check uses
  // differences from one cell, so it does not depend on where along the string the lag is zero.
  for (int j = 1; j <= 9; ++j) EXPECT_NEAR(s.lag(j, 1) - s.lag(mid, 1), 0.0073423 * (j - mid), 1e-6) << j;
  EXPECT_TRUE(s.forcing_corr);
  EXPECT_EQ(s.wse_corr.size(), 9);
  const BndTideStr& two = t.m.bnd.bnd_tide_str[2];
  // With two cells there is no correction of the forcing along the string, and its array stays
  // empty instead of being filled with zeros. Code that uses wse_corr has to look at forcing_corr
  // first.
  EXPECT_FALSE(two.forcing_corr);
  EXPECT_TRUE(two.wse_corr.empty());
  EXPECT_FLOAT_EQ(two.wse_add[2] - two.wse_add[1], 0.5f);  // 500 m at 0.001
  // This string has no INCIDENT_ANGLE card, so the tide reaches its cells at the same phase.
  EXPECT_EQ(two.lag(2, 1), 0.0f);

  // The offset of -20 m on a depth of 10 m puts the mean level below the bed. The wave speed
  // behind the lags needs a positive mean depth, so the set-up stops.
  SetupModel dry(9, 2, 500.0f, 10.0f);
  dry.write("south.bid", "1\n3\n1 2 3\n");
  EXPECT_THROW(dry.init("BOUNDARY_BEGIN\nCELLSTRING south.bid 1\nWSE_BEGIN\nWSE_OFFSET -20\nWSE_END\n"
                        "HARMONIC_BEGIN\nINCIDENT_ANGLE 90\nHARMONIC 30 0.5 0\nHARMONIC_END\nBOUNDARY_END\n"),
               RunStop);
  EXPECT_TRUE(has(dry.out.str(), "ERROR: Invalid mean depth for tidal incident angle"));
}

TEST(BoundarySetup, TidalCardPairingAtSetup) {
  // One block of constituents. A tidal cell string and such a block are separate cards that
  // together make one boundary.
  const std::string cons = "TIDAL_CONSTITUENTS_BEGIN\nTIDAL_CONSTITUENT_M2 0.5 120\nTIDAL_CONSTITUENTS_END\n";
  {
    SetupModel t;
    // A string whose constituents never follow stops the set-up, because it would have nothing to
    // force it.
    EXPECT_THROW(t.init("TIDAL_CELLSTRING west.bid 1\n"), RunStop);
    EXPECT_TRUE(has(t.out.str(), "ERROR: Missing tidal constituents for cell string\nTread= T  Tide_read=F"))
        << t.out.str();
  }
  {
    SetupModel t;
    // The first block completes the pair with the string. The second finds no string waiting,
    // which earns a warning but no stop.
    t.init("TIDAL_CELLSTRING west.bid 1\n" + cons + cons);
    EXPECT_TRUE(has(t.out.str(), "WARNING: Missing cell string for tidal constituents\n"
                                 "  Tidal constituents will be ignored"));
    ASSERT_EQ(t.m.bnd.nbnd_tide, 1);  // the complete pair stays
    EXPECT_EQ(t.m.bnd.bnd_tide_str[1].ncells, 4);
    // The ignored block must leave no trace in the all-strings list either.
    EXPECT_EQ(t.m.bnd.nbnd_cellstr, 1);
  }
}

TEST(BoundarySetup, RepeatedMultiWseReversedCrossShoreAndLists) {
  SetupModel t(10, 4, 10.0f, 2.0f);
  // Deeper towards the east: a cross-shore string along the north edge given west to east
  // is turned round to start at its deeper (eastern) end.
  for (int c = 1; c <= t.m.grid.ncells; ++c) t.m.grid.zb[c] = -static_cast<real>(1 + (c - 1) % 10);
  // Cells 1, 11, 21, 31 are the west edge of a grid ten cells wide, the same cells as in west.bid.
  write_h5(t.dir + "cells.h5", {{"S", "", {}, {}}, {"S/W", "Cells", {1, 11, 21, 31}, {}}});
  std::vector<H5Prop> series = {{"D", "Times", {}, {0, 1}}, {"D/WSE", "", {}, {}}, {"D/Left", "", {}, {}},
                                {"D/Right", "", {}, {}}, {"D/Top", "", {}, {}}, {"D/Bottom", "", {}, {}}};
  // The datasets are found by cell number, as in WaterLevel_11, so the file needs one for each
  // cell of the string. Different speeds on the left and right faces show whether the two are
  // averaged.
  for (int c : {1, 11, 21, 31}) {
    series.push_back({"D/WSE", "WaterLevel_" + std::to_string(c), {}, {0.1f, 0.2f}});
    series.push_back({"D/Left", "Velocity_" + std::to_string(c), {}, {1.0f, 1.0f}});
    series.push_back({"D/Right", "Velocity_" + std::to_string(c), {}, {3.0f, 3.0f}});
    series.push_back({"D/Top", "Velocity_" + std::to_string(c), {}, {0.5f, 0.5f}});
    series.push_back({"D/Bottom", "Velocity_" + std::to_string(c), {}, {0.5f, 0.5f}});
  }
  write_h5(t.dir + "data.h5", series);
  t.write("north_fwd.bid", "1\n10\n31 32 33 34 35 36 37 38 39 40\n");
  // The first card and the block after it name the same path S/W. The block gives both water level
  // and velocity, so it takes the place of the first boundary instead of adding a second one on
  // the same cells.
  t.init("MULTI_HDRIVER_CELLSTRING cells.h5 S/W\n"
         "BOUNDARY_BEGIN\nCELLSTRING cells.h5 S/W\nWSE_BEGIN\nWSE_DATA data.h5 D\nWSE_END\n"
         "VEL_BEGIN\nVEL_DATA data.h5 D\nVEL_END\nBOUNDARY_END\n"
         "CROSS-SHORE_CELLSTRING north_fwd.bid 1\n"
         "BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nWSE_BEGIN\nWSE_CONSTANT 1\nWSE_END\nBOUNDARY_END\n");
  const BndRecord& b = t.m.bnd;
  EXPECT_EQ(b.nbnd_mwse, 0);
  EXPECT_TRUE(has(t.out.str(), "WARNING: Multiple water level boundary replaced by a water level and velocity "
                               "boundary: S/W"));
  const BndMultiWseVelStr& v = b.bnd_mwsevel_str[1];
  ASSERT_EQ(v.nvtimes, 2);
  // Rows are cells of the string and columns are times. The x velocity at a cell is the mean of
  // its left and right faces, (1 + 3) / 2 = 2, and the y velocity the mean of top and bottom, (0.5
  // + 0.5) / 2 = 0.5.
  EXPECT_EQ(v.u(2, 1), 2.0f);
  EXPECT_EQ(v.v(3, 2), 0.5f);
  EXPECT_FLOAT_EQ(v.wse(4, 2), 0.2f);
  const BndXshoreStr& x = b.bnd_xshore_str[1];
  EXPECT_EQ(x.cells[1], 40);  // -1 m at the west end is higher than -10 m at the east end
  EXPECT_EQ(x.cells[10], 31);
  // The list goes by kind and not by the order of the cards: the constant water level comes from
  // the last block but stands first. The strings in it are copies of the final state, so the
  // cross-shore string appears here already turned round.
  ASSERT_EQ(b.nbnd_cellstr, 3);
  EXPECT_EQ(b.bnd_cellstr[1].kind, BndKind::wse);
  EXPECT_EQ(b.bnd_cellstr[2].kind, BndKind::multi_wse_vel);
  EXPECT_EQ(b.bnd_cellstr[3].kind, BndKind::cross_shore);
  EXPECT_EQ(b.bnd_cellstr[3].cells[1], 40);
  // Walls: every open face of the grid but the west and north strings' faces. The west
  // edge appears in two strings; its faces are not walls.
  const BndWallFaces& w = b.bnd_wall_faces;
  // The grid has 2 * 10 + 2 * 4 = 28 outer faces. Taking away 4 on the west and 10 on the north
  // leaves 14. The west edge is taken away once although two strings use it.
  EXPECT_EQ(w.nfaces, 2 * 10 + 2 * 4 - 4 - 10);
  for (int j = 1; j <= w.nfaces; ++j) {
    EXPECT_NE(w.faces[j], 4);
    if (j > 1) {
      // The walls are in strictly increasing order of cell and then face, which also rules out a
      // face listed twice.
      EXPECT_TRUE(w.cells[j - 1] < w.cells[j] || (w.cells[j - 1] == w.cells[j] && w.faces[j - 1] < w.faces[j]));
    }
  }
}

TEST(BoundarySetup, WallFacesOfACornerCellAndStringFacesOnActiveCells) {
  BndCardModel t;
  square_grid(t.m, 2, 1, 10.0f, 2.0f);
  // With no cards read there are no strings, so each open face of the grid becomes a wall.
  bnd_init(t.m);
  const BndWallFaces& w = t.m.bnd.bnd_wall_faces;
  // In a row of two cells the sole closed faces are the two between them, the east face of cell 1
  // and the west face of cell 2. That leaves three walls for each cell.
  EXPECT_EQ(pairs_of_walls(w), (Pairs{{1, 1}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}}));

  BndCardModel q;
  square_grid(q.m, 3, 3, 10.0f, 2.0f);
  // The string is filled in by hand, since reading it from a file would already stop on a cell
  // without an open face. This way the check in bnd_build_lists itself is reached.
  BndXshoreStr& s = bnd_add_crossshore(q.m.bnd);
  s.ncells = 1;
  s.cells.assign(1, 5);  // the centre cell: no face of it is open
  // Face 1 of the centre cell leads to cell 8, which is active, so no boundary can lie there.
  s.faces.assign(1, 1);
  EXPECT_THROW(bnd_build_lists(q.m), RunStop);
  EXPECT_TRUE(has(q.out.str(), "ERROR:  Problem at boundary cell: 5"));
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(BoundaryIdFiles, NodestringsBothWays) {
  using meshtest::MeshCase;
  using meshtest::mesh_text;
  // Two quadrilaterals on nodes 1..3 (south) and 4..6 (north).
  std::vector<meshtest::Node> nodes;
  // The south row comes first, so node 1 + i + 3 * j lies at (10 i, 10 j). The loops must keep
  // this order because the cells below name the nodes by number.
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) nodes.push_back({10.0 * i, 10.0 * j, 1.0});
  // The pairs of nodestring 1 of a mesh whose only nodestring is `ns` (strtype and ID as given).
  auto pairs = [&](const std::vector<int>& ns, BndStrType strtype, int id, std::string* out, bool skip_edge = false) {
    // Each call builds its own mesh and stream. When the string is refused, the messages go to
    // *out and the pairs returned are empty; when it is accepted, *out is left as it was.
    MeshCase c;
    Pairs p;
    try {
      c.build(mesh_text(nodes, {{1, 2, 5, 4}, {2, 3, 6, 5}}, {ns}));
      // The mesh reader takes no nodestring that misses an edge: make one after it.
      if (skip_edge) {
        // Fills both entries with node 1 and then sets the second to 3, which leaves the string 1,
        // 3. The change is made in the grid in memory, and that is where the string reader takes
        // the nodes from.
        c.m.grid.nodestrings[1].nodes.assign(2, 1);
        c.m.grid.nodestrings[1].nodes[2] = 3;
      }
    } catch (const RunStop&) {
      // A stop here means that the mesh itself was refused, which none of the calls expects, so it
      // counts as a failure and not as a result.
      ADD_FAILURE() << c.out.str();
      return p;
    }
    BndStrHead h;
    h.bid_file = c.path("mesh.2dm");
    h.strtype = strtype;
    h.id = id;
    try {
      read_bnd_string(c.m.grid, c.m.diag, h);
    } catch (const RunStop&) {
      *out = c.out.str();
      return p;
    }
    for (int j = 1; j <= h.ncells; ++j) {
      p.emplace_back(h.cells[j], h.faces[j]);
      // Face k of a cell runs from its node k to its node k + 1, and the last face closes the
      // polygon back to node 1. On a quadrilateral face 4 joins nodes 4 and 1.
      const int n1 = c.m.grid.cell2node(h.cells[j], h.faces[j]);
      const int n2 = c.m.grid.cell2node(h.cells[j], h.faces[j] == c.m.grid.ncface[h.cells[j]] ? 1 : h.faces[j] + 1);
      EXPECT_LE(std::max(n1, n2), 3);  // an edge of the south row of nodes
    }
    return p;
  };
  std::string out;
  const Pairs fwd = pairs({1, 2, 3}, BndStrType::nodes, 1, &out);
  // The same edges read from the other end must give the same cells and faces in the opposite
  // order, so this result is reversed before it is compared.
  Pairs back = pairs({3, 2, 1}, BndStrType::nodes, 1, &out);
  ASSERT_EQ(fwd.size(), 2u);
  std::reverse(back.begin(), back.end());
  EXPECT_EQ(fwd, back);
  EXPECT_TRUE(pairs({1, 2, 3}, BndStrType::nodes, 1, &out, true).empty());  // 1 and 3 are two edges apart
  EXPECT_TRUE(has(out, "ERROR: Nodestring segment is not a grid edge\n  Nodes: 1 3")) << out;
  // From here on the returned pairs do not matter: the calls are made for the message they leave
  // in out.
  pairs({1, 2, 3}, BndStrType::cells, 1, &out);
  EXPECT_TRUE(has(out, "ERROR: Only nodestrings allowed in *.2dm files")) << out;
  pairs({1, 2, 3}, BndStrType::nodes, 2, &out);
  EXPECT_TRUE(has(out, "ERROR: Boundary ID does not exist")) << out;
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

using test::BndCardModel;

TEST(BoundarySeries, TimesInHoursAfterTheStartAndColumnChecks) {
  BndCardModel t;
  square_grid(t.m, 4, 4, 10.0f, 2.0f);
  // The times of a series come out as hours after this moment, whatever date the header of the
  // file carries.
  t.m.hydro.time.start_jdate = julian_day_fraction(2014, 1, 1, 0, 0, 0);
  // The header date is month/day/year, one day after the start of the run, and the first column is
  // in seconds. The row at 0 s therefore falls at 24 h and the row at 3600 s at 25 h.
  t.write("a.tsd", "TIME_SERIES\n\"q\" \"x\" 3 2 \"01/02/2014 00:00:00\"\n0 5 7\n3600 6 8\n");
  t.write("b.tsd", "TIME_SERIES\n\"q\" \"x\" 2 2 \"01/01/2014 00:00:00\"\n3600 5\n7200 6\n");
  // An .xys file has no date, and its first column is taken as it stands, so 0.5 remains 0.5. The
  // upper-case extension must be recognised too.
  t.write("c.XYS", "XYS 1 2\n0.5 1\n1.5 2\n");
  const BndSeries a = read_bc_wse_series(t.m.diag, t.m.hydro.time.start_jdate, t.dir + "a.tsd", "");
  EXPECT_EQ(a.times[1], 24.0f);
  EXPECT_EQ(a.times[2], 25.0f);
  EXPECT_EQ(a.values[2], 6.0f);  // the first value column only
  const BndSeries b = read_bc_flux_series(t.m.diag, t.m.hydro.time.start_jdate, t.dir + "b.tsd", "");
  EXPECT_EQ(b.times[1], 1.0f);
  // The last argument marks a rating curve. The same file that gave 1 hour above must now keep
  // 3600, because the first column is a depth and not a time.
  const BndSeries r = read_bc_flux_series(t.m.diag, t.m.hydro.time.start_jdate, t.dir + "b.tsd", "", true);
  EXPECT_EQ(r.times[1], 3600.0f);  // a rating curve's depths stay as written
  const BndSeries c = read_bc_flux_series(t.m.diag, t.m.hydro.time.start_jdate, t.dir + "c.XYS", "");
  EXPECT_EQ(c.times[1], 0.5f);

  // A string of two cells, against which the readers check the number of curves. It is used again
  // by the rows of the error table below.
  BndStrHead h;
  h.ncells = 2;
  h.cells.assign(2, 1);
  h.faces.assign(2, 4);
  // Six columns are the time and five curves. The curves go in pairs, one pair to a cell: 1 and 2
  // belong to the first cell, 3 and 4 to the second, and the fifth is left over without causing a
  // stop.
  t.write("v5.tsd", "TIME_SERIES\n\"v\" \"x\" 6 1 \"01/01/2014 00:00:00\"\n0 1 2 3 4 9\n");
  const BndCellSeries v =
      read_bc_multi_wse_vel(t.m.diag, t.m.grid, t.m.hydro.time.start_jdate, t.dir + "v5.tsd", "", h);
  EXPECT_EQ(v.a(2, 1), 3.0f);
  EXPECT_EQ(v.b(2, 1), 4.0f);
  // For two cells, three velocity curves are too few to make two pairs, and three level curves do
  // not match one curve per cell. The row "times not increasing" repeats time 0, so equal times
  // are refused like decreasing ones. An .xys file has a single value column and cannot carry data
  // per cell.
  const struct {
    const char* name;
    std::string file, text;
    bool vel;
    const char* error;
  } errors[] = {
      {"velocity columns 2n - 1", "v3.tsd", "TIME_SERIES\n\"v\" \"x\" 4 1 \"01/01/2014 00:00:00\"\n0 1 2 3\n", true,
       "ERROR: Problem reading multiple velocity data\n  Number of time-series curves must be equal to the "
       "number of boundary cells"},
      {"level columns", "w3.tsd", "TIME_SERIES\n\"w\" \"x\" 4 1 \"01/01/2014 00:00:00\"\n0 1 2 3\n", false,
       "ERROR: Problem reading multiple wse data"},
      {"times not increasing", "w2.tsd", "TIME_SERIES\n\"w\" \"x\" 3 2 \"01/01/2014 00:00:00\"\n0 1 2\n0 1 2\n", false,
       "ERROR: Invalid boundary forcing series:"},
      {"xys for per-cell data", "w.xys", "XYS 1 1\n0 1\n", false, "ERROR: Unsupported boundary forcing file type:"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.name);
    BndCardModel q;
    square_grid(q.m, 4, 4, 10.0f, 2.0f);
    q.write(e.file, e.text);
    // The flag picks the reader, as the velocity and the level files share the table but not the
    // rule for the number of columns.
    if (e.vel)
      EXPECT_THROW(read_bc_multi_wse_vel(q.m.diag, q.m.grid, q.m.hydro.time.start_jdate, q.dir + e.file, "", h),
                   RunStop);
    else
      EXPECT_THROW(read_bc_multi_wse(q.m.diag, q.m.grid, q.m.hydro.time.start_jdate, q.dir + e.file, "", h), RunStop);
    EXPECT_TRUE(has(q.out.str(), e.error)) << q.out.str();
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Tidal-database strings on a grid in geographic NAD83 degrees: the database is read at
// the string cells; the velocity kind refuses databases without currents.
TEST(BoundarySetup, TidalDatabaseStringsReadTheirDatabase) {
  // A mesh of two triangles that cover the square from -1 to 2 degrees both ways. The model grid,
  // 0.4 by 0.2 degrees, fits well inside it, so its string cells find a triangle.
  const std::string grd = "g\n2 4\n1 -1 -1 1\n2 2 -1 1\n3 2 2 1\n4 -1 2 1\n1 3 1 2 3\n2 3 1 3 4\n";
  // One constituent at four nodes, each with a level amplitude of 1.0 and velocity amplitudes of
  // 0.2 and 0.3. As the values are the same at each node, interpolation must return them whatever
  // the position of the cell.
  const std::string tdb = "1\n1.405189e-4 1 0 M2\n4\n"
                          "1 1.0 0\n0.2 0\n0.3 0\n2 1.0 0\n0.2 0\n0.3 0\n3 1.0 0\n0.2 0\n0.3 0\n"
                          "4 1.0 0\n0.2 0\n0.3 0\n";
  // Builds one boundary block on the west edge. The velocity part is optional, and with it the
  // boundary becomes the level-and-velocity kind, kept in a list of its own.
  auto cards = [](const std::string& dir, const char* name, bool vel) {
    return std::string("BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n") +
           (vel ? "VEL_BEGIN\nVEL_CONSTITUENTS TIDAL_DATABASE\nVEL_END\n" : "") + "TIDAL_DATABASE_BEGIN\nNAME " + name +
           "\nPATH " + dir + "db\nTIDAL_DATABASE_END\nBOUNDARY_END\n";
  };
  for (bool vel : {false, true}) {
    SCOPED_TRACE(vel);
    SetupModel t(4, 2, 0.1f, 10.0f);
    // The database nodes are in degrees, so the grid has to say that its coordinates are too
    // before the set-up looks up the string cells.
    t.m.grid.grid_proj.hdatum = HorizDatum::nad83, t.m.grid.grid_proj.hsystem = HorizSystem::geographic, t.m.grid.grid_proj.hunits = HorizUnits::degrees;
    t.m.hydro.time.start_date = {2000, 1, 1, 0, 0, 0};
    std::filesystem::create_directories(t.dir + "db");
    t.write("db/ec2001.grd", grd);
    t.write("db/ec2001.tdb", tdb);
    t.init(cards(t.dir, "EC2001", vel));
    // The velocity kind derives from the level kind, so one reference to the base serves the
    // common checks for both. The velocity amplitudes are reached through the derived type further
    // down.
    const BndTdbWseStr& s = vel ? static_cast<const BndTdbWseStr&>(t.m.bnd.bnd_tdb_wsevel_str[1])
                                : t.m.bnd.bnd_tdb_wse_str[1];
    ASSERT_EQ(s.ncells, 2);
    ASSERT_EQ(s.ncons, 1);
    // The database gives the speed in radians per second and the string keeps it per hour:
    // 1.405189e-4 * 3600 = 0.505868.
    EXPECT_NEAR(s.speed[1], 0.505868f, 1e-6f);
    // The factor of 1.022 does not occur in the database text, so it has to be worked out by the
    // set-up.
    EXPECT_NEAR(s.nodal_f[1], 1.022f, 1e-6f);
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(s.amp(j, 1), 1.0f, 1e-5f);
    EXPECT_EQ(s.wse_bc.size(), 2);
    EXPECT_FALSE(s.forcing_corr);  // two cells: no set-up correction along the string
    if (vel) { EXPECT_NEAR(t.m.bnd.bnd_tdb_wsevel_str[1].v_amp(2, 1), 0.3f, 1e-5f); }
  }
  SetupModel t(4, 2, 0.1f, 10.0f);
  // No database files are written for this model. The combination of this name with a velocity
  // block is enough to stop, and the message must say so.
  EXPECT_THROW(t.init(cards(t.dir, "LEPROVOST", true)), RunStop);
  EXPECT_TRUE(has(t.out.str(), "ERROR: Invalid Boundary Specified\n  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases\n"))
      << t.out.str();
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Parent simulations and nested strings with the parent readers replaced by fakes: the
// kind of parent from the control file's extension, the start, buffers of order + 1,
// the coefficient tables and the release of the work arrays.
TEST(BoundarySetup, ParentsAndNestedStringsWithFakeReaders) {
  // The order goes into both the string block and the parent block, since each side keeps its own
  // time levels. The extra text lands inside the parent block, which is how the ADCIRC cases add a
  // start time and a projection.
  auto nested = [](const std::string& ctl, const std::string& extra, int order) {
    return std::string("BOUNDARY_BEGIN\nCELLSTRING west.bid 1\nWSE_BEGIN\nWSE_NEST\nORDER ") + std::to_string(order) +
           "\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE " + ctl + "\n" + extra + "ORDER " + std::to_string(order) +
           "\nPARENT_END\nBOUNDARY_END\n";
  };
  // A 6 x 3 Cartesian parent of 20 m cells under the 10 x 4 grid of 10 m cells, its
  // origin 10 m south-west of the grid's: parent centres at 0, 20, 40, ... in the grid.
  auto cart_parent = [](DiagRecord&, BndParentSim& p) {
    const int ni = 6, nj = 3, n = ni * nj;
    p.xorigin = -10.0f, p.yorigin = -10.0f;
    p.npoints = n, p.nactive = n;
    // The fake fills what a parent grid reader would supply: centres, cell sizes, neighbours with
    // their directions, and the active flags.
    p.pt_x.assign(n), p.pt_y.assign(n), p.dx.assign(n, 20.0f), p.dy.assign(n, 20.0f);
    p.nbr.assign(n, 4, 0), p.nbr_dir.assign(n, 4, 0), p.nfaces.assign(n, 4), p.active.assign(n, 1);
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        // Cells count along x first, so cell (2, 2) is 8, with 14 to the north, 9 to the east, 2
        // to the south and 7 to the west. A neighbour of 0 means the edge of the parent grid.
        const int k = (j - 1) * ni + i;
        p.pt_x[k] = 20.0f * i - 10.0f, p.pt_y[k] = 20.0f * j - 10.0f;
        p.nbr(k, 1) = j < nj ? k + ni : 0, p.nbr(k, 2) = i < ni ? k + 1 : 0;
        p.nbr(k, 3) = j > 1 ? k - ni : 0, p.nbr(k, 4) = i > 1 ? k - 1 : 0;
        for (int s = 1; s <= 4; ++s) p.nbr_dir(k, s) = s;
      }
  };
  auto parent_files = [](SetupModel& t) {
    // The files are empty because the fakes supply their contents.
    for (const char* f : {"p.qlcards", "p_grid.h5", "ocean.15", "ocean.14", "deep.ctl", "deep.grd"}) t.write(f, "");
  };
  {
    SetupModel t;
    parent_files(t);
    t.m.hydro.time.start_jdate = 40000.0;
    int cards_read = 0;
    // The fakes have to be in place before stops_init, because the set-up calls them. The counter
    // shows that the control file of the one parent is read once.
    t.m.bnd.nest_ops.parent_cards = [&](Model&, BndParentSim&, dreal& start) {
      ++cards_read;
      start = 39999.0;  // a day before the run
    };
    t.m.bnd.nest_ops.parent_grid = cart_parent;
    ASSERT_FALSE(t.stops_init(nested(t.dir + "p.qlcards", "", 2))) << t.out.str();
    const BndParentSim& p = t.m.bnd.bnd_parent_sim[1];
    EXPECT_EQ(cards_read, 1);
    EXPECT_EQ(p.par_kind, BndParentKind::flow);
    EXPECT_EQ(p.grid_kind, BndParentGrid::cartesian);
    // The parent starts at day 39999 and the run at 40000, so the parent's time zero lies 24 hours
    // before that of the run.
    EXPECT_FLOAT_EQ(p.start_hrs, -24.0f);
    EXPECT_FLOAT_EQ(p.time_factor, 1.0f);
    // Interpolation of order 2 in time needs three levels. The level buffer has a row for each of
    // the 6 * 3 = 18 parent cells, and the velocity buffer stays empty because the string asks for
    // water level alone.
    EXPECT_EQ(p.lev_times.size(), 3);
    EXPECT_EQ(p.wse_lev.size1(), 18);
    EXPECT_EQ(p.wse_lev.size2(), 3);
    EXPECT_EQ(p.u_lev.size1(), 0);
    // Work arrays released, centres kept.
    EXPECT_EQ(p.nbr.size1(), 0);
    EXPECT_EQ(p.dx.size(), 0);
    EXPECT_EQ(p.pt_x.size(), 18);
    const BndNestWseStr& s = t.m.bnd.bnd_nest_wse_str[1];
    ASSERT_EQ(s.ncells, 4);
    EXPECT_EQ(s.coef_n, 4);
    EXPECT_EQ(s.lev_times.size(), 3);
    EXPECT_EQ(s.wse_lev.size2(), 3);
    // Cell (1, 1) at (5, 5): bilinear between parent cells 1, 2, 8, 7.
    EXPECT_EQ(s.coef_pts(1, 1), 4);
    EXPECT_EQ(s.coef_pts(2, 1), 1);
    EXPECT_EQ(s.coef_pts(4, 1), 8);
    EXPECT_FLOAT_EQ(s.coef_wts(1, 1), 0.5625f);
    // Cell (1, 2) at (5, 15): weights summing to 1.
    real sum = 0.0f;
    for (int k = 1; k <= s.coef_pts(1, 2); ++k) sum += s.coef_wts(k, 2);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
  }
  // A land cell of the parent (its cell 2, east of the corner cell) gives no level: the
  // string's first point, which lay in the square of parent cells 1, 2, 8, 7, takes its
  // nearest active cell instead, and the second the triangle of cells 7, 8, 1 around it.
  {
    SetupModel t;
    parent_files(t);
    t.m.bnd.nest_ops.parent_cards = [](Model&, BndParentSim&, dreal& start) { start = 0.0; };
    // Builds the usual parent and then turns cell 2 into land. The count of active cells has to go
    // down with it, to 17.
    t.m.bnd.nest_ops.parent_grid = [&](DiagRecord& d, BndParentSim& p) {
      cart_parent(d, p);
      p.active[2] = 0;
      p.nactive = p.npoints - 1;
    };
    ASSERT_FALSE(t.stops_init(nested(t.dir + "p.qlcards", "", 1))) << t.out.str();
    const BndNestWseStr& s = t.m.bnd.bnd_nest_wse_str[1];
    ASSERT_EQ(s.ncells, 4);
    // A count of 0 does not mean that there is no source: row 2 still holds one parent cell, which
    // is used with a weight of 1.
    EXPECT_EQ(s.coef_pts(1, 1), 0);  // count 0: the nearest active cell
    EXPECT_EQ(s.coef_pts(2, 1), 1);
    EXPECT_NEAR(s.coef_wts(1, 1), 1.0f, 1e-6f);
    EXPECT_EQ(s.coef_pts(1, 2), 3);  // the triangle (7, 8, 1) holding (5, 15)
    EXPECT_EQ(s.coef_pts(2, 2), 7);
    EXPECT_EQ(s.coef_pts(3, 2), 8);
    EXPECT_EQ(s.coef_pts(4, 2), 1);
    // The centres of cells 7, 8 and 1 are at (0, 20), (20, 20) and (0, 0). For (5, 15) cell 8 gets
    // 5 / 20 = 0.25, cell 1 gets (20 - 15) / 20 = 0.25, and cell 7 the remaining 0.5.
    EXPECT_NEAR(s.coef_wts(1, 2), 0.5f, 1e-6f);
    EXPECT_NEAR(s.coef_wts(2, 2), 0.25f, 1e-6f);
    EXPECT_NEAR(s.coef_wts(3, 2), 0.25f, 1e-6f);
    // The lower limit of 1 makes the loop look at the nearest cell too when the count is 0. The
    // land cell may not appear in either form.
    for (int j = 1; j <= s.ncells; ++j)
      for (int k = 1; k <= std::max(1, s.coef_pts(1, j)); ++k) EXPECT_NE(s.coef_pts(k + 1, j), 2) << j;
  }
  // A parent without a start in its sub-block or its card file stops.
  {
    SetupModel t;
    parent_files(t);
    // The fake leaves its start argument untouched, which the set-up must recognise as no start
    // given.
    t.m.bnd.nest_ops.parent_cards = [](Model&, BndParentSim&, dreal&) {};
    t.m.bnd.nest_ops.parent_grid = cart_parent;
    EXPECT_TRUE(t.stops_init(nested(t.dir + "p.qlcards", "", 1)));
    EXPECT_NE(t.out.str().find("Parent simulation start time not specified"), std::string::npos) << t.out.str();
  }
  // A flow-model parent on another projection.
  {
    SetupModel t;
    parent_files(t);
    // The reader of the parent's cards may also set its projection. Here it becomes UTM, which is
    // not that of the grid, and a flow-model parent in another projection is refused.
    t.m.bnd.nest_ops.parent_cards = [](Model&, BndParentSim& p, dreal& start) {
      start = 0.0;
      p.proj.hdatum = HorizDatum::nad83, p.proj.hsystem = HorizSystem::utm, p.proj.hzone = 17, p.proj.hunits = HorizUnits::meters;
    };
    t.m.bnd.nest_ops.parent_grid = cart_parent;
    EXPECT_TRUE(t.stops_init(nested(t.dir + "p.qlcards", "", 1)));
    EXPECT_NE(t.out.str().find("Parent grid must use the grid's horizontal projection"), std::string::npos)
        << t.out.str();
  }
  // ADCIRC parents (".15", ".ctl"): three points per cell, NAD83 geographic degrees assumed
  // when the parent's projection leaves its datum or its system LOCAL.
  struct AdcircCase {
    const char* ctl;
    const char* proj;  // the parent sub-block's projection block
    bool assumed;      // the NAD83 geographic assumption is made (and warned)
  };
  // The assumption replaces the whole projection as soon as either the datum or the system is
  // LOCAL. The third row asks for metres and must still end in degrees; the last row is complete
  // and must pass without a warning.
  const AdcircCase adcirc_cases[] = {
      {"ocean.15", "", true},
      {"deep.ctl", "", true},
      {"ocean.15", "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM LOCAL\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n",
       true},
      {"ocean.15", "HORIZONTAL_PROJECTION_BEGIN\nDATUM LOCAL\nSYSTEM GEOGRAPHIC\nUNITS DEGREES\nHORIZONTAL_PROJECTION_END\n",
       true},
      {"ocean.15", "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM GEOGRAPHIC\nUNITS DEGREES\nHORIZONTAL_PROJECTION_END\n",
       false},
  };
  for (const AdcircCase& c : adcirc_cases) {
    SCOPED_TRACE(std::string(c.ctl) + " " + c.proj);
    const char* ctl = c.ctl;
    SetupModel t(4, 2, 0.1f, 10.0f);
    parent_files(t);
    t.m.grid.grid_proj.hdatum = HorizDatum::nad83, t.m.grid.grid_proj.hsystem = HorizSystem::geographic, t.m.grid.grid_proj.hunits = HorizUnits::degrees;
    // The fake mesh is the square from -1 to 2 degrees, cut into two triangles, and it encloses
    // the model grid.
    t.m.bnd.nest_ops.adcirc_grid = [](DiagRecord&, const std::string&, AdcircGrid& g) {
      g.ne = 2, g.np = 4;
      g.x.assign(4), g.y.assign(4), g.depth.assign(4, 5.0f);
      // The plain arrays count from 0 and those of the mesh from 1, hence the k - 1. The node
      // numbers stored in elems count from 1 as well.
      const real x[] = {-1, 2, 2, -1}, y[] = {-1, -1, 2, 2};
      for (int k = 1; k <= 4; ++k) g.x[k] = x[k - 1], g.y[k] = y[k - 1];
      g.elems.assign(2, 3, 0);
      const int e[2][3] = {{1, 2, 3}, {1, 3, 4}};
      for (int r = 1; r <= 2; ++r)
        for (int k = 1; k <= 3; ++k) g.elems(r, k) = e[r - 1][k - 1];
    };
    // The start time comes from the card in the parent block, since no fake for the parent's
    // control cards is set here.
    ASSERT_FALSE(t.stops_init(nested(t.dir + ctl, std::string("RELATIVE_START_TIME 0 hrs\n") + c.proj, 1)))
        << t.out.str();
    const BndParentSim& p = t.m.bnd.bnd_parent_sim[1];
    EXPECT_EQ(p.par_kind, BndParentKind::adcirc);
    EXPECT_EQ(p.grid_kind, BndParentGrid::adcirc_mesh);
    // The times of an ADCIRC parent are in seconds, so they are divided by 3600 to give hours. The
    // flow-model parent above had a factor of 1.
    EXPECT_FLOAT_EQ(p.time_factor, 1.0f / 3600.0f);
    EXPECT_EQ(p.proj.hdatum, HorizDatum::nad83);
    EXPECT_EQ(p.proj.hsystem, HorizSystem::geographic);
    EXPECT_EQ(p.proj.hunits, HorizUnits::degrees);
    // The elements serve to find the triangle around each string cell. Once the coefficients are
    // stored they are released.
    EXPECT_EQ(p.elems.size1(), 0);
    EXPECT_EQ(t.m.bnd.bnd_nest_wse_str[1].coef_n, 3);
    EXPECT_EQ(t.m.bnd.bnd_nest_wse_str[1].coef_pts(1, 1), 3);
    const std::string o = t.out.str();
    const auto w = o.find("No horizontal projection defined for ADCIRC grid");
    EXPECT_EQ(w != std::string::npos, c.assumed) << o;
    if (c.assumed) {
      // A search that starts just after the first warning must find nothing, so the warning is
      // given once for the parent.
      EXPECT_EQ(o.find("No horizontal projection defined for ADCIRC grid", w + 1), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace qel
