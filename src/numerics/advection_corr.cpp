// One implementation of the deferred advection corrections for the momentum pair and for
// one scalar: the face loops are templates over the number of fields, the higher-order
// part (HLPA or an NVD weighting) and the equation family, whose few differences are flags.
#include "numerics/advection_corr.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "numerics/advection.h"
#include "numerics/choices.h"

namespace qel {

namespace {

// ---- equation families -------------------------------------------------------------------
// The momentum and scalar forms differ only in which far-upwind cells they accept and in
// whether the low-order skewness routine leaves out polygon cells next to a ghost cell.

struct MomentumForm {
  static constexpr bool hlpa_far_active_wet = true;   // ghost/dry far-upwind: no HLPA
  static constexpr bool nvd_far_active_wet = false;   // NVD takes any far-upwind cell
  static constexpr bool joint_skips_ghost_cells = true;
};
struct ScalarForm {
  static constexpr bool hlpa_far_active_wet = false;  // HLPA takes any far-upwind cell
  static constexpr bool nvd_far_active_wet = true;    // ghost/dry far-upwind: no NVD
  static constexpr bool joint_skips_ghost_cells = false;
};

// ---- higher-order parts ------------------------------------------------------------------
// Extra outward face flux over the upwind one, for a normalised upwind value 0 < x < 1.

struct HlpaPart {
  static constexpr bool is_nvd = false;
  real operator()(real x, real f, real phic, real phid, real /*phii*/, real /*phinb*/,
                  real /*w*/) const {
    return f * (phid - phic) * x;
  }
};

template <class Fn>
struct NvdPart {
  static constexpr bool is_nvd = true;
  Fn fn;
  real operator()(real x, real f, real phic, real /*phid*/, real phii, real phinb, real w) const {
    const real g = fn(x);
    return g * ((1.0f - w) * phii + w * phinb - phic) * f;
  }
};

/// Up to two transported fields with their gradients and explicit sources.
template <int NF>
struct Fields {
  const CellField<real>* phi[NF];
  const CellField<real>* gx[NF];
  const CellField<real>* gy[NF];
  CellField<real>* su[NF];
};

inline bool eligible_neighbour(const AdvCorrInputs& in, int nb) {
  return nb >= 1 && nb <= in.g.ncells && in.iwet[nb] != 0;
}

// ---- far-upwind form (all-simple grids) ----------------------------------------------------

template <class Form, class HoScheme, int NF>
void far_upwind(const AdvCorrInputs& in, const HoScheme& part, const Fields<NF>& f) {
  const GridRecord& g = in.g;
  const int n = g.ncells;
  constexpr bool far_active_wet =
      HoScheme::is_nvd ? Form::nvd_far_active_wet : Form::hlpa_far_active_wet;
  for (int i = 1; i <= n; ++i) {
    if (in.iwet[i] == 0) continue;
    const int nown = g.nxyface[i];
    for (int j = 1; j <= nown; ++j) {
      const int k = g.kxyface(i, j);
      const int nb = g.cell2cell(i, k);
      if (!eligible_neighbour(in, nb)) continue;
      const real flx = in.flux(i, k);
      // Outflow (or no flow) makes the cell itself the upwind cell here.
      // The far-upwind cell lies across the opposite face of C (simple cells number their
      // faces by direction); a cell without that face has none.
      int c, d, u = 0;
      if (flx >= 0.0f) {
        c = i;
        d = nb;
        const int ko = face_opposite(k);
        if (ko >= 1 && ko <= g.ncface[i]) u = g.cell2cell(i, ko);
      } else {
        c = nb;
        d = i;
        if (k <= g.ncface[nb]) u = g.cell2cell(nb, k);
      }
      if (u < 1) continue;
      if constexpr (far_active_wet) {
        if (u > n || in.iwet[u] == 0) continue;
      }
      const real w = in.fintp(i, k);
      for (int m = 0; m < NF; ++m) {
        const CellField<real>& phi = *f.phi[m];
        const real dd = phi[d] - phi[u];
        if (!(std::fabs(dd) > 1e-20f)) continue;
        const real x = (phi[c] - phi[u]) / dd;
        if (!(x > 0.0f && x < 1.0f)) continue;
        const real corr = part(x, flx, phi[c], phi[d], phi[i], phi[nb], w);
        (*f.su[m])[i] -= corr;
        (*f.su[m])[nb] += corr;
      }
    }
  }
}

// ---- gradient form and skewness terms (grids not all simple) -------------------------------

/// East/west and north/south faces of Cartesian-type cells, and faces of polygon cells.
enum class FaceKind { ew, ns, poly };

/// Skewness of a face: none (simple cells), one-sided (joint cells), two-sided (polygons).
enum class Skew { none, joint, poly };

/// The correction of face k of cell i (gradient form plus skewness part) for every field,
/// scattered to both cells. `HoScheme` = void: skewness part only (low-order schemes).
/// `sum_nb` false keeps the neighbour's share out of its source (cells the routine does not
/// sum).
template <class HoScheme, FaceKind K, Skew S, int NF>
inline void grad_face(const AdvCorrInputs& in, const HoScheme* part, const Fields<NF>& f, int i,
                      int k, bool sum_nb) {
  const GridRecord& g = in.g;
  const int nb = g.cell2cell(i, k);
  const int kb = g.kback(i, k);
  const real flx = in.flux(i, k);
  const real a = in.acoef(i, k);
  const bool c_is_i = flx > 0.0f;  // gradient form: no flow makes the neighbour upwind
  const int cc = c_is_i ? i : nb;  // upwind cell and its own face towards the downwind one
  const int kc = c_is_i ? k : kb;
  const real w = in.fintp(i, k);
  for (int m = 0; m < NF; ++m) {
    const CellField<real>& phi = *f.phi[m];
    const CellField<real>& gx = *f.gx[m];
    const CellField<real>& gy = *f.gy[m];
    real phii = phi[i], phinb = phi[nb];
    real corr = 0.0f;
    bool written = false;
    if constexpr (S == Skew::joint) {
      // Only one side is moved onto the line through the face centre normal to the face:
      // the cell's own offset first, else the neighbour's.
      const auto rp = [&g](int c, int kc) {
        return K == FaceKind::ew ? grid_rect_rpy(g, c, kc) : grid_rect_rpx(g, c, kc);
      };
      const CellField<real>& gt = K == FaceKind::ew ? gy : gx;
      const real rpi = rp(i, k);
      const real rpn = rp(nb, kb);
      if (std::fabs(rpi) > 1e-6f) {
        const real delta = gt[i] * rpi;
        corr = (a + flx) * delta;
        phii += delta;
        written = true;
      } else if (std::fabs(rpn) > 1e-6f) {
        const real delta = gt[nb] * rpn;
        corr = -a * delta;
        phinb += delta;
        written = true;
      }
    } else if constexpr (S == Skew::poly) {
      const real di = gx[i] * g.rpx(i, k) + gy[i] * g.rpy(i, k);
      const real dnb = gx[nb] * g.rpx(nb, kb) + gy[nb] * g.rpy(nb, kb);
      corr = (a + flx) * di - a * dnb;
      phii += di;
      phinb += dnb;
      written = true;
    }
    if constexpr (!std::is_void_v<HoScheme>) {
      real gn;
      if constexpr (K == FaceKind::ew) gn = gx[cc] * grid_dnx(g, cc, kc);
      else if constexpr (K == FaceKind::ns) gn = gy[cc] * grid_dny(g, cc, kc);
      else gn = gx[cc] * grid_dnx(g, cc, kc) + gy[cc] * grid_dny(g, cc, kc);
      if (std::fabs(gn) > 1e-10f) {
        const real phic = c_is_i ? phii : phinb;
        const real phid = c_is_i ? phinb : phii;
        const real x = 1.0f - 0.5f * (phid - phic) / gn;
        if (x > 0.0f && x < 1.0f) {
          corr += (*part)(x, flx, phic, phid, phii, phinb, w);
          written = true;
        }
      }
    }
    if (!written) continue;
    (*f.su[m])[i] -= corr;
    if (sum_nb) (*f.su[m])[nb] += corr;
  }
}

/// Owned east/west faces, then owned north/south faces of Cartesian-type cell c.
template <class HoScheme, Skew S, class SumNb, int NF>
inline void grad_cell_xy(const AdvCorrInputs& in, const HoScheme* part, const Fields<NF>& f, int c,
                         SumNb sum_nb) {
  const GridRecord& g = in.g;
  const int nx = g.nxface[c];
  for (int j = 1; j <= nx; ++j) {
    const int k = g.kxface(c, j);
    const int nb = g.cell2cell(c, k);
    if (!eligible_neighbour(in, nb)) continue;
    grad_face<HoScheme, FaceKind::ew, S, NF>(in, part, f, c, k, sum_nb(in, nb));
  }
  const int ny = g.nyface[c];
  for (int j = 1; j <= ny; ++j) {
    const int k = g.kyface(c, j);
    const int nb = g.cell2cell(c, k);
    if (!eligible_neighbour(in, nb)) continue;
    grad_face<HoScheme, FaceKind::ns, S, NF>(in, part, f, c, k, sum_nb(in, nb));
  }
}

/// Owned faces of polygon cell c.
template <class HoScheme, class SumNb, int NF>
inline void grad_cell_poly(const AdvCorrInputs& in, const HoScheme* part, const Fields<NF>& f,
                           int c, SumNb sum_nb) {
  const GridRecord& g = in.g;
  const int nown = g.nxyface[c];
  for (int j = 1; j <= nown; ++j) {
    const int k = g.kxyface(c, j);
    const int nb = g.cell2cell(c, k);
    if (!eligible_neighbour(in, nb)) continue;
    grad_face<HoScheme, FaceKind::poly, Skew::poly, NF>(in, part, f, c, k, sum_nb(in, nb));
  }
}

/// Every active cell's source is summed.
struct SumAll {
  bool operator()(const AdvCorrInputs&, int) const { return true; }
};

/// Cells whose sources the skewness-only routine sums: the joint cells and the cells
/// 1..ncells_poly. A share written for any other cell is dropped, as the routine never
/// sums that cell.
struct SumJointOrPolygon {
  bool operator()(const AdvCorrInputs& in, int c) const {
    const GridRecord& g = in.g;
    if (c <= g.ncells_poly) return true;
    if (g.ncells_joint <= 0) return false;
    const int* first = &g.id_joint[1];
    return std::binary_search(first, first + g.ncells_joint, c);
  }
};

/// HLPA or NVD in gradient form: simple cells without skewness, joint cells with one-sided
/// and polygon cells with two-sided skewness terms and the corrected values.
template <class HoScheme, int NF>
void gradient_form(const AdvCorrInputs& in, const HoScheme& part, const Fields<NF>& f) {
  const GridRecord& g = in.g;
  for (int m = 1; m <= g.ncells_simple; ++m) {
    const int c = g.id_simple[m];
    if (in.iwet[c] != 0) grad_cell_xy<HoScheme, Skew::none>(in, &part, f, c, SumAll{});
  }
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int c = g.id_joint[m];
    if (in.iwet[c] != 0) grad_cell_xy<HoScheme, Skew::joint>(in, &part, f, c, SumAll{});
  }
  for (int c = 1; c <= g.ncells_poly; ++c)
    if (in.iwet[c] != 0) grad_cell_poly<HoScheme>(in, &part, f, c, SumAll{});
}

/// Skewness terms alone (low-order schemes on grids not all simple).
template <class Form, int NF>
void skewness_only(const AdvCorrInputs& in, const Fields<NF>& f) {
  const GridRecord& g = in.g;
  for (int m = 1; m <= g.ncells_joint; ++m) {
    const int c = g.id_joint[m];
    if (in.iwet[c] != 0) grad_cell_xy<void, Skew::joint>(in, nullptr, f, c, SumJointOrPolygon{});
  }
  for (int c = 1; c <= g.ncells_poly; ++c) {
    if (in.iwet[c] == 0) continue;
    if constexpr (Form::joint_skips_ghost_cells) {
      bool ghost = false;
      for (int k = 1; k <= g.ncface[c]; ++k) ghost = ghost || g.cell2cell(c, k) > g.ncells;
      if (ghost) continue;
    }
    grad_cell_poly<void>(in, nullptr, f, c, SumJointOrPolygon{});
  }
}

/// Calls body(weighting function object) for `fn`: the switch stays outside the face loops.
template <class Body>
void with_nvd_weight(NvdWeight fn, Body&& body) {
  switch (fn) {
    case NvdWeight::gamma: body(NvdGamma{}); return;
    case NvdWeight::cubista: body(NvdCubista{}); return;
    case NvdWeight::alvsmart: body(NvdAlvsmart{}); return;
    case NvdWeight::hoab: body(NvdHoab{}); return;
  }
}

Fields<2> pair(const CellField<real>& u, const CellField<real>& v, const CellField<real>& dux,
               const CellField<real>& duy, const CellField<real>& dvx, const CellField<real>& dvy,
               CellField<real>& su, CellField<real>& sv) {
  return Fields<2>{{&u, &v}, {&dux, &dvx}, {&duy, &dvy}, {&su, &sv}};
}
Fields<1> single(const CellField<real>& phi, const CellField<real>& gx,
                 const CellField<real>& gy, CellField<real>& su) {
  return Fields<1>{{&phi}, {&gx}, {&gy}, {&su}};
}

bool all_simple(const GridRecord& g) { return g.ncells_simple == g.ncells; }

}  // namespace

// ---- momentum ------------------------------------------------------------------------------

void hoadv_hlpa_mom(const AdvCorrInputs& in, const CellField<real>& u, const CellField<real>& v,
                    CellField<real>& su, CellField<real>& sv) {
  far_upwind<MomentumForm>(in, HlpaPart{}, pair(u, v, u, u, v, v, su, sv));
}

void hoadv_nvd_mom(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& u,
                   const CellField<real>& v, CellField<real>& su, CellField<real>& sv) {
  const Fields<2> f = pair(u, v, u, u, v, v, su, sv);
  with_nvd_weight(fn, [&](auto w) {
    far_upwind<MomentumForm>(in, NvdPart<decltype(w)>{w}, f);
  });
}

void hoadv_joint_mom_grad(const AdvCorrInputs& in, const CellField<real>& dux,
                          const CellField<real>& duy, const CellField<real>& dvx,
                          const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv) {
  // The values themselves are not read; the gradients stand in for them.
  skewness_only<MomentumForm>(in, pair(dux, dvx, dux, duy, dvx, dvy, su, sv));
}

void hoadv_hlpa_mom_grad(const AdvCorrInputs& in, const CellField<real>& u,
                         const CellField<real>& v, const CellField<real>& dux,
                         const CellField<real>& duy, const CellField<real>& dvx,
                         const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv) {
  gradient_form(in, HlpaPart{}, pair(u, v, dux, duy, dvx, dvy, su, sv));
}

void hoadv_nvd_mom_grad(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& u,
                        const CellField<real>& v, const CellField<real>& dux,
                        const CellField<real>& duy, const CellField<real>& dvx,
                        const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv) {
  const Fields<2> f = pair(u, v, dux, duy, dvx, dvy, su, sv);
  with_nvd_weight(fn, [&](auto w) { gradient_form(in, NvdPart<decltype(w)>{w}, f); });
}

// ---- scalar --------------------------------------------------------------------------------

void hoadv_hlpa_scal(const AdvCorrInputs& in, const CellField<real>& phi, CellField<real>& su) {
  far_upwind<ScalarForm>(in, HlpaPart{}, single(phi, phi, phi, su));
}

void hoadv_nvd_scal(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& phi,
                    CellField<real>& su) {
  const Fields<1> f = single(phi, phi, phi, su);
  with_nvd_weight(fn, [&](auto w) { far_upwind<ScalarForm>(in, NvdPart<decltype(w)>{w}, f); });
}

void hoadv_joint_scal_grad(const AdvCorrInputs& in, const CellField<real>& dphix,
                           const CellField<real>& dphiy, CellField<real>& su) {
  skewness_only<ScalarForm>(in, single(dphix, dphix, dphiy, su));
}

void hoadv_hlpa_scal_grad(const AdvCorrInputs& in, const CellField<real>& phi,
                          const CellField<real>& dphix, const CellField<real>& dphiy,
                          CellField<real>& su) {
  gradient_form(in, HlpaPart{}, single(phi, dphix, dphiy, su));
}

void hoadv_nvd_scal_grad(const AdvCorrInputs& in, NvdWeight fn, const CellField<real>& phi,
                         const CellField<real>& dphix, const CellField<real>& dphiy,
                         CellField<real>& su) {
  const Fields<1> f = single(phi, dphix, dphiy, su);
  with_nvd_weight(fn, [&](auto w) { gradient_form(in, NvdPart<decltype(w)>{w}, f); });
}

// ---- selection -----------------------------------------------------------------------------

void hoadv_momentum(const AdvCorrInputs& in, AdvectionScheme scheme, const CellField<real>& u,
                    const CellField<real>& v, const CellField<real>& dux,
                    const CellField<real>& duy, const CellField<real>& dvx,
                    const CellField<real>& dvy, CellField<real>& su, CellField<real>& sv) {
  const bool simple = all_simple(in.g);
  const AdvectionRow& r = advection_row(scheme);
  if (r.higher == AdvHigher::hlpa) {
    if (simple) hoadv_hlpa_mom(in, u, v, su, sv);
    else hoadv_hlpa_mom_grad(in, u, v, dux, duy, dvx, dvy, su, sv);
  } else if (r.higher == AdvHigher::nvd) {
    if (simple) hoadv_nvd_mom(in, r.nvd, u, v, su, sv);
    else hoadv_nvd_mom_grad(in, r.nvd, u, v, dux, duy, dvx, dvy, su, sv);
  } else if (scheme != AdvectionScheme::none && !simple) {
    hoadv_joint_mom_grad(in, dux, duy, dvx, dvy, su, sv);
  }
}

bool hoadv_scalar_needs_gradient(const GridRecord& g, AdvectionScheme scheme, bool skewness_correction) {
  if (all_simple(g)) return false;
  return advection_row(scheme).higher != AdvHigher::none || skewness_correction;
}

void hoadv_scalar(const AdvCorrInputs& in, AdvectionScheme scheme, bool skewness_correction,
                  const CellField<real>& phi, const CellField<real>& dphix,
                  const CellField<real>& dphiy, CellField<real>& su) {
  const bool simple = all_simple(in.g);
  const AdvectionRow& r = advection_row(scheme);
  if (r.higher == AdvHigher::hlpa) {
    if (simple) hoadv_hlpa_scal(in, phi, su);
    else hoadv_hlpa_scal_grad(in, phi, dphix, dphiy, su);
  } else if (r.higher == AdvHigher::nvd) {
    if (simple) hoadv_nvd_scal(in, r.nvd, phi, su);
    else hoadv_nvd_scal_grad(in, r.nvd, phi, dphix, dphiy, su);
  } else if (!simple && skewness_correction) {
    hoadv_joint_scal_grad(in, dphix, dphiy, su);
  }
}

}  // namespace qel
