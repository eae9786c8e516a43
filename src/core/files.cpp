// File deletion guarded against removing the run's own input files.
#include "core/files.h"

#include <filesystem>

namespace qel {

bool same_file(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code ea, eb;
  // The file need not exist yet; "out/./a.dat" and "out/a.dat" come out equal.
  const fs::path pa = fs::weakly_canonical(fs::path(a), ea);
  const fs::path pb = fs::weakly_canonical(fs::path(b), eb);
  // A path that fails to resolve matches nothing, not even itself.
  return !ea && !eb && pa == pb;
}

int file_delete(const RunRecord& run, const std::string& name) {
  namespace fs = std::filesystem;
  for (const std::string& input : run.input_files)
    if (same_file(input, name)) return kFileRefused;
  std::error_code ec;
  // exists() also returns false when the lookup itself fails; ec separates that from an absent
  // file, which counts as deleted.
  if (!fs::exists(fs::path(name), ec)) return ec ? kFileFailed : kFileDeleted;
  fs::remove(fs::path(name), ec);
  return ec ? kFileFailed : kFileDeleted;
}

}  // namespace qel
