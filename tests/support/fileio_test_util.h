// Helpers of the data-file tests: a model whose console and diagnostics file are private
// to the test, files written into the test's own folder, the text of a stop, and the two
// grids the dataset tests run on (a .cart grid with an inactive cell, a small 2dm mesh).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "records/model.h"
#include "spatial/transfer.h"
#include "test_temp_dir.h"
#include "cart_grid_text.h"
#include "console_model.h"

namespace qel::fileiotest {

class FileCase : public testsupport::ConsoleModel {
 public:
  FileCase() {
    m.diag.diag_file = path("QEL_DIAG.txt");
  }
  FileCase(const FileCase&) = delete;
  FileCase& operator=(const FileCase&) = delete;

  /// Full name of a file in the test's folder.
  std::string path(const std::string& name) const { return (folder.path() / name).string(); }
  /// Writes `text` as the file `name` of the test's folder; returns its full name.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string p = path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  /// Console text written so far, and cleared.
  std::string take_out() {
    std::string s = out.str();
    out.str("");
    return s;
  }
  std::string diag_text() const { return read("QEL_DIAG.txt"); }

  /// Runs `f`, which must stop the run; returns the console text of the stop.
  std::string stop_text(const std::function<void()>& f) {
    take_out();
    bool stopped = false;
    try {
      f();
    } catch (const RunStop&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped) << "the run did not stop";
    return take_out();
  }

  /// A 3 x 2 Cartesian grid of 10 m cells whose last full-grid cell (column 3, row 2) is
  /// inactive: 5 active cells and ghost cells behind the open faces.
  void cart_grid() {
    m.grid.grid_file = write("lake.cart", testsupport::listed_grid_text({10, 10, 10}, {10, 10}, {1, 2, 3, 4, 5, -999},
                                                                      {1, 1, 1, 1, 1, 0}));
    m.grid.igridtype = GridType::cartesian;
    finish_grid();
  }

  /// A 2dm mesh of one quadrilateral (nodes 1 2 5 4) and two triangles (2 3 6, 2 6 5) over
  /// nodes 1 (0,0), 2 (1,0), 3 (2,0), 4 (0,1), 5 (1,1), 6 (2,1).
  void mesh_grid() {
    m.grid.grid_file = write("lake.2dm",
                             "MESH2D\n"
                             "E4Q 1 1 2 5 4 1\nE3T 2 2 3 6 1\nE3T 3 2 6 5 1\n"
                             "ND 1 0 0 1\nND 2 1 0 1\nND 3 2 0 1\nND 4 0 1 1\nND 5 1 1 1\nND 6 2 1 1\n");
    m.grid.igridtype = GridType::unstructured;
    finish_grid();
  }

  testsupport::TestTempDir folder;  // first, so that it goes last

 private:
  // Geometry, weights and an all-wet flow state.
  void finish_grid() {
    grid_read(m.diag, m.grid, m.run, m.out);
    interp_coef_init(m.grid, m.interp);
    m.hydro.flow.iwet.assign(m.grid.ncells_total, 1);
  }
};

/// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  std::string l;
  while (std::getline(s, l)) lines.push_back(l);
  return lines;
}

/// An error block as the console shows it: an empty line, then the lines with every "@"
/// replaced by `file`.
inline std::string error_block(const std::vector<std::string>& lines, const std::string& file) {
  std::string text = "\n";
  for (std::string l : lines) {
    for (auto at = l.find('@'); at != std::string::npos; at = l.find('@', at + file.size())) l.replace(at, 1, file);
    text += l + "\n";
  }
  return text;
}

/// The line the error writer adds on the console after its block.
inline const std::string kPressKey = "   Press any key to continue.\n";

}  // namespace qel::fileiotest
