// Benchmark of the linear solvers through solve_matrix: a pressure-like symmetric system
// and a momentum-like upwind system on generated Cartesian grids, every solver type.
//
// Usage: bench_solvers [max_cells] [seconds_per_case] [solver] [min_cells]
//   max_cells         largest grid to run (default 1000000: grids of 1e4, 1e5, 1e6 cells)
//   seconds_per_case  time budget of the repeated calls of one case (default 10)
//   solver            run only this solver (a MATRIX_SOLVER word, e.g. GMRES)
//   min_cells         smallest grid to run (default 0)
// Each case calls solve_matrix repeatedly, as the outer iterations of a time step do,
// until the incoming RMS residual has dropped by 1e-4 (near the single-precision floor of
// these systems) or the budget or 200 calls are used.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/grid.h"
#include "records/numerics.h"
#include "numerics/choices.h"
#include "numerics/solver.h"
#include "core/diag.h"

namespace {

using qel::CellField;
using qel::FaceField;
using qel::real;

// nx x ny Cartesian grid, cells numbered row by row (east fastest), faces 1 N, 2 E,
// 3 S, 4 W, one ghost cell behind every boundary face.
qel::GridRecord cartesian(int nx, int ny) {
  qel::GridRecord g;
  const int n = nx * ny;
  const int nghost = 2 * nx + 2 * ny;
  g.ncells = n;
  g.ncells_total = n + nghost;
  g.ncells_simple = n;
  g.nmaxfaces = 4;
  g.ncol = nx;
  g.nrow = ny;
  g.ncface.assign(g.ncells_total, 4);
  g.cell2cell.assign(g.ncells_total, 4, 0);
  g.x.assign(g.ncells_total, 0.0f);
  g.y.assign(g.ncells_total, 0.0f);
  int ghost = n;
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) {
      const int c = (j - 1) * nx + i;
      g.x[c] = static_cast<real>(i) - 0.5f;
      g.y[c] = static_cast<real>(j) - 0.5f;
      g.cell2cell(c, 1) = j < ny ? c + nx : ++ghost;
      g.cell2cell(c, 2) = i < nx ? c + 1 : ++ghost;
      g.cell2cell(c, 3) = j > 1 ? c - nx : ++ghost;
      g.cell2cell(c, 4) = i > 1 ? c - 1 : ++ghost;
    }
  return g;
}

struct System {
  FaceField<real> acoef;
  CellField<real> su, sp, phi, residual;
  CellField<int> iwet;
};

// Face offsets of faces 1..4 as (dx, dy) from the cell centre, unit cells.
constexpr real fdx[4] = {0.0f, 0.5f, 0.0f, -0.5f};
constexpr real fdy[4] = {0.5f, 0.0f, -0.5f, 0.0f};

// Pressure-like: symmetric face coefficients from a smooth depth, closed boundaries
// except the west side (open, fixed value 0), a small storage sink and a smooth source.
System pressure_system(const qel::GridRecord& g) {
  System s;
  const int n = g.ncells, nt = g.ncells_total;
  const real lx = static_cast<real>(g.ncol), ly = static_cast<real>(g.nrow);
  s.acoef.assign(nt, 4, 0.0f);
  s.su.assign(nt, 0.0f);
  s.sp.assign(nt, 0.0f);
  s.phi.assign(nt, 0.0f);
  s.residual.assign(nt, 0.0f);
  s.iwet.assign(nt, 1);
  for (int c = 1; c <= n; ++c) {
    for (int k = 1; k <= 4; ++k) {
      const real xf = g.x[c] + fdx[k - 1], yf = g.y[c] + fdy[k - 1];
      const real depth = 1.0f + 0.5f * std::sin(6.0f * xf / lx) * std::cos(4.0f * yf / ly);
      const bool ghost = g.cell2cell(c, k) > n;
      s.acoef(c, k) = (ghost && k != 4) ? 0.0f : depth;
    }
    s.sp[c] = -1e-3f;
    s.su[c] = 1e-3f * std::sin(3.0f * g.x[c] / lx) * std::sin(5.0f * g.y[c] / ly);
  }
  return s;
}

// Momentum-like: upwind convection by a rotating current plus diffusion, a time-term
// sink and a source; open boundaries carry the value 0.
System momentum_system(const qel::GridRecord& g) {
  System s;
  const int n = g.ncells, nt = g.ncells_total;
  const real xc = 0.5f * static_cast<real>(g.ncol), yc = 0.5f * static_cast<real>(g.nrow);
  const real scale = 1.0f / std::max(xc, yc);
  s.acoef.assign(nt, 4, 0.0f);
  s.su.assign(nt, 0.0f);
  s.sp.assign(nt, 0.0f);
  s.phi.assign(nt, 0.0f);
  s.residual.assign(nt, 0.0f);
  s.iwet.assign(nt, 1);
  const real nxk[4] = {0.0f, 1.0f, 0.0f, -1.0f}, nyk[4] = {1.0f, 0.0f, -1.0f, 0.0f};
  for (int c = 1; c <= n; ++c) {
    for (int k = 1; k <= 4; ++k) {
      const real xf = g.x[c] + fdx[k - 1], yf = g.y[c] + fdy[k - 1];
      const real u = -(yf - yc) * scale * 2.0f, v = (xf - xc) * scale * 2.0f;
      const real fout = u * nxk[k - 1] + v * nyk[k - 1];
      s.acoef(c, k) = 0.05f + std::max(-fout, 0.0f);
    }
    s.sp[c] = -0.5f;
    s.su[c] = std::cos(3.0f * g.x[c] * scale) * std::sin(2.0f * g.y[c] * scale);
  }
  return s;
}

// Iteration counts the hydrodynamic set-up gives each solver (equations 1 and 2).
void default_iters(qel::SolverRecord& s) {
  static const int table[9][2] = {{40, 10}, {100, 30}, {80, 20}, {15, 5}, {20, 5},
                                  {20, 5},  {30, 7},   {30, 7},  {30, 7}};
  const int t = static_cast<int>(s.solver_type);
  for (int e = 1; e <= 5; ++e) {
    const int v = table[t][e == 1 ? 0 : 1];
    s.solver_iters[e] = v;
    s.solver_iters_base[e] = v;
  }
}

double peak_rss_mb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;  // kB on Linux
}

void run_case(const qel::GridRecord& g, const System& base, int eq, qel::SolverType type,
              double budget_s) {
  using clock = std::chrono::steady_clock;
  qel::DiagRecord d;
  qel::SolverRecord s;
  qel::solver_default(s);
  s.solver_type = type;
  qel::solver_init(s, g, d);
  default_iters(s);
  System sys = base;
  const CellField<real> su0 = base.su;

  double t_first = 0.0, t_rest = 0.0;
  long long iters = 0;
  int calls = 0, calls_1e3 = 0;
  real rms0 = 0.0f, rms = 0.0f;
  const auto start = clock::now();
  for (;;) {
    std::copy(su0.begin(), su0.end(), sys.su.begin());  // the caller reassembles su
    const auto t0 = clock::now();
    qel::solve_matrix(s, g, sys.iwet, d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
    const double dt = std::chrono::duration<double>(clock::now() - t0).count();
    rms = s.solver_rms[eq];
    if (calls == 0) {
      rms0 = rms;
      t_first = dt;
    } else {
      t_rest += dt;
      if (calls_1e3 == 0 && rms <= 1e-3f * rms0) calls_1e3 = calls;
    }
    iters += s.iters_done;
    ++calls;
    const double used = std::chrono::duration<double>(clock::now() - start).count();
    if (rms <= 1e-4f * rms0 || calls >= 200 || used > budget_s) break;
  }
  const double avg = calls > 1 ? t_rest / static_cast<double>(calls - 1) : t_first;
  std::printf("%9d %-9s %-17s %10.3f %10.3f %8.1f %8.1f %6d %8s %10.2e %9.1f %9.1f\n", g.ncells,
              eq == 1 ? "pressure" : "momentum",
              std::string(choice_label(qel::solver_types, type)).c_str(), 1e3 * t_first,
              1e3 * avg, 1e9 * avg / g.ncells, static_cast<double>(iters) / calls, calls,
              calls_1e3 > 0 ? std::to_string(calls_1e3).c_str() : "-", rms / rms0,
              static_cast<double>(qel::solver_storage_bytes(s)) / (1024.0 * 1024.0), peak_rss_mb());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const long max_cells = argc > 1 ? std::atol(argv[1]) : 1000000;
  const double budget = argc > 2 ? std::atof(argv[2]) : 10.0;
  const int only = argc > 3 ? qel::solver_find_name(argv[3]) : -1;
  const long min_cells = argc > 4 ? std::atol(argv[4]) : 0;
  if (argc > 3 && only < 0) {
    std::fprintf(stderr, "bench_solvers: unknown solver %s\n", argv[3]);
    return 2;
  }
  const qel::SolverType types[] = {
      qel::SolverType::gauss_seidel, qel::SolverType::gauss_seidel_sor, qel::SolverType::bicgstab,
      qel::SolverType::gmres,        qel::SolverType::hybrid,           qel::SolverType::sip,
      qel::SolverType::iccg,         qel::SolverType::iccgstab};
  std::printf("Linear solvers through solve_matrix (32-bit reals, one thread)\n");
  std::printf("first = first call (sizes the work space); per call = mean of the later calls;\n"
              "iters = mean iterations per call as the solver counts its limit; to1e-3 = calls\n"
              "until the incoming RMS fell by 1e-3; final = last RMS / first RMS;\n"
              "solverMB = solver work space; peakMB = process peak RSS so far.\n\n");
  std::printf("%9s %-9s %-17s %10s %10s %8s %8s %6s %8s %10s %9s %9s\n", "cells", "system", "solver",
              "first ms", "per call", "ns/cell", "iters", "calls", "to1e-3", "final", "solverMB",
              "peakMB");
  const int sides[][2] = {{100, 100}, {316, 316}, {1000, 1000}};
  for (const auto& sd : sides) {
    if (static_cast<long>(sd[0]) * sd[1] > max_cells) break;
    if (static_cast<long>(sd[0]) * sd[1] < min_cells) continue;
    const qel::GridRecord g = cartesian(sd[0], sd[1]);
    for (int eq : {1, 2}) {
      const System sys = eq == 1 ? pressure_system(g) : momentum_system(g);
      for (qel::SolverType t : types)
        if (only < 0 || static_cast<int>(t) == only) run_case(g, sys, eq, t, budget);
    }
  }
  return 0;
}
