// Cross-shore strings in a flow-only run through the program: a tide on the west column of
// a small basin with cross-shore strings on the north and south rows. Without waves or wind
// the along-shore current is 0, so water can leave through those rows but enters them
// with no current; the run must keep its time step and converge as tightly as the same
// basin without the strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

constexpr int kNx = 20, kNy = 10;

// West column (1), north row (2), south row (3).
std::string basin_bid() {
  std::ostringstream s;
  s << "3\n" << kNy << "\n";
  for (int j = 1; j <= kNy; ++j) s << 1 + (j - 1) * kNx << "\n";
  s << kNx << "\n";
  for (int i = 1; i <= kNx; ++i) s << (kNy - 1) * kNx + i << "\n";
  s << kNx << "\n";
  for (int i = 1; i <= kNx; ++i) s << i << "\n";
  return s.str();
}

struct TideRun {
  int steps = 0;
  int reductions = 0;
  double median_res = 0.0;  // final pressure residual of a step, median over the run
  double ntime = 0.0;
};

TideRun tide_run(const std::function<double(int, int)>& depth, bool cross_shore) {
  OpenRun r;
  r.write("basin.cart", cart_grid_text(kNx, kNy, 100.0, 100.0, depth));
  r.write("basin.bid", basin_bid());
  std::vector<double> res;
  r.probe = [&](Model& m) { res.push_back(m.hydro.iter.pres_res_norm); };
  r.run(std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 30 s\nDURATION_RAMP 1 hrs\nDURATION_RUN 6 hrs\n"
                    "MANNINGS_N_CONSTANT 0.025\n"
                    "BOUNDARY_BEGIN\nCELLSTRING basin.bid 1\nHARMONIC_BEGIN\nHARMONIC 30.0 0.3 0.0\n"
                    "HARMONIC_END\nBOUNDARY_END\n") +
        (cross_shore ? "CROSS-SHORE_CELLSTRING basin.bid 2\nCROSS-SHORE_CELLSTRING basin.bid 3\n" : ""));
  TideRun t;
  t.steps = static_cast<int>(res.size());
  const std::string out = r.out.str();
  for (std::size_t p = out.find("Time Step Reduced"); p != std::string::npos; p = out.find("Time Step Reduced", p + 1))
    ++t.reductions;
  std::sort(res.begin(), res.end());
  if (!res.empty()) t.median_res = res[res.size() / 2];
  t.ntime = r.m.hydro.time.ntime;
  return t;
}

TEST(CrossShoreRun, FlowOnlyTideKeepsItsStepAndConverges) {
  struct Bed {
    const char* name;
    std::function<double(int, int)> depth;
  };
  const std::vector<Bed> beds = {
      {"sloping bed", [](int i, int) { return 10.0 - 8.0 * (i - 1) / (kNx - 1); }},
      {"flat bed", [](int, int) { return 5.0; }},
  };
  for (const Bed& b : beds) {
    SCOPED_TRACE(b.name);
    const TideRun with = tide_run(b.depth, true);
    const TideRun without = tide_run(b.depth, false);
    EXPECT_EQ(without.reductions, 0);
    EXPECT_EQ(without.steps, 720);
    EXPECT_EQ(with.reductions, 0);
    EXPECT_EQ(with.steps, 720);
    EXPECT_EQ(with.ntime, 720);
    // The steps converge as far as without the strings.
    EXPECT_LT(with.median_res, 1e-7);
    EXPECT_LT(with.median_res, 3.0 * without.median_res);
  }
}

}  // namespace
}  // namespace qel::test
