// Multi-size beds: the bed-layer cards and blocks, class limits, composition from size
// distributions and datasets, the initial layers, the mixing layer, the exchange with the
// water column and the layer bookkeeping, the summary listing and card runs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "fileio/datasets.h"
#include "hydro/step.h"
#include "run/entry.h"
#include "sed_test_util.h"
#include "sediment/composition.h"
#include "sediment/layers.h"
#include "sediment/percentile.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// Writes "grid.h5" with the scalar datasets "Datasets/<name>" on the 40 x 4 grid of start_up.
template <class F>
void write_cell_dataset(const std::string& name, F value, const std::string& file = "grid.h5") {
  SedModel g;
  // A stop in this helper is reported together with its listing; otherwise the exception would end
  // the test without showing the message.
  try {
    start_up(g, "");
    CellField<real> v(g.m.grid.ncells_total, 0.0f);
    for (int i = 1; i <= g.m.grid.ncells; ++i) v[i] = value(i);
    write_xmdf_scalar_step(g.m, file, "Datasets/", name, v, "mm", 0.0f, DryCells::keep);
  } catch (const RunStop&) {
    ADD_FAILURE() << g.out.str();
  }
}

// With three classes the bed is multi-size, and a FRACTIONS card must give exactly three values.
const char* kThree = "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n";

}  // namespace

TEST(SedLayerCards, BlocksAndCards) {
  {
    SCOPED_TRACE("three blocks");
    SedModel sm;
    sm.cards(std::string(kThree) + "BED_LAYER_BEGIN\nTHICKNESS 0.2 m\nBED_LAYER_END\nBED_LAYER_BEGIN\nSIGMA 0.5\n"
             "BED_LAYER_END\nBED_LAYER_BEGIN\nSIGMA 20\nFRACTIONS 3 1 1 2\nCOMPOSITION D16_D50_D84\nEND\n");
    const SedRecord& s = sm.m.sed;
    // Blocks that name no layer take the next number, so these three become layers 1 to 3. Their
    // values are adjusted on reading: the standard deviation is held between 1.1 and 10, and
    // fractions 1 1 2 are divided by their sum 4 to give 0.25, 0.25 and 0.5.
    ASSERT_EQ(s.nlay, 3);
    EXPECT_EQ(s.bed_layer[1].thick_mode, LayerThickness::constant);
    EXPECT_FLOAT_EQ(s.bed_layer[1].thickness, 0.2f);
    EXPECT_FLOAT_EQ(s.bed_layer[2].sigma, 1.1f);
    EXPECT_EQ(s.bed_layer[2].comp_mode, LayerComposition::none);
    EXPECT_FLOAT_EQ(s.bed_layer[3].sigma, 10.0f);
    EXPECT_EQ(s.bed_layer[3].comp_mode, LayerComposition::d16_d50_d84);
    ASSERT_EQ(s.bed_layer[3].fractions.size(), 3);
    EXPECT_FLOAT_EQ(s.bed_layer[3].fractions[1], 0.25f);
    EXPECT_FLOAT_EQ(s.bed_layer[3].fractions[3], 0.5f);
    for (int j = 1; j <= 3; ++j) EXPECT_TRUE(s.bed_layer[j].specified);
  }
  {
    SCOPED_TRACE("layer number first, NONE, blank D50 path");
    qel::testing::ScopedTempDir tmp;
    // The content is no real dataset, which is enough here because reading the cards does not open
    // it as one.
    qel::testing::write_file("d.h5", "x");
    SedModel sm;
    sm.cards(std::string(kThree) + "BED_LAYER_BEGIN\nLAYER 3\nCOMPOSITION NONE\nD50_DATASET d.h5\nEND\n");
    const SedRecord& s = sm.m.sed;
    // Naming layer 3 raises the number of layers to 3 while layers 1 and 2 stay unspecified.
    ASSERT_EQ(s.nlay, 3);
    EXPECT_FALSE(s.bed_layer[1].specified);
    EXPECT_TRUE(s.bed_layer[3].specified);
    EXPECT_EQ(s.bed_layer[3].comp_mode, LayerComposition::none);
    // A dataset card without a path inside the file does not count as a given percentile.
    EXPECT_FALSE(s.bed_layer[3].pct(pct_index(50)).given);
  }
  {
    SCOPED_TRACE("31 lines without an end card");
    SedModel sm;
    std::string text = std::string(kThree) + "BED_LAYER_BEGIN\n";
    // These 29 comment lines and the thickness of 0.3 make 30 lines, the most a block takes. The
    // 31st line falls to the ordinary card reader, which does not know THICKNESS and hands it back
    // as not taken.
    for (int i = 0; i < 29; ++i) text += "! comment\n";
    text += "THICKNESS 0.3\nTHICKNESS 0.4\n";
    sm.cards(text);
    EXPECT_FLOAT_EQ(sm.m.sed.bed_layer[1].thickness, 0.3f);
    ASSERT_EQ(sm.not_taken.size(), 1u);
    EXPECT_EQ(sm.not_taken[0], "THICKNESS");
  }
  {
    SCOPED_TRACE("thickness input before and after the blocks; fractions card");
    SedModel sm;
    // The input card acts on layers that already exist, so placed ahead of the blocks it leaves
    // their mode at none.
    sm.cards(std::string(kThree) + "BED_LAYER_THICKNESS_INPUT CONSTANT\nBED_LAYER_BEGIN\nEND\nBED_LAYER_BEGIN\nEND\n");
    EXPECT_EQ(sm.m.sed.bed_layer[1].thick_mode, LayerThickness::none);
    EXPECT_FALSE(sm.m.sed.singlesize);
    // A second call continues on the same model, and now that two layers exist both cards reach
    // each of them.
    sm.cards("BED_LAYER_THICKNESS_INPUT LAYER_DATASET\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 1 1 2\n");
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(sm.m.sed.bed_layer[j].thick_mode, LayerThickness::layer_dataset);
      EXPECT_EQ(sm.m.sed.bed_layer[j].comp_mode, LayerComposition::size_class_fractions);
    }
    // Unlike the FRACTIONS card inside a block, this card stores its values without scaling them
    // to a sum of 1.
    EXPECT_FLOAT_EQ(sm.m.sed.bed_layer[1].fractions[3], 2.0f);  // as read
  }
  {
    SCOPED_TRACE("thickness list");
    SedModel sm;
    sm.cards(std::string(kThree) + "BED_LAYERS_MAX_NUMBER 5\nBED_LAYER_THICKNESS 2 0.1 0.3\n");
    EXPECT_EQ(sm.m.sed.nlay, 5);
    EXPECT_FLOAT_EQ(sm.m.sed.bed_layer[1].thickness, 0.1f);
    // When the list is shorter than the number of layers, its last value is repeated: 0.1 for
    // layer 1, then 0.3 for layers 2 to 5.
    for (int j = 2; j <= 5; ++j) EXPECT_FLOAT_EQ(sm.m.sed.bed_layer[j].thickness, 0.3f);
  }
}

TEST(SedLayerCards, Errors) {
  struct Case {
    const char* cards;
    const char* message;
  };
  // Order matters in several of these. The standard deviation card already claims layer 1, so a
  // block after it collides, and a maximum of 1 is refused once two layers exist. A leading 0 in
  // the thickness list is its count, not a thickness.
  const Case cases[] = {
      {"BED_LAYER_BEGIN\nSIGMA 1.5\nEND\nBED_LAYER_BEGIN\nLAYER 1\nEND\n",
       "ERROR: Problem specify sediment bed layers\nBed layer 1 already specified\n"},
      {"SEDIMENT_STANDARD_DEVIATION 1.5\nBED_LAYER_BEGIN\nEND\n", "Bed layer 1 already specified\n"},
      {"BED_LAYER_BEGIN\nFRACTIONS 2 1 1\nEND\n", "Number of sediment classes is defined incorrectly\n"},
      {"BED_LAYER_BEGIN\nFRACTIONS 3 0 0 0\nEND\n", "The fractions must add up to more than 0"},
      {"BED_LAYER_BEGIN\nLAYER 0\nEND\n", "ERROR: Invalid Card Specification:\nLAYER\n"},
      {"BED_LAYER_THICKNESS 0\n", "The list must give at least one layer thickness"},
      {"BED_LAYER_BEGIN\nEND\nBED_LAYER_BEGIN\nEND\nBED_LAYERS_MAX_NUMBER 1\n", "Sets 1 bed layers after 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    SedModel sm;
    EXPECT_THROW(sm.cards(std::string(kThree) + c.cards), RunStop);
    EXPECT_TRUE(has(sm.out.str(), c.message)) << sm.out.str();
  }
  // An unknown card inside a block is merely warned about, so reading goes on without a stop.
  SedModel sm;
  sm.cards(std::string(kThree) + "BED_LAYER_BEGIN\nWHATEVER 1\nEND\n");
  EXPECT_TRUE(has(sm.out.str(), "WARNING: Invalid Card:\n  WHATEVER\nFound in block:\n  BED_LAYER_BEGIN\n"));
}

TEST(SedComposition, LognormalFractionsAndPercentiles) {
  const int n = 1, ns = 5;
  // One cell with a D50 of 0.2 mm. The limits come out evenly spaced in the logarithm, each about
  // 1.682 times the one before.
  CellField<real> d50(1, 0.2f);
  Array1<real> dlim;
  class_bounds_from_d50_sigma(n, ns, d50, 1.5f, dlim);
  const real want_lim[] = {0.04423f, 0.07440f, 0.12515f, 0.21052f, 0.35413f, 0.59570f};
  for (int l = 1; l <= 6; ++l) EXPECT_NEAR(dlim[l], want_lim[l - 1], 2e-5f) << l;
  Array1<real> diam(ns, 0.0f);
  // The class size is the geometric mean of its limits: the square root of 0.04423 x 0.07440 is
  // about 0.0574 mm for class 1.
  for (int k = 1; k <= ns; ++k) diam[k] = std::sqrt(dlim[k] * dlim[k + 1]);
  Array3<real> pbk(1, ns, 1, 0.0f);
  fractions_from_d50_sigma(n, ns, diam, dlim, d50, 1.5f, pbk, 1);
  const real want[] = {0.00446f, 0.10193f, 0.44910f, 0.38185f, 0.06265f};
  for (int k = 1; k <= ns; ++k) EXPECT_NEAR(pbk(1, k, 1), want[k - 1], 2e-5f) << k;

  // Back through the percentile diameters (metres, as after the start-up).
  SedRecord s;
  // The percentile search needs the fractions, the class sizes, the limits and the logarithms of
  // the limits. The last two must be in the same unit, so the logarithms are taken after the
  // change to metres.
  s.nsed = ns;
  s.pbk = pbk;
  s.diam.assign(ns, 0.0f);
  s.dlim.assign(ns + 1, 0.0f);
  s.lndlim.assign(ns + 1, 0.0f);
  for (int k = 1; k <= ns; ++k) s.diam[k] = diam[k] / 1000.0f;
  for (int l = 1; l <= ns + 1; ++l) {
    s.dlim[l] = dlim[l] / 1000.0f;
    s.lndlim[l] = std::log(s.dlim[l]);
  }
  CellField<real> out(1, 0.0f);
  // The search interpolates in the logarithm of the limits. Classes 1 and 2 hold 10.6 % and class
  // 3 ends at 55.5 %, so 50 % lies 0.876 of the way from 0.12515 to 0.21052, which gives 0.1974
  // mm. The exact distribution has 0.2, 0.1333 and 0.3 mm; five classes do not resolve it fully.
  for (const auto& [p, d] : {std::pair{50, 0.1974e-3}, std::pair{16, 0.1332e-3}, std::pair{84, 0.3102e-3}}) {
    diameter_percentile(s, 1, p, out);
    EXPECT_NEAR(out[1], d, 0.03 * d) << p;
  }

  // Degenerate spreads fall to equal fractions; no NaN survives.
  CellField<real> d16(1, 0.3f), d84(1, 0.3f);
  fractions_from_d16_d50_d84(n, ns, diam, dlim, d16, d50, d84, pbk, 1);
  for (int k = 1; k <= ns; ++k) EXPECT_FLOAT_EQ(pbk(1, k, 1), 0.2f);
}

TEST(SedComposition, DiameterPercentileEdges) {
  SedRecord s;
  s.nsed = 3;
  s.pbk.assign(1, 3, 1, 0.0f);
  s.diam.assign(3, 0.0f);
  s.dlim.assign(4, 0.0f);
  s.lndlim.assign(4, 0.0f);
  const real lim[] = {0.1f, 0.2f, 0.4f, 0.8f};
  for (int l = 1; l <= 4; ++l) {
    s.dlim[l] = lim[l - 1];
    s.lndlim[l] = std::log(lim[l - 1]);
  }
  for (int k = 1; k <= 3; ++k) s.diam[k] = std::sqrt(lim[k - 1] * lim[k]);
  CellField<real> out(1, 0.0f);
  // The median lies halfway through the class in the logarithm, at the geometric mean of 0.2 and
  // 0.4, about 0.283.
  s.pbk(1, 2, 1) = 1.0f;  // one full class
  diameter_percentile(s, 1, 50, out);
  EXPECT_NEAR(out[1], std::sqrt(0.2f * 0.4f), 1e-6f);
  // The fractions now add up to 0.4, so 50 % is never reached, and the search must still return a
  // defined size.
  s.pbk(1, 2, 1) = 0.4f;  // sum below the percentile: the top bound
  diameter_percentile(s, 1, 50, out);
  EXPECT_FLOAT_EQ(out[1], 0.8f);
  s.pbk(1, 1, 1) = 0.5f;
  s.pbk(1, 2, 1) = 0.5f;
  // Two classes of equal size are treated as one from 0.1 to 0.4 that holds everything, and its
  // middle in the logarithm is 0.2.
  s.diam[2] = s.diam[1];  // equal diameters: one interval from dlim(1) to dlim(3)
  diameter_percentile(s, 1, 50, out);
  EXPECT_NEAR(out[1], std::sqrt(0.1f * 0.4f), 1e-6f);
}

TEST(SedInitLayers, D50SigmaLayerInheritedAndListed) {
  qel::testing::ScopedTempDir tmp;
  write_cell_dataset("D50", [](int) { return 0.2f; });
  SedModel sm;
  // Layer 1 alone is described; the others have to take its composition.
  start_up(sm, std::string(kThree) + "BED_LAYER_BEGIN\nD50_DATASET grid.h5 Datasets/D50\nSIGMA 1.5\nEND\n");
  const SedRecord& s = sm.m.sed;
  ASSERT_FALSE(s.singlesize);
  ASSERT_EQ(s.nlay, 5);
  EXPECT_EQ(s.bed_layer[1].comp_mode, LayerComposition::d50_sigma);
  // Inner limits are geometric means of neighbouring sizes, such as 0.1414 between 0.1 and 0.2.
  // The outer ones lie the same ratio beyond the end sizes: 0.1 / 1.414 = 0.0707 and 0.4 x 1.414 =
  // 0.5657.
  const real want_lim[] = {0.070711e-3f, 0.141421e-3f, 0.282843e-3f, 0.565685e-3f};
  for (int l = 1; l <= 4; ++l) EXPECT_NEAR(s.dlim[l], want_lim[l - 1], 1e-9f);
  // The dataset is uniform, so one cell stands for the whole grid.
  const int i = 17;
  for (int j = 2; j <= 5; ++j) {
    EXPECT_EQ(s.bed_layer[j].comp_mode, LayerComposition::d50_sigma);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(s.pbk(i, k, j), s.pbk(i, k, 1));
  }
  // Every layer 0.5 m, then the mixing layer of 71.43 d50 split off layer 1; the two
  // deepest layers merged.
  const real dm = s.db(i, 1);
  // For a D50 of 0.2 mm this is about 0.0143 m, and layer 2 keeps the remaining 0.4857 m.
  // Splitting adds a layer, so the two deepest are joined to 1.0 m to keep the count at five.
  EXPECT_NEAR(dm, 71.42857f * s.d50[i], 1e-6f);
  EXPECT_NEAR(s.db(i, 2), 0.5f - dm, 1e-6f);
  EXPECT_FLOAT_EQ(s.db(i, 3), 0.5f);
  EXPECT_FLOAT_EQ(s.db(i, 4), 0.5f);
  EXPECT_FLOAT_EQ(s.db(i, 5), 1.0f);
  // Old and new thicknesses start equal, so the first step sees no change of its own.
  for (int j = 1; j <= 5; ++j) EXPECT_FLOAT_EQ(s.db1(i, j), s.db(i, j));
  const std::string out = sm.out.str();
  EXPECT_TRUE(has(out,
                  "    Size   Characteristic    Fall        Shields    Critical   Corey Shape\n"
                  "    Class   Diameter,mm   Velocity,m/s  Parameter   Stress,Pa     Factor\n"
                  "     1        0.1000       0.0065       0.0839       0.1337       0.700\n"))
      << out;
  // With ln 1.5 = 0.4055, the 0.1 mm class lies 1.71 deviations below D50 and is 1.71 deviations
  // wide. Normal density times width gives 0.158 for it and 0.682 for the middle class; scaled to
  // a sum of 1 these are 15.84 % and 68.31 %. Minimum, maximum and mean agree because the dataset
  // is uniform.
  EXPECT_TRUE(has(out,
                  "  Mixing Layer\n    Formulation:                AUTOMATIC\n  Minimum Layer Thickness:      0.05\n"
                  "  Maximum Layer Thickness:      0.50\n  Number of Bed Layers:          5\n   Bed Layer:  1\n"
                  "    Layer Thickness Method:     NONE\n    Layer Thickness:            0.50 m\n"
                  "    Composition Method:         D50_SIGMA\n    D50 Dataset File:           grid.h5\n"
                  "    D50 Dataset Path:           Datasets/D50\n    Geometric standard deviation: 1.500 mm\n"
                  "    Layer grain size distribution summary (all cells)\n"
                  "            Lower     Upper  Characteristic   Minimum    Maximum     Mean\n"
                  "    Class  bound,mm  bound,mm  diameter,mm   fraction,% fraction,% fraction,%\n"
                  "       1     0.071     0.141     0.100          15.84      15.84      15.84\n"
                  "       2     0.141     0.283     0.200          68.31      68.31      68.31\n"))
      << out;
  // An inherited layer lists the dataset and deviation it took over, as if they had been given for
  // it.
  EXPECT_TRUE(has(out, "   Bed Layer:  3\n    Layer Thickness Method:     NONE\n    Layer Thickness:            0.50 m\n"
                       "    Composition Method:         D50_SIGMA\n    D50 Dataset File:           grid.h5\n"
                       "    D50 Dataset Path:           Datasets/D50\n    Geometric standard deviation: 1.500 mm\n"));
  EXPECT_TRUE(has(out, "    Maximum bed iterations:     10\n"));
}

// A layer thickness dataset, named in the block or by the card, is found beside the card file
// when the program runs from another folder.
TEST(SedInitLayers, ThicknessDatasetFoundBesideTheCardFile) {
  qel::testing::ScopedTempDir tmp;
  // The folder must exist before the dataset and the grid are written into it.
  std::filesystem::create_directory("case");
  write_cell_dataset("Thick", [](int i) { return 0.2f + 0.002f * static_cast<real>(i); }, "case/thick.h5");
  qel::testing::write_file("case/grid.cart", cart_grid_text(40, 4, 250.0));
  // Both ways of naming the dataset must lead to the same layer 1: inside a block, or by separate
  // cards for fractions and thickness.
  const char* forms[] = {"BED_LAYER_BEGIN\nLAYER 1\nFRACTIONS 3 0.2 0.3 0.5\nTHICKNESS_DATASET thick.h5 Datasets/Thick\nEND\n",
                         "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.2 0.3 0.5\n"
                         "BED_LAYER_THICKNESS_DATASET thick.h5 Datasets/Thick\n"};
  for (const char* form : forms) {
    SCOPED_TRACE(form);
    // Grid and dataset are named relative to the card file, while the program is started one
    // folder above it.
    qel::testing::write_file("case/run.qlcards", std::string("GRID_FILE grid.cart\nHYDRO_TIMESTEP 60 s\n"
                                                             "DURATION_RUN 0.05 hrs\n") +
                                                     kThree + form + "END_PARAMETERS\n");
    SedModel sm;
    const char* argv[] = {"qel", "case/run.qlcards"};
    ASSERT_EQ(qel_main(sm.m, 2, argv), 0) << sm.out.str();
    const SedRecord& s = sm.m.sed;
    EXPECT_EQ(s.bed_layer[1].thick_mode, LayerThickness::layer_dataset);
    // The stored name carries the card file's folder, so later reads work from the starting
    // folder.
    EXPECT_EQ(s.bed_layer[1].thick_file, "case/thick.h5");
    EXPECT_TRUE(has(sm.out.str(), "    Layer Thickness Dataset File:   case/thick.h5\n"
                                  "    Layer Thickness Dataset Path:   Datasets/Thick\n"));
    // The mixing layer is split off the first layer read from the dataset.
    for (int i : {1, 77, 160}) {
      SCOPED_TRACE(i);
      // Splitting off the mixing layer moves thickness between layers 1 and 2 without changing
      // their sum; in cell 160 that is 0.2 + 0.32 = 0.52.
      EXPECT_NEAR(s.db(i, 1) + s.db(i, 2), 0.2 + 0.002 * i, 1e-5);
    }
  }
}

TEST(SedInitLayers, ClassificationTable) {
  qel::testing::ScopedTempDir tmp;
  for (const char* p : {"D16", "D35", "D50", "D84", "D90"}) {
    // The number in the name sets the size, so the percentiles rise in the right order: D16 is
    // 0.064 mm, D50 is 0.2 and D90 is 0.36.
    const real d = std::stof(std::string(p).substr(1)) / 250.0f;
    write_cell_dataset(p, [d](int) { return d; }, std::string(p) + ".h5");
  }
  auto ds = [](const char* p) { return std::string(p) + "_DATASET " + p + ".h5 Datasets/" + p + "\n"; };
  struct Case {
    std::string cards;
    LayerComposition mode;
    // Null means that the start-up has to succeed; otherwise it must stop with this text.
    const char* error;
  };
  // The datasets given decide the mode. D50 with a deviation, D16 D50 D84, and D35 D50 D90 have
  // modes of their own, and the other set of three falls to the general percentile mode. Two
  // percentiles are refused as a wrong number, and a single D35 without a deviation leaves the
  // mode undetermined.
  const Case cases[] = {
      {ds("D50") + "SIGMA 1.5\n", LayerComposition::d50_sigma, nullptr},
      {ds("D16") + ds("D84"), LayerComposition::none, "Invalid number of input percentile diameter datasets for\n  Bed Layer: 1\n"},
      {ds("D16") + ds("D50") + ds("D84"), LayerComposition::d16_d50_d84, nullptr},
      {ds("D35") + ds("D50") + ds("D90"), LayerComposition::d35_d50_d90, nullptr},
      {ds("D16") + ds("D35") + ds("D90"), LayerComposition::percentiles, nullptr},
      {ds("D35"), LayerComposition::none, "Could not determine bed layer composition mode for\n  Bed Layer: 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    SedModel sm;
    const std::string cards = std::string(kThree) + "BED_LAYER_BEGIN\n" + c.cards + "END\n";
    if (c.error) {
      EXPECT_THROW(start_up(sm, cards), RunStop);
      EXPECT_TRUE(has(sm.out.str(), c.error)) << sm.out.str();
      continue;
    }
    try {
      start_up(sm, cards);
    } catch (const RunStop&) {
      ADD_FAILURE() << sm.out.str();
      continue;
    }
    EXPECT_EQ(sm.m.sed.bed_layer[1].comp_mode, c.mode);
    const SedRecord& s = sm.m.sed;
    // The stride of 37 samples cells 1, 38, 75, 112 and 149, which is enough for uniform datasets.
    for (int i = 1; i <= sm.m.grid.ncells; i += 37) {
      real sum = 0.0f;
      for (int k = 1; k <= 3; ++k) {
        EXPECT_GE(s.pbk(i, k, 1), 1e-20f);
        sum += s.pbk(i, k, 1);
      }
      EXPECT_NEAR(sum, 1.0f, 1e-6f);
    }
  }
}

namespace {

// A model with nsed classes and nlay layers of one cell, ready for the layer routines.
void one_cell(SedModel& sm, int ns, int nl) {
  // The record is filled by hand without a start-up, so an array that the layer routines come to
  // use must be added here too.
  SedRecord& s = sm.m.sed;
  s.nsed = ns;
  s.nlay = nl;
  s.singlesize = false;
  s.solid_frac = 0.6f;
  s.pbk.assign(1, ns, nl, 1.0f / static_cast<real>(ns));
  // Old fractions exist for the top layer alone, so this array has no layer index.
  s.pbk1.assign(1, ns, 1.0f / static_cast<real>(ns));
  s.pbk_exch.assign(1, ns, 0.0f);
  s.pbk_rem.assign(1, ns, 0.0);
  s.pbk_rem1.assign(1, ns, 0.0);
  s.pbk2_rem.assign(1, ns, 0.0);
  s.db2_rem.assign(1, 0.0);
  s.db.assign(1, nl, 0.2f);
  s.db1.assign(1, nl, 0.2f);
  s.dzb.assign(1, 0.0f);
  s.dzbk.assign(1, ns, 0.0f);
  // The work arrays take the larger of the two counts, which leaves room for a loop over classes
  // as well as one over layers.
  s.lay_t.assign(std::max(ns, nl), 0.0f);
  s.lay_o.assign(std::max(ns, nl), 0.0f);
  s.lay_q.assign(std::max(ns, nl), 0.0f);
  s.lay_x.assign(std::max(ns, nl), 0.0);
  s.lay_p.assign(nl, ns, 0.0f);
  s.lay_pn.assign(nl, ns, 0.0f);
  sm.m.grid.ncells = 1;
  // The cell is marked wet; the update test later sets this to 0 to check a dry cell.
  sm.m.hydro.flow.iwet.assign(1, 1);
}

real column_total(const SedRecord& s, bool old) {
  real t = 0.0f;
  for (int l = 1; l <= s.nlay; ++l) t += old ? s.db1(1, l) : s.db(1, l);
  return t;
}

}  // namespace

TEST(SedLayers, AdjustBranches) {
  struct Case {
    const char* name;
    // Deposition first. A deposit of 0.4 becomes a new layer 2, and the old one moves down to
    // layer 3. A deposit of 0.04 on a layer of 0.51 gives 0.55, above the maximum of 0.5, so it is
    // cut into two of 0.275.
    real dzb;
    // Erosion of 0.17 leaves 0.03 in layer 2, below the minimum, so it joins layer 3 to make 0.23
    // and the layers below move up. The place freed at the bottom is filled by halving a thick
    // bottom layer of 0.6, or by repeating one of 0.2.
    real db1_bottom;
    real want2, want3;
    // Set where the bottom layer is repeated. That adds sediment to the column, so the sums before
    // and after cannot be compared.
    bool repeat;
  };
  // Layers 0.2 m, mixing layer 0.05 m both before and after; minimum 0.05, maximum 0.5.
  const Case cases[] = {
      {"no change", 0.0f, 0.2f, 0.2f, 0.2f, false},
      {"deposit above the minimum: new layer", 0.4f, 0.2f, 0.4f, 0.2f, false},
      {"small deposit onto a full layer: halves", 0.04f, 0.2f, 0.275f, 0.275f, false},
      {"thin: merge, bottom repeated", -0.17f, 0.2f, 0.23f, 0.2f, true},
      {"thin: merge, bottom halved", -0.17f, 0.6f, 0.23f, 0.2f, false},
      {"deeper than layer 2", -0.3f, 0.2f, 0.1f, 0.2f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SedModel sm;
    one_cell(sm, 2, 5);
    SedRecord& s = sm.m.sed;
    s.bedlay_min_thick = 0.05f;
    s.bedlay_max_thick = 0.5f;
    s.db(1, 1) = s.db1(1, 1) = 0.05f;
    // The case is picked out by a word in its name, so renaming it would drop the full layer it
    // depends on.
    if (std::string(c.name).find("small") != std::string::npos) s.db1(1, 2) = s.db(1, 2) = 0.51f;
    s.db1(1, 5) = s.db(1, 5) = c.db1_bottom;
    // Layer fractions that tell the layers apart: layer l holds 0.1 l of class 1.
    for (int l = 1; l <= 5; ++l) {
      s.pbk(1, 1, l) = 0.1f * static_cast<real>(l);
      s.pbk(1, 2, l) = 1.0f - 0.1f * static_cast<real>(l);
    }
    s.dzb[1] = c.dzb;
    // A deposit passes the mixing layer's own mixture down, while erosion brings up that of layer
    // 2. The exchange fractions have to be set before the adjustment, which uses them for the
    // layers below.
    for (int k = 1; k <= 2; ++k) s.pbk_exch(1, k) = c.dzb >= 0.0f ? s.pbk(1, k, 1) : s.pbk(1, k, 2);
    real inv_before = 0.0f;
    for (int l = 1; l <= 5; ++l) inv_before += s.db1(1, l) * s.pbk(1, 1, l);
    bed_layers_adjust(sm.m.sed, sm.m.grid, sm.m.hydro);
    EXPECT_NEAR(s.db(1, 2), c.want2, 1e-6f);
    EXPECT_NEAR(s.db(1, 3), c.want3, 1e-6f);
    // However deep the erosion goes, no layer may end up empty or negative.
    for (int l = 2; l <= 5; ++l) EXPECT_GT(s.db(1, l), 0.0f);
    if (!c.repeat) {
      EXPECT_NEAR(column_total(s, false) - column_total(s, true), c.dzb, 1e-6f);
      real inv_after = 0.0f;
      for (int l = 1; l <= 5; ++l) inv_after += s.db(1, l) * s.pbk(1, 1, l);
      // Under erosion the exchanged share of class 1 is that of layer 2, which the loop above set
      // to 0.2.
      const real exch = c.dzb >= 0.0f ? c.dzb * s.pbk(1, 1, 1) : c.dzb * 0.2f;
      EXPECT_NEAR(inv_after - inv_before, exch, 1e-6f);
    }
  }
}

TEST(SedLayers, UpdateSolvesTheClassBalances) {
  SedModel sm;
  one_cell(sm, 2, 5);
  SedRecord& s = sm.m.sed;
  s.morfac = 1.0f;
  s.rhosed = 2650.0f;
  sm.m.hydro.time.dt = 60.0f;
  s.alphat.assign(1, 1.0f);
  s.wsfall.assign(2, 0.0f);
  s.wsfall[1] = 0.01f;
  s.wsfall[2] = 0.03f;
  s.Ctk.assign(1, 2, 0.0f);
  s.Ctkstar.assign(1, 2, 0.0f);
  s.Sb.assign(1, 2, 0.0f);
  // A thin mixing layer lets the fractions change noticeably within one step, so the coupling
  // between fraction and exchange is really tested.
  s.db(1, 1) = s.db1(1, 1) = 0.01f;
  s.pbk(1, 1, 1) = s.pbk1(1, 1) = 0.3f;
  s.pbk(1, 2, 1) = s.pbk1(1, 2) = 0.7f;
  s.Ctk(1, 1) = 0.5f;
  s.Ctk(1, 2) = 0.1f;
  s.Ctkstar(1, 1) = 0.3f * 0.4f;  // CtstarP 0.4
  s.Ctkstar(1, 2) = 0.7f * 0.2f;  // CtstarP 0.2
  // Iterate to the fixed point and compare with the balance of each class:
  // dzbk = Tm a (C - p Cp) / R with p the new fraction, and d p - d1 p1 = dzbk - exch dzb.
  const real cp[] = {0.4f, 0.2f};
  for (int it = 0; it < 200; ++it) {
    // The capacity of a class is its fraction times its potential capacity, so it must be rebuilt
    // from the latest fraction before each update; otherwise the loop would not approach the joint
    // solution.
    for (int k = 1; k <= 2; ++k) s.Ctkstar(1, k) = cp[k - 1] * s.pbk(1, k, 1);
    // Cleared before each call, so the value checked after the loop belongs to the last iteration.
    s.pbk_err = 0.0f;
    bed_layer_update(sm.m.sed, sm.m.grid, sm.m.hydro);
  }
  EXPECT_LT(s.pbk_err, 1e-7f);
  // R is the mass of solids in a cubic metre of bed, 1590 kg. At the starting fractions class 1
  // gains 60 x 0.01 x (0.5 - 0.12) / 1590, about 1.43e-4 m, and class 2 loses 60 x 0.03 x 0.04 /
  // 1590, about 4.5e-5 m, so the bed rises.
  const real R = 2650.0f * 0.6f, tm = 60.0f;
  real sum = 0.0f;
  for (int k = 1; k <= 2; ++k) {
    const real a = s.wsfall[k];
    EXPECT_NEAR(s.dzbk(1, k), tm * a * (s.Ctk(1, k) - s.pbk(1, k, 1) * cp[k - 1]) / R, 1e-9f);
    sum += s.dzbk(1, k);
  }
  EXPECT_NEAR(s.dzb[1], sum, 1e-9f);
  // Deposition (dzb > 0): the old mixing layer passes down.
  ASSERT_GT(s.dzb[1], 0.0f);
  for (int k = 1; k <= 2; ++k)
    EXPECT_NEAR(0.01f * s.pbk(1, k, 1) - 0.01f * s.pbk1(1, k), s.dzbk(1, k) - s.pbk1(1, k) * s.dzb[1], 1e-8f);
  // Dry: no change at all.
  sm.m.hydro.flow.iwet[1] = 0;
  // The changes left by the wet update must be cleared, or a cell that falls dry would keep moving
  // its bed.
  bed_layer_update(sm.m.sed, sm.m.grid, sm.m.hydro);
  EXPECT_EQ(s.dzb[1], 0.0f);
  EXPECT_EQ(s.dzbk(1, 1), 0.0f);
}

TEST(SedLayers, MixingLayerThickness) {
  SedRecord s;
  // The automatic thickness is 71.43 times D50, and 71.43 x 0.0002 m is 0.0143 m.
  EXPECT_NEAR(mixing_layer_thickness_of(s, 0.0002f), 0.0142857f, 1e-7f);
  s.mixlay_const = true;
  s.mixlay_thick = 0.01f;
  EXPECT_FLOAT_EQ(mixing_layer_thickness_of(s, 0.0002f), 0.01f);
  // A constant thickness is limited too: 2 m is cut to the record's default maximum of 0.5 m.
  s.mixlay_thick = 2.0f;
  EXPECT_FLOAT_EQ(mixing_layer_thickness_of(s, 0.0002f), 0.5f);
}
