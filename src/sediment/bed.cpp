// Bed change of the single-size bed from the exchange with the water column, and the
// capacity damping where the bed would fall below the hard bottom.
#include "records/sediment.h"
#include "sediment/transport.h"

namespace qel {

void bed_change_single(SedRecord& s, int n, real dt) {
  // Dry cells too: their exchange follows from their concentration and capacity.
  const real scale = s.morfac * dt / (s.rhosed * s.solid_frac);
  const real ws = s.wsfall[1];
  for (int i = 1; i <= n; ++i) s.dzb[i] = (s.alphat[i] * ws * (s.Ctk(i, 1) - s.Ctkstar(i, 1)) + s.Sb(i, 1)) * scale;
}

void bed_from_change(SedRecord& s, CellField<real>& zbed, int i) {
  real& zb = zbed[i];
  if (s.zb_rem.size() < i || s.zb_rem1.size() < i) {
    zb = s.zb1[i] + s.dzb[i];
    return;
  }
  const dreal z = static_cast<dreal>(s.zb1[i]) + s.zb_rem1[i] + static_cast<dreal>(s.dzb[i]);
  zb = static_cast<real>(z);
  s.zb_rem[i] = z - static_cast<dreal>(zb);
}

void hardbottom_damp(SedRecord& s) {
  const int ns = s.CtstarP.size2();
  for (int jj = 1; jj <= s.nhardbottom; ++jj) {
    const int j = s.hardbottom_cells[jj];
    if (s.hardbottom[j] > s.zb1[j] + s.dzb[j])
      for (int k = 1; k <= ns; ++k) s.CtstarP(j, k) *= 0.7f;
  }
}

}  // namespace qel
