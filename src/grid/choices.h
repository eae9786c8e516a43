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

/// The horizontal datums; a projection block's datum line takes the name, whole.
inline constexpr std::array<ChoiceRow<HorizDatum>, 3> horiz_datums = {{
    {HorizDatum::nad27, {"NAD27"}, "NAD27"},
    {HorizDatum::nad83, {"NAD83"}, "NAD83"},
    {HorizDatum::local, {"LOCAL"}, "LOCAL"},
}};
/// The datum line of a horizontal projection block: whole words; another word leaves the
/// datum as it was.
inline constexpr ChoiceCard horiz_datum_card = choice_card(horiz_datums, 0, ChoiceOther::keep);

/// The horizontal coordinate systems; a projection block's system line takes the name, whole.
inline constexpr std::array<ChoiceRow<HorizSystem>, 23> horiz_systems = {{
    {HorizSystem::geographic, {"GEOGRAPHIC"}, "GEOGRAPHIC"},
    {HorizSystem::utm, {"UTM"}, "UTM"},
    {HorizSystem::state_plane, {"STATE_PLANE"}, "STATE_PLANE"},
    {HorizSystem::albers_conical_equal_area, {"ALBERS_CONICAL_EQUAL-AREA"}, "ALBERS_CONICAL_EQUAL-AREA"},
    {HorizSystem::lambert_conformal_conic, {"LAMBERT_CONFORMAL_CONIC"}, "LAMBERT_CONFORMAL_CONIC"},
    {HorizSystem::mercator, {"MERCATOR"}, "MERCATOR"},
    {HorizSystem::polar_stereographic, {"POLAR_STEREOGRAPHIC"}, "POLAR_STEREOGRAPHIC"},
    {HorizSystem::polyconic, {"POLYCONIC"}, "POLYCONIC"},
    {HorizSystem::equidistant_conic, {"EQUIDISTANT_CONIC"}, "EQUIDISTANT_CONIC"},
    {HorizSystem::transverse_mercator, {"TRANSVERSE_MERCATOR"}, "TRANSVERSE_MERCATOR"},
    {HorizSystem::stereographic, {"STEREOGRAPHIC"}, "STEREOGRAPHIC"},
    {HorizSystem::lambert_azimuthal_equal_area, {"LAMBERT_AZIMUTHAL_EQUAL-AREA"}, "LAMBERT_AZIMUTHAL_EQUAL-AREA"},
    {HorizSystem::azimuthal_equidistant, {"AZIMUTHAL_EQUIDISTANT"}, "AZIMUTHAL_EQUIDISTANT"},
    {HorizSystem::gnomonic, {"GNOMONIC"}, "GNOMONIC"},
    {HorizSystem::orthographic, {"ORTHOGRAPHIC"}, "ORTHOGRAPHIC"},
    {HorizSystem::general_vertical_near_side_perspective, {"GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE"}, "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE"},
    {HorizSystem::sinusoidal, {"SINUSOIDAL"}, "SINUSOIDAL"},
    {HorizSystem::equirectangular, {"EQUIRECTANGULAR"}, "EQUIRECTANGULAR"},
    {HorizSystem::miller_cylindrical, {"MILLER_CYLINDRICAL"}, "MILLER_CYLINDRICAL"},
    {HorizSystem::van_der_grinten_i, {"VAN_DER_GRINTEN_I"}, "VAN_DER_GRINTEN_I"},
    {HorizSystem::oblique_mercator, {"OBLIQUE_MERCATOR"}, "OBLIQUE_MERCATOR"},
    {HorizSystem::space_oblique_mercator, {"SPACE_OBLIQUE_MERCATOR"}, "SPACE_OBLIQUE_MERCATOR"},
    {HorizSystem::local, {"LOCAL"}, "LOCAL"},
}};
/// The system line of a horizontal projection block: whole words; another word leaves the
/// system as it was.
inline constexpr ChoiceCard horiz_system_card = choice_card(horiz_systems, 0, ChoiceOther::keep);

/// True for the systems with zones (UTM zones, state plane zones), which name their zone
/// wherever a projection is printed.
constexpr bool horiz_system_zoned(HorizSystem s) { return s == HorizSystem::utm || s == HorizSystem::state_plane; }

}  // namespace qel
