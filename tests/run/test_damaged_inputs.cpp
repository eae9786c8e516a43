// Whole runs on inputs that are there but damaged: a reader that meets what it cannot use
// stops with status 1 and a message naming the file (and line, card or dataset) and what
// is wrong, instead of warning and running on with a default; what is absent still takes
// its default.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "channel_case.h"
#include "tri_mesh.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::testsupport;

namespace {

// A run that diverges names the cell, the field and the input that fed it: the inflow
// curve of 10^6 m^3/s at the channel's west end, on a fixed step.
TEST(DamagedInputs, ADivergentRunNamesItsCellAndInput) {
  ScopedTempDir tmp;
  Files files = channel_files();
  // The 3 in the XYS line counts the points below it. The inflow climbs from 0 to 1000000 over the
  // first interval and then holds.
  files["inflow.xys"] = "XYS 1 3 Inflow\n0 0\n1 1000000\n2 1000000\n";
  const RunResult r = run_case(files, "VARIABLE_TIMESTEP OFF\n");
  EXPECT_EQ(r.status, 1) << r.out;
  // The report is cut out from the error line on, so the two lines looked for below must follow
  // the error and not merely stand somewhere in the output. The ASSERT has to come before the cut,
  // as substr throws when given npos.
  const std::size_t at = r.out.find("ERROR: Model is divergent\n");
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string report = r.out.substr(at);
  // Cells are counted along the rows: with ten cells a row, column 2 of row 2 is 10 + 2 = 12. The
  // text stops short of the speed itself, so the test does not depend on its value.
  EXPECT_NE(report.find("\n  Cell 12 (column 2, row 2): largest current speed (m/s) of the failed step "),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("\n  Input: flux boundary, string 1 of chan.bid, forced from inflow.xys\n"), std::string::npos)
      << report;
}

// An Oceanweather header: the grid in its fixed columns (0.25 deg spacing, south-west
// corner at 0.25 N 80 W) and the date in columns 69 to 80.
std::string ow_header(int nrow, int ncol, const std::string& date) {
  // The 80 columns and the closing null take 81 of the 128 bytes, as long as the counts have at
  // most four digits and the date has twelve.
  char buf[128];
  // The fields have no separators, so their widths alone place the date: 9 + 10 + 9 + 9 + 12 + 14
  // columns up to the longitude, 3 for DT= and two blanks make 68, and the date starts in column
  // 69. %4d pads a 3 and just holds 9999; a fifth digit would shift all that follows. The 2500 has
  // no point and stands for 0.2500, while the longitude carries its own point.
  std::snprintf(buf, sizeof buf, "iLat=%4diLong=%4dDX=  2500DY=  2500SWLat=  2500SWLon=  -80.00DT=  %s", nrow, ncol,
                date.c_str());
  return buf;
}

// A first header of 3 x 3 nodes with the spacings and south-west latitude fields given (6
// columns each, four implied decimals without a point).
std::string ow_grid(const std::string& dx, const std::string& dy, const std::string& swlat) {
  // Each argument must be exactly six characters long, padded on the left, or the fields after it
  // and the date leave their columns. "999000" gives 99.9 degrees by the implied decimals;
  // "-.2500" has its own point and is taken as written.
  return "iLat=   3iLong=   3DX=" + dx + "DY=" + dy + "SWLat=" + swlat + "SWLon=  -80.00DT=  201401010000";
}

// Oceanweather wind over the channel, placed in UTM zone 17 near 79.9 W, 0.5 N inside the
// 3 x 3 nodes of the file. Each row damages the second snapshot (or the first header).
TEST(DamagedInputs, OceanweatherFilesStopNamingFileAndLine) {
  // One snapshot's values: two lines, one for each wind component, with nine values each for the 3
  // x 3 nodes.
  const std::string calm = "1 1 1 1 1 1 1 1 1\n0 0 0 0 0 0 0 0 0\n";
  const std::string first = "wind\n" + ow_header(3, 3, "201401010000") + "\n" + calm;
  // One hour after the first snapshot, so the order of the dates is right wherever a case damages
  // something else.
  const std::string next = ow_header(3, 3, "201401010100") + "\n";
  std::string cards = kChannelCards;
  cards += "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n"
           "OCEANWEATHER_WIND_FILE ow.win\n";
  // The second snapshot is dated one hour after the start, so a run of 0.1 h would end long before
  // it; 2 h also carries the undamaged file past its last snapshot, which gives the warning the
  // first case expects. The 20 is the length of the text replaced.
  cards.replace(cards.find("DURATION_RUN 0.1 hrs"), 20, "DURATION_RUN 2 hrs");
  Files files = channel_files();
  std::string& grid = files["chan.cart"];
  // Easting 620000 lies 120 km east of the zone's central meridian at 81 W, about 1.1 degrees at
  // this latitude, and northing 55000 is about 0.5 degrees. The nodes span 80 to 79.5 W and 0.25
  // to 0.75 N, so the channel falls inside them. Both replaced texts are 17 characters long.
  grid.replace(grid.find("GRID_ORIGIN_X 0.0"), 17, "GRID_ORIGIN_X 620000.0");
  grid.replace(grid.find("GRID_ORIGIN_Y 0.0"), 17, "GRID_ORIGIN_Y 55000.0");
  struct Case {
    std::string name;
    std::string win;
    int status;
    std::vector<std::string> expect;
  };
  // The first row is the control: the same cards and grid with a whole file must run to the end
  // with status 0, so the stops below come from the damage alone. Dates must strictly increase,
  // hence one row an hour earlier and one at the same date. The last row's count is 9999 x 9999 =
  // 99980001 nodes, set against the size of a file that holds only a few lines. The 99.9000015 is
  // 99.9 as single precision holds it.
  const std::vector<Case> cases = {
      {"two whole snapshots", first + next + calm, 0, {"WARNING: End of Oceanweather Wind File Reached"}},
      {"a value of NaN", first + next + "1 1 1 1 nan 1 1 1 1\n" + calm.substr(calm.find('\n') + 1), 1,
       {"ERROR: Invalid value in Oceanweather wind file (a finite number expected)\n  File: ow.win\n  Line: 6\n"}},
      {"a value that is no number", first + next + calm.substr(0, calm.find('\n') + 1) + "0 0 x 0 0 0 0 0 0\n", 1,
       {"ERROR: Invalid value in Oceanweather wind file (a finite number expected)\n  File: ow.win\n  Line: 7\n"}},
      {"a broken second header", first + "iLat=   3iLong=   3 damaged\n" + calm, 1,
       {"ERROR: Invalid snapshot header in Oceanweather wind file: the grid or the date cannot be read\n"
        "  File: ow.win\n  Line: 5\n"}},
      {"a second snapshot of another grid", first + ow_header(2, 3, "201401010100") + "\n" + calm, 1,
       {"ERROR: Oceanweather wind snapshot of 2 x 3 nodes; the file's first holds 3 x 3\n  File: ow.win\n  Line: 5\n"}},
      {"a snapshot cut short", first + next + "1 1 1 1\n", 1,
       {"ERROR: Oceanweather wind file ends inside a snapshot\n  File: ow.win\n  Line: 6\n"}},
      {"a second snapshot dated before the first", first + ow_header(3, 3, "201312312300") + "\n" + calm, 1,
       {"ERROR: Oceanweather wind snapshot dated 201312312300 is not later than the snapshot before it\n"
        "  File: ow.win\n  Line: 5\n"}},
      {"a second snapshot at the first's date", first + ow_header(3, 3, "201401010000") + "\n" + calm, 1,
       {"ERROR: Oceanweather wind snapshot dated 201401010000 is not later than the snapshot before it\n"
        "  File: ow.win\n  Line: 5\n"}},
      {"a grid spacing of 0", "wind\n" + ow_grid("     0", "  2500", "  2500") + "\n" + calm, 1,
       {"ERROR: Invalid wind grid in Oceanweather file\n", "ow.win\n  Line 2: iLat=   3iLong=   3DX=     0",
        "  A longitude spacing (DX) of 0.00000000 degrees (above 0 to 90 are taken)"}},
      {"a grid spacing of -0.25 degrees", "wind\n" + ow_grid("  2500", "-.2500", "  2500") + "\n" + calm, 1,
       {"ERROR: Invalid wind grid in Oceanweather file\n", "  A latitude spacing (DY) of -0.250000000 degrees"}},
      {"a latitude of 99.9 degrees", "wind\n" + ow_grid("  2500", "  2500", "999000") + "\n" + calm, 1,
       {"ERROR: Invalid wind grid in Oceanweather file\n", "  Latitudes from 99.9000015 degrees", "(-90 to 90 are taken)"}},
      {"a header of 9999 x 9999 nodes", "wind\n" + ow_header(9999, 9999, "201401010000") + "\n" + calm, 1,
       {"ERROR: Cannot allocate the wind grid\n  File: ow.win\n  Rows: 9999, columns: 9999\n",
        "A snapshot of 99980001 nodes cannot be in a file of "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    // Only the wind file changes from case to case; the grid moved above and the cards are shared,
    // so a row must not rely on any other change.
    files["ow.win"] = c.win;
    const RunResult r = run_case(files, "", cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    // EXPECT rather than ASSERT, so that one missing text does not hide the others or the cases
    // after it.
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  }
}

// Observation cells on a mesh name its cells as they are numbered in the 2dm file: a still
// basin of 18 triangles writes its level at every cell given, and a cell beyond the mesh
// is named (before, every observation block crashed on a mesh).
TEST(DamagedInputs, ObservationCellsOnAMesh) {
  // These stand in for the channel's cards as the base of the run. 0.05 h is 180 s, three steps of
  // 60 s.
  const std::string mesh_cards = "GRID_FILE tri.2dm\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n";
  struct Case {
    std::string name;
    std::string cards;
    int status;
    std::vector<std::string> expect;
  };
  // 18 is the last cell of the mesh and 19 the first number beyond it, so the two rows stand on
  // either side of the limit.
  const std::vector<Case> cases = {
      {"levels and flows of two cells",
       "ELEV_OBS_CELLS_BEGIN\n5\n18\nELEV_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n1\nFLOW_OBS_CELLS_END\n", 0,
       {"END OF SIMULATION"}},
      {"a cell beyond the mesh", "Q_TRANS_OBS_CELLS_BEGIN\n19\nQ_TRANS_OBS_CELLS_END\n", 1,
       {"ERROR: Invalid observation cell for Transport: 19",
        "Observation cells must be active cells of the grid (1 to 18)."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const RunResult r = run_case({{"tri.2dm", tri_block_2dm(3, 10.0, -2.0)}}, c.cards, mesh_cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    // A run that was stopped has only its message to check; the output files below belong to the
    // run that finished.
    if (c.status != 0) continue;
    // Still water: every row holds the level 0 at both cells, one row a step from 0 h.
    const std::string eta = read_file("chan_eta.txt");
    // The columns are headed by the cell numbers given in the cards, in the order given.
    EXPECT_EQ(eta.substr(0, eta.find('\n')), "% time(hrs)         5        18");
    // The row of the last step, 3 x 60 s = 0.05 h. The line breaks at both ends make it a whole
    // row, so a third column or another value would not match.
    EXPECT_NE(eta.find("\n     0.0500  0.0000E+00  0.0000E+00\n"), std::string::npos) << eta;
    // The flow block gives its own file; here only its presence is checked, not its values.
    EXPECT_TRUE(std::filesystem::exists("chan_Qx.txt"));
  }
}

// The channel without its water-level string, whose east end a case may force itself.
const std::string kInflowOnly =
    "GRID_FILE chan.cart\nSTARTING_DATE_TIME 2014-01-01 00:00:00\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.1 hrs\n"
    "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_CURVE inflow.xys\nFLUX_UNITS m^3/s\nFLUX_END\n"
    "BOUNDARY_END\n";

std::string with_start(const std::string& date) {
  std::string cards = kChannelCards;
  cards.replace(cards.find("2014-01-01 00:00:00"), 19, date);
  return cards;
}

// A 2 x 1 block of square quadrilaterals: nodes 1 (0, 0), 2 (10, 0), 3 (20, 0), 4 (0, 10),
// 5 (10, 10), 6 (20, 10); `quad1` is the first element's card line.
std::string two_quads(const std::string& quad1) {
  return "MESH2D\n" + quad1 + "\nE4Q 2 2 3 6 5 1\nND 1 0 0 -2\nND 2 10 0 -2\nND 3 20 0 -2\nND 4 0 10 -2\n"
         "ND 5 10 10 -2\nND 6 20 10 -2\n";
}

// A wind curve of model-data properties: times (h), speeds (m/s) and directions.
void wind_curve(std::vector<float> times, std::vector<float> speed, std::vector<float> dir) {
  // The lengths are not compared here, so that a case can write fewer times than speeds. The file
  // and group names are the ones the WIND_INPUT_CURVE cards below give.
  write_group("wind.h5", "Wind", {{"Times", std::move(times)}, {"Magnitude", std::move(speed)}, {"Direction", std::move(dir)}});
}

// Each row gives a name, files that replace or join the channel's, cards to add, the texts the
// message must hold, a step that writes further input, and the base cards. Rows that leave out the
// last field run on the channel's own cards. The added cards follow the base, so a change in the
// length of either base moves the line numbers expected here.
TEST(DamagedInputs, CardAndForcingValuesStopNamingTheirPlace) {
  const std::string harmonic = "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nHARMONIC_BEGIN\n";
  const std::string weir = "WEIR_BEGIN\nNUMBER_WEIRS 1\nNUM_CELL_WEIRS 1\nCELLS 15\nDISTRIBUTION_COEFFICIENT 1\n";
  // The 2dm rows rest on the node positions. With nodes 1 2 4 5 the sides 2-4 and 5-1 cross at (5,
  // 5). In "1 2 5 3" the material 3 is read as node 3, and nodes 3, 1 and 2 all lie on y = 0. In
  // the concave element node 3 at (4, 4) lies inside the line from (10, 0) to (0, 10). The short
  // triangle becomes 2 4 1, on the same side of 1-2 as its neighbour. The harmonic limit is 360
  // degrees x 60 = 21600 deg/h.
  const std::vector<Mutation> cases = {
      {"a start in month 13", {}, "", {"Invalid date: STARTING_DATE_TIME 2014-13-01 00:00:00", "Month 13 is not 1 to 12",
                                       "chan.qlcards, line 2"}, {}, with_start("2014-13-01 00:00:00")},
      {"a start on day 45", {}, "", {"Day 45 is not a day of month 1", "chan.qlcards, line 2"}, {},
       with_start("2014-01-45 00:00:00")},
      {"a start at hour 24", {}, "", {"The time of day must lie in 00:00:00 to 23:59:59"}, {},
       with_start("2014-01-01 24:00:00")},
      {"a start at hour 1e308", {}, "", {"ERROR: Could not read date:\nSTARTING_DATE_TIME 2014-01-01 1e308:00:00\n", "chan.qlcards, line 2"}, {},
       with_start("2014-01-01 1e308:00:00")},
      {"a harmonic speed of 1e38 deg/h", {}, harmonic + "HARMONIC 1e38 0.1 0\nHARMONIC_END\nBOUNDARY_END\n",
       {"Invalid harmonic constituent", "is more than a cycle a minute (21600 deg/h)", "Line: HARMONIC 1e38 0.1 0",
        "chan.qlcards, line 15"}, {}, kInflowOnly},
      {"a harmonic amplitude of 1e6 m", {}, harmonic + "HARMONIC 30 1e6 0\nHARMONIC_END\nBOUNDARY_END\n",
       {"Invalid harmonic constituent", "lies beyond 100 m", "chan.qlcards, line 15"}, {}, kInflowOnly},
      {"a harmonic block without a component", {}, harmonic + "HARMONIC_END\nBOUNDARY_END\n",
       {"Harmonic block without a HARMONIC line", "chan.qlcards, line 14"}, {}, kInflowOnly},
      {"a value after the phase", {}, harmonic + "HARMONIC 30 0.1 0 5\nHARMONIC_END\nBOUNDARY_END\n",
       {"A value after the phase: 5", "chan.qlcards, line 15"}, {}, kInflowOnly},
      {"a value after a component of a harmonic card block", {},
       "HARMONIC_CELLSTRING chan.bid 2\nHARMONIC_BEGIN\nCOMPONENT 28.98 0.4 30 7\nHARMONIC_END\n",
       {"ERROR: Could not read harmonic component line:\nCOMPONENT 28.98 0.4 30 7\n", "chan.qlcards, line 14"}, {}, kInflowOnly},
      {"a weir orientation with a value beyond", {}, weir + "ORIENTATION 2 1e308\nWEIR_END\n",
       {"Invalid value for card: ORIENTATION", "A value beyond the card's values: 1e308", "chan.qlcards, line 23"}},
      {"a wind curve with times shorter than its speeds", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve", "File: wind.h5", "Path: Wind", "\"Magnitude\" holds 3 values; \"Times\" holds 2"},
       [] { wind_curve({0, 1}, {5, 5, 5}, {90, 90, 90}); }},
      {"a wind curve whose times do not increase", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve", "The times must increase: point 3 (0.500000000) follows 1.00000000"},
       [] { wind_curve({0, 1, 0.5f}, {5, 5, 5}, {90, 90, 90}); }},
      {"a wind curve time of NaN", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve", "The times must be finite: point 2 (NaN)"},
       [] { wind_curve({0, kNaN, 2}, {5, 5, 5}, {90, 90, 90}); }},
      {"a wind speed of -5 m/s", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve\n  File: wind.h5\n  Path: Wind\n  Point 2: a speed of -5.00000000 m/s (0 to 150 m/s are taken)"},
       [] { wind_curve({0, 1, 2}, {5, -5, 5}, {90, 90, 90}); }},
      {"a wind speed of 1e30 m/s", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve\n  File: wind.h5\n  Path: Wind\n  Point 3: a speed of 1.00000002E+30 m/s"},
       [] { wind_curve({0, 1, 2}, {5, 5, 1e30f}, {90, 90, 90}); }},
      {"a wind direction of 1e30 degrees", {}, "WIND_INPUT_CURVE wind.h5 Wind\n",
       {"Invalid wind curve\n  File: wind.h5\n  Path: Wind\n  Point 1: a direction of 1.00000002E+30 degrees"},
       [] { wind_curve({0, 1, 2}, {5, 5, 5}, {1e30f, 90, 90}); }},
      {"a grid depth of 1e30 m",
       {{"chan.cart", cart_grid_text(10, 4, 10.0, 10.0, [](int i, int j) { return i == 3 && j == 2 ? 1e30 : 2.0; })}},
       "", {"Invalid depth in grid file", "chan.cart", "Cell 13: a depth of 1.00000002E+30 m",
            "Depths of -20000 to 20000 m are taken"}},
      {"a 2dm element one node short", {{"m.2dm", two_quads("E4Q 1 1 2 5 1")}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 2: E4Q 1 1 2 5 1", "The element names node 1 twice",
        "the element may be one node short, its material read as a node"}, {}, "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
      {"a 2dm quadrilateral whose sides cross", {{"m.2dm", two_quads("E4Q 1 1 2 4 5 1")}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 2: E4Q 1 1 2 4 5 1", "The element's sides cross"}, {},
       "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
      {"a 2dm quadrilateral one node short with three corners on a line", {{"m.2dm", two_quads("E4Q 1 1 2 5 3")}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 2: E4Q 1 1 2 5 3",
        "The element's corner at node 1 lies on a line with its neighbours",
        "the element may be one node short, its material read as a node"}, {}, "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
      {"a concave 2dm quadrilateral",
       {{"m.2dm", "MESH2D\nE4Q 1 1 2 3 4 1\nND 1 0 0 -2\nND 2 10 0 -2\nND 3 4 4 -2\nND 4 0 10 -2\n"}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 2: E4Q 1 1 2 3 4 1",
        "The element is not convex: its corner at node 3 turns inwards"}, {}, "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
      {"a 2dm element line one value long", {{"m.2dm", two_quads("E4Q 1 1 2 5 4 1 1")}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 2: E4Q 1 1 2 5 4 1 1",
        "The line holds 2 values after its 4 nodes; one (the material) is read", "Is the element card (E4Q) the right one?"},
       {}, "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
      {"a 2dm triangle one node short over its neighbour",
       {{"m.2dm", "MESH2D\nE3T 1 1 2 3 1\nE3T 2 2 4 1\nND 1 0 0 -2\nND 2 10 0 -2\nND 3 0 10 -2\nND 4 10 10 -2\n"}}, "",
       {"Invalid element in 2dm file: m.2dm", "Line 3: E3T 2 2 4 1",
        "It overlaps the element of line 2 along the side from node 1 to node 2",
        "the element may be one node short, its material read as a node"}, {}, "GRID_FILE m.2dm\nHYDRO_TIMESTEP 60 s\n"},
  };
  // The rows carry no status, unlike the tables above, because every one of them has to stop the
  // run.
  expect_stops(cases);
}

}  // namespace
