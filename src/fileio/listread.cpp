// List reads over several lines on top of the one-line free-layout reader.
#include "fileio/listread.h"

#include <type_traits>

namespace qel {

// Reads free-layout items that may run over several lines. begin() or restart_line() loads a line
// into rd_; each read() then gets its item through next_item(), which fetches further lines once
// the current one is used up. A slash sets done_, after which reads return kReadOk with their
// targets untouched until a new read starts. The last_ fields are filled before an item is
// converted, so they also describe one that failed.
bool ListReader::open(const std::string& path) {
  close();
  name_ = path;
  in_.open(path);
  return in_.is_open();
}

void ListReader::close() {
  if (in_.is_open()) in_.close();
  // Closing a file does not reset its end or fail flags, so they are cleared here.
  in_.clear();
  forget_reads();
}

void ListReader::rewind() {
  // The flags go first: after a read past the end failbit is set, and seekg() then does nothing.
  in_.clear();
  in_.seekg(0);
  forget_reads();
}

void ListReader::forget_reads() {
  rd_.reset();
  done_ = false;
  last_quoted_ = false;
  last_null_ = false;
  last_text_.clear();
  line_ = 0;
  start_line_ = 0;
}

bool ListReader::skip_line() {
  if (!std::getline(in_, text_)) return false;
  ++line_;
  // Without a reader next_item() fetches the line after this one, unless done_ is set; text_ keeps
  // the skipped line for restart_line().
  rd_.reset();
  return true;
}

int ListReader::begin() {
  done_ = false;
  rd_.reset();
  if (!std::getline(in_, text_)) return kListEnd;
  ++line_;
  start_line_ = line_;
  rd_.emplace(text_);
  return ftext::kReadOk;
}

int ListReader::restart_line() {
  if (line_ < 1) return kListEnd;
  done_ = false;
  start_line_ = line_;
  rd_.emplace(text_);
  return ftext::kReadOk;
}

int ListReader::next_item() {
  if (done_) return ftext::kReadOk;
  // A loop, because a blank line yields no item: with "1 2", a blank line and "3", the third read
  // passes over the blank one.
  while (!rd_ || rd_->at_end()) {
    // A "/" ends the read: every target left keeps its value.
    if (rd_ && rd_->ended_by_slash()) {
      done_ = true;
      return ftext::kReadOk;
    }
    if (!std::getline(in_, text_)) return kListEnd;
    ++line_;
    rd_.emplace(text_);
  }
  return ftext::kReadOk;
}

template <class T>
int ListReader::read_value(T& v) {
  const int st = next_item();
  // done_ is tested too, since kReadOk after a slash comes without an item to index.
  if (st != ftext::kReadOk || done_) return st;
  // Picked before rd_->read() moves the position past it.
  const ftext::FreeItem& item = rd_->items()[rd_->position()];
  last_quoted_ = item.quoted;
  last_null_ = item.null;
  last_text_ = item.text;
  const int r = rd_->read(v);
  // The free-layout reader refuses NaN and infinity; the data files keep taking them as
  // written, since the solution writers put NaN where they were given one and read their
  // own files back.
  if constexpr (std::is_floating_point_v<T>) {
    if (r == ftext::kReadNotFinite && ftext::parse_real(item.text, v)) return ftext::kReadOk;
  }
  return r == ftext::kReadOk ? ftext::kReadOk : ftext::kReadError;
}

int ListReader::read(std::string& s, std::size_t width) {
  const int st = next_item();
  if (st != ftext::kReadOk || done_) return st;
  const ftext::FreeItem& item = rd_->items()[rd_->position()];
  last_quoted_ = item.quoted;
  last_null_ = item.null;
  last_text_ = item.text;
  return rd_->read(s, width) == ftext::kReadOk ? ftext::kReadOk : ftext::kReadError;
}

int ListReader::read(int& v) { return read_value(v); }
int ListReader::read(float& v) { return read_value(v); }
int ListReader::read(double& v) { return read_value(v); }

namespace {

// A number as the list reads one: NaN and infinity included (see read_value).
bool is_number_item(const ftext::FreeItem& item) {
  double v = 0.0;
  return !item.null && !item.quoted && ftext::parse_real(item.text, v);
}

}  // namespace

bool ListReader::next_line_starts_with_number() {
  const std::streampos at = in_.tellg();
  std::string text;
  bool number = false;
  while (std::getline(in_, text)) {
    const ftext::FreeReader r(text);
    if (r.items().empty()) continue;
    number = is_number_item(r.items()[0]);
    break;
  }
  // Reaching the end sets failbit, which would make the seekg() below do nothing.
  in_.clear();
  in_.seekg(at);
  return number;
}

long long ListReader::count_numbers_left(int& first_line) {
  long long n = 0;
  first_line = 0;
  std::string text;
  while (std::getline(in_, text)) {
    ++line_;
    const ftext::FreeReader r(text);
    long long here = 0;
    for (const ftext::FreeItem& item : r.items()) {
      if (!is_number_item(item)) break;
      ++here;
    }
    if (here > 0 && first_line == 0) first_line = line_;
    n += here;
    // Leading numbers of a mixed line still count: "3 4 ABC" adds 2 and ends the loop. A blank
    // line has 0 of 0 and does not end it.
    if (here < static_cast<long long>(r.items().size())) break;
  }
  return n;
}

const ftext::FreeItem* ListReader::peek_on_line() const {
  // The pointer leads into rd_, so it must not be kept once another line is loaded.
  if (done_ || !rd_ || rd_->at_end()) return nullptr;
  return &rd_->items()[rd_->position()];
}

}  // namespace qel
