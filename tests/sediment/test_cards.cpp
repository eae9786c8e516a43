// Sediment cards: settings, aliases and checks, size-class blocks, grain-size and size-class
// cards, percentile datasets, and the stops on bad cards.
#include <gtest/gtest.h>

#include <functional>

#include "sed_test_util.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

// One row of the settings table. The card text is read into a fresh model, then the check looks at
// the resulting record and at what the reading printed.
struct CardCase {
  const char* cards;
  std::function<void(const SedRecord&, const std::string& out)> check;
};

// A plain substring search, so an expected message can be a fragment and need not match the whole
// output. An empty fragment would match any output.
bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

// Rows are independent: each gets its own SedModel, so a setting can only come from the row's own
// cards or from the defaults. Rows with several cards test their order, since cards take effect
// from top to bottom.
TEST(SedCards, SettingsFromCards) {
  const std::vector<CardCase> cases = {
      {"", [](const SedRecord& s, const std::string&) {
         // With no cards the record holds the bare defaults, which the later rows are measured
         // against. No size class or layer exists until a card or block creates one.
         EXPECT_FALSE(s.sedtrans);
         EXPECT_EQ(s.sed_formulation, SedFormulation::net);
         EXPECT_EQ(s.transport_formula, TransportFormula::lund_voka);
         EXPECT_EQ(s.btk_method, BtkMethod::exponential);
         EXPECT_EQ(s.hiding_formula, HidingFormula::unset);
         EXPECT_EQ(s.sed_max_iter, -1);
         EXPECT_FLOAT_EQ(s.capacity_max, 200.0f);
         EXPECT_EQ(s.nsed, 0);
         EXPECT_EQ(s.nlay, 0);
       }},
      {"CALC_SEDIMENT_TRANSPORT ON\n", [](const SedRecord& s, const std::string&) { EXPECT_TRUE(s.sedtrans); }},
      {"SED_TRANS_FORMULATION LUND_VOKA\n", [](const SedRecord& s, const std::string&) {
         // A formula name on the formulation card selects the Exner formulation and a transport
         // formula along with it. LUND_VOKA ends as van_rijn here, while WATANABE in the next row
         // keeps its own formula.
         EXPECT_EQ(s.sed_formulation, SedFormulation::exner);
         EXPECT_EQ(s.transport_formula, TransportFormula::van_rijn);
       }},
      {"SED_TRAN_FORMULATION WATANABE\n", [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.sed_formulation, SedFormulation::exner);
         EXPECT_EQ(s.transport_formula, TransportFormula::watanabe);
       }},
      {"SED_TRANS_FORMULATION EXNER\nSED_TRANS_FORMULATION NET\n", [](const SedRecord& s, const std::string&) {
         // The later card wins, and NET brings its own formula too, so the pair ends the same as
         // with no cards at all.
         EXPECT_EQ(s.sed_formulation, SedFormulation::net);
         EXPECT_EQ(s.transport_formula, TransportFormula::lund_voka);
       }},
      {"SED_TRANS_FORMULATION XYZ\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.sed_formulation, SedFormulation::net); }},
      {"TRANSPORT_FORMULA SOULSBY\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.transport_formula, TransportFormula::soulsby); }},
      {"NET_TRANSPORT_CAPACITY WUxyz\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.transport_formula, TransportFormula::wu); }},
      {"MORPH_ACCEL_FACTOR 0\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.morfac, 0.0f); }},
      {"MORPH_ACCEL_FACTOR 1\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.morfac, 1.0f); }},
      {"MORPH_ACCEL_FACTOR 40\n", [](const SedRecord& s, const std::string& out) {
         // 40 is above the recommended 30 but is kept as given; the card only warns. The stops for
         // 0.5 and for 99999999 are tested in BadCardsStopTheRun.
         EXPECT_EQ(s.morfac, 40.0f);
         EXPECT_TRUE(has(out, "WARNING: Morphologic acceleration factor set above\n   the recommended upper limit of 30\n"));
       }},
      {"SEDIMENT_COREY_SHAPE_FACTOR 0.05\n", [](const SedRecord& s, const std::string& out) {
         // Here the value itself changes: 0.05 is raised to 0.1. The next row lowers 1.2 to 1.0,
         // so the stored factor stays within 0.1 to 1.0 in both cases.
         EXPECT_FLOAT_EQ(s.corey_shape, 0.1f);
         EXPECT_TRUE(has(out, "WARNING: Relatively small Corey shape factor specified\n  Corey Shape Factor: "));
       }},
      {"SEDIMENT_COREY_SHAPE_FACTOR 1.2\n", [](const SedRecord& s, const std::string& out) {
         EXPECT_FLOAT_EQ(s.corey_shape, 1.0f);
         EXPECT_TRUE(has(out, "WARNING: Corey shape factor cannot be greater than 1.0\n  Setting to 1.0\n"));
       }},
      {"SEDIMENT_POROSITY 0.2\n", [](const SedRecord& s, const std::string& out) {
         // Unlike the shape factor, a low porosity is stored unchanged and only draws a warning.
         EXPECT_FLOAT_EQ(s.porosity, 0.2f);
         EXPECT_TRUE(has(out, "WARNING: Extremely low sediment porosity specified\n  Porosity: "));
       }},
      {"TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1.5\n", [](const SedRecord& s, const std::string& out) {
         EXPECT_FLOAT_EQ(s.btk_const, 1.0f);
         EXPECT_EQ(s.btk_method, BtkMethod::constant);
         EXPECT_TRUE(has(out, "  Limiting to 1.0\n"));
       }},
      {"TOTAL_LOAD_CORR_FACTOR_CONSTANT 0.5\nCONCENTRATION_PROFILE ROUSE\n", [](const SedRecord& s, const std::string&) {
         // The profile card comes second and takes over the method, but the constant 0.5 stays in
         // the record. Swapping the two cards would test something else.
         EXPECT_FLOAT_EQ(s.btk_const, 0.5f);
         EXPECT_EQ(s.conc_profile, ConcProfile::rouse);
         EXPECT_EQ(s.btk_method, BtkMethod::rouse);
       }},
      {"CONCENTRATION_PROFILE NOTHING\n", [](const SedRecord& s, const std::string&) {
         // An unknown profile name does not stop the run: profile and method are both exponential
         // afterwards.
         EXPECT_EQ(s.conc_profile, ConcProfile::exponential);
         EXPECT_EQ(s.btk_method, BtkMethod::exponential);
       }},
      {"REPOSE_ANGLE 90\n", [](const SedRecord& s, const std::string&) { EXPECT_FALSE(s.avalanching); }},
      {"USE_AVALANCHING ON\nREPOSE_ANGLE 89.99999\n", [](const SedRecord& s, const std::string&) {
         // An angle this close to 90 counts as 90 and leaves avalanching off, even though the card
         // before it asked for ON. A test for exactly 90 would miss this value.
         EXPECT_FALSE(s.avalanching);
       }},
      {"USE_AVALANCHING ON\nREPOSE_ANGLE 4\n", [](const SedRecord& s, const std::string& out) {
         EXPECT_TRUE(s.avalanching);
         EXPECT_FLOAT_EQ(s.repose_angle, 4.0f);
         EXPECT_TRUE(has(out, "WARNING: Small input avalanching bed-slope angle:\nRepose angle: "));
       }},
      {"AVALANCHE_CRITICAL_BEDSLOPE 30 deg\n", [](const SedRecord& s, const std::string&) {
         EXPECT_TRUE(s.avalanching);
         EXPECT_FLOAT_EQ(s.repose_angle, 30.0f);
       }},
      {"BEDSLOPE_DIFFUSION_COEFFICIENT 0.00005\nSLOPE_COEFFICIENT 0.1\n", [](const SedRecord& s, const std::string&) {
         // The flag ends false although the second card stores 0.1: giving a usable coefficient
         // after a tiny one does not switch the diffusion on.
         EXPECT_FALSE(s.bedslope_diffusion);
         EXPECT_FLOAT_EQ(s.bedslope_diff_coef, 0.1f);
       }},
      {"BEDSLOPE_TRANSPORT_FORMULATION BAILARD\nBEDSLOPE_BEDLOAD_COEFFICIENT 7\nBEDSLOPE_SUSPENDED_COEFFICIENT -1\n",
       [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.bedslope_formula, BedslopeFormula::bailard);
         // Both coefficients are limited rather than rejected: 7 comes down to 4 and -1 comes up
         // to 0.
         EXPECT_FLOAT_EQ(s.bedslope_coef_bed, 4.0f);
         EXPECT_FLOAT_EQ(s.bedslope_coef_susp, 0.0f);
       }},
      {"ADAPTATION_LENGTH_TOTAL -1\n", [](const SedRecord& s, const std::string&) {
         // -1 is a code that picks the method, not a length, and it is stored as it stands. The
         // next row does the same with -2.
         EXPECT_EQ(s.adapt_method_total, AdaptTotal::max_bed_susp_length);
         EXPECT_FLOAT_EQ(s.adapt_len_total, -1.0f);
       }},
      {"ADAPTATION_LENGTH_TOTAL -2\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.adapt_method_total, AdaptTotal::wght_avg_bed_susp_length); }},
      {"ADAPTATION_LENGTH_TOTAL 0.05\n", [](const SedRecord& s, const std::string&) {
         // A real length has a floor: 0.05 becomes 0.1.
         EXPECT_EQ(s.adapt_method_total, AdaptTotal::constant_length);
         EXPECT_FLOAT_EQ(s.adapt_len_total, 0.1f);
       }},
      {"ADAPTATION_LENGTH_TOTAL -1.5\n", [](const SedRecord& s, const std::string&) {
         // -1.5 matches neither code, so it is taken as a length and raised to the floor of 0.1.
         EXPECT_EQ(s.adapt_method_total, AdaptTotal::constant_length);
         EXPECT_FLOAT_EQ(s.adapt_len_total, 0.1f);
       }},
      {"ADAPTATION_TIME_TOTAL 3 s\nADAPTATION_METHOD_TOTAL CONSTANT_EROS_DEPO_LENGTH\n",
       [](const SedRecord& s, const std::string&) {
         // The method card follows the time card and decides the method; the 3 s stay in the
         // record.
         EXPECT_FLOAT_EQ(s.adapt_time_total, 3.0f);
         EXPECT_EQ(s.adapt_method_total, AdaptTotal::constant_eros_depo_length);
       }},
      {"ADAPTATION_LENGTH_BED -8\nADAPTATION_LENGTH_BED 20\n", [](const SedRecord& s, const std::string&) {
         // The first card's negative value selects the depth-dependent method, and the later
         // positive 20 does not undo that. It is written both as the depth factor and as the
         // length.
         EXPECT_EQ(s.adapt_method_bed, AdaptBed::depth_dependant);
         EXPECT_FLOAT_EQ(s.adapt_depth_factor_bed, 20.0f);
         EXPECT_FLOAT_EQ(s.adapt_len_bed, 20.0f);
       }},
      {"ADAPTATION_LENGTH_BED -8\n", [](const SedRecord& s, const std::string&) {
         // The sign only selects the method; the factor is stored as its magnitude, so -8 gives 8.
         EXPECT_EQ(s.adapt_method_bed, AdaptBed::depth_dependant);
         EXPECT_FLOAT_EQ(s.adapt_depth_factor_bed, 8.0f);
       }},
      {"ADAPTATION_COEFF_SUSPENDED 2\n",
       [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.adapt_method_susp, AdaptSusp::armanini_disilvio); }},
      {"ADAPTATION_COEFF_METHOD_SUSP 1\n",
       [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.adapt_method_susp, AdaptSusp::lin); }},
      // Another number is passed over.
      {"ADAPTATION_METHOD_SUSPENDED GALLAPPATTI\nADAPTATION_COEFF_SUSPENDED 3\nADAPTATION_COEFF_SUSPENDED 0\n",
       [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.adapt_method_susp, AdaptSusp::gallappatti); }},
      {"ADAPTATION_METHOD_SUSPENDED XBEACH\nADAPTATION_COEFFICIENT_SUSPENDED -3\n",
       [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.adapt_method_susp, AdaptSusp::xbeach);
         EXPECT_FLOAT_EQ(s.adapt_coef_susp, 0.0f);
       }},
      {"HIDING_EXPOSURE_FORMULA HAYASHI\n", [](const SedRecord& s, const std::string& out) {
         // A rejected name gives none, which differs from the unset value of a run without the
         // card. Code that tests for unset must not treat the two alike.
         EXPECT_EQ(s.hiding_formula, HidingFormula::none);
         EXPECT_TRUE(has(out, "WARNING: Invalid Sediment Hiding and Exposure Formula:\nHAYASHI\n"));
       }},
      {"HIDING_EXPOSURE_FORMULATION PARKER\nHIDING_EXPOSURE_COEF 12\nHIDING_EXPOSURE_MAXIMUM 50\n",
       [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.hiding_formula, HidingFormula::parker);
         // The coefficient 12 is limited to 10, while the maximum of 50 passes unchanged.
         EXPECT_FLOAT_EQ(s.hiding_coef, 10.0f);
         EXPECT_FLOAT_EQ(s.hiding_max, 50.0f);
       }},
      {"SEDIMENT_INFLOW_BC CLEAR_WATER\nSEDIMENT_INFLOW_LOADING_FACTOR 0.5\n", [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.sed_inflow_mode, SedInflow::capacity);
         EXPECT_FLOAT_EQ(s.sed_inflow_factor, 0.5f);
       }},
      {"SEDIMENT_INFLOW_BC INFLOW_RATE\n", [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.sed_inflow_mode, SedInflow::inflow_rate); }},
      {"DURATION_RAMP 0.5\nCALC_MORPH_DURING_RAMP OFF\nDURATION_RAMP 1\n", [](const SedRecord& s, const std::string&) {
         EXPECT_FALSE(s.morph_active);
         // The ramp is in days and the start in hours: 0.5 days gives 12. The OFF card uses the
         // ramp read so far, so the later ramp of 1 day does not move the start to 24.
         EXPECT_FLOAT_EQ(s.morph_start_hrs, 12.0f);
       }},
      {"CALC_MORPH_DURING_RAMP OFF\nDURATION_RAMP 1\n", [](const SedRecord& s, const std::string&) {
         // With the ramp card after the OFF card there is no ramp to copy yet, and the start stays
         // at 0. The order of these two cards matters.
         EXPECT_FLOAT_EQ(s.morph_start_hrs, 0.0f);
       }},
      {"MORPH_START_TIME 1\nBED_COMP_START_TIME 6 hours\n", [](const SedRecord& s, const std::string&) {
         // A start time without a unit is in days, so 1 becomes 24 hours. With the unit written
         // out, 6 hours stays 6.
         EXPECT_FLOAT_EQ(s.morph_start_hrs, 24.0f);
         EXPECT_FLOAT_EQ(s.bed_comp_start_hrs, 6.0f);
       }},
      {"SEDIMENT_SOURCE_CELLSTRING a.h5 Cells/One\nSEDIMENT_SOURCE_CELLSTRING b.h5 Cells/Two\n",
       [](const SedRecord& s, const std::string&) {
         // Repeating the card adds a cell string each time, but there is only one file name and
         // the last card sets it.
         EXPECT_EQ(s.nsed_source, 2);
         EXPECT_EQ(s.sed_source_file, "b.h5");
         // The size is asserted before the indexing below. Inside a lambda ASSERT leaves only the
         // lambda, so the remaining rows still run.
         ASSERT_EQ(s.sed_source_strings.size(), 2u);
         EXPECT_EQ(s.sed_source_strings[0], "Cells/One");
         EXPECT_EQ(s.sed_source_strings[1], "Cells/Two");
       }},
      {"SEDIMENT_DENSITY 2.6 g/cm^3\n", [](const SedRecord& s, const std::string&) { EXPECT_FLOAT_EQ(s.rhosed, 2600.0f); }},
      {"SEDIMENT_DENSITY 2650 kg/m^3\n", [](const SedRecord& s, const std::string&) { EXPECT_FLOAT_EQ(s.rhosed, 2650.0f); }},
      {"SEDIMENT_FALL_VELOCITY 2 cm/s\n", [](const SedRecord& s, const std::string&) {
         // A lone fall velocity creates the single size class and sets the layer count to 1, but
         // it makes no bed-layer record. The grain-size card in GrainSizeAndClassCards makes both.
         EXPECT_EQ(s.nsed, 1);
         EXPECT_EQ(s.nlay, 1);
         ASSERT_EQ(s.size_class.size(), 1);
         EXPECT_EQ(s.bed_layer.size(), 0);
         EXPECT_FLOAT_EQ(s.size_class[1].fall_velocity, 0.02f);
         EXPECT_EQ(s.size_class[1].fall_mode, FallVelocity::given);
       }},
      {"SEDIMENT_MAX_ITERATIONS 3\nSEDIMENT_CONCENTRATION_ITERATIONS 2\n", [](const SedRecord& s, const std::string&) {
         EXPECT_EQ(s.sed_max_iter, 5);
       }},
      {"COHESIVE_SEDIMENT 0\nCOHESIVE_SEDIMENT_SIMPLE 1 1 2 3 4 5 6 7 8\nSED_TRAN_CALC_INTERVAL 5\n",
       [](const SedRecord& s, const std::string&) { EXPECT_EQ(s.nsed, 0); }},
      {"MIXING_LAYER_THICKNESS 2 cm\nSCHMIDT_NUMBER 0.7\n", [](const SedRecord& s, const std::string&) {
         // The thickness card turns on its own constant flag and converts 2 cm to 0.02 m. The
         // Schmidt number leaves the constant-mixing flag off.
         EXPECT_TRUE(s.mixlay_const);
         EXPECT_FLOAT_EQ(s.mixlay_thick, 0.02f);
         EXPECT_FALSE(s.const_mixing);
         EXPECT_FLOAT_EQ(s.schmidt_number, 0.7f);
       }},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(c.cards);
    SedModel sm;
    sm.cards(c.cards);
    // Cards that no reader accepts are collected in not_taken. An empty list shows that each alias
    // and each repeated card in the row was recognised, even where the check looks at something
    // else.
    EXPECT_TRUE(sm.not_taken.empty());
    c.check(sm.m.sed, sm.out.str());
  }
}

TEST(SedCards, SedimentIterationsGoToTheSolverSettings) {
  SedModel sm;
  sm.cards("SEDIMENT_TRANSPORT_ITERATIONS 12\n");
  // The count goes to the solver record and not to the sediment record, into both the working
  // entry and the base entry of slot 4.
  EXPECT_EQ(sm.m.solver.solver_iters[4], 12);
  EXPECT_EQ(sm.m.solver.solver_iters_base[4], 12);
}

TEST(SedCards, DefaultsTwiceKeepRecordsAndTheValuesWithoutDefault) {
  SedModel sm;
  sm.cards("SEDIMENT_GRAIN_SIZE 0.3 mm\nSEDIMENT_CONSTANT_MIX_COEFFICIENT 0.5\nSEDIMENT_POROSITY 0.35\n");
  // The second call resets only what has a default: porosity goes from 0.35 back to 0.4. The grain
  // size, the mixing coefficient and the size classes have to survive it.
  sed_default(sm.m.sed);
  const SedRecord& s = sm.m.sed;
  EXPECT_FLOAT_EQ(s.porosity, 0.4f);
  // The flag returns to false while the coefficient checked below keeps its 0.5, so the
  // coefficient alone does not tell whether constant mixing is on.
  EXPECT_FALSE(s.const_mixing);
  EXPECT_FLOAT_EQ(s.sed_grain_size, 0.3f);
  EXPECT_FLOAT_EQ(s.mixing_coef, 0.5f);
  ASSERT_EQ(s.size_class.size(), 1);
  EXPECT_FLOAT_EQ(s.size_class[1].diameter, 0.3f);
  // Percentiles map to slots counted from 1, and 0 means the percentile is not in the table.
  // Callers must test for 0 before using the slot.
  EXPECT_EQ(pct_index(50), 8);
  EXPECT_EQ(pct_index(84), 11);
  EXPECT_EQ(pct_index(95), 13);
  EXPECT_EQ(pct_index(51), 0);
}

TEST(SedCards, SizeClassBlocksAreSortedWithTheirFields) {
  SedModel sm;
  sm.cards(
      "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME coarse\n  DIAMETER 0.5 mm\n  FALL_VELOCITY WU\nSEDIMENT_SIZE_CLASS_END\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME \"very fine\"\n  DIAMETER 100 um\n  FALL_VELOCITY 0.02\n"
      "  CRITICAL_SHEAR_STRESS SOULSBY\nEND\n"
      "SEDIMENT_SIZE_CLASS_BEGIN\n  NAME fine\n! a comment\n  DIAMETER_LIMITS 0.15 0.25\n  DIAMETER 0.2\n"
      "  FALL_VELOCITY 2 cm/s\n  CRITICAL_SHEAR_STRESS 0.2 Pa\n  SHAPE 0.9\nSEDIMENT_SIZE_CLASS_END\n");
  EXPECT_TRUE(sm.not_taken.empty());
  const SedRecord& s = sm.m.sed;
  ASSERT_EQ(s.nsed, 3);
  ASSERT_EQ(s.size_class.size(), 3);
  // The blocks come in as 0.5, 0.1 and 0.2 mm and are stored by rising diameter, so class 1 is the
  // second block. Name, fall velocity and shear settings must move together with the diameter.
  const SedSizeClass& a = s.size_class[1];
  const SedSizeClass& b = s.size_class[2];
  const SedSizeClass& c = s.size_class[3];
  EXPECT_EQ(a.name, "very fine");
  // 100 um becomes 0.1 because diameters are held in millimetres. A fall velocity without a unit
  // is in m/s, so 0.02 here equals the 2 cm/s of the next class.
  EXPECT_FLOAT_EQ(a.diameter, 0.1f);
  EXPECT_EQ(a.fall_mode, FallVelocity::given);
  EXPECT_FLOAT_EQ(a.fall_velocity, 0.02f);
  EXPECT_EQ(a.shear_mode, CriticalShear::soulsby);
  // -1 marks a critical stress that was not given as a number, because the card named a formula
  // instead.
  EXPECT_FLOAT_EQ(a.tau_crit, -1.0f);
  EXPECT_EQ(b.name, "fine");
  // This block gives both limits and a diameter. The diameter decides the mode, and the limits are
  // kept beside it.
  EXPECT_EQ(b.diam_mode, ClassDiameter::diameter);
  EXPECT_FLOAT_EQ(b.diam_lower, 0.15f);
  EXPECT_FLOAT_EQ(b.fall_velocity, 0.02f);
  EXPECT_EQ(b.shear_mode, CriticalShear::stress);
  EXPECT_FLOAT_EQ(b.tau_crit, 0.2f);
  EXPECT_FLOAT_EQ(b.corey, 0.9f);
  EXPECT_EQ(c.name, "coarse");
  EXPECT_EQ(c.fall_mode, FallVelocity::wu_wang);
  EXPECT_FLOAT_EQ(c.fall_velocity, -1.0f);
  EXPECT_TRUE(s.singlesize);  // blocks alone leave it; the start-up decides by nsed
}

TEST(SedCards, BlockEdgeCases) {
  {
    SCOPED_TRACE("equal diameters keep card order");
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_BEGIN\nNAME first\nDIAMETER 0.2\nEND\n"
             "SEDIMENT_SIZE_CLASS_BEGIN\nNAME second\nDIAMETER 0.2\nEND\n"
             "SEDIMENT_SIZE_CLASS_BEGIN\nNAME small\nDIAMETER 0.1\nEND\n");
    const SedRecord& s = sm.m.sed;
    ASSERT_EQ(s.size_class.size(), 3);
    // The sort must be stable: the 0.1 mm class moves to the front, while the two 0.2 mm classes
    // keep the order of their blocks.
    EXPECT_EQ(s.size_class[1].name, "small");
    EXPECT_EQ(s.size_class[2].name, "first");
    EXPECT_EQ(s.size_class[3].name, "second");
  }
  {
    SCOPED_TRACE("an eleven-line block hands its last line back");
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nSHAPE 0.8\n!c\n#c\nNAME a\nSHIELDS 0.05\n"
             "FALL_VELOCITY SOULSBY\nCRITICAL_SHEAR_FORMULA WU\nCOREY_SHAPE_FACTOR 0.6\nNAME b\n"
             "COREY_SHAPE_FACTOR 0.5\nSEDIMENT_SIZE_CLASS_END\n");
    // A block reads at most ten lines after its opening, and comment lines count too. The eleventh
    // line goes back to the general card reader, which knows neither it nor the END line after it,
    // so both land in not_taken.
    ASSERT_EQ(sm.not_taken.size(), 2u);
    EXPECT_EQ(sm.not_taken[0], "COREY_SHAPE_FACTOR");
    EXPECT_EQ(sm.not_taken[1], "SEDIMENT_SIZE_CLASS_END");
    EXPECT_EQ(sm.m.sed.size_class[1].name, "b");
    // Within the ten lines the last value wins: 0.6 replaces the earlier 0.8, and the 0.5 on line
    // eleven never reaches the class.
    EXPECT_FLOAT_EQ(sm.m.sed.size_class[1].corey, 0.6f);
    EXPECT_EQ(sm.m.sed.size_class[1].shear_mode, CriticalShear::wu);
  }
  {
    SCOPED_TRACE("a count card and a block");
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_NUMBER 3\nSEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.3\nEND\n");
    // A block adds to the classes already counted: three from the card and one from the block make
    // four, with the described class last.
    EXPECT_EQ(sm.m.sed.nsed, 4);
    ASSERT_EQ(sm.m.sed.size_class.size(), 4);
    EXPECT_FLOAT_EQ(sm.m.sed.size_class[4].diameter, 0.3f);
  }
  {
    SCOPED_TRACE("an unknown card in a block warns");
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.3\nCOLOUR red\nFALL_VELOCITY_FORMULA STOKES\nEND\n");
    const std::string out = sm.out.str();
    // An unknown card inside a block only warns, naming the block it was found in. Reading goes
    // on, as the warning about the next line's formula shows.
    EXPECT_TRUE(has(out, "WARNING: Invalid Card:\nCOLOUR\n  Found in block:\n    SEDIMENT_SIZE_CLASS_BEGIN\n"));
    EXPECT_TRUE(has(out, "WARNING: Invalid Sediment Fall Velocity Formula\n  Using SOULSBY\n"));
    EXPECT_EQ(sm.m.sed.size_class[1].fall_mode, FallVelocity::soulsby);
  }
}

TEST(SedCards, GrainSizeAndClassCards) {
  {
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_DIAMETERS 1 0.3\nCONSTANT_GRAIN_SIZE 0.2\n");
    const SedRecord& s = sm.m.sed;
    EXPECT_EQ(s.size_class.size(), 1);
    // With one class present the grain-size card overwrites its diameter, 0.3 to 0.2, instead of
    // adding a class. With two classes it stops the run, as BadCardsStopTheRun shows.
    EXPECT_FLOAT_EQ(s.size_class[1].diameter, 0.2f);
    EXPECT_TRUE(s.singlesize);
    EXPECT_TRUE(s.const_grain_given);
    EXPECT_EQ(s.nlay, 1);
    EXPECT_EQ(s.bed_layer.size(), 1);
  }
  {
    SedModel sm;
    sm.cards("TRANSPORT_GRAIN_SIZE 200 um\n");
    const SedRecord& s = sm.m.sed;
    // 200 um is stored as 0.2 mm. This card also switches on the variable D50.
    EXPECT_FLOAT_EQ(s.sed_grain_size, 0.2f);
    EXPECT_TRUE(s.var_d50);
    EXPECT_TRUE(s.transport_grain_given);
  }
  {
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.4 0.1 0.2\nSEDIMENT_FALL_VELOCITIES 3 0.01 0.02 0.03\n"
             "FALL_VELOCITY_FORMULA WU\n");
    const SedRecord& s = sm.m.sed;
    ASSERT_EQ(s.nsed, 3);
    EXPECT_FALSE(s.singlesize);
    EXPECT_FLOAT_EQ(s.size_class[1].diameter, 0.1f);
    EXPECT_FLOAT_EQ(s.size_class[3].diameter, 0.4f);
    // Diameters are sorted when their card is read, and velocities are then matched by position in
    // that sorted order. Class 2 (0.2 mm) gets the second velocity, 0.02, not the third one that
    // shares its place on the card.
    EXPECT_FLOAT_EQ(s.size_class[2].fall_velocity, 0.02f);
    // The later formula card changes the mode of the class but leaves the listed velocity in
    // place.
    EXPECT_EQ(s.size_class[2].fall_mode, FallVelocity::wu_wang);
  }
  {
    SedModel sm;
    sm.cards("SEDIMENT_SIZE_CLASS_LIMITS 3 0.25 0.0625 0.125\n");
    const SedRecord& s = sm.m.sed;
    // Limits are class edges, so three of them bound two classes. Sorted, they are 0.0625, 0.125
    // and 0.25, which gives 0.0625 to 0.125 and 0.125 to 0.25.
    ASSERT_EQ(s.nsed, 2);
    EXPECT_EQ(s.size_class[1].diam_mode, ClassDiameter::limits);
    EXPECT_FLOAT_EQ(s.size_class[1].diam_lower, 0.0625f);
    EXPECT_FLOAT_EQ(s.size_class[2].diam_upper, 0.25f);
  }
}

TEST(SedCards, PercentileDatasets) {
  qel::testing::ScopedTempDir tmp;
  // An empty file is enough because the cards only record file and path; the datasets are not read
  // at this stage.
  qel::testing::write_file("grid.h5", "");
  SedModel sm;
  sm.cards("D50_DATASET grid.h5 Datasets/D50\nD05_DATASET grid.h5 Datasets/D05\nCUSTOM_DATASET grid.h5 Datasets/D84\n"
           "D5_DATASET grid.h5 Datasets/D5\nDXX_DATASET grid.h5 Datasets/X\n");
  // The percentile needs two digits: D05 is accepted, while D5 and DXX are passed on as unknown
  // cards. A two-digit number outside the table, such as D51, stops the run instead.
  ASSERT_EQ(sm.not_taken.size(), 2u);
  EXPECT_EQ(sm.not_taken[0], "D5_DATASET");
  EXPECT_EQ(sm.not_taken[1], "DXX_DATASET");
  const SedRecord& s = sm.m.sed;
  EXPECT_TRUE(s.var_d50);
  EXPECT_EQ(s.nlay, 1);
  ASSERT_EQ(s.bed_layer.size(), 1);
  const SedBedLayer& l = s.bed_layer[1];
  EXPECT_TRUE(l.pct(8).given);
  EXPECT_EQ(l.pct(8).file, "grid.h5");
  EXPECT_EQ(l.pct(8).path, "Datasets/D50");
  EXPECT_TRUE(l.pct(1).given);
  // CUSTOM_DATASET carries no percentile in its name, so it is taken from the end of the path:
  // Datasets/D84 fills slot 11.
  EXPECT_TRUE(l.pct(11).given);
  EXPECT_EQ(l.pct(11).path, "Datasets/D84");
  EXPECT_FALSE(l.pct(12).given);
}

TEST(SedCards, BadCardsStopTheRun) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("grid.h5", "");
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"MORPH_ACCEL_FACTOR 0.5\n",
       {"ERROR: Invalid value for morphologic acceleration factor\n  Must be larger than 1.0 or equal to 0.0\n"
        "  Card file: test.qlcards, line 1\n"}},
      // A factor far beyond practice made the automatic iteration count run a step for days.
      {"MORPH_ACCEL_FACTOR 99999999\n",
       {"ERROR: Invalid value for card: MORPH_ACCEL_FACTOR\n  The value must lie in [0, 10000]\n"
        "  Value: 99999999\n  Card file: test.qlcards, line 1\n"}},
      {"SEDIMENT_POROSITY 1\n", {"Invalid value for card: SEDIMENT_POROSITY\n  The value must lie in [0, 1)\n"}},
      {"SEDIMENT_POROSITY -1e30\n",
       {"Invalid value for card: SEDIMENT_POROSITY\n  The value must not be negative; it must lie in [0, 1)\n"}},
      {"SED_TRANS_FORMULATION A-D\n", {"ERROR: A-D model is currently not supported in the inline model\n"}},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nNAME x\n!c\nEND\n",
       {"ERROR: No characteristic grain size specified for sediment size class\n"}},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\nSEDIMENT_FALL_VELOCITY 0.01\n",
       {"ERROR: Use SEDIMENT_FALL_VELOCITIES for multiple sediment sizes\n"}},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2\n",
       {"SEDIMENT_SIZE_CLASS_DIAMETERS", "The card lists 2 of its 3 values", "test.qlcards, line 1"}},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_DIAMETERS 2 0.1 0.2\n",
       {"ERROR: Number of sediment classes is defined incorrectly\n  Check card: SEDIMENT_SIZE_CLASS_DIAMETER\n"}},
      {"SEDIMENT_MAX_ITERATIONS abc\n", {"SEDIMENT_MAX_ITERATIONS", "test.qlcards, line 1"}},
      {"SEDIMENT_DENSITY\n", {"ERROR: Invalid Card Specification:\nSEDIMENT_DENSITY\n  Missing Card Value\n"}},
      {"D51_DATASET grid.h5 Datasets/D51\n",
       {"ERROR: Invalid Card Specification:\nD51_DATASET\n  Percentile 51 is not one of the known percentiles\n"
        "  Card file: test.qlcards, line 1\n"}},
      {"CUSTOM_DATASET grid.h5 Datasets/Dxx\n", {"ERROR: Invalid Card Specification:\nCUSTOM_DATASET\n"}},
      {"CUSTOM_DATASET grid.h5 Datasets/D17\n", {"Percentile 17 is not one of the known percentiles"}},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.1\nEND\nSEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nEND\n"
       "SEDIMENT_GRAIN_SIZE 0.3\n",
       {"ERROR: Invalid Card Specification:\nSEDIMENT_GRAIN_SIZE\n  Sets 1 size classes after 2 were described\n"
        "  Card file: test.qlcards, line 7\n"}},
      {"SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.3\nSEDIMENT_SIZE_CLASS_NUMBER 2\n",
       {"Invalid Card Specification:\nSEDIMENT_SIZE_CLASS_NUMBER\n"}},
  };
  for (const auto& [cards, texts] : cases) {
    SCOPED_TRACE(cards);
    SedModel sm;
    // The message has to be printed before the exception leaves, since the text is checked in the
    // model's output and not in the exception.
    EXPECT_THROW(sm.cards(cards), RunStop);
    const std::string out = sm.out.str();
    for (const std::string& t : texts) EXPECT_TRUE(has(out, t)) << out;
  }
}
