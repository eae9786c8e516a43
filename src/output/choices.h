// The output module's choice settings, one row per value: the summary label and what
// each value brings with it.
#pragma once

#include <array>
#include <string_view>

#include "core/choice.h"
#include "records/output.h"

namespace qel {

/// A source of the initial bed composition, with the lines the initial-condition report
/// gives for it (a warning where nothing was found).
struct IcBedCompositionRow : ChoiceRow<IcBedComposition> {
  std::array<std::string_view, 2> report{};
  bool warning = false;
};
inline constexpr std::array<IcBedCompositionRow, 3> ic_bed_compositions = {{
    {{IcBedComposition::none, {}, "NONE"},
     {"Unable to find initial bed composition", "  Using initial bed composition"},
     true},
    {{IcBedComposition::d35_d50_d90, {}, "D35_D50_D90"},
     {"  Read initial D35, D50 and D90 datasets ",
      "    Calculating bed composition based on D35, D50, and D90 datasets"}},
    {{IcBedComposition::d50_sigma, {}, "D50_SIGMA"},
     {"Read D50 dataset ", "   Calculating bed composition based on D50 dataset and standard deviation"}},
}};

}  // namespace qel
