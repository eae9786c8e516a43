// A lake at rest with a shoreline over many steps: a bumpy bed, an island standing out of
// the water and a beach rising through the water level along one side, on a triangle mesh,
// a telescoping grid and a stretched Cartesian grid, read from the files a user would give.
// Still water must stay still: speeds and level changes at round-off, without growth.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ftext.h"
#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "grid/grid.h"
#include "hydro_test_util.h"
#include "shore_grids.h"
#include "test_cart_grid.h"
#include "test_temp_dir.h"

namespace qel::test {
namespace {

enum class GridKind { triangles, telescoping, stretched };

void write_text(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

constexpr real kLevel = 0.37f;  // still-water level (m)

// Bed (m) on the basin of lx x ly (m): bumps around 2.5 m depth, an island standing 1.5 m
// above the water, and a beach along the east side rising from 2 m depth at 0.68 lx
// through the water level near 0.9 lx.
real bed_at(double x, double y, double lx, double ly) {
  const double base = -2.5 + 0.4 * std::sin(x / 97.0) * std::cos(y / 131.0) + 0.3 * std::sin((x + y) / 211.0);
  const double r = 0.13 * lx;
  const double xi = 0.36 * lx, yi = 0.54 * ly;
  const double r2 = ((x - xi) * (x - xi) + (y - yi) * (y - yi)) / (r * r);
  const double island = (kLevel + 1.5) - 4.5 * r2;
  const double beach = -2.0 + 3.0 * (x - 0.68 * lx) / (0.28 * lx);
  return static_cast<real>(std::max({base, island, beach}));
}

// The grid of `kind` on a basin of about 800 m x 750 m, read from its file (the stretched
// grid built from its widths), with the bed at the cell centres and behind every ghost the
// bed of the cell it closes.
void shore_grid(Model& m, GridKind kind, const testsupport::TestTempDir& dir) {
  GridRecord& g = m.grid;
  double lx = 800.0, ly = 750.0;
  if (kind == GridKind::triangles) {
    // Nodes of a 50 m lattice moved by up to a quarter of the spacing.
    const auto file = dir.path() / "lake.2dm";
    write_text(file, testsupport::jittered_triangles_2dm(16, 15, 50.0, 0.25, 20261216));
    g.igridtype = GridType::unstructured;
    g.grid_file = file.string();
    grid_read(m.diag, m.grid, m.run, m.out);
  } else if (kind == GridKind::telescoping) {
    // 80 m cells, refined to 40 m around the island and along the beach.
    const auto file = dir.path() / "lake.tel";
    write_text(file, testsupport::telescoping_grid_text(10, 9, 80.0, [](int i, int j) {
                 return (i >= 2 && i <= 5 && j >= 3 && j <= 6) || i >= 7;
               }));
    g.tele_file = file.string();
    grid_read(m.diag, m.grid, m.run, m.out);
    lx = 800.0;
    ly = 720.0;
  } else {
    // Column widths 40-72 m, row heights 35-62 m.
    const std::vector<float> dx = testsupport::stretched_widths(14, 40.0, 72.0);
    const std::vector<float> dy = testsupport::stretched_widths(15, 35.0, 62.0);
    g.igridtype = GridType::cartesian;
    set_cart_input(g, dx, dy);
    lx = g.coords_i[g.ncol];
    ly = g.coords_j[g.nrow];
    build_cart_grid(g, m.diag);
    grid_cart_geometry(g, m.diag);
  }
  for (int i = 1; i <= g.ncells; ++i) g.zb[i] = bed_at(g.x[i], g.y[i], lx, ly);
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > g.ncells) g.zb[nb] = g.zb[i];
    }
}

struct LakeRun {
  real umax = 0.0f;       // largest speed component over the run (m/s)
  real dlev = 0.0f;       // largest level change of a wet cell (m)
  real umax_mid = 0.0f;   // largest speed over the second sixth of the run
  real umax_last = 0.0f;  // and over its last sixth
  bool wet_state_kept = true;
  double volume_change = 0.0;  // relative
  int ndry = 0, npoly = 0, njoint = 0;
};

// The still lake of `kind`; with noise > 0 every wet level is moved by up to `noise` units
// in the last place (seeded), a disturbance at round-off.
LakeRun still_lake(GridKind kind, const std::string& cards, int nsteps, int noise = 0) {
  testsupport::TestTempDir dir;
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 30 s\n" + cards);
  Model& m = hm.m;
  shore_grid(m, kind, dir);
  flow_initialise(m);
  set_level(m, [](int) { return kLevel; });
  testsupport::SeededUniform rnd(7);
  for (int i = 1; noise > 0 && i <= m.grid.ncells; ++i) {
    const int shift = static_cast<int>(rnd.next() * (2 * noise + 1)) - noise;
    for (int q = 0; q < std::abs(shift); ++q)
      m.hydro.flow.p[i] = std::nextafter(m.hydro.flow.p[i], shift > 0 ? 100.0f : -100.0f);
  }
  flow_start(m);
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const std::vector<int> wet0(f.iwet.data(), f.iwet.data() + g.ncells);
  const double v0 = basin_volume(m);
  LakeRun r;
  r.npoly = g.ncells_poly;
  r.njoint = g.ncells_joint;
  for (int i = 1; i <= g.ncells; ++i) r.ndry += f.iwet[i] == 0;
  for (int s = 1; s <= nsteps; ++s) {
    flow_advance(m);
    hm.take_out();
    real us = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) {
      us = std::max({us, std::fabs(f.u[i]), std::fabs(f.v[i])});
      if (f.iwet[i] != wet0[static_cast<std::size_t>(i - 1)]) r.wet_state_kept = false;
      if (f.iwet[i] == 1) r.dlev = std::max(r.dlev, std::fabs(f.p[i] * m.hydro.set.gravinv - kLevel));
    }
    r.umax = std::max(r.umax, us);
    if (6 * s > nsteps && 6 * s <= 2 * nsteps) r.umax_mid = std::max(r.umax_mid, us);
    if (6 * s > 5 * nsteps) r.umax_last = std::max(r.umax_last, us);
  }
  r.volume_change = std::fabs(basin_volume(m) - v0) / v0;
  return r;
}

// Speeds below 1e-6 m/s and levels within 1e-6 m all through the run, and no growth: the
// last sixth of the run no livelier than its second sixth (beyond a margin at round-off).
void expect_still(const LakeRun& r) {
  EXPECT_GT(r.ndry, 0);  // the island and the beach are there
  EXPECT_TRUE(r.wet_state_kept);
  EXPECT_LT(r.umax, 1e-6f);
  EXPECT_LT(r.dlev, 1e-6f);
  EXPECT_LE(r.umax_last, 1.25f * r.umax_mid + 2e-8f);
  EXPECT_LT(r.volume_change, 1e-6);
}

const char* const kSchemes[] = {"", "TEMPORAL_SCHEME THREE-LEVEL\n"};

// Both temporal schemes, `nsteps` steps each, on a grid with the cell classes of its kind.
void still_under_both_schemes(GridKind kind, int nsteps) {
  for (const char* scheme : kSchemes) {
    SCOPED_TRACE(scheme);
    const LakeRun r = still_lake(kind, scheme, nsteps);
    if (kind == GridKind::triangles) {
      EXPECT_GT(r.npoly, 0);
    }
    if (kind == GridKind::telescoping) {
      EXPECT_GT(r.njoint, 0);
    }
    expect_still(r);
  }
}

TEST(HydroLakeShoreline, TrianglesStayStillUnderBothSchemes) { still_under_both_schemes(GridKind::triangles, 1200); }

TEST(HydroLakeShoreline, TelescopingGridStaysStillUnderBothSchemes) {
  still_under_both_schemes(GridKind::telescoping, 2000);
}

TEST(HydroLakeShoreline, StretchedGridStaysStillUnderBothSchemes) {
  still_under_both_schemes(GridKind::stretched, 3000);
}

TEST(HydroLakeShoreline, TrianglesKeepARoundOffDisturbanceAtRoundOff) {
  // Levels moved by up to two units in the last place: the walls and the shoreline must
  // not turn the disturbance into a current (it grew to 7e-4 m/s in 3000 steps where the
  // closed faces took the level extrapolated across them).
  for (const char* scheme : kSchemes) {
    SCOPED_TRACE(scheme);
    const LakeRun r = still_lake(GridKind::triangles, scheme, 1200, 2);
    EXPECT_TRUE(r.wet_state_kept);
    EXPECT_LT(r.umax, 3e-6f);
    EXPECT_LE(r.umax_last, 1.05f * r.umax_mid + 2e-8f);
    EXPECT_LT(r.volume_change, 1e-6);
  }
}

TEST(HydroLakeShoreline, TrianglesStayStillWithEverySolverThatRunsOnThem) {
  for (const char* scheme : kSchemes)
    for (const char* solver : {"BICGSTAB", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "HYBRID"}) {
      const std::string cards = std::string("MATRIX_SOLVER ") + solver + "\n" + scheme;
      SCOPED_TRACE(cards);
      expect_still(still_lake(GridKind::triangles, cards, 600));
    }
}

}  // namespace
}  // namespace qel::test
