// Program entry: version record, run-file dialogue, banner, the choice of run, and the
// start, end and run-path summaries that the flow driver prints around its time loop.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace qel {

struct Model;

/// The whole program; returns the process exit status (0 after a normal end).
int qel_main(int argc, char** argv);
/// The same on a given model (tests point its console at string streams). Every stop on
/// an error returns a non-zero status.
int qel_main(Model& m, int argc, const char* const* argv);

/// The usage lines that `qel --help` prints (the README's "Running" section shows them).
std::vector<std::string> program_usage();

/// Run-file dialogue: takes the run files from `args` (the command-line arguments after
/// the program name, at most six used) or from the console, scans the card file for the
/// steering cards, decides m.run.run_mode and names the run files and diag_file.
/// Throws RunStop (non-zero status) when it stops the program.
void get_run_files(Model& m, const std::vector<std::string>& args);

/// Rewrites the diagnostics file and writes the banner to the console and to the file.
void print_banner(Model& m);

/// Starts the run clocks (time_start = `time_s`, the simulation time in s) and writes the
/// start block.
void run_start_summary(Model& m, dreal time_s);
/// Writes the end block; `duration_s` (simulation seconds) gives the computational speed,
/// printed for flow runs when the clock time is above zero.
void run_end_summary(Model& m, dreal duration_s);

/// Run-path and coupling summary (the first of the flow model's summaries).
void steer_print(Model& m);

}  // namespace qel
