// State plane zone names (as map projection texts spell them) and their four-digit codes.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qel {

struct SpcsZoneName {
  std::string_view name;  ///< upper case, words separated by single blanks
  std::string_view code;  ///< four digits ("0101")
  std::string_view utm;   ///< the UTM zones the state plane zone lies in ("11 & 12"), at most 10 characters
};

inline constexpr int kSpcsZoneNames = 127;
extern const std::array<SpcsZoneName, kSpcsZoneNames> spcs_zone_names;

/// Sets `code` to the four-digit code of the zone called `name` (underscores count as
/// blanks, case and trailing blanks do not matter); leaves `code` unchanged when no zone
/// has that name.
void spcs_zone_lookup(std::string_view name, std::string& code);

}  // namespace qel
