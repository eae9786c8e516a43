// Boundary terms of the flow solver on a closed basin: the momentum rows of wet and dry
// cells, and the ghost copies along strings that leave the walls alone.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "boundary/boundary.h"
#include "boundary/solver_terms.h"
#include "grid/cartesian.h"
#include "records/model.h"

using namespace qel;

namespace {

// A 3 x 2 grid of 10 m cells, all active, walls on every open face; flow arrays sized.
void small_basin(Model& m, std::ostringstream& out) {
  m.diag.con.out = &out;
  GridRecord& g = m.grid;
  g.ncol = 3;
  g.nrow = 2;
  g.ncells_full = 6;
  g.coords_i = Array1<real>(3);
  g.coords_j = Array1<real>(2);
  for (int i = 1; i <= 3; ++i) g.coords_i[i] = 10.0f * i;
  for (int j = 1; j <= 2; ++j) g.coords_j[j] = 10.0f * j;
  g.celltype_full = Array1<int>(6, 1);
  g.depth_full = Array1<real>(6, 2.0f);
  build_cart_grid(g, m.diag);
  bnd_default(m.bnd, m.grid);
  bnd_init(m);
  FlowState& f = m.hydro.flow;
  const int n = g.ncells_total;
  f.iwet.assign(n, 1);
  for (CellField<real>* a : {&f.u, &f.v, &f.su, &f.sv, &f.sp, &f.spu, &f.spv, &f.p})
    a->assign(n, 0.0f);
  f.acoef.assign(n, g.nmaxfaces, 0.0f);
  f.flux.assign(n, g.nmaxfaces, 0.0f);
}

}  // namespace

TEST(BoundarySolverTerms, MomentumRowsOfWetAndDryCells) {
  Model m;
  std::ostringstream out;
  small_basin(m, out);
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    f.u[i] = 0.5f * i;
    f.v[i] = -0.25f * i;
    f.su[i] = 3.0f * i;
    f.sv[i] = -2.0f * i;
    f.sp[i] = -10.0f * i;
    for (int k = 1; k <= 4; ++k) f.acoef(i, k) = 1.5f + k;
  }
  f.iwet[4] = 0;
  m.fric.set.wall_friction = false;  // the split alone; wall friction has tests of its own
  bnd_momentum(m);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    if (i == 4) {
      EXPECT_EQ(f.u[i], 0.0f);
      EXPECT_EQ(f.v[i], 0.0f);
      EXPECT_EQ(f.su[i], 0.0f);
      EXPECT_EQ(f.sv[i], 0.0f);
      EXPECT_EQ(f.sp[i], -1.0f);
      EXPECT_EQ(f.spu[i], -1.0f);
      EXPECT_EQ(f.spv[i], -1.0f);
      for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.acoef(i, k), 0.0f);
    } else {
      EXPECT_EQ(f.spu[i], -10.0f * i);
      EXPECT_EQ(f.spv[i], -10.0f * i);
      EXPECT_EQ(f.su[i], 3.0f * i);
      EXPECT_EQ(f.u[i], 0.5f * i);
      EXPECT_EQ(f.acoef(i, 2), 3.5f);
    }
  }
}

TEST(BoundarySolverTerms, WallsAddNothingToThePressureEquationOrFluxes) {
  Model m;
  std::ostringstream out;
  small_basin(m, out);
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    f.su[i] = 1.0f * i;
    f.sp[i] = -2.0f;
    for (int k = 1; k <= 4; ++k) {
      f.acoef(i, k) = 0.25f * k;
      f.flux(i, k) = 0.125f * k;
    }
  }
  const FaceField<real> a0 = f.acoef, q0 = f.flux;
  const CellField<real> su0 = f.su, sp0 = f.sp;
  bnd_update(m);
  bnd_flux_distribute(m);
  bnd_flux_faces(m);
  bnd_pressure(m);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    EXPECT_EQ(f.su[i], su0[i]);
    EXPECT_EQ(f.sp[i], sp0[i]);
    for (int k = 1; k <= 4; ++k) {
      EXPECT_EQ(f.acoef(i, k), a0(i, k));
      EXPECT_EQ(f.flux(i, k), q0(i, k));
    }
  }
}

TEST(BoundarySolverTerms, GhostCopyAlongStringsOnly) {
  Model m;
  std::ostringstream out;
  small_basin(m, out);
  const GridRecord& g = m.grid;
  // A string over the west faces of cells 1 and 4; every other open face stays a wall.
  BndCellString s;
  s.kind = BndKind::tidal;
  s.ncells = 2;
  s.cells.assign(2, 0);
  s.faces.assign(2, 0);
  s.cells[1] = 1;
  s.faces[1] = 4;
  s.cells[2] = 4;
  s.faces[2] = 4;
  m.bnd.bnd_cellstr.assign(1);
  m.bnd.bnd_cellstr[1] = s;
  CellField<real> phi(g.ncells_total, -5.0f);
  for (int i = 1; i <= g.ncells; ++i) phi[i] = static_cast<real>(i);
  bnd_ghost_copy(g, m.bnd, phi);
  EXPECT_EQ(phi[g.cell2cell(1, 4)], 1.0f);
  EXPECT_EQ(phi[g.cell2cell(4, 4)], 4.0f);
  int untouched = 0;
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) untouched += phi[i] == -5.0f;
  EXPECT_EQ(untouched, g.ncells_total - g.ncells - 2);
}
