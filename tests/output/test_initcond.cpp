// Starting a flow run from stored fields: the initial-condition and hot-start cards, the
// start-mode summary, the reading of a model-data or ASCII file (and of the run's own
// solution files), and the completion of the start state.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardvalues.h"
#include "core/ftext.h"
#include "fileio/datasets.h"
#include "fileio/super_files.h"
#include "model/model.h"
#include "output/output.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"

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
struct StartCase {
  testsupport::TestTempDir dir;
  std::ostringstream out;
  std::istringstream in;
  Model m;
  StartCase() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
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
  if (level) write_xmdf_scalar_step(m, file, "Datasets/", "Water_Elevation", eta, "m", t, 1);
  if (pressure) write_xmdf_scalar_step(m, file, "Datasets/", "Water_Pressure", p, "m^2/s^2", t, 1);
  if (velocity) write_xmdf_vector_step(m, file, "Datasets/", "Current_Velocity", u, v, "m/s", t, 1);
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
  EXPECT_EQ(f.p[2], (hs.hmin - 1e-4f + m.grid.zb[2]) * hs.grav);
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

}  // namespace
}  // namespace qel
