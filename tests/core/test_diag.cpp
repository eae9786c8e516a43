// Message writers, the diagnostics file and the diagnostics module's cards and summary.
#include <gtest/gtest.h>

#include <vector>

#include "core/cardvalues.h"
#include "core/diag.h"
#include "test_console.h"
#include "test_files.h"

namespace qel {
namespace {

using ConsoleModel = testsupport::CoreConsole;
using testing::read_file;
using testing::ScopedTempDir;

// Every writer puts the same block on the console and then into the file.
TEST(DiagWriters, BlocksOnConsoleAndFileAreIdentical) {
  // The lambdas below capture nothing, so they convert to this plain function pointer, and the
  // record to write through comes in as the argument.
  struct Case {
    const char* name;
    void (*write)(DiagRecord&);
    std::string expected;
  };
  // The expected texts fix the layout. A message is its lines alone, while a warning has a blank
  // line before and after it and its first text shares a line with "WARNING: ". Trailing blanks go
  // and leading ones stay, so "  a   " gives "  a" and five blanks give an empty line. Of nine
  // lines given, the ninth is dropped without notice.
  const std::vector<Case> cases = {
      {"one-line warning",
       [](DiagRecord& d) { diag_print_warning(d, {"Invalid value for card: "}); },
       "\nWARNING: Invalid value for card:\n\n"},
      {"three-line warning",
       [](DiagRecord& d) {
         diag_print_warning(d, {"Invalid value for card: ", "DEBUG_MODE", "  Value must be either ON or OFF"});
       },
       "\nWARNING: Invalid value for card:\nDEBUG_MODE\n  Value must be either ON or OFF\n\n"},
      {"trailing blanks removed, leading kept, blank text empty",
       [](DiagRecord& d) { diag_print_message(d, {"  a   ", "     ", "b"}); }, "  a\n\nb\n"},
      {"message takes at most eight lines",
       [](DiagRecord& d) { diag_print_message(d, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}); },
       "1\n2\n3\n4\n5\n6\n7\n8\n"},
      {"warning takes at most eight lines",
       [](DiagRecord& d) { diag_print_warning(d, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}); },
       "\nWARNING: 1\n2\n3\n4\n5\n6\n7\n8\n\n"},
      {"lines gathered at run time",
       [](DiagRecord& d) { diag_print_message(d, std::vector<std::string>{"x ", "y"}); }, "x\ny\n"},
      {"summary block", [](DiagRecord& d) { diag_write_block(d, {"", "Label:   ", " v"}); },
       "\nLabel:\n v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writers append, so a block left over from the previous case would break the comparison
    // with the file.
    ScopedTempDir tmp;
    ConsoleModel cm;
    cm.m.diag.diag_file = "QEL_DIAG.txt";
    c.write(cm.m.diag);
    EXPECT_EQ(cm.out.str(), c.expected);
    EXPECT_EQ(read_file("QEL_DIAG.txt"), c.expected);
    // Unless held_open is set, a writer closes the file again after its block.
    EXPECT_FALSE(cm.m.diag.file.is_open());
  }
}

TEST(DiagWriters, AppendsToAnExistingFileAndCreatesAMissingOne) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  cm.m.diag.diag_file = "sub_QEL_DIAG.txt";
  // The earlier line must survive: a writer that truncated on opening would lose "banner".
  testing::write_file("sub_QEL_DIAG.txt", "banner\n");
  diag_print_message(cm.m.diag, {"one"});
  diag_print_message(cm.m.diag, {"two"});
  EXPECT_EQ(read_file("sub_QEL_DIAG.txt"), "banner\none\ntwo\n");
  // A new name is enough to change files, because the file was closed after the previous message
  // and the next writer opens whatever diag_file names.
  cm.m.diag.diag_file = "new.txt";
  diag_print_message(cm.m.diag, {"three"});
  EXPECT_EQ(read_file("new.txt"), "three\n");
}

TEST(DiagWriters, NoFileNamedWritesTheConsoleOnly) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  diag_print_message(cm.m.diag, {"console only"});
  EXPECT_EQ(cm.out.str(), "console only\n");
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST(DiagError, NineLinesThenPauseThenRunStopWithNonZeroStatus) {
  ScopedTempDir tmp;
  // Two input lines are supplied, one for the pause to consume and one to show that nothing
  // further was read.
  ConsoleModel cm("typed\nnext line\n");
  cm.m.diag.diag_file = "QEL_DIAG.txt";
  // Starting from zero makes the check below fail also when no RunStop is thrown.
  int status = 0;
  try {
    // An error takes nine lines, one more than a message or warning, so "10" is dropped.
    diag_print_error(cm.m.diag, {"first ", "2", "3", "4", "5", "6", "7", "8", "9", "10"});
  } catch (const RunStop& s) {
    status = s.status;
  }
  EXPECT_NE(status, 0);
  const std::string block = "\nERROR: first\n2\n3\n4\n5\n6\n7\n8\n9\n";
  // The prompt follows the block on the console but stays out of the file.
  EXPECT_EQ(cm.out.str(), block + "   Press any key to continue.\n");
  EXPECT_EQ(read_file("QEL_DIAG.txt"), block);
  // Exactly one line was waited for.
  std::string rest;
  std::getline(cm.in, rest);
  EXPECT_EQ(rest, "next line");
}

TEST(DiagError, EndOfInputOrClosedInputCountsAsTheKey) {
  struct Case {
    const char* name;
    // Puts the input stream into the state under test before the error writer waits on it.
    void (*spoil)(std::istringstream&);
  };
  const Case cases[] = {
      {"empty input", [](std::istringstream&) {}},
      {"input already at its end",
       [](std::istringstream& in) {
         // Reading from the empty stream sets its end and fail flags, so the pause starts on a
         // stream that has already failed.
         std::string s;
         std::getline(in, s);
       }},
      {"closed input", [](std::istringstream& in) { in.setstate(std::ios::badbit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleModel cm;
    c.spoil(cm.in);
    EXPECT_THROW(diag_print_error(cm.m.diag, {"stop"}), RunStop);
    EXPECT_EQ(cm.out.str(), "\nERROR: stop\n   Press any key to continue.\n");
  }
  ConsoleModel no_console;
  // With no input stream at all, the error writer must still reach the throw instead of reading
  // through the null pointer.
  no_console.m.diag.con.in = nullptr;
  EXPECT_THROW(diag_print_error(no_console.m.diag, {"stop"}), RunStop);
}

// While the wave model runs alone the file is held open: messages and warnings leave it
// open, the error writer closes it.
TEST(DiagWriters, HeldOpenFileStaysOpenUntilAnError) {
  ScopedTempDir tmp;
  ConsoleModel cm;
  DiagRecord& d = cm.m.diag;
  d.diag_file = "QEL_DIAG.txt";
  // The file is opened first and then marked as held; the mark is what keeps the writers from
  // closing it after each block.
  ASSERT_TRUE(diag_file_acquire(d));
  d.held_open = true;
  diag_print_message(d, {"m"});
  diag_print_warning(d, {"w"});
  EXPECT_TRUE(d.file.is_open());
  EXPECT_THROW(diag_print_error(d, {"e"}), RunStop);
  EXPECT_FALSE(d.file.is_open());
  EXPECT_FALSE(d.held_open);
  // Of the three newlines after "w", the first ends its line, the second is the warning's closing
  // blank line and the third is the error's opening one.
  EXPECT_EQ(read_file("QEL_DIAG.txt"), "m\n\nWARNING: w\n\n\nERROR: e\n");
}

// Members are destroyed in reverse order, so cm goes before tmp. The model is shared by all offer
// calls of one test, so settings carry over from one call to the next.
class DiagCards : public ::testing::Test {
 protected:
  // Offers every card line of `text` to diag_cards, as the card loop does.
  std::vector<bool> offer(const std::string& text) {
    // Holds one flag per card in input order, true where diag_cards recognised the name.
    std::vector<bool> taken;
    CardStream& cs = cm.m.run.card_unit;
    cs.open_text(text, "case.qlcards");
    std::string line;
    while (cs.next(line)) taken.push_back(diag_cards(cm.m.diag, cs, card_name_of(line)));
    return taken;
  }
  ScopedTempDir tmp;
  ConsoleModel cm;
};

TEST_F(DiagCards, DebugModeLastCardWinsAndBadWordsChangeNothing) {
  diag_default(cm.m.diag);
  // The values are accepted in either case, and the later "off" overrides the earlier ON although
  // the two card names differ.
  EXPECT_EQ(offer("DEBUG_MODE ON\nDIAGNOSTIC_MODE off\n"), (std::vector<bool>{true, true}));
  EXPECT_FALSE(cm.m.diag.debug_mode);
  offer("DIAGNOSTIC_MODE on\n");
  EXPECT_TRUE(cm.m.diag.debug_mode);
  offer("DEBUG_MODE YES\n");
  EXPECT_TRUE(cm.m.diag.debug_mode);
  // A single warning is expected, for YES; the valid cards print nothing.
  EXPECT_EQ(cm.out.str(),
            "\nWARNING: Invalid value for card:\nDEBUG_MODE\n  Value must be either ON or OFF\n\n");
}

TEST_F(DiagCards, OtherCardsAreNotTaken) {
  // Names must match whole and in upper case. DIAGNOSTIC_LEVEL is taken, yet it neither prints nor
  // turns debug mode on.
  EXPECT_EQ(offer("HYDRO_TIMESTEP 60\nDEBUG_MODES ON\ndebug_mode ON\nDIAGNOSTIC_LEVEL 3\n"),
            (std::vector<bool>{false, false, false, true}));
  EXPECT_FALSE(cm.m.diag.debug_mode);
  EXPECT_EQ(cm.out.str(), "");
}

TEST_F(DiagCards, DiagnosticFileSwitchesFilesForLaterLines) {
  cm.m.diag.diag_file = "QEL_DIAG.txt";
  diag_print_message(cm.m.diag, {"before"});
  // The quotes keep the blank inside the file name.
  offer("DIAGNOSTIC_FILE 'my diag.txt'\n");
  EXPECT_EQ(cm.m.diag.diag_file, "my diag.txt");
  diag_print_message(cm.m.diag, {"after"});
  EXPECT_EQ(read_file("QEL_DIAG.txt"), "before\n");
  EXPECT_EQ(read_file("my diag.txt"), "after\n");
  // A line without a name keeps the file in use.
  offer("DIAGNOSTIC_FILE\n");
  EXPECT_EQ(cm.m.diag.diag_file, "my diag.txt");
  // So does a file that cannot be written, with a warning in the file still in use.
  cm.out.str("");
  // The folder does not exist, so opening fails and the previous name must stay in force.
  offer("DIAGNOSTIC_FILE no_such_folder/diag.txt\n");
  EXPECT_EQ(cm.m.diag.diag_file, "my diag.txt");
  const std::string warning =
      "\nWARNING: Could not open diagnostics file:\nno_such_folder/diag.txt\n"
      "  Messages go on to my diag.txt\n\n";
  EXPECT_EQ(cm.out.str(), warning);
  EXPECT_EQ(read_file("my diag.txt"), "after\n" + warning);
}

TEST_F(DiagCards, SummaryLineOnlyInDebugMode) {
  cm.m.diag.diag_file = "QEL_DIAG.txt";
  diag_print(cm.m.diag);
  EXPECT_EQ(cm.out.str(), "");
  cm.m.diag.debug_mode = true;
  diag_print(cm.m.diag);
  EXPECT_EQ(cm.out.str(), "\nDebug Mode:                     ON\n");
  EXPECT_EQ(read_file("QEL_DIAG.txt"), "\nDebug Mode:                     ON\n");
  // The label's 11 characters and 21 blanks put the value in column 33, so "ON" ends at column 34.
  EXPECT_EQ(std::string("Debug Mode:                     ON").size(), 34u);
}

TEST(DiagDefault, ClearsDebugModeAndScratchLinesButKeepsTheFile) {
  DiagRecord d;
  d.debug_mode = true;
  // Any slot would do, since the loop below checks the whole array.
  d.msg_lines[3] = "old";
  d.diag_file = "keep.txt";
  diag_default(d);
  EXPECT_FALSE(d.debug_mode);
  for (const auto& l : d.msg_lines) EXPECT_TRUE(l.empty());
  EXPECT_EQ(d.diag_file, "keep.txt");
}

}  // namespace
}  // namespace qel
