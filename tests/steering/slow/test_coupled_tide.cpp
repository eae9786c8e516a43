// The level a coupled run hands to the wave model follows the flow's own tide: the program
// run on a card file with the wave model in line, a tidal channel forced by constituents
// or by harmonics at its mouth, and the wave runs' levels read back from the wave model's
// model-data file against the flow's levels at the same times.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "console_model.h"
#include "dataset_times.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using testsupport::steps_of;
using testsupport::TestTempDir;
using testsupport::times_of;

// A channel 4 km long and 800 m wide, 6 m deep, closed but for its west end: 20 x 4 cells
// of 200 m, the wave model on the same cells.
constexpr int kNx = 20, kNy = 4;

void write_channel(const fs::path& dir, const std::string& boundary) {
  {
    std::ofstream f(dir / "chan.cart");
    f << "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\nGRID_NUMBER_CELLS_X " << kNx
      << "\nGRID_NUMBER_CELLS_Y " << kNy << "\nGRID_RESOLUTION_X 200.0 m\nGRID_RESOLUTION_Y 200.0 m\n";
    f << "GRID_DEPTHS_BEGIN\n";
    for (int k = 0; k < kNx * kNy; ++k) f << "6.0\n";
    f << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int k = 0; k < kNx * kNy; ++k) f << "1\n";
    f << "GRID_ACTIVITY_END\n";
  }
  {
    std::ofstream f(dir / "chan.bid");  // string 1: the west column
    f << "1\n" << kNy << "\n";
    for (int j = 0; j < kNy; ++j) f << 1 + kNx * j << "\n";
  }
  {
    std::ofstream f(dir / "waves.dep");
    f << kNx << " " << kNy << " 200.0 200.0\n";
    for (int j = 0; j < kNy; ++j) {
      for (int i = 0; i < kNx; ++i) f << " 6.0";
      f << "\n";
    }
  }
  std::ofstream(dir / "waves.sim") << "QEL       0.0 0.0 0.0\nOPTS  waves.opt\nDEP   waves.dep\nSPEC  waves.spc\n"
                                      "XMDF  waves.h5\n";
  std::ofstream(dir / "waves.opt") << "1 0 2 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n";
  {
    // One spectrum from the west: 3 frequencies, 35 directions, energy in the middle one.
    std::ofstream f(dir / "waves.spc");
    f << "3 35\n0.115 0.125 0.135\n1 0.0 0.0 0.125 0.0\n";
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 35; ++k) f << (r == 1 && k == 17 ? " 40.0" : " 0");
      f << "\n";
    }
  }
  std::ofstream(dir / "chan.qlcards") << "GRID_FILE                 chan.cart\n"
                                         "STARTING_DATE_TIME        2024-06-01 00:00:00\n"
                                         "WAVE_SIM_FILE             waves.sim\n"
                                         "STEERING_INTERVAL         1.0 hrs\n"
                                         "HYDRO_TIMESTEP            300.0 s\n"
                                         "DURATION_RAMP             0.5 hrs\n"
                                         "DURATION_RUN              6.0 hrs\n"
                                         "MANNINGS_N_CONSTANT       0.025\n"
                                      << boundary
                                      << "TIME_LIST_1               1 0.0 6.0 1.0\n"
                                         "WSE_OUT_TIMES_LIST        1\n"
                                         "END_PARAMETERS\n";
}

// The M2 and S2 tides of 1.0 m and 0.3 m at the mouth, as constituents by name (nodal
// factors and equilibrium arguments of the start date) and as harmonics by speed.
const char* const kConstituents =
    "BOUNDARY_BEGIN\n  CELLSTRING              chan.bid 1\n  TIDAL_CONSTITUENTS_BEGIN\n"
    "    CONSTITUENT           M2 1.0 40.0\n    CONSTITUENT           S2 0.3 100.0\n"
    "  TIDAL_CONSTITUENTS_END\nBOUNDARY_END\n";
const char* const kHarmonics =
    "BOUNDARY_BEGIN\n  CELLSTRING              chan.bid 1\n  HARMONIC_BEGIN\n"
    "    HARMONIC              28.9841042 1.0 40.0\n    HARMONIC              30.0 0.3 100.0\n"
    "  HARMONIC_END\nBOUNDARY_END\n";

// Every wave run from 1 h on: the level handed to it at the mouth (the wave model's own
// output) within 3 cm of the flow's level there when the flow reaches that time, and the
// tide the run prints for the flow time the level of the mouth's middle cell then.
TEST(CoupledTide, WaveRunsGetTheFlowsLevelAtTheMouth) {
  struct Case {
    const char* name;
    const char* boundary;
  };
  for (const Case c : {Case{"constituents", kConstituents}, Case{"harmonics", kHarmonics}}) {
    SCOPED_TRACE(c.name);
    TestTempDir dir;
    write_channel(dir.path(), c.boundary);
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    testsupport::ConsoleModel run;
    const int status = run.run_program({"chan.qlcards"});
    fs::current_path(old);
    const std::string console = run.out.str();
    ASSERT_EQ(status, 0) << console;

    const std::string flow = (dir.path() / "chan_sol.h5").string();
    const std::string wave = (dir.path() / "waves_out.h5").string();
    const std::vector<double> ft = times_of(flow, "Simulation/Water_Elevation");
    const auto fv = steps_of(flow, "Simulation/Water_Elevation", kNx * kNy, false);
    const std::vector<double> wt = times_of(wave, "Dataset/Water_Level");
    const auto wv = steps_of(wave, "Dataset/Water_Level", kNx * kNy, false);
    ASSERT_EQ(ft.size(), 7u);
    ASSERT_EQ(wt.size(), 7u);  // the start-up's run and one an hour
    double range = 0.0;
    for (std::size_t k = 1; k < wt.size(); ++k) {
      SCOPED_TRACE(wt[k]);
      ASSERT_NEAR(ft[k], wt[k], 1e-6);
      for (int j = 0; j < kNy; ++j) {
        const int cell = kNx * j;  // column 1
        EXPECT_NEAR(wv[k][static_cast<std::size_t>(cell)], fv[k][static_cast<std::size_t>(cell)], 0.03) << j + 1;
      }
      range = std::max(range, std::fabs(static_cast<double>(fv[k][0])));
    }
    EXPECT_GT(range, 0.6);  // the tide moved the mouth by more than the tolerance many times

    // "tide(flow_time) =" of the cycle that starts from the flow at hour h (the first one
    // from the start) against the middle cell of the mouth (string cell 4/2 = 2) at h.
    const std::regex line(R"(tide\(flow_time\) =\s*(\S+?)\s*tide\(wave_time\) =\s*(\S+)\s+m)");
    std::vector<double> printed;
    for (auto it = std::sregex_iterator(console.begin(), console.end(), line); it != std::sregex_iterator(); ++it)
      printed.push_back(std::stod((*it)[1].str()));
    ASSERT_EQ(printed.size(), 6u) << console.substr(0, 3000);
    for (std::size_t h = 1; h < printed.size(); ++h) {
      SCOPED_TRACE(h);
      EXPECT_NEAR(printed[h], fv[h][static_cast<std::size_t>(kNx)], 0.01);
    }
  }
}

}  // namespace
}  // namespace qel
