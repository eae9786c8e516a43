// Salinity transport: settings from the cards, the salinity boundary records (one per
// boundary string), the located scatter points of the initial condition and the cell
// fields of the transport equation.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

/// Salinity series of one boundary string, with the string's cells and boundary faces.
struct SalBndRecord {
  int str_ncells = 0;
  Array1<int> str_cells;     ///< 1..str_ncells active cells, in string order
  Array1<int> str_faces;     ///< 1..str_ncells local number of each cell's boundary face
  int npts = 0;              ///< points of the series
  int ipt = 1;               ///< series position; only moves forward
  real sal_bc = 0.0f;        ///< boundary salinity now, ppt
  Array1<real> bc_times;     ///< 1..npts hours, on the clock of time_hrs
  Array1<real> bc_sals;      ///< 1..npts ppt
  Array1<real> sal_start;    ///< 1..str_ncells salinity of each string cell at the start, ppt
  std::string curve_file;    ///< SALINITY_CURVE of a card block (kept, not used)
  std::string curve_path;
};

/// One measured point of a scatter-set initial condition.
struct SalScatterPoint {
  real x = 0.0f;    ///< grid (local) coordinates, m
  real y = 0.0f;
  real sal = 0.0f;  ///< ppt
  int cell = 0;     ///< active cell holding the point
};

/// Where the initial salinity comes from: one value, a dataset, or scattered points (each
/// chosen by a card of its own).
enum class SalIc : int { constant = 1, dataset = 2, scatter = 3 };

struct SalRecord {
  bool calc_salinity = false;       ///< CALC_SALINITY
  real sal_ic_value = 35.0f;        ///< constant initial salinity, ppt
  SalIc sal_ic_kind = SalIc::constant;
  std::string sal_ic_file;          ///< model-data file of the initial dataset
  std::string sal_ic_path;          ///< dataset path inside sal_ic_file
  std::string sal_ic_scatter_file;  ///< scatter-set text file, as written on the card
  real sal_schmidt = 1.0f;          ///< eddy diffusivity = eddy viscosity / sal_schmidt
  int sal_max_iter = 30;            ///< iterations of one step; 3x bounds the initial fill
  real sal_tolerance = 1.0e-5f;     ///< residual below which the iterations stop
  int nsal_bnd = 0;
  Array1<SalBndRecord> sal_bnd;     ///< 1..nsal_bnd
  std::vector<std::string> sal_cellstr_names;  ///< SALINITY_CELLSTRING names (kept, not used)
  std::vector<SalScatterPoint> sal_scatter;    ///< located points of a scatter-set start

  // Cell fields 1..ncells_total (allocated by sal_init).
  CellField<real> sal;         ///< ppt, new time level
  CellField<real> sal1;        ///< one level back
  CellField<real> sal2;        ///< two levels back (three-level scheme)
  CellField<real> dsalx;       ///< gradients of sal, ppt/m
  CellField<real> dsaly;
  CellField<dreal> sal_source;  ///< explicit source of the equation (temporal, inflow, structures)
  CellField<real> sal_res;      ///< residual per cell of the last solve
  // The salinity of a cell is sal + sal_rem: the double remainder keeps what the 32-bit
  // field rounds away at every step, which would otherwise walk the salt content by a few
  // parts in 1e7 over a thousand steps. Ghost entries stay 0.
  CellField<dreal> sal_rem;     ///< ppt, new time level
  CellField<dreal> sal_rem1;    ///< one level back
  CellField<dreal> sal_rem2;    ///< two levels back
  CellField<real> sal_delta;    ///< correction solved for in one iteration, ppt (ghosts 0)
};

}  // namespace qel
