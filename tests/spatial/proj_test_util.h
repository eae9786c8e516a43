// Projection records and a quiet model for the projection conversion tests.
#pragma once

#include <sstream>

#include "records/grid.h"
#include "records/model.h"
#include "console_model.h"

namespace qel::projtest {

inline ProjRecord rec(int hdatum, int hsystem, int hzone, HorizUnits hunits) {
  ProjRecord p;
  p.hdatum = hdatum;
  p.hsystem = hsystem;
  p.hzone = hzone;
  p.hunits = hunits;
  return p;
}

inline constexpr int kNad27 = 0, kNad83 = 1, kLocal = 2;
inline constexpr int kGeo = 0, kUtm = 1, kSpcs = 2, kMercator = 5;
inline constexpr HorizUnits kRadians = HorizUnits::radians, kFeet = HorizUnits::feet, kMeters = HorizUnits::meters,
                             kSeconds = HorizUnits::seconds, kDegrees = HorizUnits::degrees;

/// A model whose console writes to `out` and answers an error's key press.
struct ConvModel : testsupport::ConsoleModel {
  ConvModel() : ConsoleModel("\n") {}
};

}  // namespace qel::projtest
