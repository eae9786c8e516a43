// Salinity module entry points: defaults, cards, set-up, summary and step (transport not built
// yet: calc_salinity stays off).
#pragma once

#include <string>

namespace qel {

struct Model;

void sal_default(Model& m);
/// Card reader of the salinity cards; true when the card was taken.
bool sal_cards(Model& m, const std::string& card);
void sal_init(Model& m);
void sal_print(Model& m);
/// The salinity step at the current time (called only when calc_salinity is on).
void sal_solve(Model& m);

}  // namespace qel
