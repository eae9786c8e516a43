// Run-control state: version record, run files, run clocks and the card file.
#pragma once

#include <string>
#include <vector>

#include "core/cardstream.h"
#include "core/run_mode.h"
#include "core/types.h"

namespace qel {

struct VersionRecord {
  real number = 4.1f;
  int revision = 48;
  bool release = true;
  std::string date = "10/31/2014";
};

/// A card line that no module took: its name and its line in the card file.
struct CardNotFound {
  std::string name;
  int line = 0;
};

struct RunRecord {
  VersionRecord model_version;
  real input_version = 0.0f;  ///< QEL_VERSION card (0 when absent)
  /// Set by the steering defaults and cards, the run start-up and the constant-wave set-up.
  RunMode run_mode = RunMode::wave_inline;

  // Run files (trailing blanks never kept).
  std::string card_file;     ///< flow_path + base name + ".qlcards"
  std::string flow_path;     ///< folder of the card file with its final separator, or empty
  std::string project_name;  ///< base name of the card (or, in run mode 1, simulation) file
  std::string mp_file;       ///< default model-data file of dataset cards
  bool flow_given = false;
  /// Input files named on the cards: file deletion never removes them.
  std::vector<std::string> input_files;

  // Run clocks. Wall seconds come from the monotonic clock_wall_seconds() (timeutil.h):
  // only their differences mean anything; printed dates use the local time.
  dreal cpu_start = 0.0;   ///< processor seconds at the start of the run
  dreal wall_start = 0.0;  ///< wall seconds at the start of the run
  dreal wall_last = 0.0;   ///< wall seconds of the flow driver's last progress report
  dreal time_start = 0.0;  ///< simulation time of the last progress report, s

  CardStream card_unit;  ///< the card file while the card loop reads it
  /// Cards the card loop found no reader for, in file order (listed again after the
  /// start-up summary and at the end of the run).
  std::vector<CardNotFound> cards_not_found;
};

}  // namespace qel
