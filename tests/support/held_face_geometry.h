// Turns a rectangular grid built for a test into one that holds its face geometry, as a
// mesh does, so that a test can set a face the rectangular layout cannot have (an oblique
// normal, a chosen length).
#pragma once

#include "records/grid.h"

namespace qel::test {

/// Fills fnx ... ry of every (cell, face) with the values the rectangular grid forms; from
/// then on the grid's readers take the held values.
inline void hold_face_geometry(GridRecord& g) {
  const int nt = g.ncells_total, nf = g.nmaxfaces;
  for (FaceField<real>* a : {&g.fnx, &g.fny, &g.ds, &g.dn, &g.rx, &g.ry}) a->assign(nt, nf, 0.0f);
  for (int i = 1; i <= nt; ++i)
    for (int k = 1; k <= nf; ++k) {
      g.fnx(i, k) = grid_rect_fnx(g, i, k);
      g.fny(i, k) = grid_rect_fny(g, i, k);
      g.ds(i, k) = grid_rect_ds(g, i, k);
      g.dn(i, k) = grid_rect_dn(g, i, k);
      g.rx(i, k) = grid_rect_rx(g, i, k);
      g.ry(i, k) = grid_rect_ry(g, i, k);
    }
}

}  // namespace qel::test
