// Derivative cards, set-up and refresh of the gradient operators, and the operator weights
// of the four schemes on Cartesian, stretched, telescoping and triangle grids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "numerics/derivatives.h"
#include "numerics/gradient.h"
#include "numerics/gradient_coef.h"
#include "core/ftext.h"
#include "grad_grids.h"

namespace qel {
namespace {

using testgrid::TestGrid;

// Outcome of offering one card line to the derivative card reader.
struct CardResult {
  // Stays false when the reader stops the run, because the exception leaves the call before the
  // result is assigned. It therefore means something only when stopped is false.
  bool taken = false;
  bool stopped = false;
  std::string console;
};

// Offers one card line to der_cards the way a card file loop would: the stream reads the line, the
// free reader takes the card name from it, and der_cards gets the stream as well as the name so
// that it can fetch the value. The diagnostics and the stream are new on each call, so the console
// text belongs to this card alone, while the settings add up in the caller's record over several
// calls.
CardResult offer(DerRecord& der, const std::string& line) {
  DiagRecord diag;
  std::ostringstream out;
  std::istringstream in;
  diag.con.out = &out;
  diag.con.in = &in;
  CardStream cs;
  cs.open_text(line + "\n", "test.qlcards");
  std::string l;
  cs.next(l);
  std::string name;
  ftext::FreeReader(l).read(name, 37);
  CardResult r;
  try {
    r.taken = der_cards(der, cs, name, diag);
  } catch (const RunStop&) {
    r.stopped = true;
  }
  // Read after the catch, so that text printed before the run stopped is kept and can be compared.
  r.console = out.str();
  return r;
}

// Checks the defaults first, since the table leans on them: a setting that a card does not touch
// must still read 2 (CBGGCR), 1 and 0 (NONE) in the integer columns.
TEST(DerCards, DefaultsAndCardTable) {
  DerRecord der;
  der_default(der);
  EXPECT_EQ(der.deriv_scheme, DerScheme::cbggcr);
  EXPECT_EQ(der.idw_power, 1);
  EXPECT_EQ(der.slope_limiter, SlopeLimiter::none);

  struct Case {
    std::string line;
    bool taken;
    bool stops;
    int scheme;   // expected deriv_scheme after the card (when it does not stop)
    int power;    // expected idw_power
    int limiter;  // expected slope_limiter
    std::string text;  // expected in the console output ("" none)
  };
  // The rows show how strict each card is. An unknown scheme or a missing value stops the run,
  // while an unknown limiter only warns. The inverse distance power is clamped to 0 to 2, so -3
  // gives 0 and 7 gives 2, but 1.5 stops the run rather than being cut to 1. Case matters
  // throughout: "cbgg" and "minmod" are refused as values, and a card name in lower case is not
  // taken at all.
  const std::vector<Case> cases = {
      {"SPATIAL_DERIVATIVES CELL_BASED_GREEN_GAUSS", true, false, 1, 1, 0, ""},
      {"SPATIAL_DERIVATIVE_METHOD CBWLSFS", true, false, 6, 1, 0, ""},
      {"SPATIAL_DERIVATIVE_SCHEME CELL-BASED_FINITE-DIFFERENCE", true, false, 8, 1, 0, ""},
      {"SPATIAL_DERIVATIVE CBGGCR", true, false, 2, 1, 0, ""},
      {"SPATIAL_DERIVATIVE CELL-BASED_GREEN-GAUSS_CELL-RECON ! comment", true, false, 2, 1, 0, ""},
      {"SPATIAL_DERIVATIVE cbgg", true, true, 2, 1, 0,
       "ERROR: Invalid spatial derivative method or scheme"},
      {"SPATIAL_DERIVATIVE_METHOD NBGG", true, true, 2, 1, 0,
       "ERROR: Invalid spatial derivative method or scheme"},
      {"SPATIAL_DERIVATIVE_METHOD CBGGFR", true, true, 2, 1, 0, "Value: CBGGFR"},
      {"SPATIAL_DERIVATIVE_METHOD CELL-BASED_GREEN-GAUSS_LINEAR", true, true, 2, 1, 0, "test.qlcards"},
      {"SPATIAL_DERIVATIVE_METHOD EXTENDED_CELL-BASED_LEAST-SQUARES", true, true, 2, 1, 0, "line 1"},
      {"SPATIAL_DERIVATIVE_METHOD", true, true, 2, 1, 0, "  Missing Card Value"},
      {"INVERSE_DISTANCE_POWER -3", true, false, 2, 0, 0, ""},
      {"INVERSE_DISTANCE_POWER 7", true, false, 2, 2, 0, ""},
      {"INVERSE_DISTANCE_POWER 2", true, false, 2, 2, 0, ""},
      {"INVERSE_DISTANCE_POWER 1.5", true, true, 2, 1, 0, "Value must be an integer: 1.5"},
      {"SLOPE_LIMITER VAN_ALBADA", true, false, 2, 1, 3, ""},
      {"SLOPE_LIMITER LCDV", true, false, 2, 1, 8, ""},
      {"SLOPE_LIMITER NONE", true, false, 2, 1, 0, ""},
      {"SLOPE_LIMITER SUPERBEE", true, false, 2, 1, 0, "WARNING: Invalid value for card: SLOPE_LIMITER"},
      {"SLOPE_LIMITER minmod", true, false, 2, 1, 0, "Value: minmod"},
      {"HYDRO_TIMESTEP 60 s", false, false, 2, 1, 0, ""},
      {"spatial_derivative CBGG", false, false, 2, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A new default record for each row keeps one card from changing what the next row expects.
    DerRecord d;
    der_default(d);
    const CardResult r = offer(d, c.line);
    EXPECT_EQ(r.stopped, c.stops);
    // After a stop the record is not looked at, so the scheme, power and limiter columns of those
    // rows are only fillers.
    if (!c.stops) {
      EXPECT_EQ(r.taken, c.taken);
      EXPECT_EQ(static_cast<int>(d.deriv_scheme), c.scheme);
      EXPECT_EQ(d.idw_power, c.power);
      EXPECT_EQ(static_cast<int>(d.slope_limiter), c.limiter);
    }
    if (c.text.empty()) {
      // An empty text demands silence only from a card that was taken. For a card that was not
      // taken the console is left unchecked.
      if (!c.stops && c.taken) {
        EXPECT_EQ(r.console, "");
      }
    } else {
      EXPECT_NE(r.console.find(c.text), std::string::npos) << r.console;
    }
  }
}

// Offers several cards to the same record. The limiter is set to BJ before the bad value arrives,
// because only then can keeping the value be told from falling back to the default NONE.
TEST(DerCards, LastCardOfAKindWinsAndUnknownLimiterKeepsValue) {
  DerRecord d;
  der_default(d);
  offer(d, "SLOPE_LIMITER BJ");
  offer(d, "SLOPE_LIMITER NOT_A_LIMITER");
  EXPECT_EQ(d.slope_limiter, SlopeLimiter::bj);
  offer(d, "SPATIAL_DERIVATIVE CBFD");
  offer(d, "SPATIAL_DERIVATIVE CBGG");
  EXPECT_EQ(d.deriv_scheme, DerScheme::cbgg);
}

// ---- set-up -------------------------------------------------------------------------------

void init(TestGrid& t, DerRecord& der, DerScheme s, SlopeLimiter lim = SlopeLimiter::none,
          bool skew = true, int power = 1) {
  // The defaults must come before the three settings, or they would overwrite them, and der_init
  // must come last because it builds the operators from the record. Starting from defaults also
  // lets a test call this twice on one record.
  der_default(der);
  der.deriv_scheme = s;
  der.slope_limiter = lim;
  der.idw_power = power;
  der_init(der, t.inputs(), skew);
}

// The scheme asked for is not always the one used. CBGGCR becomes CBGG on the uniform Cartesian
// grid, or when the skewness correction is off, and stays CBGGCR on telescoping and triangle grids
// with the correction on. The summary lines must report the scheme after this choice.
TEST(DerInit, SchemeCheckAndSummaryLines) {
  struct Case {
    std::string name;
    int grid;  // 0 uniform Cartesian, 1 telescoping, 2 triangles
    DerScheme asked;
    bool skew;
    SlopeLimiter lim;
    std::string scheme_line, limiter_line;
  };
  const std::vector<Case> cases = {
      {"default on Cartesian", 0, DerScheme::cbggcr, true, SlopeLimiter::none,
       "    Spatial Derivative Scheme:  CBGG", "    Slope Limiter:              NONE"},
      {"default on telescoping", 1, DerScheme::cbggcr, true, SlopeLimiter::van_leer,
       "    Spatial Derivative Scheme:  CBGGCR", "    Slope Limiter:              VAN_LEER"},
      {"skewness off", 1, DerScheme::cbggcr, false, SlopeLimiter::none,
       "    Spatial Derivative Scheme:  CBGG", "    Slope Limiter:              NONE"},
      {"polygon cells", 2, DerScheme::cbggcr, true, SlopeLimiter::lcdv,
       "    Spatial Derivative Scheme:  CBGGCR", "    Slope Limiter:              LCDV"},
      {"least squares", 2, DerScheme::cbwlsfs, true, SlopeLimiter::none,
       "    Spatial Derivative Scheme:  CBWLSFS", "    Slope Limiter:              NONE"},
      {"finite differences", 0, DerScheme::cbfd, true, SlopeLimiter::bjv,
       "    Spatial Derivative Scheme:  CBFD", "    Slope Limiter:              BJV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid t;
    if (c.grid == 0) testgrid::cartesian(t, testgrid::edges(4, 10), testgrid::edges(3, 10));
    if (c.grid == 1) testgrid::telescoping(t);
    if (c.grid == 2) testgrid::triangles(t, 3, 3, 10, 0.1);
    DerRecord der;
    init(t, der, c.asked, c.lim, c.skew);
    const auto lines = der_summary_lines(der);
    EXPECT_EQ(lines[0], c.limiter_line);
    EXPECT_EQ(lines[1], c.scheme_line);
    // Compared with the record and not with the scheme asked for, since der_init may have changed
    // it. Both operators have to carry the scheme they were built with.
    EXPECT_EQ(der.grad_op_full.scheme, der.deriv_scheme);
    EXPECT_EQ(der.grad_op_wet.scheme, der.deriv_scheme);
    EXPECT_FALSE(der.grad_op_full.wet_only);
    EXPECT_TRUE(der.grad_op_wet.wet_only);
    EXPECT_EQ(der.grad_op_full.ncell, t.g.ncells_total);
    // The change from CBGGCR to CBGG is made without any message, so the summary line is the only
    // place where it shows.
    EXPECT_EQ(t.out.str(), "");
  }
}

// The scheme is written straight into the record, past the card reader, so this exercises the
// check inside der_init. It ends with the same message as a bad card value.
TEST(DerInit, SchemesWithoutOperatorStop) {
  for (DerScheme s : {DerScheme::cbggfr, DerScheme::cbgglr, DerScheme::nbgg, DerScheme::cbwlsns}) {
    SCOPED_TRACE(std::string(der_scheme_name(s)));
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(3, 10), testgrid::edges(3, 10));
    DerRecord der;
    EXPECT_THROW(init(t, der, s), RunStop);
    EXPECT_NE(t.out.str().find("ERROR: Invalid spatial derivative method or scheme"), std::string::npos);
  }
}

TEST(DerInit, FiniteDifferencesRefuseGridsWithJointOrPolygonCells) {
  for (int grid : {1, 2}) {
    SCOPED_TRACE(grid);
    TestGrid t;
    if (grid == 1) testgrid::telescoping(t);
    else testgrid::triangles(t, 2, 2, 10, 0.0);
    DerRecord der;
    EXPECT_THROW(init(t, der, DerScheme::cbfd), RunStop);
    EXPECT_NE(t.out.str().find("ERROR: Cannot use CBFD scheme for Telescoping or Unstructured Grids"),
              std::string::npos);
  }
}

// Entries of one stencil as (cell, weight) pairs.
struct Entry {
  int cell;
  real w;
};
// Reads the x or the y stencil of cell i, which have separate counts, cell lists and weights.
// Entries are stored from index 1 and are returned in stored order, which expect_stencil relies
// on.
std::vector<Entry> stencil(const GradOperator& op, int i, bool x) {
  std::vector<Entry> e;
  const int n = x ? op.nstx[i] : op.nsty[i];
  for (int j = 1; j <= n; ++j) e.push_back(x ? Entry{op.istx(i, j), op.wx(i, j)} : Entry{op.isty(i, j), op.wy(i, j)});
  return e;
}

// Compares entry by entry, so the order of the cells counts as well as the weights. The size check
// returns from this helper before any index can run past the shorter list, but the calling test
// goes on. The tolerance is relative with a small floor: a weight of 0.05 may differ by 5.1e-8.
void expect_stencil(const std::vector<Entry>& got, const std::vector<Entry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t j = 0; j < got.size(); ++j) {
    EXPECT_EQ(got[j].cell, want[j].cell) << "entry " << j;
    EXPECT_NEAR(got[j].w, want[j].w, 1e-6f * std::fabs(want[j].w) + 1e-9f) << "entry " << j;
  }
}

// 5 x 5 uniform grid of 10 m x 20 m cells; cell 13 is the centre, N 18, E 14, S 8, W 12.
TEST(DerStencils, DocumentedStencilsOfAUniformCell) {
  const real dx = 10, dy = 20;
  struct Case {
    std::string name;
    DerScheme scheme;
    std::vector<int> dry;
    std::vector<Entry> x, y;
  };
  // A Green-Gauss face lies halfway between two equal cells, so the centre cell's share cancels
  // and 1/(2*10) = 0.05 is left for east and west. With the east cell dry, that face takes the
  // value of cell 13: 1/10 - 1/20 = 0.05 on cell 13 and -0.05 on cell 12. Finite differences turn
  // one-sided instead, with 0.1 and -0.1, and have no stencil when both sides are dry.
  const std::vector<Case> cases = {
      {"GG all wet", DerScheme::cbgg, {}, {{14, 1 / (2 * dx)}, {12, -1 / (2 * dx)}},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"GG east dry", DerScheme::cbgg, {14}, {{13, 1 / (2 * dx)}, {12, -1 / (2 * dx)}},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"FD all wet", DerScheme::cbfd, {}, {{14, 1 / (2 * dx)}, {12, -1 / (2 * dx)}},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"FD west dry", DerScheme::cbfd, {12}, {{13, -1 / dx}, {14, 1 / dx}},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"FD east dry", DerScheme::cbfd, {14}, {{13, 1 / dx}, {12, -1 / dx}},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"FD east and west dry", DerScheme::cbfd, {12, 14}, {},
       {{18, 1 / (2 * dy)}, {8, -1 / (2 * dy)}}},
      {"FD north dry", DerScheme::cbfd, {18}, {{14, 1 / (2 * dx)}, {12, -1 / (2 * dx)}},
       {{13, 1 / dy}, {8, -1 / dy}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(5, dx), testgrid::edges(5, dy));
    for (int d : c.dry) t.iwet[d] = 0;
    DerRecord der;
    init(t, der, c.scheme);
    // The capacity has room for the cell itself and two neighbours, although the stencils listed
    // here use at most two entries.
    EXPECT_EQ(der.grad_op_wet.nmaxst, 3);
    expect_stencil(stencil(der.grad_op_wet, 13, true), c.x);
    expect_stencil(stencil(der.grad_op_wet, 13, false), c.y);
    // The full operator ignores wet flags.
    expect_stencil(stencil(der.grad_op_full, 13, true), cases[0].x);
    // A dry cell has empty stencils in the wet operator, and thus no gradient, but keeps its
    // stencils in the full one.
    for (int d : c.dry) {
      EXPECT_EQ(der.grad_op_wet.nstx[d], 0);
      EXPECT_EQ(der.grad_op_wet.nsty[d], 0);
      EXPECT_GT(der.grad_op_full.nstx[d], 0);
    }
    // The gradient of phi = x is exactly 1 where all neighbours are wet, and with the
    // one-sided differences.
    if (!c.x.empty() && (c.dry.empty() || c.scheme == DerScheme::cbfd)) {
      // Green-Gauss beside a dry cell is left out because it is not exact there: 0.05 times the 10
      // m between cells 13 and 12 gives 0.5. The one-sided finite difference gives 0.1 * 10 = 1.
      const CellField<real> f = t.linear(1, 0, 0);
      EXPECT_FLOAT_EQ(der_grad_eval_x(der.grad_op_wet, 13, f), 1.0f);
    }
  }
}

// A grid, its name, and the cells on which a scheme must be exact for linear fields.
struct GridCase {
  std::string name;
  int kind;  // 0 uniform Cartesian, 1 stretched Cartesian, 2 telescoping, 3 triangles
};
// These kind numbers are not those of the summary line test, where 1 is telescoping and 2 is
// triangles. Any number other than 0 to 2 gives triangles.
void make(TestGrid& t, int kind) {
  switch (kind) {
    case 0: testgrid::cartesian(t, testgrid::edges(6, 10), testgrid::edges(5, 20)); break;
    case 1: testgrid::cartesian(t, testgrid::edges(6, 10, 100.0, 1.15), testgrid::edges(5, 20, -50.0, 0.9)); break;
    case 2: testgrid::telescoping(t); break;
    default: testgrid::triangles(t, 4, 4, 10, 0.15); break;
  }
}

// Largest error of either gradient component over the active cells, for a linear field with slopes
// a and b. The offset 7.5 must not matter, so weights that do not sum to zero show up as an error
// too.
double max_error(const TestGrid& t, const GradOperator& op, double a, double b) {
  const CellField<real> f = t.linear(a, b, 7.5);
  double e = 0;
  for (int i = 1; i <= t.g.ncells; ++i) {
    e = std::max(e, std::fabs(der_grad_eval_x(op, i, f) - a));
    e = std::max(e, std::fabs(der_grad_eval_y(op, i, f) - b));
  }
  return e;
}

// Plain Green-Gauss and finite differences are listed only for the Cartesian grids, while least
// squares must be exact on all four kinds. All cells are wet, so the wet operator has to be as
// exact as the full one.
TEST(DerStencils, ExactOnLinearFields) {
  struct Case {
    int kind;
    DerScheme scheme;
    int power;
  };
  const std::vector<Case> cases = {
      {0, DerScheme::cbgg, 1},    {1, DerScheme::cbgg, 1},    {0, DerScheme::cbfd, 1},
      {1, DerScheme::cbfd, 1},    {0, DerScheme::cbwlsfs, 0}, {1, DerScheme::cbwlsfs, 1},
      {2, DerScheme::cbwlsfs, 2}, {3, DerScheme::cbwlsfs, 0}, {3, DerScheme::cbwlsfs, 1},
      {3, DerScheme::cbwlsfs, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("grid " + std::to_string(c.kind) + " scheme " +
                 std::string(der_scheme_name(c.scheme)) + " power " + std::to_string(c.power));
    TestGrid t;
    make(t, c.kind);
    DerRecord der;
    init(t, der, c.scheme, SlopeLimiter::none, true, c.power);
    EXPECT_LT(max_error(t, der.grad_op_full, 0.3, -0.7), 2e-5);
    EXPECT_LT(max_error(t, der.grad_op_wet, 0.3, -0.7), 2e-5);
    EXPECT_EQ(t.out.str(), "");  // no fallback warning
  }
}

TEST(DerStencils, WeightsSumToZeroAndAConstantHasNoGradient) {
  const std::vector<std::pair<int, DerScheme>> cases = {
      {0, DerScheme::cbgg}, {1, DerScheme::cbfd}, {2, DerScheme::cbggcr}, {2, DerScheme::cbwlsfs},
      {3, DerScheme::cbggcr}, {3, DerScheme::cbwlsfs}};
  for (const auto& [kind, scheme] : cases) {
    SCOPED_TRACE("grid " + std::to_string(kind) + " " + std::string(der_scheme_name(scheme)));
    TestGrid t;
    make(t, kind);
    // Some dry cells, so that walls enter the wet operator.
    for (int i = 3; i <= t.g.ncells; i += 5) t.iwet[i] = 0;
    // Built after the cells have been dried, because der_init reads the wet flags when it sets up
    // the wet operator.
    DerRecord der;
    init(t, der, scheme);
    CellField<real> c(t.g.ncells_total, 1234.567f);
    for (const GradOperator* op : {&der.grad_op_full, &der.grad_op_wet}) {
      for (int i = 1; i <= t.g.ncells; ++i) {
        for (bool x : {true, false}) {
          // The largest weight sets the scale of the allowed rounding: with weights of 0.05 the
          // sum may be off by 5e-8. An empty stencil gives 0 for both and passes.
          double s = 0, big = 0;
          for (const Entry& e : stencil(*op, i, x)) {
            s += e.w;
            big = std::max(big, std::fabs(static_cast<double>(e.w)));
            // Ghost cells are allowed in a stencil, so the upper bound is ncells_total. An index
            // outside this range would read past a cell field.
            EXPECT_GE(e.cell, 1);
            EXPECT_LE(e.cell, t.g.ncells_total);
          }
          EXPECT_LE(std::fabs(s), 1e-6 * big + 1e-12);
          EXPECT_LE(x ? op->nstx[i] : op->nsty[i], op->nmaxst);
        }
        // Exactly zero is required although the weights cancel only to rounding. A leftover of
        // 1e-9 times 1234.567 would already show as about 1e-6, so the evaluation must not let the
        // constant through.
        EXPECT_EQ(der_grad_eval_x(*op, i, c), 0.0f);
        EXPECT_EQ(der_grad_eval_y(*op, i, c), 0.0f);
      }
    }
  }
}

TEST(DerStencils, LeastSquaresFallsBackToGreenGaussOnCollinearNeighbours) {
  // One row of cells: with the ghost cells north and south dry, a cell's usable neighbours
  // (east and west) lie on one line.
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(4, 10), testgrid::edges(1, 10));
  // Picks the ghosts north and south of the row by their different y. The ghosts at the two ends
  // share the row's y and stay wet, so each cell still has an east and a west neighbour.
  for (int i = t.g.ncells + 1; i <= t.g.ncells_total; ++i)
    if (std::fabs(t.g.y[i] - t.g.y[1]) > 1) t.iwet[i] = 0;
  DerRecord der;
  init(t, der, DerScheme::cbwlsfs, SlopeLimiter::none, true, 0);
  const std::string warn =
      "\nWARNING: Problem in Cell-based weighted least-squares method\n"
      "  Ill conditioned matrix\n"
      "  Cell: 2\n"
      "  Calculating using CBGG\n\n";
  EXPECT_NE(t.out.str().find(warn), std::string::npos) << t.out.str();
  // Once per cell of the wet operator, none for the full operator.
  std::size_t count = 0;
  for (std::size_t p = t.out.str().find("Ill conditioned"); p != std::string::npos;
       p = t.out.str().find("Ill conditioned", p + 1))
    ++count;
  EXPECT_EQ(count, 4u);
  // The fallback weights are the Green-Gauss ones.
  TestGrid t2;
  testgrid::cartesian(t2, testgrid::edges(4, 10), testgrid::edges(1, 10));
  // The same dry ghosts must be in place before the Green-Gauss operator is built, or its weights
  // would not be comparable with the fallback ones.
  t2.iwet = t.iwet;
  DerRecord gg;
  init(t2, gg, DerScheme::cbgg);
  for (int i = 1; i <= t.g.ncells; ++i) {
    SCOPED_TRACE(i);
    const auto a = stencil(der.grad_op_wet, i, true), b = stencil(gg.grad_op_wet, i, true);
    expect_stencil(a, b);
    expect_stencil(stencil(der.grad_op_wet, i, false), stencil(gg.grad_op_wet, i, false));
  }
}

TEST(DerStencils, LeastSquaresOnLargeCellsIsNotIllConditioned) {
  // With power 2 the normal-matrix determinant scales as size^-4 (4e-12 on 1 km cells): the
  // conditioning test is relative, so large cells keep their least-squares weights.
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(4, 1000), testgrid::edges(4, 1000));
  DerRecord der;
  init(t, der, DerScheme::cbwlsfs, SlopeLimiter::none, true, 2);
  // The silent console is the real proof here. Green-Gauss is also exact on a uniform grid, so the
  // error check below would pass even if every cell had fallen back to it.
  EXPECT_EQ(t.out.str(), "");
  EXPECT_LT(max_error(t, der.grad_op_full, 0.3, -0.7), 2e-5);
}

TEST(DerStencils, WeightsThatAreNotNumbersStopTheRun) {
  // A degenerate cell or corrupt geometry gives weights that are not finite; their sums
  // are then not "at most 1e-5" and the builder must stop rather than store them.
  struct Case {
    const char* name;
    DerScheme scheme;
    void (*spoil)(TestGrid&);
  };
  const Case cases[] = {
      {"GG, cell of zero area", DerScheme::cbgg, [](TestGrid& t) { t.g.areap[13] = 0.0f; }},
      {"GG, face weight NaN", DerScheme::cbgg,
       [](TestGrid& t) { t.fintp(13, 2) = std::numeric_limits<real>::quiet_NaN(); }},
      {"GGCR, face weight NaN", DerScheme::cbggcr,
       [](TestGrid& t) { t.fintp(13, 2) = std::numeric_limits<real>::quiet_NaN(); }},
      {"WLS, neighbour centre NaN", DerScheme::cbwlsfs,
       [](TestGrid& t) { t.g.x[14] = std::numeric_limits<real>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(5, 10), testgrid::edges(5, 20));
    // The damage has to be done before der_init, which computes the weights from the areas,
    // centres and face weights.
    c.spoil(t);
    DerRecord der;
    EXPECT_THROW(init(t, der, c.scheme), RunStop);
    EXPECT_NE(t.out.str().find("ERROR: Problem calculating gradient coefficients"), std::string::npos)
        << t.out.str();
  }
}

TEST(DerStencils, StencilCapacityCoversEveryStencil) {
  for (int kind : {0, 2, 3}) {
    for (DerScheme s : {DerScheme::cbgg, DerScheme::cbwlsfs}) {
      SCOPED_TRACE("grid " + std::to_string(kind) + " " + std::string(der_scheme_name(s)));
      TestGrid t;
      make(t, kind);
      // Taken from the grid alone, before set-up, and then compared with what the operator was
      // really given.
      const int cap = der_stencil_capacity(t.g, s);
      DerRecord der;
      init(t, der, s);
      EXPECT_EQ(der.grad_op_full.nmaxst, cap);
      int used = 0;
      for (int i = 1; i <= t.g.ncells; ++i)
        used = std::max<int>({used, der.grad_op_full.nstx[i], der.grad_op_full.nsty[i]});
      EXPECT_LE(used, cap);
    }
  }
}

TEST(DerInit, StencilCapacityBeyondTheCountsStops) {
  // Stencil counts are held in 8 bits; an extended stencil too long for them must stop the
  // run at start-up rather than wrap a count.
  TestGrid t;
  testgrid::triangles(t, 3, 3, 10, 0.1);
  // One cell is enough, since the capacity follows the longest stencil: the cell itself, its 3
  // faces and 200 extended cells make 204, above the limit of 127.
  t.g.nstencil_ext[5] = 200;
  DerRecord der;
  EXPECT_THROW(init(t, der, DerScheme::cbwlsfs), RunStop);
  const int cap = der_stencil_capacity(t.g, DerScheme::cbwlsfs);
  EXPECT_EQ(cap, 1 + t.g.ncface[5] + 200);
  EXPECT_NE(t.out.str().find("ERROR: Gradient stencils need " + std::to_string(cap) +
                             " entries per cell,\n  more than the 127 a stencil count holds"),
            std::string::npos)
      << t.out.str();
}

// ---- refresh ------------------------------------------------------------------------------

std::vector<int> listed(const DerRecord& der) {
  // Only the first ngrad_cells entries belong to the latest refresh. The list is compared in
  // order, so the tests also expect it to be ascending.
  std::vector<int> v;
  for (int k = 1; k <= der.ngrad_cells; ++k) v.push_back(der.grad_cells[k]);
  return v;
}

TEST(DerRefresh, RebuildsExactlyTheChangedCellsAndTheirNeighbours) {
  for (DerScheme s : {DerScheme::cbgg, DerScheme::cbwlsfs, DerScheme::cbfd}) {
    SCOPED_TRACE(std::string(der_scheme_name(s)));
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(5, 10), testgrid::edges(5, 10));
    DerRecord der;
    init(t, der, s);
    // A step without change rebuilds nothing.
    der_refresh(der, t.inputs());
    EXPECT_EQ(der.ngrad_cells, 0);
    // A copy, whereas op below is a reference that follows the operator through later refreshes.
    // Comparing the two shows what each refresh changed.
    const GradOperator before = der.grad_op_wet;
    t.iwet[13] = 0;
    der_refresh(der, t.inputs());
    // With 5 cells to a row these are 13 itself, 8 and 18 (one row down and up) and 12 and 14 (its
    // sides).
    EXPECT_EQ(listed(der), (std::vector<int>{8, 12, 13, 14, 18}));
    const GradOperator& op = der.grad_op_wet;
    EXPECT_EQ(op.nstx[13], 0);
    EXPECT_EQ(op.nsty[13], 0);
    for (int nb : {8, 12, 14, 18})
      for (bool x : {true, false})
        for (const Entry& e : stencil(op, nb, x)) EXPECT_NE(e.cell, 13) << "neighbour " << nb;
    // Every other column is untouched.
    for (int i = 1; i <= t.g.ncells; ++i) {
      if (i == 8 || i == 12 || i == 13 || i == 14 || i == 18) continue;
      EXPECT_EQ(op.nstx[i], before.nstx[i]);
      for (int j = 1; j <= op.nstx[i]; ++j) EXPECT_EQ(op.wx(i, j), before.wx(i, j));
    }
    // The full operator keeps its stencils through the dry cell.
    EXPECT_GT(der.grad_op_full.nstx[13], 0);
    // Wetting again restores the original weights.
    t.iwet[13] = 1;
    der_refresh(der, t.inputs());
    for (int i = 1; i <= t.g.ncells; ++i) {
      ASSERT_EQ(op.nstx[i], before.nstx[i]);
      for (int j = 1; j <= op.nstx[i]; ++j) EXPECT_FLOAT_EQ(op.wx(i, j), before.wx(i, j));
    }
  }
}

TEST(DerRefresh, TracksTheFlagsTheOperatorWasBuiltFor) {
  // The operator is built while every cell is still dry (the state before the first wet and
  // dry update); the start-up then wets the cells and copies the flags to the previous time
  // level. The first refresh must still rebuild them.
  TestGrid t;
  testgrid::cartesian(t, testgrid::edges(4, 10), testgrid::edges(3, 10));
  t.iwet.fill(0);
  DerRecord der;
  init(t, der, DerScheme::cbgg);
  for (int i = 1; i <= t.g.ncells; ++i) EXPECT_EQ(der.grad_op_wet.nstx[i], 0);
  t.iwet.fill(1);
  // The refresh has to compare the flags with those used at the last build. A comparison with the
  // previous time level would find no change after such a start and leave all 12 cells without
  // stencils.
  der_refresh(der, t.inputs());
  EXPECT_EQ(der.ngrad_cells, t.g.ncells);
  for (int i = 1; i <= t.g.ncells; ++i) {
    SCOPED_TRACE(i);
    expect_stencil(stencil(der.grad_op_wet, i, true), stencil(der.grad_op_full, i, true));
    expect_stencil(stencil(der.grad_op_wet, i, false), stencil(der.grad_op_full, i, false));
  }
}

TEST(DerRefresh, GhostAndExtendedStencilChangesRebuildTheCellsThatSeeThem) {
  {
    SCOPED_TRACE("ghost cell");
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(3, 10), testgrid::edges(3, 10));
    DerRecord der;
    init(t, der, DerScheme::cbgg);
    const int ghost = t.g.cell2cell(1, 3);  // south of cell 1
    ASSERT_GT(ghost, t.g.ncells);
    t.iwet[ghost] = 0;
    der_refresh(der, t.inputs());
    // The ghost itself is not listed, only the active cell whose stencil reaches it.
    EXPECT_EQ(listed(der), (std::vector<int>{1}));
  }
  {
    SCOPED_TRACE("least squares, extended stencil");
    TestGrid t;
    testgrid::triangles(t, 3, 3, 10, 0.1);
    DerRecord der;
    init(t, der, DerScheme::cbwlsfs);
    const int c = 9;
    t.iwet[c] = 0;
    der_refresh(der, t.inputs());
    std::vector<int> want;
    for (int i = 1; i <= t.g.ncells; ++i) {
      // Works out the expected list by brute force, asking of every cell whether it sees cell c as
      // itself, across a face or through its extended stencil. Going through the cells in
      // ascending order gives the order the refresh uses.
      bool near = i == c;
      for (int k = 1; k <= t.g.ncface[i]; ++k) near = near || t.g.cell2cell(i, k) == c;
      for (int e = 1; e <= t.g.nstencil_ext[i]; ++e) near = near || t.g.stencil_ext(i, e) == c;
      if (near) want.push_back(i);
    }
    EXPECT_EQ(listed(der), want);
    for (int i : want)
      for (const Entry& e : stencil(der.grad_op_wet, i, true)) EXPECT_NE(e.cell, c);
  }
}

// ---- limiter spacing ratios -----------------------------------------------------------------

TEST(DerInit, LimiterSpacingRatios) {
  {
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(4, 10), testgrid::edges(4, 10));
    DerRecord der;
    init(t, der, DerScheme::cbgg, SlopeLimiter::none);
    // Without a limiter the ratio arrays stay empty, so they must not be indexed in that case.
    EXPECT_TRUE(der.lim_ratio_x.empty());
    EXPECT_TRUE(der.lim_ratio_y.empty());
    // Sets up the same record again with a limiter, which has to fill the arrays for the ghost
    // cells as well.
    init(t, der, DerScheme::cbgg, SlopeLimiter::minmod);
    for (int i = 1; i <= t.g.ncells_total; ++i) {
      EXPECT_EQ(der.lim_ratio_x[i], 1.0f);
      EXPECT_EQ(der.lim_ratio_y[i], 1.0f);
    }
  }
  {
    TestGrid t;
    testgrid::cartesian(t, testgrid::edges(5, 10, 0, 1.1), testgrid::edges(5, 10, 0, 1.2));
    DerRecord der;
    init(t, der, DerScheme::cbgg, SlopeLimiter::bj);
    // If widths grow by 1.1 from w, columns 2 to 4 are w, 1.1w and 1.21w wide, and the centres lie
    // 1.05w and 1.155w apart. The ratio 1.05/1.155 is 1/1.1, about 0.909.
    const int p = 13;  // interior cell
    EXPECT_NEAR(der.lim_ratio_x[p], 1 / 1.1, 1e-6);
    EXPECT_NEAR(der.lim_ratio_y[p], 1 / 1.2, 1e-6);
  }
}

}  // namespace
}  // namespace qel
