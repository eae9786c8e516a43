// The boundary module's choice settings, one row per value: the card words, the summary
// label and what each choice brings with it (the unit factor of a discharge, the parent
// points of a nested cell).
#pragma once

#include <array>

#include "core/choice.h"
#include "core/types.h"
#include "records/boundary.h"

namespace qel {

/// Where a flux string's discharge comes from (the card that gives it chooses); the label is
/// the summary's heading. A curve or rating curve is read from a data file, the string's
/// boundary ID file when the card names none.
struct BndFluxInputRow : ChoiceRow<BndFluxInput> {
  bool data_file = false;
};
inline constexpr std::array<BndFluxInputRow, 3> bnd_flux_inputs = {{
    {{BndFluxInput::constant, {}, "Flux Value:"}, false},
    {{BndFluxInput::curve, {}, "Flux Time Series:"}, true},
    {{BndFluxInput::rating, {}, "Stage-Flux Curve:"}, true},
}};

inline const BndFluxInputRow& bnd_flux_input_row(BndFluxInput v) { return *choice_row(bnd_flux_inputs, v); }

/// Cubic feet to cubic metres.
inline constexpr real kBndFt3ToM3 = 0.02831684798f;

/// A discharge unit: its factor to m^3/s and whether the values are given for each cell (the
/// string's discharge is then the value times its cells).
struct BndFluxUnitsRow : ChoiceRow<BndFluxUnits> {
  real to_m3s = 1.0f;
  bool per_cell = false;
};
inline constexpr std::array<BndFluxUnitsRow, 4> bnd_flux_units = {{
    {{BndFluxUnits::m3s_cell, {"m^3/s/cell", "m^3/sec/cell", "CUBIC_METERS_PER_SECOND_PER_CELL"}, "m^3/s/cell"},
     1.0f,
     true},
    {{BndFluxUnits::m3s,
      {"m^3/s", "m^3/s/boundary", "m^3/sec", "m^3/sec/boundary", "CUBIC_METERS_PER_SECOND_PER_BOUNDARY"},
      "m^3/s/boundary"},
     1.0f,
     false},
    {{BndFluxUnits::ft3s,
      {"ft^3/s", "ft^3/sec", "ft^3/s/boundary", "ft^3/sec/boundary", "CUBIC_FEET_PER_SECOND_PER_BOUNDARY"},
      "ft^3/s/boundary"},
     kBndFt3ToM3,
     false},
    {{BndFluxUnits::ft3s_cell, {"ft^3/s/cell", "ft^3/sec/cell", "CUBIC_FEET_PER_SECOND_PER_CELL"}, "ft^3/s/cell"},
     kBndFt3ToM3,
     true},
}};
/// FLUX_UNITS (and the unit word of FLUX_CONSTANT): whole words, case as written; another
/// word stops the run.
inline constexpr ChoiceCard bnd_flux_units_card = choice_card(bnd_flux_units, 0, ChoiceOther::stop);

inline const BndFluxUnitsRow& bnd_flux_units_row(BndFluxUnits v) { return *choice_row(bnd_flux_units, v); }

/// The factor that turns discharges of unit `u` into m^3/s for a whole string of `ncells`.
inline real bnd_flux_units_factor(const BndFluxUnitsRow& u, int ncells) {
  return u.per_cell ? u.to_m3s * static_cast<real>(ncells) : u.to_m3s;
}

/// Interpolation in time of a single water-level curve.
inline constexpr std::array<ChoiceRow<BndInterpMethod>, 2> bnd_interp_methods = {{
    {BndInterpMethod::polynomial, {"PIECEWISE_POLYNOMIAL", "PWP"}, "PIECEWISE_POLYNOMIAL"},
    {BndInterpMethod::cubic_spline, {"CUBIC_SPLINE", "CS"}, "CUBIC_SPLINE"},
}};
/// INTERPOLATION_METHOD: whole words; another word takes the piecewise polynomial.
inline constexpr ChoiceCard bnd_interp_method_card =
    choice_card(bnd_interp_methods, 0, ChoiceOther::take, BndInterpMethod::polynomial);

/// What sums the levels (and velocities) of a string, by the word of WSE_CONSTITUENTS or
/// VEL_CONSTITUENTS: the kind of string it makes and, for constituent sums, whether they are
/// tidal (with nodal factors and equilibrium arguments) or harmonic. Only the database has a
/// velocity word.
enum class BndConstituentKind { tidal, harmonic, database };
struct BndConstituentRow : ChoiceRow<BndConstituentKind> {
  BndKind kind = BndKind::tidal;
  bool tidal = false;
  ChoiceWords vel_words{};
};
inline constexpr std::array<BndConstituentRow, 3> bnd_constituent_kinds = {{
    {{BndConstituentKind::tidal, {"TIDAL_CONSTITUENTS", "TIDAL"}, "TIDAL_CONSTITUENTS"}, BndKind::tidal, true},
    {{BndConstituentKind::harmonic, {"HARMONIC_CONSTITUENTS", "HARMONIC"}, "HARMONIC_CONSTITUENTS"},
     BndKind::tidal,
     false},
    {{BndConstituentKind::database, {"TIDAL_DATABASE"}, "TIDAL_DATABASE"},
     BndKind::tdb_wse,
     false,
     {"TIDAL_DATABASE"}},
}};
/// WSE_CONSTITUENTS: whole words; another word stops the run.
inline constexpr ChoiceCard bnd_wse_constituents_card = choice_card(bnd_constituent_kinds);
/// VEL_CONSTITUENTS: the velocity word, whole; another word stops the run.
inline constexpr ChoiceCard bnd_vel_constituents_card =
    choice_card(bnd_constituent_kinds, 0, ChoiceOther::stop, BndConstituentKind{}, &BndConstituentRow::vel_words);

/// What a boundary ID entry lists, by the card of a boundary block that names the string.
inline constexpr std::array<ChoiceRow<BndStrType>, 2> bnd_str_types = {{
    {BndStrType::cells, {"CELLSTRING"}, "CELLSTRING"},
    {BndStrType::nodes, {"NODESTRING"}, "NODESTRING"},
}};
inline constexpr ChoiceCard bnd_str_type_card = choice_card(bnd_str_types);

/// A parent simulation, and the parent points each nested cell interpolates from: the four
/// cells around it in a flow-model parent, the three nodes of its triangle in an ADCIRC mesh.
struct BndParentKindRow : ChoiceRow<BndParentKind> {
  int coef_n = 0;
};
inline constexpr std::array<BndParentKindRow, 2> bnd_parent_kinds = {{
    {{BndParentKind::flow, {}, "QEL-Flow"}, 4},
    {{BndParentKind::adcirc, {}, "ADCIRC"}, 3},
}};

inline const BndParentKindRow& bnd_parent_kind_row(BndParentKind v) { return *choice_row(bnd_parent_kinds, v); }

}  // namespace qel
