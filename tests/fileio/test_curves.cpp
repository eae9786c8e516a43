// XYS curve files and TSD time-series files: the worked examples, layouts over lines,
// counted rows, the header date, the writers' layout byte for byte, round trips, and every
// stop with its message on the console and in the diagnostics file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/timeutil.h"
#include "fileio/curves.h"
#include "fileio_test_util.h"

namespace qel {
namespace {

using fileiotest::FileCase;

// Feeds small text files to the XYS and TSD readers and compares the parsed arrays, or the exact
// stop message, with a table of expectations. Each case gets its own FileCase, so files and
// diagnostics do not mix between cases. The stop tests check two outputs at once: the console
// text, which ends in a key prompt, and the diagnostics file, which holds the same block without
// it. The writer tests create a file with its header, append records, and read the result back
// through the same reader.
std::vector<real> values_of(const Array1<real>& a) { return {a.begin(), a.end()}; }

// ---- XYS

TEST(XysRead, WorkedExample) {
  FileCase c;
  const std::string f = c.write("inflow.xys", "XYS 3 4 Inflow\n0.0 10.0\n1.0 12.5\n2.0 15.0 3.0 14.0\n");
  Array1<real> x, y;
  // The return value is the number of points, not of values: eight numbers spread over three lines
  // give 4.
  EXPECT_EQ(read_xys_file(c.m.diag, f, x, y), 4);
  EXPECT_EQ(values_of(x), (std::vector<real>{0.0f, 1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(values_of(y), (std::vector<real>{10.0f, 12.5f, 15.0f, 14.0f}));
}

TEST(XysRead, LayoutsAndForms) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<real> x, y;
  };
  // Values form one stream in which line breaks do not count: with five to a line, the third point
  // takes x = 4 from the first line and y = 5 from the second. Text after the last needed value is
  // tolerated here, whereas the stop table refuses further numbers. A count of 0 still needs a
  // line after the header, even an empty one.
  const std::vector<Case> cases = {
      {"five values to a line", "XYS 1 3\n0 1 2 3 4\n5\n", {0, 2, 4}, {1, 3, 5}},
      {"all on one line", "XYS 1 3 name\n0 1 2 3 4 5\n", {0, 2, 4}, {1, 3, 5}},
      {"exponent and integer forms, commas", "XYS 1 2\n1.5E+02, 7\n-2.5e-1 3\n", {150, -0.25f}, {7, 3}},
      {"any header word, the header over two lines", "CURVE\n 7 2\n0 1\n2 3\n", {0, 2}, {1, 3}},
      {"what follows the last value is ignored", "XYS 1 1\n0 1 junk\nmore junk\n", {0}, {1}},
      {"count 0 with a further (empty) line", "XYS 1 0\n\n", {}, {}},
      {"negative count", "XYS 1 -3\nanything\n", {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    const std::string f = c.write("c.xys", k.text);
    Array1<real> x, y;
    const int n = read_xys_file(c.m.diag, f, x, y);
    EXPECT_EQ(x.size(), static_cast<int>(k.x.size()));
    // A negative count yields no points, and the returned number may itself be negative, so it is
    // clamped to 0 before comparing with the array size.
    EXPECT_EQ(n >= 0 ? n : 0, static_cast<int>(k.x.size()));
    EXPECT_EQ(values_of(x), k.x);
    EXPECT_EQ(values_of(y), k.y);
  }
}

TEST(XysRead, Stops) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    std::vector<std::string> lines;  // after "ERROR: "; "@" stands for the file name
  };
  const std::vector<Case> cases = {
      {"missing file", nullptr, {"ERROR:  Could not find file: @"}},
      {"header of two items", "XYS 1\n", {"ERROR: Problem reading header of XYS file:", "@", "  at line 1"}},
      {"count not an integer", "XYS 1 2.5\n0 1\n",
       {"ERROR: Problem reading header of XYS file:", "@", "  at line 1"}},
      {"empty file", "", {"ERROR: Problem reading header of XYS file:", "@"}},
      {"count larger than the values", "XYS 1 3\n0 1\n2 3\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 3", "  The points hold 4 values; the count 3 gives 6"}},
      {"an x that is not finite", "XYS 1 2\n0 1\nnan 3\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 3", "  Not a finite x value: nan"}},
      {"the file ends inside a point", "XYS 1 3\n0 1\n2 3\n4\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 4", "  The points hold 5 values; the count 3 gives 6"}},
      {"a value that is no number", "XYS 1 2\n0 1\n2 x\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 3"}},
      {"count 0 and nothing after the header line", "XYS 1 0\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 2"}},
      // A point or value the model would be driven by, or lose, without a word.
      {"points beyond the count", "XYS 1 2\n0 1\n2 3\n4 5\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 4", "  Values beyond the header's count of 2 points"}},
      {"points after a count of 0", "XYS 1 0\n0 1\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 2", "  Values beyond the header's count of 0 points"}},
      {"a y that is not a number", "XYS 1 2\n0 1\n2 nan\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 3", "  Not a finite y value: nan"}},
      {"an infinite y", "XYS 1 2\n0 -inf\n2 1\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 2", "  Not a finite y value: -inf"}},
      {"an empty item for a y", "XYS 1 2\n0,,\n2 1\n",
       {"ERROR: Problem reading data in XYS file:", "@", "  at line 2", "  Not a finite y value: an empty item"}},
      {"an empty item in the header", "XYS ,, 2\n0 1\n2 1\n",
       {"ERROR: Problem reading header of XYS file:", "@", "  at line 1",
        "  An empty item where the header's curve number or count should stand"}},
      {"no header line", "0 10\n1 12\n2 15\n3 14\n",
       {"ERROR: Problem reading header of XYS file:", "@", "  at line 1",
        "  The header's word is a number: 0 (no header line?)"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    // With no text only a path is formed and nothing is created, which gives the missing-file
    // case.
    const std::string f = k.text ? c.write("c.xys", k.text) : c.path("none.xys");
    Array1<real> x, y;
    const std::string text = c.stop_text([&] { read_xys_file(c.m.diag, f, x, y); });
    const std::string want = fileiotest::error_block(k.lines, f);
    // The prompt goes to the console only. Comparing whole strings also catches any extra or
    // repeated message in either place.
    EXPECT_EQ(text, want + fileiotest::kPressKey);
    EXPECT_EQ(c.diag_text(), want);
  }
}

// ---- TSD

const double kDay2010 = julian_day_fraction(2010, 3, 15, 0, 0, 0);

TEST(TsdRead, WorkedExample) {
  FileCase c;
  const std::string f = c.write("wse.tsd",
                                "TIME_SERIES\n"
                                "\"Boundary WSE\"  \"Unassigned\"       3       0  \"03/15/2010 00:00:00\"\n"
                                "        0.000     0.1000     0.1200\n"
                                "     1800.000     0.1500     0.1700\n");
  const TsdTable t = read_tsd_file(c.m.diag, f);
  EXPECT_EQ(t.name, "Boundary WSE");
  EXPECT_EQ(t.word, "Unassigned");
  // The header's 3 counts the time column as well, which leaves two values per row.
  EXPECT_EQ(t.nvals, 2);
  // The header gives 0 rows, so this number comes from counting the lines after the header.
  EXPECT_EQ(t.nrows, 2);
  EXPECT_DOUBLE_EQ(t.reftime, kDay2010);
  EXPECT_EQ(values_of(t.times), (std::vector<real>{0.0f, 1800.0f}));
  EXPECT_FLOAT_EQ(t.values(1, 1), 0.10f);
  EXPECT_FLOAT_EQ(t.values(1, 2), 0.12f);
  EXPECT_FLOAT_EQ(t.values(2, 1), 0.15f);
  EXPECT_FLOAT_EQ(t.values(2, 2), 0.17f);
}

TEST(TsdRead, Layouts) {
  struct Case {
    const char* what;
    const char* text;
    const char* name;
    int nvals;
    std::vector<real> times;
    std::vector<real> col1;  // values of column 1
    double reftime;
  };
  // Built as 2 January. Reading 01/02/2015 with the day first would give 1 February and fail the
  // comparison.
  const double d2015 = julian_day_fraction(2015, 1, 2, 6, 30, 0);
  const double d2015_0 = julian_day_fraction(2015, 1, 2, 0, 0, 0);
  // The column count includes time, so 2 means one value per row. A row count of 0 or -1 asks the
  // reader to count rows itself. The series line is optional and matched in capitals; in lower
  // case the word becomes the series name and the next item the second text. A row may run on to
  // the next line, but what remains of its last line is dropped: after "0 1" and "2 ! rest of row
  // 1" the second row starts at 10.
  const std::vector<Case> cases = {
      {"series line, given rows", "TIME_SERIES\n\"a\" \"b\" 2 2 \"03/15/2010 00:00:00\"\n0 1\n60 2\n", "a", 1,
       {0, 60}, {1, 2}, kDay2010},
      {"no series line, given rows", "\"a\" \"b\" 2 2 \"03/15/2010 00:00:00\"\n0 1\n60 2\n", "a", 1, {0, 60},
       {1, 2}, kDay2010},
      {"series line, counted rows", "TIME_SERIES\n\"a\" \"b\" 2 0 \"03/15/2010 00:00:00\"\n0 1\n60 2\n", "a", 1,
       {0, 60}, {1, 2}, kDay2010},
      {"no series line, rows counted from -1", "a b 2 -1 '03/15/2010 00:00:00'\n0 1\n60 2\n", "a", 1, {0, 60},
       {1, 2}, kDay2010},
      {"TIME_SERIES_2 is the series line", "TIME_SERIES_2\nx y 2 1 \"03/15/2010\"\n5 6\n", "x", 1, {5}, {6},
       kDay2010},
      {"lower case is the header", "time_series y 2 1 \"03/15/2010\"\n5 6\n", "time_series", 1, {5}, {6},
       kDay2010},
      {"month first, with the time", "x y 2 1 \"01/02/2015 06:30:00\"\n5 6\n", "x", 1, {5}, {6}, d2015},
      {"a ten-character date is midnight", "x y 2 1 \"01/02/2015\"\n5 6\n", "x", 1, {5}, {6}, d2015_0},
      {"an unquoted date alone is midnight", "x y 2 1 01/02/2015\n5 6\n", "x", 1, {5}, {6}, d2015_0},
      {"what follows the given rows is no row", "x y 2 1 \"01/02/2015\"\n5 6\nend of series\n", "x", 1, {5},
       {6}, d2015_0},
      {"a row continued on the next line, comments after rows",
       "x y 3 2 \"01/02/2015\" comment\n0 1\n2 ! rest of row 1\n10 11 12\n", "x", 2, {0, 10}, {1, 11}, d2015_0},
      {"the header over two lines", "x y\n 2 1 \"01/02/2015\"\n5 6\n", "x", 1, {5}, {6}, d2015_0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    const TsdTable t = read_tsd_file(c.m.diag, c.write("s.tsd", k.text));
    EXPECT_EQ(t.name, k.name);
    EXPECT_EQ(t.nvals, k.nvals);
    EXPECT_EQ(t.nrows, static_cast<int>(k.times.size()));
    EXPECT_EQ(values_of(t.times), k.times);
    // These checks end the test on a mismatch, because the loop below indexes the table and k.col1
    // by nrows.
    ASSERT_EQ(t.values.size1(), t.nrows);
    ASSERT_EQ(t.values.size2(), t.nvals);
    for (int r = 1; r <= t.nrows; ++r) EXPECT_EQ(t.values(r, 1), k.col1[static_cast<std::size_t>(r - 1)]);
    EXPECT_DOUBLE_EQ(t.reftime, k.reftime);
  }
}

TEST(TsdRead, Stops) {
  struct Case {
    const char* what;
    const char* text;  // nullptr: no file
    std::vector<std::string> lines;  // "@" stands for the file name
  };
  const std::vector<Case> cases = {
      {"missing file", nullptr, {"ERROR:  Could not find file: @"}},
      {"empty file", "", {"ERROR: Problem reading file:", "@"}},
      {"ncol 1", "x y 1 1 \"01/02/2015\"\n5\n",
       {"ERROR: Invalid Number of Colums in TSD File:", "@", "  Must be equal or greater than 2"}},
      {"ncol not a number", "x y two 1 \"01/02/2015\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1"}},
      {"the end of the file inside the header", "TIME_SERIES\nx y 2\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 2"}},
      {"an unquoted date followed by its time", "x y 2 1 01/02/2015 06:30:00\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1"}},
      {"month 13", "x y 2 1 \"13/02/2015 06:30:00\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1",
        "  The date is not one of the calendar (MM/DD/YYYY HH:MM:SS): 13/02/2015 06:30:00"}},
      {"minute 60", "x y 2 1 \"01/02/2015 06:60:00\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1",
        "  The date is not one of the calendar (MM/DD/YYYY HH:MM:SS): 01/02/2015 06:60:00"}},
      {"30 February", "x y 2 1 \"02/30/2014 00:00:00\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1",
        "  The date is not one of the calendar (MM/DD/YYYY HH:MM:SS): 02/30/2014 00:00:00"}},
      {"a date field that is no number", "x y 2 1 \"01/0x/2015\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1"}},
      {"bad value, series line: line r + 2", "TIME_SERIES\nx y 2 3 \"01/02/2015\"\n0 1\n1 2\n2 bad\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 5"}},
      {"bad value, no series line: line r + 1", "x y 2 3 \"01/02/2015\"\n0 1\n1 bad\n2 3\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 3"}},
      {"fewer rows than given", "x y 2 3 \"01/02/2015\"\n0 1\n1 2\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 4", "  The file holds 2 rows; the header gives 3"}},
      {"a time that is not finite", "x y 2 2 \"01/02/2015\"\n0 1\nInfinity 2\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 3", "  Not a finite time: Infinity"}},
      {"the last given row cut short, series line", "TIME_SERIES\nx y 3 2 \"01/02/2015\"\n0 1 2\n5 6\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 4", "  The file holds 1 rows; the header gives 2"}},
      {"counted: an empty last line is a row", "x y 2 0 \"01/02/2015\"\n0 1\n1 2\n\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 4"}},
      {"rows beyond the given count", "x y 2 2 \"01/02/2015\"\n0 1\n1 2\n2 3\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 4", "  Rows beyond the header's count of 2"}},
      {"a value that is not a number", "TIME_SERIES\nx y 3 2 \"01/02/2015\"\n0 1 2\n60 3 NaN\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 4", "  Not a finite value in column 3: NaN"}},
      {"an infinite value", "x y 2 2 \"01/02/2015\"\n0 1e39\n60 2\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 2", "  Not a finite value in column 2: 1e39"}},
      {"an empty item for a value", "x y 3 2 \"01/02/2015\"\n0 1,,\n60 2 3\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 2", "  Not a finite value in column 3: an empty item"}},
      {"an empty item in the header", "x y ,, 2 \"01/02/2015\"\n0 1\n60 2\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1", "  An empty item in the header"}},
      {"a date longer than its columns", "x y 2 1 \"01/02/20150 06:30:00\"\n5 6\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 1",
        "  The date holds more than 19 characters: 01/02/20150 06:30:00"}},
      {"no header line", "TIME_SERIES\n0 1 2\n60 2 3\n",
       {"ERROR: Problem reading header in TSD file:", "@", "  at line 2",
        "  The series name is a number: 0 (no header line?)"}},
      {"a column count no file could hold", "x y 2000000000 1 \"01/02/2015\"\n0 1\n",
       {"ERROR: Problem reading data in TSD file:", "@", "  at line 2"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FileCase c;
    const std::string f = k.text ? c.write("s.tsd", k.text) : c.path("none.tsd");
    // The returned table is dropped, since the read is expected to stop before giving one.
    const std::string text = c.stop_text([&] { read_tsd_file(c.m.diag, f); });
    const std::string want = fileiotest::error_block(k.lines, f);
    EXPECT_EQ(text, want + fileiotest::kPressKey);
    EXPECT_EQ(c.diag_text(), want);
  }
}

TEST(TsdWrite, LayoutByteForByte) {
  FileCase c;
  const std::string f = c.path("Nest_bnd_wse1.tsd");
  // The writer takes the number of values, 2, and puts 3 in the file to include time. The added
  // 0.5 day and 61 seconds must come out as 12:01:01.
  write_tsd_header(c.m.diag, f, "Boundary WSE", "Unassigned", 2, 0, kDay2010 + 0.5 + 61.0 / 86400.0);
  // The header call creates the file and each record call appends to it, so this order is
  // required.
  write_tsd_record(c.m.diag, f, 0.0f, std::vector<real>{0.1f, 0.12f});
  // Chosen for the change of form: -10000 and 123456.7 come out in exponent form with four
  // significant digits, while 0.1 and -99.5 keep four decimals. The columns stay aligned either
  // way.
  write_tsd_record(c.m.diag, f, 1800.0f, std::vector<real>{-10000.0f, 123456.7f});
  write_tsd_record(c.m.diag, f, 3600.5f, std::vector<real>{1.0e7f, -99.5f});
  EXPECT_EQ(c.read("Nest_bnd_wse1.tsd"),
            "TIME_SERIES\n"
            "\"Boundary WSE\"  \"Unassigned\"       3       0  \"03/15/2010 12:01:01\"\n"
            "        0.000      0.1000     0.1200\n"
            "     1800.000  -1.000E+04  1.235E+05\n"
            "     3600.500   1.000E+07   -99.5000\n");
  // Written with 0 rows, the file is counted on reading; every value reads back.
  const TsdTable t = read_tsd_file(c.m.diag, f);
  EXPECT_EQ(t.nrows, 3);
  EXPECT_EQ(t.nvals, 2);
  // Times in the header are whole seconds. One second is about 1.16e-5 days, so this tolerance
  // would reveal a date off by a single second.
  EXPECT_NEAR(t.reftime, kDay2010 + 0.5 + 61.0 / 86400.0, 1e-9);
  EXPECT_EQ(values_of(t.times), (std::vector<real>{0.0f, 1800.0f, 3600.5f}));
  const std::vector<real> want = {0.1f, 0.12f, -10000.0f, 123456.7f, 1.0e7f, -99.5f};
  for (int r = 1; r <= 3; ++r)
    for (int k = 1; k <= 2; ++k) {
      // The expected values lie row after row: r = 2, k = 2 gives index 3, which is 123456.7.
      const real w = want[static_cast<std::size_t>((r - 1) * 2 + k - 1)];
      // The allowance follows the printed precision. For 123456.7 the file holds 1.235E+05, an
      // error of 43.3 against the permitted 61.7. For 0.12 the fixed 1e-4 applies, since four
      // decimals round by at most 5e-5.
      EXPECT_NEAR(t.values(r, k), w, std::max(1e-4, 5e-4 * std::fabs(w))) << r << "," << k;
    }
}

TEST(TsdWrite, RoundTripOfManyValues) {
  // 10,001 values: a row goes on to a second line, which the reader follows.
  FileCase c;
  const std::string f = c.path("wide.tsd");
  std::vector<real> row(10001);
  // Multiples of 0.25 between -3 and 21 print exactly with four decimals, so the read-back can be
  // compared for equality instead of within a tolerance.
  for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<real>(i % 97) * 0.25f - 3.0f;
  write_tsd_header(c.m.diag, f, "Boundary Vel", "Unassigned", 10001, 2, kDay2010);
  write_tsd_record(c.m.diag, f, 60.0f, row);
  write_tsd_record(c.m.diag, f, 120.0f, row);
  // The series line and the header, then two lines for each of the two records.
  EXPECT_EQ(fileiotest::lines_of(c.read("wide.tsd")).size(), 6u);
  const TsdTable t = read_tsd_file(c.m.diag, f);
  ASSERT_EQ(t.nvals, 10001);
  ASSERT_EQ(t.nrows, 2);
  EXPECT_FLOAT_EQ(t.times[1], 60.0f);
  EXPECT_FLOAT_EQ(t.times[2], 120.0f);
  // ASSERT is used so that a shifted row ends the test at its first wrong value, not after some
  // twenty thousand failures.
  for (int r = 1; r <= 2; ++r)
    for (int k = 1; k <= 10001; ++k) ASSERT_EQ(t.values(r, k), row[static_cast<std::size_t>(k - 1)]) << r << "," << k;
}

TEST(TsdWrite, AnUndefinedValueAsWrittenStopsTheReadNamingItsLine) {
  // A NaN the writer was given stands in the file as written; a series read back drives
  // the model, so the reader refuses it, naming the line.
  FileCase c;
  const std::string f = c.path("nan.tsd");
  write_tsd_header(c.m.diag, f, "Boundary WSE", "Unassigned", 2, 0, kDay2010);
  write_tsd_record(c.m.diag, f, 0.0f, std::vector<real>{0.5f, std::numeric_limits<real>::quiet_NaN()});
  // Shows that the record was written at all, so the stop below comes from its second value and
  // not from a missing row.
  EXPECT_NE(c.read("nan.tsd").find("0.5000"), std::string::npos);
  const std::string text = c.stop_text([&] { read_tsd_file(c.m.diag, f); });
  EXPECT_NE(text.find("Problem reading data in TSD file:\n" + f + "\n  at line 3\n  Not a finite value in column 3: "),
            std::string::npos)
      << text;
}

TEST(TsdWrite, AppendToAFileNeverCreatedStops) {
  FileCase c;
  const std::string f = c.path("never.tsd");
  // Without a preceding header call there is no file to append to. The record writer must stop and
  // not start a file that would lack its header.
  const std::string text = c.stop_text([&] { write_tsd_record(c.m.diag, f, 0.0f, std::vector<real>{1.0f}); });
  EXPECT_EQ(text, "\nERROR: Could not find output file:\n" + f + "\n   Press any key to continue.\n");
}

}  // namespace
}  // namespace qel
