// The individual linear solvers behind solve_matrix, and the vector kernels they share.
// Every solver takes the relaxed system (acoef, ap, su) and updates the active entries
// of phi (1..ncells) in place, reading ghost entries (ncells+1..ncells_total) only. Each
// returns the number of iterations it did, counted as its limit counts them.
#pragma once

#include "records/grid.h"
#include "records/numerics.h"
#include "core/types.h"

namespace qel {

// ---- vector kernels over entries 1..n, single-precision accumulation ---------------------

/// Sum of x_i y_i, i = 1..n.
real vec_dot(int n, const real* x, const real* y);
/// Sum of x_i^2, i = 1..n.
real vec_sumsq(int n, const real* x);
/// y_i += a x_i; nothing when a is zero.
void vec_axpy(int n, real a, const real* x, real* y);
/// x_i += y_i.
void vec_add_inplace(int n, real* x, const real* y);
/// x_i = a x_i; zero entries when a is zero.
void vec_scale(int n, real a, real* x);

// ---- relaxation sweeps: any grid, every face 1..ncface(i) --------------------------------

/// n_lim forward Gauss-Seidel sweeps.
int solve_gs(const GridRecord& g, int n_lim, const FaceField<real>& acoef,
             const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// n_lim forward SOR sweeps with factor omega.
int solve_sor(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// floor(n_lim/2) forward-plus-backward Gauss-Seidel sweeps (returns that count).
int solve_sgs(const GridRecord& g, int n_lim, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// floor(n_lim/2) forward-plus-backward SOR sweeps with factor omega.
int solve_ssor(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
               const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);

// ---- four-face Cartesian solvers (faces 1 N, 2 E, 3 S, 4 W only) ------------------------
// They use s.work (ncells_total each, ghost entries zero) and SIP/ICCG set
// s.solve_status = 0 when the residual ratio exceeds 10.

/// Stone's strongly implicit procedure, alpha 0.92.
int solve_sip(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// Conjugate gradient with the modified incomplete-Cholesky diagonal.
int solve_iccg(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
               const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// BiCGSTAB with the incomplete-Cholesky diagonal.
int solve_iccgstab(SolverRecord& s, const GridRecord& g, int n_lim,
                   const FaceField<real>& acoef, const CellField<real>& ap,
                   const CellField<real>& su, CellField<real>& phi);

// ---- Krylov solvers with ILUT (any grid) -------------------------------------------------

/// Most faces a cell may have for the Krylov solvers: a compressed row (its faces and the
/// diagonal) numbers its entries in 8 bits.
inline constexpr int kSolverMaxFaces = 254;

/// Builds the compressed-row pattern of the active-neighbour stencil and sizes the
/// factor storage (once per grid). The factor's column offsets take 16 bits when the band
/// of the numbering allows it, 32 otherwise.
void csr_build_pattern(SolverRecord& s, const GridRecord& g);
/// Position of the entry of face k of row i in csr_val, 0 for a ghost face.
inline int csr_face_position(const SolverRecord& s, int i, int k) {
  const int c = s.csr_facepos(i, k);
  return c == 0 ? 0 : s.csr_rowptr[i] + c - 1;
}
/// Position of the diagonal of row i in csr_val.
inline int csr_diag_position(const SolverRecord& s, int i) { return s.csr_rowptr[i] + s.csr_diagpos[i]; }
/// Column (cell) of the entry at position p (csr_rowptr[i] <= p < csr_rowptr[i + 1]) of row i:
/// i on the diagonal, else the neighbour across a face whose entry it is (0: none).
int csr_column(const SolverRecord& s, const GridRecord& g, int i, int p);
/// csr_val = ap on the diagonal, -acoef(i,k) for every face with an active neighbour.
void csr_fill_values(SolverRecord& s, const GridRecord& g, const FaceField<real>& acoef,
                     const CellField<real>& ap);
/// ILUT with column exchange of the compressed-row matrix (n = ncells rows) into
/// ilu_val / ilu_col / ilu_urow; the factor storage grows rather than overflow.
void ilut_factor(SolverRecord& s, const GridRecord& g, int n);
/// Column, in the factor's column order, of the factor entry at position pos of row i
/// (ilu_rowptr[i] <= pos < ilu_rowptr[i + 1]).
inline int ilu_column(const SolverRecord& s, int i, int pos) {
  return i + s.ilu_col[pos - s.ilu_rowptr.size()];  // the header holds n + 1 positions
}
/// Old column of position j (1..n) in the column order of the last factorisation; kept in
/// the solver's work space until a Krylov solve takes it again.
int ilut_permuted_column(const SolverRecord& s, int j);
/// x = (LU)^-1 y with the stored factors, entries 1..n; x and y may be the same vector.
void ilu_solve(const SolverRecord& s, int n, const real* y, real* x);
/// Moves the n_keep entries of largest magnitude of values(1..n) (indices moved along)
/// to the front, entry n_keep the smallest of them; nothing when n_keep < 1 or > n.
void partial_sort_abs(real* values, int* indices, int n, int n_keep);

/// Restarted GMRES(3), right-preconditioned by ILUT; n_lim cycles at most.
int solve_gmres(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
                const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi);
/// BiCGSTAB right-preconditioned by ILUT; n_lim iterations at most.
int solve_bicgstab_ilut(SolverRecord& s, const GridRecord& g, int n_lim,
                        const FaceField<real>& acoef, const CellField<real>& ap,
                        const CellField<real>& su, CellField<real>& phi);

}  // namespace qel
