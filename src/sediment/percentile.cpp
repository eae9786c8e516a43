// Grain diameter of a percentile of the mixing layer.
#include "sediment/percentile.h"

#include <cmath>

#include "records/sediment.h"

namespace qel {

void diameter_percentile(const SedRecord& s, int ncells, int percent, CellField<real>& out) {
  const int ns = s.nsed;
  const real b = static_cast<real>(percent) / 100.0f;
  auto same_diam = [&](int j, int k) { return std::fabs(s.diam[j] - s.diam[k]) < 1e-6f; };
  for (int i = 1; i <= ncells; ++i) {
    // Cumulative fractions c(0..ns) of the mixing layer; c(k) is cum(k).
    real c_prev = 0.0f;
    int k = 0;
    real total = 0.0f;
    for (int j = 1; j <= ns; ++j) total += s.pbk(i, j, 1);
    if (b >= total) {
      out[i] = s.dlim[ns + 1];
      continue;
    }
    real c = 0.0f;
    for (int j = 1; j <= ns; ++j) {
      c_prev = c;
      c += s.pbk(i, j, 1);
      if (c_prev < b && b <= c) {
        k = j;
        break;
      }
    }
    if (k == 0) k = ns;  // rounding of the running sum against the total
    // Classes of the same diameter as k form one interval [dlim(G), dlim(H)].
    int g = k;
    for (int j = 1; j <= k; ++j)
      if (same_diam(j, k)) {
        g = j;
        break;
      }
    int h = k + 1;
    if (k < ns) {
      int last = k;
      for (int j = k; j <= ns - 1; ++j)
        if (same_diam(j, k)) last = j;
      h = last + 1;
    } else {
      h = ns + 1;
    }
    real cg = 0.0f, ch = 0.0f;  // c(G - 1), c(H - 1)
    for (int j = 1; j <= h - 1; ++j) {
      if (j <= g - 1) cg += s.pbk(i, j, 1);
      ch += s.pbk(i, j, 1);
    }
    const real f = (b - cg) / (ch - cg);
    out[i] = std::exp(s.lndlim[g] + f * (s.lndlim[h] - s.lndlim[g]));
  }
}

}  // namespace qel
