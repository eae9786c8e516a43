// Steering set-up of a coupled run and the flow-to-wave transfer: the wave grid on the flow
// side, the interpolation coefficients between the grids (built or read back from their
// files), the tide level of the water-level boundaries and the hand-over of bed, water
// level and current to the wave model.
#pragma once

#include "core/types.h"
#include "spatial/gridinterp.h"

namespace qel {

struct Model;
struct BndRecord;
struct DiagRecord;
struct HydroTime;
struct WaveModelRecord;

/// The wave start-up of a flow run, before its first time step: constant waves (run mode
/// 5), the first wave run with the steering set-up (3) or the first two levels of the wave
/// datasets of the grid file (4); nothing in other modes.
void wave_init(Model& m);
/// The steering step, before each hydrodynamic step: a wave run (mode 3) or the next
/// dataset level (mode 4) once the flow time passes wave_time_next, then the wave fields at
/// the flow time with the ramp. Nothing outside modes 3 and 4.
void steer_step(Model& m);
/// The results of the last wave run onto the wave-grid fields, corrected, smoothed and
/// with the roller, then to the _next wave fields of the flow cells (flow grid's axes).
void wave_to_flow_interp(Model& m);
/// The full stamp of the last wave run's spectrum: wm_spec_lead * 100000 + wm_spec_index.
long long steer_wave_stamp(const WaveModelRecord& wm);

/// One run of the wave model: the steering record's wave_run when set, else wave_model_run on
/// the model's wave context (the one place the wave model is run from).
void steer_wave_model_run(Model& m);

/// After the first wave run: the coefficient file names, the flow-grid wave fields
/// (steer_alloc_flow_arrays), the wave grid copied from the wave model (at least two cells
/// each way, else the run stops), its centres and the wave-grid fields.
void steer_init_interp(Model& m);
/// Flow-to-wave coefficients: read from "Intpcoef_flwav.bin" when it fits the grids, else
/// built (rectangular builder with simple cells, else the polygon builder) and saved.
/// Fills in the default distance 2 sqrt(areap_avg) when none was given.
void steer_coef_flow2wave(Model& m);
/// Wave-to-flow coefficients into m.waves.w2f_index, w2f_weight, likewise from
/// "Intpcoef_wavfl.bin"; default distance twice the widest wave cell.
void steer_coef_wave2flow(Model& m);
/// Frees the wave-grid centres and widths once the coefficients and spacings exist.
void steer_free_wave_arrays(Model& m);

/// Tide level (m) at `time` (s on the flow's clock): the mean over the water-level strings
/// (kinds 2, 3, 4, 5, 7, 8, 9, 10) of the level each prescribes at its middle cell, ramped
/// from the string's start level by the flow's ramp at that time; 0 without any.
real steer_tide_level(DiagRecord& d, const BndRecord& b, const HydroTime& ht, real time);

/// Hands the flow's bed, water level and current to the wave grid by the three methods
/// and writes wm_depth, wm_eta, wm_ucur, wm_vcur of the wave model; decides dry wave cells.
void steer_flow2wave(Model& m);
/// One flow field (1..ncells_total) to one wave-grid field with the stored coefficients,
/// iwet as the mask, null value -999 and the given extrapolation.
void steer_flow2wave_scalar(Model& m, const Array1<real>& v, Array2<real>& out, Extrapolation mode);
/// The same for a two-component field.
void steer_flow2wave_vector(Model& m, const Array1<real>& vx, const Array1<real>& vy,
                            Array2<real>& outx, Array2<real>& outy, Extrapolation mode);

}  // namespace qel
