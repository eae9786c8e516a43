// The "Hydrodynamics" block of the model summary: water properties, timing, wetting and
// drying, Coriolis, turbulence and the numerical methods. Each line is a label padded to a
// fixed column and its value in a field of fixed width (the text layer's F, ES and I
// fields), so that the values of every run stand in the same columns: users compare
// summaries of runs side by side and tools read them by column.
#include <string>
#include <vector>

#include "hydro/choices.h"
#include "hydro/hydro.h"
#include "numerics/choices.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"

namespace qel {

namespace {

using ftext::ES;
using ftext::F;
using ftext::I;

std::string on_off(bool b) { return b ? "ON" : "OFF"; }

// The third argument is the least number of digits, so a month of 3 comes out as "03" and the date
// and time keep a fixed length.
std::string two(int v) { return I(v, 2, 2); }


}  // namespace

// Collects the whole block in a vector, in printing order, and hands it over in one call at the
// end. The model's settings are only read, so the lines show their values at the time of the call.
void hydro_print(Model& m) {
  const HydroSettings& s = m.hydro.set;
  const HydroTime& t = m.hydro.time;
  const SolverRecord& sv = m.solver;
  const bool waves = has_waves(m.run.run_mode);
  // The result is dereferenced at once, so every turbulence model that can be set needs a row in
  // turbulence_models. The row supplies the label and the flags that decide which coefficient
  // lines appear.
  const TurbulenceRow& turb = *choice_row(turbulence_models, s.turbulence_model);
  std::vector<std::string> b;
  // Capacity only: a longer block still fits, at the cost of a reallocation.
  b.reserve(64);

  b.push_back("");
  b.push_back("Hydrodynamics");
  b.push_back("  Water Properties:");
  b.push_back("    Temperature:             " + F(s.water_temperature, 8, 2) + " deg C");
  // With the density given and the viscosity not computed, this whole branch is skipped, including
  // the salinity transport note nested in it.
  if (s.density_method != WaterProperty::given || s.viscosity_method == WaterProperty::computed) {
    b.push_back("    Salinity:                " + F(s.water_salinity, 8, 2) + " ppt");
    b.push_back("      Note: Used for constant viscosity and density if not specified");
    // The salinity transport carries a field of its own, which does not change the
    // density or the viscosity: say where it starts when that differs from the line above.
    const SalRecord& sal = m.sal;
    // The comparison is exact, so a constant start equal to the water salinity adds no note, while
    // 30 against 35 does. A start of another kind adds it whatever sal_ic_value holds.
    if (sal.calc_salinity && (sal.sal_ic_kind != SalIc::constant || sal.sal_ic_value != s.water_salinity)) {
      b.push_back("      Salinity transport starts from " +
                  (sal.sal_ic_kind == SalIc::constant ? F(sal.sal_ic_value, 0, 2) + " ppt (SALINITY_IC_CONSTANT);"
                                                     : std::string("its initial dataset;")));
      b.push_back("      density and viscosity keep " + F(s.water_salinity, 0, 2) +
                  " ppt throughout (WATER_SALINITY sets both)");
    }
  }
  b.push_back("    Density:                  " + F(s.rhow, 9, 2) + " kg/m^3");
  b.push_back("    Kinematic Viscosity:      " + ES(s.viscos, 11, 3) + " m^2/s");

  b.push_back("  Timing");
  const auto& d = t.start_date;
  // For example {2020, 3, 7, 6, 5, 0} gives "2020-03-07 06:05:00 UTC". The zone is fixed text; no
  // conversion is done here.
  b.push_back("    Simulation Start Time:      " + I(d[0], 4) + "-" + two(d[1]) + "-" + two(d[2]) +
              " " + two(d[3]) + ":" + two(d[4]) + ":" + two(d[5]) + " UTC");
  // This is the current dt, which hydro_reduce_dt overwrites, not timestep_base.
  b.push_back("    Hydrodynamic time step:    " + F(t.dt, 9, 3) + " sec");
  // Written free-format: one leading blank before the text.
  b.push_back(std::string(" ") + "        Note: Same time step for sediment, morphology change and salinity");
  b.push_back("    Simulation Duration:    " + F(t.duration_hrs, 11, 3) + " hours");
  b.push_back("    Ramp Duration:          " + F(t.ramp_duration, 10, 3) + " hours");

  b.push_back("  Wetting and Drying");
  b.push_back("    Drying Depth:            " + F(s.hdry, 8, 3) + " m");
  b.push_back("    Water Ponding:              " + on_off(s.water_ponding));
  if (s.narrow_channels) {
    b.push_back("    Narrow Channels:            ON");
    b.push_back("    One-cell Drying Depth: " + F(s.hdry_one_cell, 8, 3) + " m");
    b.push_back("    Two-cell Drying Depth: " + F(s.hdry_two_cell, 8, 3) + " m");
  } else {
    b.push_back("    Narrow Channels:            OFF");
  }

  // The run mode alone decides whether the wave lines appear, and the roller line needs the wave
  // flux on as well.
  if (waves) {
    if (s.wave_flux_on) {
      b.push_back("  Wave Mass Flux:               ON");
      b.push_back("    Roller Mass Flux:           " + on_off(m.waves.roller_flux_on));
    } else {
      b.push_back("  Wave Mass Flux:               OFF");
    }
  }

  b.push_back("  Coriolis Approximation:       " + std::string(choice_label(coriolis_planes, s.coriolis_plane)));
  if (s.coriolis_plane == CoriolisPlane::beta_plane) {
    b.push_back("    Average Latitude:         " + F(m.grid.grid_lat_avg, 8, 3) + " deg");
    // The field is 12 wide here and 11 in the other branch, so this value ends one column further
    // right.
    b.push_back("    Central Value:            " + ES(s.coriolis_f0, 12, 3) + " 1/s");
  } else {
    b.push_back("    Average Latitude:         " + F(m.grid.grid_lat_avg, 8, 3) + " deg");
    b.push_back("    Constant Value:           " + ES(s.coriolis_f0, 11, 3) + " 1/s");
  }

  b.push_back("  Turbulence Model:             " + std::string(turb.label));
  b.push_back("    Coefficients");
  b.push_back("    Constant:                  " + ES(s.visc_constant, 10, 3));
  // The constant above is printed for every model, these two only where the model's row flags
  // them. The wave coefficients below depend on the run mode instead.
  if (turb.bottom_coef) b.push_back("    Current Bottom Shear:      " + F(s.visc_bottom_coef, 6, 3));
  if (turb.horiz_coef) b.push_back("    Current Horizontal Shear:  " + F(s.visc_horiz_coef, 6, 3));
  if (waves) {
    b.push_back("    Wave Bottom Shear:         " + F(s.visc_wave_coef, 6, 3));
    b.push_back("    Wave Breaking:             " + F(s.visc_breaking_coef, 6, 3));
  }

  // Both labels are formed ahead of the branch because each solution scheme prints them, though in
  // opposite order.
  const std::string limiter(choice_label(slope_limiters, m.der.slope_limiter));
  const std::string deriv(choice_label(deriv_schemes, m.der.deriv_scheme));
  b.push_back("  Numerical Methods");
  if (s.solution_scheme == SolutionScheme::implicit) {
    b.push_back("    Solution Scheme:            " + std::string(choice_label(solution_schemes, s.solution_scheme)));
    // Only a message: the step is left as it is, and exactly 1 second does not trigger it.
    if (t.dt < 1.0f) {
      b.push_back("");
      b.push_back(" WARNING: Extremely small time step for implicit scheme");
    }
    // Any setting other than two levels is reported as three-level, and only then is the weighting
    // factor shown.
    if (t.time_levels != TimeLevels::two) {
      b.push_back("    Temporal Scheme:            THREE-LEVEL");
      b.push_back("    Implicit Weighting Factor: " + F(s.implicit_weight, 6, 3));
    } else {
      b.push_back("    Temporal Scheme:            TWO-LEVEL");
    }
    b.push_back("    Advection Scheme:           " +
                std::string(choice_label(advection_schemes, s.advection_scheme)));
    b.push_back("    Matrix Solver:              " +
                std::string(choice_label(solver_types, sv.solver_type)));
    if (sv.solver_type == SolverType::gauss_seidel_sor || sv.solver_type == SolverType::hybrid)
      b.push_back("    SOR Constant:           " + F(sv.sor_const, 9, 3));
    // This is the limit of the outer loop in step_attempt. The next two lines give the solver's
    // own counts, index 1 for pressure and 2 for velocity.
    b.push_back("    Maximum Solver Iterations:  " + I(s.hydro_max_iter, 3));
    b.push_back("    Pressure Iterations:        " + I(sv.solver_iters[1], 3));
    b.push_back("    Velocity Iterations:        " + I(sv.solver_iters[2], 3));
    b.push_back("    Pressure Relaxation:        " + F(s.pres_relax, 6, 3));
    b.push_back("    Velocity Relaxation:        " + F(sv.solver_relax[2], 6, 3));
    // In hydro_convergence, unless an earlier test decides, pressure and velocity residuals both
    // at or below Min converge the step once past iteration 5. At the iteration limit, one above
    // Max fails it, and one between Target and Max asks for a shorter step, or fails it when the
    // time step is fixed.
    b.push_back("    Pressure Max Residual:      " + ES(s.pres_max_res, 9, 2));
    b.push_back("    Pressure Target Residual:   " + ES(s.pres_target_res, 9, 2));
    b.push_back("    Pressure Min Residual:      " + ES(s.pres_min_res, 9, 2));
    b.push_back("    Velocity Max Residual:      " + ES(s.vel_max_res, 9, 2));
    b.push_back("    Velocity Target Residual:   " + ES(s.vel_target_res, 9, 2));
    b.push_back("    Velocity Min Residual:      " + ES(s.vel_min_res, 9, 2));
    // wse_max is in the units of p, gravity times level, as hydro_convergence compares it with
    // diag_pmax. Multiplying by gravinv gives metres: with gravity 9.81, a limit of 98.1 prints as
    // 10.000.
    b.push_back("    Water Level Max:            " + F(s.wse_max * s.gravinv, 7, 3) + " m");
    b.push_back("    Velocity Max:               " + F(s.vel_max, 7, 3) + " m/s");
    b.push_back("    Skewness Correction:        " + on_off(s.skewness_correction));
    b.push_back("    Slope Limiter:              " + limiter);
    b.push_back("    Spatial Derivative Scheme:  " + deriv);
  } else {
    // The explicit and semi-implicit lines begin with three blanks, not four.
    b.push_back("   Solution Scheme:             " + std::string(choice_label(solution_schemes, s.solution_scheme)));
    // None of the iteration, relaxation or residual settings are listed for these schemes.
    b.push_back("    Order Accuracy:            " + I(s.explicit_order, 3));
    b.push_back("    Riemann Solver:             " +
                std::string(choice_label(riemann_solvers, s.riemann_solver)));
    b.push_back("    Spatial Derivative Scheme:  " + deriv);
    b.push_back("    Slope Limiter:              " + limiter);
  }
  b.push_back("    Maximum Number of Threads:  " + I(s.max_threads, 3));
  b.push_back("    Number of Threads used:     " + I(s.num_threads, 3));

  // Nothing is written before this call, so a line added to the block must be pushed above it.
  diag_write_block(m.diag, b);
}

}  // namespace qel
