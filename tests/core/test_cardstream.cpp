// Card stream: one-line backspace and re-read.
#include <gtest/gtest.h>

#include "core/cardstream.h"
#include "test_console.h"
#include "test_files.h"

using qel::CardStream;

// Reads card lines from text held in memory and from files, checking what next returns, that
// backspace gives the same line once more before reading goes on, and that the end is reported
// after the last line. The final newline adds no empty line.
TEST(CardStream, BackspaceRereadsTheCardLine) {
  CardStream cs;
  cs.open_text("A 1\r\nB 2\nC 3\n", "t.qlcards");
  std::string line;
  ASSERT_TRUE(cs.next(line));
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "B 2");
  EXPECT_EQ(cs.line_number(), 2);
  cs.backspace();
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "B 2");
  EXPECT_EQ(cs.current(), "B 2");
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "C 3");
  EXPECT_FALSE(cs.next(line));
  EXPECT_TRUE(cs.at_end());
}

TEST(CardStream, MissingFileDoesNotOpen) {
  CardStream cs;
  EXPECT_FALSE(cs.open("/nonexistent/none.qlcards"));
  EXPECT_FALSE(cs.is_open());
}

TEST(CardStream, WindowsFilesReadLikeOthers) {
  // A byte-order mark at the start and CR LF line ends leave the card lines as typed.
  qel::testing::ScopedTempDir tmp;
  // The last hex escape ends at the Q because Q is not a hex digit; a letter from A to F there
  // would be taken into the escape.
  qel::testing::write_file("bom.qlcards", "\xEF\xBB\xBFQEL_VERSION 4.10\r\nGRID_FILE a.cart\r\n\r\n");
  CardStream cs;
  ASSERT_TRUE(cs.open("bom.qlcards"));
  std::string line;
  for (const char* expected : {"QEL_VERSION 4.10", "GRID_FILE a.cart", ""}) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(cs.next(line));
    EXPECT_EQ(line, expected);
  }
  // The third CR LF closes an empty line, which counts as a card line, but nothing follows it.
  EXPECT_FALSE(cs.next(line));
}
