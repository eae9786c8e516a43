// Set-up of the tidal-database boundary strings: the database read at the string's cells,
// gaps filled from the nearest cell with data, the constituents matched against the table
// of the start year, everything turned into radians, and optional smoothing along the
// string.
#include <cmath>
#include <string>
#include <vector>

#include "records/boundary.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "spatial/proj_convert.h"
#include "records/spatial.h"
#include "tides/constituents.h"
#include "tides/tidaldb.h"
#include "tides/tidaldb_setup.h"

namespace qel {

namespace {

constexpr real kDeg = 0.017453292f;

// Where the velocity results go. These arrays belong to the string type with velocities, which
// setup sees as a plain water level string; a null VelOut means levels alone.
struct VelOut {
  Array2<real>* u_amp;
  Array2<real>* u_phase;
  Array2<real>* v_amp;
  Array2<real>* v_phase;
};

std::string rtrim(const std::string& s) { return std::string(ftext::trim_right(s)); }

// Shared by both kinds of string. The order matters: gaps are filled in db while its values are in
// degrees, the results are then copied to s and turned into radians, and smoothing runs last on
// the arrays of s.
void setup(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, int year, BndTdbWseStr& s, const VelOut* vel) {
  TideConstituentTable table;
  tide_constituent_table(year, table);
  // An unusual year brings a warning but no stop, and the table is still searched for names and
  // speeds below.
  if (year < kTideFirstYear || year > kTideLastYear) {
    diag_print_warning(d, {"Start year outside 1850 to 2050: " + std::to_string(year),
                           "  Tidal database phases are used without nodal factors and",
                           "  equilibrium arguments"});
  }

  if (s.proj.hdatum == HorizDatum::local) {
    diag_print_warning(d, {"Tidal Database Horizontal Projection not specified",
                           " Assuming Projection: Geographic, NAD83, degrees"});
    // The assumed projection is written into the string itself, so it remains in force after this
    // call.
    s.proj.hdatum = HorizDatum::nad83, s.proj.hsystem = HorizSystem::geographic, s.proj.hunits = HorizUnits::degrees;
    s.proj.vdatum = 9, s.proj.vunits = 2, s.proj.voffset = 0.0f;
  }
  const int n = s.ncells;
  // Copies, because the conversion works in place and the string's own cell coordinates must stay
  // in the grid's projection. The converted points serve both the database lookup and the
  // nearest-cell search.
  std::vector<real> x(s.cell_x.begin(), s.cell_x.end()), y(s.cell_y.begin(), s.cell_y.end());
  x.resize(static_cast<std::size_t>(std::max(n, 0)));
  y.resize(x.size());
  proj_convert_points(d, g, pc, g.grid_proj, s.proj, n, x.data(), y.data());

  const std::string& name = s.tdb_name;
  auto starts = [&](const char* p) { return name.rfind(p, 0) == 0; };
  TidalDbData db;
  const bool gridded = starts("LEPROVOST") || starts("FES");
  if (starts("EC2001") || starts("ENPAC2003")) {
    read_adcirc_tidal_db(d, name, s.tdb_path, x, y, vel != nullptr, db);
  } else if (gridded) {
    read_global_tidal_db(d, name, s.tdb_path, x, y, s.nreq, s.req_name, db);
    // A negative speed marks "not given"; the matching step below replaces it with the table's.
    db.speed.assign(db.ncon, -1.0f);
  } else if (starts("TPXO")) {
    diag_print_error(d, {"Invalid Tidal Database Name " + name, "  TPXO databases are not supported"});
  } else {
    diag_print_error(d, {"Invalid Tidal Database Name " + name});
  }
  const int nc = db.ncon;

  // Cells without data take the data of the nearest cell that has some (cells filled
  // before count as having data). A string without any data cannot be forced.
  int with_data = 0;
  // The -999 mark lies below the -900 limit; the comparison adds 1 for a cell with data and 0
  // otherwise.
  for (int i = 1; i <= n; ++i) with_data += nc > 0 && db.amp(i, 1) >= -900.0f;
  if (nc > 0 && n > 0 && with_data == 0) {
    diag_print_error(d, {"Tidal database has no data at any cell of a boundary string",
                         "  Database: " + name, "  Boundary ID file: " + s.bid_file});
  }
  std::string filled;
  for (int i = 1; i <= n && nc > 0; ++i) {
    if (db.amp(i, 1) >= -900.0f) continue;
    double best = 1e20;
    int jb = 0;
    for (int j = 1; j <= n; ++j) {
      if (j == i || db.amp(j, 1) < -900.0f) continue;
      const double dx = x[static_cast<std::size_t>(i - 1)] - x[static_cast<std::size_t>(j - 1)];
      const double dy = y[static_cast<std::size_t>(i - 1)] - y[static_cast<std::size_t>(j - 1)];
      const double dist = std::sqrt(dx * dx + dy * dy);
      // On a tie the lower cell number stays. With equally spaced cells and data at 1 and 4, cell
      // 2 takes the data of 1; cell 3 is then as near to 2 as to 4 and takes 2, so it also ends
      // with the data of 1.
      if (dist < best) best = dist, jb = j;
    }
    // jb is a real cell here: the stop above ensures that at least one cell has data. Amplitude
    // and phase are copied from the same cell, as one means nothing without the other.
    auto copy = [&](Array2<real>& a) {
      for (int k = 1; k <= nc; ++k) a(i, k) = a(jb, k);
    };
    copy(db.amp), copy(db.phase);
    if (vel) copy(db.u_amp), copy(db.u_phase), copy(db.v_amp), copy(db.v_phase);
    filled += (filled.empty() ? "" : " ") + std::to_string(i);
  }
  if (!filled.empty()) {
    diag_print_warning(d, {"Tidal database has no data at some boundary cells", "  Database: " + name,
                           "  Filled from the nearest cell with data: " + filled});
  }

  // Constituents against the table: "STEADY" is the mean level; gridded databases give no
  // speeds and take the table's.
  s.ncons = nc;
  s.con_name.assign(nc);
  s.speed.assign(nc, 0.0f);
  // Factor 1 and argument 0 leave a constituent unchanged; they stay in place for "STEADY" and for
  // names the table lacks.
  s.nodal_f.assign(nc, 1.0f);
  s.eq_arg.assign(nc, 0.0f);
  for (int k = 1; k <= nc; ++k) {
    const std::string cname = rtrim(db.names[k]);
    s.con_name[k] = cname;
    real speed = db.speed[k];
    const int i = cname == "STEADY" ? 0 : tide_constituent_index(table, cname);
    if (i == 0 && cname != "STEADY") {
      // Without a table entry a gridded constituent has no speed at all, so the run stops. An
      // ADCIRC-format file brings its own speed, and a warning is enough.
      if (gridded) diag_print_error(d, {"Tidal constituent not found", "  Name: " + cname});
      diag_print_warning(d, {"Tidal constituent not found", "  Name: " + cname,
                             "  Speed: " + ftext::G(speed), "  Setting nodal factor to 1.0",
                             "  Setting equilibrium argument to 0.0"});
    } else if (i > 0) {
      s.nodal_f[k] = table.nodal_f[i];
      s.eq_arg[k] = table.eq_arg[i];
      if (speed < 0.0f) {
        speed = table.speed[i];
      } else if (std::fabs(speed - table.speed[i]) > 0.0001f) {
        diag_print_error(d, {"Invalid tidal constituent ", "  speed found in tidal database",
                             "  Name: " + cname, "  Speed: " + ftext::G(speed)});
      }
    }
    // Speeds become radians per hour, so 28.984 deg/h is stored as about 0.506.
    s.speed[k] = speed * kDeg;
    s.eq_arg[k] *= kDeg;
  }
  s.amp = db.amp;
  s.phase = db.phase;
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= nc; ++k) s.phase(i, k) *= kDeg;
  if (vel) {
    *vel->u_amp = db.u_amp, *vel->v_amp = db.v_amp;
    *vel->u_phase = db.u_phase, *vel->v_phase = db.v_phase;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= nc; ++k) (*vel->u_phase)(i, k) *= kDeg, (*vel->v_phase)(i, k) *= kDeg;
  }

  // Smoothing along the string, constituent by constituent.
  if (s.space_iter >= 1 && s.space_width >= 3 && n > 0) {
    // One constituent at a time is copied into plain arrays that run along the string, the form
    // smooth_angles takes, and copied back afterwards. Amplitude and phase are passed together,
    // the phase already in radians.
    std::vector<real> a(static_cast<std::size_t>(n)), p(a.size());
    auto smooth = [&](Array2<real>& amp, Array2<real>& pha, int k) {
      for (int i = 1; i <= n; ++i) a[static_cast<std::size_t>(i - 1)] = amp(i, k), p[static_cast<std::size_t>(i - 1)] = pha(i, k);
      smooth_angles(s.space_iter, s.space_width, n, a.data(), p.data());
      for (int i = 1; i <= n; ++i) amp(i, k) = a[static_cast<std::size_t>(i - 1)], pha(i, k) = p[static_cast<std::size_t>(i - 1)];
    };
    for (int k = 1; k <= nc; ++k) {
      smooth(s.amp, s.phase, k);
      if (vel) smooth(*vel->u_amp, *vel->u_phase, k), smooth(*vel->v_amp, *vel->v_phase, k);
    }
  }
}

}  // namespace

void setup_tidal_db_bc(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, int year, BndTdbWseStr& s) {
  setup(d, g, pc, year, s, nullptr);
}

void setup_tidal_db_bc(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, int year, BndTdbWseVelStr& s) {
  // The pointers lead into the same string that is passed to setup as its base type, so levels and
  // velocities are filled in one pass from one reading of the database.
  const VelOut vel{&s.u_amp, &s.u_phase, &s.v_amp, &s.v_phase};
  setup(d, g, pc, year, s, &vel);
  s.rot_angle = g.grid_angle * kDeg;
}

}  // namespace qel
