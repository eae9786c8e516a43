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

/// A kind of observation cells: its name, its variables (a text file each, in this order)
/// and the label of its increment in the summary.
struct ObsKindRow : ChoiceRow<ObsKindId> {
  std::array<std::string_view, 5> vars{};
  std::string_view increment_label{};
};
inline constexpr std::array<ObsKindRow, 4> obs_kind_rows = {{
    {{ObsKindId::time_series, {}, "Time_Series"}, {"u", "v", "eta", "velpro"}, "  Time series increment:     "},
    {{ObsKindId::flow_rate, {}, "Flow_Rate"}, {"Qx", "Qy"}, "  Flow rate increment:       "},
    {{ObsKindId::transport, {}, "Transport"}, {"Csus", "qtx", "qty", "sal", "Csuspro"}, "  Transport increment:       "},
    {{ObsKindId::bed_composition, {}, "Bed_Composition"}, {"bed"}, "  Bed increment:             "},
}};

}  // namespace qel
