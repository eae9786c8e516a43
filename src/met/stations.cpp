// Met stations: the yearly station text files, the station series in the grid's axes and
// the inverse-distance weights over the active cells.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/curves.h"
#include "fileio/datasets.h"
#include "met/drag.h"
#include "met/met.h"
#include "records/model.h"
#include "spatial/proj_convert.h"

namespace qel {

namespace {

// The count takes in skipped lines as well as stored ones. An hourly file of a leap year has 366 x
// 24 = 8784 lines and fits within it.
constexpr int kMaxLinesPerFile = 9000;
// One hour in days (1/24), the margin kept on both sides of the run.
constexpr dreal kOneHourDays = 0.041667;

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing. A folder of that name gives false too.
bool exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// Compares with a tolerance, because the values it is given are floats read from text.
bool near(real v, real target) { return std::fabs(v - target) < 0.0001f; }

// Moves a 0-based vector into a 1-based array of the same length: v[0] lands in a[1].
void copy_into(const std::vector<real>& v, Array1<real>& a) {
  a.assign(static_cast<int>(v.size()));
  for (std::size_t i = 0; i < v.size(); ++i) a[static_cast<int>(i) + 1] = v[i];
}

}  // namespace

// Opens one file for each calendar year from start to end and joins their observations into three
// arrays of equal length, with times in hours from the start. The run stops if a year's file is
// absent or if nothing usable is left at the end.
void met_station_read(Model& m, const std::string& name, const std::string& folder, dreal start, dreal end,
                      Array1<real>& times, Array1<real>& speed, Array1<real>& direction) {
  const CalendarTime c0 = calendar_from_julian(start);
  const CalendarTime c1 = calendar_from_julian(end);
  // The window is wider than the run by an hour at each end, so an observation just before the
  // start is kept with a negative time, such as -0.5 h, and the series can bracket the run.
  const dreal lo = start - kOneHourDays, hi = end + kOneHourDays;
  // Storage grows with the data: a file may hold more than one observation an hour.
  std::vector<real> t, s, d;
  for (int year = c0.year; year <= c1.year; ++year) {
    // No separator is put between folder and name, so the folder must end with its own: "data/"
    // and "st1" give "data/st1h2005.txt" for 2005.
    const std::string file = trim_trailing(folder) + trim_trailing(name) + "h" + ftext::I(year, 4, 4) + ".txt";
    if (!exists(file)) diag_print_error(m.diag, {"Could not find Met Station File: ", file});
    std::ifstream in(file);
    std::string line;
    for (int k = 0; k < 2; ++k) {
      if (!std::getline(in, line)) {
        diag_print_error(m.diag, {"Met Station File ends within its two header lines", "  File: " + file});
      }
    }
    // The breaks below leave this year's file only; the loop over the years goes on with the next
    // one.
    for (int n = 0; n < kMaxLinesPerFile && std::getline(in, line); ++n) {
      ftext::FreeReader r(line);
      int yr = 0, mo = 0, dy = 0, hr = 0, mi = 0;
      real dir = 0.0f, spd = 0.0f;
      // The seven values are read in a fixed order, direction before speed. The first line that
      // does not give them all, a blank one for instance, ends the file.
      if (r.read(yr) != 0 || r.read(mo) != 0 || r.read(dy) != 0 || r.read(hr) != 0 || r.read(mi) != 0 ||
          r.read(dir) != 0 || r.read(spd) != 0)
        break;
      // A direction of 999 or a speed of 99 marks a missing observation. It is dropped with its
      // time, so it leaves a gap in the series and not a false calm.
      if (near(dir, 999.0f) || near(spd, 99.0f)) continue;
      const dreal day = julian_day_fraction(yr, mo, dy, hr, mi, 0);
      // Stopping here relies on the lines being in time order: nothing after the first late
      // observation is looked at.
      if (day > hi) break;
      if (day < lo) continue;
      // True time relative to the start: two observations within the hour before the
      // start must not both land on time 0.
      t.push_back(static_cast<real>((day - start) * 24.0));
      s.push_back(spd);
      d.push_back(dir);
    }
  }
  // Reached when the files exist but each observation was marked missing, unreadable or outside
  // the window.
  if (t.empty()) {
    diag_print_error(m.diag, {"No valid data found for Met Station: " + trim_trailing(name),
                              " Remove station or replace with another"});
  }
  copy_into(t, times);
  copy_into(s, speed);
  copy_into(d, direction);
}

// Takes the stations from positions and raw series to components and cell weights. Until the third
// step wind_x holds the speed and wind_y the direction; afterwards they hold the x and y
// components, so the conversion must run once only on a freshly read series.
void met_station_files(Model& m) {
  MetSettings& set = m.met.set;
  GridRecord& g = m.grid;
  std::vector<MetStation>& sts = m.met.stations;
  const int ns = static_cast<int>(sts.size());

  // 1. Positions: geographic stations are converted into the grid's projection, on the
  //    grid's datum.
  if (set.met_proj.hsystem == HorizSystem::geographic && ns > 0) {
    // The conversion does not change datum, so the stations are given the grid's before it is
    // called.
    set.met_proj.hdatum = g.grid_proj.hdatum;
    // The conversion works in place on plain arrays. Longitude and latitude are therefore copied
    // out, and the results go to x and y, leaving the geographic values as they were.
    std::vector<real> x(static_cast<std::size_t>(ns)), y(static_cast<std::size_t>(ns));
    for (int k = 0; k < ns; ++k) {
      x[static_cast<std::size_t>(k)] = sts[static_cast<std::size_t>(k)].longitude;
      y[static_cast<std::size_t>(k)] = sts[static_cast<std::size_t>(k)].latitude;
    }
    proj_convert_points(m.diag, g, m.proj_conv, set.met_proj, g.grid_proj, ns, x.data(), y.data());
    for (int k = 0; k < ns; ++k) {
      sts[static_cast<std::size_t>(k)].x = x[static_cast<std::size_t>(k)];
      sts[static_cast<std::size_t>(k)].y = y[static_cast<std::size_t>(k)];
    }
  }

  // 2. Series.
  const HydroTime& ht = m.hydro.time;
  for (MetStation& st : sts) {
    const PathParts parts = path_split(st.file);
    if (!trim_trailing(parts.name).empty()) {
      // Only a bare file name is taken relative to the flow path; a name with a folder is used as
      // given.
      if (parts.folder.empty() && !m.run.flow_path.empty()) st.file = m.run.flow_path + trim_trailing(st.file);
      if (!exists(st.file)) diag_print_error(m.diag, {"Could not Find Meteorological File: ", st.file});
    }
    const std::string ext = path_extension(st.file);
    if (ext.substr(0, 2) == "h5") {
      const std::string group = trim_trailing(st.path);
      read_xmdf_real_property(st.file, group, "Times", st.times);
      read_xmdf_real_property(st.file, group, "Magnitude", st.wind_x);
      read_xmdf_real_property(st.file, group, "Direction", st.wind_y);
      // The three datasets may differ in length. The shortest sets the count, so one index is
      // valid in all of them.
      st.npts = std::min({st.times.size(), st.wind_x.size(), st.wind_y.size()});
    } else if (trim_trailing(ext).empty()) {
      // Without an extension the station is a set of yearly text files: the station name replaces
      // the file, and the path is their folder, with wind_file2 standing in when it is blank.
      st.file = st.name;
      if (trim_trailing(st.path).empty()) st.path = set.wind_file2;
      met_station_read(m, st.name, st.path, ht.start_jdate, ht.start_jdate + ht.duration_hrs / 24.0, st.times,
                       st.wind_x, st.wind_y);
      st.npts = st.times.size();
    } else if (ext == "tsd") {
      const TsdTable t = read_tsd_file(m.diag, st.file);
      if (t.nvals < 2) {
        diag_print_error(m.diag, {"Met Station TSD file needs a speed and a direction column",
                                  "  Station: " + trim_trailing(st.name), "  File: " + st.file});
      }
      st.npts = t.nrows;
      st.times.assign(st.npts);
      st.wind_x.assign(st.npts);
      st.wind_y.assign(st.npts);
      for (int k = 1; k <= st.npts; ++k) {
        // Seconds from the table's reference time become hours from the run's start. With a
        // reference one day after the start, 7200 s gives 2 + 24 = 26 h. The sum is done in double
        // before it is narrowed.
        st.times[k] = static_cast<real>(static_cast<dreal>(t.times[k]) / 3600.0 + 24.0 * (t.reftime - ht.start_jdate));
        st.wind_x[k] = t.values(k, 1);
        st.wind_y[k] = t.values(k, 2);
      }
    } else if (ext == "xys") {
      Array1<real> t1;
      read_xys_file(m.diag, st.file, t1, st.wind_x);
      // For this type the path names the direction file. Its times are the ones kept, and the
      // length test below lets one index serve speed and direction.
      read_xys_file(m.diag, st.path, st.times, st.wind_y);
      if (t1.size() != st.times.size()) {
        diag_print_error(m.diag, {"Time series length in wind speed and direction ", "  files do not match",
                                  "  Station: " + trim_trailing(st.name), "  Speed: " + st.file,
                                  "  Direction: " + st.path});
      }
      st.npts = st.times.size();
    } else {
      diag_print_error(m.diag, {"Unsupported Met Station file type: " + ext, "  Station: " + trim_trailing(st.name),
                                "  File: " + st.file, "  File must be *.h5, *.tsd, *.xys or a station name"});
    }
  }

  // 3.-5. Missing points, components at the reference height in the grid's axes, smoothing.
  const real phi0 = (g.grid_angle + 180.0f) * 0.017453292f;
  for (MetStation& st : sts) {
    const real f = wind_profile_power(st.anemometer_height) * st.wind_factor;
    for (int k = 1; k <= st.npts; ++k) {
      // A zero speed makes both components zero whatever the direction holds, so a marker such as
      // -999 never reaches the result as an angle.
      if (st.wind_x[k] < -90.0f || st.wind_y[k] < -900.0f) st.wind_x[k] = 0.0f;  // calm
      const real sp = st.wind_x[k] * f;
      // Directions tell where the wind comes from; the 180 degrees in phi0 turn them to where it
      // goes, and the grid angle brings them into the grid's axes. With a grid angle of 0, a wind
      // from 270 gives theta = 450 degrees, so x = +sp and y = 0.
      const real theta = st.wind_y[k] * 0.017453292f + phi0;
      st.wind_x[k] = sp * std::sin(theta);
      st.wind_y[k] = sp * std::cos(theta);
    }
    // Smoothing follows the conversion because directions cannot be averaged as numbers: 350 and
    // 10 degrees would give 180.
    if (st.smooth_iter > 0 && st.smooth_width > 1 && st.npts > 0) {
      smooth_moving_avg(st.smooth_iter, st.smooth_width, st.npts, st.wind_x.data());
      smooth_moving_avg(st.smooth_iter, st.smooth_width, st.npts, st.wind_y.data());
    }
  }

  // 6. Inverse-distance weights over the active cells.
  m.met.station_weights.assign(g.ncells, ns, 0.0f);
  // Global cell centres (unstructured grids hold them in x and y).
  const bool have_global = g.global_centres && g.ncells > 0;
  // Each cell takes two passes over the stations: the first stores raw weights and their sum, the
  // second divides by that sum, which is not known earlier.
  for (int i = 1; i <= g.ncells; ++i) {
    const real gxi = have_global ? grid_x_global(g, i) : g.x[i];
    const real gyi = have_global ? grid_y_global(g, i) : g.y[i];
    int on_station = 0;
    double sum = 0.0;
    for (int k = 1; k <= ns; ++k) {
      const MetStation& st = sts[static_cast<std::size_t>(k - 1)];
      const double dx = static_cast<double>(st.x) - gxi;
      const double dy = static_cast<double>(st.y) - gyi;
      const double d = std::sqrt(dx * dx + dy * dy);
      // If several stations lie exactly on the centre, the first one takes the weight.
      if (d == 0.0 && on_station == 0) on_station = k;
      // A distance of 0 is kept out of the power, which would be infinite for a positive exponent
      // and spoil the sum.
      const double w = d == 0.0 ? 0.0 : std::pow(d, -static_cast<double>(st.power));
      m.met.station_weights(i, k) = static_cast<real>(w);
      sum += w;
    }
    for (int k = 1; k <= ns; ++k) {
      // A station on the cell centre takes the whole weight.
      if (on_station != 0) {
        m.met.station_weights(i, k) = k == on_station ? 1.0f : 0.0f;
      } else {
        // The weights of a cell add up to 1. With power 2, stations at distances 1 and 2 have raw
        // weights 1 and 0.25, which become 0.8 and 0.2.
        m.met.station_weights(i, k) = static_cast<real>(m.met.station_weights(i, k) / sum);
      }
    }
  }
}

}  // namespace qel
