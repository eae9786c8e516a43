// Helpers of the grid tests: a model with its console on string streams, Cartesian grids
// from widths and activity, and telescoping records assembled cell by cell.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "records/model.h"
#include "console_model.h"
#include "test_cart_grid.h"

namespace qel::test {

/// A model whose "press a key" reads an empty line.
struct QuietModel : testsupport::ConsoleModel {
  QuietModel() : ConsoleModel("\n") {}
};

/// Assembles a telescoping record directly: active cells first, each face added in the
/// reader's slot order, ghosts appended behind open faces (whole or half).
class TeleBuilder {
 public:
  /// Adds an active cell (centre and size in m); returns its number.
  int cell(float x, float y, float dx, float dy) {
    cells_.push_back({x, y, dx, dy, {}});
    return static_cast<int>(cells_.size());
  }
  /// Face of cell i toward active cell nb in direction dir (1 N, 2 E, 3 S, 4 W).
  void face(int i, int dir, int nb) { cells_[idx(i)].faces.push_back({nb, dir, 0}); }
  /// Open face of cell i in direction dir; `half` = -1/+1 places a half-size ghost behind
  /// the lower/upper half of the side (west/east half on N and S, south/north half on E and W).
  void ghost(int i, int dir, int half = 0) { cells_[idx(i)].faces.push_back({0, dir, half}); }

  /// Writes the record (nmaxfaces 6, nmaxfaces_dir 4, full_id = active number).
  void build(GridRecord& g) {
    const int n = static_cast<int>(cells_.size());
    int nghost = 0;
    for (const auto& c : cells_)
      for (const auto& f : c.faces) nghost += f.nb == 0;
    const int nt = n + nghost;
    g.igridtype = GridType::telescoping;
    g.nmaxfaces = 6;
    g.nmaxfaces_dir = 4;
    g.ncells = n;
    g.ncells_total = nt;
    g.ncells_full = n;
    g.full_id.assign(nt, 0);
    g.active_id.assign(n, 0);
    g.x.assign(nt, 0.0f);
    g.y.assign(nt, 0.0f);
    g.dxcell.assign(nt, 0.0f);
    g.dycell.assign(nt, 0.0f);
    g.zb.assign(nt, 0.0f);
    g.ncface.assign(nt, 0);
    g.cell2cell.assign(nt, 6, 0);
    g.idirface.assign(nt, 6, 0);
    int gh = n;
    for (int i = 1; i <= n; ++i) {
      const Cell& c = cells_[idx(i)];
      g.full_id[i] = i;
      g.active_id[i] = i;
      g.x[i] = c.x;
      g.y[i] = c.y;
      g.dxcell[i] = c.dx;
      g.dycell[i] = c.dy;
      int k = 0;
      for (const Face& f : c.faces) {
        ++k;
        g.idirface(i, k) = f.dir;
        if (f.nb > 0) {
          g.cell2cell(i, k) = f.nb;
          continue;
        }
        ++gh;
        g.cell2cell(i, k) = gh;
        g.ncface[gh] = 4;
        g.cell2cell(gh, face_opposite(f.dir)) = i;
        const float s = f.dir == 1 || f.dir == 2 ? 1.0f : -1.0f;
        if (f.half == 0) {
          g.dxcell[gh] = c.dx;
          g.dycell[gh] = c.dy;
          g.x[gh] = c.x + ((f.dir == 2 || f.dir == 4) ? s * c.dx : 0.0f);
          g.y[gh] = c.y + ((f.dir == 1 || f.dir == 3) ? s * c.dy : 0.0f);
        } else {
          g.dxcell[gh] = c.dx / 2;
          g.dycell[gh] = c.dy / 2;
          if (f.dir == 1 || f.dir == 3) {
            g.x[gh] = c.x + f.half * c.dx / 4;
            g.y[gh] = c.y + s * 3 * c.dy / 4;
          } else {
            g.x[gh] = c.x + s * 3 * c.dx / 4;
            g.y[gh] = c.y + f.half * c.dy / 4;
          }
        }
      }
      g.ncface[i] = k;
    }
  }

 private:
  struct Face {
    int nb, dir, half;
  };
  struct Cell {
    float x, y, dx, dy;
    std::vector<Face> faces;
  };
  static std::size_t idx(int i) { return static_cast<std::size_t>(i - 1); }
  std::vector<Cell> cells_;
};

/// A fresh, empty temporary directory for one test.
inline std::filesystem::path temp_dir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  auto dir = std::filesystem::temp_directory_path() /
             ("qel_grid_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline void write_file(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p) << text;
}

inline std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace qel::test
