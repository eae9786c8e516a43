// Card lines offered to a card reader as the flow driver's card loop offers them.
#pragma once

#include <string>
#include <vector>

#include "core/cardstream.h"
#include "core/cardvalues.h"

namespace qel::testsupport {

/// Opens `text` on `cs` as "test.qlcards" and offers the card name of every line that holds
/// one to `take` (which reads the values from `cs`); returns the names it did not take.
template <class Take>
std::vector<std::string> feed_card_lines(CardStream& cs, const std::string& text, Take&& take) {
  std::vector<std::string> left;
  cs.open_text(text, "test.qlcards");
  std::string line;
  while (cs.next(line)) {
    const std::string name = card_name_of(line);
    if (!name.empty() && !take(name)) left.push_back(name);
  }
  return left;
}

}  // namespace qel::testsupport
