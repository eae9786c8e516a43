// The per-step wave forcing update: the wave fields on the flow grid follow the depth,
// the wet state and the current of each hydrodynamic step (also a repeated one).
#include <algorithm>

#include "records/grid.h"
#include "records/hydro.h"
#include "wavemodel/propagation/dispersion.h"
#include "wave_formulas/formulas.h"
#include "records/waves.h"
#include "waves/waves.h"

namespace qel {

void wave_forcing_update(WaveRecord& w, const GridRecord& g, HydroRecord& hydro, bool wet_history) {
  const HydroSettings& s = hydro.set;
  FlowState& f = hydro.flow;
  const int n = g.ncells;
  // Run modes whose start-up does not create the wave fields yet leave nothing to adapt.
  if (w.Whgt.size() < g.ncells_total || w.steer_wet_max.size() < g.ncells_total) return;

  const real grav = s.grav;
  // 1. Height limited by the depth, forcing and height only on wet cells, then the wave
  // length and orbital velocities of the capped, masked height.
  for (int i = 1; i <= n; ++i) {
    const real h = f.h[i];
    w.Whgt[i] = std::min(w.Whgt[i], 0.88f * h);
    real c = 0.0f, cg = 0.0f, sigma = 0.0f, k = 0.0f;
    wave_dispersion_current(w.Wang[i], h, f.u[i], f.v[i], 6.2831855f / w.Wper[i], c, cg, sigma, k);
    const real wet = static_cast<real>(f.iwet[i]);
    w.wavestrx[i] *= wet;
    w.wavestry[i] *= wet;
    w.Whgt[i] *= wet;
    w.Wlen[i] = 6.2831855f / k;
    w.Worb[i] = wave_orbital_velocity(h, w.Whgt[i], w.Wper[i], w.Wlen[i]);
    w.Worbrep[i] = wave_orbital_velocity_rep(grav, h, w.Whgt[i], w.Wper[i]);
  }

  // 2. Wave mass-flux velocity: energy over density and phase speed, divided by the depth.
  if (s.wave_flux_on) {
    const bool roller = w.roller_on && w.roller_flux_on;
    if (roller)
      for (int i = 1; i <= n; ++i) w.roller_energy_x2[i] *= static_cast<real>(f.iwet[i]);
    for (int i = 1; i <= n; ++i) {
      real E = 0.0625f * grav * w.Whgt[i] * w.Whgt[i];
      if (roller) E += w.roller_energy_x2[i] / s.rhow;
      const real q = static_cast<real>(f.iwet[i]) * E / f.h[i] / (w.Wlen[i] / w.Wper[i]);
      f.us[i] = w.wunitx[i] * q;
      f.vs[i] = w.wunity[i] * q;
    }
  }

  // 3. Wet history for the coverage weight of the next flow-to-wave transfer.
  if (wet_history)
    for (int i = 1; i <= n; ++i) w.steer_wet_max[i] = std::max(w.steer_wet_max[i], static_cast<real>(f.iwet[i]));
}

}  // namespace qel
