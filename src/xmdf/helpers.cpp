// Dataset and attribute helpers on HDF5: creation from a description, checked whole and
// partial reads, growing writes and appends, string datasets and typed attributes.
// Every helper closes what it opened, on success and on failure.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xmdf/private.h"

namespace qel {

// Builds a C string type of `size` bytes, the closing NUL counted in, so a text of 3 characters
// needs size 4. The predefined H5T_C_S1 cannot be altered, hence the copy. On success the caller
// owns the type and must close it; on failure the result is negative and nothing stays open.
hid_t xmdf_p_string_type(std::size_t size) {
  hid_t t = H5Tcopy(H5T_C_S1);
  if (t < 0) return t;
  if (H5Tset_size(t, size) < 0 || H5Tset_strpad(t, H5T_STR_NULLTERM) < 0) {
    H5Tclose(t);
    return -1;
  }
  return t;
}

// Tests by opening the name as a dataset, so a group of the same name gives false. `quiet` covers
// the open because a missing name is an ordinary answer here and not an error.
bool xmdf_p_dataset_exists(xid loc, const std::string& name) {
  H5Silence quiet;
  hid_t d = H5Dopen2(loc, name.c_str(), H5P_DEFAULT);
  if (d < 0) return false;
  H5Dclose(d);
  return d > 0;
}

// Counterpart of xmdf_p_dataset_exists for groups: a dataset under this name gives false, since
// H5Gopen2 opens groups only.
bool xmdf_p_group_exists(xid loc, const std::string& name) {
  H5Silence quiet;
  hid_t g = H5Gopen2(loc, name.c_str(), H5P_DEFAULT);
  if (g < 0) return false;
  H5Gclose(g);
  return g > 0;
}

// ---- Dataset creation description -----------------------------------------------------

void xmdf_p_dcd_init(DatasetCreationDesc& d, int rank, bool chunked, int deflate) {
  // With its bits all set this value equals H5S_UNLIMITED. As a maximum it means no limit, but
  // H5Screate_simple rejects it as a current extent, so each dimension has to go through
  // xmdf_p_dcd_set_dim before the description can make a dataspace.
  const hsize_t all = ~hsize_t{0};
  d.rank = rank;
  // A negative rank gives empty vectors instead of a huge size after the cast; `rank` itself is
  // stored as passed.
  d.current.assign(static_cast<std::size_t>(std::max(rank, 0)), all);
  d.maximum.assign(static_cast<std::size_t>(std::max(rank, 0)), all);
  // The chunk vector has entries only for a chunked description. xmdf_p_dcd_set_dim and
  // xmdf_p_dcd_plist both test `chunked` before they touch it.
  d.chunk.assign(chunked ? static_cast<std::size_t>(std::max(rank, 0)) : 0, all);
  d.chunked = chunked;
  d.deflate = deflate;
  d.flags = 0;
  d.fill_set = false;
  d.fill_type = -1;
  d.fill_value = nullptr;
}

// Readies a description for another dataset while keeping what still fits. With the same rank and
// chunking the extents set earlier stay, with a new rank they go back to the unset value, and with
// only the chunking changed just the chunk sizes do. The fill value is dropped; `flags` is not
// touched, so the szip and shuffle choices carry over.
void xmdf_p_dcd_reset(DatasetCreationDesc& d, int rank, bool chunked, int deflate) {
  const hsize_t all = ~hsize_t{0};
  const std::size_t r = static_cast<std::size_t>(std::max(rank, 0));
  if (rank != d.rank) {
    d.current.assign(r, all);
    d.maximum.assign(r, all);
    d.chunk.assign(chunked ? r : 0, all);
  } else if (chunked != d.chunked) {
    d.chunk.assign(chunked ? r : 0, all);
  }
  d.rank = rank;
  d.chunked = chunked;
  d.deflate = deflate;
  d.fill_set = false;
  d.fill_type = -1;
  d.fill_value = nullptr;
}

// Sets current extent, maximum and chunk size of one dimension together; `index` counts from 0 and
// must be below the rank. Pass H5S_UNLIMITED as `maximum` for a dimension that later appends or
// writes are to grow. `chunk` is ignored when the description is not chunked.
xid xmdf_p_dcd_set_dim(DatasetCreationDesc& d, int index, hsize_t current, hsize_t maximum,
                       hsize_t chunk) {
  if (index < 0 || index >= d.rank) return XMDF_ERR_SIZE;
  const auto i = static_cast<std::size_t>(index);
  d.current[i] = current;
  d.maximum[i] = maximum;
  if (d.chunked) d.chunk[i] = chunk;
  return 1;
}

// Keeps only the pointer and the type id, not a copy. Both must stay valid until xmdf_p_dcd_plist
// has run, which is where HDF5 takes the value over.
xid xmdf_p_dcd_set_fill(DatasetCreationDesc& d, hid_t type, const void* value) {
  d.fill_set = true;
  d.fill_type = type;
  d.fill_value = value;
  return 1;
}

// Bit 1 of `flags` holds the szip choice and bit 2 the shuffle choice. Each setter changes its own
// bit alone, so they can be called in either order.
xid xmdf_p_dcd_set_szip(DatasetCreationDesc& d, bool on) {
  d.flags = on ? (d.flags | 1u) : (d.flags & ~1u);
  return 1;
}

xid xmdf_p_dcd_set_shuffle(DatasetCreationDesc& d, bool on) {
  d.flags = on ? (d.flags | 2u) : (d.flags & ~2u);
  return 1;
}

// Empties the vectors but leaves `rank` as it was, so the description has to go through
// xmdf_p_dcd_init before it is used again.
void xmdf_p_dcd_free(DatasetCreationDesc& d) {
  d.current.clear();
  d.maximum.clear();
  d.chunk.clear();
}

// Returns a new dataspace id that the caller must close, or a negative value. The vectors must
// hold `rank` entries, as xmdf_p_dcd_init leaves them.
xid xmdf_p_dcd_dataspace(const DatasetCreationDesc& d) {
  return H5Screate_simple(d.rank, d.current.data(), d.maximum.data());
}

// Turns the description into a dataset creation property list, which the caller must close. A
// failing step closes the list and returns the negative status. HDF5 applies filters to chunked
// datasets only, so deflate, szip and shuffle belong with a chunked description.
xid xmdf_p_dcd_plist(const DatasetCreationDesc& d) {
  hid_t p = H5Pcreate(H5P_DATASET_CREATE);
  if (p < 0) return p;
  herr_t st = 0;
  if (d.chunked) {
    st = H5Pset_chunk(p, d.rank, d.chunk.data());
    if (st < 0) {
      H5Pclose(p);
      return st;
    }
  }
  const bool szip = (d.flags & 1u) != 0;
  const bool shuffle = (d.flags & 2u) != 0;
  // HDF5 runs filters in the order they are added, so shuffle must come before the compressors to
  // regroup the bytes they will see. Shuffle alone saves no space and is left out: with deflate -1
  // and no szip the shuffle bit has no effect.
  if ((d.deflate != -1 || szip) && shuffle) st = H5Pset_shuffle(p);
  // A deflate of -1 means no deflate filter. Level 0 is not the same: it still adds the filter.
  if (st >= 0 && d.deflate != -1) st = H5Pset_deflate(p, static_cast<unsigned>(d.deflate));
  if (st >= 0 && d.fill_set) st = H5Pset_fill_value(p, d.fill_type, d.fill_value);
  if (st >= 0 && szip) st = H5Pset_szip(p, 33, 16);
  if (st < 0) {
    H5Pclose(p);
    return st;
  }
  return p;
}

// Creates the dataset and leaves it open in `dataset`, which the caller then owns and must close.
// If the dataspace or the property list fails, `dataset` keeps its old value, so test the returned
// status rather than the id. The parent groups must exist, because default link creation does not
// make them.
xid xmdf_p_create_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                          hid_t storage_type, xid& dataset) {
  H5Handle space = h5_space(xmdf_p_dcd_dataspace(d));
  if (!space.ok()) return space.get();
  H5Handle plist = h5_plist(xmdf_p_dcd_plist(d));
  if (!plist.ok()) return plist.get();
  dataset = H5Dcreate2(loc, name.c_str(), storage_type, space.get(), H5P_DEFAULT, plist.get(),
                       H5P_DEFAULT);
  return dataset;
}

// Creates the dataset, writes it whole and closes it. `values` must hold as many elements of
// `memory_type` as the product of the current extents, because H5S_ALL on both sides takes the
// memory layout from the file.
xid xmdf_p_create_write_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                                hid_t storage_type, hid_t memory_type, const void* values,
                                bool honour_skip) {
  xid id = -1;
  xid st = xmdf_p_create_dataset(loc, name, d, storage_type, id);
  if (st < 0) return st;
  H5Handle dset = h5_dataset(id);
  // When skipping is on the dataset already exists with its full extent, and only the values are
  // left out. The 0 counts as success for callers that test for a negative status.
  if (honour_skip && xmdf_p_skipping()) return 0;
  return xmdf_p_dwrite(dset.get(), memory_type, H5S_ALL, H5S_ALL, values);
}

// Float and double creation honour the skip setting; the int, unsigned and unsigned char variants
// pass false and write their values regardless.
xid xmdf_p_create_write_float(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              const float* values) {
  return xmdf_p_create_write_dataset(loc, name, d, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, values,
                                     true);
}

// The values in memory are native doubles whatever the storage byte order, so the memory
// type is the native one; HDF5 converts to the storage type.
xid xmdf_p_create_write_double(xid loc, const std::string& name, const DatasetCreationDesc& d,
                               const double* values) {
  return xmdf_p_create_write_dataset(loc, name, d, xmdf_p_double_type(), H5T_NATIVE_DOUBLE, values,
                                     true);
}

// `storage_type` decides width and byte order in the file. The memory side is native int, and HDF5
// converts between them during the write.
xid xmdf_p_create_write_int(xid loc, const std::string& name, const DatasetCreationDesc& d,
                            hid_t storage_type, const int* values) {
  return xmdf_p_create_write_dataset(loc, name, d, storage_type, H5T_NATIVE_INT, values, false);
}

xid xmdf_p_create_write_uint(xid loc, const std::string& name, const DatasetCreationDesc& d,
                             hid_t storage_type, const unsigned* values) {
  return xmdf_p_create_write_dataset(loc, name, d, storage_type, H5T_NATIVE_UINT, values, false);
}

xid xmdf_p_create_write_uchar(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              hid_t storage_type, const unsigned char* values) {
  return xmdf_p_create_write_dataset(loc, name, d, storage_type, H5T_NATIVE_UCHAR, values, false);
}

// ---- Checked reads and writes ---------------------------------------------------------

namespace {

// Whether `stored` is a type the library writes and HDF5 converts without surprises.
bool standard_stored_type(hid_t stored) {
  // A negative id comes from a failed type query. Rejecting it here lets the four checked wrappers
  // below pass the result of H5Dget_type or H5Aget_type on without a test of their own.
  if (stored < 0) return false;
  switch (H5Tget_class(stored)) {
    case H5T_FLOAT:
      // H5Tequal returns a positive value for equal, 0 for different and a negative one for an
      // error, so only a result above 0 counts as a match. Floats of another width, such as 16
      // bits, fall through and are refused.
      for (hid_t t : {H5T_IEEE_F32LE, H5T_IEEE_F32BE, H5T_IEEE_F64LE, H5T_IEEE_F64BE})
        if (H5Tequal(stored, t) > 0) return true;
      return false;
    case H5T_INTEGER:
      for (hid_t t : {H5T_STD_I8LE, H5T_STD_I8BE, H5T_STD_U8LE, H5T_STD_U8BE, H5T_STD_I16LE, H5T_STD_I16BE,
                      H5T_STD_U16LE, H5T_STD_U16BE, H5T_STD_I32LE, H5T_STD_I32BE, H5T_STD_U32LE, H5T_STD_U32BE,
                      H5T_STD_I64LE, H5T_STD_I64BE, H5T_STD_U64LE, H5T_STD_U64BE})
        if (H5Tequal(stored, t) > 0) return true;
      return false;
    // Strings pass whatever their length, padding or character set; the string readers look at
    // those properties themselves.
    case H5T_STRING:
      return true;
    default:
      // Compound, enum, opaque, array and the remaining classes are refused, so the wrappers
      // return -1 for them without starting a transfer.
      return false;
  }
}

}  // namespace

// H5Dread behind a check of the stored type. The check concerns the file side only: whether
// `memory_type` suits the stored class is left to the caller or to HDF5's own conversion. A
// refused type gives -1 and leaves `values` untouched.
herr_t xmdf_p_dread(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, void* values) {
  H5Handle t = h5_type(H5Dget_type(dset));
  if (!standard_stored_type(t.get())) return -1;
  return H5Dread(dset, memory_type, memory_space, file_space, H5P_DEFAULT, values);
}

// Applies to freshly created datasets too, so a storage type outside the list in
// standard_stored_type lets the creation succeed and then makes the write return -1.
herr_t xmdf_p_dwrite(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, const void* values) {
  H5Handle t = h5_type(H5Dget_type(dset));
  if (!standard_stored_type(t.get())) return -1;
  return H5Dwrite(dset, memory_type, memory_space, file_space, H5P_DEFAULT, values);
}

herr_t xmdf_p_aread(hid_t attr, hid_t memory_type, void* values) {
  H5Handle t = h5_type(H5Aget_type(attr));
  if (!standard_stored_type(t.get())) return -1;
  return H5Aread(attr, memory_type, values);
}

herr_t xmdf_p_awrite(hid_t attr, hid_t memory_type, const void* values) {
  H5Handle t = h5_type(H5Aget_type(attr));
  if (!standard_stored_type(t.get())) return -1;
  return H5Awrite(attr, memory_type, values);
}

// ---- Extents --------------------------------------------------------------------------

xid xmdf_p_space_dims(hid_t space, int& rank, std::vector<hsize_t>& current,
                      std::vector<hsize_t>& maximum) {
  int r = H5Sget_simple_extent_ndims(space);
  rank = r;
  if (r < 0) return r;
  current.assign(static_cast<std::size_t>(r), 0);
  maximum.assign(static_cast<std::size_t>(r), 0);
  if (r > 0) return H5Sget_simple_extent_dims(space, current.data(), maximum.data());
  return r;
}

// Looks up a dataset's extents by name. The result is XMDF_FAILURE if it or its dataspace cannot
// be opened, otherwise that of xmdf_p_space_dims, which is the rank on success.
xid xmdf_p_dataset_dims(xid loc, const std::string& name, int& rank, std::vector<hsize_t>& current,
                        std::vector<hsize_t>& maximum) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_FAILURE;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return XMDF_FAILURE;
  return xmdf_p_space_dims(s.get(), rank, current, maximum);
}

// ---- Whole reads ----------------------------------------------------------------------

xid xmdf_p_read_whole_1d(xid loc, const std::string& name, hsize_t count, H5T_class_t cls,
                         hid_t memory_type, void* values) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != cls) return XMDF_ERR_TYPE_CLASS;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  if (H5Sget_simple_extent_ndims(s.get()) != 1) return XMDF_ERR_DATASET;
  hsize_t dim = 0;
  // `dim` can receive a single extent only because the rank was found to be 1 just before; HDF5
  // writes one entry per dimension.
  if (H5Sget_simple_extent_dims(s.get(), &dim, nullptr) < 0 || dim != count)
    return XMDF_ERR_DATASET;
  return xmdf_p_dread(d.get(), memory_type, H5S_ALL, H5S_ALL, values);
}

namespace {
// Differs from xmdf_p_read_whole_1d in two ways: it does not check the stored class, so an integer
// dataset is converted to the floating type asked for, and it folds its failures into
// XMDF_ERR_DATASET. Success is 1.
xid read_whole_any(xid loc, const std::string& name, hsize_t count, hid_t memory_type,
                   void* values) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  if (H5Sget_simple_extent_ndims(s.get()) != 1) return XMDF_ERR_DATASET;
  hsize_t dim = 0;
  if (H5Sget_simple_extent_dims(s.get(), &dim, nullptr) < 0 || dim != count)
    return XMDF_ERR_DATASET;
  if (xmdf_p_dread(d.get(), memory_type, H5S_ALL, H5S_ALL, values) < 0)
    return XMDF_ERR_DATASET;
  return 1;
}
}  // namespace

xid xmdf_p_read_whole_double(xid loc, const std::string& name, hsize_t count, double* values) {
  return read_whole_any(loc, name, count, H5T_NATIVE_DOUBLE, values);
}

xid xmdf_p_read_whole_float(xid loc, const std::string& name, hsize_t count, float* values) {
  return read_whole_any(loc, name, count, H5T_NATIVE_FLOAT, values);
}

// ---- Partial reads --------------------------------------------------------------------

xid xmdf_p_read_portion(xid loc, const std::string& name, int rank, H5T_class_t cls,
                        hid_t memory_type, const hsize_t* start, const hsize_t* count,
                        void* values) {
  return xmdf_p_read_blocks(loc, name, rank, cls, memory_type, 1, start, count, values);
}

// Reads the union of `n` blocks in one transfer into a packed buffer. `starts` and `counts` are
// flat arrays of n * rank entries. Elements arrive in the dataset's row-major order and not block
// by block, so blocks listed out of order or interleaved along a row do not come out in list
// order. An element covered by two blocks is delivered once.
xid xmdf_p_read_blocks(xid loc, const std::string& name, int rank, H5T_class_t cls, hid_t memory_type, int n,
                       const hsize_t* starts, const hsize_t* counts, void* values) {
  if (n < 1) return XMDF_ERR_SIZE;
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != cls) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  // The rank must match before the loop, because HDF5 reads as many entries from `starts` and
  // `counts` as the dataspace has dimensions.
  if (H5Sget_simple_extent_ndims(s.get()) != rank) return XMDF_ERR_DATASET;
  const std::size_t r = static_cast<std::size_t>(rank);
  for (int i = 0; i < n; ++i) {
    // A new dataspace starts with everything selected, so the first block must replace the
    // selection and the later ones are added to it. With rank 2, block 1 takes its start from
    // starts[2] and starts[3].
    const herr_t st = H5Sselect_hyperslab(s.get(), i == 0 ? H5S_SELECT_SET : H5S_SELECT_OR, starts + i * r, nullptr,
                                          counts + i * r, nullptr);
    if (st < 0) return st;
  }
  // A selection may be set beyond the extent without an error. This check turns such a request
  // into XMDF_ERR_SIZE before any value is read.
  if (H5Sselect_valid(s.get()) <= 0) return XMDF_ERR_SIZE;
  // The memory space is one flat row of as many elements as are selected. Separate blocks of 2 x 3
  // and 1 x 3 give 6 + 3 = 9, so `values` must have room for 9.
  hsize_t selected = static_cast<hsize_t>(H5Sget_select_npoints(s.get()));
  H5Handle m = h5_space(H5Screate_simple(1, &selected, nullptr));
  if (!m.ok()) return m.get();
  return xmdf_p_dread(d.get(), memory_type, m.get(), s.get(), values);
}

// The scalar arguments serve as arrays of length 1, so taking their addresses is enough for rank
// 1.
xid xmdf_p_read_portion_1d_int(xid loc, const std::string& name, hsize_t start, hsize_t count,
                               int* values) {
  return xmdf_p_read_portion(loc, name, 1, H5T_INTEGER, H5T_NATIVE_INT, &start, &count, values);
}
namespace {
const char* const kPrivateSource = ".\\source\\xmdf_private";

// True also when the dataset or its type cannot be opened. Only a dataset known to be of another
// class gives false, which keeps the message in xmdf_p_read_portion_1d_double from being printed
// for a missing name.
bool is_float_dataset(xid loc, const std::string& name) {
  H5Silence quiet;
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return true;  // the read itself reports the missing dataset
  H5Handle t = h5_type(H5Dget_type(d.get()));
  return !t.ok() || H5Tget_class(t.get()) == H5T_FLOAT;
}
}  // namespace

xid xmdf_p_read_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  double* values) {
  // Checked ahead of the read only to print the message; xmdf_p_read_portion would refuse the
  // wrong class as well, with the same XMDF_ERR_DATASET.
  if (!is_float_dataset(loc, name)) {
    std::printf("%s:%d: ERROR: dataset must be H5T_FLOAT\n", kPrivateSource, 1223);
    return XMDF_ERR_DATASET;
  }
  return xmdf_p_read_portion(loc, name, 1, H5T_FLOAT, H5T_NATIVE_DOUBLE, &start, &count, values);
}

// Follows the same steps as xmdf_p_read_portion with rank 2 and class H5T_FLOAT, but prints a line
// for most failures. It is written out in full because the messages need values from inside the
// steps, so a change to the checks in xmdf_p_read_blocks has to be repeated here. The numbers
// after the source name are literals and do not follow edits to this code.
xid xfpReadDset2DDoublePortion(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], double* values) {
  const char* const src = kPrivateSource;
  const char* const fn = "xfpReadDset2DDoublePortion";
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) {
    std::printf("%s:%d: ERROR in %s: %lld %lld %s\n", src, 1811, fn, (long long)d.get(),
                (long long)loc, name.c_str());
    return XMDF_ERR_DATASET;
  }
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) {
    std::printf("%s:%d: ERROR in %s: %lld\n", src, 1819, fn, (long long)t.get());
    return t.get();
  }
  const H5T_class_t cls = H5Tget_class(t.get());
  if (cls != H5T_FLOAT) {
    std::printf("%s:%d: ERROR in %s: Classtype %d != H5T_FLOAT\n", src, 1827, fn,
                static_cast<int>(cls));
    return XMDF_ERR_DATASET;
  }
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) {
    std::printf("%s:%d: ERROR in %s: %lld\n", src, 1835, fn, (long long)s.get());
    return XMDF_ERR_DATASET;
  }
  if (H5Sis_simple(s.get()) <= 0) {
    std::printf("%s:%d: ERROR in %s: NOT H5Sis_simple!\n", src, 1844, fn);
    return XMDF_ERR_DATASET;
  }
  const int rank = H5Sget_simple_extent_ndims(s.get());
  if (rank != 2) {
    // The first number is the status of the rank query, 0 when it worked, and the second is the
    // rank found: a 3-D dataset prints "0 3".
    std::printf("%s:%d: ERROR in %s: %d %d\n", src, 1858, fn, rank < 0 ? rank : 0, rank);
    return XMDF_ERR_DATASET;
  }
  herr_t sel = H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start, nullptr, count, nullptr);
  if (sel < 0) {
    std::printf("%s:%d: ERROR in %s: %d\n", src, 1875, fn, sel);
    return sel;
  }
  // The one failure here that returns without a message: a portion reaching past the dataset's
  // extent.
  if (H5Sselect_valid(s.get()) <= 0) return XMDF_ERR_SIZE;
  hsize_t n = static_cast<hsize_t>(H5Sget_select_npoints(s.get()));
  H5Handle m = h5_space(H5Screate_simple(1, &n, nullptr));
  if (!m.ok()) {
    std::printf("%s:%d: ERROR in %s: %lld %lld\n", src, 1891, fn, (long long)m.get(), (long long)n);
    return m.get();
  }
  herr_t rd = xmdf_p_dread(d.get(), H5T_NATIVE_DOUBLE, m.get(), s.get(), values);
  if (rd < 0) std::printf("%s:%d: ERROR in %s: %d\n", src, 1903, fn, rd);
  return rd;
}
xid xmdf_p_read_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], float* values) {
  return xmdf_p_read_portion(loc, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, values);
}
// Class H5T_INTEGER takes in signed and unsigned types of the widths in standard_stored_type. HDF5
// clamps a stored value that does not fit the memory type to the nearest limit.
xid xmdf_p_read_portion_2d_int(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], int* values) {
  return xmdf_p_read_portion(loc, name, 2, H5T_INTEGER, H5T_NATIVE_INT, start, count, values);
}
xid xmdf_p_read_portion_2d_uchar(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], unsigned char* values) {
  return xmdf_p_read_portion(loc, name, 2, H5T_INTEGER, H5T_NATIVE_UCHAR, start, count, values);
}
xid xmdf_p_read_portion_3d_double(xid loc, const std::string& name, const hsize_t start[3],
                                  const hsize_t count[3], double* values) {
  return xmdf_p_read_portion(loc, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, start, count, values);
}
xid xmdf_p_read_portion_3d_float(xid loc, const std::string& name, const hsize_t start[3],
                                 const hsize_t count[3], float* values) {
  return xmdf_p_read_portion(loc, name, 3, H5T_FLOAT, H5T_NATIVE_FLOAT, start, count, values);
}

// start[0] decays to a pointer to the first of n * 2 contiguous entries, the flat layout
// xmdf_p_read_blocks expects. `n` must match the number of rows in both arrays.
xid xmdf_p_read_blocks_2d_float(xid loc, const std::string& name, int n, const hsize_t start[][2],
                                const hsize_t count[][2], float* values) {
  return xmdf_p_read_blocks(loc, name, 2, H5T_FLOAT, H5T_NATIVE_FLOAT, n, start[0], count[0], values);
}

xid xmdf_p_read_blocks_3d_double(xid loc, const std::string& name, int n, const hsize_t start[][3],
                                 const hsize_t count[][3], double* values) {
  return xmdf_p_read_blocks(loc, name, 3, H5T_FLOAT, H5T_NATIVE_DOUBLE, n, start[0], count[0], values);
}

// ---- Partial writes with extension ----------------------------------------------------

xid xmdf_p_write_portion(xid loc, const std::string& name, int rank, const hsize_t* start,
                         const hsize_t* count, hid_t memory_type, const void* values) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int r = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), r, cur, max) < 0 || r != rank) return XMDF_ERR_DATASET;
  // Starting from the current extents means a dimension can only grow: a write inside the dataset
  // never shrinks it.
  std::vector<hsize_t> grown(cur);
  bool grows = false;
  for (int i = 0; i < rank; ++i) {
    // The end of the block, exclusive. With 10 elements stored, start 8 and count 5 need 13, so
    // the dataset grows to 13; with a maximum of 12 the write is refused. Starting at 12 instead
    // would leave elements 10 and 11 at the fill value.
    const hsize_t need = start[i] + count[i];
    if (need > grown[i]) {
      grown[i] = need;
      grows = true;
    }
    if (max[i] != H5S_UNLIMITED && grown[i] > max[i]) return XMDF_ERR_DATASET;
  }
  H5Handle t = h5_type(H5Dget_type(d.get()));
  // Only the classes must agree, so doubles may go into a float dataset and HDF5 converts them,
  // but integers may not.
  if (!t.ok() || H5Tget_class(t.get()) != H5Tget_class(memory_type)) return XMDF_ERR_DATASET;
  if (grows && H5Dset_extent(d.get(), grown.data()) < 0) return XMDF_ERR_DATASET;
  // The earlier dataspace is a snapshot of the old extent. It has to be fetched again after
  // H5Dset_extent, or the selection would lie outside it.
  s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return XMDF_ERR_DATASET;
  if (H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start, nullptr, count, nullptr) < 0)
    return XMDF_ERR_DATASET;
  // The memory space has the shape of the block, so `values` is packed in row-major order without
  // gaps.
  H5Handle m = h5_space(H5Screate_simple(rank, count, nullptr));
  if (!m.ok()) return XMDF_ERR_DATASET;
  herr_t st = xmdf_p_dwrite(d.get(), memory_type, m.get(), s.get(), values);
  return st < 0 ? XMDF_ERR_DATASET : st;
}

// Has no skip setting, like the other portion writes: the values are written even while
// xmdf_p_skipping is true.
xid xmdf_p_write_portion_1d(xid loc, const std::string& name, hsize_t start, hsize_t count,
                            hid_t memory_type, const void* values) {
  return xmdf_p_write_portion(loc, name, 1, &start, &count, memory_type, values);
}
xid xmdf_p_write_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                   const double* values) {
  return xmdf_p_write_portion_1d(loc, name, start, count, H5T_NATIVE_DOUBLE, values);
}
xid xmdf_p_write_portion_1d_float(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  const float* values) {
  return xmdf_p_write_portion_1d(loc, name, start, count, H5T_NATIVE_FLOAT, values);
}
xid xmdf_p_write_portion_2d(xid loc, const std::string& name, const hsize_t start[2],
                            const hsize_t count[2], hid_t memory_type, const void* values) {
  return xmdf_p_write_portion(loc, name, 2, start, count, memory_type, values);
}
xid xmdf_p_write_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                  const hsize_t count[2], const float* values) {
  return xmdf_p_write_portion(loc, name, 2, start, count, H5T_NATIVE_FLOAT, values);
}
xid xmdf_p_write_portion_3d(xid loc, const std::string& name, const hsize_t start[3],
                            const hsize_t count[3], hid_t memory_type, const void* values) {
  return xmdf_p_write_portion(loc, name, 3, start, count, memory_type, values);
}

// ---- Appends --------------------------------------------------------------------------

xid xmdf_p_append(xid loc, const std::string& name, int rank, int dim, const hsize_t* fixed,
                  H5T_class_t cls, hid_t memory_type, hsize_t count, const void* values,
                  bool honour_skip) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  if (H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int r = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), r, cur, max) < 0 || r != rank) return XMDF_ERR_DATASET;
  int k = 0;
  for (int i = 0; i < rank; ++i) {
    if (i == dim) continue;
    // `k` advances only for dimensions other than `dim`. With rank 3 and dim 0, fixed[0] is
    // compared with extent 1 and fixed[1] with extent 2.
    if (cur[static_cast<std::size_t>(i)] != fixed[k++]) return XMDF_ERR_DATASET;
  }
  // The old length is also the index of the first new slice. For extents {5, 3}, dim 0 and count 2
  // the dataset grows to {7, 3}, the selection starts at {5, 0} with size {2, 3}, and 6 values are
  // written.
  const hsize_t n0 = cur[static_cast<std::size_t>(dim)];
  std::vector<hsize_t> grown(cur);
  grown[static_cast<std::size_t>(dim)] = n0 + count;
  if (max[static_cast<std::size_t>(dim)] != H5S_UNLIMITED &&
      grown[static_cast<std::size_t>(dim)] > max[static_cast<std::size_t>(dim)])
    return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok() || H5Tget_class(t.get()) != cls) return XMDF_ERR_DATASET;
  if (H5Dset_extent(d.get(), grown.data()) < 0) return XMDF_ERR_DATASET;
  // Fetched again because the handle from before the resize still describes the old extent, which
  // does not contain the new slab.
  s = h5_space(H5Dget_space(d.get()));
  if (!s.ok()) return s.get();
  // `cnt` is copied from the old extents, so the slab spans the other dimensions in full; only the
  // entry for `dim` is then replaced.
  std::vector<hsize_t> start(static_cast<std::size_t>(rank), 0), cnt(cur);
  start[static_cast<std::size_t>(dim)] = n0;
  cnt[static_cast<std::size_t>(dim)] = count;
  if (H5Sselect_hyperslab(s.get(), H5S_SELECT_SET, start.data(), nullptr, cnt.data(), nullptr) < 0)
    return XMDF_ERR_DATASET;
  H5Handle m = h5_space(H5Screate_simple(rank, cnt.data(), nullptr));
  if (!m.ok()) return m.get();
  // By now the dataset has grown. With skipping on, the new slab stays without these values while
  // the extents come out as they would after a real append.
  if (honour_skip && xmdf_p_skipping()) return 0;
  return xmdf_p_dwrite(d.get(), memory_type, m.get(), s.get(), values);
}

// The 1-D double and float appends honour the skip setting; the integer one and those for 2-D and
// 3-D data write regardless.
xid xmdf_p_append_1d_double(xid loc, const std::string& name, hsize_t count, const double* v) {
  return xmdf_p_append(loc, name, 1, 0, nullptr, H5T_FLOAT, H5T_NATIVE_DOUBLE, count, v, true);
}
xid xmdf_p_append_1d_float(xid loc, const std::string& name, hsize_t count, const float* v) {
  return xmdf_p_append(loc, name, 1, 0, nullptr, H5T_FLOAT, H5T_NATIVE_FLOAT, count, v, true);
}
xid xmdf_p_append_1d_int(xid loc, const std::string& name, hsize_t count, const int* v) {
  return xmdf_p_append(loc, name, 1, 0, nullptr, H5T_INTEGER, H5T_NATIVE_INT, count, v, false);
}
xid xmdf_p_append_rows_2d_float(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const float* v) {
  return xmdf_p_append(loc, name, 2, 0, &cols, H5T_FLOAT, H5T_NATIVE_FLOAT, count, v, false);
}
xid xmdf_p_append_rows_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                 const double* v) {
  return xmdf_p_append(loc, name, 2, 0, &cols, H5T_FLOAT, H5T_NATIVE_DOUBLE, count, v, false);
}
// Appends along the second dimension. The new slab is {rows, count}, so `v` is ordered row by row:
// with 2 rows and count 3, v[0] to v[2] extend row 0 and v[3] to v[5] row 1.
xid xmdf_p_append_cols_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t rows,
                                 const double* v) {
  return xmdf_p_append(loc, name, 2, 1, &rows, H5T_FLOAT, H5T_NATIVE_DOUBLE, count, v, false);
}
// `c1` and `c2` are the stored second and third extents, and `v` holds count * c1 * c2 values with
// the last dimension varying fastest.
xid xmdf_p_append_rows_3d_double(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                 hsize_t c2, const double* v) {
  const hsize_t fixed[2] = {c1, c2};
  return xmdf_p_append(loc, name, 3, 0, fixed, H5T_FLOAT, H5T_NATIVE_DOUBLE, count, v, false);
}
xid xmdf_p_append_rows_3d_float(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                hsize_t c2, const float* v) {
  const hsize_t fixed[2] = {c1, c2};
  return xmdf_p_append(loc, name, 3, 0, fixed, H5T_FLOAT, H5T_NATIVE_FLOAT, count, v, false);
}
xid xmdf_p_append_rows_2d_uchar(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const unsigned char* v) {
  return xmdf_p_append(loc, name, 2, 0, &cols, H5T_INTEGER, H5T_NATIVE_UCHAR, count, v, false);
}

// ---- String datasets ------------------------------------------------------------------

xid xmdf_p_open_fixed_string(xid loc, const std::string& name, H5Handle& d, H5Handle& t) {
  d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != H5T_STRING || H5Tis_variable_str(t.get()) > 0)
    return XMDF_ERR_TYPE_CLASS;
  return 1;
}

namespace {

// Variable-length strings (the form other writers, h5py among them, give a text by
// default) read into `texts`, one per element; `read` reads with the memory type given.
// HDF5 converts no text between character sets: the memory type takes the stored one's
// (h5py writes UTF-8).
template <class Read>
herr_t read_variable_strings(hid_t stored, hid_t space, std::size_t count, std::vector<std::string>& texts,
                             Read read) {
  H5Handle mt = h5_type(H5Tcopy(H5T_C_S1));
  if (!mt.ok() || H5Tset_size(mt.get(), H5T_VARIABLE) < 0 || H5Tset_cset(mt.get(), H5Tget_cset(stored)) < 0)
    return -1;
  // The pointers start as null so that the reclaim below finds only memory the read handed out,
  // also when the read stops early.
  std::vector<char*> ptrs(count, nullptr);
  const herr_t st = read(mt.get(), ptrs.data());
  if (st >= 0) {
    texts.clear();
    // The text is copied before the reclaim frees HDF5's memory. A null pointer, which HDF5 gives
    // for an element that was not written, becomes an empty string.
    for (char* p : ptrs) texts.emplace_back(p ? p : "");
  }
  // HDF5 allocated the strings during the read, and this gives them back, after a failed read as
  // well. It walks `space`, so that must describe exactly `count` elements.
  H5Dvlen_reclaim(mt.get(), space, H5P_DEFAULT, ptrs.data());
  return st;
}

}  // namespace

// Accepts both fixed and variable-length storage and changes `text` only when the read succeeds.
xid xmdf_p_read_string_dataset(xid loc, const std::string& name, std::string& text) {
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  if (!d.ok()) return d.get();
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != H5T_STRING) return XMDF_ERR_TYPE_CLASS;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASPACE;
  // One string: 1-D of extent 1, or a scalar.
  hsize_t dim = 0;
  const int rank = H5Sget_simple_extent_ndims(s.get());
  // For a scalar `dim` stays 0 and is not tested, because the extent check applies to rank 1
  // alone. Several strings in one dataset give XMDF_ERR_SIZE.
  if (rank > 1 || (rank == 1 && (H5Sget_simple_extent_dims(s.get(), &dim, nullptr) < 0 || dim != 1)))
    return XMDF_ERR_SIZE;
  if (H5Tis_variable_str(t.get()) > 0) {
    std::vector<std::string> texts;
    const herr_t st = read_variable_strings(t.get(), s.get(), 1, texts, [&](hid_t mt, char** p) {
      return xmdf_p_dread(d.get(), mt, H5S_ALL, H5S_ALL, p);
    });
    if (st >= 0) text = texts.at(0);
    return st;
  }
  const std::size_t size = H5Tget_size(t.get());
  // One byte more than stored, so that a string stored without its NUL still ends.
  H5Handle mt = h5_type(xmdf_p_string_type(size + 1));
  // HDF5 refuses to convert between character sets, so the memory type has to take the stored
  // one's or a UTF-8 text could not be read.
  if (!mt.ok() || H5Tset_cset(mt.get(), H5Tget_cset(t.get())) < 0) return mt.ok() ? -1 : mt.get();
  std::vector<char> buf(size + 1, '\0');
  herr_t st = xmdf_p_dread(d.get(), mt.get(), H5S_ALL, H5S_ALL, buf.data());
  // Copies up to the first NUL, so padding is dropped. A stored size of 5 holding "hello" without
  // a NUL is read into 6 bytes, the last of which ends it.
  if (st >= 0) text.assign(buf.data());
  return st;
}

// Creates a 1-D dataset with one string whose size fits the text, NUL included: "abc" is stored
// with size 4. The name must not be in use, as H5Dcreate2 fails on an existing link.
xid xmdf_p_write_string_dataset(xid loc, const std::string& name, const std::string& text) {
  const std::string s(text.c_str());  // a NUL inside ends the text
  H5Handle t = h5_type(xmdf_p_string_type(s.size() + 1));
  if (!t.ok()) return t.get();
  const hsize_t one = 1;
  H5Handle sp = h5_space(H5Screate_simple(1, &one, &one));
  if (!sp.ok()) return sp.get();
  H5Handle d = h5_dataset(
      H5Dcreate2(loc, name.c_str(), t.get(), sp.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
  if (!d.ok()) return d.get();
  return xmdf_p_dwrite(d.get(), t.get(), H5S_ALL, H5S_ALL, s.c_str());
}

// `strings` is one flat block of `n` slots, each length + 1 bytes wide and ended by a NUL. With n
// 3 and length 7 that is 24 bytes, and the third string starts at byte 16.
xid xmdf_p_write_string_array(xid loc, const std::string& name, int n, int length,
                              const char* strings) {
  if (n <= 0 || length < 0) return XMDF_ERR_SIZE;
  H5Handle t = h5_type(xmdf_p_string_type(static_cast<std::size_t>(length) + 1));
  if (!t.ok()) return t.get();
  DatasetCreationDesc dcd;
  xmdf_p_dcd_init(dcd, 1, true, 9);
  // A single chunk holds the whole array, and the maximum equals the current extent, so the
  // dataset cannot grow later.
  xmdf_p_dcd_set_dim(dcd, 0, static_cast<hsize_t>(n), static_cast<hsize_t>(n),
                     static_cast<hsize_t>(n));
  return xmdf_p_create_write_dataset(loc, name, dcd, t.get(), t.get(), strings, false);
}

// ---- Attributes -----------------------------------------------------------------------

xid xmdf_p_attribute_exists(xid loc, const std::string& name, bool& exists) {
  H5Silence quiet;
  hid_t a = H5Aopen(loc, name.c_str(), H5P_DEFAULT);
  exists = a > 0;
  if (a >= 0) H5Aclose(a);
  return 1;
}

xid xmdf_p_read_string_attr(xid loc, const std::string& name, int count,
                            std::vector<std::string>& texts) {
  hid_t aid;
  {
    // The inner block limits `quiet` to the open, since a missing attribute is an ordinary outcome
    // for callers, who see it as a negative result.
    H5Silence quiet;
    aid = H5Aopen(loc, name.c_str(), H5P_DEFAULT);
  }
  H5Handle a = h5_attr(aid);
  if (!a.ok()) return a.get();
  H5Handle t = h5_type(H5Aget_type(a.get()));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != H5T_STRING) return XMDF_ERR_TYPE_CLASS;
  const std::size_t size = H5Tget_size(t.get());
  H5Handle s = h5_space(H5Aget_space(a.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASPACE;
  const int rank = H5Sget_simple_extent_ndims(s.get());
  if (rank < 0) return XMDF_ERR_DATASPACE;
  // A scalar attribute counts as one string, so it is accepted only for count 1. A 1-D attribute
  // must have exactly `count` elements; a larger one is not cut short.
  if (rank == 0) {
    if (count != 1) return XMDF_ERR_SIZE;
  } else if (rank == 1) {
    hsize_t dim = 0;
    if (H5Sget_simple_extent_dims(s.get(), &dim, nullptr) < 0) return XMDF_ERR_DATASPACE;
    if (count < 0 || dim != static_cast<hsize_t>(count)) return XMDF_ERR_SIZE;
  } else {
    return XMDF_ERR_SIZE;
  }
  // Must be decided before the fixed-length path: for variable-length strings H5Tget_size gives
  // the size of the in-memory descriptor and not of a text, so `size` is of no use for them.
  if (H5Tis_variable_str(t.get()) > 0)
    return read_variable_strings(t.get(), s.get(), static_cast<std::size_t>(count), texts,
                                 [&](hid_t mt, char** p) { return xmdf_p_aread(a.get(), mt, p); });
  H5Handle mt = h5_type(xmdf_p_string_type(size + 1));
  if (!mt.ok() || H5Tset_cset(mt.get(), H5Tget_cset(t.get())) < 0) return mt.ok() ? -1 : mt.get();
  // Each string gets a slot one byte wider than stored, so a text that fills its stored size still
  // ends in a NUL. With count 2 and size 4 the buffer has 10 bytes and the second string begins at
  // byte 5.
  std::vector<char> buf(static_cast<std::size_t>(count) * (size + 1), '\0');
  herr_t st = xmdf_p_aread(a.get(), mt.get(), buf.data());
  if (st >= 0) {
    texts.clear();
    for (int i = 0; i < count; ++i)
      texts.emplace_back(buf.data() + static_cast<std::size_t>(i) * (size + 1));
  }
  return st;
}

namespace {

// Shared by the int, float and double readers. The stored class must equal `cls`, so an integer
// attribute is not read as floating point, while a different width or byte order within the class
// is converted. The number of stored values must equal `count`, so `values` is filled exactly.
xid read_numeric_attr(hid_t a, H5T_class_t cls, hid_t memory_type, int count, void* values) {
  H5Handle t = h5_type(H5Aget_type(a));
  if (!t.ok()) return t.get();
  if (H5Tget_class(t.get()) != cls) return XMDF_ERR_TYPE_CLASS;
  H5Handle s = h5_space(H5Aget_space(a));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASPACE;
  // A scalar holds one value: the form other writers give a single number.
  const int rank = H5Sget_simple_extent_ndims(s.get());
  if (rank == 0) return count == 1 ? xmdf_p_aread(a, memory_type, values) : XMDF_ERR_SIZE;
  if (rank != 1) return XMDF_ERR_DATASPACE;
  hsize_t dim = 0;
  if (H5Sget_simple_extent_dims(s.get(), &dim, nullptr) < 0) return XMDF_ERR_DATASPACE;
  if (count < 0 || dim != static_cast<hsize_t>(count)) return XMDF_ERR_SIZE;
  return xmdf_p_aread(a, memory_type, values);
}

// Creates a new 1-D attribute and writes it. It does not replace: H5Acreate2 fails when the name
// is already taken, and that negative id is returned. The float, double and string writers go
// straight here, so they work once per name on an object.
xid create_write_attr(xid loc, const std::string& name, hid_t storage_type, hid_t memory_type,
                      int count, const void* values) {
  if (count <= 0) return XMDF_ERR_SIZE;
  const hsize_t dim = static_cast<hsize_t>(count);
  H5Handle s = h5_space(H5Screate_simple(1, &dim, &dim));
  if (!s.ok()) return s.get();
  H5Handle a =
      h5_attr(H5Acreate2(loc, name.c_str(), storage_type, s.get(), H5P_DEFAULT, H5P_DEFAULT));
  if (!a.ok()) return a.get();
  return xmdf_p_awrite(a.get(), memory_type, values);
}

}  // namespace

xid xmdf_p_read_int_attr(xid loc, const std::string& name, int count, int* values) {
  H5Handle a = h5_attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT));
  if (!a.ok()) return a.get();
  return read_numeric_attr(a.get(), H5T_INTEGER, H5T_NATIVE_INT, count, values);
}

xid xmdf_p_read_float_attr(xid loc, const std::string& name, int count, float* values) {
  bool exists = false;
  // Probing first gives a missing attribute the plain XMDF_FAILURE, without the failed open that
  // the int and double readers go through.
  xmdf_p_attribute_exists(loc, name, exists);
  if (!exists) return XMDF_FAILURE;
  H5Handle a = h5_attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT));
  if (!a.ok()) return a.get();
  return read_numeric_attr(a.get(), H5T_FLOAT, H5T_NATIVE_FLOAT, count, values);
}

xid xmdf_p_read_double_attr(xid loc, const std::string& name, int count, double* values) {
  H5Handle a = h5_attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT));
  if (!a.ok()) return a.get();
  return read_numeric_attr(a.get(), H5T_FLOAT, H5T_NATIVE_DOUBLE, count, values);
}

xid xmdf_p_write_string_attr(xid loc, const std::string& name, const std::string& text) {
  // Cuts the text at its first NUL, so that the stored size matches what a reader will get back.
  const std::string s(text.c_str());
  H5Handle t = h5_type(xmdf_p_string_type(s.size() + 1));
  if (!t.ok()) return t.get();
  return create_write_attr(loc, name, t.get(), t.get(), 1, s.c_str());
}

// Unlike the other attribute writers this one can be repeated: an existing attribute is
// overwritten in place, provided the count is the same. Its stored type stays as it is, and HDF5
// converts from native int.
xid xmdf_p_write_int_attr(xid loc, const std::string& name, int count, const int* values) {
  if (count <= 0) return XMDF_ERR_SIZE;
  bool exists = false;
  xmdf_p_attribute_exists(loc, name, exists);
  if (!exists) return create_write_attr(loc, name, H5T_NATIVE_INT, H5T_NATIVE_INT, count, values);
  H5Handle a = h5_attr(H5Aopen(loc, name.c_str(), H5P_DEFAULT));
  if (!a.ok()) return a.get();
  // An attribute keeps its first extent; a write of another count would read past the
  // caller's values (or leave stale ones), so it is refused.
  H5Handle s = h5_space(H5Aget_space(a.get()));
  if (!s.ok()) return s.get();
  if (H5Sget_simple_extent_npoints(s.get()) != count) return XMDF_ERR_SIZE;
  return xmdf_p_awrite(a.get(), H5T_NATIVE_INT, values);
}

xid xmdf_p_write_float_attr(xid loc, const std::string& name, int count, const float* values) {
  return create_write_attr(loc, name, xmdf_p_float_type(), H5T_NATIVE_FLOAT, count, values);
}

xid xmdf_p_write_double_attr(xid loc, const std::string& name, int count, const double* values) {
  return create_write_attr(loc, name, xmdf_p_double_type(), H5T_NATIVE_DOUBLE, count, values);
}

}  // namespace qel

namespace qel {

// ---- Indexed and strided helpers ------------------------------------------------------

namespace {
// Whether dataset `name` stands with exactly `rank` extents equal to `extents`; their
// product in `total`.
xid stored_extents_are(xid loc, const std::string& name, int rank, const hsize_t* extents,
                       hsize_t& total) {
  int r = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_dataset_dims(loc, name, r, cur, max) < 0 || r != rank) return XMDF_ERR_DATASET;
  // Starts at 1 so that rank 0 counts one element. An extent of 0 makes the total 0, and it is
  // usable only when the result is 1.
  total = 1;
  for (int i = 0; i < rank; ++i) {
    if (cur[static_cast<std::size_t>(i)] != extents[i]) return XMDF_ERR_DATASET;
    total *= extents[i];
  }
  return 1;
}
}  // namespace

// Reads an integer dataset whose shape must equal `extents`. The span may be longer than needed
// and its tail stays untouched: extents {4, 3} need 12 places, and fewer give XMDF_ERR_SIZE.
xid xmdf_p_read_whole_int_dims(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<int> values) {
  hsize_t total = 1;
  if (xid st = stored_extents_are(loc, name, rank, extents, total); st < 0) return st;
  if (total > values.size()) return XMDF_ERR_SIZE;
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok() || H5Tget_class(t.get()) != H5T_INTEGER) return XMDF_ERR_TYPE_CLASS;
  return xmdf_p_dread(d.get(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, values.data());
}

// Reads doubles, placing them by position when an "Indices" dataset stands in the same `loc`.
// Without it the data goes straight into `values`. With it, data {7, 8, 9} and indices {2, -1, 0}
// set values[2] to 7 and values[0] to 9, while values[1] keeps what the caller put there; callers
// should therefore fill `values` with a default first.
xid xmdf_p_read_indexed_double(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<double> values) {
  hsize_t total = 1;
  if (xid st = stored_extents_are(loc, name, rank, extents, total); st < 0) return st;
  H5Handle d = h5_dataset(H5Dopen2(loc, name.c_str(), H5P_DEFAULT));
  H5Handle t = h5_type(H5Dget_type(d.get()));
  if (!t.ok() || H5Tget_class(t.get()) != H5T_FLOAT) return XMDF_ERR_TYPE_CLASS;
  if (!xmdf_p_dataset_exists(loc, "Indices")) {
    if (total > values.size()) return XMDF_ERR_SIZE;
    return xmdf_p_dread(d.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, values.data());
  }
  // The stored data can be longer than `values` and in another order, so it is read into a buffer
  // of its own before it is distributed.
  std::vector<double> raw(total);
  herr_t st = xmdf_p_dread(d.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, raw.data());
  if (st < 0) return st;
  int ir = 0;
  std::vector<hsize_t> icur, imax;
  if (xmdf_p_dataset_dims(loc, "Indices", ir, icur, imax) < 0 || ir < 1) return XMDF_ERR_DATASET;
  hsize_t itotal = 1;
  for (hsize_t e : icur) itotal *= e;
  // Read as double whatever numeric type it is stored in, which lets one path serve integer and
  // floating indices.
  std::vector<double> idx(itotal);
  H5Handle di = h5_dataset(H5Dopen2(loc, "Indices", H5P_DEFAULT));
  st = xmdf_p_dread(di.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, idx.data());
  if (st < 0) return st;
  // Positions outside the caller's output are skipped rather than written past its end;
  // an "Indices" with an empty later extent holds no entries at all.
  for (hsize_t j = 0; j < icur[0] && j < raw.size() && j < idx.size(); ++j) {
    const double x = idx[j];
    // The upper limit is compared as double, before the cast, because a value too large for the
    // integer type could not be converted. Negative entries mark data that has no place in the
    // output.
    if (x == -1.0 || x < 0.0 || x >= static_cast<double>(values.size())) continue;
    values[static_cast<std::size_t>(x)] = raw[j];
  }
  return st;
}

namespace {
// Runs of `run` elements, the source (gather) or destination (scatter) advancing by
// run + gap elements after each run.
template <class T>
xid gather(std::span<const T> source, int runs, int gap, int run, int start, std::vector<T>& out) {
  // Copies `runs` stretches out of a longer sequence into a packed vector. With start 1, run 2,
  // gap 1 and runs 3 the stride is 3, and elements 1, 2, 4, 5, 7 and 8 are taken. `source` must
  // not be a view of `out`, which is cleared before the copying starts.
  if (runs < 0 || gap < 0 || run < 0 || start < 0) return XMDF_ERR_SIZE;
  const std::size_t stride = static_cast<std::size_t>(run) + static_cast<std::size_t>(gap);
  // The last run needs no gap after it, so the example above needs 1 + 2 * 3 + 2 = 9 elements. The
  // test of `runs` comes first because with 0 runs the subtraction gives -1, which turns into a
  // huge unsigned number. No runs is valid and yields an empty result.
  if (runs > 0 && static_cast<std::size_t>(start) + (runs - 1) * stride + run > source.size())
    return XMDF_ERR_SIZE;
  out.clear();
  for (int r = 0; r < runs; ++r) {
    const auto first = source.begin() + static_cast<std::ptrdiff_t>(start + r * stride);
    out.insert(out.end(), first, first + run);
  }
  return 1;
}
template <class T>
xid scatter(std::span<const T> source, std::span<T> dest, int runs, int gap, int run, int start) {
  // The reverse of gather: `source` is packed and the runs are spread over `dest`, whose gaps and
  // elements before `start` keep their values. Success is 0 here but 1 in gather, so callers
  // should test for a negative result.
  if (runs < 0 || gap < 0 || run < 0 || start < 0) return XMDF_ERR_SIZE;
  const std::size_t stride = static_cast<std::size_t>(run) + static_cast<std::size_t>(gap);
  // Both ends are checked before the first copy, so a refused call leaves `dest` unchanged. The
  // source needs runs * run elements and the destination the same reach as in gather.
  if (source.size() < static_cast<std::size_t>(runs) * static_cast<std::size_t>(run) ||
      (runs > 0 && static_cast<std::size_t>(start) + (runs - 1) * stride + run > dest.size()))
    return XMDF_ERR_SIZE;
  // Source runs are `run` apart and destination runs `stride` apart. With start 1, run 2 and gap
  // 1, the second run goes from source elements 2 and 3 to destination elements 4 and 5.
  for (int r = 0; r < runs; ++r)
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(r) * run, run,
                dest.begin() + static_cast<std::ptrdiff_t>(start + r * stride));
  return 0;
}
}  // namespace

xid xmdf_p_gather_doubles(std::span<const double> source, int runs, int gap, int run, int start,
                          std::vector<double>& out) {
  return gather(source, runs, gap, run, start, out);
}
xid xmdf_p_scatter_doubles(std::span<const double> source, std::span<double> dest, int runs,
                           int gap, int run, int start) {
  return scatter(source, dest, runs, gap, run, start);
}
xid xmdf_p_gather_ints(std::span<const int> source, int runs, int gap, int run, int start,
                       std::vector<int>& out) {
  return gather(source, runs, gap, run, start, out);
}
xid xmdf_p_scatter_ints(std::span<const int> source, std::span<int> dest, int runs, int gap,
                        int run, int start) {
  return scatter(source, dest, runs, gap, run, start);
}

}  // namespace qel
