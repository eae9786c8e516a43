// Whole flow runs with constant waves: a closed basin with four depth zones, read from a
// card file through the program's start-up, time loop and card checks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "steering/steering.h"
#include "test_temp_dir.h"
#include "wavemodel/propagation/dispersion.h"

using namespace qel;

namespace {

// Runs the whole flow program on a small closed basin with constant waves and checks the wave
// fields, the water level and the console text. Two tests go through a run object that writes the
// grid and card files to a temporary directory, hooks into the list of flow steps to watch the
// run, and leaves the model filled for the checks. The third test uses the same object for its
// files and console but calls the program's main function, as it is after the exit status.
constexpr real kTwoPi = 6.2831855f;

// 8 x 2 cells of 100 m; columns in pairs 10, 2, 50 and 1 m deep.
const char* const kBasinGrid =
    "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\n"
    "GRID_NUMBER_CELLS_X 8\nGRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X 100.0 m\nGRID_RESOLUTION_Y 100.0 m\n"
    "GRID_DEPTHS_BEGIN\n10\n10\n2\n2\n50\n50\n1\n1\n10\n10\n2\n2\n50\n50\n1\n1\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";

// One hour in steps of 36 s is 3600 / 36 = 100 steps, the count that the tests expect in ntime.
// Changing either card changes that number.
const char* const kWaveCards =
    "GRID_FILE basin.cart\n"
    "HYDRO_TIMESTEP 36 s\n"
    "DURATION_RUN 1 hrs\n"
    "CONSTANT_WAVE_HEIGHT 1.0\n"
    "CONSTANT_WAVE_PERIOD 10\n"
    "CONSTANT_WAVE_DIRECTION 0 deg\n";

// Linear theory (g = 9.81) for 1 m waves of 10 s, by still-water depth.
struct Zone {
  real depth;
  double wlen, worb;
};
// The depths must match those in kBasinGrid, since cells find their row by depth. The velocities
// hold for a height of 1 m, so a capped wave no longer fits its row.
const Zone kZones[] = {{10, 92.374, 0.42809}, {2, 43.700, 1.07758}, {50, 151.298, 0.08004}, {1, 31.111, 1.20511}};

// Reports an unknown depth as a failure but still returns a row, so the caller's loop goes on. The
// tolerance of 1 mm absorbs rounding in the bed level.
const Zone& zone_of(real depth) {
  for (const Zone& z : kZones)
    if (std::fabs(depth - z.depth) < 1e-3) return z;
  ADD_FAILURE() << "no zone of depth " << depth;
  return kZones[0];
}

// One run with its own directory, model and console streams. The hooks set in run() capture this
// object, so it has to stay in place until flow_run returns.
struct WaveRun {
  testsupport::TestTempDir dir;
  Model m;
  std::ostringstream out;
  std::istringstream in{"\n"};
  WaveRecord after_start;  // the wave fields right after the wave start-up
  RunMode run_mode_after_start{};
  real eta_max = 0.0f;     // largest |level| of the wet cells over the steps
  int steps = 0;

  WaveRun() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    // The stream is a temporary that closes at the end of the statement, so the grid is fully on
    // disk before the program opens it.
    std::ofstream(dir.path() / "basin.cart") << kBasinGrid;
  }

  // The cards must end with a newline, or END_PARAMETERS would be joined to the last card. The
  // file lies next to basin.cart, which the cards name without a directory.
  std::string card_file(const std::string& cards) {
    const std::string file = (dir.path() / "basin.qlcards").string();
    std::ofstream(file) << cards << "END_PARAMETERS\n";
    return file;
  }

  // The program's start on the card file, then the flow run with a look at the wave
  // fields after the start-up and at the level after every step; the flow fields are kept.
  void run(const std::string& cards) {
    m.run.model_version = VersionRecord{};
    // Defaults go in before the card file is handed over, so that they cannot overwrite a value
    // set by a card.
    steer_default(m.steer, m.run);
    get_run_files(m, {card_file(cards)});
    print_banner(m);
    FlowSteps s = flow_steps_default();
    // Puts the look directly behind the step named wave_init. If no step has that name nothing is
    // inserted, and after_start keeps its initial state.
    for (auto it = s.initial_state.begin(); it != s.initial_state.end(); ++it)
      if (it->name == "wave_init") {
        s.initial_state.insert(it + 1, NamedOp{"look", [this](Model& mm) {
                                                  // A copy is taken because the time loop may change
                                                  // the waves later, as it does with steering on.
                                                  after_start = mm.waves;
                                                  run_mode_after_start = mm.run.run_mode;
                                                }, {}});
        // The insertion may invalidate the iterator, so the loop has to end here.
        break;
      }
    // The original operation is copied first and then captured by value. The replacement can then
    // call it without calling itself.
    const ModelOp out_write = s.out_write;
    s.out_write = [this, out_write](Model& mm) {
      if (out_write) out_write(mm);
      const FlowState& f = mm.hydro.flow;
      // Cells count from 1, and those above ncells are ghost cells, which are left out of the
      // maximum.
      for (int i = 1; i <= mm.grid.ncells; ++i)
        if (f.iwet[i] == 1) eta_max = std::max(eta_max, std::fabs(f.p[i] * mm.hydro.set.gravinv));
      ++steps;
    };
    // The tests read h, u and v after the run, so the step that would release them is taken out.
    s.hydro_dealloc = nullptr;
    flow_run(m, s);
  }
};

}  // namespace


TEST(ConstantWaveRun, FourZonesMatchLinearTheoryAndTheWaterStaysFlat) {
  // The second pass adds a card that switches steering on, and the same results are expected with
  // it.
  for (const char* extra : {"", "WAVE_SIM_FILE waves.sim\n"}) {
    SCOPED_TRACE(extra);
    WaveRun r;
    r.run(std::string(kWaveCards) + extra);
    const GridRecord& g = r.m.grid;
    ASSERT_EQ(g.ncells, 16);
    EXPECT_EQ(r.run_mode_after_start, RunMode::constant_waves);
    EXPECT_EQ(r.m.run.run_mode, RunMode::constant_waves);
    EXPECT_EQ(r.m.steer.steer_on, std::string(extra).size() > 0);
    const WaveRecord& w = r.after_start;
    for (int i = 1; i <= g.ncells; ++i) {
      SCOPED_TRACE(i);
      const Zone& z = zone_of(-g.zb[i]);
      // The tolerance is relative: for the 10 m zone it is 92.374 * 1e-4, about 0.009 m.
      EXPECT_NEAR(w.Wlen[i], z.wlen, z.wlen * 1e-4);
      EXPECT_NEAR(w.Worb[i], z.worb, z.worb * 1e-4);
    }
    // This loop includes the ghost cells. The one above stops at ncells because wave length and
    // orbital velocity depend on a cell's own depth.
    for (int i = 1; i <= g.ncells_total; ++i) {
      EXPECT_EQ(w.Whgt[i], 1.0f);
      EXPECT_EQ(w.Wper[i], 10.0f);
      // GRID_ANGLE 0 is held as a grid angle of 360 degrees: the direction is 0 - 2 pi.
      EXPECT_FLOAT_EQ(w.Wang[i], -kTwoPi);
      EXPECT_FLOAT_EQ(w.wunitx[i], 1.0f);
      // The sine of 2 pi rounded to single precision is about 1.7e-7 in size, so an exact zero
      // cannot be asked for.
      EXPECT_NEAR(w.wunity[i], 0.0f, 1e-6);
      for (const CellField<real>* f : {&w.wavestrx, &w.wavestry, &w.wavediss, &w.wbrkind}) EXPECT_EQ((*f)[i], 0.0f);
      for (const auto& [v, p, n] :
           {std::tuple{&w.Whgt, &w.Whgt_prev, &w.Whgt_next}, std::tuple{&w.Wper, &w.Wper_prev, &w.Wper_next},
            std::tuple{&w.wunitx, &w.wunitx_prev, &w.wunitx_next}, std::tuple{&w.wunity, &w.wunity_prev, &w.wunity_next},
            std::tuple{&w.wavestrx, &w.wavestrx_prev, &w.wavestrx_next},
            std::tuple{&w.wavestry, &w.wavestry_prev, &w.wavestry_next},
            std::tuple{&w.wavediss, &w.wavediss_prev, &w.wavediss_next},
            std::tuple{&w.wbrkind, &w.wbrkind_prev, &w.wbrkind_next}}) {
        EXPECT_EQ((*p)[i], (*v)[i]);
        EXPECT_EQ((*n)[i], (*v)[i]);
      }
    }
    // Constant waves carry no forcing.
    EXPECT_EQ(r.m.hydro.time.ntime, 100);
    // This counts calls of the output hook, which may exceed the number of time steps.
    EXPECT_GE(r.steps, 100);
    EXPECT_LT(r.eta_max, 1e-6f);
    EXPECT_NE(r.out.str().find("  END OF SIMULATION"), std::string::npos);
  }
}

TEST(ConstantWaveRun, SteeringOnAdaptsTheWavesToTheDepthEveryStep) {
  WaveRun r;
  r.run(std::string(kWaveCards) + "STEERING_INTERVAL 1\n");
  EXPECT_TRUE(r.m.steer.steer_on);
  EXPECT_EQ(r.m.run.run_mode, RunMode::constant_waves);
  EXPECT_EQ(r.m.hydro.time.ntime, 100);
    EXPECT_GE(r.steps, 100);
  EXPECT_LT(r.eta_max, 1e-6f);
  const GridRecord& g = r.m.grid;
  const WaveRecord& w = r.m.waves;
  const FlowState& f = r.m.hydro.flow;
  for (int i = 1; i <= g.ncells; ++i) {
    SCOPED_TRACE(i);
    const real h = f.h[i];
    // In water that stays flat the depth remains the still-water depth, so the zones can still be
    // told apart by bed level.
    EXPECT_NEAR(h, -g.zb[i], 1e-5);
    // Capped at 0.88 h in the 1 m zone only.
    EXPECT_FLOAT_EQ(w.Whgt[i], h < 1.5f ? 0.88f * h : 1.0f);
    real c, cg, sigma, k;
    // The expected wave length uses the depth and current left by the last step, which is what the
    // per-step update works from.
    wave_dispersion_current(0.0f, h, f.u[i], f.v[i], kTwoPi / 10, c, cg, sigma, k);
    EXPECT_FLOAT_EQ(w.Wlen[i], kTwoPi / k);
    EXPECT_NEAR(w.Wlen[i], zone_of(-g.zb[i]).wlen, 0.01 * zone_of(-g.zb[i]).wlen);
    // The table cannot serve here for every zone: in the 1 m zone the height is cut to 0.88 m,
    // which lowers the velocity below the listed 1.20511.
    EXPECT_GT(w.Worb[i], 0.0f);
    EXPECT_GT(w.Worbrep[i], 0.0f);
  }
}

TEST(ConstantWaveRun, BadCardsStopTheProgramWithStatusOne) {
  struct Case {
    const char* card;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"CONSTANT_WAVE_HEIGHT\n", {"ERROR: Invalid Card Specification:\nCONSTANT_WAVE_HEIGHT\n  Missing Card Value\n", "basin.qlcards, line 4"}},
      {"CONSTANT_WAVE_PERIOD 10 fortnights\n", {"fortnights"}},
      {"CONSTANT_WAVE_PERIOD 0\n",
       {"Invalid value for card: CONSTANT_WAVE_PERIOD", "  The wave period must be positive", "  Value: 0",
        "basin.qlcards, line 4"}},
      {"CONSTANT_WAVE_PERIOD -5 s\n", {"Invalid value for card: CONSTANT_WAVE_PERIOD", "  Value: -5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    WaveRun r;
    const std::string file =
        r.card_file(std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 6000 s\n") + c.card);
    const char* argv[] = {"qel", file.c_str()};
    EXPECT_EQ(qel_main(r.m, 2, argv), 1);
    const std::string out = r.out.str();
    for (const std::string& e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << out;
    // The program has to stop before the simulation is announced, not during it.
    EXPECT_EQ(out.find("START OF SIMULATION"), std::string::npos);
  }
}
