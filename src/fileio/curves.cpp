// XYS curve files and TSD time-series files.
#include "fileio/curves.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/ftext.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/listread.h"
#include "fileio/textfile.h"

namespace qel {

namespace {

// The lines of a reader's error: its text, the file and, when known, the line.
std::vector<std::string> error_lines(const char* text, const std::string& file, int line) {
  std::vector<std::string> lines = {text, file};
  if (line > 0) lines.push_back("  at line " + std::to_string(line));
  return lines;
}

// ---- XYS

// The text of an item a reader could not take as it stands: a null item (",," or "r*")
// has none of its own.
std::string item_text(const ListReader& rd) { return rd.last_null() ? "an empty item" : rd.last_text(); }

// Whether an unquoted item reads as a number: where a header's name should stand, one
// means that the header is missing and its numbers would be taken for it.
bool is_number_text(const ListReader& rd) {
  double v = 0.0;
  return !rd.last_quoted() && !rd.last_null() && ftext::parse_real(rd.last_text(), v);
}

// A read refused for a number beyond the range of the model's values (1e39): it is no
// finite value of the series either.
bool beyond_real(int st, const ListReader& rd) {
  double v = 0.0;
  return st == ftext::kReadError && !rd.last_quoted() && ftext::parse_real(rd.last_text(), v);
}

int read_xys(DiagRecord& d, const std::string& name, Array1<real>& x, Array1<real>& y) {
  ListReader rd;
  auto header_error = [&](const std::string& why = "") {
    std::vector<std::string> lines = error_lines("Problem reading header of XYS file: ", name, rd.line());
    if (!why.empty()) lines.push_back(why);
    diag_print_error(d, lines);
  };
  auto data_error = [&](int line, const std::string& why = "") {
    std::vector<std::string> lines = error_lines("Problem reading data in XYS file: ", name, line);
    if (!why.empty()) lines.push_back(why);
    diag_print_error(d, lines);
  };
  if (!rd.open(name)) header_error();

  // The word before the curve number plays no part; only its first 3 characters are kept.
  std::string word;
  int curve = 0;
  int n = 0;
  if (rd.begin() != ftext::kReadOk) header_error();
  if (rd.read(word, 3) != ftext::kReadOk) header_error();
  if (rd.last_null()) header_error("  An empty item where the header's word should stand");
  if (is_number_text(rd)) header_error("  The header's word is a number: " + rd.last_text() + " (no header line?)");
  for (int* v : {&curve, &n}) {
    if (rd.read(*v) != ftext::kReadOk) header_error();
    if (rd.last_null()) header_error("  An empty item where the header's curve number or count should stand");
  }

  const int npts = n > 0 ? n : 0;
  // The point list starts on the next line, also when it is empty.
  if (rd.begin() != ftext::kReadOk) data_error(rd.line() + 1);
  if (static_cast<std::uintmax_t>(npts) > file_bytes(name)) data_error(rd.start_line());
  x.assign(npts, 0.0f);
  y.assign(npts, 0.0f);
  for (int i = 1; i <= npts; ++i) {
    int got = 2 * (i - 1);
    int st = rd.read(x[i]);
    const std::string x_text = item_text(rd);
    const bool x_null = rd.last_null();
    if (beyond_real(st, rd)) data_error(rd.line(), "  Not a finite x value: " + x_text);
    if (st == ftext::kReadOk) {
      ++got;
      st = rd.read(y[i]);
      if (beyond_real(st, rd)) data_error(rd.line(), "  Not a finite y value: " + item_text(rd));
    }
    if (st == kListEnd) {
      // The file ends before the count's values: say both numbers.
      data_error(rd.line(), "  The points hold " + std::to_string(got) + " values; the count " + std::to_string(n) +
                                " gives " + std::to_string(2LL * n));
    }
    if (st != ftext::kReadOk) data_error(rd.line());
    // An x (a time, a depth) that is not finite leaves no curve to interpolate on; a y is
    // a forcing value, which a NaN would carry into every cell it drives.
    if (x_null || !std::isfinite(x[i])) data_error(rd.line(), "  Not a finite x value: " + x_text);
    if (rd.last_null() || !std::isfinite(y[i])) data_error(rd.line(), "  Not a finite y value: " + item_text(rd));
  }
  // Values after the last point on its line are dropped, as in every list read; a further
  // line of numbers is a point the count has no room for, which would be cut without a word.
  const ftext::FreeItem* rest = npts == 0 ? rd.peek_on_line() : nullptr;
  double v = 0.0;
  const bool here = rest && !rest->null && !rest->quoted && ftext::parse_real(rest->text, v);
  if (here || rd.next_line_starts_with_number()) {
    int first = here ? rd.start_line() : 0;
    if (!here) rd.count_numbers_left(first);
    data_error(first, "  Values beyond the header's count of " + std::to_string(n) + " points");
  }
  return n;
}

// ---- TSD

constexpr std::string_view kSeriesLine = "TIME_SERIES";
constexpr std::size_t kDateWidth = 19;  // MM/DD/YYYY HH:MM:SS

// One field of the fixed-column date text: blanks inside are ignored, an all-blank field
// is 0; false when the rest is no integer.
bool date_field(const std::string& date, std::size_t first, std::size_t width, int& v) {
  std::string digits;
  for (std::size_t i = first; i < first + width && i < date.size(); ++i)
    if (date[i] != ' ') digits += date[i];
  v = 0;
  if (digits.empty()) return true;
  long long r = 0;
  if (!ftext::parse_int(digits, r) || r < -100000 || r > 100000) return false;
  v = static_cast<int>(r);
  return true;
}

// Days of month mo (1..12) of year yy in the Gregorian calendar.
int month_days(int yy, int mo) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (yy % 4 == 0 && yy % 100 != 0) || yy % 400 == 0;
  return kDays[mo - 1] + (mo == 2 && leap ? 1 : 0);
}

enum class TsdDate { ok, unreadable, not_in_calendar };

// The date text MM/DD/YYYY HH:MM:SS read by fixed columns (the characters in columns 3,
// 6, 11, 14 and 17 are skipped whatever they are). A date outside the calendar (month 13,
// 30 February, 31 April) would shift every forcing time, so it is refused.
TsdDate parse_tsd_date(const std::string& date, dreal& day_value) {
  int mo = 0, dd = 0, yy = 0, hh = 0, mi = 0, ss = 0;
  if (!date_field(date, 0, 2, mo) || !date_field(date, 3, 2, dd) || !date_field(date, 6, 4, yy) ||
      !date_field(date, 11, 2, hh) || !date_field(date, 14, 2, mi) || !date_field(date, 17, 2, ss))
    return TsdDate::unreadable;
  if (mo < 1 || mo > 12 || dd < 1 || yy < 1 || dd > month_days(yy, mo) || hh < 0 || hh > 23 || mi < 0 || mi > 59 ||
      ss < 0 || ss > 59)
    return TsdDate::not_in_calendar;
  day_value = julian_day_fraction(yy, mo, dd, hh, mi, ss);
  return TsdDate::ok;
}

// An item of the form hh:mm:ss (digits around two colons).
bool looks_like_clock(const ftext::FreeItem& item) {
  if (item.quoted || item.null) return false;
  int colons = 0;
  bool digit_run = false;
  for (char c : item.text) {
    if (c == ':') {
      if (!digit_run) return false;
      ++colons;
      digit_run = false;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      digit_run = true;
    } else {
      return false;
    }
  }
  return colons == 2 && digit_run;
}

class TsdReader {
 public:
  TsdReader(DiagRecord& d, std::string name) : d_(d), name_(std::move(name)) {}

  TsdTable read() {
    if (!file_exists(name_)) diag_print_error(d_, {" Could not find file: " + name_});
    if (!rd_.open(name_)) unreadable();
    TsdTable t;
    int ncol = 0;
    int nrows = 0;
    std::string date;
    read_header(t, ncol, nrows, date);
    const bool given = nrows >= 1;
    if (nrows < 1) {
      // Count the lines after the header, then read the header again from the start.
      int count = 0;
      while (rd_.skip_line()) ++count;
      rd_.rewind();
      read_header(t, ncol, nrows, date);
      nrows = count;
    }
    if (ncol < 2) {
      diag_print_error(d_, {"Invalid Number of Colums in TSD File: ", name_,
                            "  Must be equal or greater than 2"});
    }
    switch (parse_tsd_date(date, t.reftime)) {
      case TsdDate::ok: break;
      case TsdDate::unreadable: header_error();
      case TsdDate::not_in_calendar: header_error("  The date is not one of the calendar (MM/DD/YYYY HH:MM:SS): " + date);
    }
    t.nvals = ncol - 1;
    read_rows(t, nrows, given);
    t.nrows = nrows;
    return t;
  }

 private:
  [[noreturn]] void unreadable() { diag_print_error(d_, {"Problem reading file: ", name_}); }
  [[noreturn]] void header_error(const std::string& why = "") {
    std::vector<std::string> lines = error_lines("Problem reading header in TSD file: ", name_, rd_.line());
    if (!why.empty()) lines.push_back(why);
    diag_print_error(d_, lines);
  }
  [[noreturn]] void data_error(int line, const std::string& why = "") {
    std::vector<std::string> lines = error_lines("Problem reading data in TSD file: ", name_, line);
    if (!why.empty()) lines.push_back(why);
    diag_print_error(d_, lines);
  }

  // The series line (when there is one) and the header: name, second word, column count,
  // row count and the date text.
  void read_header(TsdTable& t, int& ncol, int& nrows, std::string& date) {
    if (rd_.begin() != ftext::kReadOk) unreadable();
    std::string first;
    if (rd_.read(first) != ftext::kReadOk) unreadable();
    const bool series = first.compare(0, kSeriesLine.size(), kSeriesLine) == 0;
    // Without the series line the item just read opens the header.
    if (series ? rd_.begin() != ftext::kReadOk : rd_.restart_line() != ftext::kReadOk) header_error();
    date.clear();
    auto take = [&](auto& v) {
      if (rd_.read(v) != ftext::kReadOk) header_error();
      if (rd_.last_null()) header_error("  An empty item in the header");
    };
    take(t.name);
    if (is_number_text(rd_)) header_error("  The series name is a number: " + rd_.last_text() + " (no header line?)");
    take(t.word);
    take(ncol);
    take(nrows);
    if (rd_.read(date, kDateWidth) != ftext::kReadOk) header_error();
    if (rd_.last_null()) header_error("  An empty item in the header");
    // The date is read by fixed columns: a longer text would lose its end, or shift its
    // fields, without a word.
    if (rd_.last_text().size() > kDateWidth)
      header_error("  The date holds more than " + std::to_string(kDateWidth) + " characters: " + rd_.last_text());
    // The free layout keeps an unquoted 01/02/2015 whole but ends it at the blank before
    // its time, which would then be lost without a word.
    if (!rd_.last_quoted()) {
      const ftext::FreeItem* next = rd_.peek_on_line();
      if (next && looks_like_clock(*next)) header_error();
    }
  }

  // `given`: the row count stood in the header (else the lines were counted).
  void read_rows(TsdTable& t, int nrows, bool given) {
    const int nvals = t.nvals;
    // A row needs at least one byte per value: a longer one cannot be in the file and
    // must not size an array.
    if (nrows > 0 && static_cast<std::uintmax_t>(nvals) + 1 > file_bytes(name_)) data_error(rd_.line() + 1);
    std::vector<real> times;
    std::vector<real> vals;
    std::vector<real> row(static_cast<std::size_t>(nrows > 0 ? nvals : 0));
    // The end of the file before the header's count of rows: say both numbers.
    auto short_file = [&](int line, int rows) {
      if (!given) data_error(line);
      std::vector<std::string> lines = error_lines("Problem reading data in TSD file: ", name_, line);
      lines.push_back("  The file holds " + std::to_string(rows) + " rows; the header gives " + std::to_string(nrows));
      diag_print_error(d_, lines);
    };
    for (int r = 1; r <= nrows; ++r) {
      if (rd_.begin() != ftext::kReadOk) short_file(rd_.line() + 1, r - 1);
      real time = 0.0f;
      int st = rd_.read(time);
      // Every series read here drives the model: a time that is not finite leaves no
      // series to interpolate on, and a value that is not finite would carry into every
      // cell the series drives.
      if ((st == ftext::kReadOk && (rd_.last_null() || !std::isfinite(time))) || beyond_real(st, rd_))
        data_error(rd_.start_line(), "  Not a finite time: " + item_text(rd_));
      for (std::size_t i = 0; st == ftext::kReadOk && i < row.size(); ++i) {
        st = rd_.read(row[i]);
        if ((st == ftext::kReadOk && (rd_.last_null() || !std::isfinite(row[i]))) || beyond_real(st, rd_))
          data_error(rd_.line(), "  Not a finite value in column " + std::to_string(i + 2) + ": " + item_text(rd_));
      }
      if (st == kListEnd) short_file(rd_.start_line(), r - 1);
      if (st != ftext::kReadOk) data_error(rd_.start_line());
      times.push_back(time);
      vals.insert(vals.end(), row.begin(), row.end());
    }
    // A row after the header's count would be cut without a word.
    if (given && rd_.next_line_starts_with_number()) {
      int first = 0;
      rd_.count_numbers_left(first);
      data_error(first, "  Rows beyond the header's count of " + std::to_string(nrows));
    }
    t.times.assign(nrows, 0.0f);
    t.values.assign(nrows, nvals, 0.0f);
    for (int r = 1; r <= nrows; ++r) {
      t.times[r] = times[static_cast<std::size_t>(r - 1)];
      for (int c = 1; c <= nvals; ++c)
        t.values(r, c) = vals[static_cast<std::size_t>(r - 1) * static_cast<std::size_t>(nvals) +
                              static_cast<std::size_t>(c - 1)];
    }
  }

  DiagRecord& d_;
  std::string name_;
  ListReader rd_;
};

// A value in F11.4, or, where that text would touch the previous field or overflow, one
// blank and the value in ES10.3, so that every value keeps a separator and reads back.
std::string tsd_value(real v) {
  std::string s = ftext::F(v, 11, 4);
  if (s[0] != ' ') s = " " + ftext::ES(v, 10, 3);
  return s;
}

}  // namespace

int read_xys_file(DiagRecord& d, std::string_view file, Array1<real>& x, Array1<real>& y) {
  const std::string name = trim_trailing(file);
  if (!file_exists(name)) diag_print_error(d, {" Could not find file: " + name});
  return read_xys(d, name, x, y);
}

TsdTable read_tsd_file(DiagRecord& d, std::string_view file) {
  return TsdReader(d, trim_trailing(file)).read();
}

void write_tsd_header(DiagRecord& d, std::string_view file, std::string_view name,
                      std::string_view word, int nvals, int nrows, dreal reftime) {
  const std::string fname = trim_trailing(file);
  const CalendarTime c = calendar_from_julian(reftime);
  const std::string date = ftext::I(c.month, 2, 2) + "/" + ftext::I(c.day, 2, 2) + "/" +
                           ftext::I(c.year, 4, 4) + " " + ftext::I(c.hour, 2, 2) + ":" +
                           ftext::I(c.minute, 2, 2) + ":" + ftext::I(c.second, 2, 2);
  write_text_file(d, fname,
                  "TIME_SERIES\n\"" + std::string(name) + "\"  \"" + std::string(word) + "\"  " +
                      ftext::I(nvals + 1, 6) + "  " + ftext::I(nrows, 6) + "  \"" + date + "\"\n",
                  false);
}

void write_tsd_record(DiagRecord& d, std::string_view file, real time, std::span<const real> values) {
  const std::string fname = trim_trailing(file);
  if (!file_exists(fname)) diag_print_error(d, {"Could not find output file: ", fname});
  // At most 10,000 values to a line; further values go on the following lines.
  constexpr std::size_t kPerLine = 10000;
  std::string text = ftext::F(time, 13, 3) + " ";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && i % kPerLine == 0) text += '\n';
    text += tsd_value(values[i]);
  }
  text += '\n';
  write_text_file(d, fname, text, true);
}

std::string series_times_problem(const Array1<real>& t, const char* what) {
  if (t.size() < 1) return "The series has no points";
  for (int i = 1; i <= t.size(); ++i)
    if (!std::isfinite(t[i]))
      return std::string("The ") + what + " must be finite: point " + std::to_string(i) + " (" + ftext::G(t[i]) + ")";
  for (int i = 2; i <= t.size(); ++i)
    if (!(t[i] > t[i - 1]))
      return std::string("The ") + what + " must increase: point " + std::to_string(i) + " (" + ftext::G(t[i]) +
             ") follows " + ftext::G(t[i - 1]);
  return {};
}

std::string series_values_problem(const Array1<real>& v, const std::string& column) {
  for (int i = 1; i <= v.size(); ++i)
    if (!std::isfinite(v[i]))
      return "Value " + std::to_string(i) + (column.empty() ? "" : " of " + column) + " is not finite: " + ftext::G(v[i]);
  return {};
}

}  // namespace qel
