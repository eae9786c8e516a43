// Horizontal eddy viscosity: cell values `vis` by one of six turbulence models,
// the wall and dry-neighbour rules, and the face values `visk` of the momentum diffusion.
#pragma once

namespace qel {

struct Model;

/// Recomputes vis (m^2/s, all cells) and visk (m^2/s, every face of every active cell) from
/// the velocity gradients, depth, ustar/cfrict (friction update first) and, with waves
/// (run_mode >= 3), the wave height, orbital velocity and breaking dissipation.
void eddy_viscosity_update(Model& m);

/// True when the update depends on nothing the outer iterations of a step change: the
/// constant model takes nu0 in every cell, and the wet and dry cells, the walls and the
/// structures stay as the step set them, so a second update within the step would give
/// back the values already held.
bool eddy_viscosity_fixed_in_step(const Model& m);

}  // namespace qel
