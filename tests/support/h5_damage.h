// Damage done by hand to model-data files through the HDF5 C API, for the tests of readers
// that must refuse what they cannot read: a dataset replaced by one of another type or
// shape, a dataset cut to fewer rows, an object removed, and attributes in the forms other
// writers use (variable-length strings, scalar numbers).
#pragma once

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qel::testsupport {

/// An HDF5 file opened read-write for the life of the object.
class H5Edit {
 public:
  explicit H5Edit(const std::string& file) : id_(H5Fopen(file.c_str(), H5F_ACC_RDWR, H5P_DEFAULT)) {
    EXPECT_GE(id_, 0) << file;
  }
  ~H5Edit() {
    if (id_ >= 0) H5Fclose(id_);
  }
  H5Edit(const H5Edit&) = delete;
  H5Edit& operator=(const H5Edit&) = delete;
  hid_t id() const { return id_; }

 private:
  hid_t id_;
};

/// Removes the object at `path`.
inline void h5_remove(const std::string& file, const std::string& path) {
  H5Edit f(file);
  EXPECT_GE(H5Ldelete(f.id(), path.c_str(), H5P_DEFAULT), 0) << path;
}

/// Replaces the dataset (or group) at `path` by a dataset of `type` and extents `dims`
/// (none: a scalar), filled with zeros.
inline void h5_replace_dataset(const std::string& file, const std::string& path, hid_t type,
                               const std::vector<hsize_t>& dims) {
  H5Edit f(file);
  H5Ldelete(f.id(), path.c_str(), H5P_DEFAULT);
  const hid_t space = dims.empty() ? H5Screate(H5S_SCALAR)
                                   : H5Screate_simple(static_cast<int>(dims.size()), dims.data(), nullptr);
  const hid_t d = H5Dcreate2(f.id(), path.c_str(), type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_GE(d, 0) << path;
  hsize_t n = 1;
  for (hsize_t x : dims) n *= x;
  std::vector<double> zeros(static_cast<std::size_t>(n), 0.0);
  H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, zeros.data());
  H5Dclose(d);
  H5Sclose(space);
}

/// Sets the first extent of the chunked dataset at `path` to `rows`, the others kept.
inline void h5_set_rows(const std::string& file, const std::string& path, hsize_t rows) {
  H5Edit f(file);
  const hid_t d = H5Dopen2(f.id(), path.c_str(), H5P_DEFAULT);
  ASSERT_GE(d, 0) << path;
  const hid_t s = H5Dget_space(d);
  hsize_t dims[H5S_MAX_RANK];
  const int rank = H5Sget_simple_extent_dims(s, dims, nullptr);
  H5Sclose(s);
  ASSERT_GE(rank, 1);
  dims[0] = rows;
  EXPECT_GE(H5Dset_extent(d, dims), 0) << path;
  H5Dclose(d);
}

/// Writes the attribute `name` of the object at `path` as a variable-length string, the
/// form h5py gives a Python text (an attribute of that name is replaced).
inline void h5_vlen_string_attr(const std::string& file, const std::string& path, const std::string& name,
                                const std::string& text) {
  H5Edit f(file);
  const hid_t o = H5Oopen(f.id(), path.c_str(), H5P_DEFAULT);
  ASSERT_GE(o, 0) << path;
  if (H5Aexists(o, name.c_str()) > 0) H5Adelete(o, name.c_str());
  const hid_t t = H5Tcopy(H5T_C_S1);
  H5Tset_size(t, H5T_VARIABLE);
  H5Tset_cset(t, H5T_CSET_UTF8);
  const hid_t s = H5Screate(H5S_SCALAR);
  const hid_t a = H5Acreate2(o, name.c_str(), t, s, H5P_DEFAULT, H5P_DEFAULT);
  const char* p = text.c_str();
  EXPECT_GE(H5Awrite(a, t, &p), 0) << name;
  H5Aclose(a);
  H5Sclose(s);
  H5Tclose(t);
  H5Oclose(o);
}

/// Writes the attribute `name` of the object at `path` as a scalar of `type` (h5py's form
/// of one number), converted from `value`; an attribute of that name is replaced.
inline void h5_scalar_attr(const std::string& file, const std::string& path, const std::string& name, hid_t type,
                           double value) {
  H5Edit f(file);
  const hid_t o = H5Oopen(f.id(), path.c_str(), H5P_DEFAULT);
  ASSERT_GE(o, 0) << path;
  if (H5Aexists(o, name.c_str()) > 0) H5Adelete(o, name.c_str());
  const hid_t s = H5Screate(H5S_SCALAR);
  const hid_t a = H5Acreate2(o, name.c_str(), type, s, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_GE(H5Awrite(a, H5T_NATIVE_DOUBLE, &value), 0) << name;
  H5Aclose(a);
  H5Sclose(s);
  H5Oclose(o);
}

/// Writes 0xff over the first `n` stored bytes of the chunk of the dataset at `path` that
/// holds row `row` (0-based): where its deflate stream begins, so that the chunk no longer
/// reads.
inline void h5_spoil_chunk(const std::string& file, const std::string& path, hsize_t row, int n = 8) {
  haddr_t addr = HADDR_UNDEF;
  hsize_t size = 0;
  {
    H5Edit f(file);
    const hid_t d = H5Dopen2(f.id(), path.c_str(), H5P_DEFAULT);
    ASSERT_GE(d, 0) << path;
    const hid_t s = H5Dget_space(d);
    const int rank = H5Sget_simple_extent_ndims(s);
    H5Sclose(s);
    std::vector<hsize_t> at(static_cast<std::size_t>(rank), 0);
    at[0] = row;
    unsigned mask = 0;
    EXPECT_GE(H5Dget_chunk_info_by_coord(d, at.data(), &mask, &addr, &size), 0);
    H5Dclose(d);
  }
  ASSERT_NE(addr, HADDR_UNDEF);
  ASSERT_GE(size, static_cast<hsize_t>(n));
  std::FILE* out = std::fopen(file.c_str(), "r+b");
  ASSERT_NE(out, nullptr);
  std::fseek(out, static_cast<long>(addr), SEEK_SET);
  for (int k = 0; k < n; ++k) std::fputc(0xff, out);
  std::fclose(out);
}

/// Stores the float dataset at `path` again with the same values and extents but chunks of
/// `chunk` (a layout the file's own writer does not use), deflate level 0.
inline void h5_rechunk(const std::string& file, const std::string& path, const std::vector<hsize_t>& chunk) {
  H5Edit f(file);
  const hid_t d = H5Dopen2(f.id(), path.c_str(), H5P_DEFAULT);
  ASSERT_GE(d, 0) << path;
  const hid_t s = H5Dget_space(d);
  std::vector<hsize_t> dims(chunk.size()), maxdims(chunk.size());
  ASSERT_EQ(H5Sget_simple_extent_dims(s, dims.data(), maxdims.data()), static_cast<int>(chunk.size()));
  hsize_t n = 1;
  for (hsize_t x : dims) n *= x;
  std::vector<float> values(static_cast<std::size_t>(n));
  ASSERT_GE(H5Dread(d, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Dclose(d);
  H5Ldelete(f.id(), path.c_str(), H5P_DEFAULT);
  const hid_t plist = H5Pcreate(H5P_DATASET_CREATE);
  H5Pset_chunk(plist, static_cast<int>(chunk.size()), chunk.data());
  H5Pset_deflate(plist, 0);
  const hid_t nd = H5Dcreate2(f.id(), path.c_str(), H5T_IEEE_F32LE, s, H5P_DEFAULT, plist, H5P_DEFAULT);
  ASSERT_GE(nd, 0) << path;
  EXPECT_GE(H5Dwrite(nd, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Dclose(nd);
  H5Pclose(plist);
  H5Sclose(s);
}

/// Hands the values of the dataset at `path` (all its elements, in storage order, as
/// doubles) to `edit` and stores what it leaves: in place when the count is kept, otherwise
/// as a one-dimensional dataset of the same type and the new length (a value cut off or
/// added at the end). HDF5 converts to the stored type.
template <class Edit>
void h5_edit_values(const std::string& file, const std::string& path, Edit edit) {
  H5Edit f(file);
  const hid_t d = H5Dopen2(f.id(), path.c_str(), H5P_DEFAULT);
  ASSERT_GE(d, 0) << path;
  const hid_t s = H5Dget_space(d);
  const hsize_t n = static_cast<hsize_t>(H5Sget_simple_extent_npoints(s));
  H5Sclose(s);
  std::vector<double> v(static_cast<std::size_t>(n));
  ASSERT_GE(H5Dread(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path;
  edit(v);
  if (v.size() == n) {
    EXPECT_GE(H5Dwrite(d, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path;
    H5Dclose(d);
    return;
  }
  const hid_t type = H5Dget_type(d);
  H5Dclose(d);
  H5Ldelete(f.id(), path.c_str(), H5P_DEFAULT);
  const hsize_t len = v.size();
  const hid_t ns = H5Screate_simple(1, &len, nullptr);
  const hid_t nd = H5Dcreate2(f.id(), path.c_str(), type, ns, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
  EXPECT_GE(nd, 0) << path;
  EXPECT_GE(H5Dwrite(nd, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, v.data()), 0) << path;
  H5Dclose(nd);
  H5Sclose(ns);
  H5Tclose(type);
}

}  // namespace qel::testsupport
