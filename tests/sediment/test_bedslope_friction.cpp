// The bed-slope friction factor under morphology: whole runs of the program over a bed
// sloping 1 in 10, where the bottom friction of the flow carries sqrt(1 + 0.1^2) while the
// bed moves, and 1 when the card is off or the bed may not move.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "run/entry.h"
#include "sed_test_util.h"
#include "cart_grid_text.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

// 8 x 3 cells of 10 m; the depth grows by 1 m a column eastwards (1 m to 8 m).
std::string sloping_grid() { return cart_grid_text(8, 3, 10.0, 10.0, [](int i, int) { return i; }); }

}  // namespace

TEST(BedSlopeFriction, FactorActsWhileTheBedMoves) {
  struct Case {
    const char* cards;
    double want;  // the factor in the cells away from the west and east walls
  };
  const Case cases[] = {
      {"BED_SLOPE_FRICTION_FACTOR ON\n", std::sqrt(1.01)},
      {"BED_SLOPE_FRICTION_FACTOR OFF\n", 1.0},
      {"BED_SLOPE_FRICTION_FACTOR ON\nMORPH_ACCEL_FACTOR 0\n", 1.0},  // the bed stands still
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    qel::testing::ScopedTempDir tmp;
    qel::testing::write_file("slope.cart", sloping_grid());
    qel::testing::write_file("slope.qlcards", std::string("GRID_FILE slope.cart\nHYDRO_TIMESTEP 60 s\n"
                                                          "DURATION_RUN 0.1 hrs\nCALC_SEDIMENT_TRANSPORT ON\n"
                                                          "SEDIMENT_GRAIN_SIZE 0.2 mm\nMORPH_START_TIME 0\n") +
                                                  c.cards + "END_PARAMETERS\n");
    SedModel sm;
    const char* argv[] = {"qel", "slope.qlcards"};
    ASSERT_EQ(qel_main(sm.m, 2, argv), 0);
    const Model& m = sm.m;
    const bool on = c.want > 1.0;
    EXPECT_NE(sm.out.str().find(on ? "    Bed-slope Friction Factor:  ON\n" : "Bed-slope Friction Factor:  "),
              std::string::npos);
    // Held only with the card on; without it the factor is 1 and the flow leaves it out.
    const bool card = std::string(c.cards).find(" ON\n") != std::string::npos;
    ASSERT_EQ(m.fric.bedslope_fric_factor.size(), card ? m.grid.ncells_total : 0);
    int inner = 0;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      SCOPED_TRACE(i);
      const real got = card ? m.fric.bedslope_fric_factor[i] : 1.0f;
      if (m.grid.x[i] > 10.0f && m.grid.x[i] < 70.0f) {
        ++inner;
        EXPECT_NEAR(got, c.want, 2e-6);
      }
      if (on) {
        const double sx = m.grid.dzbx[i], sy = m.grid.dzby[i];
        EXPECT_NEAR(got, std::sqrt(1.0 + sx * sx + sy * sy), 2e-6);
      } else {
        EXPECT_EQ(got, 1.0f);
      }
    }
    EXPECT_EQ(inner, 18);
  }
}
