// Line stream over a text file of cards, with one-line backspace: card readers step
// back over the card line and read it again with its values.
#pragma once

#include <string>
#include <vector>

namespace qel {

class CardStream {
 public:
  CardStream() = default;
  /// Reads the whole file; false when it cannot be opened.
  bool open(const std::string& path);
  /// A stream over text held in memory (tests, and card files read whole).
  void open_text(const std::string& text, const std::string& name = "<text>");
  /// Next line into `line` (without the line end); false at the end of the file.
  bool next(std::string& line);
  /// Steps back one line, so that the next call of next() returns the same line again.
  void backspace();
  /// The line most recently returned by next() (empty before the first).
  const std::string& current() const;
  /// 1-based number of that line (0 before the first).
  int line_number() const { return last_ + 1; }
  const std::string& file_name() const { return name_; }
  bool is_open() const { return open_; }
  bool at_end() const { return pos_ >= static_cast<int>(lines_.size()); }
  /// Input files the card readers resolved from this stream's cards, in card order; the
  /// card loop hands them to the run record, so that no output ever deletes one.
  void note_input(const std::string& file) { inputs_.push_back(file); }
  const std::vector<std::string>& inputs() const { return inputs_; }

 private:
  std::vector<std::string> inputs_;
  std::vector<std::string> lines_;
  std::string name_;
  int pos_ = 0;    // number of lines consumed
  int last_ = -1;  // index of the line last returned
  bool open_ = false;
};

}  // namespace qel
