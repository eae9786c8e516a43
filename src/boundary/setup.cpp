// The boundary set-up of a run, in its fixed order: repeated per-cell water-level strings,
// the tidal card pairing, the strings of kinds 1 to 6 with their series and per-cell
// arrays, the nested and tidal-database strings, the list of all strings and the walls.
#include <algorithm>
#include <cmath>

#include "boundary/boundary.h"
#include "boundary/input.h"
#include "boundary/setup.h"
#include "core/ftext.h"
#include "core/numutil.h"
#include "model/model.h"
#include "tides/tidaldb_setup.h"

namespace qel {

namespace {

constexpr real kFt3ToM3 = 0.02831684798f;
constexpr real kRadToDeg = 57.2957763671875f;

// Step 2: a per-cell water-level string that a water-level and velocity string repeats
// (same file and path) is removed; the later string forces both.
void remove_repeated_mwse(Model& m) {
  BndRecord& b = m.bnd;
  for (int v = 1; v <= b.nbnd_mwsevel; ++v) {
    const BndMultiWseVelStr& s = b.bnd_mwsevel_str[v];
    auto& list = b.bnd_mwse_str.vec();
    for (auto it = list.begin(); it != list.end();) {
      if (it->bid_file == s.bid_file && it->bid_path == s.bid_path) {
        diag_print_warning(m.diag, {"Multiple water level boundary replaced by a water level and velocity boundary: " +
                                    it->bid_path});
        it = list.erase(it);
      } else {
        ++it;
      }
    }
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
  if (iter <= 0 || width <= 2) return;
  const int nc = a.size1(), nt = a.size2();
  std::vector<real> col(static_cast<std::size_t>(nc));
  for (int t = 1; t <= nt; ++t) {
    for (int k = 1; k <= nc; ++k) col[static_cast<std::size_t>(k - 1)] = a(k, t);
    smooth_moving_avg(iter, width, nc, col.data());
    for (int k = 1; k <= nc; ++k) a(k, t) = col[static_cast<std::size_t>(k - 1)];
  }
}
void smooth_cells_in_time(int iter, int& width, Array2<real>& a) {
  if (iter <= 0 || width <= 0 || a.size1() <= 0) return;
  for (int k = 1; k <= a.size1(); ++k) smooth_moving_avg(iter, width, a.size2(), a.row(k));
}

void setup_flux(Model& m, BndFluxStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  if (s.direction < -900.0f) {
    const int j = bnd_middle(s.ncells);
    const int c = s.cells[j], k = s.faces[j];
    if (s.strtype == 1)
      s.direction = 90.0f * static_cast<real>(4 - g.idirface(c, k));
    else
      s.direction = std::atan2(g.ry(c, k), g.rx(c, k)) * kRadToDeg - 180.0f;
  }
  real f = 1.0f;
  if (s.flux_units == 0) f = static_cast<real>(s.ncells);
  if (s.flux_units == 2) f = kFt3ToM3;
  if (s.flux_units == 3) f = kFt3ToM3 * static_cast<real>(s.ncells);
  if (s.flux_input == 2) {
    BndSeries q = read_bc_flux_series(m, s.data_file, s.data_path);
    s.npts = q.times.size();
    s.times = std::move(q.times);
    s.values = std::move(q.values);
    s.interp_order = std::max(1, std::min(s.interp_order, s.npts - 1));
    smooth_in_time(s.smooth_iter, s.smooth_width, s.npts, s.values);
    for (real& v : s.values) v *= f;
  } else if (s.flux_input == 1) {
    s.flux_value *= f;
  } else if (s.flux_input == 3) {
    BndSeries q = read_bc_flux_series(m, s.data_file, s.data_path, true);
    s.nrating = q.times.size();
    s.rating_stage = std::move(q.times);
    s.rating_flux = std::move(q.values);
    // The rating discharges are for the whole string; only their unit is converted.
    if (s.flux_units == 2 || s.flux_units == 3)
      for (real& v : s.rating_flux) v *= kFt3ToM3;
  }
}

// Offsets of the string cells from the middle cell.
template <class F>
void for_offsets(const GridRecord& g, const BndStrHead& s, F f) {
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
  if (s.forcing_corr)
    s.wse_corr.assign(n, 0.0f);
  else
    s.wse_corr.clear();
}

void setup_tide(Model& m, BndTideStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  level_arrays(s);
  const int n = s.ncells;
  s.wse_add.assign(n, 0.0f);
  s.lag.assign(n, s.ncons, 0.0f);
  const bool incident = s.inc_angle > -900.0f;
  real r = 0.0f;
  if (incident) {
    real sum = 0.0f;
    for (int j = 1; j <= n; ++j) sum += s.wse_offset - g.zb[s.cells[j]];
    const real h = sum / static_cast<real>(n);
    if (!(h > 0.0f)) {
      diag_print_error(m.diag, {"Invalid mean depth for tidal incident angle", "  Boundary ID file: " + s.bid_file,
                                "  String: " + s.bid_path, "  Mean still-water depth: " + ftext::G(h) + " m"});
    }
    r = 1.0f / std::sqrt(m.hydro.set.grav * h);
  }
  const real ca = std::cos(s.inc_angle), sa = std::sin(s.inc_angle);
  for_offsets(g, s, [&](int j, real dx, real dy) {
    s.wse_add[j] = s.wse_grad_x * dx + s.wse_grad_y * dy;
    if (!incident) return;
    const real t = (dx * ca + dy * sa) * r / 3600.0f;  // travel time from the middle cell, h
    for (int k = 1; k <= s.ncons; ++k) s.lag(j, k) += s.speed[k] * t;
  });
}

void setup_wse(Model& m, BndWseStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  if (!s.data_file.empty()) {
    BndSeries q = read_bc_wse_series(m, s.data_file, s.data_path);
    s.npts = q.times.size();
    s.times = std::move(q.times);
    s.values = std::move(q.values);
    s.interp_order = std::max(1, std::min(s.interp_order, s.npts - 1));
    smooth_in_time(s.smooth_iter, s.smooth_width, s.npts, s.values);
  }
  level_arrays(s);
  s.wse_add.assign(s.ncells, 0.0f);
  if (std::fabs(s.wse_grad_x) > 1e-20f || std::fabs(s.wse_grad_y) > 1e-20f)
    for_offsets(g, s, [&](int j, real dx, real dy) { s.wse_add[j] = s.wse_grad_x * dx + s.wse_grad_y * dy; });
}

void setup_mwse(Model& m, BndMultiWseStr& s) {
  read_bnd_string(m.grid, m.diag, s);
  BndCellSeries q = read_bc_multi_wse(m, s.data_file, s.data_path, s);
  s.ntimes = q.times.size();
  s.times = std::move(q.times);
  s.wse = std::move(q.a);
  smooth_along_string(s.space_iter, s.space_width, s.wse);
  smooth_cells_in_time(s.smooth_iter, s.smooth_width, s.wse);
  s.wse_bc.assign(s.ncells, 0.0f);
  s.wse_init.assign(s.ncells, 0.0f);
}

void setup_mwsevel(Model& m, BndMultiWseVelStr& s) {
  read_bnd_string(m.grid, m.diag, s);
  BndCellSeries w = read_bc_multi_wse(m, s.wse_file, s.wse_path, s);
  s.ntimes = w.times.size();
  s.times = std::move(w.times);
  s.wse = std::move(w.a);
  BndCellSeries v = read_bc_multi_wse_vel(m, s.vel_file, s.vel_path, s);
  s.nvtimes = v.times.size();
  s.vtimes = std::move(v.times);
  s.u = std::move(v.a);
  s.v = std::move(v.b);
  smooth_along_string(s.space_iter, s.space_width, s.wse);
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
    std::reverse(s.cells.begin(), s.cells.end());
    std::reverse(s.faces.begin(), s.faces.end());
  }
  s.wse_bc.assign(s.ncells, 0.0f);
  s.xs_vel_ew.assign(s.ncells, 0.0f);
  s.xs_vel_ns.assign(s.ncells, 0.0f);
}

}  // namespace

void bnd_setup_parents(Model&) {}

void bnd_setup_nested(Model& m) {
  BndRecord& b = m.bnd;
  auto common = [&](BndNestWseStr& s) {
    read_bnd_string(m.grid, m.diag, s);
    s.wse_init.assign(s.ncells, 0.0f);
    s.wse_bc.assign(s.ncells, 0.0f);
  };
  for (int i = 1; i <= b.nbnd_nest_wse; ++i) common(b.bnd_nest_wse_str[i]);
  for (int i = 1; i <= b.nbnd_nest_wsevel; ++i) {
    BndNestWseVelStr& s = b.bnd_nest_wsevel_str[i];
    common(s);
    s.u_init.assign(s.ncells, 0.0f);
    s.u_bc.assign(s.ncells, 0.0f);
    s.v_init.assign(s.ncells, 0.0f);
    s.v_bc.assign(s.ncells, 0.0f);
  }
}

namespace {

// The string's cells, their global centres and the zeroed per-cell levels of a
// tidal-database string; a string that asks for no constituent gets one placeholder name.
void tdb_string_cells(Model& m, BndTdbWseStr& s) {
  const GridRecord& g = m.grid;
  read_bnd_string(g, m.diag, s);
  const int n = std::max(0, s.ncells);
  const bool global = g.x_global.size() >= g.ncells_total && g.ncells_total > 0;
  s.cell_x.assign(n), s.cell_y.assign(n);
  for (int j = 1; j <= n; ++j) {
    const int c = s.cells[j];
    s.cell_x[j] = global ? g.x_global[c] : g.x[c];
    s.cell_y[j] = global ? g.y_global[c] : g.y[c];
  }
  // The set-up correction needs three cells; the level arrays exist whatever the string.
  if (s.ncells < 3) s.forcing_corr = false;
  s.wse_bc.assign(n, 0.0f), s.wse_corr.assign(n, 0.0f), s.wse_init.assign(n, 0.0f);
  if (s.nreq <= 0 && s.req_name.empty()) s.req_name.assign(1);
}

}  // namespace

void bnd_setup_tidal_db(Model& m) {
  BndRecord& b = m.bnd;
  for (int i = 1; i <= b.nbnd_tdb_wse; ++i) {
    BndTdbWseStr& s = b.bnd_tdb_wse_str[i];
    tdb_string_cells(m, s);
    setup_tidal_db_bc(m, s);
  }
  for (int i = 1; i <= b.nbnd_tdb_wsevel; ++i) {
    BndTdbWseVelStr& s = b.bnd_tdb_wsevel_str[i];
    tdb_string_cells(m, s);
    const int n = std::max(0, s.ncells);
    s.u_bc.assign(n, 0.0f), s.u_init.assign(n, 0.0f), s.v_bc.assign(n, 0.0f), s.v_init.assign(n, 0.0f);
    if (s.tdb_name.rfind("LEPROVOST", 0) == 0 || s.tdb_name.rfind("FES", 0) == 0) {
      diag_print_error(m.diag, {"Invalid Boundary Specified", "  Cannot use the LEPROVOST, FES952 or FES2004 tidal databases",
                                "  These databases do not contain velocities.",
                                "  Either change the boundary condition or select",
                                "  a the tidal database which contains current velocities",
                                "  such as EC2001 or ENPAC2003"});
    }
    setup_tidal_db_bc(m, s);
  }
}

void bnd_cells_append(BndRecord& b, int& running, int kind, int ncells, const Array1<int>& cells,
                      const Array1<int>& faces) {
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
  b.nbnd_cellstr = b.nbnd_flux + b.nbnd_tide + b.nbnd_wse + b.nbnd_mwse + b.nbnd_mwsevel + b.nbnd_xshore +
                   b.nbnd_nest_wse + b.nbnd_nest_wsevel + b.nbnd_tdb_wse + b.nbnd_tdb_wsevel;
  b.bnd_cellstr.assign(b.nbnd_cellstr);
  int running = 0;
  auto add = [&](int kind, const auto& arr, int count) {
    for (int r = 1; r <= count; ++r) bnd_cells_append(b, running, kind, arr[r].ncells, arr[r].cells, arr[r].faces);
  };
  add(kBndFlux, b.bnd_flux_str, b.nbnd_flux);
  add(kBndTide, b.bnd_tide_str, b.nbnd_tide);
  add(kBndWse, b.bnd_wse_str, b.nbnd_wse);
  add(kBndMultiWse, b.bnd_mwse_str, b.nbnd_mwse);
  add(kBndMultiWseVel, b.bnd_mwsevel_str, b.nbnd_mwsevel);
  add(kBndXshore, b.bnd_xshore_str, b.nbnd_xshore);
  add(kBndNestWse, b.bnd_nest_wse_str, b.nbnd_nest_wse);
  add(kBndNestWseVel, b.bnd_nest_wsevel_str, b.nbnd_nest_wsevel);
  add(kBndTdbWse, b.bnd_tdb_wse_str, b.nbnd_tdb_wse);
  add(kBndTdbWseVel, b.bnd_tdb_wsevel_str, b.nbnd_tdb_wsevel);

  // Every string face must lead to a ghost cell; a face towards an active cell would have
  // its neighbour's value overwritten by the ghost copy every step.
  std::vector<char> flag(static_cast<std::size_t>(g.ncells_total) + 1, 1);
  const bool full_map = g.full_id.size() >= g.ncells && g.ncells > 0 && g.ncells_poly == 0;
  for (int s = 1; s <= b.nbnd_cellstr; ++s) {
    const BndCellString& e = b.bnd_cellstr[s];
    for (int j = 1; j <= e.ncells; ++j) {
      const int c = e.cells[j];
      const int gc = g.cell2cell(c, e.faces[j]);
      if (gc <= g.ncells) {
        const int number = full_map ? g.full_id[c] : c;
        diag_print_error(m.diag, {" Problem at boundary cell: " + std::to_string(number)});
      }
      flag[static_cast<std::size_t>(gc)] = 0;
    }
  }
  BndWallFaces& w = b.bnd_wall_faces;
  std::vector<int> wc, wf;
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
  if (b.nbnd_xshore > 0 && m.grid.ncells_poly > 0)
    diag_print_error(m.diag, {"Cross-shore boundary condition not supported"});
  for (int i = 1; i <= b.nbnd_xshore; ++i) setup_xshore(m, b.bnd_xshore_str[i]);
  bnd_setup_parents(m);
  bnd_setup_nested(m);
  bnd_setup_tidal_db(m);
  bnd_build_lists(m);
}

}  // namespace qel
