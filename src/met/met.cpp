// Meteorological initialisation (station series and curve files) and summary.
#include "met/met.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "fileio/curves.h"
#include "fileio/datasets.h"
#include "grid/proj.h"
#include "met/choices.h"
#include "met/drag.h"
#include "met/forcing.h"
#include "records/model.h"

namespace qel {

namespace {

using ftext::F;
using ftext::I;

// Prepares the meteorological forcing at the start of a run and prints its summary. met_init
// settles the reference frame, sizes the arrays that depend on it, reads the station, wind and
// pressure series, starts the met-file forcing, and then evaluates each active forcing once. Wind
// curves from several formats are brought to one form, hours since the start with x and y
// components on the grid's axes, which met_wind_curve_interp later interpolates. met_print reports
// lengths and file names that met_init sets, so it belongs after it.
bool exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// Beyond the strongest wind ever measured (m/s).
constexpr real kMostWindSpeed = 150.0f;

// A file without a folder part is looked for beside the card file.
std::string beside_cards(const Model& m, const std::string& file) {
  if (path_directory(file).empty() && !m.run.flow_path.empty()) return m.run.flow_path + file;
  return file;
}

// Name and extension of a file, without folder and dot.
std::string name_and_ext(const std::string& file) {
  const PathParts p = path_split(file);
  return p.name + p.extension;
}

// A local system has neither datum nor zone, and a zone of 0 counts as not set; units are printed
// in each case.
void proj_lines(std::vector<std::string>& b, const ProjRecord& p) {
  b.push_back("    Horizontal Projection");
  b.push_back("      Coordinate System:        " + trim_trailing(choice_label(horiz_systems, p.hsystem)));
  if (p.hsystem != HorizSystem::local) {
    b.push_back("      Datum:                    " + trim_trailing(choice_label(horiz_datums, p.hdatum)));
    if (p.hzone != 0) b.push_back("      Zone:                     " + I(p.hzone, 4));
  }
  b.push_back("      Units:                    " + trim_trailing(choice_label(horiz_units, p.hunits)));
}

// Hours since the start of the run of TSD times (seconds) with the file's reference day.
void tsd_hours(const TsdTable& t, dreal start_jdate, Array1<real>& times) {
  // The day difference is formed in double precision before narrowing, since day counts are large
  // and single precision would lose the hours. A time of 7200 s in a file whose reference lies
  // half a day before the start gives 2 - 12 = -10 h.
  times.assign(t.nrows);
  for (int k = 1; k <= t.nrows; ++k)
    times[k] = static_cast<real>(static_cast<dreal>(t.times[k]) / 3600.0 + (t.reftime - start_jdate) * 24.0);
}

// The extension picks the reader, and each branch fills the times, speed and direction. An unknown
// extension fills nothing and is stopped by the point count further down. After the checks the
// series becomes components, so nothing later needs speed or direction.
void wind_curve_read(Model& m) {
  MetSettings& s = m.met.set;
  MetRecord& r = m.met;
  const std::string ext = path_extension(s.wind_file);
  Array1<real> speed, dir;
  if (ext.substr(0, 2) == "h5") {
    // The three properties pair point by point: each must be there, as long as the others,
    // with finite increasing times and finite values.
    const std::string group = trim_trailing(s.wind_file2);
    // Shared exit of the checks in this branch, so each message names the file and the path inside
    // it.
    auto stop = [&](const std::string& why) {
      diag_print_error(m.diag, {"Invalid wind curve", "  File: " + s.wind_file, "  Path: " + group, "  " + why});
    };
    const std::pair<const char*, Array1<real>*> props[] = {
        {"Times", &r.wind_curve_time}, {"Magnitude", &speed}, {"Direction", &dir}};
    // "Times" has to stay first in the list: the lengths of the other two are compared with it,
    // and so it must be read by then.
    for (const auto& [name, a] : props) {
      if (read_xmdf_real_property(s.wind_file, group, name, *a) < 0)
        stop("The property \"" + std::string(name) + "\" cannot be read");
      if (a->size() != r.wind_curve_time.size())
        stop("\"" + std::string(name) + "\" holds " + std::to_string(a->size()) + " values; \"Times\" holds " +
             std::to_string(r.wind_curve_time.size()));
      const std::string why = a == &r.wind_curve_time ? series_times_problem(*a) : series_values_problem(*a, name);
      if (!why.empty()) stop(why);
    }
  } else if (ext.substr(0, 3) == "txt") {
    // The station is the file name without folder, ".txt", the year and the "h" before it;
    // a folder in the name is the station folder unless one was given.
    const PathParts p = path_split(s.wind_file.substr(std::min(s.wind_file.find_first_not_of(' '), s.wind_file.size())));
    std::string station = p.name;
    // Cuts the "h" and the four characters after it: "st01h2008" has nine characters, the one at
    // index 4 is "h", and "st01" remains. Names that are shorter or lack the "h" in that place are
    // kept whole.
    if (station.size() >= 5 && station[station.size() - 5] == 'h') station.resize(station.size() - 5);
    std::string folder = trim_trailing(s.wind_file2);
    // A folder equal to flow_path counts as not given, so a folder written in the file name wins
    // over it; without either, the given value stays.
    if (folder.empty() || folder == m.run.flow_path) folder = p.folder.empty() ? folder : p.folder;
    const HydroTime& t = m.hydro.time;
    // The reader takes its limits as day values, hence the duration in hours divided by 24.
    met_station_read(m, station.substr(0, 100), folder, t.start_jdate, t.start_jdate + t.duration_hrs / 24.0,
                     r.wind_curve_time, speed, dir);
  } else if (ext.substr(0, 3) == "tsd") {
    const TsdTable t = read_tsd_file(m.diag, s.wind_file);
    tsd_hours(t, m.hydro.time.start_jdate, r.wind_curve_time);
    speed.assign(t.nrows);
    dir.assign(t.nrows);
    for (int k = 1; k <= t.nrows; ++k) {
      speed[k] = t.values(k, 1);
      // A table with a single value column has no direction; 0 is then used, a wind from the
      // positive y side when the grid is not rotated.
      dir[k] = t.nvals >= 2 ? t.values(k, 2) : 0.0f;
    }
  } else if (ext.substr(0, 3) == "xys") {
    Array1<real> t2;
    read_xys_file(m.diag, s.wind_file, r.wind_curve_time, speed);
    read_xys_file(m.diag, s.wind_file2, t2, dir);
    // Speed and direction pair by position, so files of unequal length cannot be joined.
    if (t2.size() != speed.size()) {
      diag_print_error(m.diag, {"Time series length in wind speed and direction ", "  files do not match",
                                "  Speed: " + s.wind_file, "  Direction: " + s.wind_file2});
    }
    r.wind_curve_time = t2;
  }
  // The shorter length bounds the loops below, which index both arrays.
  s.wind_curve_npts = std::min(speed.size(), dir.size());
  if (s.wind_curve_npts < 1) {
    // The interpolation in time needs at least one point.
    diag_print_error(m.diag, {"Wind curve has no points", "  File: " + s.wind_file});
  }
  // A speed below 0 or beyond any wind on earth, or a direction of no compass, comes from a
  // damaged or misread file and would force the run with a wind it never had.
  for (int k = 1; k <= s.wind_curve_npts; ++k) {
    std::string why;
    // The limits are tested as "not inside the range", so a NaN fails too. The same holds for the
    // direction.
    if (!(speed[k] >= 0.0f && speed[k] <= kMostWindSpeed))
      why = "Point " + std::to_string(k) + ": a speed of " + ftext::G(speed[k]) + " m/s (0 to 150 m/s are taken)";
    else if (!(std::fabs(dir[k]) <= 720.0f))
      why = "Point " + std::to_string(k) + ": a direction of " + ftext::G(dir[k]) + " degrees (-720 to 720 are taken)";
    if (why.empty()) continue;
    if (ext.substr(0, 2) == "h5")
      diag_print_error(m.diag, {"Invalid wind curve", "  File: " + s.wind_file,
                                "  Path: " + trim_trailing(s.wind_file2), "  " + why});
    diag_print_error(m.diag, {"Invalid wind curve", "  File: " + s.wind_file, "  " + why});
  }
  // Scaling and the correction to 10 m go into the curve once, here; the interpolation uses the
  // components as they are. An anemometer at 5 m gives 2^(1/7), about 1.10, times wind_factor.
  const real f = s.wind_factor * wind_profile_power(s.anemometer_height);
  r.wind_curve_x.assign(s.wind_curve_npts);
  r.wind_curve_y.assign(s.wind_curve_npts);
  for (int k = 1; k <= s.wind_curve_npts; ++k) {
    const real sp = speed[k] * f;
    // The series tells where the wind comes from, so 180 degrees turn it to where it blows, and
    // grid_angle refers it to the grid. Direction 270 with no grid angle gives 450 degrees: sine
    // 1, cosine 0, a wind along +x. Sine and cosine are periodic, so directions outside 0 to 360
    // need no reduction.
    const real theta = (dir[k] + 180.0f + m.grid.grid_angle) * 0.017453292f;
    // Components are stored rather than angles because they interpolate correctly across north:
    // between 350 and 10 degrees the wind passes through 0, while averaging the angles would give
    // 180.
    r.wind_curve_x[k] = sp * std::sin(theta);
    r.wind_curve_y[k] = sp * std::cos(theta);
  }
}

// Takes xys or tsd files and stops on anything else. The values are not converted, so they must be
// in the unit of ambient_pressure, which the interpolation subtracts them from.
void pres_curve_read(Model& m) {
  MetSettings& s = m.met.set;
  s.pres_file = beside_cards(m, s.pres_file);
  if (!exists(s.pres_file)) diag_print_error(m.diag, {"Could not find atmospheric pressure curve file: ", s.pres_file});
  const std::string ext = path_extension(s.pres_file).substr(0, 3);
  if (ext == "xys") {
    read_xys_file(m.diag, s.pres_file, m.met.pres_curve_time, m.met.pres_curve_value);
  } else if (ext == "tsd") {
    const TsdTable t = read_tsd_file(m.diag, s.pres_file);
    tsd_hours(t, m.hydro.time.start_jdate, m.met.pres_curve_time);
    m.met.pres_curve_value.assign(t.nrows);
    for (int k = 1; k <= t.nrows; ++k) m.met.pres_curve_value[k] = t.values(k, 1);
  } else {
    diag_print_error(m.diag, {"Invalid file format for pressure curve", s.pres_file});
  }
  // The interpolation in time needs at least one point, so an empty series stops the run here and
  // not in the first step.
  s.pres_curve_npts = m.met.pres_curve_time.size();
  if (s.pres_curve_npts < 1) diag_print_error(m.diag, {"Pressure curve has no points", "  File: " + s.pres_file});
}

}  // namespace

void met_init(Model& m) {
  MetSettings& s = m.met.set;
  MetRecord& r = m.met;
  const int nt = m.grid.ncells_total;
  const MetFileRow& kind = met_file_row(s);
  // Has to come before the allocations below, which choose between stress arrays and drag
  // coefficients by the frame.
  if (kind.stress) s.wind_ref_frame = WindRefFrame::eulerian;  // a stress file gives the stress itself
  // These arrays must exist before met_field_init, because it already runs a full met_field_update
  // that writes to them.
  if (met_cell_wind_on(m)) {
    r.wind_vel_x.assign(nt, 0.0f);
    r.wind_vel_y.assign(nt, 0.0f);
    if (s.wind_ref_frame == WindRefFrame::eulerian) {
      r.tauwindx.assign(nt, 0.0f);
      r.tauwindy.assign(nt, 0.0f);
    }
  }
  // Cells start with a small positive coefficient, which stays until met_wind_stress computes the
  // real one for the active cells.
  if (s.wind_ref_frame == WindRefFrame::lagrangian) r.wind_drag_cell.assign(nt, 0.001f);
  if (s.met_stations_on) met_station_files(m);
  if (s.wind_curve_on) wind_curve_read(m);
  if (s.pres_curve_on) pres_curve_read(m);
  const bool field = s.wind_field_on || s.pres_field_on;
  if (field) {
    // Set before met_field_init so that the switch is already in force during the wind grid
    // set-up.
    if (m.diag.debug_mode) s.wind_grid_out_on = true;
    met_field_init(m);
  }
  // Every forcing once for the start time, so that the first step starts from forced fields.
  if (s.wind_curve_on) met_wind_curve_interp(m);
  if (s.pres_curve_on) met_pres_curve_interp(m);
  // met_field_init has already taken the snapshots due at the start time, so this call finds none
  // outstanding and repeats only the interpolation, smoothing and derived fields.
  if (field) met_field_update(m);
  if (s.met_stations_on) met_station_interp(m);
  if (kind.stress && s.wind_field_on) {
    m.out.wind_velocity_output = false;  // a stress file carries no wind velocity
    m.out.wind_mag_output = false;
  }
}

// Collects the lines first and writes them as one block at the end. It can still stop the run,
// when the pressure file is no longer found.
void met_print(Model& m) {
  const MetSettings& s = m.met.set;
  std::vector<std::string> b;
  b.push_back("");
  const bool wind = s.wind_curve_on || s.wind_field_on || s.met_stations_on;
  b.push_back(std::string("Wind Forcing:                   ") + (wind ? "ON" : "OFF"));
  // Built once because the curve or field section and the station section both print it.
  const std::string frame =
      "  Reference frame:              " + std::string(choice_label(wind_ref_frames, s.wind_ref_frame));
  // When a curve and a field are both on, only the curve is listed, in keeping with
  // met_wind_stress, which also prefers the curve.
  if (s.wind_curve_on) {
    const std::string ext = path_extension(s.wind_file);
    // Without an extension, wind_file is taken as a station name and not as a file.
    if (trim_trailing(ext).empty()) {
      b.push_back("  Met Station Name:             " + trim_trailing(s.wind_file));
      if (!trim_trailing(s.wind_file2).empty()) b.push_back("  Met Station Path:             " + trim_trailing(s.wind_file2));
    } else if (ext == "xys") {
      b.push_back("  Wind Speed:                   " + trim_trailing(s.wind_file));
      b.push_back("  Wind Direction:               " + trim_trailing(s.wind_file2));
    } else {
      b.push_back("  Wind Curve:                   " + trim_trailing(s.wind_file2));
    }
    b.push_back("    Length of Wind Data:       " + I(s.wind_curve_npts, 8));
  } else if (s.wind_field_on) {
    b.push_back("  Wind Field:                   " + name_and_ext(s.wind_file));
    proj_lines(b, s.met_proj);
  }
  if (s.wind_curve_on || s.wind_field_on) {
    b.push_back("  Anemometer Height:         " + F(s.anemometer_height, 9, 3) + " m");
    // Shown relative to a constant of 0.4. Up to 30 m/s the drag coefficient grows with the square
    // of this factor: a parameter of 0.44 prints 1.100 and raises the drag by 21 percent. Above 30
    // m/s the parameter has no effect.
    b.push_back("  Drag Coefficient Factor:   " + F(s.wind_drag_param / 0.4f, 8, 3));
    b.push_back(frame);
  }
  if (s.met_stations_on) {
    b.push_back(frame);
    b.push_back("  Number of Met Stations:    " + I(s.nstations, 8));
    for (const MetStation& st : m.met.stations) {
      b.push_back("  Met Station:                  " + trim_trailing(st.name));
      b.push_back("    Anemometer Height:       " + F(st.anemometer_height, 9, 3) + " m");
      b.push_back("    Wind Scaling Factor:     " + F(st.wind_factor, 8, 3));
      b.push_back("    Coordinates:             " + F(st.x, 12, 3) + F(st.y, 12, 3) + " m");
      b.push_back("    Power Parameter:         " + F(st.power, 8, 3));
      b.push_back("    Time Series Length:      " + I(st.npts, 8));
      if (!trim_trailing(st.file).empty()) {
        b.push_back("    File:                       " + trim_trailing(st.file));
        b.push_back("    Path:                       " + trim_trailing(st.path));
      }
    }
  }
  // Applies only to formats with a separate pressure file, whose name and projection can be
  // listed; otherwise a pressure curve, if on, is reported.
  if (s.pres_field_on && met_file_row(s).pres_file) {
    if (!exists(s.pres_file)) diag_print_error(m.diag, {"Could not find pressure file: ", s.pres_file});
    b.push_back("");
    b.push_back("Atm Pressure Forcing:           ON");
    b.push_back("  Pressure Field:               " + name_and_ext(s.pres_file));
    b.push_back("  Ambient Atm Pressure:        " + F(s.ambient_pressure, 10, 2) + " Pa");
    proj_lines(b, s.met_proj);
  } else if (s.pres_curve_on) {
    b.push_back("");
    b.push_back("Atm Pressure Forcing:           ON");
    b.push_back("  Pressure Curve:               " + trim_trailing(s.pres_file));
    b.push_back("  Ambient Atm Pressure:        " + F(s.ambient_pressure, 10, 2) + " Pa");
  }
  if (s.rain_evap_on) {
    b.push_back("");
    b.push_back("Precipitation/Evaporation:      ON");
    // Without a file the constant rates apply, so they are printed in its place.
    if (trim_trailing(s.rain_evap_file).empty()) {
      b.push_back("  Precipitation:          " + F(s.rain_rate, 10, 2) + " m/hr");
      b.push_back("  Evaporation:            " + F(s.evap_rate, 10, 2) + " m/hr");
    } else {
      b.push_back("  File:                       " + trim_trailing(s.rain_evap_file));
    }
  }
  diag_write_block(m.diag, b);
}

}  // namespace qel
