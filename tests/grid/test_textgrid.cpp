// GRID_* text grid files: reading, the stops on missing or malformed blocks, the writer's
// layout and round trips through real files; and the "Reading Grid" reader choice.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/cartesian.h"
#include "grid/grid.h"
#include "grid/textgrid.h"
#include "grid_test_util.h"

namespace qel {
namespace {

using test::QuietModel;

// Writes `text` as a grid file in a fresh folder and points grid_file at it.
std::filesystem::path put_grid(Model& m, const std::string& text, const std::string& name = "bay.cart") {
  // The name serves both as the folder name and as the file name, so a test that picks another
  // extension also decides which reader grid_read will choose. The returned path lets a test match
  // the file name printed in an error message.
  const auto dir = test::temp_dir(name);
  const auto p = dir / name;
  test::write_file(p, text);
  m.grid.grid_file = p.string();
  return p;
}

// The text mixes what the reader has to convert: an angle that is stored as 360 minus its value,
// an origin in km beside one in m, and a block closed by an arbitrary end line. The values run
// along x first, so the last depth and the last activity belong to column 3 of row 2.
const std::string kSmall =
    "GRID_TYPE RECTILINEAR\n"
    "GRID_VERSION 1.0\n"
    "GRID_MODIFICATION_NUMBER 0\n"
    "GRID_ANGLE 45 'deg'\n"
    "GRID_ORIGIN_X 100 'm'\n"
    "GRID_ORIGIN_Y 0.2 km\n"
    "GRID_NUMBER_CELLS_X 3\n"
    "GRID_NUMBER_CELLS_Y 2\n"
    "GRID_RESOLUTION_X_BEGIN\n10\n20\n30\nGRID_RESOLUTION_X_END\n"
    "GRID_RESOLUTION_Y_BEGIN\n5\n7\nwhatever this end line says\n"
    "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\n5\n-999\nGRID_DEPTHS_END\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n0\nGRID_ACTIVITY_END\n";

TEST(TextGridRead, SmallGrid) {
  QuietModel q;
  put_grid(q.m, kSmall);
  grid_read_text_file(q.m.diag, q.m.grid);
  const GridRecord& g = q.m.grid;
  // The file gives 45 degrees and the record keeps 360 - 45 = 315; the writer turns it back.
  EXPECT_FLOAT_EQ(g.grid_angle, 315.0f);
  EXPECT_FLOAT_EQ(g.grid_xorigin, 100.0f);
  EXPECT_FLOAT_EQ(g.grid_yorigin, 200.0f);
  EXPECT_EQ(g.ncol, 3);
  EXPECT_EQ(g.nrow, 2);
  EXPECT_EQ(g.ncells_full, 6);
  EXPECT_EQ(g.ncells, 5);
  // Indices start at 1 although size() is the plain count. The entries are running sums of the
  // widths, so they mark the far edge of a column: 10, 10 + 20 = 30, 30 + 30 = 60.
  ASSERT_EQ(g.coords_i.size(), 3);
  EXPECT_FLOAT_EQ(g.coords_i[1], 10.0f);
  EXPECT_FLOAT_EQ(g.coords_i[2], 30.0f);
  EXPECT_FLOAT_EQ(g.coords_i[3], 60.0f);
  EXPECT_FLOAT_EQ(g.coords_j[2], 12.0f);
  // A centre is the near edge plus half the width: 10 + 20/2 = 20 for column 2 and 30 + 30/2 = 45
  // for column 3. Cell 4 opens the second row, so its y is 5 + 7/2 = 8.5.
  EXPECT_FLOAT_EQ(g.x[2], 20.0f);
  EXPECT_FLOAT_EQ(g.x[3], 45.0f);
  EXPECT_FLOAT_EQ(g.y[4], 8.5f);
  // A depth of 5 becomes a bed level of -5. The one inactive cell comes last, so active numbers
  // and file numbers agree for cells 1 to 5.
  EXPECT_FLOAT_EQ(g.zb[5], -5.0f);
  EXPECT_EQ(g.active_id[6], 0);
}

TEST(TextGridRead, BlockEndLineAndCountCards) {
  struct Case {
    std::string name, text;
    std::vector<float> coords_i;
  };
  // Shared remainder for a grid of two columns and one row. It opens the activity block with
  // GRID_ACTIVE_BEGIN, a second accepted spelling beside GRID_ACTIVITY_BEGIN, and closes its
  // blocks with a bare END.
  const std::string tail =
      "GRID_RESOLUTION_Y_BEGIN\n5\nEND\nGRID_DEPTHS_BEGIN\n1\n1\nEND\nGRID_ACTIVE_BEGIN\n1\n1\nEND\n";
  // Expected edges are again running sums: widths 3 and 4 give 3 and 7, and a uniform 2.5 gives
  // 2.5 and 5. In the second case the width card stands before the column count, so the widths can
  // be filled in only once the count is known.
  const std::vector<Case> cases = {
      // An unreadable count leaves the count read before.
      {"bad count", "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_X two\nGRID_NUMBER_CELLS_Y 1\n"
                    "GRID_RESOLUTION_X_BEGIN\n3\n4\nEND\n" + tail,
       {3, 7}},
      // The single-value form: every column the same width, wherever the card stands.
      {"uniform width", "GRID_RESOLUTION_X 2.5 m\nGRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\n" + tail, {2.5f, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    put_grid(q.m, c.text);
    grid_read_text_file(q.m.diag, q.m.grid);
    const GridRecord& g = q.m.grid;
    // The size is asserted before the elements are read, since a wrong count would make the next
    // lines index past the end. The expected list starts at 0, the record at 1.
    ASSERT_EQ(g.coords_i.size(), 2);
    EXPECT_FLOAT_EQ(g.coords_i[1], c.coords_i[0]);
    EXPECT_FLOAT_EQ(g.coords_i[2], c.coords_i[1]);
    EXPECT_EQ(g.ncells, 2);
  }
}

TEST(TextGridRead, MissingOrMalformedBlocksStop) {
  struct Case {
    std::string name, text, message, detail;
  };
  // Valid fragments for a grid of 2 by 1 cells. A case swaps, drops, reorders or extends them, so
  // the stop can be traced to that one change.
  const std::string counts = "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\n";
  const std::string x = "GRID_RESOLUTION_X_BEGIN\n10\n10\nEND\n";
  const std::string y = "GRID_RESOLUTION_Y_BEGIN\n10\nEND\n";
  const std::string depth = "GRID_DEPTHS_BEGIN\n1\n1\nEND\n";
  const std::string act = "GRID_ACTIVITY_BEGIN\n1\n1\nEND\n";
  const std::vector<Case> cases = {
      {"x value not a number", counts + "GRID_RESOLUTION_X_BEGIN\n10\nten\nEND\n" + y + depth + act,
       "Problem reading grid resolution in x-direction", "line 5"},
      {"x width zero", counts + "GRID_RESOLUTION_X_BEGIN\n10\n0\nEND\n" + y + depth + act,
       "Problem reading grid resolution in x-direction", "  Value: 0"},
      {"y block cut by the end of the file", counts + x + depth + act + "GRID_RESOLUTION_Y_BEGIN\n",
       "Problem reading grid resolution in y-direction", "End of file"},
      {"depth not a number", counts + x + y + "GRID_DEPTHS_BEGIN\n1\n1.0.0\nEND\n" + act,
       "Problem reading water depths", "  Value: 1.0.0"},
      {"activity not an integer", counts + x + y + depth + "GRID_ACTIVITY_BEGIN\n1\n1.5\nEND\n",
       "Problem reading cell activity", "  Value: 1.5"},
      {"blocks before the counts", x + y + depth + act + counts, "Problem reading grid resolution in x-direction",
       "No column widths"},
      {"no depth block", counts + x + y + act, "Problem reading water depths", "No depth"},
      {"no activity block", counts + x + y + depth, "Problem reading cell activity", "No activity"},
      {"no column count", "GRID_NUMBER_CELLS_Y 1\n" + y, "Problem reading grid resolution in x-direction",
       "GRID_NUMBER_CELLS_X missing"},
      {"count changed after the block", counts + x + y + depth + act + "GRID_NUMBER_CELLS_X 3\n",
       "Problem reading grid resolution in x-direction", "No column widths"},
      // Every block holds exactly the values its counts give: a value beyond them would
      // otherwise be taken as the end line and the rest of the block passed over.
      {"value beyond the count", counts + "GRID_RESOLUTION_X_BEGIN\n3\n4\n5\nEND\n" + y + depth + act,
       "Problem reading grid resolution in x-direction", "  Block GRID_RESOLUTION_X_BEGIN holds 3 values; "
                                                         "GRID_NUMBER_CELLS_X gives 2"},
      {"depths of a wider grid", counts + x + y + "GRID_DEPTHS_BEGIN\n1\n1\n1\n1\nGRID_DEPTHS_END\n" + act,
       "Problem reading water depths", "holds 4 values; GRID_NUMBER_CELLS_X 2 x GRID_NUMBER_CELLS_Y 1 gives 2"},
      {"activity block cut short", counts + x + y + depth + "GRID_ACTIVITY_BEGIN\n1\nGRID_ACTIVITY_END\n",
       "Problem reading cell activity", "  Block GRID_ACTIVITY_BEGIN holds 1 values; GRID_NUMBER_CELLS_X 2 x"},
      {"y block cut by the next block", counts + x + "GRID_RESOLUTION_Y_BEGIN\n" + depth + act,
       "Problem reading grid resolution in y-direction", "holds 0 values; GRID_NUMBER_CELLS_Y gives 1"},
      // A decimal comma splits the number in two: one value a line.
      {"decimal comma", counts + x + y + "GRID_DEPTHS_BEGIN\n5,7895\n1\nEND\n" + act, "Problem reading water depths",
       "line 11\n  One value a line; the line holds more: 5,7895"},
      {"empty item", counts + x + y + depth + "GRID_ACTIVITY_BEGIN\n,\n1\nEND\n", "Problem reading cell activity",
       "line 15\n  Empty value: ,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    const auto p = put_grid(q.m, c.text);
    EXPECT_THROW(grid_read_text_file(q.m.diag, q.m.grid), RunStop);
    const std::string out = q.out.str();
    // The message and the file path must stand together. The detail is looked for separately
    // because some cases give just a part of it, without the text between.
    EXPECT_NE(out.find("ERROR: " + c.message + "\n  File: " + p.string()), std::string::npos) << out;
    EXPECT_NE(out.find(c.detail), std::string::npos) << out;
  }

  // The folder is made but no file is put in it, so the open itself fails. This stop has its own
  // message, with the path on the following line instead of after "File:".
  QuietModel q;
  q.m.grid.grid_file = (test::temp_dir("none") / "absent.cart").string();
  EXPECT_THROW(grid_read_text_file(q.m.diag, q.m.grid), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Could not open grid file:\n" + q.m.grid.grid_file), std::string::npos);
}

TEST(TextGridWrite, LayoutOfARectilinearGrid) {
  QuietModel q;
  GridRecord& g = q.m.grid;
  // The third cell is inactive and has depth 0 as input; the expected text below holds -999 for
  // it, so the writer marks inactive cells by a depth value as well as by activity 0.
  test::set_cart_input(g, {10, 20, 30}, {5}, {1, 1, 0}, {1.5f, 2.25f, 0});
  g.grid_angle = 315.0f;
  g.grid_xorigin = 100.0f;
  g.grid_yorigin = -2.5f;
  build_cart_grid(g, q.m.diag);
  const auto p = test::temp_dir("out") / "bay_grid.cart";
  grid_write_text_file(g, q.m.diag, p.string());
  // The whole file is compared character by character, so a change in column width, number format
  // or block order fails here. The stored angle 315 must come out as 45.
  EXPECT_EQ(test::read_file(p),
            "GRID_TYPE                RECTILINEAR\n"
            "GRID_VERSION              1.0\n"
            "GRID_MODIFICATION_NUMBER       0\n"
            "GRID_ANGLE             0.450000000E+02 'deg'\n"
            "GRID_ORIGIN_X          0.100000000E+03 'm'\n"
            "GRID_ORIGIN_Y         -0.250000000E+01 'm'\n"
            "GRID_NUMBER_CELLS_X       3\n"
            "GRID_NUMBER_CELLS_Y       1\n"
            "GRID_RESOLUTION_X_BEGIN\n"
            "  0.100000000E+02\n"
            "  0.200000000E+02\n"
            "  0.300000000E+02\n"
            "GRID_RESOLUTION_X_END\n"
            "GRID_RESOLUTION_Y_BEGIN\n"
            "  0.500000000E+01\n"
            "GRID_RESOLUTION_Y_END\n"
            "GRID_DEPTHS_BEGIN\n"
            "  0.150000000E+01\n"
            "  0.225000000E+01\n"
            " -0.999000000E+03\n"
            "GRID_DEPTHS_END\n"
            "GRID_ACTIVITY_BEGIN\n"
            "    1\n"
            "    1\n"
            "    0\n"
            "GRID_ACTIVITY_END\n");
}

// Builds a grid, writes it, reads it back into a second model and compares every item.
void round_trip(const std::vector<float>& dx, const std::vector<float>& dy, const std::vector<int>& active,
                const std::vector<float>& depth, bool expect_regular) {
  // Two separate models are used, so nothing the second one holds can come from the first except
  // through the file.
  QuietModel a;
  GridRecord& g = a.m.grid;
  test::set_cart_input(g, dx, dy, active, depth);
  g.grid_angle = 360.0f - 33.3f;
  g.grid_xorigin = 612345.7f;
  g.grid_yorigin = 3456789.0f;
  build_cart_grid(g, a.m.diag);
  const auto p = test::temp_dir("rt") / "rt_grid.cart";
  grid_write_text_file(g, a.m.diag, p.string());
  const std::string text = test::read_file(p);
  // Position 0 means the type must be the first line of the file, not just present somewhere.
  EXPECT_EQ(text.find(expect_regular ? "GRID_TYPE                REGULAR\n" : "GRID_TYPE                RECTILINEAR\n"), 0u)
      << text;

  QuietModel b;
  b.m.grid.grid_file = p.string();
  grid_read_text_file(b.m.diag, b.m.grid);
  const GridRecord& h = b.m.grid;
  // Exact comparison is possible because nine significant digits are enough to bring a 32-bit
  // float back unchanged. The positions and sizes further down are compared with a small
  // tolerance.
  EXPECT_EQ(h.grid_angle, g.grid_angle);
  EXPECT_EQ(h.grid_xorigin, g.grid_xorigin);
  EXPECT_EQ(h.grid_yorigin, g.grid_yorigin);
  // Both counts are asserted first because the loops below use the first grid's counts to index
  // the second grid's arrays.
  ASSERT_EQ(h.ncells, g.ncells);
  ASSERT_EQ(h.ncells_total, g.ncells_total);
  for (int c = 1; c <= g.ncells_full; ++c) EXPECT_EQ(h.active_id[c], g.active_id[c]);
  // The loop runs past the active cells to the ghosts, so ghost placement and the links across the
  // four faces must also survive the trip.
  for (int i = 1; i <= g.ncells_total; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(h.x[i], g.x[i]);
    EXPECT_FLOAT_EQ(h.y[i], g.y[i]);
    EXPECT_FLOAT_EQ(h.dxcell[i], g.dxcell[i]);
    EXPECT_FLOAT_EQ(h.dycell[i], g.dycell[i]);
    EXPECT_EQ(h.zb[i], g.zb[i]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(h.cell2cell(i, k), g.cell2cell(i, k));
  }
}

TEST(TextGridWrite, RoundTripThroughFiles) {
  {
    SCOPED_TRACE("rectilinear with inactive cells");
    round_trip({10, 20.25f, 30.125f}, {5, 7.5f}, {1, 1, 0, 1, 1, 1}, {1.25f, 2.5f, 0, 3.3f, 4.125f, 12.7f}, false);
  }
  {
    SCOPED_TRACE("regular");
    round_trip({12.5f, 12.5f, 12.5f, 12.5f}, {8, 8, 8}, {}, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f,
                                                         1.0f, 1.1f, 1.2f},
               true);
  }
  {
    // An inactive column of another width must not be lost to the single-width form.
    SCOPED_TRACE("inactive column of another width");
    // The middle column is 40 m wide and inactive in both rows. The four active cells are all 10
    // by 10 m and on their own would look regular.
    round_trip({10, 40, 10}, {10, 10}, {1, 0, 1, 1, 0, 1}, {}, false);
  }
}

TEST(TextGridWrite, RegularWithinAMillimetre) {
  struct Case {
    std::vector<float> dx, dy;
    const char* type;
  };
  // The widths differ by 0.0005 m in the first case, below the millimetre limit, and by 0.002 m in
  // the second, above it. The third has equal columns and rows that differ by 0.01 m, so one
  // uneven direction is enough for RECTILINEAR.
  const std::vector<Case> cases = {{{10, 10.0005f, 10}, {5, 5}, "REGULAR"},
                                   {{10, 10.002f, 10}, {5, 5}, "RECTILINEAR"},
                                   {{10, 10, 10}, {5, 5.01f}, "RECTILINEAR"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    QuietModel q;
    test::set_cart_input(q.m.grid, c.dx, c.dy);
    build_cart_grid(q.m.grid, q.m.diag);
    const auto p = test::temp_dir("reg") / "g.cart";
    grid_write_text_file(q.m.grid, q.m.diag, p.string());
    EXPECT_EQ(test::read_file(p).find(std::string("GRID_TYPE                ") + c.type + "\n"), 0u);
  }
}

// ---- the "Reading Grid" step ------------------------------------------------------------

const std::string kTwoByTwo =
    "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 2\nGRID_RESOLUTION_X 10 m\nGRID_RESOLUTION_Y 20 m\n"
    "GRID_DEPTHS_BEGIN\n1\n2\n3\n4\nEND\nGRID_ACTIVITY_BEGIN\n1\n1\n1\n1\nEND\n";

TEST(GridRead, TextGridThenGeometry) {
  QuietModel q;
  grid_default(q.m.grid);
  put_grid(q.m, kTwoByTwo);
  grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out);
  const GridRecord& g = q.m.grid;
  EXPECT_EQ(g.ncells, 4);
  // Four active cells plus one ghost behind each open face: two on each of the four sides, so 4 +
  // 8 = 12.
  EXPECT_EQ(g.ncells_total, 12);
  EXPECT_FLOAT_EQ(g.areap_avg, 200.0f);
  // Summing owned faces counts a shared face once. Three face lines across x over 2 rows and three
  // across y over 2 columns give 6 + 6 = 12.
  int owned = 0;
  for (int i = 1; i <= g.ncells; ++i) owned += g.nxyface[i];
  EXPECT_EQ(owned, 2 * 3 + 2 * 3);
  EXPECT_EQ(g.proj_text[1], "\"LOCAL, LOCAL, ZONE    0, METERS\"");
}

TEST(GridRead, ReaderChoiceStops) {
  struct Case {
    std::string name, file, text, message;
  };
  // Three of the four files hold a valid text grid, so the name alone causes the stop. Extensions
  // are matched by case: "bay.cart" is read elsewhere in these tests, while "bay.CART" is refused.
  const std::vector<Case> cases = {
      {"upper-case extension", "bay.CART", kTwoByTwo, "Unsupported Input Grid Type"},
      {"model-data grid spelled H5", "bay_grid.H5", "", "Unsupported Input Grid Type"},
      {"no known extension", "bay.txt", kTwoByTwo, "Unsupported Input Grid Type"},
      {"no extension", "bay", kTwoByTwo, "Unsupported Input Grid Type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QuietModel q;
    grid_default(q.m.grid);
    const auto p = put_grid(q.m, c.text, c.file);
    EXPECT_THROW(grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out), RunStop);
    EXPECT_NE(q.out.str().find("ERROR: " + c.message + "\n  Grid File: " + p.string() + "\n"), std::string::npos)
        << q.out.str();
  }
}

TEST(GridRead, EmptyGridStops) {
  QuietModel q;
  grid_default(q.m.grid);
  // The file is well formed and its blocks match the counts; the stop comes from both activity
  // values being 0.
  put_grid(q.m,
           "GRID_NUMBER_CELLS_X 2\nGRID_NUMBER_CELLS_Y 1\nGRID_RESOLUTION_X 10\nGRID_RESOLUTION_Y 10\n"
           "GRID_DEPTHS_BEGIN\n1\n1\nEND\nGRID_ACTIVITY_BEGIN\n0\n0\nEND\n");
  EXPECT_THROW(grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Grid has no active cells"), std::string::npos) << q.out.str();
}

TEST(GridRead, TelescopingFileBesideTheCardsWins) {
  QuietModel q;
  grid_default(q.m.grid);
  const auto p = put_grid(q.m, kTwoByTwo);
  // This stores just a path; the file does not exist yet, and naming it must not be enough to
  // switch readers.
  q.m.grid.tele_file = (p.parent_path() / "bay.tel").string();
  // Without the file the text grid is read...
  grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out);
  EXPECT_EQ(q.m.grid.igridtype, GridType::cartesian);
  // ...with it, the telescoping grid is chosen over GRID_FILE.
  QuietModel t;
  // A fresh model takes over both paths, so the existence of the telescoping file is the one thing
  // that differs between the two reads.
  grid_default(t.m.grid);
  t.m.grid.grid_file = q.m.grid.grid_file;
  t.m.grid.tele_file = q.m.grid.tele_file;
  // A title without a count line is enough: the reader is chosen because the file exists, then
  // stops on its content. The grid type set before the stop and the file name in the output show
  // which reader ran.
  test::write_file(t.m.grid.tele_file, "telescoping grid\n");
  EXPECT_THROW(grid_read(t.m.diag, t.m.grid, t.m.run, t.m.out), RunStop);
  EXPECT_EQ(t.m.grid.igridtype, GridType::telescoping);
  EXPECT_NE(t.out.str().find(t.m.grid.tele_file), std::string::npos) << t.out.str();
}

}  // namespace
}  // namespace qel
