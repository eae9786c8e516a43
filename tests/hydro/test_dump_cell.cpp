// Solver-failure cell report: header, the labelled flow section and the optional
// sediment and wave sections, on the console and in the diagnostics file alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "numerics/dump_cell.h"
#include "records/model.h"
#include "console_model.h"
#include "test_temp_dir.h"

using namespace qel;

namespace {

// One active Cartesian cell (column 2, row 3 of a grid 5 columns wide, so cell 12 of the
// full grid) closed by four ghost cells.
void one_cell(Model& m, int nfaces) {
  GridRecord& g = m.grid;
  g.ncells = 1;
  g.ncells_total = 1 + nfaces;
  g.nmaxfaces = 4;
  g.ncface.assign(g.ncells_total, 4);
  g.ncface[1] = nfaces;
  g.cell2cell.assign(g.ncells_total, 4, 0);
  for (int k = 1; k <= nfaces; ++k) g.cell2cell(1, k) = 1 + k;
  g.ncol = 5;
  g.full_id.assign(1, 12);
  g.global_centres = true;
  for (auto* a : {&g.x, &g.y, &g.zb}) a->assign(g.ncells_total, 0.0f);
  g.ds.assign(g.ncells_total, 4, 1.0f);
  g.dn.assign(g.ncells_total, 4, 1.0f);
  FlowState& f = m.hydro.flow;
  f.iwet.assign(g.ncells_total, 1);
  f.iwet1.assign(g.ncells_total, 1);
  for (auto* a : {&f.u, &f.v, &f.uv, &f.u1, &f.v1, &f.p, &f.pp, &f.h, &f.h1})
    a->assign(g.ncells_total, 0.5f);
  f.flux.assign(g.ncells_total, 4, 0.0f);
}

struct Captured : testsupport::ConsoleModel {
  // A folder of the test's own: the tests of this file run side by side under ctest.
  testsupport::TestTempDir tmp;
  std::filesystem::path diag = tmp.path() / "QEL_DIAG.txt";
  Captured() {
    m.diag.diag_file = diag.string();
    m.run.run_mode = RunMode::flow_alone;
  }
  std::string file_text() const {
    std::ifstream f(diag);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::vector<std::string> console_lines() const {
    std::vector<std::string> lines;
    std::istringstream s(out.str());
    for (std::string l; std::getline(s, l);) lines.push_back(l);
    return lines;
  }
};

}  // namespace

TEST(DumpCell, MomentumFailureOnACartesianGrid) {
  Captured c;
  one_cell(c.m, 4);
  c.m.hydro.iter.hydro_iter = 12;
  diag_dump_cell(c.m, 1, 2);
  const auto lines = c.console_lines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "ERROR in solving the U-momentum equation");
  EXPECT_EQ(lines[2], "Flow Iteration: 12");
  EXPECT_EQ(lines[3], "Cell ID: 12");
  EXPECT_EQ(lines[4].rfind("Global Coordinates: ", 0), 0u);
  EXPECT_EQ(lines[5], " i: 2, j: 3");
  // 19 label/value pairs follow, and nothing more.
  EXPECT_EQ(lines.size(), 6u + 2 * 19);
  EXPECT_EQ(lines[6], "iwet(i),iwet1(i)");
  EXPECT_EQ(lines[12], "cell2cell(1:ncface(i),i)");
  EXPECT_EQ(lines[13], " 2 3 4 5");
  EXPECT_EQ(lines[16], "pp(cell2cell(1:ncface(i),i)");
  EXPECT_EQ(lines[lines.size() - 2], "dux(i),duy(i),dvx(i),dvy(i)");
  // The file holds the same report.
  EXPECT_EQ(c.file_text(), c.out.str());
}

TEST(DumpCell, EquationNumberSelectsHeaderAndSections) {
  struct Case {
    int eq;
    const char* title;  // nullptr: no title line
    bool sediment;
  };
  for (const Case k : {Case{1, "ERROR in solving the pressure equation", false},
                       Case{3, "ERROR in solving the V-momentum equation", false},
                       Case{4, "ERROR in solving the sediment transport equation", true},
                       Case{5, "ERROR in solving the salinity transport equation", false},
                       Case{9, nullptr, false}}) {
    SCOPED_TRACE(k.eq);
    Captured c;
    one_cell(c.m, 4);
    c.m.sed.sedtrans = true;
    diag_dump_cell(c.m, 1, k.eq);
    const auto lines = c.console_lines();
    if (k.title) {
      EXPECT_EQ(lines[1], k.title);
    } else {
      EXPECT_EQ(lines[1].rfind("Flow Iteration:", 0), 0u);
    }
    EXPECT_EQ(c.out.str().find("Sediment Iteration:") != std::string::npos, k.sediment);
    EXPECT_EQ(c.out.str().find("Whgt(i)"), std::string::npos);
  }
}

TEST(DumpCell, TriangleListsThreeNeighboursAndWavesWhenPresent) {
  Captured c;
  one_cell(c.m, 3);
  c.m.grid.igridtype = GridType::unstructured;
  c.m.run.run_mode = RunMode::wave_inline;
  diag_dump_cell(c.m, 1, 2);
  const std::string text = c.out.str();
  EXPECT_NE(text.find("cell2cell(1:ncface(i),i)\n 2 3 4\n"), std::string::npos);
  EXPECT_EQ(text.find(" i: "), std::string::npos);
  EXPECT_NE(text.find("Whgt(i),Wper(i),Wlen(i)"), std::string::npos);
  EXPECT_NE(text.find("us(i),vs(i)"), std::string::npos);
}

TEST(DumpCell, FaceWithoutNeighbourKeepsItsPlaceInTheNeighbourList) {
  Captured c;
  one_cell(c.m, 4);
  c.m.grid.cell2cell(1, 2) = 0;  // a face with no cell behind it
  c.m.hydro.flow.iwet[4] = 0;
  diag_dump_cell(c.m, 1, 1);
  const std::string text = c.out.str();
  // The neighbour list has one entry per face, so that face k is the k-th value.
  EXPECT_NE(text.find("cell2cell(1:ncface(i),i)\n 2 0 4 5\n"), std::string::npos) << text;
  // A missing neighbour has no values of its own.
  EXPECT_NE(text.find("iwet(cell2cell(1:ncface(i),i))\n 1 0 1\n"), std::string::npos) << text;
  EXPECT_EQ(c.file_text(), text);
}
