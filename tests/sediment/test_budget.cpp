// The global sediment budget: the block's layout, its balance in a closed basin where the
// suspended sediment settles (one and three classes, with and without morphological
// acceleration), and the hand-over of erosion from wet cells to higher dry cells.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sed_test_util.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

const char* kOneClass =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nGLOBAL_SEDIMENT_BUDGET ON\nHYDRO_TIMESTEP 1 s\n"
    "DURATION_RUN 1 hrs\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\nADAPTATION_TIME_TOTAL 2 s\n";
const char* kThreeClasses =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\nGLOBAL_SEDIMENT_BALANCE ON\nHYDRO_TIMESTEP 1 s\n"
    "DURATION_RUN 1 hrs\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\nADAPTATION_TIME_TOTAL 2 s\n";

// The lines of the last budget block in `out`.
std::vector<std::string> last_block(const std::string& out, int nlines) {
  const std::size_t at = out.rfind(" Sediment Balance Volumes");
  std::vector<std::string> b;
  if (at == std::string::npos) return b;
  std::istringstream in(out.substr(at));
  std::string l;
  while (static_cast<int>(b.size()) < nlines && std::getline(in, l)) b.push_back(l);
  return b;
}

std::string read_text(const std::string& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

// The basin at rest (6 x 5 cells of 20 m, 1 m deep) with `c0` kg/m^3 of every class in
// suspension at the start.
void basin(SedModel& sm, const std::string& cards, real c0) {
  start_up_grid(sm, cards, 6, 5, 20.0, 0.0, 1.0);
  SedRecord& s = sm.m.sed;
  for (int i = 1; i <= sm.m.grid.ncells; ++i)
    for (int k = 1; k <= s.nsed; ++k) s.Ctk(i, k) = s.Ctk1(i, k) = c0;
  sm.m.diag.diag_file = "diag.txt";
}

}  // namespace

TEST(SedBudget, StillBasinPrintsZerosInTheFixedLayout) {
  struct Case {
    const char* cards;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {kOneClass, {" Current       ", " Cumulative    ", " Net           "}},
      {kThreeClasses,
       {" Current       ", " Current_01    ", " Current_02    ", " Current_03    ", " Cumulative    ",
        " Cummulative_01", " Cummulative_02", " Cummulative_03", " Net           "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    basin(sm, c.cards, 0.0f);
    run_step(sm.m);
    run_step(sm.m);
    const int nlines = 2 + static_cast<int>(c.labels.size());
    const std::string out = sm.out.str();
    EXPECT_EQ(count(out, " Sediment Balance Volumes"), 2);
    const std::vector<std::string> b = last_block(out, nlines);
    ASSERT_EQ(static_cast<int>(b.size()), nlines);
    EXPECT_EQ(b[0], " Sediment Balance Volumes, m^3 (Including Morphologic Acceleration Factor)");
    // The column header loses its final blank, as every line of the writers does.
    EXPECT_EQ(b[1], "                 Storage, Net Efflux, Erosion, Deposition, Balance, % Error");
    for (std::size_t l = 0; l < c.labels.size(); ++l) {
      std::string want = c.labels[l];
      for (int v = 0; v < 6; ++v) want += "  0.00E+00";
      EXPECT_EQ(b[l + 2], want);
      EXPECT_EQ(b[l + 2].size(), 75u);
    }
    // The diagnostics file gets the same text.
    const std::string diag = read_text("diag.txt");
    EXPECT_EQ(last_block(diag, nlines), b);
  }
}

TEST(SedBudget, NoBlockWithoutMorphologyOrWithoutTheCard) {
  const std::string no_budget = std::string(kOneClass).replace(std::string(kOneClass).find("GLOBAL_SEDIMENT_BUDGET ON"),
                                                               25, "GLOBAL_SEDIMENT_BUDGET OFF");
  for (const std::string& cards : {std::string(kOneClass) + "MORPH_ACCEL_FACTOR 0\n",
                                   std::string(kOneClass) + "MORPH_START_TIME 1 hrs\n", no_budget}) {
    SCOPED_TRACE(cards);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    basin(sm, cards, 1.0f);
    run_step(sm.m);
    run_step(sm.m);
    EXPECT_EQ(sm.out.str().find(" Sediment Balance Volumes"), std::string::npos);
    if (sm.m.sed.sed_budget) {
      // Steps left out of the budget add nothing to its running sums.
      EXPECT_EQ(sm.m.sed.sed_bud_cum[0].storage, 0.0);
      EXPECT_EQ(sm.m.sed.sed_bud_cum[0].deposition, 0.0);
    }
  }
}

TEST(SedBudget, SettlingInAClosedBasinBalances) {
  struct Case {
    const char* cards;
    double morfac;
  };
  const Case cases[] = {{kOneClass, 1.0}, {kThreeClasses, 1.0}, {kOneClass, 10.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cards << " morfac " << c.morfac);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    basin(sm, std::string(c.cards) + "MORPH_ACCEL_FACTOR " + std::to_string(c.morfac) + "\n", 1.0f);
    Model& m = sm.m;
    const SedRecord& s = m.sed;
    const int ns = s.nsed;
    // Suspended volume at the start: 1 kg/m^3 of each class over 1 m of water.
    double area = 0.0;
    for (int i = 1; i <= m.grid.ncells; ++i) area += m.grid.areap[i];
    const double v0 = area * 1.0 * ns / s.rhosed;
    double settled = 0.0;
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(step);
      run_step(m);
      const SedBudgetTerms& cur = s.sed_bud_step[0];
      const SedBudgetTerms& cum = s.sed_bud_cum[0];
      const SedBudgetTerms& net = s.sed_bud_net[0];
      // The water at rest carries more than its capacity: it only settles.
      EXPECT_LT(cur.storage, 0.0);
      EXPECT_EQ(cur.erosion, 0.0);
      EXPECT_EQ(cur.efflux, 0.0);
      // The printed deposition is the accelerated one; the balance divides it back.
      EXPECT_NEAR(cur.deposition, -c.morfac * cur.storage, 1e-5 * cur.deposition);
      for (const SedBudgetTerms* t : {&cur, &cum}) {
        EXPECT_LT(std::fabs(t->error_pct), 1e-3);
        EXPECT_NEAR(t->gross, t->deposition + std::fabs(t->storage), 1e-12 * t->gross);
      }
      settled -= cur.storage;
      EXPECT_NEAR(cum.storage, -settled, 1e-12 * settled);
      // The net line compares the water now with an empty one at the start: its balance
      // is the volume that was in suspension at the start.
      EXPECT_NEAR(net.storage, v0 - settled, 1e-5 * v0);
      EXPECT_NEAR(net.bed_change / c.morfac + net.storage, v0, 1e-5 * v0);
      EXPECT_NEAR(net.balance, v0, 1e-5 * v0);
      // Classes add up to the totals.
      if (ns > 1) {
        double st = 0.0, dep = 0.0;
        for (int k = 1; k <= ns; ++k) {
          st += s.sed_bud_step[static_cast<std::size_t>(k)].storage;
          dep += s.sed_bud_step[static_cast<std::size_t>(k)].deposition;
          EXPECT_LT(std::fabs(s.sed_bud_step[static_cast<std::size_t>(k)].error_pct), 1e-3) << k;
        }
        EXPECT_NEAR(st, cur.storage, 1e-12 * std::fabs(st));
        EXPECT_NEAR(dep, cur.deposition, 1e-12 * dep);
      }
    }
    // The printed block is the records' text.
    const std::vector<std::string> want = sed_balance_lines(s);
    EXPECT_EQ(last_block(sm.out.str(), static_cast<int>(want.size())), want);
  }
}

TEST(SedBudget, DryErosionMovesVolumeToHigherDryCells) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  // 3 x 2 cells of 10 m: cell 2 (south row, middle) dry and 1 m higher than its wet
  // neighbours 1 and 3, which both erode; slope 0.1 gives each the weight 2 (0.1 - 0.05)
  // halved by the dry-erosion share.
  start_up_grid(sm, kOneClass, 3, 2, 10.0, 0.0, 1.0);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= g.ncells; ++i) {
    f.iwet[i] = i == 2 ? 0 : 1;
    g.zb[i] = s.zb1[i] = i == 2 ? 1.0f : 0.0f;
    s.dzb[i] = 0.0f;
  }
  s.dzb[1] = s.dzb[3] = -0.01f;
  s.dzb[2] = 0.003f;  // the dry cell's own change gives way to the volumes it takes
  s.dzb[5] = -0.01f;  // above cell 2: its slope to it counts as well
  double before = 0.0;
  for (int i = 1; i <= g.ncells; ++i)
    if (i != 2) before += static_cast<double>(s.dzb[i]) * g.areap[i];
  sm.take_out();
  sed_dry_erosion(m.sed, m.grid, m.hydro, m.diag);
  double after = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    after += static_cast<double>(s.dzb[i]) * g.areap[i];
    EXPECT_EQ(g.zb[i], s.zb1[i] + s.dzb[i]) << i;
  }
  EXPECT_NEAR(after, before, 1e-6 * std::fabs(before));
  // The cells are taken in turn, each seeing the dry bed the ones before it lowered.
  double z2 = 1.0;
  for (int i : {1, 3, 5}) {
    const double w = z2 / 10.0 - 0.05;  // 2 (slope - 0.05) x 0.5
    EXPECT_NEAR(s.dzb[i], -0.01 * (1.0 - w), 1e-8) << i;
    z2 += w * -0.01;
  }
  EXPECT_NEAR(s.dzb[2], z2 - 1.0, 1e-8);
  EXPECT_EQ(s.dzb[4], 0.0f);
  EXPECT_EQ(s.dzb[6], 0.0f);
  EXPECT_EQ(sm.take_out(),
            "  Erosion of dry cells:\n"
            "    Number of wet cells with reduced erosion:      3\n"
            "    Number of dry cells with erosion:              1\n"
            "    Maximum erosion of dry cell:                 -1.50E-03 m\n");

  // A gentle slope or a dry cell lower than the wet one takes nothing, and nothing prints.
  for (int i = 1; i <= g.ncells; ++i) {
    g.zb[i] = s.zb1[i] = i == 2 ? 0.4f : 0.0f;  // slope 0.04
    s.dzb[i] = i == 2 ? 0.0f : -0.01f;
  }
  sed_dry_erosion(m.sed, m.grid, m.hydro, m.diag);
  EXPECT_EQ(sm.take_out(), "");
  EXPECT_EQ(s.dzb[1], -0.01f);
  EXPECT_EQ(s.dzb[2], 0.0f);
}
