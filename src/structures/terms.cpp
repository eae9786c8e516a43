// Structure terms in the assembled equations: momentum (jets, losses, Forchheimer drag),
// pressure correction (discharges and their level derivatives, porous storage), face eddy
// viscosity, sediment and salinity exchange, bed change and hard bottom.
#include <algorithm>
#include <cmath>

#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr real kPi = 3.14159265f;

// Calls fn(c, q, dqdn, dqup, fwd, back, dist, cf, cb) for every cell of a method-`meth`
// gate (open cells only) and weir, in list order.
template <class Fn>
void each_gate_weir_cell(const StructRecord& s, StructMethod meth, Fn&& fn) {
  for (int i = 1; i <= s.ntidegate; ++i) {
    if (s.tg_meth[i] != meth) continue;
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c)
      if (s.tg_open[c] == 1)
        fn(s.tg_cells[c], s.tg_q[c], s.tg_dqdn[c], s.tg_dqup[c], s.tg_dirfwd[i], s.tg_dirback[i], s.tg_distcoef[c],
           s.tg_flowcoef(i, 1), s.tg_flowcoef(i, 2));
  }
  for (int i = 1; i <= s.nweir; ++i) {
    if (s.wr_meth[i] != meth) continue;
    for (int c = first_cell(s.wr_cellptr, i); c <= last_cell(s.wr_cellptr, i); ++c)
      fn(s.wr_cells[c], s.wr_q[c], s.wr_dqdn[c], s.wr_dqup[c], s.wr_dirfwd[i], s.wr_dirback[i], s.wr_distcoef[c],
         s.wr_flowcoef(i, 1), s.wr_flowcoef(i, 2));
  }
}

inline real struct_dir_sign(int d) { return d == 1 || d == 2 ? 1.0f : -1.0f; }

// Active neighbour across face l of c, or 0 (ghosts and missing neighbours are not solved).
inline int active_nb(const GridRecord& g, int c, int l) {
  const int nb = g.cell2cell(c, l);
  return nb >= 1 && nb <= g.ncells ? nb : 0;
}

// Calls fn(nb, kb, d, ds) for every face of c in the structure's forward or backward
// direction that leads to an active cell.
template <class Fn>
void each_side_face(const GridRecord& g, int c, int fwd, int back, Fn&& fn) {
  for (int l = 1; l <= g.ncface[c]; ++l) {
    const int nb = active_nb(g, c, l);
    const int d = g.idirface(c, l);
    if (nb != 0 && (d == fwd || d == back)) fn(nb, g.kback(c, l), d, grid_ds(g, c, l));
  }
}

// Inflow end and outflow end of culvert j for its discharge q.
inline void culvert_ends(const StructRecord& s, int j, real q, int& from, int& to) {
  from = q > 0.0f ? s.cv_cells(j, 1) : s.cv_cells(j, 2);
  to = q > 0.0f ? s.cv_cells(j, 2) : s.cv_cells(j, 1);
}

// Mean of phi(nb) over the faces of c in direction dir (0 without such faces).
template <class Get>
auto side_mean(const GridRecord& g, int c, int dir, Get get) {
  decltype(get(c)) sum = 0;
  int n = 0;
  for (int l = 1; l <= g.ncface[c]; ++l)
    if (g.idirface(c, l) == dir) {
      sum += get(g.cell2cell(c, l));
      ++n;
    }
  return n > 0 ? sum / n : sum;
}

// Whether cell c belongs to any rubble mound. The set-up lists the mound cells in ascending
// cell order. A mound cell has its own full drag: the half drag that a mound gives the open
// water beside it would, between two mound cells (every cell of the dataset form is a
// mound of its own), load the inner cells of a mound more than its edges.
inline bool is_mound_cell(const StructRecord& s, int c) {
  const int n = s.rm_cellptr.empty() ? 0 : s.rm_cellptr.back();
  const int* first = s.rm_cells.data();
  return n > 0 && std::binary_search(first, first + n, c);
}

}  // namespace

void struct_momentum_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  const HydroSettings& hs = hydro.set;

  // Method-1 cells: the discharge leaves as a jet into the downstream neighbours, and the
  // cell is cut out of the neighbours' equations.
  each_gate_weir_cell(s, StructMethod::discharge, [&](int c, real q, real, real, int fwd, int back, real, real, real) {
    const real qf = std::max(0.0f, q), qb = std::max(0.0f, -q);
    for (int l = 1; l <= g.ncface[c]; ++l) {
      const int nb = active_nb(g, c, l);
      if (nb == 0) continue;
      const int d = g.idirface(c, l);
      const int kb = g.kback(c, l);
      const real b = d == back ? qb : d == fwd ? qf : 0.0f;
      const real ds = grid_ds(g, c, l);
      const real jet = struct_dir_sign(d) * ds * b * b / f.h[nb];
      const bool ns = d == 1 || d == 3;
      (ns ? f.sv : f.su)[nb] += jet;
      (ns ? f.spv : f.spu)[nb] -= ds * std::fabs(q);
      (ns ? f.spu : f.spv)[nb] -= f.acoef(nb, kb);
      f.acoef(nb, kb) = 0.0f;
    }
  });

  // Method-2 cells stay in the flow with a loss on the cell and its two sides.
  each_gate_weir_cell(s, StructMethod::loss, [&](int c, real, real, real, int fwd, int back, real dist, real cf, real cb) {
    const StructSides sd = struct_sides(g, hydro, c, fwd, back);
    const real mc = dist * (sd.lb >= sd.lf ? cf : cb);
    auto loss = [&](int x) {
      const real e = f.uv[x] * g.areap[x] * static_cast<real>(f.iwet[x]) * hs.grav * mc * mc /
                     std::pow(f.h[x], 0.33333f);
      f.spu[x] -= e;
      f.spv[x] -= e;
    };
    loss(c);
    each_side_face(g, c, fwd, back, [&](int nb, int, int, real) { loss(nb); });
  });

  // Culverts: the outflow enters its cell as a jet at the outflow angle.
  for (int j = 1; j <= s.nculvert; ++j) {
    const real q = s.cv_q[j];
    const int out = q < 0.0f ? s.cv_cells(j, 1) : s.cv_cells(j, 2);
    const real a = q < 0.0f ? s.cv_angle_bay[j] : s.cv_angle_sea[j];
    if (std::fabs(a - kPi) > kPi) continue;
    const real mom = std::fabs(s.cv_vel[j] * q);
    f.su[out] += mom * std::cos(a);
    f.sv[out] += mom * std::sin(a);
    f.spu[out] -= std::fabs(q);
    f.spv[out] -= std::fabs(q);
  }

  // Rubble mounds: the momentum balance of a mound cell is its storage, pressure gradient
  // and Forchheimer drag; the open water beside it feels half the drag.
  const HydroTime& t = hydro.time;
  for (int i = 1; i <= s.nrubmound; ++i)
    for (int c0 = first_cell(s.rm_cellptr, i); c0 <= last_cell(s.rm_cellptr, i); ++c0) {
      const int c = s.rm_cells[c0];
      const real area = g.areap[c];
      if (t.time_levels == TimeLevels::two) {
        const real a1 = f.h1[c] * area / t.dt;
        f.time_coef_mom[c] = -a1;
        f.time_src_u[c] = f.u1[c] * a1;
        f.time_src_v[c] = f.v1[c] * a1;
      } else {
        const real a1 = f.h1[c] * t.tcoef_old * area / t.dt;
        const real a2 = f.h2[c] * t.tcoef_older * area / t.dt;
        f.time_coef_mom[c] = a2 - a1;
        f.time_src_u[c] = f.u1[c] * a1 - f.u2[c] * a2;
        f.time_src_v[c] = f.v1[c] * a1 - f.v2[c] * a2;
      }
      f.su[c] = f.time_src_u[c] - f.dpx[c] * f.h[c] * area;
      f.sv[c] = f.time_src_v[c] - f.dpy[c] * f.h[c] * area;
      const real a = s.rm_forch_a[i], b = s.rm_forch_b[i];
      const real gdrag = (f.uv[c] * b + a) * hs.grav * f.h[c] * area * static_cast<real>(f.iwet[c]);
      f.spu[c] -= gdrag;
      f.spv[c] -= gdrag;
      for (int l = 1; l <= g.ncface[c]; ++l) {
        const int nb = active_nb(g, c, l);
        if (nb == 0 || is_mound_cell(s, nb)) continue;
        const real gn = 0.5f * hs.grav * (f.uv[nb] * b + a) * f.h[nb] * g.areap[nb] * static_cast<real>(f.iwet[nb]);
        f.spu[nb] -= gn;
        f.spv[nb] -= gn;
      }
    }
}

void struct_pressure_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  const real ginv = hydro.set.gravinv;

  // Method-1 cells: the discharge leaves the upstream and enters the downstream
  // neighbours, linearised in each side's level.
  each_gate_weir_cell(s, StructMethod::discharge, [&](int c, real q, real dqdn, real dqup, int fwd, int back, real, real, real) {
    each_side_face(g, c, fwd, back, [&](int nb, int, int d, real ds) {
      if (d == back) {
        f.su[nb] -= q * ds;
        f.sp[nb] -= ds * std::fabs(q < 0.0f ? dqdn : dqup) * ginv;
      } else {
        f.su[nb] += q * ds;
        f.sp[nb] -= ds * std::fabs(q > 0.0f ? dqdn : dqup) * ginv;
      }
    });
  });

  // Culverts: out of one end, into the other; the coupling of the two ends is explicit in
  // the current corrections.
  for (int j = 1; j <= s.nculvert; ++j) {
    const int cb = s.cv_cells(j, 1), cs = s.cv_cells(j, 2);
    const real q = s.cv_q[j], gb = s.cv_dqbay[j] * ginv, gs = s.cv_dqsea[j] * ginv;
    f.su[cb] -= q;
    f.sp[cb] -= gb;
    f.su[cs] += q;
    f.sp[cs] += gs;
    f.su[cb] -= gs * f.pp[cs];
    f.su[cs] += gb * f.pp[cb];
  }

  // Rubble mounds store water only in their pores.
  const HydroTime& t = hydro.time;
  for (int i = 1; i <= s.nrubmound; ++i) {
    const int c = s.rm_cells[i];
    const real fac = static_cast<real>(f.iwet[c]) * g.areap[c] / (t.dt * hydro.set.grav) * (1.0f - s.rm_poros[i]);
    f.sp[c] += fac;
    if (t.time_levels == TimeLevels::two)
      f.su[c] += fac * (f.p[c] - f.p1[c]);
    else
      f.su[c] += fac * (t.tcoef_new * f.p[c] - t.tcoef_old * f.p1[c] + t.tcoef_older * f.p2[c]);
  }
}

void struct_block_faces(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FaceField<real>& visk = hydro.flow.visk;
  for (int i = 1; i <= s.nrubmound; ++i) {
    const int c = s.rm_cells[i];
    for (int l = 1; l <= g.ncface[c]; ++l) {
      visk(c, l) = 0.0f;
      const int nb = g.cell2cell(c, l), kb = g.kback(c, l);
      if (nb >= 1 && kb >= 1) visk(nb, kb) = 0.0f;
    }
  }
}

void struct_sed_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro, const SedRecord& sd, int k) {
  FlowState& f = hydro.flow;
  const Array2<real>& ct = sd.Ctk;
  const Array2<real>& rs = sd.rsk;

  // Gates and weirs: the receiving side gets the suspended part of the giving side's
  // load; the part that cannot pass stays in the giving cells.
  each_gate_weir_cell(s, StructMethod::discharge, [&](int c, real q, real, real, int fwd, int back, real, real, real) {
    auto side = [&](int dir, real& cmean, real& rmean) {
      real csum = 0.0f, rc = 0.0f;
      int n = 0;
      for (int l = 1; l <= g.ncface[c]; ++l)
        if (g.idirface(c, l) == dir) {
          const int nb = g.cell2cell(c, l);
          csum += ct(nb, k);
          rc += rs(nb, k) * ct(nb, k);
          ++n;
        }
      cmean = n > 0 ? csum / static_cast<real>(n) : 0.0f;
      rmean = rc / (csum + 1e-15f);
    };
    real cb = 0, rb = 0, cf = 0, rf = 0;
    side(back, cb, rb);
    side(fwd, cf, rf);
    const real qf = std::max(0.0f, q), qb = std::max(0.0f, -q);
    each_side_face(g, c, fwd, back, [&](int nb, int kb, int d, real ds) {
      const real gin = d == back ? qb : qf;
      const real carried = d == back ? cf * rf : cb * rb;
      const real gout = d == back ? qf : qb;
      f.su[nb] += gin * carried * ds + gout * ds * (1.0f - rs(nb, k)) * ct(nb, k);
      f.sp[nb] -= gin * ds;
      f.acoef(nb, kb) = 0.0f;
    });
  });

  // Culverts: the same at the two ends.
  for (int j = 1; j <= s.nculvert; ++j) {
    const real q = s.cv_q[j];
    int from = 0, to = 0;
    culvert_ends(s, j, q, from, to);
    const real aq = std::fabs(q);
    f.su[to] += ct(from, k) * rs(from, k) * aq;
    f.sp[to] -= aq;
    f.su[from] += aq * (1.0f - rs(from, k)) * ct(from, k);
  }
}

void struct_sed_bed_change(const StructRecord& s, SedRecord& sd) {
  const int ns = sd.nsed;
  auto fix = [&](int c) {
    sd.dzb[c] = 0.0f;
    if (ns > 1)
      for (int k = 1; k <= ns; ++k) sd.dzbk(c, k) = 0.0f;
  };
  for (int c = 1; c <= s.tg_cells.size(); ++c) fix(s.tg_cells[c]);
  for (int c = 1; c <= s.wr_cells.size(); ++c) fix(s.wr_cells[c]);
  for (int i = 1; i <= s.nrubmound; ++i) {
    const int c = s.rm_cells[i];
    const real n = s.rm_poros[i];
    sd.dzb[c] /= n;
    if (ns > 1)
      for (int k = 1; k <= ns; ++k) sd.dzbk(c, k) /= n;
  }
}

void struct_sal_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;

  // Gates and weirs: only the receiving side gets a term; the giving side's water leaves
  // through its continuity already.
  each_gate_weir_cell(s, StructMethod::discharge, [&](int c, real q, real, real, int fwd, int back, real, real, real) {
    const real qf = std::max(0.0f, q), qb = std::max(0.0f, -q);
    each_side_face(g, c, fwd, back, [&](int nb, int kb, int d, real ds) {
      f.sp[nb] -= (d == back ? qb : qf) * ds;
      f.acoef(nb, kb) = 0.0f;
    });
  });

  for (int j = 1; j <= s.nculvert; ++j) {
    const real q = s.cv_q[j];
    int from = 0, to = 0;
    culvert_ends(s, j, q, from, to);
    f.sp[to] -= std::fabs(q);
  }
}

void struct_sal_inflow(const StructRecord& s, const GridRecord& g, const CellField<real>& sal,
                       const CellField<dreal>& rem, CellField<real>& su) {
  auto salt = [&](int c) { return static_cast<dreal>(sal[c]) + rem[c]; };
  each_gate_weir_cell(s, StructMethod::discharge, [&](int c, real q, real, real, int fwd, int back, real, real, real) {
    const dreal sb = side_mean(g, c, back, salt);
    const dreal sf = side_mean(g, c, fwd, salt);
    const real qf = std::max(0.0f, q), qb = std::max(0.0f, -q);
    each_side_face(g, c, fwd, back, [&](int nb, int, int d, real ds) {
      const dreal gin = (d == back ? qb : qf) * ds;
      su[nb] += static_cast<real>(gin * (d == back ? sf : sb));
    });
  });
  for (int j = 1; j <= s.nculvert; ++j) {
    const real q = s.cv_q[j];
    int from = 0, to = 0;
    culvert_ends(s, j, q, from, to);
    su[to] += static_cast<real>(salt(from) * std::fabs(q));
  }
}

}  // namespace qel
