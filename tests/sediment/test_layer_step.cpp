// The sediment step of multi-size runs: the invariants of the layered bed after every step
// and the conservation of every class's mass in a closed basin.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hydro/step.h"
#include "sed_test_util.h"
#include "sediment/transport.h"

using namespace qel;
using namespace qel::sedtest;

namespace {

// The fractions add up to 1, and the adaptation time of 2 s against a step of 1 s makes the bed
// respond clearly within five steps.
const char* kBasin =
    "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_SIZE_CLASS_DIAMETERS 3 0.1 0.2 0.4\n"
    "SEDIMENT_SIZE_CLASS_FRACTIONS 3 0.3 0.4 0.3\nHYDRO_TIMESTEP 1 s\nDURATION_RUN 1 hrs\n"
    "TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\nADAPTATION_TIME_TOTAL 2 s\n";

}  // namespace

TEST(SedLayerStep, ClosedBasinInvariantsAndMass) {
  qel::testing::ScopedTempDir tmp;
  SedModel sm;
  start_up_grid(sm, kBasin, 6, 5, 20.0, 0.0, 1.0);
  Model& m = sm.m;
  SedRecord& s = m.sed;
  ASSERT_FALSE(s.singlesize);
  const int n = m.grid.ncells, ns = s.nsed, nl = s.nlay;
  // Both time levels get the same concentration before mass0 is taken. Otherwise the first step
  // would start from a mass that the reference does not hold.
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) s.Ctk(i, k) = s.Ctk1(i, k) = 1.0f;
  const double mass0 = sediment_mass(m);
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    // The previous level, as the step starts from it.
    std::vector<double> thick_old(static_cast<std::size_t>(n + 1), 0.0);
    // Flattened with a stride of ns + 1, so cell i and class k, both counted from 1, sit at i (ns
    // + 1) + k without shifts.
    std::vector<double> inv_old(static_cast<std::size_t>((n + 1) * (ns + 1)), 0.0);
    for (int i = 1; i <= n; ++i)
      for (int l = 1; l <= nl; ++l) {
        thick_old[static_cast<std::size_t>(i)] += s.db1(i, l);
        // The top layer alone has its old fractions in an array of their own, pbk1, so deeper
        // layers are read from pbk before the step changes it.
        for (int k = 1; k <= ns; ++k)
          inv_old[static_cast<std::size_t>(i * (ns + 1) + k)] +=
              static_cast<double>(s.db1(i, l)) * (l == 1 ? s.pbk1(i, k) : s.pbk(i, k, l));
      }
    run_step(m);
    for (int i = 1; i <= n; ++i) {
      double thick = 0.0;
      for (int l = 1; l <= nl; ++l) {
        thick += s.db(i, l);
        real sum = 0.0f;
        for (int k = 1; k <= ns; ++k) {
          // Fractions keep a tiny floor and never reach exactly zero.
          ASSERT_GE(s.pbk(i, k, l), 1e-20f);
          sum += s.pbk(i, k, l);
        }
        ASSERT_NEAR(sum, 1.0f, 1e-6f) << "cell " << i << " layer " << l;
      }
      // The layers may be split or merged, but the column may grow by no more than the bed change.
      EXPECT_NEAR(thick - thick_old[static_cast<std::size_t>(i)], s.dzb[i], 1e-6);
      real dsum = 0.0f;
      for (int k = 1; k <= ns; ++k) {
        double inv = 0.0;
        for (int l = 1; l <= nl; ++l) inv += static_cast<double>(s.db(i, l)) * s.pbk(i, k, l);
        // The iteration stops with an error left in the top layer's fractions. That error times
        // the layer's thickness is the mass it can misplace, hence the tolerance.
        EXPECT_NEAR(inv - inv_old[static_cast<std::size_t>(i * (ns + 1) + k)], s.dzbk(i, k),
                    s.db(i, 1) * s.pbk_err + 1e-7);
        dsum += s.dzbk(i, k);
      }
      EXPECT_NEAR(dsum, s.dzb[i], 1e-7f);
      EXPECT_GT(s.dzb[i], 0.0f);  // the water holds more than its capacity at rest
    }
    // Bed and water exchange sediment, but their sum must hold because nothing crosses the basin's
    // edges.
    EXPECT_NEAR(sediment_mass(m), mass0, 1e-5 * mass0);
  }
  const std::string out = sm.out.str();
  EXPECT_NE(out.find(" Sediment: iter     Ctk_res       pbk_err\n"), std::string::npos);
  EXPECT_NE(out.find(", dpbk("), std::string::npos);
}
