// Telescoping cells refined on two sides (six faces: two west and two south neighbours):
// gradient operators, limiters, advection corrections and every solver on such a grid.
// Debug builds check every array access, so these cases also guard the face loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/advection.h"
#include "numerics/choices.h"
#include "numerics/advection_corr.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/limiters.h"
#include "numerics/solver.h"
#include "grad_grids.h"
#include "test_solver_support.h"

namespace qel {
namespace {

using testgrid::Poly;
using testgrid::TestGrid;

/// A 4 x 4 block of 10 m cells whose cells (1,1), (2,1) and (1,2) (0-based column, row)
/// are refined into 5 m cells: the coarse cell (2,2) then has two south and two west
/// neighbours. Cells are numbered row by row of the fine rows, west to east.
void six_face_grid(TestGrid& t) {
  testgrid::refined_block(t, [](int i, int j) {
    return (i == 1 && j == 1) || (i == 2 && j == 1) || (i == 1 && j == 2);
  });
}

int six_face_cell(const TestGrid& t) {
  for (int i = 1; i <= t.g.ncells; ++i)
    if (t.g.ncface[i] == 6) return i;
  return 0;
}

TEST(SixFaceCells, GridHasACellWithSixFaces) {
  TestGrid t;
  six_face_grid(t);
  EXPECT_EQ(t.g.nmaxfaces, 6);
  ASSERT_GT(six_face_cell(t), 0);
  EXPECT_GE(t.g.ncells_joint, 1);
}

TEST(SixFaceCells, GradientsOfALinearFieldAndLimiters) {
  const double a = 0.3, b = -0.7;
  struct Case {
    DerScheme scheme;
    int calls;   // evaluations in a row (the lagged correction needs several)
    double tol;  // largest error of the gradient against (a, b)
  };
  const Case cases[] = {{DerScheme::cbggcr, 25, 1e-5}, {DerScheme::cbwlsfs, 1, 1e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(der_scheme_name(c.scheme)));
    TestGrid t;
    six_face_grid(t);
    DerRecord der;
    der_default(der);
    der.deriv_scheme = c.scheme;
    der.slope_limiter = SlopeLimiter::minmod;  // spacing ratios exist
    der_init(der, t.inputs(), true);
    ASSERT_EQ(der.deriv_scheme, c.scheme);
    const int nt = t.g.ncells_total;
    const CellField<real> f = t.linear(a, b, 4.0);
    for (const GradOperator* op : {&der.grad_op_full, &der.grad_op_wet}) {
      CellField<real> gx(nt, 0.0f), gy(nt, 0.0f);
      for (int n = 0; n < c.calls; ++n) der_grad_limited(der, t.g, *op, SlopeLimiter::none, f, gx, gy);
      double e = 0.0;
      for (int i = 1; i <= t.g.ncells; ++i)
        e = std::max({e, std::fabs(gx[i] - a), std::fabs(gy[i] - b)});
      EXPECT_LT(e, c.tol);
      // A field with an extremum: no limiter enlarges a gradient component.
      CellField<real> g = t.linear(a, b, 4.0);
      g[six_face_cell(t)] += 5.0f;
      CellField<real> ux(nt, 0.0f), uy(nt, 0.0f);
      for (int n = 0; n < c.calls; ++n) der_grad_limited(der, t.g, *op, SlopeLimiter::none, g, ux, uy);
      for (int lim = 1; lim <= 8; ++lim) {
        SCOPED_TRACE(std::string(slope_limiter_name(static_cast<SlopeLimiter>(lim))));
        CellField<real> lx = ux, ly = uy;
        der_limit_scalar(t.g, der, g, static_cast<SlopeLimiter>(lim), lx, ly);
        for (int i = 1; i <= t.g.ncells; ++i) {
          EXPECT_LE(std::fabs(lx[i]), std::fabs(ux[i]) * (1 + 1e-6f)) << i;
          EXPECT_LE(std::fabs(ly[i]), std::fabs(uy[i]) * (1 + 1e-6f)) << i;
        }
      }
    }
  }
}

TEST(SixFaceCells, AdvectionCorrectionsAreConservative) {
  TestGrid t;
  six_face_grid(t);
  const GridRecord& g = t.g;
  const int nt = g.ncells_total;
  FaceField<real> flux(nt, g.nmaxfaces, 0.0f), acoef(nt, g.nmaxfaces, 0.0f);
  testgrid::uniform_flux(g, flux, acoef);
  const AdvCorrInputs in{g, flux, acoef, t.iwet, t.fintp};
  CellField<real> u(nt), v(nt), dux(nt), duy(nt), dvx(nt), dvy(nt);
  for (int i = 1; i <= nt; ++i) {
    u[i] = static_cast<real>(std::sin(0.1 * g.x[i]) + 0.02 * g.y[i]);
    v[i] = static_cast<real>(std::cos(0.07 * g.y[i]) - 0.01 * g.x[i]);
    dux[i] = static_cast<real>(0.1 * std::cos(0.1 * g.x[i]));
    duy[i] = 0.02f;
    dvx[i] = -0.01f;
    dvy[i] = static_cast<real>(-0.07 * std::sin(0.07 * g.y[i]));
  }
  for (AdvectionScheme scheme : {AdvectionScheme::hlpa, AdvectionScheme::gamma, AdvectionScheme::cubista,
                                 AdvectionScheme::alvsmart, AdvectionScheme::hoab}) {
    SCOPED_TRACE("scheme " + std::to_string(static_cast<int>(scheme)));
    CellField<real> su(nt, 0.0f), sv(nt, 0.0f), ss(nt, 0.0f);
    hoadv_momentum(in, scheme, u, v, dux, duy, dvx, dvy, su, sv);
    hoadv_scalar(in, scheme, false, u, dux, duy, ss);
    double sum_u = 0, sum_v = 0, sum_s = 0, mag = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      sum_u += su[i];
      sum_v += sv[i];
      sum_s += ss[i];
      mag += std::fabs(su[i]) + std::fabs(sv[i]);
    }
    ASSERT_GT(mag, 1e-3);
    EXPECT_NEAR(sum_u, 0.0, 1e-5 * mag);
    EXPECT_NEAR(sum_v, 0.0, 1e-5 * mag);
    EXPECT_NEAR(sum_s, 0.0, 1e-5 * mag);
    // The momentum and scalar forms agree on u (the gradient forms share every rule).
    for (int i = 1; i <= g.ncells; ++i) EXPECT_FLOAT_EQ(ss[i], su[i]) << i;
  }
  // The six-face cell takes skewness terms from each of its refinement faces.
  CellField<real> su(nt, 0.0f), sv(nt, 0.0f);
  hoadv_momentum(in, AdvectionScheme::upwind, u, v, dux, duy, dvx, dvy, su, sv);
  EXPECT_NE(su[six_face_cell(t)], 0.0f);
}

TEST(SixFaceCells, EverySolverReachesTheDirectSolution) {
  TestGrid tg;
  six_face_grid(tg);
  solvertest::TestGrid t;
  t.g = tg.g;
  t.nx.assign(tg.g.ncells_total, tg.g.nmaxfaces, 0.0f);
  t.ny.assign(tg.g.ncells_total, tg.g.nmaxfaces, 0.0f);
  for (int i = 1; i <= tg.g.ncells_total; ++i)
    for (int k = 1; k <= tg.g.nmaxfaces; ++k) {
      t.nx(i, k) = grid_dsx(tg.g, i, k);
      t.ny(i, k) = grid_dsy(tg.g, i, k);
    }
  const SolverType types[] = {SolverType::gauss_seidel, SolverType::gauss_seidel_sor,
                              SolverType::bicgstab,     SolverType::gmres,
                              SolverType::hybrid,       SolverType::sip,
                              SolverType::iccg,         SolverType::iccgstab};
  for (solvertest::Kind kind : {solvertest::Kind::symmetric, solvertest::Kind::upwind}) {
    for (SolverType type : types) {
      SCOPED_TRACE(std::string(kind == solvertest::Kind::symmetric ? "symmetric " : "upwind ") +
                   std::string(choice_label(solver_types, type)));
      solvertest::TestSystem sys = solvertest::make_system(t, kind);
      const std::vector<double> x = solvertest::direct_solve(t.g, sys);
      solvertest::QuietDiag qd;
      SolverRecord s;
      solver_default(s);
      s.solver_type = type;
      solver_init(s, t.g, qd.d);
      solvertest::default_iters(s);
      const int eq = kind == solvertest::Kind::symmetric ? 1 : 2;
      s.solver_relax[eq] = 1.0f;
      const CellField<real> su0 = sys.su, before = sys.phi;
      double err = 1.0;
      for (int calls = 0; calls < 200 && err >= 1e-5; ++calls) {
        sys.su = su0;
        solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
        ASSERT_EQ(s.solve_status, SolveStatus::go_on);
        err = solvertest::rel_error(sys.phi, x);
      }
      EXPECT_LT(err, 1e-5);
      for (int i = t.g.ncells + 1; i <= t.g.ncells_total; ++i) ASSERT_EQ(sys.phi[i], before[i]);
    }
  }
}

}  // namespace
}  // namespace qel
