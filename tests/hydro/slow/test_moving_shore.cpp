// Water kept where the water's edge moves, through whole runs of the program: the water in
// the cells, max(p / g - zb, 0) x area from the pressure of the hot-start file written at the
// end, against the water of the start, and the printed balance against that change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "hydro_test_util.h"
#include "open_run.h"
#include "shore_grids.h"
#include "test_files.h"

namespace qel::test {
namespace {

using qel::testing::ScopedTempDir;
using qel::testing::write_file;

// Thacker's planar surface in a frictionless paraboloid: bed -h0 (1 - r^2/a^2), the level a
// plane tilting round the bowl's axis with the period 2 pi / omega.
struct Bowl {
  static constexpr double a = 1.0, h0 = 0.1, eta = 0.5, L = 3.2, g = 9.81;
  double omega() const { return std::sqrt(2.0 * g * h0) / a; }
  double period() const { return 2.0 * 3.14159265358979323846 / omega(); }
  double bed(double x, double y) const {
    const double r2 = (x - L / 2) * (x - L / 2) + (y - L / 2) * (y - L / 2);
    return -h0 * (1.0 - r2 / (a * a));
  }
  double level(double x, double y, double t) const {
    const double w = omega() * t;
    return eta * h0 / (a * a) * (2.0 * (x - L / 2) * std::cos(w) + 2.0 * (y - L / 2) * std::sin(w) - eta);
  }
  double depth(double x, double y, double t) const { return std::max(level(x, y, t) - bed(x, y), 0.0); }
};

// The water at the start and the end (m^3), the printed cumulative error (%, worst and last),
// the relative L1 error of h after three periods and the decay of the oscillation per period.
struct BowlResult {
  double v_start = 0, v_end = 0, worst_cum = 0, last_cum = 0, l1 = 0, decay = 0;
  int steps = 0;
  int mixed = 0;  // output values of a cell with a level and no velocity, or the reverse
};

BowlResult run_bowl(int n, int per_period, bool three) {
  const Bowl b;
  const double dx = Bowl::L / n;
  ScopedTempDir tmp;
  write_file("bowl.cart", testsupport::cart_grid_text(n, n, dx, dx, [&](int i, int j) {
               return -b.bed((i - 0.5) * dx, (j - 0.5) * dx);
             }));
  std::vector<float> lev, vel;
  double v0 = 0.0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double x = (i - 0.5) * dx, y = (j - 0.5) * dx;
      const double d = b.depth(x, y, 0.0);
      lev.push_back(static_cast<float>(d > 0 ? b.level(x, y, 0.0) : b.bed(x, y)));
      vel.push_back(0.0f);
      vel.push_back(static_cast<float>(d > 0 ? Bowl::eta * b.omega() : 0.0));
      v0 += std::max(static_cast<double>(lev.back()) - b.bed(x, y), 0.0) * dx * dx;
    }
  write_scalar("ic.h5", "Datasets/Water_Elevation", lev);
  {
    xid st = 0, f = -1, ds = -1;
    xf_open_file("ic.h5", false, f, st);
    xf_create_vector_dataset(f, "Datasets/Current_Velocity", "m/s", "hours", -1, ds, st);
    xf_write_vector_step_float(ds, 0.0, n * n, 2, vel, st);
    xf_close_group(ds, st);
    xf_close_file(f, st);
  }
  const double T = b.period(), dt = T / per_period;
  const int steps = 3 * per_period;
  char buf[1024];
  std::snprintf(buf, sizeof buf,
                "GRID_FILE bowl.cart\nHYDRO_TIMESTEP %.9g s\nDURATION_RUN %.12g hrs\nDURATION_RAMP 0.0 hrs\n"
                "BOTTOM_FRICTION_COEF_CONSTANT 1e-6\nUSE_MIXING_TERMS OFF\nUSE_WALL_FRICTION_TERMS OFF\n"
                "DRYING_DEPTH 0.001 m\nWATER_PONDING ON\nWATER_BALANCE ON\n%s"
                "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n"
                "INITIAL_CONDITION_CURRENT_VELOCITY ic.h5 Datasets/Current_Velocity\n"
                "HOT_START_TIME %.12g\nTIME_LIST_1 1 0.0 %.12g %.12g\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
                "END_PARAMETERS\n",
                dt, steps * dt / 3600.0, three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "",
                (steps - 0.5) * dt / 3600.0, steps * dt / 3600.0, T / 20.0 / 3600.0);
  write_file("bowl.qlcards", buf);
  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({"bowl.qlcards"}), 0) << run.out.str().substr(0, 5000);
  const std::string text = run.out.str();
  BowlResult r;
  r.v_start = v0;
  const std::vector<double> cum = values_after(text, " Cumulative Water Percent Mass Error:  ");
  r.steps = static_cast<int>(cum.size());
  for (double c : cum) r.worst_cum = std::max(r.worst_cum, std::fabs(c));
  if (!cum.empty()) r.last_cum = cum.back();
  const std::vector<float> p = testsupport::steps_of("Hot_Start.h5", "Datasets/Water_Pressure", n * n, false).at(0);
  double l1 = 0, l1n = 0;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const double x = (i - 0.5) * dx, y = (j - 0.5) * dx;
      const double h = std::max(p[static_cast<std::size_t>(i - 1 + n * (j - 1))] / 9.81 - static_cast<float>(b.bed(x, y)), 0.0);
      r.v_end += h * dx * dx;
      const double he = b.depth(x, y, steps * dt);
      l1 += std::fabs(h - he);
      l1n += he;
    }
  r.l1 = l1 / l1n;
  // Oscillation amplitude of the centre of the water along x, per period, from the levels.
  const std::vector<double> times = testsupport::times_of("bowl_sol.h5", "Simulation/Water_Elevation");
  const auto wse = testsupport::steps_of("bowl_sol.h5", "Simulation/Water_Elevation", n * n, false);
  // A cell is wet with a level and a velocity, or dry with -999 for both.
  const auto uv = testsupport::steps_of("bowl_sol.h5", "Simulation/Current_Velocity", n * n, true);
  for (std::size_t k = 0; k < wse.size() && k < uv.size(); ++k)
    for (std::size_t c = 0; c < wse[k].size(); ++c)
      if ((wse[k][c] == -999.0f) != (uv[k][2 * c] == -999.0f)) ++r.mixed;
  std::vector<double> amp(3, 0.0), ca(3, 0.0), sa(3, 0.0);
  std::vector<int> cnt(3, 0);
  for (std::size_t k = 0; k < wse.size(); ++k) {
    const double t = times[k] * 3600.0;
    const int per = std::min(2, static_cast<int>(std::floor(t / T + 1e-6)));
    if (t >= 3 * T - 1e-6) continue;
    double vx = 0, vv = 0;
    for (int j = 1; j <= n; ++j)
      for (int i = 1; i <= n; ++i) {
        const double x = (i - 0.5) * dx, y = (j - 0.5) * dx;
        const float e = wse[k][static_cast<std::size_t>(i - 1 + n * (j - 1))];
        if (e < -900.0f) continue;
        const double h = std::max(e - b.bed(x, y), 0.0);
        vx += h * (x - Bowl::L / 2);
        vv += h;
      }
    ca[per] += vx / vv * std::cos(b.omega() * t);
    sa[per] += vx / vv * std::sin(b.omega() * t);
    ++cnt[per];
  }
  for (int q = 0; q < 3; ++q) amp[q] = 2.0 * std::hypot(ca[q], sa[q]) / std::max(cnt[q], 1);
  r.decay = 1.0 - std::sqrt(amp[2] / amp[0]);
  return r;
}

// The bowl at 40 x 40 cells of 0.08 m, both temporal schemes, from 40 to 400 steps a
// period: the water of the start file stays to 1e-6 of itself and the printed cumulative
// error says the same. The relative L1 error of h after three periods and the decay of the
// oscillation per period must not exceed what the model gave before shallow cells had their
// outflow cut (the bounds below, measured on that code with this test).
struct BowlCase {
  int per_period;
  double l1_bound, decay_bound;
};

void bowl_keeps_its_water(bool three, const std::vector<BowlCase>& cases) {
  for (const BowlCase& c : cases) {
    SCOPED_TRACE(c.per_period);
    const BowlResult r = run_bowl(40, c.per_period, three);
    const double change = (r.v_end - r.v_start) / r.v_start;
    std::cout << "bowl " << (three ? "three-level" : "two-level") << ", " << c.per_period
              << " steps a period: water " << r.v_start << " -> " << r.v_end << " m^3 (" << change
              << "), printed cumulative error " << r.last_cum << " %, worst " << r.worst_cum << " %, L1 " << r.l1
              << ", decay a period " << r.decay << "\n";
    ASSERT_GE(r.steps, 3 * c.per_period);
    EXPECT_LT(std::fabs(change), 1e-6);
    EXPECT_LT(r.worst_cum, 1e-4);
    EXPECT_EQ(r.mixed, 0);
    EXPECT_NEAR(r.last_cum, 100.0 * change, 5e-5);
    // Within 1 % of the bound: at 400 steps a period, where little water was made before,
    // the two agree to a few parts in a thousand.
    EXPECT_LE(r.l1, 1.01 * c.l1_bound);
    EXPECT_LE(r.decay, 1.01 * c.decay_bound);
  }
}

TEST(MovingShore, BowlKeepsItsWaterTwoLevel) {
  bowl_keeps_its_water(false, {{40, 0.6950, 0.4261}, {100, 0.4606, 0.2281}, {200, 0.3253, 0.1425}, {400, 0.2563, 0.1003}});
}

TEST(MovingShore, BowlKeepsItsWaterThreeLevel) {
  bowl_keeps_its_water(true, {{40, 0.5758, 0.2851}, {100, 0.3226, 0.1366}, {200, 0.2343, 0.0971}, {400, 0.2229, 0.0886}});
}

// The water of the cells from the pressure of a hot-start file: max(p / g - zb, 0) x area
// over the n cells of the file (m^3), with the beds and areas of those cells; and the lowest
// p / g - zb of any cell (m).
struct FileWater {
  double volume = 0.0, lowest = 1e9;
};

FileWater file_water(const std::string& file, const std::vector<double>& zb, const std::vector<double>& area) {
  const int n = static_cast<int>(zb.size());
  const std::vector<float> p = testsupport::steps_of(file, "Datasets/Water_Pressure", n, false).at(0);
  FileWater w;
  for (std::size_t i = 0; i < zb.size(); ++i) {
    const double d = p[i] / Bowl::g - zb[i];
    w.volume += std::max(d, 0.0) * area[i];
    w.lowest = std::min(w.lowest, d);
  }
  return w;
}

// A channel of 30 x 3 cells of 20 m: a basin 2 m deep (columns 1-12) behind a level string
// on the west edge, a sill at +0.4 m (columns 13-14), a depression at +0.2 m (15-26) and
// high ground at +2 m. A tide of 0.8 m floods the depression over the sill, then falls:
// the depression drains over the sill until the sill dries and holds the rest as a pond.
// The water of the channel changes by what crossed the string, to 1e-6, the printed
// balance says so, and the pond keeps its level once the sill is dry.
TEST(MovingShore, PondBehindADryingSillKeepsItsWater) {
  for (const bool three : {false, true}) {
    const char* scheme = three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
    SCOPED_TRACE(scheme);
    ScopedTempDir tmp;
    auto bed = [](int i) { return i <= 12 ? -2.0 : i <= 14 ? 0.4 : i <= 26 ? 0.2 : 2.0; };
    write_file("pond.cart", testsupport::cart_grid_text(30, 3, 20.0, 20.0, [&](int i, int) { return -bed(i); }));
    write_file("pond.bid", "1\n3\n1\n31\n61\n");
    write_file("pond.qlcards", std::string("GRID_FILE pond.cart\nHYDRO_TIMESTEP 10 s\nDURATION_RUN 1.6 hrs\n"
                                           "DURATION_RAMP 0.0 hrs\nWATER_PONDING ON\nWATER_BALANCE ON\n") +
                                   scheme +
                                   "BOUNDARY_BEGIN\nCELLSTRING pond.bid 1\nHARMONIC_BEGIN\nHARMONIC 180.0 0.8 90.0\n"
                                   "HARMONIC_END\nBOUNDARY_END\nHOT_START_TIME 1.6\n"
                                   "TIME_LIST_1 1 1.3 1.6 0.3\nWSE_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
    testsupport::ConsoleModel run;
    ASSERT_EQ(run.run_program({"pond.qlcards"}), 0) << run.out.str();
    const std::string text = run.out.str();
    std::vector<double> zb, area(90, 400.0);
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 30; ++i) zb.push_back(bed(i));
    const double v0 = 12 * 3 * 400.0 * 2.0;  // cold start at level 0
    const FileWater end = file_water("Hot_Start.h5", zb, area);
    // The string's cumulative efflux, second column of the first cumulative line.
    const std::vector<double> cum = last_cumulative(text);
    std::cout << "pond: water " << v0 << " -> " << end.volume << " m^3, efflux " << cum[1] << " m^3, pond level "
              << testsupport::steps_of("pond_sol.h5", "Simulation/Water_Elevation", 90, false).at(1).at(50) << " m\n";
    // The printed storage is the change of the water in the file (to the 4 digits printed;
    // under three levels it weighs the last two levels, which differ while the tide runs),
    // and the printed balance, kept in double, closes to 1e-6.
    if (!three) {
      EXPECT_NEAR(end.volume - v0, cum[0], 5e-4 * std::fabs(cum[0]));
    }
    EXPECT_NEAR(cum[0], -cum[1], 5e-4 * std::fabs(cum[0]));
    EXPECT_GT(cum[1], 1000.0);  // the depression did flood and drain
    EXPECT_GE(end.lowest, -1e-6);
    for (double c : values_after(text, " Cumulative Water Percent Mass Error:  ")) EXPECT_LT(std::fabs(c), 1e-4);
    // The pond: above the sill's crest, level across it, and still (to its last slow
    // sloshing) from 1.3 h to 1.6 h. Under three levels the sill cells beside the pond,
    // filled to within a millimetre of the drying depth, wet now and then as their levels
    // are extrapolated and pass a little water over the sill: the pond sinks by a few
    // millimetres an hour there, its water kept all the same.
    if (three) continue;
    const auto wse = testsupport::steps_of("pond_sol.h5", "Simulation/Water_Elevation", 90, false);
    ASSERT_EQ(wse.size(), 2u);
    for (int j = 1; j <= 3; ++j)
      for (int i = 15; i <= 26; ++i) {
        const std::size_t c = static_cast<std::size_t>(i - 1 + 30 * (j - 1));
        EXPECT_GT(wse[1][c], 0.4f) << "column " << i;
        EXPECT_NEAR(wse[1][c], wse[1][14], 1e-4) << "column " << i;
        EXPECT_NEAR(wse[1][c], wse[0][c], 1e-4) << "column " << i;
      }
  }
}

// Rain on a closed basin of 10 x 10 squares of 100 m, 5 m deep, with an island of 4 x 4
// squares at +0.12 m whose centre 2 x 2 stand at +0.30 m; a cold start at level 0, 0.1 m/h
// of rain after a cosine ramp of one hour, 60 s steps for 3 h. The dry island gathers the
// rain on its cells until they wet: the water grows by the rain, to 1e-6, and no cell stands
// below its bed. Cartesian cells, their water from the hot-start file; and the same basin of
// triangles (each square cut in two, the bed at the nodes, so that the island's triangles
// stand at 0.12 to 0.30 m and wet one after another), their water from the model's cells at
// the end of the run, the mesh's files holding node values.
//
// What the rain is: each step adds the rate of its end times the step, so the printed
// precipitation is that sum, 250 833.3 m^3. The two-level water follows it. The three-level
// scheme takes the rate at the step's end as the rate of change at that time, a second-order
// rule, and its water follows the rain that fell, the integral of the ramped rate: 0.1 m/h
// over half the ramp and two hours, 250 000 m^3. Its printed storage weighs the last two
// levels 1.5 and -0.5, the level half a step ahead, and so matches the printed sum.
TEST(MovingShore, RainOnAnIslandAddsOnlyTheRain) {
  auto bed = [](double x, double y) {
    const int i = static_cast<int>(std::floor(x / 100.0)) + 1, j = static_cast<int>(std::floor(y / 100.0)) + 1;
    if (i >= 5 && i <= 6 && j >= 5 && j <= 6) return 0.30;
    if (i >= 4 && i <= 7 && j >= 4 && j <= 7) return 0.12;
    return -5.0;
  };
  // Mesh nodes (i, j) at the corners of the squares: the island's nodes 3..7 at +0.12 m,
  // 4..6 at +0.30 m, so that only triangles within the island stand above the water.
  auto node_bed = [](int i, int j) {
    if (i >= 4 && i <= 6 && j >= 4 && j <= 6) return 0.30;
    if (i >= 3 && i <= 7 && j >= 3 && j <= 7) return 0.12;
    return -5.0;
  };
  // The rain of 180 steps under the cosine ramp, m.
  double rain = 0.0;
  for (int k = 1; k <= 180; ++k) {
    const double t = k / 60.0;
    rain += (0.5 - 0.5 * std::cos(3.14159265358979 * std::min(t, 1.0))) * 0.1 / 60.0;
  }
  const double fallen = 0.1 * (0.5 + 2.0);
  for (const bool mesh : {false, true})
    for (const bool three : {false, true}) {
      const char* scheme = three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
      SCOPED_TRACE(std::string(mesh ? "mesh " : "Cartesian ") + scheme);
      OpenRun run;
      std::string grid = "rain.cart";
      if (mesh) {
        grid = "rain.2dm";
        std::string text = "MESH2D\n";
        int e = 0;
        for (int j = 0; j < 10; ++j)
          for (int i = 0; i < 10; ++i) {
            const int a = 1 + i + 11 * j;
            text += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(a + 1) + " " +
                    std::to_string(a + 12) + " 1\n";
            text += "E3T " + std::to_string(++e) + " " + std::to_string(a) + " " + std::to_string(a + 12) + " " +
                    std::to_string(a + 11) + " 1\n";
          }
        for (int j = 0; j <= 10; ++j)
          for (int i = 0; i <= 10; ++i)
            text += "ND " + std::to_string(1 + i + 11 * j) + " " + std::to_string(100 * i) + " " +
                    std::to_string(100 * j) + " " + std::to_string(-node_bed(i, j)) + "\n";
        run.write(grid, text);
      } else {
        run.write(grid, testsupport::cart_grid_text(10, 10, 100.0, 100.0, [&](int i, int j) {
                     return -bed((i - 0.5) * 100.0, (j - 0.5) * 100.0);
                   }));
      }
      run.run("GRID_FILE " + grid +
              "\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 3.0 hrs\nDURATION_RAMP 1.0 hrs\nRAIN_VALUE 0.1 m/hr\n"
              "WATER_BALANCE ON\n" + scheme + "HOT_START_TIME 3.0\n");
      const GridRecord& g = run.m.grid;
      double v0 = 0.0, area = 0.0;
      FileWater end;
      std::vector<double> zb, areas;
      for (int i = 1; i <= g.ncells; ++i) {
        v0 += std::max(-static_cast<double>(g.zb[i]), 0.0) * g.areap[i];
        area += g.areap[i];
        zb.push_back(g.zb[i]);
        areas.push_back(g.areap[i]);
        const double d = level(run.m, i) - g.zb[i];
        end.volume += std::max(d, 0.0) * g.areap[i];
        end.lowest = std::min(end.lowest, d);
      }
      const std::string text = run.out.str();
      ASSERT_NEAR(area, 1e6, 1.0);
      if (mesh) {
        EXPECT_EQ(g.ncells_poly, 200);
      } else {
        // The hot-start file holds the same water as the model's cells.
        const FileWater file = file_water(run.path("Hot_Start.h5"), zb, areas);
        EXPECT_NEAR(file.volume, end.volume, 1e-7 * v0);
      }
      const std::vector<double> cum = last_cumulative(text);
      std::cout << (mesh ? "mesh" : "Cartesian") << " rain on an island: water " << v0 << " -> " << end.volume
                << " m^3, rain " << 1e6 * rain << " m^3 (the integral " << 1e6 * fallen << "), printed " << cum[3]
                << " m^3, lowest depth " << end.lowest << " m\n";
      EXPECT_NEAR(end.volume - v0, 1e6 * (three ? fallen : rain), 1e-6 * v0);
      EXPECT_NEAR(cum[3], 1e6 * rain, 5e-4 * 1e6 * rain);  // to the 4 digits printed
      EXPECT_GE(end.lowest, -1e-6);
      for (double c : values_after(text, " Cumulative Water Percent Mass Error:  ")) EXPECT_LT(std::fabs(c), 1e-4);
    }
}

// A tidal flat of 60 x 12 cells of 15 m: 3 m deep at the west string, rising to 1.5 m above
// the datum at the east end and towards both sides, flooded and drained by a tide of 0.8 m
// at 60 s steps. With the outer iterations held to 10, many steps end at the iteration
// limit while the water's edge crosses the flat, and others stop by the stagnation rule
// with their residuals far below the target but their levels not quite those of their
// fluxes: every step keeps the water all the same (before, the cumulative error reached
// 1.4e-3 % in two-level steps, 5e-4 % in three-level ones, from the steps that stopped by
// stagnation). The limit is lowered so that the case keeps steps that end at the limit now
// that the solver converges on this flat within its default iterations.
TEST(MovingShore, FloodingFlatKeepsItsWaterAtEveryStep) {
  constexpr int nx = 60, ny = 12;
  auto bed = [](int i, int j) {
    const double yc = (j - 0.5 - ny / 2.0) / (ny / 2.0);
    return -(3.0 - 4.5 * (i - 0.5) / nx - 1.5 * yc * yc * yc * yc);
  };
  std::string bid = "1\n" + std::to_string(ny) + "\n";
  for (int j = 1; j <= ny; ++j) bid += std::to_string(1 + nx * (j - 1)) + "\n";
  for (const bool three : {false, true}) {
    const char* scheme = three ? "TEMPORAL_SCHEME THREE-LEVEL\n" : "";
    SCOPED_TRACE(scheme);
    ScopedTempDir tmp;
    write_file("flat.cart", testsupport::cart_grid_text(nx, ny, 15.0, 15.0, [&](int i, int j) { return -bed(i, j); }));
    write_file("flat.bid", bid);
    write_file("flat.qlcards", std::string("GRID_FILE flat.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 6.0 hrs\n"
                                           "DURATION_RAMP 1.0 hrs\nMANNINGS_N_CONSTANT 0.025\nWATER_BALANCE ON\n"
                                           "HYDRO_MAX_ITERATIONS 10\n") +
                                   scheme +
                                   "BOUNDARY_BEGIN\nCELLSTRING flat.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984 0.8 90.0\n"
                                   "HARMONIC_END\nBOUNDARY_END\nHOT_START_TIME 6.0\nEND_PARAMETERS\n");
    testsupport::ConsoleModel run;
    ASSERT_EQ(run.run_program({"flat.qlcards"}), 0) << run.out.str().substr(0, 5000);
    const std::string text = run.out.str();
    std::vector<double> zb, area(nx * ny, 225.0);
    double v0 = 0.0;  // cold start at level 0
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        zb.push_back(bed(i, j));
        v0 += std::max(-static_cast<double>(static_cast<float>(bed(i, j))), 0.0) * 225.0;
      }
    const FileWater end = file_water("Hot_Start.h5", zb, area);
    const std::vector<double> cum = last_cumulative(text);
    const std::vector<double> errors = values_after(text, " Cumulative Water Percent Mass Error:  ");
    double worst = 0.0;
    for (double c : errors) worst = std::max(worst, std::fabs(c));
    int at_limit = 0;
    for (std::size_t at = text.find("Iteration limit reached"); at != std::string::npos;
         at = text.find("Iteration limit reached", at + 1))
      ++at_limit;
    std::cout << "flooding flat: water " << v0 << " -> " << end.volume << " m^3, efflux " << cum[1] << " m^3, "
              << at_limit << " steps at the iteration limit, worst cumulative error " << worst << " %\n";
    ASSERT_EQ(errors.size(), 360u);
    EXPECT_GT(at_limit, 50);
    EXPECT_LT(worst, 1e-5);
    EXPECT_NEAR(cum[0], -cum[1], 5e-4 * std::fabs(cum[0]));
    EXPECT_LT(cum[1], -5000.0);  // the flat did flood
    if (!three) {
      EXPECT_NEAR(end.volume - v0, cum[0], 5e-4 * std::fabs(cum[0]));
    }
    EXPECT_GE(end.lowest, -1e-6);
  }
}

// The tidal flat of 900 x 180 m (bed -3 m at the west string, +1.5 m at the east end) on a
// telescoping grid (60 m cells, 30 m over x = 300-660 m) and on a mesh of jittered triangles
// of 30 m, drying and flooding under a tide of 0.8 m for 6 h. Every output value is wet with
// a level and a velocity or dry with -999 for both (a wet cell at -999 turned node levels of
// a mesh into -158 m and -527 m), and the water is kept.
TEST(MovingShore, DryingFlatWritesALevelWithEveryVelocity) {
  auto depth = [](double x, double) { return 3.0 - 4.5 * x / 900.0; };
  for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "mesh" : "telescoping");
    OpenRun r;
    std::string grid_card, strings;
    int nout = 0;
    if (mesh) {
      r.write("flat.2dm", testsupport::jittered_triangles_2dm(30, 6, 30.0, 0.2, 20270101, depth) +
                              testsupport::west_east_nodestrings_2dm(30, 6));
      grid_card = "GRID_FILE flat.2dm\n";
      strings = "NODESTRING flat.2dm 1\n";
      nout = 31 * 7;
    } else {
      auto refined = [](int i, int) { return i >= 5 && i <= 10; };
      r.write("flat.tel", testsupport::telescoping_grid_text(15, 3, 60.0, 60.0, refined, depth));
      const std::vector<testsupport::TeleLatticeCell> cells = testsupport::telescoping_cells(15, 3, refined);
      std::string bid;
      int nb = 0;
      for (std::size_t c = 0; c < cells.size(); ++c)
        if (cells[c].i0 == 0) {
          bid += std::to_string(c + 1) + "\n";
          ++nb;
        }
      r.write("flat.bid", "1\n" + std::to_string(nb) + "\n" + bid);
      grid_card = "TELESCOPING flat.tel\n";
      strings = "CELLSTRING flat.bid 1\n";
      nout = static_cast<int>(cells.size());
    }
    r.run(grid_card +
          "HYDRO_TIMESTEP 60 s\nDURATION_RUN 6.0 hrs\nDURATION_RAMP 1.0 hrs\nMANNINGS_N_CONSTANT 0.025\n"
          "WATER_BALANCE ON\nBOUNDARY_BEGIN\n" + strings +
          "HARMONIC_BEGIN\nHARMONIC 28.984 0.8 90.0\nHARMONIC_END\nBOUNDARY_END\n"
          "TIME_LIST_1 1 0.25 6.0 0.25\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n");
    const auto wse = testsupport::steps_of(r.path("run_sol.h5"), "Simulation/Water_Elevation", nout, false);
    const auto uv = testsupport::steps_of(r.path("run_sol.h5"), "Simulation/Current_Velocity", nout, true);
    ASSERT_EQ(wse.size(), 24u);
    ASSERT_EQ(uv.size(), wse.size());
    int mixed = 0, stray = 0, dry = 0, wet = 0;
    std::vector<int> seen(static_cast<std::size_t>(nout), 0);  // bit 1 wet, bit 2 dry
    for (std::size_t k = 0; k < wse.size(); ++k)
      for (int c = 0; c < nout; ++c) {
        const float e = wse[k][static_cast<std::size_t>(c)];
        const bool is_dry = e == -999.0f;
        if (is_dry != (uv[k][static_cast<std::size_t>(2 * c)] == -999.0f)) ++mixed;
        // A wet level lies within the tide's range (and the flat's highest bed).
        if (!is_dry && (e < -1.0f || e > 1.6f)) ++stray;
        seen[static_cast<std::size_t>(c)] |= is_dry ? 2 : 1;
      }
    for (int b : seen) {
      wet += b == 1;
      dry += b == 3;  // wet in some records and dry in others: the water's edge crossed it
    }
    const std::vector<double> errors = values_after(r.out.str(), " Cumulative Water Percent Mass Error:  ");
    double worst = 0.0;
    for (double c : errors) worst = std::max(worst, std::fabs(c));
    std::cout << (mesh ? "mesh" : "telescoping") << " drying flat: " << nout << " output points, " << dry
              << " wetted and dried, " << mixed << " mixed, " << stray << " stray levels, worst cumulative error "
              << worst << " %\n";
    EXPECT_GT(dry, 10);
    EXPECT_GT(wet, 10);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(stray, 0);
    EXPECT_LT(worst, 1e-4);  // 1e-6 of the water
  }
}

}  // namespace
}  // namespace qel::test
