// The layered bed of multi-size runs: mixing layer, exchange with the water column, and the
// bookkeeping of the layers below the mixing layer.
#pragma once

#include "core/types.h"

namespace qel {

struct DiagRecord;
struct GridRecord;
struct HydroRecord;
struct SedRecord;
struct WaveRecord;

/// Mixing-layer thickness (m) for a median diameter d50 (m), without waves.
real mixing_layer_thickness_of(const SedRecord& s, real d50);
/// db(i, 1) of the active cells 1..n; the wave-ripple height counts when the run has waves
/// and w holds them.
void mixing_layer_thickness(SedRecord& s, int n, const WaveRecord& w, bool run_has_waves);
/// Bed change dzb, dzbk, exchange fractions and new mixing-layer fractions of every active
/// cell from the current concentrations and capacities; raises pbk_err.
void bed_layer_update(SedRecord& s, const GridRecord& g, const HydroRecord& hydro);
/// Mixing-layer fractions of every wet active cell from the balance of each class over the
/// step (previous content, bed change of the class, exchange through the bottom of the
/// layer), formed in double after the last iteration; the part single precision cannot
/// hold stays in pbk_rem.
void mixing_layer_keep_classes(SedRecord& s, const GridRecord& g, const HydroRecord& hydro);
/// Layer 2 after the step's bed change, then the merge or split that keeps it between the
/// minimum and maximum thickness; dry cells keep every thickness.
void bed_layers_adjust(SedRecord& s, const GridRecord& g, const HydroRecord& hydro);
/// Steps 6 to 8 of the start-up of a multi-size run: counts, class diameters and limits,
/// the initial layers, their composition and thicknesses, d50 and d90.
void sed_init_multi_size(SedRecord& s, const GridRecord& g, DiagRecord& d);

}  // namespace qel
