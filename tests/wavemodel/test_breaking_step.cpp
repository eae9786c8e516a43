// Breaking over long march steps: waves on shallow flats beside a channel, run through the
// program and read back from its model-data file, keep a smooth height along the march
// instead of alternating from cell to cell; uniform flats of 50 m cells reach the heights
// that cells of 10 m give; and the breaking of one cell over a step never leaves a larger
// incoming wave with less energy than a smaller one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "wave_fixture.h"
#include "wave_formulas/formulas.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// JONSWAP shape (gamma 3.3) of peak fp at f.
double jonswap(double f, double fp) {
  const double s = f <= fp ? 0.07 : 0.09;
  return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0)) *
         std::pow(3.3, std::exp(-(f - fp) * (f - fp) / (2 * s * s * fp * fp)));
}

// Hs 1.5 m, peak 8 s, 0.05 to 0.30 Hz, cos^2 spread about the grid's x axis (35 bins).
std::string spectrum() {
  const int nd = 35;
  std::vector<double> fw, dw;
  for (int k = 0; k <= 25; ++k) fw.push_back(jonswap(0.05 + 0.01 * k, 0.125));
  for (int m = 1; m <= nd; ++m) dw.push_back(std::pow(std::max(std::cos((m - 18) * 5.0 * M_PI / 180.0), 0.0), 2.0));
  double total = 0;
  for (double a : fw)
    for (double b : dw) total += a * b * 0.01 * (5.0 * M_PI / 180.0);
  const double scale = (1.5 / 4.0) * (1.5 / 4.0) / total;
  std::ostringstream s;
  s << "26 " << nd << "\n";
  for (int k = 0; k <= 25; ++k) s << " " << 0.05 + 0.01 * k;
  s << "\n1 0.0 0.0 0.125 0.0\n";
  for (double a : fw) {
    for (double b : dw) s << " " << scale * a * b;
    s << "\n";
  }
  return s.str();
}

// A grid of ni x nj cells dx long whose depth depends on the row alone; Height of the run
// (rows from the south, ni to a row).
std::vector<float> run_flats(WaveRun& r, int ni, int nj, double dx, double (*depth)(int j), int formula) {
  r.write("case.sim", "QEL       0.0 0.0 0.0\nOPTS  case.opt\nDEP   case.dep\nSPEC  case.spc\nXMDF  case.h5\n");
  std::ostringstream opt;
  opt << "1 0 2 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 " << formula << " 0 0 0 0 0 0 1 1 0 0\n";
  r.write("case.opt", opt.str());
  std::ostringstream dep;
  dep << ni << " " << nj << " " << dx << " " << dx << "\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) dep << " " << depth(j);
    dep << "\n";
  }
  r.write("case.dep", dep.str());
  r.write("case.spc", spectrum());
  EXPECT_EQ(r.run("case.sim"), 0) << r.console().substr(0, 3000);
  const auto h = testsupport::steps_of(r.path("case_out.h5"), "Dataset/Height", ni * nj, false);
  EXPECT_EQ(h.size(), 1u);
  return h.empty() ? std::vector<float>{} : h[0];
}

double channel(int j) { return j >= 19 && j <= 22 ? 4.0 : 1.0; }
double flat1(int) { return 1.0; }
double flat3(int) { return 3.0; }

// The largest second difference along row j from column c0 on, over the row's mean.
double curvature(const std::vector<float>& h, int ni, int j, int c0) {
  const float* row = h.data() + static_cast<std::size_t>(j - 1) * ni;
  double mean = 0, worst = 0;
  for (int i = 0; i < ni; ++i) mean += row[i];
  mean /= ni;
  for (int i = c0 - 1; i < ni - 1; ++i) worst = std::max(worst, std::fabs(row[i - 1] - 2.0 * row[i] + row[i + 1]));
  return worst / mean;
}

TEST(WaveBreakingStep, FlatsBesideAChannelKeepASmoothHeightAlongTheMarch) {
  // 60 x 40 cells of 50 m, a 4 m channel in rows 19-22 between flats of 1 m, waves from the
  // west. The channel feeds the flats sideways and they sit at the onset of breaking: a
  // rate lagged by one column made every other cell break (the largest second difference
  // of a flat row was 38 % of its mean with the fraction-of-breaking formula, 23 % with the
  // error function). Past the boundary's own adjustment (the first seven columns: a 1.5 m
  // sea capped and broken down on 1 m) each row is within 5 %.
  struct Case {
    int formula;
    double limit;
  };
  for (const Case& c : {Case{2, 0.05}, Case{4, 0.06}}) {
    SCOPED_TRACE(testing::Message() << "breaking formula " << c.formula);
    WaveRun r;
    const std::vector<float> h = run_flats(r, 60, 40, 50.0, channel, c.formula);
    ASSERT_EQ(h.size(), 60u * 40u);
    double worst = 0;
    int worst_row = 0;
    for (int j = 1; j <= 40; ++j) {
      const double q = curvature(h, 60, j, 8);
      if (q > worst) worst = q, worst_row = j;
    }
    EXPECT_LT(worst, c.limit) << "row " << worst_row;
    // The two sides of the channel mirror each other.
    for (int j = 1; j <= 20; ++j)
      for (int i = 1; i <= 60; ++i)
        EXPECT_NEAR(h[static_cast<std::size_t>((j - 1) * 60 + i - 1)], h[static_cast<std::size_t>((40 - j) * 60 + i - 1)],
                    1e-4)
            << "row " << j << " column " << i;
  }
}

TEST(WaveBreakingStep, UniformFlatsOf50mCellsReachTheHeightsOf10mCells) {
  // The same sea on uniform flats (7 rows): cells of 10 m resolve the breaking; cells of
  // 50 m took the first breaking step so far past the onset that 1 m flats kept 0.35 m
  // instead of 0.45 m. Now the heights 100 m to 1000 m from the boundary agree within
  // 2.5 %, and the rows stay smooth.
  for (double (*depth)(int) : {flat1, flat3}) {
    SCOPED_TRACE(testing::Message() << depth(1) << " m");
    WaveRun coarse, fine;
    const std::vector<float> hc = run_flats(coarse, 21, 7, 50.0, depth, 2);
    const std::vector<float> hf = run_flats(fine, 101, 7, 10.0, depth, 2);
    ASSERT_EQ(hc.size(), 21u * 7u);
    ASSERT_EQ(hf.size(), 101u * 7u);
    for (int x = 100; x <= 1000; x += 100) {
      const double a = hc[static_cast<std::size_t>(3 * 21 + x / 50)], b = hf[static_cast<std::size_t>(3 * 101 + x / 10)];
      EXPECT_NEAR(a / b, 1.0, 0.025) << x << " m: " << a << " against " << b;
    }
    EXPECT_LT(curvature(hc, 21, 4, 4), 0.005);
  }
}

TEST(WaveBreakingStep, ALargerIncomingWaveNeverLeavesLessEnergy) {
  // One cell of 1 m at 8 s (k = 0.255 rad/m, mean frequency 0.125 Hz). The energy a step
  // leaves, hrms^2 a / (a + beta), rises with the incoming rms height for every transport
  // rate a (1/s): 50 m cells (a = 0.06) as well as 10 m cells (a = 0.3); where the lagged
  // step already rises (10 m cells, the height well past the onset) its rate is the
  // formula's own, bit for bit.
  const real h = 1.0f, k = 0.255f, fr = 0.125f;
  for (bool erf_form : {false, true})
    for (real a : {0.03f, 0.06f, 0.3f, 1.0f}) {
      SCOPED_TRACE(testing::Message() << (erf_form ? "error function" : "fraction of breaking") << ", a " << a);
      double last = 0;
      for (int q = 1; q <= 200; ++q) {
        const real hrms = 0.01f * static_cast<real>(q);
        real beta = 0, d = 0;
        int flag = 0;
        wm::wave_breaking_over_step(erf_form, h, k, hrms, fr, a, false, false, beta, d, flag);
        const double left = static_cast<double>(hrms) * hrms * a / (a + beta);
        EXPECT_GE(left, last * (1.0 - 1e-5)) << "hrms " << hrms;
        last = left;
        EXPECT_EQ(flag == 1, beta > 0.0f);
        if (beta > 0.0f) {
          EXPECT_NEAR(beta, -0.8154944f * d / (hrms * hrms), 1e-5f * beta);
        }
      }
    }
  // Well past the onset in a 10 m cell: the lagged rate stands.
  real beta = 0, d = 0, b1 = 0, d1 = 0;
  int flag = 0, f1 = 0;
  wm::wave_breaking_over_step(false, h, k, 0.6f, fr, 0.44f, false, false, beta, d, flag);
  wave_break_diss1(h, k, 0.6f, fr, false, false, b1, d1, f1);
  EXPECT_GT(b1, 0.0f);
  EXPECT_EQ(beta, b1);
  EXPECT_EQ(d, d1);
  // No transport through the cell (waves along the column): the formula's rate.
  wm::wave_breaking_over_step(false, h, k, 0.4f, fr, 0.0f, false, false, beta, d, flag);
  wave_break_diss1(h, k, 0.4f, fr, false, false, b1, d1, f1);
  EXPECT_EQ(beta, b1);
}

}  // namespace
}  // namespace qel
