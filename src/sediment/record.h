// Sediment transport settings and state.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct SedRecord {
  bool sedtrans = false;  ///< CALC_SEDIMENT_TRANSPORT
  bool singlesize = true;
  int btk_method = 1;
  int nsed = 0;
  int nlayers = 0;  ///< bed layers (layer 1 is the mixing layer)

  // Per cell (1..ncells_total) and, where two-index, per size class (i, ks).
  CellField<real> alphat, dzb, zb1;
  CellField<real> Ct;   ///< total sediment concentration per cell (allocated with sediment transport)
  Array1<real> wsfall;  ///< fall velocity per size class, m/s
  Array2<real> varsigma, Sb, btk, btk1, btk2, CtstarP, Ctkstar, Ctk, Ctk1, Ctk2, dzbk, rsk, pbk1;
  Array3<real> pbk;     ///< bed fraction (i, ks, layer)
  Array2<real> db, db1; ///< layer thickness (i, layer), m
};

}  // namespace qel
