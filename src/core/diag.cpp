// The three message writers, the diagnostics file they append to, and the diagnostics
// module of the flow model (defaults, cards, summary line).
#include "core/diag.h"

#include <array>
#include <fstream>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag_cards.h"
#include "core/ftext.h"

namespace qel {

namespace {

constexpr std::size_t kMaxMessageLines = 8;
constexpr std::size_t kMaxErrorLines = 9;

// The same block goes to the console, then to the file (when one is open); false when
// the file could not take it (a full disk).
bool write_both(DiagRecord& d, const std::vector<std::string>& block) {
  for (const auto& l : block) *d.con.out << ftext::trim_right(l) << '\n';
  d.con.out->flush();
  if (!d.file.is_open()) return true;
  for (const auto& l : block) d.file << ftext::trim_right(l) << '\n';
  d.file.flush();
  return d.file.good();
}

template <class Seq>
[[noreturn]] void error_stop(DiagRecord& d, const Seq& lines);

// A diagnostics file that stops taking the log would end the record of the run without a
// word: the run stops, saying so on the console (the file takes nothing more).
[[noreturn]] void diag_file_failed(DiagRecord& d) {
  const std::string name = d.diag_file;
  d.held_open = false;
  d.file.close();
  d.diag_file.clear();
  error_stop(d, std::vector<std::string>{"Could not write the diagnostics file", "  File: " + name});
}

void write_block(DiagRecord& d, const std::vector<std::string>& block) {
  const bool opened = diag_file_acquire(d);
  if (!write_both(d, block)) diag_file_failed(d);
  if (opened && !d.held_open && d.file.is_open()) {
    d.file.close();
    if (d.file.fail()) diag_file_failed(d);
  }
}

template <class Seq>
std::vector<std::string> message_block(const Seq& lines) {
  std::vector<std::string> block;
  for (const auto& l : lines) {
    if (block.size() == kMaxMessageLines) break;
    block.emplace_back(l);
  }
  return block;
}

template <class Seq>
std::vector<std::string> warning_block(const Seq& lines) {
  std::vector<std::string> block{""};
  for (const auto& l : lines) {
    if (block.size() == kMaxMessageLines + 1) break;
    block.push_back(block.size() == 1 ? "WARNING: " + std::string(l) : std::string(l));
  }
  block.emplace_back();
  return block;
}

template <class Seq>
[[noreturn]] void error_stop(DiagRecord& d, const Seq& lines) {
  std::vector<std::string> block{""};
  for (const auto& l : lines) {
    if (block.size() == kMaxErrorLines + 1) break;
    block.push_back(block.size() == 1 ? "ERROR: " + std::string(l) : std::string(l));
  }
  diag_file_acquire(d);
  write_both(d, block);
  // The error writer always closes the file, even one held open for the wave model.
  d.held_open = false;
  if (d.file.is_open()) d.file.close();
  *d.con.out << "   Press any key to continue.\n";
  d.con.out->flush();
  // End of input (no keyboard attached, or a closed standard input) counts as the key.
  if (d.con.in && d.con.in->good()) {
    std::string answer;
    std::getline(*d.con.in, answer);
  }
  throw RunStop{1};
}

}  // namespace

bool diag_file_acquire(DiagRecord& d) {
  if (d.file.is_open() || d.diag_file.empty()) return false;
  d.file.clear();
  d.file.open(d.diag_file, std::ios::out | std::ios::app);
  return d.file.is_open();
}

void diag_file_release(DiagRecord& d, bool opened_here) {
  if (opened_here && !d.held_open && d.file.is_open()) d.file.close();
}

void diag_write_block(DiagRecord& d, Lines lines) { write_block(d, std::vector<std::string>(lines)); }
void diag_write_block(DiagRecord& d, const std::vector<std::string>& lines) { write_block(d, lines); }

void diag_print_message(DiagRecord& d, Lines lines) { write_block(d, message_block(lines)); }
void diag_print_message(DiagRecord& d, const std::vector<std::string>& lines) {
  write_block(d, message_block(lines));
}

void diag_print_warning(DiagRecord& d, Lines lines) { write_block(d, warning_block(lines)); }
void diag_print_warning(DiagRecord& d, const std::vector<std::string>& lines) {
  write_block(d, warning_block(lines));
}

void diag_print_error(DiagRecord& d, Lines lines) { error_stop(d, lines); }
void diag_print_error(DiagRecord& d, const std::vector<std::string>& lines) { error_stop(d, lines); }

void diag_console_stop(DiagRecord& d, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) *d.con.out << l << '\n';
  d.con.out->flush();
  if (d.con.in && d.con.in->good()) {
    std::string key;
    std::getline(*d.con.in, key);
  }
  throw RunStop{1};
}

void diag_default(DiagRecord& d) {
  d.debug_mode = false;
  d.msg_lines.fill(std::string());
}

namespace {

struct DiagCardCtx {
  DiagRecord& diag;
  CardStream& cs;
};

// A reader over the current card line, after its card name.
ftext::FreeReader values_of(CardStream& cs) {
  cs.backspace();
  std::string line;
  cs.next(line);
  ftext::FreeReader r(cs.current());
  std::string name;
  r.read(name);
  return r;
}

void diagnostic_file(DiagCardCtx& c, const std::string&) {
  ftext::FreeReader r = values_of(c.cs);
  // The name replaces diag_file whole (it is not put behind the card file's folder);
  // a line without a name, or with an empty one, keeps the file in use.
  std::string file;
  if (r.read(file) == ftext::kReadOk && !ftext::trim_right(file).empty()) {
    file = std::string(ftext::trim_right(file));
    // A file that cannot be written (say, in a folder that does not exist) would
    // swallow every later message: say so and keep the file in use.
    if (std::ofstream(file, std::ios::out | std::ios::app)) {
      c.diag.diag_file = file;
    } else {
      diag_print_warning(c.diag, {"Could not open diagnostics file: ", file,
                                  "  Messages go on to " + c.diag.diag_file});
    }
  }
}

void diagnostic_level(DiagCardCtx& c, const std::string&) {
  ftext::FreeReader r = values_of(c.cs);
  int level = 0;
  r.read(level);  // read and dropped: the level has no effect
}

using CardEntry = CardTableEntry<DiagCardCtx, 2>;

const std::array diag_card_table = std::to_array<CardEntry>({
    {{"DEBUG_MODE", "DIAGNOSTIC_MODE"},
     [](DiagCardCtx& c, const std::string&) { card_read_boolean(c.diag, c.cs, c.diag.debug_mode); },
     {CardKind::on_off, "", nullptr, "diag.debug_mode", "Debug mode: more detail in the diagnostics"}},
    {{"DIAGNOSTIC_FILE"}, diagnostic_file,
     {CardKind::file, "", nullptr, "diag.diag_file",
      "File of the diagnostic messages from here on (taken as written; kept when it cannot be written)"}},
    {{"DIAGNOSTIC_LEVEL"}, diagnostic_level, {CardKind::integer, "", nullptr, "", "Read and not used"}},
});

}  // namespace

bool diag_cards(DiagRecord& diag, CardStream& cs, std::string_view card) {
  DiagCardCtx c{diag, cs};
  return card_table_take(diag_card_table, c, std::string(ftext::trim_right(card)));
}

std::vector<CardRefRow> diag_card_rows() { return card_table_rows(diag_card_table); }

void diag_print(DiagRecord& d) {
  if (d.debug_mode) write_block(d, {"", "Debug Mode:                     ON"});
}

}  // namespace qel
