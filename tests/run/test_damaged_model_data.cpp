// Whole runs on model-data files that are there but damaged: a reader (or a writer that
// continues a file) that meets what it cannot use stops with status 1 and a message naming
// the file, the dataset and what is wrong, instead of warning and running on with a
// default; what is absent still takes its default, and a file left alone stays as it was.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <cmath>
#include <filesystem>
#include <functional>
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
