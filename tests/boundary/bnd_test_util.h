// A model for boundary card tests: its console on string streams, the boundary defaults
// set, and a temporary card-file folder holding the boundary ID files the cards name.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/input.h"
#include "core/cardvalues.h"
#include "grid/cartesian.h"
#include "grid/geometry.h"
#include "xmdf/xf.h"
#include "model/model.h"
#include "test_temp_dir.h"

namespace qel::test {

struct BndCardModel {
  testsupport::TestTempDir tmp;
  Model m;
  std::ostringstream out;
  std::istringstream in;
  std::string dir;  ///< the card file's folder, with its separator

  BndCardModel() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    bnd_default(m);
    dir = tmp.path().string() + "/";
    m.run.flow_path = dir;
    write("chan.bid", "1 3\n1 2 3\n");
    write("bc.h5", "");
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream f(dir + name);
    f << text;
  }
  /// Offers every card line to the boundary reader as the card-file loop does; returns
  /// the card names it did not take.
  std::vector<std::string> read(const std::string& text) {
    m.run.card_unit.open_text(text, "test.qlcards");
    std::vector<std::string> left;
    std::string line;
    while (m.run.card_unit.next(line)) {
      const std::string name = card_name_of(line);
      if (name.empty()) continue;
      if (!bnd_cards(m, name)) left.push_back(name);
    }
    return left;
  }
  /// Reads the cards; true when the run stopped.
  bool stops(const std::string& text) {
    try {
      read(text);
    } catch (const RunStop&) {
      return true;
    }
    return false;
  }
  /// Records per kind 1..10.
  std::array<int, 10> counts() const {
    const BndRecord& b = m.bnd;
    return {b.nbnd_flux,     b.nbnd_tide,        b.nbnd_wse,     b.nbnd_mwse,      b.nbnd_mwsevel,
            b.nbnd_xshore,   b.nbnd_nest_wse,    b.nbnd_nest_wsevel, b.nbnd_tdb_wse, b.nbnd_tdb_wsevel};
  }
  /// The record dump with the temporary folder written as "<dir>/".
  std::string dump() const {
    std::string s = bnd_dump_records(m.bnd);
    for (std::size_t p; (p = s.find(dir)) != std::string::npos;) s.replace(p, dir.size(), "<dir>/");
    return s;
  }
};

/// An all-active nx x ny Cartesian grid of square cells of side dx and still depth `depth`
/// (bed at -depth); cell (i, j) is active cell i + nx (j - 1), row 1 the southern one.
inline void cart_grid(Model& m, int nx, int ny, real dx, real depth) {
  GridRecord& g = m.grid;
  g.ncol = nx;
  g.nrow = ny;
  g.ncells_full = nx * ny;
  g.coords_i = Array1<real>(nx);
  g.coords_j = Array1<real>(ny);
  for (int i = 1; i <= nx; ++i) g.coords_i[i] = dx * static_cast<real>(i);
  for (int j = 1; j <= ny; ++j) g.coords_j[j] = dx * static_cast<real>(j);
  g.celltype_full = Array1<int>(nx * ny, 1);
  g.depth_full = Array1<real>(nx * ny, depth);
  build_cart_grid(g, m.diag);
  grid_cart_geometry(g, m.diag);
}

/// Writes a model-data file with one group per entry: integer "Cells" or real properties.
struct H5Prop {
  std::string group, name;
  std::vector<int> ints;
  std::vector<float> reals;
};
inline void write_h5(const std::string& file, const std::vector<H5Prop>& props) {
  xid st = 0;
  XfFileGuard f;
  ASSERT_GE(xf_create_file(file, true, f.id, st), 0);
  for (const H5Prop& p : props) {
    xid g = -1;
    if (xf_open_group(f.id, p.group, g, st) < 0 || g < 0) {
      ASSERT_GE(xf_create_generic_group(f.id, p.group, g, st), 0);
    }
    if (!p.name.empty() && p.reals.empty()) {
      ASSERT_GE(xf_write_property_ints(g, p.name, static_cast<int>(p.ints.size()), p.ints, 0, st), 0);
    } else if (!p.name.empty()) {
      ASSERT_GE(xf_write_property_floats(g, p.name, static_cast<int>(p.reals.size()), p.reals, 0, st), 0);
    }
    xf_close_group(g, st);
  }
}

/// A one-string block "BOUNDARY_BEGIN / CELLSTRING chan.bid 1 / <body> / BOUNDARY_END".
inline std::string block(const std::string& body) {
  return "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\n" + body + "BOUNDARY_END\n";
}

}  // namespace qel::test
