// The flow step on grids with joint cells (telescoping) and polygon cells (triangles), where
// the face fluxes use gradient reconstruction and the pressure correction its lagged
// non-orthogonal terms: a lake at rest stays at rest, and a tilted basin keeps its volume
// with both sides of every face equal and opposite.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grad_grids.h"
#include "hydro_test_util.h"

namespace qel::test {
namespace {

enum class Shape { telescoping, triangles };

// The test grid as the model's grid, an uneven bed (ghosts: the bed of the cell they close).
void grid_of(HydroModel& hm, Shape shape, const std::string& cards) {
  flow_defaults(hm, cards);
  testgrid::TestGrid t;
  if (shape == Shape::telescoping)
    testgrid::telescoping(t);
  else
    testgrid::triangles(t, 6, 4, 10.0, 0.2);
  Model& m = hm.m;
  m.grid = std::move(t.g);
  GridRecord& g = m.grid;
  for (int i = 1; i <= g.ncells; ++i) g.zb[i] = -3.0f - 0.02f * g.x[i] + 0.03f * g.y[i];
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > g.ncells) g.zb[nb] = g.zb[i];
    }
  flow_initialise(m);
}

const char* shape_name(Shape s) { return s == Shape::telescoping ? "telescoping" : "triangles"; }

TEST(HydroStepGrids, LakeAtRestOnJointAndPolygonCells) {
  for (Shape shape : {Shape::telescoping, Shape::triangles}) {
    for (const char* scheme : {"EXPONENTIAL", "UPWIND", "HLPA", "GAMMA"}) {
      SCOPED_TRACE(std::string(shape_name(shape)) + " " + scheme);
      HydroModel hm;
      grid_of(hm, shape, std::string("HYDRO_TIMESTEP 5 s\nADVECTION_SCHEME ") + scheme + "\n");
      Model& m = hm.m;
      ASSERT_TRUE(m.hydro.set.skewness_correction);
      set_level(m, [](int) { return 0.6f; });
      flow_start(m);
      const double v0 = basin_volume(m);
      for (int s = 0; s < 20; ++s) flow_advance(m);
      real umax = 0.0f, dlev = 0.0f;
      for (int i = 1; i <= m.grid.ncells; ++i) {
        umax = std::max({umax, std::fabs(m.hydro.flow.u[i]), std::fabs(m.hydro.flow.v[i])});
        dlev = std::max(dlev, std::fabs(m.hydro.flow.p[i] * m.hydro.set.gravinv - 0.6f));
      }
      EXPECT_LT(umax, 1e-6f);
      EXPECT_LT(dlev, 1e-6f);
      EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
    }
  }
}

TEST(HydroStepGrids, TiltedBasinKeepsItsVolume) {
  for (Shape shape : {Shape::telescoping, Shape::triangles}) {
    SCOPED_TRACE(shape_name(shape));
    HydroModel hm;
    grid_of(hm, shape, "HYDRO_TIMESTEP 2 s\n");
    Model& m = hm.m;
    set_level(m, [&](int i) {
      const int c = i <= m.grid.ncells ? i : 0;
      return c > 0 ? 0.02f * std::cos(3.14159265f * m.grid.x[c] / 40.0f) : 0.0f;
    });
    flow_start(m);
    const double v0 = basin_volume(m);
    real moved = 0.0f;
    for (int s = 0; s < 20; ++s) {
      flow_advance(m);
      ASSERT_NE(m.solver.solve_status, SolveStatus::failed);
      EXPECT_EQ(flux_asymmetry(m), 0.0f);
      for (int i = 1; i <= m.grid.ncells; ++i) moved = std::max(moved, std::fabs(m.hydro.flow.u[i]));
    }
    EXPECT_GT(moved, 1e-3f);  // the water did move
    EXPECT_NEAR(basin_volume(m), v0, 1e-6 * v0);
  }
}

}  // namespace
}  // namespace qel::test
