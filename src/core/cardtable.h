// One lookup for every module's card table: each module lists its card words with the
// handler that reads the card's values; the card loop offers a card name to each module.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace qel {

/// A card and its other names (unused slots empty, after the used ones), with the handler
/// that reads its values from the card stream.
template <class Ctx, std::size_t N>
struct CardTableEntry {
  std::array<std::string_view, N> names;
  void (*handler)(Ctx&, const std::string&);
};

/// Runs the handler of the entry that names `name`; false when no entry does.
template <class Table, class Ctx>
bool card_table_take(const Table& table, Ctx& ctx, const std::string& name) {
  for (const auto& e : table) {
    for (std::string_view n : e.names) {
      if (n.empty()) break;
      if (n == name) {
        e.handler(ctx, name);
        return true;
      }
    }
  }
  return false;
}

}  // namespace qel
