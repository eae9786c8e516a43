// Wave-grid operations after a wave run: the smoothing kernel, the wave mass-flux and
// energy-flux corrections, and the wave-to-flow wrappers of the output writers.
#include "waves/wavegrid.h"

#include <algorithm>
#include <cmath>

#include "core/diag.h"
#include "core/ftext.h"
#include "spatial/gridinterp.h"
#include "records/steering.h"
#include "wavemodel/propagation/dispersion.h"
#include "records/waves.h"

namespace qel {

namespace {

constexpr real kTwoPi = 6.2831855f;
constexpr real kNull = -999.0f;

/// Wave number of a wave cell from the dispersion relation with the cell's current.
real cell_wavenumber(const SteerRecord& st, int i, int j) {
  // The dispersion routine fills all four by reference. Only k is returned; c, cg and sigma are
  // dropped.
  real c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
  // The direction comes from the ratio of the two components, so their common length has no effect
  // on the angle.
  const real theta = std::atan2(st.wg_wunity(i, j), st.wg_wunitx(i, j));
  wave_dispersion_current(theta, st.wg_depth(i, j), st.wg_ucur(i, j), st.wg_vcur(i, j),
                          kTwoPi / st.wg_wper(i, j), c, cg, sigma, k);
  return k;
}

/// The mask of ones over the wave grid of the transfers; sized once.
const Array2<int>& ones_of(SteerRecord& st, const Array2<real>& v) {
  // The mask is refilled only when the extents differ from those of v, so fields of one size share
  // it between calls.
  if (st.wg_ones.size1() != v.size1() || st.wg_ones.size2() != v.size2()) st.wg_ones.assign(v.size1(), v.size2(), 1);
  return st.wg_ones;
}

}  // namespace

void wave_grid_smooth(Array2<real>& f, Array2<real>& scratch, const Array2<real>& depth, real hdry,
                      WaveSmoothing mode) {
  const int ni = f.size1(), nj = f.size2();
  for (int i = 1; i <= ni; ++i) {
    // Clamping makes a cell on the edge its own neighbour, which keeps every read inside 1..ni.
    const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
    for (int j = 1; j <= nj; ++j) {
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      const real fc = f(i, j);
      if (mode == WaveSmoothing::wet_cells) {
        // Written as a negation so that a NaN depth also counts as dry.
        if (!(depth(i, j) > hdry)) {
          // The copy-back at the end covers every cell, so a skipped cell must still put its own
          // value in scratch.
          scratch(i, j) = fc;
          continue;
        }
        // A neighbour on land would pull the value towards a field it does not belong to.
        auto nb = [&](int a, int b) { return depth(a, b) > hdry ? f(a, b) : fc; };
        // The weights sum to 1, so a uniform field stays unchanged. With a centre of 3, three wet
        // neighbours of 6 and one dry neighbour, the result is 1 + (18 + 3) / 6 = 4.5.
        scratch(i, j) = fc / 3.0f + (nb(ip, j) + nb(im, j) + nb(i, jp) + nb(i, jm)) / 6.0f;
      } else {
        scratch(i, j) = (2.0f * fc + f(ip, j) + f(im, j) + f(i, jp) + f(i, jm)) / 6.0f;
      }
    }
  }
  // Copying only after the full sweep keeps the result independent of the loop order, since no
  // cell reads an already smoothed neighbour.
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) f(i, j) = scratch(i, j);
}

void wave_grid_smooth2(Array2<real>& f, int passes, WaveSmoothing mode, Array2<real>& scratch,
                       const Array2<real>& depth, real hdry) {
  // Each pass starts from the result of the one before; scratch carries nothing from pass to pass.
  for (int p = 1; p <= passes; ++p) wave_grid_smooth(f, scratch, depth, hdry, mode);
}

void wave_flux_wavegrid(SteerRecord& st, real rhow, real grav) {
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  // The work arrays are borrowed from the record. wave_diss_flux_wavegrid overwrites wg_work1 too,
  // so nothing may rely on their contents after the call.
  Array2<real>& mxx = st.wg_work1;
  Array2<real>& myy = st.wg_work2;
  Array2<real>& mxy = st.wg_work3;
  // Every flux first: the differences below read the neighbours' unchanged values.
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const real d = st.wg_depth(i, j), H = st.wg_whgt(i, j);
      // Leaves out cells where the divisions by depth would blow up or the waves are negligible.
      // Their zeros still enter the differences of neighbouring cells.
      if (d < 0.01f || H < 1e-4f) {
        mxx(i, j) = myy(i, j) = mxy(i, j) = 0.0f;
        continue;
      }
      const real k = cell_wavenumber(st, i, j);
      const real L = kTwoPi / k;
      const real C = L / st.wg_wper(i, j);
      const real E = 0.0625f * rhow * grav * H * H;
      // The density in E cancels, leaving g H² / (16 C d) along the wave direction. With H = 1, d
      // = 2, C = 4 and g = 9.81 that is about 0.077 m/s.
      const real us = E * st.wg_wunitx(i, j) / (rhow * C * d);
      const real vs = E * st.wg_wunity(i, j) / (rhow * C * d);
      mxx(i, j) = d * us * us;
      myy(i, j) = d * vs * vs;
      mxy(i, j) = d * us * vs;
    }
  // The outermost ring keeps its forcing because the central differences need a neighbour on both
  // sides.
  for (int i = 2; i <= ni - 1; ++i)
    for (int j = 2; j <= nj - 1; ++j) {
      // The correction is subtracted in place, so a second call on the same wave result would
      // remove it twice. wg_dxc and wg_dyc must have been built beforehand.
      st.wg_wavestrx(i, j) = st.wg_wavestrx(i, j) - (mxx(i + 1, j) - mxx(i - 1, j)) / st.wg_dxc[i] -
                             (mxy(i, j + 1) - mxy(i, j - 1)) / st.wg_dyc[j];
      st.wg_wavestry(i, j) = st.wg_wavestry(i, j) - (myy(i, j + 1) - myy(i, j - 1)) / st.wg_dyc[j] -
                             (mxy(i + 1, j) - mxy(i - 1, j)) / st.wg_dxc[i];
    }
}

void wave_diss_flux_wavegrid(SteerRecord& st, real rhow, real grav) {
  const int ni = st.wg.wave_ni, nj = st.wg.wave_nj;
  Array2<real>& F = st.wg_work1;
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      const real d = st.wg_depth(i, j);
      if (d < 0.01f) {
        F(i, j) = 0.0f;
        continue;
      }
      const real k = cell_wavenumber(st, i, j);
      const real L = kTwoPi / k;
      const real kh = d * (kTwoPi / L);
      // Ratio of group to phase velocity: it tends to 1 in shallow water and 0.5 in deep water,
      // and is about 0.78 at kh = 1.
      const real n = 0.5f + kh / std::sinh(2.0f * kh);
      const real C = L / st.wg_wper(i, j);
      const real H = st.wg_whgt(i, j);
      F(i, j) = C * 0.0625f * n * rhow * grav * H * H;
    }
  for (int i = 1; i <= ni; ++i) {
    // Edge cells are included here, with a one-sided difference where a neighbour is lacking.
    const int ip = std::min(i + 1, ni), im = std::max(i - 1, 1);
    for (int j = 1; j <= nj; ++j) {
      const int jp = std::min(j + 1, nj), jm = std::max(j - 1, 1);
      const real G = (F(ip, j) - F(im, j)) / st.wg_dxc[i] + (F(i, jp) - F(i, jm)) / st.wg_dyc[j];
      // A breaking index of 0 clears the dissipation. With a stored value of 2, G = -5 and an
      // index of 0.4 the result is 0.4 * 5 = 2. The index is applied to the stored field, so a
      // repeated call would scale it again.
      st.wg_wavediss(i, j) = st.wg_wbrkind(i, j) * std::max(st.wg_wavediss(i, j), std::fabs(G));
    }
  }
}

void steer_wave2flow_scalar(SteerRecord& st, const WaveRecord& w, const Array2<real>& v, CellField<real>& out) {
  interp_apply_wave2flow_scalar(v, ones_of(st, v), w.w2f_index, w.w2f_weight, out, kNull, Extrapolation::scale);
}

void steer_wave2flow_vector(SteerRecord& st, const WaveRecord& w, const Array2<real>& vx, const Array2<real>& vy,
                            CellField<real>& outx, CellField<real>& outy) {
  // The mask takes its size from vx alone, so vy must have the same extents.
  interp_apply_wave2flow_vector(vx, vy, ones_of(st, vx), w.w2f_index, w.w2f_weight, outx, outy, kNull,
                                Extrapolation::scale);
}

void steer_check_nan(DiagRecord& d, int n1, int n2, Array2<real>& f, const std::string& label, int& status) {
  for (int i = 1; i <= n1; ++i)
    for (int j = 1; j <= n2; ++j) {
      // Only NaN is caught; infinite values pass unchanged.
      if (!std::isnan(f(i, j))) continue;
      // The message is built before the value is replaced, so it shows what was found.
      diag_print_message(d, {label + " " + ftext::list_field(i) + ftext::list_field(j) + ftext::list_field(f(i, j))});
      f(i, j) = 0.0f;
      // status is left alone when no NaN turns up, so the caller must set it first and can pass
      // one variable through checks of several fields.
      status = -1;
    }
}

}  // namespace qel
