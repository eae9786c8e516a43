// Surface stress and depth eddy viscosity of the quasi-3D terms: the record stays at zero
// in every run, so only the wind reaches the surface stress; the wave part and the
// viscosity are checked with coefficients set by hand against worked values.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "records/model.h"
#include "wave_formulas/quasi3d.h"

using namespace qel;

namespace {

constexpr int kCells = 3;

// Three cells of 4 m^2 holding 2 m of water, no waves, no wind.
std::unique_ptr<Model> small_model(int run_mode) {
  auto m = std::make_unique<Model>();
  m->run.run_mode = static_cast<RunMode>(run_mode);
  m->grid.ncells = kCells;
  m->grid.areap.assign(kCells, 4.0f);
  m->hydro.set.grav = 9.81f;
  m->hydro.set.rhow = 1025.0f;
  FlowState& f = m->hydro.flow;
  f.h.assign(kCells, 2.0f);
  for (CellField<real>* a : {&f.u, &f.v, &f.us, &f.vs}) a->assign(kCells, 0.0f);
  return m;
}

void give_wave_fields(Model& m) {
  WaveRecord& w = m.waves;
  w.Whgt.assign(kCells, 1.0f);
  w.wunitx.assign(kCells, 0.6f);
  w.wunity.assign(kCells, 0.8f);
  w.wavediss.assign(kCells, 0.3f);
  w.roller_energy_x2.assign(kCells, 2.0f);
}

Q3dSurface surface_of(const Model& m, int i) {
  return q3d_effective_velocity(m.waves, m.hydro, m.met, m.grid, has_waves(m.run.run_mode), i);
}

void expect_stress(const Q3dSurface& s, double sx, double sy, double rhow = 1025.0) {
  const double tol = 1e-6 * std::max(1.0, std::hypot(sx, sy));
  EXPECT_NEAR(s.sx, sx, tol);
  EXPECT_NEAR(s.sy, sy, tol);
  EXPECT_NEAR(s.w, std::sqrt(std::hypot(sx, sy) / rhow), 1e-6);
}

}  // namespace

TEST(Quasi3d, WithoutWindTheSurfaceIsStillInEveryRunMode) {
  for (int mode : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(mode);
    auto m = small_model(mode);
    // Without waves (modes 1 and 2) the wave fields need not exist at all.
    if (mode >= 3) give_wave_fields(*m);
    for (int i = 1; i <= kCells; ++i) expect_stress(surface_of(*m, i), 0, 0);
  }
}

TEST(Quasi3d, WindStressOfEachFrameAndSource) {
  struct Case {
    const char* name;
    int frame;
    bool curve, field, stations;
    double sx, sy;
  };
  // Curve stress (1.5e-4, -2e-4); per-cell stress (3e-4, 4e-4); wind (10, -5) m/s, current
  // (1, 0.5), mass-flux velocity (0.2, 0.1), drag 2 m^3/s on 4 m^2.
  const Case cases[] = {
      {"Eulerian curve", 0, true, false, false, 1.5e-4, -2e-4},
      {"Eulerian curve wins over a field", 0, true, true, false, 1.5e-4, -2e-4},
      {"Eulerian met file", 0, false, true, false, 3e-4, 4e-4},
      {"Eulerian stations", 0, false, false, true, 3e-4, 4e-4},
      {"Lagrangian curve", 1, true, false, false, 0.5 * (10 - 1 + 0.2), 0.5 * (-5 - 0.5 + 0.1)},
      {"Lagrangian stations", 1, false, false, true, 0.5 * (7 - 1 + 0.2), 0.5 * (3 - 0.5 + 0.1)},
      {"Lagrangian without wind", 1, false, false, false, 0, 0},
      {"unknown frame", 2, true, true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = small_model(2);
    MetSettings& s = m->met.set;
    s.wind_ref_frame = WindRefFrame{c.frame};
    s.wind_curve_on = c.curve;
    s.wind_field_on = c.field;
    s.met_stations_on = c.stations;
    s.wind_stress_const[0] = 1.5e-4f;
    s.wind_stress_const[1] = -2e-4f;
    s.wind_vel_const[0] = 10.0f;
    s.wind_vel_const[1] = -5.0f;
    MetRecord& r = m->met;
    r.tauwindx.assign(kCells, 3e-4f);
    r.tauwindy.assign(kCells, 4e-4f);
    r.wind_vel_x.assign(kCells, 7.0f);
    r.wind_vel_y.assign(kCells, 3.0f);
    r.wind_drag_cell.assign(kCells, 2.0f);
    FlowState& f = m->hydro.flow;
    f.u.fill(1.0f);
    f.v.fill(0.5f);
    f.us.fill(0.2f);
    f.vs.fill(0.1f);
    for (int i = 1; i <= kCells; ++i) expect_stress(surface_of(*m, i), c.sx, c.sy);
  }
}

TEST(Quasi3d, WavePartOnlyWithItsFactorAndOnlyWithWaves) {
  // F = q (g a b E2 + (1 - a) D) / sqrt(g h), stress = unit vector F H / (2 sqrt 2 h).
  struct Case {
    int mode;
    real efficiency;
    double sx, sy;
  };
  const Case cases[] = {
      {3, 1.0f, 0.0469814, 0.0626418},
      {5, 0.5f, 0.0270825, 0.0361101},
      {2, 0.5f, 0, 0},  // no waves in this run mode: the fields are not read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " efficiency " << c.efficiency);
    auto m = small_model(c.mode);
    give_wave_fields(*m);
    m->waves.q3d_surface_factor = 1.0f;
    m->waves.roller_efficiency = c.efficiency;
    m->waves.roller_diss_coef = 0.1f;
    expect_stress(surface_of(*m, 2), c.sx, c.sy);
  }
}

TEST(Quasi3d, DepthEddyViscosity) {
  const WaveRecord zero;
  for (real h : {0.01f, 2.0f, 500.0f})
    for (real b : {-3.0f, 0.0f, 1e6f}) EXPECT_EQ(eddy_viscosity_depth(zero, 9.81f, h, b, 0.25f), 0.0f);
  WaveRecord w;
  w.q3d_visc_base = 0.01f;
  w.q3d_visc_celerity = 0.1f;
  w.q3d_visc_shear = 0.2f;
  EXPECT_NEAR(eddy_viscosity_depth(w, 9.81f, 3.0f, 0.5f, 0.25f), 2.0874827, 1e-5);
}
