// Grid-to-grid coefficients benchmark: a Cartesian flow grid of about 10^5 cells of 20 m
// (316 x 316) turned by 30 degrees under a wave grid of 1000 x 1000 cells of 8 m that
// covers it and reaches beyond; builds the flow-to-wave and the wave-to-flow records on
// one core and prints the time of each direction and the kinds of records built.
//
//   bench_gridinterp [flow cells per side] [wave cells per side]   (default 316 1000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "core/diag.h"
#include "grid/cartesian.h"
#include "records/grid.h"
#include "spatial/gridinterp.h"

using namespace qel;

int main(int argc, char** argv) {
  const int nf = argc > 1 ? std::atoi(argv[1]) : 316;
  const int nw = argc > 2 ? std::atoi(argv[2]) : 1000;
  std::ostringstream quiet;
  DiagRecord d;
  d.con.out = &quiet;

  GridRecord g;
  g.ncol = g.nrow = nf;
  g.ncells_full = nf * nf;
  g.coords_i.assign(nf), g.coords_j.assign(nf);
  for (int i = 1; i <= nf; ++i) g.coords_i[i] = g.coords_j[i] = 20.0f * i;
  g.depth_full.assign(g.ncells_full, 5.0f);
  g.celltype_full.assign(g.ncells_full, 1);
  build_cart_grid(g, d);
  g.grid_xorigin = 4.0e5f, g.grid_yorigin = 3.0e6f, g.grid_angle = 30.0f;

  WaveGridGeom wg;
  wg.wave_ni = wg.wave_nj = nw;
  wg.wave_x0 = 4.0e5f - 2000.0f, wg.wave_y0 = 3.0e6f - 500.0f, wg.wave_angle = 0.0f;
  wg.wg_dx.assign(nw, 8.0f), wg.wg_dy.assign(nw, 8.0f);
  wg.wg_xc.assign(nw), wg.wg_yc.assign(nw);
  for (int i = 1; i <= nw; ++i) wg.wg_xc[i] = wg.wg_yc[i] = 8.0f * (i - 0.5f);
  std::vector<char> on(static_cast<std::size_t>(g.ncells) + 1, 0);

  using clk = std::chrono::steady_clock;
  FlowToWaveCoefs f2w;
  const auto t0 = clk::now();
  interp_coefs_flow_to_wave_rect(d, g, wg, 100.0f, on, f2w);
  const auto t1 = clk::now();
  WaveToFlowCoefs w2f;
  interp_coefs_wave_to_flow_rect(d, g, wg, 100.0f, w2f);
  const auto t2 = clk::now();

  long kinds[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 1; i <= nw; ++i)
    for (int j = 1; j <= nw; ++j) ++kinds[std::min(f2w.count(i, j), 4) + 1];
  std::printf("flow cells %d, wave cells %d\n", g.ncells, nw * nw);
  std::printf("flow to wave: %.2f s (records: %ld none, %ld extrapolated, %ld matching, %ld triangle, %ld bilinear)\n",
              std::chrono::duration<double>(t1 - t0).count(), kinds[0], kinds[1], kinds[2], kinds[4], kinds[5]);
  std::printf("wave to flow: %.2f s\n", std::chrono::duration<double>(t2 - t1).count());
  return 0;
}
