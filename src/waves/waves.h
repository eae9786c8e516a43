// Waves on the flow grid: the record of wave fields, constant waves, the surface roller
// settings, the wave start-up of a flow run and the per-step wave forcing update.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

class CardStream;
struct CardRefRow;
struct DiagRecord;
struct GridRecord;
struct HydroRecord;
struct HydroSettings;
struct SteerRecord;
struct WaveContext;
struct WaveRecord;

/// Roller settings to their defaults: off, UPWIND1, dissipation 0.1, efficiency 1,
/// tolerance 0.001, Courant number 0.5.
void roller_default(WaveRecord& w);
/// Card reader of the roller cards; true when the card was taken. Numbers are plain reals
/// (no unit word); the Courant number is limited to 0.01..1.
bool roller_cards(WaveRecord& w, CardStream& cs, DiagRecord& d, const std::string& card);

/// The rows of the roller card table, for the card reference.
std::vector<CardRefRow> roller_card_rows();
/// The "Roller Model:" block of the start-up summary.
void roller_print(const WaveRecord& w, DiagRecord& d);
/// Builds the wave-grid spacings wg_dxc, wg_dyc, wg_dxf, wg_dyf from the centres of the
/// steering's wave grid (at least two cells each way); with the roller on creates the
/// roller fields (zero), with it off clears the roller mass flux.
void roller_init(WaveRecord& w, SteerRecord& st, DiagRecord& d);
/// The surface roller on the wave grid after a wave run (run mode 3, roller on): the
/// steady roller energy by a pseudo-time iteration, its dissipation added to wg_wavediss
/// and its stresses (divided by the density) to wg_wavestrx, wg_wavestry, then
/// roller_write. A divergent iteration changes no wave field and writes nothing. s gives
/// gravity, water density and the drying depth.
void roller_solve(SteerRecord& st, WaveRecord& w, const HydroSettings& s, const WaveContext& ctx);
/// Appends one step of "Roller_Energy" (half the roller energy), "Roller_Stress_Mag",
/// "Dissipation" and the vector "Roller_Stress" to the "Dataset" group of the wave
/// model's model-data file, at (steer_count - 1) steer_interval / 3600 h; only with the
/// wave model's model-data option 1 (the file, option, reference time and flow time from ctx).
void roller_write(const SteerRecord& st, const WaveRecord& w, const WaveContext& ctx);

/// Creates every wave field on the flow grid for ncells_total cells with its initial
/// value: Wper, Wper_prev, Wper_next and Wlen 1.0, steer_wet_max 1.0 on the active cells
/// whose still-water depth -zb exceeds hdry (m), everything else 0.
void steer_alloc_flow_arrays(WaveRecord& w, const GridRecord& g, real hdry);

/// Constant waves off, height 0.08 m, period 1.5 s, direction 0 degrees.
void wave_const_default(WaveRecord& w);
/// Card reader of the nine constant-wave cards (each switches constant waves on); true
/// when the card was taken. A period of 0 or less stops the run naming the card line.
bool wave_const_cards(WaveRecord& w, CardStream& cs, DiagRecord& d, const std::string& card);

/// The rows of the constant-wave card table, for the card reference.
std::vector<CardRefRow> wave_const_card_rows();
/// Constant-wave start-up (the caller sets run mode 5): the whole record created, the
/// constant height, period and direction (grid angle removed) on every cell, the previous
/// and next fields equal to the values, then wave_const_fields.
void wave_const_setup(WaveRecord& w, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// Wave length and orbital velocities of every active cell from the constant waves and the
/// flow depth and velocity as they stand (length 10 m, velocities 0 without waves).
void wave_const_fields(WaveRecord& w, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// The "Constant Waves:" summary, when constant waves are on.
void wave_const_print(const WaveRecord& w, DiagRecord& d);

/// Adapts the wave fields to the flow state of the step on the active cells: height capped
/// at 0.88 h, forcing and height removed from dry cells, wave length and orbital
/// velocities from the current depth and velocity, the wave mass-flux velocity (us, vs)
/// when the wave flux is on, and the wet history (steer_wet_max) when wet_history is set
/// (sediment transport on). Called by the hydrodynamic step when steering is on; does
/// nothing before the record exists.
void wave_forcing_update(WaveRecord& w, const GridRecord& g, HydroRecord& hydro, bool wet_history);

}  // namespace qel
