// Interpolation-coefficient files: framed 4-byte little-endian records with a geometry
// checksum after the header and a checksum of the whole file at its end.
#include "fileio/coeffile.h"

#include <zlib.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qel {

namespace {

// Swaps the bytes on a big-endian machine only, 0x01020304 becoming 0x04030201. The swap is its
// own inverse, so put_word and get_word share it for writing and reading.
std::uint32_t to_le(std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big)
    v = ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
  return v;
}

// These overloads let the record template turn each element type into the 32 bits to store,
// without rounding. An int of -1 becomes 0xFFFFFFFF and the reader's cast brings it back; bit_cast
// compiles only while real is 4 bytes wide.
std::uint32_t word_of(int v) { return static_cast<std::uint32_t>(v); }
std::uint32_t word_of(real v) { return std::bit_cast<std::uint32_t>(v); }
std::uint32_t word_of(std::uint32_t v) { return v; }

void put_word(std::vector<unsigned char>& out, std::uint32_t v) {
  v = to_le(v);
  unsigned char b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

// The copy through memcpy puts no alignment demand on p; the caller must have made sure that 4
// bytes are there.
std::uint32_t get_word(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return to_le(v);
}

/// Collects the framed records of one file and its running checksum.
class RecordWriter {
 public:
  // Frames the values as byte length, payload, byte length again. The four header counts give 16,
  // then 16 bytes, then 16: 24 bytes in all.
  template <class T>
  void record(std::span<const T> values) {
    const std::size_t start = buf_.size();
    const auto nbytes = static_cast<std::uint32_t>(4 * values.size());
    put_word(buf_, nbytes);
    for (const T& v : values) put_word(buf_, word_of(v));
    put_word(buf_, nbytes);
    // The two length words enter the checksum with the payload, so that the reader can recompute
    // it over the raw bytes of the file.
    crc_.add_bytes(buf_.data() + start, buf_.size() - start);
  }
  template <class T>
  void one(T v) {
    record(std::span<const T>(&v, 1));
  }

  // The optional fields leave no mark when absent, so CoefFileReader::open must test the same
  // fields in the same order, under equal has_ flags.
  void header(const CoefFileHeader& h) {
    one(h.kind);
    if (h.has_grid_mod) one(h.grid_mod_number);
    record(std::span<const int>(h.counts));
    if (h.has_distance) one(h.distance);
    if (h.has_nmax) one(h.nmaxcells_node);
    one(h.geometry);
  }

  bool save(const std::string& path) {
    // The value is taken before its own record is appended, so it covers all the bytes ahead of
    // that record. Appending changes crc_ and buf_, which makes save the last call on a writer.
    one(crc_.value());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(buf_.data()), static_cast<std::streamsize>(buf_.size()));
    // Closing flushes what is still buffered; testing the stream only afterwards lets a full disk
    // show as a failure.
    f.close();
    return !f.fail();
  }

 private:
  std::vector<unsigned char> buf_;
  CoefCrc crc_;
};

}  // namespace

// zlib takes the length as a uInt, so long input goes in pieces of at most 2^30 bytes. Chaining
// the pieces gives the same value as one pass.
void CoefCrc::add_bytes(const unsigned char* p, std::size_t n) {
  uLong c = crc_;
  while (n > 0) {
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    c = crc32(c, p, chunk);
    p += chunk;
    n -= chunk;
  }
  crc_ = static_cast<std::uint32_t>(c);
}

// Hashes the little-endian form, so the value is the same on either byte order. No length words go
// in here, unlike in a framed record.
void CoefCrc::add_int(int v) {
  const std::uint32_t w = to_le(word_of(v));
  add_bytes(reinterpret_cast<const unsigned char*>(&w), 4);
}

void CoefCrc::add_real(real v) {
  const std::uint32_t w = to_le(word_of(v));
  add_bytes(reinterpret_cast<const unsigned char*>(&w), 4);
}

// The sum depends on the order of the calls and on the exact bits of each value: reordering them,
// or a coordinate that differs in its last bit, gives another checksum.
void coef_crc_flow_grid(CoefCrc& crc, const GridRecord& g) {
  crc.add_int(g.ncells_total);
  for (int ic = 1; ic <= g.ncells_total; ++ic) {
    crc.add_real(g.x[ic]);
    crc.add_real(g.y[ic]);
  }
  crc.add_real(g.grid_xorigin);
  crc.add_real(g.grid_yorigin);
  crc.add_real(g.grid_angle);
}

void coef_crc_wave_grid(CoefCrc& crc, const WaveGridGeom& wg) {
  crc.add_int(wg.wave_ni);
  crc.add_int(wg.wave_nj);
  crc.add_real(wg.wave_x0);
  crc.add_real(wg.wave_y0);
  crc.add_real(wg.wave_angle);
  for (int i = 1; i <= wg.wave_ni; ++i) crc.add_real(wg.wg_dx[i]);
  for (int j = 1; j <= wg.wave_nj; ++j) crc.add_real(wg.wg_dy[j]);
}

bool coef_write_flow2wave(const std::string& path, const CoefFileHeader& h,
                          const FlowToWaveCoefs& c) {
  RecordWriter w;
  w.header(h);
  std::vector<int> idx;
  std::vector<real> wgt;
  for (int i = 1; i <= c.ni; ++i)
    for (int j = 1; j <= c.nj; ++j) {
      // The count is stored as it stands, zero or negative included, since the reader derives the
      // number of slots from it as max(n, 1).
      const int n = c.count(i, j);
      // A cell without listed cells still carries one slot: its extrapolation source.
      const int m = std::min(std::max(n, 1), std::max(c.nmax, 1));
      // With c.nmax = 6, a count of 0 gives one slot and a count of 4 gives four. The zeros remain
      // where c.nmax is 0 and the loop copies nothing.
      idx.assign(static_cast<std::size_t>(m), 0);
      wgt.assign(static_cast<std::size_t>(m), 0.0f);
      for (int s = 1; s <= m && s <= c.nmax; ++s) {
        idx[static_cast<std::size_t>(s - 1)] = c.cell(i, j, s);
        wgt[static_cast<std::size_t>(s - 1)] = c.weight(i, j, s);
      }
      w.one(n);
      w.record(std::span<const int>(idx));
      w.record(std::span<const real>(wgt));
    }
  return w.save(path);
}

bool coef_write_cell_pairs(const std::string& path, const CoefFileHeader& h,
                           const Array2<int>& index, const Array2<real>& weight) {
  RecordWriter w;
  w.header(h);
  // The number of rows is not stored with them; each takes 16 bytes for the pair and 24 for the
  // weights.
  for (int k = 1; k <= index.size1(); ++k) {
    const int ij[2] = {index(k, 1), index(k, 2)};
    const real wk[4] = {weight(k, 1), weight(k, 2), weight(k, 3), weight(k, 4)};
    w.record(std::span<const int>(ij));
    w.record(std::span<const real>(wk));
  }
  return w.save(path);
}

// Moves pos_ only when the whole frame fits and both lengths equal nbytes. The payload points into
// buf_, so it holds only until the next open.
bool CoefFileReader::next_record(std::size_t nbytes, const unsigned char*& payload) {
  if (buf_.size() - pos_ < nbytes + 8) return false;
  const unsigned char* p = buf_.data() + pos_;
  if (get_word(p) != nbytes || get_word(p + 4 + nbytes) != nbytes) return false;
  payload = p + 4;
  pos_ += nbytes + 8;
  return true;
}

bool CoefFileReader::read_ints(std::span<int> out) {
  const unsigned char* p = nullptr;
  if (!next_record(4 * out.size(), p)) return false;
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = static_cast<int>(get_word(p + 4 * k));
  return true;
}

bool CoefFileReader::read_reals(std::span<real> out) {
  const unsigned char* p = nullptr;
  if (!next_record(4 * out.size(), p)) return false;
  for (std::size_t k = 0; k < out.size(); ++k)
    out[k] = std::bit_cast<real>(get_word(p + 4 * k));
  return true;
}

// Returns true with pos_ at the first data record, ready for one of the table readers. The file
// must agree with each field that `expect` carries.
bool CoefFileReader::open(const std::string& path, const CoefFileHeader& expect) {
  buf_.clear();
  pos_ = 0;
  counts_ = {};
  // Anything but a regular file (a folder of that name) is no coefficient file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  buf_.resize(static_cast<std::size_t>(size));
  f.read(reinterpret_cast<char*>(buf_.data()), static_cast<std::streamsize>(size));
  // A file that yields fewer bytes than its reported size is refused.
  if (static_cast<std::uintmax_t>(f.gcount()) != size) return false;

  int v = 0;
  if (!read_ints(std::span<int>(&v, 1)) || v != expect.kind) return false;
  if (expect.has_grid_mod && (!read_ints(std::span<int>(&v, 1)) || v != expect.grid_mod_number))
    return false;
  std::array<int, 4> counts{};
  if (!read_ints(std::span<int>(counts)) || counts != expect.counts) return false;
  counts_ = counts;
  if (expect.has_distance) {
    // The comparison is negated so that a NaN distance fails as well.
    real d = 0.0f;
    if (!read_reals(std::span<real>(&d, 1)) || !(std::fabs(d - expect.distance) < expect.distance_tol))
      return false;
  }
  if (expect.has_nmax && (!read_ints(std::span<int>(&v, 1)) || v != expect.nmaxcells_node))
    return false;
  return read_ints(std::span<int>(&v, 1)) && static_cast<std::uint32_t>(v) == expect.geometry;
}

bool CoefFileReader::finish() {
  CoefCrc crc;
  // Taken before read_ints moves pos_, so the sum stops short of the checksum record. The last
  // test then refuses bytes left after that record.
  const std::size_t body = pos_;
  crc.add_bytes(buf_.data(), body);
  int v = 0;
  return read_ints(std::span<int>(&v, 1)) && static_cast<std::uint32_t>(v) == crc.value() &&
         pos_ == buf_.size();
}

// Needs a successful open, which sets counts_. The table is filled as records arrive and the
// checksum is tested last, so `c` may be used only when this returns true.
bool CoefFileReader::read_flow2wave(int ncells_total, int nmaxcells_node, FlowToWaveCoefs& c) {
  if (nmaxcells_node < 1) return false;
  const int ni = counts_[2], nj = counts_[3];
  c.assign(ni, nj, nmaxcells_node);
  std::vector<int> idx(static_cast<std::size_t>(nmaxcells_node));
  std::vector<real> wgt(static_cast<std::size_t>(nmaxcells_node));
  for (int i = 1; i <= ni; ++i)
    for (int j = 1; j <= nj; ++j) {
      int n = 0;
      // The upper bound also keeps m within idx and wgt, which hold nmaxcells_node elements.
      if (!read_ints(std::span<int>(&n, 1)) || n < -1 || n > nmaxcells_node) return false;
      const std::size_t m = static_cast<std::size_t>(std::max(n, 1));
      if (!read_ints(std::span<int>(idx.data(), m)) || !read_reals(std::span<real>(wgt.data(), m)))
        return false;
      // Index 0 is accepted only in the single slot of a cell whose count is 0 or -1; listed cells
      // must lie in 1..ncells_total.
      const int lo = n >= 1 ? 1 : 0;
      for (std::size_t s = 0; s < m; ++s) {
        if (idx[s] < lo || idx[s] > ncells_total || !std::isfinite(wgt[s])) return false;
        c.cell(i, j, static_cast<int>(s) + 1) = idx[s];
        c.weight(i, j, static_cast<int>(s) + 1) = wgt[s];
      }
      c.count(i, j) = n;
    }
  return finish();
}

bool CoefFileReader::read_cell_pairs(int nrows, int imax, int jmax, Array2<int>& index,
                                     Array2<real>& weight) {
  index.assign(nrows, 2, 0);
  weight.assign(nrows, 4, 0.0f);
  for (int k = 1; k <= nrows; ++k) {
    int ij[2];
    real wk[4];
    if (!read_ints(std::span<int>(ij)) || !read_reals(std::span<real>(wk))) return false;
    // Only the magnitude is bounded, so zero and negative indices pass and keep their sign.
    if (std::abs(ij[0]) > imax || std::abs(ij[1]) > jmax) return false;
    for (int q = 0; q < 4; ++q)
      if (!std::isfinite(wk[q])) return false;
    index(k, 1) = ij[0], index(k, 2) = ij[1];
    for (int q = 0; q < 4; ++q) weight(k, q + 1) = wk[q];
  }
  // A file with more rows than nrows fails here: an 8-byte pair record stands where the 4-byte
  // checksum is expected.
  return finish();
}

}  // namespace qel
