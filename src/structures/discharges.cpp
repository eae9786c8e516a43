// Structure states and discharges at every step: tide-gate schedules and wet flags of the
// structure cells, gate, weir and culvert discharges with their level derivatives, the
// velocity beside method-1 cells and the per-step flow records.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "core/ftext.h"
#include "core/diag.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "structures/structures.h"

namespace qel {

namespace {

constexpr real kPi = 3.14159265f;
// Head (m) below which the square-root laws of the gates and culverts turn into a smooth
// curve through zero. The square root has an infinite slope at zero head: as the levels on
// the two sides meet, each pressure correction overshoots the meeting level and the next
// one swings back further, so the step collapses or the run diverges. Below this head the
// odd cubic (5 x - x^3 / d^2) / (4 sqrt d) takes over, which meets sqrt(x) at d with the
// same value and slope and has the finite slope 1.25 / sqrt(d) at zero. The law stands as
// written above it.
constexpr real kSmoothHead = 0.01f;

// The square root of a head x >= 0 (m) as the discharge laws use it, and its slope.
struct Root {
  real v = 0, d = 0;
};
inline Root head_root(real x) {
  Root r;
  if (x >= kSmoothHead) {
    r.v = std::sqrt(x);
    r.d = 0.5f / r.v;
  } else {
    const real rs = 1.0f / std::sqrt(kSmoothHead), x2 = x * x / (kSmoothHead * kSmoothHead);
    r.v = x * (1.25f - 0.25f * x2) * rs;
    r.d = (1.25f - 0.75f * x2) * rs;
  }
  return r;
}

// Calls fn(l, nb, d) for every face l of cell c (neighbour nb, direction d).
template <class Fn>
inline void each_face(const GridRecord& g, int c, Fn&& fn) {
  const int nf = g.ncface[c];
  for (int l = 1; l <= nf; ++l) fn(l, g.cell2cell(c, l), g.idirface(c, l));
}

// Level (m) of the open water of cell c.
inline real level(const HydroRecord& hydro, int c) { return hydro.flow.p[c] * hydro.set.gravinv; }

bool gate_open(const StructRecord& s, const GridRecord& g, const HydroRecord& hydro, int i) {
  const real t = hydro.time.time_hrs;
  const int c0 = s.tg_ctlptr[static_cast<std::size_t>(i - 1)];
  switch (s.tg_optype[i]) {
    case GateOperation::regular: {
      const real start = s.tg_ctlval[c0 + 1], period = s.tg_ctlval[c0 + 2], dur = s.tg_ctlval[c0 + 3];
      const real x = (t - start) / period;
      return (x - std::floor(x)) * period <= dur;
    }
    case GateOperation::designated: {
      const int nopen = (s.tg_ctlptr[static_cast<std::size_t>(i)] - c0) / 2;
      for (int k = 1; k <= nopen; ++k) {
        const real start = s.tg_ctlval[c0 + 2 * k - 1];
        if (start <= t && t <= start + s.tg_ctlval[c0 + 2 * k]) return true;
      }
      return false;
    }
    case GateOperation::ebb: {
      real sb = 0.0f, sf = 0.0f;
      int nbk = 0, nfw = 0;
      for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c)
        each_face(g, s.tg_cells[c], [&](int, int nb, int d) {
          if (d == s.tg_dirback[i]) { sb += level(hydro, nb); ++nbk; }
          if (d == s.tg_dirfwd[i]) { sf += level(hydro, nb); ++nfw; }
        });
      return nbk > 0 && nfw > 0 && sb / static_cast<real>(nbk) > sf / static_cast<real>(nfw);
    }
    default:
      return true;
  }
}

// A method-2 structure cell joins the flow when a wet neighbour stands above its bed.
int wet_by_neighbours(const GridRecord& g, const HydroRecord& hydro, int c) {
  const FlowState& f = hydro.flow;
  const real top = g.zb[c] + hydro.set.hmin;
  int wet = 0;
  each_face(g, c, [&](int, int nb, int) {
    if (nb >= 1 && f.iwet[nb] == 1 && level(hydro, nb) > top) wet = 1;
  });
  return wet;
}

void write_flow_line(StructRecord& s, int which, real time_hrs, real flow) {
  static const char* const names[4] = {"fort.107", "fort.207", "fort.108", "fort.208"};
  std::ofstream& out = s.flow_files[static_cast<std::size_t>(which)];
  if (!out.is_open()) out.open(names[which], s.flow_files_append ? std::ios::app : std::ios::trunc);
  out << ftext::list_field(time_hrs) << ftext::list_field(flow) << '\n';
  out.flush();
}

}  // namespace

StructSides struct_sides(const GridRecord& g, const HydroRecord& hydro, int c, int fwd, int back) {
  StructSides sd;
  int nb_b = 0, nb_f = 0;
  bool wet = true;
  const CellField<int>& iwet = hydro.flow.iwet;
  each_face(g, c, [&](int, int nb, int d) {
    if (d == back) {
      sd.lb += level(hydro, nb);
      ++nb_b;
      wet = wet && iwet[nb] == 1;
    } else if (d == fwd) {
      sd.lf += level(hydro, nb);
      ++nb_f;
      wet = wet && iwet[nb] == 1;
    }
  });
  if (nb_b > 0) sd.lb /= static_cast<real>(nb_b);
  if (nb_f > 0) sd.lf /= static_cast<real>(nb_f);
  sd.w = wet && nb_b > 0 && nb_f > 0 ? 1.0f : 0.0f;
  return sd;
}

StructFlow struct_gate_flow(real lb, real lf, real zb, real openhgt, real botelev, real cf, real cb, real dist,
                            real w, real grav) {
  StructFlow q;
  const real base = std::sqrt(2.0f * grav) * openhgt * dist * w;
  const bool forward = lb >= lf;
  const real up = forward ? lb : lf;
  const real diff = std::fabs(lb - lf);
  const real h = std::max(0.0f, up - zb);
  const real r = h / std::max(1e-15f, up - botelev);
  const real k = std::min(1.0f, h / openhgt) * (forward ? cf : cb) * std::min(1.0f, r) * base;
  const Root rt = head_root(diff);
  const real dq = k * rt.d;
  if (forward) {
    q.q = k * rt.v;
    q.dup = dq;
    q.ddn = -dq;
  } else {
    q.q = -k * rt.v;
    q.ddn = dq;
    q.dup = -dq;
  }
  return q;
}

StructFlow struct_weir_flow(real lb, real lf, real zb, real cf, real cb, real dist, real w, real sqrtgrav) {
  StructFlow q;
  const bool forward = lb >= lf;
  const real h = std::max(0.0f, (forward ? lb : lf) - zb);
  const real d = std::fabs(lb - lf);
  const real j = h + 1e-15f;
  const real e = std::exp(-8.5f * d / j);
  const real q1 = (forward ? cf : cb) * sqrtgrav * dist * w * std::sqrt(h);
  const real q0 = h * q1;
  if (forward) {
    q.q = (1.0f - e) * q0;
    q.ddn = -(8.5f * e / j) * q0;
    q.dup = 1.5f * (1.0f - e) * q1 + 8.5f * e * (j - d) / (j * j) * q0;
  } else {
    q.q = -(1.0f - e) * q0;
    q.ddn = (8.5f * e / j) * q0;
    q.dup = -8.5f * e * (j - d) / (j * j) * q0 - 1.5f * (1.0f - e) * q1;
  }
  return q;
}

namespace {

// Barrel section at flow depth y (partly full): area, hydraulic radius, top width and its
// change with depth. The depth of a circular barrel stays within its diameter, and below
// its crown by the margin a barrel of matching height keeps (0.6666 x 1.5 x 2r): at the
// crown the top width, and with it the critical depth relation, vanishes.
struct Section {
  real a = 0, r = 0, t = 0, dt = 0;
};

Section partial_section(bool circle, real radius, real width, real y) {
  Section sc;
  if (circle) {
    const real rad = radius;
    y = std::clamp(y, 0.0f, 0.9999f * 2.0f * rad);
    real p;
    if (y <= rad) {
      const real theta = std::acos(std::clamp((rad - y) / rad, -1.0f, 1.0f));
      const real c = std::sqrt(std::max(0.0f, rad * rad - (rad - y) * (rad - y)));
      sc.a = rad * rad * theta - (rad - y) * c;
      p = 2.0f * rad * theta;
      sc.t = 2.0f * c;
      sc.dt = 2.0f * (rad - y) / (c + 1e-15f);
    } else {
      const real theta = kPi - std::acos(std::clamp((y - rad) / rad, -1.0f, 1.0f));
      const real c = std::sqrt(std::max(0.0f, rad * rad - (y - rad) * (y - rad)));
      sc.a = rad * rad * theta + (y - rad) * c;
      p = 2.0f * rad * theta;
      sc.t = 2.0f * c;
      sc.dt = -2.0f * (y - rad) / (c + 1e-15f);
    }
    sc.r = sc.a / (p + 1e-15f);
  } else {
    sc.a = y * width;
    sc.t = width;
    sc.dt = 0.0f;
    sc.r = sc.a / (2.0f * y + width + 1e-15f);
  }
  return sc;
}

}  // namespace

CulvertFlow struct_culvert_flow(const StructRecord& s, int j, real lbay, real lsea, real grav, real hmin) {
  CulvertFlow out;
  const bool circle = s.cv_type[j] == CulvertShape::circular;
  const real hc = s.cv_height[j], lc = s.cv_length[j];
  const real invb = s.cv_invert_bay[j], invs = s.cv_invert_sea[j];
  const real top_invert = std::max(invb, invs);
  const real afull = circle ? kPi * s.cv_radius[j] * s.cv_radius[j] : s.cv_width[j] * hc;
  const real rfull = circle ? 0.5f * s.cv_radius[j] : afull / (2.0f * (s.cv_width[j] + hc));
  const bool to_sea = lbay > lsea + 1e-15f;
  const bool to_bay = lsea > lbay + 1e-15f;
  if (!to_sea && !to_bay) return out;  // equal levels: no flow, zero derivatives
  // Upstream (u) and downstream (d) ends of this flow.
  const real lu = to_sea ? lbay : lsea, ld = to_sea ? lsea : lbay;
  const real invu = to_sea ? invb : invs, invd = to_sea ? invs : invb;
  const real entry = to_sea ? s.cv_entry_bay[j] : s.cv_entry_sea[j];
  const real exit = to_sea ? s.cv_exit_sea[j] : s.cv_exit_bay[j];
  if ((to_bay && s.cv_flap[j] == FlapGate::fitted) || lu <= top_invert + hmin) {
    out.store = false;
    return out;
  }
  real q = 0, du = 0, dd = 0, area = afull;
  const real friction = s.cv_darcy[j] * 0.25f * lc / rfull;
  if (ld > invd + hc) {  // outlet submerged: full barrel
    const real k = afull * std::sqrt(2.0f * grav / (entry + exit + friction));
    const Root rt = head_root(lu - ld);
    q = k * rt.v;
    du = k * rt.d;
    dd = -du;
  } else if (lu > 1.5f * hc + invu) {  // inlet submerged: full barrel
    const real k = afull * std::sqrt(2.0f * grav / (entry + 1.0f + friction));
    const Root rt = head_root(std::max(0.0f, lu - invd - hc));
    q = k * rt.v;
    du = k * rt.d;
    dd = 0.0f;
  } else {  // partly full
    const real y = std::max(0.6666f * (lu - invu), ld - invd);
    const Section sc = partial_section(circle, s.cv_radius[j], s.cv_width[j], y);
    area = sc.a;
    const real qc = sc.a * std::sqrt(grav * sc.a / std::max(sc.t, 1e-15f));
    const real n = s.cv_manning[j];
    const real km =
        sc.a * std::sqrt(2.0f * grav / (entry + exit + 2.0f * grav * n * n * lc / std::pow(std::max(sc.r, 1e-15f), 1.3333f)));
    const Root rt = head_root(lu - ld);
    if (ld > invd && qc >= km * rt.v) {
      q = km * rt.v;
      du = km * rt.d;
      dd = -du;
    } else {
      q = qc;
      const real t = std::max(sc.t, 1e-15f);
      du = 0.5f * std::sqrt(grav * sc.a / (t * t * t)) * (3.0f * t * t - sc.a * sc.dt);
      dd = 0.0f;
    }
  }
  if (to_sea) {
    out.q = q;
    out.dbay = du;
    out.dsea = dd;
  } else {
    out.q = -q;
    out.dbay = -dd;
    out.dsea = -du;
  }
  out.vel = out.q / (area + 1e-15f);
  return out;
}

void struct_gate_state(StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  if (s.ntidegate < 1 && s.nweir < 1) return;
  CellField<int>& iwet = hydro.flow.iwet;
  for (int c = 1; c <= s.tg_open.size(); ++c) s.tg_open[c] = 0;
  for (int i = 1; i <= s.ntidegate; ++i) {
    if (!gate_open(s, g, hydro, i)) continue;
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c) s.tg_open[c] = 1;
  }
  for (int i = 1; i <= s.ntidegate; ++i)
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c) {
      const int ic = s.tg_cells[c];
      iwet[ic] = 0;
      if (s.tg_open[c] == 1 && s.tg_meth[i] == StructMethod::loss) iwet[ic] = wet_by_neighbours(g, hydro, ic);
    }
  for (int i = 1; i <= s.nweir; ++i)
    for (int c = first_cell(s.wr_cellptr, i); c <= last_cell(s.wr_cellptr, i); ++c) {
      const int ic = s.wr_cells[c];
      iwet[ic] = 0;
      if (s.wr_meth[i] == StructMethod::loss) iwet[ic] = wet_by_neighbours(g, hydro, ic);
    }
}

void struct_wet_cells(const StructRecord& s, const GridRecord& g, const CellField<int>& source,
                      CellField<std::int8_t>& target) {
  auto keep = [&](int c) {
    target[c] = source[c];
    each_face(g, c, [&](int, int nb, int) {
      if (nb >= 1 && source[nb] == 1) target[nb] = 1;
    });
  };
  for (int c = 1; c <= s.tg_cells.size(); ++c) keep(s.tg_cells[c]);
  for (int c = 1; c <= s.wr_cells.size(); ++c) keep(s.wr_cells[c]);
  for (int j = 1; j <= s.nculvert; ++j)
    for (int e = 1; e <= 2; ++e) target[s.cv_cells(j, e)] = source[s.cv_cells(j, e)];
}

void struct_block_fronts(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  auto block = [&](int c) {
    if (f.iwet[c] != 0) return;
    each_face(g, c, [&](int l, int nb, int) {
      f.front(c, l) = 0;
      const int kb = g.kback(c, l);
      if (nb >= 1 && nb <= g.ncells && kb >= 1) f.front(nb, kb) = 0;
    });
  };
  for (int c = 1; c <= s.tg_cells.size(); ++c) block(s.tg_cells[c]);
  for (int c = 1; c <= s.wr_cells.size(); ++c) block(s.wr_cells[c]);
}

void struct_discharges(StructRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const HydroSettings& hs = hydro.set;
  const CellField<real>& zb = g.zb;
  for (int i = 1; i <= s.ntidegate; ++i) {
    if (s.tg_meth[i] != StructMethod::discharge) continue;
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c) {
      StructFlow q;
      if (s.tg_open[c] == 1) {
        const int ic = s.tg_cells[c];
        const StructSides sd = struct_sides(g, hydro, ic, s.tg_dirfwd[i], s.tg_dirback[i]);
        q = struct_gate_flow(sd.lb, sd.lf, zb[ic], s.tg_openhgt[i], s.tg_botelev[i], s.tg_flowcoef(i, 1),
                             s.tg_flowcoef(i, 2), s.tg_distcoef[c], sd.w, hs.grav);
      }
      s.tg_q[c] = q.q;
      s.tg_dqdn[c] = q.ddn;
      s.tg_dqup[c] = q.dup;
    }
  }
  for (int i = 1; i <= s.nweir; ++i) {
    if (s.wr_meth[i] != StructMethod::discharge) continue;
    for (int c = first_cell(s.wr_cellptr, i); c <= last_cell(s.wr_cellptr, i); ++c) {
      const int ic = s.wr_cells[c];
      const StructSides sd = struct_sides(g, hydro, ic, s.wr_dirfwd[i], s.wr_dirback[i]);
      const StructFlow q = struct_weir_flow(sd.lb, sd.lf, zb[ic], s.wr_flowcoef(i, 1), s.wr_flowcoef(i, 2),
                                            s.wr_distcoef[c], sd.w, hs.sqrtgrav);
      s.wr_q[c] = q.q;
      s.wr_dqdn[c] = q.ddn;
      s.wr_dqup[c] = q.dup;
    }
  }
  const CellField<int>& iwet = hydro.flow.iwet;
  for (int j = 1; j <= s.nculvert; ++j) {
    const int cb = s.cv_cells(j, 1), cs = s.cv_cells(j, 2);
    const CulvertFlow q = struct_culvert_flow(s, j, level(hydro, cb), level(hydro, cs), hs.grav, hs.hmin);
    if (!q.store) {
      s.cv_q[j] = s.cv_dqbay[j] = s.cv_dqsea[j] = s.cv_vel[j] = 0.0f;
      continue;
    }
    const real w2 = static_cast<real>(iwet[cb] * iwet[cs]);
    s.cv_q[j] = 0.5f * (q.q + s.cv_q[j]) * w2;
    s.cv_dqbay[j] = q.dbay * w2;
    s.cv_dqsea[j] = q.dsea * w2;
    s.cv_vel[j] = q.vel;
  }
}

void struct_gate_face_velocity(const StructRecord& s, const GridRecord& g, HydroRecord& hydro) {
  FlowState& f = hydro.flow;
  const real hmin = hydro.set.hmin;
  // The neighbour's face towards a method-1 cell carries no face flux (the structure cell
  // is dry), so its solved velocity falls short of the water that really passes that face.
  // Its component normal to the face is set to the structure's own discharge per unit width
  // over the neighbour's depth. It is set, never scaled: the value is the next step's old
  // velocity, and a scaling would compound from step to step.
  auto from_discharge = [&](int c, real q, int fwd, int back) {
    const real sign = fwd == 1 || fwd == 2 ? 1.0f : -1.0f;  // q > 0 flows towards fwd
    each_face(g, c, [&](int, int nb, int d) {
      if (nb < 1 || nb > g.ncells || (d != fwd && d != back)) return;
      if (f.iwet[nb] != 1 || f.h[nb] <= hmin) return;
      const real vel = sign * q / f.h[nb];
      if (d == 1 || d == 3)
        f.v[nb] = vel;
      else
        f.u[nb] = vel;
    });
  };
  for (int i = 1; i <= s.ntidegate; ++i) {
    if (s.tg_meth[i] != StructMethod::discharge) continue;
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c)
      if (s.tg_open[c] == 1) from_discharge(s.tg_cells[c], s.tg_q[c], s.tg_dirfwd[i], s.tg_dirback[i]);
  }
  for (int i = 1; i <= s.nweir; ++i) {
    if (s.wr_meth[i] != StructMethod::discharge) continue;
    for (int c = first_cell(s.wr_cellptr, i); c <= last_cell(s.wr_cellptr, i); ++c)
      from_discharge(s.wr_cells[c], s.wr_q[c], s.wr_dirfwd[i], s.wr_dirback[i]);
  }
}

void struct_flow_output(StructRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& diag) {
  const FlowState& f = hydro.flow;
  const real t = hydro.time.time / 3600.0f;
  // Flow through the faces of cell c in direction `back`: from q per unit width (method 1)
  // or minus the face fluxes (method 2).
  auto inflow = [&](int c, int back, real q, bool method1) {
    real sum = 0.0f;
    const int nf = g.ncface[c];
    for (int l = 1; l <= nf; ++l)
      if (g.idirface(c, l) == back) sum += method1 ? q * grid_ds(g, c, l) : -f.flux(c, l);
    return sum;
  };
  for (int i = 1; i <= s.ntidegate; ++i) {
    const StructMethod meth = s.tg_meth[i];
    if (meth != StructMethod::discharge && meth != StructMethod::loss) continue;
    real sum = 0.0f;
    for (int c = first_cell(s.tg_cellptr, i); c <= last_cell(s.tg_cellptr, i); ++c)
      if (s.tg_open[c] == 1)
        sum += inflow(s.tg_cells[c], s.tg_dirback[i], s.tg_q[c], meth == StructMethod::discharge);
    s.tg_flow[i] = sum;
    write_flow_line(s, meth == StructMethod::discharge ? 0 : 1, t, sum);
  }
  for (int i = 1; i <= s.nweir; ++i) {
    const StructMethod meth = s.wr_meth[i];
    if (meth != StructMethod::discharge && meth != StructMethod::loss) continue;
    real sum = 0.0f;
    for (int c = first_cell(s.wr_cellptr, i); c <= last_cell(s.wr_cellptr, i); ++c)
      sum += inflow(s.wr_cells[c], s.wr_dirback[i], s.wr_q[c], meth == StructMethod::discharge);
    s.wr_flow[i] = sum;
    write_flow_line(s, meth == StructMethod::discharge ? 2 : 3, t, sum);
  }
  if (s.nculvert > 0) {
    s.culvert_lines.resize(static_cast<std::size_t>(s.nculvert));
    for (int j = 1; j <= s.nculvert; ++j)
      s.culvert_lines[static_cast<std::size_t>(j - 1)] =
          "   Culvert " + ftext::I(j, 4) + " Flow" + ftext::F(s.cv_q[j], 12, 5) + " m^3/s";
    diag_write_block(diag, s.culvert_lines);
  }
}

}  // namespace qel
