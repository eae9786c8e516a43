// Wave-to-flow coefficients and their application: for each flow cell centre one wave
// cell with four bilinear corner weights, or an extrapolation from the wave grid's outer
// ring. The wave cell centres rise along each axis, so every rule is a binary search.
#include <algorithm>
#include <cmath>

#include "core/ftext.h"
#include "spatial/gridinterp.h"
#include "spatial/gridinterp_detail.h"

namespace qel {

using namespace gridinterp_detail;

namespace {

// First k in 1..n with c(k) >= v (n + 1 when none).
int first_not_below(const Array1<real>& c, int n, real v) {
  // The centres must rise, as the search halves the range. The pointer offset counts from 0 and
  // the arrays from 1, hence the + 1: for centres 5, 15, 25 and v = 12 it returns 2, for v = 30 it
  // returns 4.
  const real* b = c.data();
  return static_cast<int>(std::lower_bound(b, b + n, v) - b) + 1;
}

// First i of the rising centres c(1..n) with c(i) <= v <= c(i + 1); 0 when none.
int bracket(const Array1<real>& c, int n, real v) {
  const int k = first_not_below(c, n, v);
  if (k > n) return 0;
  // Nothing lies below the first centre, so only a point exactly on it is bracketed. A point on a
  // later centre goes to the interval below: with centres 5, 15, 25, v = 15 gives 1 and v = 25
  // gives 2.
  if (k == 1) return c[1] <= v ? 1 : 0;
  return k - 1;
}

// First i whose cell [c(i) -+ w(i)/2] holds v: the cells tile the axis, so the candidates
// stand next to the bracketing centre.
int containing(const Array1<real>& c, const Array1<real>& w, int n, real v) {
  const int k = first_not_below(c, n, v);
  // The lowest index wins, so a point on a shared edge goes to the lower cell. When k is n + 1 the
  // window still reaches back to the last cells, which catches a point in the outer half of cell
  // n.
  for (int i = std::max(1, k - 3); i <= std::min(n, k + 3); ++i)
    if (2.0f * std::fabs(v - c[i]) <= w[i]) return i;
  return 0;
}

// Tries four rules per flow cell, and the first that succeeds settles it: coinciding centre,
// bilinear between four centres, containing cell, nearest ring cell. Positive indices mark
// interpolation, negative ones extrapolation; apply_w2f tells them apart by that sign.
void wave_to_flow(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg, real dist,
                  WaveToFlowCoefs& c, bool rect) {
  check_setup(d, wg, dist, "WAVE_TO_FLOW_EXTRAPOLATION_DISTANCE");
  const int ni = wg.wave_ni, nj = wg.wave_nj, nt = g.ncells_total;
  // Zero weights up front let the single-cell rules set w[0] alone.
  c.index.assign(nt, 2, 0);
  c.weight.assign(nt, 4, 0.0f);
  const Frame flow = Frame::of(g.grid_xorigin, g.grid_yorigin, g.grid_angle);
  const Frame wave = Frame::of(wg.wave_x0, wg.wave_y0, wg.wave_angle);
  const Array1<real>& xc = wg.wg_xc;
  const Array1<real>& yc = wg.wg_yc;
  const int every = rect ? 10000 : 2000;

  for (int cell = 1; cell <= nt; ++cell) {
    real gx = g.x[cell], gy = g.y[cell];
    // Rectangular centres are held in the flow grid's own axes and are turned to global ones
    // first; the polygon builder takes them as global already.
    if (rect) {
      gx = flow.to_global_x(g.x[cell], g.y[cell]);
      gy = flow.to_global_y(g.x[cell], g.y[cell]);
    }
    real xl, yl;
    wave.to_local(gx, gy, xl, yl);
    // idx[1] and w[1..3] are reached through these pointers, so the second subscript must be
    // contiguous in memory.
    int* idx = &c.index(cell, 1);
    real* w = &c.weight(cell, 1);

    // Matching centre: the smallest i, then j, within 0.001 m.
    bool done = false;
    // The window is slightly wider than the 0.001 test, so the distance decides and not the
    // search. The break leaves only the j loop; done ends the i loop.
    for (int i = first_not_below(xc, ni, xl - 0.0011f); i <= ni && xc[i] <= xl + 0.0011f && !done; ++i)
      for (int j = first_not_below(yc, nj, yl - 0.0011f); j <= nj && yc[j] <= yl + 0.0011f; ++j)
        if (distance(xl - xc[i], yl - yc[j]) < 0.001f) {
          idx[0] = i, idx[1] = j, w[0] = 1.0f;
          done = true;
          break;
        }
    if (!done) {
      const int i = bracket(xc, ni, xl), j = bracket(yc, nj, yl);
      // On an axis with a single centre bracket can return 1, where centre i + 1 does not exist;
      // the upper limits keep that case out.
      if (i > 0 && i < ni && j > 0 && j < nj) {
        // Fraction of the way to the next centre: between 10 and 20, xl = 12.5 gives 0.25.
        const real tx = std::clamp((xl - xc[i]) / (xc[i + 1] - xc[i]), 0.0f, 1.0f);
        const real ty = std::clamp((yl - yc[j]) / (yc[j + 1] - yc[j]), 0.0f, 1.0f);
        idx[0] = i, idx[1] = j;
        bilinear_weights(tx, ty, w);
        done = true;
      }
    }
    if (!done) {
      // Serves points in the half-cell border, inside a wave cell but beyond the outermost
      // centres.
      const int i = containing(xc, wg.wg_dx, ni, xl), j = containing(yc, wg.wg_dy, nj, yl);
      if (i > 0 && j > 0) {
        idx[0] = i, idx[1] = j, w[0] = 1.0f;
        done = true;
      }
    }
    if (!done) {
      // The outer ring: columns 1 and ni, then rows 1 and nj; strictly nearer replaces.
      real best = 0.0f;
      int bi = 0, bj = 0;
      // bi == 0 means no candidate yet. On a tie the first one visited stays, so the columns take
      // precedence over the rows.
      auto consider = [&](int i, int j) {
        const real dd = distance(xl - xc[i], yl - yc[j]);
        if (bi == 0 || dd < best) best = dd, bi = i, bj = j;
      };
      for (int i : {1, ni})
        for (int j = 1; j <= nj; ++j) consider(i, j);
      for (int i = 1; i <= ni; ++i) {
        consider(i, 1);
        consider(i, nj);
      }
      // Ring cell (1, 7) is stored as (-1, -7).
      idx[0] = -bi, idx[1] = -bj, w[0] = interp_taper(best, dist);
    }
    if (cell % every == 0)
      *d.con.out << "  Percent complete: " << ftext::F(100.0f * cell / nt, 6, 2) << '\n';
  }
  if (rect) *d.con.out << "  Percent complete: " << ftext::F(100.0, 6, 2) << '\n';
}

// Applies one set of coefficients to N fields at once, so the components of a vector share the
// same wet corners and divisor. Cells with a zero index, and extrapolated cells under mode none,
// keep their previous output.
template <int N>
void apply_w2f(const Array2<real>* const (&v)[N], const Array2<int>& mask, const Array2<int>& index,
               const Array2<real>& weight, CellField<real>* const (&out)[N], real null_value, Extrapolation mode) {
  const int ni = mask.size1(), nj = mask.size2();
  for (int cell = 1; cell <= index.size1(); ++cell) {
    const int i = index(cell, 1), j = index(cell, 2);
    if (i >= 1 && j >= 1) {
      // A containing-cell entry may sit in the last row or column; the limit keeps its neighbours
      // inside the array, and their weights are zero.
      const int i2 = std::min(i + 1, ni), j2 = std::min(j + 1, nj);
      const int ci[4] = {i, i2, i2, i}, cj[4] = {j, j, j2, j2};
      real s[N] = {}, sw = 0.0f;
      for (int q = 0; q < 4; ++q) {
        // Masked corners drop out and the rest are rescaled by sw: weights 0.4, 0.3, 0.2, 0.1 with
        // the second corner masked leave 0.7 as divisor. With no usable weight the cell gets
        // null_value.
        if (mask(ci[q], cj[q]) != 1) continue;
        const real w = weight(cell, q + 1);
        for (int f = 0; f < N; ++f) s[f] += w * (*v[f])(ci[q], cj[q]);
        sw += w;
      }
      for (int f = 0; f < N; ++f) (*out[f])[cell] = sw > 1e-6f ? s[f] / sw : null_value;
    } else if (i <= 0 && j <= 0 && mode != Extrapolation::none && i < 0 && j < 0) {
      // Negating the indices recovers the ring cell. A masked one passes 0 with usable false, so
      // its stored value is not read.
      const bool usable = mask(-i, -j) == 1;
      const real w = weight(cell, 1);
      for (int f = 0; f < N; ++f)
        extrapolate((*out[f])[cell], usable ? (*v[f])(-i, -j) : 0.0f, usable, w, null_value, mode);
    }
  }
}

}  // namespace

void interp_coefs_wave_to_flow_rect(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, WaveToFlowCoefs& c) {
  wave_to_flow(d, g, wg, dist, c, true);
}

void interp_coefs_wave_to_flow_poly(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, WaveToFlowCoefs& c) {
  wave_to_flow(d, g, wg, dist, c, false);
}

void interp_apply_wave2flow_scalar(const Array2<real>& v, const Array2<int>& mask,
                                   const WaveToFlowCoefs& c, CellField<real>& out,
                                   real null_value, Extrapolation mode) {
  apply_w2f<1>({&v}, mask, c.index, c.weight, {&out}, null_value, mode);
}

void interp_apply_wave2flow_scalar(const Array2<real>& v, const Array2<int>& mask,
                                   const Array2<int>& index, const Array2<real>& weight,
                                   CellField<real>& out, real null_value, Extrapolation mode) {
  apply_w2f<1>({&v}, mask, index, weight, {&out}, null_value, mode);
}

// Components are interpolated separately and not rotated; they stay in the axes they came in, and
// turning them to the flow grid is left to the caller.
void interp_apply_wave2flow_vector(const Array2<real>& vx, const Array2<real>& vy,
                                   const Array2<int>& mask, const WaveToFlowCoefs& c,
                                   CellField<real>& outx, CellField<real>& outy, real null_value,
                                   Extrapolation mode) {
  apply_w2f<2>({&vx, &vy}, mask, c.index, c.weight, {&outx, &outy}, null_value, mode);
}

void interp_apply_wave2flow_vector(const Array2<real>& vx, const Array2<real>& vy,
                                   const Array2<int>& mask, const Array2<int>& index,
                                   const Array2<real>& weight, CellField<real>& outx,
                                   CellField<real>& outy, real null_value, Extrapolation mode) {
  apply_w2f<2>({&vx, &vy}, mask, index, weight, {&outx, &outy}, null_value, mode);
}

}  // namespace qel
