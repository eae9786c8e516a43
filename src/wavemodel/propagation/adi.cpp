// ADI row solver: the five-slot row system of a segment laid out on its (cell, bin) grid
// and solved by alternating Thomas sweeps, along the bins of each cell and then along the
// cells of each bin, until the largest relative change falls below the tolerance.
#include <algorithm>
#include <cmath>

#include "records/wave_coefficients.h"
#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel::wm {

namespace {

void size_work(WaveAdiWork& a, int nc, int nd) {
  if (nc <= a.nc && nd <= a.nd) return;
  a.nc = std::max(a.nc, nc);
  a.nd = std::max(a.nd, nd);
  const std::size_t cells = static_cast<std::size_t>(a.nc) * a.nd;
  const std::size_t framed = static_cast<std::size_t>(a.nc + 2) * (a.nd + 2);
  for (std::vector<real>* v : {&a.d, &a.wc, &a.ec, &a.sc, &a.nc_, &a.r}) v->assign(cells, 0.0f);
  a.x.assign(framed, 0.0f);
  a.xp.assign(framed, 0.0f);
  const std::size_t line = static_cast<std::size_t>(std::max(a.nc, a.nd)) + 2;
  a.p.assign(line, 0.0f);
  a.q.assign(line, 0.0f);
  for (std::vector<int>* v : {&a.first_c, &a.first_l, &a.last_c, &a.last_l}) v->assign(a.nd, -1);
}

// 1 / (1e-10 + den), where a pivot of exactly -1e-10 still leaves a finite factor.
inline real pivot(real den) {
  real t = 1e-10f + den;
  if (t == 0.0f) t = 1e-10f;
  return 1.0f / t;
}

}  // namespace

int wave_adi_solve(const WaveContext& m, int i, int j1, int j2, int n) {
  WaveModelRecord& w = m.wavemodel;
  WaveAdiWork& a = w.adi;
  const WaveRowSystem& s = w.sys;
  const int jd1 = w.wm_dir_first;
  const int nd = w.wm_dir_last - jd1 + 1;
  const int ncell = j2 - j1 + 1;
  if (nd <= 0 || ncell <= 0) return 0;
  const real tol = w.wm_dx0 <= kFineGrid ? kFineTolerance : kCoarseTolerance;
  const int itmax = w.wm_dx0 <= kFineGrid ? 5000 : 500;
  size_work(a, ncell, nd);
  const int stride = nd + 2;  // the iterate's row length with its border
  auto at = [nd](int c, int l) { return static_cast<std::size_t>(c) * nd + l; };
  auto xi = [stride](int c, int l) { return static_cast<std::size_t>(c + 1) * stride + l + 1; };
  std::fill(a.x.begin(), a.x.begin() + static_cast<std::ptrdiff_t>((ncell + 2) * stride), 0.0f);

  // Unpacking onto the segment's grid.
  bool any = false;
  for (int c = 0; c < ncell; ++c)
    for (int l = 0; l < nd; ++l) {
      const int k = c * nd + l + 1;
      const auto& co = s.coef[k];
      const std::size_t p = at(c, l);
      a.d[p] = co[0];
      a.wc[p] = -co[1];
      a.ec[p] = -co[2];
      a.sc[p] = -co[3];
      a.nc_[p] = -co[4];
      a.r[p] = s.rhs[k];
      const real x0 = co[0] > kSweptDiagonal ? s.rhs[k] / co[0] : 0.0f;
      a.x[xi(c, l)] = x0;
      if (x0 > kNothingToSolve) any = true;
    }
  // Neighbours of the end cells named by their outer slots (a reflected bin, or none).
  auto decode = [&](int q, int& cc, int& ll) {
    if (q > 0 && q <= n) {
      ll = (q - 1) % nd;
      cc = (q - 1) / nd;
    } else {
      cc = ll = -1;
    }
  };
  for (int l = 0; l < nd; ++l) {
    decode(s.col[l + 1][1], a.first_c[l], a.first_l[l]);
    decode(s.col[(ncell - 1) * nd + l + 1][2], a.last_c[l], a.last_l[l]);
  }
  auto first_value = [&](int l) { return a.first_c[l] < 0 ? 0.0f : a.x[xi(a.first_c[l], a.first_l[l])]; };
  auto last_value = [&](int l) { return a.last_c[l] < 0 ? 0.0f : a.x[xi(a.last_c[l], a.last_l[l])]; };

  if (any) {
    int it = 0;
    real res = 0.0f;
    bool converged = false;
    while (it < itmax) {
      ++it;
      std::copy(a.x.begin(), a.x.begin() + static_cast<std::ptrdiff_t>((ncell + 2) * stride), a.xp.begin());
      // Along the bins of each cell, the neighbouring cells taken as known.
      for (int c = 0; c < ncell; ++c) {
        real pp = 0.0f, qq = 0.0f;
        for (int l = 0; l < nd; ++l) {
          const std::size_t p = at(c, l);
          const real west = c == 0 ? first_value(l) : a.x[xi(c - 1, l)];
          const real east = c == ncell - 1 ? last_value(l) : a.x[xi(c + 1, l)];
          const real g = pivot(a.d[p] - a.sc[p] * pp);
          pp = a.nc_[p] * g;
          qq = (a.r[p] + a.wc[p] * west + a.ec[p] * east + a.sc[p] * qq) * g;
          a.p[l] = pp;
          a.q[l] = qq;
        }
        real next = 0.0f;
        for (int l = nd - 1; l >= 0; --l) {
          next = a.q[l] + a.p[l] * next;
          a.x[xi(c, l)] = next;
        }
      }
      // Along the cells of each bin, the neighbouring bins taken as known.
      res = 0.0f;
      for (int l = 0; l < nd; ++l) {
        real pp = 0.0f, qq = first_value(l);
        for (int c = 0; c < ncell; ++c) {
          const std::size_t p = at(c, l);
          const real g = pivot(a.d[p] - a.wc[p] * pp);
          pp = a.ec[p] * g;
          qq = (a.r[p] + a.sc[p] * a.x[xi(c, l - 1)] + a.nc_[p] * a.x[xi(c, l + 1)] + a.wc[p] * qq) * g;
          a.p[c] = pp;
          a.q[c] = qq;
        }
        real next = last_value(l);
        for (int c = ncell - 1; c >= 0; --c) {
          real x = a.q[c] + a.p[c] * next;
          if (std::fabs(x) > kActionCap) x = 0.0f;
          a.x[xi(c, l)] = x;
          const real old = a.xp[xi(c, l)];
          // Relative to the old value; an old value of 0 makes any new one a large
          // change, so the iteration goes on until such values settle exactly.
          res = std::max(res, std::fabs((x - old) / (old + 1e-20f)));
          next = x;
        }
      }
      ++w.solver_sweeps;
      if (res < tol) {
        converged = true;
        break;
      }
    }
    if (!converged) {
      say(m, free_record({"ADI TYPE 2", i, it, res}));
      return 2;
    }
  }
  for (int l = 0; l < nd; ++l)
    for (int c = 0; c < ncell; ++c) {
      real& x = a.x[xi(c, l)];
      if (x > kActionCap) x = 0.0f;
      w.row_act(j1 + c, jd1 + l) = x;
    }
  return 0;
}

}  // namespace qel::wm
