// A flow run through the program on a channel with a discharge curve, a water-level series
// and per-cell levels read from a model-data boundary ID file: the set-up of every string
// at "Initializing Modules" and the "  Boundaries" section of the summary, the same on the
// console and in QEL_DIAG.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bnd_test_util.h"
#include "cart_grid_text.h"

namespace qel {
namespace {

using testsupport::H5Prop;
using testsupport::write_h5;

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(BoundaryChannelRun, StringsSetUpAndSummarised) {
  testsupport::TestTempDir tmp;
  const std::string dir = tmp.path().string() + "/";
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the program opens it.
  auto write = [&](const std::string& name, const std::string& text) { std::ofstream(dir + name) << text; };
  // 10 x 4 cells of 10 m, 2 m deep; row 1 is the southern one.
  write("chan.cart", testsupport::cart_grid_text(10, 4, 10.0));
  // Two strings of four cells, each list led by its count. With cell i + 10 (j - 1), 1 11 21 31 is
  // the west column and 10 20 30 40 the east one.
  write("chan.bid", "2\n4\n1 11\n21 31\n4\n10 20 30 40\n");
  write("inflow.xys", "XYS 1 3 Inflow\n0 0\n1 10\n2 10\n");
  // The start date is read month first: 2 January is 24 h after the run's start, while 1 February
  // would be 744 h. The offsets 0 and 3600 are seconds, so the stored times become 24 and 25 h.
  write("level.tsd", "TIME_SERIES\n\"Level\" \"x\" 2 2 \"01/02/2014 00:00:00\"\n0 0.0\n3600 0.1\n");
  // Cells 32 to 34 lie in the north row, 31 to 40. Corner cell 31 is left to the flux string, so
  // no cell belongs to two strings and the wall count is 28 - 11 = 17.
  write_h5(dir + "north.h5", {{"Strings", "", {}, {}},
                              {"Strings/North", "Cells", {32, 33, 34}, {}},
                              {"Strings/North", "Times", {}, {0, 10}},
                              {"Strings/North/WSE", "", {}, {}},
                              {"Strings/North/WSE", "WaterLevel_32", {}, {0.1f, 0.2f}},
                              {"Strings/North/WSE", "WaterLevel_33", {}, {0.1f, 0.2f}},
                              {"Strings/North/WSE", "WaterLevel_34", {}, {0.1f, 0.2f}}});
  // The cards name their files without a folder, yet the summary must show them with the folder of
  // the card file. Step and duration are both 60 s, which keeps the run to one step.
  write("chan.qlcards",
        "GRID_FILE chan.cart\n"
        "STARTING_DATE_TIME 2014-01-01 00:00:00\n"
        "HYDRO_TIMESTEP 60 s\n"
        "DURATION_RUN 60 s\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_CURVE inflow.xys\nFLUX_UNITS m^3/s\nFLUX_END\n"
        "BOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CURVE level.tsd\nWSE_END\nBOUNDARY_END\n"
        "MULTI_HDRIVER_CELLSTRING north.h5 Strings/North\n"
        "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({dir + "chan.qlcards"}), 0);
  const std::string text = run.out.str();

  // Searched for as one block, so the order of the strings, every blank and the absence of lines
  // in between are all checked.
  const std::string summary =
      "  Boundaries\n"
      "    Flux Boundary:               1\n"
      "      Cellstring File:          " + dir + "chan.bid\n"
      "      Cellstring Path:          1\n"
      "      Boundary Cells:            4\n"
      "      Flux Time Series:\n"
      "        Data File:              " + dir + "inflow.xys\n"
      "        Data Path:\n"
      "        Number of Points:            3\n"
      "      Flux Input Units:          m^3/s/boundary\n"
      "      Direction:                  90.000 deg\n"  // 90 - 360 - 0, once corrected
      "      Conveyance Coefficient:      0.667\n"
      "    Single Water Level Boundary:  1\n"
      "      Cellstring File:          " + dir + "chan.bid\n"
      "      Cellstring Path:          2\n"
      "      Boundary Cells:                4\n"
      "      Water Level Data File:    " + dir + "level.tsd\n"
      "      Water Level Data Points:      2\n"
      "      Temporal Interp Order:     1\n"
      "      Water Level Offset:       0.000 m\n"
      "      WSE Forcing Correction:   ON\n"
      "    Multiple Water Level Boundary:  1\n"
      "      Cellstring File:          " + dir + "north.h5\n"
      "      Cellstring Path:          Strings/North\n"
      "      Boundary Cells:                3\n"
      "      WSE Data:\n"
      "        File:                   " + dir + "north.h5\n"
      "        Path:                   Strings/North\n"
      "        Data Points:                 2\n"
      "        Temporal Smothing:\n"
      "          Iterations:               0\n"
      "          Width:                    0\n"
      "        Spatial Smothing:\n"
      "          Iterations:               0\n"
      "          Width:                    0\n";
  EXPECT_NE(text.find(summary), std::string::npos) << text;
  EXPECT_NE(slurp(dir + "QEL_DIAG.txt").find(summary), std::string::npos);

  const BndRecord& b = run.m.bnd;
  // Counts the strings of all three kinds together, whereas each kind's own array starts again at
  // 1. The assertion ends the test before those arrays are indexed.
  ASSERT_EQ(b.nbnd_cellstr, 3);
  const BndFluxStr& q = b.bnd_flux_str[1];
  EXPECT_EQ(q.cells[4], 31);
  // The face numbers follow from where the strings lie: 4 is the west side, 2 the east and 1 the
  // north.
  EXPECT_EQ(q.faces[4], 4);
  EXPECT_EQ(q.values[3], 10.0f);  // m^3/s for the string: no factor
  const BndWseStr& w = b.bnd_wse_str[1];
  EXPECT_EQ(w.times[1], 24.0f);  // the series starts a day after the run
  EXPECT_EQ(w.times[2], 25.0f);
  EXPECT_EQ(w.faces[1], 2);
  const BndMultiWseStr& n = b.bnd_mwse_str[1];
  EXPECT_EQ(n.cells[2], 33);
  EXPECT_EQ(n.faces[2], 1);
  // Cell first, then time: the third cell, WaterLevel_34, at the second of its two times.
  EXPECT_FLOAT_EQ(n.wse(3, 2), 0.2f);
  // Walls: every open face but the 11 string faces.
  EXPECT_EQ(b.bnd_wall_faces.nfaces, 2 * 10 + 2 * 4 - 11);
}

}  // namespace
}  // namespace qel
