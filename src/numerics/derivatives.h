// The spatial-derivative module: defaults, cards, start-up and per-step refresh of the two
// gradient operators, the limiter spacing ratios and the summary lines of the chosen
// scheme and limiter. Operator weights: numerics/gradient_coef.h; evaluation:
// numerics/gradient.h; limiters: numerics/limiters.h.
#pragma once

#include <array>
#include <string>
#include <vector>
#include <string_view>

#include "records/grid.h"
#include "records/derivatives.h"
#include "core/cardstream.h"
#include "core/diag.h"
#include "core/types.h"

namespace qel {

struct CardRefRow;

/// What the operator builders read besides the module's own record: grid geometry, the
/// face interpolation weights fintp (cell, face) and the wet flags (1 wet, 0 dry) of every
/// cell 1..ncells_total, ghost cells included.
struct GradInputs {
  const GridRecord& g;
  const FaceField<real>& fintp;
  const CellField<int>& iwet;
  DiagRecord& diag;
};

/// Defaults before any card: CBGGCR, inverse-distance power 1, no slope limiter.
void der_default(DerRecord& der);

/// Offers one card: `card` is the card name of the line `cs` has just returned. Takes the
/// scheme cards (SPATIAL_DERIVATIVE_METHOD / _SCHEME, SPATIAL_DERIVATIVE(S)),
/// INVERSE_DISTANCE_POWER and SLOPE_LIMITER, re-reading the line for the value; returns
/// true when the card was taken. An unknown scheme word, or one of the four scheme names
/// without an operator (CBGGFR, CBGGLR, NBGG, CBWLSNS), stops the run.
bool der_cards(DerRecord& der, CardStream& cs, std::string_view card, DiagRecord& diag);

/// The rows of the spatial-derivative card table, for the card reference.
std::vector<CardRefRow> der_card_rows();


/// Stencil capacity of an operator for `scheme` on grid g: the largest number of entries
/// that any x or y stencil of an active cell can hold (a counting pass over the stencils).
int der_stencil_capacity(const GridRecord& g, DerScheme scheme);

/// Allocates and zero-fills one operator from its ncell, nmaxst and scheme.
void grad_op_alloc(GradOperator& op, const GridRecord& g);
/// Allocates both operators, the cell list, the work space and (with a limiter) the
/// spacing ratios; the operators' ncell, nmaxst and scheme must be set.
void der_coef_setup(DerRecord& der, const GridRecord& g);

/// Start-up once the grid, the wet flags and fintp exist: checks the scheme (CBGGCR
/// becomes CBGG without joint or polygon cells or without skewness correction), builds
/// grad_op_full and grad_op_wet over cells 1..ncells and computes the limiter ratios.
void der_init(DerRecord& der, const GradInputs& in, bool skewness_correction);

/// Brings grad_op_wet up to date with the current wet flags: rebuilds every active cell
/// whose own flag or a neighbour's flag differs from the flags its column was built for.
void der_refresh(DerRecord& der, const GradInputs& in);

/// Frees grad_op_full once the start-up has taken the bed slopes from it, in a run whose
/// steps never take a gradient over all cells (no bed change, no atmospheric pressure
/// field); a gradient asked of the freed operator stops with a logic_error.
void der_release_full(DerRecord& der);

/// Summary name of a scheme / limiter (a value without a row gives "").
std::string_view der_scheme_name(DerScheme s);
std::string_view slope_limiter_name(SlopeLimiter l);

/// The two summary lines of the module, in the order the implicit-scheme summary prints
/// them: "    Slope Limiter:              NAME", "    Spatial Derivative Scheme:  NAME".
std::array<std::string, 2> der_summary_lines(const DerRecord& der);

}  // namespace qel
