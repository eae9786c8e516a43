// Wave set-down from the written files: the forces of the radiation-stress file
// integrated shoreward against linear theory with the heights of the wave field file.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "linear_waves.h"
#include "wave_fixture.h"

namespace qel {
namespace {

using testsupport::lines_of;

using testsupport::wave_number;

TEST(WaveSetDown, ForcesOfTheFileIntegrateToLinearTheory) {
  testsupport::WaveRun r;
  testsupport::write_beach(r, {6.4458});
  ASSERT_EQ(r.run(), 0);
  const int ni = 60, row = 4;
  // Row j = 4 of the radiation-stress file (rows from j = 7 down) and of the heights.
  const auto rad = lines_of(r.read("beach.rad"));
  ASSERT_EQ(rad.size(), 2u + 7u);
  std::istringstream fr(rad[2 + 7 - row]);
  std::vector<double> fx(ni + 1), h(ni + 1);
  for (int i = 1; i <= ni; ++i) {
    double fy = 0;
    ASSERT_TRUE(fr >> fx[i] >> fy) << i;
  }
  const auto wf = lines_of(r.read("beach.wfd"));
  std::istringstream hr(wf[2 + 4 * (7 - row)] + wf[3 + 4 * (7 - row)] + wf[4 + 4 * (7 - row)] + wf[5 + 4 * (7 - row)]);
  for (int i = 1; i <= ni; ++i) ASSERT_TRUE(hr >> h[i]) << i;
  auto depth = [](int i) { return 10.0 - 0.2 * (i - 1); };
  auto theory = [&](int i) {
    const double k = wave_number(0.1, depth(i)), m0 = std::pow(h[i] / 4, 2);
    return -m0 * k / std::sinh(2 * k * depth(i));
  };
  // d eta / dx = Fx / (g (h + eta)), trapezoidal from column 1.
  double eta = 0;
  for (int i = 2; i <= 41; ++i) {
    const double a = fx[i - 1] / (9.806 * (depth(i - 1) + eta));
    const double b = fx[i] / (9.806 * (depth(i) + eta));
    eta += 10.0 * 0.5 * (a + b);
    if (i % 10 == 1) {
      SCOPED_TRACE(testing::Message() << "column " << i);
      const double want = theory(i) - theory(1);
      EXPECT_NEAR(eta, want, 0.1 * std::fabs(want));
    }
  }
  EXPECT_NEAR(theory(41), -2.4e-3, 0.2e-3);  // about -2.4 mm at 2 m
}

}  // namespace
}  // namespace qel

namespace qel {
namespace {

// One wind-only beach of 30 x 7 local cells laid on the grid with its shore at I = 1
// (wind towards 180 degrees), J = NJ (90) or J = 1 (-90).
struct Laid {
  int imod;
  double wind_dir;
};

std::unique_ptr<testsupport::WaveRun> laid_beach(const Laid& c) {
  const int nil = 30, njl = 7;
  auto d = [](int a) { return 8.0 - 0.3 * (a - 1); };  // local column a
  const bool turned = c.imod % 2 == 1;
  const int NI = turned ? njl : nil, NJ = turned ? nil : njl;
  std::ostringstream dep;
  dep << NI << " " << NJ << " 10.0 10.0\n";
  for (int J = NJ; J >= 1; --J) {
    for (int I = 1; I <= NI; ++I) {
      const int a = c.imod == 2 ? NI + 1 - I : c.imod == 1 ? J : NJ + 1 - J;
      dep << " " << d(a);
    }
    dep << "\n";
  }
  auto r = std::make_unique<testsupport::WaveRun>();
  r->write("beach.sim", testsupport::beach_sim());
  r->write("beach.opt", "2 0 1 1 0 0 0 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  r->write("beach.dep", dep.str());
  r->write("beach.spc", "3 35\n0.09 0.10 0.11\n" + testsupport::spectrum_record(1, 0.0, 18, 35, 3, 2, 10.0, c.wind_dir));
  EXPECT_EQ(r->run(), 0) << r->console().substr(0, 2000);
  return r;
}

TEST(WaveFrames, OneLocalBeachLaidThreeWaysGivesOneLocalField) {
  const Laid cases[] = {{2, 180.0}, {1, 90.0}, {3, -90.0}};
  auto base = laid_beach(cases[0]);
  EXPECT_NE(base->console().find(" *** Set Local Upper-Right Corner as Origin"), std::string::npos);
  const WaveModelRecord& b = base->m->wavemodel;
  ASSERT_GT(b.wm_height(15, 4), 0.005f);  // a short fetch: a few millimetres
  for (const Laid& c : {cases[1], cases[2]}) {
    SCOPED_TRACE(testing::Message() << "imod " << c.imod);
    auto r = laid_beach(c);
    const WaveModelRecord& w = r->m->wavemodel;
    for (int a = 1; a <= 30; ++a)
      for (int j = 1; j <= 7; ++j) {
        SCOPED_TRACE(testing::Message() << "local cell " << a << " " << j);
        EXPECT_EQ(w.wm_height(a, j), b.wm_height(a, j));
        EXPECT_EQ(w.wm_period(a, j), b.wm_period(a, j));
        EXPECT_EQ(w.wm_forcex(a, j), b.wm_forcex(a, j));
        EXPECT_EQ(w.wm_forcey(a, j), b.wm_forcey(a, j));
        // Directions in the user's frame: the local direction plus 90 imod.
        EXPECT_NEAR(w.wm_dir(a, j) - 90.0f * static_cast<real>(c.imod), b.wm_dir(a, j) - 180.0f, 1e-3f);
      }
  }
}

}  // namespace
}  // namespace qel
