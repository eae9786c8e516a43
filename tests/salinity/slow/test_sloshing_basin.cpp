// Transported mass in a closed basin sloshing with its first seiche mode, through the
// program: the water, the salt and the suspended sediment (kept from the bed by a very long
// adaptation time) each keep their content, sum of value x depth x area, over a thousand
// steps of either temporal scheme; a uniform salinity stays exactly what it was.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "open_run.h"

namespace qel::test {
namespace {

// nx x ny cells of 100 m, 2 m deep; the level starts at 0.1 cos(pi x / L).
constexpr int kNx = 40, kNy = 6;
constexpr double kDx = 100.0, kL = kNx * kDx;

// Content of a cell field over the active cells, sum of value x h x area (1 for the water).
double content(const Model& m, const CellField<real>* phi) {
  double s = 0.0;
  for (int i = 1; i <= m.grid.ncells; ++i)
    s += (phi != nullptr ? static_cast<double>((*phi)[i]) : 1.0) * m.hydro.flow.h[i] * m.grid.areap[i];
  return s;
}

CellField<real> concentration(const Model& m) {
  CellField<real> c(m.grid.ncells_total, 0.0f);
  for (int i = 1; i <= m.grid.ncells; ++i) c[i] = m.sed.Ctk(i, 1);
  return c;
}

struct Contents {
  double water = 0.0, salt = 0.0, sed = 0.0;
};
Contents contents(const Model& m) {
  const CellField<real> c = concentration(m);
  return {content(m, nullptr), content(m, &m.sal.sal), content(m, &c)};
}

TEST(SloshingBasin, WaterSaltAndSuspendedSedimentKeepTheirContent) {
  struct Case {
    const char* name;
    const char* scheme;
    bool uniform;  // salinity 30 ppt and concentration 0.5 kg/m^3 everywhere
  };
  // Otherwise the salinity starts at 20 + 10 x / L ppt and the concentration at
  // 0.5 (1 + x / L) kg/m^3.
  const Case cases[] = {{"two-level, sloped fields", "", false},
                        {"three-level, sloped fields", "TEMPORAL_SCHEME THREE-LEVEL\n", false},
                        {"two-level, uniform fields", "", true},
                        {"three-level, uniform fields", "TEMPORAL_SCHEME THREE-LEVEL\n", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenRun r;
    r.write("basin.cart", cart_grid_text(kNx, kNy, kDx, kDx, [](int, int) { return 2.0; }));
    std::vector<float> level, sal, conc;
    for (int j = 1; j <= kNy; ++j)
      for (int i = 1; i <= kNx; ++i) {
        const double x = (i - 0.5) * kDx;
        level.push_back(static_cast<float>(0.1 * std::cos(3.14159265358979 * x / kL)));
        sal.push_back(c.uniform ? 30.0f : static_cast<float>(20.0 + 10.0 * x / kL));
        conc.push_back(c.uniform ? 0.5f : static_cast<float>(0.5 * (1.0 + x / kL)));
      }
    write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", level);
    write_scalar(r.path("ic.h5"), "Datasets/Salinity", sal, true);
    write_scalar(r.path("ic.h5"), "Datasets/Concentration", conc, true);
    Contents start;
    r.before = [&](Model& m) {
      if (m.hydro.time.ntime == 1) start = contents(m);
    };
    WorkingFolder wf(r.dir.path());
    r.run(std::string("GRID_FILE basin.cart\nHYDRO_TIMESTEP 20 s\nDURATION_RUN 5.5555556 hrs\nDURATION_RAMP 0.0 hrs\n"
                      "MANNINGS_N_CONSTANT 0.01\n"
                      "INITIAL_CONDITION_FILE ic.h5 Datasets/\nCALC_SALINITY ON\n"
                      "CALC_SEDIMENT_TRANSPORT ON\nSEDIMENT_GRAIN_SIZE 0.2 mm\nTOTAL_LOAD_CORRECTION_FACTOR_CONSTANT 1\n"
                      "ADAPTATION_TIME_TOTAL 1e12 s\nMORPH_ACCEL_FACTOR 0\n") +
          c.scheme);
    const Model& m = r.m;
    ASSERT_EQ(m.hydro.time.ntime, 1000);
    const Contents end = contents(m);
    // The salt and the sediment lost about 1.5e-8 of their content at every step (2e-5 over
    // the run) when the relaxed solve missed its own fixed point, and walked by a few parts
    // in 1e7 with the round-off of their 32-bit sources and fields and with iterations
    // stopped while the content was still off. What is left is the flow's own water
    // balance, a few parts in 1e8.
    EXPECT_NEAR(end.water / start.water, 1.0, 1e-7);
    EXPECT_NEAR(end.salt / start.salt, 1.0, 1e-7);
    EXPECT_NEAR(end.sed / start.sed, 1.0, 1e-7);
    if (c.uniform) {
      // A uniform field meets every row of its equation exactly, whatever the flow does.
      int moved = 0;
      for (int i = 1; i <= m.grid.ncells; ++i) moved += m.sal.sal[i] != 30.0f ? 1 : 0;
      EXPECT_EQ(moved, 0);
    }
  }
}

}  // namespace
}  // namespace qel::test
