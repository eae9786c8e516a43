// A quiet model for the meteorological tests and a card loop over card text.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "met/met.h"
#include "model/model.h"

namespace qel::mettest {

struct MetModel {
  Model m;
  std::ostringstream out;
  std::istringstream in{"\n"};
  MetModel() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    met_default(m);
  }
  /// Offers every line of `text` to met_cards, as the card loop does; returns the card
  /// names nobody took.
  std::vector<std::string> cards(const std::string& text) {
    m.run.card_unit.open_text(text, "met.qlcards");
    std::vector<std::string> left;
    std::string line;
    while (m.run.card_unit.next(line)) {
      const std::string name = card_name_of(line);
      if (!name.empty() && !met_cards(m, name)) left.push_back(name);
    }
    return left;
  }
};

}  // namespace qel::mettest
