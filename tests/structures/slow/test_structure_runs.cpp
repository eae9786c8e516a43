// Flow runs with structures from their card files: free flow over a weir across a channel,
// and two closed basins joined by a culvert or a weir, where water and salt are conserved.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// 12 x 10 cells of 10 m: a channel 100 m wide with a weir across column 6, crest 0,
// forward coefficient 0.6; 100 m^3/s enter at the west end, the east end is held at
// -1 m, well below the crest.
TEST(StructureRuns, WeirAcrossAChannelPassesFreeFlowAtItsHead) {
  OpenRun r;
  r.write("chan.cart", cart_grid_text(12, 10, 10.0, 10.0, [](int i, int) { return i < 6 ? 2.0 : i == 6 ? 2.0 : 3.0; }));
  r.write("chan.bid", west_east_bid(12, 10));
  std::string cells;
  for (int j = 1; j <= 10; ++j) cells += " " + std::to_string(6 + (j - 1) * 12);
  WorkingFolder wf(r.dir.path());
  r.run("GRID_FILE chan.cart\n"
        "HYDRO_TIMESTEP 10 s\n"
        "DURATION_RAMP 0.05 hrs\n"
        "DURATION_RUN 0.5 hrs\n"
        "MANNINGS_N_CONSTANT 0.02\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE 100 m^3/s\nFLUX_END\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT -1.0\nWSE_END\nBOUNDARY_END\n"
        "WEIR_BEGIN\n"
        "  NUMBER_WEIRS 1\n"
        "  NUM_CELL_WEIRS 10\n"
        "  CELLS" + cells + "\n"
        "  DISTRIBUTION_COEFFICIENT 1 1 1 1 1 1 1 1 1 1\n"
        "  ORIENTATION 2\n"
        "  TYPE 1\n"
        "  FLOW_COEFFICIENT 0.6 0.6\n"
        "  CREST_ELEVATION 0.0\n"
        "  METH 1\n"
        "WEIR_END\n");
  const Model& m = r.m;
  // Upstream head: H = (q / (C sqrt(g)))^(2/3) for q = 1 m^2/s.
  const double head = std::pow(1.0 / (0.6 * std::sqrt(9.81)), 2.0 / 3.0);
  EXPECT_NEAR(head, 0.6567, 1e-4);
  for (int j = 1; j <= 10; ++j) EXPECT_NEAR(level(m, 5 + (j - 1) * 12), head, 0.02 * head) << "row " << j;
  std::ifstream in(r.path("fort.108"));
  ASSERT_TRUE(in.good());
  double t = 0, q = 0, last_q = 0, last_t = 0;
  int lines = 0;
  while (in >> t >> q) {
    last_t = t;
    last_q = q;
    ++lines;
  }
  EXPECT_EQ(lines, 180);
  EXPECT_NEAR(last_t, 0.5, 1e-4);
  EXPECT_NEAR(last_q, 100.0, 0.5);
  EXPECT_NE(r.out.str().find("    Number of Weirs:        1\n"), std::string::npos);
}

// Two closed basins of 3 x 3 cells of 10 m (bed -2 m), columns 1-3 and 5-7 of a 7 x 3 grid
// whose middle column is land but for its centre cell, the higher basin at 1 m and 30 ppt,
// the lower at 0 m and 10 ppt.
struct Basins {
  OpenRun r;
  std::vector<int> west, east;
  double water0 = 0, salt0 = 0;
  int steps = 0;
  double max_dev = 0, max_water = 0, max_salt = 0;

  // Water (m^3) and salt (ppt m^3) of the two basins; a structure cell between them holds
  // none.
  double water(const Model& m) const {
    double s = 0.0;
    for (const std::vector<int>* side : {&west, &east})
      for (int i : *side) s += (m.hydro.flow.p[i] * m.hydro.set.gravinv - m.grid.zb[i]) * m.grid.areap[i];
    return s;
  }
  double salt(const Model& m) const {
    double s = 0.0;
    for (const std::vector<int>* side : {&west, &east})
      for (int i : *side)
        s += static_cast<double>(m.sal.sal[i]) * (m.hydro.flow.p[i] * m.hydro.set.gravinv - m.grid.zb[i]) *
             m.grid.areap[i];
    return s;
  }

  void run(const std::string& structure, int middle_active) {
    std::string grid = cart_grid_text(7, 3, 10.0, 10.0, [](int, int) { return 2.0; });
    // Column 4 inactive but for the centre cell when a weir sits there.
    const std::string act = "GRID_ACTIVITY_BEGIN\n";
    std::string cells;
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 7; ++i) cells += (i == 4 && !(j == 2 && middle_active)) ? "0\n" : "1\n";
    grid = grid.substr(0, grid.find(act)) + act + cells + "GRID_ACTIVITY_END\n";
    r.write("basins.cart", grid);
    WorkingFolder wf(r.dir.path());
    // The salinity of a step is solved after its hydrodynamic step: both are complete at
    // the start of the next step and at the end of the run.
    auto check = [&](const Model& m) {
      max_water = std::max(max_water, std::fabs(water(m) - water0) / water0);
      max_salt = std::max(max_salt, std::fabs(salt(m) - salt0) / salt0);
      for (int i : west) max_dev = std::max(max_dev, std::fabs(m.sal.sal[i] - 30.0));
    };
    r.before = [&](Model& m) {
      if (steps == 0) {
        if (west.empty())
          for (int i = 1; i <= m.grid.ncells; ++i) {
            if (m.grid.x[i] < 30.0) west.push_back(i);
            if (m.grid.x[i] > 40.0) east.push_back(i);
          }
        FlowState& f = m.hydro.flow;
        for (int i : west) {
          f.p[i] = f.p1[i] = 1.0f * m.hydro.set.grav;
          m.sal.sal[i] = m.sal.sal1[i] = 30.0f;
        }
        for (int i : east) {
          f.p[i] = f.p1[i] = 0.0f;
          m.sal.sal[i] = m.sal.sal1[i] = 10.0f;
        }
        for (const std::vector<int>* side : {&west, &east})
          for (int i : *side) {
            f.h[i] = f.h1[i] = f.p[i] * m.hydro.set.gravinv - m.grid.zb[i];
            f.iwet[i] = f.iwet1[i] = 1;
          }
        water0 = water(m);
        salt0 = salt(m);
      } else {
        check(m);
      }
    };
    r.probe = [&](Model&) { ++steps; };
    r.run("GRID_FILE basins.cart\n"
          "HYDRO_TIMESTEP 10 s\n"
          "DURATION_RAMP 0.0 hrs\n"
          "DURATION_RUN 0.2 hrs\n"
          "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 20\n" +
          structure);
    check(r.m);
  }
};

TEST(StructureRuns, CulvertBetweenClosedBasinsConservesWaterAndSalt) {
  Basins b;
  // Bay end: west basin centre (full cell 9); sea end: east basin centre (full cell 13).
  b.run("CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CELLS 9 13\n WIDTH 0.3\n HEIGHT 0.3\n LENGTH 10\n"
        " INVERT_ELEVATIONS -1.5 -1.5\n OUTFLOW_ANGLES 0 0\nCULVERT_END\n",
        0);
  const Model& m = b.r.m;
  EXPECT_EQ(b.steps, 72);
  EXPECT_LT(b.max_water, 1e-4);
  EXPECT_LT(b.max_salt, 1e-4);
  EXPECT_LT(b.max_dev, 1e-4);
  // The levels move towards each other; the lower basin takes salt.
  EXPECT_LT(level(m, b.west[0]), 1.0);
  EXPECT_GT(level(m, b.east[0]), 0.0);
  EXPECT_GT(m.sal.sal[b.east[4]], 10.0f);
  const std::string out = b.r.out.str();
  EXPECT_EQ(count(out, "   Culvert    1 Flow"), 72);
  EXPECT_NE(out.find("    Number of Culverts:            1\n"), std::string::npos);
}

// A culvert whose bay end runs full while the water of the bay stands below the top of the
// barrel at its sea end (invert 0.8 m, 0.3 m high, bay at 1 m): the inlet-control head
// 1 - 0.8 - 0.3 m is negative and passes no water, so the basins keep their levels.
TEST(StructureRuns, CulvertWithANegativeInletHeadPassesNothing) {
  Basins b;
  b.run("CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CELLS 9 13\n WIDTH 0.3\n HEIGHT 0.3\n LENGTH 10\n"
        " INVERT_ELEVATIONS -1.5 0.8\n OUTFLOW_ANGLES 0 0\nCULVERT_END\n",
        0);
  const Model& m = b.r.m;
  EXPECT_EQ(b.steps, 72);
  EXPECT_EQ(m.structs.cv_q[1], 0.0f);
  for (int i : b.west) EXPECT_NEAR(level(m, i), 1.0, 1e-6) << i;
  for (int i : b.east) EXPECT_NEAR(level(m, i), 0.0, 1e-6) << i;
  const std::string out = b.r.out.str();
  EXPECT_EQ(count(out, "   Culvert    1 Flow     0.00000 m^3/s\n"), 72) << out.substr(out.size() - 2000);
}

TEST(StructureRuns, WeirBetweenClosedBasinsConservesWaterAndSalt) {
  Basins b;
  // Full cell 11: the centre of the middle column, flowing east.
  b.run("WEIR 1 1 11 0.05  2 1 0.6 0.6 -0.5 1\n", 1);
  const Model& m = b.r.m;
  EXPECT_EQ(b.steps, 72);
  EXPECT_LT(b.max_water, 1e-4);
  EXPECT_LT(b.max_salt, 1e-4);
  EXPECT_LT(b.max_dev, 1e-4);
  EXPECT_LT(level(m, b.west[0]), 1.0);
  EXPECT_GT(level(m, b.east[0]), 0.0);
  std::ifstream in(b.r.path("fort.108"));
  EXPECT_TRUE(in.good());
}

}  // namespace
}  // namespace qel::test
