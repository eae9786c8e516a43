// The linear-system front end: defaults and set-up of the solver module and
// solve_matrix, the one entry through which every implicit equation is solved.
//
// The system of equation eq on the active cells i = 1..ncells is
//   ap_i phi_i = sum_k acoef(i,k) phi(cell2cell(i,k)) + su_i,
//   ap_i = (sum_k acoef(i,k) - sp_i) / solver_relax(eq),
// with ghost values of phi (cells above ncells) as boundary values no solver writes.
#pragma once

#include <string>

#include <string_view>

#include "records/grid.h"
#include "records/numerics.h"
#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// Solver defaults: GMRES, the name table, ILUT parameters 8 / 0.001 / 0.5, status 1.
void solver_default(SolverRecord& s);

/// The solver of a MATRIX_SOLVER word (exact, upper case) as its number, -1 when none.
int solver_find_name(std::string_view word);

/// Set-up at "Initializing Modules", once the grid is read: refuses ADI (no such solver
/// exists), replaces SIP/ICCG/ICCGSTAB by GMRES with a warning on grids that are not
/// all simple four-face Cartesian cells, and sets ilut_fill (8 GMRES, 35 BICGSTAB and
/// HYBRID). The work space itself is sized at the first solve, for the solver then in force.
void solver_init(SolverRecord& s, const GridRecord& g, DiagRecord& d);

/// Solves equation eq (1..5) in place. acoef (cell, face) >= 0; su, sp, residual and phi
/// are cell fields (1..ncells_total); iwet (1 wet, 0 dry) weights the residual. su gets
/// the relaxation term, residual the normalised residual of the incoming state,
/// solver_rms(eq) its RMS over ncells; active entries of phi are updated; solve_status
/// is 1, or 0 when SIP/ICCG diverge or (debug mode) a new value is NaN (nan_cell set).
void solve_matrix(SolverRecord& s, const GridRecord& g, const CellField<int>& iwet,
                  DiagRecord& d, const FaceField<real>& acoef, CellField<real>& su,
                  const CellField<real>& sp, CellField<real>& residual,
                  CellField<real>& phi, int eq);

/// Solves equation eq1 and then eq2 (1..5), two systems with the same acoef, as two calls
/// of solve_matrix would, bit for bit. When both are solved by diagonal-preconditioned GMRES
/// (and not in debug mode) one pass over the stencil forms both front ends. Returns 0, or
/// the equation whose solve failed (solve_status 0; the other is then not solved).
int solve_matrix_pair(SolverRecord& s, const GridRecord& g, const CellField<int>& iwet,
                      DiagRecord& d, const FaceField<real>& acoef, CellField<real>& su1,
                      const CellField<real>& sp1, CellField<real>& residual1,
                      CellField<real>& phi1, int eq1, CellField<real>& su2,
                      const CellField<real>& sp2, CellField<real>& residual2,
                      CellField<real>& phi2, int eq2);

/// A flow step begins. From the first call on, the pressure correction (equation 1) and
/// U and V (2 and 3, one factor) keep their incomplete factors across solves until the
/// matrix drifts (see SolverRecord); before it every Krylov solve factorises.
void solver_new_step(SolverRecord& s);

/// Installs `k` as the factor kept for group `grp` (0 the pressure correction, 1 U and V)
/// once the work space is ready for the grid: a run continued from a hot-start file goes
/// on with the factors of the run that wrote it, whose solves stop where those factors
/// take them.
void solver_keep_factor(SolverRecord& s, const GridRecord& g, DiagRecord& d, int grp, SolverRecord::KeptFactor k);

/// Empty when `k` is a whole factor of order n that the row solve can run on: the row
/// pointers rise from n + 2 and bound the stored values and columns, each row's upper part
/// starts within the row, the columns of the lower part lie before the row and those of the
/// upper part after it (within 1..n), and every value and pivot is finite (a pivot not 0).
/// Otherwise what is wrong, for the message of a reader that drops it.
std::string solver_factor_fault(const SolverRecord::KeptFactor& k, int n);

/// True when every active cell has exactly faces 1 N, 2 E, 3 S, 4 W with the neighbours
/// across faces 3, 4 numbered below it and those across faces 1, 2 above it (or ghosts),
/// and the grid counts only simple cells: the stencil SIP, ICCG and ICCGSTAB require.
bool solver_grid_is_four_face(const GridRecord& g);

/// Bytes held by the solver's work space (for reports and benchmarks).
long long solver_storage_bytes(const SolverRecord& s);

}  // namespace qel
