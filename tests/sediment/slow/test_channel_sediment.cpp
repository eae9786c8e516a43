// Sediment in the steady channel of the boundary runs (10 km x 200 m, 40 x 4 cells,
// Manning 0.025, 200 m^3/s in at the west, 2 m deep at the east): at steady flow the
// concentration settles on the capacity with every transport formula, and clear water
// entering adapts to it over the adaptation length.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "h5_props.h"
#include "open_run.h"
#include "fileio/datasets.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

using testsupport::write_h5;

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
    width += grid_ds(g, c, k);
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

TEST(SedimentChannel, EachClassEntersAtItsOwnRate) {
  OpenRun r;
  write_h5(r.path("west.h5"), {{"Strings", "", {}, {}},
                               {"Strings/West", "Cells", {1, 41, 81, 121}, {}},
                               {"Strings/West", "Sed_Times", {}, {0, 100}},
                               {"Strings/West", "Sediment_1", {}, {1, 1}},
                               {"Strings/West", "Sediment_2", {}, {2, 2}},
                               {"Strings/West", "Sediment_3", {}, {3, 3}}});
  std::vector<double> F(kNy + 1, 0.0);
  double ramp = 0.0;
  int steps = 0, checked = 0;
  auto settle = [&](Model& m) {
    if (steps == 0 || ramp < 1.0) return;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    for (int k = 1; k <= 3; ++k) {
      double mass = 0.0;
      for (int j = 1; j <= s.ncells; ++j)
        mass += F[static_cast<std::size_t>(j)] * m.sed.Ctk(m.grid.cell2cell(s.cells[j], s.faces[j]), k);
      EXPECT_NEAR(mass, k, 1e-4 * k) << "step " << steps << " class " << k;
    }
    ++checked;
  };
  r.before = settle;
  r.probe = [&](Model& m) {
    ++steps;
    const BndFluxStr& s = m.bnd.bnd_flux_str[1];
    for (int j = 1; j <= s.ncells; ++j) F[static_cast<std::size_t>(j)] = -m.hydro.flow.flux(s.cells[j], s.faces[j]);
    ramp = m.hydro.time.ramp_factor;
  };
  run_channel(r, "SEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\nSEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\n", 1.5,
              "west.h5 Strings/West");
  settle(r.m);
  EXPECT_EQ(r.m.sed.nsed, 3);
  EXPECT_GE(checked, 30);
}

// The last number of each budget line with `label`, in order.
std::vector<double> budget_column(const std::string& out, const std::string& label, int column) {
  std::vector<double> v;
  for (std::size_t at = 0; (at = out.find("\n" + label, at)) != std::string::npos; ++at) {
    const std::size_t start = at + 1 + 15 + 10 * static_cast<std::size_t>(column - 1);
    v.push_back(std::stod(out.substr(start, 10)));
  }
  return v;
}

TEST(SedimentChannel, BudgetBalancesOverADayOfPrescribedInflow) {
  OpenRun r;
  write_h5(r.path("west.h5"), {{"Strings", "", {}, {}},
                               {"Strings/West", "Cells", {1, 41, 81, 121}, {}},
                               {"Strings/West", "Sed_Times", {}, {0, 100}},
                               {"Strings/West", "Sediment", {}, {10, 10}}});
  run_channel(r, "MORPH_ACCEL_FACTOR 1\nGLOBAL_SEDIMENT_BUDGET ON\n", 24.0, "west.h5 Strings/West");
  const std::string out = r.out.str();
  for (const char* label : {" Current       ", " Cumulative    ", " Net           "}) {
    SCOPED_TRACE(label);
    const std::vector<double> err = budget_column(out, label, 6);
    ASSERT_EQ(err.size(), 1440u);
    for (std::size_t i = 0; i < err.size(); ++i) ASSERT_LT(std::fabs(err[i]), 0.01) << "step " << i + 1;
  }
  // The net line starts from clear water, so its storage is the summed one; its bed change
  // is that of the stored bed, which must hold every step's change even where it is below
  // the spacing of single-precision elevations near 1.4 m (a step changes the bed by about
  // 1e-7 m): the bed since the start is then the sum of the steps' changes.
  const SedBudgetTerms& net = r.m.sed.sed_bud_net[0];
  const SedBudgetTerms& sum = r.m.sed.sed_bud_cum[0];
  EXPECT_NEAR(net.storage, sum.storage, 1e-9 * sum.storage);
  EXPECT_NEAR(net.bed_change, sum.bed_change, 1e-9 * std::fabs(sum.bed_change));
  // The grid's bed is the stored bed rounded.
  const SedRecord& s = r.m.sed;
  for (int i = 1; i <= r.m.grid.ncells; ++i)
    ASSERT_LE(std::fabs(s.zb_rem[i]), 0.5 * std::nextafter(std::fabs(r.m.grid.zb[i]), 1e30f) -
                                          0.5 * std::fabs(r.m.grid.zb[i])) << i;
  // After 2 h the strings take in more sand than they let out: a negative efflux.
  const std::vector<double> efflux = budget_column(out, " Current       ", 2);
  EXPECT_LT(efflux[119], 0.0);
}

TEST(SedimentChannel, ClearWaterOverAHardBottomErodesDownstreamOfIt) {
  OpenRun r;
  // The hard bottom 0.01 m below the bed in the first ten columns (depths below the datum),
  // written on the channel's own grid by a run that ends where it starts.
  {
    OpenRun g;
    run_channel(g, "", 0.0);
    CellField<real> hb(g.m.grid.ncells_total, -999.0f);
    for (int i = 1; i <= 10; ++i)
      for (int j = 1; j <= kNy; ++j) hb[cell(i, j)] = static_cast<real>(-bed((i - 0.5) * kDx) + 0.01);
    write_xmdf_scalar_step(g.m, r.path("hb.h5"), "Datasets/", "HB", hb, "m", 0.0f, DryCells::keep);
  }
  double lowest = 1.0;
  int steps = 0;
  r.probe = [&](Model& m) {
    ++steps;
    if (steps == 1) return;  // the sediment step of this time runs after the probe
    const SedRecord& s = m.sed;
    for (int jj = 1; jj <= s.nhardbottom; ++jj) {
      const int c = s.hardbottom_cells[jj];
      lowest = std::min(lowest, static_cast<double>(m.grid.zb[c] - s.hardbottom[c]));
    }
  };
  run_channel(r, "SEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 10\nHARDBOTTOM_DATASET hb.h5 Datasets/HB\n", 6.0);
  const Model& m = r.m;
  const SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  ASSERT_EQ(s.nhardbottom, 10 * kNy);
  EXPECT_GE(lowest, -1e-3);
  for (int j = 1; j <= kNy; ++j) {
    SCOPED_TRACE(j);
    // The inlet column has reached its hard bottom and stays there; the erosion has moved
    // on to the columns behind it.
    const int c1 = cell(1, j);
    EXPECT_NEAR(g.zb[c1], s.hardbottom[c1], 1e-3);
    EXPECT_LT(g.zb[cell(2, j)] - s.zb0[cell(2, j)], -1e-3);
    EXPECT_GE(g.zb[c1] - s.hardbottom[c1], -1e-3);
  }
  const std::string out = r.out.str();
  EXPECT_TRUE(has(out, "  Hardbottom:                   ON\n")) << out.substr(0, 4000);
  EXPECT_TRUE(has(out, "\n    Hardbottom file:           ")) << out.substr(0, 4000);
  EXPECT_TRUE(has(out, "hb.h5\n    Hardbottom path:           Datasets/HB\n")) << out.substr(0, 4000);
}

TEST(SedimentChannel, ClearWaterCoarsensTheInletBedOverADay) {
  OpenRun r;
  int steps = 0;
  std::vector<real> d0;  // d50 of the inlet column at the start
  r.before = [&](Model& m) {
    if (d0.empty())
      for (int j = 1; j <= kNy; ++j) d0.push_back(m.sed.d50[cell(1, j)]);
  };
  r.probe = [&](Model&) { ++steps; };
  run_channel(r,
              "QEL_VERSION 5.0\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
              "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\nSEDIMENT_INFLOW_BC CLEAR_WATER\nMORPH_ACCEL_FACTOR 1\n"
              "TIME_SERIES_1 1 24\nBED_OUT_TIMES_LIST 1\nTHICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON\n",
              24.0);
  const Model& m = r.m;
  const SedRecord& s = m.sed;
  ASSERT_EQ(steps, 1440);
  ASSERT_EQ(s.nsed, 3);
  // The bed composition file holds the end state.
  const int n = kNx * kNy;
  const std::vector<float> d50 = dataset(r.path("run_bedcomp.h5"), "Simulation/D50", n);
  const std::vector<float> thick = dataset(r.path("run_bedcomp.h5"), "Simulation/Thickness (1)", n);
  const std::vector<float> frac = dataset(r.path("run_bedcomp.h5"), "Simulation/Fraction_01 (1)", n);
  for (int j = 1; j <= kNy; ++j) {
    SCOPED_TRACE(j);
    const int c = cell(1, j);
    const std::size_t ci = static_cast<std::size_t>(c - 1);
    // The fines leave first: the inlet column's mixing layer coarsens while its bed lowers.
    ASSERT_EQ(d0.size(), static_cast<std::size_t>(kNy));
    EXPECT_GE(s.d50[c], 1.02f * d0[static_cast<std::size_t>(j - 1)]);
    EXPECT_LT(m.grid.zb[c], s.zb0[c]);
    EXPECT_LT(s.pbk(c, 1, 1), 0.3f);
    EXPECT_NEAR(d50[ci], 1000.0f * s.d50[c], 1e-6f * 1000.0f * s.d50[c]);
    EXPECT_EQ(thick[ci], s.db(c, 1));
    EXPECT_EQ(frac[ci], s.pbk(c, 1, 1));
  }
}

}  // namespace qel::test
