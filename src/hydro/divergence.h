// The message of a run that diverged.
#pragma once

#include <string>
#include <vector>

namespace qel {

struct Model;

/// The lines of the "Model is divergent" error: the cell (active number, and column and
/// row on a Cartesian grid) where the state at the start of the failed step holds a level
/// or velocity that is not finite, else the cell of the largest finite speed of the failed
/// step or of its start (none in still water); the field and its value; the inputs that act on the cell (a boundary string of
/// the cell or a neighbour with its forcing file, a wind, pressure or wave field that is
/// not a number there); and the advice line. At most nine lines.
std::vector<std::string> divergence_report(const Model& m);

}  // namespace qel
