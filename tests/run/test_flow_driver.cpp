// Flow driver: fixed module orders of the start-up, the card loop, and the time loop
// with its time-step control, driven by recording fakes instead of the real modules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "run/flow_driver.h"
#include "records/model.h"
#include "console_model.h"

namespace fs = std::filesystem;
using namespace qel;

namespace {

// Working directory of one test, removed with its contents when the object goes out of scope. It
// must be created inside a running test, because current_test_info() is null elsewhere. Two
// objects in the same test get the same path: create_directories accepts the existing directory,
// and the second remove_all finds nothing to delete without failing.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("qel_driver_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

// A model whose console goes to a string and whose card file holds `cards`.
struct Fixture : testsupport::ConsoleModel {
  TempDir dir;
  explicit Fixture(const std::string& cards) {
    m.diag.diag_file = (dir.path / "QEL_DIAG.txt").string();
    m.run.card_file = (dir.path / "case.qlcards").string();
    m.run.flow_path = dir.path.string() + "/";
    m.run.project_name = "case";
    m.run.flow_given = true;
    // The temporary stream closes at the end of this statement, so the cards are on disk before
    // flow_init opens the file.
    std::ofstream(m.run.card_file) << cards;
  }
  // Reads the diagnostics file afresh on each call; a file that does not exist yields an empty
  // string, not an error.
  std::string diag_text() const {
    std::ifstream f(m.diag.diag_file);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

// Steps whose every operation records its name in `log`.
FlowSteps recording_steps(std::vector<std::string>& log) {
  FlowSteps s;
  // The closure copies the name but holds the log by reference, so the vector must outlive the
  // steps that are returned.
  auto rec = [&log](const std::string& name) { return [&log, name](Model&) { log.push_back(name); }; };
  for (const char* n : {"grid_default", "hydro_default", "solver_default", "fric_default", "bnd_default",
                        "struct_default", "hotstart_default", "sed_default", "sal_default", "met_default",
                        "roller_default", "out_default", "stat_default", "der_default", "diag_default",
                        "wave_const_default"})
    s.defaults.push_back({n, rec(n), {}});
  for (const char* n : {"grid_cards", "hydro_cards", "bnd_cards", "struct_cards", "fric_cards",
                        "initcond_cards", "sed_cards", "sal_cards", "met_cards", "roller_cards", "out_cards",
                        "diag_cards", "wave_const_cards", "der_cards", "stat_cards"})
    s.card_readers.push_back({n, [&log, n = std::string(n)](Model&, const std::string& card) {
                                // The entry is written before the card is accepted or refused, so
                                // the log also shows the readers that turned a card down.
                                log.push_back(n + ":" + card);
                                // Each fake takes the cards that carry its prefix.
                                const std::string pre = n.substr(0, n.find('_'));
                                // The prefix ends at the first underscore and is upper-cased:
                                // hydro_cards takes cards that start with HYDRO_, and
                                // wave_const_cards those that start with WAVE_. The card itself is
                                // compared as written, so a lower-case card is refused by all the
                                // fakes.
                                std::string up;
                                for (char c : pre) up += static_cast<char>(std::toupper(c));
                                return card.rfind(up + "_", 0) == 0;
                              }});
  s.read_grid = rec("read_grid");
  for (const char* n : {"bnd_init", "struct_init", "solver_init", "hydro_init", "interp_coef_init", "der_init",
                        "fric_init", "met_init"})
    s.inits.push_back({n, rec(n), {}});
  // The third member is the condition under which the step runs; an empty one, as in the lists
  // above, makes the step unconditional. The position in the list still fixes the order.
  s.inits.push_back({"sed_init", rec("sed_init"), [](const Model& m) { return m.sed.sedtrans; }});
  s.inits.push_back({"sal_init", rec("sal_init"), [](const Model& m) { return m.sal.calc_salinity; }});
  s.inits.push_back({"out_init", rec("out_init"), {}});
  s.inits.push_back({"obs_cells_init", rec("obs_cells_init"), [](const Model& m) { return m.out.obs_cells_on; }});
  s.inits.push_back({"savept_init", rec("savept_init"), [](const Model& m) { return m.out.savept_on; }});
  s.inits.push_back({"stat_init", rec("stat_init"), {}});
  for (const char* n : {"steer_print", "diag_print", "grid_summary_print", "hydro_print", "bnd_print",
                        "struct_summary_print", "fric_print", "met_print", "sed_summary_print", "sal_print",
                        "out_print", "stat_print", "roller_print", "hotstart_print"})
    s.summaries.push_back({n, rec(n), {}});
  return s;
}

// Time state of a run of `dt` seconds steps over `duration` seconds, no grid.
void set_clock(Model& m, double dt, double duration) {
  // The step length is held three times: the base step that a shortened step is restored to, the
  // current step in double precision, and the same in the model's real type. They have to agree at
  // the start of a run.
  HydroTime& t = m.hydro.time;
  t.timestep_base = dt;
  t.timestep_d = dt;
  t.dt = static_cast<real>(dt);
  t.duration_s = static_cast<real>(duration);
  t.progress_interval = 20;
  // One step, converted from seconds to hours: 60 s gives 1/60.
  t.ramp_duration = static_cast<real>(dt / 3600.0);
}

}  // namespace

// Trailing blanks are ignored, but otherwise the whole name must match, including its case.
// HYDRO_TIMESTEP is a valid card that belongs to a module reader, so it must not be claimed here.
TEST(FlowDriver, SteeringCardsAreExactlyTheFortySeven) {
  EXPECT_TRUE(is_steering_card("QEL_VERSION"));
  EXPECT_TRUE(is_steering_card("STEERING_INTERVAL   "));
  EXPECT_TRUE(is_steering_card("TEMPORAL_WAVE_INTERPOLATION"));
  EXPECT_TRUE(is_steering_card("FLOW-TO-WAVE_EXTRAPOLATION_DISTANCE"));
  EXPECT_FALSE(is_steering_card("QEL_VERSIONX"));
  EXPECT_FALSE(is_steering_card("steering_interval"));
  EXPECT_FALSE(is_steering_card("HYDRO_TIMESTEP"));
}

TEST(FlowDriver, StartUpCallsModulesInTheirFixedOrders) {
  // There is no END_PARAMETERS, so the end of the file has to end the card loop as well.
  // QEL_VERSION is handled by the driver itself and leaves no entry in the log; GRID_X is taken by
  // the first reader, hence its single entry.
  Fixture f("QEL_VERSION 4.10\nGRID_X 1\n");
  std::vector<std::string> log;
  flow_init(f.m, recording_steps(log));
  const std::vector<std::string> expected = {
      "grid_default", "hydro_default", "solver_default", "fric_default", "bnd_default", "struct_default",
      "hotstart_default", "sed_default", "sal_default", "met_default", "roller_default", "out_default",
      "stat_default", "der_default", "diag_default", "wave_const_default", "grid_cards:GRID_X", "read_grid",
      "bnd_init", "struct_init", "solver_init", "hydro_init", "interp_coef_init", "der_init", "fric_init",
      "met_init", "out_init", "stat_init", "steer_print", "diag_print", "grid_summary_print", "hydro_print",
      "bnd_print", "struct_summary_print", "fric_print", "met_print", "sed_summary_print", "sal_print",
      "out_print", "stat_print", "roller_print", "hotstart_print"};
  // Comparing the whole vector also catches additional calls. The initialisations for sediment,
  // salinity, observation cells and save points are absent because their switches are off.
  EXPECT_EQ(log, expected);
  EXPECT_FLOAT_EQ(f.m.run.input_version, 4.10f);
  EXPECT_EQ(f.out.str(), " Setting Module Defaults\n Reading QEL-Flow Card File: case.qlcards\n Reading Grid\n"
                         " Initializing Modules\n");
}

TEST(FlowDriver, ConditionalInitialisationsFollowTheirSwitches) {
  Fixture f("END_PARAMETERS\n");
  std::vector<std::string> log;
  FlowSteps s = recording_steps(log);
  // The switches are set from within a default step, so the conditions only hold if they are
  // evaluated after the defaults have run, not when the list is built.
  s.defaults.push_back({"switch_on", [](Model& m) {
                          m.sed.sedtrans = true;
                          m.sal.calc_salinity = true;
                          m.out.obs_cells_on = true;
                          m.out.savept_on = true;
                        }, {}});
  flow_init(f.m, s);
  // A name that was never logged gives the log's size. If both names of a pair were missing, the
  // "+ 1" comparisons would fail, so they check presence as well as adjacency.
  auto pos = [&](const std::string& n) { return std::find(log.begin(), log.end(), n) - log.begin(); };
  EXPECT_LT(pos("met_init"), pos("sed_init"));
  EXPECT_EQ(pos("sed_init") + 1, pos("sal_init"));
  EXPECT_EQ(pos("sal_init") + 1, pos("out_init"));
  EXPECT_EQ(pos("out_init") + 1, pos("obs_cells_init"));
  EXPECT_EQ(pos("obs_cells_init") + 1, pos("savept_init"));
  EXPECT_EQ(pos("savept_init") + 1, pos("stat_init"));
}

TEST(FlowDriver, CardLoopOffersCardsAndReportsUnknownOnes) {
  Fixture f(
      "! a comment\n"
      "# another\n"
      "\n"
      "STEERING_INTERVAL 3 hrs\n"
      "HYDRO_TIMESTEP 60\n"
      "OUT_X 1\n"
      "hydro_timestep 60\n"
      "QEL_VERSION_X 1\n"
      "BOGUS_CARD 7\n"
      "END_PARAMETERS_X\n"
      "NEVER_READ 1\n");
  std::vector<std::string> log;
  flow_init(f.m, recording_steps(log));
  // A card is offered in reader order until one takes it.
  const auto first = std::find(log.begin(), log.end(), "grid_cards:HYDRO_TIMESTEP");
  ASSERT_NE(first, log.end());
  // The grid reader refuses the card and the hydro reader takes it, so the next entry already
  // belongs to the following card, again from the first reader.
  EXPECT_EQ(*(first + 1), "hydro_cards:HYDRO_TIMESTEP");
  EXPECT_EQ(*(first + 2), "grid_cards:OUT_X");
  // out_cards is the eleventh reader in the list: ten refusals and one acceptance, and none of the
  // four readers behind it is asked.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.find(":OUT_X") != std::string::npos; }),
            11);
  for (const auto& s : log) {
    EXPECT_EQ(s.find("STEERING_INTERVAL"), std::string::npos);
    EXPECT_EQ(s.find("NEVER_READ"), std::string::npos);
    EXPECT_EQ(s.find("comment"), std::string::npos);
  }
  // QEL_VERSION_X is not a steering card despite its beginning, so it goes through the readers and
  // ends up unknown like the others.
  const std::string notfound = " hydro_timestep not found\n QEL_VERSION_X not found\n BOGUS_CARD not found\n";
  EXPECT_NE(f.out.str().find(notfound), std::string::npos) << f.out.str();
  // Listed again after the summaries, with the lines and the nearest names.
  EXPECT_EQ(f.diag_text(), notfound +
                               "\nWARNING: 3 cards of case.qlcards not found: the run goes on without them\n"
                               "  hydro_timestep (line 7): did you mean HYDRO_TIMESTEP?\n"
                               "  QEL_VERSION_X (line 8): did you mean QEL_VERSION?\n"
                               "  BOGUS_CARD (line 9)\n"
                               "  Every card the flow model reads is listed in docs/cards.md.\n\n");
}

TEST(FlowDriver, CardLoopStopsAfterAThousandCardLines) {
  std::string cards;
  // The OUT_ prefix lets out_cards take these cards, so they produce no "not found" lines of their
  // own.
  for (int i = 1; i <= 1000; ++i) cards += "OUT_" + std::to_string(i) + " 1\n\n";
  cards += "LATE_CARD 1\n";
  Fixture f(cards);
  std::vector<std::string> log;
  flow_init(f.m, recording_steps(log));
  // No fake takes the prefix LATE_, so the card would be reported by name if it were read; its
  // absence shows that the loop stopped first.
  EXPECT_EQ(f.out.str().find("LATE_CARD"), std::string::npos);
}

TEST(FlowDriver, MissingCardFileStopsWithoutCreatingIt) {
  Fixture f("");
  // The fixture has already written an empty card file, which must go before the case of a missing
  // one can be tested.
  fs::remove(f.m.run.card_file);
  std::vector<std::string> log;
  EXPECT_THROW(flow_init(f.m, recording_steps(log)), RunStop);
  EXPECT_FALSE(fs::exists(f.m.run.card_file));
}

TEST(FlowDriver, TimeLoopStepCounts) {
  struct Case {
    double dt, duration;
    int steps;
  };
  // Adding the double 0.1 a hundred times gives slightly less than 10, so a bare "time < duration"
  // test would take a 101st step. With 7 s steps over 20 s the last step is not shortened: the
  // third one ends at 21 s. A zero duration takes no step.
  for (const Case c : {Case{60.0, 3600.0, 60}, Case{0.1, 10.0, 100}, Case{60.0, 0.0, 0}, Case{7.0, 20.0, 3}}) {
    SCOPED_TRACE(c.dt);
    Fixture f("END_PARAMETERS\n");
    set_clock(f.m, c.dt, c.duration);
    int calls = 0;
    // Operations left empty are skipped, so a test needs to fill in only those it observes.
    FlowSteps s;
    s.hydro_step = [&calls](Model&) { ++calls; };
    flow_run(f.m, s);
    EXPECT_EQ(calls, c.steps);
    EXPECT_EQ(f.m.hydro.time.ntime, c.steps);
    if (c.dt == 60.0 && c.duration == 3600.0) {
      // Multiples of 60 are exact in double precision, so the end time can be compared without a
      // tolerance.
      EXPECT_EQ(f.m.hydro.time.time_d, 3600.0);
    }
  }
}

TEST(FlowDriver, ProgressReportsAtStepElevenAndEveryInterval) {
  Fixture f("END_PARAMETERS\n");
  set_clock(f.m, 60.0, 3600.0);
  flow_run(f.m, FlowSteps{});
  const std::string text = f.out.str();
  std::size_t pos = 0;
  int count = 0;
  while ((pos = text.find("Elapsed Simulation Time:  ", pos)) != std::string::npos) {
    ++count;
    // Moves past the start of this match; otherwise find would return the same position for ever.
    ++pos;
  }
  EXPECT_EQ(count, 4);  // steps 11, 20, 40, 60
  // The report shows the time reached at the end of the previous step: 10 min at step 11.
  EXPECT_NE(text.find("Elapsed Simulation Time:  10 min"), std::string::npos) << text;
  EXPECT_NE(text.find("Computational Speed:      "), std::string::npos);
  EXPECT_NE(text.find("Remaining Clock Time:     "), std::string::npos);
  EXPECT_NE(text.find("  START OF SIMULATION"), std::string::npos) << text;
  EXPECT_NE(text.find("  END OF SIMULATION"), std::string::npos);
}

TEST(FlowDriver, StepControlHalvesAndRestoresOnTheLongerGrid) {
  Fixture f("END_PARAMETERS\n");
  set_clock(f.m, 60.0, 600.0);
  // Scripted solves: the first step asks for a smaller step, the rest converge well.
  FlowSteps s;
  std::vector<double> dts;
  s.hydro_step = [&dts](Model& m) {
    dts.push_back(m.hydro.time.dt);
    // ntime is already 1 during the first solve. The request shortens the following step; the
    // solve that made it is not repeated. The steps therefore end at 60, 90, 120 and 180 s: at 90
    // s a step of 60 would end at 150, off the 60 s grid, while at 120 s it ends at 180.
    m.solver.solve_status = m.hydro.time.ntime == 1 ? SolveStatus::reduce_step : SolveStatus::go_on;
    m.hydro.iter.pres_res_norm = 0.0f;
  };
  flow_run(f.m, s);
  // 60 | 30 30 (restore refused at k = 1) | 60 ...
  ASSERT_GE(dts.size(), 5u);
  EXPECT_EQ(dts[0], 60.0);
  EXPECT_EQ(dts[1], 30.0);
  EXPECT_EQ(dts[2], 30.0);
  EXPECT_EQ(dts[3], 60.0);
  EXPECT_EQ(dts[4], 60.0);
  EXPECT_NE(f.out.str().find("\n Time Step Reduced\n"), std::string::npos);
}

TEST(FlowDriver, StepControlHalvesNoFurtherThanOneSixteenth) {
  Fixture f("END_PARAMETERS\n");
  set_clock(f.m, 64.0, 640.0);
  FlowSteps s;
  std::vector<double> dts;
  s.hydro_step = [&dts](Model& m) {
    dts.push_back(m.hydro.time.dt);
    m.solver.solve_status = SolveStatus::reduce_step;
    m.hydro.iter.pres_res_norm = 1.0f;  // never good enough to lengthen the step
  };
  // Replaces the duration from set_clock by the sum of the expected steps, 144 s. Time advances by
  // each step although its solve asked for a reduction, so the run ends after exactly ten steps:
  // four halvings take 64 to 4, and the remaining steps stay there.
  f.m.hydro.time.duration_s = 64.0f + 32 + 16 + 8 + 4 + 4 * 5;
  flow_run(f.m, s);
  const std::vector<double> expected = {64, 32, 16, 8, 4, 4, 4, 4, 4, 4};
  EXPECT_EQ(dts, expected);
}

TEST(FlowDriver, RestoreOnlyOnTheGridOfTheLongerStep) {
  // Calls the step control directly, without the time loop, to start from a state in the middle of
  // a reduction: level 1 is one halving of the 60 s base step, and the residual of zero leaves the
  // time grid as the only obstacle to restoring it.
  Model m;
  std::ostringstream out;
  m.diag.con.out = &out;
  set_clock(m, 60.0, 1e6);
  HydroTime& t = m.hydro.time;
  t.timestep_d = 30.0;
  t.dt = 30.0f;
  t.dt_reduction_level = 1;
  t.dt_reduction_count = 2;
  t.ntime = 1;
  m.hydro.iter.pres_res_norm = 0.0f;
  t.time_d = 90.0;  // 90 + 60 is not a multiple of 60: refused
  flow_progress_report(m);
  EXPECT_EQ(t.timestep_d, 30.0);
  EXPECT_EQ(t.dt_reduction_level, 1);
  // A refused restore counts one more step at the short length, and the time advances by that
  // length, from 90 to 120 s.
  EXPECT_EQ(t.dt_reduction_count, 3);
  EXPECT_EQ(t.time_d, 120.0);
  flow_progress_report(m);  // at 120 s the candidate lies on the grid
  // 120 + 60 = 180 is a multiple of 60, so the base step returns. The count restarts at 1 because
  // it includes the step now begun, and the time moves on by the restored 60 s.
  EXPECT_EQ(t.timestep_d, 60.0);
  EXPECT_EQ(t.dt_reduction_level, 0);
  EXPECT_EQ(t.dt_reduction_count, 1);
  EXPECT_EQ(t.time_d, 180.0);
}

TEST(FlowDriver, TimeLevelsUnderTheThreeLevelScheme) {
  Fixture f("END_PARAMETERS\n");
  set_clock(f.m, 60.0, 300.0);
  // A positive weight selects the three-level scheme. The first step still uses two levels, since
  // a cold start has no older level to draw on.
  f.m.hydro.set.implicit_weight = 0.5f;
  FlowSteps s;
  std::vector<TimeLevels> levels;
  s.hydro_step = [&levels](Model& m) { levels.push_back(m.hydro.time.time_levels); };
  flow_run(f.m, s);
  constexpr TimeLevels two = TimeLevels::two, three = TimeLevels::three;
  EXPECT_EQ(levels, (std::vector<TimeLevels>{two, three, three, three, three}));

  Fixture g("END_PARAMETERS\n");
  set_clock(g.m, 60.0, 300.0);
  // The recorder in s refers to this same vector, so the levels of the first run must be removed
  // before the second.
  levels.clear();
  flow_run(g.m, s);  // implicit_weight -1: always one level
  EXPECT_EQ(levels, (std::vector<TimeLevels>{two, two, two, two, two}));
}

TEST(FlowDriver, StoreLevelsShiftsEachLevelBackByOne) {
  Model m;
  m.grid.ncells_total = 2;
  m.hydro.set.implicit_weight = 0.5f;
  FlowState& f = m.hydro.flow;
  // The shift works on these arrays over all cells, so they must be allocated beforehand. Cells
  // are numbered from 1, so index 2 is the last of the two.
  for (auto* a : {&f.u, &f.v, &f.p, &f.h, &f.u1, &f.v1, &f.p1, &f.h1, &f.u2, &f.v2, &f.p2, &f.h2, &f.pp,
                  &f.dppx, &f.dppy})
    a->assign(2, 0.0f);
  f.iwet.assign(2, 1);
  f.iwet1.assign(2, 0);
  f.flux.assign(2, 4, 0.0f);
  f.flux1.assign(2, 4, 0.0f);
  // Three different values reveal a wrong copying order: if u went to u1 before u1 went to u2, u2
  // would end as 3 instead of 2.
  f.u[1] = 3.0f;
  f.u1[1] = 2.0f;
  f.u2[1] = 1.0f;
  f.pp[2] = 5.0f;
  f.flux(2, 3) = 7.0f;
  m.hydro.time.dt = 12.0f;
  flow_store_levels(m);
  EXPECT_EQ(f.u2[1], 2.0f);
  EXPECT_EQ(f.u1[1], 3.0f);
  EXPECT_EQ(f.u[1], 3.0f);
  // The pressure correction is not shifted but reset to zero for the next step.
  EXPECT_EQ(f.pp[2], 0.0f);
  EXPECT_EQ(f.flux1(2, 3), 7.0f);
  EXPECT_EQ(f.iwet1[2], 1);
  // The step length is handed down along with the levels, so the next step knows the spacing to
  // the previous one even after a change of step.
  EXPECT_EQ(m.hydro.time.timestep_prev, 12.0f);
}

TEST(FlowDriver, StoreLevelsShiftsTheSedimentLevels) {
  struct Case {
    const char* name;
    bool singlesize;
    BtkMethod btk_method;
    real implicit_weight;
  };
  // The cases switch off one part of the shift at a time. A constant factor leaves btk1 and btk2
  // untouched, a single size leaves pbk1 and db1 untouched, and two levels leave Ctk2 and btk2
  // untouched. Ctk1 and zb1 are shifted in all three.
  for (const Case c : {Case{"several sizes, three levels", false, BtkMethod::exponential, 0.5f},
                       Case{"single size, constant factor", true, BtkMethod::constant, 0.5f},
                       Case{"two levels", false, BtkMethod::rouse, -1.0f}}) {
    SCOPED_TRACE(c.name);
    Model m;
    const int n = 2, nsed = 2, nlay = 3;
    m.grid.ncells_total = n;
    m.hydro.set.implicit_weight = c.implicit_weight;
    FlowState& f = m.hydro.flow;
    for (auto* a : {&f.u, &f.v, &f.p, &f.h, &f.u1, &f.v1, &f.p1, &f.h1, &f.u2, &f.v2, &f.p2, &f.h2, &f.pp,
                    &f.dppx, &f.dppy})
      a->assign(n, 0.0f);
    f.iwet.assign(n, 1);
    f.iwet1.assign(n, 1);
    SedRecord& sd = m.sed;
    sd.sedtrans = true;
    sd.singlesize = c.singlesize;
    sd.btk_method = c.btk_method;
    sd.nsed = nsed;
    m.grid.zb.assign(n, -4.0f);
    sd.zb1.assign(n, -5.0f);
    // Newest level 3, previous 2, two back 1: after the shift 3, 3, 2 (three levels).
    for (auto* a : {&sd.Ctk, &sd.btk}) a->assign(n, nsed, 3.0f);
    for (auto* a : {&sd.Ctk1, &sd.btk1}) a->assign(n, nsed, 2.0f);
    for (auto* a : {&sd.Ctk2, &sd.btk2}) a->assign(n, nsed, 1.0f);
    sd.pbk.assign(n, nsed, nlay, 0.25f);
    // Differs from the other layers and cells, to show that pbk1, which has no layer index,
    // receives layer 1 of the right cell and size.
    sd.pbk(2, 2, 1) = 0.75f;
    sd.pbk1.assign(n, nsed, 0.0f);
    sd.db.assign(n, nlay, 0.5f);
    sd.db1.assign(n, nlay, 0.1f);
    flow_store_levels(m);
    // The scheme has three levels only when the weight exceeds this small threshold; the default
    // of -1 means two.
    const bool three = c.implicit_weight > 1e-4f;
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(sd.zb1[i], -4.0f);
      for (int ks = 1; ks <= nsed; ++ks) {
        EXPECT_EQ(sd.Ctk1(i, ks), 3.0f);
        EXPECT_EQ(sd.Ctk2(i, ks), three ? 2.0f : 1.0f);
        EXPECT_EQ(sd.btk1(i, ks), c.btk_method != BtkMethod::constant ? 3.0f : 2.0f);
        EXPECT_EQ(sd.btk2(i, ks), c.btk_method != BtkMethod::constant && three ? 2.0f : 1.0f);
        const real pbk_expected = c.singlesize ? 0.0f : (i == 2 && ks == 2 ? 0.75f : 0.25f);
        EXPECT_EQ(sd.pbk1(i, ks), pbk_expected);
      }
      // Unlike the fractions, the layer thicknesses are kept for all the layers.
      for (int l = 1; l <= nlay; ++l) EXPECT_EQ(sd.db1(i, l), c.singlesize ? 0.1f : 0.5f);
    }
  }
}

TEST(FlowDriver, StepCallsInTheirOrderAndTheInitialOutput) {
  struct Case {
    const char* name;
    double duration;
    real last_output_time;  // hours: -1 on a cold start
    bool switches;          // steering, sediment, salinity, hot-start output, save points
    std::vector<std::string> expected;
  };
  const std::vector<std::string> step_all = {"steer_step", "hydro_step", "sed_step", "sal_solve",
                                             "hotstart_write", "out_write", "stat_update"};
  // Flattens the parts into one list, so that a full step can be repeated without writing out its
  // calls again.
  auto join = [](std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> r;
    for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
  };
  const std::vector<Case> cases = {
      {"cold start, two steps, everything on", 120.0, -1.0f, true,
       join({{"out_write", "stat_update"}, step_all, step_all, {"savept_close", "hydro_dealloc"}})},
      {"cold start, switches off", 120.0, -1.0f, false,
       {"out_write", "stat_update", "hydro_step", "out_write", "stat_update", "hydro_step", "out_write",
        "stat_update", "hydro_dealloc"}},
      // A hot start whose start time equals the last output writes no initial output.
      {"hot start at the last output time", 60.0, 0.0f, false,
       {"hydro_step", "out_write", "stat_update", "hydro_dealloc"}},
      // Output only once the time has passed the last output of the continued run.
      {"hot start before the last output", 120.0, 1.5f / 60.0f, false,
       {"hydro_step", "hydro_step", "out_write", "stat_update", "hydro_dealloc"}},
      // No step at all: the initial output, the closing and the end still happen.
      {"duration at the start time", 0.0, -1.0f, true,
       {"out_write", "stat_update", "savept_close", "hydro_dealloc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f("END_PARAMETERS\n");
    set_clock(f.m, 60.0, c.duration);
    f.m.out.last_output_time = c.last_output_time;
    f.m.steer.steer_on = c.switches;
    f.m.sed.sedtrans = c.switches;
    f.m.sal.calc_salinity = c.switches;
    f.m.out.hotstart_out = c.switches;
    f.m.out.savept_on = c.switches;
    std::vector<std::string> log;
    bool end_before_close = false;
    auto rec = [&log](const char* name) { return [&log, name](Model&) { log.emplace_back(name); }; };
    FlowSteps s;
    s.steer_step = rec("steer_step");
    s.hydro_step = rec("hydro_step");
    s.sed_step = rec("sed_step");
    s.sal_solve = rec("sal_solve");
    s.hotstart_write = rec("hotstart_write");
    s.out_write = rec("out_write");
    s.stat_update = rec("stat_update");
    // Save points must be closed before the end banner is printed. The flag records whether the
    // banner was already there; it stays false if this is never called, and the comparison of the
    // log covers that case.
    s.savept_close = [&](Model&) {
      log.emplace_back("savept_close");
      end_before_close = f.out.str().find("END OF SIMULATION") != std::string::npos;
    };
    // Memory is released after the end banner, whatever the switches, and also when no step was
    // taken.
    s.hydro_dealloc = [&](Model&) {
      log.emplace_back("hydro_dealloc");
      EXPECT_NE(f.out.str().find("END OF SIMULATION"), std::string::npos);
    };
    flow_run(f.m, s);
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(end_before_close);
  }
}
