// Hydraulic structures: tide gates, weirs, culverts and rubble mounds.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct StructRecord {
  int ntidegate = 0;
  int nweir = 0;
  int nculvert = 0;
  int nrubmound = 0;
};

}  // namespace qel
