// Hydrodynamic settings, flow state and simulation time: the record the hydrodynamic
// module owns for the whole run and every other flow subsystem reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;

/// Turbulence (eddy-viscosity) models.
enum class TurbulenceModel : int {
  constant = 0,
  falconer = 1,
  parabolic = 2,
  subgrid_wu = 3,
  mixing_length = 4,
  subgrid = 5,
};

/// Advection schemes of the momentum and transport equations (rows in numerics/choices.h).
enum class AdvectionScheme : int {
  none = 0,
  upwind = 1,
  hybrid = 2,
  powerlaw = 3,
  exponential = 4,
  hlpa = 5,
  gamma = 6,
  cubista = 7,
  alvsmart = 8,
  hoab = 9,
  minmod = 10,
  muscl = 11,
  charm = 12,
  hcus = 13,
  hquick = 14,
  ospre = 15,
  koren = 16,
  van_albada = 17,
  smart = 18,
};

/// Where a water property (density, viscosity) comes from.
enum class WaterProperty : int { given = 0, computed = 2 };

/// Time levels of the step in force: three under the three-level temporal scheme once the
/// level before the start is known and the step length is unchanged, else two.
enum class TimeLevels : int { two = 1, three = 2 };

/// Solution schemes. Only the implicit scheme has a time step in this model.
enum class SolutionScheme : int { implicit = 0, explicit_ = 1, semi_implicit = 2 };

/// Coriolis approximation.
enum class CoriolisPlane : int { f_plane = 1, beta_plane = 2 };

/// Riemann solver of the explicit schemes (printed only).
enum class RiemannSolver : int { roe = 1, hll = 2, hllc = 3 };

/// Settings of the hydrodynamic model: card values and the constants derived from them
/// by hydro_init. Reals are 32-bit as the model's fields.
struct HydroSettings {
  // Water properties.
  real grav = 9.81f;               ///< m/s^2 (GRAVITY)
  real gravinv = 1.0f / 9.81f;     ///< s^2/m; water level = p * gravinv
  real sqrtgrav = 3.1320919f;      ///< sqrt(grav)
  real rhow = 1025.0f;             ///< kg/m^3 (WATER_DENSITY, else computed)
  WaterProperty density_method = WaterProperty::computed;  ///< given by WATER_DENSITY
  real water_temperature = 15.0f;  ///< deg C
  real water_salinity = 35.0f;     ///< ppt (salinity cards; derived when the density is given)
  real viscos = 1.1812e-6f;        ///< kinematic viscosity, m^2/s
  WaterProperty viscosity_method = WaterProperty::computed;  ///< given by WATER_VISCOSITY

  // Wetting and drying.
  real hmin = 0.05f;           ///< m; replaced by hdry in hydro_init
  real hdry = 0.05f;           ///< m, drying depth
  real hdry_one_cell = 0.25f;  ///< m; 5 * hdry after hydro_init unless narrow_channels
  real hdry_two_cell = 0.1f;   ///< m; 2 * hdry after hydro_init unless narrow_channels
  bool water_ponding = false;
  bool narrow_channels = false;  ///< forced on for grids with polygon cells

  // Waves, eddy viscosity, Coriolis.
  bool wave_flux_on = false;
  TurbulenceModel turbulence_model = TurbulenceModel::subgrid;
  real visc_constant = 1e-6f;  ///< m^2/s
  real visc_bottom_coef = 0.0667f;
  real visc_horiz_coef = 0.2f;
  real visc_wave_coef = 0.5f;
  real visc_breaking_coef = 0.1f;
  real visc_max = 20.0f;  ///< m^2/s
  bool cross_diffusion = false;
  real subgrid_l2 = 0.0f;  ///< m^2, areap_avg * visc_horiz_coef^2 (hydro_init)
  real subgrid_l4 = 0.0f;  ///< m^4, subgrid_l2^2
  CoriolisPlane coriolis_plane = CoriolisPlane::f_plane;
  real coriolis_f0 = 0.0f;    ///< 1/s at the mean latitude (hydro_init)
  real coriolis_beta = 0.0f;  ///< 1/(m s) (beta-plane only)

  // Numerical methods.
  SolutionScheme solution_scheme = SolutionScheme::implicit;
  bool predictor_corrector = false;
  int explicit_order = 1;
  RiemannSolver riemann_solver = RiemannSolver::hll;
  real implicit_weight = -1.0f;  ///< -1: not given (two-level scheme)
  AdvectionScheme advection_scheme = AdvectionScheme::exponential;
  bool skewness_correction = true;  ///< switched off on all-simple grids (hydro_init)
  int num_threads = 1;
  int max_threads = 0;
  bool volume_correction = false;
  bool water_balance_on = false;
  int spinup_iterations = 0;
  int make_flow_1d = 0;  ///< 1: the flow is averaged over each grid column (another number: not)

  // Outer iterations and limits.
  int hydro_max_iter = 0;        ///< 0: not given; hydro_init sets the solver's default
  bool hydro_max_iter_set = false;
  int iter_report_interval = 10;
  real pres_relax = 1.0f;
  real pres_corr_factor = 0.2f;
  real pres_max_res = 0.001f;
  real pres_target_res = 1e-4f;
  real pres_min_res = 1e-8f;
  real pres_norm_res_max = 0.5f;
  real vel_max_res = 0.01f;
  real vel_target_res = 0.001f;
  real vel_min_res = 1e-7f;
  real vel_norm_res_max = 1.0f;
  real wse_max = 196.2f;  ///< m^2/s^2: |level * grav| as read
  real vel_max = 10.0f;   ///< m/s
};

/// Simulation time: the step and the run timing from the cards, and the clock the flow
/// driver advances each step.
struct HydroTime {
  // From the cards.
  real dt = 0.0f;               ///< s, the current hydrodynamic time step
  dreal timestep_base = 0.0;    ///< s, the input step; reduced steps are base / 2^n
  dreal timestep_d = 0.0;       ///< s, double copy of the current step
  real timestep_prev = 0.0f;    ///< s, step of the previous step
  bool variable_timestep = true;
  real duration_hrs = 0.0f;     ///< h (DURATION_RUN)
  real duration_s = 0.0f;       ///< s, 3600 * duration_hrs
  real ramp_duration = 0.0f;    ///< h; at least one step after hydro_init
  real time_start = 0.0f;       ///< s; a hot start replaces it
  std::array<int, 6> start_date{};  ///< year, month, day, hour, minute, second
  int start_doy = 0;            ///< day of the year of the start
  /// Day value of the start, days in the model's day count (day 0 = 1899-12-30). Held in
  /// double: a 32-bit present-day value resolves only about 5.6 minutes.
  dreal start_jdate = 0.0;
  dreal start_jdate_hrs = 0.0;  ///< h, 24 * start_jdate
  real start_year_hrs = 0.0f;   ///< h from 1 January of the start year to the start
  int progress_interval = 20;   ///< steps between progress reports

  // Advanced during the run.
  int ntime = 0;          ///< step counter
  real time = 0.0f;       ///< s since the start of the simulation clock
  real time_hrs = 0.0f;   ///< h, time / 3600
  dreal time_d = 0.0;     ///< s, double accumulator of the time
  real ramp_factor = 0.0f;
  TimeLevels time_levels = TimeLevels::two;
  /// The level before the start state is a true earlier state (a run continued from a
  /// hot-start file that holds it), so the first step may already use three levels.
  bool older_level_restored = false;
  int dt_reduction_level = 0;  ///< n of timestep_base / 2^n
  int dt_reduction_count = 0;  ///< steps since n last changed
  real tcoef_new = 1.0f;       ///< 1 + w/2 (three-level weights, w = implicit_weight)
  real tcoef_old = 1.0f;       ///< 1 + w
  real tcoef_older = 0.0f;     ///< w/2
};

/// State of the outer iterations of one hydrodynamic step, kept between steps.
struct HydroIterState {
  int hydro_iter = 0;                ///< current (after the step: last) outer iteration
  std::array<real, 5> res_first{};   ///< reference residual norms of equations 1..5
  real pres_res_norm = 0.0f;         ///< pressure-correction residual of the last iteration
  std::array<dreal, 6> wb_cum{};     ///< water-balance accumulators (m^3, double)
  /// Precipitation and evaporation (negative) of the last step over the active cells, m^3
  /// as the water balance counts them; 0 without the forcing.
  std::array<dreal, 2> wb_rain_evap{};
  std::array<real, 5> res_last{};    ///< residual norms at the last stagnation check
  real res_ratio_p = 0.0f;           ///< last convergence test: rp / res_first(1)
  real res_ratio_uv = 0.0f;          ///< last convergence test: max U, V ratio
  real res_drop_p = 0.0f;            ///< last stagnation check: drop of the p residual
  real res_drop_uv = 0.0f;           ///< last stagnation check: drop of the U, V residual
  /// Floor check: the p and the larger U, V residual norm at their last clear fall in this
  /// step, and the iteration of that fall.
  std::array<real, 2> res_fall_ref{};
  int res_fall_iter = 0;
  real diag_pmax = 0.0f;             ///< signed p at the largest |p| of the wet cells
  real diag_umax = 0.0f;             ///< signed u at the largest |u|
  real diag_vmax = 0.0f;             ///< signed v at the largest |v|
  real diag_crmax = 0.0f;            ///< largest Courant-like number
  std::array<int, 4> diag_max_cells{1, 1, 1, 1};  ///< cells of the four maxima (full ids when mapped)
};

/// The flow fields. Cell fields have ncells_total entries (1-based, ghosts after the
/// active cells); face fields are (cell, face 1..nmaxfaces). Allocated by hydro_alloc.
struct FlowState {
  CellField<int> iwet;         ///< 1 wet, 0 dry
  // Flags read only inside the flow step: one byte each.
  CellField<std::int8_t> iwet1;        ///< wet flags of the previous step
  CellField<std::int8_t> dry_nb_flag;  ///< 1: wet cell with two or more dry neighbours

  CellField<real> u, v;       ///< m/s
  CellField<real> u1, v1;     ///< previous level
  CellField<real> uv;         ///< current speed, m/s
  CellField<real> p, p1;      ///< pressure = grav * water level, m^2/s^2
  CellField<real> eta;        ///< water level, m
  CellField<real> h, h1;      ///< total depth, m (never below hmin)
  CellField<real> dpx, dpy;   ///< gradient of p
  CellField<real> dux, duy, dvx, dvy;  ///< velocity gradients, 1/s
  CellField<real> su, sv, sp;  ///< sources of the equation being assembled
  CellField<real> vis;         ///< eddy viscosity, m^2/s
  /// Wave (and roller) mass-flux velocity, m/s: held only with WAVE_MASS_FLUX ON, the one
  /// option that makes it other than 0; read through us_at / vs_at elsewhere.
  CellField<real> us, vs;
  FaceField<real> flux, flux1;  ///< m^3/s out of the cell through face k
  FaceField<real> hk;           ///< face depth, m (holds the face pressure between its transfer and the depth)
  FaceField<real> visk;         ///< face eddy viscosity, m^2/s
  FaceField<real> visk_transport;
  CellField<real> h_start;       ///< water balance only
  CellField<real> dry_distance;  ///< mixing-length model only, m

  // Implicit scheme.
  FaceField<real> acoef;
  CellField<real> spu, spv;  ///< diagonal sources of the U and V equations
  CellField<real> time_coef_mom, time_src_u, time_src_v;
  CellField<real> pp, dppx, dppy;
  CellField<real> dcoef, nbsum_ratio;
  /// Velocities of the momentum interpolation without the pressure gradient, m/s. They
  /// hold the storage of spu and spv: those are formed by the momentum boundary rows and
  /// read up to the U and V solve, these formed and read within hydro_face_flux_step, which
  /// runs after that solve and before the next momentum assembly.
  CellField<real>& uhat() { return spu; }
  CellField<real>& vhat() { return spv; }
  const CellField<real>& uhat() const { return spu; }
  const CellField<real>& vhat() const { return spv; }
  /// Gradients of uhat, vhat and dcoef (skewness correction on joint or polygon cells only).
  CellField<real> duhatx, duhaty, dvhatx, dvhaty, ddcoefx, ddcoefy;
  FaceField<real> skew_src;  ///< scratch of the non-orthogonal pressure-correction source
  FaceField<std::int8_t> front;  ///< 1: wetting front of the current step (both sides of the face; the
                                 ///< cell side of an open-boundary face); 2: dry flux-string inflow face
  bool fronts_open = true;   ///< false: no face of front is 1 (the pass over the fronts is skipped)
  CellField<real> rsu, rsv, rsp;
  CellField<real> u2, v2, p2, h2;  ///< two levels back (three-level scheme)
  /// Velocities of the last completed outer iteration of the step (fixed step with the
  /// snapshot of a failed solve installed only; sized at the first step).
  CellField<real> u_iter, v_iter;

  // Explicit and semi-implicit schemes (settings only in this model).
  CellField<real> detax, detay;

  CellField<real> fcor;  ///< Coriolis parameter of every cell, 1/s

  /// Mass-flux velocity of cell i, 0 where the run holds none (the same bits as a stored 0).
  real us_at(int i) const { return us.empty() ? 0.0f : us[i]; }
  real vs_at(int i) const { return vs.empty() ? 0.0f : vs[i]; }
};

/// Scratch of the wet/dry update and the dry-cell distance, sized once by hydro_alloc
/// so that a step never allocates.
struct WetDryWork {
  CellField<std::int8_t> mask;   ///< connectivity mask of the ponding rule (0 or 1)
  std::vector<int> queue;        ///< cells reached by the ponding rule, still to spread from
  std::vector<int> dry_cells;    ///< dry cells of the distance search
  std::vector<int> bucket_start; ///< bucket grid: first entry of each bucket (+1 end)
  std::vector<int> bucket_cells; ///< dry cells sorted by bucket
  std::vector<int> bucket_of;    ///< bucket of each entry of dry_cells
  std::vector<int> block_count;  ///< dry cells per block of 8 x 8 buckets
};

struct HydroRecord {
  HydroSettings set;
  HydroTime time;
  HydroIterState iter;
  FlowState flow;
  WetDryWork wd;

  /// Writes the diagnostic datasets of the current state when a step runs into trouble;
  /// installed by the output set-up (the output module sits above the flow step).
  void (*debug_dump)(Model&) = nullptr;
};

}  // namespace qel
