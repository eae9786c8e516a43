// Interpolation-coefficient files: the sequential binary record files that keep the
// coefficients between two grids from one run to the next ("Intpcoef_flwav.bin",
// "Intpcoef_wavfl.bin", "Intpcoef_wndfl.bin"), their header and reuse test.
//
// Each record is framed by its byte length before and after it, values are 4-byte
// little-endian integers and reals. After the header records comes one record with a
// CRC-32 of the geometry the coefficients depend on, and the file ends with a CRC-32 of
// every record before it: a file that is short, damaged or made for another geometry
// fails the read, so that the caller deletes it and builds the coefficients again.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"
#include "records/grid.h"
#include "spatial/gridinterp.h"

namespace qel {

/// CRC-32 (zlib) over values taken as 4-byte little-endian words, whatever the host.
class CoefCrc {
 public:
  void add_int(int v);
  void add_real(real v);
  void add_bytes(const unsigned char* p, std::size_t n);
  std::uint32_t value() const { return crc_; }

 private:
  std::uint32_t crc_ = 0;
};

/// Adds the flow geometry: cell centres x, y of cells 1..ncells_total, origin and angle.
void coef_crc_flow_grid(CoefCrc& crc, const GridRecord& g);
/// Adds the wave geometry: wave_ni, wave_nj, origin, angle and the widths wg_dx, wg_dy.
void coef_crc_wave_grid(CoefCrc& crc, const WaveGridGeom& wg);

/// The records before the coefficients, in file order: kind; grid modification number
/// (when has_grid_mod); four counts; extrapolation distance (m, when has_distance; reuse
/// within distance_tol); nmaxcells_node (when has_nmax); the geometry CRC.
struct CoefFileHeader {
  int kind = 0;
  bool has_grid_mod = true;
  int grid_mod_number = 0;
  std::array<int, 4> counts{};
  bool has_distance = true;
  real distance = 0.0f;
  real distance_tol = 0.0f;  ///< a stored distance is reused when |stored - distance| < tol
  bool has_nmax = false;
  int nmaxcells_node = 0;
  std::uint32_t geometry = 0;
};

/// Writes the flow-to-wave file: the header, then per wave cell (i outer, j inner) the
/// count n, m = max(n, 1) flow cells and m weights. False when the file cannot be written.
bool coef_write_flow2wave(const std::string& path, const CoefFileHeader& h,
                          const FlowToWaveCoefs& c);
/// Writes a file of per-cell pairs (wave-to-flow, wind-to-flow): the header, then for each
/// row k = 1..index.size1() the two integers index(k, 1..2) and the four reals
/// weight(k, 1..4). False when the file cannot be written.
bool coef_write_cell_pairs(const std::string& path, const CoefFileHeader& h,
                           const Array2<int>& index, const Array2<real>& weight);

/// Reads a coefficient file written by the writers above. Every read gives false on a
/// missing, short or damaged file, a record of another length, or values that differ
/// from what is expected; the caller then deletes the file and builds afresh.
class CoefFileReader {
 public:
  /// Loads `path` and checks its header records against `expect` (distance within its
  /// tolerance, everything else equal). False: not there, unreadable or different.
  bool open(const std::string& path, const CoefFileHeader& expect);

  /// The flow-to-wave coefficients of a wave grid of counts[2] x counts[3] cells, sized
  /// with nmax = nmaxcells_node: counts -1 .. nmaxcells_node, listed cells in
  /// 1..ncells_total (a count of 0 or -1 names one cell in 0..ncells_total), finite
  /// weights, then the closing checksum and the end of the file.
  bool read_flow2wave(int ncells_total, int nmaxcells_node, FlowToWaveCoefs& c);

  /// Per-cell pairs of rows 1..nrows: |index(k, 1)| <= imax, |index(k, 2)| <= jmax, finite
  /// weights, then the closing checksum and the end of the file.
  bool read_cell_pairs(int nrows, int imax, int jmax, Array2<int>& index, Array2<real>& weight);

 private:
  bool next_record(std::size_t nbytes, const unsigned char*& payload);
  bool read_ints(std::span<int> out);
  bool read_reals(std::span<real> out);
  bool finish();

  std::vector<unsigned char> buf_;
  std::size_t pos_ = 0;
  std::array<int, 4> counts_{};  ///< the header's four counts
};

}  // namespace qel
