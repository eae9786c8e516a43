// Two basins joined by a structure, run through the program as a user models a lagoon or
// a barrage, under both temporal schemes: the steps stay long as the levels meet, an open
// gate lets the levels equalise without pumping water uphill, water and salt are kept, and
// every flow record adds up to the water that crossed the structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/diag.h"
#include "open_run.h"

namespace qel::test {
namespace {

// A grid of 40 x 10 cells of 50 m with the structure in column 20: the cells of the rows
// in `rows` (the rest of the column is land; all of it for a culvert). The west basin is
// columns 1 to 19, the east basin columns 21 to 40.
constexpr int kNx = 40, kNy = 10, kCol = 20;

struct Case {
  std::vector<int> rows;
  std::function<double(int)> bed = [](int) { return -2.0; };  // bed of column i, m
  double west_level = 0.5, east_level = 0.0;
  double west_sal = -1.0, east_sal = -1.0;  // < 0: no salinity
  std::string cards;                        // structure, scheme, boundaries
  bool bid = false;                         // write the west/east boundary ID file
  double dt = 10.0, hours = 3.0;
  int record = 0;  // fort file of the structure (107, 207, 108), or 1 for the culvert lines
};

struct Result {
  bool diverged = false;
  int steps = 0;
  double min_dt = 1e30;
  int limit_lines = 0;
  double water_err = 0;   // worst |storage change - boundary inflow| / water (scheme's weights)
  double salt_err = 0;    // worst |salt change| / salt
  double west = 0, east = 0;  // final mean levels, m
  double west_out = 0;    // water that left the west basin, m^3 (scheme's weights)
  double east_in = 0;     // water that entered the east basin, m^3 (scheme's weights)
  double recorded = 0;    // sum of the flow record times the step, m^3
  int record_lines = 0;
  double worst_cum = 0;   // worst printed cumulative error, %
  std::string out;
};

// Storage change of cell i in this step as the scheme counts it (m^3): depth above the
// bed at the new level, less the old ones with the weights of the three levels.
double storage(const Model& m, int i) {
  const FlowState& f = m.hydro.flow;
  const HydroTime& t = m.hydro.time;
  auto d = [&](real p) { return std::max(static_cast<double>(p) / m.hydro.set.grav - m.grid.zb[i], 0.0); };
  const double s = t.time_levels == TimeLevels::three
                       ? t.tcoef_new * d(f.p[i]) - t.tcoef_old * d(f.p1[i]) + t.tcoef_older * d(f.p2[i])
                       : d(f.p[i]) - d(f.p1[i]);
  return s * m.grid.areap[i];
}

double volume(const Model& m, const std::vector<int>& cells) {
  double v = 0.0;
  for (int i : cells)
    v += std::max(static_cast<double>(m.hydro.flow.p[i]) / m.hydro.set.grav - m.grid.zb[i], 0.0) * m.grid.areap[i];
  return v;
}

double salt(const Model& m, const std::vector<int>& cells) {
  double v = 0.0;
  for (int i : cells)
    v += (static_cast<double>(m.sal.sal[i]) + m.sal.sal_rem[i]) *
         std::max(static_cast<double>(m.hydro.flow.p[i]) / m.hydro.set.grav - m.grid.zb[i], 0.0) * m.grid.areap[i];
  return v;
}

double mean_level(const Model& m, const std::vector<int>& cells) {
  double s = 0.0;
  for (int i : cells) s += level(m, i);
  return s / static_cast<double>(cells.size());
}

Result run_case(const Case& c) {
  Result res;
  OpenRun r;
  testsupport::CartGridText gt;
  gt.nx = kNx;
  gt.ny = kNy;
  gt.dx = 50.0;
  gt.depth = [&](int i, int) { return -c.bed(i); };
  gt.active = [&](int i, int j) {
    return i != kCol || std::find(c.rows.begin(), c.rows.end(), j) != c.rows.end() ? 1 : 0;
  };
  r.write("basins.cart", gt.text());
  if (c.bid) r.write("basins.bid", west_east_bid(kNx, kNy));
  std::vector<float> lev, sal;
  for (int j = 1; j <= kNy; ++j)
    for (int i = 1; i <= kNx; ++i) {
      lev.push_back(static_cast<float>(std::max(i < kCol ? c.west_level : c.east_level, c.bed(i))));
      sal.push_back(static_cast<float>(i < kCol ? c.west_sal : c.east_sal));
    }
  write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", lev);
  const bool with_salt = c.west_sal >= 0.0;
  if (with_salt) write_scalar(r.path("sal.h5"), "Datasets/Salinity", sal);

  // The cells of a method-1 gate or weir are held dry: the salt of the basins is the
  // salt there is.
  std::vector<int> west, east, all, basins;
  std::vector<double> dts;
  double water0 = 0.0, salt0 = 0.0, stored = 0.0, inflow = 0.0;
  r.before = [&](Model& m) {
    if (all.empty()) {
      for (int i = 1; i <= m.grid.ncells; ++i) {
        const int col = (m.grid.full_id[i] - 1) % kNx + 1;
        if (col < kCol) west.push_back(i);
        if (col > kCol) east.push_back(i);
        all.push_back(i);
      }
      water0 = volume(m, all);
      basins = west;
      basins.insert(basins.end(), east.begin(), east.end());
      if (with_salt) salt0 = salt(m, basins);
    } else if (with_salt) {
      // The salinity of a step is solved after its flow step: both stand complete here.
      res.salt_err = std::max(res.salt_err, std::fabs(salt(m, basins) - salt0) / salt0);
    }
  };
  r.probe = [&](Model& m) {
    ++res.steps;
    dts.push_back(m.hydro.time.dt);
    res.min_dt = std::min(res.min_dt, static_cast<double>(m.hydro.time.dt));
    for (int s = 1; s <= m.bnd.bnd_cellstr.size(); ++s) {
      const BndCellString& str = m.bnd.bnd_cellstr[s];
      for (int j = 1; j <= str.ncells; ++j) inflow -= m.hydro.flow.flux(str.cells[j], str.faces[j]) * m.hydro.time.dt;
    }
    for (int i : all) stored += storage(m, i);
    for (int i : west) res.west_out -= storage(m, i);
    for (int i : east) res.east_in += storage(m, i);
    res.water_err = std::max(res.water_err, std::fabs(stored - inflow) / water0);
  };
  WorkingFolder wf(r.dir.path());
  try {
    r.run("GRID_FILE basins.cart\nHYDRO_TIMESTEP " + std::to_string(c.dt) + " s\nDURATION_RAMP 0.0 hrs\nDURATION_RUN " +
          std::to_string(c.hours) +
          " hrs\nMANNINGS_N_CONSTANT 0.025\nVARIABLE_TIMESTEP ON\nWATER_BALANCE ON\n"
          "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n" +
          (with_salt ? "CALC_SALINITY ON\nINITIAL_CONDITION_SALINITY sal.h5 Datasets/Salinity\n" : "") + c.cards);
  } catch (const RunStop&) {
    res.diverged = true;
  }
  const Model& m = r.m;
  if (with_salt) res.salt_err = std::max(res.salt_err, std::fabs(salt(m, basins) - salt0) / salt0);
  res.west = mean_level(m, west);
  res.east = mean_level(m, east);
  res.out = r.out.str();
  const std::string limit = "Iteration limit reached";
  for (std::size_t p = res.out.find(limit); p != std::string::npos; p = res.out.find(limit, p + 1)) ++res.limit_lines;
  const std::string cum = " Cumulative Water Percent Mass Error:  ";
  for (std::size_t p = res.out.find(cum); p != std::string::npos; p = res.out.find(cum, p + 1))
    res.worst_cum = std::max(res.worst_cum, std::fabs(std::stod(res.out.substr(p + cum.size(), 12))));
  // The record: one flow a step, m^3/s, times that step's length.
  std::vector<double> flows;
  if (c.record == 1) {
    const std::string line = "   Culvert    1 Flow";
    for (std::size_t p = res.out.find(line); p != std::string::npos; p = res.out.find(line, p + 1))
      flows.push_back(std::stod(res.out.substr(p + line.size(), 12)));
  } else if (c.record != 0) {
    std::ifstream in(r.path("fort." + std::to_string(c.record)));
    double t = 0, q = 0;
    while (in >> t >> q) flows.push_back(q);
  }
  res.record_lines = static_cast<int>(flows.size());
  for (std::size_t k = 0; k < flows.size() && k < dts.size(); ++k) res.recorded += flows[k] * dts[k];
  return res;
}

std::string gate(const std::string& schedule, int meth) {
  return "TIDE_GATE_BEGIN\n  NUMBER_TIDE_GATE 1\n  NUM_CELL_TIDE_GATE 4\n  CELLS 140 180 220 260\n"
         "  DISTRIBUTION_COEFFICIENT 1 1 1 1\n  ORIENTATION 2\n  FLOW_COEFFICIENT 0.6 0.6\n  OPEN_HEIGHT 1.0\n"
         "  BOTTOM_ELEVATION -2.0\n  METH " +
         std::to_string(meth) + "\n  SCHEDULE_BEGIN\n" + schedule + "  SCHEDULE_END\nTIDE_GATE_END\n";
}

std::string weir(double crest) {
  std::string cells;
  for (int j = 1; j <= kNy; ++j) cells += " " + std::to_string(kCol + (j - 1) * kNx);
  return "WEIR_BEGIN\n NUMBER_WEIRS 1\n NUM_CELL_WEIRS 10\n CELLS" + cells +
         "\n DISTRIBUTION_COEFFICIENT 1 1 1 1 1 1 1 1 1 1\n ORIENTATION 2\n TYPE 1\n FLOW_COEFFICIENT 0.6 0.6\n"
         " CREST_ELEVATION " + std::to_string(crest) + "\n METH 1\nWEIR_END\n";
}

const std::string kCulvert = "CULVERT_BEGIN\n NUMBER_CULVERTS 1\n CELLS 179 181\n TYPE BOX\n WIDTH 8\n HEIGHT 1\n"
                             " LENGTH 50\n INVERT_ELEVATIONS -1.5 -1.5\n OUTFLOW_ANGLES 0 0\nCULVERT_END\n";

struct Scheme {
  const char* name;
  const char* card;
};
const Scheme kSchemes[] = {{"two-level", ""}, {"three-level", "TEMPORAL_SCHEME THREE-LEVEL\n"}};

// The record holds the water that crossed: to 1e-4 of it.
void expect_record(const Result& r, double crossed) {
  EXPECT_EQ(r.record_lines, r.steps);
  EXPECT_NEAR(r.recorded, crossed, 1e-4 * std::fabs(crossed));
}

// A gate of 4 cells (coefficient 0.6, opening 1 m) between closed basins of 0.5 m and 0 m,
// 10 s steps for 3 h, under each schedule, each method and each scheme.
TEST(BasinStructures, GatesBetweenClosedBasinsKeepLongStepsAndWater) {
  struct Schedule {
    const char* name;
    std::string cards;
  };
  const Schedule schedules[] = {
      {"REG", "    OPERATION_TYPE REG\n    NUM_CONTROL_ELEMENT 3\n    REG_START_TIME 0\n"
              "    REG_OPEN_FREQUENCY 1\n    REG_OPEN_DURATION 0.5\n"},
      {"DES", "    OPERATION_TYPE DES\n    NUM_CONTROL_ELEMENT 4\n    DES_START_TIME 0.25 1.5\n"
              "    DES_OPEN_DURATION 0.5 1.0\n"},
      {"EBB", "    OPERATION_TYPE EBB\n"},
      {"OPEN", "    OPERATION_TYPE OPEN\n"}};
  // The open gate brings the basins to 0.2436 m (190 cells of 0.5 m over 390), with the
  // 4 wet cells of a method-2 gate to 0.2411 m.
  for (const Scheme& sc : kSchemes)
    for (int meth = 1; meth <= 2; ++meth)
      for (const Schedule& s : schedules) {
        SCOPED_TRACE(std::string(sc.name) + " method " + std::to_string(meth) + " " + s.name);
        Case c;
        c.rows = {4, 5, 6, 7};
        c.cards = std::string(sc.card) + gate(s.cards, meth);
        c.record = meth == 1 ? 107 : 207;
        const Result r = run_case(c);
        const double equal = 95.0 / (meth == 1 ? 390.0 : 394.0);
        ASSERT_FALSE(r.diverged) << r.out.substr(r.out.size() - 3000);
        EXPECT_EQ(r.out.find("Model is divergent"), std::string::npos);
        EXPECT_GE(r.min_dt, 1.0);
        EXPECT_LT(r.water_err, 1e-6);
        EXPECT_LT(r.worst_cum, 1e-4);
        expect_record(r, r.west_out);
        if (std::string(s.name) == "OPEN" || std::string(s.name) == "REG") {
          // Open both ways (REG is open for the last half hour): the levels meet, and the
          // lower basin does not end above the higher one.
          EXPECT_NEAR(r.west, equal, 1e-3);
          EXPECT_NEAR(r.east, equal, 1e-3);
        } else if (std::string(s.name) == "EBB") {
          // The ebb gate shuts once the east side stands higher beside it.
          EXPECT_GT(r.east, 0.2);
          EXPECT_LT(r.east - r.west, 0.05);
        }
      }
}

// An ebb gate draining the west basin (0.5 m) against a 0.5 m tide on the east edge.
TEST(BasinStructures, EbbGateAgainstATideKeepsWater) {
  for (const Scheme& sc : kSchemes)
    for (int meth = 1; meth <= 2; ++meth) {
      SCOPED_TRACE(std::string(sc.name) + " method " + std::to_string(meth));
      Case c;
      c.rows = {4, 5, 6, 7};
      c.bid = true;
      c.cards = std::string(sc.card) + gate("    OPERATION_TYPE EBB\n", meth) +
                "BOUNDARY_BEGIN\nCELLSTRING basins.bid 2\nHARMONIC_BEGIN\nHARMONIC 28.984104 0.5 90.0\n"
                "HARMONIC_END\nBOUNDARY_END\n";
      c.hours = 6.0;
      c.record = meth == 1 ? 107 : 207;
      const Result r = run_case(c);
      ASSERT_FALSE(r.diverged) << r.out.substr(r.out.size() - 3000);
      EXPECT_GE(r.min_dt, 1.0);
      EXPECT_LT(r.water_err, 1e-6);
      EXPECT_LT(r.worst_cum, 1e-4);
      expect_record(r, r.west_out);
      EXPECT_GT(r.west_out, 1e4);
    }
}

// A large box culvert (8 m x 1 m, 50 m long) between basins at equal levels passes no
// water and keeps the full step; between 0.5 m and 0 m it passes water and its printed
// flow lines add up to it.
TEST(BasinStructures, LargeCulvertAtEqualLevelsStaysStill) {
  for (const Scheme& sc : kSchemes)
    for (double west : {0.0, 0.5}) {
      SCOPED_TRACE(std::string(sc.name) + " west at " + std::to_string(west));
      Case c;
      c.west_level = west;
      c.cards = std::string(sc.card) + kCulvert;
      c.record = 1;
      const Result r = run_case(c);
      ASSERT_FALSE(r.diverged);
      EXPECT_LT(r.water_err, 1e-6);
      EXPECT_LT(r.worst_cum, 1e-4);
      if (west == 0.0) {
        EXPECT_EQ(r.limit_lines, 0);
        EXPECT_EQ(r.min_dt, 10.0);
        EXPECT_EQ(r.recorded, 0.0);
        EXPECT_NEAR(r.west, 0.0, 1e-6);
        EXPECT_NEAR(r.east, 0.0, 1e-6);
      } else {
        EXPECT_GE(r.min_dt, 1.0);
        // Printed with 5 decimals: to 1e-4 of the water and half a unit of the last digit.
        EXPECT_EQ(r.record_lines, r.steps);
        EXPECT_NEAR(r.recorded, r.west_out, 1e-4 * r.west_out + 5e-6 * 10.0 * r.steps);
        EXPECT_GT(r.west_out, 5e4);
        EXPECT_LT(r.east, r.west);
      }
    }
}

// A weir with its crest at -1.5 m between a west basin of 0.5 m and 30 ppt and an east
// basin of 0 m and fresh water: the flow over it reverses as the basins slosh; water and
// salt are kept and the record holds the water that crossed.
TEST(BasinStructures, DeepWeirBetweenSaltAndFreshBasinsKeepsSalt) {
  for (const Scheme& sc : kSchemes) {
    SCOPED_TRACE(sc.name);
    Case c;
    c.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    c.west_sal = 30.0;
    c.east_sal = 0.0;
    c.cards = std::string(sc.card) + weir(-1.5);
    c.hours = 1.0;
    c.record = 108;
    const Result r = run_case(c);
    ASSERT_FALSE(r.diverged);
    EXPECT_GE(r.min_dt, 1.0);
    EXPECT_LT(r.water_err, 1e-6);
    EXPECT_LT(r.salt_err, 1e-6);
    EXPECT_LT(r.worst_cum, 1e-4);
    expect_record(r, r.west_out);
    EXPECT_GT(r.west_out, 1e5);
  }
}

// Two basins that wet and dry: the bed rises from -1.18 m at the west edge to +0.38 m at the
// east edge, a weir with its crest at +0.3 m stands across column 20, a 1 m tide acts at the
// west edge; 30 s steps for 24 h. The weir overtops on every flood; the east basin gains
// only what comes over it.
TEST(BasinStructures, WeirOvertoppedByTheTideKeepsWater) {
  for (const Scheme& sc : kSchemes) {
    SCOPED_TRACE(sc.name);
    Case c;
    c.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    c.west_level = c.east_level = 0.0;
    c.bed = [](int i) { return -1.2 + 1.6 * (i - 0.5) / kNx; };
    c.bid = true;
    c.cards = std::string(sc.card) + weir(0.3) +
              "BOUNDARY_BEGIN\nCELLSTRING basins.bid 1\nHARMONIC_BEGIN\nHARMONIC 28.984104 1.0 90.0\nHARMONIC_END\n"
              "BOUNDARY_END\n";
    c.dt = 30.0;
    c.hours = 24.0;
    c.record = 108;
    const Result r = run_case(c);
    ASSERT_FALSE(r.diverged);
    EXPECT_EQ(r.min_dt, 30.0);
    EXPECT_LT(r.water_err, 1e-6);
    EXPECT_LT(r.worst_cum, 1e-4);
    expect_record(r, r.east_in);
    EXPECT_GT(r.east_in, 5e4);
  }
}

}  // namespace
}  // namespace qel::test
