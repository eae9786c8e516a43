// Three-level steps whose length changes keep the water, on a Cartesian grid and on a
// triangle mesh: a tidal estuary with a river whose pressure solves are held to a target
// they often miss, so that the program shortens its steps (and lengthens them again).
// After every step the water the scheme carries, counted from the cells, has changed by
// exactly what crossed the strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "open_run.h"
#include "shore_grids.h"

namespace qel::test {
namespace {

// Bed of the estuary, m (negative below the datum): 4 m deep at the sea (x = 0) shoaling
// to 1 m at the head (x = 1500 m), with flats that rise above the datum towards the sides
// (y = 0 and 600 m).
double estuary_bed(double x, double y) {
  const double across = (y - 300.0) / 300.0;
  return -(4.0 - 3.0 * x / 1500.0) + 3.5 * across * across;
}

struct Tally {
  double v0 = -1.0;       ///< water at the start, m^3
  double crossed = 0.0;   ///< net inflow through the strings, m^3
  double start = 0.0;     ///< carried water - v0 - crossed after the second step, m^3
  double worst = 0.0;     ///< largest change of it since, m^3
  int steps = 0, length_changes = 0;
  real last_dt = 0.0f;
};

// The water of the cells at the levels of p (m^3).
double water(const Model& m, const CellField<real>& p) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += std::max(static_cast<double>(p[i]) / m.hydro.set.grav - m.grid.zb[i], 0.0) * m.grid.areap[i];
  return v;
}

void shortened_estuary(bool mesh) {
  SCOPED_TRACE(mesh ? "mesh" : "cartesian");
  OpenRun r;
  std::string grid;
  if (mesh) {
    // 30 x 12 squares of 50 m cut into 720 jittered triangles; strings west and east.
    r.write("est.2dm", testsupport::jittered_triangles_2dm(30, 12, 50.0, 0.2, 20261218,
                                                           [](double x, double y) { return -estuary_bed(x, y); }) +
                           testsupport::west_east_nodestrings_2dm(30, 12));
    grid = "GRID_FILE est.2dm\n";
  } else {
    r.write("est.cart", testsupport::cart_grid_text(30, 12, 50.0, 50.0, [](int i, int j) {
              return -estuary_bed(50.0 * (i - 0.5), 50.0 * (j - 0.5));
            }));
    std::string west, east;
    for (int j = 1; j <= 12; ++j) west += " " + std::to_string(1 + 30 * (j - 1));
    for (int j = 5; j <= 8; ++j) east += " " + std::to_string(30 * j);
    r.write("est.bid", "2\n12\n" + west + "\n4\n" + east + "\n");
    grid = "GRID_FILE est.cart\n";
  }
  const std::string west = mesh ? "NODESTRING est.2dm 1\n" : "CELLSTRING est.bid 1\n";
  const std::string east = mesh ? "NODESTRING est.2dm 2\n" : "CELLSTRING est.bid 2\n";
  Tally t;
  r.probe = [&](Model& m) {
    const HydroTime& ht = m.hydro.time;
    const FlowState& f = m.hydro.flow;
    if (t.v0 < 0.0) t.v0 = water(m, f.p1);
    if (t.steps > 0 && ht.dt != t.last_dt) ++t.length_changes;
    t.last_dt = ht.dt;
    ++t.steps;
    double out = 0.0;
    for (int s = 1; s <= m.bnd.bnd_cellstr.size(); ++s) {
      const BndCellString& str = m.bnd.bnd_cellstr[s];
      for (int j = 1; j <= str.ncells; ++j) out += f.flux(str.cells[j], str.faces[j]);
    }
    t.crossed -= out * ht.dt;
    // The water the three-level storage carries from step to step: the cells' water and
    // w/2 times its rise over the last step (the true water alone where two levels are used).
    // The first step has two levels, so the second one takes in w/2 of the first rise: the
    // carried water keeps the offset it has after the second step.
    const double v = water(m, f.p), v1 = water(m, f.p1);
    const double c = ht.time_levels == TimeLevels::three ? ht.tcoef_older : 0.0;
    const double off = v + c * (v - v1) - t.v0 - t.crossed;
    if (t.steps == 2) t.start = off;
    if (t.steps >= 2) t.worst = std::max(t.worst, std::fabs(off - t.start));
  };
  r.run(grid + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 3 hrs\nDURATION_RAMP 0.5 hrs\nMANNINGS_N_CONSTANT 0.025\n"
               "TEMPORAL_SCHEME THREE-LEVEL\nVARIABLE_TIMESTEP ON\nHYDRO_MAX_ITERATIONS 8\n"
               "PRESSURE_TARGET_RESIDUAL 3e-7\n"
               "BOUNDARY_BEGIN\n" + west + "HARMONIC_BEGIN\nHARMONIC 28.984 1.0 0\nHARMONIC_END\nBOUNDARY_END\n"
               "BOUNDARY_BEGIN\n" + east + "FLUX_BEGIN\nFLUX_VALUE 60\nFLUX_UNITS m^3/s\nFLUX_END\nBOUNDARY_END\n");
  EXPECT_GE(t.length_changes, 2);
  std::cout << (mesh ? "mesh" : "cartesian") << ": water " << t.v0 << " m^3, " << t.crossed << " m^3 crossed, "
            << t.steps << " steps, " << t.length_changes << " changes of length, carried water off by at most "
            << t.worst << " m^3\n";
  EXPECT_GT(std::fabs(t.crossed), 0.02 * t.v0);  // the tide moved a good part of the water
  EXPECT_LT(t.worst, 1e-5 * t.v0);
}

TEST(StepLengthRun, ShortenedThreeLevelStepsKeepTheWaterOnACartesianGrid) { shortened_estuary(false); }

TEST(StepLengthRun, ShortenedThreeLevelStepsKeepTheWaterOnAMesh) { shortened_estuary(true); }

}  // namespace
}  // namespace qel::test
