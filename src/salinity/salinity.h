// Salinity transport: defaults, cards and summary; the salinity boundary records; the
// initial condition; and the transport step that the flow driver calls after the
// hydrodynamic and sediment steps.
#pragma once

#include <string>
#include <vector>
#include <string_view>

#include "core/cardvalues.h"
#include "core/types.h"

namespace qel {

/// Salinities the model takes (ppt): none is negative, and a thousandth part of salt per
/// part of water is all salt.
inline constexpr CardRange kSalinityRange{0.0, 1000.0, false, false, "ppt"};

struct Model;
struct BndRecord;
struct CardRefRow;
struct GridRecord;
struct HydroRecord;
struct StructRecord;
struct SalRecord;
class CardStream;
struct DiagRecord;

/// Defaults of the settings; the texts and the SALT output time list are kept.
void sal_default(SalRecord& s);
/// Card reader of the salinity cards (names compared exactly); true when the card was taken.
bool sal_cards(Model& m, const std::string& card);

/// The rows of the salinity card table, for the card reference.
std::vector<CardRefRow> sal_card_rows();
/// Set-up of a run with salinity transport: boundary records, fields, initial condition.
void sal_init(Model& m);
/// Salinity block of the model summary (screen, then the diagnostics file).
void sal_print(const SalRecord& s, DiagRecord& d);
/// The salinity step at the current time (called only when calc_salinity is on).
void sal_solve(Model& m);

/// Appends one new salinity boundary record (a SALINITY_BOUNDARY_BEGIN block).
void sal_bnd_add(SalRecord& s);
/// One salinity boundary record per boundary string of every kind, kinds 1..10 in order,
/// with the series of each string's group in its boundary ID file. Stops the run when a
/// string has no series or a series cannot be used.
void sal_bc_init(SalRecord& s, const BndRecord& b, DiagRecord& d);
/// Fills record counter + 1 with the series of group `path` of `file` and the string's
/// cells and faces (1..ncells), and raises counter. `what` names the string in a message
/// ("Flux string 1").
void sal_bc_read_series(SalRecord& s, DiagRecord& d, std::string_view file, std::string_view path, int ncells,
                        const Array1<int>& cells, const Array1<int>& faces, int& counter,
                        std::string_view what = "Boundary string");
/// Boundary salinity (ppt) of every record with a series at time_hrs (hours): linear
/// between the points around it; the first value before the first time, the last after
/// the last time.
void sal_bc_update(SalRecord& s, real time_hrs);

/// Reader of a salinity sub-block of a boundary block (the line after its opening card
/// onwards, at most 10 lines, up to SALINITY_END, SALT_END, SAL_END or END): returns 2
/// after SALINITY_CURVE (file and path stored), 1 after SALINITY_CONSTANT (value stored),
/// 0 when neither was given.
int sal_subblock_read(DiagRecord& d, CardStream& cs, std::string_view mp_file, std::string_view flow_path,
                      std::string& curve_file, std::string& curve_path, real& value);

/// Applies the wet and dry state, the boundary strings and the structure terms to the
/// assembled salinity equation (acoef, su, sp and sal_source).
void sal_wet_mask(SalRecord& s, const GridRecord& g, HydroRecord& hydro, const StructRecord& structs);

}  // namespace qel
