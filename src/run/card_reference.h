// The card reference of the flow model: every module's card table, in the order the card
// loop offers a card to the modules. docs/cards.md is this reference as Markdown.
#pragma once

#include <string>
#include <vector>

#include "core/cardtable.h"

namespace qel {

/// Every module's card rows, one section a module, in card-loop order (steering first).
std::vector<CardRefSection> flow_card_reference();

/// The whole reference as docs/cards.md holds it.
std::string flow_card_reference_markdown();

}  // namespace qel
