// Tests of the Lagrange time interpolation: window search from a guess and by bisection,
// the end points, the order limits, exactness on polynomials and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/diag.h"
#include "spatial/lagrange.h"
#include "test_console.h"

namespace qel {
namespace {

using Fit = testsupport::TestConsole;

// The start index is 1-based: for 1.5 the order 1 window covers times 1 and 2, so istart ends at 2
// and each weight is (2 - 1.5) / (2 - 1) = 0.5. Guess 1 reaches it by stepping on from an earlier
// window, guess 0 asks for the bisection outright.
TEST(Lagrange, LinearWindowFromAGuessAndFromBisection) {
  const std::vector<real> t = {0, 1, 2, 3};
  for (int guess : {1, 0}) {
    SCOPED_TRACE("guess " + std::to_string(guess));
    Fit f;
    // Filled with -1 so that the check of w[2] shows the unused tail of the buffer being set to
    // zero, not merely left as it was.
    std::vector<real> w(3, -1.0f);
    int istart = guess;
    EXPECT_EQ(plagr_fit(f.d, "s", t, 1.5f, w, 1, istart), 1);
    EXPECT_EQ(istart, 2);
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_EQ(w[2], 0.0f);
    EXPECT_EQ(f.out.str(), "");
  }
}

// Outside the series nothing is extrapolated: the full weight goes to the end point. The window
// still keeps its width, so past the end of five times it starts at 5 - order, which is 3 for
// order 2 and 4 for order 1.
TEST(Lagrange, PointsOutsideTheSeriesTakeTheEndValue) {
  const std::vector<real> t = {0, 1, 2, 3, 4}, y = {10, 11, 12, 13, 14};
  struct Case {
    const char* name;
    real xi;
    int order;
    std::vector<real> w;
    int istart;
    real value;
  } cases[] = {
      {"at the first time", 0.0f, 1, {1, 0, 0}, 1, 10},
      {"just before the first time", -1e-3f, 2, {1, 0, 0}, 1, 10},
      {"after the last time, order 2", 4.5f, 2, {0, 0, 1}, 3, 14},
      {"after the last time, order 1", 9.0f, 1, {0, 1, 0}, 4, 14},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fit f;
    std::vector<real> w(3, -1.0f);
    int istart = 0;
    const int m = plagr_fit(f.d, "s", t, k.xi, w, k.order, istart);
    EXPECT_EQ(istart, k.istart);
    for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(w[j], k.w[j]) << j;
    EXPECT_FLOAT_EQ(plagr_eval(y, w, m, istart), k.value);
  }
}

// The order used is the smallest of the order asked for, the buffer size less one and the number
// of times less one. Three weights cut order 3 to 2, two times cut 2 to 1, and a single time gives
// order 0 with weight 1 whatever the time asked for.
TEST(Lagrange, OrderIsLimitedByTheBufferAndTheSeries) {
  Fit f;
  std::vector<real> w3(3), w4(4);
  int istart = 0;
  EXPECT_EQ(plagr_fit(f.d, "s", std::vector<real>{0, 1, 2, 3, 4}, 1.5f, w3, 3, istart), 2);
  istart = 0;
  EXPECT_EQ(plagr_fit(f.d, "s", std::vector<real>{0, 1}, 0.25f, w4, 2, istart), 1);
  EXPECT_FLOAT_EQ(w4[0], 0.75f);
  EXPECT_FLOAT_EQ(w4[1], 0.25f);
  istart = 0;
  EXPECT_EQ(plagr_fit(f.d, "s", std::vector<real>{5}, 7.0f, w4, 3, istart), 0);
  EXPECT_FLOAT_EQ(w4[0], 1.0f);
}

TEST(Lagrange, ExactOnPolynomialsOfItsOrder) {
  const std::vector<real> t = {0.0f, 0.5f, 1.5f, 2.0f, 3.5f, 4.0f, 6.0f};
  // Sums the powers in double, so the reference value carries less rounding than the float result.
  // Order 1 at x = 2 gives 1.5 - 0.75 * 2 = 0.
  auto poly = [](int order, double x) {
    const double c[4] = {1.5, -0.75, 0.4, -0.05};
    double v = 0, p = 1;
    for (int j = 0; j <= order; ++j, p *= x) v += c[j] * p;
    return v;
  };
  for (int order = 1; order <= 3; ++order) {
    std::vector<real> y;
    for (real x : t) y.push_back(static_cast<real>(poly(order, x)));
    // Set once per order and then carried from one time to the next, as a run that advances in
    // time would do. Resetting it inside the loop would no longer test the search from a guess.
    int istart = 1;
    for (real xi = 0.0f; xi <= 6.0f; xi += 0.25f) {
      SCOPED_TRACE("order " + std::to_string(order) + " at " + std::to_string(xi));
      Fit f;
      std::vector<real> w(4);
      const int m = plagr_fit(f.d, "s", t, xi, w, order, istart);
      // A fatal check, because m is used below to index the last time of the window.
      ASSERT_EQ(m, order);
      EXPECT_LE(t[istart - 1], xi);
      EXPECT_GE(t[istart + m - 1], xi);
      double sum = 0;
      for (real v : w) sum += v;
      EXPECT_NEAR(sum, 1.0, 1e-6);
      EXPECT_NEAR(plagr_eval(y, w, m, istart), poly(order, xi), 2e-5);
      EXPECT_EQ(f.out.str(), "") << "time advancing needs no bisection";
    }
  }
}

TEST(Lagrange, StaleGuessWarnsAndFallsBackToBisection) {
  const std::vector<real> t = {0, 1, 2, 3, 4, 5};
  // With order 1, guess 5 is the window from 4 to 5, which lies wholly after 1.25.
  for (int guess : {5, 40}) {  // time stepped back; a guess past the last window
    SCOPED_TRACE("guess " + std::to_string(guess));
    Fit f;
    std::vector<real> w(2);
    int istart = guess;
    plagr_fit(f.d, "s", t, 1.25f, w, 1, istart);
    EXPECT_EQ(istart, 2);
    EXPECT_FLOAT_EQ(w[0], 0.75f);
    EXPECT_FLOAT_EQ(w[1], 0.25f);
    EXPECT_EQ(f.out.str(),
              " WARNING: Problem calculating starting location in plagr_fit\n"
              "   Using Bisection search\n");
  }
}

TEST(Lagrange, ConstantSeriesAndNoWeights) {
  Fit f;
  const std::vector<real> t = {0, 2, 3, 7}, y(4, 4.25f);
  std::vector<real> w(4);
  int istart = 0;
  const int m = plagr_fit(f.d, "s", t, 5.5f, w, 3, istart);
  EXPECT_FLOAT_EQ(plagr_eval(y, w, m, istart), 4.25f);
  // A highest weight index of -1 means there are no weights, and the value is then exactly zero.
  EXPECT_EQ(plagr_eval(y, w, -1, 1), 0.0f);
}

// Each refusal writes its message, with the series name passed in, before it throws. The point
// numbers are 1-based: the equal times at indices 1 and 2 are reported as 2 and 3.
TEST(Lagrange, SeriesThatCannotGiveWeightsAreRefused) {
  struct Case {
    const char* name;
    std::vector<real> t;
    int nwgt;
    std::string expect;
  } cases[] = {
      {"no values", {}, 3, "ERROR: Time series has no values: Flux curve 2\n"},
      {"two equal times", {0, 1, 1, 2}, 3, "ERROR: Time series has two equal times: Flux curve 2\n  Point: 2 and 3\n"},
      {"no weight buffer", {0, 1}, 0, "ERROR: No room for interpolation weights of time series: Flux curve 2\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Fit f;
    std::vector<real> w(static_cast<std::size_t>(k.nwgt));
    int istart = 0;
    EXPECT_THROW(plagr_fit(f.d, "Flux curve 2", k.t, 1.0f, w, 2, istart), RunStop);
    EXPECT_NE(f.out.str().find(k.expect), std::string::npos) << f.out.str();
  }
}

}  // namespace
}  // namespace qel
