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

#include "model/model.h"
#include "run/entry.h"
#include "dataset_times.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"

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

  ExampleRun(const std::string& name, const std::vector<std::string>& inputs) {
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
    Model m;
    std::ostringstream out;
    std::istringstream in;
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    const char* argv[] = {"qel", input.c_str()};
    status = qel_main(m, 2, argv);
    console = out.str();
    return status;
  }
  /// The README states `text` (the number as the user reads it).
  void expect_stated(const std::string& text) const {
    EXPECT_NE(readme.find(text), std::string::npos) << "README.md does not state: " << text;
  }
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
}

}  // namespace
}  // namespace qel
