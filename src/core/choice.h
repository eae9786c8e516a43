// Settings that choose one of a few methods, formulas, kinds or modes: an enum class with one
// row per value, holding the value's card words and its summary label. A module's rows may
// carry more (per-choice defaults, the function the choice dispatches to); the card reader,
// the summary and the card reference all read the same rows.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <type_traits>
#include <vector>

namespace qel {

/// Card words a row may hold; the used ones come first.
inline constexpr std::size_t kChoiceWords = 5;
using ChoiceWords = std::array<std::string_view, kChoiceWords>;

/// One value of a choice setting: the value, the card words that choose it (the first is
/// the one the reference names first; none when no card word chooses it) and the summary
/// label. A module's row derives from it to carry more; a row with a member `refused` set
/// names a word the reader knows but refuses, stopping the run with the reason.
template <class E>
struct ChoiceRow {
  using Value = E;
  E value{};
  ChoiceWords words{};
  std::string_view label{};
};

/// `ChoiceCard::letters` of a card whose words are heads: a card word is taken by the row
/// whose word it begins with. A `?` in a head stands for any one character, so that a head
/// can test a later character alone ("?????_": a word whose sixth character is "_").
inline constexpr std::size_t kChoiceHead = static_cast<std::size_t>(-1);
inline constexpr char kChoiceAnyChar = '?';

/// What a word card does with a word no row holds.
enum class ChoiceOther {
  stop,  ///< stops the run, naming the card line and the word
  keep,  ///< leaves the setting as it was
  take,  ///< sets the card's `other` value (with a warning where the reader says so)
};

/// How a card reads its word from a table: which words of the rows it matches, on how many
/// letters, and what another word does.
template <class Row>
struct ChoiceCard {
  using Value = typename Row::Value;
  const Row* rows = nullptr;
  std::size_t nrows = 0;
  ChoiceWords Row::*words = &Row::words;  ///< the rows' words this card reads
  /// Letters compared (of the word and the row's word); 0: whole words; kChoiceHead: the
  /// word begins with the row's word
  std::size_t letters = 0;
  ChoiceOther other = ChoiceOther::stop;
  Value other_value{};                    ///< set by another word when `other` is take
};

/// A card that reads `table` (a std::array of rows) with the given rules.
template <class Row, std::size_t N>
constexpr ChoiceCard<Row> choice_card(const std::array<Row, N>& table, std::size_t letters = 0,
                                      ChoiceOther other = ChoiceOther::stop, typename Row::Value other_value = {},
                                      ChoiceWords Row::*words = &Row::words) {
  return {table.data(), N, words, letters, other, other_value};
}

/// True when `word` begins with `head`, a `?` of `head` matching any one character.
constexpr bool choice_head_is(std::string_view word, std::string_view head) {
  if (word.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (head[i] != kChoiceAnyChar && head[i] != word[i]) return false;
  return true;
}

/// True when card word `word` is the row word `row_word` compared on `letters` letters (0:
/// whole words; kChoiceHead: `word` begins with `row_word`, see choice_head_is).
constexpr bool choice_word_is(std::string_view word, std::string_view row_word, std::size_t letters) {
  if (row_word.empty()) return false;
  if (letters == 0) return word == row_word;
  if (letters == kChoiceHead) return choice_head_is(word, row_word);
  return word.substr(0, letters) == row_word.substr(0, letters);
}

/// The first row of `card` that holds `word`, or nullptr.
template <class Row>
constexpr const Row* choice_find(const ChoiceCard<Row>& card, std::string_view word) {
  for (std::size_t i = 0; i < card.nrows; ++i)
    for (std::string_view w : card.rows[i].*card.words)
      if (choice_word_is(word, w, card.letters)) return &card.rows[i];
  return nullptr;
}

/// The value `word` chooses on a card whose other words take its other value
/// (ChoiceOther::take).
template <class Row>
constexpr typename Row::Value choice_value(const ChoiceCard<Row>& card, std::string_view word) {
  const Row* r = choice_find(card, word);
  return r != nullptr ? r->value : card.other_value;
}

/// The row of `value` in `table`, or nullptr.
template <class Table, class E>
constexpr const typename Table::value_type* choice_row(const Table& table, E value) {
  for (const auto& r : table)
    if (r.value == value) return &r;
  return nullptr;
}

/// The summary label of `value` ("" for a value without a row).
template <class Table, class E>
constexpr std::string_view choice_label(const Table& table, E value) {
  const auto* r = choice_row(table, value);
  return r ? r->label : std::string_view();
}

/// The card reference's view of a word card: its words row by row, each row with the value
/// (as an integer) it sets, the letters compared, and what another word does.
struct CardWordRow {
  std::vector<std::string_view> words;
  long value = 0;
  std::string_view label;
  bool refused = false;  ///< the word stops the run
};
struct CardWordList {
  std::vector<CardWordRow> rows;
  std::size_t letters = 0;
  ChoiceOther other = ChoiceOther::stop;
  long other_value = 0;
};

/// The word list of `Card` (a constexpr ChoiceCard), for CardDoc::words.
template <const auto& Card>
CardWordList choice_card_words() {
  CardWordList l;
  l.letters = Card.letters;
  l.other = Card.other;
  l.other_value = static_cast<long>(Card.other_value);
  for (std::size_t i = 0; i < Card.nrows; ++i) {
    const auto& r = Card.rows[i];
    CardWordRow w;
    for (std::string_view s : r.*Card.words)
      if (!s.empty()) w.words.push_back(s);
    if (w.words.empty()) continue;
    w.value = static_cast<long>(r.value);
    w.label = r.label;
    if constexpr (requires { r.refused; }) w.refused = r.refused;
    l.rows.push_back(std::move(w));
  }
  return l;
}

}  // namespace qel
