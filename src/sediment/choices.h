// The sediment module's choice settings, one row per value: the card words, the summary
// label and what each choice brings with it (default coefficients, the capacity routine).
#pragma once

#include "core/choice.h"
#include "records/sediment.h"
#include "sediment/sedcap.h"
#include "sediment/transport.h"

namespace qel {

/// A transport-capacity formula: its default hiding coefficient, whether it reads the
/// critical Shields parameter of each class, whether the suspended-load mixing comes from
/// the eddy viscosity (LUND-VOKA works out its own), and its capacity routine.
struct TransportFormulaRow : ChoiceRow<TransportFormula> {
  real hiding_coef = 1.0f;
  bool shields = false;
  bool eddy_mixing = true;
  void (*capacity)(SedRecord&, const SedContext&) = nullptr;
};
inline constexpr std::array<TransportFormulaRow, 5> transport_formulas = {{
    {{TransportFormula::lund_voka, {"LUND-VOKA"}, "LUND-VOKA"}, 1.0f, true, false, sedcap_lund},
    {{TransportFormula::van_rijn, {"VAN_RIJN"}, "VAN_RIJN"}, 0.3f, false, true, sedcap_vanrijn},
    {{TransportFormula::watanabe, {"WATANABE"}, "WATANABE"}, 0.5f, true, true, sedcap_watanabe},
    {{TransportFormula::soulsby, {"SOULSBY"}, "SOULSBY"}, 0.3f, false, true, sedcap_soulsby},
    {{TransportFormula::wu, {"WU"}, "WU"}, 0.6f, false, true, sedcap_wu},
}};
/// NET_TRANSPORT_CAPACITY: the first two letters count; another word is passed over.
inline constexpr ChoiceCard transport_formula_card = choice_card(transport_formulas, 2, ChoiceOther::keep);

/// The row of the run's transport formula.
inline const TransportFormulaRow& transport_formula_row(const SedRecord& s) {
  return *choice_row(transport_formulas, s.transport_formula);
}

/// A word of SED_TRAN_FORMULATION: the transport model it chooses and the capacity formula
/// it brings (WATANABE and LUND_VOKA are the Exner model with a formula of their own; none
/// keeps the formula); A-D is known and refused.
struct SedFormulationRow : ChoiceRow<SedFormulation> {
  TransportFormula formula{};
  bool refused = false;
};
inline constexpr std::array<SedFormulationRow, 5> sed_formulations = {{
    {{SedFormulation::net, {"NET"}, "NET"}},
    {{SedFormulation::advection_diffusion, {"A-D"}, "A-D"}, TransportFormula{}, true},
    {{SedFormulation::exner, {"EXNER"}, "EXNER"}},
    {{SedFormulation::exner, {"WATANABE"}, "EXNER"}, TransportFormula::watanabe},
    {{SedFormulation::exner, {"LUND_VOKA"}, "EXNER"}, TransportFormula::van_rijn},
}};
/// SED_TRAN_FORMULATION: the first three letters count; another word is passed over.
inline constexpr ChoiceCard sed_formulation_card = choice_card(sed_formulations, 3, ChoiceOther::keep);

/// A hiding and exposure formula, and whether it reads the hiding coefficient.
struct HidingFormulaRow : ChoiceRow<HidingFormula> {
  bool coef = false;
};
inline constexpr std::array<HidingFormulaRow, 6> hiding_formulas = {{
    {{HidingFormula::none, {}, "NONE"}},
    {{HidingFormula::egiazaroff, {"EG"}, "EGIAZAROFF"}},
    {{HidingFormula::parker, {"PA"}, "PARKER"}, true},
    {{HidingFormula::wu, {"WU"}, "WU"}, true},
    {{HidingFormula::ashida_michiue, {}, "ASHIDA_MICHIUE"}},
    {{HidingFormula::hayashi, {}, "HAYASHI"}},
}};
/// HIDING_EXPOSURE_FORMULA: a word beginning EG, PA or WU; another word takes none, with a warning.
inline constexpr ChoiceCard hiding_formula_card =
    choice_card(hiding_formulas, kChoiceHead, ChoiceOther::take, HidingFormula::none);

/// The total-load correction factor: constant, or from a concentration profile's table.
inline constexpr std::array<ChoiceRow<BtkMethod>, 3> btk_methods = {{
    {BtkMethod::constant, {}, "CONSTANT"},
    {BtkMethod::exponential, {}, "EXPONENTIAL"},
    {BtkMethod::rouse, {}, "ROUSE"},
}};

/// A concentration profile and the correction-factor table it builds.
struct ConcProfileRow : ChoiceRow<ConcProfile> {
  BtkMethod btk = BtkMethod::exponential;
};
inline constexpr std::array<ConcProfileRow, 4> conc_profiles = {{
    {{ConcProfile::exponential, {"EXPONENTIAL"}, "EXPONENTIAL"}, BtkMethod::exponential},
    {{ConcProfile::rouse, {"ROUSE"}, "ROUSE"}, BtkMethod::rouse},
    {{ConcProfile::lund_voka, {"LUND-VOKA"}, "LUND-VOKA"}, BtkMethod::exponential},
    {{ConcProfile::van_rijn, {"VAN_RIJN"}, "VAN_RIJN"}, BtkMethod::rouse},
}};
/// CONCENTRATION_PROFILE: the first three letters count; another word takes the exponential one.
inline constexpr ChoiceCard conc_profile_card =
    choice_card(conc_profiles, 3, ChoiceOther::take, ConcProfile::exponential);

/// Bed-slope corrections of the transport.
inline constexpr std::array<ChoiceRow<BedslopeFormula>, 4> bedslope_formulas = {{
    {BedslopeFormula::none, {}, "NONE"},
    {BedslopeFormula::dey, {"DEY"}, "DEY"},
    {BedslopeFormula::bailard, {"BA"}, "BAILARD"},
    {BedslopeFormula::wu, {"WU"}, "WU"},
}};
/// BEDSLOPE_TRANSPORT_FORMULATION: a word beginning DEY, BA or WU; another word is passed over.
inline constexpr ChoiceCard bedslope_formula_card = choice_card(bedslope_formulas, kChoiceHead, ChoiceOther::keep);

/// Sediment at inflow boundaries; CLEAR_WATER is the capacity with no load (factor 0).
struct SedInflowRow : ChoiceRow<SedInflow> {
  bool clear = false;
};
inline constexpr std::array<SedInflowRow, 3> sed_inflows = {{
    {{SedInflow::capacity, {"CAPACITY"}, "CAPACITY"}},
    {{SedInflow::capacity, {"CLEAR_WATER"}, "CAPACITY"}, true},
    {{SedInflow::inflow_rate, {"INFLOW_RATE"}, "INFLOW_RATE"}},
}};
/// SEDIMENT_INFLOW_BC: whole words; another word is passed over.
inline constexpr ChoiceCard sed_inflow_card = choice_card(sed_inflows, 0, ChoiceOther::keep);

/// A total-load adaptation method; combined methods work from the bed-load and
/// suspended-load lengths of every cell.
struct AdaptTotalRow : ChoiceRow<AdaptTotal> {
  bool combined = false;
};
inline constexpr std::array<AdaptTotalRow, 6> adapt_totals = {{
    {{AdaptTotal::constant_length, {"CONSTANT_LENGTH"}, "CONSTANT_LENGTH"}},
    {{AdaptTotal::constant_time, {"CONSTANT_TIME"}, "CONSTANT_TIME"}},
    {{AdaptTotal::spatial_length, {"SPATIAL_LENGTH"}, "SPATIAL_LENGTH"}},
    {{AdaptTotal::constant_eros_depo_length, {"CONSTANT_EROS_DEPO_LENGTH"}, "CONSTANT_EROS_DEPO_LENGTH"}},
    {{AdaptTotal::max_bed_susp_length, {"MAX_BED_SUSP_LENGTH"}, "MAX_BED_SUSP_LENGTH"}, true},
    {{AdaptTotal::wght_avg_bed_susp_length, {"WGHT_AVG_BED_SUSP_LENGTH"}, "WGHT_AVG_BED_SUSP_LENGTH"}, true},
}};
/// ADAPTATION_METHOD_TOTAL: whole words; another word is passed over.
inline constexpr ChoiceCard adapt_total_card = choice_card(adapt_totals, 0, ChoiceOther::keep);

/// Whether the run's total-load adaptation works from bed-load and suspended-load lengths.
inline bool adapt_combined(const SedRecord& s) { return choice_row(adapt_totals, s.adapt_method_total)->combined; }

/// A suspended-load adaptation method, with the number ADAPTATION_COEFF_SUSPENDED gives it
/// (0: none).
struct AdaptSuspRow : ChoiceRow<AdaptSusp> {
  int coef_number = 0;
};
inline constexpr std::array<AdaptSuspRow, 8> adapt_susps = {{
    {{AdaptSusp::constant_length, {"CONSTANT_LENGTH"}, "CONSTANT_LENGTH"}},
    {{AdaptSusp::constant_time, {"CONSTANT_TIME"}, "CONSTANT_TIME"}},
    {{AdaptSusp::constant_alpha, {"CONSTANT_ALPHA"}, "CONSTANT_ALPHA"}},
    {{AdaptSusp::constant_eros_depo_length, {"CONSTANT_EROS_DEPO_LENGTH"}, "CONSTANT_EROS_DEPO_LENGTH"}},
    {{AdaptSusp::armanini_disilvio, {"ARMANINI_DISILVIO"}, "ARMANINI_DISILVIO"}, 2},
    {{AdaptSusp::lin, {"LIN"}, "LIN"}, 1},
    {{AdaptSusp::gallappatti, {"GALLAPPATTI"}, "GALLAPPATTI"}},
    {{AdaptSusp::xbeach, {"XBEACH"}, "XBEACH"}},
}};
/// ADAPTATION_METHOD_SUSPENDED: whole words; another word is passed over.
inline constexpr ChoiceCard adapt_susp_card = choice_card(adapt_susps, 0, ChoiceOther::keep);

/// Bed-load adaptation methods.
inline constexpr std::array<ChoiceRow<AdaptBed>, 5> adapt_beds = {{
    {AdaptBed::constant_length, {"CONSTANT_LENGTH"}, "CONSTANT_LENGTH"},
    {AdaptBed::constant_time, {"CONSTANT_TIME"}, "CONSTANT_TIME"},
    {AdaptBed::spatial_length, {"SPATIAL_LENGTH"}, "SPATIAL_LENGTH"},
    {AdaptBed::constant_eros_depo_length, {"CONSTANT_EROS_DEPO_LENGTH"}, "CONSTANT_EROS_DEPO_LENGTH"},
    {AdaptBed::depth_dependant, {"DEPTH_DEPENDANT"}, "DEPTH_DEPENDANT"},
}};
/// ADAPTATION_METHOD_BED: whole words; another word is passed over.
inline constexpr ChoiceCard adapt_bed_card = choice_card(adapt_beds, 0, ChoiceOther::keep);

}  // namespace qel
