// Starting a flow run from stored fields: the initial-condition and hot-start cards, the
// start-mode summary, the reading of a model-data or ASCII file (and of the run's own
// solution files), and the completion of the start state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "core/ftext.h"
#include "fileio/datasets.h"
#include "fileio/super_files.h"
#include "records/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "sediment/composition.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"
#include "grid/grid.h"
#include "dataset_times.h"
#include "console_model.h"
#include "cart_grid_text.h"

namespace qel {
namespace {

namespace fs = std::filesystem;

// A 5 x 2 basin of 10 m cells, 2 m deep, with an island (cell 5, its bed 0.5 m up).
const char* const kGrid =
    "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\nGRID_NUMBER_CELLS_X 5\nGRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X 10.0 m\nGRID_RESOLUTION_Y 10.0 m\n"
    "GRID_DEPTHS_BEGIN\n2\n2\n2\n2\n-0.5\n2\n2\n2\n2\n2\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";

// A model started (up to the time loop) from the card text, in a folder of its own.
struct StartCase : testsupport::ConsoleModel {
  testsupport::TestTempDir dir;
  StartCase() {
    std::ofstream(path("basin.cart")) << kGrid;
  }
  std::string path(const std::string& name) const { return (dir.path() / name).string(); }
  void start(const std::string& cards) {
    m.run.card_file = path("basin.qlcards");
    m.run.flow_path = dir.path().string() + "/";
    m.run.project_name = "basin";
    std::ofstream(m.run.card_file) << "QEL_VERSION 4.10\nGRID_FILE basin.cart\nHYDRO_TIMESTEP 30\n"
                                      "DURATION_RUN 1 hrs\n"
                                   << cards << "END_PARAMETERS\n";
    flow_init(m, flow_steps_default());
  }
  // Offers the card lines to the initial-condition reader alone.
  void cards(const std::string& text) {
    m.run.flow_path = dir.path().string() + "/";
    hotstart_default(m);
    CardStream& cs = m.run.card_unit;
    cs.open_text(text, "basin.qlcards");
    std::string line;
    while (cs.next(line)) {
      const std::string name = card_name_of(line);
      if (!name.empty()) {
        EXPECT_TRUE(initcond_cards(m, name)) << name;
      }
    }
  }
};

// The stored state of the round trip: a level sloping along x, a current, at 3.0 h.
struct Stored {
  std::vector<real> eta, u, v;
};

// Writes `names` (water level, pressure, velocity) of a state into `file` at `t` hours,
// through the project's own writers, using the grid of a started model.
Stored write_state(Model& m, const std::string& file, real t, bool level, bool pressure, bool velocity) {
  const int n = m.grid.ncells_total;
  CellField<real> eta(n, 0.0f), p(n, 0.0f), u(n, 0.0f), v(n, 0.0f);
  Stored s;
  for (int i = 1; i <= n; ++i) {
    eta[i] = 0.01f * static_cast<real>(i) - 0.02f;
    p[i] = eta[i] * m.hydro.set.grav;
    u[i] = 0.1f * static_cast<real>(i);
    v[i] = -0.05f * static_cast<real>(i);
    s.eta.push_back(eta[i]);
    s.u.push_back(u[i]);
    s.v.push_back(v[i]);
  }
  // Every cell wet while writing, so that no value is nulled.
  CellField<int> wet = m.hydro.flow.iwet;
  m.hydro.flow.iwet.assign(n, 1);
  if (level) write_xmdf_scalar_step(m, file, "Datasets/", "Water_Elevation", eta, "m", t, DryCells::keep);
  if (pressure) write_xmdf_scalar_step(m, file, "Datasets/", "Water_Pressure", p, "m^2/s^2", t, DryCells::keep);
  if (velocity) write_xmdf_vector_step(m, file, "Datasets/", "Current_Velocity", u, v, "m/s", t, DryCells::keep);
  m.hydro.flow.iwet = wet;
  return s;
}

TEST(InitialCondition, Cards) {
  struct Case {
    const char* what;
    const char* cards;
    std::function<void(const Model&, const std::string&)> check;
  };
  const std::vector<Case> cases = {
      {"none", "INITIAL_CONDITION_FILE none", [](const Model& m, const std::string&) { EXPECT_TRUE(m.out.coldstart); }},
      {"Default", "INITIAL_CONDITION_FILE Default",
       [](const Model& m, const std::string&) {
         EXPECT_TRUE(m.out.coldstart);
         EXPECT_EQ(m.out.ic_file, "NONE");
       }},
      {"a time after NONE makes the run hot again", "INITIAL_CONDITION_FILE NONE\nINITIAL_CONDITION_TIME 90 min",
       [](const Model& m, const std::string&) {
         EXPECT_FALSE(m.out.coldstart);
         EXPECT_FLOAT_EQ(m.out.ic_time, 1.5f);
       }},
      {"a bare file name gets the card folder; every pair but wet/dry takes it",
       "INITIAL_CONDITION_FILE ic.h5 Datasets/",
       [](const Model& m, const std::string& folder) {
         EXPECT_FALSE(m.out.coldstart);
         EXPECT_EQ(m.out.ic_file, folder + "ic.h5");
         for (const std::string* f : {&m.out.ic_wse_file, &m.out.ic_vel_file, &m.out.ic_depth_file,
                                      &m.out.ic_sal_file, &m.out.ic_frac_file, &m.out.ic_thick_file})
           EXPECT_EQ(*f, folder + "ic.h5");
         EXPECT_TRUE(m.out.ic_wet_file.empty());
         EXPECT_EQ(m.out.ic_vel_path, "Datasets");
       }},
      {"one source", "INITIAL_CONDITION_WATER_LEVEL ic.h5 Run/Water_Elevation",
       [](const Model& m, const std::string& folder) {
         EXPECT_FALSE(m.out.coldstart);
         EXPECT_EQ(m.out.ic_wse_file, folder + "ic.h5");
         EXPECT_EQ(m.out.ic_wse_path, "Run/Water_Elevation");
         EXPECT_TRUE(m.out.ic_vel_file.empty());
       }},
      {"hot-start output", "HOT_START_FILE hs.h5\nHOT_START_TIME 12\nHOT_START_INTERVAL 6",
       [](const Model& m, const std::string& folder) {
         EXPECT_TRUE(m.out.coldstart);
         EXPECT_EQ(m.out.hotstart_file, folder + "hs.h5");
         EXPECT_TRUE(m.out.hotstart_out && m.out.hotstart_at_time && m.out.hotstart_recurring);
         EXPECT_EQ(m.out.hotstart_time, 12.0f);
         EXPECT_EQ(m.out.hotstart_interval, 6.0f);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    StartCase c;
    std::ofstream(c.path("ic.h5")) << "x";
    c.cards(k.cards);
    k.check(c.m, c.m.run.flow_path);
  }
  // The summary lines: the time in 10 columns, the interval in 6.
  StartCase c;
  c.cards("HOT_START_TIME 12\nHOT_START_INTERVAL 6\nINITIAL_CONDITION_TIME 0");
  c.out.str("");
  hotstart_print(c.m);
  EXPECT_EQ(c.out.str(), "\nStart Mode:                     HOT\nHot Start Output:\n  File:                         " +
                             c.m.run.flow_path + "Hot_Start.h5\n  Time:                           12.00 hrs\n"
                             "  Recurring Interval:            6.00 hrs\n");
}

TEST(InitialCondition, CardStops) {
  struct Case {
    const char* card;
    const char* message;
  };
  for (const Case& k : {Case{"HOT_START_FILE", "Missing Card Value"}, Case{"HOT_START_INTERVAL", "Missing Card Value"},
                        Case{"HOT_START_INTERVAL often", "Invalid value for card: HOT_START_INTERVAL"}}) {
    SCOPED_TRACE(k.card);
    StartCase c;
    try {
      c.cards(k.card);
      ADD_FAILURE() << "no stop";
    } catch (const RunStop&) {
      EXPECT_NE(c.out.str().find(k.message), std::string::npos) << c.out.str();
      EXPECT_NE(c.out.str().find("basin.qlcards, line 1"), std::string::npos) << c.out.str();
    }
  }
  // A date needs a start date.
  StartCase c;
  c.cards("INITIAL_CONDITION_DATE_TIME 2001-01-01 00:10:00");
  try {
    initcond_settle_time(c.m);
    ADD_FAILURE() << "no stop";
  } catch (const RunStop&) {
    EXPECT_NE(c.out.str().find("  Start date required"), std::string::npos) << c.out.str();
  }
  // Ten minutes after the start: 1/6 h.
  c.m.hydro.time.start_date = {2001, 1, 1, 0, 0, 0};
  c.m.hydro.time.start_jdate = 36892.0;  // 2001-01-01 as a day count from 1899-12-30
  initcond_settle_time(c.m);
  EXPECT_NEAR(c.m.out.ic_time, 1.0 / 6.0, 1e-6);
}

TEST(InitialCondition, RoundTripThroughAFile) {
  struct Case {
    const char* what;
    const char* time_card;
    real clock;          // hours the run starts at
    bool nearest_warns;  // "Could not find time: "
  };
  for (const Case& k : {Case{"last step", "", 3.0f, false}, Case{"at its time", "INITIAL_CONDITION_TIME 3\n", 3.0f, false},
                        Case{"half an hour away", "INITIAL_CONDITION_TIME 3.5\n", 3.5f, true}}) {
    SCOPED_TRACE(k.what);
    // The state written by one model ...
    StartCase a;
    a.start("");
    const Stored s = write_state(a.m, a.path("hot.v2.h5"), 3.0f, true, true, true);
    // ... and a run started from it.
    StartCase b;
    fs::copy_file(a.path("hot.v2.h5"), b.path("hot.v2.h5"));
    b.start(std::string("INITIAL_CONDITION_FILE hot.v2.h5 Datasets/\n") + k.time_card);
    const FlowState& f = b.m.hydro.flow;
    for (int i = 1; i <= b.m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      if (b.m.grid.zb[i] > 0.0f) {
        // The island lies above the stored level: dry, at rest.
        EXPECT_EQ(f.iwet[i], 0);
        EXPECT_EQ(f.u[i], 0.0f);
        continue;
      }
      // The start-up's wet/dry rules may still dry a cell beside the island; every wet
      // cell holds the stored state.
      if (f.iwet[i] == 0) continue;
      // The level goes through the pressure and back: equal to rounding.
      EXPECT_NEAR(f.eta[i], s.eta[static_cast<std::size_t>(i - 1)], 1e-7);
      EXPECT_EQ(f.u[i], s.u[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(f.v[i], s.v[static_cast<std::size_t>(i - 1)]);
      EXPECT_EQ(f.u1[i], f.u[i]);
      EXPECT_EQ(f.h1[i], f.h[i]);
    }
    EXPECT_EQ(b.m.hydro.time.time_hrs, k.clock);
    EXPECT_EQ(b.m.hydro.time.time_d, 3600.0 * static_cast<double>(k.clock));
    EXPECT_FALSE(b.m.out.ic_flux_read);
    const std::string out = b.out.str();
    EXPECT_NE(out.find("Start Mode:                     HOT"), std::string::npos);
    EXPECT_NE(out.find("*** Hot Start Initialization ***"), std::string::npos);
    EXPECT_NE(out.find("Read water level from:\n  File: " + b.path("hot.v2.h5") +
                       "\n  Path: Datasets/Water_Elevation\n  Time:        " + ftext::F(k.clock, 5, 3) + " hrs\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Read water pressure from:"), std::string::npos);
    EXPECT_NE(out.find("Read current velocity from:"), std::string::npos);
    EXPECT_EQ(out.find("WARNING: Could not find time:") != std::string::npos, k.nearest_warns) << out;
    EXPECT_NE(out.find("*** Hot Start Initialization Complete ***"), std::string::npos);
    // The copy it read is gone; the source stays.
    EXPECT_FALSE(fs::exists(b.path("hot.v2_temporary.h5")));
    EXPECT_TRUE(fs::exists(b.path("hot.v2.h5")));
  }
}

TEST(InitialCondition, MissingFieldsAndTheirSubstitutes) {
  struct Case {
    const char* what;
    bool level, pressure, velocity;
    const char* message;
  };
  for (const Case& k : {Case{"pressure alone", false, true, true, "Water level calculated from water pressure"},
                        Case{"no velocity", true, false, false, "WARNING: Unable to find current velocities\n"}}) {
    SCOPED_TRACE(k.what);
    StartCase a;
    a.start("");
    const Stored s = write_state(a.m, a.path("ic.h5"), 1.0f, k.level, k.pressure, k.velocity);
    StartCase b;
    fs::copy_file(a.path("ic.h5"), b.path("ic.h5"));
    b.start("INITIAL_CONDITION_FILE ic.h5 Datasets/\n");
    EXPECT_NE(b.out.str().find(k.message), std::string::npos) << b.out.str();
    EXPECT_NEAR(b.m.hydro.flow.eta[1], s.eta[0], 1e-6);
    if (!k.velocity) {
      EXPECT_NE(b.out.str().find("      \"Current_Velocity\", \"u\", or \"v\"\n   Setting current velocities to zero"),
                std::string::npos);
      EXPECT_EQ(b.m.hydro.flow.u[1], 0.0f);
    }
    EXPECT_EQ(b.m.hydro.time.time_hrs, 1.0f);
  }
}

TEST(InitialCondition, MissingFileStops) {
  StartCase c;
  std::ofstream(c.path("gone.h5")) << "x";
  c.m.run.card_file = c.path("basin.qlcards");
  EXPECT_THROW(
      {
        c.cards("INITIAL_CONDITION_FILE gone.h5 Datasets/");
        fs::remove(c.path("gone.h5"));
        initcond_read(c.m);
      },
      RunStop);
  EXPECT_NE(c.out.str().find("Unable to find Initial Condition File:"), std::string::npos) << c.out.str();
}

TEST(InitialCondition, TemporaryCopyOfAnInputIsRefused) {
  StartCase c;
  std::ofstream(c.path("hot.h5")) << "x";
  std::ofstream(c.path("hot_temporary.h5")) << "input";
  c.m.run.input_files.push_back(c.path("hot_temporary.h5"));
  EXPECT_THROW(file_copy_temporary(c.m, c.path("hot.h5")), RunStop);
  EXPECT_NE(c.out.str().find("ERROR: Could not access output file\n" + c.path("hot_temporary.h5")), std::string::npos)
      << c.out.str();
  std::ifstream kept(c.path("hot_temporary.h5"));
  std::string text;
  kept >> text;
  EXPECT_EQ(text, "input");
}

TEST(InitialCondition, FinishWetDryAndClock) {
  StartCase c;
  c.start("");
  Model& m = c.m;
  FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  // Cell 1 just wet, cell 2 just dry, cell 3 a null velocity.
  const real zb1 = m.grid.zb[1];
  f.p[1] = (zb1 + hs.hmin + 3e-5f) * hs.grav;
  f.p[2] = (m.grid.zb[2] + hs.hmin) * hs.grav;
  const real p2 = f.p[2];
  f.u[3] = -999.0f;
  f.v[3] = -999.0f;
  m.out.ic_time = 0.0f;
  m.out.last_output_time = 2.0f;
  c.out.str("");
  hotstart_finish(m);
  EXPECT_EQ(f.iwet[1], 1);
  EXPECT_EQ(f.iwet[2], 0);
  EXPECT_EQ(f.h[2], hs.hmin);
  EXPECT_EQ(f.eta[2], -999.0f);
  EXPECT_EQ(f.p[2], p2);  // the dry cell keeps the water the file gave it
  EXPECT_EQ(f.u[3], 0.0f);
  EXPECT_EQ(f.p1[1], f.p[1]);
  // ic_time 0 is a time: the clock starts at 0, not at the last output.
  EXPECT_EQ(m.hydro.time.time_hrs, 0.0f);
  const std::string out = c.out.str();
  EXPECT_NE(out.find("   Hot Start Time:        0.000 hours\n   Last Output Time:      2.000 hours\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("WARNING: Current velocities equal to -999.0 found.\n  Setting -999.0 values to to 0.0 m/s."),
            std::string::npos);
  // Without a time: the last output time.
  m.out.ic_time = -999.0f;
  hotstart_finish(m);
  EXPECT_EQ(m.hydro.time.time_hrs, 2.0f);
  EXPECT_EQ(m.hydro.time.time, 7200.0f);
}


TEST(InitialCondition, AsciiFileGivesTheSameStart) {
  // The state of the round trip written as ASCII datasets (no status flags), both in one
  // file: the velocities are kept, since the wet flags come from the levels afterwards.
  StartCase a;
  a.start("");
  const int n = a.m.grid.ncells_total;
  CellField<real> eta(n, 0.0f), u(n, 0.0f), v(n, 0.0f);
  for (int i = 1; i <= n; ++i) {
    eta[i] = 0.01f * static_cast<real>(i) - 0.02f;
    u[i] = 0.1f * static_cast<real>(i);
    v[i] = -0.05f * static_cast<real>(i);
  }
  a.m.hydro.flow.iwet.assign(n, 1);
  a.m.hydro.time.time_hrs = 3.0f;
  write_sup_file(a.m.diag, a.path("state"));
  write_ascii_scalar_dataset(a.m, a.path("state"), "Water_Elevation", "wse", eta);
  write_ascii_vector_dataset(a.m, a.path("state"), "Current_Velocity", "vel", u, v);
  StartCase b;
  {
    std::ofstream ic(b.path("ic.dat"));
    ic << std::ifstream(a.path("state_wse.dat")).rdbuf() << std::ifstream(a.path("state_vel.dat")).rdbuf();
  }
  b.start("INITIAL_CONDITION_FILE ic.dat\n");
  const FlowState& f = b.m.hydro.flow;
  for (int i = 1; i <= b.m.grid.ncells; ++i) {
    SCOPED_TRACE(i);
    if (f.iwet[i] == 0) continue;
    EXPECT_NEAR(f.eta[i], eta[i], 1e-6);
    EXPECT_NEAR(f.u[i], u[i], 1e-6);
    EXPECT_NEAR(f.v[i], v[i], 1e-6);
  }
  // Without INITIAL_CONDITION_TIME the clock takes the time of the data.
  EXPECT_EQ(b.m.hydro.time.time_hrs, 3.0f);
  EXPECT_EQ(b.out.str().find("Read water level from:"), std::string::npos);

  // A file that holds neither dataset stops, naming the file.
  StartCase c;
  std::ofstream(c.path("ic.H5")) << "not a dataset file\n";
  EXPECT_THROW(c.start("INITIAL_CONDITION_FILE ic.H5\n"), RunStop);
  EXPECT_NE(c.out.str().find("ERROR: Could not read initial condition file:\n" + c.path("ic.H5")), std::string::npos)
      << c.out.str();
}


// ---- sediment and salinity ---------------------------------------------------------------

// Three size classes, the bed's first two layers given (the set-up makes five), composition
// of the set-up from fractions.
const char* const kSedCards =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "BED_LAYER_BEGIN\nLAYER 1\nTHICKNESS 0.2 m\nFRACTIONS 3 0.2 0.5 0.3\nSIGMA 1.5\nEND\n"
    "BED_LAYER_BEGIN\nLAYER 2\nTHICKNESS 1 m\nFRACTIONS 3 0.2 0.5 0.3\nEND\n";

// Writes scalar dataset `name` with value f(i) at every cell into `file` at 1 h, and the
// water level and velocity the start needs, through the project's writer.
void write_scalar(Model& m, const std::string& file, const std::string& name, const std::function<real(int)>& f) {
  const int n = m.grid.ncells_total;
  CellField<real> v(n, 0.0f);
  for (int i = 1; i <= n; ++i) v[i] = f(i);
  CellField<int> wet = m.hydro.flow.iwet;
  m.hydro.flow.iwet.assign(n, 1);
  write_xmdf_scalar_step(m, file, "Datasets/", name, v, "", 1.0f, DryCells::keep);
  m.hydro.flow.iwet = wet;
}

TEST(InitialCondition, SedimentBedFromTheFile) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, real>> datasets;  // name, value (times the cell number when negative)
    const char* message;
  };
  const std::vector<Case> cases = {
      {"total split by the mixing layer",
       {{"Concentration_01", 5.0f}, {"Concentration_02", 6.0f}, {"Concentration", 0.3f}},
       "WARNING: Unable to find initial bed composition\n  Using initial bed composition"},
      {"classes without a leading zero",
       {{"Concentration_1", 0.1f}, {"Concentration_2", 0.2f}, {"Concentration_3", 0.3f}},
       "Unable to find initial bed layer thickness"},
      {"thickness and fraction name forms",
       {{"Thickness (1)", 0.15f}, {"Thickness_(2)", 0.8f}, {"Thickness(3)", 0.8f}, {"Thickness(4)", 0.8f},
        {"Thickness(5)", 0.8f}, {"Fraction_01 (1)", 0.1f}, {"Fraction_02(1)", 0.6f}, {"Fraction_3(1)", 0.3f},
        {"Fraction_01(2)", 0.3f}, {"Fraction_02 (2)", 0.3f}, {"Fraction_03(2)", 0.4f}, {"Fraction_01(3)", 0.3f},
        {"Fraction_02(3)", 0.3f}, {"Fraction_03(3)", 0.4f}, {"Fraction_01(4)", 0.3f}, {"Fraction_02(4)", 0.3f},
        {"Fraction_03(4)", 0.4f}, {"Fraction_01(5)", 0.3f}, {"Fraction_02(5)", 0.3f}, {"Fraction_03(5)", 0.4f}},
       "Read bed layer thickness from:\n  File: "},
      {"D35, D50 and D90", {{"D35", 0.15f}, {"D50", 0.2f}, {"D90", 0.35f}},
       "  Read initial D35, D50 and D90 datasets\n    Calculating bed composition based on D35, D50, and D90 datasets"},
      {"D50 and the layer's sigma", {{"D50", 0.25f}},
       "Read D50 dataset\n   Calculating bed composition based on D50 dataset and standard deviation"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartCase a;
    a.start(kSedCards);
    const std::string file = a.path("sed.h5");
    write_state(a.m, file, 1.0f, true, false, true);
    for (const auto& [name, value] : c.datasets) write_scalar(a.m, file, name, [value](int) { return value; });
    StartCase b;
    fs::copy_file(file, b.path("sed.h5"));
    ASSERT_NO_THROW(b.start(std::string(kSedCards) + "INITIAL_CONDITION_FILE sed.h5\n")) << b.out.str();
    const SedRecord& sa = a.m.sed;
    const SedRecord& s = b.m.sed;
    const OutRecord& o = b.m.out;
    const int n = b.m.grid.ncells;
    const std::string out = b.out.str();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    ASSERT_EQ(s.nsed, 3);
    ASSERT_EQ(s.nlay, 5);
    // The class diameters and bounds are never scaled in place.
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.diam[k], sa.diam[k]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(s.dlim[k], sa.dlim[k]);
    const std::string w = c.what;
    if (w == "total split by the mixing layer") {
      EXPECT_TRUE(o.ic_conc_read);
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.Ctk(i, k), 0.3f * s.pbk(i, k, 1)) << i << " " << k;
    } else if (w == "classes without a leading zero") {
      EXPECT_TRUE(o.ic_conc_read);
      for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.Ctk(1, k), 0.1f * static_cast<real>(k));
    } else if (w == "thickness and fraction name forms") {
      EXPECT_TRUE(o.ic_thick_read);
      EXPECT_TRUE(o.ic_frac_read);
      EXPECT_FALSE(o.ic_conc_read);
      for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(s.db(i, 1), 0.15f);
        EXPECT_EQ(s.db(i, 2), 0.8f);
        EXPECT_EQ(s.pbk(i, 2, 1), 0.6f);
        EXPECT_EQ(s.pbk(i, 3, 2), 0.4f);
        EXPECT_EQ(s.pbk1(i, 2), 0.6f);
      }
    } else {
      // The fractions of the routines of the sediment set-up, on millimetre diameters.
      const bool three = w == "D35, D50 and D90";
      EXPECT_EQ(o.ic_bedcomp_mode, three ? IcBedComposition::d35_d50_d90 : IcBedComposition::d50_sigma);
      Array1<real> diam(3), dlim(4);
      for (int k = 1; k <= 3; ++k) diam[k] = 1000.0f * sa.diam[k];
      for (int k = 1; k <= 4; ++k) dlim[k] = 1000.0f * sa.dlim[k];
      const int nt = b.m.grid.ncells_total;
      CellField<real> d35(nt, 0.15f), d50(nt, three ? 0.2f : 0.25f), d90(nt, 0.35f);
      Array3<real> want;
      want.assign(nt, 3, 5, 0.0f);
      if (three)
        fractions_from_d35_d50_d90(n, 3, diam, dlim, d35, d50, d90, want, 1);
      else
        fractions_from_d50_sigma(n, 3, diam, dlim, d50, 1.5f, want, 1);
      for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) {
          EXPECT_EQ(s.pbk(i, k, 1), want(i, k, 1)) << i << " " << k;
          for (int j = 2; j <= 5; ++j) EXPECT_EQ(s.pbk(i, k, j), want(i, k, 1)) << i << " " << k << " " << j;
        }
      // The median follows from the new fractions, in metres.
      EXPECT_NEAR(s.d50[1], three ? 2e-4 : 2.5e-4, 3e-5);
    }
    EXPECT_FALSE(fs::exists(b.path("sed_temporary.h5")));
  }
}

// Without concentrations every class starts at the capacity of the restored flow.
TEST(InitialCondition, ConcentrationsAtEquilibrium) {
  StartCase a;
  ASSERT_NO_THROW(a.start("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\n")) << a.out.str();
  const std::string file = a.path("flow.h5");
  write_state(a.m, file, 1.0f, true, false, true);
  StartCase b;
  fs::copy_file(file, b.path("flow.h5"));
  ASSERT_NO_THROW(b.start("CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nINITIAL_CONDITION_FILE flow.h5\n")) << b.out.str();
  const SedRecord& s = b.m.sed;
  EXPECT_TRUE(b.m.out.ic_conc_equilibrium);
  EXPECT_NE(b.out.str().find("WARNING: Unable to find initial sediment concentrations\n"
                             "   Setting initial sediment concentrations to equilibrium concentration"),
            std::string::npos)
      << b.out.str();
  real largest = 0.0f;
  for (int i = 1; i <= b.m.grid.ncells; ++i) {
    if (b.m.hydro.flow.iwet[i] == 0) continue;
    EXPECT_EQ(s.Ctk(i, 1), s.CtstarP(i, 1) * s.pbk(i, 1, 1)) << i;
    EXPECT_EQ(s.Ctk1(i, 1), s.Ctk(i, 1));
    largest = std::max(largest, s.Ctk(i, 1));
  }
  // The stored currents (up to 1 m/s) move the sand.
  EXPECT_GT(largest, 0.0f);
}

TEST(InitialCondition, Salinity) {
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored);
    StartCase a;
    a.start("CALC_SALINITY ON\nSALINITY_IC_CONSTANT 12\n");
    const std::string file = a.path("sal.h5");
    write_state(a.m, file, 1.0f, true, false, true);
    if (stored) write_scalar(a.m, file, "Salinity", [](int i) { return 20.0f + static_cast<real>(i); });
    StartCase b;
    fs::copy_file(file, b.path("sal.h5"));
    b.start("CALC_SALINITY ON\nSALINITY_IC_CONSTANT 12\nINITIAL_CONDITION_FILE sal.h5\n");
    const std::string out = b.out.str();
    EXPECT_EQ(b.m.out.ic_sal_read, stored);
    for (int i = 1; i <= b.m.grid.ncells; ++i) EXPECT_EQ(b.m.sal.sal[i], stored ? 20.0f + static_cast<real>(i) : 0.0f);
    if (stored) {
      EXPECT_NE(out.find("Read salinity concentrations from:\n  File: " + b.path("sal.h5") + "\n  Path: Datasets/Salinity"),
                std::string::npos)
          << out;
    } else {
      EXPECT_NE(out.find("WARNING: Unable to find initial salinity concentrations\n"
                         "   Setting salinity concentrations to zero"),
                std::string::npos)
          << out;
    }
  }
}


// ---- seiche ---------------------------------------------------------------------------------

constexpr double kSeicheL = 10000.0;  // m, closed basin 10 m deep
constexpr double kSeicheA = 0.01;     // m

// A 100 x 3 Cartesian grid of 100 m cells, 10 m deep.
std::string seiche_grid() { return testsupport::cart_grid_text(100, 3, 100.0, 10.0); }

// Writes "seiche_ic.h5" in `dir`: level A cos(pi x / L), no current, one step at `t` hours.
void write_seiche_ic(const std::string& dir, real t) {
  Model m;
  std::ostringstream out;
  std::istringstream in;
  m.diag.con.out = &out;
  m.diag.con.in = &in;
  std::ofstream(dir + "/seiche.cart") << seiche_grid();
  m.grid.grid_file = dir + "/seiche.cart";
  grid_read(m.diag, m.grid, m.run, m.out);
  out_default(m);
  const int n = m.grid.ncells_total;
  CellField<real> eta(n, 0.0f), zero(n, 0.0f);
  for (int i = 1; i <= n; ++i) eta[i] = static_cast<real>(kSeicheA * std::cos(3.14159265358979 * m.grid.x[i] / kSeicheL));
  m.hydro.flow.iwet.assign(n, 1);
  const std::string file = dir + "/seiche_ic.h5";
  write_xmdf_scalar_step(m, file, "Datasets/", "Water_Elevation", eta, "m", t, DryCells::keep);
  write_xmdf_vector_step(m, file, "Datasets/", "Current_Velocity", zero, zero, "m/s", t, DryCells::keep);
}

// Runs the seiche card file in `dir` until `end` hours; returns the console text.
std::string run_seiche(const std::string& dir, const std::string& end) {
  std::ofstream(dir + "/seiche.qlcards")
      << "QEL_VERSION 4.10\nGRID_FILE seiche.cart\nHYDRO_TIMESTEP 30\nDURATION_RUN " << end << " hrs\n"
      << "USE_ADVECTION_TERMS OFF\nUSE_MIXING_TERMS OFF\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
         "INITIAL_CONDITION_FILE seiche_ic.h5\nTIME_LIST_1 1 0 10 0.0166666667\nWSE_OUT_TIMES_LIST 1\n"
         "END_PARAMETERS\n";
  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({dir + "/seiche.qlcards"}), 0) << run.out.str();
  return run.out.str();
}

// The basin's first mode from the initial-condition file: its period and no growth.
TEST(InitialCondition, SeicheFromAFile) {
  testsupport::TestTempDir dir;
  const std::string d = dir.path().string();
  write_seiche_ic(d, 0.0f);
  const std::string out = run_seiche(d, "3");
  for (const char* line : {"Start Mode:                     HOT", "*** Hot Start Initialization ***",
                           "Read water level from:\n  File: ", "\n  Path: Datasets/Water_Elevation\n  Time: ",
                           "*** Hot Start Initialization Complete ***"})
    EXPECT_NE(out.find(line), std::string::npos) << line;
  // The level of the cell next to x = 0 at every minute.
  const std::string wse = d + "/seiche_wse.h5";
  XfFileGuard fg;
  xid st = 0, gid = -1;
  ASSERT_GE(xf_open_file(wse, true, fg.id, st), 0);
  ASSERT_GE(xf_open_group(fg.id, "Simulation/Water_Elevation", gid, st), 0);
  int nt = 0;
  xf_dataset_num_times(gid, nt, st);
  ASSERT_EQ(nt, 181);
  std::vector<double> times(static_cast<std::size_t>(nt));
  xf_read_times(gid, nt, times, st);
  std::vector<double> eta;
  std::vector<float> v(300);
  for (int k = 1; k <= nt; ++k) {
    xf_read_scalar_step_float(gid, k, 300, v, st);
    eta.push_back(v[0]);
  }
  xf_close_group(gid, st);
  // Zero crossings, linear between the minutes.
  std::vector<double> cross;
  for (std::size_t k = 1; k < eta.size(); ++k)
    if ((eta[k - 1] > 0) != (eta[k] > 0))
      cross.push_back(3600.0 * (times[k - 1] + (times[k] - times[k - 1]) * eta[k - 1] / (eta[k - 1] - eta[k])));
  ASSERT_GE(cross.size(), 10u);
  const double period = 2.0 * (cross[9] - cross[0]) / 9.0;  // five periods
  const double exact = 2.0 * kSeicheL / std::sqrt(9.806 * 10.0);
  EXPECT_NEAR(period, exact, 0.005 * exact);
  std::cout << "seiche period " << period << " s, exact " << exact << " s\n";
  const double a0 = eta[0];
  EXPECT_NEAR(a0, kSeicheA * std::cos(3.14159265358979 * 50.0 / kSeicheL), 1e-6);
  for (double e : eta) EXPECT_LE(std::fabs(e), a0 * (1.0 + 1e-5));
  EXPECT_FALSE(fs::exists(d + "/seiche_ic_temporary.h5"));
  EXPECT_FALSE(fs::exists(d + "/trash.txt"));
}

// The same file stamped 5 h starts the clock at 5 h, with the first output then.
TEST(InitialCondition, SeicheStampedFiveHours) {
  testsupport::TestTempDir dir;
  const std::string d = dir.path().string();
  write_seiche_ic(d, 5.0f);
  const std::string out = run_seiche(d, "5.1");
  EXPECT_NE(out.find("   Hot Start Time:        5.000 hours"), std::string::npos) << out;
  EXPECT_NE(out.find("  Time:        5.000 hrs"), std::string::npos) << out;
  const std::vector<double> t = testsupport::times_of(d + "/seiche_wse.h5", "Simulation/Water_Elevation");
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t.front(), 5.0);
  EXPECT_NEAR(t.back(), 5.1, 1e-5);
}

}  // namespace
}  // namespace qel
