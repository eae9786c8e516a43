// The seiche's levels after 100 steps against stored values, computed when the
// pressure-correction diagonal still lacked the three-level weight tcoef_new and every
// solve still factorised its matrix anew: what changes only the way to the converged step
// (the diagonal, incomplete factors kept across solves, the preconditioner of the default
// U and V solves) may change the levels only within the convergence tolerance.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro_test_util.h"

namespace qel::test {
namespace {

// Levels (m) after 100 steps of 20 s at columns 1, 6, 11, ..., 36 of row 2 of a 40 x 4
// basin (L = 10 km, h = 10 m, level 0.1 m cos(pi x / L), no friction, advection or mixing).
std::vector<real> seiche_levels(const std::string& cards) {
  const int nx = 40, ny = 4;
  const real L = 10000.0f, dx = L / nx, h0 = 10.0f;
  HydroModel hm;
  flow_defaults(hm, "HYDRO_TIMESTEP 20 s\nADVECTION_SCHEME NONE\nBOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
                    "TURBULENCE_MODEL CONSTANT\n" + cards);
  Model& m = hm.m;
  cart_grid(m, nx, ny, dx, dx, std::vector<float>(static_cast<std::size_t>(nx * ny), -h0));
  flow_initialise(m);
  // A ghost takes the level of the active cell it mirrors (its one neighbour).
  set_level(m, [&](int i) {
    int c = i;
    for (int k = 1; c > m.grid.ncells && k <= m.grid.nmaxfaces; ++k)
      if (const int n = m.grid.cell2cell(i, k); n >= 1 && n <= m.grid.ncells) c = n;
    return 0.1f * std::cos(3.14159265f * m.grid.x[c] / L);
  });
  flow_start(m);
  for (int s = 0; s < 100; ++s) flow_advance(m);
  std::vector<real> out;
  for (int i = 1; i <= nx; i += 5) out.push_back(m.hydro.flow.p[cell_at(nx, i, 2)] * m.hydro.set.gravinv);
  return out;
}

TEST(HydroSeicheReference, LevelsAfterHundredStepsAgreeWithinTheConvergenceTolerance) {
  struct Case {
    const char* cards;
    std::vector<real> ref;
  };
  std::vector<Case> cases = {
      {"", {0.0821474046f, 0.0746571273f, 0.055784557f, 0.0284099262f, -0.00328520266f, -0.034432482f,
            -0.0603469051f, -0.0770613775f}},
      {"TEMPORAL_SCHEME THREE-LEVEL\n",
       {0.0994858667f, 0.090391621f, 0.0674255639f, 0.0341612175f, -0.00421170006f, -0.0417653881f,
        -0.0729428828f, -0.0929658264f}},
  };
  // GMRES named on its card keeps ILUT for every flow equation; the default's diagonally
  // preconditioned U and V solves must give the same levels within the tolerance.
  const std::vector<Case> named = {{"MATRIX_SOLVER GMRES\n", cases[0].ref},
                                   {"TEMPORAL_SCHEME THREE-LEVEL\nMATRIX_SOLVER GMRES\n", cases[1].ref}};
  cases.insert(cases.end(), named.begin(), named.end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    const std::vector<real> v = seiche_levels(c.cards);
    ASSERT_EQ(v.size(), c.ref.size());
    for (std::size_t j = 0; j < v.size(); ++j) EXPECT_NEAR(v[j], c.ref[j], 1e-5f) << "column " << 1 + 5 * j;
  }
}

}  // namespace
}  // namespace qel::test
