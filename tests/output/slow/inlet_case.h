// The bundled tidal inlet as the slow output tests run it: the example's cards with a
// duration and output list of the test's own, run through the program in a folder of its
// own beside a copy of the example's grid and strings.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "split_runs.h"

namespace qel::inlettest {

namespace fs = std::filesystem;

/// The example's cards without its duration, output list and end card, then `extra`; with
/// `salinity_strings` the two strings are read from the groups of "bc.h5".
inline std::string inlet_cards(const std::string& extra, bool salinity_strings = false) {
  std::istringstream in(splittest::slurp(fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet" / "inlet.qlcards"));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.rfind("DURATION_RUN", 0) == 0 || line.rfind("TIME_LIST_1", 0) == 0 ||
        line.rfind("END_PARAMETERS", 0) == 0)
      continue;
    if (salinity_strings && line.find("inlet.bid 1") != std::string::npos) line = "  CELLSTRING bc.h5 Strings/Sea";
    if (salinity_strings && line.find("inlet.bid 2") != std::string::npos) line = "  CELLSTRING bc.h5 Strings/River";
    out += line + "\n";
  }
  return out + extra + "END_PARAMETERS\n";
}

/// The program run on `cards` in `dir` with the example's grid and strings beside it; the
/// exit status, and the console text in `console`.
inline int run_inlet(const fs::path& dir, const std::string& cards, std::string& console) {
  const fs::path ex = fs::path(QEL_EXAMPLES_DIR) / "tidal-inlet";
  return splittest::run_in(dir, "inlet.qlcards", cards, {ex / "inlet.cart", ex / "inlet.bid"}, console);
}

}  // namespace qel::inlettest
