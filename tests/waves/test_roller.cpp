// Surface roller settings: cards, the summary block and the wave-grid spacings of its set-up.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "card_feed.h"
#include "records/model.h"
#include "waves/waves.h"

namespace qel {
namespace {

// Holds a model with the roller defaults and its console tied to string streams, so a test can
// feed cards and read back what was printed. The card tests go through cards() and then look at
// the wave record, the summary or the error text. The set-up test fills the wave grid by hand and
// calls roller_init directly. The diagnostics keep pointers to the two stream members, so an
// object has to stay where it was built. The tests make a new one for each case, so no setting
// carries over.
struct RollerModel {
  std::unique_ptr<Model> m = std::make_unique<Model>();
  std::ostringstream out;
  std::istringstream in{"\n"};
  RollerModel() {
    m->diag.con.out = &out;
    m->diag.con.in = &in;
    roller_default(m->waves);
  }
  // Offers each card name to roller_cards, which also gets the card unit to read the value from.
  // The result lists the names it did not take, so an empty list means every card was recognised.
  std::vector<std::string> cards(const std::string& text) {
    return testsupport::feed_card_lines(m->run.card_unit, text, [&](const std::string& c) {
      return roller_cards(m->waves, m->run.card_unit, m->diag, c);
    });
  }
  // Empties the stream first, so the result is the summary alone; messages printed earlier are
  // lost.
  std::string summary() {
    out.str("");
    roller_print(m->waves, m->diag);
    return out.str();
  }
};

TEST(RollerCards, SchemeWordsCourantLimitsAndTheSummary) {
  struct Case {
    const char* cards;
    RollerScheme scheme;
    real courant;
    const char* summary;
  };
  // The Courant number is held between 0.01 and 1: 5 becomes 1, while 0 and -1 become 0.01. LAXW
  // and SOU are other words for LAX and UPWIND2, but lower-case lax leaves the scheme at UPWIND1.
  // With the roller off the summary is one line, even when a scheme was set. Words after a value,
  // as in "0.8 extra words", are ignored.
  const Case cases[] = {
      {"", RollerScheme::upwind1, 0.5f, "\nRoller Model:                   OFF\n"},
      {"ROLLER_SCHEME UPWIND2\n", RollerScheme::upwind2, 0.5f, "\nRoller Model:                   OFF\n"},
      {"CALC_ROLLER ON\nROLLER_SCHEME lax\n", RollerScheme::upwind1, 0.5f,
       "\nRoller Model:                   ON\n  Mass Flux:                    OFF\n"
       "  Dissipation Coefficient:       0.10\n  Wave Breaking Efficiency:      1.00\n"
       "  Courant Number:                0.50\n  Transport Scheme:             UPWIND1\n"},
      {"SURFACE_ROLLER ON\nROLLER_TRANSPORT_SCHEME LAXW\nROLLER_COURANT 5\n", RollerScheme::lax, 1.0f,
       "\nRoller Model:                   ON\n  Mass Flux:                    OFF\n"
       "  Dissipation Coefficient:       0.10\n  Wave Breaking Efficiency:      1.00\n"
       "  Courant Number:                1.00\n  Transport Scheme:             LAX\n"},
      {"ROLLER ON\nROLLER_ADVECTION_SCHEME SOU\nROLLER_COURANT_NUMBER 0\n"
       "ROLLER_DISSIPATION_COEF 0.25\nROLLER_EFFICIENCY_COEFFICIENT 0.8 extra words\n",
       RollerScheme::upwind2, 0.01f,
       "\nRoller Model:                   ON\n  Mass Flux:                    OFF\n"
       "  Dissipation Coefficient:       0.25\n  Wave Breaking Efficiency:      0.80\n"
       "  Courant Number:                0.01\n  Transport Scheme:             UPWIND2\n"},
      {"CALC_ROLLER ON\nROLLER_COURANT -1\nROLLER_SCHEME UPWIND1\n", RollerScheme::upwind1, 0.01f,
       "\nRoller Model:                   ON\n  Mass Flux:                    OFF\n"
       "  Dissipation Coefficient:       0.10\n  Wave Breaking Efficiency:      1.00\n"
       "  Courant Number:                0.01\n  Transport Scheme:             UPWIND1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    RollerModel r;
    // Also proves that the alternative spellings of the card names are accepted.
    EXPECT_TRUE(r.cards(c.cards).empty());
    EXPECT_EQ(r.m->waves.roller_scheme, c.scheme);
    EXPECT_FLOAT_EQ(r.m->waves.roller_courant, c.courant);
    EXPECT_EQ(r.summary(), c.summary);
  }
}

TEST(RollerCards, MassFluxLineToleranceAndOtherCards) {
  RollerModel r;
  // ROLLERS shows that a name is matched whole, not by its first letters.
  const auto left = r.cards("CALC_ROLLER ON\nROLLER_NORM_TOLERANCE 1e-4\nROLLER_MASS_FLUX ON\nROLLERS 3\n");
  EXPECT_EQ(left, (std::vector<std::string>{"ROLLER_MASS_FLUX", "ROLLERS"}));  // not roller cards here
  EXPECT_FLOAT_EQ(r.m->waves.roller_tolerance, 1e-4f);
  r.m->waves.roller_flux_on = true;  // set by the hydrodynamic card reader
  EXPECT_NE(r.summary().find("\n  Mass Flux:                    ON\n"), std::string::npos);
}

TEST(RollerCards, BadValuesStopNamingCardFileAndLine) {
  struct Case {
    const char* cards;
    // Pieces of the message, each looked for on its own; their order is not checked.
    std::vector<const char*> lines;
  };
  const Case cases[] = {
      {"ROLLER_COURANT abc\n", {"Invalid value for card: ROLLER_COURANT", "abc", "test.qlcards", "line 1"}},
      {"CALC_ROLLER ON\nROLLER_DISSIPATION_COEFFICIENT 0.1m\n",
       {"Invalid value for card: ROLLER_DISSIPATION_COEFFICIENT", "0.1m", "line 2"}},
      {"ROLLER_EFFICIENCY_COEF\n", {"Invalid Card Specification: ROLLER_EFFICIENCY_COEF", "  Missing Card Value", "line 1"}},
      {"ROLLER_SCHEME\n", {"Invalid Card Specification: ROLLER_SCHEME", "  Missing Card Value"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    RollerModel r;
    // Stays 0 if nothing is thrown, so a bad card that is let through fails the check below.
    int status = 0;
    try {
      r.cards(c.cards);
    } catch (const RunStop& s) {
      status = s.status;
    }
    EXPECT_EQ(status, 1);
    for (const char* l : c.lines) EXPECT_NE(r.out.str().find(l), std::string::npos) << l << "\n" << r.out.str();
  }
}

TEST(RollerInit, SpacingsOfTheWaveGridAndTheRollerFields) {
  struct Case {
    std::vector<real> xc;
    std::vector<real> dxc, dxf;
  };
  // Inside the grid dxc is the distance between the two neighbours: at 15 it is 35 - 5 = 30, at 35
  // it is 65 - 15 = 50. At the ends it is the single spacing, 10 and 30. dxf is the spacing to the
  // next column, and the last column repeats the one before it.
  const Case cases[] = {
      {{5, 15, 35, 65}, {10, 30, 50, 30}, {10, 20, 30, 30}},  // spacings 10, 20, 30
      {{3, 10}, {7, 7}, {7, 7}},                                // two columns: (d, d)
  };
  for (const Case& c : cases) {
    // The spacings must come out the same with the roller off; only the roller fields and the mass
    // flux depend on it.
    for (bool roller : {false, true}) {
      SCOPED_TRACE(std::to_string(c.xc.size()) + (roller ? " roller on" : " roller off"));
      RollerModel r;
      Model& m = *r.m;
      const int n = static_cast<int>(c.xc.size());
      m.steer.wg.wave_ni = n;
      m.steer.wg.wave_nj = 2;
      m.steer.wg.wg_xc.assign(n);
      // The grid arrays count from 1 and the case vectors from 0, hence the i - 1.
      for (int i = 1; i <= n; ++i) m.steer.wg.wg_xc[i] = c.xc[static_cast<std::size_t>(i - 1)];
      m.steer.wg.wg_yc.assign(2);
      m.steer.wg.wg_yc[1] = 10, m.steer.wg.wg_yc[2] = 30;
      m.waves.roller_on = roller;
      m.waves.roller_flux_on = true;
      roller_init(m.waves, m.steer, m.diag);
      for (int i = 1; i <= n; ++i) {
        EXPECT_FLOAT_EQ(m.steer.wg_dxc[i], c.dxc[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_FLOAT_EQ(m.steer.wg_dxf[i], c.dxf[static_cast<std::size_t>(i - 1)]) << i;
      }
      // Two rows at 10 and 30 have the single spacing 20, which the last row takes as well.
      EXPECT_FLOAT_EQ(m.steer.wg_dyc[1], 20.0f);
      EXPECT_FLOAT_EQ(m.steer.wg_dyf[2], 20.0f);
      // With the roller off the mass flux that a hydrodynamic card set is switched off.
      EXPECT_EQ(m.waves.roller_flux_on, roller);
      // The roller fields are sized columns by rows, n by 2, and stay empty when the roller is
      // off.
      EXPECT_EQ(m.waves.roller_energy.size1(), roller ? n : 0);
      EXPECT_EQ(m.waves.roller_diss.size2(), roller ? 2 : 0);
    }
  }
}

}  // namespace
}  // namespace qel
