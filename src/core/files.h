// File deletion for every module that replaces or removes its files: one routine that
// never deletes an input file named on the cards.
#pragma once

#include <string>

#include "core/run_record.h"

namespace qel {

/// Status of file_delete.
enum FileDeleteStatus : int {
  kFileDeleted = 0,  ///< the file is gone (or was never there)
  kFileRefused = 1,  ///< the file is an input named on the cards: kept
  kFileFailed = 2,   ///< the file is there and could not be removed
};

/// Whether `a` and `b` name the same file (compared through their weakly canonical paths).
bool same_file(const std::string& a, const std::string& b);

/// Removes `name` unless it is one of the run's input files (run.input_files, compared
/// through their weakly canonical paths). Prints nothing: each caller reports its own
/// refusal or failure.
int file_delete(const RunRecord& run, const std::string& name);

}  // namespace qel
