// Hydrodynamic defaults and cards: every card with its aliases, units, clamps, the start
// date cards, the warnings of the term switches and the errors of unusable values.
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro_test_util.h"

namespace qel {
namespace {

using test::HydroModel;

// Resumes the search one character after a hit, so overlapping matches count as well: "aa" is
// found twice in "aaa".
int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// No card is fed here, so the checks see what building a HydroModel leaves behind. A change of a
// default in the program has to be repeated here by hand, and several rows of the card tables
// below rely on these values being different from the ones they set.
TEST(HydroDefaults, SettingsAfterDefaults) {
  HydroModel q;
  const HydroSettings& s = q.m.hydro.set;
  const HydroTime& t = q.m.hydro.time;
  EXPECT_FLOAT_EQ(s.grav, 9.81f);
  EXPECT_FLOAT_EQ(s.rhow, 1025.0f);
  EXPECT_EQ(s.density_method, WaterProperty::computed);
  EXPECT_FLOAT_EQ(s.water_temperature, 15.0f);
  EXPECT_FLOAT_EQ(s.water_salinity, 35.0f);
  EXPECT_FLOAT_EQ(s.viscos, 1.1812e-6f);
  EXPECT_FLOAT_EQ(s.hmin, 0.05f);
  EXPECT_FLOAT_EQ(s.hdry, 0.05f);
  EXPECT_FLOAT_EQ(s.hdry_one_cell, 0.25f);
  EXPECT_FLOAT_EQ(s.hdry_two_cell, 0.1f);
  EXPECT_FALSE(s.water_ponding);
  EXPECT_FALSE(s.narrow_channels);
  EXPECT_EQ(s.turbulence_model, TurbulenceModel::subgrid);
  EXPECT_EQ(s.advection_scheme, AdvectionScheme::exponential);
  EXPECT_EQ(s.coriolis_plane, CoriolisPlane::f_plane);
  // Lies outside the range 0 to 1 to which IMPLICIT_WEIGHTING_FACTOR is clamped, so a weight given
  // on that card cannot be mistaken for the default.
  EXPECT_FLOAT_EQ(s.implicit_weight, -1.0f);
  EXPECT_TRUE(s.skewness_correction);
  // The limit is held as gravity times level: 20 m * 9.81 = 196.2. The card multiplies by the
  // gravity known when it is read, so the order of cards matters: WSE_MAX 5 followed by GRAVITY 10
  // keeps 49.05, while the reverse order gives 50.
  EXPECT_FLOAT_EQ(s.wse_max, 196.2f);
  EXPECT_FLOAT_EQ(s.vel_max, 10.0f);
  EXPECT_EQ(s.iter_report_interval, 10);
  EXPECT_EQ(s.hydro_max_iter, 0);
  EXPECT_TRUE(t.variable_timestep);
  EXPECT_EQ(t.progress_interval, 20);
  // Zero means that no step has been given yet; the HYDRO_TIMESTEP card refuses 0, so a card
  // cannot produce this state.
  EXPECT_FLOAT_EQ(t.dt, 0.0f);
  // The solver arrays are indexed from 1. VEL_RELAX writes entries 2 and 3 and leaves entry 1 at
  // 1, while PRES_RELAX goes to a setting of its own, pres_relax.
  EXPECT_FLOAT_EQ(q.m.solver.solver_relax[1], 1.0f);
  for (int e = 2; e <= 5; ++e) EXPECT_FLOAT_EQ(q.m.solver.solver_relax[e], 0.8f);
  EXPECT_FLOAT_EQ(q.m.solver.sor_const, 1.8f);
}

// Applying the defaults a second time, after cards have been read, must not wipe the time step,
// the duration or the start date. Other values, such as the ramp, do go back to their defaults.
TEST(HydroDefaults, KeepTheTimeStepDurationAndStartDate) {
  HydroModel q;
  q.cards("HYDRO_TIMESTEP 30\nDURATION_RUN 2\nSTARTING_DATE_TIME 2014-02-01 12:30:00\n"
          "DURATION_RAMP 1\n");
  // This is the repeated call under test. It comes after the cards on purpose: called before them
  // it would have nothing to preserve.
  hydro_default(q.m);
  const HydroTime& t = q.m.hydro.time;
  EXPECT_FLOAT_EQ(t.dt, 30.0f);
  EXPECT_DOUBLE_EQ(t.timestep_base, 30.0);
  // A bare DURATION_RUN is in hours, so 2 becomes 2 * 3600 = 7200 s.
  EXPECT_FLOAT_EQ(t.duration_s, 7200.0f);
  EXPECT_EQ(t.start_date[0], 2014);
  // The card had put 24 hours here, since a bare ramp is in days; finding 0 shows that the second
  // call overwrote it.
  EXPECT_FLOAT_EQ(t.ramp_duration, 0.0f);  // the ramp has a default
}

// One row of the card table: a label for the failure trace, one or more card lines parted by
// newlines, and the checks to make on the model once these lines have been read.
struct CardCase {
  const char* name;
  const char* cards;
  std::function<void(const Model&)> check;
};

// Rows with two cards of the same kind test what the later one does to the earlier. The first card
// sets a value other than the default, so the row can tell "changed by the second card" from "was
// like that anyway": CORIOLIS_PLANE BETA then F-PLANE must return to the f plane, and
// RIEMANN_SOLVER HLLC then GODUNOV must stay HLLC because the second word is not taken.
TEST(HydroCards, ValuesAliasesUnitsAndClamps) {
  const std::vector<CardCase> cases = {
      {"gravity", "GRAVITY 9.7", [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.grav, 9.7f); }},
      {"gravity alias", "GRAVITATIONAL_CONSTANT 9.8",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.grav, 9.8f); }},
      {"density", "WATER_DENSITY 1010",
       [](const Model& m) {
         // Giving the density has two effects: it stores the value and turns the method from
         // computed, the default, to given. The viscosity card below does the same for its own
         // method.
         EXPECT_FLOAT_EQ(m.hydro.set.rhow, 1010.0f);
         EXPECT_EQ(m.hydro.set.density_method, WaterProperty::given);
       }},
      {"temperature", "WATER_TEMPERATURE 20",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.water_temperature, 20.0f); }},
      {"temperature in fahrenheit", "WATER_TEMPERATURE 68 F",
       [](const Model& m) { EXPECT_NEAR(m.hydro.set.water_temperature, 20.0f, 1e-5f); }},
      {"viscosity alias", "WATER_KINMATIC_VISCOSITY 1.0e-6",
       [](const Model& m) {
         EXPECT_FLOAT_EQ(m.hydro.set.viscos, 1.0e-6f);
         EXPECT_EQ(m.hydro.set.viscosity_method, WaterProperty::given);
       }},
      {"min depth aliases", "MIN_DEPTH 0.1\nMINIMUM_DEPTH 0.2\nMINIMUM_WATER_DEPTH 0.03",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.hmin, 0.03f); }},
      {"drying depth", "DRYING_DEPTH 0.08 m",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.hdry, 0.08f); }},
      {"one and two cell depths", "ONE_CELL_DRYING_DEPTH 0.4\nTWO_CELL_DRYING_DEPTH 0.3",
       [](const Model& m) {
         EXPECT_FLOAT_EQ(m.hydro.set.hdry_one_cell, 0.4f);
         EXPECT_FLOAT_EQ(m.hydro.set.hdry_two_cell, 0.3f);
       }},
      {"ponding and narrow channels", "WATER_PONDING ON\nONE-CELL-WIDE_CHANNELS ON",
       [](const Model& m) {
         EXPECT_TRUE(m.hydro.set.water_ponding);
         EXPECT_TRUE(m.hydro.set.narrow_channels);
       }},
      {"narrow channels alias", "NARROW_CHANNELS ON",
       [](const Model& m) { EXPECT_TRUE(m.hydro.set.narrow_channels); }},
      {"beta plane", "CORIOLIS_APPROXIMATION Beta-plane",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.coriolis_plane, CoriolisPlane::beta_plane); }},
      {"f plane", "CORIOLIS_PLANE BETA\nCORIOLIS_PLANE F-PLANE",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.coriolis_plane, CoriolisPlane::f_plane); }},
      {"any other plane word", "CORIOLIS_PLANE BETA\nCORIOLIS_PLANE CONSTANT",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.coriolis_plane, CoriolisPlane::f_plane); }},
      {"time step", "HYDRO_TIMESTEP 0.5",
       [](const Model& m) {
         // One card has to fill four copies of the step, two in double and two in single
         // precision. If one were left behind, the parts of the program that read different copies
         // would disagree about the step length.
         EXPECT_FLOAT_EQ(m.hydro.time.dt, 0.5f);
         EXPECT_DOUBLE_EQ(m.hydro.time.timestep_base, 0.5);
         EXPECT_DOUBLE_EQ(m.hydro.time.timestep_d, 0.5);
         EXPECT_FLOAT_EQ(m.hydro.time.timestep_prev, 0.5f);
       }},
      {"time step in minutes", "HYDRO_TIMESTEP 2 min",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.time.dt, 120.0f); }},
      {"variable time step", "ADAPTATIVE_TIMESTEP OFF",
       [](const Model& m) { EXPECT_FALSE(m.hydro.time.variable_timestep); }},
      {"duration", "SIMULATION_DURATION 1.5",
       [](const Model& m) {
         // The duration is kept in hours and in seconds, and the card must set both: 1.5 h * 3600
         // = 5400 s.
         EXPECT_FLOAT_EQ(m.hydro.time.duration_hrs, 1.5f);
         EXPECT_FLOAT_EQ(m.hydro.time.duration_s, 5400.0f);
       }},
      {"ramp in bare days", "DURATION_RAMP 1",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.time.ramp_duration, 24.0f); }},
      {"ramp in hours", "RAMP_DURATION 6 hrs",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.time.ramp_duration, 6.0f); }},
      {"spin-up below 1", "SPIN_UP_ITERATIONS -4",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.spinup_iterations, 0); }},
      {"spin-up", "SPINUP_ITERATIONS 7",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.spinup_iterations, 7); }},
      {"predictor corrector", "PREDICTOR_CORRECTOR ON",
       [](const Model& m) { EXPECT_TRUE(m.hydro.set.predictor_corrector); }},
      {"eddy viscosity coefficients",
       "EDDY_VISCOSITY_CONSTANT 2e-6\nEDDY_VISCOSITY_BOTTOM 0.1\nEDDY_VISCOSITY_HORIZ 0.3\n"
       "EDDY_VISCOSITY_WAVE 0.6\nVISCOSITY_COEF_WAVE_BREAKING 0.2\nEDDY_VISCOSITY_MAXIMUM 5\n"
       "CROSS_DIFFUSION ON",
       [](const Model& m) {
         const HydroSettings& s = m.hydro.set;
         EXPECT_FLOAT_EQ(s.visc_constant, 2e-6f);
         EXPECT_FLOAT_EQ(s.visc_bottom_coef, 0.1f);
         EXPECT_FLOAT_EQ(s.visc_horiz_coef, 0.3f);
         EXPECT_FLOAT_EQ(s.visc_wave_coef, 0.6f);
         EXPECT_FLOAT_EQ(s.visc_breaking_coef, 0.2f);
         EXPECT_FLOAT_EQ(s.visc_max, 5.0f);
         EXPECT_TRUE(s.cross_diffusion);
       }},
      {"wave and roller flux", "STOKES_VELOCITIES ON\nROLLER_FLUX_VELOCITY ON",
       [](const Model& m) {
         // The two switches live in different parts of the model: the wave flux among the
         // hydrodynamic settings, the roller flux among the waves.
         EXPECT_TRUE(m.hydro.set.wave_flux_on);
         EXPECT_TRUE(m.waves.roller_flux_on);
       }},
      {"semi-implicit word not taken as implicit", "SOLUTION_SCHEME implicit",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.solution_scheme, SolutionScheme::implicit); }},
      {"riemann solver", "RIEMANN_SOLVER HLLC\nRIEMANN_SOLVER GODUNOV",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.riemann_solver, RiemannSolver::hllc); }},
      {"explicit order 0", "EXPLICIT_ORDER 0",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.explicit_order, 1); }},
      {"explicit order 7", "EXPLICIT_SOLUTION_ORDER 7",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.explicit_order, 2); }},
      {"outer iterations", "SOLVER_MAX_ITER 33",
       [](const Model& m) {
         // The flag records that the count came from a card, which the number by itself could not
         // show.
         EXPECT_EQ(m.hydro.set.hydro_max_iter, 33);
         EXPECT_TRUE(m.hydro.set.hydro_max_iter_set);
       }},
      {"matrix solver", "MATRIX_SOLVER SIP\nSOLVER_TYPE UNKNOWN",
       [](const Model& m) {
         // The unknown word that follows SIP leaves both the solver and the mark that one was
         // named as they were.
         EXPECT_EQ(m.solver.solver_type, SolverType::sip);
         EXPECT_TRUE(m.solver.solver_named);
       }},
      {"matrix solver not known", "MATRIX_SOLVER PCG",
       [](const Model& m) {
         // With no valid word before it, an unknown solver name leaves GMRES in place and does not
         // count as naming a solver.
         EXPECT_EQ(m.solver.solver_type, SolverType::gmres);
         EXPECT_FALSE(m.solver.solver_named);
       }},
      {"relaxations and factors",
       "PRES_COR_FAC 0.3\nPRES_RELAX 0.9\nVEL_RELAX 0.5\nSOR_CONSTANT 1.5",
       [](const Model& m) {
         // The velocity factor goes to entries 2 and 3 together. Entries 1 and 4 are checked to
         // show that neither relaxation card spills into its neighbours.
         EXPECT_FLOAT_EQ(m.hydro.set.pres_corr_factor, 0.3f);
         EXPECT_FLOAT_EQ(m.hydro.set.pres_relax, 0.9f);
         EXPECT_FLOAT_EQ(m.solver.solver_relax[1], 1.0f);
         EXPECT_FLOAT_EQ(m.solver.solver_relax[2], 0.5f);
         EXPECT_FLOAT_EQ(m.solver.solver_relax[3], 0.5f);
         EXPECT_FLOAT_EQ(m.solver.solver_relax[4], 0.8f);
         EXPECT_FLOAT_EQ(m.solver.sor_const, 1.5f);
       }},
      {"solver iterations", "PRESS_ITER 12\nVEL_ITER 9",
       [](const Model& m) {
         // Entry 1 belongs to the pressure, entries 2 and 3 to the velocities. The count is
         // written both to the working array and to its base copy, and entry 4 stays 0 because
         // neither card addresses it.
         EXPECT_EQ(m.solver.solver_iters[1], 12);
         EXPECT_EQ(m.solver.solver_iters_base[1], 12);
         EXPECT_EQ(m.solver.solver_iters[2], 9);
         EXPECT_EQ(m.solver.solver_iters_base[3], 9);
         EXPECT_EQ(m.solver.solver_iters_base[4], 0);
       }},
      {"residual limits",
       "PRES_MAX_RES 0.002\nPRES_TARGET_RES 2e-4\nPRES_MIN_RES 1e-9\nVEL_MAX_RES 0.02\n"
       "VEL_TARGET_RES 0.003\nVEL_MIN_RES 1e-8",
       [](const Model& m) {
         const HydroSettings& s = m.hydro.set;
         EXPECT_FLOAT_EQ(s.pres_max_res, 0.002f);
         EXPECT_FLOAT_EQ(s.pres_target_res, 2e-4f);
         EXPECT_FLOAT_EQ(s.pres_min_res, 1e-9f);
         EXPECT_FLOAT_EQ(s.vel_max_res, 0.02f);
         EXPECT_FLOAT_EQ(s.vel_target_res, 0.003f);
         EXPECT_FLOAT_EQ(s.vel_min_res, 1e-8f);
       }},
      {"velocity max is a magnitude", "VELOCITY_MAXIMUM -2",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.vel_max, 2.0f); }},
      {"wse max before gravity", "WSE_MAX 5\nGRAVITY 10",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.wse_max, 5.0f * 9.81f); }},
      {"wse max after gravity", "GRAVITY 10\nWATER_LEVEL_MAX 5",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.wse_max, 50.0f); }},
      {"wse max is a magnitude", "WATER_SURFACE_ELEVATION_MAXIMUM -3",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.wse_max, 3.0f * 9.81f); }},
      {"advection scheme", "ADVECTION_SCHEME HLPA\nADVECTION_SCHEME NOT_A_SCHEME",
       [](const Model& m) { EXPECT_EQ(m.hydro.set.advection_scheme, AdvectionScheme::hlpa); }},
      {"advection on changes nothing", "USE_ADVECTION_TERMS ON",
       [](const Model& m) {
         // ON leaves the scheme in force alone; it does not choose one. OFF is what changes it, as
         // the warnings test further down shows.
         EXPECT_EQ(m.hydro.set.advection_scheme, AdvectionScheme::exponential);
       }},
      {"three-level", "TEMPORAL_SCHEME THREE-LEVEL",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.implicit_weight, 1.0f); }},
      {"two-level", "IMPLICIT_SCHEME TWO-LEVEL",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.implicit_weight, 0.0f); }},
      {"weight clamped high", "IMPLICIT_WEIGHTING_FACTOR 1.7",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.implicit_weight, 1.0f); }},
      {"weight clamped low", "IMPLICIT_WEIGHTING_FACTOR -0.3",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.hydro.set.implicit_weight, 0.0f); }},
      {"threads 8", "NUM_THREADS 8",
       [](const Model& m) {
         // The requested 8 is cut down to max_threads, which is 1 here.
         EXPECT_EQ(m.hydro.set.num_threads, 1);
         EXPECT_EQ(m.hydro.set.max_threads, 1);
       }},
      {"threads 0", "OPENMP_THREADS 0",
       [](const Model& m) {
         // The cut works from above only: 0 lies below the maximum and is stored as given.
         EXPECT_EQ(m.hydro.set.num_threads, 0);
         EXPECT_EQ(m.hydro.set.max_threads, 1);
       }},
      {"switches",
       "SKEWNESS_CORRECTION OFF\nWATER_VOLUME_CORRECTION ON\nWATER_VOLUME_BALANCE ON\n"
       "MAKE_FLOW_1D 1\n2D_MODE",
       [](const Model& m) {
         // MAKE_FLOW_1D is held as a number, not as a truth value. 2D_MODE has no check here; the
         // row shows that it is accepted, through the empty result demanded in the loop below.
         EXPECT_FALSE(m.hydro.set.skewness_correction);
         EXPECT_TRUE(m.hydro.set.volume_correction);
         EXPECT_TRUE(m.hydro.set.water_balance_on);
         EXPECT_EQ(m.hydro.set.make_flow_1d, 1);
       }},
      {"start date and time", "STARTING_DATE_TIME 2014-02-01 12:30:00",
       [](const Model& m) {
         const HydroTime& t = m.hydro.time;
         const std::array<int, 6> want{2014, 2, 1, 12, 30, 0};
         EXPECT_EQ(t.start_date, want);
         // 2014-02-01 is day 41671 counted from 1899-12-30.
         EXPECT_DOUBLE_EQ(t.start_jdate, 41671.0 + 12.5 / 24.0);
         // Both forms of the start time must describe the same instant, so the hours are compared
         // with the stored day count and not with a literal.
         EXPECT_DOUBLE_EQ(t.start_jdate_hrs, 24.0 * t.start_jdate);
         // Hours since the start of the year: the 31 days of January give 744, and 12:30 adds
         // 12.5, so 756.5.
         EXPECT_FLOAT_EQ(t.start_year_hrs, 31 * 24 + 12.5f);
         // Counts the whole days before the start day, so 1 February gives 31. The STARTING_JDATE
         // card stores 32 for the same date; code that reads this field has to allow for both.
         EXPECT_EQ(t.start_doy, 31);
       }},
      {"julian date", "STARTING_JDATE 14032",
       [](const Model& m) {
         // The number is a two-digit year followed by a three-digit day of the year counted from
         // 1: 14032 is day 32 of 2014, one day past the 31 of January, hence 1 February at
         // midnight.
         const HydroTime& t = m.hydro.time;
         EXPECT_EQ(t.start_date[0], 2014);
         EXPECT_EQ(t.start_date[1], 2);
         EXPECT_EQ(t.start_date[2], 1);
         EXPECT_EQ(t.start_doy, 32);
         EXPECT_DOUBLE_EQ(t.start_jdate, 41671.0);
         // Day 32 has 31 full days before it, so 31 * 24 = 744 hours have passed since the year
         // began.
         EXPECT_FLOAT_EQ(t.start_year_hrs, 31.0f * 24.0f);
       }},
      {"last day of a leap year", "STARTING_JDATE 16366",
       [](const Model& m) {
         // Day 366 exists because 2016 is a leap year. The same day in 2014 is refused, as the
         // test of unusable values checks.
         const std::array<int, 3> want{2016, 12, 31};
         // The extra parentheses are needed: the preprocessor does not treat braces as grouping,
         // so the commas in the initialiser would otherwise split it into several macro arguments.
         EXPECT_EQ((std::array<int, 3>{m.hydro.time.start_date[0], m.hydro.time.start_date[1],
                                       m.hydro.time.start_date[2]}),
                   want);
       }},
      {"last day of a common year", "STARTING_JDATE 14365",
       [](const Model& m) {
         EXPECT_EQ(m.hydro.time.start_date[1], 12);
         EXPECT_EQ(m.hydro.time.start_date[2], 31);
       }},
      {"last start hour", "STARTING_JDATE 14032\nSTARTING_JDATE_HOUR 23",
       [](const Model& m) { EXPECT_EQ(m.hydro.time.start_date[3], 23); }},
      {"zero duration and zero eddy viscosity are allowed",
       "DURATION_RUN 0\nEDDY_VISCOSITY_CONSTANT 0\nEDDY_VISCOSITY_MAX 0",
       [](const Model& m) {
         // Zero is the lower end of what these three cards take; the sweep below shows -1 being
         // refused for the same quantities.
         EXPECT_EQ(m.hydro.time.duration_hrs, 0.0f);
         EXPECT_EQ(m.hydro.set.visc_constant, 0.0f);
         EXPECT_EQ(m.hydro.set.visc_max, 0.0f);
       }},
      {"julian date 1995", "STARTING_JDATE 95100",
       [](const Model& m) { EXPECT_EQ(m.hydro.time.start_date[0], 1995); }},
      {"julian date 2068", "STARTING_JDATE 68001",
       [](const Model& m) { EXPECT_EQ(m.hydro.time.start_date[0], 2068); }},
      {"julian date 1969", "STARTING_JDATE 69001",
       [](const Model& m) { EXPECT_EQ(m.hydro.time.start_date[0], 1969); }},
      {"julian date 2021", "STARTING_JDATE 21060",
       [](const Model& m) {
         // January and February 2021 have 31 + 28 = 59 days, so day 60 is 1 March; in a leap year
         // it would be 29 February. The rows above fix where the century turns: 68 is read as 2068
         // and 69 as 1969.
         EXPECT_EQ(m.hydro.time.start_date[0], 2021);
         EXPECT_EQ(m.hydro.time.start_date[1], 3);
         EXPECT_EQ(m.hydro.time.start_date[2], 1);
       }},
      {"julian date and hour", "STARTING_JDATE 14032\nSTARTING_JDATE_HOUR 6",
       [](const Model& m) {
         // The hour card refines a date already set and must update the derived times with it: 6 h
         // is 0.25 day, giving 41671.25, and the hours of the year rise from 744 to 750. The day
         // of the year does not move.
         const HydroTime& t = m.hydro.time;
         EXPECT_EQ(t.start_date[3], 6);
         EXPECT_EQ(t.start_date[4], 0);
         EXPECT_DOUBLE_EQ(t.start_jdate, 41671.25);
         EXPECT_FLOAT_EQ(t.start_year_hrs, 31.0f * 24.0f + 6.0f);
         EXPECT_EQ(t.start_doy, 32);
       }},
      {"hour clears minutes and seconds", "STARTING_DATE_TIME 2014-02-01 12:30:15\nSTARTING_JDATE_HOUR 3",
       [](const Model& m) {
         // The hour card replaces the whole time of day, so 12:30:15 becomes 3:00:00 and the day
         // fraction 3 / 24 = 0.125. Were the old minutes kept, the fraction would be larger.
         const HydroTime& t = m.hydro.time;
         EXPECT_EQ(t.start_date[3], 3);
         EXPECT_EQ(t.start_date[4], 0);
         EXPECT_EQ(t.start_date[5], 0);
         EXPECT_DOUBLE_EQ(t.start_jdate, 41671.125);
       }},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per row keeps settings from leaking from one row into the next, so rows can be
    // added or reordered freely.
    HydroModel q;
    // An empty result means that the cards were all taken. Without this check, a misspelt alias in
    // a row that expects a default value would pass unnoticed.
    EXPECT_TRUE(q.cards(c.cards).empty());
    c.check(q.m);
  }
}

// Matching is by exact case, and words with an unfamiliar ending can still be accepted: SUBGRID-V2
// selects the subgrid model without a warning, while "mixing" in lower case is rejected.
TEST(HydroCards, TurbulenceWords) {
  const std::vector<std::pair<const char*, TurbulenceModel>> words = {
      {"CONSTANT", TurbulenceModel::constant},
      {"FALCONER", TurbulenceModel::falconer},
      {"PARABOLIC", TurbulenceModel::parabolic},
      {"SUBGRID-WU", TurbulenceModel::subgrid_wu},
      {"SUBGRID_WU", TurbulenceModel::subgrid_wu},
      {"MIXING-LENGTH", TurbulenceModel::mixing_length},
      {"MIXING_LENGTH", TurbulenceModel::mixing_length},
      {"MIXING", TurbulenceModel::mixing_length},
      {"SUBGRID", TurbulenceModel::subgrid},
      {"SUBGRID-V2", TurbulenceModel::subgrid},
  };
  for (const auto& [word, model] : words) {
    SCOPED_TRACE(word);
    HydroModel q;
    // CONSTANT comes first because subgrid is the default: without it the SUBGRID rows would pass
    // even if the word were ignored.
    q.cards("TURBULENCE_MODEL CONSTANT\nTURBULENCE_MODEL " + std::string(word) + "\n");
    EXPECT_EQ(q.m.hydro.set.turbulence_model, model);
    EXPECT_EQ(q.take_out().find("WARNING"), std::string::npos);
  }
  HydroModel q;
  q.cards("TURBULENCE_MODEL CONSTANT\nTURBULENCE_MODEL mixing\n");
  // An invalid word does not keep the earlier choice. CONSTANT is replaced by subgrid, unlike the
  // advection, Riemann and matrix solver cards, where an unknown word leaves the setting alone.
  EXPECT_EQ(q.m.hydro.set.turbulence_model, TurbulenceModel::subgrid);
  EXPECT_EQ(q.take_out(),
            "\nWARNING: Invalid turbulence model\n  Check QEL-Flow Card File\n  Using Subgrid model\n\n");
}

TEST(HydroCards, TermSwitchWarnings) {
  {
    SCOPED_TRACE("advection off, then a scheme: one warning, scheme restored");
    HydroModel q;
    // OFF sets the scheme to none and warns; the scheme card that follows switches advection on
    // again.
    q.cards("USE_ADVECTION_TERMS OFF\nADVECTION_SCHEME HLPA\n");
    EXPECT_EQ(q.m.hydro.set.advection_scheme, AdvectionScheme::hlpa);
    // Comparing the whole output, not searching in it, also proves that the second card printed
    // nothing.
    EXPECT_EQ(q.take_out(),
              "\nWARNING: Turning off advection\n  Only recomended for testing or idealized cases\n\n");
  }
  {
    SCOPED_TRACE("an unknown word after NONE repeats the warning");
    HydroModel q;
    // NOTHING is not a scheme, so none stays in force. The second warning shows that the message
    // follows from the scheme left after the card and not from the word on it.
    q.cards("ADVECTION_SCHEME NONE\nADVECTION_SCHEME NOTHING\n");
    EXPECT_EQ(q.m.hydro.set.advection_scheme, AdvectionScheme::none);
    EXPECT_EQ(count_of(q.take_out(), "WARNING: Turning off advection"), 2);
  }
  {
    SCOPED_TRACE("mixing off");
    HydroModel q;
    // Mixing has no switch of its own in the settings: OFF is expressed as the constant viscosity
    // model with a viscosity of zero, so both values have to be set together.
    q.cards("USE_MIXING_TERMS OFF\n");
    EXPECT_EQ(q.m.hydro.set.turbulence_model, TurbulenceModel::constant);
    EXPECT_FLOAT_EQ(q.m.hydro.set.visc_constant, 0.0f);
    EXPECT_EQ(q.take_out(),
              "\nWARNING: Turning off diffusion\n  Only recomended for testing or idealized cases\n\n");
  }
  {
    SCOPED_TRACE("mixing on");
    HydroModel q;
    q.cards("USE_MIXING_TERMS ON\n");
    EXPECT_EQ(q.m.hydro.set.turbulence_model, TurbulenceModel::subgrid);
    EXPECT_TRUE(q.take_out().empty());
  }
}

TEST(HydroCards, ParamsFileBesideTheCardFile) {
  HydroModel q;
  // The path ends in a slash because the file name is appended to it directly.
  q.m.run.flow_path = "/runs/bay/";
  q.cards("PARAMS_FILE bay_mp.h5\n");
  EXPECT_EQ(q.m.run.mp_file, "/runs/bay/bay_mp.h5");
  // A name that is already absolute is not given the folder in front, and the text from the
  // exclamation mark on is dropped.
  q.cards("PARAMS_FILE /data/other_mp.h5 ! with a comment\n");
  EXPECT_EQ(q.m.run.mp_file, "/data/other_mp.h5");
  // The quotes keep the blank inside the file name. A drive letter also marks the path as
  // absolute, so the folder is not put before it.
  q.cards("PARAMS_FILE 'C:\\runs\\bay mp.h5'\n");
  EXPECT_EQ(q.m.run.mp_file, "C:\\runs\\bay mp.h5");
  EXPECT_THROW(q.cards("PARAMS_FILE\n"), RunStop);
}

// A card reader may touch the stream only when it takes the card. Readers are tried one after
// another on the same card, so one that consumed input before declining would rob the next reader
// of its value.
TEST(HydroCards, OtherCardsAreNotTakenAndNotRead) {
  HydroModel q;
  CardStream& cs = q.m.run.card_unit;
  cs.open_text("GRID_FILE bay.h5\nHYDRO_TIMESTEP 60\n", "t.qlcards");
  std::string line;
  ASSERT_TRUE(cs.next(line));
  // Three ways to miss: a card of another module, the right name in lower case, and a longer name
  // that begins with a known one. The names are passed by hand and need not match the line just
  // read.
  EXPECT_FALSE(hydro_cards(q.m, "GRID_FILE"));
  EXPECT_FALSE(hydro_cards(q.m, "hydro_timestep"));
  EXPECT_FALSE(hydro_cards(q.m, "HYDRO_TIMESTEP_X"));
  // Getting the second line here proves that the three refusals left the stream where it was.
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "HYDRO_TIMESTEP 60");
  // Only the name is passed in; the value 60 is read from the stream itself, which is why the line
  // has to be current at the time of the call.
  EXPECT_TRUE(hydro_cards(q.m, "HYDRO_TIMESTEP"));
  EXPECT_FLOAT_EQ(q.m.hydro.time.dt, 60.0f);
  EXPECT_TRUE(cs.at_end());
}

TEST(HydroCards, UnusableValuesStopNamingCardFileAndLine) {
  struct Bad {
    const char* card;
    const char* expect;  // text the error must contain
  };
  // Where an alias is used, the expected text is that alias as typed: PRES_RELAX must be reported
  // as PRES_RELAX, a text the long name does not contain. The two "past the end" rows are the
  // first days that do not exist, 366 in 2014 and 367 in the leap year 2016.
  const std::vector<Bad> cases = {
      {"DRYING_DEPTH 0", "DRYING_DEPTH"},
      {"DRYING_DEPTH -0.1 m", "DRYING_DEPTH"},
      {"PRESSURE_RELAXATION 0", "PRESSURE_RELAXATION"},
      {"PRES_RELAX -1", "PRES_RELAX"},
      {"VELOCITY_RELAXATION 0", "VELOCITY_RELAXATION"},
      {"VEL_RELAX 1.2", "VEL_RELAX"},
      {"GRAVITY 0", "GRAVITY"},
      {"WATER_DENSITY -5", "WATER_DENSITY"},
      {"HYDRO_TIMESTEP 0", "Invalid time step:"},
      {"HYDRO_TIMESTEP 1e-7", "Invalid time step:"},
      {"SOLUTION_SCHEME EXPLICIT", "EXPLICIT"},
      {"SOLUTION_SCHEME SEMI_IMPLICIT", "SEMI_IMPLICIT"},
      {"STARTING_JDATE 14A32", "STARTING_JDATE"},
      {"STARTING_JDATE 2014032", "STARTING_JDATE"},
      {"STARTING_JDATE 14000", "Invalid Julien Day:"},
      {"STARTING_JDATE 14366", "past the end of 2014"},
      {"STARTING_JDATE 16367", "past the end of 2016"},
      {"STARTING_JDATE_HOUR 24", "STARTING_JDATE_HOUR"},
      {"STARTING_JDATE_HOUR -1", "STARTING_JDATE_HOUR"},
      {"DURATION_RUN -1", "DURATION_RUN"},
      {"EDDY_VISCOSITY_CONSTANT -1e-6", "EDDY_VISCOSITY_CONSTANT"},
      {"EDDY_VISCOSITY_BOTTOM -0.1", "EDDY_VISCOSITY_BOTTOM"},
      {"EDDY_VISCOSITY_HORIZ -0.2", "EDDY_VISCOSITY_HORIZ"},
      {"EDDY_VISCOSITY_WAVE -0.5", "EDDY_VISCOSITY_WAVE"},
      {"VISCOSITY_COEF_WAVE_BREAKING -0.1", "VISCOSITY_COEF_WAVE_BREAKING"},
      {"EDDY_VISCOSITY_MAX_LIMIT -20", "EDDY_VISCOSITY_MAX_LIMIT"},
      {"EDDY_VISCOSITY_CONSTANT", "Missing Card Value"},
      {"EDDY_VISCOSITY_CONSTANT abc", "abc"},
      {"EDDY_VISCOSITY_MAX NaN", "EDDY_VISCOSITY_MAX"},
      {"PRESSURE_ITERATIONS 2.5", "PRESSURE_ITERATIONS"},
      {"PRESSURE_ITERATIONS -3", "PRESSURE_ITERATIONS"},
      {"HYDRO_MAX_ITER -1", "HYDRO_MAX_ITER"},
      {"TURBULENCE_MODEL", "TURBULENCE_MODEL"},
  };
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.card);
    HydroModel q;
    EXPECT_THROW(q.cards(std::string("! a comment\n") + b.card + "\n"), RunStop);
    const std::string out = q.take_out();
    EXPECT_NE(out.find("ERROR: "), std::string::npos);
    EXPECT_NE(out.find(b.expect), std::string::npos) << out;
    // This message is checked for its own text alone; the other rows must also name the card file
    // and the line.
    if (std::string(b.expect) != "Invalid Julien Day:") {
      EXPECT_NE(out.find("test.qlcards, line 2"), std::string::npos) << out;
    }
  }
}

TEST(HydroCards, EveryNumericCardOverTheSweepOfBadValues) {
  // Each numeric card over NaN, +-infinity, 1e30, 2147483648, -1 and 0: 'x' stops the run
  // naming the card, its file and line; '.' is taken (clamped where the card clamps). A
  // refused value never reaches the step, where it would turn into NaN or an endless run.
  const std::array<const char*, 7> values = {"nan", "inf", "-inf", "1e30", "2147483648", "-1", "0"};
  // The marks and the values are matched by position, so the string needs exactly seven
  // characters. The value 2147483648 is one more than a 32-bit signed integer can hold and catches
  // integer cards that would wrap round.
  struct Case {
    const char* card;
    const char* expect;  // one mark per value, in the order above
  };
  // Reading a row: "xxxxx.x" for VELOCITY_MAX refuses the first five values, takes -1 as a
  // magnitude of 1 and refuses 0. "xxx...." for the implicit weight refuses only NaN and the
  // infinities, since any finite value can be clamped.
  const std::vector<Case> cases = {
      {"GRAVITY", "xxxxxxx"},
      {"WATER_DENSITY", "xxxxxxx"},
      {"WATER_TEMPERATURE", "xxxxx.."},  // the equation of state holds from -2 to 40 C
      {"WATER_VISCOSITY_KINEMATIC", "xxxxxxx"},
      {"MIN_DEPTH", "xxxxxxx"},
      {"DRYING_DEPTH", "xxxxxxx"},
      {"DRYING_DEPTH_ONE_CELL", "xxxxxxx"},
      {"DRYING_DEPTH_TWO_CELL", "xxxxxxx"},
      {"HYDRO_TIMESTEP", "xxxxxxx"},
      {"DURATION_RUN", "xxxxxx."},
      {"DURATION_RAMP", "xxxxxx."},
      {"SPIN_UP_ITERATIONS", "xxxxx.."},  // stored only; below 1 stored as 0
      {"EDDY_VISCOSITY_CONSTANT", "xxxxxx."},
      {"EDDY_VISCOSITY_BOTTOM", "xxxxxx."},
      {"EDDY_VISCOSITY_HORIZONTAL", "xxxxxx."},
      {"EDDY_VISCOSITY_WAVE", "xxxxxx."},
      {"EDDY_VISCOSITY_BREAKING", "xxxxxx."},
      {"EDDY_VISCOSITY_MAX_LIMIT", "xxxxxx."},
      {"EXPLICIT_ORDER", "xxxxx.."},     // clamped to 1..2
      {"HYDRO_MAX_ITERATIONS", "xxxxxx."},  // 0: the default count
      {"PRESSURE_CORRECTION_FACTOR", "xxxxxx."},
      {"PRESSURE_RELAXATION", "xxxxxxx"},
      {"VELOCITY_RELAXATION", "xxxxxxx"},
      {"SOR_CONSTANT", "xxxxxxx"},
      {"PRESSURE_ITERATIONS", "xxxxxx."},
      {"VELOCITY_ITERATIONS", "xxxxxx."},
      {"PRESSURE_MAX_RESIDUAL", "xxxxxxx"},
      {"PRESSURE_TARGET_RESIDUAL", "xxxxxxx"},
      {"PRESSURE_MIN_RESIDUAL", "xxxxxxx"},
      {"VELOCITY_MAX_RESIDUAL", "xxxxxxx"},
      {"VELOCITY_TARGET_RESIDUAL", "xxxxxxx"},
      {"VELOCITY_MIN_RESIDUAL", "xxxxxxx"},
      {"VELOCITY_MAX", "xxxxx.x"},  // taken by its size
      {"WSE_MAX", "xxxxx.x"},
      {"IMPLICIT_WEIGHTING_FACTOR", "xxx...."},  // clamped to 0..1
      {"NUM_THREADS", "xxxxx.."},
      {"MAKE_FLOW_1D", "xxxxx.."},
      {"STARTING_JDATE_HOUR", "xxxxxx."},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const std::string line = std::string(c.card) + " " + values[k];
      SCOPED_TRACE(line);
      HydroModel q;
      const std::string text = "! sweep\n" + line + "\n";
      if (c.expect[k] == 'x') {
        EXPECT_THROW(q.cards(text), RunStop);
        const std::string out = q.take_out();
        EXPECT_NE(out.find(c.card), std::string::npos) << out;
        // The message must repeat the value as it was typed, for example 1e30, and not a converted
        // or reformatted number.
        EXPECT_NE(out.find(values[k]), std::string::npos) << out;
        EXPECT_NE(out.find("test.qlcards, line 2"), std::string::npos) << out;
      } else {
        EXPECT_TRUE(q.cards(text).empty());
        // Looks for errors only, so a card that takes the value but prints a warning still passes.
        EXPECT_EQ(q.take_out().find("ERROR"), std::string::npos);
      }
    }
  }
}

TEST(HydroCards, RangeEndsAreTaken) {
  HydroModel q;
  // The smallest step that is taken; 1e-7 is among the unusable values above. The viscosity sits
  // at its upper end.
  q.cards("HYDRO_TIMESTEP 1e-6\nWATER_VISCOSITY_KINEMATIC 1e-3\n");
  EXPECT_FLOAT_EQ(q.m.hydro.time.dt, 1e-6f);
  EXPECT_FLOAT_EQ(q.m.hydro.set.viscos, 1e-3f);
  // This second batch goes to the same model and overwrites the step of the first: 1 day is stored
  // as 86400 s. The duration is a bare number of hours, 876600 = 100 * 365.25 * 24, a hundred
  // years.
  q.cards("GRAVITY 100\nWATER_DENSITY 900\nWATER_TEMPERATURE 40 C\nDRYING_DEPTH 10 m\nHYDRO_TIMESTEP 1 day\n"
          "DURATION_RUN 876600\nVEL_ITER 1000\nSOR_CONSTANT 1.99\nVELOCITY_MAX -1000\n");
  EXPECT_FLOAT_EQ(q.m.hydro.set.grav, 100.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.set.rhow, 900.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.set.water_temperature, 40.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.set.hdry, 10.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.time.dt, 86400.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.time.duration_hrs, 876600.0f);
  EXPECT_EQ(q.m.solver.solver_iters[2], 1000);
  // The limit applies to the magnitude, so -1000 is stored as 1000.
  EXPECT_FLOAT_EQ(q.m.hydro.set.vel_max, 1000.0f);
  // A unit word that carries a value out of range is caught in the stored unit.
  EXPECT_THROW(q.cards("WATER_TEMPERATURE 120 F\n"), RunStop);
  // 120 F is (120 - 32) * 5 / 9 = 48.8889 C, above the 40 C that is still taken. The message gives
  // the converted value, since the 120 on the card would not explain the refusal.
  EXPECT_NE(q.take_out().find("(read as 48.8889 C)"), std::string::npos);
}

}  // namespace
}  // namespace qel
