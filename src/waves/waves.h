// Waves on the flow grid: constant waves, surface roller and the wave start-up of a flow run
// (no wave forcing yet).
#pragma once

#include <string>

namespace qel {

struct Model;

void roller_default(Model& m);
/// Card reader of the roller cards; true when the card was taken.
bool roller_cards(Model& m, const std::string& card);
void roller_print(Model& m);
void wave_const_default(Model& m);
/// Card reader of the constant-wave cards; true when the card was taken.
bool wave_const_cards(Model& m, const std::string& card);
/// The wave start-up of a flow run, by run mode.
void wave_init(Model& m);

}  // namespace qel
