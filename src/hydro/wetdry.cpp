// Wetting and drying: depths and wet flags, the narrow-channel rule, the ponding
// (connectivity) rule, newly wetted cells, faces of dry cells, and the distance of every
// cell to the nearest dry cell through a bucket grid.
#include "hydro/wetdry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "boundary/solver_terms.h"
#include "records/model.h"
#include "structures/structures.h"

namespace qel {

namespace {

// Neighbour across face k of cell i, or 0 when there is none to walk: entries of 0 mean
// none, and a ghost cell walks only towards active cells.
inline int neighbour(const GridRecord& g, int i, int k) {
  const int nb = g.cell2cell(i, k);
  const int top = i > g.ncells ? g.ncells : g.ncells_total;
  return (nb >= 1 && nb <= top) ? nb : 0;
}

// Wet neighbours of cell i across its faces of direction `dir` (1 N, 2 E, 3 S, 4 W).
inline int wet_across(const GridRecord& g, const CellField<int>& iwet, int i, int dir) {
  int n = 0;
  const int nf = g.ncface[i];
  for (int k = 1; k <= nf; ++k) {
    if (g.idirface(i, k) != dir) continue;
    const int nb = neighbour(g, i, k);
    if (nb > 0) n += iwet[nb];
  }
  return n;
}

// Wet cells two steps in direction `dir` from i (through any neighbour in that direction).
// Beyond a wet ghost lies the open water of the boundary, which goes on as the ghost is:
// a boundary cell is no narrow channel towards the sea.
inline int wet_two_steps(const GridRecord& g, const CellField<int>& iwet, int i, int dir) {
  int n = 0;
  const int nf = g.ncface[i];
  for (int k = 1; k <= nf; ++k) {
    if (g.idirface(i, k) != dir) continue;
    const int nb = neighbour(g, i, k);
    if (nb > g.ncells) n += iwet[nb];
    else if (nb > 0) n += wet_across(g, iwet, nb, dir);
  }
  return n;
}

// Narrow-channel rule: sweeps in cell order, updating iwet in place, until a sweep
// changes nothing.
void narrow_channel_rule(const GridRecord& g, const HydroSettings& s, FlowState& f) {
  const int n = g.ncells;
  CellField<int>& iwet = f.iwet;
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 1; i <= n; ++i) {
      if (iwet[i] != 1) continue;
      const int nf = g.ncface[i];
      int nwet = 0;
      for (int k = 1; k <= nf; ++k) {
        const int nb = neighbour(g, i, k);
        if (nb > 0) nwet += iwet[nb];
      }
      bool dry;
      if (s.narrow_channels) {
        dry = nwet == 0;
      } else {
        dry = nwet < 2;
        // The depth first: most cells are deeper and need no look at their sides.
        if (!dry && f.h[i] < s.hdry_one_cell) {
          const int ns = wet_across(g, iwet, i, 1) + wet_across(g, iwet, i, 3);
          const int ew = wet_across(g, iwet, i, 2) + wet_across(g, iwet, i, 4);
          dry = ns == 0 || ew == 0;
        }
        if (!dry && f.h[i] < s.hdry_two_cell) {
          // North, south, east, west: the side itself or the cell two steps opposite.
          const int nn = wet_across(g, iwet, i, 1) + wet_two_steps(g, iwet, i, 3);
          const int ss = wet_across(g, iwet, i, 3) + wet_two_steps(g, iwet, i, 1);
          const int ee = wet_across(g, iwet, i, 2) + wet_two_steps(g, iwet, i, 4);
          const int ww = wet_across(g, iwet, i, 4) + wet_two_steps(g, iwet, i, 2);
          dry = nn == 0 || ss == 0 || ee == 0 || ww == 0;
        }
      }
      if (dry) {
        iwet[i] = 0;
        changed = true;
      }
    }
  }
}

void wetdry_sequence(Model& m) {
  const GridRecord& g = m.grid;
  const HydroSettings& s = m.hydro.set;
  FlowState& f = m.hydro.flow;
  const int n = g.ncells;
  const int nt = g.ncells_total;
  CellField<int>& iwet = f.iwet;

  // 1. Depth and first flag of every cell; a depth of exactly hdry is wet.
  const real gravinv = s.gravinv, hdry = s.hdry, hmin = s.hmin;
  for (int i = 1; i <= nt; ++i) {
    const real d = f.p[i] * gravinv - g.zb[i];
    if (d < hdry) {
      f.h[i] = std::max(d, hmin);
      iwet[i] = 0;
    } else {
      f.h[i] = d;
      iwet[i] = 1;
    }
  }

  // 2. Ghost cells behind closed boundaries are dry.
  const BndWallFaces& wall = m.bnd.bnd_wall_faces;
  for (int j = 1; j <= wall.nfaces; ++j) {
    const int nb = g.cell2cell(wall.cells[j], wall.faces[j]);
    if (nb >= 1 && nb <= nt) iwet[nb] = 0;
  }

  // 3. Tide gates and weirs: schedules and their own wet flags.
  struct_gate_state(m.structs, m.grid, m.hydro);

  // 4. Isolated cells and narrow channels.
  narrow_channel_rule(g, s, f);

  // 5. Wet areas not linked to any boundary or structure.
  if (!s.water_ponding) wetdry_faces(m);

  // With no dry cell, ghosts included, no cell has a dry neighbour and no face a dry side.
  const bool all_wet = cells_all_wet(iwet, nt);
  // With only the ghosts behind walls dry, the dry neighbours and the faces with a dry
  // side are those of the wall faces (listed in cell and face order).
  const BndWallFaces& walls = m.bnd.bnd_wall_faces;
  const bool walls_only = !all_wet && bnd_dry_only_behind_walls(g, iwet, walls);
  // The dry ghost behind wall face j, 0 when it is not dry.
  auto dry_wall_ghost = [&](int j) {
    const int nb = g.cell2cell(walls.cells[j], walls.faces[j]);
    return nb > n && nb <= nt && iwet[nb] == 0 ? nb : 0;
  };

  // 6. Wet cells with two or more dry neighbours.
  if (g.ncells_poly == 0 && all_wet) {
    for (int i = 1; i <= n; ++i) f.dry_nb_flag[i] = 0;
  } else if (g.ncells_poly == 0 && walls_only) {
    for (int i = 1; i <= n; ++i) f.dry_nb_flag[i] = 0;
    for (int j = 1, ndry = 0; j <= walls.nfaces; ++j) {
      const int i = walls.cells[j];
      if (j == 1 || walls.cells[j - 1] != i) ndry = 0;
      if (dry_wall_ghost(j) > 0 && ++ndry >= 2) f.dry_nb_flag[i] = 1;
    }
  } else if (g.ncells_poly == 0) {
    for (int i = 1; i <= n; ++i) {
      int ndry = 0;
      const int nf = g.ncface[i];
      for (int k = 1; k <= nf; ++k) {
        const int nb = neighbour(g, i, k);
        if (nb > 0 && iwet[nb] == 0) ++ndry;
      }
      f.dry_nb_flag[i] = (iwet[i] == 1 && ndry >= 2) ? 1 : 0;
    }
  }

  // 7. Newly wetted cells take the mean of their wet neighbours, slowed down; written in
  // place so that later cells and passes use the new values.
  // The passes change no flag, so one look finds whether any cell is newly wet.
  bool newly_wet = false;
  for (int i = 1; i <= n && !newly_wet; ++i) newly_wet = iwet[i] == 1 && f.iwet1[i] == 0;
  for (int pass = 1; pass <= 5 && newly_wet; ++pass) {
    for (int i = 1; i <= n; ++i) {
      if (iwet[i] != 1 || f.iwet1[i] != 0) continue;
      int nwet = 0;
      real su = 0.0f, sv = 0.0f, svis = 0.0f;
      const int nf = g.ncface[i];
      for (int k = 1; k <= nf; ++k) {
        const int nb = neighbour(g, i, k);
        if (nb == 0) continue;
        nwet += iwet[nb];
        su += f.u[nb];
        sv += f.v[nb];
        svis += f.vis[nb];
      }
      const real den = static_cast<real>(nwet) + 1e-15f;
      f.u[i] = su / den / 1.25f;
      f.v[i] = sv / den / 1.25f;
      f.vis[i] = svis / den;
    }
  }

  // 8. Distance to the nearest dry cell for the mixing-length model.
  if (s.turbulence_model == TurbulenceModel::mixing_length) {
    if (f.dry_distance.size() < nt) f.dry_distance.assign(nt, 1e8f);
    dry_cell_distance(g, iwet, m.hydro.wd, f.dry_distance);
  }

  // 9. No flux and no viscosity across faces of dry cells, on both sides.
  auto close_face = [&](int i, int k, int nb) {
    f.flux(i, k) = 0.0f;
    f.visk(i, k) = 0.0f;
    const int kb = g.kback(i, k);
    if (kb >= 1) {
      f.flux(nb, kb) = 0.0f;
      f.visk(nb, kb) = 0.0f;
    }
  };
  if (walls_only) {
    for (int j = 1; j <= walls.nfaces; ++j)
      if (const int nb = dry_wall_ghost(j); nb > 0) close_face(walls.cells[j], walls.faces[j], nb);
  }
  for (int i = 1; i <= n && !all_wet && !walls_only; ++i) {
    const int nown = g.nxyface[i];
    for (int j = 1; j <= nown; ++j) {
      const int k = g.kxyface(i, j);
      const int nb = g.cell2cell(i, k);
      if (nb < 1 || nb > nt) continue;
      if (iwet[i] * iwet[nb] != 0) continue;
      close_face(i, k, nb);
    }
  }
}

}  // namespace

void wetdry_update(Model& m) { wetdry_sequence(m); }

void wetdry_init(Model& m) { wetdry_sequence(m); }

void wetdry_faces(Model& m) {
  const GridRecord& g = m.grid;
  const int n = g.ncells;
  const int nt = g.ncells_total;
  CellField<int>& iwet = m.hydro.flow.iwet;
  WetDryWork& w = m.hydro.wd;
  if (w.mask.size() < nt) w.mask.assign(nt, 0);
  CellField<std::int8_t>& mask = w.mask;
  std::vector<int>& queue = w.queue;
  mask.fill(0);
  queue.clear();

  // Seeds: the structure cells as the structures set them with their wet neighbours, and
  // every boundary-string cell and the ghost behind its boundary face, when wet.
  auto seed = [&](int c) {
    if (c < 1 || c > nt || mask[c] == 1 || iwet[c] != 1) return;
    mask[c] = 1;
    if (c <= n) queue.push_back(c);
  };
  struct_wet_cells(m.structs, m.grid, iwet, mask);
  for (int c = 1; c <= n; ++c)
    if (mask[c] == 1) queue.push_back(c);
  const Array1<BndCellString>& strings = m.bnd.bnd_cellstr;
  for (int sidx = 1; sidx <= strings.size(); ++sidx) {
    const BndCellString& str = strings[sidx];
    for (int j = 1; j <= str.ncells; ++j) {
      const int c = str.cells[j];
      if (c < 1 || c > n) continue;
      seed(c);
      seed(g.cell2cell(c, str.faces[j]));
    }
  }

  // Spreading through wet face neighbours of active cells. A breadth-first walk reaches
  // exactly the cells the repeated forward and backward sweeps reach, in linear time.
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const int i = queue[q];
    const int nf = g.ncface[i];
    for (int k = 1; k <= nf; ++k) {
      const int nb = neighbour(g, i, k);
      if (nb > 0) seed(nb);
    }
  }

  for (int i = 1; i <= nt; ++i)
    if (mask[i] == 0 && iwet[i] == 1) iwet[i] = 0;
}

void dry_cell_distance(const GridRecord& g, const CellField<int>& iwet, WetDryWork& w,
                       CellField<real>& dist) {
  const int n = g.ncells;
  const int nt = std::min(g.ncells_total, iwet.size());
  std::vector<int>& dry = w.dry_cells;
  dry.clear();
  for (int j = 1; j <= nt; ++j)
    if (iwet[j] == 0) dry.push_back(j);
  if (dry.empty()) {
    for (int i = 1; i <= n; ++i) dist[i] = 1e6f;
    return;
  }

  // Bucket grid over the dry cells, about one dry cell per bucket.
  double xmin = g.x[dry[0]], xmax = xmin, ymin = g.y[dry[0]], ymax = ymin;
  real rmax = 0.0f;  // largest half cell size among the dry cells
  for (int j : dry) {
    xmin = std::min<double>(xmin, g.x[j]);
    xmax = std::max<double>(xmax, g.x[j]);
    ymin = std::min<double>(ymin, g.y[j]);
    ymax = std::max<double>(ymax, g.y[j]);
    rmax = std::max(rmax, 0.5f * std::sqrt(g.areap[j]));
  }
  const double nd = static_cast<double>(dry.size());
  const double wx = xmax - xmin, wy = ymax - ymin;
  // Square buckets, no more than nd along either side, so that every dry cell falls in
  // its own bucket without clamping and each bucket really is bs wide.
  double bs = std::max(std::sqrt(wx * wy / nd), std::max(wx, wy) / nd);
  if (!(bs > 0.0)) bs = 1.0;
  const int nbx = static_cast<int>(std::floor(wx / bs)) + 1;
  const int nby = static_cast<int>(std::floor(wy / bs)) + 1;
  const int nbk = nbx * nby;

  auto bucket_ix = [&](double x) {
    return std::clamp(static_cast<int>(std::floor((x - xmin) / bs)), 0, nbx - 1);
  };
  auto bucket_iy = [&](double y) {
    return std::clamp(static_cast<int>(std::floor((y - ymin) / bs)), 0, nby - 1);
  };

  // Counting sort of the dry cells by bucket: cells[start[b] .. start[b+1]-1] is bucket b.
  std::vector<int>& start = w.bucket_start;
  std::vector<int>& cells = w.bucket_cells;
  std::vector<int>& of = w.bucket_of;
  start.assign(static_cast<std::size_t>(nbk) + 1, 0);
  of.resize(dry.size());
  cells.resize(dry.size());
  for (std::size_t q = 0; q < dry.size(); ++q) {
    const int b = bucket_iy(g.y[dry[q]]) * nbx + bucket_ix(g.x[dry[q]]);
    of[q] = b;
    ++start[static_cast<std::size_t>(b) + 1];
  }
  for (int b = 0; b < nbk; ++b) start[b + 1] += start[b];
  for (std::size_t q = 0; q < dry.size(); ++q) cells[static_cast<std::size_t>(start[of[q]]++)] = dry[q];
  for (int b = nbk; b >= 1; --b) start[b] = start[b - 1];
  start[0] = 0;

  // Blocks of 8 x 8 buckets with their dry-cell counts: the ring search steps over an
  // empty block in one go, so wide empty stretches cost little.
  constexpr int kBlockShift = 3;
  const int nblx = (nbx >> kBlockShift) + 1;
  const int nbly = (nby >> kBlockShift) + 1;
  std::vector<int>& block = w.block_count;
  block.assign(static_cast<std::size_t>(nblx) * static_cast<std::size_t>(nbly), 0);
  for (std::size_t q = 0; q < dry.size(); ++q) {
    const int bx = of[q] % nbx, by = of[q] / nbx;
    ++block[static_cast<std::size_t>((by >> kBlockShift) * nblx + (bx >> kBlockShift))];
  }

  const real big = std::numeric_limits<real>::max();
  const int kmax = std::max(nbx, nby);
  int best_j = 0;  // nearest dry cell of the previous cell: a close first guess
  for (int i = 1; i <= n; ++i) {
    const real xi = g.x[i], yi = g.y[i];
    auto value = [&](int j) {
      const real dx = xi - g.x[j];
      const real dy = yi - g.y[j];
      return std::sqrt(dx * dx + dy * dy) - 0.5f * std::sqrt(g.areap[j]);
    };
    real best = big;
    if (best_j != 0 && best_j != i) best = value(best_j);
    // A box of buckets (bx0..bx1-1, by0..by1-1) lying farther than best + rmax (with a
    // margin for round-off) holds no better cell.
    auto far_box = [&](int bx0, int by0, int bx1, int by1) {
      if (best == big) return false;
      const double x0 = xmin + bx0 * bs, y0 = ymin + by0 * bs;
      const double x1 = xmin + bx1 * bs, y1 = ymin + by1 * bs;
      const double dx = std::max({x0 - xi, 0.0, xi - x1});
      const double dy = std::max({y0 - yi, 0.0, yi - y1});
      const double reach = static_cast<double>(best) + rmax + 1e-4 * (bs + std::fabs(best) + rmax);
      return reach < 0.0 || dx * dx + dy * dy > reach * reach;
    };
    auto scan_bucket = [&](int b) {
      for (int q = start[b]; q < start[b + 1]; ++q) {
        const int j = cells[static_cast<std::size_t>(q)];
        if (j == i) continue;
        const real d = value(j);
        if (d < best) {
          best = d;
          best_j = j;
        }
      }
    };
    auto block_empty = [&](int bx, int by) {
      return block[static_cast<std::size_t>((by >> kBlockShift) * nblx + (bx >> kBlockShift))] == 0;
    };
    // Buckets (xa..xb, by) and (bx, ya..yb), ranges already inside the grid; an empty
    // block is stepped over in one go.
    auto scan_row = [&](int by, int xa, int xb) {
      for (int bx = xa; bx <= xb;) {
        if (block_empty(bx, by)) {
          bx = ((bx >> kBlockShift) + 1) << kBlockShift;
          continue;
        }
        const int b = by * nbx + bx;
        if (start[b] < start[b + 1] && !far_box(bx, by, bx + 1, by + 1)) scan_bucket(b);
        ++bx;
      }
    };
    auto scan_col = [&](int bx, int ya, int yb) {
      for (int by = ya; by <= yb;) {
        if (block_empty(bx, by)) {
          by = ((by >> kBlockShift) + 1) << kBlockShift;
          continue;
        }
        const int b = by * nbx + bx;
        if (start[b] < start[b + 1] && !far_box(bx, by, bx + 1, by + 1)) scan_bucket(b);
        ++by;
      }
    };

    // Square rings of buckets around the bucket of the cell, nearest first.
    const int cx = bucket_ix(xi), cy = bucket_iy(yi);
    // Distance from the cell centre to the box of the dry cells (0 inside it).
    const double ox = std::max({xmin - xi, 0.0, xi - xmax});
    const double oy = std::max({ymin - yi, 0.0, yi - ymax});
    const double out2 = ox * ox + oy * oy;
    scan_bucket(cy * nbx + cx);
    for (int k = 1; k <= kmax; ++k) {
      // Every dry cell in ring k lies at least this far away; no cell of the ring or
      // beyond can beat `best` once the bound, less the largest half size, exceeds it.
      if (best < big) {
        const double a = (k - 1) * bs;
        const double lower = std::sqrt(out2 + a * a) - rmax;
        if (lower > static_cast<double>(best) + 1e-4 * (bs + std::fabs(best) + rmax)) break;
      }
      const int x0 = cx - k, x1 = cx + k, y0 = cy - k, y1 = cy + k;
      const int xa = std::max(x0, 0), xb = std::min(x1, nbx - 1);
      const int ya = std::max(y0 + 1, 0), yb = std::min(y1 - 1, nby - 1);
      if (y0 >= 0) scan_row(y0, xa, xb);
      if (y1 < nby) scan_row(y1, xa, xb);
      if (x0 >= 0) scan_col(x0, ya, yb);
      if (x1 < nbx) scan_col(x1, ya, yb);
    }
    dist[i] = best < big ? best : 1e6f;
  }
}

}  // namespace qel
