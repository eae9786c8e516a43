// The constituent table (names, speeds in deg/h, species) and the astronomical arguments
// that give each year's nodal factors and equilibrium arguments. The year rows are
// computed once, on first use, from the same formulas at 00:00 of 1 January and rounded
// to three decimals, so that table and formulas can never disagree.
#include "tides/constituents.h"

#include <array>
#include <cmath>
#include <string_view>

#include "core/ftext.h"

namespace qel {

namespace {

// Serves constituent data along two paths that share one set of formulas and one order of
// positions. The per-year path fills a table from rows that are computed once and cached, while
// the per-run path evaluates the formulas for the run's own start and middle and picks out the
// constituents asked for by name. Both go through tide_astro_factors, which takes the astronomical
// state from astro and returns factors and arguments by position. Position is the only link
// between names, speeds, factors and arguments, so a constituent must be added or moved in every
// list at once.
struct Row {
  const char* name;
  real speed;
  int species;
};

// Speeds are the nearest floats to the published values; the compound constituents are
// the sums of their parts in float, as the harmonic sum expects.
constexpr real kM2 = 28.9841042f, kS2 = 30.0f, kK1 = 15.0410686f, kN2 = 28.4397295f;

// The f and v lists in tide_astro_factors follow this order, and positions 16, 18 and 33 (LDA2,
// M1, L2) are also written as plain numbers further down.
const Row kRows[kTideNcons] = {
    {"M2", kM2, 2},           {"S2", kS2, 2},           {"N2", kN2, 2},
    {"K1", kK1, 1},           {"M4", 2.0f * kM2, 4},    {"O1", 13.9430356f, 1},
    {"M6", 86.9523127f, 6},   {"MK3", 44.0251729f, 3},  {"S4", 60.0f, 4},
    {"MN4", 57.4238319f, 4},  {"NU2", 28.5125828f, 2},  {"S6", 90.0f, 6},
    {"MU2", 27.9682083f, 2},  {"2N2", 27.8953552f, 2},  {"OO1", 16.1391010f, 1},
    {"LDA2", 29.4556255f, 2}, {"S1", 15.0f, 1},         {"M1", 14.4966936f, 1},
    {"J1", 15.5854435f, 1},   {"MM", 0.5443747f, 0},    {"SSA", 0.0821373f, 0},
    {"SA", 0.0410686f, 0},    {"MSF", 1.0158958f, 0},   {"MF", 1.0980331f, 0},
    {"RHO1", 13.4715147f, 1}, {"Q1", 13.3986609f, 1},   {"T2", 29.9589329f, 2},
    {"R2", 30.0410671f, 2},   {"2Q1", 12.8542862f, 1},  {"P1", 14.9589314f, 1},
    {"2SM2", 31.0158958f, 2}, {"M3", 43.4761563f, 3},   {"L2", 29.5284786f, 2},
    {"2MK3", 2.0f * kM2 - kK1, 3}, {"K2", 30.0821373f, 2}, {"M8", 115.9364166f, 8},
    {"MS4", kM2 + kS2, 4},
};

constexpr double kDeg = 0.017453292;  // deg -> rad
constexpr double kRad = 57.29578;     // rad -> deg

// trunc rounds toward zero, so the remainder keeps the sign of x and a negative one needs a full
// turn added: 725 gives 5, and -30 gives 330.
double reduce360(double x) {
  double r = x - 360.0 * std::trunc(x / 360.0);
  if (r < 0.0) r += 360.0;
  return r;
}

double sind(double a) { return std::sin(a * kDeg); }
double cosd(double a) { return std::cos(a * kDeg); }
double tand(double a) { return std::tan(a * kDeg); }
double atand(double v) { return std::atan(v) * kRad; }

// Angle of numerator s and denominator c by the quadrant rule of the M1 argument.
double quadrant_angle(double s, double c) {
  // On the vertical axis the quotient does not exist, so the sign of s decides; 0/0 counts as 0.
  if (c == 0.0) return s > 0.0 ? 90.0 : (s < 0.0 ? 270.0 : 0.0);
  const double a = atand(s / c);
  // atand only covers -90 to 90, so the signs restore the quadrant: s = 1, c = -1 gives -45 and
  // then 135, while s = -1, c = 1 gives 315.
  if (c < 0.0) return a + 180.0;
  if (s <= 0.0) return a + 360.0;
  return a;
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Leap days between 1 January 1900 and 1 January of `year` (Gregorian calendar).
int leap_days_since_1900(int year) {
  long days = 0;
  // Years before 1900 count backwards: 1905 gives 1 (1904), 1896 gives -1 (1896 itself), and 1900
  // is not a leap year.
  if (year >= 1900)
    for (int y = 1900; y < year; ++y) days += leap(y);
  else
    for (int y = year; y < 1900; ++y) days -= leap(y);
  return static_cast<int>(days);
}

struct Astro {
  double N, p, h, p1, s, I, nu, xi, P, nup, nupp;
};

Astro astro(int year, int day_of_year, double hour) {
  const double y = year - 1900;
  const double d = day_of_year - 1 + leap_days_since_1900(year);
  Astro a{};
  a.N = reduce360(259.15607 - 19.328186 * y - 0.052953932 * d - 0.002206414 * hour);
  a.p = reduce360(334.38373 + 40.662464 * y + 0.11140402 * d + 0.004641834 * hour);
  a.h = reduce360(280.18951 - 0.23872499 * y + 0.9856473 * d + 0.04106864 * hour);
  a.p1 = reduce360(281.22086 + 0.01717836 * y + 0.000047064 * d + 0.000001961 * hour);
  a.s = reduce360(277.02563 + 129.38483 * y + 13.176396 * d + 0.54901654 * hour);
  a.I = reduce360(std::acos(0.9136949 - 0.0356926 * cosd(a.N)) * kRad);
  a.nu = std::asin(0.0897056 * sind(a.N) / sind(a.I)) * kRad;
  // For N above 180 the arctangent turns negative and xi comes out a full turn higher. This does
  // no harm, since xi enters the arguments only in whole multiples and they are reduced
  // afterwards.
  a.xi = a.N - 2.0 * atand(0.64412 * tand(a.N / 2.0)) - a.nu;
  a.P = reduce360(a.p - a.xi);
  a.nup = atand(sind(a.nu) / (cosd(a.nu) + 0.334766 / sind(2.0 * a.I)));
  const double si = sind(a.I);
  a.nupp = 0.5 * atand(sind(2.0 * a.nu) / (cosd(2.0 * a.nu) + 0.0726184 / (si * si)));
  return a;
}

// One row of computed year values.
struct YearRow {
  std::array<real, kTideNcons> f{}, vu{};
};

const std::array<YearRow, kTideLastYear - kTideFirstYear + 1>& year_rows() {
  // The static local runs the lambda on the first call only; later calls return the same 201 rows.
  static const auto rows = [] {
    std::array<YearRow, kTideLastYear - kTideFirstYear + 1> r{};
    Array1<double> f(kTideNcons), vu(kTideNcons);
    for (int y = kTideFirstYear; y <= kTideLastYear; ++y) {
      tide_astro_factors(y, 1, 0.0, 0.0, f, vu);
      YearRow& row = r[static_cast<std::size_t>(y - kTideFirstYear)];
      for (int j = 1; j <= kTideNcons; ++j) {
        // The formulas give 0 for these two, which would wipe them out wherever the factor
        // multiplies an amplitude; the yearly table holds 1 instead.
        const bool fixed_f = j == 18 || j == 33;  // M1 and L2
        row.f[static_cast<std::size_t>(j - 1)] =
            fixed_f ? 1.0f : static_cast<real>(std::round(f[j] * 1000.0) / 1000.0);
        double v = std::round(vu[j] * 1000.0) / 1000.0;
        // Rounding can reach a full turn: 359.9997 becomes 360.000 and is stored as 0.
        if (v >= 360.0) v -= 360.0;
        row.vu[static_cast<std::size_t>(j - 1)] = static_cast<real>(v);
      }
    }
    return r;
  }();
  return rows;
}

}  // namespace

void tide_astro_factors(int year, int day_of_year, double hour, double hour_mid,
                        Array1<double>& nodal_f, Array1<double>& eq_arg) {
  nodal_f.assign(kTideNcons, 0.0);
  eq_arg.assign(kTideNcons, 0.0);
  const Astro st = astro(year, day_of_year, hour);
  const Astro md = astro(year, day_of_year, hour_mid);

  const double I = md.I, nu = md.nu;
  const double sI = sind(I), s2I = sind(2.0 * I), cI2 = cosd(I / 2.0), sI2 = sind(I / 2.0);
  const double fO1 = sI * cI2 * cI2 / 0.37988;
  const double fM2 = std::pow(cI2, 4) / 0.91544;
  const double fK1 = std::sqrt(0.8965 * s2I * s2I + 0.6001 * s2I * cosd(nu) + 0.1006);
  // In the order of kRows. Compound constituents multiply the factors of their parts, such as fM2
  // squared for M4 and fM2 * fK1 for MK3.
  const double f[kTideNcons] = {
      fM2, 1.0, fM2, fK1, fM2 * fM2, fO1, fM2 * fM2 * fM2, fM2 * fK1, 1.0, fM2 * fM2,
      fM2, 1.0, fM2, fM2, sI * sI2 * sI2 / 0.0164, fM2, 1.0, 0.0, s2I / 0.7214,
      (2.0 / 3.0 - sI * sI) / 0.5021, 1.0, 1.0, fM2, sI * sI / 0.1578, fO1, fO1, 1.0, 1.0,
      fO1, 1.0, fM2, std::pow(cI2, 6) / 0.8758, 0.0, fM2 * fM2 * fK1,
      std::sqrt(19.0444 * std::pow(sI, 4) + 2.7702 * sI * sI * cosd(2.0 * nu) + 0.0981) + 0.001,
      std::pow(fM2, 4), fM2};

  // Hour angle with its zero at noon: hour 0 gives 180, hour 12 gives 0.
  const double T = reduce360(15.0 * hour + 180.0);
  const double s = st.s, h = st.h, p = st.p, p1 = st.p1;
  const double xi = md.xi, nup = md.nup, nupp = md.nupp, P = md.P;
  const double Q = quadrant_angle((5.0 * cosd(I) - 1.0) * sind(P), (7.0 * cosd(I) + 1.0) * cosd(P));
  const double cot = cosd(I / 2.0) / sind(I / 2.0);
  const double R = atand(sind(2.0 * P) / (cot * cot / 6.0 - cosd(2.0 * P)));
  const double vm2 = 2 * T - 2 * s + 2 * h + 2 * xi - 2 * nu;
  // In the order of kRows. The hourly rate of each entry should match its speed there: for M2, 30
  // - 2 * 0.54902 + 2 * 0.04107 = 28.9841.
  const double v[kTideNcons] = {
      vm2,
      2 * T,
      2 * T - 3 * s + 2 * h + p + 2 * xi - 2 * nu,
      T + h - 90 - nup,
      2 * vm2,
      T - 2 * s + h + 90 + 2 * xi - nu,
      3 * vm2,
      3 * T - 2 * s + 3 * h - 90 + 2 * xi - 2 * nu - nup,
      4 * T,
      4 * T - 5 * s + 4 * h + p + 4 * xi - 4 * nu,
      2 * T - 3 * s + 4 * h - p + 2 * xi - 2 * nu,
      6 * T,
      2 * T - 4 * s + 4 * h + 2 * xi - 2 * nu,
      2 * T - 4 * s + 2 * h + 2 * p + 2 * xi - 2 * nu,
      T + 2 * s + h - 90 - 2 * xi - nu,
      2 * T - s + p + 180 + 2 * xi - 2 * nu,
      T,
      T - s + h - 90 + xi - nu + Q,
      T + s + h - p - 90 - nu,
      s - p,
      2 * h,
      h,
      2 * s - 2 * h,
      2 * s - 2 * xi,
      T - 3 * s + 3 * h - p + 90 + 2 * xi - nu,
      T - 3 * s + h + p + 90 + 2 * xi - nu,
      2 * T - h + p1,
      2 * T + h - p1 + 180,
      T - 4 * s + h + 2 * p + 90 + 2 * xi - nu,
      T - h + 90,
      2 * T + 2 * s - 2 * h - 2 * xi + 2 * nu,
      3 * (T - s + h + xi - nu),
      2 * T - s + 2 * h - p + 180 + 2 * xi - 2 * nu - R,
      3 * T - 4 * s + 3 * h + 90 + 4 * xi - 4 * nu + nup,
      2 * T + 2 * h - 2 * nupp,
      4 * vm2,
      4 * T - 2 * s + 2 * h + 2 * xi - 2 * nu};
  for (int j = 1; j <= kTideNcons; ++j) {
    nodal_f[j] = f[j - 1];
    eq_arg[j] = reduce360(v[j - 1]);
  }
}

int tide_day_of_year(int year, int month, int day) {
  static constexpr int before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  // Clamping keeps the lookup inside the array; the day is added unchecked. 1 March 2000 gives 1 +
  // 59 + 1 = 61.
  const int m = month < 1 ? 1 : (month > 12 ? 12 : month);
  return day + before[m - 1] + ((m >= 3 && leap(year)) ? 1 : 0);
}

void tide_constituent_table(int year, TideConstituentTable& t) {
  for (int j = 1; j <= kTideNcons; ++j) {
    const Row& r = kRows[j - 1];
    t.name[j] = r.name;
    t.speed[j] = r.speed;
    t.species[j] = r.species;
    t.nodal_f[j] = 1.0f;
    t.eq_arg[j] = 0.0f;
  }
  // The neutral values set above stand for years without a row, and the index below stays in
  // range.
  if (year < kTideFirstYear || year > kTideLastYear) return;
  const YearRow& row = year_rows()[static_cast<std::size_t>(year - kTideFirstYear)];
  for (int j = 1; j <= kTideNcons; ++j) {
    t.nodal_f[j] = row.f[static_cast<std::size_t>(j - 1)];
    t.eq_arg[j] = row.vu[static_cast<std::size_t>(j - 1)];
  }
}

int tide_constituent_index(const TideConstituentTable& t, const std::string& name) {
  const std::string_view n = ftext::trim_right(name);
  for (int j = 1; j <= t.name.size(); ++j)
    if (n == t.name[j]) return j;
  return 0;
}

void tide_nodal_factors(DiagRecord& d, int year, int month, int day, real hour, real duration,
                        const Array1<std::string>& names, Array1<real>& speeds,
                        Array1<real>& nodal_f, Array1<real>& eq_arg) {
  std::ostream& out = *d.con.out;
  out << " TIDAL FACTORS STARTING: " << " HR-" << ftext::F(hour, 5, 2) << ",  DAY-"
      << ftext::I(day, 3) << ",  MONTH-" << ftext::I(month, 3) << "  YEAR-" << ftext::I(year, 5)
      << '\n';
  out << " FOR A RUN LASTING " << ftext::F(duration, 8, 2) << " DAYS\n";
  const int doy = tide_day_of_year(year, month, day);
  Array1<double> f, vu;
  // Half the duration in hours is 12 per day: a 30-day run from hour 6 has its middle at hour 366.
  tide_astro_factors(year, doy, hour, hour + 12.0 * duration, f, vu);
  const int n = names.size();
  speeds.assign(n, 0.0f);
  nodal_f.assign(n, 0.0f);
  eq_arg.assign(n, 0.0f);
  for (int k = 1; k <= n; ++k) {
    const std::string_view want = ftext::trim_right(names[k]);
    int found = 0;
    for (int i = 1; i <= kTideNcons && found == 0; ++i) {
      // This lookup knows position 16 only as LAMBDA2, whereas tide_constituent_index finds it as
      // LDA2.
      const std::string_view listed = i == 16 ? std::string_view("LAMBDA2") : std::string_view(kRows[i - 1].name);
      if (want == listed) found = i;
    }
    if (found == 0) {
      out << "ERROR: Constituent not found\n";
      // Flushed so that the message is visible before the wait for input.
      out.flush();
      if (d.con.in) {
        std::string key;
        std::getline(*d.con.in, key);
      }
      throw RunStop{1};
    }
    speeds[k] = kRows[found - 1].speed;
    // Taken unrounded from the formulas, so M1 and L2 keep factor 0 here, unlike in the yearly
    // table.
    nodal_f[k] = static_cast<real>(f[found]);
    eq_arg[k] = static_cast<real>(vu[found]);
  }
}

}  // namespace qel
