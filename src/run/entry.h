// Program entry: version record, run-file dialogue, banner and the choice of run.
#pragma once

namespace qel {

struct Model;

/// The whole program; returns the process exit status (0 after a normal end).
int qel_main(int argc, char** argv);
/// The same on a given model (tests point its console at string streams).
int qel_main(Model& m, int argc, const char* const* argv);

}  // namespace qel
