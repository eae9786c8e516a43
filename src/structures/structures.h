// Hydraulic structures: tide gates, weirs, culverts and rubble mounds: defaults, cards,
// set-up and summary.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"
#include "structures/record.h"

namespace qel {

struct Model;

/// The four structure counts to 0.
void struct_default(Model& m);
/// Card reader of the structure cards and blocks; true when the card was taken (a rubble-
/// mound block with a line it does not know counts as not taken). Cells stay full-grid
/// numbers until the set-up. Bad or misplaced values stop the run naming the card line.
bool struct_cards(Model& m, const std::string& card);
/// Set-up after the boundaries: builds the dataset-form rubble mounds, maps every structure
/// cell to its active number, checks schedules and side faces and sets the bed (zb, m)
/// under the structures. Bad input stops the run naming the gate, cell or dataset.
void struct_setup(Model& m);
void struct_init(Model& m);
/// Lines of the "  Structures:" summary block (rubble mounds are not listed).
std::vector<std::string> struct_summary_lines(const StructRecord& s);
void struct_summary_print(Model& m);

/// Terms of the structures in the assembled salinity equation (acoef, su, sp and the
/// salinity source). No structure reaches a step yet (the set-up stops a run that has
/// one), so there is nothing to add.
void struct_sal_terms(Model& m);

/// Forchheimer coefficients of rock diameter d (m) and porosity n by method 1..4 (exact
/// match): a (times the speed) and b (times the speed squared); nu kinematic viscosity
/// (m^2/s), g gravity. False, a and b unchanged, for any other method.
bool struct_forchheimer(real method, real d, real n, real nu, real g, real& a, real& b);

/// Sediment exchange through the structure cells for size class k (1-based) into the
/// concentration system being assembled (su, sp, acoef of the flow state). Structures do
/// not carry sediment in this model yet, so the system is left as it is.
void struct_sed_terms(Model& m, int k);
/// The structure rule on the bed change of the current sediment iteration (no change at
/// gates and weirs, rubble-mound porosity). Without structure terms nothing changes.
void struct_sed_bed_change(Model& m);
/// Raises the hard bottom (m.sed.hardbottom) of tide-gate cells to the gate bottom; weir
/// cells are left alone.
void struct_weir_hardbottom(Model& m);
/// Appends the active cells whose bed the structures hold fixed (tide-gate and weir cells)
/// to `cells`.
void struct_sed_fixed_cells(const Model& m, std::vector<int>& cells);

}  // namespace qel
