// The mistakes a new user makes, run through the program as the user runs it: each row
// gives the status and the words that name the file, the card or the line and what to
// change. Runs that go on say what they did instead, where the user looks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "cart_grid_text.h"
#include "test_entry_support.h"

using namespace qel;
using namespace qel::testing;

namespace {

namespace fs = std::filesystem;

// A 10 x 3 basin of 20 m cells, 2 m deep; cells 11 and 21 (the west column above row 1)
// inactive.
std::string basin_grid() {
  testsupport::CartGridText g;
  g.nx = 10;
  g.ny = 3;
  g.dx = 20.0;
  g.active = [](int i, int j) { return i == 1 && j > 1 ? 0 : 1; };
  return g.text();
}

// Strings: 1 the east column, 2 the south row, 3 the north row, 4 the west column (two of
// its cells inactive).
const char* const kStrings =
    "4\n"
    "3\n10\n20\n30\n"
    "10\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n"
    "10\n21\n22\n23\n24\n25\n26\n27\n28\n29\n30\n"
    "3\n1\n11\n21\n";

const char* const kRun = "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n";

const char* const kLevel =
    "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.1\n  WSE_END\nBOUNDARY_END\n";

const char* const kWindSpeed = "XYS 1 2 speed\n0.0 5.0\n10.0 5.0\n";
const char* const kWindDirection = "XYS 2 2 direction\n0.0 90.0\n10.0 90.0\n";

struct Outcome {
  int status = -1;
  std::string out;
};

// Writes the basin, its strings and `files`, then runs `qel args...` in the folder.
Outcome run(const std::vector<std::string>& args, const std::string& cards,
            const std::vector<std::pair<std::string, std::string>>& files = {}) {
  write_file("basin.cart", basin_grid());
  write_file("basin.bid", kStrings);
  if (!cards.empty()) write_file("basin.qlcards", cards + "END_PARAMETERS\n");
  for (const auto& [name, text] : files) write_file(name, text);
  ConsoleModel cm("");
  Outcome o;
  o.status = cm.run_program(args);
  o.out = cm.out.str();
  return o;
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) ++n;
  return n;
}

// The wave-beach example with its simulation file replaced by `sim`.
std::vector<std::pair<std::string, std::string>> beach_with(const std::string& sim) {
  const fs::path src = fs::path(QEL_SOURCE_DIR) / "examples" / "wave-beach";
  std::vector<std::pair<std::string, std::string>> files = {{"beach.sim", sim}};
  for (const char* f : {"beach.opt", "beach.dep", "beach.spc"}) files.emplace_back(f, read_file(src / f));
  return files;
}

struct Row {
  std::string mistake;
  std::vector<std::string> args;
  std::string cards;
  std::vector<std::pair<std::string, std::string>> files;
  int status;
  std::vector<std::string> words;  // each must appear in the console text
  std::vector<std::string> absent = {};  // none may appear
};

}  // namespace

TEST(UserMessages, EachMistakeNamesItsPlaceAndItsFix) {
  const std::string run_cards = kRun;
  const std::vector<Row> rows = {
      {"--version", {"--version"}, "", {}, 0, {"qel 4.10.48 RELEASE (last updated 10/31/2014)\n"}},
      {"--help", {"--help"}, "", {}, 0, {"Usage:\n", "    qel case.qlcards ", "    qel --version "}},
      {"an option the program does not know", {"-x"}, "", {}, 2, {"qel: unknown option -x\n", "Usage:\n"}},
      {"WIND_INPUT_CURVE with one .xys file", {"basin.qlcards"},
       run_cards + "WIND_INPUT_CURVE speed.xys\n", {{"speed.xys", kWindSpeed}}, 1,
       {"ERROR: Wind direction curve missing: WIND_INPUT_CURVE names one .xys file",
        "WIND_INPUT_CURVE speed.xys direction.xys (or WIND_SPEED_CURVE and WIND_DIRECTION_CURVE)",
        "Card file: basin.qlcards, line 4"}},
      {"WIND_INPUT_CURVE whose direction file is missing", {"basin.qlcards"},
       run_cards + "WIND_INPUT_CURVE speed.xys dir.xys\n", {{"speed.xys", kWindSpeed}}, 1,
       {"ERROR: Could not find file:\ndir.xys\n", "  The wind direction curve of WIND_INPUT_CURVE",
        "Card file: basin.qlcards, line 4"}},
      {"WIND_INPUT_CURVE with a speed and a direction file", {"basin.qlcards"},
       run_cards + "WIND_INPUT_CURVE speed.xys direction.xys\n",
       {{"speed.xys", kWindSpeed}, {"direction.xys", kWindDirection}}, 0,
       {"  Wind Speed:                   speed.xys\n", "  Wind Direction:               direction.xys\n",
        "END OF SIMULATION"}},
      {"salinity on with .bid strings", {"basin.qlcards"}, run_cards + kLevel + "CALC_SALINITY ON\n", {}, 1,
       {"ERROR: Salinity must be specified at multi-wse boundary conditions\n",
        "  Water level string 1 (basin.bid, string 1)\n", "  A .bid file holds the string's cells only, no series\n",
        "model-data boundary file (.h5)", "\"Sal_Times\" (hours) and \"Salinity\" (ppt)"}},
      {"output folder that does not exist", {"basin.qlcards"},
       run_cards + "OUTPUT_PATH results/run1/\nTIME_LIST_1 1 0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\n", {}, 1,
       {"ERROR: Output folder does not exist: results/run1/\n", "  The run writes basin_sol.h5 there\n",
        "  Card: OUTPUT_PATH results/run1/ (basin.qlcards, line 4)\n",
        "  Create the folder first, or name an existing folder on OUTPUT_PATH\n"}},
      {"GRID_FILE naming a missing file", {"basin.qlcards"},
       "GRID_FILE bsain.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n", {}, 1,
       {"ERROR: Problem reading grid file\n  File not found\n  File: bsain.cart\n",
        "  Card: GRID_FILE bsain.cart (basin.qlcards, line 1)\n",
        "  A name without a folder is looked for beside the card file, in "}},
      {"no GRID_FILE card", {"basin.qlcards"}, "HYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n", {}, 1,
       {"  File: basin_grid.h5\n", "  No GRID_FILE card in basin.qlcards: this is the default name",
        "  Add the card with the grid file's name, e.g. GRID_FILE bay.cart\n"}},
      {"a string on inactive cells", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 4\n  WSE_BEGIN\n    WSE_CONSTANT 0.1\n  WSE_END\n"
                   "BOUNDARY_END\n",
       {}, 1,
       {"ERROR: Problem mapping cell from full grid to active\n", "  Cell:          11\n",
        "  The cell is number 2 of the 3 cells of:\n  Boundary ID file: basin.bid, string 4\n",
        "  It is an inactive cell of the grid: make it active or take it out of the list\n"}},
      {".sim keyword typo", {"beach.sim"}, "",
       beach_with("QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDPE   beach.dep\nSPEC  beach.spc\nXMDF  beach.h5\n"), 1,
       {"WARNING: Lines of beach.sim with an unknown keyword are passed over:\n  line 3: DPE   beach.dep\n",
        "ERROR: Could not find file: dep.in\n", "  beach.sim has no DEP line naming the depth file, so its default",
        "  Not a keyword of a simulation file, line 3: DPE   beach.dep\n"}},
      {"observation cells ended by HYDRO_OBS_CELLS_END", {"basin.qlcards"},
       run_cards + kLevel + "HYDRO_OBS_CELLS_BEGIN\n5\nHYDRO_OBS_CELLS_END\n", {}, 0, {"END OF SIMULATION"},
       {"not found"}},
      {"observation cells ended by TIME_SERIES_OBS_CELLS_END", {"basin.qlcards"},
       run_cards + kLevel + "TIME_SERIES_OBS_CELLS_BEGIN\n5\nTIME_SERIES_OBS_CELLS_END\n", {}, 0,
       {"END OF SIMULATION"}, {"not found"}},
      {"USE_ADVECTION_TERMS off in lower case", {"basin.qlcards"}, run_cards + kLevel + "USE_ADVECTION_TERMS off\n",
       {}, 0, {"WARNING: Turning off advection\n", "END OF SIMULATION"}},
      {"USE_MIXING_TERMS off in lower case", {"basin.qlcards"}, run_cards + kLevel + "USE_MIXING_TERMS off\n", {}, 0,
       {"WARNING: Turning off diffusion\n", "END OF SIMULATION"}},
      {"USE_ADVECTION_TERMS with a word that is neither ON nor OFF", {"basin.qlcards"},
       run_cards + kLevel + "USE_ADVECTION_TERMS no\n", {}, 0,
       {"WARNING: Invalid value for card:\nUSE_ADVECTION_TERMS\n  Value must be either ON or OFF\n"},
       {"Turning off advection"}},
      {"USE_MIXING_TERMS with a word that is neither ON nor OFF", {"basin.qlcards"},
       run_cards + kLevel + "USE_MIXING_TERMS none\n", {}, 0,
       {"WARNING: Invalid value for card:\nUSE_MIXING_TERMS\n  Value must be either ON or OFF\n"},
       {"Turning off diffusion"}},
      {"XMDF_COMPRESSION with a word that is neither ON nor OFF", {"basin.qlcards"},
       run_cards + kLevel + "XMDF_COMPRESSION yes\n", {}, 0,
       {"WARNING: Invalid value for card:\nXMDF_COMPRESSION\n  Value must be either ON or OFF\n"}},
      {"an unknown constituent beside a known one", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT M2 0.1 0\n"
                   "    CONSTITUENT SS2 0.05 0\n  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\n",
       {}, 0,
       {"WARNING: Tidal constituent not known: SS2 (passed over)\n  Line:     CONSTITUENT SS2 0.05 0\n",
        "basin.qlcards, line 8", "END OF SIMULATION"}},
      {"a tidal block of unknown constituents only", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  TIDAL_CONSTITUENTS_BEGIN\n    CONSTITUENT SS2 0.05 0\n"
                   "  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\n",
       {}, 1,
       {"WARNING: Tidal constituent not known: SS2 (passed over)",
        "ERROR: Tidal constituent block without a known constituent\n"
        "  Give lines CONSTITUENT name amplitude phase, with names of the table\n",
        "basin.qlcards, line 8"},
       {"START OF SIMULATION"}},
      {"tidal lines without the CONSTITUENT word", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  TIDAL_CONSTITUENTS_BEGIN\n    M2 0.1 0\n"
                   "  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\n",
       {}, 1,
       {"WARNING: Line passed over in a TIDAL_CONSTITUENTS_BEGIN block: M2 is not one of its cards\n  Line:     M2 0.1 0\n",
        "ERROR: Tidal constituent block without a known constituent"},
       {"START OF SIMULATION"}},
      {"a misspelt sub-block opener", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGN\n    WSE_CONSTANT 0.1\n  WSE_END\nBOUNDARY_END\n",
       {}, 0,
       {"WARNING: Line passed over in a BOUNDARY_BEGIN block: WSE_BEGN is not one of its cards\n",
        "WARNING: Line passed over in a BOUNDARY_BEGIN block: WSE_CONSTANT is not one of its cards\n",
        "basin.qlcards, line 6"}},
      {"a boundary block without its BOUNDARY_END", {"basin.qlcards"},
       run_cards + "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 1\n  WSE_BEGIN\n    WSE_CONSTANT 0.1\n  WSE_END\n"
                   "BOUNDARY_BEGIN\n  CELLSTRING basin.bid 2\n  FLUX_BEGIN\n    FLUX_VALUE 1\n  FLUX_END\nBOUNDARY_END\n",
       {}, 1,
       {"ERROR: BOUNDARY_BEGIN inside a boundary block: the block before it has no BOUNDARY_END\n",
        "basin.qlcards, line 9"},
       {"START OF SIMULATION"}},
      {".sim keyword not in column 1", {"beach.sim"}, "",
       beach_with("QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\n  SPEC  beach.spc\nXMDF  beach.h5\n"), 1,
       {"ERROR: Could not read the simulation file ", "  Line 4: \"SPEC  beach.spc\"\n",
        "  The keyword SPEC must start in column 1\n"}},
      {".sim keyword running past column 6", {"beach.sim"}, "",
       beach_with("QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPECTRUM_FILE beach.spc\nXMDF  beach.h5\n"), 1,
       {"  Line 4: \"SPECTRUM_FILE beach.spc\"\n",
        "  The keyword SPECTRUM_FILE runs past column 6: keywords take columns 1 to 6, the file name column 7 on\n"},
       {"Could not find file"}},
      {"file named in the .sim missing", {"beach.sim"}, "",
       beach_with("QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   bay.dep\nSPEC  beach.spc\nXMDF  beach.h5\n"), 1,
       {"ERROR: Could not find file: bay.dep\n",
        "  The depth file named on line 3 of beach.sim (DEP line)\n"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mistake);
    ScopedTempDir tmp;
    const Outcome o = run(r.args, r.cards, r.files);
    EXPECT_EQ(o.status, r.status) << o.out;
    for (const std::string& w : r.words) EXPECT_NE(o.out.find(w), std::string::npos) << w << "\n---\n" << o.out;
    for (const std::string& w : r.absent) EXPECT_EQ(o.out.find(w), std::string::npos) << w << "\n---\n" << o.out;
  }
}

// A misspelt card is reported where the card loop meets it, and listed again with the
// nearest card name after the start-up summary and at the end of the run; the run goes on.
TEST(UserMessages, CardsNotFoundAreListedAfterTheSummaryAndAtTheEnd) {
  ScopedTempDir tmp;
  const Outcome o = run({"basin.qlcards"}, std::string(kRun) + kLevel + "MANNING_N_CONSTANT 0.03\nXYZZY 1\n");
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(count(o.out, " MANNING_N_CONSTANT not found\n"), 1u);
  const std::string block =
      "WARNING: 2 cards of basin.qlcards not found: the run goes on without them\n"
      "  MANNING_N_CONSTANT (line 10): did you mean MANNINGS_N_CONSTANT?\n"
      "  XYZZY (line 11)\n"
      "  Every card the flow model reads is listed in docs/cards.md.\n";
  ASSERT_EQ(count(o.out, block), 2u) << o.out;
  const std::size_t first = o.out.find(block), second = o.out.find(block, first + 1);
  EXPECT_LT(o.out.find("Start Mode:"), first);
  EXPECT_LT(first, o.out.find("START OF SIMULATION"));
  EXPECT_LT(o.out.find("END OF SIMULATION"), second);
}

TEST(UserMessages, EveryCardFoundListsNone) {
  ScopedTempDir tmp;
  const Outcome ok = run({"basin.qlcards"}, std::string(kRun) + kLevel);
  ASSERT_EQ(ok.status, 0) << ok.out;
  EXPECT_EQ(ok.out.find("not found"), std::string::npos);
}

// The summaries say what the run writes and holds: the output block names exactly the
// files written (each is there after the run, and no file it does not name), the grid
// block says what its cell counts are made of, and the water properties say where the
// transported salinity starts.
TEST(UserMessages, SummariesNameWhatTheRunWritesAndHolds) {
  ScopedTempDir tmp;
  const Outcome r = run({"basin.qlcards"}, "QEL_VERSION 4.0\n" + std::string(kRun) +
                                               "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n"
                                               "TIME_LIST_1 1 0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\nSALT_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(r.status, 0) << r.out;
  // 28 active cells with a ghost behind each of the 26 faces that have no active cell
  // beyond them: 23 on the grid's edge, 3 towards the two inactive cells.
  for (const char* block :
       {"  Water Level File:             basin_wse.h5\n"
        "  Current Velocity File:        none: no output times (VEL_OUT_TIMES_LIST)\n"
        "  Transport File:               none\n"
        "  Salinity File:                basin_salt.h5\n",
        "  Total cells:                      54\n"
        "  Active cells:                     28\n"
        "    Total cells are the active cells and 26 ghost cells (one behind each open face); "
        "the grid file holds 30 cells, 2 of them inactive\n",
        "    Salinity:                   35.00 ppt\n"
        "      Note: Used for constant viscosity and density if not specified\n"
        "      Salinity transport starts from 30.00 ppt (SALINITY_IC_CONSTANT);\n"
        "      density and viscosity keep 35.00 ppt throughout (WATER_SALINITY sets both)\n"})
    EXPECT_NE(r.out.find(block), std::string::npos) << block << "\n---\n" << r.out;
  EXPECT_TRUE(fs::exists("basin_wse.h5"));
  EXPECT_TRUE(fs::exists("basin_salt.h5"));
  for (const char* f : {"basin_vel.h5", "basin_trans.h5", "basin_sol.h5"}) EXPECT_FALSE(fs::exists(f)) << f;
}

// The transported salinity starting from the water's own salinity: no further line.
TEST(UserMessages, OneSalinityForWaterAndTransportAddsNoLine) {
  ScopedTempDir tmp;
  const Outcome same = run({"basin.qlcards"}, std::string(kRun) + "CALC_SALINITY ON\nWATER_SALINITY 30\n");
  ASSERT_EQ(same.status, 0) << same.out;
  EXPECT_NE(same.out.find("    Salinity:                   30.00 ppt\n"), std::string::npos) << same.out;
  EXPECT_EQ(same.out.find("Salinity transport starts from"), std::string::npos) << same.out;
}

// `qel --help` prints the usage lines of the README's "Running" section, as they stand
// there.
TEST(UserMessages, HelpPrintsTheReadmesUsageLines) {
  const std::string readme = read_file(fs::path(QEL_SOURCE_DIR) / "README.md");
  ScopedTempDir tmp;
  ConsoleModel cm;
  ASSERT_EQ(cm.run_program({"--help"}), 0);
  std::string expect = "Usage:\n";
  for (const std::string& l : program_usage()) {
    EXPECT_NE(readme.find("\n    " + l + "\n"), std::string::npos) << l;
    expect += "    " + l + "\n";
  }
  EXPECT_EQ(cm.out.str(), expect);
}

// OUTPUT_PATH naming an existing folder without its closing "/" writes into that folder
// (and says so), not beside the card file under a name glued to the folder's.
TEST(UserMessages, OutputPathNamingAFolderWithoutItsSlash) {
  ScopedTempDir tmp;
  fs::create_directory("out_folder");
  const Outcome o = run({"basin.qlcards"}, std::string(kRun) + kLevel +
                                               "OUTPUT_PATH out_folder\nTIME_LIST_1 1 0 0.05 0.05\nWSE_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(o.status, 0) << o.out;
  EXPECT_NE(o.out.find("OUTPUT_PATH out_folder names a folder: the output files are written in out_folder/\n"
                       "  Card: OUTPUT_PATH out_folder (basin.qlcards, line 10)\n"),
            std::string::npos)
      << o.out;
  // A run with an output path writes one solution file.
  EXPECT_TRUE(fs::exists("out_folder/basin_sol.h5"));
  EXPECT_FALSE(fs::exists("out_folderbasin_sol.h5"));
}
