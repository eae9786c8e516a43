// The salinity transport step: one implicit finite-volume equation per active cell for the
// depth-averaged advection and diffusion of salt, assembled once per step, corrected for
// higher-order advection in every iteration and solved as equation 5.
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
#include "salinity/salinity.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr int kEqSalinity = 5;

std::string iteration_line(int n, real r) { return "    " + ftext::I(n, 10) + " " + ftext::E(r, 13, 4) + " "; }

// Storage and face coefficients. The storage term uses the depths of the previous levels
// (h1, h2): with the face fluxes of the continuity equation this keeps the total salt.
// The source holds the previous levels' salinities with their remainders, in double, and
// is formed from the diagonal (-sp sal1 plus the three-level difference), so that a
// uniform field meets its own diagonal exactly and the storage terms cancel to round-off
// of double in the residual of each iteration.
void assemble(SalRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  const HydroTime& t = hydro.time;
  const int n = g.ncells;
  const real dt = t.dt;
  if (t.time_levels == TimeLevels::two) {
    for (int i = 1; i <= n; ++i) {
      const real c = g.areap[i] / dt;
      f.sp[i] = -c * f.h1[i];
      s.sal_source[i] = -static_cast<dreal>(f.sp[i]) * (s.sal1[i] + s.sal_rem1[i]);
    }
  } else {
    const real th = hydro.set.implicit_weight;
    const real w1 = 1.0f + th, w2 = 0.5f * th;
    for (int i = 1; i <= n; ++i) {
      const real c = g.areap[i] / dt;
      const real sp = c * (w2 * f.h2[i] - w1 * f.h1[i]);
      f.sp[i] = sp;
      // w1 h1 sal1 - w2 h2 sal2 written as (w1 h1 - w2 h2) sal1 + w2 h2 (sal1 - sal2).
      const dreal s1 = s.sal1[i] + s.sal_rem1[i], s2 = s.sal2[i] + s.sal_rem2[i];
      s.sal_source[i] = -static_cast<dreal>(sp) * s1 + static_cast<dreal>(c * w2 * f.h2[i]) * (s1 - s2);
    }
  }
  const real rschmidt = 1.0f / s.sal_schmidt;
  const AdvectFace face = advection_row(hydro.set.advection_scheme).scalar_face;
  with_advect_face(face, [&](auto coef) {
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= g.ncface[i]; ++k) {
        const real D = f.visk_transport(i, k) * rschmidt * f.hk(i, k) * grid_dsxy(g, i, k);
        f.acoef(i, k) = coef(D, f.flux(i, k));
      }
  });
}

// The range of the wet active cells: mean, and the extremes with the first cell of a tie.
void range_report(const SalRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const CellField<real>& sal = s.sal;
  int cnt = 0;
  double sum = 0.0;
  real smax = -1.0e6f, smin = 1.0e6f;
  int imax = 1, imin = 1;
  for (int i = 1; i <= g.ncells; ++i) {
    if (f.iwet[i] != 1) continue;
    ++cnt;
    sum += sal[i];
    if (sal[i] > smax) {
      smax = sal[i];
      imax = i;
    }
    if (sal[i] < smin) {
      smin = sal[i];
      imin = i;
    }
  }
  const real avg = static_cast<real>(sum / (cnt < 2 ? 1 : cnt));
  auto id = [&](int i) { return g.full_id.size() >= i ? g.full_id[i] : i; };
  diag_print_message(diag, {"   salavg=" + ftext::F(avg, 6, 3) + ", salmax(" + ftext::I(id(imax), 6) +
                            ")=" + ftext::F(smax, 6, 3) + ", salmin(" + ftext::I(id(imin), 6) +
                            ")=" + ftext::F(smin, 6, 3)});
}

// Residual of the salinity equation at the iterate sal + sal_rem, in double, into su
// (the higher-order correction already there is added): su + sp s + sum a (s_nb - s).
// Formed from differences, it is as accurate as the change it measures, where the 32-bit
// form su - ap s cancels two numbers of the size of the content and keeps its round-off.
// Returns the salt imbalance of the wet cells, sum of the residuals, and the size of their
// sources, sum |sal_source| (ppt m^3/s both).
struct SalImbalance {
  dreal sum = 0.0;
  dreal scale = 0.0;
};
SalImbalance iterate_residual(const SalRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  const int n = g.ncells;
  SalImbalance b;
  for (int i = 1; i <= n; ++i) {
    const dreal si = s.sal[i] + s.sal_rem[i];
    dreal r = s.sal_source[i] + static_cast<dreal>(f.su[i]) + static_cast<dreal>(f.sp[i]) * si;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      r += static_cast<dreal>(f.acoef(i, k)) * (s.sal[nb] + s.sal_rem[nb] - si);
    }
    f.su[i] = static_cast<real>(r);
    if (f.iwet[i] == 1) {
      b.sum += r;
      b.scale += std::fabs(s.sal_source[i]);
    }
  }
  return b;
}

// Adds the solved correction to the salinity, the 32-bit field taking the rounded sum and
// the remainder the rest.
void apply_correction(SalRecord& s, const GridRecord& g) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const dreal x = s.sal[i] + s.sal_rem[i] + static_cast<dreal>(s.sal_delta[i]);
    s.sal[i] = static_cast<real>(x);
    s.sal_rem[i] = x - static_cast<dreal>(s.sal[i]);
  }
}

// Salt imbalance of an iterate, as a fraction of the sources, below which the iterations
// may stop: even a thousand steps that all left it with the same sign would move the
// content by less than 1e-7.
constexpr dreal kContentTolerance = 1e-10;

}  // namespace

void sal_wet_mask(SalRecord& s, const GridRecord& g, HydroRecord& hydro, const StructRecord& structs) {
  FlowState& f = hydro.flow;
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface[i];
    if (f.iwet[i] == 1) {
      for (int k = 1; k <= nf; ++k) f.acoef(i, k) *= static_cast<real>(f.iwet[g.cell2cell(i, k)]);
      continue;
    }
    // A dry cell follows its neighbours: the plain mean of the wet ones, or without any,
    // the dsxy-weighted mean of the active ones.
    s.sal_source[i] = 0.0;
    f.sp[i] = 0.0f;
    int nwet = 0;
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= n && f.iwet[nb] == 1) ++nwet;
    }
    real asum = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      const bool active = nb >= 1 && nb <= n;
      real a = 0.0f;
      if (nwet == 0) a = active ? grid_dsxy(g, i, k) : 0.0f;
      else a = active && f.iwet[nb] == 1 ? 1.0f : 0.0f;
      f.acoef(i, k) = a;
      asum += a;
    }
    // Without an active neighbour the cell keeps its value (a zero row has no solution).
    if (asum == 0.0f) {
      f.sp[i] = -1.0f;
      s.sal_source[i] = s.sal[i] + s.sal_rem[i];
    }
  }
  // Boundary strings: zero gradient at outflow and still faces; inflow carries the string's
  // boundary salinity.
  for (const SalBndRecord& b : s.sal_bnd) {
    for (int j = 1; j <= b.str_ncells; ++j) {
      const int i = b.str_cells[j];
      const int k = b.str_faces[j];
      if (i < 1 || i > n || k < 1) continue;
      const int gc = g.cell2cell(i, k);
      if (f.flux(i, k) >= 0.0f) {
        s.sal[gc] = s.sal[i];
      } else {
        const real sin = b.sal_bc;
        const real a = f.acoef(i, k);
        s.sal[gc] = sin;
        const dreal sp0 = f.sp[i];
        f.sp[i] -= a;
        // What the 32-bit diagonal rounded away is taken off the storage source at the
        // previous salinity, so that source and diagonal stay a pair (a uniform field at
        // the inflow's salinity meets its row exactly).
        const dreal rounded = static_cast<dreal>(f.sp[i]) - (sp0 - static_cast<dreal>(a));
        s.sal_source[i] += static_cast<dreal>(sin) * a - rounded * (s.sal1[i] + s.sal_rem1[i]);
      }
      f.acoef(i, k) = 0.0f;
    }
  }
  struct_sal_terms(structs, g, hydro);
}

void sal_solve(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  SalRecord& s = m.sal;
  std::ostream& con = *m.diag.con.out;

  sal_bc_update(s, m.hydro.time.time_hrs);
  assemble(s, g, m.hydro);
  sal_wet_mask(s, g, m.hydro, m.structs);
  if (m.diag.debug_mode) coef_nan_check(m, kEqSalinity);
  diag_print_message(m.diag, {" Salinity: iter     Sal_res"});
  m.solver.solver_rms[kEqSalinity] = 100.0f;

  const AdvectionScheme scheme = m.hydro.set.advection_scheme;
  const bool skew = m.hydro.set.skewness_correction;
  const bool gradient = hoadv_scalar_needs_gradient(g, scheme, skew);
  const AdvCorrInputs in{g, f.flux, f.acoef, f.iwet, m.interp.fintp};
  int last = 0;
  real r = m.solver.solver_rms[kEqSalinity];
  // Each iteration solves for the correction of the current salinity, the equation's
  // relaxed solve in the form of its residual: the same iterates as solving for sal itself,
  // without the round-off of a source the size of the content.
  for (int it = 1; it <= s.sal_max_iter; ++it) {
    f.su.fill(0.0f);
    if (gradient) der_grad_limited(m.der, g, m.der.grad_op_wet, m.der.slope_limiter, s.sal, s.dsalx, s.dsaly);
    hoadv_scalar(in, scheme, skew, s.sal, s.dsalx, s.dsaly, f.su);
    struct_sal_inflow(m.structs, g, s.sal, s.sal_rem, f.su);
    const SalImbalance b = iterate_residual(s, g, m.hydro);
    s.sal_delta.fill(0.0f);
    solve_matrix(m.solver, g, f.iwet, m.diag, f.acoef, f.su, f.sp, s.sal_res, s.sal_delta, kEqSalinity);
    apply_correction(s, g);
    r = m.solver.solver_rms[kEqSalinity];
    last = it;
    if (it == 1 || it % 10 == 0) con << iteration_line(it, r) << '\n';
    // The residual norm alone stops while the salt content may still be off by a part
    // in 1e7 per step: the imbalance must be within its tolerance too.
    if (r < s.sal_tolerance && it > 5 && std::fabs(b.sum) <= kContentTolerance * b.scale) break;
  }
  if (last >= 1) {
    if (last % 10 != 0) con << iteration_line(last, r) << '\n';
    DiagRecord& d = m.diag;
    const bool opened = diag_file_acquire(d);
    if (d.file.is_open()) d.file << iteration_line(last, r) << '\n';
    diag_file_release(d, opened);
  }
  range_report(s, g, m.hydro, m.diag);
}

}  // namespace qel
