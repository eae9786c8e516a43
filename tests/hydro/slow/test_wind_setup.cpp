// Wind set-up and pressure-driven tilt of a closed basin run to rest: the surface slope
// against the stress (or pressure gradient) balanced by the hydrostatic pressure.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "met/forcing.h"
#include "met/met.h"
#include "hydro_test_util.h"
#include "test_temp_dir.h"

namespace qel::test {
namespace {

constexpr int kNx = 50, kNy = 3;
constexpr real kLength = 10000.0f, kDepth = 5.0f;

real level(const Model& m, int i) { return m.hydro.flow.p[i] * m.hydro.set.gravinv; }

// Least-squares slope of the level against x over the cells of the interior 80 %.
double interior_slope(const Model& m) {
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  int n = 0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    const double x = m.grid.x[i];
    if (x < 0.1 * kLength || x > 0.9 * kLength) continue;
    const double y = level(m, i);
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
    ++n;
  }
  return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

struct Basin {
  HydroModel hm;
  testsupport::TestTempDir dir;
  std::string folder = dir.path().string() + "/";

  // A basin 10 km long and 5 m deep, the forcing of `met_cards` on after a ramp of one
  // hour; "@/" in the cards stands for the test's folder.
  explicit Basin(std::string met_cards) {
    for (std::size_t k = met_cards.find("@/"); k != std::string::npos; k = met_cards.find("@/"))
      met_cards.replace(k, 2, folder);
    Model& m = hm.m;
    m.run.flow_path = folder;
    met_default(m);
    solver_default(m.solver);
    fric_default(m);
    bnd_default(m.bnd, m.grid);
    der_default(m.der);
    const std::vector<std::string> left =
        hm.feed("HYDRO_TIMESTEP 60 s\nRAMP_DURATION 1 hrs\n" + met_cards, [&](const std::string& name) {
          return hydro_cards(m, name) || fric_cards(m, name) || der_cards(m.der, m.run.card_unit, name, m.diag) ||
                 met_cards_of(m, name);
        });
    EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front());
  }
  static bool met_cards_of(Model& m, const std::string& name) { return met_cards(m, name); }

  // Builds the grid, initialises the modules and the forcing, and runs `periods` seiche
  // periods.
  void run(double periods) {
    Model& m = hm.m;
    cart_grid(m, kNx, kNy, kLength / kNx, kLength / kNx,
              std::vector<float>(static_cast<std::size_t>(kNx * kNy), -kDepth));
    flow_initialise(m);
    met_init(m);
    set_level(m, [](int) { return 0.0f; });
    flow_start(m);
    const double period = 2.0 * kLength / std::sqrt(9.81 * kDepth);
    while (m.hydro.time.time_d < periods * period) {
      flow_advance(m);
      ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
    }
  }
};

void write(const std::string& file, const std::string& text) { std::ofstream(file) << text; }

// tau / (rho g h) of a 10 m/s wind with the drag constant k.
double setup_slope(double k) {
  const double cd = std::pow(k / (14.56 - 2.0 * std::log(10.0)), 2.0);
  return 0.0012 * cd * 100.0 / (9.81 * kDepth);
}

TEST(WindSetup, CurveWindTiltsTheBasinInEitherFrameAndWithTheDragScale) {
  EXPECT_NEAR(setup_slope(0.4), 3.950e-6, 0.002e-6);
  struct Case {
    const char* cards;
    double slope;
  };
  const std::vector<Case> cases = {
      {"", setup_slope(0.4)},
      {"WIND_REFERENCE_FRAME LAGRANGIAN\n", setup_slope(0.4)},
      {"WIND_DRAG_SCALE_FACTOR 1.5\n", 2.25 * setup_slope(0.4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    Basin b("WIND_SPEED_CURVE @/spd.xys\nWIND_DIRECTION_CURVE @/dir.xys\n" + std::string(c.cards));
    write(b.folder + "spd.xys", "XYS 1 2\n0 10 1000 10\n");
    write(b.folder + "dir.xys", "XYS 1 2\n0 270 1000 270\n");  // from the west
    b.run(12.0);
    EXPECT_NEAR(interior_slope(b.hm.m), c.slope, 0.02 * c.slope);
    // At rest the current has died out, so the Lagrangian drag sees the whole wind.
    real umax = 0.0f;
    for (int i = 1; i <= b.hm.m.grid.ncells; ++i) umax = std::max(umax, std::fabs(b.hm.m.hydro.flow.u[i]));
    EXPECT_LT(umax, 2e-4f);
  }
}

// A single file of one snapshot on a 2 x 2 wind grid reaching beyond the basin, u v p per
// node, row by row from the top.
std::string single_file(real u, real p_west, real p_east) {
  std::string s;
  for (int i = 0; i < 2; ++i)
    s += std::to_string(u) + " 0 " + std::to_string(p_west) + "\n" + std::to_string(u) + " 0 " +
         std::to_string(p_east) + "\n";
  return s;
}

TEST(WindSetup, StationAndSingleFileWindsGiveTheCurveSlope) {
  const std::vector<std::string> cases = {
      "MET_STATION_BEGIN\n  NAME one\n  WIND_SPEED_CURVE @/spd.xys\n  WIND_DIRECTION_CURVE @/dir.xys\n"
      "  COORDINATES 5000 300\nMET_STATION_END\n",
      "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 12000\n"
      "WIND_PRESSURE_TIME_INCREMENT 3600 sec\n",
  };
  for (const std::string& cards : cases) {
    SCOPED_TRACE(cards);
    Basin b(cards);
    write(b.folder + "spd.xys", "XYS 1 2\n0 10 1000 10\n");
    write(b.folder + "dir.xys", "XYS 1 2\n0 270 1000 270\n");
    write(b.folder + "met.txt", single_file(10.0f, 101325.0f, 101325.0f));
    b.run(12.0);
    EXPECT_NEAR(interior_slope(b.hm.m), setup_slope(0.4), 0.02 * setup_slope(0.4));
  }
}

TEST(WindSetup, PressureFieldFallingAcrossTheBasinRaisesTheLowEnd) {
  // 101325 Pa at x = 0 falling by 100 Pa to x = 10 km, continued linearly to the nodes.
  const real pw = 101325.0f + 10.0f, pe = 101325.0f - 110.0f;
  Basin b("WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 12000\n"
          "WIND_PRESSURE_TIME_INCREMENT 3600 sec\n");
  write(b.folder + "met.txt", single_file(0.0f, pw, pe));
  b.run(12.0);
  const Model& m = b.hm.m;
  const double expected = 100.0 / (m.hydro.set.grav * m.hydro.set.rhow) / kLength;  // rising towards +x
  EXPECT_NEAR(interior_slope(m), expected, 0.03 * expected);
  EXPECT_NEAR(m.met.pressatm[1], 101325.0f - 100.0f * m.grid.x[1] / kLength, 0.05f);
}

}  // namespace
}  // namespace qel::test
