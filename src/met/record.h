// Wind and atmospheric-pressure forcing.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct MetRecord {
  bool wind_on = false;
  bool press_on = false;
  bool wind_curve_on = false;  ///< wind from speed and direction curves
  bool wind_field_on = false;  ///< wind fields from meteorological files
  bool pres_field_on = false;  ///< pressure fields from meteorological files
  real tauwindx_curve = 0.0f;  ///< wind stress of the curves at the current time, x (spatially constant)
  real tauwindy_curve = 0.0f;  ///< the same, y
  CellField<real> tauwindx, tauwindy;  ///< wind stress per cell (wind fields and stations only)
  CellField<real> pressatm;            ///< atmospheric pressure per cell (pressure fields only)
};

}  // namespace qel
