// Transported mass in a closed basin sloshing with its first seiche mode, through the
// program: the salt and the suspended sediment (kept from the bed by a very long adaptation
// time) each keep their content, sum of value x depth x area, over a thousand steps of
// either temporal scheme.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

// nx x ny cells of 100 m, 2 m deep; the level starts at 0.1 cos(pi x / L), the salinity at
// 20 + 10 x / L ppt and the concentration at 0.5 (1 + x / L) kg/m^3.
constexpr int kNx = 40, kNy = 6;
constexpr double kDx = 100.0, kL = kNx * kDx;

// Content of a cell field over the active cells, sum of value x h x area.
double content(const Model& m, const CellField<real>& phi) {
  double s = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    s += static_cast<double>(phi[i]) * m.hydro.flow.h[i] * m.grid.areap[i];
  return s;
}

TEST(SloshingBasin, SaltAndSuspendedSedimentKeepTheirContent) {
  for (const char* scheme : {"", "TEMPORAL_SCHEME THREE-LEVEL\n"}) {
    SCOPED_TRACE(scheme);
    OpenRun r;
    r.write("basin.cart", cart_grid_text(kNx, kNy, kDx, kDx, [](int, int) { return 2.0; }));
    std::vector<float> level, sal, conc;
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const double x = (i - 0.5) * kDx;
        level.push_back(static_cast<float>(0.1 * std::cos(3.14159265358979 * x / kL)));
        sal.push_back(static_cast<float>(20.0 + 10.0 * x / kL));
        conc.push_back(static_cast<float>(0.5 * (1.0 + x / kL)));
      }
    write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", level);
    write_scalar(r.path("ic.h5"), "Datasets/Salinity", sal, true);
    write_scalar(r.path("ic.h5"), "Datasets/Concentration", conc, true);
    double salt0 = -1.0, sed0 = -1.0;
    r.before = [&](Model& m) {
      if (m.hydro.time.ntime != 1) return;
      salt0 = content(m, m.sal.sal);
      CellField<real> c(m.grid.ncells_total, 0.0f);
      for (int i = 1; i <= m.grid.ncells; ++i) c[i] = m.sed.Ctk(i, 1);
      sed0 = content(m, c);
    };
    WorkingFolder wf(r.dir.path());
    r.run(std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 20 s\nDURATION_RUN 5.5555556 hrs\nDURATION_RAMP 0.0 hrs\n"
                      "MANNINGS_N_CONSTANT 0.01\n"
                      "INITIAL_CONDITION_FILE ic.h5 Datasets/\nCALC_SALINITY ON\n"
                      "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\n"
                      "ADAPTATION_TIME_TOTAL 1e12 s\nMORPH_ACCEL_FACTOR 0\n") +
          scheme);
    const Model& m = r.m;
    ASSERT_EQ(m.hydro.time.ntime, 1000);
    CellField<real> c(m.grid.ncells_total, 0.0f);
    for (int i = 1; i <= m.grid.ncells; ++i) c[i] = m.sed.Ctk(i, 1);
    // Both lost about 1.5e-8 of their content at every step (2e-5 over the run) when the
    // relaxed solve missed its own fixed point; what is left is the round-off of 32-bit
    // fields, a few parts in 1e7 over the run.
    EXPECT_NEAR(content(m, m.sal.sal) / salt0, 1.0, 1e-6);
    EXPECT_NEAR(content(m, c) / sed0, 1.0, 1e-6);
  }
}

}  // namespace
}  // namespace qel::test
