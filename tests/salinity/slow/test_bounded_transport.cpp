// Salinity carried down a channel by a uniform current, without diffusion, through the
// program: a top-hat and a Gaussian under every advection scheme and slope limiter, on a
// Cartesian channel and on its telescoping twin refined in the middle. Transport may smear
// a profile but must make no new extremes; the higher-order schemes keep the Gaussian
// closer to the exact, translated profile than upwind does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "open_run.h"
#include "shore_grids.h"
#include "xmdf/xf.h"

namespace qel::test {
namespace {

// 1000 m x 30 m, 1 m deep, 30 m^3/s: 1 m/s. Cartesian cells of 10 m; the telescoping twin
// has cells of 10 m refined to 5 m between 300 m and 500 m.
constexpr int kNx = 100, kNy = 3;
constexpr double kDx = 10.0, kLength = kNx * kDx;

enum class Shape { top_hat, gaussian };

double initial(Shape s, double x) {
  if (s == Shape::top_hat) return x >= 150.0 && x <= 250.0 ? 1.0 : 0.0;
  const double d = (x - 200.0) / 30.0;
  return std::exp(-0.5 * d * d);
}

struct Transport {
  double over = 0.0, under = 0.0;  // largest excess above 1 and below 0 over the run
  double l1 = 0.0;                 // area-weighted mean |error| against the translated profile at the end
  double shift = 0.0;              // distance travelled by the water, m
};

// Boundary ID file: the west and east strings, each with a salinity series of 0 ppt.
void write_strings(OpenRun& r, const std::vector<int>& west, const std::vector<int>& east) {
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file(r.path("bc.h5"), true, f.id, st), 0);
  for (const auto& [name, cells] : {std::pair{"Strings/West", west}, std::pair{"Strings/East", east}}) {
    xid g = -1;
    ASSERT_GE(xf_create_generic_group(f.id, name, g, st), 0);
    ASSERT_GE(xf_write_property_ints(g, "Cells", static_cast<int>(cells.size()), cells, 0, st), 0);
    ASSERT_GE(xf_write_property_floats(g, "Sal_Times", 2, std::vector<float>{0.0f, 100.0f}, 0, st), 0);
    ASSERT_GE(xf_write_property_floats(g, "Salinity", 2, std::vector<float>{0.0f, 0.0f}, 0, st), 0);
    xf_close_group(g, st);
  }
}

Transport transport(bool telescoping, Shape shape, const std::string& cards) {
  OpenRun r;
  std::vector<int> west, east;
  std::vector<double> xc;  // centres in file order
  if (telescoping) {
    auto refined = [](int i, int) { return i >= 30 && i < 50; };
    r.write("chan.tel", testsupport::telescoping_grid_text(kNx, kNy, kDx, kDx, refined, [](double, double) { return 1.0; }));
    const auto cells = testsupport::telescoping_cells(kNx, kNy, refined);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].i0 == 0) west.push_back(static_cast<int>(c) + 1);
      if (cells[c].i0 + cells[c].n == 2 * kNx) east.push_back(static_cast<int>(c) + 1);
      xc.push_back(0.25 * kDx * (2 * cells[c].i0 + cells[c].n));
    }
  } else {
    r.write("chan.cart", testsupport::cart_grid_text(kNx, kNy, kDx, kDx, [](int, int) { return 1.0; }));
    for (int j = 1; j <= kNy; ++j) {
      west.push_back(1 + (j - 1) * kNx);
      east.push_back(j * kNx);
      for (int i = 1; i <= kNx; ++i) xc.push_back((i - 0.5) * kDx);
    }
  }
  write_strings(r, west, east);
  // The current of 1 m/s everywhere from the start, the level at 0 m: steady and uniform.
  std::vector<float> ic, level, vel;
  for (double x : xc) {
    ic.push_back(static_cast<float>(initial(shape, x)));
    level.push_back(0.0f);
    vel.push_back(1.0f);
    vel.push_back(0.0f);
  }
  write_scalar(r.path("ic.h5"), "Datasets/Salinity", ic);
  write_scalar(r.path("ic.h5"), "Datasets/Water_Elevation", level, true);
  {
    xid st = 0, f = -1, ds = -1;
    EXPECT_GE(xf_open_file(r.path("ic.h5"), false, f, st), 0);
    EXPECT_GE(xf_create_vector_dataset(f, "Datasets/Current_Velocity", "m/s", "hours", -1, ds, st), 0);
    EXPECT_GE(xf_write_vector_step_float(ds, 0.0, static_cast<int>(xc.size()), 2, vel, st), 0);
    xf_close_group(ds, st);
    xf_close_file(f, st);
  }
  WorkingFolder wf(r.dir.path());
  Transport t;
  r.probe = [&](Model& m) {
    const GridRecord& g = m.grid;
    // The salt moves with the current where it is: the current weighted by the salt.
    double u = 0.0, a = 0.0;
    for (int i = 1; i <= g.ncells; ++i) {
      const real s = m.sal.sal[i];
      t.over = std::max(t.over, static_cast<double>(s) - 1.0);
      t.under = std::max(t.under, -static_cast<double>(s));
      u += m.hydro.flow.u[i] * s * g.areap[i];
      a += s * g.areap[i];
    }
    t.shift += u / a * m.hydro.time.dt;
  };
  r.run(std::string(telescoping ? "TELESCOPING chan.tel\n" : "GRID_FILE chan.cart\n") +
        "HYDRO_TIMESTEP 5 s\nDURATION_RAMP 0.0 hrs\nDURATION_RUN 0.125 hrs\nBOTTOM_FRICTION_COEF_CONSTANT 0\n"
        "USE_MIXING_TERMS OFF\nUSE_WALL_FRICTION_TERMS OFF\nCALC_SALINITY ON\n"
        "INITIAL_CONDITION_WATER_LEVEL ic.h5 Datasets/Water_Elevation\n"
        "INITIAL_CONDITION_CURRENT_VELOCITY ic.h5 Datasets/Current_Velocity\nINITIAL_CONDITION_SALINITY ic.h5 Datasets/Salinity\n"
        "BOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/West\nFLUX_BEGIN\nFLUX_VALUE 30 m^3/s\nFLUX_END\nBOUNDARY_END\n"
        "BOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/East\nWSE_BEGIN\nWSE_CONSTANT 0.0\nWSE_END\nBOUNDARY_END\n" +
        cards);
  const GridRecord& g = r.m.grid;
  double e = 0.0, a = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    const real s = r.m.sal.sal[i];
    t.over = std::max(t.over, static_cast<double>(s) - 1.0);
    t.under = std::max(t.under, -static_cast<double>(s));
    e += std::fabs(s - initial(shape, g.x[i] - t.shift)) * g.areap[i];
    a += g.areap[i];
  }
  t.l1 = e / a;
  return t;
}

// Every advection scheme index of its own (10 to 18 take upwind's functions).
const char* const kSchemes[] = {"NONE",     "UPWIND",  "HYBRID",  "POWERLAW", "EXPONENTIAL",
                                "HLPA",     "GAMMA",   "CUBISTA", "ALVSMART", "HOAB"};

std::string cards(const char* scheme, const char* limiter) {
  return std::string("ADVECTION_SCHEME ") + scheme + "\nSLOPE_LIMITER " + limiter + "\n";
}

void expect_bounded(const Transport& t) {
  EXPECT_LE(t.over, 1e-6);
  EXPECT_LE(t.under, 1e-6);
}

// L1 errors of the Gaussian after 450 m of travel, by scheme, on either grid, as the
// schemes gave them before HOAB's weight was bounded (HOAB's own then 0.04295 on the
// Cartesian channel, 0.04326 on the telescoping one); none may be more than 0.5 % worse.
struct Accuracy {
  const char* scheme;
  double cart, tel;
};
const Accuracy kToday[] = {{"UPWIND", 0.07113, 0.06726}, {"HLPA", 0.04612, 0.04563},    {"GAMMA", 0.04790, 0.04664},
                           {"CUBISTA", 0.04541, 0.04494}, {"ALVSMART", 0.04498, 0.04466}, {"HOAB", 0.04300, 0.04328}};

TEST(BoundedTransport, EverySchemeOnBothGridsMakesNoNewExtremes) {
  // HOAB's downwind weight of 2 overshot the top-hat by 5e-5 and undershot it by 8e-5 on
  // the Cartesian channel, by 4e-3 on the telescoping one.
  for (bool tel : {false, true})
    for (const char* scheme : kSchemes)
      for (Shape shape : {Shape::top_hat, Shape::gaussian}) {
        SCOPED_TRACE(::testing::Message() << (tel ? "telescoping " : "Cartesian ") << scheme
                                          << (shape == Shape::top_hat ? " top-hat" : " Gaussian"));
        const Transport t = transport(tel, shape, cards(scheme, "NONE"));
        EXPECT_NEAR(t.shift, 450.0, 0.5);
        expect_bounded(t);
      }
}

TEST(BoundedTransport, HigherOrderSchemesKeepTheirAccuracy) {
  for (bool tel : {false, true}) {
    std::vector<double> l1;
    for (const Accuracy& a : kToday) {
      SCOPED_TRACE(::testing::Message() << (tel ? "telescoping " : "Cartesian ") << a.scheme);
      l1.push_back(transport(tel, Shape::gaussian, cards(a.scheme, "NONE")).l1);
      EXPECT_LE(l1.back(), 1.005 * (tel ? a.tel : a.cart));
    }
    // The ranking of today, most accurate first, each well ahead of upwind (entry 0).
    const std::size_t order[] = {5, 4, 3, 1, 2};  // HOAB, ALVSMART, CUBISTA, HLPA, GAMMA
    for (std::size_t k = 1; k < std::size(order); ++k)
      EXPECT_LT(l1[order[k - 1]], l1[order[k]]) << kToday[order[k - 1]].scheme << " before " << kToday[order[k]].scheme;
    for (std::size_t k = 1; k < l1.size(); ++k) EXPECT_LT(l1[k], 0.7 * l1[0]) << kToday[k].scheme;
  }
}

// The slope limiters act on the salinity gradient where the grid is not all simple: every
// scheme on the telescoping channel, the top-hat and the Gaussian, under each limiter.
// The ratio limiters kept a quarter of the step above its foot where the backward
// difference was flat.
class LimitedTransport : public ::testing::TestWithParam<const char*> {};

TEST_P(LimitedTransport, TelescopingChannelMakesNoNewExtremes) {
  for (const char* scheme : kSchemes)
    for (Shape shape : {Shape::top_hat, Shape::gaussian}) {
      SCOPED_TRACE(::testing::Message() << scheme << (shape == Shape::top_hat ? " top-hat" : " Gaussian"));
      expect_bounded(transport(true, shape, cards(scheme, GetParam())));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryLimiter, LimitedTransport,
                         ::testing::Values("MINMOD", "VAN_LEER", "VAN_ALBADA", "MUSCL", "BJ", "BJV", "LCD", "LCDV"));

}  // namespace
}  // namespace qel::test
