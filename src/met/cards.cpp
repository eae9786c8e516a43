// Meteorological defaults and cards: one table of top-level cards and the four blocks
// (wind curve, Oceanweather, single file, met station).
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "grid/proj.h"
#include "met/choices.h"
#include "met/met.h"
#include "records/model.h"

namespace qel {

namespace {

// Turns the meteorological cards of the card file into settings, nearly all of them in m.met.
// met_default gives the starting values; met_cards then takes one card name at a time, looks it up
// in two tables, the shared wind cards first, and runs the handler of the matching row. Handlers
// get their values from the current line of the stream m.run.card_unit, so nothing may advance
// that stream before they have read it. A card that opens a block reads on through the same
// stream. Where several cards store into one field, the last one read wins.
constexpr std::size_t kTextWidth = 200;
// Station names are cut at 100; the other texts read here, file names included, are cut at 200.
constexpr std::size_t kStationNameWidth = 100;

// Returns a reference to the run's one card stream, so a next() call made in a block handler also
// moves the position for the card loop and for the nested projection reader.
CardStream& cards(Model& m) { return m.run.card_unit; }

// The n-th text value of the current card line (1 = the first after the card name), cut
// at `width`; a missing one stops the run.
std::string read_text(Model& m, const std::string& card, int n = 1, std::size_t width = kTextWidth) {
  // The reader starts again at the beginning of the line on each call, so a handler can ask for
  // value 1 and then value 2 of the same card without keeping a position.
  ftext::FreeReader r(cards(m).current());
  std::string s;
  // The first item is the card name and is thrown away. With n = 2 on "WIND_SPEED_CURVE a.h5
  // path", this read takes the name, the loop then reads a.h5 and path, and path is returned.
  r.read(s);
  for (int k = 1; k <= n; ++k) {
    // Cleared before each read so that no text of the previous item can be left in the result.
    s.clear();
    if (r.read(s, width) != ftext::kReadOk) card_missing_value(m.diag, cards(m), card);
  }
  return trim_trailing(s);
}

// The reals after the card name of the current line, read in order.
template <class... T>
void read_values(Model& m, const std::string& card, T&... v) {
  // The types of the arguments decide how each item is parsed, so one call can mix integers and
  // reals. Their order must be the order of the values on the card.
  ftext::FreeReader r(cards(m).current());
  std::string key;
  r.read(key);
  auto one = [&](auto& x) {
    const int st = r.read(x);
    // An absent value and an unreadable one are reported apart: the missing case is tested first,
    // and the next test catches any other failed status.
    if (st == ftext::kReadMissing) card_missing_value(m.diag, cards(m), card);
    if (st != ftext::kReadOk) card_value_error(m.diag, cards(m), card, "The value cannot be read");
  };
  (one(v), ...);
}

real read_number(Model& m, const std::string& card) { return card_read_number(m.diag, cards(m), card); }
int read_integer(Model& m, const std::string& card) { return card_read_integer(m.diag, cards(m), card); }
// The default unit is the one assumed for the card's number and the stored unit is the one the
// setting is kept in. For the pressure cards these are mb and Pa, so 1013 mb is stored as 101300.
real read_scalar(Model& m, std::string_view default_unit, std::string_view stored_unit) {
  real v = 0.0f;
  card_read_scalar(m.diag, cards(m), default_unit, stored_unit, v);
  return v;
}

// Compares just the first two characters of the extension, so a longer one that starts with h5
// also passes. A name without an extension gives false.
bool ext_is_h5(const std::string& file) { return path_extension(file).substr(0, 2) == "h5"; }

int clamp_int(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

void read_grid_param(Model& m, const std::string& card) {
  MetSettings& s = m.met.set;
  // Rows come before columns, top y before left x, and dy before dx. The top-level grid cards and
  // the GRID_PARAM line of the single-file block share this function, so a change of order alters
  // both.
  read_values(m, card, s.wind_grid_nrow, s.wind_grid_ncol, s.wind_grid_ytop, s.wind_grid_xleft, s.wind_grid_dy,
              s.wind_grid_dx);
}

using CardEntry = CardTableEntry<Model, 5>;

constexpr CardKind kNumber = CardKind::number, kFile = CardKind::file;

// Cards shared by the top level and the blocks.
const std::array met_common_table = std::to_array<CardEntry>({
    {{"WIND_REFERENCE_FRAME", "WIND_RELATIVE_VELOCITY"},
     [](Model& m, const std::string& c) {
       // LAG and LAGRANGIAN both give the Lagrangian frame. A misspelt word such as LGRANGIAN is
       // not reported: it selects the Eulerian frame.
       m.met.set.wind_ref_frame = choice_value(wind_ref_frame_card, card_read_word(m.diag, cards(m), c));
     },
     {CardKind::word, "", nullptr, "met.set.wind_ref_frame",
      "Frame of the wind stress: LAGRANGIAN (the wind relative to the current) or EULERIAN (the wind alone)", {},
      choice_card_words<wind_ref_frame_card>}},
    {{"WIND_DRAG_COEFFICIENT"}, [](Model& m, const std::string& c) { m.met.set.wind_drag_param = read_number(m, c); },
     {kNumber, "", nullptr, "met.set.wind_drag_param", "Constant of the Hsu wind drag law"}},
    {{"WIND_DRAG_SCALE_FACTOR"},
     [](Model& m, const std::string& c) { m.met.set.wind_drag_param = 0.4f * read_number(m, c); },
     {kNumber, "", nullptr, "met.set.wind_drag_param", "Factor on the wind drag: the Hsu constant is 0.4 times it"}},
    {{"WIND_FACTOR", "WIND_VELOCITY_FACTOR"},
     [](Model& m, const std::string& c) { m.met.set.wind_factor = read_number(m, c); },
     {kNumber, "", nullptr, "met.set.wind_factor", "Factor on the wind speed"}},
    {{"ANEMOMETER_HEIGHT"},
     [](Model& m, const std::string&) { m.met.set.anemometer_height = read_scalar(m, "m", "m"); },
     {kNumber, "m", nullptr, "met.set.anemometer_height", "Height of the wind measurements above the water"}},
    {{"AMBIENT_ATM_PRESSURE", "AMBIENT_ATMOSPHERIC_PRESSURE", "ATMOSPHERIC_PRESSURE"},
     [](Model& m, const std::string&) { m.met.set.ambient_pressure = read_scalar(m, "mb", "Pa"); },
     {kNumber, "mb", nullptr, "met.set.ambient_pressure", "Ambient atmospheric pressure (stored in Pa)"}},
});

// A shared card; true when taken.
bool common_wind_card(Model& m, const std::string& card) { return card_table_take(met_common_table, m, card); }

// A true result means the caller must hand the stream to horiz_proj_block, which reads the lines
// of the projection block itself. Those lines do not count towards the line limit of the enclosing
// block.
bool is_proj_begin(const std::string& word) {
  return word == "HORIZONTAL_PROJECTION_BEGIN" || word == "HORIZ_PROJ_BEGIN";
}

// Reads the lines of a block: `take` gets each keyword (comments are counted and passed
// over) and returns false at the block's end. A block ends at its line limit or at the end
// of the card file, and the lines after it go back to the card loop.
template <class Take>
void read_block(Model& m, int limit, Take take) {
  std::string line;
  // The end word uses up one of the counted lines, and so do blank lines and comments. With a
  // limit of 4, three entries and the end word fit.
  for (int n = 0; n < limit; ++n) {
    // next() makes this line the current one, which is how read_text and the other readers called
    // from `take` find their values. The end of the file closes the block without an error.
    if (!cards(m).next(line)) return;
    const std::string word = card_name_of(line);
    if (!word.empty() && (word[0] == '!' || word[0] == '#')) continue;
    if (!take(word)) return;
  }
}

void wind_curve_block(Model& m) {
  MetSettings& s = m.met.set;
  s.wind_curve_on = true;
  read_block(m, 15, [&](const std::string& w) {
    if (w == "WIND_CURVE_END" || w == "END") return false;
    if (w == "WIND_FILE") {
      // The file name and the path inside it arrive as a pair. If the first is left empty, the
      // text found in the second is taken as the file name, and the path is cleared for the
      // fallback after the block.
      card_read_dataset(m.diag, cards(m), m.run.mp_file, m.run.flow_path, s.wind_file, s.wind_file2);
      if (trim_trailing(s.wind_file).empty()) {
        s.wind_file = s.wind_file2;
        s.wind_file2.clear();
      }
    } else if (w == "STATION_NAME") {
      // Shares wind_file with the WIND_FILE line, as STATION_PATH shares wind_file2, so within one
      // block the later line replaces the earlier.
      s.wind_file = read_text(m, w);
    } else if (w == "STATION_PATH") {
      s.wind_file2 = read_text(m, w);
    } else if (is_proj_begin(w)) {
      horiz_proj_block(m.diag, cards(m), s.met_proj);
    } else {
      // These cards change the settings of the whole run, not values kept for this curve.
      common_wind_card(m, w);  // any other word is passed over
    }
    return true;
  });
  // Runs after the block because a path may come from WIND_FILE or from STATION_PATH, in either
  // order. With neither, and none left by an earlier card, the folder of the flow files is used.
  if (trim_trailing(s.wind_file2).empty()) s.wind_file2 = m.run.flow_path;
}

void oceanweather_block(Model& m) {
  MetSettings& s = m.met.set;
  s.met_file_type = MetFileType::oceanweather;
  // Remembers whether the block named its own projection, so that the default set at the end
  // cannot overwrite it wherever the projection stood among the lines.
  bool had_proj = false;
  read_block(m, 4, [&](const std::string& w) {
    if (w == "OCEANWEATHER_END" || w == "END") return false;
    if (w == "WIND_FILE") {
      s.wind_file = read_text(m, w);
      s.wind_field_on = true;
      // The folder of the wind file is kept beside its name; the pressure file gets the same
      // treatment in pres_file2.
      s.wind_file2 = path_directory(s.wind_file);
    } else if (w == "PRESSURE_FILE" || w == "PRES_FILE" || w == "PRESS_FILE") {
      s.pres_file = read_text(m, w);
      s.pres_field_on = true;
      s.pres_file2 = path_directory(s.pres_file);
    } else if (is_proj_begin(w)) {
      horiz_proj_block(m.diag, cards(m), s.met_proj);
      had_proj = true;
    }
    return true;
  });
  if (!had_proj) {
    // Oceanweather files are on a geographic NAD83 grid in degrees.
    s.met_proj.hdatum = HorizDatum::nad83;
    // Without a projection block, these assignments replace the datum, system, zone and units that
    // an earlier met block may have left in met_proj.
    s.met_proj.hsystem = HorizSystem::geographic;
    s.met_proj.hzone = 0;
    s.met_proj.hunits = HorizUnits::degrees;
  }
}

void single_file_block(Model& m) {
  MetSettings& s = m.met.set;
  s.met_file_type = MetFileType::single_wind;
  // Wind and pressure are both switched on before any line is read, because one file carries both.
  // This also holds for a block with no entries.
  s.wind_field_on = true;
  s.pres_field_on = true;
  read_block(m, 4, [&](const std::string& w) {
    if (w == "WIND_PRESSURE_SINGLE_END" || w == "WIND_PRESSURE_END" || w == "END") return false;
    if (w == "FILE" || w == "WIND_PRESSURE_FILE") {
      s.wind_file = read_text(m, w);
    } else if (w == "GRID_PARAM" || w == "GRID_PARAMETERS") {
      read_grid_param(m, w);
    } else if (w == "TIME_INCREMENT") {
      // Read in seconds and kept in hours, so 3600 becomes 1. The top-level time increment cards
      // do the same.
      s.met_time_increment = read_scalar(m, "sec", "hrs");
    } else if (w == "XY_FILE" || w == "COORDINATES_FILE") {
      s.wind_xy_file = read_text(m, w);
      // The flag is raised with the name, so the coordinates file needs no switch of its own.
      s.wind_xy_file_on = true;
    } else if (w == "UNDEFINED_VELOCITY" || w == "VELOCITY_UNDEFINED") {
      s.undef_velocity = read_number(m, w);
    } else if (w == "DEFAULT_VELOCITY" || w == "VELOCITY_DEFAULT") {
      s.default_velocity = read_number(m, w);
    } else if (w == "UNDEFINED_PRESSURE" || w == "PRESSURE_UNDEFINED") {
      s.undef_pressure = read_number(m, w);
    } else if (w == "DEFAULT_PRESSURE" || w == "PRESSURE_DEFAULT") {
      s.default_pressure = read_number(m, w);
      // Records that the value came from a card, which the number alone cannot show, since a user
      // may give the same value as the default.
      s.default_pressure_set = true;
    } else if (w == "OUTPUT_GRID_FILE") {
      s.wind_grid_out_file = read_text(m, w);
      // Naming the output file also turns the output on, as OUTPUT_WIND_PRESSURE_GRID_FILE does at
      // the top level.
      s.wind_grid_out_on = true;
    } else if (is_proj_begin(w)) {
      horiz_proj_block(m.diag, cards(m), s.met_proj);
    }
    return true;
  });
}

// A longitude below 180 is degrees west and is stored negated.
real west_longitude(real lon) { return lon < 180.0f ? -lon : lon; }

void station_block(Model& m) {
  MetSettings& s = m.met.set;
  // nstations and the stations vector must grow together, one entry for each block.
  s.nstations += 1;
  s.met_stations_on = true;
  m.met.stations.emplace_back();
  // This reference stays valid because nothing is added to the vector until the block is done.
  // Code that appends a station inside the loop would leave it dangling.
  MetStation& st = m.met.stations.back();
  bool negative_lon = false;
  // met_proj belongs to the whole run and not to the station, so one latitude or longitude line
  // makes the shared projection geographic. COORDINATES leaves it alone, and a projection block
  // later in the station can replace it.
  auto geographic = [&] {
    s.met_proj.hsystem = HorizSystem::geographic;
    s.met_proj.hunits = HorizUnits::degrees;
  };
  std::string line;
  // This loop stands in for read_block because here the end of the card file is an error and not a
  // normal end. Reaching 20 lines still ends the block quietly, and comment lines count.
  for (int n = 0; n < 20; ++n) {
    if (!cards(m).next(line)) {
      diag_print_error(m.diag, {"End of the card file inside a met station block",
                                "  Station: " + st.name, card_location(cards(m))});
    }
    const std::string w = card_name_of(line);
    if (!w.empty() && (w[0] == '!' || w[0] == '#')) continue;
    if (w == "MET_STATION_END" || w == "METEOROLOGICAL_STATION_END" || w == "MET_STA_END" || w == "END") break;
    if (w == "NAME" || w == "STATION_NAME") {
      st.name = read_text(m, w, 1, kStationNameWidth);
    } else if (w == "MET_FILE" || w == "METEOROLOGICAL_FILE" || w == "FILE" || w == "WIND_DATASET" ||
               w == "WIND_DATA") {
      st.file = read_text(m, w);
    } else if (w == "WIND_PATH" || w == "PATH") {
      st.path = read_text(m, w);
    } else if (w == "WIND_INPUT_CURVE" || w == "WIND_CURVE") {
      // Both values are required here, since read_text stops the run on a missing one.
      // WIND_SPEED_CURVE asks for a second value only when the file is an h5 file.
      st.file = read_text(m, w, 1);
      st.path = read_text(m, w, 2);
    } else if (w == "WIND_SPEED_CURVE") {
      st.file = read_text(m, w);
      if (ext_is_h5(st.file)) st.path = read_text(m, w, 2);
    } else if (w == "WIND_DIRECTION_CURVE") {
      // The meaning of path depends on the file type. For h5 files, file and path are a file and
      // the dataset inside it; otherwise file is the speed curve and path the direction curve. So
      // speed.xys and direction.xys on two lines end up in file and path, while an h5 direction
      // line sets both.
      const std::string text = read_text(m, w);
      st.path = text;
      if (ext_is_h5(text)) {
        st.file = text;
        st.path = read_text(m, w, 2);
      }
    } else if (w == "COORDINATES") {
      read_values(m, w, st.x, st.y);
    } else if (w == "LATITUDE_LONGITUDE") {
      // Latitude comes first on the card. The longitude is held in a local so that its sign can be
      // tested before west_longitude changes it.
      real lat = 0.0f, lon = 0.0f;
      read_values(m, w, lat, lon);
      st.latitude = lat;
      negative_lon = negative_lon || lon < 0.0f;
      st.longitude = west_longitude(lon);
      geographic();
    } else if (w == "LATITUDE") {
      st.latitude = read_number(m, w);
      geographic();
    } else if (w == "LONGITUDE") {
      const real lon = read_number(m, w);
      // Once set, the flag stays set, so a later longitude line that replaces the value does not
      // cancel the warning.
      negative_lon = negative_lon || lon < 0.0f;
      st.longitude = west_longitude(lon);
      geographic();
    } else if (w == "WIND_FACTOR" || w == "WIND_VELOCITY_FACTOR") {
      // The same word is a run-wide card at the top level, but here it sets the factor of this
      // station. The anemometer height works the same way, as station lines are not passed to
      // common_wind_card.
      st.wind_factor = read_number(m, w);
    } else if (w == "ANEMOMETER_HEIGHT") {
      st.anemometer_height = read_scalar(m, "m", "m");
    } else if (w == "TIME_SMOOTH_ITER" || w == "SMOOTHING_ITERATIONS") {
      st.smooth_iter = read_integer(m, w);
    } else if (w == "TIME_SMOOTH_WIDTH" || w == "SMOOTHING_WIDTH") {
      const int width = read_integer(m, w);
      // An odd width is raised to the next even number: 5 becomes 6, while 4 is kept.
      st.smooth_width = width % 2 != 0 ? width + 1 : width;
    } else if (w == "POWER_PARAMETER") {
      const real p = read_number(m, w);
      // Values outside 1 to 5 are moved to the nearer limit without a message, so 0.5 becomes 1
      // and 7 becomes 5.
      st.power = p < 1.0f ? 1.0f : p > 5.0f ? 5.0f : p;
    } else if (is_proj_begin(w)) {
      horiz_proj_block(m.diag, cards(m), s.met_proj);
    }
  }
  // Tested after the loop so that the warning can give the station's name even when the NAME line
  // follows the longitude.
  if (negative_lon) {
    // Longitudes are read as degrees west: a negative one lands east of Greenwich.
    diag_print_warning(m.diag, {"Negative longitude for Met Station: " + st.name,
                                "  Longitudes are degrees west; the station is placed east of Greenwich"});
  }
}

template <std::string MetSettings::*F>
void text_card(Model& m, const std::string& card) {
  m.met.set.*F = read_text(m, card);
}

// The direction curve of an .xys pair on a WIND_INPUT_CURVE line: an .xys file holds one
// curve, so the direction comes from the second file of the line, looked for as the first
// (the working folder, then beside the card file).
std::string xys_direction_file(Model& m, const std::string& card) {
  CardStream& cs = cards(m);
  ftext::FreeReader r(cs.current());
  std::string item;
  // The first read passes over the card name and the second over the speed file; the third item is
  // the direction file. The text is cleared in between so that the speed file's name cannot be
  // mistaken for it.
  r.read(item);
  r.read(item);
  item.clear();
  if (r.read(item, kTextWidth) != ftext::kReadOk || trim_trailing(item).empty())
    diag_print_error(m.diag, {"Wind direction curve missing: " + card + " names one .xys file",
                              "  An .xys file holds one curve: give the direction curve as the second file,",
                              "  " + card + " speed.xys direction.xys (or WIND_SPEED_CURVE and WIND_DIRECTION_CURVE)",
                              card_location(cs)});
  item = trim_trailing(item);
  // The folder is joined to the name without a separator, so flow_path has to end in one. The name
  // as given is tried first, and a match there wins over a file of the same name beside the card
  // file.
  for (const std::string& f : {item, trim_trailing(m.run.flow_path) + item}) {
    std::error_code ec;
    // The form with an error code does not throw on a file system error, so a path that cannot be
    // examined counts as not found and the search goes on.
    if (std::filesystem::is_regular_file(f, ec)) {
      // The file found is reported to the card stream as an input of the run, under the path that
      // matched.
      cs.note_input(f);
      return f;
    }
  }
  // No return follows, so the function relies on diag_print_error not coming back.
  diag_print_error(m.diag, {"Could not find file: ", trim_trailing(m.run.flow_path) + item,
                            "  The wind direction curve of " + card, card_location(cs)});
}

void speed_curve(Model& m, const std::string& card) {
  MetSettings& s = m.met.set;
  s.wind_file = read_text(m, card);
  // A second value is read just for h5 files, where it is the dataset path. For other files
  // wind_file2 is left alone, because direction_curve keeps the direction file there.
  if (ext_is_h5(s.wind_file)) s.wind_file2 = read_text(m, card, 2);
  s.wind_curve_on = true;
}

void direction_curve(Model& m, const std::string& card) {
  MetSettings& s = m.met.set;
  const std::string text = read_text(m, card);
  // A file that is not h5 goes to wind_file2 and leaves the speed file in wind_file. For an h5
  // file both fields are replaced: the file name moves to wind_file and the dataset path takes
  // wind_file2.
  s.wind_file2 = text;
  if (ext_is_h5(text)) {
    s.wind_file = text;
    s.wind_file2 = read_text(m, card, 2);
  }
  s.wind_curve_on = true;
}

// Searched in order; the first row whose name matches takes the card.
const std::array met_card_table = std::to_array<CardEntry>({
    {{"WIND_OUT_TIMES_LIST"},
     [](Model& m, const std::string& c) {
       const int v = read_integer(m, c);
       // A list number outside 0..4 names no list.
       if (v < kNoTimeList || v > kNumTimeLists)
         card_value_error(m.diag, cards(m), c, "Output time list must be 0 to 4");
       m.out.groups[kOutMet].time_list = v;
     },
     {CardKind::integer, "", nullptr, "out.groups", "Output time list (0 to 4) of the wind output"}},
    {{"WIND_INPUT_CURVE"},
     [](Model& m, const std::string& c) {
       MetSettings& s = m.met.set;
       card_read_dataset(m.diag, cards(m), m.run.mp_file, m.run.flow_path, s.wind_file, s.wind_file2);
       // Must follow card_read_dataset, which supplies the name tested here. The direction file
       // then replaces whatever that call left in wind_file2.
       if (path_extension(s.wind_file).substr(0, 3) == "xys") s.wind_file2 = xys_direction_file(m, c);
       s.wind_curve_on = true;
     },
     {CardKind::dataset, "", nullptr, "met.set.wind_file",
      "Wind speed and direction curve: an h5 file with its dataset path, a .tsd file, or two .xys files (speed, "
      "direction)"}},
    {{"WIND_SPEED_CURVE"}, speed_curve,
     {kFile, "", nullptr, "met.set.wind_file", "Wind speed curve (an h5 file with its dataset path)"}},
    {{"WIND_DIRECTION_CURVE"}, direction_curve,
     {kFile, "", nullptr, "met.set.wind_file2", "Wind direction curve (an h5 file with its dataset path)"}},
    {{"WIND_CURVE_BEGIN"}, [](Model& m, const std::string&) { wind_curve_block(m); },
     {CardKind::block, "", nullptr, "met.set.wind_file",
      "A wind curve, to WIND_CURVE_END: WIND_FILE, STATION_NAME, STATION_PATH, a projection block and the shared wind "
      "cards"}},
    {{"ATM_PRESSURE_INPUT_CURVE", "ATM_PRESSURE_CURVE", "PRESSURE_INPUT_CURVE", "PRESSURE_CURVE"},
     [](Model& m, const std::string&) {
       card_read_dataset(m.diag, cards(m), m.run.mp_file, m.run.flow_path, m.met.set.pres_file, m.met.set.pres_file2);
       m.met.set.pres_curve_on = true;
     },
     {CardKind::dataset, "", nullptr, "met.set.pres_file", "Atmospheric pressure curve"}},
    {{"OCEANWEATHER_WIND_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_file = read_text(m, c);
       m.met.set.wind_field_on = true;
       // Each top-level card that names a field file also sets the file type, so when several are
       // given the last one decides how all of them are read.
       m.met.set.met_file_type = MetFileType::oceanweather;
     },
     {kFile, "", nullptr, "met.set.wind_file", "Oceanweather wind field file"}},
    {{"OCEANWEATHER_PRES_FILE", "OCEANWEATHER_PRESSURE_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.pres_file = read_text(m, c);
       m.met.set.pres_field_on = true;
       m.met.set.met_file_type = MetFileType::oceanweather;
     },
     {kFile, "", nullptr, "met.set.pres_file", "Oceanweather pressure field file"}},
    {{"OCEANWEATHER_XY_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_xy_file = read_text(m, c);
       m.met.set.wind_xy_file_on = true;
       m.met.set.met_file_type = MetFileType::oceanweather;
     },
     {kFile, "", nullptr, "met.set.wind_xy_file", "Coordinates of the Oceanweather fields"}},
    {{"OCEANWEATHER_BEGIN"}, [](Model& m, const std::string&) { oceanweather_block(m); },
     {CardKind::block, "", nullptr, "met.set.met_file_type",
      "Oceanweather files, to OCEANWEATHER_END: WIND_FILE, PRESSURE_FILE and a projection block (default geographic "
      "NAD83)"}},
    {{"WIND_FLEET_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_file = read_text(m, c);
       m.met.set.wind_field_on = true;
       // A fleet file has no pressure, so this clears the flag that an earlier wind and pressure
       // card may have raised.
       m.met.set.pres_field_on = false;
       m.met.set.met_file_type = MetFileType::fleet;
     },
     {kFile, "", nullptr, "met.set.wind_file", "Fleet wind field file (wind only)"}},
    {{"WIND_PRESSURE_SINGLE_FILE", "WIND_PRESSURE_FLEET_FILE", "WIND_AND_PRESSURE_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_file = read_text(m, c);
       m.met.set.wind_field_on = true;
       m.met.set.pres_field_on = true;
       m.met.set.met_file_type = MetFileType::single_wind;
     },
     {kFile, "", nullptr, "met.set.wind_file", "One file of wind and pressure fields"}},
    {{"STRESS_PRESSURE_SINGLE_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_file = read_text(m, c);
       m.met.set.wind_field_on = true;
       m.met.set.pres_field_on = true;
       // The file is laid out like the wind and pressure one and goes to the same reader; the type
       // is what marks its values as stress and not wind velocity.
       m.met.set.met_file_type = MetFileType::single_stress;
     },
     {kFile, "", nullptr, "met.set.wind_file", "One file of wind stress and pressure fields"}},
    {{"WIND_PRESSURE_XY_FILE", "WIND_PRES_XY_FILE", "WIND_PRESSURE_COORDINATES_FILE"},
     [](Model& m, const std::string& c) {
       // Leaves met_file_type unchanged, so the same card serves both the wind and the stress
       // files.
       m.met.set.wind_xy_file = read_text(m, c);
       m.met.set.wind_xy_file_on = true;
     },
     {kFile, "", nullptr, "met.set.wind_xy_file", "Coordinates of the wind and pressure fields"}},
    {{"WIND_PRESSURE_GRID_PARAM", "WIND_GRID_PARAMETERS", "STRESS_PRESSURE_GRID_PARAMETERS"}, read_grid_param,
     {CardKind::list, "", nullptr, "met.set.wind_grid_nrow", "Wind grid: rows, columns, top y, left x, dy, dx"}},
    {{"WIND_PRESSURE_TIME_INCREMENT", "WIND_TIME_INCREMENT", "STRESS_PRESSURE_TIME_INCREMENT"},
     [](Model& m, const std::string&) { m.met.set.met_time_increment = read_scalar(m, "sec", "hrs"); },
     {kNumber, "sec", nullptr, "met.set.met_time_increment",
      "Time between two wind and pressure fields (stored in hours)"}},
    {{"WIND_PRESSURE_SINGLE_BEGIN", "WIND_PRESSURE_BEGIN"}, [](Model& m, const std::string&) { single_file_block(m); },
     {CardKind::block, "", nullptr, "met.set.wind_file",
      "A wind and pressure file, to WIND_PRESSURE_SINGLE_END: FILE, GRID_PARAM, TIME_INCREMENT, XY_FILE, "
      "UNDEFINED_VELOCITY, DEFAULT_VELOCITY, UNDEFINED_PRESSURE, DEFAULT_PRESSURE, OUTPUT_GRID_FILE, "
      "a projection block"}},
    {{"MET_STATION_BEGIN", "METEOROLOGICAL_STATION_BEGIN", "MET_STA_BEGIN"},
     [](Model& m, const std::string&) { station_block(m); },
     {CardKind::block, "", nullptr, "met.stations",
      "A met station, to MET_STATION_END: NAME, MET_FILE, WIND_PATH, WIND_INPUT_CURVE, WIND_SPEED_CURVE, "
      "WIND_DIRECTION_CURVE, COORDINATES, LATITUDE_LONGITUDE, LATITUDE, LONGITUDE, WIND_FACTOR, ANEMOMETER_HEIGHT, "
      "TIME_SMOOTH_ITER, TIME_SMOOTH_WIDTH, POWER_PARAMETER, a projection block"}},
    {{"OUTPUT_WIND_PRESSURE_GRID"},
     [](Model& m, const std::string&) { card_read_boolean(m.diag, cards(m), m.met.set.wind_grid_out_on); },
     {CardKind::on_off, "", nullptr, "met.set.wind_grid_out_on", "Writes the wind and pressure on the flow grid"}},
    {{"OUTPUT_WIND_PRESSURE_GRID_FILE"},
     [](Model& m, const std::string& c) {
       m.met.set.wind_grid_out_file = read_text(m, c);
       m.met.set.wind_grid_out_on = true;
     },
     {kFile, "", nullptr, "met.set.wind_grid_out_file",
      "File of the wind and pressure on the flow grid (switches it on)"}},
    {{"WIND_SPATIAL_SMOOTHING_ITERATIONS", "WIND_SPATIAL_SMOOTH_ITER"},
     [](Model& m, const std::string& c) { m.met.set.wind_smooth_iter = clamp_int(read_integer(m, c), 0, 100); },
     {CardKind::integer, "", nullptr, "met.set.wind_smooth_iter",
      "Smoothing passes over the wind field, 0 to 100 (clamped)"}},
    {{"ATM_PRESSURE_SPATIAL_SMOOTHING_ITERATIONS", "ATM_PRES_SPATIAL_SMOOTHING_ITERATIONS",
      "ATM_PRES_SPATIAL_SMOOTH_ITER"},
     [](Model& m, const std::string& c) { m.met.set.pres_smooth_iter = clamp_int(read_integer(m, c), 0, 100); },
     {CardKind::integer, "", nullptr, "met.set.pres_smooth_iter",
      "Smoothing passes over the pressure field, 0 to 100 (clamped)"}},
    {{"RAIN_EVAP_INPUT_CURVE", "PRECIP_EVAP_INPUT_CURVE", "RAIN_EVAP_CURVE", "PRECIP_EVAP_CURVE"},
     [](Model& m, const std::string& c) {
       // The combined curve, the two separate curves and the two constant rates each have a field
       // of their own, and any of these cards raises the one switch rain_evap_on.
       m.met.set.rain_evap_file = read_text(m, c);
       m.met.set.rain_evap_on = true;
     },
     {kFile, "", nullptr, "met.set.rain_evap_file", "Curve of precipitation less evaporation"}},
    {{"RAIN_INPUT_CURVE", "PRECIPITATION_INPUT_CURVE", "RAIN_CURVE", "PRECIPITATION_CURVE"},
     [](Model& m, const std::string& c) {
       m.met.set.rain_file = read_text(m, c);
       m.met.set.rain_evap_on = true;
     },
     {kFile, "", nullptr, "met.set.rain_file", "Precipitation curve"}},
    {{"EVAP_INPUT_CURVE", "EVAPORATION_INPUT_CURVE", "EVAP_CURVE", "EVAPORATION_CURVE"},
     [](Model& m, const std::string& c) {
       m.met.set.evap_file = read_text(m, c);
       m.met.set.rain_evap_on = true;
     },
     {kFile, "", nullptr, "met.set.evap_file", "Evaporation curve"}},
    {{"RAIN_VALUE", "RAIN", "RAIN_CONSTANT", "PRECIPITATION_CONSTANT", "PRECIPITATION_VALUE"},
     [](Model& m, const std::string&) {
       m.met.set.rain_rate = read_scalar(m, "m/hr", "m/hr");
       m.met.set.rain_evap_on = true;
     },
     {kNumber, "m/hr", nullptr, "met.set.rain_rate", "Constant precipitation rate"}},
    {{"EVAPORATION_VALUE", "EVAPORATION", "EVAPORATION_CONSTANT"},
     [](Model& m, const std::string&) {
       m.met.set.evap_rate = read_scalar(m, "m/hr", "m/hr");
       m.met.set.rain_evap_on = true;
     },
     {kNumber, "m/hr", nullptr, "met.set.evap_rate", "Constant evaporation rate"}},
    // The two shorter ambient pressure names are top-level cards only.
    {{"AMB_ATM_PRESSURE", "AMB_ATM_PRES"},
     [](Model& m, const std::string&) { m.met.set.ambient_pressure = read_scalar(m, "mb", "Pa"); },
     {kNumber, "mb", nullptr, "met.set.ambient_pressure",
      "Ambient atmospheric pressure (stored in Pa; top level only)"}},
});

}  // namespace

void met_default(Model& m) {
  // The projection defaults must come second, because this assignment replaces met_proj along with
  // every other setting. For the same reason the function has to run before the first card is
  // read.
  m.met.set = MetSettings{};
  proj_default(m.met.set.met_proj);
}

// Returns false when neither table knows the card, so the caller can offer it elsewhere. After a
// block card the stream already stands past the lines the block has read.
bool met_cards(Model& m, const std::string& card_in) {
  const std::string card = trim_trailing(card_in);
  return common_wind_card(m, card) || card_table_take(met_card_table, m, card);
}

std::vector<CardRefRow> met_card_rows() {
  // The shared rows come first, the same order in which met_cards searches the tables.
  std::vector<CardRefRow> rows = card_table_rows(met_common_table);
  for (CardRefRow& r : card_table_rows(met_card_table)) rows.push_back(std::move(r));
  return rows;
}

}  // namespace qel
