// Start-up and per-step wind and pressure forcing on a small flow grid: the per-cell arrays
// each forcing creates, the ramp, the Lagrangian drag, the inverse barometer of the
// water-level boundaries, met-file snapshots in time, and the stops on bad inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "core/timeutil.h"
#include "met/forcing.h"
#include "met/met.h"
#include "met/windgrid.h"
#include "flow_step.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using testsupport::TestTempDir;

// A flow grid of nx x 3 cells of 100 m with the met cards read; "@/" in the cards and
// files stands for the test's folder.
struct MetFlow {
  test::HydroModel hm;
  Model& m = hm.m;
  TestTempDir dir;
  std::string folder;

  std::string here(std::string text) const {
    for (std::size_t k = text.find("@/"); k != std::string::npos; k = text.find("@/")) text.replace(k, 2, folder);
    return text;
  }
  void file(const std::string& name, const std::string& text) const { std::ofstream(folder + name) << here(text); }

  using Files = std::vector<std::pair<std::string, std::string>>;
  /// The files (name, text) are written before the cards are read.
  /// `in_folder`: the folder of an earlier run to share, else the test's own.
  explicit MetFlow(const std::string& cards, const Files& files = {}, const std::string& in_folder = "", int nx = 4)
      : folder(in_folder.empty() ? dir.path().string() + "/" : in_folder) {
    for (const auto& [name, text] : files) file(name, text);
    m.run.flow_path = folder;
    met_default(m);
    solver_default(m.solver);
    fric_default(m);
    bnd_default(m.bnd, m.grid);
    der_default(m.der);
    const std::vector<std::string> left = hm.feed(here("HYDRO_TIMESTEP 60 s\n" + cards),
                                                           [&](const std::string& name) {
                                                             return hydro_cards(m, name) || fric_cards(m, name) ||
                                                                    der_cards(m.der, m.run.card_unit, name, m.diag) ||
                                                                    met_cards(m, name);
                                                           });
    EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.front());
    test::cart_grid(m, nx, 3, 100.0f, 100.0f, std::vector<float>(static_cast<std::size_t>(nx * 3), -5.0f));
    test::flow_initialise(m);
  }
  /// met_init; the text of the error when it stops the run, else "".
  std::string init() {
    try {
      met_init(m);
    } catch (const RunStop&) {
      return hm.out.str();
    }
    return "";
  }
};

void expect_has(const std::string& text, const std::vector<std::string>& parts) {
  for (std::string p : parts) {
    while (!p.empty() && p.back() == ' ') p.pop_back();  // messages leave trailing blanks out
    EXPECT_NE(text.find(p), std::string::npos) << "missing: " << p << "\n" << text;
  }
}

// The XYS pair of a constant 10 m/s wind from the west.
const MetFlow::Files kWestWind = {{"spd.xys", "XYS 1 2\n0 10 1000 10\n"}, {"dir.xys", "XYS 1 2\n0 270 1000 270\n"}};
const char* kWestWindCards = "WIND_SPEED_CURVE @/spd.xys\nWIND_DIRECTION_CURVE @/dir.xys\n";

// A 2 x 2 single-file snapshot covering the grid: u v p on each of the four nodes.
std::string snapshot(real u, real v, real p) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += std::to_string(u) + " " + std::to_string(v) + " " + std::to_string(p) + "\n";
  return s;
}
const char* kSingleCards =
    "WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 3000\n"
    "WIND_PRESSURE_TIME_INCREMENT 1 hrs\n";

TEST(MetInit, ArraysEachForcingCreates) {
  struct Case {
    const char* what;
    std::string cards;
    bool wind_cells, stress, drag, pressure;
    int frame;
  };
  const std::vector<Case> cases = {
      {"curve, Eulerian", kWestWindCards, false, false, false, false, 0},
      {"curve, Lagrangian", std::string(kWestWindCards) + "WIND_REFERENCE_FRAME LAGRANGIAN\n", false, false, true,
       false, 1},
      {"pressure curve alone", "ATM_PRESSURE_CURVE @/pres.xys\n", false, false, false, false, 0},
      {"single file", kSingleCards, true, true, false, true, 0},
      {"stress file, Lagrangian card", std::string("WIND_REFERENCE_FRAME LAGRANGIAN\n") + kSingleCards +
       "STRESS_PRESSURE_SINGLE_FILE @/met.txt\n", true, true, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetFlow::Files files = kWestWind;
    files.push_back({"pres.xys", "XYS 1 2\n0 101325 1000 101325\n"});
    files.push_back({"met.txt", snapshot(1.0f, 2.0f, 101000.0f)});
    MetFlow q(c.cards, files);
    ASSERT_EQ(q.init(), "");
    const MetRecord& r = q.m.met;
    const int nt = q.m.grid.ncells_total;
    EXPECT_EQ(r.set.wind_ref_frame, WindRefFrame{c.frame});
    EXPECT_EQ(r.wind_vel_x.size(), c.wind_cells ? nt : 0);
    EXPECT_EQ(r.tauwindx.size(), c.stress ? nt : 0);
    EXPECT_EQ(r.wind_drag_cell.size(), c.drag ? nt : 0);
    EXPECT_EQ(r.pressatm.size(), c.pressure ? nt : 0);
    if (c.drag) { EXPECT_EQ(r.wind_drag_cell[1], 0.001f); }
  }
}

TEST(MetInit, CurveEvaluatedAtTheStartWithTheRamp) {
  MetFlow q(kWestWindCards, kWestWind);
  q.m.hydro.time.ramp_factor = 0.5f;
  ASSERT_EQ(q.init(), "");
  const MetSettings& s = q.m.met.set;
  EXPECT_NEAR(s.wind_vel_const[0], 10.0f, 1e-5f);  // the wind itself is not ramped
  EXPECT_NEAR(s.wind_vel_const[1], 0.0f, 1e-5f);
  EXPECT_NEAR(s.wind_stress_const[0], 0.5f * 1.9375e-4f, 1e-8f);  // half the full stress
  EXPECT_NEAR(s.wind_stress_const[1], 0.0f, 1e-9f);
}

TEST(MetForcing, LagrangianDragOfTheWindRelativeToTheCurrent) {
  // The mass-flux velocity is held with its option.
  MetFlow q(std::string(kWestWindCards) + "WIND_REFERENCE_FRAME LAGRANGIAN\nWAVE_MASS_FLUX ON\n", kWestWind);
  ASSERT_EQ(q.init(), "");
  Model& m = q.m;
  m.hydro.time.ramp_factor = 1.0f;
  FlowState& f = m.hydro.flow;
  const real cd = std::pow(0.4f / (14.56f - 2.0f * std::log(10.0f)), 2.0f);
  struct Case {
    real u, us, drag;
  };
  const std::vector<Case> cases = {
      {0.0f, 0.0f, 0.0012f * 10.0f * cd * 1e4f},  // still water: the whole wind
      {10.0f, 0.0f, 0.0f},                        // a current equal to the wind
      {10.5f, 0.5f, 0.0f},                        // W - U + Us with waves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.u);
    for (int i = 1; i <= m.grid.ncells; ++i) {
      f.u[i] = c.u;
      f.us[i] = c.us;
    }
    met_wind_stress(m);
    EXPECT_NEAR(m.met.wind_drag_cell[1], c.drag, 1e-4f * c.drag + 1e-7f);
  }
  m.hydro.time.ramp_factor = 0.0f;
  met_wind_stress(m);
  EXPECT_EQ(m.met.wind_drag_cell[2], 0.0f);
}

// A water-level string of each kind the inverse barometer raises, and one it leaves alone.
void level_strings(Model& m) {
  m.bnd.bnd_tide_str.assign(1, BndTideStr{});
  m.bnd.bnd_wse_str.assign(1, BndWseStr{});
  m.bnd.bnd_mwse_str.assign(1, BndMultiWseStr{});
  m.bnd.bnd_tide_str[1].wse_bc.assign(3, 0.5f);
  m.bnd.bnd_wse_str[1].wse_bc.assign(2, 0.0f);
  m.bnd.bnd_mwse_str[1].wse_bc.assign(2, 0.0f);
}

TEST(MetForcing, InverseBarometerRaisesTheWaterLevelBoundaries) {
  struct Case {
    real below;  // Pa below ambient
    real rhow, ramp, dh;
  };
  const std::vector<Case> cases = {
      {1000.0f, 1025.97f, 1.0f, 0.09936f},   // the density of the equation of state
      {1000.0f, 1025.0f, 1.0f, 0.09945f},    // WATER_DENSITY 1025
      {1000.0f, 1025.97f, 0.5f, 0.04968f},   // half-way up the ramp
      {100.0f, 1025.97f, 1.0f, 0.009936f},   // about 1 cm per hPa
      {0.0f, 1025.97f, 1.0f, 0.0f},          // ambient: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.below) + " Pa, rhow " + std::to_string(c.rhow) + ", ramp " + std::to_string(c.ramp));
    const std::string p = std::to_string(101325.0f - c.below);
    MetFlow q("ATM_PRESSURE_CURVE @/pres.xys\n", {{"pres.xys", "XYS 1 2\n0 " + p + " 1000 " + p + "\n"}});
    Model& m = q.m;
    m.hydro.set.rhow = c.rhow;
    m.hydro.time.ramp_factor = c.ramp;
    level_strings(m);
    ASSERT_EQ(q.init(), "");  // the start-up applies the correction once
    // The expected levels are given to four significant digits.
    EXPECT_NEAR(m.bnd.bnd_tide_str[1].wse_bc[3], 0.5f + c.dh, 5e-6f);
    EXPECT_NEAR(m.bnd.bnd_wse_str[1].wse_bc[1], c.dh, 5e-6f);
    EXPECT_NEAR(m.bnd.bnd_wse_str[1].wse_bc[2], c.dh, 5e-6f);
    EXPECT_EQ(m.bnd.bnd_mwse_str[1].wse_bc[1], 0.0f);
    // A step adds it to the levels the boundary update has just rewritten.
    level_strings(m);
    met_step_forcing(m);
    EXPECT_NEAR(m.bnd.bnd_wse_str[1].wse_bc[2], c.dh, 5e-6f);
  }
}

TEST(MetForcing, SingleFileSnapshotsInTime) {
  // Snapshots at 0, 1 and 2 h of a wind growing 1, 2, 3 m/s; the grid's wind is the ramped
  // interpolation, the last snapshot holds after the end and is not scaled again.
  MetFlow q(std::string(kSingleCards) + "WIND_FACTOR 2\n",
            {{"met.txt", snapshot(1.0f, 0.0f, 101325.0f) + snapshot(2.0f, 0.0f, 101325.0f) +
                             snapshot(3.0f, 0.0f, 101325.0f)}});
  Model& m = q.m;
  HydroTime& t = m.hydro.time;
  t.ramp_factor = 1.0f;
  ASSERT_EQ(q.init(), "");
  const MetRecord& r = m.met;
  EXPECT_NEAR(r.wind_vel_x[1], 2.0f, 1e-5f);  // the first snapshot belongs to time 0
  struct Step {
    real t, ramp, wind;
  };
  const std::vector<Step> steps = {
      {0.5f, 1.0f, 3.0f}, {0.5f, 0.5f, 1.5f}, {1.0f - 5e-6f, 1.0f, 4.0f},
      {1.5f, 1.0f, 5.0f}, {2.0f, 1.0f, 6.0f}, {5.0f, 1.0f, 6.0f}, {9.0f, 1.0f, 6.0f},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.t);
    t.time_hrs = s.t;
    t.ramp_factor = s.ramp;
    met_step_forcing(m);
    EXPECT_NEAR(r.wind_vel_x[1], s.wind, 1e-4f);
    EXPECT_NEAR(r.wind_vel_x[r.wind_vel_x.size()], s.wind, 1e-4f);  // ghost cells too
  }
  // Within 1e-5 h of the 1 h snapshot the 2 h one has been read already.
  EXPECT_NEAR(r.set.wind_time_next, 2.0f, 1e-5f);
  // Eulerian stress of the ramped wind.
  const real W = 6.0f;
  EXPECT_NEAR(r.tauwindx[1], 0.0012f * W * W * std::pow(0.4f / (14.56f - 2.0f * std::log(W)), 2.0f), 1e-9f);
}

TEST(MetForcing, PressureFieldStartsFromAmbientAtRampZero) {
  MetFlow q(kSingleCards, {{"met.txt", snapshot(0.0f, 0.0f, 100000.0f)}});
  Model& m = q.m;
  m.hydro.time.ramp_factor = 0.0f;
  ASSERT_EQ(q.init(), "");
  EXPECT_NEAR(m.met.pressatm[1], 101325.0f, 0.01f);
  m.hydro.time.ramp_factor = 0.5f;
  met_step_forcing(m);
  EXPECT_NEAR(m.met.pressatm[1], 100662.5f, 0.01f);
  EXPECT_NEAR(m.met.pressatm_gradx[1], 0.0f, 1e-6f);
}

// An Oceanweather header: the grid in its fixed columns (spacings and south-west corner
// with four implied decimals), the date in columns 69-80.
std::string ow_header(int nrow, int ncol, int dx = 2500, int swlat = 2500) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "iLat=%4diLong=%4dDX=%6dDY=%6dSWLat=%6dSWLon=  -80.00DT=  200508290000", nrow, ncol,
                dx, dx, swlat);
  return buf;
}

TEST(MetForcing, OceanweatherStormPressureAtTheCentreCells) {
  // 3 x 3 nodes 0.25 deg apart from (-80, 0.25); 950 hPa at the centre node, on which the
  // middle flow cells are placed (the flow grid in geographic coordinates).
  const std::string h = ow_header(3, 3) + "\n";
  MetFlow q("OCEANWEATHER_WIND_FILE @/ow.win\nOCEANWEATHER_PRES_FILE @/ow.pre\n",
            {{"ow.win", "wind\n" + h + "1 1 1 1 1 1 1 1 1\n0 0 0 0 0 0 0 0 0\n"},
             {"ow.pre", "pressure\n" + h + "1000 1000 1000 1000 950 1000 1000 1000 1000\n"}});
  Model& m = q.m;
  m.hydro.time.start_jdate = julian_day_fraction(2005, 8, 29, 0, 0, 0);
  m.hydro.time.ramp_factor = 1.0f;
  m.grid.grid_proj = ProjRecord{HorizDatum::nad83, HorizSystem::geographic, 0, HorizUnits::degrees, 9, 2, 0.0f};
  // The centres 0.0001 deg per metre of the grid around (-79.75, 0.5): the local centres
  // shrunk, about an origin there.
  m.grid.grid_xorigin = -79.75f;
  m.grid.grid_yorigin = 0.5f;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    m.grid.x[i] = 0.0001f * (m.grid.x[i] - 200.0f);
    m.grid.y[i] = 0.0001f * (m.grid.y[i] - 150.0f);
  }
  ASSERT_EQ(q.init(), "");
  const int centre = test::cell_at(4, 2, 2);
  EXPECT_NEAR(m.met.pressatm[centre], 95000.0f, 300.0f);
  EXPECT_NEAR(m.met.wind_vel_x[centre], 1.0f, 1e-5f);
}

TEST(MetFieldInit, BadInputsStopWithTheirMessages) {
  struct Case {
    const char* what;
    std::string cards;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> message;
  };
  const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 3000\n";
  const std::string owh = ow_header(2, 2);
  const std::vector<Case> cases = {
      {"pressure without wind", "OCEANWEATHER_PRES_FILE @/ow.pre\n", {},
       {"Cannot have variable pressure field without variable wind field"}},
      {"missing single file", "WIND_PRESSURE_SINGLE_FILE @/none.txt\n" + grid, {},
       {"Could not find wind/pressure file: ", "@/none.txt"}},
      {"no grid size", "WIND_PRESSURE_SINGLE_FILE @/met.txt\n", {{"met.txt", "1 1 1\n"}},
       {"Must specify wind grid size"}},
      {"single file without a time increment", "WIND_PRESSURE_SINGLE_FILE @/met.txt\n" + grid,
       {{"met.txt", "1 1 1\n"}}, {"Time increment of the single met file must be positive", "@/met.txt"}},
      {"missing XY file", "WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_XY_FILE xy.txt\n" + grid,
       {{"met.txt", "1 1 1\n"}}, {"Could not find wind location/coordinate file: ", "@/xy.txt"}},
      {"short XY file", "WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_XY_FILE xy.txt\n" + grid,
       {{"met.txt", "1 1 1\n"}, {"xy.txt", "0 0\n1 0\n0 1\n"}},
       {"Wind location/coordinate file ends before the last wind grid node", "@/xy.txt", "Lines read: 3"}},
      {"XY value not a number", "WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_XY_FILE xy.txt\n" + grid,
       {{"met.txt", "1 1 1\n"}, {"xy.txt", "0 0\n1.0 abc\n0 1\n1 1\n"}},
       {"Invalid coordinate in wind location/coordinate file", "@/xy.txt", "Line 2: 1.0 abc"}},
      {"unreadable Oceanweather header", "OCEANWEATHER_WIND_FILE @/ow.win\n", {{"ow.win", "only a title\n"}},
       {"Problem reading wind grid from Oceanweather file", "@/ow.win"}},
      {"missing Oceanweather pressure", "OCEANWEATHER_WIND_FILE @/ow.win\nOCEANWEATHER_PRES_FILE @/none.pre\n",
       {{"ow.win", "t\n" + owh + "\n"}}, {"Could not find pressure file: ", "@/none.pre"}},
      {"Oceanweather pressure on another grid",
       "OCEANWEATHER_WIND_FILE @/ow.win\nOCEANWEATHER_PRES_FILE @/ow.pre\n",
       {{"ow.win", "t\n" + owh + "\n"}, {"ow.pre", "t\n" + ow_header(2, 2, 2500, 5000) + "\n"}},
       {"Oceanweather pressure file does not give the wind file's grid", "@/ow.win", "@/ow.pre"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MetFlow q(c.cards, c.files);
    // Oceanweather grids are geographic: so is the flow grid here.
    if (c.cards.find("OCEANWEATHER") != std::string::npos)
      q.m.grid.grid_proj = ProjRecord{HorizDatum::nad83, HorizSystem::geographic, 0, HorizUnits::degrees, 9, 2, 0.0f};
    std::vector<std::string> parts;
    for (const std::string& p : c.message) parts.push_back(q.here(p));
    const std::string out = q.init();
    ASSERT_FALSE(out.empty());
    expect_has(out, parts);
  }
}

TEST(MetFieldInit, WindGridTooLargeToAllocateStops) {
  MetFlow q("WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_GRID_PARAM 1000000 1000000 0 0 1 1\n",
            {{"met.txt", snapshot(1.0f, 0.0f, 101325.0f)}});
  expect_has(q.init(), {"Cannot allocate the wind grid", q.folder + "met.txt", "Rows: 1000000, columns: 1000000"});
}

TEST(MetFieldInit, WindGridInAnotherDatumStops) {
  MetFlow q(kSingleCards, {{"met.txt", snapshot(1.0f, 0.0f, 101325.0f)}});
  q.m.grid.grid_proj = ProjRecord{HorizDatum::nad83, HorizSystem::utm, 18, HorizUnits::meters, 9, 2, 0.0f};
  q.m.met.set.met_proj = ProjRecord{HorizDatum::nad27, HorizSystem::utm, 18, HorizUnits::meters, 9, 2, 0.0f};
  expect_has(q.init(), {"Cannot convert between different Horizontal Projections"});
}

TEST(MetFieldInit, WindGridFileBesideTheCards) {
  MetFlow q(std::string(kSingleCards) + "OUTPUT_WIND_PRESSURE_GRID ON\n",
            {{"met.txt", snapshot(1.0f, 0.0f, 101325.0f)}});
  ASSERT_EQ(q.init(), "");
  std::ifstream in(q.folder + "wind_grid.xyz");
  std::vector<std::vector<double>> rows;
  double x, y, z;
  while (in >> x >> y >> z) rows.push_back({x, y, z});
  ASSERT_EQ(rows.size(), 4u);
  // Row 1 (top) first, columns left to right.
  EXPECT_EQ(rows[0], (std::vector<double>{-1000.0, 1000.0, 10.0}));
  EXPECT_EQ(rows[1], (std::vector<double>{2000.0, 1000.0, 10.0}));
  EXPECT_EQ(rows[3], (std::vector<double>{2000.0, -1000.0, 10.0}));
}

// Runs the start-up of a single-file forcing in `folder` (the first run's when given) and
// tells whether it read the coefficients from the file.
struct CoefRun {
  std::unique_ptr<MetFlow> q;
  bool reused = false;
  CoefRun(const std::string& grid, const std::string& folder, const std::function<void(Model&)>& change = {}) {
    q = std::make_unique<MetFlow>(std::string("WIND_PRESSURE_SINGLE_FILE @/met.txt\nWIND_PRESSURE_TIME_INCREMENT 1 hrs\n") + grid,
                                  MetFlow::Files{{"met.txt", snapshot(1.0f, 0.0f, 101325.0f)}}, folder);
    if (change) change(q->m);
    EXPECT_EQ(q->init(), "");
    const std::string out = q->hm.out.str();
    // A damaged file is found while its coefficients are read: then both messages appear.
    reused = out.find("Calculating wind-to-flow interpolation coefficients") == std::string::npos;
    if (reused) { EXPECT_NE(out.find("Reading wind-to-flow interpolation coefficients"), std::string::npos) << out; }
  }
  std::string file() const { return q->folder + "Intpcoef_wndfl.bin"; }
};

bool same_coefs(const Model& a, const Model& b) {
  const Array1<WindCellCoef>& x = a.met.wind_cell_coef;
  const Array1<WindCellCoef>& y = b.met.wind_cell_coef;
  if (x.size() != y.size()) return false;
  for (int k = 1; k <= x.size(); ++k) {
    if (x[k].i != y[k].i || x[k].j != y[k].j) return false;
    for (int a2 = 0; a2 < 2; ++a2)
      for (int b2 = 0; b2 < 2; ++b2)
        if (x[k].w[a2][b2] != y[k].w[a2][b2]) return false;
  }
  return true;
}

TEST(MetCoefficientFile, ReusedOnlyForTheSameGeometry) {
  const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 3000\n";
  CoefRun first(grid, "");
  EXPECT_FALSE(first.reused);
  ASSERT_TRUE(std::filesystem::exists(first.file()));
  const std::string folder = first.q->folder;

  CoefRun again(grid, folder);
  EXPECT_TRUE(again.reused);
  EXPECT_TRUE(same_coefs(first.q->m, again.q->m));

  struct Case {
    const char* what;
    std::string grid;
    std::function<void(Model&)> change;
  };
  const std::vector<Case> cases = {
      {"wind grid origin moved, same size", "WIND_PRESSURE_GRID_PARAM 2 2 1000 -1500 2000 3000\n", {}},
      {"one flow centre moved", grid, [](Model& m) { m.grid.x[3] += 1.0f; }},
      {"zone changed", grid,
       [](Model& m) {
         m.grid.grid_proj = ProjRecord{HorizDatum::nad83, HorizSystem::utm, 18, HorizUnits::meters, 9, 2, 0.0f};
         m.met.set.met_proj = m.grid.grid_proj;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CoefRun changed(c.grid, folder, c.change);
    EXPECT_FALSE(changed.reused);
    CoefRun back(grid, folder);  // the file now belongs to the changed run
    EXPECT_FALSE(back.reused);
    EXPECT_TRUE(same_coefs(first.q->m, back.q->m));
  }
}

TEST(MetCoefficientFile, DamagedFilesAreRebuilt) {
  const std::string grid = "WIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 3000\n";
  CoefRun first(grid, "");
  const std::string folder = first.q->folder, file = first.file();
  const auto size = std::filesystem::file_size(file);
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_EQ(bytes.size(), size);
  const Model& m = first.q->m;
  const int n = m.grid.ncells_total;
  // A file through the writer with this run's header, cell 1 changed by `edit`.
  auto written = [&](const std::function<void(CoefFileHeader&, Array2<int>&, Array2<real>&)>& edit) {
    CoefFileHeader h = met_wind_coef_header(m);
    Array2<int> index(n, 2, 0);
    Array2<real> weight(n, 4, 0.0f);
    for (int k = 1; k <= n; ++k) {
      index(k, 1) = m.met.wind_cell_coef[k].i;
      index(k, 2) = m.met.wind_cell_coef[k].j;
      weight(k, 1) = m.met.wind_cell_coef[k].w[0][0];
    }
    edit(h, index, weight);
    EXPECT_TRUE(coef_write_cell_pairs(file, h, index, weight));
  };
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  auto raw = [&](const std::function<void(std::string&)>& f) {
    return [&, f] {
      std::string b = bytes;
      f(b);
      std::ofstream(file, std::ios::binary | std::ios::trunc) << b;
    };
  };
  const std::vector<Case> cases = {
      {"truncated", raw([](std::string& b) { b.resize(b.size() - 10); })},
      {"a byte changed", raw([](std::string& b) { b[b.size() / 2] ^= 0x10; })},
      {"trailing bytes", raw([](std::string& b) { b += "xx"; })},
      {"index beyond the grid",  // a 2 x 2 grid has one cell: row 2 opens none
       [&] { written([](CoefFileHeader&, Array2<int>& ij, Array2<real>&) { ij(1, 1) = 2; }); }},
      {"negative index", [&] { written([](CoefFileHeader&, Array2<int>& ij, Array2<real>&) { ij(1, 1) = -1; }); }},
      {"weight not a number", [&] {
         written([](CoefFileHeader&, Array2<int>&, Array2<real>& w) { w(1, 2) = std::numeric_limits<float>::quiet_NaN(); });
       }},
      {"another kind", [&] { written([](CoefFileHeader& h, Array2<int>&, Array2<real>&) { h.kind = 5; }); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    CoefRun run(grid, folder);
    EXPECT_FALSE(run.reused);
    EXPECT_TRUE(same_coefs(first.q->m, run.q->m));
    EXPECT_EQ(std::filesystem::file_size(file), size);  // rewritten whole
  }
  // The writer's own file with this run's values is taken as it is.
  written([](CoefFileHeader&, Array2<int>&, Array2<real>&) {});
  CoefRun back(grid, folder);
  EXPECT_TRUE(back.reused);
}

TEST(MetCoefficientFile, StaleFileThatIsAnInputIsKeptWithOneWarning) {
  CoefRun first("WIND_PRESSURE_GRID_PARAM 2 2 1000 -1000 2000 3000\n", "");
  const std::string file = first.file();
  const auto size = std::filesystem::file_size(file);
  CoefRun moved("WIND_PRESSURE_GRID_PARAM 2 2 1000 -1500 2000 3000\n", first.q->folder,
                [&](Model& m) { m.run.input_files.push_back(file); });
  EXPECT_FALSE(moved.reused);
  const std::string out = moved.q->hm.out.str();
  const std::size_t w = out.find("Could not delete the wind-to-flow coefficient file");
  ASSERT_NE(w, std::string::npos) << out;
  EXPECT_EQ(out.find("Could not", w + 1), std::string::npos) << out;  // one warning
  EXPECT_NE(out.find(file), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(file), size);
  EXPECT_NE(moved.q->m.met.wind_cell_coef[1].i, 0);  // the run goes on with searched weights
}

}  // namespace
}  // namespace qel
