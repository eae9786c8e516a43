// Reads that run on over several lines of a text file, in the free layout of the text
// layer: each read starts on a new line, takes items line by line until it has what it
// needs, and drops whatever follows its last item on that line.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "core/ftext.h"

namespace qel {

/// Status of a list read: kReadOk (0), kReadError (> 0: an item of the wrong kind) or
/// kListEnd (the end of the file came before the read had all its items).
inline constexpr int kListEnd = -1;

/// A text file read as a sequence of list reads. Line numbers count from 1.
class ListReader {
 public:
  ListReader() = default;
  /// Opens the file; false when it cannot be opened.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return in_.is_open(); }
  const std::string& file_name() const { return name_; }
  /// Back to the start of the file, as after open().
  void rewind();

  /// Starts a new read on the next line; kListEnd when there is none. A read of no
  /// items still takes up that line.
  int begin();
  /// Reads the next item of the current read, going on to the following lines while the
  /// current one has no item left. A null item, or any item after a "/" ended the read,
  /// leaves the target unchanged and reads as kReadOk.
  int read(std::string& s, std::size_t width = std::string::npos);
  int read(int& v);
  int read(float& v);
  int read(double& v);
  /// Starts a new read at the start of the line last taken (the item there is read
  /// again); kListEnd before the first line.
  int restart_line();
  /// Takes the next line whole without reading any item; false at the end of the file.
  bool skip_line();

  /// The item the next read() would take when it stands on the current line, else null.
  const ftext::FreeItem* peek_on_line() const;
  /// Whether the item last taken was quoted.
  bool last_quoted() const { return last_quoted_; }
  /// Whether the item last taken was a null item (",," or "r*"), which left its target
  /// unchanged.
  bool last_null() const { return last_null_; }
  /// Text of the item last taken (also of one that could not be read).
  const std::string& last_text() const { return last_text_; }
  /// Whether the next line that holds any item starts with a number. Takes no line: the
  /// next read goes on where it would have. Lets a list tell values beyond its count
  /// from the card or header that follows it.
  bool next_line_starts_with_number();
  /// Counts the number items on the lines after the current one, up to
  /// the first line that holds anything but numbers; takes those lines. For the message
  /// of a list that runs beyond its count; `first_line` gets the line of the first of them.
  long long count_numbers_left(int& first_line);
  /// Line of the item last taken, or of the line begin() took when none was taken since.
  int line() const { return line_; }
  /// Line on which the current read began.
  int start_line() const { return start_line_; }

 private:
  // No read under way and no item taken, at line 0: the state before the first line.
  void forget_reads();
  // Makes an item available on the current line, reading further lines as needed;
  // kReadOk with `done_` set when a "/" ended the read.
  int next_item();
  template <class T>
  int read_value(T& v);

  std::ifstream in_;
  std::string name_;
  std::optional<ftext::FreeReader> rd_;  // items of the current line
  std::string text_;                     // the current line
  bool done_ = false;   // the current read was ended by "/"
  bool last_quoted_ = false;
  bool last_null_ = false;
  std::string last_text_;
  int line_ = 0;
  int start_line_ = 0;
};

}  // namespace qel
