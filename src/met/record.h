// Wind and atmospheric-pressure forcing.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct MetRecord {
  bool wind_on = false;
  bool press_on = false;
};

}  // namespace qel
