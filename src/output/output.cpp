// Output, statistics, initial condition and hot start: the entry points not yet built
// (the output settings, set-up and writers have files of their own).
#include "output/output.h"

#include "model/model.h"

namespace qel {


void stat_default(Model&) {}

bool stat_cards(Model&, const std::string&) { return false; }

void stat_init(Model&) {}

void stat_print(Model&) {}


void stat_update(Model&) {}

}  // namespace qel
