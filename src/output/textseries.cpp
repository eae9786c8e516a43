// Text time series of observation cells and save points: the shared row and header layouts.
#include "output/textseries.h"

#include "core/ftext.h"

namespace qel {

std::string obs_header(const std::vector<int>& ids) {
  std::string text = "% time(hrs)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0 && i % kSeriesValuesPerLine == 0) text += "\n% time(hrs)";
    text += ftext::I(ids[i], 10);
  }
  return text + "\n";
}

std::string series_row(const std::string& head, const std::vector<real>& values) {
  std::string text = head;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && i % kSeriesValuesPerLine == 0) text += "\n";
    text += " " + ftext::ES(values[i], 11, 4);
  }
  return text + "\n";
}

std::string obs_row(real time_hrs, const std::vector<real>& values) {
  return series_row(" " + ftext::F(time_hrs, 10, 4), values);
}

}  // namespace qel
