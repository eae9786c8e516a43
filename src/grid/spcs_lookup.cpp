// The lookup of a state plane zone code by the zone's name.
#include "grid/spcs_names.h"

#include "core/strutil.h"

namespace qel {

void spcs_zone_lookup(std::string_view name, std::string& code) {
  const std::string key = trim_trailing(to_upper(underscores_to_blanks(name)));
  for (const SpcsZoneName& z : spcs_zone_names) {
    if (z.name == key) {
      code = std::string(z.code);
      return;
    }
  }
}

}  // namespace qel
