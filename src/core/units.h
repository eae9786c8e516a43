// Unit conversion: the table of unit names of twelve kinds, and the factor
// and offset that carry a value from one unit to another of the same kind
// (to = from * factor + offset). Failures stop the run through diag_print_error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

/// Kinds of units; 0 is "no unit".
enum UnitKind : int {
  kUnitNone = 0,
  kUnitAngle = 1,
  kUnitTime = 2,
  kUnitLength = 3,
  kUnitSpeed = 4,
  kUnitTemperature = 5,
  kUnitMass = 6,
  kUnitDensity = 7,
  kUnitPressure = 8,
  kUnitConcentration = 9,
  kUnitDischarge = 10,
  kUnitVolume = 11,
  kUnitAcceleration = 12,
};

/// Result of unit_lookup: kind 0..12, index 1..n within the kind (0 with kind 0), and
/// status 0 (recognised, the "no unit" names " ", "!", "#", "-" included) or -1.
struct UnitId {
  int kind = 0;
  int index = 0;
  int status = 0;
};

/// Looks a name up (compared lower-cased, A-Z only; trailing blanks ignored, leading
/// blanks not; "º" is the byte 0xBA, and its UTF-8 form is accepted too).
UnitId unit_lookup(std::string_view name);

/// Number of units of a kind (2, 6, 10, 11, 4, 7, 9, 11, 4, 12, 12, 2 for kinds 1..12).
int unit_count(int kind);
/// Factor (and offset) between two units of one kind by their indices (1-based).
float unit_factor(int kind, int from_index, int to_index, float* offset = nullptr);

/// Factor from from_name to to_name; `offset` (when given) receives the offset.
/// Stops the run on an unknown name or a mismatch of kinds; the lines of `where` (the
/// card or file and line the unit came from) follow the message.
float unit_convert(DiagRecord& d, std::string_view from_name, std::string_view to_name,
                   float* offset = nullptr, const std::vector<std::string>& where = {});
/// unit_convert under the name the time-list readers and constituent blocks call.
float unit_convert_entry(DiagRecord& d, std::string_view from_name, std::string_view to_name,
                         float* offset = nullptr);
/// value = value * factor + offset (32-bit arithmetic); `where` as for unit_convert.
void unit_convert_value(DiagRecord& d, std::string_view from_name, std::string_view to_name,
                        real& value, const std::vector<std::string>& where = {});
/// values[0..n-1] converted in place; the names are looked up and
/// checked even when n <= 0.
void unit_convert_array(DiagRecord& d, std::string_view from_name, std::string_view to_name,
                        int n, real* values);

}  // namespace qel
