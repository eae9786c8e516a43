// Text of a small 2dm mesh for tests: an n x n block of squares of side dx, each split into
// two triangles, with the bed at -depth.
#pragma once

#include <sstream>
#include <string>

namespace qel::testsupport {

/// Node (i, j), i, j = 0..n, is numbered 1 + i + (n + 1) j; square (i, j) gives elements
/// 2 (i + n j) + 1 (below its diagonal) and + 2 (above it).
inline int tri_block_node(int n, int i, int j) { return 1 + i + (n + 1) * j; }

/// "MESH2D", the E3T and ND cards of the block (no nodestrings).
inline std::string tri_block_2dm(int n, double dx, double depth) {
  std::ostringstream mesh;
  mesh << "MESH2D\n";
  int e = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      mesh << "E3T " << ++e << ' ' << tri_block_node(n, i, j) << ' ' << tri_block_node(n, i + 1, j) << ' '
           << tri_block_node(n, i + 1, j + 1) << " 1\n";
      mesh << "E3T " << ++e << ' ' << tri_block_node(n, i, j) << ' ' << tri_block_node(n, i + 1, j + 1) << ' '
           << tri_block_node(n, i, j + 1) << " 1\n";
    }
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      mesh << "ND " << tri_block_node(n, i, j) << ' ' << dx * i << ' ' << dx * j << ' ' << -depth << "\n";
  return mesh.str();
}

}  // namespace qel::testsupport
