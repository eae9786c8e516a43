// Boundary module entry points: defaults, cards, set-up and summary. No boundary kind is
// read yet: every string count stays 0 and the domain is closed by walls.
#include "boundary/boundary.h"

#include "model/model.h"

namespace qel {

void bnd_default(Model& m) { m.bnd = BndRecord{}; }

bool bnd_cards(Model&, const std::string&) { return false; }

void bnd_init(Model& m) {
  // With no boundary strings every face towards a ghost cell is a closed wall.
  const GridRecord& g = m.grid;
  BndWallFaces& w = m.bnd.bnd_wall_faces;
  int n = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k)
      if (g.cell2cell(i, k) > g.ncells) ++n;
  w.nfaces = n;
  w.cells.assign(n, 0);
  w.faces.assign(n, 0);
  n = 0;
  for (int i = 1; i <= g.ncells; ++i)
    for (int k = 1; k <= g.ncface[i]; ++k)
      if (g.cell2cell(i, k) > g.ncells) {
        ++n;
        w.cells[n] = i;
        w.faces[n] = k;
      }
}

void bnd_print(Model&) {}

}  // namespace qel
