// The read side of dataset groups: sizes, units, times and extremes, the values of one
// step or one location's history, values at listed locations and activity flags. Value
// columns stored through an "Indices" dataset are resolved to their locations here.
#include <algorithm>

#include "xmdf/private.h"

namespace qel {

namespace {

// Kind of dataset group an operation insists on. Either serves what scalar and vector groups share
// here: units, times, extremes and activity flags.
enum class Kind { Scalar, Vector, Either };

// Compares the group's type text through xmdf_p_is_group_type. Either needs two tests because the
// type text is a different one for scalar and vector groups.
bool group_is(xid g, Kind kind) {
  switch (kind) {
    case Kind::Scalar:
      return xmdf_p_is_group_type(g, "DATASET SCALAR");
    case Kind::Vector:
      return xmdf_p_is_group_type(g, "DATASET VECTOR");
    case Kind::Either:
      return xmdf_p_is_group_type(g, "DATASET SCALAR") || xmdf_p_is_group_type(g, "DATASET VECTOR");
  }
  return false;
}

// Gives the extents as stored in the file, without the cut to "NumTimes" that
// xftGetSimpleDataspaceInfoFromName applies. The callers use the rank and the column extents,
// which do not depend on the number of valid steps.
xid stored_dims(xid g, const char* name, int& rank, std::vector<hsize_t>& cur) {
  std::vector<hsize_t> max;
  H5Silence quiet;
  H5Handle d = h5_dataset(H5Dopen2(g, name, H5P_DEFAULT));
  if (!d.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(d.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASET;
  if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0) return XMDF_ERR_DATASET;
  return 1;
}

bool has_indices(xid g) { return xmdf_p_dataset_exists(g, "Indices"); }

// Walks the N columns of a row in pieces of at most the read-piece size.
template <class Fn>
xid for_each_piece(hsize_t columns, Fn&& fn) {
  // A piece size of 0 is raised to 1, as the loop below would otherwise never advance.
  const hsize_t p = std::max<std::uint64_t>(xmdf_p_piece_size(), 1);
  xid st = 1;
  for (hsize_t first = 0; first < columns; first += p) {
    // The last piece takes what is left: 10 columns in pieces of 4 give (0, 4), (4, 4) and (8, 2).
    const hsize_t w = std::min(p, columns - first);
    st = fn(first, w);
    if (st < 0) return st;
  }
  // With no columns `fn` is never called and the status stays 1, so an empty row counts as a
  // success.
  return st;
}

}  // namespace

// ---- Sizes and units ------------------------------------------------------------------

xid xmdf_dataset_num_values(xid group, int& n) {
  // Without "Indices" the count is the column extent of "Values". With it, a column may be unused,
  // so the used ones have to be counted. `n` is set only on success.
  int rank = 0;
  std::vector<hsize_t> cur;
  if (group_is(group, Kind::Scalar)) {
    if (stored_dims(group, "Values", rank, cur) < 0 || rank != 2) return XMDF_ERR_DATASET;
    if (!has_indices(group)) {
      n = static_cast<int>(cur[1]);
      return 1;
    }
    long long total = 0;
    std::vector<int> idx;
    // Only row 0 of "Indices" is counted, so the answer describes the first step. The width walked
    // is that of "Values", which holds one value per "Indices" column.
    xid st = for_each_piece(cur[1], [&](hsize_t first, hsize_t w) -> xid {
      idx.assign(w, -1);
      xid r = xftReadDset2DIntPortion(group, "Indices", 0, 1, first, w, idx.data());
      if (r < 0) return r;
      // An index of -1 marks a column without a location. A row of {3, -1, 1, -1} therefore adds
      // 2.
      total += std::count_if(idx.begin(), idx.end(), [](int x) { return x != -1; });
      return r;
    });
    if (st < 0) return st;
    n = static_cast<int>(total);
    return 1;
  }
  // A vector group always answers with its column extent; "Indices" is not consulted here. The
  // extents of "Values" are step, column and component.
  if (group_is(group, Kind::Vector)) {
    if (stored_dims(group, "Values", rank, cur) < 0 || rank != 3) return XMDF_ERR_DATASET;
    n = static_cast<int>(cur[1]);
    return 1;
  }
  return XMDF_ERR_DATASET;
}

// The component count is the third extent of "Values", so a scalar group is refused instead of
// being given a count of 1.
xid xmdf_dataset_num_components(xid group, int& k) {
  if (!group_is(group, Kind::Vector)) return XMDF_ERR_DATASET;
  int rank = 0;
  std::vector<hsize_t> cur;
  if (stored_dims(group, "Values", rank, cur) < 0 || rank != 3) return XMDF_ERR_DATASET;
  k = static_cast<int>(cur[2]);
  return 1;
}

xid xmdf_dataset_num_active(xid group, int& n) {
  if (!group_is(group, Kind::Either)) return XMDF_ERR_DATASET;
  // Activity flags are optional: a group without "Active" is answered with 0 and a success, not
  // with an error.
  if (!xmdf_p_dataset_exists(group, "Active")) {
    n = 0;
    return 1;
  }
  int rank = 0;
  std::vector<hsize_t> cur;
  if (stored_dims(group, "Active", rank, cur) < 0 || rank != 2) return XMDF_ERR_DATASET;
  n = static_cast<int>(cur[1]);
  return 1;
}

namespace {
// Reads a single text attribute and refuses one longer than `longest` bytes instead of cutting it.
// On a refusal `units` keeps what the caller had in it.
xid read_units(xid group, const char* name, std::size_t longest, std::string& units) {
  if (!group_is(group, Kind::Either)) return XMDF_ERR_DATASET;
  std::vector<std::string> texts;
  xid st = xmdf_p_read_string_attr(group, name, 1, texts);
  if (st < 0) return st;
  if (texts.at(0).size() > longest) return XMDF_ERR_DATASET;
  units = texts[0];
  return st;
}
}  // namespace

xid xmdf_read_time_units(xid group, std::string& units) {
  return read_units(group, "TimeUnits", 25, units);
}
xid xmdf_read_dataset_units(xid group, std::string& units) {
  return read_units(group, "DatasetUnits", 100, units);
}

// ---- Per-step series ------------------------------------------------------------------

namespace {
// Common path of times, minimums and maximums: one value per valid step. Both the room in `out`
// and the exact step count are checked before anything is read.
template <class T>
xid read_series(xid group, const char* name, int count, std::span<T> out) {
  if (!group_is(group, Kind::Either)) return XMDF_ERR_DATASET;
  // The sign is tested first, because a negative count cast to std::size_t would become a huge
  // number.
  if (count < 0 || static_cast<std::size_t>(count) > out.size()) return XMDF_ERR_SIZE;
  int valid = 0;
  xid st = xmdf_dataset_num_times(group, valid);
  if (st < 0) return st;
  // A partial series is not offered. With 7 valid steps a count of 5 is refused just as 8 is, and
  // read_1d compares the count with the dataset again.
  if (count != valid) return XMDF_ERR_DATASET;
  // The element size picks the reader: 8 bytes is double, otherwise float. Another type would need
  // a branch of its own here.
  if constexpr (sizeof(T) == 8)
    return xftReadDset1DDouble(group, name, static_cast<hsize_t>(count), out.data());
  else
    return xftReadDset1DFloat(group, name, static_cast<hsize_t>(count), out.data());
}
}  // namespace

xid xmdf_read_times(xid group, int count, std::span<double> times) {
  return read_series(group, "Times", count, times);
}
xid xmdf_read_mins_float(xid group, int count, std::span<float> values) {
  return read_series(group, "Mins", count, values);
}
xid xmdf_read_maxs_float(xid group, int count, std::span<float> values) {
  return read_series(group, "Maxs", count, values);
}
xid xmdf_read_mins_double(xid group, int count, std::span<double> values) {
  return read_series(group, "Mins", count, values);
}
xid xmdf_read_maxs_double(xid group, int count, std::span<double> values) {
  return read_series(group, "Maxs", count, values);
}

// ---- Values of one step ---------------------------------------------------------------

namespace {

// Portions of "Values" (rows, columns and, for vectors, components), typed by the buffer.
template <class T>
xid read_values_2d(xid group, hsize_t row, hsize_t rows, hsize_t col, hsize_t cols, T* out) {
  if constexpr (std::is_same_v<T, int>)
    return xftReadDset2DIntPortion(group, "Values", row, rows, col, cols, out);
  else if constexpr (sizeof(T) == 8)
    return xftReadDset2DDoublePortion(group, "Values", row, rows, col, cols, out);
  else
    return xftReadDset2DFloatPortion(group, "Values", row, rows, col, cols, out);
}

// Always reads components 0 to k-1. There is no integer branch, so the callers must keep T = int
// from instantiating this template.
template <class T>
xid read_values_3d(xid group, hsize_t row, hsize_t rows, hsize_t col, hsize_t cols, hsize_t k,
                   T* out) {
  if constexpr (sizeof(T) == 8)
    return xftReadDset3DDoublePortion(group, "Values", row, rows, col, cols, 0, k, out);
  else
    return xftReadDset3DFloatPortion(group, "Values", row, rows, col, cols, 0, k, out);
}

// One step of n locations with k components each, resolved through "Indices".
template <class T>
xid read_step_indexed(xid group, int step, int n, int k, int values_rank, T* out) {
  int rank = 0;
  std::vector<hsize_t> cur;
  // The column count comes from the second extent: a "Values" of another rank (a file
  // made elsewhere) has none to walk.
  if (stored_dims(group, "Values", rank, cur) < 0 || rank != values_rank) return XMDF_ERR_DATASET;
  // Steps are 1-based for callers and rows are 0-based in the file. The same row is used for
  // "Indices" and "Values", so each step may place its locations in different columns.
  const hsize_t row = static_cast<hsize_t>(step - 1);
  const std::size_t kk = static_cast<std::size_t>(k);
  std::vector<int> idx;
  std::vector<T> vals;
  return for_each_piece(cur[1], [&](hsize_t first, hsize_t w) -> xid {
    // Both buffers are reused from piece to piece and sized for the current width, with k values
    // for each column.
    idx.assign(w, -1);
    vals.assign(w * kk, T{});
    xid st = xftReadDset2DIntPortion(group, "Indices", row, 1, first, w, idx.data());
    if (st < 0) return st;
    // The rank is known to equal `values_rank` here, so 2 means a scalar group and anything else
    // the vector layout.
    if (rank == 2)
      st = read_values_2d(group, row, 1, first, w, vals.data());
    else
      st = read_values_3d(group, row, 1, first, w, kk, vals.data());
    if (st < 0) return st;
    for (std::size_t j = 0; j < w; ++j) {
      const int x = idx[j];
      // Columns without a location, and locations beyond the caller's n, are passed over. A
      // location that no column names is not written at all, so its slots in `out` keep what the
      // caller put there.
      if (x == -1 || x < 1 || x > n) continue;
      // Values go to the slot of their location, not of their column. With k = 2 and an index row
      // {3, -1, 1}, column 0 lands in out[4] and out[5], column 2 in out[0] and out[1]. If a
      // location occurs twice, the later column wins.
      std::copy_n(vals.begin() + static_cast<std::ptrdiff_t>(j * kk), kk,
                  out + static_cast<std::size_t>(x - 1) * kk);
    }
    return st;
  });
}

// Negative counts are ruled out before the casts, so the product is compared with true sizes. The
// buffer may be larger than n * k; whether the step exists is left to the portion reader.
bool bad_step_args(int step, int n, int k, std::size_t capacity) {
  return step < 1 || n < 0 || k < 1 ||
         static_cast<std::size_t>(n) * static_cast<std::size_t>(k) > capacity;
}

// Float and double values are resolved through "Indices"; integer values are read as stored.
template <class T>
xid read_scalar_step(xid group, int step, int n, std::span<T> values) {
  if (!group_is(group, Kind::Scalar)) return XMDF_ERR_DATASET;
  if (bad_step_args(step, n, 1, values.size())) return XMDF_ERR_SIZE;
  // The compile-time test also keeps read_step_indexed from being instantiated for int, for which
  // read_values_3d has no matching reader.
  if constexpr (!std::is_same_v<T, int>)
    if (has_indices(group)) return read_step_indexed(group, step, n, 1, 2, values.data());
  // Without resolution, column i belongs to location i + 1, and n below the stored width reads
  // just the first n columns.
  return read_values_2d(group, static_cast<hsize_t>(step - 1), 1, 0, static_cast<hsize_t>(n),
                        values.data());
}

// Values come out location by location, the k components of each side by side. Both the indexed
// and the direct path give this order.
template <class T>
xid read_vector_step(xid group, int step, int n, int k, std::span<T> values) {
  if (!group_is(group, Kind::Vector)) return XMDF_ERR_DATASET;
  if (bad_step_args(step, n, k, values.size())) return XMDF_ERR_SIZE;
  if (has_indices(group)) {
    xid st = read_step_indexed(group, step, n, k, 3, values.data());
    // Any success of the indexed path is reported as 1, while the direct path passes on the status
    // of its read.
    return st < 0 ? st : 1;
  }
  return read_values_3d(group, static_cast<hsize_t>(step - 1), 1, 0, static_cast<hsize_t>(n),
                        static_cast<hsize_t>(k), values.data());
}

}  // namespace

xid xmdf_read_scalar_step_float(xid group, int step, int n, std::span<float> values) {
  return read_scalar_step(group, step, n, values);
}

xid xmdf_read_scalar_step_double(xid group, int step, int n, std::span<double> values) {
  return read_scalar_step(group, step, n, values);
}

xid xmdf_read_scalar_step_int(xid group, int step, int n, std::span<int> values) {
  return read_scalar_step(group, step, n, values);
}

xid xmdf_read_vector_step_float(xid group, int step, int n, int k, std::span<float> values) {
  return read_vector_step(group, step, n, k, values);
}

xid xmdf_read_vector_step_double(xid group, int step, int n, int k, std::span<double> values) {
  return read_vector_step(group, step, n, k, values);
}

// ---- History of one location ----------------------------------------------------------

namespace {

// The column of "Indices" row `row` (0-based) that holds `location`; XMDF_ERR_SIZE when
// no column does.
xid find_index_column(xid group, hsize_t row, int location, hsize_t& column) {
  // "Values" supplies the number of columns to search, for scalar and vector groups alike, hence a
  // rank of at least 2 rather than an exact one.
  int rank = 0;
  std::vector<hsize_t> cur;
  if (stored_dims(group, "Values", rank, cur) < 0 || rank < 2) return XMDF_ERR_DATASET;
  bool found = false;
  std::vector<int> idx;
  xid st = for_each_piece(cur[1], [&](hsize_t first, hsize_t w) -> xid {
    // for_each_piece stops early only on a failure, so once the column is known the remaining
    // pieces are answered without reading them.
    if (found) return 1;
    idx.assign(w, -1);
    xid r = xftReadDset2DIntPortion(group, "Indices", row, 1, first, w, idx.data());
    if (r < 0) return r;
    // The search runs in column order and stops at the first match, so a location listed twice
    // gives its lowest column. The test against -1 keeps the mark of an unused column from
    // matching a location of -1.
    for (hsize_t j = 0; j < w; ++j)
      if (idx[j] != -1 && idx[j] == location) {
        column = first + j;
        found = true;
        break;
      }
    return r;
  });
  if (st < 0) return st;
  return found ? 1 : XMDF_ERR_SIZE;
}

// Turns a 1-based location into a 0-based column. With "Indices" the lookup is done once, in the
// row of step `first`, and the caller reads that one column for all its steps.
xid series_column(xid group, int location, int first, hsize_t& column) {
  if (!has_indices(group)) {
    column = static_cast<hsize_t>(location - 1);
    return 1;
  }
  return find_index_column(group, static_cast<hsize_t>(first - 1), location, column);
}

// The series counterpart of bad_step_args: m steps of k values must fit the buffer. Zero steps are
// accepted, while location and first step start at 1.
bool bad_series_args(int location, int first, int m, int k, std::size_t capacity) {
  return location < 1 || first < 1 || m < 0 || k < 1 ||
         static_cast<std::size_t>(m) * static_cast<std::size_t>(k) > capacity;
}

// One location's history over m steps from step `first` (1-based); k components for a
// vector group, k = 1 for a scalar one.
template <class T>
xid read_series_of(xid group, bool vector, int location, int first, int m, int k,
                   std::span<T> values) {
  if (!group_is(group, vector ? Kind::Vector : Kind::Scalar)) return XMDF_ERR_DATASET;
  if (bad_series_args(location, first, m, k, values.size())) return XMDF_ERR_SIZE;
  hsize_t c = 0;
  // The column is settled before the values are read. Unlike a whole integer step, an integer
  // history goes through "Indices" too.
  xid st = series_column(group, location, first, c);
  if (st < 0) return st;
  const hsize_t row = static_cast<hsize_t>(first - 1), rows = static_cast<hsize_t>(m);
  // Integer histories exist for scalar groups only; leaving this branch out for int keeps
  // read_values_3d from being instantiated without a reader for it.
  if constexpr (!std::is_same_v<T, int>)
    if (vector)
      return read_values_3d(group, row, rows, c, 1, static_cast<hsize_t>(k), values.data());
  // A block of m rows and one column arrives as m consecutive values, the first belonging to step
  // `first`.
  return read_values_2d(group, row, rows, c, 1, values.data());
}

}  // namespace

// Entry for other sources, with a 0-based row. The sign is tested before the cast, since a
// negative row would turn into a very large one.
xid xmdf_p_find_index_column(xid group, int row, int location, hsize_t& column) {
  if (row < 0) return XMDF_ERR_SIZE;
  return find_index_column(group, static_cast<hsize_t>(row), location, column);
}

xid xmdf_read_scalar_series_float(xid group, int location, int first, int m,
                                  std::span<float> values) {
  return read_series_of(group, false, location, first, m, 1, values);
}

xid xmdf_read_scalar_series_double(xid group, int location, int first, int m,
                                   std::span<double> values) {
  return read_series_of(group, false, location, first, m, 1, values);
}

xid xmdf_read_scalar_series_int(xid group, int location, int first, int m, std::span<int> values) {
  return read_series_of(group, false, location, first, m, 1, values);
}

xid xmdf_read_vector_series_float(xid group, int location, int first, int m, int k,
                                  std::span<float> values) {
  return read_series_of(group, true, location, first, m, k, values);
}

xid xmdf_read_vector_series_double(xid group, int location, int first, int m, int k,
                                   std::span<double> values) {
  return read_series_of(group, true, location, first, m, k, values);
}

// ---- Values at listed locations -------------------------------------------------------

namespace {

// Values of m listed locations (1-based) over t steps from step `first`, read as points:
// step, location and, in a vector group, each of its k components (k = 1 for scalars).
xid read_at_indices(xid group, bool vector, int m, std::span<const int> locations, int first,
                    int t, int k, std::span<float> values) {
  if (!group_is(group, vector ? Kind::Vector : Kind::Scalar)) return XMDF_ERR_DATASET;
  // Here counts of 0 are refused, unlike in the step and series readers. The list may be longer
  // than m; only its first m entries are used.
  if (m <= 0 || t <= 0 || k <= 0 || first < 1 || locations.size() < static_cast<std::size_t>(m) ||
      static_cast<std::size_t>(m) * static_cast<std::size_t>(t) * static_cast<std::size_t>(k) >
          values.size())
    return XMDF_ERR_SIZE;
  const int rank = vector ? 3 : 2;
  std::vector<hsize_t> coords;
  // The loop order fixes the order of the results: step outermost, then location, then component.
  // With first = 2, t = 2, locations {5, 3} and k = 1 the points are (1, 4), (1, 2), (2, 4), (2,
  // 2).
  for (int j = 0; j < t; ++j)
    for (int i = 0; i < m; ++i) {
      const int loc = locations[static_cast<std::size_t>(i)];
      // A location below 1 ends the call before anything is read. The upper bound is checked in
      // xftSelectPoints, against the stored extents.
      if (loc < 1) return XMDF_ERR_SIZE;
      for (int c = 0; c < k; ++c) {
        coords.push_back(static_cast<hsize_t>(first - 1 + j));
        coords.push_back(static_cast<hsize_t>(loc - 1));
        if (vector) coords.push_back(static_cast<hsize_t>(c));
      }
    }
  // `coords` holds `rank` numbers for each point, so this equals m * t * k.
  const std::size_t points = coords.size() / static_cast<std::size_t>(rank);
  return xftReadWriteDsetFloatPoints(group, "Values", false, points, coords.data(), rank,
                                     values.data());
}

}  // namespace

xid xmdf_read_scalar_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                std::span<float> values) {
  return read_at_indices(group, false, m, locations, first, t, 1, values);
}

xid xmdf_read_vector_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                int k, std::span<float> values) {
  return read_at_indices(group, true, m, locations, first, t, k, values);
}

// ---- Activity flags -------------------------------------------------------------------

xid xmdf_read_activity_step(xid group, int step, int n, std::span<unsigned char> flags) {
  if (!group_is(group, Kind::Either)) return XMDF_ERR_DATASET;
  if (bad_step_args(step, n, 1, flags.size())) return XMDF_ERR_SIZE;
  // A group without "Active" fails here with XMDF_ERR_DATASET, although xmdf_dataset_num_active
  // answers 0 for it; callers can ask for the count first.
  return xftReadDset2DUCharPortion(group, "Active", static_cast<hsize_t>(step - 1), 1, 0,
                                   static_cast<hsize_t>(n), flags.data());
}

// Reads one column of "Active" over m steps, giving one flag per step. The column is simply
// location - 1.
xid xmdf_read_activity_range(xid group, int location, int first, int m,
                             std::span<unsigned char> flags) {
  if (!group_is(group, Kind::Either)) return XMDF_ERR_DATASET;
  if (bad_series_args(location, first, m, 1, flags.size())) return XMDF_ERR_SIZE;
  return xftReadDset2DUCharPortion(group, "Active", static_cast<hsize_t>(first - 1),
                                   static_cast<hsize_t>(m), static_cast<hsize_t>(location - 1), 1,
                                   flags.data());
}

}  // namespace qel
