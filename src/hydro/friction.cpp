// Bottom and wall friction (entry points only until the friction laws are built).
#include "hydro/friction.h"

#include "run/model.h"

namespace qel {

void fric_default(Model&) {}

bool fric_cards(Model&, const std::string&) { return false; }

void fric_init(Model&) {}

void fric_print(Model&) {}

void fric_coefficients(Model&) {}

}  // namespace qel
