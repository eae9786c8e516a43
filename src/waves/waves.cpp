// Waves on the flow grid: constant waves, surface roller and the wave start-up of a flow run
// (no wave forcing yet).
#include "waves/waves.h"

#include "model/model.h"

namespace qel {

void roller_default(Model& m) { m.waves.roller_on = false; }

bool roller_cards(Model&, const std::string&) { return false; }

void roller_print(Model&) {}

void wave_const_default(Model& m) {
  m.waves.const_waves = false;
  m.waves.const_height = 0.08f;
  m.waves.const_period = 1.5f;
  m.waves.const_direction = 0.0f;
}

bool wave_const_cards(Model&, const std::string&) { return false; }

void wave_init(Model&) {}

}  // namespace qel
