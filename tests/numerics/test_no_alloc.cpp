// The hot loops allocate nothing once their work space exists: every solver behind
// solve_matrix, the gradient evaluations with every limiter, the wet-operator refresh and
// the advection corrections of every scheme, on Cartesian, telescoping and triangle grids.
// The global allocation functions of this test program count while a check runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "numerics/advection.h"
#include "numerics/choices.h"
#include "numerics/advection_corr.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/limiters.h"
#include "numerics/solver.h"
#include "grad_grids.h"
#include "test_solver_support.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
// Gate for the tally. GoogleTest, the trace strings and the fixtures allocate freely, so
// allocations count only while this is true. Both variables are atomic because any thread may
// enter the allocation functions.
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

// Every plain (not over-aligned) form, so that each allocation is paired with its release.
namespace {
// Shared by the four forms of operator new below. It reports failure as null, which the throwing
// forms turn into std::bad_alloc and the nothrow forms hand straight to their caller.
void* counted_alloc(std::size_t n) noexcept {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which the callers would take for exhausted memory, so a request for
  // 0 bytes asks for 1.
  return std::malloc(n != 0 ? n : 1);
}
}  // namespace

// Replacements must stand at global scope, outside any namespace, to take effect for the whole
// program, library code included.
void* operator new(std::size_t n) {
  if (void* p = counted_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
// Memory comes from malloc, so every form of delete must end in free. The sized forms ignore the
// size, and releases are not counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace qel {
namespace {

/// Allocations made by f().
template <class F>
long allocations_of(F&& f) {
  // The tally is cleared before the gate opens, so the result covers this call alone. Calls must
  // not nest: an inner one would clear the outer tally and close its gate early.
  allocations = 0;
  counting = true;
  f();
  counting = false;
  return allocations.load();
}

// Without this check, the tests for zero allocations would also pass if the counting operators
// were never reached.
TEST(NoAllocation, CountingSeesAnAllocation) {
  EXPECT_GE(allocations_of([] { CellField<real> a(100); a[1] = 1.0f; }), 1);
}

// Covers 3 grids, 2 kinds of system and 9 solvers, 54 combinations, each with three equations and
// three counted calls per equation.
TEST(NoAllocation, SolveMatrixAfterTheFirstCall) {
  using namespace solvertest;
  struct GridCase {
    const char* name;
    TestGrid (*make)();
  };
  const GridCase grids[] = {{"cartesian", [] { return cartesian_grid(12, 9); }},
                            {"telescoping", [] { return telescoping_grid(4); }},
                            {"triangles", [] { return triangle_grid(6, 5); }}};
  const SolverType types[] = {SolverType::adi,      SolverType::gauss_seidel,
                              SolverType::gauss_seidel_sor, SolverType::bicgstab,
                              SolverType::gmres,    SolverType::hybrid,
                              SolverType::sip,      SolverType::iccg,
                              SolverType::iccgstab};
  for (const GridCase& gc : grids) {
    for (Kind kind : {Kind::symmetric, Kind::upwind}) {
      for (SolverType type : types) {
        SCOPED_TRACE(std::string(gc.name) + (kind == Kind::symmetric ? " symmetric " : " upwind ") +
                     std::string(choice_label(solver_types, type)));
        // Grid, system and solver record are new for each combination, so work space left by one
        // solver cannot hide an allocation by another.
        TestGrid t = gc.make();
        TestSystem sys = make_system(t, kind);
        QuietDiag qd;
        SolverRecord s;
        solver_default(s);
        s.solver_type = type;
        default_iters(s);
        const CellField<real> su0 = sys.su;
        // The three equations share one solver record, and each gets its own uncounted first call.
        for (int eq : {1, 2, 4}) {
          // The first call sizes the work space (and may replace a four-face solver).
          sys.su = su0;
          solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
          for (int call = 0; call < 3; ++call) {
            // The source term is restored before the gate opens, so the copy is not counted. phi
            // is not reset, so each call starts from the values the previous one left.
            sys.su = su0;
            EXPECT_EQ(allocations_of([&] {
                        solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp,
                                     sys.residual, sys.phi, eq);
                      }),
                      0)
                << "equation " << eq << " call " << call;
          }
        }
      }
    }
  }
}

// Fills the caller's grid; any value of which other than 0 or 1 gives triangles.
void make_grid(testgrid::TestGrid& t, int which) {
  if (which == 0) testgrid::cartesian(t, testgrid::edges(6, 10.0), testgrid::edges(5, 8.0, 0.0, 1.1));
  else if (which == 1) testgrid::telescoping(t);
  else testgrid::triangles(t, 5, 4, 10, 0.05);
}
const char* grid_name(int which) {
  return which == 0 ? "cartesian" : which == 1 ? "telescoping" : "triangles";
}

TEST(NoAllocation, GradientsLimitersAndRefresh) {
  const DerScheme schemes[] = {DerScheme::cbgg, DerScheme::cbggcr, DerScheme::cbwlsfs,
                               DerScheme::cbfd};
  for (int which = 0; which < 3; ++which) {
    for (DerScheme scheme : schemes) {
      if (scheme == DerScheme::cbfd && which != 0) continue;  // simple cells only
      // 0 selects no limiter and 1 to 8 the limiters, so the unlimited path is measured too.
      for (int lim = 0; lim <= 8; ++lim) {
        SCOPED_TRACE(std::string(grid_name(which)) + " " + std::string(der_scheme_name(scheme)) +
                     " " + std::string(slope_limiter_name(static_cast<SlopeLimiter>(lim))));
        testgrid::TestGrid t;
        make_grid(t, which);
        DerRecord der;
        der_default(der);
        der.deriv_scheme = scheme;
        der.slope_limiter = static_cast<SlopeLimiter>(lim);
        // If setup throws, FAIL prints the text gathered in t.out and leaves the whole test,
        // skipping the remaining combinations.
        try {
          der_init(der, t.inputs(), true);
        } catch (...) {
          FAIL() << t.out.str();
        }
        const int nt = t.g.ncells_total;
        const CellField<real> f = t.linear(0.3, -0.2, 1.0);
        CellField<real> u = t.linear(0.01, 0.02, 0.5), v = t.linear(-0.03, 0.01, 0.2);
        u[t.g.ncells / 2] += 0.4f;  // an extremum for the limiters to act on
        // Result fields get their storage here, before the gate opens.
        CellField<real> gx(nt, 0.0f), gy(nt, 0.0f), dux(nt, 0.0f), duy(nt, 0.0f), dvx(nt, 0.0f),
            dvy(nt, 0.0f);
        const GradInputs in = t.inputs();
        const int flip = t.g.ncells / 2 + 1;
        // der_init is the only preparation. Unlike the solver test there is no uncounted first
        // call, so even the first evaluation after setup must not allocate.
        EXPECT_EQ(allocations_of([&] {
                    for (const GradOperator* op : {&der.grad_op_full, &der.grad_op_wet}) {
                      der_grad_limited(der, t.g, *op, der.slope_limiter, f, gx, gy);
                      der_grad_vector(der, t.g, *op, der.slope_limiter, u, v, dux, duy, dvx, dvy);
                    }
                    der_limit_scalar(t.g, der, f, der.slope_limiter, gx, gy);
                    der_eval_dxdy(t.g, der.grad_op_wet, dux, duy, gx, gy);
                    t.iwet[flip] = 0;  // a cell dries and wets again: two rebuilds
                    der_refresh(der, in);
                    t.iwet[flip] = 1;
                    der_refresh(der, in);
                  }),
                  0);
        // Searched after the count has ended, because str() builds a new string. The text covers
        // der_init as well as both refreshes.
        EXPECT_EQ(t.out.str().find("WARNING"), std::string::npos) << t.out.str();
      }
    }
  }
}

TEST(NoAllocation, AdvectionCorrectionsOfEveryScheme) {
  for (int which = 0; which < 3; ++which) {
    testgrid::TestGrid t;
    make_grid(t, which);
    const GridRecord& g = t.g;
    const int nt = g.ncells_total;
    FaceField<real> flux(nt, g.nmaxfaces, 0.0f), acoef(nt, g.nmaxfaces, 0.0f);
    testgrid::uniform_flux(g, flux, acoef);
    const AdvCorrInputs in{g, flux, acoef, t.iwet, t.fintp};
    CellField<real> u = t.linear(0.01, 0.02, 0.5), v = t.linear(-0.03, 0.01, 0.2);
    u[g.ncells / 2] += 0.4f;
    // These constants are the slopes of the linear fields above: u rises by 0.01 along x and 0.02
    // along y, v by -0.03 and 0.01. The bump added to one cell of u is not reflected in them.
    const CellField<real> dux(nt, 0.01f), duy(nt, 0.02f), dvx(nt, -0.03f), dvy(nt, 0.01f);
    CellField<real> su(nt, 0.0f), sv(nt, 0.0f);
    for (int scheme = 0; scheme <= 18; ++scheme) {
      SCOPED_TRACE(std::string(grid_name(which)) + " scheme " + std::to_string(scheme));
      // Only the scalar form takes the skew flag, so the momentum form runs twice with the same
      // arguments. The very first call of each scheme is already counted.
      for (bool skew : {false, true}) {
        EXPECT_EQ(allocations_of([&] {
                    hoadv_momentum(in, static_cast<AdvectionScheme>(scheme), u, v, dux, duy, dvx, dvy, su, sv);
                    hoadv_scalar(in, static_cast<AdvectionScheme>(scheme), skew, u, dux, duy, su);
                  }),
                  0);
      }
    }
  }
}

}  // namespace
}  // namespace qel
