// Runs through the program on a grid turned by 30 deg, the angle given in three ways: only
// in the grid file, by a GRID_ANGLE card before the boundary blocks, and by one after them.
// The blocks' directions and gradients are given in the world's frame, so the three runs
// must set up the same strings and end in the same levels, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cart_grid_text.h"
#include "console_model.h"
#include "dataset_times.h"
#include "records/grid.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

// 12 x 6 cells of 100 m, 5 m deep, turned by GRID_ANGLE 30; cell (i, j) is i + 12 (j - 1).
std::string grid_text(bool with_angle) {
  testsupport::CartGridText g;
  g.nx = 12;
  g.ny = 6;
  g.dx = 100.0;
  g.x0 = 1000.0;
  g.y0 = 2000.0;
  g.angle = 30.0;
  g.depth = [](int, int) { return 5.0; };
  std::string s = g.text();
  if (!with_angle) s.erase(s.find("GRID_ANGLE"), s.find('\n', s.find("GRID_ANGLE")) + 1 - s.find("GRID_ANGLE"));
  return s;
}

// West column: 12 m^3/s entering from 120 deg (along the grid's x axis at this angle);
// east column: a harmonic tide coming from 210 deg (along the grid's -y axis) with a level
// slope of 0.001 east; north row (corners left out): a constant level with the same slope.
const char* kBlocks =
    "BOUNDARY_BEGIN\nCELLSTRING strings.bid 1\nFLUX_BEGIN\nFLUX_VALUE 12\nFLUX_UNITS m^3/s\n"
    "INFLOW_DIRECTION 120\nFLUX_END\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING strings.bid 2\nWSE_BEGIN\nWSE_GRADIENTS 0.001 0\nWSE_END\n"
    "HARMONIC_BEGIN\nINCIDENT_ANGLE 210\nHARMONIC 30 0.2 0\nHARMONIC_END\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING strings.bid 3\nWSE_BEGIN\nWSE_VALUE 0.05\nWSE_GRADIENTS 0.001 0\nWSE_END\n"
    "BOUNDARY_END\n";

struct AngleRun {
  testsupport::ConsoleModel run;
  std::string boundaries;  ///< the summary's boundary section
  std::vector<float> p, uv;  ///< levels (as p) and currents of every cell at the end, from the hot-start file
};

void run_case(AngleRun& r, const std::string& dir, const std::string& name, bool grid_angle_in_file,
              const std::string& card_before, const std::string& card_after) {
  std::ofstream(dir + name + ".cart") << grid_text(grid_angle_in_file);
  std::ofstream(dir + name + ".qlcards") << "GRID_FILE " << name << ".cart\n" << card_before
                                         << "STARTING_DATE_TIME 2014-01-01 00:00:00\n"
                                            "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1200 s\nRAMP_DURATION 0.05 h\n"
                                         << "HOT_START_TIME 0.33333333 h\nHOT_START_OUTPUT_FILE " << name << "_hot.h5\n"
                                         << kBlocks << card_after << "END_PARAMETERS\n";
  ASSERT_EQ(r.run.run_program({dir + name + ".qlcards"}), 0) << r.run.out.str();
  const std::string text = r.run.out.str();
  // The section runs to the next line of two blanks and a heading.
  std::istringstream lines(text.substr(text.find("  Boundaries\n")));
  std::string line;
  std::getline(lines, line);
  r.boundaries = line + '\n';
  while (std::getline(lines, line) && !(line.size() > 2 && line.compare(0, 2, "  ") == 0 && line[2] != ' '))
    r.boundaries += line + '\n';
  const int n = r.run.m.grid.ncells_total;
  const auto p = testsupport::steps_of(dir + name + "_hot.h5", "Datasets/Cells/Water_Pressure", n, false);
  const auto uv = testsupport::steps_of(dir + name + "_hot.h5", "Datasets/Cells/Current_Velocity", n, true);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(uv.size(), 1u);
  r.p = p[0];
  r.uv = uv[0];
}

TEST(BoundaryGridAngleRun, AngleFromTheGridFileTurnsTheBlocksAsTheCardDoes) {
  testsupport::TestTempDir tmp;
  const std::string dir = tmp.path().string() + "/";
  std::ofstream(dir + "strings.bid") << "3\n6\n1 13 25 37 49 61\n6\n12 24 36 48 60 72\n"
                                        "10\n62 63 64 65 66 67 68 69 70 71\n";
  AngleRun card, file, after;
  run_case(card, dir, "card", false, "GRID_ANGLE 30\n", "");
  run_case(file, dir, "file", true, "", "");
  run_case(after, dir, "after", false, "", "GRID_ANGLE 30\n");

  const Model& ref = card.run.m;
  const GridRecord& g = ref.grid;
  ASSERT_EQ(g.grid_angle, 330.0f);
  // Known answers of the card run: the inflow along the grid's x axis, the tide along its
  // -y axis, and level offsets of 0.001 times the world's east offset from the middle cell.
  const BndFluxStr& q = ref.bnd.bnd_flux_str[1];
  EXPECT_EQ(q.direction, 0.0f);
  const BndTideStr& t = ref.bnd.bnd_tide_str[1];
  EXPECT_NEAR(t.inc_angle, -0.5f * 3.14159265f, 1e-6f);
  const BndWseStr& w = ref.bnd.bnd_wse_str[1];
  ASSERT_EQ(w.ncells, 10);
  ASSERT_EQ(t.ncells, 6);
  auto east_offsets = [&](const BndStrHead& s, const Array1<real>& add) {
    const int mid = s.cells[(s.ncells + 1) / 2];
    for (int j = 1; j <= s.ncells; ++j) {
      const real dx = grid_x_global(g, s.cells[j]) - grid_x_global(g, mid);
      EXPECT_NEAR(add[j], 0.001f * dx, 2e-6f) << j;
    }
  };
  east_offsets(w, w.wse_add);
  east_offsets(t, t.wse_add);
  EXPECT_NE(w.wse_add[10], 0.0f);
  // 30 deg/h over 100 m at sqrt(g 5): the lag grows by 0.0037 rad a cell up the string.
  EXPECT_NEAR(t.lag(6, 1) - t.lag(5, 1), -30.0f * 0.017453292f * 100.0f / std::sqrt(9.80665f * 5.0f) / 3600.0f,
              1e-6f);
  EXPECT_NE(card.boundaries.find("Direction:                 120.000 deg"), std::string::npos) << card.boundaries;
  EXPECT_NE(*std::max_element(card.uv.begin(), card.uv.end()), 0.0f);
  EXPECT_NE(card.boundaries.find("Incident Direction:       210.000 deg"), std::string::npos) << card.boundaries;

  for (const AngleRun* r : {&file, &after}) {
    const Model& m = r->run.m;
    EXPECT_EQ(m.grid.grid_angle, g.grid_angle);
    EXPECT_EQ(r->boundaries, card.boundaries);
    EXPECT_EQ(m.bnd.bnd_flux_str[1].direction, q.direction);
    const BndTideStr& tt = m.bnd.bnd_tide_str[1];
    EXPECT_EQ(tt.inc_angle, t.inc_angle);
    EXPECT_EQ(tt.wse_grad_x, t.wse_grad_x);
    EXPECT_EQ(tt.wse_grad_y, t.wse_grad_y);
    const BndWseStr& ww = m.bnd.bnd_wse_str[1];
    EXPECT_EQ(ww.wse_grad_x, w.wse_grad_x);
    EXPECT_EQ(ww.wse_grad_y, w.wse_grad_y);
    for (int j = 1; j <= w.ncells; ++j) EXPECT_EQ(ww.wse_add[j], w.wse_add[j]) << j;
    for (int j = 1; j <= t.ncells; ++j) {
      EXPECT_EQ(tt.wse_add[j], t.wse_add[j]) << j;
      EXPECT_EQ(tt.lag(j, 1), t.lag(j, 1)) << j;
    }
    // The same run: every level and current at the end, bit for bit, and moved by the run.
    EXPECT_EQ(r->p, card.p);
    EXPECT_EQ(r->uv, card.uv);
  }
}

}  // namespace
}  // namespace qel
