// Wind grid of the spatially variable met files: node coordinates in the flow grid's
// projection, the search that finds each flow cell's wind cell and bilinear weights, and
// the transfer of snapshot fields from the wind grid to the flow cells.
#pragma once

#include "core/diag.h"
#include "core/types.h"
#include "fileio/coeffile.h"
#include "records/met.h"

namespace qel {

struct Model;

/// Builds m.met.wind_grid_x/y (nrow x ncol) from the Oceanweather header, the grid cards or
/// the XY coordinate file, converts them to the grid's projection and writes the
/// wind-grid text file when asked. Stops the run on the errors of the set-up.
void met_wind_grid_setup(Model& m);

/// Stops the run when the first header of the Oceanweather pressure file does not give the
/// wind file's grid (rows, columns, spacings, corner), naming both files.
void met_pressure_grid_check(Model& m);

/// For every point k = 1..n (xc, yc 0-based arrays of n values) the wind cell of the
/// nrow x ncol node grid (X, Y) that holds it and the bilinear weights of its four nodes;
/// a point outside every cell is warned about and takes its nearest node with weight 1;
/// (0, 0) when the grid has no cell. `coef` (1..n) must be zero on entry.
void interp_wind_cell_search(DiagRecord& d, int nrow, int ncol, const Array2<real>& X, const Array2<real>& Y,
                             int n, const real* xc, const real* yc, Array1<WindCellCoef>& coef);

/// f(k), k = 1..n, from the wind-grid field F: the weighted mean over the nodes whose
/// value is defined (|F - undef| > 0.001) and inside (vmin, vmax), else vdefault.
void interp_apply_wind_scalar(int n, const Array1<WindCellCoef>& coef, real undef, real vmin, real vmax,
                              real vdefault, const Array2<real>& F, CellField<real>& f);

/// The same for the pair (U, V): a node counts when both components pass.
void interp_apply_wind_vector(int n, const Array1<WindCellCoef>& coef, real undef, real vmin, real vmax,
                              real vdefault, const Array2<real>& U, CellField<real>& u, const Array2<real>& V,
                              CellField<real>& v);

/// Header of the coefficient file for this run's grids: kind 4, the four counts and a
/// CRC-32 of the wind-grid nodes, the grid's projection and the flow cell centres.
CoefFileHeader met_wind_coef_header(const Model& m);

/// Fills m.met.wind_cell_coef over the flow cells: reused from the coefficient file when it
/// matches this run's grids, else searched and saved.
void met_wind_coefficients(Model& m);

}  // namespace qel
