// Gradient evaluation: the CBGGCR correction on joint and polygon cells, the plain sums,
// the one-pass velocity pair and what the operations leave untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/limiters.h"
#include "grad_grids.h"

namespace qel {
namespace {

using testgrid::TestGrid;

void init(TestGrid& t, DerRecord& der, DerScheme s, SlopeLimiter lim = SlopeLimiter::none) {
  der_default(der);
  der.deriv_scheme = s;
  der.slope_limiter = lim;
  der_init(der, t.inputs(), true);
}

// Largest error of (gx, gy) against (a, b) over the active cells.
double max_error(const TestGrid& t, const CellField<real>& gx, const CellField<real>& gy, double a, double b) {
  double e = 0;
  for (int i = 1; i <= t.g.ncells; ++i)
    e = std::max({e, std::fabs(gx[i] - a), std::fabs(gy[i] - b)});
  return e;
}

TEST(GradEval, CellReconstructionConvergesToTheExactGradient) {
  const double a = 0.3, b = -0.7;
  for (int grid : {0, 1}) {
    SCOPED_TRACE(grid == 0 ? "telescoping (joint cells)" : "triangles (polygon cells)");
    TestGrid t;
    if (grid == 0) testgrid::telescoping(t);
    else testgrid::triangles(t, 5, 5, 10, 0.05);
    DerRecord der;
    init(t, der, DerScheme::cbggcr);
    ASSERT_EQ(der.deriv_scheme, DerScheme::cbggcr);
    const CellField<real> f = t.linear(a, b, 4.0);
    for (const GradOperator* op : {&der.grad_op_full, &der.grad_op_wet}) {
      CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
      der_grad_limited(der, t.g, *op, SlopeLimiter::none, f, gx, gy);
      const double first = max_error(t, gx, gy, a, b);
      EXPECT_GT(first, 1e-3);  // plain Green-Gauss is not exact on these cells
      // A second call from the first call's gradients differs on the corrected cells.
      CellField<real> gx2 = gx, gy2 = gy;
      der_grad_limited(der, t.g, *op, SlopeLimiter::none, f, gx2, gy2);
      EXPECT_LT(max_error(t, gx2, gy2, a, b), first);
      for (int n = 2; n < 10; ++n) der_grad_limited(der, t.g, *op, SlopeLimiter::none, f, gx2, gy2);
      EXPECT_LT(max_error(t, gx2, gy2, a, b), 1e-5);
    }
  }
  // The stronger the skewness, the slower the lagged correction converges.
  TestGrid t;
  testgrid::triangles(t, 5, 5, 10, 0.15);
  DerRecord der;
  init(t, der, DerScheme::cbggcr);
  const CellField<real> f = t.linear(a, b, 4.0);
  CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
  for (int n = 0; n < 25; ++n) der_grad_limited(der, t.g, der.grad_op_wet, SlopeLimiter::none, f, gx, gy);
  EXPECT_LT(max_error(t, gx, gy, a, b), 1e-5);
}

TEST(GradEval, CorrectionNeedsEveryRefinementFaceOfAJointCell) {
  // A fine cell beside a coarse one needs the coarse cell's face offset in its correction,
  // whether or not it owns the face (in the test grid the upper fine cells west of the
  // coarse cell east of the block come after it, so they do not own that face).
  TestGrid t;
  testgrid::telescoping(t);
  DerRecord der;
  init(t, der, DerScheme::cbggcr);
  const GridRecord& g = t.g;
  const GradOperator& op = der.grad_op_full;
  int not_owned = 0;
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int p = g.id_joint[m];
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int n = g.cell2cell(p, k);
      const int d = g.idirface(p, k);
      if (n > g.ncells || (d != 2 && d != 4)) continue;
      if (grid_rpy(g, n, g.kback(p, k)) == 0.0f) continue;  // no offset on the neighbour side
      bool owned = false;
      for (int j = 1; j <= g.nxface[p]; ++j) owned = owned || g.kxface(p, j) == k;
      not_owned += !owned;
      bool listed = false;
      for (int j = 1; j <= op.ncrx[p]; ++j) listed = listed || op.icrx(p, j) == n;
      EXPECT_TRUE(listed) << "cell " << p << " face " << k << (owned ? " (owned)" : " (not owned)");
    }
  }
  EXPECT_GT(not_owned, 0);
}

TEST(GradEval, NoCorrectionOnTelescopingFacesBetweenEqualCells) {
  TestGrid t;
  testgrid::telescoping(t);
  DerRecord der;
  init(t, der, DerScheme::cbggcr);
  for (int i = 1; i <= t.g.ncells; ++i) {
    bool refined_face = false;
    for (int k = 1; k <= t.g.ncface[i]; ++k) {
      const int n = t.g.cell2cell(i, k);
      if (n <= t.g.ncells && (std::fabs(t.g.dxcell[i] / t.g.dxcell[n] - 1) >= 0.1f)) refined_face = true;
    }
    if (!refined_face) {
      EXPECT_EQ(der.grad_op_full.ncrx[i], 0) << i;
      EXPECT_EQ(der.grad_op_full.ncry[i], 0) << i;
    }
  }
}

TEST(GradEval, PolygonCorrectionStencilsListTheCellThenItsActiveNeighbours) {
  TestGrid t;
  testgrid::triangles(t, 3, 3, 10, 0.1);
  t.iwet[5] = 0;
  DerRecord der;
  init(t, der, DerScheme::cbggcr);
  const GradOperator& op = der.grad_op_wet;
  for (int i = 1; i <= t.g.ncells; ++i) {
    SCOPED_TRACE(i);
    if (i == 5) {
      EXPECT_EQ(op.ncrx[i], 0);
      continue;
    }
    std::vector<int> want{i};
    for (int k = 1; k <= t.g.ncface[i]; ++k) {
      const int n = t.g.cell2cell(i, k);
      if (n <= t.g.ncells && n != 5) want.push_back(n);
    }
    ASSERT_EQ(op.ncrx[i], static_cast<int>(want.size()));
    ASSERT_EQ(op.ncry[i], static_cast<int>(want.size()));
    for (std::size_t j = 0; j < want.size(); ++j) {
      EXPECT_EQ(op.icrx(i, static_cast<int>(j) + 1), want[j]);
      EXPECT_EQ(op.icry(i, static_cast<int>(j) + 1), want[j]);
    }
  }
}

TEST(GradEval, PlainSumsIgnoreTheCorrectionAndGhostsAreLeftAlone) {
  TestGrid t;
  testgrid::telescoping(t);
  DerRecord cr, gg;
  init(t, cr, DerScheme::cbggcr);
  init(t, gg, DerScheme::cbgg);
  CellField<real> f(t.g.ncells_total), h(t.g.ncells_total);
  for (int i = 1; i <= t.g.ncells_total; ++i) {
    f[i] = std::sin(0.1f * t.g.x[i]) + 0.02f * t.g.y[i] * t.g.y[i];
    h[i] = std::cos(0.07f * t.g.y[i]) * t.g.x[i];
  }
  CellField<real> dfx(t.g.ncells_total, -99.0f), dhy(t.g.ncells_total, -99.0f);
  der_eval_dxdy(t.g, cr.grad_op_wet, f, h, dfx, dhy);
  for (int i = 1; i <= t.g.ncells; ++i) {
    EXPECT_EQ(der_grad_eval_x(cr.grad_op_wet, i, f), der_grad_eval_x(gg.grad_op_wet, i, f));
    EXPECT_EQ(dfx[i], der_grad_eval_x(cr.grad_op_wet, i, f));
    EXPECT_EQ(dhy[i], der_grad_eval_y(cr.grad_op_wet, i, h));
    real a = 0, b = 0;
    der_grad_eval_xy(cr.grad_op_wet, i, f, h, a, b);
    EXPECT_EQ(a, dfx[i]);
    EXPECT_EQ(b, dhy[i]);
  }
  // Ghost entries of every output stay as they were.
  CellField<real> gx(t.g.ncells_total, -99.0f), gy(t.g.ncells_total, -99.0f);
  CellField<real> ux(t.g.ncells_total, -99.0f), uy(t.g.ncells_total, -99.0f);
  CellField<real> vx(t.g.ncells_total, -99.0f), vy(t.g.ncells_total, -99.0f);
  der_grad_limited(cr, t.g, cr.grad_op_wet, SlopeLimiter::bj, f, gx, gy);
  der_grad_vector(cr, t.g, cr.grad_op_wet, SlopeLimiter::minmod, f, h, ux, uy, vx, vy);
  for (int i = t.g.ncells + 1; i <= t.g.ncells_total; ++i) {
    for (const CellField<real>* a : {&dfx, &dhy, &gx, &gy, &ux, &uy, &vx, &vy}) EXPECT_EQ((*a)[i], -99.0f);
  }
}

TEST(GradEval, EmptyStencilOfOneDirectionGivesZeroThere) {
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(3, 10), testgrid::edges(3, 10));
  // Cell 5 with both east and west neighbours dry under finite differences: x stencil
  // empty, y stencil intact.
  t.iwet[4] = t.iwet[6] = 0;
  DerRecord der;
  init(t, der, DerScheme::cbfd);
  ASSERT_EQ(der.grad_op_wet.nstx[5], 0);
  ASSERT_GT(der.grad_op_wet.nsty[5], 0);
  const CellField<real> f = t.linear(2.0, 3.0, 1.0);
  CellField<real> gx(t.g.ncells_total, 5.0f), gy(t.g.ncells_total, 5.0f);
  der_grad_limited(der, t.g, der.grad_op_wet, SlopeLimiter::none, f, gx, gy);
  EXPECT_EQ(gx[5], 0.0f);
  EXPECT_NEAR(gy[5], 3.0f, 1e-5f);
  // Dry cells get zero gradients.
  EXPECT_EQ(gx[4], 0.0f);
  EXPECT_EQ(gy[4], 0.0f);
  CellField<real> ux(t.g.ncells_total, 5.0f), uy = ux, vx = ux, vy = ux;
  der_grad_vector(der, t.g, der.grad_op_wet, SlopeLimiter::none, f, f, ux, uy, vx, vy);
  EXPECT_EQ(ux[5], 0.0f);
  EXPECT_EQ(vx[5], 0.0f);
  EXPECT_NEAR(uy[5], 3.0f, 1e-5f);
  EXPECT_EQ(der_grad_eval_x(der.grad_op_wet, 5, f), 0.0f);
}

TEST(GradEval, VectorPairEqualsEachFieldOnItsOwn) {
  // For every limiter index and for the corrected scheme, the pair operation gives what the
  // one-field operation gives on u and on v.
  for (int grid : {0, 1, 2}) {
    TestGrid t;
    if (grid == 0) testgrid::cartesian(t, testgrid::edges(6, 10, 0, 1.1), testgrid::edges(5, 10));
    if (grid == 1) testgrid::telescoping(t);
    if (grid == 2) testgrid::triangles(t, 4, 4, 10, 0.15);
    for (int l = -1; l <= 9; ++l) {
      SCOPED_TRACE("grid " + std::to_string(grid) + " limiter " + std::to_string(l));
      DerRecord der;
      init(t, der, DerScheme::cbggcr, SlopeLimiter::minmod);
      const auto lim = static_cast<SlopeLimiter>(l);
      CellField<real> u(t.g.ncells_total), v(t.g.ncells_total);
      for (int i = 1; i <= t.g.ncells_total; ++i) {
        u[i] = std::sin(0.13f * t.g.x[i]) * std::cos(0.05f * t.g.y[i]);
        v[i] = 0.01f * t.g.x[i] * t.g.y[i] - std::sin(0.2f * t.g.y[i]);
      }
      // Lagged gradients as a previous call would leave them.
      CellField<real> ux(t.g.ncells_total, 0.1f), uy(t.g.ncells_total, -0.2f);
      CellField<real> vx(t.g.ncells_total, 0.3f), vy(t.g.ncells_total, 0.05f);
      CellField<real> sux = ux, suy = uy, svx = vx, svy = vy;
      der_grad_vector(der, t.g, der.grad_op_wet, lim, u, v, ux, uy, vx, vy);
      der_grad_limited(der, t.g, der.grad_op_wet, lim, u, sux, suy);
      der_grad_limited(der, t.g, der.grad_op_wet, lim, v, svx, svy);
      for (int i = 1; i <= t.g.ncells; ++i) {
        EXPECT_EQ(ux[i], sux[i]) << i;
        EXPECT_EQ(uy[i], suy[i]) << i;
        EXPECT_EQ(vx[i], svx[i]) << i;
        EXPECT_EQ(vy[i], svy[i]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace qel
