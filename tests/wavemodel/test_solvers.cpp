// Gauss-Seidel row solvers on small hand-made systems: starting values, the slot rules,
// the stored result and the iteration limits of GSR and GSM.
#include <gtest/gtest.h>

#include "wave_fixture.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel {
namespace {

// A system of n unknowns, one direction bin per cell, so that unknown k is cell k.
struct System {
  testsupport::WaveRun r;
  WaveModelRecord& w;
  int n;
  explicit System(int count, real dx0 = 10.0f) : w(r.m->wavemodel), n(count) {
    r.m->diag.con.out = &r.out;
    w.wm_dx0 = dx0;
    w.wm_dir_first = w.wm_dir_last = 1;
    w.sys.coef.assign(n + 1, {});
    w.sys.col.assign(n + 1, {});
    w.sys.rhs.assign(n + 1, 0.0f);
    w.sys.sol.assign(n + 1, 0.0f);
    w.sys.work.assign(n + 1, 0.0f);
    w.row_act.assign(n, 2, 0.0f);
    for (int k = 1; k <= n; ++k) {
      w.sys.coef[k][0] = 1.0f;
      w.sys.col[k][0] = k;
    }
  }
  void couple(int k, int slot, int other, real a) {
    w.sys.coef[k][slot - 1] = a;
    w.sys.col[k][slot - 1] = other;
  }
  int solve(bool gsm) { return wm::wave_gauss_seidel(*r.m, 7, 1, n, n, gsm); }
  real x(int k) const { return w.row_act(k, 1); }
};

TEST(WaveSolvers, SlotRulesAndTheStoredResult) {
  for (bool gsm : {false, true}) {
    SCOPED_TRACE(gsm ? "GSM" : "GSR");
    // Sums above 100 are dropped before the next slot: 150, 20, 30 -> 50.
    System s(5);
    for (int k = 2; k <= 4; ++k) s.w.sys.rhs[k] = 1.0f;
    s.w.sys.rhs[1] = 100.0f;
    s.couple(1, 2, 2, 150.0f);
    s.couple(1, 3, 3, 20.0f);
    s.couple(1, 4, 4, 30.0f);
    s.w.sys.coef[5][0] = 5e-5f;  // a diagonal below 1e-4: not solved, keeps 0
    s.w.sys.rhs[5] = 1.0f;
    EXPECT_EQ(s.solve(gsm), 0);
    EXPECT_FLOAT_EQ(s.x(1), 50.0f);
    EXPECT_FLOAT_EQ(s.x(5), 0.0f);
    // 6000 is stored as 0, -3 as it is; a neighbour of 1e-18 or less adds nothing.
    System t(3);
    t.w.sys.rhs[1] = 6000.0f;
    t.w.sys.rhs[2] = -3.0f;
    t.w.sys.rhs[3] = 1.0f;
    t.couple(3, 2, 2, 1.0f);
    EXPECT_EQ(t.solve(gsm), 0);
    EXPECT_FLOAT_EQ(t.x(1), 0.0f);
    EXPECT_FLOAT_EQ(t.x(2), -3.0f);
    EXPECT_FLOAT_EQ(t.x(3), 1.0f);
    // All right-hand sides zero or negative: no sweep, the starting values stored.
    System u(2);
    u.w.sys.rhs[1] = -2.0f;
    u.couple(2, 2, 1, -1.0f);
    EXPECT_EQ(u.solve(gsm), 0);
    EXPECT_FLOAT_EQ(u.x(1), -2.0f);
    EXPECT_FLOAT_EQ(u.x(2), 0.0f);
  }
}

TEST(WaveSolvers, IterationLimitsFollowTheCellWidth) {
  // x1 = 1 + 0.9999 x2, x2 = 1 + 0.9999 x1: slow convergence towards 10000.
  auto slow = [](real dx0) {
    auto s = std::make_unique<System>(2, dx0);
    s->w.sys.rhs[1] = s->w.sys.rhs[2] = 1.0f;
    s->couple(1, 2, 2, -0.9999f);
    s->couple(2, 2, 1, -0.9999f);
    return s;
  };
  auto a = slow(0.51f);  // tolerance 1e-3 within 1000 sweeps
  EXPECT_EQ(a->solve(false), 0);
  EXPECT_GT(a->x(1), 1.0f);
  auto b = slow(0.5f);  // 1e-6 within 10000 sweeps: not reached
  EXPECT_EQ(b->solve(false), 2);
  EXPECT_NE(b->r.out.str().find(" GSR TYPE 2: 7 10000 "), std::string::npos) << b->r.out.str();
  EXPECT_FLOAT_EQ(b->x(1), 0.0f);  // nothing stored
  auto c = slow(0.5f);
  EXPECT_EQ(c->solve(true), 2);
  EXPECT_NE(c->r.out.str().find(" GSM TYPE 2: 7 10001 "), std::string::npos) << c->r.out.str();
  // A misplaced diagonal.
  System d(2);
  d.w.sys.rhs[1] = d.w.sys.rhs[2] = 1.0f;
  d.w.sys.col[2][0] = 1;
  EXPECT_EQ(d.solve(false), 1);
  EXPECT_NE(d.r.out.str().find(" GSR TYPE 1: 7\n"), std::string::npos);
  EXPECT_EQ(d.solve(true), 1);
  EXPECT_NE(d.r.out.str().find(" GSM TYPE 1: 7\n"), std::string::npos);
}

}  // namespace
}  // namespace qel
