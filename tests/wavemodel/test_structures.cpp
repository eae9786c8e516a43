// Structures file: the depth edits and lists of every kind with their summary, the run-up
// cells and their limits, the stops on bad lines; breakwater transmission, bottom mounds
// and the structure cells of the grid preparation.
#include <gtest/gtest.h>

#include <cmath>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// A grid of ni x nj cells, d(i) = 10 - 0.2 (i - 1) plus the level, and a structure file.
struct StructFile {
  WaveRun r;
  WaveModelRecord& w;
  StructFile(int ni = 60, int nj = 7) : w(r.m->wavemodel) {
    r.m->diag.con.out = &r.out;
    r.m->run.run_mode = RunMode::wave_alone;
    w.wm_ni = w.grid_ni = ni;
    w.wm_nj = w.grid_nj = nj;
    wm::allocate_fields(wave_context(*r.m));
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) w.wm_dep(i, j) = 10.0f - 0.2f * static_cast<real>(i - 1);
    w.wm_dmin = 10.0f - 0.2f * static_cast<real>(ni - 1);
  }
  void level(int i, int j, real v) {
    w.wm_etaw(i, j) = v;
    w.wm_dep(i, j) += v;
  }
  int read(const std::string& text) {
    r.write("s.str", text);
    w.in_units[23].open(r.path("s.str"));
    try {
      wm::read_structures(wave_context(*r.m));
    } catch (const RunStop& s) {
      return s.status;
    }
    return 0;
  }
};

const char* kAllKinds =
    "11\n12 7\n5 0 0 -3\n20 3 3 1.0\n21 3 3 0.04\n22 3 3 9.0\n30 4 4 -1.0\n31 4 5\n25 5 6 3.0\n26 5 7 8.0\n"
    "50 4 2 2.0\n52 4 2 -1.0\n";

std::string summary(const char* struc2) {
  return std::string(
             "\n *** Land/reef/trench feature ***\n    (need feature depth info,\n     can be negative for land)\n"
             " Total Struc 1 Cell(s)= 1\n"
             "\n *** Wave run-up calculation ***\n     (input max beach height,\n      or top structure elev.,\n"
             "      no effect if elev < 0 m)\n") +
         struc2 +
         "\n *** Floating Breakwater ***\n     (need average draft\n      < depth & > 0.05 m)\n"
         " Total Struc 3 Cell(s)= 1\n"
         "\n *** Flexible Porous Breakwater ***\n     (need without-breakwater\n      depth & > 0.05 m)\n"
         " Total Struc 6 Cell(s)= 1\n"
         "\n *** Normal Permeable Breakwater ***\n     (need without-breakwater\n      depth & > 0.05 m)\n"
         " Total Struc 7 Cell(s)= 1\n"
         "\n *** Bottom-mound Breakwater ***\n     (input crest elevation,\n      can be submerged < 0 m)\n"
         " Total Struc 4/5 Cell(s)= 2\n";
}

TEST(WaveStructures, EveryKindEditsTheDepthsAndIsSummarised) {
  StructFile s;
  s.level(25, 5, 0.5f);
  s.level(50, 4, 0.5f);
  ASSERT_EQ(s.read(kAllKinds), 0) << s.r.out.str();
  EXPECT_EQ(s.r.out.str(), summary(" Total Struc 2 Cell(s)=   2\n"));
  const WaveModelRecord& w = s.w;
  struct Cell {
    int i, j;
    real depth;
  };
  const Cell cells[] = {
      {12, 7, -10.0f},  // i and j alone: land at -10
      {20, 3, 6.2f},    // floating: depth unchanged
      {21, 3, 6.0f},    // draft 0.04: not listed
      {30, 4, 1.0f},    // mound: level minus crest
      {31, 4, 4.0f},    // mound without a crest: the bed, unchanged
      {25, 5, 6.2f},    // porous: max(3.0, 5.7) plus the level 0.5
      {26, 5, 8.0f},    // permeable: max(8.0, 5.0)
      {50, 4, -1.5f},   // run-up at 2.0 above datum, level 0.5: h = 1.5
      {52, 4, -0.2f},   // run-up without a height: depth kept, h = -depth
  };
  for (const Cell& c : cells) EXPECT_NEAR(w.wm_dep(c.i, c.j), c.depth, 1e-5f) << c.i << " " << c.j;
  ASSERT_EQ(w.wm_breakwater.size(), 3u);
  EXPECT_NEAR(w.wm_breakwater[1].depth0, 5.7f, 1e-5f);
  EXPECT_NEAR(w.wm_breakwater[2].depth0, 5.0f, 1e-5f);
  ASSERT_EQ(w.wm_mound.size(), 2u);
  EXPECT_NEAR(w.wm_mound[1].value, -4.0f, 1e-5f);
  ASSERT_EQ(w.wm_runup_cells.size(), 2u);
  EXPECT_NEAR(w.wm_runup_cells[0].h, 1.5f, 1e-5f);
  EXPECT_NEAR(w.wm_runup_cells[1].h, 0.2f, 1e-5f);
  EXPECT_EQ(w.opt.irs, WaveStresses::setup);

  // In a coupled run the diagnostics file gets the same blocks, the run-up count
  // without the two blanks.
  StructFile c;
  c.r.m->run.run_mode = RunMode::wave_inline;
  const std::string diag = c.r.path("diag.txt");
  c.r.m->diag.file.open(diag);
  ASSERT_EQ(c.read(kAllKinds), 0);
  c.r.m->diag.file.close();
  EXPECT_EQ(c.r.read("diag.txt"), summary(" Total Struc 2 Cell(s)= 2\n"));
}

// A number beyond the named kinds keeps its number: below 2 it is land, above 7 a porous
// breakwater (its depth raised and restored with the level) that the summary counts
// under no kind; 2 stays a run-up line only.
TEST(WaveStructures, NumbersBeyondTheNamedKindsActAsTheirNeighbours) {
  StructFile s;
  s.level(25, 5, 0.5f);
  ASSERT_EQ(s.read("3\n12 7 -4 -3\n25 5 9 3.0\n26 5 12 8.0\n"), 0) << s.r.out.str();
  const WaveModelRecord& w = s.w;
  ASSERT_EQ(w.wm_land.size(), 1u);
  EXPECT_EQ(w.wm_land[0].type, WaveStructType{-4});
  EXPECT_EQ(w.wm_dep(12, 7), -3.0f);
  ASSERT_EQ(w.wm_breakwater.size(), 2u);
  EXPECT_EQ(w.wm_breakwater[0].type, WaveStructType{9});
  EXPECT_NEAR(w.wm_breakwater[0].depth0, 5.7f, 1e-5f);
  EXPECT_NEAR(w.wm_dep(25, 5), 6.2f, 1e-5f);  // max(3.0, 5.7) plus the level 0.5
  EXPECT_EQ(w.wm_breakwater[1].type, WaveStructType{12});
  EXPECT_NEAR(w.wm_dep(26, 5), 8.0f, 1e-5f);
  EXPECT_TRUE(w.wm_mound.empty());
  EXPECT_TRUE(w.wm_runup_cells.empty());
  EXPECT_EQ(s.r.out.str(),
            "\n *** Land/reef/trench feature ***\n    (need feature depth info,\n     can be negative for land)\n"
            " Total Struc 1 Cell(s)= 1\n");
  // A depth rebuild puts the same depths back.
  s.w.wm_dep.fill(4.0f);
  wm::reapply_structures(wave_context(*s.r.m));
  EXPECT_EQ(w.wm_dep(12, 7), -3.0f);
  EXPECT_NEAR(w.wm_dep(25, 5), 4.5f, 1e-5f);  // max(3.0, 4.0) plus the level 0.5
  EXPECT_NEAR(w.wm_dep(26, 5), 8.0f, 1e-5f);
}

TEST(WaveStructures, UnreadableLinesGridLimitsAndTheRunupLimits) {
  // A line that cannot be read, or a file that ends before the count, stops naming the
  // file and the line: the list would otherwise end with only part of it built.
  struct Bad {
    const char* what;
    const char* text;
    std::string message;
  };
  for (const Bad& k : std::vector<Bad>{
           {"an unreadable line", "3\n10 2\n11 2 x\n12 2\n", "Line 3: \"11 2 x\" is not a valid value"},
           {"a count beyond the lines", "6\n10 2\n11 2\n", "The file ends at line 3 after 2 of the count's 6 structure lines"},
           {"an unreadable count", "three\n10 2\n", "Line 1: \"three\" is not a valid value"}}) {
    SCOPED_TRACE(k.what);
    StructFile a;
    EXPECT_EQ(a.read(k.text), 1);
    const std::string out = a.r.out.str();
    EXPECT_NE(out.find("ERROR: Could not read "), std::string::npos) << out;
    EXPECT_NE(out.find("s.str"), std::string::npos) << out;
    EXPECT_NE(out.find(k.message), std::string::npos) << out;
  }
  // A cell outside the grid stops with file, line and cell.
  StructFile b;
  EXPECT_EQ(b.read("2\n10 2\n61 2 0 -5\n"), 1);
  EXPECT_NE(b.r.out.str().find("s.str"), std::string::npos) << b.r.out.str();
  EXPECT_NE(b.r.out.str().find("Line 3: cell (61, 2)"), std::string::npos) << b.r.out.str();
  // More than 80000 run-up lines: the block, and the run ends.
  std::string many = "80001\n";
  for (int k = 0; k < 80001; ++k) many += "2 3 2 -1\n";
  StructFile c;
  EXPECT_EQ(c.read(many), 1);
  EXPECT_EQ(c.r.out.str(), "\n ***************************************************\n"
                           " This version of QEL-Wave is statically dimensioned.\n"
                           " It has a limit of total wave run-up cells  = 80000.\n"
                           " The input total wave run-up cells is over the limit\n"
                           " Please revise the data in *.struct file and re-run.\n"
                           " ***************************************************\n"
                           "\nERROR: QEL-Wave stopped\n   Press any key to continue.\n");
  // Automatic run-up: land below 0.01 m above datum, 81000 cells of -1 m: the scan stops
  // at 79999 cells with the warning, and the type-2 lines are not used.
  StructFile d(300, 270);
  d.w.opt.irunup = WaveRunup::cells;
  d.w.wm_dep.fill(-1.0f);
  d.w.wm_dmin = -1.0f;
  ASSERT_EQ(d.read("1\n2 3 2 5.0\n"), 0);
  EXPECT_EQ(d.w.wm_runup_cells.size(), 79999u);
  EXPECT_FLOAT_EQ(d.w.wm_runup_cells[0].h, 1.0f);
  EXPECT_EQ(d.w.wm_dep(2, 3), -1.0f);
  const std::string out = d.r.out.str();
  EXPECT_EQ(out.rfind("\n ***************************************************\n"
                      " ************ WARNING  WARNING  WARNING ************\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find(" Suggest switch to non-automatic mode, use *.struct.\n"
                     " ***************************************************\n\n"
                     " *** Automatic Runup trigger ***\n"),
            std::string::npos)
      << out;
  // With no land that low the type-2 lines are used.
  StructFile e;
  e.w.opt.irunup = WaveRunup::cells;
  e.w.wm_dmin = -0.01f;
  ASSERT_EQ(e.read("1\n2 3 2 5.0\n"), 0);
  ASSERT_EQ(e.w.wm_runup_cells.size(), 1u);
  EXPECT_EQ(e.w.wm_dep(2, 3), -5.0f);
}

// One column of the march: ni x 5 cells, one frequency and one bin.
struct Column {
  WaveRun r;
  WaveModelRecord& w;
  explicit Column(int ni = 12) : w(r.m->wavemodel) {
    w.wm_ni = w.wm_ni_loc = ni;
    w.wm_nj = w.wm_nj_loc = 5;
    wm::allocate_fields(wave_context(*r.m));
    w.wm_nfw = 1;
    w.wm_freq.assign(2, 0.1f);
    w.wm_dir_first = w.wm_dir_last = 1;
    w.wm_dtheta = 0.1f;
    w.row_spec.assign(5, 1, 1);
    w.row_k.assign(5, 1, 1);
    w.wm_dx_loc.fill(10.0f);
    w.wm_period.fill(10.0f);
  }
  void energy(int j, real e) {
    w.row_spec(j, 1, 1) = e;
    w.row_m0(j) = e;
  }
  void breakwater(int i, int j, int type, real value, real depth0 = 0.0f) {
    WaveStructCell c;
    c.type = WaveStructType{type};
    c.value = value;
    c.depth0 = depth0;
    c.li = i;
    c.lj = j;
    w.wm_breakwater.push_back(c);
  }
};

TEST(WaveStructures, BreakwaterTransmission) {
  // Floating: draft 1 m in 5 m, k = 0.2 rad/m, 10 m cells: x = sinh(1) 2 / cosh(0.8).
  Column f;
  f.w.wm_hloc(3, 2) = 5.0f;
  f.w.row_k(2, 1, 1) = 0.2f;
  f.energy(2, 1.0f);
  f.breakwater(3, 2, 3, 1.0f);
  wm::wave_breakwater_transmission(wave_context(*f.r.m), 3);
  const double x = std::sinh(1.0) * 2.0 / std::cosh(0.8);
  EXPECT_NEAR(f.w.row_spec(2, 1, 1), 1.0 / (1.0 + x * x), 1e-5);
  EXPECT_NEAR(1.0 + x * x, 4.089, 1e-3);
  EXPECT_NEAR(f.w.row_m0(2), 1.0 / (1.0 + x * x), 1e-5);
  EXPECT_TRUE(f.w.wm_struct_met);
  // Permeable with K = 0.5 (no depth, Hp / dx = 0.78125^(1 / 0.31)): energy / 4 while
  // the height ratio stays below 1.01, 1.5 q^2 above; porous uses 1.25 q^2 above 0.9.
  const real hp = 10.0f * std::pow(0.78125f, 1.0f / 0.31f);
  struct Case {
    int type;
    real q, divisor;
  };
  const Case cases[] = {{7, 1.0f, 4.0f}, {7, 1.2f, 1.5f * 1.44f}, {6, 0.95f, 1.25f * 0.95f * 0.95f}, {8, 1.2f, 4.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " q " << c.q);
    Column p;
    p.w.wm_hpass(2, 3) = hp;
    const real e = std::pow(c.q * (hp + 0.01f) / 4.0f, 2.0f);
    p.energy(3, e);
    p.breakwater(3, 3, c.type, 2.0f, 0.0f);
    wm::wave_breakwater_transmission(wave_context(*p.r.m), 3);
    EXPECT_NEAR(p.w.row_spec(3, 1, 1), e / c.divisor, 2e-3f * e);
    EXPECT_FALSE(p.w.wm_struct_met);
  }
}

TEST(WaveStructures, BottomMoundsShapeTheColumnsAhead) {
  auto mound = [](Column& c, int type, real crest_depth, int overflow = 0) {
    WaveStructCell s;
    s.type = WaveStructType{type};
    s.crest_depth = crest_depth;
    s.overflow = overflow;
    s.li = 4;
    s.lj = 3;
    c.w.wm_mound.push_back(s);
  };
  // Crest out of the water, q = -1.0 m, H = 0.5 m, type 4: 0.5 / (5 x 1.96) m; the
  // column after keeps its depth.
  Column a;
  a.w.wm_hpass(3, 3) = 0.5f;
  a.w.wm_hloc(4, 3) = 0.01f;
  a.w.wm_hloc(5, 3) = 3.0f;
  mound(a, 4, -1.0f);
  wm::wave_bottom_mounds(wave_context(*a.r.m), 3);
  EXPECT_NEAR(a.w.wm_hloc(4, 3), 0.5f / (5.0f * (1.0f / 0.51f)), 1e-5f);
  EXPECT_NEAR(a.w.wm_hloc(4, 3), 0.051f, 5e-4f);
  EXPECT_EQ(a.w.wm_hloc(5, 3), 3.0f);
  const real mid = (a.w.wm_hloc(4, 3) + 3.0f) / 2.0f;
  EXPECT_FLOAT_EQ(a.w.wm_depth_node(4, 3), mid);
  EXPECT_FLOAT_EQ(a.w.wm_depth_node(4, 4), mid);
  // A submerged crest: the depth grows with the arriving height and raises the next
  // column, unless the level falls over the mound.
  for (int overflow : {0, 1}) {
    Column b;
    b.w.wm_hpass(3, 3) = 1.0f;
    b.w.wm_hloc(4, 3) = 2.0f;
    b.w.wm_hloc(5, 3) = 2.0f;
    mound(b, 5, 2.0f, overflow);
    wm::wave_bottom_mounds(wave_context(*b.r.m), 3);
    EXPECT_FLOAT_EQ(b.w.wm_hloc(4, 3), 2.125f);
    EXPECT_FLOAT_EQ(b.w.wm_hloc(5, 3), overflow ? 2.0f : 2.125f) << overflow;
  }
  // The crest continues over cells of exactly 0.01: 0.38 H (type 4), 0.27 H (type 5).
  for (int type : {4, 5}) {
    Column c(40);
    c.w.wm_hpass(3, 3) = 0.5f;
    for (int i = 4; i <= 40; ++i) c.w.wm_hloc(i, 3) = 0.01f;
    mound(c, type, 0.0f);
    wm::wave_bottom_mounds(wave_context(*c.r.m), 3);
    const real crest = (type == 4 ? 0.89f : 0.73f) * 0.5f, cap = (type == 4 ? 0.38f : 0.27f) * 0.5f;
    EXPECT_FLOAT_EQ(c.w.wm_hloc(4, 3), crest) << type;
    for (int i = 5; i <= 34; ++i) EXPECT_FLOAT_EQ(c.w.wm_hloc(i, 3), cap) << type << " " << i;
    EXPECT_EQ(c.w.wm_hloc(35, 3), 0.01f) << type;  // 30 columns at most
  }
}

TEST(WaveStructures, StructureCellsOfTheGridPreparation) {
  struct Case {
    const char* name;
    bool breakwater, runup;
    int col_struct;
    real mound_depth;
  };
  const Case cases[] = {
      {"none", false, false, 9999, 0.0f},
      {"breakwater in column 7", true, false, 6, 0.0f},
      {"mound over a run-up cell", false, true, 8, -0.5f},
      {"mound alone", false, false, 8, 0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StructFile s(12, 5);
    WaveModelRecord& w = s.w;
    w.imod = WaveFrameTurn::none;
    w.wm_ni_loc = 12;
    w.wm_nj_loc = 5;
    w.wm_dx_loc.fill(10.0f);
    w.wm_colmin.fill(999.0f);
    w.wm_hloc.fill(5.0f);
    if (c.breakwater) w.wm_breakwater.push_back(WaveStructCell{7, 2, WaveStructType::floating, 1.0f});
    if (c.mound_depth != 0.0f || c.runup) w.wm_mound.push_back(WaveStructCell{9, 3, WaveStructType::mound_a, 0.5f});
    if (c.runup) w.wm_runup_cells.push_back(WaveRunupCell{9, 3, 0.5f});
    wm::grid_preparation(wave_context(*s.r.m));
    EXPECT_EQ(w.wm_col_struct, c.col_struct);
    if (c.mound_depth != 0.0f) {
      EXPECT_FLOAT_EQ(w.wm_hloc(9, 3), c.mound_depth);
    }
    // The uniformity flags stand from the column before the first structure column's
    // neighbour on: i + 1 >= wm_col_struct.
    for (int i = 1; i <= 11; ++i) {
      const int want = i + 1 >= c.col_struct ? 1 : 0;
      EXPECT_EQ(w.wm_col_vary2(i), want) << i;
      EXPECT_EQ(w.wm_col_vary3(i), want) << i;
    }
  }
}

}  // namespace
}  // namespace qel
