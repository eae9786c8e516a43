// Keeping the water of a flow step: no cell gives away more water than it holds, and every
// cell's level is the one its own volume balance gives with the step's final face fluxes.
#pragma once

#include "core/types.h"

namespace qel {

struct Model;

/// Fraction of a cell's water at the previous level that it keeps at the new one at least:
/// tcoef_older / tcoef_new when the run uses the three-level scheme (in its two-level steps
/// too), else 0. With it the weighted water tcoef_new d - tcoef_older d1 of every cell stays
/// non-negative, so that a cell that stops exchanging water settles at or above its bed.
real keep_ratio(const Model& m);

/// The lowest p (grav x level, m^2/s^2) a cell of bed p `pb` (grav zb) whose previous level
/// stood at `p1` may reach in this step: its bed plus `ratio` times the water it held.
inline real keep_floor(real pb, real p1, real ratio) { return pb + ratio * (p1 > pb ? p1 - pb : 0.0f); }

/// After the outer iterations of a step: the outflows of every active cell that would take
/// it below its keep floor are cut back (both sides of each face, boundary faces included,
/// until no cell is over-drawn), and p and h of the cells beside a cut follow the water it
/// kept back. Then every active cell takes p from its volume balance with the final fluxes,
/// polygon cells excepted, with the structure discharges for the cells beside structures.
/// Returns true when a level moved.
bool hydro_keep_water(Model& m);

}  // namespace qel
