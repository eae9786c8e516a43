// Proofs that an existing file may be written to: every object of it opens, every
// attribute and stored value reads, and the per-step datasets of every dataset group have
// the chunks and the filter the step writers give them. HDF5 trusts what a file says of
// its layout when it writes: a damaged chunk size or filter makes it write outside its
// buffers, and a damaged index leaves a file that no longer opens.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "xmdf/private.h"

namespace qel {

namespace {

// Values a deflate stream can hold per stored byte: compressed data expands at most
// about a thousandfold, so a dataset claiming more than that is damaged.
constexpr hsize_t kMostExpansion = 1100;
// Values read at a time while a dataset is walked.
constexpr hsize_t kPieceValues = hsize_t{1} << 20;

struct FileWalk {
  hsize_t file_size = 0;
  std::string problem;
  std::vector<char> buf;
};

std::string quoted_path(const char* name) { return std::string("\"/") + (name[0] == '.' ? "" : name) + "\""; }

// Reads every value of an attribute whose type the library knows; other types are left.
herr_t read_attribute(hid_t loc, const char* name, const H5A_info_t*, void* data) {
  FileWalk& w = *static_cast<FileWalk*>(data);
  H5Handle a = h5_attr(H5Aopen(loc, name, H5P_DEFAULT));
  H5Handle t = h5_type(a.ok() ? H5Aget_type(a.get()) : -1);
  H5Handle s = h5_space(a.ok() ? H5Aget_space(a.get()) : -1);
  const hssize_t n = s.ok() ? H5Sget_simple_extent_npoints(s.get()) : -1;
  const std::size_t size = t.ok() ? H5Tget_size(t.get()) : 0;
  if (!a.ok() || !t.ok() || n < 0 || size == 0 || static_cast<hsize_t>(n) * size > w.file_size) {
    w.problem = std::string("The attribute \"") + name + "\" cannot be read";
    return -1;
  }
  if (H5Tis_variable_str(t.get()) > 0 || H5Tdetect_class(t.get(), H5T_VLEN) > 0) return 0;
  w.buf.resize(static_cast<std::size_t>(n) * size + 1);
  H5Handle mem = h5_type(H5Tget_class(t.get()) == H5T_STRING ? H5Tcopy(t.get()) : H5Tget_native_type(t.get(), H5T_DIR_DEFAULT));
  if (!mem.ok() || H5Tget_size(mem.get()) != size || xmdf_p_aread(a.get(), mem.get(), w.buf.data()) < 0) {
    w.problem = std::string("The attribute \"") + name + "\" cannot be read";
    return -1;
  }
  return 0;
}

// Reads a dataset through in pieces of whole rows.
bool read_dataset(FileWalk& w, hid_t d, std::string& why) {
  H5Handle t = h5_type(H5Dget_type(d));
  H5Handle s = h5_space(H5Dget_space(d));
  H5Handle p = h5_plist(H5Dget_create_plist(d));
  if (!t.ok() || !s.ok() || !p.ok()) {
    why = "its type, extent or storage cannot be read";
    return false;
  }
  if (H5Tis_variable_str(t.get()) > 0 || H5Tdetect_class(t.get(), H5T_VLEN) > 0) return true;
  const std::size_t size = H5Tget_size(t.get());
  const int rank = H5Sget_simple_extent_ndims(s.get());
  std::array<hsize_t, H5S_MAX_RANK> dims{};
  if (size == 0 || rank < 0 || H5Sget_simple_extent_dims(s.get(), dims.data(), nullptr) < 0) {
    why = "its type or extent cannot be read";
    return false;
  }
  hsize_t row = 1, rows = rank > 0 ? dims[0] : 1;
  for (int i = 1; i < rank; ++i) row *= dims[static_cast<std::size_t>(i)];
  const int nfilters = H5Pget_nfilters(p.get());
  const hsize_t bound = w.file_size * (nfilters > 0 ? kMostExpansion : 1) + 4096;
  if (rows > 0 && row > 0 && (row > bound / size || rows > bound / size / row)) {
    why = "its extent claims more values than the file can hold";
    return false;
  }
  H5Handle mem_t = h5_type(H5Tget_class(t.get()) == H5T_STRING ? H5Tcopy(t.get()) : H5Tget_native_type(t.get(), H5T_DIR_DEFAULT));
  if (!mem_t.ok() || H5Tget_size(mem_t.get()) != size) {
    why = "its values are of a type that cannot be read";
    return false;
  }
  if (rank == 0 || rows == 0 || row == 0) {
    w.buf.resize(size);
    if (rank == 0 && xmdf_p_dread(d, mem_t.get(), H5S_ALL, H5S_ALL, w.buf.data()) < 0) {
      why = "its value cannot be read";
      return false;
    }
    return true;
  }
  const hsize_t step = std::max<hsize_t>(1, kPieceValues / row);
  for (hsize_t first = 0; first < rows; first += step) {
    std::array<hsize_t, H5S_MAX_RANK> start{}, count = dims;
    start[0] = first;
    count[0] = std::min(step, rows - first);
    H5Handle fs = h5_space(H5Scopy(s.get()));
    const hsize_t n = count[0] * row;
    H5Handle ms = h5_space(H5Screate_simple(1, &n, nullptr));
    w.buf.resize(static_cast<std::size_t>(n) * size);
    if (!fs.ok() || !ms.ok() ||
        H5Sselect_hyperslab(fs.get(), H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr) < 0 ||
        xmdf_p_dread(d, mem_t.get(), ms.get(), fs.get(), w.buf.data()) < 0) {
      why = "row " + std::to_string(first + 1) + " and on cannot be read";
      return false;
    }
  }
  return true;
}

herr_t check_object(hid_t root, const char* name, const H5O_info_t* info, void* data) {
  FileWalk& w = *static_cast<FileWalk*>(data);
  H5Handle o(H5Oopen(root, name, H5P_DEFAULT), H5Oclose);
  if (!o.ok()) {
    w.problem = "The object " + quoted_path(name) + " cannot be opened";
    return -1;
  }
  hsize_t at = 0;
  if (H5Aiterate2(o.get(), H5_INDEX_NAME, H5_ITER_NATIVE, &at, read_attribute, &w) < 0) {
    w.problem = (w.problem.empty() ? std::string("An attribute cannot be read") : w.problem) + " of " + quoted_path(name);
    return -1;
  }
  if (info->type == H5O_TYPE_GROUP) {
    H5G_info_t g;
    if (H5Gget_info(o.get(), &g) < 0) {
      w.problem = "The members of " + quoted_path(name) + " cannot be listed";
      return -1;
    }
    if ((xmdf_p_is_group_type(o.get(), "DATASET SCALAR") || xmdf_p_is_group_type(o.get(), "DATASET VECTOR")) &&
        xmdf_check_step_storage(o.get(), w.problem) < 0)
      return -1;
  } else if (info->type == H5O_TYPE_DATASET) {
    std::string why;
    if (!read_dataset(w, o.get(), why)) {
      w.problem = "The dataset " + quoted_path(name) + " is damaged: " + why;
      return -1;
    }
  }
  return 0;
}

// The one filter a per-step dataset may have: deflate at the group's level, or none at -1.
bool filter_as_written(hid_t plist, int compression) {
  const int n = H5Pget_nfilters(plist);
  if (compression < 0) return n == 0;
  if (n != 1) return false;
  unsigned flags = 0, cd[4] = {0, 0, 0, 0};
  std::size_t ncd = 4;
  char name[32];
  const H5Z_filter_t id = H5Pget_filter2(plist, 0, &flags, &ncd, cd, sizeof name, name, nullptr);
  return id == H5Z_FILTER_DEFLATE && ncd >= 1 && cd[0] == static_cast<unsigned>(compression);
}

}  // namespace

xid xmdf_check_file(xid file, std::string& problem) {
  problem.clear();
  FileWalk w;
  H5Silence quiet;
  if (H5Fget_filesize(file, &w.file_size) < 0) {
    problem = "The size of the file cannot be read";
    return XMDF_ERR_DATASET;
  }
  if (H5Ovisit2(file, H5_INDEX_NAME, H5_ITER_NATIVE, check_object, &w, H5O_INFO_BASIC) < 0) {
    problem = w.problem.empty() ? "The file's objects cannot be walked" : w.problem;
    return XMDF_ERR_DATASET;
  }
  return 1;
}

xid xmdf_check_step_storage(xid group, std::string& problem) {
  problem.clear();
  H5Silence quiet;
  std::string path;
  xmdf_p_object_path(group, path);
  int compression = -2;
  if (xmdf_p_read_int_attr(group, "DatasetCompression", 1, &compression) < 0 || compression < -1 || compression > 9) {
    problem = "The dataset \"/" + path + "\" has no compression level the step writers use";
    return XMDF_ERR_DATASET;
  }
  for (const char* name : {"Values", "Times", "Mins", "Maxs"}) {
    if (!xmdf_p_dataset_exists(group, name)) continue;
    H5Handle d = h5_dataset(H5Dopen2(group, name, H5P_DEFAULT));
    H5Handle s = h5_space(d.ok() ? H5Dget_space(d.get()) : -1);
    H5Handle p = h5_plist(d.ok() ? H5Dget_create_plist(d.get()) : -1);
    std::array<hsize_t, H5S_MAX_RANK> dims{}, chunk{};
    const int rank = s.ok() ? H5Sget_simple_extent_dims(s.get(), dims.data(), nullptr) : -1;
    bool ok = p.ok() && rank >= 1 && H5Pget_layout(p.get()) == H5D_CHUNKED &&
              H5Pget_chunk(p.get(), H5S_MAX_RANK, chunk.data()) == rank && filter_as_written(p.get(), compression);
    if (ok && std::string(name) == "Values") {
      // One step a chunk: the whole step, or fifty values of it where the dataset may widen.
      ok = chunk[0] == 1 && chunk[1] >= 1 && (chunk[1] == dims[1] || (chunk[1] <= 50 && chunk[1] <= dims[1])) &&
           (rank == 2 || (rank == 3 && chunk[2] == dims[2]));
    } else if (ok) {
      ok = rank == 1 && chunk[0] == 10;
    }
    if (!ok) {
      problem = "The dataset \"/" + path + "/" + name + "\" is not stored as the step writers store it";
      return XMDF_ERR_DATASET;
    }
  }
  return 1;
}

}  // namespace qel
