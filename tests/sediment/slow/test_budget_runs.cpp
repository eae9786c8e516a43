// The sediment budget over whole runs through the program, counted from the cells: a
// small estuary (a tide at the west, a river at the east, a channel beside shallow flats)
// under constant waves, with and without the wave-induced transport, whose bed load the
// waves also carry across the open boundaries.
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

}  // namespace qel::test

