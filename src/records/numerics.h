// Linear-solver settings, results and work space; derivative-scheme settings and operators.
// Pure data: the solver operations live in numerics/solver.h.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

namespace qel {

/// Linear solver selected by MATRIX_SOLVER / SOLVER_TYPE (rows in numerics/choices.h).
enum class SolverType : int {
  adi = 0,
  gauss_seidel = 1,
  gauss_seidel_sor = 2,
  bicgstab = 3,
  gmres = 4,
  hybrid = 5,
  sip = 6,
  iccg = 7,
  iccgstab = 8,
};

/// Number of equations sharing the solver front end: 1 pressure correction, 2 U,
/// 3 V, 4 sediment transport, 5 salinity transport.
inline constexpr int solver_neq = 5;

/// Status of the last solve or convergence test, shared by every solver. The converged
/// and reduce_step values are written by the hydrodynamic convergence test alone.
enum class SolveStatus : int {
  failed = 0,       ///< the solve failed or the iteration diverges
  go_on = 1,        ///< solved; iterate on (set before every solve)
  converged = 2,    ///< the outer iteration converged
  reduce_step = 3,  ///< accepted at the iteration limit; the next step is to be shortened
};

/// Column numbers of the entries of a sparse matrix, each held as its offset from the number
/// of its row: 16-bit when every offset of the matrix fits, 32-bit otherwise. The numbering
/// of structured grids keeps the band at about a row of cells, so that the usual matrix needs
/// half the bytes; a mesh numbered at random may not. The width is chosen once for each
/// pattern or factor built, and the loops over the offsets are instantiated for each width,
/// with no test per entry. Only the array of the width in use holds anything.
struct ColumnOffsets {
  Array1<std::int16_t> narrow;
  Array1<int> wide;
  bool is_wide = false;
  int size() const { return is_wide ? wide.size() : narrow.size(); }
  /// Offset of entry e (1-based).
  int operator[](int e) const { return is_wide ? wide[e] : narrow[e]; }
};

/// State of the linear-solver module: settings (defaults, cards, hydro initialisation),
/// results of the last solve, and the work space sized once for the grid.
struct SolverRecord {
  // ---- settings ------------------------------------------------------------------------
  SolverType solver_type = SolverType::gmres;
  /// Iteration limit of equations 1..5 passed to the solver (meaning per solver type).
  Array1<int> solver_iters = Array1<int>(solver_neq, 0);
  /// Configured counts of equations 1..5 (0: not given on a card); HYBRID restores from it.
  Array1<int> solver_iters_base = Array1<int>(solver_neq, 0);
  /// Under-relaxation factor of equations 1..5 (1.0, 0.8, 0.8, 0.8, 0.8).
  Array1<real> solver_relax = [] {
    Array1<real> a(solver_neq, 0.8f);
    a[1] = 1.0f;
    return a;
  }();
  real sor_const = 1.8f;        ///< over-relaxation factor of SOR and symmetric SOR
  int ilut_fill = 8;            ///< fill limit of the incomplete factorisation
  real ilut_droptol = 0.001f;   ///< drop tolerance of the incomplete factorisation
  real ilut_permtol = 0.5f;     ///< column-exchange ratio of the incomplete factorisation
  /// MATRIX_SOLVER named a solver: that solver then solves every equation as it stands.
  bool solver_named = false;
  /// GMRES of equation 1..5 preconditioned by the diagonal alone instead of ILUT.
  Array1<int> diag_precond = Array1<int>(solver_neq, 0);

  // ---- results -------------------------------------------------------------------------
  /// RMS of the normalised residual of the incoming state of equations 1..5.
  Array1<real> solver_rms = Array1<real>(solver_neq, 0.0f);
  /// Status of the last solve or convergence test, shared by every solver.
  SolveStatus solve_status = SolveStatus::go_on;
  /// Iterations done by the last solve (sweeps, half-sweep pairs, iterations or GMRES
  /// cycles, as the solver counts its limit); 0 when no solver ran.
  int iters_done = 0;
  /// Iterations and calls of every solve of the run so far (for reports and benchmarks).
  long long iter_total = 0;
  long long solve_total = 0;
  /// The same per equation 1..5, with the Krylov steps (GMRES) or iterations (BiCGSTAB).
  Array1<long long> eq_iter_total = Array1<long long>(solver_neq, 0);
  Array1<long long> eq_solve_total = Array1<long long>(solver_neq, 0);
  Array1<long long> eq_krylov_total = Array1<long long>(solver_neq, 0);
  /// Active cell whose new value was NaN in the last debug-mode check (0: none). The
  /// caller that owns the flow state dumps that cell (diag_dump_cell) when it is set.
  int nan_cell = 0;

  // ---- work space: sized at the first solve for the grid and the solver in force ------
  int prepared_ncells = -1;        ///< grid extents the work space was sized for
  int prepared_ncells_total = -1;
  int prepared_nmaxfaces = -1;
  bool four_face_checked = false;  ///< the four-face stencil test has run for this grid
  bool four_face_ok = false;       ///< every active cell has the N/E/S/W stencil
  /// Every active cell has four faces (in any order): the stencil loops run unrolled.
  bool four_faces_each = false;
  CellField<real> ap;              ///< relaxed diagonal of the current system (1..ncells)
  /// Work vectors of the stencil and Krylov solvers, ncells_total entries each; entries
  /// of ghost cells are never written, so they stay zero.
  std::array<CellField<real>, 7> work;

  // Compressed-row copy of the stencil (active neighbours only), built once per grid.
  bool csr_ready = false;
  // The column of an entry is that of the face (or faces) leading to it, or the row's own on
  // the diagonal: formed from the grid where read (the factorisation), not stored.
  Array1<int> csr_rowptr;    ///< 1..ncells+1 start of each row in csr_val
  Array1<real> csr_val;      ///< value of each stored entry
  /// (i, k) place in row i of the entry of face k, counted from 1 at csr_rowptr[i] (0: ghost
  /// face); a row holds at most nmaxfaces + 1 entries.
  Array2<std::uint8_t> csr_facepos;
  Array1<std::uint8_t> csr_diagpos;  ///< 1..ncells place of the diagonal in row i, from 0

  // Incomplete LU factors in modified sparse row form (ilu_val 1..n: inverse pivots; from
  // n+2 on: L then U entries of each row): those of the solve in progress. A solve of an
  // equation with a kept factor (ilut_kept) swaps that factor in here and back out afterwards.
  Array1<real> ilu_val;
  /// Column less row of the entry at position n+1+e of ilu_val, e = 1, 2, ...
  ColumnOffsets ilu_col;
  Array1<int> ilu_rowptr;    ///< 1..ncells+1 position of the first entry of a row
  Array1<int> ilu_urow;      ///< 1..ncells position of the first U entry of a row
  /// The factors of this pattern take 32-bit column offsets: its band exceeds 16 bits, or a
  /// factor of it needed them (column exchanges carried a column that far from its rows).
  /// Otherwise a factorisation tries 16 bits first.
  bool ilu_wide = false;
  // The work rows of the factorisation (values and columns of the row being factorised,
  // positions of the columns, the column permutation and its inverse) lie in work[1..5],
  // which hold nothing of a Krylov solve while it factorises (ilut_factor).
  // The matrix the factors were made from: a solve of the same matrix (the V equation
  // after the U equation) uses them again instead of factorising anew.
  /// csr_val of the last factorisation by the Krylov solvers; sized at the first solve
  /// that may use it again (one whose factor is not kept), so a run of the flow
  /// equations alone never holds it.
  Array1<real> ilut_src_val;
  int ilut_src_n = 0;         ///< its order; 0: the factors match no stored matrix
  int ilut_src_fill = 0;      ///< ilut_fill, ilut_droptol, ilut_permtol of that factorisation
  real ilut_src_droptol = 0.0f;
  real ilut_src_permtol = 0.0f;
  /// Positions the factor storage starts with (set with the pattern; storage that has
  /// never held a factor is sized to it at its first factorisation).
  int ilu_cap0 = 0;

  // Factors kept across solves. A preconditioner changes only the way to the solution of
  // a system, not the solution, and the matrices of the flow equations change little from
  // one outer iteration or step to the next, so a factor serves the later solves of its
  // equations until one of them needs clearly more Krylov steps than the solve that made it
  // (more than 2 + 5/4 of them: the matrix has drifted from the factored one); the next
  // solve then factorises anew. A factor whose own solve ran to its limit serves that
  // solve only.
  /// Flow steps begun (solver_new_step); 0: no step yet, every Krylov solve factorises.
  long long step_count = 0;
  /// The Krylov solve in progress may use the factor in ilu_val as it stands.
  bool ilut_reuse = false;
  /// The Krylov solve in progress keeps its factor for its group (krylov_kept): the
  /// factor leaves the storage in hand afterwards, so its matrix is not copied.
  bool ilut_kept_solve = false;
  /// Krylov steps (GMRES) or iterations (BiCGSTAB) of the last Krylov solve.
  int krylov_steps = 0;
  /// The GMRES solve in progress is preconditioned by the diagonal (diag_precond).
  bool gmres_diag = false;
  /// work[0] holds su - ap phi + sum acoef phi_nb of the incoming state, formed beside the
  /// normalised residual: GMRES starts its first cycle from it instead of a second pass.
  bool residual_in_work0 = false;
  real residual_sumsq_work0 = 0.0f;  ///< its sum of squares, summed in cell order
  /// The second system of a pair (solve_matrix_pair): its relaxed diagonal and unnormalised
  /// residual (ncells_total, ghost entries zero), formed in the pair's one front-end pass
  /// and swapped into ap and work[0] for its own GMRES solve.
  CellField<real> ap_next;
  CellField<real> residual_next;
  /// Factor kept for one group of equations: [0] the pressure correction, [1] U and V
  /// (their matrices share the neighbour coefficients and differ at most on the diagonal).
  struct KeptFactor {
    Array1<real> val;
    ColumnOffsets col;
    Array1<int> rowptr;
    Array1<int> urow;
    int n = 0;                  ///< order; 0: holds no factor
    int fresh_steps = 0;        ///< Krylov steps of the solve that made it
    bool stale = false;         ///< factorise anew (its solve hit the limit, or a later one needed clearly more steps)
    int fill = 0;               ///< settings it was made with
    real droptol = 0.0f;
    real permtol = 0.0f;
  };
  std::array<KeptFactor, 2> ilut_kept;
  /// Factorisations and solves with a kept factor (for reports and benchmarks).
  long long ilut_factor_total = 0;
  long long ilut_reuse_total = 0;
};

}  // namespace qel
