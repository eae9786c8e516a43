// Structure set-up: active cell numbers, beds under the structures, rubble mounds from
// datasets, the stops on bad input and the summary block.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "struct_test_util.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"

using namespace qel;
using qel::test::StructModel;

namespace {

// 4 x 3 cells of 10 m; full cell 4 (east end of the southern row) is inactive, so full
// cells 5..12 are active cells 4..11.
const std::vector<int> kActive = {1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1};
// Values are listed by full cell, and those other than -1 set up the cases of kGateAndCulvert:
// full cell 6 at -5 lies below the gate bottom of -2, full cell 9 at -2 lies above the culvert
// invert of -3, and full cell 12 at -4 lies below that invert.
const std::vector<float> kBed = {-1, -1, -1, -1, -1, -5, -1, -1, -2, -1, -1, -4};

// Writes vals as a single step at time 0.0, one value per full cell with the inactive ones
// included. The return type must stay void because the ASSERT macros leave by a plain return; a
// failed one ends this helper but not the calling test.
void write_dataset(const std::string& file, const std::string& path, const std::vector<float>& vals) {
  xid st = 0, f = -1, d = -1;
  ASSERT_GE(xf_create_file(file, true, f, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(f, path, "m", "Hours", -1, d, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(d, 0.0, static_cast<int>(vals.size()), vals, st), 0);
  // The dataset is closed before the file that holds it, and both are released here because
  // struct_setup later opens the file to read it.
  xf_close_group(d, st);
  xf_close_file(f, st);
}

// Cells are given by full number: the gate spans 6 and 7 with its bottom at -2, and the culvert
// joins 9 and 12 with both inverts at -3.
const char* const kGateAndCulvert =
    "TIDE_GATE 1 2 6 7 1 1  2 0.6 0.6 1.0 -2 1\n"
    "TIDE_GATE_OPERATION_SCHEDULE 4 0\n"
    "CULVERT_BEGIN\n"
    "  NUMBER_CULVERTS 1\n"
    "  CELLS 9 12\n"
    "  WIDTH 2\n  HEIGHT 1\n  LENGTH 20\n"
    "  INVERT_ELEVATIONS -3 -3\n"
    "CULVERT_END\n";

}  // namespace

// A gate only raises a bed that lies below its bottom, and a culvert only lowers a bed that lies
// above its invert. Each rule is tried on one cell that must change and one that must not.
TEST(StructInit, CellsMappedAndBedsSetUnderTheStructures) {
  StructModel sm;
  sm.grid(4, 3, 10.0f, kBed, kActive);
  ASSERT_TRUE(sm.cards(kGateAndCulvert).empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  const StructRecord& s = sm.m.structs;
  const CellField<real>& zb = sm.m.grid.zb;
  // With full cell 4 left out, each later cell moves down by one: full cells 6 and 7 become 5 and
  // 6, and 9 and 12 become 8 and 11.
  EXPECT_EQ(s.tg_cells[1], 5);
  EXPECT_EQ(s.tg_cells[2], 6);
  EXPECT_EQ(s.cv_cells(1, 1), 8);
  EXPECT_EQ(s.cv_cells(1, 2), 11);
  EXPECT_EQ(zb[5], -2.0f);   // raised from -5 to the gate bottom
  EXPECT_EQ(zb[6], -1.0f);   // above the gate bottom: kept
  EXPECT_EQ(zb[8], -3.0f);   // lowered from -2 to the invert
  EXPECT_EQ(zb[11], -4.0f);  // below the invert: kept
  // A cell under no structure keeps its bed.
  EXPECT_EQ(zb[1], -1.0f);
}

// The mask only marks cells: its values 7, 1 and 2 are neither mound numbers nor counts, and the
// mounds are numbered in ascending cell order.
TEST(StructInit, RubbleMoundsFromDatasetsOnePerPositiveCell) {
  testsupport::TestTempDir tmp;
  const std::string file = (tmp.path() / "mounds.h5").string();
  const std::string bfile = (tmp.path() / "base.h5").string();
  const std::string mfile = (tmp.path() / "meth.h5").string();
  //                          full cell 1  2  3  4  5  6  7  8  9 10 11 12
  write_dataset(file, "Datasets/mask", {0, 7, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0});
  // Full cell 4 has a base depth of 9 but is inactive and has no mask value, so it must not
  // produce a mound.
  write_dataset(bfile, "Datasets/base", {0, 4, 0, 9, 0, 0, 0, 3, 0, 5, 0, 0});
  write_dataset(mfile, "Datasets/meth", {0, 4, 0, 0, 0, 0, 0, 4, 0, 4, 0, 0});
  StructModel sm;
  sm.grid(4, 3, 10.0f, {}, kActive);
  ASSERT_TRUE(sm.cards("RUBBLE_MOUND_BEGIN\n"
                       "  RUBBLE_MOUND_DATASET " + file + " Datasets/mask\n"
                       "  ROCK_DIAMETER_DATASET missing.h5 Datasets/d\n"
                       "  ROCK_DIAMETER_CONSTANT 0.2\n"
                       "  STRUCTURE_POROSITY_CONSTANT 0.4\n"
                       "  STRUCTURE_BASE_DEPTH_DATASET " + bfile + " Datasets/base\n"
                       "  FORCHHEIMER_COEFF_METHOD_DATASET " + mfile + " Datasets/meth\n"
                       "RUBBLE_MOUND_END\n")
                  .empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  const StructRecord& s = sm.m.structs;
  ASSERT_EQ(s.nrubmound, 3);
  // Running offsets into rm_cells with a leading 0; they rise by one because each mound owns a
  // single cell.
  EXPECT_EQ(s.rm_cellptr, (std::vector<int>{0, 1, 2, 3}));
  const std::vector<int> cells = {2, 7, 9};  // active numbers of full cells 2, 8, 10
  const std::vector<float> beds = {-4, -3, -5};
  real a = 0, b = 0;
  // The expected pair is computed with 1.0 as the first argument although the dataset holds 4; the
  // same diameter and porosity as on the cards are passed.
  ASSERT_TRUE(struct_forchheimer(1.0f, 0.2f, 0.4f, sm.m.hydro.set.viscos, sm.m.hydro.set.grav, a, b));
  // The structure arrays count from 1 and the expected vectors from 0, hence the k - 1.
  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.rm_cells[k], cells[static_cast<std::size_t>(k - 1)]);
    // Base depth is positive downwards and the bed elevation upwards, so a depth of 4 gives a bed
    // of -4.
    EXPECT_EQ(sm.m.grid.zb[s.rm_cells[k]], beds[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ(s.rm_diam[k], 0.2f);  // the constant: the missing diameter file is never opened
    EXPECT_EQ(s.rm_poros[k], 0.4f);
    EXPECT_EQ(s.rm_forch_a[k], a);  // method 4 in the dataset form takes the first row
    EXPECT_EQ(s.rm_forch_b[k], b);
  }
  // Rubble mounds alone do not switch the summary on, even with three of them set up.
  EXPECT_EQ(struct_summary_lines(s), (std::vector<std::string>{"  Structures:                   OFF"}));
}

TEST(StructInit, BadInputStopsNamingGateCellOrDataset) {
  testsupport::TestTempDir tmp;
  const std::string file = (tmp.path() / "mounds.h5").string();
  const std::string bfile = (tmp.path() / "base.h5").string();
  // Mounds sit at full cells 2 and 8, but the base depth written next is positive only at cell 2,
  // so cell 8 is the one that must be reported.
  write_dataset(file, "Datasets/mask", {0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0});
  write_dataset(bfile, "Datasets/base", {0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  // The block is left open on purpose: each mound case appends its own porosity and base depth and
  // then RUBBLE_MOUND_END.
  const std::string mounds = "RUBBLE_MOUND_BEGIN\n  RUBBLE_MOUND_DATASET " + file +
                             " Datasets/mask\n  ROCK_DIAMETER_CONSTANT 0.3\n  FORCHHEIMER_COEFF_METHOD 1\n";
  // The first entry of lines is the headline expected after "ERROR: "; the others are the detail
  // lines that locate the fault.
  struct Case {
    std::string cards;
    std::vector<std::string> lines;
  };
  // Messages give full cell numbers: the second mound is reported as cell 8 although its active
  // number is 7. The regular gate schedule carries only two values, 0 and 12, where three are
  // needed. A porosity of 1.5 is wrong for both mounds, and the stop names the first, cell 2.
  const std::vector<Case> cases = {
      {"TIDE_GATE 1 1 6 1.0 2 0.6 0.6 1 -2 1\n", {"Missing tide gate operation schedule", "  Gate: 1"}},
      {"TIDE_GATE 1 1 6 1.0 2 0.6 0.6 1 -2 1\nTIDE_GATE_OPERATION_SCHEDULE 1 2 0 12\n",
       {"A regular tide gate needs a start time, an opening period and a duration", "  Gate: 1"}},
      {"WEIR 1 2 5 4 1 1 2 1 0.6 0.6 0 1\n",
       {"Problem mapping cell from full grid to active", "  Cell:           4",
        "  Check all cell references including cell strings and structures."}},
      {"WEIR_BEGIN\n NUMBER_WEIRS 1\n NUM_CELL_WEIRS 1\n CELLS 6\n DISTRIBUTION_COEFFICIENT 1\n"
       " ORIENTATION 2\nWEIR_END\n",
       {"Structure cell without a face in its forward direction", "  Weir: 1", "  Cell: 6"}},
      {mounds + "  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_DATASET " + bfile +
           " Datasets/base\nRUBBLE_MOUND_END\n",
       {"Rubble mound cell without a positive base depth", "  Cell: 8", "  Path: Datasets/base"}},
      {mounds + "  STRUCTURE_POROSITY_CONSTANT 1.5\n  STRUCTURE_BASE_DEPTH_CONSTANT 2\nRUBBLE_MOUND_END\n",
       {"Rubble mound porosity must lie in (0, 1]", "  Cell: 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // Each case gets a fresh model, so nothing left by a setup that stopped halfway reaches the
    // next one.
    StructModel sm;
    sm.grid(4, 3, 10.0f, {}, kActive);
    // The cards must be accepted here, which shows that the stop comes from struct_setup and not
    // from reading them.
    ASSERT_TRUE(sm.cards(c.cards).empty());
    EXPECT_THROW(struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag), RunStop);
    const std::string out = sm.take_out();
    EXPECT_NE(out.find("ERROR: " + c.lines[0]), std::string::npos) << out;
    // The appended newline makes the match run to the end of the line, so "  Cell: 2" is not
    // satisfied by a message about cell 20.
    for (const std::string& l : c.lines) EXPECT_NE(out.find(l + "\n"), std::string::npos) << out;
  }
}

// Neither a grid nor struct_setup is needed, since the table is built from the card values alone.
// Lists with two values per culvert are taken in pairs: inverts -3 and -3.5 belong to culvert 1,
// -1 and -1 to culvert 2.
TEST(StructSummary, CulvertTableWithAsterisksAndDegrees) {
  StructModel sm;
  ASSERT_TRUE(sm.cards("CULVERT_BEGIN\n"
                       "  NUMBER_CULVERTS 2\n"
                       "  CELLS 1 2 3 4\n"
                       "  TYPE CIRCULAR BOX\n"
                       "  RADIUS 0.5 6172.8\n"
                       "  HEIGHT 1.0 2.0\n"
                       "  LENGTH 20 30\n"
                       "  INVERT_ELEVATIONS -3 -3.5 -1 -1\n"
                       "  EXIT_HEAD_LOSSES 1 1 1 1\n"
                       "  OUTFLOW_ANGLES 90 270 0 180\n"
                       "CULVERT_END\n"
                       "WEIR 1 1 5 1 2 1 0.6 0.6 0 1\n")
                  .empty());
  // Radius 0.5 prints as width 1.000, the diameter. The radius 6172.8 cannot fit the
  // seven-character width column with three decimals, even undoubled, so asterisks fill it. Entry
  // losses, Darcy and Mannings are not on the cards and show their defaults of 0.50, 0.040 and
  // 0.020.
  const std::vector<std::string> want = {
      "  Structures:                   ON",
      "    Number of Weirs:        1",
      "    Number of Culverts:            2",
      "                                                 Loss Coefficients                     Outflow",
      "                                     Elevation    Exit      Entry     Friction         Angles ",
      "    ID, Type, Width, Height, Length, Bay, Sea,  Bay, Sea, Bay, Sea, Darcy, Mannings, Bay,    Sea",
      std::string("    1    1") + "  " + "  1.000  1.000" + " " + "  20.00" + " " + " -3.00 -3.50" +
          " 1.00 1.00 0.50 0.50" + " 0.040" + "  " + " 0.020" + "  " + "  90.00 270.00",
      std::string("    2    2") + "  " + "*******  2.000" + " " + "  30.00" + " " + " -1.00 -1.00" +
          " 1.00 1.00 0.50 0.50" + " 0.040" + "  " + " 0.020" + "  " + "   0.00 180.00",
  };
  // The comparison is exact down to the blanks, so the angles header still has its trailing one
  // here.
  EXPECT_EQ(struct_summary_lines(sm.m.structs), want);
  // The writers drop the trailing blank of the angles header, on the console and in the file.
  struct_summary_print(sm.m.structs, sm.m.diag);
  const std::string out = sm.take_out();
  EXPECT_NE(out.find("Friction         Angles\n    ID,"), std::string::npos) << out;
  // Entries 6 and 7 are the two culvert rows; searching for them joined also checks that they are
  // printed one directly after the other.
  EXPECT_NE(out.find(want[6] + "\n" + want[7] + "\n"), std::string::npos) << out;
}
