// The grid module's operations called by the flow start-up: defaults, card reader,
// the "Reading Grid" step and the "Grid" summary block.
#pragma once

#include <vector>

#include <string_view>

namespace qel {

struct CardRefRow;
struct DiagRecord;
struct GridRecord;
struct OutRecord;
struct RunRecord;

/// Grid defaults, before any card is read: counts 0, nmaxfaces 4, angle/origin/latitude 0,
/// local projection in metres. grid_file and tele_file (set by the run-file step) are kept.
void grid_default(GridRecord& g);

/// Grid card reader: takes `card` (the name of the current line of run.card_unit) when
/// it is a grid card, reads its values (and, for a projection block, the block's lines)
/// and returns true; returns false and reads nothing otherwise.
bool grid_cards(GridRecord& g, RunRecord& run, DiagRecord& d, std::string_view card);

/// The rows of the grid card table, for the card reference.
std::vector<CardRefRow> grid_card_rows();

/// "Reading Grid" (the caller writes that progress text): a telescoping file that exists
/// wins, else the grid type and the extension of grid_file choose the reader; then the
/// geometry of the grid is built. Stops on an unsupported grid file or an empty grid.
void grid_read(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out);

/// Writes the "Grid" summary block to the console and the diagnostics file.
void grid_summary_print(DiagRecord& d, const GridRecord& g);

}  // namespace qel
