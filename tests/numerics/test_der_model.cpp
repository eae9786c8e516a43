// The derivative module on the model: cards through the card file, start-up and refresh
// on grids built by the grid readers and geometry with the face weights of the
// interpolation module.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "grid/geometry_unstructured.h"
#include "grid/mesh2dm.h"
#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "core/ftext.h"
#include "records/model.h"
#include "spatial/transfer.h"
#include "console_model.h"

namespace qel {
namespace {

// A model whose console is a string stream.
using TestModel = testsupport::ConsoleModel;

// Rectilinear Cartesian grid through the Cartesian builder and geometry.
void cart_grid(Model& m, int ncol, int nrow, double dx, double dy, double stretch) {
  GridRecord& g = m.grid;
  g.ncol = ncol;
  g.nrow = nrow;
  g.ncells_full = ncol * nrow;
  g.coords_i.assign(ncol);
  g.coords_j.assign(nrow);
  double e = 0, w = dx;
  for (int i = 1; i <= ncol; ++i, w *= stretch) g.coords_i[i] = static_cast<real>(e += w);
  e = 0;
  w = dy;
  for (int j = 1; j <= nrow; ++j, w /= stretch) g.coords_j[j] = static_cast<real>(e += w);
  g.depth_full.assign(g.ncells_full, 5.0f);
  g.celltype_full.assign(g.ncells_full, 1);
  g.celltype_full[ncol + 3] = 0;  // an inactive cell inside the grid
  build_cart_grid(g, m.diag);
  grid_cart_geometry(g, m.diag);
  interp_coef_init(g, m.interp);
  m.hydro.flow.iwet.assign(g.ncells_total, 1);
}

CellField<real> linear(const GridRecord& g, real a, real b) {
  CellField<real> f(g.ncells_total);
  for (int i = 1; i <= g.ncells_total; ++i) f[i] = a * g.x[i] + b * g.y[i] + 3.0f;
  return f;
}

double max_error(const GridRecord& g, const CellField<real>& gx, const CellField<real>& gy, real a, real b) {
  double e = 0;
  for (int i = 1; i <= g.ncells; ++i) e = std::max({e, std::fabs(double(gx[i]) - a), std::fabs(double(gy[i]) - b)});
  return e;
}

TEST(DerModel, CardsFromTheCardFile) {
  TestModel t;
  der_default(t.m.der);
  t.m.run.card_unit.open_text(
      "SPATIAL_DERIVATIVE_SCHEME CBWLSFS\nINVERSE_DISTANCE_POWER 2\nSLOPE_LIMITER MUSCL\nMANNINGS_N 0.02\n",
      "model.qlcards");
  std::string line;
  int taken = 0;
  while (t.m.run.card_unit.next(line)) {
    std::string name;
    ftext::FreeReader(line).read(name, 37);
    taken += der_cards(t.m.der, t.m.run.card_unit, name, t.m.diag);
  }
  EXPECT_EQ(taken, 3);
  EXPECT_EQ(t.m.der.deriv_scheme, DerScheme::cbwlsfs);
  EXPECT_EQ(t.m.der.idw_power, 2);
  EXPECT_EQ(t.m.der.slope_limiter, SlopeLimiter::muscl);
}

TEST(DerModel, CartesianGridsOfTheGridModule) {
  for (double stretch : {1.0, 1.15}) {
    for (DerScheme s : {DerScheme::cbgg, DerScheme::cbwlsfs, DerScheme::cbfd}) {
      SCOPED_TRACE("stretch " + std::to_string(stretch) + " " + std::string(der_scheme_name(s)));
      TestModel t;
      cart_grid(t.m, 6, 5, 10, 20, stretch);
      der_default(t.m.der);
      t.m.der.deriv_scheme = s;
      t.m.der.slope_limiter = SlopeLimiter::bj;
      der_init(t.m.der, GradInputs{t.m.grid, t.m.interp.fintp, t.m.hydro.flow.iwet, t.m.diag},
               t.m.hydro.set.skewness_correction);
      EXPECT_EQ(t.out.str(), "");
      const GridRecord& g = t.m.grid;
      const CellField<real> f = linear(g, 0.3f, -0.7f);
      CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
      der_grad_limited(t.m.der, g, t.m.der.grad_op_full, SlopeLimiter::bj, f, gx, gy);
      EXPECT_LT(max_error(g, gx, gy, 0.3f, -0.7f), 1e-5);
      // Spacing ratios of an interior cell.
      const int p = g.active_id[2 * g.ncol + 3];
      EXPECT_NEAR(t.m.der.lim_ratio_x[p], 1 / stretch, 1e-5);
      // Drying a cell, then refreshing through the model.
      t.m.hydro.flow.iwet[p] = 0;
      der_refresh(t.m.der, GradInputs{t.m.grid, t.m.interp.fintp, t.m.hydro.flow.iwet, t.m.diag});
      int active_nb = 0;
      for (int k = 1; k <= g.ncface[p]; ++k) active_nb += g.cell2cell(p, k) <= g.ncells;
      EXPECT_EQ(active_nb, 3);  // the inactive cell south of it is behind a ghost
      EXPECT_EQ(t.m.der.ngrad_cells, 1 + active_nb);
      EXPECT_EQ(t.m.der.grad_op_wet.nstx[p], 0);
    }
  }
}

TEST(DerModel, TriangleMeshOfTheMeshReader) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("qel_der_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "tri.2dm";
  {
    // 4 x 4 squares of 10 m cut into triangles, interior nodes moved a little.
    std::ofstream o(file);
    o << "MESH2D\n";
    const int n = 4;
    auto id = [&](int i, int j) { return j * (n + 1) + i + 1; };
    int e = 0;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        const int a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
        if ((i + j) % 2 == 0) {
          o << "E3T " << ++e << " " << a << " " << b << " " << c << " 1\n";
          o << "E3T " << ++e << " " << a << " " << c << " " << d << " 1\n";
        } else {
          o << "E3T " << ++e << " " << a << " " << b << " " << d << " 1\n";
          o << "E3T " << ++e << " " << b << " " << c << " " << d << " 1\n";
        }
      }
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        double x = 10.0 * i, y = 10.0 * j;
        if (i > 0 && i < n && j > 0 && j < n) {
          x += 0.5 * std::sin(1.7 * i + 2.3 * j);
          y += 0.5 * std::cos(2.9 * i - 1.1 * j);
        }
        o << "ND " << id(i, j) << " " << x << " " << y << " -2.0\n";
      }
  }
  for (DerScheme s : {DerScheme::cbwlsfs, DerScheme::cbggcr}) {
    SCOPED_TRACE(std::string(der_scheme_name(s)));
    TestModel t;
    t.m.grid.igridtype = GridType::unstructured;
    read_2dm_grid(t.m.diag, t.m.grid, t.m.run, t.m.out, file.string());
    grid_unstruct_geometry(t.m.diag, t.m.grid, t.m.run, t.m.out);
    interp_coef_init(t.m.grid, t.m.interp);
    t.m.hydro.flow.iwet.assign(t.m.grid.ncells_total, 1);
    der_default(t.m.der);
    t.m.der.deriv_scheme = s;
    der_init(t.m.der, GradInputs{t.m.grid, t.m.interp.fintp, t.m.hydro.flow.iwet, t.m.diag},
             t.m.hydro.set.skewness_correction);
    ASSERT_EQ(t.m.der.deriv_scheme, s);
    const GridRecord& g = t.m.grid;
    const CellField<real> f = linear(g, 0.3f, -0.7f);
    CellField<real> gx(g.ncells_total, 0.0f), gy(g.ncells_total, 0.0f);
    for (int k = 0; k < 10; ++k) der_grad_limited(t.m.der, g, t.m.der.grad_op_full, SlopeLimiter::none, f, gx, gy);
    // Least squares is exact. The corrected Green-Gauss gradient is close on the cells
    // away from the boundary: the mesh's ghost centres are mirrored along the normal, so
    // the uncorrected ghost faces are not exact, and that reaches inward through the
    // lagged correction (plain Green-Gauss is off by about 0.3 here).
    double err = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      bool inner = true;
      for (int k = 1; k <= g.ncface[i]; ++k) {
        const int nb = g.cell2cell(i, k);
        inner = inner && nb >= 1 && nb <= g.ncells;
        for (int kk = 1; inner && kk <= g.ncface[nb]; ++kk) inner = g.cell2cell(nb, kk) <= g.ncells;
      }
      if (s == DerScheme::cbwlsfs || inner)
        err = std::max({err, std::fabs(double(gx[i]) - 0.3), std::fabs(double(gy[i]) + 0.7)});
    }
    EXPECT_LT(err, s == DerScheme::cbwlsfs ? 1e-5 : 1e-3);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qel
