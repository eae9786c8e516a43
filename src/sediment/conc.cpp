// The total-load concentration equation of one size class: temporal and exchange terms,
// face coefficients, dry cells, the higher-order correction, open boundaries and
// structures, the solve as equation 4, the clip, the residuals and the gradients.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/model.h"
#include "numerics/advection.h"
#include "numerics/advection_corr.h"
#include "numerics/choices.h"
#include "numerics/dump_cell.h"
#include "numerics/gradient.h"
#include "numerics/solver.h"
#include "sediment/transport.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr int kEqSed = 4;

[[noreturn]] void coef_error(DiagRecord& diag, int i, int k, real a) {
  diag_print_error(diag, {"Problem calculating transport capacity", "  Cell: " + std::to_string(i),
                          "  Face: " + std::to_string(k), "  Coefficient: " + ftext::list_field(a)});
}

// Face coefficients of every active cell with the face function `coef`.
template <class Coef>
void face_coefs(Model& m, int ks, CellField<real>& phi, Coef coef) {
  SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const FaceField<real>& fintp = m.interp.fintp;
  FaceField<real>& acoef = f.acoef;
  const int n = g.ncells;
  const real bd = s.bedload_dispersion * s.diam[ks];
  const CellField<real>& ustar = m.fric.ustar;
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface[i];
    const real rs_i = s.rsk(i, ks);
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= 0) {
        acoef(i, k) = 0.0f;
        continue;
      }
      const real w = fintp(i, k);
      const real r = (1.0f - w) * rs_i + w * s.rsk(nb, ks);
      const real D = (1.0f - r) * bd * ustar[i] + r * s.visk_sed(i, k) * f.hk(i, k) * grid_dsxy(g, i, k);
      const real a = coef(D, f.flux(i, k));
      if (!(std::fabs(a) <= 1e20f)) coef_error(m.diag, i, k, a);
      acoef(i, k) = a;
    }
    if (f.iwet[i] == 1) {
      // No exchange with a dry neighbour, which carries this cell's value.
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb > 0 && f.iwet[nb] == 0) {
          phi[nb] = phi[i];
          acoef(i, k) = 0.0f;
        }
      }
    } else {
      // A dry cell takes the mean of its wet neighbours, or a geometric mean of all its
      // active neighbours when none is wet.
      int nwet = 0;
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb > 0 && nb <= n && f.iwet[nb] == 1) ++nwet;
      }
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        const bool active = nb > 0 && nb <= n;
        if (nwet == 0)
          acoef(i, k) = active ? grid_dsxy(g, i, k) : 0.0f;
        else
          acoef(i, k) = (active && f.iwet[nb] == 1) ? 1.0f : 0.0f;
      }
      f.su[i] = 0.0f;
      f.sp[i] = 0.0f;
      s.c_time[i] = 0.0;
    }
  }
}

// Mass (kg/s) the solved equation moves out through the faces of the boundary strings:
// F c at an outflow face; at an inflow face the closure put the face coefficient a (now
// in bnd_af) on the cell, so the face carries (a + F) c - a c_ghost.
double string_efflux(const SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const BndRecord& b,
                     const CellField<real>& phi) {
  const FlowState& f = hydro.flow;
  double e = 0.0;
  int nf = 0;
  for (int j = 1; j <= b.nbnd_cellstr; ++j) {
    const BndCellString& str = b.bnd_cellstr[j];
    for (int c = 1; c <= str.ncells; ++c) {
      ++nf;
      const int ic = str.cells[c], k = str.faces[c];
      const int gc = g.cell2cell(ic, k);
      if (f.iwet[ic] == 0 || gc <= 0) continue;
      const double F = f.flux(ic, k), a = s.bnd_af[nf];
      e += F < 0.0 ? (a + F) * phi[ic] - a * phi[gc] : F * phi[ic];
    }
  }
  return e;
}

// A link of cell i to a known concentration `value` (kg/m^3) with coefficient a: the
// diagonal takes -a, the source a value.
void sed_conc_add_link(SedRecord& s, HydroRecord& hydro, int ks, int i, real a, real value) {
  FlowState& f = hydro.flow;
  const dreal sp0 = f.sp[i];
  f.sp[i] -= a;
  // What the 32-bit diagonal rounded away is taken off the storage source at the previous
  // concentration, so that source and diagonal stay a pair (a uniform field at the link's
  // value meets its row exactly).
  const dreal rounded = static_cast<dreal>(f.sp[i]) - (sp0 - static_cast<dreal>(a));
  const dreal c1 = (s.Ctk1(i, ks) + s.Ctk_rem1(i, ks)) / static_cast<dreal>(s.btk1(i, ks));
  s.c_time[i] += static_cast<dreal>(a) * value - rounded * c1;
}

}  // namespace

void sed_conc_coefs(Model& m, int ks, CellField<real>& phi) {
  SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroTime& t = m.hydro.time;
  const int n = g.ncells;
  const real dt = t.dt;

  // 1. Temporal terms (replacing sp; su starts empty). The source of the equation is held in
  // double in c_time: the storage terms here, the links to known concentrations of the bed
  // exchange and the inflow faces below; su keeps the rest (higher-order correction,
  // structures) until it becomes the residual of the iterate. The
  // correction factor turns the depth-mean concentration into the total load that the flux
  // carries. The source is formed in double from the previous levels with their remainders
  // and from the 32-bit diagonal itself: the storage terms of a uniform field then cancel
  // exactly in the residual of the iterate, as they do in the balance of the content.
  CellField<dreal>& src = s.c_time;
  const bool rem2 = s.Ctk_rem2.size1() >= n;
  if (t.time_levels == TimeLevels::two) {
    for (int i = 1; i <= n; ++i) {
      const real tc = static_cast<real>(f.iwet[i]) * g.areap[i] / dt;
      const real x = (1.0f / s.btk(i, ks) - 1.0f) * f.h[i];  // new level's part of the diagonal
      f.su[i] = 0.0f;
      f.sp[i] = -tc * (x + f.h1[i]);
      const dreal c1 = (s.Ctk1(i, ks) + s.Ctk_rem1(i, ks)) / static_cast<dreal>(s.btk1(i, ks));
      src[i] = -(static_cast<dreal>(f.sp[i]) + static_cast<dreal>(tc) * x) * c1;
    }
  } else {
    const real a = t.tcoef_new, b = t.tcoef_old, c = t.tcoef_older;
    for (int i = 1; i <= n; ++i) {
      const real tc = static_cast<real>(f.iwet[i]) * g.areap[i] / dt;
      const real y = a * f.h[i] * (1.0f / s.btk(i, ks) - 1.0f);
      f.su[i] = 0.0f;
      f.sp[i] = -tc * (y + b * f.h1[i] - c * f.h2[i]);
      // b h1 C1 - c h2 C2 written as (b h1 - c h2) C1 + c h2 (C1 - C2).
      const dreal c1 = (s.Ctk1(i, ks) + s.Ctk_rem1(i, ks)) / static_cast<dreal>(s.btk1(i, ks));
      const dreal c2 = (s.Ctk2(i, ks) + (rem2 ? s.Ctk_rem2(i, ks) : 0.0)) / static_cast<dreal>(s.btk2(i, ks));
      src[i] = -(static_cast<dreal>(f.sp[i]) + static_cast<dreal>(tc) * y) * c1 +
               static_cast<dreal>(tc) * c * f.h2[i] * (c1 - c2);
    }
  }

  // 2. Hard bottom: no more erosion in one step than the sediment above it.
  if (s.nhardbottom > 0) {
    const real T = std::max(s.morfac, 1.0f) * dt;
    const real ws = s.wsfall[ks];
    for (int jj = 1; jj <= s.nhardbottom; ++jj) {
      const int j = s.hardbottom_cells[jj];
      const real p = s.pbk(j, ks, 1), a = s.alphat[j];
      real cmax = s.rhosed * s.solid_frac * p * (g.zb[j] - s.hardbottom[j]) / (T * ws * a) + phi[j] +
                  s.Sb(j, ks) / (a * ws + 1e-6f);
      cmax = std::max(cmax, 0.0f) / std::max(p, 1e-6f);
      s.CtstarP(j, ks) = std::min(s.CtstarP(j, ks), cmax);
    }
  }

  // 3. Exchange with the bed toward the fractional capacity, then the faces.
  const real ws = s.wsfall[ks];
  for (int i = 1; i <= n; ++i) {
    s.Ctkstar(i, ks) = s.CtstarP(i, ks) * s.pbk(i, ks, 1);
    const real e = g.areap[i] * s.alphat[i] * ws;
    sed_conc_add_link(s, m.hydro, ks, i, e, s.Ctkstar(i, ks));
  }
  const AdvectFace ff = advection_row(m.hydro.set.advection_scheme).scalar_face;
  with_advect_face(ff, [&](auto coef) { face_coefs(m, ks, phi, coef); });
}

void sed_conc_solve(Model& m, int ks) {
  SedRecord& s = m.sed;
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  const int n = g.ncells, nt = g.ncells_total;
  CellField<real>& phi = s.c_work;
  CellField<real>& gx = s.gx_work;
  CellField<real>& gy = s.gy_work;
  for (int i = 1; i <= nt; ++i) {
    phi[i] = s.Ctk(i, ks);
    gx[i] = s.dCtkx(i, ks);
    gy[i] = s.dCtky(i, ks);
  }

  sed_conc_coefs(m, ks, phi);

  // 4. Higher-order correction with the gradients of the previous solve.
  const AdvCorrInputs in{g, f.flux, f.acoef, f.iwet, m.interp.fintp};
  hoadv_scalar(in, hs.advection_scheme, hs.skewness_correction, phi, gx, gy, f.su);

  // 5. Open boundaries: inflow faces carry the ghost cell's capacity, the others a zero
  // gradient; either way the link becomes a known value.
  const BndRecord& b = m.bnd;
  const bool budget = !s.bnd_af.empty();
  int nf = 0;
  for (int j = 1; j <= b.nbnd_cellstr; ++j) {
    const BndCellString& str = b.bnd_cellstr[j];
    for (int c = 1; c <= str.ncells; ++c) {
      ++nf;
      const int ic = str.cells[c], k = str.faces[c];
      if (budget) s.bnd_af[nf] = 0.0f;
      if (f.iwet[ic] == 0) continue;
      const int gc = g.cell2cell(ic, k);
      if (gc <= 0) continue;
      if (budget) s.bnd_af[nf] = f.acoef(ic, k);
      if (f.flux(ic, k) < 0.0f) {
        phi[gc] = s.pbk(ic, ks, 1) * s.CtstarP(gc, ks);
        sed_conc_add_link(s, m.hydro, ks, ic, f.acoef(ic, k), phi[gc]);
      } else {
        phi[gc] = phi[ic];
        s.pbk(gc, ks, 1) = s.pbk(ic, ks, 1);
      }
      f.acoef(ic, k) = 0.0f;
    }
  }

  // 6. Structures.
  struct_sed_terms(m.structs, m.grid, m.hydro, m.sed, ks);

  // The equation is solved for the correction of the concentrations, the relaxed solve in
  // the form of its residual: the same iterates as solving for the concentrations
  // themselves, without the round-off of a source the size of the suspended mass. su
  // becomes the residual of the iterate, formed in double from differences.
  for (int i = 1; i <= n; ++i) {
    const dreal ci = phi[i] + s.Ctk_rem(i, ks);
    dreal r = s.c_time[i] + static_cast<dreal>(f.su[i]) + static_cast<dreal>(f.sp[i]) * ci;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > 0) r += static_cast<dreal>(f.acoef(i, k)) * (phi[nb] + s.Ctk_rem(nb, ks) - ci);
    }
    f.su[i] = static_cast<real>(r);
  }

  // 7. In debug mode a coefficient that is not a number dumps its cell before the solve.
  if (m.diag.debug_mode) coef_nan_check(m, kEqSed);

  // 8. Solve; a failure leaves the diagnostic datasets and stops.
  CellField<real>& delta = s.c_delta;
  delta.fill(0.0f);
  solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, f.su, f.sp, s.sed_res, delta, kEqSed);
  if (m.solver.solve_status == SolveStatus::failed) {
    if (s.debug_dump) s.debug_dump(m);
    throw RunStop{1};
  }
  s.sed_res_max = std::max(s.sed_res_max, m.solver.solver_rms[kEqSed]);

  // 10-11. Correction, clip (the 32-bit field takes the rounded concentration and the
  // remainder the rest), residuals.
  const dreal cmax = s.capacity_max;
  for (int i = 1; i <= n; ++i) {
    const dreal c = std::min(std::max(phi[i] + s.Ctk_rem(i, ks) + static_cast<dreal>(delta[i]), 0.0), cmax);
    phi[i] = static_cast<real>(c);
    s.Ctk_rem(i, ks) = c - static_cast<dreal>(phi[i]);
    s.conc_res[i] = std::min(s.conc_res[i], s.sed_res[i]);
  }

  if (budget) s.bnd_efflux[static_cast<std::size_t>(ks)] = string_efflux(s, g, m.hydro, m.bnd, phi);

  // 12. Gradients: the diffusion part of the transport vector reads them on every grid,
  // the higher-order correction of the next solve where it needs them.
  der_grad_limited(m.der, g, m.der.grad_op_wet, m.der.slope_limiter, phi, gx, gy);

  for (int i = 1; i <= nt; ++i) {
    s.Ctk(i, ks) = phi[i];
    s.dCtkx(i, ks) = gx[i];
    s.dCtky(i, ks) = gy[i];
  }
}

}  // namespace qel
