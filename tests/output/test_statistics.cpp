// Global statistics on a small grid whose fields the tests set step by step: the windows
// and their cards, the flow, sediment, salinity and wave periods read back from the
// statistics file, the grid-smoothness measure and the loading of a stored period.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "core/cardvalues.h"
#include "fileio/datasets.h"
#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "output/statistics.h"
#include "spatial/transfer.h"
#include "test_temp_dir.h"
#include "xmdf/xf_extra.h"
#include "console_model.h"
#include "cart_grid_text.h"

namespace qel {
namespace {

constexpr float kNull = -999.0f;

// A row of `ncol` 10 m cells, 1 h steps, a flow-only run; every field the statistics read
// is allocated and zero, every cell dry until a test wets it.
struct StatCase : testsupport::ConsoleModel {
  testsupport::TestTempDir dir;
  int ncol;
  explicit StatCase(int ncol_ = 4) : ncol(ncol_) {
    m.run.flow_path = dir.path().string() + "/";
    m.run.project_name = "st";
    m.grid.grid_file = dir.path().string() + "/st.cart";
    const std::size_t nc = static_cast<std::size_t>(ncol);
    std::ofstream(m.grid.grid_file) << testsupport::listed_grid_text(std::vector<double>(nc, 10.0), {10.0},
                                                                     std::vector<double>(nc, 5.0));
    grid_read(m.diag, m.grid, m.run, m.out);
    interp_coef_init(m.grid, m.interp);
    out_default(m);
    stat_default(m);
    m.run.run_mode = RunMode::flow_alone;
    const int n = m.grid.ncells_total;
    FlowState& f = m.hydro.flow;
    f.iwet.assign(n, 0);
    for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.uv, &f.h, &f.dpx, &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy,
                               &f.rsu, &f.rsv, &f.rsp})
      a->assign(n, 0.0f);
    f.h.fill(1.0f);
    m.hydro.time.timestep_base = 3600.0;
    m.hydro.time.dt = 3600.0f;
  }
  void cards(const std::string& text) {
    for (const std::string& name : feed(text, [&](const std::string& n) { return stat_cards(m, n); }, "st.qlcards"))
      ADD_FAILURE() << name;
  }
  // One call of the statistics at `hours`, as the flow driver makes it.
  void at(double hours) {
    HydroTime& t = m.hydro.time;
    t.time_d = 3600.0 * hours;
    t.time = static_cast<real>(t.time_d);
    t.time_hrs = static_cast<real>(hours);
    stat_update(m);
  }
  void wet(int i, real eta, real u = 0.0f, real v = 0.0f) {
    FlowState& f = m.hydro.flow;
    f.iwet[i] = 1;
    f.eta[i] = eta;
    f.u[i] = u;
    f.v[i] = v;
    f.uv[i] = std::sqrt(u * u + v * v);
  }
  void dry(int i) { m.hydro.flow.iwet[i] = 0; }
  const std::string& file() const { return m.out.stat.file; }
};

using qel::testsupport::times_of;

// Step k of a dataset over the n cells of the full grid (a vector as x0, y0, x1, y1, ...).
std::vector<float> step_of(const std::string& file, const std::string& path, int k, int n, int comps = 1) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(static_cast<std::size_t>(n * comps), 12345.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) {
    ADD_FAILURE() << "no dataset " << path;
    return v;
  }
  if (comps == 1)
    xf_read_scalar_step_float(gid, k, n, v, st);
  else
    xf_read_vector_step_float(gid, k, n, 2, v, st);
  xf_close_group(gid, st);
  return v;
}

// Names of the scalar and vector datasets under the label, in file order of discovery.
std::vector<std::string> dataset_names(const std::string& file) {
  std::vector<std::string> r;
  for (const auto& [path, vec] : testsupport::dataset_paths(file)) r.push_back(path);
  std::sort(r.begin(), r.end());
  return r;
}

TEST(Statistics, WindowsFromCardsAndSetUp) {
  struct Case {
    const char* what;
    const char* cards;
    int run_mode;
    bool sed, sal;
    double dt;
    // Expected windows after the set-up (start, end, interval in s), "off" as on=false.
    std::map<std::string, std::array<double, 3>> on;
  };
  const std::vector<Case> cases = {
      {"global alone, flow only", "GLOBAL_STATISTICS 0 24 1", 2, false, false, 60.0,
       {{"flow", {0, 86400, 3600}}}},
      {"global with sediment, salinity and waves", "GLOBAL_STATISTICS 0 24 1", 3, true, true, 60.0,
       {{"flow", {0, 86400, 3600}}, {"sed", {0, 86400, 3600}}, {"sal", {0, 86400, 3600}}, {"wave", {0, 86400, 3600}}}},
      {"wave window in days", "WAVE_STATISTICS 0 1 0.5 days", 3, false, false, 60.0, {{"wave", {0, 86400, 43200}}}},
      {"waves in a flow-only run", "WAVE_STATISTICS 0 1 0.5 days", 2, false, false, 60.0, {}},
      {"salinity with start and end only", "SALT_STATISTICS 5 10", 2, false, true, 60.0, {{"sal", {18000, 36000, 60}}}},
      {"a kind keeps its own window", "GLOBAL_STATISTICS 0 24 1\nSED_STATISTICS 2 4 0.5", 2, true, false, 60.0,
       {{"flow", {0, 86400, 3600}}, {"sed", {7200, 14400, 1800}}}},
      {"intervals raised to the step, but not the wave one", "FLOW_STATISTICS 0 2 0.001\nWAVE_STATISTICS 0 2 0.001", 3,
       false, false, 60.0, {{"flow", {0, 7200, 60}}, {"wave", {0, 7200, 3.6}}}},
      {"global interval raised to the step", "GLOBAL_STATISTICS 0 2 0", 2, false, false, 600.0,
       {{"flow", {0, 7200, 600}}}},
      {"a second card overwrites the first", "FLOW_STATISTICS 0 2 1\nHYDRO_STATISTICS 1 3 1", 2, false, false, 60.0,
       {{"flow", {3600, 10800, 3600}}}},
      {"sediment kind without sediment transport", "SEDIMENT_STATISTICS 0 2 1", 2, false, false, 60.0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatCase k;
    k.m.run.run_mode = static_cast<RunMode>(c.run_mode);
    k.m.sed.sedtrans = c.sed;
    k.m.sal.calc_salinity = c.sal;
    k.m.hydro.time.timestep_base = c.dt;
    k.cards(c.cards);
    stat_init(k.m);
    const StatRecord& s = k.m.out.stat;
    const std::map<std::string, const StatWindow*> kinds = {
        {"flow", &s.flow}, {"sed", &s.sed}, {"sal", &s.sal}, {"wave", &s.wave}};
    for (const auto& [name, w] : kinds) {
      SCOPED_TRACE(name);
      const auto it = c.on.find(name);
      ASSERT_EQ(w->on, it != c.on.end());
      if (!w->on) continue;
      EXPECT_FLOAT_EQ(w->start, it->second[0]);
      EXPECT_FLOAT_EQ(w->end, it->second[1]);
      EXPECT_FLOAT_EQ(w->interval, it->second[2]);
    }
    EXPECT_EQ(k.out.str().find("WARNING"), std::string::npos) << k.out.str();
  }
}

TEST(Statistics, CardValuesAsRead) {
  struct Case {
    const char* line;
    StatWindow StatRecord::*w;
    float start, end, interval;
  };
  for (const Case& c : {Case{"GLOBAL_STATISTICS 0 24 1", &StatRecord::global, 0, 86400, 3600},
                        Case{"WAVE_STATISTICS 0 1 0.5 days", &StatRecord::wave, 0, 86400, 43200},
                        Case{"SALT_STATISTICS 5 10", &StatRecord::sal, 18000, 36000, -3600},
                        Case{"SED_STATISTICS 0 900 60 sec", &StatRecord::sed, 0, 900, 60},
                        Case{"FLOW_STATISTICS", &StatRecord::flow, -3600, -3600, -3600}}) {
    SCOPED_TRACE(c.line);
    StatCase k;
    k.cards(c.line);
    const StatWindow& w = k.m.out.stat.*c.w;
    EXPECT_TRUE(w.on);
    EXPECT_FLOAT_EQ(w.start, c.start);
    EXPECT_FLOAT_EQ(w.end, c.end);
    EXPECT_FLOAT_EQ(w.interval, c.interval);
  }
  StatCase k;
  k.m.run.card_unit.open_text("STATISTICS_GLOBAL 0 1 1");
  std::string line;
  k.m.run.card_unit.next(line);
  EXPECT_FALSE(stat_cards(k.m, card_name_of(line)));
}

TEST(Statistics, WindowsThatCannotRunAreReported) {
  // A card without values ends where it starts: switched off with a word naming the kind.
  StatCase k;
  k.cards("FLOW_STATISTICS");
  stat_init(k.m);
  EXPECT_FALSE(k.m.out.stat.flow.on);
  EXPECT_NE(k.out.str().find("WARNING: Flow Statistics window does not end after its start."), std::string::npos)
      << k.out.str();
  stat_print(k.m);
  EXPECT_EQ(k.out.str().find("Flow Statistics:    ON"), std::string::npos);

  // A period off the step grid is only reported.
  StatCase p;
  p.m.hydro.time.timestep_base = 600.0;
  p.cards("FLOW_STATISTICS 0 1.05 1");
  stat_init(p.m);
  EXPECT_TRUE(p.m.out.stat.flow.on);
  EXPECT_NE(p.out.str().find("WARNING: Flow Statistics start or duration is not a multiple of the time step."),
            std::string::npos);
}

TEST(Statistics, SummaryBlocks) {
  StatCase k;
  k.m.sed.sedtrans = true;
  k.m.hydro.time.timestep_base = 60.0;
  k.cards("GLOBAL_STATISTICS 0 48 12\nSED_STATISTICS 1 2 0.5");
  stat_init(k.m);
  stat_print(k.m);
  EXPECT_NE(k.out.str().find("\nFlow Statistics:    ON\n"
                             "  Starting at:                       0.0 hrs\n"
                             "  Ending at:                        48.0 hrs\n"
                             "  Duration:                         48.0 hrs\n"
                             "  Update Interval:                  12.0 hrs\n"
                             "\nSediment Statistics:    ON\n"
                             "  Starting at:                       1.0 hrs\n"),
            std::string::npos)
      << k.out.str();
  // The global window is never printed on its own.
  EXPECT_EQ(k.out.str().find("Global"), std::string::npos);
}

TEST(Statistics, FlowHandValues) {
  // Cells A (1), B (2), C (3), D (4, never wet); 1 h steps, window 0 to 3 h, cold start.
  StatCase k;
  k.cards("FLOW_STATISTICS 0 3 1");
  stat_init(k.m);
  const real c = std::sqrt(9.81f);
  k.wet(1, 0.0f);
  k.wet(2, 0.0f);
  k.wet(3, -0.5f, -0.3f, 0.0f);
  k.at(0.0);
  EXPECT_EQ(k.m.out.stat.flow.count, 0);  // the write at the start closed a period of one step
  k.wet(1, 0.1f, 1.0f, 0.0f);
  k.wet(2, 0.5f);
  k.at(1.0);
  k.wet(1, 0.3f, 0.0f, -2.0f);
  k.wet(2, 0.4f);
  k.at(2.0);
  k.wet(1, -0.2f);
  k.dry(2);
  k.at(3.0);
  k.wet(1, 0.0f);
  k.at(4.0);  // accumulates into the next period, past the window's end

  const std::string f = k.file();
  EXPECT_EQ(times_of(f, "Simulation/Water_Elevation_Max"), (std::vector<double>{0.0, 3.0}));
  EXPECT_NE(k.out.str().find("\n\nWriting Flow Statistics at:     3.0 hrs\n\n"), std::string::npos) << k.out.str();
  auto at3 = [&](const char* name) { return step_of(f, std::string("Simulation/") + name, 2, 4); };
  const std::vector<float> mx = at3("Water_Elevation_Max"), mn = at3("Water_Elevation_Min");
  const std::vector<float> tmx = at3("Water_Elevation_Max_Time"), tmn = at3("Water_Elevation_Min_Time");
  const std::vector<float> avg = at3("Water_Elevation_Avg"), hp = at3("Hydroperiod");
  EXPECT_EQ(mx, (std::vector<float>{0.3f, 0.5f, -0.5f, kNull}));
  EXPECT_EQ(mn, (std::vector<float>{-0.2f, 0.4f, -0.5f, kNull}));
  EXPECT_EQ(tmx, (std::vector<float>{2.0f, 1.0f, 1.0f, kNull}));
  EXPECT_EQ(tmn, (std::vector<float>{3.0f, 2.0f, 1.0f, kNull}));
  EXPECT_NEAR(avg[0], 0.2f / 3.0f, 1e-6f);
  EXPECT_NEAR(avg[1], 0.45f, 1e-6f);  // over the two wet steps: the dry one has no level
  EXPECT_NEAR(avg[2], -0.5f, 1e-6f);
  EXPECT_EQ(avg[3], kNull);
  EXPECT_NEAR(hp[0], 1.0f, 1e-6f);
  EXPECT_NEAR(hp[1], 2.0f / 3.0f, 1e-6f);
  EXPECT_EQ(hp[3], 0.0f);
  // The velocity of the largest speed, not the component maxima; signed Froude numbers.
  const std::vector<float> vmax = step_of(f, "Simulation/Current_Velocity_Max", 2, 4, 2);
  EXPECT_EQ(vmax[0], 0.0f);
  EXPECT_EQ(vmax[1], -2.0f);
  EXPECT_EQ(at3("Current_Velocity_Max_Time")[0], 2.0f);
  EXPECT_NEAR(at3("Froude_Max_X")[2], -0.3f / c, 1e-6f);
  EXPECT_EQ(at3("Froude_Max_X")[3], kNull);
  EXPECT_NEAR(at3("Current_Residual_Mag")[0], std::sqrt(1.0f + 4.0f) / 3.0f, 1e-6f);
  // Quantities of every cell, wet or dry, and the grid's measure.
  EXPECT_NEAR(at3("Courant_Max_X")[3], std::sqrt(9.81f) * 3600.0f / 10.0f, 0.01f);
  EXPECT_EQ(at3("Grid_Qual_Smoothness"), (std::vector<float>{0, 0, 0, 0}));

  // The write at the start: one step.
  const std::vector<float> mx0 = step_of(f, "Simulation/Water_Elevation_Max", 1, 4);
  EXPECT_EQ(mx0, (std::vector<float>{0.0f, 0.0f, -0.5f, kNull}));

  // The 33 datasets of a grid without polygon cells, dry cells written with their values.
  const std::vector<std::string> names = dataset_names(f);
  EXPECT_EQ(names.size(), 33u);
}

TEST(Statistics, SedimentPeriodsWeightedByTheInterval) {
  StatCase k;
  k.m.sed.sedtrans = true;
  const int n = k.m.grid.ncells_total;
  SedRecord& sd = k.m.sed;
  for (CellField<real>* a : {&sd.qtx, &sd.qty, &sd.conc_res}) a->assign(n, 0.0f);
  k.cards("SED_STATISTICS 0 10 1");
  stat_init(k.m);
  auto transport = [&](real x, real y) {
    for (int i = 1; i <= 3; ++i) {
      sd.qtx[i] = x;
      sd.qty[i] = y;
      sd.conc_res[i] = 0.2f;
    }
  };
  for (int i = 1; i <= 3; ++i) k.wet(i, 0.0f);
  transport(1.0f, 0.0f);
  k.at(0.0);
  k.at(1.0);
  transport(0.0f, -2.0f);
  k.at(2.0);
  transport(0.5f, 0.5f);
  for (int t = 3; t <= 10; ++t) {
    if (t == 10) k.dry(2);  // dry at the write step: scaled like the others
    k.at(t);
  }
  const std::string f = k.file();
  EXPECT_EQ(times_of(f, "Simulation/Ones"), (std::vector<double>{0.0, 10.0}));
  const std::vector<float> net0 = step_of(f, "Simulation/Sed_Transp_Net", 1, 4, 2);
  EXPECT_NEAR(net0[0], 0.1f, 1e-7f);
  const std::vector<float> net = step_of(f, "Simulation/Sed_Transp_Net", 2, 4, 2);
  EXPECT_NEAR(net[0], 0.5f, 1e-6f);
  EXPECT_NEAR(net[1], 0.2f, 1e-6f);
  EXPECT_NEAR(net[2], 0.45f, 1e-6f);
  EXPECT_NEAR(net[3], 0.15f, 1e-6f);
  EXPECT_EQ(net[6], kNull);
  const std::vector<float> mx = step_of(f, "Simulation/Sed_Transp_Max", 2, 4, 2);
  EXPECT_EQ(mx[0], 1.0f);
  EXPECT_EQ(mx[1], -2.0f);
  EXPECT_NEAR(step_of(f, "Simulation/Sed_Transp_Max_Mag", 2, 4)[0], std::sqrt(5.0f), 1e-6f);
  EXPECT_NEAR(step_of(f, "Simulation/Sed_Transp_Gross_Mag", 2, 4)[0], (1.0f + 2.0f + 8 * std::sqrt(0.5f)) / 10, 1e-6f);
  EXPECT_NEAR(step_of(f, "Simulation/Conc_Norm_Res_Avg", 2, 4)[1], 0.2f * 9 / 10, 1e-6f);
  EXPECT_EQ(step_of(f, "Simulation/Ones", 2, 4), (std::vector<float>{1, 1, 1, 1}));
  EXPECT_NE(k.out.str().find("Writing Sediment Statistics at:    10.0 hrs"), std::string::npos);
}

TEST(Statistics, WavesAndSalinity) {
  StatCase k;
  k.m.run.run_mode = RunMode::wave_inline;
  k.m.sal.calc_salinity = true;
  const int n = k.m.grid.ncells_total;
  WaveRecord& w = k.m.waves;
  for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.Wlen, &w.wunitx, &w.wunity, &w.wavediss}) a->assign(n, 0.0f);
  k.m.sal.sal.assign(n, 30.0f);
  k.m.sal.sal_res.assign(n, 0.0f);
  k.cards("WAVE_STATISTICS 0 2 1\nSALT_STATISTICS 0 2 1");
  stat_init(k.m);
  k.wet(1, 0.0f);
  k.m.hydro.flow.h[1] = 5.0f;
  w.Whgt[1] = 1.0f;
  w.Wlen[1] = 50.0f;
  w.Wper[1] = 8.0f;
  w.wunitx[1] = 1.0f;
  k.at(0.0);
  k.at(1.0);
  w.Wper[1] = 10.0f;
  w.wunitx[1] = -1.0f;
  k.m.sal.sal[4] = 20.0f;  // cell 4 stays dry: salinity counts it all the same
  k.at(2.0);
  const std::string f = k.file();
  EXPECT_NEAR(step_of(f, "Simulation/Ursell_Max", 2, 4)[0], 20.0f, 1e-5f);
  EXPECT_EQ(step_of(f, "Simulation/Ursell_Max", 2, 4)[3], kNull);
  EXPECT_NEAR(step_of(f, "Simulation/Wave_Height_Mean", 2, 4)[0], 0.0f, 1e-7f);
  EXPECT_NEAR(step_of(f, "Simulation/Wave_Period_Mean", 2, 4)[0], 9.0f, 1e-6f);
  EXPECT_EQ(step_of(f, "Simulation/Wave_Height_Max", 2, 4)[0], 1.0f);
  EXPECT_EQ(step_of(f, "Simulation/Salinity_Min", 2, 4)[3], 20.0f);
  EXPECT_EQ(step_of(f, "Simulation/Salinity_Max", 2, 4)[3], 30.0f);
  EXPECT_NEAR(step_of(f, "Simulation/Salinity_Avg", 2, 4)[3], 25.0f, 1e-5f);
  EXPECT_NE(k.out.str().find("Writing Wave Statistics at:     2.0 hrs"), std::string::npos);
  EXPECT_NE(k.out.str().find("Writing Salinity Statistics at:     2.0 hrs"), std::string::npos);
}

TEST(Statistics, ColdStartRemovesTheFileHotStartKeepsIt) {
  for (bool cold : {true, false}) {
    SCOPED_TRACE(cold);
    StatCase k;
    std::ofstream(k.file()) << "old";
    k.m.out.coldstart = cold;
    stat_init(k.m);  // no statistics card at all
    EXPECT_EQ(std::filesystem::exists(k.file()), !cold);
  }
  // A statistics file that is an input of the run is kept, and statistics cannot go on.
  StatCase k;
  std::ofstream(k.file()) << "input";
  k.m.run.input_files.push_back(k.file());
  k.cards("FLOW_STATISTICS 0 1 1");
  EXPECT_THROW(stat_init(k.m), RunStop);
  EXPECT_TRUE(std::filesystem::exists(k.file()));
  EXPECT_NE(k.out.str().find("ERROR: Could not access output file\n" + k.file()), std::string::npos);
}

// ---- grid smoothness

// A grid record of free cells: centres, areas and face neighbours.
struct FreeCells {
  GridRecord g;
  explicit FreeCells(int n, int nfaces = 8) {
    g.ncells = g.ncells_total = n;
    g.nmaxfaces = nfaces;
    g.x.assign(n, 0.0f);
    g.y.assign(n, 0.0f);
    g.areap.assign(n, 0.0f);
    g.ncface.assign(n, 0);
    g.cell2cell.assign(n, nfaces, 0);
  }
  void link(int a, int b) {
    g.cell2cell(a, ++g.ncface[a]) = b;
    g.cell2cell(b, ++g.ncface[b]) = a;
  }
};

TEST(StatGridSmooth, ThreeCellTelescopingStrip) {
  // A 20 m cell at x 10 beside two 10 m cells at x 25 and 35, in a row.
  FreeCells c(3);
  const float xs[] = {10, 25, 35}, as[] = {400, 100, 100};
  for (int i = 1; i <= 3; ++i) {
    c.g.x[i] = xs[i - 1];
    c.g.y[i] = 10.0f;
    c.g.areap[i] = as[i - 1];
  }
  c.link(1, 2);
  c.link(2, 3);
  CellField<real> s(3, -1.0f), b(3, -1.0f);
  stat_grid_smooth_compute(c.g, s);
  stat_grid_smooth_pairs(c.g, b);
  // 300 / sqrt(100) / 15 = 2 for cells 1 and 2; cell 3 sees cell 1 at 25 m: 300 / 10 / 25.
  EXPECT_FLOAT_EQ(s[1], 2.0f);
  EXPECT_FLOAT_EQ(s[2], 2.0f);
  EXPECT_FLOAT_EQ(s[3], 1.2f);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s[i], b[i]);
}

TEST(StatGridSmooth, TreeEqualsAllPairsOnRandomTelescopingGrids) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE(trial);
    // Squares of a 16 x 16 grid of 32 m cells, refined at random to three levels.
    struct Sq {
      float x, y, size;
    };
    std::vector<Sq> leaves;
    std::function<void(Sq, int)> refine = [&](Sq q, int level) {
      if (level < 3 && rng() % 4 == 0) {
        const float h = q.size / 2;
        for (int j = 0; j < 4; ++j) refine({q.x + h * (j % 2), q.y + h * (j / 2), h}, level + 1);
      } else {
        leaves.push_back(q);
      }
    };
    for (int j = 0; j < 256; ++j) refine({32.0f * (j % 16), 32.0f * (j / 16), 32.0f}, 0);
    const int n = static_cast<int>(leaves.size());
    FreeCells c(n, 16);
    for (int i = 1; i <= n; ++i) {
      const Sq& q = leaves[static_cast<std::size_t>(i - 1)];
      c.g.x[i] = q.x + q.size / 2;
      c.g.y[i] = q.y + q.size / 2;
      c.g.areap[i] = q.size * q.size;
    }
    // Face neighbours: squares sharing a stretch of edge.
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        const Sq& a = leaves[static_cast<std::size_t>(i - 1)];
        const Sq& b = leaves[static_cast<std::size_t>(j - 1)];
        const bool vert = (a.x + a.size == b.x || b.x + b.size == a.x) && a.y < b.y + b.size && b.y < a.y + a.size;
        const bool horiz = (a.y + a.size == b.y || b.y + b.size == a.y) && a.x < b.x + b.size && b.x < a.x + a.size;
        if ((vert || horiz) && c.g.ncface[i] < 16 && c.g.ncface[j] < 16) c.link(i, j);
      }
    CellField<real> fast(n, -1.0f), all(n, -1.0f);
    stat_grid_smooth_compute(c.g, fast);
    stat_grid_smooth_pairs(c.g, all);
    int differ = 0;
    for (int i = 1; i <= n; ++i) differ += fast[i] != all[i];
    EXPECT_EQ(differ, 0) << n << " cells";
  }
  // A uniform grid has no jumps at all.
  StatCase k(5);
  CellField<real> s(k.m.grid.ncells_total, -1.0f);
  stat_grid_smooth_compute(k.m.grid, s);
  for (int i = 1; i <= k.m.grid.ncells; ++i) EXPECT_EQ(s[i], 0.0f);
}

// ---- restart reading

// A statistics file written by hand: the datasets that a restart loads, written at 0, 1
// and 2 h with the value 10 t + 1 (t in hours) at every cell but the last, which is null.
void write_stored(StatCase& k, const std::string& label, bool sediment) {
  Model& m = k.m;
  const int n = m.grid.ncells_total;
  CellField<real> a(n, 0.0f);
  m.hydro.flow.iwet.fill(1);
  for (int t = 0; t <= 2; ++t) {
    for (int i = 1; i <= n; ++i) a[i] = i == m.grid.ncells ? kNull : 10.0f * t + 1.0f;
    for (const char* name : {"Current_Velocity_Max_Mag", "Water_Elevation_Max", "Current_Residual_Mag", "Hydroperiod",
                             "Water_Elevation_Grad_Max_Mag", "Cur_Grad_Max_Mag", "Water_Elevation_Avg",
                             "Flow_Curvature", "Vx_Norm_Res_Avg", "Vy_Norm_Res_Avg", "Pres_Norm_Res_Avg"})
      write_xmdf_scalar_step(m, k.file(), label + "/", name, a, "none", static_cast<real>(t), DryCells::keep);
    for (const char* name : {"Current_Velocity_Max", "Current_Residual"})
      write_xmdf_vector_step(m, k.file(), label + "/", name, a, a, "m/s", static_cast<real>(t), DryCells::keep);
    if (!sediment) continue;
    for (const char* name : {"Sed_Transp_Net_Mag", "Sed_Transp_Gross_Mag", "Conc_Norm_Res_Avg"})
      write_xmdf_scalar_step(m, k.file(), label + "/", name, a, "none", static_cast<real>(t), DryCells::keep);
    for (const char* name : {"Sed_Transp_Net", "Sed_Transp_Max"})
      write_xmdf_vector_step(m, k.file(), label + "/", name, a, a, "kg/m/s", static_cast<real>(t), DryCells::keep);
  }
  m.hydro.flow.iwet.fill(0);
}

TEST(Statistics, RestartLoadsTheLastPeriodAtOrBeforeTheRestoredTime) {
  struct Case {
    double hours;
    float stored;  // value of the step loaded; 0: nothing loaded
    int n;
  };
  for (const Case& c : {Case{1.5, 11.0f, 60}, Case{2.0, 21.0f, 60}, Case{0.5, 1.0f, 1}, Case{30.0, 0.0f, 0}}) {
    SCOPED_TRACE(c.hours);
    StatCase k;
    k.m.sed.sedtrans = true;
    k.m.hydro.time.timestep_base = 60.0;
    k.m.out.coldstart = false;
    k.cards("GLOBAL_STATISTICS 0 24 1\nFLOW_STATISTICS 0 1 1\nSED_STATISTICS 0 1 0.25");
    stat_init(k.m);
    write_stored(k, "Simulation", true);
    k.m.hydro.time.time_hrs = static_cast<real>(c.hours);
    k.m.hydro.time.time = static_cast<real>(3600.0 * c.hours);
    stat_restart(k.m);
    const StatRecord& s = k.m.out.stat;
    EXPECT_EQ(s.flow.count, c.n);
    EXPECT_EQ(s.sed.count, c.n);
    const float inf = std::numeric_limits<float>::infinity();
    if (c.n == 0) {
      EXPECT_EQ(s.wse_max[1], -inf);
      EXPECT_EQ(s.wse_sum[1], 0.0f);
      continue;
    }
    EXPECT_EQ(s.wse_max[1], c.stored);           // maxima as stored
    EXPECT_EQ(s.cur_max_u[1], c.stored);
    EXPECT_EQ(s.wse_sum[1], c.stored * s.wet_count[1]);  // the mean level over the wet steps back to a sum
    EXPECT_EQ(s.wet_count[1], c.stored * c.n);
    EXPECT_EQ(s.ures_sum[1], c.stored * c.n);
    EXPECT_EQ(s.rsp_sum[1], c.stored * c.n);
    EXPECT_EQ(s.sed_net_x[1], c.stored / 0.25f);  // weighted sums divided by their weight
    EXPECT_EQ(s.sed_gross[1], c.stored / 0.25f);
    EXPECT_EQ(s.sed_cres_sum[1], c.stored * c.n);
    EXPECT_EQ(s.sed_max_y[1], c.stored);
    // The null cell had no wet step: it starts afresh.
    const int last = k.m.grid.ncells;
    EXPECT_EQ(s.wse_max[last], -inf);
    EXPECT_EQ(s.wse_sum[last], 0.0f);
    EXPECT_EQ(s.sed_wet[last], 0.0f);
    // Minima and the other statistics start afresh.
    EXPECT_EQ(s.wse_min[1], 1e20f);
  }
}

TEST(Statistics, RestartWarningsAndStop) {
  auto prepared = [](StatCase& k, bool sed) {
    k.m.sed.sedtrans = sed;
    k.m.hydro.time.timestep_base = 60.0;
    k.m.out.coldstart = false;
    k.cards(sed ? "GLOBAL_STATISTICS 0 24 1" : "GLOBAL_STATISTICS 0 24 1");
    stat_init(k.m);
    k.m.hydro.time.time_hrs = 1.5f;
    k.m.hydro.time.time = 5400.0f;
  };
  {
    StatCase k;
    prepared(k, false);
    stat_restart(k.m);
    EXPECT_NE(k.out.str().find("WARNING: Could not open simulation statistics file:\n" + k.file()), std::string::npos)
        << k.out.str();
  }
  {
    StatCase k;
    prepared(k, false);
    write_stored(k, "Other", false);
    stat_restart(k.m);
    EXPECT_NE(k.out.str().find("WARNING: Invalid dataset in simulation statistics file:\n" + k.file() +
                               "\n  Path:\nSimulation"),
              std::string::npos)
        << k.out.str();
    EXPECT_EQ(k.m.out.stat.flow.count, 0);
  }
  {
    // Sediment on now, off in the run that wrote the file.
    StatCase k;
    prepared(k, true);
    write_stored(k, "Simulation", false);
    EXPECT_THROW(stat_restart(k.m), RunStop);
    EXPECT_NE(k.out.str().find("Could not open dataset from"), std::string::npos);
    EXPECT_NE(k.out.str().find("  Path: Simulation/Sed_Transp_Net"), std::string::npos);
  }
}

}  // namespace
}  // namespace qel
