// The spatial transfers' choice settings, one row per value: the extrapolation of the
// grid-to-grid appliers and the wet-dry rule of the cell-to-face transfer. No card reads
// them by word: the callers name the value they need.
#pragma once

#include <array>

#include "core/choice.h"
#include "spatial/gridinterp.h"
#include "spatial/transfer.h"

namespace qel {

inline constexpr std::array<ChoiceRow<Extrapolation>, 4> extrapolations = {{
    {Extrapolation::none, {}, "none"},
    {Extrapolation::scale, {}, "scaled by the taper"},
    {Extrapolation::blend, {}, "blended by the taper"},
    {Extrapolation::copy, {}, "copied"},
}};

inline constexpr std::array<ChoiceRow<FaceMethod>, 5> face_methods = {{
    {FaceMethod::gradient, {}, "gradient extrapolation"},
    {FaceMethod::linear, {}, "linear"},
    {FaceMethod::wet_side, {}, "wet side"},
    {FaceMethod::inner_ghost, {}, "inner value toward a dry ghost"},
    {FaceMethod::wet_only, {}, "wet cells only"},
}};

}  // namespace qel
