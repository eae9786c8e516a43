// Small Cartesian grids built in memory for the tests: uniform ones with their geometry,
// and the build inputs of grids with listed column widths and row heights.
#pragma once

#include <vector>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "records/model.h"

namespace qel::test {

/// Builds a Cartesian grid of nx x ny cells of size dx x dy (m) with the given bed
/// elevations zb (row by row from the south-west, column fastest; empty = -1 m) and
/// activity (empty = all active), and its geometry.
inline void cart_grid(Model& m, int nx, int ny, float dx, float dy,
                      const std::vector<float>& zb = {}, const std::vector<int>& active = {}) {
  GridRecord& g = m.grid;
  g.ncol = nx;
  g.nrow = ny;
  g.ncells_full = nx * ny;
  g.coords_i.assign(nx, 0.0f);
  g.coords_j.assign(ny, 0.0f);
  for (int i = 1; i <= nx; ++i) g.coords_i[i] = dx * static_cast<float>(i);
  for (int j = 1; j <= ny; ++j) g.coords_j[j] = dy * static_cast<float>(j);
  g.celltype_full.assign(g.ncells_full, 1);
  g.depth_full.assign(g.ncells_full, 1.0f);
  for (int c = 1; c <= g.ncells_full; ++c) {
    if (!active.empty()) g.celltype_full[c] = active[static_cast<std::size_t>(c - 1)];
    if (!zb.empty()) g.depth_full[c] = -zb[static_cast<std::size_t>(c - 1)];
  }
  build_cart_grid(g, m.diag);
  grid_cart_geometry(g, m.diag);
}

/// Fills the Cartesian build inputs: column widths `dx`, row heights `dy` (m), activity
/// (full-grid order, column fastest; empty = all active) and depths (empty = 1 m).
inline void set_cart_input(GridRecord& g, const std::vector<float>& dx, const std::vector<float>& dy,
                           const std::vector<int>& active = {}, const std::vector<float>& depth = {}) {
  g.ncol = static_cast<int>(dx.size());
  g.nrow = static_cast<int>(dy.size());
  g.ncells_full = g.ncol * g.nrow;
  g.coords_i.assign(g.ncol, 0.0f);
  g.coords_j.assign(g.nrow, 0.0f);
  float s = 0.0f;
  for (int i = 1; i <= g.ncol; ++i) g.coords_i[i] = (s += dx[static_cast<std::size_t>(i - 1)]);
  s = 0.0f;
  for (int j = 1; j <= g.nrow; ++j) g.coords_j[j] = (s += dy[static_cast<std::size_t>(j - 1)]);
  g.celltype_full.assign(g.ncells_full, 1);
  g.depth_full.assign(g.ncells_full, 1.0f);
  for (int c = 1; c <= g.ncells_full; ++c) {
    if (!active.empty()) g.celltype_full[c] = active[static_cast<std::size_t>(c - 1)];
    if (!depth.empty()) g.depth_full[c] = depth[static_cast<std::size_t>(c - 1)];
  }
}

}  // namespace qel::test
