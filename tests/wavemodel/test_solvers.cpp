// Gauss-Seidel row solvers on small hand-made systems: starting values, the slot rules,
// the stored result, the iteration limits of GSR and GSM, and the sweep order against the
// plain numbered order.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "steering/wave_context.h"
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
    testsupport::clear_row_system(w.sys, n);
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
  int solve(bool gsm) { return wm::wave_gauss_seidel(wave_context(*r.m), 7, 1, n, n, gsm); }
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
    // A coupling counts against its own diagonal: -5e-5 on a diagonal of 0.001 couples
    // (x1 = 5e-5 x2 / 0.001 with x2 = 1), 5e-4 on a diagonal of 1000 does not.
    System v(3);
    v.w.sys.coef[1][0] = 0.001f;
    v.couple(1, 2, 2, -5e-5f);
    v.w.sys.rhs[2] = 1.0f;
    v.w.sys.coef[3][0] = 1000.0f;
    v.w.sys.rhs[3] = 1000.0f;
    v.couple(3, 2, 2, 5e-4f);
    EXPECT_EQ(v.solve(gsm), 0);
    EXPECT_FLOAT_EQ(v.x(1), 0.05f);
    EXPECT_EQ(v.x(3), 1.0f);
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

// The plain numbered-order sweep the solver must reproduce bit for bit: unknowns 1..n in
// turn, slots in order, the same tests. Returns the sweeps made, -1 on failure.
int numbered_order(WaveModelRecord& w, int n, bool gsm, std::vector<real>& x) {
  const WaveRowSystem& s = w.sys;
  const real tol = w.wm_dx0 <= 0.5f ? 1e-6f : 1e-3f;
  const int itmax = w.wm_dx0 <= 0.5f ? 10000 : 1000;
  x.assign(n + 1, 0.0f);
  real xmax = 0.0f;
  bool any = false;
  for (int k = 1; k <= n; ++k) {
    const real a1 = s.coef[k][0];
    x[k] = std::fabs(a1) < 1e-4f ? 0.0f : s.rhs[k] / a1;
    xmax = std::max(xmax, std::fabs(x[k]));
    if (x[k] > 1e-20f) any = true;
  }
  if (!any) return 0;
  const real floor = xmax / 1000.0f;
  for (int sweep = 1;; ++sweep) {
    if (!gsm && sweep > itmax) return -1;
    real res = 0.0f;
    for (int k = 1; k <= n; ++k) {
      const auto& a = s.coef[k];
      const auto& cl = s.col[k];
      if (std::fabs(a[0]) < 1e-4f) continue;
      real sum = 0.0f;
      for (int l = 1; l < 5; ++l) {
        const int cc = cl[l];
        if (a[l] != 0.0f && std::fabs(a[l]) >= 1e-6f * std::fabs(a[0]) && cc != k && cc >= 1 && cc <= n &&
            x[cc] > 1e-18f) {
          if (std::fabs(sum) > 100.0f) sum = 0.0f;
          sum += a[l] * x[cc];
        }
      }
      const real old = x[k];
      const real nw = (s.rhs[k] - sum) / a[0];
      x[k] = nw;
      if (std::fabs(old) >= floor && old != 0.0f) res = std::max(res, std::fabs((nw - old) / old));
    }
    if (gsm && sweep > itmax) return -1;
    if (res <= tol) return sweep;
  }
}

TEST(WaveSolvers, SweepOrderGivesTheNumberedOrderBitForBit) {
  // Row systems of nc cells and nd bins with the usual couplings (cells before and after,
  // bins before and after), mixed with negligible coefficients and diagonals, sums that
  // pass 100, neighbours at zero; then with a reflected coupling to another bin of the
  // same cell, with a coupling across a cell's last bin, and with one bin a cell. The usual
  // systems are swept in the level layout, by its SSE2 form (where the target has it) and
  // by its portable form, which must give the same answer.
  struct Case {
    const char* name;
    int nc, nd;
    int odd;  // 0 usual; 1 reflected; 2 across the last bin
  };
  const Case cases[] = {{"usual, 9 x 7", 9, 7, 0},        {"usual, 3 x 35", 3, 35, 0},
                        {"usual, 40 x 5", 40, 5, 0},      {"reflected", 9, 7, 1},
                        {"across the last bin", 9, 7, 2}, {"one bin a cell", 30, 1, 0}};
  for (const Case& cs : cases)
    for (bool gsm : {false, true})
      for (bool sse2 : {true, false}) {
        SCOPED_TRACE(std::string(cs.name) + (gsm ? " GSM" : " GSR") + (sse2 ? " SSE2" : " portable"));
        const int nd = cs.nd, n = cs.nc * nd;
        testsupport::WaveRun r;
        r.m->diag.con.out = &r.out;
        WaveModelRecord& w = r.m->wavemodel;
        w.wm_dx0 = 10.0f;
        w.wm_dir_first = 1;
        w.wm_dir_last = nd;
        testsupport::clear_row_system(w.sys, n);
        w.sys.gs_sse2 = sse2;
        w.row_act.assign(cs.nc, nd, 0.0f);
        std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
        auto rnd = [&] {
          seed = seed * 1664525u + 1013904223u;
          return static_cast<real>(seed >> 8) / 16777216.0f;
        };
        for (int c = 0; c < cs.nc; ++c)
          for (int b = 0; b < nd; ++b) {
            const int k = c * nd + b + 1;
            auto& a = w.sys.coef[k];
            auto& q = w.sys.col[k];
            const real u = rnd();
            a = {u < 0.05f ? 5e-5f : 2.0f + 2.0f * rnd(), -0.6f * rnd(), -0.3f * rnd(), -0.4f * rnd(), -0.4f * rnd()};
            if (rnd() < 0.1f) a[1 + static_cast<int>(4.0f * rnd()) % 4] = 1e-6f;   // negligible slot
            if (rnd() < 0.1f) a[1 + static_cast<int>(4.0f * rnd()) % 4] = -5e-5f;  // small, but it couples
            if (rnd() < 0.05f) {  // a sum above 100, with a diagonal that keeps the sweep stable
              a[1 + static_cast<int>(4.0f * rnd()) % 4] = -150.0f;
              a[0] = 400.0f;
            }
            q = {k, c > 0 ? k - nd : 0, c < cs.nc - 1 ? k + nd : 0, b > 0 ? k - 1 : 0, b < nd - 1 ? k + 1 : 0};
            w.sys.rhs[k] = rnd() < 0.15f ? 0.0f : 10.0f * rnd();
          }
        if (cs.odd == 1) {  // the last cell's bin 2 reflects into its bin 6
          const int k = (cs.nc - 1) * nd + 2;
          w.sys.col[k][2] = k + 4;
          w.sys.coef[k][2] = -0.2f;
        } else if (cs.odd == 2) {  // the first cell's last bin couples the second cell's first
          const int k = nd;
          w.sys.col[k][4] = k + 1;
          w.sys.coef[k][4] = -0.2f;
        }
        std::vector<real> ref;
        const int sweeps = numbered_order(w, n, gsm, ref);
        ASSERT_GT(sweeps, 1);
        w.solver_sweeps = 0;
        EXPECT_EQ(wm::wave_gauss_seidel(wave_context(*r.m), 7, 1, cs.nc, n, gsm), 0);
        EXPECT_EQ(w.solver_sweeps, sweeps);
        for (int c = 0; c < cs.nc; ++c)
          for (int b = 0; b < nd; ++b) {
            const real want = ref[c * nd + b + 1] > 5000.0f ? 0.0f : ref[c * nd + b + 1];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(w.row_act(c + 1, b + 1)), std::bit_cast<std::uint32_t>(want))
                << "cell " << c + 1 << " bin " << b + 1;
          }
      }
}

TEST(WaveSolvers, TheSourceTermsLayoutSolvesAsTheGeneralForm) {
  // Whole runs with the Gauss-Seidel solvers, the system written in the solver's layout by
  // the source terms or in the general form, and the layout swept by the portable form
  // instead of the SSE2 form: the same results bit for bit. The channel's reflecting banks
  // couple bins unusually, so its solves go back to the general form.
  // Options: iprp icur ibk irs kout ibnd iwet ibf iark iarkr akap bf ark arkr iwvbk nonln
  // igrav irunup imud iwnd isolv ixmdf iproc iview iroll.
  auto options = [](int iark, int nonln, int isolv) {
    std::ostringstream s;
    s << "1 0 1 1 0 0 0 0 " << iark << " 0 1.0 0.0 0.5 0.3 2 " << nonln << " 0 0 0 0 " << isolv << " 0 1 0 0\n";
    return s.str();
  };
  struct Case {
    const char* name;
    bool channel;
    int nonln;
    double wind;
  };
  const Case cases[] = {{"planar beach", false, 0, 0.0}, {"wind and non-linear terms", false, 1, 12.0},
                        {"channel with reflecting banks", true, 0, 0.0}};
  for (const Case& cs : cases)
    for (int isolv : {0, 2}) {
      SCOPED_TRACE(std::string(cs.name) + (isolv == 2 ? " GSM" : " GSR"));
      struct Variant {
        bool direct, sse2;
      };
      const Variant variants[] = {{true, true}, {false, true}, {true, false}};
      std::unique_ptr<Model> runs[3];
      for (int v = 0; v < 3; ++v) {
        const auto [direct, sse2] = variants[v];
        testsupport::WaveRun r;
        r.write("beach.sim", testsupport::beach_sim() + (cs.channel ? "FREF  beach.frf\n" : ""));
        r.write("beach.opt", options(cs.channel ? 1 : 0, cs.nonln, isolv));
        std::ostringstream dep;
        dep << "60 7 10.0 10.0\n";
        for (int j = 7; j >= 1; --j) {
          for (int i = 1; i <= 60; ++i) dep << " " << (cs.channel ? (j == 1 || j == 7 ? -1.0 : 5.0) : 10.0 - 0.2 * (i - 1));
          dep << "\n";
        }
        r.write("beach.dep", dep.str());
        const double value = (0.5 / 4) * (0.5 / 4) / (5.0 * M_PI / 180.0 * 0.01);
        r.write("beach.spc", "3 35\n0.09 0.10 0.11\n" +
                                 testsupport::spectrum_record(1, value, cs.channel ? 20 : 16, 35, 3, 2, cs.wind, 10.0));
        r.prepare = [direct, sse2](Model& m) {
          m.wavemodel.sys.gs_direct = direct;
          m.wavemodel.sys.gs_sse2 = sse2;
        };
        ASSERT_EQ(r.run(), 0) << r.console().substr(0, 2000);
        EXPECT_EQ(r.console().find("TYPE"), std::string::npos);
        runs[v] = std::move(r.m);
      }
      const WaveModelRecord& a = runs[0]->wavemodel;
      for (int v = 1; v < 3; ++v) {
        SCOPED_TRACE(variants[v].direct ? "portable sweep" : "general form");
        const WaveModelRecord& b = runs[v]->wavemodel;
        for (auto f : {&WaveModelRecord::wm_height, &WaveModelRecord::wm_period, &WaveModelRecord::wm_dir,
                       &WaveModelRecord::wm_dissip, &WaveModelRecord::wm_hpass}) {
          const Array2<real>&fa = a.*f, &fb = b.*f;
          ASSERT_EQ(fa.size1() * fa.size2(), fb.size1() * fb.size2());
          EXPECT_EQ(std::memcmp(fa.data(), fb.data(), sizeof(real) * fa.size1() * fa.size2()), 0);
        }
        EXPECT_EQ(std::memcmp(a.wm_ibr.data(), b.wm_ibr.data(), sizeof(int) * a.wm_ibr.size1() * a.wm_ibr.size2()), 0);
      }
      EXPECT_GT(a.wm_height(30, 4), 0.05f);  // waves reach the middle
      if (cs.channel) { EXPECT_EQ(a.wm_fref.size(), 116u); }
    }
}

}  // namespace
}  // namespace qel
