// Boundary values of every string at the time being computed: discharges, water levels
// and velocities from constants, curves, per-cell series and constituent sums, blended
// with the start values by the ramp.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "boundary/solver_terms.h"
#include "core/numutil.h"
#include "records/model.h"
#include "spatial/lagrange.h"
#include "tides/nesting.h"

namespace qel {

namespace {

using Weights = std::array<real, 4>;  // interpolation orders up to 3

// One fit of a series' times at t: order used, weights, start index kept by the caller.
struct Fit {
  Weights w{};
  int m = 0;
  int s = 0;
};

// The first n entries of times are the series' abscissae.
Fit fit(DiagRecord& d, const std::string& name, const Array1<real>& times, int n, real t, int order, int& start) {
  Fit f;
  n = std::min(n, times.size());
  f.m = plagr_fit(d, name, std::span<const real>(times.data(), static_cast<std::size_t>(n)), t, f.w,
                  order, start);
  f.s = start;
  return f;
}

real value(const Fit& f, const real* y, int n) {
  return plagr_eval(std::span<const real>(y, static_cast<std::size_t>(n)), f.w, f.m, f.s);
}

real blend(real b, real init, real forced) { return (1.0f - b) * init + b * forced; }

}  // namespace

real bnd_tide_forced(const BndTideStr& s, int j, real t_hrs, real t_year) {
  const bool tidal = s.tidal_corr && s.nodal_f.size() >= s.ncons && s.eq_arg.size() >= s.ncons;
  const real T = tidal ? t_year : t_hrs;
  const bool lagged = j <= s.lag.size1() && s.ncons <= s.lag.size2();
  real e = s.wse_offset;
  for (int k = 1; k <= s.ncons; ++k) {
    const real lag = lagged ? s.lag(j, k) : 0.0f;
    if (tidal)
      e += s.nodal_f[k] * s.amp[k] * std::cos(s.speed[k] * T + s.eq_arg[k] - s.phase[k] + lag);
    else
      e += s.amp[k] * std::cos(s.speed[k] * T - s.phase[k] + lag);
  }
  return e + (j <= s.wse_add.size() ? s.wse_add[j] : 0.0f);
}

real bnd_tdb_forced(const BndTdbWseStr& s, int j, real t_year) {
  real e = s.wse_offset;
  for (int k = 1; k <= s.ncons; ++k)
    e += s.nodal_f[k] * s.amp(j, k) * std::cos(s.speed[k] * t_year + s.eq_arg[k] - s.phase(j, k));
  return e;
}

// Parent windows first, then the nested strings that read them.
void bnd_update_nested(Model& m) {
  BndRecord& b = m.bnd;
  for (int r = 1; r <= b.nbnd_parent; ++r) {
    BndParentSim& p = b.bnd_parent_sim[r];
    if (p.lev_times.size() < 1) continue;
    nest_read_wse(m.diag, m.hydro, p);
    if (p.vel_on && p.vlev_times.size() >= 1) nest_read_vel(m.diag, m.hydro, p);
  }
  for (int r = 1; r <= b.nbnd_nest_wse; ++r) {
    BndNestWseStr& s = b.bnd_nest_wse_str[r];
    nest_wse_forcing(m.diag, m.hydro, b.bnd_parent_sim[s.parent], s);
  }
  for (int r = 1; r <= b.nbnd_nest_wsevel; ++r) {
    BndNestWseVelStr& s = b.bnd_nest_wsevel_str[r];
    const BndParentSim& p = b.bnd_parent_sim[s.parent];
    nest_wse_forcing(m.diag, m.hydro, p, s);
    nest_vel_forcing(m.diag, m.hydro, p, s);
  }
}

void bnd_update(Model& m) {
  BndRecord& bnd = m.bnd;
  DiagRecord& d = m.diag;
  const HydroTime& ht = m.hydro.time;
  const real t = ht.time_hrs;
  const real b = ht.ramp_factor;
  const real t_year = ht.time_hrs + ht.start_year_hrs;  // hours since 1 January of the start year
  const CellField<real>& h = m.hydro.flow.h;

  // 1. Discharges.
  for (int r = 1; r <= bnd.nbnd_flux; ++r) {
    BndFluxStr& s = bnd.bnd_flux_str[r];
    real q = 0.0f;
    if (s.flux_input == BndFluxInput::constant) {
      q = s.flux_value;
    } else if (s.flux_input == BndFluxInput::curve && s.npts > 0) {
      q = value(fit(d, s.data_file, s.times, s.npts, t, s.interp_order, s.tindex), s.values.data(), s.npts);
    } else if (s.flux_input == BndFluxInput::rating && s.nrating > 0 && s.ncells > 0) {
      real sum = 0.0f;
      for (int j = 1; j <= s.ncells; ++j) sum += h[s.cells[j]];
      int start = 0;  // the mean depth may go up or down: search afresh
      q = value(fit(d, s.data_file, s.rating_stage, s.nrating, sum / static_cast<real>(s.ncells), 1, start),
                s.rating_flux.data(), s.nrating);
    }
    s.flux = q * b;
  }

  // 2. Tidal constituents (with nodal factors and equilibrium arguments) or harmonics.
  for (int r = 1; r <= bnd.nbnd_tide; ++r) {
    BndTideStr& s = bnd.bnd_tide_str[r];
    for (int j = 1; j <= s.ncells; ++j) s.wse_bc[j] = blend(b, s.wse_init[j], bnd_tide_forced(s, j, t, t_year));
  }

  // 3. One level for the string, constant or from its curve.
  for (int r = 1; r <= bnd.nbnd_wse; ++r) {
    BndWseStr& s = bnd.bnd_wse_str[r];
    real v = s.wse_value;
    if (s.npts > 0) v = value(fit(d, s.data_file, s.times, s.npts, t, s.interp_order, s.tindex), s.values.data(), s.npts);
    v += s.wse_offset;
    for (int j = 1; j <= s.ncells; ++j) s.wse_bc[j] = blend(b, s.wse_init[j], v + s.wse_add[j]);
  }

  // 4. One level series per cell; one fit serves every cell.
  for (int r = 1; r <= bnd.nbnd_mwse; ++r) {
    BndMultiWseStr& s = bnd.bnd_mwse_str[r];
    if (s.ntimes < 1) continue;
    const Fit f = fit(d, s.data_file, s.times, s.ntimes, t, s.interp_order, s.tindex);
    for (int j = 1; j <= s.ncells; ++j)
      s.wse_bc[j] = blend(b, s.wse_init[j], value(f, s.wse.row(j), s.ntimes) + s.wse_offset);
  }

  // 5. Level and velocity series per cell, each with its own times and start. Both take
  // the string's series order (vel_order, always 2): the block's TIME_INTERP_ORDER, kept in
  // wse_order, does not apply to these strings.
  for (int r = 1; r <= bnd.nbnd_mwsevel; ++r) {
    BndMultiWseVelStr& s = bnd.bnd_mwsevel_str[r];
    if (s.ntimes >= 1) {
      const Fit f = fit(d, s.wse_file, s.times, s.ntimes, t, s.vel_order, s.tindex);
      for (int j = 1; j <= s.ncells; ++j)
        s.wse_bc[j] = blend(b, s.wse_init[j], value(f, s.wse.row(j), s.ntimes) + s.wse_offset);
    }
    if (s.nvtimes >= 1) {
      const Fit f = fit(d, s.vel_file, s.vtimes, s.nvtimes, t, s.vel_order, s.vtindex);
      for (int j = 1; j <= s.ncells; ++j) {
        s.u_bc[j] = blend(b, s.u_init[j], value(f, s.u.row(j), s.nvtimes));
        s.v_bc[j] = blend(b, s.v_init[j], value(f, s.v.row(j), s.nvtimes));
      }
    }
  }

  // 6 to 8. Parent simulations and nested strings: the nesting fills wse_bc (u_bc, v_bc)
  // with the parent's values; a missing parent level (-99 or less) keeps the cell's
  // current level rather than imposing the parent's null value. That level is already in
  // the run's own datum and already ramped: it takes neither the offset nor the blend again,
  // which would raise it by the offset at every step of a lasting gap.
  bnd_update_nested(m);
  const FlowState& fl = m.hydro.flow;
  const real gravinv = m.hydro.set.gravinv;
  auto nested_level = [&](BndNestWseStr& s) {
    for (int j = 1; j <= s.ncells; ++j) {
      const real w = s.wse_bc[j];
      s.wse_bc[j] = w <= -99.0f ? fl.p[s.cells[j]] * gravinv : blend(b, s.wse_init[j], w + s.wse_offset);
    }
  };
  for (int r = 1; r <= bnd.nbnd_nest_wse; ++r) nested_level(bnd.bnd_nest_wse_str[r]);
  for (int r = 1; r <= bnd.nbnd_nest_wsevel; ++r) {
    BndNestWseVelStr& s = bnd.bnd_nest_wsevel_str[r];
    nested_level(s);
    for (int j = 1; j <= s.ncells; ++j) {
      s.u_bc[j] = blend(b, s.u_init[j], s.u_bc[j]);
      s.v_bc[j] = blend(b, s.v_init[j], s.v_bc[j]);
    }
  }

  // 9 and 10. Tidal databases: constituents per cell, no lag (the phases are per cell).
  auto tdb_level = [&](const BndTdbWseStr& s, int j) { return bnd_tdb_forced(s, j, t_year); };
  for (int r = 1; r <= bnd.nbnd_tdb_wse; ++r) {
    BndTdbWseStr& s = bnd.bnd_tdb_wse_str[r];
    for (int j = 1; j <= s.ncells; ++j) s.wse_bc[j] = blend(b, s.wse_init[j], tdb_level(s, j));
  }
  for (int r = 1; r <= bnd.nbnd_tdb_wsevel; ++r) {
    BndTdbWseVelStr& s = bnd.bnd_tdb_wsevel_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      real e = 0.0f, n = 0.0f;
      for (int k = 1; k <= s.ncons; ++k) {
        const real arg = s.speed[k] * t_year + s.eq_arg[k];
        e += s.nodal_f[k] * s.u_amp(j, k) * std::cos(arg - s.u_phase(j, k));
        n += s.nodal_f[k] * s.v_amp(j, k) * std::cos(arg - s.v_phase(j, k));
      }
      s.wse_bc[j] = tdb_level(s, j);
      s.u_bc[j] = e;
      s.v_bc[j] = n;
    }
    // East and north components onto the grid's axes.
    rotate_vectors(s.ncells, m.grid.grid_angle, s.u_bc.data(), s.v_bc.data());
    for (int j = 1; j <= s.ncells; ++j) {
      s.wse_bc[j] = blend(b, s.wse_init[j], s.wse_bc[j]);
      s.u_bc[j] = blend(b, s.u_init[j], s.u_bc[j]);
      s.v_bc[j] = blend(b, s.v_init[j], s.v_bc[j]);
    }
  }
}

}  // namespace qel
