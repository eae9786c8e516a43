// The record of wave fields on the flow grid, constant waves (cards, set-up, summary) and
// the per-step wave forcing update, on small models built in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "card_feed.h"
#include "records/model.h"
#include "steering/coupling.h"
#include "wavemodel/propagation/dispersion.h"
#include "wave_formulas/formulas.h"
#include "waves/waves.h"
#include "console_model.h"

using namespace qel;

namespace {

constexpr real kTwoPi = 6.2831855f;

// A model with `n` active cells and `ng` ghost cells (no geometry: the wave operations read
// counts, bed elevations and flow fields only), its console on string streams.
struct WaveModel : testsupport::ConsoleModel {
  WaveModel(int n, int ng, real depth = 10.0f) : ConsoleModel("\n") {
    GridRecord& g = m.grid;
    g.ncells = n;
    g.ncells_total = n + ng;
    g.zb.assign(g.ncells_total, -depth);
    FlowState& f = m.hydro.flow;
    f.h.assign(g.ncells_total, depth);
    f.iwet.assign(g.ncells_total, 1);
    for (CellField<real>* a : {&f.u, &f.v, &f.us, &f.vs}) a->assign(g.ncells_total, 0.0f);
    wave_const_default(m.waves);
  }
  // Offers each card line to the constant-wave reader; returns the names it did not take.
  std::vector<std::string> cards(const std::string& text) {
    return testsupport::feed_card_lines(m.run.card_unit, text, [&](const std::string& name) {
      return wave_const_cards(m.waves, m.run.card_unit, m.diag, name);
    });
  }
};

using Field = CellField<real> WaveRecord::*;

// Every real field of the record with its initial value.
struct FieldInit {
  const char* name;
  Field field;
  real init;
};
const FieldInit kFields[] = {
    {"Whgt", &WaveRecord::Whgt, 0},           {"Wper", &WaveRecord::Wper, 1},
    {"wunitx", &WaveRecord::wunitx, 0},       {"wunity", &WaveRecord::wunity, 0},
    {"Wang", &WaveRecord::Wang, 0},           {"wavestrx", &WaveRecord::wavestrx, 0},
    {"wavestry", &WaveRecord::wavestry, 0},   {"wavediss", &WaveRecord::wavediss, 0},
    {"wbrkind", &WaveRecord::wbrkind, 0},     {"Wlen", &WaveRecord::Wlen, 1},
    {"Worb", &WaveRecord::Worb, 0},           {"Worbrep", &WaveRecord::Worbrep, 0},
    {"Whgt_prev", &WaveRecord::Whgt_prev, 0}, {"Whgt_next", &WaveRecord::Whgt_next, 0},
    {"Wper_prev", &WaveRecord::Wper_prev, 1}, {"Wper_next", &WaveRecord::Wper_next, 1},
    {"wunitx_prev", &WaveRecord::wunitx_prev, 0},     {"wunitx_next", &WaveRecord::wunitx_next, 0},
    {"wunity_prev", &WaveRecord::wunity_prev, 0},     {"wunity_next", &WaveRecord::wunity_next, 0},
    {"wavestrx_prev", &WaveRecord::wavestrx_prev, 0}, {"wavestrx_next", &WaveRecord::wavestrx_next, 0},
    {"wavestry_prev", &WaveRecord::wavestry_prev, 0}, {"wavestry_next", &WaveRecord::wavestry_next, 0},
    {"wavediss_prev", &WaveRecord::wavediss_prev, 0}, {"wavediss_next", &WaveRecord::wavediss_next, 0},
    {"wbrkind_prev", &WaveRecord::wbrkind_prev, 0},   {"wbrkind_next", &WaveRecord::wbrkind_next, 0},
    {"steer_ucur", &WaveRecord::steer_ucur, 0},       {"steer_vcur", &WaveRecord::steer_vcur, 0},
    {"roller_energy_x2", &WaveRecord::roller_energy_x2, 0},
};

// Wave number of the per-step update for a cell.
real update_k(real theta, real h, real u, real v, real T) {
  real c, cg, sigma, k;
  wave_dispersion_current(theta, h, u, v, kTwoPi / T, c, cg, sigma, k);
  return k;
}

}  // namespace

TEST(WaveRecord, AllocationGivesEveryFieldItsInitialValue) {
  WaveModel w(4, 2);
  GridRecord& g = w.m.grid;
  w.m.hydro.set.hdry = 0.05f;
  // Still-water depths 0.05 (the drying depth itself), 0.06, land and 3 m; ghosts 5 m.
  const real depth[] = {0.05f, 0.06f, -1.0f, 3.0f, 5.0f, 5.0f};
  for (int i = 1; i <= 6; ++i) g.zb[i] = -depth[i - 1];
  steer_alloc_flow_arrays(w.m.waves, w.m.grid, w.m.hydro.set.hdry);
  const WaveRecord& r = w.m.waves;
  for (const FieldInit& f : kFields) {
    SCOPED_TRACE(f.name);
    ASSERT_EQ((r.*f.field).size(), 6);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ((r.*f.field)[i], f.init) << i;
  }
  const real wet_max[] = {0, 1, 0, 1, 0, 0};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(r.steer_wet_max[i], wet_max[i - 1]) << i;
  EXPECT_EQ(r.w2f_index.size1(), 6);
  EXPECT_EQ(r.w2f_index.size2(), 2);
  EXPECT_EQ(r.w2f_weight.size2(), 4);
  EXPECT_EQ(r.w2f_index(6, 2), 0);
  EXPECT_EQ(r.w2f_weight(6, 4), 0.0f);
}

TEST(ConstantWaves, EveryCardNameSetsItsValueAndSwitchesTheWavesOn) {
  struct Case {
    const char* line;
    real height, period, direction;
  };
  const Case cases[] = {
      {"CONSTANT_WAVE_HEIGHT 1.0", 1.0f, 1.5f, 0.0f},
      {"WAVE_HEIGHT_CONSTANT 2.0 m", 2.0f, 1.5f, 0.0f},
      {"SIGNIFICANT_WAVE_HEIGHT_CONSTANT 3.0 ft", 0.9144f, 1.5f, 0.0f},
      {"CONSTANT_WAVE_PERIOD 10", 0.08f, 10.0f, 0.0f},
      {"WAVE_PERIOD_CONSTANT 0.25 min", 0.08f, 15.0f, 0.0f},
      {"PEAK_WAVE_PERIOD_CONSTANT 8 s ! comment", 0.08f, 8.0f, 0.0f},
      {"CONSTANT_WAVE_DIRECTION 45", 0.08f, 1.5f, 45.0f},
      {"WAVE_DIRECTION_CONSTANT 90 deg", 0.08f, 1.5f, 90.0f},
      {"MEAN_WAVE_DIRECTION_CONSTANT 3.1415927 rad", 0.08f, 1.5f, 180.0f},
      // A height of 0 or below is allowed: it means no waves.
      {"CONSTANT_WAVE_HEIGHT 0", 0.0f, 1.5f, 0.0f},
      {"CONSTANT_WAVE_HEIGHT -1", -1.0f, 1.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WaveModel w(1, 0);
    EXPECT_TRUE(w.cards(std::string(c.line) + "\n").empty());
    const WaveRecord& r = w.m.waves;
    EXPECT_TRUE(r.const_waves);
    EXPECT_FLOAT_EQ(r.const_height, c.height);
    EXPECT_FLOAT_EQ(r.const_period, c.period);
    EXPECT_NEAR(r.const_direction, c.direction, 1e-4);
  }
  // Other cards are left to the other readers and change nothing.
  WaveModel w(1, 0);
  const auto left = w.cards("WAVE_HEIGHT 1.0\nCONSTANT_WAVE_HEIGHTS 2\nROLLER_MASS_FLUX ON\n");
  EXPECT_EQ(left, (std::vector<std::string>{"WAVE_HEIGHT", "CONSTANT_WAVE_HEIGHTS", "ROLLER_MASS_FLUX"}));
  EXPECT_FALSE(w.m.waves.const_waves);
  EXPECT_EQ(w.m.waves.const_height, 0.08f);
}

TEST(ConstantWaves, BadValuesStopNamingTheCardLine) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"! waves\nCONSTANT_WAVE_HEIGHT\n",
       {"ERROR: Invalid Card Specification:\nCONSTANT_WAVE_HEIGHT\n  Missing Card Value\n  Card file: test.qlcards, line 2\n"}},
      {"CONSTANT_WAVE_DIRECTION 1 furlong\n", {"furlong"}},
      {"CONSTANT_WAVE_PERIOD 0\n",
       {"ERROR: Invalid value for card: CONSTANT_WAVE_PERIOD\n  The wave period must be positive\n  Value: 0\n",
        "test.qlcards, line 1"}},
      {"\n\nPEAK_WAVE_PERIOD_CONSTANT -3 s\n",
       {"ERROR: Invalid value for card: PEAK_WAVE_PERIOD_CONSTANT\n  The wave period must be positive\n  Value: -3\n",
        "test.qlcards, line 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WaveModel w(1, 0);
    EXPECT_THROW(w.cards(c.text), RunStop);
    const std::string out = w.out.str();
    for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
  }
}

TEST(ConstantWaves, SetUpFillsTheRecordInEveryRunMode) {
  for (int mode : {2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    WaveModel w(3, 2, 10.0f);
    w.m.run.run_mode = static_cast<RunMode>(mode);
    w.m.hydro.set.hdry = 0.05f;
    w.cards("CONSTANT_WAVE_HEIGHT 1.0\nCONSTANT_WAVE_PERIOD 10\nCONSTANT_WAVE_DIRECTION 90 deg\n");
    wave_init(w.m);
    EXPECT_EQ(w.m.run.run_mode, RunMode::constant_waves);
    const WaveRecord& r = w.m.waves;
    for (int i = 1; i <= 5; ++i) {
      EXPECT_EQ(r.Whgt[i], 1.0f);
      EXPECT_EQ(r.Wper[i], 10.0f);
      EXPECT_NEAR(r.wunitx[i], 0.0f, 1e-6);
      EXPECT_FLOAT_EQ(r.wunity[i], 1.0f);
      EXPECT_FLOAT_EQ(r.Wang[i], 1.5707964f);
      for (Field f : {&WaveRecord::wavestrx, &WaveRecord::wavestry, &WaveRecord::wavediss, &WaveRecord::wbrkind,
                      &WaveRecord::roller_energy_x2})
        EXPECT_EQ((r.*f)[i], 0.0f);
      // The waves never change: both wave times hold the values.
      EXPECT_EQ(r.Whgt_prev[i], r.Whgt[i]);
      EXPECT_EQ(r.Wper_next[i], r.Wper[i]);
      EXPECT_EQ(r.wunitx_prev[i], r.wunitx[i]);
      EXPECT_EQ(r.wunity_next[i], r.wunity[i]);
      EXPECT_EQ(r.wbrkind_prev[i], 0.0f);
      EXPECT_EQ(r.wavediss_next[i], 0.0f);
    }
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(r.Wlen[i], 92.374, 92.374e-4);
      EXPECT_NEAR(r.Worb[i], 0.42809, 0.42809e-4);
      EXPECT_NEAR(r.Worbrep[i], wave_orbital_velocity_rep(9.81f, 10, 1, 10), 1e-6);
    }
    // Ghost cells hold the values of a cell without waves.
    for (int i = 4; i <= 5; ++i) {
      EXPECT_EQ(r.Worb[i], 0.0f);
      EXPECT_EQ(r.Worbrep[i], 0.0f);
      EXPECT_EQ(r.Wlen[i], 10.0f);
    }
  }
}

TEST(ConstantWaves, DirectionOfTheFieldsTurnsWithTheGridButTheWaveLengthDoesNot) {
  // A 1 m/s current along x. The fields take the grid angle off the direction; the wave
  // length uses the direction as given, so 0 degrees is a following current.
  WaveModel w(1, 0, 10.0f);
  w.m.grid.grid_angle = 90.0f;
  w.m.hydro.flow.u[1] = 1.0f;
  w.cards("CONSTANT_WAVE_HEIGHT 1.0\nCONSTANT_WAVE_PERIOD 10\n");
  wave_init(w.m);
  const WaveRecord& r = w.m.waves;
  EXPECT_FLOAT_EQ(r.Wang[1], -1.5707964f);
  EXPECT_NEAR(r.wunitx[1], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(r.wunity[1], -1.0f);
  EXPECT_NEAR(r.Wlen[1], kTwoPi / 0.060648, kTwoPi / 0.060648 * 1e-4);
}

TEST(ConstantWaves, NoWavesWithoutAPositiveHeightAndNothingWithoutTheCards) {
  for (const char* card : {"CONSTANT_WAVE_HEIGHT 0\n", "CONSTANT_WAVE_HEIGHT -0.5\n"}) {
    SCOPED_TRACE(card);
    WaveModel w(2, 1);
    w.cards(card);
    wave_init(w.m);
    const WaveRecord& r = w.m.waves;
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(r.Worb[i], 0.0f);
      EXPECT_EQ(r.Worbrep[i], 0.0f);
      EXPECT_EQ(r.Wlen[i], 10.0f);
      EXPECT_EQ(r.Whgt[i], w.m.waves.const_height);
    }
  }
  // Without constant waves the start-up leaves the run mode and creates nothing.
  WaveModel w(2, 1);
  w.m.run.run_mode = RunMode::flow_alone;
  wave_init(w.m);
  EXPECT_EQ(w.m.run.run_mode, RunMode::flow_alone);
  EXPECT_TRUE(w.m.waves.Whgt.empty());
}

TEST(ConstantWaves, SummaryListsTheThreeValues) {
  WaveModel w(1, 0);
  wave_const_print(w.m.waves, w.m.diag);
  EXPECT_EQ(w.out.str(), "");
  w.cards("CONSTANT_WAVE_HEIGHT 1.25\nCONSTANT_WAVE_DIRECTION 30 deg\n");
  wave_const_print(w.m.waves, w.m.diag);
  EXPECT_EQ(w.out.str(),
            "Constant Waves:\n"
            "  Significant wave height:   1.25000000 m\n"
            "  Peak wave period:          1.50000000 s\n"
            "  Mean wave direction:       30.0000000 deg\n");
}

TEST(WaveForcingUpdate, HeightCappedAndMaskedBeforeTheOrbitalVelocities) {
  // Cell 1 wet, 1 m deep, 1.2 m waves; cell 2 dry; cell 3 a ghost.
  WaveModel w(2, 1, 1.0f);
  steer_alloc_flow_arrays(w.m.waves, w.m.grid, w.m.hydro.set.hdry);
  WaveRecord& r = w.m.waves;
  FlowState& f = w.m.hydro.flow;
  f.iwet[2] = 0;
  f.h[2] = 0.05f;
  f.u[1] = 0.3f;
  f.v[1] = -0.2f;
  for (int i = 1; i <= 3; ++i) {
    r.Whgt[i] = 1.2f;
    r.Wper[i] = 6.0f;
    r.Wang[i] = 0.3f;
    r.wavestrx[i] = 0.5f;
    r.wavestry[i] = -0.5f;
  }
  wave_forcing_update(w.m.waves, w.m.grid, w.m.hydro, w.m.sed.sedtrans);
  EXPECT_FLOAT_EQ(r.Whgt[1], 0.88f);
  EXPECT_EQ(r.wavestrx[1], 0.5f);
  const real k1 = update_k(0.3f, 1.0f, 0.3f, -0.2f, 6.0f);
  EXPECT_FLOAT_EQ(r.Wlen[1], kTwoPi / k1);
  EXPECT_FLOAT_EQ(r.Worb[1], wave_orbital_velocity(1.0f, 0.88f, 6.0f, kTwoPi / k1));
  EXPECT_FLOAT_EQ(r.Worbrep[1], wave_orbital_velocity_rep(9.81f, 1.0f, 0.88f, 6.0f));
  // The dry cell loses its waves and forcing but gets a wave length of its depth.
  EXPECT_EQ(r.Whgt[2], 0.0f);
  EXPECT_EQ(r.wavestrx[2], 0.0f);
  EXPECT_EQ(r.wavestry[2], 0.0f);
  EXPECT_EQ(r.Worb[2], 0.0f);
  EXPECT_EQ(r.Worbrep[2], 0.0f);
  EXPECT_FLOAT_EQ(r.Wlen[2], kTwoPi / update_k(0.3f, 0.05f, 0, 0, 6.0f));
  // Ghost cells are not touched; the wave flux is off, so us and vs neither.
  EXPECT_EQ(r.Whgt[3], 1.2f);
  EXPECT_EQ(r.Wlen[3], 1.0f);
  EXPECT_EQ(f.us[1], 0.0f);
  EXPECT_EQ(f.vs[1], 0.0f);
}

TEST(WaveForcingUpdate, WaveMassFluxVelocityWithAndWithoutTheRoller) {
  struct Case {
    const char* what;
    bool roller, roller_flux;
  };
  for (const Case c : {Case{"waves only", false, false}, Case{"roller without its mass flux", true, false},
                       Case{"roller mass flux", false, true}, Case{"roller with its mass flux", true, true}}) {
    SCOPED_TRACE(c.what);
    // Cell 1 wet: 1 m waves of 10 s on 2 m, travelling at 30 degrees; cell 2 dry.
    WaveModel w(2, 0, 2.0f);
    steer_alloc_flow_arrays(w.m.waves, w.m.grid, w.m.hydro.set.hdry);
    w.m.hydro.set.wave_flux_on = true;
    w.m.waves.roller_on = c.roller;
    w.m.waves.roller_flux_on = c.roller_flux;
    WaveRecord& r = w.m.waves;
    FlowState& f = w.m.hydro.flow;
    f.iwet[2] = 0;
    for (int i = 1; i <= 2; ++i) {
      r.Whgt[i] = 1.0f;
      r.Wper[i] = 10.0f;
      r.Wang[i] = 0.5235988f;
      r.wunitx[i] = std::cos(0.5235988f);
      r.wunity[i] = std::sin(0.5235988f);
      r.roller_energy_x2[i] = 205.0f;
      f.us[i] = f.vs[i] = 7.0f;
    }
    wave_forcing_update(w.m.waves, w.m.grid, w.m.hydro, w.m.sed.sedtrans);
    const bool with_roller = c.roller && c.roller_flux;
    const double E = 0.0625 * 9.81 + (with_roller ? 205.0 / 1025.0 : 0.0);
    const double q = E / 2.0 / (r.Wlen[1] / 10.0);
    EXPECT_NEAR(f.us[1], std::cos(0.5235988) * q, 1e-6);
    EXPECT_NEAR(f.vs[1], std::sin(0.5235988) * q, 1e-6);
    EXPECT_EQ(f.us[2], 0.0f);
    EXPECT_EQ(f.vs[2], 0.0f);
    // The roller energy of the dry cell is cleared only when it enters the mass flux.
    EXPECT_EQ(r.roller_energy_x2[2], with_roller ? 0.0f : 205.0f);
    EXPECT_EQ(r.roller_energy_x2[1], 205.0f);
  }
}

TEST(WaveForcingUpdate, WetHistoryFollowsTheWetFlagOnlyWithSedimentTransport) {
  for (bool sed : {false, true}) {
    SCOPED_TRACE(sed);
    WaveModel w(3, 1, 3.0f);
    steer_alloc_flow_arrays(w.m.waves, w.m.grid, w.m.hydro.set.hdry);
    WaveRecord& r = w.m.waves;
    FlowState& f = w.m.hydro.flow;
    w.m.sed.sedtrans = sed;
    r.steer_wet_max[1] = 0.0f;  // wet now
    r.steer_wet_max[2] = 1.0f;  // dry now: keeps its history
    r.steer_wet_max[3] = 0.0f;  // dry now
    f.iwet[2] = f.iwet[3] = 0;
    wave_forcing_update(w.m.waves, w.m.grid, w.m.hydro, w.m.sed.sedtrans);
    EXPECT_EQ(r.steer_wet_max[1], sed ? 1.0f : 0.0f);
    EXPECT_EQ(r.steer_wet_max[2], 1.0f);
    EXPECT_EQ(r.steer_wet_max[3], 0.0f);
    EXPECT_EQ(r.steer_wet_max[4], 0.0f);  // ghost
  }
}

TEST(WaveForcingUpdate, NothingToAdaptBeforeTheRecordExists) {
  WaveModel w(2, 1);
  w.m.hydro.set.wave_flux_on = true;
  w.m.hydro.flow.us[1] = 3.0f;
  wave_forcing_update(w.m.waves, w.m.grid, w.m.hydro, w.m.sed.sedtrans);
  EXPECT_TRUE(w.m.waves.Whgt.empty());
  EXPECT_EQ(w.m.hydro.flow.us[1], 3.0f);
}
