// Gradient evaluation: stencil sums, the lagged CBGGCR correction and the limiter.
#include "numerics/gradient.h"

#include <algorithm>
#include <stdexcept>

#include "numerics/limiters.h"

namespace qel {

namespace {

// Stencil sum of one direction at cell i. The weights of a stencil sum to zero, so the
// sum is taken over differences to the cell's own value: a constant field then gives
// exactly 0 whatever the rounding of the weights, and large offsets in the field (levels
// far from zero) lose no digits. Accumulated in double.
inline real stencil_sum(int n, const int* ist, const real* w, const CellField<real>& phi, int i) {
  if (n < 1) return 0.0f;
  const dreal vp = phi[i];
  dreal s = 0.0;
  auto term = [&](int j) { return static_cast<dreal>(w[j]) * (static_cast<dreal>(phi[ist[j]]) - vp); };
  if (n == 2) {  // the two neighbours along one axis of a rectangular cell
    s += term(0);
    s += term(1);
    return static_cast<real>(s);
  }
  for (int j = 0; j < n; ++j) s += term(j);
  return static_cast<real>(s);
}

inline real sum_x(const GradOperator& op, int i, const CellField<real>& phi) {
  return stencil_sum(op.nstx[i], op.istx.row(i), op.wx.row(i), phi, i);
}
inline real sum_y(const GradOperator& op, int i, const CellField<real>& phi) {
  return stencil_sum(op.nsty[i], op.isty.row(i), op.wy.row(i), phi, i);
}

// Work arrays of the lagged gradients, sized once for the grid (no allocation per call
// after the first).
void keep_old(DerRecord& der, int slot, const CellField<real>& grad, int n) {
  CellField<real>& old = der.grad_old[static_cast<std::size_t>(slot)];
  if (old.size() != n) old.assign(n);
  std::copy(grad.data(), grad.data() + std::min(n, grad.size()), old.data());
}

// CBGGCR correction of one field from its lagged gradients (gxo, gyo): joint cells take
// the cross terms of the refinement faces, polygon cells the full 2 x 2 terms.
void add_correction(const GridRecord& g, const GradOperator& op, const CellField<real>& gxo,
                    const CellField<real>& gyo, CellField<real>& gx, CellField<real>& gy) {
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int l = g.id_joint[m];
    const int nx = op.ncrx[l], ny = op.ncry[l];
    dreal cx = 0.0, cy = 0.0;
    for (int k = 1; k <= nx; ++k) cx += static_cast<dreal>(op.wcrxy(l, k)) * gyo[op.icrx(l, k)];
    for (int k = 1; k <= ny; ++k) cy += static_cast<dreal>(op.wcryx(l, k)) * gxo[op.icry(l, k)];
    if (nx >= 1) gx[l] = static_cast<real>(gx[l] + cx);
    if (ny >= 1) gy[l] = static_cast<real>(gy[l] + cy);
  }
  if (g.ncells_poly < 1 || op.wcrxx.empty()) return;
  for (int i = 1; i <= g.ncells_poly; ++i) {
    dreal cx = 0.0, cy = 0.0;
    for (int k = 1; k <= op.ncrx[i]; ++k) {
      const int j = op.icrx(i, k);
      cx += static_cast<dreal>(op.wcrxx(i, k)) * gxo[j] + static_cast<dreal>(op.wcrxy(i, k)) * gyo[j];
    }
    for (int k = 1; k <= op.ncry[i]; ++k) {
      const int j = op.icry(i, k);
      cy += static_cast<dreal>(op.wcryx(i, k)) * gxo[j] + static_cast<dreal>(op.wcryy(i, k)) * gyo[j];
    }
    if (op.ncrx[i] >= 1) gx[i] = static_cast<real>(gx[i] + cx);
    if (op.ncry[i] >= 1) gy[i] = static_cast<real>(gy[i] + cy);
  }
}

}  // namespace

void der_grad_limited(DerRecord& der, const GridRecord& g, const GradOperator& op,
                      SlopeLimiter lim, const CellField<real>& phi, CellField<real>& dphidx,
                      CellField<real>& dphidy) {
  const int n = g.ncells;
  if (op.nstx.size() < n || op.istx.size1() < n)
    throw std::logic_error("gradient asked of an operator that was never built or has been freed");
  const bool correct = op.scheme == DerScheme::cbggcr && !op.ncrx.empty();
  if (correct) {
    keep_old(der, 0, dphidx, g.ncells_total);
    keep_old(der, 1, dphidy, g.ncells_total);
  }
  for (int i = 1; i <= n; ++i) {
    dphidx[i] = sum_x(op, i, phi);
    dphidy[i] = sum_y(op, i, phi);
  }
  if (correct) add_correction(g, op, der.grad_old[0], der.grad_old[1], dphidx, dphidy);
  der_limit_scalar(g, der, phi, lim, dphidx, dphidy);
}

void der_grad_vector(DerRecord& der, const GridRecord& g, const GradOperator& op,
                     SlopeLimiter lim, const CellField<real>& u, const CellField<real>& v,
                     CellField<real>& dudx, CellField<real>& dudy, CellField<real>& dvdx,
                     CellField<real>& dvdy) {
  const int n = g.ncells;
  const bool correct = op.scheme == DerScheme::cbggcr && !op.ncrx.empty();
  if (correct) {
    keep_old(der, 0, dudx, g.ncells_total);
    keep_old(der, 1, dudy, g.ncells_total);
    keep_old(der, 2, dvdx, g.ncells_total);
    keep_old(der, 3, dvdy, g.ncells_total);
  }
  // u and v share one pass over each stencil.
  for (int i = 1; i <= n; ++i) {
    const int nx = op.nstx[i], ny = op.nsty[i];
    const int* ix = op.istx.row(i);
    const int* iy = op.isty.row(i);
    const real* wxr = op.wx.row(i);
    const real* wyr = op.wy.row(i);
    const dreal up = u[i], vp = v[i];
    dreal sux = 0.0, svx = 0.0, suy = 0.0, svy = 0.0;
    for (int j = 0; j < nx; ++j) {
      sux += static_cast<dreal>(wxr[j]) * (u[ix[j]] - up);
      svx += static_cast<dreal>(wxr[j]) * (v[ix[j]] - vp);
    }
    for (int j = 0; j < ny; ++j) {
      suy += static_cast<dreal>(wyr[j]) * (u[iy[j]] - up);
      svy += static_cast<dreal>(wyr[j]) * (v[iy[j]] - vp);
    }
    dudx[i] = static_cast<real>(sux);
    dvdx[i] = static_cast<real>(svx);
    dudy[i] = static_cast<real>(suy);
    dvdy[i] = static_cast<real>(svy);
  }
  if (correct) {
    add_correction(g, op, der.grad_old[0], der.grad_old[1], dudx, dudy);
    add_correction(g, op, der.grad_old[2], der.grad_old[3], dvdx, dvdy);
  }
  // Each field is limited on its own, exactly as the one-field operation would; LCD and
  // LCDV limit the velocities too, with the local procedure.
  der_limit_scalar(g, der, u, lim, dudx, dudy);
  der_limit_scalar(g, der, v, lim, dvdx, dvdy);
}

real der_grad_eval_x(const GradOperator& op, int i, const CellField<real>& phi) {
  return sum_x(op, i, phi);
}

real der_grad_eval_y(const GradOperator& op, int i, const CellField<real>& phi) {
  return sum_y(op, i, phi);
}

void der_grad_eval_xy(const GradOperator& op, int i, const CellField<real>& f,
                      const CellField<real>& g, real& dfdx, real& dgdy) {
  dfdx = sum_x(op, i, f);
  dgdy = sum_y(op, i, g);
}

void der_eval_dxdy(const GridRecord& grid, const GradOperator& op, const CellField<real>& f,
                   const CellField<real>& g, CellField<real>& dfdx, CellField<real>& dgdy) {
  for (int i = 1; i <= grid.ncells; ++i) {
    dfdx[i] = sum_x(op, i, f);
    dgdy[i] = sum_y(op, i, g);
  }
}

}  // namespace qel
