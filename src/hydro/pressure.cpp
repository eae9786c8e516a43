// Pressure correction (SIMPLEC manner) with momentum interpolation of the face fluxes:
// every face is computed once, by the cell that owns it, and stored on both sides.
#include "hydro/pressure.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "boundary/solver_terms.h"
#include "numerics/gradient.h"
#include "numerics/limiters.h"
#include "records/model.h"
#include "structures/structures.h"
#include "spatial/transfer.h"

namespace qel {

namespace {

constexpr real kApFloor = 1e-6f;      // floor of the momentum diagonal
constexpr real kOffsetMin = 1e-6f;    // face offsets below this are no offsets
constexpr real kSkewSrcFactor = 0.2f; // damping of the lagged non-orthogonal source

// Sum of the first nf entries of a cell's face row, in face order; written out for the
// four faces of a rectangular cell.
inline real face_row_sum(const real* a, int nf) {
  real s = 0.0f;
  if (nf == 4) {
    s += a[0];
    s += a[1];
    s += a[2];
    s += a[3];
    return s;
  }
  for (int k = 0; k < nf; ++k) s += a[k];
  return s;
}

// Stores F on face k of cell i and -F on the matching face of its neighbour.
inline void store_pair(FaceField<real>& a, int i, int k, int nb, int kb, real v) {
  a(i, k) = v;
  if (kb >= 1) a(nb, kb) = -v;
}

// The same for a coefficient, which is symmetric.
inline void store_sym(FaceField<real>& a, int i, int k, int nb, int kb, real v) {
  a(i, k) = v;
  if (kb >= 1) a(nb, kb) = v;
}

// A face's offset along one axis on a rectangular grid, as the per-axis routines of the
// joint cells take it: grid_rect_rpx for the north-south faces, grid_rect_rpy for the others.
template <real (*Offset)(const GridRecord&, int, int)>
struct RectOffset {
  const GridRecord& g;
  real operator()(int i, int k) const { return Offset(g, i, k); }
};

// Face depth and Green-Gauss pressure gradient from the face pressures, which the
// transfer has just left in hk: each face's pressure is read and replaced by its depth, so
// no face field is held for the pressures alone. Every face of an active cell has a
// neighbour (a ghost closes an open face), so the transfer has written every one of them.
// The face values enter as differences from the cell value: the same sum for a closed
// cell, but a level that is uniform gives exactly no force even where the face vectors of
// a cell do not sum to zero in single precision (triangles), so a lake at rest stays at
// rest.
template <class Geo>
void face_depths_and_gradient(Model& m, Geo geo) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const real hmin = m.hydro.set.hmin;
  const real gravinv = m.hydro.set.gravinv;
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const real pi = f.p[i];
    real sx = 0.0f, sy = 0.0f;
    real* hk_row = f.hk.row(i);  // the face pressures on entry, the face depths on return
    const real* zbk = g.zbk.row(i);
    for_cell_faces<Geo>(g.ncface[i], [&](int k) __attribute__((always_inline)) {
      const real ds = geo.ds(i, k);  // ds * normal as grid_dsx and grid_dsy form it
      const real dsx = geo.fnx(i, k) * ds, dsy = geo.fny(i, k) * ds;
      const real pk = hk_row[k - 1];
      hk_row[k - 1] = std::max(hmin, pk * gravinv - zbk[k - 1]);
      sx += dsx * (pk - pi);
      sy += dsy * (pk - pi);
    });
    f.dpx[i] = sx / g.areap[i];
    f.dpy[i] = sy / g.areap[i];
  }
}

// Ghost value behind every cell of the strings of `kind`.
template <class Fn>
void for_string_ghosts(const GridRecord& g, const BndRecord& b, BndKind kind, Fn fn) {
  for (int s = 1; s <= b.bnd_cellstr.size(); ++s) {
    const BndCellString& str = b.bnd_cellstr[s];
    if (str.kind != kind) continue;
    for (int j = 1; j <= str.ncells; ++j) {
      const int i = str.cells[j];
      const int k = str.faces[j];
      const int nb = g.cell2cell(i, k);
      if (nb > g.ncells) fn(i, k, nb);
    }
  }
}

// The faces whose centres lie off the line between the cell centres: on wet joint cells
// the owned x faces (offset along y, the gradient dppy) and then the owned y faces (offset
// along x, dppx), calling joint(i, k, nb, kb, dpp, offset); on wet polygon cells their
// owned faces, calling poly(i, k, nb, kb). Faces to no cell, to a dry cell or to a cell
// numbered above nb_max are passed over.
template <class JointFn, class PolyFn>
void for_skew_faces(const GridRecord& g, const FlowState& f, int nb_max, JointFn joint, PolyFn poly) {
  const RectOffset<grid_rect_rpx> rect_rpx{g};
  const RectOffset<grid_rect_rpy> rect_rpy{g};
  auto face = [&](int i, int k, auto&& fn) {
    const int nb = g.cell2cell(i, k);
    if (nb < 1 || nb > nb_max || f.iwet[nb] == 0) return;
    fn(i, k, nb, g.kback(i, k));
  };
  for (int j = 1; j <= g.ncells_joint; ++j) {
    const int i = g.id_joint[j];
    if (f.iwet[i] == 0) continue;
    for (int l = 1; l <= g.nxface[i]; ++l)
      face(i, g.kxface(i, l), [&](int ii, int k, int nb, int kb) { joint(ii, k, nb, kb, f.dppy, rect_rpy); });
    for (int l = 1; l <= g.nyface[i]; ++l)
      face(i, g.kyface(i, l), [&](int ii, int k, int nb, int kb) { joint(ii, k, nb, kb, f.dppx, rect_rpx); });
  }
  for (int i = 1; i <= g.ncells_poly; ++i) {
    if (f.iwet[i] == 0) continue;
    for (int l = 1; l <= g.nxyface[i]; ++l) face(i, g.kxyface(i, l), poly);
  }
}

// Non-orthogonal source of the pressure-correction equation on joint and polygon cells:
// a lagged, damped correction for the offset of the cell centres from the face normal.
void skew_source(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  if (f.skew_src.size1() != g.ncells_total || f.skew_src.size2() != g.nmaxfaces)
    f.skew_src.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  FaceField<real>& c = f.skew_src;
  const int nf = g.nmaxfaces;
  auto clear_row = [&](int i) {
    real* r = c.row(i);
    for (int k = 0; k < nf; ++k) r[k] = 0.0f;
  };
  for (int j = 1; j <= g.ncells_joint; ++j) clear_row(g.id_joint[j]);
  for (int i = 1; i <= g.ncells_poly; ++i) clear_row(i);

  // One owned face of a joint cell along one axis: offsets o (own), o2 (neighbour).
  auto joint_face = [&](int i, int k, int nb, int kb, const CellField<real>& dpp, auto rp) {
    const real o = rp(i, k);
    if (std::fabs(o) > kOffsetMin) {
      const real e = dpp[i] * f.acoef(i, k) * o;
      store_pair(c, i, k, nb, kb, -e);
    } else if (kb >= 1) {
      const real o2 = rp(nb, kb);
      if (std::fabs(o2) > kOffsetMin) {
        const real e = f.acoef(i, k) * dpp[nb] * o2;
        store_pair(c, i, k, nb, kb, e);
      }
    }
  };
  auto poly_face = [&](int i, int k, int nb, int kb) {
    const real rbx = kb >= 1 ? g.rpx(nb, kb) : 0.0f;
    const real rby = kb >= 1 ? g.rpy(nb, kb) : 0.0f;
    const real e =
        (f.dppx[nb] * rbx + f.dppy[nb] * rby - f.dppx[i] * g.rpx(i, k) - f.dppy[i] * g.rpy(i, k)) * f.acoef(i, k);
    store_pair(c, i, k, nb, kb, e);
  };
  // The source takes the faces to ghost cells too; the flux correction does not.
  for_skew_faces(g, f, g.ncells_total, joint_face, poly_face);
  auto add_row = [&](int i) {
    real s = 0.0f;
    for (int k = 1; k <= g.ncface[i]; ++k) s += c(i, k);
    f.su[i] += kSkewSrcFactor * s;
  };
  for (int j = 1; j <= g.ncells_joint; ++j) add_row(g.id_joint[j]);
  for (int i = 1; i <= g.ncells_poly; ++i) add_row(i);
}

// Wetting fronts: a dry cell next to a wet cell whose level stood higher at the start of
// the step takes in water through their face, computed as the face of the wet cell towards
// an open boundary (its own coefficients, the dry cell's level). The fronts stay open for
// the whole step (wetting_fronts_open): a front that opened and closed between outer
// iterations as the levels crossed would switch the face in and out of the equation, and
// the iterations would never settle. The flux is linear in the levels, as the
// pressure-correction coefficient assumes; only the wet cell's momentum towards the dry
// cell is taken, never away from it, so a dry cell gives back at most what it received.
//
// A dry cell of a water-level string (front 1 towards its ghost) takes through its
// boundary face the water that raises it, over the step, from its level at the start of
// the step to the boundary level: the level a boundary imposes on its wet cells, reached
// by a cell too shallow to carry flow. The discharge is fixed for the step and enters
// the cell's volume balance only; it needs no coefficient, as the cell has no water to
// give back. A dry flux string's cells (front 2) get their discharge from the flux
// distribution.
void wetting_fronts(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  if (!f.fronts_open) return;
  const int n = g.ncells;
  const real gravinv = m.hydro.set.gravinv;
  const HydroTime& t = m.hydro.time;
  const real dt = t.dt;
  const bool three = t.time_levels == TimeLevels::three && f.p2.size() >= n;
  const real w_new = three ? t.tcoef_new : 1.0f, w_older = three ? t.tcoef_older : 0.0f;
  for (int i = 1; i <= n; ++i) {
    const int nown = g.nxyface[i];
    for (int l = 1; l <= nown; ++l) {
      const int k = g.kxyface(i, l);
      if (f.front(i, k) != 1) continue;
      const int nb = g.cell2cell(i, k);
      const int kb = g.kback(i, k);
      if (kb < 1) continue;
      if (nb > n) {
        // The level change of a step is (w_new (p - p1) - w_older (p1 - p2)) / w_new with the
        // weights of the time scheme (1 and 0 with two levels).
        const real pb = m.hydro.set.grav * g.zb[i];
        const real p1 = std::max(f.p1[i], pb), p2 = three ? std::max(f.p2[i], pb) : p1;
        const real fill = w_new * (f.p[nb] - p1) - w_older * (p1 - p2);
        store_pair(f.flux, i, k, nb, kb, -g.areap[i] * std::max(fill, 0.0f) * gravinv / dt);
        continue;
      }
      const bool own_wet = f.iwet[i] == 1;
      const int w = own_wet ? i : nb, kw = own_wet ? k : kb;
      const int d = own_wet ? nb : i, kd = own_wet ? kb : k;
      const real hk = f.hk(w, kw);
      const real ds = grid_ds(g, w, kw), dn = grid_dn(g, w, kw);
      const real den = 1.0f - f.nbsum_ratio[w];
      const real a = f.dcoef[w] * hk * hk * ds / den / dn;
      const real un = std::max(f.uhat()[w] * grid_fnx(g, w, kw) + f.vhat()[w] * grid_fny(g, w, kw), 0.0f);
      const real F = ds * hk * (un - f.dcoef[w] * hk * (f.p[d] - f.p[w]) / dn);
      store_sym(f.acoef, w, kw, d, kd, a);
      store_pair(f.flux, w, kw, d, kd, F);
    }
  }
}

// Pressure-correction coefficients on both sides of every face; the depth enters squared
// (pressure force of the water column, then the flux through the face). With Flux, the
// face fluxes by momentum interpolation without gradients as well, from the same face
// values in the same pass.
template <bool Flux, class Geo>
void face_coefs_and_fluxes(Model& m, Geo fg) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const OwnedFaceList& fl = m.interp.faces;
  const int n = g.ncells;
  const CellField<real>& uhat = f.uhat();
  const CellField<real>& vhat = f.vhat();
  const real* hkf = f.hk.data();
  real* acoef = f.acoef.data();
  real* flux = f.flux.data();
  for (int i = 1; i <= n; ++i) {
    const int jend = fl.first[i + 1];
    for (int j = fl.first[i]; j < jend; ++j) {
      const int nb = fl.nb[j];
      real a = 0.0f;
      real F = 0.0f;
      if (f.iwet[i] * f.iwet[nb] != 0) {
        const int pa = fl.pos[j];
        const real hk = hkf[pa];
        const real ds = fl.ds[j], dn = fl.dn[j];
        const real geo = hk * hk * ds / dn;
        const real dp = Flux ? (f.p[nb] - f.p[i]) / dn : 0.0f;
        if (nb > n) {
          a = f.dcoef[i] * geo / (1.0f - f.nbsum_ratio[i]);
          if constexpr (Flux)
            F = ds * hk * (uhat[i] * fg.fnx_at(i, nb, pa) + vhat[i] * fg.fny_at(i, nb, pa) -
                           f.dcoef[i] * hk * dp);
        } else {
          const real wk = fl.w[j];
          const real dbar = wk * f.dcoef[nb] + (1.0f - wk) * f.dcoef[i];
          const real sbar = wk * f.nbsum_ratio[nb] + (1.0f - wk) * f.nbsum_ratio[i];
          a = geo * dbar / (1.0f - sbar);
          if constexpr (Flux) {
            const real ub = wk * uhat[nb] + (1.0f - wk) * uhat[i];
            const real vb = wk * vhat[nb] + (1.0f - wk) * vhat[i];
            F = ds * hk * (ub * fg.fnx_at(i, nb, pa) + vb * fg.fny_at(i, nb, pa) - hk * dp * dbar);
          }
        }
      }
      fl.store_sym(acoef, j, a);
      if constexpr (Flux) fl.store_pair(flux, j, F);
    }
  }
}

}  // namespace

void dry_level_floor(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const real grav = m.hydro.set.grav;
  const bool three = f.p2.size() >= g.ncells;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet[i] != 0) continue;
    const real pb = grav * g.zb[i];
    f.p[i] = std::max(f.p[i], pb);
    f.p1[i] = std::max(f.p1[i], pb);
    if (three) f.p2[i] = std::max(f.p2[i], pb);
  }
}

void wetting_fronts_open(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  if (f.front.size1() < g.ncells || f.front.size2() < g.nmaxfaces) return;
  bool any = false;
  // A front needs a dry active cell beside a wet one.
  if (cells_all_wet(f.iwet, g.ncells)) {
    for (int i = 1; i <= g.ncells; ++i) std::fill_n(f.front.row(i), g.ncface[i], 0);
  } else {
    for (int i = 1; i <= g.ncells; ++i) {
      const int nf = g.ncface[i];
      for (int k = 1; k <= nf; ++k) {
        const bool open = wetting_front(g, f, i, g.cell2cell(i, k));
        f.front(i, k) = open ? 1 : 0;
        any = any || open;
      }
    }
  }
  // The structures only close fronts.
  f.fronts_open = any;
  struct_block_fronts(m.structs, m.grid, m.hydro);

  // Open boundaries: a dry cell of a water-level string whose level at the new time stands
  // above the cell's own (front 1, its ghost carrying that level), and the cells of a dry
  // flux string that take its discharge (front 2).
  const BndRecord& b = m.bnd;
  const HydroSettings& hs = m.hydro.set;
  auto level_fronts = [&](int count, const auto& records) {
    for (int r = 1; r <= count; ++r) {
      const auto& s = records[r];
      if (s.wse_bc.size() < s.ncells) continue;
      for (int j = 1; j <= s.ncells; ++j) {
        const int i = s.cells[j], k = s.faces[j], gh = g.cell2cell(i, k);
        if (gh <= g.ncells || f.iwet[i] != 0) continue;
        const real level = s.wse_bc[j];
        if (!(hs.grav * level > f.p[i])) continue;
        f.front(i, k) = 1;
        f.p[gh] = hs.grav * level;
        f.h[gh] = std::max(hs.hmin, level - g.zb[gh]);
        f.fronts_open = true;
      }
    }
  };
  level_fronts(b.nbnd_tide, b.bnd_tide_str);
  level_fronts(b.nbnd_wse, b.bnd_wse_str);
  level_fronts(b.nbnd_mwse, b.bnd_mwse_str);
  level_fronts(b.nbnd_mwsevel, b.bnd_mwsevel_str);
  level_fronts(b.nbnd_nest_wse, b.bnd_nest_wse_str);
  level_fronts(b.nbnd_nest_wsevel, b.bnd_nest_wsevel_str);
  level_fronts(b.nbnd_tdb_wse, b.bnd_tdb_wse_str);
  level_fronts(b.nbnd_tdb_wsevel, b.bnd_tdb_wsevel_str);
  for (int r = 1; r <= b.nbnd_flux; ++r) {
    const BndFluxStr& s = b.bnd_flux_str[r];
    if (!bnd_flux_dry_string(g, f, s)) continue;
    const real zdry = bnd_flux_dry_bed(g, hs, s);
    for (int j = 1; j <= s.ncells; ++j)
      if (g.zb[s.cells[j]] <= zdry) f.front(s.cells[j], s.faces[j]) = 2;
  }
}

void hydro_face_flux_step(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const int n = g.ncells;
  const real alpha = m.solver.solver_relax[2];

  // 1. Interpolation coefficients from the momentum matrix, read before it is overwritten.
  // uhat and vhat take the storage of spu and spv, whose U and V solve is done.
  CellField<real>& uhat = f.uhat();
  CellField<real>& vhat = f.vhat();
  for (int i = 1; i <= n; ++i) {
    const real sum = face_row_sum(f.acoef.row(i), g.ncface[i]);
    const real ap = std::max(sum - f.sp[i], kApFloor);
    const real wet = static_cast<real>(f.iwet[i]);
    const real r = alpha * wet / ap;
    f.nbsum_ratio[i] = sum * r;
    f.dcoef[i] = g.areap[i] * r;
    uhat[i] = (f.dpx[i] * f.dcoef[i] * f.h[i] + f.u[i]) * wet;
    vhat[i] = (f.dpy[i] * f.dcoef[i] * f.h[i] + f.v[i]) * wet;
  }

  // 2. and 3. Pressure-correction coefficients and face fluxes. Without the non-orthogonal
  // correction both come from one pass over the faces.
  const OwnedFaceList& fl = m.interp.faces;
  if (fl.ds.size() < fl.nfaces || fl.dn.size() < fl.nfaces)
    throw std::logic_error("face-flux step on an owned-face list built before the grid had its geometry");
  if (s.skewness_correction) {
    with_face_geometry(g, [&](auto geo) { face_coefs_and_fluxes<false>(m, geo); });
    flux_mominterp_grad(m);
  } else {
    with_face_geometry(g, [&](auto geo) { face_coefs_and_fluxes<true>(m, geo); });
  }
  wetting_fronts(m);
  bnd_flux_faces(m);

  // 4. Sources: su is minus the volume imbalance of the cell (m^3/s). The level enters
  // the three-level imbalance with the weight tcoef_new, so the diagonal carries it too:
  // with the time coefficient alone each outer iteration would correct only 1/tcoef_new of the
  // imbalance and the iterations would stall short of convergence. The converged level is
  // the same either way, since su vanishes there.
  const HydroTime& t = m.hydro.time;
  const real pfac = t.time_levels == TimeLevels::three ? t.tcoef_new : 1.0f;
  const ContinuityTime ct(s, t, f, n);
  auto sources = [&](auto three) {
    constexpr bool kThree = decltype(three)::value;
    for (int i = 1; i <= n; ++i) {
      const real sflux = face_row_sum(f.flux.row(i), g.ncface[i]);
      const real A = g.areap[i];
      const real coef = ct.coef(A);
      const real src = kThree ? ct.src(A, f.p1[i], f.p2[i]) : ct.src(A, f.p1[i]);
      f.sp[i] = pfac * coef;
      f.su[i] = f.p[i] * pfac * coef + src - sflux;
    }
  };
  if (ct.three) sources(std::true_type{});
  else sources(std::false_type{});

  // 5. Non-orthogonal source.
  if (s.skewness_correction && (g.ncells_joint > 0 || g.ncells_poly > 0)) skew_source(m);
}

void flux_mominterp_grad(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const FaceField<real>& w = m.interp.fintp;
  const SlopeLimiter lim = m.der.slope_limiter;
  const int n = g.ncells;
  // hydro_alloc sizes the gradients when the grid has skewed cells; a caller that switches
  // the correction on by hand later gets them here, once.
  for (CellField<real>* a : {&f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty, &f.ddcoefx, &f.ddcoefy})
    if (a->size() != g.ncells_total) a->assign(g.ncells_total, 0.0f);

  const CellField<real>& uhat = f.uhat();
  const CellField<real>& vhat = f.vhat();
  der_grad_vector(m.der, g, m.der.grad_op_wet, lim, uhat, vhat, f.duhatx, f.duhaty,
                  f.dvhatx, f.dvhaty);
  der_grad_limited(m.der, g, m.der.grad_op_wet, lim, f.dcoef, f.ddcoefx, f.ddcoefy);

  // Simple cells: an east/west face carries only the x terms, a north/south face the y terms.
  // Fn gives the face's normal along that axis.
  auto simple_face = [&](auto geo, int i, int k, const CellField<real>& hat, auto fn) {
    const int nb = g.cell2cell(i, k);
    if (nb < 1) return;
    const int kb = g.kback(i, k);
    real F = 0.0f;
    if (f.iwet[i] * f.iwet[nb] != 0) {
      const real hk = f.hk(i, k);
      const real dp = (f.p[nb] - f.p[i]) / geo.dn(i, k);
      real ub, db;
      if (nb > n) {
        ub = hat[i];
        db = f.dcoef[i];
      } else {
        const real wk = w(i, k);
        ub = wk * hat[nb] + (1.0f - wk) * hat[i];
        db = wk * f.dcoef[nb] + (1.0f - wk) * f.dcoef[i];
      }
      F = geo.ds(i, k) * hk * (ub * fn(i, k) - hk * db * dp);
    }
    store_pair(f.flux, i, k, nb, kb, F);
  };
  with_face_geometry(g, [&](auto geo) {
    const auto fnx = [geo](int i, int k) { return geo.fnx(i, k); };
    const auto fny = [geo](int i, int k) { return geo.fny(i, k); };
    for (int j = 1; j <= g.ncells_simple; ++j) {
      const int i = g.id_simple[j];
      for (int l = 1; l <= g.nxface[i]; ++l) simple_face(geo, i, g.kxface(i, l), uhat, fnx);
      for (int l = 1; l <= g.nyface[i]; ++l) simple_face(geo, i, g.kyface(i, l), vhat, fny);
    }
  });

  // Joint cells: one side is shifted along the face to the normal through the face centre:
  // the own side when its offset counts, else the neighbour's.
  auto joint_face = [&](int i, int k, const CellField<real>& hat, const CellField<real>& dhat,
                        const CellField<real>& dpd, const CellField<real>& ddc,
                        auto rp, real (*fn)(const GridRecord&, int, int)) {
    const int nb = g.cell2cell(i, k);
    if (nb < 1) return;
    const int kb = g.kback(i, k);
    real F = 0.0f;
    if (f.iwet[i] * f.iwet[nb] != 0) {
      const real hk = f.hk(i, k);
      const real dn = grid_dn(g, i, k);
      if (nb > n) {
        F = grid_ds(g, i, k) * hk * (hat[i] * fn(g, i, k) - f.dcoef[i] * hk * (f.p[nb] - f.p[i]) / dn);
      } else {
        const real wk = w(i, k);
        const real o = rp(i, k);
        const real o2 = kb >= 1 ? rp(nb, kb) : 0.0f;
        real G, db, ub;
        if (std::fabs(o) > kOffsetMin) {
          G = (f.p[nb] - f.p[i] - dpd[i] * o) / dn;
          db = wk * f.dcoef[nb] + (1.0f - wk) * (f.dcoef[i] + ddc[i] * o);
          ub = wk * hat[nb] + (1.0f - wk) * (hat[i] + dhat[i] * o);
        } else if (std::fabs(o2) > kOffsetMin) {
          G = (f.p[nb] + dpd[nb] * o2 - f.p[i]) / dn;
          db = wk * (f.dcoef[nb] + ddc[nb] * o2) + (1.0f - wk) * f.dcoef[i];
          ub = wk * (hat[nb] + dhat[nb] * o2) + (1.0f - wk) * hat[i];
        } else {
          G = (f.p[nb] - f.p[i]) / dn;
          db = wk * f.dcoef[nb] + (1.0f - wk) * f.dcoef[i];
          ub = wk * hat[nb] + (1.0f - wk) * hat[i];
        }
        F = grid_ds(g, i, k) * hk * (ub * fn(g, i, k) - hk * db * G);
      }
    }
    store_pair(f.flux, i, k, nb, kb, F);
  };
  const RectOffset<grid_rect_rpx> rect_rpx{g};
  const RectOffset<grid_rect_rpy> rect_rpy{g};
  for (int j = 1; j <= g.ncells_joint; ++j) {
    const int i = g.id_joint[j];
    for (int l = 1; l <= g.nxface[i]; ++l)
      joint_face(i, g.kxface(i, l), uhat, f.duhaty, f.dpy, f.ddcoefy, rect_rpy, grid_fnx);
    for (int l = 1; l <= g.nyface[i]; ++l)
      joint_face(i, g.kyface(i, l), vhat, f.dvhatx, f.dpx, f.ddcoefx, rect_rpx, grid_fny);
  }

  // Polygon cells: both sides reconstructed at the points nearest the face centre.
  for (int i = 1; i <= g.ncells_poly; ++i) {
    for (int l = 1; l <= g.nxyface[i]; ++l) {
      const int k = g.kxyface(i, l);
      const int nb = g.cell2cell(i, k);
      if (nb < 1) continue;
      const int kb = g.kback(i, k);
      real F = 0.0f;
      if (f.iwet[i] * f.iwet[nb] != 0) {
        const real hk = f.hk(i, k);
        const real fnx = g.fnx(i, k), fny = g.fny(i, k);
        const real dn = g.dn(i, k);
        if (nb > n) {
          F = g.ds(i, k) * hk *
              (uhat[i] * fnx + vhat[i] * fny - f.dcoef[i] * f.h[i] * (f.p[nb] - f.p[i]) / dn);
        } else {
          const real wk = w(i, k);
          const real rx = g.rpx(i, k), ry = g.rpy(i, k);
          const real rbx = kb >= 1 ? g.rpx(nb, kb) : 0.0f;
          const real rby = kb >= 1 ? g.rpy(nb, kb) : 0.0f;
          const real ui = uhat[i] + f.duhatx[i] * rx + f.duhaty[i] * ry;
          const real un = uhat[nb] + f.duhatx[nb] * rbx + f.duhaty[nb] * rby;
          const real vi = vhat[i] + f.dvhatx[i] * rx + f.dvhaty[i] * ry;
          const real vn = vhat[nb] + f.dvhatx[nb] * rbx + f.dvhaty[nb] * rby;
          const real dps = (f.p[nb] + f.dpx[nb] * rbx + f.dpy[nb] * rby) -
                           (f.p[i] + f.dpx[i] * rx + f.dpy[i] * ry);
          const real db = wk * f.dcoef[nb] + (1.0f - wk) * f.dcoef[i];
          F = g.ds(i, k) * hk *
              ((wk * un + (1.0f - wk) * ui) * fnx + (wk * vn + (1.0f - wk) * vi) * fny -
               hk * db * dps / dn);
        }
      }
      store_pair(f.flux, i, k, nb, kb, F);
    }
  }
}

void hydro_pcorr_update(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& s = m.hydro.set;
  const BndRecord& b = m.bnd;
  const int n = g.ncells;
  const int nt = g.ncells_total;

  // 1. Ghost pp behind walls and the cells of flux and cross-shore strings.
  const BndWallFaces& wall = b.bnd_wall_faces;
  for (int j = 1; j <= wall.nfaces; ++j) {
    const int i = wall.cells[j];
    const int nb = g.cell2cell(i, wall.faces[j]);
    if (nb > n) f.pp[nb] = f.pp[i];
  }
  auto copy_pp = [&](int i, int, int nb) { f.pp[nb] = f.pp[i]; };
  for_string_ghosts(g, b, BndKind::flux, copy_pp);
  // A cross-shore face that water leaves keeps the correction towards its marched level,
  // which its flux takes below.
  for (int r = 1; r <= b.nbnd_xshore; ++r) {
    const BndXshoreStr& xs = b.bnd_xshore_str[r];
    for (int j = 1; j <= xs.ncells; ++j) {
      const int i = xs.cells[j], nb = g.cell2cell(i, xs.faces[j]);
      if (nb <= n || (bnd_xshore_leaving(xs, j) && f.iwet[i] * f.iwet[nb] != 0)) continue;
      f.pp[nb] = f.pp[i];
    }
  }

  // 2. Gradient of the correction.
  der_grad_limited(m.der, g, m.der.grad_op_wet, m.der.slope_limiter, f.pp, f.dppx, f.dppy);

  // 3. Velocities and fluxes; the faces between wet cells and the wetting fronts carry a
  // coefficient, every other face has none.
  const OwnedFaceList& fl = m.interp.faces;
  const real* acoef = f.acoef.data();
  real* flux = f.flux.data();
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] != 0) {
      const real fac = f.h[i] * f.dcoef[i] / (1.0f - f.nbsum_ratio[i]);
      f.u[i] -= f.dppx[i] * fac;
      f.v[i] -= f.dppy[i] * fac;
    }
    const int jend = fl.first[i + 1];
    for (int j = fl.first[i]; j < jend; ++j) {
      const int nb = fl.nb[j];
      const int pa = fl.pos[j], pb = fl.posb[j];
      // The face's coefficient as assembled: an imposed level moves the coefficient of a
      // boundary face into the sources of the cell's row, and the ghost keeps its copy
      // (a cross-shore face the one its row took). The flux through that face must still
      // take the correction, or the water the solve let through the boundary would be
      // lost. (Walls have dry ghosts, and the ghosts of flux strings carry the cell's own
      // correction.)
      const real a = nb > n && pb >= 0 ? acoef[pb] : acoef[pa];
      if (a == 0.0f) continue;
      fl.store_pair(flux, j, flux[pa] - (f.pp[nb] - f.pp[i]) * a);
    }
  }

  // 4. Non-orthogonal part of the flux correction.
  if (s.skewness_correction) {
    auto joint_face = [&](int i, int k, int nb, int kb, const CellField<real>& dpp, auto rp) {
      const real o = rp(i, k);
      if (std::fabs(o) > kOffsetMin) {
        store_pair(f.flux, i, k, nb, kb, f.flux(i, k) + dpp[i] * f.acoef(i, k) * o);
      } else if (kb >= 1 && std::fabs(rp(nb, kb)) > kOffsetMin) {
        store_pair(f.flux, i, k, nb, kb, f.flux(i, k) - f.acoef(i, k) * dpp[nb] * rp(nb, kb));
      }
    };
    auto poly_face = [&](int i, int k, int nb, int kb) {
      if (kb < 1) return;
      const real d = (f.dppx[i] * g.rpx(i, k) + f.dppy[i] * g.rpy(i, k) - f.dppx[nb] * g.rpx(nb, kb) -
                      f.dppy[nb] * g.rpy(nb, kb)) *
                     f.acoef(i, k);
      store_pair(f.flux, i, k, nb, kb, f.flux(i, k) + d);
    };
    // Faces to ghost cells take no non-orthogonal part here.
    for_skew_faces(g, f, n, joint_face, poly_face);
  }

  // 5. Level and depth of every cell, ghosts included; pp keeps a part of the correction
  // as the starting value of the next solve.
  const real relax = s.pres_relax, keep = s.pres_corr_factor;
  const real gravinv = s.gravinv, hmin = s.hmin;
  for (int i = 1; i <= nt; ++i) {
    f.p[i] += relax * f.pp[i];
    f.pp[i] *= keep;
    f.h[i] = std::max(hmin, f.p[i] * gravinv - g.zb[i]);
  }

  // 6. Ghost levels: walls copy p; flux strings copy p and recompute h; cross-shore
  // strings only where the water enters or stands.
  for (int j = 1; j <= wall.nfaces; ++j) {
    const int i = wall.cells[j];
    const int nb = g.cell2cell(i, wall.faces[j]);
    if (nb > n) f.p[nb] = f.p[i];
  }
  for_string_ghosts(g, b, BndKind::flux, [&](int i, int, int nb) {
    f.p[nb] = f.p[i];
    f.h[nb] = std::max(hmin, f.p[nb] * gravinv - g.zb[nb]);
  });
  for (int r = 1; r <= b.nbnd_xshore; ++r) {
    const BndXshoreStr& s = b.bnd_xshore_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      if (bnd_xshore_leaving(s, j)) continue;
      const int i = s.cells[j], nb = g.cell2cell(i, s.faces[j]);
      if (nb <= n) continue;
      f.p[nb] = f.p[i];
      f.h[nb] = std::max(hmin, f.p[nb] * gravinv - g.zb[nb]);
    }
  }
}

void flux_init(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const FaceField<real>& w = m.interp.fintp;
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const int nown = g.nxyface[i];
    for (int l = 1; l <= nown; ++l) {
      const int k = g.kxyface(i, l);
      const int nb = g.cell2cell(i, k);
      if (nb < 1) continue;
      const int kb = g.kback(i, k);
      const real fnx = grid_fnx(g, i, k), fny = grid_fny(g, i, k);
      const real wk = w(i, k);
      const real F = grid_ds(g, i, k) * f.hk(i, k) * static_cast<real>(f.iwet[i] * f.iwet[nb]) *
                     ((1.0f - wk) * (f.u[i] * fnx + f.v[i] * fny) +
                      wk * (f.u[nb] * fnx + f.v[nb] * fny));
      store_pair(f.flux, i, k, nb, kb, F);
    }
  }
  bnd_flux_faces(m);
}

void hydro_velocity_gradients(Model& m) {
  FlowState& f = m.hydro.flow;
  der_grad_vector(m.der, m.grid, m.der.grad_op_wet, m.der.slope_limiter, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy);
}

void hydro_refresh_gradients(Model& m, bool limit_pressure, bool velocity) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const SlopeLimiter lim = m.der.slope_limiter;
  if (velocity) hydro_velocity_gradients(m);
  if (limit_pressure && static_cast<int>(lim) > 0) der_limit_scalar(g, m.der, f.p, lim, f.dpx, f.dpy);
  interp_cell_to_face(g, m.interp, f.iwet, m.hydro.set.skewness_correction, f.p, FaceMethod::wet_side,
                      f.hk, &f.dpx, &f.dpy);
  with_active_face_geometry(g, [&](auto geo) { face_depths_and_gradient(m, geo); });
}

void hydro_init_gradients(Model& m) {
  FlowState& f = m.hydro.flow;
  const GridRecord& g = m.grid;
  // Scratch of the pressure-correction source, sized once before the first step.
  if (g.ncells_joint > 0 || g.ncells_poly > 0)
    f.skew_src.assign(g.ncells_total, g.nmaxfaces, 0.0f);
  hydro_refresh_gradients(m, true);
}

}  // namespace qel
