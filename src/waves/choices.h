// The choice settings of the waves on the flow grid, one row per value: the card words and
// the summary label.
#pragma once

#include "core/choice.h"
#include "records/waves.h"
#include "waves/wavegrid.h"

namespace qel {

/// Roller transport schemes.
inline constexpr std::array<ChoiceRow<RollerScheme>, 3> roller_schemes = {{
    {RollerScheme::upwind1, {"UPWIND1"}, "UPWIND1"},
    {RollerScheme::lax, {"LAX"}, "LAX"},
    {RollerScheme::upwind2, {"UPWIND2", "SOU"}, "UPWIND2"},
}};
/// ROLLER_SCHEME: a word beginning LAX, UPWIND2 or SOU, case as written; another word takes
/// the first-order upwind scheme.
inline constexpr ChoiceCard roller_scheme_card =
    choice_card(roller_schemes, kChoiceHead, ChoiceOther::take, RollerScheme::upwind1);

/// Smoothing of the wave-grid fields handed to the flow (no card chooses it).
inline constexpr std::array<ChoiceRow<WaveSmoothing>, 2> wave_smoothings = {{
    {WaveSmoothing::every_cell, {}, "every cell"},
    {WaveSmoothing::wet_cells, {}, "wet cells only"},
}};

}  // namespace qel
