// Projection records and a quiet model for the projection conversion tests.
#pragma once

#include <sstream>

#include "records/grid.h"
#include "records/model.h"
#include "console_model.h"

namespace qel::projtest {

inline ProjRecord rec(HorizDatum hdatum, HorizSystem hsystem, int hzone, HorizUnits hunits) {
  ProjRecord p;
  p.hdatum = hdatum;
  p.hsystem = hsystem;
  p.hzone = hzone;
  p.hunits = hunits;
  return p;
}

inline constexpr HorizDatum kNad27 = HorizDatum::nad27, kNad83 = HorizDatum::nad83, kLocal = HorizDatum::local;
inline constexpr HorizSystem kGeo = HorizSystem::geographic, kUtm = HorizSystem::utm, kSpcs = HorizSystem::state_plane,
                              kMercator = HorizSystem::mercator, kLocalSystem = HorizSystem::local;
inline constexpr HorizUnits kRadians = HorizUnits::radians, kFeet = HorizUnits::feet, kMeters = HorizUnits::meters,
                             kSeconds = HorizUnits::seconds, kDegrees = HorizUnits::degrees;

/// A model whose console writes to `out` and answers an error's key press.
struct ConvModel : testsupport::ConsoleModel {
  ConvModel() : ConsoleModel("\n") {}
};

}  // namespace qel::projtest
