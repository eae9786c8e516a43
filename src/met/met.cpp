// Wind and atmospheric-pressure module entry points (no forcing yet: zero wind stress).
#include "met/met.h"

#include "model/model.h"

namespace qel {

void met_default(Model& m) { m.met = MetRecord{}; }

bool met_cards(Model&, const std::string&) { return false; }

void met_init(Model&) {}

void met_print(Model&) {}

}  // namespace qel
