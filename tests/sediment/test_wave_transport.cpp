// Sediment under waves: the LUND-VOKA wave-current branch and its potential wave-induced
// transport, the transport between cells along the wave direction and its source term, the
// mixing layer of a rippled bed, and the wave parts of the totals and the cell dump.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "sed_test_util.h"
#include "sediment/formulas.h"
#include "sediment/layers.h"
#include "sediment/sedcap.h"
#include "sediment/transport.h"
#include "wave_formulas/formulas.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

const char* kCards = kGrainCards;

// Waves present at start-up (constant waves) so that the wave-induced transport stays on;
// then the wave fields of the test in run mode 3. The row is nx x ny cells of 10 m, 2 m deep
// and still, every cell and ghost wet unless the test changes it.
void start_waves(SedModel& sm, int nx, int ny, const std::string& extra = "") {
  start_up_grid(sm,
                std::string(kCards) + "HYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\nWAVE_INDUCED_SED_TRANS ON\n" +
                    "CONSTANT_WAVE_HEIGHT 1.0\nCONSTANT_WAVE_PERIOD 8\n" + extra,
                nx, ny, 10.0, 2.0);
  Model& m = sm.m;
  ASSERT_TRUE(m.sed.wave_sed_trans);
  ASSERT_EQ(m.sed.Qws.size1(), m.grid.ncells_total);
  give_waves(m, 0.5f, 8.0f, 1.0f);
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= m.grid.ncells_total; ++i) {
    f.h[i] = 2.0f;
    f.u[i] = f.v[i] = f.uv[i] = 0.0f;
    f.iwet[i] = 1;
  }
}

// Sum over the active cells of area times the source term of class 1, and of its size.
void area_sums(const Model& m, double& net, double& gross) {
  net = gross = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    net += m.grid.areap[i] * m.sed.Sb(i, 1);
    gross += m.grid.areap[i] * std::fabs(m.sed.Sb(i, 1));
  }
}

}  // namespace

TEST(SedWaves, LundVokaWaveCurrentKnownValues) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, kCards, 4, 1);
  Model& m = sm.m;
  const SedRecord& s = m.sed;
  const LundStresses st = lund_bed_stresses(2.0f, 0.5f, 0.5f, 8.0f, 0.0f, 2650.0f, 1025.0f, 0.0002f, 9.81f);
  expect_rel(st.fw, 0.03104, 5e-3);
  expect_rel(st.tauw, 3.977, 5e-3);
  expect_rel(st.taucw, 4.928, 5e-3);
  real cR, eps, qs;
  lund_susp_load(2.0f, 0.5f, 0.5f, 2650.0f, 1025.0f, 0.0002f, s.wsfall[1], s.dstar_k[1], st, 0.0f, s.taucr_k[1],
                 9.81f, cR, eps, qs);
  expect_rel(eps, 0.006692, 5e-3);

  // The same cell in a run: wave fields, no dissipation, waves along the current.
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= 4; ++i) {
    f.h[i] = 2.0f;
    f.uv[i] = f.u[i] = 0.5f;
    f.v[i] = 0.0f;
    f.iwet[i] = 1;
  }
  sedcap_lund(m.sed, sed_context(m));
  const real current_only = s.CtstarP(2, 1), current_rsk = s.rsk(2, 1);
  give_waves(m, 0.5f, 8.0f, 1.0f);
  m.waves.Worb[2] = 0.0f;
  sedcap_lund(m.sed, sed_context(m));
  expect_rel(s.CtstarP(1, 1), 0.3099, 5e-3);
  expect_rel(s.rsk(1, 1), 0.9216, 5e-3);
  // No orbital velocity: the current's results (the divisors differ only below 1e-15).
  EXPECT_FLOAT_EQ(s.CtstarP(2, 1), current_only);
  EXPECT_FLOAT_EQ(s.rsk(2, 1), current_rsk);
}

TEST(SedWaves, PotentialWaveTransportWhereItRuns) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_waves(sm, 4, 1);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  for (int i = 1; i <= 4; ++i) f.uv[i] = f.u[i] = 0.5f;
  const real hmin = m.hydro.set.hmin;
  // Cell 3 too shallow, cell 4 without waves to speak of: their values stay.
  f.h[3] = 2.5f * hmin;
  m.waves.Whgt[4] = 1.5f * hmin;
  s.qwpot_ik(3, 1) = s.qwpot_ik(4, 1) = 7.0f;
  sedcap_lund(m.sed, sed_context(m));
  EXPECT_EQ(s.qwpot_ik(3, 1), 7.0f);
  EXPECT_EQ(s.qwpot_ik(4, 1), 7.0f);
  EXPECT_NE(s.qwpot_ik(1, 1), 0.0f);
  EXPECT_TRUE(std::isfinite(s.qwpot_ik(1, 1)));
  // Cell 1 by its kernels: asymmetry onshore, undertow offshore, roller onshore, in the surf
  // taper of depth over the next height (2 m under 1 m waves: x = 0.5, Ft = 0.5).
  const LundStresses st = lund_bed_stresses(2.0f, 0.5f, 0.5f, 8.0f, 0.0f, s.rhosed, 1025.0f, s.d50[1], 9.81f);
  const real Hrms = 1.0f / 1.4142135f;
  const real Qb = wave_break_fraction(2.0f, Hrms, 40.0f, 0.78f);
  const LundUndertow ut = lund_undertow(2.0f, Hrms, 8.0f, 40.0f, Qb, s.rhosed, 1025.0f, s.diam[1], s.wsfall[1],
                                        s.taucr_k[1], st, s.cref_ik(1, 1), s.eps_ik(1, 1));
  const real qba = lund_asymmetry(2.0f, Hrms, 8.0f, 40.0f, 0.5f, s.rhosed, 1025.0f, s.diam[1], s.taucr_k[1], st,
                                  m.hydro.set.grav);
  EXPECT_GT(qba, 0.0f);
  EXPECT_GT(ut.qsu, 0.0f);
  EXPECT_GT(ut.qsr, 0.0f);
  EXPECT_GT(ut.qbu, 0.0f);
  expect_rel(s.qwpot_ik(1, 1), s.rhosed * (qba + 0.5f * (ut.qsr - ut.qsu - ut.qbu)), 1e-4);
}

TEST(SedWaves, UndertowKernelGuards) {
  const LundStresses st = lund_bed_stresses(2.0f, 0.5f, 0.5f, 8.0f, 0.0f, 2650.0f, 1025.0f, 0.0002f, 9.81f);
  // A return flow below 1e-4 m/s carries nothing.
  const LundUndertow none = lund_undertow(2.0f, 1e-3f, 8.0f, 40.0f, 0.0f, 2650.0f, 1025.0f, 0.0002f, 0.024f, 0.16f,
                                          st, 1e-4f, 0.01f);
  EXPECT_EQ(none.qsu, 0.0f);
  EXPECT_EQ(none.qsr, 0.0f);
  EXPECT_EQ(none.qbu, 0.0f);
  // Waves higher than the depth allows: the depth below the trough stays a tenth of the
  // depth, so the return flow keeps its sign and every rate stays finite and positive.
  const LundUndertow high = lund_undertow(1.0f, 3.0f, 8.0f, 40.0f, 1.0f, 2650.0f, 1025.0f, 0.0002f, 0.024f, 0.16f,
                                          st, 1e-4f, 0.01f);
  for (real q : {high.qsu, high.qsr, high.qbu}) {
    EXPECT_TRUE(std::isfinite(q));
    EXPECT_GT(q, 0.0f);
  }
  // The transition weight.
  EXPECT_EQ(lund_transition_poly(1.0f, 0.3f, 1.0f), 0.0f);
  EXPECT_EQ(lund_transition_poly(1.0f, 1.0f, 1.0f), 1.0f);
  const real t = lund_transition_poly(1.0f, 0.7f, 1.0f);
  EXPECT_GT(t, 0.0f);
  EXPECT_LT(t, 1.0f);
}

TEST(SedWaves, TransportAlongTheWavesErodesWhereItGrows) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_waves(sm, 6, 1);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  // Closed: the ghosts are dry.
  for (int i = m.grid.ncells + 1; i <= m.grid.ncells_total; ++i) f.iwet[i] = 0;
  // The rate rises to cell 3 and falls after it, waves running east.
  const real q[6] = {0.0f, 1e-3f, 3e-3f, 2e-3f, 1e-3f, 0.0f};
  for (int i = 1; i <= 6; ++i) s.qwpot_ik(i, 1) = q[i - 1];
  s.bedslope_diffusion = false;
  s.Sb.fill(9.0f);
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  for (int i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(s.Qws(i, 1), q[i - 1]);
    const double want = -(q[i - 1] - (i > 1 ? q[i - 2] : 0.0f)) * 10.0 / 100.0;
    EXPECT_NEAR(s.Sb(i, 1), want, 1e-9);
  }
  EXPECT_LT(s.Sb(2, 1), 0.0f);
  EXPECT_GT(s.Sb(4, 1), 0.0f);
  double net, gross;
  area_sums(m, net, gross);
  EXPECT_LE(std::fabs(net), 1e-6 * gross);
  // Without the bed-slope diffusion the term starts from zero: a second pass is the same.
  const real sb2 = s.Sb(2, 1);
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  EXPECT_EQ(s.Sb(2, 1), sb2);
}

TEST(SedWaves, TransportOverAClosedDomainAndItsFaces) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_waves(sm, 5, 4);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  const int n = g.ncells;
  // Uniform rate and direction: nothing in the interior.
  give_waves(m, 0.5f, 8.0f, 1.0f, 0.6f);
  s.bedslope_diffusion = false;
  for (int i = 1; i <= n; ++i) s.qwpot_ik(i, 1) = 2e-3f;
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  for (int i = 1; i <= n; ++i) {
    bool interior = true;
    for (int k = 1; k <= g.ncface[i]; ++k) interior = interior && g.cell2cell(i, k) >= 1 && g.cell2cell(i, k) <= n;
    if (interior) {
      EXPECT_NEAR(s.Sb(i, 1), 0.0f, 1e-9f) << i;
    }
  }
  // Closed domain (dry ghosts), varying rate and an oblique direction: the areas' sum is 0.
  for (int i = n + 1; i <= g.ncells_total; ++i) f.iwet[i] = 0;
  for (int i = 1; i <= n; ++i) {
    s.qwpot_ik(i, 1) = 1e-3f * (1.0f + std::sin(0.7f * static_cast<real>(i)));
    m.waves.wunitx[i] = std::cos(0.3f * static_cast<real>(i));
    m.waves.wunity[i] = std::sin(0.3f * static_cast<real>(i));
  }
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  double net, gross;
  area_sums(m, net, gross);
  ASSERT_GT(gross, 0.0);
  EXPECT_LE(std::fabs(net), 1e-6 * gross);

  // A dry cell closes its faces: its wet neighbours exchange nothing with it.
  f.iwet[7] = 0;
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  for (int k = 1; k <= g.ncface[7]; ++k) EXPECT_EQ(f.acoef(7, k), 0.0f);
  for (int k = 1; k <= g.ncface[8]; ++k)
    if (g.cell2cell(8, k) == 7) {
      EXPECT_EQ(f.acoef(8, k), 0.0f);
    }
  area_sums(m, net, gross);
  EXPECT_LE(std::fabs(net), 1e-6 * gross);
  f.iwet[7] = 1;

  // An exposed hard bottom passes nothing to a lower neighbour.
  s.hardbottom.fill(-10.0f);
  s.hardbottom_cells.assign(g.ncells_total, 0);
  s.nhardbottom = 1;
  s.hardbottom_cells[1] = 8;
  s.hardbottom[8] = m.grid.zb[8];
  m.grid.zb[9] -= 0.5f;
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  for (int k = 1; k <= g.ncface[8]; ++k) {
    const int nb = g.cell2cell(8, k);
    if (nb == 9) {
      EXPECT_EQ(f.acoef(8, k), 0.0f);
      EXPECT_EQ(f.acoef(9, g.kback(8, k)), 0.0f);
    } else if (nb == 7) {
      EXPECT_NE(f.acoef(8, k), 0.0f);  // 7 lies as high: open
    }
  }
  s.nhardbottom = 0;
  m.grid.zb[9] += 0.5f;

  // An open boundary: the ghost carries its cell's rate.
  int kw = 0;
  for (int k = 1; k <= g.ncface[1]; ++k)
    if (g.cell2cell(1, k) > n) kw = k;
  ASSERT_GT(kw, 0);
  one_cell_string(m, BndKind::flux, 1, kw);
  sed_wave_transport(m.sed, m.grid, m.hydro, m.waves, m.interp, m.bnd, m.diag);
  EXPECT_EQ(s.Qws(g.cell2cell(1, kw), 1), s.Qws(1, 1));
}

TEST(SedWaves, StepTermOnlyWithLundVokaAndWaves) {
  // WAVE_INDUCED_SED_TRANS in a flow-only run is switched off at start-up.
  {
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_up(sm, std::string(kCards) + "WAVE_INDUCED_SED_TRANS ON\n", 4, 1);
    EXPECT_EQ(sm.m.run.run_mode, RunMode::flow_alone);
    EXPECT_FALSE(sm.m.sed.wave_sed_trans);
    EXPECT_TRUE(sm.m.sed.Qws.empty());
  }
  // Another formula fills no potential rate: Qws and the term stay 0 through a step.
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_waves(sm, 4, 1, "TRANSPORT_FORMULA VAN_RIJN\nMORPH_ACCEL_FACTOR 0\n");
  Model& m = sm.m;
  for (int i = 1; i <= 4; ++i) m.hydro.flow.uv[i] = m.hydro.flow.u[i] = 1.0f;
  m.hydro.time.dt = 60.0f;
  sed_step(m);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(m.sed.Qws(i, 1), 0.0f);
    EXPECT_EQ(m.sed.Sb(i, 1), 0.0f);
  }
}

TEST(SedWaves, MixingLayerOfARippledBed) {
  const real gp = (2650.0f / 1025.0f - 1.0f) * 9.81f;
  EXPECT_NEAR(mixing_layer_thickness_waves(0.5f, 8.0f, 0.0002f, gp, 1e-4f, 0.5f), 0.014286f, 1e-6f);
  EXPECT_NEAR(mixing_layer_thickness_waves(0.2f, 8.0f, 0.0002f, gp, 1e-4f, 0.5f), 0.02674f, 2e-5f);
  // A mobility of 250 or more: no ripples, half the bedform height.
  EXPECT_NEAR(mixing_layer_thickness_waves(2.0f, 8.0f, 0.0002f, gp, 1e-4f, 0.5f), 71.42857f * 0.0002f, 1e-7f);
  EXPECT_FLOAT_EQ(mixing_layer_thickness_waves(0.2f, 8.0f, 0.0002f, gp, 1e-4f, 0.02f), 0.02f);

  // The step's mixing layer takes the rippled-bed rule with waves (run mode 3 or more), the
  // bedform rule without them, and the constant thickness whenever one is given.
  struct Case {
    int run_mode;
    bool constant;
    real expect;
  };
  for (const Case c : {Case{3, false, 0.02674f}, Case{5, false, 0.02674f}, Case{2, false, 71.42857f * 0.0002f},
                       Case{3, true, 0.01f}}) {
    SCOPED_TRACE(c.run_mode);
    Model m;
    m.grid.ncells = 2;
    m.run.run_mode = static_cast<RunMode>(c.run_mode);
    SedRecord& s = m.sed;
    s.sgd_gprime = gp;
    s.mixlay_const = c.constant;
    s.mixlay_thick = 0.01f;
    s.d50.assign(2, 0.0002f);
    s.db.assign(2, 3, 0.0f);
    m.waves.Worb.assign(2, 0.2f);
    m.waves.Wper.assign(2, 8.0f);
    mixing_layer_thickness(s, m.grid.ncells, m.waves, has_waves(m.run.run_mode));
    for (int i = 1; i <= 2; ++i) EXPECT_NEAR(s.db(i, 1), c.expect, 2e-5f);
  }
}

TEST(SedWaves, TotalsAndDumpCarryTheWaves) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_waves(sm, 4, 1);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  give_waves(m, 0.5f, 8.0f, 1.0f, 0.5f);
  for (int i = 1; i <= 4; ++i) s.Qws(i, 1) = 0.01f;
  sed_total_load_sums(m.sed, m.grid, m.hydro, m.waves);
  EXPECT_FLOAT_EQ(s.qtx[1], 0.01f * std::cos(0.5f));
  EXPECT_FLOAT_EQ(s.qty[1], 0.01f * std::sin(0.5f));
  s.wave_sed_trans = false;  // old rates are ignored without the term
  sed_total_load_sums(m.sed, m.grid, m.hydro, m.waves);
  EXPECT_EQ(s.qtx[1], 0.0f);
  EXPECT_EQ(s.qty[1], 0.0f);
  const std::vector<std::string> lines = sed_nan_dump_lines(m.sed, sed_context(m), 2, 1);
  ASSERT_GE(lines.size(), 6u);
  const char* labels[6] = {" Whgt(i) =", " Worb(i) ", " Worbrep(i) =", " Wang(i) =", " Wper(i) =", " Wlen(i) ="};
  for (int j = 0; j < 6; ++j)
    EXPECT_EQ(lines[lines.size() - 6 + j].rfind(labels[j], 0), 0u) << lines[lines.size() - 6 + j];
  m.run.run_mode = RunMode::flow_alone;
  EXPECT_EQ(sed_nan_dump_lines(m.sed, sed_context(m), 2, 1).back().rfind(" v(i) =", 0), 0u);
}
