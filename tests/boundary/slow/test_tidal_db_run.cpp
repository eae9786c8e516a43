// A channel forced by a tidal-database string: the database's constituents at the string
// cells, summed at every step with their nodal factors and equilibrium arguments, and the
// level of the short closed channel following that tide.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "open_run.h"

namespace qel::test {
namespace {

TEST(OpenTidalDatabase, ChannelLevelFollowsTheDatabaseTide) {
  OpenRun r;
  // 10 km x 2 km, 10 m deep, in UTM zone 17 on the equator near 81 W; the database's
  // two triangles cover the channel with an M2 tide of 0.1 m, phase 0, everywhere.
  constexpr int nx = 20, ny = 4;
  r.write("chan.cart", "GRID_ANGLE 0.0\nGRID_ORIGIN_X 500000.0\nGRID_ORIGIN_Y 10000.0\n"
                       "GRID_NUMBER_CELLS_X 20\nGRID_NUMBER_CELLS_Y 4\nGRID_RESOLUTION_X 500.0 m\n"
                       "GRID_RESOLUTION_Y 500.0 m\nGRID_DEPTHS_BEGIN\n" +
                           [] {
                             std::string d;
                             for (int c = 0; c < nx * ny; ++c) d += "10\n";
                             return d;
                           }() +
                           "GRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n" + [] {
                             std::string a;
                             for (int c = 0; c < nx * ny; ++c) a += "1\n";
                             return a;
                           }() + "GRID_ACTIVITY_END\n");
  r.write("chan.bid", west_east_bid(nx, ny));
  std::filesystem::create_directories(r.dir.path() / "db");
  r.write("db/ec2001.grd", "g\n2 4\n1 -82 -1 10\n2 -80 -1 10\n3 -80 1 10\n4 -82 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
  r.write("db/ec2001.tdb", "1\n1.405189e-4 1 0 M2\n4\n1 0.1 0\n0 0\n0 0\n2 0.1 0\n0 0\n0 0\n3 0.1 0\n0 0\n0 0\n4 0.1 0\n0 0\n0 0\n");
  int steps = 0;
  double worst = 0.0;
  r.probe = [&](Model& m) {
    ++steps;
    const BndTdbWseStr& s = m.bnd.bnd_tdb_wse_str[1];
    const HydroTime& t = m.hydro.time;
    // The tide the string imposes: f a cos(w (t + hours since 1 January) + V0 - g).
    const double T = t.time_hrs + t.start_year_hrs;
    const double tide = s.nodal_f[1] * 0.1 * std::cos(s.speed[1] * T + s.eq_arg[1]);
    for (int j = 1; j <= s.ncells; ++j) EXPECT_NEAR(s.wse_bc[j], t.ramp_factor * tide, 2e-5) << t.time_hrs;
    // A channel this short (a tenth of the tide's quarter wave) rises and falls with it.
    if (t.ramp_factor >= 1.0f) worst = std::max(worst, std::fabs(level(m, nx * 2) - tide));
  };
  r.run("GRID_FILE chan.cart\nSTARTING_DATE_TIME 2000-01-01 00:00:00\n"
        "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n"
        "HYDRO_TIMESTEP 300 s\nDURATION_RAMP 3.0 hrs\nDURATION_RUN 27.0 hrs\nMANNINGS_N_CONSTANT 0.02\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n"
        "TIDAL_DATABASE_BEGIN\nNAME EC2001\nPATH " +
        (r.dir.path() / "db").string() + "\nTIDAL_DATABASE_END\nBOUNDARY_END\n");
  const BndTdbWseStr& s = r.m.bnd.bnd_tdb_wse_str[1];
  ASSERT_EQ(s.ncons, 1);
  EXPECT_NEAR(s.amp(1, 1), 0.1f, 1e-5f);
  EXPECT_NEAR(s.speed[1], 0.505868f, 1e-6f);
  EXPECT_EQ(steps, 324);
  // 1/cos(k L) - 1 of 0.1 m is about 1 mm.
  EXPECT_LT(worst, 0.003);
  EXPECT_GT(worst, 1e-4);
}

}  // namespace
}  // namespace qel::test
