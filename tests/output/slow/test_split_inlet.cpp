// The bundled tidal inlet stopped part-way and continued from its hot-start file, against
// the same run made in one piece: every output after the restart, and the continued run's
// own record at the restart time, must be the continuous run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "fileio/datasets.h"
#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"
#include "console_model.h"
#include "inlet_case.h"
#include "split_runs.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using inlettest::inlet_cards;
using inlettest::run_inlet;

constexpr int kCells = 960;  // 40 x 24

// The example's two strings as groups of a model-data boundary file "bc.h5" in `dir`, which
// also holds their salinity: the sea's 30 ppt and the river's fresh water.
void write_salinity_strings(const fs::path& dir) {
  std::ifstream bid(fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / "inlet.bid");
  int nstr = 0;
  bid >> nstr;
  ASSERT_EQ(nstr, 2);
  XfFileGuard f;
  xid st = 0;
  ASSERT_GE(xf_create_file((dir / "bc.h5").string(), true, f.id, st), 0);
  for (const auto& [name, sal] : {std::pair{"Strings/Sea", 30.0f}, std::pair{"Strings/River", 0.0f}}) {
    int n = 0;
    bid >> n;
    std::vector<int> cells(static_cast<std::size_t>(n));
    for (int& c : cells) bid >> c;
    xid g = -1;
    ASSERT_GE(xf_create_generic_group(f.id, name, g, st), 0);
    ASSERT_GE(xf_write_property_ints(g, "Cells", n, cells, 0, st), 0);
    ASSERT_GE(xf_write_property_floats(g, "Sal_Times", 2, std::vector<float>{0.0f, 100.0f}, 0, st), 0);
    ASSERT_GE(xf_write_property_floats(g, "Salinity", 2, std::vector<float>{sal, sal}, 0, st), 0);
    xf_close_group(g, st);
  }
}

// A salinity start in `dir`: 30 ppt on the sea side of the barrier, 5 ppt behind it.
void write_salinity_start(const fs::path& dir) {
  fs::create_directories(dir);
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  m.grid.grid_file = (fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / "inlet.cart").string();
  grid_read(m.diag, m.grid, m.run, m.out);
  out_default(m);
  write_salinity_strings(dir);
  CellField<real> sal(m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= m.grid.ncells; ++i) sal[i] = m.grid.x[i] < 1100.0f ? 30.0f : 5.0f;
  write_xmdf_scalar_step(m, (dir / "sal.h5").string(), "Datasets/", "Salinity", sal, "ppt", 0.0f, DryCells::keep);
}

struct SplitCase {
  const char* what;
  const char* cards;
  double split, end;  // h
  bool sediment_salinity;
};

const char* const kSedSal =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nSED_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\n"
    "CALC_SALINITY ON\nSALINITY_IC_DATASET sal.h5 Datasets/Salinity\nSALT_OUT_TIMES_LIST 1\n";

void run_split(const SplitCase& c) {
  testsupport::TestTempDir tmp;
  const fs::path one = tmp.path() / "continuous", two = tmp.path() / "continued";
  const std::string list = "TIME_LIST_1 1 0.0 24.84 0.1666666667\n";
  std::string extra = c.cards;
  if (c.sediment_salinity) {
    extra += kSedSal;
    write_salinity_start(one);
    write_salinity_start(two);
  }
  std::string console;
  ASSERT_EQ(run_inlet(one, inlet_cards(extra + list + "DURATION_RUN " + splittest::hrs(c.end) + " hrs\nHOT_START_TIME " +
                                           splittest::hrs(c.split) + " hrs\n",
                                       c.sediment_salinity),
                      console),
            0)
      << console;
  fs::create_directories(two);
  fs::copy_file(one / "Hot_Start.h5", two / "Hot_Start.h5");
  ASSERT_EQ(run_inlet(two, inlet_cards(extra + list + "DURATION_RUN " + splittest::hrs(c.end) +
                                           " hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n",
                                       c.sediment_salinity),
                      console),
            0)
      << console;
  const std::string a = (one / "inlet_sol.h5").string(), b = (two / "inlet_sol.h5").string();
  const auto times = testsupport::times_of(b, "Simulation/Water_Elevation");
  ASSERT_FALSE(times.empty());
  EXPECT_NEAR(times.front(), c.split, 1e-4);  // the continued run's own record at its start
  EXPECT_NEAR(times.back(), c.end, 1e-4);
  std::vector<splittest::Check> checks = {{"Simulation/Water_Elevation", false, 1e-6},
                                          {"Simulation/Current_Velocity", true, 1e-4}};
  if (c.sediment_salinity)
    for (const splittest::Check& k :
         {splittest::Check{"Simulation/Depth", false, 1e-6}, splittest::Check{"Simulation/Salinity", false, 1e-3},
          splittest::Check{"Simulation/Concentration", false, 1e-5}, splittest::Check{"Simulation/Capacity", false, 1e-5},
          splittest::Check{"Simulation/Total_Sediment_Transport", true, 1e-5}})
      checks.push_back(k);
  splittest::expect_same_records(c.what, a, b, kCells, static_cast<int>(times.size()), checks);
}

}  // namespace

TEST(SplitInlet, ContinuedRunsMatchTheContinuousRun) {
  const SplitCase cases[] = {
      {"two-level, restart on the dry flat", "", 10.0, 12.0, false},
      {"two-level, restart inside the ramp", "", 1.0, 2.5, false},
      {"three-level", "TEMPORAL_SCHEME THREE-LEVEL\n", 10.0, 12.0, false},
      {"sediment and salinity, two-level", "", 10.0, 12.0, true},
      {"sediment and salinity, three-level", "TEMPORAL_SCHEME THREE-LEVEL\n", 10.0, 12.0, true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    run_split(c);
  }
}

namespace {

// The text outputs of the inlet: its observation cells (levels and currents every 10
// minutes) and a save point of each kind of value the flow gives, at the sea side of the
// inlet, every 10 minutes.
const char* const kTextCards =
    "TIME_LIST_1 1 0.0 24.84 0.5\n"
    "SAVE_POINT_BEGIN\nNAME Inlet\nCOORDINATES 1150.0 1150.0\nGROUPS HYDRO\nSAVE_POINT_END\n"
    "HYDRO_OUTPUT_INTERVAL 10 min\n";

// The text files the program wrote into `dir`, by name.
std::vector<std::string> text_files(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string ext = e.path().extension().string();
    if ((ext == ".txt" || ext == ".sp" || ext == ".spx") && e.path().filename() != "QEL_DIAG.txt")
      names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> lines_of(const fs::path& file) {
  std::istringstream in(splittest::slurp(file));
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

}  // namespace

// The inlet run to 12 h in one piece, and in a folder of its own to 10 h and continued
// there from its hot-start file, by either restart card: every text file the continued run
// leaves equals the continuous run's line for line (one header, every row at its time, none
// twice at the restart), but for the clock time a save-point file was made at.
TEST(SplitInlet, TextOutputsGoOnAsInTheContinuousRun) {
  testsupport::TestTempDir tmp;
  const fs::path one = tmp.path() / "continuous";
  std::string console;
  ASSERT_EQ(run_inlet(one, inlet_cards(std::string(kTextCards) + "DURATION_RUN 12 hrs\n", false), console), 0)
      << console;
  const std::vector<std::string> names = text_files(one);
  // Levels, both current components and the empty profile file of the observation cells;
  // the save point's level, current, flow and depth files and their index.
  std::string listed;
  for (const std::string& n : names) listed += n + " ";
  ASSERT_EQ(names.size(), 9u) << listed;
  for (const char* card : {"INITIAL_CONDITION_FILE", "INITIAL_STARTUP_FILE"}) {
    SCOPED_TRACE(card);
    const fs::path two = tmp.path() / card;
    ASSERT_EQ(run_inlet(two, inlet_cards(std::string(kTextCards) + "DURATION_RUN 10 hrs\nHOT_START_TIME 10 hrs\n", false),
                        console),
              0)
        << console;
    ASSERT_EQ(run_inlet(two, inlet_cards(std::string(kTextCards) + "DURATION_RUN 12 hrs\n" + card + " Hot_Start.h5\n",
                                         false),
                        console),
              0)
        << console;
    ASSERT_EQ(text_files(two), names);
    for (const std::string& name : names) {
      SCOPED_TRACE(name);
      const std::vector<std::string> a = lines_of(one / name), b = lines_of(two / name);
      EXPECT_EQ(b.size(), a.size());
      for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i].rfind("CREATION_DATE", 0) == 0 && b[i].rfind("CREATION_DATE", 0) == 0) continue;
        ASSERT_EQ(b[i], a[i]) << "line " << i + 1;
      }
    }
  }
}

}  // namespace qel
