// The non-erodible bottom below the movable bed: the per-cell elevation from the hard-bottom
// dataset (depths below the datum), the list of cells that have one, and the structure crests.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/diag.h"
#include "core/ftext.h"
#include "records/grid.h"
#include "records/sediment.h"
#include "sediment/datasets.h"
#include "sediment/transport.h"
#include "structures/structures.h"

namespace qel {

void hardbottom_init(SedRecord& s, const GridRecord& g, const StructRecord& st, DiagRecord& diag) {
  const int n = g.ncells;
  s.hardbottom.assign(g.ncells_total, -999.0f);
  s.nhardbottom = 0;
  if (s.hardbottom_on) {
    if (sed_read_cell_dataset(g, diag, s.hardbottom_file, s.hardbottom_path, s.hardbottom) != 0)
      diag_print_error(diag, {"Could not open hardbottom dataset: ", "  File: " + s.hardbottom_file,
                              "  Path: " + s.hardbottom_path});
    // A depth that is not finite would be taken for no hard bottom (NaN) or for the bed
    // itself (infinity), without a word.
    for (int i = 1; i <= n; ++i)
      if (!std::isfinite(s.hardbottom[i]))
        diag_print_error(diag, {"Invalid hard bottom depth", "  File: " + s.hardbottom_file,
                                "  Path: " + s.hardbottom_path, "  Cell: " + std::to_string(i),
                                "  Value: " + ftext::G(s.hardbottom[i])});
    for (int i = 1; i <= n; ++i)
      if (std::fabs(s.hardbottom[i] + 999.0f) > 1e-4f) ++s.nhardbottom;
    s.hardbottom_cells.assign(s.nhardbottom, 0);
    int c = 0;
    for (int i = 1; i <= n; ++i) {
      const real v = s.hardbottom[i];
      if (!(std::fabs(v + 999.0f) > 1e-4f)) continue;
      s.hardbottom_cells[++c] = i;
      if (-v > g.zb[i] + 0.001f)
        diag_print_warning(diag, {"Specified hard bottom above bed elevation", "  Cell: " + ftext::list_field(i),
                                  "  Hard bottom depth: " + ftext::list_field(v) + " m",
                                  "  Water Depth: " + ftext::list_field(-g.zb[i]) + " m",
                                  "  Setting bed elevation as hard bottom"});
      s.hardbottom[i] = std::min(-v, g.zb[i]);
    }
    // A hard bottom deeper than 900 m is taken for a missing value written another way.
    for (int k = 1; k <= s.nhardbottom; ++k) {
      const int cell = s.hardbottom_cells[k];
      if (s.hardbottom[cell] < -900.0f)
        diag_print_error(diag, {"Could not calculate hard bottom ID", "  Cell: " + ftext::list_field(cell),
                                "  Hard bottom: " + ftext::list_field(s.hardbottom[cell])});
    }
  }
  s.hardbottom_on = s.nhardbottom >= 1;
  struct_weir_hardbottom(st, s.hardbottom);
}

}  // namespace qel
