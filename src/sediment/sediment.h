// Sediment module entry points: defaults, cards, set-up, summary and step (transport not built
// yet: sedtrans stays off).
#pragma once

#include <string>

namespace qel {

struct Model;

void sed_default(Model& m);
/// Card reader of the sediment cards; true when the card was taken.
bool sed_cards(Model& m, const std::string& card);
void sed_init(Model& m);
void sed_summary_print(Model& m);
/// The sediment step at the current time (called only when sedtrans is on).
void sed_step(Model& m);

}  // namespace qel
