// Clocks, calendar and time text. Day values are double and elapsed times
// come from a monotonic clock; local time only for printed dates.
#include "core/timeutil.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "core/ftext.h"

namespace qel {

// ---------------------------------------------------------------- clocks

double clock_cpu_seconds() {
  // The processor time is the sum of user and system parts, each held as whole seconds plus
  // microseconds; 2 s and 500000 us count as 2.5 s.
  rusage ru{};
  if (getrusage(RUSAGE_SELF, &ru) == 0) {
    return static_cast<double>(ru.ru_utime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_utime.tv_usec) +
           static_cast<double>(ru.ru_stime.tv_sec) + 1e-6 * static_cast<double>(ru.ru_stime.tv_usec);
  }
  // Reached only when getrusage reports failure; std::clock also measures processor time, in ticks
  // that are scaled here to seconds.
  return static_cast<double>(std::clock()) / static_cast<double>(CLOCKS_PER_SEC);
}

double clock_wall_seconds() {
  // steady_clock never runs backwards when the system time is set, so elapsed times stay
  // non-negative. Its starting point is arbitrary, so the value must not be read as a date or
  // mixed with the record form below, which counts from day 0.
  const auto t = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration<double>(t).count();
}

double clock_wall_seconds(const DateTimeRecord& rec) {
  // The date becomes a day number through julian_day, so differences between two records stay
  // right across month and year ends. The large day term is added last, after the small
  // time-of-day parts have been summed.
  const double dn = static_cast<double>(julian_day(rec.year, rec.month, rec.day));
  return ((rec.hour * 3600.0 + rec.minute * 60.0) + rec.second) + rec.millisecond * 0.001 + dn * 86400.0;
}

DateTimeRecord clock_local_now() {
  // One reading of the clock feeds both the calendar fields and the milliseconds, so the two
  // cannot come from different seconds.
  const auto now = std::chrono::system_clock::now();
  const std::time_t tt = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  localtime_r(&tt, &tm);
  DateTimeRecord r;
  r.year = tm.tm_year + 1900;
  r.month = tm.tm_mon + 1;
  r.day = tm.tm_mday;
  // tm_gmtoff is in seconds east of UTC, so 19800 gives 330 minutes.
  r.utc_diff_min = static_cast<int>(tm.tm_gmtoff / 60);
  r.hour = tm.tm_hour;
  r.minute = tm.tm_min;
  r.second = tm.tm_sec;
  // The remainder is negative for a time before 1970; adding 1000 brings it back to 0..999.
  r.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
  return r;
}

double clock_system_seconds() { return clock_wall_seconds(); }

// ---------------------------------------------------------------- calendar

int julian_day(int year, int month, int day) {
  // Fliegel and Van Flandern; every division truncates toward zero (as C++ does).
  const long long y = year, m = month, d = day;
  // g is -1 for January and February and 0 for the other months, which counts those two as the end
  // of the previous year, so the leap day falls last.
  const long long g = (m - 14) / 12;
  // The constant 2447094 puts day 0 at 1899-12-30. For 1900-01-01 the terms are 2446809 + 336 - 50
  // + 1 - 2447094 = 2. The grouping matters, since each product is formed before its truncating
  // division.
  const long long jd = 1461 * (y + 4800 + g) / 4 + 367 * (m - 2 - 12 * g) / 12 -
                       3 * ((y + 4900 + g) / 100) / 4 + d - 2447094;
  return static_cast<int>(jd);
}

void julian_day_to_date(int day_number, int& year, int& month, int& day) {
  // Undoes julian_day with the same truncating integer arithmetic, peeling off 400-year cycles of
  // 146097 days (a), then years (i), then months (j). Day 2 gives l = 2483590, a = 67, i = 99, j =
  // 11 and so 1900-01-01.
  long long l = static_cast<long long>(day_number) + 2483588;
  const long long a = 4 * l / 146097;
  l = l - (146097 * a + 3) / 4;
  const long long i = 4000 * (l + 1) / 1461001;
  l = l - 1461 * i / 4 + 31;
  const long long j = 80 * l / 2447;
  day = static_cast<int>(l - 2447 * j / 80);
  // j counts months from March; k is 1 for January and February, which moves them into the next
  // calendar year.
  const long long k = j / 11;
  month = static_cast<int>(j + 2 - 12 * k);
  year = static_cast<int>(100 * (a - 49) + i + k);
}

CalendarTime julian_day_to_date(int day_number) {
  CalendarTime c;
  julian_day_to_date(day_number, c.year, c.month, c.day);
  return c;
}

double julian_day_fraction(int year, int month, int day, int hour, int minute, int second) {
  return ((hour / 24.0 + minute / 1440.0) + second / 86400.0) + static_cast<double>(julian_day(year, month, day));
}

CalendarTime calendar_from_julian(double day_value) {
  CalendarTime c;
  // floor, not truncation, keeps the time of day non-negative for dates before day 0: -0.25 gives
  // day -1 and 0.75 of a day, which is 1899-12-29 18:00.
  double dn = std::floor(day_value);
  // Seconds of the day, truncated. A double day value near the present carries a
  // round-off of about 1e-6 s, so 1e-4 s is allowed before truncating: a time made by
  // julian_day_fraction reads back exactly, and a value 1 ms below a minute still gives 59.
  long long isec = static_cast<long long>(std::floor((day_value - dn) * 86400.0 + 1e-4));
  // The allowance above can lift a value just short of midnight to 86400 s; it then becomes
  // 00:00:00 of the next day instead of hour 24.
  if (isec >= 86400) {
    dn += 1.0;
    isec -= 86400;
  }
  if (isec < 0) isec = 0;
  julian_day_to_date(static_cast<int>(dn), c.year, c.month, c.day);
  c.hour = static_cast<int>(isec / 3600);
  c.minute = static_cast<int>((isec / 60) % 60);
  c.second = static_cast<int>(isec % 60);
  return c;
}

void calendar_from_julian(double day_value, int& year, int& month, int& day, int& hour, int& minute,
                          int& second) {
  const CalendarTime c = calendar_from_julian(day_value);
  year = c.year;
  month = c.month;
  day = c.day;
  hour = c.hour;
  minute = c.minute;
  second = c.second;
}

std::string decode_yyddd(std::string_view w, int& year, int& day_of_year) {
  bool ok = w.size() == 5;
  for (char c : w) ok = ok && c >= '0' && c <= '9';
  // The text must be exactly five digits, without blanks or sign; on this return year and
  // day_of_year are left untouched.
  if (!ok) return "The value must be YYDDD (year and day of the year)";
  const int yy = (w[0] - '0') * 10 + (w[1] - '0');
  year = yy + (yy <= 68 ? 2000 : 1900);
  day_of_year = (w[2] - '0') * 100 + (w[3] - '0') * 10 + (w[4] - '0');
  // A day past the end of the year would land on a day of December that does not exist
  // (every fourth year is a leap year in the day-of-year conversion).
  const int ndays = year % 4 == 0 ? 366 : 365;
  // By now both outputs are already set, so a caller must test the returned text before using
  // them. "04366" is accepted as day 366 of 2004, while "05366" is refused because 2005 has 365
  // days.
  if (day_of_year > ndays) return "The day of the year is past the end of " + std::to_string(year);
  return {};
}

void day_of_year_to_date(DiagRecord& d, int year, int day_of_year, int& month, int& day) {
  // Each entry is the day of the year on which that month ends, so the first entry not below
  // day_of_year names the month.
  static const int leap_ends[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
  static const int common_ends[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
  if (day_of_year == 0) {
    diag_print_error(d, {"Invalid Julien Day: ", " Year: " + std::to_string(year) + ", Julein day: " +
                                                     std::to_string(day_of_year)});
  }
  // Every fourth year is a leap year here (no century rule), as the day-of-year cards assume.
  const int* ends = (year % 4 == 0) ? leap_ends : common_ends;
  // Day 60 of a leap year stops at m = 1 and gives 60 - 31 = 29 February; in a common year it
  // stops at m = 2 and gives 60 - 59 = 1 March.
  for (int m = 0; m < 11; ++m) {
    if (day_of_year <= ends[m]) {
      month = m + 1;
      day = m == 0 ? day_of_year : day_of_year - ends[m - 1];
      return;
    }
  }
  // December takes whatever is left without an upper check, so the day must already lie within the
  // year, as decode_yyddd makes sure for the texts it accepts.
  month = 12;
  day = day_of_year - ends[10];
}

real ramp_cosine(real t, real T) {
  const real pi = 3.14159265f;
  // Rises from 0 at t = 0 through 0.5 at t = T/2 to 1 at t = T. The min holds it at 1 afterwards,
  // where the cosine would otherwise swing back down.
  return 0.5f - 0.5f * std::cos(pi * std::min(t, T) / T);
}

int date_code_to_calendar(int code, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  minute = 0;
  second = 0;
  // A number of up to four digits is taken as a bare year, not a stamp; hour keeps the caller's
  // value.
  if (code < 10000) {
    year = code;
    month = 0;
    day = 0;
    return -1;
  }
  // The digit count selects the layout, because an integer carries no leading zeros: 70412 is
  // month 7, day 4, hour 12, whereas 120412 has a two-digit month.
  const std::string s = std::to_string(code);
  auto num = [&](std::size_t pos, std::size_t len) { return std::stoi(s.substr(pos, len)); };
  switch (s.size()) {
    case 5:
      year = 2000;
      month = num(0, 1);
      day = num(1, 2);
      hour = num(3, 2);
      break;
    case 6:
      year = 2000;
      month = num(0, 2);
      day = num(2, 2);
      hour = num(4, 2);
      break;
    case 7:
      year = 2000 + num(0, 1);
      month = num(1, 2);
      day = num(3, 2);
      hour = num(5, 2);
      break;
    case 8: {
      const int yy = num(0, 2);
      // Two-digit years split at 30: 30 becomes 2030 and 31 becomes 1931.
      year = yy <= 30 ? 2000 + yy : 1900 + yy;
      month = num(2, 2);
      day = num(4, 2);
      hour = num(6, 2);
      break;
    }
    // 2005070412 reads as 2005-07-04, hour 12; with nine digits the hour is the single last digit.
    default:  // 9 or 10 digits: YYYY MM DD and what is left for the hour
      year = num(0, 4);
      month = num(4, 2);
      day = num(6, 2);
      hour = num(8, s.size() - 8);
      break;
  }
  return 0;
}

// ---------------------------------------------------------------- time texts

namespace {

// Only lengthens the text and never cuts it, so callers check the width first. A negative width
// counts as 0.
std::string pad_to(std::string s, int width) {
  const std::size_t w = static_cast<std::size_t>(width > 0 ? width : 0);
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s;
}

/// Whole part of a double for the I editing of time_sec2str (truncated toward zero,
/// held in range so that a huge duration shows asterisks instead of overflowing).
long long whole(double x) {
  // NaN fails both range tests below, and casting it to an integer is undefined, so it is turned
  // into 0 first.
  if (std::isnan(x)) return 0;
  x = std::trunc(x);
  if (x > 9e15) return 9000000000000000LL;
  if (x < -9e15) return -9000000000000000LL;
  return static_cast<long long>(x);
}

struct Split {
  long long d, h, m;
  double r;
  long long whole_s, ms;
};

// Takes off whole days, hours and minutes in turn, each from the original s. 93784.5678 s gives 1
// day, 2 h, 3 min and 4.5678 s left, hence whole_s = 4 and ms = 568.
Split split_seconds(double s) {
  Split p{};
  p.d = whole(s / 86400.0);
  p.h = whole(s / 3600.0 - 24.0 * static_cast<double>(p.d));
  p.m = whole(s / 60.0 - 1440.0 * static_cast<double>(p.d) - 60.0 * static_cast<double>(p.h));
  p.r = s - 86400.0 * static_cast<double>(p.d) - 3600.0 * static_cast<double>(p.h) - 60.0 * static_cast<double>(p.m);
  p.whole_s = whole(p.r);
  // Milliseconds rounded to nearest, halves away from zero (std::round does that).
  p.ms = static_cast<long long>(std::round((p.r - static_cast<double>(p.whole_s)) * 1000.0));
  // Rebuilds the seconds from the rounded milliseconds, so that time_sec2str prints the same
  // rounding that seconds_to_dhms returns.
  p.r = static_cast<double>(p.whole_s) + static_cast<double>(p.ms) / 1000.0;
  return p;
}

}  // namespace

std::string time_cal2str(DiagRecord& d, int width, int year, int month, int day, std::optional<int> hour,
                         std::optional<int> minute, std::optional<int> second, std::optional<int> millisecond) {
  using ftext::I;
  std::string s = "  " + I(year, 4, 4) + "-" + I(month, 2, 2) + "-" + I(day, 2, 2);
  // The second decides whether a time is shown: an hour or minute given without it is ignored, as
  // are milliseconds, while a missing hour or minute prints as 00.
  if (second) {
    s += " " + I(hour.value_or(0), 2, 2) + ":" + I(minute.value_or(0), 2, 2) + ":" + I(*second, 2, 2);
    if (millisecond) s += "." + I(*millisecond, 3, 3);
  }
  // A text that does not fit is replaced by blanks rather than cut, so no partial date can be
  // mistaken for a whole one and the result keeps its width.
  if (static_cast<int>(s.size()) > width) {
    diag_print_warning(d, {"Could not convert calender to string in time_cal2str()"});
    return std::string(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
  }
  return pad_to(std::move(s), width);
}

std::string time_sec2str(DiagRecord& d, double seconds, int width) {
  using ftext::F;
  using ftext::I;
  // The largest unit that is at least 1 picks the layout, and all smaller units follow even when
  // zero: 3600 s prints 1 hrs, 0 min and 0.000 s.
  const Split p = split_seconds(seconds);
  const std::string r = F(p.r, 7, 3) + " s";
  std::string s;
  if (p.d >= 1)
    s = I(p.d, 5) + " days, " + I(p.h, 2) + " hrs, " + I(p.m, 2) + " min, " + r;
  else if (p.h >= 1)
    s = I(p.h, 2) + " hrs, " + I(p.m, 2) + " min, " + r;
  else if (p.m >= 1)
    s = I(p.m, 2) + " min, " + r;
  else
    s = r;
  if (static_cast<int>(s.size()) > width) {
    diag_print_warning(d, {"Could not convert time to string in time_sec2str()"});
    return std::string(static_cast<std::size_t>(width > 0 ? width : 0), ' ');
  }
  return pad_to(std::move(s), width);
}

Dhms seconds_to_dhms(double seconds) {
  const Split p = split_seconds(seconds);
  Dhms r;
  r.days = static_cast<int>(p.d);
  r.hours = static_cast<int>(p.h);
  r.minutes = static_cast<int>(p.m);
  r.seconds = static_cast<int>(p.whole_s);
  r.milliseconds = static_cast<int>(p.ms);
  return r;
}

// ---------------------------------------------------------------- watches

namespace {

// Both names lose their trailing blanks, so a blank-padded name matches its short form; letter
// case still counts.
bool same_name(std::string_view a, std::string_view b) { return ftext::trim_right(a) == ftext::trim_right(b); }

}  // namespace

void watch_default(WatchTable& t) {
  // The old entries stay in the array, which does no harm because watch_find resets an entry when
  // it hands it out again.
  t.count = 0;
  t.created = false;
}

void watch_init(WatchTable& t) {
  // Clears the entries but leaves count alone; the zero comes from the struct's default,
  // watch_default or watch_destroy.
  t.watches.fill(Watch{});
  t.created = true;
}

void watch_destroy(WatchTable& t) {
  if (t.created) t.watches.fill(Watch{});
  t.created = false;
  t.count = 0;
}

int watch_find(DiagRecord& d, WatchTable& t, std::string_view name) {
  for (int i = 1; i <= t.count; ++i)
    if (same_name(t.watches[static_cast<std::size_t>(i - 1)].name, name)) return i;
  // The table is full at kMaxWatches entries; the error ends the run before count can pass the
  // array.
  if (t.count + 1 > kMaxWatches)
    diag_print_error(d, {" Maximum size of watches" + ftext::I(kMaxWatches, 3) + "exceeded"});
  ++t.count;
  Watch& w = t.watches[static_cast<std::size_t>(t.count - 1)];
  w = Watch{};
  w.name = std::string(ftext::trim_right(name));
  return t.count;
}

int watch_start(DiagRecord& d, WatchTable& t, std::string_view name) {
  const int i = watch_find(d, t, name);
  Watch& w = t.watches[static_cast<std::size_t>(i - 1)];
  // A running watch keeps its first start time, so the warning loses no measured time.
  if (w.running) {
    diag_print_warning(d, {" Trying to starts running watch: ", std::string(name)});
    return i;
  }
  // Only the start marks are set; the totals are kept, so repeated start and stop pairs add up.
  w.cpu_start = clock_cpu_seconds();
  w.wall_start = clock_wall_seconds();
  w.active = true;
  w.running = true;
  return i;
}

void watch_stop(DiagRecord& d, WatchTable& t, std::optional<std::string_view> name, std::optional<int> index) {
  int i = 0;
  // The index wins when both are given.
  if (index) {
    i = *index;
  } else if (name) {
    // An unknown name is added to the table by this call, but the new entry is inactive and so
    // ends in the error below.
    i = watch_find(d, t, *name);
  } else {
    diag_print_error(d, {"Call to watch_stop requires a watch name or index"});
  }
  if (i > kMaxWatches || i < 1)
    diag_print_error(d, {" Invalid watch index: " + std::to_string(i) + " >" + ftext::I(kMaxWatches, 3)});
  Watch& w = t.watches[static_cast<std::size_t>(i - 1)];
  if (!w.active) diag_print_error(d, {" Trying to stop inactive watch: " + std::to_string(i)});
  w.cpu_total += clock_cpu_seconds() - w.cpu_start;
  w.running = false;
  w.wall_total += clock_wall_seconds() - w.wall_start;
}

void watch_print(DiagRecord& d, const WatchTable& t) {
  diag_print_message(d, {"", " Watch Name                    Clock Time (sec)   CPU Time (sec)"});
  for (int i = 1; i <= t.count; ++i) {
    const Watch& w = t.watches[static_cast<std::size_t>(i - 1)];
    // Names are cut or padded to 30 characters to keep the number columns aligned. The totals grow
    // only in watch_stop, so an interval still running is not in them.
    std::string name = w.name.substr(0, 30);
    name.resize(30, ' ');
    diag_print_message(d, {" " + name + ftext::F(w.wall_total, 10, 4) + "      " + ftext::F(w.cpu_total, 10, 4)});
  }
}

void watch_print_status(DiagRecord& d) { diag_print_message(d, {"Watches                         ON"}); }

}  // namespace qel
