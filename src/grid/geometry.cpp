// Geometry of Cartesian and telescoping grids: every face is axis-parallel and its
// direction is idirface (1 N, 2 E, 3 S, 4 W), so the metrics follow from the cell
// centres and sizes alone.
#include "grid/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "grid/proj.h"
#include "core/ftext.h"

namespace qel {

namespace {

// Full-grid number of a cell for messages; a ghost cell has none, so it is shown by its
// own number and marked.
std::string cell_label(const GridRecord& g, int ic) {
  if (ic >= 1 && ic <= g.ncells && ic <= g.full_id.size()) return ftext::list_field(g.full_id[ic]);
  return ftext::list_field(ic) + " (ghost cell)";
}

[[noreturn]] void stop_backward(DiagRecord& d) {
  diag_print_error(d, {"Problem is calculating backwards cell to cell connectivity"});
}

}  // namespace

std::string proj_text_horizontal(const ProjRecord& p) {
  std::string s = "\"";
  s += ftext::trim_right(choice_label(horiz_datums, p.hdatum));
  s += ", ";
  s += ftext::trim_right(choice_label(horiz_systems, p.hsystem));
  s += ", ZONE ";
  s += ftext::I(p.hzone, 4);
  s += ", ";
  s += ftext::trim_right(choice_label(horiz_units, p.hunits));
  s += "\"";
  return s;
}

std::string proj_text_vertical(const ProjRecord& p) {
  std::string s = "\"";
  s += ftext::trim_right(proj_name(vdatum_names, p.vdatum));
  s += ", ";
  s += ftext::trim_right(proj_name(vunit_names, p.vunits));
  s += "\"";
  return s;
}

void grid_cart_geometry(GridRecord& g, DiagRecord& d) {
  // 1. Every length below is taken as metres.
  if (g.grid_proj.hunits != HorizUnits::meters) diag_print_error(d, {"Input horizontal units must be meters"});

  const int n = g.ncells;
  const int nt = g.ncells_total;
  const int nf = g.nmaxfaces;
  // The mean area divides by the active count: an empty grid is no grid.
  if (n < 1) diag_print_error(d, {"Grid has no active cells", "  Grid File: " + g.grid_file});

  // 2. Areas of every cell, ghosts included.
  g.areap.assign(nt, 0.0f);
  for (int i = 1; i <= nt; ++i) g.areap[i] = g.dxcell[i] * g.dycell[i];

  // 3. Area statistics over the active cells.
  real sum = 0.0f;
  real amin = std::numeric_limits<real>::max();
  for (int i = 1; i <= n; ++i) {
    sum += g.areap[i];
    if (g.areap[i] < amin) amin = g.areap[i];
  }
  g.areap_avg = sum / static_cast<real>(n);
  g.areap_min = amin;

  // 4. Backward face index. A ghost's back link sits in the direction opposite the face.
  g.kback.assign(nt, nf, 0);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      int kb = 0;
      if (nb > n && nb <= nt) {
        kb = face_opposite(g.idirface(i, k));
      } else if (nb >= 1 && nb <= n) {
        for (int j = 1; j <= g.ncface[nb]; ++j)
          if (g.cell2cell(nb, j) == i) kb = j;
      }
      if (kb == 0) stop_backward(d);
      g.kback(i, k) = kb;
    }
  }
  // Two rectangles share at most one face, so the back links must pair the faces one to
  // one. A neighbour listed in both slots of a side (or listing the cell twice) gives two
  // faces with a single face behind them: each would carry its own flux through the
  // one face of the neighbour, and the water balance would be lost.
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb <= n && g.kback(nb, g.kback(i, k)) != k) stop_backward(d);
    }
  }

  // 5. Face lengths (formed where read, grid_rect_ds): each must be a length.
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      const int dir = g.idirface(i, k);
      const real len = (dir == 1 || dir == 3) ? std::min(g.dxcell[i], g.dxcell[nb])
                                              : std::min(g.dycell[i], g.dycell[nb]);
      // Written as a negated comparison so that a NaN size is caught as well.
      if (!(len >= 1e-20f)) {
        diag_print_error(d, {"Problem in calculating cell face length at: ", "  Cell: " + cell_label(g, i),
                             "  Face: " + ftext::list_field(k), "  Neighbor: " + cell_label(g, nb)});
      }
    }
  }

  // 6. Straight distances between the centres: grid_centre_distance forms them.

  // 7. Simple and joint cells: a pair of active neighbours whose sizes along the shared
  // face differ by more than 20 % makes both joint (each pair is met from both sides).
  std::vector<char> joint(static_cast<std::size_t>(nt) + 1, 0);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb > n) continue;
      const int dir = g.idirface(i, k);
      const real r = (dir == 2 || dir == 4) ? g.dycell[i] / g.dycell[nb] : g.dxcell[i] / g.dxcell[nb];
      if (r > 1.2f || r < 0.8f) {
        joint[static_cast<std::size_t>(i)] = 1;
        joint[static_cast<std::size_t>(nb)] = 1;
      }
    }
  }
  int njoint = 0;
  for (int i = 1; i <= n; ++i) njoint += joint[static_cast<std::size_t>(i)];
  g.ncells_joint = njoint;
  g.ncells_simple = n - njoint;
  g.id_simple.assign(g.ncells_simple, 0);
  g.id_joint.assign(g.ncells_joint, 0);
  {
    int is = 0, ij = 0;
    for (int i = 1; i <= n; ++i) {
      if (joint[static_cast<std::size_t>(i)]) g.id_joint[++ij] = i;
      else g.id_simple[++is] = i;
    }
  }

  // 8. Owned faces: each face goes to the first active cell that meets it, so interior
  // faces belong to the lower-numbered cell and faces toward ghosts to their active cell.
  g.nxyface.assign(nt, 0);
  g.kxyface.assign(nt, nf, 0);
  g.nxface.assign(nt, 0);
  g.kxface.assign(nt, g.nmaxfaces_dir, 0);
  g.nyface.assign(nt, 0);
  g.kyface.assign(nt, g.nmaxfaces_dir, 0);
  {
    Array2<char> open(nt, nf, 1);
    for (int i = 1; i <= n; ++i) {
      for (int k = 1; k <= g.ncface[i]; ++k) {
        if (!open(i, k)) continue;
        open(i, k) = 0;
        open(g.cell2cell(i, k), g.kback(i, k)) = 0;
        g.kxyface(i, ++g.nxyface[i]) = k;
        const int dir = g.idirface(i, k);
        std::int8_t& cnt = (dir == 2 || dir == 4) ? g.nxface[i] : g.nyface[i];
        // More faces on one axis than the grid kind allows means a broken neighbour list.
        if (cnt >= g.nmaxfaces_dir) stop_backward(d);
        ++cnt;
        if (dir == 2 || dir == 4) g.kxface(i, cnt) = k;
        else g.kyface(i, cnt) = k;
      }
    }
  }

  // 9. Normals, normal distances and centre-to-face vectors (formed where read,
  // grid_rect_fnx ... grid_rect_ry, and so are ds * normal, ds / dn and the parts of
  // (rx, ry)): every face must have a direction and two distinct centres. The arrays are
  // held on unstructured grids only.
  for (FaceField<real>* a : {&g.fnx, &g.fny, &g.ds, &g.dn, &g.rx, &g.ry}) a->assign(0, 0);
  for (int i = 1; i <= n; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      const int dir = g.idirface(i, k);
      if (!face_dir_ns(dir) && !face_dir_ew(dir))
        diag_print_error(d, {"Problem calculating unit vectors for Cartesian grid"});
      // Two centres level across a face would make ds/dn infinite in every solver.
      if (!(rect_face_dn(g, i, nb, dir) >= 1e-20f)) {
        diag_print_error(d, {"Problem in calculating distance between cell centers at: ",
                             "  Cell: " + cell_label(g, i), "  Face: " + ftext::list_field(k),
                             "  Neighbor: " + cell_label(g, nb)});
      }
    }
  }

  // 11. Global coordinates of the centres: the turn of the grid, the centres formed where
  // read (grid_x_global, grid_y_global).
  const real a = g.grid_angle * 0.017453292f;
  g.grid_cos = std::cos(a);
  g.grid_sin = std::sin(a);
  g.global_centres = true;

  // 12. Projection texts for the output file headers.
  g.proj_text[1] = proj_text_horizontal(g.grid_proj);
  g.proj_text[2] = proj_text_vertical(g.grid_proj);

  // 13. Bed slopes, filled by the start-up's limited gradient.
  g.dzbx.assign(nt, 0.0f);
  g.dzby.assign(nt, 0.0f);
}

}  // namespace qel
