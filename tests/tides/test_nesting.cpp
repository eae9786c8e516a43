// Nesting in a parent simulation on records and files the tests build: the parent card
// file, parent grids, the window of parent solution levels and the nested forcing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "core/timeutil.h"
#include "records/model.h"
#include "spatial/gridinterp.h"
#include "tides/nesting.h"
#include "xmdf/xf_extra.h"
#include "test_files.h"
#include "console_model.h"

namespace qel {
namespace {

using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;

// Checks nesting from parent card files through to the values on a boundary string. The tests
// build parent files, or fill a BndParentSim by hand, then call the readers and forcing routines
// on a NestCase, whose model prints to a string. For a parent solution the order is fixed:
// nest_read_wse or nest_read_vel moves the window of time levels held in BndParentSim to the
// current time_hrs, and the matching forcing call then interpolates that window onto the string.
// Cells, levels and steps count from 1, and -999 marks a missing value.
struct NestCase : testsupport::ConsoleModel {
  NestCase() : ConsoleModel("\n\n\n") {}
  // Turns a RunStop thrown by f into true and a normal return into false. Any other exception
  // passes through and fails the test, so a crash is not mistaken for an intended stop. What f
  // printed before the stop can still be read from out.
  bool stops(const std::function<void()>& f) {
    try {
      f();
    } catch (const RunStop&) {
      return true;
    }
    return false;
  }
};

// Ends in a slash so that the tests can append relative names directly when they build the full
// paths they expect.
std::string cwd() { return std::filesystem::current_path().string() + "/"; }

// Each accepted card text is parsed on a fresh model and parent record, then handed to its own
// check. After that come the texts that must stop the run, and last the search for the solution
// files.
TEST(NestParentCards, CardsDefaultsAndStops) {
  ScopedTempDir tmp;
  const std::string dir = cwd();
  // Empty files are enough here: the card reader has to find the default solution files, and their
  // contents play no part in these checks.
  write_file("p/parent_wse.h5", "");
  write_file("p/parent_vel.h5", "");
  struct Case {
    std::string cards;
    std::function<void(const BndParentSim&, dreal)> check;
  };
  const Case cases[] = {
      {"GRID_ANGLE 30\n", [](const BndParentSim& p, dreal) { EXPECT_FLOAT_EQ(p.angle, 330.0f); }},
      {"GRID_ANGLE 0\nGRID_ORIGIN_X 100\nGRID_ORIGIN_Y 2 km\n",
       [](const BndParentSim& p, dreal) {
         // 360 - 0 is kept as 360 and not wrapped back to 0.
         EXPECT_FLOAT_EQ(p.angle, 360.0f);
         EXPECT_FLOAT_EQ(p.xorigin, 100.0f);
         // The unit after the number is applied: 2 km becomes 2000 m.
         EXPECT_FLOAT_EQ(p.yorigin, 2000.0f);
       }},
      {"GRID_FILE bay.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n",
       [dir](const BndParentSim& p, dreal) {
         // A relative name is taken from the folder of the parent's card file, not from the
         // current folder; the next case shows that an absolute name is kept as given.
         EXPECT_EQ(p.grid_file, dir + "p/bay.h5");
         EXPECT_EQ(p.celltype_path, "Grid/PROPERTIES/CellTypes");
         EXPECT_FALSE(p.telescoping);
       }},
      {"GRID_FILE /elsewhere/bay.h5\n", [](const BndParentSim& p, dreal) { EXPECT_EQ(p.grid_file, "/elsewhere/bay.h5"); }},
      {"GRID_FILE bay.h5\nTELESCOPING bay.tel\n",
       [dir](const BndParentSim& p, dreal) {
         // The TELESCOPING file replaces the one named by GRID_FILE, and the flag records which
         // grid format has to be read.
         EXPECT_EQ(p.grid_file, dir + "p/bay.tel");
         EXPECT_TRUE(p.telescoping);
       }},
      {"STARTING_JDATE 08123\nSTARTING_JDATE_HOUR 6\n",
       [](const BndParentSim&, dreal d) { EXPECT_DOUBLE_EQ(d, julian_day_fraction(2008, 5, 2, 6, 0, 0)); }},
      {"STARTING_JDATE 95032\nSTARTING_JDATE_HOUR 0\n",
       [](const BndParentSim&, dreal d) { EXPECT_DOUBLE_EQ(d, julian_day_fraction(1995, 2, 1, 0, 0, 0)); }},
      {"STARTING_JDATE 21123\nSTARTING_JDATE_HOUR 0\n",
       [](const BndParentSim&, dreal d) { EXPECT_DOUBLE_EQ(d, julian_day_fraction(2021, 5, 3, 0, 0, 0)); }},
      {"STARTING_JDATE 08123\n", [](const BndParentSim&, dreal d) { EXPECT_EQ(d, -999.0); }},
      {"STARTING_DATE_TIME 2001-02-03 04:05:06\n",
       [](const BndParentSim&, dreal d) { EXPECT_DOUBLE_EQ(d, julian_day_fraction(2001, 2, 3, 4, 5, 6)); }},
      {"SIMULATION_LABEL Bay\n",
       [dir](const BndParentSim& p, dreal) {
         EXPECT_EQ(p.wse_path, "Bay/Water_Elevation");
         EXPECT_EQ(p.vel_path, "Bay/Current_Velocity");
         // With no output card the names come from the card file's base name: parent.qlcards leads
         // to parent_wse.h5 and parent_vel.h5.
         EXPECT_EQ(p.wse_file, dir + "p/parent_wse.h5");
         EXPECT_EQ(p.vel_file, dir + "p/parent_vel.h5");
       }},
      {"grid_file lower.h5\nWSE_OUT_FILE w.h5\nGLOBAL_VELOCITY_OUTPUT /x/v.h5\n",
       [dir](const BndParentSim& p, dreal) {
         // Card names are matched in upper case, so the grid_file line is ignored and the name
         // stays empty.
         EXPECT_EQ(p.grid_file, "");
         EXPECT_EQ(p.wse_file, dir + "p/w.h5");
         EXPECT_EQ(p.vel_file, "/x/v.h5");
         // Without a SIMULATION_LABEL card the dataset path starts with "Simulation".
         EXPECT_EQ(p.wse_path, "Simulation/Water_Elevation");
       }},
      {std::string(1000, '\n') + "GRID_ANGLE 30\n", [](const BndParentSim& p, dreal) { EXPECT_FLOAT_EQ(p.angle, 0.0f); }},
      {"HORIZONTAL_PROJECTION_BEGIN\nDATUM LOCAL\nSYSTEM LOCAL\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n" +
           std::string(998, '\n') + "GRID_ANGLE 30\n",
       [](const BndParentSim& p, dreal) { EXPECT_FLOAT_EQ(p.angle, 330.0f); }},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because two of the cases hold about a thousand newlines.
    SCOPED_TRACE(c.cards.substr(0, 60));
    write_file("p/parent.qlcards", c.cards);
    NestCase t;
    BndParentSim p;
    p.ctl_file = dir + "p/parent.qlcards";
    // A value no case expects, so that the case expecting 0 proves the reader sets the default
    // itself.
    p.angle = 7.0f;
    dreal start = -999.0;
    ASSERT_FALSE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); })) << t.out.str();
    EXPECT_NE(t.out.str().find("Reading parent QEL grid control file:\n" + p.ctl_file + "\n"), std::string::npos);
    c.check(p, start);
  }

  struct Stop {
    std::string cards;
    // Whether the child grid keeps the local projection it starts with; false gives it a UTM one
    // before the parent is read.
    bool local_grid;
    std::vector<std::string> lines;
  };
  // An hour card with no date before it, then the two mismatches of projection: a local child with
  // a geographic parent, and a UTM child whose parent names no projection at all.
  const Stop stops[] = {
      {"STARTING_JDATE_HOUR 6\n", true, {"Invalid Card Specification: STARTING_JDATE_HOUR 6"}},
      {"HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM GEOGRAPHIC\nUNITS DEGREES\nHORIZONTAL_PROJECTION_END\n",
       true,
       {"If the child QEL-Flow simulation has a local projection",
        "  then the Parent QEL-Flow Simulatation must also have a local projection",
        "  either in the parent or child QEL-Flow card files."}},
      {"\n", false,
       {"If the child QEL-Flow simulation does not have a local projection",
        "  then the parent QEL-Flow simulation must also have a non-local projection."}},
  };
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.cards);
    write_file("p/parent.qlcards", s.cards);
    NestCase t;
    // The comma operators make one statement of the three assignments, so the if governs all of
    // them. Splitting them without braces would change the child grid in the local cases too.
    if (!s.local_grid) t.m.grid.grid_proj.hdatum = HorizDatum::nad83, t.m.grid.grid_proj.hsystem = HorizSystem::utm, t.m.grid.grid_proj.hzone = 17;
    BndParentSim p;
    p.ctl_file = dir + "p/parent.qlcards";
    dreal start = -999.0;
    EXPECT_TRUE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); }));
    for (const std::string& l : s.lines) EXPECT_NE(t.out.str().find(l), std::string::npos) << t.out.str();
  }

  // The solution files: "_wse.h5", then "_sol.h5", then a stop; the velocity file alike.
  write_file("q/q.qlcards", "\n");
  // With only the combined file present, both the water level and the velocity must fall back to
  // it.
  write_file("q/q_sol.h5", "");
  {
    NestCase t;
    BndParentSim p;
    p.ctl_file = dir + "q/q.qlcards";
    dreal start = -999.0;
    ASSERT_FALSE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); })) << t.out.str();
    EXPECT_EQ(p.wse_file, dir + "q/q_sol.h5");
    EXPECT_EQ(p.vel_file, dir + "q/q_sol.h5");
  }
  std::filesystem::remove("q/q_sol.h5");
  // Now the water level is found but the velocity has neither its own file nor the combined one,
  // so the stop must come from the velocity search. Its message names the last file tried,
  // q_sol.h5.
  write_file("q/q_wse.h5", "");
  {
    NestCase t;
    BndParentSim p;
    p.ctl_file = dir + "q/q.qlcards";
    dreal start = -999.0;
    EXPECT_TRUE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); }));
    EXPECT_NE(t.out.str().find("Could not find parent velocity solution file:"), std::string::npos);
    EXPECT_NE(t.out.str().find(dir + "q/q_sol.h5"), std::string::npos);
  }
  // With this file gone as well, the water level search is the first to fail.
  std::filesystem::remove("q/q_wse.h5");
  {
    NestCase t;
    BndParentSim p;
    p.ctl_file = dir + "q/q.qlcards";
    dreal start = -999.0;
    EXPECT_TRUE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); }));
    EXPECT_NE(t.out.str().find("Could not find parent wse solution file:"), std::string::npos);
  }
  {
    NestCase t;
    BndParentSim p;
    // The card file itself is missing, which has to be reported before any solution file is looked
    // for.
    p.ctl_file = dir + "q/none.qlcards";
    dreal start = -999.0;
    EXPECT_TRUE(t.stops([&] { read_parent_cards(t.m.diag, t.m.grid, p, start); }));
    EXPECT_NE(t.out.str().find("Could not find parent control file:"), std::string::npos);
  }
}

// Reads both parent grid formats into the same BndParentSim arrays, then damages each format in
// turn and checks that the message leads to the fault.
TEST(NestParentGrid, TelescopingAndCartesianGrids) {
  ScopedTempDir tmp;
  NestCase t;
  // Cell 1 with neighbours N1 12, E1 13, E2 14, W1 7; cell 2 inactive.
  std::string tel = "telescoping grid\n0 0 0\n2\n1 5.0 6.0 10 20 12 0 13 14 0 0 7 0 3.5\n"
                    "2 1 2\n3 4 1 2 0 0 0 0 0 0 -999\n";
  // A cell record is number, x, y, dx, dy, eight neighbours in pairs for north, east, south and
  // west, then a last value that is -999 for an inactive cell. Numbers may run over a line end, as
  // the header and cell 2 do here.
  write_file("g.tel", tel);
  BndParentSim p;
  p.grid_file = "g.tel";
  ASSERT_FALSE(t.stops([&] { read_parent_tel_grid(t.m.diag, p); })) << t.out.str();
  ASSERT_EQ(p.npoints, 2);
  EXPECT_EQ(p.nactive, 1);
  EXPECT_EQ(p.nfaces[1], 4);
  // Zero neighbours are skipped and the rest packed into the first slots, so the direction has to
  // be stored beside each one. 12 0 13 14 0 0 7 0 becomes 12, 13, 14, 7 with directions 1, 2, 2,
  // 4, where 1 to 4 run north, east, south, west.
  const int nb[] = {12, 13, 14, 7}, dirs[] = {1, 2, 2, 4};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(p.nbr(1, k), nb[k - 1]);
    EXPECT_EQ(p.nbr_dir(1, k), dirs[k - 1]);
  }
  EXPECT_FLOAT_EQ(p.pt_x[1], 5.0f);
  EXPECT_FLOAT_EQ(p.dy[1], 20.0f);
  EXPECT_EQ(p.active[1], 1);
  EXPECT_EQ(p.active[2], 0);
  EXPECT_EQ(p.nfaces[2], 2);
  // Seven neighbours do not fit the six slots.
  write_file("bad.tel", "t\n0 0 0 1\n1 0 0 1 1 1 1 1 1 1 1 1 0 2\n");
  p.grid_file = "bad.tel";
  EXPECT_TRUE(t.stops([&] { read_parent_tel_grid(t.m.diag, p); }));
  EXPECT_NE(t.out.str().find("Problem reading telescoping file"), std::string::npos);
  EXPECT_NE(t.out.str().find("  Cell: 1"), std::string::npos);
  // A neighbour that is no cell number (a fraction, or beyond what an integer holds).
  for (const char* nb : {"1e30", "2.5", "-3e9"}) {
    SCOPED_TRACE(nb);
    // The tested value stands third among the eight neighbours, and the message counts that
    // position in the record, not the packed slot. 1e30 and -3e9 lie outside a 32-bit integer; 2.5
    // has a fraction.
    write_file("nb.tel", std::string("t\n0 0 0 1\n1 0 0 1 1 0 0 ") + nb + " 0 0 0 0 0 2\n");
    p.grid_file = "nb.tel";
    EXPECT_TRUE(t.stops([&] { read_parent_tel_grid(t.m.diag, p); }));
    EXPECT_NE(t.out.str().find("Problem reading telescoping file\n  File: nb.tel\n  Cell: 1\n"
                               "  Neighbor 3 is not a cell number: "),
              std::string::npos)
        << t.out.str();
  }
  // A record beyond the header's count would be dropped without a word.
  write_file("long.tel", tel + "3 7 8 1 2 0 0 0 0 0 0 0 0 1\n");
  p.grid_file = "long.tel";
  EXPECT_TRUE(t.stops([&] { read_parent_tel_grid(t.m.diag, p); }));
  EXPECT_NE(t.out.str().find("Problem reading telescoping file\n  File: long.tel\n  Cell: 3\n"
                             "  More cell records than the 2 cells of the header\n  Line: 3 7 8"),
            std::string::npos)
      << t.out.str();
  p.grid_file = "none.tel";
  EXPECT_TRUE(t.stops([&] { read_parent_tel_grid(t.m.diag, p); }));
  EXPECT_NE(t.out.str().find("Could not find parent grid:\nnone.tel\n   Make sure path is assigned to parent grid."),
            std::string::npos)
      << t.out.str();

  // Cartesian: 3 columns, 2 rows.
  auto write_h5 = [](const std::string& f, const std::vector<int>& types, const std::vector<float>& ci,
                     const std::vector<float>& cj) {
    // The ASSERT macros below return from this lambda alone. After a failed write the test itself
    // goes on, and the reads that follow then fail too.
    xid st = 0, file = -1, grid = -1, props = -1;
    ASSERT_GE(xf_create_file(f, true, file, st), 0);
    ASSERT_GE(xf_create_grid_group(file, "Grid", grid, st), 0);
    ASSERT_GE(xf_create_property_group(grid, props, st), 0);
    ASSERT_GE(xf_write_property_ints(props, "CellTypes", static_cast<int>(types.size()), types, -1, st), 0);
    // An empty ci leaves the dataset out of the file, which is how the case of a missing property
    // is made.
    if (!ci.empty()) { ASSERT_GE(xf_write_property_floats(grid, "CoordsI", static_cast<int>(ci.size()), ci, -1, st), 0); }
    ASSERT_GE(xf_write_property_floats(grid, "CoordsJ", static_cast<int>(cj.size()), cj, -1, st), 0);
    xf_close_group(props, st);
    xf_close_group(grid, st);
    ASSERT_GE(xf_close_file(file, st), 0);
  };
  // The coordinates are the far edges of columns and rows. Cells are numbered along the row first,
  // i + 3 (j - 1), so cell 4 is the first cell of row 2. Type 0 is inactive and type 2 still
  // counts as active, which leaves 5 of the 6.
  write_h5("c.h5", {1, 2, 0, 1, 1, 1}, {10, 30, 60}, {5, 12});
  BndParentSim c;
  c.grid_file = "c.h5";
  c.celltype_path = "Grid/PROPERTIES/CellTypes";
  ASSERT_FALSE(t.stops([&] { read_parent_grid(t.m.diag, c); })) << t.out.str();
  ASSERT_EQ(c.npoints, 6);
  EXPECT_EQ(c.nactive, 5);
  EXPECT_EQ(c.active[2], 1);
  EXPECT_EQ(c.active[3], 0);
  // Widths are differences of the edges 10, 30, 60 starting from 0, and centres lie midway: column
  // 2 spans 10 to 30, so its width is 20 and its centre 20.
  const float dx[] = {10, 20, 30}, x[] = {5, 20, 45};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(c.dx[i], dx[i - 1]);
    EXPECT_FLOAT_EQ(c.pt_x[i], x[i - 1]);
  }
  // Row 2 spans 5 to 12: height 7, centre 5 + 3.5.
  EXPECT_FLOAT_EQ(c.pt_y[4], 8.5f);
  EXPECT_FLOAT_EQ(c.dy[4], 7.0f);
  // In this format the slot is the direction, and a side on the grid's edge keeps its slot with a
  // 0. Cell 3 is the east end of row 1, so it has 6 to the north and 2 to the west.
  const int n3[] = {6, 0, 0, 2}, n4[] = {0, 5, 1, 0};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(c.nbr(3, k), n3[k - 1]);
    EXPECT_EQ(c.nbr(4, k), n4[k - 1]);
    EXPECT_EQ(c.nbr_dir(4, k), k);
  }
  // A missing property, and counts that do not agree.
  write_h5("noi.h5", {1, 1}, {}, {5});
  c.grid_file = "noi.h5";
  EXPECT_TRUE(t.stops([&] { read_parent_grid(t.m.diag, c); }));
  EXPECT_NE(t.out.str().find("Dataset not found:\nCoordsI\n   File:\nnoi.h5\n Path:\nGrid/CoordsI"),
            std::string::npos)
      << t.out.str();
  // Three cell types cannot fill the 2 x 2 cells that the coordinates describe.
  write_h5("mis.h5", {1, 1, 1}, {1, 2}, {5, 6});
  c.grid_file = "mis.h5";
  EXPECT_TRUE(t.stops([&] { read_parent_grid(t.m.diag, c); }));
  EXPECT_NE(t.out.str().find("  File: mis.h5"), std::string::npos);
}

// A scalar (or vector) dataset at `path` of `file` with one step per time, the values of
// step s from value(s, cell).
void write_solution(const std::string& file, const std::string& path, const std::vector<double>& times, int ncell,
                    const std::function<float(int, int)>& value, bool vector = false) {
  xid st = 0, f = -1, ds = -1;
  ASSERT_GE(xf_create_file(file, true, f, st), 0);
  if (vector)
    ASSERT_GE(xf_create_vector_dataset(f, path, "m/s", "hours", -1, ds, st), 0);
  else
    ASSERT_GE(xf_create_scalar_dataset(f, path, "m", "hours", -1, ds, st), 0);
  for (std::size_t s = 0; s < times.size(); ++s) {
    std::vector<float> v;
    for (int c = 1; c <= ncell; ++c) {
      // The callback gets the step counted from 1, so the step at times[0] is step 1.
      v.push_back(value(static_cast<int>(s) + 1, c));
      // The second component is the first with its sign turned and follows it directly, so a
      // reader that mixes up u and v or loses the interleaving shows at once.
      if (vector) v.push_back(-value(static_cast<int>(s) + 1, c));
    }
    if (vector)
      ASSERT_GE(xf_write_vector_step_float(ds, times[s], ncell, 2, v, st), 0);
    else
      ASSERT_GE(xf_write_scalar_step_float(ds, times[s], ncell, v, st), 0);
  }
  xf_close_group(ds, st);
  xf_close_file(f, st);
}

// A parent of n cells with its buffers for orders P (water level) and Pv (velocity).
BndParentSim parent_of(int n, int P, int Pv = 1) {
  // Interpolation of order P needs P + 1 time levels, which sets the size of each level array. A
  // time_factor of 1 means the file's times are already in hours. Only the water level and
  // velocity buffers are sized; a test that needs points or elements adds them.
  BndParentSim p;
  p.npoints = n;
  p.wse_order = P, p.vel_order = Pv;
  p.time_factor = 1.0f, p.start_hrs = 0.0f;
  p.lev_times.assign(P + 1, 0.0f);
  p.wse_lev.assign(n, P + 1, 0.0f);
  p.vlev_times.assign(Pv + 1, 0.0f);
  p.u_lev.assign(n, Pv + 1, 0.0f);
  p.v_lev.assign(n, Pv + 1, 0.0f);
  return p;
}

// Follows the window as the model time advances, then checks the end of the parent solution, the
// choice of format by file name, and the ADCIRC text files.
TEST(NestParentWindow, ModelDataAndAdcircSolutions) {
  ScopedTempDir tmp;
  write_solution("par.h5", "Sim/Water_Elevation", {0, 1, 2, 3, 4, 5}, 2, [](int s, int c) { return 10.0f * s + c; });
  struct Case {
    int P;
    std::vector<std::pair<real, std::vector<real>>> steps;  // time_hrs, window times after the call
    std::vector<int> counters;
  };
  // The counters are the number of the last step read. For order 1 the window moves on once the
  // time reaches its upper level: at 1.0 h it goes from 0, 1 to 1, 2. For order 3 the time is kept
  // in the middle interval where the file allows: at 2.5 h the levels are 1, 2, 3, 4, and at 3.0 h
  // they are 2, 3, 4, 5.
  const Case cases[] = {
      {1, {{0.0f, {0, 1}}, {0.5f, {0, 1}}, {1.0f, {1, 2}}, {2.5f, {2, 3}}}, {2, 2, 3, 4}},
      {3, {{0.0f, {0, 1, 2, 3}}, {2.5f, {1, 2, 3, 4}}, {3.0f, {2, 3, 4, 5}}}, {4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.P);
    NestCase t;
    BndParentSim p = parent_of(2, c.P);
    p.wse_file = "par.h5", p.wse_path = "Sim/Water_Elevation";
    // The same p is used for all times of a case, because the window and its counter carry over
    // from call to call; the times therefore have to rise.
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
      t.m.hydro.time.time_hrs = c.steps[k].first;
      ASSERT_FALSE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); })) << t.out.str();
      for (int l = 1; l <= c.P + 1; ++l) {
        EXPECT_FLOAT_EQ(p.lev_times[l], c.steps[k].second[static_cast<std::size_t>(l - 1)]);
        // Time t is step t + 1 of the file, so cell 2 at 3 h must hold 10 x 4 + 2 = 42. This ties
        // the values to the level times, so shifting one without the other is caught.
        EXPECT_FLOAT_EQ(p.wse_lev(2, l), 10.0f * (p.lev_times[l] + 1.0f) + 2.0f);
      }
      EXPECT_EQ(p.wse_step, c.counters[k]);
    }
  }
  // At the last step the window holds the last interval; past it the run stops naming
  // where the parent ends.
  {
    NestCase t;
    BndParentSim p = parent_of(2, 1);
    p.wse_file = "par.h5", p.wse_path = "Sim/Water_Elevation";
    t.m.hydro.time.time_hrs = 5.0f;
    ASSERT_FALSE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); })) << t.out.str();
    EXPECT_FLOAT_EQ(p.lev_times[1], 4.0f);
    EXPECT_FLOAT_EQ(p.lev_times[2], 5.0f);
    EXPECT_FLOAT_EQ(p.wse_lev(2, 2), 10.0f * 6.0f + 2.0f);
    t.m.hydro.time.time_hrs = 5.5f;
    EXPECT_TRUE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); }));
    EXPECT_NE(t.out.str().find("The parent solution ends at 5"), std::string::npos) << t.out.str();
    EXPECT_NE(t.out.str().find("  File: par.h5"), std::string::npos) << t.out.str();
  }
  // Extensions: "h5x" is a model-data file, "H5" is not understood.
  std::filesystem::copy_file("par.h5", "par.h5x");
  std::filesystem::copy_file("par.h5", "par.H5");
  {
    NestCase t;
    BndParentSim p = parent_of(2, 1);
    p.wse_file = "par.h5x", p.wse_path = "Sim/Water_Elevation";
    EXPECT_FALSE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); })) << t.out.str();
    // A new parent record, so that the window and step counter left by the previous read do not
    // carry over.
    p = parent_of(2, 1);
    p.wse_file = "par.H5", p.wse_path = "Sim/Water_Elevation";
    EXPECT_TRUE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); }));
    EXPECT_NE(t.out.str().find("Format not understood for file:\npar.H5"), std::string::npos);
  }
  // Velocities: u and v of each cell in turn.
  write_solution("vel.h5", "Sim/Current_Velocity", {0, 1, 2}, 2, [](int s, int c) { return 1.0f * s + 0.1f * c; },
                 true);
  {
    NestCase t;
    BndParentSim p = parent_of(2, 1, 1);
    p.vel_file = "vel.h5", p.vel_path = "Sim/Current_Velocity";
    ASSERT_FALSE(t.stops([&] { nest_read_vel(t.m.diag, t.m.hydro, p); })) << t.out.str();
    // Level 2 is step 2, and cell 2 there holds 2 + 0.2.
    EXPECT_FLOAT_EQ(p.u_lev(2, 2), 2.2f);
    EXPECT_FLOAT_EQ(p.v_lev(2, 2), -2.2f);
  }
  // A header whose node count is not the parent grid's: the steps would be read shifted.
  for (const char* f : {"fort.63", "fort.64"}) {
    SCOPED_TRACE(f);
    write_file(f, "title\n2 3 3600 1 1\n3600 1\n1 0.5 0\n2 0.6 0\n3 0.7 0\n");
    NestCase t;
    BndParentSim p = parent_of(2, 1, 1);
    p.wse_file = "fort.63", p.vel_file = "fort.64";
    EXPECT_TRUE(t.stops([&] {
      if (std::string(f) == "fort.63") {
        nest_read_wse(t.m.diag, t.m.hydro, p);
      } else {
        nest_read_vel(t.m.diag, t.m.hydro, p);
      }
    }));
    EXPECT_NE(t.out.str().find(std::string("Problem reading parent solution file:\n") + f +
                               "\n  Line 2: the file holds 3 nodes a step; the parent grid has 2\n"),
              std::string::npos)
        << t.out.str();
  }
  // fort.63 at 3600 and 7200 s with scale 1/3600: levels at 1 and 2 h.
  write_file("fort.63", "title\n2 2 3600 1 1\n3600 1\n1 0.5\n2 0.6\n7200 2\n1 0.7\n2 0.8\n");
  {
    NestCase t;
    BndParentSim p = parent_of(2, 1);
    p.wse_file = "fort.63";
    p.time_factor = 1.0f / 3600.0f;
    ASSERT_FALSE(t.stops([&] { nest_read_wse(t.m.diag, t.m.hydro, p); })) << t.out.str();
    // There is no record at 0 h, so the window starts with the first one in the file.
    EXPECT_FLOAT_EQ(p.lev_times[1], 1.0f);
    EXPECT_FLOAT_EQ(p.lev_times[2], 2.0f);
    EXPECT_FLOAT_EQ(p.wse_lev(2, 2), 0.8f);
  }
}

// A nested string of n cells, all wet, each on parent cell i with weight 1 (or the points
// and weights given).
template <class S>
void string_of(NestCase& t, S& s, int n, int order) {
  s.ncells = n;
  // The string's cells are numbered 1 to n, which is why the wet flags can be sized by n as well.
  s.cells.assign(n);
  t.m.hydro.flow.iwet.assign(n, 1);
  for (int i = 1; i <= n; ++i) s.cells[i] = i;
  s.wse_order = order;
  s.coef_n = 4;
  // Row 1 of each column holds the number of points used and the rows below hold the points, so
  // this array has one row more than the weights.
  s.coef_pts.assign(5, n, 0);
  s.coef_wts.assign(4, n, 0.0f);
  // One point, parent cell i, with full weight: the string takes the parent's values unchanged. It
  // needs a parent with at least n cells.
  for (int i = 1; i <= n; ++i) s.coef_pts(1, i) = 1, s.coef_pts(2, i) = i, s.coef_wts(1, i) = 1.0f;
  s.lev_times.assign(order + 1, 0.0f);
  s.wse_lev.assign(n, order + 1, 0.0f);
  s.wse_bc.assign(n, 0.0f);
}

// Takes the steps of the forcing one at a time: the weighted average in space, the filling of gaps
// along the string, then the interpolation in time.
TEST(NestForcing, SpatialAverageTimeInterpolationAndGaps) {
  // Spatial average: missing parent values are left out; small weights give the null value.
  {
    Array2<real> lev(3, 1);
    lev(1, 1) = 1.0f, lev(2, 1) = -999.0f, lev(3, 1) = 5.0f;
    Array2<int> pts(5, 3, 0);
    Array2<real> w(4, 3, 0.0f);
    // Point 2 is missing, so cell 1 uses point 1 alone and is divided by the weight that remains:
    // 0.5 x 1 / 0.5 = 1, not 0.5.
    pts(1, 1) = 2, pts(2, 1) = 1, pts(3, 1) = 2, w(1, 1) = 0.5f, w(2, 1) = 0.5f;
    pts(1, 2) = 2, pts(2, 2) = 2, pts(3, 2) = 2, w(1, 2) = 0.5f, w(2, 2) = 0.5f;
    // The value at point 3 is valid, but a total weight of 5e-5 is too small to divide by, so the
    // null value is given in place of 5.
    pts(1, 3) = 1, pts(2, 3) = 3, w(1, 3) = 5e-5f;
    real out[3];
    nest_parent_to_string(lev, 1, 3, pts, w, -999.0f, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], -999.0f);
    EXPECT_FLOAT_EQ(out[2], -999.0f);
    // The null value is the caller's choice: the same cell now gives 0.
    nest_parent_to_string(lev, 1, 3, pts, w, 0.0f, out);
    EXPECT_FLOAT_EQ(out[2], 0.0f);
  }
  // Gaps: interpolated between the two sides, copied from one side, or warned about.
  {
    NestCase t;
    std::vector<real> v = {0.0f, 1.0f, -999.0f, -999.0f, 4.0f};
    // The flags mark the cells to fill. Between 1 and 4 the two marked cells are spaced evenly by
    // position, giving 2 and 3.
    nest_fill_gaps(t.m.diag, 5, {0, 0, 1, 1, 0}, v.data());
    EXPECT_FLOAT_EQ(v[2], 2.0f);
    EXPECT_FLOAT_EQ(v[3], 3.0f);
    v = {-999.0f, -999.0f, 7.0f};
    // Only the right side has a value, so it is copied to both cells.
    nest_fill_gaps(t.m.diag, 3, {1, 1, 0}, v.data());
    EXPECT_FLOAT_EQ(v[0], 7.0f);
    EXPECT_FLOAT_EQ(v[1], 7.0f);
    v = {-999.0f, -999.0f};
    // With no valid neighbour the values stay at -999 and each cell is warned about.
    nest_fill_gaps(t.m.diag, 2, {1, 1}, v.data());
    EXPECT_FLOAT_EQ(v[0], -999.0f);
    const std::string o = t.out.str();
    std::size_t n = 0;
    for (std::size_t k = o.find("Could not fill-in gap"); k != std::string::npos; k = o.find("Could not fill-in gap", k + 1))
      ++n;
    // The console text covers all three calls, so a count of two also shows that the first two
    // calls gave no warning.
    EXPECT_EQ(n, 2u);
    EXPECT_NE(o.find("  Boundary String Cell:       2"), std::string::npos) << o;
  }
  // Time: series 0, 1, 2 h holding 1.0, -999, 2.0 at 0.5 h gives 0.5; at series time 1 and
  // 5e-6 h after it, level 1.
  {
    NestCase t;
    BndParentSim p = parent_of(1, 2);
    for (int l = 1; l <= 3; ++l) p.lev_times[l] = static_cast<real>(l - 1);
    p.wse_lev(1, 1) = 1.0f, p.wse_lev(1, 2) = -999.0f, p.wse_lev(1, 3) = 2.0f;
    BndNestWseStr s;
    string_of(t, s, 1, 2);
    // The missing middle level is filled in space only, not in time.
    t.m.hydro.flow.iwet[1] = 0;
    // A time within a small tolerance of the first level takes that level as it is. Interpolating
    // would also leave the missing middle level to be dealt with.
    for (real time : {0.0f, 5e-6f}) {
      t.m.hydro.time.time_hrs = time;
      nest_wse_forcing(t.m.diag, t.m.hydro, p, s);
      EXPECT_FLOAT_EQ(s.wse_bc[1], 1.0f);
    }
    t.m.hydro.time.time_hrs = 0.5f;
    nest_wse_forcing(t.m.diag, t.m.hydro, p, s);
    // At 0.5 h the quadratic weights of the levels 0, 1, 2 are 0.375, 0.75, -0.125. Without the
    // missing level the sum is 0.375 x 1 - 0.125 x 2 = 0.125, and dividing by the remaining weight
    // 0.25 gives 0.5.
    EXPECT_NEAR(s.wse_bc[1], 0.5f, 1e-6f);
  }
}

// Runs the water level and velocity forcing of one string at two times, then looks at the console
// warnings and the series files written along the way.
TEST(NestForcing, VelocitiesTsdCopiesAndLargeVelocityWarnings) {
  ScopedTempDir tmp;
  NestCase t;
  t.m.hydro.time.start_jdate = julian_day_fraction(2000, 1, 1, 0, 0, 0);
  BndParentSim p = parent_of(2, 1, 1);
  p.lev_times[1] = 0.0f, p.lev_times[2] = 1.0f;
  p.vlev_times[1] = 0.0f, p.vlev_times[2] = 1.0f;
  for (int c = 1; c <= 2; ++c) {
    p.wse_lev(c, 1) = 0.1f * c, p.wse_lev(c, 2) = 0.2f * c;
    p.u_lev(c, 1) = 1.0f, p.u_lev(c, 2) = 2.0f;
    p.v_lev(c, 1) = -1.0f, p.v_lev(c, 2) = -2.0f;
  }
  // Cell 2 has the same high speed at both levels, so interpolation in time leaves it at 3.5 and
  // the warning is due at both times.
  p.u_lev(2, 1) = 3.5f, p.u_lev(2, 2) = 3.5f;
  BndNestWseVelStr s;
  string_of(t, s, 2, 1);
  s.vel_order = 1;
  s.vlev_times.assign(2, 0.0f);
  s.u_lev.assign(2, 2, 0.0f), s.v_lev.assign(2, 2, 0.0f);
  s.u_bc.assign(2, 0.0f), s.v_bc.assign(2, 0.0f);
  s.wse_out = true, s.wse_out_file = "wse.tsd";
  s.vel_out = true, s.vel_out_file = "vel.tsd";
  // At series time 1 exactly: level 1 for both.
  t.m.hydro.time.time_hrs = 0.0f;
  nest_wse_forcing(t.m.diag, t.m.hydro, p, s);
  nest_vel_forcing(t.m.diag, t.m.hydro, p, s);
  EXPECT_FLOAT_EQ(s.u_bc[1], 1.0f);
  EXPECT_FLOAT_EQ(s.wse_bc[2], 0.2f);
  // 5e-6 h later the velocity is interpolated, the water level is not.
  t.m.hydro.time.time_hrs = 0.25f;
  nest_wse_forcing(t.m.diag, t.m.hydro, p, s);
  nest_vel_forcing(t.m.diag, t.m.hydro, p, s);
  // A quarter of the way from 0.1 to 0.2; the velocities likewise move a quarter of the way from 1
  // to 2.
  EXPECT_NEAR(s.wse_bc[1], 0.125f, 1e-6f);
  EXPECT_NEAR(s.u_bc[1], 1.25f, 1e-6f);
  EXPECT_NEAR(s.v_bc[1], -1.25f, 1e-6f);
  // Cell 2 at 3.5 m/s: two warnings per call with both headings at the first call.
  const std::string o = t.out.str();
  EXPECT_NE(o.find("Large forcing velocities\n"), std::string::npos) << o;
  std::size_t found = 0;
  for (std::size_t k = o.find("Large forcing velocities found"); k != std::string::npos;
       k = o.find("Large forcing velocities found", k + 1))
    ++found;
  // Counted over both velocity calls, since the console text is not cleared between them.
  EXPECT_EQ(found, 3u);
  EXPECT_NE(o.find("   Cell:" + ftext::list_field(2) + "\n   Velocities: " + ftext::list_field(3.5f)),
            std::string::npos)
      << o;
  // These are the leading entries of the string's coef_pts column for cell 2: one point, parent
  // cell 2, then an unused slot. list_field builds the numbers so that the spacing matches the
  // console's.
  EXPECT_NE(o.find("   Interpolation Index: " + ftext::list_field(1) + ftext::list_field(2) + ftext::list_field(0)),
            std::string::npos)
      << o;
  // TSD copies: header, then one row per level, times in seconds.
  const std::string w = read_file("wse.tsd"), v = read_file("vel.tsd");
  // rfind from position 0 tests that the text begins with the word.
  EXPECT_EQ(w.rfind("TIME_SERIES", 0), 0u) << w;
  EXPECT_NE(w.find("Boundary WSE"), std::string::npos) << w;
  EXPECT_NE(v.find("Boundary Vel"), std::string::npos) << v;
  // The second level, at 1 h, written in seconds.
  EXPECT_NE(w.find("3600"), std::string::npos) << w;
}

// An ADCIRC parent (kind 8) of four nodes and two triangles with levels
// eta = a + b x + c t^2 and the velocity of the same form in fort.63 and fort.64, every
// 1800 s: with order 2 the string follows the field exactly.
TEST(NestForcing, AdcircParentGivesTheAnalyticFieldAtTheStringCells) {
  ScopedTempDir tmp;
  const double a = 0.3, b = 2e-4, c = 0.01;
  // Linear in x and quadratic in time, so linear weights on a triangle and order 2 in time
  // reproduce it without error. What is left is rounding.
  auto eta = [&](double x, double th) { return a + b * x + c * th * th; };
  const double xn[] = {0, 1000, 1000, 0}, yn[] = {0, 0, 1000, 1000};
  std::ostringstream f63, f64;
  // The default six digits would add an error of up to 5e-7 to each nodal value.
  f63.precision(10), f64.precision(10);
  f63 << "run\n13 4 1800 1 1\n";
  f64 << "run\n13 4 1800 1 2\n";
  // Levels from 0 to 6 h, one hour past the last time the loop below asks for, so the window does
  // not run out.
  for (int s = 0; s <= 12; ++s) {
    const double th = 0.5 * s;
    f63 << 1800.0 * s << " " << s << "\n";
    f64 << 1800.0 * s << " " << s << "\n";
    for (int k = 0; k < 4; ++k) {
      f63 << k + 1 << " " << eta(xn[k], th) << "\n";
      f64 << k + 1 << " " << 0.5 * eta(xn[k], th) << " " << -eta(xn[k], th) << "\n";
    }
  }
  write_file("fort.63", f63.str());
  write_file("fort.64", f64.str());

  NestCase t;
  BndParentSim p = parent_of(4, 2, 2);
  p.par_kind = BndParentKind::adcirc;
  p.wse_file = "fort.63", p.vel_file = "fort.64";
  p.time_factor = 1.0f / 3600.0f;
  p.start_hrs = 0.0f;
  p.pt_x.assign(4), p.pt_y.assign(4);
  for (int k = 1; k <= 4; ++k) p.pt_x[k] = static_cast<real>(xn[k - 1]), p.pt_y[k] = static_cast<real>(yn[k - 1]);
  p.elems.assign(2, 3, 0);
  // The square is cut along the diagonal from node 1 to node 3.
  const int tri[2][3] = {{1, 2, 3}, {1, 3, 4}};
  for (int e = 0; e < 2; ++e)
    for (int k = 0; k < 3; ++k) p.elems(e + 1, k + 1) = tri[e][k];
  BndNestWseVelStr s;
  const int n = 5;
  // Sizes the level arrays for order 2; the one-point weights it sets are replaced below by those
  // of the triangles.
  string_of(t, s, n, 2);
  s.vel_order = 2;
  s.vlev_times.assign(3, 0.0f);
  s.u_lev.assign(n, 3, 0.0f), s.v_lev.assign(n, 3, 0.0f);
  s.u_bc.assign(n, 0.0f), s.v_bc.assign(n, 0.0f);
  std::vector<real> xs, ys;
  // The points run from (187, 730) to (787, 50), all inside the square. The first two lie above
  // the diagonal and the others below it, so both triangles are used.
  for (int i = 1; i <= n; ++i) xs.push_back(150.0f * i + 37.0f), ys.push_back(900.0f - 170.0f * i);
  PointCoefs pc;
  interp_coefs_points(t.m.diag, p.elems, p.pt_x, p.pt_y, xs, ys, 1.0e6f, pc);
  s.coef_n = 3;
  s.coef_pts.assign(4, n, 0), s.coef_wts.assign(3, n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    // PointCoefs is indexed by point first and the string by slot first, hence the swapped order.
    // Slot 1 is the point count, so there is one more index than there are weights.
    for (int k = 1; k <= 4; ++k) s.coef_pts(k, i) = pc.index(i, k);
    for (int k = 1; k <= 3; ++k) s.coef_wts(k, i) = pc.weight(i, k);
  }
  double worst = 0.0;
  for (int step = 0; step <= 50; ++step) {
    const double th = 0.1 * step;
    t.m.hydro.time.time_hrs = static_cast<real>(th);
    // Both reads come before the forcing, which interpolates in the window they leave in p. Steps
    // of 0.1 h against levels 0.5 h apart test times on the levels and between them.
    nest_read_wse(t.m.diag, t.m.hydro, p);
    nest_read_vel(t.m.diag, t.m.hydro, p);
    nest_wse_forcing(t.m.diag, t.m.hydro, p, s);
    nest_vel_forcing(t.m.diag, t.m.hydro, p, s);
    for (int i = 1; i <= n; ++i) {
      const double e = eta(xs[static_cast<std::size_t>(i - 1)], th);
      // The velocity was written as half the level and as minus the level, so v is compared by
      // adding e.
      worst = std::max({worst, std::fabs(s.wse_bc[i] - e), std::fabs(s.u_bc[i] - 0.5 * e), std::fabs(s.v_bc[i] + e)});
    }
  }
  // One bound on the largest error over all times, cells and components; it leaves room for single
  // precision rounding.
  EXPECT_LT(worst, 1e-5) << t.out.str();
}

}  // namespace
}  // namespace qel
