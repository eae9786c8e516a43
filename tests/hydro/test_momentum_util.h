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
    return feed(text, [&](const std::string& name) {
      return hydro_cards(m, name) || fric_cards(m, name);
    });
  }

  /// Cards (a 60 s step is added first), an nx x ny grid of dx-sized cells with bed
  /// elevations zb (empty: -1 m), closed walls, hydro_init, face weights and fric_init.
  void build(const std::string& text, int nx, int ny, float dx, const std::vector<float>& zb = {},
             const std::vector<int>& active = {}) {
    flow_cards("HYDRO_TIMESTEP 60 s\n" + text);
    cart_grid(m, nx, ny, dx, dx, zb, active);
    close_walls(m);
    hydro_init(m);
    interp_coef_init(m.grid, m.interp);
    fric_init(m);
  }
};

}  // namespace qel::test
