// The times and steps of a dataset in a model-data file, read back with the model-data
// reader, for tests that check when and what a run wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xmdf/xf.h"
#include "xmdf/xf_extra.h"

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

/// Every step of a scalar (n values) or vector (2n: x, y per cell) dataset.
inline std::vector<std::vector<float>> steps_of(const std::string& file, const std::string& path, int n, bool vec) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<std::vector<float>> r;
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return r;
  int nt = 0;
  xf_dataset_num_times(gid, nt, st);
  for (int k = 1; k <= nt; ++k) {
    std::vector<float> v(static_cast<std::size_t>(vec ? 2 * n : n));
    if (vec)
      xf_read_vector_step_float(gid, k, n, 2, v, st);
    else
      xf_read_scalar_step_float(gid, k, n, v, st);
    r.push_back(v);
  }
  xf_close_group(gid, st);
  return r;
}

/// The paths of every scalar and vector dataset of `file`, each with whether it is a vector
/// dataset (scalars first); empty when the file is absent.
inline std::vector<std::pair<std::string, bool>> dataset_paths(const std::string& file) {
  std::vector<std::pair<std::string, bool>> r;
  XfFileGuard fg;
  xid st = 0;
  if (xf_open_file(file, true, fg.id, st) < 0) return r;
  for (bool vec : {false, true}) {
    int count = 0, width = 0;
    (vec ? xf_count_vector_datasets : xf_count_scalar_datasets)(fg.id, count, width, st);
    std::vector<std::string> paths;
    if (count > 0) (vec ? xf_vector_dataset_paths : xf_scalar_dataset_paths)(fg.id, count, width, paths, st);
    for (const std::string& p : paths) r.emplace_back(p, vec);
  }
  return r;
}

}  // namespace qel::testsupport
