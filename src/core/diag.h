// Console, diagnostics file and the three shared message writers.
//
// Every block goes whole to the console first, then whole to the diagnostics file,
// which is opened for appending only while a block is written (or kept open while the
// wave model runs alone). The error writer ends the run by throwing RunStop, which the
// program's entry turns into a non-zero exit status; tests catch it.
#pragma once

#include <array>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class CardStream;


/// Thrown to end the run after the final text has been written. `status` is the
/// process exit status (non-zero for every stop on an error).
struct RunStop {
  int status = 1;
};

/// Where the console reads and writes; tests point these at string streams.
struct Console {
  std::ostream* out = &std::cout;
  std::istream* in = &std::cin;
};

/// State of the diagnostics module and of the diagnostics file.
struct DiagRecord {
  Console con;
  std::string diag_file;                   ///< name of the diagnostics file; blank: console only
  bool debug_mode = false;                 ///< DEBUG_MODE / DIAGNOSTIC_MODE
  std::array<std::string, 8> msg_lines{};  ///< scratch lines callers may fill (1..8 as [0..7])
  std::ofstream file;                      ///< open only while a block is written, or in a wave-only run
  bool held_open = false;                  ///< the file is kept open across writers (wave-only run)
};

using Lines = std::initializer_list<std::string>;

/// Writes 1..8 lines to the console and the diagnostics file (trailing blanks removed).
void diag_print_message(DiagRecord& d, Lines lines);
/// The same, framed by empty lines, with "WARNING: " before the first line.
void diag_print_warning(DiagRecord& d, Lines lines);
/// "ERROR: " + 1..9 lines, closes the file, waits for a line on the console
/// ("  Press any key to continue."; end of input counts as the key) and throws RunStop.
[[noreturn]] void diag_print_error(DiagRecord& d, Lines lines);

/// Opens the diagnostics file for appending unless it is held open; returns true when
/// this call opened it (and so should close it with diag_file_release).
bool diag_file_acquire(DiagRecord& d);
void diag_file_release(DiagRecord& d, bool opened_here);
/// Writes a block of lines to the console, then to the diagnostics file.
void diag_write_block(DiagRecord& d, Lines lines);
void diag_write_block(DiagRecord& d, const std::vector<std::string>& lines);

/// The writers above for lines gathered at run time (the same limits apply).
void diag_print_message(DiagRecord& d, const std::vector<std::string>& lines);
void diag_print_warning(DiagRecord& d, const std::vector<std::string>& lines);
[[noreturn]] void diag_print_error(DiagRecord& d, const std::vector<std::string>& lines);
/// Stops the run with lines written to the console only (not to the diagnostics file),
/// as the interpolation builders and tidal-database readers report: the lines as given,
/// then a wait for one line (end of input counts as the key), then RunStop.
[[noreturn]] void diag_console_stop(DiagRecord& d, const std::vector<std::string>& lines);

// ---- the diagnostics module of the flow model

/// Defaults: debug mode off, the scratch lines blank. The diagnostics file name is kept.
void diag_default(DiagRecord& d);
/// Card reader (card name as read, trailing blanks ignored; the line is the current line
/// of the card stream `cs`): DEBUG_MODE, DIAGNOSTIC_MODE (ON/OFF), DIAGNOSTIC_FILE (a file
/// name that replaces diag_file whole; later blocks go to the new file) and
/// DIAGNOSTIC_LEVEL (an integer without effect). Returns true when it took the card.
bool diag_cards(DiagRecord& diag, CardStream& cs, std::string_view card);
/// Summary: "Debug Mode:                     ON" when debug mode is on, else nothing.
void diag_print(DiagRecord& d);

}  // namespace qel
