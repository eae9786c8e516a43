// The real modules of the flow model, bound into the driver's fixed orders.

#include "boundary/boundary.h"
#include "boundary/input.h"
#include "grid/grid.h"
#include "hydro/checks.h"
#include "hydro/eddy_viscosity.h"
#include "hydro/friction.h"
#include "hydro/hydro.h"
#include "hydro/pressure.h"
#include "hydro/step.h"
#include "hydro/wetdry.h"
#include "met/met.h"
#include "records/model.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/solver.h"
#include "output/output.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "spatial/transfer.h"
#include "steering/coupling.h"
#include "structures/structures.h"
#include "waves/waves.h"

namespace qel {

namespace {

// Turns a reader lambda into the CardOp that card_loop calls. The lambda is copied into the
// closure, so the table outlives the function that builds it, and its result must convert to bool:
// true ends the search for that card.
template <class F>
CardOp card_op(F f) {
  return [f](Model& m, const std::string& card) { return f(m, card); };
}

// Sets the first wet/dry flags and the matching water levels. It follows the hot-start entries, so
// on a continued run it works on the restored pressures, and it precedes initial_bed_slopes, which
// passes iwet on to the face interpolation.
void initial_wet_state(Model& m) {
  wetdry_update(m);
  const int n = m.grid.ncells;
  int ndry = 0;
  // The sum relies on iwet being exactly 1 for wet and 0 for dry: flags 1, 0, 0 give ndry = 2,
  // which is short of n = 3, so ponding is left as it was.
  for (int i = 1; i <= n; ++i) ndry += 1 - m.hydro.flow.iwet[i];
  // A domain that starts dry everywhere would never wet: pond the water instead.
  if (ndry == n) {
    // The switch is not put back afterwards, so ponding stays on when the time loop starts, even
    // if the cards left it off.
    m.hydro.set.water_ponding = true;
    // The flags from the first call were set before the switch changed, so they are worked out
    // again before anything is copied from them.
    wetdry_update(m);
  }
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    // On a continued run flow_store_levels has already filled iwet1, but from the flags as they
    // stood before this function; a cold start skips that entry. Copying here makes both levels
    // agree, so no cell seems to have wetted or dried before the first step. The loop runs to
    // ncells_total, while the dry count above stops at ncells.
    f.iwet1[i] = f.iwet[i];
    // A dry cell has no water level and gets the marker -999, so code that averages or differences
    // eta has to look at iwet first.
    f.eta[i] = f.iwet[i] == 1 ? f.p[i] * m.hydro.set.gravinv : -999.0f;
  }
}

// Bed slopes over the full grid (no limiter), then the bed elevation at the faces.
void initial_bed_slopes(Model& m) {
  // The slope and face arrays get their full size here because the two calls below take them as
  // output.
  GridRecord& g = m.grid;
  g.dzbx.assign(g.ncells_total, 0.0f);
  g.dzby.assign(g.ncells_total, 0.0f);
  g.zbk.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  // Has to run before the face interpolation, which takes the slopes it fills, and before the
  // release of the full operator at the end.
  der_grad_limited(m.der, g, m.der.grad_op_full, SlopeLimiter::none, g.zb, g.dzbx, g.dzby);
  interp_cell_to_face(g, m.interp, m.hydro.flow.iwet, m.hydro.set.skewness_correction, g.zb, FaceMethod::linear,
                      g.zbk, &g.dzbx, &g.dzby);
  // Later gradients over all cells come from bed change and the atmospheric pressure field
  // alone; without them the operator has served its purpose.
  if (!m.sed.sedtrans && !m.met.set.pres_field_on) der_release_full(m.der);
}

}  // namespace

// Builds a fresh table on each call. The lambdas capture no model, so one table can serve several
// Model objects. List order is call order, and an empty third member means the entry has no
// condition.
FlowSteps flow_steps_default() {
  FlowSteps s;
  // These run before the card loop, so a value from a card replaces the default. The diagnostics
  // file name in force after them is the one card_loop falls back on when it refuses a card's
  // choice.
  s.defaults = {
      {"grid_default", [](Model& m) { grid_default(m.grid); }, {}},
      {"hydro_default", hydro_default, {}},
      {"solver_default", [](Model& m) { solver_default(m.solver); }, {}},
      {"fric_default", fric_default, {}},
      {"bnd_default", [](Model& m) { bnd_default(m.bnd, m.grid); }, {}},
      {"struct_default", [](Model& m) { struct_default(m.structs); }, {}},
      {"hotstart_default", hotstart_default, {}},
      {"sed_default", [](Model& m) { sed_default(m.sed); }, {}},
      {"sal_default", [](Model& m) { sal_default(m.sal); }, {}},
      {"met_default", met_default, {}},
      {"roller_default", [](Model& m) { roller_default(m.waves); }, {}},
      {"out_default", out_default, {}},
      {"stat_default", stat_default, {}},
      {"der_default", [](Model& m) { der_default(m.der); }, {}},
      {"diag_default", [](Model& m) { diag_default(m.diag); }, {}},
      {"wave_const_default", [](Model& m) { wave_const_default(m.waves); }, {}},
  };
  // The first reader to return true takes the card and later ones never see it, so order decides
  // if two know the same name.
  s.card_readers = {
      {"grid_cards", card_op([](Model& m, const std::string& c) { return grid_cards(m.grid, m.run, m.diag, c); })},
      {"hydro_cards", card_op([](Model& m, const std::string& c) { return hydro_cards(m, c); })},
      {"bnd_cards", card_op([](Model& m, const std::string& c) {
         // Made anew for each card and gone after the call, so nothing can be kept in it from one
         // card to the next.
         BndInput in = bnd_input_of(m);
         return bnd_cards(in, c);
       })},
      {"struct_cards",
       card_op([](Model& m, const std::string& c) { return struct_cards(m.structs, m.run.card_unit, m.diag, c); })},
      {"fric_cards", card_op([](Model& m, const std::string& c) { return fric_cards(m, c); })},
      {"initcond_cards", card_op([](Model& m, const std::string& c) { return initcond_cards(m, c); })},
      {"sed_cards", card_op([](Model& m, const std::string& c) { return sed_cards(m, c); })},
      {"sal_cards", card_op([](Model& m, const std::string& c) { return sal_cards(m, c); })},
      {"met_cards", card_op([](Model& m, const std::string& c) { return met_cards(m, c); })},
      {"roller_cards",
       card_op([](Model& m, const std::string& c) { return roller_cards(m.waves, m.run.card_unit, m.diag, c); })},
      {"out_cards", card_op([](Model& m, const std::string& c) { return out_cards(m, c); })},
      {"diag_cards", card_op([](Model& m, const std::string& c) { return diag_cards(m.diag, m.run.card_unit, c); })},
      {"wave_const_cards", card_op([](Model& m, const std::string& c) {
         return wave_const_cards(m.waves, m.run.card_unit, m.diag, c);
       })},
      {"der_cards",
       card_op([](Model& m, const std::string& c) { return der_cards(m.der, m.run.card_unit, c, m.diag); })},
      {"stat_cards", card_op([](Model& m, const std::string& c) { return stat_cards(m, c); })},
  };
  s.remove_old_hotstart = hotstart_remove_old;
  s.read_grid = [](Model& m) { grid_read(m.diag, m.grid, m.run, m.out); };
  // der_init is handed m.interp.fintp, so interp_coef_init has to stay ahead of it.
  s.inits = {
      {"bnd_init", bnd_init, {}},
      {"struct_init",
       [](Model& m) {
         // A run continued from a hot-start file goes on with the flow records of the run it
         // continues, as the other text series do.
         m.structs.flow_files_append = !m.out.coldstart;
         struct_init(m.structs, m.grid, m.hydro, m.diag);
       },
       {}},
      {"solver_init", [](Model& m) { solver_init(m.solver, m.grid, m.diag); }, {}},
      {"hydro_init", hydro_init, {}},
      {"interp_coef_init", [](Model& m) { interp_coef_init(m.grid, m.interp); }, {}},
      {"der_init",
       [](Model& m) {
         der_init(m.der, GradInputs{m.grid, m.interp.fintp, m.hydro.flow.iwet, m.diag},
                  m.hydro.set.skewness_correction);
       },
       {}},
      {"fric_init", fric_init, {}},
      {"met_init", met_init, {}},
      {"sed_init", sed_init, [](const Model& m) { return m.sed.sedtrans; }},
      {"sal_init", sal_init, [](const Model& m) { return m.sal.calc_salinity; }},
      {"out_init", out_init, {}},
      {"obs_cells_init", obs_cells_init, [](const Model& m) { return m.out.obs_cells_on; }},
      {"savept_init", savept_init, [](const Model& m) { return m.out.savept_on; }},
      {"stat_init", stat_init, {}},
  };
  // No entry has a condition, so sed_summary_print and sal_print also run when sed_init or
  // sal_init was skipped.
  s.summaries = {
      {"steer_print", steer_print, {}},
      {"diag_print", [](Model& m) { diag_print(m.diag); }, {}},
      {"grid_summary_print", [](Model& m) { grid_summary_print(m.diag, m.grid); }, {}},
      {"hydro_print", hydro_print, {}},
      {"bnd_print", [](Model& m) { bnd_print(m.diag, m.bnd, m.grid); }, {}},
      {"struct_summary_print", [](Model& m) { struct_summary_print(m.structs, m.diag); }, {}},
      {"fric_print", fric_print, {}},
      {"met_print", met_print, {}},
      {"sed_summary_print", sed_summary_print, {}},
      {"sal_print", [](Model& m) { sal_print(m.sal, m.diag); }, {}},
      {"out_print", out_print, {}},
      {"stat_print", stat_print, {}},
      {"roller_print", [](Model& m) { roller_print(m.waves, m.diag); }, {}},
      {"hotstart_print", hotstart_print, {}},
  };
  // Each condition is tested just before its own entry, not once for the list, so flux_init sees
  // ic_flux_read as the entries before it left it. flow_store_levels overwrites the previous
  // levels with the current fields, so whatever must survive in those levels has to be set after
  // it.
  s.initial_state = {
      {"initcond_read", initcond_read, [](const Model& m) { return !m.out.coldstart; }},
      {"wave_init", wave_init, {}},
      {"hotstart_waves", hotstart_waves, [](const Model& m) { return !m.out.coldstart; }},
      {"hotstart_finish", hotstart_finish, [](const Model& m) { return !m.out.coldstart; }},
      {"flow_store_levels", flow_store_levels, [](const Model& m) { return !m.out.coldstart; }},
      {"hotstart_continue", hotstart_continue, [](const Model& m) { return !m.out.coldstart; }},
      {"initial_wet_state", initial_wet_state, {}},
      {"hotstart_init", hotstart_init, [](const Model& m) { return m.out.hotstart_out; }},
      {"initial_bed_slopes", initial_bed_slopes, {}},
      {"hydro_init_gradients", hydro_init_gradients, {}},
      {"flux_init", flux_init, [](const Model& m) { return !m.out.ic_flux_read; }},
      {"fric_coefficients", fric_coefficients, {}},
      {"eddy_viscosity_update", eddy_viscosity_update, {}},
      {"hotstart_resume", hotstart_resume, [](const Model& m) { return !m.out.coldstart; }},
      {"hydro_water_balance_start", hydro_water_balance_start,
       [](const Model& m) { return m.hydro.set.water_balance_on; }},
  };
  // These operations carry no condition of their own here; flow_run tests steer_on, sedtrans and
  // the other switches before calling them.
  s.steer_step = steer_step;
  s.hydro_step = hydro_step;
  s.sed_step = sed_step;
  s.sal_solve = sal_solve;
  // Called before flow_store_levels in each step, when the previous-level arrays have not yet been
  // moved on.
  s.hotstart_write = hotstart_write;
  s.out_write = out_write;
  s.stat_update = stat_update;
  s.savept_close = savept_close;
  // The last call of flow_run, after the end summary and the list of cards not found.
  s.hydro_dealloc = hydro_dealloc;
  return s;
}

}  // namespace qel
