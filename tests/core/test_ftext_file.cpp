// Whole-file text layer: free-layout reads over several lines, backspace and rewind, and
// record layouts with continuation lines.
#include <gtest/gtest.h>

#include <fstream>

#include "core/ftext_file.h"
#include "test_temp_dir.h"

namespace qel::ftext {
namespace {

// These tests turn value lists into lines with format_record, then read a scratch file back
// through FreeRecord. A FreeRecord takes its values from the TextInFile it is built on, so the
// records share one position in the file. That position carries over from block to block, and the
// checks depend on their order.
TEST(FtextFormat, RecordLayouts) {
  struct Case {
    const char* layout;
    std::vector<FormatValue> values;
    std::vector<std::string> want;
  };
  auto reals = [](int n, double v) { return std::vector<FormatValue>(static_cast<std::size_t>(n), FormatValue(v)); };
  std::string l16, l8;
  for (int k = 0; k < 16; ++k) l16 += "  0.250";
  for (int k = 0; k < 8; ++k) l8 += "  0.250";
  // Each layout is used up from left to right and starts over while values remain. With (16F7.3),
  // 40 values give lines of 16, 16 and 8. With (2(I2),'|') the third value opens a second line,
  // which ends before the '|' because no value is left.
  const Case cases[] = {
      {"(16F7.3)", reals(40, 0.25), {l16, l16, l8}},  // a record goes on in new lines
      {"(F7.3)", {FormatValue(1234.5)}, {"*******"}},  // too wide: asterisks
      {"(5(E15.7))", {FormatValue(0.1)}, {"  0.1000000E+00"}},
      {"(I8)", {FormatValue(7LL)}, {"       7"}},
      {"(I7,I6)", {FormatValue(2024123LL), FormatValue(100023LL)}, {"2024123100023"}},
      {"(I8,I5)", {FormatValue(20241231LL), FormatValue(12330LL)}, {"2024123112330"}},
      {"(1X,I8)", {FormatValue(7LL)}, {"        7"}},
      {"('Wave Input Index =',I8)", {FormatValue(1LL)}, {"Wave Input Index =       1"}},
      {"(3(I3,5X),I3,3X,I5,5X,5(I3,5X))",
       {FormatValue(1LL), FormatValue(0LL), FormatValue(1LL), FormatValue(1LL), FormatValue(-3LL), FormatValue(0LL),
        FormatValue(0LL), FormatValue(0LL), FormatValue(0LL), FormatValue(0LL)},
       {"  1       0       1       1      -3       0       0       0       0       0     "}},
      {"(2(I2),'|')", {FormatValue(1LL), FormatValue(2LL), FormatValue(3LL)}, {" 1 2|", " 3"}},  // revert to the group
      {"(1P,E12.4)", {FormatValue(0.00123)}, {"  1.2300E-03"}},
      {"(16I5)", {}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    EXPECT_EQ(format_record(c.layout, c.values), c.want);
  }
}

TEST(FtextFile, FreeReadsSpanLinesAndDropTheRestOfTheirLastLine) {
  testsupport::TestTempDir dir;
  const std::string name = (dir.path() / "data.txt").string();
  // The unnamed stream is destroyed at the end of this statement, so the text is on disk before
  // open reads it.
  std::ofstream(name) << "1 2\n\n3, 4 5 extra\n6\nx\n";
  TextInFile f;
  ASSERT_TRUE(f.open(name));
  int a[4] = {};
  {
    FreeRecord r(f);
    for (int& v : a) EXPECT_EQ(r.read(v), kReadOk);
  }
  EXPECT_EQ(a[3], 4);
  EXPECT_EQ(f.line(), 3);
  int b = 0;
  {
    FreeRecord r(f);  // "5 extra" were dropped with line 3
    EXPECT_EQ(r.read(b), kReadOk);
    EXPECT_EQ(b, 6);
  }
  {
    FreeRecord r(f);
    EXPECT_EQ(r.read(b), kReadError);
    EXPECT_EQ(r.bad_text(), "x");
    EXPECT_EQ(r.line(), 5);
  }
  {
    FreeRecord r(f);
    EXPECT_EQ(r.read(b), kReadMissing);
  }
  f.backspace();
  std::string line;
  // One backspace after the read that met the end of the file makes the last line, x, readable
  // again.
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "x");
  f.rewind();
  ASSERT_TRUE(f.read_line(line));
  EXPECT_EQ(line, "1 2");
  EXPECT_FALSE(TextInFile().open((dir.path() / "none.txt").string()));
}

}  // namespace
}  // namespace qel::ftext
