// A whole flow run through the program: a flat Cartesian text grid, the start-up's
// console lines and summaries in order, the " not found" warning, progress reports and
// the start and end blocks, on the console and in QEL_DIAG.txt.
#include <gtest/gtest.h>

#include <sstream>

#include "run/entry.h"
#include "test_entry_support.h"
#include "tri_mesh.h"

using namespace qel;
using namespace qel::testing;

namespace {

// A 3 x 2 grid of 10 m cells, 2 m deep.
const char* const kFlatGrid =
    "GRID_ANGLE 0.0\n"
    "GRID_ORIGIN_X 0.0\n"
    "GRID_ORIGIN_Y 0.0\n"
    "GRID_NUMBER_CELLS_X 3\n"
    "GRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X 10.0 m\n"
    "GRID_RESOLUTION_Y 10.0 m\n"
    "GRID_DEPTHS_BEGIN\n2\n2\n2\n2\n2\n2\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";

std::size_t find_after(const std::string& text, const std::string& what, std::size_t from) {
  const std::size_t p = text.find(what, from);
  EXPECT_NE(p, std::string::npos) << "missing after position " << from << ": " << what;
  return p == std::string::npos ? from : p;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(FlowRun, FlatBasinStartUpSummariesProgressAndEnd) {
  ScopedTempDir tmp;
  write_file("flat.cart", kFlatGrid);
  write_file("flat.qlcards",
             "QEL_VERSION 4.10\n"
             "! the grid\n"
             "GRID_FILE flat.cart\n"
             "STEERING_INTERVAL 3 hrs\n"
             "HYDRO_TIMESTEP 60 s\n"
             "DURATION_RUN 1 hrs\n"
             "BOGUS_CARD 1\n"
             "END_PARAMETERS\n"
             "NEVER_READ 1\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "flat.qlcards"};
  EXPECT_EQ(qel_main(cm.m, 2, argv), 0);
  const std::string out = cm.out.str();

  std::size_t p = find_after(out, " Setting Module Defaults\n", 0);
  p = find_after(out, " Reading QEL-Flow Card File: flat.qlcards\n", p);
  p = find_after(out, " BOGUS_CARD not found\n", p);
  p = find_after(out, " Reading Grid\n", p);
  p = find_after(out, " Initializing Modules\n", p);
  p = find_after(out, "QEL-Flow Card File:             flat.qlcards\n", p);
  p = find_after(out, "Input Version:                  4.10\n", p);
  p = find_after(out, "\nGrid\n", p);
  p = find_after(out, "Hydrodynamics\n", p);
  p = find_after(out, "  START OF SIMULATION\n", p);
  p = find_after(out, "Elapsed Simulation Time:  10 min", p);
  p = find_after(out, "  END OF SIMULATION\n", p);
  p = find_after(out, "  - CPU time:   ", p);
  // Reports at steps 11, 20, 40 and 60 of the 60 steps.
  EXPECT_EQ(count(out, "Elapsed Simulation Time:  "), 4);
  EXPECT_EQ(count(out, " not found\n"), 1);
  // Listed again after the summaries and at the end of the run.
  EXPECT_EQ(count(out, "  BOGUS_CARD (line "), 2) << out;

  // The diagnostics file holds the banner, the warning, the summaries and the blocks, but
  // not the console-only progress texts of the start-up.
  const std::string diag = read_file("QEL_DIAG.txt");
  EXPECT_NE(diag.find("QEL2D, Version  4.10.48 RELEASE"), std::string::npos);
  EXPECT_NE(diag.find(" BOGUS_CARD not found\n"), std::string::npos);
  EXPECT_NE(diag.find("\nGrid\n"), std::string::npos);
  EXPECT_NE(diag.find("  END OF SIMULATION\n"), std::string::npos);
  EXPECT_EQ(diag.find("Setting Module Defaults"), std::string::npos);
  EXPECT_EQ(count(diag, "Elapsed Simulation Time:  "), 4);
}

TEST(FlowRun, UnreadableGridTypeStopsNamingTheFile) {
  ScopedTempDir tmp;
  write_file("g.grd", "nothing\n");
  write_file("case.qlcards", "GRID_FILE g.grd\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nEND_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "case.qlcards"};
  EXPECT_NE(qel_main(cm.m, 2, argv), 0);
  const std::string out = cm.out.str();
  EXPECT_NE(out.find("ERROR: Unsupported Input Grid Type"), std::string::npos) << out;
  EXPECT_NE(out.find("g.grd"), std::string::npos);
}

TEST(FlowRun, MissingDefaultGridFileIsNamed) {
  ScopedTempDir tmp;
  write_file("case.qlcards", "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nEND_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "case.qlcards"};
  EXPECT_NE(qel_main(cm.m, 2, argv), 0);
  const std::string out = cm.out.str();
  EXPECT_NE(out.find("ERROR: Problem reading grid file\n  File not found\n  File: case_grid.h5\n"),
            std::string::npos)
      << out;
}

TEST(FlowRun, TriangleMeshRunsIntoTheTimeLoopAndWritesItsDump) {
  ScopedTempDir tmp;
  // A 4 x 4 block of 10 m squares, each split into two triangles, 2 m deep, with a
  // nodestring along the west side.
  const int n = 4;
  auto node = [n](int i, int j) { return testsupport::tri_block_node(n, i, j); };
  std::ostringstream mesh;
  mesh << testsupport::tri_block_2dm(n, 10.0, 2.0);
  mesh << "NS " << node(0, 0) << ' ' << node(0, 1) << ' ' << node(0, 2) << ' ' << node(0, 3) << " -" << node(0, 4)
       << "\n";
  write_file("tri.2dm", mesh.str());
  write_file("tri.qlcards",
             "GRID_FILE tri.2dm\nHYDRO_TIMESTEP 10 s\nDURATION_RUN 0.1 hrs\nCELL_TO_CELL_OUTPUT ON\n"
             "END_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "tri.qlcards"};
  EXPECT_EQ(qel_main(cm.m, 2, argv), 0) << cm.out.str();
  const std::string out = cm.out.str();
  EXPECT_NE(out.find("  Active cells:                     32\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  END OF SIMULATION\n"), std::string::npos);
  EXPECT_EQ(cm.m.hydro.time.ntime, 36);
  EXPECT_TRUE(fs::exists("tri_cell2cell.txt"));
  // The flow arrays are freed after the run; the last progress report saw no motion.
  EXPECT_EQ(out.find("nan"), std::string::npos);
}

TEST(FlowRun, BadInputsStopWithNonZeroStatusNamingTheirPlace) {
  // Inputs a careless user writes: none may run on (or hang) and end with status 0. Each
  // stops before the time loop with a message naming the file, the line and the value.
  const std::string cards = "GRID_FILE flat.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n";
  struct Case {
    std::string name, extra_cards, grid;
    std::vector<std::string> expect;
  };
  auto replace = [](std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string grid = kFlatGrid;
  const std::vector<Case> cases = {
      {"infinite time step", "HYDRO_TIMESTEP Infinity\n", grid,
       {"HYDRO_TIMESTEP Infinity", "not a finite number: Infinity", "flat.qlcards, line 4"}},
      {"endless run", "DURATION_RUN inf\n", grid, {"DURATION_RUN inf", "flat.qlcards, line 4"}},
      {"duration not a number", "DURATION_RUN nan\n", grid, {"DURATION_RUN nan", "flat.qlcards, line 4"}},
      {"duration of 1e30 hours", "DURATION_RUN 1e30\n", grid,
       {"Invalid value for card: DURATION_RUN", "Value: 1e30", "flat.qlcards, line 4"}},
      {"temperature not a number", "WATER_TEMPERATURE nan\n", grid, {"WATER_TEMPERATURE nan", "line 4"}},
      {"temperature of 1e30", "WATER_TEMPERATURE 1e30\n", grid,
       {"Invalid value for card: WATER_TEMPERATURE", "Value: 1e30", "line 4"}},
      {"infinite drying depth", "DRYING_DEPTH inf\n", grid, {"DRYING_DEPTH inf", "line 4"}},
      {"huge water density", "WATER_DENSITY 1e30\n", grid, {"WATER_DENSITY", "Value: 1e30", "line 4"}},
      {"velocity iterations for ever", "VEL_ITER 99999999\n", grid,
       {"Invalid value for card: VEL_ITER", "Value: 99999999", "line 4"}},
      {"unknown unit", "HYDRO_TIMESTEP 60 fortnights\n", grid,
       {"Unit conversion error", "fortnights", "Card: HYDRO_TIMESTEP 60 fortnights", "flat.qlcards, line 4"}},
      {"grid origin not a number", "", replace(grid, "GRID_ORIGIN_Y 0.0", "GRID_ORIGIN_Y nan m"),
       {"GRID_ORIGIN_Y nan m", "flat.cart, line 3"}},
      {"column count below the blocks", "", replace(grid, "GRID_NUMBER_CELLS_X 3", "GRID_NUMBER_CELLS_X 2"),
       {"Problem reading water depths", "flat.cart, line 13",
        "Block GRID_DEPTHS_BEGIN holds 6 values; GRID_NUMBER_CELLS_X 2 x GRID_NUMBER_CELLS_Y 2 gives 4"}},
      {"decimal comma in a depth", "", replace(grid, "GRID_DEPTHS_BEGIN\n2\n", "GRID_DEPTHS_BEGIN\n2,5\n"),
       {"Problem reading water depths", "flat.cart, line 9", "the line holds more: 2,5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    write_file("flat.cart", c.grid);
    write_file("flat.qlcards", cards + c.extra_cards + "END_PARAMETERS\n");
    ConsoleModel cm("");
    const char* argv[] = {"qel", "flat.qlcards"};
    EXPECT_NE(qel_main(cm.m, 2, argv), 0);
    const std::string out = cm.out.str();
    EXPECT_NE(out.find("ERROR: "), std::string::npos) << out;
    EXPECT_EQ(out.find("START OF SIMULATION"), std::string::npos) << out;
    for (const std::string& e : c.expect) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
  }
}

// Every module's card table through the card loop of a whole run: a card of each, most by
// another name (the two names longer than the 37 characters the loop keeps among them),
// each value landing in its setting, and only the unknown card reported.
TEST(FlowRun, EveryModuleTakesItsCardsFromItsTable) {
  ScopedTempDir tmp;
  write_file("flat.cart", kFlatGrid);
  write_file("flat.qlcards",
             "QEL_VERSION 4.10\n"
             "GRID_FILE flat.cart\n"
             "HYDRO_TIMESTEP 60 s\n"
             "DURATION_RUN 1 hrs\n"
             "WAVE_BREAKING_SMOOTH_ITER 12\n"             // steering: skipped by the loop, clamped to 10
             "GRAVITATIONAL_CONSTANT 9.79\n"              // hydro
             "PREDICTOR_CORRECTOR ON\n"                   // hydro
             "VELOCITY_DAMPING 150\n"                     // boundary, clamped to 100
             "MANNINGS_N_VALUE 0.03\n"                    // friction
             "INITIAL_STARTUP_FILE NONE\n"                // initial condition
             "SEDIMENT_POROSITY 0.4\n"                    // sediment
             "SALINITY_MAX_ITER 12\n"                     // salinity
             "ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 300\n"  // met, clamped to 100
             "ROLLER_COURANT_NUMBER 3\n"                  // roller, clamped to 1
             "FLOW_OUTPUT_INTERVAL 0.25 hrs\n"            // save points
             "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT ON\n"  // output switch
             "TIME_LIST_3 1 0 1 0.5\n"                    // output time list
             "DIAGNOSTIC_LEVEL 3\n"                       // diagnostics
             "INVERSE_DISTANCE_POWER 5\n"                 // derivatives, clamped to 2
             "BOGUS_CARD 1\n"
             "END_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "flat.qlcards"};
  ASSERT_EQ(qel_main(cm.m, 2, argv), 0) << cm.out.str();
  const std::string out = cm.out.str();
  EXPECT_EQ(count(out, " not found\n"), 1) << out;
  EXPECT_EQ(count(out, "  BOGUS_CARD (line "), 2) << out;
  EXPECT_NE(out.find(" BOGUS_CARD not found\n"), std::string::npos);
  const Model& m = cm.m;
  EXPECT_EQ(m.steer.steer_smooth_iters.breaking, 10);
  EXPECT_FLOAT_EQ(m.hydro.set.grav, 9.79f);
  EXPECT_TRUE(m.hydro.set.predictor_corrector);
  EXPECT_FLOAT_EQ(m.bnd.bnd_vel_damping, 100.0f);
  EXPECT_FLOAT_EQ(m.fric.set.fric_value, 0.03f);
  EXPECT_TRUE(m.out.coldstart);
  EXPECT_FLOAT_EQ(m.sed.porosity, 0.4f);
  EXPECT_EQ(m.sal.sal_max_iter, 12);
  EXPECT_EQ(m.met.set.pres_smooth_iter, 100);
  EXPECT_FLOAT_EQ(m.waves.roller_courant, 1.0f);
  EXPECT_FLOAT_EQ(m.out.savept_groups[1].interval, 900.0f);
  EXPECT_TRUE(m.out.pred_water_level_output);
  EXPECT_EQ(m.out.time_lists[3].ntimes, 3);
  EXPECT_EQ(m.der.idw_power, 2);
}
