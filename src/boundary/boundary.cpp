// Boundary module defaults. The cards are read in cards.cpp, the set-up is in setup.cpp,
// the summary in summary.cpp.
#include "boundary/boundary.h"

#include "model/model.h"

namespace qel {

void bnd_default(Model& m) {
  m.bnd = BndRecord{};
  // The grid reader fills the nodestrings of a 2dm mesh after the cards.
  m.grid.nnodestrings = 0;
  m.grid.nodestrings.clear();
}

}  // namespace qel
