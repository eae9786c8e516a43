// Wind-cell search, the transfer of wind-grid fields to flow cells and the interpolation of
// snapshots in time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "met/forcing.h"
#include "met/windgrid.h"
#include "met_test_util.h"

namespace qel {
namespace {

using mettest::MetModel;

// A regular nrow x ncol node grid with row 1 at y = top, spacing 10 m.
struct NodeGrid {
  int nrow, ncol;
  Array2<real> X, Y;
  NodeGrid(int nr, int nc, real top = 20.0f) : nrow(nr), ncol(nc), X(nr, nc), Y(nr, nc) {
    for (int i = 1; i <= nr; ++i)
      for (int j = 1; j <= nc; ++j) {
        X(i, j) = 10.0f * static_cast<real>(j - 1);
        Y(i, j) = top - 10.0f * static_cast<real>(i - 1);
      }
  }
};

Array1<WindCellCoef> search(MetModel& q, const NodeGrid& g, std::vector<real> xs, std::vector<real> ys) {
  const int n = static_cast<int>(xs.size());
  Array1<WindCellCoef> c(n);
  interp_wind_cell_search(q.m.diag, g.nrow, g.ncol, g.X, g.Y, n, xs.data(), ys.data(), c);
  return c;
}

TEST(WindCellSearch, WeightsOfCentresNodesEdgesAndNearMisses) {
  MetModel q;
  const NodeGrid g(3, 3);  // cells rows 1-2 (y 20..0), columns 1-2 (x 0..20)
  struct Case {
    real x, y;
    int i, j;
    real w11, w21, w12, w22;
  };
  const std::vector<Case> cases = {
      {5.0f, 15.0f, 1, 1, 0.25f, 0.25f, 0.25f, 0.25f},  // centre of the top-left cell
      {0.0f, 20.0f, 1, 1, 1.0f, 0.0f, 0.0f, 0.0f},      // on node (1, 1)
      {20.0f, 0.0f, 2, 2, 0.0f, 0.0f, 0.0f, 1.0f},      // on the far corner node (3, 3)
      {10.0f, 10.0f, 1, 1, 0.0f, 0.0f, 0.0f, 1.0f},     // shared by four cells: the first
      {15.0f, 10.0f, 1, 2, 0.0f, 0.5f, 0.0f, 0.5f},     // edge between rows: the lower row index
      {10.0f, 5.0f, 2, 1, 0.0f, 0.0f, 0.5f, 0.5f},      // edge between columns: the lower column
      {2.5f, 12.5f, 1, 1, 0.1875f, 0.5625f, 0.0625f, 0.1875f},
      {-0.005f, 15.0f, 1, 1, 0.5f, 0.5f, 0.0f, 0.0f},   // outside by 5 mm: within 0.1 % of the area
  };
  std::vector<real> xs, ys;
  for (const Case& c : cases) {
    xs.push_back(c.x);
    ys.push_back(c.y);
  }
  const Array1<WindCellCoef> r = search(q, g, xs, ys);
  for (int k = 1; k <= static_cast<int>(cases.size()); ++k) {
    const Case& c = cases[static_cast<std::size_t>(k - 1)];
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    EXPECT_EQ(r[k].i, c.i);
    EXPECT_EQ(r[k].j, c.j);
    EXPECT_NEAR(r[k].w[0][0], c.w11, 2e-3f);
    EXPECT_NEAR(r[k].w[1][0], c.w21, 2e-3f);
    EXPECT_NEAR(r[k].w[0][1], c.w12, 2e-3f);
    EXPECT_NEAR(r[k].w[1][1], c.w22, 2e-3f);
    EXPECT_NEAR(r[k].w[0][0] + r[k].w[1][0] + r[k].w[0][1] + r[k].w[1][1], 1.0f, 1e-5f);
  }
  EXPECT_EQ(q.out.str().find("No wind grid cell"), std::string::npos) << q.out.str();
}

TEST(WindCellSearch, OutsideTakesTheNearestNodeWithAWarning) {
  MetModel q;
  const NodeGrid g(3, 3);
  const Array1<WindCellCoef> r = search(q, g, {-3.0f, 40.0f}, {21.0f, -5.0f});
  // Only nodes that open a cell are candidates: (1, 1) for the first, (2, 2) for the second.
  EXPECT_EQ(r[1].i, 1);
  EXPECT_EQ(r[1].j, 1);
  EXPECT_EQ(r[2].i, 2);
  EXPECT_EQ(r[2].j, 2);
  EXPECT_EQ(r[2].w[0][0], 1.0f);
  EXPECT_EQ(r[2].w[1][1], 0.0f);
  const std::string out = q.out.str();
  EXPECT_NE(out.find("No wind grid cell found for:\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Cell=          2, x=  40.0000000    m, y= -5.00000000    m"), std::string::npos) << out;
  EXPECT_NE(out.find("  Using nearest neighbor"), std::string::npos) << out;
}

TEST(WindCellSearch, OneRowGridWarnsEveryPointAndAppliesDefaults) {
  MetModel q;
  const NodeGrid g(1, 4);
  const Array1<WindCellCoef> r = search(q, g, {5.0f, 15.0f}, {20.0f, 20.0f});
  EXPECT_EQ(r[1].i * r[1].j, 0);
  EXPECT_EQ(r[2].i * r[2].j, 0);
  std::size_t warnings = 0;
  for (std::size_t p = q.out.str().find("No wind grid cell"); p != std::string::npos;
       p = q.out.str().find("No wind grid cell", p + 1))
    ++warnings;
  EXPECT_EQ(warnings, 2u);
  Array2<real> F(1, 4, 101000.0f);
  CellField<real> f(2, 0.0f);
  interp_apply_wind_scalar(2, r, -9999.0f, 85000.0f, 110000.0f, 101325.0f, F, f);
  EXPECT_EQ(f[1], 101325.0f);
  EXPECT_EQ(f[2], 101325.0f);
}

TEST(WindApply, InvalidNodesDropOutAndTheRestIsRenormalised) {
  WindCellCoef c;
  c.i = c.j = 1;
  c.w[0][0] = 0.1f;
  c.w[1][0] = 0.2f;
  c.w[0][1] = 0.3f;
  c.w[1][1] = 0.4f;
  const Array1<WindCellCoef> coef(1, c);
  struct Case {
    const char* what;
    real u11, u21, u12, u22;
    real expected;
  };
  const std::vector<Case> cases = {
      {"all valid", 1.0f, 2.0f, 3.0f, 4.0f, 0.1f + 0.4f + 0.9f + 1.6f},
      {"undefined within 0.001", -9999.0005f, 2.0f, 3.0f, 4.0f, (0.4f + 0.9f + 1.6f) / 0.9f},
      {"at the upper bound", 100.0f, 2.0f, 3.0f, 4.0f, (0.4f + 0.9f + 1.6f) / 0.9f},
      {"at the lower bound", 1.0f, -100.0f, 3.0f, 4.0f, (0.1f + 0.9f + 1.6f) / 0.8f},
      {"just inside the bound", 99.99f, 2.0f, 3.0f, 4.0f, 9.999f + 0.4f + 0.9f + 1.6f},
      {"all invalid", -9999.0f, 100.0f, -100.0f, 150.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Array2<real> U(2, 2), V(2, 2, 0.0f);
    U(1, 1) = k.u11;
    U(2, 1) = k.u21;
    U(1, 2) = k.u12;
    U(2, 2) = k.u22;
    CellField<real> u(1), v(1);
    interp_apply_wind_vector(1, coef, -9999.0f, -100.0f, 100.0f, 0.0f, U, u, V, v);
    EXPECT_NEAR(u[1], k.expected, 1e-4f);
    EXPECT_EQ(v[1], 0.0f);
    // The scalar form judges each node by its own value alike.
    CellField<real> f(1);
    interp_apply_wind_scalar(1, coef, -9999.0f, -100.0f, 100.0f, 0.0f, U, f);
    EXPECT_NEAR(f[1], k.expected, 1e-4f);
  }
  // A node counts for a vector only when both components pass.
  Array2<real> U(2, 2, 1.0f), V(2, 2, 1.0f);
  V(2, 2) = -9999.0f;
  CellField<real> u(1), v(1);
  interp_apply_wind_vector(1, coef, -9999.0f, -100.0f, 100.0f, 0.0f, U, u, V, v);
  EXPECT_NEAR(u[1], 1.0f, 1e-6f);
  EXPECT_NEAR(v[1], 1.0f, 1e-6f);
}

TEST(MetTimeInterp, BeforeBetweenAfterAndTheRamp) {
  CellField<real> prev(1, 2.0f), next(1, 6.0f), out(1);
  struct Case {
    real t, t_prev, t_next, ramp, expected;
  };
  const std::vector<Case> cases = {
      {1.0f, 1.0f, 3.0f, 1.0f, 2.0f},   // prev >= t: prev
      {0.5f, 1.0f, 3.0f, 1.0f, 2.0f},
      {3.5f, 1.0f, 3.0f, 1.0f, 6.0f},   // t > next: next
      {2.0f, 1.0f, 3.0f, 1.0f, 4.0f},   // linear between
      {2.5f, 1.0f, 3.0f, 0.5f, 2.5f},   // times the ramp
      {3.0f, 3.0f, 3.0f, 1.0f, 2.0f},   // equal times at t: prev
      {0.0f, -1.0f, 3.0f, 1.0f, 3.0f},  // growing from a zero-time field at -1 h
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.t) + " in " + std::to_string(c.t_prev) + ".." + std::to_string(c.t_next));
    met_time_interp_sca(c.t, c.t_prev, c.t_next, c.ramp, 1, out, prev, next);
    EXPECT_NEAR(out[1], c.expected, 1e-6f);
    CellField<real> oy(1);
    met_time_interp_vec(c.t, c.t_prev, c.t_next, c.ramp, 1, out, prev, next, oy, next, prev);
    EXPECT_NEAR(out[1], c.expected, 1e-6f);
    EXPECT_NEAR(oy[1], c.ramp * 8.0f - c.expected, 1e-5f);
  }
}

}  // namespace
}  // namespace qel
