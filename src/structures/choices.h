// The structures' choice settings read by word, one row per value: the card words and the
// label.
#pragma once

#include "core/choice.h"
#include "records/structures.h"

namespace qel {

/// Tide-gate operations; always open has no word of its own.
inline constexpr std::array<ChoiceRow<GateOperation>, 4> gate_operations = {{
    {GateOperation::regular, {"REG"}, "REGULAR"},
    {GateOperation::designated, {"DES"}, "DESIGNATED"},
    {GateOperation::ebb, {"EBB"}, "EBB"},
    {GateOperation::always_open, {}, "ALWAYS_OPEN"},
}};
/// OPERATION_TYPE of a schedule block: the first three letters count; another word keeps
/// the gate always open.
inline constexpr ChoiceCard gate_operation_card =
    choice_card(gate_operations, 3, ChoiceOther::take, GateOperation::always_open);

/// Culvert barrels.
inline constexpr std::array<ChoiceRow<CulvertShape>, 2> culvert_shapes = {{
    {CulvertShape::circular, {"CIR"}, "CIRCULAR"},
    {CulvertShape::box, {}, "BOX"},
}};
/// TYPE of a culvert block: a word beginning CIR is circular; another word is a box.
inline constexpr ChoiceCard culvert_shape_card =
    choice_card(culvert_shapes, kChoiceHead, ChoiceOther::take, CulvertShape::box);

}  // namespace qel
