// Boundary rows of the flow solver on small hand-set grids: momentum terms of the
// water-level strings, dry-cell and flux-string rows of the pressure correction, the
// imposed levels, the discharge spread over a flux string and the set-up along strings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bnd_test_util.h"
#include "held_face_geometry.h"
#include "boundary/boundary.h"
#include "boundary/solver_terms.h"
#include "records/model.h"

using namespace qel;

namespace {

// An nx x ny grid of 10 m cells, 2 m deep, no strings; flow arrays sized and filled with a
// wet state at rest, face depths 2 m, face eddy viscosity 1 m^2/s.
struct Rows : testsupport::ConsoleModel {
  Rows(int nx, int ny) {
    test::square_grid(m, nx, ny, 10.0f, 2.0f);
    const GridRecord& g = m.grid;
    bnd_default(m.bnd, m.grid);
    FlowState& f = m.hydro.flow;
    const int n = g.ncells_total, nf = g.nmaxfaces;
    f.iwet.assign(n, 1);
    for (CellField<real>* a : {&f.u, &f.v, &f.su, &f.sv, &f.sp, &f.spu, &f.spv, &f.p, &f.pp, &f.vis, &f.uv,
                               &f.dpx, &f.dpy, &f.dux, &f.dvx, &f.us, &f.vs, &f.fcor, &f.eta})
      a->assign(n, 0.0f);
    f.h.assign(n, 2.0f);
    f.acoef.assign(n, nf, 0.0f);
    f.flux.assign(n, nf, 0.0f);
    f.hk.assign(n, nf, 2.0f);
    f.visk.assign(n, nf, 1.0f);
    m.fric.cfrict.assign(n, 0.003f);
    m.fric.z0.assign(n, 0.001f);
    m.fric.mannings_n.assign(n, 0.025f);
    m.der.grad_op_wet.nstx.assign(n, 0);
    m.der.grad_op_wet.nsty.assign(n, 0);
    m.run.run_mode = RunMode::flow_alone;
  }
  int cell(int i, int j) const { return i + (j - 1) * m.grid.ncol; }
  // Local face of cell c in direction d (1 N, 2 E, 3 S, 4 W).
  int face(int c, int d) const {
    for (int k = 1; k <= m.grid.ncface[c]; ++k)
      if (m.grid.idirface(c, k) == d) return k;
    return 0;
  }
  int ghost(int c, int d) const { return m.grid.cell2cell(c, face(c, d)); }
  // Diagonal of row c as the solver forms it.
  real diag(int c) const {
    real s = 0.0f;
    for (int k = 1; k <= m.grid.ncface[c]; ++k) s += m.hydro.flow.acoef(c, k);
    return s - m.hydro.flow.sp[c];
  }
};

Array1<int> ints(std::initializer_list<int> v) {
  Array1<int> a(static_cast<int>(v.size()));
  int i = 1;
  for (int x : v) a[i++] = x;
  return a;
}
Array1<real> reals(std::initializer_list<real> v) {
  Array1<real> a(static_cast<int>(v.size()));
  int i = 1;
  for (real x : v) a[i++] = x;
  return a;
}

}  // namespace

TEST(BoundaryMomentumRows, WaterLevelFacesByAlignmentFlowAndKind) {
  // Cell (3, 2) of a 3 x 3 grid with its east face on the string; D = visk hk dsxy = 2.
  enum Kind { wse, single, wsevel };
  struct Case {
    const char* name;
    Kind kind;
    real F;         // face flux, out of the cell
    real fnx;       // normal of the east face (fny from it)
    real damping;
    int npoly;      // polygon cells of the grid
    bool su_gets, sv_gets, dropped_only;  // which sources change; face only dropped
  };
  const std::vector<Case> cases = {
      {"outflow east", wse, 2.0f, 1.0f, 0.0f, 0, true, false, false},
      {"inflow east", wse, -2.0f, 1.0f, 0.0f, 0, true, false, false},
      {"aligned 0.99995", wse, -2.0f, 0.99995f, 0.0f, 0, true, false, false},
      {"oblique 0.9999", wse, -2.0f, 0.9999f, 0.0f, 0, true, true, false},
      {"single, no damping", single, -2.0f, 1.0f, 0.0f, 0, true, false, false},
      {"single, damping, F = 0", single, 0.0f, 1.0f, 1e-6f, 0, true, false, false},
      {"single, one polygon cell", single, -2.0f, 1.0f, 0.0f, 1, true, false, false},
      {"velocities, outflow", wsevel, 2.0f, 1.0f, 0.0f, 0, false, false, true},
      {"velocities, still", wsevel, 0.0f, 1.0f, 0.0f, 0, false, false, true},
      {"velocities, inflow", wsevel, -2.0f, 1.0f, 0.0f, 0, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows r(3, 3);
    GridRecord& g = r.m.grid;
    FlowState& f = r.m.hydro.flow;
    const int i = r.cell(3, 2), k = r.face(i, 2), gh = g.cell2cell(i, k);
    test::hold_face_geometry(g);  // the tilted normal needs a grid that holds its faces
    g.fnx(i, k) = c.fnx;
    g.fny(i, k) = std::sqrt(1.0f - c.fnx * c.fnx);
    g.ncells_poly = c.npoly;
    r.m.bnd.bnd_vel_damping = c.damping;
    f.u[i] = 0.3f;
    f.v[i] = 0.2f;
    f.h[i] = 2.0f;
    f.h[gh] = 2.5f;
    f.dpx[i] = -0.01f;
    f.uv[i] = 0.5f;
    f.flux(i, k) = c.F;
    for (int kk = 1; kk <= 4; ++kk) f.acoef(i, kk) = 1.0f + kk;
    f.su[i] = 1.0f;
    f.sv[i] = -1.0f;
    f.sp[i] = -3.0f;
    const real D = 1.0f * 2.0f * grid_dsxy(g, i, k);
    const real a = D + std::max(0.0f, -c.F);
    const real w = c.F / (g.ds(i, k) * 2.0f);
    f.acoef(i, k) = a;  // the boundary coefficient as the assembly gives it
    const real d0 = r.diag(i);
    const Array1<int> cells = ints({i}), faces = ints({k});
    switch (c.kind) {
      case wse: bnd_mom_wse(g, f, 1, cells, faces); break;
      case single: bnd_mom_wse_single(r.m, 1, cells, faces); break;
      case wsevel: bnd_mom_wsevel(g, f, 1, cells, faces, reals({0.7f}), reals({-0.4f})); break;
    }
    EXPECT_EQ(f.acoef(i, k), 0.0f);
    EXPECT_NEAR(r.diag(i), c.dropped_only ? d0 - a : d0, 1e-5f);
    const real ext_u = 0.3f * 2.0f / 2.5f, ext_v = 0.2f * 2.0f / 2.5f;
    if (c.dropped_only) {
      EXPECT_EQ(f.su[i], 1.0f);
      EXPECT_EQ(f.sv[i], -1.0f);
      EXPECT_FLOAT_EQ(f.u[gh], ext_u);
      EXPECT_FLOAT_EQ(f.v[gh], ext_v);
      continue;
    }
    EXPECT_EQ(f.su[i] != 1.0f, c.su_gets);
    EXPECT_EQ(f.sv[i] != -1.0f, c.sv_gets);
    if (c.kind == wsevel) {
      EXPECT_EQ(f.u[gh], 0.7f);
      EXPECT_EQ(f.v[gh], -0.4f);
    } else if (c.damping > 0.0f) {
      // The balance velocity: -h dpx / (cfrict uv + damping).
      const real ub = -2.0f * -0.01f / (0.003f * 0.5f + 1e-6f);
      EXPECT_FLOAT_EQ(f.u[gh], ub);
      EXPECT_FLOAT_EQ(f.su[i], 1.0f + a * ub);
    } else if (c.sv_gets || c.npoly > 0) {
      // Oblique: both ghost components carry the flux velocity (v(g) = 0 on a polygon
      // grid's east face, where the aligned form would extrapolate it).
      EXPECT_FLOAT_EQ(f.u[gh], g.fnx(i, k) * w);
      EXPECT_FLOAT_EQ(f.v[gh], g.fny(i, k) * w);
    } else {
      EXPECT_FLOAT_EQ(f.u[gh], g.fnx(i, k) * w);
      EXPECT_FLOAT_EQ(f.v[gh], ext_v);
      EXPECT_FLOAT_EQ(f.su[i], 1.0f + a * f.u[gh]);
    }
  }
}

TEST(BoundaryMomentumRows, WallFrictionAtFacesTowardsDryCells) {
  Rows r(3, 3);
  FlowState& f = r.m.hydro.flow;
  const int c = r.cell(2, 2);
  f.iwet[r.cell(2, 3)] = 0;  // north neighbour dry
  f.iwet[r.cell(1, 2)] = 0;  // west neighbour dry
  f.u[c] = 0.4f;
  f.v[c] = 0.0f;
  f.sp[c] = -1.0f;
  r.m.fric.set.wall_friction = true;
  r.m.fric.set.wall_fric_factor = 1.0f;
  bnd_momentum(r.m);
  // North face: the wall drag on u at 5 m from the wall; west face: v = 0 gives nothing.
  const real cd = std::pow(0.4f / std::log(5.0f / 0.001f), 2.0f);
  EXPECT_NEAR(f.spu[c], -1.0f - cd * 0.4f * 10.0f * 2.0f, 1e-6f);
  EXPECT_EQ(f.spv[c], -1.0f);
  // A roughness above the wall distance is bounded: finite drag.
  Rows q(3, 3);
  q.m.hydro.flow.iwet[q.cell(2, 3)] = 0;
  q.m.hydro.flow.u[q.cell(2, 2)] = 0.4f;
  q.m.fric.z0.assign(q.m.grid.ncells_total, 20.0f);
  q.m.fric.set.wall_friction = true;
  q.m.fric.set.wall_fric_factor = 1.0f;
  bnd_momentum(q.m);
  EXPECT_TRUE(std::isfinite(q.m.hydro.flow.spu[q.cell(2, 2)]));
  EXPECT_NEAR(q.m.hydro.flow.spu[q.cell(2, 2)], -0.16f * 0.4f * 20.0f, 1e-5f);
}

// A closed basin under water: every active cell wet, the ghosts behind the walls dry. The
// wall drag then comes from the list of wall faces; the rows are those of the pass over
// every face (taken when the list is missing), and each wall face adds its drag.
TEST(BoundaryMomentumRows, WallFrictionOfAClosedBasinUnderWater) {
  auto basin = [](bool listed) {
    auto r = std::make_unique<Rows>(4, 3);
    GridRecord& g = r->m.grid;
    FlowState& f = r->m.hydro.flow;
    if (listed) bnd_init(r->m);
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) f.iwet[i] = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      f.u[i] = 0.1f * static_cast<real>(i) - 0.35f;
      f.v[i] = 0.05f * static_cast<real>(i % 5) - 0.1f;
      f.sp[i] = -1.0f - 0.01f * static_cast<real>(i);
    }
    r->m.fric.set.wall_friction = true;
    r->m.fric.set.wall_fric_factor = 1.0f;
    return r;
  };
  auto listed = basin(true), unlisted = basin(false);
  const GridRecord& g = listed->m.grid;
  ASSERT_EQ(listed->m.bnd.bnd_wall_faces.nfaces, 2 * 4 + 2 * 3);
  EXPECT_TRUE(bnd_dry_only_behind_walls(g, listed->m.hydro.flow.iwet, listed->m.bnd.bnd_wall_faces));
  EXPECT_FALSE(bnd_dry_only_behind_walls(g, unlisted->m.hydro.flow.iwet, unlisted->m.bnd.bnd_wall_faces));
  bnd_momentum(listed->m);
  bnd_momentum(unlisted->m);
  const FlowState& a = listed->m.hydro.flow;
  const FlowState& b = unlisted->m.hydro.flow;
  const real cd = std::pow(0.4f / std::log(5.0f / 0.001f), 2.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a.spu[i], b.spu[i]);
    EXPECT_EQ(a.spv[i], b.spv[i]);
    // A north or south wall drags on u, an east or west wall on v, each 10 m x 2 m at 5 m.
    int ns = 0, ew = 0;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      if (g.cell2cell(i, k) <= g.ncells) continue;
      (g.idirface(i, k) % 2 == 1 ? ns : ew) += 1;
    }
    EXPECT_NEAR(a.spu[i], a.sp[i] - ns * cd * std::fabs(a.u[i]) * 20.0f, 1e-6f);
    EXPECT_NEAR(a.spv[i], a.sp[i] - ew * cd * std::fabs(a.v[i]) * 20.0f, 1e-6f);
  }
}

TEST(BoundaryPressureRows, FluxStringsImposedLevelsAndDryCells) {
  Rows r(3, 3);
  GridRecord& g = r.m.grid;
  FlowState& f = r.m.hydro.flow;
  const int n = g.ncells;
  for (int i = 1; i <= g.ncells_total; ++i) f.p[i] = 9.81f * (0.1f * i);
  for (int i = 1; i <= n; ++i) {
    f.su[i] = 0.5f * i;
    f.sp[i] = -0.25f * i;
    for (int k = 1; k <= 4; ++k) f.acoef(i, k) = 0.1f * k + 0.01f * i;
  }
  // Dry cells: (1, 3) between the dry cells (2, 3) and (1, 2) and two wet ghosts; (2, 3)
  // with one wet neighbour, (2, 2), and a dry ghost to the north.
  const int corner = r.cell(1, 3), edge = r.cell(2, 3);
  for (int i : {corner, r.cell(1, 2), edge, r.cell(3, 3), r.cell(3, 2)}) f.iwet[i] = 0;
  f.iwet[r.ghost(edge, 1)] = 0;
  // A flux string on the west face of cell (1, 1), levels on the south faces of cells
  // (2, 1) and (3, 1).
  BndRecord& b = r.m.bnd;
  b.nbnd_flux = 1;
  b.bnd_flux_str.assign(1);
  b.bnd_flux_str[1].ncells = 1;
  b.bnd_flux_str[1].cells = ints({r.cell(1, 1)});
  b.bnd_flux_str[1].faces = ints({r.face(r.cell(1, 1), 4)});
  b.nbnd_mwse = 1;
  b.bnd_mwse_str.assign(1);
  BndMultiWseStr& s = b.bnd_mwse_str[1];
  s.ncells = 2;
  s.cells = ints({r.cell(2, 1), r.cell(3, 1)});
  s.faces = ints({r.face(r.cell(2, 1), 3), r.face(r.cell(3, 1), 3)});
  s.wse_bc = reals({0.3f, -0.2f});
  const FaceField<real> a0 = f.acoef;
  const CellField<real> su0 = f.su, sp0 = f.sp;
  std::vector<real> d0(static_cast<std::size_t>(n + 1));
  for (int i = 1; i <= n; ++i) d0[static_cast<std::size_t>(i)] = r.diag(i);
  bnd_pressure(r.m);

  // The step's rows of dry cells stay their volume balance.
  for (int c : {corner, edge}) {
    EXPECT_EQ(f.su[c], su0[c]);
    EXPECT_EQ(f.sp[c], sp0[c]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(c, k), a0(c, k));
  }
  // The level-following rows.
  const FaceField<real> a1 = f.acoef;
  const CellField<real> su1 = f.su, sp1 = f.sp;
  bnd_dry_rows(g, f);
  for (int c = 1; c <= n; ++c) {
    if (f.iwet[c] == 0) continue;
    EXPECT_EQ(f.su[c], su1[c]);
    EXPECT_EQ(f.sp[c], sp1[c]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(c, k), a1(c, k));
  }
  {
    SCOPED_TRACE("one wet neighbour");
    for (int k = 1; k <= 4; ++k)
      EXPECT_EQ(f.acoef(edge, k), g.cell2cell(edge, k) == r.cell(2, 2) ? 1.0f : 0.0f);
    EXPECT_EQ(f.sp[edge], 0.0f);
    EXPECT_FLOAT_EQ(f.su[edge], f.p[r.cell(2, 2)] - f.p[edge]);
  }
  {
    SCOPED_TRACE("no wet active neighbour");
    real src = 0.0f;
    for (int k = 1; k <= 4; ++k) {
      const int nb = g.cell2cell(corner, k);
      EXPECT_EQ(f.acoef(corner, k), nb > n ? 0.0f : grid_dsxy(g, corner, k));
      if (nb <= n) src += grid_dsxy(g, corner, k) * (f.p[nb] - f.p[corner]);
    }
    EXPECT_EQ(f.sp[corner], 0.0f);
    EXPECT_FLOAT_EQ(f.su[corner], src);
  }
  // Wet rows away from strings are untouched.
  for (int c : {r.cell(2, 2)}) {
    EXPECT_EQ(f.su[c], su0[c]);
    EXPECT_EQ(f.sp[c], sp0[c]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(c, k), a0(c, k));
  }
  // The flux-string row loses only its boundary face's coefficient.
  {
    const int c = r.cell(1, 1), kb = r.face(c, 4);
    EXPECT_EQ(f.su[c], su0[c]);
    EXPECT_EQ(f.sp[c], sp0[c]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(c, k), k == kb ? 0.0f : a0(c, k));
  }
  // Imposed levels: the ghost's corrected pressure is grav times the level, the diagonal
  // keeps the face coefficient.
  for (int j = 1; j <= 2; ++j) {
    const int c = s.cells[j], k = s.faces[j], gh = g.cell2cell(c, k);
    EXPECT_NEAR(f.p[gh] + f.pp[gh], 9.81f * s.wse_bc[j], 1e-6f * 9.81f);
    EXPECT_EQ(f.acoef(c, k), 0.0f);
    EXPECT_NEAR(r.diag(c), d0[static_cast<std::size_t>(c)], 1e-6f);
    EXPECT_FLOAT_EQ(f.su[c], su0[c] + a0(c, k) * f.pp[gh]);
  }
}

TEST(BoundaryFluxRows, DischargeSharedByConveyance) {
  // Two cells of the west string with face depths 1 m and 2 m: 1 : 2^1.667.
  struct Case {
    const char* name;
    real dir;        // inflow direction, deg from x
    int dry_ghost;   // 0 none, else the string position whose ghost is dry
    double share2;   // share of the second cell
    bool warns;
  };
  const double r2 = std::pow(2.0, 1.667);
  const std::vector<Case> cases = {
      {"by conveyance", 0.0f, 0, r2 / (1.0 + r2), false},
      {"first ghost dry", 0.0f, 1, 1.0, false},
      {"outward", 180.0f, 0, r2 / (1.0 + r2), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows r(3, 3);
    FlowState& f = r.m.hydro.flow;
    BndRecord& b = r.m.bnd;
    b.nbnd_flux = 1;
    b.bnd_flux_str.assign(1);
    BndFluxStr& s = b.bnd_flux_str[1];
    s.id = 7;
    s.ncells = 2;
    s.cells = ints({r.cell(1, 1), r.cell(1, 2)});
    s.faces = ints({r.face(r.cell(1, 1), 4), r.face(r.cell(1, 2), 4)});
    s.direction = c.dir;
    s.flux = 10.0f;
    f.hk(s.cells[1], s.faces[1]) = 1.0f;
    f.hk(s.cells[2], s.faces[2]) = 2.0f;
    if (c.dry_ghost > 0) f.iwet[r.ghost(s.cells[c.dry_ghost], 4)] = 0;
    bnd_flux_distribute(r.m);
    const real q1 = -f.flux(s.cells[1], s.faces[1]), q2 = -f.flux(s.cells[2], s.faces[2]);
    const double sign = c.warns ? -1.0 : 1.0;
    EXPECT_NEAR(q1 + q2, sign * 10.0, 1e-5);
    EXPECT_NEAR(q2 / (q1 + q2), c.share2, 1e-5);
    const int g2 = r.ghost(s.cells[2], 4);
    EXPECT_EQ(f.flux(g2, r.m.grid.kback(s.cells[2], s.faces[2])), -f.flux(s.cells[2], s.faces[2]));
    const std::string text = r.out.str();
    EXPECT_EQ(text.find("Problem distributing flow at flux boundary") != std::string::npos, c.warns) << text;
    if (c.warns) {
      EXPECT_NE(text.find("  Flux Boundary:   7"), std::string::npos);
      EXPECT_NE(text.find("  Specified Flux:  10"), std::string::npos);
      EXPECT_NE(text.find("  Calculated Flux: -10"), std::string::npos);
    }
  }
}

TEST(BoundaryFluxRows, DryStringFeedsItsLowestCellsAndWarnsOncePerStep) {
  // Three west cells, all dry with dry ghosts: the discharge goes into the cells whose bed
  // lies within the drying depth of the lowest, by their face depths, and stays on their
  // faces through bnd_flux_faces; drawing water out of a dry string gives nothing.
  struct Case {
    const char* name;
    real flux;
    std::vector<real> beds;
    std::vector<double> shares;
  };
  const std::vector<Case> cases = {
      {"one lowest cell", 10.0f, {0.5f, 0.3f, 0.9f}, {0.0, 1.0, 0.0}},
      {"two within the drying depth", 10.0f, {0.3f, 0.34f, 0.9f}, {0.5, 0.5, 0.0}},
      {"water drawn out", -10.0f, {0.5f, 0.3f, 0.9f}, {0.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows r(3, 3);
    Model& m = r.m;
    FlowState& f = m.hydro.flow;
    BndRecord& b = m.bnd;
    m.hydro.set.hdry = 0.05f;
    b.nbnd_flux = 1;
    b.bnd_flux_str.assign(1);
    BndFluxStr& s = b.bnd_flux_str[1];
    s.ncells = 3;
    s.cells = ints({r.cell(1, 1), r.cell(1, 2), r.cell(1, 3)});
    s.faces = ints({r.face(r.cell(1, 1), 4), r.face(r.cell(1, 2), 4), r.face(r.cell(1, 3), 4)});
    s.direction = 0.0f;
    s.flux = c.flux;
    for (int j = 1; j <= 3; ++j) {
      const int i = s.cells[j];
      m.grid.zb[i] = m.grid.zb[r.ghost(i, 4)] = c.beds[static_cast<std::size_t>(j - 1)];
      f.iwet[i] = f.iwet[r.ghost(i, 4)] = 0;
      f.hk(i, s.faces[j]) = 0.05f;
    }
    bnd_flux_distribute(m);
    bnd_flux_faces(m);
    const double q = c.flux > 0.0f ? c.flux : 0.0;
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(-f.flux(s.cells[j], s.faces[j]), q * c.shares[static_cast<std::size_t>(j - 1)], 1e-5) << j;
  }

  // A string that sends its discharge out of the domain warns once in a step, however
  // often the distribution runs in it, and again in the next step.
  Rows r(3, 3);
  Model& m = r.m;
  BndRecord& b = m.bnd;
  b.nbnd_flux = 1;
  b.bnd_flux_str.assign(1);
  BndFluxStr& s = b.bnd_flux_str[1];
  s.ncells = 1;
  s.cells = ints({r.cell(1, 2)});
  s.faces = ints({r.face(r.cell(1, 2), 4)});
  s.direction = 180.0f;
  s.flux = 10.0f;
  auto warnings = [&]() {
    const std::string text = r.out.str();
    int n = 0;
    for (std::size_t p = text.find("Problem distributing flow"); p != std::string::npos;
         p = text.find("Problem distributing flow", p + 1))
      ++n;
    return n;
  };
  m.hydro.time.ntime = 1;
  for (int call = 0; call < 6; ++call) bnd_flux_distribute(m);
  EXPECT_EQ(warnings(), 1);
  m.hydro.time.ntime = 2;
  for (int call = 0; call < 6; ++call) bnd_flux_distribute(m);
  EXPECT_EQ(warnings(), 2);
}

TEST(BoundarySetupAlongStrings, StraightStringsRiseWithTheirForcing) {
  // Strings along the south faces of a 5 x 2 grid under a uniform x forcing F: the level
  // moves by F (x_i - x_r) / (g h) from the reference cell n/2.
  for (int n : {2, 4, 5}) {
    SCOPED_TRACE(n);
    Rows r(5, 2);
    Model& m = r.m;
    const int nt = m.grid.ncells_total;
    m.run.run_mode = RunMode::wave_inline;
    m.hydro.set.wave_flux_on = false;
    m.fric.set.bbl_streaming = false;
    m.waves.wavestrx.assign(nt, 0.02f);
    m.waves.wavestry.assign(nt, 0.0f);
    Array1<int> cells(n), faces(n);
    Array1<real> in(n), out(n);
    for (int j = 1; j <= n; ++j) {
      cells[j] = r.cell(j, 1);
      faces[j] = r.face(cells[j], 3);
      in[j] = 0.1f * j;
    }
    bnd_wse_setup(m, n, cells, faces, in, out);
    const int ref = n / 2;
    for (int j = 1; j <= n; ++j) {
      const double expect = 0.02 * (m.grid.x[cells[j]] - m.grid.x[cells[ref]]) / (9.81 * 2.0);
      EXPECT_NEAR(out[j] - in[j], expect, 1e-6 * std::fabs(expect) + 1e-9) << j;
    }
    // Flow-only runs carry no wave forcing whatever the fields hold; a wind stress (a
    // curve, Eulerian frame) still acts.
    m.run.run_mode = RunMode::flow_alone;
    bnd_wse_setup(m, n, cells, faces, in, out);
    for (int j = 1; j <= n; ++j) EXPECT_EQ(out[j], in[j]);
    m.met.set.wind_curve_on = true;
    m.met.set.wind_stress_const[0] = 0.02f;
    bnd_wse_setup(m, n, cells, faces, in, out);
    for (int j = 1; j <= n; ++j) {
      const double expect = 0.02 * (m.grid.x[cells[j]] - m.grid.x[cells[ref]]) / (9.81 * 2.0);
      EXPECT_NEAR(out[j] - in[j], expect, 1e-6 * std::fabs(expect) + 1e-9) << j;
    }
  }
}

TEST(BoundaryValues, DischargesLevelsAndVelocitiesAtTheNewTime) {
  Rows r(3, 3);
  Model& m = r.m;
  BndRecord& b = m.bnd;
  HydroTime& t = m.hydro.time;
  // Flux strings: a constant, a curve and a rating curve.
  b.nbnd_flux = 3;
  b.bnd_flux_str.assign(3);
  for (int s = 1; s <= 3; ++s) {
    b.bnd_flux_str[s].ncells = 2;
    b.bnd_flux_str[s].cells = ints({1, 4});
    b.bnd_flux_str[s].faces = ints({4, 4});
  }
  b.bnd_flux_str[1].flux_input = BndFluxInput::constant;
  b.bnd_flux_str[1].flux_value = 50.0f;
  BndFluxStr& curve = b.bnd_flux_str[2];
  curve.flux_input = BndFluxInput::curve;
  curve.npts = 3;
  curve.times = reals({1.0f, 2.0f, 3.0f});
  curve.values = reals({10.0f, 20.0f, 40.0f});
  BndFluxStr& rating = b.bnd_flux_str[3];
  rating.flux_input = BndFluxInput::rating;
  rating.nrating = 2;
  rating.rating_stage = reals({3.0f, 4.0f});
  rating.rating_flux = reals({100.0f, 200.0f});
  struct Case {
    const char* name;
    real t, ramp;
    int order;
    real curve_q;  // discharge of the curve before the ramp
  };
  const std::vector<Case> cases = {
      {"start, ramp 0", 1.5f, 0.0f, 2, 0.0f},
      {"before the first time", 0.2f, 1.0f, 2, 10.0f},
      {"after the last time", 9.0f, 1.0f, 2, 40.0f},
      {"order 3 on 3 points is order 2", 1.5f, 1.0f, 3, 13.75f},
      {"order 2, half ramp", 1.5f, 0.5f, 2, 13.75f},
      {"order 1", 1.5f, 1.0f, 1, 15.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.time_hrs = c.t;
    t.ramp_factor = c.ramp;
    curve.interp_order = c.order;
    curve.tindex = 1;
    bnd_update(m);
    EXPECT_FLOAT_EQ(b.bnd_flux_str[1].flux, 50.0f * c.ramp);
    EXPECT_NEAR(curve.flux, c.curve_q * c.ramp, 1e-5f);
    // Mean depth 2 m lies below the rating curve's first depth: its first discharge.
    EXPECT_FLOAT_EQ(rating.flux, 100.0f * c.ramp);
  }
  // Order 2 on two points is linear.
  curve.npts = 2;
  curve.interp_order = 2;
  curve.tindex = 1;
  t.time_hrs = 1.25f;
  t.ramp_factor = 1.0f;
  bnd_update(m);
  EXPECT_FLOAT_EQ(curve.flux, 12.5f);
}

TEST(BoundaryValues, ConstituentSumsAndDatabaseVelocities) {
  Rows r(3, 3);
  Model& m = r.m;
  BndRecord& b = m.bnd;
  HydroTime& t = m.hydro.time;
  t.ramp_factor = 1.0f;
  t.time_hrs = 5.0f;
  // Two one-cell tidal strings with one constituent: harmonic, and tidal with its nodal
  // factor and equilibrium argument counted from 1 January of the start year.
  b.nbnd_tide = 2;
  b.bnd_tide_str.assign(2);
  for (int s = 1; s <= 2; ++s) {
    BndTideStr& d = b.bnd_tide_str[s];
    d.ncells = 1;
    d.cells = ints({1});
    d.faces = ints({4});
    d.ncons = 1;
    d.amp = reals({0.5f});
    d.speed = reals({0.5f});
    d.phase = reals({0.3f});
    d.nodal_f = reals({1.1f});
    d.eq_arg = reals({0.7f});
    d.lag.assign(1, 1, 0.0f);
    d.wse_offset = 0.1f;
    d.wse_init = reals({0.0f});
    d.wse_add = reals({0.0f});
    d.wse_bc = reals({0.0f});
    d.tidal_corr = s == 2;
  }
  // A tidal-database string with velocities: east 0.4 m/s, north -0.2 m/s at this time.
  b.nbnd_tdb_wsevel = 1;
  b.bnd_tdb_wsevel_str.assign(1);
  BndTdbWseVelStr& v = b.bnd_tdb_wsevel_str[1];
  v.ncells = 1;
  v.cells = ints({1});
  v.faces = ints({4});
  v.ncons = 1;
  v.speed = reals({0.0f});
  v.nodal_f = reals({1.0f});
  v.eq_arg = reals({0.0f});
  v.amp.assign(1, 1, 0.2f);
  v.phase.assign(1, 1, 0.0f);
  v.u_amp.assign(1, 1, 0.4f);
  v.v_amp.assign(1, 1, -0.2f);
  v.u_phase.assign(1, 1, 0.0f);
  v.v_phase.assign(1, 1, 0.0f);
  for (Array1<real>* a : {&v.wse_bc, &v.wse_init, &v.u_bc, &v.u_init, &v.v_bc, &v.v_init}) a->assign(1, 0.0f);
  for (real start : {0.0f, 1000.0f}) {
    SCOPED_TRACE(start);
    t.start_year_hrs = start;
    for (real angle : {360.0f, 90.0f}) {
      m.grid.grid_angle = angle;
      bnd_update(m);
      EXPECT_NEAR(b.bnd_tide_str[1].wse_bc[1], 0.1f + 0.5f * std::cos(0.5f * 5.0f - 0.3f), 1e-6f);
      EXPECT_NEAR(b.bnd_tide_str[2].wse_bc[1], 0.1f + 1.1f * 0.5f * std::cos(0.5f * (5.0f + start) + 0.7f - 0.3f),
                  1e-5f);
      EXPECT_NEAR(v.wse_bc[1], 0.2f, 1e-7f);
      if (angle == 360.0f) {
        EXPECT_NEAR(v.u_bc[1], 0.4f, 1e-6f);
        EXPECT_NEAR(v.v_bc[1], -0.2f, 1e-6f);
      } else {  // U' = V, V' = -U
        EXPECT_NEAR(v.u_bc[1], -0.2f, 1e-6f);
        EXPECT_NEAR(v.v_bc[1], -0.4f, 1e-6f);
      }
    }
  }
}

TEST(BoundaryCrossShore, SweepsHalveTheCurrentWithoutForcing) {
  // A string of three west faces, no mixing and no forcing: each sweep halves the current,
  // so the count of sweeps shows in the result; the other component is cleared.
  const std::vector<std::pair<int, int>> sweeps = {{1, 29}, {2, 26}, {3, 21}, {4, 14}, {5, 5}, {8, 5}};
  for (const auto& [iter, n] : sweeps) {
    SCOPED_TRACE(iter);
    Rows r(3, 3);
    Model& m = r.m;
    BndRecord& b = m.bnd;
    b.nbnd_xshore = 1;
    b.bnd_xshore_str.assign(1);
    BndXshoreStr& s = b.bnd_xshore_str[1];
    s.ncells = 3;
    s.cells = ints({r.cell(1, 1), r.cell(1, 2), r.cell(1, 3)});
    s.faces = ints({4, 4, 4});
    s.xs_vel_ew = reals({1.0f, 1.0f, 1.0f});
    s.xs_vel_ns = reals({0.3f, 0.3f, 0.3f});
    m.hydro.flow.iwet[r.cell(1, 3)] = 0;
    m.hydro.iter.hydro_iter = iter;
    bnd_crossshore(m);
    EXPECT_FLOAT_EQ(s.xs_vel_ew[1], std::ldexp(1.0f, -n));
    EXPECT_FLOAT_EQ(s.xs_vel_ew[2], std::ldexp(1.0f, -n));
    EXPECT_EQ(s.xs_vel_ew[3], 0.0f);  // dry
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.xs_vel_ns[j], 0.0f);
  }
}

TEST(BoundaryCrossShore, ForcingBalancedByFrictionInTheFirstIteration) {
  Rows r(3, 3);
  Model& m = r.m;
  m.run.run_mode = RunMode::wave_inline;
  m.hydro.set.wave_flux_on = false;
  m.fric.set.bbl_streaming = false;
  const int nt = m.grid.ncells_total;
  m.waves.wavestrx.assign(nt, 0.0f);
  m.waves.wavestry.assign(nt, 0.0f);
  for (CellField<real>* w : {&m.waves.Worb, &m.waves.Worbrep, &m.waves.Wper, &m.waves.Wang}) w->assign(nt, 0.0f);
  // South faces of the bottom row: position 1 (= 2/2) decides a north-south string.
  m.bnd.nbnd_xshore = 1;
  m.bnd.bnd_xshore_str.assign(1);
  BndXshoreStr& x = m.bnd.bnd_xshore_str[1];
  x.ncells = 2;
  x.cells = ints({r.cell(1, 1), r.cell(2, 1)});
  x.faces = ints({3, 3});
  x.xs_vel_ew = reals({0.2f, 0.2f});
  x.xs_vel_ns = reals({0.5f, 0.5f});
  for (int j = 1; j <= 2; ++j) m.waves.wavestry[x.cells[j]] = 0.003f * j;
  m.hydro.iter.hydro_iter = 1;
  bnd_crossshore(m);
  // No mixing: each cell's current balances its forcing, cfrict |W| W = F.
  for (int j = 1; j <= 2; ++j) {
    const real w = x.xs_vel_ns[j];
    EXPECT_NEAR(w, std::sqrt(static_cast<real>(j)), 1e-6f) << j;
    EXPECT_EQ(x.xs_vel_ew[j], 0.0f);
  }
}

TEST(BoundaryCrossShore, CurrentCarriesTheWaterColumnsInertiaFromTheStartOfTheStep) {
  // The balance of the first iteration with a step of dt: the current W of each cell meets
  // cfrict |W| W + (h / dt) (W - W0) = F from the current W0 of the start of the step; a
  // recomputed step (the same step number) starts again from W0, whatever the failed
  // attempt left. Without a step length the steady balance stands.
  Rows r(3, 3);
  Model& m = r.m;
  const int nt = m.grid.ncells_total;
  m.run.run_mode = RunMode::wave_inline;
  m.hydro.set.wave_flux_on = false;
  m.fric.set.bbl_streaming = false;
  m.waves.wavestrx.assign(nt, 0.0f);
  m.waves.wavestry.assign(nt, 0.0f);
  for (CellField<real>* w : {&m.waves.Worb, &m.waves.Worbrep, &m.waves.Wper, &m.waves.Wang}) w->assign(nt, 0.0f);
  m.bnd.nbnd_xshore = 1;
  m.bnd.bnd_xshore_str.assign(1);
  BndXshoreStr& x = m.bnd.bnd_xshore_str[1];
  x.ncells = 2;
  x.cells = ints({r.cell(1, 1), r.cell(2, 1)});
  x.faces = ints({3, 3});
  x.xs_vel_ew = reals({0.0f, 0.0f});
  x.xs_vel_ns = reals({0.5f, 0.5f});
  for (int j = 1; j <= 2; ++j) m.waves.wavestry[x.cells[j]] = 0.003f * j;
  const real cf = m.fric.cfrict[x.cells[1]], h = m.hydro.flow.h[x.cells[1]];
  ASSERT_GT(cf, 0.0f);
  ASSERT_GT(h, 0.0f);
  m.hydro.time.dt = 1000.0f;
  m.hydro.time.ntime = 7;
  m.hydro.iter.hydro_iter = 1;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    bnd_crossshore(m);
    for (int j = 1; j <= 2; ++j) {
      const real w = x.xs_vel_ns[j];
      EXPECT_NEAR(cf * w * w + h / 1000.0f * (w - 0.5f), 0.003f * j, 1e-6f) << j;
      EXPECT_LT(w, std::sqrt(static_cast<real>(j)));  // short of the steady current
    }
    x.xs_vel_ns = reals({-1.0f, -1.0f});  // what a failed attempt may leave
  }
  m.hydro.time.dt = 0.0f;
  x.xs_vel_ns = reals({0.5f, 0.5f});
  bnd_crossshore(m);
  for (int j = 1; j <= 2; ++j) EXPECT_NEAR(x.xs_vel_ns[j], std::sqrt(static_cast<real>(j)), 1e-6f) << j;
}

TEST(BoundaryCrossShore, FlowDirectionDecidedOnceHoldsAgainstTheIterationsFlux) {
  // The north row of a 3 x 3 grid: water leaving, entering or standing by the cells'
  // normal velocities at the start of the step; a dry cell stands. The face fluxes of the
  // iteration are then set against that decision: the momentum and pressure rows follow
  // the decision, not the sign of the flux.
  Rows r(3, 3);
  Model& m = r.m;
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  BndRecord& b = m.bnd;
  b.nbnd_xshore = 1;
  b.bnd_xshore_str.assign(1);
  BndXshoreStr& s = b.bnd_xshore_str[1];
  const int c1 = r.cell(1, 3), c2 = r.cell(2, 3), c3 = r.cell(3, 3);
  const int k1 = r.face(c1, 1), k2 = r.face(c2, 1), k3 = r.face(c3, 1);
  s.ncells = 3;
  s.cells = ints({c1, c2, c3});
  s.faces = ints({k1, k2, k3});
  s.xs_vel_ew = reals({0.0f, 0.0f, 0.0f});
  s.xs_vel_ns = reals({0.0f, 0.0f, 0.0f});
  s.wse_bc = reals({0.0f, 0.0f, 0.0f});
  struct Start {
    real v1, v2, v3;
    int wet3;
    std::vector<int> dir;
  };
  const std::vector<Start> starts = {{0.2f, -0.2f, 0.0f, 1, {1, -1, 0}},
                                     {-0.1f, 0.3f, -0.5f, 0, {-1, 1, 0}},  // a dry cell stands
                                     {0.2f, -0.2f, 0.0f, 1, {1, -1, 0}}};
  for (const Start& st : starts) {
    f.v[c1] = st.v1;
    f.v[c2] = st.v2;
    f.v[c3] = st.v3;
    f.iwet[c3] = st.wet3;
    bnd_xshore_flow_dir(m);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(s.flow_dir[j], st.dir[static_cast<std::size_t>(j - 1)]) << j;
  }

  // Fluxes of the current iteration against the decision: in at the leaving face, out at
  // the entering and the standing ones.
  f.flux(c1, k1) = -1.0f;
  f.flux(c2, k2) = 1.0f;
  f.flux(c3, k3) = 1.0f;
  m.fric.set.wall_friction = false;
  m.hydro.iter.hydro_iter = 6;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= 4; ++k) f.acoef(i, k) = 2.0f;
    f.sp[i] = -3.0f;
    f.su[i] = 0.0f;
    f.sv[i] = 0.0f;
  }
  const real D = 1.0f * 2.0f * grid_dsxy(g, c1, k1);
  bnd_momentum(m);
  // Leaving: the ghost carries the cell's velocity and the row only drops the face.
  EXPECT_FLOAT_EQ(f.v[g.cell2cell(c1, k1)], 0.2f);
  EXPECT_EQ(f.spv[c1], -3.0f);
  // Entering: the ghost carries the cross-shore current (0 here) with the boundary
  // coefficient in the diagonal; the flux of 1 leaving adds nothing convective.
  EXPECT_EQ(f.v[g.cell2cell(c2, k2)], 0.0f);
  EXPECT_FLOAT_EQ(f.spv[c2], -3.0f - D);
  EXPECT_EQ(f.spv[c3], -3.0f);
  for (int c : {c1, c2, c3}) EXPECT_EQ(f.acoef(c, r.face(c, 1)), 0.0f);

  // The pressure rows: the level is imposed where the water leaves by the decision, with
  // the coefficient of the opposite (south) face; elsewhere the face is only dropped.
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= 4; ++k) f.acoef(i, k) = 2.0f;
    f.sp[i] = -3.0f;
    f.su[i] = 0.0f;
    f.p[i] = 9.81f;
  }
  bnd_pressure(m);
  EXPECT_EQ(f.sp[c1], -5.0f);
  EXPECT_EQ(f.sp[c2], -3.0f);
  EXPECT_EQ(f.sp[c3], -3.0f);
  EXPECT_FLOAT_EQ(f.su[c1], 2.0f * f.pp[g.cell2cell(c1, k1)]);
  EXPECT_EQ(f.su[c2], 0.0f);
  for (int c : {c1, c2, c3}) EXPECT_EQ(f.acoef(c, r.face(c, 1)), 0.0f);
}

TEST(BoundaryPressureVariants, KnownGhostPressuresOrGhostCellsOnly) {
  Rows r(3, 3);
  Model& m = r.m;
  GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  BndRecord& b = m.bnd;
  const int c = r.cell(3, 2), k = r.face(c, 2), gh = g.cell2cell(c, k);
  b.nbnd_mwse = 1;
  b.bnd_mwse_str.assign(1);
  BndMultiWseStr& s = b.bnd_mwse_str[1];
  s.ncells = 1;
  s.cells = ints({c});
  s.faces = ints({k});
  s.wse_bc = reals({0.4f});
  b.nbnd_flux = 1;
  b.bnd_flux_str.assign(1);
  b.bnd_flux_str[1].ncells = 1;
  b.bnd_flux_str[1].cells = ints({r.cell(1, 2)});
  b.bnd_flux_str[1].faces = ints({r.face(r.cell(1, 2), 4)});
  for (int i = 1; i <= g.ncells; ++i)
    for (int kk = 1; kk <= 4; ++kk) f.acoef(i, kk) = 2.0f;
  f.su[c] = 1.0f;
  f.sp[c] = -0.5f;
  f.flux(c, k) = 3.0f;
  const FaceField<real> a0 = f.acoef;
  const CellField<real> su0 = f.su, sp0 = f.sp;

  bnd_pressure_ghost(m);
  EXPECT_FLOAT_EQ(f.p[gh], 9.81f * 0.4f);
  EXPECT_FLOAT_EQ(f.h[gh], 0.4f + 2.0f);
  EXPECT_FLOAT_EQ(f.u[gh], 3.0f / (grid_ds(g, c, k) * 2.0f));
  EXPECT_EQ(f.v[gh], 0.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_EQ(f.su[i], su0[i]);
    EXPECT_EQ(f.sp[i], sp0[i]);
    for (int kk = 1; kk <= 4; ++kk) EXPECT_EQ(f.acoef(i, kk), a0(i, kk));
  }

  f.p[gh] = 0.0f;
  f.h[gh] = 0.0f;
  bnd_pressure_direct(m);
  EXPECT_FLOAT_EQ(f.p[gh], 9.81f * 0.4f);
  EXPECT_FLOAT_EQ(f.h[gh], 0.4f + 2.0f);
  EXPECT_EQ(f.acoef(c, k), 0.0f);
  EXPECT_FLOAT_EQ(f.su[c], 1.0f + 2.0f * 9.81f * 0.4f);
  EXPECT_FLOAT_EQ(f.sp[c], -2.5f);
  EXPECT_EQ(f.acoef(r.cell(1, 2), r.face(r.cell(1, 2), 4)), 0.0f);
}
