// The flow records of structures in a run stopped part-way and continued from its hot-start
// file in the same folder: the continued run goes on with the records the first part wrote,
// so that together they are the record of the same run made in one piece.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cart_grid_text.h"
#include "core/ftext.h"
#include "split_runs.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

namespace fs = std::filesystem;
using testsupport::cart_grid_text;
using testsupport::west_east_bid;

// 12 x 10 cells of 10 m: a channel 100 m wide with a weir across column 6 (crest 0);
// 100 m^3/s enter at the west end, the east end is held at -1 m. Steps of 10 s.
std::string weir_cards(const char* meth, const std::string& run) {
  std::string cells;
  for (int j = 1; j <= 10; ++j) cells += " " + std::to_string(6 + (j - 1) * 12);
  return "GRID_FILE chan.cart\nHYDRO_TIMESTEP 10 s\nDURATION_RAMP 0.05 hrs\nMANNINGS_N_CONSTANT 0.02\n"
         "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\nFLUX_BEGIN\nFLUX_VALUE 100 m^3/s\nFLUX_END\nBOUNDARY_END\n"
         "BOUNDARY_BEGIN\nCELLSTRING chan.bid 2\nWSE_BEGIN\nWSE_CONSTANT -1.0\nWSE_END\nBOUNDARY_END\n"
         "WEIR_BEGIN\n  NUMBER_WEIRS 1\n  NUM_CELL_WEIRS 10\n  CELLS" +
         cells +
         "\n  DISTRIBUTION_COEFFICIENT 1 1 1 1 1 1 1 1 1 1\n  ORIENTATION 2\n  TYPE 1\n"
         "  FLOW_COEFFICIENT 0.6 0.6\n  CREST_ELEVATION 0.0\n  METH " +
         meth + "\nWEIR_END\n" + run + "END_PARAMETERS\n";
}

struct Line {
  double t = 0, q = 0;
};

// The (time, flow) lines of a record; every line must hold exactly these two numbers.
std::vector<Line> record(const fs::path& p) {
  std::ifstream f(p);
  std::vector<Line> r;
  std::string text;
  while (std::getline(f, text)) {
    ftext::FreeReader in(text);
    Line l;
    EXPECT_EQ(in.items().size(), 2u) << p << ": [" << text << "]";
    EXPECT_EQ(in.read(l.t), ftext::kReadOk) << text;
    EXPECT_EQ(in.read(l.q), ftext::kReadOk) << text;
    r.push_back(l);
  }
  return r;
}

TEST(SplitStructures, ContinuedRunGoesOnWithTheFlowRecords) {
  struct Case {
    const char* meth;
    const char* file;
  };
  for (const Case c : {Case{"1", "fort.108"}, Case{"2", "fort.208"}}) {
    SCOPED_TRACE(c.file);
    testsupport::TestTempDir dir;
    const fs::path one = dir.path() / "continuous", two = dir.path() / "split";
    for (const fs::path& p : {one, two}) {
      fs::create_directories(p);
      std::ofstream(p / "chan.cart") << cart_grid_text(12, 10, 10.0, 10.0, [](int i, int) { return i <= 6 ? 2.0 : 3.0; });
      std::ofstream(p / "chan.bid") << west_east_bid(12, 10);
    }
    std::string console;
    ASSERT_EQ(splittest::run_in(one, "weir.qlcards", weir_cards(c.meth, "DURATION_RUN 0.5 hrs\n"), {}, console), 0)
        << console;
    // The same run in two parts in one folder: to 0.25 h with a hot-start file, then on
    // from it to 0.5 h.
    ASSERT_EQ(splittest::run_in(two, "weir.qlcards",
                                weir_cards(c.meth, "DURATION_RUN 0.25 hrs\nHOT_START_TIME 0.25 hrs\n"), {}, console),
              0)
        << console;
    ASSERT_TRUE(fs::exists(two / "Hot_Start.h5")) << console;
    ASSERT_EQ(splittest::run_in(two, "weir.qlcards",
                                weir_cards(c.meth, "DURATION_RUN 0.5 hrs\nINITIAL_CONDITION_FILE Hot_Start.h5\n"), {},
                                console),
              0)
        << console;

    const std::vector<Line> a = record(one / c.file), b = record(two / c.file);
    ASSERT_GE(a.size(), 180u);  // a line a step of 10 s, or of a reduced step
    EXPECT_NEAR(a.back().t, 0.5, 1e-4);
    ASSERT_EQ(b.size(), a.size());
    double largest = 0;
    for (const Line& l : a) largest = std::max(largest, std::fabs(l.q));
    EXPECT_GT(largest, 10.0);
    for (std::size_t k = 0; k < a.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(b[k].t, a[k].t);
      EXPECT_NEAR(b[k].q, a[k].q, 1e-4 * largest);
    }
  }
}

}  // namespace
}  // namespace qel
