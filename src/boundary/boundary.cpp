// Boundary module defaults. The cards are read in cards.cpp, the set-up is in setup.cpp,
// the summary in summary.cpp.
#include "boundary/boundary.h"

#include "records/boundary.h"
#include "records/grid.h"

namespace qel {

void bnd_default(BndRecord& b, GridRecord& g) {
  b = BndRecord{};
  // The grid reader fills the nodestrings of a 2dm mesh after the cards.
  g.nnodestrings = 0;
  g.nodestrings.clear();
}

}  // namespace qel
