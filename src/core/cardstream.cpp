// Line stream over a text file of cards, with one-line backspace.
#include "core/cardstream.h"

#include <fstream>
#include <sstream>

namespace qel {

bool CardStream::open(const std::string& path) {
  lines_.clear();
  pos_ = 0;
  last_ = -1;
  name_ = path;
  std::ifstream f(path, std::ios::binary);
  open_ = static_cast<bool>(f);
  if (!open_) return false;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();  // files written on Windows
    // Editors on Windows may start a file with a UTF-8 byte-order mark, which would
    // otherwise become part of the first card name.
    if (lines_.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    lines_.push_back(line);
  }
  return true;
}

void CardStream::open_text(const std::string& text, const std::string& name) {
  lines_.clear();
  pos_ = 0;
  last_ = -1;
  name_ = name;
  open_ = true;
  std::istringstream s(text);
  std::string line;
  while (std::getline(s, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines_.push_back(line);
  }
}

bool CardStream::next(std::string& line) {
  if (pos_ >= static_cast<int>(lines_.size())) return false;
  last_ = pos_;
  line = lines_[static_cast<std::size_t>(pos_++)];
  return true;
}

void CardStream::backspace() {
  if (pos_ > 0) --pos_;
}

const std::string& CardStream::current() const {
  static const std::string empty;
  return last_ >= 0 ? lines_[static_cast<std::size_t>(last_)] : empty;
}

}  // namespace qel
