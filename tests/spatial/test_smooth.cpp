// Neighbour-average smoothing of flow-grid fields: wet active cells only, ghosts and dry
// neighbours left out, every neighbour weighted as the centre.
#include <gtest/gtest.h>

#include "spatial/smooth.h"
#include "spatial_test_util.h"

using namespace qel;
using qel::spatialtest::GridCase;
using qel::spatialtest::face_to;

namespace {

struct Smoothing {
  GridCase gc;
  CellField<int> iwet;
  CellField<real> f, scratch;
  // A Cartesian grid of nx x ny cells of 10 m; ghost cells on every edge face.
  Smoothing(int nx, int ny) {
    std::vector<double> xe, ye;
    for (int i = 0; i <= nx; ++i) xe.push_back(10.0 * i);
    for (int j = 0; j <= ny; ++j) ye.push_back(10.0 * j);
    gc.cart(xe, ye);
    const GridRecord& g = gc.m.grid;
    iwet.assign(g.ncells_total, 1);
    f.assign(g.ncells_total, 0.0f);
    scratch.assign(g.ncells_total, 0.0f);
    for (int i = 1; i <= g.ncells_total; ++i) f[i] = static_cast<real>(100 + i);
  }
  const GridRecord& g() const { return gc.m.grid; }
  // The cell with four active neighbours (3 x 3 grid).
  int centre() const {
    for (int i = 1; i <= g().ncells; ++i) {
      int n = 0;
      for (int k = 1; k <= g().ncface[i]; ++k) n += g().cell2cell(i, k) >= 1 && g().cell2cell(i, k) <= g().ncells;
      if (n == 4) return i;
    }
    return 0;
  }
};

}  // namespace

TEST(SteerSmooth, WetCellTakesTheMeanOfItselfAndItsWetNeighbours) {
  Smoothing s(3, 3);
  const GridRecord& g = s.g();
  ASSERT_GT(g.ncells_total, g.ncells);  // ghost cells exist and are wet, but never count
  const int c = s.centre();
  ASSERT_GT(c, 0);
  s.f[c] = 5;
  for (int k = 1; k <= 4; ++k) s.f[g.cell2cell(c, k)] = static_cast<real>(k);
  const CellField<real> before = s.f;
  steer_smooth_scalar(g, s.iwet, s.f, 1, s.scratch);
  EXPECT_FLOAT_EQ(s.f[c], 3.0f);
  // Every update of the pass reads the old field: a neighbour of the centre averages the
  // centre's old value 5.
  const int nb = g.cell2cell(c, 1);
  real sum = before[nb];
  int count = 1;
  for (int k = 1; k <= g.ncface[nb]; ++k) {
    const int j = g.cell2cell(nb, k);
    if (j >= 1 && j <= g.ncells) sum += before[j], ++count;
  }
  EXPECT_FLOAT_EQ(s.f[nb], sum / count);
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) EXPECT_EQ(s.f[i], before[i]) << i;

  // A dry neighbour drops out of the mean and keeps its own value.
  Smoothing t(3, 3);
  t.f[c] = 5;
  for (int k = 1; k <= 4; ++k) t.f[g.cell2cell(c, k)] = static_cast<real>(k);
  const int dry = t.g().cell2cell(c, 4);
  t.iwet[dry] = 0;
  steer_smooth_scalar(t.g(), t.iwet, t.f, 1, t.scratch);
  EXPECT_FLOAT_EQ(t.f[c], (5.0f + 1 + 2 + 3) / 4);
  EXPECT_EQ(t.f[dry], 4.0f);
}

TEST(SteerSmooth, CasesThatLeaveTheFieldUnchanged) {
  struct Case {
    const char* what;
    int nx, ny, passes;
    bool all_dry, isolate_first;
  };
  const Case cases[] = {
      {"every cell dry", 3, 3, 5, true, false},
      {"no pass", 3, 3, 0, false, false},
      {"negative passes", 3, 3, -2, false, false},
      {"a wet corner cell beside dry cells and wet ghost cells", 3, 3, 4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Smoothing s(c.nx, c.ny);
    const GridRecord& g = s.g();
    if (c.all_dry) s.iwet.fill(0);
    if (c.isolate_first) {
      for (int i = 2; i <= g.ncells; ++i) s.iwet[i] = 0;
      ASSERT_EQ(g.ncface[1], 4);
      int nghost = 0;
      for (int k = 1; k <= 4; ++k) nghost += g.cell2cell(1, k) > g.ncells;
      ASSERT_EQ(nghost, 2);
    }
    const CellField<real> before = s.f;
    steer_smooth_scalar(g, s.iwet, s.f, c.passes, s.scratch);
    for (int i = 1; i <= g.ncells_total; ++i) EXPECT_EQ(s.f[i], before[i]) << i;
  }
}

TEST(SteerSmooth, VectorComponentsUseTheSameNeighbourSetsAsTheScalar) {
  Smoothing s(4, 3);
  const GridRecord& g = s.g();
  s.iwet[2] = 0;
  s.iwet[7] = 0;
  CellField<real> fx = s.f, fy(g.ncells_total, 0.0f);
  for (int i = 1; i <= g.ncells_total; ++i) fy[i] = static_cast<real>((i * 7) % 5);
  CellField<real> sx = fx, sy = fy;
  steer_smooth_vector(g, s.iwet, fx, fy, 3, s.scratch);
  steer_smooth_scalar(g, s.iwet, sx, 3, s.scratch);
  steer_smooth_scalar(g, s.iwet, sy, 3, s.scratch);
  for (int i = 1; i <= g.ncells_total; ++i) {
    EXPECT_EQ(fx[i], sx[i]) << i;
    EXPECT_EQ(fy[i], sy[i]) << i;
  }
  EXPECT_NE(face_to(g, 1, 2), 0);
}
