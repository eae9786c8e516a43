// Cell-to-face weights, cell-to-node weights and the transfers between cells, faces and
// nodes. The face transfer runs several times per outer iteration: it visits each face
// once through the owned-face lists and writes both sides at once.
#include "spatial/transfer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qel {

namespace {

inline real clip(real v, real a, real b) { return std::clamp(v, std::min(a, b), std::max(a, b)); }

// Visits the faces cell i owns (each face is owned by one of its two cells), giving fn the
// face k, the neighbour nb and the neighbour's face kb. A template, so that the per-face
// call inlines in the transfer loops.
template <class Fn>
inline void for_owned_faces(const GridRecord& g, int i, Fn&& fn) {
  const int nown = g.nxyface[i];
  for (int m = 1; m <= nown; ++m) {
    const int k = g.kxyface(i, m);
    fn(k, g.cell2cell(i, k), g.kback(i, k));
  }
}

// First pass of the cell-to-face transfer for one method; the method is a template
// parameter so that the per-face choice costs no branch on the method.
template <FaceMethod Method>
void face_values(const GridRecord& g, const OwnedFaceList& fl, const CellField<int>& iwet,
                 const CellField<real>& phi, FaceField<real>& phif, const CellField<real>* gx,
                 const CellField<real>* gy) {
  const int n = g.ncells;
  const int nactive = g.ncells;
  real* out = phif.data();
  for (int i = 1; i <= n; ++i) {
    const int jend = fl.first[i + 1];
    for (int j = fl.first[i]; j < jend; ++j) {
      const int nb = fl.nb[j];
      const real f = fl.w[j];
      const real pi = phi[i], pn = phi[nb];
      const real lin = (1.0f - f) * pi + f * pn;
      const bool wi = iwet[i] == 1, wn = iwet[nb] == 1;
      real val = lin;
      if constexpr (Method == FaceMethod::wet_side) {
        if (!(wi && wn)) val = wi ? pi : (wn ? pn : 0.5f * (pi + pn));
      } else if constexpr (Method == FaceMethod::inner_ghost) {
        if (!wn && nb > nactive) val = pi;
      } else if constexpr (Method == FaceMethod::wet_only) {
        if (!(wi && wn)) val = 0.0f;
      } else if constexpr (Method == FaceMethod::gradient) {
        // Without gradients the extrapolation falls back to the cell values; a neighbour
        // without a back face has no centre-to-face vector and takes its cell value.
        const int pa = fl.pos[j], pb = fl.posb[j];
        const auto extrapolated = [&](const auto& geo) {
          const real ei = gx ? pi + (*gx)[i] * geo.rx_at(i, nb, pa) + (*gy)[i] * geo.ry_at(i, nb, pa) : pi;
          const real en =
              gx && pb >= 0 ? pn + (*gx)[nb] * geo.rx_at(nb, i, pb) + (*gy)[nb] * geo.ry_at(nb, i, pb) : pn;
          return std::pair{ei, en};
        };
        // No step loop extrapolates this way, so the kind of grid is taken per face.
        const auto [ei, en] = grid_holds_faces(g) ? extrapolated(HeldFaceGeometry{g})
                                                                    : extrapolated(RectFaceGeometry{g});
        if (wi && wn)
          val = clip((1.0f - f) * ei + f * en, pi, pn);
        else if (wi)
          val = ei;
        else if (wn)
          val = en;
        else
          val = 0.5f * (pi + pn);
      }
      fl.store_sym(out, j, val);
    }
  }
}

void skewness_pass(const GridRecord& g, const FaceField<real>& fintp, const CellField<int>& iwet,
                   const CellField<real>& phi, FaceField<real>& phif, const CellField<real>& gx,
                   const CellField<real>& gy, FaceMethod method) {
  // Joint cells of telescoping grids: the offset of the face centre from the line of
  // centres runs along the face, so only the tangential gradient enters.
  const int nj = std::min(g.ncells_joint, g.id_joint.size());
  for (int ij = 1; ij <= nj; ++ij) {
    const int c = g.id_joint[ij];
    for_owned_faces(g, c, [&](int k, int nb, int kb) {
      const real f = fintp(c, k);
      const real corr =
          std::fabs(grid_fnx(g, c, k)) > 0.999f
              ? (1.0f - f) * gy[c] * grid_rect_rpy(g, c, k) + f * gy[nb] * grid_rect_rpy(g, nb, kb)
              : (1.0f - f) * gx[c] * grid_rect_rpx(g, c, k) + f * gx[nb] * grid_rect_rpx(g, nb, kb);
      const real val = clip(phif(c, k) + corr, phi[c], phi[nb]);
      phif(c, k) = val;
      phif(nb, kb) = val;
    });
  }
  // Polygon cells: correct for the offset of the face centre from the line of centres;
  // a face with one wet side takes the wet cell's extrapolation to the face centre. For
  // the level (the wet-side method) that face closes the water like a wall, and the level
  // is extrapolated along the face only: extrapolated across it too, the face value would
  // feed the cell's own gradient back into itself through the Green-Gauss sum, with no
  // flux through the face to correct it, and a round-off disturbance of still water at a
  // wall or a shoreline would grow into a current.
  const bool along_only = method == FaceMethod::wet_side;
  auto extrapolate = [&](int c, int kc) {
    real rx = g.rx(c, kc), ry = g.ry(c, kc);
    if (along_only) {
      const real rn = rx * g.fnx(c, kc) + ry * g.fny(c, kc);
      rx -= rn * g.fnx(c, kc);
      ry -= rn * g.fny(c, kc);
    }
    return gx[c] * rx + gy[c] * ry;
  };
  const int np = std::min(g.ncells_poly, g.ncells);
  for (int i = 1; i <= np; ++i) {
    for_owned_faces(g, i, [&](int k, int nb, int kb) {
      const real f = fintp(i, k);
      const bool wi = iwet[i] == 1, wn = iwet[nb] == 1;
      real val = phif(i, k);
      if (wi && wn) {
        val = clip(val + (1.0f - f) * (gx[i] * g.rpx(i, k) + gy[i] * g.rpy(i, k)) +
                       f * (gx[nb] * g.rpx(nb, kb) + gy[nb] * g.rpy(nb, kb)),
                   phi[i], phi[nb]);
      } else if (wi) {
        val += extrapolate(i, k);
      } else if (wn) {
        val += extrapolate(nb, kb);
      }
      phif(i, k) = val;
      phif(nb, kb) = val;
    });
  }
}

}  // namespace

void interp_coef_init(const GridRecord& g, InterpRecord& in) {
  interp_face_weights_init(g, in);
  if (g.ncells_poly > 0) {
    in.node_wgt.assign(g.nnodes, g.nmaxcells_node, 0.0f);
    interp_node_weights(g, in.node_wgt);
  }
}

void interp_face_weights_init(const GridRecord& g, InterpRecord& in) {
  FaceField<real>& fintp = in.fintp;
  fintp.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  const bool has_dir = !g.idirface.empty();
  // Rectangular cells: the own cell's share of the two sizes across the face. Faces
  // facing east or west weigh the widths, the others the heights.
  auto rect_face = [&](int c, int k, int dir) {
    const int nb = g.cell2cell(c, k);
    if (nb < 1) return;
    const bool ew = dir == 2 || dir == 4;
    const real sc = ew ? g.dxcell[c] : g.dycell[c];
    const real sn = ew ? g.dxcell[nb] : g.dycell[nb];
    fintp(c, k) = sc / (sc + sn);
  };
  const int ns = std::min(g.ncells_simple, g.id_simple.size());
  for (int is = 1; is <= ns; ++is) {
    const int c = g.id_simple[is];
    const int nf = std::min<int>(g.ncface[c], 4);
    for (int k = 1; k <= nf; ++k) rect_face(c, k, has_dir && g.idirface(c, k) ? g.idirface(c, k) : k);
  }
  const int nj = std::min(g.ncells_joint, g.id_joint.size());
  for (int ij = 1; ij <= nj; ++ij) {
    const int c = g.id_joint[ij];
    for (int k = 1; k <= g.ncface[c]; ++k) rect_face(c, k, has_dir ? g.idirface(c, k) : k);
  }
  // Polygon cells: the own centre's share of the normal distance between the centres.
  const int np = std::min(g.ncells_poly, g.ncells);
  for (int i = 1; i <= np; ++i) {
    for_owned_faces(g, i, [&](int k, int nb, int kb) {
      const real a = std::sqrt(g.rnx(i, k) * g.rnx(i, k) + g.rny(i, k) * g.rny(i, k));
      const real b = std::sqrt(g.rnx(nb, kb) * g.rnx(nb, kb) + g.rny(nb, kb) * g.rny(nb, kb));
      fintp(i, k) = a / (a + b);
      fintp(nb, kb) = 1.0f - fintp(i, k);
    });
  }
  owned_face_list_init(g, fintp, in.faces);
}

void owned_face_list_init(const GridRecord& g, const FaceField<real>& fintp, OwnedFaceList& fl) {
  const int n = g.ncells;
  const int nf = g.nmaxfaces;
  int count = 0;
  for (int i = 1; i <= n; ++i)
    for_owned_faces(g, i, [&](int, int nb, int) { count += nb >= 1 ? 1 : 0; });
  fl.nfaces = count;
  fl.first.assign(n + 1, 1);
  for (Array1<int>* a : {&fl.nb, &fl.pos, &fl.posb}) a->assign(count, 0);
  fl.w.assign(count, 0.0f);
  // A grid put together for a test may hold its connectivity alone: its list has no face
  // geometry, and the face-flux step, which reads it, refuses such a list.
  const int nt = g.ncells_total;
  const bool geometry = grid_holds_faces(g) || (g.x.size() >= nt && g.y.size() >= nt &&
                                                g.dxcell.size() >= nt && g.dycell.size() >= nt);
  for (Array1<real>* a : {&fl.ds, &fl.dn}) {
    if (geometry) a->assign(count, 0.0f);
    else a->clear();
  }
  auto offset = [nf](int i, int k) { return (i - 1) * nf + (k - 1); };
  int j = 0;
  for (int i = 1; i <= n; ++i) {
    fl.first[i] = j + 1;
    for_owned_faces(g, i, [&](int k, int nb, int kb) {
      if (nb < 1) return;
      ++j;
      fl.nb[j] = nb;
      fl.pos[j] = offset(i, k);
      fl.posb[j] = kb >= 1 ? offset(nb, kb) : -1;
      fl.w[j] = fintp(i, k);
      if (geometry) {
        fl.ds[j] = grid_ds(g, i, k);
        fl.dn[j] = grid_dn(g, i, k);
      }
    });
  }
  fl.first[n + 1] = j + 1;
}

void interp_node_weights(const GridRecord& g, Array2<real>& node_wgt) {
  const int ncells = g.ncells;
  const int nmax = node_wgt.size2();
  for (int n = 1; n <= g.nnodes; ++n) {
    real* w = node_wgt.row(n);
    std::fill(w, w + nmax, 0.0f);
    real sum = 0.0f;
    const int nc = std::min(g.nncell[n], nmax);
    for (int j = 1; j <= nc; ++j) {
      const int c = g.node2cell(n, j);
      if (c >= 1 && c <= ncells) {
        w[j - 1] = 1.0f / g.areap[c];
        sum += w[j - 1];
      }
    }
    // A node that no active cell touches keeps zero weights.
    if (sum > 0.0f)
      for (int j = 0; j < nmax; ++j) w[j] /= sum;
  }
}

void interp_cell_to_face(const GridRecord& g, const InterpRecord& in, const CellField<int>& iwet,
                         bool skewness_correction, const CellField<real>& phi, FaceMethod method,
                         FaceField<real>& phif, const CellField<real>* dphidx,
                         const CellField<real>* dphidy) {
  const bool grads = dphidx != nullptr && dphidy != nullptr;
  const CellField<real>* gx = grads ? dphidx : nullptr;
  const CellField<real>* gy = grads ? dphidy : nullptr;
  switch (method) {
    case FaceMethod::gradient: face_values<FaceMethod::gradient>(g, in.faces, iwet, phi, phif, gx, gy); break;
    case FaceMethod::linear: face_values<FaceMethod::linear>(g, in.faces, iwet, phi, phif, gx, gy); break;
    case FaceMethod::wet_side: face_values<FaceMethod::wet_side>(g, in.faces, iwet, phi, phif, gx, gy); break;
    case FaceMethod::inner_ghost:
      face_values<FaceMethod::inner_ghost>(g, in.faces, iwet, phi, phif, gx, gy);
      break;
    case FaceMethod::wet_only: face_values<FaceMethod::wet_only>(g, in.faces, iwet, phi, phif, gx, gy); break;
    default: break;
  }
  if (skewness_correction && grads) skewness_pass(g, in.fintp, iwet, phi, phif, *gx, *gy, method);
}

void interp_cell_to_node_scalar(const GridRecord& g, const InterpRecord& in,
                                const CellField<int>& iwet, const CellField<real>& src,
                                Array1<real>& dst, DryCells dry) {
  const int ncells = g.ncells;
  for (int n = 1; n <= g.nnodes; ++n) {
    const int nc = g.nncell[n];
    if (dry == DryCells::keep) {
      real s = 0.0f;
      for (int j = 1; j <= nc; ++j) s += in.node_wgt(n, j) * src[g.node2cell(n, j)];
      dst[n] = s;
    } else {
      real s = 0.0f, w = 0.0f;
      for (int j = 1; j <= nc; ++j) {
        const int c = g.node2cell(n, j);
        if (c <= ncells && iwet[c] == 1) {
          s += in.node_wgt(n, j) * src[c];
          w += in.node_wgt(n, j);
        }
      }
      dst[n] = w > 1e-5f ? s / w : -999.0f;
    }
  }
}

void interp_cell_to_node_vector(const GridRecord& g, const InterpRecord& in,
                                const CellField<int>& iwet, const CellField<real>& u,
                                const CellField<real>& v, Array2<real>& dst, DryCells dry) {
  const int ncells = g.ncells;
  for (int n = 1; n <= g.nnodes; ++n) {
    const int nc = g.nncell[n];
    real su = 0.0f, sv = 0.0f, w = 0.0f;
    for (int j = 1; j <= nc; ++j) {
      const int c = g.node2cell(n, j);
      if (dry == DryCells::keep || (c <= ncells && iwet[c] == 1)) {
        const real wj = in.node_wgt(n, j);
        su += wj * u[c];
        sv += wj * v[c];
        w += wj;
      }
    }
    if (dry == DryCells::keep) {
      dst(n, 1) = su;
      dst(n, 2) = sv;
    } else if (w > 1e-5f) {
      dst(n, 1) = su / w;
      dst(n, 2) = sv / w;
    } else {
      dst(n, 1) = -999.0f;
      dst(n, 2) = -999.0f;
    }
  }
}

void interp_node_to_cell(const GridRecord& g, const Array1<real>& node, CellField<real>& cell) {
  for (int i = 1; i <= g.ncells; ++i) {
    const int nf = g.ncface[i];
    if (nf < 1) continue;
    real s = 0.0f;
    for (int j = 1; j <= nf; ++j) s += node[g.cell2node(i, j)];
    cell[i] = s / static_cast<real>(nf);
  }
}

void interp_node_to_cell_vector(const GridRecord& g, const Array2<real>& node_xy,
                                CellField<real>& u, CellField<real>& v) {
  for (int i = 1; i <= g.ncells; ++i) {
    u[i] = 0.0f;
    v[i] = 0.0f;
    const int nf = g.ncface[i];
    if (nf < 1) continue;
    real su = 0.0f, sv = 0.0f;
    for (int j = 1; j <= nf; ++j) {
      const int p = g.cell2node(i, j);
      su += node_xy(p, 1);
      sv += node_xy(p, 2);
    }
    u[i] = su / static_cast<real>(nf);
    v[i] = sv / static_cast<real>(nf);
  }
}

}  // namespace qel
