// Clocks, calendar and time texts, with day values in double (day 0 =
// 1899-12-30).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>

#include "core/diag.h"
#include "test_console.h"
#include "core/timeutil.h"

namespace qel {
namespace {

using testsupport::TestConsole;

// The tests cover day numbers and day values, clocks, time texts and the named watches. A day
// value is a whole day number plus the fraction of the day, and most calendar tests convert a date
// to it and back again. Functions that can warn or stop take the diagnostic record of a
// TestConsole, whose out stream gathers the text. That stream keeps growing until a test clears
// it, so the order of calls and checks matters.
TEST(Calendar, DayNumbers) {
  struct Case {
    int y, m, d, n;
  };
  // Day 1 is 1899-12-31 and earlier dates count below zero. 1900 is not a leap year, so 28
  // February is day 60 and 1 March is day 61.
  const Case cases[] = {{1899, 12, 30, 0},  {1899, 12, 31, 1},  {1900, 1, 1, 2},     {1900, 2, 28, 60},
                        {1900, 3, 1, 61},   {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {2000, 2, 29, 36585},
                        {2014, 10, 31, 41943}, {1600, 3, 1, -109511}, {1583, 1, 1, -115780}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
    EXPECT_EQ(julian_day(c.y, c.m, c.d), c.n);
    const CalendarTime t = julian_day_to_date(c.n);
    EXPECT_EQ(t.year, c.y);
    EXPECT_EQ(t.month, c.m);
    EXPECT_EQ(t.day, c.d);
  }
  EXPECT_LT(julian_day(1600, 3, 1), 0);
}

TEST(Calendar, RoundTripsFrom1583To2100AgainstTheStandardCalendar) {
  using namespace std::chrono;
  // 1583 is the first full year of the Gregorian calendar, the one std::chrono extends over all
  // dates.
  const sys_days first = year{1583} / January / 1;
  const sys_days last = year{2100} / December / 31;
  // sys_days counts from 1970-01-01, which is day 25569.
  for (sys_days s = first; s <= last; s += days{1}) {
    const year_month_day ymd{s};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const int n = static_cast<int>(s.time_since_epoch().count()) + 25569;
    // ASSERT ends the test at the first wrong day; otherwise one slip could report failures for up
    // to about 189,000 days.
    ASSERT_EQ(julian_day(y, m, d), n) << y << "-" << m << "-" << d;
    int yy = 0, mm = 0, dd = 0;
    julian_day_to_date(n, yy, mm, dd);
    ASSERT_EQ(yy, y);
    ASSERT_EQ(mm, m);
    ASSERT_EQ(dd, d);
  }
}

TEST(Calendar, DayValues) {
  // Noon is exactly half a day, which binary holds without rounding, so exact equality is fair.
  EXPECT_EQ(julian_day_fraction(2014, 10, 31, 12, 0, 0), 41943.5);
  CalendarTime t = calendar_from_julian(41943.5);
  EXPECT_EQ(t.year, 2014);
  EXPECT_EQ(t.month, 10);
  EXPECT_EQ(t.day, 31);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  // A 32-bit day value of 12:34:56 is 41943.5234375 (read back as 12:33:45);
  // held in double the time reads back exactly.
  const double v = julian_day_fraction(2014, 10, 31, 12, 34, 56);
  // Near 41943 neighbouring floats are 1/256 day apart, or 337.5 seconds, which is why a float
  // cannot hold the time of day to the second.
  EXPECT_EQ(static_cast<float>(v), 41943.5234375f);
  t = calendar_from_julian(v);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 34);
  EXPECT_EQ(t.second, 56);
  t = calendar_from_julian(41943.5234375);
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 33);
  EXPECT_EQ(t.second, 45);
  // Seconds are truncated: 10 ms before a whole minute gives 59.
  t = calendar_from_julian(41943.0 + (12 * 3600 + 59.99) / 86400.0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 59);
  // Before day 0.
  t = calendar_from_julian(-0.25);
  // -0.25 is day -1 plus 0.75 of a day, so the result is 18:00 on 29 December. Cutting towards
  // zero would put it on day 0.
  EXPECT_EQ(t.year, 1899);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 29);
  EXPECT_EQ(t.hour, 18);
}

TEST(Calendar, EverySecondOfADayAndTimesOverFiveCenturiesReadBack) {
  for (int s = 0; s < 86400; ++s) {
    // s is split into hours, minutes and seconds, then rebuilt from the result. Most of these
    // fractions have no exact binary form, so truncation without an allowance for rounding could
    // lose a second.
    const double v = julian_day_fraction(2100, 12, 31, s / 3600, (s / 60) % 60, s % 60);
    const CalendarTime t = calendar_from_julian(v);
    ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, s);
    ASSERT_EQ(t.day, 31);
  }
  // The step of 97 days samples the range, and the multiplier below gives each sampled day a
  // different-looking time. The product stays under 1e9 in size, so it fits a 32-bit int.
  for (int n = julian_day(1583, 1, 1); n <= julian_day(2100, 12, 31); n += 97) {
    const CalendarTime d = julian_day_to_date(n);
    const int s = (n * 7919) % 86400;
    // The remainder takes the sign of n, and days before 1899-12-30 are negative. Day -1 would
    // give -7919, which becomes 78481.
    const int sec = s < 0 ? s + 86400 : s;
    int y, mo, dd, h, mi, se;
    calendar_from_julian(julian_day_fraction(d.year, d.month, d.day, sec / 3600, (sec / 60) % 60, sec % 60), y, mo,
                         dd, h, mi, se);
    ASSERT_EQ(y, d.year);
    ASSERT_EQ(mo, d.month);
    ASSERT_EQ(dd, d.day);
    ASSERT_EQ(h * 3600 + mi * 60 + se, sec) << n;
  }
}

TEST(Clocks, WallSecondsOfARecordAndMonotonicClock) {
  DateTimeRecord r;
  r.year = 2000;
  r.month = 1;
  r.day = 1;
  r.utc_diff_min = 120;
  r.second = 1;
  r.millisecond = 500;
  // The UTC difference of 120 minutes does not enter the result: it is local day 36526 in seconds
  // plus 1.5.
  EXPECT_EQ(clock_wall_seconds(r), 36526.0 * 86400.0 + 1.5);
  const double a = clock_wall_seconds();
  const double b = clock_wall_seconds();
  // Two readings in a row may be equal, so the test only asks that the clock does not go back.
  EXPECT_GE(b, a);
  EXPECT_GE(clock_cpu_seconds(), 0.0);
  const DateTimeRecord now = clock_local_now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

TEST(Calendar, DayOfYear) {
  struct Case {
    int year, doy, month, day;
  };
  // Day 60 is 29 February in 2000 but 1 March in 2001.
  const Case cases[] = {{2000, 60, 2, 29}, {1900, 60, 2, 29}, {2001, 60, 3, 1}, {2001, 366, 12, 32},
                        {2001, 1, 1, 1},   {2001, 31, 1, 31}, {2001, 32, 2, 1}, {2000, 366, 12, 31},
                        {2001, 335, 12, 1}, {2001, -3, 1, -3}};
  TestConsole c;
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << k.year << " day " << k.doy);
    int m = 0, d = 0;
    day_of_year_to_date(c.d, k.year, k.doy, m, d);
    EXPECT_EQ(m, k.month);
    EXPECT_EQ(d, k.day);
  }
  int m = 0, d = 0;
  EXPECT_THROW(day_of_year_to_date(c.d, 2001, 0, m, d), RunStop);
  // The stream was not cleared after the table, so this match also proves that none of the earlier
  // cases printed anything.
  EXPECT_EQ(c.out.str(), "\nERROR: Invalid Julien Day:\n Year: 2001, Julein day: 0\n   Press any key to continue.\n");
}

TEST(Calendar, RampCosine) {
  EXPECT_EQ(ramp_cosine(0.0f, 6.0f), 0.0f);
  EXPECT_NEAR(ramp_cosine(3.0f, 6.0f), 0.5f, 1e-7);
  EXPECT_EQ(ramp_cosine(6.0f, 6.0f), 1.0f);
  // Past the ramp length the factor stays at 1.
  EXPECT_EQ(ramp_cosine(9.0f, 6.0f), 1.0f);
}

TEST(Calendar, DateCodes) {
  struct Case {
    int code, status, year, month, day, hour;
  };
  // The digits are month, day and hour from the right, with the year in front. Years up to 30
  // become 20xx and from 31 on 19xx. Leading zeros are lost in an integer, so 4103112 means year
  // 04. Nine digits hold a full year and a one-digit hour. Below 10000 there is no date: the
  // status is -1 and the year returns the code.
  const Case cases[] = {
      {14103112, 0, 2014, 10, 31, 12}, {93103112, 0, 1993, 10, 31, 12}, {30123118, 0, 2030, 12, 31, 18},
      {31123118, 0, 1931, 12, 31, 18}, {2014103112, 0, 2014, 10, 31, 12}, {4103112, 0, 2004, 10, 31, 12},
      {103112, 0, 2000, 10, 31, 12},   {13112, 0, 2000, 1, 31, 12},      {201410311, 0, 2014, 10, 31, 1},
      {9999, -1, 9999, 0, 0, 77},      {0, -1, 0, 0, 0, 77},             {-5, -1, -5, 0, 0, 77},
      {10000, 0, 2000, 1, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.code);
    // The starting values differ from the expected zeros, so a field that is not written shows up;
    // 77 marks the untouched hour.
    int y = -1, mo = -1, d = -1, h = 77, mi = -1, s = -1;
    EXPECT_EQ(date_code_to_calendar(k.code, y, mo, d, h, mi, s), k.status);
    EXPECT_EQ(y, k.year);
    EXPECT_EQ(mo, k.month);
    EXPECT_EQ(d, k.day);
    EXPECT_EQ(h, k.hour);  // left unchanged when there is no date
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(s, 0);
  }
}

TEST(TimeText, Cal2Str) {
  TestConsole c;
  // The second argument is the width of the text: 25 with milliseconds, 21 with seconds, 12 for
  // the date alone. Wider texts are padded with blanks on the right.
  EXPECT_EQ(time_cal2str(c.d, 25, 2014, 10, 31, 12, 5, 3, 7), "  2014-10-31 12:05:03.007");
  EXPECT_EQ(time_cal2str(c.d, 21, 2014, 10, 31, 12, 5, 3), "  2014-10-31 12:05:03");
  EXPECT_EQ(time_cal2str(c.d, 12, 2014, 10, 31), "  2014-10-31");
  EXPECT_EQ(time_cal2str(c.d, 12, 2014, 10, 31, 12, 5), "  2014-10-31");  // no second: date alone
  EXPECT_EQ(time_cal2str(c.d, 15, 2014, 1, 2), "  2014-01-02   ");
  EXPECT_EQ(time_cal2str(c.d, 12, 12345, 123, 5), "  ****-**-05");
  EXPECT_EQ(time_cal2str(c.d, 12, 800, 1, 1), "  0800-01-01");
  EXPECT_EQ(time_cal2str(c.d, 25, 2014, 10, 31, 9, 0, 0, 1234), "  2014-10-31 09:00:00.***");
  // A number too wide for its field turns into asterisks without a warning.
  EXPECT_EQ(c.out.str(), "");
  // Too short: a warning and blanks.
  EXPECT_EQ(time_cal2str(c.d, 21, 2014, 10, 31, 12, 5, 3, 7), std::string(21, ' '));
  // The milliseconds were given, so 25 characters are needed. The text is not shortened to the 21
  // that would hold the seconds.
  EXPECT_EQ(c.out.str(), "\nWARNING: Could not convert calender to string in time_cal2str()\n\n");
}

TEST(TimeText, Sec2Str) {
  struct Case {
    double s;
    int width;
    const char* want;
  };
  // Leading units that are zero are dropped, so the least width is 9, 17, 25 or 37. For 93784.5,
  // one day leaves 7384.5, two hours leave 184.5, and three minutes leave 4.5 s. The days have
  // five places, so 100000 gives asterisks.
  const Case cases[] = {
      {93784.5, 37, "    1 days,  2 hrs,  3 min,   4.500 s"},
      {0.0, 9, "  0.000 s"},
      {0.0, 12, "  0.000 s   "},
      {59.9996, 9, " 60.000 s"},  // the rounding does not carry into the minutes
      {3725.25, 25, " 1 hrs,  2 min,   5.250 s"},
      {125.0, 17, " 2 min,   5.000 s"},
      {0.0005, 9, "  0.001 s"},  // half a millisecond rounds away from zero
      {86400.0 * 100000, 37, "***** days,  0 hrs,  0 min,   0.000 s"},
      {86400.0 * 3 + 59.9996, 37, "    3 days,  0 hrs,  0 min,  60.000 s"},
      {1e6, 40, "   11 days, 13 hrs, 46 min,  40.000 s   "},
  };
  TestConsole c;
  for (const auto& k : cases) {
    SCOPED_TRACE(k.s);
    EXPECT_EQ(time_sec2str(c.d, k.s, k.width), k.want);
  }
  EXPECT_EQ(c.out.str(), "");
  // The text needs 37 characters, one more than allowed here, so blanks and a warning come back.
  EXPECT_EQ(time_sec2str(c.d, 93784.5, 36), std::string(36, ' '));
  EXPECT_EQ(c.out.str(), "\nWARNING: Could not convert time to string in time_sec2str()\n\n");
  const Dhms p = seconds_to_dhms(93784.5);
  EXPECT_EQ(p.days, 1);
  EXPECT_EQ(p.hours, 2);
  EXPECT_EQ(p.minutes, 3);
  EXPECT_EQ(p.seconds, 4);
  EXPECT_EQ(p.milliseconds, 500);
}

TEST(Watches, StartStopPrintAndErrors) {
  TestConsole c;
  WatchTable t;
  watch_default(t);
  watch_init(t);
  // Watch numbers start at 1, while the array behind them starts at 0.
  const int i = watch_start(c.d, t, "flow");
  EXPECT_EQ(i, 1);
  const double start = t.watches[0].wall_start;
  // Trailing blanks in a name are ignored, so this finds the same watch.
  EXPECT_EQ(watch_start(c.d, t, "flow  "), 1);  // running: warns, changes nothing
  EXPECT_EQ(t.watches[0].wall_start, start);
  EXPECT_EQ(c.out.str(), "\nWARNING:  Trying to starts running watch:\nflow\n\n");
  c.out.str("");
  watch_stop(c.d, t, std::string_view("flow"));
  EXPECT_FALSE(t.watches[0].running);
  EXPECT_GE(t.watches[0].wall_total, 0.0);
  // Looking up an unknown name adds it to the table.
  EXPECT_EQ(watch_find(c.d, t, "waves"), 2);
  EXPECT_EQ(t.count, 2);
  watch_print(c.d, t);
  const std::string printed = c.out.str();
  // Only the header is compared as a block, because the times of flow vary. The waves watch was
  // never started, so its line can be checked in full.
  EXPECT_EQ(printed.substr(0, 66), "\n Watch Name                    Clock Time (sec)   CPU Time (sec)\n");
  EXPECT_NE(printed.find("\n waves                             0.0000          0.0000\n"), std::string::npos);
  c.out.str("");
  watch_print_status(c.d);
  EXPECT_EQ(c.out.str(), "Watches                         ON\n");

  // Without a name the watch is chosen by number; no number, 0 and 51 all lie outside the table
  // and stop the run.
  EXPECT_THROW(watch_stop(c.d, t, std::nullopt), RunStop);
  EXPECT_THROW(watch_stop(c.d, t, std::nullopt, 51), RunStop);
  EXPECT_THROW(watch_stop(c.d, t, std::nullopt, 0), RunStop);
  c.out.str("");
  EXPECT_THROW(watch_stop(c.d, t, std::nullopt, 2), RunStop);  // never started
  EXPECT_EQ(c.out.str(), "\nERROR:  Trying to stop inactive watch: 2\n   Press any key to continue.\n");
  // Two watches exist already, so this fills the table to its limit and the next new name must
  // stop the run.
  for (int k = 3; k <= kMaxWatches; ++k) watch_find(c.d, t, "w" + std::to_string(k));
  c.out.str("");
  EXPECT_THROW(watch_find(c.d, t, "one too many"), RunStop);
  EXPECT_EQ(c.out.str(), "\nERROR:  Maximum size of watches 50exceeded\n   Press any key to continue.\n");
  watch_destroy(t);
  EXPECT_EQ(t.count, 0);
}

}  // namespace
}  // namespace qel
