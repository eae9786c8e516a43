// Boundary module entry points: defaults, cards, set-up and summary. No boundary kind is read
// yet: every string count stays 0 and the domain is closed by walls.
#pragma once

#include <string>

namespace qel {

struct Model;

/// Every boundary string count to 0.
void bnd_default(Model& m);
/// Card reader of the boundary cards; true when the card was taken.
bool bnd_cards(Model& m, const std::string& card);
/// Sets up every boundary string (none yet).
void bnd_init(Model& m);
/// One summary section per boundary string (none yet).
void bnd_print(Model& m);

}  // namespace qel
