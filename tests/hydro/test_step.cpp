// The hydrodynamic step on small closed basins built in memory: progress output, the
// convergence rules, the step reduction and the failure path, and the balances of a step.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/checks.h"
#include "numerics/choices.h"
#include "core/ftext.h"
#include "hydro_test_util.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

const std::string kFlatCards =
    "HYDRO_TIMESTEP 60 s\n"
    "DURATION_RUN 1 hrs\n"
    "ADVECTION_SCHEME NONE\n"
    "BOTTOM_FRICTION_COEF_CONSTANT 0.0\n";

// A flat closed basin nx x ny of 100 m cells, bed at -h0.
void flat_basin(HydroModel& hm, const std::string& cards, int nx, int ny, float h0) {
  flow_defaults(hm, cards);
  cart_grid(hm.m, nx, ny, 100.0f, 100.0f, std::vector<float>(static_cast<std::size_t>(nx * ny), -h0));
  flow_initialise(hm.m);
}

// A tilt of amplitude a (m) along x over a basin of length L (m).
void tilt(Model& m, real a, real L) {
  set_level(m, [&](int i) {
    const int c = i <= m.grid.ncells ? i : 0;
    return c > 0 ? a * std::cos(3.14159265f * m.grid.x[c] / L) : 0.0f;
  });
  // Ghost cells take the level of the cell they close.
  for (int i = 1; i <= m.grid.ncells; ++i)
    for (int k = 1; k <= m.grid.ncface[i]; ++k) {
      const int nb = m.grid.cell2cell(i, k);
      if (nb > m.grid.ncells) m.hydro.flow.p[nb] = m.hydro.flow.p[i];
    }
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// Numbers of the progress lines in a console text (lines of I8 and three ES12.4).
std::vector<int> progress_numbers(const std::string& text) {
  std::vector<int> nums;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() != 54 || line.find("E") == std::string::npos || line[0] != ' ') continue;
    nums.push_back(std::stoi(line.substr(1, 8)));
  }
  return nums;
}

class TempDir {
 public:
  TempDir() {
    dir_ = fs::temp_directory_path() /
           ("qel_step_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path path(const std::string& name) const { return dir_ / name; }

 private:
  fs::path dir_;
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(HydroStepOutput, ProgressLineLayout) {
  EXPECT_EQ(hydro_progress_line(1, 4.7647e-5f, 6.1436e-4f, 1.4772e-8f),
            "        1     4.7647E-05     6.1436E-04     1.4772E-08");
  EXPECT_EQ(hydro_progress_line(120, 0.0f, 1.0f, 12.5f),
            "      120     0.0000E+00     1.0000E+00     1.2500E+01");
}

TEST(HydroStepOutput, HeaderAndConvergedLine) {
  HydroModel hm;
  flat_basin(hm, kFlatCards, 10, 3, 10.0f);
  Model& m = hm.m;
  tilt(m, 0.01f, 1000.0f);
  flow_start(m);
  hm.take_out();
  flow_advance(m);
  const std::string out = hm.take_out();
  EXPECT_NE(out.find("\nntime=       1,  dt=  60.000, time= 6.00000E+01\n"
                     " Flow: iter    p_res          U_res          V_res\n"),
            std::string::npos)
      << out;
  // Iteration 2 reports as 1; the converged iteration once more.
  const std::vector<int> nums = progress_numbers(out);
  ASSERT_EQ(nums.size(), 2u) << out;
  EXPECT_EQ(nums[0], 1);
  EXPECT_EQ(nums[1], m.hydro.iter.hydro_iter);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::converged);
  EXPECT_GE(m.hydro.iter.hydro_iter, 6);  // never converged before iteration 6
  EXPECT_NE(out.find("  WSE("), std::string::npos);
  EXPECT_EQ(m.hydro.iter.pres_res_norm, m.solver.solver_rms[1]);
}

TEST(HydroStepOutput, ReportIntervalAndLastIteration) {
  // Convergence switched off: the step runs to its limit of 12 iterations.
  struct Case {
    int interval;
    bool debug;
    std::vector<int> console;
  };
  const std::vector<Case> cases = {
      {5, false, {1, 5, 10, 12}},
      {4, false, {1, 4, 8, 12}},  // the last line is a multiple: printed once
      {10, true, {1, 10, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    TempDir tmp;
    HydroModel hm;
    flat_basin(hm, kFlatCards, 10, 3, 10.0f);
    Model& m = hm.m;
    m.diag.diag_file = tmp.path("QEL_DIAG.txt").string();
    m.diag.debug_mode = c.debug;
    m.hydro.set.hydro_max_iter = 12;
    m.hydro.set.iter_report_interval = c.interval;
    m.hydro.set.pres_min_res = -1.0f;
    m.hydro.set.vel_min_res = -1.0f;
    m.hydro.set.pres_target_res = 1.0f;
    m.hydro.set.vel_target_res = 1.0f;
    tilt(m, 0.01f, 1000.0f);
    flow_start(m);
    hm.take_out();
    flow_advance(m);
    const std::string out = hm.take_out();
    EXPECT_EQ(progress_numbers(out), c.console) << out;
    EXPECT_EQ(m.solver.solve_status, SolveStatus::go_on);
    // The diagnostics file holds the last line only.
    EXPECT_EQ(progress_numbers(read_file(tmp.path("QEL_DIAG.txt"))), std::vector<int>{12});
  }
}

TEST(HydroStepOutput, DebugModeConvergedLineOnlyInFile) {
  TempDir tmp;
  HydroModel hm;
  flat_basin(hm, kFlatCards, 10, 3, 10.0f);
  Model& m = hm.m;
  m.diag.diag_file = tmp.path("QEL_DIAG.txt").string();
  m.diag.debug_mode = true;
  tilt(m, 0.01f, 1000.0f);
  flow_start(m);
  hm.take_out();
  flow_advance(m);
  ASSERT_EQ(m.solver.solve_status, SolveStatus::converged);
  const int last = m.hydro.iter.hydro_iter;
  ASSERT_LT(last, 10);
  EXPECT_EQ(progress_numbers(hm.take_out()), std::vector<int>{1});
  EXPECT_EQ(progress_numbers(read_file(tmp.path("QEL_DIAG.txt"))), std::vector<int>{last});
}

TEST(HydroStepOutput, NoIterationsStillFinishesTheStep) {
  HydroModel hm;
  flat_basin(hm, kFlatCards, 6, 3, 10.0f);
  Model& m = hm.m;
  m.hydro.set.hydro_max_iter = 0;
  tilt(m, 0.01f, 600.0f);
  flow_start(m);
  hm.take_out();
  flow_advance(m);
  const std::string out = hm.take_out();
  EXPECT_TRUE(progress_numbers(out).empty()) << out;
  EXPECT_NE(out.find("  WSE("), std::string::npos);
  EXPECT_NE(out.find("ntime=       1"), std::string::npos);
  // Without an iteration the step is accepted as at the limit: a request for a shorter
  // step left by an earlier step or solve must not carry over.
  m.solver.solve_status = SolveStatus::reduce_step;
  flow_advance(m);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::go_on);
}

// ---- convergence rules ------------------------------------------------------------------

TEST(HydroConvergence, RulesInOrder) {
  struct Case {
    const char* name;
    int n, N;
    real rp, ru, rv;
    bool variable;
    std::array<real, 3> first;
    std::array<real, 3> last;
    int status;
  };
  const std::array<real, 3> big{1.0f, 1.0f, 1.0f};
  const std::vector<Case> cases = {
      {"rmax above 5 in the first iteration", 1, 20, 6.0f, 0.0f, 0.0f, true, big, big, 0},
      {"NaN residual", 1, 20, std::numeric_limits<real>::quiet_NaN(), 0.0f, 0.0f, true, big, big, 0},
      {"early iterations go on", 5, 20, 1e-12f, 1e-12f, 1e-12f, true, big, big, 1},
      {"growth ratio 10x with rp above target", 6, 20, 6e-3f, 0.0f, 0.0f, true, {1e-3f, 1, 1}, big, 0},
      {"growth ratio 10x, rp at target", 6, 20, 1e-4f, 0.0f, 0.0f, true, {1e-5f, 1, 1}, big, 1},
      {"limit: ratio 0.5 and rp above max", 20, 20, 1.5e-3f, 0.0f, 0.0f, true, {2e-3f, 1, 1}, big, 0},
      {"limit: ratio 0.1, rp above target, variable", 20, 20, 2e-4f, 0, 0, true, {1e-3f, 1, 1}, big, 3},
      {"limit: ratio 0.1, rp above target, fixed", 20, 20, 2e-4f, 0, 0, false, {1e-3f, 1, 1}, big, 0},
      {"minimum residuals", 6, 20, 1e-9f, 1e-8f, 1e-8f, true, big, big, 2},
      {"limit: uv above max", 20, 20, 5e-5f, 2e-2f, 0, true, big, big, 0},
      {"limit: uv above target, variable", 20, 20, 5e-5f, 5e-3f, 0, true, big, big, 3},
      {"limit: uv above target, fixed", 20, 20, 5e-5f, 5e-3f, 0, false, big, big, 0},
      {"limit: within targets", 20, 20, 5e-5f, 5e-4f, 0, true, big, big, 1},
      {"first half", 10, 20, 5e-5f, 5e-4f, 0, true, big, big, 1},
      {"odd iteration", 11, 20, 5e-5f, 5e-4f, 0, true, big, big, 1},
      {"stagnation", 12, 20, 5e-5f, 5e-4f, 5e-4f, true, big, {5e-5f + 5e-9f, 5e-4f + 5e-8f, 1e-4f}, 2},
      {"rising residual", 12, 20, 5e-5f, 5e-4f, 5e-4f, true, big, {4e-5f, 1e-3f, 1e-3f}, 1},
      {"still dropping", 12, 20, 5e-5f, 5e-4f, 5e-4f, true, big, {1e-4f, 1e-3f, 1e-3f}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HydroModel hm;
    Model& m = hm.m;
    m.hydro.set.hydro_max_iter = c.N;
    m.hydro.time.variable_timestep = c.variable;
    m.hydro.iter.hydro_iter = c.n;
    m.hydro.iter.res_fall_iter = c.n;  // the residuals fell in this iteration: no floor
    for (int e = 0; e < 3; ++e) {
      m.hydro.iter.res_first[static_cast<std::size_t>(e)] = c.first[static_cast<std::size_t>(e)];
      m.hydro.iter.res_last[static_cast<std::size_t>(e)] = c.last[static_cast<std::size_t>(e)];
    }
    m.solver.solver_rms[1] = c.rp;
    m.solver.solver_rms[2] = c.ru;
    m.solver.solver_rms[3] = c.rv;
    hydro_convergence(m);
    EXPECT_EQ(static_cast<int>(m.solver.solve_status), c.status);
  }
}

// The outer iterations of one step as hydro_convergence sees them: the residuals of each
// iteration in turn; the iteration at which the test ended the step (0: none did) and the
// status it left.
std::pair<int, SolveStatus> iterate(Model& m, const std::vector<std::array<real, 3>>& rows) {
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int n = static_cast<int>(k) + 1;
    m.hydro.iter.hydro_iter = n;
    for (int e = 1; e <= 3; ++e) m.solver.solver_rms[e] = rows[k][static_cast<std::size_t>(e - 1)];
    hydro_convergence(m);
    if (m.solver.solve_status != SolveStatus::go_on) return {n, m.solver.solve_status};
  }
  return {0, m.solver.solve_status};
}

// Residuals that fall by `rate` per iteration from (p0, uv0) to a floor (pf, uvf) on which
// they wander by a few parts in a thousand.
std::vector<std::array<real, 3>> to_floor(real p0, real uv0, real rate, real pf, real uvf, int count) {
  std::vector<std::array<real, 3>> rows;
  real p = p0, uv = uv0;
  for (int k = 0; k < count; ++k) {
    const real wobble = 1.0f + 0.003f * static_cast<real>((k * 7) % 5 - 2);
    rows.push_back({std::max(p, pf) * wobble, std::max(uv, uvf) * wobble, std::max(uv, uvf) * 0.9f});
    p *= rate;
    uv *= rate;
  }
  return rows;
}

TEST(HydroConvergence, StepOnItsRoundOffFloorEnds) {
  struct Case {
    const char* name;
    std::vector<std::array<real, 3>> rows;
    int ends_at;  // 0: the test never ended the step
    SolveStatus status;
  };
  // The velocity floor of single precision on a large grid lies above VELOCITY_MIN_RESIDUAL.
  const real uv_floor = 1.34e-7f, p_floor = 2e-8f;
  std::vector<std::array<real, 3>> settle = to_floor(1e-3f, 1e-3f, 0.2f, p_floor, uv_floor, 26);
  // A floor reached after a rise: a low value met on the way down stays the reference.
  std::vector<std::array<real, 3>> rise = settle;
  rise[8] = {p_floor * 0.5f, uv_floor * 0.8f, uv_floor * 0.5f};
  const std::vector<Case> cases = {
      // Falling to the floor by iteration 8, then four iterations without a clear fall.
      {"round-off floor", settle, 12, SolveStatus::converged},
      {"floor after an early low", rise, 13, SolveStatus::converged},
      // Still converging, however slowly (3 % an iteration): the step goes on to the limit,
      // where it is accepted within its targets.
      {"slow convergence", to_floor(1e-5f, 1e-5f, 0.97f, 0.0f, 0.0f, 26), 0, SolveStatus::go_on},
      // A floor above the targets is no reason to stop: at the limit the next step is shortened.
      {"floor above target", to_floor(1e-2f, 1e-2f, 0.5f, 2e-4f, 1e-4f, 26), 26, SolveStatus::reduce_step},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HydroModel hm;
    Model& m = hm.m;
    m.hydro.set.hydro_max_iter = 26;
    m.hydro.time.variable_timestep = true;
    const auto [n, status] = iterate(m, c.rows);
    EXPECT_EQ(n, c.ends_at);
    EXPECT_EQ(status, c.status);
  }
}

TEST(HydroConvergence, FirstIterationsSetTheReferences) {
  HydroModel hm;
  Model& m = hm.m;
  m.hydro.set.hydro_max_iter = 20;
  m.hydro.iter.hydro_iter = 2;
  m.solver.solver_rms[1] = 0.0f;
  m.solver.solver_rms[2] = 2e-3f;
  m.solver.solver_rms[3] = 3e-3f;
  m.hydro.iter.res_first[3] = 7.0f;
  hydro_convergence(m);
  EXPECT_EQ(m.hydro.iter.res_first[0], 1e-15f);
  EXPECT_EQ(m.hydro.iter.res_first[1], 2e-3f);
  EXPECT_EQ(m.hydro.iter.res_first[2], 3e-3f);
  EXPECT_EQ(m.hydro.iter.res_first[3], 7.0f);  // entries 4 and 5 are not the test's
  EXPECT_EQ(m.hydro.iter.res_last, m.hydro.iter.res_first);
}

TEST(HydroConvergence, StagnationStoresTheNorms) {
  HydroModel hm;
  Model& m = hm.m;
  m.hydro.set.hydro_max_iter = 20;
  m.hydro.iter.hydro_iter = 12;
  m.hydro.iter.res_fall_iter = 12;
  m.hydro.iter.res_first = {1, 1, 1, 1, 1};
  m.hydro.iter.res_last = {1e-4f, 1e-3f, 1e-3f, 0, 0};
  for (int e = 1; e <= 5; ++e) m.solver.solver_rms[e] = 1e-5f * static_cast<real>(e);
  hydro_convergence(m);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::go_on);
  for (int e = 1; e <= 5; ++e)
    EXPECT_EQ(m.hydro.iter.res_last[static_cast<std::size_t>(e - 1)], 1e-5f * static_cast<real>(e));
}

TEST(HydroConvergence, DebugModeReportsTheRule) {
  HydroModel hm;
  Model& m = hm.m;
  m.diag.debug_mode = true;
  m.hydro.set.hydro_max_iter = 20;
  m.hydro.iter.hydro_iter = 6;
  m.hydro.iter.res_first = {1, 1, 1, 1, 1};
  m.solver.solver_rms[1] = 1e-9f;
  m.solver.solver_rms[2] = 2e-8f;
  m.solver.solver_rms[3] = 1e-8f;
  hydro_convergence(m);
  EXPECT_EQ(m.solver.solve_status, SolveStatus::converged);
  EXPECT_EQ(hm.take_out(), "  5     6    1.00000E-09    2.00000E-08\n");
}

// ---- step reduction and failure ---------------------------------------------------------

TEST(HydroReduceDt, HalvesDownTo1Over128ThenStops) {
  HydroModel hm;
  flat_basin(hm, "HYDRO_TIMESTEP 10 s\nADVECTION_SCHEME NONE\nEND_PARAMETERS\n", 6, 3, 10.0f);
  Model& m = hm.m;
  tilt(m, 0.01f, 600.0f);
  flow_start(m);
  HydroTime& t = m.hydro.time;
  // The step that fails: the clock has advanced to its end.
  t.ntime = 1;
  t.time_d = 10.0;
  t.time = 10.0f;
  FlowState& f = m.hydro.flow;
  const CellField<real> p_start = f.p1;
  f.p[3] = 99.0f;
  f.u[2] = 5.0f;
  f.pp[4] = 1.0f;
  const std::vector<double> steps = {5, 2.5, 1.25, 0.625, 0.3125, 0.15625, 0.078125};
  for (std::size_t j = 0; j < steps.size(); ++j) {
    SCOPED_TRACE(j);
    hydro_reduce_dt(m);
    EXPECT_EQ(t.timestep_d, steps[j]);
    EXPECT_EQ(t.dt, static_cast<real>(steps[j]));
    EXPECT_EQ(t.time_d, steps[j]);  // start of the failed step (0) plus the new step
    EXPECT_EQ(t.time_hrs, static_cast<real>(steps[j]) / 3600.0f);
    EXPECT_EQ(t.dt_reduction_level, static_cast<int>(j) + 1);
    EXPECT_EQ(t.dt_reduction_count, 1);
    EXPECT_EQ(t.time_levels, TimeLevels::two);
  }
  EXPECT_EQ(count_of(hm.take_out(), "\nTime Step Reduced. Recalculating ...\n"), 7);
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    EXPECT_EQ(f.p[i], p_start[i]);
    EXPECT_EQ(f.pp[i], 0.0f);
  }
  EXPECT_EQ(f.u[2], 0.0f);
  EXPECT_THROW(hydro_reduce_dt(m), RunStop);
  const std::string out = hm.take_out();
  EXPECT_NE(out.find("Model is divergent"), std::string::npos);
  EXPECT_NE(out.find("  Please check model setup and restart run"), std::string::npos);
  EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos);
}

TEST(HydroReduceDt, ClockNeverBeforeTheStart) {
  HydroModel hm;
  flat_basin(hm, "HYDRO_TIMESTEP 60 s\nEND_PARAMETERS\n", 4, 3, 10.0f);
  Model& m = hm.m;
  flow_start(m);
  HydroTime& t = m.hydro.time;
  t.time_start = 3600.0f;
  t.time_d = 3630.0;  // a 30 s step after a hot start at 1 h that ended early
  t.timestep_d = 60.0;
  hydro_reduce_dt(m);
  EXPECT_EQ(t.time_d, 3630.0);
}

TEST(HydroStepFailure, RecomputesWithHalfTheStep) {
  HydroModel hm;
  flat_basin(hm, kFlatCards, 10, 3, 10.0f);
  Model& m = hm.m;
  tilt(m, 0.01f, 1000.0f);
  flow_start(m);
  hm.take_out();
  // A level no solve survives; the previous level is sound, so the retry succeeds.
  m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
  flow_advance(m);
  const std::string out = hm.take_out();
  EXPECT_EQ(count_of(out, "Time Step Reduced. Recalculating ..."), 1) << out;
  EXPECT_EQ(count_of(out, "ntime=       1,  dt=  60.000"), 1);
  EXPECT_EQ(count_of(out, "ntime=       1,  dt=  30.000, time= 3.00000E+01"), 1);
  const HydroTime& t = m.hydro.time;
  EXPECT_EQ(t.dt, 30.0f);
  EXPECT_EQ(t.time_d, 30.0);
  EXPECT_EQ(t.dt_reduction_level, 1);
  EXPECT_NE(m.solver.solve_status, SolveStatus::failed);
  for (int i = 1; i <= m.grid.ncells; ++i) EXPECT_FALSE(std::isnan(m.hydro.flow.p[i]));
}

TEST(HydroStepFailure, StopsAt1Over256) {
  HydroModel hm;
  flat_basin(hm, kFlatCards, 10, 3, 10.0f);
  Model& m = hm.m;
  flow_start(m);
  m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
  m.hydro.flow.p1[7] = m.hydro.flow.p[7];
  hm.take_out();
  EXPECT_THROW(flow_advance(m), RunStop);
  const std::string out = hm.take_out();
  EXPECT_EQ(count_of(out, "Time Step Reduced. Recalculating ..."), 7);
  EXPECT_NE(out.find("ntime=       1,  dt=   0.469"), std::string::npos);  // 60/128
  EXPECT_NE(out.find("Model is divergent"), std::string::npos);
  EXPECT_NE(out.find("  Please check model setup and restart run"), std::string::npos);
}

TEST(HydroStepFailure, FixedStepStopsAtOnce) {
  HydroModel hm;
  flat_basin(hm, kFlatCards + "VARIABLE_TIMESTEP OFF\n", 10, 3, 10.0f);
  Model& m = hm.m;
  ASSERT_FALSE(m.hydro.time.variable_timestep);
  flow_start(m);
  m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
  hm.take_out();
  EXPECT_THROW(flow_advance(m), RunStop);
  const std::string out = hm.take_out();
  EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos);
  const std::size_t err = out.find("ERROR: Model is divergent\n  Please check model setup and restart run");
  EXPECT_NE(err, std::string::npos) << out;
  // The failing iteration's progress line and the report line come first.
  EXPECT_LT(out.find("        1  "), err);
  EXPECT_LT(out.find("  WSE("), err);
  EXPECT_EQ(count_of(out, "  WSE("), 1);
}

TEST(HydroStepFailure, DebugModeFailedSolveStops) {
  HydroModel hm;
  flat_basin(hm, kFlatCards + "VARIABLE_TIMESTEP OFF\nDEBUG_MODE ON\n", 10, 3, 10.0f);
  Model& m = hm.m;
  ASSERT_TRUE(m.diag.debug_mode);
  flow_start(m);
  m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
  hm.take_out();
  EXPECT_THROW(flow_advance(m), RunStop);
  const std::string out = hm.take_out();
  // The checks of the assembled system name the bad source; the U solve then fails.
  EXPECT_NE(out.find("WARNING: Source term su(i) = NaN\nfor U velocity component"), std::string::npos) << out;
  const std::size_t err = out.find("ERROR: Model is divergent\n  Please check model setup and restart run");
  ASSERT_NE(err, std::string::npos);
  EXPECT_LT(out.find("        1  "), err);
  EXPECT_EQ(count_of(out, "  WSE("), 1);
}

namespace {

int g_dumps = 0;
real g_dump_time = -1.0f;
void count_dump(Model& m) {
  ++g_dumps;
  g_dump_time = m.hydro.time.time_hrs;
}

}  // namespace

// Every path into trouble asks the installed hook for one snapshot of the state.
TEST(HydroStepFailure, TroubleTakesASnapshot) {
  struct Case {
    const char* name;
    std::string cards;
    bool poison_previous;
    bool stops;
    int dumps;
  };
  const std::vector<Case> cases = {
      // The NaN level makes the step diverge: on a fixed step one snapshot before the stop.
      {"fixed step", "VARIABLE_TIMESTEP OFF\n", false, true, 1},
      // With the variable step each diverging attempt leaves one before it is recomputed ...
      {"recomputed", "", false, false, 1},
      // ... eight attempts (1 down to 1/128 of the step), and one more at the stop at 1/256.
      {"step too short", "", true, true, 9},
      // Debug mode: the checks of the assembled system and then the failed solve.
      {"debug checks", "VARIABLE_TIMESTEP OFF\nDEBUG_MODE ON\n", false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HydroModel hm;
    flat_basin(hm, kFlatCards + c.cards, 10, 3, 10.0f);
    Model& m = hm.m;
    if (!c.stops) tilt(m, 0.01f, 1000.0f);
    flow_start(m);
    m.hydro.debug_dump = count_dump;
    g_dumps = 0;
    g_dump_time = -1.0f;
    m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
    if (c.poison_previous) m.hydro.flow.p1[7] = m.hydro.flow.p[7];
    if (c.stops)
      EXPECT_THROW(flow_advance(m), RunStop);
    else
      flow_advance(m);
    EXPECT_EQ(g_dumps, c.dumps) << hm.take_out();
    if (c.dumps > 0) {
      EXPECT_GT(g_dump_time, 0.0f);
    }
  }
}

// ---- balances ---------------------------------------------------------------------------

TEST(HydroStepBalance, ClosedBasinKeepsItsVolume) {
  HydroModel hm;
  flat_basin(hm, "HYDRO_TIMESTEP 30 s\nEND_PARAMETERS\n", 12, 4, 10.0f);
  Model& m = hm.m;
  tilt(m, 0.05f, 1200.0f);
  flow_start(m);
  const double v0 = basin_volume(m);
  for (int s = 0; s < 20; ++s) {
    SCOPED_TRACE(s);
    const double before = basin_volume(m);
    flow_advance(m);
    EXPECT_EQ(flux_asymmetry(m), 0.0f);
    // Walls carry nothing: the face fluxes of the basin sum to exactly 0. Each inner face
    // enters once with both its sides (a double sum of the cells' fluxes in cell order would
    // round once the fluxes span more than 29 binary orders).
    double net = 0.0, moved = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      for (int k = 1; k <= m.grid.ncface[i]; ++k) {
        const int nb = m.grid.cell2cell(i, k);
        if (nb > m.grid.ncells)
          net += m.hydro.flow.flux(i, k);
        else if (nb > i)
          net += m.hydro.flow.flux(i, k) + m.hydro.flow.flux(nb, m.grid.kback(i, k));
      }
      moved += std::fabs(m.hydro.flow.h[i] - m.hydro.flow.h1[i]) * m.grid.areap[i];
    }
    EXPECT_EQ(net, 0.0);
    // The volume change is the pressure-correction residual left by the solve.
    EXPECT_LE(std::fabs(basin_volume(m) - before), 1e-5 * moved + 1e-7 * before);
  }
  EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
}

TEST(HydroStepBalance, WaterBalanceBlockEachStep) {
  HydroModel hm;
  flat_basin(hm, kFlatCards + "WATER_BALANCE ON\n", 8, 3, 10.0f);
  Model& m = hm.m;
  ASSERT_TRUE(m.hydro.set.water_balance_on);
  tilt(m, 0.01f, 800.0f);
  flow_start(m);
  hm.take_out();
  flow_advance(m);
  flow_advance(m);
  const std::string out = hm.take_out();
  EXPECT_EQ(count_of(out, "              Storage, Net Efflux, Evaporation, Precipitation, Balance\n"), 2);
  EXPECT_EQ(count_of(out, " Current Water Percent Mass Error:  "), 2);
  EXPECT_EQ(count_of(out, " Cumulative Water Percent Mass Error:  "), 2);
  EXPECT_NE(out.find(" Current    "), std::string::npos);
}

TEST(HydroStepBalance, WaterBalanceOfAClosedBasinInMotionIsClosed) {
  // A closed basin keeps its volume to round-off, so both percent errors stay near zero
  // while the water sloshes; so does the balance column, and the storage of each step
  // equals minus the net efflux through the faces (none through a wall).
  for (const char* scheme : {"", "TEMPORAL_SCHEME THREE-LEVEL\n"}) {
    SCOPED_TRACE(scheme);
    HydroModel hm;
    flat_basin(hm, kFlatCards + "WATER_BALANCE ON\n" + scheme, 8, 3, 10.0f);
    Model& m = hm.m;
    tilt(m, 0.05f, 800.0f);
    flow_start(m);
    hm.take_out();
    std::string out;
    real moved = 0.0f;
    for (int s = 0; s < 30; ++s) {
      flow_advance(m);
      out += hm.take_out();
      for (int i = 1; i <= m.grid.ncells; ++i) moved = std::max(moved, std::fabs(m.hydro.flow.u[i]));
    }
    EXPECT_GT(moved, 1e-3f);
    const std::vector<double> cur = values_after(out, " Current Water Percent Mass Error:  ");
    const std::vector<double> cum = values_after(out, " Cumulative Water Percent Mass Error:  ");
    ASSERT_EQ(cur.size(), 30u);
    ASSERT_EQ(cum.size(), 30u);
    for (std::size_t j = 0; j < cur.size(); ++j) {
      EXPECT_LT(std::fabs(cur[j]), 1e-4) << "step " << j + 1;
      EXPECT_LT(std::fabs(cum[j]), 1e-4) << "step " << j + 1;
    }
    // The accumulated storage is round-off against the 24 x 100 m^2 x 10 m of water.
    EXPECT_LT(std::fabs(m.hydro.iter.wb_cum[0]), 1e-6 * 24.0 * 100.0 * 10.0);
  }
}

TEST(HydroStepBalance, StartVolumeIsFilledWithTheBalanceOn) {
  HydroModel hm;
  flat_basin(hm, kFlatCards + "WATER_BALANCE ON\n", 8, 3, 10.0f);
  Model& m = hm.m;
  tilt(m, 0.05f, 800.0f);
  flow_start(m);
  hydro_water_balance_start(m);
  const FlowState& f = m.hydro.flow;
  ASSERT_EQ(f.h_start.size(), m.grid.ncells_total);
  for (int i = 1; i <= m.grid.ncells_total; ++i) EXPECT_EQ(f.h_start[i], std::max(f.h[i], m.hydro.set.hmin));
}

// ---- lake at rest -----------------------------------------------------------------------

// An uneven bed with an island that stays dry, a level of 1.5 m: nothing may move.
void lake_at_rest(HydroModel& hm, const std::string& cards) {
  const int nx = 8, ny = 6;
  std::vector<float> zb;
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const bool island = (i == 4 || i == 5) && (j == 3 || j == 4);
      zb.push_back(island ? 2.5f : -2.0f - 0.4f * static_cast<float>(i) + 0.3f * static_cast<float>((i * j) % 3));
    }
  flow_defaults(hm, cards);
  cart_grid(hm.m, nx, ny, 50.0f, 50.0f, zb);
  flow_initialise(hm.m);
  set_level(hm.m, [](int) { return 1.5f; });
  flow_start(hm.m);
}

TEST(HydroLakeAtRest, EverySchemeAndSolverShortRun) {
  std::vector<std::string> cases;
  for (const AdvectionRow& r : advection_schemes) cases.push_back("ADVECTION_SCHEME " + std::string(r.words[0]) + "\n");
  for (const ChoiceRow<SolverType>& r : solver_types)
    if (r.value != SolverType::adi) cases.push_back("MATRIX_SOLVER " + std::string(r.words[0]) + "\n");
  for (const std::string& extra : cases) {
    SCOPED_TRACE(extra);
    HydroModel hm;
    lake_at_rest(hm, "HYDRO_TIMESTEP 30 s\n" + extra + "END_PARAMETERS\n");
    Model& m = hm.m;
    const double v0 = basin_volume(m);
    for (int s = 0; s < 20; ++s) flow_advance(m);
    real umax = 0.0f, dlev = 0.0f;
    int ndry = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      umax = std::max({umax, std::fabs(m.hydro.flow.u[i]), std::fabs(m.hydro.flow.v[i])});
      if (m.hydro.flow.iwet[i] == 1)
        dlev = std::max(dlev, std::fabs(m.hydro.flow.p[i] * m.hydro.set.gravinv - 1.5f));
      else
        ++ndry;
    }
    EXPECT_EQ(ndry, 4);
    EXPECT_LT(umax, 1e-6f);
    EXPECT_LT(dlev, 1e-6f);
    EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
  }
}

// ---- debug mode on sound runs ------------------------------------------------------------

// A lake with an island, a tilted basin and water running up a beach: the debug checks of the
// assembled systems, the NaN check of the pressure-correction system and the plausibility
// rule of the convergence test find nothing on a sound run.
TEST(HydroStepDebug, SoundRunsRaiseNoWarning) {
  struct Case {
    const char* name;
    int kind;
  };
  const std::vector<Case> cases = {{"lake with an island", 0}, {"tilted basin", 1}, {"run-up on a beach", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HydroModel hm;
    const std::string cards = "HYDRO_TIMESTEP 30 s\nDEBUG_MODE ON\nEND_PARAMETERS\n";
    if (c.kind == 0) {
      lake_at_rest(hm, cards);
    } else if (c.kind == 1) {
      flat_basin(hm, cards, 10, 3, 10.0f);
      tilt(hm.m, 0.01f, 1000.0f);
      flow_start(hm.m);
    } else {
      // Bed rising from -1 m to +1 m along x.
      std::vector<float> zb;
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 12; ++i) zb.push_back(-1.0f + 2.0f * static_cast<float>(i - 1) / 11.0f);
      flow_defaults(hm, cards);
      cart_grid(hm.m, 12, 3, 50.0f, 50.0f, zb);
      flow_initialise(hm.m);
      // Higher water at the deep end runs up the beach: wetting fronts move.
      set_level(hm.m, [&](int i) {
        const real x = hm.m.grid.x[i <= hm.m.grid.ncells ? i : 1];
        return 0.3f - 0.5f * x / 600.0f;
      });
      flow_start(hm.m);
    }
    Model& m = hm.m;
    ASSERT_TRUE(m.diag.debug_mode);
    hm.take_out();
    int wet0 = 0, wet1 = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) wet0 += m.hydro.flow.iwet[i];
    for (int s = 0; s < 20; ++s) flow_advance(m);
    for (int i = 1; i <= m.grid.ncells; ++i) wet1 += m.hydro.flow.iwet[i];
    if (c.kind == 2) {
      EXPECT_GT(wet1, wet0);  // the water has run up the beach
    }
    const std::string out = hm.take_out();
    EXPECT_EQ(out.find("WARNING"), std::string::npos) << out;
    EXPECT_EQ(out.find("NaN"), std::string::npos) << out;
    EXPECT_EQ(out.find("Time Step Reduced"), std::string::npos) << out;
  }
}

// ---- iteration report -------------------------------------------------------------------

// Four cells: the largest |p|, |u|, |v| of the wet cells with their signs, ties kept at
// the first cell, a dry cell ignored, cells named by their full-grid numbers; the Courant
// number is reported only by the explicit and semi-implicit schemes.
TEST(HydroMaxDiag, ReportLineLayout) {
  HydroModel hm;
  flat_basin(hm, kFlatCards, 4, 1, 2.0f);
  Model& m = hm.m;
  flow_start(m);
  FlowState& f = m.hydro.flow;
  const real grav = m.hydro.set.grav;
  m.hydro.time.dt = 60.0f;
  struct Cell {
    int wet;
    real eta, u, v, h;
  };
  const Cell cells[4] = {{1, -1.5f, 0.5f, -0.25f, 2.0f},
                         {1, 1.5f, -0.75f, 0.25f, 2.0f},
                         {0, 10.0f, 5.0f, 5.0f, 2.0f},
                         {1, 1.0f, 0.0f, 0.0f, 8.0f}};
  m.grid.full_id.assign(4, 0);
  for (int i = 1; i <= 4; ++i) {
    const Cell& c = cells[i - 1];
    f.iwet[i] = c.wet;
    f.p[i] = grav * c.eta;
    f.u[i] = c.u;
    f.v[i] = c.v;
    f.h[i] = c.h;
    m.grid.full_id[i] = 100 + i;
  }
  ASSERT_EQ(m.grid.dxcell[4], 100.0f);
  const std::string base = "  WSE(   101)=  -1.5000, U(   102)= -0.750, V(   101)= -0.250";
  struct Case {
    SolutionScheme scheme;
    std::string line;
  };
  // Cell 4: 60 s * sqrt(9.81 * 8) / 100 m = 5.315.
  const std::vector<Case> cases = {{SolutionScheme::implicit, base},
                                   {SolutionScheme::explicit_, base + ", CR(   104)= 5.315"},
                                   {SolutionScheme::semi_implicit, base + ", CR(   104)= 5.315"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scheme));
    m.hydro.set.solution_scheme = c.scheme;
    hm.take_out();
    hydro_max_diag(m, 0);
    EXPECT_EQ(hm.take_out(), "");
    hydro_max_diag(m, 1);
    EXPECT_EQ(hm.take_out(), c.line + "\n");
    const HydroIterState& st = m.hydro.iter;
    EXPECT_EQ(st.diag_pmax, f.p[1]);
    EXPECT_EQ(st.diag_umax, -0.75f);
    EXPECT_EQ(st.diag_vmax, -0.25f);
    EXPECT_EQ(st.diag_max_cells, (std::array<int, 4>{101, 102, 101, 104}));
  }
  // Every cell dry: zeros, reported at cell 1.
  for (int i = 1; i <= 4; ++i) f.iwet[i] = 0;
  hydro_max_diag(m, 0);
  EXPECT_EQ(m.hydro.iter.diag_crmax, 0.0f);
  EXPECT_EQ(m.hydro.iter.diag_max_cells, (std::array<int, 4>{101, 101, 101, 101}));
}

}  // namespace
}  // namespace qel::test
