// A Cartesian grid in a model-data file, as a parent run or a grid card reads it: every cell
// active, cells of 1 km (column and row edges at 1000 i, 1000 j), one uniform depth.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xmdf/xf_extra.h"

namespace qel::testsupport {

// Writes the groups "Grid/PROPERTIES/CellTypes", "Grid/CoordsI", "Grid/CoordsJ" and the
// depth dataset "Grid/Datasets/Depth" (one step at 0 h) of an nx x ny grid.
inline void write_model_data_grid(const std::string& file, int nx, int ny, float depth) {
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file(file, true, f.id, st), 0) << file;
  xid grid = -1, props = -1, ds = -1;
  ASSERT_GE(xf_create_grid_group(f.id, "Grid", grid, st), 0);
  ASSERT_GE(xf_create_property_group(grid, props, st), 0);
  const std::vector<int> types(nx * ny, 1);
  ASSERT_GE(xf_write_property_ints(props, "CellTypes", nx * ny, types, -1, st), 0);
  std::vector<float> ci, cj;
  for (int i = 1; i <= nx; ++i) ci.push_back(1000.0f * i);
  for (int j = 1; j <= ny; ++j) cj.push_back(1000.0f * j);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsI", nx, ci, -1, st), 0);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsJ", ny, cj, -1, st), 0);
  ASSERT_GE(xf_create_scalar_dataset(grid, "Datasets/Depth", "m", "hours", -1, ds, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(ds, 0.0, nx * ny, std::vector<float>(nx * ny, depth), st), 0);
  xf_close_group(ds, st);
  xf_close_group(props, st);
  xf_close_group(grid, st);
  ASSERT_GE(xf_close_file(f.id, st), 0) << file;
  f.id = -1;
}

}  // namespace qel::testsupport
