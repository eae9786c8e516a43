// Projection records: defaults, the horizontal and vertical projection blocks of card
// files, and the names of the vertical codes.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "grid/choices.h"
#include "records/grid.h"
#include "core/cardstream.h"
#include "core/diag.h"

namespace qel {

/// Local coordinates in metres: datum, system and vertical datum LOCAL, units METERS,
/// offset 0; the zone is left as it was.
void proj_default(ProjRecord& p);

/// Reads the lines after a HORIZONTAL_PROJECTION_BEGIN (HORIZ_PROJ_BEGIN) line from `cs`
/// (at most 10 lines, comments included) into hdatum, hsystem, hzone and hunits of `rec`;
/// the other fields are kept. Leaves `cs` after the last line read. Stops the run on a
/// nested begin card and on STATE_PLANE without a zone.
void horiz_proj_block(DiagRecord& d, CardStream& cs, ProjRecord& rec);

/// The same for a VERTICAL_PROJECTION_BEGIN (VERT_PROJ_BEGIN) block: vdatum, vunits,
/// voffset. An unknown datum or units name stops the run.
void vert_proj_block(DiagRecord& d, CardStream& cs, ProjRecord& rec);

/// Name of a projection code in one of the name tables; empty for a code outside it.
template <std::size_t N>
std::string_view proj_name(const std::array<std::string_view, N>& table, int code) {
  return code >= 0 && code < static_cast<int>(N) ? table[static_cast<std::size_t>(code)]
                                                  : std::string_view{};
}

}  // namespace qel
