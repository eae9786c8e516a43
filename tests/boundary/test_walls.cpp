// Closed boundaries: every face of an active cell towards a ghost cell is a wall face.
#include <gtest/gtest.h>

#include <sstream>

#include "boundary/boundary.h"
#include "grid/cartesian.h"
#include "model/model.h"

using namespace qel;

TEST(BoundaryWalls, EveryGhostFaceIsAWallOnceInCellOrder) {
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  GridRecord& g = m.grid;
  // 3 x 2 grid of 10 m cells, all active: 2*3 + 2*2 = 10 open faces.
  g.ncol = 3;
  g.nrow = 2;
  g.ncells_full = 6;
  g.coords_i = Array1<real>(3);
  g.coords_j = Array1<real>(2);
  for (int i = 1; i <= 3; ++i) g.coords_i[i] = 10.0f * i;
  for (int j = 1; j <= 2; ++j) g.coords_j[j] = 10.0f * j;
  g.celltype_full = Array1<int>(6, 1);
  g.depth_full = Array1<real>(6, 2.0f);
  build_cart_grid(g, m.diag);
  bnd_default(m);
  bnd_init(m);
  const BndWallFaces& w = m.bnd.bnd_wall_faces;
  ASSERT_EQ(w.nfaces, 10);
  EXPECT_EQ(g.ncells_total, 6 + 10);
  for (int n = 1; n <= w.nfaces; ++n) {
    EXPECT_GT(g.cell2cell(w.cells[n], w.faces[n]), g.ncells);
    if (n > 1) {
      EXPECT_LE(w.cells[n - 1], w.cells[n]);
    }
  }
}
