// Clocks, calendar and time text: processor and elapsed-time clocks, day
// numbers (day 0 = 1899-12-30) and day values (held in double), date stamps, the texts of a date and of a duration, and named stopwatches.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// Date-and-time record in the order of the platform query: year, month, day, difference
/// from UTC in minutes, hour, minute, second, millisecond.
struct DateTimeRecord {
  int year = 0;
  int month = 0;
  int day = 0;
  int utc_diff_min = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

/// A calendar date and time of day (all 32-bit integers).
struct CalendarTime {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// ---- clocks
/// Processor time (user + system) used by the process so far, seconds.
double clock_cpu_seconds();
/// Seconds from a monotonic clock: only differences mean anything (elapsed times).
double clock_wall_seconds();
/// Seconds since 1899-12-30 00:00 of the record's date and time (UTC difference unused):
/// ((hour*3600 + minute*60) + second) + millisecond*0.001 + day number*86400.
double clock_wall_seconds(const DateTimeRecord& rec);
/// The current local date and time (for printed dates only).
DateTimeRecord clock_local_now();
/// The system clock's count divided by its rate, seconds (steady clock); offered.
double clock_system_seconds();

// ---- calendar
/// Day number of a Gregorian date (day 0 = 1899-12-30; proleptic before 1582).
int julian_day(int year, int month, int day);
/// Date of a day number (inverse of julian_day).
CalendarTime julian_day_to_date(int day_number);
void julian_day_to_date(int day_number, int& year, int& month, int& day);
/// Day value: day number + hour/24 + minute/1440 + second/86400 (double).
double julian_day_fraction(int year, int month, int day, int hour, int minute, int second);
/// Date and time of a day value; seconds truncated (never rounded up), after allowing
/// for the round-off of a double day value (well below a millisecond).
CalendarTime calendar_from_julian(double day_value);
void calendar_from_julian(double day_value, int& year, int& month, int& day, int& hour,
                          int& minute, int& second);
/// Month and day of the month of a 1-based day of the year (every 4th year a leap year);
/// day 0 stops the run ("Invalid Julien Day: ").
void day_of_year_to_date(DiagRecord& d, int year, int day_of_year, int& month, int& day);
/// Decodes a start date text YYDDD: two digits of the year (00..68 are 2000..2068, 69..99
/// are 1969..1999) and three of the day of that year. Returns an empty text, or why the
/// text is not such a date (a day past the end of the year included; day 0 is left to
/// day_of_year_to_date).
std::string decode_yyddd(std::string_view text, int& year, int& day_of_year);
/// Cosine ramp 0.5 - 0.5 cos(pi min(t, T) / T); t and T in hours, T > 0.
real ramp_cosine(real t, real T);
/// Decodes an integer date stamp (MDDHH .. YYYYMMDDHH). Returns the status: 0 a date,
/// -1 no date (year = code, month = day = 0, hour unchanged). minute = second = 0 always.
int date_code_to_calendar(int code, int& year, int& month, int& day, int& hour, int& minute,
                          int& second);

// ---- time texts (results are exactly `width` characters, left-aligned, blank-padded)
/// "  YYYY-MM-DD" (12), "  YYYY-MM-DD hh:mm:ss" (21, with a second) or
/// "  YYYY-MM-DD hh:mm:ss.mmm" (25, with second and millisecond); a number too wide for
/// its field shows asterisks. A width too short for the layout warns and gives blanks.
std::string time_cal2str(DiagRecord& d, int width, int year, int month, int day,
                         std::optional<int> hour = std::nullopt,
                         std::optional<int> minute = std::nullopt,
                         std::optional<int> second = std::nullopt,
                         std::optional<int> millisecond = std::nullopt);
/// A duration: "DDDDD days, HH hrs, MM min, SSS.SSS s" dropping leading zero units
/// (e.g. 0 s -> "  0.000 s"); a width too short warns and gives blanks.
std::string time_sec2str(DiagRecord& d, double seconds, int width);

/// Whole days, hours, minutes and seconds of a duration, and the milliseconds (rounded).
struct Dhms {
  int days = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int milliseconds = 0;
};
Dhms seconds_to_dhms(double seconds);

// ---- watches (named stopwatches; offered, no part of a run uses them)
constexpr int kMaxWatches = 50;

struct Watch {
  bool active = false;
  bool running = false;
  std::string name;  ///< compared with trailing blanks ignored
  double cpu_start = 0.0;
  double cpu_total = 0.0;
  double wall_start = 0.0;
  double wall_total = 0.0;
};

struct WatchTable {
  int count = 0;
  std::array<Watch, kMaxWatches> watches{};  ///< watch i is watches[i - 1]
  bool created = false;
};

void watch_default(WatchTable& t);
void watch_init(WatchTable& t);
void watch_destroy(WatchTable& t);
/// Index (1-based) of the named watch, added when new; a 51st stops the run.
int watch_find(DiagRecord& d, WatchTable& t, std::string_view name);
/// Starts the named watch (warns if it is running); returns its index.
int watch_start(DiagRecord& d, WatchTable& t, std::string_view name);
/// Stops a watch by index (when given) or by name; neither given stops the run.
void watch_stop(DiagRecord& d, WatchTable& t, std::optional<std::string_view> name,
                std::optional<int> index = std::nullopt);
void watch_print(DiagRecord& d, const WatchTable& t);
void watch_print_status(DiagRecord& d);

}  // namespace qel
