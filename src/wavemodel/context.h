// The wave model's view of the rest of the model: its own record, the diagnostics, and
// the few steering, output and flow values a run hands it. Built by the caller that runs
// the wave model; the wave model's functions take it instead of the whole model.
#pragma once

#include <string>

#include "core/run_mode.h"
#include "core/types.h"

namespace qel {

struct DiagRecord;
struct WaveModelRecord;
enum class SteerBedMethod : int;  // records/steering.h

/// References into the model it was taken from (they follow its values): the wave
/// model writes its own record and the diagnostics and only reads the rest.
struct WaveContext {
  WaveModelRecord& wavemodel;
  DiagRecord& diag;
  const RunMode& run_mode;            ///< wave_alone, or wave_inline with the flow model
  const int& steer_count;             ///< steering cycles so far (1 at the first)
  const real& steer_interval;         ///< s between wave runs; 0: every flow step
  const std::string& steer_sim_path;  ///< folder of the simulation file, with its final separator
  const std::string& steer_sim_file;  ///< simulation file name without folder
  const SteerBedMethod& steer_bed_method;  ///< bed sent to the wave grid
  const dreal& output_reftime;        ///< reference time of the model-data files
  const bool& coldstart;              ///< the flow run starts from rest
  const real& flow_time;              ///< s since the start of the flow clock
};

}  // namespace qel
