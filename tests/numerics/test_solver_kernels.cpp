// Tests of the individual solvers: sweep counts, stop and failure rules of SIP, ICCG and
// ICCGSTAB, the ILUT factors and their storage, GMRES and BiCGSTAB stopping.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "numerics/solver.h"
#include "numerics/solver_kernels.h"
#include "test_solver_support.h"

namespace qel {
namespace {

using namespace solvertest;

// A system with its unrelaxed diagonal and the solver work space ready for direct calls.
struct Fixture {
  TestGrid t;
  TestSystem sys;
  SolverRecord s;
  CellField<real> ap;

  Fixture(TestGrid grid, Kind kind, real sink = 0.3f, real flow = 1.0f)
      : t(std::move(grid)), sys(make_system(t, kind, sink, flow)) {
    solver_default(s);
    for (auto& w : s.work) w.assign(t.g.ncells_total, 0.0f);
    csr_build_pattern(s, t.g);
    compute_ap();
  }
  void compute_ap() {
    ap.assign(t.g.ncells, 0.0f);
    for (int i = 1; i <= t.g.ncells; ++i) {
      real asum = 0.0f;
      for (int k = 1; k <= t.g.ncface[i]; ++k) asum += sys.acoef(i, k);
      ap[i] = asum - sys.sp[i];
    }
  }
  // The exact solution in the active cells (su then holds A x up to round-off).
  void set_solved() {
    const std::vector<double> x = direct_solve(t.g, sys);
    for (int i = 1; i <= t.g.ncells; ++i) sys.phi[i] = static_cast<real>(x[static_cast<std::size_t>(i - 1)]);
  }
  // A system solved exactly in single precision: phi = 1 everywhere, no sources.
  void set_constant() {
    sys.phi.fill(1.0f);
    sys.su.fill(0.0f);
    sys.sp.fill(0.0f);
    compute_ap();
  }
};

// ---- relaxation sweeps -------------------------------------------------------------------

TEST(SymmetricSweeps, OddLimitLosesItsLastHalfSweep) {
  Fixture f(cartesian_grid(5, 4), Kind::upwind);
  auto run = [&](int lim, bool sor) {
    CellField<real> phi = f.sys.phi;
    const int done = sor ? solve_ssor(f.t.g, lim, 1.8f, f.sys.acoef, f.ap, f.sys.su, phi)
                         : solve_sgs(f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, phi);
    EXPECT_EQ(done, lim / 2);
    return phi;
  };
  for (bool sor : {false, true}) {
    SCOPED_TRACE(sor ? "ssor" : "sgs");
    const CellField<real> p1 = run(1, sor), p4 = run(4, sor), p5 = run(5, sor), p6 = run(6, sor);
    for (int i = 1; i <= f.t.g.ncells_total; ++i) {
      EXPECT_EQ(p1[i], f.sys.phi[i]) << i;  // a limit of 1 does nothing
      EXPECT_EQ(p5[i], p4[i]) << i;         // 5 = 2 forward + 2 backward sweeps
    }
    bool differs = false;
    for (int i = 1; i <= f.t.g.ncells; ++i) differs = differs || p6[i] != p4[i];
    EXPECT_TRUE(differs);
  }
}

TEST(SymmetricSweeps, ForwardThenBackwardOrder) {
  // One symmetric pair equals a forward Gauss-Seidel sweep followed by a backward one.
  Fixture f(triangle_grid(4, 3), Kind::upwind);
  CellField<real> a = f.sys.phi, b = f.sys.phi;
  solve_sgs(f.t.g, 2, f.sys.acoef, f.ap, f.sys.su, a);
  solve_gs(f.t.g, 1, f.sys.acoef, f.ap, f.sys.su, b);
  for (int i = f.t.g.ncells; i >= 1; --i) {
    real sum = 0.0f;
    for (int k = 1; k <= f.t.g.ncface[i]; ++k) sum += f.sys.acoef(i, k) * b[f.t.g.cell2cell(i, k)];
    b[i] = (sum + f.sys.su[i]) / f.ap[i];
  }
  for (int i = 1; i <= f.t.g.ncells; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(Sweeps, NoActiveCellsOrNoLimitChangeNothing) {
  Fixture f(cartesian_grid(3, 3), Kind::symmetric);
  CellField<real> phi = f.sys.phi;
  EXPECT_EQ(solve_gs(f.t.g, 0, f.sys.acoef, f.ap, f.sys.su, phi), 0);
  EXPECT_EQ(solve_sor(f.t.g, -3, 1.5f, f.sys.acoef, f.ap, f.sys.su, phi), 0);
  for (int i = 1; i <= f.t.g.ncells_total; ++i) EXPECT_EQ(phi[i], f.sys.phi[i]);
}

// ---- SIP, ICCG, ICCGSTAB -------------------------------------------------------------------

TEST(FourFaceSolvers, ConvergenceCountsOnlyAfterHalfTheLimit) {
  const struct {
    const char* name;
    int lim;
    int expect;
    bool exact;  // start from the exact state (ratio 0 at once) or from zero
  } cases[] = {{"SIP", 10, 6, true},  {"SIP", 7, 4, true},   {"SIP", 1, 1, true},
               {"ICCG", 10, 6, true}, {"ICCG", 31, 16, true}, {"SIP", 40, 21, false},
               {"ICCG", 40, 21, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.lim) +
                 (c.exact ? " exact state" : " from zero"));
    Fixture f(cartesian_grid(5, 4), Kind::symmetric);
    if (c.exact) f.set_constant();
    const CellField<real> phi0 = f.sys.phi;
    const int done = std::string(c.name) == "SIP"
                         ? solve_sip(f.s, f.t.g, c.lim, f.sys.acoef, f.ap, f.sys.su, f.sys.phi)
                         : solve_iccg(f.s, f.t.g, c.lim, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
    EXPECT_EQ(done, c.expect);
    EXPECT_EQ(f.s.solve_status, SolveStatus::go_on);
    if (c.exact) {
      for (int i = 1; i <= f.t.g.ncells_total; ++i) EXPECT_EQ(f.sys.phi[i], phi0[i]) << i;
    }
  }
}

TEST(FourFaceSolvers, IccgstabStopsAsSoonAsConverged) {
  Fixture f(cartesian_grid(5, 4), Kind::upwind);
  const std::vector<double> x = direct_solve(f.t.g, f.sys);
  const int done = solve_iccgstab(f.s, f.t.g, 30, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  EXPECT_LT(done, 15);
  EXPECT_LT(rel_error(f.sys.phi, x), 1e-2);
  EXPECT_EQ(f.s.solve_status, SolveStatus::go_on);
}

TEST(FourFaceSolvers, IccgstabStaysFiniteOnStronglyUpwindSystem) {
  // Convection far above diffusion: squared own coefficients in the factor diagonal
  // would give zero and negative pivots here; the coefficients back towards the cell
  // keep them positive.
  for (real flow : {1.0f, 4.0f, 20.0f}) {
    SCOPED_TRACE(flow);
    Fixture f(cartesian_grid(40, 30), Kind::upwind, 0.3f, flow);
    for (int i = 1; i <= f.t.g.ncells; ++i)
      for (int k = 1; k <= 4; ++k) f.sys.acoef(i, k) -= 0.95f;  // diffusion 0.05 + upwind part
    // Re-derive the source for the manufactured solution.
    for (int i = 1; i <= f.t.g.ncells; ++i) {
      real asum = 0.0f, nbsum = 0.0f;
      for (int k = 1; k <= 4; ++k) {
        asum += f.sys.acoef(i, k);
        nbsum += f.sys.acoef(i, k) * f.sys.exact[f.t.g.cell2cell(i, k)];
      }
      f.sys.su[i] = (asum - f.sys.sp[i]) * f.sys.exact[i] - nbsum;
    }
    f.compute_ap();
    const std::vector<double> x = direct_solve(f.t.g, f.sys);
    solve_iccgstab(f.s, f.t.g, 30, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
    for (int i = 1; i <= f.t.g.ncells; ++i) ASSERT_TRUE(std::isfinite(f.sys.phi[i])) << i;
    EXPECT_LT(rel_error(f.sys.phi, x), 1e-3);
  }
}

TEST(FourFaceSolvers, SipAndIccgReportDivergenceOnIndefiniteSystem) {
  // Every other cell has a source that turns its diagonal negative.
  for (const char* name : {"SIP", "ICCG"}) {
    SCOPED_TRACE(name);
    Fixture f(cartesian_grid(5, 4), Kind::symmetric);
    for (int i = 1; i <= f.t.g.ncells; i += 2) f.sys.sp[i] = 4.0f;
    f.compute_ap();
    const int lim = 30;
    const int done = std::string(name) == "SIP"
                         ? solve_sip(f.s, f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, f.sys.phi)
                         : solve_iccg(f.s, f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
    EXPECT_EQ(f.s.solve_status, SolveStatus::failed);
    EXPECT_LT(done, lim);
  }
}

TEST(FourFaceSolvers, SipAndIccgReportAResidualThatIsNotANumber) {
  // A NaN or infinite source makes the residual ratio NaN: that is divergence, reported at
  // once, not a run to the limit that ends with status 1.
  const real bad[] = {std::numeric_limits<real>::quiet_NaN(), std::numeric_limits<real>::infinity()};
  for (const char* name : {"SIP", "ICCG"}) {
    for (real v : bad) {
      SCOPED_TRACE(std::string(name) + " source " + std::to_string(v));
      Fixture f(cartesian_grid(5, 4), Kind::symmetric);
      f.sys.su[7] = v;
      const int done = std::string(name) == "SIP"
                           ? solve_sip(f.s, f.t.g, 30, f.sys.acoef, f.ap, f.sys.su, f.sys.phi)
                           : solve_iccg(f.s, f.t.g, 30, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
      EXPECT_EQ(f.s.solve_status, SolveStatus::failed);
      EXPECT_EQ(done, 1);
    }
  }
}

TEST(FourFaceSolvers, GhostEntriesOfWorkAndFieldStayUntouched) {
  Fixture f(cartesian_grid(6, 5), Kind::upwind);
  const CellField<real> phi0 = f.sys.phi;
  solve_sip(f.s, f.t.g, 8, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  solve_iccg(f.s, f.t.g, 8, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  solve_iccgstab(f.s, f.t.g, 8, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  solve_gmres(f.s, f.t.g, 3, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  solve_bicgstab_ilut(f.s, f.t.g, 3, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  for (int i = f.t.g.ncells + 1; i <= f.t.g.ncells_total; ++i) {
    EXPECT_EQ(f.sys.phi[i], phi0[i]) << i;
    for (const auto& w : f.s.work) ASSERT_EQ(w[i], 0.0f) << i;
  }
}

// ---- partial sort -----------------------------------------------------------------------------

TEST(PartialSortAbs, KeepsLargestMagnitudesFirstWithTheirIndices) {
  const std::vector<real> base = {0.5f, -3.0f, 2.0f, -0.1f, 7.0f, 1.0f, -2.5f, 0.0f};
  for (int keep = -1; keep <= 9; ++keep) {
    SCOPED_TRACE(keep);
    std::vector<real> v = base;
    std::vector<int> idx(v.size());
    std::iota(idx.begin(), idx.end(), 1);
    const int n = static_cast<int>(v.size());
    partial_sort_abs(v.data(), idx.data(), n, keep);
    if (keep < 1 || keep > n) {
      EXPECT_EQ(v, base);
      continue;
    }
    for (int j = 0; j < n; ++j) EXPECT_EQ(v[static_cast<std::size_t>(j)], base[static_cast<std::size_t>(idx[static_cast<std::size_t>(j)] - 1)]);
    std::vector<real> mags(base.size());
    std::transform(base.begin(), base.end(), mags.begin(), [](real x) { return std::fabs(x); });
    std::sort(mags.rbegin(), mags.rend());
    std::vector<real> front(static_cast<std::size_t>(keep));
    for (int j = 0; j < keep; ++j) front[static_cast<std::size_t>(j)] = std::fabs(v[static_cast<std::size_t>(j)]);
    // Entry keep is the smallest of the kept ones.
    EXPECT_EQ(front.back(), *std::min_element(front.begin(), front.end()));
    std::sort(front.rbegin(), front.rend());
    for (int j = 0; j < keep; ++j) EXPECT_EQ(front[static_cast<std::size_t>(j)], mags[static_cast<std::size_t>(j)]);
  }
}

// ---- compressed rows and ILUT ----------------------------------------------------------------

// Dense product L U of the stored factors, columns in the factor's (permuted) numbering.
std::vector<double> factor_product(const SolverRecord& s, int n) {
  std::vector<double> l(static_cast<std::size_t>(n * n), 0.0), u(l), lu(l);
  auto at = [n](std::vector<double>& m, int i, int j) -> double& {
    return m[static_cast<std::size_t>((i - 1) * n + (j - 1))];
  };
  for (int i = 1; i <= n; ++i) {
    at(l, i, i) = 1.0;
    for (int k = s.ilu_rowptr[i]; k < s.ilu_urow[i]; ++k) {
      EXPECT_LT(ilu_column(s, i, k), i);
      at(l, i, ilu_column(s, i, k)) = s.ilu_val[k];
    }
    at(u, i, i) = 1.0 / s.ilu_val[i];
    for (int k = s.ilu_urow[i]; k < s.ilu_rowptr[i + 1]; ++k) {
      EXPECT_GT(ilu_column(s, i, k), i);
      at(u, i, ilu_column(s, i, k)) = s.ilu_val[k];
    }
  }
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      double t = 0.0;
      for (int m = 1; m <= n; ++m) t += at(l, i, m) * at(u, m, j);
      at(lu, i, j) = t;
    }
  return lu;
}

TEST(Ilut, PatternHoldsActiveNeighboursInOrder) {
  Fixture f(telescoping_grid(2), Kind::upwind);
  const GridRecord& g = f.t.g;
  csr_fill_values(f.s, g, f.sys.acoef, f.ap);
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    int prev = 0, nact = 0;
    for (int p = f.s.csr_rowptr[i]; p < f.s.csr_rowptr[i + 1]; ++p) {
      EXPECT_GT(csr_column(f.s, f.t.g, i, p), prev);  // increasing columns, diagonal in its place
      prev = csr_column(f.s, f.t.g, i, p);
    }
    EXPECT_EQ(csr_column(f.s, f.t.g, i, csr_diag_position(f.s, i)), i);
    EXPECT_EQ(f.s.csr_val[csr_diag_position(f.s, i)], f.ap[i]);
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > g.ncells) {
        EXPECT_EQ(csr_face_position(f.s, i, k), 0);  // ghost faces have no entry
        continue;
      }
      ++nact;
      EXPECT_EQ(csr_column(f.s, f.t.g, i, csr_face_position(f.s, i, k)), nb);
      EXPECT_EQ(f.s.csr_val[csr_face_position(f.s, i, k)], -f.sys.acoef(i, k));
    }
    // Lower neighbours before the diagonal, upper ones after it.
    for (int p = f.s.csr_rowptr[i]; p < f.s.csr_rowptr[i + 1]; ++p) {
      if (p < csr_diag_position(f.s, i)) {
        EXPECT_LT(csr_column(f.s, f.t.g, i, p), i);
      }
      if (p > csr_diag_position(f.s, i)) {
        EXPECT_GT(csr_column(f.s, f.t.g, i, p), i);
      }
    }
    EXPECT_EQ(f.s.csr_rowptr[i + 1] - f.s.csr_rowptr[i], nact + 1);
  }
}

TEST(Ilut, LargeFillWithoutDroppingIsExact) {
  // 3 x 2 cells: a 6 x 6 system whose LU factors fill in.
  const struct {
    const char* name;
    real sp;           // implicit source of every cell
    bool exchange;     // the factorisation must exchange columns
  } cases[] = {{"dominant", -0.3f, false}, {"weak diagonal", 0.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(cartesian_grid(3, 2), Kind::symmetric);
    const int n = f.t.g.ncells;
    if (c.exchange) {
      // Diagonal well below one neighbour coefficient: columns get exchanged.
      f.sys.acoef(1, 2) = 6.0f;
      f.sys.acoef(4, 2) = 6.0f;
      for (int i = 1; i <= n; ++i) {
        real asum = 0.0f;
        for (int k = 1; k <= 4; ++k) asum += f.sys.acoef(i, k);
        f.sys.sp[i] = 0.9f * asum;
      }
    } else {
      for (int i = 1; i <= n; ++i) f.sys.sp[i] = c.sp;
    }
    f.compute_ap();
    f.s.ilut_fill = 10;
    f.s.ilut_droptol = 0.0f;
    csr_build_pattern(f.s, f.t.g);
    csr_fill_values(f.s, f.t.g, f.sys.acoef, f.ap);
    ilut_factor(f.s, f.t.g, n);
    bool permuted = false;
    for (int j = 1; j <= n; ++j) permuted = permuted || ilut_permuted_column(f.s, j) != j;
    EXPECT_EQ(permuted, c.exchange);
    // L U equals A with its columns in the exchanged order.
    const std::vector<double> lu = factor_product(f.s, n);
    for (int i = 1; i <= n; ++i) {
      std::vector<double> arow(static_cast<std::size_t>(n), 0.0);
      for (int p = f.s.csr_rowptr[i]; p < f.s.csr_rowptr[i + 1]; ++p)
        arow[static_cast<std::size_t>(csr_column(f.s, f.t.g, i, p) - 1)] = f.s.csr_val[p];
      for (int cnew = 1; cnew <= n; ++cnew) {
        const double want = arow[static_cast<std::size_t>(ilut_permuted_column(f.s, cnew) - 1)];
        EXPECT_NEAR(lu[static_cast<std::size_t>((i - 1) * n + cnew - 1)], want, 1e-5 * (1.0 + std::fabs(want)))
            << "row " << i << " column " << cnew;
      }
    }
    // The compressed-row copy keeps its own numbering for the next factorisation.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(csr_column(f.s, f.t.g, i, csr_diag_position(f.s, i)), i);
  }
}

TEST(Ilut, ExactFactorsLetGmresConvergeInOneCycle) {
  Fixture f(cartesian_grid(3, 2), Kind::upwind);
  const std::vector<double> x = direct_solve(f.t.g, f.sys);
  f.s.ilut_fill = 10;
  f.s.ilut_droptol = 0.0f;
  const int done = solve_gmres(f.s, f.t.g, 5, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  EXPECT_EQ(done, 1);
  EXPECT_LT(rel_error(f.sys.phi, x), 1e-5);
}

TEST(Ilut, ZeroPivotIsReplacedByScaledDropTolerance) {
  // Two cells coupled by 1 with nothing else: [1 -1; -1 1] is singular and the second
  // pivot cancels to zero.
  Fixture f(cartesian_grid(2, 1), Kind::symmetric);
  f.sys.acoef.fill(0.0f);
  f.sys.acoef(1, 2) = 1.0f;
  f.sys.acoef(2, 4) = 1.0f;
  f.sys.sp.fill(0.0f);
  f.compute_ap();
  csr_fill_values(f.s, f.t.g, f.sys.acoef, f.ap);
  ilut_factor(f.s, f.t.g, 2);
  EXPECT_EQ(f.s.ilu_val[1], 1.0f);
  EXPECT_EQ(f.s.ilu_val[2], 1.0f / ((0.001f + 1e-4f) * 1.0f));  // row scale (1 + 1)/2
}

TEST(Ilut, StorageGrowsInsteadOfOverflowing) {
  // Without dropping and with fill 35 the rows of a 30-wide grid keep far more than the
  // 40 positions per cell of the initial storage.
  Fixture f(cartesian_grid(30, 30), Kind::symmetric, 0.01f);
  const int n = f.t.g.ncells;
  f.s.ilut_fill = 35;
  f.s.ilut_droptol = 0.0f;
  csr_build_pattern(f.s, f.t.g);
  const int cap0 = f.s.ilu_val.size();
  EXPECT_LE(cap0, 40 * f.t.g.ncells_total);
  const std::vector<double> x = direct_solve(f.t.g, f.sys);
  const int done = solve_gmres(f.s, f.t.g, 5, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  const int used = f.s.ilu_rowptr[n + 1] - 1;
  EXPECT_GT(used, cap0);
  EXPECT_LE(used, f.s.ilu_val.size());
  EXPECT_EQ(f.s.ilu_col.size(), f.s.ilu_val.size() - (n + 1));  // one offset per entry
  EXPECT_LE(done, 2);
  EXPECT_LT(rel_error(f.sys.phi, x), 1e-4);
}

TEST(Ilut, FillLimitBoundsTheKeptEntries) {
  Fixture f(cartesian_grid(12, 10), Kind::upwind, 0.01f);
  f.s.ilut_droptol = 0.0f;  // keep everything the fill limit allows
  csr_fill_values(f.s, f.t.g, f.sys.acoef, f.ap);
  ilut_factor(f.s, f.t.g, f.t.g.ncells);
  int maxl = 0, maxu = 0;
  for (int i = 1; i <= f.t.g.ncells; ++i) {
    maxl = std::max(maxl, f.s.ilu_urow[i] - f.s.ilu_rowptr[i]);
    maxu = std::max(maxu, f.s.ilu_rowptr[i + 1] - f.s.ilu_urow[i]);
  }
  EXPECT_EQ(maxl, 8);
  EXPECT_EQ(maxu, 7);
}

TEST(Ilut, TriangularSolveIsTheSweepOverTheStoredRows) {
  // The solve takes the neighbour solved just before from a register; it must give the plain
  // sweep over the stored entries bit for bit, in place too, and L U x must give y back.
  struct Case {
    const char* name;
    TestGrid grid;
    int fill;
  };
  Case cases[] = {{"cartesian fill 8", cartesian_grid(9, 7), 8},
                  {"cartesian fill 1", cartesian_grid(9, 7), 1},
                  {"telescoping", telescoping_grid(2), 8},
                  {"triangles", triangle_grid(5, 4), 8}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f(std::move(c.grid), Kind::upwind, 0.05f);
    const int n = f.t.g.ncells;
    f.s.ilut_fill = c.fill;
    csr_build_pattern(f.s, f.t.g);
    csr_fill_values(f.s, f.t.g, f.sys.acoef, f.ap);
    ilut_factor(f.s, f.t.g, n);
    const SolverRecord& s = f.s;
    for (int i = 1; i <= n; ++i) {
      for (int k = s.ilu_rowptr[i] + 1; k < s.ilu_urow[i]; ++k) EXPECT_LT(ilu_column(s, i, k - 1), ilu_column(s, i, k));
      for (int k = s.ilu_urow[i] + 1; k < s.ilu_rowptr[i + 1]; ++k) EXPECT_GT(ilu_column(s, i, k - 1), ilu_column(s, i, k));
    }
    std::vector<real> y(static_cast<std::size_t>(n)), ref(y), x(y);
    for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(0.7f * static_cast<real>(i + 1)) + 0.1f;
    for (int i = 1; i <= n; ++i) {
      real t = y[static_cast<std::size_t>(i - 1)];
      for (int k = s.ilu_rowptr[i]; k < s.ilu_urow[i]; ++k) t -= s.ilu_val[k] * ref[static_cast<std::size_t>(ilu_column(s, i, k) - 1)];
      ref[static_cast<std::size_t>(i - 1)] = t;
    }
    for (int i = n; i >= 1; --i) {
      real t = ref[static_cast<std::size_t>(i - 1)];
      for (int k = s.ilu_urow[i]; k < s.ilu_rowptr[i + 1]; ++k) t -= s.ilu_val[k] * ref[static_cast<std::size_t>(ilu_column(s, i, k) - 1)];
      ref[static_cast<std::size_t>(i - 1)] = t * s.ilu_val[i];
    }
    ilu_solve(s, n, y.data(), x.data());
    EXPECT_EQ(x, ref);
    std::vector<real> inplace = y;
    ilu_solve(s, n, inplace.data(), inplace.data());
    EXPECT_EQ(inplace, ref);
    const std::vector<double> lu = factor_product(s, n);
    for (int i = 0; i < n; ++i) {
      double t = 0.0;
      for (int j = 0; j < n; ++j) t += lu[static_cast<std::size_t>(i * n + j)] * x[static_cast<std::size_t>(j)];
      EXPECT_NEAR(t, y[static_cast<std::size_t>(i)], 1e-4) << "row " << i + 1;
    }
  }
}

// The grid src with npad cells of no active neighbour numbered after its first `split`
// cells: the cells above split and the ghosts move up by npad; each padding cell has one
// face, to a ghost of its own that comes last.
struct PaddedGrid {
  GridRecord g;
  int split = 0;
  int npad = 0;
  int map(int c) const { return c <= split ? c : c + npad; }
};

PaddedGrid padded_grid(const GridRecord& src, int split, int npad) {
  PaddedGrid p;
  p.split = split;
  p.npad = npad;
  GridRecord& g = p.g;
  g.ncells = src.ncells + npad;
  g.ncells_total = src.ncells_total + npad + 1;
  g.nmaxfaces = src.nmaxfaces;
  g.ncface.assign(g.ncells_total, 1);
  g.cell2cell.assign(g.ncells_total, g.nmaxfaces, 0);
  for (int i = 1; i <= src.ncells; ++i) {
    g.ncface[p.map(i)] = src.ncface[i];
    for (int k = 1; k <= src.ncface[i]; ++k) g.cell2cell(p.map(i), k) = p.map(src.cell2cell(i, k));
  }
  for (int c = split + 1; c <= split + npad; ++c) g.cell2cell(c, 1) = g.ncells_total;
  return p;
}

TEST(Ilut, BandBeyondSixteenBitsGivesTheAnswerOfTheNarrowBand) {
  // One 6 x 5 system twice: as numbered, and with 40 000 cells of no active neighbour
  // numbered between its fourth and fifth rows, so that the couplings across them reach
  // beyond 16 bits and the column offsets take 32. The padding cells solve to zero and add
  // only zeros to every sum, so the factor and the solution of the grid's own cells must be
  // the same bits.
  Fixture f(cartesian_grid(6, 5), Kind::upwind, 0.05f);
  const int n = f.t.g.ncells;
  const PaddedGrid p = padded_grid(f.t.g, 24, 40000);
  const GridRecord& g = p.g;
  FaceField<real> acoef(g.ncells_total, g.nmaxfaces, 0.0f);
  CellField<real> ap(g.ncells, 0.0f), su(g.ncells_total, 0.0f), phi(g.ncells_total, 0.0f);
  for (int i = 1; i <= f.t.g.ncells_total; ++i) {
    const int m = p.map(i);
    phi[m] = f.sys.phi[i];
    if (i > n) continue;
    ap[m] = f.ap[i];
    su[m] = f.sys.su[i];
    for (int k = 1; k <= f.t.g.ncface[i]; ++k) acoef(m, k) = f.sys.acoef(i, k);
  }
  for (int c = p.split + 1; c <= p.split + p.npad; ++c) {
    acoef(c, 1) = 1.0f;
    ap[c] = 1.3f;
  }
  SolverRecord s;
  solver_default(s);
  for (auto& w : s.work) w.assign(g.ncells_total, 0.0f);
  csr_build_pattern(s, g);
  EXPECT_FALSE(f.s.ilu_wide);  // from the band of the pattern
  EXPECT_TRUE(s.ilu_wide);
  EXPECT_EQ(csr_column(s, g, p.map(25), csr_face_position(s, p.map(25), 3)), 19);  // south of the fifth row

  csr_fill_values(f.s, f.t.g, f.sys.acoef, f.ap);
  csr_fill_values(s, g, acoef, ap);
  ilut_factor(f.s, f.t.g, n);
  ilut_factor(s, g, g.ncells);
  EXPECT_FALSE(f.s.ilu_col.is_wide);
  EXPECT_TRUE(s.ilu_col.is_wide);
  for (int i = 1; i <= n; ++i) {
    SCOPED_TRACE(i);
    const int m = p.map(i);
    ASSERT_EQ(s.ilu_val[m], f.s.ilu_val[i]);
    ASSERT_EQ(ilut_permuted_column(s, m), p.map(ilut_permuted_column(f.s, i)));
    const int len = f.s.ilu_rowptr[i + 1] - f.s.ilu_rowptr[i];
    ASSERT_EQ(s.ilu_rowptr[m + 1] - s.ilu_rowptr[m], len);
    ASSERT_EQ(s.ilu_urow[m] - s.ilu_rowptr[m], f.s.ilu_urow[i] - f.s.ilu_rowptr[i]);
    for (int k = 0; k < len; ++k) {
      const int a = f.s.ilu_rowptr[i] + k, b = s.ilu_rowptr[m] + k;
      EXPECT_EQ(s.ilu_val[b], f.s.ilu_val[a]);
      EXPECT_EQ(ilu_column(s, m, b), p.map(ilu_column(f.s, i, a)));
    }
  }
  for (int c = p.split + 1; c <= p.split + p.npad; ++c) {
    ASSERT_EQ(s.ilu_rowptr[c + 1], s.ilu_rowptr[c]);  // the diagonal alone
    ASSERT_EQ(s.ilu_val[c], 1.0f / 1.3f);
  }

  const std::vector<double> x = direct_solve(f.t.g, f.sys);
  const int done = solve_gmres(f.s, f.t.g, 4, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  EXPECT_EQ(solve_gmres(s, g, 4, acoef, ap, su, phi), done);
  EXPECT_LT(rel_error(f.sys.phi, x), 1e-3);
  for (int i = 1; i <= n; ++i) ASSERT_EQ(phi[p.map(i)], f.sys.phi[i]) << i;
  for (int c = p.split + 1; c <= p.split + p.npad; ++c) ASSERT_EQ(phi[c], 0.0f) << c;
}

// A chain of n cells west to east: face 1 east, face 2 west; the ends lead to two ghosts.
GridRecord chain_grid(int n) {
  GridRecord g;
  g.ncells = n;
  g.ncells_total = n + 2;
  g.nmaxfaces = 2;
  g.ncface.assign(n + 2, 2);
  g.cell2cell.assign(n + 2, 2, 0);
  for (int i = 1; i <= n; ++i) {
    g.cell2cell(i, 1) = i < n ? i + 1 : n + 2;
    g.cell2cell(i, 2) = i > 1 ? i - 1 : n + 1;
  }
  return g;
}

TEST(Ilut, ColumnCarriedFarByExchangesTakesWideOffsets) {
  // A chain whose diagonal t is tiny beside the coupling to the east neighbour, with none to
  // the west: every row exchanges its pivot column with the next one, so that column 1 moves
  // on to the last position, n - 1 columns away from the first row that holds it, although
  // the band of the pattern is 1. The multipliers (t or 0) fall below the drop tolerance, so
  // the factor is known: pivot -1 in every row but the last, one U entry in column n (t in
  // row 1, 0 after it) and the permutation i -> i + 1. n = 32768 still fits 16 bits; 32769
  // fails only when the columns take their final order, 40 000 already while the rows are made.
  const real t = 0.0005f;
  const struct {
    int n;
    bool wide;
  } cases[] = {{32768, false}, {32769, true}, {40000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const int n = c.n;
    const GridRecord g = chain_grid(n);
    FaceField<real> acoef(g.ncells_total, 2, 0.0f);
    CellField<real> ap(n, t);
    for (int i = 1; i <= n; ++i) acoef(i, 1) = 1.0f;
    SolverRecord s;
    solver_default(s);
    for (auto& w : s.work) w.assign(g.ncells_total, 0.0f);
    csr_build_pattern(s, g);
    ASSERT_FALSE(s.ilu_wide);  // the band of the pattern is 1
    csr_fill_values(s, g, acoef, ap);
    for (int pass = 1; pass <= 2; ++pass) {  // the second one takes its width at once
      SCOPED_TRACE(pass);
      ilut_factor(s, g, n);
      EXPECT_EQ(s.ilu_col.is_wide, c.wide);
      EXPECT_EQ(s.ilu_wide, c.wide);
      for (int i = 1; i <= n; ++i) {
        ASSERT_EQ(s.ilu_urow[i], s.ilu_rowptr[i]) << i;  // no L entries
        ASSERT_EQ(ilut_permuted_column(s, i), i < n ? i + 1 : 1) << i;
        if (i == n) break;
        ASSERT_EQ(s.ilu_val[i], -1.0f) << i;
        ASSERT_EQ(s.ilu_rowptr[i + 1] - s.ilu_urow[i], 1) << i;
        ASSERT_EQ(ilu_column(s, i, s.ilu_urow[i]), n) << i;
        ASSERT_EQ(s.ilu_val[s.ilu_urow[i]], i == 1 ? t : 0.0f) << i;
      }
      EXPECT_EQ(s.ilu_rowptr[n + 1], s.ilu_urow[n]);
      EXPECT_EQ(s.ilu_val[n], 1.0f / ((0.001f + 1e-4f) * (t / 2.0f)));  // zero pivot replaced

      std::vector<real> y(static_cast<std::size_t>(n)), x(y);
      for (int i = 0; i < n; ++i) y[static_cast<std::size_t>(i)] = std::sin(0.3f * static_cast<real>(i + 1));
      ilu_solve(s, n, y.data(), x.data());
      const real xn = y.back() * s.ilu_val[n];
      ASSERT_EQ(x.back(), xn);
      ASSERT_EQ(x[0], (y[0] - t * xn) * -1.0f);
      for (int i = 1; i < n - 1; ++i) ASSERT_EQ(x[static_cast<std::size_t>(i)], -y[static_cast<std::size_t>(i)]) << i;
    }
  }
}

// ---- GMRES and BiCGSTAB ---------------------------------------------------------------------

TEST(Krylov, GmresDoesAtMostItsCycleLimit) {
  Fixture f(cartesian_grid(30, 20), Kind::symmetric, 0.001f);
  for (int lim : {0, 1, 2}) {
    SCOPED_TRACE(lim);
    CellField<real> phi = f.sys.phi;
    EXPECT_EQ(solve_gmres(f.s, f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, phi), lim);
    if (lim == 0) {
      for (int i = 1; i <= f.t.g.ncells; ++i) EXPECT_EQ(phi[i], f.sys.phi[i]);
    }
  }
}

// L2 (GMRES) or L1 (BiCGSTAB) norm of the residual of the system in phi.
double residual_norm(const Fixture& f, const CellField<real>& phi, bool l1) {
  double sum = 0.0;
  for (int i = 1; i <= f.t.g.ncells; ++i) {
    double r = f.sys.su[i] - static_cast<double>(f.ap[i]) * phi[i];
    for (int k = 1; k <= f.t.g.ncface[i]; ++k)
      r += static_cast<double>(f.sys.acoef(i, k)) * phi[f.t.g.cell2cell(i, k)];
    sum += l1 ? std::fabs(r) : r * r;
  }
  return l1 ? sum : std::sqrt(sum);
}

TEST(Krylov, StopAtOneThousandthOfTheFirstResidual) {
  // The tolerance is fixed by the residual on entry: the solver stops at the first
  // cycle (iteration) that brings the residual below 0.001 of it, not later.
  for (bool gmres : {true, false}) {
    SCOPED_TRACE(gmres ? "GMRES" : "BICGSTAB");
    Fixture f(cartesian_grid(30, 20), Kind::symmetric, 0.001f);
    f.s.ilut_fill = gmres ? 8 : 35;
    f.s.ilut_droptol = 0.05f;  // a weak preconditioner: several cycles needed
    csr_build_pattern(f.s, f.t.g);
    const double r0 = residual_norm(f, f.sys.phi, !gmres);
    auto run = [&](int lim, CellField<real>& phi) {
      return gmres ? solve_gmres(f.s, f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, phi)
                   : solve_bicgstab_ilut(f.s, f.t.g, lim, f.sys.acoef, f.ap, f.sys.su, phi);
    };
    CellField<real> phi = f.sys.phi;
    const int done = run(200, phi);
    ASSERT_GT(done, 2);
    ASSERT_LT(done, 200);
    EXPECT_LT(residual_norm(f, phi, !gmres), 1.05e-3 * r0);
    CellField<real> shorter = f.sys.phi;
    EXPECT_EQ(run(done - 1, shorter), done - 1);
    EXPECT_GT(residual_norm(f, shorter, !gmres), 0.95e-3 * r0);
  }
}

TEST(Krylov, SolvedSystemIsLeftAsItIs) {
  for (const char* name : {"GMRES", "BICGSTAB"}) {
    SCOPED_TRACE(name);
    Fixture f(triangle_grid(4, 3), Kind::upwind);
    f.set_constant();
    if (std::string(name) == "GMRES")
      solve_gmres(f.s, f.t.g, 4, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
    else
      solve_bicgstab_ilut(f.s, f.t.g, 4, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
    for (int i = 1; i <= f.t.g.ncells_total; ++i) EXPECT_NEAR(f.sys.phi[i], 1.0f, 1e-6f) << i;
  }
}

TEST(Krylov, BicgstabStopsOnBreakdownInsteadOfDividingByZero) {
  // su = -1e-15 cancels the shift of the residual: r = 0, so r0hat . v = 0.
  Fixture f(cartesian_grid(4, 4), Kind::upwind);
  f.sys.phi.fill(0.0f);
  f.sys.su.fill(-1e-15f);
  const int done = solve_bicgstab_ilut(f.s, f.t.g, 10, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  EXPECT_EQ(done, 1);
  for (int i = 1; i <= f.t.g.ncells; ++i) EXPECT_EQ(f.sys.phi[i], 0.0f) << i;
}

TEST(Krylov, BicgstabZeroSystemStillHasPositiveStartResidual) {
  Fixture f(cartesian_grid(4, 4), Kind::upwind);
  f.sys.phi.fill(0.0f);
  f.sys.su.fill(0.0f);
  solve_bicgstab_ilut(f.s, f.t.g, 10, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  for (int i = 1; i <= f.t.g.ncells; ++i) {
    EXPECT_FALSE(std::isnan(f.sys.phi[i])) << i;
    EXPECT_LT(std::fabs(f.sys.phi[i]), 1e-12f) << i;
  }
}

TEST(Krylov, NoStatusReportFromKrylovSolvers) {
  Fixture f(cartesian_grid(5, 4), Kind::upwind);
  f.s.solve_status = SolveStatus::go_on;
  solve_gmres(f.s, f.t.g, 1, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  solve_bicgstab_ilut(f.s, f.t.g, 1, f.sys.acoef, f.ap, f.sys.su, f.sys.phi);
  EXPECT_EQ(f.s.solve_status, SolveStatus::go_on);
}

// ---- vector kernels --------------------------------------------------------------------------

TEST(VectorKernels, ZeroFactorsAndSums) {
  std::vector<real> x = {1.0f, -2.0f, 3.0f}, y = {4.0f, 5.0f, -6.0f};
  EXPECT_EQ(vec_dot(3, x.data(), y.data()), 4.0f - 10.0f - 18.0f);
  EXPECT_EQ(vec_sumsq(3, x.data()), 14.0f);
  std::vector<real> nanx = {NAN, 1.0f, 2.0f};
  std::vector<real> z = y;
  vec_axpy(3, 0.0f, nanx.data(), z.data());  // a = 0: y untouched even by NaN
  EXPECT_EQ(z, y);
  vec_axpy(2, 2.0f, x.data(), z.data());
  EXPECT_EQ(z, (std::vector<real>{6.0f, 1.0f, -6.0f}));
  vec_add_inplace(3, z.data(), x.data());
  EXPECT_EQ(z, (std::vector<real>{7.0f, -1.0f, -3.0f}));
  vec_scale(3, 0.0f, nanx.data());  // a = 0 sets zeros, NaN included
  EXPECT_EQ(nanx, (std::vector<real>{0.0f, 0.0f, 0.0f}));
  vec_scale(3, -0.5f, x.data());
  EXPECT_EQ(x, (std::vector<real>{-0.5f, 1.0f, -1.5f}));
}

}  // namespace
}  // namespace qel
