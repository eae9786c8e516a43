// ASCII super files: the golden files of a 3-cell grid, debug mode, the grid angle, null
// values and number forms, the first write of a run on a cold and a hot start, the one
// DATA line per file, the file shared by two datasets, and the read-back through the
// ASCII dataset reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "fileio/ascii_datasets.h"
#include "fileio/super_files.h"
#include "fileio_test_util.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// Not-a-number marks a missing value. It never compares equal, not even to itself, so the tests
// look at the text written for it.
constexpr real kNaN = std::numeric_limits<real>::quiet_NaN();

// A row of three 10 m cells (centres x = 5, 15, 25 at y = 5) and its ghost cells.
void three_cells(FileCase& c) {
  // One row of three columns, each 10 wide, all active. The grid is written as a file and read
  // back, so that grid_read also sets up the ghost cells.
  c.m.grid.grid_file = c.write("row.cart", testsupport::listed_grid_text({10, 10, 10}, {10}, {1, 1, 1}));
  grid_read(c.m.diag, c.m.grid, c.m.run, c.m.out);
  // Must follow grid_read, which sets the angle. With 0 the rotation changes nothing, and the
  // golden files show the plain coordinates.
  c.m.grid.grid_angle = 0.0f;  // the card's 0 is held as 360
  c.m.out.output_reftime = 2451545.0;
}

// Makes a field with v in cells 1, 2, 3 and so on. The remaining cells, ghost cells included, hold
// 9, which the debug test looks for. v must not be longer than ncells_total.
CellField<real> cells(const Model& m, std::vector<real> v) {
  CellField<real> f(m.grid.ncells_total, 9.0f);
  for (std::size_t i = 0; i < v.size(); ++i) f[static_cast<int>(i) + 1] = v[i];
  return f;
}

// Two output times of "Water_Elevation" (eta) and "Current_Velocity" (vel).
void write_two_times(FileCase& c, const std::string& pre) {
  // The super file has to come first, since the first write of each dataset adds its DATA line to
  // it. The writers take the output time from the model, not as an argument, so time_hrs is set
  // before each pair of writes.
  Model& m = c.m;
  write_sup_file(m.diag, pre);
  write_xy_file(m.grid, m.diag, pre, "Lake");
  m.hydro.time.time_hrs = 0.0f;
  write_ascii_scalar_dataset(m, pre, "Water_Elevation", "eta", cells(m, {0.0f, 1.5f, -2.25f}));
  write_ascii_vector_dataset(m, pre, "Current_Velocity", "vel", cells(m, {1, 0, 0.5f}), cells(m, {0, 1, -0.25f}));
  // The second round goes to the same two files and must add a step without repeating the header.
  m.hydro.time.time_hrs = 1.5f;
  write_ascii_scalar_dataset(m, pre, "Water_Elevation", "eta", cells(m, {0.1f, 0.2f, 0.3f}));
  write_ascii_vector_dataset(m, pre, "Current_Velocity", "vel", cells(m, {2, 0, 0}), cells(m, {0, 2, 0}));
}

// Compares whole files, so line order, number widths and tabs are all fixed. A wanted change of
// format means changing these texts too.
TEST(SuperFiles, GoldenFilesOfThreeCells) {
  FileCase c;
  three_cells(c);
  ASSERT_EQ(c.m.grid.ncells, 3);
  const std::string pre = c.path("Lake");
  write_two_times(c, pre);
  // Each dataset file is listed once, in the order of first writing, although both were written
  // twice.
  EXPECT_EQ(c.read("Lake_sol.sup"), "SUPER\nSCAT2D\t\"" + pre + ".xy\"\nDATA    \"" + pre + "_eta.dat\"\nDATA    \"" +
                                        pre + "_vel.dat\"\n");
  // The points are listed from the highest number down, while the dataset files give their values
  // from cell 1 upwards.
  EXPECT_EQ(c.read("Lake.xy"),
            "SCAT2D\nBEGSET\nNAME  \"Lake\"\nID 17255\nDELEV 0.0\nIXY      3\n"
            "       3     25.00000      5.00000\n"
            "       2     15.00000      5.00000\n"
            "       1      5.00000      5.00000\n"
            "ENDSET\n");
  const std::string head = "DATASET\nOBJTYPE \"scat2d\"\n";
  const std::string ids = "OBJID 17255\nND      3\nNC      3\n";
  const std::string tail = "RT_JULIAN     2451545.000\nTIMEUNITS hours\n";
  // Both time steps stand under one header, and the single ENDDS comes after the last of them, so
  // a later write has to put its step before that line.
  EXPECT_EQ(c.read("Lake_eta.dat"), head + "BEGSCL\n" + ids + "NAME \"Water_Elevation\"\n" + tail +
                                        "TS 0       0.0000\n"
                                        " 0.00000E+00\n 1.50000E+00\n-2.25000E+00\n"
                                        "TS 0       1.5000\n"
                                        " 1.00000E-01\n 2.00000E-01\n 3.00000E-01\n"
                                        "ENDDS\n");
  // Each line holds the x and y of one cell, where the scalar file has one number.
  EXPECT_EQ(c.read("Lake_vel.dat"), head + "BEGVEC\n" + ids + "NAME \"Current_Velocity\"\n" + tail +
                                        "TS 0       0.0000\n"
                                        " 1.00000E+00  0.00000E+00\n 0.00000E+00  1.00000E+00\n"
                                        " 5.00000E-01 -2.50000E-01\n"
                                        "TS 0       1.5000\n"
                                        " 2.00000E+00  0.00000E+00\n 0.00000E+00  2.00000E+00\n"
                                        " 0.00000E+00  0.00000E+00\n"
                                        "ENDDS\n");
}

TEST(SuperFiles, DebugModeWritesGhostCells) {
  FileCase c;
  three_cells(c);
  // Set before any write, because the point file and the datasets must agree on the number of
  // points.
  c.m.diag.debug_mode = true;
  const int n = c.m.grid.ncells_total;
  ASSERT_GT(n, 3);
  const std::string pre = c.path("Lake");
  write_two_times(c, pre);
  const std::vector<std::string> xy = fileiotest::lines_of(c.read("Lake.xy"));
  // Five lines come before this one, so the count stands at index 5 and the first point at index
  // 6. That point carries the highest number, n.
  EXPECT_EQ(xy[5], "IXY " + ftext::I(n, 6));
  EXPECT_EQ(xy[6].substr(0, 8), ftext::I(n, 8));
  // Six header lines, n points and ENDSET make n + 7 lines.
  EXPECT_EQ(xy.size(), static_cast<std::size_t>(n) + 7);
  const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, pre + "_eta.dat");
  ASSERT_EQ(d.scalars.size(), 1u);
  EXPECT_EQ(d.scalars[0].nd, n);
  EXPECT_EQ(d.scalars[0].value(n, 1), 9.0f);  // a ghost cell's value
}

TEST(SuperFiles, GridAngleNullsAndForms) {
  FileCase c;
  three_cells(c);
  c.m.grid.grid_angle = 90.0f;
  const std::string pre = c.path("Turned");
  write_sup_file(c.m.diag, pre);
  write_xy_file(c.m.grid, c.m.diag, pre, "Turned");
  // (x, y) is written as (-y, x).
  const std::vector<std::string> xy = fileiotest::lines_of(c.read("Turned.xy"));
  // Cell 3 at (25, 5) becomes (-5, 25), and cell 1 at (5, 5) becomes (-5, 5) two lines later.
  EXPECT_EQ(xy[6], "       3     -5.00000     25.00000");
  EXPECT_EQ(xy[8], "       1     -5.00000      5.00000");
  c.m.hydro.time.time_hrs = 0.0f;
  write_ascii_scalar_dataset(c.m, pre, "Water_Elevation", "eta", cells(c.m, {kNaN, 0.0f, 1.0f}));
  // The three cells are (1, 0), then x missing, then y missing, which gives one plain pair and
  // both kinds of incomplete pair.
  write_ascii_vector_dataset(c.m, pre, "Current_Velocity", "vel", cells(c.m, {1.0f, kNaN, 1.0f}),
                             cells(c.m, {0.0f, 1.0f, kNaN}));
  const std::vector<std::string> eta = fileiotest::lines_of(c.read("Turned_eta.dat"));
  // Nine header lines and the TS line fill the indexes 0 to 9, so the value of cell 1 is at 10.
  EXPECT_EQ(eta[10], "       -999.");
  EXPECT_EQ(eta[11], " 0.00000E+00");
  const AsciiDatasetFile v = read_ascii_dataset_file(c.m.diag, pre + "_vel.dat");
  ASSERT_EQ(v.vectors.size(), 1u);
  const std::vector<std::string> vel = fileiotest::lines_of(c.read("Turned_vel.dat"));
  // (1, 0) turns into (0, 1) within the float error of cos 90 degrees.
  EXPECT_NEAR(v.vectors[0].value(1, 1, 1), 0.0f, 1e-6);
  // The arguments of value are cell, time step and component, all counted from 1.
  EXPECT_FLOAT_EQ(v.vectors[0].value(1, 1, 2), 1.0f);
  // x not a number: two null lines; y alone: rotated as computed.
  EXPECT_EQ(vel[11], "       -999.");
  // The null pair of cell 2 takes two lines, 11 and 12, so cell 3 moves to 13 and ENDDS to 14.
  EXPECT_EQ(vel[12], "       -999.");
  // Both rotated components mix x and y, so a y that is not a number spoils the pair.
  EXPECT_NE(vel[13].find("NaN"), std::string::npos);
  EXPECT_EQ(vel[14], "ENDDS");
}

// Whether the first write of a run replaces or continues a file depends on coldstart and on the
// file being there. The earlier run leaves two steps, so continuing it gives 3, and starting anew
// gives 1.
TEST(SuperFiles, FirstWriteOfARun) {
  struct Case {
    const char* what;
    bool coldstart;
    bool earlier_run;  // files of an earlier run are there
    int steps;         // TS blocks in the dataset file afterwards
  };
  const std::vector<Case> cases = {
      {"cold start, first output after time 0", true, false, 1},
      {"cold start replaces an earlier run's file", true, true, 1},
      {"hot start continues the earlier run's file", false, true, 3},
      {"hot start without an earlier file creates it", false, false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    three_cells(c);
    const std::string pre = c.path("Lake");
    if (k.earlier_run) write_two_times(c, pre);
    // A new run: the set-up rewrites the super file, then output begins at 2 h.
    c.m.out.ascii_dataset_files.clear();
    c.m.out.coldstart = k.coldstart;
    // Rewriting the super file drops the entries of the earlier run. That is why only the
    // elevation file is listed afterwards, although the velocity file may still exist.
    write_sup_file(c.m.diag, pre);
    c.m.hydro.time.time_hrs = 2.0f;
    write_ascii_scalar_dataset(c.m, pre, "Water_Elevation", "eta", cells(c.m, {4, 5, 6}));
    const std::string sup = c.read("Lake_sol.sup");
    EXPECT_EQ(sup, "SUPER\nSCAT2D\t\"" + pre + ".xy\"\nDATA    \"" + pre + "_eta.dat\"\n");
    const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, pre + "_eta.dat");
    ASSERT_EQ(d.scalars.size(), 1u);
    EXPECT_EQ(d.scalars[0].ntimes, k.steps);
    EXPECT_EQ(d.scalars[0].times.back(), 2.0f);
    // The new values must be in the last step, whether that is step 1 or step 3.
    EXPECT_EQ(d.scalars[0].value(3, k.steps), 6.0f);
    // A further write adds a step and no DATA line.
    c.m.hydro.time.time_hrs = 3.0f;
    write_ascii_scalar_dataset(c.m, pre, "Water_Elevation", "eta", cells(c.m, {7, 8, 9}));
    EXPECT_EQ(c.read("Lake_sol.sup"), sup);
    // The second write of a run adds a step on a cold start too; only the first one may replace
    // the file.
    EXPECT_EQ(read_ascii_dataset_file(c.m.diag, pre + "_eta.dat").scalars[0].ntimes, k.steps + 1);
  }
}

// The file name comes from the ending "eta" and not from the dataset name. Two datasets with one
// ending would share a file, so the second write must stop and name both.
TEST(SuperFiles, OneFileForTwoDatasetsStops) {
  FileCase c;
  three_cells(c);
  const std::string pre = c.path("Lake");
  write_sup_file(c.m.diag, pre);
  write_ascii_scalar_dataset(c.m, pre, "Water_Elevation", "eta", cells(c.m, {1, 2, 3}));
  const std::string text =
      c.stop_text([&] { write_ascii_scalar_dataset(c.m, pre, "Water_Level", "eta", cells(c.m, {1, 2, 3})); });
  EXPECT_EQ(text, "\nERROR: Output file already used by another dataset:\n" + pre +
                      "_eta.dat\n  Dataset: Water_Elevation\n  Dataset: Water_Level\n" + fileiotest::kPressKey);
}

TEST(SuperFiles, ReadBackThroughTheDatasetReader) {
  FileCase c;
  three_cells(c);
  c.m.grid.grid_angle = 30.0f;
  const std::string pre = c.path("Bay");
  write_sup_file(c.m.diag, pre);
  // The values differ widely in size, to test the rounding of the number format on small and large
  // numbers alike.
  const CellField<real> s = cells(c.m, {1.234567f, -0.000123456f, 98765.43f});
  const CellField<real> u = cells(c.m, {1.0f, -0.5f, 0.25f}), v = cells(c.m, {0.0f, 2.0f, -0.75f});
  for (real t : {0.0f, 0.25f}) {
    c.m.hydro.time.time_hrs = t;
    write_ascii_scalar_dataset(c.m, pre, "Water_Elevation", "eta", s);
    write_ascii_vector_dataset(c.m, pre, "Current_Velocity", "vel", u, v);
  }
  const AsciiDatasetFile d = read_ascii_dataset_file(c.m.diag, pre + "_eta.dat");
  const AsciiDatasetFile dv = read_ascii_dataset_file(c.m.diag, pre + "_vel.dat");
  ASSERT_EQ(d.scalars.size(), 1u);
  ASSERT_EQ(dv.vectors.size(), 1u);
  // Scalar and vector files share the same header fields, so one loop over pointers checks both.
  for (const AsciiDataset* r : {&d.scalars[0], &dv.vectors[0]}) {
    EXPECT_EQ(r->nd, 3);
    EXPECT_EQ(r->ntimes, 2);
    EXPECT_EQ(r->istat, 0);
    EXPECT_FALSE(r->has_stat());
    EXPECT_EQ(r->timeunits, "hours");
    EXPECT_EQ(r->times, (std::vector<real>{0.0f, 0.25f}));
    EXPECT_TRUE(r->has_reftime);
  }
  // The angle in radians, the factor being pi / 180 to eight digits.
  const double a = 30.0 * 0.017453292;
  for (int i = 1; i <= 3; ++i) {
    // Five decimals after the leading digit leave a rounding error of at most 5e-6 of the value:
    // 1.234567 is stored as 1.23457.
    EXPECT_NEAR(d.scalars[0].value(i, 2), s[i], 5e-6 * std::fabs(s[i])) << i;
    // Vectors are stored rotated and are not turned back on reading, so the expected values are
    // rotated here. Cell 1, (1, 0) at 30 degrees, gives about (0.866, 0.5).
    EXPECT_NEAR(dv.vectors[0].value(i, 2, 1), u[i] * std::cos(a) - v[i] * std::sin(a), 1e-5) << i;
    EXPECT_NEAR(dv.vectors[0].value(i, 2, 2), u[i] * std::sin(a) + v[i] * std::cos(a), 1e-5) << i;
  }
}

}  // namespace
}  // namespace qel
