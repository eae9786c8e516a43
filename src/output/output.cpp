// Output, statistics, initial condition and hot start: module entry points (no output files
// written yet).
#include "output/output.h"

#include "core/cardvalues.h"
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

void out_default(Model& m) {
  m.out.obs_cells_on = false;
  m.out.savept_on = false;
}

bool out_cards(Model& m, const std::string& card) {
  // Switches of the grid's text dumps; the grid reads them after the card loop.
  struct Switch {
    const char* name;
    bool OutRecord::*flag;
  };
  static const Switch switches[] = {
      {"GEOMETRY_OUTPUT", &OutRecord::geometry_output},
      {"OUTPUT_GEOMETRY", &OutRecord::geometry_output},
      {"GEO_CELLS_OUTPUT", &OutRecord::geometry_output},
      {"OUTPUT_GEO_CELLS", &OutRecord::geometry_output},
      {"CELL_TO_NODE_OUTPUT", &OutRecord::cell_to_node_output},
      {"OUTPUT_CELL_TO_NODE", &OutRecord::cell_to_node_output},
      {"CELL_TO_CELL_OUTPUT", &OutRecord::cell_to_cell_output},
      {"OUTPUT_CELL_TO_CELL", &OutRecord::cell_to_cell_output},
      {"NODE_TO_CELL_OUTPUT", &OutRecord::node_to_cell_output},
      {"OUTPUT_NODE_TO_CELL", &OutRecord::node_to_cell_output},
  };
  for (const auto& s : switches) {
    if (card != s.name) continue;
    card_read_boolean(m.diag, m.run.card_unit, m.out.*s.flag);
    return true;
  }
  return false;
}

void stat_default(Model&) {}

bool stat_cards(Model&, const std::string&) { return false; }

void out_init(Model& m) { m.out.grid_text_out_file = m.run.flow_path + m.run.project_name + "_grid.cart"; }

void obs_cells_init(Model&) {}

void savept_init(Model&) {}

void stat_init(Model&) {}

void out_print(Model&) {}

void stat_print(Model&) {}

void hotstart_print(Model&) {}

void initcond_read(Model&) {}

void hotstart_finish(Model&) {}

void out_write(Model&) {}

void stat_update(Model&) {}

void hotstart_write(Model&) {}

void savept_close(Model&) {}

}  // namespace qel
