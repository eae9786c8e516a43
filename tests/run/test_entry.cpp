// Program entry: the run-file dialogue (command line and console), the banner, the
// wave-only run, the start, end and run-path summaries, and the exit status.
#include <gtest/gtest.h>

#include <regex>
#include <sys/wait.h>
#include <vector>

#include "core/cardvalues.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "steering/steering.h"
#include "test_entry_support.h"

namespace qel {
namespace {

using testing::ConsoleModel;
using testing::read_file;
using testing::ScopedTempDir;
using testing::write_file;
namespace fs = std::filesystem;

// Compared whole with the console and the diagnostics file, so blanks count as much as words. The
// version number fills five characters: 4.10 leaves two blanks after "Version", while 12.25 in the
// beta test leaves one.
const std::string kBanner =
    "\n"
    " **********************************************************\n"
    "                QEL Coastal and Estuarine Process Model\n"
    "           Flow, Waves, Sediment Transport and Salinity\n"
    "           QEL2D, Version  4.10.48 RELEASE\n"
    "               Last updated - 10/31/2014\n"
    "\n"
    " **********************************************************\n"
    "\n";

// The prompts are kept as separate texts because a test proves which questions were asked by
// joining just those it expects. Typed answers are not part of the captured output, so one prompt
// follows directly on the other.
const std::string kAskRunFile =
    " Type name of QEL-Flow Card File or \n"
    " QEL-Wave Sim File and Press <RETURN>\n";
// Asked once a card file is known and neither the arguments nor its cards name a simulation file.
// Both "0" and "none" decline it.
const std::string kAskSim =
    " Type name of QEL-Wave Sim File\n"
    " or type 0 for none and Press <RETURN>\n";
// The counterpart of the question above, for a dialogue that began with a simulation file;
// declining it leaves the wave model to run alone.
const std::string kAskCards =
    " Type name of QEL-Flow Card File\n"
    " or type 0 for none and Press <RETURN>\n";
// Left out when a STEERING_INTERVAL card has already given the value. The answer is in hours, but
// a coupled run stores seconds.
const std::string kAskInterval =
    " Type the steering interval\n"
    " in hours and Press <RETURN>\n";
// One text for three questions, answered in the order water level, current velocity, bed
// elevation. The bed question offers 0 and 1 only; the third bed formula is reached through a card
// word. The blanks before some line ends belong to the expected text.
const std::string kAskMethods =
    " Select the method for estimating the wave \n"
    " water levels from below and Press <RETURN>\n"
    "   0 - wse(wave_time,wave_grid)=0.0\n"
    "   1 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid)\n"
    "   2 - wse(wave_time,wave_grid)=tide(wave_time,flow_grid)\n"
    "   3 - wse(wave_time,wave_grid)=wse(flow_time,flow_grid) \n"
    "         +tide(wave_time)-tide(flow_time)\n"
    " Select the method for estimating the wave \n"
    " current velocities from below and Press <RETURN>\n"
    "   0 - vel(wave_time,wave_grid)=0.0\n"
    "   1 - vel(wave_time,wave_grid)=vel(flow_time,flow_grid)\n"
    " Select the method for estimating the wave \n"
    " bed elevations from below and Press <RETURN>\n"
    "   0 - zb(wave_grid)=zb(wave_grid)\n"
    "   1 - zb(wave_time,wave_grid)=zb(flow_time,flow_grid)\n";

// The entry up to the choice of run: steering defaults, dialogue, banner.
void dialogue(ConsoleModel& cm, const std::vector<std::string>& args) {
  // The order matters: the defaults go in first so that cards, arguments and answers can replace
  // them, and get_run_files settles the path of the diagnostics file that print_banner then writes
  // to.
  steer_default(cm.m.steer, cm.m.run);
  get_run_files(cm.m, args);
  print_banner(cm.m);
}

// Runs the whole program on the model; returns the exit status.
int run_main(ConsoleModel& cm, std::vector<std::string> args) {
  // Slot 0 stands for the program name, so the count passed on is one more than the arguments. The
  // pointers reach into args, which is this function's own copy and outlives the call. No null
  // pointer closes the array; the count alone bounds it.
  std::vector<const char*> argv{"qel"};
  for (const auto& a : args) argv.push_back(a.c_str());
  return qel_main(cm.m, static_cast<int>(argv.size()), argv.data());
}

// A calm beach: the wave model reads its files and writes its fields without a march.
void write_calm_wave_run() {
  // Replaces the empty bay.sim that the fixture leaves. The files it names carry no folder and are
  // written beside it in waves/, and the run's output bay.wfd is expected there too.
  write_file("waves/bay.sim", "QEL       0.0 0.0 0.0\nOPTS  bay.opt\nDEP   bay.dep\nSPEC  bay.spc\nWAVE  bay.wfd\n");
  write_file("waves/bay.opt", "1 0 0 0 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  write_file("waves/bay.dep", "3 3 10.0 10.0\n10 9 8\n10 9 8\n10 9 8\n");
  write_file("waves/bay.spc", "2 3\n0.09 0.11\n1 0 0 0.1 0\n0 0.01 0\n0 0 0\n");
}

// Gives each test its own small set of run files. The member tmp is constructed with the fixture,
// before SetUp runs, so the relative names written there land in the temporary folder. Card and
// simulation files exist both in the working folder and in a subfolder, which lets the tests tell
// a bare name from one with a path.
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file("run/case.qlcards", "QEL_VERSION 4.10\nHYDRO_TIMESTEP 60 s\nEND_PARAMETERS\n");
    write_file("case.qlcards", "HYDRO_TIMESTEP 60 s\nEND_PARAMETERS\n");
    // Empty simulation files are enough for tests that stop at the dialogue; one that runs the
    // wave model must first call write_calm_wave_run.
    write_file("waves/bay.sim", "");
    write_file("bay.sim", "");
  }
  ScopedTempDir tmp;
};

// The plain flow run. The banner comes after the questions because its second copy goes to a file
// whose folder is known only once the card file has been named.
TEST_F(Dialogue, CardFileThenNoWaveModel) {
  ConsoleModel cm("run/case.qlcards\n0\n");
  dialogue(cm, {});
  EXPECT_EQ(cm.out.str(), kAskRunFile + kAskSim + kBanner);
  EXPECT_EQ(read_file("run/QEL_DIAG.txt"), kBanner);
  EXPECT_FALSE(fs::exists("QEL_DIAG.txt"));
  const Model& m = cm.m;
  EXPECT_EQ(m.run.run_mode, RunMode::flow_alone);
  EXPECT_FALSE(m.steer.steer_on);
  EXPECT_TRUE(m.run.flow_given);
  EXPECT_EQ(m.run.card_file, "run/case.qlcards");
  // The folder keeps its closing slash, so default file names are made by plain joining: "run/" +
  // "case" + "_mp.h5" gives run/case_mp.h5.
  EXPECT_EQ(m.run.flow_path, "run/");
  EXPECT_EQ(m.run.project_name, "case");
  EXPECT_EQ(m.run.mp_file, "run/case_mp.h5");
  EXPECT_EQ(m.grid.grid_file, "run/case_grid.h5");
  EXPECT_EQ(m.grid.tele_file, "run/case.tel");
  EXPECT_EQ(m.diag.diag_file, "run/QEL_DIAG.txt");
  // With no wave model there is no interval to ask for, and the field is left at -1, a value no
  // accepted interval can have.
  EXPECT_EQ(m.steer.steer_interval, -1.0f);
}

// The folder of a bare name is the empty string, not "./", so the diagnostics file keeps a bare
// name as well. The second answer covers "none", the other way to decline.
TEST_F(Dialogue, BareCardFileNameGivesTheWorkingFolder) {
  ConsoleModel cm("case.qlcards\nnone\n");
  dialogue(cm, {});
  EXPECT_EQ(cm.m.run.card_file, "case.qlcards");
  EXPECT_EQ(cm.m.run.flow_path, "");
  EXPECT_EQ(cm.m.diag.diag_file, "QEL_DIAG.txt");
  EXPECT_EQ(read_file("QEL_DIAG.txt"), kBanner);
}

// The comparison is with the whole file, so a banner appended behind the old text would fail it.
TEST_F(Dialogue, DiagnosticsFileIsRewrittenEachRun) {
  write_file("run/QEL_DIAG.txt", "an old run\n");
  ConsoleModel cm("run/case.qlcards\n0\n");
  dialogue(cm, {});
  EXPECT_EQ(read_file("run/QEL_DIAG.txt"), kBanner);
}

// Runs the entry from start to end with the wave model alone. The console is checked as a known
// beginning, a line from the wave model and a known end, since the text in between belongs to that
// model.
TEST_F(Dialogue, SimulationFileThenNoCardFileRunsTheWaveModelAlone) {
  write_calm_wave_run();
  ConsoleModel cm("waves/bay.sim\nnone\n");
  EXPECT_EQ(run_main(cm, {}), 0);
  EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_alone);
  EXPECT_EQ(cm.m.run.project_name, "bay");
  EXPECT_EQ(cm.m.diag.diag_file, "waves/QEL_DIAG.txt");
  // Still in hours here: the 3 is not multiplied by 3600 as it is in a coupled run, where the same
  // default reads 10800.
  EXPECT_FLOAT_EQ(cm.m.steer.steer_interval, 3.0f);
  EXPECT_TRUE(cm.m.out.coldstart);
  // The wave model runs between the start and end blocks and writes nothing to the
  // diagnostics file; a wave run prints no speed line.
  const std::string blocks =
      "\n*************************\n"
      "  START OF SIMULATION\n"
      "    YYYY-MM-DD hh:mm:ss\n"
      "*************************\n"
      "\n*********************************\n"
      "  END OF SIMULATION\n"
      "    YYYY-MM-DD hh:mm:ss\n"
      "  - Clock time: T\n"
      "  - CPU time: T\n"
      "*********************************\n";
  // Replaces what differs from run to run: date stamps, and whatever follows the two time labels.
  // The second pattern stops at the line break, so the layout of the lines is still compared.
  auto normalise = [](const std::string& s) {
    std::string t = std::regex_replace(s, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"),
                                       "YYYY-MM-DD hh:mm:ss");
    return std::regex_replace(t, std::regex(R"((Clock time|CPU time):[^\n]*)"), "$1: T");
  };
  const std::string con = normalise(cm.out.str());
  // Cuts the text where the two blocks meet. The first empty line followed by stars lies between
  // them, so start loses the line break after its last row of stars and end begins with it. The
  // wave model's console output falls in that gap.
  const std::string start = blocks.substr(0, blocks.find("\n\n***"));
  const std::string end = blocks.substr(start.size());
  EXPECT_EQ(con.substr(0, (kAskRunFile + kAskCards + kBanner + start).size()), kAskRunFile + kAskCards + kBanner + start);
  EXPECT_NE(con.find(" Original 4*sqrt(E) :"), std::string::npos);
  EXPECT_EQ(con.substr(con.size() - end.size()), end);
  EXPECT_TRUE(fs::exists("waves/bay.wfd"));
  // In the diagnostics file the two blocks follow each other directly, which is how the test sees
  // that the wave model wrote nothing there.
  EXPECT_EQ(normalise(read_file("waves/QEL_DIAG.txt")), kBanner + blocks);
  EXPECT_FALSE(cm.m.diag.file.is_open());
}

// The card alone makes the run coupled, so the console holds the banner and no prompt. Everything
// the card leaves out takes its default: 3 h, stored as 10800 s, and the three methods checked
// below.
TEST_F(Dialogue, CardFileNamingASimulationFileIsCoupledWithoutQuestions) {
  write_file("c/coupled.qlcards",
             "HYDRO_TIMESTEP 60\nWAVE_SIM_FILE bay.sim\nEND_PARAMETERS\n");
  ConsoleModel cm;
  dialogue(cm, {"c/coupled.qlcards"});
  EXPECT_EQ(cm.out.str(), kBanner);
  const SteerRecord& st = cm.m.steer;
  EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_inline);
  EXPECT_TRUE(st.steer_on);
  EXPECT_FLOAT_EQ(st.steer_interval, 10800.0f);
  EXPECT_EQ(st.steer_wse_method, SteerWseMethod::flow_tide);
  EXPECT_EQ(st.steer_vel_method, SteerVelMethod::flow);
  EXPECT_EQ(st.steer_bed_method, SteerBedMethod::flow);
  EXPECT_EQ(st.steer_sim_file, "bay.sim");
  EXPECT_EQ(st.steer_sim_path, "c/");  // a blank folder takes the card file's
  EXPECT_EQ(cm.m.diag.diag_file, "c/QEL_DIAG.txt");
}

// The arguments go by position: card file, simulation file, interval in hours, then the water
// level, velocity and bed methods. The interval 2 is stored as 2 x 3600 = 7200 s.
TEST_F(Dialogue, SixArguments) {
  ConsoleModel cm;
  dialogue(cm, {"run/case.qlcards", "waves/bay.sim", "2", "1", "0", "0"});
  EXPECT_EQ(cm.out.str(), kBanner);
  const SteerRecord& st = cm.m.steer;
  EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_inline);
  EXPECT_FLOAT_EQ(st.steer_interval, 7200.0f);
  EXPECT_EQ(st.steer_wse_method, SteerWseMethod::flow);
  EXPECT_EQ(st.steer_vel_method, SteerVelMethod::zero);
  EXPECT_EQ(st.steer_bed_method, SteerBedMethod::wave);
  EXPECT_EQ(st.steer_sim_path, "waves/");
  EXPECT_EQ(cm.m.diag.diag_file, "run/QEL_DIAG.txt");
}

// Only the water level method is given, as 7, which is no listed choice. It is stored as it
// stands, unlike a console answer, and the summary then prints the "Water Level:" heading with no
// formula under it. The velocity and bed methods, not given, print their defaults.
TEST_F(Dialogue, ArgumentMethodsAreStoredUnclampedAndPrintTheirHeadingAlone) {
  ConsoleModel cm;
  dialogue(cm, {"run/case.qlcards", "waves/bay.sim", "2", "7"});
  EXPECT_EQ(cm.m.steer.steer_wse_method, SteerWseMethod{7});
  cm.m.run.input_version = 4.1f;
  // Drops the banner from the console text so that the summary can be compared alone. The
  // diagnostics file still has it, hence the banner in front of the summary in the last check.
  cm.out.str("");
  steer_print(cm.m);
  const std::string summary =
      "\n"
      "QEL-Flow Path:                  run/\n"
      "QEL-Flow Card File:             case.qlcards\n"
      "Input Version:                  4.10\n"
      "\n"
      "QEL-Wave Path:                  waves/\n"
      "QEL-Wave Sim File:              bay.sim\n"
      "\n"
      "Steering Mode:                  ON\n"
      "Steering Interval:              2.000 hrs\n"
      "Wave-to-Flow Coupling:\n"
      "  Temporal Interpolation:       LINEAR\n"
      "\n"
      "Wave-to-Flow Coupling:\n"
      "  Temporal Extrapolation:\n"
      "    Water Level:\n"
      "    Current Velocities:\n"
      "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)\n"
      "    Bed Elevation:\n"
      "      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)\n";
  EXPECT_EQ(cm.out.str(), summary);
  EXPECT_EQ(read_file("run/QEL_DIAG.txt"), kBanner + summary);
}

// The method cards of a coupled card file, read by the dialogue's scan, choose the formulas
// the coupling summary prints: only the first character of each word counts (and for the
// water level the sixth).
TEST_F(Dialogue, MethodCardWordsChooseTheSummaryFormulas) {
  // The field lines holds all that the summary prints below its water level heading, the velocity
  // and bed parts included, so one text checks the three methods of a row.
  struct Case {
    const char* wse;
    const char* vel;
    const char* bed;
    std::string lines;
  };
  const std::string tide_shift =
      "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n"
      "             + tide(wave_time) - tide(flow_time)\n";
  const std::string bed_change =
      "      zb(wave_time,wave_grid) = zb(start_time,wave_grid)\n"
      "           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)\n";
  // The rows fix how words map to formulas. Case counts for the water level: "LAST" gives the flow
  // level and "last" the tide. Digits on these cards do not follow the numbering of the console
  // questions: velocity 0 on a card gives the flow velocity, while 0 as an argument gives zero.
  const Case cases[] = {
      {"TIDAL_LAST", "LAST", "DIFFERENCE",
       tide_shift + "    Current Velocities:\n      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)\n"
                    "    Bed Elevation:\n" + bed_change},
      {"CLEAR_WATER", "none", "last",
       tide_shift + "    Current Velocities:\n      vel(wave_time,wave_grid) = 0.0\n"
                    "    Bed Elevation:\n      zb(wave_time,wave_grid) = zb(flow_time,flow_grid)\n"},
      {"last", "0", "1",
       "      wse(wave_time,wave_grid) = tide(wave_time,flow_grid)\n    Current Velocities:\n"
       "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)\n    Bed Elevation:\n"
       "      zb(wave_grid) = zb(wave_grid)\n"},
      {"LAST", "1", "2",
       "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n    Current Velocities:\n"
       "      vel(wave_time,wave_grid) = 0.0\n    Bed Elevation:\n" + bed_change},
      {"NONE", "X", "n", "      wse(wave_time,wave_grid) = 0.0\n    Current Velocities:\n"
       "      vel(wave_time,wave_grid) = vel(flow_time,flow_grid)\n    Bed Elevation:\n"
       "      zb(wave_grid) = zb(wave_grid)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.wse) + " " + c.vel + " " + c.bed);
    write_file("c/coupled.qlcards", std::string("HYDRO_TIMESTEP 60\nWAVE_SIM_FILE bay.sim\nWAVE_WATER_LEVEL ") + c.wse +
                                        "\nWAVE_CURRENT_VELOCITY " + c.vel + "\nWAVE_BED_ELEVATION " + c.bed +
                                        "\nEND_PARAMETERS\n");
    // A new model for each row, so that no method chosen by the row before can remain.
    ConsoleModel cm;
    dialogue(cm, {"c/coupled.qlcards"});
    cm.out.str("");
    steer_print(cm.m);
    const std::string text = cm.out.str();
    EXPECT_NE(text.find("    Water Level:\n" + c.lines), std::string::npos) << text;
    // The search above ties the formulas to their heading; this check adds that nothing is printed
    // after the bed lines.
    EXPECT_TRUE(text.ends_with(c.lines)) << text;
  }
}

// Neither file answers a later question, so all are asked. 1.5 h becomes 5400 s, and a method
// outside its list is moved to the nearest choice: 7 to 3, -2 to 0 and, for the bed, 5 to 1.
TEST_F(Dialogue, ConsoleAnswersAreClamped) {
  ConsoleModel cm("run/case.qlcards\nwaves/bay.sim\n1.5\n7\n-2\n5\n");
  dialogue(cm, {});
  EXPECT_EQ(cm.out.str(), kAskRunFile + kAskSim + kAskInterval + kAskMethods + kBanner);
  const SteerRecord& st = cm.m.steer;
  EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_inline);
  EXPECT_FLOAT_EQ(st.steer_interval, 5400.0f);
  EXPECT_EQ(st.steer_wse_method, SteerWseMethod::flow_tide);
  EXPECT_EQ(st.steer_vel_method, SteerVelMethod::zero);
  EXPECT_EQ(st.steer_bed_method, SteerBedMethod::flow);
}

// Both an empty line and one of blanks alone are passed over, before the first answer and between
// answers. Without the quotes the blank in the file name would end the answer.
TEST_F(Dialogue, BlankAnswerLinesAreSkippedAndQuotesHoldBlanks) {
  write_file("my case.qlcards", "END_PARAMETERS\n");
  ConsoleModel cm("\n   \n'my case.qlcards'\n\n0\n");
  dialogue(cm, {});
  EXPECT_EQ(cm.m.run.card_file, "my case.qlcards");
  EXPECT_EQ(cm.m.run.run_mode, RunMode::flow_alone);
}

// The follow-up card file is opened under the name that was checked, whatever its
// extension (a made-up ".qlcards" name would not exist).
TEST_F(Dialogue, FollowUpCardFileKeepsTheNameThatWasChecked) {
  // Since the card gives the interval, the three answers typed after the file name all go to the
  // methods. Were the interval asked for as well, it would take the 1 and the last question would
  // find no input.
  write_file("run/cards.txt", "STEERING_INTERVAL 0.5\nEND_PARAMETERS\n");
  ConsoleModel cm("waves/bay.sim\nrun/cards.txt\n1\n0\n0\n");
  dialogue(cm, {});
  EXPECT_EQ(cm.out.str(), kAskRunFile + kAskCards + kAskMethods + kBanner);
  EXPECT_EQ(cm.m.run.card_file, "run/cards.txt");
  EXPECT_EQ(cm.m.run.project_name, "cards");
  EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_inline);
  EXPECT_FLOAT_EQ(cm.m.steer.steer_interval, 1800.0f);  // from the card: no question
  EXPECT_EQ(cm.m.steer.steer_sim_path, "waves/");
  EXPECT_EQ(cm.m.diag.diag_file, "run/QEL_DIAG.txt");
}

TEST_F(Dialogue, ScanSeesCardsAfterEndParametersButOnly1000Reads) {
  std::string cards;
  for (int i = 0; i < 998; ++i) cards += "HYDRO_TIMESTEP 60\n\n";  // blank lines do not count
  // Read 999 is END_PARAMETERS, read 1000 the simulation file card; in b that card is
  // read 1001.
  write_file("a.qlcards", cards + "END_PARAMETERS\nWAVE_SIM_FILE bay.sim\n");
  write_file("b.qlcards", cards + "HYDRO_TIMESTEP 60\nHYDRO_TIMESTEP 60\nWAVE_SIM_FILE bay.sim\n");
  {
    ConsoleModel cm;
    dialogue(cm, {"a.qlcards"});
    EXPECT_EQ(cm.m.run.run_mode, RunMode::wave_inline);
    EXPECT_TRUE(cm.m.steer.steer_on);
  }
  {
    ConsoleModel cm;
    dialogue(cm, {"b.qlcards"});
    EXPECT_EQ(cm.m.run.run_mode, RunMode::flow_alone);
    EXPECT_FALSE(cm.m.steer.steer_on);
  }
}

// Stops of the dialogue: console only, non-zero status, no diagnostics file.
TEST_F(Dialogue, StopsEndWithNonZeroStatus) {
  // The file is there under just this name, so the stop can only come from the upper-case
  // extension, which is not recognised.
  write_file("CASE.QLCARDS", "END_PARAMETERS\n");
  write_file("x.flp", "");
  write_file("c/coupled.qlcards", "WAVE_SIM_FILE bay.sim\nEND_PARAMETERS\n");
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string console;
  };
  const std::string pause = " Press any key to continue.\n";
  // A name without a known extension gets "File not found", as with the 2 that stands where a file
  // name is expected; a .qlcards or .sim name that is missing gets "does not exist". Only these
  // two messages are followed by the pause line. Numbers have two kinds of stop as well: text that
  // cannot be read, such as x, and a readable interval that is not positive, such as 0 or -3.
  const std::vector<Case> cases = {
      {{"CASE.QLCARDS"}, "", " File not found: CASE.QLCARDS\n" + pause},
      {{}, "CASE.QLCARDS\n", kAskRunFile + " File not found: CASE.QLCARDS\n" + pause},
      {{"case.qlcards", "2"}, "", " File not found: 2\n" + pause},
      {{"nofile.qlcards"}, "", " ERROR: nofile.qlcards does not exist\n" + pause},
      {{"run/case.qlcards"}, "", ""},  // no stop: the control case of the table
      {{}, "nofile.sim\n", kAskRunFile + " ERROR: nofile.sim does not exist\n" + pause},
      {{}, "case.qlcards\nwaves/none.sim\n", kAskRunFile + kAskSim + " ERROR: waves/none.sim does not exist\n" + pause},
      {{}, "", kAskRunFile + " ERROR: End of input while waiting for the name of the card or simulation file.\n"},
      {{}, "case.qlcards\n", kAskRunFile + kAskSim + " ERROR: End of input while waiting for the name of the simulation file.\n"},
      {{}, "case.qlcards\nbay.sim\n", kAskRunFile + kAskSim + kAskInterval +
                                         " ERROR: End of input while waiting for the steering interval.\n"},
      {{}, "case.qlcards\nbay.sim\nthree\n", kAskRunFile + kAskSim + kAskInterval +
                                                " ERROR: Could not read the steering interval: three\n"},
      {{"case.qlcards", "bay.sim", "x"}, "", " ERROR: Could not read the steering interval from argument 3: x\n"},
      {{"case.qlcards", "bay.sim", "0"}, "",
       " ERROR: Invalid steering interval (a positive number of hours is needed): 0\n"},
      {{"case.qlcards", "bay.sim", "-3"}, "",
       " ERROR: Invalid steering interval (a positive number of hours is needed): -3\n"},
      {{}, "case.qlcards\nbay.sim\n-1\n", kAskRunFile + kAskSim + kAskInterval +
           " ERROR: Invalid steering interval (a positive number of hours is needed): -1\n"},
      {{"case.qlcards", "bay.sim", "1", "1.5"}, "",
       " ERROR: Could not read the water level method from argument 4: 1.5\n"},
      {{"bay.sim", "waves/bay.sim"}, "", " ERROR: Two run files of the same kind given: bay.sim and waves/bay.sim\n"},
      {{"case.qlcards", "run/case.qlcards"}, "",
       " ERROR: Two run files of the same kind given: case.qlcards and run/case.qlcards\n"},
      // The first card file names a simulation file: the second would still replace it.
      {{"c/coupled.qlcards", "case.qlcards"}, "",
       " ERROR: Two run files of the same kind given: c/coupled.qlcards and case.qlcards\n"},
      {{"x.flp"}, "", " ERROR: No QEL-Flow Card File given (a .qlcards file is needed for a flow run).\n"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    SCOPED_TRACE(label + "| " + c.input);
    ConsoleModel cm(c.input);
    // The steps are called here without print_banner, because each stop has to come before the
    // banner. The expected console text therefore ends with the error.
    steer_default(cm.m.steer, cm.m.run);
    // An empty console text marks the row that must pass without a stop; the checks on status and
    // message do not apply to it.
    if (c.console.empty()) {
      EXPECT_NO_THROW(get_run_files(cm.m, c.args));
      continue;
    }
    // Stays 0 if nothing is thrown, so a row that fails to stop is caught by the status check
    // below.
    int status = 0;
    try {
      get_run_files(cm.m, c.args);
    } catch (const RunStop& s) {
      status = s.status;
    }
    EXPECT_NE(status, 0);
    EXPECT_EQ(cm.out.str(), c.console);
    // The rows share one folder, so a diagnostics file made by any of them would also fail the
    // rows after it.
    EXPECT_FALSE(fs::exists("QEL_DIAG.txt"));
  }
}

// At this level the stop must arrive as a return value and not as an exception. Here the
// upper-case file is not written at all, and the message is the same as when it exists.
TEST_F(Dialogue, QelMainReturnsTheStopStatus) {
  ConsoleModel cm;
  EXPECT_NE(run_main(cm, {"CASE.QLCARDS"}), 0);
  EXPECT_EQ(cm.out.str(), " File not found: CASE.QLCARDS\n Press any key to continue.\n");
}

// A beta build changes the word after the version and adds the testing line. The revision is
// padded to two digits, so 5 prints as 05. The path of the diagnostics file is set by hand because
// no dialogue runs here.
TEST(Banner, BetaBuildsSayTheyAreForTesting) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  cm.m.diag.diag_file = "QEL_DIAG.txt";
  cm.m.run.model_version.release = false;
  cm.m.run.model_version.revision = 5;
  cm.m.run.model_version.number = 12.25f;
  print_banner(cm.m);
  const std::string text = cm.out.str();
  EXPECT_NE(text.find("\n           QEL2D, Version 12.25.05 BETA\n"
                      "          This version is for testing purposes only!\n"
                      "               Last updated - 10/31/2014\n"),
            std::string::npos);
  EXPECT_EQ(read_file("QEL_DIAG.txt"), text);
}

// Moves the recorded start of the clock instead of waiting. An offset of -10 s looks like a run of
// 10 s; +1000 s puts the start in the future, so no clock time has passed to divide by and the
// line must be absent.
TEST(RunSummaries, SpeedLineOnlyForFlowRunsWithClockTime) {
  ScopedTempDir tmp;
  struct Case {
    const char* name;
    bool flow_given;
    double wall_offset;  // wall_start relative to now, s
    bool speed;
  };
  for (const Case& c : {Case{"flow run", true, -10.0, true}, Case{"wave run", false, -10.0, false},
                        Case{"no clock time", true, +1000.0, false}}) {
    SCOPED_TRACE(c.name);
    ConsoleModel cm;
    cm.m.diag.diag_file = "QEL_DIAG.txt";
    cm.m.run.flow_given = c.flow_given;
    run_start_summary(cm.m, 120.0);
    EXPECT_EQ(cm.m.run.time_start, 120.0);
    EXPECT_EQ(cm.m.run.wall_last, cm.m.run.wall_start);
    cm.m.run.wall_start += c.wall_offset;
    cm.out.str("");
    run_end_summary(cm.m, 3600.0);
    const std::string text = cm.out.str();
    // The label is 25 characters long, the offset used below to cut out the number.
    const std::size_t at = text.find("  - Computational Speed: ");
    EXPECT_EQ(at != std::string::npos, c.speed) << text;
    if (c.speed) {
      // 3600 s of simulation in a little over 10 s of clock time: F8.2 after the label.
      const std::string value = text.substr(at + 25, text.find('\n', at) - at - 25);
      EXPECT_EQ(value.size(), 8u);
      // 3600 s over 10 s gives 360, and the tolerance of 5 leaves about 0.14 s for the test
      // itself. The 120 passed at the start is not subtracted: (3600 - 120) / 10 = 348 would fail.
      EXPECT_NEAR(std::stod(value), 360.0, 5.0);
    }
  }
}

TEST(RunSummaries, DatasetModeListsTheWaveDatasets) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  cm.m.run.run_mode = RunMode::wave_datasets;
  cm.m.run.card_file = "run/case.qlcards";
  cm.m.run.flow_path = "run/";
  // Stored in the order stress, height, period, direction, dissipation, but printed with the
  // stress last. The distinct names show that each label gets its own entry.
  cm.m.steer.steer_wave_datasets = {"W/Rs", "W/Hs", "W/Tp", "W/Dir", "W/Diss"};
  steer_print(cm.m);
  EXPECT_EQ(cm.out.str(),
            "\n"
            "QEL-Flow Path:                  run/\n"
            "QEL-Flow Card File:             case.qlcards\n"
            "Input Version:                  0.00\n"
            "Wave Height Dataset:            W/Hs\n"
            "Wave Period Dataset:            W/Tp\n"
            "Wave Direction Dataset:         W/Dir\n"
            "Wave Dissipation Dataset:       W/Diss\n"
            "Radiation Stress Dataset:       W/Rs\n");
}

// Sets the state directly, without a dialogue, which isolates the printing. The bed method used
// here is not offered by the console question; a card word such as DIFFERENCE selects it.
TEST(RunSummaries, MethodLinesOfTheCouplingSummary) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  cm.m.run.run_mode = RunMode::wave_inline;
  cm.m.steer.steer_interval = 10800.0f;
  cm.m.steer.steer_wse_method = SteerWseMethod::flow_tide;
  cm.m.steer.steer_vel_method = SteerVelMethod::zero;
  cm.m.steer.steer_bed_method = SteerBedMethod::change;
  steer_print(cm.m);
  const std::string text = cm.out.str();
  EXPECT_NE(text.find("Steering Interval:              3.000 hrs\n"), std::string::npos);
  EXPECT_NE(text.find("    Water Level:\n"
                      "      wse(wave_time,wave_grid) = wse(flow_time,flow_grid)\n"
                      "             + tide(wave_time) - tide(flow_time)\n"
                      "    Current Velocities:\n"
                      "      vel(wave_time,wave_grid) = 0.0\n"
                      "    Bed Elevation:\n"
                      "      zb(wave_time,wave_grid) = zb(start_time,wave_grid)\n"
                      "           + zb(flow_time,flow_grid) - zb(start_time,flow_grid)\n"),
            std::string::npos)
      << text;
}

// The card loop skips exactly the cards the steering scan takes, and QEL_VERSION.
TEST(SteeringCards, CardLoopSkipsEveryCardTheScanTakes) {
  // Every accepted spelling has a row, since two functions must agree on it: steer_read_card,
  // which takes the card, and is_steering_card, which lets the later card loop pass over it. A
  // spelling added to one belongs in the other and in this list.
  const std::vector<std::pair<std::string, std::string>> cards = {
      {"QEL-WAVE_SIM_FILE", "b.sim"}, {"QEL_WAVE_SIM_FILE", "b.sim"}, {"QELWAVE_SIM_FILE", "b.sim"},
      {"WAVE_SIM_FILE", "b.sim"}, {"STEERING_INTERVAL", "1"}, {"WAVE_WATER_LEVEL", "LAST"},
      {"FLOW-TO-WAVE_WATER_LEVEL", "LAST"}, {"FLOW_TO_WAVE_WATER_LEVEL", "LAST"},
      {"FLOW-TO-WAVE_WATER_ELEVATION", "LAST"}, {"FLOW_TO_WAVE_WATER_ELEVATION", "LAST"},
      {"WAVE_CURRENT_VELOCITY", "LAST"}, {"FLOW-TO-WAVE_CURRENT_VELOCITY", "LAST"},
      {"FLOW_TO_WAVE_CURRENT_VELOCITY", "LAST"}, {"WAVE_BED_ELEVATION", "LAST"},
      {"FLOW-TO-WAVE_BED_ELEVATION", "LAST"}, {"FLOW_TO_WAVE_BED_ELEVATION", "LAST"},
      {"WAVE_WATER_DEPTH", "LAST"}, {"FLOW-TO-WAVE_WATER_DEPTH", "LAST"},
      {"FLOW_TO_WAVE_WATER_DEPTH", "LAST"}, {"FLOW_TO_WAVE_DEPTH", "LAST"},
      {"WAVE_EXTRAPOLATION_DISTANCE", "10"}, {"WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE", "10"},
      {"WAVE-TO-FLOW_EXTRAPOLATION_DISTANCE", "10"}, {"FLOW_EXTRAPOLATION_DISTANCE", "10"},
      {"FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE", "10"}, {"FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE", "10"},
      {"WAVE_RSTRESS_DATASET", "g.h5 W/R"}, {"WAVE_HEIGHT_DATASET", "g.h5 W/H"},
      {"WAVE_PERIOD_DATASET", "g.h5 W/T"}, {"WAVE_DIRECTION_DATASET", "g.h5 W/D"},
      {"WAVE_DISS_DATASET", "g.h5 W/X"}, {"WAVE_BREAKING_SMOOTHING_ITERATIONS", "2"},
      {"WAVE_BREAKING_SMOOTHING_ITER", "2"}, {"WAVE_BREAKING_SMOOTH_ITER", "2"},
      {"WAVE_DISSIPATION_SMOOTHING_ITERATIONS", "2"}, {"WAVE_DISSIPATION_SMOOTHING_ITER", "2"},
      {"WAVE_DISSIPATION_SMOOTH_ITER", "2"}, {"WAVE_STRESSES_SMOOTHING_ITERATIONS", "2"},
      {"WAVE_STRESS_SMOOTHING_ITERATIONS", "2"}, {"WAVE_STRESSES_SMOOTHING_ITER", "2"},
      {"WAVE_STRESSES_SMOOTH_ITER", "2"}, {"WAVE_STRESS_SMOOTH_ITER", "2"},
      {"WAVE_PERIOD_SMOOTHING_ITERATIONS", "2"}, {"WAVE_PERIOD_SMOOTHING_ITER", "2"},
      {"WAVE_PERIOD_SMOOTH_ITER", "2"}, {"TEMPORAL_WAVE_INTERPOLATION", "ON"},
  };
  for (const auto& [name, value] : cards) {
    SCOPED_TRACE(name);
    ConsoleModel cm;
    cm.m.run.card_unit.open_text(name + " " + value + "\n", "case.qlcards");
    std::string line;
    // The line has to be read from the unit before steer_read_card is called, which is handed only
    // the name and finds the value through the run's card unit.
    cm.m.run.card_unit.next(line);
    EXPECT_TRUE(steer_read_card(cm.m.steer, cm.m.run, cm.m.diag, card_name_of(line)));
    EXPECT_TRUE(is_steering_card(name));
    EXPECT_EQ(cm.out.str(), "");
  }
  ConsoleModel cm;
  // The exception to the agreement above: the steering scan leaves QEL_VERSION alone, yet the card
  // loop still skips it.
  EXPECT_FALSE(steer_read_card(cm.m.steer, cm.m.run, cm.m.diag, "QEL_VERSION"));
  EXPECT_TRUE(is_steering_card("QEL_VERSION"));
  // Names must match whole and in upper case; a longer name that merely begins with a known one is
  // refused by both functions.
  for (const char* other : {"HYDRO_TIMESTEP", "wave_sim_file", "WAVE_SIM_FILES", "QEL_VERSION_2"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(steer_read_card(cm.m.steer, cm.m.run, cm.m.diag, other));
    EXPECT_FALSE(is_steering_card(other));
  }
}

// The built program: exit status and closed standard input.
int run_exe(const std::string& args_and_redirections) {
  // The quotes go round the program path only, so that the shell still splits the arguments and
  // carries out the redirections.
  const std::string cmd = std::string("'") + QEL_EXE + "' " + args_and_redirections;
  const int rc = std::system(cmd.c_str());
  // The shell hands on the program's own exit status. If the shell itself does not exit normally
  // the result is -1, which no check for 0 accepts.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

TEST_F(Dialogue, ProgramExitStatus) {
  write_calm_wave_run();
  // A simulation file as the only argument starts the wave model without asking for a card file:
  // with input at its end, a question would have stopped the run with a non-zero status.
  EXPECT_EQ(run_exe("waves/bay.sim >out.txt 2>&1 </dev/null"), 0);
  EXPECT_NE(read_file("waves/QEL_DIAG.txt").find("  END OF SIMULATION\n"), std::string::npos);
  EXPECT_NE(run_exe("CASE.QLCARDS >out.txt 2>&1 </dev/null"), 0);
  // Both output streams go to out.txt, so the exact comparison also shows that nothing else was
  // printed on either. The pause returns at the end of input.
  EXPECT_EQ(read_file("out.txt"), " File not found: CASE.QLCARDS\n Press any key to continue.\n");
  // A closed standard input neither hangs the pause nor hides the failure.
  EXPECT_NE(run_exe("nofile.qlcards >out.txt 2>&1 <&-"), 0);
  EXPECT_EQ(read_file("out.txt"), " ERROR: nofile.qlcards does not exist\n Press any key to continue.\n");
  // An error in the card scan goes through the error writer.
  write_file("bad.qlcards", "STEERING_INTERVAL\n");
  EXPECT_NE(run_exe("bad.qlcards >out.txt 2>&1 <&-"), 0);
  // Searching backwards from position 0 tests only the beginning of the text, so whatever the
  // error writer adds after the card name is left open.
  EXPECT_EQ(read_file("out.txt").rfind("\nERROR: Invalid Card Specification:\nSTEERING_INTERVAL\n", 0), 0u);
}

}  // namespace
}  // namespace qel
