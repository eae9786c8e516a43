// Output, statistics, initial condition and hot start: the entry points not yet built
// (the output settings, set-up and writers have files of their own).
#include "output/output.h"

#include "model/model.h"

namespace qel {

void hotstart_default(Model& m) {
  m.out.coldstart = true;
  m.out.hotstart_out = false;
  m.out.hotstart_file = m.run.flow_path + "Hot_Start.h5";
  m.out.ic_flux_read = false;
  m.out.last_output_time = -1.0f;
}

bool initcond_cards(Model&, const std::string&) { return false; }

void stat_default(Model&) {}

bool stat_cards(Model&, const std::string&) { return false; }

void obs_cells_init(Model&) {}

void savept_init(Model&) {}

void stat_init(Model&) {}

void stat_print(Model&) {}

void hotstart_print(Model&) {}

void initcond_read(Model&) {}

void hotstart_finish(Model&) {}

void stat_update(Model&) {}

void hotstart_write(Model&) {}

void savept_close(Model&) {}

}  // namespace qel
