// A channel forced by a tidal-database string: the database's constituents at the string
// cells, summed at every step with their nodal factors and equilibrium arguments, and the
// level of the short closed channel following that tide.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "open_run.h"
#include "tides/constituents.h"

namespace qel::test {
namespace {

// A channel of nx x ny cells of dx m, 10 m deep, its south-west corner at UTM (500 km, 10 km).
std::string channel_grid(int nx, int ny, double dx) {
  testsupport::CartGridText g;
  g.nx = nx;
  g.ny = ny;
  g.dx = dx;
  g.x0 = 500000.0;
  g.y0 = 10000.0;
  g.depth = [](int, int) { return 10.0; };
  return g.text();
}

TEST(OpenTidalDatabase, ChannelLevelFollowsTheDatabaseTide) {
  OpenRun r;
  // 10 km x 2 km, 10 m deep, in UTM zone 17 on the equator near 81 W; the database's
  // two triangles cover the channel with an M2 tide of 0.1 m, phase 0, everywhere.
  constexpr int nx = 20, ny = 4;
  r.write("chan.cart", channel_grid(nx, ny, 500.0));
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


// A 1 km channel, 10 m deep, closed at its east end, on a UTM grid (zone 17, NAD83) near
// 81 W on the equator: 20 x 3 cells of 50 m. Its seiche period (about 400 s) is far below
// the tide's, so every cell follows the boundary tide to a tenth of a millimetre.
constexpr int kChanNx = 20, kChanNy = 3;

std::string short_channel_grid() { return channel_grid(kChanNx, kChanNy, 50.0); }

std::string short_channel_cards(const std::string& db_block) {
  return "GRID_FILE chan.cart\nSTARTING_DATE_TIME 2000-01-01 00:00:00\n"
         "HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n"
         "HYDRO_TIMESTEP 36 s\nDURATION_RAMP 1.0 hrs\nDURATION_RUN 13.0 hrs\nMANNINGS_N_CONSTANT 0.02\n"
         "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nWSE_BEGIN\nWSE_CONSTITUENTS TIDAL_DATABASE\nWSE_END\n"
         "TIDAL_DATABASE_BEGIN\n" + db_block + "TIDAL_DATABASE_END\nBOUNDARY_END\n";
}

// The cosine ramp ends with its largest curvature: the water that the ramp accelerated
// into the channel tilts the surface by a few millimetres at the ramp's end (about
// L^2 (pi/T)^2 A / (2 g h) with T = 1 h), and friction and the seiche take that away within
// a quarter of an hour. The tide is held to 1 mm from then on.
constexpr double kSettled = 1.25;

// Largest difference between a cell's level and the tide from kSettled on (and in the
// quarter hour before it), and the levels of the closed end at the hours asked for.
struct LevelTrack {
  double worst = 0.0;
  double worst_ramp_end = 0.0;
  int checked = 0;
  std::vector<std::pair<double, double>> at;  // (hour, level of the closed-end cell)
};

void track_levels(OpenRun& r, LevelTrack& k, const std::function<double(double)>& tide,
                  const std::vector<double>& hours) {
  r.probe = [&k, tide, hours](Model& m) {
    const HydroTime& t = m.hydro.time;
    for (double h : hours)
      if (std::fabs(t.time_hrs - h) < 1e-4) k.at.emplace_back(h, level(m, kChanNx));
    if (t.ramp_factor < 1.0f) return;
    const double z = tide(t.time_hrs);
    double& worst = t.time_hrs < kSettled ? k.worst_ramp_end : k.worst;
    for (int i = 1; i <= m.grid.ncells; ++i) worst = std::max(worst, std::fabs(level(m, i) - z));
    if (t.time_hrs >= kSettled) ++k.checked;
  };
}

TEST(OpenTidalDatabase, Ec2001ChannelEveryCellFollowsTheNodalCorrectedM2) {
  OpenRun r;
  r.write("chan.cart", short_channel_grid());
  r.write("chan.bid", west_east_bid(kChanNx, kChanNy));
  std::filesystem::create_directories(r.dir.path() / "db");
  // M2 only, 1 m, 0 degrees at every node of two triangles around the channel.
  r.write("db/ec2001.grd", "g\n2 4\n1 -82 -1 10\n2 -80 -1 10\n3 -80 1 10\n4 -82 1 10\n1 3 1 2 3\n2 3 1 3 4\n");
  r.write("db/ec2001.tdb", "1\n1.405189e-4 1 0 M2\n4\n1 1 0\n0 0\n0 0\n2 1 0\n0 0\n0 0\n3 1 0\n0 0\n0 0\n4 1 0\n0 0\n0 0\n");
  // 2000: f = 1.022 and V0 + u = 134.705 degrees at 00:00 of 1 January.
  auto tide = [](double t) { return 1.022 * std::cos((28.9841042 * t + 134.705) * 0.017453292519943295); };
  LevelTrack k;
  track_levels(r, k, tide, {6.0, 12.42});
  r.run(short_channel_cards("NAME EC2001\nPATH " + (r.dir.path() / "db").string() + "\n"));
  EXPECT_EQ(k.checked, 1176);
  EXPECT_LT(k.worst, 1e-3);
  EXPECT_LT(k.worst_ramp_end, 5e-3);
  ASSERT_EQ(k.at.size(), 2u);
  EXPECT_NEAR(k.at[0].second, 0.63774, 1e-3);
  EXPECT_NEAR(k.at[1].second, -0.71871, 1e-3);
}

// A FES2004 constituent file of 21 x 5 nodes (270..290 E, 2 S..2 N, 1 degree): amplitude in
// cm and phase in degrees the same at every node, undefined value 999, the two extra lines
// of the format after every row.
std::string fes2004_text(double amp_cm, double pha_deg) {
  std::ostringstream s;
  s << "270 290\n-2 2\n1 1\n21 5\n999 999\n";
  for (int j = 1; j <= 5; ++j) {
    for (int part = 0; part < 2; ++part)
      for (int q = 1; q <= 30; ++q) s << (q <= 21 ? (part ? pha_deg : amp_cm) : 0.0) << (q % 10 ? " " : "\n");
    s << "extra line one\nextra line two\n";
  }
  return s.str();
}

TEST(OpenTidalDatabase, Fes2004ChannelFollowsM2AndK1AndWritesItsInspectionFiles) {
  OpenRun r;
  WorkingFolder wd(r.dir.path());
  r.write("chan.cart", short_channel_grid());
  r.write("chan.bid", west_east_bid(kChanNx, kChanNy));
  std::filesystem::create_directories(r.dir.path() / "fes");
  r.write("fes/M2_fes2004.asc", fes2004_text(80.0, 40.0));
  r.write("fes/K1_fes2004.asc", fes2004_text(30.0, 200.0));
  TideConstituentTable tab;
  tide_constituent_table(2000, tab);
  struct Con {
    int k;
    double a, g;
  };
  const Con cons[] = {{tide_constituent_index(tab, "M2"), 0.80, 40.0}, {tide_constituent_index(tab, "K1"), 0.30, 200.0}};
  auto tide = [&tab, cons](double t) {
    double z = 0.0;
    for (const Con& c : cons)
      z += double(tab.nodal_f[c.k]) * c.a *
           std::cos((double(tab.speed[c.k]) * t + double(tab.eq_arg[c.k]) - c.g) * 0.017453292519943295);
    return z;
  };
  LevelTrack k;
  track_levels(r, k, tide, {});
  r.run(short_channel_cards("NAME FES2004\nPATH fes\nCONSTITUENTS 2 M2 K1\n"));
  EXPECT_EQ(k.checked, 1176);
  EXPECT_LT(k.worst, 1e-3);
  EXPECT_LT(k.worst_ramp_end, 5e-3);
  const BndTdbWseStr& s = r.m.bnd.bnd_tdb_wse_str[1];
  ASSERT_EQ(s.ncons, 2);
  EXPECT_EQ(s.con_name[1], "M2");
  EXPECT_EQ(s.con_name[2], "K1");
  EXPECT_NEAR(s.amp(1, 2), 0.30f, 1e-6f);
  // The database grid as read, in the working folder: longitudes shifted by -360.
  auto text = [](const char* f) {
    std::ifstream in(f);
    std::ostringstream o;
    o << in.rdbuf();
    return o.str();
  };
  const std::string m2a = text("FES2004_M2_Amp.xyz"), k1p = text("FES2004_K1_Pha.xyz");
  EXPECT_EQ(m2a.substr(0, 28), "  -90.000   -2.000   80.000\n");
  EXPECT_NE(m2a.find("  -70.000    2.000   80.000\n"), std::string::npos);
  EXPECT_EQ(std::count(m2a.begin(), m2a.end(), '\n'), 105);
  EXPECT_EQ(k1p.substr(0, 28), "  -90.000   -2.000  200.000\n");
  EXPECT_TRUE(std::filesystem::exists("FES2004_M2_Pha.xyz"));
  EXPECT_TRUE(std::filesystem::exists("FES2004_K1_Amp.xyz"));
}

}  // namespace
}  // namespace qel::test
