// Hydrodynamic initialisation and summary: derived settings, allocation, iteration
// defaults per solver, and the exact "Hydrodynamics" block on console and file.
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro_test_util.h"
#include "core/ftext.h"

namespace qel {
namespace {

using test::HydroModel;

// A model read from `cards` on a 4 x 3 grid of 10 m cells, 1 m deep, and initialised.
struct InitModel : HydroModel {
  // Works in a fixed order: cards, then the grid, then closed walls, then hydro_init. Passing
  // `init` as false stops before the last step, so that a test can alter the model (a start time,
  // the polygon cell count) and call hydro_init itself.
  explicit InitModel(const std::string& cards_text, bool init = true) {
    cards(cards_text);
    test::cart_grid(m, 4, 3, 10.0f, 10.0f);
    test::close_walls(m);
    if (init) hydro_init(m);
  }
};

// std::getline drops the newline, so a final newline adds no extra entry, while a blank line
// within the text becomes an empty string that has_line can match.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream is(text);
  for (std::string l; std::getline(is, l);) v.push_back(l);
  return v;
}

// Compares whole lines, not substrings, so leading blanks and column positions count: "   Solution
// Scheme:" with three blanks does not match the same text with four.
bool has_line(const std::string& text, const std::string& line) {
  for (const auto& l : lines_of(text))
    if (l == line) return true;
  return false;
}

// Expected text for a 60 s step and a one-hour run, compared character for character, so a changed
// width, blank or digit in the printer fails the test. Some values are derived: with no ramp card
// the ramp is one step long, and 60 / 3600 prints as 0.017 hours. The solver counts are the GMRES
// defaults for a grid of only 12 cells.
const char* const kDefaultBlock =
    "\n"
    "Hydrodynamics\n"
    "  Water Properties:\n"
    "    Temperature:                15.00 deg C\n"
    "    Salinity:                   35.00 ppt\n"
    "      Note: Used for constant viscosity and density if not specified\n"
    "    Density:                    1025.97 kg/m^3\n"
    "    Kinematic Viscosity:        1.181E-06 m^2/s\n"
    "  Timing\n"
    "    Simulation Start Time:         0-00-00 00:00:00 UTC\n"
    "    Hydrodynamic time step:       60.000 sec\n"
    "         Note: Same time step for sediment, morphology change and salinity\n"
    "    Simulation Duration:          1.000 hours\n"
    "    Ramp Duration:               0.017 hours\n"
    "  Wetting and Drying\n"
    "    Drying Depth:               0.050 m\n"
    "    Water Ponding:              OFF\n"
    "    Narrow Channels:            OFF\n"
    "  Coriolis Approximation:       F-PLANE\n"
    "    Average Latitude:            0.000 deg\n"
    "    Constant Value:             0.000E+00 1/s\n"
    "  Turbulence Model:             SUBGRID\n"
    "    Coefficients\n"
    "    Constant:                   1.000E-06\n"
    "    Current Bottom Shear:       0.067\n"
    "    Current Horizontal Shear:   0.200\n"
    "  Numerical Methods\n"
    "    Solution Scheme:            IMPLICIT\n"
    "    Temporal Scheme:            TWO-LEVEL\n"
    "    Advection Scheme:           EXPONENTIAL\n"
    "    Matrix Solver:              GMRES\n"
    "    Maximum Solver Iterations:   20\n"
    "    Pressure Iterations:         20\n"
    "    Velocity Iterations:          5\n"
    "    Pressure Relaxation:         1.000\n"
    "    Velocity Relaxation:         0.800\n"
    "    Pressure Max Residual:       1.00E-03\n"
    "    Pressure Target Residual:    1.00E-04\n"
    "    Pressure Min Residual:       1.00E-08\n"
    "    Velocity Max Residual:       1.00E-02\n"
    "    Velocity Target Residual:    1.00E-03\n"
    "    Velocity Min Residual:       1.00E-07\n"
    "    Water Level Max:             20.000 m\n"
    "    Velocity Max:                10.000 m/s\n"
    "    Skewness Correction:        OFF\n"
    "    Slope Limiter:              NONE\n"
    "    Spatial Derivative Scheme:  CBGG\n"
    "    Maximum Number of Threads:    0\n"
    "    Number of Threads used:       1\n";

// Checks that hydro_print sends identical text to both destinations. The console text is taken
// from the model's captured output and the file is read back whole, each being compared with the
// same constant.
TEST(HydroSummary, DefaultBlockOnConsoleAndDiagnosticsFile) {
  InitModel q("HYDRO_TIMESTEP 60\nDURATION_RUN 1\n");
  q.m.der.deriv_scheme = DerScheme::cbgg;  // what the derivative set-up leaves on this grid
  const std::string file =
      (std::filesystem::path(::testing::TempDir()) / "hydro_summary_diag.txt").string();
  // A file left in the temporary directory by an earlier run must not contribute to the exact
  // comparison below.
  std::filesystem::remove(file);
  // Set after the constructor has run hydro_init, so nothing reported during initialisation is
  // written under this name.
  q.m.diag.diag_file = file;
  // Discards what initialisation printed; otherwise it would precede the block and break the
  // equality check.
  q.take_out();
  hydro_print(q.m);
  EXPECT_EQ(q.take_out(), kDefaultBlock);
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), kDefaultBlock);
}

// Runs one table of settings through hydro_init and hydro_print and looks only at the lines each
// setting affects. Checking selected lines keeps a case independent of the rest of the block,
// whose full layout is covered by the default-block test.
TEST(HydroSummary, LinesThatDependOnTheSettings) {
  struct Case {
    const char* name;
    const char* cards;
    // Runs after hydro_init, so it changes what the printer sees without recomputing derived
    // values. In the beta-plane case the latitude becomes 30 degrees, yet the central value still
    // prints as zero. Null means no change.
    std::function<void(Model&)> tweak;
    std::vector<std::string> present;
    // Lines that must not appear, mainly those of the alternative branch: a three-level run must
    // not also report TWO-LEVEL.
    std::vector<std::string> absent;
  };
  // The order of cards matters in the maximum water level case. WSE_MAX 5 is read while gravity is
  // still 9.81 and is held as 5 * 9.81 = 49.05; GRAVITY 10 follows, and printing divides by the
  // new value, giving 49.05 / 10 = 4.905 m.
  const std::vector<Case> cases = {
      {"small time step", "HYDRO_TIMESTEP 0.5\n", nullptr,
       {"    Hydrodynamic time step:        0.500 sec", "",
        " WARNING: Extremely small time step for implicit scheme"},
       {}},
      {"wse max stored with the gravity of its time", "WSE_MAX 5\nGRAVITY 10\nHYDRO_TIMESTEP 60\n",
       nullptr, {"    Water Level Max:              4.905 m"}, {}},
      {"three-level", "HYDRO_TIMESTEP 60\nTEMPORAL_SCHEME THREE-LEVEL\n", nullptr,
       {"    Temporal Scheme:            THREE-LEVEL", "    Implicit Weighting Factor:  1.000"},
       {"    Temporal Scheme:            TWO-LEVEL"}},
      {"density and viscosity given",
       "HYDRO_TIMESTEP 60\nWATER_DENSITY 1020\nWATER_VISCOSITY_KINEMATIC 1.0e-6\n", nullptr,
       {"    Density:                    1020.00 kg/m^3",
        "    Kinematic Viscosity:        1.000E-06 m^2/s"},
       {"      Note: Used for constant viscosity and density if not specified"}},
      {"density given, viscosity computed", "HYDRO_TIMESTEP 60\nWATER_DENSITY 1025\n", nullptr,
       {"    Salinity:                   33.74 ppt"}, {}},
      {"narrow channels keep the card depths",
       "HYDRO_TIMESTEP 60\nNARROW_CHANNELS ON\nONE_CELL_DRYING_DEPTH 0.3\n", nullptr,
       {"    Narrow Channels:            ON", "    One-cell Drying Depth:    0.300 m",
        "    Two-cell Drying Depth:    0.100 m"},
       {}},
      {"waves without mass flux", "HYDRO_TIMESTEP 60\n",
       [](Model& m) { m.run.run_mode = RunMode::wave_inline; },
       {"  Wave Mass Flux:               OFF", "    Wave Bottom Shear:          0.500",
        "    Wave Breaking:              0.100"},
       {"    Roller Mass Flux:           OFF"}},
      {"waves with mass flux", "HYDRO_TIMESTEP 60\nWAVE_FLUX ON\nROLLER_MASS_FLUX ON\n",
       [](Model& m) { m.run.run_mode = RunMode::constant_waves; },
       {"  Wave Mass Flux:               ON", "    Roller Mass Flux:           ON"}, {}},
      {"no waves in a flow-only run", "HYDRO_TIMESTEP 60\nWAVE_FLUX ON\n", nullptr, {},
       {"  Wave Mass Flux:               ON", "    Wave Bottom Shear:          0.500"}},
      {"beta plane", "HYDRO_TIMESTEP 60\nCORIOLIS_APPROXIMATION BETA\n",
       [](Model& m) { m.grid.grid_lat_avg = 30.0f; },
       {"  Coriolis Approximation:       BETA-PLANE", "    Average Latitude:           30.000 deg",
        "    Central Value:               0.000E+00 1/s"},
       {}},
      {"constant model has no shear lines", "HYDRO_TIMESTEP 60\nTURBULENCE_MODEL CONSTANT\n",
       nullptr, {"  Turbulence Model:             CONSTANT"},
       {"    Current Bottom Shear:       0.067"}},
      {"parabolic has the bottom line only", "HYDRO_TIMESTEP 60\nTURBULENCE_MODEL PARABOLIC\n",
       nullptr, {"    Current Bottom Shear:       0.067"},
       {"    Current Horizontal Shear:   0.200"}},
      {"SOR constant", "HYDRO_TIMESTEP 60\nMATRIX_SOLVER GAUSS-SEIDEL-SOR\n", nullptr,
       {"    Matrix Solver:              GAUSS-SEIDEL-SOR", "    SOR Constant:               1.800",
        "    Maximum Solver Iterations:   30", "    Pressure Iterations:         80"},
       {}},
      {"threads", "HYDRO_TIMESTEP 60\nNUM_THREADS 4\n", nullptr,
       {"    Maximum Number of Threads:    1", "    Number of Threads used:       1"}, {}},
      {"explicit scheme lines begin with three blanks", "HYDRO_TIMESTEP 60\n",
       [](Model& m) { m.hydro.set.solution_scheme = SolutionScheme::explicit_; },
       {"   Solution Scheme:             EXPLICIT", "    Order Accuracy:              1",
        "    Riemann Solver:             HLL", "    Spatial Derivative Scheme:  CBGGCR",
        "    Slope Limiter:              NONE"},
       {"    Matrix Solver:              GMRES"}},
      {"semi-implicit", "HYDRO_TIMESTEP 60\n",
       [](Model& m) { m.hydro.set.solution_scheme = SolutionScheme::semi_implicit; },
       {"   Solution Scheme:             SEMI_IMPLICIT"}, {}},
  };
  for (const Case& c : cases) {
    // Names the table row in any failure message, since all rows share the same expectation lines.
    SCOPED_TRACE(c.name);
    InitModel q(c.cards);
    // Calling an empty std::function throws std::bad_function_call, so rows with a null tweak are
    // skipped here.
    if (c.tweak) c.tweak(q.m);
    // Only text from hydro_print is examined. The small time step warning must therefore come from
    // the summary itself, not from initialisation.
    q.take_out();
    hydro_print(q.m);
    const std::string out = q.take_out();
    // The brackets in the message make leading and trailing blanks visible, which is where a
    // mismatch is hardest to see.
    for (const auto& l : c.present) EXPECT_TRUE(has_line(out, l)) << "missing: [" << l << "]\n" << out;
    for (const auto& l : c.absent) EXPECT_FALSE(has_line(out, l)) << "unexpected: [" << l << "]\n" << out;
  }
}

// Checks the values hydro_init works out from the settings, together with the clock and the
// residual stores, for a run that starts at time zero.
TEST(HydroInit, DerivedSettingsAndTime) {
  InitModel q("HYDRO_TIMESTEP 60\nDURATION_RUN 1\n");
  const HydroSettings& s = q.m.hydro.set;
  const HydroTime& t = q.m.hydro.time;
  EXPECT_FLOAT_EQ(s.gravinv, 1.0f / 9.81f);
  EXPECT_FLOAT_EQ(s.sqrtgrav, std::sqrt(9.81f));
  // Compares the density as the summary formats it, nine characters wide with two decimals, so
  // float digits beyond the second decimal do not matter.
  EXPECT_EQ(ftext::F(s.rhow, 9, 2), "  1025.97");
  // The tolerance is half a unit in the last digit given: 1.1812e-6 is stated to 1e-10, and half
  // of that is 5e-11.
  EXPECT_NEAR(s.viscos, 1.1812e-6f, 5e-11f);
  EXPECT_EQ(t.time_levels, TimeLevels::two);
  EXPECT_EQ(t.progress_interval, 20);
  EXPECT_EQ(t.ntime, 0);
  EXPECT_FLOAT_EQ(t.time, 0.0f);
  EXPECT_DOUBLE_EQ(t.time_d, 0.0);
  // No ramp card is given, so the ramp takes the length of one 60 s step, expressed in hours.
  EXPECT_FLOAT_EQ(t.ramp_duration, 60.0f / 3600.0f);
  EXPECT_FLOAT_EQ(t.ramp_factor, 1.0f);
  // Cell area times the squared horizontal shear coefficient: a 10 m by 10 m cell gives 100 * 0.2
  // * 0.2 = 4, and the fourth-power term below is its square, 16.
  EXPECT_FLOAT_EQ(s.subgrid_l2, 100.0f * 0.2f * 0.2f);
  EXPECT_FLOAT_EQ(s.subgrid_l4, s.subgrid_l2 * s.subgrid_l2);
  EXPECT_FALSE(s.skewness_correction);  // all simple cells
  // No card set the iteration limit, so this shows that the flag is also raised when
  // initialisation supplies the default.
  EXPECT_TRUE(s.hydro_max_iter_set);
  // The equations are numbered from 1 to 5. solver_rms is indexed by that number directly, whereas
  // res_first is zero-based and needs e - 1.
  for (int e = 1; e <= 5; ++e) {
    EXPECT_FLOAT_EQ(q.m.hydro.iter.res_first[static_cast<std::size_t>(e - 1)], 1e10f);
    EXPECT_FLOAT_EQ(q.m.solver.solver_rms[e], 0.0f);
  }
}

TEST(HydroInit, StartFromAHotStartTime) {
  InitModel q("HYDRO_TIMESTEP 60\nDURATION_RAMP 2 hrs\n", false);
  // Must come before hydro_init, which copies the start time into the clock: 7200 s has to show up
  // in seconds, in hours as 2, and in the double-precision time.
  q.m.hydro.time.time_start = 7200.0f;
  hydro_init(q.m);
  EXPECT_FLOAT_EQ(q.m.hydro.time.time, 7200.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.time.time_hrs, 2.0f);
  EXPECT_DOUBLE_EQ(q.m.hydro.time.time_d, 7200.0);
  // The ramp is evaluated before the clock is set: it starts at 0.
  EXPECT_FLOAT_EQ(q.m.hydro.time.ramp_factor, 0.0f);
}

// Covers the lower limit on the ramp length, the ramp factor at the start, and the time
// coefficients chosen by the implicit weighting factor.
TEST(HydroInit, RampAndTemporalScheme) {
  {
    SCOPED_TRACE("a ramp shorter than a step is one step long and starts at 1");
    InitModel q("HYDRO_TIMESTEP 60\nDURATION_RAMP 0.005 hrs\n");
    // The card asks for 0.005 h, which is 18 s and less than the 60 s step, so the duration is
    // raised to 60 / 3600 h.
    EXPECT_FLOAT_EQ(q.m.hydro.time.ramp_duration, 60.0f / 3600.0f);
    EXPECT_FLOAT_EQ(q.m.hydro.time.ramp_factor, 1.0f);
  }
  {
    SCOPED_TRACE("a ramp of several steps starts at 0");
    // 0.05 h is 180 s, or three steps, so the duration stands and the factor begins at 0 instead
    // of 1.
    InitModel q("HYDRO_TIMESTEP 60\nDURATION_RAMP 0.05 hrs\n");
    EXPECT_FLOAT_EQ(q.m.hydro.time.ramp_factor, 0.0f);
  }
  {
    SCOPED_TRACE("three-level");
    // The weighting factor alone selects the three-level scheme here; no TEMPORAL_SCHEME card is
    // given.
    InitModel q("HYDRO_TIMESTEP 60\nIMPLICIT_WEIGHTING_FACTOR 0.5\n");
    const HydroTime& t = q.m.hydro.time;
    const FlowState& f = q.m.hydro.flow;
    EXPECT_EQ(t.time_levels, TimeLevels::three);
    // With a weighting factor w of 0.5 the coefficients equal 1 + w/2, 1 + w and w/2. The new one
    // equals the old minus the older, 1.25 = 1.5 - 0.25, so a quantity that is constant in time
    // yields no rate of change.
    EXPECT_FLOAT_EQ(t.tcoef_new, 1.25f);
    EXPECT_FLOAT_EQ(t.tcoef_old, 1.5f);
    EXPECT_FLOAT_EQ(t.tcoef_older, 0.25f);
    // ASSERT ends the test on a wrong size, because the loop below uses this size to index both
    // depth fields.
    ASSERT_EQ(f.h2.size(), q.m.grid.ncells_total);
    // The older time level starts as a copy of the current depth, so the first three-level step
    // sees no artificial change in storage.
    for (int i = 1; i <= f.h2.size(); ++i) EXPECT_EQ(f.h2[i], f.h[i]);
    EXPECT_EQ(f.u2.size(), q.m.grid.ncells_total);
  }
}

// Follows the flow arrays through their life: sizes after hydro_init, fields left empty because
// their option is off, the initial wet and dry state, and what hydro_dealloc releases or keeps.
TEST(HydroInit, FlowStateAllocatedAndFilled) {
  InitModel q("HYDRO_TIMESTEP 60\nWATER_BALANCE ON\nTURBULENCE_MODEL MIXING-LENGTH\nWATER_PONDING ON\n");
  const GridRecord& g = q.m.grid;
  const FlowState& f = q.m.hydro.flow;
  const int nt = g.ncells_total;
  // Cell fields span ncells_total, which includes the ghost cells numbered after ncells, not just
  // the active cells.
  for (const CellField<real>* a : {&f.u, &f.v, &f.p, &f.h, &f.h1, &f.eta, &f.vis, &f.pp,
                                   &f.rsp, &f.spu, &f.uhat(), &f.fcor, &f.h_start, &f.dry_distance})
    EXPECT_EQ(a->size(), nt);
  // Face fields have one row per cell, ghosts included, and room for the largest number of faces a
  // cell can have on this grid.
  for (const FaceField<real>* a : {&f.flux, &f.flux1, &f.visk, &f.hk, &f.acoef}) {
    EXPECT_EQ(a->size1(), nt);
    EXPECT_EQ(a->size2(), g.nmaxfaces);
  }
  // The default scheme has two time levels, so the older velocity is not stored; the three-level
  // test expects this same field at full size.
  EXPECT_TRUE(f.u2.empty());
  EXPECT_TRUE(f.detax.empty());
  // No wave mass flux: its velocity is 0 everywhere and not held.
  EXPECT_TRUE(f.us.empty());
  EXPECT_TRUE(f.vs.empty());
  // The accessors return zero when the arrays are empty, so callers need no check of their own.
  // Indexing us or vs directly would have no element to read.
  EXPECT_EQ(f.us_at(1), 0.0f);
  EXPECT_EQ(f.vs_at(nt), 0.0f);
  // Simple cells alone: no skewness correction, so none of its gradients.
  for (const CellField<real>* a : {&f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.ddcoefx, &f.ddcoefy})
    EXPECT_TRUE(a->empty());
  // p = 0 over a 1 m deep bed: every active cell wet with h = 1; wall ghosts dry.
  for (int i = 1; i <= g.ncells; ++i) {
    // The previous level, iwet1 and h1, must agree with the current one at the start, so both are
    // checked in every active cell.
    EXPECT_EQ(f.iwet[i], 1);
    EXPECT_EQ(f.iwet1[i], 1);
    EXPECT_FLOAT_EQ(f.h[i], 1.0f);
    EXPECT_FLOAT_EQ(f.h1[i], 1.0f);
  }
  for (int i = g.ncells + 1; i <= nt; ++i) EXPECT_EQ(f.iwet[i], 0);
  // The distances were computed by the initial wet/dry state: cell 1 lies 5 m from
  // the centre of its wall ghosts, less half their size.
  EXPECT_FLOAT_EQ(f.dry_distance[1], 10.0f - 0.5f * std::sqrt(g.areap[g.cell2cell(1, 3)]));

  // `f` refers to the model's own flow state, so the checks below see the released arrays without
  // fetching it again.
  hydro_dealloc(q.m);
  EXPECT_TRUE(f.u.empty());
  EXPECT_TRUE(f.flux.empty());
  EXPECT_TRUE(f.dry_distance.empty());
  EXPECT_EQ(f.fcor.size(), nt);  // kept to the end of the program
  EXPECT_EQ(f.h_start.size(), nt);
}

// Counterpart of the empty us and vs checked in the allocation test: turning the flux on allocates
// both at full size. No wave run mode is set, so the card is enough.
TEST(HydroInit, WaveMassFluxVelocityHeldWithTheFlux) {
  InitModel q("HYDRO_TIMESTEP 60\nWAVE_MASS_FLUX ON\n");
  const FlowState& f = q.m.hydro.flow;
  const int nt = q.m.grid.ncells_total;
  EXPECT_EQ(f.us.size(), nt);
  EXPECT_EQ(f.vs.size(), nt);
  hydro_dealloc(q.m);
  EXPECT_EQ(f.us.size(), nt);  // kept to the end of the program
}

// Shows which depth cards take effect. The one-cell and two-cell depths from cards count only
// while narrow channels are on; otherwise they are derived from the drying depth.
TEST(HydroInit, DryingDepthsAndNarrowChannels) {
  {
    SCOPED_TRACE("MIN_DEPTH never reaches the computation");
    InitModel q("HYDRO_TIMESTEP 60\nMIN_DEPTH 0.01\nDRYING_DEPTH 0.1\n");
    // The value in force is the 0.1 of DRYING_DEPTH, not the 0.01 of MIN_DEPTH.
    EXPECT_FLOAT_EQ(q.m.hydro.set.hmin, 0.1f);
  }
  {
    SCOPED_TRACE("one- and two-cell depths follow the drying depth");
    InitModel q("HYDRO_TIMESTEP 60\nDRYING_DEPTH 0.02\nDRYING_DEPTH_ONE_CELL 0.7\n"
                "DRYING_DEPTH_TWO_CELL 0.6\n");
    // The card values 0.7 and 0.6 are replaced because narrow channels are off. A drying depth of
    // 0.02 m gives 0.1 m and 0.04 m, five times and twice that depth.
    EXPECT_FLOAT_EQ(q.m.hydro.set.hdry_one_cell, 0.1f);
    EXPECT_FLOAT_EQ(q.m.hydro.set.hdry_two_cell, 0.04f);
  }
  {
    SCOPED_TRACE("polygon cells force narrow channels on");
    InitModel q("HYDRO_TIMESTEP 60\nNARROW_CHANNELS OFF\nDRYING_DEPTH_ONE_CELL 0.7\n", false);
    // Marks all cells as polygons before initialisation, which then overrides NARROW_CHANNELS OFF.
    // With the option forced on, the 0.7 m card value is kept.
    q.m.grid.ncells_poly = q.m.grid.ncells;
    hydro_init(q.m);
    EXPECT_TRUE(q.m.hydro.set.narrow_channels);
    EXPECT_FLOAT_EQ(q.m.hydro.set.hdry_one_cell, 0.7f);
  }
}

// Zero viscosity changes other settings. A constant model with zero eddy viscosity turns the
// exponential and hybrid schemes into upwind but leaves HLPA alone. A zero horizontal coefficient
// turns the default subgrid model into parabolic but leaves Falconer alone.
TEST(HydroInit, TurbulenceAndAdvectionFallbacks) {
  struct Case {
    const char* cards;
    TurbulenceModel turb;
    AdvectionScheme adv;
  };
  const std::vector<Case> cases = {
      {"TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0\n", TurbulenceModel::constant,
       AdvectionScheme::upwind},
      {"TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0\nADVECTION_SCHEME HYBRID\n",
       TurbulenceModel::constant, AdvectionScheme::upwind},
      {"TURBULENCE_MODEL CONSTANT\nEDDY_VISCOSITY_CONSTANT 0\nADVECTION_SCHEME HLPA\n",
       TurbulenceModel::constant, AdvectionScheme::hlpa},
      {"TURBULENCE_MODEL CONSTANT\n", TurbulenceModel::constant, AdvectionScheme::exponential},
      {"EDDY_VISCOSITY_HORIZONTAL 0\n", TurbulenceModel::parabolic, AdvectionScheme::exponential},
      {"TURBULENCE_MODEL FALCONER\nEDDY_VISCOSITY_HORIZONTAL 0\n", TurbulenceModel::falconer,
       AdvectionScheme::exponential},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    InitModel q(std::string("HYDRO_TIMESTEP 60\n") + c.cards);
    EXPECT_EQ(q.m.hydro.set.turbulence_model, c.turb);
    EXPECT_EQ(q.m.hydro.set.advection_scheme, c.adv);
  }
}

// Calls hydro_solver_defaults directly, without the rest of initialisation, so grid sizes can be
// set as plain numbers with no cells behind them.
TEST(HydroInit, IterationDefaultsPerSolver) {
  struct Case {
    SolverType type;
    int ncells_joint;
    // Solver expected after the call. On a grid with joint cells, SIP and ICCG are replaced by
    // GMRES and take its iteration counts, while ICCGSTAB stays.
    SolverType in_force;
    // One count per equation. Pressure is first, as PRESSURE_ITERATIONS shows below, and sediment
    // is fourth.
    std::array<int, 5> iters;
    int max_iter;
  };
  const std::vector<Case> cases = {
      {SolverType::adi, 0, SolverType::adi, {40, 10, 10, 10, 10}, 0},
      {SolverType::gauss_seidel, 0, SolverType::gauss_seidel, {100, 30, 30, 15, 15}, 80},
      {SolverType::gauss_seidel_sor, 0, SolverType::gauss_seidel_sor, {80, 20, 20, 15, 15}, 80},
      {SolverType::bicgstab, 0, SolverType::bicgstab, {15, 5, 5, 5, 5}, 45},
      {SolverType::gmres, 0, SolverType::gmres, {20, 5, 5, 3, 3}, 45},
      {SolverType::hybrid, 0, SolverType::hybrid, {20, 5, 5, 3, 3}, 45},
      {SolverType::sip, 0, SolverType::sip, {30, 7, 7, 5, 5}, 45},
      {SolverType::iccg, 0, SolverType::iccg, {30, 7, 7, 5, 5}, 45},
      {SolverType::iccgstab, 0, SolverType::iccgstab, {30, 7, 7, 5, 5}, 45},
      {SolverType::sip, 3, SolverType::gmres, {20, 5, 5, 3, 3}, 45},
      {SolverType::iccg, 3, SolverType::gmres, {20, 5, 5, 3, 3}, 45},
      {SolverType::iccgstab, 3, SolverType::iccgstab, {30, 7, 7, 5, 5}, 45},
  };
  for (const Case& c : cases) {
    // Gives each row its own number: the solver's enum value times ten plus the joint cell count,
    // so the two SIP rows differ in their last digit.
    SCOPED_TRACE(static_cast<int>(c.type) * 10 + c.ncells_joint);
    // A fresh model for each row matters because counts already set are kept; reusing one could
    // carry the previous solver's counts over.
    HydroModel q;
    // The outer iteration limit depends on the grid size as well as the solver: 45 here for GMRES,
    // against 20 on the 100-cell grid at the end of this test.
    q.m.grid.ncells = 250000;
    q.m.grid.ncells_joint = c.ncells_joint;
    q.m.solver.solver_type = c.type;
    hydro_solver_defaults(q.m);
    EXPECT_EQ(q.m.solver.solver_type, c.in_force);
    for (int e = 1; e <= 5; ++e) {
      EXPECT_EQ(q.m.solver.solver_iters[e], c.iters[static_cast<std::size_t>(e - 1)]);
      // The base copy must start equal to the working count.
      EXPECT_EQ(q.m.solver.solver_iters_base[e], q.m.solver.solver_iters[e]);
    }
    EXPECT_EQ(q.m.hydro.set.hydro_max_iter, c.max_iter);
  }
  {
    SCOPED_TRACE("counts given on cards stay");
    HydroModel q;
    q.cards("PRESSURE_ITERATIONS 12\nHYDRO_MAX_ITERATIONS 9\n");
    q.m.grid.ncells = 250000;
    hydro_solver_defaults(q.m);
    // Only the pressure count comes from a card; the other four are the GMRES defaults, so a given
    // count does not suppress the rest.
    const std::array<int, 5> want{12, 5, 5, 3, 3};
    for (int e = 1; e <= 5; ++e) EXPECT_EQ(q.m.solver.solver_iters[e], want[static_cast<std::size_t>(e - 1)]);
    EXPECT_EQ(q.m.hydro.set.hydro_max_iter, 9);
  }
  {
    SCOPED_TRACE("sediment iterations from the sediment cards stay");
    HydroModel q;
    // Stands in for the sediment cards by setting the count and its base together. The GMRES
    // default of 3 for this equation must not replace the 8.
    q.m.solver.solver_iters[4] = 8;
    q.m.solver.solver_iters_base[4] = 8;
    q.m.grid.ncells = 100;
    hydro_solver_defaults(q.m);
    EXPECT_EQ(q.m.solver.solver_iters[4], 8);
    EXPECT_EQ(q.m.hydro.set.hydro_max_iter, 20);
  }
}

// A density outside the range of the equation of state has no matching salinity, so the nearest
// limit is used, 0 or 42 ppt, and the run goes on with a warning. The viscosity computed from it
// must still be a positive number.
TEST(HydroInit, WaterOutsideTheEquationOfStateWarns) {
  struct Case {
    const char* cards;
    const char* first_line;
    // Padded to five characters, as in the printed message, because the whole line is compared.
    const char* salinity;
  };
  const std::vector<Case> cases = {
      {"WATER_DENSITY 998\n",
       "WARNING: Water density is below the fresh-water density at the water temperature", "  0.0"},
      {"WATER_DENSITY 1100\n",
       "WARNING: Water density is above the density of the densest sea water (42 ppt)", " 42.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    InitModel q(std::string("HYDRO_TIMESTEP 60\n") + c.cards);
    // Taken straight after construction, so the warning must come from hydro_init and not from the
    // summary.
    const std::string out = q.take_out();
    EXPECT_TRUE(has_line(out, c.first_line)) << out;
    EXPECT_TRUE(has_line(out, std::string("  Using a salinity of ") + c.salinity + " ppt")) << out;
    EXPECT_FALSE(std::isnan(q.m.hydro.set.viscos));
    EXPECT_GT(q.m.hydro.set.viscos, 0.0f);
  }
}

// Without a time step card initialisation must stop the run and say which card is needed.
TEST(HydroInit, NoUsableTimeStepStops) {
  // Initialisation is held back so that the exception is raised inside EXPECT_THROW; from the
  // constructor it would escape and fail the test.
  InitModel q("DURATION_RUN 1\n", false);
  q.m.run.card_file = "bay.qlcards";
  EXPECT_THROW(hydro_init(q.m), RunStop);
  // The error text is written before the exception leaves hydro_init, so it can still be read
  // here.
  const std::string out = q.take_out();
  EXPECT_TRUE(has_line(out, "ERROR: Invalid time step:")) << out;
  EXPECT_NE(out.find("HYDRO_TIMESTEP"), std::string::npos);
}

}  // namespace
}  // namespace qel
