// Structure cards: single-line cards and blocks of tide gates, schedules, weirs, culverts
// and rubble mounds, their defaults, limits and the stops on misplaced or bad values.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "card_feed.h"
#include "records/model.h"
#include "structures/structures.h"
#include "struct_test_util.h"

using namespace qel;

namespace {

// The structure tests' model, with a stop that expects the card reader to stop.
struct StructModel : test::StructModel {
  // EXPECT_THROW does not end the test, so the console text comes back even when nothing stopped.
  // Callers can then search it for the message that the stop left behind.
  std::string stop(const std::string& text) {
    EXPECT_THROW(cards(text), RunStop) << text;
    return out.str();
  }
};

// The values of a list as the numbers the cards give them.
template <class T>
std::vector<int> list(const Array1<T>& a) {
  // The cast lets enumerations such as gate types, flap settings and directions be compared with
  // the plain numbers on the cards. It also cuts off fractions, so real-valued arrays are compared
  // in another way.
  std::vector<int> v;
  for (const T& x : a) v.push_back(static_cast<int>(x));
  return v;
}

// Two gates with 3 and 2 cells. The counts come before the lists whose lengths depend on them, and
// CELLS runs on over a second line. FLOW_COEFFICIENT holds a forward and backward pair for each
// gate. The control elements are 3 for the regular gate (start, period, duration) and 4 for the
// designated one (two openings of two values each).
const char* const kGateBlock =
    "TIDE_GATE_BEGIN\n"
    "  NUMBER_TIDE_GATE 2\n"
    "  NUM_CELL_TIDE_GATE 3 2\n"
    "  CELLS 11 12 13\n"
    "    21 22\n"
    "  DISTRIBUTION_COEFFICIENT 1 1 1 0.5 0.5\n"
    "  ORIENTATION 2 1\n"
    "  FLOW_COEFFICIENT 0.6 0.5 0.7 0.4\n"
    "  OPEN_HEIGHT 1.0 2.0\n"
    "  BOTTOM_ELEVATION -2 -3\n"
    "  METH 1 2\n"
    "  SCHEDULE_BEGIN\n"
    "    OPERATION_TYPE REGULAR DESIGNATED\n"
    "    NUM_CONTROL_ELEMENT 3 4\n"
    "    REG_START_TIME 0\n"
    "    REG_OPEN_FREQUENCY 12\n"
    "    REG_OPEN_DURATION 2\n"
    "    DES_START_TIME 5 20\n"
    "    DES_OPEN_DURATION 1 0.5\n"
    "  SCHEDULE_END\n"
    "TIDE_GATE_END\n";

}  // namespace

// The two forms count differently. The one-line card gives running totals, 3 5 for the cells and 3
// 7 for the schedule values, where the block gives the numbers per gate, 3 2 and 3 4. The one-line
// card also lists orientation, coefficients, opening, bottom and method gate by gate, while the
// block has one list per property.
TEST(StructCards, TideGatesAsOneLineAndAsABlockGiveTheSameRecords) {
  StructModel line, block;
  EXPECT_TRUE(line.cards("TIDE_GATE 2 3 5 11 12 13 21 22 1 1 1 0.5 0.5\n"
                         "  2 0.6 0.5 1.0 -2 1   1 0.7 0.4 2.0 -3 2\n"
                         "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 7 0 12 2 5 1 20 0.5\n")
                  .empty());
  EXPECT_TRUE(block.cards(kGateBlock).empty());
  for (StructModel* sm : {&line, &block}) {
    SCOPED_TRACE(sm == &line ? "one line" : "block");
    const StructRecord& s = sm->m.structs;
    EXPECT_EQ(s.ntidegate, 2);
    // Running totals with a leading 0: gate g owns the entries from tg_cellptr[g-1] + 1 to
    // tg_cellptr[g], counted from 1. Gate 2 thus has entries 4 and 5, which are cells 21 and 22.
    EXPECT_EQ(s.tg_cellptr, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(list(s.tg_cells), (std::vector<int>{11, 12, 13, 21, 22}));
    EXPECT_EQ(s.tg_distcoef[4], 0.5f);
    // The first index is the gate, the second the direction: 1 forward, 2 backward.
    EXPECT_EQ(s.tg_flowcoef(1, 1), 0.6f);
    EXPECT_EQ(s.tg_flowcoef(1, 2), 0.5f);
    EXPECT_EQ(s.tg_flowcoef(2, 1), 0.7f);
    EXPECT_EQ(s.tg_flowcoef(2, 2), 0.4f);
    EXPECT_EQ(list(s.tg_dirfwd), (std::vector<int>{2, 1}));
    // The backward direction is not on any card. It is derived as the side opposite the
    // orientation, two places on among the four: 2 gives 4 and 1 gives 3.
    EXPECT_EQ(list(s.tg_dirback), (std::vector<int>{4, 3}));
    EXPECT_EQ(list(s.tg_meth), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.tg_openhgt[2], 2.0f);
    EXPECT_EQ(s.tg_botelev[2], -3.0f);
    EXPECT_EQ(list(s.tg_optype), (std::vector<int>{1, 2}));
    EXPECT_EQ(s.tg_ctlptr, (std::vector<int>{0, 3, 7}));
    // REG: start, period, duration; DES: start and duration of each opening, interleaved.
    EXPECT_EQ(std::vector<real>(s.tg_ctlval.begin(), s.tg_ctlval.end()),
              (std::vector<real>{0, 12, 2, 5, 1, 20, 0.5f}));
    EXPECT_EQ(s.tg_open.size(), 5);
    EXPECT_EQ(s.tg_q[5], 0.0f);
  }
}

// A word that matches none of EBB, REG and DES gives type 4 instead of a stop. The schedule needs
// only the number of gates beforehand, so no cells are given here, and a plain END closes the gate
// block as well.
TEST(StructCards, OperationTypesFromTheirFirstThreeLetters) {
  StructModel sm;
  sm.cards("TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 4\nSCHEDULE_BEGIN\nOPERATION_TYPE EBBTIDE REGULAR DESIGNATED OTHER\n"
           "SCHEDULE_END\nEND\n");
  EXPECT_EQ(list(sm.m.structs.tg_optype), (std::vector<int>{3, 1, 2, 4}));
}

TEST(StructCards, WeirsAsOneLineAndAsABlock) {
  StructModel line, block;
  // As with the gates, 3 5 are running totals of the cells, matching 3 2 in the block. After the
  // cells and their coefficients, each weir has its own group: orientation, type, forward and
  // backward coefficient, crest and method.
  line.cards("WEIR 2 3 5 1 2 3 4 5 1 1 1 1 1  2 1 0.6 0.5 0.0 1  4 2 0.7 0.4 -1.0 2\n");
  block.cards("WEIR_BEGIN\nNUMBER_WEIRS 2\nNUM_CELL_WEIRS 3 2\nCELLS 1 2 3 4 5\nDISTRIBUTION_COEFFICIENT 1 1 1 1 1\n"
              "ORIENTATION 2 4\nTYPE 1 2\nFLOW_COEFFICIENT 0.6 0.5 0.7 0.4\nCREST_ELEVATION 0.0 -1.0\nMETH 1 2\n"
              "WEIR_END\n");
  for (StructModel* sm : {&line, &block}) {
    const StructRecord& s = sm->m.structs;
    EXPECT_EQ(s.nweir, 2);
    EXPECT_EQ(s.wr_cellptr, (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(list(s.wr_cells), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list(s.wr_type), (std::vector<int>{1, 2}));
    EXPECT_EQ(list(s.wr_dirback), (std::vector<int>{4, 2}));
    EXPECT_EQ(s.wr_flowcoef(2, 2), 0.4f);
    EXPECT_EQ(s.wr_crest[2], -1.0f);
    EXPECT_EQ(list(s.wr_meth), (std::vector<int>{1, 2}));
  }
}

TEST(StructCards, CulvertBlockDefaultsWordsAndLimits) {
  StructModel sm;
  EXPECT_TRUE(sm.cards("CULVERT_BEGIN\n"
                       "  NUMBER_CULVERTS 2\n"
                       "  ! the barrels\n"
                       "  CELLS 1 9 2 8\n"
                       "  TYPE CIRCULAR BOX\n"
                       "  FLAP_GATE ON OFF\n"
                       "  RADIUS 0.5 0.75\n"
                       "  HEIGHT 1.0 1.5\n"
                       "  DARCY_FRICTION_FACTOR 0 0.03\n"
                       "  ENTRY_HEAD_LOSSES -0.2 0.3 0.4 0.6\n"
                       "  OUTFLOW_ANGLES 90 270 0 180\n"
                       "  BOGUS_CARD 1\n"
                       "CULVERT_END\n")
                  .empty());
  const StructRecord& s = sm.m.structs;
  EXPECT_EQ(s.nculvert, 2);
  // Cells are read in pairs, one pair per culvert: the bay end is index 1 and the sea end index 2.
  // The list 1 9 2 8 therefore joins cell 1 to 9 and cell 2 to 8.
  EXPECT_EQ(s.cv_cells(1, 1), 1);
  EXPECT_EQ(s.cv_cells(1, 2), 9);
  EXPECT_EQ(s.cv_cells(2, 2), 8);
  EXPECT_EQ(list(s.cv_type), (std::vector<int>{1, 2}));
  EXPECT_EQ(list(s.cv_flap), (std::vector<int>{1, 0}));
  // The block has no WIDTH card, yet both widths are set. They are twice the radii: 2 x 0.5 = 1.0
  // and 2 x 0.75 = 1.5.
  EXPECT_EQ(s.cv_width[1], 1.0f);
  EXPECT_EQ(s.cv_width[2], 1.5f);
  // A friction factor of 0 is raised to the lower limit 0.001, while 0.03 is kept.
  EXPECT_EQ(s.cv_darcy[1], 0.001f);
  EXPECT_EQ(s.cv_darcy[2], 0.03f);
  EXPECT_EQ(s.cv_manning[1], 0.02f);
  // The negative entry loss -0.2 is raised to 0. Its neighbour 0.3 belongs to the sea end of the
  // same culvert.
  EXPECT_EQ(s.cv_entry_bay[1], 0.0f);
  EXPECT_EQ(s.cv_entry_sea[1], 0.3f);
  EXPECT_EQ(s.cv_exit_bay[2], 0.5f);  // no exit-loss card: the default
  // Angles are given in degrees and stored in radians: 90 becomes pi/2 and 270 becomes 3 pi/2.
  EXPECT_FLOAT_EQ(s.cv_angle_bay[1], 1.5707964f);
  EXPECT_FLOAT_EQ(s.cv_angle_sea[1], 4.712389f);
  EXPECT_EQ(s.cv_q[2], 0.0f);
  // An unknown card in a culvert block is reported on the console without a pause.
  EXPECT_NE(sm.out.str().find("WARNING: Card BOGUS_CARD not found\n"), std::string::npos);
  EXPECT_EQ(sm.out.str().find("Press any key"), std::string::npos);
}

TEST(StructCards, CulvertOnOneLineTakesItsValuesAsGiven) {
  StructModel sm;
  sm.cards("CULVERT 1 3 7 2 0 2.0 1.0 -3 -3 20 0.5 1.0 0.5 1.0 0.04 0.02 90 -10\n");
  const StructRecord& s = sm.m.structs;
  EXPECT_EQ(s.nculvert, 1);
  EXPECT_EQ(s.cv_type[1], CulvertShape::box);
  EXPECT_EQ(s.cv_radius[1], 1.0f);
  EXPECT_EQ(s.cv_length[1], 20.0f);
  EXPECT_EQ(s.cv_exit_bay[1], 1.0f);
  // A negative angle is only converted to radians, neither wrapped round to 350 degrees nor raised
  // to 0.
  EXPECT_FLOAT_EQ(s.cv_angle_sea[1], -10 * 3.1415927f / 180);
}

TEST(StructCards, CountsOfZeroCreateNothing) {
  StructModel sm;
  EXPECT_TRUE(sm.cards("TIDE_GATE 0\nWEIR 0\nCULVERT 0\n").empty());
  const StructRecord& s = sm.m.structs;
  EXPECT_EQ(s.ntidegate + s.nweir + s.nculvert, 0);
  // Not even the leading 0 of the running totals exists, so loops over structures must go by the
  // counts before they touch these arrays.
  EXPECT_TRUE(s.tg_cellptr.empty());
  EXPECT_TRUE(s.wr_cellptr.empty());
  EXPECT_TRUE(s.cv_q.empty());
}

// Each warning waits for a key, which the model's prepared console input answers. Reading then
// goes on, so the block after the first warning is still taken and both counts are recorded.
TEST(StructCards, UnknownCardsInGateAndWeirBlocksWarnAndPause) {
  StructModel sm;
  sm.cards("TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nGATE_COLOUR RED\nEND\nWEIR_BEGIN\nNUMBER_WEIRS 1\nWEIR_COLOUR 2\nEND\n");
  const std::string out = sm.out.str();
  EXPECT_NE(out.find("WARNING: Card GATE_COLOUR                        not found\nPress any key to continue.\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("WARNING: Card WEIR_COLOUR                        not found\n"), std::string::npos);
  EXPECT_EQ(sm.m.structs.ntidegate, 1);
  EXPECT_EQ(sm.m.structs.nweir, 1);
}

TEST(StructCards, RubbleMoundBlockRecordsTheDatasetForm) {
  StructModel sm;
  // Constants and datasets may be mixed in one block: here the diameter and method are constants,
  // the mound and its porosity come from files.
  EXPECT_TRUE(sm.cards("RUBBLE_MOUND_BEGIN\n"
                       "ROCK_DIAMETER_CONSTANT 0.3\n"
                       "RUBBLE_MOUND_DATASET mounds.h5 Datasets/Mound\n"
                       "STRUCTURE_POROSITY_DATASET por.h5 \"Datasets/Poro sity\"\n"
                       "FORCHHEIMER_COEFF_METHOD 2\n"
                       "RUBBLE_MOUND_END\n"
                       "CULVERT_BEGIN\nNUMBER_CULVERTS 1\nEND\n")
                  .empty());
  const StructRecord& s = sm.m.structs;
  EXPECT_TRUE(s.rm_from_datasets);  // a later culvert block keeps the mounds
  EXPECT_EQ(s.rm_diam_const, 0.3f);
  EXPECT_EQ(s.rm_meth_const, 2.0f);
  EXPECT_EQ(s.rm_dset.file, "mounds.h5");
  EXPECT_EQ(s.rm_dset.path, "Datasets/Mound");
  // The quotes keep a path with a space together as one value and are not stored.
  EXPECT_EQ(s.rm_poros_dset.path, "Datasets/Poro sity");
  // A line the block does not know makes the block card count as not taken.
  StructModel bad;
  EXPECT_EQ(bad.cards("RUBBLE_MOUND_BEGIN\nROCK_COLOUR 3\nEND\n"), (std::vector<std::string>{"RUBBLE_MOUND_BEGIN"}));
}

TEST(StructCards, ForchheimerTable) {
  const real d = 0.5f, n = 0.4f, nu = 1e-6f, g = 9.81f;
  real a = -1, b = -1;
  ASSERT_TRUE(struct_forchheimer(1, d, n, nu, g, a, b));
  EXPECT_NEAR(a, 0.00333 * std::pow(0.5, -1.5) * std::pow(0.4, 0.06), 1e-7);
  EXPECT_NEAR(b, 0.194 * std::pow(0.5, -1.265) * std::pow(0.4, -1.14), 1e-5);
  ASSERT_TRUE(struct_forchheimer(2, d, n, nu, g, a, b));
  // The factors follow from the inputs: 255e-6 is 255 nu, 0.6 is 1 - n and 0.25 is d squared. In
  // the line for b, 0.064 is n cubed.
  EXPECT_NEAR(a, 255e-6 * 0.6 / (9.81 * std::pow(0.4, 3.7) * 0.25), 1e-9);
  EXPECT_NEAR(b, 2 * 0.6 / (9.81 * 0.064 * 0.5), 1e-5);
  ASSERT_TRUE(struct_forchheimer(3, d, n, nu, g, a, b));
  // These expected values do not contain the porosity: a is 360 nu / (g d^2) and b is 10.44 / (g
  // d).
  EXPECT_NEAR(a, 360e-6 / (9.81 * 0.25), 1e-10);
  EXPECT_NEAR(b, 10.44 / (9.81 * 0.5), 1e-5);
  ASSERT_TRUE(struct_forchheimer(4, d, n, nu, g, a, b));
  EXPECT_NEAR(a, 1e-6 * 0.4 / 0.5, 1e-12);
  EXPECT_NEAR(b, 0.16 / std::sqrt(0.5), 1e-6);
  // Reset first, as a and b still hold the results of method 4. An unknown method must return
  // false and leave a as the caller set it.
  a = b = -1;
  EXPECT_FALSE(struct_forchheimer(5, d, n, nu, g, a, b));
  EXPECT_EQ(a, -1.0f);
}

TEST(StructCards, MisplacedAndBadValuesStopNamingTheCardLine) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // The cases cover lists given before the count that sizes them, orientations just outside 1 to 4
  // (0 and 5), a word in place of a number, a card that ends too early and a negative cell count.
  const Case cases[] = {
      {"TIDE_GATE_BEGIN\nORIENTATION 2\nEND\n", {"ORIENTATION", "NUMBER_TIDE_GATE", "test.qlcards, line 2"}},
      {"TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 1\nCELLS 4\nEND\n", {"CELLS", "NUM_CELL_TIDE_GATE", "line 3"}},
      {"WEIR_BEGIN\nNUMBER_WEIRS 1\nDISTRIBUTION_COEFFICIENT 1\nEND\n", {"NUM_CELL_WEIRS", "line 3"}},
      {"WEIR_BEGIN\nNUMBER_WEIRS 1\nORIENTATION 5\nMETH 1\nEND\n", {"Orientation of structure 1 must be 1 to 4", "5", "line 4"}},
      {"TIDE_GATE 1 1 7 1.0 0 0.6 0.5 1 -2 1\n", {"Orientation of structure 1 must be 1 to 4", "line 1"}},
      {"CULVERT_BEGIN\nCELLS 1 2\nEND\n", {"CELLS", "NUMBER_CULVERTS", "line 2"}},
      {"TIDE_GATE_OPERATION_SCHEDULE 1 3 0 12 2\n", {"TIDE_GATE_OPERATION_SCHEDULE", "number of gates"}},
      {"RUBBLE_MOUND 1 1 5 0.3 0.4 1\n", {"RUBBLE_MOUND_BEGIN", "base depth", "line 1"}},
      {"WEIR 1 2 5 six 1 1 2 1 0.6 0.5 0 1\n", {"Invalid value for card: WEIR", "six", "line 1"}},
      {"CULVERT 1 3 7 2 0 2.0\n", {"Missing Card Value", "CULVERT"}},
      {"TIDE_GATE_BEGIN\nNUMBER_TIDE_GATE 2\nNUM_CELL_TIDE_GATE 3 -1\nEND\n", {"NUM_CELL_TIDE_GATE", "line 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new model for each case, so that neither records half filled by a stop nor earlier console
    // text can reach the next one.
    StructModel sm;
    const std::string out = sm.stop(c.text);
    for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
  }
}
