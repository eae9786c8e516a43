// Text time series of observation cells and save points: rows of one time and up to 255
// values a line, in the fixed layouts their readers expect.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

/// Values on one line of a row or header before it continues on the next.
inline constexpr int kSeriesValuesPerLine = 255;

/// Header of an observation-cell file: "% time(hrs)" and the ids (I10), 255 a line.
std::string obs_header(const std::vector<int>& ids);
/// One row: `head` (the time field), then " " + ES11.4 per value, 255 values a line; the
/// continuation lines hold values only. Ends with a line end.
std::string series_row(const std::string& head, const std::vector<real>& values);
/// An observation-cell row: " " + F10.4 of the time (hours), then the values.
std::string obs_row(real time_hrs, const std::vector<real>& values);

}  // namespace qel
