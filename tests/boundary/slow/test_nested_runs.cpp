// A child run nested in a parent run: the parent's seiche written every 5 minutes, the
// child's nested water-level string on its east side reading it back, interpolated in
// space and time, and the child's levels following the parent's.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/curves.h"
#include "model_data_grid.h"
#include "open_run.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

// The parent basin: 40 km x 4 km of 1 km cells, 10 m deep, closed, starting from the first
// seiche mode a cos(pi x / L) (period 2 L / sqrt(g h), about 2.24 h).
constexpr double kL = 40000.0, kAmp = 0.1;
constexpr int kPnx = 40, kPny = 4;
// The child: 0 <= x <= L/4 and 1 km <= y <= 3 km in cells of 500 m.
constexpr int kCnx = 20, kCny = 4;
constexpr double kCdx = 500.0, kCy0 = 1000.0;

double seiche0(double x) { return kAmp * std::cos(3.14159265358979 * x / kL); }

// The parent's Cartesian grid in a model-data file: cell types, column and row edges, depth.
void write_parent_grid(const std::string& file) { testsupport::write_model_data_grid(file, kPnx, kPny, 10.0f); }

// Every step of a scalar dataset: times and values (step, cell).
struct Steps {
  std::vector<double> times;
  std::vector<std::vector<float>> values;
};
Steps read_steps(const std::string& file, const std::string& path) {
  Steps s;
  xid st = 0, f = -1, g = -1;
  EXPECT_GE(xf_open_file(file, true, f, st), 0) << file;
  EXPECT_GE(xf_open_group(f, path, g, st), 0) << path;
  int n = 0, nv = 0;
  xf_dataset_num_times(g, n, st);
  xf_dataset_num_values(g, nv, st);
  s.times.resize(static_cast<std::size_t>(n));
  if (n > 0) xf_read_times(g, n, s.times, st);
  for (int k = 1; k <= n; ++k) {
    std::vector<float> v(static_cast<std::size_t>(nv));
    xf_read_scalar_step_float(g, k, nv, v, st);
    s.values.push_back(std::move(v));
  }
  xf_close_group(g, st);
  xf_close_file(f, st);
  return s;
}

// The parent's level at (x, y) of one step, bilinear between the four centres around it.
double parent_at(const std::vector<float>& v, double x, double y) {
  const double fx = x / 1000.0 - 0.5, fy = y / 1000.0 - 0.5;
  const int i = static_cast<int>(std::floor(fx)), j = static_cast<int>(std::floor(fy));
  const double tx = fx - i, ty = fy - j;
  auto at = [&](int ii, int jj) { return static_cast<double>(v[static_cast<std::size_t>(jj * kPnx + ii)]); };
  return (1 - tx) * (1 - ty) * at(i, j) + tx * (1 - ty) * at(i + 1, j) + tx * ty * at(i + 1, j + 1) +
         (1 - tx) * ty * at(i, j + 1);
}

// Runs the program on `cards` written as <name>.qlcards in the run's folder.
void run_named(OpenRun& r, const std::string& name, const std::string& cards) {
  r.write(name + ".qlcards", cards + "END_PARAMETERS\n");
  r.m.run.model_version = VersionRecord{};
  steer_default(r.m.steer, r.m.run);
  get_run_files(r.m, {r.path(name + ".qlcards")});
  print_banner(r.m);
  FlowSteps s = flow_steps_default();
  s.hydro_dealloc = nullptr;
  try {
    flow_run(r.m, s);
  } catch (...) {
    ADD_FAILURE() << r.out.str();
    throw;
  }
}

const char* const kCommon =
    "QEL_VERSION 4.10\nSTARTING_DATE_TIME 2010-06-01 00:00:00\nHYDRO_TIMESTEP 20 s\nDURATION_RAMP 0.0 hrs\n"
    "MANNINGS_N_CONSTANT 0.02\nSIMULATION_LABEL Seiche\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n";

TEST(NestedRuns, ChildFollowsTheParentSeicheThroughItsNestedString) {
  // The parent run, in its own folder.
  OpenRun parent;
  {
    WorkingFolder wd(parent.dir.path());
    write_parent_grid(parent.path("parent_grid.h5"));
    std::vector<float> ic;
    for (int j = 1; j <= kPny; ++j)
      for (int i = 1; i <= kPnx; ++i) ic.push_back(static_cast<float>(seiche0(1000.0 * i - 500.0)));
    write_scalar(parent.path("ic.h5"), "Datasets/Water_Elevation", ic);
    run_named(parent, "parent",
              std::string("GRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                          "BATHYMETRY_DATASET parent_grid.h5 Grid/Datasets/Depth\n"
                          "DURATION_RUN 4.75 hrs\nTIME_LIST_1 1 0 4.75 0.0833333333\n") +
                  kCommon);
  }
  const std::string pdir = parent.dir.path().string() + "/";

  const Steps pw = read_steps(pdir + "parent_wse.h5", "Seiche/Water_Elevation");
  ASSERT_EQ(pw.times.size(), 58u);

  // The child, closed but for its east column, nested in the parent.
  OpenRun child;
  WorkingFolder wd(child.dir.path());
  child.write("child.cart", [] {
    testsupport::CartGridText g;
    g.nx = kCnx;
    g.ny = kCny;
    g.dx = 500.0;
    g.y0 = kCy0;
    g.depth = [](int, int) { return 10.0; };
    return g.text();
  }());
  child.write("child.bid", west_east_bid(kCnx, kCny));
  std::vector<float> ic;
  for (int j = 1; j <= kCny; ++j)
    for (int i = 1; i <= kCnx; ++i) ic.push_back(static_cast<float>(seiche0(kCdx * i - 0.5 * kCdx)));
  write_scalar(child.path("ic.h5"), "Datasets/Water_Elevation", ic);
  // Two seiche periods; the parent's window reaches one output interval beyond the run.
  run_named(child, "child", std::string("GRID_FILE child.cart\nDURATION_RUN 4.5 hrs\nTIME_LIST_1 1 0 4.5 0.0833333333\n") + kCommon +
            "BOUNDARY_BEGIN\nCELLSTRING child.bid 2\nWSE_BEGIN\nWSE_NEST\nWSE_OUTPUT ON\nWSE_OUTPUT_FILE nest.tsd\n"
            "ORDER 2\nWSE_END\nPARENT_BEGIN\nCONTROL_FILE " +
            pdir + "parent.qlcards\nORDER 2\nPARENT_END\nBOUNDARY_END\n");
  const BndParentSim& p = child.m.bnd.bnd_parent_sim[1];
  EXPECT_EQ(p.par_kind, BndParentKind::flow);
  EXPECT_FLOAT_EQ(p.start_hrs, 0.0f);

  // The string's levels: the parent's at the string's cell centres at the parent's times,
  // bilinear between the parent's centres.
  const BndNestWseStr& ns = child.m.bnd.bnd_nest_wse_str[1];
  ASSERT_EQ(ns.lev_times.size(), 3);
  for (int l = 1; l <= 3; ++l) {
    const std::size_t k = static_cast<std::size_t>(std::lround(ns.lev_times[l] * 12.0));
    ASSERT_LT(k, pw.times.size());
    ASSERT_NEAR(ns.lev_times[l], pw.times[k], 1e-4);
    for (int j = 1; j <= kCny; ++j)
      EXPECT_NEAR(ns.wse_lev(j, l), parent_at(pw.values[k], kCdx * (kCnx - 0.5), kCy0 + kCdx * (j - 0.5)), 1e-6);
  }
  // The TSD copy holds every level the string took, to the four decimals of the layout.
  DiagRecord d;
  const TsdTable t = read_tsd_file(d, child.path("nest.tsd"));
  ASSERT_EQ(t.nvals, kCny);
  ASSERT_GE(t.nrows, 50);
  double worst_tsd = 0.0;
  for (int r = 1; r <= t.nrows; ++r) {
    const std::size_t k = static_cast<std::size_t>(r - 1);
    ASSERT_NEAR(t.times[r], pw.times[k] * 3600.0, 0.5);
    for (int j = 1; j <= kCny; ++j) {
      const double y = kCy0 + kCdx * (j - 0.5), x = kCdx * (kCnx - 0.5);
      worst_tsd = std::max(worst_tsd, std::fabs(t.values(r, j) - parent_at(pw.values[k], x, y)));
    }
  }
  EXPECT_LT(worst_tsd, 5.1e-5);

  // The child's levels against the parent's at the same places and times.
  const Steps cw = read_steps(child.path("child_wse.h5"), "Seiche/Water_Elevation");
  ASSERT_EQ(cw.times.size(), 55u);
  double worst = 0.0;
  for (std::size_t k = 0; k < cw.times.size(); ++k) {
    ASSERT_NEAR(cw.times[k], pw.times[k], 1e-4);
    for (int j = 1; j <= kCny; ++j)
      for (int i = 1; i <= kCnx; ++i) {
        const double x = kCdx * (i - 0.5), y = kCy0 + kCdx * (j - 0.5);
        const double c = cw.values[k][static_cast<std::size_t>((j - 1) * kCnx + i - 1)];
        // Beyond the parent's first column centre the parent's own values are extrapolated.
        if (x < 500.0) continue;
        const double e = std::fabs(c - parent_at(pw.values[k], x, y));
        worst = std::max(worst, e);
      }
  }
  // The string's level is the parent's at the string cells' centres (x = 9.75 km) but is
  // held in the ghost cells behind the boundary faces, one child cell further out (10.25 km),
  // where the parent's seiche is 2.7 % of the amplitude lower. The child answers as a basin
  // whose open end lies that much further out: its levels come out up to 7.48 % of the
  // amplitude above the parent's, the most next to the wall half a period in. Measured with
  // the level sampled where it is held instead: 0.49 % (the child's own discretisation
  // against the parent's); with the parent written every step instead of every 5 minutes:
  // 7.51 % (the quadratic interpolation in time of a 2.24 h seiche adds nothing visible).
  EXPECT_LT(worst, 0.076 * kAmp);
}

// A parent that holds no level at the child's dry south-west corner (its two southern rows
// are -999): the dry string cell keeps the child's own level, in the child's datum already,
// so the string's offset is not added to it again, and it never ratchets up into water that
// would flood the dry row. The wet cells take the parent's -0.5 m plus the 0.5 m offset: the
// child stays at rest.
TEST(NestedRuns, DryStringCellWithoutParentLevelKeepsItsOwnLevel) {
  OpenRun parent;
  write_parent_grid(parent.path("parent_grid.h5"));
  parent.write("parent.qlcards", "GRID_FILE parent_grid.h5\nGRID_CELL_TYPES Grid/PROPERTIES/CellTypes\n"
                                 "SIMULATION_LABEL Seiche\nSTARTING_DATE_TIME 2010-06-01 00:00:00\n"
                                 "END_PARAMETERS\n");
  {
    xid st = 0, f = -1, ds = -1, vs = -1;
    ASSERT_GE(xf_create_file(parent.path("parent_sol.h5"), true, f, st), 0);
    ASSERT_GE(xf_create_scalar_dataset(f, "Seiche/Water_Elevation", "m", "hours", -1, ds, st), 0);
    ASSERT_GE(xf_create_vector_dataset(f, "Seiche/Current_Velocity", "m/s", "hours", -1, vs, st), 0);
    std::vector<float> lev(kPnx * kPny, -0.5f);
    for (int c = 0; c < 2 * kPnx; ++c) lev[static_cast<std::size_t>(c)] = -999.0f;
    const std::vector<float> still(2 * kPnx * kPny, 0.0f);
    for (int k = 0; k <= 8; ++k) {
      ASSERT_GE(xf_write_scalar_step_float(ds, 0.25 * k, kPnx * kPny, lev, st), 0);
      ASSERT_GE(xf_write_vector_step_float(vs, 0.25 * k, kPnx * kPny, 2, still, st), 0);
    }
    xf_close_group(ds, st);
    xf_close_group(vs, st);
    xf_close_file(f, st);
  }
  OpenRun child;
  WorkingFolder wd(child.dir.path());
  child.write("child.cart", cart_grid_text(kCnx, kCny, kCdx, kCdx, [](int, int j) { return j == 1 ? -1.0 : 10.0; }));
  child.write("child.bid", west_east_bid(kCnx, kCny));
  int steps = 0;
  double worst = 0.0, first_dry = 0.0, worst_dry = 0.0;
  child.probe = [&](Model& m) {
    ++steps;
    for (int i = 1; i <= m.grid.ncells; ++i)
      if (m.hydro.flow.iwet[i] == 1) worst = std::max(worst, std::fabs(level(m, i)));
    const BndNestWseStr& s = m.bnd.bnd_nest_wse_str[1];
    // From the second step on: the first takes the level the start-up gave the dry cell.
    if (steps == 2) first_dry = s.wse_bc[1];
    if (steps >= 2) worst_dry = std::max(worst_dry, std::fabs(s.wse_bc[1] - first_dry));
    for (int j = 2; j <= s.ncells; ++j) worst = std::max(worst, std::fabs(static_cast<double>(s.wse_bc[j])));
    EXPECT_EQ(m.hydro.flow.iwet[s.cells[1]], 0);
  };
  child.run("GRID_FILE child.cart\nSTARTING_DATE_TIME 2010-06-01 00:00:00\nHYDRO_TIMESTEP 60 s\n"
            "DURATION_RAMP 0.0 hrs\nDURATION_RUN 1.0 hrs\nMANNINGS_N_CONSTANT 0.02\n"
            "BOUNDARY_BEGIN\nCELLSTRING child.bid 2\nWSE_BEGIN\nWSE_NEST\nWSE_OFFSET 0.5\nWSE_END\n"
            "PARENT_BEGIN\nCONTROL_FILE " + parent.path("parent.qlcards") + "\nPARENT_END\nBOUNDARY_END\n");
  EXPECT_EQ(steps, 60);
  EXPECT_LT(worst, 1e-5);
  EXPECT_LT(worst_dry, 1e-6);
  EXPECT_LE(first_dry, 1.0 + 1e-6);  // not above the dry row's bed
}

}  // namespace
}  // namespace qel::test
