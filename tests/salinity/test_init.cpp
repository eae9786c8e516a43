// Salinity initial condition through the flow start-up: a constant, a dataset of a
// model-data file, a scatter set with its inverse-distance estimate and Laplace fill, the
// boundary string cells, and the stops on inputs that cannot be used.
#include <gtest/gtest.h>

#include <fstream>

#include "fileio/datasets.h"
#include "sal_test_util.h"
#include "tri_mesh.h"

using namespace qel;
using namespace qel::saltest;
using qel::testing::ScopedTempDir;
using qel::testing::write_file;

namespace {

// Overlapping matches count as well, because each search resumes one character past the last hit:
// "aa" is found twice in "aaa".
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// A scatter file of points (x, y, salinity) after a title line.
void write_points(const std::vector<std::array<double, 3>>& pts) {
  // The name is relative, so the file lands in the current directory: a test needs its
  // ScopedTempDir first. A second call replaces the earlier points, and the stream closes on
  // return, before the model reads the file.
  std::ofstream f("points.txt");
  f << "x y salinity\n";
  // A comma follows x but only a blank follows y, so each file written here needs a reader that
  // takes both separators.
  for (const auto& p : pts) f << p[0] << ", " << p[1] << " " << p[2] << "\n";
}

}  // namespace

TEST(SalInit, ConstantEverywhereAndNothingPrinted) {
  ScopedTempDir tmp;
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_CONSTANT 33\n");
  const SalRecord& s = sm.m.sal;
  const int nt = sm.m.grid.ncells_total;
  // Without cells beyond ncells the loop below would say nothing about the ghosts, which must hold
  // the constant too.
  ASSERT_GT(nt, sm.m.grid.ncells);
  for (const CellField<real>* f : {&s.sal, &s.sal1, &s.sal2}) {
    ASSERT_EQ(f->size(), nt);
    for (int i = 1; i <= nt; ++i) EXPECT_FLOAT_EQ((*f)[i], 33.0f) << i;
  }
  EXPECT_EQ(s.sal_res.size(), nt);
  EXPECT_EQ(s.nsal_bnd, 0);
  // Drops the start-up text, so that the next take_out shows only what this second sal_init
  // prints.
  sm.take_out();
  sal_init(sm.m);
  EXPECT_EQ(sm.take_out(), "");
}

TEST(SalInit, FieldFromADataset) {
  ScopedTempDir tmp;
  // 30 ppt in the left half, 10 in the right.
  write_ic_dataset(10, 4, [](const Model& m, int i) { return grid_cell_i(m.grid, i) <= 5 ? 30.0f : 10.0f; });
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_DATASET ic.h5 Datasets/Salinity\n");
  const GridRecord& g = sm.m.grid;
  for (int i = 1; i <= g.ncells; ++i) {
    EXPECT_FLOAT_EQ(sm.m.sal.sal[i], grid_cell_i(g, i) <= 5 ? 30.0f : 10.0f) << i;
    // sal2 is the level two steps back. It must start equal to sal, as no earlier step exists to
    // fill it.
    EXPECT_FLOAT_EQ(sm.m.sal.sal2[i], sm.m.sal.sal[i]);
  }
  EXPECT_TRUE(has(sm.out.str(), "  Initial Condition Dataset:    Datasets/Salinity\n"));
}

TEST(SalInit, DatasetThatCannotBeReadStopsNamingFilePathAndCard) {
  ScopedTempDir tmp;
  // This file holds 5 x 4 = 20 values, while the run's grid has 10 x 4 = 40 cells.
  write_ic_dataset(5, 4, [](const Model&, int) { return 20.0f; });  // another grid
  SalModel sm;
  // Caught by hand, not with EXPECT_THROW, because the exit status is checked too. The model is
  // declared outside the try block, so its output can still be read after the stop.
  try {
    start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_DATASET ic.h5 Datasets/Salinity\n");
    ADD_FAILURE() << "the run went on";
  } catch (const RunStop& e) {
    EXPECT_EQ(e.status, 1);
  }
  const std::string out = sm.out.str();
  // The file, the path and the card, and what the path must name; then the pause.
  EXPECT_TRUE(has(out, "\nERROR: Could not read the salinity initial concentration dataset\n  File: ic.h5\n"
                       "  Path: Datasets/Salinity\n  Card: SALINITY_IC_DATASET\n"
                       "  The path must name a scalar dataset: a group whose attribute Grouptype is\n"
                       "  \"DATASET SCALAR\", holding Values of one value per full-grid cell or node\n"))
      << out;
  EXPECT_TRUE(has(out, "Press any key to continue.")) << out;
}

TEST(SalInit, OneScatterPointFillsTheGrid) {
  ScopedTempDir tmp;
  write_points({{250.0, 150.0, 28.0}});
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n");
  const SalRecord& s = sm.m.sal;
  ASSERT_EQ(s.sal_scatter.size(), 1u);
  const int c = s.sal_scatter[0].cell;
  // The tolerance is half of the 100 m cell width: the cell found must contain the point, whatever
  // its number.
  EXPECT_NEAR(sm.m.grid.x[c], 250.0f, 50.0f);
  EXPECT_NEAR(sm.m.grid.y[c], 150.0f, 50.0f);
  // With a single point the inverse-distance weight cancels, w * 28 / w = 28 in every cell, and
  // the Laplace fill leaves a uniform field as it is. The tolerance covers rounding only.
  for (int i = 1; i <= sm.m.grid.ncells_total; ++i) EXPECT_NEAR(s.sal[i], 28.0f, 1e-4f) << i;
  const std::string out = sm.out.str();
  const std::string where = " " + ftext::list_field(c) + " " + ftext::list_field(grid_cell_i(sm.m.grid, c)) + " " +
                            ftext::list_field(grid_cell_j(sm.m.grid, c)) + "\n";
  EXPECT_TRUE(has(out, where)) << out;
  // The fill's header must come straight after the point's row, so one point gives one row and
  // nothing between.
  EXPECT_TRUE(has(out, where + " Salinity Initial Condition\n           itersal  ResidueSal\n")) << out;
}

TEST(SalInit, ScatterPointsLocatedAndHeldByTheFill) {
  ScopedTempDir tmp;
  SalModel sm;
  // This first point only gets the model through its start-up. The points under test are built
  // from the cell centres and sizes, which are known once the grid exists; the second sal_init
  // then reads the rewritten file.
  write_points({{10.0, 10.0, 5.0}});
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n");
  const GridRecord& g = sm.m.grid;
  // A point on the face between cells 7 and 8 belongs to cell 7; a point on the far
  // corner of the grid lies in the last cell.
  const double xf = 0.5 * (g.x[7] + g.x[8]);
  const double xe = g.x[g.ncells] + 0.5 * g.dxcell[g.ncells], ye = g.y[g.ncells] + 0.5 * g.dycell[g.ncells];
  write_points({{xf, g.y[7], 40.0}, {xe, ye, 2.0}});
  SalRecord& s = sm.m.sal;
  s.sal_tolerance = 0.0f;  // the fill runs to its limit
  sm.take_out();
  sal_init(sm.m);
  ASSERT_EQ(s.sal_scatter.size(), 2u);
  EXPECT_EQ(s.sal_scatter[0].cell, 7);
  EXPECT_EQ(s.sal_scatter[1].cell, g.ncells);
  // Exact equality, unlike the range check below: the fill must not alter a cell that holds a
  // point, even after all its iterations.
  EXPECT_FLOAT_EQ(s.sal[7], 40.0f);
  EXPECT_FLOAT_EQ(s.sal[g.ncells], 2.0f);
  for (int i = 1; i <= g.ncells; ++i) {
    // Weighted means with positive weights cannot pass the values they are made from, so all cells
    // stay between the two points, 2 and 40.
    EXPECT_GE(s.sal[i], 2.0f);
    EXPECT_LE(s.sal[i], 40.0f);
  }
  // Lines every 5th iteration up to 3 x 30.
  const std::string out = sm.take_out();
  // 90 iterations / 5 = 18 lines, recognised by the residual's leading "0." after four blanks. The
  // next checks fix the first line at 5 and the last at 90.
  EXPECT_EQ(count(out, "    0."), 18) << out;
  EXPECT_TRUE(has(out, "\n              5       0.") && has(out, "\n             90       0.")) << out;
  EXPECT_FALSE(has(out, "             95       0.")) << out;
}

TEST(SalInit, DryCellsAtTheStart) {
  ScopedTempDir tmp;
  write_points({{250.0, 150.0, 28.0}});
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n");
  // Dried by hand after the start-up, so the repeated sal_init meets a dry cell. The scatter path
  // gives it 0, while its wet neighbour, cell 4, still gets the point's 28.
  sm.m.hydro.flow.iwet[3] = 0;
  sal_init(sm.m);
  EXPECT_FLOAT_EQ(sm.m.sal.sal[3], 0.0f);
  EXPECT_NEAR(sm.m.sal.sal[4], 28.0f, 1e-4f);
  // A constant is set on dry cells as well. No card gives one here, so the value expected is the
  // default of 35.
  sm.m.sal.sal_ic_kind = SalIc::constant;
  sal_init(sm.m);
  EXPECT_FLOAT_EQ(sm.m.sal.sal[3], 35.0f);
}

TEST(SalInit, BoundaryStringCellsHeldAndTheirGhostsCopied) {
  ScopedTempDir tmp;
  // A flux string along the west side (full-grid cells 1, 11, 21, 31 of the 10 x 4 grid).
  write_groups("bc.h5", {{"Strings", {}}, {"Strings/West", {{"Sal_Times", {0, 10}}, {"Salinity", {12, 22}}}}});
  {
    // The inner block ends the guard's life before start_up opens the same file.
    xid st = 0;
    XfFileGuard f;
    ASSERT_GE(xf_open_file("bc.h5", false, f.id, st), 0);
    xid grp = -1;
    ASSERT_GE(xf_open_group(f.id, "Strings/West", grp, st), 0);
    const std::vector<int> cells{1, 11, 21, 31};
    ASSERT_GE(xf_write_property_ints(grp, "Cells", 4, cells, 0, st), 0);
    xf_close_group(grp, st);
  }
  // The point lies in column 10, at the far end from the string in column 1, which leaves the
  // columns between to the fill.
  write_points({{950.0, 150.0, 30.0}});
  SalModel sm;
  start_up(sm,
           "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n"
           "BOUNDARY_BEGIN\nCELLSTRING bc.h5 Strings/West\nFLUX_BEGIN\nFLUX_VALUE 1.0\nFLUX_END\nBOUNDARY_END\n");
  const SalRecord& s = sm.m.sal;
  const GridRecord& g = sm.m.grid;
  ASSERT_EQ(s.nsal_bnd, 1);
  const SalBndRecord& b = s.sal_bnd[1];
  ASSERT_EQ(b.str_ncells, 4);
  // The series runs from 12 at time 0 to 22 at time 10, so a value above 12 would mean it was read
  // at a later time.
  EXPECT_FLOAT_EQ(b.sal_bc, 12.0f);  // at the start time
  for (int j = 1; j <= 4; ++j) {
    const int c = b.str_cells[j];
    EXPECT_FLOAT_EQ(s.sal[c], 12.0f);
    EXPECT_FLOAT_EQ(b.sal_start[j], 12.0f);
    // cell2cell across the string's own face leads to the ghost outside the grid, which must carry
    // the same salinity as the cell inside.
    EXPECT_FLOAT_EQ(s.sal[g.cell2cell(c, b.str_faces[j])], 12.0f);
  }
  // Between the string (12) and the point (30) the fill rises along the channel.
  EXPECT_GT(s.sal[5], 12.0f);
  EXPECT_LT(s.sal[5], 30.0f);
}

TEST(SalInit, ScatterFilesThatCannotBeUsedStop) {
  struct Case {
    const char* name;
    std::string text;  // empty: no file
    const char* message;
  };
  const Case cases[] = {
      {"missing", "",
       "ERROR: Salinity initial condition scatterset not found:\npoints.txt\n  Check QEL-Flow card: SALINITY_IC_ASCII\n"},
      {"title only", "x y s\n\n",
       "ERROR: Salinity initial condition scatterset holds no points\n  File: points.txt\n  Lines read: 2\n"},
      {"two numbers", "x y s\n250 150 20\n300 100\n",
       "ERROR: Could not read salinity initial condition scatterset\n  File: points.txt\n  Line 3: 300 100\n"},
      {"a word", "x y s\n250 150 salty\n",
       "ERROR: Could not read salinity initial condition scatterset\n  File: points.txt\n  Line 2: 250 150 salty\n"},
      {"a salinity above all salt", "x y s\n250 150 20\n300 100 1e30\n",
       "ERROR: Could not read salinity initial condition scatterset\n  File: points.txt\n  Line 3: 300 100 1e30\n"
       "  A salinity must lie in [0, 1000] ppt\n"},
      {"a negative salinity", "x y s\n250 150 -0.5\n", "  Line 2: 250 150 -0.5\n  A salinity must lie in"},
      {"outside", "x y s\n250 150 20\n2500 150 20\n",
       "ERROR: Found salinity initial condition measurement point outside of computational grid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so no points.txt from the case before can be picked up.
    ScopedTempDir tmp;
    if (!c.text.empty()) write_file("points.txt", c.text);
    SalModel sm;
    EXPECT_THROW(start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n"), RunStop);
    EXPECT_TRUE(has(sm.out.str(), c.message)) << sm.out.str();
  }
}

TEST(SalInit, PointsBeyondTheThousandthIgnoredWithOneWarning) {
  ScopedTempDir tmp;
  // 1000 equal points in column 3 use up the limit exactly; the 200 that follow, at 10 ppt in
  // column 8, are all in excess.
  std::vector<std::array<double, 3>> pts(1000, {250.0, 150.0, 20.0});
  for (int k = 0; k < 200; ++k) pts.push_back({750.0, 150.0, 10.0});
  write_points(pts);
  SalModel sm;
  start_up(sm, "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\n");
  EXPECT_EQ(sm.m.sal.sal_scatter.size(), 1000u);
  // Cell 8 is next to the ignored points. Had even one of them been used, its 10 ppt would pull
  // this value below 20.
  EXPECT_NEAR(sm.m.sal.sal[8], 20.0f, 1e-4f);
  EXPECT_EQ(count(sm.out.str(), "WARNING: Salinity initial condition scatterset holds more than 1000 points"), 1);
}

TEST(SalInit, ScatterPointOnATriangleMesh) {
  ScopedTempDir tmp;
  // A 4 x 4 block of 10 m squares, each split into two triangles, 2 m deep.
  write_file("tri.2dm", testsupport::tri_block_2dm(4, 10.0, 2.0));
  // (13, 12) lies below the diagonal of square (1, 1): element 11; (17, 38) above that of
  // square (1, 3): element 28.
  write_points({{13.0, 12.0, 25.0}, {17.0, 38.0, 5.0}});
  write_file("tri.qlcards", "GRID_FILE tri.2dm\nHYDRO_TIMESTEP 10 s\nDURATION_RUN 0.1 hrs\n"
                            "CALC_SALINITY ON\nSALINITY_IC_ASCII points.txt\nEND_PARAMETERS\n");
  SalModel sm;
  // start_up works from column and row counts, so a mesh run sets its card file and project name
  // itself and calls flow_init directly.
  sm.m.run.card_file = "tri.qlcards";
  sm.m.run.project_name = "tri";
  flow_init(sm.m, flow_steps_default());
  const SalRecord& s = sm.m.sal;
  ASSERT_EQ(s.sal_scatter.size(), 2u);
  // Squares count from 0 along x first, with two elements each. Square (1, 1) is number 1 * 4 + 1
  // = 5, so its lower triangle is 2 * 5 + 1 = 11; square (1, 3) is number 13, so its upper one is
  // 2 * 13 + 2 = 28.
  EXPECT_EQ(s.sal_scatter[0].cell, 11);  // every element active: cells in element order
  EXPECT_EQ(s.sal_scatter[1].cell, 28);
  EXPECT_FLOAT_EQ(s.sal[s.sal_scatter[0].cell], 25.0f);
  EXPECT_FLOAT_EQ(s.sal[s.sal_scatter[1].cell], 5.0f);
}
