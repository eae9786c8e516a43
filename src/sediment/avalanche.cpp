// Avalanching: bed steeper than the angle of repose between two cells is moved from the
// higher to the lower one, in relaxed iterations that keep the bed volume.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/grid.h"
#include "records/sediment.h"
#include "sediment/transport.h"

namespace qel {

namespace {

std::string progress_line(int iter, int count) {
  return std::string(12, ' ') + ftext::I(iter, 8) + "   " + ftext::I(count, 9);
}

}  // namespace

void bed_avalanche(SedRecord& s, GridRecord& g, DiagRecord& diag) {
  const int n = g.ncells;
  if (s.aval_max_iter < 1) return;
  CellField<real>& z = s.aval_z;
  FaceField<real>& e = s.aval_e;
  const CellField<int>& simple = s.aval_simple;
  const real t = s.repose_angle, slim = t + 1e-4f, relax = s.aval_relax;
  for (int i = 1; i <= n; ++i) {
    z[i] = g.zb[i];
    for (int k = 1; k <= g.ncface[i]; ++k) e(i, k) = 0.0f;
  }
  bool adjusted = false;
  int iter = 1, count = 0;
  for (; iter <= s.aval_max_iter; ++iter) {
    count = 0;
    // Every face once, from the cell that owns it.
    for (int c = 1; c <= n; ++c) {
      for (int jj = 1; jj <= g.nxyface[c]; ++jj) {
        const int j = g.kxyface(c, jj);
        const int nb = g.cell2cell(c, j);
        if (nb <= 0 || nb > n) continue;
        const real slope = (z[nb] - z[c]) / grid_centre_distance(g, c, j);
        real d;
        if (slope < -slim && z[c] > s.hardbottom[c])
          d = slope + t;
        else if (slope > slim && z[nb] > s.hardbottom[nb])
          d = slope - t;
        else
          continue;
        const int jb = g.kback(c, j);
        if (simple[c] == 1 && simple[nb] == 1) {
          // Neighbours of equal width across the face: half the excess slope each side.
          const int dir = g.idirface(c, j);
          const bool xface = dir == 2 || dir == 4;
          const real wc = xface ? g.dxcell[c] : g.dycell[c];
          const real wn = xface ? g.dxcell[nb] : g.dycell[nb];
          e(c, j) = wn * 0.5f * d;
          e(nb, jb) = -wc * 0.5f * d;
        } else {
          // Area-weighted: the two increments keep the volume for any pair of cells.
          const real b = grid_centre_distance(g, c, j) * d / (g.areap[c] + g.areap[nb]);
          e(c, j) = g.areap[nb] * b;
          e(nb, jb) = -g.areap[c] * b;
        }
        ++count;
      }
    }
    if (count == 0) break;
    for (int i = 1; i <= n; ++i) {
      real sum = 0.0f;
      for (int k = 1; k <= g.ncface[i]; ++k) {
        sum += e(i, k);
        e(i, k) = 0.0f;
      }
      z[i] += relax * sum;
    }
    if (!adjusted) diag_print_message(diag, {" Avalanching:  Iteration    Number", progress_line(iter, count)});
    else if (iter % 50 == 0) diag_print_message(diag, {progress_line(iter, count)});
    adjusted = true;
  }
  if (!adjusted) return;
  if (iter <= s.aval_max_iter && iter % 50 != 0) diag_print_message(diag, {progress_line(iter, 0)});

  const int ns = s.nsed;
  const bool classes = ns > 1 && !s.dzbk.empty();
  int cell = 0;
  real qmax = 0.0f;
  for (int i = 1; i <= n; ++i) {
    const real q = g.zb[i] - z[i];  // old minus new: positive where the bed was lowered
    // The bed change follows the new bed, so that zb stays zb1 + dzb.
    g.zb[i] = z[i];
    s.dzb[i] -= q;
    if (classes)
      for (int k = 1; k <= ns; ++k) s.dzbk(i, k) -= s.pbk(i, k, 1) * q;
    if (std::fabs(q) > std::fabs(qmax)) {
      qmax = q;
      cell = i;
    }
  }
  const bool mapped = g.ncells_simple > 0 && g.full_id.size() >= n;
  const int id = cell == 0 ? 0 : (mapped ? g.full_id[cell] : cell);
  diag_print_message(diag, {"   dzbav(" + ftext::I(id, 6) + ") = " + ftext::F(qmax, 9, 5)});
}

}  // namespace qel
