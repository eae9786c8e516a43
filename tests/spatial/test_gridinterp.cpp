// Coefficients between the flow grid, the wave grid, parent grids and meshes: known
// records on small grids, the appliers' modes, and the indexed builders against plain
// scans of every cell on random grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "core/diag.h"
#include "spatial/choices.h"
#include "spatial/gridinterp.h"
#include "grid/polygon.h"
#include "spatial_test_util.h"
#include "test_console.h"
#include "test_files.h"

namespace qel {
namespace {

using spatialtest::GridCase;

// Tests transfer coefficients on small grids with hand-worked records and on random grids where
// the builders must equal plain scans exactly. Helpers supply edges, wave grids and mesh text,
// GridCase adds the geometry, a builder fills index and weight arrays, and the appliers turn these
// into field values. The scans try a matching centre first, then enclosing shapes, then the
// nearest cell with a taper, and this order decides ties. Cells, rows and columns count from 1,
// and cell numbers above ncells are ghosts. A change of search order or arithmetic in a builder
// has to be mirrored in its scan.
std::vector<double> edges(int n, double d, double x0 = 0.0) {
  std::vector<double> e(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) e[static_cast<std::size_t>(i)] = x0 + d * i;
  return e;
}

/// A wave grid from its widths, centres at the half sums as the steering builds them.
WaveGridGeom wave_grid(const std::vector<real>& dx, const std::vector<real>& dy, real x0 = 0,
                       real y0 = 0, real angle = 0) {
  WaveGridGeom w;
  w.wave_ni = static_cast<int>(dx.size());
  w.wave_nj = static_cast<int>(dy.size());
  // Centres are measured along the wave grid's own axes from its corner; origin and angle are only
  // stored here and applied by the builders.
  w.wave_x0 = x0, w.wave_y0 = y0, w.wave_angle = angle;
  w.wg_dx.assign(w.wave_ni), w.wg_dy.assign(w.wave_nj);
  w.wg_xc.assign(w.wave_ni), w.wg_yc.assign(w.wave_nj);
  for (int i = 1; i <= w.wave_ni; ++i) {
    w.wg_dx[i] = dx[static_cast<std::size_t>(i - 1)];
    // Widths 4 and 6 give centres 2 and 2 + (4 + 6) / 2 = 7.
    w.wg_xc[i] = i == 1 ? w.wg_dx[1] / 2 : w.wg_xc[i - 1] + (w.wg_dx[i - 1] + w.wg_dx[i]) / 2;
  }
  for (int j = 1; j <= w.wave_nj; ++j) {
    w.wg_dy[j] = dy[static_cast<std::size_t>(j - 1)];
    w.wg_yc[j] = j == 1 ? w.wg_dy[1] / 2 : w.wg_yc[j - 1] + (w.wg_dy[j - 1] + w.wg_dy[j]) / 2;
  }
  return w;
}

// One flag per cell, indexed directly by cell number, so slot 0 is spare; zero means that the cell
// is on no boundary string.
std::vector<char> no_strings(const GridRecord& g) {
  return std::vector<char>(static_cast<std::size_t>(g.ncells) + 1, 0);
}

TEST(SpatialInterpWeights, TaperAndTriangleWeightsReproduceLinearFields) {
  // The taper falls from 1 at the source through one half at half the distance to 0 at the full
  // distance, and stays 0 beyond it.
  EXPECT_FLOAT_EQ(interp_taper(0.0f, 100.0f), 1.0f);
  EXPECT_NEAR(interp_taper(50.0f, 100.0f), 0.5f, 1e-6f);
  EXPECT_NEAR(interp_taper(100.0f, 100.0f), 0.0f, 1e-6f);
  EXPECT_NEAR(interp_taper(1e6f, 100.0f), 0.0f, 1e-6f);

  testsupport::TestConsole con;
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int t = 0; t < 200; ++t) {
    SCOPED_TRACE(t);
    // Far from the origin, as projected coordinates are.
    const real x0 = 4.5e5f, y0 = 3.2e6f;
    // Shifting the second corner 100 m east and the third 100 m north mostly keeps the three from
    // falling on one line.
    const real xt[3] = {x0 + 100 * u(rng), x0 + 100 + 100 * u(rng), x0 + 100 * u(rng)};
    const real yt[3] = {y0 + 100 * u(rng), y0 + 100 * u(rng), y0 + 100 + 100 * u(rng)};
    // b is drawn from what a leaves over, so all three shares are at least 0 and the point lies in
    // the triangle: a = 0.6 and a draw of 0.5 give 0.6, 0.2, 0.2.
    const real a = u(rng), b = u(rng) * (1 - a);
    const real xp = a * xt[0] + b * xt[1] + (1 - a - b) * xt[2];
    const real yp = a * yt[0] + b * yt[1] + (1 - a - b) * yt[2];
    real w[3];
    triangle_weights(con.d, xp, yp, xt, yt, w);
    // Weights that sum to 1 and reproduce the position reproduce any linear field, so one such
    // field tests them all.
    auto f = [&](real x, real y) { return 2.0f * (x - x0) - 3.0f * (y - y0) + 500.0f; };
    const real fi = w[0] * f(xt[0], yt[0]) + w[1] * f(xt[1], yt[1]) + w[2] * f(xt[2], yt[2]);
    // Floats near 3.2e6 are 0.25 apart, so the expected value is taken at the rounded xp, yp that
    // triangle_weights was given, not at the exact position.
    EXPECT_NEAR(fi, f(xp, yp), 1e-4f * std::fabs(f(xp, yp)) + 2e-2f);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);
  }
}

TEST(SpatialInterpWeights, DegenerateTriangleStopsAfterConsoleMessage) {
  testsupport::TestConsole con;
  // The newline answers the key press that the error message waits for.
  con.in.str("\n");
  // The three corners lie on the line y = x, so the triangle has no area and the weights have no
  // solution.
  const real xt[3] = {0, 1, 2}, yt[3] = {0, 1, 2};
  real w[3];
  EXPECT_THROW(triangle_weights(con.d, 0.5f, 0.2f, xt, yt, w), RunStop);
  const std::string out = con.out.str();
  EXPECT_NE(out.find("ERROR: Problem calculating interpolation coefficients\nw = "), std::string::npos);
  EXPECT_NE(out.find("\nxt(1:3) = "), std::string::npos);
  EXPECT_NE(out.find("\nd = "), std::string::npos);
  EXPECT_NE(out.find("  Press any key to continue.\n"), std::string::npos);
}

TEST(SpatialInterpWeights, PolygonQuadAndCurveHelpers) {
  testsupport::TestConsole con;
  const real xq[4] = {0, 1, 1, 0}, yq[4] = {0, 0, 1, 1};
  real w[4];
  quad_weights(con.d, 0.5f, 0.5f, xq, yq, w);
  for (real v : w) EXPECT_NEAR(v, 0.25f, 1e-6f);
  polygon_weights(con.d, 0.0f, 0.0f, std::span<const real>(xq, 4), std::span<const real>(yq, 4), w);
  EXPECT_GT(w[0], 0.999f);  // on a corner: that corner takes (almost) all
  const real x2[2] = {1, 3}, y2[2] = {10, 30};
  EXPECT_FLOAT_EQ(interp_linear_2pt(x2, y2, 2.0f), 20.0f);
  // Beyond the last point the curve is held at its end value and not extended.
  EXPECT_FLOAT_EQ(interp_linear_2pt(x2, y2, 9.0f), 30.0f);
  const real x3[3] = {0, 1, 2}, y3[3] = {0, 1, 4};
  // The points lie on y = x * x, so 1.5 gives 2.25; the two calls after it are outside the range
  // and get the end values 0 and 4.
  EXPECT_FLOAT_EQ(interp_quadratic_3pt(x3, y3, 1.5f), 2.25f);
  EXPECT_FLOAT_EQ(interp_quadratic_3pt(x3, y3, -1.0f), 0.0f);
  EXPECT_FLOAT_EQ(interp_quadratic_3pt(x3, y3, 3.0f), 4.0f);
}

// 10 x 8 flow cells of 10 m; wave cells of 5 m starting 2.5 m from the flow origin, so
// that wave centres stand on flow centres, on faces, and on the corners of four cells.
TEST(SpatialFlowToWave, RectangleRecordsOnACartesianGrid) {
  GridCase gc;
  gc.cart(edges(10, 10.0), edges(8, 10.0));
  const GridRecord& g = gc.m.grid;
  // Wave centre i stands at 2.5 + 2.5 + 5 (i - 1) = 5i metres, and j likewise, so (2, 2) is at
  // (10, 10) and (21, 5) at (105, 25).
  const WaveGridGeom wg = wave_grid(std::vector<real>(30, 5.0f), std::vector<real>(24, 5.0f), 2.5f, 2.5f);
  FlowToWaveCoefs c;
  interp_coefs_flow_to_wave_rect(gc.m.diag, g, wg, 20.0f, no_strings(g), c);

  // Wave (1, 1) at (5, 5): flow cell 1's centre.
  EXPECT_EQ(c.count(1, 1), 1);
  EXPECT_EQ(c.cell(1, 1, 1), 1);
  EXPECT_FLOAT_EQ(c.weight(1, 1, 1), 1.0f);
  // Wave (2, 2) at (10, 10): the corner of cells 1, 2, 12, 11.
  EXPECT_EQ(c.count(2, 2), 4);
  // The four cells run anticlockwise from the south-west one; with ten columns, the cell above 1
  // is 11 and the one above 2 is 12.
  EXPECT_EQ(c.cell(2, 2, 1), 1);
  EXPECT_EQ(c.cell(2, 2, 2), 2);
  EXPECT_EQ(c.cell(2, 2, 3), 12);
  EXPECT_EQ(c.cell(2, 2, 4), 11);
  for (int s = 1; s <= 4; ++s) EXPECT_FLOAT_EQ(c.weight(2, 2, s), 0.25f);
  // Beyond the grid (x = 105 m and on): no string cell, so no transfer (count -1, ghost).
  EXPECT_EQ(c.count(21, 5), -1);
  EXPECT_GT(c.cell(21, 5, 1), g.ncells);
  EXPECT_TRUE(gc.out.str().ends_with("  Percent complete: 100.00\n"));

  // A linear field comes through the bilinear records exactly.
  CellField<real> v(g.ncells_total), vy(g.ncells_total);
  CellField<int> wet(g.ncells_total, 1);
  // Ghost cells get values too, because records of count -1 name them as their source.
  for (int k = 1; k <= g.ncells_total; ++k) v[k] = 3.0f * g.x[k] - 2.0f * g.y[k], vy[k] = 1.0f;
  // The fill of -5 shows afterwards which wave cells the applier left alone.
  Array2<real> out(30, 24, -5.0f), outy(30, 24, -5.0f);
  interp_apply_flow2wave_scalar(v, wet, c, out, -999.0f, Extrapolation::scale);
  // Columns to 19 and rows to 15 reach x = 95 and y = 75, the last flow centres; past these there
  // are no four cells around a point.
  for (int i = 1; i <= 19; ++i)
    for (int j = 1; j <= 15; ++j) {
      const real x = 2.5f + wg.wg_xc[i], y = 2.5f + wg.wg_yc[j];
      EXPECT_NEAR(out(i, j), 3.0f * x - 2.0f * y, 1e-3f) << i << " " << j;
    }
  EXPECT_FLOAT_EQ(out(21, 5), -5.0f);  // count -1 keeps the wave value

  // The same cell on a boundary string extrapolates with the taper instead.
  std::vector<char> on(no_strings(g));
  // With ten columns, cell 10j is the last one of row j.
  for (int j = 1; j <= 8; ++j) on[static_cast<std::size_t>(10 * j)] = 1;  // east column
  interp_coefs_flow_to_wave_rect(gc.m.diag, g, wg, 20.0f, on, c);
  EXPECT_EQ(c.count(21, 5), 0);
  EXPECT_EQ(c.cell(21, 5, 1), 30);  // column 10, row 3: centre (95, 25)
  // The wave centre (105, 25) is 10 m from (95, 25), half of the 20 m extrapolation distance.
  EXPECT_NEAR(c.weight(21, 5, 1), interp_taper(10.0f, 20.0f), 1e-6f);
}

// The extrapolation modes and the mask, for one record of each kind.
TEST(SpatialFlowToWave, AppliersFollowModesMaskAndNullValue) {
  FlowToWaveCoefs c;
  c.assign(3, 1, 4);
  // The first target is interpolated: 0.25 x 4 + 0.75 x 8 = 7. The second has count 0 and is
  // extrapolated from cell 2, and the third has count -1 and gets no transfer.
  c.count(1, 1) = 2, c.cell(1, 1, 1) = 1, c.cell(1, 1, 2) = 2;
  c.weight(1, 1, 1) = 0.25f, c.weight(1, 1, 2) = 0.75f;
  c.count(2, 1) = 0, c.cell(2, 1, 1) = 2, c.weight(2, 1, 1) = 0.5f;
  c.count(3, 1) = -1, c.cell(3, 1, 1) = 3, c.weight(3, 1, 1) = 0.5f;
  CellField<real> v(3), vy(3);
  v[1] = 4, v[2] = 8, v[3] = 100;
  vy[1] = -4, vy[2] = -8, vy[3] = -100;
  // interp is expected at the first target and extrap at the second, both holding 2 beforehand;
  // blend mixes by the weight, 0.5 x 8 + 0.5 x 2 = 5.
  struct Case {
    Extrapolation mode;
    bool dry2;
    real interp, extrap;
  } cases[] = {
      {Extrapolation::none, false, 7.0f, 2.0f},   // the extrapolated target keeps its value
      {Extrapolation::scale, false, 7.0f, 4.0f},  // 0.5 x 8
      {Extrapolation::blend, false, 7.0f, 5.0f},  // of 2 and 8
      {Extrapolation::copy, false, 7.0f, 8.0f},
      {static_cast<Extrapolation>(4), false, 7.0f, 2.0f},  // a value without a row: unchanged
      {Extrapolation::scale, true, 4.0f, -999.0f},         // a dry source gives the null value
      {Extrapolation::none, true, 4.0f, 2.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << static_cast<int>(k.mode) << " "
                                      << choice_label(extrapolations, k.mode) << " dry " << k.dry2);
    CellField<int> mask(3, 1);
    // With cell 2 dry, the first target is rescaled to what is left, 0.25 x 4 / 0.25 = 4, while
    // the second loses its only source.
    if (k.dry2) mask[2] = 0;
    Array2<real> out(3, 1, 2.0f), ox(3, 1, 2.0f), oy(3, 1, 2.0f);
    interp_apply_flow2wave_scalar(v, mask, c, out, -999.0f, k.mode);
    EXPECT_FLOAT_EQ(out(1, 1), k.interp);
    EXPECT_FLOAT_EQ(out(2, 1), k.extrap);
    // Count -1 keeps the old value in every listed mode, wet or dry.
    EXPECT_FLOAT_EQ(out(3, 1), 2.0f);
    interp_apply_flow2wave_vector(v, vy, mask, c, ox, oy, -999.0f, k.mode);
    EXPECT_FLOAT_EQ(ox(1, 1), k.interp);
    // The y field is the x field negated, so the results must be too. This is not asked of the
    // second target, where a kept 2 or the null value has the same sign in both components.
    EXPECT_FLOAT_EQ(oy(1, 1), -k.interp);
    EXPECT_FLOAT_EQ(ox(2, 1), k.extrap);
  }
  // Every listed cell dry: null for both components together.
  CellField<int> dry(3, 0);
  Array2<real> ox(3, 1, 2.0f), oy(3, 1, 2.0f);
  interp_apply_flow2wave_vector(v, vy, dry, c, ox, oy, -999.0f, Extrapolation::scale);
  EXPECT_FLOAT_EQ(ox(1, 1), -999.0f);
  EXPECT_FLOAT_EQ(oy(1, 1), -999.0f);
}

// A distance of 0 and a wave grid one column wide must each stop the run with a message that names
// the cause. Both messages collect in the same console stream, so each search looks for its own
// text.
TEST(SpatialFlowToWave, BadExtrapolationDistanceOrWaveGridStops) {
  GridCase gc;
  gc.cart(edges(3, 10.0), edges(3, 10.0));
  FlowToWaveCoefs c;
  const std::vector<char> on = no_strings(gc.m.grid);
  EXPECT_THROW(interp_coefs_flow_to_wave_rect(gc.m.diag, gc.m.grid, wave_grid({5, 5}, {5, 5}), 0.0f, on, c),
               RunStop);
  EXPECT_NE(gc.out.str().find("FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE"), std::string::npos);
  WaveToFlowCoefs w;
  EXPECT_THROW(interp_coefs_wave_to_flow_rect(gc.m.diag, gc.m.grid, wave_grid({5}, {5, 5}), 10.0f, w),
               RunStop);
  EXPECT_NE(gc.out.str().find("Wave grid must have at least 2 cells in each direction"), std::string::npos);
}

TEST(SpatialWaveToFlow, EdgeBandMatchingAndExtrapolation) {
  // Flow cells of 10 m over 0..60 x 0..40; wave grid of 10 m cells over 5..55 x 5..35.
  GridCase gc;
  gc.cart(edges(6, 10.0), edges(4, 10.0));
  const GridRecord& g = gc.m.grid;
  // The wave centres stand at x = 10 to 50 and y = 10 to 30 in steps of 10, so the outer flow
  // centres fall outside the centres but inside the wave cells.
  const WaveGridGeom wg = wave_grid(std::vector<real>(5, 10.0f), std::vector<real>(3, 10.0f), 5.0f, 5.0f);
  WaveToFlowCoefs c;
  interp_coefs_wave_to_flow_rect(gc.m.diag, g, wg, 30.0f, c);
  // Flow cell 1 at (5, 5): in the half-cell band of wave cell (1, 1) (centre (10, 10)).
  EXPECT_EQ(c.index(1, 1), 1);
  EXPECT_EQ(c.index(1, 2), 1);
  EXPECT_FLOAT_EQ(c.weight(1, 1), 1.0f);
  EXPECT_FLOAT_EQ(c.weight(1, 2), 0.0f);
  // Flow cell 9 (column 3, row 2) at (25, 15): bilinear between wave centres 20..30, 10..20.
  EXPECT_EQ(c.index(9, 1), 2);
  // The two indices name only the low corner of the four wave cells; (25, 15) is halfway between
  // centres both ways, hence four quarters.
  EXPECT_EQ(c.index(9, 2), 1);
  for (int q = 1; q <= 4; ++q) EXPECT_FLOAT_EQ(c.weight(9, q), 0.25f);
  // Ghost cells beyond the west wall at x = -5: outer ring, column 1.
  bool any = false;
  for (int k = g.ncells + 1; k <= g.ncells_total; ++k)
    if (g.x[k] < 0.0f) {
      any = true;
      // A negative index marks extrapolation, and its size is the wave column or row to take the
      // value from.
      EXPECT_EQ(c.index(k, 1), -1);
      EXPECT_LT(c.index(k, 2), 0);
    }
  // Without this check the loop would pass even if no ghost cell lay west of the wall.
  EXPECT_TRUE(any);

  // Ties in the outer ring go to the columns, first row first.
  const WaveGridGeom w2 = wave_grid({1, 1}, {1, 1});
  GridCase one;
  one.cart({0.0, 2.0, 4.0}, {0.0, 2.0});
  one.m.grid.grid_yorigin = -6.0f;  // cell 1 centred at (1, -5), as far from (1, 1) as (2, 1)
  // The wave centres (0.5, 0.5) and (1.5, 0.5) are both 0.5 m aside and 5.5 m up from cell 1, so
  // an equal distance must not displace the first one taken.
  interp_coefs_wave_to_flow_rect(one.m.diag, one.m.grid, w2, 100.0f, c);
  EXPECT_EQ(c.index(1, 1), -1);
  EXPECT_EQ(c.index(1, 2), -1);

  // Modes on a far cell: weight 0 beyond the distance.
  WaveToFlowCoefs far;
  far.index.assign(2, 2, 0);
  far.weight.assign(2, 4, 0.0f);
  // The first flow cell takes wave cell (2, 1), value 6, by extrapolation with weight 0.
  far.index(1, 1) = -2, far.index(1, 2) = -1, far.weight(1, 1) = 0.0f;
  // The second flow cell is interpolated between (1, 1) and (2, 1): 0.5 x 2 + 0.5 x 6 = 4. The
  // other two corners would be in a row this grid lacks, and have weight 0.
  far.index(2, 1) = 1, far.index(2, 2) = 1, far.weight(2, 1) = 0.5f, far.weight(2, 2) = 0.5f;
  Array2<real> wv(2, 1, 0.0f);
  wv(1, 1) = 2.0f, wv(2, 1) = 6.0f;
  Array2<int> mask(2, 1, 1);
  // At weight 0, scale gives 0 x 6 = 0, blend falls back wholly on the old 7, and copy ignores the
  // weight and gives 6.
  const std::pair<Extrapolation, real> far_cases[] = {
      {Extrapolation::none, 7.0f}, {Extrapolation::scale, 0.0f}, {Extrapolation::blend, 7.0f},
      {Extrapolation::copy, 6.0f}};
  for (auto [mode, far_value] : far_cases) {
    SCOPED_TRACE(choice_label(extrapolations, mode));
    CellField<real> out(2, 7.0f);
    interp_apply_wave2flow_scalar(wv, mask, far, out, -999.0f, mode);
    EXPECT_FLOAT_EQ(out[1], far_value);
    EXPECT_FLOAT_EQ(out[2], 4.0f);  // corners clipped at the last column: (2,1) twice
  }
  // Masking (2, 1) takes the only source of the first flow cell, which becomes null even under
  // copy; the second is rescaled to 0.5 x 2 / 0.5 = 2.
  mask(2, 1) = 0;
  CellField<real> out(2, 7.0f), oy(2, 7.0f);
  interp_apply_wave2flow_vector(wv, wv, mask, far, out, oy, -999.0f, Extrapolation::copy);
  EXPECT_FLOAT_EQ(out[1], -999.0f);
  EXPECT_FLOAT_EQ(oy[1], -999.0f);
  EXPECT_FLOAT_EQ(out[2], 2.0f);
}

// A 4 x 3 parent grid of 10 m cells whose cell 6 (column 2, row 2) is land.
TEST(SpatialParentGrid, MatchingBilinearOneCellTriangleAndNearest) {
  GridCase pc;
  pc.cart(edges(4, 10.0), edges(3, 10.0), {6});
  GridRecord& g = pc.m.grid;
  // The points below are in world coordinates, so the origin has to be set before the view is
  // made; less the origin they are (5, 5), (30, 10), (8, 13), (8, 8) and (300, 5).
  g.grid_xorigin = 1000.0f, g.grid_yorigin = 2000.0f;
  const std::vector<real> xp = {1005.0f, 1030.0f, 1008.0f, 1008.0f, 1300.0f};
  const std::vector<real> yp = {2005.0f, 2010.0f, 2013.0f, 2008.0f, 2005.0f};
  PointCoefs c;
  interp_coefs_parent_grid(pc.m.diag, parent_view_of(g), xp, yp, 1.0e6f, c);
  // On cell 1's centre.
  EXPECT_EQ(c.count(1), 1);
  EXPECT_EQ(c.item(1, 1), 1);
  // (30, 10): the corner of cells 3, 4 and the two above (active 3, 4, 8, 7 of 11).
  EXPECT_EQ(c.count(2), 4);
  for (int s = 1; s <= 4; ++s) EXPECT_FLOAT_EQ(c.weight(2, s), 0.25f);
  // (8, 13): inside cell 5 (column 1, row 2), whose east neighbour is land and west side a
  // wall: none of its triangles has two active corners, and no other cell is tried.
  EXPECT_EQ(c.count(3), 0);
  EXPECT_EQ(c.item(3, 1), 5);
  // (8, 8): cell 1's quadrilateral has the land cell as its north-east corner; the
  // triangle of cell 1 and its north and east neighbours holds it.
  EXPECT_EQ(c.count(4), 3);
  EXPECT_EQ(c.item(4, 1), 1);
  EXPECT_EQ(c.item(4, 2), 5);
  EXPECT_EQ(c.item(4, 3), 2);
  // Between the centres (5, 5), (5, 15) and (15, 5), the point (8, 8) lies 3/10 of the way north
  // and 3/10 east, which leaves 0.4 for cell 1.
  EXPECT_NEAR(c.weight(4, 1), 0.4f, 1e-6f);
  EXPECT_NEAR(c.weight(4, 2), 0.3f, 1e-6f);
  EXPECT_NEAR(c.weight(4, 3), 0.3f, 1e-6f);
  // A triangle leaves the fourth slot unused, and it must hold 0.
  EXPECT_FLOAT_EQ(c.weight(4, 4), 0.0f);
  // Far away: nearest cell with the taper of 1e6 m (nearly 1).
  EXPECT_EQ(c.count(5), 0);
  // The point is 265 m from this cell's centre at (35, 5).
  EXPECT_EQ(c.item(5, 1), 4);
  EXPECT_GT(c.weight(5, 1), 0.999f);
}

TEST(SpatialMeshPoints, FirstTriangleWinsAndOutsideTakesTheNearestNode) {
  // Nodes 1 (0,0), 2 (1,0), 3 (1,1), 4 (0,1); triangles (1 2 3) and (1 3 4).
  Array2<int> tri(2, 3);
  tri(1, 1) = 1, tri(1, 2) = 2, tri(1, 3) = 3;
  tri(2, 1) = 1, tri(2, 2) = 3, tri(2, 3) = 4;
  Array1<real> xn(4), yn(4);
  xn[1] = 0, yn[1] = 0, xn[2] = 1, yn[2] = 0, xn[3] = 1, yn[3] = 1, xn[4] = 0, yn[4] = 1;
  // The points lie on the shared diagonal, inside the second triangle, and outside both.
  const std::vector<real> xp = {0.5f, 0.25f, 3.0f}, yp = {0.5f, 0.75f, 3.0f};
  testsupport::TestConsole con;
  PointCoefs c;
  interp_coefs_points(con.d, tri, xn, yn, xp, yp, 1e20f, c);
  EXPECT_EQ(c.count(1), 3);  // on the shared diagonal: the first triangle
  EXPECT_EQ(c.item(1, 1), 1);
  EXPECT_EQ(c.item(1, 2), 2);
  EXPECT_EQ(c.item(1, 3), 3);
  EXPECT_EQ(c.count(2), 3);
  EXPECT_EQ(c.item(2, 3), 4);
  // Weighting the nodes' x coordinates 0, 1 and 0 must give back the point's own x.
  EXPECT_NEAR(c.weight(2, 1) * 0 + c.weight(2, 2) * 1 + c.weight(2, 3) * 0, 0.25f, 1e-6f);
  EXPECT_EQ(c.count(3), 0);
  EXPECT_EQ(c.item(3, 1), 3);
  // At a distance limit of 1e20 the taper has not fallen measurably, so the nearest node counts in
  // full.
  EXPECT_FLOAT_EQ(c.weight(3, 1), 1.0f);
}

// ---- The indexed builders against plain scans of every cell -------------------------

real dist_of(real dx, real dy) { return std::sqrt(dx * dx + dy * dy + 1e-15f); }

// Searches all cells for each wave centre: a matching flow centre, then a rectangle of four
// centres, then a triangle in the containing cell, then the nearest cell. The results are compared
// bit for bit, so both the order of the loops and the form of each expression matter.
void brute_flow_to_wave_rect(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg, real dist,
                             const std::vector<char>& on, FlowToWaveCoefs& c) {
  const int n = g.ncells;
  c.assign(wg.wave_ni, wg.wave_nj, 4);
  const real a = g.grid_angle * 0.017453292f, b = wg.wave_angle * 0.017453292f;
  const real ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  // A neighbour number of 0 means none and one above n a ghost; neither may be an interpolation
  // source.
  auto act = [n](int k) { return k >= 1 && k <= n; };
  // Counts the faces of cell k on one side, since a side may be shared with more than one
  // neighbour.
  auto ndir = [&](int k, int dir) {
    int m = 0;
    for (int f = 1; f <= g.ncface[k]; ++f) m += g.idirface(k, f) == dir;
    return m;
  };
  for (int i = 1; i <= wg.wave_ni; ++i)
    for (int j = 1; j <= wg.wave_nj; ++j) {
      // The wave centre goes from the wave grid's axes to world coordinates, then by the inverse
      // turn into the flow grid's axes, in which g.x and g.y are held.
      const real X = wg.wave_x0 + wg.wg_xc[i] * cb - wg.wg_yc[j] * sb;
      const real Y = wg.wave_y0 + wg.wg_xc[i] * sb + wg.wg_yc[j] * cb;
      const real xl = ca * (X - g.grid_xorigin) + sa * (Y - g.grid_yorigin);
      const real yl = ca * (Y - g.grid_yorigin) - sa * (X - g.grid_xorigin);
      // A record lies in consecutive slots: idx[0] is the count, the cells follow from idx[1], and
      // w[s] belongs to idx[s + 1].
      int* idx = &c.index(i, j, 1);
      real* w = &c.weight(i, j, 1);
      bool done = false;
      // A match means within 1 percent of the cell's own size on each axis; it comes first so that
      // a point on a centre gets one source.
      for (int l = 1; l <= n && !done; ++l)
        if (std::fabs(g.x[l] - xl) <= 0.01f * g.dxcell[l] && std::fabs(g.y[l] - yl) <= 0.01f * g.dycell[l])
          idx[0] = 1, idx[1] = l, w[0] = 1, done = true;
      for (int m = 1; m <= n && !done; ++m) {
        // With exactly one face in each of directions 1 and 2, faces 1 and 2 lead to the north and
        // east neighbours, which the lookups below rely on.
        if (ndir(m, 1) != 1 || ndir(m, 2) != 1) continue;
        const int e = g.cell2cell(m, 2);
        // Cell e has to be tested for 0 before its faces are read.
        if (e == 0 || ndir(e, 1) != 1 || g.cell2cell(e, 1) == 0) continue;
        const int nb = g.cell2cell(m, 1), ne = g.cell2cell(e, 1);
        if (!act(nb) || !act(e) || !act(ne)) continue;
        // Both ends count as inside, so a point on the line between two rectangles goes to the
        // lower-numbered m.
        if (!(g.x[m] <= xl && xl <= g.x[e] && g.y[m] <= yl && yl <= g.y[nb])) continue;
        // For centres at 5 and 15, a point at 10 gives tx = 0.5; with ty = 0.5 as well, each
        // weight is 0.25. The weights follow the order of the cells, m, e, ne, nb.
        const real tx = std::clamp((xl - g.x[m]) / (g.x[e] - g.x[m]), 0.0f, 1.0f);
        const real ty = std::clamp((yl - g.y[m]) / (g.y[nb] - g.y[m]), 0.0f, 1.0f);
        idx[0] = 4, idx[1] = m, idx[2] = e, idx[3] = ne, idx[4] = nb;
        w[0] = (1 - tx) * (1 - ty), w[1] = tx * (1 - ty), w[2] = tx * ty, w[3] = (1 - tx) * ty;
        done = true;
      }
      for (int p = 1; p <= n && !done; ++p) {
        // The small allowance keeps a point on a cell face from being lost to rounding.
        if (!(2 * std::fabs(g.x[p] - xl) <= g.dxcell[p] + 1e-5f && 2 * std::fabs(g.y[p] - yl) <= g.dycell[p] + 1e-5f))
          continue;
        const int nf = g.ncface[p];
        for (int k = 1; k <= nf && !done; ++k) {
          // Each face is paired with the next and the last with the first, so four faces give the
          // pairs 1-2, 2-3, 3-4 and 4-1.
          const int q = g.cell2cell(p, k), r = g.cell2cell(p, k == nf ? 1 : k + 1);
          if (!act(q) || !act(r)) continue;
          const real xt[3] = {g.x[p], g.x[q], g.x[r]}, yt[3] = {g.y[p], g.y[q], g.y[r]};
          if (!point_in_triangle(xl, yl, xt, yt)) continue;
          idx[0] = 3, idx[1] = p, idx[2] = q, idx[3] = r;
          triangle_weights(d, xl, yl, xt, yt, std::span<real, 3>(w, 3));
          done = true;
        }
      }
      if (done) continue;
      real best = 1e20f;
      int near = 0;
      // The strict comparison leaves the lowest-numbered cell in place when distances are equal.
      for (int k = 1; k <= n; ++k)
        if (dist_of(g.x[k] - xl, g.y[k] - yl) < best) best = dist_of(g.x[k] - xl, g.y[k] - yl), near = k;
      idx[1] = near;
      // Only a nearest cell on a boundary string may extrapolate, as count 0; near is tested first
      // because slot 0 is no cell.
      if (near > 0 && on[static_cast<std::size_t>(near)]) {
        idx[0] = 0, w[0] = interp_taper(best, dist);
        continue;
      }
      // Otherwise the nearest ghost is recorded with count -1, on which the appliers leave the
      // wave value as it is.
      real bg = 1e20f;
      int ng = 0;
      for (int k = n + 1; k <= g.ncells_total; ++k)
        if (dist_of(g.x[k] - xl, g.y[k] - yl) < bg) bg = dist_of(g.x[k] - xl, g.y[k] - yl), ng = k;
      idx[0] = -1, idx[1] = ng, w[0] = interp_taper(bg, dist);
    }
}

// Finds a source for every flow cell, ghosts included: a matching wave centre, then the four
// centres around the point, then the wave cell that contains it, then the nearest cell of the
// outer ring. One scan serves both grid kinds through rect.
void brute_wave_to_flow(const GridRecord& g, const WaveGridGeom& wg, real dist, bool rect,
                        WaveToFlowCoefs& c) {
  const int ni = wg.wave_ni, nj = wg.wave_nj;
  c.index.assign(g.ncells_total, 2, 0);
  c.weight.assign(g.ncells_total, 4, 0.0f);
  const real a = g.grid_angle * 0.017453292f, b = wg.wave_angle * 0.017453292f;
  const real ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  for (int k = 1; k <= g.ncells_total; ++k) {
    real X = g.x[k], Y = g.y[k];
    // Cartesian centres are held along the grid's own axes and must be turned and moved to world
    // coordinates; mesh centres are in world coordinates already.
    if (rect) X = g.grid_xorigin + g.x[k] * ca - g.y[k] * sa, Y = g.grid_yorigin + g.x[k] * sa + g.y[k] * ca;
    const real xl = cb * (X - wg.wave_x0) + sb * (Y - wg.wave_y0);
    const real yl = cb * (Y - wg.wave_y0) - sb * (X - wg.wave_x0);
    int* idx = &c.index(k, 1);
    real* w = &c.weight(k, 1);
    bool done = false;
    // Centres match within 1 mm here, whatever the cell size; the loop over columns is the outer
    // one.
    for (int i = 1; i <= ni && !done; ++i)
      for (int j = 1; j <= nj && !done; ++j)
        if (dist_of(xl - wg.wg_xc[i], yl - wg.wg_yc[j]) < 0.001f) idx[0] = i, idx[1] = j, w[0] = 1, done = true;
    for (int i = 1; i <= ni - 1 && !done; ++i) {
      if (!(wg.wg_xc[i] <= xl && xl <= wg.wg_xc[i + 1])) continue;
      for (int j = 1; j <= nj - 1 && !done; ++j) {
        if (!(wg.wg_yc[j] <= yl && yl <= wg.wg_yc[j + 1])) continue;
        const real tx = std::clamp((xl - wg.wg_xc[i]) / (wg.wg_xc[i + 1] - wg.wg_xc[i]), 0.0f, 1.0f);
        const real ty = std::clamp((yl - wg.wg_yc[j]) / (wg.wg_yc[j + 1] - wg.wg_yc[j]), 0.0f, 1.0f);
        // Only the low corner is stored; the weights then go to (i, j), (i + 1, j), (i + 1, j + 1)
        // and (i, j + 1).
        idx[0] = i, idx[1] = j;
        w[0] = (1 - tx) * (1 - ty), w[1] = tx * (1 - ty), w[2] = tx * ty, w[3] = (1 - tx) * ty;
        done = true;
      }
    }
    // Catches points outside the rectangle of centres but still in an edge cell: (5, 5) is in the
    // 10 m cell centred at (10, 10), since 2 x 5 is not above 10. That cell alone is used, at full
    // weight.
    for (int i = 1; i <= ni && !done; ++i)
      for (int j = 1; j <= nj && !done; ++j)
        if (2 * std::fabs(xl - wg.wg_xc[i]) <= wg.wg_dx[i] && 2 * std::fabs(yl - wg.wg_yc[j]) <= wg.wg_dy[j])
          idx[0] = i, idx[1] = j, w[0] = 1, done = true;
    if (done) continue;
    real best = 1e20f;
    int bi = 0, bj = 0;
    auto take = [&](int i, int j) {
      const real dd = dist_of(xl - wg.wg_xc[i], yl - wg.wg_yc[j]);
      if (dd < best) best = dd, bi = i, bj = j;
    };
    // The first and last columns are tried before the rows, so a column wins a tie; corner cells
    // come up again but cannot displace themselves.
    for (int i : {1, ni})
      for (int j = 1; j <= nj; ++j) take(i, j);
    for (int i = 1; i <= ni; ++i) take(i, 1), take(i, nj);
    // The minus signs tell the appliers to extrapolate: nearest cell (2, 1) is stored as -2, -1.
    idx[0] = -bi, idx[1] = -bj, w[0] = interp_taper(best, dist);
  }
}

// Takes any pair of records with two-dimensional index and weight arrays, and compares the weights
// without a tolerance.
template <class C>
void expect_same(const C& a, const C& b, const char* what) {
  // Leaves this helper at once if the row counts differ, before rows that one side lacks are read.
  ASSERT_EQ(a.index.size1(), b.index.size1()) << what;
  const auto& ia = a.index;
  const auto& ib = b.index;
  const auto& wa = a.weight;
  const auto& wb = b.weight;
  int bad = 0;
  // No new row is begun after five differences, which keeps a broken builder from flooding the
  // report.
  for (int p = 1; p <= ia.size1() && bad < 5; ++p) {
    for (int s = 1; s <= ia.size2(); ++s)
      if (ia(p, s) != ib(p, s)) ++bad, ADD_FAILURE() << what << " index " << p << "," << s;
    for (int s = 1; s <= wa.size2(); ++s)
      if (wa(p, s) != wb(p, s)) ++bad, ADD_FAILURE() << what << " weight " << p << "," << s;
  }
}

// Flow-to-wave records compared through a flattened view (one row per wave cell).
struct FlatF2W {
  Array2<int> index;
  Array2<real> weight;
  explicit FlatF2W(const FlowToWaveCoefs& c) {
    index.assign(c.ni * c.nj, c.nmax + 1);
    weight.assign(c.ni * c.nj, c.nmax);
    for (int i = 1; i <= c.ni; ++i)
      for (int j = 1; j <= c.nj; ++j) {
        // Rows run through j first: with nj = 12, wave cell (2, 3) becomes row 15.
        const int r = (i - 1) * c.nj + j;
        for (int s = 1; s <= c.nmax + 1; ++s) index(r, s) = c.index(i, j, s);
        for (int s = 1; s <= c.nmax; ++s) weight(r, s) = c.weight(i, j, s);
      }
  }
};

TEST(SpatialGridIndex, IndexedBuildersEqualPlainScansOnRandomGrids) {
  // The fixed seed repeats the same grids in each run; a draw added or removed changes all the
  // grids after it.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  int built = 0;
  std::vector<int> kinds(6, 0);  // flow-to-wave counts -1, 0, 1, 3, 4 seen (index count + 1)
  for (int t = 0; t < 12; ++t) {
    SCOPED_TRACE(t);
    // Stretched columns and rows, some land, the grid turned and moved.
    const int nc = 6 + t % 5, nr = 5 + t % 4;
    std::vector<double> xe{0.0}, ye{0.0};
    // Every third case has even 10 m cells so that ties occur; the others have widths from 5 to 15
    // m.
    for (int i = 0; i < nc; ++i) xe.push_back(xe.back() + (t % 3 == 0 ? 10.0 : 5.0 + 10.0 * u(rng)));
    for (int j = 0; j < nr; ++j) ye.push_back(ye.back() + (t % 3 == 0 ? 10.0 : 5.0 + 10.0 * u(rng)));
    std::vector<int> land;
    for (int f = 1; f <= nc * nr; ++f)
      if (u(rng) < 0.15) land.push_back(f);
    GridCase gc;
    try {
      gc.cart(xe, ye, land);
    } catch (const RunStop&) {
      continue;  // the land cut off a cell
    }
    GridRecord& g = gc.m.grid;
    if (g.ncells < 2) continue;
    // The origin and angle can be set after the geometry is built because the cell centres do not
    // contain them.
    g.grid_xorigin = static_cast<real>(3.0e5 + 100 * u(rng));
    g.grid_yorigin = static_cast<real>(4.1e6 + 100 * u(rng));
    g.grid_angle = t % 3 == 0 ? 0.0f : static_cast<real>(360.0 * u(rng));
    // A wave grid over and around it: on a regular case its centres fall on flow centres,
    // faces and corners (ties), else random widths and orientation.
    std::vector<real> wdx, wdy;
    const int wni = 14 + t % 6, wnj = 12 + t % 5;
    for (int i = 0; i < wni; ++i) wdx.push_back(t % 3 == 0 ? 5.0f : static_cast<real>(3.0 + 9.0 * u(rng)));
    for (int j = 0; j < wnj; ++j) wdy.push_back(t % 3 == 0 ? 5.0f : static_cast<real>(3.0 + 9.0 * u(rng)));
    const real wa = t % 3 == 0 ? g.grid_angle : static_cast<real>(360.0 * u(rng));
    // On an even case the wave centres lie at 5i - 15 from the flow origin: i = 4 gives 5, the
    // first flow centre, and i = 5 gives 10, a face.
    WaveGridGeom wg = wave_grid(wdx, wdy, g.grid_xorigin - 12.5f, g.grid_yorigin - 12.5f, wa);
    if (t % 3 != 0) {
      wg.wave_x0 = g.grid_xorigin + static_cast<real>(60.0 * (u(rng) - 0.5));
      wg.wave_y0 = g.grid_yorigin + static_cast<real>(60.0 * (u(rng) - 0.5));
    }
    std::vector<char> on(no_strings(g));
    for (int k = 1; k <= g.ncells; ++k) on[static_cast<std::size_t>(k)] = u(rng) < 0.2;

    FlowToWaveCoefs fast, slow;
    interp_coefs_flow_to_wave_rect(gc.m.diag, g, wg, 25.0f, on, fast);
    brute_flow_to_wave_rect(gc.m.diag, g, wg, 25.0f, on, slow);
    expect_same(FlatF2W(fast), FlatF2W(slow), "flow to wave");
    // Skipped grids are not counted, so the minimum at the end shows that enough were really
    // compared.
    ++built;
    for (int i = 1; i <= slow.ni; ++i)
      for (int j = 1; j <= slow.nj; ++j) ++kinds[static_cast<std::size_t>(std::min(slow.count(i, j), 4) + 1)];

    WaveToFlowCoefs wf, ws;
    interp_coefs_wave_to_flow_rect(gc.m.diag, g, wg, 25.0f, wf);
    brute_wave_to_flow(g, wg, 25.0f, true, ws);
    expect_same(wf, ws, "wave to flow");
  }
  // The cases reach every rule.
  EXPECT_GE(built, 8);
  // Slot 3, for count 2, is left out because no rule of the rectangle scan yields two cells.
  for (int k : {0, 1, 2, 4, 5}) EXPECT_GT(kinds[static_cast<std::size_t>(k)], 0) << "count " << k - 1;
}

/// A 2dm mesh of nx x ny squares of 10 m, each split into two triangles, nodes moved at
/// random by up to a quarter of the spacing, far from the origin.
std::string jittered_mesh(int nx, int ny, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-2.5, 2.5);
  std::ostringstream s;
  // Nodes are numbered along the rows from 1: with nx = 7, the first node of the second row is 9.
  auto node = [nx](int i, int j) { return j * (nx + 1) + i + 1; };
  int e = 0;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const int a = node(i, j), b = node(i + 1, j), c = node(i + 1, j + 1), d = node(i, j + 1);
      // The diagonal alternates like a chessboard, so inner nodes are shared by eight or by four
      // triangles and the polygons around them differ in size.
      if ((i + j) % 2 == 0) {
        s << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << c << " 1\n";
        s << "E3T " << ++e << ' ' << a << ' ' << c << ' ' << d << " 1\n";
      } else {
        s << "E3T " << ++e << ' ' << a << ' ' << b << ' ' << d << " 1\n";
        s << "E3T " << ++e << ' ' << b << ' ' << c << ' ' << d << " 1\n";
      }
    }
  // The default six digits would print 4000012.5 as 4.00001e+06 and lose the node positions.
  s.precision(10);
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) {
      // Border nodes stay put, so the outline remains a rectangle.
      const bool edge = i == 0 || j == 0 || i == nx || j == ny;
      s << "ND " << node(i, j) << ' ' << 5.0e5 + 10.0 * i + (edge ? 0.0 : u(rng)) << ' '
        << 4.0e6 + 10.0 * j + (edge ? 0.0 : u(rng)) << " 5\n";
    }
  return s.str();
}

// The mesh counterpart of the rectangle scan: a matching centre, a triangle of a cell and two
// neighbours, the polygon of the cells around a node, then the nearest cell. Boundary strings play
// no part here.
void brute_flow_to_wave_poly(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg, real dist,
                             FlowToWaveCoefs& c) {
  const int n = g.ncells;
  // A polygon record needs a slot for each cell around its node, so the record length follows the
  // mesh.
  c.assign(wg.wave_ni, wg.wave_nj, g.nmaxcells_node);
  const real b = wg.wave_angle * 0.017453292f, cb = std::cos(b), sb = std::sin(b);
  // One matching tolerance serves the whole mesh, where the rectangle scan uses each cell's own
  // size.
  const real t = 0.1f * std::sqrt(g.areap_min);
  auto act = [n](int k) { return k >= 1 && k <= n; };
  for (int i = 1; i <= wg.wave_ni; ++i)
    for (int j = 1; j <= wg.wave_nj; ++j) {
      const real X = wg.wave_x0 + wg.wg_xc[i] * cb - wg.wg_yc[j] * sb;
      const real Y = wg.wave_y0 + wg.wg_xc[i] * sb + wg.wg_yc[j] * cb;
      int* idx = &c.index(i, j, 1);
      real* w = &c.weight(i, j, 1);
      bool done = false;
      for (int k = 1; k <= n && !done; ++k)
        if (std::fabs(g.x[k] - X) < t && std::fabs(g.y[k] - Y) < t) idx[0] = 1, idx[1] = k, w[0] = 1, done = true;
      // All cells are tried without asking whether they contain the point, so the lowest-numbered
      // cell with a fitting triangle wins.
      for (int p = 1; p <= n && !done; ++p) {
        const int nf = g.ncface[p];
        for (int k = 1; k <= nf && !done; ++k) {
          const int q = g.cell2cell(p, k), r = g.cell2cell(p, k == nf ? 1 : k + 1);
          if (!act(q) || !act(r)) continue;
          const real xt[3] = {g.x[p], g.x[q], g.x[r]}, yt[3] = {g.y[p], g.y[q], g.y[r]};
          if (!point_in_triangle(X, Y, xt, yt)) continue;
          idx[0] = 3, idx[1] = p, idx[2] = q, idx[3] = r;
          triangle_weights(d, X, Y, xt, yt, std::span<real, 3>(w, 3));
          done = true;
        }
      }
      // Triangles of neighbouring centres leave gaps around the nodes, and the polygons of centres
      // fill them.
      for (int nd = 1; nd <= g.nnodes && !done; ++nd) {
        std::vector<real> px, py;
        std::vector<int> cells;
        // Ghosts are dropped and the order around the node is kept, as the order defines the
        // polygon's outline.
        for (int s = 1; s <= g.nncell[nd]; ++s)
          if (act(g.node2cell(nd, s))) {
            cells.push_back(g.node2cell(nd, s));
            px.push_back(g.x[cells.back()]), py.push_back(g.y[cells.back()]);
          }
        if (!point_in_polygon(X, Y, px, py)) continue;
        std::vector<real> pw(px.size());
        polygon_weights(d, X, Y, px, py, pw);
        idx[0] = static_cast<int>(cells.size());
        for (std::size_t s = 0; s < cells.size(); ++s) idx[1 + s] = cells[s], w[s] = pw[s];
        done = true;
      }
      if (done) continue;
      real best = 1e20f;
      int near = 0;
      for (int k = 1; k <= n; ++k)
        if (dist_of(g.x[k] - X, g.y[k] - Y) < best) best = dist_of(g.x[k] - X, g.y[k] - Y), near = k;
      // An extrapolated record has count 1 here, like a matching one; only its weight, lowered by
      // the taper, differs.
      idx[0] = 1, idx[1] = near, w[0] = interp_taper(best, dist);
    }
}

TEST(SpatialGridIndex, MeshBuildersEqualPlainScansAndWritePoly2cart) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int t = 0; t < 4; ++t) {
    SCOPED_TRACE(t);
    GridCase gc;
    gc.mesh(jittered_mesh(7 + t, 6, rng));
    const GridRecord& g = gc.m.grid;
    std::vector<real> wdx, wdy;
    for (int i = 0; i < 16; ++i) wdx.push_back(static_cast<real>(3.0 + 6.0 * u(rng)));
    for (int j = 0; j < 13; ++j) wdy.push_back(static_cast<real>(3.0 + 6.0 * u(rng)));
    // The wave grid starts 5 to 15 m outside the mesh corner on both axes, so some of its centres
    // need extrapolation.
    const WaveGridGeom wg = wave_grid(wdx, wdy, static_cast<real>(5.0e5 - 15 + 10 * u(rng)),
                                      static_cast<real>(4.0e6 - 15 + 10 * u(rng)),
                                      static_cast<real>(t == 0 ? 0.0 : 40.0 * u(rng)));
    testsupport::TestTempDir dir;
    const auto here = std::filesystem::current_path();
    // The builder writes Poly2cart.xyz to the current folder, so the test moves into a temporary
    // one first.
    std::filesystem::current_path(dir.path());
    FlowToWaveCoefs fast, slow;
    interp_coefs_flow_to_wave_poly(gc.m.diag, g, wg, 30.0f, fast);
    // The table's last row: every method was used (matching points only where a wave
    // centre falls on a flow centre, which the random grids rarely give).
    const std::string table = gc.out.str();
    // The last row that reaches 100 percent holds the final totals; earlier rows are progress.
    const std::string last = table.substr(table.rfind(" 100.00"));
    std::istringstream row(last);
    double pct;
    long long nm, ntri, npoly, next;
    row >> pct >> nm >> ntri >> npoly >> next;
    // Every wave cell must be counted under exactly one method.
    EXPECT_EQ(nm + ntri + npoly + next, wg.wave_ni * wg.wave_nj);
    EXPECT_GT(ntri, 0);
    EXPECT_GT(npoly, 0);
    EXPECT_GT(next, 0);
    gc.out.str("");
    std::ifstream xyz("Poly2cart.xyz");
    std::string line;
    int lines = 0;
    while (std::getline(xyz, line)) ++lines;
    // The old folder is restored before the temporary one is removed at the end of this pass.
    std::filesystem::current_path(here);
    EXPECT_EQ(lines, wg.wave_ni * wg.wave_nj);
    brute_flow_to_wave_poly(gc.m.diag, g, wg, 30.0f, slow);
    expect_same(FlatF2W(fast), FlatF2W(slow), "flow to wave, mesh");

    WaveToFlowCoefs wf, ws;
    interp_coefs_wave_to_flow_poly(gc.m.diag, g, wg, 30.0f, wf);
    // false, because mesh centres must not be turned or moved again.
    brute_wave_to_flow(g, wg, 30.0f, false, ws);
    expect_same(wf, ws, "wave to flow, mesh");
  }
}

}  // namespace
}  // namespace qel
