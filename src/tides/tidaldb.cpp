// Readers of the ADCIRC-format and gridded tidal databases, and the interpolation of
// their amplitudes and phases to boundary points.
#include "tides/tidaldb.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>

#include "core/ftext.h"
#include "tides/adcirc.h"
#include "tides/records.h"

namespace qel {

namespace {

constexpr real kDeg = 0.017453292f;
constexpr real kRad = 57.295776f;

std::string rtrim(std::string_view s) { return std::string(ftext::trim_right(s)); }

// Amplitude and phase (deg, 0..360) of a weighted sum of harmonic terms.
struct Harmonic {
  // Running cosine and sine parts of the sum. Phases cannot be averaged as numbers: 350 and 10
  // degrees would give 180, while two unit terms of weight 0.5 give c = 0.985 and s = 0, so
  // amplitude 0.985 and phase 0.
  real c = 0.0f, s = 0.0f;
  void add(real w, real a, real phase_deg) {
    c += w * a * std::cos(phase_deg * kDeg);
    s += w * a * std::sin(phase_deg * kDeg);
  }
};

}  // namespace

// Goes through the file once, keeping pace with node_map: c points at the next wanted node and
// moves on when its record turns up. This works because both the map and the records ascend. Row c
// of the output belongs to node_map(c), not to the node number itself.
void read_tdb_file(DiagRecord& d, const std::string& file, const Array1<int>& node_map,
                   bool want_vel, TdbNodeValues& out) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    diag_print_error(d, {"Could not find tidal database file: ", file});
  NumberLines in(d, file, "tidal database file");
  const int nc = in.read1<int>();
  if (nc > 38) {
    diag_console_stop(d, {" ERROR: Maximum number of constituents exceeded in", " Tidal Database File: " + file,
                     " Press any key to continue."});
  }
  if (nc < 0) in.fail("  Negative number of constituents");
  out.ncon = nc;
  out.names.assign(nc), out.speed.assign(nc);
  for (int k = 1; k <= nc; ++k) {
    in.in_list("constituent lines", "NC", k, nc);
    // The line mixes numbers and a word, so it is parsed apart from the numeric record reader. The
    // two numbers after the frequency are read just to reach the name and are not kept.
    ftext::FreeReader r(in.read_line());
    double freq = 0.0, a = 0.0, b = 0.0;
    std::string name;
    if (r.read(freq) != ftext::kReadOk || r.read(a) != ftext::kReadOk || r.read(b) != ftext::kReadOk ||
        r.read(name, 6) != ftext::kReadOk || !std::isfinite(freq))
      in.fail("  Expected: frequency (rad/s), two numbers and a constituent name");
    out.names[k] = rtrim(name);
    // From rad/s to degrees per hour: 180/pi times 3600 is 206264.8. M2 at 1.40519e-4 rad/s
    // becomes about 28.984 deg/h, the unit the constituent table is compared in later.
    out.speed[k] = static_cast<real>(freq) * 206264.8f;
  }
  in.end_list();
  const int nn = in.read1<int>();
  const int m = node_map.size();
  out.amp.assign(m, nc, 0.0f), out.phase.assign(m, nc, 0.0f);
  if (want_vel) {
    out.u_amp.assign(m, nc, 0.0f), out.u_phase.assign(m, nc, 0.0f);
    out.v_amp.assign(m, nc, 0.0f), out.v_phase.assign(m, nc, 0.0f);
  }
  // Room for the longest line: the node number and an amplitude and phase for each constituent.
  std::vector<real> v(static_cast<std::size_t>(2 * nc + 1));
  // Splits one line into amplitude and phase pairs; skip is 1 where the node number stands in
  // front and 0 on the velocity lines. With nc = 2, "17 0.5 120 0.2 30" puts 0.2 and 30 (v[3] and
  // v[4]) into constituent 2. The numbers must all stand on this one line, since no further line
  // is fetched.
  auto store = [&](const std::string& line, int skip, Array2<real>& amp, Array2<real>& pha, int c) {
    int got = 0;
    if (!NumberLines::take_numbers(line, v.data(), got, 2 * nc + skip) || got < 2 * nc + skip)
      in.fail("  Expected " + std::to_string(2 * nc + skip) + " numbers on the line");
    for (int k = 1; k <= nc; ++k) {
      amp(c, k) = v[static_cast<std::size_t>(skip + 2 * (k - 1))];
      pha(c, k) = v[static_cast<std::size_t>(skip + 2 * (k - 1) + 1)];
    }
  };
  int c = 1;
  // With fewer than four records quarter is 0, and the test before the modulo below keeps that
  // from dividing by zero.
  const int quarter = nn / 4;
  // Ends as soon as the last wanted node is stored, so the rest of a large file is not read.
  for (int r = 1; r <= nn && c <= m; ++r) {
    in.in_list("node records", "NN", r, nn);
    const std::string line_a = in.read_line();
    std::string_view first = line_a;
    // On a blank line the search gives npos, and removing more than the view holds is undefined;
    // the minimum empties the view instead, leaving no node number to parse.
    first.remove_prefix(std::min(first.size(), first.find_first_not_of(" \t,")));
    long long node = 0;
    if (!ftext::parse_int(first.substr(0, first.find_first_of(" \t\r,")), node))
      in.fail("  Expected a node number");
    if (quarter >= 1 && r % quarter == 0)
      *d.con.out << "    Percent Read: " << ftext::F(100.0f * r / nn, 5, 1) << '\n';
    if (node == node_map[c]) {
      store(line_a, 1, out.amp, out.phase, c);
      // A copy is needed here: read_line returns a reference to the reader's single line buffer,
      // which reading line_c overwrites. Both velocity lines are taken even when velocities are
      // not wanted, so that the next read starts on a node line.
      const std::string line_b = in.read_line();
      const std::string line_c = in.read_line();
      if (want_vel) {
        store(line_b, 0, out.u_amp, out.u_phase, c);
        store(line_c, 0, out.v_amp, out.v_phase, c);
      }
      ++c;
    } else {
      // Records stand in ascending node order: a wanted node passed over has none.
      if (node > node_map[c])
        diag_print_error(d, {"Tidal database has no record of grid node " + std::to_string(node_map[c]),
                             "  Records must stand in ascending node order", "  File: " + file});
      // Passes over the two velocity lines of an unwanted node without parsing them.
      in.read_line();
      in.read_line();
    }
  }
  in.end_list();
  // Wanted nodes left after NN records: records that go on beyond the count would
  // otherwise be reported as missing nodes.
  if (c <= m && nn >= 0 && in.more_numbers())
    in.fail("  Node records go on after the " + std::to_string(nn) + " that NN gives");
  if (c <= m)
    diag_print_error(d, {"Tidal database has no record of grid node " + std::to_string(node_map[c]),
                         "  File: " + file});
}

void interp_tidal_db(const PointCoefs& c, const TdbNodeValues& nodes, bool want_vel,
                     TidalDbData& out) {
  const int n = c.index.size1(), nc = nodes.ncon;
  out.amp.assign(n, nc, 0.0f), out.phase.assign(n, nc, 0.0f);
  if (want_vel) {
    out.u_amp.assign(n, nc, 0.0f), out.u_phase.assign(n, nc, 0.0f);
    out.v_amp.assign(n, nc, 0.0f), out.v_phase.assign(n, nc, 0.0f);
  }
  // Interpolates one constituent at one point; water level, u and v go through the same steps. The
  // item numbers in the coefficients are rows of the node values, so both must come from the same
  // subgrid.
  auto one = [&](int p, int k, const Array2<real>& na, const Array2<real>& np, Array2<real>& a,
                 Array2<real>& ph) {
    if (c.count(p) == 0) {
      // The mark goes into the amplitude alone; callers test that, and the phase is a harmless 0.
      a(p, k) = kTdbNoData, ph(p, k) = 0.0f;
      return;
    }
    Harmonic h;
    for (int s = 1; s <= 3; ++s) h.add(c.weight(p, s), na(c.item(p, s), k), np(c.item(p, s), k));
    const real amp = std::sqrt(h.c * h.c + h.s * h.s);
    real phase = 0.0f;
    if (amp != 0.0f) {
      // acos covers 0 to 180 degrees, and the sign of the sine part picks the other half: c = 0
      // and s = -1 give 90, then 360 - 90 = 270. Rounding can push the ratio just past 1, where
      // acos would return NaN, hence the clamp.
      phase = std::acos(std::clamp(h.c / amp, -1.0f, 1.0f)) * kRad;
      if (h.s < 0.0f) phase = 360.0f - phase;
    }
    a(p, k) = amp, ph(p, k) = phase;
  };
  for (int p = 1; p <= n; ++p)
    for (int k = 1; k <= nc; ++k) {
      one(p, k, nodes.amp, nodes.phase, out.amp, out.phase);
      if (want_vel) {
        one(p, k, nodes.u_amp, nodes.u_phase, out.u_amp, out.u_phase);
        one(p, k, nodes.v_amp, nodes.v_phase, out.v_amp, out.v_phase);
      }
    }
}

// The subgrid ties the steps together: its node_map tells which records to take from the database,
// and its own numbering is used by both the node values and the interpolation coefficients. It
// must therefore be extracted before the database is read, and not changed between the two.
void read_adcirc_tidal_db(DiagRecord& d, const std::string& name, const std::string& folder,
                          std::span<const real> xp, std::span<const real> yp, bool want_vel,
                          TidalDbData& out) {
  const std::string base = name.rfind("ENPAC2003", 0) == 0 ? "enpac2003" : "ec2001";
  const std::string dir = rtrim(folder);
  // The folder is joined as it stands, so it has to end with its separator: "db/" gives
  // "db/ec2001.grd".
  const std::string grd = dir + base + ".grd", tdb = dir + base + ".tdb";
  std::ostream& con = *d.con.out;

  con << " Reading Tidal Database Grid ...\n";
  AdcircGrid full;
  adcirc_grid_read(d, grd, full);
  con << "   Elements: " << full.ne << " Nodes: " << full.np << '\n';
  // The database's nodes are longitudes and latitudes: one off the globe is a damaged file.
  for (int k = 1; k <= full.np; ++k)
    if (!(std::fabs(full.x[k]) <= 360.0f) || !(std::fabs(full.y[k]) <= 90.0f))
      diag_print_error(d, {"Tidal database node off the globe", "  File: " + grd, "  Node: " + std::to_string(k),
                           "  Longitude: " + ftext::G(full.x[k]) + ", latitude: " + ftext::G(full.y[k])});

  // The box of the points, widened by the largest element: a point inside a large
  // element, or points along one meridian, still find the nodes of their element.
  real xmin = std::numeric_limits<real>::max(), ymin = xmin, xmax = -xmin, ymax = -xmin;
  for (std::size_t p = 0; p < xp.size(); ++p) {
    xmin = std::min(xmin, xp[p]), xmax = std::max(xmax, xp[p]);
    ymin = std::min(ymin, yp[p]), ymax = std::max(ymax, yp[p]);
  }
  real extent = 0.0f;
  for (int e = 1; e <= full.ne; ++e) {
    const int a = full.elems(e, 1), b = full.elems(e, 2), c = full.elems(e, 3);
    // One margin serves both directions: the larger of an element's longitude and latitude spans,
    // taken over the whole grid. An element 0.5 degrees wide and 0.2 high asks for 0.5.
    extent = std::max({extent, std::max({full.x[a], full.x[b], full.x[c]}) - std::min({full.x[a], full.x[b], full.x[c]}),
                       std::max({full.y[a], full.y[b], full.y[c]}) - std::min({full.y[a], full.y[b], full.y[c]})});
  }
  con << " Extracting Subgrid ...\n";
  AdcircGrid sub;
  adcirc_subgrid_extract(d, full, xmin - extent, xmax + extent, ymin - extent, ymax + extent, sub);
  con << "   Elements: " << sub.ne << " Nodes: " << sub.np << '\n';

  con << " Reading Tidal Database: " << tdb << '\n';
  TdbNodeValues nodes;
  read_tdb_file(d, tdb, sub.node_map, want_vel, nodes);

  con << " Calculating Interpolation Coefficients ...\n";
  PointCoefs coefs;
  interp_coefs_points(d, sub.elems, sub.x, sub.y, xp, yp, 1e20f, coefs);

  con << " Interpolating Tidal Constituents ...\n";
  // interp_tidal_db sizes and fills the amplitude and phase arrays but not the list of
  // constituents, which is handed on here.
  out.ncon = nodes.ncon;
  out.names = nodes.names;
  out.speed = nodes.speed;
  interp_tidal_db(coefs, nodes, want_vel, out);
}

// ---- gridded databases ------------------------------------------------------------------

std::string global_tidal_db_file(const std::string& name, const std::string& folder,
                                 const std::string& constituent) {
  // The name is cut to three characters and trimmed, its case kept. M2 in folder "db/" becomes
  // "db/M2_fes2004.asc" for FES2004 and "db/M2.legi" for a name that matches neither FES prefix.
  std::string con = rtrim(constituent.substr(0, std::min<std::size_t>(3, constituent.size())));
  std::string suffix = ".legi";
  if (name.rfind("FES95", 0) == 0) suffix = ".fes95.2";
  else if (name.rfind("FES2004", 0) == 0) suffix = "_fes2004.asc";
  return rtrim(folder) + con + suffix;
}

namespace {

// Column (or row) number of a position in grid spacings, truncated as the grid counts. A
// point far outside a grid of tiny spacing gives a number no integer holds: it is held
// at a column that lies outside any grid, where the point finds no data.
int column_of(double f) { return static_cast<int>(std::trunc(std::clamp(f, -1e9, 1e9))); }

// A regular grid in double precision coordinates: column i lies at lon1 + (i - 1) * dlon and row j
// at lat1 + (j - 1) * dlat, both counted from 1. A value equal to undef means no data.
struct GlobalGrid {
  double lon1 = 0, lat1 = 0, dlon = 1, dlat = 1;
  int nlon = 0, nlat = 0;
  real undef = 0;
  Array2<real> amp, pha;  // (column, row)
};

void read_global_grid(DiagRecord& d, const std::string& file, bool fes2004, GlobalGrid& g) {
  NumberLines in(d, file, "tidal database file");
  double h[2];
  in.read(h, 2);
  // The second number of this record and of the latitude record is not used; the extent follows
  // from the first node, the spacing and the counts.
  g.lon1 = h[0];
  in.read(h, 2);
  g.lat1 = h[0];
  in.read(h, 2);
  g.dlon = h[0], g.dlat = h[1];
  int n[2];
  in.read(n, 2);
  g.nlon = n[0], g.nlat = n[1];
  real u[2];
  in.read(u, 2);
  // Amplitude and phase must share one undefined value, because g.undef is the single value both
  // are compared with later.
  if (std::fabs(u[0] - u[1]) > 1e-5f) diag_console_stop(d, {" FATAL ERROR: UNDEFa <> UNDEFp "});
  // The product is formed in 64 bits so that the limit of 100 million nodes can be tested: 70000
  // by 70000 would already overflow an int.
  if (!(g.dlon > 0.0) || !(g.dlat > 0.0) || g.nlon < 1 || g.nlat < 1 ||
      static_cast<long long>(g.nlon) * g.nlat > 100000000LL)
    in.fail("  Grid spacing must be positive and the counts 1 or more");
  // A first node off the globe would place every value elsewhere.
  if (!(std::fabs(g.lon1) <= 360.0) || !(std::fabs(g.lat1) <= 90.0) || !(g.dlon <= 360.0) || !(g.dlat <= 180.0))
    in.fail("  The first node must lie on the globe (longitude " + ftext::G(g.lon1) + ", latitude " + ftext::G(g.lat1) +
            ") with spacings of at most 360 and 180 degrees");
  g.undef = u[0];
  // Puts western longitudes in their usual negative form: a file starting at 0 then starts at
  // -360, and a point at -75 keeps that value after the wrap. It follows the globe check, which
  // would refuse a shifted start such as -370.
  if (fes2004) g.lon1 -= 360.0;
  // Filled with the undefined value first: columns no block reaches have no data.
  g.amp.assign(g.nlon, g.nlat, g.undef);
  g.pha.assign(g.nlon, g.nlat, g.undef);
  // Blocks of 30 columns, rounded up from nlon - 1. Both 720 and 721 columns give 24 blocks, which
  // reach column 720; in the second case column 721 keeps the undefined value.
  const int blocks = g.nlon < 2 ? 0 : (g.nlon - 1 + 29) / 30;
  real v[30];
  for (int j = 1; j <= g.nlat; ++j) {
    in.in_list("rows", "nlat", j, g.nlat);
    for (int b = 1; b <= blocks; ++b) {
      const int i0 = 30 * (b - 1);
      // A block is 30 amplitudes followed by 30 phases, and the last one is read in full too. With
      // 50 columns the second block starts at i0 = 30, stores 20 values and drops the 10 past the
      // edge.
      in.read(v, 30);
      for (int q = 0; q < 30 && i0 + q + 1 <= g.nlon; ++q) g.amp(i0 + q + 1, j) = v[q];
      in.read(v, 30);
      for (int q = 0; q < 30 && i0 + q + 1 <= g.nlon; ++q) g.pha(i0 + q + 1, j) = v[q];
    }
    // Two lines follow the blocks of a row in this format. They are required after the last row as
    // well, since skip_line stops the run at the end of the file.
    if (fes2004) {
      in.skip_line();
      in.skip_line();
    }
  }
}

void write_inspection(const GlobalGrid& g, const std::string& file, const Array2<real>& val,
                      int imin, int imax, int jmin, int jmax) {
  std::ofstream out(file, std::ios::trunc);
  for (int j = jmin; j <= jmax; ++j)
    for (int i = imin; i <= imax; ++i) {
      // Leaves out undefined nodes, so the file can hold fewer lines than the range has nodes. An
      // empty range leaves an empty file.
      if (!(std::fabs(val(i, j) - g.undef) > 1e-4f)) continue;
      out << ftext::F(g.lon1 + (i - 1) * g.dlon, 9, 3) << ftext::F(g.lat1 + (j - 1) * g.dlat, 9, 3)
          << ftext::F(val(i, j), 9, 3) << '\n';
    }
}

}  // namespace

void read_global_tidal_db(DiagRecord& d, const std::string& name, const std::string& folder,
                          std::span<const real> xp, std::span<const real> yp, int nreq,
                          const Array1<std::string>& req_names, TidalDbData& out) {
  static const std::vector<std::string> fes95 = {"M2", "S2", "N2", "K1", "O1", "2N2", "Q1", "K2"};
  static const std::vector<std::string> fes2004 = {"M2", "S2", "N2", "K1", "M4", "O1", "2N2",
                                                   "S1", "MM", "MF", "Q1", "P1", "K2"};
  static const std::vector<std::string> leprovost = {"M2", "S2", "N2", "K1", "O1", "NU2", "MU2",
                                                     "2N2", "Q1", "T2", "P1", "L2", "K2"};
  std::vector<std::string> list;
  if (nreq > 0) {
    for (int k = 1; k <= nreq; ++k) list.push_back(rtrim(req_names[k]));
  } else if (name.rfind("FES95", 0) == 0) {
    list = fes95;
  } else if (name.rfind("FES2004", 0) == 0) {
    list = fes2004;
  } else if (name.rfind("LEPROVOST", 0) == 0) {
    list = leprovost;
  } else {
    diag_console_stop(d, {" ERROR: Invalid Tidal Database Name ", " Press any key to continue."});
  }
  const int nc = static_cast<int>(list.size()), n = static_cast<int>(xp.size());
  out.ncon = nc;
  out.names.assign(nc);
  for (int k = 1; k <= nc; ++k) out.names[k] = list[static_cast<std::size_t>(k - 1)];
  // These files carry no speeds; the caller has to supply them.
  out.speed.clear();
  out.amp.assign(n, nc, 0.0f), out.phase.assign(n, nc, 0.0f);

  double xmin = std::numeric_limits<real>::max(), ymin = xmin, xmax = -xmin, ymax = -xmin;
  for (int p = 0; p < n; ++p) {
    xmin = std::min<double>(xmin, xp[static_cast<std::size_t>(p)]), xmax = std::max<double>(xmax, xp[static_cast<std::size_t>(p)]);
    ymin = std::min<double>(ymin, yp[static_cast<std::size_t>(p)]), ymax = std::max<double>(ymax, yp[static_cast<std::size_t>(p)]);
  }
  std::ostream& con = *d.con.out;
  con << " Reading in Tidal Database File(s): \n";
  const bool is_fes2004 = name.rfind("FES2004", 0) == 0;
  GlobalGrid g;
  for (int k = 1; k <= nc; ++k) {
    const std::string file = global_tidal_db_file(name, folder, out.names[k]);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
      diag_console_stop(d, {" Could not find tidal database file: " + file, "   Press any key to continue."});
    con << "   " << file << '\n';
    read_global_grid(d, file, is_fes2004, g);

    // The grid around the points, for viewing.
    if (n > 0) {
      // The range reaches 100 columns or rows beyond the points and is cut to the grid. With lon1
      // = 0 and a spacing of 0.5, a point at 60 lies in column 121, giving 21 to 222.
      auto lo = [](double v, double o, double dv) { return std::max(1, column_of((v - o) / dv + 1.0) - 100); };
      auto hi = [](double v, double o, double dv, int nmax) { return std::min(nmax, column_of((v - o) / dv + 2.0) + 100); };
      const int imin = lo(xmin, g.lon1, g.dlon), imax = hi(xmax, g.lon1, g.dlon, g.nlon);
      const int jmin = lo(ymin, g.lat1, g.dlat), jmax = hi(ymax, g.lat1, g.dlat, g.nlat);
      const std::string stem = rtrim(name) + "_" + rtrim(out.names[k].substr(0, std::min<std::size_t>(3, out.names[k].size())));
      write_inspection(g, stem + "_Amp.xyz", g.amp, imin, imax, jmin, jmax);
      write_inspection(g, stem + "_Pha.xyz", g.pha, imin, imax, jmin, jmax);
    }

    for (int p = 1; p <= n; ++p) {
      // Longitudes into [lon1, lon1 + 360), so that a point west of the first column
      // finds its cell across the date line.
      double x = xp[static_cast<std::size_t>(p - 1)];
      const double y = yp[static_cast<std::size_t>(p - 1)];
      // fmod keeps the sign of its argument, so 360 is added and the remainder taken again: with
      // lon1 = 0, -75 gives 285.
      x = g.lon1 + std::fmod(std::fmod(x - g.lon1, 360.0) + 360.0, 360.0);
      // V and W are the column and row at or before the point, fx and fy its fractions of the way
      // to the next. With lon1 = 0 and a spacing of 0.5, x = 60.2 gives 121.4, so V = 121 and fx =
      // 0.4.
      int V = column_of((x - g.lon1) / g.dlon + 1.0);
      int W = column_of((y - g.lat1) / g.dlat + 1.0);
      double fx = (x - g.lon1 - (V - 1) * g.dlon) / g.dlon;
      double fy = (y - g.lat1 - (W - 1) * g.dlat) / g.dlat;
      if (W == g.nlat && fy == 0.0) W = g.nlat - 1, fy = 1.0;  // on the last row
      // The cell needs a row W + 1, hence the limit nlat - 1. The test on y catches a point so
      // little south of the first row that adding 1 rounds the difference away and W comes out as
      // 1.
      if (V < 1 || V > g.nlon || W < 1 || W > g.nlat - 1 || y < g.lat1) {
        out.amp(p, k) = kTdbNoData, out.phase(p, k) = 0.0f;
        continue;
      }
      // The last column is followed by the first, closing the circle: on a half-degree grid of 720
      // columns starting at 0, a point at 359.75 lies between columns 720 and 1.
      const int E = V == g.nlon ? 1 : V + 1;
      // Corners run southwest, southeast, northeast, northwest; the weights below must keep this
      // order.
      const int ci[4] = {V, E, E, V}, cj[4] = {W, W, W + 1, W + 1};
      double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), fx * fy, (1 - fx) * fy};
      double sum = 0.0;
      for (int q = 0; q < 4; ++q) {
        const real a = g.amp(ci[q], cj[q]), ph = g.pha(ci[q], cj[q]);
        // An undefined corner loses its weight and the others are scaled up through the division
        // by sum. With four weights of 0.25 and one corner missing, sum is 0.75 and the rest count
        // 1/3 each.
        if (a == g.undef || ph == g.undef) w[q] = 0.0;
        sum += w[q];
      }
      if (sum < 1e-10) {  // no valid corner carries weight
        out.amp(p, k) = kTdbNoData, out.phase(p, k) = 0.0f;
        continue;
      }
      Harmonic h;
      for (int q = 0; q < 4; ++q)
        h.add(static_cast<real>(w[q] / sum), g.amp(ci[q], cj[q]), g.pha(ci[q], cj[q]));
      const real r = std::sqrt(h.c * h.c + h.s * h.s);
      // A vanishing amplitude has no meaningful phase and takes 0, or 360 if the sine part is
      // slightly negative, which is the same angle.
      real phase = r > 1e-6f ? std::acos(std::clamp(h.c / r, -1.0f, 1.0f)) * kRad : 0.0f;
      if (h.s < 0.0f) phase = 360.0f - phase;
      // From centimetres to metres. The no-data mark is stored undivided above, so it stays at
      // -999.
      out.amp(p, k) = r / 100.0f;
      out.phase(p, k) = phase;
    }
  }
}

}  // namespace qel
