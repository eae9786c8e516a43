// Helpers of the structure tests: a model with its console on string streams, structure
// cards fed as the card loop feeds them, and small Cartesian grids.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "console_model.h"
#include "test_cart_grid.h"
#include "records/model.h"
#include "structures/structures.h"

namespace qel::test {

/// A model with the structure defaults, whose "press a key" answers four times.
struct StructModel : testsupport::ConsoleModel {
  StructModel() : ConsoleModel("\n\n\n\n") { struct_default(m.structs); }
  /// Offers each card line to the structure reader; returns the names not taken.
  std::vector<std::string> cards(const std::string& text) {
    return feed(text, [&](const std::string& name) { return struct_cards(m.structs, m.run.card_unit, m.diag, name); });
  }
  /// nx x ny cells of dx m with bed elevations zb (row by row from the south-west, empty:
  /// -1 m) and activity (empty: all active).
  void grid(int nx, int ny, float dx, const std::vector<float>& zb = {}, const std::vector<int>& active = {}) {
    cart_grid(m, nx, ny, dx, dx, zb, active);
  }
  /// Flow fields over all cells: level (m) everywhere, every active cell wet, ghosts dry,
  /// no velocity and no flux.
  void flow(real level) {
    const GridRecord& g = m.grid;
    FlowState& f = m.hydro.flow;
    const int nt = g.ncells_total;
    f.p.assign(nt, level * m.hydro.set.grav);
    f.iwet.assign(nt, 0);
    for (int i = 1; i <= g.ncells; ++i) f.iwet[i] = 1;
    for (CellField<real>* a : {&f.u, &f.v, &f.su, &f.sv, &f.sp, &f.spu, &f.spv, &f.pp, &f.uv, &f.p1, &f.p2, &f.h1,
                               &f.h2, &f.u1, &f.v1, &f.u2, &f.v2, &f.dpx, &f.dpy, &f.time_coef_mom,
                               &f.time_src_u, &f.time_src_v})
      a->assign(nt, 0.0f);
    f.h.assign(nt, 1.0f);
    f.flux.assign(nt, g.nmaxfaces, 0.0f);
    f.acoef.assign(nt, g.nmaxfaces, 1.0f);
    f.visk.assign(nt, g.nmaxfaces, 1.0f);
  }
  void set_level(int c, real level) { m.hydro.flow.p[c] = level * m.hydro.set.grav; }
};

}  // namespace qel::test
