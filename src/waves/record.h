// Waves on the flow grid: constant waves and the surface roller.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct WaveRecord {
  bool roller_on = false;
  bool roller_flux_on = false;   ///< roller mass flux (ROLLER_MASS_FLUX cards of the hydrodynamic reader)
  bool const_waves = false;
  real const_height = 0.08f;     ///< m
  real const_period = 1.5f;      ///< s
  real const_direction = 0.0f;   ///< degrees

  // Wave fields on the flow grid, per cell 1..ncells_total (empty until waves are present).
  CellField<real> Whgt;      ///< wave height, m
  CellField<real> Wper;      ///< wave period, s
  CellField<real> Wang;      ///< mean wave direction, degrees
  CellField<real> Wlen;      ///< wave length, m
  CellField<real> wunitx, wunity;      ///< unit vector of the mean wave direction
  CellField<real> wavestrx, wavestry;  ///< wave forcing, m^2/s^2
  CellField<real> wavediss;  ///< wave dissipation
  CellField<int> wbrkind;    ///< breaking index
  CellField<real> Worb, Worbrep;       ///< bottom orbital and representative orbital velocity, m/s
};

}  // namespace qel
