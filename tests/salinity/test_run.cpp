// Salinity through the whole program: a closed basin run from its card file to the end,
// with the summary block, the step reports on the console and in QEL_DIAG.txt and the
// salinity dataset read back; the debug-mode NaN report of the assembled equation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fileio/datasets.h"
#include "run/entry.h"
#include "sal_test_util.h"

using namespace qel;
using namespace qel::saltest;
using qel::testing::ScopedTempDir;
using qel::testing::write_file;

namespace {

int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(SalRun, ClosedBasinFromTheCardFileToTheEnd) {
  ScopedTempDir tmp;
  write_file("basin.cart", cart_grid_text(6, 3, 50.0));
  write_file("basin.qlcards",
             "GRID_FILE basin.cart\nHYDRO_TIMESTEP 60 s\nDURATION_RUN 0.5 hrs\n"
             "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 31\nSALINITY_MAX_ITERATIONS 12\n"
             "TIME_LIST_1 1 0 0.5 0.25\nSALT_OUT_TIMES_LIST 1\nEND_PARAMETERS\n");
  SalModel sm;
  const char* argv[] = {"qel", "basin.qlcards"};
  ASSERT_EQ(qel_main(sm.m, 2, argv), 0) << sm.out.str();
  const std::string out = sm.out.str();
  const std::string block = "\nSalinity Transport:             ON\n  Initial Salinity:             31.000\n"
                            "  Salinity Max Iterations:       12\n";
  EXPECT_TRUE(has(out, block)) << out;
  // 30 steps, each with its header and range report, on the console and in the file.
  EXPECT_EQ(count(out, " Salinity: iter     Sal_res\n"), 30);
  EXPECT_EQ(count(out, "   salavg=31.000, salmax("), 30);
  EXPECT_EQ(count(out, ")=31.000, salmin("), 30);
  EXPECT_EQ(count(out, ")=31.000\n"), 30);
  const std::string diag = slurp("QEL_DIAG.txt");
  EXPECT_TRUE(has(diag, block));
  EXPECT_EQ(count(diag, " Salinity: iter     Sal_res\n"), 30);
  EXPECT_EQ(count(diag, "   salavg=31.000"), 30);

  // The salinity dataset of the output group holds the field at the output times.
  std::string file;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().extension() == ".h5") file = e.path().filename().string();
  ASSERT_FALSE(file.empty());
  CellField<real> s(sm.m.grid.ncells_total, 0.0f);
  real t = 0.0f;
  ASSERT_GE(read_xmdf_scalar_timestep(sm.m.grid, sm.m.diag, file, sm.m.out.simulation_label + "/Salinity", 2, t, s),
            0);
  for (int i = 1; i <= sm.m.grid.ncells; ++i) EXPECT_NEAR(s[i], 31.0f, 1e-4f);
}

TEST(SalRun, DebugModeReportsNanCoefficients) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nDEBUG_MODE ON\n");
  Model& m = sm.m;
  m.hydro.flow.visk_transport(5, 2) = std::nanf("");
  sm.take_out();
  sal_solve(m);  // only reported: the step itself goes on
  const std::string out = sm.take_out();
  EXPECT_TRUE(has(out, "acoef(k,i)=NaN\n")) << out;
  EXPECT_TRUE(has(out, "ERROR in solving the salinity transport equation")) << out;
  EXPECT_TRUE(has(out, "   salavg=")) << out;
}

// A basin at 30 ppt filled through a flux string whose group holds the inflow salinity: at
// 30 ppt the basin stays at 30 ppt; at 10 ppt the salt gained is the water let in times 10 ppt,
// and the basin freshens without leaving [10, 30]. A large Schmidt number keeps diffusion
// across the inflow face (which would carry salt out) from the budget.
TEST(SalRun, BasinFilledThroughAFluxString) {
  struct Case {
    float inflow_sal;
  };
  for (const Case c : {Case{30.0f}, Case{10.0f}}) {
    SCOPED_TRACE(c.inflow_sal);
    ScopedTempDir tmp;
    {
      xid st = 0;
      XfFileGuard f;
      ASSERT_GE(xf_create_file("bc.h5", true, f.id, st), 0);
      xid g = -1;
      ASSERT_GE(xf_create_generic_group(f.id, "Strings/West", g, st), 0);
      // The west column of a 10 x 4 grid.
      ASSERT_GE(xf_write_property_ints(g, "Cells", 4, std::vector<int>{1, 11, 21, 31}, 0, st), 0);
      ASSERT_GE(xf_write_property_floats(g, "Sal_Times", 2, std::vector<float>{0.0f, 100.0f}, 0, st), 0);
      ASSERT_GE(xf_write_property_floats(g, "Salinity", 2, std::vector<float>{c.inflow_sal, c.inflow_sal}, 0, st),
                0);
      xf_close_group(g, st);
    }
    write_file("inflow.xys", "XYS 1 2 Inflow\n0 40\n100 40\n");
    SalModel sm;
    start_up(sm,
             "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 30\nSALINITY_SCHMIDT_NUMBER 1e6\nBOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/West\n"
             "FLUX_BEGIN\nFLUX_CURVE inflow.xys\nFLUX_UNITS m^3/s\nFLUX_END\nBOUNDARY_END\n");
    Model& m = sm.m;
    ASSERT_EQ(m.sal.nsal_bnd, 1);
    const auto volume = [&] {
      double v = 0.0;
      for (int i = 1; i <= m.grid.ncells; ++i)
        if (m.hydro.flow.iwet[i] == 1) v += static_cast<double>(m.grid.areap[i]) * m.hydro.flow.h[i];
      return v;
    };
    const double v0 = volume();
    const double s0 = total_salt(m);
    while (m.hydro.time.time < m.hydro.time.duration_s) advance(m);
    const double v1 = volume();
    const double s1 = total_salt(m);
    // 40 m^3/s after the ramp fills the 4e5 m^2 basin by some decimetres in the hour.
    EXPECT_GT(v1 - v0, 0.5 * 40.0 * 3600.0);
    float lo = 1e30f, hi = -1e30f;
    for (int i = 1; i <= m.grid.ncells; ++i) {
      lo = std::min(lo, m.sal.sal[i]);
      hi = std::max(hi, m.sal.sal[i]);
    }
    if (c.inflow_sal == 30.0f) {
      // Inflow at the basin's own salinity meets every row exactly.
      EXPECT_EQ(lo, 30.0f);
      EXPECT_EQ(hi, 30.0f);
    } else {
      EXPECT_GE(lo, 10.0f - 1e-4f);
      EXPECT_LE(hi, 30.0f + 1e-4f);
      EXPECT_LT(lo, 29.0f);  // the inflow column has freshened
    }
    // Salt gained equals the water let in at the inflow salinity.
    EXPECT_NEAR((s1 - s0) / ((v1 - v0) * c.inflow_sal), 1.0, 1e-4) << s1 - s0 << " " << v1 - v0;
  }
}
