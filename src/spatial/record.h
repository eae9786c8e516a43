// Interpolation weights between cells, faces and nodes.
#pragma once

#include "run/types.h"

namespace qel {

struct InterpRecord {};

}  // namespace qel
