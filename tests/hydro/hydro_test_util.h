// Helpers of the hydrodynamic tests: a model with its console on string streams, card
// text read through the hydrodynamic card reader, and small Cartesian grids.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hydro/hydro.h"
#include "core/cardvalues.h"
#include "model/model.h"
#include "test_cart_grid.h"

namespace qel::test {

/// Offers every card line of `text` to `take` (true when a reader took the card name), as
/// the card loop does: blank and comment lines are passed over, END_PARAMETERS ends the
/// list. Returns the names of the cards not taken.
template <class Take>
std::vector<std::string> feed_cards(Model& m, const std::string& text, Take&& take) {
  std::vector<std::string> not_taken;
  CardStream& cs = m.run.card_unit;
  cs.open_text(text, "test.qlcards");
  std::string line;
  while (cs.next(line)) {
    const std::string name = card_name_of(line);
    if (name.empty() || name[0] == '!' || name[0] == '#') continue;
    if (name.compare(0, 14, "END_PARAMETERS") == 0) break;
    if (!take(name)) not_taken.push_back(name);
  }
  return not_taken;
}

/// A model whose console writes to `out` and whose "press a key" reads an empty input.
struct HydroModel {
  Model m;
  std::ostringstream out;
  std::istringstream in{"\n"};
  HydroModel() {
    m.diag.con.out = &out;
    m.diag.con.in = &in;
    m.steer.run_mode = 2;  // flow model alone
    hydro_default(m);
  }

  /// Offers every card line of `text` to the hydrodynamic reader, as the card loop does;
  /// returns the names of the cards it did not take.
  std::vector<std::string> cards(const std::string& text) {
    return feed_cards(m, text, [&](const std::string& name) { return hydro_cards(m, name); });
  }

  /// Console text written so far, and cleared.
  std::string take_out() {
    std::string s = out.str();
    out.str("");
    return s;
  }
};


/// Lists every face towards a ghost cell as a closed boundary, except the faces of the
/// boundary strings already present.
inline void close_walls(Model& m) {
  const GridRecord& g = m.grid;
  BndWallFaces& w = m.bnd.bnd_wall_faces;
  std::vector<int> cells, faces;
  for (int i = 1; i <= g.ncells; ++i) {
    for (int k = 1; k <= g.ncface[i]; ++k) {
      if (g.cell2cell(i, k) <= g.ncells) continue;
      bool on_string = false;
      for (int s = 1; s <= m.bnd.bnd_cellstr.size(); ++s) {
        const BndCellString& str = m.bnd.bnd_cellstr[s];
        for (int j = 1; j <= str.ncells; ++j)
          on_string = on_string || (str.cells[j] == i && str.faces[j] == k);
      }
      if (on_string) continue;
      cells.push_back(i);
      faces.push_back(k);
    }
  }
  w.nfaces = static_cast<int>(cells.size());
  w.cells.assign(w.nfaces, 0);
  w.faces.assign(w.nfaces, 0);
  for (int j = 1; j <= w.nfaces; ++j) {
    w.cells[j] = cells[static_cast<std::size_t>(j - 1)];
    w.faces[j] = faces[static_cast<std::size_t>(j - 1)];
  }
}

/// Adds a boundary string over the given (cell, face) pairs.
inline void add_string(Model& m, int /*id*/, int kind, const std::vector<std::pair<int, int>>& cf) {
  Array1<BndCellString>& all = m.bnd.bnd_cellstr;
  std::vector<BndCellString> keep(all.begin(), all.end());
  BndCellString s;
  s.kind = kind;
  s.ncells = static_cast<int>(cf.size());
  s.cells.assign(s.ncells, 0);
  s.faces.assign(s.ncells, 0);
  for (int j = 1; j <= s.ncells; ++j) {
    s.cells[j] = cf[static_cast<std::size_t>(j - 1)].first;
    s.faces[j] = cf[static_cast<std::size_t>(j - 1)].second;
  }
  keep.push_back(s);
  all.assign(static_cast<int>(keep.size()));
  for (int j = 1; j <= all.size(); ++j) all[j] = keep[static_cast<std::size_t>(j - 1)];
  m.bnd.nbnd_cellstr = all.size();
}

/// Active cell number of column i, row j (1-based) on an all-active nx-wide grid.
inline int cell_at(int nx, int i, int j) { return (j - 1) * nx + i; }

/// The numbers printed right after `label` (12 characters) on every line that carries it,
/// e.g. the percentages of the water-balance block.
inline std::vector<double> values_after(const std::string& text, const std::string& label) {
  std::vector<double> v;
  for (std::size_t p = text.find(label); p != std::string::npos; p = text.find(label, p + 1))
    v.push_back(std::stod(text.substr(p + label.size(), 12)));
  return v;
}

}  // namespace qel::test
