// Computational grid: counts, connectivity, geometry and projection.
#pragma once

#include "run/types.h"

namespace qel {

struct GridRecord {};

}  // namespace qel
