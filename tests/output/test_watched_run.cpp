// A run that can be watched: another process holding an output file open across output
// times does not stop the run, and output times that fall between two steps are written
// at the step nearest them, with a word at set-up.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dataset_times.h"
#include "records/model.h"
#include "open_run.h"
#include "output_test_util.h"
#include "test_files.h"
#include "cart_grid_text.h"
#include "console_model.h"

extern char** environ;

using namespace qel;
using namespace qel::testing;

namespace {

// A 10 x 3 basin of 20 m cells, 2 m deep, filled through its west column, where the level
// is held 0.1 m above still water: every step moves the water.
std::string basin_grid() { return testsupport::cart_grid_text(10, 3, 20.0, 2.0); }
const char* const kStrings = "1\n3\n1\n11\n21\n";
const char* const kFill =
    "GRID_FILE basin.cart\nQEL_VERSION 4.10\nBOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n"
    "    WSE_CONSTANT 0.1\n  WSE_END\nBOUNDARY_END\n";

// A second process that holds `file` open read-only, as h5py or a viewer does, from its
// start until release() (or the end of the test).
class Reader {
 public:
  explicit Reader(const std::string& file) : ready_(file + ".ready"), release_(file + ".release") {
    std::string exe = QEL_H5_HOLD;
    std::vector<char*> argv = {exe.data(), const_cast<char*>(file.c_str()), ready_.data(), release_.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Reader() { status(); }
  /// Waits (at most 30 s) until the reader holds the file open.
  bool holds() const {
    for (int i = 0; i < 600 && pid_ > 0; ++i) {
      if (std::filesystem::exists(ready_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  /// Lets the reader close the file and returns its exit status (0: it held the file).
  int status() {
    if (pid_ <= 0) return -1;
    write_file(release_, "");
    int st = 0;
    waitpid(pid_, &st, 0);
    pid_ = -1;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return status_;
  }
  int last_status() const { return status_; }

 private:
  std::string ready_, release_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The times (hours) of the water levels of `file`, each within 1e-6 h of `expect`.
void expect_times(const std::string& file, const std::vector<double>& expect) {
  const std::vector<double> t = testsupport::times_of(file, "Simulation/Water_Elevation");
  ASSERT_EQ(t.size(), expect.size());
  for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], expect[k], 1e-6) << "record " << k + 1;
}

}  // namespace

// Before, HDF5's file lock refused the run's next write while a reader held the file, and
// the run stopped with "Could not append to scalar dataset".
TEST(WatchedRun, AReaderHoldingTheOutputFileDoesNotStopTheRun) {
  test::OpenRun r;
  r.write("basin.cart", basin_grid());
  r.write("basin.bid", kStrings);
  const std::string file = r.path("run_wse.h5");
  std::unique_ptr<Reader> reader;
  r.probe = [&](Model& m) {
    // Outputs at steps 0 and 3 are written: from here on the file is held open.
    if (m.hydro.time.ntime == 4) {
      reader = std::make_unique<Reader>(file);
      ASSERT_TRUE(reader->holds());
    }
  };
  r.run(std::string(kFill) + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 0.5 hrs\nTIME_LIST_1 1 0 0.5 0.05\n"
                             "WSE_OUT_TIMES_LIST 1\n");
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->status(), 0);  // the reader held the file the whole time
  expect_times(file, {0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5});
}

// With 40 s steps, 0.05 h (180 s) and 0.15 h (540 s) lie half-way between two steps. Each
// list time is written at the step nearest it (a time half-way goes to the later step),
// carrying its requested time: the record at 0.05 h is the state at 200 s, the record at
// 0.15 h the state at 560 s. Before, both were skipped without a word.
TEST(WatchedRun, OutputTimesOffTheStepGridAreWrittenAtTheNearestStep) {
  auto run = [](const std::string& list, std::string& console) {
    write_file("basin.cart", basin_grid());
    write_file("basin.bid", kStrings);
    write_file("basin.qlcards", std::string(kFill) + "HYDRO_TIMESTEP 40 s\nDURATION_RUN 0.2 hrs\n" + list +
                                    "WSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    testsupport::ConsoleModel cm;
    EXPECT_EQ(cm.run_program({"basin.qlcards"}), 0) << cm.out.str();
    console = cm.out.str();
    return testsupport::steps_of("basin_wse.h5", "Simulation/Water_Elevation", 30, false);
  };
  ScopedTempDir tmp;
  std::string console;
  const auto off = run("TIME_LIST_1 1 0 0.2 0.05\n", console);
  expect_times("basin_wse.h5", {0.0, 0.05, 0.1, 0.15, 0.2});
  EXPECT_NE(console.find("WARNING: Output time list 1 (WSE) is off the step grid of 40 s:\n"
                         "  2 of 5 times fall between two steps (the first at 0.05 h); each is written at the "
                         "step nearest it, with its requested time\n"
                         "  Output times on multiples of HYDRO_TIMESTEP are written exactly\n"),
            std::string::npos)
      << console;
  // The same steps asked for by their own times.
  std::string console_on;
  const auto on = run("TIME_SERIES_1 5 0 0.0555555555555556 0.1 0.155555555555556 0.2\n", console_on);
  EXPECT_EQ(console_on.find("off the step grid"), std::string::npos) << console_on;
  ASSERT_EQ(off.size(), 5u);
  ASSERT_EQ(on.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) EXPECT_EQ(off[k], on[k]) << "record " << k + 1;
  EXPECT_NE(off[1], off[2]);  // the water moves between the records
}

// Output times closer together than a step: a step writes the nearest of its times, and
// the set-up says that the others are not written.
TEST(WatchedRun, TimesCloserThanAStepAreCountedAtSetUp) {
  ScopedTempDir tmp;
  write_file("basin.cart", basin_grid());
  write_file("basin.bid", kStrings);
  write_file("basin.qlcards", std::string(kFill) + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n"
                                                   "TIME_LIST_1 1 0 0.05 0.01\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
  testsupport::ConsoleModel cm;
  ASSERT_EQ(cm.run_program({"basin.qlcards"}), 0) << cm.out.str();
  // 0, 36, 72, 108, 144 and 180 s: the steps at 0, 60, 120 and 180 s write 0, 72, 108 (the
  // nearer of 108 and 144 to 120 s) and 180 s.
  expect_times("basin_wse.h5", {0.0, 0.02, 0.03, 0.05});
  EXPECT_NE(cm.out.str().find("  2 times share their nearest step with another: a step writes only the nearest of "
                              "them\n"),
            std::string::npos)
      << cm.out.str();
}
