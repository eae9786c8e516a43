// Momentum equation assembly: temporal terms of both schemes, the assembled
// coefficients of a cell by hand, every face function through the solver front end, and
// the wave terms.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/eddy_viscosity.h"
#include "hydro/friction.h"
#include "hydro/momentum.h"
#include "hydro/pressure.h"
#include "numerics/advection.h"
#include "numerics/solver.h"
#include "test_momentum_util.h"

namespace qel {
namespace {

using test::FlowModel;

// A 5 x 5 basin of 10 m cells, 2 m deep, in uniform flow (u0, v0) at both time levels, with
// the face fluxes and depths of that flow, friction and eddy viscosity updated.
struct UniformFlow : FlowModel {
  static constexpr real u0 = 0.3f, v0 = 0.1f, depth = 2.0f;
  explicit UniformFlow(const std::string& cards) {
    build("WATER_PONDING ON\nBOTTOM_FRICTION_COEF_CONSTANT 0.003\n" + cards, 5, 5, 10.0f,
          std::vector<float>(25, -depth));
    FlowState& f = m.hydro.flow;
    const GridRecord& g = m.grid;
    for (int i = 1; i <= g.ncells_total; ++i) {
      f.u[i] = f.u1[i] = u0;
      f.v[i] = f.v1[i] = v0;
    }
    for (int i = 1; i <= g.ncells; ++i) {
      for (int k = 1; k <= g.ncface[i]; ++k) {
        f.hk(i, k) = depth;
        f.flux(i, k) = (u0 * grid_fnx(g, i, k) + v0 * grid_fny(g, i, k)) * depth * grid_ds(g, i, k);
      }
    }
    fric_coefficients(m);
    eddy_viscosity_update(m);
  }
};

TEST(Momentum, TemporalTermsTwoLevel) {
  UniformFlow uf("");
  Model& m = uf.m;
  ASSERT_EQ(m.hydro.time.time_levels, TimeLevels::two);
  hydro_temporal_coef(m);
  const FlowState& f = m.hydro.flow;
  const real A = 100.0f, dt = 60.0f, g = m.hydro.set.grav;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(f.time_coef_mom[i], -A * 2.0f / dt);
    EXPECT_FLOAT_EQ(f.time_src_u[i], A * 2.0f / dt * UniformFlow::u0);
    EXPECT_FLOAT_EQ(f.time_src_v[i], A * 2.0f / dt * UniformFlow::v0);
  }
  // The continuity terms the face-flux step forms: -A / (g dt) and p1 A / (g dt).
  const ContinuityTime ct(m.hydro.set, m.hydro.time, f, m.grid.ncells);
  ASSERT_FALSE(ct.three);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(ct.coef(m.grid.areap[i]), -A / (g * dt));
    EXPECT_FLOAT_EQ(ct.src(m.grid.areap[i], f.p1[i]), f.p1[i] * A / (g * dt));
  }
}

TEST(Momentum, TemporalTermsThreeLevel) {
  UniformFlow uf("IMPLICIT_WEIGHTING_FACTOR 1\n");
  Model& m = uf.m;
  ASSERT_EQ(m.hydro.time.time_levels, TimeLevels::three);
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    f.u2[i] = 0.2f;
    f.v2[i] = -0.1f;
    f.p2[i] = 0.5f;
    f.p1[i] = 0.7f;
    f.h2[i] = 2.0f;
  }
  hydro_temporal_coef(m);
  const real A = 100.0f, dt = 60.0f, g = m.hydro.set.grav;
  const real W1 = 2.0f * A * 2.0f / dt, W0 = 0.5f * A * 2.0f / dt;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(f.time_coef_mom[i], -1.5f * A * 2.0f / dt);
    EXPECT_FLOAT_EQ(f.time_src_u[i], W1 * 0.3f - W0 * 0.2f);
    EXPECT_FLOAT_EQ(f.time_src_v[i], W1 * 0.1f + W0 * 0.1f);
  }
  const ContinuityTime ct(m.hydro.set, m.hydro.time, f, m.grid.ncells);
  ASSERT_TRUE(ct.three);
  for (int i = 1; i <= m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(ct.coef(m.grid.areap[i]), -A / (g * dt));
    EXPECT_FLOAT_EQ(ct.src(m.grid.areap[i], f.p1[i], f.p2[i]), (2.0f * 0.7f - 0.5f * 0.5f) * A / (g * dt));
  }
}

TEST(Momentum, StillWaterHasExactlyNoContinuityImbalance) {
  // With the level unchanged over the time levels, the pressure correction's imbalance
  // p tcoef_new time_coef_p + time_src_p must be exactly 0 in every cell, whatever the
  // rounding of the level and the area: any remainder is a source that sets still water
  // moving, step after step.
  for (const char* cards : {"", "IMPLICIT_WEIGHTING_FACTOR 1\n", "IMPLICIT_WEIGHTING_FACTOR 0.37\n"}) {
    SCOPED_TRACE(cards);
    UniformFlow uf(cards);
    Model& m = uf.m;
    FlowState& f = m.hydro.flow;
    const HydroTime& t = m.hydro.time;
    const real pfac = t.time_levels == TimeLevels::three ? t.tcoef_new : 1.0f;
    for (real level : {0.37f, -1.234567f, 3.3f, 12.7f}) {
      for (int i = 1; i <= m.grid.ncells; ++i) {
        m.grid.areap[i] = 100.0f + 7.31f * static_cast<real>(i);
        f.p[i] = f.p1[i] = m.hydro.set.grav * level;
        if (t.time_levels == TimeLevels::three) f.p2[i] = f.p[i];
      }
      const ContinuityTime ct(m.hydro.set, t, f, m.grid.ncells);
      ASSERT_EQ(ct.three, t.time_levels == TimeLevels::three);
      for (int i = 1; i <= m.grid.ncells; ++i) {
        const real A = m.grid.areap[i];
        const real src = ct.three ? ct.src(A, f.p1[i], f.p2[i]) : ct.src(A, f.p1[i]);
        ASSERT_EQ(f.p[i] * pfac * ct.coef(A) + src, 0.0f) << "level " << level << " cell " << i;
      }
    }
  }
}

TEST(Momentum, UniformFlowCellByHand) {
  UniformFlow uf("ADVECTION_SCHEME UPWIND\n");
  Model& m = uf.m;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  // A pressure gradient and Coriolis in cell 13 enter su and sv.
  f.dpx[13] = 0.002f;
  f.dpy[13] = -0.001f;
  f.fcor[13] = 1e-4f;
  hydro_temporal_coef(m);
  hydro_momentum_coef(m);
  const int i = 13;  // the centre
  const real A = 100.0f, h = 2.0f, dt = 60.0f;
  const real U = std::sqrt(0.3f * 0.3f + 0.1f * 0.1f);
  const real bft = 0.003f * U * A;
  // The friction term enters sp; a run without the wave mass flux does not hold it.
  EXPECT_EQ(m.fric.bed_fric_term.size(), 0);
  EXPECT_FLOAT_EQ(f.sp[i], -A * h / dt - bft);
  EXPECT_FLOAT_EQ(f.su[i], (1e-4f * 0.1f - 0.002f) * h * A + A * h / dt * 0.3f);
  EXPECT_FLOAT_EQ(f.sv[i], (-1e-4f * 0.3f + 0.001f) * h * A + A * h / dt * 0.1f);
  real asum = 0.0f;
  for (int k = 1; k <= g.ncface[i]; ++k) {
    const real D = f.visk(i, k) * h * grid_dsxy(g, i, k);
    EXPECT_GT(D, 0.0f);
    EXPECT_FLOAT_EQ(f.acoef(i, k), D + std::max(0.0f, -f.flux(i, k)));
    asum += f.acoef(i, k);
  }
  // Without the pressure gradient and Coriolis, one update of the cell from uniform
  // neighbours is the temporal term slowed by the friction: u (S + Ah/dt) / (S + Ah/dt + bft).
  f.dpx[13] = 0.0f;
  f.dpy[13] = 0.0f;
  f.fcor[13] = 0.0f;
  hydro_momentum_coef(m);
  real rhs = f.su[i];
  for (int k = 1; k <= g.ncface[i]; ++k) rhs += f.acoef(i, k) * f.u[g.cell2cell(i, k)];
  const real unew = rhs / (asum - f.sp[i]);
  EXPECT_FLOAT_EQ(unew, 0.3f * (asum + A * h / dt) / (asum + A * h / dt + bft));
  EXPECT_LT(unew, 0.3f);
}

TEST(Momentum, NoneGivesNoNeighbourCoupling) {
  UniformFlow uf("ADVECTION_SCHEME NONE\n");
  Model& m = uf.m;
  hydro_temporal_coef(m);
  hydro_momentum_coef(m);
  for (int i = 1; i <= m.grid.ncells; ++i)
    for (int k = 1; k <= m.grid.ncface[i]; ++k) EXPECT_EQ(m.hydro.flow.acoef(i, k), 0.0f);
}

TEST(Momentum, HigherSchemesUseUpwindFaces) {
  UniformFlow up("ADVECTION_SCHEME UPWIND\n");
  hydro_temporal_coef(up.m);
  hydro_momentum_coef(up.m);
  for (const char* name : {"SMART", "HLPA", "GAMMA", "MINMOD", "VAN_ALBADA"}) {
    SCOPED_TRACE(name);
    UniformFlow o(std::string("ADVECTION_SCHEME ") + name + "\n");
    hydro_temporal_coef(o.m);
    hydro_momentum_coef(o.m);
    const FaceField<real>& a = o.m.hydro.flow.acoef;
    const FaceField<real>& b = up.m.hydro.flow.acoef;
    EXPECT_TRUE(std::equal(a.data(), a.data() + a.size1() * a.size2(), b.data()));
    EXPECT_EQ(o.m.hydro.flow.su.vec(), up.m.hydro.flow.su.vec());
    EXPECT_EQ(o.m.hydro.flow.sp.vec(), up.m.hydro.flow.sp.vec());
  }
}

// Residual max_i |sum_k a u_nb + su - (sum_k a - sp) u_i| over the active cells.
real residual(const Model& m, const FaceField<real>& a, const CellField<real>& su, const CellField<real>& sp,
              const CellField<real>& u) {
  const GridRecord& g = m.grid;
  real r = 0.0f;
  for (int i = 1; i <= g.ncells; ++i) {
    real s = su[i], ap = -sp[i];
    for (int k = 1; k <= g.ncface[i]; ++k) {
      s += a(i, k) * u[g.cell2cell(i, k)];
      ap += a(i, k);
    }
    r = std::max(r, std::fabs(s - ap * u[i]));
  }
  return r;
}

TEST(Momentum, EveryFaceFunctionAssemblesASolvableSystem) {
  struct Case {
    const char* solver;
    const char* scheme;
  };
  std::vector<Case> cases;
  for (const char* solver : {"GAUSS-SEIDEL", "GMRES", "BICGSTAB"})
    for (const char* scheme : {"NONE", "UPWIND", "HYBRID", "POWERLAW", "EXPONENTIAL", "HOAB", "SMART"})
      cases.push_back({solver, scheme});
  for (const auto& [solver, scheme] : cases) {
    SCOPED_TRACE(scheme);
    SCOPED_TRACE(solver);
    UniformFlow uf(std::string("ADVECTION_SCHEME ") + scheme + "\nMATRIX_SOLVER " + solver + "\n");
    Model& m = uf.m;
    FlowState& f = m.hydro.flow;
    const GridRecord& g = m.grid;
    // A sloping surface drives the flow; the ghost cells hold the boundary value 0.
    for (int i = 1; i <= g.ncells; ++i) {
      f.dpx[i] = 0.001f * g.x[i] / 50.0f;
      f.dpy[i] = -0.0005f * g.y[i] / 50.0f;
    }
    for (int i = g.ncells + 1; i <= g.ncells_total; ++i) f.u[i] = f.v[i] = 0.0f;
    solver_init(m.solver, g, m.diag);
    m.solver.solver_iters[2] = 400;
    m.solver.solver_iters[3] = 400;
    m.solver.solver_relax[2] = 1.0f;  // the unrelaxed systems themselves
    m.solver.solver_relax[3] = 1.0f;
    hydro_temporal_coef(m);
    hydro_momentum_coef(m);
    const FaceField<real> a = f.acoef;
    const CellField<real> su = f.su, sv = f.sv, sp = f.sp;
    for (int i = 1; i <= g.ncells; ++i)
      for (int k = 1; k <= g.ncface[i]; ++k) ASSERT_GE(a(i, k), 0.0f);
    // U, then V with the same coefficients and implicit source.
    for (int eq : {2, 3}) {
      SCOPED_TRACE(eq);
      const CellField<real>& src = eq == 2 ? su : sv;
      CellField<real>& phi = eq == 2 ? f.u : f.v;
      CellField<real> rhs = src;
      const real r0 = residual(m, a, src, sp, phi);
      CellField<real> res(g.ncells_total, 0.0f);
      solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, rhs, f.sp, res, phi, eq);
      EXPECT_EQ(m.solver.solve_status, SolveStatus::go_on);
      const real r1 = residual(m, a, src, sp, phi);
      // The Krylov solvers stop at their own tolerance.
      EXPECT_LT(r1, 1e-3f * r0) << "r0 " << r0 << " r1 " << r1;
    }
    for (int i = 1; i <= g.ncells; ++i) EXPECT_TRUE(std::isfinite(f.u[i]) && std::isfinite(f.v[i]));
  }
}

TEST(Momentum, WaveForcingAndMassFlux) {
  UniformFlow uf("WAVE_FLUX ON\n");
  Model& m = uf.m;
  const int n = m.grid.ncells_total;
  WaveRecord& w = m.waves;
  for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.Wang, &w.Wlen, &w.Worb, &w.Worbrep, &w.wavediss, &w.wavestrx,
                             &w.wavestry})
    a->assign(n, 0.0f);
  w.wavestrx.fill(0.01f);
  w.wavestry.fill(-0.02f);
  FlowState& f = m.hydro.flow;
  f.us.fill(0.05f);
  f.vs.fill(0.02f);
  // Flow alone: the wave fields are ignored.
  hydro_temporal_coef(m);
  hydro_momentum_coef(m);
  const real su_plain = f.su[13], sv_plain = f.sv[13], tsu_plain = f.time_src_u[13];
  // A wave run with the mass flux holds the friction term for the boundary strings.
  m.run.run_mode = RunMode::wave_inline;
  fric_init(m);
  ASSERT_EQ(m.fric.bed_fric_term.size(), n);
  fric_coefficients(m);
  hydro_temporal_coef(m);
  EXPECT_FLOAT_EQ(f.time_src_u[13], tsu_plain + 0.01f * 100.0f);
  hydro_momentum_coef(m);
  const real bft = m.fric.bed_fric_term[13];
  EXPECT_EQ(bft, m.fric.cfrict[13] * m.fric.uelwc[13] * 100.0f);
  EXPECT_FLOAT_EQ(f.su[13], su_plain + 0.01f * 100.0f + 0.05f * bft);
  EXPECT_FLOAT_EQ(f.sv[13], sv_plain - 0.02f * 100.0f + 0.02f * bft);
  // Friction acts on u - us: the bed term uses the relative speed.
  EXPECT_FLOAT_EQ(f.uv[13], std::sqrt(0.25f * 0.25f + 0.08f * 0.08f));
}

}  // namespace
}  // namespace qel
