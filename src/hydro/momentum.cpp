// Momentum equation assembly: temporal terms once per step; neighbour
// coefficients, sources and the implicit friction once per outer iteration. The face
// function is a template parameter of the cell loop, chosen by one switch outside it.
#include "hydro/momentum.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "hydro/friction.h"
#include "met/forcing.h"
#include "numerics/choices.h"
#include "core/diag.h"
#include "records/model.h"

namespace qel {

void hydro_temporal_coef(Model& m) {
  const GridRecord& g = m.grid;
  const HydroTime& t = m.hydro.time;
  FlowState& f = m.hydro.flow;
  const int n = g.ncells;
  const real rdt = 1.0f / t.dt;
  // The continuity terms are formed where the face-flux step reads them (ContinuityTime).

  if (t.time_levels == TimeLevels::two) {
    for (int i = 1; i <= n; ++i) {
      const real A = g.areap[i];
      const real mm = A * f.h1[i] * rdt;
      f.time_coef_mom[i] = -mm;
      f.time_src_u[i] = mm * f.u1[i];
      f.time_src_v[i] = mm * f.v1[i];
    }
  } else {
    const real w_old = t.tcoef_old, w_older = t.tcoef_older;
    for (int i = 1; i <= n; ++i) {
      const real A = g.areap[i];
      const real W1 = w_old * A * f.h1[i] * rdt;
      const real W0 = w_older * A * f.h2[i] * rdt;
      f.time_coef_mom[i] = W0 - W1;
      f.time_src_u[i] = W1 * f.u1[i] - W0 * f.u2[i];
      f.time_src_v[i] = W1 * f.v1[i] - W0 * f.v2[i];
    }
  }

  // 3. Wave forcing (radiation-stress gradient per unit area).
  if (waves_present(m)) {
    const WaveRecord& w = m.waves;
    for (int i = 1; i <= n; ++i) {
      const real A = g.areap[i];
      f.time_src_u[i] += w.wavestrx[i] * A;
      f.time_src_v[i] += w.wavestry[i] * A;
    }
  }

  // 4. Wind stress of the Eulerian frame: the curve's stress, else the per-cell stress of a
  // met file or of the stations.
  const MetRecord& met = m.met;
  const MetSettings& ms = met.set;
  if (ms.wind_ref_frame == WindRefFrame::eulerian) {
    if (ms.wind_curve_on) {
      const real tx = ms.wind_stress_const[0], ty = ms.wind_stress_const[1];
      for (int i = 1; i <= n; ++i) {
        f.time_src_u[i] += tx * g.areap[i];
        f.time_src_v[i] += ty * g.areap[i];
      }
    } else if (met_cell_wind_on(m)) {
      for (int i = 1; i <= n; ++i) {
        f.time_src_u[i] += met.tauwindx[i] * g.areap[i];
        f.time_src_v[i] += met.tauwindy[i] * g.areap[i];
      }
    }
  }
}

namespace {

// Implicit bed-friction term of cell i of area A (m^2), ((factor cfrict) uelwc) A, m^3/s.
// Without bed-slope friction the factor is 1 and is left out: 1 x cfrict is cfrict, bit for bit.
template <bool Slope>
inline real bed_friction(const FricRecord& fr, int i, real A) {
  const real cf = Slope ? fr.bedslope_fric_factor[i] * fr.cfrict[i] : fr.cfrict[i];
  return cf * fr.uelwc[i] * A;
}

// Calls body(std::bool_constant<Slope>) with Slope true when the run holds the bed-slope factor.
template <class Body>
void with_slope_factor(const GridRecord& g, const FricRecord& fr, Body body) {
  if (fr.bedslope_fric_factor.size() >= g.ncells_total) body(std::true_type{});
  else body(std::false_type{});
}

// Steps 1-4 for every active cell with the face function Coef and the face geometry Geo.
template <bool Slope, class Coef, class Geo>
void momentum_cells(const GridRecord& g, Geo geo, FlowState& f, const FricRecord& fr, Coef coef) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const real A = g.areap[i];
    const real hA = f.h[i] * A;
    f.su[i] = (f.fcor[i] * f.v[i] - f.dpx[i]) * hA + f.time_src_u[i];
    f.sv[i] = (-f.fcor[i] * f.u[i] - f.dpy[i]) * hA + f.time_src_v[i];
    f.sp[i] = f.time_coef_mom[i] - bed_friction<Slope>(fr, i, A);

    if constexpr (std::is_same_v<Coef, AdvectNone>) continue;  // zeroed as one block below
    const int nf = g.ncface[i];
    const real* visk = f.visk.row(i);
    const real* hk = f.hk.row(i);
    const real* flux = f.flux.row(i);
    real* acoef = f.acoef.row(i);
    for (int k = 0; k < nf; ++k)
      acoef[k] = coef(visk[k] * hk[k] * (geo.ds(i, k + 1) / geo.dn(i, k + 1)), flux[k]);
  }
  // Without advection every coefficient is 0. Filled per cell, gcc turns the face loop into
  // a string store of a few bytes, whose start-up costs more than the rest of the cell; the
  // rows of the active cells are one block, and the places past a cell's faces hold 0 anyway.
  if constexpr (std::is_same_v<Coef, AdvectNone>)
    if (n > 0) std::fill(f.acoef.row(1), f.acoef.row(1) + static_cast<std::size_t>(n) * f.acoef.size2(), 0.0f);
}

}  // namespace

void hydro_momentum_coef(Model& m, AdvectFace face) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  FricRecord& fr = m.fric;
  const int n = g.ncells;
  if (f.acoef.size1() < n || f.time_coef_mom.size() < n)
    diag_print_error(m.diag, {"Momentum assembly called without the implicit-scheme arrays",
                              "  Solution scheme: " + std::to_string(static_cast<int>(m.hydro.set.solution_scheme)),
                              "  hydro_init and fric_init must run first"});

  // Steps 1-4, per cell.
  with_slope_factor(g, fr, [&](auto slope) {
    with_advect_face(face, [&](auto coef) {
      with_face_geometry(g, [&](auto geo) { momentum_cells<decltype(slope)::value>(g, geo, f, fr, coef); });
    });
  });

  // 5. Wind of the Lagrangian frame: the drag acts on the wind relative to the Eulerian
  // current, wind_drag_cell x (W - u + us).
  const MetRecord& met = m.met;
  const MetSettings& ms = met.set;
  if (ms.wind_ref_frame == WindRefFrame::lagrangian && (ms.wind_curve_on || met_cell_wind_on(m))) {
    const bool curve = ms.wind_curve_on;
    for (int i = 1; i <= n; ++i) {
      const real K = met.wind_drag_cell[i];
      const real wx = curve ? ms.wind_vel_const[0] : met.wind_vel_x[i];
      const real wy = curve ? ms.wind_vel_const[1] : met.wind_vel_y[i];
      f.su[i] += (wx + f.us_at(i)) * K;
      f.sv[i] += (wy + f.vs_at(i)) * K;
      f.sp[i] -= K;
    }
  }

  // 6. Wave mass flux: with step 3 the friction acts on u - us and v - vs. The friction
  // term is held for the boundary strings' wave forcing alone (fric_init).
  const bool wave_flux = waves_present(m) && m.hydro.set.wave_flux_on;
  const bool keep_bft = fr.bed_fric_term.size() >= g.ncells_total;
  if (wave_flux || keep_bft) {
    with_slope_factor(g, fr, [&](auto slope) {
      for (int i = 1; i <= n; ++i) {
        const real bft = bed_friction<decltype(slope)::value>(fr, i, g.areap[i]);
        if (keep_bft) fr.bed_fric_term[i] = bft;
        if (wave_flux) {
          f.su[i] += f.us[i] * bft;
          f.sv[i] += f.vs[i] * bft;
        }
      }
    });
  }

  // 7. Atmospheric pressure gradient (a pressure curve alone has none).
  if (ms.pres_field_on) {
    const real rrhow = 1.0f / m.hydro.set.rhow;
    for (int i = 1; i <= n; ++i) {
      const real hA = f.h[i] * g.areap[i] * rrhow;
      f.su[i] -= met.pressatm_gradx[i] * hA;
      f.sv[i] -= met.pressatm_grady[i] * hA;
    }
  }
}

void hydro_momentum_coef(Model& m) {
  hydro_momentum_coef(m, advection_row(m.hydro.set.advection_scheme).face);
}

}  // namespace qel
