// A channel four cells wide with a structure across its full width (a method-1 weir or
// tide gate, a rubble mound, a method-2 gate), between a discharge at the west end and a
// level at the east end. Every row is the same, so every row must carry the same flow and
// stand at the same levels, and the flow must obey the structure's own law.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "open_run.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

constexpr int kNx = 24, kNy = 4, kCol = 12;  // the structure stands in column 12
constexpr double kDx = 100.0, kDy = 50.0;    // 200 m wide
constexpr double kQ = 40.0;                  // m^3/s
constexpr double kQw = kQ / (kNy * kDy);     // 0.2 m^2/s
constexpr double kG = 9.81;

int cell(int i, int j) { return i + (j - 1) * kNx; }

// A channel of 24 x 4 cells of dx x dy m, 1.5 m deep, q m^3/s entering at the west end and
// the east end held at `east` m, with the structure's card block; time step dt s.
void run_channel(OpenRun& r, double dx, double dy, double dt, double q, double east, double hours,
                 const std::string& structure) {
  r.write("chan.cart", cart_grid_text(kNx, kNy, dx, dy, [](int, int) { return 1.5; }));
  r.write("chan.bid", west_east_bid(kNx, kNy));
  WorkingFolder wf(r.dir.path());
  r.run("GRID_FILE chan.cart\nHYDRO_TIMESTEP " + std::to_string(dt) + " s\nDURATION_RAMP 0.25 hrs\nDURATION_RUN " +
        std::to_string(hours) + " hrs\nMANNINGS_N_CONSTANT 0.02\nUSE_WALL_FRICTION_TERMS OFF\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE " + std::to_string(q) +
        " m^3/s\nFLUX_END\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT " + std::to_string(east) +
        "\nWSE_END\nBOUNDARY_END\n" + structure);
}

std::string structure_cells() {
  std::string s;
  for (int j = 1; j <= kNy; ++j) s += " " + std::to_string(cell(kCol, j));
  return s;
}

// Crest -0.2245 m: the free head of 0.2 m^2/s over a weir of coefficient 0.6 brings the
// upstream level to about 0.
constexpr double kCrest = -0.2245, kWeirC = 0.6;
std::string weir_block() {
  return "WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUM_CELL_WEIRS 4\n  CELLS" + structure_cells() +
         "\n  DISTRIBUTION_COEFFICIENT 1 1 1 1\n  ORIENTATION 2\n  TYPE 1\n  FLOW_COEFFICIENT 0.6 0.6\n"
         "  CREST_ELEVATION -0.2245\n  METH 1\nWEIR_END\n";
}
// Weir law per unit width, backward level lb above forward level lf.
double weir_q(double lb, double lf) {
  const double h = lb - kCrest, d = lb - lf;
  return (1.0 - std::exp(-8.5 * d / h)) * kWeirC * std::sqrt(kG) * std::pow(h, 1.5);
}

// A gate opening 0.3 m high above a sill at -1 m, always open: with the water above the
// opening its discharge is C sqrt(2 g) a sqrt(lb - lf).
constexpr double kOpen = 0.3, kGateC = 0.6;
std::string gate_block() {
  return "TIDE_GATE_BEGIN\n  NUMBER_TIDE_GATE 1\n  NUM_CELL_TIDE_GATE 4\n  CELLS" + structure_cells() +
         "\n  DISTRIBUTION_COEFFICIENT 1 1 1 1\n  ORIENTATION 2\n  OPEN_HEIGHT 0.3\n  BOTTOM_ELEVATION -1.0\n"
         "  FLOW_COEFFICIENT 0.6 0.6\n  METH 1\n  SCHEDULE_BEGIN\n    OPERATION_TYPE OTHER\n  SCHEDULE_END\n"
         "TIDE_GATE_END\n";
}
double gate_q(double lb, double lf) { return kGateC * std::sqrt(2.0 * kG) * kOpen * std::sqrt(lb - lf); }

struct ChannelCase {
  const char* name;
  std::string structure;
  double east_level;  // m
  const char* flow_file;
  std::function<double(double, double)> law;
  bool free_overflow = false;  // the downstream level stays clear below the crest
  bool submerged = false;      // the downstream level cuts the free flow by a tenth at least
};

// Level of the cell of row j in column i.
double row_level(const Model& m, int i, int j) { return level(m, cell(i, j)); }

TEST(ChannelStructures, EveryRowCarriesTheSameFlowOverAMethodOneStructure) {
  const ChannelCase cases[] = {
      {"weir, free overflow", weir_block(), -1.0, "fort.108", weir_q, true},
      {"weir, submerged", weir_block(), -0.04, "fort.108", weir_q, false, true},
      {"tide gate", gate_block(), -0.1, "fort.107", gate_q},
  };
  for (const ChannelCase& k : cases) {
    SCOPED_TRACE(k.name);
    OpenRun r;
    run_channel(r, kDx, kDy, 30.0, kQ, k.east_level, 3.0, k.structure);
    const Model& m = r.m;
    const FlowState& f = m.hydro.flow;
    // The 1 km reach on either side: every row alike, each carrying 0.2 m^2/s.
    double dlev = 0.0, dq = 0.0;
    for (int i = kCol - 10; i <= kCol + 10; ++i) {
      if (i == kCol) continue;
      for (int j = 1; j <= kNy; ++j) {
        dlev = std::max(dlev, std::fabs(row_level(m, i, j) - row_level(m, i, 1)));
        dq = std::max(dq, std::fabs(f.u[cell(i, j)] * f.h[cell(i, j)] - kQw));
        EXPECT_NEAR(f.v[cell(i, j)], 0.0, 1e-5) << "column " << i << " row " << j;
      }
    }
    EXPECT_LT(dlev, 1e-4);
    EXPECT_LT(dq, 1e-3);
    // The law of the structure with each row's side levels gives the row's share.
    for (int j = 1; j <= kNy; ++j)
      EXPECT_NEAR(k.law(row_level(m, kCol - 1, j), row_level(m, kCol + 1, j)), kQw, 0.005 * kQw) << "row " << j;
    // Free overflow: the upstream level stands the free head (q / (C sqrt g))^(2/3) above
    // the crest, whatever the downstream level.
    const double head = std::pow(kQw / (kWeirC * std::sqrt(kG)), 2.0 / 3.0);
    if (k.free_overflow) {
      for (int j = 1; j <= kNy; ++j) EXPECT_NEAR(row_level(m, kCol - 1, j) - kCrest, head, 0.005 * head);
    }
    if (k.submerged)
      for (int j = 1; j <= kNy; ++j) {
        const double lb = row_level(m, kCol - 1, j), lf = row_level(m, kCol + 1, j);
        EXPECT_GT(std::exp(-8.5 * (lb - lf) / (lb - kCrest)), 0.1) << "row " << j;
      }
    // The structure's recorded flow is the whole discharge.
    std::ifstream in(r.path(k.flow_file));
    double t = 0, q = 0, last_t = 0, last_q = 0;
    while (in >> t >> q) last_t = t, last_q = q;
    EXPECT_NEAR(last_t, 3.0, 1e-4);
    EXPECT_NEAR(last_q, kQ, 0.005 * kQ);
  }
}

// The channel in cells of 10 m, 4 m^3/s from the west, the east end at 0 m.
struct SmallChannel {
  OpenRun r;
  static constexpr int nx = kNx, ny = kNy, col = kCol;
  static constexpr double dx = 10.0, q = 4.0;
  int at(int i, int j) const { return i + (j - 1) * nx; }
  void run(const std::string& structure) { run_channel(r, dx, dx, 10.0, q, 0.0, 2.0, structure); }
};

// Every row alike in the 100 m on either side of the structure: levels to 1e-4 m, and the
// discharge through each face of a column the same share of the whole to 1e-3.
void expect_rows_alike(const SmallChannel& c) {
  const Model& m = c.r.m;
  const FlowState& f = m.hydro.flow;
  double dlev = 0.0, dq = 0.0;
  for (int i = SmallChannel::col - 10; i <= SmallChannel::col + 10; ++i)
    for (int j = 1; j <= SmallChannel::ny; ++j) {
      dlev = std::max(dlev, std::fabs(level(m, c.at(i, j)) - level(m, c.at(i, 1))));
      const double share = f.flux(c.at(i, j), 2) / (SmallChannel::q / SmallChannel::ny);
      dq = std::max(dq, std::fabs(share - 1.0));
    }
  EXPECT_LT(dlev, 1e-4);
  EXPECT_LT(dq, 1e-3);
}

TEST(ChannelStructures, RubbleMoundAcrossAChannelHoldsTheForchheimerBalance) {
  SmallChannel c;
  std::vector<float> mask(SmallChannel::nx * SmallChannel::ny, 0.0f);
  for (int j = 1; j <= SmallChannel::ny; ++j) mask[static_cast<std::size_t>(c.at(SmallChannel::col, j) - 1)] = 1.0f;
  {
    xid st = 0, f = -1, d = -1;
    ASSERT_GE(xf_create_file(c.r.path("mound.h5"), true, f, st), 0);
    ASSERT_GE(xf_create_scalar_dataset(f, "Datasets/mound", "-", "Hours", -1, d, st), 0);
    ASSERT_GE(xf_write_scalar_step_float(d, 0.0, static_cast<int>(mask.size()), mask, st), 0);
    xf_close_group(d, st);
    xf_close_file(f, st);
  }
  // Rock of 1 m, porosity 0.4, the simple coefficients a = 360 nu / (g d^2), b = 10.44 / (g d).
  c.run("RUBBLE_MOUND_BEGIN\n  RUBBLE_MOUND_DATASET mound.h5 Datasets/mound\n  ROCK_DIAMETER_CONSTANT 1.0\n"
        "  STRUCTURE_POROSITY_CONSTANT 0.4\n  STRUCTURE_BASE_DEPTH_CONSTANT 1.5\n  FORCHHEIMER_COEFF_METHOD 3\n"
        "RUBBLE_MOUND_END\n");
  const Model& m = c.r.m;
  const StructRecord& s = m.structs;
  ASSERT_EQ(s.nrubmound, SmallChannel::ny);
  EXPECT_NEAR(s.rm_forch_b[1], 10.44 / (kG * 1.0), 1e-3);
  expect_rows_alike(c);
  // In the mound the level falls as the drag asks: d(eta)/dx = -(a + b |u|) u, the slope
  // taken across the mound cell.
  for (int j = 1; j <= SmallChannel::ny; ++j) {
    const int ic = c.at(SmallChannel::col, j);
    const double u = m.hydro.flow.u[ic];
    const double slope = (level(m, ic + 1) - level(m, ic - 1)) / (2.0 * SmallChannel::dx);
    const double drag = -(s.rm_forch_a[j] + s.rm_forch_b[j] * std::fabs(u)) * u;
    EXPECT_NEAR(slope, drag, 0.01 * std::fabs(drag)) << "row " << j;
    EXPECT_LT(slope, -1e-3);  // a real loss, not a rounding
  }
}

TEST(ChannelStructures, MethodTwoGateActsAsAFrictionOnItsCellAndBothSides) {
  // A method-2 gate across the channel: the cell and its two neighbours lose momentum like
  // a Manning friction of n = (distribution coefficient x flow coefficient), here 0.18.
  auto gate = [](const SmallChannel& c) {
    std::string cells;
    for (int j = 1; j <= SmallChannel::ny; ++j) cells += " " + std::to_string(c.at(SmallChannel::col, j));
    return "TIDE_GATE_BEGIN\n  NUMBER_TIDE_GATE 1\n  NUM_CELL_TIDE_GATE 4\n  CELLS" + cells +
           "\n  DISTRIBUTION_COEFFICIENT 0.3 0.3 0.3 0.3\n  ORIENTATION 2\n  OPEN_HEIGHT 1.0\n"
           "  BOTTOM_ELEVATION -1.5\n  FLOW_COEFFICIENT 0.6 0.6\n  METH 2\n  SCHEDULE_BEGIN\n"
           "    OPERATION_TYPE OTHER\n  SCHEDULE_END\nTIDE_GATE_END\n";
  };
  SmallChannel with, without;
  with.run(gate(with));
  without.run("");
  expect_rows_alike(with);
  const Model& m = with.r.m;
  // The gate's recorded flow is the whole discharge.
  std::ifstream in(with.r.path("fort.207"));
  double t = 0, q = 0, last_t = 0, last_q = 0;
  while (in >> t >> q) last_t = t, last_q = q;
  EXPECT_NEAR(last_t, 2.0, 1e-4);
  EXPECT_NEAR(last_q, SmallChannel::q, 0.005 * SmallChannel::q);
  // The extra fall across the three cells over the gate-free twin. Each cell's slope is
  // taken across it, so the three slopes times dx sum to the fall from the mean of the two
  // cells above to the mean of the two below.
  double loss = 0.0;
  for (int i = SmallChannel::col - 1; i <= SmallChannel::col + 1; ++i) {
    const int ic = with.at(i, 2);
    const double u = m.hydro.flow.u[ic], h = m.hydro.flow.h[ic];
    loss += SmallChannel::dx * 0.18 * 0.18 * u * u / std::pow(h, 1.33333);
  }
  auto fall_of = [&](const Model& mm) {
    auto lev = [&](int i) { return level(mm, with.at(SmallChannel::col + i, 2)); };
    return 0.5 * ((lev(-2) + lev(-1)) - (lev(1) + lev(2)));
  };
  const double fall = fall_of(m), fall0 = fall_of(without.r.m);
  // Advection and the change of depth over the gate make up the few per cent between them.
  EXPECT_NEAR(fall - fall0, loss, 0.05 * loss);
}

}  // namespace
}  // namespace qel::test
