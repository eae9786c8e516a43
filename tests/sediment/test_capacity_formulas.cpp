// Transport capacity by VAN_RIJN, SOULSBY, WATANABE and WU: known values of the current
// branches, the critical-velocity laws, the hiding factor, dry and still cells, and the
// guards of the wave branches.
#include <gtest/gtest.h>

#include <cmath>

#include "sed_test_util.h"
#include "sediment/formulas.h"
#include "sediment/sedcap.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

const std::string kCards = std::string(kGrainCards) + "MANNINGS_N_CONSTANT 0.025\n";

// A 4 x 1 run of the formula; every cell 2 m deep with a current of 1 m/s east, a bed
// stress of 5 Pa and Manning's 0.025, unless the test changes one.
void start_formula(SedModel& sm, const std::string& formula, const std::string& extra = "") {
  start_up(sm, std::string(kCards) + "TRANSPORT_FORMULA " + formula + "\n" + extra, 4, 1);
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= 4; ++i) {
    f.h[i] = 2.0f;
    f.uv[i] = f.u[i] = 1.0f;
    f.v[i] = 0.0f;
    f.iwet[i] = 1;
    m.fric.taub[i] = 5.0f;
    m.fric.mannings_n[i] = 0.025f;
  }
}

}  // namespace

TEST(SedCapacityFormulas, CurrentOnlyKnownValues) {
  // h 2 m, U 1 m/s, 0.2 mm: loads of the kernels and the capacities of a run.
  const Grain gr;
  EXPECT_NEAR(ucrit_current(gr.d, gr.d, 2.0f), 0.37309f, 5e-3f * 0.37309f);
  const SedLoads vr = vanrijn_load_c(2.0f, 1.0f, gr.d, gr.d, gr.dstar, 1.0f, gr.gp);
  expect_rel((1.0f - 0.37309f) / std::sqrt(gr.gp * gr.d), 11.24, 5e-3);
  expect_rel(vr.qb, 1.792e-5, 5e-3);
  expect_rel(vr.qs, 3.251e-4, 5e-3);

  struct Case {
    const char* formula;
    double cap, rsk;
  };
  for (const Case c : {Case{"VAN_RIJN", 0.4546, 0.9478}, Case{"SOULSBY", 0.5007, 0.8605},
                       Case{"WATANABE", 0.3185, 0.9500}, Case{"WU", 0.3068, 0.8769}}) {
    SCOPED_TRACE(c.formula);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_formula(sm, c.formula);
    Model& m = sm.m;
    ASSERT_FLOAT_EQ(m.hydro.set.rhow, 1025.0f);
    ASSERT_FLOAT_EQ(m.sed.d90[1], 2.5f * m.sed.d50[1]);
    sed_capacity(m.sed, sed_context(m));
    for (int i = 1; i <= 4; ++i) {
      expect_rel(m.sed.CtstarP(i, 1), c.cap, 5e-3);
      expect_rel(m.sed.rsk(i, 1), c.rsk, 5e-3);
    }
  }
}

TEST(SedCapacityFormulas, WatanabeAndWuRates) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_formula(sm, "WATANABE");
  const SedRecord& s = sm.m.sed;
  expect_rel(watanabe_rate(s.watanabe_coef, 1.0f, 5.0f, s.taucr_k[1], 1.0f), 2.404e-4, 5e-3);
  // The critical stress carries the hiding factor.
  EXPECT_FLOAT_EQ(watanabe_rate(s.watanabe_coef, 1.0f, 5.0f, 0.5f, 2.0f), s.watanabe_coef * 4.0f);
  EXPECT_EQ(watanabe_rate(s.watanabe_coef, 1.0f, 0.5f, 0.5f, 1.0f), 0.0f);
  // WU: critical stress 0.03 g (rhos - rhow) d and the grain stress of the Manning ratio.
  const real tcr = 0.03f * 9.81f * (2650.0f - 1025.0f) * 0.0002f;
  expect_rel(tcr, 0.09565, 5e-3);
  const real r = (std::pow(0.0002f, 1.0f / 6.0f) / 20.0f) / 0.025f;
  expect_rel(std::pow(r, 1.5f) * 5.0f, 1.682, 5e-3);
  const real dim = std::sqrt(s.sgd_gprime * 8e-12f);
  expect_rel(0.0053f * dim * std::pow(std::pow(r, 1.5f) * 5.0f / tcr - 1.0f, 2.2f), 2.851e-5, 5e-3);
  expect_rel(2.62e-5f * dim * std::pow((5.0f / tcr - 1.0f) / s.wsfall[1], 1.74f), 2.030e-4, 5e-3);
}

TEST(SedCapacityFormulas, CriticalVelocityLawsAndHiding) {
  const Grain gr;
  // 0.5 mm takes the coarse laws.
  const real d = 0.0005f;
  EXPECT_FLOAT_EQ(ucrit_current(d, d, 2.0f), 8.5f * std::pow(d, 0.6f) * std::log10(4.0f * 2.0f / d));
  EXPECT_FLOAT_EQ(ucrit_wave(d, 8.0f, gr.gp),
                  0.95f * std::pow(gr.gp, 0.57f) * std::pow(d, 0.43f) * std::pow(8.0f, 0.14f));
  EXPECT_FLOAT_EQ(ucrit_wave(gr.d, 8.0f, gr.gp),
                  0.24f * std::pow(gr.gp, 0.66f) * std::pow(gr.d, 0.33f) * std::pow(8.0f, 0.33f));
  // xi = 4 doubles the critical velocity of SOULSBY and VAN_RIJN.
  const real ucr = ucrit_current(gr.d, gr.d, 2.0f);
  for (auto load : {vanrijn_load_c, soulsby_load_c}) {
    EXPECT_EQ(load(2.0f, 1.99f * ucr, gr.d, gr.d, gr.dstar, 4.0f, gr.gp).qs, 0.0f);
    EXPECT_GT(load(2.0f, 2.01f * ucr, gr.d, gr.d, gr.dstar, 4.0f, gr.gp).qs, 0.0f);
    EXPECT_GT(load(2.0f, 1.01f * ucr, gr.d, gr.d, gr.dstar, 1.0f, gr.gp).qs, 0.0f);
  }
  // The VAN_RIJN rates scale with U, not with the wave-enhanced velocity.
  const SedLoads c = vanrijn_load_c(2.0f, 1.0f, gr.d, gr.d, gr.dstar, 1.0f, gr.gp);
  const SedLoads w = vanrijn_load_wc(2.0f, 1.0f, 0.0f, 8.0f, gr.d, gr.d, gr.dstar, 1.0f, gr.gp);
  EXPECT_FLOAT_EQ(w.qb, c.qb);
  EXPECT_FLOAT_EQ(w.qs, c.qs);
  // SOULSBY with waves: a depth at or below z0 gives CD = 0.16.
  EXPECT_FLOAT_EQ(soulsby_wave_drag(0.0005f), 0.16f);
  EXPECT_FLOAT_EQ(soulsby_wave_drag(0.0006f), 0.16f);
  EXPECT_LT(soulsby_wave_drag(2.0f), 0.01f);
}

TEST(SedCapacityFormulas, DryStillAndSlowCells) {
  struct Case {
    const char* formula;
    real dry_rsk;
  };
  for (const Case c : {Case{"VAN_RIJN", 1.0f}, Case{"SOULSBY", 1.0f}, Case{"WATANABE", 1.0f}, Case{"WU", 0.0f}}) {
    SCOPED_TRACE(c.formula);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_formula(sm, c.formula);
    Model& m = sm.m;
    FlowState& f = m.hydro.flow;
    f.iwet[1] = 0;                   // dry
    f.uv[2] = f.u[2] = 0.0f;         // still
    m.fric.taub[2] = 0.0f;
    f.uv[3] = f.u[3] = 0.3f;         // below the critical velocity of SOULSBY and VAN_RIJN
    m.fric.taub[3] = 5.0f;
    f.uv[4] = f.u[4] = 1e-4f;        // WATANABE counts this as dry
    sed_capacity(m.sed, sed_context(m));
    const SedRecord& s = m.sed;
    EXPECT_EQ(s.CtstarP(1, 1), 0.0f);
    EXPECT_EQ(s.rsk(1, 1), c.dry_rsk);
    EXPECT_EQ(s.CtstarP(2, 1), 0.0f);
    const std::string name = c.formula;
    if (name == "SOULSBY" || name == "VAN_RIJN") {
      EXPECT_EQ(s.CtstarP(3, 1), 0.0f);
      EXPECT_EQ(s.rsk(3, 1), 0.0f);
    }
    if (name == "WATANABE") {
      EXPECT_EQ(s.rsk(2, 1), 1.0f);
      EXPECT_EQ(s.CtstarP(4, 1), 0.0f);
      EXPECT_EQ(s.rsk(4, 1), 1.0f);
      // Stress above critical but no VAN_RIJN load: all bed load, scaled by the bed-load factor.
      EXPECT_EQ(s.rsk(3, 1), 0.0f);
      expect_rel(s.CtstarP(3, 1),
                 2650.0 * watanabe_rate(s.watanabe_coef, 0.3f, 5.0f, s.taucr_k[1], 1.0f) / (0.3 * 2.0), 1e-5);
    }
    if (name == "WU") {
      // Still water: no capacity rather than loads divided by 1e-15.
      EXPECT_EQ(s.rsk(2, 1), 0.0f);
      EXPECT_TRUE(std::isfinite(s.CtstarP(4, 1)));
    }
  }
}

TEST(SedCapacityFormulas, WuGrainFactorAboveOneWithoutWaves) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_formula(sm, "WU");
  Model& m = sm.m;
  // A grain Manning coefficient above the cell's: the grain stress exceeds the bed stress.
  m.fric.mannings_n[1] = 0.01f;
  m.fric.mannings_n[2] = 0.025f;
  sed_capacity(m.sed, sed_context(m));
  const SedRecord& s = m.sed;
  const real r1 = (std::pow(0.0002f, 1.0f / 6.0f) / 20.0f) / 0.01f, r2 = r1 * 0.4f;
  ASSERT_GT(r1, 1.0f);
  const real tcr = 0.03f * 9.81f * 1625.0f * 0.0002f;
  const real ratio = std::pow((std::pow(r1, 1.5f) * 5.0f / tcr - 1.0f) / (std::pow(r2, 1.5f) * 5.0f / tcr - 1.0f), 2.2f);
  // Same suspended load, bed load in the ratio of the excess grain stresses.
  const real qs = s.rsk(2, 1) * s.CtstarP(2, 1);
  const real qb1 = s.CtstarP(1, 1) - qs, qb2 = s.CtstarP(2, 1) - qs;
  EXPECT_NEAR(qb1 / qb2, ratio, 1e-3 * ratio);
}

TEST(SedCapacityFormulas, WaveBranchesStayFinite) {
  for (const char* formula : {"VAN_RIJN", "SOULSBY", "WATANABE", "WU"}) {
    SCOPED_TRACE(formula);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_formula(sm, formula);
    Model& m = sm.m;
    const real before = [&] {
      sed_capacity(m.sed, sed_context(m));
      return m.sed.CtstarP(1, 1);
    }();
    give_waves(m, 0.5f, 8.0f, 1.0f);
    m.hydro.flow.uv[3] = m.hydro.flow.u[3] = 0.0f;  // waves alone
    sed_capacity(m.sed, sed_context(m));
    const SedRecord& s = m.sed;
    // Waves stir more sediment than the current alone.
    EXPECT_GT(s.CtstarP(1, 1), before);
    for (int i = 1; i <= 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(std::isfinite(s.CtstarP(i, 1)));
      EXPECT_LE(s.CtstarP(i, 1), s.capacity_max);
      EXPECT_GE(s.rsk(i, 1), 0.0f);
      EXPECT_LE(s.rsk(i, 1), 1.0f);
    }
  }
}
