// Boundary module entry points: defaults, cards, set-up and summary.
#pragma once

#include <string>
#include <vector>

namespace qel {

struct Model;
struct CardRefRow;

/// Every boundary record count to 0, the damping to 0, no tidal pairing open.
void bnd_default(Model& m);
/// Card reader of the boundary cards and blocks (the line is the current line of
/// m.run.card_unit); true when the card was taken.
bool bnd_cards(Model& m, const std::string& card);

/// The rows of the boundary card table, for the card reference.
std::vector<CardRefRow> bnd_card_rows();
/// Sets up every boundary string: cells and faces, forcing series, per-cell arrays, the
/// list of all strings and the wall faces.
void bnd_init(Model& m);
/// The "  Boundaries" section of the model summary, console then diagnostics file.
void bnd_print(Model& m);

}  // namespace qel
