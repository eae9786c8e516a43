// Card-value readers: numbers with units, ON/OFF, dataset files and paths, dates,
// boundary ID files and string IDs, read back from card lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/cardvalues.h"
#include "test_console.h"
#include "test_files.h"

namespace qel {
namespace {

using ConsoleModel = testsupport::CoreConsole;
using testing::ScopedTempDir;
using testing::write_file;

// A model whose card stream stands on the first line of `text`, as after the card loop
// has read it.
struct CardModel : ConsoleModel {
  explicit CardModel(const std::string& text, const std::string& input = "") : ConsoleModel(input) {
    m.run.card_unit.open_text(text, "case.qlcards");
    std::string line;
    m.run.card_unit.next(line);
  }
  CardStream& cs() { return m.run.card_unit; }
};

TEST(CardName, FirstItemCutTo37Characters) {
  EXPECT_EQ(card_name_of("  HYDRO_TIMESTEP   60 s"), "HYDRO_TIMESTEP");
  EXPECT_EQ(card_name_of("GRID_FILE,basin.cart"), "GRID_FILE");
  EXPECT_EQ(card_name_of("'TWO WORDS' 1"), "TWO WORDS");
  // 40 characters go in and 37 come out; longer names are cut without an error.
  EXPECT_EQ(card_name_of(std::string(40, 'A') + " 1"), std::string(37, 'A'));
  EXPECT_EQ(card_name_of("   "), "");
  // The name reader does not treat "!" as the start of a comment, so the mark itself becomes the
  // name.
  EXPECT_EQ(card_name_of("! comment"), "!");
}

TEST(CardScalar, ValuesAndUnits) {
  struct Case {
    std::string line;
    const char* default_unit;
    const char* target_unit;
    real expected;
    int status;
  };
  // A number without a unit is still stored, in the default unit, and the status reports the unit
  // as missing. A comment after the number also leaves the default unit but counts as kCardOk,
  // while "/" ends the values, so the days behind it are never read. With a unit, 1.5 min gives 90
  // sec and 100 C gives 100 * 1.8 + 32 = 212. -9999 is an ordinary value here because a unit
  // follows it.
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP 60", "sec", "sec", 60.0f, kCardMissing},
      {"HYDRO_TIMESTEP 1.5 min", "sec", "sec", 90.0f, kCardOk},
      {"DURATION_RUN 2 ! two hours", "hrs", "sec", 7200.0f, kCardOk},
      {"DURATION_RUN 2 !hours", "hrs", "sec", 7200.0f, kCardOk},
      {"DURATION_RUN 2 # days?", "hrs", "sec", 7200.0f, kCardOk},
      {"DURATION_RUN 2,days", "hrs", "hrs", 48.0f, kCardOk},
      {"DURATION_RUN 2 / days", "hrs", "hrs", 2.0f, kCardMissing},
      {"STEERING_INTERVAL 1800 sec", "hrs", "sec", 1800.0f, kCardOk},
      {"GRID_ANGLE 10", "-", "-", 10.0f, kCardMissing},
      {"WATER_TEMPERATURE 100 C", "c", "f", 212.0f, kCardOk},
      {"DEPTH -9999 m", "m", "m", -9999.0f, kCardOk},
      {"DEPTH 3 FT", "m", "m", 0.9144f, kCardOk},
      {"DEPTH 1.E3 mm extra words", "m", "m", 1.0f, kCardOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(c.line + "\nNEXT_CARD 1\n");
    real v = 0.0f;
    EXPECT_EQ(card_read_scalar(cm.m.diag, cm.cs(), c.default_unit, c.target_unit, v), c.status);
    // The tolerance grows with the value, since results are single precision; the small constant
    // keeps it above zero for an expected 0.
    EXPECT_NEAR(v, c.expected, 1e-5f * std::fabs(c.expected) + 1e-6f);
    std::string next;
    // The reader must stay on its own card. Looking for a missing unit on the next line would
    // swallow NEXT_CARD.
    ASSERT_TRUE(cm.cs().next(next));
    EXPECT_EQ(next, "NEXT_CARD 1");
    EXPECT_EQ(cm.out.str(), "");
  }
}

TEST(CardScalar, UnusableValuesStopTheRunNamingTheLine) {
  struct Case {
    std::string line;
    std::string console;
  };
  const std::string where = "  Card file: case.qlcards, line 1\n";
  const std::string pause = "   Press any key to continue.\n";
  // -9999 without a unit counts as no value at all, unlike -9999 m in the test above. The last
  // line has the letter O in place of a zero, so the item exists but is not a number and gets its
  // own message.
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP",
       "\nERROR: Invalid Card Specification:\nHYDRO_TIMESTEP\n  Missing Card Value\n" + where + pause},
      {"HYDRO_TIMESTEP -9999",
       "\nERROR: Invalid Card Specification:\nHYDRO_TIMESTEP -9999\n  Missing Card Value\n" + where + pause},
      {"HYDRO_TIMESTEP /",
       "\nERROR: Invalid Card Specification:\nHYDRO_TIMESTEP /\n  Missing Card Value\n" + where + pause},
      {"HYDRO_TIMESTEP 6O s",
       "\nERROR: Invalid Card Specification:\nHYDRO_TIMESTEP 6O s\n  Card value is not a number: 6O\n" +
           where + pause},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(c.line + "\n");
    real v = 5.0f;
    EXPECT_THROW(card_read_scalar(cm.m.diag, cm.cs(), "sec", "sec", v), RunStop);
    EXPECT_EQ(cm.out.str(), c.console);
  }
  // Units the conversion does not know, or of another kind, stop there.
  for (const char* line : {"HYDRO_TIMESTEP 60 furlongs", "HYDRO_TIMESTEP 60 m"}) {
    SCOPED_TRACE(line);
    CardModel cm(std::string(line) + "\n");
    real v = 0.0f;
    EXPECT_THROW(card_read_scalar(cm.m.diag, cm.cs(), "sec", "sec", v), RunStop);
    // Only the heading is looked for here; the whole text for an unknown unit is compared in the
    // next test.
    EXPECT_NE(cm.out.str().find("ERROR: Unit conversion error"), std::string::npos);
  }
}

TEST(CardScalar, NonFiniteAndOverflowingValuesStopNamingTheLine) {
  struct Case {
    std::string line;
    std::string detail;  // the line between the card line and its place
  };
  const std::string where = "  Card file: case.qlcards, line 1\n";
  // The last line passes as a number: 1e35 fits a single-precision value, but 1e35 * 86400 =
  // 8.64e39 is beyond the limit of about 3.4e38. The finite check therefore has to be made again
  // after conversion, and that message quotes the unit as well.
  const std::vector<Case> cases = {
      {"HYDRO_TIMESTEP Infinity", "  Card value is not a finite number: Infinity\n"},
      {"DURATION_RUN nan hrs", "  Card value is not a finite number: nan\n"},
      {"DURATION_RUN -inf", "  Card value is not a finite number: -inf\n"},
      // Finite as written, infinite once the unit factor is applied.
      {"HYDRO_TIMESTEP 1e35 days", "  Card value is too large in sec: 1e35 days\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(c.line + "\n");
    real v = 5.0f;
    EXPECT_THROW(card_read_scalar(cm.m.diag, cm.cs(), "sec", "sec", v), RunStop);
    // No unit is needed to get here: the -inf line has none and still stops for its value.
    EXPECT_EQ(cm.out.str(), "\nERROR: Invalid Card Specification:\n" + c.line + "\n" + c.detail + where +
                                "   Press any key to continue.\n");
  }
  // A unit the table does not know: the conversion's lines, then the card and its place.
  CardModel cm("HYDRO_TIMESTEP 60 furlongs ! note\n");
  real v = 0.0f;
  EXPECT_THROW(card_read_scalar(cm.m.diag, cm.cs(), "sec", "sec", v), RunStop);
  EXPECT_EQ(cm.out.str(), "\nERROR: Unit conversion error\n    Unknown \"from\" unit type: furlongs\n"
                          "  Card: HYDRO_TIMESTEP 60 furlongs ! note\n" + where + "   Press any key to continue.\n");
}

TEST(CardRangeCheck, MessagesNameTheRangeTheCardAndItsPlace) {
  struct Case {
    std::string line;
    double v;
    CardRange range;
    std::string why;
  };
  // The wording follows the end that was missed. A value at or below an open 0 must be positive,
  // one below a closed 0 must not be negative, and the other misses only name the range. The "read
  // as" part appears where the range has a unit, which shows that 2 days was compared as 172800
  // sec.
  const std::vector<Case> cases = {
      {"DRYING_DEPTH 0", 0.0, {0.0, 10.0, true, false, "m"},
       "The value must be positive; it must lie in (0, 10] m (read as 0 m)"},
      {"EDDY_VISCOSITY_BOTTOM -0.1", -0.1, {0.0, 100.0, false, false, ""},
       "The value must not be negative; it must lie in [0, 100]"},
      {"SOR_CONSTANT 2", 2.0, {0.0, 2.0, true, true, ""}, "The value must lie in (0, 2)"},
      {"HYDRO_TIMESTEP 2 days", 172800.0, {1e-6, 86400.0, false, false, "sec"},
       "The value must lie in [1e-06, 86400] sec (read as 172800 sec)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(c.line + "\n");
    const std::string card = card_name_of(c.line);
    EXPECT_THROW(card_check_range(cm.m.diag, cm.cs(), card, c.v, c.range), RunStop);
    // Cuts out the second word, the value as typed. For "HYDRO_TIMESTEP 2 days" the name has 14
    // characters, so the cut starts at 15 and the next blank at 16 leaves "2". On lines with no
    // further blank, find returns npos, the length becomes huge and substr stops at the end of the
    // line.
    const std::string value = c.line.substr(card.size() + 1, c.line.find(' ', card.size() + 1) - card.size() - 1);
    EXPECT_EQ(cm.out.str(), "\nERROR: Invalid value for card: " + card + "\n  " + c.why + "\n  Value: " + value +
                                "\n  Card file: case.qlcards, line 1\n   Press any key to continue.\n");
  }
  // The ends themselves, where closed.
  CardModel cm("X 1\n");
  // A value on a closed end must return normally and print nothing.
  card_check_range(cm.m.diag, cm.cs(), "X", 0.0, {0.0, 1.0, false, false, ""});
  card_check_range(cm.m.diag, cm.cs(), "X", 1.0, {0.0, 1.0, false, false, ""});
  EXPECT_EQ(cm.out.str(), "");
}

TEST(CardBoolean, OnOffWordsAnyCase) {
  struct Case {
    const char* line;
    bool before;
    bool after;
    int status;
    const char* warning;
  };
  // Warnings name only the card, not its file and line, because the run goes on after them.
  const std::string invalid =
      "\nWARNING: Invalid value for card:\nDEBUG_MODE\n  Value must be either ON or OFF\n\n";
  const std::string unreadable = "\nWARNING: Could not read QEL-Flow Control file card:\nDEBUG_MODE\n\n";
  // The beginning of the word decides, so ONWARDS turns the switch on and OFFSHORE turns it off,
  // while a lone O fits neither. Bad and missing values are run from both starting states, since
  // from one state alone an unchanged switch could not be told from one that was set.
  const std::vector<Case> cases = {
      {"DEBUG_MODE ON", false, true, kCardOk, ""},
      {"DEBUG_MODE on", false, true, kCardOk, ""},
      {"DEBUG_MODE 'On'", false, true, kCardOk, ""},
      {"DEBUG_MODE ONWARDS", false, true, kCardOk, ""},
      {"DEBUG_MODE OFF", true, false, kCardOk, ""},
      {"DEBUG_MODE off ! comment", true, false, kCardOk, ""},
      {"DEBUG_MODE OFFSHORE", true, false, kCardOk, ""},
      {"DEBUG_MODE YES", false, false, kCardInvalid, invalid.c_str()},
      {"DEBUG_MODE YES", true, true, kCardInvalid, invalid.c_str()},
      {"DEBUG_MODE O", true, true, kCardInvalid, invalid.c_str()},
      {"DEBUG_MODE", true, true, kCardMissing, unreadable.c_str()},
      {"DEBUG_MODE", false, false, kCardMissing, unreadable.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.before ? " (was on)" : " (was off)"));
    // The card after a bare DEBUG_MODE is not eaten as its value.
    CardModel cm(std::string(c.line) + "\nON\n");
    bool v = c.before;
    EXPECT_EQ(card_read_boolean(cm.m.diag, cm.cs(), v), c.status);
    EXPECT_EQ(v, c.after);
    EXPECT_EQ(cm.out.str(), c.warning);
    // The second line is itself a valid value, so a reader that went on to it would fail both here
    // and in the status above.
    std::string next;
    ASSERT_TRUE(cm.cs().next(next));
    EXPECT_EQ(next, "ON");
  }
}

class CardDataset : public ::testing::Test {
 protected:
  // The files are empty because only their names and places matter to the reader. One lies in the
  // working folder and the others beside the card file, so both steps of the search are reached.
  void SetUp() override {
    write_file("here.h5", "");
    write_file("cases/bay/beside.h5", "");
    write_file("cases/bay/depth.txt", "");
    write_file("cases/bay/upper.H5", "");
  }
  // As a member it exists before SetUp writes its files and lasts until the test body has
  // finished.
  ScopedTempDir tmp;
};

TEST_F(CardDataset, FileAndPathLookup) {
  struct Case {
    std::string line;
    std::string file;
    std::string path;
    std::string console;
  };
  // A path is expected only after a file ending in h5. If it is absent, BATHYMETRY_DATASET gives a
  // warning while INITIAL_STARTUP_FILE does not, so the card name matters too.
  const std::vector<Case> cases = {
      // A bare path lies in the default model-data file, which is not looked for.
      {"BATHYMETRY_DATASET Datasets", "cases/bay/bay_mp.h5", "Datasets", ""},
      {"BATHYMETRY_DATASET \"Datasets/Depth\"", "cases/bay/bay_mp.h5", "Datasets/Depth", ""},
      // The working folder first, then beside the card file.
      {"BATHYMETRY_DATASET here.h5 'Datasets/Depth'", "here.h5", "Datasets/Depth", ""},
      {"BATHYMETRY_DATASET beside.h5 'Data/D'", "cases/bay/beside.h5", "Data/D", ""},
      // Not a model-data file: only the file is taken.
      {"BATHYMETRY_DATASET depth.txt", "cases/bay/depth.txt", "old", ""},
      // "H5" is not "h5": no path is read.
      {"BATHYMETRY_DATASET upper.H5 'Data/D'", "cases/bay/upper.H5", "old", ""},
      {"BATHYMETRY_DATASET here.h5", "here.h5", "old",
       "\nWARNING: Path not specified for dataset card:\nBATHYMETRY_DATASET\n\n"},
      {"INITIAL_STARTUP_FILE here.h5", "here.h5", "old", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(c.line + "\n");
    // A marker and not a real name: where "old" is still there afterwards, the reader has left
    // that argument alone.
    std::string file = "old";
    std::string path = "old";
    card_read_dataset(cm.m.diag, cm.cs(), "cases/bay/bay_mp.h5", "cases/bay/", file, path);
    EXPECT_EQ(file, c.file);
    EXPECT_EQ(path, c.path);
    EXPECT_EQ(cm.out.str(), c.console);
  }
}

TEST_F(CardDataset, MissingFileOrValueStops) {
  {
    CardModel cm("BATHYMETRY_DATASET nowhere.h5 'D/D'\n");
    std::string file, path;
    EXPECT_THROW(card_read_dataset(cm.m.diag, cm.cs(), "x_mp.h5", "cases/bay/", file, path), RunStop);
    // The message names the last place tried, beside the card file, and not the name as typed on
    // the card.
    EXPECT_EQ(cm.out.str(),
              "\nERROR: Could not find file:\ncases/bay/nowhere.h5\n  Card file: case.qlcards, line 1\n"
              "   Press any key to continue.\n");
  }
  {
    CardModel cm("BATHYMETRY_DATASET\n");
    std::string file, path;
    EXPECT_THROW(card_read_dataset(cm.m.diag, cm.cs(), "x_mp.h5", "", file, path), RunStop);
    EXPECT_EQ(cm.out.str(),
              "\nERROR: Could not read dataset card:\nBATHYMETRY_DATASET\n  Card file: case.qlcards, line 1\n"
              "   Press any key to continue.\n");
  }
}

TEST(CardDate, DateAndTimeWhereverTheyStand) {
  struct Case {
    const char* line;
    CardDate expected;
  };
  // The second line mixes its separators, "-" with "/" and ":" with ".", and has words after the
  // time; the numbers are still found. In the third line a stray word comes before the date and
  // the hour has one digit, giving 3.
  const std::vector<Case> cases = {
      {"STARTING_DATE_TIME 2014-10-31 12:05:03", {2014, 10, 31, 12, 5, 3}},
      {"STARTING_DATE_TIME   1999-12/01  00:00.59 UTC and more", {1999, 12, 1, 0, 0, 59}},
      {"REFERENCE_TIME x 2014-01-02 3:04:05", {2014, 1, 2, 3, 4, 5}},
      // A "-" and ":" inside the card name do not throw the columns off.
      {"FLOW-TO-DATE:X 2014-10-31 12:05:03", {2014, 10, 31, 12, 5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(std::string(c.line) + "\n");
    const CardDate d = card_read_date(cm.m.diag, cm.cs());
    EXPECT_EQ(d.year, c.expected.year);
    EXPECT_EQ(d.month, c.expected.month);
    EXPECT_EQ(d.day, c.expected.day);
    EXPECT_EQ(d.hour, c.expected.hour);
    EXPECT_EQ(d.minute, c.expected.minute);
    EXPECT_EQ(d.second, c.expected.second);
  }
}

TEST(CardDate, AbsentDateOrTimeStops) {
  // Both parts are needed, so a date without a time stops just as a time without a date does. "D
  // -1 :2" has a dash and a colon but too little around them, and AB stands where the month should
  // be a number.
  for (const char* line : {"STARTING_DATE_TIME", "STARTING_DATE_TIME -", "D -1 :2",
                           "STARTING_DATE_TIME 2014-10-31", "STARTING_DATE_TIME 12:00:00",
                           "STARTING_DATE_TIME 2014-AB-31 12:00:00"}) {
    SCOPED_TRACE(line);
    CardModel cm(std::string(line) + "\n");
    EXPECT_THROW(card_read_date(cm.m.diag, cm.cs()), RunStop);
    // rfind with position 0 can match only at the very start, so this checks how the text begins
    // and leaves the lines after the card open.
    EXPECT_EQ(cm.out.str().rfind("\nERROR: Could not read date:\n" + std::string(line) + "\n", 0), 0u);
  }
}

TEST(CellStringId, NumberAtTheEndOfTheReference) {
  // The number must close the text, in the form #n or (n), and blanks around it do not matter.
  // With both forms present the last one counts: a(4)#5 gives 5 and a#5(4) gives 4. An empty,
  // unclosed or earlier number, as in s#, name(3 and a#2/b, falls back to 1.
  const std::vector<std::pair<std::string, int>> cases = {
      {"", 1},           {"   ", 1},          {"Boundary#7", 7},   {"#7", 7},
      {"BC/Strings(12)", 12}, {"name(3", 1},   {"name()", 1},       {"a#2/b", 1},
      {"plain", 1},      {"a(4)#5", 5},       {"a#5(4)", 4},       {"s#", 1},
      {"s ( 9 ) ", 9},
  };
  for (const auto& [text, id] : cases) {
    SCOPED_TRACE("'" + text + "'");
    ConsoleModel cm;
    EXPECT_EQ(bnd_cellstring_id(cm.m.diag, text), id);
  }
  // Something does stand in the number's place here, but it is not an integer, so the run stops
  // instead of falling back to 1.
  for (const char* bad : {"s#x", "s(1.5)"}) {
    SCOPED_TRACE(bad);
    ConsoleModel cm;
    EXPECT_THROW(bnd_cellstring_id(cm.m.diag, bad), RunStop);
  }
}

class CardBid : public ::testing::Test {
 protected:
  // The upper-case name checks that this reader accepts H5 as well as h5. notes.txt has to exist
  // so that its type, and not a missing file, is what stops the run.
  void SetUp() override {
    for (const char* f : {"here.bid", "cases/bay/strings.h5", "cases/bay/mesh.2dm",
                          "cases/bay/UPPER.H5", "cases/bay/notes.txt"})
      write_file(f, "");
  }
  ScopedTempDir tmp;
};

TEST_F(CardBid, FileTypeDecidesTheId) {
  struct Case {
    const char* line;
    std::string file;
    int id;
  };
  // For bid and 2dm files the ID is the second value on the card. For h5 files it is taken from
  // the end of the path, so Strings(12) gives 12, and with no path it is 1.
  const std::vector<Case> cases = {
      {"BOUNDARY_CELLSTRING here.bid 4", "here.bid", 4},
      {"BOUNDARY_CELLSTRING mesh.2dm 2", "cases/bay/mesh.2dm", 2},
      {"BOUNDARY_CELLSTRING strings.h5 'Boundary Conditions/Boundary_#3'", "cases/bay/strings.h5", 3},
      {"BOUNDARY_CELLSTRING strings.h5 'Grid/Strings(12)'", "cases/bay/strings.h5", 12},
      {"BOUNDARY_CELLSTRING strings.h5", "cases/bay/strings.h5", 1},
      {"BOUNDARY_CELLSTRING UPPER.H5 'a#6'", "cases/bay/UPPER.H5", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(std::string(c.line) + "\n");
    const BidCard bc = card_read_bid_file(cm.m.diag, cm.cs(), "cases/bay/");
    EXPECT_EQ(bc.file, c.file);
    EXPECT_EQ(bc.id, c.id);
    EXPECT_EQ(cm.out.str(), "");
  }
}

TEST_F(CardBid, FailuresStop) {
  struct Case {
    const char* line;
    std::string first_lines;
  };
  // An h5 file may come without an ID, but a 2dm file may not: leaving it out stops with the same
  // message as a word, only with nothing after the colon.
  const std::vector<Case> cases = {
      // A name with a folder is not looked for beside the card file.
      {"BOUNDARY_CELLSTRING 'other/mesh.2dm' 1", "\nERROR: Could not find Boundary ID file:\nother/mesh.2dm\n"},
      {"BOUNDARY_CELLSTRING none.bid 1", "\nERROR: Could not find Boundary ID file:\ncases/bay/none.bid\n"},
      {"BOUNDARY_CELLSTRING notes.txt 1",
       "\nERROR: Unsupported Boundary ID File type:\ncases/bay/notes.txt\n  File must be *.h5, *.2dm, or *.bid\n"},
      {"BOUNDARY_CELLSTRING mesh.2dm two",
       "\nERROR: Invalid Card Specification:\nBOUNDARY_CELLSTRING mesh.2dm two\n"
       "  Boundary string ID is not an integer: two\n"},
      {"BOUNDARY_CELLSTRING mesh.2dm",
       "\nERROR: Invalid Card Specification:\nBOUNDARY_CELLSTRING mesh.2dm\n"
       "  Boundary string ID is not an integer:\n"},
      {"BOUNDARY_CELLSTRING", "\nERROR: Invalid Card Specification:\nBOUNDARY_CELLSTRING\n  Missing Boundary ID file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CardModel cm(std::string(c.line) + "\n");
    EXPECT_THROW(card_read_bid_file(cm.m.diag, cm.cs(), "cases/bay/"), RunStop);
    // Only the opening lines are fixed here. The full text is added to the failure message, since
    // a false comparison alone would not show what was printed.
    EXPECT_EQ(cm.out.str().rfind(c.first_lines, 0), 0u) << cm.out.str();
  }
}

}  // namespace
}  // namespace qel
