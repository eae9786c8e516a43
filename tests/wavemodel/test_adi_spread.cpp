// ADI row solver against the Gauss-Seidel solvers and known solutions on (cell, bin)
// systems, its limits and stored values, and the spreading of action beside structure tips.
#include <gtest/gtest.h>

#include <cmath>

#include "steering/wave_context.h"
#include "wave_fixture.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

// A row system of nc cells by nd bins laid out as the assembly numbers it: slot 2 the
// previous cell, 3 the next cell, 4 the previous bin, 5 the next bin.
struct Grid {
  testsupport::WaveRun r;
  WaveModelRecord& w;
  int nc, nd, n;
  Grid(int cells, int bins, real dx0 = 10.0f) : w(r.m->wavemodel), nc(cells), nd(bins), n(cells * bins) {
    r.m->diag.con.out = &r.out;
    w.wm_dx0 = dx0;
    w.wm_dir_first = 1;
    w.wm_dir_last = nd;
    testsupport::clear_row_system(w.sys, n);
    w.row_act.assign(nc, nd, 0.0f);
  }
  int k(int c, int l) const { return (c - 1) * nd + l; }
  // Diagonal a0 and couplings -cw, -ce, -cs, -cn (zero where the neighbour is missing).
  void fill(real a0, real cw, real ce, real cs, real cn) {
    for (int c = 1; c <= nc; ++c)
      for (int l = 1; l <= nd; ++l) {
        auto& a = w.sys.coef[k(c, l)];
        auto& q = w.sys.col[k(c, l)];
        a = {a0, c > 1 ? -cw : 0.0f, c < nc ? -ce : 0.0f, l > 1 ? -cs : 0.0f, l < nd ? -cn : 0.0f};
        q = {k(c, l), c > 1 ? k(c - 1, l) : 0, c < nc ? k(c + 1, l) : 0, l > 1 ? k(c, l - 1) : 0,
             l < nd ? k(c, l + 1) : 0};
      }
  }
  // Right-hand side of the solution x*(c, l).
  template <class F>
  void rhs_of(F xs) {
    for (int c = 1; c <= nc; ++c)
      for (int l = 1; l <= nd; ++l) {
        real b = 0.0f;
        for (int s = 0; s < 5; ++s) {
          const int q = w.sys.col[k(c, l)][s];
          if (q > 0) b += w.sys.coef[k(c, l)][s] * xs((q - 1) / nd + 1, (q - 1) % nd + 1);
        }
        w.sys.rhs[k(c, l)] = b;
      }
  }
  int adi() { return wm::wave_adi_solve(wave_context(*r.m), 7, 1, nc, n); }
  int gsr() { return wm::wave_gauss_seidel(wave_context(*r.m), 7, 1, nc, n, false); }
};

TEST(WaveAdi, SolvesTheRowSystemLikeGaussSeidel) {
  auto xs = [](int c, int l) { return 1.0f + 0.3f * std::sin(0.7f * c) + 0.05f * l; };
  struct Case {
    const char* name;
    int nc, nd;
    real a0, cw, ce, cs, cn;
  };
  const Case cases[] = {
      {"upwind in x, diffusive in theta", 12, 9, 3.0f, 1.2f, 0.1f, 0.6f, 0.6f},
      {"one cell", 1, 7, 2.0f, 0.0f, 0.0f, 0.5f, 0.4f},
      {"one bin", 8, 1, 2.5f, 1.0f, 1.0f, 0.0f, 0.0f},
  };
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    Grid a(cs.nc, cs.nd, 0.5f), g(cs.nc, cs.nd, 0.5f);  // the tight tolerance
    for (Grid* s : {&a, &g}) {
      s->fill(cs.a0, cs.cw, cs.ce, cs.cs, cs.cn);
      s->rhs_of(xs);
    }
    ASSERT_EQ(a.adi(), 0) << a.r.out.str();
    ASSERT_EQ(g.gsr(), 0) << g.r.out.str();
    EXPECT_EQ(a.r.out.str(), "");
    for (int c = 1; c <= cs.nc; ++c)
      for (int l = 1; l <= cs.nd; ++l) {
        EXPECT_NEAR(a.w.row_act(c, l), xs(c, l), 1e-4f * xs(c, l)) << c << " " << l;
        EXPECT_NEAR(a.w.row_act(c, l), g.w.row_act(c, l), 1e-4f * xs(c, l)) << c << " " << l;
      }
  }
}

TEST(WaveAdi, EndCellsCoupleToTheUnknownsTheirOuterSlotsName) {
  // A reflecting first cell: its slot 2 names bin 3 of the same cell instead of a
  // neighbour cell; the ADI solution must still satisfy every equation.
  Grid a(4, 3, 0.5f);
  a.fill(3.0f, 1.0f, 0.2f, 0.5f, 0.5f);
  for (int l = 1; l <= 3; ++l) {
    a.w.sys.coef[a.k(1, l)][1] = -0.4f;
    a.w.sys.col[a.k(1, l)][1] = a.k(1, 4 - l);
  }
  a.w.sys.coef[a.k(4, 2)][2] = -0.3f;  // and the last cell's slot 3 names its own bin 1
  a.w.sys.col[a.k(4, 2)][2] = a.k(4, 1);
  auto xs = [](int c, int l) { return 0.5f + 0.1f * c * l; };
  a.rhs_of(xs);
  ASSERT_EQ(a.adi(), 0);
  for (int c = 1; c <= 4; ++c)
    for (int l = 1; l <= 3; ++l) EXPECT_NEAR(a.w.row_act(c, l), xs(c, l), 1e-4f) << c << " " << l;
}

TEST(WaveAdi, StartValuesLimitsAndStoredRange) {
  // Nothing positive to start from: stored at once, no message.
  Grid z(3, 2);
  z.fill(1.0f, 0.5f, 0.5f, 0.5f, 0.5f);
  z.w.sys.rhs[1] = -2.0f;
  z.w.sys.coef[2][0] = -1.0f;  // a negative diagonal starts at 0
  z.w.sys.rhs[2] = 3.0f;
  z.w.row_act.fill(9.0f);
  EXPECT_EQ(z.adi(), 0);
  EXPECT_EQ(z.r.out.str(), "");
  EXPECT_FLOAT_EQ(z.w.row_act(1, 1), -2.0f);
  EXPECT_FLOAT_EQ(z.w.row_act(1, 2), 0.0f);
  EXPECT_FLOAT_EQ(z.w.row_act(3, 2), 0.0f);
  // Strong couplings both ways never settle: the limit is half that of Gauss-Seidel and
  // nothing is stored.
  for (real dx0 : {0.51f, 0.5f}) {
    SCOPED_TRACE(dx0);
    Grid d(3, 3, dx0);
    d.fill(1.0f, 2.0f, 2.0f, 2.0f, 2.0f);
    for (int k = 1; k <= d.n; ++k) d.w.sys.rhs[k] = 1.0f;
    d.w.row_act.fill(0.25f);
    EXPECT_EQ(d.adi(), 2);
    const std::string want = dx0 > 0.5f ? " ADI TYPE 2 7 500 " : " ADI TYPE 2 7 5000 ";
    EXPECT_EQ(d.r.out.str().rfind(want, 0), 0u) << d.r.out.str();
    EXPECT_FLOAT_EQ(d.w.row_act(2, 2), 0.25f);
  }
  // Values beyond 5000 are cut to 0; -3 stays.
  Grid c(2, 1);
  c.fill(1.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  c.w.sys.rhs[1] = 6000.0f;
  c.w.sys.rhs[2] = 1.0f;
  EXPECT_EQ(c.adi(), 0);
  EXPECT_FLOAT_EQ(c.w.row_act(1, 1), 0.0f);
  EXPECT_FLOAT_EQ(c.w.row_act(2, 1), 1.0f);
}

// Spreading: one column of 5 cells, window JD1..JD2 of a 12-bin spectrum.
struct Tip {
  testsupport::WaveRun r;
  WaveModelRecord& w;
  explicit Tip(int jd1, int jd2) : w(r.m->wavemodel) {
    w.opt.akap = 1.0f;
    w.wm_nd = 12;
    w.wm_dir_first = jd1;
    w.wm_dir_last = jd2;
    w.wm_nj_loc = 5;
    w.wm_celltype.assign(4, 6, WaveCellType::open);
    w.row_act.assign(6, 13, 0.0f);
  }
  void spread(int i = 2) { wm::wave_spread_at_tips(wave_context(*r.m), i, 1, 5); }
};

TEST(WaveSpreading, RampsAwayFromThePeakBesideStructureTips) {
  // Lower-side tip at cell 2 for cell 3; peak bin 5 of the window 3..9, Emax 1.8.
  Tip t(3, 9);
  t.w.wm_celltype(2, 2) = WaveCellType::behind_land_below;
  for (int m = 3; m <= 9; ++m) t.w.row_act(3, m) = 0.01f;
  t.w.row_act(3, 5) = 1.8f;
  t.spread();
  // Below the peak: 150 Emax (pk - m) / Q with w = pk - 1 = 4, Q = 4 * 5 * 9 = 180.
  EXPECT_FLOAT_EQ(t.w.row_act(3, 3), 150.0f * 1.8f * 2.0f / 180.0f);
  EXPECT_FLOAT_EQ(t.w.row_act(3, 4), 150.0f * 1.8f * 1.0f / 180.0f);
  // From the peak up: 100 Emax (m - pk + 1) / Q / F, n = 5, Q = 330, F = |5 - 6| + 1 = 2.
  EXPECT_FLOAT_EQ(t.w.row_act(3, 5), 1.8f);  // only raised, never lowered
  EXPECT_FLOAT_EQ(t.w.row_act(3, 9), 100.0f * 1.8f * 5.0f / 330.0f / 2.0f);
  // Cells 1 and 5, cells of other types and other columns are untouched.
  for (int m = 3; m <= 9; ++m) EXPECT_FLOAT_EQ(t.w.row_act(4, m), 0.0f);

  // Upper-side tip with the peak in the last bin: nothing; a lower-side tip with the
  // peak in the first bin: nothing.
  for (int side : {2, 4}) {
    Tip u(1, 12);
    u.w.wm_celltype(2, side) = side == 2 ? WaveCellType::lateral_behind_land : WaveCellType::behind_land_above;
    const int pk = side == 2 ? 1 : 12;
    u.w.row_act(3, pk) = 2.0f;
    u.spread();
    for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(u.w.row_act(3, m), m == pk ? 2.0f : 0.0f) << side << " " << m;
  }

  // Both sides on an empty cell: the upper side lifts negative action to 0.
  Tip v(1, 12);
  v.w.wm_celltype(2, 2) = WaveCellType::behind_land_below;
  v.w.wm_celltype(2, 4) = WaveCellType::behind_land_below;
  for (int m = 1; m <= 12; ++m) v.w.row_act(3, m) = -1.0f;
  v.spread();
  for (int m = 1; m <= 12; ++m) EXPECT_FLOAT_EQ(v.w.row_act(3, m), 0.0f) << m;

  // Never in column 1, with akap 0 or in the backward pass.
  for (int variant = 0; variant < 3; ++variant) {
    Tip q(1, 12);
    q.w.wm_celltype(1, 2) = q.w.wm_celltype(2, 2) = WaveCellType::behind_land_below;
    q.w.row_act(3, 6) = 1.0f;
    if (variant == 0) q.spread(1);
    if (variant == 1) {
      q.w.opt.akap = 0.0f;
      q.spread();
    }
    if (variant == 2) {
      q.w.wm_backward_pass = true;
      q.spread();
    }
    EXPECT_FLOAT_EQ(q.w.row_act(3, 1), 0.0f) << variant;
  }
}

}  // namespace
}  // namespace qel
