// Boundary strings of every kind: one growable record array per kind, the parent
// simulations of nested strings, the list of all strings and the wall faces. The card
// readers append and fill the records, the set-up reads cells and series into them and
// the flow solver writes their boundary values every step.
//
// Conventions: record arrays and the arrays inside a record are 1-based; per-cell arrays
// hold one value per string cell in the order of `cells`; -999 in a real setting means
// "not given" (tests compare with -900). Names in brackets after a field are the names
// that the solver-side descriptions use for the same field.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/types.h"
#include "records/grid.h"

namespace qel {

class ListReader;  // fileio/listread.h: an open ADCIRC solution file

struct FricRecord;

/// Bed-shear coefficient of the friction module (drag times the effective near-bed speed
/// under waves and current) for the cross-shore balance; the friction module sets it.
using BndBedShearFn = real (*)(const FricRecord& fr, real rhow, real h, real Cd, real z0, real u, real v, real us,
                               real vs, real Worb, real Worbrep, real T, real theta);

/// Kinds of boundary string, each filed in a record array of its own; the set-up and the list
/// of all strings take them in this order. A BOUNDARY_BEGIN block's kind is unset until a
/// forcing sub-block is read, and none while that sub-block has chosen nothing.
enum class BndKind {
  none,
  flux,           ///< discharge
  tidal,          ///< tidal or harmonic constituents
  wse,            ///< single water level (constant or one curve)
  multi_wse,      ///< one water-level series per cell
  multi_wse_vel,  ///< water-level and velocity series per cell
  cross_shore,    ///< cross-shore
  nest_wse,       ///< water level of a parent simulation
  nest_wse_vel,   ///< water level and velocity of a parent simulation
  tdb_wse,        ///< water level of a tidal database
  tdb_wse_vel,    ///< water level and velocity of a tidal database
  unset,
};

/// What a string's boundary ID entry lists: cells, or the nodes of a nodestring (a 2dm or
/// .bid file) whose edges give the cells; none until a card names the string.
enum class BndStrType : int { none = 0, cells = 1, nodes = 2 };

/// Where a flux string's discharge comes from: one constant, a curve in time, or a rating
/// curve against the string's mean depth.
enum class BndFluxInput : int { constant = 1, curve = 2, rating = 3 };

/// Unit of the discharges of a flux string: cubic metres or cubic feet a second, given for
/// each cell or for the whole string.
enum class BndFluxUnits : int { m3s_cell = 0, m3s = 1, ft3s = 2, ft3s_cell = 3 };

/// Interpolation in time of a single water-level curve.
enum class BndInterpMethod : int { polynomial = 1, cubic_spline = 2 };

/// A parent simulation: a run of this flow model or an ADCIRC run; none until it is set up.
enum class BndParentKind : int { none = 0, flow = 1, adcirc = 2 };

/// The grid of a parent simulation; none until it is read.
enum class BndParentGrid : int { none = 0, adcirc_mesh = 3, cartesian = 4, telescoping = 6 };

/// The head every string record begins with [cellstr_id, cellstr_type, cellstr_file,
/// cellstr_path]. Cells and faces are filled by the set-up.
struct BndStrHead {
  int id = 0;            ///< string number in its boundary ID file
  BndStrType strtype = BndStrType::none;
  std::string bid_file;  ///< boundary ID file (.h5, .2dm or .bid)
  std::string bid_path;  ///< string reference as written on the card (path inside an .h5 file)
  int ncells = 0;
  Array1<int> cells;     ///< 1..ncells active cell numbers in string order
  Array1<int> faces;     ///< 1..ncells local number of each cell's boundary face
};

/// A direction and level slopes as the cards give them: clockwise from north and along the
/// world's x and y. The block readers turn them into the grid's frame with the angle known
/// at their line; the set-up turns them again once the grid is read, since the grid file
/// may hold the angle (or a GRID_ANGLE card may follow the block).
struct BndGiven {
  bool has_direction = false;
  real direction = 0.0f;   ///< deg clockwise from north
  bool has_gradients = false;
  real grad_x = 0.0f;      ///< m/m along the world's x
  real grad_y = 0.0f;      ///< m/m along the world's y
};

/// Kind 1: a prescribed discharge, constant, a curve in time or a rating curve.
struct BndFluxStr : BndStrHead {
  BndFluxInput flux_input = BndFluxInput::curve;
  int npts = 0;              ///< points of the discharge curve [flux_npts]
  int tindex = 1;            ///< curve position kept between steps [flux_start]
  real conveyance = 0.667f;  ///< exponent of the depth in the distribution weights (0.5..1)
  real direction = -999.0f;  ///< inflow direction, deg from the grid x axis [flux_dir]
  BndGiven given;            ///< the direction as the card gave it
  real flux = 0.0f;          ///< discharge of the string now, ramp included, m^3/s [flux_total]
  real flux_value = 0.0f;    ///< constant discharge (after set-up m^3/s for the string)
  Array1<real> times;        ///< 1..npts curve times, h [flux_times]
  int nrating = 0;           ///< points of the rating curve [rating_npts]
  Array1<real> rating_stage; ///< 1..nrating mean depths of the rating curve, m [rating_depth]
  Array1<real> values;       ///< 1..npts discharges of the curve [flux_series]
  Array1<real> rating_flux;  ///< 1..nrating discharges of the rating curve, m^3/s
  BndFluxUnits flux_units = BndFluxUnits::m3s_cell;
  int interp_order = 1;      ///< 1..3
  int smooth_width = 0;      ///< 0..9
  int smooth_iter = 0;       ///< 0..3
  std::string data_file;     ///< file of the curve or rating curve [flux_file]
  std::string data_path;     ///< path of the curve inside data_file [flux_path]
  int warned_step = -1;      ///< step (ntime) of the last warning that the discharge missed
};

/// Kind 2: a sum of tidal constituents (with nodal corrections) or harmonic components.
struct BndTideStr : BndStrHead {
  bool tidal_corr = true;       ///< tidal constituents (nodal factor, equilibrium argument) [nodal_corr]
  std::string station;          ///< station whose constituents were taken [station_name]
  int ncons = 0;
  Array1<real> amp;             ///< 1..ncons amplitudes, m
  Array1<real> speed;           ///< 1..ncons speeds, rad/h
  Array1<real> phase;           ///< 1..ncons phases, rad
  Array1<real> nodal_f;         ///< 1..ncons nodal factors (tidal constituents)
  Array1<real> eq_arg;          ///< 1..ncons equilibrium arguments, rad (tidal constituents)
  Array1<std::string> con_name; ///< 1..ncons names (tidal constituents)
  real inc_angle = -999.0f;     ///< incident direction, rad from the grid x axis
  BndGiven given;               ///< the incident direction and the gradients as the cards gave them
  Array2<real> lag;             ///< (ncells, ncons) phase lag relative to the middle cell, rad [phase_lag]
  real wse_grad_x = 0.0f;       ///< water-level gradient along grid x, m/m [grad_x]
  real wse_grad_y = 0.0f;       ///< [grad_y]
  real wse_offset = 0.0f;       ///< m
  Array1<real> wse_init;        ///< 1..ncells level the ramp starts from, m
  Array1<real> wse_bc;          ///< 1..ncells boundary level now, m [wse_bnd]
  Array1<real> wse_add;         ///< 1..ncells increment from the gradients, m [wse_adjust]
  Array1<real> wse_corr;        ///< 1..ncells level after the set-up along the string [wse_setup]
  bool forcing_corr = true;     ///< apply the set-up along the string [wse_corr]
  bool table_used = false;         ///< the constituents came from the constituent table
  std::array<int, 6> start_used{}; ///< the run start (year .. second) the table was taken for
};

/// Kind 3: one water level for the whole string, constant or from one curve.
struct BndWseStr : BndStrHead {
  int npts = 0;              ///< curve points; 0: the constant wse_value [wse_ntimes]
  int tindex = 1;            ///< [wse_start]
  real wse_value = 0.0f;     ///< constant level, m
  real wse_offset = 0.0f;    ///< m
  real wse_grad_x = 0.0f;    ///< [grad_x]
  real wse_grad_y = 0.0f;    ///< [grad_y]
  BndGiven given;            ///< the gradients as the card gave them
  Array1<real> wse_init;     ///< 1..ncells
  Array1<real> wse_bc;       ///< 1..ncells [wse_bnd]
  Array1<real> wse_add;      ///< 1..ncells [wse_adjust]
  Array1<real> wse_corr;     ///< 1..ncells [wse_setup]
  Array1<real> times;        ///< 1..npts h [wse_times]
  Array1<real> values;       ///< 1..npts m [wse_series]
  BndInterpMethod interp_method = BndInterpMethod::polynomial;
  int interp_order = 2;      ///< 1..3 (0 for a constant level as read)
  int smooth_width = 0;      ///< 0..9
  int smooth_iter = 0;       ///< 0..10
  std::string data_file;     ///< curve file; empty for a constant level [wse_file]
  std::string data_path;     ///< [wse_path]
  bool forcing_corr = true;  ///< [wse_corr]
};

/// Kind 4: one water-level series per cell.
struct BndMultiWseStr : BndStrHead {
  int ntimes = 0;           ///< [wse_ntimes]
  int tindex = 1;           ///< [wse_start]
  real wse_offset = 0.0f;
  Array1<real> wse_bc;      ///< 1..ncells [wse_bnd]
  Array1<real> wse_init;    ///< 1..ncells
  Array1<real> times;       ///< 1..ntimes h [wse_times]
  /// wse(k, t): level of cell k at time t, m; row k (one cell's series) is contiguous
  /// [wse_cell_series].
  Array2<real> wse;
  int interp_order = 2;     ///< 1..3
  int smooth_iter = 0;      ///< 0..10
  int smooth_width = 0;     ///< 0..9
  int space_iter = 0;
  int space_width = 0;
  std::string data_file;    ///< [wse_file]
  std::string data_path;    ///< [wse_path]
};

/// Kind 5: water-level and velocity series per cell, each with its own times.
struct BndMultiWseVelStr : BndStrHead {
  int ntimes = 0;           ///< [wse_ntimes]
  int tindex = 1;           ///< [wse_start]
  real wse_offset = 0.0f;
  Array1<real> wse_bc;      ///< 1..ncells [wse_bnd]
  Array1<real> wse_init;    ///< 1..ncells
  int nvtimes = 0;          ///< [vel_ntimes]
  int vtindex = 1;          ///< [vel_start]
  Array1<real> u_bc;        ///< 1..ncells grid x velocity now, m/s [u_bnd]
  Array1<real> u_init;
  Array1<real> v_bc;        ///< [v_bnd]
  Array1<real> v_init;
  Array1<real> times;       ///< 1..ntimes h [wse_times]
  Array2<real> wse;         ///< wse(k, t), as kind 4 [wse_cell_series]
  Array1<real> vtimes;      ///< 1..nvtimes h [vel_times]
  Array2<real> u;           ///< u(k, t) m/s [u_cell_series]
  Array2<real> v;           ///< v(k, t) m/s [v_cell_series]
  int wse_order = 2;        ///< level order, 1..3 [interp_order]
  int vel_order = 2;        ///< velocity order; no card changes it [series_order]
  int smooth_width = 0;
  int smooth_iter = 0;
  int vsmooth_width = 0;    ///< [vel_smooth_width]
  int vsmooth_iter = 0;     ///< [vel_smooth_iter]
  int space_iter = 0;
  int space_width = 0;
  int vspace_iter = 0;      ///< [vel_space_iter]
  int vspace_width = 0;     ///< [vel_space_width]
  std::string wse_file;
  std::string wse_path;
  std::string vel_file;
  std::string vel_path;
};

/// Kind 6: cross-shore; the along-boundary velocity comes from the local momentum balance.
struct BndXshoreStr : BndStrHead {
  Array1<real> xs_vel_ew;  ///< 1..ncells for strings on east or west faces [xs_u]
  Array1<real> xs_vel_ns;  ///< 1..ncells for strings on north or south faces [xs_v]
  Array1<real> wse_bc;     ///< 1..ncells level behind the string, m [wse_bnd]
  /// 1..ncells flow through the boundary face as decided at the start of the step: -1
  /// entering, 0 still, 1 leaving; every outer iteration of the step keeps it.
  Array1<int> flow_dir;
  /// 1..ncells the computed current at the start of the step, m/s, and the step it is of.
  Array1<real> xs_vel_start;
  int xs_start_step = -1;
};

/// Kind 7: water level of a parent simulation.
struct BndNestWseStr : BndStrHead {
  Array1<real> cell_x;       ///< 1..ncells global x of the cells, m
  Array1<real> cell_y;
  int wse_order = 1;         ///< 1..3; the string keeps wse_order + 1 levels [interp_order]
  Array1<real> lev_times;    ///< 1..wse_order+1 h [wse_times]
  real wse_offset = 0.0f;
  Array1<real> wse_init;
  Array1<real> wse_bc;       ///< [wse_bnd]
  Array2<real> wse_lev;      ///< (ncells, wse_order+1) m, -999 without a parent value [wse_levels]
  int coef_n = 0;            ///< parent points per cell: 4 flow-model parent, 3 ADCIRC [nvert]
  Array2<int> coef_pts;      ///< (coef_n+1, ncells): row 1 the count, rows 2.. the points [interp_idx]
  Array2<real> coef_wts;     ///< (coef_n, ncells) [interp_coef]
  bool wse_out = false;      ///< [out_wse]
  std::string wse_out_file;  ///< [out_wse_file]
  int parent = 0;            ///< position in bnd_parent_sim [parent_idx]
  bool wse_built = false;    ///< the level series holds parent levels
};

/// Kind 8: water level and velocity of a parent simulation.
struct BndNestWseVelStr : BndNestWseStr {
  int vel_order = 1;         ///< 1..3
  Array1<real> u_init;
  Array1<real> u_bc;         ///< [u_bnd]
  Array2<real> u_lev;        ///< (ncells, vel_order+1) [u_levels]
  Array1<real> v_init;
  Array1<real> v_bc;         ///< [v_bnd]
  Array2<real> v_lev;        ///< [v_levels]
  Array1<real> vlev_times;   ///< 1..vel_order+1 h [vel_times]
  bool vel_out = false;      ///< [out_vel]
  std::string vel_out_file;  ///< [out_vel_file]
  bool vel_built = false;    ///< the velocity series holds parent levels
};

/// Kind 9: water level of a tidal database.
struct BndTdbWseStr : BndStrHead {
  Array1<real> cell_x;
  Array1<real> cell_y;
  real wse_offset = 0.0f;
  Array1<real> wse_bc;          ///< [wse_bnd]
  Array1<real> wse_corr;        ///< [wse_setup]
  Array1<real> wse_init;
  int nreq = 0;                 ///< constituents requested; 0 asks for all [ncons]
  Array1<std::string> req_name; ///< 1..nreq [con_name]
  int ncons = 0;                ///< constituents taken from the database [ncons_used]
  Array2<real> amp;             ///< (ncells, ncons) m
  Array2<real> phase;           ///< (ncells, ncons) rad
  Array1<real> nodal_f;         ///< 1..ncons
  Array1<real> eq_arg;          ///< 1..ncons rad
  Array1<real> speed;           ///< 1..ncons rad/h
  Array1<std::string> con_name; ///< 1..ncons [con_used]
  std::string tdb_name;         ///< at most 10 characters
  std::string tdb_path;         ///< folder, ending in "/" unless empty
  ProjRecord proj;              ///< [tdb_proj]
  bool wse_out = false;         ///< [out_wse]
  int space_iter = 0;           ///< -999 when not given
  int space_width = 0;          ///< -999 when not given
  bool forcing_corr = false;    ///< set by the block reader [wse_corr]
};

/// Kind 10: water level and velocity of a tidal database.
struct BndTdbWseVelStr : BndTdbWseStr {
  Array1<real> u_init;
  Array1<real> u_bc;       ///< [u_bnd]
  Array1<real> v_init;
  Array1<real> v_bc;       ///< [v_bnd]
  Array2<real> u_amp;      ///< (ncells, ncons) eastward velocity amplitude, m/s
  Array2<real> v_amp;
  Array2<real> u_phase;    ///< rad
  Array2<real> v_phase;
  bool vel_out = false;    ///< [out_vel]
  real rot_angle = 0.0f;   ///< grid angle, rad [grid_angle_rad]
};

/// A parent simulation shared by the nested strings that name its grid file.
struct BndParentSim {
  BndParentKind par_kind = BndParentKind::none;
  bool vel_on = false;         ///< a kind-8 string uses it [par_has_vel]
  int wse_order = 1;           ///< [par_wse_order]
  int vel_order = 1;           ///< [par_vel_order]
  int wse_step = 0;            ///< steps read so far [par_wse_nread]
  int vel_step = 0;            ///< [par_vel_nread]
  real time_factor = 0.0f;     ///< parent solution time unit to hours [par_time_factor]
  dreal start_jday = -999.0;   ///< parent start, day number [par_start_day]
  real start_hrs = -999.0f;    ///< parent start, h after the run start [par_start_hrs]
  Array1<real> lev_times;      ///< [par_wse_times]
  Array1<real> vlev_times;     ///< [par_vel_times]
  Array2<real> wse_lev;        ///< (npoints, wse_order+1) [par_wse_levels]
  Array2<real> u_lev;          ///< [par_u_levels]
  Array2<real> v_lev;          ///< [par_v_levels]
  int npoints = 0;             ///< [par_ncells]
  Array1<int> active;          ///< [par_active]
  std::string ctl_file;        ///< [par_ctl_file]
  std::string grid_file;       ///< the key of the record [par_grid_file]
  std::string wse_file;        ///< [par_wse_file]
  std::string wse_path;
  std::string vel_file;
  std::string vel_path;
  std::string celltype_path;   ///< [par_cell_types_path]
  bool telescoping = false;
  ProjRecord proj;             ///< [par_proj]
  int nactive = 0;
  BndParentGrid grid_kind = BndParentGrid::none;  ///< [par_grid_kind]
  real xorigin = 0.0f;
  real yorigin = 0.0f;
  real angle = 0.0f;           ///< deg, 360 - the parent's GRID_ANGLE
  Array2<int> nbr;             ///< (npoints, slots) [par_nbr_cells]
  Array2<std::int8_t> nbr_dir; ///< [par_nbr_sides]
  Array1<std::int8_t> nfaces;  ///< [par_nbr_count]
  int nelems = 0;              ///< [par_nelem]
  Array2<int> elems;           ///< (nelems, 3) [par_elems]
  Array1<real> dx;
  Array1<real> dy;
  Array1<real> pt_x;           ///< [par_x]
  Array1<real> pt_y;           ///< [par_y]
  Array1<real> depth;          ///< [par_depth]
  /// Run start day number that the relative or dated start of the block was taken
  /// against; -999: the block gave no start.
  dreal start_jdate_used = -999.0;
  // Kept by the solution readers for the whole run: the "Times" of a model-data dataset
  // (read once), and an ADCIRC solution file open at its next step.
  std::vector<double> wse_file_times;
  std::vector<double> vel_file_times;
  std::shared_ptr<ListReader> wse_reader;
  std::shared_ptr<ListReader> vel_reader;
};

/// One boundary string of any kind: its cells and the face of each on the boundary.
struct BndCellString {
  BndKind kind = BndKind::none;
  int ncells = 0;
  Array1<int> cells;  ///< 1..ncells active cell numbers
  Array1<int> faces;  ///< 1..ncells local face of each cell that lies on the boundary
};

/// Boundary faces that lie on no string (closed boundaries), in (cell, face) order.
struct BndWallFaces {
  int nfaces = 0;     ///< [nwall]
  Array1<int> cells;  ///< 1..nfaces active cell numbers [wall_cells]
  Array1<int> faces;  ///< 1..nfaces local face numbers [wall_faces]
};

struct Model;
struct AdcircGrid;

/// The operations of the nesting and tidal-database set-up; an empty entry takes the
/// built-in one (tests put fakes in).
struct BndNestOps {
  std::function<void(Model&, BndParentSim&, dreal&)> parent_cards;
  std::function<void(DiagRecord&, BndParentSim&)> parent_grid;
  std::function<void(DiagRecord&, BndParentSim&)> parent_tel_grid;
  std::function<void(DiagRecord&, const std::string&, AdcircGrid&)> adcirc_grid;
  std::function<void(Model&, BndTdbWseStr&)> tidal_db;
  std::function<void(Model&, BndTdbWseVelStr&)> tidal_db_vel;
};

struct BndRecord {
  int nbnd_flux = 0;
  int nbnd_tide = 0;
  int nbnd_wse = 0;
  int nbnd_mwse = 0;
  int nbnd_mwsevel = 0;
  int nbnd_xshore = 0;
  int nbnd_nest_wse = 0;
  int nbnd_nest_wsevel = 0;
  int nbnd_tdb_wse = 0;
  int nbnd_tdb_wsevel = 0;
  int nbnd_parent = 0;
  Array1<BndFluxStr> bnd_flux_str;
  Array1<BndTideStr> bnd_tide_str;
  Array1<BndWseStr> bnd_wse_str;
  Array1<BndMultiWseStr> bnd_mwse_str;
  Array1<BndMultiWseVelStr> bnd_mwsevel_str;
  Array1<BndXshoreStr> bnd_xshore_str;
  Array1<BndNestWseStr> bnd_nest_wse_str;
  Array1<BndNestWseVelStr> bnd_nest_wsevel_str;
  Array1<BndTdbWseStr> bnd_tdb_wse_str;
  Array1<BndTdbWseVelStr> bnd_tdb_wsevel_str;
  Array1<BndParentSim> bnd_parent_sim;

  int nbnd_cellstr = 0;
  Array1<BndCellString> bnd_cellstr;  ///< every string of every kind, kinds 1..10 in order
  BndWallFaces bnd_wall_faces;        ///< closed-boundary faces (filled by the set-up)

  real bnd_vel_damping = 0.0f;      ///< BOUNDARY_VELOCITY_DAMPING, 0..100
  bool bnd_tide_wait_cons = false;  ///< a tidal cell-string card waits for its constituents [Tread]
  bool bnd_tide_wait_str = false;   ///< a constituent card block waits for its cell string [Tide_read]

  BndBedShearFn bed_shear = nullptr;  ///< set by the friction module at start-up
  BndNestOps nest_ops;

  // Kept by the parent sub-block reader from one block to the next.
  std::string par_folder;       ///< folder of the last parent control file
  std::string par_params_file;  ///< the parent's model-data file of dataset cards
};

}  // namespace qel
