// Console records, stops and files of the wave model.
#include <charconv>
#include <cmath>
#include <filesystem>

#include "core/diag.h"
#include "core/ftext.h"
#include "wavemodel/internal.h"

namespace qel::wm {

// Turns numbers and mixed items into free-form text, sends lines to the console and the
// diagnostics file, and keeps the model's output streams by unit number. Record building rests on
// the number formatting here, and a stop goes through the same console and echo path as ordinary
// messages before it throws. A stream has to be opened under its unit before a lookup can find it,
// and opening a unit again replaces what it held.
std::string free_real(double v, bool single) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Infinity" : "Infinity";
  char buf[64];
  // The narrowing matters: to_chars gives the shortest text that reads back as the same value, so
  // 0.1f prints as 0.1 and not as 0.10000000149011612.
  auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                    : std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  // A whole value keeps a real's look, 5 becoming 5.0, while a form with an exponent such as 1e+20
  // stays as it is.
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

// Texts in a row are joined without a blank, so {"n =", 3, "m"} gives " n = 3 m".
std::string free_record(std::initializer_list<FreeItem> items) {
  std::string out = " ";
  bool prev_text = true;
  bool first = true;
  for (const FreeItem& it : items) {
    std::string s;
    bool text = false;
    if (auto p = std::get_if<std::string>(&it)) {
      s = *p;
      text = true;
    } else if (auto p = std::get_if<const char*>(&it)) {
      s = *p;
      text = true;
    } else if (auto p = std::get_if<int>(&it)) {
      s = std::to_string(*p);
    } else if (auto p = std::get_if<long long>(&it)) {
      s = std::to_string(*p);
    } else if (auto p = std::get_if<float>(&it)) {
      s = free_real(*p, true);
    } else if (auto p = std::get_if<double>(&it)) {
      s = free_real(*p, false);
    }
    // Numbers are set off by one blank unless a neighbouring text already has one.
    if (!first && !(text && prev_text) && out.back() != ' ' && (s.empty() || s.front() != ' ')) out += ' ';
    out += s;
    prev_text = text;
    first = false;
  }
  return out;
}

void say(const WaveContext& m, const std::string& line) {
  *m.diag.con.out << ftext::trim_right(line) << '\n';
}

void echo_only(const WaveContext& m, const std::string& line) {
  if (m.run_mode == RunMode::wave_inline && m.diag.file.is_open()) m.diag.file << ftext::trim_right(line) << '\n';
}

void say_echo(const WaveContext& m, const std::string& line) {
  say(m, line);
  echo_only(m, line);
}

// The flush shows any prompt before the read blocks. Without a usable input stream it returns at
// once.
void wait_key(const WaveContext& m) {
  m.diag.con.out->flush();
  if (m.diag.con.in && m.diag.con.in->good()) {
    std::string answer;
    std::getline(*m.diag.con.in, answer);
  }
}

// Does not return: callers leave through the RunStop exception.
void stop(const WaveContext& m, const std::vector<std::string>& lines) {
  bool named = false;
  for (const std::string& l : lines) {
    say_echo(m, l.empty() || l[0] == ' ' ? l : " " + l);
    named = named || l.find("ERROR") != std::string::npos;
  }
  // A stop whose text reads as a notice must still show as a failure wherever errors are
  // looked for: on the console and in the diagnostics file, which a wave run alone does
  // not otherwise echo to.
  if (!named) diag_print_error(m.diag, {"QEL-Wave stopped"});
  m.diag.con.out->flush();
  throw RunStop{1};
}

void read_error(const WaveContext& m, const std::string& file, int line, const std::string& text,
                const std::string& what) {
  diag_print_error(m.diag, {"Could not read " + what + " from " + file,
                            "  Line " + std::to_string(line) + ": \"" + text + "\" is not a valid value"});
}

void end_error(const WaveContext& m, const std::string& file, int line, const std::string& what) {
  diag_print_error(m.diag, {"Could not read " + what + " from " + file,
                            "  The file ends at line " + std::to_string(line) + " before the values needed"});
}

// Plain joining, so work_dir must be empty or end with its own separator.
std::string work_path(const WaveModelRecord& w, const std::string& name) { return w.work_dir + name; }

// A directory does not count, and the error_code form makes a failed lookup false instead of an
// exception.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

// The map keeps ownership; the pointer is valid only until the unit is closed or reopened.
std::ofstream* out_unit(WaveModelRecord& w, int unit) {
  auto it = w.out_units.find(unit);
  return it == w.out_units.end() ? nullptr : it->second.get();
}

std::ofstream& open_out(const WaveContext& m, int unit, const std::string& name, bool append) {
  WaveModelRecord& w = m.wavemodel;
  // Closing first writes out the old stream's buffer before the new one opens, possibly on the
  // same file.
  close_unit(w, unit);
  auto f = std::make_unique<std::ofstream>(name, append ? std::ios::app : std::ios::trunc);
  if (!*f) diag_print_error(m.diag, {"Could not open the output file " + name});
  // Taken before the move empties f; the stream itself stays at the same address.
  std::ofstream& ref = *f;
  w.out_units[unit] = std::move(f);
  return ref;
}

void close_unit(WaveModelRecord& w, int unit) {
  auto it = w.out_units.find(unit);
  // Erasing the owner destroys the stream, which flushes and closes it.
  if (it != w.out_units.end()) w.out_units.erase(it);
  w.in_units.erase(unit);
}

void put(std::ofstream& f, const std::string& line) { f << ftext::trim_right(line) << '\n'; }
void put(std::ofstream& f, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) put(f, l);
}

}  // namespace qel::wm
