// Grid defaults, grid cards, projection blocks and the "Grid" summary block.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grid/grid.h"
#include "grid/proj.h"
#include "grid_test_util.h"
#include "core/cardvalues.h"

namespace qel {
namespace {

using test::QuietModel;

// Offers every card line to the grid reader as the card-file loop does; returns the names
// the reader did not take.
std::vector<std::string> read_cards(Model& m, const std::string& text) {
  // The text becomes the model's own card stream, which the grid reader also gets through m.run. A
  // card that opens a block can therefore take its following lines from the same stream, and the
  // loop resumes at the first line the block left.
  m.run.card_unit.open_text(text, "test.qlcards");
  std::vector<std::string> left;
  std::string line;
  while (m.run.card_unit.next(line)) {
    const std::string name = card_name_of(line);
    // A line that yields no card name is neither offered to the reader nor reported as left over.
    if (name.empty()) continue;
    // The reader is given only the name, and its result tells whether it took the card. A false
    // result lands in the returned list, so an empty list means every named line that reached the
    // loop was accepted.
    if (!grid_cards(m.grid, m.run, m.diag, name)) left.push_back(name);
  }
  return left;
}

// A model in the state the card reader expects: defaults are set first, then a run folder. The
// folder is prefixed to file names given without one, so "bay.cart" becomes "/data/run/bay.cart".
struct CardsModel : QuietModel {
  CardsModel() {
    grid_default(m.grid);
    m.run.flow_path = "/data/run/";
  }
};

TEST(GridDefaults, LocalMetresAndFourFaces) {
  QuietModel q;
  // These three values are set before the defaults so that the checks can tell a reset field from
  // an untouched one: nmaxfaces goes from 6 back to 4, while the file name and the zone survive.
  q.m.grid.grid_file = "/a/b_grid.h5";
  q.m.grid.grid_proj.hzone = 5;
  q.m.grid.nmaxfaces = 6;
  grid_default(q.m.grid);
  const GridRecord& g = q.m.grid;
  EXPECT_EQ(g.grid_proj.hdatum, HorizDatum::local);
  EXPECT_EQ(g.grid_proj.hsystem, HorizSystem::local);
  EXPECT_EQ(g.grid_proj.hunits, HorizUnits::meters);
  EXPECT_EQ(g.grid_proj.vdatum, 9);
  EXPECT_EQ(g.grid_proj.vunits, 2);
  EXPECT_EQ(g.grid_proj.voffset, 0.0f);
  EXPECT_EQ(g.grid_proj.hzone, 5);  // the zone is not a default
  EXPECT_EQ(g.nmaxfaces, 4);
  EXPECT_EQ(g.nmaxfaces_dir, 2);
  EXPECT_EQ(g.igridtype, GridType::cartesian);
  EXPECT_EQ(g.grid_angle, 0.0f);
  EXPECT_EQ(g.grid_file, "/a/b_grid.h5");
  EXPECT_EQ(g.proj_text.size(), 2);
  // Faces are numbered 1 N, 2 E, 3 S, 4 W, so opposite faces differ by two: 1 pairs with 3, and 4
  // with 2. The sign is positive toward north and east and negative toward south and west, as
  // faces 2 and 3 show.
  EXPECT_EQ(face_opposite(1), 3);
  EXPECT_EQ(face_opposite(4), 2);
  EXPECT_EQ(face_sign(2), 1.0f);
  EXPECT_EQ(face_sign(3), -1.0f);
}

TEST(GridCards, AngleOriginAndLatitude) {
  struct Case {
    std::string cards;
    float angle, xo, yo, lat;
  };
  // The angle is stored as 360 minus the card value: 30 gives 330 and 45 gives 315. A card value
  // of 0 gives 360, whereas without the card the default 0 stays, so the two cases remain
  // distinguishable. Origins are stored in metres, so 1.5 km becomes 1500. Both spellings of the
  // latitude card fill the same field.
  const std::vector<Case> cases = {
      {"", 0, 0, 0, 0},
      {"GRID_ANGLE 30\n", 330, 0, 0, 0},
      {"GRID_ANGLE 0\n", 360, 0, 0, 0},
      {"GRID_ANGLE 45 deg\nGRID_ORIGIN_X 1.5 km\nGRID_ORIGIN_Y 250 m\n", 315, 1500, 250, 0},
      {"AVERAGE_LATITUDE 31.5\n", 0, 0, 0, 31.5f},
      {"LATITUDE_AVERAGE 12 ! a comment\n", 0, 0, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardsModel q;
    EXPECT_TRUE(read_cards(q.m, c.cards).empty());
    EXPECT_FLOAT_EQ(q.m.grid.grid_angle, c.angle);
    EXPECT_FLOAT_EQ(q.m.grid.grid_xorigin, c.xo);
    EXPECT_FLOAT_EQ(q.m.grid.grid_yorigin, c.yo);
    EXPECT_FLOAT_EQ(q.m.grid.grid_lat_avg, c.lat);
  }
}

TEST(GridCards, GridFilesAndType) {
  struct Case {
    std::string cards, grid_file, tele_file;
    GridType type;
  };
  // A bare name gets the run folder, while a name with a slash or a drive path is kept as written.
  // The mesh extension is recognised in either case and makes the grid unstructured. No later file
  // name undoes that: a.2dm followed by b_grid.h5 keeps the second name but stays unstructured.
  // Naming a telescoping file does not change the type at this stage.
  const std::vector<Case> cases = {
      {"GRID_FILE bay.cart\n", "/data/run/bay.cart", "", GridType::cartesian},
      // A "/" outside quotes ends the items of a card line, so folders with "/" are quoted.
      {"GRID_FILE '../other/bay_grid.h5'\n", "../other/bay_grid.h5", "", GridType::cartesian},
      {"GRID_FILE C:\\runs\\bay.h5\n", "C:\\runs\\bay.h5", "", GridType::cartesian},
      {"GRID_FILE \"my bay.2DM\"\n", "/data/run/my bay.2DM", "", GridType::unstructured},
      {"GRID_FILE bay.H5\n", "/data/run/bay.H5", "", GridType::cartesian},
      {"GRID_FILE a.2dm\nGRID_FILE b_grid.h5\n", "/data/run/b_grid.h5", "", GridType::unstructured},
      {"TELESCOPING fine.tel\n", "", "/data/run/fine.tel", GridType::cartesian},
      {"TELESCOPING_FILE \"/abs/fine.tel\"\n", "", "/abs/fine.tel", GridType::cartesian},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    CardsModel q;
    EXPECT_TRUE(read_cards(q.m, c.cards).empty());
    EXPECT_EQ(q.m.grid.grid_file, c.grid_file);
    EXPECT_EQ(q.m.grid.tele_file, c.tele_file);
    EXPECT_EQ(q.m.grid.igridtype, c.type);
  }
}

TEST(GridCards, PathsAndOtherCards) {
  CardsModel q;
  // The depth dataset card carries a file and then a path, and the second item is the one stored
  // in bathy_dataset_path. The longitude card is taken although its value is not a number, so it
  // neither stops the run nor shows up as left over.
  const auto left = read_cards(q.m,
                               "GRID_MODIFICATION_NUMBER 7\n"
                               "BATHYMETRY_DATASET other_grid.h5 \"Bay Grid/Datasets/Depth\"\n"
                               "GRID_CELL_TYPES \"Bay/PROPERTIES/CellTypes\"\n"
                               "AVERAGE_LONGITUDE whatever it says\n"
                               "HYDRO_TIMESTEP 60 s\n"
                               "grid_angle 30\n");
  EXPECT_EQ(q.m.grid.grid_mod_number, 7);
  EXPECT_EQ(q.m.grid.bathy_dataset_path, "Bay Grid/Datasets/Depth");
  EXPECT_EQ(q.m.grid.celltypes_path, "Bay/PROPERTIES/CellTypes");
  // Cards of other modules, and names in lower case, are left to the other readers.
  EXPECT_EQ(left, (std::vector<std::string>{"HYDRO_TIMESTEP", "grid_angle"}));
  // Had the lower-case card been accepted, the angle would be 330 here.
  EXPECT_EQ(q.m.grid.grid_angle, 0.0f);
}

TEST(GridCards, MissingValuesStop) {
  // Each card lacks something it needs: no value at all, a word where an integer is expected, or a
  // dataset card with its file but no path.
  for (const std::string card : {"GRID_FILE\n", "GRID_MODIFICATION_NUMBER x\n", "BATHYMETRY_DATASET a.h5\n",
                                 "GRID_ANGLE\n", "TELESCOPING\n"}) {
    SCOPED_TRACE(card);
    // A fresh model for each card keeps the error text of one case from satisfying the search in
    // the next.
    CardsModel q;
    EXPECT_THROW(read_cards(q.m, card), RunStop);
    EXPECT_NE(q.out.str().find("ERROR: Invalid Card Specification:"), std::string::npos) << q.out.str();
  }
}

// ---- projection blocks ----------------------------------------------------------------

TEST(ProjBlocks, HorizontalAndVerticalFields) {
  struct Case {
    std::string block;
    ProjRecord want;
  };
  // The expected records start from a default-constructed one and change only what the block sets.
  // Since all seven fields are compared after grid_default has run, the untouched ones must also
  // agree between the constructor and grid_default.
  ProjRecord def;
  ProjRecord utm = def;
  utm.hdatum = HorizDatum::nad83, utm.hsystem = HorizSystem::utm, utm.hzone = 17, utm.hunits = HorizUnits::meters;
  // State plane needs a zone, otherwise the block would stop the run instead of returning.
  ProjRecord sp = def;
  sp.hdatum = HorizDatum::nad27, sp.hsystem = HorizSystem::state_plane, sp.hzone = 3104, sp.hunits = HorizUnits::feet;
  ProjRecord vert = def;
  // These are the stored codes of the words used in the vertical rows below: NAVD88 is 7 and
  // US_FEET is 3.
  vert.vdatum = 7, vert.vunits = 3, vert.voffset = -1.25f;
  // Long and short spellings of the block and field names are paired so that both must give the
  // same record. A plain END closes either kind of block.
  const std::vector<Case> cases = {
      {"HORIZONTAL_PROJECTION_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nUNITS METERS\nHORIZONTAL_PROJECTION_END\n",
       utm},
      {"HORIZ_PROJ_BEGIN\n! comment\nHORIZONTAL_DATUM NAD27\nCOORD_SYSTEM STATE_PLANE\nCOORDINATE_ZONE 3104\n"
       "COORDINATE_UNITS FEET\nEND\n",
       sp},
      // Names match exactly and in upper case; unknown names and US_FEET leave the field.
      {"HORIZ_PROJ_BEGIN\nDATUM nad83\nSYSTEM utm\nUNITS US_FEET\nWHATEVER 3\nHORIZ_PROJ_END\n", def},
      {"VERTICAL_PROJECTION_BEGIN\nDATUM NAVD88\nUNITS US_FEET\nOFFSET -1.25\nVERTICAL_PROJECTION_END\n", vert},
      {"VERT_PROJ_BEGIN\n# comment\nVERTICAL_DATUM NAVD88\nVERTICAL_UNITS US_FEET\nVERTICAL_OFFSET -1.25\nEND\n",
       vert},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block);
    CardsModel q;
    // The angle card after the block shows that the block reader stops right at its end card. If
    // it read one line too many, the angle would stay 0 instead of becoming 330.
    EXPECT_TRUE(read_cards(q.m, c.block + "GRID_ANGLE 30\n").empty());
    const ProjRecord& p = q.m.grid.grid_proj;
    EXPECT_EQ(p.hdatum, c.want.hdatum);
    EXPECT_EQ(p.hsystem, c.want.hsystem);
    EXPECT_EQ(p.hzone, c.want.hzone);
    EXPECT_EQ(p.hunits, c.want.hunits);
    EXPECT_EQ(p.vdatum, c.want.vdatum);
    EXPECT_EQ(p.vunits, c.want.vunits);
    EXPECT_EQ(p.voffset, c.want.voffset);
    // The card after the block is read by the loop.
    EXPECT_FLOAT_EQ(q.m.grid.grid_angle, 330.0f);
  }
}

// The units line takes the five horizontal unit names, whole and in upper case, and
// prints them back; the feet of the vertical units and any other word leave the units.
TEST(ProjBlocks, HorizontalUnitWords) {
  struct Case {
    const char* word;
    HorizUnits want;
  };
  const Case cases[] = {
      {"RADIANS", HorizUnits::radians}, {"FEET", HorizUnits::feet},       {"METERS", HorizUnits::meters},
      {"SECONDS", HorizUnits::seconds}, {"DEGREES", HorizUnits::degrees}, {"US_FEET", HorizUnits::seconds},
      {"INTL_FEET", HorizUnits::seconds}, {"degrees", HorizUnits::seconds}, {"DEGREE", HorizUnits::seconds},
      {"DEGREESS", HorizUnits::seconds},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    QuietModel q;
    CardStream cs;
    cs.open_text(std::string("HORIZ_PROJ_BEGIN\nUNITS ") + c.word + "\nEND\n", "units.qlcards");
    std::string line;
    // The block reader starts at the line after the opening card, so the opening card has to be
    // consumed first. In the card loop that has already happened when the reader is called.
    cs.next(line);
    ProjRecord p;
    // Seconds differs from the default metres, so a refused word is seen to keep the previous
    // value rather than reset it: "degrees" leaves seconds.
    p.hunits = HorizUnits::seconds;
    horiz_proj_block(q.m.diag, cs, p);
    EXPECT_EQ(p.hunits, c.want);
  }
  // US_FEET and INTL_FEET have rows in this table although the block refuses them, so a row here
  // does not by itself make a word valid on the units line.
  for (const char* name : {"RADIANS", "FEET", "METERS", "SECONDS", "DEGREES", "US_FEET", "INTL_FEET"}) {
    SCOPED_TRACE(name);
    const auto* r = std::find_if(horiz_units.begin(), horiz_units.end(),
                                 [&](const HorizUnitsRow& u) { return u.label == name; });
    ASSERT_NE(r, horiz_units.end());
    // The enum value must equal the row's place in the table. Inserting or moving a row without
    // renumbering the enum breaks this.
    EXPECT_EQ(static_cast<int>(r->value), static_cast<int>(r - horiz_units.begin()));
  }
}

// The datum and system lines take their names whole and in upper case and set the code
// files and messages carry (a name's place in the lists below); another word keeps the
// field. Each code prints back as its name.
TEST(ProjBlocks, DatumAndSystemWordsKeepTheirCodes) {
  // The order of both lists is the expectation, since the index is the code: NAD83 is 1,
  // STATE_PLANE is 2, MERCATOR is 5 and the system LOCAL is 22. Reordering them changes what is
  // tested.
  const std::vector<std::string> datums = {"NAD27", "NAD83", "LOCAL"};
  const std::vector<std::string> systems = {
      "GEOGRAPHIC", "UTM", "STATE_PLANE", "ALBERS_CONICAL_EQUAL-AREA", "LAMBERT_CONFORMAL_CONIC", "MERCATOR",
      "POLAR_STEREOGRAPHIC", "POLYCONIC", "EQUIDISTANT_CONIC", "TRANSVERSE_MERCATOR", "STEREOGRAPHIC",
      "LAMBERT_AZIMUTHAL_EQUAL-AREA", "AZIMUTHAL_EQUIDISTANT", "GNOMONIC", "ORTHOGRAPHIC",
      "GENERAL_VERTICAL_NEAR-SIDE_PERSPECTIVE", "SINUSOIDAL", "EQUIRECTANGULAR", "MILLER_CYLINDRICAL",
      "VAN_DER_GRINTEN_I", "OBLIQUE_MERCATOR", "SPACE_OBLIQUE_MERCATOR", "LOCAL"};
  struct Case {
    std::string word;
    int datum, system;  // codes after the block; -1: kept (the start is NAD27 and MERCATOR)
  };
  std::vector<Case> cases;
  for (std::size_t i = 0; i < datums.size(); ++i) cases.push_back({"DATUM " + datums[i], static_cast<int>(i), -1});
  for (std::size_t i = 0; i < systems.size(); ++i) cases.push_back({"SYSTEM " + systems[i], -1, static_cast<int>(i)});
  // Near misses: wrong case, one letter short, one letter long, an unlisted name, a name split by
  // a space, and no name at all. None of them stops the run; the field just keeps its value.
  for (const char* other : {"DATUM nad83", "DATUM NAD8", "DATUM NAD83X", "DATUM WGS84", "SYSTEM utm", "SYSTEM UT",
                            "SYSTEM UTMS", "SYSTEM STATE PLANE", "SYSTEM"})
    cases.push_back({other, -1, -1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    QuietModel q;
    CardStream cs;
    // A zone, which state plane coordinates need.
    cs.open_text("HORIZ_PROJ_BEGIN\n" + c.word + "\nZONE 3104\nEND\n", "proj.qlcards");
    std::string line;
    cs.next(line);
    ProjRecord p;
    p.hdatum = HorizDatum::nad27;
    p.hsystem = HorizSystem::mercator;
    horiz_proj_block(q.m.diag, cs, p);
    // A code of -1 stands for the starting value, 0 for NAD27 here and 5 for MERCATOR below. A
    // datum row thus also checks that the system is untouched, and the reverse.
    EXPECT_EQ(static_cast<int>(p.hdatum), c.datum < 0 ? 0 : c.datum);
    EXPECT_EQ(static_cast<int>(p.hsystem), c.system < 0 ? 5 : c.system);
  }
  for (std::size_t i = 0; i < datums.size(); ++i)
    EXPECT_EQ(choice_label(horiz_datums, static_cast<HorizDatum>(i)), datums[i]);
  for (std::size_t i = 0; i < systems.size(); ++i)
    EXPECT_EQ(choice_label(horiz_systems, static_cast<HorizSystem>(i)), systems[i]);
}

TEST(ProjBlocks, BlockEndsAfterTenLines) {
  CardsModel q;
  // Ten lines without an end card (comments count); the eleventh goes back to the loop.
  std::string text = "HORIZ_PROJ_BEGIN\nSYSTEM UTM\n";
  // The SYSTEM line and these nine comments make up the ten lines; the opening card is not
  // counted.
  for (int i = 0; i < 9; ++i) text += "! line\n";
  text += "GRID_ANGLE 30\nZONE 9\n";
  const auto left = read_cards(q.m, text);
  EXPECT_EQ(q.m.grid.grid_proj.hsystem, HorizSystem::utm);
  EXPECT_FLOAT_EQ(q.m.grid.grid_angle, 330.0f);
  EXPECT_EQ(left, (std::vector<std::string>{"ZONE"}));
  // The zone line came after the block had closed, so the loop got it as an unknown card and the
  // zone was never set.
  EXPECT_EQ(q.m.grid.grid_proj.hzone, 0);
}

TEST(ProjBlocks, ServesOtherRecordsAndKeepsTheirOtherFields) {
  QuietModel q;
  CardStream cs;
  cs.open_text("HORIZ_PROJ_BEGIN\nSYSTEM GEOGRAPHIC\nUNITS DEGREES\nEND\nNEXT_CARD\n", "parent.qlcards");
  std::string line;
  cs.next(line);
  ProjRecord p;
  // These values differ from the defaults, so the checks below would notice a block reader that
  // reset the whole record instead of writing only the fields it was given.
  p.vdatum = 3;
  p.voffset = 2.0f;
  p.hdatum = HorizDatum::nad83;
  horiz_proj_block(q.m.diag, cs, p);
  EXPECT_EQ(p.hsystem, HorizSystem::geographic);
  EXPECT_EQ(p.hunits, HorizUnits::degrees);
  EXPECT_EQ(p.hdatum, HorizDatum::nad83);
  EXPECT_EQ(p.vdatum, 3);
  EXPECT_EQ(p.voffset, 2.0f);
  // The stream must stand just behind the end card, ready for the caller's next read.
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "NEXT_CARD");
}

TEST(ProjBlocks, ErrorsWithTheirExactLines) {
  struct Case {
    std::string name, text, lines;
  };
  const std::string sp_msg =
      "ERROR: Invalid horizontal projection specified\n"
      "  Zone must be specified for State Plane Coordinate System\n";
  // The zone sits on the eleventh line, one too late: the block has closed after ten lines and the
  // missing zone has already stopped the run.
  std::string ten = "HORIZ_PROJ_BEGIN\nSYSTEM STATE_PLANE\n";
  for (int i = 0; i < 9; ++i) ten += "# no zone yet\n";
  ten += "ZONE 3104\n";
  const std::vector<Case> cases = {
      {"state plane, end card", "HORIZ_PROJ_BEGIN\nSYSTEM STATE_PLANE\nEND\n", sp_msg},
      {"state plane, end of file", "HORIZ_PROJ_BEGIN\nCOORDINATE_SYSTEM STATE_PLANE\n", sp_msg},
      {"state plane, ten lines", ten, sp_msg},
      {"nested horizontal", "HORIZ_PROJ_BEGIN\nHORIZONTAL_PROJECTION_BEGIN\nEND\n",
       "ERROR: Found a horizontal projection block within another\n  horizontal projection block\n"},
      {"nested vertical", "VERTICAL_PROJECTION_BEGIN\nVERT_PROJ_BEGIN\nEND\n",
       "ERROR: Found a vertical projection block within another\n  vertical projection block\n"},
      {"vertical datum", "VERT_PROJ_BEGIN\nDATUM msl\nEND\n", "ERROR: Invalid Input Vertical Coordinate Datum:\nmsl\n"},
      {"vertical units", "VERT_PROJ_BEGIN\nUNITS RADIANS\nEND\n",
       "ERROR: Invalid Input Vertical Coordinate Units:\nRADIANS\n"},
      {"zone not a number", "HORIZ_PROJ_BEGIN\nZONE seventeen\nEND\n",
       "ERROR: Invalid Card Specification:\nZONE seventeen\n  Invalid Card Value\n  File: test.qlcards, line 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CardsModel q;
    EXPECT_THROW(read_cards(q.m, c.text), RunStop);
    EXPECT_NE(q.out.str().find(c.lines), std::string::npos) << q.out.str();
  }
}

// ---- summary --------------------------------------------------------------------------

TEST(GridSummary, CartesianLocalGrid) {
  CardsModel q;
  read_cards(q.m, "GRID_FILE bay.cart\nGRID_ANGLE 30\nGRID_ORIGIN_X 1234.5\nBATHYMETRY_DATASET x.h5 'Bay/Depth'\n");
  // The counts are set by hand because the summary only reads them; no grid is built. They give 21
  // - 9 = 12 ghost cells and 12 - 9 = 3 inactive cells in the printed sentence.
  q.m.grid.ncells = 9;
  q.m.grid.ncells_total = 21;
  q.m.grid.ncells_full = 12;
  grid_summary_print(q.m.diag, q.m.grid);
  // The whole text is compared, so column widths and line order count too. The file appears
  // without its folder, the orientation is the stored 330 rather than the 30 of the card, and a
  // local projection prints neither datum nor zone.
  EXPECT_EQ(q.out.str(),
            "\n"
            "Grid\n"
            "  Grid File:                    bay.cart\n"
            "  Depth Dataset:                Bay/Depth\n"
            "  Orientation:                  330.000 deg\n"
            "  x-Origin:                         1234.500 m\n"
            "  y-Origin:                            0.000 m\n"
            "  Average Latitude:              0.00 deg\n"
            "  Total cells:                      21\n"
            "  Active cells:                      9\n"
            "    Total cells are the active cells and 12 ghost cells (one behind each open face); the grid file "
            "holds 12 cells, 3 of them inactive\n"
            "  Telescoping:                  OFF\n"
            "  Horizontal Projection\n"
            "    Coordinate System:          LOCAL\n"
            "    Units:                      METERS\n");
}

TEST(GridSummary, TelescopingUtmGridAndFileWithoutExtension) {
  CardsModel q;
  // The flag separates a latitude that was given from the default 0, which the value alone cannot
  // do.
  EXPECT_FALSE(q.m.grid.grid_lat_avg_set);
  read_cards(q.m, "GRID_FILE bay\nAVERAGE_LATITUDE 27.25\nHORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nEND\n");
  GridRecord& g = q.m.grid;
  EXPECT_TRUE(g.grid_lat_avg_set);  // the projection conversions take the hemisphere from it
  // The type is set directly, since no card read here would turn the grid into a telescoping one.
  g.igridtype = GridType::telescoping;
  g.ncells = 100;
  g.ncells_total = 140;
  g.ncells_simple = 80;
  g.ncells_joint = 20;
  g.tele_file = "runs/bay_tel.tel";
  grid_summary_print(q.m.diag, q.m.grid);
  const std::string out = q.out.str();
  // A name without an extension is printed with a trailing dot.
  EXPECT_NE(out.find("  Grid File:                    bay.\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  Average Latitude:             27.25 deg\n"), std::string::npos) << out;
  // The search text is one unbroken piece, so these lines must follow each other in this order.
  // The telescoping file loses its folder, and the datum and zone lines appear because the system
  // is not local.
  EXPECT_NE(out.find("  Telescoping:                  ON\n"
                     "  Regular cells:                   80\n"
                     "  Joint cells:                     20\n"
                     "  Telescoping File:             bay_tel.tel\n"
                     "  Horizontal Projection\n"
                     "    Coordinate System:          UTM\n"
                     "    Datum:                      NAD83\n"
                     "    Zone:                         17\n"
                     "    Units:                      METERS\n"),
            std::string::npos)
      << out;
}

TEST(GridSummary, UnstructuredGridHasNoPlacementLines) {
  CardsModel q;
  // The extension alone makes the grid unstructured, and that type is what drops the orientation
  // line from the summary.
  read_cards(q.m, "GRID_FILE mesh.2dm\n");
  grid_summary_print(q.m.diag, q.m.grid);
  EXPECT_EQ(q.out.str().find("Orientation"), std::string::npos);
  EXPECT_NE(q.out.str().find("  Grid File:                    mesh.2dm\n"), std::string::npos);
}

TEST(GridSummary, GoesToTheDiagnosticsFileToo) {
  CardsModel q;
  const auto dir = test::temp_dir("diag");
  // The file name has to be set before the summary is printed. The directory is new, so the file
  // can hold nothing but this one summary.
  q.m.diag.diag_file = (dir / "QEL_DIAG.txt").string();
  grid_summary_print(q.m.diag, q.m.grid);
  // The file is read while the model is still alive, so the text must have reached the disk by the
  // time the print call returns, not only when the diagnostics object is destroyed.
  EXPECT_EQ(test::read_file(dir / "QEL_DIAG.txt"), q.out.str());
}

}  // namespace
}  // namespace qel
