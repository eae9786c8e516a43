// Output time lists, the due test, the output set-up of groups, files and switches, and
// the solution datasets written through out_write on a small grid.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/cardvalues.h"
#include "core/files.h"
#include "grid/grid.h"
#include "records/model.h"
#include "output/output.h"
#include "spatial/transfer.h"
#include "test_temp_dir.h"
#include "xmdf/xf.h"
#include "cart_grid_text.h"
#include "console_model.h"

namespace qel {
namespace {

// A model with its console on string streams, in a folder of its own.
struct OutCase : testsupport::ConsoleModel {
  testsupport::TestTempDir dir;
  // The version is 3.8 so that each group gets a file of its own; a row that wants the single file
  // sets 3.7 later. The folder ends in a slash because file names are appended to it as plain
  // text.
  OutCase() {
    m.run.flow_path = dir.path().string() + "/";
    m.run.project_name = "lake";
    m.run.input_version = 3.8f;
    out_default(m);
  }
  // Offers every line of `text` to the output card reader; returns the names not taken.
  std::vector<std::string> cards(const std::string& text) {
    // The callback is given only the card's name, so out_cards reads the values itself, over
    // several lines where a series needs it. The file name passed here is the one that the stop
    // messages quote.
    return feed(text, [&](const std::string& name) { return out_cards(m, name); }, "lake.qlcards");
  }
  // The list number is used as the index with no shift, so list 1 is at index 1 and slot 0 is
  // separate from the four that the cards fill.
  std::vector<double> list(int n) const { return m.out.time_lists[static_cast<std::size_t>(n)].times; }
  // Clears the console first, so the text returned belongs to this call alone. Values that the
  // cards set before the stop stay in the model, so a caller that needs a clean state makes a new
  // OutCase.
  std::string stop(const std::string& text) {
    out.str("");
    try {
      cards(text);
    } catch (const RunStop&) {
      return out.str();
    }
    // Reached only when the cards ran through without a RunStop. The failure is recorded without
    // ending the test, so the caller still goes on to its own check.
    ADD_FAILURE() << "no stop";
    return {};
  }
};

// Both ends are included: 0 to 24 by 1 gives 25 values. The small margin keeps the end when
// repeated adding overshoots it by rounding. The step must be positive, or the loop does not end.
std::vector<double> range(double a, double b, double step) {
  std::vector<double> v;
  for (double t = a; t <= b + 1e-9; t += step) v.push_back(t);
  return v;
}

TEST(OutputTimeLists, Table) {
  // One card text and the list it must give: n is the list that the card fills, and times holds
  // the expected result in hours, whatever unit the card uses.
  struct Case {
    const char* what;
    const char* card;
    int n;
    std::vector<double> times;
  };
  // Row 1 gives 0 to 24 by 1 and row 2 gives 12 to 48 by 6. The times 12, 18 and 24 come from both
  // rows and are kept once, so only 30, 36, 42 and 48 are added, 29 times in all.
  std::vector<double> merged = range(0, 24, 1);
  for (double t : {30.0, 36.0, 42.0, 48.0}) merged.push_back(t);
  // The second row's 5.005 lies 0.005 h after the first row's 5, which is half a percent of its
  // increment of 1, so it counts as a repeat and the eleven whole hours remain.
  std::vector<double> no_5005 = range(0, 10, 1);
  // A TIME_LIST card holds a row count, then start, end and increment for each row, then an
  // optional unit; its rows are merged and sorted. A TIME_SERIES card holds a count and then the
  // times themselves, which keep their order and their repeats. An end 5.9 steps away, as in 0 to
  // 0.59 by 0.1, gives only five steps after the start.
  const std::vector<Case> cases = {
      {"two rows merged", "TIME_LIST_1 2 0 24 1 12 48 6", 1, merged},
      {"seconds to hours", "TIME_LIST_2 1 0 3600 900 sec", 2, {0, 0.25, 0.5, 0.75, 1.0}},
      {"a near repeat dropped", "TIME_LIST_3 2 0 10 1 5.005 5.005 1", 3, no_5005},
      {"increment 0 gives the start", "TIME_LIST_1 1 3 9 0", 1, {3}},
      {"negative increment gives the start", "TIME_LIST_1 1 3 9 -1", 1, {3}},
      {"end before start within one step", "TIME_LIST_1 1 5 4.5 1", 1, {5}},
      {"end before start by a step or more", "TIME_LIST_1 2 5 4 1 0 1 1", 1, {0, 1}},
      // Ties go to the higher row, so row 1's repeat comes second and meets its own threshold.
      {"an exact repeat with increment 0 dropped", "TIME_LIST_1 2 1 1 0 1 2 1", 1, {1, 2}},
      {"an exact repeat with a negative increment kept", "TIME_LIST_1 2 1 1 -1 1 2 1", 1, {1, 1, 2}},
      {"a first time within 1 % of -1 dropped", "TIME_LIST_1 1 -1.005 1 1", 1, {-0.005, 0.995}},
      {"rows out of order", "TIME_LIST_1 2 10 12 1 0 2 1", 1, {0, 1, 2, 10, 11, 12}},
      // Decimal ends whose quotient falls a hair short of a whole count keep their end time.
      {"0 to 0.6 by 0.1 ends at 0.6", "TIME_LIST_1 1 0.0 0.6 0.1", 1, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
      {"0 to 0.3 by 0.05 ends at 0.3", "TIME_LIST_1 1 0 0.3 0.05", 1, {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}},
      {"an end a tenth of a step short is not reached", "TIME_LIST_1 1 0 0.59 0.1", 1, {0, 0.1, 0.2, 0.3, 0.4, 0.5}},
      {"series unsorted over two lines", "TIME_SERIES_4 4 3 1\n2 1\nWSE_OUT_TIMES_LIST 4", 4, {3, 1, 2, 1}},
      {"negative count", "TIME_SERIES_2 -3", 2, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OutCase c;
    // An empty result means that every line was used. For the series over two lines this shows
    // that its second line was read as values and not offered as a card name.
    EXPECT_TRUE(c.cards(k.card).empty());
    const std::vector<double> got = c.list(k.n);
    // A fatal check, because the loop below indexes both vectors by the same position.
    ASSERT_EQ(got.size(), k.times.size());
    // The count is stored beside the vector, and the two have to agree, also for a negative count,
    // which gives 0.
    EXPECT_EQ(c.m.out.time_lists[static_cast<std::size_t>(k.n)].ntimes, static_cast<int>(k.times.size()));
    // Units convert with a 32-bit factor (1/3600 for seconds).
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], k.times[i], 1e-7 * (1 + std::fabs(k.times[i]))) << i;
  }
}

TEST(OutputTimeLists, CardStops) {
  OutCase c;
  // The card announces two rows but has the three values of one, so the reader runs out of values.
  EXPECT_NE(c.stop("TIME_LIST_1 2 0 1 0.25").find("Missing Card Value"), std::string::npos);
  EXPECT_NE(c.stop("WSE_OUT_TIMES_LIST 5").find("Output time list must be 0 to 4"), std::string::npos);
  EXPECT_NE(c.stop("VEL_OUT_TIMES_LIST -1").find("Invalid value for card: VEL_OUT_TIMES_LIST"), std::string::npos);
  // Times that are not finite, and rows that would expand beyond any run's output (they
  // took the machine's memory and never ended); a series count far beyond its times
  // stops at the end of the cards.
  const struct {
    // The want text need only occur somewhere in the console output. Among the rows, -1e308 to
    // 1e308 has a span that overflows a double to infinity, and the two rows of about 6 million
    // times each pass alone but exceed the limit of 10 million together.
    const char* card;
    const char* want;
  } stops[] = {
      {"TIME_LIST_1 1 0 inf 1", "Invalid value for card: TIME_LIST_1\n  Output time is not a finite number: inf\n"},
      {"TIME_LIST_1 2 0 1 1 nan 2 1", "  Output time is not a finite number: nan\n"},
      {"TIME_LIST_2 1 0 1e30 1e-30", "  Row 1 gives more than 10000000 output times\n  Value: 1\n"
                                     "  Card file: lake.qlcards, line 1"},
      {"TIME_LIST_2 1 -1e308 1e308 1", "  Row 1 gives more than 10000000 output times\n"},
      {"TIME_LIST_3 2 0 6e6 1 0.5 6e6 1", "  The rows give more than 10000000 output times\n"},
      {"TIME_SERIES_1 2 1 NaN", "Invalid value for card: TIME_SERIES_1\n  Output time is not a number: NaN\n"},
      {"TIME_SERIES_1 2000000000 1 2", "Invalid Card Specification: TIME_SERIES_1\n  Missing Card Value\n"},
  };
  for (const auto& k : stops) {
    SCOPED_TRACE(k.card);
    // A new model for each card, so that a list left half read by one stop cannot affect the next.
    OutCase d;
    const std::string out = d.stop(k.card);
    EXPECT_NE(out.find(k.want), std::string::npos) << out;
  }
}

TEST(OutputCards, ValuesAndSwitches) {
  OutCase c;
  const std::vector<std::string> rest = c.cards(
      "SIMULATION_LABEL \"Lake Run\"\nOUTPUT_PATH out/\nXMDF_COMPRESSION ON\nVEL_MAG_OUTPUT OFF\n"
      "PREDICTED_WATER_SURFACE_ELEVATION_OUTPUT ON\nGLBL_CONC_CAPAC_OUTPUT whatever\nWSE_OUT_FILE x.h5\n"
      "CELL_AREA_OUTPUT ON\nNOT_AN_OUTPUT_CARD 1\n");
  // GLBL_CONC_CAPAC_OUTPUT is taken even though its value is neither ON nor OFF: a card is left
  // over for its unknown name, not for a bad switch word.
  EXPECT_EQ(rest, std::vector<std::string>{"NOT_AN_OUTPUT_CARD"});
  EXPECT_EQ(c.m.out.simulation_label, "Lake Run");
  EXPECT_EQ(c.m.out.output_path, "out/");
  EXPECT_EQ(c.m.out.xmdf_compression, 1);
  EXPECT_FALSE(c.m.out.vel_mag_output);
  EXPECT_TRUE(c.m.out.pred_water_level_output);
  EXPECT_TRUE(c.m.out.cell_area_output);
  // The card stores the name as written; no folder is put before it at this stage, since out_init
  // has not run.
  EXPECT_EQ(c.m.out.groups[kOutWse].file, "x.h5");
  // ON and OFF in any case, as every ON/OFF card; another word leaves it as it is.
  c.cards("XMDF_COMPRESSION off");
  EXPECT_EQ(c.m.out.xmdf_compression, 0);
  c.cards("XMDF_COMPRESSION on");
  EXPECT_EQ(c.m.out.xmdf_compression, 1);
  c.cards("XMDF_COMPRESSION maybe");
  // The card before this one set the value to 1, so a 1 here shows that the unknown word changed
  // nothing.
  EXPECT_EQ(c.m.out.xmdf_compression, 1);
  c.cards("XMDF_COMPRESSION OFF");
  EXPECT_EQ(c.m.out.xmdf_compression, 0);
}

// ---- due test

// Each list time is written once, at the step nearest it: a time half-way between two
// steps goes to the later one, of several times nearest one step only the nearest is
// written, a time before the first step tested has passed. The clock takes the list time;
// time_d is never moved.
TEST(OutputDue, EachListTimeAtItsNearestStep) {
  // The steps run from 0 to nsteps, and step k is at start_s + k * dt seconds. Steps missing from
  // due must report nothing.
  struct Case {
    const char* what;
    float dt;
    double start_s;
    std::vector<double> list;  // hours
    int nsteps;
    std::vector<std::pair<int, double>> due;  // step, list time written
  };
  // With 40 s steps, 0.05 h is 180 s or 4.5 steps, so it goes to step 5, and 0.15 h is 13.5 steps,
  // so it goes to step 14. With 60 s steps, 36 s and 72 s are both nearest step 1 at 60 s; 72 s is
  // 12 s away against 24 s, so 0.02 h is written and 0.01 h is dropped.
  const std::vector<Case> cases = {
      {"30 s steps: 36 s at step 1, 45 s (half-way) at step 2, 1 h at step 120", 30, 0, {0.01, 0.0125, 1.0}, 130,
       {{1, 0.01}, {2, 0.0125}, {120, 1.0}}},
      {"40 s steps, every 180 s: half-way times at the later step", 40, 0, {0, 0.05, 0.1, 0.15, 0.2}, 18,
       {{0, 0.0}, {5, 0.05}, {9, 0.1}, {14, 0.15}, {18, 0.2}}},
      {"60 s steps, every 36 s: the nearest of each step's times", 60, 0, {0, 0.01, 0.02, 0.03, 0.04, 0.05}, 3,
       {{0, 0.0}, {1, 0.02}, {2, 0.03}, {3, 0.05}}},
      {"a start at 1 h: 0.5 h has passed", 60, 3600, {0.5, 1.0, 1.5}, 30, {{0, 1.0}, {30, 1.5}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OutCase c;
    Model& m = c.m;
    HydroTime& t = m.hydro.time;
    t.dt = k.dt;
    // The group is filled in by hand, without out_init, so that only the due test is at work.
    OutGroup& g = m.out.groups[kOutWse];
    g.on = true;
    g.times = k.list;
    g.ntimes = static_cast<int>(k.list.size());
    // Counts from 1, not 0. In the hot start row of the set-up test, a clock at 1.5 h with the
    // times 0, 1 and 2 gives 3, the place of the time 2.
    g.next_index = 1;
    std::vector<std::pair<int, double>> due;
    for (int step = 0; step <= k.nsteps; ++step) {
      t.ntime = step;
      // The clock is rebuilt from the step number each time round, because a due step leaves time
      // and time_hrs at the list time. Only time_d keeps the real time of the step.
      t.time_d = k.start_s + static_cast<double>(k.dt) * step;
      t.time = static_cast<real>(t.time_d);
      t.time_hrs = static_cast<real>(t.time_d / 3600.0);
      if (!out_time_due(m, kOutWse)) continue;
      // Read after the call, so this is the list time and not the step's own: at step 1 of the
      // first row it is 0.01 h, although the step is at 30 s.
      due.emplace_back(step, t.time_hrs);
      EXPECT_EQ(t.time, 3600.0f * t.time_hrs);
      EXPECT_EQ(t.time_d, k.start_s + static_cast<double>(k.dt) * step);  // never snapped
      // The first call has already moved the clock to the list time, and asking again within the
      // step must still say yes, or a second dataset of the group would be left out.
      EXPECT_TRUE(out_time_due(m, kOutWse));  // a second writer of the same step
    }
    std::vector<std::pair<int, double>> expect;
    // The clock holds 32-bit hours, so the expected times go through the same rounding; 0.01 as a
    // double would not compare equal to 0.01 as a float.
    for (const auto& [step, h] : k.due) expect.emplace_back(step, static_cast<double>(static_cast<real>(h)));
    EXPECT_EQ(due, expect);
  }
}

// ---- set-up

TEST(OutputSetup, GroupsFilesAndSwitches) {
  struct Case {
    const char* what;
    const char* cards;
    // Runs after the cards are read and before out_init, so it can switch on the physics that the
    // set-up looks at when it decides which groups stay on.
    std::function<void(Model&)> set;
    std::function<void(const Model&)> check;
  };
  const std::vector<Case> cases = {
      {"version 3.8: a file per group", "TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 1",
       [](Model&) {},
       [](const Model& m) {
         EXPECT_EQ(m.out.groups[kOutWse].file, m.run.flow_path + "lake_wse.h5");
         EXPECT_EQ(m.out.groups[kOutVel].file, m.run.flow_path + "lake_vel.h5");
         EXPECT_TRUE(m.out.groups[kOutWse].on);
         EXPECT_FALSE(m.out.groups[kOutEddy].on);
       }},
      {"version 3.7: one file", "TIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1", [](Model& m) { m.run.input_version = 3.7f; },
       [](const Model& m) { EXPECT_EQ(m.out.groups[kOutWse].file, m.run.flow_path + "lake_sol.h5"); }},
      {"SED without a list takes TRANS's list and file",
       "TIME_SERIES_2 1 0\nTRANS_OUT_TIMES_LIST 2",
       [](Model& m) { m.sed.sedtrans = true; },
       [](const Model& m) {
         EXPECT_TRUE(m.out.groups[kOutSed].on);
         EXPECT_EQ(m.out.groups[kOutSed].time_list, 2);
         EXPECT_EQ(m.out.groups[kOutSed].file, m.run.flow_path + "lake_trans.h5");
         // SALT needs salinity switched on as well as TRANS's list; here only sediment transport
         // is on.
         EXPECT_FALSE(m.out.groups[kOutSalt].on);
       }},
      {"SALT takes TRANS's list with salinity on", "TIME_SERIES_2 1 0\nTRANS_OUT_TIMES_LIST 2",
       [](Model& m) { m.sal.calc_salinity = true; },
       [](const Model& m) { EXPECT_EQ(m.out.groups[kOutSalt].file, m.run.flow_path + "lake_trans.h5"); }},
      {"BEDCOMP follows MORPH with several grain sizes", "TIME_SERIES_3 1 0\nMORPH_OUT_TIMES_LIST 3",
       [](Model& m) {
         // Both settings matter: the next row has sediment transport with the grain setting left
         // alone, and there BEDCOMP goes off even though a card gives it a list.
         m.sed.sedtrans = true;
         m.sed.singlesize = false;
       },
       [](const Model& m) { EXPECT_EQ(m.out.groups[kOutBedcomp].time_list, 3); }},
      {"single grain size clears BEDCOMP and SEDFRAC",
       "TIME_SERIES_3 1 0\nBED_OUT_TIMES_LIST 3\nSEDMIX_OUT_TIMES_LIST 3", [](Model& m) { m.sed.sedtrans = true; },
       [](const Model& m) {
         EXPECT_FALSE(m.out.groups[kOutBedcomp].on);
         EXPECT_FALSE(m.out.groups[kOutSedfrac].on);
       }},
      {"bed stress without a FRIC list follows VEL",
       "TIME_SERIES_2 1 0\nVEL_OUT_TIMES_LIST 2\nMEAN_BED_SHEAR_STRESS_OUTPUT ON", [](Model&) {},
       [](const Model& m) {
         EXPECT_TRUE(m.out.groups[kOutFric].on);
         EXPECT_EQ(m.out.groups[kOutFric].file, m.run.flow_path + "lake_vel.h5");
         // No card in this row names these three switches.
         EXPECT_TRUE(m.out.roughness_height_output && m.out.transport_roughness_output && m.out.mannings_output);
       }},
      {"WAVE cleared in mode 2", "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\nWAVE_DISS_OUTPUT ON",
       [](Model& m) { m.run.run_mode = RunMode::flow_alone; },
       [](const Model& m) {
         // The run mode wins over the cards: both the group's list and the dataset switch were
         // asked for, and both are cleared.
         EXPECT_FALSE(m.out.groups[kOutWave].on);
         EXPECT_FALSE(m.out.wave_diss_output);
       }},
      {"WAVE kept in mode 4, details without roller",
       "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON", [](Model& m) { m.run.run_mode = RunMode::wave_datasets; },
       [](const Model& m) {
         EXPECT_TRUE(m.out.groups[kOutWave].on);
         EXPECT_TRUE(m.out.wave_diss_output && m.out.wave_rad_output && m.out.wave_length_output);
         EXPECT_FALSE(m.out.roller_energy_output || m.out.roller_stress_output);
         EXPECT_FALSE(m.out.groups[kOutWaveadv].on);  // no steering
       }},
      {"WAVEADV follows WAVE with steering", "TIME_SERIES_1 1 0\nWAVE_OUT_TIMES_LIST 1\nOUTPUT_WAVE_DETAILS ON",
       [](Model& m) {
         m.run.run_mode = RunMode::wave_inline;
         m.steer.steer_on = true;
       },
       [](const Model& m) { EXPECT_TRUE(m.out.groups[kOutWaveadv].on); }},
      {"an output path moves the files; groups that are off keep bare names",
       "OUTPUT_PATH out/\nTIME_SERIES_1 1 0\nWSE_OUT_TIMES_LIST 1",
       [](Model&) { std::filesystem::create_directories("out"); },  // the set-up checks the folder
       [](const Model& m) {
         // The output path takes the place of flow_path instead of being added to it, so the name
         // stays relative to the working folder.
         EXPECT_EQ(m.out.groups[kOutWse].file, "out/lake_wse.h5");
         EXPECT_EQ(m.out.groups[kOutEddy].file, "out/lake_visc.h5");
       }},
      {"no start date: reference time 0", "", [](Model&) {},
       [](const Model& m) { EXPECT_EQ(m.out.output_reftime, 0.0); }},
      {"start date: its Julian day", "", [](Model& m) { m.hydro.time.start_date = {2000, 1, 1, 12, 0, 0}; },
       [](const Model& m) { EXPECT_EQ(m.out.output_reftime, 2451545.0); }},
      {"a hot start skips passed times", "TIME_SERIES_1 3 0 1 2\nWSE_OUT_TIMES_LIST 1",
       [](Model& m) { m.hydro.time.time_hrs = 1.5f; },
       [](const Model& m) { EXPECT_EQ(m.out.groups[kOutWse].next_index, 3); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    OutCase c;
    // Relative output paths lie in the case's own folder.
    struct Here {
      // Set before the constructor body changes the folder, so the destructor has the old one to
      // return to. The object is declared after c and is therefore destroyed first, which takes
      // the process out of the temporary folder before c goes.
      std::filesystem::path old = std::filesystem::current_path();
      explicit Here(const std::filesystem::path& p) { std::filesystem::current_path(p); }
      ~Here() { std::filesystem::current_path(old); }
    } here(c.dir.path());
    // Common starting values, set before k.set so that a row can replace them, as the wave rows do
    // with the run mode.
    c.m.run.run_mode = RunMode::flow_alone;
    c.m.grid.ncells_total = 1;
    c.m.out.coldstart = false;
    c.cards(k.cards);
    k.set(c.m);
    // Has to come last: it works out lists, files and switches from the cards, the version, the
    // run mode and the clock together.
    out_init(c.m);
    k.check(c.m);
  }
}

TEST(OutputSetup, FileDelete) {
  testsupport::TestTempDir dir;
  RunRecord run;
  const std::string kept = (dir.path() / "input.h5").string();
  const std::string old = (dir.path() / "old.h5").string();
  // The unnamed stream is closed at the end of the statement, so the file is complete and not held
  // open when file_delete meets it.
  std::ofstream(kept) << "x";
  std::ofstream(old) << "x";
  run.input_files.push_back(kept);
  // A file that does not exist counts as deleted, so a first run needs no check of its own.
  EXPECT_EQ(file_delete(run, (dir.path() / "none.h5").string()), kFileDeleted);
  EXPECT_EQ(file_delete(run, old), kFileDeleted);
  EXPECT_FALSE(std::filesystem::exists(old));
  EXPECT_EQ(file_delete(run, kept), kFileRefused);
  // The same input file spelled with an extra dot folder is refused too, so a different spelling
  // of the path does not get past the input list.
  EXPECT_EQ(file_delete(run, (dir.path() / "." / "input.h5").string()), kFileRefused);
  EXPECT_TRUE(std::filesystem::exists(kept));
}

// ---- datasets written through out_write

TEST(OutputWrite, LakeGroupsAtTheirTimes) {
  OutCase c;
  Model& m = c.m;
  m.grid.grid_file = c.dir.path().string() + "/lake.cart";
  std::ofstream(m.grid.grid_file) << testsupport::listed_grid_text({10, 10, 10}, {10}, {1, 1, 1});
  // The grid comes first: the interpolation set-up and the cell count below both use what it
  // reads.
  grid_read(m.diag, m.grid, m.run, m.out);
  interp_coef_init(m.grid, m.interp);
  m.run.run_mode = RunMode::flow_alone;
  const int n = m.grid.ncells_total;
  FlowState& f = m.hydro.flow;
  f.iwet.assign(n, 1);
  // Cells count from 1, so this dries the middle one of the three.
  f.iwet[2] = 0;
  for (CellField<real>* a : {&f.eta, &f.u, &f.v, &f.uv}) a->assign(n, 0.0f);
  m.hydro.time.dt = 30.0f;
  m.hydro.time.start_date = {2000, 1, 1, 12, 0, 0};
  c.cards("TIME_LIST_1 1 0 2 0.25\nTIME_SERIES_2 3 0.01 0.0125 1.0\nWSE_OUT_TIMES_LIST 1\nVEL_OUT_TIMES_LIST 2\n"
          "SIMULATION_LABEL Lake\n");
  // Comes after the start date and the cards, since the reference time and the lists are taken
  // from them here.
  out_init(m);
  // Drops the set-up messages, so the count at the end sees only what out_write prints.
  c.out.str("");
  // 241 steps of 30 s: the state of each step is its step number.
  for (int step = 0; step <= 240; ++step) {
    HydroTime& t = m.hydro.time;
    t.ntime = step;
    t.time_d = 30.0 * step;
    t.time = static_cast<real>(t.time_d);
    t.time_hrs = static_cast<real>(t.time_d / 3600.0);
    // Steps and halves are exact in 32 bits, so a value read back can be compared for equality and
    // names its step and cell: 120.5 is cell 1 at step 120.
    for (int i = 1; i <= n; ++i) f.eta[i] = f.u[i] = static_cast<real>(step) + 0.5f * i;
    // Called on every step, due or not; the choice of what to write is left to out_write.
    out_write(m);
  }
  auto times_of = [&](const std::string& file, const std::string& path) {
    XfFileGuard fg;
    xid st = 0, gid = -1;
    xf_open_file(file, true, fg.id, st);
    xf_open_group(fg.id, path, gid, st);
    int nt = 0;
    xf_dataset_num_times(gid, nt, st);
    std::vector<double> t(static_cast<std::size_t>(nt));
    xf_read_times(gid, nt, t, st);
    double ref = 0.0;
    xf_read_reftime(gid, ref, st);
    // The Julian day of 2000-01-01 12:00, checked for each dataset whose times are read.
    EXPECT_EQ(ref, 2451545.0);
    xf_close_group(gid, st);
    return t;
  };
  const std::string wse = c.dir.path().string() + "/lake_wse.h5";
  const std::string vel = c.dir.path().string() + "/lake_vel.h5";
  const std::vector<double> tw = times_of(wse, "Lake/Water_Elevation");
  ASSERT_EQ(tw.size(), 9u);
  // Multiples of 0.25 are exact in binary, so equality holds here without the float casts that
  // 0.01 and 0.0125 need.
  for (std::size_t i = 0; i < tw.size(); ++i) EXPECT_EQ(tw[i], 0.25 * static_cast<double>(i));
  // Stored as the 32-bit list times the clock was set to.
  EXPECT_EQ(times_of(vel, "Lake/Current_Velocity"),
            (std::vector<double>{static_cast<double>(0.01f), static_cast<double>(0.0125f), 1.0}));
  // The stored state is exactly the state of the due step; dry cell 2 is null.
  XfFileGuard fg;
  xid st = 0, gid = -1;
  xf_open_file(wse, true, fg.id, st);
  xf_open_group(fg.id, "Lake/Water_Elevation", gid, st);
  std::vector<float> v(3);
  // Stored steps count from 1, so the fifth follows 0, 0.25, 0.5 and 0.75 h.
  xf_read_scalar_step_float(gid, 5, 3, v, st);  // 1.0 h: step 120
  EXPECT_EQ(v, (std::vector<float>{120.5f, -999.0f, 121.5f}));
  xf_close_group(gid, st);
  // One progress line per output time (9 water-level times, 0.01 h, 0.0125 h).
  std::size_t labels = 0;
  for (std::size_t p = c.out.str().find("WRITING GLOBAL OUTPUT"); p != std::string::npos;
       p = c.out.str().find("WRITING GLOBAL OUTPUT", p + 1))
    ++labels;
  // Nine and three times make twelve, but 1.0 h is in both lists and falls on one step, which
  // prints a single line.
  EXPECT_EQ(labels, 11u);
}

}  // namespace
}  // namespace qel
