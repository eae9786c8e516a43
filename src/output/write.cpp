// The per-step output driver: the due test of the output groups, the progress line, and
// every output of an output time (Tecplot, solution datasets, observation cells, save points).
#include <cmath>
#include <string>

#include "core/strutil.h"
#include "core/timeutil.h"
#include "fileio/datasets.h"
#include "records/model.h"
#include "output/datasets.h"
#include "output/output.h"
#include "output/tecplot.h"

namespace qel {

bool out_time_due(Model& m, int k) {
  OutGroup& g = m.out.groups[static_cast<std::size_t>(k)];
  if (!g.on) return false;
  HydroTime& t = m.hydro.time;
  // The test is made once a step; every writer that asks again in the same step (the
  // datasets, then the super files) gets the same answer.
  if (g.asked_step != t.ntime) {
    g.asked_step = t.ntime;
    g.due_index = 0;
    // The step's window runs from where the last step's window ended (half a step back at
    // the first test) to half a step past this step's own time (time_d, which the snap
    // below never moves): every list time in it is nearest this step, and of those the
    // nearest is written. So each requested time is written at the step nearest it however
    // the step divides the output interval (a time half-way between two steps goes to the
    // later one), and times before the window have passed before the start.
    const double now = t.time_d;
    const double half = 0.5 * static_cast<double>(t.dt);
    const double from = std::isnan(g.reach_s) ? now - half : g.reach_s;
    g.reach_s = now + half;
    double nearest = 0.0;
    while (g.next_index <= g.ntimes) {
      const double at = 3600.0 * g.times[static_cast<std::size_t>(g.next_index - 1)];
      if (at >= g.reach_s) break;
      if (at >= from && (g.due_index == 0 || std::fabs(at - now) <= nearest)) {
        g.due_index = g.next_index;
        nearest = std::fabs(at - now);
      }
      ++g.next_index;
    }
  }
  if (g.due_index == 0) return false;
  // Every output of this step carries the list time; the driver resets the clock from
  // time_d at the next step.
  t.time_hrs = static_cast<real>(g.times[static_cast<std::size_t>(g.due_index - 1)]);
  t.time = 3600.0f * t.time_hrs;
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
  xmdf_append_round_done(m);
}

}  // namespace qel
