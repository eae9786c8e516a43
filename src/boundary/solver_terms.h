// Boundary terms of the flow solver: boundary values at each time, flux distribution along
// the strings, boundary rows of the momentum and pressure-correction equations, and ghost
// values. Closed walls need only the momentum rows; string kinds add their terms here.
#pragma once

#include "boundary/record.h"
#include "grid/record.h"
#include "hydro/record.h"
#include "core/types.h"

namespace qel {

/// Boundary values of every string at time_hrs (hours since the start). Walls have none.
void bnd_update(BndRecord& b, real time_hrs);

/// Spreads each flux string's discharge (m^3/s) over its cells. Walls carry no discharge.
void bnd_flux_distribute(const GridRecord& g, BndRecord& b, const FlowState& f);

/// Sets flux(i, k) and the matching back face of the flux and cross-shore string faces
/// from their discharges (m^3/s, positive out of the cell). Wall faces are left alone:
/// the wet/dry state keeps their ghost cells dry, so momentum interpolation gives them 0.
void bnd_flux_faces(const GridRecord& g, const BndRecord& b, FlowState& f);

/// Boundary rows of the U and V equations on the active cells 1..ncells: a wet cell gets
/// spu = spv = sp; a dry cell gets u = v = 0, su = sv = 0, spu = spv = sp = -1 and no
/// neighbour coefficients, so that its equation gives exactly 0.
void bnd_momentum(const GridRecord& g, const BndRecord& b, FlowState& f);

/// Water-level boundary terms of the pressure-correction equation (acoef, su, sp).
/// Walls add nothing: their coefficient is already 0.
void bnd_pressure(const GridRecord& g, const BndRecord& b, FlowState& f);

/// phi(ghost) = phi(cell) behind the boundary face of every cell of every string (all
/// kinds); the ghost cells of closed walls are not touched. phi has ncells_total entries.
void bnd_ghost_copy(const GridRecord& g, const BndRecord& b, CellField<real>& phi);

}  // namespace qel
