// Structure discharges and states: weir, gate and culvert laws with their level
// derivatives (against finite differences), the culvert relaxation, gate schedules, wet
// flags, the velocity beside method-1 cells and the flow records.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "struct_test_util.h"
#include "test_files.h"

using namespace qel;
using qel::test::StructModel;

namespace {

constexpr real kG = 9.81f;
const real kSqrtG = std::sqrt(kG);

// Central difference of f over x with step h (m), in double from float evaluations.
template <class F>
double slope(F f, real x, real h = 2e-3f) {
  return (static_cast<double>(f(x + h)) - static_cast<double>(f(x - h))) / (2.0 * h);
}

// Relative check; slopes far below `scale` (the size of the law's other slope) are
// checked against that scale, as float differences cannot resolve them.
void expect_rel(double got, double want, double tol, const char* what, double scale = 1e-6) {
  EXPECT_NEAR(got, want, tol * std::max(std::fabs(want), scale)) << what;
}

}  // namespace

TEST(StructDischarge, WeirLawKnownAnswersAndDerivatives) {
  struct Case {
    real lb, lf, q, dup, ddn;
  };
  // Crest (bed) 0, coefficients 0.6 forward and 0.4 backward.
  const std::vector<Case> cases = {
      {1.0f, -0.5f, 1.87925f, 2.81885f, NAN},
      {1.0f, 0.9f, 1.07603f, 7.75870f, -6.82738f},
      {-0.5f, 1.0f, -0.4f / 0.6f * 1.87925f, NAN, NAN},  // backward: the backward coefficient
      {0.3f, 0.2f, NAN, NAN, NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lb) + " " + std::to_string(c.lf));
    auto weir = [&](real lb, real lf) { return struct_weir_flow(lb, lf, 0.0f, 0.6f, 0.4f, 1.0f, 1.0f, kSqrtG); };
    const StructFlow q = weir(c.lb, c.lf);
    if (!std::isnan(c.q)) expect_rel(q.q, c.q, 2e-5, "q");
    if (!std::isnan(c.dup)) expect_rel(q.dup, c.dup, 2e-5, "dq/dup");
    if (!std::isnan(c.ddn)) expect_rel(q.ddn, c.ddn, 2e-5, "dq/ddn");
    // Upstream and downstream derivatives against finite differences.
    const bool fwd = c.lb >= c.lf;
    const double dlb = slope([&](real x) { return weir(x, c.lf).q; }, c.lb);
    const double dlf = slope([&](real x) { return weir(c.lb, x).q; }, c.lf);
    const double scale = 0.1 * std::max(std::fabs(dlb), std::fabs(dlf));
    expect_rel(fwd ? q.dup : q.ddn, dlb, 1e-3, "d/dLb", scale);
    expect_rel(fwd ? q.ddn : q.dup, dlf, 1e-3, "d/dLf", scale);
  }
  // Dry side: no flow, no slope.
  const StructFlow dry = struct_weir_flow(1.0f, 0.0f, 0.0f, 0.6f, 0.6f, 1.0f, 0.0f, kSqrtG);
  EXPECT_EQ(dry.q, 0.0f);
  EXPECT_EQ(dry.dup, 0.0f);
}

TEST(StructDischarge, GateOrificeKnownAnswerDerivativesAndEqualLevels) {
  // Coefficient 0.6 (backward 0.5), opening 1 m, bottom -2 on a bed at -2.
  auto gate = [](real lb, real lf, real w = 1.0f) {
    return struct_gate_flow(lb, lf, -2.0f, 1.0f, -2.0f, 0.6f, 0.5f, 1.0f, w, kG);
  };
  const StructFlow q = gate(1.0f, 0.5f);
  expect_rel(q.q, 1.87926, 2e-5, "q");
  for (const auto& [lb, lf] : std::vector<std::pair<real, real>>{{1.0f, 0.5f}, {0.2f, 0.9f}, {1.5f, 1.45f}}) {
    SCOPED_TRACE(std::to_string(lb) + " " + std::to_string(lf));
    const StructFlow g = gate(lb, lf);
    const bool fwd = lb >= lf;
    expect_rel(fwd ? g.dup : g.ddn, slope([&](real x) { return gate(x, lf).q; }, lb, 5e-4f), 1e-3, "d/dLb");
    expect_rel(fwd ? g.ddn : g.dup, slope([&](real x) { return gate(lb, x).q; }, lf, 5e-4f), 1e-3, "d/dLf");
    if (!fwd) { EXPECT_LT(g.q, 0.0f); }
  }
  // Equal levels: no flow and the finite slope 1.25 K / sqrt(0.01 m) of the smooth law.
  const StructFlow eq = gate(0.7f, 0.7f);
  EXPECT_EQ(eq.q, 0.0f);
  const real k = 0.6f * std::sqrt(2.0f * kG);
  expect_rel(eq.dup, 1.25 * k / std::sqrt(0.01), 1e-5, "equal levels");
  EXPECT_EQ(eq.ddn, -eq.dup);
  // Below a head of 0.01 m the law is the odd cubic (5 x - x^3 / 0.01^2) / (4 sqrt(0.01)):
  // at 0.004 m 0.0484 K against 0.0632 K of the square root; at and above 0.01 m the
  // square root itself, with the same value and slope on both sides of 0.01 m.
  expect_rel(gate(0.704f, 0.7f).q, k * (1.25 * 0.004 - 0.25 * 0.004 * 0.004 * 0.004 / 1e-4) / 0.1, 1e-3, "cubic");
  expect_rel(gate(0.7f, 0.704f).q, -k * 0.5 / 0.6 * (1.25 * 0.004 - 0.25 * 0.004 * 0.004 * 0.004 / 1e-4) / 0.1, 1e-3,
             "back");
  expect_rel(gate(0.75f, 0.7f).q, k * std::sqrt(0.05), 1e-4, "root");
  const StructFlow below = gate(0.709999f, 0.7f), above = gate(0.710001f, 0.7f);
  expect_rel(below.q, above.q, 1e-3, "value at 0.01 m");
  expect_rel(below.dup, above.dup, 1e-3, "slope at 0.01 m");
  // Slope of the cubic against its own difference quotient.
  expect_rel(gate(0.705f, 0.7f).dup, slope([&](real x) { return gate(x, 0.7f).q; }, 0.705f, 5e-4f), 2e-3,
             "cubic slope");
  const StructFlow dry = gate(1.0f, 0.5f, 0.0f);
  EXPECT_EQ(dry.q, 0.0f);
  EXPECT_EQ(dry.dup, 0.0f);
}

namespace {

// One culvert between cells 1 (bay) and 3 (sea) of a 3 x 1 grid.
void culvert_cards(StructModel& sm, const std::string& body) {
  sm.grid(3, 1, 10.0f, {-5, -5, -5});
  ASSERT_TRUE(sm.cards("CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CELLS 1 3\n" + body + "CULVERT_END\n").empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.0f);
}

}  // namespace

TEST(StructDischarge, CulvertBranchesKnownAnswersAndRelaxation) {
  StructModel sm;
  culvert_cards(sm, " WIDTH 2\n HEIGHT 1\n LENGTH 20\n INVERT_ELEVATIONS -3 -3\n ENTRY_HEAD_LOSSES 0.5 0.5\n"
                    " EXIT_HEAD_LOSSES 1.0 1.0\n DARCY_FRICTION_FACTOR 0.04\n");
  const StructRecord& s = sm.m.structs;
  // Outlet submerged: Q = K sqrt(0.5), K = 6.11322.
  const CulvertFlow full = struct_culvert_flow(s, 1, 0.5f, 0.0f, kG, 0.05f);
  expect_rel(full.q, 6.11322 * std::sqrt(0.5), 2e-5, "Q");
  expect_rel(full.q, 4.32270, 2e-5, "Q");
  expect_rel(full.dbay, slope([&](real x) { return struct_culvert_flow(s, 1, x, 0.0f, kG, 0.05f).q; }, 0.5f), 1e-3,
             "dQ/dLbay");
  expect_rel(full.dsea, slope([&](real x) { return struct_culvert_flow(s, 1, 0.5f, x, kG, 0.05f).q; }, 0.0f), 1e-3,
             "dQ/dLsea");
  // The same flow the other way round.
  const CulvertFlow back = struct_culvert_flow(s, 1, 0.0f, 0.5f, kG, 0.05f);
  EXPECT_FLOAT_EQ(back.q, -full.q);
  EXPECT_FLOAT_EQ(back.dbay, -full.dsea);
  EXPECT_LT(back.vel, 0.0f);

  // Relaxation of the stored discharge from 0, step by step.
  sm.set_level(1, 0.5f);
  sm.set_level(3, 0.0f);
  for (real want : {2.16135f, 3.24203f, 3.78236f}) {
    struct_discharges(sm.m.structs, sm.m.grid, sm.m.hydro);
    EXPECT_NEAR(s.cv_q[1], want, 2e-4f);
  }
  // End cells not both wet: zero after the store; equal levels: zero with zero slopes.
  sm.m.hydro.flow.iwet[3] = 0;
  struct_discharges(sm.m.structs, sm.m.grid, sm.m.hydro);
  EXPECT_EQ(s.cv_q[1], 0.0f);
  EXPECT_EQ(s.cv_dqbay[1], 0.0f);
  const CulvertFlow eq = struct_culvert_flow(s, 1, 0.2f, 0.2f, kG, 0.05f);
  EXPECT_EQ(eq.q, 0.0f);
  EXPECT_EQ(eq.dbay, 0.0f);
  // Levels not above the inverts by hmin: no flow, no relaxation.
  const CulvertFlow low = struct_culvert_flow(s, 1, -2.96f, -4.0f, kG, 0.05f);
  EXPECT_FALSE(low.store);
  EXPECT_EQ(low.q, 0.0f);
}

// With the bay end full (inlet control) and the sea invert high, the head over the top of
// the sea end, Lbay - invert - height, can be negative: no flow then, where a square root
// of the negative head would have none to give.
TEST(StructDischarge, CulvertInletHeadBelowTheSeaEndTopGivesNoFlow) {
  StructModel sm;
  culvert_cards(sm, " WIDTH 2\n HEIGHT 1\n LENGTH 20\n INVERT_ELEVATIONS -3 0\n ENTRY_HEAD_LOSSES 0.5 0.5\n");
  const StructRecord& s = sm.m.structs;
  // K = A sqrt(2 g / (entry + 1 + friction)) with the default friction factor of the barrel.
  struct Case {
    real lbay, lsea;
    double head;
  };
  for (const Case c : {Case{0.5f, -1.0f, -0.5}, Case{0.99f, -1.0f, -0.01}, Case{1.5f, -1.0f, 0.5}}) {
    SCOPED_TRACE(c.lbay);
    const CulvertFlow q = struct_culvert_flow(s, 1, c.lbay, c.lsea, kG, 0.05f);
    EXPECT_TRUE(std::isfinite(q.q) && std::isfinite(q.dbay) && std::isfinite(q.vel));
    EXPECT_EQ(q.dsea, 0.0f);  // inlet control: the sea level does not count
    if (c.head < 0.0) {
      EXPECT_EQ(q.q, 0.0f);
      EXPECT_EQ(q.vel, 0.0f);
    } else {
      const CulvertFlow ref = struct_culvert_flow(s, 1, c.lbay + 1.0f, c.lsea, kG, 0.05f);
      expect_rel(q.q / ref.q, std::sqrt(c.head / (c.head + 1.0)), 1e-5, "Q ~ sqrt(head)");
    }
  }
}

// The CULVERT card's flap number is kept as given: 1 fits a gate that holds the flow to
// the bay; 0 and any other number fit none.
TEST(StructDischarge, CulvertCardFlapNumbers) {
  for (int flap : {0, 1, 2, -1}) {
    SCOPED_TRACE(flap);
    StructModel sm;
    sm.grid(3, 1, 10.0f, {-5, -5, -5});
    ASSERT_TRUE(sm.cards("CULVERT 1 1 3 2 " + std::to_string(flap) +
                         " 2 1 -3 -3 20 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n")
                    .empty());
    struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
    sm.flow(0.0f);
    EXPECT_EQ(sm.m.structs.cv_flap[1], FlapGate{flap});
    const real to_bay = struct_culvert_flow(sm.m.structs, 1, 0.0f, 0.5f, kG, 0.05f).q;
    if (flap == 1)
      EXPECT_EQ(to_bay, 0.0f);
    else
      EXPECT_LT(to_bay, 0.0f);
    EXPECT_GT(struct_culvert_flow(sm.m.structs, 1, 0.5f, 0.0f, kG, 0.05f).q, 0.0f);
  }
}

TEST(StructDischarge, CulvertCriticalFlapAndCircularBarrels) {
  {
    SCOPED_TRACE("critical box");
    StructModel sm;
    culvert_cards(sm, " WIDTH 2\n HEIGHT 2\n LENGTH 20\n INVERT_ELEVATIONS 0 0\n");
    expect_rel(struct_culvert_flow(sm.m.structs, 1, 1.0f, -1.0f, kG, 0.05f).q, 3.40928, 1e-4, "Qc");
  }
  {
    SCOPED_TRACE("flap gate");
    StructModel sm;
    culvert_cards(sm, " FLAP_GATE ON\n WIDTH 2\n HEIGHT 1\n LENGTH 20\n INVERT_ELEVATIONS -3 -3\n");
    const CulvertFlow q = struct_culvert_flow(sm.m.structs, 1, 0.0f, 0.5f, kG, 0.05f);
    EXPECT_EQ(q.q, 0.0f);
    EXPECT_EQ(q.dsea, 0.0f);
    EXPECT_GT(struct_culvert_flow(sm.m.structs, 1, 0.5f, 0.0f, kG, 0.05f).q, 0.0f);
  }
  {
    SCOPED_TRACE("circular barrel taller than its diameter");
    StructModel sm;
    culvert_cards(sm, " TYPE CIRCULAR\n RADIUS 0.5\n HEIGHT 3\n LENGTH 20\n INVERT_ELEVATIONS 0 0\n");
    EXPECT_NE(sm.take_out().find("Circular culvert height differs from its diameter"), std::string::npos);
    for (real lbay : {0.3f, 0.8f, 1.5f, 2.5f, 4.4f}) {
      const CulvertFlow q = struct_culvert_flow(sm.m.structs, 1, lbay, -1.0f, kG, 0.05f);
      EXPECT_TRUE(std::isfinite(q.q) && std::isfinite(q.dbay) && std::isfinite(q.vel)) << lbay;
      EXPECT_GT(q.q, 0.0f) << lbay;
    }
  }
}

TEST(StructState, GateSchedulesOpenAndClose) {
  // Gates 1 (REG 0, 12, 2), 2 (DES (5, 1), (20, 0.5)) and 3 (EBB) across a 3 x 3 grid's
  // middle column, flowing east: cells 4..6 of full grid 3 x 3 are not used, the gates sit
  // in column 2.
  StructModel sm;
  sm.grid(3, 3, 10.0f);
  ASSERT_TRUE(sm.cards("TIDE_GATE 3 1 2 3 2 5 8 1 1 1\n"
                       " 2 0.6 0.6 1 -2 1  2 0.6 0.6 1 -2 1  2 0.6 0.6 1 -2 2\n"
                       "TIDE_GATE_OPERATION_SCHEDULE 1 2 3 3 7 7 0 12 2 5 1 20 0.5\n")
                  .empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.0f);
  StructRecord& s = sm.m.structs;
  struct Case {
    int gate;
    real t;
    int open;
  };
  const std::vector<Case> cases = {{1, 0, 1},    {1, 1, 1},     {1, 2, 1},     {1, 2.5f, 0},  {1, 11, 0},
                                   {1, 12, 1},   {1, 13.9f, 1}, {1, 14.5f, 0}, {1, -11, 1},   {1, -9, 0},
                                   {2, 4.9f, 0}, {2, 5, 1},     {2, 6, 1},     {2, 6.1f, 0},  {2, 20, 1},
                                   {2, 20.5f, 1}, {2, 20.6f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("gate " + std::to_string(c.gate) + " t " + std::to_string(c.t));
    sm.m.hydro.time.time_hrs = c.t;
    struct_gate_state(sm.m.structs, sm.m.grid, sm.m.hydro);
    EXPECT_EQ(s.tg_open[c.gate], c.open);
  }
  // Ebb gate 3 (row 3, cell 8): open only while the western (backward) level is strictly higher.
  for (const auto& [west, open] : std::vector<std::pair<real, int>>{{0.5f, 1}, {0.0f, 0}, {-0.5f, 0}}) {
    sm.set_level(7, west);
    sm.set_level(9, 0.0f);
    struct_gate_state(sm.m.structs, sm.m.grid, sm.m.hydro);
    EXPECT_EQ(s.tg_open[3], open) << west;
    // A method-2 gate cell is wet when open and a wet neighbour stands above its bed.
    EXPECT_EQ(sm.m.hydro.flow.iwet[8], open);
  }
  // Method-1 gate cells are always dry.
  EXPECT_EQ(sm.m.hydro.flow.iwet[2], 0);
  EXPECT_EQ(sm.m.hydro.flow.iwet[5], 0);
}

TEST(StructState, DryNeighbourStopsTheFlowAndNeighboursTakeTheWeirDischarge) {
  // Weir cells in columns 2 and 4 of a 5 x 1 channel, flowing east; column 3 touches both.
  StructModel sm;
  sm.grid(5, 1, 10.0f, {-1, 0, -1, 0, -1});
  ASSERT_TRUE(sm.cards("WEIR 2 1 2 2 4 1 1  2 1 0.6 0.6 0 1  2 1 0.6 0.6 0 1\n").empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.5f);
  FlowState& f = sm.m.hydro.flow;
  struct_gate_state(sm.m.structs, sm.m.grid, sm.m.hydro);
  EXPECT_EQ(f.iwet[2], 0);
  EXPECT_EQ(f.iwet[4], 0);
  f.iwet[1] = 0;            // weir 1 has a dry neighbour: wet factor 0
  sm.set_level(3, 0.2f);    // weir 2 flows backward, from cell 5 to cell 3
  struct_discharges(sm.m.structs, sm.m.grid, sm.m.hydro);
  const StructRecord& s = sm.m.structs;
  EXPECT_EQ(s.wr_q[1], 0.0f);
  EXPECT_EQ(s.wr_dqup[1], 0.0f);
  EXPECT_EQ(s.wr_dqdn[1], 0.0f);
  EXPECT_LT(s.wr_q[2], 0.0f);
  for (int i = 1; i <= sm.m.grid.ncells; ++i) {
    f.u[i] = 1.0f;
    f.v[i] = 1.0f;
    f.h[i] = 0.8f;
  }
  // The normal velocity of a wet neighbour is the weir's discharge per unit width over its
  // depth, the same however often it is applied; a dry neighbour keeps its own.
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    struct_gate_face_velocity(sm.m.structs, sm.m.grid, sm.m.hydro);
    EXPECT_EQ(f.u[3], s.wr_q[2] / 0.8f);  // west of weir 2 (weir 1 passes nothing)
    EXPECT_EQ(f.u[5], s.wr_q[2] / 0.8f);
    EXPECT_EQ(f.u[1], 1.0f);
    EXPECT_EQ(f.v[3], 1.0f);  // only the normal component of the weir's faces
  }
}

TEST(StructOutput, FlowRecordsAndCulvertLines) {
  qel::testing::ScopedTempDir dir;
  StructModel sm;
  sm.grid(3, 3, 10.0f);
  ASSERT_TRUE(sm.cards("WEIR 1 1 5 1 2 1 0.6 0.6 0 1\n"
                       "CULVERT 1 1 9 2 0 1 1 -1 -1 10 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n")
                  .empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.0f);
  sm.m.structs.wr_q[1] = 0.25f;
  sm.m.structs.cv_q[1] = 1.5f;
  sm.take_out();
  for (real t : {3600.0f, 7200.0f}) {
    sm.m.hydro.time.time = t;
    struct_flow_output(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  }
  EXPECT_EQ(sm.take_out(), "   Culvert    1 Flow     1.50000 m^3/s\n   Culvert    1 Flow     1.50000 m^3/s\n");
  std::ifstream in("fort.108");
  ASSERT_TRUE(in.good());
  std::vector<std::pair<double, double>> rows;
  double t = 0, q = 0;
  while (in >> t >> q) rows.emplace_back(t, q);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[1].first, 2.0);
  EXPECT_NEAR(rows[1].second, 2.5, 1e-6);  // 0.25 m^2/s over the 10 m western face
  EXPECT_FALSE(std::ifstream("fort.107").good());
}
