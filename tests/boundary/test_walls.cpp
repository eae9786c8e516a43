// Closed boundaries: every face of an active cell towards a ghost cell is a wall face.
#include <gtest/gtest.h>

#include "bnd_test_util.h"
#include "boundary/boundary.h"
#include "records/model.h"

using namespace qel;

TEST(BoundaryWalls, EveryGhostFaceIsAWallOnceInCellOrder) {
  testsupport::ConsoleModel t;
  Model& m = t.m;
  // 3 x 2 grid of 10 m cells, all active: 2*3 + 2*2 = 10 open faces.
  test::square_grid(m, 3, 2, 10.0f, 2.0f);
  const GridRecord& g = m.grid;
  bnd_default(m.bnd, m.grid);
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
