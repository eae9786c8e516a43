// Steering defaults and the steering cards read by the run-file dialogue's scan.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "core/cardvalues.h"
#include "records/model.h"
#include "steering/steering.h"
#include "console_model.h"

namespace qel {
namespace {

// A model with its console on string streams, fed card lines as the scan does.
struct SteerModel : testsupport::ConsoleModel {
  // Starting from the defaults lets a test change one card and know every other steering value. It
  // also puts the run mode at wave_inline, which several tests below rely on.
  SteerModel() { steer_default(m.steer, m.run); }
  // Offers every line to steer_read_card; returns which were taken.
  std::vector<bool> scan(const std::string& text) {
    // The text replaces whatever the unit held, while the steering record keeps its values, so a
    // second scan on the same model adds to the results of the first.
    m.run.card_unit.open_text(text, "case.qlcards");
    std::vector<bool> taken;
    std::string line;
    while (m.run.card_unit.next(line)) taken.push_back(steer_read_card(m.steer, m.run, m.diag, card_name_of(line)));
    // There is one entry per line read, in order. Comment lines starting with "!" count too and
    // give false.
    return taken;
  }
};

TEST(SteerDefault, EveryField) {
  SteerModel s;
  // The constructor has already applied the defaults, so these fields are spoiled first. The
  // second call must then really reset them, including the flow path and the mode, which live in
  // the run record and not in the steering record.
  s.m.run.flow_path = "old/";
  s.m.run.flow_given = true;
  s.m.run.run_mode = RunMode::wave_alone;
  s.m.steer.steer_sim_path = "x/";
  steer_default(s.m.steer, s.m.run);
  const SteerRecord& st = s.m.steer;
  EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
  EXPECT_FALSE(st.steer_on);
  EXPECT_EQ(st.steer_count, 0);
  EXPECT_EQ(st.steer_wse_method, SteerWseMethod::flow_tide);
  EXPECT_EQ(st.steer_vel_method, SteerVelMethod::flow);
  EXPECT_EQ(st.steer_bed_method, SteerBedMethod::flow);
  EXPECT_EQ(st.steer_smooth_iters.stresses, 1);
  EXPECT_EQ(st.steer_smooth_iters.breaking, 3);
  EXPECT_EQ(st.steer_smooth_iters.dissipation, 3);
  EXPECT_EQ(st.steer_smooth_iters.period, 4);
  EXPECT_FALSE(st.flow_extrap_given);
  EXPECT_FALSE(st.wave_extrap_given);
  // No card can give this value, because a negative interval stops the run. Zero, on the other
  // hand, is a valid interval.
  EXPECT_EQ(st.steer_interval, -1.0f);
  EXPECT_TRUE(st.steer_time_interp);
  EXPECT_FLOAT_EQ(st.steer_diss_threshold, 0.001f);
  EXPECT_TRUE(st.steer_sim_path.empty());
  EXPECT_TRUE(st.steer_sim_file.empty());
  for (const auto& p : st.steer_wave_datasets) EXPECT_TRUE(p.empty());
  EXPECT_TRUE(s.m.run.flow_path.empty());
  EXPECT_FALSE(s.m.run.flow_given);
}

// The method numbers are the ones the program arguments give.
int wse(const SteerRecord& st) { return static_cast<int>(st.steer_wse_method); }
int vel(const SteerRecord& st) { return static_cast<int>(st.steer_vel_method); }
int bed(const SteerRecord& st) { return static_cast<int>(st.steer_bed_method); }

// Only the first character of the word counts, and for the water level the sixth.
TEST(SteerCards, MethodWords) {
  struct Case {
    std::string card;
    std::string word;
    // A reader function instead of a member pointer, because the three methods are different enum
    // types and one table has to compare them all as int.
    int (*field)(const SteerRecord&);
    int expected;
  };
  // Digits are judged as first characters, not as method numbers: "1" selects 0 on all three kinds
  // of card, "10" follows its "1", and "0" selects 2 for level and depth but 1 for velocity. For
  // the level, "TIDAL_LAST" has "_" sixth and gives 3, while "TIDA_" has it fifth and stays at 2.
  // The ELEVATION row with "last" gives 2 where LEVEL with "LAST" gives 1.
  const std::vector<Case> cases = {
      {"WAVE_WATER_LEVEL", "TIDAL_LAST", wse, 3},
      {"FLOW-TO-WAVE_WATER_LEVEL", "TIDAL", wse, 2},
      {"FLOW_TO_WAVE_WATER_LEVEL", "LAST", wse, 1},
      {"FLOW-TO-WAVE_WATER_ELEVATION", "last", wse, 2},
      {"FLOW_TO_WAVE_WATER_ELEVATION", "NONE", wse, 0},
      {"WAVE_WATER_LEVEL", "none", wse, 0},
      {"WAVE_WATER_LEVEL", "0", wse, 2},
      {"WAVE_WATER_LEVEL", "1", wse, 0},
      {"WAVE_WATER_LEVEL", "2", wse, 2},
      {"WAVE_WATER_LEVEL", "3", wse, 3},
      {"WAVE_WATER_LEVEL", "10", wse, 0},
      {"WAVE_WATER_LEVEL", "LAST_TIDAL", wse, 1},   // L before the sixth character
      {"WAVE_WATER_LEVEL", "NONE_X", wse, 0},       // N before the sixth character
      {"WAVE_WATER_LEVEL", "CLEAR_WATER", wse, 3},  // any word with "_" sixth
      {"WAVE_WATER_LEVEL", "TIDAL-LAST", wse, 2},
      {"WAVE_WATER_LEVEL", "TIDAL_", wse, 3},
      {"WAVE_WATER_LEVEL", "TIDA_", wse, 2},
      {"WAVE_CURRENT_VELOCITY", "NONE", vel, 0},
      {"WAVE_CURRENT_VELOCITY", "nothing", vel, 0},
      {"FLOW-TO-WAVE_CURRENT_VELOCITY", "1", vel, 0},
      {"FLOW_TO_WAVE_CURRENT_VELOCITY", "LAST", vel, 1},
      {"FLOW_TO_WAVE_CURRENT_VELOCITY", "0", vel, 1},
      {"FLOW_TO_WAVE_CURRENT_VELOCITY", "ZERO", vel, 1},
      {"WAVE_BED_ELEVATION", "last", bed, 1},
      {"FLOW-TO-WAVE_BED_ELEVATION", "NONE", bed, 0},
      {"FLOW_TO_WAVE_BED_ELEVATION", "DIFFERENCE", bed, 2},
      {"WAVE_WATER_DEPTH", "1", bed, 0},
      {"WAVE_WATER_DEPTH", "2", bed, 2},
      {"WAVE_WATER_DEPTH", "0", bed, 2},
      {"FLOW-TO-WAVE_WATER_DEPTH", "LAST", bed, 1},
      {"FLOW_TO_WAVE_WATER_DEPTH", "L", bed, 1},
      {"FLOW_TO_WAVE_DEPTH", "n", bed, 0},
      {"FLOW_TO_WAVE_DEPTH", "CHANGE", bed, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card + " " + c.word);
    SteerModel s;
    // A value outside 0 to 3 makes a row fail if its card leaves the field alone. With the
    // defaults in place, a row expecting the default would pass without the card being read.
    s.m.steer.steer_wse_method = SteerWseMethod{-7};
    s.m.steer.steer_vel_method = SteerVelMethod{-7};
    s.m.steer.steer_bed_method = SteerBedMethod{-7};
    EXPECT_EQ(s.scan(c.card + "   " + c.word + "\n"), std::vector<bool>{true});
    EXPECT_EQ(c.field(s.m.steer), c.expected);
    // A method card only chooses how data is passed. It neither switches steering on nor changes
    // the mode.
    EXPECT_FALSE(s.m.steer.steer_on);
    EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
  }
}

TEST(SteerCards, SmoothingCountsAreClamped) {
  struct Case {
    std::string line;
    // All four counts are int members of one struct, so a member pointer is enough to pick the one
    // a row checks.
    int SteerSmoothIters::*field;
    int expected;
  };
  // Counts are held to 0 through 10: 25 and 99999 become 10, -3 becomes 0, and the ends themselves
  // pass unchanged. Each expected count differs from that field's default (stresses 1, breaking 3,
  // dissipation 3, period 4), so a spelling that is not recognised fails its row.
  const std::vector<Case> cases = {
      {"WAVE_BREAKING_SMOOTHING_ITERATIONS 25", &SteerSmoothIters::breaking, 10},
      {"WAVE_BREAKING_SMOOTHING_ITER -3", &SteerSmoothIters::breaking, 0},
      {"WAVE_BREAKING_SMOOTH_ITER 5", &SteerSmoothIters::breaking, 5},
      {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS 0", &SteerSmoothIters::dissipation, 0},
      {"WAVE_DISSIPATION_SMOOTHING_ITER 10", &SteerSmoothIters::dissipation, 10},
      {"WAVE_DISSIPATION_SMOOTH_ITER 11", &SteerSmoothIters::dissipation, 10},
      {"WAVE_STRESSES_SMOOTHING_ITERATIONS 2", &SteerSmoothIters::stresses, 2},
      {"WAVE_STRESS_SMOOTHING_ITERATIONS 6", &SteerSmoothIters::stresses, 6},
      {"WAVE_STRESSES_SMOOTHING_ITER 7", &SteerSmoothIters::stresses, 7},
      {"WAVE_STRESSES_SMOOTH_ITER 8", &SteerSmoothIters::stresses, 8},
      {"WAVE_STRESS_SMOOTH_ITER 9", &SteerSmoothIters::stresses, 9},
      {"WAVE_PERIOD_SMOOTHING_ITERATIONS 1", &SteerSmoothIters::period, 1},
      {"WAVE_PERIOD_SMOOTHING_ITER 99999", &SteerSmoothIters::period, 10},
      {"WAVE_PERIOD_SMOOTH_ITER 3", &SteerSmoothIters::period, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SteerModel s;
    s.scan(c.line + "\n");
    EXPECT_EQ(s.m.steer.steer_smooth_iters.*c.field, c.expected);
  }
}

TEST(SteerCards, IntervalSwitchesSteeringOnWithoutASimulationFile) {
  struct Case {
    const char* line;
    real seconds;
  };
  // A number without a unit is in hours, so 2 gives 2 x 3600 = 7200 s. Text after "!" is ignored.
  for (const Case& c : {Case{"STEERING_INTERVAL 2", 7200.0f}, Case{"STEERING_INTERVAL 1800 sec", 1800.0f},
                        Case{"STEERING_INTERVAL 30 min ! half an hour", 1800.0f},
                        Case{"STEERING_INTERVAL 0 hrs", 0.0f}}) {
    SCOPED_TRACE(c.line);
    SteerModel s;
    s.scan(std::string(c.line) + "\n");
    EXPECT_FLOAT_EQ(s.m.steer.steer_interval, c.seconds);
    // This holds for the zero interval as well: the presence of the card switches steering on, not
    // the size of its value.
    EXPECT_TRUE(s.m.steer.steer_on);
    EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
    EXPECT_TRUE(s.m.steer.steer_sim_file.empty());
  }
}

TEST(SteerCards, SimulationFileNamesAlwaysEndInSim) {
  struct Case {
    const char* line;
    const char* path;
    const char* name;
  };
  // Only the last extension is dropped before ".sim" is added: "bay.txt" becomes "bay.sim" and
  // "bay.v2.sim" keeps the name "bay.v2". The path ends at the last slash or backslash and keeps
  // it, and is empty when the card gives a bare name. Quotes allow blanks in the path.
  for (const Case& c : {Case{"WAVE_SIM_FILE 'waves/bay.txt'", "waves/", "bay"},
                        Case{"QEL-WAVE_SIM_FILE C:\\runs\\bay.sim", "C:\\runs\\", "bay"},
                        Case{"QEL_WAVE_SIM_FILE bay", "", "bay"},
                        Case{"QELWAVE_SIM_FILE \"my waves/bay.v2.sim\"", "my waves/", "bay.v2"}}) {
    SCOPED_TRACE(c.line);
    SteerModel s;
    // Starting from another mode shows that the card itself sets wave_inline, which is also the
    // default.
    s.m.run.run_mode = RunMode::wave_datasets;
    s.scan(std::string(c.line) + "\n");
    EXPECT_EQ(s.m.steer.steer_sim_path, c.path);
    EXPECT_EQ(s.m.steer.steer_sim_name, c.name);
    EXPECT_EQ(s.m.steer.steer_sim_file, std::string(c.name) + ".sim");
    EXPECT_TRUE(s.m.steer.steer_on);
    EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
  }
}

TEST(SteerCards, LastModeCardWins) {
  {
    SteerModel s;
    // The same two cards are read in both orders, since either one overwrites the mode left by the
    // other.
    s.scan("WAVE_SIM_FILE bay.sim\nWAVE_HEIGHT_DATASET bay_grid.h5 'Waves/Hs'\n");
    EXPECT_EQ(s.m.run.run_mode, RunMode::wave_datasets);
    EXPECT_EQ(s.m.steer.steer_wave_datasets[static_cast<int>(WaveDataset::height)], "Waves/Hs");
  }
  {
    SteerModel s;
    s.scan("WAVE_HEIGHT_DATASET bay_grid.h5 'Waves/Hs'\nWAVE_SIM_FILE bay.sim\n");
    EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
  }
}

TEST(SteerCards, DatasetPathsByCard) {
  SteerModel s;
  // Each path is different and the cards come in mixed order, so a path stored under the wrong
  // dataset index shows up.
  s.scan("WAVE_RSTRESS_DATASET g.h5 'W/Rs'\nWAVE_HEIGHT_DATASET g.h5 'W/Hs'\n"
         "WAVE_PERIOD_DATASET g.h5 'W/Tp'\nWAVE_DIRECTION_DATASET g.h5 'W/Dir'\n"
         "WAVE_DISS_DATASET g.h5 'W/Diss'\n");
  const auto& ds = s.m.steer.steer_wave_datasets;
  EXPECT_EQ(ds[static_cast<int>(WaveDataset::rstress)], "W/Rs");
  EXPECT_EQ(ds[static_cast<int>(WaveDataset::height)], "W/Hs");
  EXPECT_EQ(ds[static_cast<int>(WaveDataset::period)], "W/Tp");
  EXPECT_EQ(ds[static_cast<int>(WaveDataset::direction)], "W/Dir");
  EXPECT_EQ(ds[static_cast<int>(WaveDataset::dissipation)], "W/Diss");
  // Dataset cards switch steering on by themselves, with neither an interval nor a simulation
  // file.
  EXPECT_TRUE(s.m.steer.steer_on);
  EXPECT_EQ(s.m.run.run_mode, RunMode::wave_datasets);
}

TEST(SteerCards, ExtrapolationDistancesAndTemporalInterpolation) {
  SteerModel s;
  s.scan("FLOW_EXTRAPOLATION_DISTANCE 100 ft\nWAVE-TO-FLOW_EXTRAPOLATION_DISTANCE 0.5 km\n"
         "TEMPORAL_WAVE_INTERPOLATION OFF\n");
  // Distances are stored in metres: 100 ft x 0.3048 = 30.48 m, and 0.5 km = 500 m. The given flags
  // separate a card's distance from one the program works out.
  EXPECT_NEAR(s.m.steer.flow_extrap_dist, 30.48f, 1e-4f);
  EXPECT_TRUE(s.m.steer.flow_extrap_given);
  EXPECT_FLOAT_EQ(s.m.steer.wave_extrap_dist, 500.0f);
  EXPECT_TRUE(s.m.steer.wave_extrap_given);
  EXPECT_FALSE(s.m.steer.steer_time_interp);
  // The switch is OFF from the first scan, so a bad word that fell back to the default of ON would
  // be caught. The card only warns and keeps the value in force.
  s.scan("TEMPORAL_WAVE_INTERPOLATION MAYBE\n");
  EXPECT_FALSE(s.m.steer.steer_time_interp);
  EXPECT_NE(s.out.str().find("WARNING: Invalid value for card:"), std::string::npos);
}

TEST(SteerCards, OtherCardsChangeNothing) {
  SteerModel s;
  // Names must match exactly: lower case is refused, and so is WAVE_SIM_FILES, which merely begins
  // with a known name.
  EXPECT_EQ(s.scan("QEL_VERSION 4.10\nHYDRO_TIMESTEP 60\nwave_sim_file x.sim\n! WAVE_SIM_FILE x.sim\n"
                   "WAVE_SIM_FILES x.sim\nEND_PARAMETERS\n"),
            (std::vector<bool>{false, false, false, false, false, false}));
  EXPECT_FALSE(s.m.steer.steer_on);
  EXPECT_EQ(s.m.run.run_mode, RunMode::wave_inline);
  // A line that is not taken is passed over silently, without a warning.
  EXPECT_EQ(s.out.str(), "");
}

TEST(SteerCards, UnreadableValuesStopTheRun) {
  // These cover a missing value, a count that is not a whole number, an unknown unit, a negative
  // interval and a dataset card without its path. 1e38 hours is 3.6e41 s, beyond the
  // single-precision limit of about 3.4e38, although 1e38 itself would fit.
  for (const char* line : {"WAVE_WATER_LEVEL", "WAVE_BREAKING_SMOOTH_ITER many", "WAVE_BREAKING_SMOOTH_ITER 2.5",
                           "STEERING_INTERVAL", "STEERING_INTERVAL 3 furlongs",
                           "STEERING_INTERVAL -2 hrs", "STEERING_INTERVAL 1e38", "WAVE_SIM_FILE",
                           "WAVE_HEIGHT_DATASET g.h5"}) {
    SCOPED_TRACE(line);
    // A new model for each line keeps the console text of one stop from satisfying the check of
    // the next.
    SteerModel s;
    EXPECT_THROW(s.scan(std::string(line) + "\n"), RunStop);
    // The message must already be on the console when the exception leaves the scan.
    EXPECT_NE(s.out.str().find("\nERROR: "), std::string::npos);
  }
}

}  // namespace
}  // namespace qel
