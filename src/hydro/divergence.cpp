// The message of a run that diverged: the cell where the solution left the numbers, the
// field, and the inputs that act on that cell and its neighbours, so that the user can
// find the cause.
#include "hydro/divergence.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "core/ftext.h"
#include "records/model.h"

namespace qel {

namespace {

constexpr int kMostLines = 9;  // the error writer takes nine lines

struct Place {
  int cell = 0;
  std::string field;
  real value = 0.0f;
};

// The cell of the largest finite speed of (u, v); 0 when every speed is 0 or not finite.
int fastest(const CellField<real>& u, const CellField<real>& v, int n, real& speed) {
  int cell = 0;
  speed = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const real s = std::hypot(u[i], v[i]);
    if (std::isfinite(s) && s > speed) {
      speed = s;
      cell = i;
    }
  }
  return cell;
}

// Where the solution left the numbers. The state at the start of the failed step is the
// last one computed in full: a value there that is not finite names its cell. Else the
// cell of the largest speed of the failed iterate (a failed solve may have spread values
// that are not numbers over the rest), or of the start of the step: where a growing
// solution stands. A still state names no cell.
Place divergent_place(const Model& m) {
  const FlowState& f = m.hydro.flow;
  const int n = m.grid.ncells;
  if (f.p1.size() < n || f.u1.size() < n || f.v1.size() < n || f.u.size() < n || f.v.size() < n) return {};
  for (int i = 1; i <= n; ++i) {
    if (!std::isfinite(f.p1[i])) return {i, "water level at the start of the step", f.p1[i] * m.hydro.set.gravinv};
    if (!std::isfinite(f.u1[i])) return {i, "current velocity x at the start of the step", f.u1[i]};
    if (!std::isfinite(f.v1[i])) return {i, "current velocity y at the start of the step", f.v1[i]};
  }
  real speed = 0.0f;
  if (const int i = fastest(f.u, f.v, n, speed)) return {i, "largest current speed (m/s) of the failed step", speed};
  if (const int i = fastest(f.u1, f.v1, n, speed)) return {i, "largest current speed (m/s) at the start of the step", speed};
  return {};
}

std::string cell_text(const GridRecord& g, int i) {
  std::string t = "Cell " + std::to_string(i);
  const int col = grid_cell_i(g, i), row = grid_cell_j(g, i);
  if (col > 0) t += " (column " + std::to_string(col) + ", row " + std::to_string(row) + ")";
  return t;
}

const char* kind_name(BndKind kind) {
  switch (kind) {
    case BndKind::flux: return "flux";
    case BndKind::tidal: return "tidal or harmonic water level";
    case BndKind::wse: return "water level";
    case BndKind::multi_wse: return "water level per cell";
    case BndKind::multi_wse_vel: return "water level and velocity per cell";
    case BndKind::cross_shore: return "cross-shore";
    case BndKind::nest_wse: return "nested water level";
    case BndKind::nest_wse_vel: return "nested water level and velocity";
    case BndKind::tdb_wse: return "tidal-database water level";
    case BndKind::tdb_wse_vel: return "tidal-database water level and velocity";
    default: return "boundary";
  }
}

// The head and forcing file of the k-th string of a kind (k from 1, as the list of all
// strings numbers them within a kind).
const BndStrHead* string_head(const BndRecord& b, BndKind kind, int k, std::string& data) {
  auto head = [&](const auto& a, auto file) -> const BndStrHead* {
    if (k < 1 || k > a.size()) return nullptr;
    data = file(a[k]);
    return &a[k];
  };
  const auto none = [](const auto&) { return std::string(); };
  switch (kind) {
    case BndKind::flux: return head(b.bnd_flux_str, [](const BndFluxStr& s) { return s.data_file; });
    case BndKind::tidal: return head(b.bnd_tide_str, none);
    case BndKind::wse: return head(b.bnd_wse_str, [](const BndWseStr& s) { return s.data_file; });
    case BndKind::multi_wse: return head(b.bnd_mwse_str, [](const BndMultiWseStr& s) { return s.data_file; });
    case BndKind::multi_wse_vel: return head(b.bnd_mwsevel_str, [](const BndMultiWseVelStr& s) { return s.wse_file; });
    case BndKind::cross_shore: return head(b.bnd_xshore_str, none);
    case BndKind::nest_wse: return head(b.bnd_nest_wse_str, none);
    case BndKind::nest_wse_vel: return head(b.bnd_nest_wsevel_str, none);
    case BndKind::tdb_wse: return head(b.bnd_tdb_wse_str, none);
    case BndKind::tdb_wse_vel: return head(b.bnd_tdb_wsevel_str, none);
    default: return nullptr;
  }
}

// The boundary strings that hold the cell or one of its neighbours.
void boundary_inputs(const Model& m, int cell, std::vector<std::string>& out) {
  const GridRecord& g = m.grid;
  const BndRecord& b = m.bnd;
  std::vector<int> near = {cell};
  for (int k = 1; k <= g.ncface[cell]; ++k) near.push_back(g.cell2cell(cell, k));
  std::array<int, static_cast<std::size_t>(BndKind::unset) + 1> count{};
  for (int s = 1; s <= b.bnd_cellstr.size(); ++s) {
    const BndCellString& cs = b.bnd_cellstr[s];
    const BndKind kind = cs.kind;
    const int k = ++count[static_cast<std::size_t>(kind)];
    bool touches = false;
    for (int j = 1; j <= cs.ncells && j <= cs.cells.size() && !touches; ++j)
      for (int c : near) touches = touches || cs.cells[j] == c;
    if (!touches) continue;
    std::string data;
    const BndStrHead* h = string_head(b, kind, k, data);
    std::string line = std::string("  Input: ") + kind_name(kind) + " boundary";
    if (h) line += ", string " + std::to_string(h->id) + " of " + std::string(ftext::trim_right(h->bid_file));
    if (!ftext::trim_right(data).empty()) line += ", forced from " + std::string(ftext::trim_right(data));
    out.push_back(line);
  }
}

// Forcing fields that act on the cell with a value that is not a number.
void forcing_inputs(const Model& m, int cell, std::vector<std::string>& out) {
  auto bad = [cell](const CellField<real>& a) { return cell <= a.size() && !std::isfinite(a[cell]); };
  const MetRecord& met = m.met;
  if (bad(met.tauwindx) || bad(met.tauwindy))
    out.push_back("  Input: wind stress not a number at the cell, from " + std::string(ftext::trim_right(met.set.wind_file)));
  if (bad(met.pressatm) || bad(met.pressatm_gradx) || bad(met.pressatm_grady))
    out.push_back("  Input: atmospheric pressure not a number at the cell, from " +
                  std::string(ftext::trim_right(met.set.pres_file.empty() ? met.set.wind_file : met.set.pres_file)));
  const WaveRecord& w = m.waves;
  if (bad(w.wavestrx) || bad(w.wavestry) || bad(w.Whgt))
    out.push_back("  Input: wave forcing not a number at the cell");
}

}  // namespace

std::vector<std::string> divergence_report(const Model& m) {
  std::vector<std::string> lines = {"Model is divergent"};
  const Place p = divergent_place(m);
  if (p.cell > 0) {
    lines.push_back("  " + cell_text(m.grid, p.cell) + ": " + p.field + " " + ftext::G(p.value));
    std::vector<std::string> inputs;
    forcing_inputs(m, p.cell, inputs);
    boundary_inputs(m, p.cell, inputs);
    for (const std::string& l : inputs)
      if (static_cast<int>(lines.size()) < kMostLines - 1) lines.push_back(l);
  }
  lines.push_back("  Please check model setup and restart run");
  return lines;
}

}  // namespace qel
