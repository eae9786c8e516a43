// Gradient evaluation with a prebuilt operator: stencil sums, the lagged CBGGCR correction
// and the slope limiter chosen by index. One routine serves every field; callers keep one
// persistent pair of gradient arrays per field (the correction reads the previous values).
#pragma once

#include "records/grid.h"
#include "records/derivatives.h"
#include "core/types.h"

namespace qel {

/// x and y gradients (field units per metre) of phi at active cells 1..ncells, corrected
/// (CBGGCR) and limited with `lim`; dphidx, dphidy (1..ncells_total) hold the previous
/// gradients of the same field on entry; ghost entries are left as they were.
void der_grad_limited(DerRecord& der, const GridRecord& g, const GradOperator& op,
                      SlopeLimiter lim, const CellField<real>& phi, CellField<real>& dphidx,
                      CellField<real>& dphidy);

/// The four gradients of the pair (u, v) at cells 1..ncells in one pass, each field
/// corrected with its own previous gradients and limited on its own.
void der_grad_vector(DerRecord& der, const GridRecord& g, const GradOperator& op,
                     SlopeLimiter lim, const CellField<real>& u, const CellField<real>& v,
                     CellField<real>& dudx, CellField<real>& dudy, CellField<real>& dvdx,
                     CellField<real>& dvdy);

/// Plain x-stencil sum of phi at cell i (1-based), 1/m; 0 for an empty stencil.
real der_grad_eval_x(const GradOperator& op, int i, const CellField<real>& phi);
/// Plain y-stencil sum of phi at cell i.
real der_grad_eval_y(const GradOperator& op, int i, const CellField<real>& phi);
/// At cell i: x-stencil sum of f into dfdx and y-stencil sum of g into dgdy.
void der_grad_eval_xy(const GradOperator& op, int i, const CellField<real>& f,
                      const CellField<real>& g, real& dfdx, real& dgdy);
/// For every active cell: x-stencil sum of f into dfdx, y-stencil sum of g into dgdy
/// (second derivatives when f, g are gradients). No correction, no limiter.
void der_eval_dxdy(const GridRecord& grid, const GradOperator& op, const CellField<real>& f,
                   const CellField<real>& g, CellField<real>& dfdx, CellField<real>& dgdy);

}  // namespace qel
