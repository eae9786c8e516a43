// Slope limiters: the limiter functions as a table, and the procedures' bounds on simple,
// joint and polygon cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/limiters.h"
#include "grad_grids.h"

namespace qel {
namespace {

using testgrid::TestGrid;

struct NamedFn {
  std::string name;
  real (*fn)(real);
};
const std::vector<NamedFn> ratio_fns = {{"minmod", slope_lim_minmod},
                                        {"vanleer", slope_lim_vanleer},
                                        {"vanalbada", slope_lim_vanalbada},
                                        {"muscl", slope_lim_muscl}};

TEST(LimiterFunctions, RatioFunctions) {
  for (const NamedFn& f : ratio_fns) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.fn(1.0f), 1.0f);
    for (real r : {-1e6f, -3.0f, -1e-7f, 0.0f}) EXPECT_EQ(f.fn(r), 0.0f) << r;
    for (real r = 0.0f; r < 50.0f; r += 0.01f) {
      const real v = f.fn(r);
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f) << r;
    }
    EXPECT_LT(f.fn(1e4f), 0.01f);  // tends to 0 for large ratios
  }
  // Known values.
  EXPECT_FLOAT_EQ(slope_lim_minmod(0.5f), 2 * 0.5f / 1.5f);
  EXPECT_FLOAT_EQ(slope_lim_minmod(3.0f), 2.0f / 4.0f);
  EXPECT_FLOAT_EQ(slope_lim_vanleer(3.0f), 12.0f / 16.0f);
  EXPECT_FLOAT_EQ(slope_lim_vanalbada(2.0f), 4.0f / 5.0f);
  EXPECT_FLOAT_EQ(slope_lim_muscl(0.2f), 0.8f / 1.2f);
  EXPECT_FLOAT_EQ(slope_lim_muscl(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(slope_lim_muscl(7.0f), 0.5f);
}

TEST(LimiterFunctions, BarthJespersenAndVenkatakrishnan) {
  const std::vector<std::pair<real, real>> bj = {{-2, 0}, {0, 0}, {0.25f, 0.25f}, {1, 1}, {7, 1}};
  for (auto [r, v] : bj) EXPECT_EQ(slope_lim_bj(r), v) << r;
  EXPECT_FLOAT_EQ(slope_lim_venkat(0.0f), 0.001f / 2.001f);
  EXPECT_NEAR(slope_lim_venkat(1.0f), 0.75f, 1e-4f);
  EXPECT_NEAR(slope_lim_venkat(2.0f), 1.0f, 1e-6f);
  // The peak above 1 near r = 4.83.
  real best = 0, at = 0;
  for (real r = 2; r < 10; r += 0.001f)
    if (slope_lim_venkat(r) > best) best = slope_lim_venkat(r), at = r;
  EXPECT_NEAR(at, 4.83f, 0.01f);
  EXPECT_NEAR(best, 1.094f, 0.001f);
  EXPECT_NEAR(slope_lim_venkat(1e5f), 1.0f, 1e-4f);
  EXPECT_EQ(slope_lim_venkat(-1.0f), 0.0f);  // (1 - 2 + 0.001) < 0 clipped
}

// ---- procedures -----------------------------------------------------------------------------

void init(TestGrid& t, DerRecord& der, SlopeLimiter lim) {
  der_default(der);
  der.deriv_scheme = DerScheme::cbgg;
  der.slope_limiter = lim;
  der_init(der, t.inputs(), true);
}

void make(TestGrid& t, int grid) {
  switch (grid) {
    case 0: testgrid::cartesian(t, testgrid::edges(6, 10), testgrid::edges(5, 10)); break;
    case 1: testgrid::cartesian(t, testgrid::edges(6, 10, 0, 1.15), testgrid::edges(5, 8, 0, 0.85)); break;
    case 2: testgrid::telescoping(t); break;
    default: testgrid::triangles(t, 4, 4, 10, 0.15); break;
  }
}

// A rough field with extrema, set on ghost cells too.
CellField<real> rough(const TestGrid& t) {
  CellField<real> f(t.g.ncells_total);
  for (int i = 1; i <= t.g.ncells_total; ++i)
    f[i] = std::sin(0.37f * t.g.x[i] + 0.11f * i) * 3.0f + std::cos(0.23f * t.g.y[i]) + 0.05f * (i % 7);
  return f;
}

TEST(LimiterProcedures, NoLimiterEnlargesAGradient) {
  for (int grid = 0; grid < 4; ++grid) {
    TestGrid t;
    make(t, grid);
    const CellField<real> f = rough(t);
    for (int l = 1; l <= 8; ++l) {
      SCOPED_TRACE("grid " + std::to_string(grid) + " limiter " + std::to_string(l));
      DerRecord der;
      init(t, der, static_cast<SlopeLimiter>(l));
      CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
      der_grad_limited(der, t.g, der.grad_op_full, SlopeLimiter::none, f, gx, gy);
      CellField<real> lx = gx, ly = gy;
      der_limit_scalar(t.g, der, f, static_cast<SlopeLimiter>(l), lx, ly);
      int limited = 0;
      for (int i = 1; i <= t.g.ncells; ++i) {
        EXPECT_LE(std::fabs(lx[i]), std::fabs(gx[i])) << i;
        EXPECT_LE(std::fabs(ly[i]), std::fabs(gy[i])) << i;
        EXPECT_GE(lx[i] * gx[i], 0.0f) << i;
        EXPECT_GE(ly[i] * gy[i], 0.0f) << i;
        limited += lx[i] != gx[i] || ly[i] != gy[i];
      }
      if (!(grid == 3 && l <= 4)) {
        EXPECT_GT(limited, 0);
      } else {
        EXPECT_EQ(limited, 0);  // the ratio family leaves polygon cells alone
      }
    }
  }
}

TEST(LimiterProcedures, LinearFieldIsUntouched) {
  for (int grid : {0, 1}) {
    TestGrid t;
    make(t, grid);
    const CellField<real> f = t.linear(0.4, -0.25, 3.0);
    for (int l = 1; l <= 8; ++l) {
      // The Venkatakrishnan-type function is below 1 for ratios under 2, which the
      // upwind side of a stretched cell gives; every other choice keeps the gradient.
      if (grid == 1 && l == 6) continue;
      SCOPED_TRACE("grid " + std::to_string(grid) + " limiter " + std::to_string(l));
      DerRecord der;
      init(t, der, static_cast<SlopeLimiter>(l));
      CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
      der_grad_limited(der, t.g, der.grad_op_full, static_cast<SlopeLimiter>(l), f, gx, gy);
      for (int i = 1; i <= t.g.ncells; ++i) {
        EXPECT_NEAR(gx[i], 0.4f, 2e-6f) << i;
        EXPECT_NEAR(gy[i], -0.25f, 2e-6f) << i;
      }
    }
  }
}

// Reconstructions phi_P + g . r at the faces of a cell stay within the bound the family
// promises: min/max of the cell and all its neighbours (BJ), the cell and that face's own
// neighbour (LCD).
TEST(LimiterProcedures, FaceReconstructionsStayWithinTheBounds) {
  for (int grid = 0; grid < 4; ++grid) {
    TestGrid t;
    make(t, grid);
    const CellField<real> f = rough(t);
    for (SlopeLimiter lim : {SlopeLimiter::bj, SlopeLimiter::lcd}) {
      SCOPED_TRACE("grid " + std::to_string(grid) + " " + std::string(slope_limiter_name(lim)));
      DerRecord der;
      init(t, der, lim);
      CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
      der_grad_limited(der, t.g, der.grad_op_full, lim, f, gx, gy);
      const GridRecord& g = t.g;
      for (int p = 1; p <= g.ncells; ++p) {
        real lo = f[p], hi = f[p];
        for (int k = 1; k <= g.ncface[p]; ++k) {
          lo = std::min(lo, f[g.cell2cell(p, k)]);
          hi = std::max(hi, f[g.cell2cell(p, k)]);
        }
        for (int k = 1; k <= g.ncface[p]; ++k) {
          const real v = f[p] + gx[p] * grid_rx(g, p, k) + gy[p] * grid_ry(g, p, k);
          const real fn = f[g.cell2cell(p, k)];
          const real l = lim == SlopeLimiter::bj ? lo : std::min(f[p], fn);
          const real h = lim == SlopeLimiter::bj ? hi : std::max(f[p], fn);
          EXPECT_GE(v, l - 1e-5f) << "cell " << p << " face " << k;
          EXPECT_LE(v, h + 1e-5f) << "cell " << p << " face " << k;
        }
      }
    }
  }
}

// A step and a plateau along x on a Cartesian grid: every ratio limiter keeps the east and
// west face values of each cell within the cell and its two neighbours along x, the foot
// and the top of each step included. Kept where the backward difference was flat, the
// central gradient carried the cell at the foot a quarter of the step below it.
TEST(LimiterProcedures, RatioLimitersKeepStepsWithinTheirNeighbours) {
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(12, 10), testgrid::edges(3, 10));
  const GridRecord& g = t.g;
  CellField<real> f(g.ncells_total);
  for (int i = 1; i <= g.ncells_total; ++i) f[i] = g.x[i] > 30.0f && g.x[i] < 80.0f ? 1.0f : 0.0f;
  for (SlopeLimiter lim : {SlopeLimiter::minmod, SlopeLimiter::van_leer, SlopeLimiter::van_albada, SlopeLimiter::muscl}) {
    SCOPED_TRACE(std::string(slope_limiter_name(lim)));
    DerRecord der;
    init(t, der, lim);
    CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
    der_grad_limited(der, g, der.grad_op_full, lim, f, gx, gy);
    for (int p = 1; p <= g.ncells; ++p) {
      const real w = f[g.cell2cell(p, 4)], e = f[g.cell2cell(p, 2)];
      const real lo = std::min({w, f[p], e}), hi = std::max({w, f[p], e});
      for (int k : {2, 4}) {
        const real v = f[p] + gx[p] * grid_rx(g, p, k);
        EXPECT_GE(v, lo) << "cell " << p << " face " << k;
        EXPECT_LE(v, hi) << "cell " << p << " face " << k;
      }
    }
  }
}

TEST(LimiterProcedures, DocumentedCases) {
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(5, 10), testgrid::edges(5, 10));
  const int p = 13;  // interior cell; N 18, E 14, S 8, W 12
  struct Case {
    std::string name;
    SlopeLimiter lim;
    std::function<void(CellField<real>&)> field;
    real gx, gy;          // gradients before
    real want_x, want_y;  // after
  };
  auto flat = [](CellField<real>& f) { f.fill(2.0f); };
  const std::vector<Case> cases = {
      {"ratio: local maximum zeroes", SlopeLimiter::van_leer,
       [](CellField<real>& f) { f.fill(0.0f); f[13] = 1.0f; }, 0.3f, -0.2f, 0.0f, 0.0f},
      // A flat west side makes the ratio unbounded, where every ratio function is 0.
      {"ratio: flat west side zeroes x", SlopeLimiter::minmod,
       [](CellField<real>& f) { f.fill(0.0f); f[14] = 5.0f; f[18] = 1.0f; f[8] = -1.0f; }, 0.3f, 0.1f, 0.0f, 0.1f},
      {"BJ: equal neighbours zero the gradient", SlopeLimiter::bj, flat, 0.3f, -0.2f, 0.0f, 0.0f},
      {"BJV: equal neighbours give 0.001/2.001", SlopeLimiter::bjv, flat, 0.3f, -0.2f,
       0.3f * 0.001f / 2.001f, -0.2f * 0.001f / 2.001f},
      {"LCD: pointing away from both neighbours", SlopeLimiter::lcd, flat, 0.3f, -0.2f, 0.0f, 0.0f},
      {"BJ: zero gradient stays zero", SlopeLimiter::bj,
       [](CellField<real>& f) { f.fill(0.0f); f[13] = 1.0f; }, 0.0f, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DerRecord der;
    init(t, der, c.lim);
    CellField<real> f(t.g.ncells_total);
    c.field(f);
    CellField<real> gx(t.g.ncells_total, 0.0f), gy(t.g.ncells_total, 0.0f);
    gx[p] = c.gx;
    gy[p] = c.gy;
    der_limit_scalar(t.g, der, f, c.lim, gx, gy);
    EXPECT_NEAR(gx[p], c.want_x, 1e-7f);
    EXPECT_NEAR(gy[p], c.want_y, 1e-7f);
  }
  // Index 0 and anything outside 1..8 change nothing.
  for (int l : {0, -1, 9, 42}) {
    SCOPED_TRACE(l);
    DerRecord der;
    init(t, der, SlopeLimiter::minmod);
    CellField<real> f = rough(t);
    CellField<real> gx(t.g.ncells_total, 0.7f), gy(t.g.ncells_total, -0.4f);
    der_limit_scalar(t.g, der, f, static_cast<SlopeLimiter>(l), gx, gy);
    for (int i = 1; i <= t.g.ncells_total; ++i) {
      EXPECT_EQ(gx[i], 0.7f);
      EXPECT_EQ(gy[i], -0.4f);
    }
  }
}

TEST(LimiterProcedures, JointCellTakesTheNeighbourThatDiffersMost) {
  TestGrid t;
  testgrid::telescoping(t);
  const GridRecord& g = t.g;
  // A joint coarse cell with two east neighbours.
  int p = 0;
  std::vector<int> east;
  for (int m = 1; m <= g.ncells_joint && p == 0; ++m) {
    const int c = g.id_joint[m];
    std::vector<int> e;
    for (int k = 1; k <= g.ncface[c]; ++k)
      if (g.idirface(c, k) == 2) e.push_back(g.cell2cell(c, k));
    if (e.size() == 2) p = c, east = e;
  }
  ASSERT_NE(p, 0);
  int west = 0;
  for (int k = 1; k <= g.ncface[p]; ++k)
    if (g.idirface(p, k) == 4) west = g.cell2cell(p, k);
  struct Case {
    std::string name;
    real e1, e2;  // the two east neighbours relative to phi_P
    real q;       // representative east value relative to phi_P
  };
  const std::vector<Case> cases = {{"larger magnitude wins", 1.0f, -3.0f, -3.0f},
                                   {"tie: first face wins", 2.0f, -2.0f, 2.0f},
                                   {"tie: first face wins (other sign)", -2.0f, 2.0f, -2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DerRecord der;
    init(t, der, SlopeLimiter::van_albada);
    CellField<real> f(g.ncells_total, 10.0f);
    f[east[0]] = 10.0f + c.e1;
    f[east[1]] = 10.0f + c.e2;
    f[west] = 10.0f - 1.5f;
    CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
    gx[p] = 0.5f;
    der_limit_scalar(g, der, f, SlopeLimiter::van_albada, gx, gy);
    const real r = c.q / 1.5f * der.lim_ratio_x[p];
    EXPECT_FLOAT_EQ(gx[p], 0.5f * slope_lim_vanalbada(r));
  }
}

}  // namespace
}  // namespace qel
