// Readers of the spatially variable met files, one snapshot per call: Oceanweather wind
// and pressure files, fleet files and single files.
#pragma once

#include <fstream>
#include <string>

#include "core/types.h"
#include "records/met.h"

namespace qel {

struct DiagRecord;

/// Reader status: 0 read; -1 end of file; -4 the file is not open.
inline constexpr int kMetReadEnd = -1;
inline constexpr int kMetReadNotOpen = -4;

/// A fixed-column real of a header line (columns c1..c2, 1-based): blank is 0, a field
/// without "." has four implied decimals. False when the field is not a number.
bool met_fixed_real(const std::string& line, int c1, int c2, real& v);

/// Next Oceanweather wind snapshot: time (h since the start, whose Julian day is
/// start_jdate), u and v (nrow x ncol, row index fastest in the file). Status 0, -1 (the
/// end of the file, which is closed with a warning) or -4 (not open). A header that cannot
/// be read or gives another grid, a value that is not a finite number and a snapshot cut
/// short stop the run naming the file and the line.
int oceanweather_wind_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time,
                           Array2<real>& u, Array2<real>& v);
/// The same for a pressure file: p in Pa (the file holds mb). Status 0, -1 or -4.
int oceanweather_pressure_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time,
                               Array2<real>& p);
/// Next single-file snapshot (kinds 6 and 7): time += increment first; u, v, p one line
/// per point, column index fastest. Status 0 (also for a closed file), negative at the
/// end of the file; a value that is not a number stops the run.
int met_single_read(DiagRecord& diag, MetFile& f, int nrow, int ncol, real& time, real increment, Array2<real>& u,
                    Array2<real>& v, Array2<real>& p);
/// Next fleet snapshot: dated header, nrow x ncol speeds, then directions (from which the
/// wind blows), turned into components. Status 0 or negative at the end of the file; a
/// value that is not a number stops the run.
int met_fleet_read(DiagRecord& diag, dreal start_jdate, MetFile& f, int nrow, int ncol, real& time, Array2<real>& u,
                   Array2<real>& v);

}  // namespace qel
