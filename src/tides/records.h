// Reading numbers record by record from the text files of grids and tidal databases: a
// record starts on a new line, takes further lines while it holds too few numbers and
// ignores what is left of its last line. Numbers are separated by blanks or commas and
// read by the text layer's number reader, without a copy of the line (a global database
// holds millions of them); a real must be finite. A short or unreadable record stops the
// run naming the file, the line and its text.
#pragma once

#include <cmath>
#include <fstream>
#include <string>
#include <string_view>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/types.h"

namespace qel {

class NumberLines {
 public:
  NumberLines(DiagRecord& d, std::string file, std::string what)
      : d_(d), file_(std::move(file)), what_(std::move(what)), in_(file_) {}
  bool is_open() const { return static_cast<bool>(in_); }
  const std::string& file() const { return file_; }
  long line_number() const { return line_no_; }

  /// Skips one line (a title, or the rest of a record).
  void skip_line() {
    if (!next_line()) fail("  Unexpected end of file");
  }

  /// Names the list the next records belong to, for a file that ends inside it: record
  /// `k` (from 1) of the `count` that `count_name` gives. The end of the file then also
  /// says how many of them the file holds. `what` is a plural ("node lines").
  void in_list(const char* what, const char* count_name, long k, long count) {
    list_what_ = what, list_count_name_ = count_name, list_k_ = k, list_count_ = count;
  }
  /// Ends the list named by in_list().
  void end_list() { list_what_ = nullptr; }

  /// Reads a record of n numbers into v[0..n-1].
  template <class T>
  void read(T* v, int n) {
    int got = 0;
    while (got < n) {
      if (!next_line()) end_of_file();
      std::string bad;
      if (!take_numbers(line_, v, got, n, &bad)) fail("  Not a number: " + bad);
    }
  }

  /// Parses numbers from `line` into v[got..n-1], advancing `got`, until the line or the
  /// record ends. False on an item that is not a number (its text into *bad when given).
  template <class T>
  static bool take_numbers(std::string_view line, T* v, int& got, int n, std::string* bad = nullptr) {
    while (got < n) {
      const std::size_t i = line.find_first_not_of(" \t\r,");
      if (i == std::string_view::npos) return true;
      line.remove_prefix(i);
      const std::size_t j = line.find_first_of(" \t\r,");
      const std::string_view tok = line.substr(0, j);
      if (!parse(tok, v[got])) {
        if (bad) *bad = std::string(tok);
        return false;
      }
      ++got;
      line.remove_prefix(j == std::string_view::npos ? line.size() : j);
    }
    return true;
  }
  template <class T>
  T read1() {
    T v{};
    read(&v, 1);
    return v;
  }

  /// The next line whole (for records that mix numbers and words).
  const std::string& read_line() {
    if (!next_line()) end_of_file();
    return line_;
  }

  /// Whether a line after the current one holds a number first (blank lines passed
  /// over); takes no line. Tells records beyond a count from the end of the file.
  bool more_numbers() {
    const std::streampos at = in_.tellg();
    std::string text;
    bool number = false;
    while (std::getline(in_, text)) {
      const std::string_view t = text;
      const std::size_t i = t.find_first_not_of(" \t\r,");
      if (i == std::string_view::npos) continue;
      const std::string_view tok = t.substr(i, t.find_first_of(" \t\r,", i) - i);
      double v = 0.0;
      number = ftext::parse_real(tok, v);
      break;
    }
    in_.clear();
    in_.seekg(at);
    return number;
  }

  [[noreturn]] void fail(const std::string& why) {
    diag_print_error(d_, {"Problem reading " + what_ + ": " + file_, why,
                          "  Line " + std::to_string(line_no_) + ": " + line_});
  }

  /// The stop for a list whose records outrun or fall short of their count.
  /// `at_end`: the file ended (the last line is then named as such).
  [[noreturn]] void count_mismatch(const char* what, long found, const char* count_name, long count,
                                   bool at_end = false) {
    diag_print_error(d_, {"Problem reading " + what_ + ": " + file_,
                          "  The file holds " + std::to_string(found) + " " + what + "; " + count_name + " gives " +
                              std::to_string(count),
                          at_end ? "  End of file after line " + std::to_string(line_no_)
                                 : "  Line " + std::to_string(line_no_) + ": " + line_});
  }

 private:
  [[noreturn]] void end_of_file() {
    if (list_what_) count_mismatch(list_what_, list_k_ - 1, list_count_name_, list_count_, true);
    fail("  Unexpected end of file");
  }
  bool next_line() {
    if (!std::getline(in_, line_)) {
      line_.clear();
      return false;
    }
    ++line_no_;
    return true;
  }
  static bool parse(std::string_view t, int& v) { return ftext::parse_int(t, v); }
  static bool parse(std::string_view t, float& v) { return ftext::parse_real(t, v) && std::isfinite(v); }
  static bool parse(std::string_view t, double& v) { return ftext::parse_real(t, v) && std::isfinite(v); }

  DiagRecord& d_;
  std::string file_, what_;
  std::ifstream in_;
  std::string line_;
  long line_no_ = 0;
  const char* list_what_ = nullptr;
  const char* list_count_name_ = nullptr;
  long list_k_ = 0, list_count_ = 0;
};

}  // namespace qel
