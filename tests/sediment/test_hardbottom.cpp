// The hard bottom: its set-up from the dataset and the damping of the capacity.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "fileio/datasets.h"
#include "sed_test_util.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The field spans ncells_total cells, but the callback is asked for cells 1 to ncells alone; the
// cells after those are written as 0.
template <class F>
void write_cell_dataset(const std::string& name, F value) {
  SedModel g;
  start_up(g, "");
  CellField<real> v(g.m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= g.m.grid.ncells; ++i) v[i] = value(i);
  write_xmdf_scalar_step(g.m, "grid.h5", "Datasets/", name, v, "m", 0.0f, DryCells::keep);
}

const char* kSand = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n";

}  // namespace

TEST(SedHardBottom, SetUpTable) {
  // The dataset is written and read by the bare name grid.h5, so the temporary folder has to exist
  // before the helper runs and outlive the start-up.
  qel::testing::ScopedTempDir tmp;
  // The bed of start_up lies at -2 m.
  write_cell_dataset("HB", [](int i) {
    switch (i) {
      case 1: return 1.0f;          // above the bed: the bed
      case 2: return 10.0f;         // below it
      // Floats near 999 lie about 0.00006 apart, so this is the neighbour of -999 and not -999
      // itself: the no-value test must allow some tolerance, yet still let -998.9 through as a
      // value.
      case 3: return -999.00005f;   // no value
      case 4: return 5.0f;
      case 9: return -998.9f;       // a value (far above the bed)
      default: return -999.0f;
    }
  });
  SedModel sm;
  start_up(sm, std::string(kSand) + "HARDBOTTOM_DATASET grid.h5 Datasets/HB\n");
  const SedRecord& s = sm.m.sed;
  EXPECT_TRUE(s.hardbottom_on);
  // Cells with a value are packed in rising cell order in hardbottom_cells, while hardbottom stays
  // indexed by the cell itself. Depths change sign to become elevations: 10 m gives -10, while 1 m
  // would give -1, above the bed at -2, and is lowered to it.
  ASSERT_EQ(s.nhardbottom, 4);
  const int cells[] = {1, 2, 4, 9};
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.hardbottom_cells[k], cells[k - 1]);
  EXPECT_FLOAT_EQ(s.hardbottom[1], -2.0f);
  EXPECT_FLOAT_EQ(s.hardbottom[2], -10.0f);
  EXPECT_FLOAT_EQ(s.hardbottom[3], -999.0f);
  EXPECT_FLOAT_EQ(s.hardbottom[4], -5.0f);
  EXPECT_FLOAT_EQ(s.hardbottom[9], -2.0f);
  EXPECT_FLOAT_EQ(s.hardbottom[sm.m.grid.ncells_total], -999.0f);
  const std::string out = sm.out.str();
  EXPECT_TRUE(has(out, "WARNING: Specified hard bottom above bed elevation\n  Cell:           1\n"
                       "  Hard bottom depth:   1.00000000     m\n  Water Depth:   2.00000000     m\n"
                       "  Setting bed elevation as hard bottom\n"))
      << out;
  EXPECT_FALSE(has(out, "  Cell:           2\n"));
  EXPECT_TRUE(has(out, "  Hardbottom:                   ON\n    Hardbottom file:           grid.h5\n"
                       "    Hardbottom path:           Datasets/HB\n"));
}

TEST(SedHardBottom, OffOrStopped) {
  qel::testing::ScopedTempDir tmp;
  {
    write_cell_dataset("HB", [](int) { return -999.0f; });
    SedModel sm;
    start_up(sm, std::string(kSand) + "HARDBOTTOM_DATASET grid.h5 Datasets/HB\n");
    EXPECT_FALSE(sm.m.sed.hardbottom_on);
    EXPECT_EQ(sm.m.sed.nhardbottom, 0);
    EXPECT_TRUE(has(sm.out.str(), "  Hardbottom:                   OFF\n"));
  }
  write_cell_dataset("HB950", [](int i) { return i == 7 ? 950.0f : -999.0f; });
  SedModel sm;
  // The model is built outside the macro so that its listing can still be read after the throw.
  EXPECT_THROW(start_up(sm, std::string(kSand) + "HARDBOTTOM_DATASET grid.h5 Datasets/HB950\n"), RunStop);
  EXPECT_TRUE(has(sm.out.str(), "ERROR: Could not calculate hard bottom ID\n  Cell:           7\n")) << sm.out.str();
}

// The bed at -0.99 has 0.01 left above the hard bottom at -1, and the change of -0.02 would cut
// through it. Each call then multiplies the capacity by 0.7, so two calls give 0.49; with no bed
// change it stays as it was.
TEST(SedHardBottom, DampingCompounds) {
  SedRecord s;
  s.nsed = 1;
  s.nhardbottom = 1;
  s.hardbottom_cells.assign(1, 1);
  s.hardbottom.assign(1, -1.0f);
  s.zb1.assign(1, -0.99f);
  s.dzb.assign(1, -0.02f);
  s.CtstarP.assign(1, 1, 1.0f);
  hardbottom_damp(s);
  EXPECT_FLOAT_EQ(s.CtstarP(1, 1), 0.7f);
  hardbottom_damp(s);
  EXPECT_FLOAT_EQ(s.CtstarP(1, 1), 0.49f);
  s.dzb[1] = 0.0f;
  hardbottom_damp(s);
  EXPECT_FLOAT_EQ(s.CtstarP(1, 1), 0.49f);
}

