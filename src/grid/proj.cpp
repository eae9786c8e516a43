// Projection defaults and the horizontal and vertical projection blocks of card files.
#include "grid/proj.h"

#include <string>

#include "core/cardvalues.h"
#include "core/ftext.h"

namespace qel {

namespace {

// A block holds a handful of keyword lines; a missing end card must not swallow the
// rest of the card file, so a block ends after this many lines.
constexpr int kMaxBlockLines = 10;
constexpr std::size_t kValueWidth = 200;

std::string where(const CardStream& cs) {
  return "  File: " + cs.file_name() + ", line " + std::to_string(cs.line_number());
}

// Index of `name` in the first `count` entries of a table, or -1.
template <std::size_t N>
int find_name(const std::array<std::string_view, N>& table, std::string_view name, std::size_t first,
              std::size_t count) {
  for (std::size_t i = first; i < count && i < N; ++i)
    if (table[i] == name) return static_cast<int>(i);
  return -1;
}

// Next non-blank line of the block and its first word; false at the end of the file.
// Blank lines are passed over by the read itself, as in the card-file loop.
bool next_word(CardStream& cs, std::string& line, std::string& word) {
  while (cs.next(line)) {
    word = card_name_of(line);
    if (!word.empty()) return true;
  }
  return false;
}

// The line's second item as text (empty when there is none).
std::string text_value(const std::string& line) {
  ftext::FreeReader r(line);
  std::string key, value;
  r.read(key);
  if (r.read(value, kValueWidth) != ftext::kReadOk) value.clear();
  return std::string(ftext::trim_right(value));
}

[[noreturn]] void bad_value(DiagRecord& d, const CardStream& cs, const std::string& line, int status) {
  diag_print_error(d, {"Invalid Card Specification: ", line,
                       status == ftext::kReadMissing ? "  Missing Card Value" : "  Invalid Card Value",
                       where(cs)});
}

bool is_comment(const std::string& word) { return word[0] == '!' || word[0] == '#'; }

}  // namespace

void proj_default(ProjRecord& p) {
  p.hdatum = HorizDatum::local;
  p.hsystem = HorizSystem::local;
  p.hunits = HorizUnits::meters;
  p.vdatum = 9;
  p.vunits = kUnitsMeters;
  p.voffset = 0.0f;
}

void horiz_proj_block(DiagRecord& d, CardStream& cs, ProjRecord& rec) {
  std::string line, word;
  for (int nread = 0; nread < kMaxBlockLines; ++nread) {
    if (!next_word(cs, line, word)) break;
    if (is_comment(word)) continue;
    if (word == "COORDINATE_DATUM" || word == "HORIZONTAL_DATUM" || word == "DATUM") {
      if (const auto* r = choice_find(horiz_datum_card, text_value(line))) rec.hdatum = r->value;
    } else if (word == "COORDINATE_SYSTEM" || word == "COORD_SYSTEM" || word == "SYSTEM" ||
               word == "HORIZONTAL_COORDINATE_SYSTEM") {
      if (const auto* r = choice_find(horiz_system_card, text_value(line))) rec.hsystem = r->value;
    } else if (word == "COORDINATE_ZONE" || word == "ZONE") {
      ftext::FreeReader r(line);
      std::string key;
      int zone = 0;
      r.read(key);
      const int status = r.read(zone);
      if (status != ftext::kReadOk) bad_value(d, cs, line, status);
      rec.hzone = zone;
    } else if (word == "COORDINATE_UNITS" || word == "HORIZONTAL_UNITS" || word == "UNITS") {
      // The value counts on its first 15 characters.
      const std::string value = text_value(line).substr(0, 15);
      if (const HorizUnitsRow* r = choice_find(horiz_units_card, ftext::trim_right(value))) rec.hunits = r->value;
    } else if (word == "HORIZONTAL_PROJECTION_END" || word == "HORIZ_PROJ_END" || word == "END") {
      break;
    } else if (word == "HORIZONTAL_PROJECTION_BEGIN" || word == "HORIZ_PROJ_BEGIN") {
      diag_print_error(d, {"Found a horizontal projection block within another ", "  horizontal projection block",
                           where(cs)});
    }
  }
  if (rec.hsystem == HorizSystem::state_plane && rec.hzone == 0) {
    diag_print_error(d, {"Invalid horizontal projection specified",
                         "  Zone must be specified for State Plane Coordinate System", where(cs)});
  }
}

void vert_proj_block(DiagRecord& d, CardStream& cs, ProjRecord& rec) {
  std::string line, word;
  for (int nread = 0; nread < kMaxBlockLines; ++nread) {
    if (!next_word(cs, line, word)) break;
    if (is_comment(word)) continue;
    if (word == "DATUM" || word == "VERTICAL_DATUM") {
      const std::string value = text_value(line);
      const int code = find_name(vdatum_names, value, 0, vdatum_names.size());
      if (code < 0) diag_print_error(d, {"Invalid Input Vertical Coordinate Datum: ", value, where(cs)});
      rec.vdatum = code;
    } else if (word == "UNITS" || word == "VERTICAL_UNITS") {
      const std::string value = text_value(line);
      const int code = find_name(vunit_names, value, 1, vunit_names.size());
      if (code < 0) diag_print_error(d, {"Invalid Input Vertical Coordinate Units: ", value, where(cs)});
      rec.vunits = code;
    } else if (word == "OFFSET" || word == "VERTICAL_OFFSET") {
      ftext::FreeReader r(line);
      std::string key;
      real offset = 0.0f;
      r.read(key);
      const int status = r.read(offset);
      if (status != ftext::kReadOk) bad_value(d, cs, line, status);
      rec.voffset = offset;
    } else if (word == "VERTICAL_PROJECTION_END" || word == "VERT_PROJ_END" || word == "END") {
      break;
    } else if (word == "VERTICAL_PROJECTION_BEGIN" || word == "VERT_PROJ_BEGIN") {
      diag_print_error(d, {"Found a vertical projection block within another ", "  vertical projection block",
                           where(cs)});
    }
  }
}

}  // namespace qel
