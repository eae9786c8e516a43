// Nesting in a parent simulation: the parent's card file and grid, the window of parent
// solution levels kept in memory (model-data datasets or ADCIRC fort.63/fort.64), and the
// forcing of nested strings interpolated from it in space and time.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/diag.h"
#include "core/types.h"

namespace qel {

struct GridRecord;
struct HydroRecord;
struct BndParentSim;
struct BndNestWseStr;
struct BndNestWseVelStr;

/// Reads the parent's card file p.ctl_file: grid file (and telescoping flag), cell-type
/// path, origin (m), angle (deg, 360 minus GRID_ANGLE), projection and solution files and
/// dataset paths, filling what the file leaves blank with their defaults. start_day (day
/// count of julian_day_fraction) is set only by a start card. Stops on a missing file,
/// a start hour before its date, a projection that is local on one side only and missing
/// default solution files.
void read_parent_cards(DiagRecord& d, const GridRecord& g, BndParentSim& p, dreal& start_day);

/// Reads a telescoping parent grid text file into p (6 neighbour slots per cell).
void read_parent_tel_grid(DiagRecord& d, BndParentSim& p);
/// Reads a Cartesian parent grid from the model-data file p.grid_file (4 slots per cell).
void read_parent_grid(DiagRecord& d, BndParentSim& p);

/// One step (1-based) of a model-data solution dataset: its time (file units) and values
/// (one per parent cell; u and v for the velocity). `times` caches the dataset's "Times"
/// (read at the first call). Status 0, or negative on a failure, -999 past the last step.
int read_parent_wse_step(const std::string& file, const std::string& path, int step, std::vector<double>& times,
                         real& time, std::span<real> values);
int read_parent_vel_step(const std::string& file, const std::string& path, int step, std::vector<double>& times,
                         real& time, std::span<real> u, std::span<real> v);

/// Fills (first call) and advances the parent's window of water levels (velocities) so
/// that time_hrs lies before level max(order, 2); times in hours of the run.
void nest_read_wse(DiagRecord& d, const HydroRecord& h, BndParentSim& p);
void nest_read_vel(DiagRecord& d, const HydroRecord& h, BndParentSim& p);

/// Weighted mean over the parent points of each string cell of parent level `lev`:
/// out[0..n-1]; parent values of -90 or less left out; `missing` where the weights left
/// sum below 1e-4.
void nest_parent_to_string(const Array2<real>& par_lev, int lev, int n, const Array2<int>& coef_pts,
                           const Array2<real>& coef_wts, real missing, real* out);
/// Fills the cells flagged in `gap` (0-based, n entries) from their nearest unflagged
/// neighbours along the string; warns "Could not fill-in gap" where there are none.
void nest_fill_gaps(DiagRecord& d, int n, const std::vector<char>& gap, real* values);

/// Current water level (u, v) of a nested string at time_hrs into wse_bc (u_bc, v_bc).
void nest_wse_forcing(DiagRecord& d, const HydroRecord& h, const BndParentSim& p, BndNestWseStr& s);
void nest_vel_forcing(DiagRecord& d, const HydroRecord& h, const BndParentSim& p, BndNestWseVelStr& s);

}  // namespace qel
