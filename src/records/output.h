// Output, statistics, initial condition and hot start settings.
#pragma once

#include <array>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/types.h"
#include "records/numerics.h"
#include "records/statistics.h"

namespace qel {

/// The output groups, numbered as the output module numbers them.
enum OutGroupId : int {
  kOutWse = 1, kOutVel, kOutEddy, kOutSed, kOutMorph, kOutSalt, kOutWave, kOutMet, kOutTrans,
  kOutBedcomp, kOutSedfrac, kOutWaveadv, kOutFric
};
inline constexpr int kNumOutGroups = 13;

/// The output time lists are numbered 1..kNumTimeLists; a group's list number
/// kNoTimeList names none (the group is not written).
inline constexpr int kNoTimeList = 0;
inline constexpr int kNumTimeLists = 4;

/// One output time list (TIME_SERIES_n, TIME_LIST_n): times in hours.
struct OutTimeList {
  int ntimes = 0;
  std::vector<dreal> times;  ///< [i - 1]: time i
};

/// One output group: a family of solution datasets with its own file and output times.
struct OutGroup {
  std::string name;          ///< WSE, VEL, ... (set by out_init)
  bool on = false;           ///< the group is written
  int time_list = kNoTimeList;  ///< number of the list whose times it uses (1..4), or kNoTimeList
  int next_index = 1;        ///< 1-based position of the next output time still to be tested
  int asked_step = -1;       ///< step (ntime) whose due test has been made
  int due_index = 0;         ///< the list time that step writes (1-based), 0 none
  /// s, end of the window of the last step tested (the list times before it are taken);
  /// NaN before the first test
  dreal reach_s = std::numeric_limits<dreal>::quiet_NaN();
  int ntimes = 0;
  std::vector<dreal> times;  ///< [i - 1]: output time i, hours
  std::string file;          ///< the group's model-data file
  bool has_time_list() const { return time_list != kNoTimeList; }
};

/// Where the initial condition's bed composition came from (the percentile datasets
/// found beside the other initial datasets).
enum class IcBedComposition {
  none,         ///< no percentile dataset: the composition of the bed layers stays
  d35_d50_d90,  ///< D35, D50 and D90 datasets
  d50_sigma,    ///< a D50 dataset and the standard deviation of bed layer 1
};

/// Kind of observation cells; the value is its place in OutRecord::obs_kinds (the rows in
/// output/choices.h name them).
enum class ObsKindId : int {
  time_series = 1,      ///< water levels and currents
  flow_rate = 2,        ///< flow rates
  transport = 3,        ///< transport and salinity
  bed_composition = 4,  ///< bed composition
};

/// One kind of observation cells: its cells, increment and variable files.
struct ObsKind {
  std::string name;
  bool on = false;
  real increment = 0.0f;               ///< s; -1 after set-up for a kind that is off
  std::vector<std::string> var_names;  ///< [j]: variable j + 1
  std::vector<std::string> file_names; ///< [j]: its text file (set-up)
  std::vector<int> ids;                ///< full-grid cell ids as given on the cards
  std::vector<int> cells;              ///< the active cells of ids (set-up)
};

/// One save-point group (1 HYDRO, 2 SEDIMENT, 3 SALINITY, 4 WAVES, 5 Morhology).
struct SaveptGroup {
  std::string name;
  bool on = false;
  real interval = 0.0f;                ///< s; -1 after set-up for a group that is off
  std::vector<std::string> var_names, var_units, file_names;
  std::vector<int> var_kinds;          ///< 1 scalar, 2 vector
  std::vector<std::string> point_names;  ///< with their double quotes
  std::vector<int> cells;              ///< given cell (0 none), then the nearest active cell
  std::vector<real> point_x, point_y;
  int npoints() const { return static_cast<int>(cells.size()); }
};

/// What a continued run takes from its hot-start file beyond the start state itself, so that
/// its first step is the step the earlier run would have taken: the previous time level and
/// the length of the step from it, and the sediment's correction factors, capacities,
/// transport and bed remainder. Filled by the initial-condition reading, used once the
/// start-up has moved the start state into the previous level.
struct HotStartCarry {
  bool has_clock = false;     ///< the clock of the run that wrote the file was found
  dreal time_d = 0.0;         ///< s, that clock at the file's time
  bool older = false;         ///< the previous level (and, where on, salinity and sediment) was found
  real dt = 0.0f;             ///< s, the step from the previous level to the start state
  CellField<real> p1, h1, u1, v1, sal1;
  Array2<real> ctk1, btk1;    ///< (cell, size class)
  bool has_btk = false;       ///< correction factors of the start state found
  Array2<real> btk;
  bool has_capacity = false;  ///< capacities per class found
  Array2<real> ctkstar;
  bool has_transport = false;  ///< total transport vector found
  CellField<real> qtx, qty;
  bool has_rs = false;        ///< suspended fraction found
  CellField<real> rs;
  bool has_zb_rem = false;    ///< bed remainder found
  CellField<dreal> zb_rem;    ///< m
  /// Concentrations (kg/m^3) and salinity (ppt) below single precision, at the file's time
  /// and one level back.
  bool has_ctk_rem = false, has_ctk_rem1 = false;
  Array2<dreal> ctk_rem, ctk_rem1;  ///< (cell, size class)
  bool has_sal_rem = false, has_sal_rem1 = false;
  CellField<dreal> sal_rem, sal_rem1;
  /// What the first step reads before it forms it again, installed once the start-up has
  /// formed its own (hotstart_resume): the wet flags, the face fluxes, and the fields of
  /// the table in hotstart.cpp, in its order. Found only all together.
  bool has_resume = false;
  CellField<real> wet;                 ///< 1 wet, 0 dry
  FaceField<real> flux;                ///< m^3/s
  std::vector<CellField<real>> cells;  ///< cell fields of the table
  std::vector<FaceField<real>> faces;  ///< face fields of the table
  /// The along-shore velocities of each cross-shore string (east-west, then north-south;
  /// empty where the file holds none): each step relaxes them from their last values.
  std::vector<Array1<real>> xshore;
  /// The factors the solver keeps across solves (pressure correction, U and V); a group
  /// the file holds none of has order 0.
  std::array<SolverRecord::KeptFactor, 2> factors;
  /// The waves of a steered run (hotstart_waves installs them over the wave start-up's):
  /// the wave times (s), the count of wave runs or dataset levels, the fields of the table
  /// in hotstart.cpp and, with the wave mass flux, its velocity.
  bool has_waves = false;
  real wave_time_prev = 0.0f, wave_time_next = 0.0f;
  int steer_count = 0;
  std::vector<CellField<real>> waves;
  bool has_wave_flux = false;
  CellField<real> us, vs;
};

struct OutRecord {
  // Initial condition and hot start.
  bool coldstart = true;         ///< the run starts from rest (no initial-condition file)
  bool hotstart_out = false;     ///< hot-start output is on
  std::string hotstart_file;     ///< hot-start file written (default "Hot_Start.h5" beside the card file)
  std::string hotstart_folder = "Datasets/";  ///< folder of the datasets inside the hot-start file
  bool hotstart_recurring = false;  ///< a hot-start file at every multiple of hotstart_interval
  real hotstart_interval = 0.0f;    ///< h
  bool hotstart_at_time = false;    ///< a hot-start file at hotstart_time
  real hotstart_time = 0.0f;        ///< h
  // Hot-start targets still to come, set up once the start time is known (hotstart_init).
  bool hotstart_time_pending = false;  ///< hotstart_time is still to be written
  long long hotstart_next_k = 0;       ///< next recurring target k * hotstart_interval; 0: none
  /// Test hook: called after each dataset of a hot-start writing with the number written
  /// so far and its name (a throw there stands for a writing that fails part-way).
  std::function<void(int, const std::string&)> hotstart_dataset_hook;
  bool ic_flux_read = false;     ///< face fluxes came from the initial-condition file
  /// Time (h) of the initial condition; negative: none given, the last step is read.
  real ic_time = -999.0f;
  real ic_wse_time = 0.0f, ic_vel_time = 0.0f, ic_depth_time = 0.0f, ic_sal_time = 0.0f;  ///< h, steps read
  /// INITIAL_CONDITION_DATE_TIME: its day count, turned into ic_time once the card file is
  /// read (the start-date card may stand anywhere); negative when absent.
  dreal ic_date_jdate = -1.0;
  std::string ic_date_line, ic_date_location;  ///< that card's line and place, for its error
  // Sources: a file and the folder of its datasets.
  std::string ic_file, ic_path = "Datasets/";
  std::string ic_wse_file, ic_wse_path = "Datasets/";
  std::string ic_vel_file, ic_vel_path = "Datasets/";
  std::string ic_wet_file, ic_wet_path = "Datasets/";
  std::string ic_depth_file, ic_depth_path = "Datasets/";
  std::string ic_sal_file, ic_sal_path = "Datasets/";
  std::string ic_frac_file, ic_frac_path;
  std::string ic_thick_file, ic_thick_path;
  // What the initial-condition reading found.
  bool ic_conc_equilibrium = false;  ///< no concentrations: they start at equilibrium
  bool ic_pres_read = false, ic_wse_read = false, ic_vel_read = false, ic_wet_read = false;
  bool ic_conc_read = false, ic_frac_read = false, ic_thick_read = false;
  bool ic_sal_read = false, ic_depth_read = false;
  HotStartCarry ic_carry;    ///< continuation state of a hot-start file
  IcBedComposition ic_bedcomp_mode = IcBedComposition::none;  ///< where the bed composition came from
  real savept_resume_time = 0.0f;  ///< h: a hot start's time, which the save points do not repeat
  // Output.
  bool obs_cells_on = false;
  bool savept_on = false;
  std::array<ObsKind, 5> obs_kinds{};        ///< kinds 1..4 ([0] unused), by ObsKindId
  ObsKind& obs_kind(ObsKindId id) { return obs_kinds[static_cast<std::size_t>(id)]; }
  const ObsKind& obs_kind(ObsKindId id) const { return obs_kinds[static_cast<std::size_t>(id)]; }
  std::array<SaveptGroup, 6> savept_groups{};  ///< groups 1..5 ([0] unused)
  std::string savept_label;                  ///< SAVE_POINT_LABEL
  bool global_super_files = false;
  bool global_tecplot_files = false;
  bool write_ascii_input_files = true;
  real last_output_time = -1.0f;  ///< hours; output is written only when time_hrs is greater
  std::string grid_text_out_file;  ///< output prefix + "_grid.cart"
  std::string simulation_label = "Simulation";  ///< SIMULATION_LABEL: group of the solution datasets
  int xmdf_compression = 0;        ///< XMDF_COMPRESSION: 1 on, 0 off; level of new datasets
  std::string output_path;         ///< OUTPUT_PATH: folder put before every output file name
  std::string output_path_card;    ///< the OUTPUT_PATH line and where it stands; empty without the card
  /// Reference time of every solution dataset: the true Julian day of the start date and
  /// time (2000-01-01 12:00 is 2451545.0), not the model's day count.
  dreal output_reftime = 0.0;
  // Scratch of the dataset writers: full-grid or node values of one step, sized once.
  Array1<real> xmdf_scalar_buf;
  Array2<real> xmdf_vector_buf;
  /// Model-data files this run appends to that were proven whole before its first step
  /// went in, or that it created: later steps go in without the proof.
  std::set<std::string> xmdf_files_proven;
  /// Files this run continues whose copy, taken before the first step of a dataset not yet
  /// proven went in, is kept until the round of output ends: file name -> copy. A refused
  /// or failed step puts the copy back, so the file is left as it was.
  std::map<std::string, std::string> xmdf_append_keep;
  /// ASCII dataset files written in this run: file name -> the dataset written into it.
  std::map<std::string, std::string> ascii_dataset_files;
  std::ofstream tecplot_his;     ///< Tecplot history file, open from its first entry to the run's end
  std::string tecplot_his_file;  ///< its name
  // Output groups and time lists.
  std::string output_prefix;     ///< output_path + project_name: the stem of the solution files
  std::string sol_file;          ///< output_prefix + "_sol.h5"
  std::string diag_xmdf_file;    ///< output_prefix + "_diag.h5"
  std::string tecplot_dat_file;  ///< output_prefix + "_tecplot.dat"
  std::array<OutTimeList, kNumTimeLists + 1> time_lists{};  ///< lists 1..kNumTimeLists ([0] unused)
  std::array<OutGroup, 14> groups{};        ///< groups 1..13 in the order of OutGroupId ([0] unused)
  // Scratch of the dataset output: computed fields, held by an OutScratch only while a
  // writer (or the initial-condition reader) runs; empty between output times.
  CellField<real> scratch1, scratch2, scratch3;
  CellField<real> zeros;  ///< stands in for a field its producer has not created

  // Output switches (dataset and dump switches; see the card table of the output module).
  bool cell_area_output = false;
  bool cell_from_cell_output = false;
  bool grid_ascii_output = false;
  bool vel_mag_output = true;
  bool total_vel_output = false;
  bool total_vel_mag_output = false;
  bool pressure_output = false;
  bool total_depth_output = false;
  bool pred_water_depth_output = false;
  bool pred_water_level_output = false;
  bool pred_cur_vel_output = false;
  bool velocity_curvature_output = false;
  bool water_level_gradient_output = false;
  bool velocity_gradient_output = false;
  bool pressure_correction_output = false;
  bool pressure_correction_gradient_output = false;
  bool pressure_gradient_output = false;
  bool pressure_residuals_output = false;
  bool velocity_residuals_output = false;
  bool streamwise_curvature_output = false;
  bool vol_res_output = false;
  bool conc_output = true;
  bool capac_output = true;
  bool conc_susp_output = false;
  bool frac_susp_output = false;
  bool conc_frac_output = false;
  bool bed_frac_output = false;
  bool thickness_output = false;
  bool morph_output = true;
  bool adapt_coef_total_output = false;
  bool adapt_length_total_output = false;
  bool adapt_length_susp_output = false;
  bool adapt_length_bed_output = false;
  bool sed_correction_total_output = false;
  bool sed_correction_susp_output = false;
  bool bedload_velocity_output = false;
  bool wave_details_output = false;
  bool wave_break_index_output = false;
  bool wave_diss_output = false;
  bool wave_rad_output = false;
  bool wave_frac_break_output = false;
  bool wave_dissip_coef_output = false;
  bool wave_orb_vel_output = false;
  bool wave_length_output = false;
  bool wave_velocity_output = false;
  bool wave_velocity_mag_output = false;
  bool roller_energy_output = false;
  bool roller_stress_output = false;
  bool roller_dissipation_output = false;
  bool wind_velocity_output = false;
  bool wind_mag_output = false;
  bool wind_stress_output = false;
  bool wind_stress_mag_output = false;
  bool atm_press_output = false;
  bool atm_press_grad_output = false;
  bool mean_bed_shear_output = false;
  bool norm_roughness_output = false;
  bool norm_app_roughness_output = false;
  bool roughness_height_output = false;
  bool ripple_roughness_output = false;
  bool megaripple_roughness_output = false;
  bool dune_roughness_output = false;
  bool grain_roughness_output = false;
  bool transport_roughness_output = false;
  bool mannings_output = false;
  // Grid dumps.
  bool geometry_output = false;
  bool cell_to_node_output = false;
  bool cell_to_cell_output = false;
  bool node_to_cell_output = false;

  StatRecord stat;  ///< global statistics
};

/// Holds the output scratch (scratch1..3 and zeros, n cells, zero-filled) for one pass of a
/// writer or reader and frees it when the pass ends. A pass inside another one finds the
/// scratch held and leaves it to the outer pass. The scratch is sized at output times only,
/// never inside a flow step.
class OutScratch {
 public:
  OutScratch(OutRecord& o, int n) : o_(o), owner_(o.scratch1.size() < n) {
    if (owner_)
      for (CellField<real>* a : {&o.scratch1, &o.scratch2, &o.scratch3, &o.zeros}) a->assign(n, 0.0f);
  }
  ~OutScratch() {
    if (owner_)
      for (CellField<real>* a : {&o_.scratch1, &o_.scratch2, &o_.scratch3, &o_.zeros}) a->clear();
  }
  OutScratch(const OutScratch&) = delete;
  OutScratch& operator=(const OutScratch&) = delete;

 private:
  OutRecord& o_;
  bool owner_;
};

}  // namespace qel
