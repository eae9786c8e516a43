// The flow statistics of a whole run: a seiche in a closed basin, its statistics file read
// back against the water levels written every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "run/entry.h"
#include "run/flow_driver.h"
#include "test_files.h"
#include "tri_mesh.h"
#include "xmdf/xf_extra.h"
#include "cart_grid_text.h"
#include "console_model.h"

#include <hdf5.h>

using namespace qel;
using namespace qel::testing;

namespace {

// The grid has 40 by 4 cells, 160 in all, and every dataset read back here is sized to that. The
// 250.0 passed for the grid text times 40 gives kLength, so kNx, that spacing and kLength must
// change together.
constexpr int kNx = 40, kNy = 4;
constexpr float kLength = 10000.0f, kAmp = 0.1f;

std::string basin_grid() { return testsupport::cart_grid_text(kNx, kNy, 250.0, 10.0); }

// Duration, initial condition and the end card are left out, so each test appends its own. The
// step is 60 s and the output list runs from 0 to 180 min by 1 min, so every step is written and
// the statistics can be recomputed from the output.
const char* const kSeicheCards =
    "QEL_VERSION 4.10\n"
    "GRID_FILE seiche.cart\n"
    "HYDRO_TIMESTEP 60\n"
    "ADVECTION_SCHEME NONE\n"
    "BOTTOM_FRICTION_COEF_CONSTANT 0.0\n"
    "TURBULENCE_MODEL CONSTANT\n"
    "TIME_LIST_1 1 0 180 1 min\n"
    "WSE_OUT_TIMES_LIST 1\n"
    "VEL_OUT_TIMES_LIST 1\n";

// Runs the program on the card text (seiche.qlcards in the working folder); the console.
std::string run(const std::string& cards) {
  // The card file keeps one name, so a second call in the same folder replaces the cards and goes
  // on with the same seiche_ output files. The restart tests depend on this.
  write_file("seiche.qlcards", cards + "END_PARAMETERS\n");
  testsupport::ConsoleModel run;
  // EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed
  // run the caller still gets the console text.
  EXPECT_EQ(run.run_program({(fs::current_path() / "seiche.qlcards").string()}), 0) << run.out.str();
  return run.out.str();
}

// The first-mode level 0.1 m cos(pi x / L) written as the initial condition at 0 h.
void write_initial_levels() {
  write_file("seiche.cart", basin_grid());
  // This second card file, with a run length of zero, serves only to set up a model that knows the
  // grid. Its own project name keeps it apart from the files of the real run.
  write_file("ic_grid.qlcards", std::string(kSeicheCards) + "DURATION_RUN 0 hrs\nEND_PARAMETERS\n");
  Model m;
  std::ostringstream out;
  std::istringstream in;
  // Both console streams are strings held here, so the set-up prints nothing to the test log and a
  // read from the input meets its end at once instead of waiting.
  m.diag.con.out = &out;
  m.diag.con.in = &in;
  m.run.card_file = (fs::current_path() / "ic_grid.qlcards").string();
  m.run.flow_path = fs::current_path().string() + "/";
  m.run.project_name = "ic_grid";
  // The grid sizes and cell coordinates used below are filled by this call, so it has to come
  // before them.
  flow_init(m, flow_steps_default());
  const int n = m.grid.ncells_total;
  // The field covers ncells_total cells but the loop fills only 1 to ncells; the rest stay at 0.
  // At x = 0 the level is +0.1 m, at x = 5000 it is 0 and at x = 10000 it is -0.1 m.
  CellField<real> eta(n, 0.0f);
  for (int i = 1; i <= m.grid.ncells; ++i) eta[i] = kAmp * std::cos(3.14159265f * m.grid.x[i] / kLength);
  m.hydro.flow.iwet.fill(1);
  write_xmdf_scalar_step(m, "ic.h5", "Datasets/", "Water_Elevation", eta, "m", 0.0f, DryCells::keep);
}

using qel::testsupport::times_of;

// Step k counts from 1, so its time is element k - 1 of times_of. If the dataset can't be opened,
// the test is marked as failed and a full-sized vector still comes back, so callers may index all
// 160 cells. The filler 12345 is far from any level in this basin and shows up in the comparisons.
std::vector<float> step_of(const std::string& file, const std::string& path, int k) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(kNx * kNy, 12345.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) {
    ADD_FAILURE() << "no dataset " << path;
    return v;
  }
  xf_read_scalar_step_float(gid, k, kNx * kNy, v, st);
  xf_close_group(gid, st);
  return v;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  // The search resumes one character after each hit, so overlapping matches would count
  // separately.
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(StatisticsRun, SeicheHourlyFlowStatistics) {
  ScopedTempDir tmp;
  write_initial_levels();
  const std::string console =
      run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 3 hrs\n"
                                      "FLOW_STATISTICS 0 1 1\n");
  ASSERT_TRUE(fs::exists("seiche_stat.h5"));
  EXPECT_NE(console.find("\nFlow Statistics:    ON\n"), std::string::npos);
  // One message is expected for each record, at 0, 1, 2 and 3 h.
  EXPECT_EQ(count_of(console, "\n\nWriting Flow Statistics at: "), 4);
  EXPECT_NE(console.find("\n\nWriting Flow Statistics at:     1.0 hrs\n\n"), std::string::npos) << console;

  const std::vector<double> st = times_of("seiche_stat.h5", "Simulation/Water_Elevation_Max");
  ASSERT_EQ(st.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(st[static_cast<std::size_t>(k)], k, 1e-6);

  // 33 datasets on this Cartesian grid.
  {
    // The guard is confined to this block so that the file is released before step_of opens it
    // again.
    XfFileGuard fg;
    xid s = 0;
    ASSERT_GE(xf_open_file("seiche_stat.h5", true, fg.id, s), 0);
    int ns = 0, nv = 0, w = 0;
    xf_count_scalar_datasets(fg.id, ns, w, s);
    xf_count_vector_datasets(fg.id, nv, w, s);
    EXPECT_EQ(ns + nv, 33);
  }

  // The first hour against the levels written at 60 s ... 3600 s.
  const std::vector<double> wt = times_of("seiche_wse.h5", "Simulation/Water_Elevation");
  // Minutes 0 to 180, both ends included, make 181 steps.
  ASSERT_EQ(wt.size(), 181u);
  const int nc = kNx * kNy;
  // The starting extremes lie beyond any level, so the first step examined replaces both. The
  // strict comparisons below keep the earliest time when a level is reached twice.
  std::vector<float> mx(nc, -1e30f), mn(nc, 1e30f), tmx(nc, 0.0f), tmn(nc, 0.0f);
  std::vector<double> sum(nc, 0.0);
  // Step k lies at k - 1 minutes, so 2 to 61 are the 60 steps from 60 s to 3600 s. The initial
  // level, step 1, does not belong to the first hour.
  for (int k = 2; k <= 61; ++k) {
    const std::vector<float> e = step_of("seiche_wse.h5", "Simulation/Water_Elevation", k);
    for (int i = 0; i < nc; ++i) {
      if (e[i] > mx[i]) {
        mx[i] = e[i];
        // The time is narrowed to float because it is compared for exact equality with a value
        // read back as float.
        tmx[i] = static_cast<float>(wt[static_cast<std::size_t>(k - 1)]);
      }
      if (e[i] < mn[i]) {
        mn[i] = e[i];
        tmn[i] = static_cast<float>(wt[static_cast<std::size_t>(k - 1)]);
      }
      sum[i] += e[i];
    }
  }
  // Record 1 is the one at 0 h; record 2, at 1 h, closes the first full period.
  const std::vector<float> smx = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Max", 2);
  const std::vector<float> smn = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Min", 2);
  const std::vector<float> stmx = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Max_Time", 2);
  const std::vector<float> stmn = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Min_Time", 2);
  const std::vector<float> avg = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Avg", 2);
  const std::vector<float> hp = step_of("seiche_stat.h5", "Simulation/Hydroperiod", 2);
  const std::vector<float> sm = step_of("seiche_stat.h5", "Simulation/Grid_Qual_Smoothness", 2);
  int bad = 0;
  for (int i = 0; i < nc; ++i) {
    SCOPED_TRACE(i + 1);
    // The extremes and their times must match bit for bit. Mismatching cells are counted and
    // checked once after the loop; a NaN also counts, since it differs from everything.
    bad += smx[i] != mx[i] || smn[i] != mn[i] || stmx[i] != tmx[i] || stmn[i] != tmn[i];
    EXPECT_NEAR(avg[i], sum[i] / 60.0, 1e-6 * kAmp);
    EXPECT_EQ(hp[i], 1.0f);
    EXPECT_EQ(sm[i], 0.0f);
  }
  EXPECT_EQ(bad, 0);
  // The basin does swing: the end cell goes from +0.1 m to below -0.05 m within the hour.
  EXPECT_GT(smx[0] - smn[0], 0.15f);
}

TEST(StatisticsRun, PolygonGridWritesNoGridQualityCourantOrFroude) {
  ScopedTempDir tmp;
  write_file("tri.2dm", testsupport::tri_block_2dm(4, 10.0, 2.0));
  // 0.05 h is 180 s, three steps of 60 s, and equals the statistics interval, so the run gives one
  // record at the start and one at its end.
  write_file("tri.qlcards", "GRID_FILE tri.2dm\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.05 hrs\n"
                            "FLOW_STATISTICS 0 0.05 1\nEND_PARAMETERS\n");
  testsupport::ConsoleModel run;
  ASSERT_EQ(run.run_program({"tri.qlcards"}), 0) << run.out.str();
  XfFileGuard fg;
  xid s = 0;
  ASSERT_GE(xf_open_file("tri_stat.h5", true, fg.id, s), 0);
  std::vector<std::string> names;
  // Scalar and vector datasets are listed by separate calls, so the loop runs once for each kind
  // and gathers both into one list.
  for (bool vec : {false, true}) {
    int count = 0, width = 0;
    (vec ? xf_count_vector_datasets : xf_count_scalar_datasets)(fg.id, count, width, s);
    std::vector<std::string> paths;
    if (count > 0) (vec ? xf_vector_dataset_paths : xf_scalar_dataset_paths)(fg.id, count, width, paths, s);
    names.insert(names.end(), paths.begin(), paths.end());
  }
  EXPECT_EQ(names.size(), 24u);
  for (const std::string& p : names) {
    SCOPED_TRACE(p);
    for (const char* absent : {"Grid_Qual", "Courant", "Froude"}) EXPECT_EQ(p.find(absent), std::string::npos);
  }
  // The comparison is exact, so the second time is written 0.05f: widened to double it is slightly
  // more than 0.05, and a double literal would not match.
  EXPECT_EQ(times_of("tri_stat.h5", "Simulation/Water_Elevation_Max"), (std::vector<double>{0.0, 0.05f}));
}

}  // namespace

namespace {

// x components of step k of a vector dataset.
std::vector<float> x_of(const std::string& file, const std::string& path, int k) {
  XfFileGuard fg;
  xid st = 0, gid = -1;
  std::vector<float> v(2 * kNx * kNy, 12345.0f);
  if (xf_open_file(file, true, fg.id, st) < 0 || xf_open_group(fg.id, path, gid, st) < 0) {
    ADD_FAILURE() << "no dataset " << path;
    return v;
  }
  xf_read_vector_step_float(gid, k, kNx * kNy, 2, v, st);
  xf_close_group(gid, st);
  std::vector<float> x(kNx * kNy);
  // The components are stored in pairs, x before y, so cell i has its x value at 2 * i.
  for (int i = 0; i < kNx * kNy; ++i) x[static_cast<std::size_t>(i)] = v[static_cast<std::size_t>(2 * i)];
  return x;
}

// Both runs of a restart pair use the same statistics cards; a changed window would make the
// continued run start its statistics afresh, as the last test shows.
const char* const kStatCards = "GLOBAL_STATISTICS 0 24 1\nFLOW_STATISTICS 0 1 1\n";

// A hot-start file of an earlier version holds no statistics: the continued run loads the last
// period of the statistics file and joins it to the steps after the restart.
TEST(StatisticsRun, RestartFromAFileWithoutStatisticsJoinsTheStoredPeriod) {
  // Run C: the continuous seiche to 3 h.
  std::vector<std::vector<float>> c3;
  {
    // The reference run has a folder of its own, and its records are read into memory before that
    // folder goes out of scope. Record 4 is the one at 3 h.
    ScopedTempDir tmp;
    write_initial_levels();
    run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 3 hrs\n" + kStatCards);
    for (const char* name : {"Water_Elevation_Max", "Water_Elevation_Min", "Water_Elevation_Avg"})
      c3.push_back(step_of("seiche_stat.h5", std::string("Simulation/") + name, 4));
  }
  ScopedTempDir tmp;
  write_initial_levels();
  // Run A stops at 1.5 h with a hot-start file; run B goes on from it to 3 h in A's folder.
  run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 1.5 hrs\n"
                                  "HOT_START_TIME 1.5\n" + kStatCards);
  ASSERT_TRUE(fs::exists("Hot_Start.h5"));
  {
    // Removing the Statistics group makes the file look like one written without statistics. It
    // must be closed before the next run opens it.
    const hid_t f = H5Fopen("Hot_Start.h5", H5F_ACC_RDWR, H5P_DEFAULT);
    ASSERT_GE(f, 0);
    EXPECT_GE(H5Ldelete(f, "Statistics", H5P_DEFAULT), 0);
    H5Fclose(f);
  }
  // The stored hour is read before the second run, which goes on with the same statistics file.
  const std::vector<float> max1 = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Max", 2);
  const std::vector<float> avg1 = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Avg", 2);
  const std::vector<float> res1 = x_of("seiche_stat.h5", "Simulation/Current_Residual", 2);
  const std::string console_b =
      run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE Hot_Start.h5 Datasets/\nDURATION_RUN 3 hrs\n" +
          kStatCards);
  const std::vector<double> st = times_of("seiche_stat.h5", "Simulation/Water_Elevation_Max");
  ASSERT_EQ(st.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(st[static_cast<std::size_t>(k)], k, 1e-6);

  // B's outputs from 1.5 h (exclusive) to 2 h: 30 steps.
  const std::vector<double> wt = times_of("seiche_wse.h5", "Simulation/Water_Elevation");
  const int nc = kNx * kNy;
  // The expected maximum starts from that of the stored hour, while the expected minimum is taken
  // from the steps after the restart alone.
  std::vector<float> mx(max1), mn(nc, 1e30f);
  std::vector<double> sum(nc, 0.0), usum(nc, 0.0);
  int nb = 0;
  for (std::size_t k = 1; k <= wt.size(); ++k) {
    // Steps are picked by time, not by number, so it does not matter at which time the output file
    // begins. The slack of 1e-6 h absorbs rounding: 1.5 h stays out and 2 h comes in, leaving
    // minutes 91 to 120.
    if (!(wt[k - 1] > 1.5 + 1e-6 && wt[k - 1] < 2.0 + 1e-6)) continue;
    ++nb;
    const std::vector<float> e = step_of("seiche_wse.h5", "Simulation/Water_Elevation", static_cast<int>(k));
    const std::vector<float> u = x_of("seiche_vel.h5", "Simulation/Current_Velocity", static_cast<int>(k));
    for (int i = 0; i < nc; ++i) {
      mx[i] = std::max(mx[i], e[i]);
      mn[i] = std::min(mn[i], e[i]);
      sum[i] += e[i];
      usum[i] += u[i];
    }
  }
  // The divisor 90 below rests on this count: 60 steps of the stored hour plus 30 after the
  // restart.
  ASSERT_EQ(nb, 30);
  const std::vector<float> smx = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Max", 3);
  const std::vector<float> smn = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Min", 3);
  const std::vector<float> avg = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Avg", 3);
  const std::vector<float> hp = step_of("seiche_stat.h5", "Simulation/Hydroperiod", 3);
  const std::vector<float> res = x_of("seiche_stat.h5", "Simulation/Current_Residual", 3);
  int bad = 0;
  for (int i = 0; i < nc; ++i) {
    SCOPED_TRACE(i + 1);
    bad += smx[i] != mx[i] || smn[i] != mn[i];
    // The stored mean is weighted by its 60 steps. With a stored mean of 0.03 and 30 later levels
    // of 0.06 this gives (1.8 + 1.8) / 90 = 0.04. The steps between 1 h and 1.5 h are in neither
    // part.
    EXPECT_NEAR(avg[i], (60.0 * avg1[i] + sum[i]) / 90.0, 1e-6 * kAmp);
    EXPECT_NEAR(res[i], (60.0 * res1[i] + usum[i]) / 90.0, 1e-6 * kAmp);
    EXPECT_NEAR(hp[i], 1.0f, 1e-6f);
  }
  EXPECT_EQ(bad, 0);

  // The next period is that of a continuous run, within the flow tolerance of a restart.
  int far = 0;
  for (std::size_t q = 0; q < c3.size(); ++q) {
    // The order must be that of the list used to fill c3, because q indexes both.
    const char* names[] = {"Water_Elevation_Max", "Water_Elevation_Min", "Water_Elevation_Avg"};
    const std::vector<float> b3 = step_of("seiche_stat.h5", std::string("Simulation/") + names[q], 4);
    for (int i = 0; i < nc; ++i) far += std::fabs(b3[i] - c3[q][i]) > 1e-3f * kAmp;
  }
  EXPECT_EQ(far, 0);
  // No warning from the restart (the seiche cards' own advection warning aside).
  std::string rest = console_b;
  // Only the seven letters of WARNING are cut from each known message. That stops the same message
  // from being found again, so the loop ends, and any WARNING still left has another cause.
  for (std::size_t p = rest.find("WARNING: Turning off advection"); p != std::string::npos;
       p = rest.find("WARNING: Turning off advection"))
    rest.erase(p, 7);
  EXPECT_EQ(rest.find("WARNING"), std::string::npos) << console_b;
}

// The hot-start file carries what the period has gathered: stopped inside a period and
// continued in the same folder, the run writes the statistics of the run made in one piece.
TEST(StatisticsRun, RestartFromAFileWithStatisticsContinuesThePeriod) {
  const char* const names[] = {"Water_Elevation_Max", "Water_Elevation_Min", "Water_Elevation_Avg",
                               "Water_Elevation_Max_Time", "Current_Velocity_Max_Mag"};
  // Indexed by dataset in the order of names, then by record from 0, then by cell.
  std::vector<std::vector<std::vector<float>>> cont;
  {
    ScopedTempDir tmp;
    write_initial_levels();
    run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 3 hrs\n" + kStatCards);
    for (const char* name : names) {
      cont.emplace_back();
      for (int k = 1; k <= 4; ++k) cont.back().push_back(step_of("seiche_stat.h5", std::string("Simulation/") + name, k));
    }
  }
  ScopedTempDir tmp;
  write_initial_levels();
  // The stop at 1.5 h falls halfway through the period from 1 h to 2 h, so the hot-start file has
  // to carry 30 steps of unfinished statistics.
  run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 1.5 hrs\n"
                                  "HOT_START_TIME 1.5\n" + kStatCards);
  const std::string console =
      run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE Hot_Start.h5 Datasets/\nDURATION_RUN 3 hrs\n" +
          kStatCards);
  EXPECT_EQ(console.find("statistics file"), std::string::npos) << console;
  const std::vector<double> st = times_of("seiche_stat.h5", "Simulation/Water_Elevation_Max");
  ASSERT_EQ(st.size(), 4u);
  const int nc = kNx * kNy;
  for (std::size_t q = 0; q < std::size(names); ++q) {
    SCOPED_TRACE(names[q]);
    // Both figures are taken over all four records and all cells of one dataset, so the limit is
    // relative to its largest value: 1e-7 for a dataset reaching 0.1. If the reference were zero
    // throughout, only an exact match would pass.
    double largest = 0.0, diff = 0.0;
    for (int k = 1; k <= 4; ++k) {
      const std::vector<float> b = step_of("seiche_stat.h5", std::string("Simulation/") + names[q], k);
      const std::vector<float>& a = cont[q][static_cast<std::size_t>(k - 1)];
      for (int i = 0; i < nc; ++i) {
        largest = std::max(largest, std::fabs(static_cast<double>(a[i])));
        diff = std::max(diff, std::fabs(static_cast<double>(a[i]) - b[i]));
      }
    }
    std::cout << names[q] << ": largest difference " << diff << " of " << largest << "\n";
    EXPECT_LE(diff, 1e-6 * largest);
  }
}

}  // namespace

namespace {

// A continued run whose statistics window is not the stored one says so and starts the kind
// afresh at the restart.
TEST(StatisticsRun, RestartWithAnotherWindowStartsAfresh) {
  ScopedTempDir tmp;
  write_initial_levels();
  run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE ic.h5 Datasets/\nDURATION_RUN 1.5 hrs\n"
                                  "HOT_START_TIME 1.5\nFLOW_STATISTICS 0 1 1\n");
  // The window changes from 0 1 1 to 0 2 1 in the same folder, which is what must keep the stored
  // sums from being continued.
  const std::string console =
      run(std::string(kSeicheCards) + "INITIAL_CONDITION_FILE Hot_Start.h5 Datasets/\nDURATION_RUN 2 hrs\n"
                                      "FLOW_STATISTICS 0 2 1\n");
  EXPECT_NE(console.find("Flow statistics of the hot-start file not continued:"), std::string::npos) << console;
  EXPECT_EQ(console.find("statistics file"), std::string::npos) << console;
  const std::vector<double> st = times_of("seiche_stat.h5", "Simulation/Water_Elevation_Max");
  // The records at 0 and 1 h come from the first run and must survive; the continued run adds only
  // the one at 2 h.
  ASSERT_EQ(st, (std::vector<double>{0.0, 1.0, 2.0}));
  // The record at 2 h holds the 30 steps after the restart alone.
  const std::vector<double> wt = times_of("seiche_wse.h5", "Simulation/Water_Elevation");
  const int nc = kNx * kNy;
  // Unlike in the joined case, nothing from the earlier record enters the expected maximum or sum.
  std::vector<float> mx(nc, -1e30f);
  std::vector<double> sum(nc, 0.0);
  int nb = 0;
  for (std::size_t k = 1; k <= wt.size(); ++k) {
    // No upper bound is needed because the run ends at 2 h.
    if (!(wt[k - 1] > 1.5 + 1e-6)) continue;
    ++nb;
    const std::vector<float> e = step_of("seiche_wse.h5", "Simulation/Water_Elevation", static_cast<int>(k));
    for (int i = 0; i < nc; ++i) {
      mx[i] = std::max(mx[i], e[i]);
      sum[i] += e[i];
    }
  }
  ASSERT_EQ(nb, 30);
  const std::vector<float> smx = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Max", 3);
  const std::vector<float> avg = step_of("seiche_stat.h5", "Simulation/Water_Elevation_Avg", 3);
  for (int i = 0; i < nc; ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(smx[i], mx[i]);
    EXPECT_NEAR(avg[i], sum[i] / 30.0, 1e-6 * kAmp);
  }
}

}  // namespace
