// Flow-to-wave coefficients and their application: for each wave cell centre a short
// list of flow cells with weights, found by the rules "matching centre, bilinear
// quadrilateral, triangle of centres, nearest cell" in that order of preference.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/ftext.h"
#include "spatial/bins.h"
#include "spatial/gridinterp.h"
#include "spatial/gridinterp_detail.h"
#include "grid/polygon.h"

namespace qel {

using namespace gridinterp_detail;

// Slot 1 of index holds the count, so it gets one slot more than weight: the source numbered q
// sits at index slot q + 1 and its weight at weight slot q. Zero-filled, a fresh record has count
// 0 and cell 0, which the appliers treat as having no usable source.
void FlowToWaveCoefs::assign(int ni_, int nj_, int nmax_) {
  ni = ni_, nj = nj_, nmax = nmax_;
  index.assign(ni, nj, nmax + 1, 0);
  weight.assign(ni, nj, nmax, 0.0f);
}

namespace gridinterp_detail {

// Checks shared by both builders. Writing the test as !(dist > 0) also catches NaN, which fails
// every comparison; infinity needs the separate isfinite test.
void check_setup(DiagRecord& d, const WaveGridGeom& wg, real dist, const char* dist_name) {
  if (!(dist > 0.0f) || !std::isfinite(dist)) {
    diag_print_error(d, {std::string("Invalid ") + dist_name + ": " + ftext::list_field(dist),
                         "  The extrapolation distance must be greater than 0 m"});
  }
  if (wg.wave_ni < 2 || wg.wave_nj < 2 || wg.wg_xc.size() < wg.wave_ni ||
      wg.wg_yc.size() < wg.wave_nj) {
    diag_print_error(d, {"Wave grid must have at least 2 cells in each direction",
                         "  Cells: " + std::to_string(wg.wave_ni) + " x " +
                             std::to_string(wg.wave_nj)});
  }
}

// Marks the cells that can be the south-west corner of a quadrilateral of four centres. The cell
// must have exactly one face in direction 1 and one in direction 2, and its neighbour across face
// 2 exactly one in direction 1. A side split between two smaller neighbours counts 2 and rules the
// cell out.
std::vector<char> quad_corner_flags(int ncells, const CellField<std::int8_t>& ncface,
                                    const FaceField<int>& cell2cell, const FaceField<std::int8_t>& idirface) {
  // One entry more than the cells, so the 1-based cell number indexes it directly.
  std::vector<char> flag(static_cast<std::size_t>(ncells) + 1, 0);
  auto count_dir = [&](int c, int dir) {
    int n = 0;
    for (int k = 1; k <= ncface[c]; ++k) n += idirface(c, k) == dir;
    return n;
  };
  for (int m = 1; m <= ncells; ++m) {
    if (count_dir(m, 1) != 1 || count_dir(m, 2) != 1 || ncface[m] < 2) continue;
    const int e = cell2cell(m, 2);
    // The neighbour may be a ghost beyond ncells, so it is checked against the field's own size
    // before its faces are read. A flagged cell can therefore still have ghost neighbours, and the
    // caller has to test for those itself.
    if (e < 1 || e > ncface.size()) continue;
    if (count_dir(e, 1) != 1 || ncface[e] < 1 || cell2cell(e, 1) == 0) continue;
    flag[static_cast<std::size_t>(m)] = 1;
  }
  return flag;
}

}  // namespace gridinterp_detail

// Tries the rules in order for each wave cell and moves on at the first that succeeds, so a later
// rule sees only the points the earlier ones left. All searching is done in the flow grid's local
// frame, where cell sides lie along the axes and plain x and y comparisons are enough.
void interp_coefs_flow_to_wave_rect(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, const std::vector<char>& on_string,
                                    FlowToWaveCoefs& c) {
  check_setup(d, wg, dist, "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE");
  const int ni = wg.wave_ni, nj = wg.wave_nj, n = g.ncells, nt = g.ncells_total;
  c.assign(ni, nj, 4);
  const Frame flow = Frame::of(g.grid_xorigin, g.grid_yorigin, g.grid_angle);
  const Frame wave = Frame::of(wg.wave_x0, wg.wave_y0, wg.wave_angle);
  const std::vector<char> flag = quad_corner_flags(n, g.ncface, g.cell2cell, g.idirface);
  auto active = [n](int k) { return k >= 1 && k <= n; };

  // Search radii of the rules, from the cells that can satisfy them.
  real maxdx = 0.0f, maxdy = 0.0f, bilin = 0.0f;
  for (int m = 1; m <= n; ++m) {
    maxdx = std::max(maxdx, g.dxcell[m]);
    maxdy = std::max(maxdy, g.dycell[m]);
    if (!flag[static_cast<std::size_t>(m)]) continue;
    const int nb = g.cell2cell(m, 1), e = g.cell2cell(m, 2);
    if (!active(nb) || !active(e)) continue;
    // The largest step from a corner to its east or north neighbour. It bounds how far left of or
    // below a point its corner can lie; too small a value would silently lose quadrilaterals.
    bilin = std::max({bilin, g.x[e] - g.x[m], g.y[nb] - g.y[m]});
  }
  PointBins cells, ghosts;
  // Active and ghost cells are binned apart, so the nearest active cell and the nearest ghost can
  // be asked for separately.
  cells.build(n, [&](int k) { return g.x[k]; }, [&](int k) { return g.y[k]; }, [](int) { return true; });
  ghosts.build(nt, [&](int k) { return g.x[k]; }, [&](int k) { return g.y[k]; },
               [n](int k) { return k > n; });
  std::vector<int> cand;

  const long long total = static_cast<long long>(ni) * nj;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      real xl, yl;
      // Wave local to global to flow local: the two grids may differ in origin and angle.
      flow.to_local(wave.to_global_x(wg.wg_xc[i], wg.wg_yc[j]),
                    wave.to_global_y(wg.wg_xc[i], wg.wg_yc[j]), xl, yl);
      // Only widens the search boxes; the exact tests inside the callbacks still decide.
      const double pad = search_pad(xl, yl);
      int* idx = &c.index(i, j, 1);
      real* w = &c.weight(i, j, 1);

      // Matching point: the smallest cell whose centre is within 1 % of its size.
      int match = 0;
      // The box uses the largest cell size so that no candidate is missed, while each cell is
      // tested against 1 % of its own size: a cell 50 m wide matches up to 0.5 m off in x.
      const double rm = 0.01 * std::max(maxdx, maxdy) + pad;
      // Cells need not arrive in number order, so l < match is what keeps the smallest.
      cells.for_each_in_box(xl - rm, xl + rm, yl - rm, yl + rm, [&](int l) {
        if ((match == 0 || l < match) && std::fabs(g.x[l] - xl) <= 0.01f * g.dxcell[l] &&
            std::fabs(g.y[l] - yl) <= 0.01f * g.dycell[l])
          match = l;
      });
      if (match > 0) {
        idx[0] = 1, idx[1] = match, w[0] = 1.0f;
        continue;
      }

      // Bilinear quadrilateral with its south-west corner m below and left of the point.
      int sw = 0;
      cells.for_each_in_box(xl - bilin - pad, xl + pad, yl - bilin - pad, yl + pad, [&](int m) {
        // The return leaves only this candidate, not the search. Cells above the best corner so
        // far are dropped early, since the smallest number wins.
        if (!flag[static_cast<std::size_t>(m)] || (sw != 0 && m > sw)) return;
        const int nb = g.cell2cell(m, 1), e = g.cell2cell(m, 2);
        // The diagonal neighbour is reached through the east one; all four corners must be active,
        // as ghosts may not carry weight here.
        if (!active(nb) || !active(e) || !active(g.cell2cell(e, 1))) return;
        if (g.x[m] <= xl && xl <= g.x[e] && g.y[m] <= yl && yl <= g.y[nb]) sw = m;
      });
      if (sw > 0) {
        const int nb = g.cell2cell(sw, 1), e = g.cell2cell(sw, 2), ne = g.cell2cell(e, 1);
        // Fraction of the way from the corner to its east neighbour: with centres at x = 100 and
        // 120, a point at 105 gives 0.25.
        const real tx = std::clamp((xl - g.x[sw]) / (g.x[e] - g.x[sw]), 0.0f, 1.0f);
        const real ty = std::clamp((yl - g.y[sw]) / (g.y[nb] - g.y[sw]), 0.0f, 1.0f);
        // Corners run anticlockwise from the south-west; w[q] must belong to idx[1 + q], because
        // the appliers pair them that way.
        idx[0] = 4, idx[1] = sw, idx[2] = e, idx[3] = ne, idx[4] = nb;
        bilinear_weights(tx, ty, w);
        continue;
      }

      // Triangle of centres around a cell that contains the point, cells in order.
      cand.clear();
      // Half the largest cell plus the tolerance covers every cell that can pass the containment
      // test below.
      const double rx = 0.5 * maxdx + 1e-5 + pad, ry = 0.5 * maxdy + 1e-5 + pad;
      cells.for_each_in_box(xl - rx, xl + rx, yl - ry, yl + ry, [&](int p) {
        if (2.0f * std::fabs(g.x[p] - xl) <= g.dxcell[p] + 1e-5f &&
            2.0f * std::fabs(g.y[p] - yl) <= g.dycell[p] + 1e-5f)
          cand.push_back(p);
      });
      // Sorting restores number order, on which the choice between several containing cells
      // depends.
      std::sort(cand.begin(), cand.end());
      if (centre_triangle(d, g, cand, xl, yl, idx, w)) continue;

      // Outside: the nearest active cell; a string cell extrapolates, any other leaves the
      // wave cell as it is (its record names the nearest ghost).
      real best = 1e20f;
      const int near = cells.nearest(xl, yl, [&](int k) { return distance(g.x[k] - xl, g.y[k] - yl); }, best);
      idx[1] = near;
      if (near > 0 && static_cast<std::size_t>(near) < on_string.size() &&
          on_string[static_cast<std::size_t>(near)]) {
        // Count 0 makes this an extrapolation record, whose single source and taper the appliers
        // use according to their mode. With dist = 100 m and the centre 50 m away the taper is
        // 0.5.
        idx[0] = 0;
        w[0] = interp_taper(best, dist);
      } else {
        real bg = 1e20f;
        // A negative count matches neither branch of the appliers, so the target keeps its value
        // whatever the mode.
        idx[0] = -1;
        idx[1] = ghosts.nearest(xl, yl, [&](int k) { return distance(g.x[k] - xl, g.y[k] - yl); }, bg);
        w[0] = interp_taper(bg, dist);
      }
    }
    // Progress is reported once the row is complete, in a loop of its own, because the rules above
    // leave the cell loop by continue.
    for (int j = 1; j <= nj; ++j) {
      const long long done = static_cast<long long>(i - 1) * nj + j;
      if (done % 50000 == 0)
        *d.con.out << "  Percent complete: " << ftext::F(100.0f * done / total, 6, 2) << '\n';
    }
  }
  *d.con.out << "  Percent complete: " << ftext::F(100.0, 6, 2) << '\n';
}

namespace {

// How the record of a wave cell over an unstructured grid was found: counted by its number
// in the progress table and written as that number to Poly2cart.xyz.
enum class Found : signed char { none = 0, matching = 1, triangle = 2, polygon = 3, nearest = 4 };

}  // namespace

// Works in global coordinates, with no flow frame. Unlike the rectangular builder it also counts
// and stores which rule served each wave cell, for the progress table and the file written at the
// end.
void interp_coefs_flow_to_wave_poly(DiagRecord& d, const GridRecord& g, const WaveGridGeom& wg,
                                    real dist, FlowToWaveCoefs& c) {
  check_setup(d, wg, dist, "FLOW_TO_WAVE_EXTRAPOLATION_DISTANCE");
  const int ni = wg.wave_ni, nj = wg.wave_nj, n = g.ncells;
  const int nmax = g.nmaxcells_node;
  c.assign(ni, nj, nmax);
  const Frame wave = Frame::of(wg.wave_x0, wg.wave_y0, wg.wave_angle);
  auto active = [n](int k) { return k >= 1 && k <= n; };
  // Half-width of the square in which a centre counts as matching: areap_min = 100 gives 1 m.
  const real t = 0.1f * std::sqrt(g.areap_min);

  // A triangle of centres lies within the circle about its first cell through the farther
  // neighbour; a node's polygon within the circle about the node through its farthest centre.
  real rtri = 0.0f, rpoly = 0.0f;
  for (int k = 1; k <= n; ++k)
    for (int f = 1; f <= g.ncface[k]; ++f) {
      const int nb = g.cell2cell(k, f);
      if (active(nb)) rtri = std::max(rtri, distance(g.x[nb] - g.x[k], g.y[nb] - g.y[k]));
    }
  for (int nd = 1; nd <= g.nnodes; ++nd)
    for (int s = 1; s <= g.nncell[nd]; ++s) {
      const int k = g.node2cell(nd, s);
      if (active(k)) rpoly = std::max(rpoly, distance(g.x[k] - g.xnode[nd], g.y[k] - g.ynode[nd]));
    }
  PointBins cells, nodes;
  cells.build(n, [&](int k) { return g.x[k]; }, [&](int k) { return g.y[k]; }, [](int) { return true; });
  nodes.build(g.nnodes, [&](int k) { return g.xnode[k]; }, [&](int k) { return g.ynode[k]; },
              [](int) { return true; });
  std::vector<int> cand;
  // Scratch for one node's polygon, reused throughout. A node may not have more than
  // nmaxcells_node cells, as that number sizes both these buffers and the record's slots.
  std::vector<real> px(static_cast<std::size_t>(nmax)), py(px), pw(px);
  std::vector<int> pcell(static_cast<std::size_t>(nmax));
  std::vector<signed char> code(static_cast<std::size_t>(ni) * nj, 0);
  long long counts[5] = {0, 0, 0, 0, 0};

  std::ostream& out = *d.con.out;
  out << " Percent   Matching  Interp.    Interp.   \n";
  out << " Complete   Points   Triangles  Polygons  Extrap.\n";
  // Captures counts by reference, so each call prints the totals reached so far.
  auto row = [&](double pct) {
    out << ftext::F(pct, 7, 2) << ftext::I(counts[1], 10) << ftext::I(counts[2], 10)
        << ftext::I(counts[3], 10) << ftext::I(counts[4], 10) << '\n';
  };
  const long long total = static_cast<long long>(ni) * nj;
  for (int i = 1; i <= ni; ++i) {
    for (int j = 1; j <= nj; ++j) {
      const real xg = wave.to_global_x(wg.wg_xc[i], wg.wg_yc[j]);
      const real yg = wave.to_global_y(wg.wg_xc[i], wg.wg_yc[j]);
      const double pad = search_pad(xg, yg);
      int* idx = &c.index(i, j, 1);
      real* w = &c.weight(i, j, 1);
      Found method = Found::none;

      int match = 0;
      cells.for_each_in_box(xg - t - pad, xg + t + pad, yg - t - pad, yg + t + pad, [&](int k) {
        if ((match == 0 || k < match) && std::fabs(g.x[k] - xg) < t && std::fabs(g.y[k] - yg) < t)
          match = k;
      });
      // Sets method instead of using continue: each cell has to reach the counting and storing at
      // the end of the loop body.
      if (match > 0) {
        idx[0] = 1, idx[1] = match, w[0] = 1.0f;
        method = Found::matching;
      }

      if (method == Found::none) {
        cand.clear();
        const double r = rtri + pad;
        cells.for_each_in_box(xg - r, xg + r, yg - r, yg + r, [&](int k) { cand.push_back(k); });
        std::sort(cand.begin(), cand.end());
        if (centre_triangle(d, g, cand, xg, yg, idx, w)) method = Found::triangle;
      }

      if (method == Found::none) {
        cand.clear();
        const double r = rpoly + pad;
        nodes.for_each_in_box(xg - r, xg + r, yg - r, yg + r, [&](int k) { cand.push_back(k); });
        std::sort(cand.begin(), cand.end());
        // Nodes are tried in ascending number and the first whose polygon holds the point wins.
        // Ghosts are left out, so at the edge of the mesh the polygon spans active centres only.
        // Corners keep node2cell's order, which must run round the node for the outline to be a
        // proper polygon.
        for (int nd : cand) {
          int np = 0;
          for (int s = 1; s <= g.nncell[nd]; ++s) {
            const int k = g.node2cell(nd, s);
            if (!active(k)) continue;
            px[static_cast<std::size_t>(np)] = g.x[k], py[static_cast<std::size_t>(np)] = g.y[k];
            pcell[static_cast<std::size_t>(np++)] = k;
          }
          const std::span<const real> sx(px.data(), static_cast<std::size_t>(np));
          const std::span<const real> sy(py.data(), static_cast<std::size_t>(np));
          if (!point_in_polygon(xg, yg, sx, sy)) continue;
          polygon_weights(d, xg, yg, sx, sy, std::span<real>(pw.data(), static_cast<std::size_t>(np)));
          idx[0] = np;
          for (int s = 0; s < np; ++s) idx[1 + s] = pcell[static_cast<std::size_t>(s)], w[s] = pw[static_cast<std::size_t>(s)];
          method = Found::polygon;
          break;
        }
      }

      if (method == Found::none) {
        real best = 1e20f;
        const int near = cells.nearest(xg, yg, [&](int k) { return distance(g.x[k] - xg, g.y[k] - yg); }, best);
        // Count 1, not 0: the appliers treat this as an ordinary interpolation record, so their
        // mode plays no part, and a taper of 1e-6 or less yields the null value.
        idx[0] = 1, idx[1] = near, w[0] = interp_taper(best, dist);
        method = Found::nearest;
      }
      ++counts[static_cast<int>(method)];
      // Row by row from zero, (i - 1) * nj + (j - 1); the loop that writes the file must use the
      // same formula.
      code[static_cast<std::size_t>(i - 1) * nj + static_cast<std::size_t>(j - 1)] = static_cast<signed char>(method);
      const long long done = static_cast<long long>(i - 1) * nj + j;
      if (done % 5000 == 0) row(100.0f * done / total);
    }
  }
  row(100.0);

  // The method of every wave cell at its global centre, for viewing beside the mesh.
  std::ofstream xyz("Poly2cart.xyz", std::ios::trunc);
  // The coefficients are complete by now, so a failure here costs only the viewing file.
  if (!xyz) {
    diag_print_warning(d, {"Could not write Poly2cart.xyz in the working folder"});
    return;
  }
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      xyz << ' ' << ftext::list_field(wave.to_global_x(wg.wg_xc[i], wg.wg_yc[j]))
          << ftext::list_field(wave.to_global_y(wg.wg_xc[i], wg.wg_yc[j]))
          << ftext::list_field(static_cast<int>(code[static_cast<std::size_t>(i - 1) * nj + static_cast<std::size_t>(j - 1)]))
          << '\n';
    }
}

// A positive count gives the weighted mean of the usable cells, zero goes to the extrapolation
// mode, and a negative count leaves out untouched. Since out may keep or blend its old values, it
// must be sized and filled beforehand.
void interp_apply_flow2wave_scalar(const CellField<real>& v, const CellField<int>& mask,
                                   const FlowToWaveCoefs& c, Array2<real>& out, real null_value,
                                   Extrapolation mode) {
  for (int i = 1; i <= c.ni; ++i)
    for (int j = 1; j <= c.nj; ++j) {
      const int k = c.count(i, j);
      if (k > 0) {
        real s = 0.0f, sw = 0.0f;
        for (int q = 1; q <= k; ++q) {
          const int cell = c.cell(i, j, q);
          if (cell < 1 || mask[cell] != 1) continue;
          const real w = c.weight(i, j, q);
          s += w * v[cell], sw += w;
        }
        // Dividing by the weight actually used makes up for masked cells: with weights 0.4, 0.3,
        // 0.2, 0.1 and the first masked, values 1, 2, 3 give 1.0 / 0.6 = 1.67. The threshold
        // avoids dividing by zero when all are masked.
        out(i, j) = sw > 1e-6f ? s / sw : null_value;
      } else if (k == 0 && mode != Extrapolation::none) {
        const int cell = c.cell(i, j, 1);
        // The range test comes first so that mask is not read for cell 0; v is likewise read only
        // when usable.
        const bool usable = cell >= 1 && mask[cell] == 1;
        extrapolate(out(i, j), usable ? v[cell] : 0.0f, usable, c.weight(i, j, 1), null_value, mode);
      }
    }
}

// Both components share the cells, weights and weight sum, so a masked cell drops out of both and
// the averaged vector stays consistent.
void interp_apply_flow2wave_vector(const CellField<real>& vx, const CellField<real>& vy,
                                   const CellField<int>& mask, const FlowToWaveCoefs& c,
                                   Array2<real>& outx, Array2<real>& outy, real null_value,
                                   Extrapolation mode) {
  for (int i = 1; i <= c.ni; ++i)
    for (int j = 1; j <= c.nj; ++j) {
      const int k = c.count(i, j);
      if (k > 0) {
        real sx = 0.0f, sy = 0.0f, sw = 0.0f;
        for (int q = 1; q <= k; ++q) {
          const int cell = c.cell(i, j, q);
          if (cell < 1 || mask[cell] != 1) continue;
          const real w = c.weight(i, j, q);
          sx += w * vx[cell], sy += w * vy[cell], sw += w;
        }
        outx(i, j) = sw > 1e-6f ? sx / sw : null_value;
        outy(i, j) = sw > 1e-6f ? sy / sw : null_value;
      } else if (k == 0 && mode != Extrapolation::none) {
        const int cell = c.cell(i, j, 1);
        const bool usable = cell >= 1 && mask[cell] == 1;
        const real w = c.weight(i, j, 1);
        // The same taper and usable flag go to both components, so they are extrapolated or set to
        // null together.
        extrapolate(outx(i, j), usable ? vx[cell] : 0.0f, usable, w, null_value, mode);
        extrapolate(outy(i, j), usable ? vy[cell] : 0.0f, usable, w, null_value, mode);
      }
    }
}

}  // namespace qel
