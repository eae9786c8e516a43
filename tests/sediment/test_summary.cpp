// The "Sediment Transport" summary block, byte for byte, on the console and in the
// diagnostics file of a start-up.
#include <gtest/gtest.h>

#include "run/entry.h"
#include "sed_test_util.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

// The block as the console shows it: its headline and the indented lines after it.
std::string block_of(const std::string& text) {
  // The block runs from the first line that begins with the headline to just before the next line
  // that is empty or starts without a space. Text without the headline gives an empty string, so a
  // test that compares two blocks must also show that one of them has content.
  std::istringstream in(text);
  std::string block;
  bool on = false;
  for (std::string l; std::getline(in, l);) {
    // With position 0, rfind can match only at the start of the line, so the headline text further
    // inside a line does not open the block. The headline has no leading space itself, which is
    // why it is tested before the stop condition.
    if (l.rfind("Sediment Transport:", 0) == 0) on = true;
    else if (on && (l.empty() || l[0] != ' ')) break;
    // getline strips the newline; putting one back after each line keeps the result comparable
    // with literals whose lines all end in one.
    if (on) block += l + "\n";
  }
  return block;
}

// Runs the start-up on the given cards and cuts the block from the text collected in the model's
// out stream. Each call builds its own directory and model, so every set of cards starts from a
// fresh model.
std::string start_up_block(const std::string& cards) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, cards);
  return block_of(sm.out.str());
}

}  // namespace

// A grain size alone does not turn transport on: without CALC_SEDIMENT_TRANSPORT the block is the
// headline only, with no indented line after it.
TEST(SedSummary, OffIsOneLineAfterAnEmptyOne) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "SEDIMENT_GRAIN_SIZE 0.2 mm\n");
  const std::string out = sm.out.str();
  // block_of drops whatever precedes the headline, so the empty line is looked for in the raw
  // output: the first newline ends the line before, the second is the empty line itself.
  EXPECT_NE(out.find("\n\nSediment Transport:             OFF\n"), std::string::npos);
  EXPECT_EQ(block_of(out), "Sediment Transport:             OFF\n");
}

// Only the switch and the grain size are given, so the other values are defaults or derived from
// them. The critical shear stress, for example, follows from the Shields parameter: 0.0519 x (2650
// - 1025) x 9.81 x 0.0002 is about 0.165 Pa, with water at 1025 kg/m^3.
TEST(SedSummary, SingleSizeDefaults) {
  const std::string want =
      "Sediment Transport:             ON\n"
      "  Transport Model:              NET\n"
      "  Max Total-load Conc. Capacity:   200.00 kg/m^3\n"
      "  Transport Capacity Formula:   LUND-VOKA\n"
      "  Timing\n"
      "    Transport Time Step:          60.00 sec\n"
      "    Morphologic Time Step:        60.00 sec\n"
      "    Morphology Starting Time:      0.00 hrs\n"
      "  Sediment Properties\n"
      "    Density:                    2650.00 kg/m^3\n"
      "    Porosity:                   0.40\n"
      "    Charactestic Diameter:       0.200   mm\n"
      "    Fall Velocity:              0.0225 m/s\n"
      "    Corey Shape Factor:         0.7000\n"
      "    Shields Parameter:          0.0519\n"
      "    Critical Shear Stress:      0.1653 Pa\n"
      "  Total-load Adaptation Coefficient\n"
      "    Method:                     CONSTANT_LENGTH\n"
      "    Adaptation length:          10.00 m\n"
      "  Hardbottom:                   OFF\n"
      "  Avalanching:                  OFF\n"
      "  Scaling factors\n"
      "    Suspended Load:             1.00\n"
      "    Bed Load:                   1.00\n"
      "    Morphologic:                1.00\n"
      "  Bed slope effects\n"
      "    Diffusion coefficient:      0.10\n"
      "    Transport Correction:       NONE\n"
      "  Schmidt Number:                 1.00\n"
      "  Inflow Loading Factor:        1.00\n"
      "  Concentration profile:        EXPONENTIAL\n"
      "   Note: Used for Total Load Correction Factor\n"
      "  Variable D50:                 OFF\n"
      "  Global Sediment Balance Log:  OFF\n"
      "  Numerical Methods\n"
      "    Matrix Solver:              GMRES\n"
      "    Temporal Scheme:            TWO-LEVEL\n"
      "    Advection Scheme:           EXPONENTIAL\n"
      "    Spatial Derivative Scheme:  CBGG\n"
      "    Maximum transport iterations: 18\n";
  // Comparing the complete string also catches an added, missing or reordered line and a shift of
  // a single space, which searches for separate lines could let through.
  EXPECT_EQ(start_up_block("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n"), want);
}

// Avalanching, the bed-load and suspended-load
// adaptation sections, Bailard coefficients, constant mixing and correction factor and
// the three-level scheme.
TEST(SedSummary, SingleSizeWithOptions) {
  // Several options replace default lines instead of adding to them: a constant grain size takes
  // the place of the Shields and critical stress lines, the constant mixing coefficient that of
  // the Schmidt number, and the constant correction factor that of the concentration profile and
  // its note.
  const std::string want =
      "Sediment Transport:             ON\n"
      "  Transport Model:              NET\n"
      "  Max Total-load Conc. Capacity:   200.00 kg/m^3\n"
      "  Transport Capacity Formula:   WU\n"
      "  Timing\n"
      "    Transport Time Step:          60.00 sec\n"
      "    Morphologic Time Step:        60.00 sec\n"
      "    Morphology Starting Time:      0.00 hrs\n"
      "  Sediment Properties\n"
      "    Density:                    2650.00 kg/m^3\n"
      "    Porosity:                   0.40\n"
      "    Charactestic Diameter:       0.300   mm\n"
      "    Fall Velocity:              0.0401 m/s\n"
      "    Corey Shape Factor:         0.7000\n"
      "    Constant Grain Size Specified\n"
      "  Total-load Adaptation Coefficient\n"
      "    Method:                     WGHT_AVG_BED_SUSP_LENGTH\n"
      "  Bed-load Adaptation Coefficient\n"
      "    Method:                     DEPTH_DEPENDANT\n"
      "    Depth dependant factor:      8.00\n"
      "  Suspended-load Adaptation Coefficient\n"
      "    Method:                     CONSTANT_ALPHA\n"
      "    Adaptation coefficient:      2.00\n"
      "  Hardbottom:                   OFF\n"
      "  Avalanching:                  ON\n"
      "    Repose angle:                32.00 deg\n"
      "    Relaxation coefficient:       0.10\n"
      "    Maximum iterations:         200\n"
      "  Scaling factors\n"
      "    Suspended Load:             1.00\n"
      "    Bed Load:                   1.00\n"
      "    Morphologic:                1.00\n"
      "  Bed slope effects\n"
      "    Diffusion coefficient:      0.10\n"
      "    Transport Correction:       BAILARD\n"
      "    Bed-load coefficient:       1.60\n"
      "    Susp-load coefficient:      0.02\n"
      "  Constant Mixing Coefficient:  0.01\n"
      "  Inflow Loading Factor:        0.00\n"
      "  Constant Total Load Correction Factor:   0.50\n"
      "  Variable D50:                 OFF\n"
      "  Global Sediment Balance Log:  ON\n"
      "  Numerical Methods\n"
      "    Matrix Solver:              GMRES\n"
      "    Temporal Scheme:            THREE-LEVEL\n"
      "    Implicit Weighting Factor:    0.50\n"
      "    Advection Scheme:           EXPONENTIAL\n"
      "    Spatial Derivative Scheme:  CBGG\n"
      "    Maximum transport iterations: 18\n";
  // Negative adaptation lengths select a method instead of giving metres: -2 for the total load
  // gives the weighted average length, and -8 for the bed load gives the depth-dependent method
  // with factor 8.00. The weighting factor 0.5 brings the three-level scheme, and CLEAR_WATER
  // shows as an inflow loading factor of 0.00.
  EXPECT_EQ(start_up_block("CALC_SEDIMENT_TRANSPORT ON\nCONSTANT_GRAIN_SIZE 0.3 mm\nUSE_AVALANCHING ON\n"
                           "ADAPTATION_LENGTH_TOTAL -2\nADAPTATION_LENGTH_BED -8\n"
                           "ADAPTATION_METHOD_SUSPENDED CONSTANT_ALPHA\nBEDSLOPE_TRANSPORT_FORMULATION BAILARD\n"
                           "SEDIMENT_CONSTANT_MIX_COEFFICIENT 0.01\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 0.5\n"
                           "IMPLICIT_WEIGHTING_FACTOR 0.5\nTRANSPORT_FORMULA WU\nSEDIMENT_INFLOW_BC CLEAR_WATER\n"
                           "GLOBAL_SEDIMENT_BUDGET ON\n"),
            want);
}

TEST(SedSummary, AdaptationValueLinesByMethod) {
  struct Case {
    const char* cards;
    // Text that must appear in one piece in the block. Ending it with the Hardbottom label proves
    // that no further line follows in the adaptation section, as for LIN, which prints no value
    // line.
    const char* lines;
  };
  // The first case names no method: the time card alone selects CONSTANT_TIME. The second relies
  // on the default erosion and deposition lengths. In the third, -1 for the total load opens the
  // separate bed-load and suspended-load sections.
  const Case cases[] = {
      {"ADAPTATION_TIME_TOTAL 2.5\n", "    Method:                     CONSTANT_TIME\n    Adaptation time:             2.50 sec\n"},
      {"ADAPTATION_METHOD_TOTAL CONSTANT_EROS_DEPO_LENGTH\n",
       "    Method:                     CONSTANT_EROS_DEPO_LENGTH\n    Erosion length:             10.00 m\n"
       "    Deposition length:           5.00 m\n  Hardbottom:"},
      {"ADAPTATION_LENGTH_TOTAL -1\nADAPTATION_TIME_BED 3\nADAPTATION_METHOD_BED CONSTANT_TIME\n"
       "ADAPTATION_METHOD_SUSPENDED LIN\n",
       "  Bed-load Adaptation Coefficient\n    Method:                     CONSTANT_TIME\n"
       "    Adaptation time:             3.00 sec\n  Suspended-load Adaptation Coefficient\n"
       "    Method:                     LIN\n  Hardbottom:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    const std::string b = start_up_block(std::string("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n") + c.cards);
    EXPECT_NE(b.find(c.lines), std::string::npos) << b;
  }
}

// The whole program on a 40 x 4 channel: the block reaches the console and QEL_DIAG.txt.
TEST(SedSummary, ProgramRunWritesTheBlockToConsoleAndDiagnosticsFile) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("channel.cart", cart_grid_text(40, 4, 250.0));
  qel::testing::write_file("channel.qlcards",
                           "GRID_FILE channel.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n"
                           "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nEND_PARAMETERS\n");
  SedModel sm;
  const char* argv[] = {"qel", "channel.qlcards"};
  EXPECT_EQ(qel_main(sm.m, 2, argv), 0);
  // The searches below show that the console block has content; without them, the final comparison
  // with the file would also hold for two empty strings.
  const std::string console = block_of(sm.out.str());
  EXPECT_NE(console.find("    Charactestic Diameter:       0.200   mm\n"), std::string::npos) << console;
  EXPECT_NE(console.find("    Maximum transport iterations: 18\n"), std::string::npos);
  // One grain size only, so the hiding and exposure section must be absent.
  EXPECT_EQ(console.find("  Hiding and Exposure"), std::string::npos);
  EXPECT_EQ(block_of(qel::testing::read_file("QEL_DIAG.txt")), console);
}

// A time step too wide for its field prints as asterisks (the card allows at most one day,
// the step may be set otherwise).
TEST(SedSummary, WideTimeStepPrintsAsterisks) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n");
  // Set after start-up to get past the card's limit. The field is 8 characters wide: a day,
  // 86400.00, just fills it, while 100000.00 needs 9. The morphologic step follows the same value,
  // so both lines overflow.
  sm.m.hydro.time.dt = 100000.0f;
  const std::vector<std::string> b = sed_summary_lines(sm.m);
  // Guards the indexing below. Entry 0 is the empty line before the headline, which puts the two
  // time steps at 6 and 7.
  ASSERT_GE(b.size(), 8u);
  EXPECT_EQ(b[6], "    Transport Time Step:       ******** sec");
  EXPECT_EQ(b[7], "    Morphologic Time Step:     ******** sec");
}

// A layer without a composition of its own lists the size-class fractions it takes from the
// layer above, as the bed it starts from holds them.
TEST(SedSummary, InheritedFractionsAreListedWithTheLayer) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("channel.cart", cart_grid_text(10, 3, 50.0));
  qel::testing::write_file("channel.qlcards",
                           "GRID_FILE channel.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n"
                           "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
                           "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2 m\nFRACTIONS 3 0.2 0.3 0.5\nEND\n"
                           "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 0.3 m\nEND\nEND_PARAMETERS\n");
  SedModel sm;
  const char* argv[] = {"qel", "channel.qlcards"};
  ASSERT_EQ(qel_main(sm.m, 2, argv), 0) << sm.out.str();
  // Inner bounds are geometric means of neighbouring diameters: sqrt(0.1 x 0.2) = 0.141 and
  // sqrt(0.2 x 0.4) = 0.283. The outer ones continue the same ratio: 0.1 / sqrt(2) = 0.071 and 0.4
  // x sqrt(2) = 0.566.
  const std::string rows =
      "    Composition Method:         SIZE_CLASS_FRACTIONS\n"
      "            Lower     Upper  Characteristic  Size Class\n"
      "    Class  bound,mm  bound,mm  diameter,mm   Fraction,%\n"
      "       1     0.071     0.141     0.100          20.00\n"
      "       2     0.141     0.283     0.200          30.00\n"
      "       3     0.283     0.566     0.400          50.00\n";
  const std::string block = block_of(sm.out.str());
  // The position of layer 2's heading is the starting point for the second search, so the rows of
  // layer 1 above it cannot satisfy that check.
  const std::size_t l2 = block.find("   Bed Layer:  2\n");
  ASSERT_NE(l2, std::string::npos) << block;
  EXPECT_NE(block.find(rows), std::string::npos) << block;        // layer 1
  EXPECT_NE(block.find(rows, l2), std::string::npos) << block;    // layer 2, inherited
  EXPECT_EQ(block_of(qel::testing::read_file("QEL_DIAG.txt")), block);
  // The bed of layer 2 is the one listed.
  const SedRecord& s = sm.m.sed;
  // Cell 7 stands for the bed, with class k and layer 2 as the other indices; the expected
  // fractions are 0.2, 0.3 and 0.5. The float comparison tolerates the rounding of the product
  // with 0.1f.
  for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(s.pbk(7, k, 2), 0.1f * (k == 1 ? 2 : k == 2 ? 3 : 5));
}
