// Cross-shore strings in a flow-only run through the program: a tide on the west column of
// a small basin with cross-shore strings on the north and south rows. Without waves or wind
// the along-shore current is 0, so water can leave through those rows but enters them
// with no current; the run must keep its time step and converge as tightly as the same
// basin without the strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "open_run.h"
#include "shore_grids.h"

namespace qel::test {
namespace {

constexpr int kNx = 20, kNy = 10;

// West column (1), north row (2), south row (3).
std::string basin_bid() {
  std::ostringstream s;
  s << "3\n" << kNy << "\n";
  for (int j = 1; j <= kNy; ++j) s << 1 + (j - 1) * kNx << "\n";
  s << kNx << "\n";
  for (int i = 1; i <= kNx; ++i) s << (kNy - 1) * kNx + i << "\n";
  s << kNx << "\n";
  for (int i = 1; i <= kNx; ++i) s << i << "\n";
  return s.str();
}

struct TideRun {
  int steps = 0;
  int reductions = 0;
  double median_res = 0.0;  // final pressure residual of a step, median over the run
  double ntime = 0.0;
};

TideRun tide_run(const std::function<double(int, int)>& depth, bool cross_shore) {
  OpenRun r;
  r.write("basin.cart", cart_grid_text(kNx, kNy, 100.0, 100.0, depth));
  r.write("basin.bid", basin_bid());
  std::vector<double> res;
  r.probe = [&](Model& m) { res.push_back(m.hydro.iter.pres_res_norm); };
  r.run(std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RAMP 1 hrs\nDURATION_RUN 6 hrs\n"
                    "MANNINGS_N_CONSTANT 0.025\n"
                    "BOUNDARY_BEGIN\nCELLSTRING basin.bid 1\nHARMONIC_BEGIN\nHARMONIC 30.0 0.3 0.0\n"
                    "HARMONIC_END\nBOUNDARY_END\n") +
        (cross_shore ? "CROSS-SHORE_CELLSTRING basin.bid 2\nCROSS-SHORE_CELLSTRING basin.bid 3\n" : ""));
  TideRun t;
  t.steps = static_cast<int>(res.size());
  const std::string out = r.out.str();
  for (std::size_t p = out.find("Time Step Reduced"); p != std::string::npos; p = out.find("Time Step Reduced", p + 1))
    ++t.reductions;
  std::sort(res.begin(), res.end());
  if (!res.empty()) t.median_res = res[res.size() / 2];
  t.ntime = r.m.hydro.time.ntime;
  return t;
}

TEST(CrossShoreRun, FlowOnlyTideKeepsItsStepAndConverges) {
  struct Bed {
    const char* name;
    std::function<double(int, int)> depth;
  };
  const std::vector<Bed> beds = {
      {"sloping bed", [](int i, int) { return 10.0 - 8.0 * (i - 1) / (kNx - 1); }},
      {"flat bed", [](int, int) { return 5.0; }},
  };
  for (const Bed& b : beds) {
    SCOPED_TRACE(b.name);
    const TideRun with = tide_run(b.depth, true);
    const TideRun without = tide_run(b.depth, false);
    EXPECT_EQ(without.reductions, 0);
    EXPECT_EQ(without.steps, 720);
    EXPECT_EQ(with.reductions, 0);
    EXPECT_EQ(with.steps, 720);
    EXPECT_EQ(with.ntime, 720);
    // The steps converge as far as without the strings.
    EXPECT_LT(with.median_res, 1e-7);
    EXPECT_LT(with.median_res, 3.0 * without.median_res);
  }
}


// ---- the water that crosses the strings

// A 10 x 4 channel (a discharge of 6 m^3/s into the west column, the level held at 0 on
// the east column) and a 10 x 10 basin closed east and west, both with cross-shore strings
// on the north and south rows, on a Cartesian grid of 100 m cells and on a telescoping
// grid whose coarse cells of 100 m are cut into four along part of the south row; a wind
// of 10 m/s from 045 where the case asks for it. Every step the water in the cells must
// have changed by what crossed the strings: the printed cumulative error stays below 1e-4 %
// and the true volume (the water above the bed of every cell, from its level) follows the
// cumulative net efflux to 1e-6 of the water, with the time scheme's weights under the
// three-level scheme.
namespace water {

constexpr double kD = 100.0, kDepth = 2.0;

struct Grid {
  std::string card;  // grid card with the file name
  std::string file, text, bid;
};

// Positions (1-based, in file order) of the west, east, north and south edges.
struct Edges {
  std::vector<int> west, east, north, south;
};

std::string bid_text(const Edges& e) {
  std::ostringstream s;
  s << "4\n";
  for (const std::vector<int>* l : {&e.west, &e.east, &e.north, &e.south}) {
    s << l->size() << "\n";
    for (int c : *l) s << c << "\n";
  }
  return s.str();
}

Grid cartesian(int nx, int ny) {
  Edges e;
  for (int j = 1; j <= ny; ++j) e.west.push_back(1 + (j - 1) * nx), e.east.push_back(j * nx);
  for (int i = 1; i <= nx; ++i) e.north.push_back((ny - 1) * nx + i), e.south.push_back(i);
  return {"GRID_FILE g.cart\n", "g.cart", cart_grid_text(nx, ny, kD, kDepth), bid_text(e)};
}

// Coarse columns 3 to 5 of the south row cut into four: the south string runs through
// coarse cells and pairs of fine ones, and the coarse cells above the patch have two
// neighbours on their south side.
Grid telescoping(int nx, int ny) {
  auto refined = [](int i, int j) { return j == 0 && i >= 3 && i <= 5; };
  const auto cells = testsupport::telescoping_cells(nx, ny, refined);
  Edges e;
  for (std::size_t p = 0; p < cells.size(); ++p) {
    const testsupport::TeleLatticeCell& c = cells[p];
    const int id = static_cast<int>(p) + 1;
    if (c.i0 == 0) e.west.push_back(id);
    if (c.i0 + c.n == 2 * nx) e.east.push_back(id);
    if (c.j0 + c.n == 2 * ny) e.north.push_back(id);
    if (c.j0 == 0) e.south.push_back(id);
  }
  auto by_x = [&](int a, int b) { return cells[a - 1].i0 < cells[b - 1].i0; };
  std::sort(e.north.begin(), e.north.end(), by_x);
  std::sort(e.south.begin(), e.south.end(), by_x);
  return {"TELESCOPING g.tel\n", "g.tel",
          testsupport::telescoping_grid_text(nx, ny, kD, kD, refined, [](double, double) { return kDepth; }),
          bid_text(e)};
}

const char* kChannel =
    "BOUNDARY_BEGIN\nCELLSTRING g.bid 1\nFLUX_BEGIN\nFLUX_CONSTANT 6 m^3/s\nFLUX_UNITS m^3/s\nFLUX_END\nBOUNDARY_END\n"
    "BOUNDARY_BEGIN\nCELLSTRING g.bid 2\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n";
const char* kCrossShore = "CROSS-SHORE_CELLSTRING g.bid 3\nCROSS-SHORE_CELLSTRING g.bid 4\n";
const char* kWind = "WIND_SPEED_CURVE spd.xys\nWIND_DIRECTION_CURVE dir.xys\n";

struct Result {
  int steps = 0;
  double worst_printed = 0.0;  // largest printed cumulative error, %
  double worst_water = 0.0;    // largest |storage from the cells + efflux| / water
  double water = 0.0;          // water at the end, m^3
  double v0 = 0.0;             // water at the start, m^3
  double through = 0.0;        // water that crossed the cross-shore faces either way, m^3
  double mean_level = 0.0;     // at the end, m
  std::string out;
};

double water_of(const Model& m) {
  double v = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    v += std::max(0.0, level(m, i) - m.grid.zb[i]) * m.grid.areap[i];
  return v;
}

Result run(const Grid& grid, const std::string& boundaries, bool wind, const std::string& scheme) {
  OpenRun r;
  r.write(grid.file, grid.text);
  r.write("g.bid", grid.bid);
  r.write("spd.xys", "XYS 1 2\n0 10 1000 10\n");
  r.write("dir.xys", "XYS 1 2\n0 45 1000 45\n");
  WorkingFolder wf(r.dir.path());
  Result res;
  double v1 = 0.0, v2 = 0.0, storage = 0.0;
  r.before = [&](Model& m) {
    if (res.steps == 0 && v1 == 0.0) res.v0 = v1 = v2 = water_of(m);
  };
  r.probe = [&](Model& m) {
    ++res.steps;
    const HydroTime& t = m.hydro.time;
    const double v = water_of(m);
    // The storage change of the step as the step's scheme weighs the three levels.
    if (t.time_levels == TimeLevels::three)
      storage += t.tcoef_new * v - t.tcoef_old * v1 + t.tcoef_older * v2;
    else
      storage += v - v1;
    v2 = v1;
    v1 = v;
    res.worst_water = std::max(res.worst_water, std::fabs(storage + m.hydro.iter.wb_cum[1]) / v);
    for (int s = 1; s <= m.bnd.nbnd_xshore; ++s) {
      const BndXshoreStr& x = m.bnd.bnd_xshore_str[s];
      for (int j = 1; j <= x.ncells; ++j) res.through += std::fabs(m.hydro.flow.flux(x.cells[j], x.faces[j])) * t.dt;
    }
  };
  r.run(grid.card + "HYDRO_TIMESTEP 60 s\nDURATION_RAMP 0.5 hrs\nDURATION_RUN 3 hrs\nMANNINGS_N_CONSTANT 0.025\n"
        "WATER_BALANCE ON\nTEMPORAL_SCHEME " + scheme + "\n" + boundaries + (wind ? kWind : ""));
  res.out = r.out.str();
  const std::string label = " Cumulative Water Percent Mass Error:";
  for (std::size_t p = res.out.find(label); p != std::string::npos; p = res.out.find(label, p + 1))
    res.worst_printed = std::max(res.worst_printed, std::fabs(std::stod(res.out.substr(p + label.size(), 12))));
  res.water = water_of(r.m);
  double lev = 0.0, area = 0.0;
  for (int i = 1; i <= r.m.grid.ncells; ++i) lev += level(r.m, i) * r.m.grid.areap[i], area += r.m.grid.areap[i];
  res.mean_level = lev / area;
  return res;
}

}  // namespace water

TEST(CrossShoreRun, StringsPassTheWaterTheCellsGainOrLose) {
  struct Case {
    const char* name;
    bool channel, wind;
  };
  const std::vector<Case> cases = {
      {"channel", true, false}, {"channel under wind", true, true}, {"basin under wind", false, true}};
  for (const bool tel : {false, true}) {
    for (const char* scheme : {"TWO-LEVEL", "THREE-LEVEL"}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ", " << scheme << (tel ? ", telescoping" : ", Cartesian"));
        const int ny = c.channel ? 4 : 10;
        const water::Grid grid = tel ? water::telescoping(10, ny) : water::cartesian(10, ny);
        const water::Result r =
            water::run(grid, std::string(c.channel ? water::kChannel : "") + water::kCrossShore, c.wind, scheme);
        EXPECT_EQ(r.steps, 180);
        EXPECT_LT(r.worst_printed, 1e-4) << r.out.substr(r.out.size() - 2000);
        EXPECT_LT(r.worst_water, 1e-6);
        if (c.wind) {
          // The strings carry the wind-driven current: more water than the domain holds.
          EXPECT_GT(r.through, r.v0);
        }
        if (!c.channel) {
          // Nothing but the strings can fill or empty the basin, and the wind drives water
          // in through one and out through the other: its mean level stays within
          // centimetres (the wind sets the level up by about 0.6 cm across it).
          EXPECT_LT(std::fabs(r.mean_level), 0.05);
        }
      }
    }
  }
}

}  // namespace
}  // namespace qel::test
