// Helpers of the 2dm mesh tests: a model whose console and dump folder are private to
// the test, and the text of small meshes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "grid/geometry_unstructured.h"
#include "grid/mesh2dm.h"
#include "records/model.h"
#include "test_temp_dir.h"
#include "console_model.h"

namespace qel::meshtest {

struct Node {
  double x, y, depth;
};

/// Text of a 2dm file: ND cards 1..n, then E3T/E4Q cards by corner count (ids 1..),
/// then nodestrings ten ids to a line, the last id negative.
inline std::string mesh_text(const std::vector<Node>& nodes, const std::vector<std::vector<int>>& cells,
                             const std::vector<std::vector<int>>& strings = {}) {
  std::ostringstream s;
  s.precision(9);
  s << "MESH2D\n";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    s << (cells[i].size() == 3 ? "E3T " : "E4Q ") << i + 1;
    for (int p : cells[i]) s << ' ' << p;
    s << " 1\n";
  }
  for (std::size_t i = 0; i < nodes.size(); ++i)
    s << "ND " << i + 1 << ' ' << nodes[i].x << ' ' << nodes[i].y << ' ' << nodes[i].depth << '\n';
  for (const auto& str : strings) {
    for (std::size_t j = 0; j < str.size(); ++j) {
      if (j % 10 == 0) s << (j ? "\nNS" : "NS");
      s << ' ' << (j + 1 == str.size() ? -str[j] : str[j]);
    }
    s << '\n';
  }
  return s.str();
}

/// Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); cell 1 = 1 2 3, cell 2 = 1 3 4.
inline const char* kTwoTriangles =
    "MESH2D\n"
    "E3T 1 1 2 3 1\n"
    "E3T 2 1 3 4 1\n"
    "ND 1 0.0 0.0 1.0\n"
    "ND 2 1.0 0.0 1.0\n"
    "ND 3 1.0 1.0 1.0\n"
    "ND 4 0.0 1.0 1.0\n";

/// A model with a private console and a private folder (see TestTempDir) for files and dumps.
class MeshCase : public testsupport::ConsoleModel {
 public:
  MeshCase() {
    m.run.flow_path = dir_.path().string() + "/";
    m.run.project_name = "mesh";
  }
  MeshCase(const MeshCase&) = delete;
  MeshCase& operator=(const MeshCase&) = delete;

  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string write(const std::string& text, const std::string& name = "mesh.2dm") const {
    std::ofstream(path(name)) << text;
    return path(name);
  }
  void read(const std::string& text) { read_2dm_grid(m.diag, m.grid, m.run, m.out, write(text)); }
  void build(const std::string& text) {
    read(text);
    grid_unstruct_geometry(m.diag, m.grid, m.run, m.out);
  }
  std::string file_text(const std::string& name) const {
    std::ifstream f(path(name));
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }


 private:
  // Last, so that it goes first: the folder is removed before the model.
  testsupport::TestTempDir dir_;
};

}  // namespace qel::meshtest
