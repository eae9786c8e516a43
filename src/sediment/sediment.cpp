// Sediment module entry points: defaults, cards, set-up, summary and step (transport not built
// yet: sedtrans stays off).
#include "sediment/sediment.h"

#include "model/model.h"

namespace qel {

void sed_default(Model& m) { m.sed = SedRecord{}; }

bool sed_cards(Model&, const std::string&) { return false; }

void sed_init(Model&) {}

void sed_summary_print(Model&) {}

void sed_step(Model&) {}

}  // namespace qel
