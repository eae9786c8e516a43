// The flow step on a small closed basin built in memory through the real set-up
// operations: a model of the flow alone, the start-up sequence of the flow driver, and
// single time steps with the driver's own loop head and level copies. The flow and the
// forcing tests build on it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "records/grid.h"
#include "hydro/eddy_viscosity.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/pressure.h"
#include "hydro/step.h"
#include "hydro/wetdry.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/solver.h"
#include "run/flow_driver.h"
#include "spatial/transfer.h"
#include "console_model.h"
#include "test_cart_grid.h"

namespace qel::test {

/// A model of the flow alone with the hydrodynamic defaults, whose "press a key" reads an
/// empty line.
struct HydroModel : testsupport::ConsoleModel {
  HydroModel() : ConsoleModel("\n") {
    m.run.run_mode = RunMode::flow_alone;  // flow model alone
    hydro_default(m);
  }

  /// Offers every card line of `text` to the hydrodynamic reader, as the card loop does;
  /// returns the names of the cards it did not take.
  std::vector<std::string> cards(const std::string& text) {
    return feed(text, [&](const std::string& name) { return hydro_cards(m, name); });
  }
};

/// Active cell number of column i, row j (1-based) on an all-active nx-wide grid.
inline int cell_at(int nx, int i, int j) { return (j - 1) * nx + i; }

/// Offers each card line to the hydrodynamic, friction, derivative and diagnostics
/// readers in the driver's order; returns the cards nobody took.
inline std::vector<std::string> flow_cards(HydroModel& hm, const std::string& text) {
  Model& m = hm.m;
  return hm.feed(text, [&](const std::string& name) {
    return hydro_cards(m, name) || fric_cards(m, name) || der_cards(m.der, m.run.card_unit, name, m.diag) ||
           diag_cards(m.diag, m.run.card_unit, name);
  });
}

/// Defaults of the modules the flow step reads, then the cards (a HYDRO_TIMESTEP among
/// them), before the grid is built.
inline void flow_defaults(HydroModel& hm, const std::string& cards) {
  Model& m = hm.m;
  solver_default(m.solver);
  fric_default(m);
  bnd_default(m.bnd, m.grid);
  der_default(m.der);
  const std::vector<std::string> left = flow_cards(hm, cards);
  EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front());
}

/// "Initializing Modules" on the grid already in m.grid, walls on every open face; the
/// water may stand in closed basins (no boundary string is needed to keep it wet).
inline void flow_initialise(Model& m) {
  bnd_init(m);
  solver_init(m.solver, m.grid, m.diag);
  hydro_init(m);
  interp_coef_init(m.grid, m.interp);
  der_init(m.der, GradInputs{m.grid, m.interp.fintp, m.hydro.flow.iwet, m.diag}, m.hydro.set.skewness_correction);
  fric_init(m);
  m.hydro.set.water_ponding = true;
}

/// Level eta (m) in every cell, ghosts included, as the pressure p = grav * eta.
template <class Fn>
inline void set_level(Model& m, Fn eta_of_cell) {
  for (int i = 1; i <= m.grid.ncells_total; ++i) m.hydro.flow.p[i] = m.hydro.set.grav * eta_of_cell(i);
}

/// The start-up after the initial fields: wet state, bed slopes and face bed elevations,
/// gradients, face fluxes, friction and viscosity, previous levels.
inline void flow_start(Model& m) {
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  wetdry_update(m);
  for (int i = 1; i <= g.ncells_total; ++i) {
    f.iwet1[i] = f.iwet[i];
    f.eta[i] = f.iwet[i] == 1 ? f.p[i] * m.hydro.set.gravinv : -999.0f;
  }
  g.dzbx.assign(g.ncells_total, 0.0f);
  g.dzby.assign(g.ncells_total, 0.0f);
  g.zbk.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  der_grad_limited(m.der, g, m.der.grad_op_full, SlopeLimiter::none, g.zb, g.dzbx, g.dzby);
  interp_cell_to_face(g, m.interp, f.iwet, m.hydro.set.skewness_correction, g.zb, FaceMethod::linear, g.zbk,
                      &g.dzbx, &g.dzby);
  hydro_init_gradients(m);
  flux_init(m);
  fric_coefficients(m);
  eddy_viscosity_update(m);
  flow_store_levels(m);
}

/// One time step as the flow driver takes it.
inline void flow_advance(Model& m) {
  flow_progress_report(m);
  hydro_step(m);
  flow_store_levels(m);
}

/// Water volume of the active cells, sum of h * area (m^3), in double.
inline double basin_volume(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += static_cast<double>(m.hydro.flow.h[i]) * static_cast<double>(m.grid.areap[i]);
  return v;
}

/// Largest |flux(i, k) + flux(back)| over every face of every active cell: 0 when both
/// sides of every face hold the same number with opposite signs.
inline float flux_asymmetry(const Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  float worst = 0.0f;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      const int kb = g.kback(i, k);
      if (nb < 1 || kb < 1) continue;
      worst = std::max(worst, std::fabs(f.flux(i, k) + f.flux(nb, kb)));
    }
  return worst;
}

}  // namespace qel::test
