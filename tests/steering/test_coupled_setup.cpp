// Coupled start-up against a fake wave model: a card file naming a wave simulation file is
// read through the flow start-up; in place of the wave start-up the fake runs once, the
// steering sets up the wave grid, the coefficient files and the roller, and the first
// flow-to-wave transfer hands the flow to the fake.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "steering/coupling.h"
#include "steering/steering.h"
#include "test_temp_dir.h"
#include "waves/waves.h"
#include "cart_grid_text.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

/// The fake wave model: a grid of ni x nj cells of dx x dy m at (x0, y0), 7 m deep; every
/// call records the inputs it receives and returns waves of height 1 m.
struct FakeWaveModel {
  int ni = 6, nj = 3;
  real dx = 40.0f, dy = 30.0f, x0 = 0.0f, y0 = 0.0f;
  int calls = 0;
  std::vector<Array2<real>> depth, eta, ucur, vcur;  // as received, (i, j) of the grid

  void operator()(Model& m) {
    WaveModelRecord& w = m.wavemodel;
    if (calls++ == 0) {
      const int n = std::max(ni, nj) + 2;  // the model's own allocation is larger
      w.wm_ni = ni, w.wm_nj = nj, w.wm_x0 = x0, w.wm_y0 = y0, w.wm_azimuth = 0.0f;
      w.wm_dx.assign(n, dx), w.wm_dy.assign(n, dy);
      for (Array2<real>* a : {&w.wm_depth, &w.wm_eta, &w.wm_ucur, &w.wm_vcur, &w.wm_height, &w.wm_period,
                              &w.wm_dir, &w.wm_dissip, &w.wm_forcex, &w.wm_forcey})
        a->assign(n, n, 0.0f);
      w.wm_ibr.assign(n, n, 0);
      for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j) w.wm_depth(i, j) = 7.0f;
    }
    auto take = [&](const Array2<real>& a) {
      Array2<real> c(ni, nj, 0.0f);
      for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j) c(i, j) = a(i, j);
      return c;
    };
    depth.push_back(take(w.wm_depth));
    eta.push_back(take(w.wm_eta));
    ucur.push_back(take(w.wm_ucur));
    vcur.push_back(take(w.wm_vcur));
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) w.wm_height(i, j) = 1.0f, w.wm_period(i, j) = 8.0f;
    w.imod = WaveFrameTurn::none;
    w.wm_spec_index = 2024010100 + calls;
  }
};

// 8 x 4 cells of 25 m, 5 m deep.
std::string basin_grid() { return testsupport::cart_grid_text(8, 4, 25.0, 5.0); }

struct CoupledStart {
  testsupport::TestTempDir dir;
  std::unique_ptr<Model> mp;
  std::ostringstream out;
  std::istringstream in{"\n\n\n"};
  FakeWaveModel fake;
  int status = 0;
  std::function<void(Model&)> before_coefs;  // a change made after the grid exists

  CoupledStart() {
    fs::create_directories(dir.path() / "wave");
    std::ofstream(dir.path() / "basin.cart") << basin_grid();
  }
  std::string card_path() const { return (dir.path() / "basin.qlcards").string(); }
  fs::path f2w_file() const { return dir.path() / "Intpcoef_flwav.bin"; }
  fs::path w2f_file() const { return dir.path() / "wave" / "Intpcoef_wavfl.bin"; }

  /// The start-up on `cards` up to the wave start-up, the coupled set-up with the fake and
  /// the first transfer; 0 or the status of the stop.
  int run(const std::string& cards) {
    std::ofstream(card_path()) << "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 1 hrs\n"
                               << "WAVE_SIM_FILE " << (dir.path() / "wave" / "bay.sim").string() << "\n"
                               << cards << "END_PARAMETERS\n";
    mp = std::make_unique<Model>();
    Model& m = *mp;
    out.str("");
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    fake.calls = 0;
    fake.depth.clear(), fake.eta.clear(), fake.ucur.clear(), fake.vcur.clear();
    try {
      m.run.model_version = VersionRecord{};
      steer_default(m.steer, m.run);
      get_run_files(m, {card_path()});
      FlowSteps s = flow_steps_default();
      for (NamedOp& op : s.initial_state)
        if (op.name == "wave_init")
          op.op = [this](Model& mm) {
            mm.steer.wave_run = std::ref(fake);
            ++mm.steer.steer_count;
            steer_wave_model_run(mm);
            if (before_coefs) before_coefs(mm);
            steer_init_interp(mm);
            steer_coef_flow2wave(mm);
            steer_coef_wave2flow(mm);
            roller_init(mm.waves, mm.steer, mm.diag);
            steer_free_wave_arrays(mm);
          };
      flow_init(m, s);
      m.steer.steer_tide_flow = steer_tide_level(m.diag, m.bnd, m.hydro.time, m.hydro.time.time);
      m.steer.steer_tide_wave = m.steer.steer_tide_flow;
      steer_flow2wave(m);
      steer_wave_model_run(m);
      status = 0;
    } catch (const RunStop& e) {
      status = e.status;
    }
    return status;
  }
  int count(const std::string& what) const {
    int n = 0;
    const std::string s = out.str();
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
  }
};

TEST(CoupledStart, FilesWrittenThenReusedThenRebuiltWhenAGridMoves) {
  CoupledStart c;
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_TRUE(fs::exists(c.f2w_file()));
  EXPECT_TRUE(fs::exists(c.w2f_file()));
  EXPECT_FALSE(fs::exists(c.dir.path() / "wave" / "Intpcoef_flwav.bin"));
  EXPECT_FALSE(fs::exists(c.dir.path() / "Intpcoef_wavfl.bin"));
  // Default distances: twice the side of the 25 m cells, twice the widest wave cell (40 m).
  EXPECT_NEAR(c.mp->steer.flow_extrap_dist, 50.0f, 1e-4);
  EXPECT_NEAR(c.mp->steer.wave_extrap_dist, 80.0f, 1e-4);
  EXPECT_NE(c.out.str().find("\nCalculating flow-to-wave interpolation coefficients\n"
                             "   Extrapolation distance: 50.0000000 m\n"),
            std::string::npos)
      << c.out.str();
  EXPECT_NE(c.out.str().find("\nCalculating wave-to-flow interpolation coefficients\n"
                             "   Extrapolation distance: 80.0000000 m\n"),
            std::string::npos);
  EXPECT_EQ(c.count("\nSaving flow-to-wave interpolation coefficients\n\n"), 1);
  EXPECT_EQ(c.count("\nSaving wave-to-flow interpolation coefficients\n\n"), 1);
  EXPECT_EQ(c.count("Reading flow-to-wave") + c.count("Reading wave-to-flow"), 0);
  const Array2<int> index = c.mp->waves.w2f_index;
  const Array2<real> weight = c.mp->waves.w2f_weight;
  const FlowToWaveCoefs f2w = c.mp->steer.f2w;

  // The same run again reads both files and builds nothing; the coefficients are the same.
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("\nReading flow-to-wave interpolation coefficients\n\n"), 1);
  EXPECT_EQ(c.count("\nReading wave-to-flow interpolation coefficients\n\n"), 1);
  EXPECT_EQ(c.count("Calculating"), 0);
  EXPECT_EQ(c.count("Saving"), 0);
  EXPECT_EQ(c.count("Percent complete"), 0);
  const Model& m = *c.mp;
  for (int k = 1; k <= m.grid.ncells_total; ++k) {
    EXPECT_EQ(m.waves.w2f_index(k, 1), index(k, 1));
    EXPECT_EQ(m.waves.w2f_index(k, 2), index(k, 2));
    for (int q = 1; q <= 4; ++q) EXPECT_EQ(m.waves.w2f_weight(k, q), weight(k, q));
  }
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 3; ++j) {
      ASSERT_EQ(m.steer.f2w.count(i, j), f2w.count(i, j));
      for (int s = 1; s <= std::max(f2w.count(i, j), 1); ++s) {
        EXPECT_EQ(m.steer.f2w.cell(i, j, s), f2w.cell(i, j, s));
        EXPECT_EQ(m.steer.f2w.weight(i, j, s), f2w.weight(i, j, s));
      }
    }

  // The wave grid moved by one cell width, its size unchanged: both rebuilt.
  c.fake.x0 = 40.0f;
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("Calculating"), 2);
  EXPECT_EQ(c.count("Saving"), 2);
  ASSERT_EQ(c.run(""), 0);
  EXPECT_EQ(c.count("Calculating"), 0);

  // One flow cell centre moved, counts and modification number unchanged: both rebuilt.
  c.before_coefs = [](Model& mm) { mm.grid.x[5] += 1.0f; };
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("Calculating"), 2);

  // A distance card changed by 0.0005 m keeps the flow-to-wave file and rebuilds the other.
  c.before_coefs = nullptr;
  ASSERT_EQ(c.run("FLOW_EXTRAPOLATION_DISTANCE 50.0005\nWAVE_EXTRAPOLATION_DISTANCE 80\n"), 0);
  ASSERT_EQ(c.run("FLOW_EXTRAPOLATION_DISTANCE 50.0\nWAVE_EXTRAPOLATION_DISTANCE 80.0005\n"), 0);
  EXPECT_EQ(c.count("Reading flow-to-wave"), 1);
  EXPECT_EQ(c.count("Calculating wave-to-flow"), 1);
}

TEST(CoupledStart, TheFakeReceivesTheFlowOnItsGrid) {
  CoupledStart c;
  ASSERT_EQ(c.run("FLOW_TO_WAVE_WATER_LEVEL LAST\nWAVE_BED_ELEVATION last\nWAVE_CURRENT_VELOCITY ON\n"), 0)
      << c.out.str();
  ASSERT_EQ(c.fake.calls, 2);
  const Model& m = *c.mp;
  // First call: the wave model's own depth. Second: bed method 1 gives the flow depth of 5 m
  // on every wave cell inside the flow grid (x < 200 m, y < 100 m); cells beyond keep 7 m
  // or pass from 5 to 7 m; a cold start has no level and no current.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 3; ++j) {
      SCOPED_TRACE("wave cell " + std::to_string(i) + "," + std::to_string(j));
      EXPECT_EQ(c.fake.depth[0](i, j), 7.0f);
      const real xc = 40.0f * i - 20.0f;
      if (xc < 200.0f)
        EXPECT_NEAR(c.fake.depth[1](i, j), 5.0f, 1e-4);
      else
        EXPECT_TRUE(c.fake.depth[1](i, j) >= 5.0f - 1e-4 && c.fake.depth[1](i, j) <= 7.0f + 1e-4);
      EXPECT_EQ(c.fake.depth[1](i, j), m.steer.wg_dep(i, j));
      EXPECT_EQ(c.fake.eta[1](i, j), 0.0f);
      EXPECT_EQ(c.fake.ucur[1](i, j), 0.0f);
      EXPECT_EQ(c.fake.vcur[1](i, j), 0.0f);
    }
  // Spacings of the 40 m x 30 m wave grid, and its centres were freed.
  EXPECT_EQ(m.steer.wg_dxc.size(), 6);
  EXPECT_FLOAT_EQ(m.steer.wg_dxc[3], 80.0f);
  EXPECT_FLOAT_EQ(m.steer.wg_dyf[3], 30.0f);
  EXPECT_EQ(m.steer.wg.wg_xc.size(), 0);
  EXPECT_NE(c.out.str().find("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n"), std::string::npos);
  EXPECT_NE(c.out.str().find("\nRoller Model:                   OFF\n"), std::string::npos);
}

TEST(CoupledStart, RollerSummaryAndMassFluxThroughTheStartUp) {
  CoupledStart c;
  ASSERT_EQ(c.run("ROLLER_MASS_FLUX ON\n"), 0) << c.out.str();
  EXPECT_FALSE(c.mp->waves.roller_flux_on);  // the roller is off: no roller mass flux
  ASSERT_EQ(c.run("CALC_ROLLER ON\nROLLER_MASS_FLUX ON\nROLLER_SCHEME SOU\nROLLER_COURANT 5\n"), 0) << c.out.str();
  EXPECT_TRUE(c.mp->waves.roller_flux_on);
  EXPECT_NE(c.out.str().find("\nRoller Model:                   ON\n  Mass Flux:                    ON\n"
                             "  Dissipation Coefficient:       0.10\n  Wave Breaking Efficiency:      1.00\n"
                             "  Courant Number:                1.00\n  Transport Scheme:             UPWIND2\n"),
            std::string::npos)
      << c.out.str();
  EXPECT_EQ(c.mp->waves.roller_energy.size1(), 6);
}

TEST(CoupledStart, StaleFilesAreReplacedAndUnusableOnesWarned) {
  CoupledStart c;
  // A stale file of another kind is never an error: it is deleted and rebuilt.
  std::ofstream(c.f2w_file()) << "not a coefficient file";
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("Calculating"), 2);
  EXPECT_EQ(c.count("WARNING"), 0);
  EXPECT_GT(fs::file_size(c.f2w_file()), 100u);

  // A file the deletion refuses (an input of the run) and one that cannot be removed (a
  // folder): one warning each, the run goes on with the new coefficients, nothing saved.
  std::ofstream(c.f2w_file()) << "stale";
  fs::remove(c.w2f_file());
  fs::create_directories(c.w2f_file() / "inside");
  c.before_coefs = [&](Model& mm) { mm.run.input_files.push_back(c.f2w_file().string()); };
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("WARNING"), 2) << c.out.str();
  EXPECT_EQ(c.count(c.f2w_file().string()), 1);
  EXPECT_EQ(c.count(c.w2f_file().string()), 1);
  EXPECT_EQ(c.count("Saving"), 0);
  EXPECT_EQ(c.count("Calculating"), 2);
  std::ifstream kept(c.f2w_file());
  std::string word;
  kept >> word;
  EXPECT_EQ(word, "stale");
  EXPECT_EQ(c.fake.calls, 2);

  // A folder that cannot take the file: one warning, the run goes on.
  fs::remove_all(c.w2f_file());
  c.before_coefs = [&](Model& mm) { mm.steer.steer_sim_path = (c.dir.path() / "missing" / "").string(); };
  ASSERT_EQ(c.run(""), 0) << c.out.str();
  EXPECT_EQ(c.count("WARNING"), 1) << c.out.str();
  EXPECT_EQ(c.count("Could not write interpolation coefficient file"), 1);
  EXPECT_EQ(c.fake.calls, 2);
}

TEST(CoupledStart, BadWaveGridAndDistancesStop) {
  struct Case {
    const char* name;
    int ni, nj;
    const char* cards;
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"one column", 1, 3, "", {"Wave grid must have at least 2 cells in each direction", "  Cells: 1 x 3"}},
      {"one row", 6, 1, "", {"  Cells: 6 x 1"}},
      {"flow distance 0", 6, 3, "FLOW_EXTRAPOLATION_DISTANCE 0\n",
       {"Invalid FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE: 0.00000000", "greater than 0 m"}},
      {"wave distance negative", 6, 3, "WAVE_EXTRAPOLATION_DISTANCE -5\n",
       {"Invalid WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE: -5.00000000"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CoupledStart c;
    c.fake.ni = k.ni, c.fake.nj = k.nj;
    EXPECT_EQ(c.run(k.cards), 1);
    for (const char* l : k.lines) EXPECT_NE(c.out.str().find(l), std::string::npos) << l << "\n" << c.out.str();
  }
}

}  // namespace
}  // namespace qel
