// Whole coupled flow runs from card files: wave datasets of the grid file (run mode 4) on
// a flat basin, a fake wave model in line (run mode 3) on a plane beach, and the stops of
// bad wave inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "card_feed.h"
#include "fileio/datasets.h"
#include "grid/grid.h"
#include "linear_waves.h"
#include "records/model.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "steering/coupling.h"
#include "steering/steering.h"
#include "test_temp_dir.h"
#include "xmdf/xf_extra.h"
#include "cart_grid_text.h"

#include <hdf5.h>

namespace qel {
namespace {

namespace fs = std::filesystem;

constexpr real kGamma = 0.78f;

// A Cartesian grid of nx x ny square cells of side dx in a model-data grid file: cell
// types, face coordinates and the depth dataset (positive down, i fastest).
void write_h5_grid(const fs::path& path, int nx, int ny, float dx, const std::vector<float>& depth) {
  xid st = 0, file = -1, grid = -1, props = -1;
  ASSERT_GE(xf_create_file(path.string(), true, file, st), 0);
  ASSERT_GE(xf_create_grid_group(file, "Grid", grid, st), 0);
  ASSERT_GE(xf_create_property_group(grid, props, st), 0);
  const std::vector<int> types(static_cast<std::size_t>(nx * ny), 1);
  ASSERT_GE(xf_write_property_ints(props, "CellTypes", nx * ny, types, -1, st), 0);
  std::vector<float> ci, cj;
  for (int i = 1; i <= nx; ++i) ci.push_back(dx * i);
  for (int j = 1; j <= ny; ++j) cj.push_back(dx * j);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsI", nx, ci, -1, st), 0);
  ASSERT_GE(xf_write_property_floats(grid, "CoordsJ", ny, cj, -1, st), 0);
  xid ds = -1;
  ASSERT_GE(xf_create_scalar_dataset(grid, "Datasets/Depth", "m", "Hours", -1, ds, st), 0);
  ASSERT_GE(xf_write_scalar_step_float(ds, 0.0, nx * ny, depth, st), 0);
  xf_close_group(ds, st);
  xf_close_group(props, st);
  xf_close_group(grid, st);
  ASSERT_GE(xf_close_file(file, st), 0);
}

const char* const kGridCards =
    "GRID_FILE basin_grid.h5\n"
    "BATHYMETRY_DATASET basin_grid.h5 \"Grid/Datasets/Depth\"\n"
    "GRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\n";

// Wave fields of one dataset level on the flow cells.
struct WaveLevel {
  std::function<real(real x)> height, period, direction, dissipation, fx;
};

// Writes levels (by default at 0 and 300 h) of the five wave datasets into the grid file
// with the system's own dataset writers, through a model holding the grid.
void write_wave_datasets(const fs::path& dir, const WaveLevel& lv, std::vector<real> times = {0.0f, 300.0f}) {
  Model gm;
  std::ostringstream out;
  std::istringstream in{"\n"};
  gm.diag.con.out = &out;
  gm.diag.con.in = &in;
  gm.run.flow_path = dir.string() + "/";
  grid_default(gm.grid);
  testsupport::feed_card_lines(gm.run.card_unit, kGridCards,
                               [&](const std::string& n) { return grid_cards(gm.grid, gm.run, gm.diag, n); });
  grid_read(gm.diag, gm.grid, gm.run, gm.out);
  const GridRecord& g = gm.grid;
  gm.hydro.flow.iwet.assign(g.ncells_total, 1);
  const int nt = g.ncells_total;
  CellField<real> h(nt), p(nt), d(nt), s(nt), fx(nt), fy(nt, 0.0f);
  for (int ic = 1; ic <= g.ncells; ++ic) {
    const real x = g.x[ic];
    h[ic] = lv.height(x), p[ic] = lv.period(x), d[ic] = lv.direction(x), s[ic] = lv.dissipation(x);
    fx[ic] = lv.fx(x);
  }
  const std::string file = (dir / "basin_grid.h5").string();
  for (real t : times) {
    write_xmdf_scalar_step(gm, file, "Waves/", "Height", h, "m", t, DryCells::keep);
    write_xmdf_scalar_step(gm, file, "Waves/", "Period", p, "s", t, DryCells::keep);
    write_xmdf_scalar_step(gm, file, "Waves/", "Direction", d, "deg", t, DryCells::keep);
    write_xmdf_scalar_step(gm, file, "Waves/", "Dissipation", s, "W/m^2", t, DryCells::keep);
    write_xmdf_vector_step(gm, file, "Waves/", "RStress", fx, fy, "m^2/s^2", t, DryCells::keep);
  }
}

const char* const kDatasetCards =
    "WAVE_RSTRESS_DATASET basin_grid.h5 \"Waves/RStress\"\n"
    "WAVE_HEIGHT_DATASET basin_grid.h5 \"Waves/Height\"\n"
    "WAVE_PERIOD_DATASET basin_grid.h5 \"Waves/Period\"\n"
    "WAVE_DIRECTION_DATASET basin_grid.h5 \"Waves/Direction\"\n"
    "WAVE_DISS_DATASET basin_grid.h5 \"Waves/Dissipation\"\n";

struct CoupledRun {
  testsupport::TestTempDir dir;
  std::unique_ptr<Model> mp;
  std::ostringstream out;
  std::istringstream in{"\n\n\n"};
  int status = 0;
  std::function<void(Model&)> wave_run;      // the fake wave model (mode 3)
  std::function<void(Model&)> after_steer;   // a look after each steering step
  std::function<void(Model&)> after_start;   // a look right after the wave start-up (and
                                             // the waves a hot start puts in place)

  int run(const std::string& cards) {
    const std::string card_file = (dir.path() / "basin.qlcards").string();
    std::ofstream(card_file) << cards << "END_PARAMETERS\n";
    mp = std::make_unique<Model>();
    Model& m = *mp;
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    try {
      m.run.model_version = VersionRecord{};
      steer_default(m.steer, m.run);
      get_run_files(m, {card_file});
      if (wave_run) m.steer.wave_run = wave_run;
      FlowSteps s = flow_steps_default();
      const ModelOp step = s.steer_step;
      s.steer_step = [this, step](Model& mm) {
        step(mm);
        if (after_steer) after_steer(mm);
      };
      for (auto it = s.initial_state.begin(); it != s.initial_state.end(); ++it)
        if (it->name == "hotstart_finish") {
          s.initial_state.insert(it, NamedOp{"look", [this](Model& mm) {
                                                    if (after_start) after_start(mm);
                                                  }, {}});
          break;
        }
      s.hydro_dealloc = nullptr;
      flow_run(m, s);
      status = 0;
    } catch (const RunStop& e) {
      status = e.status;
    }
    return status;
  }
  real eta(int ic) const { return mp->hydro.flow.p[ic] * mp->hydro.set.gravinv; }
};

// Least-squares slope of the level over the wet cells of the middle row whose still-water
// depth lies in (dmin, dmax).
real fitted_slope(const Model& m, int row, real dmin, real dmax) {
  const GridRecord& g = m.grid;
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int ic = 1; ic <= g.ncells; ++ic) {
    if (grid_cell_j(g, ic) != row || m.hydro.flow.iwet[ic] != 1) continue;
    const real d = -g.zb[ic];
    if (!(d > dmin && d < dmax)) continue;
    const double x = g.x[ic], y = m.hydro.flow.p[ic] * m.hydro.set.gravinv;
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  return static_cast<real>((n * sxy - sx * sy) / (n * sxx - sx * sx));
}

// Flat basin 1 km long (50 x 3 cells of 20 m), 2 m deep.
void flat_basin(const fs::path& dir) { write_h5_grid(dir / "basin_grid.h5", 50, 3, 20.0f, std::vector<float>(150, 2.0f)); }

// Ponding keeps the closed basin wet from the start: without a boundary the start-up's
// wet state would find every cell dry, and the breaking passes count dry cells as breaking.
const char* const kFlatRun = "HYDRO_TIMESTEP 10 s\nDURATION_RAMP 1.0 hrs\nDURATION_RUN 2.5 hrs\nWATER_PONDING ON\n";

TEST(DatasetWaves, UniformForcingSetsUpTheSteadySlopeOnlyWhenBreaking) {
  struct Case {
    real diss;
    bool breaking;
  };
  for (const Case k : {Case{-0.01f, true}, Case{0.01f, false}}) {
    SCOPED_TRACE(k.diss);
    CoupledRun r;
    flat_basin(r.dir.path());
    WaveLevel lv{[](real) { return 0.5f; }, [](real) { return 8.0f; }, [](real) { return 0.0f; },
                 [k](real) { return k.diss; }, [](real) { return 1e-3f; }};
    write_wave_datasets(r.dir.path(), lv);
    ASSERT_EQ(r.run(std::string(kGridCards) + kDatasetCards + kFlatRun), 0) << r.out.str();
    const Model& m = *r.mp;
    EXPECT_EQ(m.run.run_mode, RunMode::wave_datasets);
    EXPECT_EQ(m.steer.steer_count, 2);
    // The second level lies 300 h on: the times were read in hours.
    EXPECT_FLOAT_EQ(m.steer.wave_time_next, 300.0f * 3600.0f);
    if (k.breaking) {
      EXPECT_NEAR(m.waves.wavediss[1], 0.01f * m.hydro.set.rhow, 1e-3);
      EXPECT_NEAR(fitted_slope(m, 2, 0.0f, 10.0f), 1e-3f / (9.81f * 2.0f), 0.02f * 1e-3f / (9.81f * 2.0f));
    } else {
      EXPECT_EQ(m.waves.wbrkind[1], 0.0f);
      real lo = 1e9f, hi = -1e9f;
      for (int ic = 1; ic <= m.grid.ncells; ++ic) lo = std::min(lo, r.eta(ic)), hi = std::max(hi, r.eta(ic));
      EXPECT_LT(hi - lo, 1e-6f);
    }
  }
}

// Replaces the "TimeUnits" attribute of a dataset group of `file` by `units`, or removes
// it when `units` is empty.
void set_time_units(const fs::path& file, const std::string& path, const std::string& units) {
  const hid_t f = H5Fopen(file.string().c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
  ASSERT_GE(f, 0);
  const hid_t g = H5Gopen2(f, path.c_str(), H5P_DEFAULT);
  ASSERT_GE(g, 0);
  if (H5Aexists(g, "TimeUnits") > 0) { ASSERT_GE(H5Adelete(g, "TimeUnits"), 0); }
  if (!units.empty()) {
    const hid_t type = H5Tcopy(H5T_C_S1);
    H5Tset_size(type, units.size() + 1);
    const hsize_t one = 1;
    const hid_t space = H5Screate_simple(1, &one, nullptr);
    const hid_t a = H5Acreate2(g, "TimeUnits", type, space, H5P_DEFAULT, H5P_DEFAULT);
    EXPECT_GE(H5Awrite(a, type, units.c_str()), 0);
    H5Aclose(a);
    H5Sclose(space);
    H5Tclose(type);
  }
  H5Gclose(g);
  H5Fclose(f);
}

TEST(DatasetWaves, LevelTimesFollowTheTimeUnitsOfTheDatasets) {
  // The same two levels at 0 and 300 stored times: the second lies 300 h on with the
  // writers' own "Hours", and in seconds when a dataset carries no units.
  struct Case {
    std::string units;
    real next_s;
  };
  const Case cases[] = {{"Hours", 300.0f * 3600.0f},
                        {"Minutes", 300.0f * 60.0f},
                        {"Days", 300.0f * 86400.0f},
                        {"Seconds", 300.0f},
                        {"", 300.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units.empty() ? std::string("no TimeUnits") : c.units);
    CoupledRun r;
    flat_basin(r.dir.path());
    WaveLevel lv{[](real) { return 0.5f; }, [](real) { return 8.0f; }, [](real) { return 0.0f; },
                 [](real) { return -0.01f; }, [](real) { return 1e-3f; }};
    write_wave_datasets(r.dir.path(), lv);
    if (c.units != "Hours")
      for (const char* set : {"Waves/Height", "Waves/Period", "Waves/Direction", "Waves/Dissipation", "Waves/RStress"})
        set_time_units(r.dir.path() / "basin_grid.h5", set, c.units);
    ASSERT_EQ(r.run(std::string(kGridCards) + kDatasetCards + "HYDRO_TIMESTEP 10 s\nDURATION_RUN 0.02 hrs\n"
                                                               "WATER_PONDING ON\n"),
              0)
        << r.out.str();
    const Model& m = *r.mp;
    EXPECT_EQ(m.steer.steer_count, 2);  // no cycle within the 72 s of the run
    EXPECT_FLOAT_EQ(m.steer.wave_time_prev, 0.0f);
    EXPECT_FLOAT_EQ(m.steer.wave_time_next, c.next_s);
  }
}

TEST(DatasetWaves, HotStartGoesOnWithTheWavesOfTheContinuousRun) {
  // Levels every minute for an hour, each with its own forcing and height. A run
  // continued from the hot-start file of a first half starts with the wave times, level
  // count and fields the continuous run had at the restart, and from there takes each
  // level at the step the continuous run takes it.
  auto levels = [](const fs::path& dir) {
    for (int k = 0; k <= 60; ++k) {
      WaveLevel lv{[k](real) { return 0.5f + 0.002f * k; }, [](real) { return 8.0f; }, [](real) { return 0.0f; },
                   [](real) { return -0.01f; }, [k](real) { return 1e-3f * (1.0f + k / 60.0f); }};
      write_wave_datasets(dir, lv, {k / 60.0f});
    }
  };
  const std::string cards = std::string(kGridCards) + kDatasetCards +
                            "HYDRO_TIMESTEP 10 s\nDURATION_RAMP 0.1 hrs\nWATER_PONDING ON\n";
  struct Look {
    double time;
    int count;
    real prev, next;
  };
  auto look = [](std::vector<Look>& to) {
    return [&to](Model& m) {
      to.push_back({m.hydro.time.time, m.steer.steer_count, m.steer.wave_time_prev, m.steer.wave_time_next});
    };
  };
  std::vector<Look> whole, looks;
  CoupledRun c;
  flat_basin(c.dir.path());
  levels(c.dir.path());
  c.after_steer = look(whole);
  ASSERT_EQ(c.run(cards + "DURATION_RUN 0.5 hrs\n"), 0) << c.out.str();

  CoupledRun r;
  flat_basin(r.dir.path());
  levels(r.dir.path());
  ASSERT_EQ(r.run(cards + "DURATION_RUN 0.25 hrs\nHOT_START_TIME 0.25\n"), 0) << r.out.str();
  ASSERT_TRUE(fs::exists(r.dir.path() / "Hot_Start.h5"));
  r.after_start = look(looks);
  r.after_steer = look(looks);
  ASSERT_EQ(r.run(cards + "DURATION_RUN 0.5 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"), 0) << r.out.str();

  // The start-up and 90 steps against the continuous run's 180 steps: the start (before the
  // clock is set) holds what the continuous run's step at 900 s left (16 levels read, 840 s
  // to 900 s: 900 s has not passed the next wave time), and each later step what the
  // continuous run's step of the same time left, the level read at 910 s included.
  ASSERT_EQ(whole.size(), 180u);
  ASSERT_EQ(looks.size(), 91u);
  EXPECT_EQ(looks[0].count, 16);
  EXPECT_FLOAT_EQ(looks[0].prev, 840.0f);
  EXPECT_FLOAT_EQ(looks[0].next, 900.0f);
  EXPECT_EQ(looks[1].count, 17);
  for (std::size_t k = 0; k < looks.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "step " << k);
    const Look& a = whole[89 + k];
    if (k > 0) {
      EXPECT_NEAR(looks[k].time, a.time, 1e-6);
    }
    EXPECT_EQ(looks[k].count, a.count);
    EXPECT_EQ(looks[k].prev, a.prev);
    EXPECT_EQ(looks[k].next, a.next);
  }
  // At the end: the continuous run's wave fields.
  const Model& a = *r.mp;
  const Model& b = *c.mp;
  for (int ic = 1; ic <= a.grid.ncells; ++ic) {
    EXPECT_NEAR(a.waves.Whgt[ic], b.waves.Whgt[ic], 1e-6f) << ic;
    EXPECT_NEAR(a.waves.wavestrx[ic], b.waves.wavestrx[ic], 1e-9f) << ic;
  }
}

TEST(DatasetWaves, MissingDatasetAndUnreadableGridFileStop) {
  {
    CoupledRun r;
    flat_basin(r.dir.path());
    WaveLevel lv{[](real) { return 0.5f; }, [](real) { return 8.0f; }, [](real) { return 0.0f; },
                 [](real) { return -0.01f; }, [](real) { return 1e-3f; }};
    write_wave_datasets(r.dir.path(), lv);
    std::string cards = std::string(kGridCards) + kDatasetCards + kFlatRun;
    cards.replace(cards.find("Waves/Period"), 12, "Waves/Perriod");
    EXPECT_EQ(r.run(cards), 1);
    const std::string grid = (r.dir.path() / "basin_grid.h5").string();
    EXPECT_NE(r.out.str().find("Could not open dataset from\n  File: " + grid + "\n  Path: Waves/Perriod\n"),
              std::string::npos)
        << r.out.str();
  }
  {
    // A text grid file cannot hold datasets: the reader stops on it.
    CoupledRun r;
    std::ofstream(r.dir.path() / "basin.cart") << testsupport::cart_grid_text(4, 2, 20.0, 2.0);
    EXPECT_EQ(r.run(std::string("GRID_FILE basin.cart\n") + kDatasetCards + kFlatRun), 1);
    EXPECT_NE(r.out.str().find("ERROR: Could not open file:\n" + (r.dir.path() / "basin.cart").string() + "\n"),
              std::string::npos)
        << r.out.str();
  }
}

TEST(DatasetWaves, ThresholdWithoutSmoothingAndASingleLevelThatHolds) {
  CoupledRun r;
  flat_basin(r.dir.path());
  // Scaled dissipation 0.0005 on the western half, 0.002 on the eastern half.
  const real rho = 1025.97f;
  WaveLevel lv{[](real) { return 0.5f; }, [](real) { return 8.0f; }, [](real) { return 0.0f; },
               [rho](real x) { return x < 500.0f ? -0.0005f / rho : -0.002f / rho; }, [](real) { return 1e-3f; }};
  write_wave_datasets(r.dir.path(), lv, {0.0f});
  int looks = 0;
  r.after_steer = [&](Model& m) {
    ++looks;
    const GridRecord& g = m.grid;
    for (int ic = 1; ic <= g.ncells; ++ic) {
      const bool east = g.x[ic] > 500.0f;
      ASSERT_EQ(m.waves.wbrkind[ic], east ? 1.0f : 0.0f) << ic;
      ASSERT_EQ(m.waves.wavediss[ic] > 0.0f, east) << ic;
      ASSERT_EQ(m.waves.wavestrx[ic] > 0.0f, east && m.hydro.time.ramp_factor > 0.0f) << ic;
    }
  };
  ASSERT_EQ(r.run(std::string(kGridCards) + kDatasetCards +
                  "HYDRO_TIMESTEP 10 s\nDURATION_RUN 0.05 hrs\nWATER_PONDING ON\n"
                  "WAVE_BREAKING_SMOOTHING_ITERATIONS 0\nWAVE_DISSIPATION_SMOOTHING_ITERATIONS 0\n"
                  "WAVE_STRESSES_SMOOTHING_ITERATIONS 0\nWAVE_PERIOD_SMOOTHING_ITERATIONS 0\n"),
            0)
      << r.out.str();
  EXPECT_EQ(looks, 18);
  // One try for a third level after the start-up found no second: the first holds.
  EXPECT_EQ(r.mp->steer.steer_count, 3);
  EXPECT_TRUE(std::isinf(r.mp->steer.wave_time_next));
  EXPECT_NEAR(r.mp->waves.Whgt[1], 0.5f, 1e-6);
}

// Plane beach of slope 0.02: 4 m deep at the closed offshore wall, dry beyond 200 m;
// 60 x 3 cells of 5 m.
constexpr int kBeachNx = 60;
real beach_depth(real x) { return 4.0f - 0.02f * x; }
void plane_beach(const fs::path& dir) {
  std::vector<float> d;
  for (int j = 1; j <= 3; ++j)
    for (int i = 1; i <= kBeachNx; ++i) d.push_back(beach_depth(5.0f * i - 2.5f));
  write_h5_grid(dir / "basin_grid.h5", kBeachNx, 3, 5.0f, d);
}

// The fake wave model of the beach: on its grid (the flow grid's cells) a saturated surf
// zone H = gamma (d + eta), direction 0, breaking with dissipation -1 on every wet cell and
// the force -(3/16) g d(H^2)/dx.
struct SurfZoneFake {
  int calls = 0;
  void operator()(Model& m) {
    WaveModelRecord& w = m.wavemodel;
    const int ni = kBeachNx, nj = 3, n = kBeachNx + 2;
    if (calls++ == 0) {
      w.wm_ni = ni, w.wm_nj = nj, w.wm_x0 = 0.0f, w.wm_y0 = 0.0f, w.wm_azimuth = 0.0f;
      w.wm_dx.assign(n, 5.0f), w.wm_dy.assign(n, 5.0f);
      for (Array2<real>* a : {&w.wm_depth, &w.wm_eta, &w.wm_ucur, &w.wm_vcur, &w.wm_height, &w.wm_period,
                              &w.wm_dir, &w.wm_dissip, &w.wm_forcex, &w.wm_forcey})
        a->assign(n, n, 0.0f);
      w.wm_ibr.assign(n, n, 0);
      for (int i = 1; i <= ni; ++i)
        for (int j = 1; j <= nj; ++j) w.wm_depth(i, j) = beach_depth(5.0f * i - 2.5f);
    }
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const real d = w.wm_depth(i, j) + w.wm_eta(i, j);
        const bool wet = d > 0.05f;
        w.wm_height(i, j) = wet ? kGamma * d : 0.0f;
        w.wm_period(i, j) = 8.0f;
        w.wm_dir(i, j) = 0.0f;
        w.wm_ibr(i, j) = wet ? 1 : 0;
        w.wm_dissip(i, j) = wet ? -1.0f : 0.0f;
      }
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
        const real h2p = w.wm_height(ip, j) * w.wm_height(ip, j), h2m = w.wm_height(im, j) * w.wm_height(im, j);
        w.wm_forcex(i, j) = -(3.0f / 16.0f) * 9.81f * (h2p - h2m) / (5.0f * (ip - im));
        w.wm_forcey(i, j) = 0.0f;
      }
    w.imod = WaveFrameTurn::none;
    w.wm_spec_index = calls;
  }
};

TEST(InLineWaves, SaturatedSurfZoneSetsUpTheBeach) {
  CoupledRun r;
  plane_beach(r.dir.path());
  auto fake = std::make_shared<SurfZoneFake>();
  r.wave_run = [fake](Model& m) { (*fake)(m); };
  real last_slope = 0.0f, slope = 0.0f;
  int last_count = 0;
  bool settled = false;
  bool started = false;
  r.after_start = [&](Model& m) {
    // One wave run, both wave times at the start, and at ramp 0 no height and no forcing
    // while period, direction and breaking index already hold the first run.
    started = true;
    const WaveRecord& w = m.waves;
    EXPECT_EQ(m.steer.steer_count, 1);
    EXPECT_EQ(m.steer.wave_time_prev, 0.0f);
    EXPECT_EQ(m.steer.wave_time_next, 0.0f);
    EXPECT_EQ(m.hydro.time.ramp_factor, 0.0f);
    const int c = 10 + kBeachNx;  // row 2, column 10
    EXPECT_EQ(w.Whgt[c], 0.0f);
    EXPECT_EQ(w.wavestrx[c], 0.0f);
    EXPECT_GT(w.Whgt_next[c], 1.0f);
    EXPECT_GT(w.wavestrx_next[c], 0.0f);
    EXPECT_EQ(w.Whgt_prev[c], w.Whgt_next[c]);
    EXPECT_NEAR(w.Wper[c], 8.0f, 1e-4);
    EXPECT_NEAR(w.wunitx[c], 1.0f, 1e-6);
    EXPECT_NEAR(w.wbrkind[c], 1.0f, 1e-5);
  };
  r.after_steer = [&](Model& m) {
    if (m.steer.steer_count == last_count) return;
    last_count = m.steer.steer_count;
    slope = fitted_slope(m, 2, 0.5f, 3.0f);
    if (last_count > 3 && std::fabs(slope - last_slope) < 0.01f * std::fabs(slope)) {
      settled = true;
      m.hydro.time.duration_s = m.hydro.time.time;  // this step is the last
    }
    last_slope = slope;
  };
  ASSERT_EQ(r.run(std::string(kGridCards) + "WAVE_SIM_FILE " + (r.dir.path() / "beach.sim").string() +
                  "\nSTEERING_INTERVAL 60 s\nHYDRO_TIMESTEP 5 s\nDURATION_RAMP 0.1 hrs\nDURATION_RUN 1.0 hrs\n"),
            0)
      << r.out.str();
  EXPECT_TRUE(started);
  EXPECT_TRUE(settled);
  EXPECT_LE(last_count, 61);
  const real s = 0.02f, a = 3.0f * kGamma * kGamma / 8.0f;
  EXPECT_NEAR(slope, a / (1.0f + a) * s, 0.1f * a / (1.0f + a) * s);
  // The cycle messages in order.
  const std::string out = r.out.str();
  const std::size_t p0 = out.find("*** Finished QEL-Wave Run ***\n\n*** Starting QEL-Flow Run ***");
  const std::size_t p1 = out.find("*** QEL-Flow run succesful ***", p0);
  const std::size_t p2 = out.find("*** Starting QEL-Wave run ***", p1);
  const std::size_t p3 = out.find("*** QEL-Wave run succesful ***", p2);
  const std::size_t p4 = out.find(" Starting wave-to-flow interpolation", p3);
  const std::size_t p5 = out.find("*** Starting QEL-Flow Run ***", p4);
  EXPECT_NE(p0, std::string::npos);
  EXPECT_NE(p5, std::string::npos) << out.substr(0, 4000);
}

TEST(InLineWaves, NegativeIntervalAtACycleStops) {
  CoupledRun r;
  plane_beach(r.dir.path());
  auto fake = std::make_shared<SurfZoneFake>();
  r.wave_run = [fake](Model& m) {
    (*fake)(m);
    m.steer.steer_interval = -60.0f;  // as set on the record: the cards refuse it
  };
  EXPECT_EQ(r.run(std::string(kGridCards) + "WAVE_SIM_FILE " + (r.dir.path() / "beach.sim").string() +
                  "\nSTEERING_INTERVAL 60 s\nHYDRO_TIMESTEP 5 s\nDURATION_RUN 0.1 hrs\n"),
            1);
  EXPECT_NE(r.out.str().find("Wave boundary input time series is wrong at: "), std::string::npos) << r.out.str();
  EXPECT_EQ(fake->calls, 2);
}

TEST(DatasetWaves, PlaneBeachSurfZoneForcingBalancesTheLevelGradient) {
  // Datasets of a saturated surf zone shoreward of the 2 m depth: the forcing
  // F = (3/8) g gamma^2 h s of the still-water depth h, breaking there and nowhere else.
  // The forcing does not feel the level in this mode, so the steady level has
  // d(eta)/dx = F / (g (h + eta)) cell by cell.
  CoupledRun r;
  plane_beach(r.dir.path());
  const real s = 0.02f;
  auto surf = [](real x) { return beach_depth(x) > 0.0f && beach_depth(x) < 2.0f; };
  auto force = [=](real x) { return surf(x) ? 3.0f / 8.0f * 9.81f * kGamma * kGamma * beach_depth(x) * s : 0.0f; };
  WaveLevel lv{[](real x) { return std::max(0.0f, kGamma * std::min(beach_depth(x), 2.0f)); },
               [](real) { return 8.0f; }, [](real) { return 0.0f; },
               [=](real x) { return surf(x) ? -0.01f : 0.01f; }, force};
  write_wave_datasets(r.dir.path(), lv);
  ASSERT_EQ(r.run(std::string(kGridCards) + kDatasetCards +
                  "HYDRO_TIMESTEP 5 s\nDURATION_RAMP 0.25 hrs\nDURATION_RUN 1.0 hrs\nWATER_PONDING ON\n"
                  "WAVE_BREAKING_SMOOTHING_ITERATIONS 0\nWAVE_DISSIPATION_SMOOTHING_ITERATIONS 0\n"
                  "WAVE_STRESSES_SMOOTHING_ITERATIONS 0\nWAVE_PERIOD_SMOOTHING_ITERATIONS 0\n"),
            0)
      << r.out.str();
  const Model& m = *r.mp;
  EXPECT_EQ(m.run.run_mode, RunMode::wave_datasets);
  const real g = m.hydro.set.grav;
  int checked = 0;
  for (int i = 2; i < kBeachNx; ++i) {
    const int ic = kBeachNx + i;  // row 2
    const real x = 5.0f * i - 2.5f, h = beach_depth(x);
    // Away from the breaker line (2 m) and from the shoreline.
    if (!(h > 0.3f && h < 1.8f)) continue;
    SCOPED_TRACE(testing::Message() << "column " << i << ", depth " << h);
    ASSERT_EQ(m.hydro.flow.iwet[ic - 1] * m.hydro.flow.iwet[ic] * m.hydro.flow.iwet[ic + 1], 1);
    const real slope = (r.eta(ic + 1) - r.eta(ic - 1)) / 10.0f;
    const real want = force(x) / (g * (h + r.eta(ic)));
    EXPECT_NEAR(slope, want, 0.03f * want);
    ++checked;
  }
  EXPECT_GE(checked, 15);
  // Offshore of the breaker line nothing forces the water: the level is flat there.
  EXPECT_NEAR(r.eta(kBeachNx + 2), r.eta(kBeachNx + 15), 1e-4f);
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// The fake wave model of the roller case: 200 x 3 wave cells of 0.5 m over 1 m of water,
// waves of 0.5 m along x breaking with a dissipation of 10 W/m^2 (after the density
// scaling) from column 2 on, and its model-data output on.
struct RollerSourceFake {
  std::string xmdf;
  int calls = 0;
  void operator()(Model& m) {
    WaveModelRecord& w = m.wavemodel;
    const int ni = 200, nj = 3, n = 202;
    if (calls++ == 0) {
      w.wm_ni = ni, w.wm_nj = nj, w.wm_x0 = 0.0f, w.wm_y0 = 0.0f, w.wm_azimuth = 0.0f;
      w.wm_dx.assign(n, 0.5f), w.wm_dy.assign(n, 0.5f);
      for (Array2<real>* a : {&w.wm_depth, &w.wm_eta, &w.wm_ucur, &w.wm_vcur, &w.wm_height, &w.wm_period,
                              &w.wm_dir, &w.wm_dissip, &w.wm_forcex, &w.wm_forcey})
        a->assign(n, n, 0.0f);
      w.wm_ibr.assign(n, n, 0);
      w.wm_depth.fill(1.0f);
    }
    for (int i = 1; i <= ni; ++i)
      for (int j = 1; j <= nj; ++j) {
        w.wm_height(i, j) = 0.5f;
        w.wm_period(i, j) = 8.0f;
        w.wm_ibr(i, j) = i >= 2 ? 1 : 0;
        w.wm_dissip(i, j) = -10.0f / m.hydro.set.rhow;
      }
    w.wm_xmdf_output = WaveOutputFiles::model_data;
    w.files.xmdf = xmdf;
    w.imod = WaveFrameTurn::none;
  }
};

// Steps of a dataset of the wave model-data file read back: (step, values).
std::vector<std::vector<float>> read_steps(const std::string& file, const std::string& path, int n, int comps) {
  std::vector<std::vector<float>> steps;
  XfFileGuard fg;
  xid st = 0, ds = -1;
  if (xf_open_file(file, true, fg.id, st) < 0) return steps;
  if (xf_open_group(fg.id, path, ds, st) < 0) return steps;
  int nt = 0;
  xf_dataset_num_times(ds, nt, st);
  for (int k = 1; k <= nt; ++k) {
    std::vector<float> v(static_cast<std::size_t>(n * comps));
    if (comps == 1)
      xf_read_scalar_step_float(ds, k, n, v, st);
    else
      xf_read_vector_step_float(ds, k, n, comps, v, st);
    steps.push_back(v);
  }
  xf_close_group(ds, st);
  return steps;
}

TEST(InLineWaves, RollerDatasetsInTheWaveModelDataFile) {
  CoupledRun r;
  // Flow: a closed basin 100 m x 6 m of 2 m cells, 1 m deep.
  write_h5_grid(r.dir.path() / "basin_grid.h5", 50, 3, 2.0f, std::vector<float>(150, 1.0f));
  auto fake = std::make_shared<RollerSourceFake>();
  fake->xmdf = (r.dir.path() / "beach_out.h5").string();
  r.wave_run = [fake](Model& m) { (*fake)(m); };
  ASSERT_EQ(r.run(std::string(kGridCards) + "WAVE_SIM_FILE " + (r.dir.path() / "beach.sim").string() +
                  "\nSTEERING_INTERVAL 60 s\nHYDRO_TIMESTEP 30 s\nDURATION_RUN 0.025 hrs\nWATER_PONDING ON\n"
                  "CALC_ROLLER ON\nROLLER_NORM_TOLERANCE 1e-6\n"
                  "WAVE_BREAKING_SMOOTHING_ITERATIONS 0\nWAVE_DISSIPATION_SMOOTHING_ITERATIONS 0\n"
                  "WAVE_STRESSES_SMOOTHING_ITERATIONS 0\nWAVE_PERIOD_SMOOTHING_ITERATIONS 0\n"
                  "STARTING_DATE_TIME 2000-01-01 12:00:00\n"),
            0)
      << r.out.str();
  ASSERT_EQ(fake->calls, 3);  // the start-up and the cycles of the steps at 30 s and 90 s
  const std::string out = r.out.str();
  EXPECT_NE(out.find("\n BINARY FILE CREATED: " + fake->xmdf + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("*** Starting Roller ****"), std::string::npos);
  EXPECT_NE(out.find("*** Roller Finished ****"), std::string::npos);
  const int n = 600;
  const auto energy = read_steps(fake->xmdf, "Dataset/Roller_Energy", n, 1);
  ASSERT_EQ(energy.size(), 3u);
  const real Einf = 10.0f * std::sqrt(9.81f) / (9.81f * 0.1f);
  for (int i = 110; i <= 190; i += 40) EXPECT_NEAR(energy[1][static_cast<std::size_t>(n / 3 + i - 1)], Einf / 2.0f, 0.03f * Einf / 2.0f) << i;
  EXPECT_EQ(read_steps(fake->xmdf, "Dataset/Roller_Stress_Mag", n, 1).size(), 3u);
  EXPECT_EQ(read_steps(fake->xmdf, "Dataset/Dissipation", n, 1).size(), 3u);
  EXPECT_EQ(read_steps(fake->xmdf, "Dataset/Roller_Stress", n, 2).size(), 3u);
  // Attributes read back by the HDF5 tools.
  const std::string dump = (r.dir.path() / "dump.txt").string();
  ASSERT_EQ(std::system(("h5dump -A " + fake->xmdf + " > " + dump).c_str()), 0);
  std::ifstream f(dump);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string a = ss.str();
  for (const char* s : {"\"TimeUnits\"", "\"Hours\"", "\"DatasetLocationI\"", "\"DatasetLocationJ\"", "\"Reftime\"",
                        "2.45154e+06", "\"none\""})
    EXPECT_NE(a.find(s), std::string::npos) << s;
  // Step times (steer_count - 1) * 60 s in hours.
  XfFileGuard fg;
  xid st = 0, ds = -1;
  ASSERT_GE(xf_open_file(fake->xmdf, true, fg.id, st), 0);
  ASSERT_GE(xf_open_group(fg.id, "Dataset/Roller_Stress", ds, st), 0);
  std::vector<double> times(3);
  ASSERT_GE(xf_read_times(ds, 3, times, st), 0);
  EXPECT_DOUBLE_EQ(times[0], 0.0);
  EXPECT_NEAR(times[1], 60.0 / 3600.0, 1e-7);
  EXPECT_NEAR(times[2], 120.0 / 3600.0, 1e-7);
  double ref = 0;
  xf_read_reftime(ds, ref, st);
  EXPECT_DOUBLE_EQ(ref, 2451545.0);
  int li = 0, lj = 0;
  xf_read_dataset_location_ij(ds, li, lj, st);
  EXPECT_EQ(li, 3);
  EXPECT_EQ(lj, 4);
  xf_close_group(ds, st);
}

TEST(InLineWaves, RollerMassFluxJoinsTheWaveMassFluxOfTheFlow) {
  // The roller run of the fake: E = E_inf beyond five e-folding lengths on the wave grid,
  // which covers the flow grid's first row.
  // With the wave mass flux on, the roller's share of the mass-flux velocity is
  // ramp x E_inf / (rho h c) with c the phase speed of the 8 s waves on 1 m of water.
  struct Result {
    std::vector<real> us, e2;
    real ramp = 0.0f;
  };
  auto run = [](bool roller_flux) {
    CoupledRun r;
    write_h5_grid(r.dir.path() / "basin_grid.h5", 50, 3, 2.0f, std::vector<float>(150, 1.0f));
    auto fake = std::make_shared<RollerSourceFake>();
    fake->xmdf = (r.dir.path() / "beach_out.h5").string();
    r.wave_run = [fake](Model& m) { (*fake)(m); };
    Result res;
    EXPECT_EQ(r.run(std::string(kGridCards) + "WAVE_SIM_FILE " + (r.dir.path() / "beach.sim").string() +
                    "\nSTEERING_INTERVAL 60 s\nHYDRO_TIMESTEP 30 s\nDURATION_RAMP 0.05 hrs\n"
                    "DURATION_RUN 0.025 hrs\nWATER_PONDING ON\nCALC_ROLLER ON\nROLLER_NORM_TOLERANCE 1e-6\n"
                    "WAVE_FLUX ON\nROLLER_MASS_FLUX " + (roller_flux ? "ON" : "OFF") + "\n"
                    "WAVE_BREAKING_SMOOTHING_ITERATIONS 0\nWAVE_DISSIPATION_SMOOTHING_ITERATIONS 0\n"
                    "WAVE_STRESSES_SMOOTHING_ITERATIONS 0\nWAVE_PERIOD_SMOOTHING_ITERATIONS 0\n"),
              0)
        << r.out.str();
    const Model& m = *r.mp;
    for (int ic = 1; ic <= 150; ++ic) {
      res.us.push_back(m.hydro.flow.us[ic]);
      res.e2.push_back(m.waves.roller_energy_x2[ic]);
    }
    res.ramp = m.hydro.time.ramp_factor;
    return res;
  };
  const Result on = run(true), off = run(false);
  ASSERT_GT(on.ramp, 0.1f);
  ASSERT_LT(on.ramp, 0.9f);  // still ramping: the energy on the flow grid is scaled
  const double Einf = 10.0 * std::sqrt(9.81) / (9.81 * 0.1);
  const double c = 2.0 * M_PI * 0.125 / testsupport::wave_number(0.125, 1.0);
  for (int i = 31; i <= 45; i += 7) {
    const std::size_t ic = static_cast<std::size_t>(i - 1);  // row 1 (y = 1 m, on the 1.5 m wide wave grid)
    SCOPED_TRACE(testing::Message() << "column " << i);
    EXPECT_NEAR(on.e2[ic], on.ramp * Einf, 0.03 * on.ramp * Einf);
    EXPECT_GT(off.us[ic], 0.0f);
    const double roller_us = on.ramp * Einf / (1025.97 * 1.0 * c);
    EXPECT_NEAR(on.us[ic] - off.us[ic], roller_us, 0.05 * roller_us);
  }
}

}  // namespace
}  // namespace qel
