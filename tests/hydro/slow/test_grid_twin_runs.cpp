// Whole runs on telescoping grids and triangle meshes read from their files, each beside
// the Cartesian grid of the telescoping grid's fine cells: a channel in uniform flow at
// Manning's depth, a tide amplified at the closed end of a channel and a basin tilted by
// wind, and a still basin that must stay still. Where a coarse cell meets two fine ones
// the face centre lies level with the fine cell's centre, and a mesh's boundary cells
// reconstruct their faces to the ghosts; the runs must give what the Cartesian grid gives,
// within the accuracy of the analytic answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "open_run.h"
#include "shore_grids.h"

namespace qel::test {
namespace {

constexpr double kPi = 3.14159265358979;

// A channel of ncx x ncy coarse cells of dx x dy (m) whose coarse cells in columns i0..i1
// and rows j0..j1 (0-based) are refined into cells of dx/2 x dy/2, and the boundary ID file
// of its west (1) and east (2) cells. depth(x) in m, positive down. A patch that spans
// neither the length nor the width has refinement faces across the flow and along it.
struct TeleChannel {
  int ncx, ncy;
  double dx, dy;
  int i0, i1, j0, j1;
  bool refined(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
  std::string grid(const std::function<double(double)>& depth) const {
    return testsupport::telescoping_grid_text(ncx, ncy, dx, dy, [this](int i, int j) { return refined(i, j); },
                                              [&](double x, double) { return depth(x); });
  }
  std::string bid() const {
    const auto cells = testsupport::telescoping_cells(ncx, ncy, [this](int i, int j) { return refined(i, j); });
    std::vector<int> west, east;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].i0 == 0) west.push_back(static_cast<int>(c) + 1);
      if (cells[c].i0 + cells[c].n == 2 * ncx) east.push_back(static_cast<int>(c) + 1);
    }
    std::string s = "2\n";
    for (const auto* v : {&west, &east}) {
      s += std::to_string(v->size()) + "\n";
      for (int c : *v) s += std::to_string(c) + "\n";
    }
    return s;
  }
};

// The value of a field of the fine Cartesian grid (nx columns of fdx, rows of fdy) over the
// area of cell i of a telescoping grid: the mean of the Cartesian cells it covers.
double fine_mean(const GridRecord& tg, int i, int nx, double fdx, double fdy, const std::vector<double>& fine) {
  const int ia = static_cast<int>(std::floor((tg.x[i] - 0.5 * tg.dxcell[i]) / fdx + 0.5));
  const int ib = static_cast<int>(std::floor((tg.x[i] + 0.5 * tg.dxcell[i]) / fdx + 0.5));
  const int ja = static_cast<int>(std::floor((tg.y[i] - 0.5 * tg.dycell[i]) / fdy + 0.5));
  const int jb = static_cast<int>(std::floor((tg.y[i] + 0.5 * tg.dycell[i]) / fdy + 0.5));
  double s = 0.0;
  int n = 0;
  for (int j = ja; j < jb; ++j)
    for (int c = ia; c < ib; ++c, ++n) s += fine[static_cast<std::size_t>(c + nx * j)];
  return s / n;
}

// ---- a channel in uniform flow

// 10 km x 200 m; Manning 0.025 with 1 m^2/s is normal at 2 m depth on a slope of
// (q n / h^(5/3))^2. Coarse cells 500 m x 50 m, refined in the middle two fifths of the
// length and the middle half of the width; its Cartesian twin has 40 x 8 cells of
// 250 m x 25 m.
constexpr double kSlope = 6.2008e-5, kDepth = 2.0, kQ = 200.0, kLength = 10000.0;
double channel_bed(double x) { return kSlope * (kLength - x) - kDepth; }

struct ChannelResult {
  std::vector<double> depth, x;  // per active cell
  GridRecord grid;
  double qmin = 1e30, qmax = -1e30;  // discharge through the cross-sections between columns
  double vmax = 0.0;                 // largest cross-channel velocity, m/s
};

// The channel on the grid of `file` (its kind by its extension, text `grid`) with the
// strings of the boundary ID file `bid` (the mesh itself for a 2dm file), `width` m wide,
// forced by the discharge of normal flow at the west and its level at the east, where it
// is held at the ghost centres, `east_ghost` m beyond the end.
ChannelResult channel_run(const std::string& file, const std::string& grid, const std::string& bid, double width,
                          double east_ghost) {
  OpenRun r;
  const bool mesh = file.ends_with(".2dm");
  const std::string grid_card = file.ends_with(".tel") ? "TELESCOPING" : "GRID_FILE";
  r.write(file, grid);
  if (!mesh) r.write("chan.bid", bid);
  // A mesh's strings are its nodestrings.
  const std::string strings = mesh ? "NODESTRING " + file : std::string("CELLSTRING chan.bid");
  const double east_level = channel_bed(kLength + east_ghost) + kDepth;
  r.run(grid_card + " " + file + "\nHYDRO_TIMESTEP 60 s\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION_TERMS OFF\n"
        "DURATION_RAMP 1.0 hrs\nDURATION_RUN 12.0 hrs\nBOUNDARY_BEGIN\n" + strings +
        " 1\nFLUX_BEGIN\nFLUX_VALUE " + std::to_string(kQ / 200.0 * width) +
        " m^3/s\nFLUX_END\nBOUNDARY_END\nBOUNDARY_BEGIN\n" + strings + " 2\nWSE_BEGIN\nWSE_CONSTANT " +
        std::to_string(east_level) + "\nWSE_END\nBOUNDARY_END\n");
  ChannelResult res;
  const GridRecord& g = r.m.grid;
  res.grid = g;
  for (int i = 1; i <= g.ncells; ++i) {
    res.depth.push_back(level(r.m, i) - g.zb[i]);
    res.x.push_back(g.x[i]);
    res.vmax = std::max(res.vmax, std::fabs(static_cast<double>(r.m.hydro.flow.v[i])));
  }
  // On a rectangular grid every line x = const between two cells carries the discharge:
  // the fluxes of the east faces of the cells whose east side lies on it.
  for (double xl = 500.0; !mesh && xl < kLength - 1.0; xl += 500.0) {
    double q = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      if (std::fabs(g.x[i] + 0.5 * g.dxcell[i] - xl) > 1.0) continue;
      for (int k = 1; k <= g.ncface[i]; ++k)
        if (g.idirface(i, k) == 2) q += r.m.hydro.flow.flux(i, k);
    }
    res.qmin = std::min(res.qmin, q);
    res.qmax = std::max(res.qmax, q);
  }
  return res;
}

// Largest departure (m) from the normal depth a kilometre or more from the ends.
double depth_error(const ChannelResult& c) {
  double worst = 0.0;
  for (std::size_t k = 0; k < c.depth.size(); ++k)
    if (c.x[k] >= 1000.0 && c.x[k] <= kLength - 1000.0) worst = std::max(worst, std::fabs(c.depth[k] - kDepth));
  return worst;
}

TEST(TelescopingRuns, ChannelFlowsAtManningsDepthAsOnItsCartesianTwin) {
  const TeleChannel tc{20, 4, 500.0, 50.0, 6, 13, 1, 2};
  const ChannelResult tel =
      channel_run("chan.tel", tc.grid([](double x) { return -channel_bed(x); }), tc.bid(), 200.0, 0.5 * tc.dx);
  EXPECT_GT(tel.grid.ncells_joint, 0);
  const ChannelResult cart = channel_run(
      "chan.cart", testsupport::cart_grid_text(40, 8, 250.0, 25.0, [](int i, int) { return -channel_bed((i - 0.5) * 250.0); }),
      testsupport::west_east_bid(40, 8), 200.0, 125.0);
  // No cross-channel current: where the faces of a joint cell were taken to lie level with
  // the neighbour's centre, the fine cells along the patch drove one of 4 mm/s.
  EXPECT_LT(tel.vmax, 1e-4);
  EXPECT_NEAR(tel.qmin, kQ, 1e-4 * kQ);
  EXPECT_NEAR(tel.qmax, kQ, 1e-4 * kQ);
  // Normal depth a kilometre or more from the ends, on both grids, and the same depth on
  // both: 0.3 % of it.
  const double worst = depth_error(tel);
  double worst_twin = 0.0;
  for (std::size_t c = 0; c < tel.depth.size(); ++c) {
    if (tel.x[c] < 1000.0 || tel.x[c] > kLength - 1000.0) continue;
    const double twin = fine_mean(tel.grid, static_cast<int>(c) + 1, 40, 250.0, 25.0, cart.depth);
    worst_twin = std::max(worst_twin, std::fabs(tel.depth[c] - twin));
  }
  std::printf("channel: telescoping depth off by %.3g m, off its twin by %.3g m, v up to %.3g m/s (twin %.3g)\n", worst,
              worst_twin, tel.vmax, cart.vmax);
  EXPECT_LT(worst, 0.003 * kDepth);
  EXPECT_LT(worst_twin, 0.003 * kDepth);
}

TEST(MeshRuns, ChannelOfJitteredTrianglesFlowsAtManningsDepth) {
  // 10 km x 500 m in 80 x 4 squares of 125 m cut into triangles, the nodes inside moved by
  // up to a fifth of a side. The ghosts of the east cells lie a third of a side beyond the
  // end, as the triangles' centres lie a third of a side inside it.
  const std::string mesh =
      testsupport::jittered_triangles_2dm(80, 4, 125.0, 0.2, 20261219, [](double x, double) { return -channel_bed(x); }) +
      testsupport::west_east_nodestrings_2dm(80, 4);
  const ChannelResult tri = channel_run("chan.2dm", mesh, "", 500.0, 125.0 / 3.0);
  EXPECT_GT(tri.grid.ncells_poly, 0);
  std::printf("channel: triangles depth off by %.3g m\n", depth_error(tri));
  EXPECT_LT(depth_error(tri), 0.003 * kDepth);
}

// ---- a tide amplified at the closed end of a channel

// 50 km x 2 km, 10 m deep, closed at the east; a 12 h harmonic of 0.05 m at the west.
// Coarse cells of 1000 m x 500 m refined in the middle third of the length and the middle
// half of the width; the Cartesian twin has 100 x 8 cells of 500 m x 250 m.
constexpr double kTideH = 10.0, kTideAmp = 0.05, kTideLength = 50000.0, kSpeedDeg = 30.0;

// Amplitude at the east end over the last two of six periods, over the amplitude that linear
// theory gives there (the level held at the west ghost's centre, half a west cell outside).
double tide_gain_ratio(const std::string& grid_card, const std::string& grid, const std::string& bid, double west_dx,
                       int east_cell) {
  OpenRun r;
  const std::string file = grid_card == "TELESCOPING" ? "tide.tel" : "tide.cart";
  r.write(file, grid);
  r.write("tide.bid", bid);
  const double w = kSpeedDeg * kPi / 180.0;  // rad/h
  double a = 0.0, b = 0.0;
  int n = 0;
  r.probe = [&](Model& m) {
    const double t = m.hydro.time.time_d / 3600.0;
    if (t <= 48.0 + 1e-6) return;
    a += level(m, east_cell) * std::cos(w * t);
    b += level(m, east_cell) * std::sin(w * t);
    ++n;
  };
  r.run(grid_card + " " + file +
        "\nHYDRO_TIMESTEP 300 s\nDURATION_RAMP 12.0 hrs\nDURATION_RUN 72.0 hrs\n"
        "MANNINGS_N_CONSTANT 0.005\nUSE_ADVECTION_TERMS OFF\nUSE_WALL_FRICTION_TERMS OFF\n"
        "BOUNDARY_BEGIN\nCELLSTRING tide.bid 1\nHARMONIC_BEGIN\nHARMONIC 30.0 0.05 0.0\nHARMONIC_END\nBOUNDARY_END\n");
  EXPECT_EQ(n, 288);
  const double k = w / 3600.0 / std::sqrt(9.81 * kTideH);
  const double gain = 1.0 / std::cos(k * (kTideLength + 0.5 * west_dx));
  return std::hypot(a, b) * 2.0 / n / kTideAmp / gain;
}

TEST(TelescopingRuns, TideAmplifiesAtTheClosedEndAsOnItsCartesianTwin) {
  const TeleChannel tc{50, 4, 1000.0, 500.0, 17, 32, 1, 2};
  // The coarse cell at the east end of the second row.
  const auto cells = testsupport::telescoping_cells(50, 4, [&](int i, int j) { return tc.refined(i, j); });
  int east = 0;
  for (std::size_t c = 0; c < cells.size(); ++c)
    if (cells[c].i0 == 98 && cells[c].j0 == 2) east = static_cast<int>(c) + 1;
  const double tel = tide_gain_ratio("TELESCOPING", tc.grid([](double) { return kTideH; }), tc.bid(), tc.dx, east);
  const double cart = tide_gain_ratio("GRID_FILE", testsupport::cart_grid_text(100, 8, 500.0, 250.0, [](int, int) { return kTideH; }),
                                      testsupport::west_east_bid(100, 8), 500.0, 300);
  std::printf("tide: amplitude over theory %.5f telescoping, %.5f Cartesian\n", tel, cart);
  EXPECT_NEAR(tel, 1.0, 0.03);
  EXPECT_NEAR(tel, cart, 0.005 * cart);
}

// ---- a basin tilted by wind

// 10 km x 800 m, 5 m deep, a wind of 10 m/s from the west after a ramp of one hour, run to
// rest over twelve seiche periods: the surface slope is tau / (rho g h). Coarse cells of
// 400 m x 200 m refined in the middle third of the length and the middle half of the
// width; the Cartesian twin has 50 x 8 cells of 200 m x 100 m.
constexpr double kWindLength = 10000.0, kWindDepth = 5.0;

// tau / (rho g h) of a 10 m/s wind with the default drag.
double wind_theory() {
  const double cd = std::pow(0.4 / (14.56 - 2.0 * std::log(10.0)), 2.0);
  return 0.0012 * cd * 100.0 / (9.81 * kWindDepth);
}

// The slope on the grid of `file` (its kind by its extension) whose text is `grid`.
double wind_slope(const std::string& file, const std::string& grid) {
  OpenRun r;
  const std::string grid_card = file.ends_with(".tel") ? "TELESCOPING" : "GRID_FILE";
  r.write(file, grid);
  r.write("spd.xys", "XYS 1 2\n0 10 1000 10\n");
  r.write("dir.xys", "XYS 1 2\n0 270 1000 270\n");
  const double period = 2.0 * kWindLength / std::sqrt(9.81 * kWindDepth);
  r.run(grid_card + " " + file + "\nHYDRO_TIMESTEP 60 s\nDURATION_RAMP 1.0 hrs\nDURATION_RUN " +
        std::to_string(12.0 * period / 3600.0) + " hrs\nWIND_SPEED_CURVE " + r.path("spd.xys") +
        "\nWIND_DIRECTION_CURVE " + r.path("dir.xys") + "\n");
  // Least-squares slope of the level against x over the cells of the interior 80 %,
  // each cell weighted by its area.
  const GridRecord& g = r.m.grid;
  double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i = 1; i <= g.ncells; ++i) {
    const double x = g.x[i], a = g.areap[i];
    if (x < 0.1 * kWindLength || x > 0.9 * kWindLength) continue;
    const double y = level(r.m, i);
    sw += a;
    sx += a * x;
    sy += a * y;
    sxx += a * x * x;
    sxy += a * x * y;
  }
  return (sw * sxy - sx * sy) / (sw * sxx - sx * sx);
}

TEST(TelescopingRuns, WindTiltsTheBasinAsOnItsCartesianTwin) {
  const TeleChannel tc{25, 4, 400.0, 200.0, 8, 16, 1, 2};
  const double tel = wind_slope("basin.tel", tc.grid([](double) { return kWindDepth; }));
  const double cart = wind_slope("basin.cart", testsupport::cart_grid_text(50, 8, 200.0, 100.0, [](int, int) { return kWindDepth; }));
  std::printf("wind: slope over theory %.5f telescoping, %.5f Cartesian\n", tel / wind_theory(), cart / wind_theory());
  EXPECT_NEAR(tel, wind_theory(), 0.03 * wind_theory());
  EXPECT_NEAR(tel, cart, 0.03 * wind_theory());
}

// ---- a still basin

TEST(TelescopingRuns, StillBasinOverABumpyBedStaysStill) {
  // The wind basin's grid without wind, over a bed between 3 and 7 m deep that varies
  // across every joint: level and water at rest for twelve hours, to round-off.
  const TeleChannel tc{25, 4, 400.0, 200.0, 8, 16, 1, 2};
  OpenRun r;
  r.write("basin.tel", testsupport::telescoping_grid_text(
                           tc.ncx, tc.ncy, tc.dx, tc.dy, [&](int i, int j) { return tc.refined(i, j); },
                           [](double x, double y) { return 5.0 + 1.5 * std::sin(x / 700.0) + 0.5 * std::cos(y / 90.0); }));
  // A level of 0.37 m, not the datum, so that the pressures are not all zero.
  constexpr double kStill = 0.37;
  const auto cells = testsupport::telescoping_cells(tc.ncx, tc.ncy, [&](int i, int j) { return tc.refined(i, j); });
  write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", std::vector<float>(cells.size(), static_cast<float>(kStill)));
  WorkingFolder wf(r.dir.path());
  double umax = 0.0, dlev = 0.0;
  int steps = 0;
  r.probe = [&](Model& m) {
    for (int i = 1; i <= m.grid.ncells; ++i) {
      umax = std::max({umax, std::fabs(static_cast<double>(m.hydro.flow.u[i])),
                       std::fabs(static_cast<double>(m.hydro.flow.v[i]))});
      dlev = std::max(dlev, std::fabs(level(m, i) - kStill));
    }
    ++steps;
  };
  r.run("TELESCOPING basin.tel\nHYDRO_TIMESTEP 60 s\nDURATION_RAMP 1.0 hrs\nDURATION_RUN 12.0 hrs\n"
        "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n");
  EXPECT_GT(r.m.grid.ncells_joint, 0);
  EXPECT_GE(steps, 720);
  std::printf("still basin: speeds up to %.3g m/s, level up to %.3g m\n", umax, dlev);
  EXPECT_LT(umax, 1e-6);
  EXPECT_LT(dlev, 1e-6);
}

TEST(MeshRuns, WindTiltsABasinOfJitteredTrianglesAsTheorySays) {
  // 40 x 4 squares of 250 m cut into triangles, the nodes inside moved by up to a fifth of
  // a side.
  const double tri = wind_slope("basin.2dm", testsupport::jittered_triangles_2dm(40, 4, 250.0, 0.2, 20261218, kWindDepth));
  std::printf("wind: slope over theory %.5f on jittered triangles\n", tri / wind_theory());
  EXPECT_NEAR(tri, wind_theory(), 0.03 * wind_theory());
}

}  // namespace
}  // namespace qel::test
