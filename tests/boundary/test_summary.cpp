// The "  Boundaries" section of the model summary, on hand-filled records.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "bnd_test_util.h"

namespace qel {
namespace {

using test::BndCardModel;

// Checks the printed boundary section against records filled by hand, so no card file or grid is
// read here. Each test starts from its own BndCardModel, adds strings with the bnd_add calls,
// fills the common lines through head and takes the text from print. The first three tests compare
// the whole text, blanks included, while the last searches for blocks with has, whose parts are
// unbroken runs of lines, so an extra line inside a block fails too. The expected numbers also
// cover the conversions made while printing: units, angles, dates and means over cells.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Empties the captured console before printing, so the result belongs to this call alone and a
// test can print the same model several times. A diagnostics file named in the model receives the
// lines as well.
std::string print(BndCardModel& t) {
  t.out.str("");
  bnd_print(t.m.diag, t.m.bnd, t.m.grid);
  return t.out.str();
}

// Sets only the count of cells and no cell list, so the printed block has to come from ncells
// alone.
void head(BndStrHead& h, int ncells) {
  h.bid_file = "chan.bid";
  h.bid_path = "1";
  h.ncells = ncells;
}

TEST(BoundarySummary, DampingOnlyAndTheSameLinesInTheDiagnosticsFile) {
  BndCardModel t;
  EXPECT_EQ(print(t), "  Boundaries\n");
  // Not zero, yet the section still shows only its heading: a damping this small counts as none.
  t.m.bnd.bnd_vel_damping = 1e-6f;
  EXPECT_EQ(print(t), "  Boundaries\n");
  t.m.bnd.bnd_vel_damping = 5.0f;
  // Named only before the third print. The two earlier prints must not be in the file, or it would
  // differ from the console text of this one call.
  t.m.diag.diag_file = t.dir + "QEL_DIAG.txt";
  const std::string console = print(t);
  EXPECT_EQ(console, "  Boundaries\n    Open WSE Boundary Velocity Damping:  0.500E+01\n");
  // Read back while the model is still alive, so bnd_print must have written the lines out by the
  // time it returns.
  std::ifstream f(t.m.diag.diag_file);
  std::stringstream file;
  file << f.rdbuf();
  EXPECT_EQ(file.str(), console);
}

TEST(BoundarySummary, FluxStrings) {
  BndCardModel t;
  // Each reference is filled completely before the next bnd_add call, here and in the tests below,
  // so nothing depends on an earlier reference staying valid while strings are added.
  BndFluxStr& a = bnd_add_flux(t.m.bnd);
  head(a, 10);
  a.flux_input = BndFluxInput::constant;
  // The stored flux is that of the whole string and the printed one is per cell: 50 over 10 cells
  // gives 0.500E+01.
  a.flux_value = 50.0f;
  a.direction = 0.0f;
  BndFluxStr& b = bnd_add_flux(t.m.bnd);
  // The count is printed two characters wide. 100 does not fit and comes out as "**", while the 10
  // of the other strings just fits.
  head(b, 100);
  // A curve prints its file, path and number of points in place of a flux value. The empty data
  // path still gets its label.
  b.flux_input = BndFluxInput::curve;
  b.data_file = "q.xys";
  b.npts = 12;
  b.flux_units = BndFluxUnits::ft3s;
  // Directions print as 90 minus the stored angle, brought into 0 to 360: 90 - 120 = -30 becomes
  // 330.
  b.direction = 120.0f;
  BndFluxStr& c = bnd_add_flux(t.m.bnd);
  head(c, 10);
  c.flux_input = BndFluxInput::constant;
  c.flux_units = BndFluxUnits::ft3s_cell;
  // Stored in m^3/s for the whole string: 0.56633696 over 10 cells is 0.056633696, and divided by
  // 0.028316848 m^3 per ft^3 it prints as 2 ft^3/s per cell.
  c.flux_value = 0.28316848f * 2.0f;
  // The wrap from the other side: 90 + 310 = 400 prints as 40.
  c.direction = -310.0f;
  EXPECT_EQ(print(t),
            "  Boundaries\n"
            "    Flux Boundary:               1\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:           10\n"
            "      Flux Value:                0.500E+01\n"
            "      Flux Input Units:          m^3/s/cell\n"
            "      Direction:                  90.000 deg\n"
            "      Conveyance Coefficient:      0.667\n"
            "    Flux Boundary:               2\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:           **\n"
            "      Flux Time Series:\n"
            "        Data File:              q.xys\n"
            "        Data Path:\n"
            "        Number of Points:           12\n"
            "      Flux Input Units:          ft^3/s/boundary\n"
            "      Direction:                 330.000 deg\n"
            "      Conveyance Coefficient:      0.667\n"
            "    Flux Boundary:               3\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:           10\n"
            "      Flux Value:                0.200E+01\n"
            "      Flux Input Units:          ft^3/s/cell\n"
            "      Direction:                  40.000 deg\n"
            "      Conveyance Coefficient:      0.667\n");
}

TEST(BoundarySummary, TidalHarmonicAndWaterLevelStrings) {
  BndCardModel t;
  // A quarter turn makes the two gradient lines differ. The first shows the stored pair (0,
  // -0.001), the second the pair turned by the angle: x = 0.001 * sin 90 = 0.001 and y = 0.
  t.m.grid.grid_angle = 90.0f;
  BndTideStr& a = bnd_add_tidal(t.m.bnd);
  head(a, 12);
  a.ncons = 1;
  a.amp.assign(1, 0.5f);
  // Speeds and phases are held in radians and printed in degrees, so the factor pi/180 here has to
  // cancel out to 28.98410 and 120.00.
  a.speed.assign(1, 28.9841042f * 0.017453292f);
  a.phase.assign(1, 120.0f * 0.017453292f);
  a.nodal_f.assign(1, 1.0f);
  a.eq_arg.assign(1, 0.0f);
  a.con_name.assign(1, "M2");
  a.wse_grad_x = 0.0f;  // 0.001 along the card's x axis, turned into the grid's axes
  a.wse_grad_y = -0.001f;
  a.inc_angle = 0.0f;
  BndTideStr& h = bnd_add_tidal(t.m.bnd);
  head(h, 3);
  // Without the tidal correction the string prints as a harmonic one, with a table that has no
  // name, nodal factor or argument columns. It still takes number 2, because it shares the tidal
  // list.
  h.tidal_corr = false;
  h.forcing_corr = false;
  // Water level strings have a list of their own, so the numbering starts again at 1.
  BndWseStr& w = bnd_add_wse(t.m.bnd);
  head(w, 4);
  w.wse_value = 1.25f;
  EXPECT_EQ(print(t),
            "  Boundaries\n"
            "    Tidal Boundary:             1\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:             12\n"
            "      Water Level Offset:       0.000 m\n"
            "      Water Level Gradients:    0.00E+00 -0.10E-02\n"
            "      Incident Direction:         0.000 deg\n"
            "      Number of Constituents:        1\n"
            "      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.\n"
            "                [deg/hr]      [m]     [deg]       [-]        [deg]\n"
            "       1  M2     28.98410    0.500    120.00     1.000        0.00\n"
            "      Water Level Gradients:     0.10E-02  0.00E+00\n"
            "      WSE Forcing Correction:   ON\n"
            "    Harmonic Boundary:          2\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:              3\n"
            "      Water Level Offset:       0.000 m\n"
            "      Number of Harmonics:        0\n"
            "      ID    Speed     Amplitude  Phase\n"
            "           [deg/hr]      [m]     [deg]\n"
            "      WSE Forcing Correction:   OFF\n"
            "    Single Water Level Boundary:  1\n"
            "      Cellstring File:          chan.bid\n"
            "      Cellstring Path:          1\n"
            "      Boundary Cells:                4\n"
            "      Water Level Value:        1.250 m\n"
            "      Water Level Offset:       0.000 m\n"
            "      WSE Forcing Correction:   ON\n");
}

TEST(BoundarySummary, NestedAndTidalDatabaseStrings) {
  BndCardModel t;
  BndParentSim& p = bnd_add_parent(t.m.bnd);
  p.ctl_file = "/runs/coarse.qlcards";
  p.grid_file = "/runs/coarse_grid.h5";
  p.wse_file = "/runs/coarse_sol.h5";
  p.wse_path = "Sim/WSE";
  p.vel_file = "/runs/coarse_sol.h5";
  // Printed as an ordinary day number. Day 0 is 1899-12-30, and 999 days before it is 1897-04-05.
  p.start_jday = -999.0f;
  BndParentSim& q = bnd_add_parent(t.m.bnd);
  // The fraction is the time of day: day 40000 is 2009-07-06 and 0.25 of a day is 06:00.
  q.start_jday = 40000.25f;
  q.proj.hdatum = HorizDatum::nad83;
  q.proj.hsystem = HorizSystem::utm;
  q.proj.hzone = 17;
  BndNestWseStr& n = bnd_add_nest_wse(t.m.bnd);
  head(n, 5);
  // Parents are numbered from 1 in the order they were added, so this string prints the files of p
  // and the one below prints the date and projection of q.
  n.parent = 1;
  n.wse_out = true;
  // A name with no extension prints with a closing dot, and without a folder there is no path
  // line. The velocity file below has both and is split into name and folder.
  n.wse_out_file = "bndout";
  BndNestWseVelStr& v = bnd_add_nest_wsevel(t.m.bnd);
  head(v, 5);
  v.parent = 2;
  v.vel_out = true;
  v.vel_out_file = "/out/Nest_bnd_vel3.tsd";
  BndTdbWseStr& d = bnd_add_tdb_wse(t.m.bnd);
  // No cells and no constituents: the table heading must still appear, followed directly by the
  // next line, with no row of means over nothing.
  head(d, 0);
  BndTdbWseVelStr& e = bnd_add_tdb_wsevel(t.m.bnd);
  head(e, 2);
  e.ncons = 1;
  e.con_name.assign(1, "K1");
  e.speed.assign(1, 15.0410690f * 0.017453292f);
  e.nodal_f.assign(1, 1.0f);
  e.eq_arg.assign(1, 0.0f);
  // The first index is the cell along the string, the second the constituent.
  e.amp.assign(2, 1, 0.0f);
  e.amp(1, 1) = 0.2f;
  e.amp(2, 1) = 0.4f;
  e.phase.assign(2, 1, 0.0f);
  // The mean is taken over vectors, (0.2, 0) and (0, 0.4), giving (0.1, 0.2). Averaging the
  // numbers separately would print 0.300 and 45.0 instead.
  e.phase(2, 1) = 90.0f * 0.017453292f;
  // The velocity tables cover the same cells and constituents, so these arrays need the same 2 x 1
  // shape even though their values are zero.
  e.u_amp.assign(2, 1, 0.0f);
  e.u_phase.assign(2, 1, 0.0f);
  e.v_amp.assign(2, 1, 0.0f);
  e.v_phase.assign(2, 1, 0.0f);
  const std::string s = print(t);
  EXPECT_TRUE(has(s, "    Nested Water Level Boundary:  1\n"
                     "      Cellstring File:          chan.bid\n"
                     "      Cellstring Path:          1\n"
                     "      Boundary Cells:                5\n"
                     "      Parent Simulation:        1\n"
                     "        Control File:           /runs/coarse.qlcards\n"
                     "        Grid File:              /runs/coarse_grid.h5\n"
                     "        WSE Input:\n"
                     "          File:                 /runs/coarse_sol.h5\n"
                     "          Path:                 Sim/WSE\n"
                     "        WSE Output:             ON\n"
                     "          File:                 bndout.\n"
                     "        Start Date and Time:    1897-04-05 00:00:00 UTC\n"
                     "        Horizontal Projection\n"
                     "          Coordinate System:    LOCAL\n"
                     "          Units:                METERS\n"))
      << s;
  EXPECT_TRUE(has(s, "        WSE Output:             OFF\n"
                     "        Velocity Output:        ON\n"
                     "          File:                 Nest_bnd_vel3.tsd\n"
                     "          Path:                 /out/\n"
                     "        Start Date and Time:    2009-07-06 06:00:00 UTC\n"
                     "        Horizontal Projection\n"
                     "          Coordinate System:    UTM\n"
                     "          Datum:                NAD83\n"
                     "          Zone:                   17\n"
                     "          Units:                METERS\n"))
      << s;
  // Shared by the empty and the filled water level table, which must have the same heading.
  const std::string header =
      "      Summary of Water Level Constitients:\n"
      "                             Amplitude            Phase         Nodal     Eq.\n"
      "                  Speed         [m]               [deg]         Factor   Arg.\n"
      "      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]\n";
  EXPECT_TRUE(has(s, "    Tidal Database Water Level Boundary:  1\n"
                     "      Cellstring File:          chan.bid\n"
                     "      Cellstring Path:          1\n"
                     "      Boundary Cells:                0\n"
                     "      Number of Constituents:    0\n" +
                         header +
                         "      WSE Forcing Correction:   OFF\n"
                         "        WSE Output:             OFF\n"
                         "      Tidal Database Horizontal Projection\n"
                         "        Coordinate System:      LOCAL\n"
                         "        Units:                  METERS\n"))
      << s;
  // Mean of 0.2 at 0 deg and 0.4 at 90 deg: length 0.2236, direction 63.4 deg.
  EXPECT_TRUE(has(s, header + "       1  K1     15.04107  0.200 0.400 0.224    0.0  90.0  63.4  1.000    0.00\n"
                              "      Summary of U-Velocity Constitients:\n"))
      << s;
  // The velocity tables carry their own unit in this line, m/s in place of m.
  EXPECT_TRUE(has(s, "                  Speed        [m/s]              [deg]         Factor   Arg.\n"));
  EXPECT_TRUE(has(s, "        WSE Output:               OFF\n        Velocity Output:          OFF\n"));
}

}  // namespace
}  // namespace qel
