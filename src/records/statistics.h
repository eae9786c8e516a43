// Global statistics: the five statistics windows, the statistics file and the per-cell
// accumulators of the flow, sediment, salinity and wave statistics.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

/// One statistics window. Times in seconds of simulation time.
struct StatWindow {
  bool on = false;
  int count = 0;          ///< steps accumulated since the last write
  real start = -1.0f;     ///< s
  real end = -1.0f;       ///< s; the period is end - start
  real interval = -1.0f;  ///< s; weight of the sediment sums only
  /// Clock (s) up to which the run being continued gathered this kind's steps into the
  /// accumulators restored from its hot-start file.
  double gathered_until = -1e300;
  /// Time (h) of the last record of this kind that the run being continued wrote into the
  /// statistics file: a period ending then is closed without writing it again.
  double recorded_until = -1e300;
};

/// Accumulators, 1..ncells_total (only 1..ncells are used). "sum" arrays become means at
/// a write; maxima start at -infinity so that negative values show.
struct StatRecord {
  StatWindow global;  ///< GLOBAL_STATISTICS: switches the kinds on and lends its window
  StatWindow flow, sed, sal, wave;
  std::string file;        ///< flow_path + project_name + "_stat.h5"
  std::string group_path;  ///< simulation label + "/"

  // Flow.
  CellField<real> wse_max, wse_min, wse_max_time, wse_min_time, wse_sum;
  CellField<real> cur_max_mag, cur_max_u, cur_max_v, cur_max_time;
  CellField<real> ures_sum, vres_sum, cur_res_mag, curv_sum, wet_count;
  CellField<real> wse_grad_max, cur_grad_max;
  CellField<real> rsu_sum, rsv_sum, rsp_sum, rsu_max, rsv_max, rsp_max;
  CellField<real> courant_x, courant_y, froude_x, froude_y;
  CellField<real> dudx_max, dudy_max, dvdx_max, dvdy_max;
  CellField<real> grid_smooth;
  CellField<real> gq_courant_x, gq_courant_y, gq_froude_x, gq_froude_y;  ///< grids without polygon cells

  // Sediment.
  CellField<real> sed_max_x, sed_max_y, sed_max_mag, sed_net_x, sed_net_y, sed_net_mag, sed_gross, sed_cres_sum;
  CellField<real> sed_wet;  ///< wet steps of the sediment period

  // Salinity.
  CellField<real> sal_max, sal_min, sal_sum, sal_res_sum;

  // Waves.
  CellField<real> wave_hmax, wave_diss_max, wave_ursell_max, wave_hx_sum, wave_hy_sum, wave_per_sum, wave_hmean;
  CellField<real> wave_wet;  ///< wet steps of the wave period

  // Scratch of the writers, sized once: a dataset with -999 at cells never wet, "Ones",
  // and zeros standing in for a field its producer has not created.
  CellField<real> work, work2, ones, zeros;

  // Continued runs.
  double hotstart_due_s = -1.0;  ///< clock (s) of a hot-start file that waits for this step's statistics
  /// The hot-start file carried statistics: the statistics file is not read, and every
  /// step after the restart is gathered, also those the run being continued has output.
  bool resumed = false;
};

}  // namespace qel
