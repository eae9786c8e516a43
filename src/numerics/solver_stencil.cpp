// Solvers that work on the face stencil itself: Gauss-Seidel and SOR sweeps (any grid),
// and SIP, ICCG and ICCGSTAB on the four-face Cartesian stencil; the vector kernels.
#include <cmath>

#include "numerics/solver_kernels.h"

namespace qel {

// ---- vector kernels -----------------------------------------------------------------------

real vec_dot(int n, const real* x, const real* y) {
  real s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[i] * y[i];
  return s;
}

real vec_sumsq(int n, const real* x) {
  real s = 0.0f;
  for (int i = 0; i < n; ++i) s += x[i] * x[i];
  return s;
}

void vec_axpy(int n, real a, const real* x, real* y) {
  if (a == 0.0f) return;
  for (int i = 0; i < n; ++i) y[i] += a * x[i];
}

void vec_add_inplace(int n, real* x, const real* y) {
  for (int i = 0; i < n; ++i) x[i] += y[i];
}

void vec_scale(int n, real a, real* x) {
  if (a == 0.0f) {
    for (int i = 0; i < n; ++i) x[i] = 0.0f;
    return;
  }
  for (int i = 0; i < n; ++i) x[i] *= a;
}

// ---- relaxation sweeps ----------------------------------------------------------------

namespace {

// One sweep over the active cells, forward (1..n) or backward (n..1); the SOR form
// blends the Gauss-Seidel value with the old one.
template <bool Sor>
void sweep(const GridRecord& g, real omega, const FaceField<real>& acoef,
           const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi,
           int first, int last, int step) {
  for (int i = first; i != last + step; i += step) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    const int nf = g.ncface[i];
    real sum = 0.0f;
    for (int k = 0; k < nf; ++k) sum += a[k] * phi[nb[k]];
    if constexpr (Sor)
      phi[i] = phi[i] * (1.0f - omega) + (sum + su[i]) * omega / ap[i];
    else
      phi[i] = (sum + su[i]) / ap[i];
  }
}

template <bool Sor>
int forward_sweeps(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
                   const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  if (n_lim < 1 || n < 1) return 0;
  for (int it = 1; it <= n_lim; ++it) sweep<Sor>(g, omega, acoef, ap, su, phi, 1, n, 1);
  return n_lim;
}

// A limit counts half-sweeps; an odd limit loses its last half-sweep.
template <bool Sor>
int symmetric_sweeps(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
                     const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  const int npairs = n_lim / 2;
  if (npairs < 1 || n < 1) return 0;
  for (int it = 1; it <= npairs; ++it) {
    sweep<Sor>(g, omega, acoef, ap, su, phi, 1, n, 1);
    sweep<Sor>(g, omega, acoef, ap, su, phi, n, 1, -1);
  }
  return npairs;
}

}  // namespace

int solve_gs(const GridRecord& g, int n_lim, const FaceField<real>& acoef,
             const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  return forward_sweeps<false>(g, n_lim, 1.0f, acoef, ap, su, phi);
}

int solve_sor(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  return forward_sweeps<true>(g, n_lim, omega, acoef, ap, su, phi);
}

int solve_sgs(const GridRecord& g, int n_lim, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  return symmetric_sweeps<false>(g, n_lim, 1.0f, acoef, ap, su, phi);
}

int solve_ssor(const GridRecord& g, int n_lim, real omega, const FaceField<real>& acoef,
               const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  return symmetric_sweeps<true>(g, n_lim, omega, acoef, ap, su, phi);
}

// ---- four-face solvers ------------------------------------------------------------------
// Faces: 1 N, 2 E, 3 S, 4 W. Work vectors have ncells_total entries whose ghost entries
// stay zero, so a ghost neighbour contributes nothing to factors and corrections.

namespace {

constexpr int kN = 0, kE = 1, kS = 2, kW = 3;  // row offsets of faces 1..4

// r_i = su_i + sum_k a_k phi(nb_k) - ap_i phi_i over faces 1..4.
inline real residual4(const FaceField<real>& acoef, const FaceField<int>& c2c,
                      const CellField<real>& ap, const CellField<real>& su,
                      const CellField<real>& phi, int i) {
  const real* a = acoef.row(i);
  const int* nb = c2c.row(i);
  return su[i] + a[kN] * phi[nb[kN]] + a[kE] * phi[nb[kE]] + a[kS] * phi[nb[kS]] +
         a[kW] * phi[nb[kW]] - ap[i] * phi[i];
}

// (A x)_i = ap_i x_i - sum_k a_k x(nb_k) over faces 1..4 (ghost entries of x zero).
inline real product4(const FaceField<real>& acoef, const FaceField<int>& c2c,
                     const CellField<real>& ap, const CellField<real>& x, int i) {
  const real* a = acoef.row(i);
  const int* nb = c2c.row(i);
  return ap[i] * x[i] - (a[kN] * x[nb[kN]] + a[kE] * x[nb[kE]] + a[kS] * x[nb[kS]] +
                         a[kW] * x[nb[kW]]);
}

// Incomplete-factorisation diagonal: D_i = 1 / (ap_i - aW aE_W D_W - aS aN_S D_S), the
// pivot floored at 0.001 (ICCG) or not floored and D shifted by 1e-20 (ICCGSTAB).
// aE_W and aN_S are the coefficients of the west and south neighbours back towards the
// cell: on a symmetric system they equal aW and aS (the incomplete-Cholesky form aW^2,
// aS^2), and on an upwind system they keep the pivots positive where aW^2 would not.
template <bool Floor>
void ic_diagonal(const GridRecord& g, const FaceField<real>& acoef, const CellField<real>& ap,
                 CellField<real>& dinv) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    const int w = nb[kW], so = nb[kS];
    // Ghost neighbours carry D = 0; their coefficient rows are never read.
    const real back_w = w <= n ? acoef(w, kE + 1) : 0.0f;
    const real back_s = so <= n ? acoef(so, kN + 1) : 0.0f;
    const real d = ap[i] - a[kW] * back_w * dinv[w] - a[kS] * back_s * dinv[so];
    if constexpr (Floor)
      dinv[i] = 1.0f / std::fmax(d, 0.001f);
    else
      dinv[i] = 1.0f / d + 1e-20f;
  }
}

// z = M^-1 r with the incomplete-Cholesky diagonal: forward, unscale, backward. `shift`
// is added to D in the unscaling (0 for ICCG, 1e-20 for ICCGSTAB).
void ic_apply(const GridRecord& g, const FaceField<real>& acoef, const CellField<real>& dinv,
              real shift, const CellField<real>& r, CellField<real>& z) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    z[i] = (r[i] + a[kW] * z[nb[kW]] + a[kS] * z[nb[kS]]) * dinv[i];
  }
  for (int i = 1; i <= n; ++i) z[i] = z[i] / (dinv[i] + shift);
  for (int i = n; i >= 1; --i) {
    const real* a = acoef.row(i);
    const int* nb = g.cell2cell.row(i);
    z[i] = (z[i] + a[kE] * z[nb[kE]] + a[kN] * z[nb[kN]]) * dinv[i];
  }
}

}  // namespace

int solve_sip(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
              const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  if (n < 1) return 0;
  constexpr real alf = 0.92f;
  CellField<real>& bw = s.work[0];
  CellField<real>& bs = s.work[1];
  CellField<real>& bn = s.work[2];
  CellField<real>& be = s.work[3];
  CellField<real>& bp = s.work[4];
  CellField<real>& dd = s.work[5];
  CellField<real>& r = s.work[6];
  const FaceField<int>& c2c = g.cell2cell;

  for (int i = 1; i <= n; ++i) {
    const real* a = acoef.row(i);
    const int* nb = c2c.row(i);
    const int w = nb[kW], so = nb[kS];
    bw[i] = -a[kW] / (1.0f + alf * bn[w]);
    bs[i] = -a[kS] / (1.0f + alf * be[so]);
    const real p1 = alf * bw[i] * bn[w];
    const real p2 = alf * bs[i] * be[so];
    bp[i] = 1.0f / (ap[i] + p1 + p2 - bw[i] * be[w] - bs[i] * bn[so]);
    bn[i] = -(a[kN] + p1) * bp[i];
    be[i] = -(a[kE] + p2) * bp[i];
  }
  if (n_lim < 1) return 0;

  const real rn = 1.0f / static_cast<real>(n);
  real rms1 = 0.0f;
  for (int it = 1;; ++it) {
    real sum = 0.0f;
    for (int i = 1; i <= n; ++i) {
      r[i] = residual4(acoef, c2c, ap, su, phi, i);
      sum += r[i] * r[i];
    }
    const real rms = std::sqrt(sum * rn);
    if (it == 1) rms1 = rms;
    for (int i = 1; i <= n; ++i) {
      const int* nb = c2c.row(i);
      dd[i] = (r[i] - bs[i] * dd[nb[kS]] - bw[i] * dd[nb[kW]]) * bp[i];
    }
    for (int i = n; i >= 1; --i) {
      const int* nb = c2c.row(i);
      dd[i] = dd[i] - bn[i] * dd[nb[kN]] - be[i] * dd[nb[kE]];
    }
    for (int i = 1; i <= n; ++i) phi[i] += dd[i];
    // The ratio is that of the residual before this correction.
    const real ratio = rms / std::fmax(rms1, 1e-6f);
    if (it > n_lim / 2 && ratio < 0.001f) return it;
    // A residual that is not a number has diverged too: report it, do not iterate on.
    if (!(ratio <= 10.0f)) {
      s.solve_status = SolveStatus::failed;
      return it;
    }
    if (it >= n_lim) return it;
  }
}

int solve_iccg(SolverRecord& s, const GridRecord& g, int n_lim, const FaceField<real>& acoef,
               const CellField<real>& ap, const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  if (n < 1) return 0;
  CellField<real>& dinv = s.work[0];
  CellField<real>& r = s.work[1];
  CellField<real>& z = s.work[2];
  CellField<real>& p = s.work[3];
  CellField<real>& q = s.work[4];
  const FaceField<int>& c2c = g.cell2cell;

  real r0 = 0.0f;
  for (int i = 1; i <= n; ++i) {
    r[i] = residual4(acoef, c2c, ap, su, phi, i);
    r0 += std::fabs(r[i]);
  }
  ic_diagonal<true>(g, acoef, ap, dinv);
  if (n_lim < 1) return 0;

  real rho_old = 1e20f;
  for (int i = 1; i <= n; ++i) p[i] = 0.0f;
  for (int it = 1;; ++it) {
    ic_apply(g, acoef, dinv, 0.0f, r, z);
    const real rho = vec_dot(n, r.data(), z.data());
    const real beta = rho / std::fmax(rho_old, 1e-10f);
    for (int i = 1; i <= n; ++i) p[i] = beta * p[i] + z[i];
    real pq = 0.0f;
    for (int i = 1; i <= n; ++i) {
      q[i] = product4(acoef, c2c, ap, p, i);
      pq += p[i] * q[i];
    }
    const real alpha = rho / std::fmax(pq, 1e-10f);
    real rl1 = 0.0f;
    for (int i = 1; i <= n; ++i) {
      phi[i] += alpha * p[i];
      r[i] -= alpha * q[i];
      rl1 += std::fabs(r[i]);
    }
    const real ratio = rl1 / std::fmax(r0, 1e-10f);
    if (it > n_lim / 2 && ratio < 0.001f) return it;
    if (!(ratio <= 10.0f)) {  // not a number counts as diverged, as in SIP
      s.solve_status = SolveStatus::failed;
      return it;
    }
    if (it >= n_lim) return it;
    rho_old = rho;
  }
}

int solve_iccgstab(SolverRecord& s, const GridRecord& g, int n_lim,
                   const FaceField<real>& acoef, const CellField<real>& ap,
                   const CellField<real>& su, CellField<real>& phi) {
  const int n = g.ncells;
  if (n < 1) return 0;
  CellField<real>& dinv = s.work[0];
  CellField<real>& r = s.work[1];
  CellField<real>& r0hat = s.work[2];
  CellField<real>& p = s.work[3];
  CellField<real>& v = s.work[4];
  CellField<real>& y = s.work[5];
  CellField<real>& t = s.work[6];
  const FaceField<int>& c2c = g.cell2cell;

  real rsum = 0.0f;
  for (int i = 1; i <= n; ++i) {
    r[i] = residual4(acoef, c2c, ap, su, phi, i);
    rsum += std::fabs(r[i]);
  }
  const real r0 = std::fmax(rsum, 1e-10f);
  ic_diagonal<false>(g, acoef, ap, dinv);
  for (int i = 1; i <= n; ++i) {
    r0hat[i] = r[i];
    p[i] = 0.0f;
    v[i] = 0.0f;
  }
  if (n_lim < 1) return 0;

  real rho_old = 1.0f, alpha = 1.0f, omega = 1.0f;
  for (int it = 1;; ++it) {
    const real rho = vec_dot(n, r.data(), r0hat.data());
    const real beta = alpha * rho / (rho_old * omega + 1e-20f);
    for (int i = 1; i <= n; ++i) p[i] = (p[i] - omega * v[i]) * beta + r[i];
    ic_apply(g, acoef, dinv, 1e-20f, p, y);
    real vr = 0.0f;
    for (int i = 1; i <= n; ++i) {
      v[i] = product4(acoef, c2c, ap, y, i);
      vr += v[i] * r0hat[i];
    }
    alpha = rho / (vr + 1e-20f);
    for (int i = 1; i <= n; ++i) {
      phi[i] += alpha * y[i];
      r[i] -= alpha * v[i];  // r now holds s
    }
    ic_apply(g, acoef, dinv, 1e-20f, r, y);
    real ts = 0.0f, tt = 0.0f;
    for (int i = 1; i <= n; ++i) {
      t[i] = product4(acoef, c2c, ap, y, i);
      ts += t[i] * r[i];
      tt += t[i] * t[i];
    }
    omega = ts / (tt + 1e-20f);
    real rl1 = 0.0f;
    for (int i = 1; i <= n; ++i) {
      phi[i] += omega * y[i];
      r[i] -= omega * t[i];
      rl1 += std::fabs(r[i]);
    }
    if (rl1 / r0 < 0.001f) return it;
    if (it >= n_lim) return it;
    rho_old = rho;
  }
}

}  // namespace qel
