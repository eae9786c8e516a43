// Card stream: one-line backspace and re-read.
#include <gtest/gtest.h>

#include "run/cardstream.h"

using qel::CardStream;

TEST(CardStream, BackspaceRereadsTheCardLine) {
  CardStream cs;
  cs.open_text("A 1\r\nB 2\nC 3\n", "t.qlcards");
  std::string line;
  ASSERT_TRUE(cs.next(line));
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "B 2");
  EXPECT_EQ(cs.line_number(), 2);
  // Stepping back covers one line, the one just read: the next read gives B 2 again, not A 1, and
  // the read after it goes on to C 3.
  cs.backspace();
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "B 2");
  EXPECT_EQ(cs.current(), "B 2");
  ASSERT_TRUE(cs.next(line));
  EXPECT_EQ(line, "C 3");
  // The end is asked for after a read has failed.
  EXPECT_FALSE(cs.next(line));
  EXPECT_TRUE(cs.at_end());
}

TEST(CardStream, MissingFileDoesNotOpen) {
  CardStream cs;
  EXPECT_FALSE(cs.open("/nonexistent/none.qlcards"));
  EXPECT_FALSE(cs.is_open());
}
