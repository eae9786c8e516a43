// Gradient-operator weights of the four schemes that have them, and the shared storing step.
#include "numerics/gradient_coef.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/ftext.h"

namespace qel {

namespace {

constexpr dreal kDropWeight = 1e-8;  // weights at or below this are not stored

// A neighbour enters the stencil of a wet operator only when it is wet; 0 (no cell) never.
inline bool usable(const GradOperator& op, const GradInputs& in, int n) {
  return n >= 1 && (!op.wet_only || in.iwet[n] == 1);
}

inline bool skip_dry(const GradOperator& op, const GradInputs& in, int p) {
  return op.wet_only && in.iwet[p] != 1;
}

// Clears positions 0..npos-1 of the work stencil.
void clear_work(DerRecord& der, int npos) {
  std::fill_n(der.wk_cell.begin(), npos, 0);
  std::fill_n(der.wk_x.begin(), npos, 0.0);
  std::fill_n(der.wk_y.begin(), npos, 0.0);
}

std::string list_of(const std::vector<dreal>& w, int npos) {
  std::string s;
  for (int j = 0; j < npos; ++j) s += ftext::list_field(static_cast<real>(w[static_cast<std::size_t>(j)]));
  return s;
}

// The work stencil must hold the cell, its faces and (least squares) its extended stencil.
void check_work_size(DerRecord& der, int p, int npos, DiagRecord& diag) {
  if (npos <= static_cast<int>(der.wk_x.size())) return;
  diag_print_error(diag, {"Gradient stencil of cell " + std::to_string(p) + " has " +
                              std::to_string(npos) + " positions,",
                          "  more than the work space sized at start-up (" +
                              std::to_string(der.wk_x.size()) + ")"});
}

// Ratio |sum| / max|w| over the work weights (0 for a stencil of zeros). A weight that is
// not finite (a degenerate cell or corrupt geometry) gives NaN, which fails every check.
dreal relative_sum(const std::vector<dreal>& w, int npos, dreal& sum) {
  sum = 0.0;
  dreal big = 0.0;
  for (int j = 0; j < npos; ++j) {
    sum += w[static_cast<std::size_t>(j)];
    big = std::max(big, std::fabs(w[static_cast<std::size_t>(j)]));
  }
  if (!std::isfinite(sum)) return std::numeric_limits<dreal>::quiet_NaN();
  return big > 0.0 ? std::fabs(sum) / big : 0.0;
}

// Green-Gauss weights of one cell into the work stencil, positions 0..ncface(p).
int gg_work(DerRecord& der, const GradOperator& op, const GradInputs& in, int p) {
  const GridRecord& g = in.g;
  const int nf = g.ncface[p];
  const int npos = nf + 1;
  check_work_size(der, p, npos, in.diag);
  clear_work(der, npos);
  der.wk_cell[0] = p;
  for (int k = 1; k <= nf; ++k) {
    const int n = g.cell2cell(p, k);
    der.wk_cell[static_cast<std::size_t>(k)] = n;
    const dreal sx = grid_dsx(g, p, k), sy = grid_dsy(g, p, k);
    if (usable(op, in, n)) {
      const dreal w = in.fintp(p, k);
      der.wk_x[0] += sx * (1.0 - w);
      der.wk_y[0] += sy * (1.0 - w);
      der.wk_x[static_cast<std::size_t>(k)] = sx * w;
      der.wk_y[static_cast<std::size_t>(k)] = sy * w;
    } else {
      // A wall: the face takes the cell's own value.
      der.wk_x[0] += sx;
      der.wk_y[0] += sy;
    }
  }
  const dreal a = g.areap[p];
  for (int j = 0; j < npos; ++j) {
    der.wk_x[static_cast<std::size_t>(j)] /= a;
    der.wk_y[static_cast<std::size_t>(j)] /= a;
  }
  return npos;
}

}  // namespace

void grad_coef_compact(DerRecord& der, GradOperator& op, int cell, int npos, bool zero_sum,
                       DiagRecord& diag) {
  int nx = 0, ny = 0;
  for (int j = 0; j < npos; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    const int c = der.wk_cell[uj];
    for (int dir = 0; dir < 2; ++dir) {
      const dreal w = dir == 0 ? der.wk_x[uj] : der.wk_y[uj];
      if (std::fabs(w) <= kDropWeight) continue;
      int& cnt = dir == 0 ? nx : ny;
      if (cnt >= op.nmaxst) {
        // The capacity comes from a count over the stencils, so this is a grid whose
        // geometry changed after start-up; never write past the column.
        diag_print_error(diag, {"Gradient stencil of cell " + std::to_string(cell) +
                                    " exceeds its capacity of " + std::to_string(op.nmaxst) +
                                    " entries"});
      }
      ++cnt;
      if (dir == 0) {
        op.istx(cell, cnt) = c;
        op.wx(cell, cnt) = static_cast<real>(w);
      } else {
        op.isty(cell, cnt) = c;
        op.wy(cell, cnt) = static_cast<real>(w);
      }
    }
  }
  op.nstx[cell] = nx;
  op.nsty[cell] = ny;
  if (!zero_sum) return;
  // Shift each stencil so that its weights sum to zero: a constant has no gradient.
  auto adjust = [&](Array2<real>& w, int n) {
    if (n < 1) return;
    dreal s = 0.0;
    for (int j = 1; j <= n; ++j) s += w(cell, j);
    const dreal shift = s / n;
    for (int j = 1; j <= n; ++j) w(cell, j) = static_cast<real>(w(cell, j) - shift);
  };
  adjust(op.wx, nx);
  adjust(op.wy, ny);
}

void grad_coef_gg(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells) {
  for (const int p : cells) {
    if (skip_dry(op, in, p)) {
      op.nstx[p] = op.nsty[p] = 0;
      continue;
    }
    const int npos = gg_work(der, op, in, p);
    dreal sx = 0.0, sy = 0.0;
    for (int j = 0; j < npos; ++j) {
      sx += der.wk_x[static_cast<std::size_t>(j)];
      sy += der.wk_y[static_cast<std::size_t>(j)];
    }
    // An absolute test (1/m): the faces of a closed cell have normals that sum to zero.
    // Written so that a sum that is not a number fails it too.
    if (!(std::fabs(sx) <= 1e-5 && std::fabs(sy) <= 1e-5)) {
      diag_print_error(in.diag, {"Problem calculating gradient coefficients",
                                 ftext::list_field(p) + ftext::list_field(static_cast<real>(sx)) +
                                     ftext::list_field(static_cast<real>(sy)),
                                 "wcxt: " + list_of(der.wk_x, npos),
                                 "wcyt: " + list_of(der.wk_y, npos)});
    }
    grad_coef_compact(der, op, p, npos, true, in.diag);
  }
}

void grad_coef_cr(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells) {
  const GridRecord& g = in.g;
  if (op.ncrx.empty()) return;  // operator not sized for the correction
  if (g.ncells_joint >= 1) {
    // Refinement faces of telescoping grids. Every east/west face of the cell counts (the
    // correction of the cell's own gradient needs all of its faces, owned or not); a face
    // between cells of (nearly) the same size has no offset and adds nothing.
    for (const int p : cells) {
      if (skip_dry(op, in, p)) {
        op.ncrx[p] = op.ncry[p] = 0;
        continue;
      }
      const int nf = g.ncface[p];
      const int npos = nf + 1;
      check_work_size(der, p, npos, in.diag);
      clear_work(der, npos);
      der.wk_cell[0] = p;
      const dreal a = g.areap[p];
      for (int k = 1; k <= nf; ++k) {
        const int n = g.cell2cell(p, k);
        const int dir = g.idirface(p, k);
        der.wk_cell[static_cast<std::size_t>(k)] = n;
        if (n < 1 || n > g.ncells || !usable(op, in, n)) continue;
        const int kb = g.kback(p, k);
        const dreal w = in.fintp(p, k);
        if (dir == 2 || dir == 4) {
          if (std::fabs(static_cast<dreal>(g.dycell[p]) / g.dycell[n] - 1.0) < 0.1) continue;
          der.wk_x[0] += (1.0 - w) * grid_dsx(g, p, k) * grid_rect_rpy(g, p, k) / a;
          der.wk_x[static_cast<std::size_t>(k)] =
              grid_dsx(g, p, k) * w * grid_rect_rpy(g, n, kb) / a;
        } else if (dir == 1 || dir == 3) {
          if (std::fabs(static_cast<dreal>(g.dxcell[p]) / g.dxcell[n] - 1.0) < 0.1) continue;
          der.wk_y[0] += (1.0 - w) * grid_dsy(g, p, k) * grid_rect_rpx(g, p, k) / a;
          der.wk_y[static_cast<std::size_t>(k)] =
              grid_dsy(g, p, k) * w * grid_rect_rpx(g, n, kb) / a;
        }
      }
      int nx = 0, ny = 0;
      for (int j = 0; j < npos; ++j) {
        const auto uj = static_cast<std::size_t>(j);
        if (std::fabs(der.wk_x[uj]) > kDropWeight && nx < op.nmaxcr) {
          ++nx;
          op.icrx(p, nx) = der.wk_cell[uj];
          op.wcrxy(p, nx) = static_cast<real>(der.wk_x[uj]);
        }
        if (std::fabs(der.wk_y[uj]) > kDropWeight && ny < op.nmaxcr) {
          ++ny;
          op.icry(p, ny) = der.wk_cell[uj];
          op.wcryx(p, ny) = static_cast<real>(der.wk_y[uj]);
        }
      }
      op.ncrx[p] = nx;
      op.ncry[p] = ny;
    }
    return;
  }
  // Polygon cells: entry 1 is the cell, then every usable active neighbour in face order;
  // all four weights kept, no threshold.
  const bool poly = !op.wcrxx.empty();
  for (const int p : cells) {
    if (skip_dry(op, in, p)) {
      op.ncrx[p] = op.ncry[p] = 0;
      continue;
    }
    const dreal a = g.areap[p];
    dreal pxx = 0.0, pxy = 0.0, pyx = 0.0, pyy = 0.0;
    int j = 1;
    op.icrx(p, 1) = op.icry(p, 1) = p;
    for (int k = 1; k <= g.ncface[p]; ++k) {
      const int n = g.cell2cell(p, k);
      if (n < 1 || !usable(op, in, n)) continue;
      const dreal sx = grid_dsx(g, p, k), sy = grid_dsy(g, p, k);
      if (n > g.ncells) {
        // A ghost holds the boundary value and has no gradient of its own: it takes the
        // cell's. Its offset along the face is taken from where its centre lies (the
        // tangential part of the vector from it to the face centre), so that both values
        // are carried onto the normal through the face centre.
        const dreal w = in.fintp(p, k);
        const dreal nx = grid_fnx(g, p, k), ny = grid_fny(g, p, k);
        const dreal mx = static_cast<dreal>(g.x[p]) + grid_rx(g, p, k) - g.x[n];
        const dreal my = static_cast<dreal>(g.y[p]) + grid_ry(g, p, k) - g.y[n];
        const dreal mn = mx * nx + my * ny;
        const dreal ox = (1.0 - w) * grid_rpx(g, p, k) + w * (mx - mn * nx);
        const dreal oy = (1.0 - w) * grid_rpy(g, p, k) + w * (my - mn * ny);
        pxx += sx * ox / a;
        pxy += sx * oy / a;
        pyx += sy * ox / a;
        pyy += sy * oy / a;
        continue;
      }
      if (j >= op.nmaxcr) continue;
      const int kb = g.kback(p, k);
      const dreal w = in.fintp(p, k);
      ++j;
      op.icrx(p, j) = op.icry(p, j) = n;
      if (poly) {
        op.wcrxx(p, j) = static_cast<real>(grid_rpx(g, n, kb) * sx * w / a);
        op.wcryy(p, j) = static_cast<real>(grid_rpy(g, n, kb) * sy * w / a);
      }
      op.wcrxy(p, j) = static_cast<real>(grid_rpy(g, n, kb) * sx * w / a);
      op.wcryx(p, j) = static_cast<real>(grid_rpx(g, n, kb) * sy * w / a);
      pxx += (1.0 - w) * sx * grid_rpx(g, p, k) / a;
      pxy += (1.0 - w) * sx * grid_rpy(g, p, k) / a;
      pyx += (1.0 - w) * sy * grid_rpx(g, p, k) / a;
      pyy += (1.0 - w) * sy * grid_rpy(g, p, k) / a;
    }
    if (poly) {
      op.wcrxx(p, 1) = static_cast<real>(pxx);
      op.wcryy(p, 1) = static_cast<real>(pyy);
    }
    op.wcrxy(p, 1) = static_cast<real>(pxy);
    op.wcryx(p, 1) = static_cast<real>(pyx);
    op.ncrx[p] = op.ncry[p] = j;
  }
}

void grad_coef_wls(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells) {
  const GridRecord& g = in.g;
  const bool ext = !g.nstencil_ext.empty() && !g.stencil_ext.empty();
  const int power = std::clamp(der.idw_power, 0, 2);
  for (const int p : cells) {
    if (skip_dry(op, in, p)) {
      op.nstx[p] = op.nsty[p] = 0;
      continue;
    }
    const int nf = g.ncface[p];
    const int next = ext && p <= g.nstencil_ext.size() ? g.nstencil_ext[p] : 0;
    const int npos = 1 + nf + next;
    check_work_size(der, p, npos, in.diag);
    clear_work(der, npos);
    der.wk_cell[0] = p;
    for (int k = 1; k <= nf; ++k) der.wk_cell[static_cast<std::size_t>(k)] = g.cell2cell(p, k);
    for (int e = 1; e <= next; ++e)
      der.wk_cell[static_cast<std::size_t>(nf + e)] = g.stencil_ext(p, e);
    dreal sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (int j = 1; j < npos; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      der.wk_om[uj] = 0.0;
      const int n = der.wk_cell[uj];
      if (!usable(op, in, n)) continue;
      const dreal dx = static_cast<dreal>(g.x[n]) - g.x[p];
      const dreal dy = static_cast<dreal>(g.y[n]) - g.y[p];
      const dreal d = std::sqrt(dx * dx + dy * dy);
      if (d <= 0.0) continue;  // a centre on top of the cell's own carries no slope
      const dreal om = power == 0 ? 1.0 : 1.0 / std::pow(d, power);
      der.wk_om[uj] = om;
      der.wk_ax[uj] = om * dx;
      der.wk_ay[uj] = om * dy;
      sxx += der.wk_ax[uj] * der.wk_ax[uj];
      syy += der.wk_ay[uj] * der.wk_ay[uj];
      sxy += der.wk_ax[uj] * der.wk_ay[uj];
    }
    const dreal det = sxx * syy - sxy * sxy;
    // Relative to the scale of the normal matrix, so that the test does not depend on the
    // cell size (with power 2 the determinant scales as size^-4).
    if (std::fabs(det) <= 1e-10 * sxx * syy) {
      const int id = p <= g.full_id.size() && g.full_id[p] > 0 ? g.full_id[p] : p;
      diag_print_warning(in.diag, {"Problem in Cell-based weighted least-squares method",
                                   "  Ill conditioned matrix", "  Cell: " + std::to_string(id),
                                   "  Calculating using CBGG"});
      const int one[1] = {p};
      grad_coef_gg(der, op, in, std::span<const int>(one, 1));
      continue;
    }
    for (int j = 1; j < npos; ++j) {
      const auto uj = static_cast<std::size_t>(j);
      const dreal om = der.wk_om[uj];
      if (om == 0.0) continue;
      const dreal ax = der.wk_ax[uj], ay = der.wk_ay[uj];
      der.wk_x[uj] = (syy * ax - sxy * ay) * om / det;
      der.wk_y[uj] = (sxx * ay - sxy * ax) * om / det;
      der.wk_x[0] -= der.wk_x[uj];
      der.wk_y[0] -= der.wk_y[uj];
    }
    dreal sx = 0.0, sy = 0.0;
    const dreal rx = relative_sum(der.wk_x, npos, sx);
    const dreal ry = relative_sum(der.wk_y, npos, sy);
    if (!(rx <= 1e-5 && ry <= 1e-5)) {
      diag_print_error(in.diag, {"Problem calculating gradient coefficients",
                                 ftext::list_field(p) + ftext::list_field(static_cast<real>(sx)) +
                                     ftext::list_field(static_cast<real>(sy)),
                                 list_of(der.wk_x, npos) + list_of(der.wk_y, npos)});
    }
    grad_coef_compact(der, op, p, npos, true, in.diag);
  }
}

void grad_coef_fd(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells) {
  const GridRecord& g = in.g;
  if (g.ncells_simple != g.ncells)
    diag_print_error(in.diag, {"Cannot use CBFD scheme for Telescoping or Unstructured Grids"});
  // Three-point difference on uneven spacing through the usable neighbours of one axis;
  // one-sided toward the usable one; nothing without either.
  auto axis = [](bool up_ok, bool lo_ok, dreal dup, dreal dlo, dreal& wp, dreal& wup, dreal& wlo) {
    if (up_ok && lo_ok) {
      wup = dlo / (dup * (dup + dlo));
      wlo = -dup / (dlo * (dup + dlo));
      wp = -(wup + wlo);
    } else if (up_ok) {
      wup = 1.0 / dup;
      wp = -1.0 / dup;
    } else if (lo_ok) {
      wp = 1.0 / dlo;
      wlo = -1.0 / dlo;
    }
  };
  for (const int p : cells) {
    if (skip_dry(op, in, p)) {
      op.nstx[p] = op.nsty[p] = 0;
      continue;
    }
    const int npos = 5;
    check_work_size(der, p, npos, in.diag);
    clear_work(der, npos);
    der.wk_cell[0] = p;
    for (int k = 1; k <= 4; ++k) der.wk_cell[static_cast<std::size_t>(k)] = g.cell2cell(p, k);
    const int cn = der.wk_cell[1], ce = der.wk_cell[2], cs = der.wk_cell[3], cw = der.wk_cell[4];
    const bool e_ok = usable(op, in, ce), w_ok = usable(op, in, cw);
    const bool n_ok = usable(op, in, cn), s_ok = usable(op, in, cs);
    const dreal de = e_ok ? static_cast<dreal>(g.x[ce]) - g.x[p] : 0.0;
    const dreal dw = w_ok ? static_cast<dreal>(g.x[p]) - g.x[cw] : 0.0;
    const dreal dn = n_ok ? static_cast<dreal>(g.y[cn]) - g.y[p] : 0.0;
    const dreal ds = s_ok ? static_cast<dreal>(g.y[p]) - g.y[cs] : 0.0;
    // A neighbour whose centre does not lie beyond the face carries no slope.
    axis(e_ok && de > 0.0, w_ok && dw > 0.0, de, dw, der.wk_x[0], der.wk_x[2], der.wk_x[4]);
    axis(n_ok && dn > 0.0, s_ok && ds > 0.0, dn, ds, der.wk_y[0], der.wk_y[1], der.wk_y[3]);
    dreal sx = 0.0, sy = 0.0;
    const int nchk = std::min(npos, g.ncface[p] + 1);
    const dreal rx = relative_sum(der.wk_x, nchk, sx);
    const dreal ry = relative_sum(der.wk_y, nchk, sy);
    if (!(rx <= 1e-5 && ry <= 1e-5)) {
      diag_print_error(in.diag, {"Problem calculating gradient coefficients",
                                 "Cell: " + std::to_string(p),
                                 "sumwx,sumwy: " + ftext::list_field(static_cast<real>(sx)) +
                                     ftext::list_field(static_cast<real>(sy)),
                                 "wcxt(0:ncface(i)):" + list_of(der.wk_x, nchk),
                                 "wcyt(0:ncface(i)):" + list_of(der.wk_y, nchk)});
    }
    grad_coef_compact(der, op, p, npos, true, in.diag);
  }
}

void grad_build(DerRecord& der, GradOperator& op, const GradInputs& in, std::span<const int> cells) {
  switch (op.scheme) {
    case DerScheme::cbgg: grad_coef_gg(der, op, in, cells); break;
    case DerScheme::cbggcr:
      grad_coef_gg(der, op, in, cells);
      grad_coef_cr(der, op, in, cells);
      break;
    case DerScheme::cbwlsfs: grad_coef_wls(der, op, in, cells); break;
    case DerScheme::cbfd: grad_coef_fd(der, op, in, cells); break;
    default: break;  // schemes without a builder keep empty stencils
  }
}

}  // namespace qel
