// Salinity set-up of a run: the boundary records, the fields, and the initial field from a
// constant, a dataset of a model-data file, or a scatter set of measured points spread by
// inverse distances and relaxed by a Laplace fill that holds the measured cells.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "boundary/solver_terms.h"
#include "core/diag.h"
#include "core/ftext.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "numerics/solver.h"
#include "grid/polygon.h"
#include "salinity/salinity.h"

namespace qel {

namespace {

constexpr int kEqSalinity = 5;
constexpr int kMaxScatterPoints = 1000;

// Reads the scatter file: a title line, then "x y salinity" per line (blank lines are
// passed over, further values ignored). Stops on a line without three numbers and on a
// file without points.
std::vector<SalScatterPoint> read_scatter(DiagRecord& diag, const std::string& file) {
  std::ifstream in(file);
  std::vector<SalScatterPoint> pts;
  std::string line;
  int lineno = 0;
  if (std::getline(in, line)) ++lineno;
  bool warned = false;
  while (std::getline(in, line)) {
    ++lineno;
    const auto items = ftext::free_split(line);
    if (items.empty()) continue;
    if (static_cast<int>(pts.size()) >= kMaxScatterPoints) {
      if (!warned)
        diag_print_warning(diag, {"Salinity initial condition scatterset holds more than 1000 points",
                                  "  File: " + file, "  Points after line " + std::to_string(lineno - 1) +
                                                         " are ignored"});
      warned = true;
      break;
    }
    ftext::FreeReader r(line);
    SalScatterPoint p;
    if (r.read_required(p.x) != ftext::kReadOk || r.read_required(p.y) != ftext::kReadOk ||
        r.read_required(p.sal) != ftext::kReadOk)
      diag_print_error(diag, {"Could not read salinity initial condition scatterset", "  File: " + file,
                              "  Line " + std::to_string(lineno) + ": " + line,
                              "  Each point needs three numbers: x, y and salinity"});
    if (p.sal < kSalinityRange.lo || p.sal > kSalinityRange.hi)
      diag_print_error(diag, {"Could not read salinity initial condition scatterset", "  File: " + file,
                              "  Line " + std::to_string(lineno) + ": " + line,
                              "  A salinity must lie in [0, 1000] ppt"});
    pts.push_back(p);
  }
  if (pts.empty())
    diag_print_error(diag, {"Salinity initial condition scatterset holds no points", "  File: " + file,
                            "  Lines read: " + std::to_string(lineno)});
  return pts;
}

// Cell i holds the point (x, y): within half its sizes of its centre (Cartesian and
// telescoping cells, edges included); a polygon cell of a mesh has no sizes, so there the
// area test on its nodes decides (edges included too). xv, yv: scratch for the corners.
bool inside_cell(const GridRecord& g, int i, real x, real y, std::vector<real>& xv, std::vector<real>& yv) {
  if (g.dxcell.size() >= i && g.dycell.size() >= i && g.dxcell[i] > 0.0f)
    return std::fabs(x - g.x[i]) <= 0.5f * g.dxcell[i] && std::fabs(y - g.y[i]) <= 0.5f * g.dycell[i];
  if (g.cell2node.size1() < i) return false;
  const int nv = std::min<int>(g.ncface[i], g.cell2node.size2());
  xv.assign(static_cast<std::size_t>(nv), 0.0f);
  yv.assign(static_cast<std::size_t>(nv), 0.0f);
  for (int k = 1; k <= nv; ++k) {
    const int nd = g.cell2node(i, k);
    if (nd < 1 || nd > g.xnode.size()) return false;
    xv[static_cast<std::size_t>(k - 1)] = g.xnode[nd];
    yv[static_cast<std::size_t>(k - 1)] = g.ynode[nd];
  }
  return point_in_polygon_area(x, y, xv, yv);
}

// Global to grid coordinates, then the first active cell that holds the point.
void locate_scatter(const GridRecord& g, DiagRecord& diag, std::vector<SalScatterPoint>& pts) {
  std::vector<real> xv, yv;
  const double th = static_cast<double>(g.grid_angle) * 0.017453292519943295;
  const double c = std::cos(th), s = std::sin(th);
  for (SalScatterPoint& p : pts) {
    const double dx = static_cast<double>(p.x) - g.grid_xorigin;
    const double dy = static_cast<double>(p.y) - g.grid_yorigin;
    p.x = static_cast<real>(c * dx + s * dy);
    p.y = static_cast<real>(c * dy - s * dx);
    p.cell = 0;
    for (int i = 1; i <= g.ncells; ++i) {
      if (inside_cell(g, i, p.x, p.y, xv, yv)) {
        p.cell = i;
        break;
      }
    }
    if (p.cell == 0)
      diag_print_error(diag, {"Found salinity initial condition measurement point outside of computational grid"});
    const int ci = grid_cell_i(g, p.cell);
    const int cj = grid_cell_j(g, p.cell);
    *diag.con.out << " " << ftext::list_field(p.cell) << " " << ftext::list_field(ci) << " "
                    << ftext::list_field(cj) << '\n';
  }
}

// Inverse-distance-squared estimate from every point, at every cell (ghosts included).
void scatter_estimate(const GridRecord& g, CellField<real>& sal, const std::vector<SalScatterPoint>& pts) {
  for (int i = 1; i <= g.ncells_total; ++i) {
    double sw = 0.0, sv = 0.0;
    for (const SalScatterPoint& p : pts) {
      const double dx = static_cast<double>(g.x[i]) - p.x, dy = static_cast<double>(g.y[i]) - p.y;
      const double w = 1.0 / (dx * dx + 1e-15 + dy * dy);
      sw += w;
      sv += w * p.sal;
    }
    sal[i] = static_cast<real>(sv / sw);
  }
}

// Laplace fill: dry cells held at 0, string and scatter cells at their salinities, every
// other wet cell relaxed towards the dsxy-weighted mean of its wet neighbours.
void scatter_fill(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  SalRecord& s = m.sal;
  const int n = g.ncells;
  // A basin without open boundaries is still all dry here (no cell is linked to a
  // boundary); the start-up ponds its water afterwards. Its wet cells are then those deep
  // enough, as the ponded start will find them; otherwise the fill would zero the field.
  CellField<int> depth_wet;
  const CellField<int>* wet = &f.iwet;
  bool any_wet = false;
  for (int i = 1; i <= n && !any_wet; ++i) any_wet = f.iwet[i] == 1;
  if (!any_wet) {
    depth_wet = f.iwet;
    for (int i = 1; i <= n; ++i) depth_wet[i] = f.h[i] >= m.hydro.set.hdry ? 1 : 0;
    wet = &depth_wet;
  }
  const CellField<int>& iwet = *wet;
  std::ostream& con = *m.diag.con.out;
  con << " Salinity Initial Condition\n" << "           itersal  ResidueSal\n";
  auto hold = [&](int c, real v) {
    for (int k = 1; k <= g.ncface[c]; ++k) f.acoef(c, k) = 0.0f;
    f.sp[c] = -1.0f;
    f.su[c] = v;
  };
  const int limit = 3 * s.sal_max_iter;
  int count = 0;
  real r = 0.0f;
  if (limit < 1) return;
  do {
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= g.ncface[i]; ++k) f.acoef(i, k) = grid_dsxy(g, i, k);
      f.su[i] = 0.0f;
      f.sp[i] = 0.0f;
    }
    for (int i = 1; i <= n; ++i) {
      if (iwet[i] == 0) {
        s.sal[i] = 0.0f;
        hold(i, 0.0f);
      } else {
        for (int k = 1; k <= g.ncface[i]; ++k)
          if (iwet[g.cell2cell(i, k)] == 0) f.acoef(i, k) = 0.0f;
      }
    }
    for (const SalBndRecord& b : s.sal_bnd)
      for (int j = 1; j <= b.str_ncells; ++j)
        if (b.str_cells[j] > 0) hold(b.str_cells[j], b.sal_bc);
    for (const SalScatterPoint& p : s.sal_scatter) hold(p.cell, p.sal);
    solve_matrix(m.solver, g, iwet, m.diag, f.acoef, f.su, f.sp, s.sal_res, s.sal, kEqSalinity);
    ++count;
    r = m.solver.solver_rms[kEqSalinity];
    if (count % 5 == 0) con << "     " << ftext::I(count, 10) << "    " << ftext::E(r, 13, 4) << " \n";
  } while (r > s.sal_tolerance && count < limit);
}

}  // namespace

void sal_init(Model& m) {
  SalRecord& s = m.sal;
  const GridRecord& g = m.grid;
  sal_bc_init(m.sal, m.bnd, m.diag);
  const int nt = g.ncells_total;
  s.sal.assign(nt, 0.0f);
  s.sal1.assign(nt, 0.0f);
  s.dsalx.assign(nt, 0.0f);
  s.dsaly.assign(nt, 0.0f);
  s.sal_source.assign(nt, 0.0);
  s.sal_res.assign(nt, 0.0f);
  s.sal_rem.assign(nt, 0.0);
  s.sal_rem1.assign(nt, 0.0);
  s.sal_rem2.assign(nt, 0.0);
  s.sal_delta.assign(nt, 0.0f);
  s.sal_scatter.clear();

  if (s.sal_ic_kind == SalIc::constant) {
    s.sal.fill(s.sal_ic_value);
  } else if (s.sal_ic_kind == SalIc::dataset) {
    // The reader stops on a path that holds nothing; a group it cannot read as one scalar
    // value a cell (another group type, another size) is named here, in the diagnostics
    // file too.
    if (read_xmdf_scalar_dataset(g, m.diag, s.sal_ic_file, s.sal_ic_path, s.sal) != 0)
      diag_print_error(m.diag, {"Could not read the salinity initial concentration dataset",
                                "  File: " + s.sal_ic_file, "  Path: " + s.sal_ic_path,
                                "  Card: SALINITY_IC_DATASET",
                                "  The path must name a scalar dataset: a group whose attribute Grouptype is",
                                "  \"DATASET SCALAR\", holding Values of one value per full-grid cell or node"});
    // A cell that is not finite or far out of range would spread into every salinity of
    // the run within a few steps.
    for (int i = 1; i <= g.ncells; ++i)
      if (!(s.sal[i] >= kSalinityRange.lo && s.sal[i] <= kSalinityRange.hi))
        diag_print_error(m.diag, {"Invalid salinity initial condition dataset", "  File: " + s.sal_ic_file,
                                  "  Dataset: " + s.sal_ic_path,
                                  "  Cell " + std::to_string(i) + ": " + ftext::G(s.sal[i]) +
                                      " (a salinity must lie in [0, 1000] ppt)"});
  } else {
    const std::string& file = s.sal_ic_scatter_file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
      diag_print_error(m.diag, {"Salinity initial condition scatterset not found: ", file,
                                "  Check QEL-Flow card: SALINITY_IC_ASCII"});
    s.sal_scatter = read_scatter(m.diag, file);
    locate_scatter(g, m.diag, s.sal_scatter);
    scatter_estimate(g, s.sal, s.sal_scatter);
    HydroTime& t = m.hydro.time;
    t.time = t.time_start;
    t.time_hrs = t.time / 3600.0f;
    sal_bc_update(s, t.time_hrs);
    scatter_fill(m);
    bnd_ghost_copy(g, m.bnd, s.sal);
  }

  s.sal1 = s.sal;
  // The driver shifts sal1 into sal2 whenever the implicit weight is set, also while the
  // run still takes two-level steps: sal2 always exists.
  s.sal2 = s.sal1;
  for (SalBndRecord& b : s.sal_bnd) {
    b.sal_start.assign(b.str_ncells, 0.0f);
    for (int j = 1; j <= b.str_ncells; ++j)
      if (b.str_cells[j] >= 1 && b.str_cells[j] <= nt) b.sal_start[j] = s.sal[b.str_cells[j]];
  }
}

}  // namespace qel
