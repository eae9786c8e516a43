// The march of the directional spectrum over the local grid, its row solver, the row
// system with its source terms and solvers, the radiation stresses and the wave forces.
#pragma once

#include "core/types.h"

namespace qel {

struct WaveContext;

namespace wm {

/// Carries the incident spectrum of the current view pass across the local grid and
/// leaves heights, periods, directions, breaking and radiation stresses in the record.
void wave_propagate(const WaveContext& m);
/// Wave forces from the radiation-stress gradients of the view pass (local frame).
void wave_forces(const WaveContext& m);
/// Advances the column spectrum to column i (1-based) for every frequency.
void wave_row_solve(const WaveContext& m, int i, int ncol);
/// Builds the row system of segment j1..j2 of column i for frequency f (Hz), band width
/// df, frequency index fidx; returns the number of unknowns.
int wave_source_terms(const WaveContext& m, int i, int j1, int j2, float f, float df, int fidx, int ncol);
/// Breaking of one cell over a march step: the rate beta (1/s), dissipation D and flag of
/// the breaking formula (error_function: the error-function form, else the fraction of
/// breaking) for depth h (m), wave number k (rad/m), incoming rms height hrms (m) and mean
/// frequency fr (Hz), taken at the incoming height; where that step is not monotone (a
/// smaller incoming wave would leave the cell more energy, as a fast transport rate a (1/s)
/// against a steep rate gives), taken at the height the cell keeps after the step instead.
void wave_breaking_over_step(bool error_function, real h, real k, real hrms, real fr, real a, bool behind_land,
                             bool no_breaking, real& beta, real& D, int& flag);
/// Point Gauss-Seidel on the row system: GSR (gsm false) or GSM; 0 solved, 1 misplaced
/// diagonal, 2 iteration limit.
int wave_gauss_seidel(const WaveContext& m, int i, int j1, int j2, int n, bool gsm);
/// ADI on the row system of segment j1..j2 (n unknowns): 0 solved, 2 iteration limit.
int wave_adi_solve(const WaveContext& m, int i, int j1, int j2, int n);
/// Raises the action beside structure tips (cells of types 6 and above next to the cell)
/// in the bins away from the cell's peak, for segment j1..j2 of column i.
void wave_spread_at_tips(const WaveContext& m, int i, int j1, int j2);
/// Breakwater transmission of results column r (before its wave parameters).
void wave_breakwater_transmission(const WaveContext& m, int r);
/// Bottom mounds of column r + 1 from the heights of results column r (m).
void wave_bottom_mounds(const WaveContext& m, int r);
/// Radiation stresses Sxx, Syy, Sxy (m^3/s^2) of column i.
void wave_radstress_row(const WaveContext& m, int i);
/// Cell types of the grid turned end for end for the backward pass, from the types at the
/// start of the march and the backward reflection cells.
void wave_backward_types(const WaveContext& m);
/// Puts the spectra saved at the backward reflection cells of forward column fi (1-based)
/// into the column spectrum, reduced by the squared coefficient and turned about the
/// reflecting face; false when the column has none.
bool wave_inject_reflected(const WaveContext& m, int fi);
/// In-line set-up of results column r (1 < r < ni) and the run-up it drives on the shore.
void wave_setup_column(const WaveContext& m, int r);

}  // namespace wm
}  // namespace qel
