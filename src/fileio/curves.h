// Curve and time-series files: XYS curves (x, y points) and TSD tables (a dated header,
// then one row of values per time), read for forcing and written by nested boundaries.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// Reads an XYS curve file: a header (a word, a curve number, the point count n) and
/// then 2n values x1 y1 .. xn yn, laid out over lines in any way. x and y get exactly
/// max(n, 0) entries (1..n) in file order; returns n. A missing file or an unreadable
/// header or point list stops the run naming the file.
int read_xys_file(DiagRecord& d, std::string_view file, Array1<real>& x, Array1<real>& y);

/// The contents of a TSD file.
struct TsdTable {
  std::string name;   ///< series name of the header
  std::string word;   ///< second word of the header (not used by the model)
  int nvals = 0;      ///< value columns (the header's column count less the time column)
  int nrows = 0;      ///< rows read (counted when the header gives fewer than 1)
  dreal reftime = 0;  ///< reference date, days in the model's day count (day 0 = 1899-12-30)
  Array1<real> times;   ///< 1..nrows, as written (seconds after reftime by convention)
  Array2<real> values;  ///< (row 1..nrows, column 1..nvals)
};

/// Reads a TSD file, with or without its "TIME_SERIES" line. Every failure stops the run
/// naming the file (and, for a row, the line it starts on).
TsdTable read_tsd_file(DiagRecord& d, std::string_view file);

/// Writes the "TIME_SERIES" line and the header (nvals + 1 columns, nrows, the date of
/// `reftime`, a day value in the model's day count), replacing any earlier content.
void write_tsd_header(DiagRecord& d, std::string_view file, std::string_view name,
                      std::string_view word, int nvals, int nrows, dreal reftime);

/// Appends one row (time, then the values) to a file write_tsd_header made; the file is
/// closed again, so it is complete after every call.
void write_tsd_record(DiagRecord& d, std::string_view file, real time, std::span<const real> values);

/// Why the times of a forcing series cannot drive a run (empty when they can): it has no
/// point, a time that is not finite (an infinite last time would hold the series at its
/// end for ever) or one that does not follow its predecessor. `what` names the times in
/// the text ("times", "depths").
std::string series_times_problem(const Array1<real>& t, const char* what = "times");
/// Why the values of a series cannot be used (empty when they can): one that is not finite
/// would carry into the whole solution. `column` names the column or property (may be empty).
std::string series_values_problem(const Array1<real>& v, const std::string& column = "");

}  // namespace qel
