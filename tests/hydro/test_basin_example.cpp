// The bundled closed-basin example as a whole flow run: every step converges, the water
// stays at rest at its level over the sloping bed and the island, and the water balance
// of every step closes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console_model.h"
#include "records/model.h"

namespace qel::test {
namespace {

namespace fs = std::filesystem;

int count_in(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(HydroBasinExample, RunsAtRestWithClosedBalance) {
  // The data folder of these tests lies in tests/hydro of the source tree.
  const fs::path src = fs::path(QEL_TEST_DATA).parent_path().parent_path().parent_path() / "examples" / "basin";
  ASSERT_TRUE(fs::exists(src / "basin.qlcards")) << src;
  const fs::path dir = fs::temp_directory_path() / ("qel_basin_example_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"basin.qlcards", "basin.cart"}) fs::copy_file(src / f, dir / f);

  testsupport::ConsoleModel run;
  EXPECT_EQ(run.run_program({(dir / "basin.qlcards").string()}), 0);
  const std::string text = run.out.str();

  EXPECT_EQ(count_in(text, "\nntime="), 60) << text.substr(0, 4000);
  EXPECT_NE(text.find("ntime=      60,  dt=  60.000, time= 3.60000E+03\n"), std::string::npos);
  EXPECT_EQ(count_in(text, "Time Step Reduced"), 0);
  EXPECT_EQ(count_in(text, "  WSE(     1)=   0.0000, U(     1)=  0.000, V(     1)=  0.000\n"), 60);
  EXPECT_EQ(count_in(text, "              Storage, Net Efflux, Evaporation, Precipitation, Balance\n"), 60);
  EXPECT_EQ(count_in(text, " Cumulative Water Percent Mass Error:   0.000E+00\n"), 60);
  EXPECT_NE(text.find("  END OF SIMULATION"), std::string::npos);

  // The diagnostics file holds the converged iteration of every step.
  std::ifstream diag(dir / "QEL_DIAG.txt");
  std::stringstream ds;
  ds << diag.rdbuf();
  EXPECT_EQ(count_in(ds.str(), "\nntime="), 60);
  EXPECT_GE(count_in(ds.str(), "     0.0000E+00     0.0000E+00     0.0000E+00\n"), 60);

  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace qel::test
