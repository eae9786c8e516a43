// Hot-start files: the due times of the writings, the datasets a file holds, the atomic
// replacement of the previous file, and card-file runs that write and continue from one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "spatial/transfer.h"
#include "output_test_util.h"
#include "test_files.h"
#include "xmdf/xf.h"
#include "cart_grid_text.h"
#include "console_model.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::outtest;

namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

using qel::testsupport::steps_of;
using qel::testsupport::times_of;

}  // namespace

// The times at which the writings fall, stepping the clock as the driver does.
TEST(HotStart, DueTimes) {
  struct Case {
    const char* what;
    double dt;            // s
    double duration;      // h
    double interval;      // h, < 0: no interval card
    double at;            // h, < 0: no time card
    double start;         // h: the run's start (a hot start's time)
    double halve_at;      // h: the step is halved from this time on (< 0 never)
    int nwritten;         // writings expected
    std::vector<double> first;  // the first writing times expected (h)
    bool warns;
  };
  const std::vector<Case> cases = {
      {"0.1 h, 30 s", 30, 48, 0.1, -1, 0, -1, 480, {0.1, 0.2, 0.3}, false},
      {"0.1 h, 36 s", 36, 48, 0.1, -1, 0, -1, 480, {0.1, 0.2, 0.3}, false},
      {"0.1 h, 60 s", 60, 48, 0.1, -1, 0, -1, 480, {0.1, 0.2, 0.3}, false},
      {"0.25 h", 60, 4, 0.25, -1, 0, -1, 16, {0.25, 0.5, 0.75}, false},
      {"0.5 h", 60, 4, 0.5, -1, 0, -1, 8, {0.5, 1.0, 1.5}, false},
      {"1 h, 600 s", 600, 4, 1.0, -1, 0, -1, 4, {1, 2, 3, 4}, false},
      {"1.05 h with 600 s steps", 600, 2, -1, 1.05, 0, -1, 1, {1.0}, false},
      {"step halved at 0.97 h", 60, 1.5, 1.0, -1, 0, 0.97, 1, {1.0}, false},
      {"interval 0", 60, 2, 0.0, -1, 0, -1, 0, {}, true},
      {"time after the end", 60, 2, -1, 3.0, 0, -1, 0, {}, true},
      {"time and interval", 60, 2, 0.5, 1.2, 0, -1, 5, {0.5, 1.0, 1.2, 1.5, 2.0}, false},
      {"time on an interval target", 60, 2, 0.5, 1.0, 0, -1, 4, {0.5, 1.0, 1.5, 2.0}, false},
      {"hot start at 2 h", 60, 4, 0.5, 2.0, 2.0, -1, 4, {2.5, 3.0, 3.5, 4.0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ConsoleModel con;
    Model& m = con.m;
    OutRecord& o = m.out;
    o.hotstart_out = true;
    o.hotstart_recurring = c.interval >= 0;
    o.hotstart_interval = static_cast<real>(c.interval);
    o.hotstart_at_time = c.at >= 0;
    o.hotstart_time = static_cast<real>(c.at);
    HydroTime& t = m.hydro.time;
    t.duration_hrs = static_cast<real>(c.duration);
    t.duration_s = 3600.0f * t.duration_hrs;
    t.time_d = 3600.0 * c.start;
    t.time = static_cast<real>(t.time_d);
    t.time_hrs = static_cast<real>(c.start);
    t.dt = static_cast<real>(c.dt);
    hotstart_init(m);
    EXPECT_EQ(con.out.str().find("WARNING") != std::string::npos, c.warns) << con.out.str();
    std::vector<double> written;
    while (t.time < t.duration_s) {
      if (c.halve_at >= 0 && t.time_hrs >= c.halve_at) t.dt = static_cast<real>(c.dt / 2);
      t.time_d += t.dt;
      t.time = static_cast<real>(t.time_d);
      t.time_hrs = static_cast<real>(t.time_d / 3600.0);
      if (hotstart_take_due(m)) written.push_back(t.time_hrs);
    }
    EXPECT_EQ(static_cast<int>(written.size()), c.nwritten);
    for (std::size_t i = 0; i < c.first.size() && i < written.size(); ++i)
      EXPECT_NEAR(written[i], c.first[i], 1e-5) << "writing " << i + 1;
  }
}

namespace {

// Two active cells in a row (cell 2 dry) and an inactive third, 10 m squares.
struct HotCase : testsupport::ConsoleModel {
  ScopedTempDir dir;
  std::vector<std::string> order;  // the datasets in the order written
  HotCase() {
    m.run.flow_path = dir.path().string() + "/";
    m.run.project_name = "hot";
    m.grid.grid_file = dir.path().string() + "/hot.cart";
    std::ofstream(m.grid.grid_file) << testsupport::listed_grid_text({10, 10, 10}, {10}, {1, 2, 3}, {1, 1, 0});
    grid_read(m.diag, m.grid, m.run, m.out);
    interp_coef_init(m.grid, m.interp);
    out_default(m);
    hotstart_default(m);
    m.out.hotstart_file = file();
    const int n = m.grid.ncells_total;
    FlowState& f = m.hydro.flow;
    f.iwet.assign(n, 1);
    f.iwet[2] = 0;
    for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.p}) a->assign(n, 0.0f);
    for (int i = 1; i <= n; ++i) {
      f.eta[i] = 0.1f * i;
      f.p[i] = 9.81f * f.eta[i];
      f.u[i] = 1.0f * i;
      f.v[i] = 2.0f * i;
    }
    m.out.hotstart_dataset_hook = [this](int, const std::string& name) { order.push_back(name); };
  }
  std::string file() const { return dir.path().string() + "/Hot_Start.h5"; }
  // Sediment with `ns` classes and `nl` layers, every field allocated with distinct values.
  void sediment(int ns, int nl) {
    SedRecord& s = m.sed;
    const int n = m.grid.ncells_total;
    s.sedtrans = true;
    s.nsed = ns;
    s.singlesize = ns == 1;
    s.nlay = nl;
    s.Ctk.assign(n, ns, 0.0f);
    s.db.assign(n, nl, 0.0f);
    s.pbk.assign(n, ns, nl, 0.0f);
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= ns; ++k) s.Ctk(i, k) = 0.01f * k + i;
      for (int j = 1; j <= nl; ++j) {
        s.db(i, j) = 0.5f * j;
        for (int k = 1; k <= ns; ++k) s.pbk(i, k, j) = 0.1f * k + 0.01f * j;
      }
    }
  }
};

// Whether the folder of cell values of the hot-start file `file` holds the number or list
// `name`.
bool cells_property(const std::string& file, const std::string& name) {
  XfFileGuard f;
  xid st = 0, g = -1, props = -1;
  bool exists = false;
  if (xf_open_file(file, true, f.id, st) < 0) return false;
  if (xf_open_group(f.id, "Datasets/Cells", g, st) >= 0 && g >= 0) {
    if (xf_open_property_group(g, props, st) >= 0 && props >= 0) {
      xf_property_exists(props, name, exists, st);
      xf_close_group(props, st);
    }
    xf_close_group(g, st);
  }
  return exists;
}

}  // namespace

TEST(HotStart, DatasetsInTheirOrder) {
  struct Case {
    const char* what;
    std::function<void(HotCase&)> set;
    std::vector<std::string> names;  // the state a viewer reads, in its order
    std::vector<std::string> more;   // of what follows for a continued run, in its order
  };
  const std::vector<std::string> flow = {"Water_Pressure", "Water_Elevation", "Current_Velocity"};
  auto plus = [&](std::vector<std::string> more) {
    std::vector<std::string> r = flow;
    r.insert(r.end(), more.begin(), more.end());
    return r;
  };
  std::vector<std::string> ten_layers = plus({"Depth", "Concentration_01", "Concentration_02"});
  for (int j = 1; j <= 10; ++j)
    for (const char* name : {"Thickness", "Fraction_01", "Fraction_02"})
      ten_layers.push_back(name + std::string(" (") + std::to_string(j) + ")");
  const std::vector<Case> cases = {
      {"flow only", [](HotCase&) {}, flow, {}},
      {"one size class", [](HotCase& h) { h.sediment(1, 1); }, plus({"Depth", "Concentration"}), {}},
      {"3 classes, 2 layers", [](HotCase& h) { h.sediment(3, 2); },
       plus({"Depth", "Concentration_01", "Concentration_02", "Concentration_03", "Thickness (1)", "Fraction_01 (1)",
             "Fraction_02 (1)", "Fraction_03 (1)", "Thickness (2)", "Fraction_01 (2)", "Fraction_02 (2)",
             "Fraction_03 (2)"}),
       {}},
      {"10 layers", [](HotCase& h) { h.sediment(2, 10); }, ten_layers, {}},
      {"salinity",
       [](HotCase& h) {
         h.m.sal.calc_salinity = true;
         h.m.sal.sal.assign(h.m.grid.ncells_total, 30.0f);
       },
       plus({"Salinity"}),
       {}},
      {"a running model: the continuation after the state",
       [](HotCase& h) {
         FlowState& f = h.m.hydro.flow;
         const int n = h.m.grid.ncells_total;
         for (CellField<real>* a : {&f.p1, &f.h1, &f.u1, &f.v1}) a->assign(n, 0.5f);
         f.flux.assign(n, h.m.grid.nmaxfaces, 0.25f);
         h.m.hydro.time.dt = 30.0f;
         h.m.sal.calc_salinity = true;
         h.m.sal.sal.assign(n, 30.0f);
         h.m.sal.sal1.assign(n, 29.0f);
       },
       plus({"Salinity"}),
       {"Simulation_Time", "Flux1", "Flux2", "Flux3", "Flux4", "Water_Pressure_Previous", "Total_Water_Depth_Previous",
        "Current_Velocity_Previous", "Time_Step", "Salinity_Previous"}},
      {"a running sediment model with two classes",
       [](HotCase& h) {
         h.sediment(2, 1);
         SedRecord& s = h.m.sed;
         FlowState& f = h.m.hydro.flow;
         const int n = h.m.grid.ncells_total;
         for (CellField<real>* a : {&f.p1, &f.h1, &f.u1, &f.v1}) a->assign(n, 0.5f);
         s.btk_method = BtkMethod::exponential;
         for (Array2<real>* a : {&s.Ctk1, &s.btk, &s.btk1, &s.Ctkstar}) a->assign(n, 2, 0.3f);
         for (CellField<real>* a : {&s.qtx, &s.qty, &s.rs}) a->assign(n, 0.1f);
         s.zb_rem.assign(n, 1e-8);
       },
       plus({"Depth", "Concentration_01", "Concentration_02", "Thickness (1)", "Fraction_01 (1)", "Fraction_02 (1)"}),
       {"Water_Pressure_Previous", "Total_Water_Depth_Previous", "Current_Velocity_Previous", "Time_Step",
        "Concentration_01_Previous", "Concentration_02_Previous", "Correction_Factor_01", "Correction_Factor_02",
        "Correction_Factor_01_Previous", "Correction_Factor_02_Previous", "Capacity_01", "Capacity_02",
        "Total_Sediment_Transport", "Fraction_Suspended", "Bed_Remainder"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HotCase h;
    c.set(h);
    hotstart_write_file(h.m, 1.5f);
    // The state stands first, at the grid's locations and as the cells' own values.
    if (!c.names.empty()) {
      ASSERT_GE(h.order.size(), c.names.size());
      EXPECT_EQ(std::vector<std::string>(h.order.begin(), h.order.begin() + c.names.size()), c.names);
      for (const std::string& name : c.names) {
        EXPECT_EQ(times_of(h.file(), "Datasets/" + name), std::vector<double>{1.5}) << name;
        EXPECT_EQ(times_of(h.file(), "Datasets/Cells/" + name), std::vector<double>{1.5}) << name;
      }
    }
    // What follows, a continued run's alone, stands as cell values or as numbers and lists
    // of the folder of cell values; the names expected come in their order.
    std::size_t next = 0;
    for (std::size_t j = c.names.size(); j < h.order.size(); ++j) {
      const std::string& name = h.order[j];
      EXPECT_TRUE(times_of(h.file(), "Datasets/Cells/" + name) == std::vector<double>{1.5} ||
                  cells_property(h.file(), name))
          << name;
      EXPECT_TRUE(times_of(h.file(), "Datasets/" + name).empty()) << name;
      if (next < c.more.size() && name == c.more[next]) ++next;
    }
    EXPECT_EQ(next, c.more.size()) << (next < c.more.size() ? c.more[next] : "");
    // Dry cells keep their values; the inactive cell holds -999.
    EXPECT_EQ(step_of(h.file(), "Datasets/Water_Elevation", 1, 3), (std::vector<float>{0.1f, 0.2f, -999.0f}));
    if (h.m.sed.sedtrans) {
      EXPECT_EQ(step_of(h.file(), "Datasets/Depth", 1, 3), (std::vector<float>{1.0f, 2.0f, -999.0f}));
    }
  }
}

TEST(HotStart, TooManyClassesOrLayersStop) {
  for (auto [ns, nl] : {std::pair{100, 1}, std::pair{2, 100}}) {
    HotCase h;
    h.m.out.hotstart_out = h.m.out.hotstart_recurring = true;
    h.m.out.hotstart_interval = 1.0f;
    h.m.sed.sedtrans = true;
    h.m.sed.nsed = ns;
    h.m.sed.nlay = nl;
    EXPECT_THROW(hotstart_init(h.m), RunStop);
    EXPECT_NE(h.out.str().find("At most 99"), std::string::npos) << h.out.str();
  }
}

TEST(HotStart, FailedWritingKeepsThePreviousFile) {
  HotCase h;
  hotstart_write_file(h.m, 1.0f);
  ASSERT_EQ(times_of(h.file(), "Datasets/Water_Elevation"), std::vector<double>{1.0});
  // The next writing fails after its second dataset, as a full disk would stop it.
  h.m.hydro.flow.eta[1] = 5.0f;
  h.m.out.hotstart_dataset_hook = [&](int n, const std::string&) {
    if (n == 2) diag_print_error(h.m.diag, {"Could not create scalar dataset: ", "Datasets/Water_Elevation"});
  };
  EXPECT_THROW(hotstart_write_file(h.m, 2.0f), RunStop);
  EXPECT_NE(h.out.str().find("ERROR: Could not create scalar dataset:\nDatasets/Water_Elevation\n"), std::string::npos) << h.out.str();
  EXPECT_FALSE(fs::exists(h.file() + ".tmp"));
  EXPECT_EQ(times_of(h.file(), "Datasets/Water_Pressure"), std::vector<double>{1.0});
  EXPECT_EQ(times_of(h.file(), "Datasets/Water_Elevation"), std::vector<double>{1.0});
  EXPECT_EQ(times_of(h.file(), "Datasets/Current_Velocity"), std::vector<double>{1.0});
  EXPECT_EQ(step_of(h.file(), "Datasets/Water_Elevation", 1, 1), std::vector<float>{0.1f});
  // A stale temporary file of a failed run is replaced, and each writing replaces the
  // whole file: nothing of the writing before survives.
  write_file(h.file() + ".tmp", "not a model-data file");
  h.m.out.hotstart_dataset_hook = nullptr;
  hotstart_write_file(h.m, 3.0f);
  EXPECT_FALSE(fs::exists(h.file() + ".tmp"));
  EXPECT_EQ(times_of(h.file(), "Datasets/Water_Elevation"), std::vector<double>{3.0});
  EXPECT_EQ(step_of(h.file(), "Datasets/Water_Elevation", 1, 1), std::vector<float>{5.0f});
}

namespace {

// Runs the program on `cards` (as basin.qlcards in the working folder); returns the
// console text and the exit status.
std::pair<int, std::string> run_basin(const std::string& cards) {
  write_file("basin.cart", basin_grid(false));
  write_file("basin.qlcards", "QEL_VERSION 4.10\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\n" + cards + "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  const int status = run.run_program({(fs::current_path() / "basin.qlcards").string()});
  return {status, run.out.str()};
}

}  // namespace

namespace {

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(HotStart, CardRunWritesAtItsTargets) {
  ScopedTempDir tmp;
  const auto [status, console] = run_basin("DURATION_RUN 2 hrs\nHOT_START_INTERVAL 0.5\nHOT_START_TIME 1.2\n");
  ASSERT_EQ(status, 0) << console;
  EXPECT_EQ(count(console, "Writing Hotstart File at: "), 5) << console;
  for (const char* t : {"0.500000000", "1.00000000", "1.20000005", "1.50000000", "2.00000000"})
    EXPECT_NE(console.find("\nWriting Hotstart File at: " + ftext::list_field(std::stof(t)) + " hrs"), std::string::npos)
        << t << "\n" << console;
  const std::string file = (fs::current_path() / "Hot_Start.h5").string();
  const std::string dump = h5dump("-H", file);
  for (const char* path : {"Datasets/Water_Pressure", "Datasets/Water_Elevation", "Datasets/Current_Velocity"})
    EXPECT_EQ(times_of(file, path), std::vector<double>{2.0}) << path << "\n" << dump;
  // Only the last writing's datasets: one group of each name at the grid's locations and
  // one of the cells' own values.
  EXPECT_EQ(count(dump, "GROUP \"Water_Pressure\""), 2) << dump;
  EXPECT_EQ(count(dump, "GROUP \"Water_Elevation\""), 2) << dump;
  EXPECT_EQ(count(dump, "GROUP \"Water_Pressure_Previous\""), 1) << dump;
  EXPECT_EQ(times_of(file, "Datasets/Cells/Water_Pressure"), std::vector<double>{2.0});
  EXPECT_EQ(times_of(file, "Datasets/Cells/Water_Pressure_Previous"), std::vector<double>{2.0});
  EXPECT_FALSE(fs::exists(file + ".tmp"));
}

TEST(HotStart, ColdStartRemovesTheOldFileButNeverAnInput) {
  ScopedTempDir tmp;
  write_file("Hot_Start.h5", "an earlier run's file");
  // No target is reached: the earlier file must not survive the run.
  const auto [status, console] = run_basin("DURATION_RUN 0.1 hrs\nHOT_START_TIME 1.0\n");
  ASSERT_EQ(status, 0) << console;
  EXPECT_FALSE(fs::exists("Hot_Start.h5"));
  // A hot-start file that the cards name as an input of the run is never deleted: the run
  // stops instead.
  testsupport::ConsoleModel io;
  Model& m = io.m;
  m.out.coldstart = m.out.hotstart_out = true;
  m.out.hotstart_file = (fs::current_path() / "basin.cart").string();
  m.run.input_files = {"basin.cart"};
  EXPECT_THROW(hotstart_remove_old(m), RunStop);
  EXPECT_NE(io.out.str().find("Could not access output file " + m.out.hotstart_file), std::string::npos) << io.out.str();
  EXPECT_TRUE(fs::exists("basin.cart"));
  // The same from the cards: a hot-start file named like the grid file stops the cold start
  // with the grid intact.
  const std::string grid_before = read_text("basin.cart");
  const auto [status2, console2] = run_basin("DURATION_RUN 0.1 hrs\nHOT_START_FILE basin.cart\nHOT_START_TIME 1.0\n");
  EXPECT_NE(status2, 0) << console2;
  EXPECT_NE(console2.find("Could not access output file "), std::string::npos) << console2;
  EXPECT_EQ(read_text("basin.cart"), grid_before);
}

namespace {

// The numbers of a text row.
std::vector<double> numbers(const std::string& line) {
  std::istringstream s(line);
  std::vector<double> v;
  double x = 0;
  while (s >> x) v.push_back(x);
  return v;
}

const char* const kSplitCards =
    "TIME_LIST_1 1 0 4 0.0166666667\n"
    "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "ELEV_OBS_CELLS_BEGIN\n2\n9\n17\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 60\n"
    "SAVE_POINT_BEGIN\nNAME Gauge1\nCOORDINATES 240.0 160.0\nGROUPS HYDRO\nSAVE_POINT_END\n"
    "HYDRO_OUTPUT_INTERVAL 1 min\n";

}  // namespace

// A run stopped at 2 h and continued from its hot-start file gives the continuous run's
// output: the same times, and levels and currents within the iteration tolerance.
TEST(HotStart, SplitRunEqualsTheContinuousOne) {
  ScopedTempDir tmp;
  const fs::path top = fs::current_path();
  for (const char* d : {"c", "a"}) {
    fs::create_directories(top / d);
    fs::current_path(top / d);
    write_seiche_start(basin_grid(false));
  }
  fs::current_path(top / "c");
  auto [sc, cc] = run_basin(std::string("DURATION_RUN 4 hrs\nINITIAL_CONDITION_FILE seiche_start.h5\n") + kSplitCards);
  ASSERT_EQ(sc, 0) << cc;
  fs::current_path(top / "a");
  auto [sa, ca] = run_basin(std::string("DURATION_RUN 2 hrs\nINITIAL_CONDITION_FILE seiche_start.h5\n"
                                        "HOT_START_TIME 2\n") + kSplitCards);
  ASSERT_EQ(sa, 0) << ca;
  // The hot-start file holds A's state at 2 h bit for bit.
  const std::string a_eta_last = "Simulation/Water_Elevation";
  const auto a_eta = steps_of("basin_wse.h5", a_eta_last, 24, false);
  const auto a_vel = steps_of("basin_vel.h5", "Simulation/Current_Velocity", 24, true);
  ASSERT_FALSE(a_eta.empty());
  EXPECT_EQ(steps_of("Hot_Start.h5", "Datasets/Water_Elevation", 24, false), std::vector<std::vector<float>>{a_eta.back()});
  EXPECT_EQ(steps_of("Hot_Start.h5", "Datasets/Current_Velocity", 24, true), std::vector<std::vector<float>>{a_vel.back()});
  // B continues in A's folder from the file it rewrites at 3 h.
  auto [sb, cb] = run_basin(std::string("DURATION_RUN 4 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"
                                        "HOT_START_TIME 3\n") + kSplitCards);
  ASSERT_EQ(sb, 0) << cb;
  EXPECT_EQ(times_of("Hot_Start.h5", "Datasets/Water_Elevation"), std::vector<double>{3.0});
  const std::string c = (top / "c").string() + "/";
  EXPECT_EQ(times_of("basin_wse.h5", "Simulation/Water_Elevation"), times_of(c + "basin_wse.h5", "Simulation/Water_Elevation"));
  EXPECT_EQ(times_of("basin_vel.h5", "Simulation/Current_Velocity"),
            times_of(c + "basin_vel.h5", "Simulation/Current_Velocity"));
  const auto b_eta = steps_of("basin_wse.h5", "Simulation/Water_Elevation", 24, false);
  const auto c_eta = steps_of(c + "basin_wse.h5", "Simulation/Water_Elevation", 24, false);
  const auto b_vel = steps_of("basin_vel.h5", "Simulation/Current_Velocity", 24, true);
  const auto c_vel = steps_of(c + "basin_vel.h5", "Simulation/Current_Velocity", 24, true);
  ASSERT_GE(c_eta.size(), 240u);
  ASSERT_EQ(b_eta.size(), c_eta.size());
  ASSERT_EQ(b_vel.size(), c_vel.size());
  double deta = 0, duv = 0, speed = 0;
  for (std::size_t k = 0; k < c_eta.size(); ++k)
    for (std::size_t i = 0; i < 24; ++i) deta = std::max(deta, std::fabs(double(b_eta[k][i]) - c_eta[k][i]));
  for (std::size_t k = 0; k < c_vel.size(); ++k)
    for (std::size_t i = 0; i < 48; ++i) {
      duv = std::max(duv, std::fabs(double(b_vel[k][i]) - c_vel[k][i]));
      speed = std::max(speed, std::fabs(double(c_vel[k][i])));
    }
  EXPECT_GT(speed, 1e-3);
  // Measured: 2.5e-10 m and 9.3e-10 m/s (1e-8 of the largest speed 0.09 m/s).
  EXPECT_LE(deta, 1e-6 * kAmplitude);
  EXPECT_LE(duv, 1e-6 * speed);
  std::cout << "split run: max level difference " << deta << " m, max current difference " << duv
            << " m/s (largest speed " << speed << " m/s)\n";
  // The observation-cell file: C's header and rows, each row once, B's after A's.
  const std::vector<std::string> b_obs = lines_of("basin_eta.txt");
  const std::vector<std::string> c_obs = lines_of(c + "basin_eta.txt");
  ASSERT_EQ(b_obs.size(), c_obs.size());
  EXPECT_EQ(b_obs[0], c_obs[0]);
  for (std::size_t i = 1; i < c_obs.size(); ++i) {
    const std::vector<double> vb = numbers(b_obs[i]), vc = numbers(c_obs[i]);
    ASSERT_EQ(vb.size(), vc.size()) << i;
    for (std::size_t j = 0; j < vb.size(); ++j) EXPECT_NEAR(vb[j], vc[j], 1e-3 * kAmplitude) << i;
  }
  // The save-point file: C's, one end line at its end, but for the creation date.
  const std::vector<std::string> b_sp = lines_of("basin_eta.sp");
  const std::vector<std::string> c_sp = lines_of(c + "basin_eta.sp");
  ASSERT_EQ(b_sp.size(), c_sp.size());
  EXPECT_EQ(std::count(b_sp.begin(), b_sp.end(), "SCALAR_TS_END"), 1);
  for (std::size_t i = 0; i < c_sp.size(); ++i) {
    if (c_sp[i].rfind("CREATION_DATE", 0) == 0) continue;
    if (c_sp[i].rfind(" ", 0) == 0 && c_sp[i].size() > 20 && c_sp[i][2] != ' ') {
      const std::vector<double> vb = numbers(b_sp[i]), vc = numbers(c_sp[i]);
      ASSERT_EQ(vb.size(), vc.size()) << i;
      for (std::size_t j = 0; j < vb.size(); ++j) EXPECT_NEAR(vb[j], vc[j], 1e-3 * kAmplitude) << i;
    } else {
      EXPECT_EQ(b_sp[i], c_sp[i]) << i;
    }
  }
}

namespace {

// The times in the zone titles of a Tecplot history file, in file order.
std::vector<double> zone_times(const std::string& file) {
  std::vector<double> t;
  for (const std::string& l : lines_of(file)) {
    const std::size_t p = l.find(" zone t=\"");
    if (p == 0) t.push_back(std::stod(l.substr(9)));
  }
  return t;
}

}  // namespace

// A continued run appends to the earlier run's Tecplot history, writes nothing at its start
// when that time was written already, and nothing at all when its list lies wholly before
// the restart.
TEST(HotStart, ContinuedRunAppendsAndSkipsWhatIsWritten) {
  ScopedTempDir tmp;
  const fs::path top = fs::current_path();
  fs::create_directories(top / "a");
  fs::current_path(top / "a");
  write_seiche_start(basin_grid(false));
  auto [sa, ca] = run_basin("DURATION_RUN 1 hrs\nINITIAL_CONDITION_FILE seiche_start.h5\nHOT_START_TIME 1\n"
                            "TIME_LIST_1 1 0 4 0.0166666667\nWSE_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\n");
  ASSERT_EQ(sa, 0) << ca;
  // Zones at steps 0, 12, ..., 60.
  const std::vector<double> a_zones = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
  ASSERT_EQ(zone_times("basin_tecplot.his").size(), a_zones.size());
  const std::vector<double> a_times = times_of("basin_wse.h5", "Simulation/Water_Elevation");
  ASSERT_EQ(a_times.size(), 61u);
  fs::copy(top / "a", top / "b", fs::copy_options::recursive);

  // Continued to 1.5 h on the same list: the output resumes after 1 h, the history grows.
  auto [s1, c1] = run_basin("DURATION_RUN 1.5 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"
                            "TIME_LIST_1 1 0 4 0.0166666667\nWSE_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\n");
  ASSERT_EQ(s1, 0) << c1;
  // One output time per minute after 1 h, none at 1 h itself.
  EXPECT_EQ(count(c1, "WRITING GLOBAL OUTPUT"), 30) << c1;
  const std::vector<double> t1 = times_of("basin_wse.h5", "Simulation/Water_Elevation");
  ASSERT_EQ(t1.size(), 91u);
  EXPECT_TRUE(std::equal(a_times.begin(), a_times.end(), t1.begin()));
  for (std::size_t k = 1; k < t1.size(); ++k) EXPECT_NEAR(t1[k] - t1[k - 1], 1.0 / 60.0, 1e-5) << k;
  const std::vector<double> z = zone_times("basin_tecplot.his");
  ASSERT_EQ(z.size(), a_zones.size() + 2);  // steps 12 and 24 of the continued run
  for (std::size_t k = 0; k < a_zones.size(); ++k) EXPECT_NEAR(z[k], a_zones[k], 1e-5) << k;
  EXPECT_NEAR(z[6], 1.2, 1e-5);
  EXPECT_NEAR(z[7], 1.4, 1e-5);

  // Continued with a list that ended before the restart: nothing is written.
  fs::current_path(top / "b");
  auto [s2, c2] = run_basin("DURATION_RUN 1.5 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"
                            "TIME_LIST_1 1 0 0.5 0.0166666667\nWSE_OUT_TIMES_LIST 1\n");
  ASSERT_EQ(s2, 0) << c2;
  EXPECT_EQ(c2.find("WRITING GLOBAL OUTPUT"), std::string::npos) << c2;
  EXPECT_EQ(times_of("basin_wse.h5", "Simulation/Water_Elevation"), a_times);
}
