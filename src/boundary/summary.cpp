// The "  Boundaries" section of the model summary: one block of fixed-width lines per
// string of every kind, written whole to the console and then to the diagnostics file.
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/choices.h"
#include "boundary/input.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "grid/proj.h"

namespace qel {

namespace {

using ftext::E;
using ftext::F;
using ftext::I;

// Speeds, phases and equilibrium arguments are held in radians and go through this factor only
// when printed. A phase of 1.5708 comes out as 90.00.
constexpr real kRadToDeg = 57.2957764f;
// The minus sign matters: it makes gradients_back turn by the negative of the grid angle, undoing
// the turn into grid axes.
constexpr real kDegToRadBack = -0.0174532924f;

using Block = std::vector<std::string>;

// Cuts a longer name and pads a shorter one, so the result is six characters whatever comes in and
// the columns after it stay in line. "M2" gets four blanks, and an empty name gives six.
std::string a6(const std::string& s) {
  std::string r = s.substr(0, 6);
  r.resize(6, ' ');
  return r;
}

// Gradients turned back from the grid axes into the axes of the card.
std::string gradients_back(real grid_angle, real gx, real gy) {
  // The angle arrives in degrees and leaves as negated radians. With a grid angle of 90 and a
  // gradient of (1, 0), a is about -1.5708, so x comes out near 0 and y as 0 - 1 * (-1) = 1.
  const real a = grid_angle * kDegToRadBack;
  real x = gx * std::cos(a) + gy * std::sin(a);
  real y = gy * std::cos(a) - gx * std::sin(a);
  // Tiny remainders of the rotation are printed as a plain zero. A negative zero also passes this
  // test and loses its sign.
  if (std::fabs(x) < 1e-10f) x = 0.0f;
  if (std::fabs(y) < 1e-10f) y = 0.0f;
  return " " + E(x, 9, 2) + " " + E(y, 9, 2);
}

// One component above 1e-9 in size is enough. Both the tide and the single water level blocks use
// this test to leave the gradient line out when the surface is level along the string.
bool has_gradients(real gx, real gy) { return std::fabs(gx) > 1e-9f || std::fabs(gy) > 1e-9f; }

// Takes the part that the string kinds have in common, so each kind can pass its own record. It is
// called straight after the title lines of a block.
void head(Block& b, const BndStrHead& s) {
  b.push_back("      Cellstring File:          " + s.bid_file);
  b.push_back("      Cellstring Path:          " + s.bid_path);
}

void forcing_corr(Block& b, bool on) { b.push_back(std::string("      WSE Forcing Correction:   ") + (on ? "ON" : "OFF")); }

// Name and extension of an output file, then its folder when it has one.
void out_file(Block& b, const std::string& file) {
  // The dot between name and extension is put back here, and the extension is cut to ten
  // characters.
  const PathParts p = path_split(file);
  b.push_back("          File:                 " + p.name + "." + p.extension.substr(0, 10));
  if (!p.folder.empty()) b.push_back("          Path:                 " + p.folder);
}

void start_line(Block& b, dreal day) {
  int y, mo, d, h, mi, s;
  // The six integers are filled by reference from the Julian day, so this call has to come before
  // the line that prints them.
  calendar_from_julian(static_cast<double>(day), y, mo, d, h, mi, s);
  b.push_back("        Start Date and Time:    " + I(y, 4) + "-" + I(mo, 2, 2) + "-" + I(d, 2, 2) + " " + I(h, 2, 2) +
              ":" + I(mi, 2, 2) + ":" + I(s, 2, 2) + " UTC");
}

// The projection lines, indented by `ind` blanks, labels padded to `width` characters.
void projection(Block& b, const ProjRecord& p, int ind, int width) {
  // The width counts the indent as well as the text, so values start in the same column at any
  // indent. With an indent of 10 and a width of 32, "Coordinate System:" takes 28 characters and
  // gets 4 blanks. A label longer than the width would be cut.
  auto label = [&](const char* text) {
    std::string l = std::string(static_cast<std::size_t>(ind), ' ') + text;
    l.resize(static_cast<std::size_t>(width), ' ');
    return l;
  };
  b.push_back(label("Coordinate System:") + std::string(choice_label(horiz_systems, p.hsystem)));
  // A local system has no datum or zone to report, so only its units follow. In the other systems
  // a zone of 0 means there is none to print.
  if (p.hsystem != HorizSystem::local) {
    b.push_back(label("Datum:") + std::string(choice_label(horiz_datums, p.hdatum)));
    if (p.hzone != 0) b.push_back(label("Zone:") + I(p.hzone, 4));
  }
  b.push_back(label("Units:") + std::string(choice_label(horiz_units, p.hunits)));
}

// One constituent table of a tidal-database string: min, max and mean over the cells.
void tdb_table(Block& b, const char* title, const char* units, const BndTdbWseStr& s, const Array2<real>& amp,
               const Array2<real>& phase) {
  b.push_back(std::string("      Summary of ") + title + " Constitients:");
  b.push_back("                             Amplitude            Phase         Nodal     Eq.");
  // The callers pass units of five characters each, " [m] " with its blanks and "[m/s]", so the
  // headings to the right do not shift between tables.
  b.push_back(std::string("                  Speed        ") + units + "              [deg]         Factor   Arg.");
  b.push_back("      ID  Name   [deg/hr]  Min   Max   Avg    Min   Max   Avg    [-]    [deg]");
  const int n = s.ncells;
  // Zero-based scratch copies of one constituent's column, because mean_direction takes plain
  // pointers while amp and phase are indexed from one by cell and constituent. Each pass of the
  // loop over k overwrites them.
  std::vector<real> a(static_cast<std::size_t>(n)), p(static_cast<std::size_t>(n));
  for (int k = 1; k <= s.ncons; ++k) {
    // The limits start at the opposite extremes, so the first cell replaces all four.
    real amin = FLT_MAX, amax = -FLT_MAX, pmin = FLT_MAX, pmax = -FLT_MAX;
    for (int j = 1; j <= n; ++j) {
      a[static_cast<std::size_t>(j - 1)] = amp(j, k);
      p[static_cast<std::size_t>(j - 1)] = phase(j, k);
      amin = std::min(amin, amp(j, k));
      amax = std::max(amax, amp(j, k));
      pmin = std::min(pmin, phase(j, k));
      pmax = std::max(pmax, phase(j, k));
    }
    real amean = 0.0f, pmean = 0.0f;
    // Amplitude and phase are averaged together because phase is an angle: the plain average of
    // 350 and 10 degrees would be 180, the opposite direction. The minimum and maximum above do
    // treat phase as an ordinary number. With no cells the call is skipped and both means stay 0.
    if (n > 0) mean_direction(n, a.data(), p.data(), amean, pmean);
    // A constituent beyond the end of the name list gets a blank name. The speeds, nodal factors
    // and equilibrium arguments have no such fallback and must hold at least ncons entries.
    const std::string name = k <= s.con_name.size() ? s.con_name[k] : std::string();
    // Speed is stored in radians per hour, so 0.505868 prints as about 28.984 degrees per hour.
    // Amplitudes and the nodal factor are printed without conversion.
    b.push_back("      " + I(k, 2) + "  " + a6(name) + F(s.speed[k] * kRadToDeg, 9, 5) + " " + F(amin, 6, 3) +
                F(amax, 6, 3) + F(amean, 6, 3) + " " + F(pmin * kRadToDeg, 6, 1) + F(pmax * kRadToDeg, 6, 1) +
                F(pmean * kRadToDeg, 6, 1) + " " + F(s.nodal_f[k], 6, 3) + "  " + F(s.eq_arg[k] * kRadToDeg, 6, 2));
  }
}

void flux_block(Block& b, int i, const BndFluxStr& s, real grid_angle) {
  b.push_back("    Flux Boundary:              " + I(i, 2));
  head(b, s);
  b.push_back("      Boundary Cells:           " + I(s.ncells, 2));
  // These two table rows supply the labels, and the input row also decides whether a data file or
  // a constant is reported.
  const BndFluxInputRow& input = bnd_flux_input_row(s.flux_input);
  const BndFluxUnitsRow& units = bnd_flux_units_row(s.flux_units);
  if (input.data_file) {
    b.push_back("      " + std::string(input.label));
    b.push_back("        Data File:              " + s.data_file);
    b.push_back("        Data Path:              " + s.data_path);
    // A rating curve keeps its own count of points, separate from that of a time series.
    b.push_back("        Number of Points:       " + I(s.flux_input == BndFluxInput::rating ? s.nrating : s.npts, 6));
  } else {
    // The constant in the unit it was given in: the set-up's factor undone.
    std::string label = "      " + std::string(input.label);
    // Padding to 32 characters puts the constant in a fixed column whichever label the table
    // supplies.
    label.resize(32, ' ');
    // The factor depends on the number of cells as well as on the units, so both are needed to get
    // the given value back. With a factor of 0.5, a stored 10 prints as 20.
    b.push_back(label + E(s.flux_value / bnd_flux_units_factor(units, s.ncells), 10, 3));
  }
  b.push_back("      Flux Input Units:          " + std::string(units.label));
  // The turn between the card's and the grid's directions is its own inverse.
  b.push_back("      Direction:                " + F(bnd_grid_direction(grid_angle, s.direction), 8, 3) + " deg");
  b.push_back("      Conveyance Coefficient:   " + F(s.conveyance, 8, 3));
}

void tide_block(Block& b, int i, const BndTideStr& s, real grid_angle) {
  // The three tests on tidal_corr and station exclude one another, so exactly one form of title is
  // printed: tidal, tidal station or harmonic.
  if (s.tidal_corr && s.station.empty()) b.push_back("    Tidal Boundary:            " + I(i, 2));
  if (s.tidal_corr && !s.station.empty()) {
    b.push_back("      Tidal Station Boundary:   " + I(i, 2));
    b.push_back("      Station Name:             " + s.station);
  }
  if (!s.tidal_corr) b.push_back("    Harmonic Boundary:         " + I(i, 2));
  head(b, s);
  b.push_back("      Boundary Cells:         " + I(s.ncells, 6));
  b.push_back("      Water Level Offset:     " + F(s.wse_offset, 7, 3) + " m");
  // Tested once for two lines: the one just below shows the components as stored, along the grid
  // axes, and the one near the end of the block shows them turned back by gradients_back.
  const bool grads = has_gradients(s.wse_grad_x, s.wse_grad_y);
  if (grads) b.push_back("      Water Level Gradients:  " + (" " + E(s.wse_grad_x, 9, 2)) + " " + E(s.wse_grad_y, 9, 2));
  // Values of -900 or below mark an angle that is not set, and no line is printed for them. The
  // test is made on the stored value, before the change from radians to degrees.
  if (s.inc_angle > -900.0f)
    b.push_back("      Incident Direction:       " + F(bnd_grid_direction(grid_angle, s.inc_angle * kRadToDeg), 7, 3) +
                " deg");
  if (s.tidal_corr) {
    b.push_back("      Number of Constituents:   " + I(s.ncons, 6));
    b.push_back("      ID  Name   Speed     Amplitude  Phase   Nodal Factor  Eq. Arg.");
    b.push_back("                [deg/hr]      [m]     [deg]       [-]        [deg]");
    for (int k = 1; k <= s.ncons; ++k) {
      // Names, nodal factors and equilibrium arguments may be shorter than ncons; missing entries
      // print as blanks or zero. Speed, amplitude and phase are read without a check and need
      // ncons entries.
      const std::string name = k <= s.con_name.size() ? s.con_name[k] : std::string();
      const real f = k <= s.nodal_f.size() ? s.nodal_f[k] : 0.0f;
      const real e = k <= s.eq_arg.size() ? s.eq_arg[k] : 0.0f;
      b.push_back("      " + I(k, 2) + "  " + a6(name) + F(s.speed[k] * kRadToDeg, 9, 5) + "  " + F(s.amp[k], 7, 3) +
                  "  " + F(s.phase[k] * kRadToDeg, 8, 2) + "   " + F(f, 7, 3) + "    " + F(e * kRadToDeg, 8, 2));
    }
  } else {
    b.push_back("      Number of Harmonics:   " + I(s.ncons, 6));
    b.push_back("      ID    Speed     Amplitude  Phase");
    b.push_back("           [deg/hr]      [m]     [deg]");
    // Plain harmonics are identified by number only, so this table has no name, nodal factor or
    // equilibrium argument.
    for (int k = 1; k <= s.ncons; ++k)
      b.push_back("      " + I(k, 2) + "  " + F(s.speed[k] * kRadToDeg, 9, 5) + "  " + F(s.amp[k], 7, 3) + "  " +
                  F(s.phase[k] * kRadToDeg, 8, 2));
  }
  if (grads) b.push_back("      Water Level Gradients:   " + gradients_back(grid_angle, s.wse_grad_x, s.wse_grad_y));
  forcing_corr(b, s.forcing_corr);
}

void wse_block(Block& b, int i, const BndWseStr& s, real grid_angle) {
  b.push_back("    Single Water Level Boundary: " + I(i, 2));
  head(b, s);
  b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
  // An empty file name means the level is a constant; otherwise the series is described and the
  // constant is not shown.
  if (s.data_file.empty()) {
    b.push_back("      Water Level Value:      " + F(s.wse_value, 7, 3) + " m");
  } else {
    b.push_back("      Water Level Data File:    " + s.data_file);
    if (!s.data_path.empty()) b.push_back("      Water Level Data Path:    " + s.data_path);
    b.push_back("      Water Level Data Points: " + I(s.npts, 6));
    b.push_back("      Temporal Interp Order:" + I(s.interp_order, 6));
  }
  b.push_back("      Water Level Offset:     " + F(s.wse_offset, 7, 3) + " m");
  if (has_gradients(s.wse_grad_x, s.wse_grad_y))
    b.push_back("      Water Level Gradients:   " + gradients_back(grid_angle, s.wse_grad_x, s.wse_grad_y));
  forcing_corr(b, s.forcing_corr);
}

// The data group of a per-cell series: file, path, times and both smoothings.
void series_group(Block& b, const char* title, const std::string& file, const std::string& path, const char* count,
                  int n, int iter, int width, int siter, int swidth, int label_width) {
  // label_width sets the column of the smoothing values only. The count label comes from the
  // caller already padded, since its wording differs between the string kinds.
  auto lab = [&](const char* t) {
    std::string l = t;
    l.resize(static_cast<std::size_t>(label_width), ' ');
    return l;
  };
  b.push_back(title);
  b.push_back("        File:                   " + file);
  if (!path.empty()) b.push_back("        Path:                   " + path);
  b.push_back(std::string(count) + I(n, 6));
  b.push_back("        Temporal Smothing:");
  b.push_back(lab("          Iterations:") + I(iter, 6));
  b.push_back(lab("          Width:") + I(width, 6));
  b.push_back("        Spatial Smothing:");
  b.push_back(lab("          Iterations:") + I(siter, 6));
  b.push_back(lab("          Width:") + I(swidth, 6));
}

// Prints the lines common to both nested kinds and hands the parent record back through p. The
// pointer is never null on return, but it may point into bnd, so it must not outlive that record.
void nest_common(Block& b, const BndRecord& bnd, const BndNestWseStr& s, const BndParentSim*& p) {
  head(b, s);
  b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
  b.push_back("      Parent Simulation:       " + I(s.parent, 2));
  static const BndParentSim none;
  // Parents are numbered from one. A number outside 1 to nbnd_parent selects the default record,
  // so the lines that follow can read through p without a check of their own. That record is
  // static because the pointer is used after this function returns.
  p = (s.parent >= 1 && s.parent <= bnd.nbnd_parent) ? &bnd.bnd_parent_sim[s.parent] : &none;
  b.push_back("        Control File:           " + p->ctl_file);
  b.push_back("        Grid File:              " + p->grid_file);
}

// Closes both nested blocks. It relies on nest_common having chosen the parent already.
void parent_tail(Block& b, const BndParentSim& p) {
  start_line(b, p.start_jday);
  b.push_back("        Horizontal Projection");
  projection(b, p.proj, 10, 32);
}

}  // namespace

// Each loop runs from one to the count for its kind, so a kind with no strings adds nothing, while
// the section title is printed regardless. The order of the loops is the order of the blocks in
// the summary.
void bnd_print(DiagRecord& d, const BndRecord& bnd, const GridRecord& g) {
  const real ga = g.grid_angle;
  Block b;
  b.push_back("  Boundaries");
  // Damping at or below 1e-6 counts as none, and the line is left out.
  if (bnd.bnd_vel_damping > 1e-6f) b.push_back("    Open WSE Boundary Velocity Damping: " + E(bnd.bnd_vel_damping, 10, 3));
  for (int i = 1; i <= bnd.nbnd_flux; ++i) flux_block(b, i, bnd.bnd_flux_str[i], ga);
  for (int i = 1; i <= bnd.nbnd_tide; ++i) tide_block(b, i, bnd.bnd_tide_str[i], ga);
  for (int i = 1; i <= bnd.nbnd_wse; ++i) wse_block(b, i, bnd.bnd_wse_str[i], ga);
  for (int i = 1; i <= bnd.nbnd_mwse; ++i) {
    const BndMultiWseStr& s = bnd.bnd_mwse_str[i];
    b.push_back("    Multiple Water Level Boundary: " + I(i, 2));
    head(b, s);
    b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
    series_group(b, "      WSE Data:", s.data_file, s.data_path, "        Data Points:            ", s.ntimes,
                 s.smooth_iter, s.smooth_width, s.space_iter, s.space_width, 31);
  }
  for (int i = 1; i <= bnd.nbnd_mwsevel; ++i) {
    const BndMultiWseVelStr& s = bnd.bnd_mwsevel_str[i];
    b.push_back("    Multiple Water Level and Velocity Boundary: " + I(i, 2));
    head(b, s);
    b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
    series_group(b, "      WSE Data:", s.wse_file, s.wse_path, "        Time Steps:           ", s.ntimes,
                 s.smooth_iter, s.smooth_width, s.space_iter, s.space_width, 28);
    // Velocity has its own number of times and its own smoothing settings, so none of the water
    // level values above may be reused here.
    series_group(b, "      Velocity Data:", s.vel_file, s.vel_path, "        Time Steps:           ", s.nvtimes,
                 s.vsmooth_iter, s.vsmooth_width, s.vspace_iter, s.vspace_width, 28);
  }
  for (int i = 1; i <= bnd.nbnd_xshore; ++i) {
    const BndXshoreStr& s = bnd.bnd_xshore_str[i];
    b.push_back("    Cross-shore Boundary:       " + I(i, 2));
    head(b, s);
    b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
  }
  for (int i = 1; i <= bnd.nbnd_nest_wse; ++i) {
    const BndNestWseStr& s = bnd.bnd_nest_wse_str[i];
    const BndParentSim* p = nullptr;
    b.push_back("    Nested Water Level Boundary: " + I(i, 2));
    // Sets p, which is null until now; the lines below read through it, so this call has to stay
    // ahead of them.
    nest_common(b, bnd, s, p);
    b.push_back("        WSE Input:");
    b.push_back("          File:                 " + p->wse_file);
    if (!p->wse_path.empty()) b.push_back("          Path:                 " + p->wse_path);
    if (s.wse_out) {
      b.push_back("        WSE Output:             ON");
      out_file(b, s.wse_out_file);
    } else {
      b.push_back("        WSE Output:             OFF");
    }
    parent_tail(b, *p);
  }
  for (int i = 1; i <= bnd.nbnd_nest_wsevel; ++i) {
    const BndNestWseVelStr& s = bnd.bnd_nest_wsevel_str[i];
    const BndParentSim* p = nullptr;
    b.push_back("    Nested Water Level and Velocity Boundary: " + I(i, 2));
    // The water level and velocity record is passed here as a plain nested water level record, so
    // both kinds share the choice of parent.
    nest_common(b, bnd, s, p);
    b.push_back("        WSE Iput:");
    b.push_back("          File:                 " + p->wse_file);
    if (!p->wse_path.empty()) b.push_back("          Path:                 " + p->wse_path);
    b.push_back("        Vel Input:");
    b.push_back("          File:                 " + p->vel_file);
    if (!p->vel_path.empty()) b.push_back("          Path:                 " + p->vel_path);
    if (s.wse_out) {
      b.push_back("        WSE Output:             ON");
      out_file(b, s.wse_out_file);
    } else {
      b.push_back("        WSE Output:             OFF");
    }
    if (s.vel_out) {
      b.push_back("        Velocity Output:        ON");
      out_file(b, s.vel_out_file);
    } else {
      b.push_back("        Velocity Output:        OFF");
    }
    parent_tail(b, *p);
  }
  // Opens both tidal database kinds, including the water level table that they share. The velocity
  // kind then adds its own two tables.
  auto tdb_head = [&](const char* title, int i, const BndTdbWseStr& s) {
    b.push_back(std::string(title) + I(i, 2));
    head(b, s);
    b.push_back("      Boundary Cells:           " + I(s.ncells, 6));
    b.push_back("      Number of Constituents:   " + I(s.ncons, 2));
    tdb_table(b, "Water Level", " [m] ", s, s.amp, s.phase);
  };
  // Kept apart from tdb_head because the output switches, and for the velocity kind two more
  // tables, are printed between the two.
  auto tdb_tail = [&](const BndTdbWseStr& s) {
    b.push_back("      Tidal Database Horizontal Projection");
    projection(b, s.proj, 8, 32);
  };
  for (int i = 1; i <= bnd.nbnd_tdb_wse; ++i) {
    const BndTdbWseStr& s = bnd.bnd_tdb_wse_str[i];
    tdb_head("    Tidal Database Water Level Boundary: ", i, s);
    forcing_corr(b, s.forcing_corr);
    b.push_back(std::string("        WSE Output:             ") + (s.wse_out ? "ON" : "OFF"));
    tdb_tail(s);
  }
  for (int i = 1; i <= bnd.nbnd_tdb_wsevel; ++i) {
    const BndTdbWseVelStr& s = bnd.bnd_tdb_wsevel_str[i];
    tdb_head("    Tidal Database Water Level and Velocity Boundary: ", i, s);
    // Names, speeds, nodal factors and equilibrium arguments come from the same string record for
    // all three tables; only the amplitude and phase arrays change.
    tdb_table(b, "U-Velocity", "[m/s]", s, s.u_amp, s.u_phase);
    tdb_table(b, "V-Velocity", "[m/s]", s, s.v_amp, s.v_phase);
    forcing_corr(b, s.forcing_corr);
    b.push_back(std::string("        WSE Output:               ") + (s.wse_out ? "ON" : "OFF"));
    b.push_back(std::string("        Velocity Output:          ") + (s.vel_out ? "ON" : "OFF"));
    tdb_tail(s);
  }
  // The only output call in the function. Lines added to b after it would not be written.
  diag_write_block(d, b);
}

}  // namespace qel
