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

// The whole process-wide state of the library in one place.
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
inline constexpr int kMaxErrors = 256;
XmdfState& xmdf_state();

/// Starts HDF5 (without its shutdown at exit).
void xmdf_p_open_library();
/// Initialises the library when it is not yet initialised and installs the error handler.
void xmdf_p_ensure_init();
void xmdf_p_install_error_handler();
xid xmdf_p_float_type();
xid xmdf_p_double_type();
std::uint64_t xmdf_p_piece_size();
void xmdf_p_set_piece_size(std::uint64_t size);
void xmdf_p_set_skip_write(int value);
void xmdf_p_clear_skip_write();
bool xmdf_p_skip_write_flag();
int xmdf_p_skip_write_value();
// True when writes are to be skipped (switch on with a nonzero value).
bool xmdf_p_skipping();

// Silences HDF5's automatic error function for the lifetime of the guard: probes for
// things that may legitimately be absent must leave no messages.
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

// Owns one HDF5 identifier and closes it with the matching close call.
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

inline H5Handle h5_dataset(hid_t id) { return H5Handle(id, H5Dclose); }
inline H5Handle h5_group(hid_t id) { return H5Handle(id, H5Gclose); }
inline H5Handle h5_space(hid_t id) { return H5Handle(id, H5Sclose); }
inline H5Handle h5_type(hid_t id) { return H5Handle(id, H5Tclose); }
inline H5Handle h5_attr(hid_t id) { return H5Handle(id, H5Aclose); }
inline H5Handle h5_plist(hid_t id) { return H5Handle(id, H5Pclose); }

// Every read and write of values goes through these: H5Dread / H5Dwrite (H5Aread /
// H5Awrite) when the stored type of the dataset (attribute) is one the library writes (an
// IEEE float of 4 or 8 bytes, a standard integer of 1 to 8 bytes, or text), else -1
// without calling HDF5. A damaged file can hold a type description of any bits, and
// HDF5's conversion from such a type writes outside its buffers.
herr_t xmdf_p_dread(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, void* values);
herr_t xmdf_p_dwrite(hid_t dset, hid_t memory_type, hid_t memory_space, hid_t file_space, const void* values);
herr_t xmdf_p_aread(hid_t attr, hid_t memory_type, void* values);
herr_t xmdf_p_awrite(hid_t attr, hid_t memory_type, const void* values);

// A null-terminated fixed-length string type of `size` bytes (a new type to close).
hid_t xmdf_p_string_type(std::size_t size);
// True when `name` is a link below `loc` that opens as a dataset (silent probe).
bool xmdf_p_dataset_exists(xid loc, const std::string& name);
bool xmdf_p_group_exists(xid loc, const std::string& name);

// ---- Dataset creation description -----------------------------------------------------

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

void xmdf_p_dcd_init(DatasetCreationDesc& d, int rank, bool chunked, int deflate);
void xmdf_p_dcd_reset(DatasetCreationDesc& d, int rank, bool chunked, int deflate);
xid xmdf_p_dcd_set_dim(DatasetCreationDesc& d, int index, hsize_t current, hsize_t maximum,
                       hsize_t chunk);
xid xmdf_p_dcd_set_fill(DatasetCreationDesc& d, hid_t type, const void* value);
xid xmdf_p_dcd_set_szip(DatasetCreationDesc& d, bool on);
xid xmdf_p_dcd_set_shuffle(DatasetCreationDesc& d, bool on);
void xmdf_p_dcd_free(DatasetCreationDesc& d);
xid xmdf_p_dcd_dataspace(const DatasetCreationDesc& d);
xid xmdf_p_dcd_plist(const DatasetCreationDesc& d);

xid xmdf_p_create_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                          hid_t storage_type, xid& dataset);
// Creates and writes all values with `memory_type`; the dataset is closed.
xid xmdf_p_create_write_dataset(xid loc, const std::string& name, const DatasetCreationDesc& d,
                                hid_t storage_type, hid_t memory_type, const void* values,
                                bool honour_skip);
xid xmdf_p_create_write_float(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              const float* values);
xid xmdf_p_create_write_double(xid loc, const std::string& name, const DatasetCreationDesc& d,
                               const double* values);
xid xmdf_p_create_write_int(xid loc, const std::string& name, const DatasetCreationDesc& d,
                            hid_t storage_type, const int* values);
xid xmdf_p_create_write_uint(xid loc, const std::string& name, const DatasetCreationDesc& d,
                             hid_t storage_type, const unsigned* values);
xid xmdf_p_create_write_uchar(xid loc, const std::string& name, const DatasetCreationDesc& d,
                              hid_t storage_type, const unsigned char* values);

// ---- Whole and partial reads, partial writes, appends ---------------------------------

xid xmdf_p_read_whole_1d(xid loc, const std::string& name, hsize_t count, H5T_class_t cls,
                         hid_t memory_type, void* values);
xid xmdf_p_read_whole_double(xid loc, const std::string& name, hsize_t count, double* values);
xid xmdf_p_read_whole_float(xid loc, const std::string& name, hsize_t count, float* values);

// One hyperslab of a dataset of rank `rank` and class `cls`, read with `memory_type`.
xid xmdf_p_read_portion(xid loc, const std::string& name, int rank, H5T_class_t cls,
                        hid_t memory_type, const hsize_t* start, const hsize_t* count,
                        void* values);
xid xmdf_p_read_portion_1d_int(xid loc, const std::string& name, hsize_t start, hsize_t count,
                               int* values);
xid xmdf_p_read_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  double* values);
// As the other 2-D readers, reporting each failure on the console as well.
xid xfpReadDset2DDoublePortion(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], double* values);
xid xmdf_p_read_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], float* values);
xid xmdf_p_read_portion_2d_int(xid loc, const std::string& name, const hsize_t start[2],
                               const hsize_t count[2], int* values);
xid xmdf_p_read_portion_2d_uchar(xid loc, const std::string& name, const hsize_t start[2],
                                 const hsize_t count[2], unsigned char* values);
xid xmdf_p_read_portion_3d_double(xid loc, const std::string& name, const hsize_t start[3],
                                  const hsize_t count[3], double* values);
xid xmdf_p_read_portion_3d_float(xid loc, const std::string& name, const hsize_t start[3],
                                 const hsize_t count[3], float* values);
// The union of n blocks (start and count of block i at starts + i * rank) of a dataset of
// rank `rank` and class `cls`, read with `memory_type` into one contiguous buffer in the
// dataset's own order (row-major; a value two blocks share is read once). XMDF_ERR_SIZE
// for n < 1 or a union that leaves the extents; XMDF_ERR_DATASET for another class or rank.
xid xmdf_p_read_blocks(xid loc, const std::string& name, int rank, H5T_class_t cls, hid_t memory_type, int n,
                       const hsize_t* starts, const hsize_t* counts, void* values);
xid xmdf_p_read_blocks_2d_float(xid loc, const std::string& name, int n, const hsize_t start[][2],
                                const hsize_t count[][2], float* values);
xid xmdf_p_read_blocks_3d_double(xid loc, const std::string& name, int n, const hsize_t start[][3],
                                 const hsize_t count[][3], double* values);

// A block write that first grows the dataset to hold the block when its maxima allow.
xid xmdf_p_write_portion(xid loc, const std::string& name, int rank, const hsize_t* start,
                         const hsize_t* count, hid_t memory_type, const void* values);
xid xmdf_p_write_portion_1d(xid loc, const std::string& name, hsize_t start, hsize_t count,
                            hid_t memory_type, const void* values);
xid xmdf_p_write_portion_1d_double(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                   const double* values);
xid xmdf_p_write_portion_1d_float(xid loc, const std::string& name, hsize_t start, hsize_t count,
                                  const float* values);
xid xmdf_p_write_portion_2d(xid loc, const std::string& name, const hsize_t start[2],
                            const hsize_t count[2], hid_t memory_type, const void* values);
xid xmdf_p_write_portion_2d_float(xid loc, const std::string& name, const hsize_t start[2],
                                  const hsize_t count[2], const float* values);
xid xmdf_p_write_portion_3d(xid loc, const std::string& name, const hsize_t start[3],
                            const hsize_t count[3], hid_t memory_type, const void* values);

// Appends behind the end of dimension `dim` (0 rows, 1 columns); `fixed` are the extents
// the other dimensions must have.
xid xmdf_p_append(xid loc, const std::string& name, int rank, int dim, const hsize_t* fixed,
                  H5T_class_t cls, hid_t memory_type, hsize_t count, const void* values,
                  bool honour_skip);
xid xmdf_p_append_1d_double(xid loc, const std::string& name, hsize_t count, const double* v);
xid xmdf_p_append_1d_float(xid loc, const std::string& name, hsize_t count, const float* v);
xid xmdf_p_append_1d_int(xid loc, const std::string& name, hsize_t count, const int* v);
xid xmdf_p_append_rows_2d_float(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const float* v);
xid xmdf_p_append_rows_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                 const double* v);
xid xmdf_p_append_cols_2d_double(xid loc, const std::string& name, hsize_t count, hsize_t rows,
                                 const double* v);
xid xmdf_p_append_rows_3d_double(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                 hsize_t c2, const double* v);
xid xmdf_p_append_rows_3d_float(xid loc, const std::string& name, hsize_t count, hsize_t c1,
                                hsize_t c2, const float* v);
xid xmdf_p_append_rows_2d_uchar(xid loc, const std::string& name, hsize_t count, hsize_t cols,
                                const unsigned char* v);

// Whole reads checked against given extents; the indexed form places value j at the
// 0-based position named by entry j of an "Indices" dataset beside it, when there is one.
xid xmdf_p_read_whole_int_dims(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<int> values);
xid xmdf_p_read_indexed_double(xid loc, const std::string& name, int rank, const hsize_t* extents,
                               std::span<double> values);
// Strided copies: `runs` runs of `run` elements, `gap` elements apart; gather and scatter
// with the same arguments are inverses.
xid xmdf_p_gather_doubles(std::span<const double> source, int runs, int gap, int run, int start,
                          std::vector<double>& out);
xid xmdf_p_scatter_doubles(std::span<const double> source, std::span<double> dest, int runs,
                           int gap, int run, int start);
xid xmdf_p_gather_ints(std::span<const int> source, int runs, int gap, int run, int start,
                       std::vector<int>& out);
xid xmdf_p_scatter_ints(std::span<const int> source, std::span<int> dest, int runs, int gap,
                        int run, int start);

// ---- Strings and attributes -----------------------------------------------------------

/// Opens dataset `name` and its type, which must be a fixed-length string: a failed open is
/// returned as is, another type as XMDF_ERR_TYPE_CLASS; 1 when both are open.
xid xmdf_p_open_fixed_string(xid loc, const std::string& name, H5Handle& d, H5Handle& t);
xid xmdf_p_read_string_dataset(xid loc, const std::string& name, std::string& text);
xid xmdf_p_write_string_dataset(xid loc, const std::string& name, const std::string& text);
xid xmdf_p_write_string_array(xid loc, const std::string& name, int n, int length,
                              const char* strings);

xid xmdf_p_attribute_exists(xid loc, const std::string& name, bool& exists);
xid xmdf_p_read_string_attr(xid loc, const std::string& name, int count,
                            std::vector<std::string>& texts);
xid xmdf_p_read_int_attr(xid loc, const std::string& name, int count, int* values);
xid xmdf_p_read_float_attr(xid loc, const std::string& name, int count, float* values);
xid xmdf_p_read_double_attr(xid loc, const std::string& name, int count, double* values);
xid xmdf_p_write_string_attr(xid loc, const std::string& name, const std::string& text);
xid xmdf_p_write_int_attr(xid loc, const std::string& name, int count, const int* values);
xid xmdf_p_write_float_attr(xid loc, const std::string& name, int count, const float* values);
xid xmdf_p_write_double_attr(xid loc, const std::string& name, int count, const double* values);

// Rank, current and maximum extents of a dataspace or of a named dataset.
xid xmdf_p_space_dims(hid_t space, int& rank, std::vector<hsize_t>& current,
                      std::vector<hsize_t>& maximum);
xid xmdf_p_dataset_dims(xid loc, const std::string& name, int& rank, std::vector<hsize_t>& current,
                        std::vector<hsize_t>& maximum);

// ---- Time-step portion layer ----------------------------------------------------------

xid xftGetSimpleDataspaceInfoFromName(xid g, const std::string& name, bool minus_one, int& rank,
                                      std::vector<hsize_t>& current, std::vector<hsize_t>& maximum);
xid xftGetNumTimes(xid g, int& count);
xid xftIncrementNumTimes(xid g);
xid xftReadDset1DDouble(xid g, const std::string& name, hsize_t n, double* values);
xid xftReadDset1DFloat(xid g, const std::string& name, hsize_t n, float* values);
xid xftReadDset2DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, float* values);
xid xftReadDset2DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, double* values);
xid xftReadDset2DIntPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                            hsize_t start1, hsize_t count1, int* values);
xid xftReadDset2DUCharPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, unsigned char* values);
xid xftReadDset3DFloatPortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                              hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                              float* values);
xid xftReadDset3DDoublePortion(xid g, const std::string& name, hsize_t start0, hsize_t count0,
                               hsize_t start1, hsize_t count1, hsize_t start2, hsize_t count2,
                               double* values);
xid xftSelectHyperslabBlocks2D(hid_t dataset, int m, const hsize_t* start0, const hsize_t* count0,
                               const hsize_t* start1, const hsize_t* count1, hid_t& space);
xid xftReadWriteDset2DFloatBlocks(xid g, const std::string& name, bool write, int m,
                                  const hsize_t* start0, const hsize_t* count0,
                                  const hsize_t* start1, const hsize_t* count1, float* values);
xid xftSelectPoints(hid_t dataset, int rank, hsize_t p, const hsize_t* coords, hid_t& space);
xid xftReadWriteDsetFloatPoints(xid g, const std::string& name, bool write, hsize_t p,
                                const hsize_t* coords, int rank, float* values);
xid xftAppendDset1DDouble(xid g, const std::string& name, hsize_t n, const double* values);
xid xftAppendDset1DFloat(xid g, const std::string& name, hsize_t n, const float* values);
xid xftExtendDset2DRows(xid g, const std::string& name, hsize_t n, hsize_t c, hid_t memory_type);
xid xftExtendDset3DRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                        hid_t memory_type);
xid xftAppendDset2DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const float* values);
xid xftAppendDset2DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                              const double* values);
xid xftAppendDset2DUCharRows(xid g, const std::string& name, hsize_t n, hsize_t c,
                             const unsigned char* values);
xid xftAppendDset3DFloatRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                             const float* values);
xid xftAppendDset3DDoubleRows(xid g, const std::string& name, hsize_t n, hsize_t c1, hsize_t c2,
                              const double* values);
// The first column of "Indices" row `row` (0-based) that holds `location`.
xid xmdf_p_find_index_column(xid group, int row, int location, hsize_t& column);

xid xftWriteDset2DFloatPortion(xid g, const std::string& name, int start0, int count0, int start1,
                               int count1, const float* values);

}  // namespace qel
