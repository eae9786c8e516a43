// Boundary module entry points: defaults, set-up and summary (the cards are in cards.cpp).
// The strings are not set up yet: every face towards a ghost cell is a closed wall.
#include "boundary/boundary.h"

#include "boundary/input.h"
#include "model/model.h"

namespace qel {

void bnd_default(Model& m) {
  m.bnd = BndRecord{};
  // The grid reader fills the nodestrings of a 2dm mesh after the cards.
  m.grid.nnodestrings = 0;
  m.grid.nodestrings.clear();
}

void bnd_init(Model& m) {
  bnd_check_start_dates(m);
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
