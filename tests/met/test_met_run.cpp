// Wind and pressure forcing through the whole program: a forced run to its end, the
// coefficient file it leaves for the next run, and a bad input that stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dataset_times.h"
#include "records/model.h"
#include "run/entry.h"
#include "test_files.h"
#include "console_model.h"

namespace qel {
namespace {

using testing::ScopedTempDir;
using testing::write_file;

// Grid of 3 x 2 cells, so six depths and six activity values, one per cell. The wind group test
// below reads 6 cells per step and must change with this size.
const char* const kGrid =
    "GRID_ANGLE 0.0\nGRID_ORIGIN_X 0.0\nGRID_ORIGIN_Y 0.0\nGRID_NUMBER_CELLS_X 3\nGRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X 10.0 m\nGRID_RESOLUTION_Y 10.0 m\n"
    "GRID_DEPTHS_BEGIN\n2\n2\n2\n2\n2\n2\nGRID_DEPTHS_END\nGRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n1\nGRID_ACTIVITY_END\n";

// The 2 x 2 nodes of the wind grid need four rows per snapshot in met.txt, each holding the two
// wind components and the pressure. The tests insert further cards before END_PARAMETERS, so that
// text has to stay.
const char* const kCards =
    "GRID_FILE flat.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.5 hrs\n"
    "WIND_PRESSURE_SINGLE_FILE met.txt\nWIND_PRESSURE_GRID_PARAM 2 2 100 -100 200 200\n"
    "WIND_PRESSURE_TIME_INCREMENT 1 hrs\nEND_PARAMETERS\n";

struct ProgramRun {
  int status = 0;
  std::string out;
};

// The card file and the files it names carry no folder, so the caller has to write its inputs into
// the working directory first.
ProgramRun run_program() {
  testsupport::ConsoleModel run("\n");
  ProgramRun r;
  r.status = run.run_program({"flat.qlcards"});
  r.out = run.out.str();
  return r;
}

TEST(MetRun, ForcedRunLeavesItsCoefficientsForTheNext) {
  ScopedTempDir tmp;
  write_file("flat.cart", kGrid);
  write_file("flat.qlcards", kCards);
  write_file("met.txt", "10 0 101000\n10 0 101000\n10 0 101000\n10 0 101000\n");
  const ProgramRun first = run_program();
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_NE(first.out.find("Calculating wind-to-flow interpolation coefficients"), std::string::npos) << first.out;
  EXPECT_TRUE(std::filesystem::exists("Intpcoef_wndfl.bin"));
  // Nothing is deleted between the runs, so this one finds the coefficient file the first one
  // left.
  const ProgramRun second = run_program();
  ASSERT_EQ(second.status, 0) << second.out;
  EXPECT_NE(second.out.find("Reading wind-to-flow interpolation coefficients"), std::string::npos) << second.out;
  // Reading the file is not enough: this also rules out that the coefficients are worked out
  // again.
  EXPECT_EQ(second.out.find("Calculating wind-to-flow"), std::string::npos) << second.out;
}

// The wind group takes its output times from its card: the summary names its file and the
// file holds the wind of the met file, 10 m/s from the west over every cell, and its
// pressure, at the list's times.
TEST(MetRun, WindGroupWritesAtTheTimesOfItsCard) {
  ScopedTempDir tmp;
  write_file("flat.cart", kGrid);
  std::string cards = kCards;
  // List 3 holds two times, 0.25 and 0.5 hours, and WIND_OUT_TIMES_LIST picks it by number. The
  // later time falls exactly on the end of the 0.5 hour run.
  cards.insert(cards.find("END_PARAMETERS"),
               "QEL_VERSION 4.10\nTIME_SERIES_3 2 0.25 0.5\nWIND_OUT_TIMES_LIST 3\nATM_PRESS_OUTPUT ON\n");
  write_file("flat.qlcards", cards);
  write_file("met.txt", "10 0 101000\n10 0 101000\n10 0 101000\n10 0 101000\n");
  const ProgramRun r = run_program();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("\nGlobal Output\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Meteorological File:          flat_met.h5\n"), std::string::npos) << r.out;
  using testsupport::steps_of;
  using testsupport::times_of;
  EXPECT_EQ(times_of("flat_met.h5", "Simulation/Wind_Velocity"), (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(times_of("flat_met.h5", "Simulation/Atm_Pressure"), (std::vector<double>{0.25, 0.5}));
  const auto wind = steps_of("flat_met.h5", "Simulation/Wind_Velocity", 6, true);
  const auto pres = steps_of("flat_met.h5", "Simulation/Atm_Pressure", 6, false);
  // The loop below indexes both steps, so a wrong count has to end the test here.
  ASSERT_EQ(wind.size(), 2u);
  ASSERT_EQ(pres.size(), 2u);
  for (int k = 0; k < 2; ++k)
    for (int c = 0; c < 6; ++c) {
      SCOPED_TRACE(::testing::Message() << "step " << k << " cell " << c);
      // Components are interleaved per cell: cell 4 has x at index 8 and y at 9. All four met
      // nodes hold the same values, so interpolation gives 10 in each cell whatever its weights.
      EXPECT_FLOAT_EQ(wind[k][2 * c], 10.0f);
      EXPECT_NEAR(wind[k][2 * c + 1], 0.0f, 1e-5f);  // rounding of the direction
      EXPECT_FLOAT_EQ(pres[k][c], 101000.0f);
    }
  // Not on the card: no file.
  std::filesystem::remove("flat_met.h5");
  // The time list stays but no card picks it, so defining a list must not start wind output by
  // itself.
  write_file("flat.qlcards", std::string(kCards).insert(std::string(kCards).find("END_PARAMETERS"),
                                                        "QEL_VERSION 4.10\nTIME_SERIES_3 2 0.25 0.5\n"));
  const ProgramRun quiet = run_program();
  ASSERT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_EQ(quiet.out.find("Meteorological File:"), std::string::npos);
  // Meaningful only because the file of the first run was removed above.
  EXPECT_FALSE(std::filesystem::exists("flat_met.h5"));
}

TEST(MetRun, MissingMetFileStopsWithStatusOne) {
  ScopedTempDir tmp;
  write_file("flat.cart", kGrid);
  write_file("flat.qlcards", kCards);
  // met.txt is left unwritten although the cards name it.
  const ProgramRun r = run_program();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Could not find wind/pressure file:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("met.txt"), std::string::npos) << r.out;
  // The stop has to come before the simulation is announced.
  EXPECT_EQ(r.out.find("START OF SIMULATION"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace qel
