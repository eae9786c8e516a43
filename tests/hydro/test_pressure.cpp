// Pressure correction and face fluxes: momentum interpolation on a row of cells with hand-set
// momentum coefficients (known answers), the storage of both sides of every face, dry cells,
// and one full correction of a tilted basin.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boundary/solver_terms.h"
#include "hydro/momentum.h"
#include "hydro/pressure.h"
#include "hydro_test_util.h"

namespace qel::test {
namespace {

// A row of three 100 m cells at rest, 2 m deep, walls all round. The momentum system is
// then set by hand: no neighbour coupling, implicit source -A h / dt (A = 1e4, h = 2,
// dt = 60 s), so that dcoef = 0.8 A / (A h / dt) = 24. The old level is 0, so the time
// terms of the continuity equation are the coefficient -c alone, c = A / (g dt).
struct Row3 {
  HydroModel hm;
  Model& m = hm.m;
  FlowState& f = m.hydro.flow;
  Row3() {
    flow_defaults(hm, "HYDRO_TIMESTEP 60 s\n");
    cart_grid(m, 3, 1, 100.0f, 100.0f, {-2.0f, -2.0f, -2.0f});
    flow_initialise(m);
    flow_start(m);
    for (int i = 1; i <= 3; ++i) {
      f.iwet[i] = 1;  // a row one cell wide would fail the narrow-channel rule
      for (int k = 1; k <= 4; ++k) {
        f.acoef(i, k) = 0.0f;
        f.hk(i, k) = 2.0f;
      }
      f.sp[i] = -1e4f * 2.0f / 60.0f;
      f.h[i] = 2.0f;
      f.u[i] = 0.1f * i;
      f.v[i] = 0.0f;
      f.dpx[i] = 0.01f * i;
      f.dpy[i] = 0.0f;
      f.p1[i] = 0.0f;  // the old level: no source of the time terms
    }
    f.p[1] = 1.0f;
    f.p[2] = 2.0f;
    f.p[3] = 4.0f;
  }
  // The continuity coefficient A / (g dt) of every cell.
  real c() const { return 1e4f / (m.hydro.set.grav * 60.0f); }
};

constexpr int kEast = 2, kWest = 4;

TEST(HydroPressure, MomentumInterpolationKnownAnswers) {
  Row3 r;
  hydro_face_flux_step(r.m);
  const FlowState& f = r.f;
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FLOAT_EQ(f.dcoef[i], 24.0f);
    EXPECT_EQ(f.nbsum_ratio[i], 0.0f);
  }
  EXPECT_FLOAT_EQ(f.uhat()[1], 0.58f);  // 0.01 * 24 * 2 + 0.1
  EXPECT_FLOAT_EQ(f.uhat()[2], 1.16f);
  EXPECT_FLOAT_EQ(f.uhat()[3], 1.74f);
  // F = ds hk (ubar - hk (p_nb - p_i) dbar / dn): 200 (0.87 - 0.48) and 200 (1.45 - 0.96).
  EXPECT_NEAR(f.flux(1, kEast), 78.0f, 1e-4f);
  EXPECT_NEAR(f.flux(2, kEast), 98.0f, 1e-4f);
  EXPECT_EQ(f.flux(2, kWest), -f.flux(1, kEast));
  EXPECT_EQ(f.flux(3, kWest), -f.flux(2, kEast));
  EXPECT_EQ(f.flux(1, kWest), 0.0f);  // walls
  EXPECT_EQ(f.flux(3, kEast), 0.0f);
  // a = hk^2 ds dbar / dn on both sides; 0 at the walls.
  EXPECT_FLOAT_EQ(f.acoef(1, kEast), 96.0f);
  EXPECT_EQ(f.acoef(2, kWest), f.acoef(1, kEast));
  EXPECT_EQ(f.acoef(1, kWest), 0.0f);
  // su = -p c + p1 c - sum of the cell's fluxes (p1 = 0); sp = -c.
  const real c = r.c();
  EXPECT_NEAR(f.su[1], -1.0f * c - 78.0f, 1e-4f);
  EXPECT_NEAR(f.su[2], -2.0f * c - 20.0f, 1e-4f);
  EXPECT_NEAR(f.su[3], -4.0f * c + 98.0f, 1e-4f);
  EXPECT_FLOAT_EQ(f.sp[2], -c);
}

TEST(HydroPressure, OldLevelsEnterTheSourceAlone) {
  // Levels p1 (and p2) of the steps before: the source gains p1 c with two levels and
  // (tcoef_new p1 + tcoef_older (p1 - p2)) c with three; the diagonal does not change.
  Row3 two;
  for (int i = 1; i <= 3; ++i) two.f.p1[i] = 0.5f * static_cast<real>(i);
  hydro_face_flux_step(two.m);
  const real c = two.c();
  EXPECT_NEAR(two.f.su[1], -1.0f * c + 0.5f * c - 78.0f, 1e-4f);
  EXPECT_NEAR(two.f.su[3], -4.0f * c + 1.5f * c + 98.0f, 1e-4f);
  EXPECT_FLOAT_EQ(two.f.sp[1], -c);

  Row3 three;
  HydroTime& t = three.m.hydro.time;
  t.time_levels = TimeLevels::three;
  t.tcoef_new = 1.5f;
  t.tcoef_older = 0.5f;
  three.f.p2.assign(three.m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= 3; ++i) {
    three.f.p1[i] = 0.5f * static_cast<real>(i);
    three.f.p2[i] = 0.25f;
  }
  hydro_face_flux_step(three.m);
  // Cell 1: 1.5 (-1 c) + (1.5 0.5 + 0.5 (0.5 - 0.25)) c; cell 3: 1.5 (-4 c) + (2.25 + 0.625) c.
  EXPECT_NEAR(three.f.su[1], -1.5f * c + 0.875f * c - 78.0f, 1e-4f);
  EXPECT_NEAR(three.f.su[3], -6.0f * c + 2.875f * c + 98.0f, 1e-4f);
  EXPECT_FLOAT_EQ(three.f.sp[1], -1.5f * c);
}

TEST(HydroPressure, ThreeLevelWeightsTheLevelInSourceAndDiagonal) {
  // The level enters the imbalance with tcoef_new; the diagonal is its derivative.
  Row3 r;
  r.m.hydro.time.time_levels = TimeLevels::three;
  r.m.hydro.time.tcoef_new = 1.5f;
  hydro_face_flux_step(r.m);
  EXPECT_NEAR(r.f.su[1], -1.5f * r.c() - 78.0f, 1e-4f);
  EXPECT_FLOAT_EQ(r.f.sp[1], -1.5f * r.c());
}

TEST(HydroPressure, DryCellAndFloorOfTheDiagonal) {
  Row3 r;
  r.f.iwet[3] = 0;
  r.f.sp[1] = 0.0f;  // no diagonal at all: the floor 1e-6 applies
  hydro_face_flux_step(r.m);
  const FlowState& f = r.f;
  EXPECT_EQ(f.dcoef[3], 0.0f);
  EXPECT_EQ(f.nbsum_ratio[3], 0.0f);
  EXPECT_EQ(f.uhat()[3], 0.0f);
  EXPECT_EQ(f.vhat()[3], 0.0f);
  EXPECT_EQ(f.acoef(2, kEast), 0.0f);
  EXPECT_EQ(f.acoef(3, kWest), 0.0f);
  EXPECT_EQ(f.flux(2, kEast), 0.0f);
  EXPECT_EQ(f.flux(3, kWest), 0.0f);
  EXPECT_FLOAT_EQ(f.dcoef[1], 0.8f * 1e4f / 1e-6f);
}

TEST(HydroPressure, WettingFrontFeedsTheDryCell) {
  // Cell 3 dry with its level below that of cell 2 at the start of the step: the face is a
  // front for the whole step, computed from cell 2 alone (a face towards an open boundary).
  // Only cell 2's momentum towards cell 3 counts; the level difference drives the rest,
  // back out of cell 3 too once it stands higher (it gives back what it received).
  struct Case {
    real p3_open;     // level of cell 3 when the fronts open
    real p3;          // its level at the flux step
    real uhat_shift;  // added to u of cell 2
    real flux;        // expected flux out of cell 2
  };
  // uhat2 = 1.16 (+ shift); F = ds hk (max(uhat2, 0) - dcoef2 hk (p3 - p2) / dn)
  //                            = 200 (max(uhat2, 0) - 0.48 (p3 - 2)).
  const std::vector<Case> cases = {
      {1.0f, 1.0f, 0.0f, 200.0f * (1.16f + 0.48f)},
      {1.5f, 1.5f, -3.0f, 200.0f * 0.24f},            // moving away: the level alone
      {1.5f, 3.0f, -3.0f, -200.0f * 0.48f},           // cell 3 now above cell 2: back out
      {3.0f, 3.0f, 0.0f, 0.0f},                       // standing higher at the start: no front
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p3);
    Row3 r;
    r.f.iwet[3] = 0;
    r.f.p[3] = c.p3_open;
    wetting_fronts_open(r.m);
    r.f.p[3] = c.p3;
    r.f.u[2] += c.uhat_shift;
    hydro_face_flux_step(r.m);
    EXPECT_NEAR(r.f.flux(2, kEast), c.flux, 1e-3f);
    EXPECT_EQ(r.f.flux(3, kWest), -r.f.flux(2, kEast));
    const real a = c.p3_open < 2.0f ? 24.0f * 4.0f * 100.0f / 100.0f : 0.0f;
    EXPECT_FLOAT_EQ(r.f.acoef(2, kEast), a);
    EXPECT_EQ(r.f.acoef(3, kWest), r.f.acoef(2, kEast));
    EXPECT_EQ(r.f.dcoef[3], 0.0f);
  }
}

TEST(HydroPressure, DryLevelsBelowTheBedRiseToIt) {
  Row3 r;
  const real g = r.m.hydro.set.grav;
  r.f.iwet[1] = 0;
  r.f.iwet[2] = 0;
  r.f.p[1] = -30.0f;  // about 1 m below the bed at -2 m, as is its previous level
  r.f.p1[1] = -40.0f;
  r.f.p[2] = -10.0f;  // a film above the bed: kept
  r.f.p1[2] = -10.0f;
  r.f.p[3] = -50.0f;  // wet cells are never touched
  dry_level_floor(r.m);
  EXPECT_EQ(r.f.p[1], g * -2.0f);
  EXPECT_EQ(r.f.p1[1], g * -2.0f);
  EXPECT_EQ(r.f.p[2], -10.0f);
  EXPECT_EQ(r.f.p1[2], -10.0f);
  EXPECT_EQ(r.f.p[3], -50.0f);
}

TEST(HydroPressure, WetGhostUsesTheOwnSideOnly) {
  Row3 r;
  const int ghost = r.m.grid.cell2cell(3, kEast);
  r.f.iwet[ghost] = 1;
  r.f.p[ghost] = 5.0f;
  hydro_face_flux_step(r.m);
  const real dn = grid_dn(r.m.grid, 3, kEast);
  // F = ds hk (uhat3 - dcoef3 hk (p_g - p3) / dn); a = dcoef3 hk^2 ds / dn.
  EXPECT_NEAR(r.f.flux(3, kEast), 100.0f * 2.0f * (1.74f - 24.0f * 2.0f * 1.0f / dn), 1e-3f);
  EXPECT_FLOAT_EQ(r.f.acoef(3, kEast), 24.0f * 4.0f * 100.0f / dn);
}

TEST(HydroPressure, FaceDepthsAndGradientFromTheFacePressures) {
  // p = 1, 2, 4 (m^2/s^2) over a 2 m deep bed: the face pressure is the mean of two wet
  // cells and the own cell's value at a wall (the ghost is dry), so the face depth is
  // p_face / g + 2 and the Green-Gauss gradient of cell 2 is (100 (3 - 2) - 100 (1.5 - 2)) / 1e4.
  Row3 r;
  hydro_refresh_gradients(r.m, false, false);
  const real gi = r.m.hydro.set.gravinv;
  EXPECT_EQ(r.f.hk(1, kEast), 1.5f * gi + 2.0f);
  EXPECT_EQ(r.f.hk(2, kWest), 1.5f * gi + 2.0f);
  EXPECT_EQ(r.f.hk(2, kEast), 3.0f * gi + 2.0f);
  EXPECT_EQ(r.f.hk(3, kEast), 4.0f * gi + 2.0f);
  EXPECT_EQ(r.f.hk(2, 1), 2.0f * gi + 2.0f);
  EXPECT_FLOAT_EQ(r.f.dpx[2], 0.015f);
  EXPECT_EQ(r.f.dpy[2], 0.0f);

  // A refresh after another one gives the same bits as a first one: nothing of the
  // earlier face values or depths feeds into the new ones.
  Row3 fresh;
  for (Row3* q : {&r, &fresh}) {
    q->f.p[1] = 3.0f;
    q->f.p[2] = 1.0f;
    q->f.p[3] = 2.5f;
  }
  hydro_refresh_gradients(r.m, false, false);
  hydro_refresh_gradients(fresh.m, false, false);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(r.f.hk(i, k), fresh.f.hk(i, k)) << k;
    EXPECT_EQ(r.f.dpx[i], fresh.f.dpx[i]);
    EXPECT_EQ(r.f.dpy[i], fresh.f.dpy[i]);
  }
}

TEST(HydroPressure, FluxInitFromCellVelocities) {
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 60 s\n");
  Model& m = hm.m;
  cart_grid(m, 4, 3, 100.0f, 50.0f, std::vector<float>(12, -2.0f));
  flow_initialise(m);
  set_level(m, [](int) { return 0.5f; });
  flow_start(m);
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    f.u[i] = 0.3f;
    f.v[i] = -0.2f;
  }
  flux_init(m);
  for (int i = 1; i <= m.grid.ncells; ++i)
    for (int k = 1; k <= 4; ++k) {
      SCOPED_TRACE(i * 10 + k);
      const bool wall = m.grid.cell2cell(i, k) > m.grid.ncells;
      // Cells are 100 m wide and 50 m high: the east/west faces are 50 m long.
      const real ds = (k == 1 || k == 3) ? 100.0f : 50.0f;
      const real vn = k == 1 ? -0.2f : k == 2 ? 0.3f : k == 3 ? 0.2f : -0.3f;
      EXPECT_FLOAT_EQ(f.flux(i, k), wall ? 0.0f : ds * 2.5f * vn);
    }
  EXPECT_EQ(flux_asymmetry(m), 0.0f);
}

TEST(HydroPressure, CorrectionRestoresContinuity) {
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 60 s\n");
  Model& m = hm.m;
  cart_grid(m, 8, 4, 100.0f, 100.0f, std::vector<float>(32, -5.0f));
  flow_initialise(m);
  set_level(m, [&](int i) { return i <= m.grid.ncells ? 0.02f * m.grid.x[i] / 800.0f : 0.0f; });
  flow_start(m);
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  // One outer iteration by hand, up to the pressure-correction solve.
  m.hydro.time.dt = 60.0f;
  hydro_temporal_coef(m);
  hydro_momentum_coef(m);
  bnd_momentum(m);
  solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, f.su, f.spu, f.rsu, f.u, 2);
  solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, f.sv, f.spv, f.rsv, f.v, 3);
  hydro_face_flux_step(m);
  real imbalance = 0.0f;
  for (int i = 1; i <= g.ncells; ++i) imbalance = std::max(imbalance, std::fabs(f.su[i]));
  ASSERT_GT(imbalance, 1.0f);
  solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, f.su, f.sp, f.rsp, f.pp, 1);
  ASSERT_EQ(m.solver.solve_status, SolveStatus::go_on);
  const CellField<real> p0 = f.p, pp = f.pp;
  hydro_pcorr_update(m);
  // The whole correction enters p, ghosts included; pp keeps a fifth of it.
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(f.p[i], p0[i] + pp[i]);
    EXPECT_EQ(f.pp[i], pp[i] * 0.2f);
  }
  for (int j = 1; j <= m.bnd.bnd_wall_faces.nfaces; ++j) {
    const int c = m.bnd.bnd_wall_faces.cells[j];
    EXPECT_EQ(f.p[g.cell2cell(c, m.bnd.bnd_wall_faces.faces[j])], f.p[c]);
  }
  // Continuity of every cell, (p - p1) A / (g dt) + sum of fluxes, down to the solver's
  // residual: two orders below the imbalance before the correction.
  const real c = g.areap[1] / (m.hydro.set.grav * 60.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    real sf = 0.0f;
    for (int k = 1; k <= 4; ++k) sf += f.flux(i, k);
    EXPECT_LT(std::fabs((f.p[i] - f.p1[i]) * c + sf), 1e-2f * imbalance) << i;
  }
  EXPECT_EQ(flux_asymmetry(m), 0.0f);
}


// The update with a relaxation of 0.5 and a kept fraction of 0.25: the level of every cell,
// ghosts included, takes half the correction; ghost levels behind a flux string follow
// their cell with a new depth, behind a cross-shore string only where the water enters or
// stands by the decision taken at the start of the step (not by the flux of the current
// iteration), and a ghost on no list keeps its own correction.
TEST(HydroPressure, RelaxationAndGhostLevelsBehindStrings) {
  struct Case {
    const char* name;
    real xshore_flux;  // flux through the cross-shore face of cell 1 (m^3/s, out of the cell)
    int flow_dir;      // the step's decision for that face: -1 entering, 0 still, 1 leaving
    bool copied;       // the cross-shore ghost takes the level of its cell
  };
  const std::vector<Case> cases = {{"cross-shore outflow", 1.0f, 1, false},
                                   {"cross-shore inflow", -1.0f, -1, true},
                                   {"no flow", 0.0f, 0, true},
                                   {"leaving now, entering at the step start", 1.0f, -1, true},
                                   {"entering now, leaving at the step start", -1.0f, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Row3 r;
    Model& m = r.m;
    FlowState& f = r.f;
    const GridRecord& g = m.grid;
    const int g_flux = g.cell2cell(3, kEast), g_xshore = g.cell2cell(1, kWest);
    const int g_other = g.cell2cell(2, 1);  // north of cell 2: on no list
    ASSERT_GT(g_flux, g.ncells);
    ASSERT_GT(g_xshore, g.ncells);
    ASSERT_GT(g_other, g.ncells);
    BndRecord& b = m.bnd;
    b.bnd_wall_faces.nfaces = 0;
    b.bnd_cellstr.assign(2, BndCellString{});
    auto string_of = [](BndKind kind, int cell, int face) {
      BndCellString str;
      str.kind = kind;
      str.ncells = 1;
      str.cells.assign(1, cell);
      str.faces.assign(1, face);
      return str;
    };
    b.bnd_cellstr[1] = string_of(BndKind::flux, 3, kEast);
    b.bnd_cellstr[2] = string_of(BndKind::cross_shore, 1, kWest);
    b.nbnd_xshore = 1;
    b.bnd_xshore_str.assign(1);
    BndXshoreStr& xs = b.bnd_xshore_str[1];
    xs.ncells = 1;
    xs.cells.assign(1, 1);
    xs.faces.assign(1, kWest);
    xs.flow_dir.assign(1, c.flow_dir);
    m.hydro.set.pres_relax = 0.5f;
    m.hydro.set.pres_corr_factor = 0.25f;
    for (int i = 1; i <= g.ncells_total; ++i) {
      f.dcoef[i] = 0.0f;
      f.nbsum_ratio[i] = 0.0f;
      f.pp[i] = i <= g.ncells ? 0.1f * static_cast<real>(i) : 7.0f;
      if (i > g.ncells) f.p[i] = 3.0f;
    }
    f.flux(1, kWest) = c.xshore_flux;
    const CellField<real> p0 = f.p, pp0 = f.pp;
    hydro_pcorr_update(m);
    const real gi = m.hydro.set.gravinv, hmin = m.hydro.set.hmin;
    auto depth = [&](int i) { return std::max(hmin, f.p[i] * gi - g.zb[i]); };
    for (int i = 1; i <= g.ncells; ++i) {
      EXPECT_FLOAT_EQ(f.p[i], p0[i] + 0.5f * pp0[i]) << i;
      EXPECT_FLOAT_EQ(f.pp[i], 0.25f * pp0[i]) << i;
      EXPECT_EQ(f.h[i], depth(i)) << i;
    }
    EXPECT_EQ(f.p[g_flux], f.p[3]);
    EXPECT_EQ(f.h[g_flux], depth(g_flux));
    // The cross-shore ghost took its cell's correction (pp copied before the update).
    const real own = p0[g_xshore] + 0.5f * pp0[1];
    EXPECT_FLOAT_EQ(f.p[g_xshore], c.copied ? f.p[1] : own);
    EXPECT_EQ(f.h[g_xshore], depth(g_xshore));
    EXPECT_FLOAT_EQ(f.p[g_other], 3.0f + 0.5f * 7.0f);
    EXPECT_FLOAT_EQ(f.pp[g_other], 0.25f * 7.0f);
    EXPECT_EQ(f.flux(1, kWest), c.xshore_flux);
  }
}

}  // namespace
}  // namespace qel::test
