// One table form for every module's single-line cards: each row lists a card's names with
// the handler that reads its values and what the card reference says of it (value kind,
// unit, range, the setting it changes, a one-line description). The card loop offers a
// card name to each module's table; docs/cards.md is generated from the same rows.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/cardvalues.h"
#include "core/choice.h"

namespace qel {

/// Card names are their line's first word cut to 37 characters; tables compare on as many.
inline constexpr std::size_t kCardTableNameWidth = 37;

/// What a card's value is, as the card reference names it.
enum class CardKind {
  on_off,   ///< ON or OFF
  number,   ///< a real number (with a unit word where `unit` is given)
  integer,  ///< a whole number
  word,     ///< one word out of a fixed set
  text,     ///< a name or a label, taken as written
  file,     ///< a file name
  dataset,  ///< a file and a dataset path inside it
  date,     ///< a calendar date and time
  list,     ///< a count and a list of values, or several values
  block,    ///< opens a block of lines that ends with its own end card
  none,     ///< no value (an end card, or a card taken without effect)
};

/// The card reference's part of a table row.
struct CardDoc {
  CardKind kind = CardKind::none;
  std::string_view unit{};            ///< unit of the value when no unit word is given
  const CardRange* range = nullptr;   ///< range checked on reading, if any
  std::string_view target{};          ///< the setting the card changes
  std::string_view text{};            ///< one line on what the card does
  std::string_view layout{};          ///< the values after the card name, where the kind alone does not say
  CardWordList (*words)() = nullptr;  ///< a word card's words, from its choice rows
};

/// A card and its other names (unused slots empty, after the used ones), the handler that
/// reads its values from the card stream, and its entry in the card reference.
template <class Ctx, std::size_t N>
struct CardTableEntry {
  std::array<std::string_view, N> names;
  void (*handler)(Ctx&, const std::string&);
  CardDoc doc{};
};

/// True when card name `name` (as the card loop cuts it) is `table_name`.
inline bool card_name_is(std::string_view name, std::string_view table_name) {
  return name == table_name.substr(0, kCardTableNameWidth);
}

/// The first entry of `table` that names `name`, or nullptr.
template <class Table>
const typename Table::value_type* card_table_find(const Table& table, std::string_view name) {
  for (const auto& e : table) {
    for (std::string_view n : e.names) {
      if (n.empty()) break;
      if (card_name_is(name, n)) return &e;
    }
  }
  return nullptr;
}

/// Runs the handler of the entry that names `name`; false when no entry does.
template <class Table, class Ctx>
bool card_table_take(const Table& table, Ctx& ctx, const std::string& name) {
  const auto* e = card_table_find(table, name);
  if (e == nullptr) return false;
  e->handler(ctx, name);
  return true;
}

/// What a card handler reads with: the message writer and the card stream. Every context of
/// a card table gives its own by an overload `CardIo card_io(Ctx&)`.
struct CardIo {
  DiagRecord& diag;
  CardStream& cs;
};

/// The handlers of the plain value cards, one form for every module's table: the value
/// goes to member `F` of the record `Rec(ctx)` gives.
/// A number, as written (after its unit word, if any).
template <auto Rec, auto F, class Ctx>
void card_number(Ctx& ctx, const std::string& card) {
  const CardIo io = card_io(ctx);
  Rec(ctx).*F = card_read_number(io.diag, io.cs, card);
}

/// A number within `R`; out of it the run stops naming the card, its line and the range.
template <auto Rec, auto F, const CardRange& R, class Ctx>
void card_number_in(Ctx& ctx, const std::string& card) {
  const CardIo io = card_io(ctx);
  Rec(ctx).*F = card_read_number_in(io.diag, io.cs, card, R);
}

/// ON or OFF.
template <auto Rec, auto F, class Ctx>
void card_on_off(Ctx& ctx, const std::string&) {
  const CardIo io = card_io(ctx);
  card_read_boolean(io.diag, io.cs, Rec(ctx).*F);
}

/// One row of a card table as the card reference lists it.
struct CardRefRow {
  std::vector<std::string_view> names;
  CardDoc doc;
};

/// The rows of `table` in table order, for the card reference.
template <class Table>
std::vector<CardRefRow> card_table_rows(const Table& table) {
  std::vector<CardRefRow> rows;
  for (const auto& e : table) {
    CardRefRow r;
    for (std::string_view n : e.names)
      if (!n.empty()) r.names.push_back(n);
    r.doc = e.doc;
    rows.push_back(std::move(r));
  }
  return rows;
}

/// A module's part of the card reference: a title, a line on it, and its rows. The rows of
/// a block are the cards its own reader takes between its opener and its end card.
struct CardRefSection {
  std::string_view title;
  std::string_view text;
  std::vector<CardRefRow> rows;
  std::string_view block{};  ///< the card that opens the block; empty for the card loop's cards
};

/// The card reference (Markdown) of `sections`, in the order given.
std::string card_reference_markdown(const std::vector<CardRefSection>& sections);

/// The reference's name of a value kind ("ON/OFF", "number", ...; none has no name).
std::string_view card_kind_name(CardKind kind);

/// The reference's text of a word card's words, e.g. "`CONSTANT`, `SUBGRID`/`SUBGRID-V2`;
/// another word stops the run".
std::string card_words_text(const CardWordList& words);

/// The reference's text of a range in its unit, e.g. "> 0 and <= 100 m/s^2".
std::string card_range_text(const CardRange& range);

}  // namespace qel
