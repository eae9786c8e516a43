// Boundary terms of the flow solver: the flux distribution and face fluxes of flux strings,
// the boundary rows of the momentum and pressure-correction systems of every string kind,
// dry-cell rows, wall friction at wet-dry faces and the cross-shore balance.
//
// A known ghost value v behind face k of cell i enters an assembled row by moving that
// face's coefficient a into the sources: su += a v, sp -= a, acoef = 0, so that the
// diagonal (sum of acoef minus sp) keeps a.
#include "boundary/solver_terms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "numerics/friction_formulas.h"
#include "records/model.h"
#include "numerics/advection.h"
#include "numerics/gradient.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr real kDegToRad = 0.017453292f;

// Shallow-water boundary quantities of one face.
struct BFace {
  int i, k, g;
  real F;  // face flux, positive out of i
  real a;  // upwind boundary coefficient D + max(0, -F)
  real w;  // face-normal velocity of the flux
};

BFace bface(const GridRecord& g, const FlowState& f, int i, int k) {
  BFace b;
  b.i = i;
  b.k = k;
  b.g = g.cell2cell(i, k);
  b.F = f.flux(i, k);
  b.a = advect_coef_upwind(f.visk(i, k) * f.hk(i, k) * grid_dsxy(g, i, k), b.F);
  b.w = b.F / (grid_ds(g, i, k) * f.hk(i, k));
  return b;
}

// The cell's velocity carried into the ghost at equal unit discharge (0 behind a dry cell).
real ext(const FlowState& f, const CellField<real>& phi, int i, int g) {
  return static_cast<real>(f.iwet[i]) * phi[i] * f.h[i] / f.h[g];
}

void set_pair(const GridRecord& g, FlowState& f, int i, int k, real F) {
  f.flux(i, k) = F;
  const int nb = g.cell2cell(i, k);
  const int kb = g.kback(i, k);
  if (nb >= 1 && kb >= 1) f.flux(nb, kb) = -F;
}

// Ghost velocities of a water-level face and the component that gets its source.
enum class Align { ns, ew, oblique };
Align align_of(const GridRecord& g, int i, int k, real tol) {
  if (std::fabs(grid_fny(g, i, k)) > tol) return Align::ns;
  if (std::fabs(grid_fnx(g, i, k)) > tol) return Align::ew;
  return Align::oblique;
}

void wse_face(const GridRecord& g, FlowState& f, const BFace& b, Align al) {
  const int i = b.i, gh = b.g;
  const real fnx = grid_fnx(g, i, b.k), fny = grid_fny(g, i, b.k);
  switch (al) {
    case Align::ns:
      f.u[gh] = ext(f, f.u, i, gh);
      f.v[gh] = fny * b.w;
      f.sv[i] += b.a * f.v[gh];
      break;
    case Align::ew:
      f.u[gh] = fnx * b.w;
      f.v[gh] = ext(f, f.v, i, gh);
      f.su[i] += b.a * f.u[gh];
      break;
    case Align::oblique:
      f.u[gh] = fnx * b.w;
      f.v[gh] = fny * b.w;
      f.su[i] += b.a * f.u[gh];
      f.sv[i] += b.a * f.v[gh];
      break;
  }
  f.sp[i] -= b.a;
  f.acoef(i, b.k) = 0.0f;
}

}  // namespace

// ---- flux strings and ghosts

bool bnd_flux_dry_string(const GridRecord& g, const FlowState& f, const BndFluxStr& s) {
  if (!(s.flux > 0.0f)) return false;
  for (int j = 1; j <= s.ncells; ++j) {
    const int i = s.cells[j];
    if (f.iwet[i] * f.iwet[g.cell2cell(i, s.faces[j])] == 1) return false;
  }
  return s.ncells > 0;
}

real bnd_flux_dry_bed(const GridRecord& g, const HydroSettings& hs, const BndFluxStr& s) {
  real zlow = std::numeric_limits<real>::max();
  for (int j = 1; j <= s.ncells; ++j) zlow = std::min(zlow, g.zb[s.cells[j]]);
  return zlow + hs.hdry;
}

void bnd_flux_distribute(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const CellField<real>& n_man = m.fric.mannings_n;
  BndRecord& bnd = m.bnd;
  const int step = m.hydro.time.ntime;
  for (int r = 1; r <= bnd.nbnd_flux; ++r) {
    BndFluxStr& s = bnd.bnd_flux_str[r];
    const real th = s.direction * kDegToRad;
    const real c = std::cos(th), sn = std::sin(th);
    // A string none of whose cells can carry water gives it to its lowest dry cells.
    const bool dry = bnd_flux_dry_string(g, f, s);
    const real zdry = dry ? bnd_flux_dry_bed(g, m.hydro.set, s) : 0.0f;
    auto carries = [&](int i, int gh) {
      return dry ? (g.zb[i] <= zdry ? 1.0f : 0.0f) : static_cast<real>(f.iwet[i] * f.iwet[gh]);
    };
    real qc = 0.0f;
    for (int j = 1; j <= s.ncells; ++j) {
      const int i = s.cells[j], k = s.faces[j], gh = g.cell2cell(i, k);
      const real d = f.hk(i, k);
      const real man = i <= n_man.size() ? n_man[i] : 0.0f;
      const real q = std::pow(d, s.conveyance) * carries(i, gh) / std::max(man, 1e-5f);
      f.u[gh] = q * c;
      f.v[gh] = q * sn;
      qc += grid_ds(g, i, k) * d * (grid_fnx(g, i, k) * f.u[gh] + grid_fny(g, i, k) * f.v[gh]);
    }
    const real scale = s.flux / std::max(std::fabs(qc), 1e-6f);
    real qs = 0.0f;
    for (int j = 1; j <= s.ncells; ++j) {
      const int i = s.cells[j], k = s.faces[j], gh = g.cell2cell(i, k);
      f.u[gh] *= scale;
      f.v[gh] *= scale;
      const real F = grid_ds(g, i, k) * f.hk(i, k) * carries(i, gh) * (grid_fnx(g, i, k) * f.u[gh] + grid_fny(g, i, k) * f.v[gh]);
      set_pair(g, f, i, k, F);
      qs -= F;
    }
    // Once per string and step: the distribution runs twice in every outer iteration, and
    // a string that misses its discharge misses it in all of them.
    if (s.flux != 0.0f && std::fabs((qs - s.flux) / s.flux) > 0.001f && s.warned_step != step) {
      s.warned_step = step;
      diag_print_warning(m.diag, {"Problem distributing flow at flux boundary ",
                                  "  Flux Boundary:   " + std::to_string(s.id),
                                  "  Specified Flux:  " + ftext::G(s.flux) + " m^3/s",
                                  "  Calculated Flux: " + ftext::G(qs) + " m^3/s"});
    }
  }
}

namespace {
// The flux through boundary face k of cell i that the ghost's velocity carries.
real ghost_face_flux(const GridRecord& g, const FlowState& f, int i, int k) {
  const int gh = g.cell2cell(i, k);
  return grid_ds(g, i, k) * f.hk(i, k) * (grid_fnx(g, i, k) * f.u[gh] + grid_fny(g, i, k) * f.v[gh]);
}
}  // namespace

void bnd_string_face_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells,
                          const Array1<int>& faces) {
  for (int j = 1; j <= n; ++j)
    set_pair(g, f, cells[j], faces[j], static_cast<real>(f.iwet[cells[j]]) * ghost_face_flux(g, f, cells[j], faces[j]));
}

void bnd_flux_faces(Model& m) {
  const GridRecord& g = m.grid;
  const BndRecord& b = m.bnd;
  FlowState& f = m.hydro.flow;
  for (int r = 1; r <= b.nbnd_flux; ++r) {
    const BndFluxStr& s = b.bnd_flux_str[r];
    if (!bnd_flux_dry_string(g, f, s)) {
      bnd_string_face_flux(g, f, s.ncells, s.cells, s.faces);
      continue;
    }
    // The dry cells that take the discharge keep it (their ghosts carry it, the others none).
    for (int j = 1; j <= s.ncells; ++j) set_pair(g, f, s.cells[j], s.faces[j], ghost_face_flux(g, f, s.cells[j], s.faces[j]));
  }
  // A cross-shore face that water leaves keeps the flux of the pressure correction (see
  // bnd_xshore_leaving); the others carry the ghost's velocity, the imposed current.
  for (int r = 1; r <= b.nbnd_xshore; ++r) {
    const BndXshoreStr& s = b.bnd_xshore_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      if (bnd_xshore_leaving(s, j)) continue;
      const int i = s.cells[j], k = s.faces[j];
      set_pair(g, f, i, k, static_cast<real>(f.iwet[i]) * ghost_face_flux(g, f, i, k));
    }
  }
  struct_discharges(m.structs, m.grid, m.hydro);
}

void bnd_ghost_depth(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                     const Array1<int>& faces) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells[j], gh = g.cell2cell(i, faces[j]);
    f.p[gh] = f.p[i];
    f.h[gh] = std::max(s.hmin, f.p[gh] * s.gravinv - g.zb[gh]);
  }
}

void bnd_ghost_unit_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells,
                         const Array1<int>& faces) {
  for (int j = 1; j <= n; ++j) {
    const int i = cells[j], gh = g.cell2cell(i, faces[j]);
    f.u[gh] = ext(f, f.u, i, gh);
    f.v[gh] = ext(f, f.v, i, gh);
  }
}

void bnd_ghost_copy(const GridRecord& g, const BndRecord& b, CellField<real>& phi) {
  for (int s = 1; s <= b.bnd_cellstr.size(); ++s) {
    const BndCellString& str = b.bnd_cellstr[s];
    for (int j = 1; j <= str.ncells; ++j) {
      const int i = str.cells[j];
      const int nb = g.cell2cell(i, str.faces[j]);
      if (nb > g.ncells) phi[nb] = phi[i];
    }
  }
}

// ---- momentum

void bnd_mom_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces) {
  for (int j = 1; j <= n; ++j) {
    const BFace b = bface(g, f, cells[j], faces[j]);
    f.su[b.i] += b.a * f.u[b.g];
    f.sv[b.i] += b.a * f.v[b.g];
    f.sp[b.i] -= b.a;
    f.acoef(b.i, b.k) = 0.0f;
  }
}

void bnd_mom_wse(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces) {
  for (int j = 1; j <= n; ++j) {
    const BFace b = bface(g, f, cells[j], faces[j]);
    wse_face(g, f, b, align_of(g, b.i, b.k, 0.9999f));
  }
}

void bnd_mom_wse_single(Model& m, int n, const Array1<int>& cells, const Array1<int>& faces) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const real damp = m.bnd.bnd_vel_damping;
  for (int j = 1; j <= n; ++j) {
    const BFace b = bface(g, f, cells[j], faces[j]);
    if (g.ncells_poly != 0) {
      wse_face(g, f, b, Align::oblique);
      continue;
    }
    const Align al = align_of(g, b.i, b.k, 0.9999f);
    const bool balance = damp >= 1e-6f && b.F <= 0.0f;  // entering water, damping set
    if (al == Align::oblique || !balance) {
      wse_face(g, f, b, al);
      continue;
    }
    // The velocity of the local steady momentum balance with a linear drag `damp`.
    const int i = b.i, gh = b.g;
    const real den = m.fric.cfrict[i] * f.uv[i] + damp;
    if (al == Align::ns) {
      const real dx = der_grad_eval_x(m.der.grad_op_wet, i, f.dvx);
      const real vb = (bnd_force_y(m, i) + f.h[i] * (-f.fcor[i] * f.u[i] - f.dpy[i] - f.vis[i] * dx)) / den + f.vs_at(i);
      f.u[gh] = ext(f, f.u, i, gh);
      f.v[gh] = vb;
      f.sv[i] += b.a * f.v[gh];
    } else {
      const real dy = der_grad_eval_y(m.der.grad_op_wet, i, f.dux);
      const real ub = (bnd_force_x(m, i) + f.h[i] * (f.fcor[i] * f.v[i] - f.dpx[i] - f.vis[i] * dy)) / den + f.us_at(i);
      f.u[gh] = ub;
      f.v[gh] = ext(f, f.v, i, gh);
      f.su[i] += b.a * f.u[gh];
    }
    f.sp[i] -= b.a;
    f.acoef(i, b.k) = 0.0f;
  }
}

void bnd_mom_wsevel(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces,
                    const Array1<real>& ub, const Array1<real>& vb) {
  for (int j = 1; j <= n; ++j) {
    const BFace b = bface(g, f, cells[j], faces[j]);
    const int i = b.i, gh = b.g;
    if (b.F >= 0.0f) {
      // Outflow: the face drops out (zero gradient); the given velocities act only inflow.
      f.u[gh] = ext(f, f.u, i, gh);
      f.v[gh] = ext(f, f.v, i, gh);
    } else {
      f.u[gh] = static_cast<real>(f.iwet[i]) * ub[j];
      f.v[gh] = static_cast<real>(f.iwet[i]) * vb[j];
      f.su[i] += b.a * f.u[gh];
      f.sv[i] += b.a * f.v[gh];
      f.sp[i] -= b.a;
    }
    f.acoef(i, b.k) = 0.0f;
  }
}

namespace {

// Implicit wall shear of face k of the wet cell i towards a dry cell, taken from spu, spv.
template <class Drag>
inline void wall_shear(const GridRecord& g, FlowState& f, int i, int k, real z, Drag& wall_drag) {
  const real area = grid_ds(g, i, k) * f.hk(i, k);
  const real fnx = grid_fnx(g, i, k), fny = grid_fny(g, i, k);
  if (std::fabs(fny) > 0.999f) {
    f.spu[i] -= wall_drag(std::fabs(grid_ry(g, i, k)), z) * std::fabs(f.u[i]) * area;
  } else if (std::fabs(fnx) > 0.999f) {
    f.spv[i] -= wall_drag(std::fabs(grid_rx(g, i, k)), z) * std::fabs(f.v[i]) * area;
  } else {
    const real un = fnx * f.u[i] + fny * f.v[i];
    const real tx = f.u[i] - fnx * un, ty = f.v[i] - fny * un;
    const real d = std::sqrt(grid_rx(g, i, k) * grid_rx(g, i, k) + grid_ry(g, i, k) * grid_ry(g, i, k));
    const real t = wall_drag(d, z) * std::sqrt(tx * tx + ty * ty) * area;
    f.spu[i] -= t;
    f.spv[i] -= t;
  }
}

// Dry cells give u = v = 0; the shared diagonal source splits into U and V, with the
// implicit wall shear of faces towards dry cells.
void dry_and_split(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const FricRecord& fr = m.fric;
  const bool wall = fr.set.wall_friction;
  const real wfac = fr.set.wall_fric_factor;
  const int n = g.ncells, nf = g.nmaxfaces;
  // The wall drag with its last arguments: along a wall the distance and the roughness
  // mostly repeat, and the logarithm need not be taken again for the same numbers.
  real last_d = std::numeric_limits<real>::quiet_NaN(), last_z = last_d, last_cd = 0.0f;
  auto wall_drag = [&](real d, real z) {
    if (!(d == last_d && z == last_z)) {
      last_d = d;
      last_z = z;
      last_cd = drag_coef_loglaw(d, z);
    }
    return last_cd;
  };
  // With every cell wet (ghosts too) no row is dry and no face has a dry side, so no wall
  // drag applies: the diagonal only splits.
  const int nt = std::min(g.ncells_total, f.iwet.size());
  const bool all_wet = cells_all_wet(f.iwet, nt);
  if (all_wet && nt >= n) {
    for (int i = 1; i <= n; ++i) {
      f.spu[i] = f.sp[i];
      f.spv[i] = f.sp[i];
    }
    return;
  }
  // With only the ghosts behind walls dry (a closed basin under water) the shear acts on
  // the wall faces alone: every row splits, then each wall face in cell and face order,
  // which is the order of the pass over all faces below.
  const BndWallFaces& walls = m.bnd.bnd_wall_faces;
  if (bnd_dry_only_behind_walls(g, f.iwet, walls)) {
    for (int i = 1; i <= n; ++i) {
      f.spu[i] = f.sp[i];
      f.spv[i] = f.sp[i];
    }
    if (!wall) return;
    for (int j = 1; j <= walls.nfaces; ++j) {
      const int i = walls.cells[j], k = walls.faces[j];
      const int gh = g.cell2cell(i, k);
      if (gh < 1 || f.iwet[gh] != 0) continue;
      wall_shear(g, f, i, k, wfac * fr.z0[i], wall_drag);
    }
    return;
  }
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] != 1) {
      f.u[i] = 0.0f;
      f.v[i] = 0.0f;
      f.su[i] = 0.0f;
      f.sv[i] = 0.0f;
      f.sp[i] = -1.0f;
      f.spu[i] = -1.0f;
      f.spv[i] = -1.0f;
      // No neighbour coefficients: the row gives exactly 0.
      real* a = f.acoef.row(i);
      for (int k = 0; k < nf; ++k) a[k] = 0.0f;
      continue;
    }
    f.spu[i] = f.sp[i];
    f.spv[i] = f.sp[i];
    if (!wall) continue;
    const real z = wfac * fr.z0[i];
    const int* nbs = g.cell2cell.row(i);
    const int nfc = g.ncface[i];
    for (int k = 1; k <= nfc; ++k) {
      const int nb = nbs[k - 1];
      if (nb < 1 || f.iwet[nb] != 0) continue;
      wall_shear(g, f, i, k, z, wall_drag);
    }
  }
}

// The imposed along-shore velocity of the cross-shore strings at their inflow faces.
void xshore_momentum(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    const BndXshoreStr& s = m.bnd.bnd_xshore_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      const int i = s.cells[j];
      if (f.iwet[i] == 0) continue;
      const BFace b = bface(g, f, i, s.faces[j]);
      const int gh = b.g;
      const int d = g.idirface(i, b.k);
      const bool entering = s.flow_dir[j] < 0;
      if (d == 2 || d == 4) {
        f.u[gh] = s.xs_vel_ew[j];
        if (entering) {
          f.su[i] += b.a * s.xs_vel_ew[j];
          f.spu[i] -= b.a;
          f.v[gh] = ext(f, f.v, i, gh);
        } else {
          f.u[gh] = ext(f, f.u, i, gh);
          f.v[gh] = ext(f, f.v, i, gh);
        }
      } else {
        f.v[gh] = s.xs_vel_ns[j];
        if (entering) {
          f.sv[i] += b.a * s.xs_vel_ns[j];
          f.spv[i] -= b.a;
          f.u[gh] = ext(f, f.u, i, gh);
        } else {
          f.u[gh] = ext(f, f.u, i, gh);
          f.v[gh] = ext(f, f.v, i, gh);
        }
      }
      f.acoef(i, b.k) = 0.0f;
    }
  }
}

}  // namespace

bool cells_all_wet(const CellField<int>& iwet, int n) {
  if (iwet.size() < n) return false;
  const int* w = iwet.data();
  // Eight flags a round, without a branch, so that the rounds run as vector operations.
  int other = 0;
  int i = 0;
  for (; i + 8 <= n; i += 8)
    other |= (w[i] ^ 1) | (w[i + 1] ^ 1) | (w[i + 2] ^ 1) | (w[i + 3] ^ 1) | (w[i + 4] ^ 1) | (w[i + 5] ^ 1) |
             (w[i + 6] ^ 1) | (w[i + 7] ^ 1);
  for (; i < n; ++i) other |= w[i] ^ 1;
  return other == 0;
}

bool bnd_dry_only_behind_walls(const GridRecord& g, const CellField<int>& iwet, const BndWallFaces& wall) {
  const int n = g.ncells, nt = g.ncells_total;
  if (iwet.size() < nt || !cells_all_wet(iwet, n)) return false;
  const int* w = iwet.data() - 1;  // w[i]
  int dry_ghosts = 0;
  for (int i = n + 1; i <= nt; ++i) dry_ghosts += w[i] != 1;
  // Each ghost closes one face, so the dry ghosts of distinct wall faces are distinct.
  int dry_walls = 0, last = 0;
  for (int j = 1; j <= wall.nfaces; ++j) {
    const int i = wall.cells[j], k = wall.faces[j];
    const int key = i * (g.nmaxfaces + 1) + k;
    if (key <= last || i < 1 || i > n) return false;
    last = key;
    const int gh = g.cell2cell(i, k);
    if (gh > n && gh <= nt && w[gh] != 1) ++dry_walls;
  }
  return dry_walls == dry_ghosts;
}

void bnd_momentum(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  BndRecord& b = m.bnd;
  auto each = [](int count, const auto& records, auto&& fn) {
    for (int r = 1; r <= count; ++r) fn(records[r]);
  };
  auto wse = [&](const auto& s) { bnd_mom_wse(g, f, s.ncells, s.cells, s.faces); };
  auto vel = [&](const auto& s) { bnd_mom_wsevel(g, f, s.ncells, s.cells, s.faces, s.u_bc, s.v_bc); };
  each(b.nbnd_flux, b.bnd_flux_str, [&](const BndFluxStr& s) { bnd_mom_flux(g, f, s.ncells, s.cells, s.faces); });
  each(b.nbnd_tide, b.bnd_tide_str, wse);
  each(b.nbnd_wse, b.bnd_wse_str, [&](const BndWseStr& s) { bnd_mom_wse_single(m, s.ncells, s.cells, s.faces); });
  each(b.nbnd_mwse, b.bnd_mwse_str, wse);
  each(b.nbnd_mwsevel, b.bnd_mwsevel_str, vel);
  each(b.nbnd_nest_wse, b.bnd_nest_wse_str, wse);
  each(b.nbnd_nest_wsevel, b.bnd_nest_wsevel_str, vel);
  each(b.nbnd_tdb_wse, b.bnd_tdb_wse_str, wse);
  each(b.nbnd_tdb_wsevel, b.bnd_tdb_wsevel_str, vel);
  dry_and_split(m);
  if (b.nbnd_xshore > 0) {
    bnd_crossshore(m);
    xshore_momentum(m);
  }
  struct_momentum_terms(m.structs, m.grid, m.hydro);
}

// ---- cross-shore balance

void bnd_xshore_flow_dir(Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  // By the flux the face would carry with the cell's own velocity (zero gradient), whose
  // sign is that of the cell's normal velocity: the face flux itself follows the branch
  // taken (an entering face carries the cross-shore current, 0 without waves or wind), and
  // a branch chosen from it would switch at every iteration or every step.
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    BndXshoreStr& s = m.bnd.bnd_xshore_str[r];
    if (s.flow_dir.size() < s.ncells) s.flow_dir.assign(s.ncells, 0);
    for (int j = 1; j <= s.ncells; ++j) {
      const int i = s.cells[j], k = s.faces[j];
      const real un = static_cast<real>(f.iwet[i]) * (grid_fnx(g, i, k) * f.u[i] + grid_fny(g, i, k) * f.v[i]);
      s.flow_dir[j] = un > 0.0f ? 1 : (un < 0.0f ? -1 : 0);
    }
  }
}

void bnd_crossshore(Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const bool waves = has_waves(m.run.run_mode);
  const int it = m.hydro.iter.hydro_iter;
  const int nsweep = std::max(5, 30 - it * it);
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    BndXshoreStr& s = m.bnd.bnd_xshore_str[r];
    const int n = s.ncells;
    if (n < 1) continue;
    const int mid = std::max(1, n / 2);
    const bool ew = g.idirface(s.cells[mid], s.faces[mid]) % 2 == 0;
    Array1<real>& w = ew ? s.xs_vel_ew : s.xs_vel_ns;
    Array1<real>& other = ew ? s.xs_vel_ns : s.xs_vel_ew;
    other.fill(0.0f);
    const CellField<real>& size = ew ? g.dycell : g.dxcell;
    // The water column at the boundary has the inertia of the water inside: its current
    // starts from the one of the start of the step (a recomputed step starts again from
    // it). A balance without it would take the steady current at once while the water
    // inside spins up over hours, and the difference would fill or empty the domain.
    if (s.xs_start_step != m.hydro.time.ntime || s.xs_vel_start.size() != n) {
      s.xs_vel_start.assign(n, 0.0f);
      for (int j = 1; j <= n; ++j) s.xs_vel_start[j] = w[j];
      s.xs_start_step = m.hydro.time.ntime;
    }
    // (Without a step length, as for a balance asked outside a step, the steady one.)
    const real rdt = m.hydro.time.dt > 0.0f ? 1.0f / m.hydro.time.dt : 0.0f;
    for (int sweep = 0; sweep < nsweep; ++sweep) {
      for (int j = 1; j <= n; ++j) {
        const int c = s.cells[j];
        const int gh = g.cell2cell(c, s.faces[j]);
        real esum = 0.0f, ewsum = 0.0f;
        auto exchange = [&](int jn) {
          const int nb = s.cells[jn];
          const real e = static_cast<real>(f.iwet[nb]) * 0.5f * (f.vis[c] + f.vis[nb]) * (f.h[c] + f.h[nb]) /
                         (size[c] * (size[c] + size[nb]));
          esum += e;
          ewsum += e * w[jn];
        };
        if (j > 1) exchange(j - 1);
        if (j < n) exchange(j + 1);
        // Bed friction under the current (and waves, when present) of this cell.
        const real uc = ew ? w[j] : f.u[gh];
        const real vc = ew ? f.v[gh] : w[j];
        real R;
        if (waves && m.bnd.bed_shear != nullptr) {
          const WaveRecord& wv = m.waves;
          R = m.bnd.bed_shear(m.fric, m.hydro.set.rhow, f.h[c], m.fric.cfrict[c], m.fric.z0[c], uc, vc, f.us_at(c),
                              f.vs_at(c), wv.Worb[c], wv.Worbrep[c], wv.Wper[c], wv.Wang[c]);
        } else {
          const real du = uc - f.us_at(c), dv = vc - f.vs_at(c);
          R = m.fric.cfrict[c] * std::sqrt(du * du + dv * dv);
        }
        const real F = ew ? bnd_force_x(m, c) : bnd_force_y(m, c);
        const real inertia = f.h[c] * rdt;
        w[j] = 0.5f * static_cast<real>(f.iwet[c]) *
               ((F + ewsum + inertia * s.xs_vel_start[j]) / (esum + R + inertia + 1e-15f) + w[j]);
      }
    }
  }
}

// ---- pressure correction

void bnd_fix_wse(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                 const Array1<int>& faces, const Array1<real>& levels) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells[j], k = faces[j], gh = g.cell2cell(c, k);
    f.pp[gh] = s.grav * levels[j] - f.p[gh];
    const real a = f.acoef(c, k);
    f.sp[c] -= a;
    f.acoef(c, k) = 0.0f;
    f.su[c] += a * f.pp[gh];
  }
}

void bnd_xshore_wse(Model& m) {
  const GridRecord& g = m.grid;
  const FlowState& f = m.hydro.flow;
  const real gravinv = m.hydro.set.gravinv;
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    BndXshoreStr& s = m.bnd.bnd_xshore_str[r];
    const int n = s.ncells;
    if (n < 1) continue;
    s.wse_bc[1] = gravinv * f.p[s.cells[1]];
    if (n < 2) continue;
    const int rr = std::max(1, n / 2);
    const bool along_x = g.idirface(s.cells[rr], s.faces[rr]) % 2 == 1;
    for (int j = 1; j < n; ++j) {
      const int c1 = s.cells[j], c2 = s.cells[j + 1];
      const real F = along_x ? bnd_force_x(m, c2) + bnd_force_x(m, c1) : bnd_force_y(m, c2) + bnd_force_y(m, c1);
      const real ds = along_x ? g.x[c2] - g.x[c1] : g.y[c2] - g.y[c1];
      s.wse_bc[j + 1] = s.wse_bc[j] + gravinv * F * ds / (f.h[c2] + f.h[c1]);
    }
  }
}

namespace {

}  // namespace

void bnd_dry_rows(const GridRecord& g, FlowState& f) {
  const int n = g.ncells;
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] != 0) continue;
    const int nf = g.ncface[i];
    int nwet = 0;
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb >= 1 && nb <= n) nwet += f.iwet[nb];
    }
    real wsum = 0.0f, src = 0.0f;
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      real w = 0.0f;
      if (nb >= 1) {
        if (nwet > 0)
          w = static_cast<real>(f.iwet[nb]);
        else if (nb <= n)
          w = grid_dsxy(g, i, k);
      }
      f.acoef(i, k) = w;
      wsum += w;
      if (nb >= 1) src += w * f.p[nb];
    }
    f.sp[i] = 0.0f;
    f.su[i] = src - wsum * f.p[i];
  }
}

namespace {

// Kinds 2, 3, 9, 10: the level with the set-up along the string when the string asks.
template <class S>
void fix_with_setup(Model& m, S& s) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  if (s.forcing_corr && s.wse_corr.size() == s.ncells) {
    bnd_wse_setup(m, s.ncells, s.cells, s.faces, s.wse_bc, s.wse_corr);
    bnd_fix_wse(g, m.hydro.set, f, s.ncells, s.cells, s.faces, s.wse_corr);
  } else {
    bnd_fix_wse(g, m.hydro.set, f, s.ncells, s.cells, s.faces, s.wse_bc);
  }
}

// Where water leaves, the face is a level face: its flux is the momentum-interpolated one
// towards the ghost's level, and the ghost's correction towards the marched level enters
// the row with the coefficient of the opposite face(s). The same coefficient is left on
// the ghost's side of the face, where the correction update reads it, so that the flux the
// update applies is the flux the row balanced; where water enters or stands the face
// carries the imposed current and no correction at all.
void xshore_pressure(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const real grav = m.hydro.set.grav;
  for (int r = 1; r <= m.bnd.nbnd_xshore; ++r) {
    const BndXshoreStr& s = m.bnd.bnd_xshore_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      const int c = s.cells[j], k = s.faces[j], gh = g.cell2cell(c, k);
      real a = 0.0f;
      if (s.flow_dir[j] > 0 && f.iwet[c] * f.iwet[gh] != 0) {
        f.pp[gh] = grav * s.wse_bc[j] - f.p[gh];
        if (g.ncface[c] == 4) {
          a = f.acoef(c, face_opposite(k));
        } else {
          const int opp = face_opposite(g.idirface(c, k));
          for (int kk = 1; kk <= g.ncface[c]; ++kk)
            if (g.idirface(c, kk) == opp) a += f.acoef(c, kk);
        }
        f.su[c] += a * f.pp[gh];
        f.sp[c] -= a;
      }
      f.acoef(c, k) = 0.0f;
      const int kb = g.kback(c, k);
      if (gh > g.ncells && kb >= 1) f.acoef(gh, kb) = a;
    }
  }
}

}  // namespace

void bnd_pressure(Model& m) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  const HydroSettings& hs = m.hydro.set;
  BndRecord& b = m.bnd;
  // Dry cells keep the volume balance the assembly gave them: their level holds water,
  // which enters only through the wetting fronts of the step, so a row that moved the
  // level after the neighbours' (bnd_dry_rows) would make or lose water.
  for (int r = 1; r <= b.nbnd_flux; ++r) {
    const BndFluxStr& s = b.bnd_flux_str[r];
    for (int j = 1; j <= s.ncells; ++j) f.acoef(s.cells[j], s.faces[j]) = 0.0f;
  }
  for (int r = 1; r <= b.nbnd_tide; ++r) fix_with_setup(m, b.bnd_tide_str[r]);
  for (int r = 1; r <= b.nbnd_wse; ++r) fix_with_setup(m, b.bnd_wse_str[r]);
  for (int r = 1; r <= b.nbnd_mwse; ++r) {
    const BndMultiWseStr& s = b.bnd_mwse_str[r];
    bnd_fix_wse(g, hs, f, s.ncells, s.cells, s.faces, s.wse_bc);
  }
  for (int r = 1; r <= b.nbnd_mwsevel; ++r) {
    const BndMultiWseVelStr& s = b.bnd_mwsevel_str[r];
    bnd_fix_wse(g, hs, f, s.ncells, s.cells, s.faces, s.wse_bc);
  }
  if (b.nbnd_xshore > 0) {
    bnd_xshore_wse(m);
    xshore_pressure(m);
  }
  for (int r = 1; r <= b.nbnd_nest_wse; ++r) {
    const BndNestWseStr& s = b.bnd_nest_wse_str[r];
    bnd_fix_wse(g, hs, f, s.ncells, s.cells, s.faces, s.wse_bc);
  }
  for (int r = 1; r <= b.nbnd_nest_wsevel; ++r) {
    const BndNestWseVelStr& s = b.bnd_nest_wsevel_str[r];
    bnd_fix_wse(g, hs, f, s.ncells, s.cells, s.faces, s.wse_bc);
  }
  for (int r = 1; r <= b.nbnd_tdb_wse; ++r) fix_with_setup(m, b.bnd_tdb_wse_str[r]);
  for (int r = 1; r <= b.nbnd_tdb_wsevel; ++r) fix_with_setup(m, b.bnd_tdb_wsevel_str[r]);
  struct_pressure_terms(m.structs, m.grid, m.hydro);
}

// ---- the drivers the step does not call

void bnd_fix_wse_direct(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                        const Array1<int>& faces, const Array1<real>& levels) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells[j], k = faces[j], gh = g.cell2cell(c, k);
    const real eta = levels[j];
    f.p[gh] = s.grav * eta;
    f.h[gh] = eta - g.zb[gh];
    const real a = f.acoef(c, k);
    f.sp[c] -= a;
    f.acoef(c, k) = 0.0f;
    f.su[c] += a * s.grav * eta;
  }
}

void bnd_ghost_wse(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                   const Array1<int>& faces, const Array1<real>& levels) {
  for (int j = 1; j <= n; ++j) {
    const int c = cells[j], k = faces[j], gh = g.cell2cell(c, k);
    const real eta = levels[j];
    f.eta[gh] = eta;
    f.p[gh] = s.grav * eta;
    f.h[gh] = eta - g.zb[gh];
    const real q = f.flux(c, k);
    const real len = grid_ds(g, c, k) * f.hk(c, k);
    f.u[gh] = grid_fnx(g, c, k) * q / len;
    f.v[gh] = grid_fny(g, c, k) * q / len;
  }
}

namespace {

template <class Fix>
void pressure_variant(Model& m, Fix fix, bool direct) {
  const GridRecord& g = m.grid;
  FlowState& f = m.hydro.flow;
  BndRecord& b = m.bnd;
  for (int r = 1; r <= b.nbnd_flux; ++r) {
    const BndFluxStr& s = b.bnd_flux_str[r];
    for (int j = 1; j <= s.ncells; ++j) {
      const int c = s.cells[j], k = s.faces[j];
      if (direct) {
        f.acoef(c, k) = 0.0f;
      } else {
        const int gh = g.cell2cell(c, k);
        f.h[gh] = f.h[c];
        f.eta[gh] = f.h[c] + g.zb[gh];
      }
    }
  }
  auto with_setup = [&](auto& s) {
    if (s.forcing_corr && s.wse_corr.size() == s.ncells) {
      bnd_wse_setup(m, s.ncells, s.cells, s.faces, s.wse_bc, s.wse_corr);
      fix(s.ncells, s.cells, s.faces, s.wse_corr);
    } else {
      fix(s.ncells, s.cells, s.faces, s.wse_bc);
    }
  };
  auto plain = [&](const auto& s) { fix(s.ncells, s.cells, s.faces, s.wse_bc); };
  for (int r = 1; r <= b.nbnd_tide; ++r) with_setup(b.bnd_tide_str[r]);
  for (int r = 1; r <= b.nbnd_wse; ++r) with_setup(b.bnd_wse_str[r]);
  for (int r = 1; r <= b.nbnd_mwse; ++r) plain(b.bnd_mwse_str[r]);
  for (int r = 1; r <= b.nbnd_mwsevel; ++r) plain(b.bnd_mwsevel_str[r]);
  for (int r = 1; r <= b.nbnd_nest_wse; ++r) plain(b.bnd_nest_wse_str[r]);
  for (int r = 1; r <= b.nbnd_nest_wsevel; ++r) plain(b.bnd_nest_wsevel_str[r]);
  for (int r = 1; r <= b.nbnd_tdb_wse; ++r) with_setup(b.bnd_tdb_wse_str[r]);
  for (int r = 1; r <= b.nbnd_tdb_wsevel; ++r) with_setup(b.bnd_tdb_wsevel_str[r]);
}

}  // namespace

void bnd_pressure_direct(Model& m) {
  pressure_variant(
      m,
      [&](int n, const Array1<int>& c, const Array1<int>& k, const Array1<real>& lv) {
        bnd_fix_wse_direct(m.grid, m.hydro.set, m.hydro.flow, n, c, k, lv);
      },
      true);
}

void bnd_pressure_ghost(Model& m) {
  pressure_variant(
      m,
      [&](int n, const Array1<int>& c, const Array1<int>& k, const Array1<real>& lv) {
        bnd_ghost_wse(m.grid, m.hydro.set, m.hydro.flow, n, c, k, lv);
      },
      false);
}

// ---- forcing and the set-up along strings

namespace {

template <bool X>
real force(const Model& m, int c) {
  real F = 0.0f;
  if (has_waves(m.run.run_mode)) {
    const WaveRecord& w = m.waves;
    const HydroSettings& s = m.hydro.set;
    const FlowState& f = m.hydro.flow;
    F = X ? w.wavestrx[c] : w.wavestry[c];
    if (m.fric.set.bbl_streaming) {
      const real tau = empirical_rate_formula(s.rhow, 0.0f, w.Worbrep[c], w.Wper[c], w.Wlen[c]);
      F += tau * (X ? w.wunitx[c] : w.wunity[c]) / s.rhow;
    }
    if (s.wave_flux_on) F += m.fric.bed_fric_term[c] * (X ? f.us[c] : f.vs[c]) / m.grid.areap[c];
  }
  // Wind: the stress itself (Eulerian), or the drag of the wind relative to the current
  // (Lagrangian); winds of met stations alone set neither switch.
  const MetSettings& ms = m.met.set;
  const MetRecord& mr = m.met;
  const int xy = X ? 0 : 1;
  if (ms.wind_ref_frame == WindRefFrame::eulerian) {
    if (ms.wind_curve_on) F += ms.wind_stress_const[xy];
    if (ms.wind_field_on) F += X ? mr.tauwindx[c] : mr.tauwindy[c];
  } else if (ms.wind_curve_on || ms.wind_field_on) {
    const FlowState& f = m.hydro.flow;
    const real uc = X ? f.u[c] : f.v[c], usc = X ? f.us_at(c) : f.vs_at(c);
    const real dc = mr.wind_drag_cell[c], ap = m.grid.areap[c];
    if (ms.wind_curve_on) F += (ms.wind_vel_const[xy] - uc + usc) * dc / ap;
    if (ms.wind_field_on) F += ((X ? mr.wind_vel_x[c] : mr.wind_vel_y[c]) - uc + usc) * dc / ap;
  }
  if (ms.pres_field_on)
    F -= (X ? mr.pressatm_gradx[c] : mr.pressatm_grady[c]) * m.hydro.flow.h[c] / m.hydro.set.rhow;
  return F;
}

}  // namespace

real bnd_force_x(const Model& m, int c) { return force<true>(m, c); }
real bnd_force_y(const Model& m, int c) { return force<false>(m, c); }

real bnd_setup_step_x(const Model& m, int c1, int c2) {
  const FlowState& f = m.hydro.flow;
  return (m.grid.x[c1] - m.grid.x[c2]) * (bnd_force_x(m, c1) + bnd_force_x(m, c2)) / (f.h[c2] + f.h[c1]) *
         m.hydro.set.gravinv;
}

real bnd_setup_step_y(const Model& m, int c1, int c2) {
  const FlowState& f = m.hydro.flow;
  return (m.grid.y[c1] - m.grid.y[c2]) * (bnd_force_y(m, c1) + bnd_force_y(m, c2)) / (f.h[c2] + f.h[c1]) *
         m.hydro.set.gravinv;
}

void bnd_wse_setup(const Model& m, int n, const Array1<int>& cells, const Array1<int>& faces,
                   const Array1<real>& level_in, Array1<real>& level_out) {
  if (n <= 0) return;
  // A string shorter than two cells has no neighbour to integrate from.
  if (n < 2) {
    for (int i = 1; i <= n; ++i) level_out[i] = level_in[i];
    return;
  }
  const GridRecord& g = m.grid;
  // Step from the inner cell b to the outer cell a, by the outer cell's boundary face; an
  // oblique face takes the x step, then the y step.
  auto advance = [&](real s, int a, int b, int k) {
    if (std::fabs(grid_fny(g, a, k)) >= 0.999f) return s + bnd_setup_step_x(m, a, b);
    if (std::fabs(grid_fnx(g, a, k)) >= 0.999f) return s + bnd_setup_step_y(m, a, b);
    return (s + bnd_setup_step_x(m, a, b)) + bnd_setup_step_y(m, a, b);
  };
  const int r = n / 2;
  level_out[r] = level_in[r];
  real s = 0.0f;
  for (int i = r + 1; i <= n; ++i) {
    s = advance(s, cells[i], cells[i - 1], faces[i]);
    level_out[i] = level_in[i] + s;
  }
  s = 0.0f;
  for (int i = r - 1; i >= 1; --i) {
    s = advance(s, cells[i], cells[i + 1], faces[i]);
    level_out[i] = level_in[i] + s;
  }
}

}  // namespace qel
