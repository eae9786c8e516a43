// Boundary module entry points: defaults, cards, set-up and summary.
#pragma once

#include <string>
#include <vector>

namespace qel {

struct Model;
struct BndInput;
struct BndRecord;
struct CardRefRow;
struct CardRefSection;
struct DiagRecord;
struct GridRecord;

/// Every boundary record count to 0, the damping to 0, no tidal pairing open.
void bnd_default(BndRecord& b, GridRecord& g);
/// Card reader of the boundary cards and blocks (the line is the current line of
/// in.cs); true when the card was taken.
bool bnd_cards(BndInput& in, const std::string& card);

/// The rows of the boundary card table, for the card reference.
std::vector<CardRefRow> bnd_card_rows();
/// The card tables of the BOUNDARY_BEGIN block and its sub-blocks, for the card reference.
std::vector<CardRefSection> bnd_block_sections();
/// Sets up every boundary string: cells and faces, forcing series, per-cell arrays, the
/// list of all strings and the wall faces.
void bnd_init(Model& m);
/// The "  Boundaries" section of the model summary, console then diagnostics file.
void bnd_print(DiagRecord& d, const BndRecord& bnd, const GridRecord& g);

}  // namespace qel
