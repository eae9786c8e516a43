// What a run holds: the arrays that only some modules or options read are there exactly
// when the run has them, and a run without them still keeps its water to round-off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include "hydro/step.h"
#include "records/model.h"
#include "numerics/gradient.h"
#include "run/flow_driver.h"
#include "sediment/sediment.h"
#include "test_entry_support.h"

using namespace qel;
using namespace qel::testing;

namespace {

// A closed basin of 12 x 5 cells of 100 m, 4 m deep, its level tilted by 2 cm from west
// to east, started by the program's own start-up from the card file.
struct BasinRun {
  ScopedTempDir tmp;
  ConsoleModel cm;
  Model& m = cm.m;

  explicit BasinRun(const std::string& cards) {
    std::ostringstream g;
    g << "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\nGRID_NUMBER_CELLS_X 12\n"
         "GRID_NUMBER_CELLS_Y 5\nGRID_RESOLUTION_X 100 m\nGRID_RESOLUTION_Y 100 m\nGRID_DEPTHS_BEGIN\n";
    for (int c = 0; c < 60; ++c) g << "4\n";
    g << "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int c = 0; c < 60; ++c) g << "1\n";
    g << "GRID_ACTIVITY_END\n";
    write_file("basin.cart", g.str());
    write_file("basin.qlcards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 1 hrs\n" + cards +
                                    "END_PARAMETERS\n");
    m.run.card_file = "basin.qlcards";
    m.run.project_name = "basin";
    m.run.flow_given = true;
    m.run.run_mode = RunMode::flow_alone;
    FlowSteps steps = flow_steps_default();
    // The tilted level, set as an initial-condition file would, before the wet state.
    steps.initial_state.insert(steps.initial_state.begin(), {"level", [](Model& mm) { tilt(mm); }, {}});
    flow_init(m, steps);
  }

  static void tilt(Model& mm) {
    FlowState& f = mm.hydro.flow;
    for (int i = 1; i <= mm.grid.ncells_total; ++i) {
      const real eta = 0.02f * (static_cast<real>(mm.grid.x[i]) / 1200.0f - 0.5f);
      f.p[i] = f.p1[i] = mm.hydro.set.grav * eta;
      f.h[i] = f.h1[i] = std::max(mm.hydro.set.hmin, eta - mm.grid.zb[i]);
    }
  }

  double volume() const {
    double v = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i)
      v += static_cast<double>(m.hydro.flow.h[i]) * static_cast<double>(m.grid.areap[i]);
    return v;
  }

  void advance(int steps) {
    for (int s = 0; s < steps; ++s) {
      flow_progress_report(m);
      hydro_step(m);
      if (m.sed.sedtrans) sed_step(m);
      flow_store_levels(m);
    }
  }
};

TEST(RunStorage, ModuleArraysFollowTheModulesOfTheRun) {
  struct Case {
    const char* name;
    std::string cards;
    bool transport_viscosity;  // the face viscosity the transport steps diffuse with
    bool full_gradients;       // the gradient operator over all cells after the start-up
    bool dry_search;           // the scratch of the distance to the nearest dry cell
  };
  const Case cases[] = {
      {"flow only", "", false, false, false},
      {"three-level", "TEMPORAL_SCHEME THREE-LEVEL\n", false, false, false},
      {"salinity", "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\n", true, false, false},
      {"sediment", "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n", true, true, false},
      {"mixing length", "TURBULENCE_MODEL MIXING-LENGTH\n", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BasinRun r(c.cards);
    const GridRecord& g = r.m.grid;
    const FlowState& f = r.m.hydro.flow;
    const double v0 = r.volume();
    r.advance(10);
    EXPECT_EQ(f.visk_transport.size1(), c.transport_viscosity ? g.ncells_total : 0);
    EXPECT_EQ(r.m.der.grad_op_full.nstx.size(), c.full_gradients ? g.ncells_total : 0);
    EXPECT_EQ(r.m.hydro.wd.dry_cells.capacity() >= static_cast<std::size_t>(g.ncells_total), c.dry_search);
    // The flow equations keep their factors: no copy of a factorised matrix is held
    // unless a transport equation solved with one of its own.
    if (!c.transport_viscosity) {
      EXPECT_TRUE(r.m.solver.ilut_src_val.empty());
    }
    // The basin moved, and kept its water: the volume is the continuity residual of every
    // step away from its start (single-precision depths summed in double).
    double umax = 0.0;
    for (int i = 1; i <= g.ncells; ++i) umax = std::max(umax, std::fabs(static_cast<double>(f.u[i])));
    EXPECT_GT(umax, 1e-4);
    EXPECT_NEAR(r.volume(), v0, 1e-6 * v0);
  }
}

TEST(RunStorage, GradientOfTheFreedOperatorStops) {
  BasinRun r("");
  ASSERT_TRUE(r.m.der.grad_op_full.nstx.empty());
  GridRecord& g = r.m.grid;
  CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
  EXPECT_THROW(der_grad_limited(r.m.der, g, r.m.der.grad_op_full, SlopeLimiter::none, g.zb, gx, gy),
               std::logic_error);
  // The operator over the wet cells serves every step and stays.
  EXPECT_NO_THROW(der_grad_limited(r.m.der, g, r.m.der.grad_op_wet, SlopeLimiter::none, g.zb, gx, gy));
}

}  // namespace
