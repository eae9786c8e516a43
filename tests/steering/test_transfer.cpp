// Flow-to-wave transfer and tide level on hand-built grids, boundary records and
// coefficients: every bed, water-level and current method, the wet rule and the null value.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/solver_terms.h"
#include "core/timeutil.h"
#include "records/model.h"
#include "steering/coupling.h"

namespace qel {
namespace {

constexpr int kNi = 5, kNj = 1;

/// Four flow cells (three active), a wave grid of 5 x 1 cells and coefficients:
/// (1,1) cell 1; (2,1) cells 1 and 2 halves; (3,1) beyond the grid, extrapolated from cell 2
/// with taper 0.5; (4,1) cell 3; (5,1) no transfer. Water level 0.4 m, current (1, 0).
struct TransferModel {
  std::unique_ptr<Model> mp = std::make_unique<Model>();
  Model& m = *mp;
  std::ostringstream out;

  TransferModel() {
    m.diag.con.out = &out;
    GridRecord& g = m.grid;
    g.ncells = 3, g.ncells_total = 4;
    g.zb.assign(4, 0.0f);
    g.zb[1] = -2, g.zb[2] = -4, g.zb[3] = -6, g.zb[4] = -6;
    m.sed.zb0 = g.zb;
    FlowState& f = m.hydro.flow;
    f.iwet.assign(4, 1);
    f.p.assign(4, 0.4f * 9.81f);
    m.hydro.set.gravinv = 1.0f / 9.81f;
    m.hydro.set.hdry = 0.05f;
    f.u.assign(4, 1.0f), f.v.assign(4, 0.0f), f.us.assign(4, 0.0f), f.vs.assign(4, 0.0f);
    f.u[3] = 1.5f, f.us[3] = 0.5f;  // the wave mass-flux velocity is taken off
    m.waves.steer_wet_max.assign(4, 1.0f);
    m.waves.steer_ucur.assign(4, 0.0f), m.waves.steer_vcur.assign(4, 0.0f);

    SteerRecord& st = m.steer;
    st.wg.wave_ni = kNi, st.wg.wave_nj = kNj;
    for (Array2<real>* a : {&st.wg_dep, &st.wg_depth, &st.wg_wse, &st.wg_ucur, &st.wg_vcur, &st.wg_cover})
      a->assign(kNi, kNj, 0.0f);
    st.wg_dep0.assign(kNi, kNj, 10.0f);
    st.wg_dep = st.wg_dep0;
    st.steer_scratch.assign(4, 0.0f);
    FlowToWaveCoefs& c = st.f2w;
    c.assign(kNi, kNj, 4);
    c.count(1, 1) = 1, c.cell(1, 1, 1) = 1, c.weight(1, 1, 1) = 1.0f;
    c.count(2, 1) = 2, c.cell(2, 1, 1) = 1, c.cell(2, 1, 2) = 2, c.weight(2, 1, 1) = c.weight(2, 1, 2) = 0.5f;
    c.count(3, 1) = 0, c.cell(3, 1, 1) = 2, c.weight(3, 1, 1) = 0.5f;
    c.count(4, 1) = 1, c.cell(4, 1, 1) = 3, c.weight(4, 1, 1) = 1.0f;
    c.count(5, 1) = -1, c.cell(5, 1, 1) = 4, c.weight(5, 1, 1) = 0.5f;

    WaveModelRecord& wm = m.wavemodel;
    // The wave model's fields are larger than the grid in use, as its own allocation.
    for (Array2<real>* a : {&wm.wm_depth, &wm.wm_eta, &wm.wm_ucur, &wm.wm_vcur}) a->assign(kNi + 2, kNj + 2, 0.0f);
    for (int i = 1; i <= kNi; ++i) wm.wm_depth(i, 1) = 10.0f;
    st.steer_tide_flow = 0.1f, st.steer_tide_wave = 0.3f;
    g.grid_angle = 30.0f;
    st.wg.wave_angle = 0.0f;
  }

  void methods(int bed, int wse, int vel) {
    m.steer.steer_bed_method = SteerBedMethod{bed}, m.steer.steer_wse_method = SteerWseMethod{wse},
    m.steer.steer_vel_method = SteerVelMethod{vel};
  }
};

using Row = std::vector<real>;

void expect_row(const Array2<real>& a, const Row& want, const char* what) {
  for (int i = 1; i <= kNi; ++i)
    EXPECT_NEAR(a(i, 1), want[static_cast<std::size_t>(i - 1)], 1e-4) << what << " at wave cell " << i;
}

TEST(FlowToWave, BedMethods) {
  struct Case {
    int bed;
    Row dep, wm_depth;
  };
  const Case cases[] = {
      {0, {10, 10, 10, 10, 10}, {10, 10, 10, 10, 10}},
      {1, {2, 3, 7, 6, 10}, {2, 3, 7, 6, 10}},            // blend beyond the grid: 0.5 10 + 0.5 4
      {2, {9.8, 9.8, 9.9, 9.8, 10}, {9.8, 9.8, 9.9, 9.8, 10}},  // 0.2 m of deposition, scaled by 0.5 outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("bed method " + std::to_string(c.bed));
    TransferModel t;
    if (c.bed == 2)
      for (int ic = 1; ic <= 4; ++ic) t.m.sed.zb0[ic] = t.m.grid.zb[ic] - 0.2f;
    t.methods(c.bed, 0, 0);
    steer_flow2wave(t.m);
    expect_row(t.m.steer.wg_dep, c.dep, "wg_dep");
    expect_row(t.m.wavemodel.wm_depth, c.wm_depth, "wm_depth");
    expect_row(t.m.steer.wg_depth, c.dep, "wg_depth");
    expect_row(t.m.steer.wg_cover, {1, 1, 1, 1, 1}, "coverage");
    EXPECT_EQ(t.m.wavemodel.wm_depth(kNi + 1, 1), 0.0f);  // beyond the grid in use: untouched
  }
}

TEST(FlowToWave, WaterLevelMethods) {
  struct Case {
    int wse;
    Row level;
    std::string message;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0}, "   wse(wave_time,wave_grid) = 0.0 m\n"},
      {1, {0.4, 0.4, 0.4, 0.4, 0}, "   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n"},
      {2, {0.3, 0.3, 0.3, 0.3, 0.3}, "   wse(wave_time,wave_grid) = tide(wave_time) = 0.300000012 m\n"},
      // 0.4 + 0.3 - 0.1; the tide shift also reaches the cell without a transfer.
      {3, {0.6, 0.6, 0.6, 0.6, 0.2},
       "   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n"
       "            + tide(wave_time) - tide(flow_time)\n"
       "   tide(flow_time) =  0.100000001    tide(wave_time) =  0.300000012     m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level method " + std::to_string(c.wse));
    TransferModel t;
    t.methods(1, c.wse, 0);
    steer_flow2wave(t.m);
    expect_row(t.m.steer.wg_wse, c.level, "wg_wse");
    expect_row(t.m.wavemodel.wm_eta, c.level, "wm_eta");
    Row depth = {2, 3, 7, 6, 10};
    for (int i = 0; i < kNi; ++i) depth[static_cast<std::size_t>(i)] += c.level[static_cast<std::size_t>(i)];
    expect_row(t.m.steer.wg_depth, depth, "wg_depth");
    const std::string con = t.out.str();
    EXPECT_EQ(con.substr(0, 38), "\n Starting flow-to-wave interpolation\n");
    EXPECT_NE(con.find(c.message), std::string::npos) << con;
    EXPECT_EQ(con.substr(con.size() - 38), " Flow-to-wave interpolation complete\n\n");
  }
}

TEST(FlowToWave, CurrentMethods) {
  struct Case {
    int vel;
    Row u, v;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
      // Grid angle 30 deg, wave grid 0: (1, 0) arrives as (cos 30, sin 30); scaled by 0.5 beyond.
      {1, {0.866025, 0.866025, 0.433013, 0.866025, 0}, {0.5, 0.5, 0.25, 0.5, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("current method " + std::to_string(c.vel));
    TransferModel t;
    t.methods(1, 0, c.vel);
    steer_flow2wave(t.m);
    expect_row(t.m.wavemodel.wm_ucur, c.u, "wm_ucur");
    expect_row(t.m.wavemodel.wm_vcur, c.v, "wm_vcur");
    if (c.vel == 1) {
      EXPECT_FLOAT_EQ(t.m.waves.steer_ucur[3], 1.0f);  // u - us
      EXPECT_NE(t.out.str().find("   vel(wave_time,wave_grid)=vel(flow_time,flow_grid)\n"), std::string::npos);
    } else {
      EXPECT_NE(t.out.str().find("   vel(wave_time,wave_grid)=0.0\n"), std::string::npos);
    }
  }
}

TEST(FlowToWave, DryWaveCellsAndTheNullValue) {
  struct Case {
    const char* name;
    int bed, wse, vel;
    int dry_flow_cell;  // 0: none
    real zb1;           // bed of flow cell 1
    int cell;           // the wave cell looked at
    bool dry;
    real wm_depth, eta, u;
  };
  const Case cases[] = {
      // Every listed flow cell dry now: coverage -999, dry, the wave model's depth kept.
      {"listed cells dry", 1, 3, 1, 3, -2, 4, true, 10, 0, 0},
      // Shallower than the drying depth.
      {"too shallow", 1, 0, 1, 0, -0.01f, 1, true, 10, 0, 0},
      // Bed method 2 beyond the grid from a dry cell: dry, not 10 + 999 m deep.
      {"null bed change", 2, 0, 0, 2, -2, 3, true, 10, 0, 0},
      // Level method 1 beyond the grid from a dry cell: dry, not a level of -999 / g.
      {"null level", 0, 1, 0, 2, -2, 3, true, 10, 0, 0},
      // A null current is no current: the cell stays wet and gets (0, 0), not 1000 m/s.
      {"null current", 0, 0, 1, 2, -2, 3, false, 10, 0, 0},
      // Beyond the grid from a wet cell: coverage 1, wet, depth from the blend.
      {"beyond the grid", 1, 1, 1, 0, -2, 3, false, 7, 0.4f, 0.433013f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransferModel t;
    t.methods(c.bed, c.wse, c.vel);
    if (c.dry_flow_cell > 0) t.m.hydro.flow.iwet[c.dry_flow_cell] = 0;
    t.m.grid.zb[1] = c.zb1;
    steer_flow2wave(t.m);
    const SteerRecord& st = t.m.steer;
    const int i = c.cell;
    if (c.dry) {
      EXPECT_EQ(st.wg_cover(i, 1), 0.0f);
      EXPECT_FLOAT_EQ(st.wg_depth(i, 1), 1e-5f);
    } else {
      EXPECT_EQ(st.wg_cover(i, 1), 1.0f);
      EXPECT_GT(st.wg_depth(i, 1), 1.0f);
    }
    EXPECT_NEAR(t.m.wavemodel.wm_depth(i, 1), c.wm_depth, 1e-4);
    EXPECT_NEAR(t.m.wavemodel.wm_eta(i, 1), c.eta, 1e-4);
    EXPECT_NEAR(t.m.wavemodel.wm_ucur(i, 1), c.u, 1e-4);
    EXPECT_EQ(t.m.wavemodel.wm_vcur(i, 1) == 0.0f, c.u == 0.0f);
    for (int k = 1; k <= kNi; ++k) EXPECT_LT(std::fabs(st.wg_dep(k, 1)), 100.0f) << k;
  }
}

TEST(FlowToWave, SingleFieldForms) {
  TransferModel t;
  CellField<real> v(4, 0.0f);
  v[1] = 1, v[2] = 3, v[3] = 5, v[4] = 7;
  Array2<real> out(kNi, kNj, -1.0f), outy(kNi, kNj, -1.0f);
  t.m.hydro.flow.iwet[3] = 0;
  steer_flow2wave_scalar(t.m, v, out, Extrapolation::scale);
  expect_row(out, {1, 2, 1.5f, -999, -1}, "scalar");
  steer_flow2wave_vector(t.m, v, v, out, outy, Extrapolation::copy);
  expect_row(out, {1, 2, 3, -999, -1}, "vector x");
  expect_row(outy, {1, 2, 3, -999, -1}, "vector y");
}

// --- Tide level -----------------------------------------------------------------------

struct TideModel {
  std::unique_ptr<Model> mp = std::make_unique<Model>();
  Model& m = *mp;
  std::ostringstream out;
  TideModel() {
    m.diag.con.out = &out;
    m.hydro.time.ramp_factor = 1.0f;
  }
  template <class S>
  static void cells(S& s, int n, real start = 0.0f) {
    s.ncells = n;
    s.cells.assign(n, 1);
    s.wse_init.assign(n, start);
  }
  BndWseStr& wse(real value, real offset, int n = 3, real start = 0.0f) {
    BndRecord& b = m.bnd;
    b.nbnd_wse++;
    Array1<BndWseStr> grown(b.nbnd_wse);
    for (int s = 1; s < b.nbnd_wse; ++s) grown[s] = b.bnd_wse_str[s];
    b.bnd_wse_str = grown;
    BndWseStr& s = b.bnd_wse_str[b.nbnd_wse];
    cells(s, n, start);
    s.wse_value = value, s.wse_offset = offset;
    return s;
  }
};

TEST(TideLevel, KnownLevels) {
  {
    SCOPED_TRACE("constant 0.5 + offset 0.1, ramp over");
    TideModel t;
    t.wse(0.5f, 0.1f);
    EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 3600.0f), 0.6f);
  }
  {
    SCOPED_TRACE("ramp 0.5: 0.3 + 0.5 S(m), S at the middle cell");
    TideModel t;
    BndWseStr& s = t.wse(0.5f, 0.1f, 5);
    for (int k = 1; k <= 5; ++k) s.wse_init[k] = 10.0f * k;  // middle cell 5/2 = 2
    // The flow's ramp at the time asked, not the ramp of the moment: halfway through a
    // 2 h cosine ramp it is 0.5, at its start 0.
    t.m.hydro.time.ramp_duration = 2.0f;
    t.m.hydro.time.ramp_factor = 1.0f;
    EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 3600.0f), 0.3f + 0.5f * 20.0f);
    EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 0.0f), 20.0f);
    EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 3.0f * 3600.0f), 0.6f);
  }
  {
    SCOPED_TRACE("two strings 0.2 and 0.6");
    TideModel t;
    t.wse(0.2f, 0.0f);
    t.wse(0.6f, 0.0f);
    EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 0.0f), 0.4f);
  }
  {
    SCOPED_TRACE("no water-level string, flux strings only");
    TideModel t;
    t.m.bnd.nbnd_flux = 1;
    t.m.bnd.bnd_flux_str.assign(1);
    EXPECT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 0.0f), 0.0f);
  }
}

TEST(TideLevel, MiddleCellOfEveryKind) {
  // Per-cell levels 1..n at the cells: the level found names the cell used.
  struct Case {
    int n, cell;
  };
  for (const Case c : {Case{7, 3}, Case{8, 4}, Case{1, 1}, Case{2, 1}}) {
    SCOPED_TRACE(c.n);
    for (int kind : {4, 5, 7, 8, 9, 10}) {
      SCOPED_TRACE(kind);
      TideModel t;
      BndRecord& b = t.m.bnd;
      auto fill_series = [&](auto& s) {
        TideModel::cells(s, c.n);
        s.ntimes = 1;
        s.times.assign(1, 0.0f);
        s.wse.assign(c.n, 1, 0.0f);
        for (int k = 1; k <= c.n; ++k) s.wse(k, 1) = static_cast<real>(k);
      };
      auto fill_nest = [&](auto& s) {
        TideModel::cells(s, c.n);
        s.wse_bc.assign(c.n, 0.0f);
        for (int k = 1; k <= c.n; ++k) s.wse_bc[k] = static_cast<real>(k);
      };
      auto fill_tdb = [&](auto& s) {
        TideModel::cells(s, c.n);
        s.ncons = 1;
        s.speed.assign(1, 0.0f), s.nodal_f.assign(1, 1.0f), s.eq_arg.assign(1, 0.0f);
        s.amp.assign(c.n, 1, 0.0f);
        s.phase.assign(c.n, 1, 0.0f);
        for (int k = 1; k <= c.n; ++k) s.amp(k, 1) = static_cast<real>(k);
      };
      switch (kind) {
        case 4: b.nbnd_mwse = 1, b.bnd_mwse_str.assign(1), fill_series(b.bnd_mwse_str[1]); break;
        case 5: b.nbnd_mwsevel = 1, b.bnd_mwsevel_str.assign(1), fill_series(b.bnd_mwsevel_str[1]); break;
        case 7: b.nbnd_nest_wse = 1, b.bnd_nest_wse_str.assign(1), fill_nest(b.bnd_nest_wse_str[1]); break;
        case 8: b.nbnd_nest_wsevel = 1, b.bnd_nest_wsevel_str.assign(1), fill_nest(b.bnd_nest_wsevel_str[1]); break;
        case 9: b.nbnd_tdb_wse = 1, b.bnd_tdb_wse_str.assign(1), fill_tdb(b.bnd_tdb_wse_str[1]); break;
        default: b.nbnd_tdb_wsevel = 1, b.bnd_tdb_wsevel_str.assign(1), fill_tdb(b.bnd_tdb_wsevel_str[1]); break;
      }
      EXPECT_FLOAT_EQ(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 0.0f), static_cast<real>(c.cell));
    }
  }
}

TEST(TideLevel, ConstituentSumsAndSeries) {
  TideModel t;
  BndRecord& b = t.m.bnd;
  // Kind 2, harmonics: offset 0.1 + 0.5 cos(0.5 t - 0.2) + 0.2 cos(1.0 t), t in hours: the
  // phase is a lag, as the boundary takes it.
  b.nbnd_tide = 1;
  b.bnd_tide_str.assign(1);
  BndTideStr& tide = b.bnd_tide_str[1];
  TideModel::cells(tide, 4);
  tide.ncons = 2, tide.wse_offset = 0.1f, tide.tidal_corr = false;
  tide.amp.assign(2), tide.speed.assign(2), tide.phase.assign(2);
  tide.amp[1] = 0.5f, tide.speed[1] = 0.5f, tide.phase[1] = 0.2f;
  tide.amp[2] = 0.2f, tide.speed[2] = 1.0f, tide.phase[2] = 0.0f;
  const double h = 3.0;
  const double l2 = 0.1 + 0.5 * std::cos(0.5 * h - 0.2) + 0.2 * std::cos(h);
  EXPECT_NEAR(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 3.0f * 3600.0f), l2, 1e-5);

  // Kind 9: per-cell amplitude and phase of the middle cell (2 of 4).
  b.nbnd_tdb_wse = 1;
  b.bnd_tdb_wse_str.assign(1);
  BndTdbWseStr& db = b.bnd_tdb_wse_str[1];
  TideModel::cells(db, 4);
  db.ncons = 1, db.wse_offset = -0.05f;
  db.speed.assign(1, 0.25f), db.nodal_f.assign(1, 1.0f), db.eq_arg.assign(1, 0.0f);
  db.amp.assign(4, 1, 9.0f), db.phase.assign(4, 1, 9.0f);
  db.amp(2, 1) = 0.8f, db.phase(2, 1) = 1.0f;
  const double l9 = -0.05 + 0.8 * std::cos(0.25 * h - 1.0);
  EXPECT_NEAR(steer_tide_level(t.m.diag, t.m.bnd, t.m.hydro.time, 3.0f * 3600.0f), (l2 + l9) / 2.0, 1e-5);

  // Kind 3 series: quadratic through three points, end values held outside.
  TideModel s;
  BndWseStr& w = s.wse(99.0f, 0.5f);
  w.npts = 4, w.interp_order = 3;
  w.times.assign(4), w.values.assign(4);
  const real tt[] = {0, 1, 2, 3}, vv[] = {0, 1, 4, 9};
  for (int k = 1; k <= 4; ++k) w.times[k] = tt[k - 1], w.values[k] = vv[k - 1];
  EXPECT_NEAR(steer_tide_level(s.m.diag, s.m.bnd, s.m.hydro.time, 1.5f * 3600.0f), 2.25 + 0.5,
              1e-5);  // t^2 exactly at order 2
  EXPECT_NEAR(steer_tide_level(s.m.diag, s.m.bnd, s.m.hydro.time, -5.0f * 3600.0f), 0.0 + 0.5, 1e-6);
  EXPECT_NEAR(steer_tide_level(s.m.diag, s.m.bnd, s.m.hydro.time, 50.0f * 3600.0f), 9.0 + 0.5, 1e-5);
  w.interp_order = 1;  // the string's own order limits it
  EXPECT_NEAR(steer_tide_level(s.m.diag, s.m.bnd, s.m.hydro.time, 1.5f * 3600.0f), 2.5 + 0.5, 1e-5);
}

// The level the steering takes for a string is the level the boundary imposes at the
// string's middle cell at the same time, ramp included: constituents with their nodal
// factors and equilibrium arguments on the start year's clock, harmonics with a lag along
// the string, both kinds of tidal-database strings, a single level with a gradient along
// the string and per-cell series with the string's offset.
TEST(TideLevel, IsTheLevelTheBoundaryImposesAtTheMiddleCell) {
  enum class Kind { constituents, harmonics, database, database_vel, level, cell_series };
  for (Kind kind : {Kind::constituents, Kind::harmonics, Kind::database, Kind::database_vel, Kind::level,
                    Kind::cell_series}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TideModel t;
    BndRecord& b = t.m.bnd;
    HydroTime& ht = t.m.hydro.time;
    ht.ramp_duration = 1.5f;
    ht.start_year_hrs = 3653.0f;  // 2 June, 05:00
    const int n = 5;              // middle cell 2
    auto per_cell = [&](auto& s) {
      TideModel::cells(s, n, 0.3f);
      s.wse_bc.assign(n, 0.0f);
      s.wse_init[2] = -0.4f;
      s.wse_offset = 0.07f;
      s.ncons = 2;
      s.speed.assign(2), s.nodal_f.assign(2), s.eq_arg.assign(2);
      s.speed[1] = 0.5058680f, s.speed[2] = 0.5235988f;  // M2 and S2, rad/h
      s.nodal_f[1] = 0.97f, s.nodal_f[2] = 1.0f;
      s.eq_arg[1] = 4.1f, s.eq_arg[2] = 0.0f;
    };
    if (kind == Kind::level) {
      // One level with a gradient along the string: the middle cell's own increment.
      b.nbnd_wse = 1;
      b.bnd_wse_str.assign(1);
      BndWseStr& s = b.bnd_wse_str[1];
      TideModel::cells(s, n, 0.3f);
      s.wse_bc.assign(n, 0.0f), s.wse_add.assign(n, 0.0f);
      s.wse_value = 0.8f, s.wse_offset = 0.07f, s.npts = 0;
      for (int j = 1; j <= n; ++j) s.wse_add[j] = 0.01f * j;
    } else if (kind == Kind::cell_series) {
      // Straight-line series per cell (any order fits them alike) and the string's offset.
      b.nbnd_mwse = 1;
      b.bnd_mwse_str.assign(1);
      BndMultiWseStr& s = b.bnd_mwse_str[1];
      TideModel::cells(s, n, 0.3f);
      s.wse_bc.assign(n, 0.0f);
      s.wse_offset = 0.07f, s.ntimes = 3, s.interp_order = 2;
      s.times.assign(3), s.wse.assign(n, 3, 0.0f);
      for (int k = 1; k <= 3; ++k) s.times[k] = 6.0f * (k - 1);
      for (int j = 1; j <= n; ++j)
        for (int k = 1; k <= 3; ++k) s.wse(j, k) = 0.1f * j + 0.05f * s.times[k];
    } else if (kind == Kind::constituents || kind == Kind::harmonics) {
      b.nbnd_tide = 1;
      b.bnd_tide_str.assign(1);
      BndTideStr& s = b.bnd_tide_str[1];
      per_cell(s);
      s.tidal_corr = kind == Kind::constituents;
      s.amp.assign(2), s.phase.assign(2);
      s.amp[1] = 1.1f, s.amp[2] = 0.35f;
      s.phase[1] = 2.4f, s.phase[2] = 5.9f;  // lags (rad): the boundary subtracts them
      s.lag.assign(n, 2, 0.0f);
      s.wse_add.assign(n, 0.0f);
      for (int j = 1; j <= n; ++j) s.lag(j, 1) = 0.1f * (j - 2), s.lag(j, 2) = 0.12f * (j - 2), s.wse_add[j] = 0.01f * j;
      if (!s.tidal_corr) s.nodal_f.clear(), s.eq_arg.clear();
    } else {
      BndTdbWseStr* s = nullptr;
      if (kind == Kind::database) {
        b.nbnd_tdb_wse = 1;
        b.bnd_tdb_wse_str.assign(1);
        s = &b.bnd_tdb_wse_str[1];
      } else {
        b.nbnd_tdb_wsevel = 1;
        b.bnd_tdb_wsevel_str.assign(1);
        BndTdbWseVelStr& v = b.bnd_tdb_wsevel_str[1];
        v.u_amp.assign(n, 2, 0.2f), v.v_amp.assign(n, 2, 0.1f), v.u_phase.assign(n, 2, 1.0f), v.v_phase.assign(n, 2, 2.0f);
        v.u_bc.assign(n, 0.0f), v.v_bc.assign(n, 0.0f), v.u_init.assign(n, 0.0f), v.v_init.assign(n, 0.0f);
        s = &v;
      }
      per_cell(*s);
      s->amp.assign(n, 2, 9.0f), s->phase.assign(n, 2, 9.0f);
      s->amp(2, 1) = 0.9f, s->amp(2, 2) = 0.3f, s->phase(2, 1) = 2.2f, s->phase(2, 2) = 0.4f;
    }
    for (const real hours : {0.0f, 0.75f, 1.0f, 2.0f, 7.25f, 12.5f}) {
      SCOPED_TRACE(hours);
      ht.time = 3600.0f * hours;
      ht.time_hrs = hours;
      ht.ramp_factor = ramp_cosine(hours, ht.ramp_duration);
      bnd_update(t.m);
      const real imposed = kind == Kind::constituents || kind == Kind::harmonics ? b.bnd_tide_str[1].wse_bc[2]
                           : kind == Kind::database                            ? b.bnd_tdb_wse_str[1].wse_bc[2]
                           : kind == Kind::database_vel                        ? b.bnd_tdb_wsevel_str[1].wse_bc[2]
                           : kind == Kind::level                               ? b.bnd_wse_str[1].wse_bc[2]
                                                                               : b.bnd_mwse_str[1].wse_bc[2];
      EXPECT_NEAR(steer_tide_level(t.m.diag, b, ht, ht.time), imposed, 1e-6);
    }
  }
  {
    // Harmonics do not depend on the start date, constituents do.
    TideModel t;
    BndRecord& b = t.m.bnd;
    b.nbnd_tide = 1;
    b.bnd_tide_str.assign(1);
    BndTideStr& s = b.bnd_tide_str[1];
    TideModel::cells(s, 2);
    s.ncons = 1, s.tidal_corr = false;
    s.amp.assign(1, 1.0f), s.speed.assign(1, 0.5f), s.phase.assign(1, 0.0f);
    const real before = steer_tide_level(t.m.diag, b, t.m.hydro.time, 3600.0f);
    t.m.hydro.time.start_year_hrs = 100.0f;
    EXPECT_EQ(steer_tide_level(t.m.diag, b, t.m.hydro.time, 3600.0f), before);
    EXPECT_NEAR(before, std::cos(0.5), 1e-6);
    s.tidal_corr = true, s.nodal_f.assign(1, 1.0f), s.eq_arg.assign(1, 0.0f);
    EXPECT_NEAR(steer_tide_level(t.m.diag, b, t.m.hydro.time, 3600.0f), std::cos(0.5 * 101.0), 1e-5);
  }
}

}  // namespace
}  // namespace qel
