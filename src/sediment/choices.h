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

/// Ways of giving a bed layer's initial thickness.
inline constexpr std::array<ChoiceRow<LayerThickness>, 4> layer_thickness_inputs = {{
    {LayerThickness::none, {"NONE"}, "NONE"},
    {LayerThickness::constant, {"CONSTANT"}, "CONSTANT"},
    {LayerThickness::layer_thickness, {"LAYER_THICKNESS"}, "LAYER_THICKNESS"},
    {LayerThickness::layer_dataset, {"LAYER_DATASET"}, "LAYER_DATASET"},
}};
/// BED_LAYER_THICKNESS_INPUT: whole words; another word is passed over.
inline constexpr ChoiceCard layer_thickness_card = choice_card(layer_thickness_inputs, 0, ChoiceOther::keep);

/// A way of giving a bed layer's composition, with the percentile diameters it reads as
/// datasets (0: none) and whether the summary gives the layer's grain-size statistics.
struct LayerCompositionRow : ChoiceRow<LayerComposition> {
  std::array<int, 3> percentiles{};
  bool stats = true;
};
inline constexpr std::array<LayerCompositionRow, 7> layer_composition_inputs = {{
    {{LayerComposition::none, {"NONE"}, "NONE"}, {}, false},
    {{LayerComposition::d50_sigma, {"D50_SIGMA"}, "D50_SIGMA"}, {50}},
    {{LayerComposition::d16_d50_d84, {"D16_D50_D84"}, "D16_D50_D84"}, {16, 50, 84}},
    {{LayerComposition::d35_d50_d90, {"D35_D50_D90"}, "D35_D50_D90"}, {35, 50, 90}},
    {{LayerComposition::size_class_fractions, {"SIZE_CLASS_FRACTIONS"}, "SIZE_CLASS_FRACTIONS"}, {}, false},
    {{LayerComposition::fractions_dataset, {"FRACTIONS_DATASET"}, "FRACTIONS_DATASET"}, {}, false},
    {{LayerComposition::percentiles, {"PERCENTILES"}, "PERCENTILES"}},
}};
/// BED_COMPOSITION_INPUT and the COMPOSITION card of a bed-layer block: the first three
/// letters count; another word is passed over.
inline constexpr ChoiceCard layer_composition_card = choice_card(layer_composition_inputs, 3, ChoiceOther::keep);

/// Fall-velocity formulas of a size class (or a given velocity).
inline constexpr std::array<ChoiceRow<FallVelocity>, 3> fall_velocities = {{
    {FallVelocity::given, {}, "GIVEN"},
    {FallVelocity::soulsby, {"SOULSBY"}, "SOULSBY"},
    {FallVelocity::wu_wang, {"WU"}, "WU"},
}};
/// SEDIMENT_FALL_VELOCITY_FORMULA, and a formula in place of the size-class block's
/// FALL_VELOCITY: the first two letters count; another word is passed over.
inline constexpr ChoiceCard fall_velocity_card = choice_card(fall_velocities, 2, ChoiceOther::keep);
/// FALL_VELOCITY_FORMULA of a size-class block: another word takes Soulsby's, with a warning.
inline constexpr ChoiceCard fall_formula_block_card =
    choice_card(fall_velocities, 2, ChoiceOther::take, FallVelocity::soulsby);

/// Incipient motion of a size class: given, or by a formula.
inline constexpr std::array<ChoiceRow<CriticalShear>, 4> critical_shears = {{
    {CriticalShear::shields, {}, "SHIELDS"},
    {CriticalShear::stress, {}, "STRESS"},
    {CriticalShear::soulsby, {"SOULSBY"}, "SOULSBY"},
    {CriticalShear::wu, {"WU"}, "WU"},
}};
/// A formula in place of the stress of a size-class block's CRITICAL_SHEAR_STRESS: the
/// first two letters count; another word is the stress.
inline constexpr ChoiceCard critical_shear_card = choice_card(critical_shears, 2, ChoiceOther::keep);
/// CRITICAL_SHEAR_FORMULA of a size-class block: another word takes Soulsby's, with a warning.
inline constexpr ChoiceCard shear_formula_block_card =
    choice_card(critical_shears, 2, ChoiceOther::take, CriticalShear::soulsby);

}  // namespace qel
