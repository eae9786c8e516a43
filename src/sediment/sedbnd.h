// Prescribed sediment inflow through open boundaries: sediment strings with rate series
// (kg/s) read from the model-data groups of the flow-boundary strings, their rates in time
// and their inflow concentrations. Strings and cells are 1-based.
#pragma once

#include "core/types.h"

namespace qel {

struct BndRecord;
struct DiagRecord;
struct GridRecord;
struct HydroRecord;
struct RunRecord;
struct SedRecord;

/// Reads the rate series of the SEDIMENT_FLUX_CELLSTRING cards, of every flow-boundary
/// string of kinds 1 to 4 whose model-data group holds "Sed_Times", and of the
/// SEDIMENT_SOURCE_CELLSTRING cards; sets nsed_flux, nsed_source, nsed_str, sed_str and
/// sed_str_rate. Stops on a missing card file and on series or cells that cannot be read.
void sed_bnd_init(SedRecord& s, const GridRecord& g, const BndRecord& b, const RunRecord& r, DiagRecord& d);
/// Rates (kg/s) of string j at time_hrs into row j of sed_str_rate, scaled by the ramp and
/// the loading factor; returns the string's total. A total series is split by the string's
/// mean mixing-layer fractions. Outside the series' span its end values hold.
real sed_string_rate(SedRecord& s, int j, real time_hrs, real ramp_factor, real sed_inflow_factor);
/// Inflow concentrations of every sediment flux string's wet inflow faces (each class rate
/// spread by face length, over the water each face passes, at most capacity_max); outflow
/// faces take their cell's capacities. Prints the specified and calculated totals.
void sed_flux_strings_apply(SedRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);

}  // namespace qel
