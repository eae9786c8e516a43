// Water properties (equation of state, viscosity, salinity of a given density), the
// Coriolis field on f- and beta-planes, cell latitudes and the streamline curvature.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/water.h"
#include "hydro_test_util.h"
#include "core/ftext.h"
#include "xmdf/xf.h"

namespace qel {
namespace {

using test::HydroModel;

TEST(WaterProperties, DefaultSeaWater) {
  const real rho = water_density_unesco_fn(15.0f, 35.0f);
  EXPECT_EQ(ftext::F(rho, 9, 2), "  1025.97");
  const real nu = water_dyn_viscosity_fn(15.0f, 35.0f) / rho;
  EXPECT_EQ(ftext::ES(nu, 11, 3), "  1.181E-06");
  EXPECT_NEAR(nu, 1.1812e-6f, 5e-11f);
  // Pure water at 4 deg C is densest, near 1000 kg/m^3.
  EXPECT_NEAR(water_density_unesco_fn(4.0f, 0.0f), 999.975f, 0.001f);
  EXPECT_GT(water_density_unesco_fn(4.0f, 0.0f), water_density_unesco_fn(10.0f, 0.0f));
}

TEST(WaterProperties, SalinityOfAGivenDensity) {
  struct Case {
    real rho;
    real salinity;
    int range;
  };
  // Below fresh water (999.10 at 15 deg C) the salinity is 0; the search never leaves
  // the range of the equation of state (the plain secant search reaches S < 0 and NaN).
  const std::vector<Case> cases = {
      {1025.0f, 33.74f, 0}, {1000.0f, 1.16f, 0}, {1025.97f, 35.0f, 0},
      {998.0f, 0.0f, -1},   {950.0f, 0.0f, -1},  {1100.0f, 42.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rho);
    int range = 7;
    const real s = salinity_from_density(15.0f, c.rho, range);
    EXPECT_EQ(range, c.range);
    EXPECT_FALSE(std::isnan(s));
    EXPECT_EQ(ftext::F(s, 8, 2), ftext::F(c.salinity, 8, 2));
    if (range == 0) {
      EXPECT_NEAR(water_density_unesco_fn(15.0f, s), c.rho, 0.002f);
    }
  }
}

TEST(WaterProperties, InitialisationKeepsGivenValues) {
  {
    SCOPED_TRACE("density given: salinity derived, viscosity from it and the given density");
    HydroSettings s;
    s.rhow = 1025.0f;
    s.density_method = WaterProperty::given;
    EXPECT_EQ(water_properties_init(s), 0);
    EXPECT_FLOAT_EQ(s.rhow, 1025.0f);
    EXPECT_EQ(ftext::F(s.water_salinity, 8, 2), "   33.74");
    EXPECT_FLOAT_EQ(s.viscos, water_dyn_viscosity_fn(15.0f, s.water_salinity) / 1025.0f);
  }
  {
    SCOPED_TRACE("viscosity given");
    HydroSettings s;
    s.viscos = 1.3e-6f;
    s.viscosity_method = WaterProperty::given;
    water_properties_init(s);
    EXPECT_FLOAT_EQ(s.viscos, 1.3e-6f);
    EXPECT_EQ(ftext::F(s.rhow, 9, 2), "  1025.97");
  }
}

TEST(Coriolis, PlaneFunctions) {
  EXPECT_EQ(ftext::ES(coriolis_fplane_fn(30.0f), 11, 4), " 7.2722E-05");
  EXPECT_FLOAT_EQ(coriolis_fplane_fn(0.0f), 0.0f);
  EXPECT_LT(coriolis_fplane_fn(-30.0f), 0.0f);
  CellField<real> y(3), f(3);
  y[1] = -100000.0f;
  y[2] = 0.0f;
  y[3] = 100000.0f;
  coriolis_betaplane_fill(30.0f, 0.0f, y, f);
  EXPECT_EQ(ftext::ES(f[3], 11, 4), " 7.4699E-05");
  EXPECT_FLOAT_EQ(f[2], coriolis_fplane_fn(30.0f));
  EXPECT_NEAR(f[1] + f[3], 2.0f * f[2], 1e-12f);
}

TEST(StreamlineCurvature, UniformFlowAndSmallSpeeds) {
  EXPECT_FLOAT_EQ(streamline_curvature(1.0f, 0.5f, 1.25f, 0, 0, 0, 0), 0.0f);
  // Solid-body rotation u = -w y, v = w x at (r, 0): speed w r, curvature 1/r.
  const real w = 0.01f, r = 50.0f;
  EXPECT_NEAR(streamline_curvature(0.0f, w * r, w * w * r * r, 0.0f, -w, w, 0.0f), 1.0f / r, 1e-6f);
  // Below 1e-6 the squared speed is floored: denominator 1e-9.
  EXPECT_NEAR(streamline_curvature(1e-4f, 0.0f, 1e-8f, 0.0f, 0.0f, 1.0f, 0.0f), 10.0f, 1e-3f);
}

class CoriolisField : public ::testing::Test {
 protected:
  HydroModel q;
  void SetUp() override {
    q.cards("HYDRO_TIMESTEP 60\nWATER_PONDING ON\n");
    // 3 x 5 cells of 10 km: the middle row lies at the mean north coordinate.
    test::cart_grid(q.m, 3, 5, 10000.0f, 50000.0f);
    q.m.grid.grid_lat_avg = 30.0f;
  }
};

TEST_F(CoriolisField, FPlaneEveryCellIncludingGhosts) {
  hydro_init(q.m);
  const CellField<real>& f = q.m.hydro.flow.fcor;
  ASSERT_EQ(f.size(), q.m.grid.ncells_total);
  for (int i = 1; i <= f.size(); ++i) EXPECT_EQ(ftext::ES(f[i], 11, 4), " 7.2722E-05");
  EXPECT_FLOAT_EQ(q.m.hydro.set.coriolis_f0, 1.4544411e-4f * 0.5f);
}

TEST_F(CoriolisField, BetaPlaneAroundTheMeanNorthCoordinate) {
  q.cards("CORIOLIS_APPROXIMATION BETA\n");
  hydro_init(q.m);
  const GridRecord& g = q.m.grid;
  const CellField<real>& f = q.m.hydro.flow.fcor;
  const real f0 = q.m.hydro.set.coriolis_f0;
  EXPECT_NEAR(q.m.hydro.set.coriolis_beta, 1.4544411e-4 * std::cos(30.0 * 0.017453292) / 6371000.0,
              1e-16);
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(f[test::cell_at(3, i, 3)], f0);  // the middle row
    // Two rows (100 km) north of the middle.
    EXPECT_EQ(ftext::ES(f[test::cell_at(3, i, 5)], 11, 4), " 7.4699E-05");
  }
  // Ghost cells continue the plane (a ghost north of the top row lies 150 km north).
  for (int i = g.ncells + 1; i <= g.ncells_total; ++i) {
    const real yc = g.global_centres ? grid_y_global(g, i) : g.y[i];
    EXPECT_NEAR(f[i], f0 + q.m.hydro.set.coriolis_beta * (yc - 125000.0f), 1e-10f);
  }
}

// Writes a model-parameters file holding the property "Lats" in group `group`.
std::string write_lats(const std::string& name, const std::string& group,
                       const std::vector<float>& lats) {
  const std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
  xid fid = -1, gid = -1, st = -1;
  EXPECT_GE(xf_create_file(path, true, fid, st), 0);
  EXPECT_GE(xf_create_generic_group(fid, group, gid, st), 0);
  if (!lats.empty()) {
    EXPECT_GE(xf_write_property_floats(gid, "Lats", static_cast<int>(lats.size()),
                                       std::span<const float>(lats), -1, st),
              0);
  }
  xf_close_group(gid, st);
  xf_close_file(fid, st);
  return path;
}

TEST_F(CoriolisField, LatitudesMoveTheParameterOnlyThroughTheirMean) {
  // Two fields with the mean 20 (the first value is always replaced by the second).
  const std::vector<std::vector<float>> fields = {
      {99, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20},
      {-5, 20, 10, 30, 10, 30, 10, 30, 10, 30, 10, 30, 10, 30, 20},
  };
  std::vector<real> fcor;
  for (std::size_t n = 0; n < fields.size(); ++n) {
    SCOPED_TRACE(n);
    HydroModel h;
    h.cards("HYDRO_TIMESTEP 60\n");
    test::cart_grid(h.m, 3, 5, 10000.0f, 50000.0f);
    h.m.run.mp_file = write_lats("lats" + std::to_string(n) + ".h5", "Lat Group", fields[n]);
    h.m.grid.cell_lat_dataset.path = "Lat Group/Lats";
    hydro_init(h.m);
    EXPECT_FLOAT_EQ(h.m.grid.grid_lat_avg, 20.0f);
    fcor.push_back(h.m.hydro.flow.fcor[1]);
    EXPECT_EQ(h.take_out().find("Error reading"), std::string::npos);
  }
  EXPECT_EQ(fcor[0], fcor[1]);
}

TEST_F(CoriolisField, UnreadableLatitudesGiveZeroOnce) {
  q.m.run.mp_file = write_lats("nolats.h5", "Lat Group", {});
  q.m.grid.cell_lat_dataset.path = "Lat Group/Lats";
  hydro_init(q.m);
  EXPECT_FLOAT_EQ(q.m.grid.grid_lat_avg, 0.0f);
  EXPECT_FLOAT_EQ(q.m.hydro.set.coriolis_f0, 0.0f);
  const std::string out = q.take_out();
  EXPECT_EQ(out, " Error reading all Latitudes - setting latitude to zero.\n");
}

TEST_F(CoriolisField, NoneMeansNoLatitudes) {
  q.m.grid.cell_lat_dataset.path = "NONE  ";
  hydro_init(q.m);
  EXPECT_FLOAT_EQ(q.m.grid.grid_lat_avg, 30.0f);
  EXPECT_TRUE(q.take_out().empty());
}

}  // namespace
}  // namespace qel
