// State of the spectral wave model: options, grid, fields on the wave grid, the incident
// spectrum, counters, file names and open files. One record per model object; it keeps
// everything between the calls of a coupled run.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ftext_file.h"
#include "core/types.h"
#include "records/wave_coefficients.h"

namespace qel {

// The choices of the option file. Each enum holds the number the file gives: an option
// takes any integer and the option table prints it back, so a number between or beyond the
// named ones stays what it was; the questions in wavemodel/choices.h say how such a number
// acts (as the named value below or above it, mostly).

/// iprp: the wind's part in a run.
enum class WaveWind : int {
  fast = -1,        ///< wind input; with 35 direction bins the fast mode
  fixed = 0,        ///< wind input on the grid as it lies
  none = 1,         ///< no wind input
  turned = 2,       ///< wind input on a grid turned with the wind
  calm_type2 = 3,   ///< as fixed, but cells of type 2 take no wind input and no whitecapping
};

/// icur: current fields.
enum class WaveCurrent : int {
  none = 0,    ///< no current (below 0 neither, but the flow per width is then formed at every cell)
  read = 1,    ///< a current field per spectrum (any number above 0)
  held = 3,    ///< the current file ran out: its last field stays
};

/// ibk: the breaking output (a file, a model-data dataset).
enum class WaveBreakingOutput : int {
  none = 0,         ///< no breaking output (below 0 too)
  index = 1,        ///< the breaking index of each cell
  dissipation = 2,  ///< the breaking dissipation (any number above 1)
};

/// irs: radiation stresses and what follows from them.
enum class WaveStresses : int {
  none = 0,      ///< none (below 0 too)
  stresses = 1,  ///< radiation stresses and wave forces
  setup = 2,     ///< also set-up and run-up (any number above 1)
};

/// ibnd: where the boundary spectra come from.
enum class WaveBoundary : int {
  spectrum = 0,       ///< the spectrum file
  nested = 1,         ///< a parent run's points (any number above 0; below 0 the nesting file
                      ///< is opened and read but the boundary stays the spectrum file's)
  nested_turned = 2,  ///< the same, each boundary cell's spectrum turned by its direction offset
};

/// iwet: shallow cells, and the swell and sea parts of the results.
enum class WaveWetting : int {
  split_all = -3,    ///< swell and sea parts; total.wav, swell.wav and sea.wav (below -3 too)
  split_total = -2,  ///< swell and sea parts; total.wav only
  split_parts = -1,  ///< swell and sea parts; swell.wav and sea.wav
  none = 0,          ///< none of these (above 1 too)
  shallow_land = 1,  ///< cells shallower than 0.01 m are land
};

/// ibf: bottom friction.
enum class WaveFriction : int {
  none = 0,         ///< no friction field (bf is set to 0)
  coefficient = 1,  ///< the coefficient bf (or the friction file), taken as a Manning n when large
  kept = 2,         ///< the coefficient as given, never taken as a Manning n
  manning = 3,      ///< a Manning n, converted with the depth (any number above 2)
};

/// iark and iarkr: forward and backward reflection.
enum class WaveReflection : int {
  none = 0,      ///< no reflection (below 0 too)
  constant = 1,  ///< the coefficient of the option file
  field = 2,     ///< the coefficient of the reflection file where it is at most 1 (any number above 1)
};

/// iwvbk: the breaking formula (other numbers become the fraction of breaking at every spectrum).
enum class WaveBreakingFormula : int {
  fraction = 2,        ///< fraction of breaking waves
  error_function = 4,  ///< error-function breaking
};

/// nonln: nonlinear terms.
enum class WaveNonlinear : int {
  off = 0,  ///< none (any number but 1)
  on = 1,
};

/// igrav: infragravity factors.
enum class WaveInfragravity : int {
  off = 0,    ///< none (below 0 too)
  shoal = 1,  ///< the current scaled; the refraction-speed factor on rows of two or more type-4/5 cells
  all = 2,    ///< the current scaled; the refraction-speed factor on every row (any number above 1)
};

/// irunup: run-up.
enum class WaveRunup : int {
  off = 0,     ///< no automatic run-up cells (below 0 too)
  cells = 1,   ///< automatic run-up cells (any number above 0 but 2)
  output = 2,  ///< the same, and run-up output: levels without the tide
};

/// imud: mud damping (after the start-up, off unless a mud file matches the grid).
enum class WaveMud : int {
  layer = -1,  ///< a mud file; the damping of a thin viscous layer (any number below 0)
  depth = 0,   ///< a mud file; the damping over the mud depth
  off = 1,     ///< no mud (any number above 0)
};

/// iwnd: the wind file.
enum class WaveWindFile : int {
  read = 0,  ///< a wind file is read when present (any number but 1)
  none = 1,  ///< no wind file
};

/// isolv: the row solver.
enum class WaveSolver : int {
  gsr = 0,  ///< Gauss-Seidel sweeps in row order
  adi = 1,  ///< alternating-direction lines
  gsm = 2,  ///< Gauss-Seidel sweeps in the other order
};

/// ixmdf: the output files.
enum class WaveOutputFiles : int {
  text = 0,             ///< the text files
  model_data = 1,       ///< the model-data file (any number above 0)
  model_data_only = 2,  ///< the model-data file and no observation outputs
};

/// iview: half or full plane.
enum class WaveView : int {
  half = 0,    ///< half plane
  full = 1,    ///< full plane: a second view pass from the far end
  second = 2,  ///< full plane, the second view pass from the second wave file (any number above 1)
};

/// kout's sign: what the observation cells give (its size is the count of the cells).
enum class WaveObservations : int {
  heights = -1,  ///< heights only; no radiation-stress, set-up or level text files either
  none = 0,      ///< no observation cells
  spectra = 1,   ///< heights and spectra
};

/// The 25 run options of the option file and the nesting-output count.
struct WaveOptions {
  WaveWind iprp = WaveWind::none;
  WaveCurrent icur = WaveCurrent::none;
  WaveBreakingOutput ibk = WaveBreakingOutput::none;
  WaveStresses irs = WaveStresses::none;
  WaveObservations obs = WaveObservations::none;  ///< kout's sign
  int nobs = 0;                                   ///< kout's size: the count of observation cells
  WaveBoundary ibnd = WaveBoundary::spectrum;
  WaveWetting iwet = WaveWetting::none;
  WaveFriction ibf = WaveFriction::none;
  WaveReflection iark = WaveReflection::none, iarkr = WaveReflection::none;
  real akap = 1.0f, bf = 0.0f, ark = 0.5f, arkr = 0.3f;
  WaveBreakingFormula iwvbk = WaveBreakingFormula{0};
  WaveNonlinear nonln = WaveNonlinear::off;
  WaveInfragravity igrav = WaveInfragravity::off;
  WaveRunup irunup = WaveRunup::off;
  WaveMud imud = WaveMud::depth;
  WaveWindFile iwnd = WaveWindFile::read;
  WaveSolver isolv = WaveSolver::gsr;
  WaveOutputFiles ixmdf = WaveOutputFiles::text;
  int iproc = 1;  ///< processors asked for (printed only)
  WaveView iview = WaveView::half;
  int iroll = 0;  ///< roller factor of the breaking forces (0: none)
  int inest = 0;
};

/// File names of a wave run, set by the simulation file (trailing blanks never kept).
struct WaveFileNames {
  std::string opts = "options.std", dep = "dep.in", curr = "current.in", spec = "spec.in",
              wave = "wavfld", obse = "spec.out", selht = "selhts.out", nest = "nest.out",
              brk = "break", rads = "radstress", struc = "struct.dat", eta = "eta.in",
              mud = "mud.dat", fric = "friction.dat", fref = "forward.dat", bref = "backward.dat",
              wind = "wind.dat", spec2 = "wave.spc";
  std::string setup = "setup.wav";
  std::string xmdf = "qel-wave_out.h5";  ///< wm_xmdf_file
  /// Line of the simulation file that named each file, by its keyword ("DEP", "ETA", ...);
  /// a keyword without a line leaves the default name.
  std::map<std::string, int> keyword_line;
  /// Keyword lines whose keyword is none of the file's keywords: "line 3: DPE  beach.dep".
  std::vector<std::string> unknown_lines;
};

/// The kind of a cell of the local grid for the march (wm_celltype). The order carries
/// meaning, which the questions in wavemodel/choices.h ask: from `open` up the cells are
/// wet, from `land_below` up they have land beside or behind them, and from
/// `behind_land_below` up land behind them, so that nothing enters from the column before.
enum class WaveCellType : int {
  block = -1,               ///< a cell of block.dat
  dry = 0,                  ///< no water (depth 0 or less)
  open = 1,                 ///< wet interior cell
  lateral = 2,              ///< a lateral-row cell (or one beside a block cell): its side takes its value
  lateral_closed = 3,       ///< a lateral-row cell of the backward pass: nothing crosses its side
  land_below = 4,           ///< wet, the cell at j - 1 dry: its segment begins with a reflecting end
  land_above = 5,           ///< wet, the cell at j + 1 dry: its segment ends with a reflecting end
  behind_land_below = 6,    ///< wet, the cells at i - 1 and j - 1 dry
  behind_land_above = 7,    ///< wet, the cells at i - 1 and j + 1 dry
  behind_land = 8,          ///< wet, the cell at i - 1 dry
  lateral_behind_land = 9,  ///< a wet cell of a lateral row whose cell at i - 1 is dry
};

/// The quarter turns by which the wave model's local frame is turned against the grid for a
/// pass (the number is the count of quarter turns). The waves march along the local i axis
/// from local column 1; the local cell (1, 1) is the grid corner the log names as origin.
enum class WaveFrameTurn : int {
  none = 0,            ///< the grid's own frame: origin the lower-left corner, the march along +i
  quarter = 1,         ///< origin the lower-right corner, the march along +j (local i is grid j)
  half = 2,            ///< origin the upper-right corner, the march along -i
  three_quarters = 3,  ///< origin the upper-left corner, the march along -j (local i is grid j)
};

/// The angle of a frame turn in degrees: 90 per quarter turn.
constexpr int frame_turn_degrees(WaveFrameTurn t) { return 90 * static_cast<int>(t); }

/// Whether a frame turn exchanges the grid's two axes (a quarter turn either way).
constexpr bool frame_turn_transposes(WaveFrameTurn t) {
  return t == WaveFrameTurn::quarter || t == WaveFrameTurn::three_quarters;
}

/// Local cell (a, b) under turn `t` of cell (i, j) of a grid of ni x nj cells in its own frame.
constexpr void grid_to_local(WaveFrameTurn t, int ni, int nj, int i, int j, int& a, int& b) {
  switch (t) {
    case WaveFrameTurn::none:
    default: a = i; b = j; break;  // (no other value; the default keeps a and b set)
    case WaveFrameTurn::quarter: a = j; b = ni + 1 - i; break;
    case WaveFrameTurn::half: a = ni + 1 - i; b = nj + 1 - j; break;
    case WaveFrameTurn::three_quarters: a = nj + 1 - j; b = i; break;
  }
}

/// A cell pair (i, j) of the wave grid, 1-based.
struct WaveCell {
  int i = 0;
  int j = 0;
};

/// The kind of a line of the structures file, named with the file's numbers. A line keeps
/// the number it gives; a number beyond the named ones acts as the questions in
/// wavemodel/choices.h say (below 2 land; above 7 a breakwater as 6 and 7, without their
/// damping of a high sea).
enum class WaveStructType : int {
  land = 1,       ///< land, reef or trench feature, the value its depth (0 and below too)
  runup = 2,      ///< run-up cell, the value the highest beach or structure level
  floating = 3,   ///< floating breakwater, the value its draft
  mound_a = 4,    ///< bottom-mound breakwater, the value its crest level
  mound_b = 5,    ///< bottom-mound breakwater with smaller depths over and behind its crest
  porous = 6,     ///< flexible porous breakwater, the value the depth without it
  permeable = 7,  ///< normal permeable breakwater, the value the depth without it
};

/// A cell of the structures file: grid cell, type and value, its cell in the local frame
/// of the pass in force, and what each kind keeps: the depth before a porous or
/// permeable breakwater, the depth over a mound's crest and its overflow flag.
struct WaveStructCell {
  int i = 0, j = 0;
  WaveStructType type{};
  real value = 0;      ///< land depth, draft, crest elevation or the depth without the breakwater
  real depth0 = 0;     ///< porous breakwaters: the depth before the structure
  real crest_depth = 0;  ///< bottom mounds: the depth over the crest in this spectrum
  int overflow = 0;    ///< bottom mounds: 1 when the level falls towards the next cell
  int li = 0, lj = 0;  ///< local cell of the pass
};

/// A run-up cell: grid cell and its height above the water (m).
struct WaveRunupCell {
  int i = 0, j = 0;
  real h = 0;
  bool set_depth = false;  ///< the file gave a height, so the depth of the cell is -h
  int li = 0, lj = 0;
};

/// A boundary point of a parent run: position (m), energy relative to the mean of the
/// points, direction offset (bins) and height (m).
struct NestPoint {
  real x = 0, y = 0, e = 0, dir = 0, h = 0;
};

/// The point grid of simgrid.dat: corner (m, world axes), counts and spacing (m).
struct PointGrid {
  real x0 = 0, y0 = 0, s = 0;
  int nx = 0, ny = 0;
};

/// A reflection cell of the local grid: cell, coefficient and structure angle (degrees).
struct WaveReflCell {
  int i = 0, j = 0;
  real coef = 0, angle = 0;
};

/// Per-cell energies of one column: E(j, f, m) with the cell j fastest, so that the
/// limiters and scalings of a column run over contiguous memory.
struct ColumnSpectrum {
  std::vector<real> v;
  int nj = 0, nf = 0, nm = 0;
  void assign(int cells, int freqs, int bins) {
    nj = cells;
    nf = freqs;
    nm = bins;
    v.assign(static_cast<std::size_t>(nj) * nf * nm, 0.0f);
  }
  void fill(real x) { std::fill(v.begin(), v.end(), x); }
  real& operator()(int j, int f, int m) {
    return v[(static_cast<std::size_t>(m - 1) * nf + static_cast<std::size_t>(f - 1)) * nj +
             static_cast<std::size_t>(j - 1)];
  }
  real operator()(int j, int f, int m) const {
    return v[(static_cast<std::size_t>(m - 1) * nf + static_cast<std::size_t>(f - 1)) * nj +
             static_cast<std::size_t>(j - 1)];
  }
  /// Pointer to E(1, f, m): the nj cells of one frequency and bin.
  real* cells(int f, int m) {
    return v.data() + (static_cast<std::size_t>(m - 1) * nf + static_cast<std::size_t>(f - 1)) * nj;
  }
};

/// A still-water solve of the dispersion relation kept for the next caller: without a
/// current it depends on the floored depth and the frequency alone (h is the depth's bit
/// pattern; all ones: empty). The phase speed is sigma / k, as the solver forms it.
struct WaveStillKin {
  std::uint32_t h = ~0u;
  real cg = 0, sigma = 0, k = 0;
};
/// The same for a node, which needs only the phase and group speeds.
struct WaveStillSpeeds {
  std::uint32_t h = ~0u;
  real c = 0, cg = 0;
};

/// A solve of the dispersion relation kept with all its inputs (bit patterns of direction,
/// floored depth, current and frequency; all ones: empty).
struct WaveKinMemo {
  std::uint32_t key[5] = {~0u, ~0u, ~0u, ~0u, ~0u};
  real c = 0, cg = 0, sigma = 0, k = 0;
};

/// The breaking of a cell over the last march step it was worked out for: the inputs'
/// bits (depth, wave number, rms height, frequency, transport rate, the formula and the
/// two switches) and the rate, dissipation and flag they gave. Every frequency of a column
/// asks with the same inputs.
struct WaveBreakMemo {
  std::uint32_t key[6] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
  real beta = 0, dissip = 0;
  int flag = 0;
};

/// The one row system of a segment and frequency: five slots per unknown (slot 1 the
/// diagonal), the unknowns numbered with the direction bins fastest.
struct WaveRowSystem {
  /// The general form (the ADI solver's, and the Gauss-Seidel solver's when `level` is
  /// false), sized when first written.
  std::vector<std::array<real, 5>> coef;  ///< [k-1][slot-1]
  std::vector<std::array<int, 5>> col;    ///< coupled unknown of each slot; <= 0 empty
  std::vector<real> rhs, sol, work;
  /// The source terms wrote the Gauss-Seidel level layout (`gs_lv`) directly, with its
  /// starting values and checks below, instead of the general form.
  bool level = false;
  /// Whether the source terms may write the level layout (false: always the general form,
  /// which the Gauss-Seidel solvers then lay out themselves).
  bool gs_direct = true;
  /// Whether the Gauss-Seidel sweeps in the level layout use the SSE2 form where the
  /// target has it (false: the portable form, the same results bit for bit).
  bool gs_sse2 = true;
  int lv_nc = 0, lv_nd = 0;  ///< cells and bins of that system
  real lv_xmax = 0;          ///< largest starting value (absolute)
  bool lv_any = false;       ///< a starting value above 1e-20
  bool lv_misplaced = false; ///< a swept equation whose diagonal names another unknown
  /// A live coupling of that system not of the usual kind (unknown, slot 2..5, coupled
  /// unknown): the solve then goes back to the general form.
  struct Odd {
    int k, slot, cc;
  };
  std::vector<Odd> lv_odd;
  /// One solved equation of a Gauss-Seidel solve: its unknown, diagonal and right-hand
  /// side and its live couplings in slot order, padded with unknown 0 (held at 0).
  struct Eq {
    int k;
    real a0, rhs;
    int c[4];
    real a[4];
  };
  /// The swept equations of a Gauss-Seidel solve in sweep order, reused from solve to solve.
  std::vector<Eq> gs_eq;
  /// The same system in the level layout of a solve on the full (cell, bin) grid (the
  /// unknowns, diagonal, right-hand side and four coupling slots), reused likewise.
  std::vector<real> gs_lv;
};

/// Work of the ADI row solver, sized to the largest segment met and reused: the five
/// coefficients and the right-hand side on the (cell, bin) grid of a segment, the iterate
/// and its copy with a border of one position, the elimination factors and the decoded
/// neighbours of the two end cells.
struct WaveAdiWork {
  int nc = 0, nd = 0;  ///< extent the arrays were sized for
  std::vector<real> d, wc, ec, sc, nc_, r;  ///< (c, l) at c * nd + l
  std::vector<real> x, xp;                  ///< (c, l) at (c + 1) * (nd + 2) + l + 1
  std::vector<real> p, q;                   ///< elimination factors of one line
  std::vector<int> first_c, first_l, last_c, last_l;  ///< per bin; cell -1: no neighbour
};

/// How the fast mode reduced the incident spectrum's direction bins.
enum class WaveFastMode : int {
  full = 0,     ///< every input bin is marched
  window = 1,   ///< a narrow sea: a window of bins around the mean direction
  grouped = 2,  ///< a broad sea: the bins summed into a few groups
};

struct WaveModelRecord {
  // ---- where the run's files lie
  std::string work_dir;   ///< working folder (with its final separator, or empty: the current one)
  std::string sim_name;   ///< the simulation file of the run ("none" when none)
  bool sim_keywords_warned = false;  ///< unknown keyword lines of the simulation file reported (once a run)
  WaveFileNames files;
  std::string format_word;

  // ---- constants (set at every start-up)
  real g = wm::kGravity;
  real pi = wm::kPi, pi2 = wm::kHalfPi, twopi = wm::kTwoPi, deg2rad = wm::kDegToRad;
  real hfactor = 4.0f;  ///< height = hfactor sqrt(m0)

  // ---- options and lists
  WaveOptions opt;
  WaveBreakingOutput ibk_floor = WaveBreakingOutput::none;  ///< lower bound of ibk from std.dat field 3
  std::vector<WaveCell> obs_cells, nest_cells;

  // ---- grid
  int wm_ni = 0, wm_nj = 0;     ///< grid counts; exchanged while a transposed frame is in use
  int grid_ni = 0, grid_nj = 0; ///< the grid's own counts
  int nalloc = 0;               ///< N + 1: extent of the cell fields in both directions
  real wm_dx0 = 0, dy_header = 0;
  Array1<real> wm_dx, wm_dy;    ///< cell widths (1..nalloc)
  real wm_x0 = 0, wm_y0 = 0, wm_azimuth = 0, wm_sin_azimuth = 0, wm_cos_azimuth = 1;
  real grid_len_x = 0, grid_len_y = 0;
  WaveFrameTurn imod = WaveFrameTurn::none;  ///< the turn of the pass in force (kept after it)
  int wm_ni_loc = 0, wm_nj_loc = 0;
  Array1<real> wm_dx_loc, wm_dy_loc;

  // ---- depth statistics
  real wm_dmin = 0, wm_dmax = 0, wm_dmin_boundary = 0, wm_dmax_boundary = 0, wm_hs_calm = 0,
       wm_hs_cap = 0;

  // ---- fields on the wave grid (i, j), 1..nalloc each (nodes 1..nalloc+1)
  Array2<real> wm_depth, wm_eta, wm_ucur, wm_vcur, wm_dep, wm_etaw, wm_hloc;
  Array2<real> wm_height, wm_period, wm_dir, wm_dissip, wm_forcex, wm_forcey, wm_hpass;
  Array2<int> wm_ibr;
  Array2<WaveCellType> wm_celltype;
  Array2<real> wm_hcomp, wm_tcomp, wm_dcomp;
  Array2<real> wm_hswell, wm_tswell, wm_dswell, wm_hsea, wm_tsea, wm_dsea;
  Array2<real> wm_sxx, wm_syy, wm_sxy, wm_fric, wm_uloc, wm_vloc, wm_wxloc, wm_wyloc, wm_mud;
  Array2<real> wm_depth_node, wm_unode, wm_vnode;
  Array2<real> wm_dsxx_dx, wm_dsxy_dx, wm_dsxy_dy, wm_dsyy_dy, wm_celer, roller;
  Array2<real> scratch1, scratch2;
  Array2<real> level;     ///< level field of the output step (local frame)
  Array2<real> wm_still;  ///< still-water depth of the depth file with the structure overrides (user frame)
  Array1<int> wm_col_vary2, wm_col_vary3;
  Array1<real> wm_colmin;
  int wm_col_struct = 9999;
  // Structures file: land/reef features, breakwaters (types 3, 6 and above), bottom
  // mounds, and the run-up cells.
  std::vector<WaveStructCell> wm_land, wm_breakwater, wm_mound;
  std::vector<WaveRunupCell> wm_runup_cells;
  int wm_ncol_open = 1;
  // Reflection: coefficient fields of the files, the forward and backward reflection
  // lists (counts may stand one above the capacity when cells were dropped), the first
  // forward entry of every local cell (0: none) and the spectra saved at the backward
  // cells, S(k, f, m) with k fastest.
  Array2<real> wm_refl_fwd, wm_refl_bwd;
  std::vector<WaveReflCell> wm_fref, wm_bref;
  int wm_nfref = 0, wm_nbref = 0;
  Array2<int> wm_fref_at, wm_bref_at;
  /// Cell types at the start of the march and of the backward pass.
  Array2<WaveCellType> type_march, type_back;
  // Run-up work of the march: slope factor P(j) (1.0: not yet computed), two column work
  // arrays, and the run-up entries of every local cell (first entry, then the next of each,
  // 1-based list positions, 0 ending the chain).
  Array1<real> runup_p, work_w, work_v;
  Array2<int> runup_first;
  std::vector<int> runup_next;
  std::vector<real> wm_bref_spec;
  bool wm_block_found = false;  ///< block.dat lies beside the grid: its cells are blocked
  real fric_max = 0;

  // ---- incident spectrum
  int wm_nf = 0, wm_nd = 0, nf_alloc = 0;
  Array1<real> wm_freq_in, wm_freq, wm_df, wm_s1d;
  Array2<real> wm_ein;  ///< (f, m): frequency f, direction bin m
  int wm_nfw = 0, wm_ndw = 0, wm_dir_first = 1, wm_dir_last = 0, am = 0;
  WaveFastMode wm_fast = WaveFastMode::full;
  real wm_dtheta = 0;
  Array1<real> wm_theta, wm_cosd, wm_sind, wm_wsea_weight;
  real wm_hs0 = 0, hs_orig = 0, wm_wind_speed = 0, wm_wind_dir = 0, wm_fpeak = 0, wm_tide = 0;
  real fp = 0;  ///< working peak frequency
  real wm_theta_peak = 0, wm_fseed = 0, wm_wsea_omega = 0, wm_tp = 0, wm_l0 = 0;
  double stamp = 0;
  long long wm_spec_lead = 0, wm_spec_index = 0;
  int wm_npts = 1, wm_npts2 = 1;  ///< spectra per time step of the first and of the second view pass
  // Nested boundary: the parent's grid orientation (degrees), the cycles already done
  // ("nest1.dat"), the points of the time step with the two ends of the boundary, the
  // spectrum of one point and the header values its last parse left.
  real wm_nest_azimuth = 0;
  int wm_ncycle = 0;
  std::vector<NestPoint> nest_points;
  Array2<real> nest_work;
  double nest_last[5] = {};
  WaveWind iprp_pass = WaveWind::none;  ///< iprp of the pass in force
  int wm_kpeak = 1;
  Array1<real> wm_bnd_factor, wm_bnd_offset, wm_row_href;
  /// Spectra kept at the output cells by the march, S(c, f, m) in m^2/(Hz rad) on the
  /// working axes: the observation cells first, then the nesting-output cells.
  Array3<real> wm_cellspec;

  // ---- counters and flags
  int itms = 0, ipass = 0, isteer = 0, iidate = 0;
  bool started = false;       ///< the start-up of a coupled run was made
  bool spec_ended = false;    ///< the spectrum file ran out
  bool wind_file_open = false, wave2_open = false, nest_input = false;
  bool nst_open = false;  ///< nst.dat takes a copy of the nesting records
  bool wm_struct_met = false;  ///< the march met a floating breakwater (one that is not porous)
  bool wm_refl_fwd_on = false;  ///< the forward reflection field of the options is in force
  bool wm_refl_bwd_on = false;  ///< backward reflection is in force (off while its pass runs)
  bool fric_file = false;           ///< a friction file matching the grid is read per pass
  int cur_ni_hdr = 0, cur_nj_hdr = 0;  ///< grid size of the current file's header
  int wm_wind_cycle = 0;            ///< wind records passed over before each spectrum's own
  int wm_wave2_cycle = 0;           ///< cycles of the second wave file done already ("wave1.dat")
  int wave2_nf = 0, wave2_nd = 0;   ///< counts of the second wave file's header
  /// ixmdf after the start-up resets (read by the steering layer)
  WaveOutputFiles wm_xmdf_output = WaveOutputFiles::text;
  real wm_dx_step = 0;

  // ---- propagation state of the current column
  ColumnSpectrum row_spec, row_spec_prev, row_k;
  Array1<real> row_m0, row_m0_prev, row_hs, row_fp, row_peakdir, row_meandir;
  Array1<real> hq, sm_a, sm_b;      ///< smoothed heights of the run-up work
  Array2<real> row_act, row_sig, prev_sig, act_copy;  ///< (j, m)
  Array1<real> act_sum;
  Array2<real> node_c, node_cg;     ///< (node column + 1, (line - 1) * nbins + m)
  Array2<WaveStillKin> still_row;     ///< (f, j): kept still-water solves of the row's cells
  Array2<WaveStillSpeeds> still_node; ///< (f, node column): kept still-water node speeds
  Array1<std::uint32_t> still_omega;  ///< (f): the angular frequency (bits) the kept solves are for
  Array1<WaveKinMemo> cell_kin;       ///< (j): the last mean-period solve of the row's cell
  Array1<WaveBreakMemo> cell_break;  ///< (j): the last breaking of the row's cell over a step
  Array1<real> cell_h, cell_c, cell_len, cell_sig, cell_refr;
  Array1<real> cell_cos, cell_sin;  ///< (j): cosine and sine of the row's mean directions
  Array1<real> cell_sig0, cell_sig_up, cell_k0;  ///< (j): still-water kinematics of the row's cells
  Array1<real> par_acc, par_best, par_ss, par_sc;  ///< (j): sums of the wave parameters
  Array2<real> fspec;               ///< F(j, f) of the wave parameters
  WaveRowSystem sys;
  WaveAdiWork adi;
  bool wm_step_lock = false;      ///< the march met land or breaking: one column per step from here on
  bool wm_no_breaking = false;    ///< depth-limited breaking is off (the backward pass)
  bool wm_backward_pass = false;  ///< the backward (reflected) pass is marching
  long long dispersion_calls = 0;   ///< counted for the benchmark
  long long solver_sweeps = 0, solver_calls = 0;

  // ---- open files: a table of units (unit number -> file)
  std::map<int, ftext::TextInFile> in_units;
  std::map<int, std::unique_ptr<std::ofstream>> out_units;
  std::string eta_file_open;  ///< the water-level file in use (empty: none)
  double xmdf_reftime = 0.0;  ///< Julian day of the first date stamp written to the model-data file
};

}  // namespace qel
