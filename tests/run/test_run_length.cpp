// The length of a run given in any time unit: a run whose length is a whole number of
// steps takes exactly that many and ends at the requested time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/model.h"
#include "run/entry.h"
#include "cart_grid_text.h"
#include "test_entry_support.h"

using namespace qel;
using namespace qel::testing;

// Before, 180 min read as 3.0000002 h and the run took a 91st step of 120 s, to 10920 s.
TEST(RunLength, ThreeHoursInEveryUnitTakeNinetySteps) {
  for (const char* duration : {"180 min", "3 hrs", "10800 s", "0.125 days", "3"}) {
    SCOPED_TRACE(duration);
    ScopedTempDir tmp;
    write_file("basin.cart", testsupport::cart_grid_text(4, 2, 50.0, 2.0));
    write_file("basin.qlcards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 2 min\nDURATION_RUN " + std::string(duration) +
                                    "\nQEL_VERSION 4.10\nTIME_LIST_1 1 0 3 1\nWSE_OUT_TIMES_LIST 1\n"
                                    "END_PARAMETERS\n");
    ConsoleModel cm;
    ASSERT_EQ(cm.run_program({"basin.qlcards"}), 0) << cm.out.str();
    const std::string out = cm.out.str();
    EXPECT_NE(out.find("\nntime=      90,  dt= 120.000, time= 1.08000E+04\n"), std::string::npos);
    EXPECT_EQ(out.find("\nntime=      91,"), std::string::npos) << out.substr(out.size() - 2000);
    // The last output time, 3 h, is written at the last step.
    EXPECT_NE(out.find(" WRITING GLOBAL OUTPUT -  3 hrs,  0 min,   0.000 s\n"), std::string::npos) << out.substr(out.size() - 2000);
  }
}

// A length that is not a whole number of steps still ends at the first step that reaches
// it.
TEST(RunLength, ALengthBetweenStepsEndsAtTheStepPastIt) {
  ScopedTempDir tmp;
  write_file("basin.cart", testsupport::cart_grid_text(4, 2, 50.0, 2.0));
  write_file("basin.qlcards", "GRID_FILE basin.cart\nHYDRO_TIMESTEP 120 s\nDURATION_RUN 11 min\nEND_PARAMETERS\n");
  ConsoleModel cm;
  ASSERT_EQ(cm.run_program({"basin.qlcards"}), 0) << cm.out.str();
  const std::string out = cm.out.str();
  EXPECT_NE(out.find("\nntime=       6,  dt= 120.000, time= 7.20000E+02\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nntime=       7,"), std::string::npos);
}
