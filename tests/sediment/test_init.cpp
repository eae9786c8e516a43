// Sediment start-up through the flow start-up of a card file: resolved settings, class
// properties, the single-size bed, which arrays exist, and the stops on bad input.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/datasets.h"
#include "sed_test_util.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST(SedInit, SingleGrainSizeBedAndState) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n");
  const SedRecord& s = sm.m.sed;
  // The count includes the cells beyond the 160 active ones (40 x 4), and the bed properties have
  // to be filled there too.
  const int nt = sm.m.grid.ncells_total;
  ASSERT_EQ(sm.m.grid.ncells, 160);
  EXPECT_TRUE(s.singlesize);
  EXPECT_EQ(s.nsed, 1);
  EXPECT_FLOAT_EQ(s.diam[1], 0.0002f);
  ASSERT_EQ(s.d50.size(), nt);
  for (int i = 1; i <= nt; ++i) {
    EXPECT_FLOAT_EQ(s.d50[i], 0.0002f);
    // D90 follows from D50 by the factor 2.5: 0.2 mm gives 0.5 mm.
    EXPECT_FLOAT_EQ(s.d90[i], 0.0005f);
    EXPECT_EQ(s.pbk(i, 1, 1), 1.0f);
    // Both earlier bed levels start equal to the grid's bed, so no bed change exists before the
    // first step.
    EXPECT_EQ(s.zb1[i], sm.m.grid.zb[i]);
    EXPECT_EQ(s.zb0[i], sm.m.grid.zb[i]);
    EXPECT_EQ(s.btk(i, 1), 0.3f);
    EXPECT_EQ(s.rsk(i, 1), 1.0f);
    EXPECT_EQ(s.alphat[i], 1.0f);
    EXPECT_EQ(s.hardbottom[i], -999.0f);
  }
  // Resolved settings.
  EXPECT_EQ(s.hiding_formula, HidingFormula::wu);
  EXPECT_FLOAT_EQ(s.hiding_coef, 1.0f);
  EXPECT_EQ(s.bedslope_formula, BedslopeFormula::none);
  // The angle is kept as its tangent: 0.62487 is the tangent of 32 degrees, and a card of 45 gives
  // 1 in the next test.
  EXPECT_NEAR(s.repose_angle, 0.62487f, 1e-5f);
  // The same limit that sed_auto_max_iter returns for 160 cells and one class.
  EXPECT_EQ(s.sed_max_iter, 18);
  EXPECT_FLOAT_EQ(s.mixing_coef, 0.0f);
  EXPECT_FLOAT_EQ(s.capacity_max, 200.0f);
  EXPECT_FLOAT_EQ(s.solid_frac, 0.6f);
  // Arrays of every run exist; those of other configurations do not.
  EXPECT_EQ(s.Ctk.size1(), nt);
  EXPECT_EQ(s.Ctk1.size2(), 1);
  EXPECT_EQ(s.varsigma.size1(), nt);
  // Code that reads these arrays must first check that its configuration is on. An implicit
  // weighting factor of 0.5 brings in Ctk2 and btk2, an adaptation length of -2 the vL arrays, and
  // a multi-size bed dlim, db, pbk1 and dzbk.
  EXPECT_TRUE(s.Ctk2.empty());
  EXPECT_TRUE(s.btk2.empty());
  EXPECT_TRUE(s.vLtot.empty());
  EXPECT_TRUE(s.vLbed.empty());
  EXPECT_TRUE(s.dlim.empty());
  EXPECT_TRUE(s.db.empty());
  EXPECT_TRUE(s.pbk1.empty());
  EXPECT_TRUE(s.dzbk.empty());
  EXPECT_TRUE(s.Qws.empty());
  // Class properties of 0.2 mm sand in the default water.
  const real rhow = sm.m.hydro.set.rhow;
  // Reduced gravity, (sediment density / water density - 1) g. The dimensionless diameter below is
  // d (g' / nu^2)^(1/3), written as a cube root over nu^(2/3).
  const real gp = (2650.0f / rhow - 1.0f) * sm.m.hydro.set.grav;
  EXPECT_NEAR(s.sgd_gprime, gp, 1e-5f * gp);
  EXPECT_NEAR(s.dstar_k[1], 0.0002f * std::cbrt(gp) / std::pow(sm.m.hydro.set.viscos, 2.0f / 3.0f), 1e-4f);
  EXPECT_GT(s.wsfall[1], 0.02f);
  EXPECT_LT(s.wsfall[1], 0.025f);
  // The critical stress must stay tied to the critical Shields number through (rhos - rhow) g d; a
  // change to one has to reach the other.
  EXPECT_NEAR(s.taucr_k[1], s.thetacr_k[1] * (2650.0f - rhow) * sm.m.hydro.set.grav * 0.0002f, 1e-6f);
}

TEST(SedInit, SettingsResolvedByConfiguration) {
  struct Case {
    const char* cards;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*check)(const Model&);
  };
  // Some cards are corrected rather than refused. A capacity of 2000 is cut to 1590, which is the
  // solid fraction 0.6 times 2650, and 3 iterations are raised to 5. The Wu transport formula
  // changes the default hiding coefficient from 1 to 0.6, but a coefficient given by card wins. A
  // fall velocity given by card also survives the grain size and Shields cards that come after it.
  const Case cases[] = {
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nCONCENTRATION_CAPACITY_MAX 2000\n", [](const Model& m) { EXPECT_FLOAT_EQ(m.sed.capacity_max, 1590.0f); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA WU\n", [](const Model& m) { EXPECT_FLOAT_EQ(m.sed.hiding_coef, 0.6f); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nTRANSPORT_FORMULA WU\nHIDING_EXPOSURE_COEFFICIENT 0.8\n",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.sed.hiding_coef, 0.8f); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nHIDING_EXPOSURE_FORMULA NONE\n", [](const Model& m) {
         EXPECT_EQ(m.sed.hiding_formula, HidingFormula::none);
         // Without a hiding formula there is no factor to store, so the array is not allocated.
         EXPECT_TRUE(m.sed.varsigma.empty());
       }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nREPOSE_ANGLE 45\n", [](const Model& m) { EXPECT_NEAR(m.sed.repose_angle, 1.0f, 1e-6f); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nSEDIMENT_MAX_ITERATIONS 3\n", [](const Model& m) { EXPECT_EQ(m.sed.sed_max_iter, 5); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nWAVE_INDUCED_SED_TRANS ON\n", [](const Model& m) {
         // The card alone does not switch the wave transport on: the start-up resets the flag, and
         // Qws stays empty with it.
         EXPECT_FALSE(m.sed.wave_sed_trans);
         EXPECT_TRUE(m.sed.Qws.empty());
       }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nSEDIMENT_CONSTANT_MIX_COEFFICIENT 0.5\n", [](const Model& m) {
         // A viscosity divided by a Schmidt number of 1e25 is practically nothing, which leaves
         // the constant coefficient to do the mixing.
         EXPECT_FLOAT_EQ(m.sed.schmidt_number, 1.0e25f);
         EXPECT_FLOAT_EQ(m.sed.mixing_coef, 0.5f);
       }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nIMPLICIT_WEIGHTING_FACTOR 0.5\n", [](const Model& m) {
         EXPECT_EQ(m.sed.Ctk2.size1(), m.grid.ncells_total);
         EXPECT_EQ(m.sed.btk2.size1(), m.grid.ncells_total);
       }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nADAPTATION_LENGTH_TOTAL -2\n", [](const Model& m) {
         // The value -2 is not kept as a length. It sets up separate bed and suspended lengths
         // beside the total one, here 10 for both.
         EXPECT_EQ(m.sed.vLtot.size(), m.grid.ncells_total);
         EXPECT_FLOAT_EQ(m.sed.vLbed[1], 10.0f);
         EXPECT_FLOAT_EQ(m.sed.vLsus[1], 10.0f);
       }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nSEDIMENT_FALL_VELOCITY 0.03\nSEDIMENT_GRAIN_SIZE 0.2\nSHIELDS 0.1\n",
       [](const Model& m) { EXPECT_FLOAT_EQ(m.sed.wsfall[1], 0.03f); }},
      {"SEDIMENT_GRAIN_SIZE 0.2 mm\nTRANSPORT_GRAIN_SIZE 0.3\n", [](const Model& m) {
         // A size without a unit is read in millimetres, so 0.3 becomes 0.0003 m. It replaces the
         // 0.2 mm of the grain size card as the bed's D50.
         EXPECT_FALSE(m.sed.var_d50);
         EXPECT_FLOAT_EQ(m.sed.d50[1], 0.0003f);
       }},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nSHIELDS_PARAMETER 0.1\nFALL_VELOCITY WU\nEND\n", [](const Model& m) {
         const SedRecord& s = m.sed;
         EXPECT_FLOAT_EQ(s.thetacr_k[1], 0.1f);
         // A Shields number given by card still goes through the stress relation, so the stress
         // follows 0.1 and not the computed threshold.
         EXPECT_NEAR(s.taucr_k[1], 0.1f * (2650.0f - m.hydro.set.rhow) * m.hydro.set.grav * 0.0002f, 1e-6f);
         EXPECT_NEAR(s.wsfall[1], 0.01706f, 1e-5f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    // Each case gets its own folder and model, so no setting or file carries over to the next one.
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    start_up(sm, std::string("CALC_SEDIMENT_TRANSPORT ON\n") + c.cards);
    c.check(sm.m);
  }
}

TEST(SedInit, AutomaticIterationLimit) {
  EXPECT_EQ(sed_auto_max_iter(100000, 1, 1.0f), 19);
  EXPECT_EQ(sed_auto_max_iter(250000, 5, 1.0f), 34);
  EXPECT_EQ(sed_auto_max_iter(1000, 3, 1.0f), 18);
  EXPECT_EQ(sed_auto_max_iter(50000, 4, 10.0f), 53);
  // A small grid with a factor of 0 still gets 18, the same as 1000 cells with three classes.
  EXPECT_EQ(sed_auto_max_iter(160, 1, 0.0f), 18);
  // A factor the card takes with a warning gives a limit an integer holds.
  EXPECT_EQ(sed_auto_max_iter(1000, 1, 1e30f), 1000000018);
}

TEST(SedInit, BadInputStopsTheStartUp) {
  // The texts are matched as parts of the listing. The order of the checks shows in the second
  // case: a fall velocity of 0 without a grain size is reported as a missing grain size, and its
  // own message appears once the size is given.
  const std::pair<const char*, const char*> cases[] = {
      {"", "ERROR: Missing grain size for\n  Size class: 1\n"},
      {"SEDIMENT_FALL_VELOCITY 0\n", "ERROR: Missing grain size for\n  Size class: 1\n"},
      {"SEDIMENT_GRAIN_SIZE 0.2\nSEDIMENT_FALL_VELOCITY 0\n", "ERROR: Problem specifying sediment fall velocity\n"},
      {"SEDIMENT_SIZE_CLASS_BEGIN\nDIAMETER 0.2\nCRITICAL_SHEAR -1\nEND\n",
       "ERROR: Problem specifying incipient motion\n"},
      {"SEDIMENT_GRAIN_SIZE 0.2\nADAPTATION_TIME_TOTAL 0\n",
       "ERROR: Invalid sediment adaptation setting\n  Card: ADAPTATION_TIME_TOTAL\n"},
      {"SEDIMENT_GRAIN_SIZE 0.2\nADAPTATION_LENGTH_TOTAL -1\nADAPTATION_METHOD_SUSPENDED CONSTANT_ALPHA\n"
       "ADAPTATION_COEFFICIENT_SUSPENDED 0\n",
       "  Card: ADAPTATION_COEFFICIENT_SUSPENDED\n"},
      {"SEDIMENT_GRAIN_SIZE 0.2\nADAPTATION_METHOD_TOTAL CONSTANT_EROS_DEPO_LENGTH\nADAPTATION_DEPO_LENGTH_TOTAL 0\n",
       "  Card: ADAPTATION_DEPO_LENGTH_TOTAL\n"},
  };
  for (const auto& [cards, text] : cases) {
    SCOPED_TRACE(cards);
    qel::testing::ScopedTempDir tmp;
    SedModel sm;
    EXPECT_THROW(start_up(sm, std::string("CALC_SEDIMENT_TRANSPORT ON\n") + cards), RunStop);
    EXPECT_TRUE(has(sm.out.str(), text)) << sm.out.str();
  }
}

TEST(SedInit, TransportGrainSizeWithoutDatasetWarns) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  // No grain size card is needed here: the transport size stands in for D50, and the run goes on
  // after the warning.
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nTRANSPORT_GRAIN_SIZE 0.3\n");
  EXPECT_TRUE(has(sm.out.str(), "WARNING: Missing D50 dataset for variable D50\n  Using transport grain size as D50\n"));
}

namespace {

// Writes "grid.h5" with the scalar dataset "Datasets/<name>" on the 40 x 4 grid of
// start_up: value(i) for active cell i.
template <class F>
void write_cell_dataset(const std::string& name, F value) {
  SedModel g;
  start_up(g, "");
  // Cells beyond the active ones are written as 0, so a test must not expect its callback's values
  // there.
  CellField<real> v(g.m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= g.m.grid.ncells; ++i) v[i] = value(i);
  write_xmdf_scalar_step(g.m, "grid.h5", "Datasets/", name, v, "mm", 0.0f, DryCells::keep);
}

}  // namespace

TEST(SedInit, GrainSizeFromTheD50Dataset) {
  qel::testing::ScopedTempDir tmp;
  // Sizes run from 0.101 mm in cell 1 to 0.26 mm in cell 160, so a mix-up of cell numbers shows as
  // a wrong value.
  write_cell_dataset("D50", [](int i) { return 0.1f + 0.001f * static_cast<real>(i); });
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nD50_DATASET grid.h5 Datasets/D50\n");
  const SedRecord& s = sm.m.sed;
  EXPECT_TRUE(s.d50_from_dataset);
  EXPECT_TRUE(s.var_d50);
  EXPECT_EQ(s.nsed, 1);
  // With D50 varying in space the default hiding formula is Parker's, whereas the single constant
  // size above resolves to Wu's.
  EXPECT_EQ(s.hiding_formula, HidingFormula::parker);
  for (int i = 1; i <= sm.m.grid.ncells; ++i) {
    EXPECT_NEAR(s.d50[i], (0.1f + 0.001f * static_cast<real>(i)) / 1000.0f, 1e-9f);
    EXPECT_FLOAT_EQ(s.d90[i], 2.5f * s.d50[i]);
  }
  // The mean of 0.1 + 0.001 i over i = 1..160 mm.
  EXPECT_NEAR(s.diam[1], (0.1 + 0.001 * 80.5) / 1000.0, 1e-8);
  const std::string out = sm.out.str();
  EXPECT_TRUE(has(out, "    Grain Size Determined from D50 Dataset\n"));
  // The text stops at the label, so the coefficient's value is left unchecked.
  EXPECT_TRUE(has(out, "  Hiding and Exposure\n    Formulation                 PARKER\n    Coefficient:"));
  EXPECT_TRUE(has(out, "  Variable D50:                 ON\n    D50 Dataset File:           grid.h5\n"
                       "    D50 Dataset Path:           Datasets/D50\n"));
}

TEST(SedInit, ConstantGrainSizeIgnoresTheD50Dataset) {
  qel::testing::ScopedTempDir tmp;
  // The dataset holds 0.5 mm and the card gives 0.3 mm, so the result tells which source was used.
  write_cell_dataset("D50", [](int) { return 0.5f; });
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nD50_DATASET grid.h5 Datasets/D50\nCONSTANT_GRAIN_SIZE 0.3\n");
  const SedRecord& s = sm.m.sed;
  EXPECT_FALSE(s.var_d50);
  EXPECT_FALSE(s.d50_from_dataset);
  for (int i = 1; i <= sm.m.grid.ncells_total; ++i) EXPECT_FLOAT_EQ(s.d50[i], 0.0003f);
  // Matching the start of the next section as well proves that no line about the D50 dataset is
  // printed in between.
  EXPECT_TRUE(has(sm.out.str(), "    Constant Grain Size Specified\n  Total-load"));
}

TEST(SedInit, DatasetValuesThatCannotBeUsedStop) {
  {
    qel::testing::ScopedTempDir tmp;
    // One zero among valid sizes is enough to stop the run, and the message has to name that cell.
    write_cell_dataset("D50", [](int i) { return i == 7 ? 0.0f : 0.2f; });
    SedModel sm;
    EXPECT_THROW(start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nD50_DATASET grid.h5 Datasets/D50\n"), RunStop);
    EXPECT_TRUE(has(sm.out.str(), "ERROR: Invalid grain size in the D50 dataset\n  File: grid.h5\n"
                                  "  Path: Datasets/D50\n  Cell: 7\n  Value:"))
        << sm.out.str();
  }
  {
    qel::testing::ScopedTempDir tmp;
    // The same rule for lengths: a single negative value stops the start-up instead of being
    // replaced.
    write_cell_dataset("L", [](int i) { return i == 3 ? -1.0f : 20.0f; });
    SedModel sm;
    EXPECT_THROW(start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\n"
                              "ADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\nADAPTATION_LENGTH_DATASET grid.h5 Datasets/L\n"),
                 RunStop);
    EXPECT_TRUE(has(sm.out.str(), "ERROR: Invalid adaptation length in the dataset\n  File: grid.h5\n"
                                  "  Path: Datasets/L\n  Cell: 3\n"))
        << sm.out.str();
  }
}

TEST(SedInit, AdaptationLengthsFromTheDataset) {
  qel::testing::ScopedTempDir tmp;
  write_cell_dataset("L", [](int i) { return 5.0f + static_cast<real>(i); });
  SedModel sm;
  start_up(sm, "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2\nADAPTATION_METHOD_TOTAL SPATIAL_LENGTH\n"
               "ADAPTATION_LENGTH_DATASET grid.h5 Datasets/L\n");
  const SedRecord& s = sm.m.sed;
  for (int i = 1; i <= sm.m.grid.ncells; ++i) EXPECT_FLOAT_EQ(s.vLtot[i], 5.0f + static_cast<real>(i));
  // The lengths belong to the total load, so no separate bed array appears.
  EXPECT_TRUE(s.vLbed.empty());
  EXPECT_TRUE(has(sm.out.str(), "    Adaptation length file:     grid.h5\n    Adaptation length path:     Datasets/L\n"));
}
