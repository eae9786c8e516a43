// The per-step output driver: the due test of the output groups, the progress line, and
// every output of an output time (Tecplot, solution datasets, observation cells, save points).
#include <cmath>
#include <string>

#include "core/strutil.h"
#include "core/timeutil.h"
#include "model/model.h"
#include "output/datasets.h"
#include "output/output.h"
#include "output/tecplot.h"

namespace qel {

bool out_time_due(Model& m, int k) {
  OutGroup& g = m.out.groups[static_cast<std::size_t>(k)];
  if (!g.on) return false;
  HydroTime& t = m.hydro.time;
  // One third of a step under the implicit scheme, one half under the others, in hours.
  const bool implicit = m.hydro.set.solution_scheme == SolutionScheme::implicit;
  const double tol = static_cast<double>(t.dt) / (implicit ? 10800.0 : 7200.0);
  // Times already passed are skipped (in double) ...
  while (g.next_index <= g.ntimes &&
         static_cast<double>(t.time_hrs) > g.times[static_cast<std::size_t>(g.next_index - 1)] + tol)
    ++g.next_index;
  if (g.next_index > g.ntimes) return false;
  // ... and the due test is strict, in single precision.
  const real list_time = static_cast<real>(g.times[static_cast<std::size_t>(g.next_index - 1)]);
  if (!(std::fabs(t.time_hrs - list_time) < static_cast<real>(tol))) return false;
  // Every output of this step carries the exact list time; the driver resets the clock
  // from time_d at the next step.
  t.time_hrs = list_time;
  t.time = 3600.0f * list_time;
  return true;
}

void out_time_label(Model& m, bool& labelled) {
  if (labelled) return;
  const std::string text = trim_trailing(time_sec2str(m.diag, m.hydro.time.time_d, 50));
  diag_print_message(m.diag, {" ", " WRITING GLOBAL OUTPUT - " + text});
  labelled = true;
}

void out_write(Model& m) {
  OutRecord& o = m.out;
  const OutScratch scratch(o, m.grid.ncells_total);
  bool labelled = false;
  const int ntime = m.hydro.time.ntime;
  if (o.global_tecplot_files) {
    if (ntime % 2 == 0) write_tecplot_snapshot(m, o.tecplot_dat_file);
    // The history opens at the run's first output, anew on a cold start and continued on
    // a hot start.
    if (!o.tecplot_his.is_open()) open_tecplot_history(m, o.tecplot_his_file, !o.coldstart);
    if (ntime % 12 == 0) write_tecplot_history(m);
  }
  out_write_datasets(m, OutTarget::model_data, labelled);
  if (o.global_super_files) out_write_super(m, labelled);
  if (o.obs_cells_on) obs_cells_write(m);
  if (o.savept_on) savept_write(m);
}

}  // namespace qel
