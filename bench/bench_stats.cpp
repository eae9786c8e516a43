// Global statistics on generated grids: the grid-smoothness measure of the set-up on
// telescoping grids of 10^4 to 10^6 cells, and one step of the flow accumulation.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "records/model.h"
#include "output/output.h"
#include "output/statistics.h"

using namespace qel;

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A square of nside x nside coarse cells of 32 m; one cell in four refined once and one in
// sixteen twice, as telescoping grids refine along channels. No face neighbours.
void telescoping(GridRecord& g, int nside) {
  std::mt19937 rng(11);
  std::vector<float> xs, ys, sizes;
  auto leaf = [&](float x, float y, float s) {
    xs.push_back(x + s / 2);
    ys.push_back(y + s / 2);
    sizes.push_back(s);
  };
  for (int j = 0; j < nside; ++j)
    for (int i = 0; i < nside; ++i) {
      const float x = 32.0f * i, y = 32.0f * j;
      const unsigned r = rng() % 16;
      if (r == 0) {
        for (int q = 0; q < 16; ++q) leaf(x + 8.0f * (q % 4), y + 8.0f * (q / 4), 8.0f);
      } else if (r < 4) {
        for (int q = 0; q < 4; ++q) leaf(x + 16.0f * (q % 2), y + 16.0f * (q / 2), 16.0f);
      } else {
        leaf(x, y, 32.0f);
      }
    }
  const int n = static_cast<int>(xs.size());
  g.ncells = g.ncells_total = n;
  g.nmaxfaces = 4;
  g.x.assign(n, 0.0f);
  g.y.assign(n, 0.0f);
  g.areap.assign(n, 0.0f);
  g.dxcell.assign(n, 0.0f);
  g.dycell.assign(n, 0.0f);
  g.ncface.assign(n, 0);
  g.cell2cell.assign(n, 4, 0);
  for (int i = 1; i <= n; ++i) {
    const float s = sizes[static_cast<std::size_t>(i - 1)];
    g.x[i] = xs[static_cast<std::size_t>(i - 1)];
    g.y[i] = ys[static_cast<std::size_t>(i - 1)];
    g.areap[i] = s * s;
    g.dxcell[i] = g.dycell[i] = s;
  }
}

}  // namespace

int main() {
  std::printf("%10s %12s %14s\n", "cells", "smooth (s)", "step (ms)");
  for (int nside : {50, 160, 500}) {
    Model m;
    telescoping(m.grid, nside);
    const int n = m.grid.ncells_total;
    CellField<real> s(n, 0.0f);
    auto t0 = std::chrono::steady_clock::now();
    stat_grid_smooth_compute(m.grid, s);
    const double smooth = seconds_since(t0);

    // One flow-statistics step over every cell, all wet, with no period end.
    FlowState& f = m.hydro.flow;
    f.iwet.assign(n, 1);
    for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.uv, &f.h, &f.dpx, &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy,
                               &f.rsu, &f.rsv, &f.rsp})
      a->assign(n, 0.1f);
    m.hydro.time.timestep_base = 60.0;
    m.hydro.time.dt = 60.0f;
    m.out.coldstart = false;
    m.out.stat.flow.on = true;
    m.out.stat.flow.start = 0.0f;
    m.out.stat.flow.end = 6.0e7f;
    stat_init(m);
    const int steps = 20;
    t0 = std::chrono::steady_clock::now();
    for (int k = 1; k <= steps; ++k) {
      m.hydro.time.time_d = 60.0 * k;
      stat_update(m);
    }
    std::printf("%10d %12.3f %14.3f\n", m.grid.ncells, smooth, 1e3 * seconds_since(t0) / steps);
  }
  return 0;
}
