// Operations on the wave grid that need no steering call: the smoothing kernel, the
// wave mass-flux and energy-flux corrections after a wave run, and the two wave-to-flow
// wrappers with which the output writers put roller fields on the flow cells.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct DiagRecord;
struct SteerRecord;
struct WaveRecord;

/// The cells a smoothing pass of a wave-grid field changes. Rows in waves/choices.h.
enum class WaveSmoothing : int {
  /// every cell takes (2 f + four neighbours) / 6, a neighbour beyond the edge replaced by
  /// the cell itself
  every_cell = 0,
  /// only cells deeper than hdry, 1/3 on the centre and 1/6 on each neighbour, a shallow
  /// neighbour replaced by the centre
  wet_cells = 1,
};

/// One smoothing pass over the wave-grid field f(i, j) in place, by `mode`. `scratch` has
/// f's extents, `depth` likewise.
void wave_grid_smooth(Array2<real>& f, Array2<real>& scratch, const Array2<real>& depth, real hdry,
                      WaveSmoothing mode);
/// `passes` passes of wave_grid_smooth (none when passes <= 0).
void wave_grid_smooth2(Array2<real>& f, int passes, WaveSmoothing mode, Array2<real>& scratch,
                       const Array2<real>& depth, real hdry);

/// Removes from the wave forcing wg_wavestrx, wg_wavestry (m^2/s^2) the divergence of the
/// momentum flux carried by the wave mass-flux velocity, on the interior wave cells; rhow
/// water density (kg/m^3), grav (m/s^2).
void wave_flux_wavegrid(SteerRecord& st, real rhow, real grav);
/// Raises the dissipation wg_wavediss of every breaking wave cell to at least |grad F|
/// of the wave energy flux F and multiplies it by the breaking index wg_wbrkind.
void wave_diss_flux_wavegrid(SteerRecord& st, real rhow, real grav);

/// Wave-grid field v(i, j) to the flow cells 1..ncells_total of `out` with the stored
/// wave-to-flow coefficients of w, a mask of ones (kept in st), null value -999 and
/// extrapolation mode 1.
void steer_wave2flow_scalar(SteerRecord& st, const WaveRecord& w, const Array2<real>& v, CellField<real>& out);
/// The same for both components of a vector field (not rotated).
void steer_wave2flow_vector(SteerRecord& st, const WaveRecord& w, const Array2<real>& vx, const Array2<real>& vy,
                            CellField<real>& outx, CellField<real>& outy);

/// Scans f(1..n1, 1..n2) for NaN: each is reported with `label`, its indices and value on
/// the console and in the diagnostics file and set to 0; status becomes -1 then.
void steer_check_nan(DiagRecord& d, int n1, int n2, Array2<real>& f, const std::string& label, int& status);

}  // namespace qel
