// Nested boundaries: a parent run's nest.out read by a child grid as its boundary, the
// points' factors, offsets and rotation, "nest.dat" with its cycles and resets, and the
// stops on nested files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <sstream>

#include "wave_fixture.h"
#include "wavemodel/internal.h"

namespace qel {
namespace {

using testsupport::lines_of;
using testsupport::WaveRun;

// Checks how a boundary spectrum passes from a parent grid to a child grid. Direct calls first
// settle the arithmetic of shifting direction bins, weighing points and turning orientations; bins
// count from 1 there, and element 0 of a list is unused. The later tests run the beach as a child:
// write_child lays out its files, nested_file builds the spectra put into beach.spc or nest.dat,
// and the results are read from the wave record, the console and the files written. One test runs
// a parent first and hands its nest output to the child.
std::vector<real> bins(int n, std::initializer_list<std::pair<int, real>> set) {
  std::vector<real> e(static_cast<std::size_t>(n) + 1, 0.0f);
  for (const auto& [j, v] : set) e[static_cast<std::size_t>(j)] = v;
  return e;
}

TEST(WaveNest, ShiftingBinsPilesWholeBinsAtTheEdgeAndDropsTheFraction) {
  struct Case {
    const char* what;
    real d;
    std::vector<real> in;
    std::vector<std::pair<int, real>> expect;  // bins checked
    // Sum over all bins after the shift; it shows how much energy has left through the edge.
    real total;
  };
  std::vector<real> flat(36, 1.0f);
  flat[0] = 0.0f;
  // Whole bins move first and pile up at the edge, then the fraction moves and is lost there. With
  // 1.5 bins up, bin 34 first lands in 35 and then half of it leaves, so 0.5 stays; bin 10 ends as
  // 0.5 in each of 11 and 12. The sum falls from 2 to 1.5.
  const Case cases[] = {
      {"two bins up: the top bin collects three", 2.0f, flat, {{1, 0}, {2, 0}, {3, 1}, {34, 1}, {35, 3}}, 35.0f},
      {"half a bin up: half the top bin leaves", 0.5f, flat, {{1, 0.5f}, {2, 1}, {35, 1}}, 34.5f},
      {"1.5 bins up", 1.5f, bins(35, {{10, 1.0f}, {34, 1.0f}}), {{11, 0.5f}, {12, 0.5f}, {35, 0.5f}}, 1.5f},
      {"two bins down: the first bin collects three", -2.0f, flat, {{1, 3}, {2, 1}, {33, 1}, {34, 0}, {35, 0}}, 35.0f},
      {"half a bin down", -0.5f, bins(35, {{1, 1.0f}, {20, 1.0f}}), {{1, 0.5f}, {19, 0.5f}, {20, 0.5f}}, 1.5f},
      {"below a hundredth of a bin: unchanged", 0.005f, bins(35, {{7, 2.0f}}), {{7, 2.0f}}, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<real> e = c.in;
    wm::shift_bins(e, 1, 35, c.d);
    for (const auto& [j, v] : c.expect) EXPECT_NEAR(e[static_cast<std::size_t>(j)], v, 1e-6f) << "bin " << j;
    EXPECT_NEAR(std::accumulate(e.begin() + 1, e.end(), 0.0f), c.total, 1e-5f);
  }
  // A window inside the bins leaves the bins outside it alone.
  std::vector<real> e = flat;
  // The window has edges of its own: bins 15 to 17 empty, and bin 21 collects what was in 18, 19,
  // 20 and 21, which makes 4.
  wm::shift_bins(e, 15, 21, 3.0f);
  EXPECT_EQ(e[14], 1.0f);
  EXPECT_EQ(e[15], 0.0f);
  EXPECT_EQ(e[21], 4.0f);
  EXPECT_EQ(e[22], 1.0f);
}

TEST(WaveNest, BoundaryCellsWeighTheirPointsByInverseSquaredDistance) {
  // The last two entries of each list are the end points of the boundary at y = 0 and y = 60. In
  // the second list they repeat the factor and offset of the point nearest to them.
  const std::vector<NestPoint> one = {{100, 0, 1.0f, 0.0f, 1.0f}, {0, 0, 1.0f, 0.0f, 0}, {0, 60, 1.0f, 0.0f, 0}};
  const std::vector<NestPoint> two = {{0, 10, 0.5f, -1.0f, 1}, {0, 30, 1.5f, 1.0f, 3}, {0, 0, 0.5f, -1.0f, 0},
                                      {0, 60, 1.5f, 1.0f, 0}};
  struct Case {
    const char* what;
    const std::vector<NestPoint>* pts;
    real x, y, factor, offset;
  };
  // y = 27 is 3 m from the point at 30, so that point's values are taken unmixed. The same rule
  // covers a cell right on a point, where the inverse squared distance would divide by zero.
  const Case cases[] = {
      {"one point: factor 1, offset 0", &one, 0, 20, 1.0f, 0.0f},
      {"within 5 m of a point: its values", &two, 0, 27, 1.5f, 1.0f},
      {"on a point", &two, 0, 10, 0.5f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    real f = 0, o = 0;
    wm::boundary_cell_weights(*c.pts, c.x, c.y, f, o);
    EXPECT_NEAR(f, c.factor, 1e-6f);
    EXPECT_NEAR(o, c.offset, 1e-6f);
  }
  // Between the points the weights fall off with the squared distance: at y = 15, point 1
  // is 5 m away (not within), point 2 15 m, end points 15 m and 45 m.
  real f = 0, o = 0;
  wm::boundary_cell_weights(two, 0, 15, f, o);
  // The four weights stand as 81 to 9 to 9 to 1, so the factor is (40.5 + 13.5 + 4.5 + 1.5) / 100
  // = 0.6.
  const real w1 = 1 / 25.0f, w2 = 1 / 225.0f, w3 = 1 / 225.0f, w4 = 1 / 2025.0f;
  EXPECT_NEAR(f, (0.5f * w1 + 1.5f * w2 + 0.5f * w3 + 1.5f * w4) / (w1 + w2 + w3 + w4), 1e-6f);
}

TEST(WaveNest, ParentOrientationIsBroughtNextToTheChild) {
  struct Case {
    real child, parent, expect;
  };
  // The result may lie outside 0 to 360, as it is meant for taking a difference with the child:
  // 350 and 5 give 365, a turn of 15 degrees. A gap of 330 degrees is closed (0 and 330 give -30),
  // while one of 320 is left as it is (20 and 340).
  const Case cases[] = {{350, 5, 365}, {5, 355, -5}, {100, 5, 5}, {0, 330, -30}, {330, -10, 350}, {20, 340, 340}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.child << " " << c.parent);
    EXPECT_EQ(wm::nest_azimuth_near(c.child, c.parent), c.expect);
  }
}

// A nested spectrum file of one time step: its points at (x, y) with heights h, each with
// `value` in bin `bin` of 0.10 Hz.
std::string nested_file(const std::vector<std::array<double, 3>>& points, double azimuth = 0.0, int stamp = 1,
                        double value = 6.4458, int bin = 18) {
  std::ostringstream s;
  s << "3 35 " << points.size() << " " << azimuth << "\n0.09 0.10 0.11\n";
  for (const auto& p : points) {
    // A nested record adds x, y and height to the five numbers that end with the water level. That
    // height sets the level of the boundary waves, not the bin values: the tests below get 0.3 m,
    // 0.4 m and 2.236 m from the same default value.
    s << stamp << " 0.0 0.0 0.10 0.0 " << p[0] << " " << p[1] << " " << p[2] << "\n";
    for (int f = 1; f <= 3; ++f) {
      for (int b = 1; b <= 35; ++b) s << " " << ((f == 2 && b == bin) ? value : 0.0);
      s << "\n";
    }
  }
  return s.str();
}

// Writes the beach files without a spectrum and puts ibnd in field 6 of the options. The nested
// beach.spc is written by the caller afterwards.
void write_child(WaveRun& r, int ibnd = 1) {
  testsupport::write_beach(r, {});
  r.write("beach.opt", "1 0 1 1 0 " + std::to_string(ibnd) + " 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
}

TEST(WaveNest, ChildTakesTheRootMeanSquareHeightOfThePoints) {
  WaveRun r;
  write_child(r);
  // The mean is taken over the squares: sqrt((1 + 9) / 2) = 2.236 m, where a plain mean would be 2
  // m. With this ibnd every boundary cell gets it with factor 1, however near it lies to either
  // point.
  r.write("beach.spc", nested_file({{0.0, 10.0, 1.0}, {0.0, 50.0, 3.0}}));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_NEAR(w.wm_hs_cap, std::sqrt(5.0f), 1e-5f);
  for (int j = 1; j <= 7; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(w.wm_bnd_factor(j), 1.0f, 1e-6f);
    EXPECT_NEAR(w.wm_hpass(1, j), 2.236f, 2e-3f);
  }
  EXPECT_EQ(r.console().find("Child Grid total rotation"), std::string::npos);
}

TEST(WaveNest, ParentTurnedAgainstTheChildRotatesTheSpectrum) {
  // 10 degrees with 35 bins of 5 degrees: two bins; the energy of bin 18 arrives in bin 20.
  WaveRun r;
  write_child(r);
  r.write("beach.spc", nested_file({{0.0, 35.0, 0.3}}, 10.0));
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_NE(r.console().find("\n Child Grid total rotation bin(s) = 2\n"), std::string::npos);
  const WaveModelRecord& w = r.m->wavemodel;
  // The peak direction has to move along with the energy. The height stays 0.3 m because a shift
  // by whole bins loses nothing.
  EXPECT_NEAR(w.wm_theta_peak, w.wm_theta(20), 1e-6f);
  EXPECT_NEAR(w.wm_hpass(1, 4), 0.3f, 1e-3f);
}

TEST(WaveNest, ParentRunFeedsItsChildThroughNestOut) {
  // Parent: the planar beach with three nesting cells in column 21 (6.0 m deep).
  WaveRun parent;
  testsupport::write_beach(parent, {6.4458});
  parent.write("beach.sim", testsupport::beach_sim() + "NEST  beach.nst\n");
  // The nesting cells follow the option line: their number, then one i j pair per line.
  parent.write("beach.opt", "1 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n3\n21 2\n21 4\n21 6\n");
  ASSERT_EQ(parent.run(), 0) << parent.console().substr(0, 3000);
  const WaveModelRecord& pw = parent.m->wavemodel;
  const std::string nest = parent.read("beach.nst");
  const auto nl = lines_of(nest);
  ASSERT_EQ(nl.size(), 2u + 3u * (1u + 3u * 3u));
  EXPECT_EQ(nl[0], " 3 35 3 0.0");
  EXPECT_EQ(nl[1], "  0.9000000E-01  0.1000000E+00  0.1100000E+00");
  char head[120];
  // The coordinates are cell centres on the 10 m grid: column 21 gives 20.5 x 10 = 205 and row 2
  // gives 1.5 x 10 = 15.
  std::snprintf(head, sizeof head, "            1    0.00    0.00%8.4f    0.00         205.00          15.00%8.3f",
                1.0f / pw.wm_period(21, 2), pw.wm_hpass(21, 2));
  EXPECT_EQ(nl[2], head);
  // The second header is compared up to its y, 35 m for row 4: 13 columns of stamp, four numbers
  // of 8 and two of 15. The height after them is left out because it belongs to another cell.
  EXPECT_EQ(nl[12].substr(0, 13 + 32 + 30), std::string(head).substr(0, 13 + 32 + 15) + "          35.00");

  // Child: 30 x 7 cells continuing the parent's depths from its column 21.
  WaveRun child;
  // The child's origin is put at x = 205, where the parent's nesting points lie. Its column i is
  // compared with the parent's column i + 20 below.
  child.write("child.sim", "QEL       205.0 0.0 0.0\nOPTS  child.opt\nDEP   child.dep\nSPEC  parent.nst\n"
                           "WAVE  child.wfd\nXMDF  child.h5\n");
  child.write("child.opt", "1 0 1 1 0 1 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  child.write("child.dep", testsupport::beach_depths(30, 7, 6.0, 0.2, 10.0));
  child.write("parent.nst", nest);
  ASSERT_EQ(child.run("child.sim"), 0) << child.console().substr(0, 3000);
  const WaveModelRecord& cw = child.m->wavemodel;
  // The expected boundary height uses the same rule as for the points of 1 m and 3 m, here on the
  // heights the parent wrote into its nest file.
  const real rms = std::sqrt((pw.wm_hpass(21, 2) * pw.wm_hpass(21, 2) + pw.wm_hpass(21, 4) * pw.wm_hpass(21, 4) +
                              pw.wm_hpass(21, 6) * pw.wm_hpass(21, 6)) / 3.0f);
  for (int j = 1; j <= 7; ++j) {
    SCOPED_TRACE(j);
    EXPECT_NEAR(cw.wm_height(1, j), rms, 0.01f * rms);
  }
  for (int i = 2; i <= 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(cw.wm_height(i, 4), pw.wm_height(i + 20, 4), 0.02f * pw.wm_height(i + 20, 4));
  }
}

TEST(WaveNest, NestDatShorterThanTheCycleReusesItsLastCompleteStep) {
  WaveRun r;
  write_child(r);
  r.write("beach.spc", nested_file({{0.0, 35.0, 0.3}}));
  // Two complete time steps (stamps 1 and 2, heights 0.3 and 0.4) and a third cut short.
  std::string steps = nested_file({{0.0, 35.0, 0.3}}, 0.0, 1);
  std::string second = nested_file({{0.0, 35.0, 0.4}}, 0.0, 2);
  // The inner find ends the first line and the outer one the second, so both head lines are
  // dropped and the time step alone is added. A nest.dat has its head once.
  steps += second.substr(second.find('\n', second.find('\n') + 1) + 1);
  // The third step has its header but only two of its bin values, so it does not count as
  // complete.
  steps += "3 0.0 0.0 0.10 0.0 0.0 35.0 0.5\n 0.0 0.0\n";
  r.write("nest.dat", steps);
  // The cycle asks for step 5, beyond the two complete ones, which forces the reset to step 2.
  r.write("nest1.dat", " 5\n");
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const std::string con = r.console();
  EXPECT_NE(con.find(" *** nest.dat FILE FOUND ***\n     Read new nested spectral input file\n"), std::string::npos);
  EXPECT_NE(con.find("\n\n *** Reset Input Spectrum to No. 2\n\n"), std::string::npos) << con.substr(0, 3000);
  EXPECT_NE(con.find(" *** Modify nest1.dat for correct cycle?"), std::string::npos);
  // The stored cycle goes on from 5, not from the step used instead.
  EXPECT_EQ(r.read("nest1.dat"), " 6\n");
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_EQ(w.wm_spec_index, 2);
  // 0.4 m is the height of step 2 alone; step 1 and beach.spc both hold 0.3 m.
  EXPECT_NEAR(w.wm_hpass(1, 4), 0.4f, 1e-3f);
}

TEST(WaveNest, NestedFilesThatCannotBeUsedStop) {
  struct Case {
    const char* what;
    std::string head;
    std::string expect;
  };
  // 51 is the first count above the limit of 50 frequencies. No spectrum follows the head lines,
  // so each expected message has to come from the head itself.
  const Case cases[] = {
      {"51 frequencies", "51 35 1 0.0\n",
       " ERROR: Number of input frequencies 51  is larger than then maximum value of 50\n  Press any key to continue\n"},
      {"3999 points", "3 35 3999 0.0\n", "Too many boundary points per time step in "},
      {"a point count that is no number", "3 35 x 0.0\n", "\"x\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WaveRun r;
    write_child(r);
    r.write("beach.spc", c.head + "0.09 0.10 0.11\n");
    EXPECT_EQ(r.run(), 1);
    EXPECT_NE(r.console().find(c.expect), std::string::npos) << r.console();
  }
  // A nest.dat without one complete time step stops instead of starting over for ever.
  WaveRun r;
  write_child(r);
  r.write("beach.spc", nested_file({{0.0, 35.0, 0.3}}));
  r.write("nest.dat", "3 35 1 0.0\n0.09 0.10 0.11\n");
  EXPECT_EQ(r.run(), 1);
  EXPECT_NE(r.console().find("holds no complete time step"), std::string::npos) << r.console().substr(0, 3000);
}

TEST(WaveNest, IncompleteHeaderKeepsThePreviousStampAndSaysSo) {
  WaveRun r;
  write_child(r, -1);
  std::string s = nested_file({{0.0, 35.0, 0.3}}, 0.0, 4);
  std::string two = nested_file({{0.0, 35.0, 0.3}}, 0.0, 9);
  two = two.substr(two.find('\n', two.find('\n') + 1) + 1);
  // The second spectrum's header stops after its water level.
  two.replace(0, two.find('\n'), "9 0.0 0.0 0.10 0.0");
  // The header lacks x, y and height. This is reported but does not stop the run, which must still
  // end with 0.
  r.write("beach.spc", s + two);
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  EXPECT_NE(r.console().find(" *** Incomplete spectrum header, previous stamp kept: 9 0.0 0.0 0.10 0.0\n"),
            std::string::npos);
  // The second spectrum keeps the first one's index, 4, not 9.
  EXPECT_NE(r.read("beach.wfd").find("\n       4\n"), std::string::npos);
  // The first spectrum writes a 4 in any case, so it is the missing 9 that shows the second one
  // kept the old stamp.
  EXPECT_EQ(r.read("beach.wfd").find("\n       9\n"), std::string::npos);
}

}  // namespace
}  // namespace qel
