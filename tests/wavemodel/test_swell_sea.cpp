// Swell and sea parts of the wave field: the split below and above the peak, their
// heights, mean periods and mean directions.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "wave_fixture.h"

namespace qel {
namespace {

TEST(WaveSwellSea, SplitAtThePeakGivesBothParts) {
  // Frequencies 0.05..0.30 Hz; a 0.4 m swell at 0.08 Hz (the peak) along x and a 0.2 m
  // sea at 0.20 Hz from 30 degrees. The split takes the peak and 0.09 Hz as swell.
  testsupport::WaveRun r;
  testsupport::write_beach(r, {});
  r.write("beach.opt", "1 0 1 1 0 0 -1 0 0 0 1.0 0.0 0.5 0.3 2 0 0 0 0 0 0 0 1 0 0\n");
  const double cell = 5.0 * M_PI / 180.0 * 0.01;
  std::ostringstream s;
  s << "26 35\n";
  for (int f = 0; f < 26; ++f) s << " " << 0.05 + 0.01 * f;
  s << "\n1 0.0 0.0 0.08 0.0\n";
  for (int f = 0; f < 26; ++f) {
    for (int b = 1; b <= 35; ++b) {
      double v = 0.0;
      if (f == 3 && b == 18) v = std::pow(0.4 / 4, 2) / cell;
      if (f == 15 && b == 24) v = std::pow(0.2 / 4, 2) / cell;
      s << " " << v;
    }
    s << "\n";
  }
  r.write("beach.spc", s.str());
  ASSERT_EQ(r.run(), 0) << r.console().substr(0, 3000);
  const WaveModelRecord& w = r.m->wavemodel;
  EXPECT_NEAR(w.wm_hswell(1, 4), 0.4f, 0.004f);
  EXPECT_NEAR(w.wm_hsea(1, 4), 0.2f, 0.002f);
  EXPECT_NEAR(w.wm_tswell(1, 4), 12.5f, 0.01f);
  EXPECT_NEAR(w.wm_tsea(1, 4), 5.0f, 0.01f);
  EXPECT_NEAR(w.wm_dswell(1, 4), 0.0f, 0.01f);
  EXPECT_NEAR(w.wm_dsea(1, 4), 30.0f, 0.01f);
  // Further in, the two parts still make up the whole height.
  for (int i : {10, 20, 30}) {
    SCOPED_TRACE(testing::Message() << "column " << i);
    const real h = w.wm_hpass(i, 4);
    EXPECT_NEAR(std::hypot(w.wm_hswell(i, 4), w.wm_hsea(i, 4)), h, 0.01f * h);
  }
}

}  // namespace
}  // namespace qel
