// Whole runs on model-data files that are there but damaged: a reader (or a writer that
// continues a file) that meets what it cannot use stops with status 1 and a message naming
// the file, the dataset and what is wrong, instead of warning and running on with a
// default; what is absent still takes its default, and a file left alone stays as it was.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "channel_case.h"
#include "dataset_times.h"
#include "h5_damage.h"
#include "model_data_grid.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::testsupport;

namespace {

struct Row {
  std::string name;
  std::function<void()> damage;
  int status;
  std::vector<std::string> expect;
};

void expect_row(const Row& c, const RunResult& r) {
  EXPECT_EQ(r.status, c.status) << r.out;
  for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  if (c.status != 0) {
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
  }
}

TEST(DamagedModelData, HotStartDatasetsThatAreThereMustBeRead) {
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\n";
  const std::string vel = "Datasets/Current_Velocity";
  const std::vector<Row> rows = {
      {"currents absent: the run starts from rest", [&] { h5_remove("Hot_Start.h5", vel); }, 0,
       {"WARNING: Unable to find current velocities", "Setting current velocities to zero"}},
      {"current values a scalar", [&] { h5_replace_dataset("Hot_Start.h5", vel + "/Values", H5T_NATIVE_FLOAT, {}); },
       1,
       {"ERROR: Could not read vector values from\n  File: Hot_Start.h5\n  Path: " + vel,
        "The dataset does not hold 40 readable x, y pairs a step"}},
      {"current values of 8-bit integers",
       [&] { h5_replace_dataset("Hot_Start.h5", vel + "/Values", H5T_NATIVE_SCHAR, {1, 40, 2}); }, 1,
       {"ERROR: Could not read vector values from\n  File: Hot_Start.h5\n  Path: " + vel,
        "The dataset does not hold 40 readable x, y pairs a step"}},
      {"current times emptied", [&] { h5_set_rows("Hot_Start.h5", vel + "/Times", 0); }, 1,
       {"ERROR: Could not read dataset from\n  File: Hot_Start.h5\n  Path: " + vel, "The dataset has no time step"}},
      {"level times of another type",
       [&] { h5_replace_dataset("Hot_Start.h5", "Datasets/Water_Elevation/Times", H5T_C_S1, {1}); }, 1,
       {"ERROR: Could not read times from\n  File: Hot_Start.h5\n  Path: Datasets/Water_Elevation"}},
      {"levels a dataset in place of the group",
       [&] { h5_replace_dataset("Hot_Start.h5", "Datasets/Water_Elevation", H5T_NATIVE_FLOAT, {40}); }, 1,
       {"ERROR: Could not open dataset from\n  File: Hot_Start.h5\n  Path: Datasets/Water_Elevation",
        "The path holds something that is not a dataset group"}},
  };
  // The rows act on a file of the state at the grid's locations alone, as files without
  // the cells' own values hold it.
  for (const Row& c : rows) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    expect_row(c, run_continued(
                      cards, "DURATION_RUN 0.5 hrs\nHOT_START_TIME 0.5\n",
                      [&] {
                        h5_remove("Hot_Start.h5", "Datasets/Cells");
                        c.damage();
                      },
                      "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n"));
  }
  // The cells' own values, which a continued run reads first, are held to the same rules:
  // one value (pair) for each cell, ghosts included (40 cells and 28 ghosts).
  const std::string cells = "Datasets/Cells/Current_Velocity";
  const std::vector<Row> cell_rows = {
      {"cell currents absent: the currents at the grid's locations", [&] { h5_remove("Hot_Start.h5", cells); }, 0, {}},
      {"cell currents of 8-bit integers",
       [&] { h5_replace_dataset("Hot_Start.h5", cells + "/Values", H5T_NATIVE_SCHAR, {1, 68, 2}); }, 1,
       {"ERROR: Could not read vector values from\n  File: Hot_Start.h5\n  Path: " + cells,
        "The dataset does not hold 68 readable x, y pairs a step"}},
      {"cell currents of another grid",
       [&] { h5_replace_dataset("Hot_Start.h5", cells + "/Values", H5T_NATIVE_FLOAT, {1, 40, 2}); }, 1,
       {"ERROR: Could not read vector values from\n  File: Hot_Start.h5\n  Path: " + cells,
        "The dataset does not hold 68 readable x, y pairs a step"}},
  };
  for (const Row& c : cell_rows) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    expect_row(c, run_continued(cards, "DURATION_RUN 0.5 hrs\nHOT_START_TIME 0.5\n", c.damage,
                                "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n"));
  }
}

// What a continued run takes from a hot-start file beyond the state itself (the wet flags,
// the bed and depths, the face values, the fluxes, the solver's kept factors, the
// statistics gathered so far, the time) is held to what a run can have written: a value no
// model can have stops the run naming the file, the dataset and the value; a damaged solver
// factor is dropped with a warning and the run goes on as from a fresh factor, to the
// undamaged continuation's levels within the solver's tolerance.
TEST(DamagedModelData, HotStartContentsNoRunCanHaveWritten) {
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 1 0.25\n"
                            "WSE_OUT_TIMES_LIST 1\nFLOW_STATISTICS 0 1 1 hrs\n";
  const std::string first = "DURATION_RUN 0.5 hrs\nHOT_START_TIME 0.5\n";
  const std::string second = "DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n";
  const std::string hs = "Hot_Start.h5", cells = "Datasets/Cells/", props = "Datasets/Cells/PROPERTIES/";
  // Sets value `at` (0-based, in storage order) of the dataset at `path` of the hot-start file.
  auto set = [&](const std::string& path, std::size_t at, double value) {
    return [=] { h5_edit_values(hs, path, [&](std::vector<double>& v) { v.at(at) = value; }); };
  };
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  const std::string pf = props + "Solver_Factor_Pressure";
  const std::string invalid = "ERROR: Invalid value in initial condition file\n  File: Hot_Start.h5\n  Dataset: ";
  const std::string stats = "ERROR: Invalid statistics in hot-start file\n  File: Hot_Start.h5\n  Path: Statistics/";
  const std::vector<Row> rows = {
      {"a wet flag of -5", set(cells + "Wet/Values", 2, -5.0), 1,
       {invalid + "Datasets/Wet\n  Cell 3: -5.00000000\n  Allowed: 0 (dry) or 1 (wet)"}},
      {"a wet flag of NaN", set(cells + "Wet/Values", 2, nan), 1, {invalid + "Datasets/Wet\n  Cell 3: NaN\n"}},
      {"a bed at 1e30 m", set(cells + "Bed_Elevation/Values", 4, 1e30), 1,
       {invalid + "Datasets/Bed_Elevation\n  Cell 5: 1.00000002E+30\n  Allowed: -20000 to 20000 m"}},
      {"a face bed of NaN", set(cells + "Face_Bed_Elevation2/Values", 0, nan), 1,
       {invalid + "Datasets/Face_Bed_Elevation2\n  Cell 1: NaN\n"}},
      {"a water depth of -5 m", set(cells + "Total_Water_Depth/Values", 7, -5.0), 1,
       {invalid + "Datasets/Total_Water_Depth\n  Cell 8: -5.00000000\n  Allowed: 0 to 20000 m"}},
      {"a face flux of 1e30", set(cells + "Flux3/Values", 9, 1e30), 1,
       {invalid + "Datasets/Flux3\n  Cell 10: 1.00000002E+30\n  Allowed: finite, of size at most 1e10 m^3/s"}},
      {"a drag coefficient of infinity", set(cells + "Drag_Coefficient/Values", 1, inf), 1,
       {invalid + "Datasets/Drag_Coefficient\n  Cell 2: Infinity\n  Allowed: finite, of size at most 1e10"}},
      {"a gradient of -1e30", set(cells + "Pressure_Gradient_X/Values", 3, -1e30), 1,
       {invalid + "Datasets/Pressure_Gradient_X\n  Cell 4: -1.00000002E+30\n  Allowed: finite, of size at most 1e10"}},
      {"a level time of 0 h beside a pressure at 0.5 h", set(cells + "Water_Elevation/Times", 0, 0.0), 1,
       {"ERROR: Datasets of one state at different times in initial condition file\n  File: Hot_Start.h5\n"
        "  Dataset: Datasets/Water_Elevation  Time: 0.00000000 hrs\n  Dataset: Datasets/Water_Pressure  Time: 0.500000000 hrs"}},
      {"a state at 1e30 h",
       [&] {
         for (const char* d : {"Water_Elevation", "Water_Pressure", "Current_Velocity"}) set(cells + d + "/Times", 0, 1e30)();
       },
       1, {"ERROR: Invalid time in initial condition file\n  File: Hot_Start.h5\n", "Dataset: Datasets/Water_Elevation\n  Time: 1.00000002E+30 hrs\n  Allowed: -1e7 to 1e7 hrs"}},
      {"a statistics time of NaN", set("Statistics/Time", 0, nan), 1, {stats + "Time\n  Time: NaN hrs"}},
      {"a statistics step count of INT_MAX", set("Statistics/Flow/Steps", 0, 2147483647.0), 1,
       {stats + "Flow/Steps\n  Steps: 2147483647 (at most "}},
      {"a statistics array one value short",
       [&] { h5_edit_values(hs, "Statistics/Flow/Water_Elevation_Sum", [](std::vector<double>& v) { v.pop_back(); }); },
       1, {stats + "Flow/Water_Elevation_Sum\n  The array holds 39 values, one for each of the 40 active cells is needed."}},
      {"a statistics array missing", [&] { h5_remove(hs, "Statistics/Flow/Current_Velocity_Sum_X"); }, 1,
       {stats + "Flow/Current_Velocity_Sum_X\n  The array is missing."}},
      {"a statistics sum of 1e30", set("Statistics/Flow/Water_Elevation_Sum", 6, 1e30), 1,
       {stats + "Flow/Water_Elevation_Sum\n  Cell 7: 1.00000002E+30 (NaN, infinity and sizes beyond 1e20 are never gathered)"}},
      {"a statistics maximum of NaN", set("Statistics/Flow/Water_Elevation_Max", 0, nan), 1,
       {stats + "Flow/Water_Elevation_Max\n  Cell 1: NaN"}},
      {"a wet-step count of 2.5", set("Statistics/Flow/Wet_Steps", 0, 2.5), 1,
       {stats + "Flow/Wet_Steps\n  Cell 1: 2.50000000 (a whole count of at most 30 steps)"}},
      {"a factor column moved off its row", set(pf + "_Columns", 0, 30000.0), 0,
       {"WARNING: Solver factor of the hot-start file not used: row 1 has column 30001\n  File: Hot_Start.h5\n"
        "  Path: Datasets/Cells/Solver_Factor_Pressure\n  The first solve makes a new one."}},
      {"a factor column into the lower part", set(pf + "_Columns", 0, -1.0), 0,
       {"WARNING: Solver factor of the hot-start file not used: row 1 has column 0"}},
      {"a factor order of 1e30", set(pf + "_Order", 0, 1e30), 0,
       {"WARNING: Solver factor of the hot-start file not used: a setting is out of range"}},
      {"fresh steps of -1", set(pf + "_Fresh_Steps", 0, -1.0), 0,
       {"WARNING: Solver factor of the hot-start file not used: a setting is out of range"}},
      {"factor rows one short",
       [&] { h5_edit_values(hs, pf + "_Rows", [](std::vector<double>& v) { v.pop_back(); }); }, 0,
       {"WARNING: Solver factor of the hot-start file not used: its row pointers are not one a row"}},
      {"a factor value of NaN", set(pf + "_Values", 50, nan), 0,
       {"WARNING: Solver factor of the hot-start file not used: "}},
      {"a pivot of 0", set(pf + "_Values", 0, 0.0), 0,
       {"WARNING: Solver factor of the hot-start file not used: the pivot of row 1 is not usable"}},
      {"factor values missing", [&] { h5_remove(hs, pf + "_Values"); }, 0,
       {"WARNING: Solver factor of the hot-start file not used: a part of it is missing"}},
  };
  // The undamaged continuation: its last levels are the known answer of the rows that go on.
  std::vector<float> whole;
  {
    ScopedTempDir tmp;
    const RunResult r = run_continued(cards, first, [] {}, second);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("WARNING: Solver factor"), std::string::npos) << r.out;
    whole = testsupport::steps_of("chan_wse.h5", "Simulation/Water_Elevation", 40, false).back();
  }
  for (const Row& c : rows) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const RunResult r = run_continued(cards, first, c.damage, second);
    expect_row(c, r);
    if (c.status != 0) continue;
    EXPECT_NE(r.out.find("END OF SIMULATION"), std::string::npos) << r.out;
    const std::vector<float> last = testsupport::steps_of("chan_wse.h5", "Simulation/Water_Elevation", 40, false).back();
    ASSERT_EQ(last.size(), whole.size());
    for (std::size_t i = 0; i < last.size(); ++i) EXPECT_NEAR(last[i], whole[i], 1e-4f) << "cell " << i + 1;
  }
}

// A run continued from its hot start appends to its own level, current and statistics
// files. A file whose stored steps do not all read, or whose dataset is stored otherwise
// than the step writers store it, is refused before anything is written: the run stops
// naming it and the file is left byte for byte as it was, still readable where it was.
TEST(DamagedModelData, ContinuedRunsProveTheFilesTheyAppendTo) {
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\n"
                            "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nFLOW_STATISTICS 0 2 0.5 hrs\n";
  const std::string vel = "Simulation/Current_Velocity";
  const std::string wmax = "Simulation/Water_Elevation_Max";
  struct Case {
    std::string name;
    std::string file;  // the file damaged
    std::function<void()> damage;
    std::vector<std::string> expect;  // empty: the run goes on
    bool readable;                    // every step of the damaged dataset reads before and after
  };
  const std::vector<Case> cases = {
      {"whole files", "chan_vel.h5", [] {}, {}, true},
      {"currents stored in chunks of two steps", "chan_vel.h5",
       [&] { h5_rechunk("chan_vel.h5", vel + "/Values", {2, 40, 2}); },
       {"ERROR: Could not append to ", "File: chan_vel.h5",
        "The dataset \"/" + vel + "/Values\" is not stored as the step writers store it", "Nothing was written to it"},
       true},
      {"a current step whose stored bytes are spoilt", "chan_vel.h5",
       [&] { h5_spoil_chunk("chan_vel.h5", vel + "/Values", 1); },
       {"ERROR: Could not append to ", "File: chan_vel.h5",
        "The dataset \"/" + vel + "/Values\" is damaged: row 1 and on cannot be read", "Nothing was written to it"},
       false},
      {"statistics stored in chunks of two steps", "chan_stat.h5",
       [&] { h5_rechunk("chan_stat.h5", wmax + "/Values", {2, 40}); },
       {"ERROR: Could not append to ", "File: chan_stat.h5",
        "The dataset \"/" + wmax + "/Values\" is not stored as the step writers store it"},
       true},
      // The file and the first datasets of the round pass; a later one does not, after the
      // earlier ones took their step: the file goes back to what it was.
      {"a later statistics dataset whose times outrun its values", "chan_stat.h5",
       [&] { h5_set_rows("chan_stat.h5", "Simulation/Water_Elevation_Min/Times", 4); },
       {"ERROR: Could not append to scalar dataset: Simulation/Water_Elevation_Min", "File: chan_stat.h5",
        "The file is left as it was before this output time"},
       true},
      {"a statistics step whose stored bytes are spoilt", "chan_stat.h5",
       [&] { h5_spoil_chunk("chan_stat.h5", wmax + "/Values", 0); },
       {"ERROR: Could not append to ", "File: chan_stat.h5",
        "The dataset \"/" + wmax + "/Values\" is damaged: row 1 and on cannot be read"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const std::string path = c.file == "chan_vel.h5" ? vel : wmax;
    const bool vector = c.file == "chan_vel.h5";
    std::vector<std::vector<float>> steps;
    std::string before;
    const RunResult r = run_continued(
        cards, "DURATION_RUN 1 hrs\nHOT_START_TIME 0.5\n",
        [&] {
          c.damage();
          if (c.readable) steps = testsupport::steps_of(c.file, path, 40, vector);
          before = read_file(c.file);
        },
        "DURATION_RUN 2 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n");
    if (c.expect.empty()) {
      // Known answer: the continued run adds the steps of 1.25 h to 2 h behind those kept.
      ASSERT_EQ(r.status, 0) << r.out;
      const std::vector<double> t = testsupport::times_of("chan_vel.h5", vel);
      ASSERT_EQ(t.size(), 9u);
      for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], 0.25 * k, 1e-6) << k;
      EXPECT_EQ(testsupport::steps_of("chan_vel.h5", vel, 40, true).size(), 9u);
      continue;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_TRUE(read_file(c.file) == before) << c.file << " was changed";
    if (c.readable) {
      EXPECT_EQ(testsupport::steps_of(c.file, path, 40, vector), steps);
    }
  }
}

// The five wave datasets of run mode 4 in the grid file: two levels, at 0 and 1 h, of 0.5 m
// waves of 8 s from 270 degrees over the 40 cells, without dissipation or stress; `edit`
// may change a dataset's times and steps before it is written.
using WaveEdit = std::function<void(const std::string& name, std::vector<double>& times,
                                    std::vector<std::vector<float>>& steps)>;
void write_wave_levels(const WaveEdit& edit) {
  testsupport::write_model_data_grid("grid.h5", 10, 4, 2.0f);
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_open_file("grid.h5", false, f.id, st), 0);
  for (const auto& [name, value] : {std::pair<std::string, float>{"Height", 0.5f}, {"Period", 8.0f},
                                    {"Direction", 270.0f}, {"Dissipation", 0.0f}, {"RStress", 0.0f}}) {
    const bool vector = name == "RStress";
    std::vector<double> times = {0.0, 1.0};
    std::vector<std::vector<float>> steps(2, std::vector<float>(vector ? 80 : 40, value));
    if (edit) edit(name, times, steps);
    xid g = -1;
    if (vector)
      ASSERT_GT(xf_create_vector_dataset(f.id, "Waves/" + name, "m^2/s^2", "Hours", -1, g, st), 0);
    else
      ASSERT_GT(xf_create_scalar_dataset(f.id, "Waves/" + name, "m", "Hours", -1, g, st), 0);
    for (std::size_t k = 0; k < times.size(); ++k) {
      if (vector)
        ASSERT_GE(xf_write_vector_step_float(g, times[k], 40, 2, steps[k], st), 0);
      else
        ASSERT_GE(xf_write_scalar_step_float(g, times[k], 40, steps[k], st), 0);
    }
    xf_close_group(g, st);
  }
}

TEST(DamagedModelData, WaveDatasetsOfRunMode4MustBeWhole) {
  const std::string cards =
      "GRID_FILE grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\nBATHYMETRY_DATASET grid.h5 Grid/Datasets/Depth\n"
      "HYDRO_TIMESTEP 60 s\nDURATION_RUN 0.1 hrs\n"
      "WAVE_RSTRESS_DATASET grid.h5 Waves/RStress\nWAVE_HEIGHT_DATASET grid.h5 Waves/Height\n"
      "WAVE_PERIOD_DATASET grid.h5 Waves/Period\nWAVE_DIRECTION_DATASET grid.h5 Waves/Direction\n"
      "WAVE_DISS_DATASET grid.h5 Waves/Dissipation\n";
  auto on = [](const std::string& which, std::function<void(std::vector<double>&, std::vector<std::vector<float>>&)> f) {
    return [which, f] {
      write_wave_levels([&](const std::string& name, std::vector<double>& t, std::vector<std::vector<float>>& v) {
        if (name == which) f(t, v);
      });
    };
  };
  const auto untouched = [](std::vector<double>&, std::vector<std::vector<float>>&) {};
  const std::string wave_value = "ERROR: Invalid value in wave dataset\n  File: grid.h5\n  Path: Waves/";
  const std::vector<Row> rows = {
      {"whole datasets", [] { write_wave_levels({}); }, 0, {"END OF SIMULATION"}},
      {"direction values deleted",
       [&] {
         on("Direction", untouched)();
         h5_remove("grid.h5", "Waves/Direction/Values");
       },
       1,
       {"ERROR: Could not read scalar values from\n  File: grid.h5\n  Path: Waves/Direction\n  Time step: 1\n",
        "The dataset does not hold 40 readable values a step"}},
      {"a scalar in place of the dissipation",
       [&] {
         on("Dissipation", untouched)();
         h5_replace_dataset("grid.h5", "Waves/Dissipation", H5T_NATIVE_FLOAT, {});
       },
       1,
       {"ERROR: Could not open dataset from\n  File: grid.h5\n  Path: Waves/Dissipation\n",
        "The path holds something that is not a dataset group"}},
      {"period times shorter than its steps",
       [&] {
         on("Period", untouched)();
         h5_set_rows("grid.h5", "Waves/Period/Times", 1);
       },
       1,
       {"ERROR: Wave dataset ends before the wave height's\n  File: grid.h5\n  Path: Waves/Period\n",
        "It holds no time step 2"}},
      {"a height time of NaN", on("Height", [](std::vector<double>& t, auto&) { t[0] = std::nan(""); }), 1,
       {"ERROR: Invalid time in dataset\n  File: grid.h5\n  Path: Waves/Height\n  Time step: 1\n  Time: NaN"}},
      {"height times that do not increase", on("Height", [](std::vector<double>& t, auto&) { t[1] = 0.0; }), 1,
       {"ERROR: Dataset times do not increase\n  File: grid.h5\n  Path: Waves/Height\n  Time step: 2\n"}},
      {"a direction of minus infinity",
       on("Direction", [](auto&, std::vector<std::vector<float>>& v) { v[0][6] = -kInf; }), 1,
       {"ERROR: Invalid value in dataset\n  File: grid.h5\n  Path: Waves/Direction\n  Time step: 1\n  Cell 7: -Infinity"}},
      {"a height of NaN on the second level",
       on("Height", [](auto&, std::vector<std::vector<float>>& v) { v[1][2] = kNaN; }), 1,
       {"ERROR: Invalid value in dataset\n  File: grid.h5\n  Path: Waves/Height\n  Time step: 2\n  Cell 3: NaN"}},
      // Finite values no wave field has.
      {"a height of -1 m", on("Height", [](auto&, std::vector<std::vector<float>>& v) { v[0][4] = -1.0f; }), 1,
       {wave_value + "Height\n  Time step: 1\n  Cell 5: -1.00000000\n  Allowed: 0 to 50 m"}},
      {"a height of 1e30 m", on("Height", [](auto&, std::vector<std::vector<float>>& v) { v[1][0] = 1e30f; }), 1,
       {wave_value + "Height\n  Time step: 2\n  Cell 1: 1.00000002E+30\n  Allowed: 0 to 50 m"}},
      {"a period of 0 s under waves", on("Period", [](auto&, std::vector<std::vector<float>>& v) { v[0][2] = 0.0f; }),
       1, {wave_value + "Period\n  Time step: 1\n  Cell 3: 0.00000000\n  Allowed: above 0 to 100 s (0 only without waves)"}},
      {"a period of -8 s", on("Period", [](auto&, std::vector<std::vector<float>>& v) { v[0][2] = -8.0f; }), 1,
       {wave_value + "Period\n  Time step: 1\n  Cell 3: -8.00000000\n"}},
      {"a period of 1e30 s", on("Period", [](auto&, std::vector<std::vector<float>>& v) { v[1][7] = 1e30f; }), 1,
       {wave_value + "Period\n  Time step: 2\n  Cell 8: 1.00000002E+30\n"}},
      {"a direction of 1e30 degrees",
       on("Direction", [](auto&, std::vector<std::vector<float>>& v) { v[0][0] = 1e30f; }), 1,
       {wave_value + "Direction\n  Time step: 1\n  Cell 1: 1.00000002E+30\n  Allowed: -720 to 720 degrees"}},
      {"a stress of 1e30", on("RStress", [](auto&, std::vector<std::vector<float>>& v) { v[0][1] = 1e30f; }), 1,
       {wave_value + "RStress\n  Time step: 1\n  Cell 1: 1.00000002E+30\n"}},
      {"a period of 0 s where there are no waves",
       [] {
         write_wave_levels([](const std::string& name, std::vector<double>&, std::vector<std::vector<float>>& v) {
           if (name == "Height" || name == "Period") v[0][2] = 0.0f;
         });
       },
       0, {"END OF SIMULATION"}},
  };
  for (const Row& c : rows) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    c.damage();
    expect_row(c, run_case({}, "", cards));
  }
}

// A model-data file as h5py writes it by default (texts as variable-length strings, single
// numbers as scalars) reads as the library's own: the Manning coefficients of the file are
// those the run holds and writes back.
TEST(DamagedModelData, ModelDataFilesOfOtherWritersRead) {
  ScopedTempDir tmp;
  std::vector<float> n(40);
  for (int i = 0; i < 40; ++i) n[static_cast<std::size_t>(i)] = 0.02f + 0.0005f * static_cast<float>(i);
  write_cell_dataset("fric.h5", "Datasets/Manning", 0.0, n);
  const std::string g = "Datasets/Manning";
  for (const auto& [obj, name, text] : {std::tuple<std::string, const char*, const char*>{"Datasets", "Grouptype", "Generic"},
                                        {g, "Grouptype", "DATASET SCALAR"}, {g, "TimeUnits", "Hours"},
                                        {g, "DatasetUnits", "m"}})
    h5_vlen_string_attr("fric.h5", obj, name, text);
  h5_scalar_attr("fric.h5", g, "DatasetCompression", H5T_STD_I64LE, -1);
  h5_scalar_attr("fric.h5", g, "Reftime", H5T_IEEE_F64LE, 2456658.5);
  const RunResult r = run_case(channel_files(),
                               "MANNINGS_N_DATASET fric.h5 Datasets/Manning\nTIME_LIST_1 1 0 0.1 0.1\n"
                               "FRIC_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto steps = testsupport::steps_of("chan_sol.h5", "Simulation/Mannings_Coefficient", 40, false);
  ASSERT_FALSE(steps.empty());
  for (int i = 0; i < 40; ++i) EXPECT_FLOAT_EQ(steps.back()[static_cast<std::size_t>(i)], n[static_cast<std::size_t>(i)]) << i;
}

}  // namespace
