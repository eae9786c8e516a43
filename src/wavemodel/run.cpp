// The spectral wave model's run routine (placeholder until the wave model is built).
#include "wavemodel/run.h"

namespace qel {

void wave_model_run(Model& m) { (void)m; }

}  // namespace qel
