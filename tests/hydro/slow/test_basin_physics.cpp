// Long physics runs of the flow step on closed basins built in memory: a seiche against its
// analytic period, a lake at rest over many steps, and wetting and drying on a beach.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro_test_util.h"
#include "numerics/choices.h"

namespace qel::test {
namespace {

// Level (m) of active cell i.
real level(const Model& m, int i) { return m.hydro.flow.p[i] * m.hydro.set.gravinv; }

// Ghost cells take the level of the cell they close.
void ghost_levels(Model& m) {
  for (int i = 1; i <= m.grid.ncells; ++i)
    for (int k = 1; k <= m.grid.ncface[i]; ++k) {
      const int nb = m.grid.cell2cell(i, k);
      if (nb > m.grid.ncells) m.hydro.flow.p[nb] = m.hydro.flow.p[i];
    }
}

// A beach of nx x ny cells of 25 m rising from 4 m depth to 1.5 m above the datum.
std::vector<float> beach_bed(int nx, int ny) {
  std::vector<float> zb;
  for (int j = 1; j <= ny; ++j)
    for (int i = 1; i <= nx; ++i) zb.push_back(-4.0f + 5.5f * static_cast<float>(i - 1) / (nx - 1));
  return zb;
}

// Volume above the bed of the active cells: a drying cell keeps the film of water below
// the drying depth, so this is the volume the model must keep.
double volume_above_bed(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    const double d = static_cast<double>(level(m, i)) - m.grid.zb[i];
    if (d > 0.0) v += d * m.grid.areap[i];
  }
  return v;
}

TEST(HydroSeiche, PeriodAndDampingOfTheFirstMode) {
  // L = 10 km, h = 10 m, level a cos(pi x / L); no friction, mixing or advection. The
  // damping per period is that of the time scheme alone: the two-level scheme's
  // amplification |1 + i w dt|^-1 per step, and next to none for the three-level scheme.
  // A three-level run that fell back to two levels would fail its bound.
  const int nx = 50, ny = 3;
  const real L = 10000.0f, dx = L / nx, h0 = 10.0f;
  const double period = 2.0 * L / std::sqrt(9.81 * h0);  // 2019.4 s
  const double w = 2.0 * 3.14159265358979 / period;
  auto backward_euler = [&](double dt) { return std::pow(1.0 + w * w * dt * dt, -0.5 * period / dt); };
  struct Case {
    const char* cards;
    double dt;
    real amp;
    double ratio_min, ratio_max;  // amplitude after one period over amplitude before
  };
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP 5 s\n", 5.0, 0.01f, backward_euler(5.0) - 0.004, backward_euler(5.0) + 0.004},
      {"HYDRO_TIMESTEP 20 s\n", 20.0, 0.01f, backward_euler(20.0) - 0.004, backward_euler(20.0) + 0.004},
      {"HYDRO_TIMESTEP 10 s\nIMPLICIT_WEIGHTING_FACTOR 1.0\n", 10.0, 0.01f, 0.999, 1.0001},
      {"HYDRO_TIMESTEP 20 s\nTEMPORAL_SCHEME THREE-LEVEL\n", 20.0, 0.01f, 0.998, 1.0001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    HydroModel hm;
    flow_defaults(hm, std::string(c.cards) +
                          "ADVECTION_SCHEME NONE\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
                          "TURBULENCE_MODEL CONSTANT\n");
    Model& m = hm.m;
    cart_grid(m, nx, ny, dx, dx, std::vector<float>(static_cast<std::size_t>(nx * ny), -h0));
    flow_initialise(m);
    set_level(m, [&](int i) {
      return i <= m.grid.ncells ? c.amp * std::cos(3.14159265f * m.grid.x[i] / L) : 0.0f;
    });
    ghost_levels(m);
    flow_start(m);
    const double v0 = basin_volume(m);
    const int probe = cell_at(nx, 1, 2);  // the west end, middle row

    // Zero crossings (linear interpolation) and extremes (parabola through three samples).
    std::vector<double> crossings;
    std::vector<double> t{0.0}, e{level(m, probe)};
    while (m.hydro.time.time_d < 4.3 * period) {
      flow_advance(m);
      ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
      t.push_back(m.hydro.time.time_d);
      e.push_back(level(m, probe));
      const std::size_t j = e.size() - 1;
      if ((e[j - 1] > 0.0) != (e[j] > 0.0)) crossings.push_back(t[j - 1] + (t[j] - t[j - 1]) * e[j - 1] / (e[j - 1] - e[j]));
    }
    std::vector<double> peaks;
    for (std::size_t j = 1; j + 1 < e.size(); ++j) {
      const double a = std::fabs(e[j - 1]), b = std::fabs(e[j]), d = std::fabs(e[j + 1]);
      if (b >= a && b > d && b > 0.5 * c.amp) {
        const double den = a - 2.0 * b + d;
        const double off = den != 0.0 ? 0.5 * (a - d) / den : 0.0;
        peaks.push_back(b - 0.25 * (a - d) * off);
      }
    }
    ASSERT_GE(crossings.size(), 8u);
    ASSERT_GE(peaks.size(), 6u);
    const double measured = 2.0 * (crossings[7] - crossings[0]) / 7.0;
    EXPECT_NEAR(measured, period, 0.005 * period);
    // Peaks of the same sign are one period apart; the first two half periods set the
    // level profile up, so the ratio is taken over the later ones.
    for (std::size_t j = 4; j < peaks.size(); ++j) {
      const double ratio = peaks[j] / peaks[j - 2];
      EXPECT_GE(ratio, c.ratio_min) << "peak " << j;
      EXPECT_LE(ratio, c.ratio_max) << "peak " << j;
    }
    EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
  }
}

TEST(HydroLakeAtRest, ThousandStepsEverySchemeWithAnIsland) {
  std::vector<std::string> cases;
  for (const AdvectionRow& r : advection_schemes) cases.push_back("ADVECTION_SCHEME " + std::string(r.words[0]) + "\n");
  for (const ChoiceRow<SolverType>& r : solver_types)
    if (r.value != SolverType::adi && r.value != SolverType::gmres) cases.push_back("MATRIX_SOLVER " + std::string(r.words[0]) + "\n");
  for (const std::string& extra : cases) {
    SCOPED_TRACE(extra);
    HydroModel hm;
    const int nx = 10, ny = 8;
    std::vector<float> zb;
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        const bool island = (i == 5 || i == 6) && (j >= 3 && j <= 5);
        zb.push_back(island ? 2.0f : -1.0f - 0.3f * static_cast<float>(i) - 0.2f * static_cast<float>((3 * i + j) % 4));
      }
    flow_defaults(hm, "HYDRO_TIMESTEP 20 s\n" + extra);
    Model& m = hm.m;
    cart_grid(m, nx, ny, 40.0f, 40.0f, zb);
    flow_initialise(m);
    set_level(m, [](int) { return 0.8f; });
    flow_start(m);
    const double v0 = basin_volume(m);
    real umax = 0.0f, dlev = 0.0f;
    for (int s = 0; s < 1000; ++s) {
      flow_advance(m);
      for (int i = 1; i <= m.grid.ncells; ++i) {
        umax = std::max({umax, std::fabs(m.hydro.flow.u[i]), std::fabs(m.hydro.flow.v[i])});
        if (m.hydro.flow.iwet[i] == 1) dlev = std::max(dlev, std::fabs(level(m, i) - 0.8f));
      }
    }
    EXPECT_LT(umax, 1e-6f);
    EXPECT_LT(dlev, 1e-6f);
    EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
  }
}

TEST(HydroWetDry, SlopingBeachKeepsItsVolumeWhileDrying) {
  // A beach rising from 4 m depth to 1.5 m above the still level, with the level raised
  // towards the shore: as it relaxes the water leaves the upper beach, cell by cell.
  const int nx = 40, ny = 3;
  const real dx = 25.0f, L = dx * nx;
  const std::vector<float> zb = beach_bed(nx, ny);
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 10 s\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n");
  Model& m = hm.m;
  cart_grid(m, nx, ny, dx, dx, zb);
  flow_initialise(m);
  set_level(m, [&](int i) { return i <= m.grid.ncells ? 0.6f * m.grid.x[i] / L : 0.0f; });
  ghost_levels(m);
  flow_start(m);
  auto volume = [&]() { return volume_above_bed(m); };
  const double v0 = volume();
  int nwet0 = 0, nwet = 0;
  for (int i = 1; i <= m.grid.ncells; ++i) nwet0 += m.hydro.flow.iwet[i];
  for (int s = 0; s < 300; ++s) {
    flow_advance(m);
    ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
    for (int i = 1; i <= m.grid.ncells; ++i) ASSERT_FALSE(std::isnan(m.hydro.flow.p[i]));
  }
  for (int i = 1; i <= m.grid.ncells; ++i) nwet += m.hydro.flow.iwet[i];
  EXPECT_LE(nwet, nwet0 - 2 * ny);  // the shoreline moved down the beach
  EXPECT_NEAR(volume(), v0, 1e-6 * v0);
  EXPECT_EQ(m.hydro.time.dt_reduction_level, 0);
}

TEST(HydroWetDry, BeachRelaxesWithoutRecomputedStepsInEitherScheme) {
  // A beach 40 x 6 cells relaxing from a tilted surface for 1000 steps: the wetting fronts
  // stay what they were at the start of each step, so the outer iterations settle and no
  // step is recomputed with a shorter step, under either temporal scheme. The volume stays
  // within 1e-6 at every step: what is left is the round-off of single-precision levels
  // and fluxes (a few 1e-8). A continuity term that does not cancel exactly for an
  // unchanged level moves the level of every dry cell a little each step, and the
  // shoreline then loses several 1e-6 over the run.
  const int nx = 40, ny = 6;
  const real dx = 25.0f, L = dx * nx;
  const std::vector<float> zb = beach_bed(nx, ny);
  for (const char* scheme : {"", "TEMPORAL_SCHEME THREE-LEVEL\n"}) {
    SCOPED_TRACE(scheme);
    HydroModel hm;
    flow_defaults(hm, std::string("HYDRO_TIMESTEP 10 s\n") + scheme);
    Model& m = hm.m;
    cart_grid(m, nx, ny, dx, dx, zb);
    flow_initialise(m);
    set_level(m, [&](int i) { return i <= m.grid.ncells ? 0.6f * m.grid.x[i] / L : 0.0f; });
    ghost_levels(m);
    flow_start(m);
    auto volume = [&]() { return volume_above_bed(m); };
    const double v0 = volume();
    int recomputed = 0;
    double worst = 0.0;  // largest relative change of the volume over the run
    for (int s = 0; s < 1000; ++s) {
      flow_advance(m);
      ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
      const std::string out = hm.take_out();
      for (std::size_t p = out.find("Recalculating"); p != std::string::npos; p = out.find("Recalculating", p + 1))
        ++recomputed;
      worst = std::max(worst, std::fabs(volume() - v0) / v0);
    }
    EXPECT_EQ(recomputed, 0);
    EXPECT_EQ(m.hydro.time.dt_reduction_level, 0);
    EXPECT_NEAR(m.hydro.time.time_d, 10000.0, 1e-6);
    EXPECT_LT(worst, 1e-6);
  }
}

TEST(HydroWetDry, RunUpWetsTheBeachAndKeepsItsVolume) {
  // The same beach with a hump of water at the deep end: it runs up the slope, wets the
  // dry beach and runs back.
  const int nx = 40, ny = 3;
  const real dx = 25.0f;
  const std::vector<float> zb = beach_bed(nx, ny);
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 5 s\nBOTTOM_FRICTION_COEF_CONSTANT 0.0025\n");
  Model& m = hm.m;
  cart_grid(m, nx, ny, dx, dx, zb);
  flow_initialise(m);
  set_level(m, [&](int i) {
    if (i > m.grid.ncells) return 0.0f;
    const real x = m.grid.x[i];
    return 0.6f * std::exp(-(x / 300.0f) * (x / 300.0f));
  });
  ghost_levels(m);
  flow_start(m);
  auto volume = [&]() { return volume_above_bed(m); };
  const double v0 = volume();
  int nwet0 = 0, nwet_max = 0;
  for (int i = 1; i <= m.grid.ncells; ++i) nwet0 += m.hydro.flow.iwet[i];
  for (int s = 0; s < 400; ++s) {
    flow_advance(m);
    ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
    int nwet = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      ASSERT_FALSE(std::isnan(m.hydro.flow.p[i]));
      nwet += m.hydro.flow.iwet[i];
    }
    nwet_max = std::max(nwet_max, nwet);
  }
  EXPECT_GE(nwet_max, nwet0 + 2 * ny);  // the water ran up the beach
  EXPECT_NEAR(volume(), v0, 1e-6 * v0);
  EXPECT_EQ(m.hydro.time.dt_reduction_level, 0);
}

TEST(HydroWetDry, ThackerParabolicBowlPlanarSolution) {
  // Bed z = -h0 (1 - r^2 / a^2); the planar solution moves the whole water body back and
  // forth: level (s h0 / a^2)(2 x cos wt - s), u = -s w sin wt, shoreline at s cos wt +- a,
  // w = sqrt(2 g h0) / a. No friction, no advection terms (the velocity is uniform).
  const real a = 1000.0f, h0 = 10.0f, sig = 100.0f, dx = 40.0f;
  const int n = 60;  // 2400 m square, the bowl centred
  const real xc = 0.5f * dx * n;
  const double w = std::sqrt(2.0 * 9.81 * h0) / a;
  const double period = 2.0 * 3.14159265358979 / w;
  std::vector<float> zb;
  for (int j = 1; j <= n; ++j)
    for (int i = 1; i <= n; ++i) {
      const real x = (i - 0.5f) * dx - xc, y = (j - 0.5f) * dx - xc;
      zb.push_back(-h0 * (1.0f - (x * x + y * y) / (a * a)));
    }
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 2 s\nADVECTION_SCHEME NONE\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n");
  Model& m = hm.m;
  cart_grid(m, n, n, dx, dx, zb);
  flow_initialise(m);
  set_level(m, [&](int i) {
    if (i > m.grid.ncells) return 0.0f;
    return sig * h0 / (a * a) * (2.0f * (m.grid.x[i] - xc) - sig);
  });
  ghost_levels(m);
  flow_start(m);
  const double v0 = volume_above_bed(m);
  const int row = n / 2;  // the row just below the centre line
  // x of the east shoreline along that row: the east edge of the last wet cell.
  auto shoreline = [&]() {
    real xs = -1e9f;
    for (int i = 1; i <= n; ++i)
      if (m.hydro.flow.iwet[cell_at(n, i, row)] == 1) xs = std::max(xs, i * dx - xc);
    return xs;
  };
  std::vector<double> crossings;
  double prev_u = 0.0, tprev = 0.0;
  int lowest = 0;
  double worst_shore = 0.0;
  const int centre = cell_at(n, n / 2, row);
  for (int s = 0; m.hydro.time.time_d < 2.0 * period - 1e-6; ++s) {
    flow_advance(m);
    ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
    for (int i = 1; i <= m.grid.ncells; ++i) ASSERT_FALSE(std::isnan(m.hydro.flow.p[i]));
    lowest = std::max(lowest, m.hydro.time.dt_reduction_level);
    const double u = m.hydro.flow.u[centre], t = m.hydro.time.time_d;
    if (s > 0 && (prev_u > 0.0) != (u > 0.0)) crossings.push_back(tprev + (t - tprev) * prev_u / (prev_u - u));
    prev_u = u;
    tprev = t;
    worst_shore = std::max(worst_shore, std::fabs(shoreline() - (sig * std::cos(w * t) + a)));
  }
  // u = -s w sin wt crosses zero every half period.
  ASSERT_GE(crossings.size(), 3u);
  const double measured = 2.0 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
  EXPECT_NEAR(measured, period, 0.03 * period);
  EXPECT_LE(worst_shore, 2.0 * dx);  // within two cells at every step
  EXPECT_LT(lowest, 7);  // never down to 1/128 of the step
  // The shoreline wets and dries cells on both sides twice: the water stays.
  EXPECT_NEAR(volume_above_bed(m), v0, 1e-6 * v0);
}

}  // namespace
}  // namespace qel::test
