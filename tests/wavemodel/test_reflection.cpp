// Reflection: the coefficient files, the forward and backward reflection lists with their
// angles, and the backward pass that sends waves back from land ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "core/ftext_file.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// Options: iprp icur ibk irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvbk nonln
// igrav irunup imud iwnd isolv ixmdf iproc iview iroll.
std::string options(int iark, int iarkr, double ark = 0.5, double arkr = 0.3, int irs = 1) {
  std::ostringstream s;
  s << "1 0 0 " << irs << " 0 0 0 0 " << iark << " " << iarkr << " 1.0 0.0 " << ark << " " << arkr
    << " 2 0 0 0 1 0 0 0 1 0 0\n";
  return s.str();
}

double bin_value(double h, double df = 0.01) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * df); }

// Depths of `ni` x `nj` cells of 10 m from a function of the cell.
template <class F>
std::string depths(int ni, int nj, F d) {
  std::ostringstream s;
  s << ni << " " << nj << " 10.0 10.0\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s << " " << d(i, j);
    s << "\n";
  }
  return s.str();
}

void wall_case(WaveRun& r, int iarkr) {
  r.write("beach.sim", testsupport::beach_sim() + "BREF  beach.brf\nFREF  beach.frf\n");
  r.write("beach.opt", options(0, iarkr));
  r.write("beach.dep", depths(60, 7, [](int i, int) { return i == 60 ? -1.0 : 5.0; }));
  std::ostringstream s;
  s << "3 35\n0.115 0.125 0.135\n" << testsupport::spectrum_record(1, bin_value(0.5), 18, 35, 3, 2, 0.0, 0.0, 0.125);
  r.write("beach.spc", s.str());
}

TEST(WaveReflection, WavesReflectFromLandAhead) {
  WaveRun r;
  wall_case(r, 1);
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  const std::size_t at = con.find(" Total backward reflection cells = 7\n\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t pass = con.find("\n\n *** Backward Reflection Calculation ***\n\n Calc. Backward Reflection at 1\n", at);
  EXPECT_NE(pass, std::string::npos);
  EXPECT_NE(con.find("\n Calc. Backward Reflection at 26\n", pass), std::string::npos);
  EXPECT_NE(con.find("\n Calc. Backward Reflection at 51\n", pass), std::string::npos);
  const WaveModelRecord& w = r.m->wavemodel;
  for (int j = 2; j <= 6; ++j) {
    SCOPED_TRACE(testing::Message() << "row " << j);
    // The wave reflected at the wall carries R = 0.3 of the incident height, losing a little
    // to whitecapping on its way back.
    EXPECT_NEAR(w.wm_hpass(40, j), 0.5, 0.005);
    EXPECT_NEAR(w.wm_hcomp(58, j), 0.15, 0.05 * 0.15);
    EXPECT_NEAR(w.wm_hcomp(58, j), 0.3 * w.wm_hpass(58, j), 0.003);
    EXPECT_NEAR(w.wm_height(58, j), 0.65, 0.005);
    EXPECT_LT(w.wm_hcomp(8, j), w.wm_hcomp(58, j));
    EXPECT_GT(w.wm_hcomp(8, j), 0.95 * w.wm_hcomp(58, j));
    EXPECT_NEAR(w.wm_height(40, j), w.wm_hpass(40, j) + w.wm_hcomp(40, j), 1e-6);
    EXPECT_NEAR(std::fabs(w.wm_dcomp(40, j)), 180.0, 1.0);
  }
  // Every mirrored field is back in its forward state: a second run without reflection
  // has the same cell types, depths and node depths.
  WaveRun q;
  wall_case(q, 0);
  ASSERT_EQ(q.run(), 0);
  const WaveModelRecord& v = q.m->wavemodel;
  for (int i = 1; i <= 61; ++i)
    for (int j = 1; j <= 8; ++j) {
      ASSERT_EQ(w.wm_depth_node(i, j), v.wm_depth_node(i, j)) << i << " " << j;
      if (i <= 60 && j <= 7) {
        ASSERT_EQ(w.wm_hloc(i, j), v.wm_hloc(i, j)) << i << " " << j;
        ASSERT_EQ(w.wm_celltype(i, j), v.wm_celltype(i, j)) << i << " " << j;
      }
    }
  EXPECT_EQ(v.wm_hcomp(58, 4), 0.0f);

  EXPECT_EQ(q.console().find("Total backward reflection cells"), std::string::npos);
}

TEST(WaveReflection, TheLastWetColumnKeepsItsHeightBeforeTheWall) {
  // On a flat 5 m bed the height holds at 0.5 m up to the wall: the face the last wet column
  // leaves by is the node line shared with the land column, whose depth is the mean of its
  // two wet cells (5 m), whether the land is stored as the land marker (-1 m becomes
  // -2.0002 m) or lies just below the datum. Averaged with the land it would be 1.5 m or
  // 2.5 m, and the column would rise by sqrt(Cg(5) / Cg(hn)), 28 % or 14 %. The reflected
  // wave leaves the wall with 0.3 of the incident height.
  for (const double land : {-1.0, -0.001}) {
    SCOPED_TRACE(testing::Message() << "land " << land);
    WaveRun r;
    wall_case(r, 1);
    r.write("beach.dep", depths(60, 7, [&](int i, int) { return i == 60 ? land : 5.0; }));
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    const WaveModelRecord& w = r.m->wavemodel;
    for (int j = 1; j <= 8; ++j) EXPECT_EQ(w.wm_depth_node(60, j), 5.0f) << "node row " << j;
    for (int j = 2; j <= 6; ++j) {
      SCOPED_TRACE(testing::Message() << "row " << j);
      EXPECT_NEAR(w.wm_hpass(59, j) / w.wm_hpass(58, j), 1.0, 0.002);
      EXPECT_NEAR(w.wm_hcomp(58, j), 0.3 * w.wm_hpass(58, j), 0.003);
    }
  }
}

TEST(WaveReflection, TheBackwardPassStartsAtTheFirstReflectionColumn) {
  // Land across rows 2..6 at column 41 (its lateral cells dried beside it): the reflection
  // cells are those of column 40;
  // backward columns 1..20 are skipped, and every column from 21 on is solved.
  WaveRun r;
  wall_case(r, 1);
  r.write("beach.dep", depths(60, 7, [](int i, int j) { return i == 41 && j >= 2 && j <= 6 ? -1.0 : 5.0; }));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_NE(r.console().find(" Total backward reflection cells = 7\n"), std::string::npos);
  for (const WaveReflCell& c : w.wm_bref) {
    EXPECT_EQ(c.i, 40);
    EXPECT_FLOAT_EQ(c.angle, 0.0f);  // the lateral cells beside the strip are dried too
  }
  for (int i = 41; i <= 60; ++i) ASSERT_EQ(w.wm_hcomp(i, 4), 0.0f) << i;
  for (int i = 1; i <= 40; ++i) ASSERT_GT(w.wm_hcomp(i, 4), 0.05f) << i;
}

// A record on a grid of its own for the list step: depths d(i, j) in the local frame.
struct ListRecord {
  Model m;
  std::ostringstream out;
  template <class F>
  ListRecord(int ni, int nj, F d) {
    m.diag.con.out = &out;
    m.run.run_mode = RunMode::wave_alone;
    WaveModelRecord& w = m.wavemodel;
    w.wm_ni = w.grid_ni = ni;
    w.wm_nj = w.grid_nj = nj;
    wm::allocate_fields(wave_context(m));
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) w.wm_hloc(i, j) = w.wm_depth(i, j) = static_cast<real>(d(i, j));
  }
  void build() { wm::cell_types(wave_context(m)); }
};

TEST(WaveReflection, ListsTakeTheirAnglesFromTheNeighbouringTypes) {
  // A channel along the march whose side rows are land, with a step in its lower bank.
  ListRecord c(8, 6, [](int i, int j) { return j == 1 || j == 6 || (j == 2 && i >= 5) ? -1.0 : 4.0; });
  c.m.wavemodel.opt.iark = WaveReflection::constant;
  c.m.wavemodel.opt.ark = 0.5f;
  c.build();
  const WaveModelRecord& w = c.m.wavemodel;
  EXPECT_NE(c.out.str().find(" Total forward reflection cells  = " + std::to_string(w.wm_nfref) + "\n\n"),
            std::string::npos);
  int n45 = 0;
  for (const WaveReflCell& f : w.wm_fref) {
    EXPECT_TRUE(w.wm_celltype(f.i, f.j) == WaveCellType::land_below ||
                w.wm_celltype(f.i, f.j) == WaveCellType::land_above);
    EXPECT_FLOAT_EQ(f.coef, 0.5f);
    if (f.i == 4 && f.j == 2) {
      EXPECT_FLOAT_EQ(f.angle, 30.0f);  // the corner before the step (rule 5)
    }
    if (f.angle != 0.0f) ++n45;
  }
  EXPECT_GT(n45, 0);
  // Backward cells: a wall across the channel at column 7; coefficients from the field,
  // values above 1 taking the constant.
  ListRecord b(8, 5, [](int i, int j) { return i >= 7 && j >= 2 && j <= 4 ? -1.0 : 4.0; });
  WaveModelRecord& v = b.m.wavemodel;
  v.opt.iarkr = WaveReflection::field;
  v.opt.arkr = 0.3f;
  v.wm_refl_bwd.fill(0.2f);
  v.wm_refl_bwd(6, 3) = 1.5f;
  b.build();
  struct Want {
    int i, j;
    real coef, angle;
  };
  std::vector<Want> want = {{6, 2, 0.2f, 30.0f}, {6, 3, 0.3f, 0.0f}, {6, 4, 0.2f, -30.0f}};
  ASSERT_EQ(v.wm_bref.size(), want.size()) << b.out.str();
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "cell " << want[k].i << " " << want[k].j);
    EXPECT_EQ(v.wm_bref[k].i, want[k].i);
    EXPECT_EQ(v.wm_bref[k].j, want[k].j);
    EXPECT_FLOAT_EQ(v.wm_bref[k].coef, want[k].coef);
    EXPECT_FLOAT_EQ(v.wm_bref[k].angle, want[k].angle);
  }
}

TEST(WaveReflection, TooManyForwardCellsStopOnlyWhenReflectionIsOn) {
  // Wet rows between dry rows: every wet interior cell is of type 5.
  auto comb = [](int, int j) { return j % 2 == 0 ? 3.0 : -1.0; };
  for (int iark : {1, 0}) {
    SCOPED_TRACE(testing::Message() << "iark " << iark);
    ListRecord c(1001, 23, comb);
    c.m.wavemodel.opt.iark = WaveReflection(iark);
    if (iark == 1) {
      EXPECT_THROW(c.build(), RunStop);
      EXPECT_EQ(c.out.str(), " Total forward reflection cells  = 10001\n Total forward reflection cells > 10000\n"
                             " Need to increase total reflection cells\n allowed -- Stop run\n"
                             "\nERROR: QEL-Wave stopped\n   Press any key to continue.\n");
    } else {
      c.build();
      EXPECT_EQ(c.m.wavemodel.wm_nfref, 10001);
      EXPECT_EQ(c.m.wavemodel.wm_fref.size(), 10000u);
      EXPECT_EQ(c.out.str(), "");
    }
  }
}

TEST(WaveReflection, ReflectionFilesAreCheckedAgainstTheGrid) {
  struct Case {
    std::string header;
    int iark;
    std::string expect;
    int status;
  };
  for (const Case& c : {Case{"60 7 10.0001", 2, "Wrong forward reflection field file", 1},
                        Case{"", 2, "iark", 0}}) {
    SCOPED_TRACE(c.expect);
    WaveRun r;
    wall_case(r, 0);
    r.write("beach.opt", options(c.iark, 0));
    if (!c.header.empty()) r.write("beach.frf", c.header + "\n");
    EXPECT_EQ(r.run(), c.status);
    EXPECT_NE(r.console().find(c.expect), std::string::npos);
    if (c.status == 0) {
      // Without its file option 2 falls back to the constant: 1 in the option table.
      EXPECT_EQ(r.m->wavemodel.opt.iark, WaveReflection::constant);
      EXPECT_NE(r.console().find("\n  1       0       0       1       0       0       0       0       1       0\n"),
                std::string::npos)
          << r.console().substr(0, 2500);
    }
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

std::string setup_options(int irs, int iview = 0, int irunup = 1) {
  std::ostringstream s;
  s << (iview > 0 ? 0 : 1) << " 0 1 " << irs << " 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 " << irunup << " 0 0 0 0 1 " << iview
    << " 0\n";
  return s.str();
}

TEST(WaveSetup, TheMarchBuildsASetupAndTheSetupFileHoldsItsThreeBlocks) {
  testsupport::WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("beach.opt", setup_options(2));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_EQ(w.wm_runup_cells.size(), 70u);
  EXPECT_NE(r.console().find(" *** Automatic Runup trigger ***"), std::string::npos);
  const std::vector<std::string> lines = testsupport::lines_of(r.read("setup.wav"));
  ASSERT_EQ(lines.size(), 2u + 3u * 7u * 4u) << r.read("setup.wav").substr(0, 500);
  EXPECT_EQ(lines[0], " 60 7 10.0");
  EXPECT_EQ(lines[1], "      0     1");
  // Blocks of rows 7 down to 1, four lines of 16 values per row: the set-up (16F7.3), the
  // level (16F9.4) and the directions turned back where the level is below 90 (16F6.0).
  std::vector<float> dirs;
  for (int i = 1; i <= 16; ++i) dirs.push_back(w.wm_dir(i, 7) - 180.0f);
  EXPECT_EQ(lines[2 + 56], ftext::format_reals("(16F6.0)", 16, dirs.data())[0]);
  EXPECT_EQ(lines[2 + 28].size(), 16u * 9u);
  std::vector<double> setup;  // row 4 of block 1
  for (int k = 0; k < 4; ++k) {
    const std::string& l = lines[2 + 3 * 4 + k];
    for (std::size_t at = 0; at + 7 <= l.size(); at += 7) setup.push_back(std::stod(l.substr(at, 7)));
  }
  ASSERT_EQ(setup.size(), 60u);
  // The set-up changes by at most 1 mm per column (2 mm with the rounding of the file)
  // before the breaking cells; a set-down first, then a set-up on the shore.
  for (int i = 2; i <= 60 && w.wm_ibr(i, 4) == 0; ++i)
    EXPECT_LE(std::fabs(setup[i - 1] - setup[i - 2]), 0.002) << "column " << i;
  EXPECT_LT(setup[39], -0.004);
  EXPECT_GT(*std::max_element(setup.begin(), setup.end()), 0.05);
  // irs 1: no set-up and no setup.wav.
  testsupport::WaveRun q;
  testsupport::write_beach(q, {6.4458});
  q.write("beach.opt", setup_options(1, 0, 0));
  ASSERT_EQ(q.run(), 0);
  EXPECT_FALSE(std::filesystem::exists(q.path("setup.wav")));
  for (int i = 1; i <= 60; ++i) ASSERT_EQ(q.m->wavemodel.wm_etaw(i, 4), 0.0f) << i;
}

TEST(WaveSetup, AFullPlaneRunCarriesViewPassOneOverInTheSetupDat) {
  testsupport::WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("beach.opt", setup_options(2, 1));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::vector<std::string> lines = testsupport::lines_of(r.read("setup.dat"));
  ASSERT_EQ(lines.size(), 1u + 3u * 60u);
  EXPECT_EQ(lines[0], " 1");
  EXPECT_EQ(lines[1].size(), 7u * 7u);
  EXPECT_EQ(lines[61].size(), 7u * 9u);
  EXPECT_EQ(lines[121].size(), 7u * 6u);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// A record of ni x nj cells for the single steps of the backward pass and the run-up.
struct StepRecord {
  Model m;
  WaveModelRecord& w = m.wavemodel;
  StepRecord(int ni, int nj) {
    w.wm_ni = w.grid_ni = w.wm_ni_loc = ni;
    w.wm_nj = w.grid_nj = w.wm_nj_loc = nj;
    wm::allocate_fields(wave_context(m));
    for (int i = 1; i <= ni; ++i) w.wm_dx_loc(i) = 10.0f;
    for (int j = 1; j <= nj; ++j) w.wm_dy_loc(j) = 10.0f;
  }
};

TEST(WaveBackwardPass, CellTypesOfTheMirroredGridFollowTheRemapTable) {
  // The cell (2, j) of a 4-column grid lands at column 3 of the mirrored grid; what it
  // becomes depends on its forward type t, on whether it reflects (F) and on the forward
  // type t2 of the cell ahead of it. Lateral rows turn a resulting 3 into 2. Types by
  // their numbers (10 is none: it stays as it is).
  struct Case {
    int t, f, t2, interior, lateral;
  };
  const Case cases[] = {
      {1, 0, 0, 8, 8},  {1, 1, 0, 1, 1},  {1, 0, 5, 1, 1},  {1, 0, 1, 1, 1},   {1, 0, 6, 8, 8},
      {1, 0, -1, 8, 8}, {2, 0, 0, 3, 2},  {2, 1, 1, 3, 2},  {3, 0, 0, 9, 9},   {3, 1, 0, 3, 2},
      {3, 0, 2, 3, 2},  {4, 0, 0, 6, 6},  {4, 0, 4, 4, 4},  {4, 1, 0, 4, 4},   {5, 0, 0, 7, 7},
      {5, 0, 3, 5, 5},  {5, 1, 9, 5, 5},  {6, 0, 1, 4, 4},  {7, 0, 0, 5, 5},   {8, 0, 0, 1, 1},
      {9, 0, 0, 3, 2},  {9, 1, 1, 3, 2},  {-1, 1, 1, -1, -1}, {0, 0, 1, 0, 0}, {10, 0, 1, 10, 10},
  };
  for (const Case& c : cases)
    for (int j : {1, 3, 5}) {
      SCOPED_TRACE(testing::Message() << "t " << c.t << " F " << c.f << " t2 " << c.t2 << " row " << j);
      StepRecord r(4, 5);
      WaveModelRecord& w = r.w;
      w.type_march.fill(WaveCellType::open);
      w.type_march(2, j) = WaveCellType{c.t};
      w.type_march(3, j) = WaveCellType{c.t2};
      if (c.f == 1) w.wm_bref_at(2, j) = 1;
      wm::wave_backward_types(wave_context(r.m));
      EXPECT_EQ(static_cast<int>(w.wm_celltype(3, j)), j == 3 ? c.interior : c.lateral);
    }
}

TEST(WaveBackwardPass, InjectionTurnsTheSavedBinsAboutTheFace) {
  // 35 bins of 5 degrees, two frequencies; reflection cells in forward column 7 of rows 2,
  // 3 and 4 with angles 0, 10 and -10 degrees: the saved bin m lands in bin m - n, n = 0,
  // 4 and -4, with 0.3^2 = 0.09 of its energy; bins that receive nothing keep theirs.
  StepRecord r(8, 6);
  WaveModelRecord& w = r.w;
  w.wm_nd = 35;
  w.wm_nfw = 2;
  w.nf_alloc = 6;
  w.wm_dir_first = 1;
  w.wm_dir_last = 35;
  w.wm_dtheta = 180.0f / 36.0f * w.deg2rad;
  w.row_spec.assign(w.nalloc, w.nf_alloc, w.wm_nd + 1);
  struct Cell {
    int j;
    real angle;
    int shift;
  };
  const Cell cells[] = {{2, 0.0f, 0}, {3, 10.0f, 4}, {4, -10.0f, -4}};
  for (const Cell& c : cells) w.wm_bref.push_back({7, c.j, 0.3f, c.angle});
  w.wm_bref_spec.assign(w.wm_bref.size() * w.nf_alloc * (w.wm_nd + 1), 0.0f);
  auto saved = [&](std::size_t k, int f, int mm) -> real& {
    return w.wm_bref_spec[(k * w.nf_alloc + (f - 1)) * (w.wm_nd + 1) + (mm - 1)];
  };
  for (std::size_t k = 0; k < 3; ++k)
    for (int f = 1; f <= 2; ++f)
      for (int mm = 1; mm <= 35; ++mm) saved(k, f, mm) = static_cast<real>(100 * f + mm);
  w.row_spec.fill(7.0f);
  EXPECT_FALSE(wm::wave_inject_reflected(wave_context(r.m), 6));
  EXPECT_EQ(w.row_spec(3, 1, 20), 7.0f);
  ASSERT_TRUE(wm::wave_inject_reflected(wave_context(r.m), 7));
  for (std::size_t k = 0; k < 3; ++k) {
    const Cell& c = cells[k];
    for (int f = 1; f <= 2; ++f)
      for (int mm = 1; mm <= 35; ++mm) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle << " f " << f << " bin " << mm);
        const int from = mm + c.shift;
        if (from < 1 || from > 35)
          EXPECT_EQ(w.row_spec(c.j, f, mm), 7.0f);
        else
          EXPECT_FLOAT_EQ(w.row_spec(c.j, f, mm), 0.09f * saved(k, f, from));
      }
  }
  for (int j : {1, 5, 6}) EXPECT_EQ(w.row_spec(j, 2, 18), 7.0f) << j;
}

TEST(WaveBackwardPass, TheDepthCapsTheReflectedEnergy) {
  // A shallow cell in the first column of row 4: the forward wave there keeps its incident
  // 0.5 m (column 1 is not capped), so the backward energy is held to (d^2 - Hf^2) / 16:
  // none where the depth is below Hf, a height of sqrt(d^2 - Hf^2) just above it.
  for (double d : {0.3, 0.52}) {
    SCOPED_TRACE(testing::Message() << "depth " << d);
    WaveRun r;
    wall_case(r, 1);
    r.write("beach.dep", depths(60, 7, [d](int i, int j) { return i == 60 ? -1.0 : i == 1 && j == 4 ? d : 5.0; }));
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    const WaveModelRecord& w = r.m->wavemodel;
    const double hf = w.wm_hpass(1, 4);
    EXPECT_NEAR(hf, 0.5, 0.001);
    EXPECT_GT(w.wm_hcomp(1, 2), 0.14);
    if (d < hf)
      EXPECT_EQ(w.wm_hcomp(1, 4), 0.0f);
    else
      EXPECT_NEAR(w.wm_hcomp(1, 4), std::sqrt(d * d - hf * hf), 1e-4);
  }
}

// Waves of 0.5 m and 8 s coming in 10 degrees off the march direction (bin 20 of 35).
void oblique_waves(const WaveRun& r) {
  std::ostringstream s;
  s << "3 35\n0.115 0.125 0.135\n" << testsupport::spectrum_record(1, bin_value(0.5), 20, 35, 3, 2, 0.0, 0.0, 0.125);
  r.write("beach.spc", s.str());
}

TEST(WaveBackwardPass, ReflectedStressesAddWithTheShearTurned) {
  // Waves 10 degrees off the normal: the reflected wave adds its Sxx and Syy to those of
  // the incident wave, and its shear, turned with the direction, takes away from theirs.
  WaveRun a, b;
  for (WaveRun* r : {&a, &b}) {
    wall_case(*r, r == &a ? 1 : 0);
    r->write("beach.opt", options(0, r == &a ? 1 : 0, 0.5, 0.3, 1));
    oblique_waves(*r);
    ASSERT_EQ(r->run(), 0) << r->console().substr(0, 3000);
  }
  const WaveModelRecord& w = a.m->wavemodel;
  const WaveModelRecord& v = b.m->wavemodel;
  for (int i : {20, 40}) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    const double q = (w.wm_hcomp(i, 4) / w.wm_hpass(i, 4)) * (w.wm_hcomp(i, 4) / w.wm_hpass(i, 4));
    ASSERT_GT(std::fabs(v.wm_sxy(i, 4)), 0.01 * v.wm_sxx(i, 4));
    EXPECT_NEAR(w.wm_sxx(i, 4) / v.wm_sxx(i, 4), 1.0 + q, 0.01);
    EXPECT_GT(w.wm_syy(i, 4), v.wm_syy(i, 4));
    EXPECT_NEAR(w.wm_sxy(i, 4) / v.wm_sxy(i, 4), 1.0 - q, 0.01);
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// Run-up entries of height h at the cells (i, j), indexed as the structure step does.
void add_runup(WaveModelRecord& w, std::initializer_list<std::pair<int, int>> cells, real h) {
  for (auto [i, j] : cells) w.wm_runup_cells.push_back({i, j, h, false, i, j});
  for (const WaveRunupCell& c : w.wm_runup_cells) w.runup_first(c.li, c.lj) = 0;
  w.runup_next.assign(w.wm_runup_cells.size() + 1, 0);
  for (std::size_t k = w.wm_runup_cells.size(); k-- > 0;) {
    const WaveRunupCell& c = w.wm_runup_cells[k];
    w.runup_next[k + 1] = w.runup_first(c.li, c.lj);
    w.runup_first(c.li, c.lj) = static_cast<int>(k + 1);
  }
}

// A shore at column 11 of a 50-column grid: wet columns 1..10 (0.7 m at column 9, 0.6 m at
// column 10, a slope of 0.01), waves of 0.4 m and no set-up yet; land from column 11 on as
// `land`(i, j) gives it.
template <class F>
void shore(StepRecord& r, F land) {
  WaveModelRecord& w = r.w;
  for (int i = 1; i <= w.wm_ni_loc; ++i)
    for (int j = 1; j <= w.wm_nj_loc; ++j) {
      w.wm_hloc(i, j) = i <= 10 ? static_cast<real>(1.6 - 0.1 * i) : land(i, j);
      w.wm_celltype(i, j) = w.wm_hloc(i, j) > 0.0f ? WaveCellType::open : WaveCellType::dry;
      w.wm_hpass(i, j) = i <= 10 ? 0.4f : 0.0f;
    }
  w.wm_tp = 8.0f;
  w.wm_dmax = 10.0f;
  w.runup_p.fill(1.0f);
  for (Array1<real>* a : {&w.sm_a, &w.sm_b, &w.hq}) a->fill(5.0f);
}

TEST(WaveRunup, TheRunupWetsTheShelfOfEqualDepthAheadAtMostThirtyCells) {
  // Row 2: a shelf at -0.005 m reaching to the grid end; row 3: land held as the land value;
  // row 4: the shelf broken at column 14 by a cell one step of round-off higher.
  const real shelf = -0.005f, off = std::nextafter(shelf, 0.0f);
  StepRecord r(50, 5);
  WaveModelRecord& w = r.w;
  shore(r, [&](int i, int j) { return j == 2 || (j == 4 && i != 14) ? shelf : j == 4 ? off : -2.0002f; });
  add_runup(w, {{11, 2}, {11, 3}, {11, 4}}, 0.005f);
  wm::wave_setup_column(wave_context(r.m), 10);

  // Row 2: the cell ahead and the next 30 take the new depth; the 31st keeps the shelf.
  const real dn = w.wm_hloc(12, 2);
  EXPECT_GT(dn, 0.1f);
  for (int i = 11; i <= 41; ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    EXPECT_EQ(w.wm_hloc(i, 2), dn);
    EXPECT_EQ(w.wm_celltype(i, 2), WaveCellType::open);
    if (i >= 12) {
      EXPECT_EQ(w.wm_depth_node(i, 2), dn);
      EXPECT_EQ(w.wm_depth_node(i, 3), dn);
    }
  }
  EXPECT_EQ(w.wm_hloc(42, 2), shelf);
  EXPECT_EQ(w.wm_celltype(42, 2), WaveCellType::dry);
  // Row 3: land held as the land value is wetted alone.
  EXPECT_GT(w.wm_hloc(11, 3), 0.1f);
  EXPECT_EQ(w.wm_celltype(11, 3), WaveCellType::open);
  EXPECT_EQ(w.wm_hloc(12, 3), -2.0002f);
  EXPECT_EQ(w.wm_celltype(12, 3), WaveCellType::dry);
  // Row 4: only while the depth equals the former depth of the cell ahead exactly.
  EXPECT_GT(w.wm_hloc(13, 4), 0.1f);
  EXPECT_EQ(w.wm_hloc(13, 4), w.wm_hloc(12, 4));
  EXPECT_EQ(w.wm_hloc(14, 4), off);
  EXPECT_EQ(w.wm_hloc(15, 4), shelf);
  EXPECT_EQ(w.wm_celltype(14, 4), WaveCellType::dry);
}

TEST(WaveRunup, TheSlopeFactorIsTakenOnceAtTheShoreline) {
  // P = 34 s^2.8 + 0.299 for a bed slope s between 0 and 0.25 in front of dry land,
  // 0.99999 for any other slope; a factor already taken, and a cell whose neighbour ahead
  // is still wet, keep what they hold.
  struct Row {
    int j;
    double d1, ahead, p0, want;
  };
  const double p01 = 34.0 * std::pow(0.01, 2.8) + 0.299, p02 = 34.0 * std::pow(0.2, 2.8) + 0.299;
  const Row rows[] = {{1, 0.7, 0.1, 1.0, 1.0},      {2, 0.7, -2.0002, 1.0, p01}, {3, 2.6, -2.0002, 1.0, p02},
                      {4, 0.6, -2.0002, 1.0, 0.99999}, {5, 0.5, -2.0002, 1.0, 0.99999}, {6, 0.7, -2.0002, 0.5, 0.5},
                      {7, 3.6, -2.0002, 1.0, 0.99999}};
  StepRecord r(20, 7);
  WaveModelRecord& w = r.w;
  shore(r, [&](int, int j) { return static_cast<real>(rows[j - 1].ahead); });
  for (const Row& row : rows) {
    w.wm_hloc(9, row.j) = static_cast<real>(row.d1);
    w.runup_p(row.j) = static_cast<real>(row.p0);
    add_runup(w, {{11, row.j}}, 0.005f);
  }
  wm::wave_setup_column(wave_context(r.m), 10);
  for (const Row& row : rows) EXPECT_NEAR(w.runup_p(row.j), row.want, 1e-5) << "row " << row.j;
  EXPECT_GT(p02, 0.6);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveReflection, SideWallsReflectIntoTheRowSystems) {
  // A channel whose side rows are land, waves 10 degrees off its axis: with iark 1 the 116
  // cells beside the banks (rows 2 and 6 of columns 2..59) reflect half their height back
  // into the channel; without it the banks absorb what reaches them.
  WaveRun a, b;
  for (WaveRun* r : {&a, &b}) {
    wall_case(*r, 0);
    r->write("beach.opt", options(r == &a ? 1 : 0, 0));
    r->write("beach.dep", depths(60, 7, [](int, int j) { return j == 1 || j == 7 ? -1.0 : 5.0; }));
    oblique_waves(*r);
    ASSERT_EQ(r->run(), 0) << r->console().substr(0, 3000);
  }
  const WaveModelRecord& w = a.m->wavemodel;
  const WaveModelRecord& v = b.m->wavemodel;
  EXPECT_NE(a.console().find(" Total forward reflection cells  = 116\n\n"), std::string::npos);
  EXPECT_EQ(b.console().find("Total forward reflection cells"), std::string::npos);
  EXPECT_EQ(w.wm_fref.size(), 116u);
  EXPECT_EQ(v.wm_fref.size(), 116u);
  // The energy kept in the channel (sums of squared heights over its five rows): above that
  // of absorbing banks at every column, more so the more often the waves have met a bank;
  // but the banks give back at most R^2 = 0.25 of the energy the absorbing banks took.
  auto energy = [](const WaveModelRecord& x, int i) {
    double e = 0;
    for (int j = 2; j <= 6; ++j) e += x.wm_hpass(i, j) * x.wm_hpass(i, j);
    return e;
  };
  const double e0 = energy(v, 1);
  EXPECT_NEAR(e0, 5 * 0.5 * 0.5, 0.01);
  double last = 1.0;
  for (int i = 20; i <= 50; i += 10) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    const double ew = energy(w, i), ev = energy(v, i);
    EXPECT_GT(ew, 1.15 * ev);
    EXPECT_GT(ew / ev, last);
    EXPECT_LT(ew - ev, 0.25 * (e0 - ev));
    last = ew / ev;
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveReflection, ASpectrumAfterATransposedFrameIsTheSpectrumAlone) {
  // A 10 x 20 grid sloping from 10 m to 2.8 m with an island at (6, 10), backward reflection
  // on. Spectrum 1 (no waves, wind along +y) runs in the transposed frame whose columns
  // reach past column 10; spectrum 2 (1.6 m from the west, no wind) runs in the
  // grid's own frame and must not see what the first left beyond its last column.
  auto run = [](testsupport::WaveRun& r, bool first_too) {
    std::ostringstream dep;
    dep << "10 20 10 10\n";
    for (int j = 20; j >= 1; --j) {
      for (int i = 1; i <= 10; ++i) dep << " " << ((i == 6 && j == 10) ? -2.0 : 10.0 - 0.8 * (i - 1));
      dep << "\n";
    }
    r.write("beach.sim", testsupport::beach_sim());
    r.write("beach.opt", "0 0 1 1 0 0 0 0 0 1 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
    r.write("beach.dep", dep.str());
    const double value = (1.6 / 4) * (1.6 / 4) / (5.0 * M_PI / 180.0 * 0.01);
    std::string spec = "3 35\n0.09 0.10 0.11\n";
    if (first_too) spec += testsupport::spectrum_record(1, 0.0, 18, 35, 3, 2, 5.0, 90.0, 0.10);
    spec += testsupport::spectrum_record(2, value, 18, 35, 3, 2, 0.0, 0.0, 0.10);
    r.write("beach.spc", spec);
    ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
  };
  testsupport::WaveRun both, alone;
  run(both, true);
  run(alone, false);
  EXPECT_NE(both.console().find("*** Set Local Lower-Right Corner as Origin"), std::string::npos);
  const WaveModelRecord& b = both.m->wavemodel;
  const WaveModelRecord& a = alone.m->wavemodel;
  EXPECT_EQ(b.imod, WaveFrameTurn::none);
  EXPECT_GT(b.wm_bref.size(), 0u);
  for (int i = 1; i <= 10; ++i)
    for (int j = 1; j <= 20; ++j) ASSERT_EQ(b.wm_height(i, j), a.wm_height(i, j)) << "cell " << i << " " << j;
  // The first spectrum did leave depths beyond column 10.
  EXPECT_GT(b.wm_hloc(11, 5), 0.0f);
  EXPECT_EQ(a.wm_hloc(11, 5), 0.0f);
}

}  // namespace
}  // namespace qel
