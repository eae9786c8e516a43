// Linear-solver settings and work space; derivative-scheme settings and operators.
#pragma once

#include "run/types.h"

namespace qel {

struct SolverRecord {};

}  // namespace qel
