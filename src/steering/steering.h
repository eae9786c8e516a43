// Steering settings: defaults and the steering cards of the card file, read by the
// run-file dialogue's scan before the flow model's own modules start.
#pragma once

#include <string_view>
#include <vector>

namespace qel {

struct CardRefRow;
struct DiagRecord;
struct RunRecord;
struct SteerRecord;

/// Steering defaults; also blanks flow_path and clears flow_given of the run files.
void steer_default(SteerRecord& st, RunRecord& run);

/// Takes a steering card from the current line of run.card_unit (the card name as
/// read by the caller; trailing blanks ignored). Returns true when the name is one of
/// the 46 steering cards; any other name changes nothing.
bool steer_read_card(SteerRecord& st, RunRecord& run, DiagRecord& d, std::string_view card);

/// True when `card` (trailing blanks ignored) names a steering card.
bool steer_is_card(std::string_view card);

/// The steering card table, for the card reference.
std::vector<CardRefRow> steer_card_rows();

}  // namespace qel
