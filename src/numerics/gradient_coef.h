// Builders of the gradient-operator weights: cell-based Green-Gauss, the cell-reconstruction
// correction, inverse-distance weighted least squares and three-point finite differences.
// Each rewrites the columns of the listed cells only and touches no other column.
#pragma once

#include <span>

#include "records/derivatives.h"
#include "numerics/derivatives.h"

namespace qel {

/// Green-Gauss weights of the listed cells (1-based active numbers) into op. In a wet
/// operator dry cells get empty stencils and a dry neighbour's face takes the cell's value.
void grad_coef_gg(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells);

/// CBGGCR correction weights of the listed cells (run after grad_coef_gg on the same list):
/// refinement faces on grids with joint cells, every face on polygon grids.
void grad_coef_cr(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells);

/// Weighted least-squares weights (power der.idw_power) of the listed cells; a cell whose
/// usable neighbours lie on one line falls back to Green-Gauss with a warning.
void grad_coef_wls(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells);

/// Finite-difference weights of the listed cells; stops the run unless every active cell
/// is simple.
void grad_coef_fd(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells);

/// Stores the work stencil of positions 0..npos-1 (der.wk_cell, der.wk_x, der.wk_y) into
/// column `cell`: weights above 1e-8 in magnitude, each direction on its own; with
/// `zero_sum` each stored stencil is then shifted so that its weights sum to zero.
void grad_coef_compact(DerRecord& der, GradOperator& op, int cell, int npos, bool zero_sum,
                       DiagRecord& diag);

/// Rebuilds the listed columns of op with the builder(s) of op.scheme (nothing for the
/// schemes without a builder).
void grad_build(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells);

}  // namespace qel
