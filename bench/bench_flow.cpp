// Flow-model benchmark through the real start-up and step, one case per process so that
// its peak memory is its own.
//
// basin: a generated closed basin of n x n cells of 100 m, 10 m deep, with a gentle
//   initial slope of the water surface, default settings, 50 steps of 30 s.
// seiche: the first mode of a closed basin 10 km x 2 km, 10 m deep, level a cos(pi x / L),
//   no friction, advection or mixing; reports the period and the decay per period it
//   measured beside the speed, so that speed is never bought with accuracy.
//
// Both print simulated seconds per CPU second, cell-steps per second, outer iterations
// per step, solver iterations per solve and peak memory per cell, for each temporal scheme.
//
//   bench_flow                                  (basin 100 200 400, seiche 400 x 80 at 5 and 10 s)
//   bench_flow basin n ...
//   bench_flow open n ...        (the basin with a discharge of 0.1 m^2/s over its west side
//                                 and a water level of 0 m on its east side)
//   bench_flow waves n ...       (basin with constant waves of 1 m, 8 s, 30 degrees and steering
//                                 on: every step adapts the waves to the flow, one dispersion
//                                 solve per cell; the cost of that update alone is printed too)
//   bench_flow salinity n ...    (basin with salinity transport, 30 ppt in the western half and
//                                 10 in the eastern; the cost of the salinity step alone too)
//   bench_flow sediment n ...    (basin with sediment transport of one 0.2 mm class, 0.1 kg/m^3 in
//                                 suspension in the western half, 20 steps; the hydrodynamic and
//                                 the sediment step timed apart)
//   bench_flow wind n ...        (basin forced by a single met file of wind (10 m/s from the west)
//                                 and a pressure field falling 100 Pa across it, two snapshots an
//                                 hour apart on a 2 x 2 wind grid; the cost of the per-step
//                                 forcing update alone too)
//   bench_flow seiche nx ny dt periods amplitude [TWO-LEVEL|THREE-LEVEL] [card ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "met/forcing.h"
#include "records/model.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "waves/waves.h"

namespace fs = std::filesystem;
using namespace qel;

namespace {

constexpr double kPi = 3.14159265358979323846;

long peak_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + 1e-6 * static_cast<double>(u.ru_utime.tv_usec);
}

// A Cartesian text grid of nx x ny cells of dx x dy (m), every cell depth (m) deep.
void write_grid(const fs::path& file, int nx, int ny, double dx, double dy, double depth) {
  std::ofstream g(file);
  g << "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\n"
    << "GRID_NUMBER_CELLS_X " << nx << "\nGRID_NUMBER_CELLS_Y " << ny << "\n"
    << "GRID_RESOLUTION_X " << dx << " m\nGRID_RESOLUTION_Y " << dy << " m\n";
  g << "GRID_DEPTHS_BEGIN\n";
  for (long c = 0; c < static_cast<long>(nx) * ny; ++c) g << depth << '\n';
  g << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
  for (long c = 0; c < static_cast<long>(nx) * ny; ++c) g << "1\n";
  g << "GRID_ACTIVITY_END\n";
}

// Sets the level eta (m) of every cell, ghosts included, on every time level, as an
// initial-condition file does: the first step then starts from this state rather than
// from the still water that hydro_init left in the previous levels.
void set_levels(Model& m, const std::function<double(int)>& eta) {
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const bool three = f.p2.size() >= m.grid.ncells_total;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    const real p = s.grav * static_cast<real>(eta(i));
    const real h = std::max(s.hmin, p * s.gravinv - m.grid.zb[i]);
    f.p[i] = f.p1[i] = p;
    f.h[i] = f.h1[i] = h;
    if (three) {
      f.p2[i] = p;
      f.h2[i] = h;
    }
  }
}

// One case: a folder with the grid and card files, a model on a silent console.
struct Case {
  fs::path dir;
  Model m;
  std::ostringstream sink;
  std::istringstream none;
  FlowSteps steps = flow_steps_default();
  double hydro_cpu = 0.0, sed_cpu = 0.0;  ///< CPU seconds in the hydrodynamic and sediment steps
  long sed_iters = 0;                     ///< sediment iterations over all steps
  double sal_cpu = 0.0;                   ///< CPU seconds in the salinity steps of the run
  long sal_solves = 0, sal_iters = 0;     ///< salinity iterations and solver iterations of the run

  Case(int nx, int ny, double dx, double dy, double depth, const std::string& cards,
       std::function<double(const Model&, int)> eta) {
    dir = fs::temp_directory_path() / ("qel_bench_flow_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    write_grid(dir / "bench.cart", nx, ny, dx, dy, depth);
    std::ofstream(dir / "bench.qlcards") << "GRID_FILE bench.cart\n" << cards << "DURATION_RUN 1000 hrs\nEND_PARAMETERS\n";
    m.diag.con.out = &sink;
    m.diag.con.in = &none;
    m.run.card_file = (dir / "bench.qlcards").string();
    m.run.flow_path = dir.string() + "/";
    m.run.project_name = "bench";
    m.run.flow_given = true;
    m.run.run_mode = RunMode::flow_alone;
    // The initial level, set before the start-up computes the wet state.
    steps.initial_state.insert(steps.initial_state.begin(),
                               {"level", [eta](Model& mm) { set_levels(mm, [&](int i) { return eta(mm, i); }); }, {}});
  }
  ~Case() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void step() {
    flow_progress_report(m);
    const double t0 = cpu_seconds();
    steps.hydro_step(m);
    const double t1 = cpu_seconds();
    hydro_cpu += t1 - t0;
    if (m.sed.sedtrans) {
      sed_step(m);
      sed_cpu += cpu_seconds() - t1;
      sed_iters += m.sed.sed_iter;
    }
    if (m.sal.calc_salinity) {
      const double t2 = cpu_seconds();
      const long s0 = m.solver.eq_solve_total[5], i0 = m.solver.eq_iter_total[5];
      steps.sal_solve(m);
      sal_cpu += cpu_seconds() - t2;
      sal_solves += m.solver.eq_solve_total[5] - s0;
      sal_iters += m.solver.eq_iter_total[5] - i0;
    }
    flow_store_levels(m);
    sink.str("");
  }
};

const char* scheme_name(const Model& m) { return m.hydro.set.implicit_weight > 1e-4f ? "three-level" : "two-level"; }

// Solver iterations per solve since the last call.
struct SolveCount {
  long iters = 0, solves = 0;
  double per_solve(const Model& m) {
    const long di = m.solver.iter_total - iters, ds = m.solver.solve_total - solves;
    iters = m.solver.iter_total;
    solves = m.solver.solve_total;
    return ds > 0 ? static_cast<double>(di) / static_cast<double>(ds) : 0.0;
  }
};

int run_basin(int n, const std::string& scheme, bool waves, bool salinity, bool open = false, bool wind = false,
              bool sediment = false) {
  const int kSteps = sediment ? 20 : 50;
  constexpr double kCell = 100.0, kDepth = 10.0, kSlope = 0.02;
  const long rss0 = peak_rss_kb();
  const double width = n * kCell;
  const std::string wave_cards =
      waves ? "CONSTANT_WAVE_HEIGHT 1.0\nCONSTANT_WAVE_PERIOD 8\nCONSTANT_WAVE_DIRECTION 30 deg\n" : "";
  // Salinity: 30 ppt in the western half, 10 in the eastern, moved by the sloshing basin.
  const std::string sal_cards = salinity ? "CALC_SALINITY ON\n" : "";
  const std::string sed_cards = sediment ? "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n" : "";
  std::string bnd_cards;
  if (open) {
    bnd_cards = "BOUNDARY_BEGIN\nCELLSTRING bench.bid 1\nFLUX_BEGIN\nFLUX_VALUE " + std::to_string(0.1 * width) +
                " m^3/s\nFLUX_END\nBOUNDARY_END\n"
                "BOUNDARY_BEGIN\nCELLSTRING bench.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n"
                "DURATION_RAMP 0.1 hrs\n";
  }
  // Wind: a 2 x 2 wind grid reaching 1 km beyond the basin on every side.
  const std::string wind_cards =
      wind ? "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 2 2 " + std::to_string(width + 1000.0) +
                 " -1000 " + std::to_string(width + 2000.0) + " " + std::to_string(width + 2000.0) +
                 "\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n"
           : "";
  Case c(n, n, kCell, kCell, kDepth,
         "HYDRO_TIMESTEP 30 s\nTEMPORAL_SCHEME " + scheme + "\n" + wave_cards + sal_cards + sed_cards + bnd_cards + wind_cards,
         [width](const Model& m, int i) { return kSlope * (m.grid.x[i] / width - 0.5); });
  if (open) {
    // West column (string 1) and east column (string 2).
    std::ofstream b(c.dir / "bench.bid");
    b << "2\n" << n << "\n";
    for (int j = 0; j < n; ++j) b << 1 + static_cast<long>(j) * n << "\n";
    b << n << "\n";
    for (int j = 1; j <= n; ++j) b << static_cast<long>(j) * n << "\n";
  }
  if (wind) {
    std::ofstream met(c.dir / "met.txt");
    for (int snap = 0; snap < 2; ++snap)
      for (int node = 0; node < 4; ++node)
        met << 10.0 + snap << " 0 " << (node % 2 == 0 ? 101335.0 : 101235.0) << "\n";
  }
  c.m.steer.steer_on = waves;
  const auto t_init = std::chrono::steady_clock::now();
  flow_init(c.m, c.steps);
  const double init_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t_init).count();
  Model& m = c.m;
  if (salinity)
    for (int i = 1; i <= m.grid.ncells_total; ++i)
      m.sal.sal[i] = m.sal.sal1[i] = m.sal.sal2[i] = m.grid.x[i] < 0.5 * width ? 30.0f : 10.0f;
  // Sediment: 0.1 kg/m^3 in suspension in the western half, so that every step solves and
  // iterates (in still water a bed without sediment in suspension has nothing to solve).
  if (sediment)
    for (int i = 1; i <= m.grid.ncells_total; ++i)
      m.sed.Ctk(i, 1) = m.sed.Ctk1(i, 1) = m.grid.x[i] < 0.5 * width ? 0.1f : 0.0f;
  SolveCount sc;
  sc.per_solve(m);

  long iterations = 0;
  const double cpu0 = cpu_seconds();
  for (int s = 0; s < kSteps; ++s) {
    c.step();
    iterations += m.hydro.iter.hydro_iter;
  }
  const double cpu = cpu_seconds() - cpu0;
  const long rss1 = peak_rss_kb();
  // The basin must still move at the last step: a basin that came to rest (or never
  // started) would time a lake at rest.
  double umax = 0.0, lo = 1e30, hi = -1e30;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    umax = std::max(umax, static_cast<double>(std::fabs(m.hydro.flow.u[i])));
    const double e = m.hydro.flow.p[i] * m.hydro.set.gravinv;
    lo = std::min(lo, e);
    hi = std::max(hi, e);
  }
  const double cells = m.grid.ncells;
  std::printf("%s %4dx%-4d %-11s %8.0f cells  %5.1f sim s/CPU s  %9.3g cell-steps/s  %5.1f iter/step  "
              "%5.1f solver it/solve  %9.3g s/iter/cell  %6.2f KB/cell  last step: |u| %.2e m/s, level range "
              "%.2e m%s  (start-up %.2f s)\n",
              open ? "open " : "basin", n, n, scheme_name(m), cells, kSteps * m.hydro.time.dt / cpu, cells * kSteps / cpu,
              static_cast<double>(iterations) / kSteps, sc.per_solve(m),
              cpu / static_cast<double>(iterations) / cells, static_cast<double>(rss1 - rss0) / cells, umax, hi - lo,
              umax > 1e-4 ? "" : "  AT REST", init_s);
  if (waves) {
    const double w0 = cpu_seconds();
    for (int s = 0; s < kSteps; ++s) wave_forcing_update(m.waves, m.grid, m.hydro, m.sed.sedtrans);
    const double ws = cpu_seconds() - w0;
    std::printf("          wave forcing update alone: %.3g s/cell per step (%.2g %% of a step)\n", ws / kSteps / cells,
                100.0 * ws / cpu);
  }
  if (wind) {
    const double w0 = cpu_seconds();
    for (int s = 0; s < kSteps; ++s) met_step_forcing(m);
    const double ws = cpu_seconds() - w0;
    std::printf("          wind and pressure update alone: %.3g s/cell per step (%.2g %% of a step)\n",
                ws / kSteps / cells, 100.0 * ws / cpu);
  }
  if (sediment) {
    std::printf("          hydrodynamic step %.3g s/cell, sediment step %.3g s/cell per step (%.2g times the "
                "hydrodynamic step), %.1f sediment iterations/step\n",
                c.hydro_cpu / kSteps / cells, c.sed_cpu / kSteps / cells, c.sed_cpu / c.hydro_cpu,
                static_cast<double>(c.sed_iters) / kSteps);
  }
  if (salinity) {
    std::printf("          salinity steps of the run: %.3g s/cell per step (%.2g %% of a step), %.1f iterations and "
                "%.1f solver it/step\n",
                c.sal_cpu / kSteps / cells, 100.0 * c.sal_cpu / cpu, static_cast<double>(c.sal_solves) / kSteps,
                static_cast<double>(c.sal_iters) / kSteps);
    // The same step solved again from its own result: a salinity already converged.
    const long it0 = m.solver.iter_total;
    const double s0 = cpu_seconds();
    for (int s = 0; s < kSteps; ++s) {
      c.sink.str("");
      sal_solve(m);
    }
    const double ss = cpu_seconds() - s0;
    std::printf("          salinity step alone: %.3g s/cell per step (%.2g %% of a step), %.1f solver it/step\n",
                ss / kSteps / cells, 100.0 * ss / cpu, static_cast<double>(m.solver.iter_total - it0) / kSteps);
  }
  return 0;
}

int run_seiche(int nx, int ny, double dt, double periods, double amp, const std::string& scheme,
               const std::string& extra) {
  constexpr double L = 10000.0, B = 2000.0, depth = 10.0;
  const double period = 2.0 * L / std::sqrt(9.81 * depth);
  const long rss0 = peak_rss_kb();
  Case c(nx, ny, L / nx, B / ny, depth,
         "HYDRO_TIMESTEP " + std::to_string(dt) + " s\nTEMPORAL_SCHEME " + scheme +
             "\nADVECTION_SCHEME NONE\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\nTURBULENCE_MODEL CONSTANT\n" + extra,
         [amp, L](const Model& m, int i) {
           // Ghosts take the level of their cell: the nearest active cell across the wall.
           const double x = std::clamp(static_cast<double>(m.grid.x[i]), 0.5 * L / m.grid.ncol,
                                       L - 0.5 * L / m.grid.ncol);
           return amp * std::cos(kPi * x / L);
         });
  flow_init(c.m, c.steps);
  Model& m = c.m;
  SolveCount sc;
  sc.per_solve(m);
  const int probe = 1 + (ny / 2) * nx;  // west end, middle row
  auto level = [&]() { return static_cast<double>(m.hydro.flow.p[probe] * m.hydro.set.gravinv); };

  const int nsteps = static_cast<int>(std::lround(periods * period / dt));
  std::vector<double> t{0.0}, e{level()};
  long iterations = 0;
  const long long factors0 = m.solver.ilut_factor_total;
  const long long pit0 = m.solver.eq_iter_total[1], pso0 = m.solver.eq_solve_total[1];
  const long long uit0 = m.solver.eq_iter_total[2] + m.solver.eq_iter_total[3];
  const long long uso0 = m.solver.eq_solve_total[2] + m.solver.eq_solve_total[3];
  const long long pkr0 = m.solver.eq_krylov_total[1];
  const long long ukr0 = m.solver.eq_krylov_total[2] + m.solver.eq_krylov_total[3];
  const double cpu0 = cpu_seconds();
  for (int s = 0; s < nsteps; ++s) {
    c.step();
    iterations += m.hydro.iter.hydro_iter;
    t.push_back(m.hydro.time.time_d);
    e.push_back(level());
  }
  const double cpu = cpu_seconds() - cpu0;
  const long rss1 = peak_rss_kb();

  // Period from the zero crossings (linear interpolation), amplitude from the extremes
  // (parabola through the three samples around each).
  std::vector<double> cross;
  for (std::size_t j = 1; j < e.size(); ++j)
    if ((e[j - 1] > 0.0) != (e[j] > 0.0)) cross.push_back(t[j - 1] + (t[j] - t[j - 1]) * e[j - 1] / (e[j - 1] - e[j]));
  std::vector<double> peak_t{0.0}, peak_a{std::fabs(e[0])};
  for (std::size_t j = 1; j + 1 < e.size(); ++j) {
    const double a = std::fabs(e[j - 1]), b = std::fabs(e[j]), d = std::fabs(e[j + 1]);
    if (b >= a && b > d && std::fabs(e[j]) > 0.5 * amp) {
      const double den = a - 2.0 * b + d;
      const double off = den != 0.0 ? 0.5 * (a - d) / den : 0.0;
      peak_t.push_back(t[j] + off * dt);
      peak_a.push_back(b - 0.25 * (a - d) * off);
    }
  }
  double measured = 0.0, decay = 0.0;
  if (cross.size() >= 2)
    measured = 2.0 * (cross.back() - cross.front()) / static_cast<double>(cross.size() - 1);
  if (peak_a.size() >= 2) {
    const double np = (peak_t.back() - peak_t.front()) / period;  // periods between first and last peak
    decay = 1.0 - std::pow(peak_a.back() / peak_a.front(), 1.0 / np);
  }
  const double cells = m.grid.ncells;
  auto ratio = [](long long a, long long b) { return b > 0 ? static_cast<double>(a) / static_cast<double>(b) : 0.0; };
  const double p_it = ratio(m.solver.eq_iter_total[1] - pit0, m.solver.eq_solve_total[1] - pso0);
  const double uv_it = ratio(m.solver.eq_iter_total[2] + m.solver.eq_iter_total[3] - uit0,
                             m.solver.eq_solve_total[2] + m.solver.eq_solve_total[3] - uso0);
  const double p_kr = ratio(m.solver.eq_krylov_total[1] - pkr0, m.solver.eq_solve_total[1] - pso0);
  const double uv_kr = ratio(m.solver.eq_krylov_total[2] + m.solver.eq_krylov_total[3] - ukr0,
                             m.solver.eq_solve_total[2] + m.solver.eq_solve_total[3] - uso0);
  std::printf("seiche %4dx%-4d dt %5.2f s %-11s %4.0f steps/period  %7.4f%% period  %7.4f%% decay/period  "
              "%5.1f iter/step  %5.1f solver it/solve (pressure %.1f, U and V %.1f; Krylov steps %.2f, %.2f)  %4.1f factorisations/step  %6.1f sim s/CPU s  %9.3g cell-steps/s  "
              "%6.2f KB/cell\n",
              nx, ny, dt, scheme_name(m), period / dt, measured > 0.0 ? 100.0 * (measured / period - 1.0) : 0.0,
              100.0 * decay, static_cast<double>(iterations) / nsteps, sc.per_solve(m),
              p_it, uv_it, p_kr, uv_kr,
              static_cast<double>(m.solver.ilut_factor_total - factors0) / nsteps, nsteps * dt / cpu,
              cells * nsteps / cpu, static_cast<double>(rss1 - rss0) / cells);
  // A checksum of the final levels and velocities, bit for bit: a change meant to give the
  // same values must leave it unchanged.
  std::uint64_t sum = 1469598103934665603ULL;
  auto mix = [&sum](real v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    sum = (sum ^ b) * 1099511628211ULL;
  };
  for (int i = 1; i <= m.grid.ncells; ++i) {
    mix(m.hydro.flow.p[i]);
    mix(m.hydro.flow.u[i]);
    mix(m.hydro.flow.v[i]);
  }
  std::printf("          final levels and velocities: checksum %016llx\n", static_cast<unsigned long long>(sum));
  return 0;
}

// Runs fn in a child process; reports a failure.
void in_child(const std::string& label, const std::function<int()>& fn) {
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid == 0) {
    try {
      const int rc = fn();
      std::fflush(stdout);
      std::_Exit(rc);
    } catch (const RunStop& s) {
      std::fprintf(stderr, "run stopped (status %d)\n", s.status);
      std::_Exit(s.status == 0 ? 1 : s.status);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("%s failed (status %d)\n", label.c_str(), status);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  const bool all = a.empty();
  if (all || a[0] == "basin" || a[0] == "waves" || a[0] == "salinity" || a[0] == "open" || a[0] == "wind" ||
      a[0] == "sediment") {
    const bool waves = !all && a[0] == "waves";
    const bool salinity = !all && a[0] == "salinity";
    const bool open = !all && a[0] == "open";
    const bool wind = !all && a[0] == "wind";
    const bool sediment = !all && a[0] == "sediment";
    std::vector<int> sizes;
    for (std::size_t j = 1; j < a.size(); ++j) sizes.push_back(std::atoi(a[j].c_str()));
    if (sizes.empty()) sizes = {100, 200, 400};
    std::printf("%s basin, %d steps of 30 s, default settings%s, one core\n", open ? "open" : "closed",
                sediment ? 20 : 50,
                waves      ? ", constant waves with steering on"
                : salinity ? ", salinity transport on"
                : open     ? ", a flux string and a water-level string"
                : wind     ? ", wind and pressure from a single met file"
                : sediment ? ", sediment transport of one 0.2 mm class"
                           : "");
    for (int n : sizes)
      for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"})
        if (n >= 2)
          in_child("basin " + std::to_string(n), [=] { return run_basin(n, scheme, waves, salinity, open, wind, sediment); });
  }
  if (all) {
    std::printf("seiche 10 km x 2 km, 10 m deep, amplitude 0.01 m, one period, no friction, one core\n");
    for (double dt : {5.0, 10.0})
      for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"})
        in_child("seiche", [=] { return run_seiche(400, 80, dt, 1.05, 0.01, scheme, ""); });
  } else if (a[0] == "seiche") {
    if (a.size() < 6) {
      std::fprintf(stderr, "usage: bench_flow seiche nx ny dt periods amplitude [scheme] [card ...]\n");
      return 2;
    }
    const std::string scheme = a.size() > 6 ? a[6] : "THREE-LEVEL";
    std::string extra;
    for (std::size_t j = 7; j < a.size(); ++j) extra += a[j] + "\n";
    in_child("seiche", [&] {
      return run_seiche(std::atoi(a[1].c_str()), std::atoi(a[2].c_str()), std::atof(a[3].c_str()),
                        std::atof(a[4].c_str()), std::atof(a[5].c_str()), scheme, extra);
    });
  }
  return 0;
}
