// Helpers of the hydrodynamic tests: the flow model of flow_step.h, closed walls and
// boundary strings set by hand, and numbers read back from the console.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "flow_step.h"
#include "hydro/hydro.h"
#include "records/model.h"

namespace qel::test {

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
inline void add_string(Model& m, int /*id*/, BndKind kind, const std::vector<std::pair<int, int>>& cf) {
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

/// The numbers printed right after `label` (12 characters) on every line that carries it,
/// e.g. the percentages of the water-balance block.
inline std::vector<double> values_after(const std::string& text, const std::string& label) {
  std::vector<double> v;
  for (std::size_t p = text.find(label); p != std::string::npos; p = text.find(label, p + 1))
    v.push_back(std::stod(text.substr(p + label.size(), 12)));
  return v;
}

/// The printed columns of the last cumulative line of the water balance that counts the
/// boundary strings: storage, efflux, evaporation, precipitation, balance (m^3).
inline std::vector<double> last_cumulative(const std::string& text) {
  const std::size_t p = text.rfind("\n Cumulative", text.rfind(" Cumulative Water") - 2);
  std::istringstream in(text.substr(p + 12, 70));
  std::vector<double> v(5, 0.0);
  for (double& x : v) in >> x;
  return v;
}

}  // namespace qel::test
