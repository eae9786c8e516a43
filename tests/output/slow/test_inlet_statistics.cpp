// The statistics of the bundled tidal inlet, whose flat falls dry at low water: against the
// levels written at every step, and, for runs stopped part-way and continued from their
// hot-start files, against the same run made in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "grid/grid.h"
#include "inlet_case.h"
#include "records/model.h"
#include "output/output.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using inlettest::inlet_cards;
using inlettest::run_inlet;
using testsupport::steps_of;
using testsupport::times_of;

constexpr int kCells = 960;  // 40 x 24
constexpr float kNull = -999.0f;

// Whether each full-grid cell of the example's grid is active.
std::vector<bool> active_cells() {
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  m.grid.grid_file = (fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / "inlet.cart").string();
  grid_read(m.diag, m.grid, m.run, m.out);
  std::vector<bool> a(kCells);
  for (int c = 1; c <= kCells; ++c) a[static_cast<std::size_t>(c - 1)] = m.grid.active_id[c] != 0;
  return a;
}

// The state the run wrote at every step: times (h), levels, and currents (x, y per cell).
struct History {
  std::vector<double> t;
  std::vector<std::vector<float>> eta, vel;

  // Appends the records of the solution file `sol` later than `after` and not later than
  // `until` (h).
  void add(const std::string& sol, double after, double until = 1e9) {
    const std::vector<double> ts = times_of(sol, "Simulation/Water_Elevation");
    const auto e = steps_of(sol, "Simulation/Water_Elevation", kCells, false);
    const auto v = steps_of(sol, "Simulation/Current_Velocity", kCells, true);
    ASSERT_EQ(e.size(), ts.size());
    ASSERT_EQ(v.size(), ts.size());
    for (std::size_t k = 0; k < ts.size(); ++k) {
      if (!(ts[k] > after + 1e-4 && ts[k] < until + 1e-4)) continue;
      t.push_back(ts[k]);
      eta.push_back(e[k]);
      vel.push_back(v[k]);
    }
  }
};

// What the statistics of a few periods were checked against.
struct Checked {
  int partly_dry = 0;  // cells and periods with dry steps and wet ones
  int dry = 0;         // cells and periods without a wet step
  double mean_level = 0.0, mean_current = 0.0;  // largest difference of a mean
};

// The flow statistics of `stat` against the same quantities formed from every step of
// `h`: a period of `period` hours ends at each record of the file and takes the steps after
// the one before (the record at the window's start takes its one step). Only steps with a
// level count: the mean level is over them, so it lies between the lowest and highest level
// the cell held (never below its bed); the mean current divides by every step of the period.
Checked expect_statistics_of(const std::string& stat, const History& h, double period, int steps_per_period) {
  Checked r;
  const std::vector<double> ends = times_of(stat, "Simulation/Hydroperiod");
  EXPECT_FALSE(ends.empty());
  auto of = [&](const char* name, bool vec = false) {
    return steps_of(stat, std::string("Simulation/") + name, kCells, vec);
  };
  const auto mn = of("Water_Elevation_Min"), mx = of("Water_Elevation_Max"), avg = of("Water_Elevation_Avg"),
             hp = of("Hydroperiod"), tmn = of("Water_Elevation_Min_Time"), tmx = of("Water_Elevation_Max_Time"),
             cmx = of("Current_Velocity_Max_Mag"), tcmx = of("Current_Velocity_Max_Time"),
             cvec = of("Current_Velocity_Max", true), res = of("Current_Residual", true);
  const std::vector<bool> active = active_cells();
  for (std::size_t p = 0; p < ends.size(); ++p) {
    const bool first = ends[p] < 1e-4;
    const double from = first ? -1.0 : ends[p] - period + 1e-4, to = ends[p] + 1e-4;
    int steps = 0;
    for (double t : h.t) steps += t > from && t <= to;
    EXPECT_EQ(steps, first ? 1 : steps_per_period) << "period ending at " << ends[p] << " h";
    if (steps != (first ? 1 : steps_per_period)) return r;
    for (int c = 0; c < kCells; ++c) {
      SCOPED_TRACE(testing::Message() << "period ending at " << ends[p] << " h, cell " << c + 1);
      const std::size_t i = static_cast<std::size_t>(c);
      if (!active[i]) {
        EXPECT_EQ(hp[p][i], kNull);
        continue;
      }
      int wet = 0;
      float lo = 1e20f, hi = -1e20f, tlo = 0.0f, thi = 0.0f, top = -1.0f, ttop = 0.0f, utop = 0.0f, vtop = 0.0f;
      double sum = 0.0, usum = 0.0, vsum = 0.0;
      for (std::size_t k = 0; k < h.t.size(); ++k) {
        if (!(h.t[k] > from && h.t[k] <= to)) continue;
        const float e = h.eta[k][i];
        if (e == kNull) continue;  // dry at this step
        const float u = h.vel[k][2 * i], v = h.vel[k][2 * i + 1], speed = std::sqrt(u * u + v * v);
        const float t = static_cast<float>(h.t[k]);
        ++wet;
        sum += e;
        usum += u;
        vsum += v;
        // Strict comparisons: the first step of an extreme.
        if (e < lo) {
          lo = e;
          tlo = t;
        }
        if (e > hi) {
          hi = e;
          thi = t;
        }
        if (speed > top) {
          top = speed;
          ttop = t;
          utop = u;
          vtop = v;
        }
      }
      r.partly_dry += wet > 0 && wet < steps;
      r.dry += wet == 0;
      EXPECT_NEAR(hp[p][i], static_cast<double>(wet) / steps, 1e-6);
      if (wet == 0) {
        for (const auto* d : {&mn, &mx, &avg, &tmn, &tmx, &cmx, &tcmx}) EXPECT_EQ((*d)[p][i], kNull);
        continue;
      }
      EXPECT_EQ(mn[p][i], lo);
      EXPECT_EQ(tmn[p][i], tlo);
      EXPECT_EQ(mx[p][i], hi);
      EXPECT_EQ(tmx[p][i], thi);
      EXPECT_EQ(cmx[p][i], top);
      EXPECT_EQ(tcmx[p][i], ttop);
      EXPECT_EQ(cvec[p][2 * i], utop);
      EXPECT_EQ(cvec[p][2 * i + 1], vtop);
      const double dl = std::fabs(avg[p][i] - sum / wet);
      EXPECT_GE(avg[p][i], lo - 1e-6f);
      EXPECT_LE(avg[p][i], hi + 1e-6f);
      const double dc = std::max(std::fabs(res[p][2 * i] - usum / steps), std::fabs(res[p][2 * i + 1] - vsum / steps));
      EXPECT_LE(dl, 1e-6);
      EXPECT_LE(dc, 1e-6);
      r.mean_level = std::max(r.mean_level, dl);
      r.mean_current = std::max(r.mean_current, dc);
    }
  }
  return r;
}

TEST(InletStatistics, DryingCellsAgainstTheStateOfEveryStep) {
  testsupport::TestTempDir tmp;
  std::string console;
  // Output at every 120 s step for 7 h; flow statistics over periods of 3 h.
  ASSERT_EQ(run_inlet(tmp.path(),
                      inlet_cards("DURATION_RUN 7 hrs\nTIME_LIST_1 1 0 7 0.0333333333\nFLOW_STATISTICS 0 3 1\n"),
                      console),
            0)
      << console;
  const std::string stat = (tmp.path() / "inlet_stat.h5").string();
  History h;
  h.add((tmp.path() / "inlet_sol.h5").string(), -1.0);
  ASSERT_EQ(h.t.size(), 211u);
  EXPECT_EQ(times_of(stat, "Simulation/Hydroperiod"), (std::vector<double>{0.0, 3.0, 6.0}));
  const Checked r = expect_statistics_of(stat, h, 3.0, 90);
  std::cout << "cells and periods partly dry: " << r.partly_dry << ", dry throughout: " << r.dry
            << "; largest difference of a mean level " << r.mean_level << " m, of a mean current " << r.mean_current
            << " m/s\n";
  // The case does dry: cells fall dry within a period, and some stay dry through one.
  EXPECT_GT(r.partly_dry, 20);
  EXPECT_GT(r.dry, 0);
}

struct SplitCase {
  const char* what;
  const char* scheme;
  double split;  // h: the hot-start time
  double stop;   // h: the end of the first piece of the run continued in the same folder
  std::vector<double> continued;  // times of the continued run's statistics
  bool every_step;  // output at every step, and each file checked against it
};

// The statistics file of a split run, `split`, against that of the continuous run, `cont`:
// the same records of every dataset with -999 in the same cells, every value to 1e-6 of the
// record's largest and every time of an extreme exact.
void expect_same_statistics(const std::string& cont, const std::string& split, const std::vector<double>& times,
                            const char* what) {
  const auto sets = testsupport::dataset_paths(cont);
  ASSERT_GE(sets.size(), 30u);
  // Largest relative difference and the dataset where it is met; values that differ.
  std::pair<double, std::string> worst{0.0, ""};
  int differing = 0;
  for (const auto& [path, vec] : sets) {
    SCOPED_TRACE(path);
    EXPECT_EQ(times_of(split, path), times);
    const splittest::Compared r = splittest::compare(cont, split, path, kCells, vec);
    EXPECT_EQ(r.records, static_cast<int>(times.size()));
    EXPECT_TRUE(r.same_wetting);
    const bool time = path.size() > 5 && path.compare(path.size() - 5, 5, "_Time") == 0;
    if (time)
      EXPECT_EQ(r.max_diff, 0.0);
    else
      EXPECT_LE(r.max_diff, 1e-6 * r.largest);
    const double rel = r.largest > 0.0 ? r.max_diff / r.largest : r.max_diff;
    if (rel > worst.first) worst = {rel, path};
    differing += r.differing;
  }
  std::cout << what << ": " << sets.size() << " datasets; largest relative difference " << worst.first
            << (worst.second.empty() ? "" : " (" + worst.second + ")") << "; values that differ: " << differing << "\n";
}

TEST(InletStatistics, SplitRunsWriteTheStatisticsOfTheContinuousRun) {
  const SplitCase cases[] = {
      {"two-level, restart inside a period", "", 1.8, 1.8, {3.0, 6.0}, true},
      {"two-level, restart at a period's end", "", 3.0, 3.0, {6.0}, true},
      {"three-level, restart inside a period", "TEMPORAL_SCHEME THREE-LEVEL\n", 1.8, 1.8, {3.0, 6.0}, false},
      {"three-level, restart at a period's end", "TEMPORAL_SCHEME THREE-LEVEL\n", 3.0, 3.0, {6.0}, false},
      // Inside a period after one the first piece has written.
      {"two-level, restart inside the second period", "", 3.5, 3.5, {6.0}, true},
      {"three-level, restart inside the second period", "TEMPORAL_SCHEME THREE-LEVEL\n", 3.5, 3.5, {6.0}, false},
      // The first piece went on past the hot-start time and a period's end, as a run that
      // stops after its last hot-start file does: the steps after the restart are gathered
      // again, and the record it wrote is not written twice.
      {"two-level, first piece on past the period's end", "", 2.9, 3.2, {3.0, 6.0}, true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TestTempDir tmp;
    const fs::path one = tmp.path() / "continuous", two = tmp.path() / "continued", pieces = tmp.path() / "pieces";
    std::ostringstream split, stop;
    split << c.split;
    stop << c.stop;
    // Statistics over periods of 3 h; output at every 120 s step, or every half hour.
    const std::string cards = std::string("GLOBAL_STATISTICS 0 3 1\nTIME_LIST_1 1 0 6 ") +
                              (c.every_step ? "0.0333333333\n" : "0.5\n") + c.scheme;
    const std::string hot = "HOT_START_TIME " + split.str() + " hrs\n";
    const std::string cont = "INITIAL_CONDITION_FILE Hot_Start.h5 Datasets/\nDURATION_RUN 6 hrs\n";
    auto stat = [](const fs::path& d) { return (d / "inlet_stat.h5").string(); };
    auto sol = [](const fs::path& d) { return (d / "inlet_sol.h5").string(); };
    std::string console;
    ASSERT_EQ(run_inlet(one, inlet_cards(cards + hot + "DURATION_RUN 6 hrs\n"), console), 0) << console;
    // Continued in a folder of its own: the statistics written after the restart.
    fs::create_directories(two);
    fs::copy_file(one / "Hot_Start.h5", two / "Hot_Start.h5");
    ASSERT_EQ(run_inlet(two, inlet_cards(cards + cont), console), 0) << console;
    EXPECT_EQ(console.find("WARNING"), std::string::npos) << console;
    // Stopped at the restart time and continued in the same folder, which holds the
    // statistics and solution files of both pieces.
    ASSERT_EQ(run_inlet(pieces, inlet_cards(cards + hot + "DURATION_RUN " + stop.str() + " hrs\n"), console), 0)
        << console;
    ASSERT_EQ(run_inlet(pieces, inlet_cards(cards + cont), console), 0) << console;
    EXPECT_EQ(console.find("WARNING"), std::string::npos) << console;

    // The split runs against the continuous run.
    expect_same_statistics(stat(one), stat(two), c.continued, c.what);
    expect_same_statistics(stat(one), stat(pieces), {0.0, 3.0, 6.0}, c.what);
    if (!c.every_step) continue;
    // Each file against the state its run wrote at every step (the same folder's solution
    // file holds the first piece's state after the restart where it went on past it).
    History whole, joined, both;
    whole.add(sol(one), -1.0);
    joined.add(sol(one), -1.0, c.split);
    joined.add(sol(two), c.split);
    both.add(sol(pieces), -1.0);
    std::vector<std::pair<std::string, const History*>> known = {{stat(one), &whole}, {stat(two), &joined}};
    if (c.stop == c.split) known.emplace_back(stat(pieces), &both);
    for (const auto& [file, h] : known) {
      SCOPED_TRACE(file);
      expect_statistics_of(file, *h, 3.0, 90);
    }
  }
}

}  // namespace
}  // namespace qel
