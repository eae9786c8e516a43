// A quiet model for the meteorological tests and a card loop over card text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_model.h"
#include "met/met.h"
#include "records/model.h"

namespace qel::mettest {

/// A model with the meteorological defaults, whose "press a key" reads an empty line.
struct MetModel : testsupport::ConsoleModel {
  MetModel() : ConsoleModel("\n") { met_default(m); }
  /// Offers every line of `text` to met_cards, as the card loop does; returns the card
  /// names nobody took.
  std::vector<std::string> cards(const std::string& text) {
    return feed(text, [&](const std::string& name) { return met_cards(m, name); }, "met.qlcards");
  }
};

}  // namespace qel::mettest
