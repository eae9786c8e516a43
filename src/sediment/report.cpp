// End-of-step totals of the sediment state (total concentration, capacity, suspended
// fraction, transport vector), the step report line, the iteration report line and the
// labelled dump of one cell.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/grid.h"
#include "records/hydro.h"
#include "records/sediment.h"
#include "sediment/transport.h"
#include "records/waves.h"

namespace qel {

// Makes one pass over the size classes of each cell, then builds the transport vector from four
// parts: advection of the total concentration, diffusion of the suspended part, the bed-slope term
// and, with waves, the wave transport. Ctk, Ctkstar, rsk, the gradients dCtkx and dCtky and
// bslope_k must already hold the step's values.
void sed_total_load_sums(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, const WaveRecord& w) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells, ns = s.nsed;
  const real D = s.bedslope_diff_coef;
  const bool waves = s.wave_sed_trans && !s.Qws.empty() && w.wunitx.size() >= n;
  for (int i = 1; i <= n; ++i) {
    real ct = 0.0f, cs = 0.0f, rsum = 0.0f, dx = 0.0f, dy = 0.0f, bs = 0.0f, qw = 0.0f;
    for (int k = 1; k <= ns; ++k) {
      ct += s.Ctk(i, k);
      cs += s.Ctkstar(i, k);
      rsum += s.rsk(i, k) * s.Ctk(i, k);
      dx += s.rsk(i, k) * s.dCtkx(i, k);
      dy += s.rsk(i, k) * s.dCtky(i, k);
      bs += s.bslope_k(i, k);
      if (waves) qw += s.Qws(i, k);
    }
    s.Ct[i] = ct;
    s.Ctstar[i] = cs;
    // Mean suspended fraction weighted by concentration: classes of 0.3 and 0.1 with rsk 0.5 and
    // 1.0 give 0.25 / 0.4 = 0.625. The floor keeps a cell without sediment from dividing zero by
    // zero.
    s.rs[i] = rsum / std::max(ct, 1e-15f);
    const real K = f.h[i] * f.vis[i] / s.schmidt_number;
    // Advection carries the whole ct, while dx is already weighted by rsk, so only suspended
    // material diffuses, down its gradient.
    real qx = f.u[i] * f.h[i] * ct - K * dx - g.dzbx[i] * D * bs;
    real qy = f.v[i] * f.h[i] * ct - K * dy - g.dzby[i] * D * bs;
    if (waves) {
      qx += qw * w.wunitx[i];
      qy += qw * w.wunity[i];
    }
    // The factor iwet zeroes the transport of a dry cell; its Ct, Ctstar and rs are still stored
    // above.
    s.qtx[i] = qx * static_cast<real>(f.iwet[i]);
    s.qty[i] = qy * static_cast<real>(f.iwet[i]);
  }
}

std::string sed_step_report_line(const SedRecord& s, const GridRecord& g, const HydroRecord& hydro) {
  const FlowState& f = hydro.flow;
  const int n = g.ncells;
  // Starting from cell 1 with zero values leaves a printable line when no cell is wet or nothing
  // changed.
  int ic = 1, iz = 1, ip = 1;
  real cmax = 0.0f, zmax = 0.0f, zval = 0.0f, pmax = 0.0f, pval = 0.0f;
  const bool multi = s.nsed > 1 && !s.pbk1.empty();
  for (int i = 1; i <= n; ++i) {
    if (f.iwet[i] != 1) continue;
    // The strict comparison keeps the lowest cell index on a tie, and a NaN never passes it, so a
    // NaN does not show up in this line.
    if (s.Ct[i] > cmax) {
      cmax = s.Ct[i];
      ic = i;
    }
    const real az = std::fabs(s.dzb[i]);
    // Cells compete by magnitude but the sign is kept: -0.02 beats 0.01 and prints as erosion.
    if (az > zmax) {
      zmax = az;
      zval = s.dzb[i];
      iz = i;
    }
    if (multi)
      for (int k = 1; k <= s.nsed; ++k) {
        // Previous minus new fraction, so a positive value means the class lost share: 0.40
        // falling to 0.35 gives 0.05.
        const real d = s.pbk1(i, k) - s.pbk(i, k, 1);
        if (std::fabs(d) > pmax) {
          pmax = std::fabs(d);
          pval = d;
          ip = i;
        }
      }
  }
  if (!(cmax > 0.0f)) {
    cmax = 0.0f;
    ic = 1;
  }
  if (!(zmax > 0.0f)) {
    zval = 0.0f;
    iz = 1;
  }
  if (!(pmax > 0.0f)) {
    pval = 0.0f;
    ip = 1;
  }
  const bool mapped = g.ncells_simple > 0 && g.full_id.size() >= n;
  auto id = [&](int i) { return mapped ? g.full_id[i] : i; };
  std::string line = "   Ct(" + ftext::I(id(ic), 6) + ")=" + ftext::F(cmax, 9, 5) + ", dzb(" + ftext::I(id(iz), 6) +
                     ")=" + ftext::F(zval, 9, 5);
  // Depends on nsed alone, so a multi-size run with an empty pbk1 prints a zero change at cell 1.
  if (s.nsed > 1) line += ", dpbk(" + ftext::I(id(ip), 6) + ")=" + ftext::F(pval, 9, 5);
  return line;
}

void sed_step_report(const SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d) {
  diag_print_message(d, {sed_step_report_line(s, g, hydro)});
}

// Only builds the text, so that the console and the file receive identical lines. Here i is the
// index into the cell arrays, while the printed id is the full-grid number where full_id covers i.
std::vector<std::string> sed_nan_dump_lines(const SedRecord& s, const SedContext& c, int i, int k) {
  const FlowState& f = c.hydro.flow;
  const GridRecord& g = c.grid;
  const int id = g.full_id.size() >= i ? g.full_id[i] : i;
  std::vector<std::string> out;
  out.push_back(" id =" + ftext::list_field(id) + " ks =" + ftext::list_field(k));
  if (g.igridtype == GridType::cartesian && i >= 1 && i <= g.ncells_total)
    out.push_back("  Column =" + ftext::list_field(grid_cell_i(g, i)) +
                  "  Row =" + ftext::list_field(grid_cell_j(g, i)));
  auto line = [&](const char* label, real v) { out.push_back(std::string(" ") + label + ftext::list_field(v)); };
  line("Ctk1(i,ks) =", s.Ctk1(i, k));
  line("Ctk(i,ks) =", s.Ctk(i, k));
  line("Ctkstar(i,ks) =", s.Ctkstar(i, k));
  line("CtstarP(i,ks) =", s.CtstarP(i, k));
  line("pbk(i,ks,1) =", s.pbk(i, k, 1));
  line("Sb(i,ks) =", s.Sb(i, k));
  line("alphat(i) =", s.alphat[i]);
  line("su(i) =", f.su[i]);
  line("sp(i) =", f.sp[i]);
  line("h(i) =", f.h[i]);
  line("eta(i) =", f.eta[i]);
  line("zb(i) =", g.zb[i]);
  line("dzb(i) =", s.dzb[i]);
  line("uv(i) =", f.uv[i]);
  line("u(i) =", f.u[i]);
  line("v(i) =", f.v[i]);
  // Wave values are read only in a run with waves whose Whgt reaches cell i.
  if (has_waves(c.run_mode) && c.waves.Whgt.size() >= i) {
    const WaveRecord& w = c.waves;
    line("Whgt(i) =", w.Whgt[i]);
    line("Worb(i) ", w.Worb[i]);
    line("Worbrep(i) =", w.Worbrep[i]);
    line("Wang(i) =", w.Wang[i]);
    line("Wper(i) =", w.Wper[i]);
    line("Wlen(i) =", w.Wlen[i]);
  }
  return out;
}

void sed_nan_dump(const SedRecord& s, const SedContext& c, DiagRecord& d, int i, int k) {
  const std::vector<std::string> lines = sed_nan_dump_lines(s, c, i, k);
  std::ostream& con = *d.con.out;
  con << '\n';
  for (const std::string& l : lines) con << l << '\n';
  const bool opened = diag_file_acquire(d);
  // Without an open file the dump still stands on the console, which was written first.
  if (d.file.is_open()) {
    d.file << '\n';
    for (const std::string& l : lines) d.file << l << '\n';
  }
  diag_file_release(d, opened);
}

// With two_values false, pbk_err is ignored and the line ends after the residual.
std::string sed_iter_line(int iter, real res, bool two_values, real pbk_err) {
  std::string line = "     " + ftext::I(iter, 9) + " " + ftext::ES(res, 13, 4) + " ";
  if (two_values) line += ftext::ES(pbk_err, 13, 4) + " ";
  return line;
}

}  // namespace qel
