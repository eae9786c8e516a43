// Transport capacity (LUND-VOKA), hiding and exposure, the correction-factor tables and the
// adaptation coefficient: known values and the guards of each.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numutil.h"
#include "sed_test_util.h"
#include "sediment/formulas.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

TEST(SedCapacity, LundVokaCurrentOnlyKnownValues) {
  const Grain gr;
  const LundStresses st = lund_bed_stresses(2.0f, 1.0f, 0.0f, 10.0f, 0.0f, gr.rhos, gr.rhow, gr.d, gr.g);
  // Stress and friction factor check each other: 0.5 x 1025 x 0.00745 x 1^2 gives 3.818. A change
  // to one expected number has to carry the other along with it.
  expect_rel(st.fc, 0.007450, 5e-3);
  expect_rel(st.tauc, 3.818, 5e-3);
  // With no wave motion the combined stress has to equal the current stress exactly, so this
  // compares bits and not a tolerance.
  EXPECT_EQ(st.taucw, st.tauc);
  EXPECT_EQ(st.fw, 0.0f);
  real cR, eps, qs;
  lund_susp_load(2.0f, 1.0f, 0.0f, gr.rhos, gr.rhow, gr.d, gr.ws, gr.dstar, st, 0.0f, gr.taucr, gr.g, cR, eps, qs);
  const real qb = lund_bed_load(gr.rhos, gr.rhow, st, gr.taucr, gr.g);
  expect_rel(eps, 0.01180, 5e-3);
  expect_rel(cR, 9.030e-4, 5e-3);
  expect_rel(qs, 4.627e-4, 5e-3);
  expect_rel(qb, 2.927e-5, 5e-3);
}

TEST(SedCapacity, LundVokaOverCellsOfARun) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nWATER_DENSITY 1025\nWATER_VISCOSITY_KINEMATIC 1.1812e-6\n", 4, 1);
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  // The expected capacities below hold for this viscosity only, so the test stops here if the card
  // was not taken over, before the numbers can mislead.
  ASSERT_NEAR(m.hydro.set.viscos, 1.1812e-6f, 1e-10f);
  // Cells: 1 m/s, 0.5 m/s, still water, dry.
  const real speeds[4] = {1.0f, 0.5f, 0.0f, 1.0f};
  for (int i = 1; i <= 4; ++i) {
    f.h[i] = 2.0f;
    f.uv[i] = f.u[i] = speeds[i - 1];
    f.v[i] = 0.0f;
    f.iwet[i] = i == 4 ? 0 : 1;
  }
  sedcap_lund(m.sed, sed_context(m));
  const SedRecord& s = m.sed;
  // Ties the cell routine to the loads of the known-value test: qs + qb = 4.627e-4 + 2.927e-5 =
  // 4.920e-4, times a grain density of 2650 over a flow of 2 m x 1 m/s, gives 0.6518. The
  // suspended share is 4.627e-4 / 4.920e-4 = 0.9405.
  expect_rel(s.CtstarP(1, 1), 0.6518, 5e-3);
  expect_rel(s.rsk(1, 1), 0.9405, 5e-3);
  expect_rel(s.CtstarP(2, 1), 0.09796, 5e-3);
  expect_rel(s.rsk(2, 1), 0.9833, 5e-3);
  for (int i : {3, 4}) {
    SCOPED_TRACE(i);
    // Without transport the share of suspended load would be 0 / 0, so cells 3 and 4 must come out
    // with a capacity of 0 and a defined share of 1. Cell 3 is wet but still, cell 4 has speed but
    // is dry, which tests the two conditions apart.
    EXPECT_EQ(s.CtstarP(i, 1), 0.0f);
    EXPECT_EQ(s.rsk(i, 1), 1.0f);
  }
  // A hiding factor of 2 halves both loads; the cap holds any capacity.
  m.sed.varsigma(1, 1) = m.sed.varsigma(2, 1) = 2.0f;
  // Chosen to lie between the two halved capacities: cell 1 has 0.6518 / 2 = 0.326 and is cut to
  // 0.2, cell 2 has 0.09796 / 2 = 0.049 and passes unchanged.
  m.sed.capacity_max = 0.2f;
  sedcap_lund(m.sed, sed_context(m));
  EXPECT_EQ(s.CtstarP(1, 1), 0.2f);
  expect_rel(s.CtstarP(2, 1), 0.09796 / 2, 5e-3);
}

TEST(SedHiding, KernelsForTwoClassesOfEqualShare) {
  // 0.1 and 0.4 mm, half each: mixture diameter 0.25 mm.
  const real d[3] = {0.0f, 0.1f, 0.4f};
  // Entry 0 of both arrays is padding, since classes count from 1. The shares must sum to 1: 0.5 x
  // 0.1 + 0.5 x 0.4 = 0.25 is the mixture diameter passed to the kernels below.
  const real p[3] = {0.0f, 0.5f, 0.5f};
  struct Case {
    const char* name;
    real (*fn)(real dk, real dm);
    double fine, coarse;
  };
  // The diameter ratios are 0.1 / 0.25 = 0.4 and 0.4 / 0.25 = 1.6. EGIAZAROFF at 1.6 is (log 19 /
  // log(19 x 1.6))^2 = 0.7436. For the fine class HAYASHI returns the ratio itself, 0.4, while
  // ASHIDA_MICHIUE at 0.4 is still on its logarithmic branch.
  const Case cases[] = {{"EGIAZAROFF", hiding_egiazaroff, 2.1077, 0.7436},
                        {"ASHIDA_MICHIUE", hiding_ashida_michiue, 1.0512, 0.3709},
                        {"HAYASHI", hiding_hayashi, 0.4, 0.6653}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_rel(c.fn(d[1], 0.25f), c.fine, 2e-4);
    expect_rel(c.fn(d[2], 0.25f), c.coarse, 2e-4);
  }
  // For the fine class the hidden share is 0.5 x 0.1 / 0.2 + 0.5 x 0.4 / 0.5 = 0.65 and the
  // exposed share 0.35, so the factor is (0.65 / 0.35)^0.6 = 1.4498. For the coarse class the
  // shares swap, which gives the reciprocal, 0.6898.
  expect_rel(hiding_wu(2, d, 1, p, 0.6f), 1.4498, 2e-4);
  expect_rel(hiding_wu(2, d, 2, p, 0.6f), 0.6898, 2e-4);
  // Equal diameters give 1 whatever the exponent. The two lines after it take the branch for small
  // ratios, where the factor is the ratio itself.
  EXPECT_FLOAT_EQ(hiding_parker(0.2f, 0.2f, 0.7f), 1.0f);
  EXPECT_FLOAT_EQ(hiding_ashida_michiue(0.1f, 1.0f), 0.1f);
  EXPECT_FLOAT_EQ(hiding_hayashi(0.5f, 1.0f), 0.5f);
}

TEST(SedHiding, FactorsClampedToTheirLimits) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nHIDING_EXPOSURE_FORMULA EGIAZAROFF\n", 2, 1);
  SedRecord& s = sm.m.sed;
  // One class: the class is the mixture, a factor of about 1.
  sed_hiding(s, sm.m.grid.ncells);
  EXPECT_NEAR(s.varsigma(1, 1), 1.0f, 2e-6f);
  s.hiding_max = 0.5f;
  sed_hiding(s, sm.m.grid.ncells);
  EXPECT_EQ(s.varsigma(1, 1), 0.5f);
  // The upper limit goes back up before the lower one is raised to 2, otherwise the limits would
  // cross and the result would depend on which is applied first.
  s.hiding_max = 100.0f;
  s.hiding_min = 2.0f;
  sed_hiding(s, sm.m.grid.ncells);
  EXPECT_EQ(s.varsigma(2, 1), 2.0f);
  // An empty mixing layer: raw factor 0, the lower limit.
  s.hiding_min = 0.01f;
  s.pbk(1, 1, 1) = 0.0f;
  sed_hiding(s, sm.m.grid.ncells);
  EXPECT_EQ(s.varsigma(1, 1), 0.01f);
}

TEST(SedTables, PassThroughThePublishedValuesAndKeepTheirShape) {
  const int rows[4] = {1, 10, 60, 120};
  const int cols[5] = {1, 2, 11, 51, 100};
  const double telling[2][4][5] = {{{0.999, 0.966, 0.763, 0.565, 0.492},
                                    {1.0, 0.980, 0.771, 0.633, 0.601},
                                    {1.0, 1.0, 0.917, 0.846, 0.835},
                                    {1.0, 1.0, 1.0, 1.0, 0.999}},
                                   {{0.998, 0.988, 0.844, 0.422, 0.414},
                                    {1.0, 1.0, 0.906, 0.645, 0.595},
                                    {1.0, 1.0, 1.0, 0.904, 0.864},
                                    {1.0, 1.0, 1.0, 1.0, 1.0}}};
  // The method number also picks the block of expected values: 1 is the exponential table, 2 the
  // Rouse table.
  for (int method : {1, 2}) {
    SCOPED_TRACE(method);
    SedRecord s;
    sedtable_init(s, method == 1 ? BtkMethod::exponential : BtkMethod::rouse);
    const Array2<real>& t = s.sedtable;
    ASSERT_EQ(t.size1(), 120);
    ASSERT_EQ(t.size2(), 100);
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 5; ++b) EXPECT_NEAR(t(rows[a], cols[b]), telling[method - 1][a][b], 1e-6);
    for (int r = 1; r <= 120; ++r)
      for (int c = 1; c <= 100; ++c) {
        ASSERT_GE(t(r, c), 0.41f) << r << " " << c;
        ASSERT_LE(t(r, c), 1.0f) << r << " " << c;
        if (c > 1) {
          // Values fall along a row and, below, rise down a column. The slack of 0.01 allows small
          // bumps between neighbouring entries, so this guards the shape and not strict monotony.
          ASSERT_LE(t(r, c), t(r, c - 1) + 0.01f) << r << " " << c;
        }
        if (r > 1) {
          ASSERT_GE(t(r, c), t(r - 1, c) - 0.01f) << r << " " << c;
        }
      }
  }
}

TEST(SedTables, LookUpPositionsAndWeights) {
  SedRecord s;
  sedtable_init(s, BtkMethod::exponential);
  const Array2<real>& t = s.sedtable;
  // x = 0.01 falls on row 100 with weight 0; y on column 11 exactly.
  EXPECT_FLOAT_EQ(sedtable_lookup(t, BtkMethod::exponential, 0.01f, 10.11f), t(100, 11));
  // Pe 150 beyond the last column: columns 99 and 100 with the fractional part of its position.
  const real b = (150.0f - 0.01f) / 1.01f + 1.0f;
  // b is 149.99 / 1.01 + 1 = 149.505, so the weight is about 0.505. The column index is limited
  // but the weight is not, hence a blend of columns 99 and 100 and not the last column alone.
  const real wb = b - std::floor(b);
  EXPECT_NEAR(sedtable_lookup(t, BtkMethod::exponential, 0.01f, 150.0f), t(100, 99) * (1 - wb) + t(100, 100) * wb, 1e-6f);
  // x below the first row: rows 1 and 2 with the fractional part of a.
  const real a = (5e-5f - 1e-4f) / 1e-4f + 1.0f;
  // a is 0.5 and its floor is 0, so the result lies midway between rows 1 and 2 and is not held at
  // row 1.
  const real wa = a - std::floor(a);
  EXPECT_NEAR(sedtable_lookup(t, BtkMethod::exponential, 5e-5f, 0.01f), t(1, 1) * (1 - wa) + t(2, 1) * wa, 1e-6f);
  // An infinite or undefined parameter (still water under the Rouse profile) takes the last column.
  EXPECT_EQ(sedtable_lookup(t, BtkMethod::exponential, 0.01f, std::numeric_limits<real>::infinity()), t(100, 100));
  // Ordered comparisons with NaN are false and its conversion to an integer is undefined, so the
  // look-up has to deal with it before it forms an index.
  EXPECT_EQ(sedtable_lookup(t, BtkMethod::exponential, 0.01f, std::nanf("")), t(100, 100));
}

TEST(SedTables, ExponentialIntegralInDouble) {
  // Reference values of E1.
  const double cases[][2] = {{0.01, 4.0379295765381135}, {1.0, 0.21938393439552029}, {10.0, 4.1569689296853243e-6},
                             {0.3, 0.905676651675847}, {3.0, 0.013048381094197038}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    // For large results the relative term rules, about 4e-10 at x = 0.01. At x = 10 the result is
    // only 4e-6 and the absolute 1e-12 rules.
    EXPECT_NEAR(expint_e1_double(c[0]), c[1], 1e-12 * std::max(1.0, c[1]) + 1e-14 + 1e-10 * c[1]);
  }
}

TEST(SedCorrection, TotalLoadFactorBetweenItsSuspendedAndBedLoadParts) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nCONCENTRATION_PROFILE EXPONENTIAL\n", 3, 1);
  Model& m = sm.m;
  FlowState& f = m.hydro.flow;
  FricRecord& fr = m.fric;
  SedRecord& s = m.sed;
  for (int i = 1; i <= 3; ++i) {
    f.h[i] = 2.0f;
    f.uv[i] = 1.0f;
    f.iwet[i] = 1;
    fr.uelwc[i] = 1.0f;
    fr.cfrict[i] = 0.003f;
    fr.mannings_n[i] = 0.025f;
    fr.taub[i] = 3.0f;
    fr.ustar[i] = 0.054f;
    // The capacity routine does not run in this test, so its diffusivity is set by hand, to the
    // eps of the known-value test.
    s.eps_ik(i, 1) = 0.0118f;
  }
  s.rsk(1, 1) = 1.0f;  // suspended only
  s.rsk(2, 1) = 0.0f;  // bed load only
  f.iwet[3] = 0;
  sed_correction_factors(m.sed, m.grid.ncells, m.hydro, m.fric);
  EXPECT_FLOAT_EQ(s.btk(1, 1), s.bsk(1, 1));
  EXPECT_GE(s.bsk(1, 1), 0.41f);
  EXPECT_LT(s.bsk(1, 1), 1.0f);
  EXPECT_GE(s.btk(2, 1), 0.2f);
  EXPECT_LE(s.btk(2, 1), 1.0f);
  // Rebuilds the grain share of the bed stress: r is the ratio of grain to total Manning
  // roughness, held at 1 so that the grain stress cannot exceed the total, and r^1.5 scales the
  // stress of 3 set above.
  const real r = std::min(0.05f * std::pow(s.d50[2], 1.0f / 6.0f) / 0.025f, 1.0f);
  const real ub = bedload_velocity(r * std::sqrt(r) * 3.0f, s.taucr_k[1], s.diam[1], s.sgd_gprime);
  // The flow speeds were set to 1 m/s, so the bed-load velocity can be compared with the factor
  // without a division.
  EXPECT_FLOAT_EQ(s.btk(2, 1), std::min(std::max(ub, 0.2f), 1.0f));
  EXPECT_EQ(s.btk(3, 1), 1.0f);
  EXPECT_EQ(s.bsk(3, 1), 1.0f);
}

TEST(SedAdaptation, CoefficientByMethod) {
  struct Case {
    const char* cards;
    real h, uv, ws, dzb;
    int iwet;
    double alphat;      // expected, negative: not checked
    double vlsus;       // expected suspended length, negative: not checked
  };
  // Method 1 q / (w L); 2 h / (w T); 4 erosion length at dzb 0, deposition length above;
  // 5 with the suspended XBEACH length (an adaptation time of 5 s times the speed, and
  // L_min = 0.25 m where the time is raised to 0.2 s).
  const Case cases[] = {
      {"ADAPTATION_LENGTH_TOTAL 250 m\n", 2.0f, 1.0f, 0.02f, 0.0f, 1, 2.0 / (0.02 * 250), -1},
      {"ADAPTATION_TIME_TOTAL 2 s\n", 2.0f, 1.0f, 0.02f, 0.0f, 1, 50.0, -1},
      {"ADAPTATION_TIME_TOTAL 2 s\n", 2.0f, 1.0f, 0.02f, 0.0f, 0, 0.0, -1},
      {"ADAPTATION_METHOD_TOTAL CONSTANT_EROS_DEPO_LENGTH\nADAPTATION_EROS_LENGTH_TOTAL 20 m\n", 2.0f, 1.0f, 0.02f,
       0.0f, 1, 2.0 / (0.02 * 20), -1},
      {"ADAPTATION_METHOD_TOTAL CONSTANT_EROS_DEPO_LENGTH\nADAPTATION_EROS_LENGTH_TOTAL 20 m\n", 2.0f, 1.0f, 0.02f,
       1e-4f, 1, 2.0 / (0.02 * 5), -1},
      {"ADAPTATION_METHOD_TOTAL MAX_BED_SUSP_LENGTH\nADAPTATION_METHOD_SUSPENDED XBEACH\nADAPTATION_LENGTH_BED 1 m\n",
       1.0f, 0.5f, 0.01f, 0.0f, 1, 0.5 / (2.5 * 0.01), 2.5},
      {"ADAPTATION_METHOD_TOTAL MAX_BED_SUSP_LENGTH\nADAPTATION_METHOD_SUSPENDED XBEACH\nADAPTATION_LENGTH_BED 0.1 m\n",
       1.0f, 0.5f, 1.0f, 0.0f, 1, -1, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    // The cards are read at start-up, so each case needs a model of its own. Depth, speed, fall
    // velocity and bed change are overwritten only afterwards, just before the call that uses
    // them.
    start_up(sm, std::string("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n") + c.cards, 2, 1);
    Model& m = sm.m;
    ASSERT_NEAR(m.hydro.set.hdry, 0.05f, 1e-7f);
    m.sed.wsfall[1] = c.ws;
    m.hydro.flow.h[1] = c.h;
    m.hydro.flow.uv[1] = c.uv;
    m.hydro.flow.iwet[1] = c.iwet;
    m.sed.dzb[1] = c.dzb;
    sed_fall_adapt(m.sed, m.grid, m.hydro, m.fric);
    // An expected 0, as in the dry case, is still checked; only negative values skip the
    // comparison.
    if (c.alphat >= 0) {
      EXPECT_NEAR(m.sed.alphat[1], c.alphat, 1e-5 * std::max(1.0, c.alphat));
    }
    if (c.vlsus >= 0) {
      EXPECT_NEAR(m.sed.vLsus[1], c.vlsus, 1e-5);
    }
  }
}
