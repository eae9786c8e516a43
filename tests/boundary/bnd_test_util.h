// A model for boundary card tests: its console on string streams, the boundary defaults
// set, and a temporary card-file folder holding the boundary ID files the cards name.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "boundary/boundary.h"
#include "boundary/input.h"
#include "console_model.h"
#include "h5_props.h"
#include "records/model.h"
#include "test_cart_grid.h"
#include "test_temp_dir.h"

namespace qel::test {

struct BndCardModel : testsupport::ConsoleModel {
  testsupport::TestTempDir tmp;
  std::string dir;  ///< the card file's folder, with its separator

  BndCardModel() {
    bnd_default(m.bnd, m.grid);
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
    return feed(text, [&](const std::string& name) {
      BndInput in = bnd_input_of(m);
      return bnd_cards(in, name);
    });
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

/// An all-active nx x ny grid of square cells of side dx and still depth `depth` (bed at
/// -depth); cell (i, j) is active cell i + nx (j - 1), row 1 the southern one.
inline void square_grid(Model& m, int nx, int ny, real dx, real depth) {
  cart_grid(m, nx, ny, dx, dx, std::vector<float>(static_cast<std::size_t>(nx * ny), -depth));
}

/// A one-string block "BOUNDARY_BEGIN / CELLSTRING chan.bid 1 / <body> / BOUNDARY_END".
inline std::string block(const std::string& body) {
  return "BOUNDARY_BEGIN\nCELLSTRING chan.bid 1\n" + body + "BOUNDARY_END\n";
}

}  // namespace qel::test
