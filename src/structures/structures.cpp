// Hydraulic-structure module entry points: defaults, cards, set-up and summary (no structure
// kinds yet).
#include "structures/structures.h"

#include "model/model.h"

namespace qel {

void struct_default(Model& m) { m.structs = StructRecord{}; }

bool struct_cards(Model&, const std::string&) { return false; }

void struct_init(Model&) {}

void struct_summary_print(Model&) {}

}  // namespace qel
