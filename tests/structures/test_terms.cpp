// Structure terms in the momentum, pressure-correction, eddy-viscosity, sediment and
// salinity equations, the bed change and the hard bottom.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "struct_test_util.h"

using namespace qel;
using qel::test::StructModel;

namespace {

constexpr real kG = 9.81f;

// Face of cell c in direction dir (1 N, 2 E, 3 S, 4 W).
int face(const GridRecord& g, int c, int dir) {
  for (int k = 1; k <= g.ncface[c]; ++k)
    if (g.idirface(c, k) == dir) return k;
  ADD_FAILURE() << "no face " << dir << " at cell " << c;
  return 1;
}

// A method-1 tide gate at the centre of a 3 x 3 grid of 10 m cells (active cell 5),
// facing north: the southern neighbour is cell 2, the northern one cell 8.
void north_gate(StructModel& sm, const std::string& schedule) {
  sm.grid(3, 3, 10.0f);
  ASSERT_TRUE(sm.cards("TIDE_GATE 1 1 5 1.0  1 0.6 0.6 1 -2 1\n" + schedule).empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.0f);
  struct_gate_state(sm.m.structs, sm.m.grid, sm.m.hydro);
}

}  // namespace

TEST(StructTerms, GateJetGoesDownstreamAndCutsTheLinks) {
  for (real q : {0.5f, -0.5f}) {
    SCOPED_TRACE(q);
    StructModel sm;
    north_gate(sm, "TIDE_GATE_OPERATION_SCHEDULE 4 0\n");
    FlowState& f = sm.m.hydro.flow;
    sm.m.structs.tg_q[1] = q;
    f.h[8] = 2.0f;
    f.h[2] = 2.0f;
    const GridRecord& g = sm.m.grid;
    f.acoef(8, face(g, 8, 3)) = 3.0f;  // the northern cell's face back to the gate
    struct_momentum_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
    const int down = q > 0 ? 8 : 2, up = q > 0 ? 2 : 8;
    const real sign = q > 0 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(f.sv[down], sign * 10.0f * 0.25f / 2.0f);  // s ds b^2 / h
    EXPECT_EQ(f.sv[up], 0.0f);
    EXPECT_EQ(f.su[down], 0.0f);
    EXPECT_FLOAT_EQ(f.spv[8], -5.0f);  // ds |Q| on both sides
    EXPECT_FLOAT_EQ(f.spv[2], -5.0f);
    EXPECT_FLOAT_EQ(f.spu[8], -3.0f);  // the cut link moves to the cross equation's diagonal
    EXPECT_EQ(f.acoef(8, face(g, 8, 3)), 0.0f);
    EXPECT_EQ(f.acoef(2, face(g, 2, 1)), 0.0f);
    EXPECT_EQ(f.acoef(4, face(g, 4, 2)), 0.0f);  // every face of the cell is cut
    EXPECT_EQ(f.acoef(8, face(g, 8, 1)), 1.0f);
    // East and west of the gate: no jet (neither direction of the gate).
    EXPECT_EQ(f.su[4], 0.0f);
    EXPECT_EQ(f.su[6], 0.0f);
    EXPECT_EQ(f.sv[4], 0.0f);
  }
}

TEST(StructTerms, ClosedGateAddsNothingAndCutsNoLink) {
  StructModel sm;
  north_gate(sm, "TIDE_GATE_OPERATION_SCHEDULE 2 2 100 1\n");  // opens at 100 h
  ASSERT_EQ(sm.m.structs.tg_open[1], 0);
  sm.m.structs.tg_q[1] = 0.5f;  // stale value: must not act while closed
  struct_momentum_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  struct_pressure_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  const FlowState& f = sm.m.hydro.flow;
  for (int i = 1; i <= 9; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(f.su[i], 0.0f);
    EXPECT_EQ(f.sv[i], 0.0f);
    EXPECT_EQ(f.sp[i], 0.0f);
    EXPECT_EQ(f.spv[i], 0.0f);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(i, k), 1.0f);
  }
}

TEST(StructTerms, GatePressureTermsUseTheUpstreamAndDownstreamSlopes) {
  StructModel sm;
  north_gate(sm, "TIDE_GATE_OPERATION_SCHEDULE 4 0\n");
  StructRecord& s = sm.m.structs;
  s.tg_q[1] = 0.5f;
  s.tg_dqup[1] = 2.0f;
  s.tg_dqdn[1] = -3.0f;
  struct_pressure_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  const FlowState& f = sm.m.hydro.flow;
  EXPECT_FLOAT_EQ(f.su[2], -5.0f);  // out of the southern (backward) side
  EXPECT_FLOAT_EQ(f.su[8], 5.0f);
  EXPECT_FLOAT_EQ(f.sp[2], -10.0f * 2.0f / kG);
  EXPECT_FLOAT_EQ(f.sp[8], -10.0f * 3.0f / kG);
}

TEST(StructTerms, CulvertJetOnlyAtAnglesFromZeroToFullCircle) {
  for (const auto& [deg, jet] : std::vector<std::pair<real, bool>>{{-10, false}, {0, true}, {350, true}, {370, false}}) {
    SCOPED_TRACE(deg);
    StructModel sm;
    sm.grid(3, 1, 10.0f, {-2, -2, -2});
    ASSERT_TRUE(sm.cards("CULVERT 1 1 3 2 0 1 1 -1 -1 10 0.5 0.5 0.5 0.5 0.04 0.02 0 " + std::to_string(deg) + "\n")
                    .empty());
    struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
    sm.flow(0.0f);
    StructRecord& s = sm.m.structs;
    s.cv_q[1] = 2.0f;
    s.cv_vel[1] = 1.5f;
    struct_momentum_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
    const FlowState& f = sm.m.hydro.flow;
    const real a = deg * 0.017453292f;
    EXPECT_FLOAT_EQ(f.su[3], jet ? 3.0f * std::cos(a) : 0.0f);
    EXPECT_FLOAT_EQ(f.sv[3], jet ? 3.0f * std::sin(a) : 0.0f);
    EXPECT_FLOAT_EQ(f.spu[3], jet ? -2.0f : 0.0f);
    EXPECT_EQ(f.su[1], 0.0f);
  }
}

TEST(StructTerms, RubbleMoundStorageBedChangeAndBlockedFaces) {
  StructModel sm;
  sm.grid(3, 3, 10.0f);
  StructRecord& s = sm.m.structs;
  // One mound at active cell 5, as the dataset form builds it.
  s.nrubmound = 1;
  s.rm_cellptr = {0, 1};
  s.rm_cells.assign(1, 5);
  s.rm_poros.assign(1, 0.4f);
  for (Array1<real>* a : {&s.rm_diam, &s.rm_meth, &s.rm_forch_a, &s.rm_forch_b, &s.rm_basedepth}) a->assign(1, 0.0f);
  sm.flow(0.0f);
  FlowState& f = sm.m.hydro.flow;
  sm.m.hydro.time.dt = 10.0f;
  sm.m.hydro.time.time_levels = TimeLevels::two;
  f.p[5] = 0.3f * kG;
  f.p1[5] = 0.1f * kG;
  struct_pressure_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  const real fac = 60.0f / (10.0f * kG);
  EXPECT_FLOAT_EQ(f.sp[5], fac);
  EXPECT_FLOAT_EQ(f.su[5], fac * 0.2f * kG);
  EXPECT_EQ(f.sp[4], 0.0f);

  struct_block_faces(sm.m.structs, sm.m.grid, sm.m.hydro);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(f.visk(5, k), 0.0f);
    EXPECT_EQ(f.visk(sm.m.grid.cell2cell(5, k), sm.m.grid.kback(5, k)), 0.0f);
  }
  EXPECT_EQ(f.visk(1, face(sm.m.grid, 1, 2)), 1.0f);

  SedRecord& sd = sm.m.sed;
  sd.nsed = 1;
  sd.dzb.assign(sm.m.grid.ncells_total, 0.2f);
  sd.dzbk.assign(sm.m.grid.ncells_total, 1, 0.2f);
  struct_sed_bed_change(sm.m.structs, sm.m.sed);
  EXPECT_FLOAT_EQ(sd.dzb[5], 0.5f);
  EXPECT_EQ(sd.dzbk(5, 1), 0.2f);  // a single class keeps its per-class change
  EXPECT_EQ(sd.dzb[4], 0.2f);
}

TEST(StructTerms, RubbleMoundDragFullOnItsCellsHalfOnTheOpenWaterBeside) {
  // Two mounds side by side, active cells 4 and 5 of a 3 x 3 grid, as the dataset form
  // builds them (one cell each, ascending): each takes its own full drag, and only the open
  // water around them takes half of it.
  StructModel sm;
  sm.grid(3, 3, 10.0f);
  StructRecord& s = sm.m.structs;
  s.nrubmound = 2;
  s.rm_cellptr = {0, 1, 2};
  s.rm_cells.assign(2, 0);
  s.rm_cells[1] = 4;
  s.rm_cells[2] = 5;
  for (Array1<real>* a : {&s.rm_diam, &s.rm_meth, &s.rm_basedepth}) a->assign(2, 0.0f);
  s.rm_poros.assign(2, 0.4f);
  s.rm_forch_a.assign(2, 0.01f);
  s.rm_forch_b.assign(2, 0.0f);
  sm.flow(0.0f);
  FlowState& f = sm.m.hydro.flow;
  sm.m.hydro.time.dt = 10.0f;
  sm.m.hydro.time.time_levels = TimeLevels::two;
  struct_momentum_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  const real full = 0.01f * kG * 1.0f * 100.0f;  // a g h A with h = 1 m
  for (int c : {4, 5}) {
    SCOPED_TRACE(c);
    EXPECT_FLOAT_EQ(f.spu[c], -full);
    EXPECT_FLOAT_EQ(f.spv[c], -full);
  }
  EXPECT_FLOAT_EQ(f.spu[6], -0.5f * full);  // beside mound 5 only
  EXPECT_FLOAT_EQ(f.spu[1], -0.5f * full);  // beside mound 4 only
  EXPECT_FLOAT_EQ(f.spu[7], -0.5f * full);
  EXPECT_EQ(f.spu[3], 0.0f);                // diagonal: beside neither
}

TEST(StructTerms, GateCellsFixTheBedAndRaiseTheHardBottomWeirsDoNot) {
  StructModel sm;
  sm.grid(4, 3, 10.0f, std::vector<float>(12, -3.0f));
  ASSERT_TRUE(sm.cards("TIDE_GATE 1 1 6 1.0  2 0.6 0.6 1 -2 1\nTIDE_GATE_OPERATION_SCHEDULE 4 0\n"
                       "WEIR 1 1 7 1.0  2 1 0.6 0.6 -2 1\n")
                  .empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  SedRecord& sd = sm.m.sed;
  const int nt = sm.m.grid.ncells_total;
  sd.hardbottom.assign(nt, -4.0f);
  struct_weir_hardbottom(sm.m.structs, sd.hardbottom);
  EXPECT_EQ(sd.hardbottom[6], -2.0f);
  EXPECT_EQ(sd.hardbottom[7], -4.0f);
  sd.nsed = 2;
  sd.dzb.assign(nt, 0.1f);
  sd.dzbk.assign(nt, 2, 0.1f);
  struct_sed_bed_change(sm.m.structs, sm.m.sed);
  for (int c : {6, 7}) {
    EXPECT_EQ(sd.dzb[c], 0.0f);
    EXPECT_EQ(sd.dzbk(c, 2), 0.0f);
  }
  EXPECT_EQ(sd.dzb[5], 0.1f);
}

TEST(StructTerms, SaltAndSedimentEnterOnlyTheReceivingSide) {
  // A method-1 weir at cell 2 of a 3 x 1 channel facing east, flowing east, and a culvert
  // from cell 1 to cell 3.
  StructModel sm;
  sm.grid(3, 1, 10.0f, {-2, 0, -2});
  ASSERT_TRUE(sm.cards("WEIR 1 1 2 1.0  2 1 0.6 0.6 0 1\n"
                       "CULVERT 1 1 3 2 0 1 1 -1 -1 10 0.5 0.5 0.5 0.5 0.04 0.02 0 0\n")
                  .empty());
  struct_setup(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.diag);
  sm.flow(0.0f);
  StructRecord& s = sm.m.structs;
  s.wr_q[1] = 0.2f;  // m^2/s over the 10 m face: 2 m^3/s
  s.cv_q[1] = -1.0f;  // sea to bay: from cell 3 to cell 1
  const int nt = sm.m.grid.ncells_total;
  FlowState& f = sm.m.hydro.flow;

  SalRecord& sl = sm.m.sal;
  sl.sal.assign(nt, 0.0f);
  sl.sal[1] = 30.0f;
  sl.sal[3] = 10.0f;
  sl.sal_rem.assign(nt, 0.0);
  sl.sal_rem[1] = 0.5;
  struct_sal_terms(sm.m.structs, sm.m.grid, sm.m.hydro);
  f.su.assign(nt, 0.0f);
  struct_sal_inflow(sm.m.structs, sm.m.grid, sl.sal, sl.sal_rem, f.su);
  EXPECT_FLOAT_EQ(f.su[3], 2.0f * 30.5f);  // weir inflow from cell 1, remainder included
  EXPECT_FLOAT_EQ(f.sp[3], -2.0f);
  EXPECT_FLOAT_EQ(f.su[1], 1.0f * 10.0f);  // culvert inflow from cell 3
  EXPECT_FLOAT_EQ(f.sp[1], -1.0f);
  EXPECT_EQ(f.su[2], 0.0f);
  EXPECT_EQ(f.acoef(1, face(sm.m.grid, 1, 2)), 0.0f);  // links to the weir cell cut
  EXPECT_EQ(f.acoef(3, face(sm.m.grid, 3, 4)), 0.0f);

  sm.flow(0.0f);
  SedRecord& sd = sm.m.sed;
  sd.nsed = 1;
  sd.Ctk.assign(nt, 1, 0.0f);
  sd.rsk.assign(nt, 1, 0.0f);
  sd.Ctk(1, 1) = 2.0f;
  sd.rsk(1, 1) = 0.75f;
  sd.Ctk(3, 1) = 4.0f;
  sd.rsk(3, 1) = 0.5f;
  struct_sed_terms(sm.m.structs, sm.m.grid, sm.m.hydro, sm.m.sed, 1);
  // Weir: cell 3 gets the suspended part of cell 1's load, cell 1 keeps the rest.
  // Culvert: cell 1 gets the suspended part of cell 3's load, cell 3 keeps the rest.
  EXPECT_FLOAT_EQ(f.su[3], 2.0f * 2.0f * 0.75f + 1.0f * 0.5f * 4.0f);
  EXPECT_FLOAT_EQ(f.sp[3], -2.0f);
  EXPECT_FLOAT_EQ(f.su[1], 2.0f * 0.25f * 2.0f + 4.0f * 0.5f * 1.0f);
  EXPECT_FLOAT_EQ(f.sp[1], -1.0f);
}
