// The spectral wave model's run routine: the one entry of the wave model.
#pragma once

namespace qel {

struct WaveContext;

/// Runs the wave model. Run mode 1: the start-up, then every incident spectrum of the
/// spectrum file. Run mode 3: the start-up at the first steering cycle, then one spectrum
/// per call. The simulation file is the context's steer_sim_path + steer_sim_file; files of the
/// working folder (std.dat, struct.dat, block.dat) are looked for in
/// m.wavemodel.work_dir. Bad input stops the run (RunStop).
void wave_model_run(const WaveContext& m);

}  // namespace qel
