// Small file services of the data-file readers and writers: existence and size tests and
// whole-text writes that stop the run when the text does not reach the file.
#pragma once

#include <cstdint>
#include <string>

#include "core/diag.h"

namespace qel {

/// Whether `name` is an existing regular file.
bool file_exists(const std::string& name);
/// Size of the file in bytes, 0 when unknown. A list needs at least one byte per item,
/// so a count beyond it cannot be read and must not size an array.
std::uintmax_t file_bytes(const std::string& name);
/// Writes `text` to the file, replacing it (or appending to it); stops the run with
/// "Could not write output file: " and the name when that fails.
void write_text_file(DiagRecord& d, const std::string& name, const std::string& text, bool append);

}  // namespace qel
