// The times of a dataset in a model-data file, read back with the model-data reader, for
// tests that check when a run wrote its steps.
#pragma once

#include <string>
#include <vector>

#include "xmdf/xf.h"

namespace qel::testsupport {

/// Times of the dataset `path` of `file`; empty when the file or the dataset is absent.
inline std::vector<double> times_of(const std::string& file, const std::string& path) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return {};
  int nt = 0;
  xf_dataset_num_times(gid, nt, st);
  std::vector<double> t(static_cast<std::size_t>(nt));
  xf_read_times(gid, nt, t, st);
  xf_close_group(gid, st);
  return t;
}

}  // namespace qel::testsupport
