// Friction and bed-stress formulas and the friction module:
// known values, cards, set-up, the summary block and the per-update coefficients.
#include <limits>
#include <tuple>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "hydro/choices.h"
#include "hydro/friction.h"
#include "hydro/momentum.h"
#include "core/diag.h"
#include "test_momentum_util.h"
#include "xmdf/xf.h"

namespace qel {
namespace {

using test::FlowModel;

// ---- formulas ------------------------------------------------------------------------------

TEST(FrictionFormulas, DragFromRoughnessLength) {
  // A depth 1000 times z0 gives (0.4 / (ln 1000 - 1))^2 = (0.4 / 5.908)^2 = 0.004584. The 1
  // subtracted from the logarithm sets this depth-averaged law apart from the wall law tested
  // below.
  EXPECT_NEAR(drag_from_z0(0.001f, 1.0f), 0.004584f, 5e-7f);
  // z0 above h/2 is taken as h/2: (0.4 / (ln 2 - 1))^2.
  EXPECT_NEAR(drag_from_z0(0.9f, 1.0f), 1.70f, 0.005f);
  // A z0 of five times the depth meets the same h/2 limit as 0.9 does, so the two drags agree. The
  // denominator ln 2 - 1 is negative there, about -0.307, and squaring makes the drag positive.
  EXPECT_NEAR(drag_from_z0(5.0f, 1.0f), 1.70f, 0.005f);
  // At h/z0' = e the log-law denominator ln(h/z0') - 1 vanishes and the drag would be
  // infinite: the denominator is held at 0.1 there, a finite drag of 16.
  EXPECT_NEAR(drag_from_z0(1.0f / 2.7182817f, 1.0f), 16.0f, 1e-3f);
  EXPECT_TRUE(std::isfinite(drag_from_z0(1.0f / 2.7182817f, 1.0f)));
  // Default roughness on 1 m.
  EXPECT_NEAR(drag_from_z0(1e-5f, 1.0f), 0.001448f, 5e-7f);
}

// The inverse has to pick the side of the pole where ln(h/z0) exceeds 1. The check is on the ratio
// of the two lengths, so one relative tolerance serves roughnesses from 1e-5 to 0.02.
TEST(FrictionFormulas, RoughnessLengthAndDragAreInverse) {
  for (real h : {0.3f, 1.0f, 12.0f}) {
    for (real z0 : {1e-5f, 1e-4f, 0.003f, 0.02f}) {
      // The pole lies at z0 = h/e, about 0.37 h. Of the twelve pairs this drops just h = 0.3 with
      // z0 = 0.02, where the limit is 0.05 x 0.3 = 0.015.
      if (z0 > 0.05f * h) continue;  // clear of the pole
      SCOPED_TRACE(h);
      SCOPED_TRACE(z0);
      EXPECT_NEAR(z0_from_drag(drag_from_z0(z0, h), h) / z0, 1.0f, 1e-4f);
    }
  }
  // Zero drag would mean an infinitely small roughness and a division by the square root of zero.
  // The conversion returns a floor of 1e-6 instead, so a frictionless bed still has a usable
  // length.
  EXPECT_FLOAT_EQ(z0_from_drag(0.0f, 1.0f), 1e-6f);
}

TEST(FrictionFormulas, Manning) {
  // n = sqrt(cd h^0.3333 / g): 4^0.3333 is 1.587, times 0.0025 and divided by 9.81 gives 4.05e-4,
  // whose root is 0.0201. The last argument is the depth cap of the relation.
  EXPECT_NEAR(manning_from_drag(9.81f, 0.0025f, 4.0f, 10.0f), 0.0201f, 5e-5f);
  // 20 m is taken as the 10 m cap.
  EXPECT_EQ(manning_from_drag(9.81f, 0.0025f, 20.0f, 10.0f), manning_from_drag(9.81f, 0.0025f, 10.0f, 10.0f));
  // With the depth held at 10 m the drag is 9.81 x 0.025^2 / 2.154 = 0.002846. The true 20 m would
  // give about 0.00226, so this value shows that the cap works in this direction too.
  EXPECT_NEAR(drag_from_manning(9.81f, 0.025f, 20.0f, 10.0f), 0.002846f, 5e-7f);
  // The exponent is the 32-bit 0.3333, not 1/3.
  EXPECT_EQ(drag_from_manning(9.81f, 0.025f, 8.0f, 10.0f),
            9.81f * 0.025f * 0.025f / std::pow(8.0f, 0.3333f));
  // Round trip below the cap.
  const real cd = drag_from_manning(9.81f, 0.03f, 3.0f, 10.0f);
  // Both directions must use the same exponent and the same cap, or a coefficient converted to
  // drag and back would drift away from its input.
  EXPECT_NEAR(manning_from_drag(9.81f, cd, 3.0f, 10.0f), 0.03f, 1e-6f);
}

TEST(FrictionFormulas, WallLawStaysFinite) {
  // The wall law has no 1 subtracted from its logarithm: a distance of 1000 roughness lengths
  // gives (0.4 / ln 1000)^2, about 0.00335.
  EXPECT_NEAR(drag_coef_loglaw(5.0f, 0.005f), std::pow(0.4f / std::log(1000.0f), 2.0f), 1e-7f);
  // Wall roughness reaching the distance: z0' = d/e, ln = 1.
  EXPECT_NEAR(drag_coef_loglaw(1.0f, 2.0f), 0.16f, 1e-6f);
  // Equal distance and roughness would make the logarithm zero and the drag infinite. With the
  // roughness limited to d/e the logarithm is 1 and the drag is 0.4^2 = 0.16, the same as for a
  // rougher wall.
  EXPECT_NEAR(drag_coef_loglaw(1.0f, 1.0f), 0.16f, 1e-6f);
}

// Small helpers checked together: the limit on a roughness length, its value for a zero last
// argument, a logarithm and a vector split.
TEST(FrictionFormulas, RoughnessLengthFromDragIsCapped) {
  EXPECT_LE(roughness_length_from_drag(10.0f, 0.1f, 1.0f), 0.01f);
  // A zero last argument must give a length that is practically zero. A NaN would fail this
  // comparison as well, so the check also covers an undefined result.
  EXPECT_LT(roughness_length_from_drag(1.0f, 1.0f, 0.0f), 1e-30f);
  EXPECT_NEAR(neg_two_log10(0.01f), 4.0f, 1e-6f);
  real dx, dy, len, ex, ey;
  // The components 3 and 4 have length 5 and the unit vector (0.6, 0.8). The last two outputs are
  // that vector times the leading factor 2, hence 1.2 and 1.6.
  vector_unit_and_norm(2.0f, 3.0f, 4.0f, 0.0f, 0.0f, dx, dy, len, ex, ey);
  EXPECT_FLOAT_EQ(len, 5.0f);
  EXPECT_FLOAT_EQ(ex, 1.2f);
  EXPECT_FLOAT_EQ(ey, 1.6f);
}

TEST(FrictionFormulas, OrbitalThreshold) {
  // Uw = 0.001 exactly: no waves, the full velocity; 0.0011: relative to the wave mass flux.
  WcCoefs c;
  // The coefficient set has to be filled for the chosen model before the stress function reads it.
  wc_model_coefs_set(WcModel::data13, c);
  const real rho = 1025.0f, cd = 0.003f, z0 = 1e-4f;
  const BedStress none = wc_stress_data13(c, rho, cd, z0, 0.5f, 0.0f, 0.1f, 0.0f, 0.001f, 8.0f, 0.0f);
  EXPECT_FLOAT_EQ(none.U, 0.5f);
  EXPECT_FLOAT_EQ(none.Ueff, 0.5f);
  EXPECT_FLOAT_EQ(none.tau, rho * cd * 0.25f);
  // Just above the threshold the mass-flux velocity 0.1 is taken off the current 0.5, leaving 0.4.
  // At the threshold itself the full 0.5 was kept, so the comparison that brings waves in is a
  // strict one.
  const BedStress some = wc_stress_data13(c, rho, cd, z0, 0.5f, 0.0f, 0.1f, 0.0f, 0.0011f, 8.0f, 0.0f);
  EXPECT_FLOAT_EQ(some.U, 0.4f);
  // DATA2 takes neither a coefficient set nor an angle, but must switch at the same orbital speed.
  // Both sides of the switch are checked here.
  const BedStress d2 = wc_stress_data2(rho, cd, z0, 0.5f, 0.0f, 0.1f, 0.0f, 0.001f, 8.0f);
  EXPECT_FLOAT_EQ(d2.U, 0.5f);
  EXPECT_FLOAT_EQ(wc_stress_data2(rho, cd, z0, 0.5f, 0.0f, 0.1f, 0.0f, 0.0011f, 8.0f).U, 0.4f);
}

// The table holds ln(fw) at A/z0 = 10^2, 10^3, 10^4 and 10^5 and is linear in log10(A/z0) between
// these nodes. The comparisons are therefore made on logarithms, where the interpolation is exact
// up to round-off.
TEST(FrictionFormulas, WaveFrictionFactorTable) {
  for (WcModel model : {WcModel::ht91, WcModel::f84, WcModel::dsk88, WcModel::gm79}) {
    SCOPED_TRACE(std::string(choice_label(wc_models, model)));
    WcCoefs c;
    wc_model_coefs_set(model, c);
    const real z0 = 1e-3f;
    // Nodes.
    for (int k = 0; k < 4; ++k)
      EXPECT_NEAR(std::log(wc_fw_table(c, z0 * std::pow(10.0f, 2.0f + k), z0)), c.lnfw[k], 2e-5f);
    // 10^3.5: halfway in ln between the second and third values.
    EXPECT_NEAR(std::log(wc_fw_table(c, z0 * std::pow(10.0f, 3.5f), z0)), 0.5f * (c.lnfw[1] + c.lnfw[2]), 2e-5f);
    // Below 100 the first segment is extended, and never above 0.3.
    const real ext = c.lnfw[0] - 0.5f * (c.lnfw[1] - c.lnfw[0]);
    // 10^1.5 lies half a decade below the first node, so half of the first segment's drop is added
    // back. For HT91 that goes from ln 0.075 to about ln 0.125, still under the cap; the minimum
    // covers models that would pass 0.3.
    EXPECT_NEAR(std::log(wc_fw_table(c, z0 * std::pow(10.0f, 1.5f), z0)), std::min(ext, std::log(0.3f)), 2e-5f);
    // Five decades below the first node the extended HT91 line would reach a factor of about 12,
    // so the cap decides the result here.
    EXPECT_FLOAT_EQ(wc_fw_table(c, z0 * 1e-3f, z0), 0.3f);
  }
  // The HT91 values as fw: 0.0750, 0.0272, 0.0121, 0.0062.
  WcCoefs h;
  wc_model_coefs_set(WcModel::ht91, h);
  // The ends of the table, A/z0 = 10^2 and 10^5, are checked as plain factors. This pins the
  // stored logarithms themselves, which the node loop above only compares with their own values.
  EXPECT_NEAR(wc_fw_table(h, 100.0f, 1.0f), 0.0750f, 5e-5f);
  EXPECT_NEAR(wc_fw_table(h, 1e5f, 1.0f), 0.0062f, 5e-5f);
  // Soulsby's fw of DATA2/DATA13 with its 0.3 floor of the ratio.
  EXPECT_FLOAT_EQ(wc_fw_soulsby(1.0f, 1.0f), 0.237f * std::pow(0.3f, -0.52f));
  // The ratio is A / (30 z0): 30 / 0.03 = 1000, well above the floor. In the line before, the
  // ratio is 1/30, so 0.3 is used in its place.
  EXPECT_NEAR(wc_fw_soulsby(30.0f, 0.001f), 0.237f * std::pow(1000.0f, -0.52f), 1e-7f);
}

TEST(FrictionFormulas, ZeroWavePeriodGivesTheCappedFactor) {
  // A = 0: log10(A / z0) is -infinity; the extended first segment rises without bound and
  // the cap of 0.3 applies.
  for (WcModel model : {WcModel::ht91, WcModel::f84, WcModel::dsk88, WcModel::gm79}) {
    SCOPED_TRACE(std::string(choice_label(wc_models, model)));
    WcCoefs c;
    wc_model_coefs_set(model, c);
    // The comparison is exact because the cap itself must come back, not a number close to it. A
    // NaN from the infinite logarithm would fail here.
    EXPECT_EQ(wc_fw_table(c, 0.0f, 1e-3f), 0.3f);
    // A zero period with an orbital speed of 0.4 carries the infinite logarithm through the whole
    // stress calculation, where it must not reach the stress or the effective velocity.
    const BedStress r = wc_stress_table(c, 1025.0f, 0.003f, 1e-3f, 0.5f, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f, 0.3f);
    EXPECT_TRUE(std::isfinite(r.tau)) << r.tau;
    EXPECT_TRUE(std::isfinite(r.Ueff)) << r.Ueff;
  }
}

// The current and the wave mass flux are both 0.1, so the velocity left for the stress is zero
// although the waves are strong. Ratios to the current stress would then be 0/0, which the special
// case prevents.
TEST(FrictionFormulas, ParametricModelsAtRestUnderWaves) {
  // tauc below 1e-15: Y = 1, taum = tauc, Ueff = U.
  for (WcModel model : {WcModel::data13, WcModel::ht91, WcModel::f84, WcModel::dsk88, WcModel::gm79}) {
    SCOPED_TRACE(std::string(choice_label(wc_models, model)));
    WcCoefs c;
    wc_model_coefs_set(model, c);
    // The calls share their velocities, wave speed, period and angle. HT91 differs in taking 2.0
    // where the others take the drag 0.003, and so needs a call of its own.
    const BedStress r = model == WcModel::ht91
                            ? wc_stress_ht91(c, 1025.0f, 2.0f, 1e-3f, 0.1f, 0.0f, 0.1f, 0.0f, 0.5f, 6.0f, 0.3f)
                            : model == WcModel::data13
                                  ? wc_stress_data13(c, 1025.0f, 0.003f, 1e-3f, 0.1f, 0.0f, 0.1f, 0.0f, 0.5f, 6.0f, 0.3f)
                                  : wc_stress_table(c, 1025.0f, 0.003f, 1e-3f, 0.1f, 0.0f, 0.1f, 0.0f, 0.5f, 6.0f, 0.3f);
    EXPECT_EQ(r.tau, 0.0f);
    EXPECT_EQ(r.Ueff, r.U);
  }
}

TEST(FrictionFormulas, WavesEnhanceTheMeanStress) {
  WcCoefs c;
  wc_model_coefs_set(WcModel::dsk88, c);
  const real rho = 1025.0f, cd = 0.003f;
  const BedStress cur = current_stress(rho, cd, 0.5f, 0.0f);
  const BedStress wc = wc_stress_table(c, rho, cd, 1e-3f, 0.5f, 0.0f, 0.0f, 0.0f, 0.6f, 8.0f, 0.0f);
  EXPECT_GT(wc.tau, cur.tau);
  // The stress is built as rho x cd x Ueff x U, so waves raise Ueff over U by the same factor as
  // they raise the stress over that of the current alone. Momentum can then use Ueff with the
  // unchanged drag.
  EXPECT_FLOAT_EQ(wc.Ueff / wc.U, wc.tau / cur.tau);
  // The mass flux leaves U = 0.5 - 0.1 = 0.4. The waves add 0.65 x 0.6^2 = 0.234 to U^2 = 0.16, so
  // Ueff is the root of 0.394, about 0.628.
  const BedStress q = wc_stress_quad(rho, cd, 0.5f, 0.0f, 0.1f, 0.0f, 0.6f, 0.65f);
  EXPECT_FLOAT_EQ(q.U, 0.4f);
  EXPECT_FLOAT_EQ(q.Ueff, std::sqrt(0.65f * 0.36f + 0.16f));
  // The 1e-15 under the root keeps the friction velocity slightly above zero when the stress
  // vanishes.
  EXPECT_FLOAT_EQ(q.ustar, std::sqrt(q.tau / rho + 1e-15f));
}

TEST(FrictionFormulas, StreamingTerm) {
  const real fs = 3.6147f * std::pow(1.25e-5f / (0.5f * 8.0f), 0.52f);
  // The expected value is worked out from its parts: 0.125 is the cube of the orbital speed 0.5,
  // and 60 / 8 is the length over the period. The second argument, 123, does not enter the result.
  EXPECT_NEAR(empirical_rate_formula(1025.0f, 123.0f, 0.5f, 8.0f, 60.0f),
              0.0637f * 1025.0f * fs * 0.125f * 60.0f / 8.0f, 1e-6f);
}

// ---- cards ---------------------------------------------------------------------------------

TEST(FrictionCards, DefaultsAndEveryCardIsTaken) {
  FlowModel fm;
  // A reference, not a copy: the checks after the cards are read see the changed settings through
  // the same name.
  const FricSettings& s = fm.m.fric.set;
  EXPECT_EQ(s.fric_method, FricMethod::dynamic);
  EXPECT_FALSE(s.fric_constant);
  EXPECT_EQ(s.wc_model, WcModel::quad);
  EXPECT_FLOAT_EQ(s.wave_fric_coef, 0.65f);
  EXPECT_TRUE(s.wall_friction);
  // flow_cards returns the names of the cards that no reader took, so a single unknown card among
  // the known ones must come back alone. Cards such as DUEN_ROUGHNESS_SCALING_FACTOR are accepted
  // in exactly this spelling.
  const auto left = fm.flow_cards(
      "USE_WALL_FRICTION OFF\nWALL_FRICTION_FACTOR 2.5\nRIPPLE_ROUGH_SCALE_FACTOR 1.5\n"
      "DUEN_ROUGHNESS_SCALING_FACTOR 2\nGRAIN_ROUGHNESS_SCALE_FACTOR 3\nTRANSPORT_ROUGHNESS_SCALING_FACTOR 4\n"
      "FLOW_BBL_STREAMING ON\nWAVE_BOTTOM_FRICTION_COEF 0.5\nWAVE-CURRENT_MEAN_STRESS HT91\n"
      "BEDSLOPE_FRICTION_FACTOR ON\nMANNINGS_N_CONSTANT 0.03\nNOT_A_FRICTION_CARD 1\n");
  ASSERT_EQ(left, std::vector<std::string>{"NOT_A_FRICTION_CARD"});
  EXPECT_FALSE(s.wall_friction);
  EXPECT_FLOAT_EQ(s.wall_fric_factor, 2.5f);
  EXPECT_FLOAT_EQ(s.ripple_scale, 1.5f);
  EXPECT_FLOAT_EQ(s.dune_scale, 2.0f);
  EXPECT_FLOAT_EQ(s.grain_scale, 3.0f);
  EXPECT_FLOAT_EQ(s.transport_scale, 4.0f);
  EXPECT_TRUE(s.bbl_streaming);
  EXPECT_FLOAT_EQ(s.wave_fric_coef, 0.5f);
  EXPECT_EQ(s.wc_model, WcModel::ht91);
  EXPECT_TRUE(s.bedslope_friction);
  // One card sets three things: the method, the constant flag and the value. The method was
  // dynamic and the flag was off before it.
  EXPECT_EQ(s.fric_method, FricMethod::manning);
  EXPECT_TRUE(s.fric_constant);
  EXPECT_FLOAT_EQ(s.fric_value, 0.03f);
}

TEST(FrictionCards, MethodWordsAndInputNames) {
  struct Case {
    std::string cards;
    FricMethod method;
  };
  // The input card keeps the earlier method when its word is unknown, so MANNING_COEF survives
  // SOMETHING, while a known later word replaces it. The method number 7 matches no listed method
  // and is stored as it stands.
  const std::vector<Case> cases = {
      {"BOTTOM_ROUGHNESS_METHOD AUTOMATIC", FricMethod::dynamic},
      {"BOTTOM_ROUGHNESS_METHOD FRICTION_COEFFICIENT", FricMethod::drag},
      {"BOTTOM_ROUGHNESS_METHOD MANNINGS", FricMethod::manning},
      {"BOTTOM_ROUGHNESS_METHOD HEIGHT", FricMethod::roughness},
      {"BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT", FricMethod::linear},
      {"BOTTOM_FRICTION_INPUT MANNING_COEF", FricMethod::manning},
      {"BOTTOM_FRICTION_INPUT MANNING_COEF\nBOTTOM_FRICTION_INPUT DYNAMIC", FricMethod::dynamic},
      {"BOTTOM_FRICTION_INPUT MANNING_COEF\nBOTTOM_FRICTION_INPUT SOMETHING", FricMethod::manning},
      {"BED_FRICTION_COEF 7", static_cast<FricMethod>(7)},
      {"LINEAR_FRICTION_COEF_CONSTANT 0.001", FricMethod::linear},
      {"ROUGHNESS_VALUE 2 cm", FricMethod::roughness},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // Each case gets a new model, since a method left by the case before would hide a card that
    // sets nothing.
    FlowModel fm;
    // An empty list means the card was taken, which holds even for the unknown input word that
    // changes nothing.
    EXPECT_TRUE(fm.flow_cards(c.cards + "\n").empty());
    EXPECT_EQ(fm.m.fric.set.fric_method, c.method);
  }
  FlowModel fm;
  fm.flow_cards("ROUGHNESS_HEIGHT_CONSTANT 5 cm\n");
  // The unit after the number is applied when the card is read: 5 cm is stored as 0.05 m.
  EXPECT_FLOAT_EQ(fm.m.fric.set.fric_value, 0.05f);
  EXPECT_TRUE(fm.m.fric.set.fric_constant);
}

TEST(FrictionCards, RippleMethodsAndTheLaterCardWins) {
  // One model reads the cards in several calls. The settings are kept from call to call, so each
  // check sees the effect of the latest card on what the earlier ones left.
  FlowModel a;
  a.flow_cards("RIPPPLE_METHOD SOULSBY_WHITEHOUSE\n");
  EXPECT_EQ(a.m.fric.set.ripple_method, RippleMethod::soulsby_whitehouse);
  a.flow_cards("TRANSPORT_ROUGHNESS_METHOD SOULSBY-WHITEHOUSE\n");
  EXPECT_EQ(a.m.fric.set.ripple_method, RippleMethod::raudkivi);
  a.flow_cards("RIPPPLE_METHOD VAN_RIJN\n");
  EXPECT_EQ(a.m.fric.set.ripple_method, RippleMethod::van_rijn);
  // Unknown wave-current words leave the model.
  a.flow_cards("WAVE_CURRENT_MEAN_STRESS GM79\nWAVE_CURRENT_MEAN_STRESS NOPE\n");
  EXPECT_EQ(a.m.fric.set.wc_model, WcModel::gm79);
}

TEST(FrictionCards, ConstantThenDatasetOfAnotherMethod) {
  FlowModel fm;
  // The dataset card must change the method and also clear the constant flag, or the earlier 0.003
  // would still count as the value for the whole grid.
  fm.flow_cards("BOTTOM_FRICTION_COEF_CONSTANT 0.003\nROUGHNESS_DATASET Grid/Datasets/ks\n");
  const FricSettings& s = fm.m.fric.set;
  EXPECT_EQ(s.fric_method, FricMethod::roughness);
  EXPECT_FALSE(s.fric_constant);
  EXPECT_EQ(s.fric_path, "Grid/Datasets/ks");
}

TEST(FrictionCards, InvalidWordsStop) {
  // VAN_RIJN is a good word for RIPPPLE_METHOD but not for TRANSPORT_ROUGHNESS_METHOD: the two
  // cards have separate word lists although they set the same field.
  for (const char* text : {"BOTTOM_ROUGHNESS_METHOD SMOOTH\n", "RIPPPLE_METHOD NONE\n",
                           "TRANSPORT_ROUGHNESS_METHOD VAN_RIJN\n"}) {
    SCOPED_TRACE(text);
    FlowModel fm;
    EXPECT_THROW(fm.flow_cards(text), RunStop);
    const std::string out = fm.take_out();
    // The card at the start of the text decides which message is due. Both ripple cards share one
    // message.
    const bool roughness = std::string(text).find("BOTTOM") == 0;
    EXPECT_NE(out.find(roughness ? "ERROR: Invalid bottom roughness method" : "ERROR: Invalid wave ripple method"),
              std::string::npos)
        << out;
  }
}

TEST(FrictionCards, NegativeConstantsStopNamingTheCard) {
  for (const char* text : {"BOTTOM_FRICTION_COEF_CONSTANT -0.003\n", "MANNINGS_N_CONSTANT -0.02\n",
                           "LINEAR_FRICTION_COEF_CONSTANT -0.001\n", "ROUGHNESS_HEIGHT_CONSTANT -5 mm\n"}) {
    SCOPED_TRACE(text);
    FlowModel fm;
    EXPECT_THROW(fm.flow_cards(text), RunStop);
    const std::string out = fm.take_out();
    // The card name is the text up to the first blank. The message has to repeat it, so that the
    // user can find the card in the input.
    const std::string card = std::string(text).substr(0, std::string(text).find(' '));
    EXPECT_NE(out.find("ERROR: Invalid value for card: " + card), std::string::npos) << out;
    EXPECT_NE(out.find("must not be negative"), std::string::npos) << out;
  }
  // Zero is a valid (frictionless) input.
  FlowModel fm;
  fm.flow_cards("BOTTOM_FRICTION_COEF_CONSTANT 0\n");
  EXPECT_EQ(fm.m.fric.set.fric_value, 0.0f);
  EXPECT_EQ(fm.m.fric.set.fric_method, FricMethod::drag);
}

TEST(FrictionCards, NumbersOverTheSweepOfBadValues) {
  // As the hydrodynamic cards: 'x' stops naming the card, file and line; '.' is taken.
  const std::array<const char*, 7> values = {"nan", "inf", "-inf", "1e30", "2147483648", "-1", "0"};
  struct Case {
    const char* card;
    const char* expect;
  };
  // Position k of each string belongs to values[k]. For most cards the first six values stop the
  // run and 0 is accepted; for the method number -1 is accepted as well, and 2147483648 stops
  // because it is one more than a 32-bit integer can hold.
  const std::vector<Case> cases = {
      {"MANNINGS_N_CONSTANT", "xxxxxx."},
      {"BOTTOM_FRICTION_COEF_CONSTANT", "xxxxxx."},
      {"LINEAR_FRICTION_COEF_CONSTANT", "xxxxxx."},
      {"ROUGHNESS_HEIGHT_CONSTANT", "xxxxxx."},
      {"WALL_FRICTION_FACTOR", "xxxxxx."},
      {"RIPPLE_ROUGHNESS_SCALE_FACTOR", "xxxxxx."},
      {"DUNE_ROUGHNESS_SCALE_FACTOR", "xxxxxx."},
      {"GRAIN_ROUGHNESS_SCALE_FACTOR", "xxxxxx."},
      {"TRANSPORT_ROUGHNESS_SCALE_FACTOR", "xxxxxx."},
      {"WAVE_BOTTOM_FRICTION_COEFFICIENT", "xxxxxx."},
      {"BED_FRICTION_COEF", "xxxxx.."},  // a method number, taken as given
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k < values.size(); ++k) {
      const std::string line = std::string(c.card) + " " + values[k] + "\n";
      SCOPED_TRACE(line);
      FlowModel fm;
      if (c.expect[k] == 'x') {
        EXPECT_THROW(fm.flow_cards(line), RunStop);
        const std::string out = fm.take_out();
        EXPECT_NE(out.find(c.card), std::string::npos) << out;
        EXPECT_NE(out.find(values[k]), std::string::npos) << out;
        EXPECT_NE(out.find("test.qlcards, line 1"), std::string::npos) << out;
      } else {
        fm.flow_cards(line);
        // Taking the value is not enough: the reader must not have printed an error on the way
        // either.
        EXPECT_EQ(fm.take_out().find("ERROR"), std::string::npos);
      }
    }
  }
}

// ---- set-up, summary and coefficients --------------------------------------------------------

// Holds the fields a flow-only run of these cards need not, as the readers that print them do.
void hold_all(Model& m) {
  // These fields have size zero unless the run needs them, and the tests may not index them then.
  // The call must come before the coefficient update, which fills the fields that are held.
  for (FricField f : {FricField::mannings_n, FricField::taub, FricField::ustar}) fric_keep(m, f);
}

TEST(FrictionModule, DefaultIsDynamicAndSmooth) {
  FlowModel fm;
  fm.build("", 4, 3, 10.0f);
  Model& m = fm.m;
  hold_all(m);
  fric_coefficients(m);
  const GridRecord& g = m.grid;
  // Without ghost cells the loop below would cover active cells alone, and the ghost values would
  // go unchecked unnoticed.
  ASSERT_GT(g.ncells_total, g.ncells);
  for (int i = 1; i <= g.ncells_total; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(m.fric.z0[i], 1e-5f);
    // A roughness of 1e-5 on 1 m of water gives (0.4 / (ln 1e5 - 1))^2 = (0.4 / 10.51)^2 =
    // 0.001448. The tolerance allows for the rounded number.
    EXPECT_NEAR(m.fric.cfrict[i], 0.001448f, 5e-7f);
    EXPECT_NEAR(m.fric.mannings_n[i], manning_from_drag(9.81f, m.fric.cfrict[i], 1.0f, 10.0f), 1e-7f);
  }
  // Without bed-slope friction and waves neither the slope factor nor the friction term is held.
  EXPECT_EQ(m.fric.bedslope_fric_factor.size(), 0);
  EXPECT_EQ(m.fric.bed_fric_term.size(), 0);
  EXPECT_EQ(m.fric.rough_ripple.size(), g.ncells_total);
}

TEST(FrictionModule, FieldsHeldOnlyWhereTheRunReadsThem) {
  // The Manning coefficient is the input of its method, ustar feeds the eddy viscosity of
  // the models other than the constant one and Falconer's, the slope factor bed-slope
  // friction; a flow-only run reads the mean stress nowhere. Holding a field a run need not
  // hold changes none of the values the flow reads, to the bit.
  struct Case {
    const char* cards;
    bool n, ustar, slope;
  };
  const Case cases[] = {
      {"BOTTOM_FRICTION_COEF_CONSTANT 0.003\nTURBULENCE_MODEL CONSTANT\n", false, false, false},
      {"MANNINGS_N_CONSTANT 0.025\nTURBULENCE_MODEL FALCONER\n", true, false, false},
      {"ROUGHNESS_HEIGHT_CONSTANT 0.05\nTURBULENCE_MODEL PARABOLIC\n", false, true, false},
      {"BOTTOM_FRICTION_COEF_CONSTANT 0.003\nBED_SLOPE_FRICTION_FACTOR ON\n", false, true, true},
      {"LINEAR_FRICTION_COEF_CONSTANT 0.002\nTURBULENCE_MODEL SUBGRID\n", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // The lean model holds what its cards call for, the full one all the optional fields of
    // hold_all. They are otherwise built and driven alike, so a difference can come only from the
    // holding.
    FlowModel lean, full;
    for (FlowModel* fm : {&lean, &full}) {
      fm->build(std::string("WATER_PONDING ON\n") + c.cards, 4, 3, 10.0f);
      FlowState& f = fm->m.hydro.flow;
      for (int i = 1; i <= fm->m.grid.ncells; ++i) {
        // The pattern gives u the values -0.15, -0.05, 0.05 and 0.15 in turn, never zero, so
        // friction acts in each cell and a wrong speed would show.
        f.u[i] = 0.1f * static_cast<real>(i % 4) - 0.15f;
        f.v[i] = 0.07f * static_cast<real>(i % 3);
      }
    }
    const FricRecord& fr = lean.m.fric;
    const int nt = lean.m.grid.ncells_total;
    // The sizes are read straight after the build, before any update. A held field spans active
    // and ghost cells; one that is not held has size zero.
    EXPECT_EQ(fr.mannings_n.size(), c.n ? nt : 0);
    EXPECT_EQ(fr.taub.size(), 0);
    EXPECT_EQ(fr.ustar.size(), c.ustar ? nt : 0);
    EXPECT_EQ(fr.bedslope_fric_factor.size(), c.slope ? nt : 0);
    EXPECT_EQ(fr.bed_fric_term.size(), 0);
    hold_all(full.m);
    // Friction comes first because the momentum coefficients are built with its drag and effective
    // velocity. Running the iteration update as well covers both ways the friction fields are
    // refreshed.
    for (FlowModel* fm : {&lean, &full}) {
      fric_coefficients(fm->m);
      fric_iteration_coefficients(fm->m);
      hydro_temporal_coef(fm->m);
      hydro_momentum_coef(fm->m);
    }
    const FricRecord& fa = full.m.fric;
    const FlowState &a = lean.m.hydro.flow, &b = full.m.hydro.flow;
    for (int i = 1; i <= nt; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(fr.cfrict[i], fa.cfrict[i]);
      EXPECT_EQ(fr.z0[i], fa.z0[i]);
      EXPECT_EQ(fr.uelwc[i], fa.uelwc[i]);
      // Where the lean model does not hold ustar there is nothing to index, so the comparison
      // depends on the case.
      if (c.ustar) {
        EXPECT_EQ(fr.ustar[i], fa.ustar[i]);
      }
      // The friction fields are compared on ghost cells too; the velocity and the momentum
      // coefficients only on active cells.
      if (i > lean.m.grid.ncells) continue;
      EXPECT_EQ(a.uv[i], b.uv[i]);
      EXPECT_EQ(a.sp[i], b.sp[i]);
      EXPECT_EQ(a.su[i], b.su[i]);
    }
  }
}

TEST(FrictionModule, SlopeFactorOfOneLeavesTheMomentumBitForBit) {
  // A held factor of 1 (bed-slope friction on, the bed still) and no factor at all give
  // the same diagonal: 1 x cfrict is cfrict.
  FlowModel off, on;
  off.build("BOTTOM_FRICTION_COEF_CONSTANT 0.0031\nWATER_PONDING ON\n", 4, 3, 10.0f);
  on.build("BOTTOM_FRICTION_COEF_CONSTANT 0.0031\nWATER_PONDING ON\nBED_SLOPE_FRICTION_FACTOR ON\n", 4, 3, 10.0f);
  // The sizes confirm that the two models really take the two different routes, with and without a
  // stored factor. Otherwise the equality below would prove nothing.
  ASSERT_EQ(off.m.fric.bedslope_fric_factor.size(), 0);
  ASSERT_EQ(on.m.fric.bedslope_fric_factor.size(), on.m.grid.ncells_total);
  for (FlowModel* fm : {&off, &on}) {
    FlowState& f = fm->m.hydro.flow;
    // The speed grows with the cell number, so the friction part of the diagonal differs from cell
    // to cell.
    for (int i = 1; i <= fm->m.grid.ncells; ++i) f.u[i] = 0.013f * static_cast<real>(i);
    fric_coefficients(fm->m);
    hydro_temporal_coef(fm->m);
    hydro_momentum_coef(fm->m);
  }
  for (int i = 1; i <= off.m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(on.m.fric.bedslope_fric_factor[i], 1.0f);
    EXPECT_NE(off.m.hydro.flow.sp[i], off.m.hydro.flow.time_coef_mom[i]);  // the friction acts
    EXPECT_EQ(off.m.hydro.flow.sp[i], on.m.hydro.flow.sp[i]);
  }
}

TEST(FrictionModule, RoughnessHeightConstantEverywhereAndPrinted) {
  FlowModel fm;
  fm.build("ROUGHNESS_HEIGHT_CONSTANT 0.05\n", 3, 3, 10.0f);
  Model& m = fm.m;
  // z0 is the roughness height over 30: 0.05 / 30 = 0.001667. It is already in place after the
  // build; the second loop shows that the update leaves it alone and derives the drag from it.
  for (int i = 1; i <= m.grid.ncells_total; ++i) EXPECT_NEAR(m.fric.z0[i], 0.001667f, 5e-7f);
  fric_coefficients(m);
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    EXPECT_NEAR(m.fric.z0[i], 0.001667f, 5e-7f);
    EXPECT_NEAR(m.fric.cfrict[i], drag_from_z0(0.05f / 30.0f, 1.0f), 1e-7f);
  }
  // Whatever the build printed is thrown away here, so the exact comparison sees the friction
  // block alone.
  fm.take_out();
  fric_print(m);
  EXPECT_EQ(fm.take_out(),
            "  Bottom and Wall Friction\n"
            "    Constant Roughness Height: 50.000 mm\n"
            "    Wall Friction:              ON\n"
            "    Wall Friction Factor:        1.000\n"
            "    Bed-slope Friction Factor:  OFF\n");
}

TEST(FrictionModule, SummaryBlocks) {
  struct Case {
    std::string cards;
    int run_mode;
    std::string block;
  };
  // Run mode 2 prints no wave-current lines, while 3 and 4 do. The wave friction coefficient line
  // comes with QUAD but not with DATA13, and the wall factor line is dropped when wall friction is
  // off.
  const std::vector<Case> cases = {
      {"", 2,
       "  Bottom and Wall Friction\n"
       "    Dynamic bottom friction:    ON\n"
       "    Roughness scaling factors:\n"
       "      Ripple:                   1.00000\n"
       "      Dune:                     1.00000\n"
       "      Grain:                    1.00000\n"
       "      Transport:                1.00000\n"
       "    Wall Friction:              ON\n"
       "    Wall Friction Factor:        1.000\n"
       "    Bed-slope Friction Factor:  OFF\n"},
      {"BOTTOM_FRICTION_COEF_VALUE 0.003\nUSE_WALL_FRICTION_TERMS OFF\nBED_SLOPE_FRICTION_FACTOR ON\n"
       "FLOW_BBL_STREAMING ON\n",
       3,
       "  Bottom and Wall Friction\n"
       "    Constant Friction Coeff     0.003\n"
       "    Wall Friction:              OFF\n"
       "    Bed-slope Friction Factor:  ON\n"
       "    Wave-Current Mean Bottom Shear Stress Model: QUAD\n"
       "      Wave Bottom Friction Coefficient:         0.650\n"
       "    Bottom boundary layer streaming: ON\n"},
      {"MANNINGS_N_VALUE 0.025\nWAVE-CURRENT_MEAN_STRESS DATA13\n", 4,
       "  Bottom and Wall Friction\n"
       "    Constant Mannings N:        0.025\n"
       "    Wall Friction:              ON\n"
       "    Wall Friction Factor:        1.000\n"
       "    Bed-slope Friction Factor:  OFF\n"
       "    Wave-Current Mean Bottom Shear Stress Model: DATA13\n"},
      {"LINEAR_BOTTOM_FRICTION_COEF_CONSTANT 0.002\n", 2,
       "  Bottom and Wall Friction\n"
       "    Constant Linear Friction Coeff:  0.002\n"
       "    Wall Friction:              ON\n"
       "    Wall Friction Factor:        1.000\n"
       "    Bed-slope Friction Factor:  OFF\n"},
      {"MANNINGS_DATASET rough.h5 Datasets/n\n", 2,
       "  Bottom and Wall Friction\n"
       "    Mannings N File:            rough.h5\n"
       "    Mannings N Path:            Datasets/n\n"
       "    Wall Friction:              ON\n"
       "    Wall Friction Factor:        1.000\n"
       "    Bed-slope Friction Factor:  OFF\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    FlowModel fm;
    // The mode is set before the cards are read and the block is printed, because it decides
    // whether the wave-current part appears.
    fm.m.run.run_mode = static_cast<RunMode>(c.run_mode);
    if (c.cards.find("DATASET") != std::string::npos) {
      // The dataset card only names the file here: it is found in the working folder.
      const auto dir = std::filesystem::temp_directory_path() / ("qel_fric_" + std::to_string(::getpid()));
      // The process number in the folder name keeps test programs that run at the same time out of
      // each other's files.
      std::filesystem::create_directories(dir);
      const auto cwd = std::filesystem::current_path();
      std::filesystem::current_path(dir);
      { std::ofstream(dir / "rough.h5") << "x"; }
      fm.flow_cards(c.cards);
      // The working folder belongs to the whole process. It is put back before the temporary one
      // is removed, so that later cases do not run in a folder that is gone.
      std::filesystem::current_path(cwd);
      std::filesystem::remove_all(dir);
    } else {
      fm.flow_cards(c.cards);
    }
    fm.take_out();
    fric_print(fm.m);
    EXPECT_EQ(fm.take_out(), c.block);
  }
}

TEST(FrictionModule, LinearFrictionMustBeConstant) {
  FlowModel fm;
  // The method card selects linear friction without giving a constant. The card itself is
  // accepted; the stop comes when the summary is printed.
  fm.flow_cards("BOTTOM_ROUGHNESS_METHOD LINEAR_FRICTION_COEFFICIENT\n");
  EXPECT_THROW(fric_print(fm.m), RunStop);
  EXPECT_NE(fm.take_out().find("ERROR: Linear bottom friction must be spatially constant"), std::string::npos);
}

TEST(FrictionModule, ManningAtTwentyMetresUsesTheCap) {
  FlowModel fm;
  // A bed 20 m below the datum gives 20 m of water, twice the cap of the Manning relation.
  fm.build("MANNINGS_N_CONSTANT 0.025\n", 3, 2, 10.0f, std::vector<float>(6, -20.0f));
  Model& m = fm.m;
  fric_coefficients(m);
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(m.fric.mannings_n[i], 0.025f);
    EXPECT_NEAR(m.fric.cfrict[i], 0.002846f, 5e-7f);
    // The cap applies to the drag but not to the roughness length, which is taken from that drag
    // at the full 20 m.
    EXPECT_NEAR(m.fric.z0[i], z0_from_drag(m.fric.cfrict[i], 20.0f), 1e-9f);
  }
}

TEST(FrictionModule, DragConstantGivesConsistentStress) {
  FlowModel fm;
  fm.build("BOTTOM_FRICTION_COEF_CONSTANT 0.003\n", 3, 3, 10.0f, std::vector<float>(9, -2.0f));
  Model& m = fm.m;
  hold_all(m);
  FlowState& f = m.hydro.flow;
  // The components 0.3 and -0.4 give a speed of exactly 0.5. Only active cells are set, yet the
  // checks below include ghost cells, so the update has to supply the ghost values itself.
  for (int i = 1; i <= m.grid.ncells; ++i) {
    f.u[i] = 0.3f;
    f.v[i] = -0.4f;
  }
  fric_coefficients(m);
  const real rho = m.hydro.set.rhow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(m.fric.cfrict[i], 0.003f);
    EXPECT_FLOAT_EQ(m.fric.uelwc[i], 0.5f);
    EXPECT_FLOAT_EQ(m.fric.taub[i], rho * 0.003f * 0.25f);
    EXPECT_FLOAT_EQ(m.fric.ustar[i], std::sqrt(m.fric.taub[i] / rho + 1e-15f));
    EXPECT_NEAR(m.fric.mannings_n[i], manning_from_drag(9.81f, 0.003f, 2.0f, 10.0f), 1e-7f);
    EXPECT_NEAR(m.fric.z0[i], z0_from_drag(0.003f, 2.0f), 1e-9f);
  }
  for (int i = 1; i <= m.grid.ncells; ++i) EXPECT_FLOAT_EQ(f.uv[i], 0.5f);
}

// Cells repeat their neighbour's depth or drag (the update keeps the last costly result and
// reuses it) or change it, above and below the depth cap of the Manning relation: every
// cell must hold exactly what the formulas give it alone. Within the outer iterations the
// same values come back, except the Manning coefficient of the drag method, which waits for
// the step's last update.
TEST(FrictionModule, EveryCellGetsItsOwnFormulaValuesExactly) {
  // Cells 7 and 8, with 20 m and 10 m, are a telling pair. Both count as 10 m in the Manning
  // relation and so share a drag, but z0 follows the true depth and is twice as large at 20 m.
  // Reuse keyed on the capped depth would give cell 8 the wrong z0.
  const std::vector<float> depths = {3.0f, 3.0f, 12.0f, 12.0f, 0.5f, 3.0f, 20.0f, 10.0f, 10.0f, 2.5f, 2.5f, 7.0f};
  struct Case {
    const char* cards;
    int method;  // 1 drag, 2 Manning, 3 roughness height
  };
  const Case cases[] = {{"BOTTOM_FRICTION_COEF_CONSTANT 0.003\n", 1},
                        {"MANNINGS_N_CONSTANT 0.025\n", 2},
                        {"ROUGHNESS_HEIGHT_CONSTANT 0.05\n", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    FlowModel fm;
    fm.build(c.cards, 4, 3, 10.0f);
    Model& m = fm.m;
    hold_all(m);
    FlowState& f = m.hydro.flow;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      // The depths are written over those of the build, so neighbouring cells can repeat or change
      // their depth at will.
      f.h[i] = depths[static_cast<std::size_t>(i - 1)];
      f.u[i] = 0.1f * static_cast<real>(i % 3);
      f.v[i] = -0.2f;
    }
    const real g = m.hydro.set.grav;
    fric_coefficients(m);
    for (int i = 1; i <= m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      const real h = f.h[i];
      const FricRecord& fr = m.fric;
      if (c.method == 1) {
        // Exact equality is wanted: a reused result must be the very number that a separate call
        // gives for this cell, not one close to it.
        EXPECT_EQ(fr.mannings_n[i], manning_from_drag(g, 0.003f, h, 10.0f));
        EXPECT_EQ(fr.z0[i], z0_from_drag(0.003f, h));
      } else if (c.method == 2) {
        EXPECT_EQ(fr.cfrict[i], drag_from_manning(g, 0.025f, h, 10.0f));
        EXPECT_EQ(fr.z0[i], z0_from_drag(fr.cfrict[i], h));
      } else {
        EXPECT_EQ(fr.cfrict[i], drag_from_z0(fr.z0[i], h));
        EXPECT_EQ(fr.mannings_n[i], manning_from_drag(g, fr.cfrict[i], h, 10.0f));
      }
    }
    // The state after the full update, kept for comparison with the iteration update that follows.
    const FricRecord before = m.fric;
    if (c.method == 1)
      for (int i = 1; i <= m.grid.ncells; ++i) m.fric.mannings_n[i] = -1.0f;
    // The -1 put into the Manning field is a marker no formula yields. If it is still there
    // afterwards, the iteration update did not write the field; for the other two methods the
    // earlier values must be found instead.
    fric_iteration_coefficients(m);
    for (int i = 1; i <= m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(m.fric.cfrict[i], before.cfrict[i]);
      EXPECT_EQ(m.fric.z0[i], before.z0[i]);
      EXPECT_EQ(m.fric.uelwc[i], before.uelwc[i]);
      EXPECT_EQ(m.fric.ustar[i], before.ustar[i]);
      EXPECT_EQ(m.fric.mannings_n[i], c.method == 1 ? -1.0f : before.mannings_n[i]);
    }
  }
}

TEST(FrictionModule, LinearFrictionIsLinearFromTheFirstUpdate) {
  FlowModel fm;
  fm.build("LINEAR_FRICTION_COEF_CONSTANT 0.002\n", 3, 3, 10.0f, std::vector<float>(9, -3.0f));
  Model& m = fm.m;
  hold_all(m);
  FlowState& f = m.hydro.flow;
  // Cold start: still water; the speed floor 1e-3 m/s.
  fric_coefficients(m);
  // The stored drag is coefficient x depth / speed, so that drag times speed no longer depends on
  // the speed. In still water the floor gives 0.002 x 3 / 0.001 = 6 instead of a division by zero.
  EXPECT_FLOAT_EQ(m.fric.cfrict[1], 0.002f * 3.0f / 1e-3f);
  for (real speed : {0.2f, 0.7f}) {
    for (int i = 1; i <= m.grid.ncells; ++i) f.u[i] = speed;
    fric_coefficients(m);
    for (int i = 1; i <= m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      // At 0.2 m/s the drag is 0.03 and at 0.7 m/s about 0.0086, but the product stays 0.006. A
      // drag left over from the previous speed would break this on the second pass.
      EXPECT_FLOAT_EQ(m.fric.cfrict[i] * m.fric.uelwc[i], 0.002f * 3.0f);
      EXPECT_FLOAT_EQ(m.fric.uelwc[i], speed);
      EXPECT_NEAR(m.fric.z0[i], z0_from_drag(m.fric.cfrict[i], 3.0f), 1e-9f);
      // Passing 3 as the cap gives the same as the usual 10, because the depth is 3 m and neither
      // limits it.
      EXPECT_NEAR(m.fric.mannings_n[i], manning_from_drag(9.81f, m.fric.cfrict[i], 3.0f, 3.0f), 1e-7f);
    }
  }
}

TEST(FrictionModule, UnknownMethodNumberConvertsNothing) {
  FlowModel fm;
  fm.build("BED_FRICTION_COEF 7\n", 2, 2, 10.0f);
  hold_all(fm.m);
  fric_coefficients(fm.m);
  // No conversion matches method 7, so the drag and the Manning coefficient stay at zero and z0
  // keeps its default of 1e-5.
  EXPECT_EQ(fm.m.fric.cfrict[1], 0.0f);
  EXPECT_EQ(fm.m.fric.z0[1], 1e-5f);
  EXPECT_EQ(fm.m.fric.mannings_n[1], 0.0f);
}

TEST(FrictionModule, QuadWavesRaiseTheEffectiveVelocity) {
  FlowModel fm;
  fm.build("BOTTOM_FRICTION_COEF_CONSTANT 0.003\n", 3, 3, 10.0f);
  Model& m = fm.m;
  m.run.run_mode = RunMode::wave_inline;
  const int n = m.grid.ncells_total;
  WaveRecord& w = m.waves;
  // The wave fields must have the full size, ghost cells included, before they are filled or read.
  // Those not set below stay zero.
  for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.Wang, &w.Wlen, &w.Worb, &w.Worbrep, &w.wavediss, &w.wavestrx,
                             &w.wavestry})
    a->assign(n, 0.0f);
  w.Worb.fill(0.4f);
  w.Wper.fill(8.0f);
  FlowState& f = m.hydro.flow;
  m.hydro.set.wave_flux_on = true;  // the mass-flux velocity is held with its option
  f.us.assign(n, 0.0f);
  f.vs.assign(n, 0.0f);
  ASSERT_TRUE(waves_present(m));
  for (int i = 1; i <= m.grid.ncells; ++i) {
    f.u[i] = 0.5f;
    f.us[i] = 0.1f;
  }
  fric_coefficients(m);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    // The mass-flux velocity is taken off first, 0.5 - 0.1 = 0.4. The effective velocity is then
    // the root of 0.65 x 0.4^2 + 0.4^2 = 0.264, about 0.514.
    EXPECT_FLOAT_EQ(f.uv[i], 0.4f);
    EXPECT_FLOAT_EQ(m.fric.uelwc[i], std::sqrt(0.65f * 0.16f + 0.16f));
    EXPECT_GT(m.fric.uelwc[i], f.uv[i]);
  }
  // Without the wave fields the run mode alone does not bring waves in.
  w.Worb.clear();
  EXPECT_FALSE(waves_present(m));
  fric_coefficients(m);
  // With no waves the mass flux is no longer taken off, although f.us still holds 0.1: the speed
  // is the full 0.5, not 0.4.
  EXPECT_FLOAT_EQ(m.fric.uelwc[1], 0.5f);
}

TEST(FrictionModule, ZeroRoughnessHeightKeepsTheWaveModelsFinite) {
  // ks = 0 is floored at 1e-5 m like a dataset value: z0 = 0 would put A/z0 = infinity
  // into the wave friction factor and NaN into the parametric models.
  for (const char* model : {"DATA2", "DATA13", "HT91", "F84", "DSK88", "GM79"}) {
    SCOPED_TRACE(model);
    FlowModel fm;
    fm.build(std::string("ROUGHNESS_HEIGHT_CONSTANT 0\nWAVE_CURRENT_MEAN_STRESS ") + model + "\n", 3, 3, 10.0f);
    Model& m = fm.m;
    hold_all(m);
    // The floor acts on the height, before the division by 30, so z0 becomes about 3.3e-7 rather
    // than 1e-5.
    for (int i = 1; i <= m.grid.ncells_total; ++i) EXPECT_FLOAT_EQ(m.fric.z0[i], 1e-5f / 30.0f);
    m.run.run_mode = RunMode::wave_inline;
    const int n = m.grid.ncells_total;
    WaveRecord& w = m.waves;
    for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.Wang, &w.Wlen, &w.Worb, &w.Worbrep, &w.wavediss,
                               &w.wavestrx, &w.wavestry})
      a->assign(n, 0.0f);
    w.Worbrep.fill(0.4f);
    w.Wper.fill(8.0f);
    w.Wang.fill(0.5f);
    FlowState& f = m.hydro.flow;
    for (int i = 1; i <= m.grid.ncells; ++i) f.u[i] = 0.5f;
    fric_coefficients(m);
    for (int i = 1; i <= m.grid.ncells; ++i) {
      EXPECT_TRUE(std::isfinite(m.fric.taub[i])) << m.fric.taub[i];
      EXPECT_TRUE(std::isfinite(m.fric.uelwc[i])) << m.fric.uelwc[i];
      // Waves may add to the effective velocity but not lower it below the current speed. Equality
      // is allowed, and a NaN would fail here too.
      EXPECT_GE(m.fric.uelwc[i], f.uv[i]);
    }
  }
}

TEST(FrictionModule, MissingDatasetStopsNamingFileAndPath) {
  FlowModel fm;
  // The method asks for Manning values, but no card gives a constant or names a dataset, so there
  // is nothing to read.
  fm.flow_cards("HYDRO_TIMESTEP 60 s\nBOTTOM_ROUGHNESS_METHOD MANNINGS\n");
  test::cart_grid(fm.m, 2, 2, 10.0f, 10.0f);
  test::close_walls(fm.m);
  hydro_init(fm.m);
  // The set-up is done step by step instead of through build, which pins the stop on fric_init. It
  // needs the grid, its walls and the flow set-up to be ready first.
  EXPECT_THROW(fric_init(fm.m), RunStop);
  const std::string out = fm.take_out();
  EXPECT_NE(out.find("ERROR: Could not find roughness dataset"), std::string::npos) << out;
  EXPECT_NE(out.find("       File:"), std::string::npos);
  EXPECT_NE(out.find("  Check input files and restart"), std::string::npos);
}

// A model-data file with one scalar dataset of the given values (one time step).
void write_dataset(const std::string& file, const std::string& path, const std::vector<float>& vals) {
  xid st = 0, f = -1, d = -1;
  // An ASSERT leaves only this helper when it fails, and the calling test goes on. The helper
  // returns void because these macros require it.
  ASSERT_GE(xf_create_file(file, true, f, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(f, path, "m", "Hours", -1, d, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(d, 0.0, static_cast<int>(vals.size()), vals, st), 0);
  xf_close_group(d, st);
  xf_close_file(f, st);
}

TEST(FrictionModule, DatasetsOnTheFullGrid) {
  const auto dir = std::filesystem::temp_directory_path() / ("qel_fricds_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "bay_grid.h5").string();
  // 3 x 2 full grid, the middle cell of the first row inactive: 5 active cells.
  const std::vector<int> active = {1, 0, 1, 1, 1, 1};
  // Values are stored for the full grid, so the second one, 9.0, belongs to the inactive cell and
  // must not turn up anywhere. Full cells 1, 3, 4, 5 and 6 become active cells 1 to 5.
  write_dataset(file, "Datasets/ks", {0.03f, 9.0f, 0.0f, 0.06f, 0.09f, 0.12f});
  write_dataset((dir / "n.h5").string(), "Datasets/n", {0.02f, 9.0f, 0.03f, 0.04f, 0.05f, 0.06f});
  struct Case {
    std::string cards;
    std::vector<float> want;  // z0 for roughness, n for Manning (active cells)
    bool z0;
  };
  // The roughness card gives only a path and reads from the grid file; the Manning card names its
  // own file. The zero height in active cell 2 is raised to 1e-5 m, while 0.06 gives 0.06 / 30 =
  // 0.002.
  const std::vector<Case> cases = {
      {"ROUGHNESS_HEIGHT_DATASET Datasets/ks\n",
       {0.001f, 1e-5f / 30.0f, 0.002f, 0.003f, 0.004f}, true},
      {"MANNINGS_N_DATASET '" + (dir / "n.h5").string() + "' Datasets/n\n", {0.02f, 0.03f, 0.04f, 0.05f, 0.06f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    FlowModel fm;
    // The grid file name must be known before the build, because a dataset card without a file of
    // its own falls back on it.
    fm.m.grid.grid_file = file;
    // A stop during the build is turned into a test failure that shows the program's own message,
    // which the exception alone would not.
    try {
      fm.build(c.cards, 3, 2, 10.0f, {}, active);
    } catch (const RunStop&) {
      FAIL() << fm.take_out();
    }
    Model& m = fm.m;
    ASSERT_EQ(m.grid.ncells, 5);
    fric_coefficients(m);
    for (int i = 1; i <= 5; ++i) {
      SCOPED_TRACE(i);
      if (c.z0) {
        EXPECT_NEAR(m.fric.z0[i], c.want[static_cast<std::size_t>(i - 1)], 1e-9f);
      } else {
        EXPECT_FLOAT_EQ(m.fric.mannings_n[i], c.want[static_cast<std::size_t>(i - 1)]);
        EXPECT_NEAR(m.fric.cfrict[i], drag_from_manning(9.81f, m.fric.mannings_n[i], 1.0f, 10.0f), 1e-9f);
      }
    }
    // Ghost cells: their first active neighbour.
    const GridRecord& g = m.grid;
    // A ghost cell has no dataset value of its own. The search walks its faces and stops at the
    // first neighbour numbered 1 to ncells, the cell whose roughness and drag it must repeat.
    for (int gc = g.ncells + 1; gc <= g.ncells_total; ++gc) {
      int src = 0;
      for (int k = 1; k <= g.ncface[gc] && src == 0; ++k)
        if (g.cell2cell(gc, k) >= 1 && g.cell2cell(gc, k) <= g.ncells) src = g.cell2cell(gc, k);
      ASSERT_NE(src, 0);
      EXPECT_EQ(m.fric.z0[gc], m.fric.z0[src]);
      EXPECT_EQ(m.fric.cfrict[gc], m.fric.cfrict[src]);
    }
  }
  // A wrong path stops with the dataset error.
  FlowModel bad;
  bad.m.grid.grid_file = file;
  EXPECT_THROW(bad.build("ROUGHNESS_DATASET Datasets/none\n", 3, 2, 10.0f, {}, active), RunStop);
  const std::string out = bad.take_out();
  EXPECT_NE(out.find("Could not open dataset from"), std::string::npos) << out;
  EXPECT_NE(out.find("ERROR: Could not find roughness dataset"), std::string::npos) << out;
  EXPECT_NE(out.find("       Path: Datasets/none"), std::string::npos) << out;
  // Values no bed can have, on active cells, stop naming the dataset and the cell; an
  // inactive cell may hold anything.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN in the second place lies on the inactive cell and must pass; the one in the third
  // place must stop the run. The message gives both numberings, value 3 of the file and active
  // cell 2.
  write_dataset((dir / "badn.h5").string(), "Datasets/nan", {0.02f, nan, nan, 0.04f, 0.05f, 0.06f});
  // Again the NaN on the inactive cell is ignored, so the negative fourth value, active cell 3, is
  // the first one to be reported.
  write_dataset((dir / "badm.h5").string(), "Datasets/neg", {0.02f, nan, 0.03f, -0.04f, 0.05f, 0.06f});
  for (const auto& [name, path, value] : {std::tuple{"badn.h5", "Datasets/nan", "Value 3 (active cell 2)"},
                                          std::tuple{"badm.h5", "Datasets/neg", "Value 4 (active cell 3)"}}) {
    SCOPED_TRACE(path);
    FlowModel fm;
    fm.m.grid.grid_file = file;
    EXPECT_THROW(fm.build("MANNINGS_N_DATASET '" + (dir / name).string() + "' " + path + "\n", 3, 2, 10.0f, {}, active),
                 RunStop);
    const std::string o = fm.take_out();
    EXPECT_NE(o.find(std::string("       Path: ") + path), std::string::npos) << o;
    EXPECT_NE(o.find(value), std::string::npos) << o;
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qel
