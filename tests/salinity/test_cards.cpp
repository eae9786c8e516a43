// Salinity cards, the boundary card block, the sub-block reader and the summary block.
#include <gtest/gtest.h>

#include "core/cardstream.h"
#include "sal_test_util.h"

using namespace qel;
using namespace qel::saltest;

namespace {

// Returns the summary block alone: the first take_out discards whatever reading the cards has
// printed, so the tests can compare the whole text for equality.
std::string summary(SalModel& sm) {
  sm.take_out();
  sal_print(sm.m.sal, sm.m.diag);
  return sm.take_out();
}

}  // namespace

// With transport off the block is a single line; the settings are listed only once it is on. The
// second cards call continues on the same model, so it changes just the switch and the other
// values shown are the defaults.
TEST(SalCards, SummaryOffWithoutCardsAndDefaultsWithTransportOn) {
  SalModel sm;
  sm.cards("HYDRO_TIMESTEP 60 s\n");
  EXPECT_EQ(summary(sm), "\nSalinity Transport:             OFF\n");
  sm.cards("CALC_SALINITY ON\n");
  EXPECT_TRUE(sm.not_taken.empty());
  EXPECT_EQ(summary(sm),
            "\nSalinity Transport:             ON\n"
            "  Initial Salinity:             35.000\n"
            "  Salinity Max Iterations:       30\n");
  // The summary does not print these two defaults, so they are read from the record.
  EXPECT_FLOAT_EQ(sm.m.sal.sal_schmidt, 1.0f);
  EXPECT_FLOAT_EQ(sm.m.sal.sal_tolerance, 1e-5f);
}

// The value and the kind of initial condition are set separately. WATER_SALINITY changes the value
// and the hydrodynamic salinity but leaves a dataset kind in place; SALINITY_IC_CONSTANT also
// turns the kind back to constant and leaves the hydrodynamic value at 35. A scatter card after a
// constant changes the kind and keeps the 12.
TEST(SalCards, InitialConditionCardsAndTheirOrder) {
  qel::testing::ScopedTempDir tmp;
  // An empty file is enough, since the cards record the file and path without reading the dataset.
  qel::testing::write_file("grid.h5", "");
  qel::testing::write_file("points.txt", "x y s\n");
  struct Case {
    const char* cards;
    real value;
    SalIc kind;
    real water;  // hydrodynamic water salinity
  };
  const Case cases[] = {
      {"WATER_SALINITY 30\n", 30.0f, SalIc::constant, 30.0f},
      {"WATER_SALINITY 30 g/kg\n", 30.0f, SalIc::constant, 30.0f},
      {"SALINITY_IC_DATASET grid.h5 Datasets/Salinity\nWATER_SALINITY 25\n", 25.0f, SalIc::dataset, 25.0f},
      {"SALINITY_IC_ASCII points.txt\nSALINITY_IC_CONSTANT 12\n", 12.0f, SalIc::constant, 35.0f},
      {"SALINITY_IC_CONSTANT 12\nSALINITY_IC_SCATTERSET points.txt\n", 12.0f, SalIc::scatter, 35.0f},
      {"SALINITY_IC 20\nWATER_SALINITY 22\n", 22.0f, SalIc::constant, 22.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    SalModel sm;
    sm.cards(c.cards);
    EXPECT_TRUE(sm.not_taken.empty());
    EXPECT_FLOAT_EQ(sm.m.sal.sal_ic_value, c.value);
    EXPECT_EQ(sm.m.sal.sal_ic_kind, c.kind);
    EXPECT_FLOAT_EQ(sm.m.hydro.set.water_salinity, c.water);
  }
}

TEST(SalCards, DatasetAndScatterCardsInTheSummary) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("grid.h5", "");
  {
    SalModel sm;
    // An unquoted path with a "/" is one item.
    sm.cards("CALC_SALINITY ON\nSALINITY_IC_DATASET grid.h5 Datasets/Salinity\nSALINITY_MAX_ITER 7\n");
    // Two items on the card are the file and the path within it; the next block gives the path
    // alone.
    EXPECT_EQ(sm.m.sal.sal_ic_file, "grid.h5");
    EXPECT_EQ(sm.m.sal.sal_ic_path, "Datasets/Salinity");
    EXPECT_EQ(summary(sm),
              "\nSalinity Transport:             ON\n"
              "  Initial Condition File:       grid.h5\n"
              "  Initial Condition Dataset:    Datasets/Salinity\n"
              "  Salinity Max Iterations:        7\n");
  }
  {
    // A bare path lies in the grid file; the scatter file is kept exactly as written.
    SalModel sm;
    // Set before the cards are read, because a dataset card without a file name takes the grid
    // file from here.
    sm.m.grid.grid_file = "bay_grid.h5";
    sm.cards("SALINITY_IC_DATASET Datasets/S\nCALC_SALINITY ON\nSALINITY_IC_ASCII 'my points.txt'\n"
             "SALINITY_MAX_ITERATIONS 120\n");
    EXPECT_EQ(sm.m.sal.sal_ic_file, "bay_grid.h5");
    EXPECT_EQ(sm.m.sal.sal_ic_path, "Datasets/S");
    // The later scatter card decides what is printed, while the dataset's file and path stay in
    // the record. The iteration count is right-aligned, so 7, 30 and 120 end in the same column.
    EXPECT_EQ(summary(sm),
              "\nSalinity Transport:             ON\n"
              "  Initial Condition Scatter:    my points.txt\n"
              "  Salinity Max Iterations:      120\n");
  }
}

// A name with extra letters, one in lower case and one cut short are each left over by both
// readers, and the settings keep their defaults.
TEST(SalCards, NamesAreComparedExactly) {
  SalModel sm;
  sm.cards("WATER_SALINITY_X 3\nwater_salinity 3\nCALC_SALINITYY ON\nSALINITY_IC_CONST 3\n");
  EXPECT_EQ(sm.not_taken,
            (std::vector<std::string>{"WATER_SALINITY_X", "water_salinity", "CALC_SALINITYY", "SALINITY_IC_CONST"}));
  EXPECT_FALSE(sm.m.sal.calc_salinity);
  EXPECT_FLOAT_EQ(sm.m.sal.sal_ic_value, 35.0f);
}

TEST(SalCards, OtherSettingsCards) {
  SalModel sm;
  sm.cards("SALINITY_SCHMIDT_NUMBER 0.7\nSALT_OUT_TIMES_LIST 3\nSALINITY_MAX_ITERATIONS 12\n"
           "SALINITY_CELLSTRING BC \"bay.h5 Boundary/Cellstring#2\"\nCALC_SALINITY OFF\n");
  EXPECT_TRUE(sm.not_taken.empty());
  const SalRecord& s = sm.m.sal;
  EXPECT_FLOAT_EQ(s.sal_schmidt, 0.7f);
  // This card's value is kept with the output groups of the model, not in the salinity record.
  EXPECT_EQ(sm.m.out.groups[kOutSalt].time_list, 3);
  EXPECT_EQ(s.sal_max_iter, 12);
  // The quotes keep the text with its space as one item. The card stores only the name; no
  // boundary record is made, so the count stays 0.
  EXPECT_EQ(s.sal_cellstr_names, (std::vector<std::string>{"bay.h5 Boundary/Cellstring#2"}));
  EXPECT_EQ(s.nsal_bnd, 0);
  EXPECT_EQ(s.sal_bnd.size(), 0);
  EXPECT_FALSE(s.calc_salinity);
}

TEST(SalCards, DefaultsKeepTheTextsAndTheOutputList) {
  SalModel sm;
  sm.m.sal.sal_ic_scatter_file = "p.txt";
  sm.m.out.groups[kOutSalt].time_list = 2;
  sm.cards("CALC_SALINITY ON\nSALINITY_SCHMIDT_NUMBER 2\nSALINITY_BOUNDARY_BEGIN\nSALINITY_BOUNDARY_END\n");
  // Called a second time, after the constructor's call, on a record that has been changed. It
  // resets the switch, the Schmidt number and the boundary records but keeps the scatter file
  // name. The output list lies outside the record passed in, so it is untouched.
  sal_default(sm.m.sal);
  const SalRecord& s = sm.m.sal;
  EXPECT_FALSE(s.calc_salinity);
  EXPECT_FLOAT_EQ(s.sal_schmidt, 1.0f);
  EXPECT_EQ(s.nsal_bnd, 0);
  EXPECT_EQ(s.sal_bnd.size(), 0);
  EXPECT_EQ(s.sal_ic_scatter_file, "p.txt");
  EXPECT_EQ(sm.m.out.groups[kOutSalt].time_list, 2);
}

TEST(SalCards, BoundaryBlockReadsTenLinesAtMost) {
  SalModel sm;
  // 12 lines in the block, no end card among the first 10: the 11th and 12th are cards.
  sm.cards("SALINITY_BOUNDARY_BEGIN\n"
           "SALINITY_CONSTANT 12.5\n"
           "# a comment counts\n"
           "! so does this\n"
           "UNKNOWN_LINE 1\n"
           "UNKNOWN_LINE 2\n"
           "UNKNOWN_LINE 3\n"
           "UNKNOWN_LINE 4\n"
           "UNKNOWN_LINE 5\n"
           "UNKNOWN_LINE 6\n"
           "UNKNOWN_LINE 7\n"
           "CALC_SALINITY ON\n"
           "SALINITY_BOUNDARY_BEGIN\n"
           "SALINITY_CONSTANT 3\n"
           "END\n"
           "SALINITY_MAX_ITER 9\n");
  // Pins the limit from below: the constant, the two comments and the seven unknown lines make
  // exactly ten. A block that stopped sooner would leave UNKNOWN_LINE 7 to the card loop, and it
  // would appear in not_taken.
  EXPECT_TRUE(sm.not_taken.empty());
  const SalRecord& s = sm.m.sal;
  // Pins the limit from above: a block reading an eleventh line would swallow CALC_SALINITY ON and
  // leave the switch off.
  EXPECT_TRUE(s.calc_salinity);
  // The second block is closed by a plain END, so the line after it is read as a card again.
  EXPECT_EQ(s.sal_max_iter, 9);
  ASSERT_EQ(s.nsal_bnd, 2);
  ASSERT_EQ(s.sal_bnd.size(), 2);
  EXPECT_FLOAT_EQ(s.sal_bnd[1].sal_bc, 12.5f);
  EXPECT_FLOAT_EQ(s.sal_bnd[2].sal_bc, 3.0f);
  EXPECT_EQ(s.sal_bnd[2].ipt, 1);
  // A constant has no series behind it: the value sits in sal_bc and the number of points is 0.
  EXPECT_EQ(s.sal_bnd[2].npts, 0);
}

// The first block ends with SALT_BOUNDARY_END, another accepted closing line; the second has none
// and is closed by the end of the text, keeping its constant of 4.
TEST(SalCards, BoundaryBlockCurveAndTheEndOfTheFile) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("run_mp.h5", "");
  SalModel sm;
  // A curve card with a path alone takes its file from here, so it must be set before the cards
  // are read.
  sm.m.run.mp_file = "run_mp.h5";
  sm.cards("SALINITY_BOUNDARY_BEGIN\nSALINITY_CURVE Salinity/Curve\nSALT_BOUNDARY_END\n"
           "SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 4\n");
  ASSERT_EQ(sm.m.sal.nsal_bnd, 2);
  EXPECT_EQ(sm.m.sal.sal_bnd[1].curve_file, "run_mp.h5");
  EXPECT_EQ(sm.m.sal.sal_bnd[1].curve_path, "Salinity/Curve");
  EXPECT_FLOAT_EQ(sm.m.sal.sal_bnd[2].sal_bc, 4.0f);
}

TEST(SalCards, SubBlockReader) {
  qel::testing::ScopedTempDir tmp;
  qel::testing::write_file("mp.h5", "");
  SalModel sm;
  CardStream& cs = sm.m.run.card_unit;
  cs.open_text("SALINITY_BLOCK\n# note\nSALINITY_CONSTANT 31\nSALINITY_CURVE mp.h5 Curves/S\nSAL_END\nNEXT_CARD\n",
               "test.qlcards");
  std::string line, file, path;
  // Takes the opening line off the stream, as the card loop would have done; the block reader
  // starts at the line after it.
  cs.next(line);
  real v = 0.0f;
  // A constant and a curve in the same block are both handed back: neither clears the other, and
  // the comment line is passed over.
  EXPECT_EQ(sal_subblock_read(sm.m.diag, cs, "", "", file, path, v), 2);
  EXPECT_FLOAT_EQ(v, 31.0f);
  EXPECT_EQ(file, "mp.h5");
  EXPECT_EQ(path, "Curves/S");
  // The closing line has been consumed and nothing beyond it, so the card loop can carry on with
  // the next card.
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "NEXT_CARD");
}

// Covers values that are missing, not numbers or out of range. A Schmidt number of 0 is refused
// like a negative one, and salinities must lie in [0, 1000] ppt whether they come from a card or
// from a boundary block. The expected texts are fragments, searched for anywhere in the output.
TEST(SalCards, BadValuesStopNamingTheCardLine) {
  struct Case {
    const char* card;
    const char* text;
  };
  const Case cases[] = {
      {"SALINITY_SCHMIDT_NUMBER 0", "The Schmidt number must be positive"},
      {"SALINITY_SCHMIDT_NUMBER -1.5", "The Schmidt number must be positive"},
      {"SALINITY_SCHMIDT_NUMBER abc", "Invalid value for card: SALINITY_SCHMIDT_NUMBER"},
      {"SALINITY_MAX_ITERATIONS many", "Invalid value for card: SALINITY_MAX_ITERATIONS"},
      {"SALINITY_MAX_ITER", "Missing Card Value"},
      {"SALT_OUT_TIMES_LIST 7", "Output time list must be 0 to 4"},
      {"WATER_SALINITY lots", "Card value is not a number: lots"},
      {"SALINITY_IC_ASCII", "Missing Card Value"},
      {"SALINITY_CELLSTRING BC", "Missing Card Value"},
      {"SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT x", "Invalid value for card: SALINITY_CONSTANT"},
      // No salinity is negative or above all salt (1e30 ppt gave NaN salinities in a run
      // ending with status 0).
      {"WATER_SALINITY -1", "Invalid value for card: WATER_SALINITY\n  The value must not be negative; it must lie in "
                            "[0, 1000] ppt (read as -1 ppt)\n"},
      {"SALINITY_IC_CONSTANT 1e30", "Invalid value for card: SALINITY_IC_CONSTANT\n  The value must lie in [0, 1000] ppt"},
      {"SALINITY_BOUNDARY_BEGIN\nSALINITY_CONSTANT 2000", "Invalid value for card: SALINITY_CONSTANT\n  The value must lie in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    SalModel sm;
    // The stop must come while the cards are being read, before any time step is taken.
    EXPECT_THROW(sm.cards(std::string("CALC_SALINITY ON\n") + c.card + "\n"), RunStop);
    const std::string out = sm.out.str();
    EXPECT_TRUE(has(out, c.text)) << out;
    // The message must also name the card file, so that the user can find the line.
    EXPECT_TRUE(has(out, "test.qlcards")) << out;
  }
}
