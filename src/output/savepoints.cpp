// Save points: the five groups with their variables, the save-point cards and blocks, the
// ".sp" files with their headers and the ".spx" index, the rows of each due group and the
// end lines of a run that ends normally.
#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/cardtable.h"
#include "core/cardvalues.h"
#include "core/diag.h"
#include "core/files.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "records/model.h"
#include "output/cadence.h"
#include "output/choices.h"
#include "output/output.h"
#include "output/textseries.h"

namespace qel {

namespace {

// Turns save-point cards into text time series, one file per variable of a group. The card readers
// hand their points to savept_groups_parse, which files them under the matching groups in
// m.out.savept_groups. savept_init then settles intervals, file names, coordinates and cells and
// prepares the files, so it has to run after the cards are read and before savept_write appends
// rows for the due groups. savept_close puts the end line on each series, and a later continued
// run takes it off again before adding rows. The group table ties it together: its variable order
// is the index used by the header, row and end-line code.
struct GroupSpec {
  const char* name;
  std::vector<std::string_view> words;
  std::vector<std::array<const char*, 2>> vars;  // name, units
  std::vector<int> kinds;
};

// The position in the table is the group number 1 to 5 used throughout; entry 0 is a blank so that
// no index needs shifting. `vars` and `kinds` run in parallel, kind 1 being a scalar and 2 a
// vector. Their order is a contract with savept_write, which addresses variables by number: in
// HYDRO, variable 2 is "flux" and is written as a vector. Inserting a variable in the middle means
// renumbering the calls there.
const std::array<GroupSpec, 6>& group_specs() {
  static const std::array<GroupSpec, 6> t = {{
      {"", {}, {}, {}},
      {"HYDRO", {"HYDRO", "FLOW"}, {{"eta", "m"}, {"uv", "m/sec"}, {"flux", "m^2/sec"}, {"totdep", "m"}}, {1, 2, 2, 1}},
      {"SEDIMENT", {"SEDIMENT", "SED"},
       {{"susp_conc", "kg/m^3"}, {"trans", "kg/m/sec"}, {"susp_epsv", "m^2/sec"}, {"susp_beta", "-"}}, {1, 2, 1, 1}},
      {"SALINITY", {"SALINITY", "SAL", "SALT"}, {{"salt", "ppt"}}, {1}},
      {"WAVES", {"WAVE", "WAVES"},
       {{"height", "m"}, {"period", "sec"}, {"hgt-vec", "m"}, {"diss", "N/m/s"}}, {1, 1, 2, 1}},
      // The group name is spelt as the files have always carried it.
      {"Morhology", {"MORPH", "MORPHOLOGY"}, {{"depth", "m"}, {"morph", "m"}}, {1, 1}},
  }};
  return t;
}

// Text padded with blanks (or cut) to `w` characters.
std::string pad(std::string_view s, std::size_t w) {
  std::string r(s.substr(0, std::min(s.size(), w)));
  // Blanks are added here when the text is short; a longer text was already cut by the line above,
  // so the result has exactly `w` characters.
  r.resize(w, ' ');
  return r;
}

// A keyword line: the keyword padded to 20 characters, the value from column 21.
std::string keyword(std::string_view key, const std::string& value) { return pad(key, 20) + value + "\n"; }

std::string two(int v) { return ftext::I(v, 2, 2); }

// A coordinate that no card gave: the point then stands at its cell's centre.
constexpr real kNoCoordinate = -1.0e30f;

// Marked as not returning, so callers need no path for carrying on after a failed file.
[[noreturn]] void stop_on_file(Model& m, const std::string& name) {
  diag_print_error(m.diag, {"Could not access output file " + name});
}

// The end line of a series that a continued run goes on: its rows follow the earlier ones,
// and the file ends with one end line when the continued run ends.
void drop_end_line(Model& m, const std::string& name) {
  // Binary mode keeps the length of the text equal to the byte count on disk, which the cut below
  // relies on.
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // The reader is closed before the file is resized under the same name.
  in.close();
  const std::string s = text.str();
  for (const std::string end : {"SCALAR_TS_END\n", "VECTOR_TS_END\n"}) {
    // The end word must be the last thing in the file and must start its own line. A file without
    // it, as after a run that never reached savept_close, matches neither word and is left as it
    // is.
    const bool last_line = s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0 &&
                           (s.size() == end.size() || s[s.size() - end.size() - 1] == '\n');
    if (!last_line) continue;
    std::error_code ec;
    // Cuts just the end line: for "SCALAR_TS_END" and its line feed that is 14 bytes, so a file of
    // 1014 bytes shrinks to 1000 and the next row starts on a fresh line.
    std::filesystem::resize_file(name, s.size() - end.size(), ec);
    if (ec) stop_on_file(m, name);
    return;
  }
}

// The file is opened, written, flushed and closed within the call, so no stream stays open between
// output times and a failed write stops the run at once. With `append` false the old content is
// discarded.
void append_text(Model& m, const std::string& name, const std::string& text, bool append = true) {
  std::ofstream f(name, append ? std::ios::app : std::ios::trunc);
  if (!f) stop_on_file(m, name);
  f << text;
  if (!f.flush()) stop_on_file(m, name);
}

// The header of one variable's file, up to its TS_BEGIN line.
std::string header(const Model& m, const SaveptGroup& g, std::size_t j, const std::array<std::string, 2>& proj) {
  // The start date is read as year, month, day, hour and minute; the seconds are written as a
  // fixed 00.
  const auto& sd = m.hydro.time.start_date;
  std::string t;
  t += keyword("SAVE_POINT_OUTPUT", trim_trailing(g.var_names[j]));
  t += keyword("REFERENCE_TIME", ftext::I(sd[0], 4) + "-" + two(sd[1]) + "-" + two(sd[2]) + " " + two(sd[3]) + ":" +
                                     two(sd[4]) + ":00 UTC");
  t += keyword("SAVE_POINT_LABEL", "\"" + trim_trailing(m.out.savept_label) + "\"");
  // The creation date is the computer's local time, unlike the reference time above, which is
  // labelled UTC.
  const std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  t += keyword("CREATION_DATE", ftext::I(lt.tm_year + 1900, 4) + "-" + two(lt.tm_mon + 1) + "-" + two(lt.tm_mday) +
                                    " " + two(lt.tm_hour) + ":" + two(lt.tm_min));
  const VersionRecord& v = m.run.model_version;
  // Padded to 19 instead of 20 because the number takes a field of 5: a version below 10 with two
  // decimals fills 4 of them, so its first digit still lands in column 21.
  t += pad("QEL_VERSION", 19) + ftext::F(v.number, 5, 2) + "." + two(v.revision) + "\n";
  t += keyword("HORIZ_PROJECTION", trim_trailing(proj[0]));
  t += keyword("VERT_DATUM", trim_trailing(proj[1]));
  t += keyword("TIME_UNITS", "hrs");
  t += keyword("OUTPUT_UNITS", pad(g.var_units[j], 10));
  // The point count, the names and the coordinates below share one order, and the rows of
  // savept_write follow it too. A continued run keeps the header it finds, so its points must be
  // the same and in the same order for the columns to match.
  t += keyword("NUMBER_POINTS", std::to_string(g.npoints()));
  t += " \nNAME_BEGIN\n";
  for (const std::string& name : g.point_names) t += "  " + trim_trailing(name) + "\n";
  t += "NAME_END\n \nXY_BEGIN\n";
  for (int p = 0; p < g.npoints(); ++p)
    t += "  " + ftext::F(g.point_x[static_cast<std::size_t>(p)], 12, 4) + " " +
         ftext::F(g.point_y[static_cast<std::size_t>(p)], 12, 4) + "\n";
  t += "XY_END\n \n";
  // Tells a reader how many numbers a row holds: one for each point in a scalar series, an x and y
  // pair in a vector series. Three points thus give three or six values after the time.
  t += g.var_kinds[j] == 1 ? "SCALAR_TS_BEGIN\n" : "VECTOR_TS_BEGIN    !Global space\n";
  return t;
}

}  // namespace

// Replaces all five groups, dropping points taken from earlier cards, so it belongs before the
// card file is read. Names, units and kinds are copied from the table and stay parallel lists.
void savept_default(Model& m) {
  OutRecord& o = m.out;
  for (int k = 1; k <= 5; ++k) {
    const GroupSpec& s = group_specs()[static_cast<std::size_t>(k)];
    SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    g = SaveptGroup{};
    g.name = s.name;
    for (const auto& v : s.vars) {
      g.var_names.emplace_back(v[0]);
      g.var_units.emplace_back(v[1]);
    }
    g.var_kinds = s.kinds;
  }
  o.savept_label.clear();
  o.savept_on = false;
}

// Adds the point once for each word that names a group, so HYDRO and WAVES give two independent
// entries, while HYDRO and FLOW both match group 1 and enter it twice. Words must match the
// table's spelling exactly; an unknown word adds nothing and gives no message.
void savept_groups_parse(Model& m, const std::string& name, int cell, real x, real y,
                         const std::vector<std::string>& words) {
  OutRecord& o = m.out;
  for (const std::string& w0 : words) {
    const std::string w = trim_trailing(w0);
    if (w.empty()) continue;
    for (int k = 1; k <= 5; ++k) {
      const GroupSpec& s = group_specs()[static_cast<std::size_t>(k)];
      if (std::find(s.words.begin(), s.words.end(), w) == s.words.end()) continue;
      SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
      // These four lists are parallel: entry i of each belongs to the same point, so they must
      // grow together. The name is stored with its quotes, and the limit of 37 characters includes
      // them.
      g.point_names.push_back(("\"" + trim_trailing(name) + "\"").substr(0, 37));
      g.cells.push_back(cell);
      g.point_x.push_back(x);
      g.point_y.push_back(y);
      g.on = true;
      // Set when a point has really entered a group; a card whose words match nothing leaves save
      // points off.
      o.savept_on = true;
    }
  }
}

namespace {

// Splits a group list into its first five words (blanks or commas between them).
std::vector<std::string> group_words(const std::string& text) {
  std::vector<std::string> w;
  for (const ftext::FreeItem& it : ftext::free_split(text)) {
    // A sixth word and those after it are dropped without a message.
    if (w.size() == 5) break;
    w.push_back(it.text.substr(0, 37));
  }
  return w;
}

// One "SAVE_POINT_BEGIN" block: up to 10 lines (blank lines not counted) or an end card.
void savept_block(Model& m) {
  CardStream& cs = m.run.card_unit;
  std::string name;
  int cell = 0;
  real x = kNoCoordinate, y = kNoCoordinate;
  std::vector<std::string> words;
  std::string line;
  // `n` is advanced in the body and not in the loop head, so that blank lines can be skipped
  // without using up the limit.
  for (int n = 0; n < 10;) {
    if (!cs.next(line)) break;
    ftext::FreeReader r(line);
    if (r.at_end()) continue;
    // Counted before the line is examined: comment lines and unknown cards use up one of the ten
    // as well.
    ++n;
    if (line[0] == '!' || line[0] == '#') continue;
    std::string card;
    r.read(card, 37);
    if (card == "SAVE_POINT_END" || card == "SAVEPOINT_END" || card == "END") break;
    // Reports a failed read under the card's name. The missing case is tested first because it
    // would also satisfy the second test and then get the less exact message.
    auto need = [&](int st) {
      if (st == ftext::kReadMissing) card_missing_value(m.diag, cs, card);
      if (st != ftext::kReadOk) card_value_error(m.diag, cs, card, "Invalid save point value");
    };
    if (card == "NAME" || card == "LABEL") {
      name.clear();
      // 34 characters plus the two quotes added later make 36, which stays within the 37 kept by
      // savept_groups_parse.
      need(r.read(name, 34));
    } else if (card == "CELL") {
      need(r.read(cell));
    } else if (card == "COORDINATES") {
      need(r.read(x));
      need(r.read(y));
    } else if (card == "GROUPS") {
      std::string text;
      need(r.read(text, 100));
      // Assigned, not added: a second GROUPS line in the block replaces the words of the first.
      words = group_words(text);
    } else {
      // On the screen only, as the card loop reports cards it skips.
      *m.diag.con.out << " WARNING: Card " << pad(card, 37) << " not found in save point block\n"
                      << "   Check input QEL Card File. Skipping card.\n";
    }
  }
  // A point needs a place: its coordinates, or a cell whose centre stands in for them.
  if (x == kNoCoordinate && cell == 0)
    diag_print_error(m.diag, {"Save point \"" + trim_trailing(name) + "\" has neither COORDINATES nor CELL",
                              "  File: " + cs.file_name()});
  // The cell may still be 0 here when coordinates were given, and the coordinates may still be the
  // placeholder when a cell was; savept_init settles both. Without a GROUPS line the word list is
  // empty and the point is stored nowhere.
  savept_groups_parse(m, name, cell, x, y, words);
}

// The one-line save point: SAVE_POINT name cell x y [group words].
void savept_card(Model& m, const std::string& card) {
  CardStream& cs = m.run.card_unit;
  // Just the first 120 characters of the card line are read; anything beyond them is ignored.
  ftext::FreeReader r(cs.current().substr(0, std::min<std::size_t>(cs.current().size(), 120)));
  std::string skip, name;
  r.read(skip, 37);
  int cell = 0;
  real x = 0.0f, y = 0.0f;
  // The four values are required and read in this order; a value that cannot be read is reported
  // in the same way as a missing one. Since x and y must be given, this form has no fallback to
  // the cell's centre.
  if (r.read(name, 37) != ftext::kReadOk || r.read(cell) != ftext::kReadOk || r.read(x) != ftext::kReadOk ||
      r.read(y) != ftext::kReadOk)
    card_missing_value(m.diag, cs, card);
  std::vector<std::string> words;
  for (int i = 0; i < 5; ++i) {
    std::string w;
    // The group words are optional: the first failed read, normally the end of the line, ends the
    // list.
    if (r.read(w, 37) != ftext::kReadOk) break;
    words.push_back(w);
  }
  savept_groups_parse(m, name, cell, x, y, words);
}

}  // namespace

namespace {

// The output interval of save-point group K (1 flow, 2 sediment, 3 salinity, 4 waves,
// 5 morphology).
template <int K>
void savept_interval(Model& m, const std::string&) {
  // The group number is a template argument because a table handler receives just the model and
  // the card name, so each interval card needs a function of its own.
  card_read_scalar(m.diag, m.run.card_unit, "hrs", "sec", m.out.savept_groups[static_cast<std::size_t>(K)].interval);
}

using CardEntry = CardTableEntry<Model, 2>;

constexpr CardKind kNumber = CardKind::number;

// Each row holds up to two spellings of a card, its handler and its text for the card reference.
// Both functions below work from this table, so a new card is added here alone.
const std::array savept_card_table = std::to_array<CardEntry>({
    {{"SAVE_POINT_BEGIN"}, [](Model& m, const std::string&) { savept_block(m); },
     {CardKind::block, "", nullptr, "out.savept_groups",
      "A save point, to SAVE_POINT_END: NAME, CELL, COORDINATES and GROUPS (HYDRO, SEDIMENT, SALINITY, WAVES, MORPH)"}},
    {{"SAVE_POINT"}, savept_card,
     {CardKind::list, "", nullptr, "out.savept_groups", "A save point on one line: name, cell, x, y and its groups"}},
    {{"HYDRO_OUTPUT_INTERVAL", "FLOW_OUTPUT_INTERVAL"}, savept_interval<1>,
     {kNumber, "hrs", nullptr, "out.savept_groups", "Output interval of the flow save points (stored in seconds)"}},
    {{"SEDIMENT_OUTPUT_INTERVAL"}, savept_interval<2>,
     {kNumber, "hrs", nullptr, "out.savept_groups", "Output interval of the sediment save points (stored in seconds)"}},
    {{"SALINITY_OUTPUT_INTERVAL", "SALT_OUTPUT_INTERVAL"}, savept_interval<3>,
     {kNumber, "hrs", nullptr, "out.savept_groups", "Output interval of the salinity save points (stored in seconds)"}},
    {{"WAVE_OUTPUT_INTERVAL", "WAVES_OUTPUT_INTERVAL"}, savept_interval<4>,
     {kNumber, "hrs", nullptr, "out.savept_groups", "Output interval of the wave save points (stored in seconds)"}},
    {{"MORPHOLOGY_OUTPUT_INTERVAL", "MORPH_OUTPUT_INTERVAL"}, savept_interval<5>,
     {kNumber, "hrs", nullptr, "out.savept_groups",
      "Output interval of the morphology save points (stored in seconds)"}},
});

}  // namespace

bool savept_cards(Model& m, const std::string& card) { return card_table_take(savept_card_table, m, card); }

std::vector<CardRefRow> savept_card_rows() { return card_table_rows(savept_card_table); }

// The order of the steps matters: intervals and file names first, then missing coordinates, since
// the headers print them, then the files, and last the search for each point's cell.
void savept_init(Model& m) {
  OutRecord& o = m.out;
  const GridRecord& gr = m.grid;
  const real dt = m.hydro.time.dt;
  const std::string stem = trim_trailing(m.run.flow_path) + trim_trailing(m.run.project_name);
  // Indexed by group number, with entry 0 unused. Sediment and morphology both depend on sediment
  // transport, salinity on its own switch and waves on steering; the flow group has no condition.
  const bool active[6] = {false, true, m.sed.sedtrans, m.sal.calc_salinity, m.steer.steer_on, m.sed.sedtrans};
  for (int k = 1; k <= 5; ++k) {
    SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    // An interval shorter than the time step is raised to it: 4 sec with a step of 10 sec becomes
    // 10.
    g.interval = std::max(g.interval, dt);
    g.file_names.clear();
    // Names are built for groups that are off as well, because a cold start deletes the files of
    // all five groups.
    for (const std::string& v : g.var_names) g.file_names.push_back(stem + "_" + v + ".sp");
    // Must come after the raise to the time step, which would otherwise turn the -1 of a group
    // without points back into a valid interval.
    if (!g.on) g.interval = -1.0f;
    if (!active[k]) g.on = false;
    if (g.on && !out_multiple_of_step(static_cast<double>(g.interval), static_cast<double>(dt)))
      diag_print_warning(m.diag, {"Save point interval of group " + g.name + " (" + ftext::F(g.interval, 0, 2) +
                                      " sec)",
                                  "  is not a multiple of the time step: its rows will be sparse."});
  }
  // Points without coordinates stand at the centre of their cell.
  auto centre = [&](int c, real& x, real& y) {
    // Both users of this function, the fallback below and the nearest-cell search, have to measure
    // in the same coordinates. A point placed at a cell's centre then has distance 0 to that cell
    // and keeps it.
    const bool global = gr.ncells_poly == 0 && gr.global_centres;
    x = global ? grid_x_global(gr, c) : gr.x[c];
    y = global ? grid_y_global(gr, c) : gr.y[c];
  };
  for (int k = 1; k <= 5; ++k) {
    SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    // Groups switched off above are not skipped here, so a point with neither coordinates nor a
    // valid cell stops the run even when its group's model is off.
    for (int p = 0; p < g.npoints(); ++p) {
      const auto i = static_cast<std::size_t>(p);
      if (g.point_x[i] != kNoCoordinate) continue;
      // Checked before the cell number is used as an index into the grid's coordinates.
      if (g.cells[i] < 1 || g.cells[i] > gr.ncells)
        diag_print_error(m.diag, {"Save point " + trim_trailing(g.point_names[i]) + " has no COORDINATES and its CELL " +
                                      std::to_string(g.cells[i]) + " is not an active cell (1 to " +
                                      std::to_string(gr.ncells) + ")"});
      centre(g.cells[i], g.point_x[i], g.point_y[i]);
    }
  }
  if (o.coldstart) {
    // A cold start writes no projection into the headers; the grid keeps its own.
    const std::array<std::string, 2> proj = {" ", " "};
    // Groups that are off are included, so that series of an earlier run do not remain beside the
    // results of this one.
    for (int k = 1; k <= 5; ++k)
      for (const std::string& f : o.savept_groups[static_cast<std::size_t>(k)].file_names)
        if (file_delete(m.run, f) != kFileDeleted) stop_on_file(m, f);
    const std::string index = stem + ".spx";
    // The index lists the series files of the groups that are on, one name a line in a field of
    // 200 characters. With no group on it is still written and holds just these two heading lines.
    std::string text = "QEL_FLOW_SAVE_PTS_FILENAMES\n" + keyword("SAVE_POINT_LABEL", "\"" + trim_trailing(o.savept_label) + "\"");
    for (int k = 1; k <= 5; ++k) {
      const SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
      if (!g.on) continue;
      for (std::size_t j = 0; j < g.var_names.size(); ++j) {
        text += pad(g.file_names[j], 200) + "\n";
        append_text(m, g.file_names[j], header(m, g, j, proj), false);
      }
    }
    append_text(m, index, text, false);
  } else {
    // The projection texts are numbered from 1: the first goes into the horizontal line and the
    // second into the vertical one, each left empty when the grid has none.
    const std::array<std::string, 2> proj = {gr.proj_text.size() >= 1 ? gr.proj_text[1] : "",
                                             gr.proj_text.size() >= 2 ? gr.proj_text[2] : ""};
    for (int k = 1; k <= 5; ++k) {
      const SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
      if (!g.on) continue;
      for (std::size_t j = 0; j < g.var_names.size(); ++j) {
        std::error_code ec;
        // A file that is missing, for instance of a group newly added for the continued run, gets
        // a full header. An existing one keeps its header and rows and loses just its end line.
        // The index file is not touched in this branch.
        if (!std::filesystem::exists(g.file_names[j], ec))
          append_text(m, g.file_names[j], header(m, g, j, proj), false);
        else
          drop_end_line(m, g.file_names[j]);
      }
    }
  }
  // Each point takes the nearest active cell (the lower number on a tie).
  for (int k = 1; k <= 5; ++k) {
    SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    if (!g.on) continue;
    for (int p = 0; p < g.npoints(); ++p) {
      const auto i = static_cast<std::size_t>(p);
      // Distances in double and no upper limit: a point however far off the grid still
      // finds a cell (in single precision the squares of a far point's offsets overflow,
      // and no cell was found: the point then read cell 0, outside the fields).
      int best = 0;
      // Starting at infinity lets the first cell with a finite distance win, so no search radius
      // has to be chosen.
      double dbest = std::numeric_limits<double>::infinity();
      for (int c = 1; c <= gr.ncells; ++c) {
        real cx = 0.0f, cy = 0.0f;
        centre(c, cx, cy);
        const double dx = static_cast<double>(g.point_x[i]) - cx, dy = static_cast<double>(g.point_y[i]) - cy;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d < dbest) {
          dbest = d;
          best = c;
        }
      }
      // Warns when the card named a valid cell other than the nearest one. A 0 or a number outside
      // the grid draws no warning here.
      if (g.cells[i] >= 1 && g.cells[i] <= gr.ncells && g.cells[i] != best)
        diag_print_warning(m.diag, {"Specific cell ID for Save Point may be incorrect",
                                    " Specified Cell ID: " + ftext::list_field(g.cells[i]),
                                    " Calculated Cell ID: " + ftext::list_field(best)});
      // The coordinates decide, not the card: a point with CELL 12 whose coordinates lie nearest
      // to cell 15 is written from cell 15. This also leaves a number within the range of the
      // fields that savept_write reads directly.
      g.cells[i] = best;
    }
  }
}

void savept_write(Model& m) {
  OutRecord& o = m.out;
  const HydroTime& t = m.hydro.time;
  // On a continued run the row of the resume time is left out, so that it does not follow the
  // earlier run's rows a second time.
  if (!o.coldstart && t.time_hrs == o.savept_resume_time) return;
  const FlowState& f = m.hydro.flow;
  // Degrees to radians; the sine and cosine serve all vector rows of this call.
  const real a = m.grid.grid_angle * 0.017453292f;
  const real sn = std::sin(a), cs = std::cos(a);
  const std::string head = " " + ftext::ES(t.time_hrs, 11, 4);
  std::vector<real> row;
  // Gives 0 for a cell beyond the end of a field, so that a field that was never sized, such as
  // one of a model that is off, can be written without a test at each use. Cells count from 1.
  auto at = [](const CellField<real>& v, int c) { return c <= v.size() ? v[c] : 0.0f; };
  auto scalar = [&](const SaveptGroup& g, std::size_t j, const auto& value) {
    // The row buffer is shared by all variables and refilled each time. Values go in the order of
    // g.cells, which is the point order of the header.
    row.clear();
    for (int c : g.cells) row.push_back(value(c));
    append_text(m, g.file_names[j], series_row(head, row));
  };
  // Vector rows in global axes.
  auto vector = [&](const SaveptGroup& g, std::size_t j, const auto& value) {
    row.clear();
    for (int c : g.cells) {
      real x = 0.0f, y = 0.0f;
      value(c, x, y);
      // Turns the components from grid axes by the grid angle. At 90 degrees the cosine is 0 and
      // the sine 1, so a grid vector (1, 0) is written as (0, 1).
      row.push_back(cs * x - sn * y);
      row.push_back(sn * x + cs * y);
    }
    append_text(m, g.file_names[j], series_row(head, row));
  };
  for (int k = 1; k <= 5; ++k) {
    const SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    // Uses the double-precision clock and step, as the observation cells do. All variables of a
    // group are written at the same times.
    if (!g.on || !out_at_multiple(t.time_d, static_cast<double>(g.interval), t.timestep_d)) continue;
    switch (k) {
      case 1:
        scalar(g, 0, [&](int c) { return f.eta[c]; });
        // The written velocity is u less us and v less vs; where those two fields are not sized,
        // `at` gives 0 and u and v go out unchanged.
        vector(g, 1, [&](int c, real& x, real& y) {
          x = f.u[c] - at(f.us, c);
          y = f.v[c] - at(f.vs, c);
        });
        // Depth times the same difference as in "uv": with h = 2, u = 0.5 and us = 0.1 the x
        // component is 2 * 0.4 = 0.8, before the turn to global axes.
        vector(g, 2, [&](int c, real& x, real& y) {
          x = f.h[c] * (f.u[c] - at(f.us, c));
          y = f.h[c] * (f.v[c] - at(f.vs, c));
        });
        scalar(g, 3, [&](int c) { return f.h[c]; });
        break;
      case 2: {
        const SedRecord& s = m.sed;
        // The factor iwet makes the value 0 in a cell where iwet is 0, whatever concentration the
        // field still holds.
        scalar(g, 0, [&](int c) { return static_cast<real>(f.iwet[c]) * at(s.rs, c) * at(s.Ct, c); });
        vector(g, 1, [&](int c, real& x, real& y) {
          x = at(s.qtx, c);
          y = at(s.qty, c);
        });
        // No field of the model defines these two: rows of the null value keep the layout.
        scalar(g, 2, [](int) { return -999.0f; });
        scalar(g, 3, [](int) { return -999.0f; });
        break;
      }
      case 3:
        scalar(g, 0, [&](int c) { return at(m.sal.sal, c); });
        break;
      case 4: {
        const WaveRecord& w = m.waves;
        scalar(g, 0, [&](int c) { return at(w.Whgt, c); });
        scalar(g, 1, [&](int c) { return at(w.Wper, c); });
        // The wave height is spread over its direction: a height of 2 with unit vector (0.6, 0.8)
        // gives (1.2, 1.6), which `vector` then turns to global axes.
        vector(g, 2, [&](int c, real& x, real& y) {
          x = at(w.Whgt, c) * at(w.wunitx, c);
          y = at(w.Whgt, c) * at(w.wunity, c);
        });
        scalar(g, 3, [&](int c) { return at(w.wavediss, c); });
        break;
      }
      case 5:
        // The sign is reversed, so a bed at zb = -5 is written as a depth of 5.
        scalar(g, 0, [&](int c) { return -m.grid.zb[c]; });
        // Change of the bed against zb0, positive where it has risen: from -5 to -4.5 gives 0.5.
        scalar(g, 1, [&](int c) { return m.grid.zb[c] - at(m.sed.zb0, c); });
        break;
      default:
        break;
    }
  }
}

// To be called after the last savept_write, since a later row would land behind the end line. The
// two texts must stay identical to those drop_end_line looks for, or a continued run would leave
// an end line in the middle of the series.
void savept_close(Model& m) {
  for (int k = 1; k <= 5; ++k) {
    const SaveptGroup& g = m.out.savept_groups[static_cast<std::size_t>(k)];
    if (!g.on) continue;
    for (std::size_t j = 0; j < g.var_names.size(); ++j)
      append_text(m, g.file_names[j], g.var_kinds[j] == 1 ? "SCALAR_TS_END\n" : "VECTOR_TS_END\n");
  }
}

void obs_savept_summary(const Model& m, std::vector<std::string>& lines) {
  const OutRecord& o = m.out;
  if (o.obs_cells_on) {
    lines.push_back("Observation Cells:              ON");
    for (const ObsKindRow& row : obs_kind_rows) {
      const ObsKind& kind = o.obs_kind(row.value);
      if (kind.on) lines.push_back(std::string(row.increment_label) + ftext::F(kind.increment, 8, 2) + " sec");
    }
  }
  // savept_on is set while the cards are read, but savept_init may switch groups off afterwards,
  // so the heading can stand without any group below it.
  if (!o.savept_on) return;
  lines.push_back("Save Points:                    ON");
  const GridRecord& gr = m.grid;
  for (int k = 1; k <= 5; ++k) {
    const SaveptGroup& g = o.savept_groups[static_cast<std::size_t>(k)];
    if (!g.on) continue;
    lines.push_back("  Group:                        " + trim_trailing(g.name));
    lines.push_back("  Number of variables:          " + ftext::I(static_cast<long long>(g.var_names.size()), 2));
    lines.push_back("    Variable,   File,                                   Units");
    for (std::size_t j = 0; j < g.var_names.size(); ++j) {
      // Shows the name without its folder, and an empty name when savept_init has not yet built
      // the list.
      const std::string file = j < g.file_names.size() ? std::filesystem::path(g.file_names[j]).filename().string() : "";
      lines.push_back("      " + pad(g.var_names[j], 10) + pad(file, 40) + "'" + trim_trailing(g.var_units[j]) + "'");
    }
    lines.push_back("  Number of Points:            " + ftext::I(g.npoints(), 4));
    lines.push_back("  Point ID, Point Name,          Cell ID,   X-Coordinate (m),  Y-Coordinate (m)");
    for (int p = 0; p < g.npoints(); ++p) {
      const auto i = static_cast<std::size_t>(p);
      const int c = g.cells[i];
      // The stored number is that of the computed cells; full_id turns it into the number on the
      // full grid. Where the map has no entry for the cell, the stored number is shown.
      const int shown = c >= 1 && c <= gr.full_id.size() ? gr.full_id[c] : c;
      lines.push_back("  " + ftext::I(p + 1, 6) + "     " + pad(g.point_names[i], 20) + ftext::I(shown, 6) +
                      ftext::F(g.point_x[i], 12, 3) + "       " + ftext::F(g.point_y[i], 12, 3));
    }
  }
}

}  // namespace qel
