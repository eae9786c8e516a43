// Observation cells and save points: their cards and blocks, the text layouts of headers
// and rows, and a card-file run whose text series are read back against its datasets.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "model/model.h"
#include "output/output.h"
#include "output/textseries.h"
#include "run/entry.h"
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
  Model m;
  std::ostringstream out;
  std::istringstream in;
  m.diag.con.out = &out;
  m.diag.con.in = &in;
  const std::string card_file = (fs::current_path() / "basin.qlcards").string();
  const char* argv[] = {"qel", card_file.c_str()};
  EXPECT_EQ(qel_main(m, 2, argv), expect_status) << out.str();
  return out.str();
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

}  // namespace

TEST(ObsCells, CardRunWritesTheTextSeries) {
  ScopedTempDir tmp;
  const std::string console = run_basin(kObsCards);
  const std::string dir = fs::current_path().string() + "/";
  for (const char* f : {"basin_u.txt", "basin_v.txt", "basin_eta.txt", "basin_velpro.txt", "basin_Qx.txt",
                        "basin_Qy.txt", "basin.spx", "basin_eta.sp", "basin_uv.sp", "basin_flux.sp", "basin_totdep.sp"})
    EXPECT_TRUE(fs::exists(f)) << f << "\n" << console;
  EXPECT_EQ(lines_of("basin_velpro.txt"), std::vector<std::string>{"% time(hrs)         2         9        17"});
  const std::vector<std::string> eta = lines_of("basin_eta.txt");
  ASSERT_EQ(eta.size(), 8u);  // header and the rows at 0, 1, ..., 6 min
  EXPECT_EQ(eta[0], "% time(hrs)         2         9        17");
  // Every row equals the water level of the model-data file at those cells.
  for (int k = 1; k <= 7; ++k) {
    const std::vector<float> wse = step_of("basin_wse.h5", "Simulation/Water_Elevation", k, 24);
    ASSERT_EQ(wse.size(), 24u);
    std::string row = " " + ftext::F(static_cast<float>((k - 1) / 60.0), 10, 4);
    for (int c : {2, 9, 17}) row += " " + ftext::ES(wse[static_cast<std::size_t>(c - 1)], 11, 4);
    EXPECT_EQ(eta[static_cast<std::size_t>(k)], row) << "row " << k;
  }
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
