// Time steps of ADCIRC global solution files: fort.63 water levels and fort.64 depth-
// averaged velocities of a parent simulation, read forward one step per call from a file
// the nesting reader has opened and moved past its two header lines.
#pragma once

#include <span>

#include "core/diag.h"
#include "core/types.h"
#include "fileio/listread.h"

namespace qel {

/// Reads one fort.63 step: the time line (its first value, seconds as written) and nnodes
/// pairs of node number and water level as one list, line breaks free. Node numbers are
/// read and dropped: the k-th pair goes to node k, eta[k - 1] (eta holds at least nnodes). Returns the status of the last read
/// (0); a step that cannot be read stops the run.
int read_fort63_step(DiagRecord& d, ListReader& in, int nnodes, real& time, std::span<real> eta);

/// Reads one fort.64 step: the time line, then one line per node (node number, u, v;
/// further columns ignored) into node k = u[k - 1], v[k - 1] in file order. Warns for each node whose u or
/// v exceeds 5 m/s in magnitude. Returns 0; an unreadable step stops the run.
int read_fort64_step(DiagRecord& d, ListReader& in, int nnodes, real& time, std::span<real> u,
                     std::span<real> v);

}  // namespace qel
