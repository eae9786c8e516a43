// Boundary terms of the flow solver: boundary values at each time, flux distribution along
// the strings, boundary rows of the momentum and pressure-correction equations, the
// set-up along strings, cross-shore strings and ghost values. Every operation works on
// the records of the one model; none allocates.
#pragma once

#include "records/boundary.h"
#include "core/types.h"
#include "records/grid.h"

namespace qel {

struct Model;
// Flow fields and settings are owned by the hydrodynamics; the boundary terms take them by
// reference only, so the names are enough here.
struct FlowState;
struct HydroSettings;

/// Boundary values of every string at time_hrs, ramp included (discharges m^3/s, levels m,
/// velocities m/s along the grid axes). The first call of every hydrodynamic step.
void bnd_update(Model& m);
/// Parent simulations and nested strings: fills wse_bc (u_bc, v_bc) of kinds 7 and 8 with
/// the parent's values before bnd_update adds the offset and the ramp.
void bnd_update_nested(Model& m);

/// Level (m) a tidal or harmonic string forces at its cell j (1-based) before the ramp:
/// offset, constituent sum and the cell's gradient increment. t_hrs: h since the run's
/// clock start (harmonics); t_year: h since 1 January of the start year (constituents).
real bnd_tide_forced(const BndTideStr& s, int j, real t_hrs, real t_year);
/// Level (m) a tidal-database string forces at its cell j before the ramp, t_year as above.
real bnd_tdb_forced(const BndTdbWseStr& s, int j, real t_year);

/// Spreads each flux string's discharge over its cells by conveyance: ghost velocities and
/// the face fluxes of the boundary faces; warns when the distributed sum misses the target.
void bnd_flux_distribute(Model& m);
/// True when no cell of the flux string can carry its discharge by the conveyance rule (no
/// wet cell with a wet ghost) while the discharge enters: the discharge then goes into the
/// string's dry cells whose bed lies within the drying depth of the lowest (a dry river
/// bed's channel), and fills them through their volume balance until they wet.
bool bnd_flux_dry_string(const GridRecord& g, const FlowState& f, const BndFluxStr& s);
/// Bed (m) at or below which a dry flux string's cells take its discharge.
real bnd_flux_dry_bed(const GridRecord& g, const HydroSettings& hs, const BndFluxStr& s);

/// Face fluxes of the boundary faces of flux strings and of the cross-shore faces that
/// water does not leave from the ghost velocities, then the structure discharges.
void bnd_flux_faces(Model& m);
/// True when water leaves through the boundary face of cell j (1-based) of a cross-shore
/// string in this step: that face is a level face whose flux the pressure correction
/// carries (momentum interpolation towards the ghost's level, then the correction).
inline bool bnd_xshore_leaving(const BndXshoreStr& s, int j) { return s.flow_dir.size() >= j && s.flow_dir[j] > 0; }
/// flux(i, k) = iwet(i) ds hk (normal velocity of the ghost), and its mirror at the ghost.
void bnd_string_face_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells,
                          const Array1<int>& faces);
/// Ghost pressure and depth from the string cell: p(g) = p(i), h(g) >= hmin over zb(g).
void bnd_ghost_depth(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                     const Array1<int>& faces);
/// Ghost velocities carrying the cell's unit discharge (zero behind a dry cell).
void bnd_ghost_unit_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells,
                         const Array1<int>& faces);
/// phi(ghost) = phi(cell) behind every cell of every string (walls untouched).
void bnd_ghost_copy(const GridRecord& g, const BndRecord& b, CellField<real>& phi);

/// True when cells 1..n are all wet (flag 1).
bool cells_all_wet(const CellField<int>& iwet, int n);

/// True when every active cell is wet and every dry cell is a ghost behind a wall (the
/// wall faces listed in cell and face order): then the faces with a dry side are exactly
/// the wall faces whose ghost is dry, and a pass over them does what a pass over every
/// face would.
bool bnd_dry_only_behind_walls(const GridRecord& g, const CellField<int>& iwet, const BndWallFaces& wall);

/// Boundary rows of the U and V equations (acoef, su, sv, sp, spu, spv; ghost u, v), the dry
/// cells (u = v = 0, a row giving exactly 0), wall friction at wet-dry faces and the
/// cross-shore currents.
void bnd_momentum(Model& m);
void bnd_mom_flux(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces);
void bnd_mom_wse(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces);
void bnd_mom_wse_single(Model& m, int n, const Array1<int>& cells, const Array1<int>& faces);
void bnd_mom_wsevel(const GridRecord& g, FlowState& f, int n, const Array1<int>& cells, const Array1<int>& faces,
                    const Array1<real>& ub, const Array1<real>& vb);
/// Along-shore velocity of every cross-shore string from the local momentum balance.
void bnd_crossshore(Model& m);
/// Decides, once at the start of a step, whether water enters, stands or leaves through
/// each boundary face of every cross-shore string (flow_dir).
void bnd_xshore_flow_dir(Model& m);

/// Boundary rows of the pressure-correction equation: flux strings, water levels (with the
/// set-up along the string where asked), cross-shore levels. Dry cells keep their rows.
void bnd_pressure(Model& m);
/// Level-following rows of the dry cells 1..ncells: the corrected pressure is the mean of
/// the wet neighbours' (wet ghosts included), or a ds/dn-weighted mean over the active
/// neighbours when none is wet; sp = 0. The step does not use them: there a dry cell's
/// level holds water and its row stays its volume balance.
void bnd_dry_rows(const GridRecord& g, FlowState& f);
/// Imposes levels (m) at the ghosts of a string through pp(ghost) = grav level - p(ghost).
void bnd_fix_wse(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                 const Array1<int>& faces, const Array1<real>& levels);
/// Levels of every cross-shore string, marched from its first cell's current level.
void bnd_xshore_wse(Model& m);

/// The two drivers the step does not call: levels as known ghost pressures in the system,
/// or written into the ghost cells only.
void bnd_pressure_direct(Model& m);
void bnd_pressure_ghost(Model& m);
void bnd_fix_wse_direct(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                        const Array1<int>& faces, const Array1<real>& levels);
void bnd_ghost_wse(const GridRecord& g, const HydroSettings& s, FlowState& f, int n, const Array1<int>& cells,
                   const Array1<int>& faces, const Array1<real>& levels);

/// Forcing of the water column at active cell c along x (y), m^2/s^2: waves (when present),
/// bottom-boundary-layer streaming, wave mass-flux friction.
real bnd_force_x(const Model& m, int c);
real bnd_force_y(const Model& m, int c);
/// level_out = level_in + the set-up integrated from the middle cell (n/2) outward.
void bnd_wse_setup(const Model& m, int n, const Array1<int>& cells, const Array1<int>& faces,
                   const Array1<real>& level_in, Array1<real>& level_out);
/// One set-up step from cell c2 to c1 along x (y) only, m.
real bnd_setup_step_x(const Model& m, int c1, int c2);
real bnd_setup_step_y(const Model& m, int c1, int c2);

}  // namespace qel
