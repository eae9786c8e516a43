// Cartesian grids from model-data files: the same grid as a text grid, the stops on
// missing or inconsistent parts of the file, and the projection read from the file's
// coordinate group.
#include <cctype>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/grid.h"
#include "grid/spcs_names.h"
#include "grid/wkt.h"
#include "grid/xmdf_grid.h"
#include "grid_test_util.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "xmdf/xf_extra.h"

namespace qel {
namespace {

using test::QuietModel;

// What goes into a test grid file; an unset optional leaves that item out.
struct H5Grid {
  // Cell types run along a row first, from column 1, so with 4 columns entry 6 is column 2 of row
  // 2. The length is free, which lets a test write arrays that don't fit together.
  std::optional<std::vector<int>> celltypes;
  // Far edge of each column and row, measured from the grid origin, not widths. The edge at 0 is
  // not stored, so there are as many values as columns or rows.
  std::optional<std::vector<float>> coords_i, coords_j;
  std::vector<std::vector<float>> depth_steps;  // no step: an empty dataset
  bool depth = true;                            // write the depth dataset at all
  bool celltypes_as_floats = false;
  struct Coords {
    // The marker has to be negative because 0 is a code in its own right: the tests below write 0
    // for US feet and for the local vertical datum.
    int hunits = -1, vunits = -1, vdatum = -1;  // -1: not written
    std::string wkt;                            // empty: not written
  };
  std::optional<Coords> coords;
};

// 4 columns (10, 20, 30, 15 m) by 3 rows (5, 7, 9 m); cell 6 (column 2, row 2) has type 0,
// cell 12 (north-east corner) a negative type: both are inactive.
H5Grid bay_grid() {
  // The baseline that the other tests bend: each takes a fresh copy and changes one item, so a
  // stop can be put down to that item alone.
  H5Grid h;
  // The -1 stands where the text grid has activity 0. The comparison of the two grids thus also
  // shows that a negative type counts as inactive, not just a zero.
  h.celltypes = std::vector<int>{1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, -1};
  // Running sums of the widths: 10, 10+20=30, 30+30=60, 60+15=75. Small whole numbers are exact in
  // float, so edges and widths lead to the same values and the grids can be compared without a
  // tolerance.
  h.coords_i = std::vector<float>{10, 30, 60, 75};
  h.coords_j = std::vector<float>{5, 12, 21};
  // The second step holds 9 everywhere, a depth found nowhere in the first, so a reader that took
  // the wrong step would show up at once in the bed levels. The -999 entries sit at the two
  // inactive cells.
  h.depth_steps = {{1.5f, 2, 2.5f, 3, 3.5f, -999, 4.5f, 5, 5.5f, 6, 6.5f, -999},
                   {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  return h;
}

// Writes `h` as "Grid" (GRID group) with "PROPERTIES/CellTypes", "CoordsI", "CoordsJ" and
// the scalar dataset "Datasets/Depth"; the coordinate group goes beside them in "Grid".
void write_h5_grid(const std::filesystem::path& path, const H5Grid& h) {
  xid st = 0, file = -1, grid = -1, props = -1;
  ASSERT_GE(xf_create_file(path.string(), true, file, st), 0);
  ASSERT_GE(xf_create_grid_group(file, "Grid", grid, st), 0);
  ASSERT_GE(xf_create_property_group(grid, props, st), 0);
  if (h.celltypes) {
    const auto& t = *h.celltypes;
    const int n = static_cast<int>(t.size());
    // Stores the same numbers under the same name with another element type, so that only the type
    // can make the reader refuse them.
    if (h.celltypes_as_floats) {
      std::vector<float> f(t.begin(), t.end());
      ASSERT_GE(xf_write_property_floats(props, "CellTypes", n, f, -1, st), 0);
    } else {
      ASSERT_GE(xf_write_property_ints(props, "CellTypes", n, t, -1, st), 0);
    }
  }
  if (h.coords_i) {
    ASSERT_GE(xf_write_property_floats(grid, "CoordsI", static_cast<int>(h.coords_i->size()), *h.coords_i, -1, st), 0);
  }
  if (h.coords_j) {
    ASSERT_GE(xf_write_property_floats(grid, "CoordsJ", static_cast<int>(h.coords_j->size()), *h.coords_j, -1, st), 0);
  }
  if (h.depth) {
    xid ds = -1;
    ASSERT_GE(xf_create_scalar_dataset(grid, "Datasets/Depth", "m", "hours", -1, ds, st), 0);
    double t = 0.0;
    // Steps are written at times 0, 1, 2 and so on. With no steps the loop does nothing, which
    // leaves a dataset that exists but is empty, a different case from one that was never created.
    for (const auto& step : h.depth_steps) {
      ASSERT_GE(xf_write_scalar_step_float(ds, t, static_cast<int>(step.size()), step, st), 0);
      t += 1.0;
    }
    xf_close_group(ds, st);
  }
  if (h.coords) {
    xid cg = -1;
    ASSERT_GE(xf_create_coordinate_group(grid, cg, st), 0);
    if (h.coords->hunits >= 0) xf_write_horizontal_units(cg, h.coords->hunits, st);
    if (h.coords->vunits >= 0) xf_write_vertical_units(cg, h.coords->vunits, st);
    if (h.coords->vdatum >= 0) xf_write_vertical_datum(cg, h.coords->vdatum, st);
    // A group without WKT text is a valid case of its own, so an empty string skips the write
    // instead of storing an empty text.
    if (!h.coords->wkt.empty()) {
      ASSERT_GE(xf_write_wkt(cg, h.coords->wkt, st), 0);
    }
    xf_close_group(cg, st);
  }
  // Groups are closed from the inside out and the file last. The tests open the file again for
  // reading straight afterwards, so it must be complete on disk when this function returns.
  xf_close_group(props, st);
  xf_close_group(grid, st);
  ASSERT_GE(xf_close_file(file, st), 0);
}

// The same grid as a GRID_* text file.
const std::string kBayCart =
    "GRID_TYPE RECTILINEAR\n"
    "GRID_ANGLE 30\n"
    "GRID_NUMBER_CELLS_X 4\nGRID_NUMBER_CELLS_Y 3\n"
    "GRID_RESOLUTION_X_BEGIN\n10\n20\n30\n15\nEND\n"
    "GRID_RESOLUTION_Y_BEGIN\n5\n7\n9\nEND\n"
    "GRID_DEPTHS_BEGIN\n1.5\n2\n2.5\n3\n3.5\n-999\n4.5\n5\n5.5\n6\n6.5\n-999\nEND\n"
    "GRID_ACTIVITY_BEGIN\n1\n1\n1\n1\n1\n0\n1\n1\n1\n1\n1\n0\nEND\n";

// The angle is on a card here because the model-data file written above carries none; the text
// grid has it in the file itself. Both must give 30 for the grids to agree.
const std::string kBayCards =
    "GRID_FILE bay_grid.h5\n"
    "BATHYMETRY_DATASET bay_grid.h5 \"Grid/Datasets/Depth\"\n"
    "GRID_CELL_TYPES \"Grid/PROPERTIES/CellTypes\"\n"
    "GRID_ANGLE 30\n";

// Offers every line of `cards` to the grid card reader, as the card-file loop does.
void read_cards(Model& m, const std::string& cards) {
  // The text is opened as the run's own card unit, not as a local stream: the grid reader gets
  // only the card name and the run, so it has to reach the card's values through the run.
  m.run.card_unit.open_text(cards, "bay.qlcards");
  std::string line;
  while (m.run.card_unit.next(line)) {
    const std::string name = card_name_of(line);
    // Lines without a card name are passed over. Any other line must be claimed by the grid
    // reader, so a misspelt card in a test fails here and not later as a puzzling grid.
    if (!name.empty()) {
      ASSERT_TRUE(grid_cards(m.grid, m.run, m.diag, name)) << name;
    }
  }
}

// A model set up as the flow start-up leaves it before "Reading Grid", run folder `dir`.
struct GridModel : QuietModel {
  explicit GridModel(const std::filesystem::path& dir) {
    // File names are appended directly to the run folder, so the closing slash is needed. The
    // preset grid file also lets a test call a reader without any GRID_FILE card.
    m.run.flow_path = dir.string() + "/";
    m.grid.grid_file = m.run.flow_path + "bay_grid.h5";
    m.grid.tele_file = m.run.flow_path + "bay.tel";
    grid_default(m.grid);
  }
};

// Entries count from 1 to size. The size check is an ASSERT so that the loop can't run past the
// end of the shorter array; the entries use EXPECT, so every differing one is reported.
template <class T>
void expect_same(const Array1<T>& a, const Array1<T>& b, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(a.size(), b.size());
  for (int i = 1; i <= a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "entry " << i;
}
// Both extents must match, not just the number of entries: a 2 x 6 and a 3 x 4 array hold 12
// values each but have different valid subscripts.
template <class T>
void expect_same(const Array2<T>& a, const Array2<T>& b, const char* name) {
  SCOPED_TRACE(name);
  ASSERT_EQ(a.size1(), b.size1());
  ASSERT_EQ(a.size2(), b.size2());
  for (int i = 1; i <= a.size1(); ++i)
    for (int k = 1; k <= a.size2(); ++k) EXPECT_EQ(a(i, k), b(i, k)) << "entry " << i << ", " << k;
}

// Every count, id and geometry item of two grids, compared exactly.
void expect_same_grid(const GridRecord& a, const GridRecord& b) {
  EXPECT_EQ(a.igridtype, b.igridtype);
  EXPECT_EQ(a.ncells_full, b.ncells_full);
  EXPECT_EQ(a.ncells, b.ncells);
  EXPECT_EQ(a.ncells_total, b.ncells_total);
  EXPECT_EQ(a.ncells_simple, b.ncells_simple);
  EXPECT_EQ(a.ncells_joint, b.ncells_joint);
  EXPECT_EQ(a.nmaxfaces, b.nmaxfaces);
  EXPECT_EQ(a.nmaxfaces_dir, b.nmaxfaces_dir);
  EXPECT_EQ(a.ncol, b.ncol);
  EXPECT_EQ(a.nrow, b.nrow);
  EXPECT_EQ(a.grid_angle, b.grid_angle);
  EXPECT_EQ(a.grid_xorigin, b.grid_xorigin);
  EXPECT_EQ(a.grid_yorigin, b.grid_yorigin);
  EXPECT_EQ(a.grid_cos, b.grid_cos);
  EXPECT_EQ(a.grid_sin, b.grid_sin);
  EXPECT_EQ(a.global_centres, b.global_centres);
  EXPECT_EQ(a.areap_avg, b.areap_avg);
  EXPECT_EQ(a.areap_min, b.areap_min);
  expect_same(a.proj_text, b.proj_text, "proj_text");
  expect_same(a.coords_i, b.coords_i, "coords_i");
  expect_same(a.coords_j, b.coords_j, "coords_j");
// The macro passes the member's own name as the trace label, so a failure says which array
// differs. It relies on the parameters being called a and b.
#define SAME(item) expect_same(a.item, b.item, #item)
  SAME(active_id); SAME(full_id);
  SAME(x); SAME(y); SAME(dxcell); SAME(dycell); SAME(areap); SAME(zb); SAME(dzbx); SAME(dzby);
  SAME(ncface); SAME(cell2cell); SAME(idirface); SAME(kback);
  SAME(zbk); SAME(fnx); SAME(fny); SAME(ds); SAME(dn);
  SAME(rx); SAME(ry); SAME(rnx); SAME(rny); SAME(rpx); SAME(rpy);
  SAME(nxyface); SAME(kxyface); SAME(nxface); SAME(kxface); SAME(nyface); SAME(kyface);
  SAME(id_simple); SAME(id_joint);
#undef SAME
}

// The two readers must agree with each other and with numbers worked out by hand. The second check
// is needed because a mistake shared by both would pass the comparison.
TEST(XmdfGrid, SameGridAsTheTextFile) {
  const auto dir = test::temp_dir("bay");
  write_h5_grid(dir / "bay_grid.h5", bay_grid());
  test::write_file(dir / "bay.cart", kBayCart);

  GridModel h5(dir);
  read_cards(h5.m, kBayCards);
  grid_read(h5.m.diag, h5.m.grid, h5.m.run, h5.m.out);

  GridModel cart(dir);
  // This card replaces the model-data file name that the model was set up with, so the second
  // model reads the text grid from the same folder.
  read_cards(cart.m, "GRID_FILE bay.cart\n");
  grid_read(cart.m.diag, cart.m.grid, cart.m.run, cart.m.out);

  const GridRecord& g = h5.m.grid;
  EXPECT_EQ(g.igridtype, GridType::cartesian);
  EXPECT_EQ(g.ncells_full, 12);
  EXPECT_EQ(g.ncells, 10);
  EXPECT_EQ(g.active_id[6], 0);
  EXPECT_EQ(g.active_id[12], 0);
  // Active cells are numbered without gaps: with cell 6 left out, full cell 7 becomes active cell
  // 6. active_id goes from full to active number, with 0 for an inactive cell, and full_id goes
  // back.
  EXPECT_EQ(g.active_id[7], 6);
  EXPECT_EQ(g.full_id[6], 7);
  // Depths of the first time step, not of the second.
  EXPECT_EQ(g.zb[1], -1.5f);
  // Bed level is minus the depth, and zb goes by active number: active cell 10 is full cell 11,
  // whose depth is 6.5.
  EXPECT_EQ(g.zb[10], -6.5f);
  // Centres lie midway between edges: column 3 runs from 30 to 60, so x is 45; row 2 runs from 5
  // to 12, so y is 8.5.
  EXPECT_EQ(g.x[3], 45.0f);
  EXPECT_EQ(g.y[5], 8.5f);
  // The record holds the card's angle turned the other way round: 360 - 30 = 330.
  EXPECT_EQ(g.grid_angle, 330.0f);
  // Cell 5 (column 1, row 2) faces the inactive cell 6 to its east: a ghost.
  EXPECT_GT(g.cell2cell(5, 2), g.ncells);
  expect_same_grid(g, cart.m.grid);
}

TEST(XmdfGrid, StopsNamingFileAndPath) {
  struct Case {
    std::string name;
    std::function<void(H5Grid&)> edit;  // changes to the good grid
    std::string cards;                  // cards after kBayCards (a later card wins)
    std::string message;                // the lines after "ERROR: "
  };
  const std::string file_line = "\n  File: ";
  // Each entry spoils one thing. Dropping a row leaves 4 x 2 = 8 cells against 12 cell types; a
  // repeated edge of 30 already counts as not rising. The NaN goes to index 6 of the vector, which
  // is cell 7 in the message: the full number, though its active number is 6.
  const std::vector<Case> cases = {
      {"no file", nullptr, "GRID_FILE none_grid.h5\n", "Problem reading grid file"},
      {"cell-type group missing", {}, "GRID_CELL_TYPES \"Grid/PROPS/CellTypes\"\n",
       "  Cell-type group not found: Grid/PROPS"},
      {"no CellTypes", [](H5Grid& h) { h.celltypes.reset(); }, "",
       "  Property not found: Grid/PROPERTIES/CellTypes"},
      {"CellTypes not integers", [](H5Grid& h) { h.celltypes_as_floats = true; }, "",
       "  Property could not be read as integers: Grid/PROPERTIES/CellTypes"},
      {"grid group missing", {}, "BATHYMETRY_DATASET bay_grid.h5 \"Mesh/Datasets/Depth\"\n",
       "  Grid group not found: Mesh"},
      {"no CoordsJ", [](H5Grid& h) { h.coords_j.reset(); }, "", "  Property not found: Grid/CoordsJ"},
      {"edges do not rise", [](H5Grid& h) { h.coords_i = std::vector<float>{10, 30, 30, 75}; }, "",
       "  Grid/CoordsI must rise from above 0; value 3:" + std::string(ftext::trim_right(ftext::list_field(30.0f)))},
      {"count mismatch", [](H5Grid& h) { h.coords_j = std::vector<float>{5, 12}; }, "",
       "Grid structure is not understood by this code"},
      {"depth dataset missing", {}, "BATHYMETRY_DATASET bay_grid.h5 \"Grid/Datasets/Elevation\"\n",
       "  Depth dataset not found: Grid/Datasets/Elevation"},
      {"depth dataset not written", [](H5Grid& h) { h.depth = false; }, "",
       "  Depth dataset not found: Grid/Datasets/Depth"},
      {"depth without steps", [](H5Grid& h) { h.depth_steps.clear(); }, "",
       "  Depth dataset has no time step: Grid/Datasets/Depth"},
      {"depth of an active cell not a number",
       [](H5Grid& h) { h.depth_steps[0][6] = std::numeric_limits<float>::quiet_NaN(); }, "",
       "  Depth dataset Grid/Datasets/Depth holds no number for active cell 7"},
      {"depth of another grid", [](H5Grid& h) { h.depth_steps = {{1, 2, 3}}; }, "",
       "  Depth dataset Grid/Datasets/Depth has 3 values, the grid 12 cells"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = test::temp_dir("stop");
    H5Grid h = bay_grid();
    // Cases that change only the cards carry an empty function, and calling one would throw
    // std::bad_function_call, so it is tested first.
    if (c.edit) c.edit(h);
    write_h5_grid(dir / "bay_grid.h5", h);
    GridModel q(dir);
    // The extra cards come last so that they override the good ones. The grid file is still
    // written correctly, and a case such as "grid group missing" fails only because its path
    // points elsewhere.
    read_cards(q.m, kBayCards + c.cards);
    EXPECT_THROW(grid_read(q.m.diag, q.m.grid, q.m.run, q.m.out), RunStop);
    const std::string out = q.out.str();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    // The name is taken from the model after the cards are read, since the "no file" case changes
    // it. File line and message are looked for separately, so their order in the output is not
    // tied down here.
    EXPECT_NE(out.find(file_line + q.m.grid.grid_file + "\n"), std::string::npos) << out;
  }
}

TEST(XmdfGrid, TextFileNamedH5IsNoModelDataFile) {
  const auto dir = test::temp_dir("text");
  // The content is a valid text grid, so only its format is wrong. The reader is called directly,
  // and it must stop as it does for a missing file rather than trust the name.
  test::write_file(dir / "bay_grid.h5", kBayCart);
  GridModel q(dir);
  read_cards(q.m, kBayCards);
  EXPECT_THROW(read_grid_xmdf(q.m.grid, q.m.diag), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Problem reading grid file\n  File: " + q.m.grid.grid_file +
                             "\n  The file is missing or is not a model-data file\n"),
            std::string::npos)
      << q.out.str();
}

TEST(XmdfGrid, PathsSplitAtLastAndFirstSlash) {
  // The cell types sit in "Grid/PROPERTIES" whatever the last name of their path says,
  // and the edges in the group before the first "/" of the depth path.
  const auto dir = test::temp_dir("paths");
  write_h5_grid(dir / "bay_grid.h5", bay_grid());
  GridModel q(dir);
  read_cards(q.m, kBayCards + "GRID_CELL_TYPES Grid/PROPERTIES/Activity\n");
  read_grid_xmdf(q.m.grid, q.m.diag);
  EXPECT_EQ(q.m.grid.ncells, 10);
  // The 4 x 3 outline has 14 faces, of which corner cell 12 owns 2, leaving 12. Cell 6 borders
  // four active cells and cell 12 two, which gives the other 6. Each of these 18 faces gets its
  // own ghost cell.
  EXPECT_EQ(q.m.grid.ncells_total, 10 + 18);  // 12 faces on the edge, 6 toward the two inactive cells
  // The full-grid copies of types and depths are needed only while reading and must be released by
  // the time the reader returns.
  EXPECT_TRUE(q.m.grid.celltype_full.empty());
  EXPECT_TRUE(q.m.grid.depth_full.empty());

  // Without a GRID_CELL_TYPES card there is nothing to look the cell types up by.
  GridModel none(dir);
  read_cards(none.m, "GRID_FILE bay_grid.h5\nBATHYMETRY_DATASET bay_grid.h5 Grid/Datasets/Depth\n");
  EXPECT_THROW(read_grid_xmdf(none.m.grid, none.m.diag), RunStop);
  EXPECT_NE(none.out.str().find("  No cell-type path (GRID_CELL_TYPES) given"), std::string::npos) << none.out.str();
}

// ---- projection from the coordinate group -------------------------------------------------

TEST(GridProjFromWkt, NoCoordinateGroupIsLocalMetres) {
  const auto dir = test::temp_dir("local");
  write_h5_grid(dir / "bay_grid.h5", bay_grid());
  GridModel q(dir);
  // The projection is read without reading the grid first, but the cards are still needed: the
  // coordinate group is looked up beside the cell types, through the path on their card.
  read_cards(q.m, kBayCards);
  grid_proj_from_wkt(q.m.grid, q.m.diag);
  const GridRecord& g = q.m.grid;
  EXPECT_EQ(g.proj_text[1], "\"Local, m\"");
  EXPECT_EQ(g.proj_text[2], "\"Local, m\"");
  EXPECT_EQ(g.grid_proj.hsystem, HorizSystem::local);
  EXPECT_EQ(g.grid_proj.hunits, HorizUnits::meters);
  EXPECT_EQ(g.grid_proj.vunits, kUnitsMeters);
  EXPECT_EQ(g.grid_proj.vdatum, 9);
}

TEST(GridProjFromWkt, CodesAndWktText) {
  // The datum name in capitals is a spelling that is recognised as NAD83. A later case shows that
  // mixed case is not.
  const std::string geog_83 =
      "GEOGCS[\"GCS_North_American_1983\",DATUM[\"D_NORTH_AMERICAN_1983\",SPHEROID[\"GRS_1980\",6378137.0,"
      "298.257222101]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";
  struct Case {
    std::string name;
    H5Grid::Coords coords;
    ProjRecord expect;  // fields compared: hdatum, hsystem, hzone, hunits, vdatum, vunits
    std::string text1, text2;
  };
  // Items that can't be recognised must keep their defaults. Taking the expected values from a
  // default record keeps the cases right if those defaults change.
  ProjRecord local;  // the defaults
  // Takes the horizontal units as a plain number so that they read like the vertical ones in the
  // cases; the cast turns them into the enum.
  auto rec = [](HorizDatum hdatum, HorizSystem hsystem, int hzone, int hunits, int vdatum, int vunits) {
    ProjRecord p;
    p.hdatum = hdatum, p.hsystem = hsystem, p.hzone = hzone, p.hunits = static_cast<HorizUnits>(hunits);
    p.vdatum = vdatum, p.vunits = vunits;
    return p;
  };
  // Vertical datum codes 2, 1, 0 become 7, 8, 9. Both kinds of feet become unit 1 and differ only
  // in the text. A missing vertical item leaves the default number but an empty text, and an
  // unknown zone or datum keeps its name in the text while its number stays at the default.
  const std::vector<Case> cases = {
      {"UTM zone 17 in metres",
       {2, 2, 2, "PROJCS[\"UTM_Zone_17_Northern_Hemisphere\"," + geog_83 + ",PROJECTION[\"Transverse_Mercator\"]]"},
       rec(HorizDatum::nad83, HorizSystem::utm, 17, 2, 7, 2), "\"NAD83, UTM, 17, m\"", "\"NAVD88, m\""},
      {"UTM zone name without a further underscore",
       {2, -1, -1, "PROJCS[\"UTM_Zone_5\"," + geog_83 + "]"}, rec(HorizDatum::nad83, HorizSystem::utm, 5, 2, 9, 2), "\"NAD83, UTM, 5, m\"",
       "\", \""},
      {"state plane Florida East in US feet",
       {0, 0, 1, "PROJCS[\"NAD83_Florida_East_Zone\"," + geog_83 + ",PROJECTION[\"Transverse_Mercator\"]]"},
       rec(HorizDatum::nad83, HorizSystem::state_plane, 901, 1, 8, 1), "\"NAD83, State Plane, Florida_East_Zone, US ft\"", "\"NGVD29, US ft\""},
      {"state plane zone not in the table",
       {1, 1, 0, "PROJCS[\"NAD27_Atlantis_Zone\",GEOGCS[\"GCS_North_American_1927\",DATUM[\"NAD27\",SPHEROID[\"Clarke_1866\"]]]]"},
       rec(HorizDatum::nad27, HorizSystem::state_plane, 0, 1, 9, 1), "\"NAD27, State Plane, Atlantis_Zone, Intl ft\"", "\"Local, Intl ft\""},
      {"datum names compared with their case",
       {2, 2, -1, "PROJCS[\"UTM_Zone_10_N\",GEOGCS[\"x\",DATUM[\"D_North_American_1927\",SPHEROID[\"Clarke_1866\"]]]]"},
       rec(local.hdatum, HorizSystem::utm, 10, 2, 9, 2), "\"D_North_American_1927, UTM, 10, m\"", "\", m\""},
      {"no WKT text", {7, -1, -1, ""}, rec(local.hdatum, local.hsystem, 0, 2, 9, 2), "\", , , m\"", "\", \""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = test::temp_dir("wkt");
    H5Grid h = bay_grid();
    h.coords = c.coords;
    write_h5_grid(dir / "bay_grid.h5", h);
    GridModel q(dir);
    read_cards(q.m, kBayCards);
    grid_proj_from_wkt(q.m.grid, q.m.diag);
    const ProjRecord& p = q.m.grid.grid_proj;
    EXPECT_EQ(p.hdatum, c.expect.hdatum);
    EXPECT_EQ(p.hsystem, c.expect.hsystem);
    EXPECT_EQ(p.hzone, c.expect.hzone);
    EXPECT_EQ(p.hunits, c.expect.hunits);
    EXPECT_EQ(p.vdatum, c.expect.vdatum);
    EXPECT_EQ(p.vunits, c.expect.vunits);
    // Text 1 describes the horizontal system and text 2 the vertical one. The double quotes are
    // part of the stored strings.
    EXPECT_EQ(q.m.grid.proj_text[1], c.text1);
    EXPECT_EQ(q.m.grid.proj_text[2], c.text2);
  }
}

// Every state plane zone name, spelled as WKT texts spell it (words joined by "_", any
// case), gives its zone code.
TEST(GridProjFromWkt, EveryStatePlaneZoneName) {
  const auto dir = test::temp_dir("wktzones");
  for (const SpcsZoneName& z : spcs_zone_names) {
    SCOPED_TRACE(std::string(z.name));
    std::string wkt_name;
    bool start = true;
    // Keeps the first letter of each word and lowers the rest: "ALABAMA EAST ZONE" becomes
    // "Alabama_East_Zone". The cast to unsigned char is needed because std::tolower is undefined
    // for negative char values.
    for (char ch : z.name) {
      // Title case, as "Florida_East_Zone".
      wkt_name += ch == ' ' ? '_' : start ? ch : static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      start = ch == ' ';
    }
    H5Grid h = bay_grid();
    // The datum prefix has to be taken off before the lookup, since the table holds the bare zone
    // names.
    h.coords = H5Grid::Coords{2, 2, 2, "PROJCS[\"NAD83_" + wkt_name + "\",GEOGCS[\"x\",DATUM[\"NAD83\",SPHEROID[\"GRS_1980\"]]]]"};
    write_h5_grid(dir / "bay_grid.h5", h);
    GridModel q(dir);
    read_cards(q.m, kBayCards);
    grid_proj_from_wkt(q.m.grid, q.m.diag);
    EXPECT_EQ(q.m.grid.grid_proj.hsystem, HorizSystem::state_plane);
    // std::stoi reads in base 10, so the leading zero of a code does no harm: "0101" gives 101.
    EXPECT_EQ(q.m.grid.grid_proj.hzone, std::stoi(std::string(z.code)));
  }
}

TEST(SpcsZoneLookup, NamesAndMisses) {
  struct Case {
    std::string name, expect;
  };
  // Case is ignored, underscores count as blanks and trailing blanks are dropped, but blanks
  // inside a name must match one for one.
  const std::vector<Case> cases = {
      {"ALABAMA EAST ZONE", "0101"},
      {"new_york_long_island_zone", "3104"},
      {"Alaska_Zone_10   ", "5010"},
      {"SOUTH CAROLINA NORTH ZONE (NAD27)", "3901"},
      {"WYOMING WEST ZONE", "4904"},
      {"ALABAMA  EAST ZONE", "keep"},  // two blanks: no zone of that name
      {"ATLANTIS", "keep"},
      {"", "keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The lookup reports a miss only by leaving the code as it was, so the variable starts with a
    // text that is no zone code.
    std::string code = "keep";
    spcs_zone_lookup(c.name, code);
    EXPECT_EQ(code, c.expect);
  }
  EXPECT_EQ(spcs_zone_names.front().utm, "7 & 8 & 9");
  EXPECT_EQ(spcs_zone_names[8].utm, "");  // Alaska zone 9
  for (const SpcsZoneName& z : spcs_zone_names) EXPECT_LE(z.utm.size(), 10u) << z.name;
}

TEST(GridProjFromWkt, Stops) {
  struct Case {
    std::string name, wkt, celltypes, message;
  };
  const std::vector<Case> cases = {
      {"UTM zone not a number", "PROJCS[\"UTM_Zone_xx_N\",GEOGCS[\"x\"]]", "Grid/PROPERTIES/CellTypes",
       "  UTM zone is not a number: xx"},
      {"grid group missing", "", "Other/PROPERTIES/CellTypes", "  Grid group not found: Other"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto dir = test::temp_dir("wktstop");
    H5Grid h = bay_grid();
    h.coords = H5Grid::Coords{2, 2, 2, c.wkt};
    write_h5_grid(dir / "bay_grid.h5", h);
    GridModel q(dir);
    // The path is set directly, without cards, because it is the only setting this function needs
    // besides the grid file from the model's set-up. Its first part, "Other", is the group that
    // can't be found.
    q.m.grid.celltypes_path = c.celltypes;
    EXPECT_THROW(grid_proj_from_wkt(q.m.grid, q.m.diag), RunStop);
    // Heading, file and reason are matched as one block, so their order and line breaks count here
    // too.
    EXPECT_NE(q.out.str().find("ERROR: Problem reading grid projection\n  File: " + q.m.grid.grid_file + "\n" +
                               c.message + "\n"),
              std::string::npos)
        << q.out.str();
  }
  // Nothing is written to this folder, so there is no grid file to open, and the function must
  // stop rather than fall back to the local projection used when only the coordinate group is
  // absent.
  GridModel none(test::temp_dir("nofile"));
  EXPECT_THROW(grid_proj_from_wkt(none.m.grid, none.m.diag), RunStop);
}

}  // namespace
}  // namespace qel
