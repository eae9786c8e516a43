// Tide level of the water-level boundaries: one representative level for the whole model,
// the mean of what every water-level string prescribes at its middle cell. The constituent
// sums are the boundary's own, so that the level the steering moves the flow on by is the
// tide the sea boundary imposes (nodal factors, equilibrium arguments, phase signs and the
// start of the year as time base).
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "boundary/solver_terms.h"
#include "core/timeutil.h"
#include "records/boundary.h"
#include "records/hydro.h"
#include "spatial/lagrange.h"
#include "steering/coupling.h"

namespace qel {

namespace {

/// The middle cell n/2 of a string; a string of one cell contributes that cell.
int middle_cell(int ncells) { return std::max(1, ncells / 2); }

real at(const Array1<real>& a, int k) { return k >= 1 && k <= a.size() ? a[k] : 0.0f; }

/// A series at t (h) by Lagrange interpolation of order <= min(2, order, n - 1); the end
/// values hold outside it.
real series_at(DiagRecord& d, const char* name, std::span<const real> times, std::span<const real> values, int order,
               real t) {
  std::array<real, 3> w{};
  int start = 0;
  const int used = plagr_fit(d, name, times, t, w, std::max(order, 0), start);
  return plagr_eval(values, w, used, start);
}

std::span<const real> first(const Array1<real>& a, int n) {
  return {a.data(), static_cast<std::size_t>(std::clamp(n, 0, a.size()))};
}

/// The flow's ramp factor at `time` (s), as the time loop sets it for the boundaries.
real ramp_at(const HydroTime& ht, real time) {
  if (!(ht.ramp_duration > 0.0f)) return 1.0f;
  return ramp_cosine(time / 3600.0f, ht.ramp_duration);
}

}  // namespace

real steer_tide_level(DiagRecord& d, const BndRecord& b, const HydroTime& ht, real time) {
  const real t = time / 3600.0f;
  const real t_year = t + ht.start_year_hrs;
  const real r = ramp_at(ht, time);
  double sum = 0.0;
  int count = 0;
  auto add = [&](real level, const Array1<real>& start, int mid) {
    sum += r * level + (1.0f - r) * at(start, mid);
    ++count;
  };

  for (int s = 1; s <= b.nbnd_tide; ++s) {
    const BndTideStr& x = b.bnd_tide_str[s];
    const int mid = middle_cell(x.ncells);
    add(bnd_tide_forced(x, mid, t, t_year), x.wse_init, mid);
  }
  for (int s = 1; s <= b.nbnd_wse; ++s) {
    const BndWseStr& x = b.bnd_wse_str[s];
    real level = x.wse_value;
    if (x.npts >= 1)
      level = series_at(d, "water level series", first(x.times, x.npts), first(x.values, x.npts), x.interp_order, t);
    const int mid = middle_cell(x.ncells);
    add(level + x.wse_offset + at(x.wse_add, mid), x.wse_init, mid);  // with the cell's gradient step
  }
  auto cell_series = [&](const auto& x, int order) {
    const int mid = middle_cell(x.ncells);
    real level = 0.0f;
    if (x.ntimes >= 1 && mid <= x.wse.size1() && x.ntimes <= x.wse.size2())
      level = series_at(d, "water level series", first(x.times, x.ntimes),
                        std::span<const real>(x.wse.row(mid), static_cast<std::size_t>(x.ntimes)), order, t);
    add(level + x.wse_offset, x.wse_init, mid);  // the string's offset, as on every cell
  };
  // The level and velocity strings fit their series with their own order, as the boundary does.
  for (int s = 1; s <= b.nbnd_mwse; ++s) cell_series(b.bnd_mwse_str[s], b.bnd_mwse_str[s].interp_order);
  for (int s = 1; s <= b.nbnd_mwsevel; ++s) cell_series(b.bnd_mwsevel_str[s], b.bnd_mwsevel_str[s].vel_order);
  auto nested = [&](const BndNestWseStr& x) {
    const int mid = middle_cell(x.ncells);
    add(at(x.wse_bc, mid), x.wse_init, mid);
  };
  for (int s = 1; s <= b.nbnd_nest_wse; ++s) nested(b.bnd_nest_wse_str[s]);
  for (int s = 1; s <= b.nbnd_nest_wsevel; ++s) nested(b.bnd_nest_wsevel_str[s]);
  auto database = [&](const BndTdbWseStr& x) {
    const int mid = middle_cell(x.ncells);
    const bool cells = mid <= x.amp.size1() && mid <= x.phase.size1() && x.ncons <= x.amp.size2() &&
                       x.ncons <= x.phase.size2() && x.ncons <= x.nodal_f.size() && x.ncons <= x.eq_arg.size();
    add(cells ? bnd_tdb_forced(x, mid, t_year) : x.wse_offset, x.wse_init, mid);
  };
  for (int s = 1; s <= b.nbnd_tdb_wse; ++s) database(b.bnd_tdb_wse_str[s]);
  for (int s = 1; s <= b.nbnd_tdb_wsevel; ++s) database(b.bnd_tdb_wsevel_str[s]);

  return static_cast<real>(sum / std::max(count, 1));
}

}  // namespace qel
