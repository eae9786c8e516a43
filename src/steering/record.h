// Wave-flow steering state: run mode, steering interval, transfer methods, smoothing
// counts, extrapolation distances, the wave simulation file and the wave dataset paths.
#pragma once

#include <array>
#include <string>

#include "core/types.h"

namespace qel {

/// Smoothing passes of the wave fields brought back to the flow grid (each 0..10).
struct SteerSmoothIters {
  int stresses = 1;
  int breaking = 3;
  int dissipation = 3;
  int period = 4;
};

/// Entries of steer_wave_datasets (the order of the wave dataset cards).
enum class WaveDataset : int { rstress = 0, height = 1, period = 2, direction = 3, dissipation = 4 };

struct SteerRecord {
  /// 1 wave model alone, 2 flow alone, 3 flow with the wave model in line, 4 flow with
  /// wave datasets, 5 flow with constant waves; 3 or more: waves are present.
  int run_mode = 3;
  bool steer_on = false;    ///< wave-flow steering active
  int steer_count = 0;      ///< steering cycles so far
  int steer_wse_method = 3; ///< water level sent to the wave grid, 0..3 (arguments are not clamped)
  int steer_vel_method = 1; ///< current sent to the wave grid, 0..1
  int steer_bed_method = 1; ///< bed sent to the wave grid, 0..2
  SteerSmoothIters steer_smooth_iters;
  real flow_extrap_dist = 0.0f;  ///< flow-to-wave extrapolation distance, m
  int flow_extrap_flag = 2;      ///< 2 no distance given (computed later), 1 given on a card
  real wave_extrap_dist = 0.0f;  ///< wave-to-flow extrapolation distance, m
  int wave_extrap_flag = 2;      ///< 2 no distance given, 1 given on a card
  real steer_interval = -1.0f;   ///< s; -1 unset
  bool steer_time_interp = true; ///< linear interpolation of the wave fields in time
  real steer_diss_threshold = 0.001f;  ///< breaking threshold of the dissipation
  std::string steer_sim_file;  ///< wave simulation file name without folder: name + ".sim"
  std::string steer_sim_name;  ///< the same without extension
  std::string steer_sim_path;  ///< folder of the simulation file with its final separator
  /// Dataset paths inside grid_file, indexed by WaveDataset.
  std::array<std::string, 5> steer_wave_datasets{};
};

}  // namespace qel
