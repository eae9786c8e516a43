// Observation cells and save points: their cards and blocks, the text layouts of headers
// and rows, and a card-file run whose text series are read back against its datasets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "output/output.h"
#include "output/textseries.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "output_test_util.h"
#include "test_files.h"
#include "xmdf/xf.h"

using namespace qel;
using namespace qel::testing;
using namespace qel::outtest;

namespace {

// Feeds `text` to the card reader of the output module as the card loop does; returns
// the names of the cards it did not take, in order.
std::vector<std::string> feed(Model& m, const std::string& text) {
  out_default(m);
  m.run.card_unit.open_text(text, "t.qlcards");
  std::vector<std::string> left;
  std::string line;
  while (m.run.card_unit.next(line)) {
    const std::string name = card_name_of(line);
    if (name.empty()) continue;
    if (!out_cards(m, name)) left.push_back(name);
  }
  return left;
}

}  // namespace

TEST(TextSeries, Layouts) {
  EXPECT_EQ(obs_row(1.5f, {0.1f, 0.0f, -1.5e-12f}), "     1.5000  1.0000E-01  0.0000E+00 -1.5000E-12\n");
  EXPECT_EQ(obs_row(0.0f, {std::nanf("")}), "     0.0000 " + ftext::ES(std::nanf(""), 11, 4) + "\n");
  EXPECT_EQ(obs_row(123456.0f, {}), " **********\n");  // F10.4 overflow as the text layer gives it
  // 300 cells: header lines of 255 and 45 ids, rows of 255 values then 45.
  std::vector<int> ids(300);
  for (int i = 0; i < 300; ++i) ids[static_cast<std::size_t>(i)] = i + 1;
  const std::string h = obs_header(ids);
  const std::size_t nl = h.find('\n');
  EXPECT_EQ(nl, 11u + 255u * 10u);
  EXPECT_EQ(h.substr(nl + 1, 11), "% time(hrs)");
  EXPECT_EQ(h.size(), nl + 1 + 11 + 45 * 10 + 1);
  const std::string r = obs_row(1.0f, std::vector<real>(300, 1.0f));
  EXPECT_EQ(r.find('\n'), 11u + 255u * 12u);
  EXPECT_EQ(r.size(), 11u + 255u * 12u + 1 + 45 * 12 + 1);
}

// Each kind on the cards gets its name, its variables and its summary line; a kind left
// off prints nothing.
TEST(ObsCells, KindsNameTheirVariablesAndSummaryLines) {
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  feed(m,
       "ELEV_OBS_CELLS_BEGIN\n1\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 60\n"
       "Q_TRANS_OBS_CELLS_BEGIN\n2\nQ_TRANS_OBS_CELLS_END\nQ_TRANS_RATE_INCREMENT 120.5\n"
       "BED_OBS_CELLS_BEGIN\n3\nBED_OBS_CELLS_END\nBED_COMPOSITION_INCREMENT 7200\n");
  struct Case {
    std::size_t kind;
    std::string name;
    std::vector<std::string> vars;
  };
  const Case cases[] = {
      {1, "Time_Series", {"u", "v", "eta", "velpro"}},
      {2, "", {}},
      {3, "Transport", {"Csus", "qtx", "qty", "sal", "Csuspro"}},
      {4, "Bed_Composition", {"bed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(m.out.obs_kinds[c.kind].on, !c.name.empty());
    EXPECT_EQ(m.out.obs_kinds[c.kind].name, c.name);
    EXPECT_EQ(m.out.obs_kinds[c.kind].var_names, c.vars);
  }
  std::vector<std::string> lines;
  obs_savept_summary(m, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Observation Cells:              ON",
                                             "  Time series increment:        60.00 sec",
                                             "  Transport increment:         120.50 sec",
                                             "  Bed increment:              7200.00 sec"}));
  // The flow-rate kind names its variables as the others do.
  Model q;
  q.diag.con.out = &out;
  feed(q, "FLOW_OBS_CELLS_BEGIN\n4\nFLOW_OBS_CELLS_END\nFLOW_RATE_INCREMENT 30\n");
  EXPECT_EQ(q.out.obs_kinds[2].name, "Flow_Rate");
  EXPECT_EQ(q.out.obs_kinds[2].var_names, (std::vector<std::string>{"Qx", "Qy"}));
  lines.clear();
  obs_savept_summary(q, lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"Observation Cells:              ON",
                                             "  Flow rate increment:          30.00 sec"}));
}

TEST(ObsCells, CellListCards) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<int> ids;
    bool on;                        // obs_cells_on
    std::vector<std::string> left;  // cards that reach the loop untaken
  };
  const std::vector<Case> cases = {
      {"end card", "ELEV_OBS_CELLS_BEGIN\n105\n\n17\nELEV_OBS_CELLS_END\nFOO 1\n", {105, 17}, true, {"FOO"}},
      {"0 line ends the list", "FLOW_OBS_CELLS_BEGIN\n5 9\n0\nBAR 2\n", {5}, true, {"0", "BAR"}},
      {"empty list", "ELEV_OBS_CELLS_BEGIN\nELEV_OBS_CELLS_END\n", {}, false, {}},
      {"end of file", "HYDRO_OBS_CELLS_BEGIN\n3\n4", {3, 4}, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    std::ostringstream out;
    m.diag.con.out = &out;
    EXPECT_EQ(feed(m, c.text), c.left);
    const int kind = std::string(c.text).rfind("FLOW", 0) == 0 ? 2 : 1;
    EXPECT_EQ(m.out.obs_kinds[static_cast<std::size_t>(kind)].ids, c.ids);
    EXPECT_TRUE(m.out.obs_kinds[static_cast<std::size_t>(kind)].on);
    EXPECT_EQ(m.out.obs_cells_on, c.on);
  }
  // 1000 cells end the list; the rest go to the card loop, which takes the end card.
  std::string text = "BED_OBS_CELLS_BEGIN\n";
  for (int i = 1; i <= 1002; ++i) text += std::to_string(i) + "\n";
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  const std::vector<std::string> left = feed(m, text + "BED_OBS_CELLS_END\n");
  EXPECT_EQ(m.out.obs_kinds[4].ids.size(), 1000u);
  EXPECT_EQ(left, (std::vector<std::string>{"1001", "1002"}));
  // A second list for an open kind stops, naming the card.
  Model m2;
  std::ostringstream out2;
  std::istringstream in2;
  m2.diag.con.out = &out2;
  m2.diag.con.in = &in2;
  EXPECT_THROW(feed(m2, "FLOW_OBS_CELLS_BEGIN\n1\nFLOW_OBS_CELLS_END\nFLOW_OBS_CELLS_BEGIN\n2\n"), RunStop);
  EXPECT_NE(out2.str().find("FLOW_OBS_CELLS_BEGIN"), std::string::npos) << out2.str();
}

TEST(SavePoints, Blocks) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<int> npoints;  // per group 1..5
    const char* name;          // of the first point of the first group with one
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {"quoted HYDRO WAVES",
       "SAVE_POINT_BEGIN\nNAME Gauge1\nCELL 250\nCOORDINATES 1000.0 2000.0\nGROUPS \"HYDRO WAVES\"\nSAVE_POINT_END\n",
       {1, 0, 0, 1, 0}, "\"Gauge1\"", {}},
      {"unquoted", "SAVE_POINT_BEGIN\nNAME G\nCOORDINATES 1 2\nGROUPS HYDRO WAVES\nSAVE_POINT_END\n", {1, 0, 0, 0, 0},
       "\"G\"", {}},
      {"lower case", "SAVE_POINT_BEGIN\nNAME G\nCOORDINATES 1 2\nGROUPS hydro\nSAVE_POINT_END\n", {0, 0, 0, 0, 0}, "",
       {}},
      {"FLOW HYDRO", "SAVE_POINT_BEGIN\nNAME G\nCOORDINATES 1 2\nGROUPS 'FLOW HYDRO'\nEND\n", {2, 0, 0, 0, 0}, "\"G\"",
       {}},
      {"12 lines without end card",
       "SAVE_POINT_BEGIN\nNAME G\nCOORDINATES 1 2\nGROUPS SED\n# c\n! c\n# c\n# c\n# c\n# c\n# c\nAAA 1\nBBB 2\n",
       {0, 1, 0, 0, 0}, "\"G\"", {"AAA", "BBB"}},
      {"34-character cut",
       "SAVE_POINT_BEGIN\nNAME 'abcdefghijklmnopqrstuvwxyz0123456789XYZ'\nCOORDINATES 1 2\nGROUPS MORPH\nSAVE_POINT_END\n",
       {0, 0, 0, 0, 1}, "\"abcdefghijklmnopqrstuvwxyz01234567\"", {}},
      {"blank lines do not count",
       "SAVE_POINT_BEGIN\n\n\n\n\n\n\n\n\n\n\n\nNAME G\nCOORDINATES 1 2\nGROUPS SALT\nSAVE_POINT_END\n", {0, 0, 1, 0, 0},
       "\"G\"", {}},
      {"one-line card", "SAVE_POINT 'P 1' 7 10.5 20.5 HYDRO SAL\n", {1, 0, 1, 0, 0}, "\"P 1\"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model m;
    std::ostringstream out;
    m.diag.con.out = &out;
    EXPECT_EQ(feed(m, c.text), c.left);
    std::string first;
    bool any = false;
    for (int k = 1; k <= 5; ++k) {
      const SaveptGroup& g = m.out.savept_groups[static_cast<std::size_t>(k)];
      EXPECT_EQ(g.npoints(), c.npoints[static_cast<std::size_t>(k - 1)]) << "group " << k;
      EXPECT_EQ(g.on, g.npoints() > 0);
      if (first.empty() && g.npoints() > 0) first = g.point_names[0];
      any = any || g.on;
    }
    EXPECT_EQ(first, c.name);
    EXPECT_EQ(m.out.savept_on, any);
  }
  // A block whose second point has no name gets a blank one, not the first point's.
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  feed(m, "SAVE_POINT_BEGIN\nNAME A\nCOORDINATES 1 2\nGROUPS HYDRO\nEND\nSAVE_POINT_BEGIN\nCELL 3\nGROUPS HYDRO\nEND\n");
  ASSERT_EQ(m.out.savept_groups[1].npoints(), 2);
  EXPECT_EQ(m.out.savept_groups[1].point_names[1], "\"\"");
  // A one-line point that ends before its coordinates stops, naming the card file.
  Model m2;
  std::ostringstream out2;
  std::istringstream in2;
  m2.diag.con.out = &out2;
  m2.diag.con.in = &in2;
  EXPECT_THROW(feed(m2, "SAVE_POINT P 7\n"), RunStop);
  EXPECT_NE(out2.str().find("Invalid Card Specification: "), std::string::npos) << out2.str();
}

namespace {

std::string run_basin(const std::string& cards, int expect_status = 0) {
  write_file("basin.cart", basin_grid(true));
  write_file("basin.qlcards", "QEL_VERSION 4.10\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 60\n"
                              "STARTING_DATE_TIME 2000-01-01 12:00:00\n" + cards + "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({(fs::current_path() / "basin.qlcards").string()}), expect_status) << run.out.str();
  return run.out.str();
}

const char* const kObsCards =
    "DURATION_RUN 0.1 hrs\n"
    "TIME_LIST_1 1 0 1 0.0166666667\n"
    "WSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1\n"
    "ELEV_OBS_CELLS_BEGIN\n2\n9\n17\nELEV_OBS_CELLS_END\n"
    "TIME_SERIES_INCREMENT 60\n"
    "FLOW_OBS_CELLS_BEGIN\n2\n9\n17\nFLOW_OBS_CELLS_END\n"
    "SAVE_POINT_LABEL Gauges\n"
    "SAVE_POINT_BEGIN\nNAME Gauge1\nCOORDINATES 240.0 160.0\nGROUPS HYDRO\nSAVE_POINT_END\n"
    "HYDRO_OUTPUT_INTERVAL 1 min\n";

// A cold start from the seiche's level (kAmplitude cos(pi x / 600 m), still): the level is
// put in before the wet state is formed from it, and the previous levels are taken after.
void release_seiche(FlowSteps& s) {
  auto at = std::find_if(s.initial_state.begin(), s.initial_state.end(),
                         [](const NamedOp& o) { return o.name == "initial_wet_state"; });
  at = s.initial_state.insert(at, {"seiche_level", [](Model& m) {
                                     for (int i = 1; i <= m.grid.ncells_total; ++i)
                                       m.hydro.flow.p[i] = static_cast<real>(
                                           m.hydro.set.grav * kAmplitude * std::cos(3.14159265358979 * m.grid.x[i] / 600.0));
                                   },
                                   {}});
  s.initial_state.insert(at + 2, {"seiche_previous_levels", flow_store_levels, {}});
}

}  // namespace

// A cold start with every text series of the flow: the observation rows and the save
// point's rows carry the moving levels of the model-data file.
TEST(ObsCells, CardRunWritesTheTextSeries) {
  ScopedTempDir tmp;
  write_file("basin.cart", basin_grid(true));
  std::string console;
  ASSERT_EQ(run_cards(kObsCards, console, release_seiche), 0) << console;
  EXPECT_NE(console.find("Start Mode:                     COLD"), std::string::npos) << console;
  const std::string dir = fs::current_path().string() + "/";
  for (const char* f : {"basin_u.txt", "basin_v.txt", "basin_eta.txt", "basin_velpro.txt", "basin_Qx.txt",
                        "basin_Qy.txt", "basin.spx", "basin_eta.sp", "basin_uv.sp", "basin_flux.sp", "basin_totdep.sp"})
    EXPECT_TRUE(fs::exists(f)) << f << "\n" << console;
  EXPECT_EQ(lines_of("basin_velpro.txt"), std::vector<std::string>{"% time(hrs)         2         9        17"});
  const std::vector<std::string> eta = lines_of("basin_eta.txt");
  ASSERT_EQ(eta.size(), 8u);  // header and the rows at 0, 1, ..., 6 min
  EXPECT_EQ(eta[0], "% time(hrs)         2         9        17");
  // Every row equals the water level of the model-data file at those cells; the levels
  // move, so the comparison is not one between zeros.
  double largest = 0, change = 0;
  const std::vector<float> first = step_of("basin_wse.h5", "Simulation/Water_Elevation", 1, 24);
  for (int k = 1; k <= 7; ++k) {
    const std::vector<float> wse = step_of("basin_wse.h5", "Simulation/Water_Elevation", k, 24);
    ASSERT_EQ(wse.size(), 24u);
    std::string row = " " + ftext::F(static_cast<float>((k - 1) / 60.0), 10, 4);
    for (int c : {2, 9, 17}) {
      row += " " + ftext::ES(wse[static_cast<std::size_t>(c - 1)], 11, 4);
      largest = std::max(largest, std::fabs(double(wse[static_cast<std::size_t>(c - 1)])));
      change = std::max(change, std::fabs(double(wse[static_cast<std::size_t>(c - 1)]) - first[static_cast<std::size_t>(c - 1)]));
    }
    EXPECT_EQ(eta[static_cast<std::size_t>(k)], row) << "row " << k;
  }
  EXPECT_GT(largest, 0.5 * kAmplitude);
  EXPECT_GT(change, 0.01 * kAmplitude);
  // The save point's level rows at its nearest cell (cell 9, centre 250, 150).
  const std::vector<std::string> sp = lines_of("basin_eta.sp");
  const std::vector<std::string> head = {
      "SAVE_POINT_OUTPUT   eta",
      "REFERENCE_TIME      2000-01-01 12:00:00 UTC",
      "SAVE_POINT_LABEL    \"Gauges\"",
  };
  ASSERT_EQ(sp.size(), 28u);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(sp[i], head[i]);
  EXPECT_EQ(sp[3].substr(0, 20), "CREATION_DATE       ");
  EXPECT_EQ(sp[4], "QEL_VERSION         " + ftext::F(4.1, 5, 2).substr(1) + ".48");
  const std::vector<std::string> rest = {"HORIZ_PROJECTION    ", "VERT_DATUM          ", "TIME_UNITS          hrs",
                                         "OUTPUT_UNITS        m         ", "NUMBER_POINTS       1", " ", "NAME_BEGIN",
                                         "  \"Gauge1\"", "NAME_END", " ", "XY_BEGIN", "      240.0000     160.0000",
                                         "XY_END", " ", "SCALAR_TS_BEGIN"};
  for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(sp[5 + i], rest[i]) << i;
  ASSERT_EQ(sp.size(), 5 + rest.size() + 7 + 1);
  for (int k = 1; k <= 7; ++k) {
    const std::vector<float> wse = step_of("basin_wse.h5", "Simulation/Water_Elevation", k, 24);
    EXPECT_EQ(sp[5 + rest.size() + static_cast<std::size_t>(k - 1)],
              " " + ftext::ES(static_cast<float>((k - 1) / 60.0), 11, 4) + " " + ftext::ES(wse[8], 11, 4));
  }
  EXPECT_EQ(sp.back(), "SCALAR_TS_END");
  EXPECT_EQ(lines_of("basin_uv.sp")[19], "VECTOR_TS_BEGIN    !Global space");
  EXPECT_EQ(lines_of("basin_uv.sp").back(), "VECTOR_TS_END");
  const std::vector<std::string> spx = lines_of("basin.spx");
  ASSERT_EQ(spx.size(), 6u);
  EXPECT_EQ(spx[0], "QEL_FLOW_SAVE_PTS_FILENAMES");
  EXPECT_EQ(spx[1], "SAVE_POINT_LABEL    \"Gauges\"");
  EXPECT_EQ(spx[2].size(), 200u);
  EXPECT_EQ(spx[2].substr(0, dir.size() + 12), dir + "basin_eta.sp");
}

TEST(ObsCells, InvalidCellStops) {
  ScopedTempDir tmp;
  for (const char* id : {"24", "25", "-3"}) {
    SCOPED_TRACE(id);
    const std::string console =
        run_basin(std::string("DURATION_RUN 0.1 hrs\nELEV_OBS_CELLS_BEGIN\n") + id + "\nELEV_OBS_CELLS_END\n", 1);
    EXPECT_NE(console.find(std::string("Invalid observation cell for Time_Series: ") + id), std::string::npos)
        << console;
  }
}

namespace {

// A model on the grid `grid_text` with the observation cells and save points of `cards`,
// its text files in the working folder, steps of 600 s and still water everywhere.
void setup_text_outputs(Model& m, const std::string& grid_text, const std::string& cards) {
  write_file("basin.cart", grid_text);
  m.grid.grid_file = (fs::current_path() / "basin.cart").string();
  grid_read(m.diag, m.grid, m.run, m.out);
  feed(m, cards);
  m.run.flow_path = fs::current_path().string() + "/";
  m.run.project_name = "basin";
  m.hydro.time.start_date = {2000, 1, 1, 12, 0, 0};
  m.hydro.time.dt = 600.0f;
  m.hydro.time.timestep_d = 600.0;
  const int n = m.grid.ncells_total;
  FlowState& f = m.hydro.flow;
  f.iwet.assign(n, 1);
  for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.h, &f.p}) a->assign(n, 0.0f);
}

void set_time(Model& m, double seconds) {
  m.hydro.time.time_d = seconds;
  m.hydro.time.time = static_cast<real>(seconds);
  m.hydro.time.time_hrs = static_cast<real>(seconds / 3600.0);
}

std::string es(real v) { return " " + ftext::ES(v, 11, 4); }

}  // namespace

// Each point takes the nearest active cell centre, the lower number on a tie; a given cell
// in 1..ncells that differs from it draws the three-line warning, and only such a cell.
TEST(SavePoints, NearestCellTieAndWarning) {
  struct Case {
    const char* what;
    const char* place;  // CELL and COORDINATES lines of the block
    int cell;           // found
    int warned;         // the given cell named by the warning (0: no warning)
  };
  // Centres: cell 8 (150, 150), 9 (250, 150), 14 (150, 250), 15 (250, 250). Without the
  // angle card the grid is not turned at all (the card's 0 is held as 360 degrees, whose
  // single-precision sine moves the centres by some 1e-5 m and would break the ties).
  const std::vector<Case> cases = {
      {"two centres at one distance", "COORDINATES 200.0 150.0\n", 8, 0},
      {"four centres at one distance, given the last", "CELL 15\nCOORDINATES 200.0 200.0\n", 8, 15},
      {"given the cell found", "CELL 8\nCOORDINATES 200.0 150.0\n", 8, 0},
      {"given a cell beyond the active cells", "CELL 24\nCOORDINATES 200.0 150.0\n", 8, 0},
      {"given a cell that is not the nearest", "CELL 3\nCOORDINATES 240.0 160.0\n", 9, 3},
      {"cell only: its own centre", "CELL 15\n", 15, 0},
      // So far off that every centre is as near: the first cell, never none (cell 0, which
      // was read outside the fields).
      {"a point far off the grid", "COORDINATES 150.0 1e30\n", 1, 0},
      {"a point far off the grid, given its cell", "CELL 15\nCOORDINATES -1e25 -1e25\n", 1, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tmp;
    testsupport::ConsoleModel io;
    Model& m = io.m;
    std::string grid = basin_grid(true);
    grid.erase(grid.find("GRID_ANGLE 0.0\n"), 15);
    setup_text_outputs(m, grid, std::string("SAVE_POINT_BEGIN\nNAME P\n") + c.place + "GROUPS HYDRO\nSAVE_POINT_END\n");
    savept_init(m);
    ASSERT_EQ(m.out.savept_groups[1].cells.size(), 1u);
    EXPECT_EQ(m.out.savept_groups[1].cells[0], c.cell);
    const std::string out = io.out.str();
    const std::size_t w = out.find("Specific cell ID for Save Point may be incorrect");
    EXPECT_EQ(w != std::string::npos, c.warned != 0) << out;
    if (c.warned == 0) continue;
    EXPECT_NE(out.find(" Specified Cell ID: " + ftext::list_field(c.warned), w), std::string::npos) << out;
    EXPECT_NE(out.find(" Calculated Cell ID: " + ftext::list_field(c.cell), w), std::string::npos) << out;
  }
}

// On a grid turned by 90 degrees the points are placed and the vectors written in global
// axes: a current (1, 2) along the grid's own axes is (-2, 1) in the rows.
TEST(SavePoints, VectorsRotatedByTheGridAngle) {
  ScopedTempDir tmp;
  testsupport::ConsoleModel io;
  Model& m = io.m;
  std::string grid = basin_grid(true);
  grid.replace(grid.find("GRID_ANGLE 0.0"), 14, "GRID_ANGLE 270.0");  // the card counts clockwise
  // Cell 9 (250, 150 on the grid) by its cell only, cell 7 (50, 150) by its global place;
  // currents (1, 2) and (-0.5, 0.25) along the grid's axes.
  setup_text_outputs(m, grid,
                     "SAVE_POINT_BEGIN\nNAME A\nCELL 9\nGROUPS HYDRO\nSAVE_POINT_END\n"
                     "SAVE_POINT_BEGIN\nNAME B\nCOORDINATES -150.0 50.0\nGROUPS HYDRO\nSAVE_POINT_END\n");
  ASSERT_EQ(m.grid.grid_angle, 90.0f);
  FlowState& f = m.hydro.flow;
  f.u[9] = 1.0f;
  f.v[9] = 2.0f;
  f.h[9] = 3.0f;
  f.u[7] = -0.5f;
  f.v[7] = 0.25f;
  f.h[7] = 2.0f;
  savept_init(m);
  EXPECT_EQ(m.out.savept_groups[1].cells, (std::vector<int>{9, 7}));
  set_time(m, 0.0);
  savept_write(m);
  const std::vector<std::string> head = lines_of("basin_uv.sp");
  ASSERT_GE(head.size(), 18u);
  ASSERT_EQ(head[16], "XY_BEGIN");
  EXPECT_EQ(head[17], "     -150.0000     250.0000");  // A stands at its cell's global centre
  EXPECT_EQ(head[18], "     -150.0000      50.0000");
  EXPECT_EQ(sp_rows("basin_uv.sp"),
            std::vector<std::string>{"  0.0000E+00 -2.0000E+00  1.0000E+00 -2.5000E-01 -5.0000E-01"});
  EXPECT_EQ(sp_rows("basin_flux.sp"),
            std::vector<std::string>{"  0.0000E+00 -6.0000E+00  3.0000E+00 -5.0000E-01 -1.0000E+00"});
}

// A vector of 200 points writes the time and 255 values on a row's first line and the
// other 145 on a second; its scalar rows fit on one line.
TEST(SavePoints, TwoHundredPointsOfAVector) {
  ScopedTempDir tmp;
  testsupport::ConsoleModel io;
  Model& m = io.m;
  std::string cards;
  std::vector<int> cells;
  for (int p = 0; p < 200; ++p) {
    const int c = 1 + p % 23;
    cells.push_back(c);
    const int i = (c - 1) % 6, j = (c - 1) / 6;
    cards += "SAVE_POINT P" + std::to_string(p + 1) + " 0 " + std::to_string(50 + 100 * i) + " " +
             std::to_string(50 + 100 * j) + " HYDRO\n";
  }
  setup_text_outputs(m, basin_grid(true), cards);
  FlowState& f = m.hydro.flow;
  for (int c = 1; c <= 23; ++c) {
    f.u[c] = 0.01f * static_cast<real>(c);
    f.v[c] = -0.02f * static_cast<real>(c);
    f.eta[c] = 0.1f * static_cast<real>(c);
  }
  savept_init(m);
  EXPECT_EQ(m.out.savept_groups[1].cells, cells);
  set_time(m, 1800.0);
  savept_write(m);
  std::string row = es(0.5f), eta = es(0.5f);
  for (int c : cells) {
    row += es(f.u[c]) + es(f.v[c]);
    eta += es(f.eta[c]);
  }
  const std::size_t cut = 12 + 255 * 12;  // the time and 255 values
  EXPECT_EQ(sp_rows("basin_uv.sp"), (std::vector<std::string>{row.substr(0, cut), row.substr(cut)}));
  EXPECT_EQ(sp_rows("basin_uv.sp")[1].size(), 145u * 12u);
  EXPECT_EQ(sp_rows("basin_eta.sp"), std::vector<std::string>{eta});
}

// The groups and kinds of sediment, salinity and waves, on a model whose switches and fields
// are set by hand: the index, the headers and the rows of each file as the readers expect
// them, the cadence of each kind and group, and what a cold start deletes and creates.
TEST(SavePoints, SedimentSalinityAndWaveFiles) {
  struct Case {
    const char* what;
    bool sed, sal, waves;
  };
  for (const Case& c : {Case{"all on", true, true, true}, Case{"sediment off", false, true, false}}) {
    SCOPED_TRACE(c.what);
    ScopedTempDir tmp;
    testsupport::ConsoleModel io;
    Model& m = io.m;
    // Full-grid cell 1 inactive: full id k is active cell k - 1.
    std::string grid = basin_grid(false);
    grid.replace(grid.find("GRID_ACTIVITY_BEGIN\n1\n"), 22, "GRID_ACTIVITY_BEGIN\n0\n");
    setup_text_outputs(m, grid,
                       "ELEV_OBS_CELLS_BEGIN\n9\nELEV_OBS_CELLS_END\nTIME_SERIES_INCREMENT 3600\n"
                       "Q_TRANS_OBS_CELLS_BEGIN\n9\n17\nQ_TRANS_OBS_CELLS_END\n"
                       "BED_OBS_CELLS_BEGIN\n17\nBED_OBS_CELLS_END\nBED_COMPOSITION_INCREMENT 1200\n"
                       "SAVE_POINT_BEGIN\nNAME G\nCOORDINATES 250.0 150.0\nGROUPS \"HYDRO SED SALT WAVES MORPH\"\n"
                       "SAVE_POINT_END\nWAVES_OUTPUT_INTERVAL 1 hrs\n");
    m.run.model_version.number = 1.5f;
    m.run.model_version.revision = 3;
    m.sed.sedtrans = c.sed;
    m.sal.calc_salinity = c.sal;
    m.steer.steer_on = c.waves;
    const int n = m.grid.ncells_total;
    FlowState& f = m.hydro.flow;
    SedRecord& s = m.sed;
    WaveRecord& w = m.waves;
    for (CellField<real>* a : {&s.rs, &s.Ct, &s.qtx, &s.qty, &s.zb0, &m.sal.sal, &w.Whgt, &w.Wper, &w.wunitx, &w.wunity,
                               &w.wavediss})
      a->assign(n, 0.0f);
    s.nsed = 3;
    s.pbk.assign(n, 3, 1, 0.0f);
    for (int i = 1; i <= n; ++i) {
      const real k = static_cast<real>(i);
      f.eta[i] = 0.01f * k;
      f.h[i] = 5.0f + 0.01f * k;
      f.u[i] = 0.3f;
      f.v[i] = -0.4f;
      s.rs[i] = 0.5f;
      s.Ct[i] = 0.01f * k;
      s.qtx[i] = 1e-3f * k;
      s.qty[i] = -2e-3f * k;
      s.zb0[i] = m.grid.zb[i] - 0.25f;
      m.sal.sal[i] = 30.0f + k;
      w.Whgt[i] = 0.1f * k;
      w.Wper[i] = 8.0f;
      w.wunitx[i] = 0.6f;
      w.wunity[i] = 0.8f;
      w.wavediss[i] = k;
      for (int ks = 1; ks <= 3; ++ks) s.pbk(i, ks, 1) = 0.1f * static_cast<real>(ks) + 1e-3f * k;
    }
    // Files of an earlier run, of every group.
    for (const char* old : {"basin_eta.sp", "basin_susp_conc.sp", "basin_salt.sp", "basin_diss.sp", "basin_morph.sp"})
      write_file(old, "old\n");
    obs_cells_init(m);
    savept_init(m);
    ASSERT_EQ(m.out.savept_groups[1].cells, std::vector<int>{8});
    for (int k = 0; k <= 12; ++k) {
      set_time(m, 600.0 * k);
      obs_cells_write(m);
      savept_write(m);
    }
    savept_close(m);

    // The index lists the files of the groups that are on, in group order.
    struct SpFile {
      const char* var;
      const char* units;  // as written: 10 characters
      bool vector;
      bool on;
      const char* values;  // of every row at the point (active cell 8)
    };
    const std::vector<SpFile> files = {
        {"eta", "m         ", false, true, "  8.0000E-02"},
        {"uv", "m/sec     ", true, true, "  3.0000E-01 -4.0000E-01"},
        {"flux", "m^2/sec   ", true, true, "  1.5240E+00 -2.0320E+00"},
        {"totdep", "m         ", false, true, "  5.0800E+00"},
        {"susp_conc", "kg/m^3    ", false, c.sed, "  4.0000E-02"},
        {"trans", "kg/m/sec  ", true, c.sed, "  8.0000E-03 -1.6000E-02"},
        {"susp_epsv", "m^2/sec   ", false, c.sed, " -9.9900E+02"},
        {"susp_beta", "-         ", false, c.sed, " -9.9900E+02"},
        {"salt", "ppt       ", false, c.sal, "  3.8000E+01"},
        {"height", "m         ", false, c.waves, "  8.0000E-01"},
        {"period", "sec       ", false, c.waves, "  8.0000E+00"},
        {"hgt-vec", "m         ", true, c.waves, "  4.8000E-01  6.4000E-01"},
        {"diss", "N/m/s     ", false, c.waves, "  8.0000E+00"},
        {"depth", "m         ", false, c.sed, "  5.0000E+00"},
        {"morph", "m         ", false, c.sed, "  2.5000E-01"},
    };
    const std::string dir = fs::current_path().string() + "/";
    std::vector<std::string> spx = {"QEL_FLOW_SAVE_PTS_FILENAMES", "SAVE_POINT_LABEL    \"\""};
    for (const SpFile& sf : files) {
      SCOPED_TRACE(sf.var);
      const std::string name = std::string("basin_") + sf.var + ".sp";
      EXPECT_EQ(fs::exists(name), sf.on);
      if (!sf.on) continue;
      std::string padded = dir + name;
      padded.resize(200, ' ');
      spx.push_back(padded);
      std::vector<std::string> l = lines_of(name);
      ASSERT_GE(l.size(), 21u);
      ASSERT_EQ(l[3].substr(0, 20), "CREATION_DATE       ");
      l[3] = "CREATION_DATE";
      const std::vector<std::string> head = {
          "SAVE_POINT_OUTPUT   " + std::string(sf.var),
          "REFERENCE_TIME      2000-01-01 12:00:00 UTC",
          "SAVE_POINT_LABEL    \"\"",
          "CREATION_DATE",
          "QEL_VERSION         1.50.03",
          "HORIZ_PROJECTION    ",
          "VERT_DATUM          ",
          "TIME_UNITS          hrs",
          "OUTPUT_UNITS        " + std::string(sf.units),
          "NUMBER_POINTS       1",
          " ",
          "NAME_BEGIN",
          "  \"G\"",
          "NAME_END",
          " ",
          "XY_BEGIN",
          "      250.0000     150.0000",
          "XY_END",
          " ",
          sf.vector ? "VECTOR_TS_BEGIN    !Global space" : "SCALAR_TS_BEGIN",
      };
      EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 20), head);
      // Rows at every step, the waves' every hour; then the end line.
      std::vector<std::string> rows;
      const int every = std::string(sf.var) == "height" || std::string(sf.var) == "period" ||
                                std::string(sf.var) == "hgt-vec" || std::string(sf.var) == "diss"
                            ? 6
                            : 1;
      for (int k = 0; k <= 12; k += every)
        rows.push_back(" " + ftext::ES(static_cast<real>(600.0 * k / 3600.0), 11, 4) + sf.values);
      rows.push_back(sf.vector ? "VECTOR_TS_END" : "SCALAR_TS_END");
      EXPECT_EQ(std::vector<std::string>(l.begin() + 20, l.end()), rows);
    }
    EXPECT_EQ(lines_of("basin.spx"), spx);
    for (const char* old : {"basin_salt.sp", "basin_eta.sp"}) EXPECT_NE(lines_of(old)[0], "old");

    // Observation cells: the header keeps the ids of the cards, the rows take the values of
    // their active cells (8 and 16); the transport kind writes at every step, the bed kind
    // every 1200 s with one row per size class, the level kind every hour.
    // Per time, one row per text of `values`.
    auto obs_rows = [](const std::vector<int>& secs, const std::vector<std::string>& values) {
      std::vector<std::string> r;
      for (int t : secs)
        for (const std::string& v : values) r.push_back(" " + ftext::F(static_cast<real>(t / 3600.0), 10, 4) + v);
      return r;
    };
    std::vector<int> every_step;
    for (int k = 0; k <= 12; ++k) every_step.push_back(600 * k);
    auto with_header = [](const std::string& h, std::vector<std::string> rows) {
      rows.insert(rows.begin(), h);
      return rows;
    };
    const std::string ids2 = "% time(hrs)         9        17";
    EXPECT_EQ(lines_of("basin_eta.txt"), with_header("% time(hrs)         9", obs_rows({0, 3600, 7200}, {"  8.0000E-02"})));
    EXPECT_EQ(lines_of("basin_Csuspro.txt"), std::vector<std::string>{ids2});
    EXPECT_EQ(lines_of("basin_sal.txt"), with_header(ids2, obs_rows(every_step, {"  3.8000E+01  4.6000E+01"})));
    EXPECT_EQ(fs::exists("basin_Csus.txt"), c.sed);
    EXPECT_EQ(fs::exists("basin_qtx.txt"), c.sed);
    EXPECT_EQ(fs::exists("basin_qty.txt"), c.sed);
    if (c.sed) {
      EXPECT_EQ(lines_of("basin_Csus.txt"), with_header(ids2, obs_rows(every_step, {"  4.0000E-02  8.0000E-02"})));
      EXPECT_EQ(lines_of("basin_qtx.txt"), with_header(ids2, obs_rows(every_step, {"  8.0000E-03  1.6000E-02"})));
      EXPECT_EQ(lines_of("basin_qty.txt"), with_header(ids2, obs_rows(every_step, {" -1.6000E-02 -3.2000E-02"})));
    }
    // The bed rows are written from the fields as they stand (the sediment switch is the
    // set-up's business); three classes give three rows per time.
    EXPECT_EQ(lines_of("basin_bed.txt"),
              with_header("% time(hrs)        17",
                          obs_rows({0, 1200, 2400, 3600, 4800, 6000, 7200}, {"  1.1600E-01", "  2.1600E-01", "  3.1600E-01"})));
  }
}
