// ASCII super files of a run and debug datasets: which datasets each switch set writes,
// their values read back against the model-data output, the snapshot a failing step
// leaves, and runs whose solution must not change when these outputs are on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "dataset_times.h"
#include "records/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "output_test_util.h"
#include "steering/steering.h"
#include "test_files.h"
#include "tri_mesh.h"
#include "xmdf/xf.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::outtest;
using qel::testsupport::times_of;

namespace {

// The ".dat" files in the working folder, by their short name.
std::set<std::string> dat_files() {
  std::set<std::string> r;
  for (const auto& e : fs::directory_iterator(fs::current_path())) {
    const std::string n = e.path().filename().string();
    if (e.path().extension() == ".dat" && n.rfind("basin_", 0) == 0) r.insert(n.substr(6, n.size() - 10));
  }
  return r;
}

// The steps of an ASCII dataset file: per "TS" block its time and value lines.
struct AsciiSteps {
  std::vector<std::string> head;
  std::vector<double> times;
  std::vector<std::vector<std::string>> values;
};
AsciiSteps ascii_steps(const std::string& file) {
  AsciiSteps r;
  for (const std::string& l : lines_of(file)) {
    if (l.rfind("TS ", 0) == 0) {
      std::istringstream ts(l.substr(3));
      int flag = 0;
      double t = 0;
      ts >> flag >> t;
      r.times.push_back(t);
      r.values.emplace_back();
    } else if (l == "ENDDS") {
      continue;
    } else if (r.times.empty()) {
      r.head.push_back(l);
    } else {
      r.values.back().push_back(l);
    }
  }
  return r;
}

// The dataset paths of a model-data file under `group` (h5dump's list of objects).
std::set<std::string> datasets_under(const std::string& file, const std::string& group) {
  std::set<std::string> r;
  std::istringstream in(h5dump("-n", file));
  std::string kind, path;
  while (in >> kind) {
    if (kind != "group") {
      std::getline(in, path);
      continue;
    }
    in >> path;
    const std::string pre = "/" + group + "/";
    if (path.rfind(pre, 0) == 0 && path.find('/', pre.size()) == std::string::npos) r.insert(path.substr(pre.size()));
  }
  return r;
}

const char* const kSuperCards =
    "DURATION_RUN 0.1 hrs\n"
    "TIME_LIST_1 1 0 1 0.0166666667\n"
    "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "GLOBAL_SUPER_FILES ON\n";

}  // namespace

// The seiche with every text output: the ".dat" files hold, at every output time, the
// model-data file's values to their printed precision.
TEST(SuperFiles, RunWritesTheSolutionBesideTheCardFile) {
  ScopedTempDir tmp;
  write_seiche_start(basin_grid(true));
  std::string console;
  ASSERT_EQ(run_cards(std::string(kSuperCards) + "INITIAL_CONDITION_FILE seiche_start.h5\n"
                          "ELEV_OBS_CELLS_BEGIN\n2\n9\n17\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 60\n"
                          "FLOW_OBS_CELLS_BEGIN\n2\n9\n17\nFLOW_OBS_CELLS_END\n"
                          "SAVE_POINT_LABEL Gauges\n"
                          "SAVE_POINT_BEGIN\nNAME Gauge1\nCOORDINATES 240.0 160.0\nGROUPS \"HYDRO\"\nSAVE_POINT_END\n"
                          "HYDRO_OUTPUT_INTERVAL 1 min\n",
                      console),
            0)
      << console;
  const std::string stem = (fs::current_path() / "basin").string();
  for (const char* f : {"basin_u.txt", "basin_v.txt", "basin_eta.txt", "basin_velpro.txt", "basin_Qx.txt",
                        "basin_Qy.txt", "basin_eta.sp", "basin_uv.sp", "basin_flux.sp", "basin_totdep.sp",
                        "basin_sol.sup", "basin.xy"})
    EXPECT_TRUE(fs::exists(f)) << f;
  // The save-point index is written by a cold start only; this run starts hot.
  EXPECT_FALSE(fs::exists("basin.spx"));
  EXPECT_EQ(dat_files(), (std::set<std::string>{"eta", "vel"}));
  EXPECT_EQ(lines_of("basin_sol.sup"), (std::vector<std::string>{"SUPER", "SCAT2D\t\"" + stem + ".xy\"",
                                                                  "DATA    \"" + stem + "_eta.dat\"",
                                                                  "DATA    \"" + stem + "_vel.dat\""}));
  const AsciiSteps eta = ascii_steps("basin_eta.dat");
  ASSERT_GE(eta.head.size(), 7u);
  EXPECT_EQ(eta.head[2], "BEGSCL");
  EXPECT_EQ(eta.head[4], "ND     23");
  EXPECT_EQ(eta.head[6], "NAME \"Water_Elevation\"");
  const std::vector<double> wse_times = times_of("basin_wse.h5", "Simulation/Water_Elevation");
  ASSERT_EQ(wse_times.size(), 7u);
  ASSERT_EQ(eta.times.size(), wse_times.size());
  const std::vector<std::string> obs = lines_of("basin_eta.txt");
  ASSERT_EQ(obs.size(), 8u);
  const std::vector<std::string> sp_eta = sp_rows("basin_eta.sp");
  ASSERT_EQ(sp_eta.size(), 6u);  // none at the hot start's time
  EXPECT_EQ(lines_of("basin_eta.sp").back(), "SCALAR_TS_END");
  double largest = 0;
  for (std::size_t k = 0; k < wse_times.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(eta.times[k], wse_times[k], 5e-5);
    const std::vector<float> wse = step_of("basin_wse.h5", "Simulation/Water_Elevation", static_cast<int>(k) + 1, 24);
    ASSERT_EQ(eta.values[k].size(), 23u);
    // Active cell i is full-grid cell i here (only the last cell is inactive).
    for (std::size_t i = 0; i < 23; ++i) {
      EXPECT_EQ(eta.values[k][i], ftext::ES(wse[i], 12, 5)) << "cell " << i + 1;
      largest = std::max(largest, std::fabs(double(wse[i])));
    }
    // The observation rows and the save point (nearest cell 9) carry the same levels.
    std::string row = " " + ftext::F(static_cast<float>(wse_times[k]), 10, 4);
    for (int c : {2, 9, 17}) row += " " + ftext::ES(wse[static_cast<std::size_t>(c - 1)], 11, 4);
    EXPECT_EQ(obs[k + 1], row);
    // The start is the hot start's time, whose row the save points do not repeat.
    if (k > 0) {
      EXPECT_EQ(sp_eta[k - 1], " " + ftext::ES(static_cast<float>(wse_times[k]), 11, 4) + " " + ftext::ES(wse[8], 11, 4));
    }
  }
  EXPECT_GT(largest, 0.05);  // the seiche moves: the comparison is not between zeros
  const AsciiSteps vel = ascii_steps("basin_vel.dat");
  EXPECT_EQ(vel.head[2], "BEGVEC");
  EXPECT_EQ(vel.head[6], "NAME \"Current_Velocity\"");
  EXPECT_EQ(vel.times.size(), wse_times.size());
  // A normal end leaves no debug snapshot.
  EXPECT_FALSE(fs::exists("basin_diag.h5"));
}

// Which datasets each switch set writes into the super files, under which names.
TEST(SuperFiles, DatasetSetPerSwitchSet) {
  struct Case {
    const char* name;
    std::string cards;
    std::set<std::string> files;
  };
  const std::vector<Case> cases = {
      {"plain", "", {"eta", "vel"}},
      {"level fields",
       "PRESSURE_OUTPUT ON\nTOTAL_DEPTH_OUTPUT ON\nWATER_LEVEL_GRADIENT_OUTPUT ON\nPRESSURE_GRADIENT_OUTPUT ON\n"
       "PRESSURE_CORRECTION_OUTPUT ON\nPRESSURE_CORRECTION_GRADIENT_OUTPUT ON\n",
       {"eta", "vel", "p", "h", "detax", "detay", "dpx", "dpy", "pp", "dppx", "dppy"}},
      // The magnitude and the volume error never go to super files; "curv" is the short and
      // the dataset name of the streamwise curvature.
      {"velocity fields",
       "VEL_MAG_OUTPUT ON\nVOL_RES_OUTPUT ON\nVELOCITY_GRADIENT_OUTPUT ON\nSTREAMWISE_CURVATURE_OUTPUT ON\n"
       "VELOCITY_CURVATURE_OUTPUT ON\n",
       {"eta", "vel", "dux", "duy", "dvx", "dvy", "curv", "d2udx2", "d2udy2", "d2vdx2", "d2vdy2"}},
      {"residuals and eddy viscosity",
       "PRESSURE_RESIDUALS_OUTPUT ON\nVELOCITY_RESIDUALS_OUTPUT ON\nEDDY_OUT_TIMES_LIST 1\n",
       {"eta", "vel", "rsp", "rsu", "rsv", "vis"}},
      // Debug mode switches the residuals on.
      {"debug mode", "DEBUG_MODE ON\n", {"eta", "vel", "rsp", "rsu", "rsv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    write_file("basin.cart", basin_grid(true));
    std::string console;
    ASSERT_EQ(run_cards(std::string(kSuperCards) + c.cards, console), 0) << console;
    EXPECT_EQ(dat_files(), c.files);
    EXPECT_EQ(ascii_steps("basin_vel.dat").times.size(), 7u);
    if (c.files.count("curv")) {
      EXPECT_EQ(ascii_steps("basin_curv.dat").head[6], "NAME \"curv\"");
    }
    if (c.files.count("rsp")) {
      EXPECT_EQ(ascii_steps("basin_rsp.dat").head[6], "NAME \"Pres_Norm_Res\"");
    }
  }
}

// Debug mode writes the ghost cells too, their levels from their pressure; the files stay
// in the card file's folder when the model-data output goes elsewhere.
TEST(SuperFiles, GhostCellsAndOutputPath) {
  ScopedTempDir tmp;
  write_seiche_start(basin_grid(true));
  fs::create_directories("out");
  std::string console;
  ASSERT_EQ(run_cards(std::string(kSuperCards) + "DEBUG_MODE ON\nOUTPUT_PATH out/\n"
                                                 "INITIAL_CONDITION_FILE seiche_start.h5\nPRESSURE_OUTPUT ON\n",
                      console),
            0)
      << console;
  EXPECT_TRUE(fs::exists("out/basin_wse.h5"));
  EXPECT_FALSE(fs::exists("basin_wse.h5"));
  const AsciiSteps eta = ascii_steps("basin_eta.dat");
  const AsciiSteps p = ascii_steps("basin_p.dat");
  ASSERT_EQ(eta.values.size(), 7u);
  ASSERT_EQ(p.values.size(), 7u);
  const std::size_t ntotal = eta.values.back().size();
  EXPECT_GT(ntotal, 23u);
  EXPECT_EQ(eta.head[4], "ND " + ftext::I(static_cast<int>(ntotal), 6));
  for (std::size_t k = 0; k < eta.values.size(); ++k)
    for (std::size_t i = 23; i < ntotal; ++i) {
      const double pv = std::stod(p.values[k][i]);
      EXPECT_NEAR(std::stod(eta.values[k][i]), pv / 9.806, 1e-5 + 1e-4 * std::fabs(pv)) << k << " " << i;
    }
  // The ghost level is never written back into the model: the model-data output of the
  // same times holds the active cells only, and the run's levels stay those of the seiche.
  EXPECT_EQ(times_of("out/basin_wse.h5", "Simulation/Water_Elevation").size(), 7u);
}

// A group due alone in the SEDFRAC list writes nothing but still snaps the clock.
TEST(SuperFiles, SedfracAloneSnapsTheTime) {
  ScopedTempDir tmp;
  testsupport::ConsoleModel io;
  Model& m = io.m;
  out_default(m);
  m.run.flow_path = fs::current_path().string() + "/";
  m.run.project_name = "basin";
  OutGroup& g = m.out.groups[kOutSedfrac];
  g.on = true;
  g.ntimes = 1;
  g.times = {0.5};
  m.hydro.time.dt = 60.0f;
  m.hydro.time.time_d = 1810.0;  // the step's own time: 10 s past the list time
  m.hydro.time.time_hrs = 0.5f + 10.0f / 3600.0f;
  bool labelled = false;
  out_write_super(m, labelled);
  EXPECT_EQ(m.hydro.time.time_hrs, 0.5f);
  EXPECT_EQ(m.hydro.time.time, 1800.0f);
  EXPECT_FALSE(labelled);
  EXPECT_TRUE(dat_files().empty());
}

namespace {

// A NaN in the pressure of cell 7 ahead of step `at`.
std::function<void(Model&)> poison_at(int at) {
  return [at](Model& m) {
    if (m.hydro.time.ntime == at) m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
  };
}

const std::set<std::string> kFlowDebugSets = {
    "Depth_Debug", "Wet_Debug", "Total_Depth_Debug", "Water_Elevation_Debug", "Current_Velocity_Debug",
    "dux_Debug", "duy_Debug", "dvx_Debug", "dvy_Debug", "Current_Magnitude_Debug", "Eddy_Viscosity_Debug",
    "Pressure_Debug", "dpx_Debug", "dpy_Debug", "Pressure_Correction_Debug", "dppx_Debug", "dppy_Debug",
    "Vx_Norm_Res", "Vy_Norm_Res", "Pres_Norm_Res"};

}  // namespace

// A solve that fails on a fixed time step leaves the snapshot of that moment before the
// run stops; on a Cartesian grid no ASCII debug dataset is written, super files or not.
TEST(DebugDump, FailedSolveLeavesTheSnapshot) {
  ScopedTempDir tmp;
  write_seiche_start(basin_grid(true));
  std::string console;
  ASSERT_NE(run_cards(std::string(kSuperCards) + "VARIABLE_TIMESTEP OFF\nINITIAL_CONDITION_FILE seiche_start.h5\n",
                      console, poison_at(3)),
            0);
  EXPECT_NE(console.find("Model is divergent"), std::string::npos) << console;
  ASSERT_TRUE(fs::exists("basin_diag.h5")) << console;
  EXPECT_EQ(datasets_under("basin_diag.h5", "Simulation_diag"), kFlowDebugSets);
  EXPECT_EQ(times_of("basin_diag.h5", "Simulation_diag/Water_Elevation_Debug"),
            std::vector<double>{static_cast<double>(180.0f / 3600.0f)});
  // The levels come from the pressure as the failed solve left it (NaN where it spread),
  // the depths are the grid's, the inactive cell holds the null value.
  const std::vector<float> eta = step_of("basin_diag.h5", "Simulation_diag/Water_Elevation_Debug", 1, 24);
  const std::vector<float> pres = step_of("basin_diag.h5", "Simulation_diag/Pressure_Debug", 1, 24);
  const std::vector<float> depth = step_of("basin_diag.h5", "Simulation_diag/Depth_Debug", 1, 24);
  ASSERT_EQ(eta.size(), 24u);
  EXPECT_TRUE(std::isnan(pres[6]));
  for (std::size_t i = 0; i < 23; ++i) {
    EXPECT_EQ(depth[i], static_cast<float>(1 + (i + 1) % 5)) << i;
    if (std::isnan(pres[i])) {
      EXPECT_TRUE(std::isnan(eta[i])) << i;
    } else {
      EXPECT_FLOAT_EQ(eta[i], pres[i] * (1.0f / 9.806f)) << i;
    }
  }
  EXPECT_EQ(eta[23], -999.0f);
  EXPECT_EQ(dat_files(), (std::set<std::string>{"eta", "vel"}));
}

namespace {

// The seiche of the basin on a fixed step with the extra `cards`, the eddy viscosity
// spoilt (NaN) from the end of the first iteration of the third step on: the run's status.
int run_viscosity_spoilt_in_step_3(const std::string& cards, std::string& console) {
  write_seiche_start(basin_grid(true));
  return run_cards(std::string(kSuperCards) + "VARIABLE_TIMESTEP OFF\nTURBULENCE_MODEL CONSTANT\n" + cards +
                       "INITIAL_CONDITION_FILE seiche_start.h5\n",
                   console, [](Model& m) {
                     if (m.hydro.time.ntime == 3) m.hydro.set.visc_constant = std::numeric_limits<real>::quiet_NaN();
                   });
}

}  // namespace

// A solve that fails in a later iteration of a fixed step (the eddy viscosity spoilt from
// the end of the first iteration on) leaves the velocity gradients of the last iteration
// done, not the previous step's. The checks of the assembled system leave a snapshot of
// those velocities before the solve spoils them; on this Cartesian grid without a limiter
// both snapshots hold the central differences of its currents.
TEST(DebugDump, FailedSolveInALaterIterationDumpsTheGradientsOfItsIteration) {
  ScopedTempDir tmp;
  std::string console;
  ASSERT_NE(run_viscosity_spoilt_in_step_3("DEBUG_MODE ON\n", console), 0);
  EXPECT_NE(console.find("Model is divergent"), std::string::npos) << console;
  EXPECT_NE(console.find("ERROR in solving the U-momentum equation\nFlow Iteration: 2\n"), std::string::npos);
  const auto vels = testsupport::steps_of("basin_diag.h5", "Simulation_diag/Current_Velocity_Debug", 24, true);
  const auto duxs = testsupport::steps_of("basin_diag.h5", "Simulation_diag/dux_Debug", 24, false);
  const auto dvys = testsupport::steps_of("basin_diag.h5", "Simulation_diag/dvy_Debug", 24, false);
  ASSERT_EQ(vels.size(), 2u);
  ASSERT_EQ(duxs.size(), 2u);
  ASSERT_EQ(dvys.size(), 2u);
  const std::vector<float>& vel = vels.front();
  for (std::size_t k = 0; k < 2; ++k)
    // Cells of columns 2 to 5 in rows 2 and 3 of the 6 x 4 grid of 100 m cells (0-based c).
    for (int row = 1; row <= 2; ++row)
      for (int col = 1; col <= 4; ++col) {
        const int c = row * 6 + col;
        SCOPED_TRACE(::testing::Message() << "snapshot " << k << " cell " << c + 1);
        const double du = (static_cast<double>(vel[2 * (c + 1)]) - vel[2 * (c - 1)]) / 200.0;
        const double dv = (static_cast<double>(vel[2 * (c + 6) + 1]) - vel[2 * (c - 6) + 1]) / 200.0;
        ASSERT_TRUE(std::isfinite(du) && std::isfinite(dv));
        EXPECT_NEAR(duxs[k][c], du, 1e-4 * std::fabs(du) + 1e-9);
        EXPECT_NEAR(dvys[k][c], dv, 1e-4 * std::fabs(dv) + 1e-9);
      }
}

// The same without debug mode, where the velocities of each iteration are kept and the
// gradients formed from them only when a solve fails: a solver that reports divergence in
// the second iteration of a fixed step (the eddy viscosity spoilt from the end of the first
// on) leaves the gradients of the first iteration's velocities. The failed U solve spoils
// the U velocities of the snapshot; its V velocities are still the first iteration's, and
// on this Cartesian grid without a limiter their gradients are their central differences.
TEST(DebugDump, FailedSolveWithoutDebugModeDumpsTheGradientsOfTheIterationBefore) {
  ScopedTempDir tmp;
  std::string console;
  ASSERT_NE(run_viscosity_spoilt_in_step_3("MATRIX_SOLVER SIP\n", console), 0);
  EXPECT_NE(console.find("Model is divergent"), std::string::npos) << console;
  EXPECT_EQ(console.find("GMRES is used instead"), std::string::npos) << console;
  // The failing iteration's progress line, the first of the third step.
  EXPECT_NE(console.find("time= 1.80000E+02\n Flow: iter    p_res          U_res          V_res\n        2  "),
            std::string::npos)
      << console;
  const auto vels = testsupport::steps_of("basin_diag.h5", "Simulation_diag/Current_Velocity_Debug", 24, true);
  const auto duxs = testsupport::steps_of("basin_diag.h5", "Simulation_diag/dux_Debug", 24, false);
  const auto duys = testsupport::steps_of("basin_diag.h5", "Simulation_diag/duy_Debug", 24, false);
  const auto dvxs = testsupport::steps_of("basin_diag.h5", "Simulation_diag/dvx_Debug", 24, false);
  const auto dvys = testsupport::steps_of("basin_diag.h5", "Simulation_diag/dvy_Debug", 24, false);
  ASSERT_EQ(vels.size(), 1u);
  ASSERT_EQ(duxs.size(), 1u);
  ASSERT_EQ(duys.size(), 1u);
  ASSERT_EQ(dvxs.size(), 1u);
  ASSERT_EQ(dvys.size(), 1u);
  const std::vector<float>& vel = vels.front();
  bool u_spoilt = false;
  for (int row = 1; row <= 2; ++row)
    for (int col = 1; col <= 4; ++col) {
      const int c = row * 6 + col;
      SCOPED_TRACE(::testing::Message() << "cell " << c + 1);
      u_spoilt = u_spoilt || !std::isfinite(vel[2 * c]);
      const double dx = (static_cast<double>(vel[2 * (c + 1) + 1]) - vel[2 * (c - 1) + 1]) / 200.0;
      const double dy = (static_cast<double>(vel[2 * (c + 6) + 1]) - vel[2 * (c - 6) + 1]) / 200.0;
      ASSERT_TRUE(std::isfinite(dx) && std::isfinite(dy));
      EXPECT_NEAR(dvxs[0][c], dx, 1e-4 * std::fabs(dx) + 1e-9);
      EXPECT_NEAR(dvys[0][c], dy, 1e-4 * std::fabs(dy) + 1e-9);
      EXPECT_TRUE(std::isfinite(duxs[0][c]) && std::isfinite(duys[0][c]));
    }
  // The gradients did not come from the velocities the snapshot shows.
  EXPECT_TRUE(u_spoilt);
}

// On a triangle mesh with super files the snapshot also goes into ASCII datasets, the
// regular ones extended by the debug step.
TEST(DebugDump, PolygonGridAddsTheAsciiCopies) {
  ScopedTempDir tmp;
  write_file("tri.2dm", testsupport::tri_block_2dm(3, 100.0, 5.0));
  std::string console;
  ASSERT_NE(run_cards(std::string(kSuperCards) + "VARIABLE_TIMESTEP OFF\nDEBUG_MODE ON\n", console, poison_at(2),
                      "tri.2dm"),
            0);
  ASSERT_TRUE(fs::exists("basin_diag.h5")) << console;
  EXPECT_EQ(dat_files(), (std::set<std::string>{"eta", "vel", "rsp", "rsu", "rsv", "pres", "dpx", "dpy", "pp", "depth",
                                                "tdepth", "vis"}));
  EXPECT_EQ(ascii_steps("basin_tdepth.dat").head[6], "NAME \"Total_Depth_Debug\"");
  EXPECT_EQ(ascii_steps("basin_depth.dat").head[6], "NAME \"Depth_Debug\"");
  // The regular velocity steps at 0 and 1 min, then the debug step at 2 min.
  // The debug checks and the failed solve each take one.
  const AsciiSteps vel = ascii_steps("basin_vel.dat");
  ASSERT_GE(vel.times.size(), 3u) << console;
  EXPECT_NEAR(vel.times[0], 0.0, 1e-9);
  EXPECT_NEAR(vel.times[1], 1.0 / 60.0, 1e-4);
  EXPECT_NEAR(vel.times.back(), 2.0 / 60.0, 1e-4);
  EXPECT_EQ(vel.times.size(), times_of("basin_diag.h5", "Simulation_diag/Depth_Debug").size() + 2);
  EXPECT_EQ(vel.head[6], "NAME \"Current_Velocity\"");
}

// The datasets a snapshot holds by the run's switches, on a model set up by hand; two
// snapshots at one time both stay.
TEST(DebugDump, DatasetsByConditions) {
  struct Case {
    const char* name;
    std::function<void(Model&)> set;
    std::set<std::string> extra;
  };
  const std::set<std::string> sed_sets = {"Concentration_Debug", "Capacity_Debug", "Total_Sediment_Transport_Debug",
                                          "alphat_Debug", "Beta_t_Debug", "Beta_s_Debug"};
  auto with = [](std::set<std::string> a, std::initializer_list<std::string> b) {
    a.insert(b);
    return a;
  };
  auto without = [](std::set<std::string> a, const std::string& b) {
    a.erase(b);
    return a;
  };
  const std::vector<Case> cases = {
      {"flow only", [](Model&) {}, {}},
      {"one grain size", [](Model& m) { m.sed.sedtrans = true; }, sed_sets},
      {"Exner, lengths of method 5",
       [](Model& m) {
         m.sed.sedtrans = true;
         m.sed.sed_formulation = SedFormulation::exner;
         m.sed.adapt_method_total = AdaptTotal::max_bed_susp_length;
       },
       with(without(sed_sets, "Capacity_Debug"), {"vLsus_Debug", "vLtot_Debug"})},
      {"size classes from D16, D50, D84",
       [](Model& m) {
         m.sed.sedtrans = true;
         m.sed.singlesize = false;
         m.sed.bed_layer.assign(1);
         m.sed.bed_layer[1].comp_mode = LayerComposition::d16_d50_d84;
       },
       with(sed_sets, {"D50", "D16", "D84"})},
      {"size classes otherwise",
       [](Model& m) {
         m.sed.sedtrans = true;
         m.sed.singlesize = false;
         m.sed.bed_layer.assign(1);
         m.sed.bed_layer[1].comp_mode = LayerComposition::d50_sigma;
       },
       with(sed_sets, {"D50", "D35", "D90"})},
      {"steering",
       [](Model& m) { m.steer.steer_on = true; },
       {"Wave_Height_Debug", "Wave_Period_Debug", "Wave_Height_Vec", "Wave_Rad_Stress_Debug",
        "Wave_Rad_Str_Mag_Debug"}},
      {"constant wind",
       [](Model& m) {
         m.met.set.wind_curve_on = true;
         m.met.set.wind_stress_const[0] = 2.5e-4f;
       },
       {"Wind_Stress_Debug"}},
      {"wind field", [](Model& m) { m.met.set.wind_field_on = true; }, {"Wind_Stress_Debug"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    testsupport::ConsoleModel io;
    Model& m = io.m;
    write_file("basin.cart", basin_grid(true));
    m.grid.grid_file = (fs::current_path() / "basin.cart").string();
    grid_read(m.diag, m.grid, m.run, m.out);
    out_default(m);
    m.out.diag_xmdf_file = (fs::current_path() / "basin_diag.h5").string();
    m.out.global_super_files = true;  // a Cartesian grid writes no ASCII copies regardless
    const int n = m.grid.ncells_total;
    FlowState& f = m.hydro.flow;
    f.iwet.assign(n, 1);
    f.p.assign(n, m.hydro.set.grav);
    f.eta.assign(n, 0.25f);
    c.set(m);
    m.hydro.time.time_hrs = 1.5f;
    debug_dump(m);
    debug_dump(m);
    std::set<std::string> want = kFlowDebugSets;
    want.insert(c.extra.begin(), c.extra.end());
    EXPECT_EQ(datasets_under("basin_diag.h5", "Simulation_diag"), want);
    EXPECT_EQ(times_of("basin_diag.h5", "Simulation_diag/Depth_Debug"), (std::vector<double>{1.5, 1.5}));
    // The snapshot's levels come from the pressure; the model's own eta is untouched.
    EXPECT_EQ(step_of("basin_diag.h5", "Simulation_diag/Water_Elevation_Debug", 2, 24)[0],
              m.hydro.set.grav * m.hydro.set.gravinv);
    for (int i = 1; i <= n; ++i) ASSERT_EQ(f.eta[i], 0.25f) << i;
    EXPECT_TRUE(dat_files().empty());
    if (m.met.set.wind_curve_on) {
      XfFileGuard fg;
      xid st = 0, gid = -1;
      ASSERT_GE(xf_open_file("basin_diag.h5", true, fg.id, st), 0);
      ASSERT_GE(xf_open_group(fg.id, "Simulation_diag/Wind_Stress_Debug", gid, st), 0);
      std::vector<float> v(48);
      xf_read_vector_step_float(gid, 1, 24, 2, v, st);
      xf_close_group(gid, st);
      EXPECT_EQ(v[0], 2.5e-4f);
      EXPECT_EQ(v[1], 0.0f);
    }
  }
}

namespace {

// Every step of the level and current datasets of a run folder.
std::vector<std::vector<float>> all_steps(const std::string& file, const std::string& path, int nv) {
  std::vector<std::vector<float>> r;
  XfFileGuard fg;
  xid st = 0, gid = -1;
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return r;
  int nt = 0;
  xf_dataset_num_times(gid, nt, st);
  for (int k = 1; k <= nt; ++k) {
    std::vector<float> v(static_cast<std::size_t>(24 * nv));
    if (nv == 2)
      xf_read_vector_step_float(gid, k, 24, 2, v, st);
    else
      xf_read_scalar_step_float(gid, k, 24, v, st);
    r.push_back(v);
  }
  xf_close_group(gid, st);
  return r;
}

}  // namespace

// The solution is bit-identical with every text output and debug snapshots on and with
// them off, also across a step recomputed with half the time step.
TEST(SuperFiles, SolutionUnchangedByTheTextOutputs) {
  ScopedTempDir tmp;
  const fs::path top = fs::current_path();
  const std::string base = "DURATION_RUN 0.25 hrs\nTIME_LIST_1 1 0 1 0.0166666667\n"
                           "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\nINITIAL_CONDITION_FILE seiche_start.h5\n";
  const std::string text_outputs =
      "GLOBAL_SUPER_FILES ON\nPRESSURE_OUTPUT ON\nWATER_LEVEL_GRADIENT_OUTPUT ON\nVELOCITY_GRADIENT_OUTPUT ON\n"
      "ELEV_OBS_CELLS_BEGIN\n2\n9\n17\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 60\n"
      "FLOW_OBS_CELLS_BEGIN\n2\n9\n17\nFLOW_OBS_CELLS_END\n"
      "SAVE_POINT_BEGIN\nNAME Gauge1\nCOORDINATES 240.0 160.0\nGROUPS HYDRO\nSAVE_POINT_END\n"
      "HYDRO_OUTPUT_INTERVAL 1 min\n";
  std::string console_on, console_off;
  for (const char* d : {"on", "off"}) {
    fs::create_directories(top / d);
    fs::current_path(top / d);
    write_seiche_start(basin_grid(true));
    const bool on = std::string(d) == "on";
    // Step 5 fails once (its previous level is sound) and is recomputed with half the step;
    // the "on" run also takes snapshots after time 0 that nothing else asked for.
    auto before = [on](Model& m) {
      if (on && (m.hydro.time.ntime == 4 || m.hydro.time.ntime == 5)) debug_dump(m);
      if (m.hydro.time.ntime == 5 && m.hydro.time.dt_reduction_level == 0)
        m.hydro.flow.p[7] = std::numeric_limits<real>::quiet_NaN();
    };
    std::string& console = on ? console_on : console_off;
    ASSERT_EQ(run_cards(base + (on ? text_outputs : ""), console, before), 0) << console;
    EXPECT_NE(console.find("Time Step Reduced. Recalculating ..."), std::string::npos);
  }
  fs::current_path(top);
  EXPECT_TRUE(fs::exists("on/basin_eta.dat"));
  EXPECT_TRUE(fs::exists("on/basin_diag.h5"));
  // The two asked for, and the diverging attempt's own.
  EXPECT_EQ(times_of("on/basin_diag.h5", "Simulation_diag/Depth_Debug").size(), 3u);
  EXPECT_EQ(times_of("off/basin_diag.h5", "Simulation_diag/Depth_Debug").size(), 1u);
  const auto eta_on = all_steps("on/basin_wse.h5", "Simulation/Water_Elevation", 1);
  ASSERT_EQ(eta_on.size(), 16u);
  EXPECT_EQ(eta_on, all_steps("off/basin_wse.h5", "Simulation/Water_Elevation", 1));
  EXPECT_EQ(all_steps("on/basin_vel.h5", "Simulation/Current_Velocity", 2),
            all_steps("off/basin_vel.h5", "Simulation/Current_Velocity", 2));
  EXPECT_EQ(times_of("on/basin_wse.h5", "Simulation/Water_Elevation"),
            times_of("off/basin_wse.h5", "Simulation/Water_Elevation"));
  // The text series hold one row per minute, none for the half step taken on the way to
  // 5 min, and their values are those of the model-data file.
  const std::vector<std::string> obs = lines_of("on/basin_eta.txt");
  const std::vector<std::string> sp = sp_rows("on/basin_eta.sp");
  ASSERT_EQ(obs.size(), 1 + eta_on.size());
  ASSERT_EQ(sp.size(), eta_on.size() - 1);  // none at the hot start's time
  EXPECT_EQ(lines_of("on/basin_eta.sp").back(), "SCALAR_TS_END");
  for (std::size_t k = 0; k < eta_on.size(); ++k) {
    SCOPED_TRACE(k);
    const float t = static_cast<float>(static_cast<double>(k) / 60.0);
    std::string row = " " + ftext::F(t, 10, 4);
    for (int c : {2, 9, 17}) row += " " + ftext::ES(eta_on[k][static_cast<std::size_t>(c - 1)], 11, 4);
    EXPECT_EQ(obs[k + 1], row);
    if (k > 0) { EXPECT_EQ(sp[k - 1], " " + ftext::ES(t, 11, 4) + " " + ftext::ES(eta_on[k][8], 11, 4)); }
  }
}
