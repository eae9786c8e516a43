// Sediment in the steady channel of the boundary runs (10 km x 200 m, 40 x 4 cells,
// Manning 0.025, 200 m^3/s in at the west, 2 m deep at the east): at steady flow the
// concentration settles on the capacity with every transport formula, and clear water
// entering adapts to it over the adaptation length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bnd_test_util.h"
#include "open_run.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

constexpr int kNx = 40, kNy = 4;
constexpr double kDx = 250.0, kDy = 50.0, kLength = kNx * kDx;
constexpr double kSlope = 6.2008e-5, kDepth = 2.0;

double bed(double x) { return kSlope * (kLength - x) - kDepth; }
double east_level() { return bed(kLength + 0.5 * kDx) + kDepth; }

// Runs the channel with the sediment cards `sed` for `hours`; the west string is `west`.
void run_channel(OpenRun& r, const std::string& sed, double hours, const std::string& west = "chan.bid 1") {
  r.write("chan.cart", cart_grid_text(kNx, kNy, kDx, kDy, [](int i, int) { return -bed((i - 0.5) * kDx); }));
  r.write("chan.bid", west_east_bid(kNx, kNy));
  r.run("GRID_FILE chan.cart\nHYDRO_TIMESTEP 60 s\nMANNINGS_N_CONSTANT 0.025\nUSE_WALL_FRICTION_TERMS OFF\n"
        "BOUNDARY_BEGIN\nCELLSTRING " + west + "\nFLUX_BEGIN\nFLUX_VALUE 200 m^3/s\nFLUX_END\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT " +
        std::to_string(east_level()) +
        "\nWSE_END\nBOUNDARY_END\nDURATION_RAMP 1.0 hrs\nDURATION_RUN " + std::to_string(hours) +
        " hrs\nCALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nMORPH_ACCEL_FACTOR 0\n" + sed);
}

int cell(int i, int j) { return i + (j - 1) * kNx; }

// The first time step of a scalar dataset of the run's file.
std::vector<float> dataset(const std::string& file, const std::string& path, int n) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(file, true, fg.id, st);
  xf_open_group(fg.id, path, gid, st);
  std::vector<float> v(static_cast<std::size_t>(n), -1.0f);
  xf_read_scalar_step_float(gid, 1, n, v, st);
  xf_close_group(gid, st);
  EXPECT_GE(st, 0) << file << " " << path;
  return v;
}

bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

}  // namespace

TEST(SedimentChannel, ConcentrationSettlesOnTheCapacityWithEveryFormula) {
  for (const char* formula : {"LUND-VOKA", "VAN_RIJN", "WATANABE", "SOULSBY", "WU"}) {
    SCOPED_TRACE(formula);
    OpenRun r;
    run_channel(r,
                std::string("SEDIMENT_INFLOW_BC CAPACITY\nTIME_SERIES_1 1 8\nSED_OUT_TIMES_LIST 1\n"
                            "TRANSPORT_FORMULA ") + formula + "\n",
                8.0);
    const Model& m = r.m;
    const SedRecord& s = m.sed;
    // The solution file (one file for the card version of the run) holds the end state.
    const std::vector<float> conc = dataset(r.path("run_sol.h5"), "Simulation/Concentration", kNx * kNy);
    const std::vector<float> cap = dataset(r.path("run_sol.h5"), "Simulation/Capacity", kNx * kNy);
    for (int i = 3; i <= kNx - 2; ++i)
      for (int j = 1; j <= kNy; ++j) {
        SCOPED_TRACE(::testing::Message() << i << "," << j);
        const int c = cell(i, j);
        ASSERT_GT(s.Ctstar[c], 0.01f);
        EXPECT_NEAR(s.Ct[c] / s.Ctstar[c], 1.0, 1e-3);
        EXPECT_EQ(conc[static_cast<std::size_t>(c - 1)], s.Ct[c]);
        EXPECT_EQ(cap[static_cast<std::size_t>(c - 1)], s.Ctstar[c]);
        EXPECT_EQ(m.grid.zb[c], s.zb0[c]);
      }
    // The summary names the formula; WATANABE adds its critical Shields parameter.
    const std::string out = r.out.str();
    EXPECT_TRUE(has(out, std::string("Transport Capacity Formula:   ") + formula)) << formula;
    EXPECT_EQ(has(out, "Shields Parameter:"), std::string(formula) == "WATANABE" || std::string(formula) == "LUND-VOKA");
    EXPECT_FALSE(has(out, "not available"));
  }
}

TEST(SedimentChannel, ClearWaterAdaptsOverTheAdaptationLength) {
  OpenRun r;
  run_channel(r,
              "SEDIMENT_INFLOW_BC CLEAR_WATER\nADVECTION_SCHEME UPWIND\nSEDIMENT_CONSTANT_MIX_COEFFICIENT 0\n"
              "ADAPTATION_LENGTH_TOTAL 250\n",
              8.0);
  const Model& m = r.m;
  const SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  // With the adaptation length one cell long, upwind advection and no diffusion, each
  // column halves the deficit C* - C that enters it: a column takes as much from the bed
  // (A alphat ws) as its discharge F brings. The inlet column's own centre velocity sets
  // its capacity and its exchange, so its share is E / (F + E) with its own E.
  for (int j = 1; j <= kNy; ++j) {
    SCOPED_TRACE(j);
    const int c1 = cell(1, j);
    int kw = 0;
    for (int k = 1; k <= g.ncface[c1]; ++k)
      if (g.cell2cell(c1, k) > g.ncells) kw = k;
    ASSERT_GT(kw, 0);
    const double F = -m.hydro.flow.flux(c1, kw);
    ASSERT_NEAR(F, 50.0, 1e-3);
    const double E1 = g.areap[c1] * s.alphat[c1] * s.wsfall[1];
    EXPECT_NEAR(s.Ct[c1] / s.Ctstar[c1], E1 / (F + E1), 2e-3);
    for (int i = 2; i <= 8; ++i) {
      SCOPED_TRACE(i);
      const int c = cell(i, j);
      EXPECT_NEAR(g.areap[c] * s.alphat[c] * s.wsfall[1], F, 1e-3 * F);
      EXPECT_NEAR((s.Ctstar[c] - s.Ct[c]) / (s.Ctstar[c] - s.Ct[c - 1]), 0.5, 2e-3);
    }
  }
}

TEST(SedimentChannel, InflowRateIsARatePerUnitWidth) {
  OpenRun r;
  int steps = 0;
  r.probe = [&](Model&) { ++steps; };
  run_channel(r, "SEDIMENT_INFLOW_BC INFLOW_RATE\nSEDIMENT_INFLOW_TRANSPORT_RATE 0.05\n", 2.0);
  const Model& m = r.m;
  const GridRecord& g = m.grid;
  ASSERT_EQ(steps, 120);
  // 0.05 kg/m/s over the 200 m of the west string: 10 kg/s, carried by the water that
  // enters through each face, whatever its share of the discharge.
  const BndFluxStr& west = m.bnd.bnd_flux_str[1];
  double mass = 0.0, width = 0.0;
  for (int j = 1; j <= west.ncells; ++j) {
    const int c = west.cells[j], k = west.faces[j];
    ASSERT_LT(m.hydro.flow.flux(c, k), 0.0f);
    mass -= static_cast<double>(m.hydro.flow.flux(c, k)) * m.sed.Ctk(g.cell2cell(c, k), 1);
    width += g.ds(c, k);
  }
  EXPECT_NEAR(width, 200.0, 1e-6);
  EXPECT_NEAR(mass, 10.0, 1e-4 * 10.0);
}

TEST(SedimentChannel, PrescribedSeriesOfTheBoundaryGroupEntersAtItsRate) {
  OpenRun r;
  write_h5(r.path("west.h5"), {{"Strings", "", {}, {}},
                               {"Strings/West", "Cells", {1, 41, 81, 121}, {}},
                               {"Strings/West", "Sed_Times", {}, {0, 100}},
                               {"Strings/West", "Sediment", {}, {10, 10}}});
  // Mass through the string faces in each step: the discharge of the hydrodynamic step
  // times the ghost concentration the sediment step gave.
  std::vector<double> F(kNy + 1, 0.0);
  double mass = 0.0, want = 0.0, dt = 0.0, ramp = 0.0;
  int steps = 0;
  auto settle = [&](Model& m) {
    if (steps == 0) return;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    double step_mass = 0.0;
    for (int j = 1; j <= s.ncells; ++j)
      step_mass += F[static_cast<std::size_t>(j)] * m.sed.Ctk(m.grid.cell2cell(s.cells[j], s.faces[j]), 1);
    EXPECT_NEAR(step_mass, 10.0 * ramp, 1e-5 * 10.0) << "step " << steps;
    mass += step_mass * dt;
    want += 10.0 * ramp * dt;
  };
  r.before = settle;
  r.probe = [&](Model& m) {
    ++steps;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    for (int j = 1; j <= s.ncells; ++j) F[static_cast<std::size_t>(j)] = -m.hydro.flow.flux(s.cells[j], s.faces[j]);
    dt = m.hydro.time.dt;
    ramp = m.hydro.time.ramp_factor;
  };
  run_channel(r, "", 3.0, "west.h5 Strings/West");
  settle(r.m);
  ASSERT_EQ(steps, 180);
  EXPECT_EQ(r.m.sed.nsed_flux, 1);
  EXPECT_NEAR(mass, want, 1e-4 * want);
  // Both lines in every step; after the ramp they give 10 kg/s.
  const std::string out = r.out.str();
  int specified = 0, calculated = 0;
  for (std::size_t at = 0; (at = out.find("Inflow Sediment Transport Rate: ", at)) != std::string::npos; ++at) {
    const bool spec = at >= 16 && out.compare(at - 16, 16, "Specified Total ") == 0;
    (spec ? specified : calculated) += 1;
    const double v = std::stod(out.substr(at + 32));
    if ((spec ? specified : calculated) > 61) {
      EXPECT_NEAR(v, 10.0, 1e-5 * 10.0);
    }
  }
  EXPECT_EQ(specified, 180);
  EXPECT_EQ(calculated, 180);
}

}  // namespace qel::test
