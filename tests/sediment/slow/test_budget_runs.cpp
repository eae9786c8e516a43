// The sediment budget over whole runs through the program, counted from the cells:
// - a small estuary (a tide at the west, a river at the east, a channel beside shallow
//   flats) under constant waves, with and without the wave-induced transport, whose bed
//   load the waves also carry across the open boundaries;
// - a closed seiching basin with two size classes over a layered bed, where the volume of
//   each class held in the bed layers must follow that class's bed change step by step,
//   whatever the time step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

// ---- the estuary ---------------------------------------------------------------------

constexpr int kEnx = 30, kEny = 8;
constexpr double kEdx = 50.0;

// Still depth (m): 5 m at the sea shelving to 0.5 m at the head, 2 m more in the channel
// (rows 4 and 5), which the river enters.
double estuary_depth(int i, int j) { return 5.0 - 4.5 * (i - 1) / (kEnx - 1) + (j == 4 || j == 5 ? 2.0 : 0.0); }

void run_estuary(OpenRun& r, bool wave_transport) {
  r.write("est.cart", cart_grid_text(kEnx, kEny, kEdx, kEdx, estuary_depth));
  std::string bid = std::to_string(2) + "\n" + std::to_string(kEny) + "\n";
  for (int j = 1; j <= kEny; ++j) bid += std::to_string(1 + (j - 1) * kEnx) + "\n";
  bid += "2\n" + std::to_string(4 * kEnx) + "\n" + std::to_string(5 * kEnx) + "\n";
  r.write("est.bid", bid);
  r.run(std::string("GRID_FILE est.cart\nHYDRO_TIMESTEP 10 s\nDURATION_RAMP 0.5 hrs\nDURATION_RUN 3 hrs\n"
                    "MANNINGS_N_CONSTANT 0.025\n"
                    "BOUNDARY_BEGIN\nCELLSTRING est.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.9841 0.8 0.0\nHARMONIC_END\n"
                    "BOUNDARY_END\n"
                    "BOUNDARY_BEGIN\nCELLSTRING est.bid 2\nFLUX_BEGIN\nFLUX_VALUE 20 m^3/s\nFLUX_END\nBOUNDARY_END\n"
                    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nGLOBAL_SEDIMENT_BUDGET ON\n"
                    "CONSTANT_WAVE_HEIGHT 1.5 m\nCONSTANT_WAVE_PERIOD 8 s\nCONSTANT_WAVE_DIRECTION 0 deg\n") +
        (wave_transport ? "WAVE_INDUCED_SED_TRANS ON\n" : ""));
}

// ---- the seiching basin --------------------------------------------------------------

constexpr int kSnx = 20, kSny = 4;
constexpr double kSdx = 20.0, kSdepth = 1.0;

// Volume (m^3 of solids) of class k held in the bed layers of every cell, as the model
// holds them: the single-precision thicknesses and fractions with the parts kept beside
// them (mixing layer and layer 2).
double stack_volume(const Model& m, int k) {
  const SedRecord& s = m.sed;
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i) {
    double t = static_cast<double>(s.db(i, 1)) * (s.pbk(i, k, 1) + s.pbk_rem(i, k)) +
               (s.db(i, 2) + s.db2_rem[i]) * (s.pbk(i, k, 2) + s.pbk2_rem(i, k));
    for (int l = 3; l <= s.nlay; ++l) t += static_cast<double>(s.db(i, l)) * s.pbk(i, k, l);
    v += t * m.grid.areap[i];
  }
  return v * s.solid_frac;
}

// A closed basin of kSnx x kSny cells of kSdx m, kSdepth m deep, whose level starts tilted
// by 0.3 m from end to end, with 0.15 and 0.4 mm sand over three bed layers; the run
// lasts 1 h at steps of `dt` s.
void run_seiche(OpenRun& r, double dt) {
  r.write("basin.cart", cart_grid_text(kSnx, kSny, kSdx, kSdepth));
  std::vector<float> ic;
  for (int j = 1; j <= kSny; ++j)
    for (int i = 1; i <= kSnx; ++i) ic.push_back(static_cast<float>(0.15 * std::cos(3.14159265358979 * (i - 0.5) / kSnx)));
  write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", ic);
  write_scalar(r.path("ic.h5"), "Datasets/Depth", std::vector<float>(ic.size(), static_cast<float>(kSdepth)), true);
  r.run("GRID_FILE basin.cart\nHYDRO_TIMESTEP " + std::to_string(dt) +
        " s\nDURATION_RAMP 0 hrs\nDURATION_RUN 1 hrs\nMANNINGS_N_CONSTANT 0.02\n"
        "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n"
        "INITIAL_CONDITION_DEPTH ic.h5 Datasets/Depth\n"
        "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 2 0.15 0.4\nGLOBAL_SEDIMENT_BUDGET ON\n"
        "BED_LAYER_BEGIN\nLAYER 1\nFRACTIONS 2 0.5 0.5\nTHICKNESS 0.05 m\nEND\n"
        "BED_LAYER_BEGIN\nLAYER 2\nFRACTIONS 2 0.3 0.7\nTHICKNESS 0.2 m\nEND\n"
        "BED_LAYER_BEGIN\nLAYER 3\nFRACTIONS 2 0.7 0.3\nTHICKNESS 1 m\nEND\n");
}

// The imbalance of a budget record as a fraction of the volume it moved.
double imbalance(const SedBudgetTerms& t) { return std::fabs(t.balance) / t.gross; }

}  // namespace

TEST(SedimentBudgetRuns, EstuaryUnderWavesBalances) {
  for (bool wave_transport : {false, true}) {
    SCOPED_TRACE(wave_transport ? "wave-induced transport" : "currents only");
    OpenRun r;
    double worst_step = 0.0;
    double wave_out = 0.0;  // bed load the waves moved out through the strings, m^3
    r.probe = [&](Model& m) {
      const SedRecord& s = m.sed;
      if (s.sed_bud_step.empty() || s.sed_bud_step[0].gross <= 0.0) return;
      worst_step = std::max(worst_step, imbalance(s.sed_bud_step[0]));
      if (wave_transport) wave_out += s.wave_efflux[1] * m.hydro.time.dt / s.rhosed;
    };
    run_estuary(r, wave_transport);
    const SedRecord& s = r.m.sed;
    const SedBudgetTerms& cum = s.sed_bud_cum[0];
    const SedBudgetTerms& net = s.sed_bud_net[0];
    // The run moves sand: hundreds of cubic metres in and out of the bed.
    EXPECT_GT(cum.gross, 500.0);
    EXPECT_LT(imbalance(cum), 1e-4) << cum.balance << " of " << cum.gross;
    EXPECT_LT(worst_step, 1e-4);
    // The net line counts the bed from the cells (zb - zb0) and the water from the cells
    // as they stand: clear water at the start, so it balances as the running sums do.
    EXPECT_LT(imbalance(net), 1e-4) << net.balance << " of " << net.gross;
    EXPECT_NEAR(net.bed_change, cum.bed_change, 1e-6 * (cum.deposition - cum.erosion));
    if (wave_transport) {
      // The waves' bed load crossing the strings is a part of the efflux, and not a small one.
      EXPECT_GT(std::fabs(wave_out), 1e-3 * cum.gross);
    }
  }
}

TEST(SedimentBudgetRuns, LayersKeepEachClassInASeichingBasin) {
  // Halving the step doubles the number of steps: a loss per step would double with it.
  for (double dt : {5.0, 2.5}) {
    SCOPED_TRACE(dt);
    OpenRun r;
    std::vector<double> v0;
    r.before = [&](Model& m) {
      if (v0.empty())
        for (int k = 1; k <= m.sed.nsed; ++k) v0.push_back(stack_volume(m, k));
    };
    run_seiche(r, dt);
    const Model& m = r.m;
    const SedRecord& s = m.sed;
    ASSERT_EQ(s.nsed, 2);
    double stack_change = 0.0;
    for (int k = 1; k <= 2; ++k) {
      SCOPED_TRACE(k);
      const SedBudgetTerms& c = s.sed_bud_cum[static_cast<std::size_t>(k)];
      EXPECT_GT(c.gross, 0.02);  // the seiche moves both classes
      EXPECT_LT(imbalance(c), 1e-4) << c.balance << " of " << c.gross;
      // What the layers hold of the class changed by the class's bed change.
      const double change = stack_volume(m, k) - v0[static_cast<std::size_t>(k - 1)];
      EXPECT_LT(std::fabs(change - c.bed_change), 1e-4 * c.gross) << change << " against " << c.bed_change;
      stack_change += change;
    }
    // The layers together follow the bed elevation, counted from the cells.
    const SedBudgetTerms& net = s.sed_bud_net[0];
    EXPECT_LT(std::fabs(stack_change - net.bed_change), 1e-4 * net.gross) << stack_change << " against " << net.bed_change;
    EXPECT_LT(imbalance(s.sed_bud_cum[0]), 1e-4);
    EXPECT_LT(imbalance(net), 1e-4);
  }
}
}  // namespace qel::test

