// The flow start-up of the program on a grid file and a card file written into the working
// folder, for tests that look at a model just before its time loop.
#pragma once

#include <string>

#include "records/model.h"
#include "run/flow_driver.h"
#include "test_files.h"

namespace qel::testsupport {

/// Writes `grid` as "grid.cart" and "run.qlcards" (GRID_FILE grid.cart, `cards`,
/// END_PARAMETERS) into the working folder and runs the flow start-up `steps` on them.
/// Needs qel_run.
inline void flow_start_up(Model& m, const std::string& grid, const std::string& cards,
                          const FlowSteps& steps = flow_steps_default()) {
  testing::write_file("grid.cart", grid);
  testing::write_file("run.qlcards", "GRID_FILE grid.cart\n" + cards + "END_PARAMETERS\n");
  m.run.card_file = "run.qlcards";
  m.run.project_name = "run";
  flow_init(m, steps);
}

}  // namespace qel::testsupport
