// Helpers of the output tests that run the program on a small basin and read back its
// model-data and text files.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "xmdf/xf.h"

namespace qel::outtest {

/// A 6 x 4 basin of 100 m cells, 1 to 5 m deep; cell 24 inactive when asked.
inline std::string basin_grid(bool corner_inactive) {
  std::string depths, active;
  for (int c = 1; c <= 24; ++c) {
    depths += std::to_string(1 + c % 5) + "\n";
    active += (corner_inactive && c == 24 ? "0\n" : "1\n");
  }
  return "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\nGRID_NUMBER_CELLS_X 6\nGRID_NUMBER_CELLS_Y 4\n"
         "GRID_RESOLUTION_X 100.0 m\nGRID_RESOLUTION_Y 100.0 m\n"
         "GRID_DEPTHS_BEGIN\n" + depths + "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n" + active + "GRID_ACTIVITY_END\n";
}

/// Step k of a scalar dataset over the first n cells of the full grid (empty when absent).
inline std::vector<float> step_of(const std::string& file, const std::string& path, int k, int n) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) return {};
  xf_read_scalar_step_float(gid, k, n, v, st);
  xf_close_group(gid, st);
  return v;
}

/// The lines of a text file.
inline std::vector<std::string> lines_of(const std::string& file) {
  std::ifstream f(file);
  std::vector<std::string> r;
  std::string l;
  while (std::getline(f, l)) r.push_back(l);
  return r;
}

}  // namespace qel::outtest
