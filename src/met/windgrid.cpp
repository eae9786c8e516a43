// Wind grid set-up, wind-cell search and the transfer of wind-grid fields to flow cells.
#include "met/windgrid.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/ftext.h"
#include "fileio/coeffile.h"
#include "core/strutil.h"
#include "met/choices.h"
#include "met/readers.h"
#include "records/model.h"
#include "spatial/proj_convert.h"

namespace qel {

namespace {

using ftext::list_field;

// False for a folder and, through the error code, for a path that cannot be examined; it does not
// throw.
bool exists(const std::string& f) {
  std::error_code ec;
  return std::filesystem::is_regular_file(f, ec);
}

// A bare name is placed in the flow path; a name that already has a folder comes back unchanged.
std::string beside_cards(const Model& m, const std::string& file) {
  if (path_directory(file).empty() && !m.run.flow_path.empty()) return m.run.flow_path + file;
  return file;
}

// A fixed-column integer (columns c1..c2, 1-based); false when blank or not a number.
bool fixed_int(const std::string& line, int c1, int c2, int& v) {
  // The line must reach column c2, so a header cut short inside the field is refused and the
  // substr below stays within the line.
  if (static_cast<int>(line.size()) < c2) return false;
  long long x = 0;
  const std::string_view s = ftext::trim_right(std::string_view(line).substr(c1 - 1, c2 - c1 + 1));
  std::size_t p = s.find_first_not_of(' ');
  if (p == std::string_view::npos || !ftext::parse_int(s.substr(p), x)) return false;
  v = static_cast<int>(x);
  return true;
}

// Half the absolute cross product, so the order of the corners does not matter. (0,0), (1,0),
// (0,1) give 0.5, and three points in line give 0.
real tri_area(real xp, real yp, real xq, real yq, real xr, real yr) {
  return 0.5f * std::fabs(xq * (yr - yp) + xr * (yp - yq) + xp * (yq - yr));
}

// The grid of the first snapshot header (second line) of an Oceanweather file.
struct OwGrid {
  // Spacings and the south-west corner are in degrees; rows run in latitude and columns in
  // longitude.
  int nrow = 0, ncol = 0;
  real dx = 0.0f, dy = 0.0f, swlat = 0.0f, swlon = 0.0f;
  // Compares all six members exactly. That suits values read from text, since equal fields parse
  // to equal numbers.
  bool operator==(const OwGrid&) const = default;
};

// Passes over the first line and reads fixed columns of the second. The chain stops at the first
// failure, so h may be partly filled when the result is false. On success `line` holds the header
// for use in messages. A blank real field is read as 0 and passes here; ow_grid_problem then
// refuses a spacing of 0.
bool ow_grid_header(const std::string& file, OwGrid& h, std::string& line) {
  std::ifstream in(file);
  return in && std::getline(in, line) && std::getline(in, line) && fixed_int(line, 6, 9, h.nrow) &&
         fixed_int(line, 16, 19, h.ncol) && met_fixed_real(line, 23, 28, h.dx) && met_fixed_real(line, 32, 37, h.dy) &&
         met_fixed_real(line, 44, 49, h.swlat) && met_fixed_real(line, 58, 63, h.swlon);
}

// What makes the grid of a header no grid on the globe (empty when it is one): a spacing
// of 0 or below, or beyond 90 degrees, rows beyond the poles, a longitude beyond a turn.
// Such a grid finds no wind cell for any flow cell and the run would go on without wind.
std::string ow_grid_problem(const OwGrid& h) {
  // Returns the first problem it finds, worded to be printed as it is.
  auto deg = [](real v) { return ftext::G(v) + " degrees"; };
  if (h.nrow < 1 || h.ncol < 1)
    return "A grid of " + std::to_string(h.nrow) + " x " + std::to_string(h.ncol) + " nodes";
  // The tests are written as negated ranges, so a value that compares false with everything is
  // refused too.
  if (!(h.dx > 0.0f && h.dx <= 90.0f)) return "A longitude spacing (DX) of " + deg(h.dx) + " (above 0 to 90 are taken)";
  if (!(h.dy > 0.0f && h.dy <= 90.0f)) return "A latitude spacing (DY) of " + deg(h.dy) + " (above 0 to 90 are taken)";
  // Latitude of the northernmost row. From -90 with 73 rows 2.5 degrees apart it is -90 + 72 x 2.5
  // = 90, just within the limit.
  const real top = h.swlat + static_cast<real>(h.nrow - 1) * h.dy;
  if (!(h.swlat >= -90.0f && top <= 90.0f))
    return "Latitudes from " + deg(h.swlat) + " to " + deg(top) + " (-90 to 90 are taken)";
  if (!(std::fabs(h.swlon) <= 360.0f)) return "A south-west longitude of " + deg(h.swlon) + " (-360 to 360 are taken)";
  return {};
}

// Takes size, spacing and corner from the file's header into the settings, replacing what they
// held. The values are not judged here: oceanweather_grid_check does that after the size has been
// compared with the file.
void oceanweather_grid(Model& m) {
  MetSettings& s = m.met.set;
  const std::string file = beside_cards(m, s.wind_file);
  OwGrid h;
  std::string line;
  if (!ow_grid_header(file, h, line))
    diag_print_error(m.diag, {"Problem reading wind grid from Oceanweather file", "  File: " + file});
  s.wind_grid_nrow = h.nrow;
  s.wind_grid_ncol = h.ncol;
  s.wind_grid_dx = h.dx;
  s.wind_grid_dy = h.dy;
  s.wind_grid_xleft = h.swlon;
  // With a south-west latitude of 20 and 41 rows 0.5 degrees apart, the top is 20 + 40 x 0.5 = 40.
  s.wind_grid_ytop = h.swlat + static_cast<real>(h.nrow - 1) * h.dy;  // row 1 is the northernmost
  // Starting from a fresh record keeps nothing of a projection set earlier.
  s.met_proj = ProjRecord{};
  s.met_proj.hdatum = HorizDatum::nad83;
  s.met_proj.hsystem = HorizSystem::geographic;
  s.met_proj.hzone = 0;
  s.met_proj.hunits = HorizUnits::degrees;
}

// The grid of an Oceanweather file, once its size is known to fit the file: one that is no
// grid on the globe stops the run naming the header line.
void oceanweather_grid_check(Model& m) {
  const std::string file = beside_cards(m, m.met.set.wind_file);
  OwGrid h;
  std::string line;
  // Nothing to report here: oceanweather_grid has already stopped the run on a header it could not
  // read.
  if (!ow_grid_header(file, h, line)) return;
  const std::string why = ow_grid_problem(h);
  if (!why.empty())
    diag_print_error(m.diag, {"Invalid wind grid in Oceanweather file", "  File: " + file,
                              "  Line 2: " + std::string(ftext::trim_right(line)), "  " + why});
}

// Expects one line per node, columns running fastest within each row, with x and y as the first
// two items. Further items on a line and further lines in the file are ignored.
void read_xy_file(Model& m, Array2<real>& X, Array2<real>& Y) {
  MetSettings& s = m.met.set;
  s.wind_xy_file = beside_cards(m, s.wind_xy_file);
  if (!exists(s.wind_xy_file)) diag_print_error(m.diag, {"Could not find wind location/coordinate file: ", s.wind_xy_file});
  std::ifstream in(s.wind_xy_file);
  std::string line;
  int line_no = 0;
  for (int i = 1; i <= s.wind_grid_nrow; ++i)
    for (int j = 1; j <= s.wind_grid_ncol; ++j) {
      if (!std::getline(in, line)) {
        diag_print_error(m.diag, {"Wind location/coordinate file ends before the last wind grid node",
                                  "  File: " + s.wind_xy_file, "  Lines read: " + std::to_string(line_no),
                                  "  Nodes expected: " + std::to_string(s.wind_grid_nrow * s.wind_grid_ncol)});
      }
      ++line_no;
      const std::vector<ftext::FreeItem> items = ftext::free_split(line);
      real xy[2] = {0.0f, 0.0f};
      // A blank line or one with a single item fails here, because each line stands for a node and
      // skipping one would shift all the nodes after it.
      for (int c = 0; c < 2; ++c) {
        if (static_cast<int>(items.size()) <= c || !ftext::parse_real(items[static_cast<std::size_t>(c)].text, xy[c]) ||
            !std::isfinite(xy[c])) {
          diag_print_error(m.diag, {"Invalid coordinate in wind location/coordinate file", "  File: " + s.wind_xy_file,
                                    "  Line " + std::to_string(line_no) + ": " + std::string(ftext::trim_right(line))});
        }
      }
      X(i, j) = xy[0];
      Y(i, j) = xy[1];
    }
}

// Compares the horizontal members only; a difference in the vertical ones does not call for
// converting x and y.
bool same_projection(const ProjRecord& a, const ProjRecord& b) {
  return a.hsystem == b.hsystem && a.hzone == b.hzone && a.hunits == b.hunits && a.hdatum == b.hdatum;
}

}  // namespace

// Builds the wind grid in a set order: its size, a check of that size against the data files, the
// arrays, the node coordinates, and their conversion to the flow grid's projection. It must run
// before met_wind_coefficients, which searches these converted nodes and puts them into the
// checksum of its file.
void met_wind_grid_setup(Model& m) {
  MetSettings& s = m.met.set;
  MetRecord& r = m.met;
  if (s.met_file_type == MetFileType::oceanweather) {
    oceanweather_grid(m);
  } else if (s.met_file_type == MetFileType::blended) {
    s.wind_grid_nrow = 1440;
    s.wind_grid_ncol = 719;
    s.wind_grid_ytop = 89.75f;
    s.wind_grid_xleft = 0.0f;
    s.wind_grid_dy = s.wind_grid_dx = 0.25f;
    s.met_proj = ProjRecord{};
    s.met_proj.hdatum = HorizDatum::nad83;
    s.met_proj.hsystem = HorizSystem::geographic;
    s.met_proj.hunits = HorizUnits::degrees;
  }
  if (s.met_file_type != MetFileType::blended && (s.wind_grid_nrow <= 0 || s.wind_grid_ncol <= 0))
    diag_print_error(m.diag, {"Must specify wind grid size"});
  const int nrow = s.wind_grid_nrow, ncol = s.wind_grid_ncol;
  // A snapshot of the file holds a value for every node: a grid size beyond the file's
  // bytes is a slip on the card, which would only take the machine's memory.
  const MetFileRow& kind = met_file_row(s);
  const bool ow = s.met_file_type == MetFileType::oceanweather;  // its grid is in the snapshot header
  // Only file kinds with a reader function are checked. The pressure file is included when the
  // kind has one and pressure fields are on.
  if (kind.read != nullptr) {
    std::vector<std::string> files = {beside_cards(m, s.wind_file)};
    if (kind.pres_file && s.pres_field_on) files.push_back(beside_cards(m, s.pres_file));
    for (const std::string& data : files) {
      // If the size cannot be had, for a file that does not exist for instance, the check is
      // passed over and no message is given here.
      std::error_code ec;
      const std::uintmax_t bytes = std::filesystem::file_size(data, ec);
      // The product is formed in 64 bits: 100000 x 100000 nodes is 10,000,000,000, more than an
      // int holds.
      const long long nodes = static_cast<long long>(nrow) * static_cast<long long>(ncol);
      // One byte per node is the least a text value can take, so this refuses only the impossible:
      // 1000 x 1000 nodes in a file of 500,000 bytes, for example.
      if (!ec && static_cast<std::uintmax_t>(nodes) > bytes)
        diag_print_error(m.diag, {"Cannot allocate the wind grid", "  File: " + data,
                                  "  Rows: " + std::to_string(nrow) + ", columns: " + std::to_string(ncol),
                                  "  A snapshot of " + std::to_string(nodes) + " nodes cannot be in a file of " +
                                      std::to_string(bytes) + " bytes",
                                  ow ? "  Check the grid of the file's first snapshot header"
                                     : "  Check card: WIND_PRESSURE_GRID_PARAM"});
    }
  }
  try {
    r.wind_grid_x.assign(nrow, ncol, 0.0f);
    r.wind_grid_y.assign(nrow, ncol, 0.0f);
    // Snapshot arrays are given storage only for the fields that are on; the node coordinates are
    // always needed.
    if (s.wind_field_on) {
      r.met_snap_u.assign(nrow, ncol, 0.0f);
      r.met_snap_v.assign(nrow, ncol, 0.0f);
    }
    if (s.pres_field_on) r.met_snap_p.assign(nrow, ncol, 0.0f);
  } catch (const std::exception&) {  // bad_alloc, or a size beyond what a vector can hold
    // The arrays are released before the message is built, since building it takes memory as well.
    r.wind_grid_x.clear();
    r.wind_grid_y.clear();
    r.met_snap_u.clear();
    r.met_snap_v.clear();
    diag_print_error(m.diag, {"Cannot allocate the wind grid", "  File: " + beside_cards(m, s.wind_file),
                              "  Rows: " + std::to_string(nrow) + ", columns: " + std::to_string(ncol)});
  }
  // Comes after the size check and the allocation, so a wrong node count is reported as such
  // before the spacing and corner are judged.
  if (ow) oceanweather_grid_check(m);

  if (s.wind_xy_file_on) {
    read_xy_file(m, r.wind_grid_x, r.wind_grid_y);
  } else {
    for (int i = 1; i <= nrow; ++i)
      for (int j = 1; j <= ncol; ++j) {
        // Column 3 of a grid starting at -100 with a spacing of 0.5 lies at -100 + 2 x 0.5 = -99.
        // The next line subtracts instead, because y falls as the row index grows.
        r.wind_grid_x(i, j) = s.wind_grid_xleft + static_cast<real>(j - 1) * s.wind_grid_dx;
        r.wind_grid_y(i, j) = s.wind_grid_ytop - static_cast<real>(i - 1) * s.wind_grid_dy;
      }
  }

  // Another system, zone or unit is converted; another datum makes the conversion stop.
  if (!same_projection(s.met_proj, m.grid.grid_proj))
    proj_convert_points(m.diag, m.grid, m.proj_conv, s.met_proj, m.grid.grid_proj, nrow * ncol, r.wind_grid_x.data(), r.wind_grid_y.data());

  // Written after the conversion, so the coordinates are those of the flow grid's projection.
  // Lines follow the node order read_xy_file uses, with the anemometer height as a third item.
  if (s.wind_grid_out_on) {
    s.wind_grid_out_file = beside_cards(m, s.wind_grid_out_file);
    std::ofstream out(s.wind_grid_out_file, std::ios::trunc);
    if (!out) {
      // The file is an extra output, so failing to write it does not stop the run.
      diag_print_warning(m.diag, {"Could not write the wind grid file", "  File: " + s.wind_grid_out_file});
    } else {
      for (int i = 1; i <= nrow; ++i)
        for (int j = 1; j <= ncol; ++j)
          out << ' ' << list_field(r.wind_grid_x(i, j)) << list_field(r.wind_grid_y(i, j))
              << list_field(s.anemometer_height) << '\n';
    }
  }
}

// Both headers must be readable and equal in size, spacing and corner, because one set of node
// coordinates serves wind and pressure. The file names are used as they stand, so any folder they
// need must already be in them.
void met_pressure_grid_check(Model& m) {
  const MetSettings& s = m.met.set;
  OwGrid w, p;
  std::string line;
  const bool ok_w = ow_grid_header(s.wind_file, w, line);
  const bool ok_p = ow_grid_header(s.pres_file, p, line);
  // Values laid out on another grid would be read in the wrong order.
  if (!ok_w || !ok_p || !(w == p)) {
    diag_print_error(m.diag, {"Oceanweather pressure file does not give the wind file's grid",
                              "  Wind file: " + s.wind_file, "  Pressure file: " + s.pres_file});
  }
}

// Finds for each point the wind cell that holds it and the bilinear weights of its four nodes. The
// cells need not be rectangles, since the test uses areas only. The caller must pass coef with at
// least n zeroed entries: i = 0 is the mark for no cell, and the fallback sets just one weight. xc
// and yc are 0-based, coef is 1-based.
void interp_wind_cell_search(DiagRecord& d, int nrow, int ncol, const Array2<real>& X, const Array2<real>& Y,
                             int n, const real* xc, const real* yc, Array1<WindCellCoef>& coef) {
  // Reference area of each wind cell ABCD as ABC + ACD.
  Array2<real> ref(std::max(nrow - 1, 0), std::max(ncol - 1, 0), 0.0f);
  // The corners are A (i,j), B (i+1,j), C (i+1,j+1) and D (i,j+1). These areas do not depend on
  // the point, so they are worked out once, before the loop over the points.
  for (int i = 1; i < nrow; ++i)
    for (int j = 1; j < ncol; ++j) {
      ref(i, j) = tri_area(X(i, j), Y(i, j), X(i + 1, j), Y(i + 1, j), X(i + 1, j + 1), Y(i + 1, j + 1)) +
                  tri_area(X(i, j), Y(i, j), X(i + 1, j + 1), Y(i + 1, j + 1), X(i, j + 1), Y(i, j + 1));
    }
  for (int k = 1; k <= n; ++k) {
    const real px = xc[k - 1], py = yc[k - 1];
    WindCellCoef& c = coef[k];
    bool found = false;
    // The break below leaves only the column loop; the test of `found` ends the row loop.
    for (int i = 1; i < nrow && !found; ++i)
      for (int j = 1; j < ncol; ++j) {
        const real ax = X(i, j), ay = Y(i, j), bx = X(i + 1, j), by = Y(i + 1, j);
        const real cx = X(i + 1, j + 1), cy = Y(i + 1, j + 1), dx = X(i, j + 1), dy = Y(i, j + 1);
        const real t1 = tri_area(px, py, ax, ay, bx, by);
        const real t2 = tri_area(px, py, bx, by, cx, cy);
        const real t3 = tri_area(px, py, cx, cy, dx, dy);
        const real t4 = tri_area(px, py, dx, dy, ax, ay);
        // Joined to the four sides, a point inside the cell makes triangles that add up to the
        // cell's area, and a point outside makes more. In a unit cell the middle gives 4 x 0.25 =
        // 1, while a point half a cell beyond one side gives 1.5. The factor 1.001 allows for
        // rounding on the edges. A cell without area is never taken, because 0 is not greater than
        // the sum.
        if (!(1.001f * ref(i, j) > t1 + t2 + t3 + t4)) continue;
        // a: from column j (0) to j + 1 (1); b: from row i (0) to i + 1 (1).
        const real a = t1 + t3 > 0.0f ? t1 / (t1 + t3) : 0.0f;
        // t4 stands on side DA (row i) and t2 on BC (row i + 1), so b grows with the distance from
        // row i. The test keeps out a division by zero.
        const real b = t2 + t4 > 0.0f ? t4 / (t2 + t4) : 0.0f;
        c.i = i;
        c.j = j;
        // The four weights add up to 1. A point with a = 0.25 and b = 0.5 gets 0.375 for each node
        // of column j and 0.125 for each node of column j + 1.
        c.w[0][0] = (1.0f - a) * (1.0f - b);
        c.w[1][0] = (1.0f - a) * b;
        c.w[0][1] = a * (1.0f - b);
        c.w[1][1] = a * b;
        found = true;
        break;
      }
    if (found) continue;
    diag_print_warning(d, {"No wind grid cell found for: ",
                           "  Cell=" + list_field(k) + ", x=" + list_field(px) + "m, y=" + list_field(py) + "m",
                           "  Using nearest neighbor"});
    // Larger than the distances expected, so the first node normally replaces it.
    real best = 1e20f;
    // Only nodes that open a cell are candidates, which leaves out the last row and column. The
    // indices found thus stay within the limits coef_file_read sets for a saved file.
    for (int i = 1; i < nrow; ++i)
      for (int j = 1; j < ncol; ++j) {
        const real ddx = px - X(i, j), ddy = py - Y(i, j);
        const real dist = std::sqrt(ddx * ddx + 1e-20f + ddy * ddy);
        if (dist < best) {
          best = dist;
          c.i = i;
          c.j = j;
        }
      }
    // The chosen node takes the whole weight. With fewer than two rows or columns there is no
    // candidate, the indices stay 0, and the interpolation routines return their default.
    if (c.i * c.j != 0) c.w[0][0] = 1.0f;
  }
}

namespace {

// The limits themselves are refused, and so is anything within 0.001 of the undefined value. A NaN
// fails the comparisons and is refused as well.
inline bool valid(real F, real undef, real vmin, real vmax) {
  return std::fabs(F - undef) > 0.001f && F > vmin && F < vmax;
}

}  // namespace

// Gives each flow cell the weighted mean of the valid nodes of its wind cell. Flow cells without a
// wind cell, or without enough valid weight, take vdefault.
void interp_apply_wind_scalar(int n, const Array1<WindCellCoef>& coef, real undef, real vmin, real vmax,
                              real vdefault, const Array2<real>& F, CellField<real>& f) {
  for (int k = 1; k <= n; ++k) {
    const WindCellCoef& c = coef[k];
    if (c.i * c.j == 0) {
      f[k] = vdefault;
      continue;
    }
    real S = 0.0f, W = 0.0f;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b) {
        const real w = c.w[a][b];
        if (w == 0.0f) continue;  // a node without weight may lie beyond the grid's edge
        const real v = F(c.i + a, c.j + b);
        if (!valid(v, undef, vmin, vmax)) continue;
        S += w * v;
        W += w;
      }
    // Dividing by the weight actually used makes up for nodes left out. If a node of weight 0.375
    // is undefined, the others sum to 0.625 and are scaled by that, so a uniform field keeps its
    // value. The threshold avoids dividing by next to nothing.
    f[k] = W > 1e-6f ? S / W : vdefault;
  }
}

// Works as the scalar version does, but treats u and v as a pair so that both are averaged over
// the same nodes.
void interp_apply_wind_vector(int n, const Array1<WindCellCoef>& coef, real undef, real vmin, real vmax,
                              real vdefault, const Array2<real>& U, CellField<real>& u, const Array2<real>& V,
                              CellField<real>& v) {
  for (int k = 1; k <= n; ++k) {
    const WindCellCoef& c = coef[k];
    real SU = 0.0f, SV = 0.0f, W = 0.0f;
    // Without a wind cell W stays 0, and the test after the loops then picks the default.
    if (c.i * c.j != 0) {
      for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
          const real w = c.w[a][b];
          if (w == 0.0f) continue;
          const real fu = U(c.i + a, c.j + b), fv = V(c.i + a, c.j + b);
          // One bad component drops the node for both; otherwise u and v could come from different
          // nodes and give a direction that none of them has.
          if (!valid(fu, undef, vmin, vmax) || !valid(fv, undef, vmin, vmax)) continue;
          SU += w * fu;
          SV += w * fv;
          W += w;
        }
    }
    if (W > 1e-6f) {
      u[k] = SU / W;
      v[k] = SV / W;
    } else {
      u[k] = vdefault;
      v[k] = vdefault;
    }
  }
}

namespace {

// The flow cell centres the search takes, held while it runs: global ones unless the grid
// has polygon cells.
void search_centres(const GridRecord& g, CellField<real>& xc, CellField<real>& yc) {
  // Both met_wind_coef_header and met_wind_coefficients take their centres from here, so the
  // checksum describes the very points that are searched.
  if (g.ncells_poly == 0) {
    grid_search_centres(g, &xc, &yc);
  } else {
    xc = g.x;
    yc = g.y;
  }
}

// Unlike `exists`, this is true for a folder too, so whatever occupies the path is noticed before
// a new file is written there.
bool exists_any(const std::string& f) {
  std::error_code ec;
  return std::filesystem::exists(f, ec);
}

// The coefficients of a file written for these grids; false when the file is missing, of
// another kind, for other counts or geometry, damaged, or holds an index that opens no
// wind cell.
bool coef_file_read(Model& m, const CoefFileHeader& h) {
  // Fills wind_cell_coef, which must already have ncells_total entries. A false return in the
  // middle of the loop leaves some of them overwritten, so the caller has to reset the array
  // before searching.
  MetRecord& r = m.met;
  const MetSettings& s = r.set;
  const int n = m.grid.ncells_total;
  CoefFileReader in;
  if (!in.open(r.wind_coef_file, h)) return false;
  diag_print_message(m.diag, {"", " Reading wind-to-flow interpolation coefficients", ""});
  Array2<int> index;
  Array2<real> weight;
  // The index limits are one less than the grid size, because a cell opened by the last row or
  // column would have no nodes beyond it.
  if (!in.read_cell_pairs(n, s.wind_grid_nrow - 1, s.wind_grid_ncol - 1, index, weight)) return false;
  for (int k = 1; k <= n; ++k) {
    const int i = index(k, 1), j = index(k, 2);
    // Both indices 0 is the valid mark of a flow cell without a wind cell. A pair such as (0, 5),
    // or one with a negative index, makes the whole file unusable.
    if (!(i == 0 && j == 0) && (i < 1 || j < 1)) return false;
    WindCellCoef& c = r.wind_cell_coef[k];
    c.i = i;
    c.j = j;
    // The columns hold the weights in the order (0,0), (1,0), (0,1), (1,1), row offset first.
    // coef_file_write uses the same order, and the two must be changed together.
    c.w[0][0] = weight(k, 1);
    c.w[1][0] = weight(k, 2);
    c.w[0][1] = weight(k, 3);
    c.w[1][1] = weight(k, 4);
  }
  return true;
}

// The counterpart of coef_file_read: it flattens the coefficients into one index table and one
// weight table with a row per flow cell, those without a wind cell included.
bool coef_file_write(const Model& m, const CoefFileHeader& h) {
  const MetRecord& r = m.met;
  const int n = m.grid.ncells_total;
  Array2<int> index(n, 2, 0);
  Array2<real> weight(n, 4, 0.0f);
  for (int k = 1; k <= n; ++k) {
    const WindCellCoef& c = r.wind_cell_coef[k];
    index(k, 1) = c.i;
    index(k, 2) = c.j;
    weight(k, 1) = c.w[0][0];
    weight(k, 2) = c.w[1][0];
    weight(k, 3) = c.w[0][1];
    weight(k, 4) = c.w[1][1];
  }
  return coef_write_cell_pairs(r.wind_coef_file, h, index, weight);
}

}  // namespace

// Describes the grids the coefficients belong to. The same header is used for opening a saved file
// and for writing a new one, so a change to what goes into it makes files saved before unusable,
// and they are calculated again.
CoefFileHeader met_wind_coef_header(const Model& m) {
  const MetRecord& r = m.met;
  const GridRecord& g = m.grid;
  CoefFileHeader h;
  h.kind = 4;
  h.has_grid_mod = false;
  h.has_distance = false;
  h.has_nmax = false;
  h.counts = {g.ncells, g.ncells_total, r.set.wind_grid_nrow, r.set.wind_grid_ncol};
  // What the weights depend on: the wind-grid nodes after projection, the flow grid's
  // projection and the flow cell centres the search took.
  CoefCrc crc;
  // The node arrays are run through as plain storage, all x values and then all y values.
  const int nn = r.wind_grid_x.size1() * r.wind_grid_x.size2();
  for (int k = 0; k < nn; ++k) crc.add_real(r.wind_grid_x.data()[k]);
  for (int k = 0; k < nn; ++k) crc.add_real(r.wind_grid_y.data()[k]);
  const ProjRecord& p = g.grid_proj;
  // A checksum depends on the order of its input, so this sequence is part of what makes a saved
  // file match.
  for (int v : {static_cast<int>(p.hdatum), static_cast<int>(p.hsystem), p.hzone, static_cast<int>(p.hunits), p.vdatum, p.vunits}) crc.add_int(v);
  crc.add_real(p.voffset);
  CellField<real> xc, yc;
  search_centres(g, xc, yc);
  for (int k = 1; k <= g.ncells_total; ++k) crc.add_real(xc[k]);
  for (int k = 1; k <= g.ncells_total; ++k) crc.add_real(yc[k]);
  h.geometry = crc.value();
  return h;
}

// Fills wind_cell_coef, from the saved file if it matches and otherwise by a search whose result
// is then saved. It needs the wind grid of met_wind_grid_setup, already in the flow grid's
// projection.
void met_wind_coefficients(Model& m) {
  MetRecord& r = m.met;
  const GridRecord& g = m.grid;
  const int n = g.ncells_total;
  const CoefFileHeader h = met_wind_coef_header(m);
  // Sizes the array before the read, since coef_file_read assigns to existing entries.
  r.wind_cell_coef.assign(n, WindCellCoef{});
  if (coef_file_read(m, h)) return;

  // A stale or damaged file goes before the coefficients are searched again; one that may
  // not or cannot be deleted is left as it is, with one warning.
  bool may_write = true;
  if (exists_any(r.wind_coef_file) && file_delete(m.run, r.wind_coef_file) != kFileDeleted) {
    diag_print_warning(m.diag, {"Could not delete the wind-to-flow coefficient file", "  File: " + r.wind_coef_file});
    may_write = false;
  }
  // Clears what a read that failed part of the way may have left; the search relies on zeroed
  // entries.
  r.wind_cell_coef.assign(n, WindCellCoef{});
  diag_print_message(m.diag, {"", " Calculating wind-to-flow interpolation coefficients", ""});
  CellField<real> xc, yc;
  search_centres(g, xc, yc);
  interp_wind_cell_search(m.diag, r.set.wind_grid_nrow, r.set.wind_grid_ncol, r.wind_grid_x, r.wind_grid_y, n,
                          xc.data(), yc.data(), r.wind_cell_coef);
  // The coefficients are complete in memory by now, so only the saving is given up.
  if (!may_write) return;
  diag_print_message(m.diag, {"", " Saving wind-to-flow interpolation coefficients", ""});
  // A failed save costs no more than a new search in a later run, hence a warning and not a stop.
  if (!coef_file_write(m, h))
    diag_print_warning(m.diag, {"Could not write the wind-to-flow coefficient file", "  File: " + r.wind_coef_file});
}

}  // namespace qel
