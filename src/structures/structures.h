// Hydraulic structures: tide gates, weirs, culverts and rubble mounds: defaults, cards,
// set-up and summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "records/structures.h"

namespace qel {

class CardStream;
struct CardRefRow;
struct DiagRecord;
struct GridRecord;
struct HydroRecord;
struct SedRecord;

/// The four structure counts to 0.
void struct_default(StructRecord& s);
/// Card reader of the structure cards and blocks, reading on from card_unit; true when the
/// card was taken (a rubble-mound block with a line it does not know counts as not taken).
/// Cells stay full-grid numbers until the set-up. Bad or misplaced values stop the run
/// naming the card line.
bool struct_cards(StructRecord& s, CardStream& card_unit, DiagRecord& d, const std::string& card);

/// The rows of the structure card table, for the card reference.
std::vector<CardRefRow> struct_card_rows();
/// Set-up after the boundaries: builds the dataset-form rubble mounds, maps every structure
/// cell to its active number, checks schedules and side faces and sets the bed (zb, m)
/// under the structures. Bad input stops the run naming the gate, cell or dataset.
void struct_setup(StructRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// The set-up at "Initializing Modules", right after the boundaries.
void struct_init(StructRecord& s, GridRecord& g, const HydroRecord& hydro, DiagRecord& d);
/// Lines of the "  Structures:" summary block (rubble mounds are not listed).
std::vector<std::string> struct_summary_lines(const StructRecord& s);
void struct_summary_print(const StructRecord& s, DiagRecord& d);

/// Side levels of a gate or weir cell c (m): mean levels of the neighbours across its
/// backward (lb) and forward (lf) faces, and the wet factor w (1 when all are wet).
struct StructSides {
  real lb = 0, lf = 0, w = 0;
};
StructSides struct_sides(const GridRecord& g, const HydroRecord& hydro, int c, int fwd, int back);

/// A discharge per unit width (m^2/s, forward positive) with its derivatives with respect
/// to the downstream and the upstream level (m/s).
struct StructFlow {
  real q = 0, ddn = 0, dup = 0;
};
/// Tide-gate orifice law of one cell: levels lb, lf, bed zb, opening height and bottom
/// elevation (m), forward and backward coefficients, distribution coefficient, wet factor.
StructFlow struct_gate_flow(real lb, real lf, real zb, real openhgt, real botelev, real cf, real cb, real dist,
                            real w, real grav);
/// Weir law of one cell (head over the bed zb, reduced to 0 as the levels meet).
StructFlow struct_weir_flow(real lb, real lf, real zb, real cf, real cb, real dist, real w, real sqrtgrav);

/// Culvert discharge (m^3/s, bay to sea positive), derivatives with respect to the bay and
/// sea levels, barrel velocity; store false for the early exits (no flow over the inverts,
/// flap gate shut), which zero the culvert without the relaxation.
struct CulvertFlow {
  real q = 0, dbay = 0, dsea = 0, vel = 0;
  bool store = true;
};
CulvertFlow struct_culvert_flow(const StructRecord& s, int j, real lbay, real lsea, real grav, real hmin);

/// Opens and closes the tide gates by their schedules at time_hrs and sets the wet flags of
/// gate and weir cells (method-1 cells always dry). Called by the wet/dry update.
void struct_gate_state(StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// Keeps the structure cells (and the wet neighbours of gate and weir cells) in the wet
/// set of the connectivity rule: target = source there.
void struct_wet_cells(const StructRecord& s, const GridRecord& g, const CellField<int>& source,
                      CellField<std::int8_t>& target);
/// No wetting front into a dry gate or weir cell: water passes a structure only by its
/// discharge law (or, method 2, once the cell is wet). Called after the fronts are opened.
void struct_block_fronts(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// Discharges of method-1 gates and weirs and of the culverts (relaxed with the previous
/// value), with their level derivatives. Called wherever face fluxes are set.
void struct_discharges(StructRecord& s, const GridRecord& g, const HydroRecord& hydro);
/// Sets the velocity of the neighbours of open method-1 gate and weir cells normal to the
/// structure face from the structure discharge (m/s). Once per step, after the iterations.
void struct_gate_face_velocity(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// Appends the step's flow of every gate and weir to its fort file and writes the
/// culvert flow lines (console and diagnostics file).
void struct_flow_output(StructRecord& s, const GridRecord& g, const HydroRecord& hydro, DiagRecord& d);

/// Structure terms of the U and V equations (jets and cut links of method-1 cells, losses
/// of method-2 cells, culvert jets, rubble-mound drag and storage). Last step of the
/// boundary momentum terms.
void struct_momentum_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// Structure terms of the pressure-correction equation (level derivatives divided by
/// grav). Last step of the boundary pressure terms.
void struct_pressure_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// No eddy viscosity across the faces of rubble-mound cells.
void struct_block_faces(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// Salinity exchange through the structures, at the assembly: the receiving cells get the
/// inflow in sp, the links of method-1 cells are cut.
void struct_sal_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro);
/// The salt the structures bring into the receiving cells, at the giving side's current
/// salinity sal + rem (ppt), added to su (ppt m^3/s) in every iteration of the salinity
/// solve: the giving cell loses its salt at the salinity the solve ends with, so the
/// receiving cell must gain it at that salinity too, or salt is made or lost wherever the
/// giving side's salinity changes within the step.
void struct_sal_inflow(const StructRecord& s, const GridRecord& g, const CellField<real>& sal,
                       const CellField<dreal>& rem, CellField<real>& su);

/// Builds the shares of the structure discharges per active cell (share_first,
/// share_list): the neighbours of method-1 gate and weir cells across their backward and
/// forward faces, and the two ends of every culvert. Part of the set-up.
void struct_share_setup(StructRecord& s, const GridRecord& g);

/// The discharge a share refers to: tg_q or wr_q of the structure cell (m^2/s), or cv_q
/// of the culvert (m^3/s).
inline real& struct_share_q(StructRecord& s, const StructShare& sh) {
  switch (sh.carrier) {
    case StructCarrier::gate: return s.tg_q[sh.index];
    case StructCarrier::weir: return s.wr_q[sh.index];
    default: return s.cv_q[sh.index];
  }
}
inline real struct_share_q(const StructRecord& s, const StructShare& sh) {
  return struct_share_q(const_cast<StructRecord&>(s), sh);  // reads only
}

/// What active cell i gives (out) and takes (in) through the structures this step, m^3/s,
/// both added to the running sums.
inline void struct_cell_out_in(const StructRecord& s, int i, double& out, double& in) {
  if (s.share_first.empty()) return;
  const int end = s.share_first[static_cast<std::size_t>(i) + 1];
  for (int j = s.share_first[static_cast<std::size_t>(i)]; j < end; ++j) {
    const StructShare& sh = s.share_list[static_cast<std::size_t>(j)];
    const double f = static_cast<double>(sh.coef) * struct_share_q(s, sh);
    if (f > 0.0) out += f;
    else in -= f;
  }
}
/// Net outflow of active cell i through the structures, m^3/s.
inline double struct_cell_net(const StructRecord& s, int i) {
  double out = 0.0, in = 0.0;
  struct_cell_out_in(s, i, out, in);
  return out - in;
}
/// Scales by theta (0 to 1) every structure discharge that active cell i gives, and
/// appends the other active cells of each discharge it cut to `takers`.
void struct_cut_outflow(StructRecord& s, const GridRecord& g, int i, double theta, std::vector<int>& takers);

/// Forchheimer coefficients of rock diameter d (m) and porosity n by method 1..4 (exact
/// match): a (times the speed) and b (times the speed squared); nu kinematic viscosity
/// (m^2/s), g gravity. False, a and b unchanged, for any other method.
bool struct_forchheimer(real method, real d, real n, real nu, real g, real& a, real& b);

/// Sediment exchange through the structures for size class k (1-based) into the
/// concentration system being assembled (su, sp, acoef of the flow state): the suspended
/// part (rsk) passes, the rest stays in the giving cells.
void struct_sed_terms(const StructRecord& s, const GridRecord& g, HydroRecord& hydro, const SedRecord& sd, int k);
/// No bed change at gate and weir cells; rubble-mound bed change divided by the porosity.
void struct_sed_bed_change(const StructRecord& s, SedRecord& sd);
/// Raises the hard bottom hb (m, the sediment's per-cell field) of tide-gate cells to the
/// gate bottom; weir cells are left alone.
void struct_weir_hardbottom(const StructRecord& s, CellField<real>& hb);
/// Appends the active cells whose bed the structures hold fixed (tide-gate and weir cells)
/// to `cells`.
void struct_sed_fixed_cells(const StructRecord& s, std::vector<int>& cells);

}  // namespace qel
