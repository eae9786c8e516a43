// The diagnostics card table, for the card reference (diag_cards in core/diag.h reads the cards).
#pragma once

#include <vector>

namespace qel {

struct CardRefRow;

/// The rows of the diagnostics card table: DEBUG_MODE, DIAGNOSTIC_FILE, DIAGNOSTIC_LEVEL.
std::vector<CardRefRow> diag_card_rows();

}  // namespace qel
