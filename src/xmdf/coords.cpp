// The "Coordinates" group (datum, unit and zone codes, ellipsoid, WKT text) and the
// conversion between calendar dates and the Julian days of "Reftime".
#include <cmath>

#include "xmdf/private.h"

namespace qel {

// The result is 1 only when both the group and its "Version" have been written. When the version
// write fails, its negative status is returned and the new group is still open in `id`.
xid xmdf_create_coordinate_group(xid file, xid& id) {
  id = xmdf_p_create_group(file, "Coordinates", "Coordinates");
  if (id < 0) return 0;
  const int version = 2;
  xid st = xmdf_p_write_int_attr(id, "Version", 1, &version);
  return st < 0 ? st : 1;
}

xid xmdf_open_coordinate_group(xid file, xid& id) {
  return xmdf_open_group(file, "Coordinates", id);
}

// Returns 0 whatever happens, so a caller cannot tell a stored 1 from a failed read; new groups
// carry 2.
xid xmdf_read_coord_version(xid group, int& version) {
  H5Silence quiet;  // a group without "Version" is simply of the first layout
  if (xmdf_p_read_int_attr(group, "Version", 1, &version) < 0) version = 1;
  return 0;
}

// `local` is set to false when the read fails, and a stored value other than 1 counts as false
// too.
xid xmdf_read_coord_local(xid group, bool& local) {
  int v = 0;
  xid st = xmdf_p_read_int_attr(group, "Local", 1, &v);
  local = st >= 0 && v == 1;
  return st;
}

xid xmdf_write_coord_local(xid group, bool local) {
  const int v = local ? 1 : 0;
  return xmdf_p_write_int_attr(group, "Local", 1, &v);
}

xid xmdf_write_wkt(xid group, const std::string& text) {
  return xmdf_p_write_string_attr(group, "WKT", text);
}

xid xmdf_wkt_length(xid group, int& length) {
  std::vector<std::string> t;
  xid st = xmdf_p_read_string_attr(group, "WKT", 1, t);
  if (st >= 0) length = static_cast<int>(t.at(0).size());
  return st;
}

xid xmdf_read_wkt(xid group, std::string& text) {
  std::vector<std::string> t;
  xid st = xmdf_p_read_string_attr(group, "WKT", 1, t);
  if (st >= 0) text = t.at(0);
  return st;
}

// Each use defines a reader and a writer for one single-valued attribute. The integer code and the
// double value of "Latitude" share one attribute name, as do those of "Longitude", so a group
// holds one attribute for both forms.
#define XMDF_INT_ATTR(read_fn, write_fn, name)                                                \
  xid read_fn(xid group, int& value) { return xmdf_p_read_int_attr(group, name, 1, &value); } \
  xid write_fn(xid group, int value) { return xmdf_p_write_int_attr(group, name, 1, &value); }
#define XMDF_DOUBLE_ATTR(read_fn, write_fn, name)           \
  xid read_fn(xid group, double& value) {                   \
    return xmdf_p_read_double_attr(group, name, 1, &value); \
  }                                                         \
  xid write_fn(xid group, double value) { return xmdf_p_write_double_attr(group, name, 1, &value); }

XMDF_INT_ATTR(xmdf_read_horizontal_datum, xmdf_write_horizontal_datum, "HorizontalDatum")
XMDF_INT_ATTR(xmdf_read_horizontal_units, xmdf_write_horizontal_units, "HorizontalUnits")
XMDF_INT_ATTR(xmdf_read_vertical_datum, xmdf_write_vertical_datum, "VerticalDatum")
XMDF_INT_ATTR(xmdf_read_vertical_units, xmdf_write_vertical_units, "VerticalUnits")
XMDF_INT_ATTR(xmdf_read_latitude_code, xmdf_write_latitude_code, "Latitude")
XMDF_INT_ATTR(xmdf_read_longitude_code, xmdf_write_longitude_code, "Longitude")
XMDF_INT_ATTR(xmdf_read_utm_zone, xmdf_write_utm_zone, "UtmZone")
XMDF_INT_ATTR(xmdf_read_spc_zone, xmdf_write_spc_zone, "SpcZone")
XMDF_INT_ATTR(xmdf_read_hpgn_area, xmdf_write_hpgn_area, "HpgnArea")
XMDF_INT_ATTR(xmdf_read_ellipse, xmdf_write_ellipse, "Ellipse")
XMDF_DOUBLE_ATTR(xmdf_read_latitude_value, xmdf_write_latitude_value, "Latitude")
XMDF_DOUBLE_ATTR(xmdf_read_longitude_value, xmdf_write_longitude_value, "Longitude")
XMDF_DOUBLE_ATTR(xmdf_read_major_r, xmdf_write_major_r, "MajorR")
XMDF_DOUBLE_ATTR(xmdf_read_minor_r, xmdf_write_minor_r, "MinorR")
#undef XMDF_INT_ATTR
#undef XMDF_DOUBLE_ATTR

// ---- Calendar ↔ Julian day ------------------------------------------------------------

xid xmdf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                            double& julian) {
  if (year == 0) return -1;
  // Fields out of range would give a plausible but wrong day number.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59)
    return -1;
  // The days the Gregorian reform removed.
  if (era == 1 && year == 1582 && month == 10 && day >= 5 && day <= 14) return -1;
  // Astronomical numbering closes the gap at the missing year 0: era 0 with year 1 becomes 0, and
  // year 2 becomes -1.
  const double y = era == 0 ? 1.0 - year : static_cast<double>(year);
  double jy, jm;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month > 2) {
    jy = y;
    jm = month + 1.0;
  } else {
    jy = y - 1.0;
    jm = month + 13.0;
  }
  // For 2000-01-01, jy is 1999 and jm is 14: 730134 + 428 + 1 + 1720995 = 2451558, and the
  // Gregorian correction below takes off 13 to give 2451545.
  double j = std::floor(std::floor(365.25 * jy) + std::floor(30.6001 * jm) + day + 1720995.0);
  // 588829 is 15 + 31 * (10 + 12 * 1582), so the test holds from 1582-10-15 onwards and older
  // dates keep the Julian calendar.
  if (day + 31.0 * (month + 12.0 * y) >= 588829.0) {
    const double a = std::floor(0.01 * jy);
    j = j + 2.0 - a + std::floor(0.25 * a);
  }
  // Julian days start at noon, so midnight lies half a day back: hour 0 of 2000-01-01 gives
  // 2451544.5 and hour 12 gives 2451545.0.
  double f = hour / 24.0 - 0.5;
  if (f < 0.0) {
    f += 1.0;
    j -= 1.0;
  }
  julian = j + ((minute + second / 60.0) / 60.0 / 24.0 + f);
  return 1;
}

namespace {

int days_in_month(int year, int month) {
  // `year` is signed with no year 0 (-1 is 1 BC); the Julian rule applies before 1583.
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month != 2) return days[month - 1];
  // -1 becomes 0 and -5 becomes -4, both leap years.
  const int astro = year < 0 ? year + 1 : year;
  bool leap;
  if (year < 1583)
    leap = astro % 4 == 0;
  else
    leap = (astro % 4 == 0 && astro % 100 != 0) || astro % 400 == 0;
  return leap ? 29 : 28;
}

void next_day(int& year, int& month, int& day) {
  if (year == 1582 && month == 10 && day == 4) {
    day = 15;  // the day after the last Julian date is the first Gregorian one
    return;
  }
  if (++day > days_in_month(year, month)) {
    day = 1;
    if (++month > 12) {
      month = 1;
      if (++year == 0) year = 1;
    }
  }
}

}  // namespace

xid xmdf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                            int& second, double julian) {
  double j = std::floor(julian);
  double f = julian - j;
  // Move to the civil day (midnight-based) before choosing the calendar: testing the
  // noon-based day first would put 1582-10-15 00:00 to 12:00 on the Julian "10-05".
  f += 0.5;
  if (f >= 1.0) {
    f -= 1.0;
    j += 1.0;
  }
  double a;
  // 2299161 is the day number of 1582-10-15. There alpha is 11 and a becomes j + 1 + 11 - 2, which
  // puts back the ten dropped days.
  if (j >= 2299161.0) {
    const double alpha = std::floor(((j - 1867216.0) - 0.25) / 36524.25);
    a = j + 1.0 + alpha - std::floor(0.25 * alpha);
  } else {
    a = j;
  }
  const double b = a + 1524.0;
  const double c = std::floor((b - 2439870.0 - 122.1) / 365.25 + 6680.0);
  const double d = std::floor(365.25 * c);
  const double e = std::floor((b - d) / 30.6001);
  day = static_cast<int>(std::floor((b - d) - std::floor(30.6001 * e)));
  month = static_cast<int>(std::floor(e - 1.0));
  // e runs from 4 for March to 15 for February, so January and February arrive here as 13 and 14.
  if (month > 12) month -= 12;
  year = static_cast<int>(std::floor(c - 4715.0));
  // c counts years that begin in March, so c - 4715 fits January and February, and the later
  // months need one less.
  if (month > 2) --year;
  // Back to numbering without a year 0: 0 becomes -1, which leaves as year 1 of era 0.
  if (year <= 0) --year;
  const double h24 = 24.0 * f;
  hour = static_cast<int>(std::floor(h24));
  minute = static_cast<int>(std::floor((h24 - hour) * 60.0));
  const double r = ((h24 - hour) * 60.0 - minute) * 60.0;
  second = static_cast<int>(std::floor(r));
  // Rounds to the nearest second; 23:59:59.7 becomes 60 seconds and carries through minute and
  // hour into next_day, which knows the 1582 gap and the month lengths.
  if (r - std::floor(r) > 0.5) ++second;
  if (second >= 60) {
    second = 0;
    ++minute;
  }
  if (minute >= 60) {
    minute = 0;
    ++hour;
  }
  if (hour >= 24) {
    hour = 0;
    next_day(year, month, day);
  }
  if (year < 0) {
    year = -year;
    era = 0;
  } else {
    era = 1;
  }
  return 1;
}

}  // namespace qel
