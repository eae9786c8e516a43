// File deletion guarded against removing the run's own input files.
#include "core/files.h"

#include <filesystem>

namespace qel {

int file_delete(const RunRecord& run, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target = fs::weakly_canonical(fs::path(name), ec);
  for (const std::string& input : run.input_files) {
    std::error_code ec2;
    const fs::path in = fs::weakly_canonical(fs::path(input), ec2);
    if (!ec && !ec2 && in == target) return kFileRefused;
  }
  if (!fs::exists(fs::path(name), ec)) return ec ? kFileFailed : kFileDeleted;
  fs::remove(fs::path(name), ec);
  return ec ? kFileFailed : kFileDeleted;
}

}  // namespace qel
