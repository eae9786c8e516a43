// The set-up of tidal-database strings on records the tests build (grid and database in
// geographic NAD83 degrees), against databases written in each layout.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "records/model.h"
#include "tides/tidaldb_setup.h"
#include "test_files.h"
#include "console_model.h"

namespace qel {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

// The model grid is in the same projection that the set-up assumes for a database without one, so
// cell coordinates reach the database unchanged.
struct SetupCase : testsupport::ConsoleModel {
  SetupCase() : ConsoleModel("\n\n\n") {
    m.grid.grid_proj.hdatum = HorizDatum::nad83, m.grid.grid_proj.hsystem = HorizSystem::geographic, m.grid.grid_proj.hunits = HorizUnits::degrees;
    // The set-up is handed only the first entry, the year, from which the nodal factors and
    // equilibrium arguments follow.
    m.hydro.time.start_date = {2000, 1, 1, 0, 0, 0};
  }
};

// A string of n cells along the parallel 0.5 N from 0.1 E, 0.2 degrees apart.
template <class S>
void cells(S& s, int n, const std::string& name, const std::string& path) {
  // It is a template because strings with and without velocities are separate types. The arrays
  // are sized before they are filled and count from 1: three cells lie at 0.1, 0.3 and 0.5 E.
  s.ncells = n;
  s.cell_x.assign(n), s.cell_y.assign(n);
  for (int i = 1; i <= n; ++i) s.cell_x[i] = 0.1f + 0.2f * (i - 1), s.cell_y[i] = 0.5f;
  s.tdb_name = name, s.tdb_path = path;
}

// Two triangles over the unit square and beyond: x 0..2, y 0..1.
const char* kGrd = "g\n2 4\n1 0 0 1\n2 2 0 1\n3 2 1 1\n4 0 1 1\n1 3 1 2 3\n2 3 1 3 4\n";

// All four nodes of the mesh get the same amplitude and phase, and every velocity is 0.3 at 90
// degrees. Interpolation then returns these values wherever a cell lies in the mesh.
std::string tdb(const std::vector<std::pair<std::string, double>>& cons, double amp, double pha) {
  std::ostringstream s;
  s << cons.size() << "\n";
  for (const auto& c : cons) s << c.second << " 1 0 " << c.first << "\n";
  s << "4\n";
  for (int n = 1; n <= 4; ++n) {
    s << n;
    for (std::size_t k = 0; k < cons.size(); ++k) s << ' ' << amp << ' ' << pha;
    s << "\n";
    for (int line = 0; line < 2; ++line) {
      for (std::size_t k = 0; k < cons.size(); ++k) s << " 0.3 90";
      s << "\n";
    }
  }
  return s.str();
}

TEST(TidesDbSetup, AdcircDatabaseGivesRadiansTableFactorsAndDefaultProjection) {
  ScopedTempDir tmp;
  write_file("db/ec2001.grd", kGrd);
  // M2 at its table speed, the mean level, and a constituent the table lacks.
  write_file("db/ec2001.tdb", tdb({{"M2", 1.405189e-4}, {"STEADY", 0.0}, {"XX1", 1e-5}}, 1.0, 30.0));
  SetupCase c;
  BndTdbWseVelStr s;
  cells(s, 3, "EC2001x", "db/");
  c.m.grid.grid_angle = 30.0f;
  // The string's projection is left unset, which brings on the default and its warning.
  setup_tidal_db_bc(c.m.diag, c.m.grid, c.m.proj_conv, c.m.hydro.time.start_date[0], s);
  EXPECT_EQ(s.proj.hdatum, HorizDatum::nad83);
  EXPECT_EQ(s.proj.hunits, HorizUnits::degrees);
  const std::string out = c.out.str();
  EXPECT_NE(out.find("WARNING: Tidal Database Horizontal Projection not specified\n"
                     " Assuming Projection: Geographic, NAD83, degrees\n"), std::string::npos);
  EXPECT_NE(out.find("WARNING: Tidal constituent not found\n  Name: XX1\n"), std::string::npos);
  // The constituent missing from the table is warned about and still kept, so the count stays at
  // three.
  ASSERT_EQ(s.ncons, 3);
  // Speeds end in radians per hour: 1.405189e-4 rad/s times 3600 is 0.505868.
  EXPECT_NEAR(s.speed[1], 0.505868f, 1e-6f);
  EXPECT_NEAR(s.nodal_f[1], 1.022f, 1e-6f);
  EXPECT_NEAR(s.eq_arg[1], 134.705f * 0.017453292f, 1e-5f);
  // The mean level has no astronomical part, so its factor is 1 and its argument 0, which leaves
  // the amplitude as read.
  EXPECT_EQ(s.nodal_f[2], 1.0f);
  EXPECT_EQ(s.eq_arg[2], 0.0f);
  EXPECT_EQ(s.speed[2], 0.0f);
  EXPECT_NEAR(s.phase(2, 1), 30.0f * 0.017453292f, 1e-5f);
  EXPECT_NEAR(s.amp(3, 1), 1.0f, 1e-5f);
  EXPECT_NEAR(s.u_amp(1, 1), 0.3f, 1e-5f);
  EXPECT_NEAR(s.v_phase(1, 1), 90.0f * 0.017453292f, 1e-5f);
  EXPECT_NEAR(s.rot_angle, 30.0f * 0.017453292f, 1e-6f);
}

TEST(TidesDbSetup, StopsOnSpeedMismatchUnknownNamesAndTpxo) {
  ScopedTempDir tmp;
  write_file("ec2001.grd", kGrd);
  // The table has 28.98 degrees per hour for M2, so a difference of 0.1 is enough to stop the run.
  write_file("ec2001.tdb", tdb({{"M2", 1.41e-4}}, 1.0, 0.0));  // 29.08 deg/h
  // Database names are matched by case: "ec2001" is refused even though the files themselves have
  // lower-case names. A TPXO name gets a line of its own in the message.
  struct Case {
    const char* name;
    const char* message;
  } cases[] = {{"EC2001", "ERROR: Invalid tidal constituent\n  speed found in tidal database\n  Name: M2\n"},
               {"ec2001", "ERROR: Invalid Tidal Database Name ec2001\n"},
               {"TPXO7", "ERROR: Invalid Tidal Database Name TPXO7\n  TPXO databases are not supported\n"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetupCase c;
    BndTdbWseStr s;
    cells(s, 2, k.name, "");
    EXPECT_THROW(setup_tidal_db_bc(c.m.diag, c.m.grid, c.m.proj_conv, c.m.hydro.time.start_date[0], s), RunStop);
    EXPECT_NE(c.out.str().find(k.message), std::string::npos) << c.out.str();
  }
}

TEST(TidesDbSetup, GriddedDatabaseTakesTableSpeedsFillsGapsAndSmooths) {
  ScopedTempDir tmp;
  // M2 and K1 on a grid of 0.1 degrees over 0.0 .. 0.4 E, 0 .. 1 N: only cell 2 (0.3 E) of
  // the five string cells lies inside it.
  for (const char* con : {"M2", "K1"}) {
    std::ostringstream g;
    g << "0 0.4\n0 1\n0.1 1\n5 2\n999 999\n";
    for (int j = 0; j < 2; ++j) {
      // One row of five columns still fills a block of 30 amplitudes and 30 phases. They stand on
      // one line here, not ten to a line, so the reader must not depend on line breaks within a
      // block.
      for (int q = 0; q < 30; ++q) g << (q < 5 ? (con[0] == 'M' ? 80.0 : 20.0) : 0.0) << ' ';
      g << "\n";
      for (int q = 0; q < 30; ++q) g << (q < 5 ? 45.0 : 0.0) << ' ';
      g << "\nline passed over\nline passed over\n";
    }
    write_file(std::string("fes/") + con + "_fes2004.asc", g.str());
  }
  SetupCase c;
  BndTdbWseStr s;
  cells(s, 5, "FES2004", "fes/");
  for (int i = 1; i <= 5; ++i) s.cell_x[i] = 359.0f + 0.1f * i;  // 359.1 .. 359.5 E
  // This is the one cell inside the grid. It supplies the values with which the other four are
  // filled.
  s.cell_x[2] = 0.3f;
  s.nreq = 2;
  s.req_name.assign(2);
  s.req_name[1] = "M2", s.req_name[2] = "K1";
  s.space_iter = 1, s.space_width = 4;
  // The stop is caught so that a failure shows the console text, which holds the reason.
  try {
    setup_tidal_db_bc(c.m.diag, c.m.grid, c.m.proj_conv, c.m.hydro.time.start_date[0], s);
  } catch (const RunStop&) {
    FAIL() << c.out.str();
  }
  // An even smoothing width of 4 is raised to 5, so that the window has a middle cell.
  EXPECT_EQ(s.space_width, 5);
  ASSERT_EQ(s.ncons, 2);
  // The gridded files hold no speeds, so K1 gets the table's 15.0410686 degrees per hour,
  // converted to radians.
  EXPECT_NEAR(s.speed[2], 15.0410686f * 0.017453292f, 1e-7f);
  for (int i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(s.amp(i, 1), 0.8f, 1e-5f);  // smoothing equal values changes nothing
    EXPECT_NEAR(s.phase(i, 2), 45.0f * 0.017453292f, 1e-5f);
  }
  EXPECT_NE(c.out.str().find("  Filled from the nearest cell with data: 1 3 4 5\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists("FES2004_K1_Pha.xyz"));

  // A string with no cell inside the database stops naming the database.
  SetupCase d;
  BndTdbWseStr none;
  cells(none, 2, "FES2004", "fes/");
  // Both cells lie far outside the grid, so there is no cell to fill from and the set-up must
  // stop.
  none.cell_x[1] = none.cell_x[2] = 100.0f;
  none.nreq = 1;
  none.req_name.assign(1);
  none.req_name[1] = "M2";
  EXPECT_THROW(setup_tidal_db_bc(d.m.diag, d.m.grid, d.m.proj_conv, d.m.hydro.time.start_date[0], none), RunStop);
  EXPECT_NE(d.out.str().find("ERROR: Tidal database has no data at any cell of a boundary string\n  Database: FES2004\n"),
            std::string::npos);
}

}  // namespace
}  // namespace qel
