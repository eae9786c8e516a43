// Hydraulic structures: tide gates, weirs, culverts and rubble mounds, as read from the
// cards and, after the set-up, on active cells. Counter arrays hold, at index i, the total
// number of list entries of structures 1..i (index 0 holds 0), so that the entries of
// structure i are the list positions counter[i-1]+1 .. counter[i].
#pragma once

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

/// A model-data dataset named on a card: file and path inside it, as written.
struct StructDataset {
  std::string file;
  std::string path;
};

/// Cells first_cell(ptr, i)..last_cell(ptr, i) of structure i in a list whose cumulative
/// counter `ptr` runs 0..n (the *_cellptr fields below).
inline int first_cell(const std::vector<int>& ptr, int i) { return ptr[static_cast<std::size_t>(i - 1)] + 1; }
inline int last_cell(const std::vector<int>& ptr, int i) { return ptr[static_cast<std::size_t>(i)]; }

/// How a tide gate or weir acts on the flow: a discharge formula through its cells, which
/// are held out of the flow, or a loss term on cells that stay in the flow. The number is
/// read as given: a structure of another number acts in neither way.
enum class StructMethod : int { discharge = 1, loss = 2 };
/// When a tide gate is open: on a regular schedule, at designated times, on the ebb, or
/// always; unset until the schedule is read (a number outside 1 to 4 stops the set-up).
enum class GateOperation : int { unset = 0, regular = 1, designated = 2, ebb = 3, always_open = 4 };
/// Culvert barrels: a circle of the radius, or a box of the width and height (any number
/// but 1 on the card).
enum class CulvertShape : int { circular = 1, box = 2 };
/// A culvert's flap gate: fitted, it lets no flow from the sea end to the bay end. The
/// number of the CULVERT card is kept as given: another number fits no gate.
enum class FlapGate : int { none = 0, fitted = 1 };

/// What carries a structure discharge from cell to cell: a method-1 tide-gate cell (its
/// tg_q), a method-1 weir cell (wr_q) or a culvert (cv_q).
enum class StructCarrier : int { gate = 1, weir = 2, culvert = 3 };

/// A cell's share of one structure discharge: the cell gives `coef` times the discharge of
/// entry `index` of the carrier's list (m^3/s; coef is a face length in m for gates and
/// weirs, positive on the backward side and negative on the forward side, and +1 at the
/// bay end, -1 at the sea end of a culvert).
struct StructShare {
  StructCarrier carrier = StructCarrier::gate;
  int index = 0;
  real coef = 0;
};

struct StructRecord {
  int ntidegate = 0;
  int nweir = 0;
  int nculvert = 0;
  int nrubmound = 0;

  // Tide gates, per gate 1..ntidegate.
  std::vector<int> tg_cellptr;    ///< 0..n cumulative cell counter
  Array1<int> tg_orient;          ///< forward direction as read, 1 N, 2 E, 3 S, 4 W
  Array1<int> tg_dirfwd, tg_dirback;
  Array2<real> tg_flowcoef;       ///< (gate, 1 forward / 2 backward)
  Array1<real> tg_openhgt;        ///< height of the opening, m
  Array1<real> tg_botelev;        ///< elevation of the gate bottom, m
  Array1<StructMethod> tg_meth;
  Array1<GateOperation> tg_optype;
  std::vector<int> tg_ctlptr;     ///< 0..n cumulative counter into tg_ctlval
  Array1<real> tg_ctlval;         ///< schedule values, hours
  Array1<real> tg_flow;           ///< total flow of the last step, m^3/s
  // Per gate cell.
  Array1<int> tg_cells;
  Array1<real> tg_distcoef;
  Array1<int> tg_open;
  Array1<real> tg_q, tg_dqdn, tg_dqup;  ///< discharge per unit width (forward positive), m^2/s, and its level derivatives

  // Weirs, per weir 1..nweir.
  std::vector<int> wr_cellptr;
  Array1<int> wr_orient, wr_dirfwd, wr_dirback;
  Array1<int> wr_type;            ///< TYPE as read
  Array2<real> wr_flowcoef;       ///< (weir, 1 forward / 2 backward)
  Array1<real> wr_crest;          ///< crest elevation, m
  Array1<StructMethod> wr_meth;
  Array1<real> wr_flow;
  // Per weir cell.
  Array1<int> wr_cells;
  Array1<real> wr_distcoef;
  Array1<real> wr_q, wr_dqdn, wr_dqup;

  // Culverts, per culvert 1..nculvert; the bay end is the first cell, the sea end the second.
  Array2<int> cv_cells;           ///< (culvert, 1 bay / 2 sea)
  Array1<CulvertShape> cv_type;
  Array1<FlapGate> cv_flap;
  Array1<real> cv_radius, cv_width, cv_height, cv_length;  ///< m
  Array1<real> cv_invert_bay, cv_invert_sea;               ///< m
  Array1<real> cv_entry_bay, cv_entry_sea, cv_exit_bay, cv_exit_sea;
  Array1<real> cv_darcy, cv_manning;
  Array1<real> cv_angle_bay, cv_angle_sea;                 ///< outflow angles, radians
  Array1<real> cv_q, cv_dqbay, cv_dqsea, cv_vel;           ///< m^3/s (bay to sea positive), derivatives, m/s

  // Rubble mounds, per mound 1..nrubmound.
  std::vector<int> rm_cellptr;
  Array1<int> rm_cells;
  Array1<real> rm_diam, rm_poros, rm_meth, rm_forch_a, rm_forch_b, rm_basedepth;
  // Dataset form (a RUBBLE_MOUND_BEGIN block): the mounds are built at the set-up.
  bool rm_from_datasets = false;
  real rm_diam_const = 0.0f, rm_poros_const = 0.0f, rm_base_const = 0.0f, rm_meth_const = 0.0f;
  StructDataset rm_dset, rm_diam_dset, rm_poros_dset, rm_base_dset, rm_meth_dset;

  // Per-step flow records "fort.107", "fort.207", "fort.108", "fort.208" (method-1 and
  // method-2 gates, method-1 and method-2 weirs), opened at their first line and kept open;
  // a continued run appends to them instead of starting them anew.
  std::array<std::ofstream, 4> flow_files;
  bool flow_files_append = false;
  std::vector<std::string> culvert_lines;  ///< reused each step
  // The structure discharges each active cell gives and takes, for its volume balance: the
  // shares of cell i are share_list[share_first[i] .. share_first[i+1]-1] (empty without
  // gates, weirs or culverts).
  std::vector<int> share_first;
  std::vector<StructShare> share_list;
  std::vector<int> share_takers;  ///< scratch: cells across the discharges a cut shrank
};

}  // namespace qel
