// Whole runs through the program entry on inputs a new user writes: each ends as a run
// or as a stop naming the card, the file, the line and the value, never as a crash, a
// hang, a changed input file or a silently different result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fileio/curves.h"
#include "records/model.h"
#include "run/entry.h"
#include "xmdf/xf_extra.h"
#include "test_entry_support.h"
#include "cart_grid_text.h"

using namespace qel;
using namespace qel::testing;

namespace {

// A 10 x 3 basin of 20 m cells, 2 m deep.
std::string basin_grid() { return testsupport::cart_grid_text(10, 3, 20.0, 2.0); }

// Strings of the basin: 1 the west column, 2 the south row, 3 the north row.
const char* const kBasinStrings =
    "3\n"
    "3\n1\n11\n21\n"
    "10\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"
    "10\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30\n";

// The start of every card file: the grid, the step and the length of the run.
const char* const kRunCards = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 10 s\nDURATION_RUN 0.05 hrs\n";

// The level along the west column held 0.1 m above still water: the basin fills.
const char* const kLevelString =
    "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.1\n  WSE_END\nBOUNDARY_END\n";

// Levels and bed elevations of three cells along the basin every step, as text.
const char* const kObsCards =
    "TIME_SERIES_INCREMENT 10\nELEV_OBS_CELLS_BEGIN\n2\n5\n9\nELEV_OBS_CELLS_END\n";

struct RunResult {
  int status = 0;
  std::string out;
  int nlay = 0;                // bed layers after the run
  real layer1_thickness = -1;  // thickness of the first layer record after the run
};

// Writes the basin, its strings and `files`, then runs the program on basin.qlcards.
RunResult run_basin(const std::string& cards, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  write_file("basin.cart", basin_grid());
  write_file("basin.bid", kBasinStrings);
  for (const auto& [name, text] : files) write_file(name, text);
  write_file("basin.qlcards", cards + "END_PARAMETERS\n");
  ConsoleModel cm("");
  const char* argv[] = {"qel", "basin.qlcards"};
  RunResult r;
  r.status = qel_main(cm.m, 2, argv);
  r.out = cm.out.str();
  r.nlay = cm.m.sed.bed_layer.size();
  if (r.nlay >= 1) r.layer1_thickness = cm.m.sed.bed_layer[1].thickness;
  return r;
}

// Step 1 of a scalar dataset of a model-data file over the 30 cells (empty when absent).
std::vector<float> first_step(const std::string& file, const std::string& path) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(30, -1.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return {};
  xf_read_scalar_step_float(gid, 1, 30, v, st);
  xf_close_group(gid, st);
  return v;
}

void expect_words(const std::string& out, const std::vector<std::string>& words) {
  for (const std::string& w : words) EXPECT_NE(out.find(w), std::string::npos) << w << "\n" << out;
}

// A card file that must stop before the time loop, with the words its message holds.
struct StopCase {
  std::string name, cards;
  std::vector<std::string> expect;
};

void expect_stop(const std::string& name, const std::string& cards, const std::vector<std::string>& expect) {
  SCOPED_TRACE(name);
  ScopedTempDir tmp;
  const RunResult r = run_basin(cards);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
  expect_words(r.out, expect);
}

}  // namespace

// A steering interval without a wave simulation file names no wave model: the run is a
// flow-only run, says so once, and gives exactly the levels of the same run without
// the interval (before, the first step read wave fields that were never made).
TEST(FaultRuns, SteeringIntervalWithoutWaveModelRunsTheFlowAlone) {
  struct Case {
    std::string name, cards;
  };
  const std::vector<Case> cases = {
      {"water-level string", kLevelString},
      {"cross-shore strings",
       std::string(kLevelString) + "CROSS-SHORE_CELLSTRING basin.bid 2\nCROSS-SHORE_CELLSTRING basin.bid 3\n"},
      {"sediment by another formula",
       std::string(kLevelString) +
           "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA VAN_RIJN\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string alone, steered;
    {
      ScopedTempDir tmp;
      const RunResult r = run_basin(std::string(kRunCards) + kObsCards + c.cards);
      ASSERT_EQ(r.status, 0) << r.out;
      alone = read_file("basin_eta.txt");
    }
    ScopedTempDir tmp;
    const RunResult r = run_basin(std::string(kRunCards) + "STEERING_INTERVAL 0.1 hrs\n" + kObsCards + c.cards);
    ASSERT_EQ(r.status, 0) << r.out;
    expect_words(r.out, {"WARNING: STEERING_INTERVAL given without WAVE_SIM_FILE", "END OF SIMULATION"});
    EXPECT_EQ(r.out.find("Steering Mode:"), std::string::npos);
    steered = read_file("basin_eta.txt");
    // The rows reach the end of the run.
    EXPECT_NE(steered.find("\n     0.0500 "), std::string::npos) << steered;
    EXPECT_EQ(steered, alone);
  }
}

// Size-class and bed-layer cards that made records the run then wrote past.
TEST(FaultRuns, SedimentLayerCardsMakeTheirRecordsOrStop) {
  const std::string sed = std::string(kRunCards) + kLevelString + "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n";
  const std::string block = "BED_LAYER_BEGIN\n  THICKNESS 0.5 m\nBED_LAYER_END\n";
  // The fall velocity before the layer block gives the run of the other order.
  std::string first, second;
  {
    ScopedTempDir tmp;
    const RunResult r = run_basin(sed + "SEDIMENT_FALL_VELOCITY 0.02 m/s\n" + block + kObsCards);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.nlay, 1);
    EXPECT_FLOAT_EQ(r.layer1_thickness, 0.5f);
    first = read_file("basin_eta.txt");
  }
  {
    ScopedTempDir tmp;
    const RunResult r = run_basin(sed + block + "SEDIMENT_FALL_VELOCITY 0.02 m/s\n" + kObsCards);
    ASSERT_EQ(r.status, 0) << r.out;
    second = read_file("basin_eta.txt");
  }
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, second);

  const std::vector<StopCase> stops = {
      {"layer count at the integer limit", "BED_LAYERS_NUMBER 2147483647\n" + block,
       {"Invalid value for card: BED_LAYERS_NUMBER", "2147483647", "at most 99", "basin.qlcards, line 12"}},
      {"a million layers", "BED_LAYERS_NUMBER 1000000\n" + block,
       {"BED_LAYERS_NUMBER", "1000000 bed layers", "basin.qlcards, line 12"}},
      {"layer number of a block", "BED_LAYER_BEGIN\n  LAYER 5000\n  THICKNESS 0.5 m\nBED_LAYER_END\n",
       {"Invalid value for card: LAYER", "5000 bed layers", "basin.qlcards, line 13"}},
      {"class count no memory holds", "SEDIMENT_SIZE_CLASS_DIAMETERS 2000000000 0.1 0.2\n",
       {"SEDIMENT_SIZE_CLASS_DIAMETERS", "2000000000 size classes", "basin.qlcards, line 12"}},
  };
  for (const StopCase& c : stops) expect_stop(c.name, sed + c.cards, c.expect);
}

// Values that gave NaN classes or an endless count of due times: each stops before the
// time loop naming the card, the file and line, and the value.
TEST(FaultRuns, BadValuesStopNamingTheirPlace) {
  const std::string sed = std::string(kRunCards) + kLevelString + "CALC_SEDIMENT_TRANSPORT ON\n";
  const std::vector<StopCase> cases = {
      {"class diameter 0 on the card", sed + "SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.0 0.2\n",
       {"Invalid value for card: SEDIMENT_SIZE_CLASS_DIAMETERS", "Diameter 1 is not positive: 0",
        "basin.qlcards, line 11"}},
      {"class limit 0", sed + "SEDIMENT_SIZE_CLASS_LIMITS 3 0.2 0.0 0.1\n",
       {"SEDIMENT_SIZE_CLASS_LIMITS", "Diameter 2 is not positive: 0", "basin.qlcards, line 11"}},
      {"class diameter 0 in a block",
       sed + "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME fine\n  DIAMETER 0 mm\nSEDIMENT_SIZE_CLASS_END\n",
       {"Invalid value for card: DIAMETER", "Diameter 1 is not positive: 0", "basin.qlcards, line 13"}},
      {"hot-start interval far below the step", std::string(kRunCards) + "HOT_START_INTERVAL 1e-25\n",
       {"Invalid value for card: HOT_START_INTERVAL", "E-25 hrs is shorter than the time step of"}},
  };
  for (const StopCase& c : cases) expect_stop(c.name, c.cards, c.expect);
}

// An output file named on the cards that is one of the run's inputs: the run stops naming
// the card and the file, and every input is left byte for byte as it was (before, the
// whole log was appended to the grid file and the run ended with status 0).
TEST(FaultRuns, OutputFileOverAnInputStopsAndLeavesTheInput) {
  const std::string rest = "HYDRO_TIMESTEP 10 s\nDURATION_RUN 0.05 hrs\n" + std::string(kLevelString);
  struct Case {
    std::string name, cards, card, file;
    std::string where;  // the card's line, when the stop comes at the card
  };
  const std::vector<Case> cases = {
      {"diagnostics into the grid file", "GRID_FILE basin.cart\nDIAGNOSTIC_FILE basin.cart\n" + rest,
       "DIAGNOSTIC_FILE", "basin.cart", "basin.qlcards, line 2"},
      {"diagnostics into a grid file named later",
       "DIAGNOSTIC_FILE ./basin.cart\nBOGUS_CARD 1\n" + rest + "GRID_FILE basin.cart\n", "DIAGNOSTIC_FILE",
       "./basin.cart", "basin.qlcards, line 1"},
      {"diagnostics into the card file", "GRID_FILE basin.cart\n" + rest + "DIAGNOSTIC_FILE basin.qlcards\n",
       "DIAGNOSTIC_FILE", "basin.qlcards", "basin.qlcards, line 10"},
      {"hot start over the strings",
       "GRID_FILE basin.cart\n" + rest + "HOT_START_OUTPUT_FILE basin.bid\nHOT_START_TIME 0.01\n",
       "HOT_START_OUTPUT_FILE", "basin.bid", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const RunResult r = run_basin(c.cards);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
    expect_words(r.out, {"ERROR: Could not access output file " + c.file + "\n",
                         "  The file is one of the run's input files\n", "  Card: " + c.card + "\n", c.where});
    EXPECT_EQ(read_file("basin.cart"), basin_grid());
    EXPECT_EQ(read_file("basin.bid"), kBasinStrings);
    EXPECT_EQ(read_file("basin.qlcards"), c.cards + "END_PARAMETERS\n");
  }
  // A diagnostics file of its own is written and the run goes on.
  ScopedTempDir tmp;
  const RunResult r = run_basin(std::string(kRunCards) + "DIAGNOSTIC_FILE run_log.txt\nBOGUS_CARD 1\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(read_file("run_log.txt").find(" BOGUS_CARD not found\n"), std::string::npos);
}

// Inputs that gave NaN at the start-up and a run that failed later as divergent.
TEST(FaultRuns, StartUpGivesNumbersWhereItGaveNaN) {
  const std::string sed = std::string(kRunCards) + "CALC_SEDIMENT_TRANSPORT ON\n";
  // Weighted adaptation lengths with Gallappatti's suspended length: the cold start is
  // still water, where u*/u is 0 / 0. At rest the basin stays at rest; driven, it runs.
  const std::string gallappatti = "SEDIMENT_GRAIN_SIZE 0.2 mm\nADAPTATION_METHOD_TOTAL WGHT_AVG_BED_SUSP_LENGTH\n"
                                  "ADAPTATION_METHOD_SUSPENDED GALLAPPATTI\n";
  {
    ScopedTempDir tmp;
    const RunResult r = run_basin(sed + gallappatti + kObsCards);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string eta = read_file("basin_eta.txt");
    EXPECT_NE(eta.find("\n     0.0500  0.0000E+00  0.0000E+00  0.0000E+00\n"), std::string::npos) << eta;
  }
  {
    ScopedTempDir tmp;
    const RunResult r = run_basin(sed + gallappatti + kLevelString + kObsCards);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("divergent"), std::string::npos);
    EXPECT_EQ(read_file("basin_eta.txt").find("NaN"), std::string::npos);
  }
  // Two empty deepest layers: merging them when the mixing layer is split off divided
  // by their summed thickness of 0. The merged layer keeps the deepest layer's fractions.
  ScopedTempDir tmp;
  const RunResult r = run_basin(sed + kLevelString +
                                "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\n"
                                "BED_LAYERS_THICKNESS 5 0.5 0.5 0.5 0 0\nHOT_START_TIME 0.05\n");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<float> f1 = first_step("Hot_Start.h5", "Datasets/Fraction_01 (5)");
  const std::vector<float> t5 = first_step("Hot_Start.h5", "Datasets/Thickness (5)");
  ASSERT_EQ(f1.size(), 30u);
  ASSERT_EQ(t5.size(), 30u);
  for (int i = 0; i < 30; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_FLOAT_EQ(f1[static_cast<std::size_t>(i)], 0.3f);
    EXPECT_EQ(t5[static_cast<std::size_t>(i)], 0.0f);
  }
}

// A flux value through the card readers: the volume that enters the closed basin is the
// flux times the run (3 string cells, 180 s), and a value the readers refuse stops the
// run naming it (before, "abc", a bare card and 1e39 ran as 0 and "nan" was taken).
TEST(FaultRuns, FluxValueIsReadWithItsUnitOrStops) {
  auto flux_cards = [](const std::string& value) {
    std::string cells;
    for (int c = 1; c <= 30; ++c) cells += std::to_string(c) + "\n";
    return std::string(kRunCards) + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  FLUX_BEGIN\n    " + value +
           "\n  FLUX_END\nBOUNDARY_END\nTIME_SERIES_INCREMENT 10\nELEV_OBS_CELLS_BEGIN\n" + cells +
           "ELEV_OBS_CELLS_END\n";
  };
  struct Volume {
    std::string value;
    double m3;
  };
  for (const Volume& c : {Volume{"FLUX_VALUE 2 m^3/s", 360.0}, Volume{"FLUX_VALUE 2", 1080.0},
                          Volume{"FLUX_VALUE 2 m^3/s/cell ! per cell", 1080.0}}) {
    SCOPED_TRACE(c.value);
    ScopedTempDir tmp;
    const RunResult r = run_basin(flux_cards(c.value));
    ASSERT_EQ(r.status, 0) << r.out;
    const std::string eta = read_file("basin_eta.txt");
    const std::size_t last = eta.rfind("\n     0.0500 ");
    ASSERT_NE(last, std::string::npos) << eta;
    std::istringstream row(eta.substr(last + 12));
    double v = 0.0, sum = 0.0;
    int n = 0;
    while (row >> v) {
      sum += v * 400.0;
      ++n;
    }
    EXPECT_EQ(n, 30);
    EXPECT_NEAR(sum, c.m3, 1e-3 * c.m3);
  }
  const std::vector<StopCase> stops = {
      {"not a number", flux_cards("FLUX_VALUE abc"), {"Invalid value for card: FLUX_VALUE", "Value: abc", "line 7"}},
      {"no value", flux_cards("FLUX_VALUE"), {"FLUX_VALUE", "Missing Card Value", "basin.qlcards, line 7"}},
      {"beyond any real", flux_cards("FLUX_VALUE 1e39 m^3/s"), {"FLUX_VALUE", "Value: 1e39", "line 7"}},
      {"nan", flux_cards("FLUX_VALUE nan"), {"FLUX_VALUE", "not a finite number", "Value: nan", "line 7"}},
  };
  for (const StopCase& c : stops) expect_stop(c.name, c.cards, c.expect);
}

// Counts of a strings file that no file (or memory) can hold, or below 0: the run stops
// naming the file, the line and the count (before: "std::bad_alloc", or "Boundary string
// has no cells" for a negative count).
TEST(FaultRuns, StringFileCountsAreCheckedAgainstTheFile) {
  const std::string cards = std::string(kRunCards) +
                            "BOUNDARY_BEGIN\n  CELLSTRING strings.bid 2\n  WSE_BEGIN\n    WSE_CONSTANT 0.1\n"
                            "  WSE_END\nBOUNDARY_END\n";
  struct Case {
    std::string name, bid;
    std::vector<std::string> expect;
  };
  const std::vector<Case> cases = {
      {"string count of 2e9", "2000000000\n3\n1\n11\n21\n",
       {"Line 1: the string count 2000000000 is more than the rest of the file can hold"}},
      {"cell count of 2e9 before the string", "2\n2000000000\n1\n3\n1\n11\n21\n",
       {"Line 2: the cell count 2000000000 is more than the rest of the file can hold"}},
      {"cell count of 2e9 of the string", "2\n1\n1\n2000000000\n1\n11\n21\n",
       {"Line 4: the cell count 2000000000 is more than the rest of the file can hold"}},
      {"negative cell count", "2\n1\n1\n-3\n1\n11\n21\n", {"Line 4: the cell count -3 is negative"}},
      // Lists that no longer line up with their counts.
      {"a cell after the last string", "2\n1\n1\n3\n1\n11\n21\n31\n",
       {"Line 8: 31 stands after the last of the file's strings"}},
      {"a cell line lost from the first string", "2\n2\n1\n3\n1\n11\n21\n",
       {"Line 7: 21 stands after the last of the file's strings"}},
      {"a count line with a cell on it", "2\n1 1\n3\n1\n11\n21\n",
       {"Line 2: 1 stands beyond the 1 value the line's list holds"}},
      {"a cell line with one cell too many", "2\n1\n1\n3\n1 11 21 31\n",
       {"Line 5: 31 stands beyond the 3 values the line's list holds"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> expect = {"ERROR: Could not read Boundary ID File:\nstrings.bid\n"};
    expect.insert(expect.end(), c.expect.begin(), c.expect.end());
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    write_file("strings.bid", c.bid);
    const RunResult r = run_basin(cards);
    EXPECT_NE(r.status, 0);
    expect_words(r.out, expect);
  }
  // The same string with its counts right runs, and fills the basin as the west string of
  // the basin's own file does.
  std::string with_own, with_other;
  for (const std::string bid : {"basin.bid", "strings.bid"}) {
    ScopedTempDir tmp;
    write_file("strings.bid", "2\n1\n1\n3\n1\n11\n21\n");
    std::string text = cards + kObsCards;
    if (bid == "basin.bid") text.replace(text.find("strings.bid 2"), 13, "basin.bid 1");
    const RunResult r = run_basin(text);
    ASSERT_EQ(r.status, 0) << r.out;
    (bid == "basin.bid" ? with_own : with_other) = read_file("basin_eta.txt");
  }
  EXPECT_FALSE(with_own.empty());
  EXPECT_EQ(with_other, with_own);
}

// Hiding and exposure over more classes than a fixed table held (64): 70 classes of a
// geometric series whose sediment lies in the 6 coarsest only move the bed exactly as the
// 6 classes alone (the same diameters and limits). Before, classes 65 to 70 were left
// out of the mixture's mean diameter and the bed eroded where it does not.
TEST(FaultRuns, HidingSeesEveryClass) {
  auto cards = [](int first) {
    std::ostringstream c;
    c << kRunCards
      << "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.6\n  WSE_END\nBOUNDARY_END\n"
         "CALC_SEDIMENT_TRANSPORT ON\nHIDING_EXPOSURE_FORMULA EGIAZAROFF\nHOT_START_TIME 0.05\n";
    c.precision(9);
    c << "SEDIMENT_SIZE_CLASS_DIAMETERS " << 70 - first;
    for (int k = first; k < 70; ++k) c << ' ' << 0.1 * std::pow(1.02, k);
    c << "\nSEDIMENT_SIZE_CLASS_FRACTIONS " << 70 - first;
    for (int k = first; k < 70; ++k) c << (k < 64 ? " 0" : " 0.1666666667");
    c << '\n';
    return c.str();
  };
  std::vector<float> depth[2];
  for (int run = 0; run < 2; ++run) {
    ScopedTempDir tmp;
    const RunResult r = run_basin(cards(run == 0 ? 0 : 64));
    ASSERT_EQ(r.status, 0) << r.out;
    depth[run] = first_step("Hot_Start.h5", "Datasets/Depth");
    ASSERT_EQ(depth[run].size(), 30u);
  }
  float moved = 0.0f;
  for (std::size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_NEAR(depth[0][i], depth[1][i], 2e-7f);
    moved = std::max(moved, std::fabs(depth[1][i] - 2.0f));
  }
  EXPECT_GT(moved, 1e-4f);  // the bed does move
}

// Hourly text series and statistics with steps whose working real lies just below their
// decimal (1000 x 3.6 s is 3599.9999 s on the clock): every hour has its row, on either
// side of the multiple (before, only the row at 0 h was written, without a word).
TEST(FaultRuns, HourlyRowsAtStepsJustBelowTheirDecimal) {
  const std::string series = "DURATION_RUN 2 hrs\n" + std::string(kLevelString) +
                             "TIME_SERIES_INCREMENT 3600\nELEV_OBS_CELLS_BEGIN\n2\n9\nELEV_OBS_CELLS_END\n"
                             "HYDRO_OUTPUT_INTERVAL 1 hrs\nSAVE_POINT_BEGIN\nNAME G\nCELL 5\nGROUPS HYDRO\n"
                             "SAVE_POINT_END\nFLOW_STATISTICS 0 1 1\n";
  for (const char* dt : {"3.6", "1.8", "7.2"}) {
    SCOPED_TRACE(dt);
    ScopedTempDir tmp;
    const RunResult r = run_basin("GRID_FILE basin.cart\nHYDRO_TIMESTEP " + std::string(dt) + " s\n" + series);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("not a multiple of the time step"), std::string::npos);
    const std::string eta = read_file("basin_eta.txt");
    const std::string sp = read_file("basin_eta.sp");
    for (const char* hour : {"0.0000", "1.0000", "2.0000"}) {
      EXPECT_NE(eta.find(std::string("\n     ") + hour + "  "), std::string::npos) << hour << "\n" << eta;
      EXPECT_NE(sp.find(std::string("\n  ") + hour + "E+00  "), std::string::npos) << hour << "\n" << sp;
    }
    EXPECT_EQ(std::count(eta.begin(), eta.end(), '\n'), 4) << eta;  // the header and three rows
    for (const char* at : {"0.0", "1.0", "2.0"})
      EXPECT_NE(r.out.find(std::string("Writing Flow Statistics at:     ") + at + " hrs"), std::string::npos) << at;
  }
  // An increment that no multiple of the step meets is reported at the set-up.
  ScopedTempDir tmp;
  const RunResult r = run_basin("GRID_FILE basin.cart\nHYDRO_TIMESTEP 7 s\n" + series);
  EXPECT_EQ(r.status, 0) << r.out;
  expect_words(r.out, {"WARNING: Observation cell increment of Time_Series (3600.00 sec)",
                       "is not a multiple of the time step", "WARNING: Save point interval of group HYDRO",
                       "Flow Statistics start or duration is not a multiple of the time step."});
}

// Blank lines inside the harmonic and tidal constituent card blocks are passed over: the
// run gives the levels of the block without them, and not those of its first line alone
// (before, the blank line ended the block, the next line fell to the card loop as a card
// not found, or stopped the run as an unreadable constituent line).
TEST(FaultRuns, BlankLinesInsideConstituentBlocks) {
  struct Case {
    std::string name, string_card, begin, first, second, end;
  };
  const std::vector<Case> cases = {
      {"harmonics", "HARMONIC_CELLSTRING basin.bid 1\n", "HARMONIC_BEGIN\n", "HARMONIC 0.05 0 0.1667\n",
       "HARMONIC 0.03 90 0.3333\n", "HARMONIC_END\n"},
      {"tidal constituents", "TIDAL_CELLSTRING basin.bid 1\n", "TIDAL_CONSTITUENTS_BEGIN\n",
       "TIDAL_CONSTITUENT_M2 0.05 0\n", "TIDAL_CONSTITUENT_K1 0.03 90\n", "TIDAL_CONSTITUENTS_END\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto levels = [&](const std::string& block) {
      ScopedTempDir tmp;
      const RunResult r = run_basin("GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 0.5 hrs\n" +
                                    c.string_card + block + kObsCards);
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
      return read_file("basin_eta.txt");
    };
    const std::string with_blanks = levels(c.begin + "\n" + c.first + "\n   \n" + c.second + "\n" + c.end);
    const std::string without = levels(c.begin + c.first + c.second + c.end);
    const std::string first_only = levels(c.begin + c.first + c.end);
    EXPECT_NE(with_blanks.find("\n     0.5000 "), std::string::npos) << with_blanks;
    EXPECT_EQ(with_blanks, without);
    EXPECT_NE(with_blanks, first_only);
  }
}

// A line of the harmonic card block that is neither a component nor an end line stops
// the run naming the card file, the line and its text (before, it ended the block with
// the components read so far and was lost, and the run went on with fewer harmonics);
// the end lines the card loop takes end the block, and the run gives the levels of the
// block closed by its own end line.
TEST(FaultRuns, UnreadableHarmonicLinesStopNamingTheLine) {
  const std::string head = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 0.5 hrs\n"
                           "HARMONIC_CELLSTRING basin.bid 1\nHARMONIC_BEGIN\nHARMONIC 0.05 0 0.1667\n";
  const std::string what = "  A component line holds speed (deg/h), amplitude (m) and phase (deg),";
  const std::vector<StopCase> cases = {
      {"a word for a phase", head + "HARMONIC 0.03 abc 0.3333\nHARMONIC_END\n",
       {"ERROR: Could not read harmonic component line:\nHARMONIC 0.03 abc 0.3333\n  Card file: basin.qlcards, line 7\n",
        what}},
      {"a speed line without its phase", head + "60.0 0.03\nHARMONIC_END\n",
       {"Could not read harmonic component line:\n60.0 0.03\n  Card file: basin.qlcards, line 7\n"}},
      {"an amplitude of NaN", head + "60.0 nan 90\nHARMONIC_END\n",
       {"Could not read harmonic component line:\n60.0 nan 90\n  Card file: basin.qlcards, line 7\n"}},
      {"a card before the end line", head + "TIME_SERIES_INCREMENT 10\nHARMONIC_END\n",
       {"Could not read harmonic component line:\nTIME_SERIES_INCREMENT 10\n  Card file: basin.qlcards, line 7\n"}},
      {"a missing end line before the next block", head + "ELEV_OBS_CELLS_BEGIN\n2\nELEV_OBS_CELLS_END\n",
       {"Could not read harmonic component line:\nELEV_OBS_CELLS_BEGIN\n  Card file: basin.qlcards, line 7\n"}},
  };
  for (const StopCase& c : cases) expect_stop(c.name, c.cards, c.expect);

  // Every end line the card loop takes closes the block with the same levels.
  auto levels = [&](const std::string& end) {
    ScopedTempDir tmp;
    const RunResult r = run_basin(head + "HARMONIC 0.03 90 0.3333\n" + end + kObsCards);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
    return read_file("basin_eta.txt");
  };
  const std::string own = levels("HARMONIC_END\n");
  EXPECT_NE(own.find("\n     0.5000 "), std::string::npos) << own;
  for (const char* end : {"HARMONICS_END\n", "HARMONIC_COMPONENTS_END\n", "END\n", "TIDAL_CONSTITUENTS_END\n"}) {
    SCOPED_TRACE(end);
    EXPECT_EQ(levels(end), own);
  }
}

// An observation-cell list whose end card is missing ends at the first line that is not
// a cell number, and that line is read as the card it is: the level output it asks for
// is written (before, it was swallowed and no level file was written, without a word).
TEST(FaultRuns, ObservationListWithoutItsEndCard) {
  ScopedTempDir tmp;
  const RunResult r = run_basin(std::string(kRunCards) + kLevelString +
                                "TIME_SERIES_INCREMENT 60\nELEV_OBS_CELLS_BEGIN\n2\n9\nTIME_LIST_1 1 0 0.05 0.025\n"
                                "WSE_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("not found"), std::string::npos) << r.out;
  EXPECT_NE(read_file("basin_eta.txt").find("% time(hrs)         2         9\n"), std::string::npos);
  const std::vector<float> eta = first_step("basin_sol.h5", "Simulation/Water_Elevation");
  EXPECT_EQ(eta.size(), 30u);
}

namespace {

// The basin as a parent's grid: a Cartesian grid in a model-data file (cell types, column
// and row edges, depth), the cells numbered as in the text grid.
void write_basin_grid_h5(const std::string& file) {
  xid st = 0, f = -1, grid = -1, props = -1, ds = -1;
  ASSERT_GE(xf_create_file(file, true, f, st), 0);
  ASSERT_GE(xf_create_grid_group(f, "Grid", grid, st), 0);
  ASSERT_GE(xf_create_property_group(grid, props, st), 0);
  const std::vector<int> types(30, 1);
  ASSERT_GE(xf_write_property_ints(props, "CellTypes", 30, types, -1, st), 0);
  std::vector<float> ci, cj;
  for (int i = 1; i <= 10; ++i) ci.push_back(20.0f * i);
  for (int j = 1; j <= 3; ++j) cj.push_back(20.0f * j);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsI", 10, ci, -1, st), 0);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsJ", 3, cj, -1, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(grid, "Datasets/Depth", "m", "hours", -1, ds, st), 0);
  const std::vector<float> depth(30, 2.0f);
  ASSERT_GE(xf_write_scalar_step_float(ds, 0.0, 30, depth, st), 0);
  xf_close_group(ds, st);
  xf_close_group(props, st);
  xf_close_group(grid, st);
  ASSERT_GE(xf_close_file(f, st), 0);
}

// Step k (1-based) of a scalar dataset over the 30 cells and its time (empty when absent).
std::vector<float> step_of(const std::string& file, const std::string& path, int k, double& time) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(30, -1.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return {};
  int n = 0;
  xf_dataset_num_times(gid, n, st);
  std::vector<double> t(static_cast<std::size_t>(std::max(n, 0)));
  if (n > 0) xf_read_times(gid, n, t, st);
  if (k < 1 || k > n) return {};
  time = t[static_cast<std::size_t>(k - 1)];
  xf_read_scalar_step_float(gid, k, 30, v, st);
  xf_close_group(gid, st);
  return v;
}

}  // namespace

// A child nested in a parent whose levels are stored every 0.25 h to 1 h: the child runs
// to the parent's last time with either order of the parent's time window, and its nested
// string's series ends with the parent's levels at 1 h. A child that runs past the parent
// stops saying where the parent ends (before, order 1 stopped at the last step and order 2
// at 0.75 h with "Dataset not found" for a dataset that exists).
TEST(FaultRuns, NestedChildReachesItsParentsLastTime) {
  ScopedTempDir tmp;
  fs::create_directories("parent");
  write_basin_grid_h5("parent/parent_grid.h5");
  write_file("parent/basin.bid", kBasinStrings);
  write_file("parent/parent.qlcards",
             "QEL_VERSION 4.10\nSTARTING_DATE_TIME 2010-06-01 00:00:00\nGRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
             "BATHYMETRY_DATASET parent_grid.h5 Grid/Datasets/Depth\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 1 hrs\n"
             "SIMULATION_LABEL Parent\nTIME_LIST_1 1 0 1 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
                 std::string(kLevelString) + "END_PARAMETERS\n");
  {
    const fs::path here = fs::current_path();
    fs::current_path("parent");
    ConsoleModel cm("");
    const char* argv[] = {"qel", "parent.qlcards"};
    const int status = qel_main(cm.m, 2, argv);
    fs::current_path(here);
    ASSERT_EQ(status, 0) << cm.out.str();
  }
  double t5 = 0.0;
  const std::vector<float> last = step_of("parent/parent_wse.h5", "Parent/Water_Elevation", 5, t5);
  ASSERT_EQ(last.size(), 30u);
  ASSERT_NEAR(t5, 1.0, 1e-6);
  ASSERT_GT(last[0], 0.01f);  // the parent's level has risen at the string

  auto child = [](int order, const char* hours) {
    return "QEL_VERSION 4.10\nSTARTING_DATE_TIME 2010-06-01 00:00:00\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN " + std::string(hours) +
           " hrs\nBOUNDARY_BEGIN\nCELLSTRING basin.bid 1\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\n"
           "WSE_OUTPUT_FILE nest.tsd\nORDER " + std::to_string(order) + "\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE parent/parent.qlcards\n"
           "ORDER " + std::to_string(order) + "\nPARENT_END\nBOUNDARY_END\n";
  };
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    const RunResult r = run_basin(child(order, "1"));
    ASSERT_EQ(r.status, 0) << r.out;
    DiagRecord d;
    const TsdTable t = read_tsd_file(d, "nest.tsd");
    ASSERT_EQ(t.nvals, 3);
    ASSERT_GE(t.nrows, 1);
    EXPECT_NEAR(t.times[t.nrows], 3600.0, 0.5);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(t.values(t.nrows, j), last[static_cast<std::size_t>(10 * (j - 1))], 1e-4);
    const RunResult past = run_basin(child(order, "1.25"));
    EXPECT_NE(past.status, 0);
    expect_words(past.out, {"The parent solution ends at 1", "parent_wse.h5"});
  }
}

// The coupled plane beach (oblique waves, cross-shore strings north and south) without
// any mixing converges: the stalled pressure residual was confined to the upstream
// cross-shore string, whose faces switched between entering and leaving from one outer
// iteration to the next. Half an hour of waves at 20 degrees runs without a step
// reduction, as with the mixing terms.
TEST(FaultRuns, ObliqueWavesConvergeWithoutMixing) {
  const fs::path example =
      (fs::path(QEL_TEST_DATA) / ".." / ".." / ".." / "examples" / "coupled-beach").lexically_normal();
  for (const char* mixing : {"USE_MIXING_TERMS OFF\n", ""}) {
    SCOPED_TRACE(mixing);
    ScopedTempDir tmp;
    for (const auto& e : fs::directory_iterator(example)) fs::copy_file(e.path(), e.path().filename());
    std::string cards = read_file("beach.qlcards");
    cards.replace(cards.find("END_PARAMETERS"), 14, std::string(mixing) + "END_PARAMETERS");
    write_file("beach.qlcards", cards);
    ConsoleModel cm("");
    const char* argv[] = {"qel", "beach.qlcards"};
    EXPECT_EQ(qel_main(cm.m, 2, argv), 0) << cm.out.str();
    const std::string out = cm.out.str();
    EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos);
    EXPECT_NE(out.find("  END OF SIMULATION"), std::string::npos);
  }
}

// Boundary blocks that cannot force the flow as written: an inflow direction along the
// string or out of the domain, and tidal corrections asked for harmonic components (their
// nodal factors would be 0 and the tide would vanish). Each stops at set-up naming the
// string; a direction well into the domain runs.
TEST(FaultRuns, BoundaryBlocksThatCannotForceTheFlowStopNamingTheString) {
  auto flux = [](const std::string& direction) {
    return std::string(kRunCards) +
           "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  FLUX_BEGIN\n    FLUX_VALUE 2 m^3/s\n"
           "    INFLOW_DIRECTION " + direction + "\n  FLUX_END\nBOUNDARY_END\n";
  };
  const std::vector<std::string> direction = {"Inflow direction of a flux boundary does not lead into the domain",
                                              "  Boundary ID file: ", "basin.bid", "  String: 1"};
  const std::vector<StopCase> cases = {
      {"along the string (north)", flux("0"), direction},
      {"along the string (south)", flux("180"), direction},
      {"three degrees off the string", flux("3"), direction},
      {"out of the domain", flux("270"), direction},
      {"harmonic components with tidal corrections",
       std::string(kRunCards) +
           "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  HARMONIC_BEGIN\n    HARMONIC 30.0 0.05 0.0\n"
           "  HARMONIC_END\n  WSE_BEGIN\n    WSE_CONSTITUENTS TIDAL\n  WSE_END\nBOUNDARY_END\n",
       {"Tidal corrections asked for harmonic components", "  String: 1", "basin.qlcards, line 4"}},
  };
  for (const StopCase& c : cases) expect_stop(c.name, c.cards, c.expect);
  for (const char* d : {"90", "60", "120"}) {
    SCOPED_TRACE(d);
    ScopedTempDir tmp;
    const RunResult r = run_basin(flux(d));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("END OF SIMULATION"), std::string::npos);
  }
}
