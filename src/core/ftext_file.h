// Text layer for whole files: a sequential text file read line by line, with backspace
// and rewind; the free-layout read of several values that may run over several lines;
// and the writer of a whole record layout (a parenthesised list of fields) that
// continues a record on new lines when the values outrun it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/ftext.h"

namespace qel::ftext {

/// A text file opened for sequential reading; records are its lines (CR before LF is
/// dropped). The whole file is held, so backspace and rewind are exact.
class TextInFile {
 public:
  /// Opens `name`; false when it cannot be read (the object stays closed).
  bool open(const std::string& name);
  void close();
  bool is_open() const { return open_; }
  const std::string& name() const { return name_; }
  /// Number of the last line read (1-based); 0 before the first read or after a rewind.
  int line() const { return pos_; }
  /// The next line as text; false at the end of the file.
  bool read_line(std::string& text);
  bool at_end() const { return pos_ >= static_cast<int>(lines_.size()); }
  /// Steps back over the last line read (nothing at the start).
  void backspace() {
    if (pos_ > 0) --pos_;
  }
  void rewind() { pos_ = 0; }

 private:
  std::string name_;
  std::vector<std::string> lines_;
  int pos_ = 0;
  bool open_ = false;
};

/// One free-layout read of several values over a TextInFile: the first value takes the
/// next line; when a line's items run out the next line is taken (blank lines give no
/// item); whatever is left on the last line used is dropped, because the next FreeRecord
/// starts on a new line. Status as FreeReader: kReadOk, kReadMissing at the end of the file,
/// kReadError when an item is not of the target's type (the target keeps its value).
/// A null item or a "/" that ended the record leaves the target unchanged (kReadOk).
class FreeRecord {
 public:
  explicit FreeRecord(TextInFile& file) : file_(file) {}
  int read(int& v) { return next([&](FreeReader& r) { return r.read(v); }); }
  int read(long long& v) { return next([&](FreeReader& r) { return r.read(v); }); }
  int read(float& v) { return next([&](FreeReader& r) { return r.read(v); }); }
  int read(double& v) { return next([&](FreeReader& r) { return r.read(v); }); }
  int read(std::string& v) { return next([&](FreeReader& r) { return r.read(v); }); }
  /// Line of the item read last (or of the failure) and the text of a failed item.
  int line() const { return line_; }
  const std::string& bad_text() const { return bad_; }

 private:
  template <class F>
  int next(F&& f) {
    if (slash_) return kReadOk;
    for (;;) {
      if (started_ && !reader_.at_end()) break;
      if (started_ && reader_.ended_by_slash()) {
        slash_ = true;
        return kReadOk;
      }
      std::string text;
      if (!file_.read_line(text)) return kReadMissing;
      reader_ = FreeReader(text);
      started_ = true;
      line_ = file_.line();
    }
    const std::size_t at = reader_.position();
    const int st = f(reader_);
    if (st > 0) bad_ = reader_.items()[at].text;
    return st;
  }

  TextInFile& file_;
  FreeReader reader_{""};
  bool started_ = false;
  bool slash_ = false;
  int line_ = 0;
  std::string bad_;
};

/// A value of a record written by format_record.
using FormatValue = std::variant<long long, double, std::string>;

/// Writes `values` through the record layout `layout` (a list of fields such as
/// "(3(I3,5X),I3,3X,I5,5X,5(I3,5X))", "(16F7.3)", "(1X,I8)", "('Index =',I8)" or
/// "(1P,5E13.5)"): I, F, E, ES, A, L and nX descriptors, 'literals', nP scale factors,
/// "/" and repeat groups. Output stops at the first data descriptor without a value; when
/// values remain at the end of the layout the record goes on in a new line from the last
/// top-level group (or from the start when there is none). Returns the lines written.
std::vector<std::string> format_record(std::string_view layout, const std::vector<FormatValue>& values);

/// The same for a whole field row: `n` reals from `v[0..n-1]`.
std::vector<std::string> format_reals(std::string_view layout, int n, const float* v);
std::vector<std::string> format_ints(std::string_view layout, int n, const int* v);

}  // namespace qel::ftext
