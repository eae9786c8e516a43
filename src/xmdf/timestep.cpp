// Portion reads and writes of the per-step datasets of a dataset group, seen through the
// group's "NumTimes" (the number of valid steps, which may be below the stored rows).
#include <algorithm>
#include <cstdio>

#include "xmdf/private.h"

namespace qel {

namespace {
// Leads each console message of read_portion. The number printed after it is a constant passed by
// the call, not the position of the statement, so moving code does not change the messages.
const char* const kTimestepSource = ".\\source\\xmdf_timestep";
}

// Gives rank and extents of a dataset with the first extent cut to the valid steps; `maximum`
// stays as stored. Readers pass `minus_one` false. Writers pass true, which leaves the last
// counted step out, so that its row is the one an append writes.
xid xftGetSimpleDataspaceInfoFromName(xid g, const std::string& name, bool minus_one, int& rank,
                                      std::vector<hsize_t>& current,
                                      std::vector<hsize_t>& maximum) {
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  xid st = xmdf_p_space_dims(s.get(), rank, current, maximum);
  if (st < 0) return st;
  int num_times = -1;
  xftGetNumTimes(g, num_times);
  // Without a readable "NumTimes", or for a dataset without dimensions, the stored extents stand
  // as they are and the call still succeeds.
  if (num_times < 0 || rank < 1) return 0;
  // "NumTimes" 0 is a real answer (no valid step), so the effective end may be 0.
  const long long limit = static_cast<long long>(num_times) - (minus_one ? 1 : 0);
  // This happens only for "NumTimes" 0 with `minus_one`: there is no counted step to leave out, so
  // the stored extent remains the end.
  if (limit < 0) return 0;
  // The extent is only ever lowered. With "NumTimes" 7 and 10 stored rows it becomes 7, or 6 with
  // `minus_one`; with 4 stored rows it stays 4.
  if (current[0] >= static_cast<hsize_t>(limit)) current[0] = static_cast<hsize_t>(limit);
  return 0;
}

// Always returns 1. A missing or unreadable attribute shows only as a count of -1, so callers must
// test the count and not the status.
xid xftGetNumTimes(xid g, int& count) {
  H5Silence quiet;
  int n = -1;
  if (xmdf_p_read_int_attr(g, "NumTimes", 1, &n) < 0) n = -1;
  count = n;
  return 1;
}

xid xftIncrementNumTimes(xid g) {
  int n = -1;
  xftGetNumTimes(g, n);
  // A count of -1 means that there is no usable "NumTimes"; such a group is left without one
  // instead of being started at 0.
  if (n >= 0) {
    ++n;
    xmdf_p_write_int_attr(g, "NumTimes", 1, &n);
  }
  return 1;
}

namespace {

// Reads a whole one-dimensional series. The caller has to name its exact length in valid steps,
// which protects a buffer sized from another count.
xid read_1d(xid g, const std::string& name, hsize_t n, hid_t memory_type, void* values) {
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int rank = 0;
  std::vector<hsize_t> cur, max;
  // The length is compared after the cut to "NumTimes": with 10 stored rows and 7 valid steps, n
  // must be 7. Without the attribute it must be the stored 10.
  if (xftGetSimpleDataspaceInfoFromName(g, name, false, rank, cur, max) < 0 || rank != 1 ||
      cur[0] != n)
    return XMDF_ERR_DATASET;
  // An empty series is a success, and `values` is not touched.
  if (n == 0) return 0;
  const hsize_t start = 0;
  // The selection starts at row 0 and ends after n rows, because the stored dataset may be longer
  // than the valid part.
  if (H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, &start, nullptr, &n, nullptr) < 0 ||
      H5Sselect_valid(s.get()) <= 0)
    return XMDF_ERR_SIZE;
  H5Handle m = h5_space(H5Screate_simple(1, &n, nullptr));
  if (!m.ok()) return m.get();
  return xmdf_p_dread(d.get(), memory_type, m.get(), s.get(), values);
}

// Shape of the memory dataspace: Block has the rank and counts of the selection, Flat is one
// dimension with the same number of elements. HDF5 pairs the elements in the same order either
// way.
enum class MemShape { Block, Flat };

// The common steps of the portion readers; `print` names the reader whose failures are
// also reported on the console.
xid read_portion(xid g, const std::string& name, int rank, H5T_class_t cls, hid_t memory_type,
                 MemShape shape, const hsize_t* start, const hsize_t* count, void* values,
                 const char* print) {
  // The arguments reach printf as long long, so each format must use %lld. A format with fewer
  // than two of them leaves the surplus arguments unused.
  auto say = [&](int line, const char* what, long long a, long long b) {
    if (!print) return;
    std::printf("%s:%d: ERROR in %s: ", kTimestepSource, line, print);
    std::printf(what, a, b);
    std::printf("\n");
  };
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) {
    say(856, "H5Dopen = %lld", d.get(), 0);
    return XMDF_ERR_DATASET;
  }
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) {
    say(864, "H5Dget_type = %lld", t.get(), 0);
    return t.get();
  }
  const H5T_class_t have = H5Tget_class(t.get());
  // Only the type class has to agree. Within a class HDF5 converts between sizes, so stored floats
  // can be read as doubles, but integers are not read as floating-point values.
  if (have != cls) {
    say(872, "H5Tget_class H5T_FLOAT != %lld", have, 0);
    return XMDF_ERR_DATASET;
  }
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) {
    say(880, "H5Dget_space %lld < 0", s.get(), 0);
    return XMDF_ERR_DATASET;
  }
  if (H5Sis_simple(s.get()) <= 0) {
    say(889, "H5Sis_simple <= 0", 0, 0);
    return XMDF_ERR_DATASET;
  }
  int r = 0;
  std::vector<hsize_t> cur, max;
  // Only the rank is taken from this call. The cut extents do not limit the selection below, which
  // is judged against the stored rows in `s`.
  xid st = xftGetSimpleDataspaceInfoFromName(g, name, false, r, cur, max);
  if (st < 0 || r != rank) {
    say(901, "xftGetSimpleDataspaceInfoFromName %lld < 0 || Rank %lld != 2", st, r);
    return XMDF_ERR_DATASET;
  }
  herr_t sel = H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (sel < 0) {
    say(920, "H5Sselect_hyperslab %lld < 0", sel, 0);
    return sel;
  }
  // HDF5 accepts a hyperslab that runs past the extent when it is selected, so the bounds need
  // this separate test. Start 8 with count 3 on 10 rows is refused here with XMDF_ERR_SIZE.
  if (H5Sselect_valid(s.get()) <= 0) {
    say(929, "H5Sselect_valid < 0", 0, 0);
    return XMDF_ERR_SIZE;
  }
  // The product of the counts is the number of elements that `values` must have room for; no
  // reader down here knows the size of the buffer.
  hsize_t flat = 1;
  for (int i = 0; i < rank; ++i) flat *= count[i];
  hid_t mid = shape == MemShape::Block ? H5Screate_simple(rank, count, nullptr)
                                       : H5Screate_simple(1, &flat, nullptr);
  H5Handle m = h5_space(mid);
  if (!m.ok()) {
    say(944, "H5Screate_simple %lld < 0", m.get(), 0);
    return m.get();
  }
  herr_t rd = xmdf_p_dread(d.get(), memory_type, m.get(), s.get(), values);
  if (rd < 0) say(956, "H5Dread %lld < 0", rd, 0);
  return rd;
}

}  // namespace

// The two series readers differ only in the memory type, to which HDF5 converts the stored
// numbers.
xid xftReadDset1DDouble(xid g, const std::string& name, hsize_t n, double* values) {
  return read_1d(g, name, n, H5T_NATIVE_DOUBLE, values);
}
xid xftReadDset1DFloat(xid g, const std::string& name, hsize_t n, float* values) {
  return read_1d(g, name, n, H5T_NATIVE_FLOAT, values);
}

// The 2D portion readers take start and count for rows first, then for columns, all 0-based. They
// fill `values` row by row without gaps.
xid xftReadDset2DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, float* values) {
  const hsize_t st[2] = {start0, start1}, ct[2] = {count0, count1};
  return read_portion(g, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, MemShape::Block, st, ct, values,
                      nullptr);
}
// The only portion reader that passes its name to read_portion, so its failures are also printed
// on the console.
xid xftReadDset2DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, double* values) {
  const hsize_t st[2] = {start0, start1}, ct[2] = {count0, count1};
  return read_portion(g, name, 2, H5T_FLOAT, H5T_NATIVE_DOUBLE, MemShape::Block, st, ct, values,
                      "xftReadDset2DDoublePortion");
}
xid xftReadDset2DIntPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                            hsize_t start1, hsize_t count1, int* values) {
  const hsize_t st[2] = {start0, start1}, ct[2] = {count0, count1};
  return read_portion(g, name, 2, H5T_INTEGER, H5T_NATIVE_INT, MemShape::Flat, st, ct, values,
                      nullptr);
}
// Flags are stored as integers of some size and are converted to unsigned char on reading, so the
// class asked for is H5T_INTEGER.
xid xftReadDset2DUCharPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, unsigned char* values) {
  const hsize_t st[2] = {start0, start1}, ct[2] = {count0, count1};
  return read_portion(g, name, 2, H5T_INTEGER, H5T_NATIVE_UCHAR, MemShape::Flat, st, ct, values,
                      nullptr);
}
// The component varies fastest in `values`, then the column, then the row: with 4 columns and 2
// components, row 1, column 2, component 0 is at 1 * 8 + 2 * 2 = 12.
xid xftReadDset3DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                              float* values) {
  const hsize_t st[3] = {start0, start1, start2}, ct[3] = {count0, count1, count2};
  return read_portion(g, name, 3, H5T_FLOAT, H5T_NATIVE_FLOAT, MemShape::Flat, st, ct, values,
                      nullptr);
}
xid xftReadDset3DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                               double* values) {
  const hsize_t st[3] = {start0, start1, start2}, ct[3] = {count0, count1, count2};
  return read_portion(g, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, MemShape::Flat, st, ct, values,
                      nullptr);
}

// ---- Block unions and point sets ------------------------------------------------------

xid xftSelectHyperslabBlocks2D(hid_t dataset, int m, const hsize_t* start0, const hsize_t* count0,
                               const hsize_t* start1, const hsize_t* count1, hid_t& space) {
  // The selected space is handed to the caller, who must close it. This also holds when a later
  // step fails, as long as `space` is not -1.
  space = H5Dget_space(dataset);
  if (space < 0) return space;
  if (H5Sis_simple(space) <= 0 || H5Sget_simple_extent_ndims(space) != 2) {
    H5Sclose(space);
    // The space is already closed, so -1 keeps the caller from closing the identifier a second
    // time.
    space = -1;
    return XMDF_ERR_DATASET;
  }
  // A space fresh from a dataset has everything selected. Without clearing it first, joining
  // blocks with H5S_SELECT_OR would leave the whole dataset selected.
  H5Sselect_none(space);
  for (int i = 0; i < m; ++i) {
    const hsize_t st[2] = {start0[i], start1[i]}, ct[2] = {count0[i], count1[i]};
    herr_t e = H5Sselect_hyperslab(space, H5S_SELECT_OR, st, nullptr, ct, nullptr);
    if (e < 0) return e;
  }
  // Blocks reaching outside the stored extents are found only now, over the whole union.
  return H5Sselect_valid(space) > 0 ? 1 : XMDF_ERR_SIZE;
}

xid xftReadWriteDset2DFloatBlocks(xid g, const std::string& name, bool write, int m,
                                  const hsize_t* start0, const hsize_t* count0,
                                  const hsize_t* start1, const hsize_t* count1, float* values) {
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != H5T_FLOAT) return XMDF_ERR_DATASET;
  hid_t sid = -1;
  xid st = xftSelectHyperslabBlocks2D(d.get(), m, start0, count0, start1, count1, sid);
  // The space gets its owner before the status is tested, since a failed selection can still leave
  // an open space behind.
  H5Handle s = h5_space(sid);
  if (st < 0) return st;
  // The size comes from the union, so cells shared by overlapping blocks count once. Values follow
  // the row-major order of the dataset, not the order of the blocks: blocks at columns 5 and 2 of
  // one row take values[1] and values[0].
  hsize_t n = static_cast<hsize_t>(H5Sget_select_npoints(s.get()));
  H5Handle mem = h5_space(H5Screate_simple(1, &n, nullptr));
  if (!mem.ok()) return mem.get();
  return write ? xmdf_p_dwrite(d.get(), H5T_NATIVE_FLOAT, mem.get(), s.get(), values)
               : xmdf_p_dread(d.get(), H5T_NATIVE_FLOAT, mem.get(), s.get(), values);
}

// Coordinates lie point after point, `rank` numbers each, in the order of the dimensions. In a 3D
// dataset the column of point 2 is coords[2 * 3 + 1], that is coords[7]. Ownership of `space` is
// as in xftSelectHyperslabBlocks2D.
xid xftSelectPoints(hid_t dataset, int rank, hsize_t p, const hsize_t* coords, hid_t& space) {
  space = H5Dget_space(dataset);
  if (space < 0) return space;
  if (H5Sis_simple(space) <= 0 || H5Sget_simple_extent_ndims(space) != rank) {
    H5Sclose(space);
    space = -1;
    return XMDF_ERR_DATASET;
  }
  // Points are checked against the stored extents here: HDF5 does not judge point
  // selections reliably, and a point outside would read or write beyond the data.
  std::vector<hsize_t> cur(static_cast<std::size_t>(rank));
  H5Sget_simple_extent_dims(space, cur.data(), nullptr);
  // The bound is the stored extent, not "NumTimes", and coordinates are 0-based, so one equal to
  // the extent is already outside.
  for (hsize_t i = 0; i < p; ++i)
    for (int r = 0; r < rank; ++r)
      if (coords[i * static_cast<hsize_t>(rank) + static_cast<hsize_t>(r)] >=
          cur[static_cast<std::size_t>(r)])
        return XMDF_ERR_SIZE;
  herr_t e;
  {
    H5Silence quiet;
    e = H5Sselect_elements(space, H5S_SELECT_SET, p, coords);
  }
  if (e < 0) return XMDF_ERR_SIZE;
  return H5Sselect_valid(space) > 0 ? 1 : XMDF_ERR_SIZE;
}

xid xftReadWriteDsetFloatPoints(xid g, const std::string& name, bool write, hsize_t p,
                                const hsize_t* coords, int rank, float* values) {
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != H5T_FLOAT) return XMDF_ERR_DATASET;
  hid_t sid = -1;
  xid st = xftSelectPoints(d.get(), rank, p, coords, sid);
  // As with the blocks, the space is wrapped first because the early returns of xftSelectPoints
  // may leave it open.
  H5Handle s = h5_space(sid);
  if (st < 0) return st;
  // The memory side is one dimension of p values. HDF5 keeps the order of a point list, so
  // values[i] belongs to point i.
  H5Handle mem = h5_space(H5Screate_simple(1, &p, nullptr));
  if (!mem.ok()) return mem.get();
  return write ? xmdf_p_dwrite(d.get(), H5T_NATIVE_FLOAT, mem.get(), s.get(), values)
               : xmdf_p_dread(d.get(), H5T_NATIVE_FLOAT, mem.get(), s.get(), values);
}

// ---- Appends and extensions along the time dimension ----------------------------------

namespace {

// Grows dataset `name` of `g` by n rows behind the effective end (the valid steps) and,
// when `values` is given, writes them there. `fixed` are the extents the other dimensions
// must have. Gives the first new row in `first_row`.
xid extend_rows(xid g, const std::string& name, int rank, const hsize_t* fixed, H5T_class_t cls,
                hsize_t n, hid_t memory_type, const void* values, bool honour_skip,
                hsize_t& first_row) {
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  if (H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int r = 0;
  std::vector<hsize_t> eff, max, stored, smax;
  // With `minus_one` the end lies before the last counted step, so "NumTimes" is expected to
  // include a newly added step already. Raising it after the append instead would shift the row
  // written.
  xid st = xftGetSimpleDataspaceInfoFromName(g, name, true, r, eff, max);
  if (st < 0) return st;
  if (r != rank) return XMDF_ERR_DATASET;
  xmdf_p_space_dims(s.get(), r, stored, smax);
  const hsize_t e = eff[0];
  // With "NumTimes" 7 and one row to add, e is 6 and end is 7. A dataset of 6 rows then grows to
  // 7, while one of 10 rows keeps its size and has row 6 overwritten.
  const hsize_t end = e + n;
  // Growth is possible only up to the maximum set when the dataset was created. This and the
  // checks below come before H5Dset_extent, so a refused call leaves the dataset as it was.
  if (max[0] != H5S_UNLIMITED && max[0] < end) return XMDF_ERR_DATASET;
  // `fixed` starts with the second dimension, hence the shift by one. For rank 1 the loop does not
  // run, which is why the 1D callers may pass a null pointer.
  for (int i = 1; i < rank; ++i)
    if (stored[static_cast<std::size_t>(i)] != fixed[i - 1]) return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != cls) return XMDF_ERR_DATASET;
  // Rows beyond the valid steps are kept: HDF5 would shrink the dataset if asked to.
  std::vector<hsize_t> grown(stored);
  grown[0] = std::max(stored[0], end);
  if (grown[0] != stored[0] && H5Dset_extent(d.get(), grown.data()) < 0) return XMDF_ERR_DATASET;
  first_row = e;
  // A call without values only makes room. It reports success once the extent is large enough.
  if (!values) return 1;
  // The dataspace taken at the start still describes the old extents, so the new rows could not be
  // selected in it.
  s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  // Starting from the grown extents selects the full width in each further dimension; only the
  // time dimension is narrowed to the n new rows.
  std::vector<hsize_t> start(static_cast<std::size_t>(rank), 0), count(grown);
  start[0] = e;
  count[0] = n;
  if (H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) <
      0)
    return XMDF_ERR_DATASET;
  H5Handle m = h5_space(H5Screate_simple(rank, count.data(), nullptr));
  if (!m.ok()) return m.get();
  // The skip is tested after the dataset has grown, so the rows exist even when their values are
  // not written.
  if (honour_skip && xmdf_p_skipping()) return 0;
  return xmdf_p_dwrite(d.get(), memory_type, m.get(), s.get(), values);
}

}  // namespace

// The two 1D appenders are the callers that let xmdf_p_skipping suppress the write; the 2D and 3D
// ones write regardless.
xid xftAppendDset1DDouble(xid g, const std::string& name, hsize_t n, const double* values) {
  hsize_t row = 0;
  return extend_rows(g, name, 1, nullptr, H5T_FLOAT, n, H5T_NATIVE_DOUBLE, values, true, row);
}
xid xftAppendDset1DFloat(xid g, const std::string& name, hsize_t n, const float* values) {
  hsize_t row = 0;
  return extend_rows(g, name, 1, nullptr, H5T_FLOAT, n, H5T_NATIVE_FLOAT, values, true, row);
}
// Makes room for n rows of c columns without writing any. `memory_type` serves only to compare its
// class with the stored one.
xid xftExtendDset2DRows(xid g, const std::string& name, hsize_t n, hsize_t c, hid_t memory_type) {
  hsize_t row = 0;
  return extend_rows(g, name, 2, &c, H5Tget_class(memory_type), n, memory_type, nullptr, false,
                     row);
}
xid xftExtendDset3DRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                        hid_t memory_type) {
  const hsize_t fixed[2] = {c1, c2};
  hsize_t row = 0;
  return extend_rows(g, name, 3, fixed, H5Tget_class(memory_type), n, memory_type, nullptr, false,
                     row);
}
// `values` must hold n * c numbers, row by row. A column count other than the stored one is
// refused; the width of a dataset never changes through an append.
xid xftAppendDset2DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const float* values) {
  hsize_t row = 0;
  return extend_rows(g, name, 2, &c, H5T_FLOAT, n, H5T_NATIVE_FLOAT, values, false, row);
}
xid xftAppendDset2DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                              const double* values) {
  hsize_t row = 0;
  return extend_rows(g, name, 2, &c, H5T_FLOAT, n, H5T_NATIVE_DOUBLE, values, false, row);
}
xid xftAppendDset2DUCharRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const unsigned char* values) {
  hsize_t row = 0;
  return extend_rows(g, name, 2, &c, H5T_INTEGER, n, H5T_NATIVE_UCHAR, values, false, row);
}
// The two inner extents go into `fixed` in storage order, columns before components, and `values`
// must hold n * c1 * c2 numbers.
xid xftAppendDset3DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                             const float* values) {
  const hsize_t fixed[2] = {c1, c2};
  hsize_t row = 0;
  return extend_rows(g, name, 3, fixed, H5T_FLOAT, n, H5T_NATIVE_FLOAT, values, false, row);
}
xid xftAppendDset3DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                              const double* values) {
  const hsize_t fixed[2] = {c1, c2};
  hsize_t row = 0;
  return extend_rows(g, name, 3, fixed, H5T_FLOAT, n, H5T_NATIVE_DOUBLE, values, false, row);
}

// Writes a block at a 0-based position given by the caller, growing the dataset in either
// dimension where the block reaches beyond it. Unlike the appends, the position does not depend on
// "NumTimes".
xid xftWriteDset2DFloatPortion(xid g, const std::string& name, int start0, int count0, int start1,
                               int count1, const float* values) {
  // Negative numbers are refused before the casts below, which would turn them into huge extents.
  if (start0 < 0 || count0 < 0 || start1 < 0 || count1 < 0) return XMDF_ERR_DATASET;
  H5Handle d = h5_dataset(H5Dopen2(g, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int r = 0;
  std::vector<hsize_t> eff, max, stored, smax;
  // Only the rank and the maximum extents are used from here; the size to grow from is the stored
  // one, read next.
  if (xftGetSimpleDataspaceInfoFromName(g, name, true, r, eff, max) < 0 || r != 2)
    return XMDF_ERR_DATASET;
  xmdf_p_space_dims(s.get(), r, stored, smax);
  const hsize_t start[2] = {static_cast<hsize_t>(start0), static_cast<hsize_t>(start1)};
  const hsize_t count[2] = {static_cast<hsize_t>(count0), static_cast<hsize_t>(count1)};
  std::vector<hsize_t> grown(stored);
  bool grows = false;
  for (int i = 0; i < 2; ++i) {
    // A dimension grows just as far as the block needs and never shrinks. On 5 by 8 stored values,
    // a block at (5, 0) of 1 by 10 gives 6 by 10.
    const hsize_t need = start[i] + count[i];
    if (need > grown[static_cast<std::size_t>(i)]) {
      grown[static_cast<std::size_t>(i)] = need;
      grows = true;
    }
    if (max[static_cast<std::size_t>(i)] != H5S_UNLIMITED &&
        grown[static_cast<std::size_t>(i)] > max[static_cast<std::size_t>(i)])
      return XMDF_ERR_DATASET;
  }
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok() || H5Tget_class(t.get()) != H5T_FLOAT) return XMDF_ERR_DATASET;
  // Reached only after both dimensions and the type class have passed, so a refusal up to here
  // leaves the extents unchanged.
  if (grows && H5Dset_extent(d.get(), grown.data()) < 0) return XMDF_ERR_DATASET;
  // The dataspace is fetched again so that the selection sees the grown extents.
  s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return XMDF_ERR_DATASET;
  H5Handle m = h5_space(H5Screate_simple(2, count, nullptr));
  if (!m.ok()) return XMDF_ERR_DATASET;
  herr_t st = xmdf_p_dwrite(d.get(), H5T_NATIVE_FLOAT, m.get(), s.get(), values);
  // Failures of the write are folded into XMDF_ERR_DATASET, whereas the appends pass the status of
  // the write through.
  return st < 0 ? XMDF_ERR_DATASET : st;
}

}  // namespace qel
