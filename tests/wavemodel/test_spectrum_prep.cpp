// The incident spectrum made ready for the march, run through the program: fast mode's
// window or groups of direction bins, and the truncation and regrouping of the frequency
// bins, each with the height it keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// The first number after `label` on the console (-1e30 when it is not there).
double number_after(const std::string& text, const std::string& label) {
  const std::size_t p = text.find(label);
  if (p == std::string::npos) return -1e30;
  return std::stod(text.substr(p + label.size()));
}

// Bin value of a 0.5 m height shared equally by `bins` 5-degree bins at 0.10 Hz.
std::string spectrum(const std::vector<int>& bins, double wind) {
  const double v = (0.5 / 4) * (0.5 / 4) / (5.0 * M_PI / 180.0 * 0.01) / static_cast<double>(bins.size());
  std::ostringstream s;
  s << "3 35\n0.09 0.10 0.11\n1 " << wind << " 0 0.10 0\n";
  for (int f = 1; f <= 3; ++f) {
    for (int b = 1; b <= 35; ++b) {
      bool on = false;
      for (int x : bins) on = on || x == b;
      s << " " << (f == 2 && on ? v : 0.0);
    }
    s << "\n";
  }
  return s.str();
}

// The direction bins span the half plane facing the boundary: one view keeps its bins
// inside it, nd + 1 widths from edge to edge; two views tile it with nd widths.
TEST(WaveSpectrumPrep, DirectionBinsSpanTheHalfPlane) {
  struct Case {
    int iview, nd;
    double degrees;  // the width a bin should have
  };
  const Case cases[] = {{0, 35, 5.0}, {-1, 35, 5.0}, {1, 36, 5.0}, {0, 7, 22.5}, {1, 7, 180.0 / 7.0}, {2, 5, 36.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("iview " + std::to_string(c.iview) + ", " + std::to_string(c.nd) + " bins");
    WaveModelRecord w;
    w.opt.iview = WaveView(c.iview);  // the option file's number
    const double width = wm::direction_bin_width(w, c.nd);
    EXPECT_NEAR(width, c.degrees * M_PI / 180.0, 2e-7);
    EXPECT_NEAR(width * (c.iview <= 0 ? c.nd + 1 : c.nd), M_PI, 2e-6);
  }
}

TEST(WaveSpectrumPrep, FastModeNarrowsOrGroupsTheDirectionBins) {
  std::vector<int> all;
  for (int b = 1; b <= 35; ++b) all.push_back(b);
  struct Case {
    const char* name;
    std::vector<int> bins;
    double wind;
    const char* line;  // what fast mode reports
  };
  // Narrow spectra (spread below 0.2 rad, no wind): k = trunc((pi/2 + mean) / 5 degrees).
  // Bins 20 and 21: mean 12.5 degrees, k = 20, within 7 of 18: window 17..23. Bins 4 and 5:
  // k = 4 (10 or less): window 4..10. Bins 30 and 31: k = 30 (11 or more): window 24..30,
  // which leaves bin 31 out; the window is scaled back to the incident height. Broad
  // spectra: groups of 7 bins into 5 without wind, of 5 bins into 7 with wind.
  const Case cases[] = {
      {"narrow near the middle", {20, 21}, 0.0, " New Bin Indices = 17 23\n"},
      {"narrow at a low bin", {4, 5}, 0.0, " New Bin Indices = 4 10\n"},
      {"narrow at a high bin", {30, 31}, 0.0, " New Bin Indices = 24 30\n"},
      {"broad without wind", all, 0.0, " New Total Direction Bins = 5\n"},
      {"broad with wind", all, 4.5, " New Total Direction Bins = 7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveRun r;
    testsupport::write_beach(r, {});
    r.write("beach.opt", "-1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
    r.write("beach.spc", spectrum(c.bins, c.wind));
    ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
    const std::string con = r.console();
    EXPECT_NE(con.find(" **********************\n * FAST MODE SELECTED *\n **********************\n"), std::string::npos)
        << con.substr(0, 3000);
    EXPECT_NE(con.find(c.line), std::string::npos) << con.substr(0, 3000);
    EXPECT_NEAR(number_after(con, " Original 4*sqrt(E) :"), 0.5, 1e-5);
    // Grouping keeps the energy: the bins' sum times (n + 1) / 36 over bins (n + 1) / 36
    // times wider. Without wind nothing is added: the height checked is the incident one.
    if (c.wind == 0.0) { EXPECT_NEAR(number_after(con, " Check 4*sqrt(E) ="), 0.5, 1e-5) << con.substr(0, 3000); }
    EXPECT_NEAR(r.m->wavemodel.wm_height(2, 4), 0.5, 0.02);
  }
}

TEST(WaveSpectrumPrep, ThinTailsAreMergedIntoThePeakAndTheBinsRegrouped) {
  // 30 frequencies 0.05 .. 0.34 Hz, all in bin 18, no wind; the peak at 0.19 Hz (bin 15);
  // bins 1..6 and 27..30 hold 1 % of the peak, 7..26 at least 40 %. The thin tails merge
  // into the peak (equal widths: factor 1), leaving 20 bins 0.11 .. 0.30 Hz with the peak
  // 9th; 20 bins are regrouped in threes about the peak: bin 1 into bin 2, centres 3, 6, 9,
  // 12, 15, 18, the last bin shared into the last group. Every step keeps the height.
  std::ostringstream s;
  s << "30 35\n";
  for (int k = 1; k <= 30; ++k) s << " " << 0.04 + 0.01 * k;
  s << "\n1 0 0 0.19 0\n";
  std::vector<double> s1(30);
  for (int k = 1; k <= 30; ++k)
    s1[static_cast<std::size_t>(k - 1)] = (k <= 6 || k >= 27) ? 0.01 : 1.0 - 0.03 * std::abs(k - 15);
  double m0 = 0.0;
  for (double v : s1) m0 += v * 0.01;
  const double scale = (0.5 / 4) * (0.5 / 4) / (m0 * 5.0 * M_PI / 180.0);  // Hm0 0.5 m
  for (int k = 1; k <= 30; ++k) {
    for (int b = 1; b <= 35; ++b) s << " " << (b == 18 ? scale * s1[static_cast<std::size_t>(k - 1)] : 0.0);
    s << "\n";
  }
  WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.spc", s.str());
  ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  for (const char* line : {" Total frequency bin = 30\n", " Peak Index= 15 0.19 0.19\n",
                           " Renew frequency bin = 20\n", " New Peak Index= 9 0.19\n",
                           " New group total frequency bin = 6\n",
                           " New group fixed frequency bin = 0.13 0.16 0.19 0.22 0.25 0.28\n",
                           " New Peak Index= 3 0.19\n"})
    EXPECT_NE(con.find(line), std::string::npos) << line << con.substr(0, 4000);
  EXPECT_NEAR(number_after(con, " Original 4*sqrt(E) :"), 0.5, 1e-5);
  EXPECT_NEAR(number_after(con, " Truncated 4*sqrt(E) ="), 0.5, 1e-5);
  EXPECT_NEAR(number_after(con, " Check 4*sqrt(E) ="), 0.5, 1e-5);
  EXPECT_NEAR(r.m->wavemodel.wm_height(1, 4), 0.5, 1e-3);
}

}  // namespace
}  // namespace qel
