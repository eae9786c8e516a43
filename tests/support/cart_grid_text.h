// Text of Cartesian grid files (the GRID_* cards) for the tests that run the grid reader
// or the program on a small grid: uniform or listed cell sizes, depths and activity given
// per cell; and the boundary ID file of the grid's west and east columns.
#pragma once

#include <charconv>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qel::testsupport {

/// A Cartesian grid file: nx x ny cells, cell (i, j) (1-based, i along x, row 1 the
/// southern one) numbered i + nx (j - 1) in the depth and activity lists.
struct CartGridText {
  int nx = 1, ny = 1;
  double dx = 1.0;  ///< cell size along x, m
  double dy = 0.0;  ///< cell size along y, m; 0: as dx
  /// Column widths and row heights (m), written as lists under GRID_TYPE RECTILINEAR;
  /// when given they replace dx and dy.
  std::vector<double> widths, heights;
  double x0 = 0.0, y0 = 0.0, angle = 0.0;
  /// Still depth of cell (i, j), m (positive below the datum).
  std::function<double(int, int)> depth = [](int, int) { return 2.0; };
  /// Activity code of cell (i, j): 1 active, 0 inactive.
  std::function<int(int, int)> active = [](int, int) { return 1; };

  /// The file text.
  std::string text() const {
    std::string s;
    auto num = [&s](double v) {
      char buf[32];
      const auto r = std::to_chars(buf, buf + sizeof buf, v);
      s.append(buf, r.ptr);
    };
    // Header values keep a decimal point ("GRID_ANGLE 0.0"), as grid files are written by hand.
    auto card = [&](const char* name, double v, const char* unit = "") {
      s += name;
      s += ' ';
      const std::size_t at = s.size();
      num(v);
      if (s.find_first_of(".en", at) == std::string::npos) s += ".0";
      s += unit;
      s += '\n';
    };
    auto list = [&](const char* begin, const std::vector<double>& v, const char* end) {
      s += begin;
      s += '\n';
      for (double x : v) {
        num(x);
        s += '\n';
      }
      s += end;
      s += '\n';
    };
    const bool rectilinear = !widths.empty() || !heights.empty();
    if (rectilinear) s += "GRID_TYPE RECTILINEAR\n";
    card("GRID_ANGLE", angle);
    card("GRID_ORIGIN_X", x0);
    card("GRID_ORIGIN_Y", y0);
    s += "GRID_NUMBER_CELLS_X " + std::to_string(nx) + "\nGRID_NUMBER_CELLS_Y " + std::to_string(ny) + "\n";
    if (rectilinear) {
      list("GRID_RESOLUTION_X_BEGIN", widths.empty() ? std::vector<double>(nx, dx) : widths,
           "GRID_RESOLUTION_X_END");
      list("GRID_RESOLUTION_Y_BEGIN", heights.empty() ? std::vector<double>(ny, dy > 0 ? dy : dx) : heights,
           "GRID_RESOLUTION_Y_END");
    } else {
      card("GRID_RESOLUTION_X", dx, " m");
      card("GRID_RESOLUTION_Y", dy > 0 ? dy : dx, " m");
    }
    s += "GRID_DEPTHS_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) {
        num(depth(i, j));
        s += '\n';
      }
    s += "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n";
    for (int j = 1; j <= ny; ++j)
      for (int i = 1; i <= nx; ++i) s += std::to_string(active(i, j)) + '\n';
    s += "GRID_ACTIVITY_END\n";
    return s;
  }
};

/// Text of a grid file of nx x ny square cells of dx m, all active and `depth` m deep.
inline std::string cart_grid_text(int nx, int ny, double dx, double depth = 2.0) {
  CartGridText g;
  g.nx = nx;
  g.ny = ny;
  g.dx = dx;
  g.depth = [depth](int, int) { return depth; };
  return g.text();
}

/// Text of a grid file of nx x ny active cells of dx x dy m whose cell (i, j) is depth(i, j)
/// m deep.
inline std::string cart_grid_text(int nx, int ny, double dx, double dy, std::function<double(int, int)> depth) {
  CartGridText g;
  g.nx = nx;
  g.ny = ny;
  g.dx = dx;
  g.dy = dy;
  g.depth = std::move(depth);
  return g.text();
}

/// Text of a grid file of listed column widths and row heights (m) whose cells, in file
/// order, have the given depths (m) and activity codes (empty: all active).
inline std::string listed_grid_text(const std::vector<double>& widths, const std::vector<double>& heights,
                                    const std::vector<double>& depths, const std::vector<int>& active = {}) {
  CartGridText g;
  g.nx = static_cast<int>(widths.size());
  g.ny = static_cast<int>(heights.size());
  g.widths = widths;
  g.heights = heights;
  const int nx = g.nx;
  g.depth = [&depths, nx](int i, int j) { return depths[static_cast<std::size_t>(i - 1 + nx * (j - 1))]; };
  g.active = [&active, nx](int i, int j) {
    return active.empty() ? 1 : active[static_cast<std::size_t>(i - 1 + nx * (j - 1))];
  };
  return g.text();
}

/// A boundary ID file of the west (id 1) and east (id 2) columns of an nx x ny grid.
inline std::string west_east_bid(int nx, int ny) {
  std::string s = "2\n" + std::to_string(ny) + "\n";
  for (int j = 1; j <= ny; ++j) s += std::to_string(1 + (j - 1) * nx) + "\n";
  s += std::to_string(ny) + "\n";
  for (int j = 1; j <= ny; ++j) s += std::to_string(j * nx) + "\n";
  return s;
}

}  // namespace qel::testsupport
