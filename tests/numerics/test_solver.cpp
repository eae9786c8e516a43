// Tests of the solver front end and of every solver against direct solutions on
// Cartesian, telescoping and triangle grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/choices.h"
#include "numerics/solver.h"
#include "numerics/solver_kernels.h"
#include "test_solver_support.h"

namespace qel {
namespace {

using namespace solvertest;

struct GridCase {
  const char* name;
  TestGrid (*make)();
  bool four_face;
};

TestGrid cart54() { return cartesian_grid(5, 4); }
TestGrid tele3() { return telescoping_grid(3); }
TestGrid tri43() { return triangle_grid(4, 3); }
TestGrid cart3020() { return cartesian_grid(30, 20); }
TestGrid tele10() { return telescoping_grid(10); }
TestGrid tri1210() { return triangle_grid(12, 10); }

const GridCase grid_cases[] = {
    {"cartesian 5x4", cart54, true},
    {"telescoping", tele3, false},
    {"triangles", tri43, false},
};
// Larger grids on which one call no longer solves the system.
const GridCase larger_grid_cases[] = {
    {"cartesian 30x20", cart3020, true},
    {"telescoping 10", tele10, false},
    {"triangles 12x10", tri1210, false},
};

const SolverType all_types[] = {
    SolverType::gauss_seidel, SolverType::gauss_seidel_sor, SolverType::bicgstab,
    SolverType::gmres,        SolverType::hybrid,           SolverType::sip,
    SolverType::iccg,         SolverType::iccgstab};

bool four_face_only(SolverType t) {
  return t == SolverType::sip || t == SolverType::iccg || t == SolverType::iccgstab;
}

// Each call reduces the residual by a fixed factor, so repeated calls must reach the
// direct solution; ghost values must survive every call.
TEST(SolveMatrix, ReachesDirectSolutionOnEveryGridWithEverySolver) {
  std::vector<GridCase> cases(std::begin(grid_cases), std::end(grid_cases));
  cases.insert(cases.end(), std::begin(larger_grid_cases), std::end(larger_grid_cases));
  for (const GridCase& gc : cases) {
    for (Kind kind : {Kind::symmetric, Kind::upwind}) {
      for (SolverType type : all_types) {
        if (four_face_only(type) && !gc.four_face) continue;
        const int eq = kind == Kind::symmetric ? 1 : 2;
        SCOPED_TRACE(std::string(gc.name) + (kind == Kind::symmetric ? " symmetric " : " upwind ") +
                     std::string(choice_label(solver_types, type)));
        TestGrid t = gc.make();
        // A pressure correction has almost no implicit source.
        TestSystem sys = make_system(t, kind, kind == Kind::symmetric ? 0.01f : 0.3f);
        const std::vector<double> x = direct_solve(t.g, sys);
        QuietDiag qd;
        SolverRecord s;
        solver_default(s);
        s.solver_type = type;
        solver_init(s, t.g, qd.d);
        ASSERT_EQ(s.solver_type, type);
        default_iters(s);
        s.solver_relax[eq] = 1.0f;  // the solver alone decides the progress per call
        const CellField<real> ghosts_before = sys.phi;
        const CellField<real> su0 = sys.su;
        double err = 1.0;
        int calls = 0;
        while (calls < 200 && err >= 1e-5) {
          sys.su = su0;  // the caller reassembles the source before each solve
          solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
          ++calls;
          ASSERT_EQ(s.solve_status, SolveStatus::go_on);
          err = rel_error(sys.phi, x);
        }
        EXPECT_LT(err, 1e-5) << "after " << calls << " calls";
        for (int i = t.g.ncells + 1; i <= t.g.ncells_total; ++i)
          ASSERT_EQ(sys.phi[i], ghosts_before[i]) << "ghost " << i;
        // One more call sees the solved state.
        sys.su = su0;
        solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
        EXPECT_LT(s.solver_rms[eq], 1e-4f);
      }
    }
  }
}

// U and V in one call: the same values, sums and counts as two calls in a row, bit for
// bit, over several outer iterations, whether the front ends share a pass (diagonal GMRES)
// or not (a named solver, debug mode).
TEST(SolveMatrix, PairOfSystemsMatchesTwoSolvesInARow) {
  struct Mode {
    const char* name;
    bool named;
    bool debug;
  };
  const Mode modes[] = {{"default", false, false}, {"named GMRES", true, false}, {"debug", false, true}};
  std::vector<GridCase> cases(std::begin(grid_cases), std::end(grid_cases));
  cases.insert(cases.end(), std::begin(larger_grid_cases), std::end(larger_grid_cases));
  for (const GridCase& gc : cases) {
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(gc.name) + " " + mode.name);
      TestGrid t = gc.make();
      const TestSystem u0 = make_system(t, Kind::upwind, 0.3f, 1.0f);
      TestSystem v0 = make_system(t, Kind::upwind, 0.3f, 1.0f);
      // V differs from U in its sink, start values and sources; the coefficients are shared.
      for (int i = 1; i <= t.g.ncells; ++i) {
        v0.sp[i] = 1.7f * u0.sp[i] - 0.01f * static_cast<real>(i % 3);
        v0.su[i] = -0.6f * u0.su[i] + 0.02f * static_cast<real>(i % 5);
        v0.phi[i] = 0.3f * static_cast<real>(i % 7);
      }
      struct Run {
        TestSystem u, v;
        SolverRecord s;
        QuietDiag qd;
      };
      auto make_run = [&](Run& r) {
        r.u = u0;
        r.v = v0;
        r.qd.d.debug_mode = mode.debug;
        solver_default(r.s);
        r.s.solver_named = mode.named;
        solver_init(r.s, t.g, r.qd.d);
        default_iters(r.s);
        solver_new_step(r.s);
      };
      Run seq, pair;
      make_run(seq);
      make_run(pair);
      for (int it = 0; it < 4; ++it) {
        SCOPED_TRACE(it);
        for (Run* r : {&seq, &pair}) {
          r->u.su = u0.su;
          r->v.su = v0.su;
        }
        solve_matrix(seq.s, t.g, u0.iwet, seq.qd.d, u0.acoef, seq.u.su, seq.u.sp, seq.u.residual, seq.u.phi, 2);
        solve_matrix(seq.s, t.g, u0.iwet, seq.qd.d, u0.acoef, seq.v.su, seq.v.sp, seq.v.residual, seq.v.phi, 3);
        const int failed = solve_matrix_pair(pair.s, t.g, u0.iwet, pair.qd.d, u0.acoef, pair.u.su, pair.u.sp,
                                             pair.u.residual, pair.u.phi, 2, pair.v.su, pair.v.sp,
                                             pair.v.residual, pair.v.phi, 3);
        EXPECT_EQ(failed, 0);
        EXPECT_EQ(pair.s.solve_status, seq.s.solve_status);
        for (int eq : {2, 3}) {
          EXPECT_EQ(pair.s.solver_rms[eq], seq.s.solver_rms[eq]) << eq;
          EXPECT_EQ(pair.s.eq_iter_total[eq], seq.s.eq_iter_total[eq]) << eq;
          EXPECT_EQ(pair.s.eq_krylov_total[eq], seq.s.eq_krylov_total[eq]) << eq;
        }
        for (int i = 1; i <= t.g.ncells_total; ++i) {
          ASSERT_EQ(pair.u.phi[i], seq.u.phi[i]) << "U cell " << i;
          ASSERT_EQ(pair.v.phi[i], seq.v.phi[i]) << "V cell " << i;
        }
        for (int i = 1; i <= t.g.ncells; ++i) {
          ASSERT_EQ(pair.u.su[i], seq.u.su[i]) << "U cell " << i;
          ASSERT_EQ(pair.v.su[i], seq.v.su[i]) << "V cell " << i;
          ASSERT_EQ(pair.u.residual[i], seq.u.residual[i]) << "U cell " << i;
          ASSERT_EQ(pair.v.residual[i], seq.v.residual[i]) << "V cell " << i;
          ASSERT_EQ(pair.s.ap[i], seq.s.ap[i]) << "V diagonal, cell " << i;
        }
      }
      // The solves made progress towards the direct solutions (the pair is not a no-op).
      const std::vector<double> xu = direct_solve(t.g, u0), xv = direct_solve(t.g, v0);
      EXPECT_LT(rel_error(pair.u.phi, xu), 0.5 * rel_error(u0.phi, xu));
      EXPECT_LT(rel_error(pair.v.phi, xv), 0.5 * rel_error(v0.phi, xv));
    }
  }
}

TEST(SolveMatrix, KeptFactorServesLaterSolvesUntilTheMatrixDrifts) {
  TestGrid t = cartesian_grid(5, 4);
  TestSystem sys = make_system(t, Kind::upwind);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_named = true;  // GMRES named on its card: ILUT for U and V as well
  solver_init(s, t.g, qd.d);
  default_iters(s);
  s.ilut_fill = 10;  // exact factors on this grid: a solve with its own factor takes one step
  s.ilut_droptol = 0.0f;
  const CellField<real> su0 = sys.su;
  auto solve = [&](int eq) {
    sys.su = su0;
    solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
  };
  // Before the first flow step every solve of a changed matrix factorises.
  solve(2);
  sys.sp[1] *= 1.00001f;
  solve(2);
  EXPECT_EQ(s.ilut_factor_total, 2);
  EXPECT_EQ(s.ilut_reuse_total, 0);

  solver_new_step(s);
  solve(2);  // the first solve of U and V factorises
  EXPECT_EQ(s.ilut_factor_total, 3);
  EXPECT_EQ(s.krylov_steps, 1);
  sys.sp[1] *= 1.00001f;
  solve(3);  // V and then U with a slightly changed matrix keep it
  solve(2);
  EXPECT_EQ(s.ilut_factor_total, 3);
  EXPECT_EQ(s.ilut_reuse_total, 2);
  solve(1);  // the pressure correction has a factor of its own
  EXPECT_EQ(s.ilut_factor_total, 4);
  solve(2);
  EXPECT_EQ(s.ilut_factor_total, 4);

  // A matrix far from the factored one: its solve needs clearly more steps (more than
  // 2 + 5/4 of the fresh one's), the next factorises.
  for (int i = 1; i <= t.g.ncells; ++i)
    for (int k = 1; k <= t.g.ncface[i]; ++k) sys.acoef(i, k) *= 1.0f + 30.0f * static_cast<real>((3 * i + k) % 4);
  solve(2);
  EXPECT_EQ(s.ilut_factor_total, 4);
  EXPECT_GT(s.krylov_steps, 3);
  solve(2);
  EXPECT_EQ(s.ilut_factor_total, 5);
  EXPECT_EQ(s.krylov_steps, 1);

  // The solves reach the solution of the system, whatever factor served them.
  sys.su = su0;
  const std::vector<double> x = direct_solve(t.g, sys);
  for (int call = 0; call < 40; ++call) solve(3);
  EXPECT_LT(rel_error(sys.phi, x), 1e-5);
}

TEST(SolveMatrix, KeptFactorWhoseSolveRanToItsLimitServesThatSolveOnly) {
  // A weak factor of a pressure-like system: a solve needs several GMRES cycles.
  TestGrid t = cartesian_grid(30, 30);
  TestSystem sys = make_system(t, Kind::symmetric, 0.1f);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  solver_init(s, t.g, qd.d);
  default_iters(s);
  s.ilut_fill = 2;
  const CellField<real> su0 = sys.su;
  const CellField<real> phi0 = sys.phi;
  auto solve = [&](int cycles) {
    sys.su = su0;
    sys.phi = phi0;
    s.solver_iters[1] = cycles;
    solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 1);
  };
  solver_new_step(s);
  solve(20);
  const int fresh = s.krylov_steps;
  ASSERT_GT(fresh, 3);
  ASSERT_LT(fresh, 60);
  EXPECT_EQ(s.ilut_factor_total, 1);
  // Solves stopped at one cycle: each measures nothing, so none may keep its factor.
  solve(1);
  EXPECT_EQ(s.ilut_factor_total, 1);  // the fresh factor above still serves
  EXPECT_EQ(s.krylov_steps, 3);
  solve(1);
  EXPECT_EQ(s.ilut_factor_total, 1);
  s.ilut_kept[0].stale = true;  // as when the matrix drifts
  solve(1);
  EXPECT_EQ(s.ilut_factor_total, 2);
  solve(1);
  EXPECT_EQ(s.ilut_factor_total, 3);
  // A solve given room again factorises once more and then keeps that factor.
  solve(20);
  EXPECT_EQ(s.ilut_factor_total, 4);
  EXPECT_EQ(s.krylov_steps, fresh);
  solve(20);
  EXPECT_EQ(s.ilut_factor_total, 4);
  EXPECT_EQ(s.krylov_steps, fresh);
}

TEST(SolveMatrix, RelaxationOneLeavesSourceAndGivesPlainDiagonal) {
  TestGrid t = cartesian_grid(5, 4);
  TestSystem sys = make_system(t, Kind::upwind);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_type = SolverType::adi;  // front end only: phi stays as it is
  s.solver_relax[3] = 1.0f;
  const CellField<real> su0 = sys.su;
  solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 3);
  for (int i = 1; i <= t.g.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sys.su[i], su0[i]);
    real asum = 0.0f;
    for (int k = 1; k <= 4; ++k) asum += sys.acoef(i, k);
    EXPECT_EQ(s.ap[i], asum - sys.sp[i]);
  }
}

TEST(SolveMatrix, UnderRelaxationOfSolvedStateGivesZeroResidualAndKeepsIt) {
  for (SolverType type : all_types) {
    SCOPED_TRACE(std::string(choice_label(solver_types, type)));
    TestGrid t = cartesian_grid(5, 4);
    TestSystem sys = make_system(t, Kind::upwind);
    const std::vector<double> x = direct_solve(t.g, sys);
    for (int i = 1; i <= t.g.ncells; ++i) sys.phi[i] = static_cast<real>(x[static_cast<std::size_t>(i - 1)]);
    const CellField<real> phi0 = sys.phi;
    QuietDiag qd;
    SolverRecord s;
    solver_default(s);
    s.solver_type = type;
    default_iters(s);
    ASSERT_EQ(s.solver_relax[2], 0.8f);
    const CellField<real> su0 = sys.su;
    solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 2);
    for (int i = 1; i <= t.g.ncells; ++i) {
      SCOPED_TRACE(i);
      real asum = 0.0f;
      for (int k = 1; k <= 4; ++k) asum += sys.acoef(i, k);
      const real ap = (asum - sys.sp[i]) * (1.0f / 0.8f);
      EXPECT_FLOAT_EQ(s.ap[i], ap);
      EXPECT_NEAR(sys.su[i], su0[i] + 0.2f * phi0[i] * ap, 1e-4f * std::fabs(sys.su[i]) + 1e-5f);
      EXPECT_NEAR(sys.residual[i], 0.0f, 2e-6f);
      EXPECT_NEAR(sys.phi[i], phi0[i], 2e-5f * std::fabs(phi0[i]));
    }
    EXPECT_LT(s.solver_rms[2], 2e-6f);
  }
}

TEST(SolveMatrix, ResidualIsNormalisedAndDryCellsCountAsZero) {
  TestGrid t = triangle_grid(4, 3);
  TestSystem sys = make_system(t, Kind::symmetric);
  const int n = t.g.ncells;
  sys.iwet[3] = 0;
  sys.iwet[10] = 0;
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_type = SolverType::adi;
  s.solver_relax[1] = 0.5f;
  const CellField<real> su0 = sys.su;
  solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 1);
  double sumsq = 0.0;
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    double asum = 0.0, nbsum = 0.0;
    for (int k = 1; k <= t.g.ncface[i]; ++k) {
      asum += sys.acoef(i, k);
      nbsum += static_cast<double>(sys.acoef(i, k)) * sys.phi[t.g.cell2cell(i, k)];
    }
    const double ap = (asum - sys.sp[i]) / 0.5;
    // Unrelaxed residual over the relaxed diagonal (phi is 0 on active cells here).
    const double expect = sys.iwet[i] ? (su0[i] + nbsum) / ap : 0.0;
    EXPECT_NEAR(sys.residual[i], expect, 1e-5 * (std::fabs(expect) + 1.0));
    sumsq += expect * expect;
  }
  EXPECT_EQ(sys.residual[3], 0.0f);
  EXPECT_EQ(sys.residual[10], 0.0f);
  // The RMS divides by every active cell, dry ones included.
  EXPECT_NEAR(s.solver_rms[1], std::sqrt(sumsq / n), 1e-5 * std::sqrt(sumsq / n));
}

TEST(SolveMatrix, AdiLeavesFieldAndReportsGoOn) {
  TestGrid t = cartesian_grid(5, 4);
  TestSystem sys = make_system(t, Kind::symmetric);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_type = SolverType::adi;
  s.solve_status = SolveStatus::failed;
  const CellField<real> phi0 = sys.phi;
  solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 2);
  for (int i = 1; i <= t.g.ncells_total; ++i) EXPECT_EQ(sys.phi[i], phi0[i]);
  EXPECT_EQ(s.solve_status, SolveStatus::go_on);
  EXPECT_GT(s.solver_rms[2], 0.0f);
}

TEST(SolveMatrix, ConstantFieldWithoutSourceIsKeptByEverySolver) {
  // With sp = 0, su = 0 and ghosts at 1, phi = 1 solves the system exactly.
  for (const GridCase& gc : grid_cases) {
    for (SolverType type : all_types) {
      if (four_face_only(type) && !gc.four_face) continue;
      SCOPED_TRACE(std::string(gc.name) + " " + std::string(choice_label(solver_types, type)));
      TestGrid t = gc.make();
      TestSystem sys = make_system(t, Kind::upwind);
      sys.phi.fill(1.0f);
      sys.su.fill(0.0f);
      sys.sp.fill(0.0f);
      QuietDiag qd;
      SolverRecord s;
      solver_default(s);
      s.solver_type = type;
      s.solver_relax[2] = 1.0f;
      default_iters(s);
      solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 2);
      EXPECT_EQ(s.solver_rms[2], 0.0f);
      EXPECT_EQ(s.solve_status, SolveStatus::go_on);
      for (int i = 1; i <= t.g.ncells_total; ++i) EXPECT_NEAR(sys.phi[i], 1.0f, 1e-6f) << i;
    }
  }
}

TEST(SolveMatrix, BadEquationNumberOrArraysStopWithMessage) {
  TestGrid t = cartesian_grid(3, 3);
  TestSystem sys = make_system(t, Kind::symmetric);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  EXPECT_THROW(solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual,
                            sys.phi, 6),
               RunStop);
  EXPECT_NE(qd.out.str().find("ERROR: Linear solver called for equation 6"), std::string::npos);
  CellField<real> short_phi(t.g.ncells);
  EXPECT_THROW(solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual,
                            short_phi, 1),
               RunStop);
  EXPECT_NE(qd.out.str().find("do not match the grid"), std::string::npos);
}

TEST(SolveMatrix, BrokenConnectivityStopsWithMessage) {
  TestGrid t = cartesian_grid(3, 3);
  TestSystem sys = make_system(t, Kind::symmetric);
  t.g.cell2cell(5, 2) = 0;
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  EXPECT_THROW(solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual,
                            sys.phi, 1),
               RunStop);
  EXPECT_NE(qd.out.str().find("invalid neighbour of cell 5 across face 2"), std::string::npos);
}

TEST(SolveMatrix, DebugModeReportsFirstNanCellOnce) {
  TestGrid t = cartesian_grid(5, 4);
  TestSystem sys = make_system(t, Kind::symmetric);
  // Cells 7 and 12 have no coefficients at all: 0/0 in the sweep.
  for (int c : {7, 12}) {
    for (int k = 1; k <= 4; ++k) sys.acoef(c, k) = 0.0f;
    sys.sp[c] = 0.0f;
    sys.su[c] = 0.0f;
  }
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug);
    TestSystem run = sys;
    QuietDiag qd;
    qd.d.debug_mode = debug;
    SolverRecord s;
    solver_default(s);
    s.solver_type = SolverType::gauss_seidel;
    default_iters(s);
    s.solver_iters[1] = 1;  // one sweep: the NaN spreads only to higher cells
    solve_matrix(s, t.g, run.iwet, qd.d, run.acoef, run.su, run.sp, run.residual, run.phi, 1);
    ASSERT_TRUE(std::isnan(run.phi[7]));
    ASSERT_TRUE(std::isnan(run.phi[12]));
    if (debug) {
      EXPECT_EQ(qd.out.str(), "isnan(phi(i))\n");
      EXPECT_EQ(s.nan_cell, 7);
      EXPECT_EQ(s.solve_status, SolveStatus::failed);
    } else {
      EXPECT_EQ(qd.out.str(), "");
      EXPECT_EQ(s.nan_cell, 0);
      EXPECT_EQ(s.solve_status, SolveStatus::go_on);
    }
  }
}

// ---- module set-up ----------------------------------------------------------------------

TEST(SolverSetup, DefaultsAndNames) {
  SolverRecord s;
  s.solver_type = SolverType::sip;
  s.ilut_fill = 3;
  s.solve_status = SolveStatus::failed;
  solver_default(s);
  EXPECT_EQ(s.solver_type, SolverType::gmres);
  EXPECT_EQ(s.ilut_fill, 8);
  EXPECT_EQ(s.ilut_droptol, 0.001f);
  EXPECT_EQ(s.ilut_permtol, 0.5f);
  EXPECT_EQ(s.solve_status, SolveStatus::go_on);
  EXPECT_EQ(s.sor_const, 1.8f);
  const real relax[5] = {1.0f, 0.8f, 0.8f, 0.8f, 0.8f};
  for (int e = 1; e <= 5; ++e) EXPECT_EQ(s.solver_relax[e], relax[e - 1]);
  const char* names[9] = {"ADI", "GAUSS-SEIDEL", "GAUSS-SEIDEL-SOR", "BICGSTAB", "GMRES",
                          "HYBRID", "SIP", "ICCG", "ICCGSTAB"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(choice_label(solver_types, static_cast<SolverType>(i)), names[i]);
    EXPECT_EQ(solver_find_name(names[i]), i);
  }
  EXPECT_EQ(solver_find_name("gmres"), -1);
  EXPECT_EQ(solver_find_name("PCG"), -1);
}

TEST(SolverSetup, InitSetsFillForKrylovSolvers) {
  TestGrid t = cartesian_grid(3, 3);
  const struct {
    SolverType type;
    int fill;
  } cases[] = {{SolverType::gmres, 8}, {SolverType::bicgstab, 35}, {SolverType::hybrid, 35},
               {SolverType::gauss_seidel, 8}, {SolverType::sip, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    QuietDiag qd;
    SolverRecord s;
    solver_default(s);
    s.solver_type = c.type;
    solver_init(s, t.g, qd.d);
    EXPECT_EQ(s.ilut_fill, c.fill);
    EXPECT_EQ(s.solver_type, c.type);
    EXPECT_EQ(qd.out.str(), "");
    EXPECT_FALSE(s.csr_ready);  // storage waits for the first solve
  }
}

// Without MATRIX_SOLVER the default GMRES preconditions U and V by their diagonal; a named
// solver keeps its own preconditioner for every equation.
TEST(SolverSetup, DefaultFlowSolvesAreLighterUnlessASolverIsNamed) {
  TestGrid t = cartesian_grid(3, 3);
  const struct {
    SolverType type;
    bool named;
    bool light;
  } cases[] = {{SolverType::gmres, false, true},
               {SolverType::gmres, true, false},
               {SolverType::bicgstab, true, false},
               {SolverType::sip, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(choice_label(solver_types, c.type)) + (c.named ? " named" : ""));
    QuietDiag qd;
    SolverRecord s;
    solver_default(s);
    s.solver_type = c.type;
    s.solver_named = c.named;
    solver_init(s, t.g, qd.d);
    for (int e = 1; e <= solver_neq; ++e) {
      SCOPED_TRACE(e);
      EXPECT_EQ(s.diag_precond[e], c.light && (e == 2 || e == 3) ? 1 : 0);
    }
  }
  // solver_default forgets a name given before.
  SolverRecord s;
  s.solver_named = true;
  solver_default(s);
  EXPECT_FALSE(s.solver_named);
}

// A diagonally preconditioned GMRES solve of a momentum system keeps no factor, and repeated
// solves reach the solution the ILUT solves reach.
TEST(SolveMatrix, DiagonalPreconditionedGmresReachesTheIlutAnswer) {
  for (const GridCase& gc : larger_grid_cases) {
    SCOPED_TRACE(gc.name);
    TestGrid t = gc.make();
    std::vector<CellField<real>> answers;
    for (bool named : {false, true}) {
      TestSystem sys = make_system(t, Kind::upwind, 0.3f);
      QuietDiag qd;
      SolverRecord s;
      solver_default(s);
      s.solver_named = named;
      solver_init(s, t.g, qd.d);
      default_iters(s);
      solver_new_step(s);
      const CellField<real> su0 = sys.su;
      for (int call = 0; call < 60; ++call) {
        sys.su = su0;
        solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 2);
        ASSERT_EQ(s.solve_status, SolveStatus::go_on);
      }
      if (named)
        EXPECT_GE(s.ilut_factor_total, 1);
      else
        EXPECT_EQ(s.ilut_factor_total, 0);
      EXPECT_EQ(s.eq_solve_total[2], 60);
      EXPECT_GE(s.eq_krylov_total[2], s.eq_iter_total[2]);
      answers.push_back(sys.phi);
    }
    for (int i = 1; i <= t.g.ncells; ++i) EXPECT_NEAR(answers[0][i], answers[1][i], 1e-5f * (1.0f + std::fabs(answers[1][i])));
  }
}

TEST(SolverSetup, AdiStopsTheRunNamingIt) {
  TestGrid t = cartesian_grid(3, 3);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_type = SolverType::adi;
  EXPECT_THROW(solver_init(s, t.g, qd.d), RunStop);
  EXPECT_NE(qd.out.str().find("ERROR: Matrix solver not available: ADI"), std::string::npos);
}

TEST(SolverSetup, FourFaceSolversAreReplacedOffCartesianGrids) {
  for (const GridCase& gc : grid_cases) {
    for (SolverType type : {SolverType::sip, SolverType::iccg, SolverType::iccgstab}) {
      const std::string name(choice_label(solver_types, type));
      SCOPED_TRACE(std::string(gc.name) + " " + name);
      TestGrid t = gc.make();
      EXPECT_EQ(solver_grid_is_four_face(t.g), gc.four_face);
      // At set-up ...
      {
        QuietDiag qd;
        SolverRecord s;
        solver_default(s);
        s.solver_type = type;
        solver_init(s, t.g, qd.d);
        if (gc.four_face) {
          EXPECT_EQ(s.solver_type, type);
          EXPECT_EQ(qd.out.str(), "");
        } else {
          EXPECT_EQ(s.solver_type, SolverType::gmres);
          EXPECT_NE(qd.out.str().find("WARNING: Matrix solver " + name +
                                      " needs a Cartesian grid of simple cells"),
                    std::string::npos);
        }
      }
      // ... and when a solve meets the type without the set-up.
      if (!gc.four_face) {
        TestSystem sys = make_system(t, Kind::symmetric);
        QuietDiag qd;
        SolverRecord s;
        solver_default(s);
        s.solver_type = type;
        default_iters(s);
        solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 1);
        EXPECT_EQ(s.solver_type, SolverType::gmres);
        EXPECT_NE(qd.out.str().find("WARNING: Matrix solver " + name), std::string::npos);
        EXPECT_GT(s.iters_done, 0);
      }
    }
  }
}

TEST(SolverSetup, CartesianNumberingOutOfOrderIsNotFourFace) {
  TestGrid t = cartesian_grid(4, 3);
  EXPECT_TRUE(solver_grid_is_four_face(t.g));
  // Swap faces 1 and 3 of one cell: the north neighbour now sits on face 3.
  std::swap(t.g.cell2cell(6, 1), t.g.cell2cell(6, 3));
  EXPECT_FALSE(solver_grid_is_four_face(t.g));
}

TEST(SolverSetup, KrylovStorageFollowsTheSolverInForceAtTheFirstSolve) {
  // The hydrodynamic set-up may turn SIP into GMRES after solver_init ran.
  TestGrid t = cartesian_grid(5, 4);
  TestSystem sys = make_system(t, Kind::symmetric);
  const std::vector<double> x = direct_solve(t.g, sys);
  QuietDiag qd;
  SolverRecord s;
  solver_default(s);
  s.solver_type = SolverType::sip;
  solver_init(s, t.g, qd.d);
  EXPECT_FALSE(s.csr_ready);
  s.solver_type = SolverType::gmres;
  default_iters(s);
  solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, 1);
  EXPECT_TRUE(s.csr_ready);
  EXPECT_LT(rel_error(sys.phi, x), 1e-2);
}

// ---- dispatch rules ----------------------------------------------------------------------

// Sets phi = exact + delta in one cell so that the incoming RMS of equation eq is `rms`.
void set_incoming_rms(const TestGrid& t, TestSystem& sys, SolverRecord& s, int eq, real rms) {
  const std::vector<double> x = direct_solve(t.g, sys);
  for (int i = 1; i <= t.g.ncells; ++i) sys.phi[i] = static_cast<real>(x[static_cast<std::size_t>(i - 1)]);
  const SolverType keep = s.solver_type;
  s.solver_type = SolverType::adi;
  TestSystem probe = sys;
  probe.phi[8] += 1.0f;
  QuietDiag qd;
  solve_matrix(s, t.g, probe.iwet, qd.d, probe.acoef, probe.su, probe.sp, probe.residual,
               probe.phi, eq);
  const real unit = s.solver_rms[eq];
  sys.phi[8] += rms / unit;
  s.solver_type = keep;
}

TEST(SolverDispatch, HybridChoosesByPressureResidualAndRestoresCounts) {
  const struct {
    int eq;
    real rms;
    int iters_done;  // what ran: BiCGSTAB stops early, the sweeps run their full count
    bool bicgstab;
  } cases[] = {
      {1, 2e-4f, 0, true},  // above 1e-4: BiCGSTAB with the configured count
      {1, 5e-5f, 80, false},  // small: SOR with 4 x 20 sweeps
      {2, 0.3f, 20, false},   // U: Gauss-Seidel with 4 x 5
      {4, 0.3f, 15, false},   // sediment: 3 x the U count (5), not 3 x its own (3)
      {5, 0.3f, 15, false},   // salinity: 3 x the V count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("eq " + std::to_string(c.eq) + " rms " + std::to_string(c.rms));
    TestGrid t = cartesian_grid(5, 4);
    TestSystem sys = make_system(t, c.eq == 1 ? Kind::symmetric : Kind::upwind);
    QuietDiag qd;
    SolverRecord s;
    solver_default(s);
    s.solver_type = SolverType::hybrid;
    solver_init(s, t.g, qd.d);
    default_iters(s);  // 20, 5, 5, 3, 3
    for (int e = 1; e <= 5; ++e) s.solver_relax[e] = 1.0f;
    set_incoming_rms(t, sys, s, c.eq, c.rms);
    solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, c.eq);
    EXPECT_NEAR(s.solver_rms[c.eq], c.rms, 1e-3f * c.rms);
    if (c.bicgstab) {
      EXPECT_GE(s.iters_done, 1);
      EXPECT_LE(s.iters_done, 20);
      EXPECT_EQ(s.solver_iters[4], 3);  // no sweep set-up ran
    } else {
      EXPECT_EQ(s.iters_done, c.iters_done);
      // Only entries 1..3 are restored; 4 and 5 keep the scaled counts.
      EXPECT_EQ(s.solver_iters[4], 15);
      EXPECT_EQ(s.solver_iters[5], 15);
    }
    for (int e = 1; e <= 3; ++e) EXPECT_EQ(s.solver_iters[e], s.solver_iters_base[e]);
  }
}

TEST(SolverDispatch, GaussSeidelSorUsesSymmetricSorOnlyForSmallPressureResidual) {
  // The symmetric SOR and symmetric Gauss-Seidel results differ, so compare against
  // direct calls of each on the same relaxed system.
  const struct {
    int eq;
    real rms;
    bool ssor;
  } cases[] = {{1, 5e-4f, true}, {1, 2e-3f, false}, {2, 5e-4f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("eq " + std::to_string(c.eq) + " rms " + std::to_string(c.rms));
    TestGrid t = cartesian_grid(5, 4);
    TestSystem sys = make_system(t, Kind::symmetric);
    QuietDiag qd;
    SolverRecord s;
    solver_default(s);
    s.solver_type = SolverType::gauss_seidel_sor;
    default_iters(s);
    for (int e = 1; e <= 5; ++e) s.solver_relax[e] = 1.0f;
    set_incoming_rms(t, sys, s, c.eq, c.rms);
    TestSystem ref = sys;
    solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, c.eq);
    const int lim = s.solver_iters[c.eq];
    if (c.ssor)
      solve_ssor(t.g, lim, s.sor_const, ref.acoef, s.ap, ref.su, ref.phi);
    else
      solve_sgs(t.g, lim, ref.acoef, s.ap, ref.su, ref.phi);
    for (int i = 1; i <= t.g.ncells; ++i) ASSERT_EQ(sys.phi[i], ref.phi[i]) << i;
  }
}

TEST(SolverDispatch, IccgSolvesOnlyThePressureCorrection) {
  // ICCG for equation 2 runs SIP: the same result as a direct SIP call.
  for (SolverType type : {SolverType::iccg, SolverType::iccgstab}) {
    for (int eq : {1, 2}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(type)) + " eq " + std::to_string(eq));
      TestGrid t = cartesian_grid(5, 4);
      TestSystem sys = make_system(t, Kind::upwind);
      QuietDiag qd;
      SolverRecord s, r;
      solver_default(s);
      solver_default(r);
      s.solver_type = type;
      r.solver_type = type;
      default_iters(s);
      s.solver_relax[eq] = 1.0f;
      TestSystem ref = sys;
      solve_matrix(s, t.g, sys.iwet, qd.d, sys.acoef, sys.su, sys.sp, sys.residual, sys.phi, eq);
      // Reference: the expected solver on the same diagonal.
      r.work = s.work;
      const int lim = s.solver_iters[eq];
      if (eq == 1)
        solve_iccg(r, t.g, lim, ref.acoef, s.ap, ref.su, ref.phi);
      else if (type == SolverType::iccg)
        solve_sip(r, t.g, lim, ref.acoef, s.ap, ref.su, ref.phi);
      else
        solve_iccgstab(r, t.g, lim, ref.acoef, s.ap, ref.su, ref.phi);
      for (int i = 1; i <= t.g.ncells; ++i) ASSERT_EQ(sys.phi[i], ref.phi[i]) << i;
    }
  }
}

}  // namespace
}  // namespace qel
