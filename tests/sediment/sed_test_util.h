// Helpers of the sediment tests: a model with its console on string streams whose cards
// go through the hydrodynamic and sediment readers, and a whole flow start-up from a
// card file on a small Cartesian text grid.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "hydro/hydro.h"
#include "hydro/step.h"
#include "records/model.h"
#include "run/flow_driver.h"
#include "sediment/formulas.h"
#include "sediment/sediment.h"
#include "cart_grid_text.h"
#include "console_model.h"
#include "flow_start.h"
#include "test_files.h"

namespace qel::sedtest {

/// A model whose "press a key" reads end of input, flow model alone, whose cards go
/// through the hydrodynamic and sediment readers.
struct SedModel : testsupport::ConsoleModel {
  std::vector<std::string> not_taken;

  SedModel() : ConsoleModel("") {
    m.run.run_mode = RunMode::flow_alone;
    hydro_default(m);
    sed_default(m.sed);
  }

  /// Offers every card line of `text` to the hydrodynamic, then the sediment reader, as
  /// the card loop does; the names neither took are kept in not_taken.
  void cards(const std::string& text) {
    const std::vector<std::string> left =
        feed(text, [&](const std::string& name) { return hydro_cards(m, name) || sed_cards(m, name); });
    not_taken.insert(not_taken.end(), left.begin(), left.end());
  }
};

using testsupport::cart_grid_text;

/// Writes "grid.cart" (nx x ny cells of 250 m) and "run.qlcards" with the grid, time and
/// `cards` into the working folder and runs the flow start-up on them.
inline void start_up(SedModel& sm, const std::string& cards, int nx = 40, int ny = 4) {
  testsupport::flow_start_up(sm.m, cart_grid_text(nx, ny, 250.0), "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n" + cards);
}

/// Water level (m) of cell i at the start.
using LevelFn = std::function<real(const Model&, int)>;

/// As start_up, on nx x ny cells of dx m and `depth` m, with the whole card text given
/// (grid card added in front, END_PARAMETERS behind). The water stands at `level`, or at
/// level_of(cell) when given (ghost cells included), before the flow's start state is made.
inline void start_up_grid(SedModel& sm, const std::string& cards, int nx, int ny, double dx, double depth,
                          double level = 0.0, LevelFn level_of = {}) {
  FlowSteps steps = flow_steps_default();
  if (level != 0.0 || level_of) {
    const real eta0 = static_cast<real>(level);
    steps.initial_state.insert(steps.initial_state.begin(), NamedOp{"level", [=](Model& m) {
                                 FlowState& f = m.hydro.flow;
                                 const real g = m.hydro.set.grav;
                                 for (int i = 1; i <= m.grid.ncells_total; ++i) {
                                   const real eta = level_of ? level_of(m, i) : eta0;
                                   f.p[i] = f.p1[i] = g * eta;
                                   f.h[i] = f.h1[i] = std::max(m.hydro.set.hmin, eta - m.grid.zb[i]);
                                 }
                               }, {}});
  }
  testsupport::flow_start_up(sm.m, cart_grid_text(nx, ny, dx, depth), cards, steps);
}

/// got within rel (relative) of want.
inline void expect_rel(real got, double want, double rel) {
  EXPECT_NEAR(got, want, std::fabs(want) * rel) << want;
}

/// Sediment on with 0.2 mm sand in water of 1025 kg/m^3 and 1.1812e-6 m^2/s.
inline const char* kGrainCards =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nWATER_DENSITY 1025\nWATER_VISCOSITY_KINEMATIC "
    "1.1812e-6\n";

/// 0.2 mm quartz in water of 1025 kg/m^3 and 1.1812e-6 m^2/s: reduced gravity, D*, Soulsby
/// fall velocity and critical stress.
struct Grain {
  real rhos = 2650.0f, rhow = 1025.0f, g = 9.81f, nu = 1.1812e-6f, d = 0.0002f;
  real gp = (rhos / rhow - 1.0f) * g;
  real dstar = d * std::cbrt(gp) / std::pow(nu, 2.0f / 3.0f);
  real ws = fallvel_soulsby(nu, d, dstar, 0.0f);
  real taucr = shields_crit_soulsby(dstar) * (rhos - rhow) * g * d;
};

/// Every wave field of the flow grid, uniform (orbital velocities worb, period T, height H,
/// length 40 m, direction dir in radians), and run mode 3; tests change single cells.
inline void give_waves(Model& m, real worb, real T, real H, real dir = 0.0f) {
  WaveRecord& w = m.waves;
  const int nt = m.grid.ncells_total;
  for (CellField<real>* fld : {&w.Whgt, &w.Whgt_next, &w.Wper, &w.Wang, &w.wunitx, &w.wunity, &w.Wlen, &w.Worb,
                               &w.Worbrep, &w.wavediss})
    fld->assign(nt, 0.0f);
  for (int i = 1; i <= nt; ++i) {
    w.Worb[i] = w.Worbrep[i] = worb;
    w.Wper[i] = T;
    w.Whgt[i] = w.Whgt_next[i] = H;
    w.Wang[i] = dir;
    w.wunitx[i] = std::cos(dir);
    w.wunity[i] = std::sin(dir);
    w.Wlen[i] = 40.0f;
  }
  m.run.run_mode = RunMode::wave_inline;
}

/// One boundary string of `kind` holding cell ic with its boundary face k.
inline void one_cell_string(Model& m, BndKind kind, int ic, int k) {
  BndRecord& b = m.bnd;
  b.nbnd_cellstr = 1;
  b.bnd_cellstr.assign(1);
  b.bnd_cellstr[1].kind = kind;
  b.bnd_cellstr[1].ncells = 1;
  b.bnd_cellstr[1].cells.assign(1, ic);
  b.bnd_cellstr[1].faces.assign(1, k);
}

/// One time step as the flow driver's loop makes it.
inline void run_step(Model& m) {
  flow_progress_report(m);
  hydro_step(m);
  if (m.sed.sedtrans) sed_step(m);
  flow_store_levels(m);
}

/// Sediment in the water (depth-mean concentration over the correction factor, every
/// class) and in the bed (mass above the start bed, the part of the bed that
/// single-precision zb cannot hold included), kg.
inline double sediment_mass(const Model& m) {
  const SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  double water = 0.0, bed = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= s.nsed; ++k)
      water += static_cast<double>(g.areap[i]) * m.hydro.flow.h[i] * s.Ctk(i, k) / s.btk(i, k);
    const double rem = s.zb_rem.size() >= i ? s.zb_rem[i] : 0.0;
    bed += static_cast<double>(g.areap[i]) * (static_cast<double>(g.zb[i]) + rem - s.zb0[i]);
  }
  return water + static_cast<double>(s.rhosed) * s.solid_frac * bed;
}

}  // namespace qel::sedtest
