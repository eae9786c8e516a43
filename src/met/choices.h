// The meteorological module's choice settings, one row per value: the wind frame's card
// words and summary label, and what each kind of met file brings (its reader, its files).
#pragma once

#include "core/choice.h"
#include "met/forcing.h"
#include "records/met.h"

namespace qel {

/// WIND_REFERENCE_FRAME: a word beginning with the upper-case letters LAG chooses the
/// Lagrangian frame, any other word the Eulerian one.
inline constexpr std::array<ChoiceRow<WindRefFrame>, 2> wind_ref_frames = {{
    {WindRefFrame::eulerian, {"EULERIAN"}, "EULERIAN"},
    {WindRefFrame::lagrangian, {"LAG"}, "LAGRANGIAN"},
}};
inline constexpr ChoiceCard wind_ref_frame_card =
    choice_card(wind_ref_frames, kChoiceHead, ChoiceOther::take, WindRefFrame::eulerian);

/// A kind of met file (the cards that name the file choose it): the reader that takes its
/// snapshots as they fall due (none: the kind is not read here), the header lines skipped
/// when its files are opened, whether the pressure comes from a file of its own
/// (pres_file), whether wind and pressure share one file of snapshots met_time_increment
/// apart, and whether it gives the wind stress itself (no wind velocity; the Eulerian frame).
struct MetFileRow : ChoiceRow<MetFileType> {
  void (*read)(Model&, real factor) = nullptr;
  int header_lines = 0;
  bool pres_file = false;
  bool single = false;
  bool stress = false;
};
inline constexpr std::array<MetFileRow, 5> met_file_types = {{
    {{MetFileType::oceanweather, {}, "OCEANWEATHER"}, met_read_oceanweather, 1, true},
    {{MetFileType::blended, {}, "BLENDED SEA WINDS"}},
    {{MetFileType::fleet, {}, "FLEET"}, met_read_sequential},
    {{MetFileType::single_wind, {}, "WIND AND PRESSURE"}, met_read_sequential, 0, false, true},
    {{MetFileType::single_stress, {}, "STRESS AND PRESSURE"}, met_read_sequential, 0, false, true, true},
}};

/// The row of the run's met file kind.
inline const MetFileRow& met_file_row(const MetSettings& s) { return *choice_row(met_file_types, s.met_file_type); }

}  // namespace qel
