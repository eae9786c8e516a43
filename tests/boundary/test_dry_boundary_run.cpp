// Open boundaries whose cells start dry, in runs through the program: a tide on a level
// string whose cells stand above the starting level (a tidal flat at the boundary), and a
// discharge into a flux string on a dry river bed. The boundary must wet its cells, the
// water must reach the interior, and the basin must hold exactly the water that came in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "open_run.h"
#include "shore_grids.h"

namespace qel::test {
namespace {

constexpr int kNx = 20, kNy = 4;
constexpr double kDx = 100.0;
constexpr double kPi = 3.14159265358979;

// Water above the bed in the active cells (none below a bed), m^3.
double water_held(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += std::max(0.0, level(m, i) - m.grid.zb[i]) * m.grid.areap[i];
  return v;
}

// Discharge entering through the boundary faces of a string now, m^3/s.
double entering(const Model& m, const BndStrHead& s) {
  double q = 0.0;
  for (int j = 1; j <= s.ncells; ++j) q -= m.hydro.flow.flux(s.cells[j], s.faces[j]);
  return q;
}

// The west column as string 1.
std::string west_bid() {
  std::ostringstream s;
  s << "1\n" << kNy << "\n";
  for (int j = 1; j <= kNy; ++j) s << 1 + (j - 1) * kNx << "\n";
  return s.str();
}

// ---- a tide on a level string whose cells stand at +0.2 m

constexpr double kFlatBed = 0.2, kTideAmp = 0.6, kTidePeriodH = 12.42;

double tide(double t_hrs) { return kTideAmp * std::sin(2.0 * kPi * t_hrs / kTidePeriodH); }

TEST(DryBoundaryRun, TideWetsTheStringCellsAndFillsTheInterior) {
  OpenRun r;
  // A flat falling from +0.2 m at the west column (the string) by 0.02 m per column: the
  // eastern third lies under the starting level 0.
  r.write("flat.cart", cart_grid_text(kNx, kNy, kDx, kDx, [](int i, int) { return 0.02 * (i - 1) - kFlatBed; }));
  r.write("flat.bid", west_bid());
  std::ostringstream xys;
  xys.precision(9);
  xys << "XYS 1 61 Tide\n";
  for (int k = 0; k <= 60; ++k) xys << 0.1 * k << " " << tide(0.1 * k) << "\n";
  r.write("tide.xys", xys.str());
  double v0 = -1.0, through = 0.0, peak_interior = -1.0;
  double first_wet_level = 99.0;
  int late = 0;
  r.before = [&](Model& m) {
    if (v0 < 0.0) v0 = water_held(m);
  };
  r.probe = [&](Model& m) {
    const BndWseStr& s = m.bnd.bnd_wse_str[1];
    const double t = m.hydro.time.time_hrs, bl = s.wse_bc[1];
    const double hdry = m.hydro.set.hdry;
    through += entering(m, s) * m.hydro.time.dt;
    bool all_wet = true;
    for (int j = 1; j <= s.ncells; ++j) all_wet = all_wet && m.hydro.flow.iwet[s.cells[j]] == 1;
    if (all_wet && first_wet_level > 90.0) first_wet_level = bl;
    // Rising tide 2 cm above the drying depth of the string cells: they are wet and hold
    // their drying depth of water or more. (Within the first 2 cm a string cell may still
    // give its water to the dry cell behind it and dry for a step.)
    const bool rising = tide(t) > tide(t - 0.01);
    if (rising && bl >= kFlatBed + hdry + 0.02) {
      if (!all_wet) ++late;
      for (int j = 1; j <= s.ncells; ++j) EXPECT_GE(level(m, s.cells[j]) - kFlatBed, hdry) << "t=" << t;
    }
    double mean = 0.0;
    for (int j = 1; j <= kNy; ++j) mean += level(m, kNx / 2 + (j - 1) * kNx) / kNy;
    peak_interior = std::max(peak_interior, mean);
  };
  r.run("GRID_FILE flat.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RAMP 0.0 hrs\nDURATION_RUN 6.0 hrs\n"
        "MANNINGS_N_CONSTANT 0.025\n"
        "BOUNDARY_BEGIN\nCELLSTRING flat.bid 1\nWSE_BEGIN\nWSE_CURVE tide.xys\nWSE_END\nBOUNDARY_END\n");
  EXPECT_EQ(late, 0);
  // The string cells first hold water once the tide has risen their drying depth over
  // their bed, and the middle of the flat follows the tide towards its peak of 0.6 m.
  EXPECT_GE(first_wet_level, kFlatBed + r.m.hydro.set.hdry);
  EXPECT_GT(peak_interior, kTideAmp - 0.1);
  // The water that came in through the boundary faces is in the basin.
  EXPECT_NEAR(water_held(r.m) - v0, through, 1e-6 * std::fabs(through) + 1e-3);
}

// ---- a discharge onto a dry river bed

TEST(DryBoundaryRun, DischargeEntersADryFluxStringFromTheFirstStep) {
  OpenRun r;
  // Bed from +0.5 m at the west end falling 0.02 m per cell: dry at the starting level 0.
  r.write("bed.cart", cart_grid_text(kNx, kNy, kDx, kDx, [](int i, int) { return -(0.5 - 0.02 * (i - 1)); }));
  r.write("bed.bid", west_bid());
  double v0 = -1.0, integral = 0.0, through = 0.0;
  int steps = 0;
  r.before = [&](Model& m) {
    if (v0 < 0.0) v0 = water_held(m);
  };
  r.probe = [&](Model& m) {
    ++steps;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    const double dt = m.hydro.time.dt;
    integral += static_cast<double>(s.flux) * dt;
    through += entering(m, s) * dt;
    // The discharge enters in full from the first step of the ramp.
    EXPECT_NEAR(entering(m, s), s.flux, 1e-6 * 20.0) << "step " << steps;
    if (steps == 1) { EXPECT_GT(s.flux, 0.0f); }
    // Levels in single precision: a few 1e-8 m over the 8 ha of the bed.
    EXPECT_NEAR(water_held(m) - v0, integral, 1e-6 * integral + 0.01) << "step " << steps;
  };
  r.run("GRID_FILE bed.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RAMP 0.5 hrs\nDURATION_RUN 2.0 hrs\n"
        "MANNINGS_N_CONSTANT 0.025\n"
        "BOUNDARY_BEGIN\nCELLSTRING bed.bid 1\nFLUX_BEGIN\nFLUX_VALUE 20 m^3/s\nFLUX_END\nBOUNDARY_END\n");
  EXPECT_EQ(steps, 240);
  EXPECT_NEAR(water_held(r.m) - v0, integral, 1e-6 * integral);
  EXPECT_NEAR(through, integral, 1e-6 * integral);
  // No warning that the discharge could not be delivered.
  EXPECT_EQ(r.out.str().find("Problem distributing flow"), std::string::npos);
  // The water has run down the bed past its middle.
  for (int j = 1; j <= kNy; ++j) EXPECT_EQ(r.m.hydro.flow.iwet[kNx / 2 + (j - 1) * kNx], 1) << j;
}

// ---- a river at the dry head of an estuary channel

// An estuary of 1000 x 500 m closed to the sea: a channel 150 m wide and 2 m deep between
// flats at +0.5 m, its last 150 m a dry head at +0.3 m, at rest at level 0; on a Cartesian
// grid of 50 m cells and on a mesh of triangles cut from 50 m squares. A river of 50 m^3/s
// from the first step (no ramp) enters the head's east edge, given once per cell (node) or,
// on the Cartesian grid, with the middle cell named again; after an hour the estuary holds exactly
// 180 000 m^3 more, under either time scheme. The repeat is reported once, at set-up, with
// the file, the string and the cell.
TEST(DryBoundaryRun, RiverOnTheDryHeadOfAnEstuaryDeliversItsDischarge) {
  constexpr int nx = 20, ny = 10;
  constexpr double d = 50.0;
  auto depth = [](double x, double y) { return y > 140.0 && y < 310.0 ? (x < 860.0 ? 2.0 : -0.3) : -0.5; };
  testsupport::CartGridText cart;
  cart.nx = nx;
  cart.ny = ny;
  cart.dx = d;
  cart.depth = [&](int i, int j) { return depth(d * (i - 0.5), d * (j - 0.5)); };
  auto cell = [](int i, int j) { return std::to_string(i + (j - 1) * nx) + "\n"; };
  const std::string bid = "2\n3\n" + cell(20, 4) + cell(20, 5) + cell(20, 6) + "4\n" + cell(20, 4) + cell(20, 5) +
                          cell(20, 5) + cell(20, 6);
  // East nodes at y = 150, 200, 250, 300. (A nodestring that runs back over a face gives
  // that face a second ghost when the mesh is read, which the grid refuses.)
  auto node = [](int j) { return std::to_string(j * (nx + 1) + nx + 1); };
  const std::string ns = "NS " + node(3) + " " + node(4) + " " + node(5) + " -" + node(6) + "\n";
  const std::string mesh = testsupport::jittered_triangles_2dm(nx, ny, d, 0.0, 1, depth) + ns;
  struct Kind {
    const char* name;
    std::string grid_card, strings, repeat;
  };
  const std::vector<Kind> kinds = {
      {"Cartesian", "GRID_FILE estuary.cart\n", "CELLSTRING river.bid ",
       "WARNING: Boundary string names a cell more than once; each boundary face is taken once\n"
       "  Boundary ID file: river.bid, string 2\n  Cells named again: 100\n"},
      {"mesh", "GRID_FILE estuary.2dm\n", "NODESTRING estuary.2dm ", ""},
  };
  for (const Kind& k : kinds) {
    for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"}) {
      for (const int id : {1, 2}) {
        if (k.repeat.empty() && id == 2) continue;
        SCOPED_TRACE(testing::Message() << k.name << ", " << scheme << (id == 1 ? ", once" : ", named again"));
        OpenRun r;
        r.write("estuary.cart", cart.text());
        r.write("river.bid", bid);
        r.write("estuary.2dm", mesh);
        WorkingFolder wf(r.dir.path());
        double v0 = -1.0, added = 0.0;
        int steps = 0;
        r.before = [&](Model& m) {
          if (v0 < 0.0) v0 = water_held(m);
        };
        r.probe = [&](Model& m) {
          ++steps;
          added += static_cast<double>(m.bnd.bnd_flux_str[1].flux) * m.hydro.time.dt;
          EXPECT_NEAR(water_held(m) - v0, added, 1e-6 * added + 0.01) << "step " << steps;
        };
        r.run(k.grid_card + "HYDRO_TIMESTEP 30 s\nDURATION_RAMP 0 hrs\nDURATION_RUN 1 hrs\n"
              "MANNINGS_N_CONSTANT 0.025\nTEMPORAL_SCHEME " + scheme + "\nBOUNDARY_BEGIN\n" + k.strings +
              std::to_string(id) + "\nFLUX_BEGIN\nFLUX_CONSTANT 50 m^3/s\nFLUX_UNITS m^3/s\nFLUX_END\nBOUNDARY_END\n");
        EXPECT_EQ(steps, 120);
        EXPECT_NEAR(added, 180000.0, 1e-3);
        EXPECT_NEAR(water_held(r.m) - v0, 180000.0, 0.18);
        EXPECT_EQ(r.m.bnd.bnd_flux_str[1].ncells, 3);
        const std::string out = r.out.str();
        EXPECT_EQ(out.find("Problem distributing flow"), std::string::npos);
        const std::size_t at = out.find(k.repeat);
        if (id == 1) {
          EXPECT_EQ(out.find("more than once"), std::string::npos);
        } else {
          ASSERT_NE(at, std::string::npos) << out.substr(0, 4000);
          EXPECT_EQ(out.find("more than once", at + k.repeat.size()), std::string::npos);
        }
        // The water has wetted the head: every cell of the string is wet.
        const BndFluxStr& s = r.m.bnd.bnd_flux_str[1];
        for (int j = 1; j <= s.ncells; ++j) EXPECT_EQ(r.m.hydro.flow.iwet[s.cells[j]], 1) << j;
      }
    }
  }
}

}  // namespace
}  // namespace qel::test
