// Neighbour-average smoothing: each pass computes every new value from the field of the
// previous pass (kept apart in the scratch array), then writes them back.
#include "spatial/smooth.h"

namespace qel {

void steer_smooth_scalar(const GridRecord& g, const CellField<int>& iwet, CellField<real>& field, int passes,
                         CellField<real>& scratch) {
  const int n = g.ncells;
  for (int pass = 1; pass <= passes; ++pass) {
    for (int i = 1; i <= n; ++i) {
      if (iwet[i] == 0) continue;
      real sum = field[i];
      int count = 1;
      const int nf = g.ncface[i];
      for (int k = 1; k <= nf; ++k) {
        const int nb = g.cell2cell(i, k);
        if (nb >= 1 && nb <= n && iwet[nb] == 1) {
          sum += field[nb];
          ++count;
        }
      }
      scratch[i] = sum / static_cast<real>(count);
    }
    for (int i = 1; i <= n; ++i)
      if (iwet[i] != 0) field[i] = scratch[i];
  }
}

void steer_smooth_vector(const GridRecord& g, const CellField<int>& iwet, CellField<real>& fx,
                         CellField<real>& fy, int passes, CellField<real>& scratch) {
  steer_smooth_scalar(g, iwet, fx, passes, scratch);
  steer_smooth_scalar(g, iwet, fy, passes, scratch);
}

}  // namespace qel
