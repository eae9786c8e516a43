// A card file run through the program: the group files it writes beside the card file
// (or under the output path), read back with h5dump and the model-data reader.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "records/model.h"
#include "output_test_util.h"
#include "run/entry.h"
#include "test_files.h"
#include "xmdf/xf.h"
#include "cart_grid_text.h"
#include "console_model.h"

using namespace qel;
using namespace qel::testing;

namespace {

// A 6 x 4 basin of 100 m cells, 1 to 5 m deep, with an island (cell 10, its bed 2 m
// above the water) and one inactive corner cell (24).
std::string lake_grid() {
  testsupport::CartGridText g;
  g.nx = 6;
  g.ny = 4;
  g.dx = 100.0;
  g.depth = [](int i, int j) {
    const int c = i + 6 * (j - 1);
    return c == 10 ? -2.0 : 1.0 + c % 5;
  };
  g.active = [](int i, int j) { return i + 6 * (j - 1) == 24 ? 0 : 1; };
  return g.text();
}

const char* const kLakeCards =
    "GRID_FILE lake.cart\n"
    "HYDRO_TIMESTEP 30\n"
    "STARTING_DATE_TIME 2000-01-01 12:00:00\n"
    "TIME_LIST_1 1 0 2 0.25\n"
    "TIME_SERIES_2 3 0.01 0.0125 1.0\n"
    "WSE_OUT_TIMES_LIST 1\n"
    "VEL_OUT_TIMES_LIST 2\n"
    "SIMULATION_LABEL Lake\n";

// Runs the program on `cards` (written as lake.qlcards in the working folder) and returns
// the console text.
std::string run(const std::string& cards) {
  write_file("lake.cart", lake_grid());
  write_file("lake.qlcards", cards + "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({(fs::current_path() / "lake.qlcards").string()}), 0) << run.out.str();
  return run.out.str();
}

using qel::outtest::h5dump;

using qel::testsupport::times_of;

// Step k of a scalar dataset over the 24 cells of the full grid.
std::vector<float> step_of(const std::string& file, const std::string& path, int k) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(file, true, fg.id, st);
  xf_open_group(fg.id, path, gid, st);
  std::vector<float> v(24);
  xf_read_scalar_step_float(gid, k, 24, v, st);
  xf_close_group(gid, st);
  return v;
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(OutputRun, LakeWritesItsGroupsAtTheListTimes) {
  ScopedTempDir tmp;
  const std::string console = run(std::string("QEL_VERSION 4.10\nDURATION_RUN 2 hrs\n") + kLakeCards);
  ASSERT_TRUE(fs::exists("lake_wse.h5"));
  ASSERT_TRUE(fs::exists("lake_vel.h5"));
  EXPECT_FALSE(fs::exists("lake_sol.h5"));

  // Water levels at 0, 0.25, ..., 2.0 h exactly; currents at 0.01, 0.0125 and 1.0 h: 0.01 h
  // (36 s) at the step of 30 s, 0.0125 h (45 s, half-way between two steps) at the step of
  // 60 s, each with its requested time.
  std::vector<double> expect;
  for (int i = 0; i <= 8; ++i) expect.push_back(0.25 * i);
  EXPECT_EQ(times_of("lake_wse.h5", "Lake/Water_Elevation"), expect);
  EXPECT_EQ(times_of("lake_vel.h5", "Lake/Current_Velocity"),
            (std::vector<double>{double(0.01f), double(0.0125f), 1.0}));
  EXPECT_TRUE(times_of("lake_wse.h5", "Lake/Current_Velocity").empty());

  // The island and the inactive cell are null; the lake stays at rest.
  for (int k = 1; k <= 9; ++k) {
    SCOPED_TRACE(k);
    const std::vector<float> eta = step_of("lake_wse.h5", "Lake/Water_Elevation", k);
    for (int c = 1; c <= 24; ++c) {
      if (c == 10 || c == 24)
        EXPECT_EQ(eta[c - 1], -999.0f) << c;
      else
        EXPECT_LT(std::fabs(eta[c - 1]), 1e-3f) << c;
    }
  }

  // As h5dump shows them: the null value, the reference time (2000-01-01 12:00) and the units.
  const std::string dump = h5dump("-g /Lake/Water_Elevation", "lake_wse.h5");
  EXPECT_NE(dump.find("DATASET \"nullvalue\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0): -999"), std::string::npos) << dump;
  EXPECT_NE(dump.find("ATTRIBUTE \"Reftime\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("(0): 2.45154e+06"), std::string::npos) << dump;
  EXPECT_NE(dump.find("\"m\""), std::string::npos) << dump;
  EXPECT_NE(h5dump("-g /Lake/Current_Velocity", "lake_vel.h5").find("\"m/s\""), std::string::npos);

  // One progress line per output time: nine water-level times, 0.01 h and 0.0125 h.
  EXPECT_EQ(count(console, " WRITING GLOBAL OUTPUT - "), 11) << console;
  EXPECT_NE(console.find("\nGlobal Output\n"), std::string::npos);
  EXPECT_NE(console.find("  Water Level File:             lake_wse.h5\n"), std::string::npos);

  // A second cold run replaces the files instead of adding to them.
  run(std::string("QEL_VERSION 4.10\nDURATION_RUN 2 hrs\n") + kLakeCards);
  EXPECT_EQ(times_of("lake_wse.h5", "Lake/Water_Elevation").size(), 9u);
  EXPECT_EQ(times_of("lake_vel.h5", "Lake/Current_Velocity").size(), 3u);
}

TEST(OutputRun, OldVersionOneFileWithCellAreasAndOutputPath) {
  ScopedTempDir tmp;
  fs::create_directories("out");
  run(std::string("QEL_VERSION 3.7\nDURATION_RUN 2 hrs\nOUTPUT_PATH out/\nCELL_AREA_OUTPUT ON\n") + kLakeCards);
  EXPECT_FALSE(fs::exists("lake_wse.h5"));
  EXPECT_FALSE(fs::exists("out/lake_wse.h5"));
  ASSERT_TRUE(fs::exists("out/lake_sol.h5"));
  EXPECT_EQ(times_of("out/lake_sol.h5", "Lake/Water_Elevation").size(), 9u);
  EXPECT_EQ(times_of("out/lake_sol.h5", "Lake/Current_Velocity").size(), 3u);
  const std::vector<float> area = step_of("out/lake_sol.h5", "Lake/Cell_Area", 1);
  for (int c = 1; c <= 23; ++c) EXPECT_EQ(area[c - 1], 10000.0f) << c;
  EXPECT_EQ(area[23], -999.0f);
  EXPECT_NE(h5dump("-g /Lake/Cell_Area", "out/lake_sol.h5").find("\"m^2\""), std::string::npos);
}

TEST(OutputRun, ContinuesFromItsOwnSolutionFiles) {
  ScopedTempDir tmp;
  run(std::string("QEL_VERSION 4.10\nDURATION_RUN 1 hrs\n") + kLakeCards);
  EXPECT_EQ(times_of("lake_wse.h5", "Lake/Water_Elevation"), (std::vector<double>{0, 0.25, 0.5, 0.75, 1.0}));
  // The same case again, told only where to start: it reads its own files at 0.5 h and
  // writes only after the last time they hold.
  const std::string console = run(std::string("QEL_VERSION 4.10\nDURATION_RUN 2 hrs\nINITIAL_CONDITION_TIME 0.5\n") + kLakeCards);
  EXPECT_NE(console.find("Read water level from:\n  File: " + (fs::current_path() / "lake_wse.h5").string() + "\n"),
            std::string::npos)
      << console;
  EXPECT_NE(console.find("  Path: Lake/Water_Elevation\n  Time:        0.500 hrs\n"), std::string::npos) << console;
  EXPECT_NE(console.find("  Last Output Time:      1.000 hours"), std::string::npos) << console;
  std::vector<double> expect;
  for (int i = 0; i <= 8; ++i) expect.push_back(0.25 * i);
  EXPECT_EQ(times_of("lake_wse.h5", "Lake/Water_Elevation"), expect);
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    EXPECT_EQ(e.path().string().find("_temporary"), std::string::npos) << e.path();
    EXPECT_NE(e.path().filename(), "trash.txt");
  }
}
