// Tide level of the water-level boundaries: one representative level for the whole model,
// the mean of what every water-level string prescribes at its middle cell.
#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "records/boundary.h"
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

}  // namespace

real steer_tide_level(DiagRecord& d, const BndRecord& b, real ramp, real time) {
  const real t = time / 3600.0f;
  const real r = ramp;
  double sum = 0.0;
  int count = 0;
  auto add = [&](real level, const Array1<real>& start, int mid) {
    sum += r * level + (1.0f - r) * at(start, mid);
    ++count;
  };

  for (int s = 1; s <= b.nbnd_tide; ++s) {
    const BndTideStr& x = b.bnd_tide_str[s];
    real level = x.wse_offset;
    for (int c = 1; c <= x.ncons; ++c) level += x.amp[c] * std::cos(x.speed[c] * t + x.phase[c]);
    add(level, x.wse_init, middle_cell(x.ncells));
  }
  for (int s = 1; s <= b.nbnd_wse; ++s) {
    const BndWseStr& x = b.bnd_wse_str[s];
    real level = x.wse_value;
    if (x.npts >= 1)
      level = series_at(d, "water level series", first(x.times, x.npts), first(x.values, x.npts), x.interp_order, t);
    add(level + x.wse_offset, x.wse_init, middle_cell(x.ncells));
  }
  auto cell_series = [&](const auto& x, int order) {
    const int mid = middle_cell(x.ncells);
    real level = 0.0f;
    if (x.ntimes >= 1 && mid <= x.wse.size1() && x.ntimes <= x.wse.size2())
      level = series_at(d, "water level series", first(x.times, x.ntimes),
                        std::span<const real>(x.wse.row(mid), static_cast<std::size_t>(x.ntimes)), order, t);
    add(level, x.wse_init, mid);
  };
  for (int s = 1; s <= b.nbnd_mwse; ++s) cell_series(b.bnd_mwse_str[s], b.bnd_mwse_str[s].interp_order);
  for (int s = 1; s <= b.nbnd_mwsevel; ++s) cell_series(b.bnd_mwsevel_str[s], b.bnd_mwsevel_str[s].wse_order);
  auto nested = [&](const BndNestWseStr& x) {
    const int mid = middle_cell(x.ncells);
    add(at(x.wse_bc, mid), x.wse_init, mid);
  };
  for (int s = 1; s <= b.nbnd_nest_wse; ++s) nested(b.bnd_nest_wse_str[s]);
  for (int s = 1; s <= b.nbnd_nest_wsevel; ++s) nested(b.bnd_nest_wsevel_str[s]);
  auto database = [&](const BndTdbWseStr& x) {
    const int mid = middle_cell(x.ncells);
    real level = x.wse_offset;
    if (mid <= x.amp.size1() && mid <= x.phase.size1())
      for (int c = 1; c <= x.ncons && c <= x.amp.size2(); ++c)
        level += x.amp(mid, c) * std::cos(x.speed[c] * t + x.phase(mid, c));
    add(level, x.wse_init, mid);
  };
  for (int s = 1; s <= b.nbnd_tdb_wse; ++s) database(b.bnd_tdb_wse_str[s]);
  for (int s = 1; s <= b.nbnd_tdb_wsevel; ++s) database(b.bnd_tdb_wsevel_str[s]);

  return static_cast<real>(sum / std::max(count, 1));
}

}  // namespace qel
