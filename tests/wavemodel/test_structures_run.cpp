// Wave runs with the second row solver and with structures: ADI against Gauss-Seidel on
// the planar beach, diffraction into the lee of a semi-infinite breakwater, the structure
// file in the working folder, and structure depths kept through a water-level rebuild.
#include <gtest/gtest.h>

#include <cmath>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// The beach options with isolv and akap set.
std::string options(int isolv, double akap = 1.0) {
  std::ostringstream s;
  s << "1 0 1 1 0 0 0 0 0 0 " << akap << " 0.0 0.5 0.3 2 0 0 0 0 0 " << isolv << " 0 1 0 0\n";
  return s.str();
}

TEST(WaveStructuresRun, AdiAndGaussSeidelGiveTheSameBeach) {
  WaveModelRecord results[3];
  for (int isolv : {0, 1, 2}) {
    WaveRun r;
    testsupport::write_beach(r, {6.4458});
    r.write("beach.opt", options(isolv));
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
    EXPECT_EQ(r.console().find("TYPE"), std::string::npos) << isolv;
    results[isolv].wm_height = r.m->wavemodel.wm_height;
  }
  int wet = 0;
  for (int i = 1; i <= 60; ++i)
    for (int j = 1; j <= 7; ++j) {
      const real gsr = results[0].wm_height(i, j);
      if (gsr < 0.01f) continue;
      ++wet;
      EXPECT_NEAR(results[1].wm_height(i, j), gsr, 0.005f * gsr) << i << " " << j;
      EXPECT_EQ(results[2].wm_height(i, j), gsr) << i << " " << j;
    }
  EXPECT_GT(wet, 300);
}

// Flat 10 m, 120 x 120 cells of 5 m, T = 8 s along x, land in column 20 for j = 1..60.
std::unique_ptr<WaveRun> breakwater_run(double akap) {
  auto r = std::make_unique<WaveRun>();
  r->write("beach.sim", testsupport::beach_sim());
  r->write("beach.opt", options(0, akap));
  r->write("beach.dep", testsupport::beach_depths(120, 120, 10.0, 0.0, 5.0));
  std::ostringstream s;
  s << "3 35\n0.115 0.125 0.135\n" << testsupport::spectrum_record(1, std::pow(0.5 / 4, 2) / (5.0 * M_PI / 180.0 * 0.01), 18, 35, 3, 2, 0.0, 0.0, 0.125);
  r->write("beach.spc", s.str());
  std::string st = "60\n";
  for (int j = 1; j <= 60; ++j) st += "20 " + std::to_string(j) + " 0 -10\n";
  r->write("struct.dat", st);
  EXPECT_EQ(r->run(), 0) << r->console().substr(0, 2000);
  return r;
}

TEST(WaveStructuresRun, DiffractionIntoTheLeeOfABreakwater) {
  auto one = breakwater_run(1.0);
  const WaveModelRecord& w = one->m->wavemodel;
  EXPECT_LT(w.wm_height(20, 30), 1e-6f);  // the breakwater is land
  const real h0 = w.wm_height(1, 90);
  ASSERT_GT(h0, 0.45f);
  // The column in front of the breakwater keeps the incident height: the faces of the
  // land column are as deep as the water beside them.
  for (int j = 1; j <= 120; ++j) EXPECT_NEAR(w.wm_height(19, j) / h0, 1.0f, 0.002f) << j;
  auto k = [&](const WaveModelRecord& x, int j) { return x.wm_height(91, j) / h0; };  // 5 L behind the tip
  // On the shadow line 0.71 against the 0.5 of the theory for a semi-infinite breakwater:
  // the scheme spreads the waves into the lee faster.
  const real line = 0.5f * (k(w, 60) + k(w, 61));
  EXPECT_GT(line, 0.3f);
  EXPECT_LT(line, 0.75f);
  // Falling from the shadow line to 23 degrees into the shadow (row 31); deeper in, the
  // grid's side, which reflects, holds what reaches it, a level floor below 0.1.
  for (int j = 60; j >= 32; --j) EXPECT_LE(k(w, j - 1), k(w, j) * 1.0001f) << j;
  for (int j = 2; j <= 30; ++j) EXPECT_NEAR(k(w, j), 0.09f, 0.005f) << j;
  EXPECT_LT(k(w, 19), 0.35f);  // 30 degrees into the shadow
  for (int j = 61; j <= 119; ++j) EXPECT_LE(k(w, j), 1.2f) << j;
  auto none = breakwater_run(0.0);
  EXPECT_LT(k(none->m->wavemodel, 10), 0.05f);
  auto four = breakwater_run(4.0);
  EXPECT_GT(k(four->m->wavemodel, 30), k(w, 30));
}

TEST(WaveStructuresRun, StructDatInTheWorkingFolderWins) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("beach.sim", testsupport::beach_sim() + "STRUC beach.str\n");
  r.write("beach.str", "1\n30 4 0 -5\n");
  ASSERT_EQ(r.run(), 0);
  EXPECT_EQ(r.m->wavemodel.wm_height(30, 4), 0.0f);
  r.write("struct.dat", "1\n40 4 0 -5\n");
  ASSERT_EQ(r.run(), 0);
  EXPECT_NE(r.console().find(" *** struct.dat FILE FOUND ***\n     Read struct.dat file\n\n"), std::string::npos);
  EXPECT_GT(r.m->wavemodel.wm_height(30, 4), 0.1f);
  EXPECT_EQ(r.m->wavemodel.wm_height(40, 4), 0.0f);
}

TEST(WaveStructuresRun, StructureDepthsSurviveAWaterLevelRebuild) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458, 6.4458});
  r.write("beach.sim", testsupport::beach_sim() + "ETA   beach.eta\nSTRUC beach.str\n");
  r.write("beach.str", "1\n30 4 0 -5\n");
  std::ostringstream e;
  e << "levels\n";
  for (double level : {0.0, 0.5}) {
    e << (level == 0.0 ? 1 : 2) << "\n";
    for (int j = 7; j >= 1; --j) {
      for (int i = 1; i <= 60; ++i) e << " " << level;
      e << "\n";
    }
  }
  r.write("beach.eta", e.str());
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_NEAR(w.wm_dep(31, 4), 4.0f + 0.5f, 1e-5f);  // the second level is in force
  EXPECT_EQ(w.wm_dep(30, 4), -5.0f);
  EXPECT_EQ(w.wm_height(30, 4), 0.0f) << r.console();
  EXPECT_GT(w.wm_height(29, 4), 0.1f);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveStructuresRun, LandFeaturesKeepTheRowsOfALaterallyUniformGrid) {
  // Waves at 30 degrees on the beach; the rows differ only near the lateral edges. Without
  // structures the middle row (3) is copied over every row; a land feature, even one that
  // leaves every depth as it is (column 56 is 1 m dry already), keeps the rows as computed.
  auto oblique = [](testsupport::WaveRun& r, bool land) {
    testsupport::write_beach(r, {6.4458});
    r.write("beach.spc", testsupport::beach_spectrum({6.4458}, 24));
    if (land) {
      r.write("beach.sim", testsupport::beach_sim() + "STRUC beach.str\n");
      std::string st = "7\n";
      for (int j = 1; j <= 7; ++j) st += "56 " + std::to_string(j) + " 0 -1\n";
      r.write("beach.str", st);
    }
    ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 2000);
  };
  testsupport::WaveRun plain, land;
  oblique(plain, false);
  oblique(land, true);
  const WaveModelRecord& p = plain.m->wavemodel;
  const WaveModelRecord& l = land.m->wavemodel;
  ASSERT_EQ(l.wm_land.size(), 7u);
  EXPECT_EQ(l.wm_hloc(56, 2), p.wm_hloc(56, 2));
  bool differs = false;
  for (int i = 1; i <= 40; ++i) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    EXPECT_EQ(p.wm_height(i, 1), p.wm_height(i, 3));
    EXPECT_EQ(p.wm_height(i, 7), p.wm_height(i, 3));
    EXPECT_EQ(l.wm_height(i, 3), p.wm_height(i, 3));  // the same march
    differs = differs || l.wm_height(i, 1) != l.wm_height(i, 3);
  }
  EXPECT_TRUE(differs);
}

}  // namespace
}  // namespace qel
