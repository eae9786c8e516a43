// The datasets of a hot-start file, written and read by name: what a module stores so that
// a run continued from the file takes the very steps the run that wrote it would have
// taken. Every module that keeps such state writes it through a HotStartWriter and reads
// it back through a HotStartReader.
//
// Each dataset holds the exact value of every cell, ghost cells included, in the folder
// "Cells/" inside the dataset folder. The state a viewer shows (levels, currents, the bed
// and its sediment, salinity) stands also in the dataset folder itself, at the grid's own
// dataset locations (the cells of the full grid, or the nodes of a mesh), where other
// programs read it; a continued run reads it there only from a file without cell values.
#pragma once

#include <string>

#include "core/types.h"

namespace qel {

struct Model;

/// Where the exact cell values of the dataset at `path` stand: in the folder "Cells/"
/// inside the dataset's folder ("Datasets/Flux1" gives "Datasets/Cells/Flux1").
std::string hotstart_cell_path(const std::string& path);

class HotStartWriter {
 public:
  /// Writes into `file` (created by the first dataset) at `time` (hours).
  HotStartWriter(Model& m, std::string file, real time);

  /// A dataset of the state a viewer shows too (also written at the grid's locations).
  void state(const std::string& name, const CellField<real>& v, const char* units);
  void state(const std::string& name, const CellField<real>& u, const CellField<real>& v, const char* units);
  /// A dataset only a continued run reads.
  void scalar(const std::string& name, const CellField<real>& v, const char* units);
  void vector(const std::string& name, const CellField<real>& u, const CellField<real>& v, const char* units);
  /// One number (a time, a count), in full double precision, or a list of values (a
  /// boundary string's): properties of the folder of cell values, which the first dataset
  /// creates.
  void number(const std::string& name, double value);
  void values(const std::string& name, const Array1<real>& v);
  void values(const std::string& name, const Array1<dreal>& v);
  void values(const std::string& name, const Array1<int>& v);
  /// Scratch of ncells_total values for a dataset formed on the way.
  CellField<real>& work();

 private:
  template <class Write>
  void property(const std::string& name, Write write);
  void done(const std::string& name);

  Model& m_;
  std::string file_, folder_, cells_;  // cells_: the folder of the cell values
  real time_;
  int written_ = 0;
};

class HotStartReader {
 public:
  /// Reads the datasets of `file` (the working copy of `shown`) under `folder`.
  HotStartReader(Model& m, std::string file, std::string shown, std::string folder);

  /// The last step of a dataset into the cells; false, with the field unchanged, when
  /// the file does not hold it.
  bool scalar(const std::string& name, CellField<real>& v);
  bool vector(const std::string& name, CellField<real>& u, CellField<real>& v);
  /// A number stored by HotStartWriter::number (in a file of an earlier version, a
  /// dataset holding it in every cell).
  bool number(const std::string& name, double& value);
  /// A list of values stored by HotStartWriter::values: as many as `v` holds, or, into an
  /// empty `v`, as many as stored.
  bool values(const std::string& name, Array1<real>& v);
  bool values(const std::string& name, Array1<dreal>& v);
  bool values(const std::string& name, Array1<int>& v);
  /// Scratch of ncells_total values.
  CellField<real>& work();
  /// The file as the user named it, and the dataset folder (ending in "/").
  const std::string& shown() const { return shown_; }
  const std::string& folder() const { return folder_; }
  /// Stops the run when a value of cells 1..n of the dataset `name` lies outside lo..hi
  /// (or is not finite), naming the file, the dataset, the cell, the value and `allowed`.
  void check(const std::string& name, const CellField<real>& v, int n, real lo, real hi, const std::string& allowed);

 private:
  template <class Read>
  bool property(const std::string& name, Read read);
  template <class T, class Read>
  bool list(const std::string& name, Array1<T>& v, Read read);

  Model& m_;
  std::string file_, shown_, folder_;
};

/// Reads what the first step of a continued run reads before forming it again (the wet
/// flags, the eddy viscosity, the bed at the faces, and the gradients where they correct
/// each other) into the start-up's carry; hotstart_resume installs it.
void hotstart_read_resume(Model& m, HotStartReader& r);
/// Reads the waves of a steered run (wave times, count of wave runs, fields) into the
/// start-up's carry; for a wave model run in line it sets the count of wave runs so that
/// the wave start-up's own run is the last one the file's run had.
void hotstart_read_waves(Model& m, HotStartReader& r);

}  // namespace qel
