// Bottom and wall friction: settings and the per-cell drag state.
#pragma once

#include "run/types.h"

namespace qel {

struct FricRecord {
  CellField<real> cfrict;  ///< bottom drag coefficient per cell
  CellField<real> uelwc;   ///< current-plus-wave velocity of the quadratic friction, m/s
};

}  // namespace qel
