// The per-step part of the steering step on a small model built in memory: the test for a
// cycle, the time interpolation, the direction floor, the ramp and the floors.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "records/model.h"
#include "steering/coupling.h"
#include "waves/waves.h"
#include "console_model.h"

namespace qel {
namespace {

// Two active cells and a ghost; waves from (1, 0) at 0 s to the next fields at 100 s.
struct Step : testsupport::ConsoleModel {
  int wave_runs = 0;
  Step(int mode = 3) : ConsoleModel("\n") {
    m.grid.ncells = 2;
    m.grid.ncells_total = 3;
    m.grid.zb.assign(3, -5.0f);
    m.hydro.flow.iwet.assign(3, 1);
    steer_alloc_flow_arrays(m.waves, m.grid, m.hydro.set.hdry);
    m.run.run_mode = static_cast<RunMode>(mode);
    m.steer.steer_on = true;
    m.steer.wave_time_prev = 0.0f;
    m.steer.wave_time_next = 100.0f;
    m.steer.wave_run = [this](Model&) { ++wave_runs; };
    m.hydro.time.ramp_factor = 1.0f;
    WaveRecord& w = m.waves;
    for (int ic = 1; ic <= 3; ++ic) {
      w.Whgt_prev[ic] = 1.0f, w.Whgt_next[ic] = 3.0f;
      w.Wper_prev[ic] = 0.5f, w.Wper_next[ic] = 0.5f;
      w.wunitx_prev[ic] = 1.0f, w.wunitx_next[ic] = -1.0f;
      w.wavestrx_prev[ic] = 2.0f, w.wavestrx_next[ic] = 6.0f;
      w.wavestry_prev[ic] = -2.0f, w.wavestry_next[ic] = -2.0f;
      w.wavediss_prev[ic] = 10.0f, w.wavediss_next[ic] = 30.0f;
      w.wbrkind_prev[ic] = 0.0f, w.wbrkind_next[ic] = 1.0f;
    }
  }
  void at(real time) {
    m.hydro.time.time = time;
    steer_step(m);
  }
};

TEST(SteerStep, HalfwayGivesMeansAndOppositeDirectionsFallToTheFloor) {
  Step s;
  s.at(50.0f);
  EXPECT_EQ(s.wave_runs, 0);
  const WaveRecord& w = s.m.waves;
  for (int ic = 1; ic <= 3; ++ic) {
    EXPECT_FLOAT_EQ(w.Whgt[ic], 2.0f);
    EXPECT_FLOAT_EQ(w.wavestrx[ic], 4.0f);
    EXPECT_FLOAT_EQ(w.wavediss[ic], 20.0f);
    EXPECT_FLOAT_EQ(w.wbrkind[ic], 0.5f);
    EXPECT_EQ(w.wunitx[ic], 0.0f);
    EXPECT_EQ(w.wunity[ic], 0.0f);
    EXPECT_EQ(w.Wang[ic], 0.0f);
  }
  // The period floor is for active cells only.
  EXPECT_EQ(w.Wper[1], 1.0f);
  EXPECT_EQ(w.Wper[2], 1.0f);
  EXPECT_EQ(w.Wper[3], 0.5f);
}

TEST(SteerStep, RampAndInterpolationOff) {
  Step s;
  s.m.hydro.time.ramp_factor = 0.25f;
  s.at(25.0f);
  const WaveRecord& w = s.m.waves;
  // f = 0.25: height 1.5, forcing 3, both ramped on the active cells only.
  EXPECT_FLOAT_EQ(w.Whgt[1], 0.75f);
  EXPECT_FLOAT_EQ(w.wavestrx[2], 0.75f);
  EXPECT_FLOAT_EQ(w.wavestry[2], -0.5f);
  EXPECT_FLOAT_EQ(w.Whgt[3], 1.5f);
  EXPECT_FLOAT_EQ(w.wavediss[1], 15.0f);  // the dissipation is not ramped here
  s.m.hydro.time.ramp_factor = 1e-11f;
  s.at(25.0f);
  EXPECT_EQ(w.Whgt[1], 0.0f);

  Step off;
  off.m.steer.steer_time_interp = false;
  off.at(99.0f);
  EXPECT_EQ(off.m.waves.Whgt[1], 1.0f);
  EXPECT_EQ(off.m.waves.wunitx[1], 1.0f);
}

TEST(SteerStep, NoCycleAtTheWaveTimeItselfAndNothingInModeFive) {
  Step s;
  s.at(100.0f);  // strict test: not yet
  EXPECT_EQ(s.wave_runs, 0);
  EXPECT_EQ(s.m.steer.steer_count, 0);
  EXPECT_EQ(s.m.waves.Whgt[1], 3.0f);  // at the next time: the next values

  Step c(5);
  c.m.waves.Whgt[1] = 9.0f;
  c.at(500.0f);
  EXPECT_EQ(c.m.waves.Whgt[1], 9.0f);
  EXPECT_EQ(c.m.steer.steer_count, 0);
}

TEST(SteerStep, RollerEnergyReachesTheCellsWithTheMassFluxInModeThreeOnly) {
  for (int mode : {3, 4}) {
    for (bool flux : {false, true}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + (flux ? ", wave flux" : ""));
      Step s(mode);
      WaveRecord& w = s.m.waves;
      w.roller_on = true;
      s.m.hydro.set.wave_flux_on = flux;
      w.roller_energy.assign(2, 2, 8.0f);
      for (int ic = 1; ic <= 3; ++ic) w.w2f_index(ic, 1) = w.w2f_index(ic, 2) = 1, w.w2f_weight(ic, 1) = 1.0f;
      s.m.hydro.time.ramp_factor = 0.25f;
      s.at(50.0f);
      const bool on = mode == 3 && flux;
      EXPECT_EQ(w.roller_energy_x2[1], on ? 2.0f : 0.0f);
      EXPECT_EQ(w.roller_energy_x2[2], on ? 2.0f : 0.0f);
      EXPECT_EQ(w.roller_energy_x2[3], on ? 8.0f : 0.0f);  // ghost cells are not ramped
    }
  }
}

}  // namespace
}  // namespace qel
