// The bundled coupled beach (the wave model run in line every 6 minutes) stopped part-way
// and continued from its hot-start file, against the same run made in one piece: split at a
// steering time and between two, with and without a sediment class, the continued run runs
// the wave model at the flow times of the continuous run, starts from the waves in force at
// the restart, and goes on as that run does.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "split_runs.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr int kCells = 420;  // 60 x 7
constexpr double kEnd = 0.8;  // h

// The example's cards, output every 0.05 h to 0.8 h, then `extra`.
std::string beach_cards(const std::string& extra) {
  const std::string cards = splittest::slurp(fs::path(QEL_EXAMPLES_DIR) / "coupled-beach" / "beach.qlcards");
  return splittest::without_cards(cards, {"DURATION_RUN", "TIME_LIST_1", "END_PARAMETERS"}) +
         "TIME_LIST_1 1 0.0 0.8 0.05\nDURATION_RUN " + splittest::hrs(kEnd) + " hrs\n" + extra + "END_PARAMETERS\n";
}

int run_beach(const fs::path& dir, const std::string& cards, std::string& console) {
  const fs::path ex = fs::path(QEL_EXAMPLES_DIR) / "coupled-beach";
  std::vector<fs::path> inputs;
  for (const char* f : {"beach.cart", "beach.bid", "waves.sim", "waves.opt", "waves.dep", "waves.spc"})
    inputs.push_back(ex / f);
  return splittest::run_in(dir, "beach.qlcards", cards, inputs, console);
}

// The output each wave run of `console` follows (its "WRITING GLOBAL OUTPUT" line), for the
// wave runs after the output line `from`.
std::vector<std::string> wave_runs_after(const std::string& console, const std::string& from) {
  std::istringstream in(console);
  std::vector<std::string> runs;
  std::string line, last_output;
  bool started = false;
  while (std::getline(in, line)) {
    if (line.find("WRITING GLOBAL OUTPUT") != std::string::npos) {
      last_output = line;
      started = started || line == from;
    }
    if (started && line.find("*** Starting QEL-Wave run ***") != std::string::npos) runs.push_back(last_output);
  }
  return runs;
}

// The first output line of `console`.
std::string first_output(const std::string& console) {
  std::istringstream in(console);
  std::string line;
  while (std::getline(in, line))
    if (line.find("WRITING GLOBAL OUTPUT") != std::string::npos) return line;
  return "";
}

void run_split(double split, const std::string& extra, bool sediment) {
  testsupport::TestTempDir tmp;
  const fs::path one = tmp.path() / "continuous", two = tmp.path() / "continued";
  std::string console_one, console_two;
  ASSERT_EQ(run_beach(one, beach_cards(extra + "HOT_START_TIME " + splittest::hrs(split) + " hrs\n"), console_one), 0)
      << console_one;
  fs::create_directories(two);
  fs::copy_file(one / "Hot_Start.h5", two / "Hot_Start.h5");
  ASSERT_EQ(run_beach(two, beach_cards(extra + "INITIAL_CONDITION_FILE Hot_Start.h5\n"), console_two), 0)
      << console_two;

  // The wave model runs after the same outputs: once after each steering time.
  const std::string restart = first_output(console_two);
  ASSERT_FALSE(restart.empty());
  const auto runs_one = wave_runs_after(console_one, restart), runs_two = wave_runs_after(console_two, restart);
  EXPECT_GE(runs_one.size(), 4u);
  EXPECT_EQ(runs_two, runs_one);

  const std::string a = (one / "beach_sol.h5").string(), b = (two / "beach_sol.h5").string();
  const auto times = testsupport::times_of(b, "Simulation/Water_Elevation");
  ASSERT_FALSE(times.empty());
  EXPECT_NEAR(times.front(), split, 1e-4);
  EXPECT_NEAR(times.back(), kEnd, 1e-4);
  std::vector<splittest::Check> checks = {{"Simulation/Water_Elevation", false, 1e-6},
                                          {"Simulation/Current_Velocity", true, 1e-4},
                                          {"Simulation/Wave_Height", false, 1e-4}};
  if (sediment) checks.push_back({"Simulation/Depth", false, 1e-6});
  splittest::expect_same_records("split at " + splittest::hrs(split) + " h", a, b, kCells,
                                 static_cast<int>(times.size()), checks);
}

}  // namespace

// 0.3 h is a steering time (every 0.1 h); 0.35 h lies between two.
TEST(SplitCoupled, WavesGoOnAsInTheContinuousRun) {
  for (double split : {0.3, 0.35}) {
    SCOPED_TRACE(split);
    run_split(split, "", false);
  }
}

TEST(SplitCoupled, WavesAndBedGoOnAsInTheContinuousRun) {
  const std::string sediment =
      "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 10\nMORPH_OUT_TIMES_LIST 1\n";
  for (double split : {0.3, 0.35}) {
    SCOPED_TRACE(split);
    run_split(split, sediment, true);
  }
}

}  // namespace qel
