// Dataset groups: their containers, creation, the step writes with their minima and
// maxima, activity flags, the number of valid steps and the small dataset attributes.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <filesystem>

#include "xmdf/private.h"

namespace qel {

namespace {

bool is_dataset_group(xid g) {
  return xmdf_p_is_group_type(g, "DATASET SCALAR") || xmdf_p_is_group_type(g, "DATASET VECTOR");
}

}  // namespace

// ---- Containers -----------------------------------------------------------------------

xid xmdf_create_multi_datasets_group(xid loc, const std::string& path, const std::string& guid,
                                     xid& id) {
  // "Guid" is read back into 36 characters and a NUL; a longer one could never be read.
  if (guid.size() > 36) return XMDF_ERR_SIZE;
  id = xmdf_p_create_group(loc, path, "MULTI DATASETS");
  if (id < 0) return id;
  return xmdf_p_write_string_dataset(id, "Guid", guid);
}

// 37 is the 36 characters of a guid plus the terminating NUL. `guid` keeps its old content when
// the read fails.
xid xmdf_read_guid(xid group, std::string& guid) {
  std::vector<std::string> s;
  xid st = xmdf_read_property_strings(group, "Guid", 1, 37, s);
  if (st >= 0) guid = s.at(0);
  return st;
}

// Gets the file first, then the group at `group_path`, then the optional subgroup, and clears only
// what existed before. On success the caller owns both `file_id` and `group_id` and has to close
// them; on failure neither output is set.
xid xmdf_setup_multi_datasets_impl(const std::string& file_name, const std::string& group_path,
                                   const std::string& subgroup_path, const std::string& guid,
                                   MultiDatasetsMode mode, xid& file_id, xid& group_id, bool in_memory) {
  xid f = -1;
  bool is_new = false;
  if (mode != MultiDatasetsMode::new_file) {
    const xid opened = xmdf_open_file(file_name, f, false);
    // A file that exists but is not a model-data file (or cannot be opened for writing) is
    // someone's data: only a new file may replace it.
    std::error_code ec;
    // A file that is simply missing falls through to creation. With `in_memory` the disk is not
    // asked, so a failed open leads straight to a new file.
    if (opened < 0 && !in_memory && std::filesystem::exists(file_name, ec)) return opened;
    is_new = opened < 0;
  }
  if (mode == MultiDatasetsMode::new_file || is_new) {
    xid st = xmdf_create_file_impl(file_name, f, true, in_memory);
    if (st < 0) return st;
    is_new = true;
  }
  hid_t multi = -1;
  bool missing = is_new;
  if (!is_new) {
    H5Silence quiet;
    multi = H5Gopen2(f, group_path.c_str(), H5P_DEFAULT);
    missing = multi <= 0;
  }
  bool made_multi = false;
  if (missing) {
    xid st = xmdf_create_multi_datasets_group(f, group_path, guid, multi);
    if (st < 0) {
      H5Fclose(f);
      return XMDF_FAILURE;
    }
    made_multi = true;
  } else {
    std::string stored;
    // The type is tested before the Guid is read. A group with another Guid is refused here, ahead
    // of the clearing below, so its contents stay as they are.
    if (!xmdf_p_is_group_type(multi, "MULTI DATASETS") || xmdf_read_guid(multi, stored) < 0 ||
        stored != guid) {
      H5Gclose(multi);
      H5Fclose(f);
      return XMDF_FAILURE;
    }
  }
  hid_t result = multi;
  if (!subgroup_path.empty()) {
    hid_t sub = -1;
    // A parent made in this call has no children yet; only an older one is searched for the
    // subgroup.
    if (!is_new && !made_multi) {
      H5Silence quiet;
      sub = H5Gopen2(multi, subgroup_path.c_str(), H5P_DEFAULT);
    }
    if (sub <= 0) {
      sub = xmdf_p_create_group(multi, subgroup_path, "Generic");
      if (sub < 0) {
        H5Gclose(multi);
        H5Fclose(f);
        return XMDF_FAILURE;
      }
    } else if (mode == MultiDatasetsMode::clear) {
      // Only a subgroup found in place is emptied; the datasets beside it in the parent stay.
      xmdf_p_clear_group(sub);
    }
    H5Gclose(multi);
    result = sub;
  } else if (mode == MultiDatasetsMode::clear && !made_multi) {
    // The Guid is written again after the clearing because the check above compares it on the next
    // call; without it the group would be refused.
    xmdf_p_clear_group(multi);
    xmdf_p_write_string_dataset(multi, "Guid", guid);
  }
  file_id = f;
  group_id = result;
  return 1;
}

xid xmdf_setup_multi_datasets(const std::string& file_name, const std::string& group_path,
                              const std::string& subgroup_path, const std::string& guid,
                              MultiDatasetsMode mode, xid& file_id, xid& group_id) {
  return xmdf_setup_multi_datasets_impl(file_name, group_path, subgroup_path, guid, mode, file_id,
                                        group_id, false);
}

// Returns the open group as a positive status and also in `id`. An existing "Datasets" group is
// taken as it is; a new one gets the Guid of the mesh or grid, so that the two can be matched.
xid xmdf_open_mesh_datasets_group(xid group, xid& id) {
  if (!xmdf_p_is_group_type(group, "MESH") && !xmdf_p_is_group_type(group, "GRID"))
    return XMDF_FAILURE;
  {
    H5Silence quiet;
    hid_t g = H5Gopen2(group, "Datasets", H5P_DEFAULT);
    if (g > 0) {
      id = g;
      return g;
    }
  }
  std::vector<std::string> guid;
  xid st;
  {
    H5Silence quiet;
    st = xmdf_read_property_strings(group, "PROPERTIES/Guid", 1, 37, guid);
  }
  // A mesh or grid without a readable Guid still gets its group, only without the "Guid" dataset.
  if (st < 0) {
    id = xmdf_p_create_group(group, "Datasets", "MULTI DATASETS");
    return id;
  }
  st = xmdf_create_multi_datasets_group(group, "Datasets", guid.at(0), id);
  return st < 0 ? st : id;
}

// These open a child by the literal link name "DATASET SCALAR" or "DATASET VECTOR"; the type
// stored in a group is not looked at. The caller closes the handle.
xid xmdf_open_scalar_child(xid group) { return H5Gopen2(group, "DATASET SCALAR", H5P_DEFAULT); }
xid xmdf_open_vector_child(xid group) { return H5Gopen2(group, "DATASET VECTOR", H5P_DEFAULT); }

// ---- Creation -------------------------------------------------------------------------

namespace {

// On success the open group is both the result and `id`. Compression must lie in -1 to 9 and is
// tested before the old dataset is removed, so a bad value costs no data.
xid create_dataset_group(xid parent, const std::string& path, const std::string& units,
                         const std::string& time_units, int compression, const char* type,
                         xid& id) {
  if (compression < -1 || compression > 9) return XMDF_FAILURE;
  {
    // A dataset written again replaces the old one with all its steps.
    H5Silence quiet;
    hid_t old = path.empty() ? -1 : H5Gopen2(parent, path.c_str(), H5P_DEFAULT);
    if (old >= 0) {
      H5Gclose(old);
      H5Ldelete(parent, path.c_str(), H5P_DEFAULT);
    }
  }
  xid g = xmdf_p_create_group(parent, path, type);
  if (g < 0) return g;
  id = g;
  // The attributes are written in a chain that stops at the first failure. "DatasetCompression"
  // has to be there: the step and activity writers read it before they write anything and fail
  // without it.
  xid st = xmdf_p_write_string_attr(g, "TimeUnits", time_units);
  if (st >= 0) st = xmdf_p_write_string_attr(g, "DatasetUnits", units);
  if (st >= 0) st = xmdf_p_write_int_attr(g, "DatasetCompression", 1, &compression);
  if (st < 0) {
    H5Gclose(g);
    id = st;
    return st;
  }
  return g;
}

}  // namespace

xid xmdf_create_scalar_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id) {
  return create_dataset_group(parent, path, units, time_units, compression, "DATASET SCALAR", id);
}

xid xmdf_create_vector_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id) {
  return create_dataset_group(parent, path, units, time_units, compression, "DATASET VECTOR", id);
}

// The fill value takes effect when the first step creates "Values": that dataset then gets an
// unlimited width, which xmdf_extend_scalar_dataset needs. Unlike the plain creators this returns
// 1, and the group is found in `id`.
xid xmdf_create_scalar_dataset_fill(xid parent, const std::string& path, const std::string& units,
                                    const std::string& time_units, float fill, int compression,
                                    xid& id) {
  xid st = xmdf_create_scalar_dataset(parent, path, units, time_units, compression, id);
  if (st < 0) return XMDF_FAILURE;
  if (xmdf_p_write_float_attr(id, "DatasetExtendFillValue", 1, &fill) < 0) {
    xmdf_p_error_push("Error: couldn't add the fill value to this stupid data set");
    return XMDF_FAILURE;
  }
  return 1;
}

// `n` is the new number of values per step, for all stored steps at once. It works only after the
// first step has created "Values", and later steps must then come with exactly `n` values, since
// write_step_header compares the width.
xid xmdf_extend_scalar_dataset(xid group, int n) {
  H5Handle d = h5_dataset(H5Dopen2(group, "Values", H5P_DEFAULT));
  if (!d.ok()) {
    xmdf_p_error_push("Error: couldn't extend this stupid data set");
    return XMDF_FAILURE;
  }
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) {
    xmdf_p_error_push("Error-Dataset Values are not simple");
    return XMDF_FAILURE;
  }
  int rank = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0 || rank != 2) {
    xmdf_p_error_push("Error-Can't get dataset info or rank is wrong");
    return XMDF_FAILURE;
  }
  // HDF5 would cut the columns off a dataset asked to be narrower: refuse, keep the data.
  if (n < 0 || static_cast<hsize_t>(n) < cur[1]) {
    xmdf_p_error_push("Error-Can't extend the space of the Data Set");
    return XMDF_FAILURE;
  }
  // The row count is passed on unchanged. HDF5 refuses a width above the dataset's maximum, which
  // for "Values" created here without a fill value is the width of the first step.
  const hsize_t dims[2] = {cur[0], static_cast<hsize_t>(n)};
  herr_t st = H5Dset_extent(d.get(), dims);
  if (st < 0) xmdf_p_error_push("Error-Can't extend the space of the Data Set");
  return st;
}

// ---- Step writes ----------------------------------------------------------------------

namespace {

// The null value of a dataset group ("PROPERTIES/nullvalue"), when it has one.
template <class T>
bool read_null_value(xid g, T& null) {
  // A group without "PROPERTIES" or "nullvalue" is an ordinary case and not reported as an error.
  // `null` may be used only when the result is true.
  H5Silence quiet;
  hid_t props = H5Gopen2(g, "PROPERTIES", H5P_DEFAULT);
  if (props < 0) return false;
  xid st;
  if constexpr (sizeof(T) == 4)
    st = xmdf_read_property_floats(props, "nullvalue", 1, {&null, 1});
  else
    st = xmdf_read_property_doubles(props, "nullvalue", 1, {&null, 1});
  H5Gclose(props);
  return st >= 0;
}

// Comparisons exactly as the files have always been written: a NaN never becomes the
// minimum and always becomes the maximum.
inline void take(double v, double& mn, double& mx) {
  // Comparisons with NaN are false, so the value after a NaN replaces it as the maximum: 5, NaN, 2
  // ends with minimum 2 and maximum 2.
  if (v <= mn) mn = v;
  if (!(v <= mx)) mx = v;
}

// Minimum and maximum of one step, leaving out values equal to the group's null value. Starting
// from DBL_MAX and -DBL_MAX lets the first ordinary value set both.
template <class T>
void scalar_minmax(xid g, std::span<const T> values, double& mn, double& mx) {
  T null{};
  const bool has_null = read_null_value(g, null);
  mn = DBL_MAX;
  mx = -DBL_MAX;
  for (T v : values) {
    if (has_null && v == null) continue;
    take(static_cast<double>(v), mn, mx);
  }
  // mn is still above mx only when no value was taken. A step made of nulls alone then stores the
  // null value as both extremes.
  if (mn > mx && has_null) mn = mx = static_cast<double>(null);
}

// The extremes of a vector step are those of the lengths, not of the components: (3, 4) counts as
// 5. `k` must be above 0, or the loop would not advance; write_vector_step checks that.
template <class T>
void vector_minmax(xid g, std::span<const T> values, std::size_t k, double& mn, double& mx) {
  T null{};
  const bool has_null = read_null_value(g, null);
  mn = DBL_MAX;
  mx = -DBL_MAX;
  for (std::size_t i = 0; i + k <= values.size(); i += k) {
    double sum = 0.0;
    for (std::size_t c = 0; c < k; ++c) {
      const T v = values[i + c];
      // A null component adds nothing, so (3, null) counts as 3 and a location of nulls alone as
      // 0.
      if (has_null && v == null) continue;
      sum += static_cast<double>(v) * static_cast<double>(v);
    }
    take(std::sqrt(sum), mn, mx);
  }
}

// What one step looks like inside "Values": `n` locations with `k` components each. The defaults
// describe a single-precision scalar step, and the header functions for split writes rely on them.
struct StepShape {
  int precision = 0;  // 0 single, 1 double
  int rank = 2;       // 2 scalar, 3 vector
  hsize_t n = 0, k = 1;
};

hid_t values_storage(int p) { return p == 0 ? H5T_NATIVE_FLOAT : xmdf_p_double_type(); }

// Checks one existing per-step dataset before anything is changed. A dataset of the wrong
// rank gives `wrong_rank`: "Times" and "Active" answer XMDF_FAILURE there, the value and
// extreme series XMDF_ERR_DATASET like any other shape that does not fit.
xid check_step_dataset(xid g, const char* name, int rank, H5T_class_t cls, const hsize_t* fixed,
                       hsize_t row, xid wrong_rank, std::vector<hsize_t>* stored_out = nullptr) {
  // `fixed` holds the extents after the first, rank - 1 of them, and may be null for rank 1.
  // `stored_out` is filled only when the checks have passed.
  H5Handle d = h5_dataset(H5Dopen2(g, name, H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  int r = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), r, cur, max) < 0) return XMDF_ERR_DATASET;
  if (r != rank) return wrong_rank;
  for (int i = 1; i < rank; ++i)
    if (cur[static_cast<std::size_t>(i)] != fixed[i - 1]) return XMDF_ERR_DATASET;
  // A limited series must have room for the 0-based `row`: with a maximum of 10, row 9 passes and
  // row 10 does not.
  if (max[0] != H5S_UNLIMITED && max[0] < row + 1) return XMDF_ERR_DATASET;
  H5Handle t = h5_type(H5Dget_type(d.get()));
  // Only the class is compared, so single and double precision both pass as H5T_FLOAT; HDF5
  // converts between them when writing.
  if (!t.ok() || H5Tget_class(t.get()) != cls) return XMDF_ERR_DATASET;
  if (stored_out) *stored_out = cur;
  return 1;
}

// A new per-step series holding `value` at row `row` (0 for a new dataset group; later
// only in groups whose other series were written elsewhere).
xid create_series(xid g, const char* name, int compression, hid_t storage, hid_t memory,
                  const void* value, hsize_t row = 0) {
  DatasetCreationDesc d;
  xmdf_p_dcd_init(d, 1, true, compression);
  xmdf_p_dcd_set_dim(d, 0, row == 0 ? 1 : 0, H5S_UNLIMITED, 10);
  // For row 0 the series is created with its value in one go. For a later row it starts empty and
  // a portion write puts the value in place.
  if (row == 0) return xmdf_p_create_write_dataset(g, name, d, storage, memory, value, true);
  xid dset = -1;
  xid st = xmdf_p_create_dataset(g, name, d, storage, dset);
  if (st < 0) return st;
  H5Dclose(dset);
  return xmdf_p_write_portion_1d(g, name, row, 1, memory, value);
}

// Grows a dataset so that it holds row `row` (0-based); never shrinks it.
xid ensure_row(xid g, const char* name, hsize_t row) {
  H5Handle d = h5_dataset(H5Dopen2(g, name, H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  int r = 0;
  std::vector<hsize_t> cur, max;
  if (!s.ok() || xmdf_p_space_dims(s.get(), r, cur, max) < 1) return XMDF_ERR_DATASET;
  // The row may exist already, for instance after "NumTimes" was lowered; it is then written over.
  if (cur[0] >= row + 1) return 1;
  cur[0] = row + 1;
  return H5Dset_extent(d.get(), cur.data()) < 0 ? XMDF_ERR_DATASET : 1;
}

// Everything of a step but its values: validates the group first, then advances
// "NumTimes", stores the time, minimum and maximum and makes room for the values row.
// Gives the 0-based row of the new step.
xid write_step_header(xid g, const StepShape& sh, double time, double mn, double mx, hsize_t& row) {
  // What exists is noted before anything is written, since the function creates the missing series
  // itself and must not take them for old ones.
  const bool has_values = xmdf_p_dataset_exists(g, "Values");
  const bool has_times = xmdf_p_dataset_exists(g, "Times");
  const bool has_mins = xmdf_p_dataset_exists(g, "Mins");
  const bool has_maxs = xmdf_p_dataset_exists(g, "Maxs");
  int compression = -1;
  xid st = xmdf_p_read_int_attr(g, "DatasetCompression", 1, &compression);
  if (st < 0) return st;
  // The extremes exist as a pair or not at all; below, `has_mins` stands for both.
  if (has_mins != has_maxs) return XMDF_ERR_INTERNAL;
  int num_times = -1;
  xftGetNumTimes(g, num_times);

  // The row of the new step: behind the valid steps when "NumTimes" is kept, else behind
  // the stored times.
  hsize_t r = 0;
  // With 5 stored times and "NumTimes" 3, the new step takes row 3 and replaces a hidden one;
  // without "NumTimes" it takes row 5. A count above the stored times is passed over and the step
  // goes behind them.
  if (has_times) {
    std::vector<hsize_t> stored;
    // The first call checks the shape and learns the length; the second asks for room at the row
    // that was chosen from it.
    st = check_step_dataset(g, "Times", 1, H5T_FLOAT, nullptr, 0, XMDF_FAILURE, &stored);
    if (st < 0) return st;
    r = stored[0];
    if (num_times >= 0 && static_cast<hsize_t>(num_times) <= stored[0])
      r = static_cast<hsize_t>(num_times);
    st = check_step_dataset(g, "Times", 1, H5T_FLOAT, nullptr, r, XMDF_FAILURE);
    if (st < 0) return st;
  }
  const hsize_t fixed[2] = {sh.n, sh.k};
  // The numbers of locations and components are fixed by the stored dataset, so a step of another
  // size is refused before a row is added.
  if (has_values) {
    st = check_step_dataset(g, "Values", sh.rank, H5T_FLOAT, fixed, r, XMDF_ERR_DATASET);
    if (st < 0) return st;
  }
  if (has_mins) {
    st = check_step_dataset(g, "Mins", 1, H5T_FLOAT, nullptr, r, XMDF_ERR_DATASET);
    if (st >= 0) st = check_step_dataset(g, "Maxs", 1, H5T_FLOAT, nullptr, r, XMDF_ERR_DATASET);
    if (st < 0) return st;
  }

  // All checks passed: from here on the step is written.
  if (num_times >= 0) {
    // "NumTimes" is only carried forward here, not introduced; xmdf_set_num_times can create it.
    // Row 3 gives a count of 4.
    const int nt = static_cast<int>(r) + 1;
    st = xmdf_p_write_int_attr(g, "NumTimes", 1, &nt);
    if (st < 0) return st;
  }
  // Without "Times" the row is 0, so the series can start with this step's time. Times are doubles
  // whatever the precision of the values.
  if (!has_times)
    st = create_series(g, "Times", compression, xmdf_p_double_type(), H5T_NATIVE_DOUBLE, &time);
  else
    st = xmdf_p_write_portion_1d_double(g, "Times", r, 1, &time);
  if (st < 0) return st;

  if (!has_values) {
    DatasetCreationDesc d;
    xmdf_p_dcd_init(d, sh.rank, true, compression);
    float fill = 0.0f;
    double fill_d = 0.0;
    // A fill value is looked for in scalar groups only. It makes the width unlimited; without one,
    // and for vectors, the maximum width is the width of the first step.
    const bool has_fill =
        sh.rank == 2 && xmdf_p_read_float_attr(g, "DatasetExtendFillValue", 1, &fill) >= 0;
    xmdf_p_dcd_set_dim(d, 0, 1, H5S_UNLIMITED, 1);
    if (sh.rank == 2) {
      if (has_fill) {
        xmdf_p_dcd_set_dim(d, 1, sh.n, H5S_UNLIMITED, std::min<hsize_t>(sh.n, 50));
        fill_d = fill;
        // The fill value is handed over in the precision that "Values" is stored in, which is why
        // a double copy is kept.
        if (sh.precision == 0)
          xmdf_p_dcd_set_fill(d, H5T_NATIVE_FLOAT, &fill);
        else
          xmdf_p_dcd_set_fill(d, H5T_NATIVE_DOUBLE, &fill_d);
      } else {
        xmdf_p_dcd_set_dim(d, 1, sh.n, sh.n, sh.n);
      }
    } else {
      xmdf_p_dcd_set_dim(d, 1, sh.n, sh.n, sh.n);
      xmdf_p_dcd_set_dim(d, 2, sh.k, sh.k, sh.k);
    }
    xid dset = -1;
    st = xmdf_p_create_dataset(g, "Values", d, values_storage(sh.precision), dset);
    if (st < 0) return st;
    H5Dclose(dset);
    const int data_type = sh.precision;
    st = xmdf_p_write_int_attr(g, "Data Type", 1, &data_type);
    if (st < 0) return st;
  }
  // Makes room only. The values come from the caller, in one write or in several pieces, and the
  // step is incomplete until then.
  st = ensure_row(g, "Values", r);
  if (st < 0) return st;

  // Unlike "Times", the extremes can be missing while `r` is above 0, so the row is passed along.
  if (!has_mins) {
    if (sh.precision == 0) {
      const float fmn = static_cast<float>(mn), fmx = static_cast<float>(mx);
      st = create_series(g, "Mins", compression, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, &fmn, r);
      if (st >= 0)
        st = create_series(g, "Maxs", compression, H5T_NATIVE_FLOAT, H5T_NATIVE_FLOAT, &fmx, r);
    } else {
      st = create_series(g, "Mins", compression, xmdf_p_double_type(), H5T_NATIVE_DOUBLE, &mn, r);
      if (st >= 0)
        st = create_series(g, "Maxs", compression, xmdf_p_double_type(), H5T_NATIVE_DOUBLE, &mx,
                           r);
    }
  } else if (sh.precision == 0) {
    const float fmn = static_cast<float>(mn), fmx = static_cast<float>(mx);
    st = xmdf_p_write_portion_1d_float(g, "Mins", r, 1, &fmn);
    if (st >= 0) st = xmdf_p_write_portion_1d_float(g, "Maxs", r, 1, &fmx);
  } else {
    st = xmdf_p_write_portion_1d_double(g, "Mins", r, 1, &mn);
    if (st >= 0) st = xmdf_p_write_portion_1d_double(g, "Maxs", r, 1, &mx);
  }
  if (st < 0) return st;
  row = r;
  return 1;
}

// Checks sizes before touching the group, gets the extremes, lets write_step_header reserve the
// row and then fills it. `given_mn` and `given_mx` must be given together: only the first is
// tested for null. Values beyond `n` are ignored.
template <class T>
xid write_scalar_step(xid g, double time, int n, std::span<const T> values, const double* given_mn,
                      const double* given_mx) {
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  if (values.size() < static_cast<std::size_t>(n)) return XMDF_ERR_SIZE;
  const std::span<const T> v = values.first(static_cast<std::size_t>(n));
  double mn = 0, mx = 0;
  if (given_mn) {
    mn = *given_mn;
    mx = *given_mx;
  } else {
    scalar_minmax(g, v, mn, mx);
  }
  StepShape sh;
  sh.precision = sizeof(T) == 4 ? 0 : 1;
  sh.rank = 2;
  sh.n = static_cast<hsize_t>(n);
  hsize_t row = 0;
  xid st = write_step_header(g, sh, time, mn, mx, row);
  if (st < 0) return st;
  const hsize_t start[2] = {row, 0}, count[2] = {1, sh.n};
  const hid_t mem = sizeof(T) == 4 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
  return xmdf_p_write_portion_2d(g, "Values", start, count, mem, v.data());
}

// The vector counterpart of write_scalar_step; `values` holds the `k` components of the first
// location, then those of the second, and so on.
template <class T>
xid write_vector_step(xid g, double time, int n, int k, std::span<const T> values,
                      const double* given_mn, const double* given_mx) {
  if (n <= 0 || k <= 0) return XMDF_ERR_NO_VALUES;
  // Multiplied as std::size_t, since the product of two large ints could overflow.
  const std::size_t total = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);
  if (values.size() < total) return XMDF_ERR_SIZE;
  const std::span<const T> v = values.first(total);
  double mn = 0, mx = 0;
  if (given_mn) {
    mn = *given_mn;
    mx = *given_mx;
  } else {
    vector_minmax(g, v, static_cast<std::size_t>(k), mn, mx);
  }
  StepShape sh;
  sh.precision = sizeof(T) == 4 ? 0 : 1;
  sh.rank = 3;
  sh.n = static_cast<hsize_t>(n);
  sh.k = static_cast<hsize_t>(k);
  hsize_t row = 0;
  xid st = write_step_header(g, sh, time, mn, mx, row);
  if (st < 0) return st;
  const hsize_t start[3] = {row, 0, 0}, count[3] = {1, sh.n, sh.k};
  const hid_t mem = sizeof(T) == 4 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
  return xmdf_p_write_portion_3d(g, "Values", start, count, mem, v.data());
}

}  // namespace

xid xmdf_write_scalar_step_float(xid group, double time, int n, std::span<const float> values) {
  return write_scalar_step<float>(group, time, n, values, nullptr, nullptr);
}
xid xmdf_write_scalar_step_float_minmax(xid group, double time, int n,
                                        std::span<const float> values, float min, float max) {
  const double mn = min, mx = max;
  return write_scalar_step<float>(group, time, n, values, &mn, &mx);
}
xid xmdf_write_scalar_step_double(xid group, double time, int n, std::span<const double> values) {
  return write_scalar_step<double>(group, time, n, values, nullptr, nullptr);
}
xid xmdf_write_scalar_step_double_minmax(xid group, double time, int n,
                                         std::span<const double> values, double min, double max) {
  return write_scalar_step<double>(group, time, n, values, &min, &max);
}
xid xmdf_write_vector_step_float(xid group, double time, int n, int k,
                                 std::span<const float> values) {
  return write_vector_step<float>(group, time, n, k, values, nullptr, nullptr);
}
xid xmdf_write_vector_step_float_minmax(xid group, double time, int n, int k,
                                        std::span<const float> values, float min, float max) {
  const double mn = min, mx = max;
  return write_vector_step<float>(group, time, n, k, values, &mn, &mx);
}
// Takes double extremes beside float values; write_step_header narrows them to float before
// storing, because the precision of the values decides.
xid xmdf_write_vector_step_float_minmax_d(xid group, double time, int n, int k,
                                          std::span<const float> values, double min, double max) {
  return write_vector_step<float>(group, time, n, k, values, &min, &max);
}
xid xmdf_write_vector_step_double(xid group, double time, int n, int k,
                                  std::span<const double> values) {
  return write_vector_step<double>(group, time, n, k, values, nullptr, nullptr);
}
xid xmdf_write_vector_step_double_minmax(xid group, double time, int n, int k,
                                         std::span<const double> values, double min, double max) {
  return write_vector_step<double>(group, time, n, k, values, &min, &max);
}

// First half of a split write: reserves the step and stores its time and extremes, then
// xmdf_write_scalar_step_values fills in the values. `step` is 1-based, so row 0 gives 1. `n` is
// the full width of the step, not the size of the first piece.
xid xmdf_write_scalar_step_header(xid group, double time, int n, float min, float max,
                                  std::int64_t& step) {
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  StepShape sh;
  sh.n = static_cast<hsize_t>(n);
  hsize_t row = 0;
  xid st = write_step_header(group, sh, time, min, max, row);
  if (st < 0) return st;
  step = static_cast<std::int64_t>(row) + 1;
  return st;
}

// Writes `n` values from the 1-based location `first`. A step of 1000 can come as first 1 and
// first 501 with 500 values each. Only lower bounds are tested here, and the stored extremes are
// not updated.
xid xmdf_write_scalar_step_values(xid group, std::int64_t step, int n, int first,
                                  std::span<const float> values) {
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  if (step < 1 || first < 1 || values.size() < static_cast<std::size_t>(n)) return XMDF_ERR_SIZE;
  const hsize_t start[2] = {static_cast<hsize_t>(step - 1), static_cast<hsize_t>(first - 1)};
  const hsize_t count[2] = {1, static_cast<hsize_t>(n)};
  return xmdf_p_write_portion_2d(group, "Values", start, count, H5T_NATIVE_FLOAT, values.data());
}

// Same protocol as the scalar header, with the rank and both extents set; the step stays in single
// precision by default.
xid xmdf_write_vector_step_header(xid group, double time, int n, int k, float min, float max,
                                  std::int64_t& step) {
  if (n <= 0 || k <= 0) return XMDF_ERR_NO_VALUES;
  StepShape sh;
  sh.rank = 3;
  sh.n = static_cast<hsize_t>(n);
  sh.k = static_cast<hsize_t>(k);
  hsize_t row = 0;
  xid st = write_step_header(group, sh, time, min, max, row);
  if (st < 0) return st;
  step = static_cast<std::int64_t>(row) + 1;
  return st;
}

// Writes a block of `n` locations by `k` components. With first_location 3 and first_component 2
// the block starts at 0-based location 2, component 1. `k` is the component count of the block in
// `values`, which can be smaller than that of the dataset.
xid xmdf_write_vector_step_values(xid group, std::int64_t step, int n, int k, int first_location,
                                  int first_component, std::span<const float> values) {
  if (n <= 0 || k <= 0) return XMDF_ERR_NO_VALUES;
  if (step < 1 || first_location < 1 || first_component < 1 ||
      values.size() < static_cast<std::size_t>(n) * static_cast<std::size_t>(k))
    return XMDF_ERR_SIZE;
  const hsize_t start[3] = {static_cast<hsize_t>(step - 1),
                            static_cast<hsize_t>(first_location - 1),
                            static_cast<hsize_t>(first_component - 1)};
  const hsize_t count[3] = {1, static_cast<hsize_t>(n), static_cast<hsize_t>(k)};
  return xmdf_p_write_portion_3d(group, "Values", start, count, H5T_NATIVE_FLOAT, values.data());
}

// Overwrites the extremes that the header stored, which suits a split write whose minimum and
// maximum are known only after the last piece. "Mins" is written first, so a failure at "Maxs"
// leaves the new minimum in place.
xid xmdf_write_step_minmax_float(xid group, std::int64_t step, float min, float max) {
  if (step < 1) return XMDF_ERR_SIZE;
  const hsize_t at = static_cast<hsize_t>(step - 1);
  xid st = xmdf_p_write_portion_1d_float(group, "Mins", at, 1, &min);
  if (st < 0) return st;
  return xmdf_p_write_portion_1d_float(group, "Maxs", at, 1, &max);
}

// Replaces single values of a stored step and then works out its extremes anew from the whole row.
// Comparing with the new values alone is not enough: in 1, 9, 3, replacing the 9 by 4 lowers the
// maximum to 4.
xid xmdf_write_scalar_at_indices_step(xid group, std::int64_t step, int m,
                                      std::span<const int> locations,
                                      std::span<const float> values) {
  if (m <= 0) return XMDF_ERR_NO_VALUES;
  if (step < 1 || locations.size() < static_cast<std::size_t>(m) ||
      values.size() < static_cast<std::size_t>(m))
    return XMDF_ERR_SIZE;
  // A point is given as a 0-based pair of row and column: step 3, location 5 gives 2, 4. The loop
  // checks the lower bound of all locations before anything is written.
  std::vector<hsize_t> coords;
  coords.reserve(2 * static_cast<std::size_t>(m));
  for (int i = 0; i < m; ++i) {
    if (locations[static_cast<std::size_t>(i)] < 1) return XMDF_ERR_SIZE;
    coords.push_back(static_cast<hsize_t>(step - 1));
    coords.push_back(static_cast<hsize_t>(locations[static_cast<std::size_t>(i)] - 1));
  }
  std::vector<float> v(values.begin(), values.begin() + m);
  xid st = xftReadWriteDsetFloatPoints(group, "Values", true, static_cast<hsize_t>(m),
                                       coords.data(), 2, v.data());
  if (st < 0) return st;
  int n = 0;
  st = xmdf_dataset_num_values(group, n);
  if (st < 0) return st;
  std::vector<float> row(static_cast<std::size_t>(n));
  st = xmdf_read_scalar_step_float(group, static_cast<int>(step), n, row);
  if (st < 0) return st;
  double mn = 0, mx = 0;
  scalar_minmax<float>(group, row, mn, mx);
  // A group without the two series is left without them; otherwise only the row of this step is
  // replaced.
  if (xmdf_p_dataset_exists(group, "Mins") && xmdf_p_dataset_exists(group, "Maxs")) {
    const float fmn = static_cast<float>(mn), fmx = static_cast<float>(mx);
    xid w = xmdf_p_write_portion_1d_float(group, "Mins", static_cast<hsize_t>(step - 1), 1, &fmn);
    if (w >= 0)
      w = xmdf_p_write_portion_1d_float(group, "Maxs", static_cast<hsize_t>(step - 1), 1, &fmx);
    if (w < 0) return w;
  }
  return st;
}

// ---- Activity -------------------------------------------------------------------------

xid xmdf_activity_step_header(xid group, int n, std::int64_t& row) {
  // Reserves a row of "Active" for `n` flags and gives it 1-based in `row`. With "NumTimes" in
  // use, call it after the step itself has been written, since the row is derived from the count
  // that the step writers advance.
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  int compression = -1;
  const bool has_active = xmdf_p_dataset_exists(group, "Active");
  xid st = xmdf_p_read_int_attr(group, "DatasetCompression", 1, &compression);
  if (st < 0) return st;
  const hsize_t hn = static_cast<hsize_t>(n);
  // The first flags create the dataset with one row, and `n` becomes its fixed width.
  if (!has_active) {
    DatasetCreationDesc d;
    xmdf_p_dcd_init(d, 2, true, compression);
    xmdf_p_dcd_set_dim(d, 0, 1, H5S_UNLIMITED, 1);
    xmdf_p_dcd_set_dim(d, 1, hn, hn, hn);
    xid dset = -1;
    st = xmdf_p_create_dataset(group, "Active", d, H5T_NATIVE_UCHAR, dset);
    if (st < 0) return st;
    H5Dclose(dset);
    row = 1;
    return 1;
  }
  std::vector<hsize_t> stored;
  st = check_step_dataset(group, "Active", 2, H5T_INTEGER, &hn, 0, XMDF_FAILURE, &stored);
  if (st < 0) return st;
  // The flags belong to the last valid step when "NumTimes" is kept (the step writers
  // have already counted it); otherwise they go behind the stored rows.
  int num_times = -1;
  xftGetNumTimes(group, num_times);
  // With "NumTimes" 4 and 3 stored rows the flags go to row 3, a new one; with 4 stored rows they
  // replace row 3. The limit to the stored rows avoids a gap, and a count of 0 gives row 0.
  hsize_t r = stored[0];
  if (num_times >= 0) r = std::min<hsize_t>(static_cast<hsize_t>(std::max(num_times - 1, 0)), r);
  st = check_step_dataset(group, "Active", 2, H5T_INTEGER, &hn, r, XMDF_FAILURE);
  if (st < 0) return st;
  st = ensure_row(group, "Active", r);
  if (st < 0) return st;
  row = static_cast<std::int64_t>(r) + 1;
  return 1;
}

xid xmdf_activity_step_values(xid group, std::int64_t row, int n, int first,
                              std::span<const unsigned char> flags) {
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  if (row < 1 || first < 1 || flags.size() < static_cast<std::size_t>(n)) return XMDF_ERR_SIZE;
  const hsize_t start[2] = {static_cast<hsize_t>(row - 1), static_cast<hsize_t>(first - 1)};
  const hsize_t count[2] = {1, static_cast<hsize_t>(n)};
  return xmdf_p_write_portion_2d(group, "Active", start, count, H5T_NATIVE_UCHAR, flags.data());
}

xid xmdf_write_activity_step(xid group, int n, std::span<const unsigned char> flags) {
  if (n <= 0) return XMDF_ERR_NO_VALUES;
  // Tested before the header is called, because that can already add a row.
  if (flags.size() < static_cast<std::size_t>(n)) return XMDF_ERR_SIZE;
  std::int64_t row = 0;
  xid st = xmdf_activity_step_header(group, n, row);
  if (st < 0) return st;
  return xmdf_activity_step_values(group, row, n, 1, flags);
}

// ---- Valid steps ----------------------------------------------------------------------

xid xmdf_dataset_num_times(xid group, int& count) {
  if (!is_dataset_group(group)) return XMDF_ERR_DATASET;
  int nt = -1;
  xftGetNumTimes(group, nt);
  int rank = 0;
  std::vector<hsize_t> cur, max;
  {
    H5Silence quiet;
    if (xmdf_p_dataset_dims(group, "Times", rank, cur, max) < 0 || rank != 1)
      return XMDF_ERR_DATASET;
  }
  // A count beyond the stored times or the stored values belongs to a damaged file (its
  // extents or "NumTimes" changed): reading that many times would allocate for steps
  // that are not there, billions of them for one changed bit.
  if (cur[0] > static_cast<hsize_t>(INT_MAX)) return XMDF_ERR_DATASET;
  if (nt > static_cast<int>(cur[0])) return XMDF_ERR_DATASET;
  // "NumTimes" wins over the length of "Times" when it is there, even when it is 0, so steps
  // behind it stay hidden.
  const int n = nt >= 0 ? nt : static_cast<int>(cur[0]);
  std::vector<hsize_t> vcur;
  {
    H5Silence quiet;
    int vrank = 0;
    std::vector<hsize_t> vmax;
    if (xmdf_p_dataset_dims(group, "Values", vrank, vcur, vmax) >= 0 && vrank >= 1 &&
        static_cast<hsize_t>(n) > vcur[0])
      return XMDF_ERR_DATASET;
  }
  count = n;
  return 1;
}

// Only lowers the count or fixes it as it is: with 5 stored steps and "NumTimes" 3, asking for 4
// fails. Rows behind the new count stay in the file, and the next step written takes the first of
// them.
xid xmdf_set_num_times(xid group, int count) {
  // A negative count would read back as "no NumTimes" and unhide every stored step.
  if (count < 0) return XMDF_FAILURE;
  int current = 0;
  xid st = xmdf_dataset_num_times(group, current);
  // Without a usable count, for example when "Times" is missing, the rows of "Values" set the
  // limit.
  if (st < 0) {
    H5Handle d = h5_dataset(H5Dopen2(group, "Values", H5P_DEFAULT));
    if (!d.ok()) return d.get();
    H5Handle s = h5_space(H5Dget_space(d.get()));
    if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
    int rank = 0;
    std::vector<hsize_t> cur, max;
    st = xmdf_p_space_dims(s.get(), rank, cur, max);
    if (st < 0) return st;
    if (rank < 1) return XMDF_FAILURE;
    if (static_cast<hsize_t>(count) > cur[0]) return XMDF_FAILURE;
  } else if (count > current) {
    return XMDF_FAILURE;
  }
  return xmdf_p_write_int_attr(group, "NumTimes", 1, &count);
}

// ---- Attributes -----------------------------------------------------------------------

xid xmdf_write_reftime(xid group, double julian) {
  return xmdf_p_write_double_attr(group, "Reftime", 1, &julian);
}
xid xmdf_reftime_exists(xid group, bool& exists) {
  return xmdf_p_attribute_exists(group, "Reftime", exists);
}
xid xmdf_read_reftime(xid group, double& julian) {
  return xmdf_p_read_double_attr(group, "Reftime", 1, &julian);
}
// The group variants use the same "Reftime" attribute; they differ only in the group handed in.
xid xmdf_write_group_reftime(xid group, double julian) { return xmdf_write_reftime(group, julian); }
xid xmdf_group_reftime_exists(xid group, bool& exists) {
  return xmdf_reftime_exists(group, exists);
}
xid xmdf_read_group_reftime(xid group, double& julian) { return xmdf_read_reftime(group, julian); }

xid xmdf_write_dataset_location(xid group, int code) {
  return xmdf_p_write_int_attr(group, "DatasetLocation", 1, &code);
}
xid xmdf_read_dataset_location(xid group, int& code) {
  return xmdf_p_read_int_attr(group, "DatasetLocation", 1, &code);
}
xid xmdf_write_dataset_location_ij(xid group, int i, int j) {
  xid st = xmdf_p_write_int_attr(group, "DatasetLocationI", 1, &i);
  if (st < 0) return st;
  return xmdf_p_write_int_attr(group, "DatasetLocationJ", 1, &j);
}
xid xmdf_read_dataset_location_ij(xid group, int& i, int& j) {
  xid st = xmdf_p_read_int_attr(group, "DatasetLocationI", 1, &i);
  if (st < 0) return st;
  return xmdf_p_read_int_attr(group, "DatasetLocationJ", 1, &j);
}
xid xmdf_write_dataset_location_ijk(xid group, int i, int j, int k) {
  xid st = xmdf_write_dataset_location_ij(group, i, j);
  if (st < 0) return st;
  return xmdf_p_write_int_attr(group, "DatasetLocationK", 1, &k);
}
xid xmdf_read_dataset_location_ijk(xid group, int& i, int& j, int& k) {
  xid st = xmdf_read_dataset_location_ij(group, i, j);
  if (st < 0) return st;
  return xmdf_p_read_int_attr(group, "DatasetLocationK", 1, &k);
}
// Writes 1 and offers no way to write 0: the reader below gives false when the attribute is
// missing, together with the negative status of the failed read.
xid xmdf_write_local_coords(xid group) {
  const int one = 1;
  return xmdf_p_write_int_attr(group, "LocalCoords", 1, &one);
}
xid xmdf_read_local_coords(xid group, bool& local) {
  int v = 0;
  xid st = xmdf_p_read_int_attr(group, "LocalCoords", 1, &v);
  local = st >= 0 && v == 1;
  return st;
}

}  // namespace qel
