// Runs that start from a file: the water a start keeps, and runs continued from their own
// hot-start files against the same run made in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "fileio/datasets.h"
#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "output_test_util.h"
#include "run/flow_driver.h"
#include "test_files.h"
#include "cart_grid_text.h"
#include "shore_grids.h"

#include <hdf5.h>

using namespace qel;
using namespace qel::testing;
using namespace qel::outtest;

namespace {

namespace fs = std::filesystem;

// A closed beach of 40 x 6 cells of 25 m, its bed rising from -3 m to +1 m towards the east.
constexpr int kBeachNx = 40, kBeachNy = 6;
constexpr double kBeachDx = 25.0;
double beach_bed(double x) { return -3.0 + 4.0 * x / 1000.0; }
// The tilted start: above the bed where it stands higher, else at the bed.
double beach_tilt(double x) { return 0.3 - 0.6 * x / 1000.0; }
double beach_level(double x) { return std::max(beach_tilt(x), beach_bed(x)); }

std::string beach_grid() {
  return testsupport::cart_grid_text(kBeachNx, kBeachNy, kBeachDx, kBeachDx,
                                     [](int i, int) { return -beach_bed(kBeachDx * (i - 0.5)); });
}

// Water above the bed over the active cells, m^3.
double water_above_bed(const Model& m) {
  const FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  double w = 0.0;
  for (int i = 1; i <= g.ncells; ++i)
    w += std::max(static_cast<double>(f.p[i]) * m.hydro.set.gravinv - g.zb[i], 0.0) * g.areap[i];
  return w;
}

// The beach of 20 x 3 coarse cells of 50 m as a telescoping grid, cut into cells of 25 m
// over x = 550-800 m, where the water's edge lies (near x = 717 m).
std::string beach_tele_grid() {
  return testsupport::telescoping_grid_text(
      20, 3, 50.0, 50.0, [](int i, int) { return i >= 11 && i <= 15; },
      [](double x, double) { return -beach_bed(x); });
}

// The beach's start file "beach_start.h5" in the working folder, on the grid file `grid`
// ("beach.cart" or "beach.tel"): the hot-start writer's datasets, or the level alone (a
// solution file's form: -999 where the level is at the bed). Returns the water the file
// holds, max(level - bed, 0) x area over the cells, m^3.
double write_beach_start(bool with_pressure, const std::string& grid = "beach.cart") {
  testsupport::ConsoleModel io;
  Model& m = io.m;
  const bool tele = grid.ends_with(".tel");
  write_file(grid, tele ? beach_tele_grid() : beach_grid());
  (tele ? m.grid.tele_file : m.grid.grid_file) = (fs::current_path() / grid).string();
  grid_read(m.diag, m.grid, m.run, m.out);
  interp_coef_init(m.grid, m.interp);
  out_default(m);
  hotstart_default(m);
  const std::string file = (fs::current_path() / "beach_start.h5").string();
  const int n = m.grid.ncells_total;
  FlowState& f = m.hydro.flow;
  f.iwet.assign(n, 1);
  for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.p}) a->assign(n, 0.0f);
  double water = 0.0;
  for (int i = 1; i <= n; ++i) {
    const double level = beach_level(m.grid.x[i]);
    f.p[i] = static_cast<real>(level) * m.hydro.set.grav;
    f.eta[i] = beach_tilt(m.grid.x[i]) > beach_bed(m.grid.x[i]) ? static_cast<real>(level) : -999.0f;
    if (i <= m.grid.ncells) water += std::max(level - m.grid.zb[i], 0.0) * m.grid.areap[i];
  }
  if (with_pressure) {
    m.out.hotstart_file = file;
    hotstart_write_file(m, 0.0f);
  } else {
    write_xmdf_scalar_step(m, file, "Datasets/", "Water_Elevation", f.eta, "m", 0.0f, DryCells::keep);
  }
  return water;
}

}  // namespace

// A start from a file holds the water the file holds (a dry cell keeps its stored pressure
// or its level, and is empty where the level is at its bed), and the run keeps it through
// 1000 steps of either temporal scheme.
TEST(ContinuedRuns, BeachStartKeepsItsWater) {
  struct Case {
    const char* what;
    bool pressure;
    const char* scheme;
    const char* grid;
  };
  for (const Case& c : {Case{"pressure, two-level", true, "", "beach.cart"},
                        Case{"pressure, three-level", true, "TEMPORAL_SCHEME THREE-LEVEL\n", "beach.cart"},
                        Case{"level only, two-level", false, "", "beach.cart"},
                        Case{"telescoping, level only, two-level", false, "", "beach.tel"},
                        Case{"telescoping, pressure, three-level", true, "TEMPORAL_SCHEME THREE-LEVEL\n", "beach.tel"}}) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tmp;
    // The water of the file, which a start from it must hold whether the file stores the
    // pressure or the level alone: the cells shallower than the drying depth keep theirs,
    // none gains a film, and a cell whose level is its bed starts empty however p / g rounds.
    const double expected = write_beach_start(c.pressure, c.grid);
    double in_file = 0.0;
    for (int i = 1; i <= kBeachNx; ++i) {
      const double x = kBeachDx * (i - 0.5);
      in_file += kBeachNy * (beach_level(x) - beach_bed(x)) * kBeachDx * kBeachDx;
    }
    // Both grids cover the beach with cells of 25 m where its edge lies: the same water.
    EXPECT_NEAR(expected, in_file, 1e-3 * in_file);
    double at_start = -1.0, at_end = -1.0;
    int steps = 0;
    std::string console;
    const int status = run_cards(
        std::string("HYDRO_TIMESTEP 10 s\nDURATION_RUN 10000 s\nDURATION_RAMP 0.01 hrs\n") + c.scheme +
            "INITIAL_CONDITION_FILE beach_start.h5\n",
        console,
        [&](FlowSteps& s) {
          const ModelOp step = s.hydro_step;
          s.hydro_step = [&, step](Model& m) {
            if (steps++ == 0) at_start = water_above_bed(m);
            step(m);
          };
          const ModelOp dealloc = s.hydro_dealloc;
          s.hydro_dealloc = [&, dealloc](Model& m) {
            at_end = water_above_bed(m);
            if (dealloc) dealloc(m);
          };
        },
        c.grid);
    ASSERT_EQ(status, 0) << console;
    EXPECT_EQ(steps, 1000);
    EXPECT_EQ(console.find("Time Step Reduced"), std::string::npos);
    std::cout << c.what << ": water in the file " << in_file << " m^3, at the start " << at_start
              << ", after 1000 steps " << at_end << "\n";
    EXPECT_NEAR(at_start, expected, 1e-6 * expected);
    EXPECT_NEAR(at_end, expected, 1e-6 * expected);
  }
}

// A three-level run continued from its hot-start file takes three levels from its first step
// and ends where the run made in one piece ends; a file without the previous level (a file of
// an earlier version) still starts the run, with a two-level first step.
TEST(ContinuedRuns, ThreeLevelStartFromTheFilesPreviousLevel) {
  ScopedTempDir tmp;
  write_beach_start(true);
  const std::string cards = "HYDRO_TIMESTEP 10 s\nDURATION_RAMP 0.01 hrs\nTEMPORAL_SCHEME THREE-LEVEL\n"
                            "DURATION_RUN 1000 s\n";
  // The state at the end, and the temporal scheme of the first step.
  struct Result {
    std::vector<float> p, u;
    TimeLevels first_levels{};
  };
  auto run = [&](const std::string& more) {
    Result r;
    int steps = 0;
    std::string console;
    const int status = run_cards(
        cards + more, console,
        [&](FlowSteps& s) {
          const ModelOp step = s.hydro_step;
          s.hydro_step = [&, step](Model& m) {
            if (steps++ == 0) r.first_levels = m.hydro.time.time_levels;
            step(m);
          };
          const ModelOp dealloc = s.hydro_dealloc;
          s.hydro_dealloc = [&, dealloc](Model& m) {
            for (int i = 1; i <= m.grid.ncells; ++i) {
              r.p.push_back(m.hydro.flow.p[i]);
              r.u.push_back(m.hydro.flow.u[i]);
            }
            if (dealloc) dealloc(m);
          };
        },
        "beach.cart");
    EXPECT_EQ(status, 0) << console;
    return r;
  };
  const Result whole = run("INITIAL_CONDITION_FILE beach_start.h5\nHOT_START_TIME 500 s\n");
  EXPECT_EQ(whole.first_levels, TimeLevels::two);  // no earlier level in the start file
  fs::copy_file("Hot_Start.h5", "older.h5");
  const Result continued = run("INITIAL_CONDITION_FILE Hot_Start.h5\n");
  EXPECT_EQ(continued.first_levels, TimeLevels::three);
  ASSERT_EQ(continued.p.size(), whole.p.size());
  double dp = 0.0, du = 0.0;
  for (std::size_t i = 0; i < whole.p.size(); ++i) {
    dp = std::max(dp, std::fabs(double(whole.p[i]) - continued.p[i]) / 9.81);
    du = std::max(du, std::fabs(double(whole.u[i]) - continued.u[i]));
  }
  std::cout << "three-level beach continued at 500 s: level " << dp << " m, current " << du << " m/s off\n";
  EXPECT_LE(dp, 1e-6);
  EXPECT_LE(du, 1e-5);

  // Without the step length the previous level cannot be trusted: two levels first.
  {
    const hid_t f = H5Fopen("older.h5", H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Ldelete(f, "Datasets/Cells/PROPERTIES/Time_Step", H5P_DEFAULT), 0);
    H5Fclose(f);
  }
  const Result old = run("INITIAL_CONDITION_FILE older.h5\n");
  EXPECT_EQ(old.first_levels, TimeLevels::two);
  ASSERT_EQ(old.p.size(), whole.p.size());
}
