// Checks and balances of the hydrodynamic step.
#include "hydro/checks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "numerics/dump_cell.h"
#include "core/ftext.h"
#include "records/model.h"
#include "structures/structures.h"

namespace qel {

namespace {

// Cell velocities of the active cells clipped to their face-normal velocities (on a grid
// without polygons), surface levels, speeds, and the dry cells cleared.
template <class Geo>
void flux_bc_cells(Model& m, Geo geo) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const int n = g.ncells;
  const bool clip = g.ncells_poly < 1;
  const bool have_uv = f.uv.size() >= n;
  const bool have_us = f.us.size() >= n;
  for (int i = 1; i <= n; ++i) {
    if (f.h[i] > s.hmin && f.iwet[i] == 1) {
      if (clip) {
        // The cell velocity may not leave the range of its face-normal velocities.
        real xmin = 1e6f, xmax = -1e6f, ymin = 1e6f, ymax = -1e6f;
        const real* flux = f.flux.row(i);
        const real* hk = f.hk.row(i);
        for_cell_faces<Geo>(g.ncface[i], [&](int k) __attribute__((always_inline)) {
          const real q = flux[k - 1] / (hk[k - 1] * geo.ds(i, k));
          const real qx = q * geo.fnx(i, k), qy = q * geo.fny(i, k);
          xmin = std::min(xmin, qx);
          xmax = std::max(xmax, qx);
          ymin = std::min(ymin, qy);
          ymax = std::max(ymax, qy);
        });
        f.u[i] = std::min(std::max(f.u[i], xmin), xmax);
        f.v[i] = std::min(std::max(f.v[i], ymin), ymax);
      }
      f.eta[i] = f.p[i] * s.gravinv;
      if (clip && have_uv) {
        const real us = have_us ? f.us[i] : 0.0f, vs = have_us ? f.vs[i] : 0.0f;
        f.uv[i] = std::sqrt((f.u[i] - us) * (f.u[i] - us) + (f.v[i] - vs) * (f.v[i] - vs));
      }
    } else {
      // A cell is wet with a level or dry without one: one that drained to hmin in the
      // step is finished as dry, its wet flag too (the next step's update would find it so).
      f.iwet[i] = 0;
      f.h[i] = std::max(s.hmin, f.h[i]);
      f.u[i] = 0.0f;
      f.v[i] = 0.0f;
      if (have_us) {
        f.us[i] = 0.0f;
        f.vs[i] = 0.0f;
      }
      if (have_uv) f.uv[i] = 0.0f;
      f.eta[i] = -999.0f;
    }
  }
}

}  // namespace

void hydro_flux_bc_check(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const int n = g.ncells;
  with_active_face_geometry(g, [&](auto geo) { flux_bc_cells(m, geo); });
  if (f.visk_transport.size1() >= n && f.visk.size1() >= n) {
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface[i]; ++k) f.visk_transport(i, k) = f.visk(i, k);
  }
  // Flux strings carry a specified discharge only once their boundary kind is read; the
  // comparison (flux_bc_mismatch, flux_bc_warning) runs over them then.
  // Beside a method-1 gate or weir the face carries the structure's whole discharge: the
  // neighbour's velocity normal to it is taken from that discharge.
  struct_gate_face_velocity(m.structs, m.grid, m.hydro);
}

bool flux_bc_mismatch(real q_spec, real q_calc) {
  if (q_spec == 0.0f) return q_calc != 0.0f;
  return std::fabs((q_calc - q_spec) / q_spec) > 0.001f;
}

void flux_bc_warning(Model& m, int string_id, real q_spec, real q_calc) {
  diag_print_warning(m.diag, {"Problem distributing flow at flux boundary ",
                              "  Flux Boundary:   " + ftext::list_field(string_id),
                              "  Specified Flux:  " + ftext::list_field(q_spec) + " m^3/s",
                              "  Calculated Flux: " + ftext::list_field(q_calc) + " m^3/s"});
}

void hydro_water_balance(Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const HydroTime& t = m.hydro.time;
  const HydroSettings& hs = m.hydro.set;
  std::array<dreal, 6>& cum = m.hydro.iter.wb_cum;
  const int n = g.ncells;
  const bool three = t.time_levels == TimeLevels::three && f.p2.size() >= n;

  // The storage is the water above the bed, max(p / grav - zb, 0), of the three levels: the
  // depth h is floored at hmin wherever a cell is dry or nearly so, and would count water
  // that is not there. Sums in double: the storage change of a closed basin is a small
  // difference of large volumes, which single precision would bury in round-off.
  const dreal ginv = 1.0 / static_cast<dreal>(hs.grav);
  const dreal wn = three ? static_cast<dreal>(t.tcoef_new) : 1.0;
  const dreal wo = three ? static_cast<dreal>(t.tcoef_old) : 1.0;
  const dreal wr = three ? static_cast<dreal>(t.tcoef_older) : 0.0;
  dreal S = 0.0, Qc = 0.0, Qs = 0.0, V = 0.0;
  for (int i = 1; i <= n; ++i) {
    const dreal zb = g.zb[i];
    auto water = [&](real p) { return std::max(static_cast<dreal>(p) * ginv - zb, 0.0); };
    const dreal d = water(f.p[i]);
    const dreal dh = wn * d - wo * water(f.p1[i]) + (three ? wr * water(f.p2[i]) : 0.0);
    const dreal A = g.areap[i];
    S += dh * A;
    V += d * A;
    dreal sf = 0.0;
    for (int k = 1; k <= g.ncface[i]; ++k) sf += f.flux(i, k);
    Qc += sf;
  }
  Qc *= t.dt;
  for (int s = 1; s <= m.bnd.bnd_cellstr.size(); ++s) {
    const BndCellString& str = m.bnd.bnd_cellstr[s];
    for (int j = 1; j <= str.ncells; ++j) Qs += f.flux(str.cells[j], str.faces[j]);
  }
  Qs *= t.dt;
  // Precipitation and evaporation as the step applied them (0 without the forcing, and
  // then their running sums stay as they are).
  const dreal P = m.hydro.iter.wb_rain_evap[0], E = m.hydro.iter.wb_rain_evap[1];

  cum[0] += S;
  cum[1] += Qs;
  cum[2] += Qc;
  cum[3] += P;
  cum[4] += E;
  cum[5] = std::max(cum[5], std::fabs(cum[0]));

  const dreal B = S + Qc - P - E;
  const dreal Bs = cum[0] + cum[1] - cum[3] - cum[4];
  const dreal Bc = cum[0] + cum[2] - cum[3] - cum[4];
  // Percent of the water in the domain at least: the exchanged volumes alone vanish in a
  // closed basin, where they would turn round-off into errors of 100 %.
  const dreal pc = 100.0 * (S + Qs - P - E) / std::max({std::fabs(S) + std::fabs(Qs) + P - E, V, 1e-10});
  const dreal pcum = 100.0 * Bs / std::max({cum[5], V, 1e-10});

  auto e = [](dreal v) { return ftext::ES(v, 10, 3); };
  auto row = [&](const char* label, dreal a, dreal b, dreal c, dreal d, dreal bal) {
    return std::string(label) + " " + e(a) + "  " + e(b) + "  " + e(c) + "    " + e(d) + "  " + e(bal);
  };
  diag_print_message(
      m.diag, {" ", "              Storage, Net Efflux, Evaporation, Precipitation, Balance    ",
               row(" Current   ", S, Qc, E, P, B), row(" Cumulative", cum[0], cum[1], cum[4], cum[3], Bs),
               row(" Cumulative", cum[0], cum[2], cum[4], cum[3], Bc),
               " Current Water Percent Mass Error:  " + e(pc),
               " Cumulative Water Percent Mass Error:  " + e(pcum)});
}

void hydro_water_balance_start(Model& m) {
  FlowState& f = m.hydro.flow;
  const real hmin = m.hydro.set.hmin;
  const int n = std::min(f.h_start.size(), f.h.size());
  for (int i = 1; i <= n; ++i) f.h_start[i] = std::max(f.h[i], hmin);
}

void hydro_continuity_residual(const Model& m, Array1<real>& res) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const HydroTime& t = m.hydro.time;
  const int n = g.ncells;
  const bool three = t.time_levels == TimeLevels::three && f.h2.size() >= n;
  // Precipitation less evaporation of the step, m of water.
  const MetSettings& ms = m.met.set;
  const real rain = ms.rain_evap_on ? (ms.rain_rate - ms.evap_rate) * t.ramp_factor * t.dt / 3600.0f : 0.0f;
  for (int i = 1; i <= n; ++i) {
    const real dh = three ? t.tcoef_new * f.h[i] - t.tcoef_old * f.h1[i] + t.tcoef_older * f.h2[i]
                          : f.h[i] - f.h1[i];
    real sf = static_cast<real>(struct_cell_net(m.structs, i));
    for (int k = 1; k <= g.ncface[i]; ++k) sf += f.flux(i, k);
    res[i] = (dh - rain) * g.areap[i] + t.dt * sf;
  }
}

}  // namespace qel
