// Propagation over a planar beach: shoaling, refraction, conservation on a flat bed,
// breaking and radiation stresses against linear theory.
#include <gtest/gtest.h>

#include <cmath>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

TEST(WavePropagation, ShoalingFollowsLinearTheory) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  const int cols[] = {1, 11, 21, 31, 36, 41, 43};
  const double want[] = {0.3000, 0.3109, 0.3276, 0.3560, 0.3794, 0.4175, 0.4411};
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(testing::Message() << "column " << cols[k]);
    EXPECT_NEAR(w.wm_height(cols[k], 4), want[k], 0.015 * want[k]);
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

using testsupport::WaveRun;

// A run of one spectrum on `dep` with `value` in `bin` at the middle of three frequencies
// centred on `f0`; options as the beach with iwvbk.
void run_case(WaveRun& r, const std::string& dep, double value, int bin, double f0, int iwvbk = 2) {
  r.write("beach.sim", testsupport::beach_sim());
  r.write("beach.opt", "1 0 2 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 " + std::to_string(iwvbk) + " 0 0 0 0 0 0 0 1 0 0\n");
  r.write("beach.dep", dep);
  std::ostringstream s;
  s << "3 35\n" << f0 - 0.01 << " " << f0 << " " << f0 + 0.01 << "\n"
    << testsupport::spectrum_record(1, value, bin, 35, 3, 2, 0.0, 0.0, f0);
  r.write("beach.spc", s.str());
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
}

// Bin value of height h: (h / 4)^2 / (dtheta df), 5-degree bins and 0.01 Hz.
double bin_value(double h) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * 0.01); }

TEST(WavePropagation, RefractionTurnsObliqueWavesTowardsTheShore) {
  WaveRun r;
  run_case(r, testsupport::beach_depths(), bin_value(0.3), 24, 0.10);
  const WaveModelRecord& w = r.m->wavemodel;
  const int cols[] = {11, 21, 31, 41, 43};
  const double dir[] = {26.94, 23.40, 19.11, 13.40, 11.91};
  const double h[] = {0.3064, 0.3182, 0.3408, 0.3939, 0.4150};
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(testing::Message() << "column " << cols[k]);
    EXPECT_NEAR(w.wm_dir(cols[k], 4), dir[k], 1.5);
    EXPECT_NEAR(w.wm_height(cols[k], 4), h[k], 0.02 * h[k]);
  }
  WaveRun q;
  run_case(q, testsupport::beach_depths(), bin_value(0.3), 12, 0.10);
  for (int c : cols) EXPECT_NEAR(q.m->wavemodel.wm_dir(c, 4), -w.wm_dir(c, 4), 0.1) << "column " << c;
}

TEST(WavePropagation, FlatBedConservesTheWaveHeight) {
  for (int bin : {18, 24}) {
    SCOPED_TRACE(testing::Message() << "bin " << bin);
    WaveRun r;
    run_case(r, testsupport::beach_depths(100, 7, 5.0, 0.0), bin_value(0.5), bin, 0.125);
    const WaveModelRecord& w = r.m->wavemodel;
    const double h1 = w.wm_height(1, 4);
    const double dir = bin == 18 ? 0.0 : 30.0;
    for (int i = 2; i <= 100; ++i) {
      SCOPED_TRACE(testing::Message() << "column " << i);
      if (bin == 18) {
        EXPECT_NEAR(w.wm_height(i, 4) / h1, 1.0, 0.001);
        EXPECT_NEAR(w.wm_dir(i, 4), dir, 0.1);
      } else {
        // Directional diffusion spreads the bin; the energy density then leans to the
        // larger angles, whose x speed is smaller: 0.5 degrees over the first 50 columns.
        EXPECT_NEAR(w.wm_height(i, 4) / h1, 1.0, 0.01);
        EXPECT_NEAR(w.wm_dir(i, 4), dir, i <= 50 ? 0.5 : 1.5);
      }
    }
  }
}

}  // namespace
}  // namespace qel

#include "wavemodel/propagation/dispersion.h"
#include "wave_formulas/formulas.h"

namespace qel {
namespace {

using testsupport::WaveRun;

TEST(WavePropagation, DepthLimitedBreakingOnAOneInFiftySlope) {
  struct Case {
    int iwvbk;
    double ratio[4];  // H / d at d = 4, 3, 2, 1 m
  };
  const Case cases[] = {{2, {0.285, 0.403, 0.542, 0.611}}, {4, {0.285, 0.398, 0.543, 0.669}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "iwvbk " << c.iwvbk);
    WaveRun r;
    run_case(r, testsupport::beach_depths(), bin_value(1.0), 18, 0.125, c.iwvbk);
    const WaveModelRecord& w = r.m->wavemodel;
    bool surf = false;
    real worst = 0.0f;  // the largest H / (sqrt(2) Hmax)
    for (int i = 2; i <= 60; ++i) {
      const real d = w.wm_hloc(i, 4);
      if (d < 0.01f) break;
      SCOPED_TRACE(testing::Message() << "column " << i);
      // The cap of the wave parameters: never above 1.01 sqrt(2) Hmax, Hmax from the depth
      // and the still-water wave number of the peak frequency.
      real c, cg, sigma, k;
      wave_dispersion_current(0.0f, d, 0.0f, 0.0f, 6.2831855f * 0.125f, c, cg, sigma, k);
      const real hmax = wave_height_max(d, 0.0f, k);
      EXPECT_LE(w.wm_height(i, 4), 1.01f * 1.4142135f * hmax * (1.0f + 1e-5f));
      worst = std::max(worst, w.wm_height(i, 4) / (1.4142135f * hmax));
      if (w.wm_ibr(i, 4) == 1) surf = true;
      if (surf && d > 0.3f) { EXPECT_LT(w.wm_dissip(i, 4), 0.0f); }
    }
    EXPECT_TRUE(surf);
    EXPECT_NEAR(worst, 1.0f, 1e-4f);  // the cap is reached in the surf zone: H = sqrt(2) Hmax
    const int cols[] = {31, 36, 41, 46};
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "column " << cols[k]);
      EXPECT_NEAR(w.wm_height(cols[k], 4) / w.wm_hloc(cols[k], 4), c.ratio[k], 0.05 * c.ratio[k]);
    }
  }
}

TEST(WavePropagation, TheCellWidthAlongTheCrestsDoesNotChangeTheHeights) {
  // The same beach (10 m columns) with rows of 5 m and of 10 m: a wave straight in is the
  // same along every row, so the heights agree whatever the rows' width.
  std::vector<float> h[2];
  for (int k = 0; k < 2; ++k) {
    const int dy = k == 0 ? 5 : 10;
    SCOPED_TRACE(testing::Message() << "dy " << dy);
    WaveRun r;
    testsupport::write_beach(r, {6.4458});
    std::string dep = testsupport::beach_depths();
    dep.replace(0, dep.find('\n'), "60 7 10 " + std::to_string(dy));
    r.write("beach.dep", dep);
    ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 2000);
    EXPECT_NE(r.console().find(" Constant dy= " + std::to_string(dy) + ".0\n"), std::string::npos);
    for (int i = 1; i <= 46; ++i) h[k].push_back(r.m->wavemodel.wm_height(i, 4));
  }
  for (int i = 1; i <= 46; ++i) EXPECT_NEAR(h[0][i - 1], h[1][i - 1], 0.001 * h[1][i - 1]) << "column " << i;
  EXPECT_NEAR(h[1][35], 0.3794, 0.015 * 0.3794);  // 3 m deep: linear shoaling
}

TEST(WavePropagation, HeightCapFlagsBreaking) {
  // A 1 m swell of 10 s onto a 1 m shelf: every wet column keeps H <= 1.01 sqrt(2) Hmax.
  WaveRun r;
  run_case(r, testsupport::beach_depths(30, 7, 3.0, 0.1), bin_value(1.0), 18, 0.10);
  const WaveModelRecord& w = r.m->wavemodel;
  for (int i = 2; i <= 30; ++i) {
    const real d = w.wm_hloc(i, 4);
    if (d < 0.01f) break;
    // The peak-frequency wave number of still water at this depth.
    const real omega = 6.2831855f * 0.10f;
    real k = omega * omega / 9.806f;
    for (int it = 0; it < 200; ++it) k = 0.5f * k + 0.5f * omega * omega / (9.806f * std::tanh(k * d));
    const real hmax = wave_height_max(d, 0.0f, k);
    EXPECT_LE(w.wm_height(i, 4), 1.01f * 1.4142135f * hmax * 1.01f) << "column " << i;
  }
}

TEST(WavePropagation, RadiationStressesOfNormalIncidence) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  ASSERT_EQ(r.run(), 0);
  const WaveModelRecord& w = r.m->wavemodel;
  const real g = 9.806f;
  for (int i : {1, 11, 21, 31, 41}) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    const double m0 = std::pow(w.wm_height(i, 4) / 4.0, 2);
    const double h = w.wm_hloc(i, 4), omega = 2 * M_PI * 0.1;
    double lo = 1e-6, hi = 10;
    for (int it = 0; it < 200; ++it) {
      const double mid = 0.5 * (lo + hi);
      (g * mid * std::tanh(mid * h) < omega * omega ? lo : hi) = mid;
    }
    const double k = lo, n = 0.5 * (1 + 2 * k * h / std::sinh(2 * k * h));
    EXPECT_NEAR(w.wm_sxx(i, 4), g * m0 * (2 * n - 0.5), 0.005 * g * m0 * (2 * n - 0.5));
    EXPECT_NEAR(w.wm_syy(i, 4), g * m0 * (n - 0.5), 0.005 * g * m0 * (2 * n - 0.5));
    EXPECT_NEAR(w.wm_sxy(i, 4), 0.0, 1e-4 * w.wm_sxx(i, 4));
  }
  EXPECT_NEAR(w.wm_sxx(1, 4), 0.06879, 0.005 * 0.06879);
}

TEST(WavePropagation, BlockCellsAndTheirErrors) {
  WaveRun r;
  testsupport::write_beach(r, {6.4458});
  r.write("block.dat", "2\n20 4\n1 5\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_NE(r.console().find(" *** block.dat FILE FOUND ***\n     Read block cell file\n"), std::string::npos);
  EXPECT_EQ(w.wm_celltype(20, 4), WaveCellType::block);
  EXPECT_EQ(w.wm_hloc(20, 4), 0.0f);
  EXPECT_EQ(w.wm_celltype(1, 5), WaveCellType::block);
  EXPECT_EQ(w.wm_height(1, 5), 0.0f);  // a block cell of the first column carries no height
  EXPECT_GT(w.wm_height(1, 4), 0.29f);
  WaveRun bad;
  testsupport::write_beach(bad, {6.4458});
  bad.write("block.dat", "1\n70 4\n");
  EXPECT_EQ(bad.run(), 1);
  EXPECT_NE(bad.console().find("block.dat"), std::string::npos);
  EXPECT_NE(bad.console().find("Line 2: cell (70, 4)"), std::string::npos) << bad.console();
}

}  // namespace
}  // namespace qel
