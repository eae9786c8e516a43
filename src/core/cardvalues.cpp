// Card-value readers: each re-reads the current card line in the free layout and
// turns its values into model values, stopping the run on a value it cannot use.
#include "core/cardvalues.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "core/units.h"

namespace qel {

namespace {

constexpr std::size_t kCardNameWidth = 37;
constexpr std::size_t kUnitWidth = 10;
constexpr real kMissingValue = -9999.0f;

std::string rtrim(std::string_view s) { return std::string(ftext::trim_right(s)); }

// The card line again: one line back, then read it.
std::string reread_line(CardStream& cs) {
  cs.backspace();
  std::string line;
  cs.next(line);
  return line;
}

bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::exists(name, ec) &&
         !std::filesystem::is_directory(name, ec);
}

// Reads one integer from a field of fixed columns (leading blanks allowed, digits only).
bool fixed_int(std::string_view s, std::size_t pos, std::size_t width, int& v) {
  if (pos + width > s.size()) return false;
  std::string_view f = s.substr(pos, width);
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i == f.size()) return false;
  int x = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return false;
    x = x * 10 + (f[i] - '0');
  }
  v = x;
  return true;
}

}  // namespace

std::string card_location(const CardStream& cs) {
  return "  Card file: " + cs.file_name() + ", line " + std::to_string(cs.line_number());
}

void card_missing_value(DiagRecord& d, const CardStream& cs, std::string_view card) {
  diag_print_error(d, {"Invalid Card Specification: " + std::string(card), "  Missing Card Value",
                       card_location(cs)});
}

void card_value_error(DiagRecord& diag, const CardStream& cs, const std::string& card, const std::string& why) {
  const auto items = ftext::free_split(cs.current());
  diag_print_error(diag, {"Invalid value for card: " + card, "  " + why,
                            "  Value: " + (items.size() > 1 ? items[1].text : std::string()),
                            card_location(cs)});
}

namespace {

// The first value item after the card name; a missing or unreadable value stops the run.
template <class T>
T card_value(DiagRecord& diag, const CardStream& cs, const std::string& card, const char* kind) {
  ftext::FreeReader r(cs.current());
  std::string name;
  r.read(name);
  T v{};
  const std::size_t at = r.position();
  const int st = r.read(v);
  if (st == ftext::kReadMissing || (st == ftext::kReadOk && r.items()[at].null))
    card_missing_value(diag, cs, card);
  if (st == ftext::kReadNotFinite) card_value_error(diag, cs, card, "The value is not a finite number");
  if (st != ftext::kReadOk) card_value_error(diag, cs, card, std::string("The value is not ") + kind);
  return v;
}

}  // namespace

real card_read_number(DiagRecord& diag, const CardStream& cs, const std::string& card) {
  const real v = card_value<real>(diag, cs, card, "a number");
  if (!std::isfinite(v)) card_value_error(diag, cs, card, "The value is not a finite number");
  return v;
}

int card_read_integer(DiagRecord& diag, const CardStream& cs, const std::string& card) {
  const long long v = card_value<long long>(diag, cs, card, "an integer");
  if (v < -2147483647LL || v > 2147483647LL) card_value_error(diag, cs, card, "The value is out of range");
  return static_cast<int>(v);
}

std::string card_read_word(DiagRecord& diag, const CardStream& cs, const std::string& card) {
  std::string w = card_value<std::string>(diag, cs, card, "a word");
  if (w.size() > 37) w.resize(37);
  return rtrim(w);
}

void card_check_range(DiagRecord& diag, const CardStream& cs, const std::string& card, double v,
                      const CardRange& range) {
  // The ends as the working real holds them: "1e-6" on a card is 9.99999997e-07 as a real.
  const double lo = static_cast<real>(range.lo), hi = static_cast<real>(range.hi);
  const bool above = range.lo_open ? v > lo : v >= lo;
  const bool below = range.hi_open ? v < hi : v <= hi;
  if (above && below) return;
  auto num = [](double x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", x);
    return std::string(buf);
  };
  // The common cases in plain words first.
  std::string plain;
  if (range.lo == 0.0 && !range.lo_open && v < 0.0) plain = "The value must not be negative; ";
  if (range.lo == 0.0 && range.lo_open && v <= 0.0) plain = "The value must be positive; ";
  std::string why = plain + (plain.empty() ? "The value must lie in " : "it must lie in ") +
                    (range.lo_open ? "(" : "[") + num(range.lo) + ", " + num(range.hi) +
                    (range.hi_open ? ")" : "]");
  // With a unit, the value as stored beside the one written: a unit word may have scaled it.
  if (!range.unit.empty()) {
    const std::string u(range.unit);
    why += " " + u + " (read as " + num(v) + " " + u + ")";
  }
  card_value_error(diag, cs, card, why);
}

real card_read_number_in(DiagRecord& diag, const CardStream& cs, const std::string& card, const CardRange& range) {
  const real v = card_read_number(diag, cs, card);
  card_check_range(diag, cs, card, v, range);
  return v;
}

std::string card_name_of(std::string_view line) {
  ftext::FreeReader r(line);
  std::string name;
  if (r.read(name, kCardNameWidth) != ftext::kReadOk) return {};
  return rtrim(name);
}

int card_read_scalar(DiagRecord& diag, CardStream& cs, std::string_view default_unit,
                     std::string_view target_unit, real& value) {
  const std::string line = reread_line(cs);
  ftext::FreeReader r(line);
  std::string name;
  float v = kMissingValue;
  std::string unit;
  int status = r.read(name, kCardNameWidth);
  bool have_value = false;
  std::string value_text;
  if (status == ftext::kReadOk) {
    const std::size_t at = r.position();
    if (at < r.items().size()) value_text = r.items()[at].text;
    status = r.read(v);
    if (status > 0) {
      const std::string item = at < r.items().size() ? r.items()[at].text : std::string();
      const char* why = status == ftext::kReadNotFinite ? "  Card value is not a finite number: "
                                                        : "  Card value is not a number: ";
      diag_print_error(diag, {"Invalid Card Specification: ", line, why + item, card_location(cs)});
    }
    // A null item (",,") or a "/" leaves no value behind.
    have_value = status == ftext::kReadOk && at < r.items().size() && !r.items()[at].null;
    if (status == ftext::kReadOk) status = r.read(unit, kUnitWidth);
  }
  if (!have_value) status = kCardMissing;
  if (status == kCardMissing && std::fabs(v - kMissingValue) < 1e-5f) {
    diag_print_error(diag, {"Invalid Card Specification: ", line, "  Missing Card Value",
                              card_location(cs)});
  }
  // No unit word, or a comment where the unit would stand: the caller's default unit.
  if (status != kCardOk || unit.empty() || unit[0] == ' ' || unit[0] == '!' || unit[0] == '#')
    unit = std::string(default_unit);
  const std::vector<std::string> where = {"  Card: " + rtrim(line), card_location(cs)};
  value = v;
  unit_convert_value(diag, unit, target_unit, value, where);
  // A huge value times a unit factor can leave the range of the working real.
  if (!std::isfinite(value)) {
    diag_print_error(diag, {"Invalid Card Specification: ", line,
                            "  Card value is too large in " + rtrim(target_unit) + ": " + value_text + " " +
                                rtrim(unit),
                            card_location(cs)});
  }
  return status == kCardOk ? kCardOk : kCardMissing;
}

int card_read_boolean(DiagRecord& diag, CardStream& cs, bool& value) {
  const std::string line = reread_line(cs);
  ftext::FreeReader r(line);
  std::string name;
  std::string word;
  r.read(name, kCardNameWidth);
  name = rtrim(name);
  const int st = r.read(word, kCardNameWidth);
  // Only the card's own line is read: a word missing here is not taken from the next card.
  if (st != ftext::kReadOk || r.items()[r.position() - 1].null) {
    diag_print_warning(diag, {"Could not read QEL-Flow Control file card: ", name});
    return kCardMissing;
  }
  word = to_upper(word);
  if (word.rfind("ON", 0) == 0) {
    value = true;
  } else if (word.rfind("OFF", 0) == 0) {
    value = false;
  } else {
    diag_print_warning(diag,
                       {"Invalid value for card: ", name, "  Value must be either ON or OFF"});
    return kCardInvalid;
  }
  return kCardOk;
}

void card_read_dataset(DiagRecord& diag, CardStream& cs, std::string_view default_file,
                       std::string_view folder_prefix, std::string& file, std::string& path) {
  const std::string line = reread_line(cs);
  std::string name;
  std::string item;
  {
    ftext::FreeReader r(line);
    const int st1 = r.read(name);
    const int st2 = st1 == ftext::kReadOk ? r.read(item) : st1;
    name = rtrim(name);
    item = rtrim(item);
    if (st2 != ftext::kReadOk || item.empty())
      diag_print_error(diag, {"Could not read dataset card: ", name, card_location(cs)});
  }
  const PathParts parts = path_split(item);
  if (parts.extension.empty()) {
    // A bare dataset path: it lies in the default model-data file.
    path = item;
    file = rtrim(default_file);
    return;
  }
  if (parts.extension.rfind("h5", 0) == 0) {
    ftext::FreeReader r(line);
    std::string skip;
    std::string p;
    r.read(skip);
    r.read(skip);
    const std::size_t at = r.position();
    const int st = r.read(p);
    if (st == ftext::kReadOk && !r.items()[at].null && !rtrim(p).empty()) {
      path = rtrim(p);
    } else if (name.substr(0, 20) != "INITIAL_STARTUP_FILE") {
      diag_print_warning(diag, {"Path not specified for dataset card: ", name});
    }
  }
  // The working folder first, then beside the card file.
  if (file_exists(item)) {
    file = item;
    cs.note_input(file);
    return;
  }
  const std::string prefixed = rtrim(folder_prefix) + item;
  if (file_exists(prefixed)) {
    file = prefixed;
    cs.note_input(file);
    return;
  }
  diag_print_error(diag, {"Could not find file: ", prefixed, card_location(cs)});
}

namespace {
// Whether a fixed-column field may begin at p: not in the middle of a number ("1e308:00"
// would otherwise give the hour 08).
bool starts_field(const std::string& line, std::size_t p) {
  if (p == 0 || line[p] == ' ') return true;
  const char c = line[p - 1];
  return !std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '+' && c != 'e' && c != 'E';
}
}  // namespace

CardDate card_read_date(DiagRecord& diag, CardStream& cs) {
  const std::string line = reread_line(cs);
  CardDate d;
  // The date "yyyy-mm-dd" stands around a "-", the time "hh:mm:ss" around a ":"; the
  // first place where the whole pattern reads is taken, so that a "-" or ":" inside the
  // card name or before the date does not throw the columns off.
  bool date_ok = false;
  for (std::size_t i = line.find('-'); i != std::string::npos && !date_ok;
       i = line.find('-', i + 1)) {
    if (i < 4) continue;
    const std::size_t p = i - 4;
    date_ok = starts_field(line, p) && fixed_int(line, p, 4, d.year) && fixed_int(line, p + 5, 2, d.month) &&
              fixed_int(line, p + 8, 2, d.day);
  }
  if (!date_ok) diag_print_error(diag, {"Could not read date: ", line, card_location(cs)});
  bool time_ok = false;
  for (std::size_t j = line.find(':'); j != std::string::npos && !time_ok;
       j = line.find(':', j + 1)) {
    if (j < 2) continue;
    const std::size_t p = j - 2;
    time_ok = starts_field(line, p) && fixed_int(line, p, 2, d.hour) && fixed_int(line, p + 3, 2, d.minute) &&
              fixed_int(line, p + 6, 2, d.second);
  }
  if (!time_ok) diag_print_error(diag, {"Could not read date: ", line, card_location(cs)});
  // A date the calendar does not have (month 13, day 45, hour 24) would be taken as
  // another day, or as none by the model-data files' reference time.
  int y = 0, mo = 0, dd = 0;
  if (d.month >= 1 && d.month <= 12 && d.day >= 1) julian_day_to_date(julian_day(d.year, d.month, d.day), y, mo, dd);
  std::string why;
  if (d.month < 1 || d.month > 12)
    why = "Month " + std::to_string(d.month) + " is not 1 to 12";
  else if (y != d.year || mo != d.month || dd != d.day)
    why = "Day " + std::to_string(d.day) + " is not a day of month " + std::to_string(d.month);
  else if (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59 || d.second < 0 || d.second > 59)
    why = "The time of day must lie in 00:00:00 to 23:59:59";
  if (!why.empty()) diag_print_error(diag, {"Invalid date: " + line, "  " + why, card_location(cs)});
  return d;
}

BidCard card_read_bid_file(DiagRecord& diag, CardStream& cs, std::string_view folder_prefix) {
  const std::string line = reread_line(cs);
  ftext::FreeReader r(line);
  std::string name;
  std::string item;
  BidCard bc;
  r.read(name, kCardNameWidth);
  if (r.read(item) != ftext::kReadOk || rtrim(item).empty()) {
    diag_print_error(diag, {"Invalid Card Specification: ", line,
                              "  Missing Boundary ID file", card_location(cs)});
  }
  item = rtrim(item);
  if (r.read(bc.id_text) != ftext::kReadOk) bc.id_text.clear();
  bc.id_text = rtrim(bc.id_text);

  const PathParts parts = path_split(item);
  if (file_exists(item)) {
    bc.file = item;
  } else if (!parts.folder.empty()) {
    // A name with a folder is taken as written: it is not looked for beside the card file.
    diag_print_error(diag, {"Could not find Boundary ID file: ", item, card_location(cs)});
  } else {
    const std::string prefixed = rtrim(folder_prefix) + item;
    if (!file_exists(prefixed))
      diag_print_error(diag,
                       {"Could not find Boundary ID file: ", prefixed, card_location(cs)});
    bc.file = prefixed;
  }
  cs.note_input(bc.file);

  const std::string ext = to_lower(parts.extension);
  if (ext == "h5") {
    bc.id = bnd_cellstring_id(diag, bc.id_text);
  } else if (ext == "2dm" || ext == "bid") {
    long long id = 0;
    if (!ftext::parse_int(bc.id_text, id) || id < -2147483647LL || id > 2147483647LL) {
      diag_print_error(diag, {"Invalid Card Specification: ", line,
                                "  Boundary string ID is not an integer: " + bc.id_text,
                                card_location(cs)});
    }
    bc.id = static_cast<int>(id);
  } else {
    diag_print_error(diag, {"Unsupported Boundary ID File type: ", bc.file,
                              "  File must be *.h5, *.2dm, or *.bid"});
  }
  return bc;
}

int bnd_cellstring_id(DiagRecord& diag, std::string_view id_text) {
  const std::string t = rtrim(id_text);
  const int n = static_cast<int>(t.size());
  // Reads the number of a reference; an empty number leaves the default 1.
  auto read_id = [&](std::string_view s) {
    ftext::FreeReader r(s);
    long long v = 1;
    const int st = r.read(v);
    if (st == ftext::kReadMissing) return 1;
    if (st != ftext::kReadOk || v < -2147483647LL || v > 2147483647LL) {
      diag_print_error(diag, {"Could not read boundary string ID: ", t,
                                "  The ID must be an integer after \"#\" or inside \"( )\""});
    }
    return static_cast<int>(v);
  };
  for (int k = n - 1; k >= 0; --k) {
    const char c = t[static_cast<std::size_t>(k)];
    if (c == '#') return read_id(std::string_view(t).substr(static_cast<std::size_t>(k + 1)));
    if (c == '/') return 1;
    if (c == '(') {
      // The character right after "(" is not a closing candidate: "()" gives 1.
      const std::size_t p = t.find(')', static_cast<std::size_t>(k + 2));
      if (p != std::string::npos)
        return read_id(std::string_view(t).substr(static_cast<std::size_t>(k + 1),
                                                  p - static_cast<std::size_t>(k + 1)));
    }
  }
  return 1;
}

}  // namespace qel
