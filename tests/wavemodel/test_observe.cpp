// Observation and nesting output: re-gridding of the kept spectra onto the spectrum
// file's axes, spec.out and selhts.out on the planar beach, and their stamps.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::lines_of;
using testsupport::WaveRun;
using wm::flow_per_width;
using wm::regrid_row;

// A record with output frequencies `fin`, working frequencies `fw` and one output cell
// whose working row k holds 10 k + m in bin m.
WaveModelRecord regrid_record(const std::vector<real>& fin, const std::vector<real>& fw, int nd, int ndw,
                              WaveFastMode fast) {
  WaveModelRecord w;
  w.wm_nf = static_cast<int>(fin.size());
  w.wm_nfw = static_cast<int>(fw.size());
  w.wm_nd = nd;
  w.wm_ndw = ndw;
  w.wm_fast = fast;
  w.wm_freq_in.assign(w.wm_nf + 4, 0.0f);
  w.wm_freq.assign(w.wm_nf + 4, 0.0f);
  for (int p = 1; p <= w.wm_nf; ++p) w.wm_freq_in(p) = fin[static_cast<std::size_t>(p - 1)];
  for (int k = 1; k <= w.wm_nfw; ++k) w.wm_freq(k) = fw[static_cast<std::size_t>(k - 1)];
  w.wm_cellspec.assign(1, w.wm_nf + 4, nd + 1, 0.0f);
  for (int k = 1; k <= w.wm_nfw; ++k)
    for (int mm = 1; mm <= ndw; ++mm) w.wm_cellspec(1, k, mm) = 10.0f * static_cast<real>(k) + static_cast<real>(mm);
  return w;
}

TEST(WaveObserve, RegriddingOntoTheInputFrequencies) {
  // Output 0.05 .. 0.35 Hz over working rows at 0.10, 0.20 and 0.25 Hz.
  const WaveModelRecord w = regrid_record({0.05f, 0.10f, 0.15f, 0.20f, 0.30f, 0.35f}, {0.10f, 0.20f, 0.25f}, 3, 3, WaveFastMode::full);
  struct Case {
    int p;
    const char* what;
    std::vector<real> expect;
  };
  const Case cases[] = {
      {1, "below the first working frequency: zeros", {0, 0, 0}},
      {2, "at the first working frequency: its row", {11, 12, 13}},
      {3, "between two working rows: linear", {16, 17, 18}},
      {4, "at a working frequency: its row", {21, 22, 23}},
      {5, "above the last: the top row tapered to the last output frequency", {15.5f, 16, 16.5f}},
      {6, "the last output frequency above the last working one: zeros", {0, 0, 0}},
  };
  std::vector<real> row;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(regrid_row(w, 1, c.p, row));
    ASSERT_EQ(row.size(), 3u);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(row[static_cast<std::size_t>(d)], c.expect[static_cast<std::size_t>(d)], 1e-4f);
  }
}

TEST(WaveObserve, GroupedBinsSpreadBackOverTheInputBins) {
  // 7 grouped bins holding 1..7 (frequency 1 holds 10 + m) spread linearly over 35 bins,
  // scaled back by 36/8.
  WaveModelRecord w = regrid_record({0.1f, 0.2f}, {0.1f, 0.2f}, 35, 7, WaveFastMode::grouped);
  std::vector<real> row;
  ASSERT_TRUE(regrid_row(w, 1, 1, row));
  ASSERT_EQ(row.size(), 35u);
  const real ratio = 34.0f / 6.0f;
  for (int d = 1; d <= 35; ++d) {
    SCOPED_TRACE(d);
    EXPECT_NEAR(row[static_cast<std::size_t>(d - 1)], (11.0f + static_cast<real>(d - 1) / ratio) * 4.5f, 1e-3f);
  }
  // The ungrouped mapping takes the bins one to one.
  w.wm_fast = WaveFastMode::window;
  ASSERT_TRUE(regrid_row(w, 1, 2, row));
  EXPECT_EQ(row[0], 21.0f);
  EXPECT_EQ(row[6], 27.0f);
  EXPECT_EQ(row[7], 0.0f);
}

// The beach with observation cells (1, 4) and (30, 4) and the observation files named.
void write_observed_beach(WaveRun& r, int kout) {
  testsupport::write_beach(r, {6.4458});
  r.write("beach.sim", testsupport::beach_sim() + "OBSE  beach.obs\nSELHT beach.sel\n");
  std::string cells = "1 4\n30 4\n";
  if (std::abs(kout) == 3) cells += "45 2\n";
  r.write("beach.opt", "1 0 1 1 " + std::to_string(kout) + " 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n" +
                           cells + "0\n");
}

TEST(WaveObserve, ObservationCellsWriteTheirSpectraAndSelectedHeights) {
  WaveRun r;
  write_observed_beach(r, 2);
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  const auto so = lines_of(r.read("beach.obs"));
  // Header, the three frequencies, then per cell a header and 3 records of 35 values
  // in lines of 17, 17 and 1.
  ASSERT_EQ(so.size(), 2u + 2u * (1u + 3u * 3u));
  EXPECT_EQ(so[0], " 3 35");
  EXPECT_EQ(so[1], "  0.9000000E-01  0.1000000E+00  0.1100000E+00");
  char head[64];
  std::snprintf(head, sizeof head, "            1    1    4    0%8.3f", w.wm_height(1, 4));
  EXPECT_EQ(so[2], head);
  std::snprintf(head, sizeof head, "            1   30    4    0%8.3f", w.wm_height(30, 4));
  EXPECT_EQ(so[12], head);
  // At the boundary the incident density comes back in its own bin: 6.4458 at 0.10 Hz, bin 18.
  std::string zeros17;
  for (int k = 0; k < 17; ++k) zeros17 += "    0.000";
  EXPECT_EQ(so[3], zeros17);
  EXPECT_EQ(so[6], zeros17);
  EXPECT_EQ(so[7], "    6.446" + zeros17.substr(9));
  EXPECT_EQ(so[8], "    0.000");
  EXPECT_EQ(so[11], "    0.000");
  // Selected heights: one line per cell in its columns; q is 0 without currents.
  const auto sl = lines_of(r.read("beach.sel"));
  ASSERT_EQ(sl.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const int i = k == 0 ? 1 : 30;
    char line[200];
    std::snprintf(line, sizeof line, "            1 %4d %4d%7.3f%6.2f%7.1f %7.2f%6.2f%7.1f %7.2f%6.2f%7.1f%6d%7.3f%7.2f", i,
                  4, w.wm_height(i, 4), w.wm_period(i, 4), w.wm_dir(i, 4), w.wm_hswell(i, 4), w.wm_tswell(i, 4),
                  w.wm_dswell(i, 4), w.wm_hsea(i, 4), w.wm_tsea(i, 4), w.wm_dsea(i, 4), w.wm_ibr(i, 4),
                  w.level(i, 4), 0.0);
    EXPECT_EQ(sl[static_cast<std::size_t>(k)], line);
  }
  EXPECT_NEAR(w.wm_height(1, 4), 0.3f, 1e-3f);
}

TEST(WaveObserve, NegativeCountWritesOnlySelectedHeights) {
  WaveRun r;
  write_observed_beach(r, -3);
  r.write("beach.spc", testsupport::beach_spectrum({6.4458, 6.4458}));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_EQ(lines_of(r.read("beach.sel")).size(), 6u);  // three lines per spectrum
  EXPECT_FALSE(std::filesystem::exists(r.path("beach.obs")));
  EXPECT_FALSE(std::filesystem::exists(r.path("beach.rad")));
}

TEST(WaveObserve, FlowPerWidthAveragesOverTheColumnsBehind) {
  // With a current option the flow is the depth-weighted speed over up to 15 columns; the
  // still beach has no current, so every cell gives 0, but a run-up cell at rest takes the
  // wave-driven estimate. Checked on a record: cell (3, 1) averages columns 1..3.
  WaveModelRecord w;
  w.g = 9.806f;
  w.opt.icur = WaveCurrent::read;
  for (Array2<real>* f : {&w.wm_hloc, &w.wm_uloc, &w.wm_vloc, &w.wm_height, &w.wm_period}) f->assign(20, 2, 0.0f);
  w.wm_ibr.assign(20, 2, 0);
  for (int a = 1; a <= 20; ++a) {
    w.wm_hloc(a, 1) = 2.0f;
    w.wm_uloc(a, 1) = 0.3f * static_cast<real>(a);
    w.wm_vloc(a, 1) = 0.4f * static_cast<real>(a);
    w.wm_height(a, 1) = 1.0f;
    w.wm_period(a, 1) = 8.0f;
  }
  w.wm_ibr(2, 1) = 1;
  struct Case {
    int icur, a;
    real expect;
  };
  const real est = std::pow(9.806f, 0.55f) * std::pow(8.0f, 0.1f);
  const Case cases[] = {
      {1, 3, 2.0f * 0.5f * 2.0f},             // speeds 0.5, 1.0, 1.5 at depth 2
      {1, 20, 2.0f * 0.5f * 13.0f},           // columns 6..20
      {-1, 3, (0.18f * 2.0f + 2.2f) * est / 3.0f},  // one breaking cell among three
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "icur " << c.icur << " column " << c.a);
    w.opt.icur = WaveCurrent(c.icur);  // the option file's number
    EXPECT_NEAR(flow_per_width(w, WaveCell{c.a, 1}, c.a, 1), c.expect, 1e-4f * c.expect);
  }
  // No cell of the window 0.01 m deep: no flow.
  for (int a = 1; a <= 3; ++a) w.wm_hloc(a, 1) = 0.005f;
  EXPECT_EQ(flow_per_width(w, WaveCell{3, 1}, 3, 1), 0.0f);
  // Without a current option and outside the run-up and mound lists: 0.
  w.opt.icur = WaveCurrent::none;
  EXPECT_EQ(flow_per_width(w, WaveCell{10, 1}, 10, 1), 0.0f);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveObserve, RecordsLeadWithTheStampOfTheSpectrum) {
  struct Case {
    int stamp;
    const char* head;
  };
  const Case cases[] = {
      {7, "            7"},              // an index: (5X,I8)
      {2024010112, "   2024010112"},     // date with an index part above 9999: (I8,I5)
      {2024000100, "   2024   100"},     // lead ending in 0, index part below 10000: (I7,I6)
      {2024100309, "   2024100309"},     // (I7,I6) showing the digits of the stamp
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stamp);
    testsupport::WaveRun r;
    write_observed_beach(r, 2);
    r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(c.stamp, 6.4458));
    ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
    const auto so = testsupport::lines_of(r.read("beach.obs"));
    ASSERT_GT(so.size(), 2u);
    EXPECT_EQ(so[2].substr(0, 13), c.head);
    EXPECT_EQ(testsupport::lines_of(r.read("beach.sel"))[0].substr(0, 13), c.head);
  }
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

TEST(WaveObserve, WrittenSpectraHoldTheHeightOfTheCell) {
  // A broad spectrum on 46 frequencies 0.05 .. 0.50 Hz (peak 0.10 Hz, f^-5 tail, cos^2
  // over five bins), Hm0 1 m: the model truncates and regroups its working frequencies, and
  // the spectra written at three cells must integrate, on the file's own axes, to the
  // height the model has there.
  const int nf = 46, nd = 35;
  std::vector<double> f(nf), df(nf), s(nf);
  for (int p = 0; p < nf; ++p) f[static_cast<std::size_t>(p)] = 0.05 + 0.01 * p;
  for (int p = 0; p < nf; ++p) {
    const double x = f[static_cast<std::size_t>(p)];
    s[static_cast<std::size_t>(p)] = std::pow(x, -5.0) * std::exp(-1.25 * std::pow(0.10 / x, 4.0));
    df[static_cast<std::size_t>(p)] = 0.01;
  }
  const double dth = 5.0 * M_PI / 180.0;
  double dsum = 0.0, m0 = 0.0;
  for (int b = 16; b <= 20; ++b) dsum += std::pow(std::cos((b - 18) * dth * 2.0), 2.0);
  for (int p = 0; p < nf; ++p) m0 += s[static_cast<std::size_t>(p)] * df[static_cast<std::size_t>(p)];
  const double scale = (1.0 / 16.0) / (m0 * dth * dsum);  // Hm0 = 1 m
  std::ostringstream spec;
  spec << nf << " " << nd << "\n";
  for (int p = 0; p < nf; ++p) spec << " " << f[static_cast<std::size_t>(p)];
  spec << "\n1 0 0 0.10 0\n" << std::setprecision(8);
  for (int p = 0; p < nf; ++p) {
    for (int b = 1; b <= nd; ++b) {
      const double d = (b >= 16 && b <= 20) ? std::pow(std::cos((b - 18) * dth * 2.0), 2.0) : 0.0;
      spec << " " << scale * s[static_cast<std::size_t>(p)] * d;
    }
    spec << "\n";
  }
  WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.spc", spec.str());
  r.write("beach.sim", testsupport::beach_sim() + "OBSE  beach.obs\n");
  r.write("beach.opt", "1 0 1 1 3 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n1 4\n16 4\n31 4\n0\n");
  ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
  const auto so = lines_of(r.read("beach.obs"));
  const std::size_t lines_per_row = (nd + 16) / 17;
  // The counts and the frequencies (5 to a line) lead the file.
  const std::size_t lead = 1 + (nf + 4) / 5;
  ASSERT_EQ(so.size(), lead + 3u * (1u + nf * lines_per_row));
  for (int c = 0; c < 3; ++c) {
    const std::size_t head = lead + static_cast<std::size_t>(c) * (1 + nf * lines_per_row);
    SCOPED_TRACE(so[head]);
    const double height = std::stod(so[head].substr(28));
    double e = 0.0;
    for (int p = 0; p < nf; ++p)
      for (std::size_t l = 0; l < lines_per_row; ++l) {
        std::istringstream in(so[head + 1 + static_cast<std::size_t>(p) * lines_per_row + l]);
        double v;
        while (in >> v) e += v * df[static_cast<std::size_t>(p)] * dth;
      }
    EXPECT_NEAR(4.0 * std::sqrt(e), height, 0.005 * height);
    EXPECT_GT(height, 0.9);
  }
}

}  // namespace
}  // namespace qel
