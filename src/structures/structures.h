// Hydraulic-structure module entry points: defaults, cards, set-up and summary (no structure
// kinds yet).
#pragma once

#include <string>

namespace qel {

struct Model;

/// The four structure counts to 0.
void struct_default(Model& m);
/// Card reader of the structure cards; true when the card was taken.
bool struct_cards(Model& m, const std::string& card);
void struct_init(Model& m);
void struct_summary_print(Model& m);

}  // namespace qel
