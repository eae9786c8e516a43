// A current along a bank reaches the wave model at its own speed: the node currents beside
// land come from the wet cells only, as the node depths do. Run through the program as a
// user runs it, with a current file, and read back from its model-data file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "dataset_times.h"
#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

constexpr int kCols = 40, kRows = 10;
constexpr double kSpeed = 1.0;  // m/s along x on every wet cell

// A flat 5 m channel with land (-2 m) in rows 1 and 2: the bank runs along x between
// rows 2 and 3, the node line j = 3.
bool land(int j) { return j <= 2; }

std::string depths() {
  std::ostringstream s;
  s << kCols << " " << kRows << " 20.0 20.0\n";
  for (int j = kRows; j >= 1; --j) {
    for (int i = 1; i <= kCols; ++i) s << " " << (land(j) ? -2.0 : 5.0);
    s << "\n";
  }
  return s.str();
}

std::string currents(double u) {
  std::ostringstream s;
  s << kCols << " " << kRows << " 20.0 20.0\n1\n";
  for (int j = kRows; j >= 1; --j) {
    for (int i = 1; i <= kCols; ++i) s << " " << (land(j) ? 0.0 : u) << " 0.0";
    s << "\n";
  }
  return s.str();
}

// Bin value of height h: (h / 4)^2 / (dtheta df), 5-degree bins and 0.01 Hz.
double bin_value(double h) { return (h / 4) * (h / 4) / (5.0 * M_PI / 180.0 * 0.01); }

// Heights of a run of 1 m, 8 s waves from the west, with the current u on the water.
std::vector<float> heights(WaveRun& r, double u, bool check_nodes) {
  r.write("bank.sim", "QEL       0.0 0.0 0.0\nOPTS  bank.opt\nDEP   bank.dep\nCURR  bank.cur\nSPEC  bank.spc\n"
                      "XMDF  bank.h5\n");
  r.write("bank.opt", std::string("1 ") + (u != 0.0 ? "1" : "0") + " 2 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 1 1 0 0\n");
  r.write("bank.dep", depths());
  r.write("bank.cur", currents(u));
  r.write("bank.spc", "3 35\n0.115 0.125 0.135\n" + testsupport::spectrum_record(1, bin_value(1.0), 18, 35, 3, 2, 0.0, 0.0, 0.125));
  EXPECT_EQ(r.run_program("bank.sim"), 0) << r.console().substr(0, 3000);
  if (check_nodes) {
    // The pass runs in the grid's own frame: node (i, j) is the corner before cell (i, j);
    // the nodes of the first cell column (the boundary column) are left out.
    const WaveModelRecord& w = r.m->wavemodel;
    for (int i = 3; i <= kCols; ++i) {
      SCOPED_TRACE(i);
      EXPECT_FLOAT_EQ(w.wm_unode(i, 3), static_cast<float>(u));       // on the bank
      EXPECT_FLOAT_EQ(w.wm_unode(i, 6), static_cast<float>(u));       // open water
      EXPECT_FLOAT_EQ(w.wm_unode(i, 2), 0.0f);                        // inside the land
      EXPECT_FLOAT_EQ(w.wm_vnode(i, 3), 0.0f);
    }
  }
  const auto h = testsupport::steps_of(r.path("bank_out.h5"), "Dataset/Height", kCols * kRows, false);
  EXPECT_EQ(h.size(), 1u);
  return h.empty() ? std::vector<float>() : h.back();
}

TEST(WaveBankCurrent, ACurrentAlongABankActsThereAsInOpenWater) {
  // The waves against the bank feel the same current as those out in the channel: what the
  // current does to the height (its ratio to the height without current) in the row along
  // the bank is, column by column, what it does in the row farthest from it. With the
  // land's zero currents averaged into the bank's nodes, the bank row saw three quarters of
  // the current across a shear, and its ratio fell to 0.76 where the far row's was 0.93.
  WaveRun still, moving;
  const std::vector<float> h0 = heights(still, 0.0, false);
  const std::vector<float> h1 = heights(moving, kSpeed, true);
  ASSERT_EQ(h0.size(), static_cast<std::size_t>(kCols * kRows));
  ASSERT_EQ(h1.size(), h0.size());
  auto at = [](const std::vector<float>& h, int i, int j) { return static_cast<double>(h[(j - 1) * kCols + (i - 1)]); };
  for (int i = 5; i <= kCols; i += 5) {
    SCOPED_TRACE(i);
    const double bank = at(h1, i, 3) / at(h0, i, 3), far = at(h1, i, kRows) / at(h0, i, kRows);
    EXPECT_NEAR(bank, far, 0.02);
    EXPECT_EQ(at(h1, i, 1), 0.0);  // land
  }
}

}  // namespace
}  // namespace qel
