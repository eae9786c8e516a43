// Output, statistics, initial condition and hot start settings.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct OutRecord {
  // Initial condition and hot start.
  bool coldstart = true;         ///< the run starts from rest (no initial-condition file)
  bool hotstart_out = false;     ///< hot-start output is on
  std::string hotstart_file;     ///< hot-start file written (default "Hot_Start.h5" beside the card file)
  bool ic_flux_read = false;     ///< face fluxes came from the initial-condition file
  // Output.
  bool obs_cells_on = false;
  bool savept_on = false;
  bool global_super_files = false;
  bool global_tecplot_files = false;
  bool write_ascii_input_files = true;
  real last_output_time = -1.0f;  ///< hours; output is written only when time_hrs is greater
  std::string grid_text_out_file;  ///< output prefix + "_grid.cart"
  // Grid dumps.
  bool geometry_output = false;
  bool cell_to_node_output = false;
  bool cell_to_cell_output = false;
  bool node_to_cell_output = false;
};

}  // namespace qel
