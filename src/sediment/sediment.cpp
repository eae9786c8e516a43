// The sediment step (transport not built yet: the bed and the concentrations stay).
#include "sediment/sediment.h"

#include "model/model.h"

namespace qel {

void sed_step(Model&) {}

}  // namespace qel
