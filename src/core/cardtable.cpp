// The card reference: every module's card table written out as Markdown tables.
#include "core/cardtable.h"

#include <cstdio>

namespace qel {

namespace {

std::string num(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", x);
  return buf;
}

// A table cell: a "|" would end the cell, a line break the row.
std::string cell(std::string_view s) {
  std::string r;
  for (char c : s) {
    if (c == '|') r += "\\|";
    else if (c == '\n') r += ' ';
    else r += c;
  }
  return r;
}

std::string code(std::string_view s) { return s.empty() ? std::string() : "`" + cell(s) + "`"; }

}  // namespace

std::string_view card_kind_name(CardKind kind) {
  switch (kind) {
    case CardKind::on_off: return "ON/OFF";
    case CardKind::number: return "number";
    case CardKind::integer: return "integer";
    case CardKind::word: return "word";
    case CardKind::text: return "text";
    case CardKind::file: return "file";
    case CardKind::dataset: return "file and dataset";
    case CardKind::date: return "date and time";
    case CardKind::list: return "list";
    case CardKind::block: return "block";
    case CardKind::none: return "";
  }
  return "";
}

// In the interval form the range messages use: "[0, 1]", "(0, 100]".
std::string card_range_text(const CardRange& r) {
  return (r.lo_open ? "(" : "[") + num(r.lo) + ", " + num(r.hi) + (r.hi_open ? ")" : "]");
}

std::string card_words_text(const CardWordList& l) {
  std::string t;
  for (const CardWordRow& r : l.rows) {
    if (!t.empty()) t += ", ";
    for (std::size_t i = 0; i < r.words.size(); ++i) t += (i > 0 ? "/" : "") + code(r.words[i]);
    if (r.refused) t += " (refused)";
  }
  if (l.letters == kChoiceHead) {
    t += "; a word beginning with one of these counts";
    bool any = false;
    for (const CardWordRow& r : l.rows)
      for (std::string_view w : r.words) any = any || w.find(kChoiceAnyChar) != std::string_view::npos;
    if (any) t += std::string(", `") + kChoiceAnyChar + "` standing for any character";
  }
  else if (l.letters > 0) t += "; the first " + std::to_string(l.letters) + " letters count";
  switch (l.other) {
    case ChoiceOther::stop: t += "; another word stops the run"; break;
    case ChoiceOther::keep: t += "; another word is passed over"; break;
    case ChoiceOther::take: {
      // The value another word takes may have no card word of its own (none of the formulas).
      std::string as = "none of them";
      for (const CardWordRow& r : l.rows)
        if (r.value == l.other_value) {
          as = code(r.words[0]);
          break;
        }
      t += "; another word takes " + as;
      break;
    }
  }
  return t;
}

std::string card_reference_markdown(const std::vector<CardRefSection>& sections) {
  std::string md =
      "# Card reference\n"
      "\n"
      "Every card of a \".qlcards\" file that the flow model reads, module by module, in the order the\n"
      "card loop offers a card to the modules. This file is generated from the card tables of the code\n"
      "(`cmake --build build --target card_reference` writes it again); do not edit it by hand.\n"
      "\n"
      "A card is one line: its name, then its values. Any of a card's names may be used. Where a card\n"
      "has a unit, a unit word after the value (\"60 s\", \"2 hrs\") converts it; without one the\n"
      "value is taken in the unit shown. A range is checked when the card is read, in the unit\n"
      "shown unless it names its own: \"[\" and \"]\" include the end, \"(\" and \")\" leave it out.\n"
      "Blocks open with their card and end with their own end card; the cards inside a block\n"
      "are listed in a section of their own, after the cards of the module that reads it. Where\n"
      "a card's line holds more than one value, the Value column shows the values in order.\n";
  for (const CardRefSection& s : sections) {
    md += "\n## " + std::string(s.title) + "\n\n";
    if (!s.text.empty()) md += std::string(s.text) + "\n\n";
    md += "| Card | Other names | Value | Unit | Range | Sets | Description |\n";
    md += "|---|---|---|---|---|---|---|\n";
    for (const CardRefRow& r : s.rows) {
      std::string others;
      for (std::size_t i = 1; i < r.names.size(); ++i) others += (i > 1 ? ", " : "") + code(r.names[i]);
      std::string unit(r.doc.unit);
      if (unit.empty() && r.doc.range) unit = r.doc.range->unit;
      std::string range;
      if (r.doc.range) {
        range = card_range_text(*r.doc.range);
        // A range checked on the value as stored, in another unit than the card's own.
        if (!r.doc.range->unit.empty() && r.doc.range->unit != unit) range += " " + std::string(r.doc.range->unit);
      }
      // A line of several values shows them in order; one value shows its kind, and a word
      // card its words.
      std::string value = r.doc.layout.empty() ? std::string(card_kind_name(r.doc.kind)) : code(r.doc.layout);
      if (r.doc.words) value += ": " + card_words_text(r.doc.words());
      md += "| " + code(r.names.empty() ? std::string_view() : r.names[0]) + " | " + others + " | " + value + " | " +
            cell(unit) + " | " + cell(range) + " | " + code(r.doc.target) + " | " + cell(r.doc.text) + " |\n";
    }
  }
  return md;
}

}  // namespace qel
