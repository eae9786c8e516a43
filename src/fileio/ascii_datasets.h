// ASCII dataset files: text files of cards holding scalar and vector datasets, each with
// any number of time steps and optional status flags per point. Read for initial
// conditions; the super-file output writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/diag.h"
#include "core/types.h"
#include "fileio/listread.h"

namespace qel {

/// One dataset block of an ASCII dataset file. Points count from 1 to nd and steps from
/// 1 to ntimes in file order.
struct AsciiDataset {
  std::string name;                   ///< NAME, at most 50 characters; blank when none
  int objtype = 0;                    ///< OBJTYPE inside the block (not used)
  int nd = 0;                         ///< ND: points per step
  int nc = 0;                         ///< NC (not used)
  int ntimes = 0;                     ///< steps read
  bool has_reftime = false;           ///< an RT_JULIAN card was read
  real reftime = -1.0f;               ///< RT_JULIAN, a Julian day
  int istat = 0;                      ///< flag of the last TS line: 1 when that step carries status flags
  std::string timeunits = "seconds";  ///< TIMEUNITS, at most 10 characters
  int ncomp = 1;                      ///< values per point: 1 scalar, 2 vector
  std::vector<real> times;            ///< [k - 1]: time of step k, in timeunits
  /// Status flags, nd per step, steps in order; empty until a step carries flags, and 0
  /// for the steps that carry none once one does.
  std::vector<int> stat;
  /// Values, nd * ncomp per step: within a step all points of component 1, then of 2.
  std::vector<real> values;

  real time(int k) const { return times[static_cast<std::size_t>(k - 1)]; }
  /// Value of point p, component c (1 x, 2 y) of step k.
  real value(int p, int k, int c = 1) const {
    return values[(static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(ncomp) + static_cast<std::size_t>(c - 1)) *
                      static_cast<std::size_t>(nd) +
                  static_cast<std::size_t>(p - 1)];
  }
  bool has_stat() const { return !stat.empty(); }
  /// Status flag of point p in step k (has_stat() only).
  int flag(int p, int k) const {
    return stat[static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(nd) + static_cast<std::size_t>(p - 1)];
  }
};

/// The datasets of one file, each list in file order.
struct AsciiDatasetFile {
  std::vector<AsciiDataset> scalars;
  std::vector<AsciiDataset> vectors;
};

/// Reads every BEGSCL and BEGVEC block of the file. A missing file, and anything outside
/// the blocks, reads as nothing; a block that cannot be read stops the run naming the
/// dataset, the file and the line.
AsciiDatasetFile read_ascii_dataset_file(DiagRecord& d, std::string_view file);

/// Block readers: `in` stands after the BEGSCL (BEGVEC) line; appends one record to
/// `list` and returns after the ENDDS line.
void read_ascii_scalar_dataset(DiagRecord& d, ListReader& in, std::vector<AsciiDataset>& list);
void read_ascii_vector_dataset(DiagRecord& d, ListReader& in, std::vector<AsciiDataset>& list);

/// Scalar and vector datasets in one list in file order, each record's ncomp telling which
/// (1 BEGSCL, 2 BEGVEC). Offered for tools; the model reads read_ascii_dataset_file.
std::vector<AsciiDataset> read_ascii_dataset_ncomp(DiagRecord& d, std::string_view file);
/// Its block reader: ncomp values per point; a block that cannot be read stops the run
/// with "Problem reading dataset: " and the dataset's name.
void read_ascii_dataset_block(DiagRecord& d, ListReader& in, int ncomp, std::vector<AsciiDataset>& list);

}  // namespace qel
