// Hydraulic-structure module: defaults, set-up and summary (the cards in cards.cpp).
#include "structures/structures.h"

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

}  // namespace qel
