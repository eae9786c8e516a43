// Conversion of point sets between projection records: NAD83 geographic, UTM and state
// plane coordinates by the system's own routines, every NAD27 conversion through GCTP.
#pragma once

#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct DiagRecord;
struct ProjConvRecord;

/// Converts the points (x[0..n-1], y[0..n-1]) in place from `from` to `to`. Geographic
/// x is the longitude (deg, east positive) and y the latitude; projected coordinates are
/// easting and northing. On NAD83 the records' units are honoured (FEET, SECONDS,
/// RADIANS); on NAD27 GCTP converts them. Stops the run (RunStop) on different datums, an
/// unknown zone, a pair of systems that cannot be converted and a point GCTP refuses;
/// leaves the points alone for two LOCAL records, for NAD83 systems beyond state plane
/// and for n <= 0.
/// The grid gives the average latitude of the UTM inverse; pc remembers its warning.
void proj_convert_points(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, const ProjRecord& from,
                         const ProjRecord& to, int n, real* x, real* y);

}  // namespace qel
