// Water levels forced through open boundaries: a level curve on the west end of a closed
// channel, the same levels as one series per cell, with velocities per cell, with an
// offset; and a tidal standing
// wave whose closed end answers the harmonic forcing as linear theory says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

constexpr double kPi = 3.14159265358979;

// ---- level curve

constexpr int kNx = 20, kNy = 4;
constexpr double kAmp = 0.2, kPeriodH = 12.42;

double curve_level(double t_hrs) { return kAmp * std::sin(2.0 * kPi * t_hrs / kPeriodH); }

// The curve sampled every 0.5 h over 30 h, as an XYS curve (hours) and as a TSD table
// (seconds) with one identical column per string cell.
std::string level_xys() {
  std::ostringstream s;
  s.precision(9);
  s << "XYS 1 61 Level\n";
  for (int i = 0; i <= 60; ++i) s << 0.5 * i << " " << curve_level(0.5 * i) << "\n";
  return s.str();
}
std::string level_tsd() {
  std::ostringstream s;
  s.precision(9);
  s << "TIME_SERIES\n\"Level\" \"x\" " << kNy + 1 << " 61 \"01/01/2014 00:00:00\"\n";
  for (int i = 0; i <= 60; ++i) {
    s << 1800 * i;
    for (int j = 0; j < kNy; ++j) s << " " << curve_level(0.5 * i);
    s << "\n";
  }
  return s.str();
}

// No velocity at any string cell, as a TSD table of an x and a y column per cell.
std::string still_tsd() {
  std::ostringstream s;
  s << "TIME_SERIES\n\"Velocity\" \"x\" " << 2 * kNy + 1 << " 2 \"01/01/2014 00:00:00\"\n";
  for (int t : {0, 108000}) {
    s << t;
    for (int j = 0; j < 2 * kNy; ++j) s << " 0";
    s << "\n";
  }
  return s.str();
}

struct LevelTrace {
  std::vector<double> t, b;
  std::vector<std::vector<double>> wse;  // per step, the string's levels
};

// The west string forced by the lines of its water-level sub-block and any sub-blocks after it.
LevelTrace level_run(const std::string& wse_block, const std::string& more = "") {
  OpenRun r;
  r.write("chan.cart", cart_grid_text(kNx, kNy, 500.0, 500.0, [](int, int) { return 10.0; }));
  r.write("chan.bid", west_east_bid(kNx, kNy));
  r.write("level.xys", level_xys());
  r.write("level.tsd", level_tsd());
  r.write("still.tsd", still_tsd());
  LevelTrace tr;
  r.probe = [&](Model& m) {
    const FlowState& f = m.hydro.flow;
    const Array1<real>* wse = nullptr;
    const BndStrHead* hd = nullptr;
    if (m.bnd.nbnd_wse > 0) {
      wse = &m.bnd.bnd_wse_str[1].wse_bc;
      hd = &m.bnd.bnd_wse_str[1];
    } else if (m.bnd.nbnd_mwse > 0) {
      wse = &m.bnd.bnd_mwse_str[1].wse_bc;
      hd = &m.bnd.bnd_mwse_str[1];
    } else {
      wse = &m.bnd.bnd_mwsevel_str[1].wse_bc;
      hd = &m.bnd.bnd_mwsevel_str[1];
    }
    tr.t.push_back(m.hydro.time.time_hrs);
    tr.b.push_back(m.hydro.time.ramp_factor);
    tr.wse.emplace_back();
    for (int j = 1; j <= hd->ncells; ++j) {
      tr.wse.back().push_back((*wse)[j]);
      // The last pressure correction left the ghost at the imposed level.
      const int gh = m.grid.cell2cell(hd->cells[j], hd->faces[j]);
      EXPECT_NEAR(f.p[gh], m.hydro.set.grav * (*wse)[j], 1e-6 * std::fabs(f.p[gh]) + 1e-7)
          << "t=" << m.hydro.time.time_hrs << " cell " << j;
    }
  };
  r.run("GRID_FILE chan.cart\nSTARTING_DATE_TIME 2014-01-01 00:00:00\nHYDRO_TIMESTEP 900 s\n"
        "DURATION_RAMP 3.0 hrs\nDURATION_RUN 24.0 hrs\nMANNINGS_N_CONSTANT 0.02\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nWSE_BEGIN\n" +
        wse_block + "WSE_END\n" + more + "BOUNDARY_END\n");
  return tr;
}

TEST(OpenLevels, CurveSeriesAndOffsetImposeTheSameLevels) {
  const LevelTrace curve = level_run("WSE_CURVE level.xys\nTIME_INTERP_ORDER 2\n");
  ASSERT_EQ(curve.t.size(), 96u);
  for (std::size_t s = 0; s < curve.t.size(); ++s) {
    SCOPED_TRACE(curve.t[s]);
    const double t = curve.t[s], b = curve.b[s];
    const double w = curve.wse[s][0];
    for (double v : curve.wse[s]) EXPECT_EQ(v, w);  // one level for the string
    const double half = t / 0.5;
    if (std::fabs(half - std::round(half)) < 1e-4) {
      // At a sample time the curve gives the sample, blended from the start level 0.
      EXPECT_NEAR(w, b * curve_level(0.5 * std::round(half)), 1e-6);
    } else {
      EXPECT_NEAR(w, b * curve_level(t), 3e-4 * b + 1e-7);
    }
  }
  EXPECT_EQ(curve.b.back(), 1.0);

  const LevelTrace per_cell = level_run("WSE_DATA level.tsd\nTIME_INTERP_ORDER 2\n");
  // Levels with velocities per cell are always interpolated with order 2, whatever order
  // the water-level block asks for; order 1 would differ by up to 1.6e-3 m here.
  const LevelTrace with_vel =
      level_run("WSE_DATA level.tsd\nTIME_INTERP_ORDER 1\n", "VEL_BEGIN\nVEL_DATA still.tsd\nVEL_END\n");
  const LevelTrace linear = level_run("WSE_CURVE level.xys\nTIME_INTERP_ORDER 1\n");
  ASSERT_EQ(with_vel.t.size(), curve.t.size());
  double off_linear = 0.0;
  for (std::size_t s = 0; s < curve.t.size(); ++s) {
    SCOPED_TRACE(curve.t[s]);
    for (int j = 0; j < kNy; ++j) EXPECT_NEAR(with_vel.wse[s][static_cast<std::size_t>(j)], curve.wse[s][0], 1e-6);
    off_linear = std::max(off_linear, std::fabs(linear.wse[s][0] - curve.wse[s][0]));
  }
  EXPECT_GT(off_linear, 1e-3);

  const LevelTrace offset = level_run("WSE_CURVE level.xys\nTIME_INTERP_ORDER 2\nWSE_OFFSET 0.5\n");
  ASSERT_EQ(per_cell.t.size(), curve.t.size());
  ASSERT_EQ(offset.t.size(), curve.t.size());
  for (std::size_t s = 0; s < curve.t.size(); ++s) {
    SCOPED_TRACE(curve.t[s]);
    for (int j = 0; j < kNy; ++j) {
      EXPECT_NEAR(per_cell.wse[s][static_cast<std::size_t>(j)], curve.wse[s][0], 1e-6);
      EXPECT_NEAR(offset.wse[s][static_cast<std::size_t>(j)] - curve.wse[s][0], 0.5 * curve.b[s], 1e-6);
    }
  }
}

// ---- tidal standing wave

// 50 km x 2 km, 10 m deep, closed at the east; a 12 h harmonic of 0.05 m at the west.
constexpr int kWx = 100, kWy = 4;
constexpr double kWdx = 500.0, kH = 10.0;
constexpr double kSpeedDeg = 30.0, kWaveAmp = 0.05;

struct WaveTrace {
  std::vector<double> t, east;
};

WaveTrace wave_run(const std::string& west_block) {
  OpenRun r;
  r.write("basin.cart", cart_grid_text(kWx, kWy, kWdx, kWdx, [](int, int) { return kH; }));
  r.write("basin.bid", west_east_bid(kWx, kWy));
  std::ostringstream xys;
  xys.precision(9);
  xys << "XYS 1 321 Tide\n";
  for (int i = 0; i <= 320; ++i)
    xys << 0.25 * i << " " << kWaveAmp * std::cos(kSpeedDeg * kPi / 180.0 * 0.25 * i) << "\n";
  r.write("tide.xys", xys.str());
  WaveTrace tr;
  const int east = kWx + kWx;  // east end, second row
  r.probe = [&](Model& m) {
    tr.t.push_back(m.hydro.time.time_d / 3600.0);
    tr.east.push_back(level(m, east));
  };
  r.run("GRID_FILE basin.cart\nHYDRO_TIMESTEP 300 s\nDURATION_RAMP 12.0 hrs\nDURATION_RUN 72.0 hrs\n"
        "MANNINGS_N_CONSTANT 0.005\nUSE_ADVECTION_TERMS OFF\nUSE_WALL_FRICTION_TERMS OFF\n"
        "BOUNDARY_BEGIN\nCELLSTRING basin.bid 1\n" +
        west_block + "BOUNDARY_END\n");
  return tr;
}

TEST(OpenLevels, TidalStandingWaveAmplifiesAtTheClosedEnd) {
  const WaveTrace harm = wave_run("HARMONIC_BEGIN\nHARMONIC 30.0 0.05 0.0\nHARMONIC_END\n");
  ASSERT_EQ(harm.t.size(), 864u);
  // Amplitude and phase over the last two periods (48 to 72 h) against cos(w t).
  const double w = kSpeedDeg * kPi / 180.0;  // rad/h
  double a = 0.0, b = 0.0;
  int n = 0;
  for (std::size_t s = 0; s < harm.t.size(); ++s) {
    if (harm.t[s] <= 48.0 + 1e-6) continue;
    a += harm.east[s] * std::cos(w * harm.t[s]);
    b += harm.east[s] * std::sin(w * harm.t[s]);
    ++n;
  }
  ASSERT_EQ(n, 288);
  a *= 2.0 / n;
  b *= 2.0 / n;
  // The level is fixed at the ghost's centre, 250 m outside the domain.
  const double k = w / 3600.0 / std::sqrt(9.81 * kH);
  const double gain = 1.0 / std::cos(k * (kWx * kWdx + 0.5 * kWdx));
  EXPECT_NEAR(gain, 1.352, 0.001);
  EXPECT_NEAR(std::hypot(a, b) / kWaveAmp, gain, 0.03 * gain);
  EXPECT_NEAR(std::atan2(b, a) * 180.0 / kPi, 0.0, 3.0);

  const WaveTrace curve = wave_run("WSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\n");
  ASSERT_EQ(curve.t.size(), harm.t.size());
  for (std::size_t s = 0; s < harm.t.size(); ++s) EXPECT_NEAR(curve.east[s], harm.east[s], 1e-4) << harm.t[s];
}

}  // namespace
}  // namespace qel::test
