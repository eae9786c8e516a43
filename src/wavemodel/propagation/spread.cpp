// Directional spreading beside structure tips: a wet cell next to a cell that lies behind
// a dry one gets its action raised in the bins away from its peak, so that energy turns
// into the lee of the structure before the row system is solved.
#include <algorithm>
#include <cmath>

#include "wavemodel/internal.h"
#include "wavemodel/propagation/propagate.h"

namespace qel::wm {

namespace {

// Largest action of cell j (at least 0) and the first bin holding it (the first bin of
// the window when nothing is positive).
void peak_of(const WaveModelRecord& w, int j, real& emax, int& pk) {
  emax = 0.0f;
  pk = w.wm_dir_first;
  for (int m = w.wm_dir_first; m <= w.wm_dir_last; ++m)
    if (w.row_act(j, m) > emax) {
      emax = w.row_act(j, m);
      pk = m;
    }
}

inline real ramp_sum(int n) {
  return static_cast<real>(n) * static_cast<real>(n + 1) * static_cast<real>(2 * n + 1);
}

}  // namespace

void wave_spread_at_tips(const WaveContext& m, int i, int j1, int j2) {
  WaveModelRecord& w = m.wavemodel;
  if (w.wm_backward_pass || w.opt.akap == 0.0f || i < 2) return;
  const int jd1 = w.wm_dir_first, jd2 = w.wm_dir_last, nj = w.wm_nj_loc;
  const real c0 = w.wm_fast == WaveFastMode::grouped ? 0.5f * static_cast<real>(jd2) : 0.5f * static_cast<real>(w.wm_nd);
  auto raise = [&](int j, int mm, real v) { w.row_act(j, mm) = std::max(w.row_act(j, mm), v); };
  for (int j = std::max(j1, 2); j <= std::min(j2, nj - 1); ++j) {
    if (w.wm_celltype(i, j) != WaveCellType::open) continue;
    real emax = 0.0f;
    int pk = jd1;
    if (cell_behind_land(w.wm_celltype(i, j - 1))) {
      peak_of(w, j, emax, pk);
      if (pk != jd1) {
        // The ramp counts the peak's bin number, not its place in the window.
        const int wd = pk - 1;
        const real q = ramp_sum(wd);
        for (int mm = jd1; mm <= pk - 1; ++mm) raise(j, mm, 150.0f * emax * static_cast<real>(pk - mm) / q);
        const int n = jd2 - pk + 1;
        const real q2 = ramp_sum(n), f = std::fabs(static_cast<real>(pk) - c0) + 1.0f;
        for (int mm = pk; mm <= jd2; ++mm) raise(j, mm, 100.0f * emax * static_cast<real>(mm - pk + 1) / q2 / f);
      }
    }
    if (cell_behind_land(w.wm_celltype(i, j + 1))) {
      peak_of(w, j, emax, pk);
      if (pk != jd2) {
        const int n = jd2 - pk;
        const real q = ramp_sum(n);
        for (int mm = pk + 1; mm <= jd2; ++mm) raise(j, mm, 150.0f * emax * static_cast<real>(mm - pk) / q);
        const int n2 = pk - jd1 + 1;
        const real q2 = ramp_sum(n2), f = std::fabs(static_cast<real>(pk) - c0) + 1.0f;
        for (int mm = jd1; mm <= pk; ++mm) raise(j, mm, 100.0f * emax * static_cast<real>(pk - mm + 1) / q2 / f);
      }
    }
  }
}

}  // namespace qel::wm
