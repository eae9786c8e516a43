// The wave model's context over a whole model: the one place that knows which fields of
// the model the wave model reads.
#pragma once

#include "records/model.h"
#include "wavemodel/context.h"

namespace qel {

/// The wave model's record, the diagnostics, and the steering, output and flow values it
/// reads, as references into m.
inline WaveContext wave_context(Model& m) {
  return {m.wavemodel,         m.diag,          m.run.run_mode,            m.steer.steer_count,
          m.steer.steer_interval, m.steer.steer_sim_path, m.steer.steer_sim_file, m.steer.steer_bed_method,
          m.out.output_reftime, m.out.coldstart, m.hydro.time.time};
}

}  // namespace qel
