// Grids for the transfer tests: 2dm meshes read from text, Cartesian grids from edge
// coordinates, each with its geometry and interpolation weights built.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "grid/geometry_unstructured.h"
#include "grid/mesh2dm.h"
#include "records/model.h"
#include "spatial/transfer.h"
#include "test_temp_dir.h"
#include "console_model.h"

namespace qel::spatialtest {

class GridCase : public testsupport::ConsoleModel {
 public:
  GridCase() = default;
  GridCase(const GridCase&) = delete;
  GridCase& operator=(const GridCase&) = delete;

  /// A 2dm mesh from its text, with geometry and weights.
  GridCase& mesh(const std::string& text) {
    const std::string file = (dir_.path() / "mesh.2dm").string();
    std::ofstream(file) << text;
    read_2dm_grid(m.diag, m.grid, m.run, m.out, file);
    grid_unstruct_geometry(m.diag, m.grid, m.run, m.out);
    interp_coef_init(m.grid, m.interp);
    return *this;
  }
  /// A Cartesian grid with column edges xe and row edges ye (m); cells whose full-grid
  /// number (column fastest) is listed in `inactive` are land, all others active.
  GridCase& cart(const std::vector<double>& xe, const std::vector<double>& ye,
                 const std::vector<int>& inactive = {}) {
    GridRecord& g = m.grid;
    g.ncol = static_cast<int>(xe.size()) - 1;
    g.nrow = static_cast<int>(ye.size()) - 1;
    g.ncells_full = g.ncol * g.nrow;
    g.coords_i.assign(g.ncol, 0.0f);
    g.coords_j.assign(g.nrow, 0.0f);
    for (int i = 1; i <= g.ncol; ++i) g.coords_i[i] = static_cast<real>(xe[static_cast<std::size_t>(i)]);
    for (int j = 1; j <= g.nrow; ++j) g.coords_j[j] = static_cast<real>(ye[static_cast<std::size_t>(j)]);
    g.depth_full.assign(g.ncells_full, 1.0f);
    g.celltype_full.assign(g.ncells_full, 1);
    for (int f : inactive) g.celltype_full[f] = 0;
    build_cart_grid(g, m.diag);
    grid_cart_geometry(g, m.diag);
    interp_coef_init(m.grid, m.interp);
    return *this;
  }


 private:
  // Last, so that it goes first: the folder is removed before the model.
  testsupport::TestTempDir dir_;
};

/// Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); cell 1 = 1 2 3, cell 2 = 1 3 4.
inline const char* kTwoTriangles =
    "E3T 1 1 2 3\nE3T 2 1 3 4\n"
    "ND 1 0 0 1\nND 2 1 0 1\nND 3 1 1 1\nND 4 0 1 1\n";

/// Face index of cell i that leads to cell nb (0 when none).
inline int face_to(const GridRecord& g, int i, int nb) {
  for (int k = 1; k <= g.ncface[i]; ++k)
    if (g.cell2cell(i, k) == nb) return k;
  return 0;
}

}  // namespace qel::spatialtest
