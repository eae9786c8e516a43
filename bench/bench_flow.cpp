// Flow-model benchmark: a generated closed basin of n x n cells with a gentle initial
// slope of the water surface, default settings, 50 time steps through the real start-up
// and step. Prints cell-steps per second, outer iterations per step, time per outer
// iteration per cell and peak memory per cell. Each size runs in its own process so that
// its peak memory is its own.
//
//   bench_flow [n ...]        (default: 100 200 400)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/flow_driver.h"
#include "model/model.h"

namespace fs = std::filesystem;
using namespace qel;

namespace {

constexpr int kSteps = 50;
constexpr double kCell = 100.0;   // m
constexpr double kDepth = 10.0;   // m
constexpr double kSlope = 0.02;   // m of level difference across the basin

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void write_case(const fs::path& dir, int n) {
  std::ofstream g(dir / "bench.cart");
  g << "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\n"
    << "GRID_NUMBER_CELLS_X " << n << "\nGRID_NUMBER_CELLS_Y " << n << "\n"
    << "GRID_RESOLUTION_X " << kCell << " m\nGRID_RESOLUTION_Y " << kCell << " m\n";
  g << "GRID_DEPTHS_BEGIN\n";
  for (long c = 0; c < static_cast<long>(n) * n; ++c) g << kDepth << '\n';
  g << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (long c = 0; c < static_cast<long>(n) * n; ++c) g << "1\n";
  g << "GRID_ACTIVITY_END\n";
  std::ofstream c(dir / "bench.qlcards");
  c << "GRID_FILE bench.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 1000 hrs\nEND_PARAMETERS\n";
}

int run_size(int n) {
  const fs::path dir = fs::temp_directory_path() / ("qel_bench_flow_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  write_case(dir, n);
  const long rss0 = peak_rss_kb();

  Model m;
  std::ostringstream sink;
  std::istringstream none;
  m.diag.con.out = &sink;
  m.diag.con.in = &none;
  m.run.card_file = (dir / "bench.qlcards").string();
  m.run.flow_path = dir.string() + "/";
  m.run.project_name = "bench";
  m.run.flow_given = true;
  m.steer.run_mode = 2;

  FlowSteps steps = flow_steps_default();
  // The gentle slope of the water surface, set before the start-up computes the wet state.
  const double width = n * kCell;
  steps.initial_state.insert(steps.initial_state.begin(),
                             {"slope", [width](Model& mm) {
                                for (int i = 1; i <= mm.grid.ncells_total; ++i)
                                  mm.hydro.flow.p[i] = mm.hydro.set.grav *
                                                       static_cast<real>(kSlope * (mm.grid.x[i] / width - 0.5));
                              }, {}});
  const auto t_init = std::chrono::steady_clock::now();
  flow_init(m, steps);
  const double init_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_init).count();

  long iterations = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int s = 0; s < kSteps; ++s) {
    flow_progress_report(m);
    steps.hydro_step(m);
    iterations += m.hydro.iter.hydro_iter;
    flow_store_levels(m);
    sink.str("");
  }
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long rss1 = peak_rss_kb();
  const double cells = m.grid.ncells;
  std::printf("%4dx%-4d %9.0f cells  %10.3g cell-steps/s  %5.1f iter/step  %9.3g s/iter/cell  "
              "%6.2f KB/cell  (start-up %.2f s)\n",
              n, n, cells, cells * kSteps / secs, static_cast<double>(iterations) / kSteps,
              secs / static_cast<double>(iterations) / cells, static_cast<double>(rss1 - rss0) / cells,
              init_s);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int a = 1; a < argc; ++a) sizes.push_back(std::atoi(argv[a]));
  if (sizes.empty()) sizes = {100, 200, 400};
  std::printf("closed basin, %d steps of 30 s, default settings, one core\n", kSteps);
  std::fflush(stdout);
  for (int n : sizes) {
    if (n < 2) continue;
    const pid_t pid = ::fork();
    if (pid == 0) {
      try {
        const int rc = run_size(n);
        std::fflush(stdout);
        std::_Exit(rc);
      } catch (const RunStop& s) {
        std::fprintf(stderr, "run stopped (status %d)\n", s.status);
        std::_Exit(s.status);
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      std::printf("%4dx%-4d failed (status %d)\n", n, n, status);
    std::fflush(stdout);
  }
  return 0;
}
