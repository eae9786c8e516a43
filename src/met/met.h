// Wind and atmospheric-pressure module entry points (no forcing yet: zero wind stress).
#pragma once

#include <string>

namespace qel {

struct Model;

void met_default(Model& m);
/// Card reader of the wind and pressure cards; true when the card was taken.
bool met_cards(Model& m, const std::string& card);
void met_init(Model& m);
void met_print(Model& m);

}  // namespace qel
