// Helpers of the friction, eddy-viscosity and momentum tests: a flow model read from card
// text through the hydrodynamic and friction readers on a small Cartesian grid, initialised
// as far as the friction set-up.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "hydro/friction.h"
#include "hydro_test_util.h"
#include "spatial/transfer.h"

namespace qel::test {

struct FlowModel : HydroModel {
  FlowModel() { fric_default(m); }

  /// Offers every card line to hydro_cards, then fric_cards; returns the names not taken.
  std::vector<std::string> flow_cards(const std::string& text) {
    std::vector<std::string> not_taken;
    CardStream& cs = m.run.card_unit;
    cs.open_text(text, "test.qlcards");
    std::string line;
    while (cs.next(line)) {
      const std::string name = card_name_of(line);
      if (name.empty() || name[0] == '!' || name[0] == '#') continue;
      if (name.compare(0, 14, "END_PARAMETERS") == 0) break;
      if (!hydro_cards(m, name) && !fric_cards(m, name)) not_taken.push_back(name);
    }
    return not_taken;
  }

  /// Cards (a 60 s step is added first), an nx x ny grid of dx-sized cells with bed
  /// elevations zb (empty: -1 m), closed walls, hydro_init, face weights and fric_init.
  void build(const std::string& text, int nx, int ny, float dx, const std::vector<float>& zb = {},
             const std::vector<int>& active = {}) {
    flow_cards("HYDRO_TIMESTEP 60 s\n" + text);
    cart_grid(m, nx, ny, dx, dx, zb, active);
    close_walls(m);
    hydro_init(m);
    interp_coef_init(m);
    fric_init(m);
  }
};

}  // namespace qel::test
