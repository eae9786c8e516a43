// Hydraulic-structure module: defaults, set-up and summary (the cards in cards.cpp).
#include "structures/structures.h"

#include <algorithm>

#include "model/model.h"

namespace qel {

void struct_default(Model& m) {
  StructRecord& s = m.structs;
  s.ntidegate = 0;
  s.nweir = 0;
  s.nculvert = 0;
  s.nrubmound = 0;
}

void struct_init(Model& m) {
  const StructRecord& s = m.structs;
  // The structure terms of the flow equations are not built yet: a run would ignore the
  // structures without a word.
  if (s.ntidegate > 0 || s.nweir > 0 || s.nculvert > 0 || s.nrubmound > 0 || s.rm_dataset_mode == 1)
    diag_print_error(m.diag, {"Hydraulic structures are read but not modelled in this version",
                              "  Remove the tide gate, weir, culvert and rubble mound cards to run without them"});
}

void struct_summary_print(Model&) {}

void struct_sal_terms(Model&) {}

void struct_sed_terms(Model&, int) {}

void struct_sed_bed_change(Model&) {}

void struct_weir_hardbottom(Model& m) {
  const StructRecord& s = m.structs;
  CellField<real>& hb = m.sed.hardbottom;
  for (int gate = 1; gate <= s.ntidegate; ++gate)
    for (int c = s.tg_cellptr[static_cast<std::size_t>(gate - 1)] + 1;
         c <= s.tg_cellptr[static_cast<std::size_t>(gate)]; ++c) {
      const int cell = s.tg_cells[c];
      hb[cell] = std::max(hb[cell], s.tg_botelev[gate]);
    }
}

void struct_sed_fixed_cells(const Model& m, std::vector<int>& cells) {
  const StructRecord& s = m.structs;
  for (int c = 1; c <= s.tg_cells.size(); ++c) cells.push_back(s.tg_cells[c]);
  for (int c = 1; c <= s.wr_cells.size(); ++c) cells.push_back(s.wr_cells[c]);
}

}  // namespace qel
