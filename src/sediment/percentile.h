// Grain diameter of a percentile of the mixing layer, from the bed fractions of each cell.
#pragma once

#include "core/types.h"

namespace qel {

struct SedRecord;

/// out[i], i = 1..ncells: the diameter (in the unit of dlim, metres after the start-up) below
/// which `percent` (1..99) of the mixing layer's material lies, interpolated in ln d between
/// the bounds of the class it falls in; classes of equal diameter count as one interval.
/// Needs pbk, diam, dlim and lndlim.
void diameter_percentile(const SedRecord& s, int ncells, int percent, CellField<real>& out);

}  // namespace qel
