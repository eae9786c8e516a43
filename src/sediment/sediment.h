// Sediment module entry points: defaults, cards, set-up, summary and step, and the
// operations that keep the card-time size-class and bed-layer records.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

/// The largest grain size the transport formulas are given, mm: the largest boulders of
/// the size scale. Sizes of metres and more are slips of the unit.
inline constexpr real kMaxGrainSizeMm = 4096.0f;

struct Model;
struct CardRefRow;
struct SedRecord;

void sed_default(SedRecord& s);
/// Card reader of the sediment cards; true when the card was taken. `card` is the card
/// name of the current line of m.run.card_unit.
bool sed_cards(Model& m, const std::string& card);

/// The rows of the sediment card table, for the card reference.
std::vector<CardRefRow> sed_card_rows();
/// Start-up of a run with sediment transport: settings resolved, classes and bed built,
/// state allocated (extent ncells_total, classes 1..nsed). Stops the run on bad input.
void sed_init(Model& m);
/// The "Sediment Transport" summary block (first line empty), as written by sed_summary_print.
std::vector<std::string> sed_summary_lines(const Model& m);
void sed_summary_print(Model& m);
/// The sediment step at the current time (called only when sedtrans is on).
void sed_step(Model& m);

/// Makes the size-class records number exactly nsed, keeping the existing ones.
void sed_size_class_grow(SedRecord& s);
/// nlay 0 becomes 1; makes the bed-layer records number exactly nlay, keeping the existing ones.
void sed_bed_layer_grow(SedRecord& s);
/// Reads one size-class block after SEDIMENT_SIZE_CLASS_BEGIN from m.run.card_unit.
void sed_size_class_block(Model& m);
/// Reads one bed-layer block after BED_LAYER_BEGIN from m.run.card_unit into the record of
/// the next layer (or the one its layer-number card names).
void sed_bed_layer_block(Model& m);
/// The automatic sediment iteration limit: trunc(0.15 sqrt(ncells / 1000) nsed^1.2 morfac^0.8) + 18.
int sed_auto_max_iter(int ncells, int nsed, real morfac);

}  // namespace qel
