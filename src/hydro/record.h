// Hydrodynamic settings, flow state and simulation time.
#pragma once

#include "run/types.h"

namespace qel {

struct HydroRecord {};

}  // namespace qel
