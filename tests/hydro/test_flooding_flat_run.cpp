// A tide flooding and draining a sloping flat through the whole program: the steps end
// where their residuals stop falling (no step runs to its iteration limit on a round-off
// floor), the pressure solves stay as short as a fresh factor makes them while the wet
// area changes, and the water is kept.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cart_grid_text.h"
#include "console_model.h"
#include "records/model.h"
#include "test_files.h"

namespace qel::test {
namespace {

using qel::testing::ScopedTempDir;
using qel::testing::write_file;

constexpr int kNx = 40;
constexpr int kNy = 8;

// 40 x 8 cells of 25 m: 1.5 m deep at the sea (west) rising to 1 m above the datum at the
// east end, so that a tide of 0.8 m wets and dries most of the flat.
std::string flat_grid() {
  return testsupport::cart_grid_text(kNx, kNy, 25.0, 25.0,
                                     [](int i, int) { return 1.5 - 2.5 * (i - 1) / (kNx - 1); });
}

std::string west_string() {
  std::string s = "1\n" + std::to_string(kNy) + "\n";
  for (int j = 1; j <= kNy; ++j) s += std::to_string(1 + (j - 1) * kNx) + "\n";
  return s;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The cumulative water error (percent) of the last water-balance block.
double cumulative_error(const std::string& text) {
  const std::string key = "Cumulative Water Percent Mass Error:";
  const std::size_t at = text.rfind(key);
  if (at == std::string::npos) return 1e30;
  return std::stod(text.substr(at + key.size()));
}

struct FlatRun {
  std::string console;
  int steps = 0;
  int limit_steps = 0;
  double krylov_per_pressure_solve = 0.0;
  long long factorisations = 0;
  double water_error = 0.0;
};

FlatRun run_flat(const std::string& extra) {
  ScopedTempDir tmp;
  write_file("flat.cart", flat_grid());
  write_file("flat.bid", west_string());
  write_file("flat.qlcards", "GRID_FILE flat.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RAMP 0.5 hrs\n"
                             "DURATION_RUN 6.0 hrs\nMANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
                             "BOUNDARY_BEGIN\n  CELLSTRING flat.bid 1\n  HARMONIC_BEGIN\n"
                             "    HARMONIC 28.9841 0.8 180.0\n  HARMONIC_END\nBOUNDARY_END\n" +
                                 extra + "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  FlatRun r;
  EXPECT_EQ(run.run_program({"flat.qlcards"}), 0) << run.out.str();
  r.console = run.out.str();
  r.steps = count_of(r.console, "ntime=");
  r.limit_steps = count_of(r.console, "Iteration limit reached");
  const SolverRecord& s = run.m.solver;
  r.krylov_per_pressure_solve =
      s.eq_solve_total[1] > 0 ? static_cast<double>(s.eq_krylov_total[1]) / static_cast<double>(s.eq_solve_total[1]) : 0.0;
  r.factorisations = s.ilut_factor_total;
  r.water_error = cumulative_error(r.console);
  return r;
}

TEST(FloodingFlatRun, StepsEndOnTheirFloorAndTheSolvesKeepAFreshPace) {
  for (const char* scheme : {"", "TEMPORAL_SCHEME THREE-LEVEL\n"}) {
    SCOPED_TRACE(scheme);
    const FlatRun r = run_flat(scheme);
    ASSERT_EQ(r.steps, 360);
    // Residuals within their targets that stop falling end the step; steps running on to
    // their limit of 20 iterations on the round-off floor made about 100 of the 360.
    EXPECT_LE(r.limit_steps, 2) << r.console.substr(0, 4000);
    // The first pressure solve of the run stops at its limit: a factor kept from it made
    // every later solve take about 35 Krylov steps; a fresh factor takes about 3.
    EXPECT_LT(r.krylov_per_pressure_solve, 5.0);
    EXPECT_GT(r.factorisations, 3);
    EXPECT_LT(std::fabs(r.water_error), 1e-5);
  }
}

}  // namespace
}  // namespace qel::test
