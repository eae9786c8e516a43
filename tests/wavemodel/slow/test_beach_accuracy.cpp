// The wave model's accuracy on a 1:100 beach (10 m at the boundary, 8 s waves, 0.5 m high),
// run through the program and read back from its model-data file: the turning of oblique
// waves against Snell's law, the shoaling of a JONSWAP spectrum against linear theory, and
// the still-water wave number. These are the figures docs/capabilities.md states; a change
// of the scheme shows here.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "linear_waves.h"
#include "wave_fixture.h"
#include "wavemodel/propagation/dispersion.h"

namespace qel {
namespace {

using testsupport::WaveRun;

constexpr int kRows = 7, kMid = 4;

// Columns of cells dx long from 10 m to 2.5 m on the 1:100 slope; the column at depth d.
int columns(double dx) { return static_cast<int>(std::lround(7.5 / (0.01 * dx))) + 1; }
int column_at(double d, double dx) { return static_cast<int>(std::lround((10.0 - d) / (0.01 * dx))) + 1; }

// One run of `spc` (nd bins) on the beach of cells dx long; Height and Direction of the
// middle row, column by column (1-based through `at`).
struct BeachRun {
  WaveRun r;
  std::vector<float> height, dir;
  int ni = 0;
  double at(const std::vector<float>& v, int i) const { return v[static_cast<std::size_t>((kMid - 1) * ni + i - 1)]; }
};

void run_beach(BeachRun& b, const std::string& spc, double dx) {
  b.ni = columns(dx);
  b.r.write("beach.sim", "QEL       0.0 0.0 0.0\nOPTS  beach.opt\nDEP   beach.dep\nSPEC  beach.spc\nXMDF  beach.h5\n");
  b.r.write("beach.opt", "1 0 2 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n");
  b.r.write("beach.dep", testsupport::beach_depths(b.ni, kRows, 10.0, 0.01 * dx, dx));
  b.r.write("beach.spc", spc);
  ASSERT_EQ(b.r.run_program(), 0) << b.r.console().substr(0, 3000);
  const int n = b.ni * kRows;
  const auto h = testsupport::steps_of(b.r.path("beach_out.h5"), "Dataset/Height", n, false);
  const auto d = testsupport::steps_of(b.r.path("beach_out.h5"), "Dataset/Direction", n, false);
  ASSERT_EQ(h.size(), 1u);
  ASSERT_EQ(d.size(), 1u);
  b.height = h[0];
  b.dir = d[0];
}

// Direction of bin m of nd bins (degrees): m x 180 / (nd + 1) - 90.
double bin_angle(int m, int nd) { return m * 180.0 / (nd + 1) - 90.0; }

TEST(WaveBeachAccuracy, ObliqueWavesTurnAFixedShareOfSnellsLaw) {
  // All the energy of 0.125 Hz in the bin of the incident angle. At the 5 m depth the turn
  // from the incident angle is a share of the turn Snell's law gives (sin theta / c
  // constant): 0.75 at 10 degrees, 0.89 at 30, 0.92 at 45 with bins of 5 degrees, whatever
  // the cell length; more with finer bins. The upwind flux between the direction bins takes
  // each bin's turning half a bin too close to the shore normal.
  struct Case {
    int bin, nd;
    double dx, share;
  };
  const Case cases[] = {
      {20, 35, 10.0, 0.75}, {24, 35, 10.0, 0.89}, {27, 35, 10.0, 0.92},  // 5-degree bins
      {24, 35, 5.0, 0.89},  {24, 35, 20.0, 0.90},                        // other cell lengths
      {30, 44, 10.0, 0.91}, {34, 50, 10.0, 0.92},                        // 4 and 3.5 degrees
  };
  for (const Case& c : cases) {
    const double theta0 = bin_angle(c.bin, c.nd);
    SCOPED_TRACE(testing::Message() << theta0 << " degrees, " << c.nd << " bins, dx " << c.dx);
    const double value = 0.125 * 0.125 / (M_PI / (c.nd + 1) * 0.01);  // 0.5 m
    std::ostringstream spc;
    spc << "3 " << c.nd << "\n0.115 0.125 0.135\n"
        << testsupport::spectrum_record(1, value, c.bin, c.nd, 3, 2, 0.0, 0.0, 0.125);
    BeachRun b;
    run_beach(b, spc.str(), c.dx);
    const int i5 = column_at(5.0, c.dx);
    const double snell = std::asin(std::sin(theta0 * M_PI / 180.0) * testsupport::wave_number(0.125, 10.0) /
                                   testsupport::wave_number(0.125, 5.0)) * 180.0 / M_PI;
    const double share = (theta0 - b.at(b.dir, i5)) / (theta0 - snell);
    EXPECT_NEAR(b.at(b.dir, 1), theta0, 0.01);
    EXPECT_NEAR(share, c.share, 0.01) << "direction " << b.at(b.dir, i5) << ", Snell " << snell;
  }
}

// JONSWAP shape (gamma 3.3) of peak fp at f.
double jonswap(double f, double fp) {
  const double s = f <= fp ? 0.07 : 0.09;
  return std::pow(f, -5.0) * std::exp(-1.25 * std::pow(fp / f, 4.0)) *
         std::pow(3.3, std::exp(-(f - fp) * (f - fp) / (2 * s * s * fp * fp)));
}

TEST(WaveBeachAccuracy, AJonswapSpectrumShoalsLikeItsPeak) {
  // Straight in, 0.05 to 0.30 Hz. The bins below 5 % of the peak (to 0.08 and from 0.24 Hz)
  // are moved onto the peak frequency before the march, so their energy shoals as the peak
  // does: at 3 m the height is 0.8 % above linear theory for the spectrum given (each
  // frequency by sqrt(Cg(10 m) / Cg(3 m))). A single frequency keeps to theory within 0.2 %.
  struct Case {
    const char* name;
    std::vector<double> freqs, density;
    double excess;
  };
  Case jonswap_case{"JONSWAP", {}, {}, 0.008};
  for (int k = 0; k <= 25; ++k) {
    const double f = 0.05 + 0.01 * k;
    jonswap_case.freqs.push_back(f);
    jonswap_case.density.push_back(jonswap(f, 0.125));
  }
  const Case cases[] = {jonswap_case, {"one frequency", {0.115, 0.125, 0.135}, {0.0, 1.0, 0.0}, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double dtheta = M_PI / 36.0, df = 0.01;
    double e = 0;
    for (double s : c.density) e += s * df * dtheta;
    const double scale = 0.125 * 0.125 / e;  // 0.5 m
    std::ostringstream spc;
    spc << c.freqs.size() << " 35\n";
    for (double f : c.freqs) spc << " " << f;
    spc << "\n1 0.0 0.0 0.125 0.0\n";
    for (double s : c.density) {
      for (int m = 1; m <= 35; ++m) spc << " " << (m == 18 ? scale * s : 0.0);
      spc << "\n";
    }
    BeachRun b;
    run_beach(b, spc.str(), 10.0);
    if (c.freqs.size() > 3) {
      EXPECT_NE(b.r.console().find(" Renew frequency bin = 15\n"), std::string::npos);
    }
    double sum = 0, shoaled = 0;
    for (std::size_t k = 0; k < c.freqs.size(); ++k) {
      sum += c.density[k];
      shoaled += c.density[k] * testsupport::group_speed(c.freqs[k], 10.0) / testsupport::group_speed(c.freqs[k], 3.0);
    }
    const double h0 = b.at(b.height, 1), theory = h0 * std::sqrt(shoaled / sum);
    EXPECT_NEAR(h0, 0.5, 0.001);
    EXPECT_NEAR(b.at(b.height, column_at(3.0, 10.0)) / theory - 1.0, c.excess, 0.0015);
  }
}

TEST(WaveBeachAccuracy, TheStillWaterWaveNumberIsALittleShort) {
  // The explicit start value of the dispersion relation, used as it stands without a
  // current: for 8 s waves from 10 m to 1 m deep k is 0.4 to 0.8 % short of
  // omega^2 = g k tanh(k h).
  for (real h : {10.0f, 8.0f, 5.0f, 3.0f, 2.0f, 1.0f}) {
    SCOPED_TRACE(testing::Message() << "depth " << h);
    real c, cg, sigma, k;
    wave_dispersion_current(0.0f, h, 0.0f, 0.0f, 6.2831855f / 8.0f, c, cg, sigma, k);
    const double shortfall = 1.0 - k / testsupport::wave_number(0.125, h);
    EXPECT_GE(shortfall, 0.004);
    EXPECT_LE(shortfall, 0.008);
  }
}

}  // namespace
}  // namespace qel
