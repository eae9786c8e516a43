// Private building blocks of the model-data library: its process state, HDF5 handle
// guards, dataset and attribute helpers and the time-step portion layer. Nothing outside
// src/xmdf includes this header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmdf/xmdf.h"

namespace qel {

// ---- Calling layer --------------------------------------------------------------------

/// The calling layer's way out: `value` (a library status) is left in `status` and returned.
inline xid xf_put(xid& status, xid value) {
  status = value;
  return value;
}

// ---- Library state --------------------------------------------------------------------

/// The whole process-wide state of the library in one place.
struct XmdfState {
  bool initialised = false;
  hid_t float_type = -1;            // storage type of single-precision values the library creates
  hid_t double_type = -1;           // storage type of double-precision values
  std::vector<std::string> errors;  // at most kMaxErrors messages, each at most 255 chars
  bool has_error_list = false;
  bool skip_write = false;
  int skip_write_value = 0;
  std::uint64_t piece_size = 2000000;
};
/// The most messages the error list keeps.
inline constexpr int kMaxErrors = 256;
/// The library's one state record.
XmdfState& xmdf_state();

/// Starts HDF5 (without its shutdown at exit); nothing once it is up.
void xmdf_p_open_library();
/// Initialises the library when it is not yet initialised and installs the error handler.
void xmdf_p_ensure_init();
/// Makes HDF5 report its errors into the library's error list instead of on the console.
void xmdf_p_install_error_handler();
/// The storage type of single-precision values (starts the library when needed).
xid xmdf_p_float_type();
/// The storage type of double-precision values (starts the library when needed).
xid xmdf_p_double_type();
/// The number of values read at a time when a row is walked in pieces.
std::uint64_t xmdf_p_piece_size();
/// Sets the number of values read at a time when a row is walked in pieces.
void xmdf_p_set_piece_size(std::uint64_t size);
/// Asks for value writes to be skipped while `value` is nonzero (datasets are still made).
void xmdf_p_set_skip_write(int value);
/// Withdraws the request to skip value writes.
void xmdf_p_clear_skip_write();
/// Whether a skip of value writes has been asked for (whatever its value).
bool xmdf_p_skip_write_flag();
/// The value given with the request to skip value writes (0 without one).
int xmdf_p_skip_write_value();
/// True when writes are to be skipped (switch on with a nonzero value).
bool xmdf_p_skipping();

/// Silences HDF5's automatic error function for the lifetime of the guard: probes for
/// things that may legitimately be absent must leave no messages.
class H5Silence {
 public:
  H5Silence();
  ~H5Silence();
  H5Silence(const H5Silence&) = delete;
  H5Silence& operator=(const H5Silence&) = delete;

 private:
  H5E_auto2_t func_ = nullptr;
  void* data_ = nullptr;
};

/// Owns one HDF5 identifier and closes it with the matching close call.
class H5Handle {
 public:
  using Closer = herr_t (*)(hid_t);
  H5Handle() = default;
  H5Handle(hid_t id, Closer closer) : id_(id), closer_(closer) {}
  ~H5Handle() { reset(); }
  H5Handle(H5Handle&& o) noexcept : id_(o.id_), closer_(o.closer_) { o.id_ = -1; }
  H5Handle& operator=(H5Handle&& o) noexcept {
    if (this != &o) {
      reset();
      id_ = o.id_;
      closer_ = o.closer_;
      o.id_ = -1;
    }
    return *this;
  }
  H5Handle(const H5Handle&) = delete;
  H5Handle& operator=(const H5Handle&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }
  hid_t release() {
    hid_t r = id_;
    id_ = -1;
    return r;
  }
  void reset() {
    if (id_ >= 0 && closer_) closer_(id_);
    id_ = -1;
  }

 private:
  hid_t id_ = -1;
  Closer closer_ = nullptr;
};

/// Owns a dataset identifier.
inline H5Handle h5_dataset(hid_t id) { return H5Handle(id, H5Dclose); }
/// Owns a group identifier.
inline H5Handle h5_group(hid_t id) { return H5Handle(id, H5Gclose); }
/// Owns a dataspace identifier.
inline H5Handle h5_space(hid_t id) { return H5Handle(id, H5Sclose); }
/// Owns a datatype identifier.
inline H5Handle h5_type(hid_t id) { return H5Handle(id, H5Tclose); }
/// Owns an attribute identifier.
inline H5Handle h5_attr(hid_t id) { return H5Handle(id, H5Aclose); }
/// Owns a property-list identifier.
inline H5Handle h5_plist(hid_t id) { return H5Handle(id, H5Pclose); }

/// Every read and write of values goes through these: H5Dread / H5Dwrite (H5Aread /
/// H5Awrite) when the stored type of the dataset (attribute) is one the library writes (an
/// IEEE float of 4 or 8 bytes, a standard integer of 1 to 8 bytes, or text), else -1
/// without calling HDF5. A damaged file can hold a type description of any bits, and
/// HDF5's conversion from such a type writes outside its buffers.
herr_t xmdf_p_dread(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, void* values);
/// The write twin of xmdf_p_dread: H5Dwrite's status, or -1 for a stored type the library does not
/// write.
herr_t xmdf_p_dwrite(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, const void* values);
/// The attribute twin of xmdf_p_dread: H5Aread's status, or -1 for a stored type the library does
/// not write.
herr_t xmdf_p_aread(hid_t attr, hid_t memory_type, void* values);
/// The attribute twin of xmdf_p_dwrite: H5Awrite's status, or -1 for a stored type the library does
/// not write.
herr_t xmdf_p_awrite(hid_t attr, hid_t memory_type, const void* values);

/// A null-terminated fixed-length string type of `size` bytes (a new type to close).
/// Returns the new type, or a negative status.
hid_t xmdf_p_string_type(std::size_t size);
/// True when `name` is a link below `loc` that opens as a dataset (silent probe).
bool xmdf_p_dataset_exists(xid loc, const std::string& name);
/// True when `name` is a link below `loc` that opens as a group (silent probe).
bool xmdf_p_group_exists(xid loc, const std::string& name);

// ---- Dataset creation description -----------------------------------------------------

/// How a dataset is to be made: rank, current, maximum and chunk extents, deflate level (-1 none),
/// filter flags and fill value.
struct DatasetCreationDesc {
  int rank = 0;
  std::vector<hsize_t> current, maximum, chunk;
  bool chunked = false;
  int deflate = -1;
  unsigned flags = 0;  // bit 0 szip, bit 1 shuffle
  bool fill_set = false;
  hid_t fill_type = -1;
  const void* fill_value = nullptr;
};

/// Starts a description of `rank` extents (all unset), chunked or not, with deflate level `deflate`
/// (-1 none) and no fill value.
void xmdf_p_dcd_init(DatasetCreationDesc& d, int rank, bool chunked, int deflate);
/// As xmdf_p_dcd_init, keeping the extents already set when the rank and chunking stay.
void xmdf_p_dcd_reset(DatasetCreationDesc& d, int rank, bool chunked, int deflate);
/// Sets the current, maximum and chunk extent of dimension `index` (from 0); returns 1, or
/// XMDF_ERR_SIZE for an index outside the rank.
xid xmdf_p_dcd_set_dim(DatasetCreationDesc& d, int index, hsize_t current, hsize_t maximum,
                       hsize_t chunk);
/// Sets the fill value (`value` of memory type `type`, held by the caller until the dataset is
/// made); returns 1.
xid xmdf_p_dcd_set_fill(DatasetCreationDesc& d, hid_t type, const void* value);
/// Switches szip compression on or off; returns 1.
xid xmdf_p_dcd_set_szip(DatasetCreationDesc& d, bool on);
/// Switches the shuffle filter on or off (it applies only with a compression); returns 1.
xid xmdf_p_dcd_set_shuffle(DatasetCreationDesc& d, bool on);
/// Drops the extents of a description.
void xmdf_p_dcd_free(DatasetCreationDesc& d);
/// A new dataspace of the description's current and maximum extents; its identifier, or a negative
/// status.
xid xmdf_p_dcd_dataspace(const DatasetCreationDesc& d);
/// A new creation property list with the description's chunks, filters and fill value; its
/// identifier, or a negative status.
xid xmdf_p_dcd_plist(const DatasetCreationDesc& d);

/// Creates dataset `name` below `loc` as described, of storage type `storage_type`, leaving it open
/// in `dataset`; returns its identifier, or a negative status.
xid xmdf_p_create_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                          hid_t storage_type, xid& dataset);
/// Creates and writes all values with `memory_type`; the dataset is closed.
/// `honour_skip`: leave the values out while writes are skipped (returns 0). Returns the write's
/// status, or the failed creation's.
xid xmdf_p_create_write_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                                hid_t storage_type, hid_t memory_type, const void* values,
                                bool honour_skip);
/// Creates and writes a dataset of single-precision values; as xmdf_p_create_write_dataset,
/// honouring a skip.
xid xmdf_p_create_write_float(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              const float* values);
/// Creates and writes a dataset of double-precision values in the library's storage type; as
/// xmdf_p_create_write_dataset, honouring a skip.
xid xmdf_p_create_write_double(xid loc, const std::string& name, const DatasetCreationDesc& d,
                               const double* values);
/// Creates and writes a dataset of integers stored as `storage_type`; as
/// xmdf_p_create_write_dataset.
xid xmdf_p_create_write_int(xid loc, const std::string& name, const DatasetCreationDesc& d,
                            hid_t storage_type, const int* values);
/// Creates and writes a dataset of unsigned integers stored as `storage_type`; as
/// xmdf_p_create_write_dataset.
xid xmdf_p_create_write_uint(xid loc, const std::string& name, const DatasetCreationDesc& d,
                             hid_t storage_type, const unsigned* values);
/// Creates and writes a dataset of bytes stored as `storage_type`; as xmdf_p_create_write_dataset.
xid xmdf_p_create_write_uchar(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              hid_t storage_type, const unsigned char* values);

// ---- Whole and partial reads, partial writes, appends ---------------------------------

/// Reads all `count` values of a 1-D dataset of class `cls` with `memory_type`; returns >= 0,
/// XMDF_ERR_TYPE_CLASS for another class, XMDF_ERR_DATASET for another rank or count, or a negative
/// HDF5 status.
xid xmdf_p_read_whole_1d(xid loc, const std::string& name, hsize_t count, H5T_class_t cls,
                         hid_t memory_type, void* values);
/// Reads all `count` values of a 1-D dataset as double precision; returns 1, or XMDF_ERR_DATASET.
xid xmdf_p_read_whole_double(xid loc, const std::string& name, hsize_t count, double* values);
/// Reads all `count` values of a 1-D dataset as single precision; returns 1, or XMDF_ERR_DATASET.
xid xmdf_p_read_whole_float(xid loc, const std::string& name, hsize_t count, float* values);

/// One hyperslab of a dataset of rank `rank` and class `cls`, read with `memory_type`.
/// Returns as xmdf_p_read_blocks.
xid xmdf_p_read_portion(xid loc, const std::string& name, int rank, H5T_class_t cls,
                        hid_t memory_type, const hsize_t* start, const hsize_t* count,
                        void* values);
/// Reads `count` integers of a 1-D dataset from index `start` (from 0); as xmdf_p_read_portion.
xid xmdf_p_read_portion_1d_int(xid loc, const std::string& name, hsize_t start, hsize_t count,
                               int* values);
/// Reads `count` floating-point values of a 1-D dataset from index `start` (from 0) as double
/// precision; XMDF_ERR_DATASET (said on the console) for another class, else as
/// xmdf_p_read_portion.
xid xmdf_p_read_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  double* values);
/// As the other 2-D readers, reporting each failure on the console as well.
/// Returns >= 0, XMDF_ERR_DATASET or XMDF_ERR_SIZE, or a negative HDF5 status.
xid xfpReadDset2DDoublePortion(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], double* values);
/// Reads the block at `start` of `count` (from 0) of a 2-D floating-point dataset as single
/// precision; as xmdf_p_read_portion.
xid xmdf_p_read_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], float* values);
/// Reads the block at `start` of `count` (from 0) of a 2-D integer dataset; as xmdf_p_read_portion.
xid xmdf_p_read_portion_2d_int(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], int* values);
/// Reads the block at `start` of `count` (from 0) of a 2-D integer dataset as bytes; as
/// xmdf_p_read_portion.
xid xmdf_p_read_portion_2d_uchar(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], unsigned char* values);
/// Reads the block at `start` of `count` (from 0) of a 3-D floating-point dataset as double
/// precision; as xmdf_p_read_portion.
xid xmdf_p_read_portion_3d_double(xid loc, const std::string& name, const hsize_t start[3],
                                  const hsize_t count[3], double* values);
/// Reads the block at `start` of `count` (from 0) of a 3-D floating-point dataset as single
/// precision; as xmdf_p_read_portion.
xid xmdf_p_read_portion_3d_float(xid loc, const std::string& name, const hsize_t start[3],
                                 const hsize_t count[3], float* values);
/// The union of n blocks (start and count of block i at starts + i * rank) of a dataset of
/// rank `rank` and class `cls`, read with `memory_type` into one contiguous buffer in the
/// dataset's own order (row-major; a value two blocks share is read once). XMDF_ERR_SIZE
/// for n < 1 or a union that leaves the extents; XMDF_ERR_DATASET for another class or rank.
xid xmdf_p_read_blocks(xid loc, const std::string& name, int rank, H5T_class_t cls, hid_t memory_type, int n,
                       const hsize_t* starts, const hsize_t* counts, void* values);
/// The union of n blocks of a 2-D floating-point dataset as single precision; as
/// xmdf_p_read_blocks.
xid xmdf_p_read_blocks_2d_float(xid loc, const std::string& name, int n, const hsize_t start[][2],
                                const hsize_t count[][2], float* values);
/// The union of n blocks of a 3-D floating-point dataset as double precision; as
/// xmdf_p_read_blocks.
xid xmdf_p_read_blocks_3d_double(xid loc, const std::string& name, int n, const hsize_t start[][3],
                                 const hsize_t count[][3], double* values);

/// A block write that first grows the dataset to hold the block when its maxima allow.
/// Returns >= 0, or XMDF_ERR_DATASET when the dataset is missing, of another rank or class, or
/// cannot grow.
xid xmdf_p_write_portion(xid loc, const std::string& name, int rank, const hsize_t* start,
                         const hsize_t* count, hid_t memory_type, const void* values);
/// Writes `count` values of a 1-D dataset from index `start` (from 0); as xmdf_p_write_portion.
xid xmdf_p_write_portion_1d(xid loc, const std::string& name, hsize_t start, hsize_t count,
                            hid_t memory_type, const void* values);
/// Writes `count` double-precision values of a 1-D dataset from index `start`; as
/// xmdf_p_write_portion.
xid xmdf_p_write_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                   const double* values);
/// Writes `count` single-precision values of a 1-D dataset from index `start`; as
/// xmdf_p_write_portion.
xid xmdf_p_write_portion_1d_float(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  const float* values);
/// Writes the block at `start` of `count` (from 0) of a 2-D dataset; as xmdf_p_write_portion.
xid xmdf_p_write_portion_2d(xid loc, const std::string& name, const hsize_t start[2],
                            const hsize_t count[2], hid_t memory_type, const void* values);
/// Writes a block of single-precision values of a 2-D dataset; as xmdf_p_write_portion.
xid xmdf_p_write_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                  const hsize_t count[2], const float* values);
/// Writes the block at `start` of `count` (from 0) of a 3-D dataset; as xmdf_p_write_portion.
xid xmdf_p_write_portion_3d(xid loc, const std::string& name, const hsize_t start[3],
                            const hsize_t count[3], hid_t memory_type, const void* values);

/// Appends behind the end of dimension `dim` (0 rows, 1 columns); `fixed` are the extents
/// the other dimensions must have.
/// Returns >= 0 (0 when a skip leaves the values out), XMDF_ERR_DATASET when the dataset does not
/// fit or cannot grow, or a negative HDF5 status.
xid xmdf_p_append(xid loc, const std::string& name, int rank, int dim, const hsize_t* fixed,
                  H5T_class_t cls, hid_t memory_type, hsize_t count, const void* values,
                  bool honour_skip);
/// Appends `count` double-precision values to a 1-D dataset (honouring a skip); as xmdf_p_append.
xid xmdf_p_append_1d_double(xid loc, const std::string& name, hsize_t count, const double* v);
/// Appends `count` single-precision values to a 1-D dataset (honouring a skip); as xmdf_p_append.
xid xmdf_p_append_1d_float(xid loc, const std::string& name, hsize_t count, const float* v);
/// Appends `count` integers to a 1-D dataset; as xmdf_p_append.
xid xmdf_p_append_1d_int(xid loc, const std::string& name, hsize_t count, const int* v);
/// Appends `count` rows of `cols` single-precision values; as xmdf_p_append.
xid xmdf_p_append_rows_2d_float(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const float* v);
/// Appends `count` rows of `cols` double-precision values; as xmdf_p_append.
xid xmdf_p_append_rows_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                 const double* v);
/// Appends `count` columns of `rows` double-precision values; as xmdf_p_append.
xid xmdf_p_append_cols_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t rows,
                                 const double* v);
/// Appends `count` rows of c1 x c2 double-precision values; as xmdf_p_append.
xid xmdf_p_append_rows_3d_double(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                 hsize_t c2, const double* v);
/// Appends `count` rows of c1 x c2 single-precision values; as xmdf_p_append.
xid xmdf_p_append_rows_3d_float(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                hsize_t c2, const float* v);
/// Appends `count` rows of `cols` bytes; as xmdf_p_append.
xid xmdf_p_append_rows_2d_uchar(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const unsigned char* v);

/// Whole reads checked against given extents; the indexed form places value j at the
/// 0-based position named by entry j of an "Indices" dataset beside it, when there is one.
/// Returns >= 0, XMDF_ERR_DATASET for other extents, XMDF_ERR_SIZE for too small a buffer,
/// XMDF_ERR_TYPE_CLASS for another class.
xid xmdf_p_read_whole_int_dims(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<int> values);
/// Reads a floating-point dataset of the given extents as double precision, placed through
/// "Indices" when it stands beside it (positions outside `values` skipped); returns as
/// xmdf_p_read_whole_int_dims.
xid xmdf_p_read_indexed_double(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<double> values);
/// Strided copies: `runs` runs of `run` elements, `gap` elements apart; gather and scatter
/// with the same arguments are inverses.
/// Gathers the runs from `start` of `source` into `out`; returns 1, or XMDF_ERR_SIZE for a negative
/// argument or runs beyond the source.
xid xmdf_p_gather_doubles(std::span<const double> source, int runs, int gap, int run, int start,
                          std::vector<double>& out);
/// Scatters the runs of `source` into `dest` from `start`; returns 0, or XMDF_ERR_SIZE for a
/// negative argument or runs beyond either span.
xid xmdf_p_scatter_doubles(std::span<const double> source, std::span<double> dest, int runs,
                           int gap, int run, int start);
/// As xmdf_p_gather_doubles, for integers.
xid xmdf_p_gather_ints(std::span<const int> source, int runs, int gap, int run, int start,
                       std::vector<int>& out);
/// As xmdf_p_scatter_doubles, for integers.
xid xmdf_p_scatter_ints(std::span<const int> source, std::span<int> dest, int runs, int gap,
                        int run, int start);

// ---- Strings and attributes -----------------------------------------------------------

/// Opens dataset `name` and its type, which must be a fixed-length string: a failed open is
/// returned as is, another type as XMDF_ERR_TYPE_CLASS; 1 when both are open.
xid xmdf_p_open_fixed_string(xid loc, const std::string& name, H5Handle& d, H5Handle& t);
/// Reads the one text of a string dataset (fixed or variable width); returns >= 0,
/// XMDF_ERR_TYPE_CLASS for a dataset of no text, XMDF_ERR_DATASPACE or XMDF_ERR_SIZE for more than
/// one text, or a negative HDF5 status.
xid xmdf_p_read_string_dataset(xid loc, const std::string& name, std::string& text);
/// Creates a dataset of one text (cut at a NUL); returns >= 0, or a negative HDF5 status.
xid xmdf_p_write_string_dataset(xid loc, const std::string& name, const std::string& text);
/// Creates a dataset of n texts laid out in slots of length + 1 bytes; returns >= 0, XMDF_ERR_SIZE
/// for n <= 0 or a negative length, or a negative HDF5 status.
xid xmdf_p_write_string_array(xid loc, const std::string& name, int n, int length,
                              const char* strings);

/// Whether `loc` has an attribute `name` (silent probe); returns 1.
xid xmdf_p_attribute_exists(xid loc, const std::string& name, bool& exists);
/// Reads the `count` texts of a text attribute (fixed or variable width); returns >= 0,
/// XMDF_ERR_TYPE_CLASS, XMDF_ERR_DATASPACE, XMDF_ERR_SIZE for another count, or a negative HDF5
/// status when absent.
xid xmdf_p_read_string_attr(xid loc, const std::string& name, int count,
                            std::vector<std::string>& texts);
/// Reads the `count` integers of an attribute; returns >= 0, XMDF_ERR_TYPE_CLASS,
/// XMDF_ERR_DATASPACE, XMDF_ERR_SIZE for another count, or a negative HDF5 status when absent.
xid xmdf_p_read_int_attr(xid loc, const std::string& name, int count, int* values);
/// Reads the `count` floating-point values of an attribute as single precision; XMDF_FAILURE when
/// absent, else as xmdf_p_read_int_attr.
xid xmdf_p_read_float_attr(xid loc, const std::string& name, int count, float* values);
/// Reads the `count` floating-point values of an attribute as double precision; as
/// xmdf_p_read_int_attr.
xid xmdf_p_read_double_attr(xid loc, const std::string& name, int count, double* values);
/// Creates a text attribute (cut at a NUL); returns >= 0, or a negative HDF5 status (one of that
/// name exists, say).
xid xmdf_p_write_string_attr(xid loc, const std::string& name, const std::string& text);
/// Writes an attribute of `count` integers, creating it or rewriting one of that count; returns
/// >= 0, XMDF_ERR_SIZE for count <= 0 or another stored count, or a negative HDF5 status.
xid xmdf_p_write_int_attr(xid loc, const std::string& name, int count, const int* values);
/// Creates an attribute of `count` single-precision values; returns >= 0, XMDF_ERR_SIZE for count
/// <= 0, or a negative HDF5 status.
xid xmdf_p_write_float_attr(xid loc, const std::string& name, int count, const float* values);
/// Creates an attribute of `count` double-precision values; returns >= 0, XMDF_ERR_SIZE for count
/// <= 0, or a negative HDF5 status.
xid xmdf_p_write_double_attr(xid loc, const std::string& name, int count, const double* values);

/// Rank, current and maximum extents of a dataspace or of a named dataset.
/// Returns >= 0, or HDF5's negative status.
xid xmdf_p_space_dims(hid_t space, int& rank, std::vector<hsize_t>& current,
                      std::vector<hsize_t>& maximum);
/// As xmdf_p_space_dims, for the dataset `name` below `loc`; XMDF_FAILURE when it cannot be opened.
xid xmdf_p_dataset_dims(xid loc, const std::string& name, int& rank, std::vector<hsize_t>& current,
                        std::vector<hsize_t>& maximum);

// ---- Time-step portion layer ----------------------------------------------------------

/// The rank and extents of dataset `name`, its first extent cut to the valid steps ("NumTimes", one
/// less with `minus_one`); returns 0, or a negative status when it cannot be opened.
xid xftGetSimpleDataspaceInfoFromName(xid g, const std::string& name, bool minus_one, int& rank,
                                      std::vector<hsize_t>& current, std::vector<hsize_t>& maximum);
/// The group's "NumTimes" in `count` (-1 when it keeps none); returns 1.
xid xftGetNumTimes(xid g, int& count);
/// Adds one to the group's "NumTimes" when it keeps one; returns 1.
xid xftIncrementNumTimes(xid g);
/// Reads the `n` valid values of a 1-D per-step dataset as double precision; returns >= 0,
/// XMDF_ERR_DATASET when another count is valid, XMDF_ERR_SIZE, or a negative status.
xid xftReadDset1DDouble(xid g, const std::string& name, hsize_t n, double* values);
/// As xftReadDset1DDouble, in single precision.
xid xftReadDset1DFloat(xid g, const std::string& name, hsize_t n, float* values);
/// Reads rows start0.. (count0) and columns start1.. (count1), from 0, of a 2-D floating-point
/// per-step dataset as single precision; returns >= 0, XMDF_ERR_DATASET for another class or rank,
/// XMDF_ERR_SIZE for a block outside the stored extents, or a negative status.
xid xftReadDset2DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, float* values);
/// As xftReadDset2DFloatPortion, in double precision, with each failure said on the console.
xid xftReadDset2DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, double* values);
/// As xftReadDset2DFloatPortion, for an integer dataset.
xid xftReadDset2DIntPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                            hsize_t start1, hsize_t count1, int* values);
/// As xftReadDset2DFloatPortion, for an integer dataset read as bytes.
xid xftReadDset2DUCharPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, unsigned char* values);
/// Reads the block at (start0, start1, start2) of (count0, count1, count2), from 0, of a 3-D
/// floating-point per-step dataset as single precision; as xftReadDset2DFloatPortion.
xid xftReadDset3DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                              float* values);
/// As xftReadDset3DFloatPortion, in double precision.
xid xftReadDset3DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                               double* values);
/// Selects the union of m blocks (block i at start0[i], start1[i] of count0[i] x count1[i]) in a
/// new dataspace of a 2-D dataset, given in `space`; returns 1, XMDF_ERR_DATASET for another rank,
/// XMDF_ERR_SIZE when the union leaves the extents.
xid xftSelectHyperslabBlocks2D(hid_t dataset, int m, const hsize_t* start0, const hsize_t* count0,
                               const hsize_t* start1, const hsize_t* count1, hid_t& space);
/// Reads (or, with `write`, writes) the union of m blocks of a 2-D floating-point dataset as one
/// contiguous run of single-precision values; returns >= 0, XMDF_ERR_DATASET, XMDF_ERR_SIZE, or a
/// negative status.
xid xftReadWriteDset2DFloatBlocks(xid g, const std::string& name, bool write, int m,
                                  const hsize_t* start0, const hsize_t* count0,
                                  const hsize_t* start1, const hsize_t* count1, float* values);
/// Selects `p` points (`rank` coordinates each, from 0) in a new dataspace of a dataset, given in
/// `space`; returns 1, XMDF_ERR_DATASET for another rank, XMDF_ERR_SIZE for a point outside the
/// extents.
xid xftSelectPoints(hid_t dataset, int rank, hsize_t p, const hsize_t* coords, hid_t& space);
/// Reads (or, with `write`, writes) `p` points of a floating-point dataset as single precision;
/// returns >= 0, XMDF_ERR_DATASET, XMDF_ERR_SIZE, or a negative status.
xid xftReadWriteDsetFloatPoints(xid g, const std::string& name, bool write, hsize_t p,
                                const hsize_t* coords, int rank, float* values);
/// Writes `n` double-precision values behind the valid steps of a 1-D per-step dataset, growing it
/// when needed (honouring a skip); returns >= 0, XMDF_ERR_DATASET when it does not fit, or a
/// negative status.
xid xftAppendDset1DDouble(xid g, const std::string& name, hsize_t n, const double* values);
/// As xftAppendDset1DDouble, for single-precision values.
xid xftAppendDset1DFloat(xid g, const std::string& name, hsize_t n, const float* values);
/// Grows a 2-D per-step dataset of `c` columns to hold `n` rows behind the valid steps, writing
/// nothing; returns 1, XMDF_ERR_DATASET, or a negative status.
xid xftExtendDset2DRows(xid g, const std::string& name, hsize_t n, hsize_t c, hid_t memory_type);
/// Grows a 3-D per-step dataset of c1 x c2 to hold `n` rows behind the valid steps, writing
/// nothing; returns as xftExtendDset2DRows.
xid xftExtendDset3DRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                        hid_t memory_type);
/// Writes `n` rows of `c` single-precision values behind the valid steps; returns >= 0,
/// XMDF_ERR_DATASET when it does not fit, or a negative status.
xid xftAppendDset2DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const float* values);
/// As xftAppendDset2DFloatRows, for double-precision values.
xid xftAppendDset2DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                              const double* values);
/// As xftAppendDset2DFloatRows, for bytes.
xid xftAppendDset2DUCharRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const unsigned char* values);
/// Writes `n` rows of c1 x c2 single-precision values behind the valid steps; as
/// xftAppendDset2DFloatRows.
xid xftAppendDset3DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                             const float* values);
/// As xftAppendDset3DFloatRows, for double-precision values.
xid xftAppendDset3DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                              const double* values);
/// The first column of "Indices" row `row` (0-based) that holds `location`.
/// Returns 1, XMDF_ERR_SIZE when no column holds it (or for a negative row), XMDF_ERR_DATASET, or a
/// negative status.
xid xmdf_p_find_index_column(xid group, int row, int location, hsize_t& column);

/// Writes a block of single-precision values at rows start0.. and columns start1.. (from 0) of a
/// 2-D per-step dataset, growing it within its maxima; returns >= 0, or XMDF_ERR_DATASET.
xid xftWriteDset2DFloatPortion(xid g, const std::string& name, int start0, int count0, int start1,
                               int count1, const float* values);

}  // namespace qel
