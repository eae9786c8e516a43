// The datasets of each output group written through out_write on a small grid: names,
// units, values and the dry-cell rule, for the switch sets a run can leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "core/cardvalues.h"
#include "grid/grid.h"
#include "hydro/friction.h"
#include "records/model.h"
#include "output/output.h"
#include "sediment/percentile.h"
#include "spatial/transfer.h"
#include "test_temp_dir.h"
#include "xmdf/xf_extra.h"
#include "xmdf/xmdf.h"
#include "console_model.h"
#include "cart_grid_text.h"

namespace qel {
namespace {

// Three active cells in a row (cell 2 dry), 10 m squares, one output time at 0 h.
struct DatasetCase : testsupport::ConsoleModel {
  testsupport::TestTempDir dir;
  // The order matters: the grid file must be on disk before grid_read, interp_coef_init works on
  // the grid just read, and out_default comes before any cards so that a card overrides a default.
  // Flow arrays are sized last, from the cell count the grid gave.
  DatasetCase() {
    m.run.flow_path = dir.path().string() + "/";
    m.run.project_name = "set";
    m.run.input_version = 3.8f;
    m.grid.grid_file = dir.path().string() + "/set.cart";
    // The last list holds depths of 1, 2 and 3 m, positive downward. The bed level zb has the
    // opposite sign, so raising zb by 0.5 leaves depths of 0.5, 1.5 and 2.5 m.
    std::ofstream(m.grid.grid_file) << testsupport::listed_grid_text({10, 10, 10}, {10}, {1, 2, 3});
    grid_read(m.diag, m.grid, m.run, m.out);
    interp_coef_init(m.grid, m.interp);
    out_default(m);
    m.run.run_mode = RunMode::flow_alone;
    const int n = m.grid.ncells_total;
    FlowState& f = m.hydro.flow;
    f.iwet.assign(n, 1);
    // Cells count from 1, so this dries the middle one. Its place in the value lists below is the
    // second of each component.
    f.iwet[2] = 0;
    for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.uv, &f.us, &f.vs, &f.h}) a->assign(n, 0.0f);
    // Velocities differ per cell so that a mixed-up cell or component shows. With us = 0.25 and vs
    // = 0.5, the current without the wave flux is (0.75, 1.5) in cell 1 and (2.75, 5.5) in cell 3.
    for (int i = 1; i <= n; ++i) {
      f.u[i] = 1.0f * i;
      f.v[i] = 2.0f * i;
      f.us[i] = 0.25f;
      f.vs[i] = 0.5f;
      f.h[i] = 1.0f;
    }
    m.hydro.time.dt = 30.0f;
  }
  // Reads the card lines into the output settings.
  void cards(const std::string& text) {
    // Every name feed hands back becomes a failure of the test, so a card that was not taken
    // cannot quietly leave a default in place. ADD_FAILURE does not stop the test, and the
    // remaining names are reported too.
    for (const std::string& name : feed(text, [&](const std::string& n) { return out_cards(m, n); }, "set.qlcards"))
      ADD_FAILURE() << name;
  }
  // The suffix carries its own underscore and extension: "_sed.h5" gives set_sed.h5 in the
  // temporary directory, matching the flow_path and project_name set in the constructor.
  std::string file(const char* suffix) const { return dir.path().string() + "/set" + suffix; }
};

// Every dataset under the label in a file, with its units, sorted by name.
std::map<std::string, std::string> inventory(const std::string& file) {
  std::map<std::string, std::string> r;
  XfFileGuard fg;
  xid st = 0;
  // A file that cannot be opened gives an empty map, so the comparison in the caller fails and
  // lists the datasets it expected.
  if (xf_open_file(file, true, fg.id, st) < 0) return r;
  for (const auto& [p, vec] : testsupport::dataset_paths(file)) {
    xid gid = -1;
    xf_open_group(fg.id, p, gid, st);
    std::string units;
    xmdf_read_dataset_units(gid, units);
    xf_close_group(gid, st);
    // The key is the path after its first slash: "Simulation/Depth" becomes "Depth". A path
    // without a slash is kept whole, because npos + 1 wraps to 0. Two paths that differ only in
    // the label would share one entry.
    r[p.substr(p.find('/') + 1)] = units;
  }
  return r;
}

// Step 1 of a dataset at the three cells (a vector's x then y components).
std::vector<float> values(const std::string& file, const std::string& path, int components = 1) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(file, true, fg.id, st);
  xf_open_group(fg.id, path, gid, st);
  // Sized for the three cells of the DatasetCase grid; a grid of another length would need this
  // count and the index list below changed.
  std::vector<float> v(static_cast<std::size_t>(3 * components));
  if (components == 1) {
    xf_read_scalar_step_float(gid, 1, 3, v, st);
  } else {
    std::vector<float> xy(6);
    xf_read_vector_step_float(gid, 1, 3, 2, xy, st);
    // The file holds pairs in cell order, x1 y1 x2 y2 x3 y3. They are regrouped as x1 x2 x3 y1 y2
    // y3, so an expected list reads one component at a time. A components value other than 1 takes
    // this two-component path.
    v = {xy[0], xy[2], xy[4], xy[1], xy[3], xy[5]};
  }
  xf_close_group(gid, st);
  EXPECT_GE(st, 0) << path;
  return v;
}

// A std::map walks its keys in ascending order, so the result is already sorted and can be
// compared directly with sorted().
std::vector<std::string> names(const std::map<std::string, std::string>& inv) {
  std::vector<std::string> r;
  for (const auto& [k, v] : inv) r.push_back(k);
  return r;
}

// Works on its own copy and uses the same string order as the map keys, where capitals come before
// small letters: "Total_Sediment_Transport" stands before "alphat". The case table may therefore
// list names in any order.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Each case gets a fresh model, and its file must hold exactly the listed names: a dataset too
// many fails just like a missing one.
TEST(OutputDatasets, InventoryPerSwitchSet) {
  struct Case {
    const char* what;
    const char* cards;
    std::function<void(Model&)> set;  // module switches and arrays, before the set-up
    const char* file;
    std::vector<std::string> names;
  };
  // Multi-size sediment with `ns` classes and `nl` layers, fields allocated.
  auto sediment = [](Model& m, int ns, int nl) {
    SedRecord& s = m.sed;
    const int n = m.grid.ncells_total;
    s.sedtrans = true;
    // One class counts as single-size, two or more as multi-size, so the class count alone decides
    // which kind of sediment run a case sets up.
    s.singlesize = ns == 1;
    s.nsed = ns;
    s.nlay = nl;
    for (CellField<real>* a : {&s.Ct, &s.Ctstar, &s.rs, &s.qtx, &s.qty, &s.conc_res, &s.alphat, &s.d50, &s.d90})
      a->assign(n, 0.5f);
    s.Ctk.assign(n, ns, 0.1f);
    s.Ctkstar.assign(n, ns, 0.2f);
    // Equal shares make the fractions of a layer add up to one, for example 0.5 and 0.5 for two
    // classes.
    s.pbk.assign(n, ns, nl, 1.0f / static_cast<real>(ns));
    s.db.assign(n, nl, 0.3f);
    s.diam.assign(ns, 0.0f);
    s.dlim.assign(ns + 1, 0.0f);
    s.lndlim.assign(ns + 1, 0.0f);
    // ns classes need ns + 1 bounds, each twice the one before. Two classes give 1e-4, 2e-4 and
    // 4e-4 m. The logarithms must be kept in step with dlim, as the bed percentiles are taken
    // through ln d.
    for (int l = 1; l <= ns + 1; ++l) {
      s.dlim[l] = 1e-4f * static_cast<real>(1 << (l - 1));
      s.lndlim[l] = std::log(s.dlim[l]);
    }
    // A class diameter is the geometric mean of its two bounds, the midpoint in ln d: about
    // 1.41e-4 m for the first class and 2.83e-4 m for the second.
    for (int k = 1; k <= ns; ++k) s.diam[k] = std::sqrt(s.dlim[k] * s.dlim[k + 1]);
  };
  // Several rows pin down what a card cannot do alone. TOTAL_VEL_OUTPUT gives no dataset until
  // wave_flux_on is set, and a constant wind writes its magnitude even with WIND_MAG_OUTPUT OFF.
  // Total_Sediment_Transport and Current_Velocity appear although no card in their rows names
  // them.
  const std::vector<Case> cases = {
      {"SED, per class, NET", "SED_OUT_TIMES_LIST 1\nCONC_FRAC_OUTPUT ON\nFRAC_SUSP_OUTPUT ON",
       [&](Model& m) { sediment(m, 2, 1); }, "_sed.h5",
       {"Capacity", "Capacity_01", "Capacity_02", "Concentration", "Concentration_01", "Concentration_02",
        "Fraction_Suspended", "Total_Sediment_Transport"}},
      {"SED, EXNER writes no capacities", "SED_OUT_TIMES_LIST 1\nCONC_FRAC_OUTPUT ON",
       [&](Model& m) {
         sediment(m, 1, 1);
         // The only module switch that sets this row apart from a plain single-class run.
         // CONC_FRAC_OUTPUT still gives Concentration_01 for the one class, but neither Capacity
         // nor Capacity_01 is written.
         m.sed.sed_formulation = SedFormulation::exner;
       },
       "_sed.h5", {"Concentration", "Concentration_01", "Total_Sediment_Transport"}},
      {"SED, debug and adaptation",
       "SED_OUT_TIMES_LIST 1\nCONC_OUTPUT OFF\nCAPAC_OUTPUT OFF\nADAPTATION_COEFFICIENT_TOTAL_OUTPUT ON",
       [&](Model& m) {
         sediment(m, 1, 1);
         // Set together with the adaptation card, this brings Conc_Res and alphat into the file.
         // Concentration and capacity are switched off by cards, so their absence is checked in
         // the same row.
         m.diag.debug_mode = true;
       },
       "_sed.h5", {"Conc_Res", "Total_Sediment_Transport", "alphat"}},
      {"BEDCOMP, 3 layers, 2 classes, percentiles 5, 10, 90",
       "MORPH_OUT_TIMES_LIST 1\nTHICKNESS_OUTPUT ON\nBED_FRAC_OUTPUT ON",
       [&](Model& m) {
         sediment(m, 2, 3);
         // These three slots stand for percentiles 5, 10 and 90. D50 is expected as well although
         // its slot is not set here. Percentiles below ten are padded to two places, hence "D 5"
         // with a blank.
         m.sed.pct_present[0] = m.sed.pct_present[1] = m.sed.pct_present[11] = true;
       },
       "_bedcomp.h5",
       {"D 5", "D10", "D50", "D90", "Fraction_01 (1)", "Fraction_01 (2)", "Fraction_01 (3)", "Fraction_02 (1)",
        "Fraction_02 (2)", "Fraction_02 (3)", "Thickness (1)", "Thickness (2)", "Thickness (3)"}},
      {"MORPH", "MORPH_OUT_TIMES_LIST 1", [&](Model& m) { sediment(m, 1, 1); }, "_morph.h5",
       {"Depth", "Morphology_Change"}},
      {"WAVE in mode 3 with details, no roller", "WAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON",
       [](Model& m) { m.run.run_mode = RunMode::wave_inline; }, "_wave.h5",
       {"Wave_Bot_Orb_Vel", "Wave_Breaking", "Wave_Dissipation", "Wave_Height", "Wave_Height_Vec", "Wave_Length",
        "Wave_Period", "Wave_Rad_Str", "Wave_Rad_Str_Mag"}},
      {"WAVE with the wave flux velocity", "WAVE_OUT_TIMES_LIST 1\nWAVE_VELOCITY_OUTPUT ON\nWAVE_VEL_MAG_OUTPUT ON",
       [](Model& m) {
         m.run.run_mode = RunMode::wave_datasets;
         // Without this switch the two velocity cards of the row would have no wave flux velocity
         // to write. Height, its vector and the period come without any detail card.
         m.hydro.set.wave_flux_on = true;
       },
       "_wave.h5",
       {"Wave_Flux_Velocity", "Wave_Flux_Velocity_Magnitude", "Wave_Height", "Wave_Height_Vec", "Wave_Period"}},
      {"MET constant wind", "WIND_MAG_OUTPUT OFF", [](Model& m) { m.met.set.wind_curve_on = true; }, "_met.h5",
       {"Wind_Magnitude", "Wind_Velocity"}},
      {"MET wind field and pressure",
       "WIND_MAG_OUTPUT ON\nWIND_STRESS_OUTPUT ON\nWIND_STRESS_MAG_OUTPUT ON\nATM_PRESS_OUTPUT ON\n"
       "ATM_PRESS_GRAD_OUTPUT ON",
       [](Model& m) {
         m.met.set.wind_field_on = true;
         // Wind and pressure have separate switches; the pressure field is what the Atm_Pressure
         // dataset and its two gradient components rest on.
         m.met.set.pres_field_on = true;
       },
       "_met.h5",
       {"Atm_Pressure", "Atm_Pressure_GradX", "Atm_Pressure_GradY", "Wind_Magnitude", "Wind_Stress",
        "Wind_Stress_Magnitude", "Wind_Velocity"}},
      {"MET stress file: no wind velocity", "WIND_MAG_OUTPUT ON\nWIND_STRESS_OUTPUT ON",
       [](Model& m) {
         m.met.set.wind_field_on = true;
         // The file gives stress and no wind speed, so WIND_MAG_OUTPUT ON has nothing to write and
         // only Wind_Stress is expected.
         m.met.set.met_file_type = MetFileType::single_stress;
       },
       "_met.h5", {"Wind_Stress"}},
      {"VEL without the wave flux", "VEL_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON", [](Model&) {}, "_vel.h5",
       {"Current_Magnitude", "Current_Velocity"}},
      {"VEL with the wave flux",
       "VEL_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON\nTOTAL_VEL_MAG_OUTPUT ON\nVEL_MAG_OUTPUT OFF",
       [](Model& m) { m.hydro.set.wave_flux_on = true; }, "_vel.h5",
       {"Current_Velocity", "Total_Flux_Velocity", "Total_Flux_Velocity_Magnitude"}},
      {"FRIC on VEL's times and file", "VEL_OUT_TIMES_LIST 1\nVEL_MAG_OUTPUT OFF\nMEAN_BED_SHEAR_STRESS_OUTPUT ON\n"
       "NORMALIZED_ROUGHNESS_OUTPUT ON\nNORMALIZED_APPARENT_ROUGHNESS_OUTPUT ON",
       [](Model&) {}, "_vel.h5",
       {"Bed_Shear_Stress_Mean", "Current_Velocity", "Mannings_Coefficient", "Norm_App_Rough", "Norm_Rough",
        "Roughness_Height_Dune", "Roughness_Height_Grain", "Roughness_Height_Megaripple", "Roughness_Height_Ripple",
        "Roughness_Height_Total", "Roughness_Height_Transport_Current"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DatasetCase c;
    // The time list comes first and defines list 1, the number that the *_OUT_TIMES_LIST cards of
    // the rows refer to. A row's own cards follow it.
    c.cards(std::string("TIME_SERIES_1 1 0\n") + k.cards);
    k.set(c.m);
    // The wind card belongs to the met reader; the test puts its list number in place.
    c.m.out.groups[kOutMet].time_list = 1;
    // Comes after k.set and the list number, since the output set-up depends on the module
    // switches, the arrays and the time lists.
    out_init(c.m);
    out_write(c.m);
    EXPECT_EQ(names(inventory(c.file(k.file))), sorted(k.names));
  }
}

// Uses inputs whose results can be worked out by hand, then compares values exactly. -999 marks
// the dry cell in the datasets that blank it.
TEST(OutputDatasets, ValuesUnitsAndDryCells) {
  DatasetCase c;
  Model& m = c.m;
  c.cards("TIME_SERIES_1 1 0\nVEL_OUT_TIMES_LIST 1\nMORPH_OUT_TIMES_LIST 1\nSED_OUT_TIMES_LIST 1\n"
          "WAVE_OUT_TIMES_LIST 1\nTOTAL_VEL_OUTPUT ON\nWAVE_RAD_OUTPUT ON");
  m.hydro.set.wave_flux_on = true;
  m.run.run_mode = RunMode::wave_inline;
  m.met.set.wind_curve_on = true;
  // A 3-4-5 triangle: the components 3 and 4 m/s must give a magnitude of 5.
  m.met.set.wind_vel_const[0] = 3.0f;
  m.met.set.wind_vel_const[1] = 4.0f;
  m.out.groups[kOutMet].time_list = 1;
  SedRecord& s = m.sed;
  const int n = m.grid.ncells_total;
  s.sedtrans = true;
  s.nsed = 1;
  for (CellField<real>* a : {&s.Ct, &s.Ctstar, &s.qtx, &s.qty, &s.rs}) a->assign(n, 0.0f);
  // The starting bed is copied before the loop below raises zb. Morphology_Change is the
  // difference of the two, 0.5 m in every cell; copying after the loop would give zero.
  s.zb0 = m.grid.zb;
  for (int i = 1; i <= n; ++i) {
    s.Ct[i] = 0.1f * i;
    m.grid.zb[i] += 0.5f;  // half a metre of deposition
  }
  WaveRecord& w = m.waves;
  for (CellField<real>* a : {&w.Whgt, &w.Wper, &w.wunitx, &w.wunity, &w.wavestrx, &w.wavestry}) a->assign(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    // Height times unit direction gives the vector: 2 x 0.6 = 1.2 and 2 x 0.8 = 1.6. The direction
    // has length 1, so the vector keeps the wave height as its length.
    w.Whgt[i] = 2.0f;
    w.wunitx[i] = 0.6f;
    w.wunity[i] = 0.8f;
    w.wavestrx[i] = 3.0f;
    // The negative component checks that the magnitude comes from the squares: sqrt(9 + 16) = 5,
    // not a sum of the parts.
    w.wavestry[i] = -4.0f;
  }
  out_init(m);
  out_write(m);
  // The scratch of the computed fields is held only while the output is written.
  for (const CellField<real>* a : {&m.out.scratch1, &m.out.scratch2, &m.out.scratch3, &m.out.zeros})
    EXPECT_TRUE(a->empty());
  const std::string vel = c.file("_vel.h5");
  // The current without the wave flux velocity; the total flux velocity as it is; dry cell null.
  EXPECT_EQ(values(vel, "Simulation/Current_Velocity", 2),
            (std::vector<float>{0.75f, -999.0f, 2.75f, 1.5f, -999.0f, 5.5f}));
  EXPECT_EQ(values(vel, "Simulation/Total_Flux_Velocity", 2),
            (std::vector<float>{1.0f, -999.0f, 3.0f, 2.0f, -999.0f, 6.0f}));
  // Depth and bed change keep the dry cell's values.
  EXPECT_EQ(values(c.file("_morph.h5"), "Simulation/Depth"), (std::vector<float>{0.5f, 1.5f, 2.5f}));
  EXPECT_EQ(values(c.file("_morph.h5"), "Simulation/Morphology_Change"), (std::vector<float>{0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(values(c.file("_sed.h5"), "Simulation/Concentration"), (std::vector<float>{0.1f, -999.0f, 0.3f}));
  EXPECT_EQ(values(c.file("_wave.h5"), "Simulation/Wave_Height_Vec", 2),
            (std::vector<float>{1.2f, -999.0f, 1.2f, 1.6f, -999.0f, 1.6f}));
  EXPECT_EQ(values(c.file("_wave.h5"), "Simulation/Wave_Rad_Str_Mag"), (std::vector<float>{5.0f, -999.0f, 5.0f}));
  // A constant wind at every cell, dry or wet, whatever the magnitude switch says.
  EXPECT_EQ(values(c.file("_met.h5"), "Simulation/Wind_Magnitude"), (std::vector<float>{5.0f, 5.0f, 5.0f}));
  EXPECT_EQ(values(c.file("_met.h5"), "Simulation/Wind_Velocity", 2),
            (std::vector<float>{3.0f, 3.0f, 3.0f, 4.0f, 4.0f, 4.0f}));
  const std::map<std::string, std::string> units = {
      {"Current_Magnitude", "m/s"}, {"Current_Velocity", "m/s"}, {"Total_Flux_Velocity", "m/s"}};
  // Comparing the whole map checks names and units at once. Total_Flux_Velocity_Magnitude must be
  // missing, as its own card was not given.
  EXPECT_EQ(inventory(vel), units);
  EXPECT_EQ(inventory(c.file("_sed.h5")),
            (std::map<std::string, std::string>{
                {"Capacity", "kg/m^3"}, {"Concentration", "kg/m^3"}, {"Total_Sediment_Transport", "kg/m/s"}}));
  EXPECT_EQ(inventory(c.file("_morph.h5")),
            (std::map<std::string, std::string>{{"Depth", "m"}, {"Morphology_Change", "m"}}));
  // One progress line for the output time; MET adds none of its own.
  std::size_t labels = 0;
  // Each search resumes one character after the last hit, so every occurrence is counted once and
  // the loop ends at npos.
  for (std::size_t p = c.out.str().find("WRITING GLOBAL OUTPUT"); p != std::string::npos;
       p = c.out.str().find("WRITING GLOBAL OUTPUT", p + 1))
    ++labels;
  EXPECT_EQ(labels, 1u);
}

TEST(OutputDatasets, FrictionFieldsPrintedAreHeldAndCurrent) {
  // A flow-only run of the drag method holds neither the mean bed stress nor the Manning
  // coefficient; asking for their datasets holds them, and the friction update fills them:
  // tau = rhow Cd U^2, n = sqrt(Cd / g) h^(1/6) at h = 1 m.
  DatasetCase c;
  Model& m = c.m;
  c.cards("TIME_SERIES_1 1 0\nVEL_OUT_TIMES_LIST 1\nMEAN_BED_SHEAR_STRESS_OUTPUT ON\n");
  FricSettings& fs = m.fric.set;
  fs.fric_method = FricMethod::drag;
  fs.fric_constant = true;
  fs.fric_value = 0.002f;
  // Runs before out_init on purpose: the two fields must still be empty after the friction set-up,
  // which shows that it is the output request that allocates them.
  fric_init(m);
  EXPECT_TRUE(m.fric.taub.empty());
  EXPECT_TRUE(m.fric.mannings_n.empty());
  out_init(m);
  // ASSERT rather than EXPECT, because the loop below indexes both fields and must not run on
  // empty ones.
  ASSERT_EQ(m.fric.taub.size(), m.grid.ncells_total);
  ASSERT_EQ(m.fric.mannings_n.size(), m.grid.ncells_total);
  // Cell 2 is made wet so that all three cells carry a computed value; left dry it would not be
  // compared with the formula.
  m.hydro.flow.iwet[2] = 1;
  // Must stand between out_init, which gives the fields their storage, and out_write, which writes
  // what they hold at that moment.
  fric_coefficients(m);
  out_write(m);
  const std::vector<float> tau = values(c.file("_vel.h5"), "Simulation/Bed_Shear_Stress_Mean");
  const std::vector<float> n = values(c.file("_vel.h5"), "Simulation/Mannings_Coefficient");
  const real rho = m.hydro.set.rhow, g = m.hydro.set.grav;
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    // Values read from the file count from 0, cell fields from 1.
    const auto k = static_cast<std::size_t>(i - 1);
    EXPECT_EQ(tau[k], m.fric.taub[i]);
    // U^2 = i^2 + (2i)^2 = 5 i^2, so cell 2 has tau = rho x 0.002 x 20. The tolerance is relative
    // because the stress grows ninefold from cell 1 to cell 3.
    EXPECT_NEAR(tau[k], rho * 0.002f * 5.0f * static_cast<real>(i * i), 1e-5f * tau[k]);
    EXPECT_EQ(n[k], m.fric.mannings_n[i]);
    // At a depth of 1 m the factor h^(1/6) is 1, so the coefficient is the same in every cell
    // despite their different speeds.
    EXPECT_NEAR(n[k], std::sqrt(0.002f / g), 1e-6f);
  }
}

TEST(OutputDatasets, ScratchHeldByTheOutermostPass) {
  OutRecord o;
  {
    // The object needs a name: an unnamed temporary would end at the semicolon and give the
    // scratch back before it is used.
    const OutScratch outer(o, 5);
    for (const CellField<real>* a : {&o.scratch1, &o.scratch2, &o.scratch3, &o.zeros})
      EXPECT_EQ(a->vec(), std::vector<real>(5, 0.0f));
    // A marker value. If the inner pass cleared or reallocated the scratch, the 2 would be gone.
    o.scratch1[3] = 2.0f;
    {
      // A writer called by another (the super files by the dataset output) shares its scratch.
      const OutScratch inner(o, 5);
      EXPECT_EQ(o.scratch1[3], 2.0f);
    }
    // The end of the inner pass must not free the arrays, since the outer one is still using them.
    // They are empty only after the outer scope closes.
    EXPECT_EQ(o.scratch1.size(), 5);
    EXPECT_EQ(o.scratch1[3], 2.0f);
  }
  for (const CellField<real>* a : {&o.scratch1, &o.scratch2, &o.scratch3, &o.zeros}) EXPECT_TRUE(a->empty());
}

TEST(OutputDatasets, DiameterPercentile) {
  // Two classes of 0.1-0.2 mm and 0.2-0.4 mm (in metres), percentiles through ln d.
  SedRecord s;
  s.nsed = 2;
  s.dlim.assign(3, 0.0f);
  s.lndlim.assign(3, 0.0f);
  s.diam.assign(2, 0.0f);
  const real b[] = {1e-4f, 2e-4f, 4e-4f};
  // The bounds array counts from 0 and the record's fields from 1, hence l - 1.
  for (int l = 1; l <= 3; ++l) {
    s.dlim[l] = b[l - 1];
    s.lndlim[l] = std::log(b[l - 1]);
  }
  s.diam[1] = std::sqrt(b[0] * b[1]);
  s.diam[2] = std::sqrt(b[1] * b[2]);
  struct Case {
    const char* what;
    real p1, p2;
    int percent;
    double expect;
  };
  // For the 75 case, class 1 covers 0 to 50 % and class 2 covers 50 to 100 %, so 75 % lies halfway
  // through class 2 in ln d: sqrt(2e-4 x 4e-4), about 2.83e-4 m. In the last case the fractions
  // reach only 60 %, short of 90 %, and the result stays at the top bound.
  const std::vector<Case> cases = {
      {"all in class 1: D50 the geometric mean", 1.0f, 0.0f, 50, std::sqrt(1e-4 * 2e-4)},
      {"all in class 2: D50 the geometric mean", 0.0f, 1.0f, 50, std::sqrt(2e-4 * 4e-4)},
      {"half and half: D50 the shared bound", 0.5f, 0.5f, 50, 2e-4},
      {"half and half: D75 in class 2", 0.5f, 0.5f, 75, std::sqrt(2e-4 * 4e-4)},
      {"fractions short of the percentile: the top bound", 0.3f, 0.3f, 90, 4e-4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // One cell, two classes, one layer. Reassigning clears the fractions of the case before.
    s.pbk.assign(1, 2, 1, 0.0f);
    s.pbk(1, 1, 1) = k.p1;
    s.pbk(1, 2, 1) = k.p2;
    CellField<real> out(1, 0.0f);
    diameter_percentile(s, 1, k.percent, out);
    // The tolerance scales with the expected diameter; these are near 1e-4 m, where a fixed margin
    // could easily hide an error.
    EXPECT_NEAR(out[1], k.expect, 1e-6 * k.expect);
  }
  // Two classes of one diameter count as one interval.
  s.diam[2] = s.diam[1];
  s.pbk(1, 1, 1) = 0.5f;
  s.pbk(1, 2, 1) = 0.5f;
  CellField<real> out(1, 0.0f);
  diameter_percentile(s, 1, 25, out);
  // The joined interval runs from 1e-4 to 4e-4 m and holds the whole fraction. A quarter of the
  // way in ln d is 1e-4 x 4^0.25, about 1.41e-4 m.
  EXPECT_NEAR(out[1], std::exp(std::log(1e-4) + 0.25 * (std::log(4e-4) - std::log(1e-4))), 1e-9);
}

// Labels of 31 characters, one blank, then the value: every value starts in column 33.
TEST(OutputSummary, GlobalOutputBlock) {
  struct Case {
    const char* what;
    const char* cards;
    std::function<void(Model&)> set;
    // A function instead of a string, because the folder is known only once the case has created
    // its temporary directory.
    std::function<std::string(const std::string& folder)> expect;
  };
  const std::vector<Case> cases = {
      {"no output cards", "", [](Model&) {},
       [](const std::string& folder) {
         // Water level and current velocity keep their lines even without output times, and name
         // the card that would supply them. Groups whose modules are off have no line.
         return "\nGlobal Output\n"
                "  Output Path:                  " + folder + "\n"
                "  Simulation Label:             Simulation\n"
                "  Water Level File:             none: no output times (WSE_OUT_TIMES_LIST)\n"
                "  Current Velocity File:        none: no output times (VEL_OUT_TIMES_LIST)\n";
       }},
      {"blank output path, every group",
       "SIMULATION_LABEL Bay\nTIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\nEDDY_OUT_TIMES_LIST 1\n"
       "MORPH_OUT_TIMES_LIST 1\nWAVE_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\nBED_OUT_TIMES_LIST 1\n"
       "FRIC_OUT_TIMES_LIST 1\nGLOBAL_TECPLOT_FILES ON\n",
       [](Model& m) {
         m.sed.sedtrans = true;
         m.sed.singlesize = false;
         m.run.run_mode = RunMode::wave_inline;
         m.met.set.wind_curve_on = true;
         m.out.groups[kOutMet].time_list = 1;
         m.diag.debug_mode = true;
         // Clearing the path after the cards are read removes the Output Path line. File names are
         // printed without a folder in any of these cases, so they do not change.
         m.out.output_path.clear();
       },
       [](const std::string&) {
         // Sediment has no list of its own here, so it shares the transport list and its line
         // names set_trans.h5 too. The bed composition line goes with multi-size sediment, and the
         // diagnostic line with debug mode.
         return "\nGlobal Output\n"
                "  Simulation Label:             Bay\n"
                "  Water Level File:             set_wse.h5\n"
                "  Current Velocity File:        none: no output times (VEL_OUT_TIMES_LIST)\n"
                "  Eddy Viscosity File:          set_visc.h5\n"
                "  Transport File:               set_trans.h5\n"
                "  Sediment File:                set_trans.h5\n"
                "  Morphology Change File:       set_morph.h5\n"
                "  Wave File:                    set_wave.h5\n"
                "  Meteorological File:          set_met.h5\n"
                "  Bed Composition File:         set_bedcomp.h5\n"
                "  Bed Friction/Roughness File:  set_fric.h5\n"
                "  Tecplot Snapshot File:        set_tecplot.dat\n"
                "  Diagnostic File:              set_diag.h5\n";
       }},
      {"salinity without sediment: transport and salinity lines, no morphology line", "",
       [](Model& m) { m.sal.calc_salinity = true; },
       [](const std::string& folder) {
         // The hint names two cards because either list can give salinity its output times.
         return "\nGlobal Output\n"
                "  Output Path:                  " + folder + "\n"
                "  Simulation Label:             Simulation\n"
                "  Water Level File:             none: no output times (WSE_OUT_TIMES_LIST)\n"
                "  Current Velocity File:        none: no output times (VEL_OUT_TIMES_LIST)\n"
                "  Transport File:               none\n"
                "  Salinity File:                none: no output times (SALT_OUT_TIMES_LIST or TRANS_OUT_TIMES_LIST)\n";
       }},
      {"sediment and salinity with lists of their own: no transport file",
       "TIME_SERIES_1 1 0\nSED_OUT_TIMES_LIST 1\nTRANS_OUT_TIMES_LIST 1\n",
       [](Model& m) {
         m.sed.sedtrans = true;
         m.sal.calc_salinity = true;
         // With sediment and salinity both on lists of their own, nothing is left to use the
         // transport list, and its line reads "none" although TRANS_OUT_TIMES_LIST was given.
         m.out.groups[kOutSalt].time_list = 1;  // SALT_OUT_TIMES_LIST, a card of the salinity module
       },
       [](const std::string& folder) {
         return "\nGlobal Output\n"
                "  Output Path:                  " + folder + "\n"
                "  Simulation Label:             Simulation\n"
                "  Water Level File:             none: no output times (WSE_OUT_TIMES_LIST)\n"
                "  Current Velocity File:        none: no output times (VEL_OUT_TIMES_LIST)\n"
                "  Transport File:               none\n"
                "  Sediment File:                set_sed.h5\n"
                "  Salinity File:                set_salt.h5\n"
                "  Morphology Change File:       none: no output times (MORPH_OUT_TIMES_LIST)\n";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DatasetCase c;
    c.cards(k.cards);
    k.set(c.m);
    out_init(c.m);
    // Drops whatever the set-up wrote to the console, so the comparison sees the summary alone. It
    // must stay between out_init and out_print.
    c.out.str("");
    out_print(c.m);
    // flow_path already ends in a slash from the constructor, and the expected Output Path line
    // repeats it unchanged.
    EXPECT_EQ(c.out.str(), k.expect(c.m.run.flow_path));
  }
}

}  // namespace
}  // namespace qel
