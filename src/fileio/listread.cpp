// List reads over several lines on top of the one-line free-layout reader.
#include "fileio/listread.h"

#include <type_traits>

namespace qel {

bool ListReader::open(const std::string& path) {
  close();
  name_ = path;
  in_.open(path);
  return in_.is_open();
}

void ListReader::close() {
  if (in_.is_open()) in_.close();
  in_.clear();
  rd_.reset();
  done_ = false;
  last_quoted_ = false;
  line_ = 0;
  start_line_ = 0;
}

void ListReader::rewind() {
  in_.clear();
  in_.seekg(0);
  rd_.reset();
  done_ = false;
  last_quoted_ = false;
  line_ = 0;
  start_line_ = 0;
}

bool ListReader::skip_line() {
  if (!std::getline(in_, text_)) return false;
  ++line_;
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
  if (st != ftext::kReadOk || done_) return st;
  const ftext::FreeItem& item = rd_->items()[rd_->position()];
  last_quoted_ = item.quoted;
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
  last_quoted_ = rd_->items()[rd_->position()].quoted;
  return rd_->read(s, width) == ftext::kReadOk ? ftext::kReadOk : ftext::kReadError;
}

int ListReader::read(int& v) { return read_value(v); }
int ListReader::read(float& v) { return read_value(v); }
int ListReader::read(double& v) { return read_value(v); }

const ftext::FreeItem* ListReader::peek_on_line() const {
  if (done_ || !rd_ || rd_->at_end()) return nullptr;
  return &rd_->items()[rd_->position()];
}

}  // namespace qel
