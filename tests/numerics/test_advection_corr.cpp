// Deferred advection corrections: known face fluxes for linear and uniform fields, the
// far-upwind rules of the momentum and scalar forms, the skewness terms of joint and
// polygon cells, the selection by scheme index, conservation and a transported step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "numerics/advection.h"
#include "numerics/advection_corr.h"
#include "records/numerics.h"
#include "numerics/solver.h"
#include "grad_grids.h"

namespace qel {
namespace {

using testgrid::TestGrid;

/// Face fluxes and neighbour coefficients of one test case.
struct Faces {
  FaceField<real> flux, acoef;
};

/// Fluxes of a uniform velocity (U, V) through every face of the active cells (m^3/s per m
/// of depth) and upwind coefficients with conductance D.
void uniform_flow(const TestGrid& t, double U, double V, real D, Faces& f) {
  const GridRecord& g = t.g;
  f.flux.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  f.acoef.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const real F = static_cast<real>((U * grid_fnx(g, i, k) + V * grid_fny(g, i, k)) * grid_ds(g, i, k));
      f.flux(i, k) = F;
      f.acoef(i, k) = advect_coef_upwind(D, F);
    }
}

AdvCorrInputs inputs(const TestGrid& t, const Faces& f) {
  return AdvCorrInputs{t.g, f.flux, f.acoef, t.iwet, t.fintp};
}

/// The momentum pair (a scalar routine reads u, dux, duy and writes su only).
struct State {
  CellField<real> u, v, dux, duy, dvx, dvy, su, sv;
  explicit State(int n)
      : u(n), v(n), dux(n), duy(n), dvx(n), dvy(n), su(n, 0.0f), sv(n, 0.0f) {}
};

struct Routine {
  std::string name;
  bool momentum;
  std::function<void(const AdvCorrInputs&, State&)> run;
};

const std::vector<NvdWeight> nvd_weights = {NvdWeight::gamma, NvdWeight::cubista,
                                            NvdWeight::alvsmart, NvdWeight::hoab};
std::string weight_name(NvdWeight w) {
  return std::string(w == NvdWeight::gamma     ? "gamma"
                     : w == NvdWeight::cubista ? "cubista"
                     : w == NvdWeight::alvsmart ? "alvsmart"
                                                : "hoab");
}

std::vector<Routine> far_upwind_routines() {
  std::vector<Routine> r;
  r.push_back({"hlpa_mom", true, [](const AdvCorrInputs& in, State& s) {
                 hoadv_hlpa_mom(in, s.u, s.v, s.su, s.sv);
               }});
  r.push_back({"hlpa_scal", false, [](const AdvCorrInputs& in, State& s) {
                 hoadv_hlpa_scal(in, s.u, s.su);
               }});
  for (NvdWeight w : nvd_weights) {
    r.push_back({"nvd_mom " + weight_name(w), true, [w](const AdvCorrInputs& in, State& s) {
                   hoadv_nvd_mom(in, w, s.u, s.v, s.su, s.sv);
                 }});
    r.push_back({"nvd_scal " + weight_name(w), false, [w](const AdvCorrInputs& in, State& s) {
                   hoadv_nvd_scal(in, w, s.u, s.su);
                 }});
  }
  return r;
}

std::vector<Routine> gradient_routines() {
  std::vector<Routine> r;
  r.push_back({"hlpa_mom_grad", true, [](const AdvCorrInputs& in, State& s) {
                 hoadv_hlpa_mom_grad(in, s.u, s.v, s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
               }});
  r.push_back({"hlpa_scal_grad", false, [](const AdvCorrInputs& in, State& s) {
                 hoadv_hlpa_scal_grad(in, s.u, s.dux, s.duy, s.su);
               }});
  for (NvdWeight w : nvd_weights) {
    r.push_back({"nvd_mom_grad " + weight_name(w), true, [w](const AdvCorrInputs& in, State& s) {
                   hoadv_nvd_mom_grad(in, w, s.u, s.v, s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
                 }});
    r.push_back({"nvd_scal_grad " + weight_name(w), false,
                 [w](const AdvCorrInputs& in, State& s) {
                   hoadv_nvd_scal_grad(in, w, s.u, s.dux, s.duy, s.su);
                 }});
  }
  return r;
}

std::vector<Routine> skewness_routines() {
  return {{"joint_mom_grad", true,
           [](const AdvCorrInputs& in, State& s) {
             hoadv_joint_mom_grad(in, s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
           }},
          {"joint_scal_grad", false, [](const AdvCorrInputs& in, State& s) {
             hoadv_joint_scal_grad(in, s.dux, s.duy, s.su);
           }}};
}

std::vector<Routine> all_routines() {
  std::vector<Routine> r = far_upwind_routines();
  for (auto& x : gradient_routines()) r.push_back(x);
  for (auto& x : skewness_routines()) r.push_back(x);
  return r;
}

/// Field a x + b y + c with its exact gradient into (phi, gx, gy), ghosts included.
void set_linear(const TestGrid& t, double a, double b, double c, CellField<real>& phi,
                CellField<real>& gx, CellField<real>& gy) {
  phi = t.linear(a, b, c);
  gx.assign(t.g.ncells_total, static_cast<real>(a));
  gy.assign(t.g.ncells_total, static_cast<real>(b));
}

int find_cell(const TestGrid& t, double x, double y) {
  for (int i = 1; i <= t.g.ncells; ++i)
    if (std::fabs(t.g.x[i] - x) < 1e-3 && std::fabs(t.g.y[i] - y) < 1e-3) return i;
  return 0;
}

/// Low-order outward flux of face k of cell i: (acoef + F) phi(i) - acoef phi(nb).
double low_order_flux(const TestGrid& t, const Faces& f, const CellField<real>& phi, int i, int k) {
  const int nb = t.g.cell2cell(i, k);
  return (double(f.acoef(i, k)) + f.flux(i, k)) * phi[i] - double(f.acoef(i, k)) * phi[nb];
}

// ---- linear and uniform fields ---------------------------------------------------------------

// A field linear along the flow has x = 1/2 at every face, where HLPA and every NVD weight
// give the central face value: the upwind flux becomes the central-difference flux.
TEST(AdvCorrLinear, UpwindBecomesCentralOnUniformGrid) {
  for (double U : {1.5, -1.5}) {
    std::vector<Routine> cases = far_upwind_routines();
    for (auto& x : gradient_routines()) cases.push_back(x);
    for (const Routine& r : cases) {
      SCOPED_TRACE(r.name + " U=" + std::to_string(U));
      TestGrid t;
      testgrid::cartesian(t, testgrid::edges(8, 1.0), testgrid::edges(3, 1.0));
      Faces f;
      uniform_flow(t, U, 0.0, 0.0f, f);
      State s(t.g.ncells_total);
      set_linear(t, 2.0, 3.0, 1.0, s.u, s.dux, s.duy);
      s.v.assign(t.g.ncells_total, 4.0f);  // uniform v: no correction of sv
      s.dvx.assign(t.g.ncells_total, 0.0f);
      s.dvy.assign(t.g.ncells_total, 0.0f);
      r.run(inputs(t, f), s);
      const bool far = r.name.find("grad") == std::string::npos;
      for (int i = 1; i <= t.g.ncells; ++i) {
        // With the far-upwind cell, only cells whose faces all have active cells upstream
        // are checked here; the gradient form needs none.
        if (far && (t.g.x[i] < 2.0f || t.g.x[i] > 6.0f)) continue;
        double expect = 0.0;
        for (int k = 1; k <= t.g.ncface[i]; ++k) {
          const int nb = t.g.cell2cell(i, k);
          if (nb > t.g.ncells) continue;
          const double F = f.flux(i, k);
          const double w = t.fintp(i, k);
          const double central = (1 - w) * s.u[i] + w * s.u[nb];
          const double upwind = F >= 0 ? s.u[i] : s.u[nb];
          expect -= F * (central - upwind);
        }
        EXPECT_NEAR(s.su[i], expect, 1e-5) << "cell " << i;
        EXPECT_EQ(s.sv[i], 0.0f) << "cell " << i;
      }
    }
  }
}

TEST(AdvCorrLinear, UniformFieldGetsNoCorrection) {
  for (int grid = 0; grid < 3; ++grid) {
    for (const Routine& r : all_routines()) {
      SCOPED_TRACE(r.name + " grid " + std::to_string(grid));
      TestGrid t;
      if (grid == 0) testgrid::cartesian(t, testgrid::edges(5, 2.0), testgrid::edges(4, 2.0));
      if (grid == 1) testgrid::telescoping(t);
      if (grid == 2) testgrid::triangles(t, 4, 3, 10.0, 0.2);
      Faces f;
      uniform_flow(t, 0.7, -0.4, 0.5f, f);
      State s(t.g.ncells_total);
      set_linear(t, 0.0, 0.0, 3.25, s.u, s.dux, s.duy);
      set_linear(t, 0.0, 0.0, -1.5, s.v, s.dvx, s.dvy);
      for (int i = 1; i <= t.g.ncells_total; ++i) s.su[i] = s.sv[i] = static_cast<real>(i);
      r.run(inputs(t, f), s);
      for (int i = 1; i <= t.g.ncells_total; ++i) {
        ASSERT_EQ(s.su[i], static_cast<real>(i)) << "cell " << i;
        ASSERT_EQ(s.sv[i], static_cast<real>(i)) << "cell " << i;
      }
    }
  }
}

// x exactly 0 (upwind value equals its upstream value) or exactly 1 (equals the downwind
// value) keeps the upwind flux; a value just inside (0, 1) does not.
TEST(AdvCorrLinear, NormalisedValueZeroOrOneGivesNothing) {
  auto strip = [](TestGrid& t) {
    testgrid::cartesian(t, testgrid::edges(6, 1.0), testgrid::edges(1, 1.0));
  };
  // Far-upwind form: a step 0 0 0 1 1 1 has d = 0, x = 0 or x = 1 at every face.
  for (const Routine& r : far_upwind_routines()) {
    SCOPED_TRACE(r.name);
    TestGrid t;
    strip(t);
    Faces f;
    uniform_flow(t, 2.0, 0.0, 0.0f, f);
    State s(t.g.ncells_total);
    for (int i = 1; i <= t.g.ncells_total; ++i) s.u[i] = s.v[i] = t.g.x[i] > 3.0f ? 1.0f : 0.0f;
    r.run(inputs(t, f), s);
    for (int i = 1; i <= t.g.ncells_total; ++i) {
      EXPECT_EQ(s.su[i], 0.0f) << i;
      EXPECT_EQ(s.sv[i], 0.0f) << i;
    }
  }
  // Gradient form on the face 3 -> 4 (flow east, upwind cell 3, dn = 1): phi_D - phi_C = 1
  // with g_n = 0.5 gives x = 0; on the face 4 -> 5, phi_D = phi_C with g_n = 0.5 gives x = 1.
  // g_n = 0.6 on cell 3 gives x = 1/6 and a correction.
  for (const Routine& r : gradient_routines()) {
    for (real g3 : {0.5f, 0.6f}) {
      SCOPED_TRACE(r.name + " g3=" + std::to_string(g3));
      TestGrid t;
      strip(t);
      Faces f;
      uniform_flow(t, 2.0, 0.0, 0.0f, f);
      State s(t.g.ncells_total);
      for (int i = 1; i <= t.g.ncells_total; ++i) {
        s.u[i] = s.v[i] = t.g.x[i] > 3.0f ? 1.0f : 0.0f;
        s.dux[i] = s.dvx[i] = 0.0f;
        s.duy[i] = s.dvy[i] = 0.0f;
      }
      s.dux[3] = s.dvx[3] = g3;
      s.dux[4] = s.dvx[4] = 0.5f;
      r.run(inputs(t, f), s);
      const bool expect_some = g3 != 0.5f;
      EXPECT_EQ(s.su[3] != 0.0f, expect_some);
      EXPECT_EQ(s.su[5], 0.0f);  // face 4 -> 5: x = 1
      EXPECT_EQ(s.sv[3] != 0.0f, r.momentum && expect_some);
    }
  }
}

// ---- the far-upwind cell: ghost and dry --------------------------------------------------

// A strip of five cells with phi = column index (0..4) and ghosts continuing the line, so
// x = 1/2 at every face and each corrected face carries |F| (phi_D - phi_C) / 2 = 1. The
// probe cell sees only the face whose far-upwind cell is the ghost or the dry cell.
TEST(AdvCorrFarUpwind, GhostAndDryFarCellsAsEachFormTakesThem) {
  struct Case {
    std::string routine;
    bool ghost_ok, dry_ok;  // the face is corrected when its far-upwind cell is ghost / dry
  };
  const std::vector<Case> table = {
      {"hlpa_mom", false, false},           {"hlpa_scal", true, true},
      {"nvd_mom gamma", true, true},        {"nvd_scal gamma", false, false},
      {"nvd_mom cubista", true, true},      {"nvd_scal cubista", false, false},
      {"nvd_mom alvsmart", true, true},     {"nvd_scal alvsmart", false, false},
      {"nvd_mom hoab", true, true},         {"nvd_scal hoab", false, false},
  };
  const std::vector<Routine> routines = far_upwind_routines();
  for (const Case& c : table) {
    const auto it = std::find_if(routines.begin(), routines.end(),
                                 [&](const Routine& r) { return r.name == c.routine; });
    ASSERT_NE(it, routines.end()) << c.routine;
    for (bool east : {true, false}) {
      for (bool dry : {false, true}) {
        SCOPED_TRACE(c.routine + (east ? " flow east" : " flow west") + (dry ? " dry" : " ghost"));
        TestGrid t;
        testgrid::cartesian(t, testgrid::edges(5, 1.0), testgrid::edges(1, 1.0));
        Faces f;
        uniform_flow(t, east ? 2.0 : -2.0, 0.0, 0.0f, f);
        State s(t.g.ncells_total);
        for (int i = 1; i <= t.g.ncells_total; ++i) {
          s.u[i] = t.g.x[i] - 0.5f;
          s.v[i] = 2.0f * s.u[i];
        }
        // The far-upwind cell: the west ghost of cell 1 (flow east) or the east ghost of
        // cell 5 (flow west); or, dry, cell 1 (east) or cell 5 (west).
        int probe;
        if (!dry) {
          probe = east ? 1 : 5;
        } else {
          t.iwet[east ? 1 : 5] = 0;
          probe = east ? 2 : 4;
        }
        it->run(inputs(t, f), s);
        const bool corrected = dry ? c.dry_ok : c.ghost_ok;
        // The probe cell is upwind of its face with flow east, downwind with flow west.
        const real expect = corrected ? (east ? -1.0f : 1.0f) : 0.0f;
        EXPECT_NEAR(s.su[probe], expect, 1e-6f);
        EXPECT_NEAR(s.sv[probe], it->momentum ? 2.0f * expect : 0.0f, 1e-6f);
        if (dry) {
          EXPECT_EQ(s.su[east ? 1 : 5], 0.0f);  // a dry cell's source stays
        }
      }
    }
  }
}

// ---- gradient form -------------------------------------------------------------------------

// With the upwind cell on the far side of the owner's face, g_n is the upwind cell's own
// gradient times its own normal distance vector (pointing towards the downwind cell).
TEST(AdvCorrGradientForm, UsesUpwindCellGradientAndItsOwnFace) {
  for (bool hlpa : {true, false}) {
    SCOPED_TRACE(hlpa ? "hlpa" : "nvd gamma");
    TestGrid t;
    // Widths 1, 1, 2, 2: centres of cells 2 and 3 are 1.5 apart.
    testgrid::cartesian(t, {0.0, 1.0, 2.0, 4.0, 6.0}, testgrid::edges(1, 1.0));
    Faces f;
    uniform_flow(t, -3.0, 0.0, 0.0f, f);  // flow west: cell 3 is upwind of face 2 -> 3
    State s(t.g.ncells_total);
    for (int i = 1; i <= t.g.ncells_total; ++i) s.u[i] = s.dux[i] = s.duy[i] = 0.0f;
    s.u[3] = s.u[4] = 1.5f;  // phi_C - phi_D = 1.5 across the face 2 -> 3
    s.dux[3] = 1.0f;         // g_n = 1 * (-1.5): x = 1 - 0.5 (-1.5)/(-1.5) = 1/2
    s.dux[2] = 10.0f;        // cell 2's gradient must not enter (its face 1 -> 2 has x = 1)
    const AdvCorrInputs in = inputs(t, f);
    if (hlpa) hoadv_hlpa_scal_grad(in, s.u, s.dux, s.duy, s.su);
    else hoadv_nvd_scal_grad(in, NvdWeight::gamma, s.u, s.dux, s.duy, s.su);
    // F(2->3) = -3: HLPA F (phi_D - phi_C) x = -3 (0 - 1.5) 0.5 = 2.25; GAMMA g(1/2) = 1
    // with phi_lin - phi_C = (1 - w) 0 + w 1.5 - 1.5, w = 0.5/1.5.
    const double w = t.fintp(2, 2);
    EXPECT_NEAR(w, 1.0 / 3.0, 1e-6);
    const double expect = hlpa ? 2.25 : 1.0 * (w * 1.5 - 1.5) * -3.0;
    EXPECT_NEAR(s.su[2], -expect, 1e-5);
    EXPECT_NEAR(s.su[3], expect, 1e-5);
  }
}

// ---- skewness terms --------------------------------------------------------------------------

// With the skewness terms, the values on both sides of a face are those on the line
// through the face centre normal to the face, so for a linear field the corrected
// diffusive flux D (phi'_i - phi'_nb) is exactly -D grad(phi) . (dnx, dny).
TEST(AdvCorrSkewness, LinearFieldDiffusiveFluxExactOnJointAndPolygonCells) {
  struct Case {
    std::string name;
    int grid;  // 1 telescoping, 2 triangles
    bool momentum;
  };
  const std::vector<Case> cases = {{"telescoping joint_mom_grad", 1, true},
                                   {"telescoping joint_scal_grad", 1, false},
                                   {"triangles joint_scal_grad", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid t;
    if (c.grid == 1) testgrid::telescoping(t);
    else testgrid::triangles(t, 5, 4, 10.0, 0.25);
    const real D = 2.0f;
    Faces f;
    uniform_flow(t, 0.0, 0.0, D, f);
    State s(t.g.ncells_total);
    set_linear(t, 0.3, -0.7, 1.0, s.u, s.dux, s.duy);
    set_linear(t, -0.2, 0.5, 0.0, s.v, s.dvx, s.dvy);
    const AdvCorrInputs in = inputs(t, f);
    if (c.momentum) hoadv_joint_mom_grad(in, s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
    else hoadv_joint_scal_grad(in, s.dux, s.duy, s.su);
    int skewed = 0;
    for (int i = 1; i <= t.g.ncells; ++i) {
      double lo = 0, exact = 0, lov = 0, exactv = 0;
      for (int k = 1; k <= t.g.ncface[i]; ++k) {
        const int nb = t.g.cell2cell(i, k);
        if (nb > t.g.ncells) continue;
        lo += low_order_flux(t, f, s.u, i, k);
        lov += low_order_flux(t, f, s.v, i, k);
        exact -= D * (0.3 * grid_dnx(t.g, i, k) - 0.7 * grid_dny(t.g, i, k));
        exactv -= D * (-0.2 * grid_dnx(t.g, i, k) + 0.5 * grid_dny(t.g, i, k));
      }
      if (std::fabs(lo - exact) > 1e-3) ++skewed;
      // Corrected flux = low-order flux - change of the source.
      EXPECT_NEAR(lo - s.su[i], exact, 2e-4) << "cell " << i;
      if (c.momentum) {
        EXPECT_NEAR(lov - s.sv[i], exactv, 2e-4) << "cell " << i;
      }
    }
    EXPECT_GT(skewed, 0);  // the grid has faces that need the terms
  }
}

// On a joint face only one side is offset. When it is the owner's, the term uses the
// owner's gradient with (acoef + F); when it is the neighbour's, the neighbour's gradient
// with -acoef. Coefficients deliberately not the upwind ones, so the two cases differ.
TEST(AdvCorrSkewness, OneSidedJointOffsetsOwnSideFirst) {
  TestGrid t;
  testgrid::telescoping(t);
  Faces f;
  uniform_flow(t, 0.15, 0.0, 0.0f, f);  // 0.75 m^3/s through a 5 m face
  f.acoef.fill(2.0f);
  State s(t.g.ncells_total);
  for (int i = 1; i <= t.g.ncells_total; ++i) s.dux[i] = s.duy[i] = s.dvx[i] = s.dvy[i] = 0.0f;
  const int pw = find_cell(t, 5, 15), pe = find_cell(t, 35, 15);
  ASSERT_GT(pw, 0);
  ASSERT_GT(pe, 0);
  s.duy[pw] = s.duy[pe] = 1.0f;  // only the two coarse cells carry a tangential gradient
  hoadv_joint_mom_grad(inputs(t, f), s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
  int owner_side = 0, neighbour_side = 0;
  for (int p : {pw, pe}) {
    for (int k = 1; k <= t.g.ncface[p]; ++k) {
      const int nb = t.g.cell2cell(p, k);
      if (nb > t.g.ncells || std::fabs(grid_rpy(t.g, p, k)) < 1e-6f) continue;
      const double delta = grid_rpy(t.g, p, k);  // +-2.5 m
      double expect;
      if (p < nb) {  // the coarse cell owns the face: its own offset
        expect = (2.0 + f.flux(p, k)) * delta;
        ++owner_side;
      } else {  // the fine cell owns it and has no offset: the neighbour's offset
        expect = 2.0 * delta;
        ++neighbour_side;
      }
      EXPECT_NEAR(s.su[nb], expect, 1e-5) << "coarse " << p << " fine " << nb;
    }
  }
  EXPECT_GT(owner_side, 0);
  EXPECT_GT(neighbour_side, 0);
  for (int i = 1; i <= t.g.ncells; ++i) EXPECT_EQ(s.sv[i], 0.0f);
}

// The momentum routine leaves out polygon cells next to a ghost cell as face owners; the
// scalar one and the HLPA/NVD gradient forms treat them.
TEST(AdvCorrSkewness, MeshCellsTouchingGhostsMomentumVersusScalar) {
  TestGrid t;
  testgrid::triangles(t, 4, 3, 10.0, 0.2);
  Faces f;
  uniform_flow(t, 0.4, 0.1, 1.0f, f);
  auto touches_ghost = [&](int c) {
    for (int k = 1; k <= t.g.ncface[c]; ++k)
      if (t.g.cell2cell(c, k) > t.g.ncells) return true;
    return false;
  };
  ASSERT_TRUE(touches_ghost(1));  // cell 1 owns all its faces (lowest number)
  auto fresh = [&]() {
    State s(t.g.ncells_total);
    for (int i = 1; i <= t.g.ncells_total; ++i) {
      s.u[i] = std::sin(0.1f * t.g.x[i]) + 0.05f * t.g.y[i];
      s.v[i] = std::cos(0.07f * t.g.y[i]);
      s.dux[i] = 0.1f * std::cos(0.1f * t.g.x[i]);
      s.duy[i] = 0.05f;
      s.dvx[i] = 0.0f;
      s.dvy[i] = -0.07f * std::sin(0.07f * t.g.y[i]);
    }
    return s;
  };
  const AdvCorrInputs in = inputs(t, f);
  State mom = fresh(), scal = fresh(), hlpa = fresh();
  hoadv_joint_mom_grad(in, mom.dux, mom.duy, mom.dvx, mom.dvy, mom.su, mom.sv);
  hoadv_joint_scal_grad(in, scal.dux, scal.duy, scal.su);
  hoadv_hlpa_mom_grad(in, hlpa.u, hlpa.v, hlpa.dux, hlpa.duy, hlpa.dvx, hlpa.dvy, hlpa.su, hlpa.sv);
  EXPECT_EQ(mom.su[1], 0.0f);
  EXPECT_EQ(mom.sv[1], 0.0f);
  EXPECT_NE(scal.su[1], 0.0f);
  EXPECT_NE(hlpa.su[1], 0.0f);
  // Away from the boundary both low-order routines agree: a cell whose faces are all owned
  // by cells without ghost neighbours gets the same terms.
  int interior = 0;
  for (int c = 1; c <= t.g.ncells; ++c) {
    bool all_inner = !touches_ghost(c);
    for (int k = 1; k <= t.g.ncface[c] && all_inner; ++k) all_inner = !touches_ghost(t.g.cell2cell(c, k));
    if (!all_inner) continue;
    ++interior;
    EXPECT_NEAR(mom.su[c], scal.su[c], 1e-6f) << c;
  }
  EXPECT_GT(interior, 0);
}

// ---- selection by scheme index -------------------------------------------------------------

TEST(AdvCorrSelection, SchemeIndexPicksTheRoutine) {
  enum Pick { nothing, joint, hlpa, nvd };
  for (int grid = 0; grid < 3; ++grid) {
    for (bool skew : {false, true}) {
      for (int scheme = 0; scheme <= 18; ++scheme) {
        SCOPED_TRACE("grid " + std::to_string(grid) + " scheme " + std::to_string(scheme) +
                     (skew ? " skewness on" : " skewness off"));
        TestGrid t;
        if (grid == 0) testgrid::cartesian(t, testgrid::edges(5, 2.0), testgrid::edges(4, 2.0));
        if (grid == 1) testgrid::telescoping(t);
        if (grid == 2) testgrid::triangles(t, 4, 3, 10.0, 0.2);
        const bool simple = grid == 0;
        ASSERT_EQ(simple, t.g.ncells_simple == t.g.ncells);
        Faces f;
        uniform_flow(t, 0.3, 0.2, 0.5f, f);
        const AdvCorrInputs in = inputs(t, f);
        State s(t.g.ncells_total);
        for (int i = 1; i <= t.g.ncells_total; ++i) {
          s.u[i] = 0.01f * t.g.x[i] * t.g.x[i] - 0.2f * t.g.y[i];
          s.v[i] = 0.02f * t.g.x[i] * t.g.y[i];
          s.dux[i] = 0.02f * t.g.x[i];
          s.duy[i] = -0.2f;
          s.dvx[i] = 0.02f * t.g.y[i];
          s.dvy[i] = 0.02f * t.g.x[i];
        }
        // What each family must do: momentum and scalar rows of the selection table.
        const Pick mom_pick = scheme == 5 ? hlpa
                              : (scheme >= 6 && scheme <= 9) ? nvd
                              : (scheme == 0 || simple) ? nothing
                                                        : joint;
        const Pick scal_pick = scheme == 5 ? hlpa
                               : (scheme >= 6 && scheme <= 9) ? nvd
                               : (simple || !skew) ? nothing
                                                   : joint;
        const NvdWeight w = nvd_weights[static_cast<std::size_t>(std::clamp(scheme, 6, 9) - 6)];
        State got = s, want = s;
        hoadv_momentum(in, static_cast<AdvectionScheme>(scheme), got.u, got.v, got.dux, got.duy, got.dvx, got.dvy, got.su, got.sv);
        switch (mom_pick) {
          case nothing: break;
          case joint: hoadv_joint_mom_grad(in, s.dux, s.duy, s.dvx, s.dvy, want.su, want.sv); break;
          case hlpa:
            if (simple) hoadv_hlpa_mom(in, s.u, s.v, want.su, want.sv);
            else hoadv_hlpa_mom_grad(in, s.u, s.v, s.dux, s.duy, s.dvx, s.dvy, want.su, want.sv);
            break;
          case nvd:
            if (simple) hoadv_nvd_mom(in, w, s.u, s.v, want.su, want.sv);
            else hoadv_nvd_mom_grad(in, w, s.u, s.v, s.dux, s.duy, s.dvx, s.dvy, want.su, want.sv);
            break;
        }
        bool changed = false;
        for (int i = 1; i <= t.g.ncells_total; ++i) {
          ASSERT_EQ(got.su[i], want.su[i]) << "momentum cell " << i;
          ASSERT_EQ(got.sv[i], want.sv[i]) << "momentum cell " << i;
          changed = changed || got.su[i] != 0.0f;
        }
        EXPECT_EQ(changed, mom_pick != nothing);

        got = s;
        want = s;
        EXPECT_EQ(hoadv_scalar_needs_gradient(t.g, static_cast<AdvectionScheme>(scheme), skew),
                  !simple && scal_pick != nothing);
        hoadv_scalar(in, static_cast<AdvectionScheme>(scheme), skew, got.u, got.dux, got.duy, got.su);
        switch (scal_pick) {
          case nothing: break;
          case joint: hoadv_joint_scal_grad(in, s.dux, s.duy, want.su); break;
          case hlpa:
            if (simple) hoadv_hlpa_scal(in, s.u, want.su);
            else hoadv_hlpa_scal_grad(in, s.u, s.dux, s.duy, want.su);
            break;
          case nvd:
            if (simple) hoadv_nvd_scal(in, w, s.u, want.su);
            else hoadv_nvd_scal_grad(in, w, s.u, s.dux, s.duy, want.su);
            break;
        }
        changed = false;
        for (int i = 1; i <= t.g.ncells_total; ++i) {
          ASSERT_EQ(got.su[i], want.su[i]) << "scalar cell " << i;
          changed = changed || got.su[i] != 0.0f;
        }
        EXPECT_EQ(changed, scal_pick != nothing);
      }
    }
  }
}

// The HLPA and NVD forms on grids that are not all simple carry the skewness terms whatever
// the skewness setting: with a field that varies only along the faces of a telescoping
// grid (phi = y, flow in x), only the skewness terms can change the sources.
TEST(AdvCorrSelection, HigherOrderFormsAlwaysCarrySkewnessTerms) {
  for (int scheme = 5; scheme <= 9; ++scheme) {
    SCOPED_TRACE("scheme " + std::to_string(scheme));
    TestGrid t;
    testgrid::telescoping(t);
    Faces f;
    uniform_flow(t, 0.5, 0.0, 0.0f, f);
    State s(t.g.ncells_total);
    set_linear(t, 0.0, 1.0, 0.0, s.u, s.dux, s.duy);
    hoadv_scalar(inputs(t, f), static_cast<AdvectionScheme>(scheme), false, s.u, s.dux, s.duy, s.su);
    // Every east/west face now carries F phi(face centre) = F y_f; north/south faces no flow.
    for (int i = 1; i <= t.g.ncells; ++i) {
      double lo = 0, exact = 0;
      for (int k = 1; k <= t.g.ncface[i]; ++k) {
        if (t.g.cell2cell(i, k) > t.g.ncells) continue;
        lo += low_order_flux(t, f, s.u, i, k);
        exact += f.flux(i, k) * (t.g.y[i] + grid_ry(t.g, i, k));
      }
      EXPECT_NEAR(lo - s.su[i], exact, 1e-4) << "cell " << i;
    }
  }
}

// ---- NVD on skewed grids reproduces linear fields ----------------------------------------------

// At x = 1/2 every NVD weight is 1, so the face value is the linearly interpolated one of
// the corrected values: for a linear field the face flux is F phi(face centre) exactly, on
// telescoping and triangle grids alike.
TEST(AdvCorrGradientForm, NvdFaceFluxesExactForLinearFieldOnSkewedGrids) {
  for (int grid = 1; grid <= 2; ++grid) {
    for (NvdWeight w : nvd_weights) {
      SCOPED_TRACE("grid " + std::to_string(grid) + " " + weight_name(w));
      TestGrid t;
      if (grid == 1) testgrid::telescoping(t);
      else testgrid::triangles(t, 5, 4, 10.0, 0.25);
      Faces f;
      uniform_flow(t, 0.6, -0.35, 0.0f, f);
      State s(t.g.ncells_total);
      set_linear(t, 0.3, -0.7, 1.0, s.u, s.dux, s.duy);
      set_linear(t, -0.2, 0.5, 2.0, s.v, s.dvx, s.dvy);
      hoadv_nvd_mom_grad(inputs(t, f), w, s.u, s.v, s.dux, s.duy, s.dvx, s.dvy, s.su, s.sv);
      for (int i = 1; i <= t.g.ncells; ++i) {
        double lo = 0, exact = 0, lov = 0, exactv = 0;
        for (int k = 1; k <= t.g.ncface[i]; ++k) {
          if (t.g.cell2cell(i, k) > t.g.ncells) continue;
          const double xf = t.g.x[i] + grid_rx(t.g, i, k), yf = t.g.y[i] + grid_ry(t.g, i, k);
          lo += low_order_flux(t, f, s.u, i, k);
          lov += low_order_flux(t, f, s.v, i, k);
          exact += f.flux(i, k) * (0.3 * xf - 0.7 * yf + 1.0);
          exactv += f.flux(i, k) * (-0.2 * xf + 0.5 * yf + 2.0);
        }
        EXPECT_NEAR(lo - s.su[i], exact, 2e-4) << "cell " << i;
        EXPECT_NEAR(lov - s.sv[i], exactv, 2e-4) << "cell " << i;
      }
    }
  }
}

// ---- conservation and dry cells --------------------------------------------------------------

TEST(AdvCorrConservation, SumsToZeroAndDryCellsUntouched) {
  for (int grid = 0; grid < 4; ++grid) {
    for (const Routine& r : all_routines()) {
      SCOPED_TRACE(r.name + " grid " + std::to_string(grid));
      TestGrid t;
      if (grid == 0) testgrid::cartesian(t, testgrid::edges(7, 2.0), testgrid::edges(5, 2.0));
      if (grid == 1) testgrid::cartesian(t, testgrid::edges(7, 1.0, 0.0, 1.15), testgrid::edges(5, 2.0, 0.0, 0.9));
      if (grid == 2) testgrid::telescoping(t);
      if (grid == 3) testgrid::triangles(t, 5, 4, 10.0, 0.25);
      Faces f;
      // A rotating flow (not divergence-free on purpose: the corrections do not need it).
      const GridRecord& g = t.g;
      f.flux.assign(g.ncells_total, g.nmaxfaces, 0.0f);
      f.acoef.assign(g.ncells_total, g.nmaxfaces, 0.0f);
      for (int i = 1; i <= g.ncells; ++i)
        for (int k = 1; k <= g.ncface[i]; ++k) {
          const int nb = g.cell2cell(i, k);
          if (nb <= g.ncells && nb < i) continue;  // set from the owner, both sides
          const double xf = g.x[i] + grid_rx(g, i, k), yf = g.y[i] + grid_ry(g, i, k);
          const real F = static_cast<real>((-(yf - 10) * grid_fnx(g, i, k) + (xf - 12) * grid_fny(g, i, k)) * 0.1 * grid_ds(g, i, k));
          f.flux(i, k) = F;
          f.acoef(i, k) = advect_coef_upwind(0.3f, F);
          if (nb <= g.ncells) {
            f.flux(nb, g.kback(i, k)) = -F;
            f.acoef(nb, g.kback(i, k)) = advect_coef_upwind(0.3f, -F);
          }
        }
      State s(g.ncells_total);
      for (int i = 1; i <= g.ncells_total; ++i) {
        const double x = g.x[i], y = g.y[i];
        s.u[i] = static_cast<real>(std::sin(0.3 * x) * std::cos(0.2 * y));
        s.v[i] = static_cast<real>(std::tanh(0.1 * (x - y)));
        s.dux[i] = static_cast<real>(0.3 * std::cos(0.3 * x) * std::cos(0.2 * y));
        s.duy[i] = static_cast<real>(-0.2 * std::sin(0.3 * x) * std::sin(0.2 * y));
        s.dvx[i] = static_cast<real>(0.1 / std::cosh(0.1 * (x - y)) / std::cosh(0.1 * (x - y)));
        s.dvy[i] = -s.dvx[i];
      }
      for (int c : {3, 8, 11}) t.iwet[c] = 0;
      r.run(inputs(t, f), s);
      double sum = 0, mag = 0, sumv = 0, magv = 0;
      for (int i = 1; i <= g.ncells; ++i) {
        sum += s.su[i];
        mag += std::fabs(s.su[i]);
        sumv += s.sv[i];
        magv += std::fabs(s.sv[i]);
      }
      for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
        ASSERT_EQ(s.su[i], 0.0f) << "ghost " << i;
        ASSERT_EQ(s.sv[i], 0.0f) << "ghost " << i;
      }
      for (int c : {3, 8, 11}) {
        EXPECT_EQ(s.su[c], 0.0f) << "dry " << c;
        EXPECT_EQ(s.sv[c], 0.0f) << "dry " << c;
      }
      const bool expect_some = !(grid <= 1 && r.name.rfind("joint", 0) == 0);
      EXPECT_EQ(mag > 0, expect_some);
      EXPECT_LE(std::fabs(sum), 1e-6 * mag + 1e-12);
      EXPECT_LE(std::fabs(sumv), 1e-6 * magv + 1e-12);
    }
  }
}

// ---- transport of a step -------------------------------------------------------------------

/// A step carried by a uniform flow of 1 m^3/s along a strip of 1 m cells, implicit in
/// time with deferred corrections iterated within each step; returns the profile and
/// its extremes over the whole run.
struct StripRun {
  std::vector<real> phi;
  real lo = 1e30f, hi = -1e30f;
};

enum class Form { scalar, momentum, scalar_gradient };

StripRun carry_step(int scheme, Form form, int ncells, int nsteps, real dt, int outer) {
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(ncells, 1.0), testgrid::edges(1, 1.0));
  const GridRecord& g = t.g;
  Faces f;
  uniform_flow(t, 1.0, 0.0, 0.0f, f);
  const int west = g.cell2cell(1, 4), east = g.cell2cell(ncells, 2);
  CellField<real> phi(g.ncells_total, 0.0f), phiold, gx(g.ncells_total, 0.0f),
      gy(g.ncells_total, 0.0f), su(g.ncells_total), sv(g.ncells_total), sp(g.ncells_total),
      res(g.ncells_total);
  phi[west] = 1.0f;
  const AdvCorrInputs in = inputs(t, f);
  SolverRecord s;
  solver_default(s);
  std::ostringstream out;
  std::istringstream cin("\n");
  DiagRecord d;
  d.con.out = &out;
  d.con.in = &cin;
  solver_init(s, g, d);
  for (int e = 1; e <= 5; ++e) {
    s.solver_iters[e] = 10;
    s.solver_relax[e] = 1.0f;
  }
  const int eq = form == Form::momentum ? 2 : 5;
  StripRun run;
  for (int step = 1; step <= nsteps; ++step) {
    phiold = phi;
    for (int it = 1; it <= outer; ++it) {
      // Open boundaries: inflow value 1 in the west, zero gradient elsewhere.
      for (int i = g.ncells + 1; i <= g.ncells_total; ++i)
        if (i != west) phi[i] = phi[g.cell2cell(i, 1)];
      for (int i = 1; i <= g.ncells; ++i) {
        su[i] = g.areap[i] / dt * phiold[i];
        sv[i] = 0.0f;
        sp[i] = -g.areap[i] / dt;
        gx[i] = (phi[g.cell2cell(i, 2)] - phi[g.cell2cell(i, 4)]) / 2.0f;
      }
      switch (form) {
        case Form::scalar: hoadv_scalar(in, static_cast<AdvectionScheme>(scheme), false, phi, gx, gy, su); break;
        case Form::momentum:
          hoadv_momentum(in, static_cast<AdvectionScheme>(scheme), phi, phi, gx, gy, gx, gy, su, sv);
          break;
        case Form::scalar_gradient:
          if (scheme == 5) hoadv_hlpa_scal_grad(in, phi, gx, gy, su);
          else if (scheme >= 6) hoadv_nvd_scal_grad(in, nvd_weights[static_cast<std::size_t>(scheme - 6)], phi, gx, gy, su);
          break;
      }
      solve_matrix(s, g, t.iwet, d, f.acoef, su, sp, res, phi, eq);
    }
    for (int i = 1; i <= g.ncells; ++i) {
      run.lo = std::min(run.lo, phi[i]);
      run.hi = std::max(run.hi, phi[i]);
    }
  }
  for (int i = 1; i <= g.ncells; ++i) run.phi.push_back(phi[i]);
  (void)east;
  return run;
}

/// Cells inside the front (0.05 < phi < 0.95).
int front_width(const StripRun& r) {
  return static_cast<int>(std::count_if(r.phi.begin(), r.phi.end(),
                                        [](real v) { return v > 0.05f && v < 0.95f; }));
}

TEST(AdvCorrTransport, StepStaysBoundedAndSharperThanUpwind) {
  // Courant number 1/2; the front travels 30 cells. The deferred corrections are iterated
  // to convergence within each step, as the outer iterations of a model step do.
  const int n = 80, nsteps = 60, outer = 30;
  const real dt = 0.5f;
  const StripRun up = carry_step(1, Form::scalar, n, nsteps, dt, outer);
  const int up_width = front_width(up);
  ASSERT_GT(up_width, 16);  // upwind smears the step over many cells
  EXPECT_GE(up.lo, -1e-5f);
  EXPECT_LE(up.hi, 1.0f + 1e-5f);
  for (Form form : {Form::scalar, Form::momentum, Form::scalar_gradient}) {
    for (int scheme = 5; scheme <= 9; ++scheme) {
      SCOPED_TRACE("scheme " + std::to_string(scheme) + " form " + std::to_string(int(form)));
      const StripRun r = carry_step(scheme, form, n, nsteps, dt, outer);
      EXPECT_GE(r.lo, -1e-5f);
      EXPECT_LE(r.hi, 1.0f + 1e-5f);
      EXPECT_LT(front_width(r), up_width);
      // Both keep the amount carried in: the profiles hold the same total to 1 %.
      double sum_up = 0, sum = 0;
      for (int i = 0; i < n; ++i) sum_up += up.phi[static_cast<std::size_t>(i)], sum += r.phi[static_cast<std::size_t>(i)];
      EXPECT_NEAR(sum, sum_up, 0.01 * sum_up);
    }
  }
}

}  // namespace
}  // namespace qel
