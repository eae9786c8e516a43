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
#include "model/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"
#include "console_model.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr int kCells = 960;  // 40 x 24

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The example's cards without its duration, output list and end card, then `extra`.
std::string inlet_cards(const std::string& extra, bool salinity_strings) {
  std::istringstream in(slurp(fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / "inlet.qlcards"));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("DURATION_RUN", 0) == 0 || line.rfind("TIME_LIST_1", 0) == 0 ||
        line.rfind("END_PARAMETERS", 0) == 0)
      continue;
    if (salinity_strings && line.find("inlet.bid 1") != std::string::npos) line = "  CELLSTRING bc.h5 Strings/Sea";
    if (salinity_strings && line.find("inlet.bid 2") != std::string::npos) line = "  CELLSTRING bc.h5 Strings/River";
    out += line + "\n";
  }
  return out + extra + "END_PARAMETERS\n";
}

// The program run on `cards` in `dir` with the example's grid and strings beside it.
int run_inlet(const fs::path& dir, const std::string& cards, std::string& console) {
  fs::create_directories(dir);
  for (const char* f : {"inlet.cart", "inlet.bid"})
    fs::copy_file(fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / f, dir / f, fs::copy_options::overwrite_existing);
  std::ofstream(dir / "inlet.qlcards") << cards;
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  testsupport::ConsoleModel run;
  const int status = run.run_program({"inlet.qlcards"});
  console = run.out.str();
  fs::current_path(old);
  return status;
}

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
  write_xmdf_scalar_step(m, (dir / "sal.h5").string(), "Datasets/", "Salinity", sal, "ppt", 0.0f, 1);
}

struct Compared {
  double max_diff = 0.0;
  double largest = 0.0;  // largest magnitude met in the continuous run
  double at_restart = 0.0;  // largest difference of the continued run's first record
  int records = 0;
  bool same_wetting = true;
};

// Every record of `path` in the continued run's file against the continuous run's record of
// the same time.
Compared compare(const std::string& cont, const std::string& split, const std::string& path, bool vec) {
  Compared r;
  const auto tc = testsupport::times_of(cont, path), ts = testsupport::times_of(split, path);
  const auto vc = testsupport::steps_of(cont, path, kCells, vec), vs = testsupport::steps_of(split, path, kCells, vec);
  for (std::size_t k = 0; k < ts.size(); ++k) {
    const auto it = std::find_if(tc.begin(), tc.end(), [&](double t) { return std::fabs(t - ts[k]) < 1e-4; });
    if (it == tc.end()) {
      ADD_FAILURE() << path << ": no continuous record at " << ts[k] << " h";
      continue;
    }
    const std::vector<float>& a = vc[static_cast<std::size_t>(it - tc.begin())];
    const std::vector<float>& b = vs[k];
    ++r.records;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if ((a[i] == -999.0f) != (b[i] == -999.0f)) {
        r.same_wetting = false;
        continue;
      }
      if (a[i] == -999.0f) continue;
      r.max_diff = std::max(r.max_diff, std::fabs(double(a[i]) - b[i]));
      if (k == 0) r.at_restart = std::max(r.at_restart, std::fabs(double(a[i]) - b[i]));
      r.largest = std::max(r.largest, std::fabs(double(a[i])));
    }
  }
  return r;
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
  auto hrs = [](double t) {
    std::ostringstream s;
    s.precision(10);
    s << t;
    return s.str();
  };
  std::string console;
  ASSERT_EQ(run_inlet(one, inlet_cards(extra + list + "DURATION_RUN " + hrs(c.end) + " hrs\nHOT_START_TIME " +
                                           hrs(c.split) + " hrs\n",
                                       c.sediment_salinity),
                      console),
            0)
      << console;
  fs::create_directories(two);
  fs::copy_file(one / "Hot_Start.h5", two / "Hot_Start.h5");
  ASSERT_EQ(run_inlet(two, inlet_cards(extra + list + "DURATION_RUN " + hrs(c.end) +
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
  struct Check {
    const char* path;
    bool vec;
    double tol;
  };
  std::vector<Check> checks = {{"Simulation/Water_Elevation", false, 1e-6}, {"Simulation/Current_Velocity", true, 1e-4}};
  if (c.sediment_salinity)
    for (const Check& k : {Check{"Simulation/Depth", false, 1e-6}, Check{"Simulation/Salinity", false, 1e-3},
                           Check{"Simulation/Concentration", false, 1e-5}, Check{"Simulation/Capacity", false, 1e-5},
                           Check{"Simulation/Total_Sediment_Transport", true, 1e-5}})
      checks.push_back(k);
  for (const Check& k : checks) {
    SCOPED_TRACE(k.path);
    const Compared r = compare(a, b, k.path, k.vec);
    std::cout << c.what << ": " << k.path << ": " << r.records << " records, largest difference " << r.max_diff
              << " (largest value " << r.largest << "), at the restart " << r.at_restart << "\n";
    EXPECT_EQ(r.records, static_cast<int>(times.size()));
    EXPECT_TRUE(r.same_wetting);
    EXPECT_LE(r.max_diff, k.tol);
    // The continued run's record at the restart time is the continuous run's.
    EXPECT_EQ(r.at_restart, 0.0);
  }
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

}  // namespace qel
