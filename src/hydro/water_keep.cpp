// Keeping the water of a flow step. The momentum interpolation lets a face carry water as
// long as its depth is floored at hmin, so a shallow cell beside a moving shoreline can give
// more than it holds and end below its bed, and the water that then stands above the bed
// again is made, not moved. The outflows of such cells are cut back once per step, on the
// final fluxes, and the levels on both sides of a cut face follow. A step that ends at its
// iteration limit, or stops by the stagnation rule with its residuals far below the target,
// may also leave cells whose level is not what their fluxes give: every cell's level is set
// from its volume balance.
#include "hydro/water_keep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "hydro/pressure.h"
#include "records/model.h"
#include "structures/structures.h"

namespace qel {

namespace {

// Stores F on face k of cell i and -F on the matching face of its neighbour.
inline void set_flux(FlowState& f, const GridRecord& g, int i, int k, real F) {
  f.flux(i, k) = F;
  const int nb = g.cell2cell(i, k);
  const int kb = g.kback(i, k);
  if (nb >= 1 && kb >= 1) f.flux(nb, kb) = -F;
}

}  // namespace

real keep_ratio(const Model& m) { return m.hydro.time.tcoef_older / m.hydro.time.tcoef_new; }

bool hydro_keep_water(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const HydroTime& t = m.hydro.time;
  const int n = g.ncells;
  const ContinuityTime ct(s, t, f, n);
  const real ratio = keep_ratio(m);

  // The water each cell may give this step, m^3/s: the volume balance of the step reads
  // w_new c p = c (w_new p1 + w_older (p1 - p2)) - net outflow (c = A / (g dt)), and p may
  // not fall below the keep floor. Held in sp, and the net outflow as the solves left it in
  // su: both are free after the outer iterations.
  CellField<real>& cap = f.sp;
  CellField<real>& net_solved = f.su;
  // Net outflow of a cell through its faces and the structures beside it: a structure
  // moves water between cells that share no face, by the discharge the step applies.
  StructRecord& st = m.structs;
  auto net_of = [&](int i) {
    real net = 0.0f;
    for (int k = 1; k <= g.ncface[i]; ++k) net += f.flux(i, k);
    return net + static_cast<real>(struct_cell_net(st, i));
  };
  for (int i = 1; i <= n; ++i) {
    net_solved[i] = net_of(i);
    const real c = g.areap[i] * ct.rgdt;
    const real pb = s.grav * g.zb[i];
    const real floor = keep_floor(pb, f.p1[i], ratio);
    const real older = ct.three ? ct.w_older * (f.p1[i] - f.p2[i]) : 0.0f;
    cap[i] = std::max(c * (ct.w_new * (f.p1[i] - floor) + older), 0.0f);
  }

  // Cells that give more than they may: their outflows are cut to what they may give plus
  // what still flows in. Cutting them takes water from the cells downstream, which are
  // looked at again; a cell's outflows only ever shrink, so the cuts settle. After as many
  // cuts as there are cells, a cell still over-drawn gives nothing at all, which it cannot
  // overdo whatever its neighbours do, so the pass ends.
  constexpr std::int8_t kQueued = 1, kTouched = 2, kExplicit = 4;
  std::vector<int>& stack = m.hydro.wd.queue;
  CellField<std::int8_t>& mark = m.hydro.wd.mask;
  stack.clear();
  auto over_drawn = [&](int i, double& out, double& in) {
    out = in = 0.0;
    const int nf = g.ncface[i];
    for (int k = 1; k <= nf; ++k) {
      const real F = f.flux(i, k);
      if (F > 0.0f) out += F;
      else in -= F;
    }
    struct_cell_out_in(st, i, out, in);
    // Round-off of the sums is no over-draw.
    return out - in > static_cast<double>(cap[i]) + 1e-6 * (out + in);
  };
  for (int i = 1; i <= n; ++i) {
    double out, in;
    mark[i] = over_drawn(i, out, in) ? kQueued : 0;
    if (mark[i] != 0) stack.push_back(i);
  }
  long budget = n;
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    mark[i] = kTouched;
    double out, in;
    if (!over_drawn(i, out, in)) continue;
    const double theta = --budget > 0 ? std::max((cap[i] + in) / out, 0.0) : 0.0;
    const int nf = g.ncface[i];
    for (int k = 1; k <= nf; ++k) {
      const real F = f.flux(i, k);
      if (F <= 0.0f) continue;
      set_flux(f, g, i, k, static_cast<real>(theta * F));
      const int nb = g.cell2cell(i, k);
      if (nb >= 1 && nb <= n && (mark[nb] & kQueued) == 0) {
        mark[nb] = kQueued | kTouched;
        stack.push_back(nb);
      }
    }
    // The structure discharges the cell gives shrink with its face outflows; the cells
    // across them take less.
    st.share_takers.clear();
    struct_cut_outflow(st, g, i, theta, st.share_takers);
    for (int nb : st.share_takers)
      if ((mark[nb] & kQueued) == 0) {
        mark[nb] = kQueued | kTouched;
        stack.push_back(nb);
      }
  }

  // Cells whose levels stay the solve's (moved only by the cuts): polygon cells, whose flux
  // update adds a lagged non-orthogonal part that the levels never follow (fed back, it
  // turns round-off into currents). The cells beside gates, weirs and culverts take their
  // levels from their balance with the structure discharges of the step, the ones the flow
  // records hold.
  for (int i = 1; i <= g.ncells_poly; ++i) mark[i] |= kExplicit;

  // Levels. A cut moves the level of the cells on either side of the face by the water it
  // kept back, so no water is made or lost between cells. Every other cell takes the level
  // of its volume balance with the final fluxes: the fluxes are stored on both sides of
  // every face, so the water the unfinished solves left over is neither made nor lost. A
  // cell that gave all it may stands at its floor; round-off may not take it below its bed.
  const real gravinv = s.gravinv, hmin = s.hmin;
  bool moved = false;
  for (int i = 1; i <= n; ++i) {
    const std::int8_t mk = mark[i];
    mark[i] = 0;
    const bool touched = (mk & kTouched) != 0;
    const bool balance = (mk & kExplicit) == 0;
    if (!touched && !balance) continue;
    // m^3/s of outflow per unit of p at the new level.
    const double c = static_cast<double>(g.areap[i]) * ct.rgdt * ct.w_new;
    double p = f.p[i] + (static_cast<double>(net_solved[i]) - net_of(i)) / c;
    if (balance) {
      double net = struct_cell_net(st, i);
      for (int k = 1; k <= g.ncface[i]; ++k) net += f.flux(i, k);
      const double older = ct.three ? static_cast<double>(ct.w_older) * (static_cast<double>(f.p1[i]) - f.p2[i]) : 0.0;
      p = f.p1[i] + older / ct.w_new - net / c;
    }
    const real pnew = std::max(static_cast<real>(p), s.grav * g.zb[i]);
    moved = moved || pnew != f.p[i];
    f.p[i] = pnew;
    f.h[i] = std::max(hmin, f.p[i] * gravinv - g.zb[i]);
  }
  return moved;
}

}  // namespace qel
