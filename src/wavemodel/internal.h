// Shared helpers of the wave model's driver, input and output: console records, stops
// on bad input, the files of the run and the steps of one spectrum.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/diag.h"
#include "core/ftext_file.h"
#include "records/wavemodel.h"
#include "wavemodel/choices.h"
#include "wavemodel/context.h"

namespace qel::wm {

/// An item of a free-format record: texts follow each other directly, numbers are set
/// off by one blank.
using FreeItem = std::variant<std::string, const char*, int, long long, float, double>;

/// One free-format record: a leading blank, then the items.
std::string free_record(std::initializer_list<FreeItem> items);
/// A real in its shortest exact form ("0.04", "10.0", "1.5e-05").
std::string free_real(double v, bool single = true);

/// Writes a line to the console (trailing blanks removed).
void say(const WaveContext& m, const std::string& line);
/// The same, and in run mode 3 also to the diagnostics file the caller holds open.
void say_echo(const WaveContext& m, const std::string& line);
/// A line to the diagnostics file only, in run mode 3.
void echo_only(const WaveContext& m, const std::string& line);
/// Reads one line from the console (end of input counts as the key).
void wait_key(const WaveContext& m);

/// Stops the run: writes `lines` to the console and throws RunStop.
[[noreturn]] void stop(const WaveContext& m, const std::vector<std::string>& lines);
/// A value of a text file that cannot be used: names file, line and text, stops.
[[noreturn]] void read_error(const WaveContext& m, const std::string& file, int line, const std::string& text,
                             const std::string& what);
/// A file that ended where values were still needed: names file and line, stops.
[[noreturn]] void end_error(const WaveContext& m, const std::string& file, int line, const std::string& what);

/// Path of a file in the working folder.
std::string work_path(const WaveModelRecord& w, const std::string& name);
/// True for an existing regular file; false for an empty name.
bool file_exists(const std::string& name);

/// Output unit `unit` (opened by open_out); nullptr when not connected.
std::ofstream* out_unit(WaveModelRecord& w, int unit);
/// Opens `name` on `unit` ("unknown": created or emptied; append: kept and appended to).
std::ofstream& open_out(const WaveContext& m, int unit, const std::string& name, bool append = false);
/// Closes unit `unit`, output or input (nothing when it is not open).
void close_unit(WaveModelRecord& w, int unit);
/// Writes lines to an output unit (trailing blanks removed).
void put(std::ofstream& f, const std::string& line);
void put(std::ofstream& f, const std::vector<std::string>& lines);

/// Reads one item of a free-format record or stops with file, line and text.
template <class T>
void need(const WaveContext& m, ftext::FreeRecord& r, ftext::TextInFile& f, T& v, const std::string& what) {
  const int st = r.read(v);
  if (st > 0) read_error(m, f.name(), r.line(), r.bad_text(), what);
  if (st == ftext::kReadMissing) end_error(m, f.name(), f.line(), what);
}

// ---- steps of the start-up and of one spectrum
/// Reads the simulation file: the grid origin (m) and azimuth (degrees) of its first line
/// and the file names of its keyword lines, each placed in the simulation file's folder;
/// a name beginning "none" keeps the default names.
void read_sim(const WaveContext& m, const std::string& sim_name);
/// Reads the option file (unit 11) in its keyword form ("!iprp" lines) or its positional
/// form (the 25 options on line 1), then the overrides of std.dat in the working folder.
void read_options(const WaveContext& m);
/// Brings the options into range (akap at most 4; bf, ark and arkr at most 1; ibk at least
/// the floor std.dat sets), with a console notice for each.
void check_options(const WaveContext& m);
/// Positional option file: the observation and nesting-output cells after the options
/// line (user cells i j, 1-based, one pair a line, at most 4000 of each).
void read_output_cells(const WaveContext& m);
/// The option table to the console and, in run mode 3, to the diagnostics file.
void print_option_table(const WaveContext& m);
/// Reads the depth file: grid counts and cell widths (m) of line 1, the depths (m) row by
/// row from j = nj down to 1, then the first water level (m) and the widths of a varied grid.
void read_depths(const WaveContext& m);
/// Stops on a grid above 2500 cells along a side, or below 3.
void check_grid_size(const WaveContext& m, const std::string& file, int ni, int nj);
/// The water level (m) of the next spectrum: the steering layer's in run mode 3, else from
/// the second spectrum on the next record of the water-level file; the depths are rebuilt
/// with it and the structures' edits made again.
void water_level_per_spectrum(const WaveContext& m);
/// Reads the structures file: depth edits, structure lists, run-up cells and the summary.
void read_structures(const WaveContext& m);
/// Makes the structure depth edits again on a rebuilt `wm_dep`, with the water level in force.
void reapply_structures(const WaveContext& m);
/// Local cells of the structure lists, the depths over mound crests and `wm_col_struct`.
void structure_cells(const WaveContext& m);
/// Sizes every grid field square, to the larger grid count plus 1 (node fields plus 2), so
/// that any turn of the frame fits; indices from 1.
void allocate_fields(const WaveContext& m);
/// Start-up: opens the spectrum file (unit 8), reads its counts (at most 50 frequencies and
/// 50 direction bins) and frequencies (Hz), and sizes the march's work storage.
void read_spectrum_header_start(const WaveContext& m);
/// Start of a view pass: the working frequencies and bins back to the spectrum file's, the
/// boundary factors back to 1 and offsets to 0, the pass's console header.
void clear_pass(const WaveContext& m);
void clear_pass_results(const WaveContext& m);
/// Splits a stamp into `wm_spec_lead` and `wm_spec_index` (an index below 100000000).
void split_stamp(WaveModelRecord& w, double stamp);
/// Reads the header and energies of the next spectrum; false at the end of the file.
bool read_spectrum(const WaveContext& m);
/// Direction bins, fast mode, nesting and the height cap; false at the end of the spectra.
bool prepare_directions(const WaveContext& m);
/// The local frame; false when the sea is calm and the pass goes straight to output.
bool choose_frame(const WaveContext& m);
/// The grid's depths plus the tide (m) and its cell widths turned into the local frame of
/// `imod` (quarter turns), with the local counts.
void transform_frame(const WaveContext& m);
/// The depths of the local frame (the frame in force), land marked, the incident column
/// made water and thin water cleaned up; a wind-only sea takes the wind as its peak direction.
void local_depths(const WaveContext& m);
/// Per pass: every cell's bottom friction coefficient from the friction file or the option
/// bf, at least 0.001 (a Manning n becomes n^2 / h^(1/3)), and the largest of them.
void friction_field(const WaveContext& m);
/// Reads the cycle number of a continuation file or stops naming it.
int read_cycle_file(const WaveContext& m, const std::string& name, const std::string& what);
/// Writes a continuation file with `next` and the cycle notice with its modify line.
void write_cycle_file(const WaveContext& m, const std::string& name, int next, const std::string& modify);
/// Parses up to eight values of a text-form spectrum header (its first 150 characters)
/// into v; returns how many were read (`bad`: a value that is no number ended the parse).
int parse_text_header(const std::string& line, double v[8], bool* bad = nullptr);
/// The parent's grid orientation brought next to the child's (degrees).
real nest_azimuth_near(real azimuth, real nest_azimuth);
/// Start-up with nested input: "nest.dat" in place of the spectrum file, the nesting cycle.
void open_nested_input(const WaveContext& m);
/// Checks the point count of a nested file's header and turns its orientation.
void check_nested_header(const WaveContext& m, const std::string& file, int line);
/// The header of a nested spectrum (text form, after the cycles done); false at the end.
bool read_nested_header(const WaveContext& m);
/// Moves the energies e[first..last] by d bins (whole bins piling up at the window's
/// edge, the fraction shifted past it dropped).
void shift_bins(std::vector<real>& e, int first, int last, real d);
/// Energy factor and direction offset of a boundary cell at (px, py) from the points.
void boundary_cell_weights(const std::vector<NestPoint>& pts, real px, real py, real& factor, real& offset);
/// The spectra of the further points of a time step, the boundary factors and offsets
/// and the rotation onto the child's axes; false at the end of the spectra.
bool nested_boundary(const WaveContext& m);
/// The cycle number of an externally steered simulation name ("<folder>/<n>swsteer.sim",
/// "\\" or "/" or the start of the name before it); false for other names.
bool cycle_digits(const std::string& name, std::string& digits);
/// `isteer` and `iidate` from the simulation file's name.
void steering_name(WaveModelRecord& w);
/// Start-up: the second wave file of full-plane runs and its cycle in "wave1.dat".
void open_second_wave_file(const WaveContext& m);
/// Stops when the second wave file's counts differ from the spectrum file's.
void check_second_wave_file(const WaveContext& m);
/// Start-up: the headers of nest.out, wav.spc and nst.dat.
void open_nesting_outputs(const WaveContext& m);
/// View pass 2 from the second wave file: its header and energies; false at its end.
bool read_second_wave_spectrum(const WaveContext& m);
/// The energy block of a spectrum from `f`, the bin width, frequency widths and incident
/// height; false (with the message) when the file ends inside it.
bool read_energy_block(const WaveContext& m, ftext::TextInFile& f);
/// True for a simulation name of the first cycle of an externally steered run.
bool first_cycle_name(const std::string& sim_name);
/// Start-up: the wind file (working folder's wind.dat first) and the wind steering cycle.
void open_wind_file(const WaveContext& m);
/// Start-up: the headers of the mud and friction files against the grid.
void check_field_files(const WaveContext& m);
/// Per pass: the mud field, and the current of the steering layer or of the current file
/// with the lateral-row rule and current rule 1.
void mud_and_current(const WaveContext& m);
/// Per pass: the wind field, its largest and mean wind, and the wind-only boundary.
void wind_field(const WaveContext& m);
/// Current rule 2, once the incident spectrum of the pass is final.
void current_rule2(const WaveContext& m);
/// The incident spectrum of the pass made final: the peak, the wind sea or the cut tails,
/// the bins regrouped, the bin energies and the deep-water wave length (m).
void final_spectrum(const WaveContext& m);
/// Per pass, in the local frame: the structure cells, the columns' lateral-uniformity
/// flags and least depths, and the node depths (m; nodes 1..ni+1 by 1..nj+1).
void grid_preparation(const WaveContext& m);
/// Cell types of the local grid (0 land, 1 water, 2 lateral rows, 4 to 9 water beside land,
/// -1 block cells of block.dat), the leading open-water columns and the reflection lists.
void cell_types(const WaveContext& m);
/// The forward and backward reflection lists of the pass (called by cell_types).
void reflection_lists(const WaveContext& m);
/// Currents at the cell corners (m/s, local frame; nodes 1..ni+1 by 1..nj+1), the mean of
/// the cells that meet there; only in run mode 3 or with a current file.
void node_currents(const WaveContext& m);
/// Start of the march: the peak frequency's index, the reflection switches and the
/// boundary column's spectra, heights (m) and mean directions.
void propagation_setup(const WaveContext& m);
/// The output of a view pass: the nesting records, the assembled results and the level
/// field; after the last pass also the directions in the user's frame, the text field files
/// and the observation records.
void write_step(const WaveContext& m);
/// Keeps the spectra of the output cells that lie in results column r of the march.
void keep_output_spectra(const WaveContext& m, int r);
/// df(i) of the frequencies f(1..n): centred inside, copied at both ends; with two
/// frequencies both widths are their spacing (Hz).
void frequency_widths(const Array1<real>& f, Array1<real>& df, int n);
/// Width of a direction bin (rad) when nd bins span the half plane facing the boundary:
/// under one view they lie inside it, nd + 1 widths from edge to edge; under two views
/// they tile it.
inline real direction_bin_width(const WaveModelRecord& w, int nd) {
  const real bins = w.opt.iview <= WaveView::half ? static_cast<real>(nd + 1) : static_cast<real>(nd);
  return 180.0f / bins * w.deg2rad;
}
/// Row p (1..wm_nf) of output cell c re-gridded onto the spectrum file's axes (wm_nd
/// values); false when the frequency falls between no pair of working frequencies.
bool regrid_row(const WaveModelRecord& w, int c, int p, std::vector<real>& out);
/// Flow per width (m2/s) of the selected-heights line at local cell (a, b) of user cell
/// `cell`: the depth-weighted current, or the wave-driven estimate C g^0.55 H^1.45 T^0.1,
/// averaged over up to 15 columns ending at a; 0 when no cell there is 0.01 m deep.
real flow_per_width(const WaveModelRecord& w, const WaveCell& cell, int a, int b);
/// The stamp line of the field files and wave.pts: (I7,I6) or (I8,I5) for a date, (I8) for an index.
std::string field_stamp_line(const WaveModelRecord& w);
/// The stamp line of the .wav files: a date as the field files, (1X,I8) for an index, the
/// cycle number `iidate` (free format) in an externally steered run.
std::string wav_stamp_line(const WaveModelRecord& w);
/// Reads simgrid.dat; false when it is short or unreadable.
bool read_point_grid(const std::string& name, PointGrid& g);
/// The first pair (i, i+1) of increasing centres c(1..n) with c(i) <= u <= c(i+1); 0: none.
int bracket(const std::vector<real>& c, int n, real u);
/// wave.pts: the results of a spectrum in the grid's own frame at the points of simgrid.dat.
void write_point_grid(const WaveContext& m);
/// The nesting records of the pass (nest.out, nst.dat, wav.spc).
void write_nesting_records(const WaveContext& m);
/// The spec.out record groups and selhts.out lines of the observation cells.
void write_observations(const WaveContext& m);
/// One step of the wave model-data file (after the last view pass of a spectrum).
void write_xmdf(const WaveContext& m);
/// After a pass: the grid's own counts again (`imod` keeps the pass's frame for the
/// steering layer).
void swap_back(const WaveContext& m);

/// Local cell (a, b) of user cell (i, j) for the frame in force.
inline void user_to_local(const WaveModelRecord& w, int i, int j, int& a, int& b) {
  const int nil = w.wm_ni_loc, njl = w.wm_nj_loc;
  switch (w.imod) {
    case WaveFrameTurn::none:
    default: a = i; b = j; break;  // (no other value; the default keeps a and b set)
    case WaveFrameTurn::quarter: a = j; b = njl + 1 - i; break;
    case WaveFrameTurn::half: a = nil + 1 - i; b = njl + 1 - j; break;
    case WaveFrameTurn::three_quarters: a = nil + 1 - j; b = i; break;
  }
}

}  // namespace qel::wm
