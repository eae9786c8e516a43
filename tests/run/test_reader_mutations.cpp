// Whole runs on inputs a user damages by hand or by accident: every reader's file and card
// with one thing wrong. Each run stops with a non-zero status and a message that names the
// file, the line or card and the value, before the time loop; the undamaged case runs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <hdf5.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "channel_case.h"
#include "dataset_times.h"
#include "fileio/curves.h"
#include "model_data_grid.h"
#include "run/entry.h"
#include "test_entry_support.h"
#include "xmdf/xf.h"

using namespace qel;
using namespace qel::testing;

namespace {

TEST(ReaderMutations, UndamagedChannelRuns) {
  ScopedTempDir tmp;
  const RunResult r = run_case(channel_files(), "");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("  END OF SIMULATION\n"), std::string::npos);
}

TEST(ReaderMutations, ForcingSeriesFilesStopNamingFileLineAndValue) {
  const std::string tsd_head = "TIME_SERIES\n\"Level\" \"x\" 2 2 \"01/02/2014 00:00:00\"\n";
  const std::vector<Mutation> cases = {
      {"a flux of NaN", {{"inflow.xys", "XYS 1 3 Inflow\n0 0\n1 nan\n2 10\n"}}, "",
       {"Problem reading data in XYS file:", "inflow.xys", "at line 3", "Not a finite y value: nan"}},
      {"an infinite level", {{"level.tsd", tsd_head + "0 0.0\n3600 inf\n"}}, "",
       {"Problem reading data in TSD file:", "level.tsd", "at line 4", "Not a finite value in column 2: inf"}},
      {"a level beyond any float", {{"level.tsd", tsd_head + "0 1e39\n3600 0.1\n"}}, "",
       {"level.tsd", "at line 3", "Not a finite value in column 2: 1e39"}},
      {"an empty level item", {{"level.tsd", tsd_head + "0,,\n3600 0.1\n"}}, "",
       {"level.tsd", "at line 3", "Not a finite value in column 2: an empty item"}},
      {"points beyond the curve's count", {{"inflow.xys", "XYS 1 2 Inflow\n0 0\n1 10\n2 10\n"}}, "",
       {"inflow.xys", "at line 4", "Values beyond the header's count of 2 points"}},
      {"rows beyond the series' count", {{"level.tsd", tsd_head + "0 0.0\n3600 0.1\n7200 0.2\n"}}, "",
       {"level.tsd", "at line 5", "Rows beyond the header's count of 2"}},
      {"a curve without its header", {{"inflow.xys", "0 0\n1 10\n2 10\n3 10\n"}}, "",
       {"Problem reading header of XYS file:", "inflow.xys", "at line 1", "The header's word is a number: 0"}},
      {"a series without its header", {{"level.tsd", "TIME_SERIES\n0 0.0\n3600 0.1\n"}}, "",
       {"Problem reading header in TSD file:", "level.tsd", "at line 2", "The series name is a number: 0"}},
      {"a date longer than its columns",
       {{"level.tsd", "TIME_SERIES\n\"Level\" \"x\" 2 2 \"01/02/20140 00:00:00\"\n0 0.0\n3600 0.1\n"}}, "",
       {"level.tsd", "at line 2", "The date holds more than 19 characters: 01/02/20140 00:00:00"}},
  };
  expect_stops(cases);
  // Dates the calendar does not have: never rolled into the next month.
  std::vector<Mutation> dates;
  for (const char* date : {"02/30/2014", "04/31/2014", "02/29/2013", "13/01/2014", "00/10/2014", "01/00/2014"}) {
    const std::string text = std::string(date) + " 00:00:00";
    dates.push_back({date, {{"level.tsd", "TIME_SERIES\n\"Level\" \"x\" 2 2 \"" + text + "\"\n0 0.0\n3600 0.1\n"}}, "",
                     {"Problem reading header in TSD file:", "level.tsd", "at line 2",
                      "The date is not one of the calendar (MM/DD/YYYY HH:MM:SS): " + text}});
  }
  expect_stops(dates);
}

// Leap days of the calendar are dates: 29 February 2016 and 2000 (a fourth century).
TEST(ReaderMutations, LeapDaysAreDates) {
  for (const char* date : {"02/29/2016", "02/29/2000"}) {
    SCOPED_TRACE(date);
    ScopedTempDir tmp;
    Files files = channel_files();
    files["level.tsd"] = std::string("TIME_SERIES\n\"Level\" \"x\" 2 2 \"") + date + " 00:00:00\"\n0 0.0\n3600 0.1\n";
    const RunResult r = run_case(files, "", std::string(kChannelCards).replace(
                                                std::string(kChannelCards).find("2014-01-01"), 10,
                                                std::string(date).substr(6, 4) + "-02-29"));
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

TEST(ReaderMutations, CardValuesAndCountsStopNamingCardAndValue) {
  const std::vector<Mutation> cases = {
      {"a version beyond any real", {}, "QEL_VERSION 1e39\n",
       {"Invalid value for card: QEL_VERSION", "Value: 1e39", "chan.qlcards, line 18"}},
      {"a negative version", {}, "QEL_VERSION -4.1\n", {"Invalid value for card: QEL_VERSION", "Value: -4.1"}},
      {"a Schmidt number near 0", {}, "CALC_SALINITY ON\nSALINITY_SCHMIDT_NUMBER 1e-30\n",
       {"Invalid value for card: SALINITY_SCHMIDT_NUMBER", "Value: 1e-30", "chan.qlcards, line 19"}},
      {"salinity iterations beyond an int's third", {}, "CALC_SALINITY ON\nSALINITY_MAX_ITERATIONS 1000000000\n",
       {"Invalid value for card: SALINITY_MAX_ITERATIONS", "Value: 1000000000", "[0, 1000]", "chan.qlcards, line 19"}},
      {"a billion tide gates", {}, "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1000000000\nTIDE_GATE_END\n",
       {"Invalid value for card: NUMBER_TIDE_GATE", "1000000000 tide gates cannot be given in a card file of",
        "chan.qlcards, line 19"}},
      {"tide gates beyond an int", {}, "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 2147483647\nTIDE_GATE_END\n",
       {"Invalid value for card: NUMBER_TIDE_GATE", "The value lies outside -1000000000 to 1000000000: 2147483647"}},
      {"a billion cells of a tide gate", {},
       "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nNUM_CELL_TIDE_GATE 1000000000\nTIDE_GATE_END\n",
       {"Invalid value for card: NUM_CELL_TIDE_GATE", "1000000000 tide-gate cells cannot be given", "chan.qlcards, line 20"}},
      {"a billion control values", {},
       "TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nSCHEDULE_BEGIN\nNUM_CONTROL_ELEMENT 1000000000\nSCHEDULE_END\n"
       "TIDE_GATE_END\n",
       {"Invalid value for card: NUM_CONTROL_ELEMENT", "1000000000 control values cannot be given", "chan.qlcards, line 21"}},
      {"a billion weirs", {}, "WEIR_BEGIN\nNUMBER_WEIRS 999999999\nWEIR_END\n",
       {"Invalid value for card: NUMBER_WEIRS", "999999999 weirs cannot be given"}},
      {"weir cells that add beyond an int", {},
       "WEIR_BEGIN\nNUMBER_WEIRS 3\nNUM_CELL_WEIRS 1000000000 1000000000 1000000000\nWEIR_END\n",
       {"Invalid value for card: NUM_CELL_WEIRS", "1000000000 weir cells cannot be given", "chan.qlcards, line 20"}},
      {"a billion culverts", {}, "CULVERT_BEGIN\nNUMBER_CULVERTS 1000000000\nCULVERT_END\n",
       {"Invalid value for card: NUMBER_CULVERTS", "1000000000 culverts cannot be given"}},
      {"a wind grid beyond its file", {{"met.txt", "10 0 101000\n10 0 101000\n10 0 101000\n10 0 101000\n"}},
       "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 100000 100000 100 -100 200 200\n"
       "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n",
       {"Cannot allocate the wind grid", "met.txt", "Rows: 100000, columns: 100000",
        "A snapshot of 10000000000 nodes cannot be in a file of 48 bytes", "WIND_PRESSURE_GRID_PARAM"}},
  };
  expect_stops(cases);
}

TEST(ReaderMutations, ModelDataSeriesAndInitialStatesStopNamingFilePlaceAndValue) {
  const std::string level_h5 =
      "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CURVE level.h5 Series/Level\nWSE_END\nBOUNDARY_END\n";
  const std::vector<int> north = {32, 33, 34};
  auto north_h5 = [&](std::vector<float> times, std::vector<float> level) {
    write_group("north.h5", "Strings/North", {{"Cells", {}, north}, {"Times", times}});
    write_group("north.h5", "Strings/North/WSE",
                {{"WaterLevel_32", level}, {"WaterLevel_33", level}, {"WaterLevel_34", level}});
  };
  // The channel driven through the west string of a model-data file, which holds its
  // salinity series too.
  const std::string salt_channel =
      "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.1 hrs\nCALC_SALINITY ON\n"
      "BOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/West\nFLUX_BEGIN\nFLUX_CURVE inflow.xys\nFLUX_UNITS m^3/s\n"
      "FLUX_END\nBOUNDARY_END\n";
  auto west_h5 = [](float sal) {
    write_group("bc.h5", "Strings/West",
                {{"Cells", {}, {1, 11, 21, 31}}, {"Sal_Times", {0.0f, 1.0f}}, {"Salinity", {30.0f, sal}}});
  };
  std::vector<float> calm(40, 0.0f);
  std::vector<float> one_nan = calm;
  one_nan[17] = kNaN;
  const std::vector<Mutation> cases = {
      {"a level of NaN in a model-data series", {}, level_h5,
       {"Invalid boundary forcing series", "level.h5", "Series/Level", "Value 2 is not finite: NaN"},
       [] { write_group("level.h5", "Series/Level", {{"Times", {0.0f, 1.0f}}, {"WaterLevel", {0.0f, kNaN}}}); }},
      {"an infinite last time of a multi-string level", {}, "MULTI_HDRIVER_CELLSTRING north.h5 Strings/North\n",
       {"Invalid boundary forcing series", "north.h5", "Strings/North", "The times must be finite: point 2 (Infinity)"},
       [&] { north_h5({0.0f, kInf}, {0.1f, 0.2f}); }},
      {"a cell level of infinity in a multi-string", {}, "MULTI_HDRIVER_CELLSTRING north.h5 Strings/North\n",
       {"Invalid boundary forcing series", "north.h5", "WaterLevel_32", "Value 1 of WaterLevel_32 is not finite: -Infinity"},
       [&] { north_h5({0.0f, 1.0f}, {-kInf, 0.2f}); }},
      {"an initial condition at time NaN", {}, "INITIAL_CONDITION_FILE ic.h5 Datasets\n",
       {"Invalid time in initial condition file", "ic.h5", "Datasets/Water_Elevation", "Time: NaN hrs"},
       [&] { write_cell_dataset("ic.h5", "Datasets/Water_Elevation", std::nan(""), calm); }},
      {"an initial level of NaN", {}, "INITIAL_CONDITION_FILE ic.h5 Datasets\n",
       {"Invalid value in initial condition file", "ic.h5", "Datasets/Water_Elevation", "Cell 18: NaN"},
       [&] { write_cell_dataset("ic.h5", "Datasets/Water_Elevation", 0.0, one_nan); }},
      {"a hot start at an infinite time", {}, "INITIAL_CONDITION_FILE ic.h5 Datasets\n",
       {"Invalid time in initial condition file", "ic.h5", "Datasets/Water_Elevation", "Time: Infinity hrs"},
       [&] { write_cell_dataset("ic.h5", "Datasets/Water_Elevation", HUGE_VAL, calm); }},
      {"a salinity series of 1e30 ppt", {}, "",
       {"Salinity boundary series cannot be used", "bc.h5", "Strings/West",
        "Value 2 of \"Salinity\" must lie in [0, 1000] ppt: 1.00000002E+30"},
       [&] { west_h5(1e30f); }, salt_channel},
      {"a salinity initial cell of NaN", {}, "SALINITY_IC_DATASET sal.h5 Datasets/Salinity\n",
       {"Invalid salinity initial condition dataset", "sal.h5", "Datasets/Salinity", "Cell 18: NaN"},
       [&] {
         west_h5(30.0f);
         write_cell_dataset("sal.h5", "Datasets/Salinity", 0.0, one_nan);
       },
       salt_channel},
  };
  expect_stops(cases);
}

// A text initial-condition file: one step of levels and one of currents over the
// channel's 40 cells at 0.5 h, with `bad` written for the value of cell 18 of the given
// field ("" keeps every value).
std::string text_initial_state(const std::string& field, const std::string& bad) {
  auto block = [&](const char* kind, const char* name, int ncomp) {
    std::string b = std::string(kind) + "\nND 40\nNAME \"" + name + "\"\nTIMEUNITS hours\nTS 0 0.5\n";
    for (int c = 1; c <= 40; ++c) {
      for (int k = 1; k <= ncomp; ++k) {
        const std::string here = ncomp == 1 ? "eta" : (k == 1 ? "u" : "v");
        b += (c == 18 && here == field ? bad : std::string(k == 1 ? "0.05" : "0.0")) + (k == ncomp ? "\n" : " ");
      }
    }
    return b + "ENDDS\n";
  };
  return "DATASET\nOBJTYPE \"grid2d\"\n" + block("BEGSCL", "Water_Elevation", 1) + block("BEGVEC", "Current_Velocity", 2);
}

TEST(ReaderMutations, TextInitialStatesStopNamingFileCellAndValue) {
  const std::string ic = "INITIAL_CONDITION_FILE ic.dat\n";
  const std::vector<Mutation> cases = {
      {"a level of NaN", {{"ic.dat", text_initial_state("eta", "nan")}}, ic,
       {"Invalid value in initial condition file", "File: ic.dat", "Dataset: Water_Elevation", "Cell 18: NaN"}},
      {"an infinite current", {{"ic.dat", text_initial_state("u", "Inf")}}, ic,
       {"Invalid value in initial condition file", "File: ic.dat", "Dataset: Current_Velocity", "Cell 18: Infinity"}},
      {"a current of minus infinity", {{"ic.dat", text_initial_state("v", "-inf")}}, ic,
       {"Invalid value in initial condition file", "File: ic.dat", "Dataset: Current_Velocity", "Cell 18: -Infinity"}},
  };
  expect_stops(cases);

  // The undamaged file starts the still channel at 0.5 h from its 5 cm.
  ScopedTempDir tmp;
  Files files = channel_files();
  files["ic.dat"] = text_initial_state("", "");
  const RunResult r = run_case(files, ic);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Hot Start Time:        0.500 hours"), std::string::npos) << r.out;
}

TEST(ReaderMutations, DecimalOutputListsReachTheirEndTime) {
  // (0.6 - 0) / 0.1 is 5.999999999999999 in binary: the list must still hold 0.6 h, and
  // the run, stepping 36 s (0.01 h) to 0.6 h, writes the level there.
  struct Case {
    std::string list;
    std::vector<double> times;
  };
  for (const Case& c : {Case{"TIME_LIST_1 1 0.0 0.6 0.1", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
                        Case{"TIME_LIST_1 1 0 0.3 0.05", {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}}}) {
    SCOPED_TRACE(c.list);
    ScopedTempDir tmp;
    const RunResult r = run_case(channel_files(), c.list + "\nWSE_OUT_TIMES_LIST 1\n",
                                 "GRID_FILE chan.cart\nHYDRO_TIMESTEP 36 s\nDURATION_RUN 0.6 hrs\n");
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<double> got = testsupport::times_of("chan_sol.h5", "Simulation/Water_Elevation");
    ASSERT_EQ(got.size(), c.times.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.times[i], 1e-6) << i;
  }
}

TEST(ReaderMutations, WaveModelFilesStopWithAnErrorLine) {
  // A calm 3 x 3 wave run, alone, with a structures file of one land cell.
  const Files bay = {
      {"bay.sim", "QEL       0.0 0.0 0.0\nOPTS  bay.opt\nDEP   bay.dep\nSPEC  bay.spc\nWAVE  bay.wfd\nSTRUC bay.struct\n"},
      {"bay.opt", "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n"},
      {"bay.dep", "3 3 10.0 10.0\n10 9 8\n10 9 8\n10 9 8\n"},
      {"bay.spc", "2 3\n0.09 0.11\n1 0 0 0.1 0\n0 0.01 0\n0 0 0\n"},
      {"bay.struct", "1\n2 2 1 -3\n"}};
  struct Case {
    std::string name;
    Files files;
    int status;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"the undamaged bay", {}, 0, {" Total Struc 1 Cell(s)= 1", "END OF SIMULATION"}},
      {"an unreadable structure line", {{"bay.struct", "3\n2 2 1 -3\n2 3 land\n3 3 1 -3\n"}}, 1,
       {"ERROR: Could not read a structure line from bay.struct", "Line 3: \"2 3 land\" is not a valid value"}},
      {"a count beyond the lines", {{"bay.struct", "6\n2 2 1 -3\n"}}, 1,
       {"ERROR: Could not read a structure line from bay.struct",
        "The file ends at line 2 after 1 of the count's 6 structure lines"}},
      {"a simulation file whose first line lacks the orientation",
       {{"bay.sim", "QEL       0.0 0.0\nOPTS  bay.opt\nDEP   bay.dep\nSPEC  bay.spc\nWAVE  bay.wfd\n"}}, 1,
       {"ERROR: Could not read the simulation file bay.sim\n  Line 1: \"QEL       0.0 0.0\"\n",
        "Columns 11 to 90 must hold the grid origin x, y and the orientation"}},
      {"a simulation file line that names no file",
       {{"bay.sim", "QEL       0.0 0.0 0.0\nOPTS  bay.opt\nDEP\nSPEC  bay.spc\nWAVE  bay.wfd\n"}}, 1,
       {"ERROR: Could not read the simulation file bay.sim\n  Line 3: \"DEP\"\n  The line names no file after its keyword"}},
      {"a wave cell of 1e-30 m", {{"bay.dep", "3 3 1e-30 10.0\n10 9 8\n10 9 8\n10 9 8\n"}}, 1,
       {"ERROR: The cell widths of the wave grid must lie in 0.01 to 100000 m: bay.dep",
        "Line 1: \"3 3 1e-30 10.0\""}},
      {"a wave cell of 1e30 m", {{"bay.dep", "3 3 1e30 10.0\n10 9 8\n10 9 8\n10 9 8\n"}}, 1,
       {"ERROR: The cell widths of the wave grid must lie in 0.01 to 100000 m: bay.dep"}},
      {"a wave grid of 60 x 99999999 cells", {{"bay.dep", "60 99999999 10.0 10.0\n10 9 8\n"}}, 1,
       {"ERROR: The wave grid is larger than QEL-Wave holds: bay.dep", "Line 1: 60 x 99999999 cells"}},
      {"a grid beyond the wave model's limit", {{"bay.dep", "3 2501 10.0 10.0\n10 9 8\n"}}, 1,
       {"has a limit of NI = 2500, NJ = 2500", "ERROR: The wave grid is larger than QEL-Wave holds: bay.dep",
        "Line 1: 3 x 2501 cells"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    Files files = bay;
    for (const auto& [name, text] : c.files) files[name] = text;
    for (const auto& [name, text] : files) write_file(name, text);
    ConsoleModel cm("");
    const char* argv[] = {"qel", "bay.sim"};
    EXPECT_EQ(qel_main(cm.m, 2, argv), c.status);
    const std::string out = cm.out.str();
    for (const std::string& e : c.expect) EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
    // The stop reaches the diagnostics file too.
    if (c.status != 0) { EXPECT_NE(read_file("QEL_DIAG.txt").find("ERROR"), std::string::npos); }
  }
}

// The built program on the card file chan.qlcards, with every file it writes limited to
// `max_bytes` (a full disk as the program meets it: writes beyond fail with EFBIG).
RunResult run_exe_with_file_limit(rlim_t max_bytes) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, "pipe"};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    const int null_in = ::open("/dev/null", O_RDONLY);
    ::dup2(null_in, 0);
    std::signal(SIGXFSZ, SIG_IGN);
    const struct rlimit lim {max_bytes, max_bytes};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    ::execl(QEL_EXE, "qel", "chan.qlcards", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  RunResult r;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(ReaderMutations, FullDiskStopsNamingTheFileAndKeepsWhatWasWritten) {
  // One hour of still water, levels and currents every minute: 61 steps, about 90 kB.
  const std::string minutes =
      "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nTIME_LIST_1 1 0 1 0.0166666667\n"
      "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n";
  struct Case {
    std::string name;
    std::string cards;
    rlim_t limit;
    std::vector<std::string> expect;
    int min_steps;  // steps of the solution file that must stay readable
  };
  const std::vector<Case> cases = {
      {"the solution file", minutes, 150 * 1024,
       {"ERROR: Could not write ", "File: chan_sol.h5", "The disk has room for ", "What was written before is kept"},
       2},
      {"the diagnostics file", minutes, 2 * 1024, {"ERROR: Could not write the diagnostics file", "File: QEL_DIAG.txt"}, 0},
      {"the hot-start file", "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nHOT_START_TIME 0.5\n",
       40 * 1024, {"ERROR: Could not write ", "File: Hot_Start.h5.tmp", "The disk has room for "}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    for (const auto& [name, text] : channel_files()) write_file(name, text);
    write_file("chan.qlcards", c.cards + "END_PARAMETERS\n");
    const RunResult r = run_exe_with_file_limit(c.limit);
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_EQ(r.out.find("END OF SIMULATION"), std::string::npos);
    EXPECT_EQ(r.out.find("HDF5"), std::string::npos) << r.out;
    // The steps before the failure read back at their own minutes.
    const std::vector<double> t = testsupport::times_of("chan_sol.h5", "Simulation/Water_Elevation");
    EXPECT_GE(static_cast<int>(t.size()), c.min_steps);
    EXPECT_LT(t.size(), 61u);
    for (std::size_t k = 0; k < t.size(); ++k) EXPECT_NEAR(t[k], static_cast<double>(k) / 60.0, 1e-6) << k;
  }
}

// Every single-precision type description in `file` changed by one byte (the high byte
// of its bit offset): a value would be converted from bits far beyond its 4 bytes.
void damage_float_types(const std::string& file) {
  std::string d = read_file(file);
  const std::string ieee32("\x11\x20\x1f\x00\x04\x00\x00\x00\x00\x00\x20\x00", 12);
  int found = 0;
  for (std::size_t i = d.find(ieee32); i != std::string::npos; i = d.find(ieee32, i + 1), ++found) d[i + 9] = '\x01';
  ASSERT_GT(found, 0);
  write_file(file, d);
}

// The "Times" of the dataset at `path` grown to `n` steps, its values left as they are.
void grow_times(const std::string& file, const std::string& path, hsize_t n) {
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  const hid_t d = H5Dopen2(f, (path + "/Times").c_str(), H5P_DEFAULT);
  EXPECT_GE(H5Dset_extent(d, &n), 0);
  H5Dclose(d);
  H5Fclose(f);
}

// Eight bytes of the root group's header overwritten (its address from the superblock).
void damage_root_group(const std::string& file) {
  std::string d = read_file(file);
  ASSERT_GT(d.size(), 72u);
  std::uint64_t root = 0;
  for (int k = 7; k >= 0; --k) root = (root << 8) | static_cast<unsigned char>(d[64 + static_cast<std::size_t>(k)]);
  ASSERT_LT(root + 18, d.size());
  d.replace(root + 10, 8, "\xfb\x3b\xe8\xcf\xfd\x24\x35\xb6", 8);
  write_file(file, d);
}

// Damaged copies of real model-data inputs, run by the built program: each stops with a
// clear message naming the file, status 1; no word of HDF5 reaches the console, and the
// process neither crashes nor hangs, and a continued file is left as it was (before, a
// changed type description crashed the continued run inside HDF5, a changed extent of
// "Times" made it allocate gigabytes, and a damaged root group left the library looping
// at exit, after the error).
TEST(ReaderMutations, DamagedModelDataInputsStopNamingTheFile) {
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\n"
                            "WSE_OUT_TIMES_LIST 1\n";
  // The continued runs go on to 2 h: their levels from 1.25 h on are appended.
  const std::string on = cards + "DURATION_RUN 2 hrs\n";
  const std::string from_hot = on + "INITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n";
  const std::string from_own = on + "INITIAL_CONDITION_TIME 0.5\n";
  struct Case {
    std::string name;
    std::string cards;  // of the continued run
    std::string file;   // the damaged file
    std::function<void()> damage;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"a hot-start file cut short", from_hot, "Hot_Start.h5",
       [] {
         const std::string whole = read_file("Hot_Start.h5");
         write_file("Hot_Start.h5", whole.substr(0, whole.size() / 2));
       },
       {"ERROR: Could not open file:\nHot_Start.h5\n"}},
      {"a hot-start file of damaged types", from_hot, "Hot_Start.h5", [] { damage_float_types("Hot_Start.h5"); },
       {"ERROR: Could not read last time step scalar values from\n  File: Hot_Start.h5\n"}},
      {"a continued level file of damaged types", from_hot, "chan_wse.h5", [] { damage_float_types("chan_wse.h5"); },
       {"ERROR: Could not append to scalar dataset: Simulation/Water_Elevation\n  File: chan_wse.h5\n",
        "Nothing was written to it"}},
      {"a continued level file whose times claim 2^29 steps", from_hot, "chan_wse.h5",
       [] { grow_times("chan_wse.h5", "Simulation/Water_Elevation", (hsize_t{1} << 29) + 5); },
       {"ERROR: Could not append to scalar dataset: Simulation/Water_Elevation\n  File: chan_wse.h5\n",
        "The dataset \"/Simulation/Water_Elevation/Times\" is damaged: its extent claims more values than the file "
        "can hold",
        "Nothing was written to it"}},
      {"own level file of damaged types", from_own, "chan_wse.h5", [] { damage_float_types("chan_wse.h5"); },
       {"ERROR: Could not read last time step scalar values from\n  File: chan_wse.h5\n"}},
      {"a level series whose root group is overwritten",
       on + "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CURVE level.h5 Series/Level\nWSE_END\nBOUNDARY_END\n",
       "level.h5",
       [] {
         write_group("level.h5", "Series/Level", {{"Times", {0.0f, 1.0f}}, {"WaterLevel", {0.0f, 0.1f}}});
         damage_root_group("level.h5");
       },
       {"ERROR: ", "level.h5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const RunResult first = run_case(channel_files(), "DURATION_RUN 1 hrs\nHOT_START_TIME 0.5\n", cards);
    ASSERT_EQ(first.status, 0) << first.out;
    c.damage();
    const std::string before = read_file(c.file);
    write_file("chan.qlcards", c.cards + "END_PARAMETERS\n");
    const RunResult r = run_exe_with_file_limit(RLIM_INFINITY);
    EXPECT_EQ(r.status, 1) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_EQ(r.out.find("HDF5"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("END OF SIMULATION"), std::string::npos);
    EXPECT_TRUE(read_file(c.file) == before) << c.file << " was changed";
  }
}

// The output folder is checked at set-up, before the first step (it stopped at the first
// output time with "Could not create scalar dataset").
TEST(ReaderMutations, AnOutputFileThatCannotBeCreatedIsNamed) {
  ScopedTempDir tmp;
  const RunResult r = run_case(channel_files(), "OUTPUT_PATH nowhere/\nTIME_LIST_1 1 0 0.1 0.05\nWSE_OUT_TIMES_LIST 1\n",
                               "GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.1 hrs\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("ERROR: Output folder does not exist: nowhere/\n  The run writes chan_sol.h5 there\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
}

TEST(ReaderMutations, SedimentSizesAndHardBottomStopNamingCardOrDataset) {
  std::vector<float> hard(40, -999.0f);
  hard[4] = -kInf;
  const std::vector<Mutation> cases = {
      {"a grain size of kilometres", {}, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 2 km\n",
       {"Invalid value for card: SEDIMENT_GRAIN_SIZE", "Grain size 2000000 mm is larger than 4096 mm", "Value: 2",
        "chan.qlcards, line 19"}},
      {"a class of a kilometre", {}, "CALC_SEDIMENT_TRANSPORT ON\nMULTIPLE_GRAIN_SIZES 2 0.2 1000000\n",
       {"Invalid value for card: MULTIPLE_GRAIN_SIZES", "Grain size 1000000 mm is larger than 4096 mm",
        "chan.qlcards, line 19"}},
      {"a hard bottom at minus infinity", {},
       "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nHARDBOTTOM_DATASET hb.h5 Datasets/HardBottom\n",
       {"Invalid hard bottom depth", "File: hb.h5", "Path: Datasets/HardBottom", "Cell: 5", "Value: -Infinity"},
       [&] { write_cell_dataset("hb.h5", "Datasets/HardBottom", 0.0, hard); }},
  };
  expect_stops(cases);
}

TEST(ReaderMutations, AContinuedTextDatasetWithACutLastStepIsRefused) {
  // A run writes its levels to a text dataset too; the next run continues from 0.5 h. The
  // file's last step was cut by a crash: 17 of its 40 values and no ENDDS.
  ScopedTempDir tmp;
  const std::string cards =
      "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\nWSE_OUT_TIMES_LIST 1\n"
      "GLOBAL_SUPER_FILES ON\n";
  RunResult r = run_case(channel_files(), "DURATION_RUN 1 hrs\n", cards);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string whole = read_file("chan_eta.dat");
  ASSERT_EQ(whole.substr(whole.size() - 6), "ENDDS\n");
  // Back to the end of the 17th value line of the last step.
  std::size_t cut = whole.rfind("TS 0");
  for (int k = 0; k < 18; ++k) cut = whole.find('\n', cut) + 1;
  write_file("chan_eta.dat", whole.substr(0, cut));
  r = run_case(channel_files(), "DURATION_RUN 2 hrs\nINITIAL_CONDITION_TIME 0.5\n", cards);
  EXPECT_EQ(r.status, 1);
  for (const char* e : {"ERROR: Problem reading scalar dataset:", "File: chan_eta.dat", "Step 5 holds 17 values; ND 40 gives 40"})
    EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
  // Nothing was appended to the damaged file.
  EXPECT_EQ(read_file("chan_eta.dat"), whole.substr(0, cut));

  // The same continuation from a whole file appends after its last step and reads back.
  write_file("chan_eta.dat", whole);
  r = run_case(channel_files(), "DURATION_RUN 2 hrs\nINITIAL_CONDITION_TIME 0.5\n", cards);
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string longer = read_file("chan_eta.dat");
  EXPECT_EQ(longer.substr(0, whole.size() - 6), whole.substr(0, whole.size() - 6));
  EXPECT_NE(longer.find("TS 0       2.0000"), std::string::npos);
}

// A run that goes on from its own solution files reads them through working copies; a
// file it cannot use is named as the user knows it, and no copy is left beside it.
TEST(ReaderMutations, ContinuingFromOwnFilesNamesThemAsGiven) {
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\n"
                            "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n";
  struct Case {
    std::string name;
    std::function<void()> damage;
    int status;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"levels of another grid",
       [] {
         std::filesystem::remove("chan_wse.h5");
         write_cell_dataset("chan_wse.h5", "Simulation/Water_Elevation", 0.5, std::vector<float>(50, 0.0f));
       },
       1, {"ERROR: Could not read last time step scalar values from\n  File: chan_wse.h5\n  Path: Simulation/Water_Elevation\n"}},
      {"no level at the time asked for",
       [] {
         std::filesystem::remove("chan_wse.h5");
         write_cell_dataset("chan_wse.h5", "Simulation/Water_Elevation", 0.25, std::vector<float>(40, 0.0f));
       },
       0, {"WARNING: Could not find time:\n  File: chan_wse.h5\n  Path: Simulation/Water_Elevation\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    RunResult r = run_case(channel_files(), "DURATION_RUN 1 hrs\n", cards);
    ASSERT_EQ(r.status, 0) << r.out;
    c.damage();
    r = run_case(channel_files(), "DURATION_RUN 1.5 hrs\nINITIAL_CONDITION_TIME 0.5\n", cards);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_EQ(r.out.find("_temporary"), std::string::npos) << r.out;
    for (const char* copy : {"chan_wse_temporary.h5", "chan_vel_temporary.h5"}) EXPECT_FALSE(std::filesystem::exists(copy));
  }
}

// The parent of a nested run: a model-data Cartesian grid of 40 x 4 cells of 1 km, 2 m
// deep, its card file, and its level file of the given steps (each a time and a value for
// every cell).
void write_parent(const std::vector<double>& times, const std::vector<float>& level) {
  constexpr int nx = 40, ny = 4;
  testsupport::write_model_data_grid("parent/parent_grid.h5", nx, ny, 2.0f);
  write_file("parent/parent.qlcards",
             "QEL_VERSION 4.10\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
             "BATHYMETRY_DATASET parent_grid.h5 Grid/Datasets/Depth\nSTARTING_DATE_TIME 2014-01-01 00:00:00\n"
             "SIMULATION_LABEL Parent\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file("parent/parent_wse.h5", true, f.id, st), 0);
  xid g = -1;
  ASSERT_GT(xf_create_scalar_dataset(f.id, "Parent/Water_Elevation", "m", "Hours", -1, g, st), 0);
  for (std::size_t k = 0; k < times.size(); ++k)
    ASSERT_GE(xf_write_scalar_step_float(g, times[k], nx * ny, std::vector<float>(nx * ny, level[k]), st), 0);
  xf_close_group(g, st);
  // The parent's current file must be there too; a nested level string does not read it.
  write_file("parent/parent_vel.h5", "");
}

TEST(ReaderMutations, ParentSolutionsStopNamingTheParentFileAndTime) {
  // The channel's east column nested in the parent, from its levels of order 1.
  const std::string nested =
      "GRID_FILE chan.cart\nSTARTING_DATE_TIME 2014-01-01 00:00:00\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n"
      "TIME_LIST_1 1 0 1 0.5\nWSE_OUT_TIMES_LIST 1\n"
      "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_NEST\nORDER 1\nWSE_END\nPARENT_BEGIN\n"
      "CONTROL_FILE parent/parent.qlcards\nORDER 1\nPARENT_END\nBOUNDARY_END\n";
  const double nan = std::nan("");
  struct Case {
    std::string name;
    std::vector<double> times;
    std::vector<float> level;
    int status;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"a parent that holds level", {0, 0.5, 1, 1.5}, {0.1f, 0.1f, 0.1f, 0.1f}, 0, {"END OF SIMULATION"}},
      {"a parent time of NaN", {0, nan, 1, 1.5}, {0, 0, 0, 0}, 1,
       {"ERROR: Parent solution time is not a number", "parent_wse.h5", "Step 2"}},
      {"parent times that stand still at the start", {0, 0, 1, 1.5}, {0, 0, 0, 0}, 1,
       {"ERROR: Parent solution times do not increase", "parent_wse.h5", "Step 2"}},
      {"a parent level of NaN", {0, 0.5, 1, 1.5}, {0.1f, kNaN, 0.1f, 0.1f}, 1,
       {"ERROR: Parent solution value is not a number", "parent_wse.h5", "Step 2 at 0.500000000 h", "Parent cell 1: NaN"}},
      {"a parent level of 1e30 m", {0, 0.5, 1, 1.5}, {0.1f, 0.1f, 1e30f, 0.1f}, 1,
       {"ERROR: Parent solution value beyond any a model holds", "parent_wse.h5", "Step 3 at 1.00000000 h",
        "Parent cell 1: 1.00000002E+30", "Levels up to 20000 m (and nulls at or below -90 m) are taken"}},
      {"a parent without a level at the string", {0, 0.5, 1, 1.5}, {-999.0f, -999.0f, -999.0f, -999.0f}, 1,
       {"ERROR: Parent solution gives no water level along the nested string", "parent_wse.h5", "chan.bid",
        "Time: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    std::filesystem::create_directories("parent");
    write_parent(c.times, c.level);
    // The channel lies well inside the parent's cell centres.
    Files files = channel_files();
    std::string& grid = files["chan.cart"];
    grid.replace(grid.find("GRID_ORIGIN_X 0.0"), 17, "GRID_ORIGIN_X 5000.0");
    grid.replace(grid.find("GRID_ORIGIN_Y 0.0"), 17, "GRID_ORIGIN_Y 1500.0");
    const RunResult r = run_case(files, "", nested);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    if (c.status == 0) {
      // Known answer: the still channel fills to the parent's constant 0.1 m through its
      // east end within the hour.
      const std::vector<double> t = testsupport::times_of("chan_sol.h5", "Simulation/Water_Elevation");
      ASSERT_EQ(t.size(), 3u);
      const auto steps = testsupport::steps_of("chan_sol.h5", "Simulation/Water_Elevation", 40, false);
      ASSERT_EQ(steps.size(), 3u);
      for (float v : steps[2]) EXPECT_NEAR(v, 0.1f, 0.005f);
    }
  }
}

// An ADCIRC parent: two triangles over 82 W to 80 W and 0 to 1 N, and its water
// levels (fort.63) every quarter hour to 1 h, the same at every node and rising 0.1 m an
// hour; `tail` is written after the last step.
void write_adcirc_parent(const std::string& tail) {
  write_file("parent.14", "parent\n2 4\n1 -82 0 10\n2 -80 0 10\n3 -80 1 10\n4 -82 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
  write_file("parent.15", "parent\n");
  std::string f63 = "parent\n5 4 900 1 1\n";
  for (int s = 0; s <= 4; ++s) {
    f63 += std::to_string(900 * s) + " " + std::to_string(s) + "\n";
    for (int k = 1; k <= 4; ++k) f63 += std::to_string(k) + " " + std::to_string(0.025 * s) + "\n";
  }
  write_file("fort.63", f63 + tail);
}

// A child nested in an ADCIRC parent runs to the parent's last time with either order of
// the parent's time window, and its string's series ends with the parent's level at 1 h
// (before, the reader went on past the last step and stopped on the end of the file). A
// child that runs past the parent stops saying where the parent ends.
TEST(ReaderMutations, AdcircParentIsReadToItsLastStep) {
  Files files = channel_files();
  std::string& grid = files["chan.cart"];
  grid.replace(grid.find("GRID_ORIGIN_X 0.0"), 17, "GRID_ORIGIN_X 500000.0");
  grid.replace(grid.find("GRID_ORIGIN_Y 0.0"), 17, "GRID_ORIGIN_Y 10000.0");
  auto child = [](int order, const char* hours) {
    const std::string o = std::to_string(order);
    return "GRID_FILE chan.cart\nSTARTING_DATE_TIME 2014-01-01 00:00:00\n"
           "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n"
           "HYDRO_TIMESTEP 60 s\nDURATION_RUN " + std::string(hours) + " hrs\n"
           "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nWSE_OUTPUT_FILE nest.tsd\n"
           "ORDER " + o + "\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE parent.15\nWSE_FILE fort.63\n"
           "STARTING_DATE_TIME 2014-01-01 00:00:00\nORDER " + o + "\nPARENT_END\nBOUNDARY_END\n";
  };
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    ScopedTempDir tmp;
    write_adcirc_parent("");
    RunResult r = run_case(files, "", child(order, "1"));
    ASSERT_EQ(r.status, 0) << r.out;
    DiagRecord d;
    const TsdTable t = read_tsd_file(d, "nest.tsd");
    ASSERT_EQ(t.nvals, 4);
    ASSERT_GE(t.nrows, 2);
    EXPECT_NEAR(t.times[t.nrows], 3600.0, 0.5);
    // The level rises linearly in time: either order gives it exactly.
    for (int k = 1; k <= t.nrows; ++k)
      for (int j = 1; j <= 4; ++j) EXPECT_NEAR(t.values(k, j), 0.1 * t.times[k] / 3600.0, 1e-5) << k;

    r = run_case(files, "", child(order, "1.25"));
    EXPECT_EQ(r.status, 1) << r.out;
    for (const char* e : {"ERROR: Parent solution does not reach the simulation time",
                          "The parent solution ends at 1.00000000 h", "File: fort.63"})
      EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;

    // Blank lines after the last step are passed over; a line that cannot begin a step is
    // named.
    write_adcirc_parent("\n  \n");
    r = run_case(files, "", child(order, "1"));
    EXPECT_EQ(r.status, 0) << r.out;
    write_adcirc_parent("\nend of run\n");
    r = run_case(files, "", child(order, "1"));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR: Problem reading parent solution file: fort.63\n"
                         "  Line 29: a step's time expected, found: end\n"),
              std::string::npos)
        << r.out;
  }
}

TEST(ReaderMutations, ContinuingADamagedSolutionFileStopsAndLeavesItAsItIs) {
  // A run to 1 h writes its levels every quarter hour and a hot-start file at 0.5 h; the
  // level file is then cut in half (a copy broken off) or holds steps of another grid.
  // Continuing from the hot start, into that file, must stop naming it and leave it as it is.
  const std::string cards = "QEL_VERSION 4.10\nGRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nTIME_LIST_1 1 0 2 0.25\n"
                            "WSE_OUT_TIMES_LIST 1\n";
  struct Case {
    std::string name;
    std::function<void()> damage;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"a file cut in half",
       [] {
         const std::string whole = read_file("chan_wse.h5");
         write_file("chan_wse.h5", whole.substr(0, whole.size() / 2));
       },
       {"ERROR: Could not append to scalar dataset: Simulation/Water_Elevation", "File: chan_wse.h5",
        "The file is not a readable model-data file (damaged or cut short)", "Nothing was written to it"}},
      {"levels of another grid",
       [] {
         std::filesystem::remove("chan_wse.h5");
         write_cell_dataset("chan_wse.h5", "Simulation/Water_Elevation", 0.0, std::vector<float>(30, 0.0f));
       },
       {"ERROR: Could not append to scalar dataset: Simulation/Water_Elevation", "File: chan_wse.h5",
        "The dataset holds 30 values a step; the grid has 40", "Nothing was written to it"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    RunResult r = run_case(channel_files(), "DURATION_RUN 1 hrs\nHOT_START_TIME 0.5\n", cards);
    ASSERT_EQ(r.status, 0) << r.out;
    c.damage();
    const std::string before = read_file("chan_wse.h5");
    // The state comes from the hot-start file; the levels go on into the damaged file.
    r = run_case(channel_files(), "DURATION_RUN 2 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5 Datasets\n", cards);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("ERROR: "), std::string::npos) << r.out;
    for (const std::string& e : c.expect) EXPECT_NE(r.out.find(e), std::string::npos) << e << "\n" << r.out;
    EXPECT_EQ(read_file("chan_wse.h5"), before);
  }
}

}  // namespace
