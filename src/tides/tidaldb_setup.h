// Set-up of the tidal-database boundary strings from their databases.
#pragma once

namespace qel {

struct DiagRecord;
struct GridRecord;
struct ProjConvRecord;
struct BndTdbWseStr;
struct BndTdbWseVelStr;

/// Fills a tidal-database string (kind 9) from its database: constituents, nodal factors
/// and equilibrium arguments of the start year, amplitudes and phases per cell, all angles
/// in radians and speeds in rad/h; cells without data take the nearest cell's, and the
/// string is smoothed when its block asks. cell_x/cell_y (grid projection) must be set;
/// `year` is the start year of the run.
void setup_tidal_db_bc(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, int year, BndTdbWseStr& s);
/// The same for a kind-10 string, with the velocity constituents and the grid angle.
void setup_tidal_db_bc(DiagRecord& d, const GridRecord& g, ProjConvRecord& pc, int year, BndTdbWseVelStr& s);

}  // namespace qel
