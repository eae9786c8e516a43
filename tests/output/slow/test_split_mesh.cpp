// A tidal flat on a triangle mesh stopped part-way and continued from its hot-start file,
// against the same run made in one piece: the flat dries and floods again after the
// restart, so that any state the file loses shows as cells wetting at another step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "mesh_case.h"
#include "split_runs.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr int kNx = 21, kNy = 11;  // nodes
constexpr int kNodes = kNx * kNy;
constexpr double kSpacing = 100.0;  // m

// The flat: inner nodes moved by up to 20 m each way (a fixed sequence), each square of
// the lattice split into two triangles (400 cells), the bed rising from -3 m at the west
// edge to +1 m at the east edge (node values are depths), nodestring 1 along the west edge.
std::string flat_mesh() {
  std::uint32_t seed = 20261218u;
  auto offset = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return 20.0 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
  };
  std::vector<meshtest::Node> nodes;
  for (int j = 0; j < kNy; ++j)
    for (int i = 0; i < kNx; ++i) {
      double x = kSpacing * i, y = kSpacing * j;
      if (i > 0 && i < kNx - 1 && j > 0 && j < kNy - 1) {
        x += offset();
        y += offset();
      }
      nodes.push_back({x, y, 3.0 - 4.0 * x / (kSpacing * (kNx - 1))});
    }
  auto node = [](int i, int j) { return 1 + i + kNx * j; };
  std::vector<std::vector<int>> cells;
  for (int j = 0; j + 1 < kNy; ++j)
    for (int i = 0; i + 1 < kNx; ++i) {
      cells.push_back({node(i, j), node(i + 1, j), node(i + 1, j + 1)});
      cells.push_back({node(i, j), node(i + 1, j + 1), node(i, j + 1)});
    }
  std::vector<int> west;
  for (int j = 0; j < kNy; ++j) west.push_back(node(0, j));
  return meshtest::mesh_text(nodes, cells, {west});
}

// A 0.8 m tide of 30 deg/h with a 1 h ramp at the west edge, 60 s steps.
std::string flat_cards(const std::string& extra, double end) {
  return "GRID_FILE flat.2dm\nHYDRO_TIMESTEP 60 s\nDURATION_RAMP 1 hrs\nMANNINGS_N_CONSTANT 0.025\n"
         "BOUNDARY_BEGIN\n  NODESTRING flat.2dm 1\n  HARMONIC_BEGIN\n    HARMONIC 30.0 0.8 0.0\n"
         "  HARMONIC_END\nBOUNDARY_END\n"
         "TIME_LIST_1 1 0.0 12.0 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n" +
         extra + "DURATION_RUN " + splittest::hrs(end) + " hrs\nEND_PARAMETERS\n";
}

// Dry nodes (-999) of each record of the water levels in `file`.
std::vector<int> dry_nodes(const std::string& file) {
  std::vector<int> r;
  for (const auto& step : testsupport::steps_of(file, "Simulation/Water_Elevation", kNodes, false))
    r.push_back(static_cast<int>(std::count(step.begin(), step.end(), -999.0f)));
  return r;
}

}  // namespace

TEST(SplitMesh, ContinuedRunsMatchTheContinuousRun) {
  struct Case {
    const char* what;
    const char* cards;
  };
  const double split = 5.0, end = 12.0;
  for (const Case& c : {Case{"two-level", ""}, Case{"three-level", "TEMPORAL_SCHEME THREE-LEVEL\n"}}) {
    SCOPED_TRACE(c.what);
    testsupport::TestTempDir tmp;
    const fs::path one = tmp.path() / "continuous", two = tmp.path() / "continued";
    fs::create_directories(tmp.path());
    const fs::path mesh = tmp.path() / "flat.2dm";
    std::ofstream(mesh) << flat_mesh();
    std::string console;
    ASSERT_EQ(splittest::run_in(one, "flat.qlcards",
                                flat_cards(std::string(c.cards) + "HOT_START_TIME " + splittest::hrs(split) + " hrs\n", end),
                                {mesh}, console),
              0)
        << console;
    fs::create_directories(two);
    fs::copy_file(one / "Hot_Start.h5", two / "Hot_Start.h5");
    ASSERT_EQ(splittest::run_in(two, "flat.qlcards",
                                flat_cards(std::string(c.cards) + "INITIAL_CONDITION_FILE Hot_Start.h5\n", end), {mesh},
                                console),
              0)
        << console;
    const std::string a = (one / "flat_sol.h5").string(), b = (two / "flat_sol.h5").string();
    const auto times = testsupport::times_of(b, "Simulation/Water_Elevation");
    ASSERT_EQ(times.size(), 29u);  // 5 h to 12 h every 0.25 h
    EXPECT_NEAR(times.front(), split, 1e-4);
    // The flat dries and floods again after the restart: the dry nodes of the continuous
    // run's records after it range over many nodes.
    const std::vector<int> dry = dry_nodes(a);
    ASSERT_EQ(dry.size(), 49u);
    const auto [lo, hi] = std::minmax_element(dry.begin() + 20, dry.end());
    EXPECT_GE(*hi - *lo, 60) << "dry nodes " << *lo << " to " << *hi;
    splittest::expect_same_records(c.what, a, b, kNodes, 29,
                                   {{"Simulation/Water_Elevation", false, 1e-6},
                                    {"Simulation/Current_Velocity", true, 1e-4}});
  }
}

}  // namespace qel
