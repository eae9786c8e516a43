// Spatial-derivative settings (scheme, slope limiter, inverse-distance power), the two
// precomputed gradient operators, the limiter spacing ratios and the module's work space.
// Pure data: the operations live in numerics/derivatives.h, gradient.h and limiters.h.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/types.h"

namespace qel {

/// Derivative scheme (rows in numerics/choices.h; HYBRID is never chosen by a card).
enum class DerScheme : int {
  hybrid = 0,
  cbgg = 1,     ///< cell-based Green-Gauss
  cbggcr = 2,   ///< Green-Gauss with cell reconstruction (lagged skewness correction)
  cbggfr = 3,   ///< named only: has no operator builder
  cbgglr = 4,   ///< named only
  nbgg = 5,     ///< named only
  cbwlsfs = 6,  ///< inverse-distance weighted least squares
  cbwlsns = 7,  ///< named only
  cbfd = 8,     ///< three-point finite differences (grids of simple cells only)
};

/// Slope limiter (rows in numerics/choices.h); the value is the limiter index that the
/// gradient operations take (anything outside 1..8 means no limiting).
enum class SlopeLimiter : int {
  none = 0,
  minmod = 1,
  van_leer = 2,
  van_albada = 3,
  muscl = 4,
  bj = 5,    ///< Barth-Jespersen bounds with the clipped ratio
  bjv = 6,   ///< Barth-Jespersen bounds with the Venkatakrishnan-type function
  lcd = 7,   ///< per-face local bounds with the clipped ratio
  lcdv = 8,  ///< per-face local bounds with the Venkatakrishnan-type function
};

/// A gradient operator: per-cell x and y stencils (cell numbers and weights) such that
/// dphi/dx(i) = sum_j wx(i, j) * phi(istx(i, j)), j = 1..nstx(i), in field units per metre;
/// for CBGGCR also the correction stencils applied to the lagged gradients.
/// Columns are indexed (cell 1..ncell, entry 1..capacity): a cell's entries are contiguous.
struct GradOperator {
  bool wet_only = false;             ///< false: every cell (grad_op_full); true: wet cells only, dry neighbours are walls
  DerScheme scheme = DerScheme::cbgg;  ///< scheme the operator was built for
  int ncell = 0;                     ///< number of cell columns (ncells_total)
  int nmaxst = 0;                    ///< stencil capacity: second extent of istx, isty, wx, wy
  int nmaxcr = 0;                    ///< correction-stencil capacity (CBGGCR only)

  // Counts and wet flags in 8 bits: a stencil has the cell, its faces and at most the
  // extended stencil (der_init checks the capacity fits).
  CellField<std::int8_t> nstx;  ///< entries of the x stencil of each cell (0: gradient 0)
  CellField<std::int8_t> nsty;  ///< entries of the y stencil
  Array2<int> istx;     ///< (i, j) cells of the x stencil
  Array2<int> isty;     ///< (i, j) cells of the y stencil
  Array2<real> wx;      ///< (i, j) x weights, 1/m
  Array2<real> wy;      ///< (i, j) y weights, 1/m

  // CBGGCR correction: d/dx(i) += sum_j wcrxx(i,j) gx_old(icrx(i,j)) + wcrxy(i,j) gy_old(icrx(i,j)),
  // and the same for y with icry, wcryx, wcryy (the xx/yy weights on polygon grids only).
  CellField<int> ncrx;  ///< entries of the x-correction stencil
  CellField<int> ncry;  ///< entries of the y-correction stencil
  Array2<int> icrx;     ///< (i, j) cells of the x-correction stencil
  Array2<int> icry;     ///< (i, j) cells of the y-correction stencil
  Array2<real> wcrxy;   ///< (i, j) weight of dphi/dy of icrx(i, j) in the correction of dphi/dx at i
  Array2<real> wcryx;   ///< (i, j) weight of dphi/dx of icry(i, j) in the correction of dphi/dy at i
  Array2<real> wcrxx;   ///< (i, j) weight of dphi/dx of icrx(i, j) in dphi/dx at i (polygon grids)
  Array2<real> wcryy;   ///< (i, j) weight of dphi/dy of icry(i, j) in dphi/dy at i (polygon grids)

  /// Wet operator only: the wet flags (1..ncell) the columns were last brought up to date
  /// with. der_refresh rebuilds wherever the current flags differ from these.
  CellField<std::int8_t> iwet_built;
};

/// State of the spatial-derivative module for the whole run.
struct DerRecord {
  // ---- settings (defaults and cards) ----------------------------------------------------
  DerScheme deriv_scheme = DerScheme::cbggcr;    ///< may be lowered to CBGG by der_init
  int idw_power = 1;                             ///< inverse-distance power of CBWLSFS, 0..2
  SlopeLimiter slope_limiter = SlopeLimiter::none;

  // ---- operators ------------------------------------------------------------------------
  GradOperator grad_op_full;  ///< built once over all active cells (bed slopes, air pressure)
  GradOperator grad_op_wet;   ///< over the wet cells, refreshed every hydrodynamic step

  Array1<int> grad_cells;  ///< 1..ngrad_cells: cells whose columns the next build pass rebuilds
  int ngrad_cells = 0;

  /// Spacing ratios (x_P - x_W) / (x_E - x_P) and (y_P - y_S) / (y_N - y_P) per cell for the
  /// ratio limiters; allocated (1.0) only when a slope limiter is chosen.
  CellField<real> lim_ratio_x;
  CellField<real> lim_ratio_y;

  // ---- work space (sized by der_init, so no step allocates) ------------------------------
  CellField<char> rebuild_flag;  ///< refresh: cells to rebuild
  std::vector<int> wk_cell;      ///< builder work stencil: cell of position 0..n-1
  std::vector<dreal> wk_x;       ///< builder work stencil: x weights
  std::vector<dreal> wk_y;       ///< builder work stencil: y weights
  std::vector<dreal> wk_om;      ///< least squares: per-position inverse-distance weight
  std::vector<dreal> wk_ax;      ///< least squares: weighted dx per position
  std::vector<dreal> wk_ay;      ///< least squares: weighted dy per position
  /// Lagged gradients on entry of a CBGGCR evaluation (x, y of up to two fields).
  std::array<CellField<real>, 4> grad_old;
};

}  // namespace qel
