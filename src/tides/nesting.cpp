// Nesting in a parent simulation: the parent's card file and grid, the window of parent
// solution levels, and the nested strings' values interpolated from it in space and time.
#include "tides/nesting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "records/boundary.h"
#include "core/cardstream.h"
#include "core/cardvalues.h"
#include "core/ftext.h"
#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/adcirc.h"
#include "fileio/curves.h"
#include "fileio/datasets.h"
#include "fileio/listread.h"
#include "grid/proj.h"
#include "records/hydro.h"
#include "spatial/lagrange.h"
#include "tides/records.h"
#include "xmdf/xf.h"

namespace qel {

namespace {

std::string rtrim(std::string_view s) { return std::string(ftext::trim_right(s)); }

bool file_exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// ---- parent card file

// The second item of a card line as text (a file name or a dataset path).
std::string card_value_text(DiagRecord& d, CardStream& cs, const std::string& card) {
  ftext::FreeReader r(cs.current());
  std::string skip, v;
  r.read(skip);
  if (r.read(v) != ftext::kReadOk || rtrim(v).empty())
    diag_print_error(d, {"Invalid Card Specification: " + card, card_location(cs)});
  return rtrim(v);
}

// A file named without a folder lies in the card file's folder.
std::string in_folder(const std::string& folder, const std::string& value) {
  return path_directory(value).empty() ? rtrim(folder) + value : value;
}

// Default solution file: <folder><name><own>, else <folder><name>_sol.h5.
void default_solution_file(DiagRecord& d, const std::string& base, const char* own, const char* what,
                           std::string& file) {
  if (!rtrim(file).empty()) return;
  file = base + own;
  if (file_exists(file)) return;
  file = base + "_sol.h5";
  if (!file_exists(file)) diag_print_error(d, {std::string("Could not find parent ") + what + " solution file: ", file});
}

}  // namespace

void read_parent_cards(DiagRecord& d, const GridRecord& g, BndParentSim& p, dreal& start_day) {
  const std::string ctl = rtrim(p.ctl_file);
  if (d.con.out) *d.con.out << "Reading parent QEL grid control file:\n" << ctl << '\n';
  std::string folder, name, ext;
  path_split(ctl, folder, name, ext);
  std::string label = "Simulation";
  if (!file_exists(ctl)) diag_print_error(d, {"Could not find parent control file: ", ctl});
  CardStream cs;
  if (!cs.open(ctl)) diag_print_error(d, {"Could not find parent control file: ", ctl});
  p.xorigin = 0.0f, p.yorigin = 0.0f, p.angle = 0.0f;
  p.telescoping = false;

  int year = 0, month = 0, day = 0;
  bool have_date = false;
  std::string line;
  // Lines read by the projection block readers do not count.
  for (int nread = 0; nread < 1000 && cs.next(line); ++nread) {
    const std::string card = card_name_of(line);
    if (card == "SIMULATION_LABEL") {
      label = card_value_text(d, cs, card);
    } else if (card == "GRID_CELL_TYPES") {
      p.celltype_path = card_value_text(d, cs, card);
    } else if (card == "GRID_FILE") {
      p.grid_file = in_folder(folder, card_value_text(d, cs, card));
    } else if (card == "TELESCOPING" || card == "TELESCOPING_FILE") {
      p.grid_file = in_folder(folder, card_value_text(d, cs, card));
      p.telescoping = true;
    } else if (card == "GRID_ANGLE" || card == "GRID_ORIENTATION") {
      real a = 0.0f;
      card_read_scalar(d, cs, "deg", "deg", a);
      p.angle = 360.0f - a;
    } else if (card == "GRID_ORIGIN_X") {
      card_read_scalar(d, cs, "m", "m", p.xorigin);
    } else if (card == "GRID_ORIGIN_Y") {
      card_read_scalar(d, cs, "m", "m", p.yorigin);
    } else if (card == "STARTING_DATE_TIME" || card == "START_DATE_TIME") {
      const CardDate t = card_read_date(d, cs);
      start_day = julian_day_fraction(t.year, t.month, t.day, t.hour, t.minute, t.second);
    } else if (card == "STARTING_JDATE") {
      const std::string w = card_read_word(d, cs, card);
      int doy = 0;
      const std::string why = decode_yyddd(w, year, doy);
      if (!why.empty()) diag_print_error(d, {"Invalid Card Specification: " + card, "  " + why, card_location(cs)});
      day_of_year_to_date(d, year, doy, month, day);
      have_date = true;
    } else if (card == "STARTING_JDATE_HOUR") {
      // The hour completes the date of a STARTING_JDATE card above it.
      if (!have_date) {
        diag_print_error(d, {"Invalid Card Specification: " + rtrim(line),
                             "  STARTING_JDATE must come before STARTING_JDATE_HOUR", card_location(cs)});
      }
      const int hour = card_read_integer(d, cs, card);
      if (hour < 0 || hour > 23)
        diag_print_error(d, {"Invalid Card Specification: " + rtrim(line), "  The start hour must lie in 0..23",
                             card_location(cs)});
      start_day = julian_day_fraction(year, month, day, hour, 0, 0);
    } else if (card == "HORIZONTAL_PROJECTION_BEGIN" || card == "HORIZ_PROJ_BEGIN") {
      horiz_proj_block(d, cs, p.proj);
    } else if (card == "VERTICAL_PROJECTION_BEGIN" || card == "VERT_PROJ_BEGIN") {
      vert_proj_block(d, cs, p.proj);
    } else if (card == "GLOBAL_WATER_LEVEL_OUTPUT" || card == "WSE_OUT_FILE") {
      p.wse_file = in_folder(folder, card_value_text(d, cs, card));
    } else if (card == "GLOBAL_VELOCITY_OUTPUT" || card == "VEL_OUT_FILE") {
      p.vel_file = in_folder(folder, card_value_text(d, cs, card));
    }
  }

  const ProjRecord& gp = g.grid_proj;
  if (proj_is_local(gp)) {
    if (!(p.proj.hdatum == HorizDatum::local && p.proj.hsystem == HorizSystem::local)) {
      diag_print_error(d, {"If the child QEL-Flow simulation has a local projection",
                           "  then the Parent QEL-Flow Simulatation must also have a local projection",
                           "  either in the parent or child QEL-Flow card files."});
    }
  } else if (proj_is_local(p.proj)) {
    diag_print_error(d, {"If the child QEL-Flow simulation does not have a local projection",
                         "  then the parent QEL-Flow simulation must also have a non-local projection."});
  }

  const std::string base = rtrim(folder) + rtrim(name);
  default_solution_file(d, base, "_wse.h5", "wse", p.wse_file);
  if (rtrim(p.wse_path).empty()) p.wse_path = rtrim(label) + "/Water_Elevation";
  default_solution_file(d, base, "_vel.h5", "velocity", p.vel_file);
  if (rtrim(p.vel_path).empty()) p.vel_path = rtrim(label) + "/Current_Velocity";
}

// ---- parent grids

void read_parent_tel_grid(DiagRecord& d, BndParentSim& p) {
  const std::string file = rtrim(p.grid_file);
  if (!file_exists(file))
    diag_print_error(d, {"Could not find parent grid: ", file, "   Make sure path is assigned to parent grid."});
  std::ifstream in(file);
  std::string line;
  int k = 0;
  auto stop = [&](const std::string& why) {
    diag_print_error(d, {"Problem reading telescoping file", "  File: " + file,
                         k > 0 ? "  Cell: " + std::to_string(k) : std::string("  Header"), why,
                         "  Line: " + rtrim(line)});
  };
  // A record starts on a new line and runs on over further lines until it is complete.
  auto record = [&](double* v, int n) {
    int got = 0;
    while (got < n) {
      if (!std::getline(in, line)) stop("  Too few values before the end of the file");
      std::string bad;
      if (!NumberLines::take_numbers(line, v, got, n, &bad)) stop("  Not a number: " + bad);
    }
  };
  if (!std::getline(in, line)) stop("  The file is empty");
  std::array<double, 4> head{};
  record(head.data(), 4);
  const double nd = head[3];
  if (!(nd >= 1.0 && nd <= 1e8) || nd != std::floor(nd)) stop("  Invalid cell count");
  const int n = static_cast<int>(nd);
  p.npoints = n;
  p.pt_x.assign(n, 0.0f), p.pt_y.assign(n, 0.0f), p.dx.assign(n, 0.0f), p.dy.assign(n, 0.0f);
  p.nbr.assign(n, 6, 0), p.nbr_dir.assign(n, 6, 0), p.nfaces.assign(n, 0), p.active.assign(n, 0);
  std::array<double, 14> v{};
  for (k = 1; k <= n; ++k) {
    record(v.data(), 14);
    p.pt_x[k] = static_cast<real>(v[1]), p.pt_y[k] = static_cast<real>(v[2]);
    p.dx[k] = static_cast<real>(v[3]), p.dy[k] = static_cast<real>(v[4]);
    int nf = 0;
    for (int j = 1; j <= 8; ++j) {
      // A neighbour is a cell number: a fraction or a number beyond any cell count cannot
      // name one (and would not even convert to an integer).
      const double vn = v[static_cast<std::size_t>(4 + j)];
      if (vn != std::floor(vn) || std::fabs(vn) > 1e9)
        stop("  Neighbor " + std::to_string(j) + " is not a cell number: " + ftext::G(vn));
      const int nb = static_cast<int>(vn);
      if (nb == 0) continue;
      // The format holds at most six neighbours per cell.
      if (nf == 6) stop("  More than six neighbours");
      ++nf;
      p.nbr(k, nf) = nb;
      p.nbr_dir(k, nf) = (j + 1) / 2;
    }
    p.nfaces[k] = nf;
    p.active[k] = std::fabs(static_cast<real>(v[13]) + 999.0f) > 1e-4f ? 1 : 0;
  }
  // A record beyond the count would be dropped without a word, and the count is then
  // likely wrong for the records before it too.
  k = n + 1;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r,") == std::string::npos) continue;
    stop("  More cell records than the " + std::to_string(n) + " cells of the header");
  }
  p.nactive = 0;
  for (int c = 1; c <= n; ++c) p.nactive += p.active[c];
}

void read_parent_grid(DiagRecord& d, BndParentSim& p) {
  const std::string file = rtrim(p.grid_file);
  if (!file_exists(file)) diag_print_error(d, {"Could not find parent grid: ", file});
  XfFileGuard f;
  xid st = 0;
  if (xf_open_file(file, true, f.id, st) < 0 || f.id < 0) {
    f.id = -1;
    diag_print_error(d, {"Could not find parent grid: ", file, "  The file is not a model-data file"});
  }
  auto group_of = [](const std::string& path, bool last) {
    const auto k = last ? path.rfind('/') : path.find('/');
    return k == std::string::npos ? std::string() : path.substr(0, k + 1);
  };
  auto open = [&](const std::string& grp, const std::string& what) {
    std::string p2 = grp;
    while (p2.size() > 1 && p2.back() == '/') p2.pop_back();
    if (p2.empty()) p2 = "/";
    xid id = -1;
    if (xf_open_group(f.id, p2, id, st) < 0 || id < 0) dataset_not_found_error(d, file, grp + what, what);
    return id;
  };
  auto count = [&](xid grp, const std::string& prefix, const char* name) {
    int n = 0;
    if (xf_property_count(grp, name, n, st) < 0 || n < 1) dataset_not_found_error(d, file, prefix + name, name);
    return n;
  };
  const std::string types_group = group_of(p.celltype_path, true);
  const xid tid = open(types_group, "CellTypes");
  const int n = count(tid, types_group, "CellTypes");
  Array1<int> types(n, 0);
  if (xf_read_property_ints(tid, "CellTypes", n, std::span<int>(types.data(), static_cast<std::size_t>(n)), st) < 0)
    dataset_not_found_error(d, file, types_group + "CellTypes", "CellTypes");
  const std::string grid_group = group_of(p.celltype_path, false);
  const xid gid = open(grid_group, "CoordsI");
  const int ni = count(gid, grid_group, "CoordsI"), nj = count(gid, grid_group, "CoordsJ");
  if (static_cast<long long>(ni) * nj != n) {
    diag_print_error(d, {"Parent grid structure is not understood", "  File: " + file,
                         "  CoordsI " + std::to_string(ni) + " x CoordsJ " + std::to_string(nj) + " values, CellTypes " +
                             std::to_string(n) + " values"});
  }
  std::vector<float> ci(static_cast<std::size_t>(ni)), cj(static_cast<std::size_t>(nj));
  if (xf_read_property_floats(gid, "CoordsI", ni, ci, st) < 0)
    dataset_not_found_error(d, file, grid_group + "CoordsI", "CoordsI");
  if (xf_read_property_floats(gid, "CoordsJ", nj, cj, st) < 0)
    dataset_not_found_error(d, file, grid_group + "CoordsJ", "CoordsJ");
  xf_close_group(gid, st);
  xf_close_group(tid, st);

  p.npoints = n;
  p.pt_x.assign(n, 0.0f), p.pt_y.assign(n, 0.0f), p.dx.assign(n, 0.0f), p.dy.assign(n, 0.0f);
  p.nbr.assign(n, 4, 0), p.nbr_dir.assign(n, 4, 0), p.nfaces.assign(n, 0), p.active.assign(n, 0);
  for (int j = 1; j <= nj; ++j) {
    const real ye = cj[static_cast<std::size_t>(j - 1)];
    const real dyj = j == 1 ? ye : ye - cj[static_cast<std::size_t>(j - 2)];
    for (int i = 1; i <= ni; ++i) {
      const int k = (j - 1) * ni + i;
      const real xe = ci[static_cast<std::size_t>(i - 1)];
      p.dx[k] = i == 1 ? xe : xe - ci[static_cast<std::size_t>(i - 2)];
      p.dy[k] = dyj;
      p.pt_x[k] = xe - 0.5f * p.dx[k];
      p.pt_y[k] = ye - 0.5f * dyj;
      p.nbr(k, 1) = j < nj ? k + ni : 0;
      p.nbr(k, 2) = i < ni ? k + 1 : 0;
      p.nbr(k, 3) = j > 1 ? k - ni : 0;
      p.nbr(k, 4) = i > 1 ? k - 1 : 0;
      for (int s = 1; s <= 4; ++s) p.nbr_dir(k, s) = s;
      p.nfaces[k] = 4;
      p.active[k] = types[k] >= 1 ? 1 : types[k];
    }
  }
  p.nactive = 0;
  for (int c = 1; c <= n; ++c) p.nactive += p.active[c];
}

// ---- parent solutions

namespace {

// One step of a model-data dataset of `ncomp` components per cell into `buf`.
int read_dataset_step(const std::string& file, const std::string& path, int step, std::vector<double>& times,
                      int ncomp, real& time, std::span<real> buf) {
  XfFileGuard f;
  xid st = 0;
  if (xf_open_file(file, true, f.id, st) < 0 || f.id < 0) {
    f.id = -1;
    return -1;
  }
  xid g = -1;
  if (xf_open_group(f.id, path, g, st) < 0 || g < 0) return -2;
  // The times are read once per run: re-reading them at every step costs O(n) each.
  if (times.empty()) {
    int n = 0;
    if (xf_dataset_num_times(g, n, st) < 0 || n < 0) return -3;
    std::vector<double> t(static_cast<std::size_t>(n));
    if (n > 0 && xf_read_times(g, n, t, st) < 0) return -4;
    times = std::move(t);
  }
  if (step < 1 || step > static_cast<int>(times.size())) return -999;
  time = static_cast<real>(times[static_cast<std::size_t>(step - 1)]);
  const int ncell = static_cast<int>(buf.size()) / ncomp;
  int nvalues = 0;
  if (xf_dataset_num_values(g, nvalues, st) < 0 || nvalues != ncell) return -5;
  const xid r = ncomp == 1 ? xf_read_scalar_step_float(g, step, ncell, buf, st)
                           : xf_read_vector_step_float(g, step, ncell, ncomp, buf, st);
  if (r < 0) return -6;
  xf_close_group(g, st);
  return 0;
}

}  // namespace

int read_parent_wse_step(const std::string& file, const std::string& path, int step, std::vector<double>& times,
                         real& time, std::span<real> values) {
  return read_dataset_step(file, path, step, times, 1, time, values);
}

int read_parent_vel_step(const std::string& file, const std::string& path, int step, std::vector<double>& times,
                         real& time, std::span<real> u, std::span<real> v) {
  std::vector<real> buf(2 * u.size());
  const int st = read_dataset_step(file, path, step, times, 2, time, buf);
  if (st < 0) return st;
  for (std::size_t i = 0; i < u.size(); ++i) u[i] = buf[2 * i], v[i] = buf[2 * i + 1];
  return 0;
}

namespace {

// The window of one parent quantity: water level (one table) or velocity (two).
struct Window {
  const std::string& file;
  const std::string& path;
  int order;
  int& step;
  Array1<real>& times;
  Array2<real>* a;
  Array2<real>* b;
  std::vector<double>& file_times;
  std::shared_ptr<ListReader>& reader;
  const char* quantity;  // for the dataset message
  const char* adcirc_ext;
};

enum class SolKind { h5, adcirc };

constexpr real kMostParentLevel = 2e4f;   // m
constexpr real kMostParentValue = 1e10f;  // any level or velocity component

void read_into_level(DiagRecord& d, const BndParentSim& p, Window& w, SolKind kind, int lev) {
  const int n = p.npoints;
  std::vector<real> va(static_cast<std::size_t>(std::max(n, 0))), vb(w.b ? va.size() : 0);
  real t = 0.0f;
  if (kind == SolKind::h5) {
    const int st = w.b ? read_parent_vel_step(w.file, w.path, w.step, w.file_times, t, va, vb)
                       : read_parent_wse_step(w.file, w.path, w.step, w.file_times, t, va);
    if (st < 0) dataset_not_found_error(d, w.file, w.path, w.quantity);
  } else if (w.b) {
    read_fort64_step(d, *w.reader, n, t, va, vb);
  } else {
    read_fort63_step(d, *w.reader, n, t, va);
  }
  w.times[lev] = t * p.time_factor + p.start_hrs;
  // A time that is not finite would be taken for any other: the window and its fit would
  // run on from it.
  if (!std::isfinite(w.times[lev]))
    diag_print_error(d, {"Parent solution time is not a number", "  File: " + rtrim(w.file),
                              "  Step " + std::to_string(w.step) + " at " + ftext::G(t) + " h"});
  for (int c = 1; c <= n; ++c) {
    (*w.a)(c, lev) = va[static_cast<std::size_t>(c - 1)];
    if (w.b) (*w.b)(c, lev) = vb[static_cast<std::size_t>(c - 1)];
    // A value that is not a number would be carried along the nested string into the
    // child's cells, and the run would end as divergent without a word of the parent.
    const real bad = !std::isfinite((*w.a)(c, lev)) ? (*w.a)(c, lev) : w.b ? (*w.b)(c, lev) : 0.0f;
    if (!std::isfinite(bad))
      diag_print_error(d, {"Parent solution value is not a number", "  File: " + rtrim(w.file),
                           "  Step " + std::to_string(w.step) + " at " + ftext::G(t) + " h",
                           std::string(kind == SolKind::h5 ? "  Parent cell " : "  Parent node ") + std::to_string(c) +
                               ": " + ftext::G(bad)});
    // Nor may it be one no model holds: a level above 20000 m or a value of size beyond
    // 1e10 (a null of a dry point is a level at or below -90 m and passes).
    const real va_c = (*w.a)(c, lev), vb_c = w.b ? (*w.b)(c, lev) : 0.0f;
    const bool level_out = !w.b && va_c > kMostParentLevel;
    if (level_out || !(std::fabs(va_c) <= kMostParentValue) || !(std::fabs(vb_c) <= kMostParentValue))
      diag_print_error(d, {"Parent solution value beyond any a model holds", "  File: " + rtrim(w.file),
                           "  Step " + std::to_string(w.step) + " at " + ftext::G(t) + " h",
                           std::string(kind == SolKind::h5 ? "  Parent cell " : "  Parent node ") + std::to_string(c) +
                               ": " + ftext::G(level_out || !(std::fabs(va_c) <= kMostParentValue) ? va_c : vb_c),
                           w.b ? "  Velocities of size up to 1e10 m/s are taken"
                               : "  Levels up to 20000 m (and nulls at or below -90 m) are taken"});
  }
}

// A child time beyond the parent's last level (hours; half a child step of tolerance)
// has no parent solution to take: the run stops naming it.
void parent_ends_check(DiagRecord& d, const HydroRecord& h, const std::string& file, real last, real t) {
  const real tol = 0.5f * h.time.dt / 3600.0f;
  if (t <= last + tol) return;
  diag_print_error(d, {"Parent solution does not reach the simulation time",
                            "  The parent solution ends at " + ftext::G(last) + " h", "  File: " + file,
                            "  Time: " + ftext::G(t) + " hrs"});
}

// Whether an ADCIRC solution file holds a further step: its next line that holds
// anything starts with a number (the step's time). Blank lines are passed over; the file
// is closed at its end, so that later calls see the end at once; a line that holds no
// number where a step would begin stops the run.
bool adcirc_has_step(DiagRecord& d, Window& w) {
  ListReader& in = *w.reader;
  if (!in.is_open()) return false;
  if (in.next_line_starts_with_number()) return true;
  for (;;) {
    if (in.begin() == kListEnd) {
      in.close();
      return false;
    }
    if (const ftext::FreeItem* item = in.peek_on_line())
      diag_print_error(d, {"Problem reading parent solution file: " + rtrim(w.file),
                                "  Line " + std::to_string(in.line()) + ": a step's time expected, found: " + item->text});
  }
}

void advance_window(DiagRecord& d, const HydroRecord& h, const BndParentSim& p, Window& w) {
  const std::string ext = path_extension(rtrim(w.file));
  const std::string e2 = ext.substr(0, 2);
  SolKind kind = SolKind::h5;
  if (e2 == "h5") {
    kind = SolKind::h5;
  } else if (e2 == w.adcirc_ext) {
    kind = SolKind::adcirc;
  } else {
    diag_print_error(d, {"Format not understood for file: ", rtrim(w.file)});
  }
  const int P = w.order;
  if (w.step == 0) {
    if (kind == SolKind::adcirc) {
      w.reader = std::make_shared<ListReader>();
      if (!w.reader->open(rtrim(w.file))) diag_print_error(d, {"Could not find parent solution file: ", rtrim(w.file)});
      // Two header lines: the run title, then the step count and node count.
      if (!w.reader->skip_line() || w.reader->begin() != ftext::kReadOk)
        diag_print_error(d, {"Problem reading parent solution file: ", rtrim(w.file), "  Missing header lines"});
      // The node count of the header (after the step count) must be the parent grid's:
      // steps of any other length would be read shifted, node values into times.
      // A header that holds no such count on its line is passed over as before.
      int nsteps = 0, nodes = 0;
      if (w.reader->read(nsteps) == ftext::kReadOk && w.reader->peek_on_line() &&
          w.reader->read(nodes) == ftext::kReadOk && nodes != p.npoints) {
        diag_print_error(d, {"Problem reading parent solution file: ", rtrim(w.file),
                                  "  Line 2: the file holds " + std::to_string(nodes) +
                                      " nodes a step; the parent grid has " + std::to_string(p.npoints)});
      }
    }
    for (int l = 1; l <= P + 1; ++l) {
      ++w.step;
      read_into_level(d, p, w, kind, l);
      if (l > 1 && !(w.times[l] > w.times[l - 1])) {
        diag_print_error(d, {"Parent solution times do not increase", "  File: " + rtrim(w.file),
                                  "  Step " + std::to_string(w.step) + " at " + ftext::G(w.times[l]) + " h follows " +
                                      ftext::G(w.times[l - 1]) + " h"});
      }
    }
  }
  const int mm = std::max(P, 2);
  const real t = h.time.time_hrs;
  while (mm <= P + 1 && t >= w.times[mm]) {
    // After the parent's last stored step the window holds its last interval, up to and
    // including the parent's last time (within half a child step).
    const bool ended = kind == SolKind::h5
                           ? !w.file_times.empty() && w.step >= static_cast<int>(w.file_times.size())
                           : !adcirc_has_step(d, w);
    if (ended) {
      parent_ends_check(d, h, rtrim(w.file), w.times[P + 1], t);
      break;
    }
    ++w.step;
    const real last = w.times[P + 1];
    for (int l = 1; l <= P; ++l) {
      w.times[l] = w.times[l + 1];
      for (int c = 1; c <= p.npoints; ++c) {
        (*w.a)(c, l) = (*w.a)(c, l + 1);
        if (w.b) (*w.b)(c, l) = (*w.b)(c, l + 1);
      }
    }
    read_into_level(d, p, w, kind, P + 1);
    // A parent level that does not move forward would hand the time fit equal times.
    if (!(w.times[P + 1] > last)) {
      diag_print_error(d, {"Parent solution times do not increase", "  File: " + rtrim(w.file),
                                "  Step " + std::to_string(w.step) + " at " + ftext::G(w.times[P + 1]) +
                                    " h follows " + ftext::G(last) + " h"});
    }
  }
}

}  // namespace

void nest_read_wse(DiagRecord& d, const HydroRecord& h, BndParentSim& p) {
  Window w{p.wse_file, p.wse_path, p.wse_order, p.wse_step, p.lev_times, &p.wse_lev, nullptr,
           p.wse_file_times, p.wse_reader, "Water Elevation", "63"};
  advance_window(d, h, p, w);
}

void nest_read_vel(DiagRecord& d, const HydroRecord& h, BndParentSim& p) {
  Window w{p.vel_file, p.vel_path, p.vel_order, p.vel_step, p.vlev_times, &p.u_lev, &p.v_lev,
           p.vel_file_times, p.vel_reader, "Current Velocity", "64"};
  advance_window(d, h, p, w);
}

// ---- forcing

void nest_parent_to_string(const Array2<real>& par_lev, int lev, int n, const Array2<int>& coef_pts,
                           const Array2<real>& coef_wts, real missing, real* out) {
  for (int i = 1; i <= n; ++i) {
    const int np = coef_pts(1, i);
    real sw = 0.0f, swv = 0.0f;
    for (int k = 1; k <= np; ++k) {
      const int pc = coef_pts(1 + k, i);
      if (pc < 1 || pc > par_lev.size1()) continue;
      const real v = par_lev(pc, lev);
      if (v <= -90.0f) continue;
      const real w = coef_wts(k, i);
      sw += w;
      swv += w * v;
    }
    out[i - 1] = sw >= 1e-4f ? swv / sw : missing;
  }
}

void nest_fill_gaps(DiagRecord& d, int n, const std::vector<char>& gap, real* values) {
  for (int i = 1; i <= n; ++i) {
    if (!gap[static_cast<std::size_t>(i - 1)]) continue;
    int lo = 0, hi = 0;
    for (int j = i - 1; j >= 1 && lo == 0; --j)
      if (!gap[static_cast<std::size_t>(j - 1)]) lo = j;
    for (int j = i + 1; j <= n && hi == 0; ++j)
      if (!gap[static_cast<std::size_t>(j - 1)]) hi = j;
    real& v = values[i - 1];
    if (lo > 0 && hi > 0) {
      const real r = std::clamp(static_cast<real>(i - lo) / static_cast<real>(hi - lo), 0.0f, 1.0f);
      v = (1.0f - r) * values[lo - 1] + r * values[hi - 1];
    } else if (hi > 0) {
      v = values[hi - 1];
    } else if (lo > 0) {
      v = values[lo - 1];
    } else {
      diag_print_warning(d, {"Could not fill-in gap", "  Boundary String Cell:" + ftext::I(i, 8)});
    }
  }
}

namespace {

// A nested series of S + 1 levels of one or two quantities along the string.
struct Series {
  int S;
  Array1<real>& times;
  Array2<real>* a;
  Array2<real>* b;
  bool& built;
  bool tsd;
  const std::string& tsd_file;
};

// The parent's levels as the string sees them.
struct ParentLevels {
  int P;
  const Array1<real>& times;
  const Array2<real>* a;
  const Array2<real>* b;
  real missing;
  const std::string& file;
};

void tsd_row(DiagRecord& d, const Series& s, int ncells, int lev) {
  std::vector<real> row;
  row.reserve(static_cast<std::size_t>(ncells) * (s.b ? 2 : 1));
  for (int i = 1; i <= ncells; ++i) {
    row.push_back((*s.a)(i, lev));
    if (s.b) row.push_back((*s.b)(i, lev));
  }
  write_tsd_record(d, s.tsd_file, s.times[lev] * 3600.0f, row);
}

void take_level(const BndNestWseStr& str, const ParentLevels& pl, int k, Series& s, int lev) {
  const int n = str.ncells;
  std::vector<real> buf(static_cast<std::size_t>(std::max(n, 0)));
  s.times[lev] = pl.times[k];
  nest_parent_to_string(*pl.a, k, n, str.coef_pts, str.coef_wts, pl.missing, buf.data());
  for (int i = 1; i <= n; ++i) (*s.a)(i, lev) = buf[static_cast<std::size_t>(i - 1)];
  if (s.b) {
    nest_parent_to_string(*pl.b, k, n, str.coef_pts, str.coef_wts, pl.missing, buf.data());
    for (int i = 1; i <= n; ++i) (*s.b)(i, lev) = buf[static_cast<std::size_t>(i - 1)];
  }
}

// Builds the series at the first call and moves it forward to time_hrs.
void build_and_advance(DiagRecord& d, const HydroRecord& h, const BndNestWseStr& str, const ParentLevels& pl, Series& s,
                       const char* tsd_name) {
  const int S = s.S, n = str.ncells;
  if (!s.built) {
    for (int l = 1; l <= S + 1; ++l) take_level(str, pl, l, s, l);
    s.built = true;
    if (s.tsd) {
      write_tsd_header(d, s.tsd_file, tsd_name, "Unassigned", s.b ? 2 * n : n, 0, h.time.start_jdate);
      for (int l = 1; l <= S + 1; ++l) tsd_row(d, s, n, l);
    }
  }
  const int mm = std::max(S, 2);
  const real t = h.time.time_hrs;
  while (mm <= S + 1 && t > s.times[mm]) {
    const real last = s.times[S + 1];
    int k = 0;
    for (int j = 1; j <= pl.P + 1 && k == 0; ++j)
      if (pl.times[j] > last) k = j;
    // The parent window is moved forward before the strings: a parent without a newer
    // level has run out of solution.
    if (k == 0) {
      parent_ends_check(d, h, rtrim(pl.file), last, t);
      break;
    }
    for (int l = 1; l <= S; ++l) {
      s.times[l] = s.times[l + 1];
      for (int i = 1; i <= n; ++i) {
        (*s.a)(i, l) = (*s.a)(i, l + 1);
        if (s.b) (*s.b)(i, l) = (*s.b)(i, l + 1);
      }
    }
    take_level(str, pl, k, s, S + 1);
    if (s.tsd) tsd_row(d, s, n, S + 1);
  }
}

struct TimeFit {
  std::array<real, 3> w{};
  int d = 0;
  int f = 1;
};

TimeFit fit_series(DiagRecord& d, const Array1<real>& times, int S, real t, const std::string& name) {
  TimeFit r;
  int start = 0;
  r.d = plagr_fit(d, name, std::span<const real>(times.data(), static_cast<std::size_t>(S + 1)), t, r.w, S,
                  start);
  r.f = start;
  return r;
}

void velocity_warning(DiagRecord& d, const BndNestWseStr& s, int i, real u, real v, const char* heading) {
  std::string idx = "   Interpolation Index: ", cof = "   Interpolation Coeff: ";
  for (int k = 1; k <= s.coef_pts.size1(); ++k) idx += ftext::list_field(s.coef_pts(k, i));
  for (int k = 1; k <= s.coef_wts.size1(); ++k) cof += ftext::list_field(s.coef_wts(k, i));
  auto cut = [](std::string x) { return x.size() > 100 ? x.substr(0, 100) : x; };
  diag_print_warning(d, {heading, "   Cell:" + ftext::list_field(i),
                              cut("   Velocities: " + ftext::list_field(u) + ftext::list_field(v)), cut(idx), cut(cof)});
}

}  // namespace

void nest_wse_forcing(DiagRecord& d, const HydroRecord& h, const BndParentSim& p, BndNestWseStr& s) {
  const int S = s.wse_order, n = s.ncells;
  Series ser{S, s.lev_times, &s.wse_lev, nullptr, s.wse_built, s.wse_out, s.wse_out_file};
  const ParentLevels pl{p.wse_order, p.lev_times, &p.wse_lev, nullptr, -999.0f, p.wse_file};
  build_and_advance(d, h, s, pl, ser, "Boundary WSE");

  const real t = h.time.time_hrs;
  if (t <= s.lev_times[1] + 1e-5f) {
    for (int i = 1; i <= n; ++i) s.wse_bc[i] = s.wse_lev(i, 1);
  } else if (t >= s.lev_times[S + 1]) {
    for (int i = 1; i <= n; ++i) s.wse_bc[i] = s.wse_lev(i, S + 1);
  } else {
    const TimeFit f = fit_series(d, s.lev_times, S, t, "Nested water levels of " + s.bid_file + " " + s.bid_path);
    for (int i = 1; i <= n; ++i) {
      real sv = 0.0f, sw = 0.0f;
      for (int j = 0; j <= f.d; ++j) {
        const real v = s.wse_lev(i, f.f + j);
        if (v <= -99.0f) continue;
        sv += f.w[static_cast<std::size_t>(j)] * v;
        sw += f.w[static_cast<std::size_t>(j)];
      }
      s.wse_bc[i] = std::fabs(sw) < 1e-15f ? -999.0f : sv / sw;
    }
  }
  // Wet cells the parent could not give a level take it from their neighbours along the string.
  const CellField<int>& iwet = h.flow.iwet;
  std::vector<char> gap(static_cast<std::size_t>(std::max(n, 0)), 0);
  bool any = false;
  for (int i = 1; i <= n; ++i) {
    const int c = s.cells[i];
    const bool wet = c >= 1 && c <= iwet.size() && iwet[c] == 1;
    gap[static_cast<std::size_t>(i - 1)] = wet && s.wse_bc[i] == -999.0f;
    any = any || gap[static_cast<std::size_t>(i - 1)];
  }
  if (!any) return;
  // Without a single level from the parent along the string there is nothing to fill the
  // gaps from: the string would be forced by the missing-value marker.
  bool given = false;
  for (int i = 1; i <= n && !given; ++i) given = s.wse_bc[i] != -999.0f;
  if (!given)
    diag_print_error(d, {"Parent solution gives no water level along the nested string",
                              "  Parent file: " + rtrim(p.wse_file), "  String: " + s.bid_file + " " + s.bid_path,
                              "  Time: " + ftext::G(t) + " hrs"});
  nest_fill_gaps(d, n, gap, s.wse_bc.data());
}

void nest_vel_forcing(DiagRecord& d, const HydroRecord& h, const BndParentSim& p, BndNestWseVelStr& s) {
  const int S = s.vel_order, n = s.ncells;
  Series ser{S, s.vlev_times, &s.u_lev, &s.v_lev, s.vel_built, s.vel_out, s.vel_out_file};
  const ParentLevels pl{p.vel_order, p.vlev_times, &p.u_lev, &p.v_lev, 0.0f, p.vel_file};
  build_and_advance(d, h, s, pl, ser, "Boundary Vel");

  const real t = h.time.time_hrs;
  auto large = [](real u, real v) { return std::fabs(u) > 3.0f || std::fabs(v) > 3.0f; };
  if (s.vlev_times[1] < t) {
    if (t < s.vlev_times[S + 1]) {
      const TimeFit f = fit_series(d, s.vlev_times, S, t, "Nested velocities of " + s.bid_file + " " + s.bid_path);
      for (int i = 1; i <= n; ++i) {
        real u = 0.0f, v = 0.0f;
        for (int j = 0; j <= f.d; ++j) {
          u += f.w[static_cast<std::size_t>(j)] * s.u_lev(i, f.f + j);
          v += f.w[static_cast<std::size_t>(j)] * s.v_lev(i, f.f + j);
        }
        s.u_bc[i] = u, s.v_bc[i] = v;
      }
    } else {
      for (int i = 1; i <= n; ++i) s.u_bc[i] = s.u_lev(i, S + 1), s.v_bc[i] = s.v_lev(i, S + 1);
    }
    for (int i = 1; i <= n; ++i)
      if (large(s.u_bc[i], s.v_bc[i])) velocity_warning(d, s, i, s.u_bc[i], s.v_bc[i], "Large forcing velocities found");
  } else {
    for (int i = 1; i <= n; ++i) {
      s.u_bc[i] = s.u_lev(i, 1), s.v_bc[i] = s.v_lev(i, 1);
      if (large(s.u_bc[i], s.v_bc[i])) velocity_warning(d, s, i, s.u_bc[i], s.v_bc[i], "Large forcing velocities");
    }
  }
  for (int i = 1; i <= n; ++i)
    if (large(s.u_bc[i], s.v_bc[i])) velocity_warning(d, s, i, s.u_bc[i], s.v_bc[i], "Large forcing velocities found");
}

}  // namespace qel
