// Salinity transport settings and state.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct SalRecord {
  bool calc_salinity = false;  ///< CALC_SALINITY
  real sal_init = 35.0f;       ///< initial salinity, ppt
  CellField<real> sal;         ///< salinity per cell, ppt (allocated with salinity transport)
};

}  // namespace qel
