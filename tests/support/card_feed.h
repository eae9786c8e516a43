// Card lines offered to a card reader as the flow driver's card loop offers them.
#pragma once

#include <string>
#include <vector>

#include "core/cardstream.h"
#include "core/cardvalues.h"

namespace qel::testsupport {

/// Opens `text` on `cs` as the card file `file` and offers the card name of every line to `take`
/// (which reads the values from `cs`), as the card loop does: blank lines and comment lines
/// ('!' or '#') are passed over and END_PARAMETERS ends the list. Returns the names `take`
/// did not take.
template <class Take>
std::vector<std::string> feed_card_lines(CardStream& cs, const std::string& text, Take&& take,
                                         const std::string& file = "test.qlcards") {
  std::vector<std::string> left;
  cs.open_text(text, file);
  std::string line;
  while (cs.next(line)) {
    const std::string name = card_name_of(line);
    if (name.empty() || name[0] == '!' || name[0] == '#') continue;
    if (name.compare(0, 14, "END_PARAMETERS") == 0) break;
    if (!take(name)) left.push_back(name);
  }
  return left;
}

}  // namespace qel::testsupport
