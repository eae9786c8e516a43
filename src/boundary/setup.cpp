// The boundary set-up of a run, in its fixed order: repeated per-cell water-level strings,
// the tidal card pairing, the strings of kinds 1 to 6 with their series and per-cell
// arrays, the nested and tidal-database strings, the list of all strings and the walls.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "boundary/choices.h"
#include "boundary/input.h"
#include "boundary/setup.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "records/model.h"
#include "core/strutil.h"
#include "grid/proj.h"
#include "spatial/gridinterp.h"
#include "spatial/proj_convert.h"
#include "tides/adcirc.h"
#include "tides/nesting.h"
#include "tides/tidaldb_setup.h"

namespace qel {

namespace {

// Turns the boundary cards into arrays ready for the solver, with bnd_init as the driver. Each
// string set-up starts with read_bnd_string, because the cell count and the cell and face numbers
// it fills size every later array and locate the per-cell series. Errors go through
// diag_print_error, which does not return, so later code relies on the checks before it. Parent
// grids must be loaded before the nested strings take coefficients from them, and their work
// arrays may go only afterwards. The combined list comes last, since it copies the final cells and
// faces of every kind.
constexpr real kRadToDeg = 57.2957763671875f;

// Step 2: a per-cell water-level string that a water-level and velocity string repeats
// (same file and path) is removed; the later string forces both.
void remove_repeated_mwse(Model& m) {
  BndRecord& b = m.bnd;
  for (int v = 1; v <= b.nbnd_mwsevel; ++v) {
    const BndMultiWseVelStr& s = b.bnd_mwsevel_str[v];
    auto& list = b.bnd_mwse_str.vec();
    // Both the file and the path must match, so two strings of the same file under different paths
    // both stay. erase returns the element after the removed one, which is why the iterator
    // advances only in the other branch.
    for (auto it = list.begin(); it != list.end();) {
      if (it->bid_file == s.bid_file && it->bid_path == s.bid_path) {
        diag_print_warning(m.diag, {"Multiple water level boundary replaced by a water level and velocity boundary: " +
                                    it->bid_path});
        it = list.erase(it);
      } else {
        ++it;
      }
    }
    // The count is stored apart from the vector and drives the loops in bnd_init and
    // bnd_build_lists, so it has to follow every removal.
    b.nbnd_mwse = b.bnd_mwse_str.size();
  }
}

// Step 3: a tidal or harmonic string card or constituent block left without its partner.
void check_tidal_pairing(Model& m) {
  BndRecord& b = m.bnd;
  if (b.bnd_tide_wait_cons && b.bnd_tide_wait_str)
    diag_print_error(m.diag, {"Internal error: tidal cell string and constituents both wait for each other"});
  if (b.bnd_tide_wait_cons) {
    diag_print_error(m.diag, {"Missing tidal constituents for cell string",
                              std::string("Tread= ") + (b.bnd_tide_wait_cons ? "T" : "F") +
                                  "  Tide_read=" + (b.bnd_tide_wait_str ? "T" : "F")});
  }
  if (b.bnd_tide_wait_str) {
    // Only the record of the waiting constituents goes: complete tidal strings stay.
    diag_print_warning(m.diag, {"Missing cell string for tidal constituents", "  Tidal constituents will be ignored"});
    // The record still waiting for its cells is taken to be the last one appended, so exactly one
    // element is dropped. The count is then refreshed and the flag cleared, so the pairing is
    // settled when setup_tide runs over the list.
    b.bnd_tide_str.vec().pop_back();
    b.nbnd_tide = b.bnd_tide_str.size();
    b.bnd_tide_wait_str = false;
  }
}

void smooth_in_time(int iter, int& width, int n, Array1<real>& v) {
  if (iter > 0 && width > 0) smooth_moving_avg(iter, width, n, v.data());
}

// Per-cell series (cell, time): along the string at every time, or in time for every cell.
void smooth_along_string(int iter, int& width, Array2<real>& a) {
  // Smoothing along the string needs a width of at least 3, whereas smoothing in time accepts any
  // positive width. With no iterations the array stays as read.
  if (iter <= 0 || width <= 2) return;
  const int nc = a.size1(), nt = a.size2();
  // A row holds one cell's series contiguously, so the values of all cells at one time are spread
  // over the rows. They are gathered into this buffer, smoothed and written back; the buffer is
  // 0-based while the array is 1-based.
  std::vector<real> col(static_cast<std::size_t>(nc));
  for (int t = 1; t <= nt; ++t) {
    for (int k = 1; k <= nc; ++k) col[static_cast<std::size_t>(k - 1)] = a(k, t);
    smooth_moving_avg(iter, width, nc, col.data());
    for (int k = 1; k <= nc; ++k) a(k, t) = col[static_cast<std::size_t>(k - 1)];
  }
}
void smooth_cells_in_time(int iter, int& width, Array2<real>& a) {
  if (iter <= 0 || width <= 0 || a.size1() <= 0) return;
  // row(k) is the whole time series of cell k in contiguous storage, so it can be smoothed in
  // place without a copy.
  for (int k = 1; k <= a.size1(); ++k) smooth_moving_avg(iter, width, a.size2(), a.row(k));
}

// The inflow direction must lead into the domain: along the string (or out of it) the
// distribution of the discharge over the faces divides by a vanishing normal flow, and the
// string would push water out where it is meant to bring it in. The mean inward part of a
// unit velocity over the string's faces, weighted by their lengths, must exceed sin 5 deg.
void check_flux_direction(Model& m, const BndFluxStr& s) {
  const GridRecord& g = m.grid;
  const real th = s.direction * (1.0f / kRadToDeg);
  const real c = std::cos(th), sn = std::sin(th);
  real inward = 0.0f, length = 0.0f;
  for (int j = 1; j <= s.ncells; ++j) {
    const int i = s.cells[j], k = s.faces[j];
    // The face normals point out of the cell, hence the minus sign: a velocity against the normal
    // adds to the inward sum.
    inward -= grid_ds(g, i, k) * (grid_fnx(g, i, k) * c + grid_fny(g, i, k) * sn);
    length += grid_ds(g, i, k);
  }
  // On a straight string the ratio inward / length is the cosine of the angle to the inward
  // normal: 84 degrees gives 0.105 and passes, 86 degrees gives 0.070 and stops the run. A string
  // of zero total length fails as well.
  if (length > 0.0f && inward > 0.0871557f * length) return;
  diag_print_error(m.diag, {"Inflow direction of a flux boundary does not lead into the domain",
                            "  Direction: " + ftext::F(bnd_grid_direction(g.grid_angle, s.direction), 8, 3) + " deg",
                            "  It must point into the domain, more than 5 degrees away from the string",
                            "  Boundary ID file: " + s.bid_file, "  String: " + s.bid_path});
}

// Settles the inflow direction and brings the discharge to the units the solver distributes. The
// direction ends up in degrees in the grid's own axes, since bnd_flux_distribute takes its cosine
// and sine directly against the face normals.
void setup_flux(Model& m, BndFluxStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  if (s.given.has_direction) s.direction = bnd_grid_direction(g.grid_angle, s.given.direction);
  // A value below -900 means that no direction was given, and one is derived from the middle
  // cell's boundary face. It then stands for the whole string, so on a strongly bent string the
  // check that follows may still reject it.
  if (s.direction < -900.0f) {
    const int j = bnd_middle(s.ncells);
    const int c = s.cells[j], k = s.faces[j];
    // For cell strings the face direction number maps straight to an angle pointing inward: 1
    // gives 270, 2 gives 180, 3 gives 90 and 4 gives 0 degrees. Otherwise the vector towards the
    // face is turned by 180 degrees, which gives a value between -360 and 0 and so stays clear of
    // the unset mark.
    if (s.strtype == BndStrType::cells)
      s.direction = 90.0f * static_cast<real>(4 - g.idirface(c, k));
    else
      s.direction = std::atan2(grid_ry(g, c, k), grid_rx(g, c, k)) * kRadToDeg - 180.0f;
  }
  check_flux_direction(m, s);
  const BndFluxUnitsRow& units = bnd_flux_units_row(s.flux_units);
  // The factor depends on the number of cells, so it can only be formed after the string has been
  // read.
  const real f = bnd_flux_units_factor(units, s.ncells);
  if (s.flux_input == BndFluxInput::curve) {
    BndSeries q = read_bc_flux_series(m.diag, m.hydro.time.start_jdate, s.data_file, s.data_path);
    s.npts = q.times.size();
    s.times = std::move(q.times);
    s.values = std::move(q.values);
    // An interpolation of order n uses n + 1 points, so the order is cut to the number of points
    // less one: order 3 on 3 points becomes 2. The lower bound of 1 holds even for a series of one
    // point.
    s.interp_order = std::max(1, std::min(s.interp_order, s.npts - 1));
    smooth_in_time(s.smooth_iter, s.smooth_width, s.npts, s.values);
    for (real& v : s.values) v *= f;
  } else if (s.flux_input == BndFluxInput::constant) {
    s.flux_value *= f;
  } else if (s.flux_input == BndFluxInput::rating) {
    BndSeries q = read_bc_flux_series(m.diag, m.hydro.time.start_jdate, s.data_file, s.data_path, true);
    s.nrating = q.times.size();
    // For a rating curve the first column is stage and not time; the final argument of the reader
    // asks for that, and the column lands in the times member only because the series type is
    // shared.
    s.rating_stage = std::move(q.times);
    s.rating_flux = std::move(q.values);
    // The rating discharges are for the whole string; only their unit is converted (by 1
    // exactly for cubic metres).
    for (real& v : s.rating_flux) v *= units.to_m3s;
  }
}

// Offsets of the string cells from the middle cell.
template <class F>
void for_offsets(const GridRecord& g, const BndStrHead& s, F f) {
  // The reference is the cell at ncells / 2: with 5 cells it is the second one, whose offsets are
  // then 0. bnd_wse_setup starts its integration from the same position, so gradient and set-up
  // are both zero there.
  const int cm = s.cells[bnd_middle(s.ncells)];
  for (int j = 1; j <= s.ncells; ++j) {
    const int c = s.cells[j];
    f(j, g.x[c] - g.x[cm], g.y[c] - g.y[cm]);
  }
}

// The per-cell levels of a water-level string. The set-up correction along a string needs
// three cells at least; a shorter string goes without it.
template <class S>
void level_arrays(S& s) {
  if (s.ncells < 3) s.forcing_corr = false;
  const int n = std::max(0, s.ncells);
  s.wse_init.assign(n, 0.0f);
  s.wse_bc.assign(n, 0.0f);
  // fix_with_setup applies the correction only if this array has one entry per cell, so the
  // cleared array also selects the uncorrected levels.
  if (s.forcing_corr)
    s.wse_corr.assign(n, 0.0f);
  else
    s.wse_corr.clear();
}

// Prepares the per-cell additions to a tidal level: a fixed offset from the water-level gradients
// and, when an incident angle is given, a phase lag for every constituent. Both are measured from
// the middle cell, which keeps the constituents as specified.
void setup_tide(Model& m, BndTideStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  level_arrays(s);
  const int n = s.ncells;
  s.wse_add.assign(n, 0.0f);
  s.lag.assign(n, s.ncons, 0.0f);
  if (s.given.has_direction) s.inc_angle = bnd_grid_direction_rad(g.grid_angle, s.given.direction);
  if (s.given.has_gradients) bnd_grid_gradients(g.grid_angle, s.given.grad_x, s.given.grad_y, s.wse_grad_x, s.wse_grad_y);
  // An angle at or below -900 means that none was given; the lags then stay zero and the tide acts
  // on the whole string at once.
  const bool incident = s.inc_angle > -900.0f;
  real r = 0.0f;
  if (incident) {
    real sum = 0.0f;
    // Depth here is the still-water offset less the bed level, averaged over the string. Dry cells
    // enter with a negative depth and lower the mean.
    for (int j = 1; j <= n; ++j) sum += s.wse_offset - g.zb[s.cells[j]];
    const real h = sum / static_cast<real>(n);
    // Written as a negated comparison so that NaN is caught too, as a string of no cells would
    // give through 0 / 0. The square root and division below need a positive depth.
    if (!(h > 0.0f)) {
      diag_print_error(m.diag, {"Invalid mean depth for tidal incident angle", "  Boundary ID file: " + s.bid_file,
                                "  String: " + s.bid_path, "  Mean still-water depth: " + ftext::G(h) + " m"});
    }
    // Inverse speed of a long wave, 1 / sqrt(g h), in seconds per metre: one speed for the whole
    // string, from its mean depth.
    r = 1.0f / std::sqrt(m.hydro.set.grav * h);
  }
  const real ca = std::cos(s.inc_angle), sa = std::sin(s.inc_angle);
  for_offsets(g, s, [&](int j, real dx, real dy) {
    s.wse_add[j] = s.wse_grad_x * dx + s.wse_grad_y * dy;
    if (!incident) return;
    // The offset is projected on the direction of travel, so cells ahead of the middle get a
    // positive lag and cells behind it a negative one. With h = 10 m and g = 9.81 the wave runs at
    // 9.90 m/s; a cell about 3566 m ahead is reached after 360 s, or 0.1 h, and a constituent of
    // speed 30 per hour gets a lag of 3.
    const real t = (dx * ca + dy * sa) * r / 3600.0f;  // travel time from the middle cell, h
    for (int k = 1; k <= s.ncons; ++k) s.lag(j, k) += s.speed[k] * t;
  });
}

void setup_wse(Model& m, BndWseStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  // Without a data file no series is read, and the string keeps the values it already holds.
  if (!s.data_file.empty()) {
    BndSeries q = read_bc_wse_series(m.diag, m.hydro.time.start_jdate, s.data_file, s.data_path);
    s.npts = q.times.size();
    s.times = std::move(q.times);
    s.values = std::move(q.values);
    s.interp_order = std::max(1, std::min(s.interp_order, s.npts - 1));
    smooth_in_time(s.smooth_iter, s.smooth_width, s.npts, s.values);
  }
  level_arrays(s);
  s.wse_add.assign(s.ncells, 0.0f);
  if (s.given.has_gradients) bnd_grid_gradients(g.grid_angle, s.given.grad_x, s.given.grad_y, s.wse_grad_x, s.wse_grad_y);
  // wse_add is already zero, so the offsets need computing only when at least one gradient differs
  // from zero.
  if (std::fabs(s.wse_grad_x) > 1e-20f || std::fabs(s.wse_grad_y) > 1e-20f)
    for_offsets(g, s, [&](int j, real dx, real dy) { s.wse_add[j] = s.wse_grad_x * dx + s.wse_grad_y * dy; });
}

void setup_mwse(Model& m, BndMultiWseStr& s) {
  read_bnd_string(m.grid, m.diag, s);
  // The string itself is passed along because the reader returns one series per string cell, in
  // the order of its cells. The rows of wse therefore match s.cells from here on.
  BndCellSeries q = read_bc_multi_wse(m.diag, m.grid, m.hydro.time.start_jdate, s.data_file, s.data_path, s);
  s.ntimes = q.times.size();
  s.times = std::move(q.times);
  s.wse = std::move(q.a);
  smooth_along_string(s.space_iter, s.space_width, s.wse);
  smooth_cells_in_time(s.smooth_iter, s.smooth_width, s.wse);
  s.wse_bc.assign(s.ncells, 0.0f);
  s.wse_init.assign(s.ncells, 0.0f);
}

// Levels and velocities come from separate datasets, each with its own time axis, so the two sets
// may differ in length and spacing. Each also has its own smoothing settings, and both are
// smoothed along the string before they are smoothed in time.
void setup_mwsevel(Model& m, BndMultiWseVelStr& s) {
  read_bnd_string(m.grid, m.diag, s);
  BndCellSeries w = read_bc_multi_wse(m.diag, m.grid, m.hydro.time.start_jdate, s.wse_file, s.wse_path, s);
  s.ntimes = w.times.size();
  s.times = std::move(w.times);
  s.wse = std::move(w.a);
  BndCellSeries v = read_bc_multi_wse_vel(m.diag, m.grid, m.hydro.time.start_jdate, s.vel_file, s.vel_path, s);
  s.nvtimes = v.times.size();
  s.vtimes = std::move(v.times);
  s.u = std::move(v.a);
  s.v = std::move(v.b);
  smooth_along_string(s.space_iter, s.space_width, s.wse);
  // The two velocity components share one pair of settings and are smoothed alike, so that neither
  // is filtered more than the other.
  if (s.vspace_iter > 0 && s.vspace_width > 2) {
    smooth_along_string(s.vspace_iter, s.vspace_width, s.u);
    smooth_along_string(s.vspace_iter, s.vspace_width, s.v);
  }
  smooth_cells_in_time(s.smooth_iter, s.smooth_width, s.wse);
  if (s.vsmooth_iter > 0 && s.vsmooth_width > 0) {
    smooth_cells_in_time(s.vsmooth_iter, s.vsmooth_width, s.u);
    smooth_cells_in_time(s.vsmooth_iter, s.vsmooth_width, s.v);
  }
  const int n = s.ncells;
  s.wse_bc.assign(n, 0.0f);
  s.wse_init.assign(n, 0.0f);
  s.u_bc.assign(n, 0.0f);
  s.u_init.assign(n, 0.0f);
  s.v_bc.assign(n, 0.0f);
  s.v_init.assign(n, 0.0f);
}

void setup_xshore(Model& m, BndXshoreStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  // The cross-shore balance starts from the string's first cell and its neighbour.
  if (s.ncells < 2) {
    diag_print_error(m.diag, {"Cross-shore boundary needs at least 2 cells", "  Boundary ID file: " + s.bid_file,
                              "  String: " + s.bid_path});
  }
  // Every cross-shore string starts at its deeper end.
  if (g.zb[s.cells[1]] > g.zb[s.cells[s.ncells]]) {
    // Cells and faces are parallel arrays and must be reversed together, or a cell would be paired
    // with another cell's face. The order matters later: bnd_xshore_wse takes the level of the
    // first cell from the solution and integrates it cell by cell towards the last. Equal bed
    // levels at the two ends leave the order as read.
    std::reverse(s.cells.begin(), s.cells.end());
    std::reverse(s.faces.begin(), s.faces.end());
  }
  s.wse_bc.assign(s.ncells, 0.0f);
  s.xs_vel_ew.assign(s.ncells, 0.0f);
  s.xs_vel_ns.assign(s.ncells, 0.0f);
  s.flow_dir.assign(s.ncells, 0);
}

}  // namespace

namespace {

// Taper radius of a string cell beyond the parent's cells or elements, grid units.
constexpr real kNestTaperRadius = 1.0e6f;

// Only the horizontal parts are compared; a difference in vertical datum, units or offset does not
// count as a mismatch.
bool same_horizontal(const ProjRecord& a, const ProjRecord& b) {
  return a.hdatum == b.hdatum && a.hsystem == b.hsystem && a.hzone == b.hzone && a.hunits == b.hunits;
}

std::string proj_text(const ProjRecord& p) {
  return std::string(choice_label(horiz_datums, p.hdatum)) + " " + std::string(choice_label(horiz_systems, p.hsystem)) +
         (horiz_system_zoned(p.hsystem) ? " zone " + std::to_string(p.hzone) : std::string()) + " " +
         std::string(choice_label(horiz_units, p.hunits));
}

// Can be declared as not returning because diag_print_error ends the run. The grid file is named
// when the parent has no control file.
[[noreturn]] void no_parent_start(Model& m, const BndParentSim& p) {
  diag_print_error(m.diag, {"Parent simulation start time not specified",
                            "  Parent control file: " + (p.ctl_file.empty() ? p.grid_file : p.ctl_file)});
}

// Loads a parent run of the flow model: cards first, since they tell which of the two grid readers
// applies, then the grid, then the start time. A reader installed in nest_ops takes the place of
// the built-in one.
void setup_flow_parent(Model& m, BndParentSim& p) {
  const BndNestOps& ops = m.bnd.nest_ops;
  p.par_kind = BndParentKind::flow;
  dreal start_day = -999.0;
  if (ops.parent_cards)
    ops.parent_cards(m, p, start_day);
  else
    read_parent_cards(m.diag, m.grid, p, start_day);
  if (p.telescoping) {
    p.grid_kind = BndParentGrid::telescoping;
    if (ops.parent_tel_grid)
      ops.parent_tel_grid(m.diag, p);
    else
      read_parent_tel_grid(m.diag, p);
  } else {
    p.grid_kind = BndParentGrid::cartesian;
    if (ops.parent_grid)
      ops.parent_grid(m.diag, p);
    else
      read_parent_grid(m.diag, p);
  }
  // The parent's cell centres are in its own grid frame, which the coefficients place
  // with its origin and angle: only a parent on the grid's own projection fits.
  if (!same_horizontal(p.proj, m.grid.grid_proj)) {
    diag_print_error(m.diag, {"Parent grid must use the grid's horizontal projection",
                              "  Parent: " + proj_text(p.proj), "  Grid:   " + proj_text(m.grid.grid_proj),
                              "  Parent control file: " + p.ctl_file});
  }
  p.time_factor = 1.0f;
  // The sentinel -999 marks a start that was not given, and it is compared with a tolerance
  // because it is a floating-point value. A start day set on the parent wins over the one from its
  // cards.
  if (std::fabs(p.start_jday + 999.0) < 1e-4) p.start_jday = start_day;
  if (std::fabs(p.start_hrs + 999.0f) < 1e-4f) {
    // If the cards had no start day either, the sentinel has just been copied into start_jday, and
    // this test catches it.
    if (std::fabs(p.start_jday + 999.0) < 1e-4) no_parent_start(m, p);
    // Hours from the start of this run to the start of the parent: a parent that began half a day
    // earlier gets -12. A value given directly in hours is kept, and the day is then not needed.
    p.start_hrs = static_cast<real>((p.start_jday - m.hydro.time.start_jdate) * 24.0);
  }
}

// Loads an ADCIRC mesh as parent and brings its nodes into the grid's projection. No card file
// supplies a start time here, so start_hrs must already be set.
void setup_adcirc_parent(Model& m, BndParentSim& p) {
  const BndNestOps& ops = m.bnd.nest_ops;
  p.par_kind = BndParentKind::adcirc;
  p.grid_kind = BndParentGrid::adcirc_mesh;
  AdcircGrid g;
  if (ops.adcirc_grid)
    ops.adcirc_grid(m.diag, p.grid_file, g);
  else
    adcirc_grid_read(m.diag, p.grid_file, g);
  p.npoints = g.np;
  p.nelems = g.ne;
  p.pt_x = std::move(g.x);
  p.pt_y = std::move(g.y);
  p.elems = std::move(g.elems);
  p.depth.clear();
  // A LOCAL datum or a LOCAL system leaves the mesh without a projection: ADCIRC meshes are
  // taken as NAD83 geographic degrees then.
  if (proj_is_local(p.proj)) {
    diag_print_warning(m.diag, {"No horizontal projection defined for ADCIRC grid", "   Assuming Geographic, NAD83, Degrees"});
    p.proj.hdatum = HorizDatum::nad83, p.proj.hsystem = HorizSystem::geographic, p.proj.hunits = HorizUnits::degrees;
    p.proj.vdatum = 9, p.proj.vunits = 2, p.proj.voffset = 0.0f;
  }
  // The nodes are converted in place, after the default projection has been filled in, because the
  // conversion needs a defined source. The nested strings can then compare the nodes directly with
  // their own global cell centres.
  proj_convert_points(m.diag, m.grid, m.proj_conv, p.proj, m.grid.grid_proj, p.npoints, p.pt_x.data(), p.pt_y.data());
  // Parent times are in seconds here and the run counts in hours; a flow parent uses a factor of
  // 1.
  p.time_factor = 1.0f / 3600.0f;
  if (std::fabs(p.start_hrs + 999.0f) < 1e-4f) no_parent_start(m, p);
}

// Cell centres of a string in the grid's global coordinates.
template <class S>
void string_centres(const GridRecord& g, S& s) {
  const int n = std::max(0, s.ncells);
  // The conversion to global coordinates applies only when the grid marks its centres as having
  // them; otherwise the local centres already serve.
  const bool global = g.global_centres && g.ncells_total > 0;
  s.cell_x.assign(n), s.cell_y.assign(n);
  for (int j = 1; j <= n; ++j) {
    const int c = s.cells[j];
    s.cell_x[j] = global ? grid_x_global(g, c) : g.x[c];
    s.cell_y[j] = global ? grid_y_global(g, c) : g.y[c];
  }
}

}  // namespace

void bnd_setup_parents(Model& m) {
  BndRecord& b = m.bnd;
  for (int i = 1; i <= b.nbnd_parent; ++i) {
    BndParentSim& p = b.bnd_parent_sim[i];
    const std::string ext = path_extension(p.ctl_file);
    // Only the first seven characters are compared, so a longer extension that begins the same way
    // also selects a flow parent. Anything else, an empty control file included, is read as an
    // ADCIRC mesh.
    if (ext.substr(0, 7) == "qlcards")
      setup_flow_parent(m, p);
    else
      setup_adcirc_parent(m, p);
    const int np = std::max(0, p.npoints);
    // Interpolation of order n in time needs n + 1 levels, so order 2 gives buffers of 3 columns
    // with one row per parent point.
    const int nw = std::max(0, p.wse_order + 1), nv = std::max(0, p.vel_order + 1);
    p.lev_times.assign(nw, 0.0f);
    p.wse_lev.assign(np, nw, 0.0f);
    p.wse_step = 0, p.vel_step = 0;
    if (p.vel_on) {
      p.vlev_times.assign(nv, 0.0f);
      p.u_lev.assign(np, nv, 0.0f);
      p.v_lev.assign(np, nv, 0.0f);
    }
  }
}

void bnd_setup_nested(Model& m) {
  BndRecord& b = m.bnd;
  // Shared by both nested kinds; the velocity kind passes its velocity order and the level-only
  // kind passes -999, which skips the velocity check. The parent must be set up before, since its
  // orders, kind and grid are read here.
  auto common = [&](BndNestWseStr& s, int order_vel) {
    read_bnd_string(m.grid, m.diag, s);
    string_centres(m.grid, s);
    const int n = std::max(0, s.ncells);
    const BndParentSim& p = b.bnd_parent_sim[s.parent];
    // A string keeps order + 1 levels of its parent's window, which holds parent order + 1.
    auto check_order = [&](int S, int P, const char* what) {
      // A string of order 1 keeps 2 levels and fits a parent of order 2, which holds 3; the
      // reverse would ask for a level the parent has not kept.
      if (S < 1 || P < 1 || S > P) {
        diag_print_error(m.diag, {"Invalid temporal interpolation order of a nested boundary",
                                  std::string("  ") + what + " order " + std::to_string(S) + ", parent order " +
                                      std::to_string(P),
                                  "  Boundary ID file: " + s.bid_file, "  String: " + s.bid_path});
      }
    };
    check_order(s.wse_order, p.wse_order, "Water level");
    if (order_vel > -999) check_order(order_vel, p.vel_order, "Velocity");
    const int nw = std::max(0, s.wse_order + 1);
    s.lev_times.assign(nw, 0.0f);
    s.wse_init.assign(n, 0.0f);
    s.wse_bc.assign(n, 0.0f);
    s.wse_lev.assign(n, nw, 0.0f);
    s.wse_built = false;
    s.coef_n = bnd_parent_kind_row(p.par_kind).coef_n;
    PointCoefs c;
    const std::span<const real> xs(s.cell_x.data(), static_cast<std::size_t>(n)),
        ys(s.cell_y.data(), static_cast<std::size_t>(n));
    if (p.par_kind == BndParentKind::flow) {
      ParentGridView v;
      // Every parent cell is listed; only its active ones may give a level.
      v.ncells = p.npoints, v.ncells_total = p.npoints, v.nmaxfaces = p.nbr.size2();
      // The mask is handed over only if it covers every parent point; a shorter one is replaced by
      // null instead of being indexed past its end.
      v.active = p.active.size() >= p.npoints ? &p.active : nullptr;
      v.xorigin = p.xorigin, v.yorigin = p.yorigin, v.angle = p.angle;
      v.x = &p.pt_x, v.y = &p.pt_y, v.dxcell = &p.dx, v.dycell = &p.dy;
      v.cell2cell = &p.nbr, v.idirface = &p.nbr_dir, v.ncface = &p.nfaces;
      interp_coefs_parent_grid(m.diag, v, xs, ys, kNestTaperRadius, c);
    } else {
      interp_coefs_points(m.diag, p.elems, p.pt_x, p.pt_y, xs, ys, kNestTaperRadius, c);
    }
    // There is one more index row than there are weight rows, so the last index of a cell has no
    // weight of its own. Both arrays are stored as (coefficient, cell), the transpose of what the
    // interpolation returns, which keeps the coefficients of one cell in separate rows.
    s.coef_pts.assign(s.coef_n + 1, n, 0);
    s.coef_wts.assign(s.coef_n, n, 0.0f);
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= s.coef_n + 1; ++k) s.coef_pts(k, j) = c.index(j, k);
      for (int k = 1; k <= s.coef_n; ++k) s.coef_wts(k, j) = c.weight(j, k);
    }
  };
  for (int i = 1; i <= b.nbnd_nest_wse; ++i) common(b.bnd_nest_wse_str[i], -999);
  for (int i = 1; i <= b.nbnd_nest_wsevel; ++i) {
    BndNestWseVelStr& s = b.bnd_nest_wsevel_str[i];
    common(s, s.vel_order);
    const int n = std::max(0, s.ncells), nv = std::max(0, s.vel_order + 1);
    s.vlev_times.assign(nv, 0.0f);
    s.u_init.assign(n, 0.0f);
    s.u_bc.assign(n, 0.0f);
    s.v_init.assign(n, 0.0f);
    s.v_bc.assign(n, 0.0f);
    s.u_lev.assign(n, nv, 0.0f);
    s.v_lev.assign(n, nv, 0.0f);
    s.vel_built = false;
  }
}

// Frees the connectivity and cell sizes that only the search for coefficients needed. It must run
// after bnd_setup_nested; the point coordinates and the time-level buffers stay.
void bnd_release_parent_work(Model& m) {
  BndRecord& b = m.bnd;
  for (int i = 1; i <= b.nbnd_parent; ++i) {
    BndParentSim& p = b.bnd_parent_sim[i];
    if (p.par_kind == BndParentKind::flow) {
      p.nbr.clear(), p.nbr_dir.clear(), p.nfaces.clear(), p.dx.clear(), p.dy.clear(), p.active.clear();
    } else {
      p.elems.clear();
    }
  }
}

namespace {

// The string's cells, their global centres and the zeroed per-cell levels of a
// tidal-database string; a string that asks for no constituent gets one placeholder name.
void tdb_string_cells(Model& m, BndTdbWseStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  const int n = std::max(0, s.ncells);
  string_centres(g, s);
  // The set-up correction needs three cells; the level arrays exist whatever the string.
  if (s.ncells < 3) s.forcing_corr = false;
  // Unlike level_arrays, this sizes wse_corr even when the correction is off, so the forcing_corr
  // flag alone decides whether fix_with_setup uses it.
  s.wse_bc.assign(n, 0.0f), s.wse_corr.assign(n, 0.0f), s.wse_init.assign(n, 0.0f);
  if (s.nreq <= 0 && s.req_name.empty()) s.req_name.assign(1);
}

}  // namespace

void bnd_setup_tidal_db(Model& m) {
  BndRecord& b = m.bnd;
  for (int i = 1; i <= b.nbnd_tdb_wse; ++i) {
    BndTdbWseStr& s = b.bnd_tdb_wse_str[i];
    tdb_string_cells(m, s);
    if (b.nest_ops.tidal_db)
      b.nest_ops.tidal_db(m, s);
    else
      setup_tidal_db_bc(m.diag, m.grid, m.proj_conv, m.hydro.time.start_date[0], s);
  }
  for (int i = 1; i <= b.nbnd_tdb_wsevel; ++i) {
    BndTdbWseVelStr& s = b.bnd_tdb_wsevel_str[i];
    tdb_string_cells(m, s);
    const int n = std::max(0, s.ncells);
    s.u_bc.assign(n, 0.0f), s.u_init.assign(n, 0.0f), s.v_bc.assign(n, 0.0f), s.v_init.assign(n, 0.0f);
    // Matches by prefix and by exact case, so every name that begins with FES is refused.
    // Level-only strings do not pass this test, as they need no currents.
    if (s.tdb_name.rfind("LEPROVOST", 0) == 0 || s.tdb_name.rfind("FES", 0) == 0) {
      diag_print_error(m.diag, {"Invalid Boundary Specified", "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                                "  These databases do not contain velocities.",
                                "  Either change the boundary condition or select",
                                "  a the tidal database which contains current velocities",
                                "  such as EC2001 or ENPAC2003"});
    }
    setup_tidal_db_bc(m.diag, m.grid, m.proj_conv, m.hydro.time.start_date[0], s);
  }
}

void bnd_cells_append(BndRecord& b, int& running, BndKind kind, int ncells, const Array1<int>& cells,
                      const Array1<int>& faces) {
  // The counter is raised before use because the list is 1-based: starting from 0, the first
  // string lands in entry 1.
  ++running;
  BndCellString& e = b.bnd_cellstr[running];
  e.kind = kind;
  e.ncells = ncells;
  e.cells.assign(std::max(0, ncells));
  e.faces.assign(std::max(0, ncells));
  for (int j = 1; j <= ncells; ++j) {
    e.cells[j] = cells[j];
    e.faces[j] = faces[j];
  }
}

void bnd_build_lists(Model& m) {
  BndRecord& b = m.bnd;
  const GridRecord& g = m.grid;
  // The list is sized once from all ten counts, and bnd_cells_append does not grow it. A new kind
  // therefore has to be added both to this sum and to the calls below.
  b.nbnd_cellstr = b.nbnd_flux + b.nbnd_tide + b.nbnd_wse + b.nbnd_mwse + b.nbnd_mwsevel + b.nbnd_xshore +
                   b.nbnd_nest_wse + b.nbnd_nest_wsevel + b.nbnd_tdb_wse + b.nbnd_tdb_wsevel;
  b.bnd_cellstr.assign(b.nbnd_cellstr);
  int running = 0;
  auto add = [&](BndKind kind, const auto& arr, int count) {
    for (int r = 1; r <= count; ++r) bnd_cells_append(b, running, kind, arr[r].ncells, arr[r].cells, arr[r].faces);
  };
  add(BndKind::flux, b.bnd_flux_str, b.nbnd_flux);
  add(BndKind::tidal, b.bnd_tide_str, b.nbnd_tide);
  add(BndKind::wse, b.bnd_wse_str, b.nbnd_wse);
  add(BndKind::multi_wse, b.bnd_mwse_str, b.nbnd_mwse);
  add(BndKind::multi_wse_vel, b.bnd_mwsevel_str, b.nbnd_mwsevel);
  add(BndKind::cross_shore, b.bnd_xshore_str, b.nbnd_xshore);
  add(BndKind::nest_wse, b.bnd_nest_wse_str, b.nbnd_nest_wse);
  add(BndKind::nest_wse_vel, b.bnd_nest_wsevel_str, b.nbnd_nest_wsevel);
  add(BndKind::tdb_wse, b.bnd_tdb_wse_str, b.nbnd_tdb_wse);
  add(BndKind::tdb_wse_vel, b.bnd_tdb_wsevel_str, b.nbnd_tdb_wsevel);

  // Every string face must lead to a ghost cell; a face towards an active cell would have
  // its neighbour's value overwritten by the ghost copy every step.
  std::vector<char> flag(static_cast<std::size_t>(g.ncells_total) + 1, 1);
  // The message should give the cell number of the full grid, which is possible only where the map
  // covers all active cells and the grid has no polygonal cells.
  const bool full_map = g.full_id.size() >= g.ncells && g.ncells > 0 && g.ncells_poly == 0;
  for (int s = 1; s <= b.nbnd_cellstr; ++s) {
    const BndCellString& e = b.bnd_cellstr[s];
    for (int j = 1; j <= e.ncells; ++j) {
      const int c = e.cells[j];
      const int gc = g.cell2cell(c, e.faces[j]);
      // Ghosts are numbered after the active cells, so a number up to ncells is an active
      // neighbour, or 0. With 100 active cells, neighbour 100 stops the run and 101 is accepted.
      if (gc <= g.ncells) {
        const int number = full_map ? g.full_id[c] : c;
        diag_print_error(m.diag, {" Problem at boundary cell: " + std::to_string(number)});
      }
      flag[static_cast<std::size_t>(gc)] = 0;
    }
  }
  BndWallFaces& w = b.bnd_wall_faces;
  std::vector<int> wc, wf;
  // The walls are collected by rising cell and then rising face, and this order has to stay.
  // bnd_dry_only_behind_walls builds a key from both, for example 7 * 5 + 2 = 37 for cell 7, face
  // 2 with at most 4 faces, and gives up its short cut when the keys do not rise.
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int gc = g.cell2cell(i, k);
      if (gc > g.ncells && flag[static_cast<std::size_t>(gc)] == 1) {
        wc.push_back(i);
        wf.push_back(k);
      }
    }
  w.nfaces = static_cast<int>(wc.size());
  w.cells.assign(w.nfaces);
  w.faces.assign(w.nfaces);
  for (int j = 1; j <= w.nfaces; ++j) {
    w.cells[j] = wc[static_cast<std::size_t>(j - 1)];
    w.faces[j] = wf[static_cast<std::size_t>(j - 1)];
  }
}

// The order carries dependencies. Repeated and unpaired strings are removed first so that no files
// are read for them, and the counts used by the loops are those left after the removal.
void bnd_init(Model& m) {
  BndRecord& b = m.bnd;
  bnd_check_start_dates(m);
  remove_repeated_mwse(m);
  check_tidal_pairing(m);
  for (int i = 1; i <= b.nbnd_flux; ++i) setup_flux(m, b.bnd_flux_str[i]);
  for (int i = 1; i <= b.nbnd_tide; ++i) setup_tide(m, b.bnd_tide_str[i]);
  for (int i = 1; i <= b.nbnd_wse; ++i) setup_wse(m, b.bnd_wse_str[i]);
  for (int i = 1; i <= b.nbnd_mwse; ++i) setup_mwse(m, b.bnd_mwse_str[i]);
  for (int i = 1; i <= b.nbnd_mwsevel; ++i) setup_mwsevel(m, b.bnd_mwsevel_str[i]);
  // Checked before any cross-shore string is read, so that on a grid with polygonal cells the run
  // stops on this and not on a later failure.
  if (b.nbnd_xshore > 0 && m.grid.ncells_poly > 0)
    diag_print_error(m.diag, {"Cross-shore boundary condition not supported"});
  for (int i = 1; i <= b.nbnd_xshore; ++i) setup_xshore(m, b.bnd_xshore_str[i]);
  bnd_setup_parents(m);
  bnd_setup_nested(m);
  bnd_setup_tidal_db(m);
  bnd_release_parent_work(m);
  // Has to follow setup_xshore in particular, which may reverse a string: the list holds copies,
  // so a later change to a string would not reach it.
  bnd_build_lists(m);
}

}  // namespace qel
