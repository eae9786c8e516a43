// Meteorological cards and blocks, and the summary texts of each kind of forcing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "met_test_util.h"
#include "test_temp_dir.h"

namespace qel {
namespace {

using mettest::MetModel;

// Each row goes through a fresh model, so no card sees the effect of an earlier row. The rows pin
// unit conversion (32.8084 ft becomes 10 m, a bare 1013 becomes 101300, a bare 3600 becomes 1
// hour), limits (-3 iterations become 0 and 500 become 100) and case-sensitive keywords:
// lower-case "lagrangian" leaves the frame at 0.
TEST(MetCards, Values) {
  // The getter returns float whatever the type of the setting, so enums, counts and reals share
  // one table and one comparison.
  struct Case {
    std::string cards;
    std::function<float(const Model&)> get;
    float expect;
  };
  // Both drag cards end in the same field: the scale factor multiplies 0.4, so 1.5 gives 0.6,
  // while the coefficient card stores 0.6 directly. The grid row checks two values in one number:
  // the second card value is the column count and the fourth the left edge, so 4 * 100 - 80.25 =
  // 319.75.
  const std::vector<Case> cases = {
      {"WIND_DRAG_SCALE_FACTOR 1.5\n", [](const Model& m) { return m.met.set.wind_drag_param; }, 0.6f},
      {"WIND_DRAG_COEFFICIENT 0.6\n", [](const Model& m) { return m.met.set.wind_drag_param; }, 0.6f},
      {"WIND_REFERENCE_FRAME LAGRANGIAN\n", [](const Model& m) { return float(m.met.set.wind_ref_frame); }, 1},
      {"WIND_REFERENCE_FRAME lagrangian\n", [](const Model& m) { return float(m.met.set.wind_ref_frame); }, 0},
      {"WIND_RELATIVE_VELOCITY EULERIAN\n", [](const Model& m) { return float(m.met.set.wind_ref_frame); }, 0},
      {"ANEMOMETER_HEIGHT 32.8084 ft\n", [](const Model& m) { return m.met.set.anemometer_height; }, 10.0f},
      {"AMBIENT_ATM_PRESSURE 1013\n", [](const Model& m) { return m.met.set.ambient_pressure; }, 101300.0f},
      {"AMB_ATM_PRES 1000 mb\n", [](const Model& m) { return m.met.set.ambient_pressure; }, 100000.0f},
      {"WIND_TIME_INCREMENT 3600\n", [](const Model& m) { return m.met.set.met_time_increment; }, 1.0f},
      {"WIND_TIME_INCREMENT 3 hrs\n", [](const Model& m) { return m.met.set.met_time_increment; }, 3.0f},
      {"RAIN_VALUE 0.01 m/hr\n", [](const Model& m) { return m.met.set.rain_rate; }, 0.01f},
      {"WIND_SPATIAL_SMOOTHING_ITERATIONS -3\n", [](const Model& m) { return float(m.met.set.wind_smooth_iter); }, 0},
      {"WIND_SPATIAL_SMOOTH_ITER 500\n", [](const Model& m) { return float(m.met.set.wind_smooth_iter); }, 100},
      // Longer than the 37 characters the card loop keeps of a name.
      {"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS 7\n",
       [](const Model& m) { return float(m.met.set.pres_smooth_iter); }, 7},
      {"WIND_OUT_TIMES_LIST 3\n", [](const Model& m) { return float(m.out.groups[kOutMet].time_list); }, 3},
      {"WIND_GRID_PARAMETERS 3 4 30.5 -80.25 0.5 0.25\n",
       [](const Model& m) { return m.met.set.wind_grid_ncol * 100.0f + m.met.set.wind_grid_xleft; }, 400.0f - 80.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    MetModel q;
    // An empty list means that met_cards took the name. Without this check, a row whose expected
    // value equals the default would pass even if its card were ignored.
    EXPECT_TRUE(q.cards(c.cards).empty());
    // The tolerance is relative above 1 and absolute below: 101300 may be off by about 10, while
    // 0.01 may be off by 0.0001.
    EXPECT_NEAR(c.get(q.m), c.expect, 1e-4f * std::max(1.0f, std::fabs(c.expect)));
  }
}

// The order of these cards matters, because a later file card changes switches that an earlier one
// has set. The pressure file comes first so that the fleet file after it has something to switch
// off.
TEST(MetCards, SwitchesAndFiles) {
  MetModel q;
  EXPECT_TRUE(q.cards("OCEANWEATHER_PRES_FILE pres.dat\nWIND_FLEET_FILE fleet.txt\nRAIN_CURVE rain.xys\n"
                      "WIND_SPEED_CURVE wind.h5 Wind/Curve\n")
                  .empty());
  const MetSettings& s = q.m.met.set;
  EXPECT_TRUE(s.wind_field_on);
  EXPECT_FALSE(s.pres_field_on);  // the fleet file switched the pressure field off again
  EXPECT_EQ(s.met_file_type, MetFileType::fleet);
  // A rain curve alone turns precipitation and evaporation on. The constant rate stays 0, so the
  // switch does not depend on a rate being given.
  EXPECT_TRUE(s.rain_evap_on);
  EXPECT_EQ(s.rain_rate, 0.0f);
  EXPECT_EQ(s.rain_file, "rain.xys");
  // An h5 curve card carries two values, the file and the path of the curve inside it, and they
  // are kept in separate fields.
  EXPECT_EQ(s.wind_file, "wind.h5");
  EXPECT_EQ(s.wind_file2, "Wind/Curve");
  EXPECT_TRUE(s.wind_curve_on);
  // This is the counterpart of the empty lists above: a name that met_cards does not know comes
  // back to the caller.
  EXPECT_EQ(q.cards("NOT_A_MET_CARD 1\n"), (std::vector<std::string>{"NOT_A_MET_CARD"}));
}

// The blocks are read one after another into the same record. Later blocks overwrite what they set
// and leave the rest, so the checks below see a mix of the single-file and the Oceanweather block.
TEST(MetCards, Blocks) {
  MetModel q;
  // The single-file block holds at most four lines: the end card on the fifth goes to the
  // card loop.
  const auto left = q.cards(
      "WIND_PRESSURE_SINGLE_BEGIN\nFILE met.dat\nGRID_PARAM 2 3 40 -75 0.1 0.2\nTIME_INCREMENT 1800\n"
      "XY_FILE xy.txt\nWIND_PRESSURE_SINGLE_END\n"
      "OCEANWEATHER_BEGIN\nWIND_FILE data/ow.win\nPRESSURE_FILE data/ow.pre\nEND\n"
      "MET_STATION_BEGIN\nNAME North\n! a comment\nLATITUDE 40\nLONGITUDE 70\nPOWER_PARAMETER 0.5\n"
      "TIME_SMOOTH_WIDTH 3\nUNKNOWN_WORD 5\nEND\n"
      "MET_STATION_BEGIN\nNAME South\nCOORDINATES 100 200\nLONGITUDE 200\nPOWER_PARAMETER 9\n"
      "TIME_SMOOTH_WIDTH 4\nMET_STATION_END\n");
  EXPECT_EQ(left, (std::vector<std::string>{"WIND_PRESSURE_SINGLE_END"}));
  const MetRecord& r = q.m.met;
  // The Oceanweather block replaced met.dat, which the single-file block had stored in the same
  // field.
  EXPECT_EQ(r.set.wind_file, "data/ow.win");
  // The second file field receives the folder part of the name with its trailing slash:
  // "data/ow.win" gives "data/". The pressure file is treated the same way.
  EXPECT_EQ(r.set.wind_file2, "data/");
  EXPECT_EQ(r.set.pres_file2, "data/");
  EXPECT_EQ(r.set.met_file_type, MetFileType::oceanweather);
  // These values survive from the single-file block, since the Oceanweather block gives neither:
  // "GRID_PARAM 2 3" means 2 rows and 3 columns, and 1800 seconds are stored as 0.5 hours.
  EXPECT_EQ(r.set.wind_grid_ncol, 3);
  EXPECT_NEAR(r.set.met_time_increment, 0.5f, 1e-6f);
  EXPECT_TRUE(r.set.wind_xy_file_on);  // the fourth line of the block
  // The count in the settings and the size of the array must agree. Both are asserted, not just
  // expected, because the lines below index the stations.
  ASSERT_EQ(r.set.nstations, 2);
  ASSERT_EQ(r.stations.size(), 2u);
  EXPECT_EQ(r.stations[0].name, "North");
  EXPECT_EQ(r.stations[0].latitude, 40.0f);
  // A station longitude changes sign when stored, so 70 becomes -70. The 200 of the second station
  // is kept as given.
  EXPECT_EQ(r.stations[0].longitude, -70.0f);
  // The power parameter is held within limits: 0.5 is raised to 1 here, and the 9 of the second
  // station is lowered to 5.
  EXPECT_EQ(r.stations[0].power, 1.0f);
  // A smoothing width of 3 is stored as 4, while the 4 of the second station stays as it is.
  EXPECT_EQ(r.stations[0].smooth_width, 4);
  EXPECT_EQ(r.stations[1].name, "South");
  EXPECT_EQ(r.stations[1].longitude, 200.0f);
  EXPECT_EQ(r.stations[1].x, 100.0f);
  EXPECT_EQ(r.stations[1].power, 5.0f);
  EXPECT_EQ(r.stations[1].smooth_width, 4);
  // The stations' latitude/longitude made the projection geographic in degrees; the
  // Oceanweather block before had set NAD83.
  EXPECT_EQ(r.set.met_proj.hsystem, HorizSystem::geographic);
  EXPECT_EQ(r.set.met_proj.hunits, HorizUnits::degrees);
  EXPECT_EQ(r.set.met_proj.hdatum, HorizDatum::nad83);
  // Nothing is printed for the unknown word inside the station block, nor for the values that were
  // adjusted. The unknown word is also missing from the returned list, so the block swallows it.
  EXPECT_EQ(q.out.str(), "");
}

// Every row must end the run while the cards are being read. The rows cover a missing value, text
// where a number belongs, an unknown unit, a list cut short and a block that reaches the end of
// the cards without its END.
TEST(MetCards, Stops) {
  struct Case {
    std::string cards, text;
  };
  const std::vector<Case> cases = {
      {"WIND_DRAG_COEFFICIENT\n", "ERROR: Invalid Card Specification: WIND_DRAG_COEFFICIENT\n  Missing Card Value\n"},
      {"WIND_FACTOR abc\n", "ERROR: Invalid value for card: WIND_FACTOR\n"},
      {"ANEMOMETER_HEIGHT 3 furlongs\n", "furlongs"},
      {"MET_STATION_BEGIN\nNAME A\n", "ERROR: End of the card file inside a met station block\n  Station: A\n"},
      {"WIND_GRID_PARAMETERS 3 4 30.5\n", "Missing Card Value"},
      {"OCEANWEATHER_WIND_FILE\n", "Missing Card Value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    MetModel q;
    EXPECT_THROW(q.cards(c.cards), RunStop);
    EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
    // The message must also name the card file, so that the user can find the bad line. The unit
    // row is left out and checks only that the unit appears.
    if (c.text != "furlongs") {
      EXPECT_NE(q.out.str().find("met.qlcards"), std::string::npos) << q.out.str();
    }
  }
}

// The sign change applies to negative input too, so -80 is stored as 80. This gives a warning and
// not a stop: the card is accepted and the station is kept.
TEST(MetCards, NegativeLongitudeWarns) {
  MetModel q;
  q.cards("MET_STA_BEGIN\nNAME Pier\nLATITUDE_LONGITUDE 30 -80\nEND\n");
  EXPECT_EQ(q.m.met.stations[0].longitude, 80.0f);
  EXPECT_NE(q.out.str().find("WARNING: Negative longitude for Met Station: Pier"), std::string::npos) << q.out.str();
}

// Only the card reading and met_print run here, not met_init. No curve is loaded, which is why the
// expected texts show a wind data length of 0.
TEST(MetSummary, Texts) {
  testsupport::TestTempDir dir;
  // The pressure file has to exist, because met_print stops the run when it cannot find an
  // Oceanweather pressure file.
  const std::string pres = (dir.path() / "ow.pre").string();
  std::ofstream(pres) << "header\n";
  const std::string pcurve = (dir.path() / "p.xys").string();
  std::ofstream(pcurve) << "1 0 0\n";
  struct Case {
    std::string name, cards, text;
    bool whole = false;  ///< the text is the whole summary, not a part of it
  };
  // Field files are printed without folder and dot, so "data/ow.win" shows as "owwin", and an h5
  // curve shows its inner path instead of the file name. Station B gives no coordinates and
  // therefore prints -999. An ambient pressure of 1000 prints as 100000.00 Pa.
  const std::vector<Case> cases = {
      {"nothing", "", "\nWind Forcing:                   OFF\n"},
      {"xys curve pair", "WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nWIND_DRAG_SCALE_FACTOR 1.5\n",
       "\nWind Forcing:                   ON\n"
       "  Wind Speed:                   speed.xys\n"
       "  Wind Direction:               dir.xys\n"
       "    Length of Wind Data:              0\n"
       "  Anemometer Height:            10.000 m\n"
       "  Drag Coefficient Factor:      1.500\n"
       "  Reference frame:              EULERIAN\n"},
      {"h5 curve", "WIND_SPEED_CURVE wind.h5 Met/Wind\n",
       "\nWind Forcing:                   ON\n"
       "  Wind Curve:                   Met/Wind\n"
       "    Length of Wind Data:              0\n"},
      {"station curve", "WIND_CURVE_BEGIN\nSTATION_NAME shoal\nSTATION_PATH 'data/'\nEND\n",
       "  Met Station Name:             shoal\n  Met Station Path:             data/\n"},
      {"Oceanweather", "OCEANWEATHER_BEGIN\nWIND_FILE data/ow.win\nPRESSURE_FILE " + pres + "\nEND\n",
       "\nWind Forcing:                   ON\n"
       "  Wind Field:                   owwin\n"
       "    Horizontal Projection\n"
       "      Coordinate System:        GEOGRAPHIC\n"
       "      Datum:                    NAD83\n"
       "      Units:                    DEGREES\n"
       "  Anemometer Height:            10.000 m\n"
       "  Drag Coefficient Factor:      1.000\n"
       "  Reference frame:              EULERIAN\n"
       "\nAtm Pressure Forcing:           ON\n"
       "  Pressure Field:               owpre\n"
       "  Ambient Atm Pressure:         101325.00 Pa\n"
       "    Horizontal Projection\n"},
      {"fleet file in UTM", "WIND_FLEET_FILE fleet.txt\nHORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\nEND\n",
       "  Wind Field:                   fleettxt\n"},
      // A single file in its own projection: the zone line, and no pressure lines although
      // the file carries pressure.
      {"single file in UTM",
       "WIND_PRESSURE_SINGLE_BEGIN\nFILE data/storm.txt\nHORIZ_PROJ_BEGIN\nDATUM NAD83\nSYSTEM UTM\nZONE 17\n"
       "UNITS METERS\nEND\nEND\n",
       "\nWind Forcing:                   ON\n"
       "  Wind Field:                   stormtxt\n"
       "    Horizontal Projection\n"
       "      Coordinate System:        UTM\n"
       "      Datum:                    NAD83\n"
       "      Zone:                       17\n"
       "      Units:                    METERS\n"
       "  Anemometer Height:            10.000 m\n"
       "  Drag Coefficient Factor:      1.000\n"
       "  Reference frame:              EULERIAN\n", true},
      {"two stations",
       "WIND_REFERENCE_FRAME LAGRANGIAN\nMET_STATION_BEGIN\nNAME A\nCOORDINATES 1 2\nFILE a.tsd\nEND\n"
       "MET_STATION_BEGIN\nNAME B\nWIND_FACTOR 1.2\nANEMOMETER_HEIGHT 2\nEND\n",
       "\nWind Forcing:                   ON\n"
       "  Reference frame:              LAGRANGIAN\n"
       "  Number of Met Stations:           2\n"
       "  Met Station:                  A\n"
       "    Anemometer Height:          10.000 m\n"
       "    Wind Scaling Factor:        1.000\n"
       "    Coordinates:                    1.000       2.000 m\n"
       "    Power Parameter:            1.000\n"
       "    Time Series Length:             0\n"
       "    File:                       a.tsd\n"
       "    Path:\n"
       "  Met Station:                  B\n"
       "    Anemometer Height:           2.000 m\n"
       "    Wind Scaling Factor:        1.200\n"
       "    Coordinates:                 -999.000    -999.000 m\n"},
      {"pressure curve", "PRESSURE_CURVE " + pcurve + "\nAMBIENT_ATM_PRESSURE 1000\n",
       "\nAtm Pressure Forcing:           ON\n  Pressure Curve:               " + pcurve + "\n"
       "  Ambient Atm Pressure:         100000.00 Pa\n"},
      {"rain curve alone", "RAIN_CURVE r.xys\n",
       "\nPrecipitation/Evaporation:      ON\n  Precipitation:                0.00 m/hr\n"
       "  Evaporation:                  0.00 m/hr\n"},
      {"rain and evaporation file", "RAIN_EVAP_CURVE re.xys\nEVAPORATION 0.002\n",
       "\nPrecipitation/Evaporation:      ON\n  File:                       re.xys\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MetModel q;
    q.m.run.mp_file = "";
    q.cards(c.cards);
    // Clears whatever reading the cards printed, so that the comparison sees only the summary.
    q.out.str("");
    met_print(q.m);
    // A whole comparison also catches lines that should not be there, such as a pressure section
    // after the single file. The other rows look only for their fragment.
    if (c.whole)
      EXPECT_EQ(q.out.str(), c.text);
    else
      EXPECT_NE(q.out.str().find(c.text), std::string::npos) << q.out.str();
  }
}

// A card file with a wind curve pair, stations, a pressure curve and rain values: the
// whole summary, line by line, on the console and identically in the diagnostics file.
TEST(MetSummary, WholeTextOnTheConsoleAndInTheDiagnosticsFile) {
  testsupport::TestTempDir dir;
  const std::string pcurve = (dir.path() / "p.xys").string();
  std::ofstream(pcurve) << "1 0 0\n";
  MetModel q;
  q.m.run.mp_file = "";
  // The diagnostics file is placed in the temporary folder, so it starts out absent and can be
  // read back below.
  q.m.diag.diag_file = (dir.path() / "QEL_DIAG.txt").string();
  q.cards("WIND_SPEED_CURVE speed.xys\nWIND_DIRECTION_CURVE dir.xys\nANEMOMETER_HEIGHT 12.5\n"
          "WIND_DRAG_SCALE_FACTOR 1.25\nWIND_REFERENCE_FRAME LAGRANGIAN\n"
          "MET_STATION_BEGIN\nNAME Pier\nCOORDINATES 1234.5 -67.25\nFILE pier.tsd\nEND\n"
          "PRESSURE_CURVE " + pcurve + "\nAMBIENT_ATM_PRESSURE 1013.25\n"
          "RAIN 0.01\nEVAPORATION 0.002\n");
  // Only the console text is reset. The diagnostics file is not, so its comparison below also
  // shows that reading these cards left nothing in it.
  q.out.str("");
  met_print(q.m);
  // The frame line appears twice because the curve part and the station part each print it. The
  // 12.5 m anemometer height belongs to the curve, while the station keeps its own 10 m. An
  // evaporation of 0.002 shows as 0.00 because two decimals are printed.
  const std::string want =
      "\n"
      "Wind Forcing:                   ON\n"
      "  Wind Speed:                   speed.xys\n"
      "  Wind Direction:               dir.xys\n"
      "    Length of Wind Data:              0\n"
      "  Anemometer Height:            12.500 m\n"
      "  Drag Coefficient Factor:      1.250\n"
      "  Reference frame:              LAGRANGIAN\n"
      "  Reference frame:              LAGRANGIAN\n"
      "  Number of Met Stations:           1\n"
      "  Met Station:                  Pier\n"
      "    Anemometer Height:          10.000 m\n"
      "    Wind Scaling Factor:        1.000\n"
      "    Coordinates:                 1234.500     -67.250 m\n"
      "    Power Parameter:            1.000\n"
      "    Time Series Length:             0\n"
      "    File:                       pier.tsd\n"
      "    Path:\n"
      "\n"
      "Atm Pressure Forcing:           ON\n"
      "  Pressure Curve:               " + pcurve + "\n"
      "  Ambient Atm Pressure:         101325.00 Pa\n"
      "\n"
      "Precipitation/Evaporation:      ON\n"
      "  Precipitation:                0.01 m/hr\n"
      "  Evaporation:                  0.00 m/hr\n";
  EXPECT_EQ(q.out.str(), want);
  std::ifstream f(q.m.diag.diag_file);
  const std::string file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(file, want);
}

// Reading the cards accepts a missing pressure file, and the stop comes only when the summary is
// printed. Neither file is created here, yet the message is about the pressure file.
TEST(MetSummary, MissingOceanweatherPressureFileStops) {
  MetModel q;
  q.cards("OCEANWEATHER_WIND_FILE ow.win\nOCEANWEATHER_PRES_FILE no_such.pre\n");
  EXPECT_THROW(met_print(q.m), RunStop);
  EXPECT_NE(q.out.str().find("ERROR: Could not find pressure file:\nno_such.pre\n"), std::string::npos) << q.out.str();
}

}  // namespace
}  // namespace qel
