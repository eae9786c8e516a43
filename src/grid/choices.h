// The grid module's choice settings, one row per value: the words a projection block
// takes, the name printed back, and what each value brings with it.
#pragma once

#include <array>
#include <numbers>

#include "core/choice.h"
#include "records/grid.h"

namespace qel {

/// A horizontal unit and the factors that carry a coordinate in it to the unit the
/// conversions work in: degrees for a geographic system, metres for a projected one. A
/// unit of the other kind (a geographic record left in METERS) is taken as already right.
struct HorizUnitsRow : ChoiceRow<HorizUnits> {
  double to_degrees = 1.0;
  double to_metres = 1.0;
};
inline constexpr std::array<HorizUnitsRow, 7> horiz_units = {{
    {{HorizUnits::radians, {"RADIANS"}, "RADIANS"}, 180.0 / std::numbers::pi},
    {{HorizUnits::feet, {"FEET"}, "FEET"}, 1.0, 1200.0 / 3937.0},  // the US survey foot
    {{HorizUnits::meters, {"METERS"}, "METERS"}},
    {{HorizUnits::seconds, {"SECONDS"}, "SECONDS"}, 1.0 / 3600.0},
    {{HorizUnits::degrees, {"DEGREES"}, "DEGREES"}},
    {{HorizUnits::us_feet, {}, "US_FEET"}},
    {{HorizUnits::intl_feet, {}, "INTL_FEET"}},
}};
/// The units line of a horizontal projection block: whole words (of the value's first
/// 15 characters); another word leaves the units as they were.
inline constexpr ChoiceCard horiz_units_card = choice_card(horiz_units, 0, ChoiceOther::keep);

}  // namespace qel
