// Output, statistics, initial condition and hot start settings.
#pragma once

#include <fstream>
#include <map>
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
  std::string simulation_label = "Simulation";  ///< SIMULATION_LABEL: group of the solution datasets
  int xmdf_compression = 0;        ///< XMDF_COMPRESSION: 1 on, 0 off; level of new datasets
  std::string output_path;         ///< OUTPUT_PATH: folder put before every output file name
  int met_times_list = 0;          ///< time-list number (0..4) of the output group MET (WIND_OUT_TIMES_LIST)
  /// Reference time of every solution dataset: the true Julian day of the start date and
  /// time (2000-01-01 12:00 is 2451545.0), not the model's day count.
  dreal output_reftime = 0.0;
  // Scratch of the dataset writers: full-grid or node values of one step, sized once.
  Array1<real> xmdf_scalar_buf;
  Array2<real> xmdf_vector_buf;
  /// ASCII dataset files written in this run: file name -> the dataset written into it.
  std::map<std::string, std::string> ascii_dataset_files;
  std::ofstream tecplot_his;     ///< Tecplot history file, open from its first entry to the run's end
  std::string tecplot_his_file;  ///< its name
  // Grid dumps.
  bool geometry_output = false;
  bool cell_to_node_output = false;
  bool cell_to_cell_output = false;
  bool node_to_cell_output = false;
};

}  // namespace qel
