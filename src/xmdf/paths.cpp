// Geometric paths (positions of moving points at successive times) and the readers that
// turn a "Metadata" group into one tag-structured text.
#include "xmdf/paths.h"

#include <cfloat>
#include <cstdio>

#include "xmdf/private.h"

namespace qel {

// ---- Geometric paths ------------------------------------------------------------------

xid xmdf_create_path_group(xid parent, const std::string& path, const std::string& guid,
                           int compression, xid& id, double null_value) {
  // From here on id holds the open group even if one of the later writes fails, so a caller that
  // gets a negative status may still have a group identifier to deal with.
  id = xmdf_p_create_group(parent, path, "GEOMETRIC PATHS");
  if (id < 0) {
    xmdf_p_error_push("Failure creating Geometric Path Group");
    return id;
  }
  xid st = xmdf_p_write_string_dataset(id, "Guid", guid);
  if (st < 0) {
    xmdf_p_error_push("Failure writing GUID for Geometric Path Group");
    return st;
  }
  // Compression and null value are kept as attributes because xmdf_write_path_step takes neither
  // as an argument: it reads the compression back on each call, and the null value when it is
  // about to create "Locations".
  st = xmdf_p_write_int_attr(id, "GeompathCompression", 1, &compression);
  if (st < 0) {
    xmdf_p_error_push("Failure writing compression type for Geometric Path Group");
    return st;
  }
  st = xmdf_p_write_double_attr(id, "GeompathNullvalue", 1, &null_value);
  if (st < 0) xmdf_p_error_push("Failure writing NULLVALUE for Geometric Path Group");
  return st;
}

namespace {

// Rewrites an existing double attribute of `count` values (creating it when absent).
xid put_double_attr(xid loc, const char* name, int count, const double* values) {
  // A lookup that fails leaves this false, and the attribute is then written as a new one.
  bool exists = false;
  xmdf_p_attribute_exists(loc, name, exists);
  if (!exists) return xmdf_p_write_double_attr(loc, name, count, values);
  H5Handle a = h5_attr(H5Aopen(loc, name, H5P_DEFAULT));
  if (!a.ok()) return a.get();
  H5Handle s = h5_space(H5Aget_space(a.get()));
  // H5Awrite takes as many values as the attribute holds, not as many as the caller has. With 3
  // stored and count 2 it would read past the end of values, so a differing size is refused.
  if (!s.ok() || H5Sget_simple_extent_npoints(s.get()) != count) return XMDF_FAILURE;
  return xmdf_p_awrite(a.get(), H5T_NATIVE_DOUBLE, values);
}

// Lets a failed check push its message and return in one statement. The status is the general
// XMDF_FAILURE, so the detail is in the message alone.
xid fail(const char* message) {
  xmdf_p_error_push(message);
  return XMDF_FAILURE;
}

}  // namespace

// Appends one time step. "Locations" is laid out as step, path, coordinate, and "Times" holds one
// value per step. The first call creates both datasets and later calls extend them. The input runs
// path by path, with all coordinates of one path together.
xid xmdf_write_path_step(xid group, int dims, double time, int count,
                         std::span<const double> locations) {
  if (count <= 0) return fail("Error-Trying to save a timestep with 0 Geometric Paths");
  // 5 paths in 3 dimensions need 15 values. A negative dims wraps to a huge number here, which
  // does no harm because the next line tests dims before it uses nd.
  const std::size_t nd = static_cast<std::size_t>(count) * static_cast<std::size_t>(dims);
  if (dims <= 0 || locations.size() < nd) return XMDF_ERR_SIZE;
  const hsize_t n = static_cast<hsize_t>(count), d = static_cast<hsize_t>(dims);

  // Everything is checked before "Times" takes the step, so a refused step changes nothing.
  const bool has_locations = xmdf_p_dataset_exists(group, "Locations");
  const bool has_times = xmdf_p_dataset_exists(group, "Times");
  int compression = -1;
  xid st = xmdf_p_read_int_attr(group, "GeompathCompression", 1, &compression);
  if (st < 0) return st;
  // Needed only when "Locations" is created, since a dataset's fill value is fixed at creation.
  // With the dataset present, the attribute is not read.
  double null_value = 0.0;
  hsize_t stored_paths = 0;
  if (has_locations) {
    H5Handle ds = h5_dataset(H5Dopen2(group, "Locations", H5P_DEFAULT));
    if (!ds.ok()) return ds.get();
    H5Handle s = h5_space(H5Dget_space(ds.get()));
    if (!s.ok() || H5Sis_simple(s.get()) <= 0)
      return fail("Error-Geometric Paths data is not simple");
    int rank = 0;
    std::vector<hsize_t> cur, max;
    // Rank and coordinate count must match what is stored, because the last dimension is created
    // with d as its maximum and cannot grow.
    if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0 || rank != 3 || cur[2] != d)
      return fail("Error-Can't get Geometric Paths data info");
    stored_paths = cur[1];
    // The number of paths may stay or grow from step to step, but not shrink. With 10 stored, 12
    // widens the dataset and 8 is refused, so a path that has ended still needs a row in each
    // later step.
    if (n < stored_paths) return fail("Error-Can't reduce the number of Geometric Paths");
  } else if (xmdf_p_read_double_attr(group, "GeompathNullvalue", 1, &null_value) < 0) {
    return fail("Error-Unable to read Geometric Path NullValue");
  }
  if (has_times) {
    int rank = 0;
    std::vector<hsize_t> cur, max;
    if (xmdf_p_dataset_dims(group, "Times", rank, cur, max) < 0 || rank != 1) return XMDF_FAILURE;
  }
  bool has_mins = false, has_maxs = false;
  xmdf_p_attribute_exists(group, "GeompathMins", has_mins);
  xmdf_p_attribute_exists(group, "GeompathMaxs", has_maxs);
  // The two attributes are used as a pair. One without the other would leave half of the running
  // extremes unknown.
  if (has_mins != has_maxs) return fail("Error-Inconsistend mins and maxes of Geometric Paths");
  // These starting values let the first location replace both. The lower one is -DBL_MAX because
  // DBL_MIN is the smallest positive double, which would hide negative maxima. Stored extremes, if
  // present, overwrite them below.
  std::vector<double> mins(d, DBL_MAX), maxs(d, -DBL_MAX);
  if (has_mins && (xmdf_p_read_double_attr(group, "GeompathMins", dims, mins.data()) < 0 ||
                   xmdf_p_read_double_attr(group, "GeompathMaxs", dims, maxs.data()) < 0))
    return fail("Error-Inconsistend mins and maxes of Geometric Paths");

  // The step.
  if (!has_times) {
    DatasetCreationDesc t;
    xmdf_p_dcd_init(t, 1, true, compression);
    // The unlimited maximum is what allows later steps to be appended; HDF5 cannot extend a
    // dataset beyond the maximum set at creation.
    xmdf_p_dcd_set_dim(t, 0, 1, H5S_UNLIMITED, 10);
    st = xmdf_p_create_write_double(group, "Times", t, &time);
    if (st < 0) {
      xmdf_p_error_push("Error-Unable to write Geometric Path times");
      return st;
    }
  } else {
    st = xmdf_p_append_1d_double(group, "Times", 1, &time);
    if (st < 0) return st;
  }
  xid written;
  if (!has_locations) {
    DatasetCreationDesc l;
    xmdf_p_dcd_init(l, 3, true, compression);
    // Steps and paths are both unlimited, since either may grow later. The coordinate dimension is
    // fixed at d.
    xmdf_p_dcd_set_dim(l, 0, 1, H5S_UNLIMITED, 1);
    xmdf_p_dcd_set_dim(l, 1, n, H5S_UNLIMITED, 20);
    xmdf_p_dcd_set_dim(l, 2, d, d, d);
    // The fill value is what readers get for positions never written, such as the earlier steps of
    // a path that first appears later.
    xmdf_p_dcd_set_fill(l, H5T_NATIVE_DOUBLE, &null_value);
    written = xmdf_p_create_write_double(group, "Locations", l, locations.data());
  } else {
    // The path dimension has to be widened before the append, which writes a row of n paths. With
    // 4 steps of 10 paths in 3 dimensions and n = 12, the extent goes from 4 x 10 x 3 to 4 x 12 x
    // 3, and the append then adds the fifth step. Paths 11 and 12 read as the fill value in steps
    // 1 to 4.
    if (n > stored_paths) {
      H5Handle ds = h5_dataset(H5Dopen2(group, "Locations", H5P_DEFAULT));
      int rank = 0;
      std::vector<hsize_t> cur, max;
      xmdf_p_dataset_dims(group, "Locations", rank, cur, max);
      cur[1] = n;
      if (!ds.ok() || H5Dset_extent(ds.get(), cur.data()) < 0)
        return fail("Error-Can't extend the space of the Geometric Paths");
    }
    written = xmdf_p_append_rows_3d_double(group, "Locations", 1, n, d, locations.data());
  }
  if (written < 0) return written;

  // Extremes of every coordinate over every stored position (null values included).
  for (std::size_t i = 0; i < nd; ++i) {
    // Coordinates alternate within a path, so the remainder picks the axis. With d = 3, i = 7
    // gives c = 1, the second coordinate of the third path.
    const std::size_t c = i % d;
    if (locations[i] < mins[c]) mins[c] = locations[i];
    if (locations[i] > maxs[c]) maxs[c] = locations[i];
  }
  // Since mins and maxs began from the stored values, the rewritten attributes cover the earlier
  // steps too, without reading "Locations" again.
  if (put_double_attr(group, "GeompathMins", dims, mins.data()) < 0 ||
      put_double_attr(group, "GeompathMaxs", dims, maxs.data()) < 0)
    return fail("Error-Can't setup mins and maxes of Geometric Paths");
  return written;
}

xid xmdf_read_path_null_value(xid group, double& value) {
  return xmdf_p_read_double_attr(group, "GeompathNullvalue", 1, &value);
}

namespace {
// Gives the current size of one dimension of a dataset. The rank test also protects the index
// below, so dim must be less than rank_wanted.
xid path_extent(xid group, const char* name, int rank_wanted, int dim, int& value) {
  H5Handle ds = h5_dataset(H5Dopen2(group, name, H5P_DEFAULT));
  if (!ds.ok()) return ds.get();
  H5Handle s = h5_space(H5Dget_space(ds.get()));
  if (!s.ok() || H5Sis_simple(s.get()) <= 0) return XMDF_ERR_DATASPACE;
  int rank = 0;
  std::vector<hsize_t> cur, max;
  if (xmdf_p_space_dims(s.get(), rank, cur, max) < 0 || rank != rank_wanted) return XMDF_FAILURE;
  value = static_cast<int>(cur[static_cast<std::size_t>(dim)]);
  return 1;
}
}  // namespace

// Paths are the middle dimension of "Locations". As that extent does not shrink between steps,
// this is the count of the widest step, and some paths may hold only the null value in early
// steps.
xid xmdf_read_path_count(xid group, int& count) {
  return path_extent(group, "Locations", 3, 1, count);
}
xid xmdf_read_path_dimension(xid group, int& dims) {
  return path_extent(group, "Locations", 3, 2, dims);
}
// Counted from "Times", not from the first dimension of "Locations".
xid xmdf_read_path_time_count(xid group, int& count) {
  return path_extent(group, "Times", 1, 0, count);
}

xid xmdf_read_path_times(xid group, int count, std::span<double> times) {
  if (count < 0 || static_cast<std::size_t>(count) > times.size()) return XMDF_ERR_SIZE;
  return xmdf_p_read_whole_double(group, "Times", static_cast<hsize_t>(count), times.data());
}

namespace {
// Replaces whatever status the lookup gave with XMDF_FAILURE and a message, so the location
// readers report this failure in the same way.
xid path_dims_or_fail(xid group, int& d) {
  if (xmdf_read_path_dimension(group, d) < 0)
    return fail("Error-Unable to get particle dimensionality");
  return 1;
}
}  // namespace

namespace {
// The locations of `count` paths from `first_path` at one step (along_paths) or of one path
// over `count` steps from `first_step` (1-based), all d coordinates of each.
xid read_locations(xid group, int step, int path, int count, bool along_paths,
                   std::span<double> values) {
  // The dimensionality comes from the file because the caller does not pass it, and the buffer
  // check below depends on it.
  int d = 0;
  xid st = path_dims_or_fail(group, d);
  if (st < 0) return st;
  if (step < 1 || path < 1 || count < 0 ||
      static_cast<std::size_t>(count) * static_cast<std::size_t>(d) > values.size())
    return XMDF_ERR_SIZE;
  const hsize_t n = static_cast<hsize_t>(count);
  // Steps and paths count from 1 for callers and from 0 in HDF5. Step 3 and path 1 start at {2, 0,
  // 0}.
  const hsize_t start[3] = {static_cast<hsize_t>(step - 1), static_cast<hsize_t>(path - 1), 0};
  // One of the first two dimensions spans count and the other is 1. For count 5 and d = 3 this is
  // {1, 5, 3} along paths and {5, 1, 3} along steps.
  const hsize_t cnt[3] = {along_paths ? 1 : n, along_paths ? n : 1, static_cast<hsize_t>(d)};
  return xmdf_p_read_portion_3d_double(group, "Locations", start, cnt, values.data());
}
}  // namespace

xid xmdf_read_path_locations_at_time(xid group, int step, int first_path, int count,
                                     std::span<double> values) {
  return read_locations(group, step, first_path, count, true, values);
}

xid xmdf_read_path_locations_for_path(xid group, int path, int first_step, int count,
                                      std::span<double> values) {
  // read_locations takes the step before the path, the reverse of the order here. Both are int, so
  // the compiler would not notice a swap.
  return read_locations(group, first_step, path, count, false, values);
}

// Reads several paths over the same steps with a single HDF5 read, by joining one block per path
// into one selection. Values arrive in the dataset's order, not in that of the paths argument:
// step by step, and within a step by rising path number. Paths {5, 2} give path 2 and then path 5
// for the first step, then the same for the next.
xid xmdf_read_path_locations_for_paths(xid group, int m, std::span<const int> paths, int first_step,
                                       int count, std::span<double> values) {
  int d = 0;
  xid st = path_dims_or_fail(group, d);
  if (st < 0) return st;
  if (m < 1 || first_step < 1 || count < 0 || paths.size() < static_cast<std::size_t>(m) ||
      static_cast<std::size_t>(m) * static_cast<std::size_t>(count) * static_cast<std::size_t>(d) >
          values.size())
    return XMDF_ERR_SIZE;
  H5Handle ds = h5_dataset(H5Dopen2(group, "Locations", H5P_DEFAULT));
  if (!ds.ok()) return XMDF_ERR_DATASET;
  H5Handle s = h5_space(H5Dget_space(ds.get()));
  if (!s.ok()) return XMDF_ERR_DATASET;
  // A dataspace fresh from a dataset has everything selected, and joining blocks to that would
  // still select everything.
  H5Sselect_none(s.get());
  for (int k = 0; k < m; ++k) {
    const int p = paths[static_cast<std::size_t>(k)];
    if (p < 1) return XMDF_ERR_SIZE;
    const hsize_t start[3] = {static_cast<hsize_t>(first_step - 1), static_cast<hsize_t>(p - 1), 0};
    const hsize_t cnt[3] = {static_cast<hsize_t>(count), 1, static_cast<hsize_t>(d)};
    if (H5Sselect_hyperslab(s.get(), H5S_SELECT_OR, start, nullptr, cnt, nullptr) < 0)
      return XMDF_ERR_SIZE;
  }
  // Selecting a block does not check it against the extent. This test does, and so refuses a path
  // or step beyond the stored ones before anything is read.
  if (H5Sselect_valid(s.get()) <= 0) return XMDF_ERR_SIZE;
  // The size comes from the selection, not from m * count * d, because a repeated path is joined
  // only once. Paths {2, 2} over 3 steps with d = 3 select 9 values, not 18, and the rest of the
  // buffer is left untouched.
  hsize_t npts = static_cast<hsize_t>(H5Sget_select_npoints(s.get()));
  H5Handle mem = h5_space(H5Screate_simple(1, &npts, nullptr));
  if (!mem.ok()) return mem.get();
  return xmdf_p_dread(ds.get(), H5T_NATIVE_DOUBLE, mem.get(), s.get(), values.data());
}

// ---- Metadata text --------------------------------------------------------------------

namespace {

// Returns the strings of a property. An absent, empty or unreadable property gives an empty list,
// not a status, so callers cannot tell these cases apart.
std::vector<std::string> all_texts(xid g, const char* name) {
  std::vector<std::string> texts;
  H5Silence quiet;
  int n = 0, w = 0;
  // The count and width found here size the read that follows.
  if (xmdf_property_string_info(g, name, n, w) < 0 || n <= 0 || w <= 0) return {};
  if (xmdf_read_property_strings(g, name, n, w, texts) < 0) return {};
  return texts;
}

std::string first_text(xid g, const char* name) {
  const std::vector<std::string> t = all_texts(g, name);
  return t.empty() ? std::string() : t[0];
}

std::string element(const char* tag, const std::string& value) {
  return std::string("<") + tag + ">" + value + "</" + tag + ">";
}

// The returned identifier is the one held by g and doubles as a status. The readers below pass it
// on although their g is local, so callers should rely only on its sign.
xid open_sub(xid group, const char* name, H5Handle& g) {
  g = h5_group(H5Gopen2(group, name, H5P_DEFAULT));
  return g.get();
}

}  // namespace

xid xmdf_read_profile_text(xid group, std::string& text) {
  H5Handle g;
  const xid opened = open_sub(group, "Profile", g);
  if (opened < 0) return opened;
  // Pairs of property name and tag; the table's order is the order of the output. A missing
  // property still yields its element, with no content.
  static const std::pair<const char*, const char*> items[] = {
      {"Address", "address"},
      {"Address Type", "addresstype"},
      {"Contact Person", "contactperson"},
      {"Contact Position", "contactposition"},
      {"Email", "email"},
      {"Fax", "fax"},
      {"Organization", "organization"},
      {"Phone", "phone"}};
  std::string t = "<profile>";
  for (const auto& [prop, tag] : items) t += element(tag, first_text(g.get(), prop));
  // Assigned only once the whole text is built, so a failed open leaves the caller's string as it
  // was.
  text = t + "</profile>";
  return opened;
}

xid xmdf_read_source_text(xid group, std::string& text) {
  H5Handle g;
  const xid opened = open_sub(group, "Source", g);
  if (opened < 0) return opened;
  std::string t = "<source>";
  // One element for each stored string, so none when there are none. The user-defined element
  // below appears exactly once, even if empty.
  for (const std::string& v : all_texts(g.get(), "VRN Generated")) t += element("vrngenerated", v);
  t += element("userdefined", first_text(g.get(), "User Defined"));
  text = t + "</source>";
  return opened;
}

xid xmdf_read_spatial_text(xid group, std::string& text) {
  H5Handle g;
  const xid opened = open_sub(group, "Spatial", g);
  if (opened < 0) return opened;
  static const std::pair<const char*, const char*> items[] = {{"Bottom Bound", "bottombound"},
                                                              {"Left Bound", "leftbound"},
                                                              {"Right Bound", "rightbound"},
                                                              {"Top Bound", "topbound"}};
  std::string t = "<spatial>";
  for (const auto& [prop, tag] : items) {
    double v = 0.0;
    xid st;
    {
      H5Silence quiet;
      st = xmdf_read_property_doubles(g.get(), prop, 1, {&v, 1});
    }
    // A bound that cannot be read has no value to print: its element stays empty.
    char buf[64] = "";
    // Six decimals: 12.5 prints as 12.500000. A stored 0 prints as 0.000000 and so differs from a
    // bound that could not be read.
    if (st >= 0) std::snprintf(buf, sizeof buf, "%.6lf", v);
    t += element(tag, buf);
  }
  text = t + "</spatial>";
  return opened;
}

// Gathers the simple properties and the three nested sections first, then joins them in a fixed
// order that differs from the order of reading. Title, abstract, purpose and start date appear
// even when absent from the group, while a section that cannot be opened is left out entirely.
xid xmdf_read_metadata_text(xid group, std::string& text) {
  H5Handle g;
  const xid opened = open_sub(group, "Metadata", g);
  if (opened < 0) return opened;
  const std::string abstract = first_text(g.get(), "Abstract");
  const std::vector<std::string> comments = all_texts(g.get(), "Generic Comments");
  const std::vector<std::string> topics = all_texts(g.get(), "Generic Topics");
  std::string profile, source, spatial;
  xid has_profile, has_source, has_spatial;
  {
    H5Silence quiet;
    has_profile = xmdf_read_profile_text(g.get(), profile);
  }
  const std::string purpose = first_text(g.get(), "Purpose");
  {
    H5Silence quiet;
    has_source = xmdf_read_source_text(g.get(), source);
    has_spatial = xmdf_read_spatial_text(g.get(), spatial);
  }
  double start = 0.0;
  {
    H5Silence quiet;
    // Without a readable start date the number 0 is converted, so the text still carries a date.
    // The reset also discards anything a failed read may have put there.
    if (xmdf_read_property_doubles(g.get(), "Start Date", 1, {&start, 1}) < 0) start = 0.0;
  }
  const std::string title = first_text(g.get(), "Title");
  int era, year, month, day, hour, minute, second;
  xmdf_julian_to_calendar(era, year, month, day, hour, minute, second, start);
  char date[64];
  // Month, day, year, padded with blanks and not zeros: 3 July 2021 becomes " 7/ 3/2021". The era
  // and the time of day are computed but not printed.
  std::snprintf(date, sizeof date, "%2d/%2d/%4d", month, day, year);

  std::string t = "<metadata>";
  t += element("title", title);
  t += element("abstract", abstract);
  t += element("purpose", purpose);
  t += element("startdate", date);
  for (const std::string& v : topics) t += element("generictopic", v);
  for (const std::string& v : comments) t += element("genericcomment", v);
  // The section texts already carry their own enclosing tags, so they are added as they are and
  // not through element.
  if (has_profile >= 0) t += profile;
  if (has_source >= 0) t += source;
  if (has_spatial >= 0) t += spatial;
  text = t + "</metadata>";
  return opened;
}

}  // namespace qel
