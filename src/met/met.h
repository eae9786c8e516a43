// Meteorological module: defaults, cards, initialisation (station series and curves) and
// summary; the station reader and the station set-up.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;
struct CardRefRow;
struct MetStation;

void met_default(Model& m);
/// Card reader of the wind, pressure and precipitation cards (the current line of
/// m.run.card_unit); true when the card was taken.
bool met_cards(Model& m, const std::string& card);

/// The rows of the meteorological card tables, for the card reference.
std::vector<CardRefRow> met_card_rows();
/// Reads the station series and the wind and pressure curves of the switched-on forcing.
void met_init(Model& m);
/// The "Wind Forcing:" ... summary on the console and in the diagnostics file.
void met_print(Model& m);

/// Observations of one station from its yearly text files (folder + name + "h" + year +
/// ".txt") between the day values start - 1 h and end + 1 h (model day count): times in
/// hours relative to `start` (negative within the hour before it), speeds and directions.
/// Stops the run on a missing file or when no observation is valid.
void met_station_read(Model& m, const std::string& name, const std::string& folder, dreal start, dreal end,
                      Array1<real>& times, Array1<real>& speed, Array1<real>& direction);

/// Places the stations in the grid's projection, reads and converts their series and
/// builds the inverse-distance weights.
void met_station_files(Model& m);

}  // namespace qel
