// Horizontal eddy viscosity: cell values `vis` by one of six turbulence models,
// the wall and dry-neighbour rules, and the face values `visk` of the momentum diffusion.
#pragma once

namespace qel {

struct Model;

/// Recomputes vis (m^2/s, all cells) and visk (m^2/s, every face of every active cell) from
/// the velocity gradients, depth, ustar/cfrict (friction update first) and, with waves
/// (run_mode >= 3), the wave height, orbital velocity and breaking dissipation.
void eddy_viscosity_update(Model& m);

}  // namespace qel
