// The bundled examples, run from a copy of their folders as a user runs them, and the
// numbers each README.md states checked against what the run wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/timeutil.h"
#include "records/model.h"
#include "run/entry.h"
#include "dataset_times.h"
#include "linear_waves.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"
#include "console_model.h"
#include "python_run.h"

#include <hdf5.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

/// An example's input files copied into a private folder, run there by the program's entry.
struct ExampleRun {
  testsupport::TestTempDir dir;
  fs::path old = fs::current_path();
  std::string readme, console;
  int status = -1;

  ExampleRun(const std::string& name, const std::vector<std::string>& inputs) : name_(name) {
    const fs::path src = fs::path(QEL_EXAMPLES_DIR) / name;
    readme = slurp(src / "README.md");
    for (const std::string& f : inputs) fs::copy_file(src / f, dir.path() / f);
    fs::current_path(dir.path());
  }
  ~ExampleRun() {
    std::error_code ec;
    fs::current_path(old, ec);
  }
  int run(const std::string& input) {
    testsupport::ConsoleModel run;
    status = run.run_program({input});
    console = run.out.str();
    return status;
  }
  /// The example's plotting script, run in the folder after the run as its README says:
  /// it draws `picture`, which the README shows.
  void plot(const std::string& script, const std::string& picture) {
    const fs::path src = fs::path(QEL_EXAMPLES_DIR) / name_;
    expect_stated("python3 " + script);
    expect_stated("](" + picture + ")");
    EXPECT_TRUE(fs::exists(src / picture)) << "the README's picture is not in the example's folder";
    if (!testsupport::python_has_modules()) GTEST_SKIP() << testsupport::kNoPythonModules;
    fs::copy_file(src / script, script);
    EXPECT_EQ(testsupport::run_python({script}), 0) << script;
    EXPECT_GT(fs::exists(picture) ? fs::file_size(picture) : 0u, 10000u) << picture;
  }
  /// The README states `text` (the number as the user reads it; line breaks count as blanks).
  void expect_stated(const std::string& text) const {
    EXPECT_NE(one_line(readme).find(text), std::string::npos) << "README.md does not state: " << text;
  }
  static std::string one_line(const std::string& s) {
    std::string r;
    for (char c : s) {
      const char b = (c == '\n' || c == '\t') ? ' ' : c;
      if (b == ' ' && !r.empty() && r.back() == ' ') continue;
      r += b;
    }
    return r;
  }

 private:
  std::string name_;
};

/// Rows of an observation-cell text file: time (hours) and one value per cell.
std::vector<std::vector<double>> obs_rows(const std::string& file) {
  std::ifstream f(file);
  std::vector<std::vector<double>> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '%') continue;
    std::istringstream s(line);
    std::vector<double> r;
    double v;
    while (s >> v) r.push_back(v);
    rows.push_back(r);
  }
  return rows;
}

/// The values of a one-dimensional dataset (the "Mins", "Maxs" or "Times" of a dataset).
std::vector<float> float_list(const std::string& file, const std::string& path) {
  std::vector<float> v;
  const hid_t f = H5Fopen(file.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
  if (f < 0) return v;
  const hid_t d = H5Dopen2(f, path.c_str(), H5P_DEFAULT);
  if (d >= 0) {
    const hid_t sp = H5Dget_space(d);
    v.resize(static_cast<std::size_t>(H5Sget_simple_extent_npoints(sp)));
    H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data());
    H5Sclose(sp);
    H5Dclose(d);
  }
  H5Fclose(f);
  return v;
}

TEST(Examples, BasinAtRest) {
  ExampleRun r("basin", {"basin.qlcards", "basin.cart"});
  ASSERT_EQ(r.run("basin.qlcards"), 0) << r.console;
  r.expect_stated("0.000 m and every current 0.000 m/s");
  for (const auto& [file, set] : {std::pair{"basin_wse.h5", "Simulation/Water_Elevation"},
                                  std::pair{"basin_vel.h5", "Simulation/Current_Magnitude"}}) {
    SCOPED_TRACE(set);
    const std::string s = set;
    EXPECT_EQ(float_list(file, s + "/Times"), (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    for (const char* m : {"/Mins", "/Maxs"})
      for (float v : float_list(file, s + m)) EXPECT_EQ(v, 0.0f) << m;
  }
  r.expect_stated("0.000E+00 %");
  const std::string diag = slurp("QEL_DIAG.txt");
  std::size_t n = 0;
  for (std::size_t p = diag.find("Current Water Percent Mass Error:"); p != std::string::npos;
       p = diag.find("Current Water Percent Mass Error:", p + 1), ++n)
    EXPECT_EQ(diag.substr(p, 46), "Current Water Percent Mass Error:   0.000E+00\n") << "step " << n + 1;
  EXPECT_EQ(n, 60u);
  r.plot("plot_basin.py", "basin.png");
}

TEST(Examples, TidalInlet) {
  ExampleRun r("tidal-inlet", {"inlet.qlcards", "inlet.cart", "inlet.bid"});
  ASSERT_EQ(r.run("inlet.qlcards"), 0) << r.console;
  ASSERT_TRUE(fs::exists("inlet_sol.h5"));

  // Over the second tidal period (12.42 to 24.84 h), from the 10-minute observation rows of
  // the cells 445 (sea), 452 (inlet), 105 (flat) and 718 (head of the basin).
  const auto eta = obs_rows("inlet_eta.txt"), u = obs_rows("inlet_u.txt"), v = obs_rows("inlet_v.txt");
  ASSERT_EQ(eta.size(), 150u);  // 0 to 24.83 h every 10 minutes
  double lo[5] = {1e9, 1e9, 1e9, 1e9, 1e9}, hi[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};
  double peak_inlet = 0.0, dry_hours = 0.0;
  for (std::size_t k = 0; k < eta.size(); ++k) {
    if (eta[k][0] < 12.42) continue;
    for (int c = 1; c <= 4; ++c) {
      if (eta[k][c] < -900.0) continue;  // dry
      lo[c] = std::min(lo[c], eta[k][c]);
      hi[c] = std::max(hi[c], eta[k][c]);
    }
    peak_inlet = std::max(peak_inlet, std::hypot(u[k][2], v[k][2]));
    if (eta[k][3] < -900.0) dry_hours += 1.0 / 6.0;
  }
  const double sea_range = hi[1] - lo[1], head_range = hi[4] - lo[4];
  EXPECT_NEAR(sea_range, 1.0, 0.02);  // the harmonic's 0.5 m amplitude
  EXPECT_NEAR(head_range, 0.84, 0.05 * 0.84);
  r.expect_stated("0.84 m");
  EXPECT_NEAR(peak_inlet, 1.5, 0.1 * 1.5);
  r.expect_stated("1.5 m/s");
  EXPECT_NEAR(dry_hours, 6.2, 0.5);
  r.expect_stated("6.2 hours");

  // The solution file holds the same levels every half hour: the flat cell dry (-999) for
  // as long, the head of the basin no higher than its observation rows.
  const auto wse = testsupport::steps_of("inlet_sol.h5", "Simulation/Water_Elevation", 960, false);
  ASSERT_EQ(wse.size(), 50u);  // 0 to 24.5 h
  double sol_dry = 0.0, sol_hi = -1e9;
  for (std::size_t k = 25; k < wse.size(); ++k) {  // from 12.5 h
    if (wse[k][104] == -999.0f) sol_dry += 0.5;
    sol_hi = std::max(sol_hi, static_cast<double>(wse[k][717]));
  }
  EXPECT_NEAR(sol_dry, dry_hours, 1.0);
  EXPECT_LE(sol_hi, hi[4] + 1e-4);
  EXPECT_GT(sol_hi, hi[4] - 0.02);
  r.plot("plot_inlet.py", "inlet.png");
}

TEST(Examples, WaveBeach) {
  ExampleRun r("wave-beach", {"beach.sim", "beach.opt", "beach.dep", "beach.spc"});
  ASSERT_EQ(r.run("beach.sim"), 0) << r.console;
  using testsupport::steps_of;
  const int n = 60 * 7;
  const auto h = steps_of("beach_out.h5", "Dataset/Height", n, false);
  const auto dir = steps_of("beach_out.h5", "Dataset/Direction", n, false);
  const auto brk = steps_of("beach_out.h5", "Dataset/Breaking_Dissipation", n, false);
  const auto force = steps_of("beach_out.h5", "Dataset/RadStress", n, true);
  ASSERT_EQ(h.size(), 2u);
  ASSERT_EQ(dir.size(), 2u);
  ASSERT_EQ(brk.size(), 2u);
  ASSERT_EQ(force.size(), 2u);
  // Column i of row j (both 1-based, row 1 in the south); a force's x and y.
  auto at = [](const std::vector<float>& v, int i, int j = 4) { return v[static_cast<std::size_t>((j - 1) * 60 + i - 1)]; };
  auto fx = [](const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(2 * (3 * 60 + i - 1))]; };
  auto fy = [](const std::vector<float>& v, int i) { return v[static_cast<std::size_t>(2 * (3 * 60 + i - 1) + 1)]; };

  // Record 1, straight in: the wave model's planar-beach answers for a 1 m, 8 s wave on a
  // 1:50 slope, H/d = 0.285 at 4 m (column 31) and 0.542 at 2 m (column 41).
  EXPECT_NEAR(at(h[0], 31), 1.14, 0.05 * 1.14);
  r.expect_stated("1.14 m at the 4 m depth");
  EXPECT_NEAR(at(h[0], 41), 1.084, 0.05 * 1.084);
  r.expect_stated("the height is down to 1.08 m");
  for (int j = 1; j <= 7; ++j) EXPECT_EQ(at(h[0], 41, j), at(h[0], 41)) << "row " << j;

  // Record 2, at 30 degrees: refraction towards the shore as Snell's law says, sin(theta)/c
  // constant along the ray.
  const double snell = std::asin(std::sin(M_PI / 6.0) * testsupport::wave_number(0.125, 10.0) /
                                 testsupport::wave_number(0.125, 4.0)) * 180.0 / M_PI;
  EXPECT_NEAR(snell, 19.8, 0.05);
  r.expect_stated("Snell's law gives 19.8");
  EXPECT_NEAR(at(dir[1], 31), snell, 1.5);
  EXPECT_NEAR(at(dir[1], 31), 20.7, 0.1);
  r.expect_stated("turned to 20.7 degrees");
  EXPECT_NEAR(at(h[1], 31), 1.10, 0.02);
  r.expect_stated("the height there is 1.10 m");

  // Breaking from column 38 or 39 on: no dissipation seaward, dissipation and an onshore
  // force in the surf zone; the force along the shore only from the oblique record.
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "record 1" : "record 2");
    double fy_surf = 0.0, fy_off = 0.0;
    for (int i = 2; i <= 37; ++i) {
      EXPECT_EQ(at(brk[s], i), 0.0f) << "column " << i;
      fy_off = std::max(fy_off, std::fabs(static_cast<double>(fy(force[s], i))));
    }
    for (int i = 39; i <= 49; ++i) {
      EXPECT_LT(at(brk[s], i), 0.0f) << "column " << i;
      EXPECT_GT(fx(force[s], i), 0.0f) << "column " << i;
      fy_surf = std::max(fy_surf, static_cast<double>(fy(force[s], i)));
    }
    if (s == 0) {
      EXPECT_LT(fy_surf, 1e-4);  // round-off of a force across the shore
    } else {
      EXPECT_GT(fy_surf, 0.002);
      EXPECT_LT(fy_off, 0.1 * fy_surf);
    }
  }
  r.plot("plot_beach.py", "beach.png");
}

TEST(Examples, CoupledBeach) {
  ExampleRun r("coupled-beach",
               {"beach.qlcards", "beach.cart", "beach.bid", "waves.sim", "waves.opt", "waves.dep", "waves.spc"});
  ASSERT_EQ(r.run("beach.qlcards"), 0) << r.console;
  using testsupport::steps_of;
  const int n = 60 * 7;
  const auto eta = steps_of("beach_sol.h5", "Simulation/Water_Elevation", n, false);
  const auto vel = steps_of("beach_sol.h5", "Simulation/Current_Velocity", n, true);
  const auto hgt = steps_of("beach_sol.h5", "Simulation/Wave_Height", n, false);
  ASSERT_EQ(eta.size(), 6u);  // every 6 minutes from 0 to 0.5 h
  ASSERT_EQ(vel.size(), 6u);
  ASSERT_EQ(hgt.size(), 6u);
  // The wave model ran at the start and at every steering time.
  const std::vector<double> wave_times = testsupport::times_of("waves_out.h5", "Dataset/Height");
  ASSERT_EQ(wave_times.size(), 6u);
  for (std::size_t k = 0; k < wave_times.size(); ++k) EXPECT_NEAR(wave_times[k], 0.1 * k, 1e-6);

  const std::vector<float>& e = eta.back();
  const std::vector<float>& uv = vel.back();
  for (int j = 1; j <= 7; ++j) {
    SCOPED_TRACE(testing::Message() << "row " << j);
    auto cell = [j](int i) { return static_cast<std::size_t>((j - 1) * 60 + i - 1); };
    // Set-up: 0 at the held sea level, rising through the surf zone to the shoreline cell.
    EXPECT_NEAR(e[cell(1)], 0.0f, 1e-4);
    EXPECT_GT(e[cell(51)], 0.08f);
    EXPECT_LT(e[cell(51)], 0.12f);
    for (int i = 40; i <= 51; ++i) EXPECT_GT(e[cell(i)], e[cell(i - 1)]) << "column " << i;
    EXPECT_EQ(e[cell(52)], -999.0f);  // the dry beach
    // Longshore current: northward in the surf zone, peaking in column 43.
    double vmax = 0.0, voff = 0.0;
    int imax = 0;
    for (int i = 1; i <= 51; ++i) {
      const double v = uv[2 * cell(i) + 1];
      if (v > vmax) vmax = v, imax = i;
      if (i <= 31) voff = std::max(voff, std::fabs(v));
    }
    EXPECT_NEAR(vmax, 0.46, 0.1 * 0.46);
    EXPECT_EQ(imax, 43);
    EXPECT_LT(voff, 0.02);
    // The waves on the flow cells are the wave model's at the 4 m depth.
    EXPECT_NEAR(hgt.back()[cell(31)], 1.10f, 0.02f * 1.10f);
  }
  r.expect_stated("to 0.10 m at the shoreline cell (column 51)");
  r.expect_stated("between 0.08 m and 0.12 m");
  r.expect_stated("up to 0.46 m/s in column 43");
  r.expect_stated("less than 0.02 m/s seaward of column 32");
  r.expect_stated("is the 1.10 m of the wave model alone");
  r.plot("plot_beach.py", "beach.png");
}

// The coupled beach keeps its water: the cross-shore rows pass the longshore current in and
// out, and every step the printed cumulative error stays below 1e-4 %; at the end the water
// in the cells (from the hot-start file's pressures and beds) has changed by the printed
// cumulative net efflux, to 1e-6 of the water or the last printed digit.
TEST(Examples, CoupledBeachKeepsItsWater) {
  ExampleRun r("coupled-beach",
               {"beach.qlcards", "beach.cart", "beach.bid", "waves.sim", "waves.opt", "waves.dep", "waves.spc"});
  std::string cards = slurp("beach.qlcards");
  cards.replace(cards.find("END_PARAMETERS"), 14, "WATER_BALANCE ON\nHOT_START_OUTPUT_FILE hot.h5\nHOT_START_TIME 0.5\nEND_PARAMETERS");
  std::ofstream("beach.qlcards") << cards;
  ASSERT_EQ(r.run("beach.qlcards"), 0) << r.console;

  const std::string err = " Cumulative Water Percent Mass Error:";
  int steps = 0;
  for (std::size_t p = r.console.find(err); p != std::string::npos; p = r.console.find(err, p + 1), ++steps)
    EXPECT_LT(std::fabs(std::stod(r.console.substr(p + err.size(), 12))), 1e-4) << "step " << steps + 1;
  EXPECT_EQ(steps, 180);
  // The first of the two cumulative rows: storage, then the net efflux through the strings.
  const std::size_t row = r.console.rfind("\n Cumulative ", r.console.rfind("\n Cumulative ") - 1);
  ASSERT_NE(row, std::string::npos);
  std::istringstream in(r.console.substr(row + 13, 60));
  std::string storage, efflux;
  in >> storage >> efflux;
  const double printed = std::stod(efflux);

  const int n = 60 * 7;
  const std::vector<float> p = float_list("hot.h5", "Datasets/Cells/Water_Pressure/Values");
  const std::vector<float> zb = float_list("hot.h5", "Datasets/Cells/Bed_Elevation/Values");
  ASSERT_GE(p.size(), static_cast<std::size_t>(n));
  ASSERT_GE(zb.size(), static_cast<std::size_t>(n));
  double v0 = 0.0, v = 0.0;
  for (int i = 0; i < n; ++i) {
    v0 += std::max(0.0, -static_cast<double>(zb[i])) * 100.0;
    v += std::max(0.0, static_cast<double>(p[i]) / 9.81 - zb[i]) * 100.0;
  }
  const double digit = std::pow(10.0, std::floor(std::log10(std::fabs(printed))) - 3);
  EXPECT_NEAR(v - v0, -printed, std::max(1e-6 * v, 0.5 * digit)) << efflux;
  // Water crossed the strings: the set-up alone draws some 390 m^3 in through the sea.
  EXPECT_GT(v - v0, 100.0);
}

// The coupled beach with a steering interval of 0: the wave model runs at every flow step,
// each run written at the flow time of its step, and the flow carries the newest waves.
TEST(Examples, CoupledBeachWithTheWaveModelAtEveryFlowStep) {
  ExampleRun r("coupled-beach",
               {"beach.qlcards", "beach.cart", "beach.bid", "waves.sim", "waves.opt", "waves.dep", "waves.spc"});
  std::string cards = slurp("beach.qlcards");
  auto set = [&](const std::string& card, const std::string& value) {
    const std::size_t p = cards.find("\n" + card + " ");
    ASSERT_NE(p, std::string::npos) << card;
    const std::size_t e = cards.find('\n', p + 1);
    cards.replace(p + 1, e - p - 1, card + " " + value);
  };
  set("STEERING_INTERVAL", "0 hrs");
  set("DURATION_RUN", "60 s");
  set("TIME_LIST_1", "1 0.0 0.5 0.011111111");  // every 40 s: the start and 40 s
  std::ofstream("beach.qlcards") << cards;
  ASSERT_EQ(r.run("beach.qlcards"), 0) << r.console;

  // The start-up's run, then one ahead of each flow step of 10 s, at the flow time of the
  // step.
  auto count = [&](const std::string& what) {
    std::size_t k = 0;
    for (std::size_t p = r.console.find(what); p != std::string::npos; p = r.console.find(what, p + 1)) ++k;
    return k;
  };
  const std::size_t steps = count("\nntime=");
  ASSERT_GE(steps, 6u);
  EXPECT_EQ(count("*** Starting QEL-Wave run ***"), steps);
  const std::vector<double> wave_times = testsupport::times_of("waves_out.h5", "Dataset/Height");
  ASSERT_EQ(wave_times.size(), steps + 1) << r.console.substr(0, 3000);
  for (std::size_t k = 0; k < wave_times.size(); ++k)
    EXPECT_NEAR(wave_times[k], static_cast<double>(static_cast<float>(10.0 * k) / 3600.0f), 1e-7) << k;
  const std::size_t si = r.console.find("Steering Interval:");
  ASSERT_NE(si, std::string::npos);
  const std::string si_line = r.console.substr(si, r.console.find('\n', si) - si);
  EXPECT_EQ(si_line.substr(si_line.size() - 10), " 0.000 hrs") << si_line;

  // At 40 s the waves on the flow cells are those of the wave model's run of that step
  // (the fifth after the start-up's), not a blend with an older one, scaled by the ramp:
  // the height by the square root of the ramp factor.
  using testsupport::steps_of;
  const int n = 60 * 7;
  const auto hgt = steps_of("beach_sol.h5", "Simulation/Wave_Height", n, false);
  const auto wave = steps_of("waves_out.h5", "Dataset/Height", n, false);
  ASSERT_EQ(hgt.size(), 2u);
  ASSERT_EQ(wave.size(), steps + 1);
  const double ramp = ramp_cosine(40.0f / 3600.0f, 0.1f);
  ASSERT_GT(ramp, 0.0);
  const std::size_t c = 3 * 60 + 30;  // row 4, column 31
  ASSERT_GT(wave[4][c], 0.5f);
  EXPECT_NEAR(hgt[1][c], wave[4][c] * std::sqrt(ramp), 1e-4 * wave[4][c]);
}

}  // namespace
}  // namespace qel
