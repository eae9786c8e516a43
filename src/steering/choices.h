// The steering's choice settings, one row per value: the words of the transfer-method cards
// and the lines the coupling summary prints for each method.
#pragma once

#include <string>
#include <vector>

#include "core/choice.h"
#include "records/steering.h"

namespace qel {

/// A flow-to-wave transfer method: its formula in the coupling summary, on one line or two
/// (`label` and the continuation `label2`).
template <class E>
struct SteerMethodRow : ChoiceRow<E> {
  std::string_view label2{};
};

// The method cards look at the first characters of their word only: the rows' words are
// heads, tried in row order, and a word no head begins takes the card's other value. The
// digit 1 chooses none, not the method numbered 1.

/// Water level sent to the wave grid: N, n or 1 none; L (upper case) the flow's; 3, or any
/// word with "_" as its sixth character (TIDAL_LAST), the flow's moved on by the tide; any
/// other word (TIDAL, also 0 and 2) the tide's.
inline constexpr std::array<SteerMethodRow<SteerWseMethod>, 4> steer_wse_methods = {{
    {{SteerWseMethod::zero, {"N", "n", "1"}, "wse(wave_time,wave_grid) = 0.0"}},
    {{SteerWseMethod::flow, {"L"}, "wse(wave_time,wave_grid) = wse(flow_time,flow_grid)"}},
    {{SteerWseMethod::flow_tide, {"3", "?????_"}, "wse(wave_time,wave_grid) = wse(flow_time,flow_grid) "},
     "       + tide(wave_time) - tide(flow_time)"},
    {{SteerWseMethod::tide, {"TIDAL"}, "wse(wave_time,wave_grid) = tide(wave_time,flow_grid)"}},
}};
inline constexpr ChoiceCard steer_wse_card =
    choice_card(steer_wse_methods, kChoiceHead, ChoiceOther::take, SteerWseMethod::tide);

/// Current sent to the wave grid: N, n or 1 none; any other word the flow's.
inline constexpr std::array<SteerMethodRow<SteerVelMethod>, 2> steer_vel_methods = {{
    {{SteerVelMethod::zero, {"N", "n", "1"}, "vel(wave_time,wave_grid) = 0.0"}},
    {{SteerVelMethod::flow, {"LAST"}, "vel(wave_time,wave_grid) = vel(flow_time,flow_grid)"}},
}};
inline constexpr ChoiceCard steer_vel_card =
    choice_card(steer_vel_methods, kChoiceHead, ChoiceOther::take, SteerVelMethod::flow);

/// Bed sent to the wave grid: N, n or 1 the wave grid's own; L or l the flow's; any other
/// word (DIFFERENCE) the start depths moved by the flow's bed change.
inline constexpr std::array<SteerMethodRow<SteerBedMethod>, 3> steer_bed_methods = {{
    {{SteerBedMethod::wave, {"N", "n", "1"}, "zb(wave_grid) = zb(wave_grid)"}},
    {{SteerBedMethod::flow, {"L", "l"}, "zb(wave_time,wave_grid) = zb(flow_time,flow_grid)"}},
    {{SteerBedMethod::change, {"DIFFERENCE"}, "zb(wave_time,wave_grid) = zb(start_time,wave_grid) "},
     "     + zb(flow_time,flow_grid) - zb(start_time,flow_grid)"},
}};
inline constexpr ChoiceCard steer_bed_card =
    choice_card(steer_bed_methods, kChoiceHead, ChoiceOther::take, SteerBedMethod::change);

/// Appends the summary lines of `value`, each after `indent`; a number without a row (an
/// argument is stored as given) appends none.
template <class Table, class E>
void steer_method_lines(std::vector<std::string>& lines, std::string_view indent, const Table& table, E value) {
  const auto* r = choice_row(table, value);
  if (r == nullptr) return;
  lines.push_back(std::string(indent) + std::string(r->label));
  if (!r->label2.empty()) lines.push_back(std::string(indent) + std::string(r->label2));
}

}  // namespace qel
