// The solver front end: module defaults and set-up, the lazy sizing of the work space,
// under-relaxation and normalised residuals, and the dispatch to the solvers.
#include "numerics/choices.h"
#include "numerics/solver.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>

#include "numerics/solver_kernels.h"

namespace qel {

namespace {

bool is_four_face_type(SolverType t) {
  return t == SolverType::sip || t == SolverType::iccg || t == SolverType::iccgstab;
}

bool is_krylov_type(SolverType t) {
  return t == SolverType::bicgstab || t == SolverType::gmres || t == SolverType::hybrid;
}

std::string type_name(SolverType t) {
  const auto* r = choice_row(solver_types, t);
  return r ? std::string(r->label) : std::to_string(static_cast<int>(t));
}

// Every face 1..ncface(i) of an active cell must lead to a cell of the grid other than
// itself; the sweeps read phi through it without further tests.
void check_connectivity(const GridRecord& g, DiagRecord& d) {
  const int n = g.ncells;
  if (g.ncells_total < n || g.ncface.size() < n || g.cell2cell.size1() < n)
    diag_print_error(d, {"Linear solver: grid arrays are not set up",
                         "  ncells = " + std::to_string(n) +
                             ", ncells_total = " + std::to_string(g.ncells_total)});
  // The compressed rows number the entries of a row in 8 bits.
  if (g.nmaxfaces > kSolverMaxFaces)
    diag_print_error(d, {"Linear solver: cells of more than " + std::to_string(kSolverMaxFaces) +
                             " faces are not supported",
                         "  nmaxfaces = " + std::to_string(g.nmaxfaces)});
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface[i];
    if (nf < 1 || nf > g.nmaxfaces || nf > g.cell2cell.size2())
      diag_print_error(d, {"Linear solver: invalid face count of cell " + std::to_string(i),
                           "  ncface = " + std::to_string(nf)});
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1 || nb > g.ncells_total || nb == i)
        diag_print_error(d, {"Linear solver: invalid neighbour of cell " + std::to_string(i) +
                                 " across face " + std::to_string(k),
                             "  cell2cell = " + std::to_string(nb)});
    }
  }
}

// Sizes the work space for the grid and the solver in force. Runs at every solve but
// allocates only at the first one (or when the grid or the solver type changes), so
// that a replacement of the solver between set-up and the first solve is honoured.
void solver_prepare(SolverRecord& s, const GridRecord& g, DiagRecord& d) {
  if (s.prepared_ncells != g.ncells || s.prepared_ncells_total != g.ncells_total ||
      s.prepared_nmaxfaces != g.nmaxfaces) {
    check_connectivity(g, d);
    s.prepared_ncells = g.ncells;
    s.prepared_ncells_total = g.ncells_total;
    s.prepared_nmaxfaces = g.nmaxfaces;
    s.four_face_checked = false;
    s.four_faces_each = true;
    for (int i = 1; i <= g.ncells && s.four_faces_each; ++i) s.four_faces_each = g.ncface[i] == 4;
    s.csr_ready = false;
    s.ap.assign(g.ncells, 0.0f);
    for (auto& w : s.work) w.clear();
  }
  if (is_four_face_type(s.solver_type)) {
    if (!s.four_face_checked) {
      s.four_face_ok = solver_grid_is_four_face(g);
      s.four_face_checked = true;
    }
    if (!s.four_face_ok) {
      diag_print_warning(d, {"Matrix solver " + type_name(s.solver_type) +
                                 " needs a Cartesian grid of simple cells",
                             "  Solver GMRES is used instead"});
      s.solver_type = SolverType::gmres;
      s.ilut_fill = 8;
    }
  }
  const SolverType t = s.solver_type;
  const bool needs_work = t != SolverType::adi && t != SolverType::gauss_seidel &&
                          t != SolverType::gauss_seidel_sor;
  if (needs_work && s.work[0].size() != g.ncells_total)
    for (auto& w : s.work) w.assign(g.ncells_total, 0.0f);
  if (is_krylov_type(t) && !s.csr_ready) csr_build_pattern(s, g);
}

// Group of equation eq whose factor is kept across the solves of a step (0 pressure
// correction, 1 U and V), -1 when its solves factorise every time.
int kept_group(const SolverRecord& s, int eq) {
  if (s.step_count <= 0) return -1;
  if (eq == 1) return 0;
  if (eq == 2 || eq == 3) return 1;
  return -1;
}

// One system for the front end: its fields, its relaxation (rinv = 1 / alpha) and where
// its unnormalised residual goes (raw[i - 1]; none when null).
struct FrontEndSystem {
  CellField<real>& su;
  const CellField<real>& sp;
  CellField<real>& residual;
  const CellField<real>& phi;
  CellField<real>& ap;
  real rinv;
  real* raw;
};
/// Sums of squares of the unnormalised and the normalised residual, in cell order.
struct FrontEndSums {
  real rawsq = 0.0f;
  real ressq = 0.0f;
};

// Cell i of the front end from its coefficient sum and neighbour sum: relaxed diagonal ap,
// relaxation term added to su, residual of the incoming state (raw and normalised).
inline void front_end_cell(int i, real asum, real nbsum, const CellField<int>& iwet,
                           FrontEndSystem& e, FrontEndSums& sums) {
  const real a0 = asum - e.sp[i];
  const real api = a0 * e.rinv;
  e.ap[i] = api;
  // The relaxation adds (ap - a0) phi to both sides, so that the relaxed equation keeps
  // exactly the solution of the unrelaxed one. Formed as (1 - alpha) phi ap instead, the
  // two 32-bit factors 1 - alpha and 1 / alpha miss each other by a few parts in 1e8, and a
  // transported field loses that much of its mass at every step of a moving flow.
  e.su[i] += (api - a0) * e.phi[i];
  const real r = e.su[i] - api * e.phi[i] + nbsum;
  if (e.raw != nullptr) {
    e.raw[i - 1] = r;
    sums.rawsq += r * r;
  }
  // A dry cell is still solved but counts as converged.
  const real res = iwet[i] != 0 ? static_cast<real>(iwet[i]) * r / api : 0.0f;
  e.residual[i] = res;
  sums.ressq += res * res;
}

// The front end over the active cells of one system, or with Pair of two systems with the
// same coefficients in one pass (each system's values and sums as alone, in the same order;
// the coefficient sum and the loads of the stencil serve both). NF > 0: every cell has NF
// faces, so that the face loop runs unrolled; 0: ncface of each cell.
template <int NF, bool Pair>
void front_end(const GridRecord& g, const CellField<int>& iwet, const FaceField<real>& acoef,
               FrontEndSystem& e1, FrontEndSums& s1, FrontEndSystem* e2, FrontEndSums* s2) {
  const int n = g.ncells;
  const real* phi1 = e1.phi.data() - 1;
  const real* phi2 = Pair ? e2->phi.data() - 1 : nullptr;
  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    const int nf = NF > 0 ? NF : g.ncface[i];
    real asum = 0.0f;
    real nbsum1 = 0.0f;
    real nbsum2 = 0.0f;
    for (int k = 0; k < nf; ++k) {
      asum += a[k];
      nbsum1 += a[k] * phi1[nb[k]];
      if constexpr (Pair) nbsum2 += a[k] * phi2[nb[k]];
    }
    front_end_cell(i, asum, nbsum1, iwet, e1, s1);
    if constexpr (Pair) front_end_cell(i, asum, nbsum2, iwet, *e2, *s2);
  }
}

void swap_factor(SolverRecord& s, SolverRecord::KeptFactor& k) {
  s.ilu_val.vec().swap(k.val.vec());
  std::swap(s.ilu_col, k.col);
  s.ilu_rowptr.vec().swap(k.rowptr.vec());
  s.ilu_urow.vec().swap(k.urow.vec());
}

// Runs the Krylov solve `solve` of equation eq with the factor kept for its group: swapped
// in, used as it stands unless it has drifted (or the order or settings changed), otherwise
// made anew by the solve; swapped back out afterwards. Storage moves, nothing is copied.
template <class Solve>
int krylov_kept(SolverRecord& s, int eq, int n, Solve solve) {
  const int grp = kept_group(s, eq);
  if (grp < 0) return solve();
  SolverRecord::KeptFactor& k = s.ilut_kept[static_cast<std::size_t>(grp)];
  // A group's first factor is made in the storage in hand, which then becomes its own.
  if (k.n > 0) swap_factor(s, k);
  s.ilut_src_n = 0;  // the factor in hand is not that of ilut_src_val
  s.ilut_reuse = k.n == n && !k.stale && k.fill == s.ilut_fill &&
                 k.droptol == s.ilut_droptol && k.permtol == s.ilut_permtol;
  // Cleared on every way out, a stop by the error writer included.
  struct KeptSolve {
    SolverRecord& s;
    explicit KeptSolve(SolverRecord& r) : s(r) { s.ilut_kept_solve = true; }
    ~KeptSolve() { s.ilut_kept_solve = false; }
    KeptSolve(const KeptSolve&) = delete;
    KeptSolve& operator=(const KeptSolve&) = delete;
  };
  int done = 0;
  {
    const KeptSolve in_kept(s);
    done = solve();
  }
  if (s.ilut_reuse) {
    ++s.ilut_reuse_total;
    // Clearly more steps than the fresh factor took: the matrix has drifted from it. A step
    // or two more are the noise of the right-hand side and cost less than a factorisation.
    if (s.krylov_steps > k.fresh_steps + 2 + k.fresh_steps / 4) k.stale = true;
  } else {
    k.n = n;
    k.fresh_steps = s.krylov_steps;
    // A fresh solve that ran to its limit measured nothing: every later solve stops at
    // the same limit, so none could ever show the factor stale. Such a factor serves its
    // own solve only.
    k.stale = done >= s.solver_iters[eq];
    k.fill = s.ilut_fill;
    k.droptol = s.ilut_droptol;
    k.permtol = s.ilut_permtol;
  }
  s.ilut_reuse = false;
  swap_factor(s, k);
  return done;
}

}  // namespace

void solver_new_step(SolverRecord& s) { ++s.step_count; }

void solver_keep_factor(SolverRecord& s, const GridRecord& g, DiagRecord& d, int grp, SolverRecord::KeptFactor k) {
  if (grp < 0 || grp >= static_cast<int>(s.ilut_kept.size()) || !is_krylov_type(s.solver_type)) return;
  solver_prepare(s, g, d);
  s.ilut_kept[static_cast<std::size_t>(grp)] = std::move(k);
}

std::string solver_factor_fault(const SolverRecord::KeptFactor& k, int n) {
  if (k.n != n) return "its order " + std::to_string(k.n) + " is not the grid's " + std::to_string(n) + " cells";
  if (k.rowptr.size() != n + 1 || k.urow.size() != n) return "its row pointers are not one a row";
  // Positions 1..n hold the pivots, n + 2 .. end - 1 the entries with their columns.
  const int base = n + 2;
  if (k.rowptr[1] != base) return "its first row does not start after the pivots";
  const int end = k.rowptr[n + 1];
  if (end < base || end - 1 != k.val.size() || end - base != k.col.size())
    return "its rows do not bound its " + std::to_string(k.val.size()) + " values and " +
           std::to_string(k.col.size()) + " columns";
  for (int i = 1; i <= n; ++i) {
    const int b = k.rowptr[i], u = k.urow[i], e = k.rowptr[i + 1];
    if (!(b <= u && u <= e)) return "row " + std::to_string(i) + " is out of order";
    for (int p = b; p < e; ++p) {
      const int c = i + k.col[p - base + 1];
      if (p < u ? !(c >= 1 && c < i) : !(c > i && c <= n))
        return "row " + std::to_string(i) + " has column " + std::to_string(c);
      if (!std::isfinite(k.val[p])) return "row " + std::to_string(i) + " has a value that is not finite";
    }
    if (!std::isfinite(k.val[i]) || k.val[i] == 0.0f) return "the pivot of row " + std::to_string(i) + " is not usable";
  }
  return {};
}

void solver_default(SolverRecord& s) {
  s.solver_type = SolverType::gmres;
  s.solver_iters.assign(solver_neq, 0);
  s.solver_iters_base.assign(solver_neq, 0);
  s.solver_relax.assign(solver_neq, 0.8f);
  s.solver_relax[1] = 1.0f;
  s.sor_const = 1.8f;
  s.ilut_fill = 8;
  s.ilut_droptol = 0.001f;
  s.ilut_permtol = 0.5f;
  s.solver_named = false;
  s.diag_precond.assign(solver_neq, 0);
  s.solver_rms.assign(solver_neq, 0.0f);
  s.solve_status = SolveStatus::go_on;
  s.iters_done = 0;
  s.nan_cell = 0;
}

int solver_find_name(std::string_view word) {
  const auto* r = choice_find(solver_type_card, word);
  return r ? static_cast<int>(r->value) : -1;
}

bool solver_grid_is_four_face(const GridRecord& g) {
  const int n = g.ncells;
  if (g.ncells_simple != n || g.ncells_joint != 0 || g.ncells_poly != 0) return false;
  if (g.cell2cell.size2() < 4 || g.nmaxfaces < 4) return false;
  for (int i = 1; i <= n; ++i) {
    if (g.ncface[i] != 4) return false;
    for (int k = 1; k <= 4; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1 || nb > g.ncells_total) return false;
      if (nb > n) continue;  // ghost cell: any face may lead to one
      // Faces 1 N and 2 E lead to higher numbers, 3 S and 4 W to lower ones.
      if ((k <= 2 && nb <= i) || (k >= 3 && nb >= i)) return false;
    }
  }
  return true;
}

void solver_init(SolverRecord& s, const GridRecord& g, DiagRecord& d) {
  if (s.solver_type == SolverType::adi)
    diag_print_error(d, {"Matrix solver not available: ADI",
                         "  Choose GAUSS-SEIDEL, GAUSS-SEIDEL-SOR, BICGSTAB, GMRES, HYBRID, SIP,",
                         "  ICCG or ICCGSTAB with the card MATRIX_SOLVER"});
  if (is_four_face_type(s.solver_type) && !solver_grid_is_four_face(g)) {
    diag_print_warning(d, {"Matrix solver " + type_name(s.solver_type) +
                               " needs a Cartesian grid of simple cells",
                           "  Solver GMRES is used instead"});
    s.solver_type = SolverType::gmres;
  }
  if (is_krylov_type(s.solver_type))
    s.ilut_fill = (s.solver_type == SolverType::gmres) ? 8 : 35;
  // Without a named solver, GMRES preconditions U and V by their diagonal: the time term
  // makes their matrices so strongly diagonally dominant that one Krylov step reduces the
  // residual by 10^-3 as with ILUT, without a factor to make, keep or apply. The outer
  // iterations converge to the same levels within their tolerance.
  const bool light = !s.solver_named && s.solver_type == SolverType::gmres;
  s.diag_precond.assign(solver_neq, 0);
  if (light) {
    s.diag_precond[2] = 1;
    s.diag_precond[3] = 1;
  }
}

namespace {

// RMS over n cells of a sum of squares.
real rms_of(real sumsq, int n) { return n > 0 ? std::sqrt(sumsq / static_cast<real>(n)) : 0.0f; }

// Stops with an error when eq or the arrays of its system do not fit the grid.
void check_system(const GridRecord& g, const CellField<int>& iwet, DiagRecord& d,
                  const FaceField<real>& acoef, const CellField<real>& su,
                  const CellField<real>& sp, const CellField<real>& residual,
                  const CellField<real>& phi, int eq) {
  if (eq < 1 || eq > solver_neq)
    diag_print_error(d, {"Linear solver called for equation " + std::to_string(eq),
                         "  Equations are numbered 1 to 5"});
  const int n = g.ncells;
  if (phi.size() < g.ncells_total || su.size() < n || sp.size() < n || residual.size() < n ||
      iwet.size() < n || acoef.size1() < n || acoef.size2() < g.nmaxfaces)
    diag_print_error(d, {"Linear solver: arrays of equation " + std::to_string(eq) +
                             " do not match the grid",
                         "  ncells = " + std::to_string(n) +
                             ", ncells_total = " + std::to_string(g.ncells_total)});
}

// Runs the solver in force on the relaxed system in s.ap (front end done, solver_rms(eq)
// set) and books the solve.
void solve_system(SolverRecord& s, const GridRecord& g, DiagRecord& d,
                  const FaceField<real>& acoef, CellField<real>& su, CellField<real>& phi,
                  int eq) {
  const int n = g.ncells;
  CellField<real>& ap = s.ap;
  s.solve_status = SolveStatus::go_on;
  s.nan_cell = 0;
  s.iters_done = 0;
  s.krylov_steps = 0;

  const int n_lim = s.solver_iters[eq];
  switch (s.solver_type) {
    case SolverType::adi:
      break;
    case SolverType::gauss_seidel:
      s.iters_done = solve_gs(g, n_lim, acoef, ap, su, phi);
      break;
    case SolverType::gauss_seidel_sor:
      if (eq == 1 && s.solver_rms[1] < 0.001f)
        s.iters_done = solve_ssor(g, n_lim, s.sor_const, acoef, ap, su, phi);
      else
        s.iters_done = solve_sgs(g, n_lim, acoef, ap, su, phi);
      break;
    case SolverType::bicgstab:
      s.iters_done = krylov_kept(s, eq, n, [&] { return solve_bicgstab_ilut(s, g, n_lim, acoef, ap, su, phi); });
      break;
    case SolverType::gmres:
      s.gmres_diag = s.diag_precond[eq] != 0;
      if (s.gmres_diag)
        s.iters_done = solve_gmres(s, g, n_lim, acoef, ap, su, phi);
      else
        s.iters_done = krylov_kept(s, eq, n, [&] { return solve_gmres(s, g, n_lim, acoef, ap, su, phi); });
      s.gmres_diag = false;
      break;
    case SolverType::hybrid:
      if (eq == 1 && s.solver_rms[1] > 1e-4f) {
        s.iters_done = krylov_kept(s, eq, n, [&] { return solve_bicgstab_ilut(s, g, n_lim, acoef, ap, su, phi); });
      } else {
        // Cheap sweeps once the pressure correction is small: more of them. The sediment
        // and salinity counts follow the U and V counts; only 1..3 are restored.
        for (int e = 1; e <= 3; ++e) s.solver_iters[e] = 4 * s.solver_iters_base[e];
        s.solver_iters[4] = 3 * s.solver_iters_base[2];
        s.solver_iters[5] = 3 * s.solver_iters_base[3];
        const int lim = s.solver_iters[eq];
        if (eq == 1 && s.solver_rms[1] < 0.001f)
          s.iters_done = solve_sor(g, lim, s.sor_const, acoef, ap, su, phi);
        else
          s.iters_done = solve_gs(g, lim, acoef, ap, su, phi);
        for (int e = 1; e <= 3; ++e) s.solver_iters[e] = s.solver_iters_base[e];
      }
      break;
    case SolverType::sip:
      s.iters_done = solve_sip(s, g, n_lim, acoef, ap, su, phi);
      break;
    case SolverType::iccg:
      if (eq == 1)
        s.iters_done = solve_iccg(s, g, n_lim, acoef, ap, su, phi);
      else
        s.iters_done = solve_sip(s, g, n_lim, acoef, ap, su, phi);
      break;
    case SolverType::iccgstab:
      if (eq == 1)
        s.iters_done = solve_iccg(s, g, n_lim, acoef, ap, su, phi);
      else
        s.iters_done = solve_iccgstab(s, g, n_lim, acoef, ap, su, phi);
      break;
  }

  s.iter_total += s.iters_done;
  s.solve_total += 1;
  s.eq_iter_total[eq] += s.iters_done;
  s.eq_solve_total[eq] += 1;
  s.eq_krylov_total[eq] += s.krylov_steps;

  if (d.debug_mode) {
    for (int i = 1; i <= n; ++i) {
      if (std::isnan(phi[i])) {
        *d.con.out << "isnan(phi(i))" << std::endl;
        s.nan_cell = i;
        s.solve_status = SolveStatus::failed;
        break;
      }
    }
  }
}

}  // namespace

void solve_matrix(SolverRecord& s, const GridRecord& g, const CellField<int>& iwet,
                  DiagRecord& d, const FaceField<real>& acoef, CellField<real>& su,
                  const CellField<real>& sp, CellField<real>& residual,
                  CellField<real>& phi, int eq) {
  check_system(g, iwet, d, acoef, su, sp, residual, phi, eq);
  solver_prepare(s, g, d);
  const int n = g.ncells;
  // Relaxed diagonal, relaxation term and normalised residual of the incoming state.
  const real alpha = s.solver_relax[eq];
  // GMRES's first residual is this one unnormalised: keep it rather than form it again.
  real* raw = s.solver_type == SolverType::gmres ? s.work[0].data() : nullptr;
  FrontEndSystem e{su, sp, residual, phi, s.ap, 1.0f / alpha, raw};
  // Both sums of squares in cell order, as vec_sumsq would form them after the loop.
  FrontEndSums sums;
  if (s.four_faces_each)
    front_end<4, false>(g, iwet, acoef, e, sums, nullptr, nullptr);
  else
    front_end<0, false>(g, iwet, acoef, e, sums, nullptr, nullptr);
  s.residual_in_work0 = raw != nullptr;
  s.residual_sumsq_work0 = sums.rawsq;
  s.solver_rms[eq] = rms_of(sums.ressq, n);
  solve_system(s, g, d, acoef, su, phi, eq);
}

int solve_matrix_pair(SolverRecord& s, const GridRecord& g, const CellField<int>& iwet,
                      DiagRecord& d, const FaceField<real>& acoef, CellField<real>& su1,
                      const CellField<real>& sp1, CellField<real>& residual1,
                      CellField<real>& phi1, int eq1, CellField<real>& su2,
                      const CellField<real>& sp2, CellField<real>& residual2,
                      CellField<real>& phi2, int eq2) {
  check_system(g, iwet, d, acoef, su1, sp1, residual1, phi1, eq1);
  check_system(g, iwet, d, acoef, su2, sp2, residual2, phi2, eq2);
  // The second front end may run before the first solve only when that solve cannot change
  // what it reads: distinct fields written, none of them read by the other system.
  const void* written[] = {su1.data(), residual1.data(), phi1.data(),
                           su2.data(), residual2.data(), phi2.data()};
  bool distinct = eq1 != eq2 && sp1.data() != phi2.data() && sp2.data() != phi1.data();
  for (int a = 0; a < 6; ++a)
    for (int b = a + 1; b < 6; ++b) distinct = distinct && written[a] != written[b];
  for (const void* w : written) distinct = distinct && w != sp1.data() && w != sp2.data();
  const bool paired = distinct && !d.debug_mode && s.solver_type == SolverType::gmres &&
                      s.diag_precond[eq1] != 0 && s.diag_precond[eq2] != 0;
  if (!paired) {
    solve_matrix(s, g, iwet, d, acoef, su1, sp1, residual1, phi1, eq1);
    if (s.solve_status == SolveStatus::failed) return eq1;
    solve_matrix(s, g, iwet, d, acoef, su2, sp2, residual2, phi2, eq2);
    return s.solve_status == SolveStatus::failed ? eq2 : 0;
  }
  solver_prepare(s, g, d);
  const int n = g.ncells;
  if (s.ap_next.size() != g.ncells) s.ap_next.assign(g.ncells, 0.0f);
  if (s.residual_next.size() != g.ncells_total) s.residual_next.assign(g.ncells_total, 0.0f);
  const real alpha1 = s.solver_relax[eq1], alpha2 = s.solver_relax[eq2];
  FrontEndSystem e1{su1, sp1, residual1, phi1, s.ap, 1.0f / alpha1, s.work[0].data()};
  FrontEndSystem e2{su2, sp2, residual2, phi2, s.ap_next, 1.0f / alpha2,
                    s.residual_next.data()};
  FrontEndSums sums1, sums2;
  if (s.four_faces_each)
    front_end<4, true>(g, iwet, acoef, e1, sums1, &e2, &sums2);
  else
    front_end<0, true>(g, iwet, acoef, e1, sums1, &e2, &sums2);

  s.residual_in_work0 = true;
  s.residual_sumsq_work0 = sums1.rawsq;
  s.solver_rms[eq1] = rms_of(sums1.ressq, n);
  solve_system(s, g, d, acoef, su1, phi1, eq1);
  if (s.solve_status == SolveStatus::failed) return eq1;

  // The second system's diagonal and first residual take the places the solver reads.
  s.ap.vec().swap(s.ap_next.vec());
  s.work[0].vec().swap(s.residual_next.vec());
  s.residual_in_work0 = true;
  s.residual_sumsq_work0 = sums2.rawsq;
  s.solver_rms[eq2] = rms_of(sums2.ressq, n);
  solve_system(s, g, d, acoef, su2, phi2, eq2);
  return s.solve_status == SolveStatus::failed ? eq2 : 0;
}

long long solver_storage_bytes(const SolverRecord& s) {
  long long b = 0;
  auto add = [&b](const auto& v) { b += static_cast<long long>(v.vec().capacity()) * sizeof(v.vec()[0]); };
  add(s.ap);
  add(s.ap_next);
  add(s.residual_next);
  for (const auto& w : s.work) add(w);
  add(s.csr_rowptr);
  add(s.csr_val);
  add(s.csr_diagpos);
  add(s.ilu_val);
  add(s.ilu_col.narrow);
  add(s.ilu_col.wide);
  add(s.ilu_rowptr);
  add(s.ilu_urow);
  for (const auto& k : s.ilut_kept) {
    add(k.val);
    add(k.col.narrow);
    add(k.col.wide);
    add(k.rowptr);
    add(k.urow);
  }
  add(s.ilut_src_val);
  b += static_cast<long long>(s.csr_facepos.size1()) * s.csr_facepos.size2() * sizeof(std::uint8_t);
  return b;
}

}  // namespace qel
