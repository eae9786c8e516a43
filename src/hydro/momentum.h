// Momentum equation assembly: the temporal terms once per step and the U and V
// systems (shared acoef and sp, sources su and sv) once per outer iteration.
#pragma once

#include "numerics/advection.h"

namespace qel {

struct Model;

/// Temporal coefficients and sources of the momentum equations of the active cells
/// (time_coef_mom, time_src_u, time_src_v), plus the wave forcing (run_mode >= 3) and the
/// Eulerian wind (zero until the met forcing is built). Those of the continuity equation are
/// formed where the face-flux step reads them (ContinuityTime).
void hydro_temporal_coef(Model& m);

/// Assembles acoef(i, k), su, sv, sp (and fric.bed_fric_term where the run holds it) of the
/// active cells (dry cells included) with the face function `face`; the switch on `face` is
/// outside the face loop.
void hydro_momentum_coef(Model& m, AdvectFace face);

/// The same with the momentum face function of m.hydro.set.advection_scheme.
void hydro_momentum_coef(Model& m);

}  // namespace qel
