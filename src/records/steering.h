// Wave-flow steering state: steering interval, transfer methods, smoothing
// counts, extrapolation distances, the wave simulation file and the wave dataset paths;
// the wave grid as the flow side sees it, its fields and the flow-to-wave coefficients.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/types.h"
#include "records/spatial.h"

namespace qel {

/// Smoothing passes of the wave fields brought back to the flow grid (each 0..10).
struct SteerSmoothIters {
  int stresses = 1;
  int breaking = 3;
  int dissipation = 3;
  int period = 4;
};

/// Water level sent to the wave grid. A transfer-method number given as a program argument
/// is stored as given; a number outside the ones below transfers as flow_tide and has no
/// summary line.
enum class SteerWseMethod : int {
  zero = 0,       ///< 0 m
  flow = 1,       ///< the flow's water level
  tide = 2,       ///< the tide level at the wave time
  flow_tide = 3,  ///< the flow's level moved on by the tide from the flow time to the wave time
};

/// Current sent to the wave grid; a number outside these (an argument) sends the flow's.
enum class SteerVelMethod : int {
  zero = 0,  ///< none
  flow = 1,  ///< the flow's current
};

/// Bed sent to the wave grid; a number outside these (an argument) keeps the wave grid's
/// own depths.
enum class SteerBedMethod : int {
  wave = 0,    ///< the wave model keeps its own depths
  flow = 1,    ///< the depth below still water from the flow bed
  change = 2,  ///< the wave grid's start depth moved by the flow's bed change since the start
};

/// Entries of steer_wave_datasets (the order of the wave dataset cards).
enum class WaveDataset : int { rstress = 0, height = 1, period = 2, direction = 3, dissipation = 4 };

struct Model;

struct SteerRecord {
  bool steer_on = false;    ///< wave-flow steering active
  int steer_count = 0;      ///< steering cycles so far
  SteerWseMethod steer_wse_method = SteerWseMethod::flow_tide;
  SteerVelMethod steer_vel_method = SteerVelMethod::flow;
  SteerBedMethod steer_bed_method = SteerBedMethod::flow;
  SteerSmoothIters steer_smooth_iters;
  real flow_extrap_dist = 0.0f;    ///< flow-to-wave extrapolation distance, m
  bool flow_extrap_given = false;  ///< given on a card; else worked out with the coefficients
  real wave_extrap_dist = 0.0f;    ///< wave-to-flow extrapolation distance, m
  bool wave_extrap_given = false;  ///< given on a card; else worked out with the coefficients
  real steer_interval = -1.0f;   ///< s; -1 unset
  bool steer_time_interp = true; ///< linear interpolation of the wave fields in time
  real steer_diss_threshold = 0.001f;  ///< breaking threshold of the dissipation
  std::string steer_sim_file;  ///< wave simulation file name without folder: name + ".sim"
  std::string steer_sim_name;  ///< the same without extension
  std::string steer_sim_path;  ///< folder of the simulation file with its final separator
  /// Dataset paths inside grid_file, indexed by WaveDataset.
  std::array<std::string, 5> steer_wave_datasets{};

  /// The wave model run of a coupled run; empty: wave_model_run. Tests put a fake here.
  std::function<void(Model&)> wave_run;

  // Wave grid on the flow side, set up after the first wave run of a coupled run.
  std::string steer_f2w_file;  ///< flow_path + "Intpcoef_flwav.bin"
  std::string steer_w2f_file;  ///< steer_sim_path + "Intpcoef_wavfl.bin"
  /// wave_ni x wave_nj cells, origin, angle (deg); centres wg_xc, wg_yc and widths wg_dx,
  /// wg_dy (m, in the wave grid's frame), freed by steer_free_wave_arrays.
  WaveGridGeom wg;
  /// Wave-grid fields (i, j), i = 1..wave_ni, j = 1..wave_nj, in the wave grid's axes.
  Array2<real> wg_whgt, wg_wper, wg_wunitx, wg_wunity, wg_wavestrx, wg_wavestry, wg_wavediss,
      wg_wbrkind;
  Array2<real> wg_dep;    ///< still-water depth from the flow bed, m (positive down)
  Array2<real> wg_dep0;   ///< the wave model's own depth at set-up, m
  Array2<real> wg_depth;  ///< total depth wg_dep + wg_wse, 1e-5 m at dry wave cells
  Array2<real> wg_wse;    ///< water level sent to the wave grid, m
  Array2<real> wg_ucur, wg_vcur;  ///< current in the wave grid's axes, m/s
  Array2<real> wg_cover;  ///< coverage weight of the last transfer (scratch)
  FlowToWaveCoefs f2w;    ///< flow-to-wave coefficients (f2w_index, f2w_weight)
  /// Spacings of the wave grid (1-based): between the neighbours of a column (row) and to
  /// the next column (row), m. Built by roller_init.
  Array1<real> wg_dxc, wg_dyc, wg_dxf, wg_dyf;
  CellField<real> steer_scratch;  ///< flow-cell scratch of the transfer (ncells_total)
  real steer_tide_flow = 0.0f;    ///< tide level at the flow time, m
  real steer_tide_wave = 0.0f;    ///< tide level at the next wave time, m
  real wave_time_prev = 0.0f;     ///< s, time of the _prev wave fields (start of the interval)
  real wave_time_next = 0.0f;     ///< s, time of the _next wave fields (end of the interval)
  /// Wave-grid work fields of the corrections and smoothing (wave_ni x wave_nj), and the
  /// mask of ones of the wave-to-flow transfers; sized once with the wave grid.
  Array2<real> wg_work1, wg_work2, wg_work3;
  Array2<int> wg_ones;
};

}  // namespace qel
