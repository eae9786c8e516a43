// File services shared by the data-file readers and writers.
#include "fileio/textfile.h"

#include <filesystem>
#include <fstream>

namespace qel {

// Tests files for existence and size without throwing, and writes whole texts, with failure
// reported through the diagnostics.
bool file_exists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

std::uintmax_t file_bytes(const std::string& name) {
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(name, ec);
  return ec ? 0 : n;
}

void write_text_file(DiagRecord& d, const std::string& name, const std::string& text, bool append) {
  std::ofstream out(name, std::ios::out | std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << text;
  // Closing flushes the buffer, so the test below also catches a write that fails only then,
  // besides a failed open.
  out.close();
  if (!out) diag_print_error(d, {"Could not write output file: ", name});
}

}  // namespace qel
