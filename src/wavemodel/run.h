// The spectral wave model's run routine, called once per wave run.
#pragma once

namespace qel {

struct Model;

/// Runs the wave model once on m.steer.steer_sim_path + steer_sim_file (reads
/// steer_interval, the flow time and coldstart). Placeholder: does nothing yet.
void wave_model_run(Model& m);

}  // namespace qel
