// Geometry of unstructured grids: each active cell through the polygon geometry, each
// ghost as the mirror image of its cell across the face it closes, then the normal
// distances, owned faces, extended stencil and the optional "_geo.txt" dump.
#include "grid/geometry_unstructured.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "core/run_record.h"
#include "records/grid.h"
#include "records/output.h"
#include "grid/polygon.h"

namespace qel {

namespace {

std::string num(long long v) { return std::to_string(v); }

void write_geo(DiagRecord& d, const GridRecord& g, const RunRecord& run) {
  const std::string name = std::string(ftext::trim_right(run.flow_path)) +
                           std::string(ftext::trim_right(run.project_name)) + "_geo.txt";
  std::ofstream out(name, std::ios::out | std::ios::trunc);
  if (!out) {
    diag_print_warning(d, {"Could not create file: " + name});
    return;
  }
  auto e = [](real v) { return ftext::ES(v, 12, 4); };
  out << ' ' << ftext::list_field(g.ncells_total) << ' ' << ftext::list_field(g.nmaxfaces) << '\n';
  for (int i = 1; i <= g.ncells_total; ++i) {
    out << "     i,       x,          y,        areap,   ncface\n";
    out << ftext::I(i, 6) << e(g.x[i]) << e(g.y[i]) << e(g.areap[i]) << ftext::I(g.ncface[i], 4) << '\n';
    out << "         k, cell2cell,   fnx,      fny,        ds,        dsx,       dsy,      "
           "   rx,         ry,        rnx,        rny,        rpx,        rpy,         dsxy,       dn\n";
    for (int k = 1; k <= g.ncface[i]; ++k) {
      out << ftext::X(8) << ftext::I(k, 2) << ftext::I(g.cell2cell(i, k), 8) << ftext::X(2)
          << ftext::F(g.fnx(i, k), 10, 5) << ftext::F(g.fny(i, k), 10, 5) << e(g.ds(i, k))
          << e(grid_dsx(g, i, k)) << e(grid_dsy(g, i, k)) << e(g.rx(i, k)) << e(g.ry(i, k))
          << e(g.rnx(i, k)) << e(g.rny(i, k)) << e(g.rpx(i, k)) << e(g.rpy(i, k))
          << e(grid_dsxy(g, i, k))
          << e(g.dn(i, k)) << '\n';
    }
  }
}

}  // namespace

void grid_unstruct_geometry(DiagRecord& d, GridRecord& g, const RunRecord& run, const OutRecord& out) {
  const int nt = g.ncells_total;
  const int nf = g.nmaxfaces;

  g.zb.assign(nt, 0.0f);
  g.zbk.assign(nt, nf, 0.0f);
  g.dzbx.assign(nt, 0.0f);
  g.dzby.assign(nt, 0.0f);
  g.x.assign(nt, 0.0f);
  g.y.assign(nt, 0.0f);
  g.areap.assign(nt, 0.0f);
  for (FaceField<real>* a : {&g.fnx, &g.fny, &g.ds, &g.rx, &g.ry, &g.rnx, &g.rny, &g.rpx, &g.rpy})
    a->assign(nt, nf, 0.0f);

  // Active cells.
  std::vector<real> cx(static_cast<std::size_t>(nf)), cy(static_cast<std::size_t>(nf));
  std::vector<PolygonFace> faces(static_cast<std::size_t>(nf));
  for (int i = 1; i <= g.ncells; ++i) {
    const int n = std::min<int>(g.ncface[i], nf);
    real zsum = 0.0f;
    for (int k = 1; k <= n; ++k) {
      const int p = g.cell2node(i, k);
      zsum += g.znode[p];
      cx[static_cast<std::size_t>(k - 1)] = g.xnode[p];
      cy[static_cast<std::size_t>(k - 1)] = g.ynode[p];
    }
    g.zb[i] = n > 0 ? zsum / static_cast<real>(n) : 0.0f;
    real area = 0.0f, xc = 0.0f, yc = 0.0f;
    polygon_cell_geometry(std::span<const real>(cx.data(), static_cast<std::size_t>(n)),
                          std::span<const real>(cy.data(), static_cast<std::size_t>(n)), area, xc,
                          yc, std::span<PolygonFace>(faces.data(), static_cast<std::size_t>(n)));
    // A cell without area has no centre or normals: refuse it instead of running on
    // non-finite metrics. "Near zero" is judged against the cell's longest side.
    real longest = 0.0f;
    for (int k = 1; k <= n; ++k) longest = std::max(longest, faces[static_cast<std::size_t>(k - 1)].ds);
    if (!(area > 1e-6f * longest * longest) || !std::isfinite(xc) || !std::isfinite(yc))
      diag_print_error(d, {"Cell of zero area in unstructured grid", "  Cell: " + num(i),
                           "  Area: " + ftext::G(area)});
    g.areap[i] = area;
    g.x[i] = xc;
    g.y[i] = yc;
    for (int k = 1; k <= n; ++k) {
      const PolygonFace& f = faces[static_cast<std::size_t>(k - 1)];
      g.fnx(i, k) = f.fnx;
      g.fny(i, k) = f.fny;
      g.ds(i, k) = f.ds;
      g.rx(i, k) = f.rx;
      g.ry(i, k) = f.ry;
      g.rnx(i, k) = f.rnx;
      g.rny(i, k) = f.rny;
      g.rpx(i, k) = f.rpx;
      g.rpy(i, k) = f.rpy;
    }
  }

  // Ghost cells: the mirror image of the active cell across the face they close. Every
  // vector item of the ghost's face is the active side's with the sign reversed, the
  // tangential part (rpx, rpy) too, although a true mirror would keep it; at such a face
  // (rx, ry) is therefore not (rnx, rny) + (rpx, rpy). The face correction of polygon
  // cells reads the ghost's (rpx, rpy) where the ghost is wet, and the "_geo.txt"
  // geometry file lists it, so results and files of unstructured runs rest on this rule.
  for (int gh = g.ncells + 1; gh <= nt; ++gh) {
    const int c = g.cell2cell(gh, 1);
    const int kb = g.kback(gh, 1);
    g.areap[gh] = g.areap[c];
    g.zb[gh] = g.zb[c];
    g.ds(gh, 1) = g.ds(c, kb);
    g.x[gh] = g.x[c] + 2.0f * g.rnx(c, kb);
    g.y[gh] = g.y[c] + 2.0f * g.rny(c, kb);
    g.rx(gh, 1) = g.x[c] - g.x[gh] + g.rx(c, kb);
    g.ry(gh, 1) = g.y[c] - g.y[gh] + g.ry(c, kb);
    g.fnx(gh, 1) = -g.fnx(c, kb);
    g.fny(gh, 1) = -g.fny(c, kb);
    g.rnx(gh, 1) = -g.rnx(c, kb);
    g.rny(gh, 1) = -g.rny(c, kb);
    g.rpx(gh, 1) = -g.rpx(c, kb);
    g.rpy(gh, 1) = -g.rpy(c, kb);
  }

  // Area statistics of the active cells.
  real asum = 0.0f;
  real amin = std::numeric_limits<real>::max();
  for (int i = 1; i <= g.ncells; ++i) {
    asum += g.areap[i];
    amin = std::min(amin, g.areap[i]);
  }
  g.areap_avg = g.ncells > 0 ? asum / static_cast<real>(g.ncells) : 0.0f;
  g.areap_min = amin;

  // Normal distances between neighbouring centres.
  g.dn.assign(nt, nf, 0.0f);
  for (int i = 1; i <= nt; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      const int kb = g.kback(i, k);
      const real dn = std::sqrt(g.rnx(i, k) * g.rnx(i, k) + g.rny(i, k) * g.rny(i, k)) +
                      std::sqrt(g.rnx(nb, kb) * g.rnx(nb, kb) + g.rny(nb, kb) * g.rny(nb, kb));
      if (!(dn > 0.0f) || !std::isfinite(dn))
        diag_print_error(d, {"Face with zero distance between cell centres in unstructured grid",
                             "  Cell: " + num(i), "  Face: " + num(k), "  Neighbor: " + num(nb)});
      g.dn(i, k) = dn;
    }
  }

  g.ncells_poly = g.ncells;

  // Owned faces: each interior face at the lower-numbered cell, each boundary face at
  // its active cell.
  g.nxyface.assign(nt, 0);
  g.kxyface.assign(nt, nf, 0);
  Array2<int> visit(nt, nf, 1);
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      if (visit(i, k) != 1) continue;
      visit(g.cell2cell(i, k), g.kback(i, k)) = 0;
      g.kxyface(i, ++g.nxyface[i]) = k;
    }
  }

  // Extended stencil: cells sharing a corner node but no face, in corner order.
  g.nmaxstencil_ext = 12;
  const int nst = g.nmaxstencil_ext;
  g.stencil_ext.assign(nt, nst, 0);
  g.nstencil_ext.assign(nt, 0);
  for (int c = 1; c <= nt; ++c) {
    const int ncf = g.ncface[c];
    bool full = false;
    for (int j = 1; j <= ncf && !full; ++j) {
      const int p = g.cell2node(c, j);
      for (int mm = 1; mm <= g.nncell[p] && !full; ++mm) {
        const int q = g.node2cell(p, mm);
        if (q == c || q == 0) continue;
        bool neighbour = false;
        for (int kk = 1; kk <= ncf; ++kk) neighbour = neighbour || g.cell2cell(c, kk) == q;
        if (neighbour) continue;
        if (g.nstencil_ext[c] == nst) {
          diag_print_warning(d, {"Reached limit for extended stencil", "  Cell: " + num(c)});
          full = true;
          continue;
        }
        g.stencil_ext(c, ++g.nstencil_ext[c]) = q;
      }
    }
  }

  if (out.geometry_output) write_geo(d, g, run);
}

}  // namespace qel
