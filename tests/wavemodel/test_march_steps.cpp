// The march's step rules over deep water, counted by hand: multi-column steps with their
// interpolated columns, the limits under wind, and the wind of a wind field read as the
// row solver leaves it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::WaveRun;

// A grid of ni x nj cells of dx metres whose depth depends on the column only.
std::string column_depths(int ni, int nj, double dx, const std::function<double(int)>& d) {
  std::ostringstream s;
  s << ni << " " << nj << " " << dx << " " << dx << "\n";
  for (int j = nj; j >= 1; --j) {
    for (int i = 1; i <= ni; ++i) s << " " << d(i);
    s << "\n";
  }
  return s.str();
}

// Files of a run: a 1 m wave of 10 s from the west, `wind` m/s in the spectrum header,
// no wind input when iprp is 1.
void write_case(WaveRun& r, const std::string& dep, double wind, int iprp) {
  r.write("beach.sim", testsupport::beach_sim());
  r.write("beach.opt", std::to_string(iprp) + " 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  r.write("beach.dep", dep);
  const double value = (1.0 / 4) * (1.0 / 4) / (5.0 * M_PI / 180.0 * 0.01);
  r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(1, value, 18, 35, 3, 2, wind, 0.0, 0.10));
}

// Solved columns of a run of one spectrum whose columns have one segment each: a row
// solve per working frequency of every solved column after the first (column 1 solves
// nothing). The working frequencies are the console's: a wind adds a tail bin.
long long solved_columns(const WaveRun& r) {
  const std::string con = r.console();
  const std::string label = " Final total frequency bin =";
  const std::size_t p = con.rfind(label);
  const long long nfw = p == std::string::npos ? r.m->wavemodel.wm_nf : std::stoll(con.substr(p + label.size()));
  EXPECT_EQ(r.m->wavemodel.solver_calls % nfw, 0);
  return 1 + r.m->wavemodel.solver_calls / nfw;
}

TEST(WaveMarchSteps, DeepColumnsAreSteppedOverAndInterpolated) {
  // Columns 1..12 fall from 40 m to 29 m, column 13 on is 20 m deep.
  const std::string dep = column_depths(30, 7, 10.0, [](int i) { return i <= 12 ? 41.0 - i : 20.0; });
  struct Case {
    const char* name;
    double wind;
    int iprp;
    int first_step;  // the step after column 1
  };
  // Without wind the step runs over every deep column (3..12) to 12; with wind it is cut
  // to 10 columns. Every step after that is 1 (column 13 on is shallower than 25 m).
  const Case cases[] = {{"no wind", 0.0, 1, 11}, {"wind of 5 m/s", 5.0, 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveRun r;
    write_case(r, dep, c.wind, c.iprp);
    ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
    const WaveModelRecord& w = r.m->wavemodel;
    const int next = 1 + c.first_step;
    EXPECT_EQ(solved_columns(r), 1 + (30 - next + 1));
    // The columns between 1 and the next solved one lie on the straight line between the
    // two in total energy.
    auto m0 = [&](int i) { return std::pow(static_cast<double>(w.wm_height(i, 4)) / 4.0, 2); };
    for (int i = 2; i < next; ++i) {
      const double line = m0(1) + (i - 1) * (m0(next) - m0(1)) / c.first_step;
      EXPECT_NEAR(m0(i), line, 2e-6 * m0(1)) << "column " << i;
    }
    EXPECT_GT(std::fabs(m0(next) - m0(1)), 1e-3 * m0(1));  // the line has a slope to follow
  }
}

TEST(WaveMarchSteps, TheWindOfAWindFieldIsReadAsTheSolverLeavesIt) {
  // 60 columns of 50 m over 40 m of water; a uniform wind of 12 m/s from a wind file, whose
  // spectrum-wide value is half the grid mean, 6 m/s. By hand: column 1 treats no cell, so
  // the first step is taken at 6 m/s: 5 columns (250 m). From column 6 on the row solver
  // leaves 12 m/s: every column below 20 is solved (6..20), then steps of 3 (colmin 40 m
  // >= 30 m) to 59, and the last column alone: 1 + 15 + 13 + 1 = 30 solved columns. Had
  // the march kept 6 m/s, it would step 5 columns at a time: 13 solved columns.
  WaveRun r;
  write_case(r, column_depths(60, 5, 50.0, [](int) { return 40.0; }), 0.0, 0);
  r.write("beach.sim", testsupport::beach_sim() + "WIND  beach.wnd\n");
  std::ostringstream wind;
  wind << "60 5\n1\n";
  for (int j = 5; j >= 1; --j) {
    for (int i = 1; i <= 60; ++i) wind << " 12 0";
    wind << "\n";
  }
  r.write("beach.wnd", wind.str());
  ASSERT_EQ(r.run_program(), 0) << r.console().substr(0, 3000);
  EXPECT_NE(r.console().find(" Max internal-grid wind (m/sec, deg)= 12.0 0.0\n"), std::string::npos);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_FLOAT_EQ(w.wm_wind_speed, 12.0f);
  EXPECT_EQ(solved_columns(r), 30);
}

}  // namespace
}  // namespace qel
