// Seeded grid files of a basin for the long flow tests: a triangle mesh on a jittered
// lattice (2dm text), a telescoping grid with refined patches (telescoping-file text) and
// smoothly varying widths for a stretched Cartesian grid. A seed gives the same grid on
// every run and every platform (the generator uses no library distribution).
#pragma once

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qel::testsupport {

/// Uniform numbers in [0, 1) from a 64-bit seed (splitmix64).
class SeededUniform {
 public:
  explicit SeededUniform(std::uint64_t seed) : s_(seed) {}
  double next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
  }
  /// Uniform in [-a, a).
  double symmetric(double a) { return a * (2.0 * next() - 1.0); }

 private:
  std::uint64_t s_;
};

/// 2dm text of nx x ny squares of side d (m), lower-left corner at the origin, each cut
/// into two triangles along a diagonal of alternating direction; the interior nodes move
/// by up to jitter x d in x and in y. A node at (x, y) is depth(x, y) m deep (positive
/// down). Node (i, j), i = 0..nx, j = 0..ny, is node j (nx + 1) + i + 1.
template <class Depth>
inline std::string jittered_triangles_2dm(int nx, int ny, double d, double jitter, std::uint64_t seed,
                                          Depth depth) {
  SeededUniform rnd(seed);
  std::ostringstream o;
  o.precision(10);
  o << "MESH2D\n";
  auto id = [&](int i, int j) { return j * (nx + 1) + i + 1; };
  int e = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), q = id(i, j + 1);
      if ((i + j) % 2 == 0) {
        o << "E3T " << ++e << " " << a << " " << b << " " << c << " 1\n";
        o << "E3T " << ++e << " " << a << " " << c << " " << q << " 1\n";
      } else {
        o << "E3T " << ++e << " " << a << " " << b << " " << q << " 1\n";
        o << "E3T " << ++e << " " << b << " " << c << " " << q << " 1\n";
      }
    }
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      double x = d * i, y = d * j;
      if (i > 0 && i < nx && j > 0 && j < ny) {
        x += rnd.symmetric(jitter * d);
        y += rnd.symmetric(jitter * d);
      }
      o << "ND " << id(i, j) << " " << x << " " << y << " " << depth(x, y) << "\n";
    }
  return o.str();
}

/// The same with every node `depth` m deep (by default 0, and the caller sets the bed).
inline std::string jittered_triangles_2dm(int nx, int ny, double d, double jitter, std::uint64_t seed,
                                          double depth = 0.0) {
  return jittered_triangles_2dm(nx, ny, d, jitter, seed, [depth](double, double) { return depth; });
}

/// Nodestring lines of the west (1) and east (2) sides of the mesh of
/// jittered_triangles_2dm, south to north, for the end of its text.
inline std::string west_east_nodestrings_2dm(int nx, int ny) {
  std::ostringstream o;
  for (int side : {0, nx}) {
    for (int j = 0; j <= ny; ++j) {
      if (j % 10 == 0) o << (j ? "\nNS" : "NS");
      const int node = j * (nx + 1) + side + 1;
      o << " " << (j == ny ? -node : node);
    }
    o << "\n";
  }
  return o.str();
}

/// A cell of a telescoping grid built on a lattice of fine positions, two per coarse cell
/// in each direction: its first fine column and row (0-based) and its size in fine
/// positions (2 coarse, 1 fine).
struct TeleLatticeCell {
  int i0, j0, n;
};

/// The cells of ncx x ncy coarse cells whose coarse cell (i, j) (0-based column, row) is
/// cut into 2 x 2 where refined(i, j) holds, in the order of the file: row by row of the
/// fine rows, west to east. Position p (0-based) of the list is cell p + 1 of the file.
template <class Refined>
inline std::vector<TeleLatticeCell> telescoping_cells(int ncx, int ncy, Refined refined) {
  std::vector<TeleLatticeCell> cells;
  for (int jf = 0; jf < 2 * ncy; ++jf)
    for (int i = 0; i < ncx; ++i) {
      const int j = jf / 2;
      if (refined(i, j)) {
        for (int s = 0; s < 2; ++s) cells.push_back({2 * i + s, jf, 1});
      } else if (jf % 2 == 0) {
        cells.push_back({2 * i, jf, 2});
      }
    }
  return cells;
}

/// Telescoping-file text of ncx x ncy coarse cells of dx x dy (m), lower-left corner at the
/// origin, the coarse cells where refined(i, j) holds cut into 2 x 2 cells (cells as
/// telescoping_cells lists them); cell depth depth(x, y) (m, positive down) at its centre.
template <class Refined, class Depth>
inline std::string telescoping_grid_text(int ncx, int ncy, double dx, double dy, Refined refined, Depth depth) {
  const std::vector<TeleLatticeCell> cells = telescoping_cells(ncx, ncy, refined);
  // Owner of every fine position (2 ncx x 2 ncy), as a 1-based file position.
  const int fx = 2 * ncx, fy = 2 * ncy;
  std::vector<int> owner(static_cast<std::size_t>(fx * fy), 0);
  for (std::size_t c = 0; c < cells.size(); ++c)
    for (int dj = 0; dj < cells[c].n; ++dj)
      for (int di = 0; di < cells[c].n; ++di)
        owner[static_cast<std::size_t>((cells[c].j0 + dj) * fx + cells[c].i0 + di)] = static_cast<int>(c) + 1;
  auto at = [&](int I, int J) {
    return I < 0 || J < 0 || I >= fx || J >= fy ? 0 : owner[static_cast<std::size_t>(J * fx + I)];
  };
  std::ostringstream o;
  o.precision(10);
  o << "telescoping basin\n0.0 0.0 0.0 " << cells.size() << "\n";
  const double hx = 0.5 * dx, hy = 0.5 * dy;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const TeleLatticeCell& q = cells[c];
    // The distinct cells along one side, in order along it; a second slot only when two.
    auto side = [&](int I0, int J0, int dI, int dJ) {
      int a = at(I0, J0), b = q.n == 2 ? at(I0 + dI, J0 + dJ) : a;
      if (b == a) b = 0;
      return std::make_pair(a, b);
    };
    const auto N = side(q.i0, q.j0 + q.n, 1, 0);
    const auto E = side(q.i0 + q.n, q.j0, 0, 1);
    const auto S = side(q.i0, q.j0 - 1, 1, 0);
    const auto W = side(q.i0 - 1, q.j0, 0, 1);
    const double x = 0.5 * hx * (2 * q.i0 + q.n), y = 0.5 * hy * (2 * q.j0 + q.n);
    o << c + 1 << " " << x << " " << y << " " << hx * q.n << " " << hy * q.n << " " << N.first << " " << N.second
      << " " << E.first << " " << E.second << " " << S.first << " " << S.second << " " << W.first << " "
      << W.second << " " << depth(x, y) << "\n";
  }
  return o.str();
}

/// The same with square coarse cells of side D (m), 1 m deep.
template <class Refined>
inline std::string telescoping_grid_text(int ncx, int ncy, double D, Refined refined) {
  return telescoping_grid_text(ncx, ncy, D, D, refined, [](double, double) { return 1.0; });
}

/// n widths (m) running smoothly between lo and hi and back, neighbours within 20 % of
/// each other.
inline std::vector<float> stretched_widths(int n, double lo, double hi) {
  std::vector<float> w;
  for (int i = 0; i < n; ++i) {
    const double s = 0.5 - 0.5 * std::cos(2.0 * 3.14159265358979 * (i + 0.5) / n);
    w.push_back(static_cast<float>(lo + (hi - lo) * s));
  }
  return w;
}

}  // namespace qel::testsupport
