// The run modes: what a run computes, by the numbers users know them by.
#pragma once

namespace qel {

/// What a run computes. The integer values are the run modes as users know them.
enum class RunMode : int {
  wave_alone = 1,      ///< the wave model alone
  flow_alone = 2,      ///< the flow model alone
  wave_inline = 3,     ///< the flow model with the wave model run in line
  wave_datasets = 4,   ///< the flow model with wave fields read from datasets
  constant_waves = 5,  ///< the flow model with constant waves
};

/// Every mode from wave_inline on carries waves on the flow grid.
constexpr bool has_waves(RunMode mode) {
  return static_cast<int>(mode) >= static_cast<int>(RunMode::wave_inline);
}

/// Every mode but the wave model alone runs the flow model.
constexpr bool runs_flow(RunMode mode) { return mode != RunMode::wave_alone; }

}  // namespace qel
