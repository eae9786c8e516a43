// Horizontal eddy viscosity: cell values by turbulence model, boundary-string
// ghosts, the wall and dry-neighbour passes, and the face values of the momentum diffusion.
#include "hydro/eddy_viscosity.h"

#include <algorithm>
#include <cmath>

#include "boundary/solver_terms.h"
#include "hydro/friction.h"
#include "records/model.h"
#include "structures/structures.h"
#include "spatial/transfer.h"

namespace qel {

namespace {

constexpr real kDryVis = 1e-6f;       // m^2/s, dry cells of models 3-5 whatever nu0 is
constexpr real kKappaMix = 0.41f;     // von Karman constant of the mixing length
constexpr real kBreakExp = 0.33333f;  // 4-byte exponent of the breaking term, not 1/3
constexpr real kNoDryDistance = 1e6f; // m, when no cell is dry

// Squared horizontal strain rate |S|^2 = 2 dux^2 + 2 dvy^2 + (duy + dvx)^2.
inline real strain2(const FlowState& f, int i) {
  const real c = f.duy[i] + f.dvx[i];
  return 2.0f * f.dux[i] * f.dux[i] + 2.0f * f.dvy[i] * f.dvy[i] + c * c;
}

// Step 1: cell values of the active cells; Wave(i) is the wave term W (0 without waves).
template <class Wave>
void cell_values(const Model& m, CellField<real>& vis, Wave wave) {
  const HydroSettings& s = m.hydro.set;
  const FlowState& f = m.hydro.flow;
  const FricRecord& fr = m.fric;
  const int n = m.grid.ncells;
  const real nu0 = s.visc_constant, cb = s.visc_bottom_coef, ch = s.visc_horiz_coef, vmax = s.visc_max;
  const real l2 = s.subgrid_l2, l4 = s.subgrid_l4;
  switch (s.turbulence_model) {
    case TurbulenceModel::constant:
      for (int i = 1; i <= n; ++i) vis[i] = nu0;  // visc_max does not apply
      break;
    case TurbulenceModel::falconer:
      for (int i = 1; i <= n; ++i) vis[i] = std::min(nu0 + cb * fr.cfrict[i] * f.uv[i] * f.h[i] + wave(i), vmax);
      break;
    case TurbulenceModel::parabolic:
      for (int i = 1; i <= n; ++i) vis[i] = std::min(nu0 + cb * fr.ustar[i] * f.h[i] + wave(i), vmax);
      break;
    case TurbulenceModel::subgrid_wu:
      for (int i = 1; i <= n; ++i) {
        if (f.iwet[i] != 1) {
          vis[i] = kDryVis;
          continue;
        }
        const real B = cb * fr.ustar[i] * f.h[i];
        vis[i] = std::min(nu0 + std::sqrt(B * B + l4 * strain2(f, i)) + wave(i), vmax);
      }
      break;
    case TurbulenceModel::mixing_length: {
      const bool have_dist = f.dry_distance.size() >= n;
      for (int i = 1; i <= n; ++i) {
        if (f.iwet[i] != 1) {
          vis[i] = kDryVis;
          continue;
        }
        const real B = cb * fr.ustar[i] * f.h[i];
        const real dist = have_dist ? f.dry_distance[i] : kNoDryDistance;
        const real lk = kKappaMix * std::min(dist, ch * f.h[i]);
        const real lk2 = lk * lk;
        vis[i] = std::min(nu0 + std::sqrt(B * B + lk2 * lk2 * strain2(f, i)) + wave(i), vmax);
      }
      break;
    }
    case TurbulenceModel::subgrid:
      for (int i = 1; i <= n; ++i) {
        if (f.iwet[i] != 1) {
          vis[i] = kDryVis;
          continue;
        }
        const real B = cb * fr.ustar[i] * f.h[i];
        vis[i] = std::min(nu0 + B + l2 * std::sqrt(strain2(f, i)) + wave(i), vmax);
      }
      break;
  }
}

// bnd_ghost_copy(vis): the ghost cell behind the boundary face of every cell of every boundary
// string takes the cell's value; ghosts of closed boundaries are not touched.
void ghost_copy_strings(const Model& m, CellField<real>& phi) {
  const GridRecord& g = m.grid;
  const Array1<BndCellString>& strs = m.bnd.bnd_cellstr;
  for (int s = 1; s <= strs.size(); ++s) {
    const BndCellString& str = strs[s];
    for (int j = 1; j <= str.ncells; ++j) {
      const int c = str.cells[j], k = str.faces[j];
      const int gc = g.cell2cell(c, k);
      if (gc >= 1 && gc <= g.ncells_total) phi[gc] = phi[c];
    }
  }
}

}  // namespace

void eddy_viscosity_update(Model& m) {
  const GridRecord& g = m.grid;
  const HydroSettings& s = m.hydro.set;
  FlowState& f = m.hydro.flow;
  CellField<real>& vis = f.vis;
  const CellField<int>& iwet = f.iwet;
  const int n = g.ncells;
  const real nu0 = s.visc_constant;

  // 1. Cell values.
  if (waves_present(m)) {
    const WaveRecord& w = m.waves;
    const real cw = s.visc_wave_coef, cbr = s.visc_breaking_coef, rinv = 1.0f / s.rhow;
    cell_values(m, vis, [&](int i) {
      return cw * w.Whgt[i] * w.Worb[i] +
             cbr * f.h[i] * std::pow(std::max(w.wavediss[i], 1e-15f) * rinv, kBreakExp);
    });
  } else {
    cell_values(m, vis, [](int) { return 0.0f; });
  }

  // 2. Ghost cells of the boundary strings.
  ghost_copy_strings(m, vis);

  // 3. Walls and dry neighbours, in increasing cell order and in place: a cell updated here
  // is read by the later cells.
  const bool poly = g.ncells_poly > 0;
  auto ghost_or_dry_face = [&](int i, int k, int nb) {
    if (poly) {
      vis[nb] = vis[i];
      return;
    }
    // Extrapolate from the cells across the opposite side (one face on a Cartesian cell,
    // up to two on a telescoping one); no opposite face gives nu0.
    const int nf = g.ncface[i];
    const int d = face_opposite(g.idirface(i, k));
    int cnt = 0;
    real sum = 0.0f;
    for (int q = 1; q <= nf; ++q) {
      if (g.idirface(i, q) != d) continue;
      ++cnt;
      sum += vis[g.cell2cell(i, q)] - nu0;
    }
    const real val = sum / (static_cast<real>(cnt) + 1e-15f) + nu0;
    vis[i] = val;
    vis[nb] = val;
  };
  // A closed basin under water: the faces of the pass are the wall faces (every ghost is a
  // wall's, each closing one face), listed in the pass's cell and face order.
  const BndWallFaces& walls = m.bnd.bnd_wall_faces;
  bool walls_only = bnd_dry_only_behind_walls(g, iwet, walls);
  int wall_ghosts = 0;
  for (int j = 1; j <= walls.nfaces && walls_only; ++j) {
    const int nb = g.cell2cell(walls.cells[j], walls.faces[j]);
    wall_ghosts += nb > n && nb <= g.ncells_total;
  }
  walls_only = walls_only && wall_ghosts == g.ncells_total - n;
  if (walls_only) {
    for (int j = 1; j <= walls.nfaces; ++j) {
      const int i = walls.cells[j], k = walls.faces[j], nb = g.cell2cell(i, k);
      if (nb > n) ghost_or_dry_face(i, k, nb);
    }
  }
  for (int i = 1; i <= n && !walls_only; ++i) {
    if (iwet[i] != 1) continue;
    const int nf = g.ncface[i];
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1 || (nb <= n && iwet[nb] != 0)) continue;
      ghost_or_dry_face(i, k, nb);
    }
  }

  // 4. Cells with two or more dry neighbours: the mean of the wet neighbours.
  for (int i = 1; i <= n; ++i) {
    if (f.dry_nb_flag[i] != 1) continue;
    real sum = 0.0f, wsum = 0.0f;
    for (int k = 1; k <= g.ncface[i]; ++k) {
      const int nb = g.cell2cell(i, k);
      if (nb < 1) continue;
      const real wet = static_cast<real>(iwet[nb]);
      sum += wet * (vis[nb] - nu0);
      wsum += wet;
    }
    vis[i] = nu0 + sum / (wsum + 1e-15f);
  }

  // 5. Face values: linear between two wet cells, 0 where either side is dry.
  interp_cell_to_face(g, m.interp, iwet, s.skewness_correction, vis, FaceMethod::wet_only, f.visk);

  // 6. Rubble mounds block turbulent diffusion.
  struct_block_faces(m.structs, m.grid, m.hydro);
}

bool eddy_viscosity_fixed_in_step(const Model& m) {
  return m.hydro.set.turbulence_model == TurbulenceModel::constant;
}

}  // namespace qel
