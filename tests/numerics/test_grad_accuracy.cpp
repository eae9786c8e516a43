// Accuracy of the gradient schemes on grids read from the files a user gives: telescoping
// grids through the telescoping reader and the rectangular geometry, triangle meshes
// through the mesh reader. Each gradient is taken again and again from its own previous
// value, as the steps of a run take it, until the lagged reconstruction has settled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "records/model.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "spatial/transfer.h"
#include "console_model.h"
#include "shore_grids.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using testsupport::ConsoleModel;

constexpr double kSide = 1000.0;  // every grid covers 1000 m x 1000 m

// n x n coarse cells with the middle half of each direction refined into 2 x 2 cells.
void telescoping_grid(ConsoleModel& t, const testsupport::TestTempDir& dir, int n) {
  const auto file = dir.path() / "grid.tel";
  std::ofstream(file) << testsupport::telescoping_grid_text(n, n, kSide / n, [n](int i, int j) {
    return i >= n / 4 && i < 3 * n / 4 && j >= n / 4 && j < 3 * n / 4;
  });
  t.m.grid.tele_file = file.string();
  grid_read(t.m.diag, t.m.grid, t.m.run, t.m.out);
}

// Triangles on n x n squares, interior nodes moved by up to `jitter` of a side.
void triangle_grid(ConsoleModel& t, const testsupport::TestTempDir& dir, int n, double jitter) {
  const auto file = dir.path() / "grid.2dm";
  std::ofstream(file) << testsupport::jittered_triangles_2dm(n, n, kSide / n, jitter, 20261217);
  t.m.grid.igridtype = GridType::unstructured;
  t.m.grid.grid_file = file.string();
  grid_read(t.m.diag, t.m.grid, t.m.run, t.m.out);
}

struct Field {
  double (*f)(double, double);
  double (*fx)(double, double);
  double (*fy)(double, double);
};
const Field kLinear{[](double x, double y) { return 2.0 * x - y + 3.0; }, [](double, double) { return 2.0; },
                    [](double, double) { return -1.0; }};
const Field kQuadratic{[](double x, double y) { return (x * x - 2.0 * x * y + 0.5 * y * y) / kSide; },
                       [](double x, double y) { return (2.0 * x - 2.0 * y) / kSide; },
                       [](double x, double y) { return (-2.0 * x + y) / kSide; }};

struct Errors {
  // Largest |error| / largest |exact gradient|: over every active cell, over the cells of
  // one class (simple cells and cells of polygon meshes that touch no ghost), and over the
  // others (joint cells, mesh cells that touch a ghost).
  double all = 0.0, plain = 0.0, other = 0.0;
};

// The settled gradient of `fld` with scheme s on the wet operator, every cell and ghost
// wet; the ghosts hold the field at their centres, the boundary value a ghost carries.
Errors settled_error(ConsoleModel& t, DerScheme s, const Field& fld, int sweeps = 200) {
  Model& m = t.m;
  const GridRecord& g = m.grid;
  interp_coef_init(g, m.interp);
  m.hydro.flow.iwet.assign(g.ncells_total, 1);
  der_default(m.der);
  m.der.deriv_scheme = s;
  der_init(m.der, GradInputs{g, m.interp.fintp, m.hydro.flow.iwet, m.diag}, true);
  EXPECT_EQ(m.der.deriv_scheme, s);
  CellField<real> phi(g.ncells_total), gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
  for (int i = 1; i <= g.ncells_total; ++i) phi[i] = static_cast<real>(fld.f(g.x[i], g.y[i]));
  for (int k = 0; k < sweeps; ++k) der_grad_limited(m.der, g, m.der.grad_op_wet, SlopeLimiter::none, phi, gx, gy);
  double scale = 0.0;
  for (int i = 1; i <= g.ncells; ++i) scale = std::max(scale, std::hypot(fld.fx(g.x[i], g.y[i]), fld.fy(g.x[i], g.y[i])));
  std::vector<char> joint(static_cast<std::size_t>(g.ncells_total) + 1, 0);
  for (int j = 1; j <= g.ncells_joint; ++j) joint[static_cast<std::size_t>(g.id_joint[j])] = 1;
  Errors e;
  for (int i = 1; i <= g.ncells; ++i) {
    const double err = std::hypot(gx[i] - fld.fx(g.x[i], g.y[i]), gy[i] - fld.fy(g.x[i], g.y[i])) / scale;
    bool edge = joint[static_cast<std::size_t>(i)] != 0;
    for (int k = 1; g.ncells_poly > 0 && k <= g.ncface[i]; ++k) edge = edge || g.cell2cell(i, k) > g.ncells;
    e.all = std::max(e.all, err);
    double& part = edge ? e.other : e.plain;
    part = std::max(part, err);
  }
  return e;
}

constexpr int kSizes[] = {10, 20, 40, 80};

TEST(GradAccuracy, LinearFieldExactOnTelescopingGridsWithCellReconstruction) {
  // Every size, so that an error that does not shrink with refinement shows. The settled
  // CBGGCR gradient was 0.48 of the exact one off at the joints, whatever the size, when
  // the faces of a fine cell were taken to lie level with the coarse cell's centre.
  for (int n : kSizes) {
    SCOPED_TRACE(n);
    for (DerScheme s : {DerScheme::cbggcr, DerScheme::cbwlsfs}) {
      SCOPED_TRACE(static_cast<int>(s));
      testsupport::TestTempDir dir;
      ConsoleModel t;
      telescoping_grid(t, dir, n);
      ASSERT_GT(t.m.grid.ncells_joint, 0);
      EXPECT_LT(settled_error(t, s, kLinear).all, 1e-6);
    }
    // Plain Green-Gauss is exact on the simple cells and off by a sixth at the joints,
    // where it has no reconstruction.
    testsupport::TestTempDir dir;
    ConsoleModel t;
    telescoping_grid(t, dir, n);
    const Errors e = settled_error(t, DerScheme::cbgg, kLinear);
    EXPECT_LT(e.plain, 1e-6);
    EXPECT_NEAR(e.other, 1.0 / 6.0, 1e-3);
  }
}

// The settled error of the quadratic field with schemes CBGGCR and least squares on the
// grid that make(t, dir, n) builds for every size: below `last` on the finest, and first
// order, each at least `ratio` times smaller than on the size before.
template <class Make>
void expect_first_order(Make make, double last, double ratio) {
  for (DerScheme s : {DerScheme::cbggcr, DerScheme::cbwlsfs}) {
    SCOPED_TRACE(static_cast<int>(s));
    std::vector<double> err;
    for (int n : kSizes) {
      testsupport::TestTempDir dir;
      ConsoleModel t;
      make(t, dir, n);
      err.push_back(settled_error(t, s, kQuadratic).all);
    }
    EXPECT_LT(err.back(), last);
    for (std::size_t k = 1; k < err.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_GT(err[k - 1] / err[k], ratio);
    }
  }
}

TEST(GradAccuracy, QuadraticFieldConvergesAtFirstOrderOnTelescopingGrids) {
  // 0.5e-3 and 1.6e-3 on 80 x 80 coarse cells.
  expect_first_order(telescoping_grid, 2e-3, 1.9);
}

TEST(GradAccuracy, LinearFieldExactOnTriangleMeshesBoundaryCellsIncluded) {
  // A regular mesh and one whose nodes moved by up to a fifth of the spacing. The cells on
  // the boundary were a third of the gradient off or more, and through them the cells
  // inside 1.2 to 1.8 % on the jittered meshes, when the reconstruction left out the
  // ghosts' faces.
  for (double jitter : {0.0, 0.2}) {
    for (int n : kSizes) {
      SCOPED_TRACE(::testing::Message() << "jitter " << jitter << ", " << n << " x " << n);
      testsupport::TestTempDir dir;
      ConsoleModel t;
      triangle_grid(t, dir, n, jitter);
      const Errors e = settled_error(t, DerScheme::cbggcr, kLinear);
      // Round-off of 32-bit centres about 1000 m from the origin over cells of 12.5 m
      // and more.
      EXPECT_LT(e.other, 2e-5);
      EXPECT_LT(e.plain, 2e-5);
    }
  }
}

TEST(GradAccuracy, QuadraticFieldConvergesAtFirstOrderOnJitteredMeshes) {
  // 4.9e-3 and 6.8e-3 on 80 x 80 squares.
  expect_first_order([](ConsoleModel& t, const testsupport::TestTempDir& dir, int n) { triangle_grid(t, dir, n, 0.2); },
                     7e-3, 1.8);
}

}  // namespace
}  // namespace qel
