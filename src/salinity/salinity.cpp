// Salinity module entry points: defaults, cards, set-up, summary and step (transport not built
// yet: calc_salinity stays off).
#include "salinity/salinity.h"

#include "model/model.h"

namespace qel {

void sal_default(Model& m) { m.sal = SalRecord{}; }

bool sal_cards(Model&, const std::string&) { return false; }

void sal_init(Model&) {}

void sal_print(Model&) {}

void sal_solve(Model&) {}

}  // namespace qel
