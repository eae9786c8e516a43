// The calling layer's operations that the models do not call (those: xf.cpp), with the same
// conventions: names trimmed, flags converted, the library's status handed back unchanged.
#include "xmdf/xf_extra.h"

#include <algorithm>

#include "xmdf/meshgrid.h"
#include "xmdf/paths.h"
#include "xmdf/private.h"
#include "xmdf/xsec.h"

namespace qel {

namespace {
// Lays the model's texts out for the library: each cut to `width` characters (and at a
// NUL) in a slot of width + 1 bytes. Too few texts give an empty block, which the
// library refuses.
std::vector<char> text_block(int count, const std::vector<std::string>& texts, int width) {
  // The width test matters as much as the count test. With width -1 the cast would wrap, slot
  // would become 0 and the cut below would let each text through whole, so the copy would run past
  // an empty block. Texts beyond count are accepted and ignored: count 2 with three texts lays out
  // the first two.
  if (count < 0 || width < 0 || texts.size() < static_cast<std::size_t>(count)) return {};
  // The extra byte is for the terminator, so the library is told width while the bytes are laid
  // out width + 1 apart. Width 0 still gives one byte per text, which holds just the NUL.
  const std::size_t slot = static_cast<std::size_t>(width) + 1;
  // The zero fill supplies both padding and terminators, because the loop copies characters and
  // writes no NUL of its own. A count of 0 also ends in an empty block, so the block alone does
  // not distinguish "nothing to write" from refused arguments; the count passed beside it does.
  std::vector<char> block(static_cast<std::size_t>(count) * slot, '\0');
  // Worked case: count 2, width 4, texts "ab" and "station". The slot is 5 and the block 10 bytes.
  // "ab" takes bytes 0 and 1, leaving 2 to 4 as NUL; "station" is cut to "stat" in bytes 5 to 8,
  // and byte 9 stays NUL.
  for (int i = 0; i < count; ++i) {
    const std::string& t = texts[static_cast<std::size_t>(i)];
    // The cut counts bytes, not displayed characters. At most width bytes are copied, so the last
    // byte of the slot keeps its NUL even when the text fills the width exactly.
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(width));
    std::copy_n(t.begin(), n, block.begin() + static_cast<std::ptrdiff_t>(i * slot));
  }
  return block;
}
}  // namespace

// ---- Library and files ----------------------------------------------------------------

xid xf_close_library(xid& status) {
  // H5close shuts down the whole HDF5 library, not one file: it closes the identifiers that are
  // still open. File, group and dataset ids held by callers are invalid after this call and must
  // be obtained again by reopening.
  H5close();
  xmdf_state().initialised = false;  // storage types must be looked up again after a reopen
  return xf_put(status, 0);
}

// Needs no id, since it asks about the library itself. xf_read_file_version below asks about one
// open file, and the two numbers need not agree.
xid xf_library_version(float& version, xid& status) {
  return xf_put(status, xmdf_library_version(version));
}

// The name arrives as a string_view, which need not end in a NUL. xf_name turns it into a trimmed
// string before the library sees it, and the same step is used for the other names and paths in
// this layer. The new id comes back in file_id and is meaningful only if the status is not
// negative.
xid xf_create_file_in_memory(std::string_view name, xid& file_id, xid& status) {
  return xf_put(status, xmdf_create_file_in_memory(xf_name(name), file_id));
}

xid xf_read_file_version(xid file_id, float& version, xid& status) {
  return xf_put(status, xmdf_read_file_version(file_id, version));
}

// Useful before closing a file: by default HDF5 can keep a file open behind the scenes for as long
// as ids of objects inside it are open. xf_close_all_objects is the counterpart that releases
// them.
xid xf_open_object_count(xid file_id, int& count, xid& status) {
  // Set before the call so that the caller reads 0, not a leftover value, if the library fails
  // before it fills in the count.
  count = 0;
  return xf_put(status, xmdf_open_object_count(file_id, count));
}

// Ids of groups and datasets in this file that callers still hold must not be used after this
// call.
xid xf_close_all_objects(xid file_id, xid& status) {
  return xf_put(status, xmdf_close_all_objects(file_id));
}

// ---- Coordinate group -----------------------------------------------------------------

xid xf_create_coordinate_group(xid file_id, xid& group_id, xid& status) {
  // The id returned here is the group_id that the coordinate reads and writes below expect.
  return xf_put(status, xmdf_create_coordinate_group(file_id, group_id));
}
// The text goes through xf_name like a name does, so it is trimmed too. Reading it back may
// therefore give a slightly shorter text than the one passed in.
xid xf_write_wkt(xid group_id, std::string_view text, xid& status) {
  return xf_put(status, xmdf_write_wkt(group_id, xf_name(text)));
}

// Defines a reader for one value: the library fills the caller's variable through the reference. T
// must match the type in the function's declaration. A different T would compile as another
// overload and leave the declared function without a definition, which shows up only when linking.
#define XF_FORWARD_OUT(xf_fn, lib_fn, T) \
  xid xf_fn(xid group_id, T& value, xid& status) { return xf_put(status, lib_fn(group_id, value)); }
// The writing counterpart, taking the value by copy. The same rule holds for T, and a plain value
// also lets callers pass constants, which the reference in the reader would not accept.
#define XF_FORWARD_IN(xf_fn, lib_fn, T) \
  xid xf_fn(xid group_id, T value, xid& status) { return xf_put(status, lib_fn(group_id, value)); }

// As an example, the xf_read_utm_zone line expands to a function taking (xid group_id, int& value,
// xid& status) that returns the status of xmdf_read_utm_zone. Codes and zones use int; the
// latitude, longitude and radius values use double. Nothing is checked or converted on the way, so
// a code written here is the code the library receives.
XF_FORWARD_OUT(xf_read_horizontal_datum, xmdf_read_horizontal_datum, int)
XF_FORWARD_OUT(xf_read_latitude_code, xmdf_read_latitude_code, int)
XF_FORWARD_OUT(xf_read_longitude_code, xmdf_read_longitude_code, int)
XF_FORWARD_OUT(xf_read_utm_zone, xmdf_read_utm_zone, int)
XF_FORWARD_OUT(xf_read_spc_zone, xmdf_read_spc_zone, int)
XF_FORWARD_OUT(xf_read_hpgn_area, xmdf_read_hpgn_area, int)
XF_FORWARD_OUT(xf_read_ellipse, xmdf_read_ellipse, int)
XF_FORWARD_OUT(xf_read_latitude_value, xmdf_read_latitude_value, double)
XF_FORWARD_OUT(xf_read_longitude_value, xmdf_read_longitude_value, double)
XF_FORWARD_OUT(xf_read_major_r, xmdf_read_major_r, double)
XF_FORWARD_OUT(xf_read_minor_r, xmdf_read_minor_r, double)
XF_FORWARD_IN(xf_write_horizontal_datum, xmdf_write_horizontal_datum, int)
XF_FORWARD_IN(xf_write_horizontal_units, xmdf_write_horizontal_units, int)
XF_FORWARD_IN(xf_write_vertical_datum, xmdf_write_vertical_datum, int)
XF_FORWARD_IN(xf_write_vertical_units, xmdf_write_vertical_units, int)
XF_FORWARD_IN(xf_write_latitude_code, xmdf_write_latitude_code, int)
XF_FORWARD_IN(xf_write_longitude_code, xmdf_write_longitude_code, int)
XF_FORWARD_IN(xf_write_utm_zone, xmdf_write_utm_zone, int)
XF_FORWARD_IN(xf_write_spc_zone, xmdf_write_spc_zone, int)
XF_FORWARD_IN(xf_write_hpgn_area, xmdf_write_hpgn_area, int)
XF_FORWARD_IN(xf_write_ellipse, xmdf_write_ellipse, int)
XF_FORWARD_IN(xf_write_latitude_value, xmdf_write_latitude_value, double)
XF_FORWARD_IN(xf_write_longitude_value, xmdf_write_longitude_value, double)
XF_FORWARD_IN(xf_write_major_r, xmdf_write_major_r, double)
XF_FORWARD_IN(xf_write_minor_r, xmdf_write_minor_r, double)

xid xf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                          int& second, double julian, xid& status) {
  // The era goes through a local so that it can be reduced to 0 or 1 below. The other six parts
  // are filled straight into the caller's variables.
  int e = 0;
  // The status is kept aside because the era still has to be converted before returning. Passing
  // the call directly to xf_put, as most functions here do, would leave no place for that step.
  xid st = xmdf_julian_to_calendar(e, year, month, day, hour, minute, second, julian);
  // Whatever nonzero value the library uses becomes 1. This runs without looking at the status, so
  // era is assigned even after a failure, when it is 0 unless the library had already set e.
  // Callers must check the status before using the date.
  era = e != 0 ? 1 : 0;
  return xf_put(status, st);
}

// ---- Groups and properties ------------------------------------------------------------

xid xf_object_name_length(xid object_id, int& length, xid& status) {
  // Meant to come before xf_object_name, which takes the width as an input and does not look it up
  // itself.
  return xf_put(status, xmdf_object_name_length(object_id, length));
}
// The width is passed on unchanged and the text comes back as a std::string, so the caller has no
// buffer to size or terminate.
xid xf_object_name(xid object_id, int width, std::string& text, xid& status) {
  return xf_put(status, xmdf_object_name(object_id, width, text));
}
// count and the span travel separately and are not compared here, so the caller must keep count
// within values.size(). The compression setting is also handed on as given.
xid xf_write_property_uints(xid group_id, std::string_view name, int count,
                            std::span<const unsigned> values, int compression, xid& status) {
  return xf_put(status,
                xmdf_write_property_uints(group_id, xf_name(name), count, values, compression));
}
// Writes one text through the library's call for several texts, using a count of 1. The block is
// built by hand instead of with text_block because the width is taken from the text itself, so
// nothing is cut off.
xid xf_write_property_string(xid group_id, std::string_view name, std::string_view text,
                             xid& status) {
  // Trimmed first, because the width reported to the library must be the length after trimming,
  // not the length of the argument.
  const std::string t = xf_name(text);
  std::vector<char> block(t.begin(), t.end());
  // Keeps the layout of width + 1 bytes per text that text_block also produces. For "abc" the
  // block has 4 bytes and the width passed is 3; for an empty text it is a single NUL with width
  // 0.
  block.push_back('\0');
  return xf_put(status, xmdf_write_property_strings(group_id, xf_name(name), 1,
                                                    static_cast<int>(t.size()), block));
}
// Lets a caller find out what a property holds before choosing a read call. The code is the
// library's own number and is not translated here.
xid xf_property_type(xid group_id, std::string_view name, int& code, xid& status) {
  return xf_put(status, xmdf_property_type(group_id, xf_name(name), code));
}
// First half of reading text properties: the count and width filled in here are the two inputs
// that xf_read_property_strings needs.
xid xf_property_string_info(xid group_id, std::string_view name, int& count, int& width,
                            xid& status) {
  return xf_put(status, xmdf_property_string_info(group_id, xf_name(name), count, width));
}
// count and width are inputs, taken by value, and should come from xf_property_string_info for the
// same group and name. They are not looked up again here, so values from another property would
// describe the wrong layout.
xid xf_read_property_strings(xid group_id, std::string_view name, int count, int width,
                             std::vector<std::string>& texts, xid& status) {
  return xf_put(status, xmdf_read_property_strings(group_id, xf_name(name), count, width, texts));
}

// Defines a pair of functions for one kind of group. The first fills in count and width; the
// second takes both by value and returns the paths. The pair must be called in that order with the
// same start_id, and if groups are added in between, the count has to be taken again.
#define XF_GROUP_KIND(count_xf, list_xf, count_lib, list_lib)                                     \
  xid count_xf(xid start_id, int& count, int& width, xid& status) {                               \
    return xf_put(status, count_lib(start_id, count, width));                                     \
  }                                                                                               \
  xid list_xf(xid start_id, int count, int width, std::vector<std::string>& paths, xid& status) { \
    return xf_put(status, list_lib(start_id, count, width, paths));                               \
  }

// Each use names the two functions to define, then the two library functions behind them, in the
// order count, list, count, list. Mixing up the kinds would still compile, because the library
// functions of a given role are called with the same argument types. A new kind needs a line here,
// before the #undef.
XF_GROUP_KIND(xf_count_scalar_datasets, xf_scalar_dataset_paths, xmdf_count_scalar_datasets,
              xmdf_scalar_dataset_paths)
XF_GROUP_KIND(xf_count_vector_datasets, xf_vector_dataset_paths, xmdf_count_vector_datasets,
              xmdf_vector_dataset_paths)
XF_GROUP_KIND(xf_count_multi_datasets_groups, xf_multi_datasets_group_paths,
              xmdf_count_multi_datasets_groups, xmdf_multi_datasets_group_paths)
XF_GROUP_KIND(xf_count_mesh_groups, xf_mesh_group_paths, xmdf_count_mesh_groups,
              xmdf_mesh_group_paths)
XF_GROUP_KIND(xf_count_grid_groups, xf_grid_group_paths, xmdf_count_grid_groups,
              xmdf_grid_group_paths)
XF_GROUP_KIND(xf_count_xsec_groups, xf_xsec_group_paths, xmdf_count_xsec_groups,
              xmdf_xsec_group_paths)
XF_GROUP_KIND(xf_count_path_groups, xf_path_group_paths, xmdf_count_path_groups,
              xmdf_path_group_paths)
#undef XF_GROUP_KIND

xid xf_create_mesh_group(xid parent_id, std::string_view path, xid& group_id, xid& status) {
  // Mesh, grid and cross-section groups are created in the same way: the path is trimmed and the
  // new id is returned through group_id. That id is what the matching write functions further down
  // take as mesh_id, grid_id or group_id.
  return xf_put(status, xmdf_create_mesh_group(parent_id, xf_name(path), group_id));
}
xid xf_create_grid_group(xid parent_id, std::string_view path, xid& group_id, xid& status) {
  return xf_put(status, xmdf_create_grid_group(parent_id, xf_name(path), group_id));
}
xid xf_create_xsec_group(xid parent_id, std::string_view path, xid& group_id, xid& status) {
  return xf_put(status, xmdf_create_xsec_group(parent_id, xf_name(path), group_id));
}

// ---- Datasets -------------------------------------------------------------------------

xid xf_setup_multi_datasets(std::string_view file_name, std::string_view group_path,
                            std::string_view subgroup_path, std::string_view guid, MultiDatasetsMode mode,
                            xid& file_id, xid& group_id, xid& status) {
  // The four texts are trimmed separately, and an empty one is passed on as an empty string, not
  // left out. Two ids come back, one for the file and one for the group, so a caller has both to
  // look after. They should be used only when the status is not negative.
  return xf_put(status, xmdf_setup_multi_datasets(xf_name(file_name), xf_name(group_path),
                                                  xf_name(subgroup_path), xf_name(guid), mode,
                                                  file_id, group_id));
}
// Works below a parent that is already open, whereas xf_setup_multi_datasets starts from a file
// name and also returns a file id.
xid xf_create_multi_datasets_group(xid parent_id, std::string_view path, std::string_view guid,
                                   xid& group_id, xid& status) {
  return xf_put(
      status, xmdf_create_multi_datasets_group(parent_id, xf_name(path), xf_name(guid), group_id));
}
// The text is returned as the library gives it. Trimming applies to texts going in, not to those
// coming out, so compare with care against a guid that was passed in with blanks around it.
xid xf_read_guid(xid group_id, std::string& guid, xid& status) {
  return xf_put(status, xmdf_read_guid(group_id, guid));
}
xid xf_open_mesh_datasets_group(xid group_id, xid& datasets_id, xid& status) {
  return xf_put(status, xmdf_open_mesh_datasets_group(group_id, datasets_id));
}
// The path, the units and the time units are three texts side by side with the same type, so
// swapping them compiles without complaint. The fill value is a float and goes to the library
// unchanged.
xid xf_create_scalar_dataset_fill(xid parent_id, std::string_view path, std::string_view units,
                                  std::string_view time_units, float fill, int compression,
                                  xid& dataset_id, xid& status) {
  return xf_put(
      status, xmdf_create_scalar_dataset_fill(parent_id, xf_name(path), xf_name(units),
                                              xf_name(time_units), fill, compression, dataset_id));
}
xid xf_extend_scalar_dataset(xid dataset_id, int count, xid& status) {
  return xf_put(status, xmdf_extend_scalar_dataset(dataset_id, count));
}
// The caller supplies min and max, and they are not recomputed from values here. They must
// describe the same numbers, since the library receives them as separate facts about the step.
xid xf_write_scalar_step_float_minmax(xid dataset_id, double time, int count,
                                      std::span<const float> values, float min, float max,
                                      xid& status) {
  return xf_put(status,
                xmdf_write_scalar_step_float_minmax(dataset_id, time, count, values, min, max));
}
// count and components are passed separately, and their product is not formed or compared with the
// span here. For 100 values of 2 components the caller is the one who must provide 200 floats.
xid xf_write_vector_step_float_minmax(xid dataset_id, double time, int count, int components,
                                      std::span<const float> values, float min, float max,
                                      xid& status) {
  return xf_put(status, xmdf_write_vector_step_float_minmax(dataset_id, time, count, components,
                                                            values, min, max));
}
// Starts a step without its values. The index returned in step is what xf_write_scalar_step_values
// needs, so the header must come first. min and max have to be given before the values are
// written; xf_write_step_minmax_float takes the step index and can supply them afterwards.
xid xf_write_scalar_step_header(xid dataset_id, double time, int count, float min, float max,
                                std::int64_t& step, xid& status) {
  return xf_put(status, xmdf_write_scalar_step_header(dataset_id, time, count, min, max, step));
}
// The vector form of the same sequence: this call yields the step index, and
// xf_write_vector_step_values then takes it together with the values.
xid xf_write_vector_step_header(xid dataset_id, double time, int count, int components, float min,
                                float max, std::int64_t& step, xid& status) {
  return xf_put(status,
                xmdf_write_vector_step_header(dataset_id, time, count, components, min, max, step));
}
// Takes the step as an int, while the header call returns it as a 64-bit number, so the caller
// narrows it in between. first and count describe the slice being written, which lets a step be
// filled in several calls. Neither number is shifted here.
xid xf_write_scalar_step_values(xid dataset_id, int step, int count, int first,
                                std::span<const float> values, xid& status) {
  return xf_put(status, xmdf_write_scalar_step_values(dataset_id, step, count, first, values));
}
// The slice has two directions, given by count and first for the values and by components and
// first_component for the components. All four are ints next to each other, so their order at the
// call site deserves a second look.
xid xf_write_vector_step_values(xid dataset_id, int step, int count, int components, int first,
                                int first_component, std::span<const float> values, xid& status) {
  return xf_put(status, xmdf_write_vector_step_values(dataset_id, step, count, components, first,
                                                      first_component, values));
}
// Takes the index of an existing step, not its time, which suits callers who learn the extremes
// only after writing the values in pieces.
xid xf_write_step_minmax_float(xid dataset_id, int step, float min, float max, xid& status) {
  return xf_put(status, xmdf_write_step_minmax_float(dataset_id, step, min, max));
}
// Activity flags can also be written in pieces: this call gives the step index and
// xf_activity_step_values fills it. No time is passed, unlike in the scalar and vector headers.
xid xf_activity_step_header(xid dataset_id, int count, std::int64_t& step, xid& status) {
  return xf_put(status, xmdf_activity_step_header(dataset_id, count, step));
}
// The flags are already one byte each here and go to the library untouched. The conversion between
// bytes and integers in this layer is done on reading only.
xid xf_write_activity_step(xid dataset_id, int count, std::span<const unsigned char> flags,
                           xid& status) {
  return xf_put(status, xmdf_write_activity_step(dataset_id, count, flags));
}
// Takes the step as a 64-bit number, so the result of xf_activity_step_header fits without
// narrowing, unlike in the scalar and vector versions.
xid xf_activity_step_values(xid dataset_id, std::int64_t step, int count, int first,
                            std::span<const unsigned char> flags, xid& status) {
  return xf_put(status, xmdf_activity_step_values(dataset_id, step, count, first, flags));
}
// indices and values belong together position by position, with one count covering both. The
// indices are passed as given, with no change of base, and neither span is measured against count
// here.
xid xf_write_scalar_at_indices_step(xid dataset_id, int step, int count,
                                    std::span<const int> indices, std::span<const float> values,
                                    xid& status) {
  return xf_put(status,
                xmdf_write_scalar_at_indices_step(dataset_id, step, count, indices, values));
}
// There is no output besides the status, so the library call's return value is the caller's whole
// answer. The vector version below works the same way.
xid xf_open_scalar_child(xid group_id, xid& status) {
  return xf_put(status, xmdf_open_scalar_child(group_id));
}
xid xf_open_vector_child(xid group_id, xid& status) {
  return xf_put(status, xmdf_open_vector_child(group_id));
}
// The reference time is a single double in the julian form that xf_julian_to_calendar breaks into
// a date. No conversion or rounding happens here.
xid xf_write_group_reftime(xid group_id, double julian, xid& status) {
  return xf_put(status, xmdf_write_group_reftime(group_id, julian));
}
xid xf_read_group_reftime(xid group_id, double& julian, xid& status) {
  return xf_put(status, xmdf_read_group_reftime(group_id, julian));
}
xid xf_set_num_times(xid dataset_id, int count, xid& status) {
  return xf_put(status, xmdf_set_num_times(dataset_id, count));
}
xid xf_dataset_num_active(xid dataset_id, int& count, xid& status) {
  return xf_put(status, xmdf_dataset_num_active(dataset_id, count));
}
xid xf_dataset_num_components(xid dataset_id, int& count, xid& status) {
  return xf_put(status, xmdf_dataset_num_components(dataset_id, count));
}
// Fills the caller's own storage through the span. The caller chooses count and must provide room
// for that many floats, because no size test is made here; the maxima below follow the same rule.
xid xf_read_mins_float(xid dataset_id, int count, std::span<float> values, xid& status) {
  return xf_put(status, xmdf_read_mins_float(dataset_id, count, values));
}
xid xf_read_maxs_float(xid dataset_id, int count, std::span<float> values, xid& status) {
  return xf_put(status, xmdf_read_maxs_float(dataset_id, count, values));
}

namespace {
// The library reads one byte per flag; the models hold integers, 1 active and 0 not.
xid bytes_to_flags(xid st, const std::vector<unsigned char>& bytes, std::span<int> flags) {
  // A negative status means the read failed, so the caller's flags are left as they were.
  // Otherwise the loop stops at the shorter of the two sequences. Nonzero bytes become 1: bytes 0,
  // 1, 255 give flags 0, 1, 1.
  if (st >= 0)
    for (std::size_t i = 0; i < bytes.size() && i < flags.size(); ++i)
      flags[i] = bytes[i] != 0 ? 1 : 0;
  // Returned unchanged so that the conversion can sit between the library call and xf_put without
  // hiding a failure.
  return st;
}
}  // namespace

xid xf_read_activity_step(xid dataset_id, int step, int count, std::span<int> flags, xid& status) {
  // Checked here because count sizes the temporary buffer below. The sign is tested first, since a
  // negative count turned into size_t would be enormous. With room for 5 flags, a count of 6
  // returns XMDF_ERR_SIZE before the dataset is touched, while a count of 0 passes.
  if (count < 0 || static_cast<std::size_t>(count) > flags.size())
    return xf_put(status, XMDF_ERR_SIZE);
  // The library needs one byte per flag and the caller holds ints, so it cannot write into the
  // caller's span directly. The buffer starts at zero, so a byte the library leaves alone reads as
  // inactive.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(count), 0);
  // The read is an argument of bytes_to_flags, so it has finished before that function's body
  // looks at the bytes. This works because bytes is passed by reference; a copy might be made
  // before the read had filled it.
  return xf_put(status, bytes_to_flags(xmdf_read_activity_step(dataset_id, step, count, bytes),
                                       bytes, flags));
}
// Follows one index through several steps, where xf_read_activity_step takes one step across many
// indices. The result therefore has one flag per step, and steps takes the place of count in the
// checks.
xid xf_read_activity_range(xid dataset_id, int index, int first, int steps, std::span<int> flags,
                           xid& status) {
  // The same guard as for a single step: it keeps a negative number out of the buffer size and
  // refuses a range longer than the caller's span. A longer span is accepted, and the flags after
  // the first steps entries are left unchanged.
  if (steps < 0 || static_cast<std::size_t>(steps) > flags.size())
    return xf_put(status, XMDF_ERR_SIZE);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(steps), 0);
  // index and first are passed as given. This layer lowers numbers by one only for cross sections
  // and line properties, further down, so the caller must already use the library's numbering
  // here.
  return xf_put(status,
                bytes_to_flags(xmdf_read_activity_range(dataset_id, index, first, steps, bytes),
                               bytes, flags));
}
// The float counterpart of the activity range. The values need no conversion, so the library
// writes straight into the caller's span and no size test is made in this layer.
xid xf_read_scalar_series_float(xid dataset_id, int index, int first, int steps,
                                std::span<float> values, xid& status) {
  return xf_put(status, xmdf_read_scalar_series_float(dataset_id, index, first, steps, values));
}
// Has components as a further dimension. For 10 steps of 2 components the caller must provide 20
// floats, as the product is not checked here.
xid xf_read_vector_series_float(xid dataset_id, int index, int first, int steps, int components,
                                std::span<float> values, xid& status) {
  return xf_put(status,
                xmdf_read_vector_series_float(dataset_id, index, first, steps, components, values));
}
// Two dimensions are involved, the listed indices and the steps, so 3 indices over 4 steps call
// for 12 floats. The layout of the result is the library's and is not rearranged here.
xid xf_read_scalar_at_indices(xid dataset_id, int count, std::span<const int> indices, int first,
                              int steps, std::span<float> values, xid& status) {
  return xf_put(status,
                xmdf_read_scalar_at_indices(dataset_id, count, indices, first, steps, values));
}
xid xf_write_dataset_location_ijk(xid dataset_id, int i, int j, int k, xid& status) {
  return xf_put(status, xmdf_write_dataset_location_ijk(dataset_id, i, j, k));
}
// Returns one location code, while the ij and ijk versions below return one number per direction.
// Which of them fits depends on how the location was written; this layer does not choose.
xid xf_read_dataset_location(xid dataset_id, int& location, xid& status) {
  return xf_put(status, xmdf_read_dataset_location(dataset_id, location));
}
xid xf_read_dataset_location_ij(xid dataset_id, int& i, int& j, xid& status) {
  return xf_put(status, xmdf_read_dataset_location_ij(dataset_id, i, j));
}
xid xf_read_dataset_location_ijk(xid dataset_id, int& i, int& j, int& k, xid& status) {
  return xf_put(status, xmdf_read_dataset_location_ijk(dataset_id, i, j, k));
}
xid xf_read_local_coords(xid dataset_id, int& value, xid& status) {
  // The library answers with a bool and the models expect an integer, so a local is needed: a
  // bool& cannot bind to the caller's int. It starts as false, which makes the caller's value 0 if
  // the library fails before setting it.
  bool local = false;
  xid st = xmdf_read_local_coords(dataset_id, local);
  // Assigned whether or not the call succeeded. A 0 can therefore mean "not local" or "could not
  // be read", and only the status tells them apart.
  value = local ? 1 : 0;
  return xf_put(status, st);
}

xid xf_write_element_count(xid mesh_id, int value, xid& status) {
  return xf_put(status, xmdf_write_element_count(mesh_id, value));
}
xid xf_write_node_count(xid mesh_id, int value, xid& status) {
  return xf_put(status, xmdf_write_node_count(mesh_id, value));
}
// Stores one type for the whole mesh, while xf_write_element_types takes one per element.
xid xf_write_element_type_all(xid mesh_id, int value, xid& status) {
  return xf_put(status, xmdf_write_element_type_all(mesh_id, value));
}
xid xf_write_element_types(xid mesh_id, int count, std::span<const int> types, int compression,
                           xid& status) {
  return xf_put(status, xmdf_write_element_types(mesh_id, count, types, compression));
}
// The ids form a table stored in one flat span: 100 elements with 4 nodes each need 400 entries.
// The product is not checked here, and the node ids are passed without a change of base.
xid xf_write_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<const int> ids,
                           int compression, xid& status) {
  return xf_put(status,
                xmdf_write_element_nodes(mesh_id, count, nodes_per_element, ids, compression));
}
// Only the x write takes a compression setting; the y and z writes below have no such parameter.
// When changing one of the three signatures, do not assume that the others match.
xid xf_write_node_x(xid mesh_id, int count, std::span<const double> values, int compression,
                    xid& status) {
  return xf_put(status, xmdf_write_node_x(mesh_id, count, values, compression));
}
xid xf_write_node_y(xid mesh_id, int count, std::span<const double> values, xid& status) {
  return xf_put(status, xmdf_write_node_y(mesh_id, count, values));
}
xid xf_write_node_z(xid mesh_id, int count, std::span<const double> values, xid& status) {
  return xf_put(status, xmdf_write_node_z(mesh_id, count, values));
}
// The element and node counts are needed before the array reads below, because those take count as
// an input and do not look it up here.
xid xf_read_element_count(xid mesh_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_element_count(mesh_id, value));
}
xid xf_read_node_count(xid mesh_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_node_count(mesh_id, value));
}
// Supplies the nodes_per_element argument for xf_read_element_nodes. Together with the element
// count it tells the caller how large the id buffer must be.
xid xf_read_max_element_nodes(xid mesh_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_max_element_nodes(mesh_id, value));
}
xid xf_read_element_type_all(xid mesh_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_element_type_all(mesh_id, value));
}
// Hands back a real bool, so no conversion is needed, unlike in xf_read_local_coords. It helps a
// caller decide between the single type of xf_read_element_type_all and the list of
// xf_read_element_types.
xid xf_are_elements_same_type(xid mesh_id, bool& same, xid& status) {
  return xf_put(status, xmdf_are_elements_same_type(mesh_id, same));
}
xid xf_read_element_types(xid mesh_id, int count, std::span<int> types, xid& status) {
  return xf_put(status, xmdf_read_element_types(mesh_id, count, types));
}
// Reads the table into one flat span. The buffer must have room for count times nodes_per_element
// ids, for example 400 for 100 elements of 4 nodes, and that product is not compared with the span
// here.
xid xf_read_element_nodes(xid mesh_id, int count, int nodes_per_element, std::span<int> ids,
                          xid& status) {
  return xf_put(status, xmdf_read_element_nodes(mesh_id, count, nodes_per_element, ids));
}
xid xf_read_node_x(xid mesh_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_node_x(mesh_id, count, values));
}
xid xf_read_node_y(xid mesh_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_node_y(mesh_id, count, values));
}
xid xf_read_node_z(xid mesh_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_node_z(mesh_id, count, values));
}
// The property groups come in create and get pairs for the mesh, its nodes and its elements, and
// for the grid, its cells and its nodes. This layer does not fall back from one to the other: a
// get that fails is reported as such, and the caller decides whether to create the group.
xid xf_create_mesh_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_mesh_property_group(group_id, prop_id));
}
xid xf_get_mesh_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_mesh_property_group(group_id, prop_id));
}
xid xf_create_mesh_node_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_mesh_node_property_group(group_id, prop_id));
}
xid xf_get_mesh_node_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_mesh_node_property_group(group_id, prop_id));
}
xid xf_create_mesh_element_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_mesh_element_property_group(group_id, prop_id));
}
xid xf_get_mesh_element_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_mesh_element_property_group(group_id, prop_id));
}
xid xf_create_grid_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_grid_property_group(group_id, prop_id));
}
xid xf_get_grid_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_grid_property_group(group_id, prop_id));
}
xid xf_create_grid_cell_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_grid_cell_property_group(group_id, prop_id));
}
xid xf_get_grid_cell_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_grid_cell_property_group(group_id, prop_id));
}
xid xf_create_grid_node_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_grid_node_property_group(group_id, prop_id));
}
xid xf_get_grid_node_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_get_grid_node_property_group(group_id, prop_id));
}
// The grid settings from here on are plain integers handed to the library unchanged. Each is its
// own call with its own status, so a failure part way leaves the earlier settings written.
xid xf_write_grid_type(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_type(grid_id, value));
}
xid xf_write_grid_dimension_count(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_dimension_count(grid_id, value));
}
xid xf_write_extrude_type(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_extrude_type(grid_id, value));
}
xid xf_write_grid_orientation(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_orientation(grid_id, value));
}
xid xf_write_grid_comp_origin(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_comp_origin(grid_id, value));
}
xid xf_write_grid_direction(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_direction(grid_id, value));
}
// The sizes for i, j and k are written separately from the coordinate arrays below, each of which
// carries its own count. This layer does not compare the two, so the caller must keep them
// consistent.
xid xf_write_grid_num_i(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_num_i(grid_id, value));
}
xid xf_write_grid_num_j(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_num_j(grid_id, value));
}
xid xf_write_grid_num_k(xid grid_id, int value, xid& status) {
  return xf_put(status, xmdf_write_grid_num_k(grid_id, value));
}
xid xf_write_grid_origin(xid grid_id, double x, double y, double z, xid& status) {
  return xf_put(status, xmdf_write_grid_origin(grid_id, x, y, z));
}
// Bearing, dip and roll are passed without any change of unit, and the reads below do not convert
// either. Writer and reader must therefore agree on the unit themselves.
xid xf_write_grid_bearing(xid grid_id, double value, xid& status) {
  return xf_put(status, xmdf_write_grid_bearing(grid_id, value));
}
xid xf_write_grid_dip(xid grid_id, double value, xid& status) {
  return xf_put(status, xmdf_write_grid_dip(grid_id, value));
}
xid xf_write_grid_roll(xid grid_id, double value, xid& status) {
  return xf_put(status, xmdf_write_grid_roll(grid_id, value));
}
// The three coordinate writes have identical signatures, so passing the j values to the i function
// would compile. count belongs to that direction alone and may differ between the three.
xid xf_write_grid_coords_i(xid grid_id, int count, std::span<const double> values, xid& status) {
  return xf_put(status, xmdf_write_grid_coords_i(grid_id, count, values));
}
xid xf_write_grid_coords_j(xid grid_id, int count, std::span<const double> values, xid& status) {
  return xf_put(status, xmdf_write_grid_coords_j(grid_id, count, values));
}
xid xf_write_grid_coords_k(xid grid_id, int count, std::span<const double> values, xid& status) {
  return xf_put(status, xmdf_write_grid_coords_k(grid_id, count, values));
}
// layers and count are neighbouring ints that the compiler cannot tell apart. Both are passed on
// as given, without a check against the number of values.
xid xf_write_extrude_layers(xid grid_id, int layers, int count, std::span<const double> values,
                            xid& status) {
  return xf_put(status, xmdf_write_extrude_layers(grid_id, layers, count, values));
}
xid xf_read_grid_type(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_type(grid_id, value));
}
xid xf_read_extrude_type(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_extrude_type(grid_id, value));
}
xid xf_read_grid_dimension_count(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_dimension_count(grid_id, value));
}
xid xf_read_grid_orientation(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_orientation(grid_id, value));
}
xid xf_read_grid_comp_origin(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_comp_origin(grid_id, value));
}
xid xf_read_grid_direction(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_direction(grid_id, value));
}
xid xf_read_grid_num_i(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_num_i(grid_id, value));
}
xid xf_read_grid_num_j(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_num_j(grid_id, value));
}
xid xf_read_grid_num_k(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_grid_num_k(grid_id, value));
}
// Gives the layer number that was supplied to xf_write_extrude_layers. xf_read_extrude_values
// below takes a count only, so a caller who needs the division into layers asks for it here.
xid xf_read_extrude_layer_count(xid grid_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_extrude_layer_count(grid_id, value));
}
xid xf_read_grid_origin(xid grid_id, double& x, double& y, double& z, xid& status) {
  return xf_put(status, xmdf_read_grid_origin(grid_id, x, y, z));
}
xid xf_read_grid_bearing(xid grid_id, double& value, xid& status) {
  return xf_put(status, xmdf_read_grid_bearing(grid_id, value));
}
xid xf_read_grid_dip(xid grid_id, double& value, xid& status) {
  return xf_put(status, xmdf_read_grid_dip(grid_id, value));
}
xid xf_read_grid_roll(xid grid_id, double& value, xid& status) {
  return xf_put(status, xmdf_read_grid_roll(grid_id, value));
}
// Tells whether an optional setting is present, so that a caller can ask before reading it. The
// answer is in defined and the success of asking is in the status: check the status first, since a
// failed query is not the same as "not defined". The five functions after it follow the same
// pattern.
xid xf_grid_origin_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_origin_defined(grid_id, defined));
}
xid xf_grid_bearing_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_bearing_defined(grid_id, defined));
}
xid xf_grid_dip_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_dip_defined(grid_id, defined));
}
xid xf_grid_roll_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_roll_defined(grid_id, defined));
}
xid xf_grid_comp_origin_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_comp_origin_defined(grid_id, defined));
}
xid xf_grid_direction_defined(xid grid_id, bool& defined, xid& status) {
  return xf_put(status, xmdf_grid_direction_defined(grid_id, defined));
}
// The count for each direction comes from xf_read_grid_num_i, j or k or from the caller's own
// knowledge; it is not looked up here. The span must have room for it.
xid xf_read_grid_coords_i(xid grid_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_grid_coords_i(grid_id, count, values));
}
xid xf_read_grid_coords_j(xid grid_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_grid_coords_j(grid_id, count, values));
}
xid xf_read_grid_coords_k(xid grid_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_grid_coords_k(grid_id, count, values));
}
xid xf_read_extrude_values(xid grid_id, int count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_extrude_values(grid_id, count, values));
}
// The argument order is unusual: group_id, an output, stands between compression and null_value,
// both inputs. The null value is fixed when the group is created and can be read back with
// xf_read_path_null_value.
xid xf_create_path_group(xid parent_id, std::string_view path, std::string_view guid,
                         int compression, xid& group_id, double null_value, xid& status) {
  return xf_put(status, xmdf_create_path_group(parent_id, xf_name(path), xf_name(guid), compression,
                                               group_id, null_value));
}
// Writes the locations of one time step. dims and count are both needed to size the data: 50 paths
// in 3 dimensions make 150 doubles, which the caller must supply because the product is not
// checked here.
xid xf_write_path_step(xid group_id, int dims, double time, int count,
                       std::span<const double> locations, xid& status) {
  return xf_put(status, xmdf_write_path_step(group_id, dims, time, count, locations));
}
xid xf_read_path_null_value(xid group_id, double& value, xid& status) {
  return xf_put(status, xmdf_read_path_null_value(group_id, value));
}
// This count, the time count and the dimension describe the stored data. A reader needs them
// before the location reads below, which take their ranges and buffers from the caller.
xid xf_read_path_count(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_path_count(group_id, value));
}
xid xf_read_path_time_count(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_path_time_count(group_id, value));
}
xid xf_read_path_dimension(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_path_dimension(group_id, value));
}
xid xf_read_path_times(xid group_id, int count, std::span<double> times, xid& status) {
  return xf_put(status, xmdf_read_path_times(group_id, count, times));
}
// Fixes one step and reads a run of paths from first_path on. xf_read_path_locations_for_path does
// the opposite, fixing one path and reading a run of steps. The two share the same parameter
// types, so mixing them up compiles but reads other data.
xid xf_read_path_locations_at_time(xid group_id, int step, int first_path, int count,
                                   std::span<double> values, xid& status) {
  return xf_put(status,
                xmdf_read_path_locations_at_time(group_id, step, first_path, count, values));
}
// The path and first_step are passed as given, with no change of base. The buffer must also allow
// for the dimension: 20 steps in 2 dimensions take 40 doubles.
xid xf_read_path_locations_for_path(xid group_id, int path, int first_step, int count,
                                    std::span<double> values, xid& status) {
  return xf_put(status,
                xmdf_read_path_locations_for_path(group_id, path, first_step, count, values));
}
xid xf_read_path_locations_for_paths(xid group_id, int m, std::span<const int> paths,
                                     int first_step, int count, std::span<double> values,
                                     xid& status) {
  return xf_put(status,
                xmdf_read_path_locations_for_paths(group_id, m, paths, first_step, count, values));
}
// The number of sections and the number of line properties, written below, are separate values.
// The section arrays further down carry their own counts, and this layer does not check them
// against what was stored here.
xid xf_write_xsec_count(xid group_id, int count, int compression, xid& status) {
  return xf_put(status, xmdf_write_xsec_count(group_id, count, compression));
}
xid xf_write_line_prop_count(xid group_id, int count, int compression, xid& status) {
  return xf_put(status, xmdf_write_line_prop_count(group_id, count, compression));
}
xid xf_read_xsec_count(xid group_id, int& count, xid& status) {
  return xf_put(status, xmdf_read_xsec_count(group_id, count));
}
xid xf_read_line_prop_count(xid group_id, int& count, xid& status) {
  return xf_put(status, xmdf_read_line_prop_count(group_id, count));
}
// The integer arrays from here to the point properties share one pattern. A write takes count by
// value, while a read takes it by reference, so the library can change the caller's variable. The
// caller should pass a real variable, size the span beforehand and look at count again after the
// read.
xid xf_write_xsec_ids(xid group_id, int count, std::span<const int> values, int compression,
                      xid& status) {
  return xf_put(status, xmdf_write_xsec_ids(group_id, count, values, compression));
}
xid xf_read_xsec_ids(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_xsec_ids(group_id, count, values));
}
xid xf_write_xsec_types(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status) {
  return xf_put(status, xmdf_write_xsec_types(group_id, count, values, compression));
}
xid xf_read_xsec_types(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_xsec_types(group_id, count, values));
}
xid xf_write_xsec_ptypes(xid group_id, int count, std::span<const int> values, int compression,
                         xid& status) {
  return xf_put(status, xmdf_write_xsec_ptypes(group_id, count, values, compression));
}
xid xf_read_xsec_ptypes(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_xsec_ptypes(group_id, count, values));
}
xid xf_write_csdb_links(xid group_id, int count, std::span<const int> values, int compression,
                        xid& status) {
  return xf_put(status, xmdf_write_csdb_links(group_id, count, values, compression));
}
xid xf_read_csdb_links(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_csdb_links(group_id, count, values));
}
xid xf_write_line_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                           xid& status) {
  return xf_put(status, xmdf_write_line_prop_ids(group_id, count, values, compression));
}
xid xf_read_line_prop_ids(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_line_prop_ids(group_id, count, values));
}
xid xf_write_line_prop_categories(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status) {
  return xf_put(status, xmdf_write_line_prop_categories(group_id, count, values, compression));
}
xid xf_read_line_prop_categories(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_line_prop_categories(group_id, count, values));
}
// These integers go through unchanged in both directions. They are not reduced to 0 or 1 the way
// activity flags are, so a caller gets back the number the library holds.
xid xf_write_line_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                 int compression, xid& status) {
  return xf_put(status, xmdf_write_line_prop_exclusive(group_id, count, values, compression));
}
xid xf_read_line_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_line_prop_exclusive(group_id, count, values));
}
xid xf_write_point_prop_ids(xid group_id, int count, std::span<const int> values, int compression,
                            xid& status) {
  return xf_put(status, xmdf_write_point_prop_ids(group_id, count, values, compression));
}
xid xf_read_point_prop_ids(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_point_prop_ids(group_id, count, values));
}
xid xf_write_point_prop_exclusive(xid group_id, int count, std::span<const int> values,
                                  int compression, xid& status) {
  return xf_put(status, xmdf_write_point_prop_exclusive(group_id, count, values, compression));
}
xid xf_read_point_prop_exclusive(xid group_id, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_point_prop_exclusive(group_id, count, values));
}
// The same pattern as the integer arrays, but with doubles. Because the element type is part of
// the span, passing an int array here is rejected by the compiler.
xid xf_write_stations(xid group_id, int count, std::span<const double> values, int compression,
                      xid& status) {
  return xf_put(status, xmdf_write_stations(group_id, count, values, compression));
}
xid xf_read_stations(xid group_id, int& count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_stations(group_id, count, values));
}
xid xf_write_line_prop_fdefaults(xid group_id, int count, std::span<const double> values,
                                 int compression, xid& status) {
  return xf_put(status, xmdf_write_line_prop_fdefaults(group_id, count, values, compression));
}
xid xf_read_line_prop_fdefaults(xid group_id, int& count, std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_line_prop_fdefaults(group_id, count, values));
}
// The text writers take the texts before the width, while the library wants the width first and
// then the block. text_block bridges the two: with too few texts it yields an empty block, and the
// original count is still passed, so the mismatch is visible to the library. The unnamed integer
// has no effect on what is written.
xid xf_write_xsec_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_names(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_topo_ids(xid group_id, int count, const std::vector<std::string>& texts, int width,
                      int /*unused*/, xid& status) {
  return xf_put(status,
                xmdf_write_topo_ids(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_xsec_notes(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_notes(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_line_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                             int width, int /*unused*/, xid& status) {
  return xf_put(
      status, xmdf_write_line_prop_names(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_line_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                    int width, int /*unused*/, xid& status) {
  return xf_put(status, xmdf_write_line_prop_descriptions(group_id, count, width,
                                                          text_block(count, texts, width)));
}
xid xf_write_point_prop_names(xid group_id, int count, const std::vector<std::string>& texts,
                              int width, int /*unused*/, xid& status) {
  return xf_put(
      status, xmdf_write_point_prop_names(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_point_prop_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                                     int width, int /*unused*/, xid& status) {
  return xf_put(status, xmdf_write_point_prop_descriptions(group_id, count, width,
                                                           text_block(count, texts, width)));
}
xid xf_write_topo_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                        int /*unused*/, xid& status) {
  return xf_put(status,
                xmdf_write_topo_names(group_id, count, width, text_block(count, texts, width)));
}
xid xf_write_topo_descriptions(xid group_id, int count, const std::vector<std::string>& texts,
                               int width, int /*unused*/, xid& status) {
  return xf_put(status, xmdf_write_topo_descriptions(group_id, count, width,
                                                     text_block(count, texts, width)));
}
// Has no extra unnamed integer before the status, unlike the text writers above. Calls cannot be
// copied from one to the other without adjusting the arguments.
xid xf_write_reach_names(xid group_id, int count, const std::vector<std::string>& texts, int width,
                         xid& status) {
  return xf_put(status,
                xmdf_write_reach_names(group_id, count, width, text_block(count, texts, width)));
}
// count and width are references, so the library can change both, and the texts arrive as strings.
// The order here is count, texts, width, but the library call takes width before texts; the swap
// is deliberate and must be kept when adding a reader.
xid xf_read_xsec_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status) {
  return xf_put(status, xmdf_read_xsec_names(group_id, count, width, texts));
}
xid xf_read_reach_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                        xid& status) {
  return xf_put(status, xmdf_read_reach_names(group_id, count, width, texts));
}
xid xf_read_xsec_notes(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status) {
  return xf_put(status, xmdf_read_xsec_notes(group_id, count, width, texts));
}
xid xf_read_line_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                            xid& status) {
  return xf_put(status, xmdf_read_line_prop_names(group_id, count, width, texts));
}
xid xf_read_line_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                   int& width, xid& status) {
  return xf_put(status, xmdf_read_line_prop_descriptions(group_id, count, width, texts));
}
xid xf_read_point_prop_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                             xid& status) {
  return xf_put(status, xmdf_read_point_prop_names(group_id, count, width, texts));
}
xid xf_read_point_prop_descriptions(xid group_id, int& count, std::vector<std::string>& texts,
                                    int& width, xid& status) {
  return xf_put(status, xmdf_read_point_prop_descriptions(group_id, count, width, texts));
}
xid xf_read_topo_names(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                       xid& status) {
  return xf_put(status, xmdf_read_topo_names(group_id, count, width, texts));
}
xid xf_read_topo_descriptions(xid group_id, int& count, std::vector<std::string>& texts, int& width,
                              xid& status) {
  return xf_put(status, xmdf_read_topo_descriptions(group_id, count, width, texts));
}
// The parameters stand in the order count, width, texts, which differs from the other text
// readers. The different types make the compiler catch a mistaken order.
xid xf_read_topo_ids(xid group_id, int& count, int& width, std::vector<std::string>& texts,
                     xid& status) {
  return xf_put(status, xmdf_read_topo_ids(group_id, count, width, texts));
}
// The size functions give the count and width without reading the texts themselves, which lets a
// caller prepare storage or choose a width first. There is one for each kind of text, and the kind
// must match that of the read that follows.
xid xf_xsec_names_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_xsec_names_size(group_id, count, width));
}
xid xf_reach_names_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_reach_names_size(group_id, count, width));
}
xid xf_topo_ids_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_topo_ids_size(group_id, count, width));
}
xid xf_xsec_notes_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_xsec_notes_size(group_id, count, width));
}
xid xf_line_prop_names_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_line_prop_names_size(group_id, count, width));
}
xid xf_line_prop_descriptions_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_line_prop_descriptions_size(group_id, count, width));
}
xid xf_point_prop_names_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_point_prop_names_size(group_id, count, width));
}
xid xf_point_prop_descriptions_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_point_prop_descriptions_size(group_id, count, width));
}
xid xf_topo_names_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_topo_names_size(group_id, count, width));
}
xid xf_topo_descriptions_size(xid group_id, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_topo_descriptions_size(group_id, count, width));
}
// Sections are numbered from 1 for callers and from 0 in the library, so 1 is subtracted on the
// way in: section 1 becomes 0 and section 12 becomes 11. The other section functions below do the
// same, for reading as well as writing. If one side of a pair lost the shift, data would be read
// from the neighbouring section. The count is not shifted, as it is a quantity.
xid xf_write_xsec_geometry_x(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_geometry_x(group_id, section - 1, count, values, compression));
}
// The shift must equal the one in the matching write. No test is made here, so section 0 would go
// to the library as -1; callers must start from 1.
xid xf_read_xsec_geometry_x(xid group_id, int section, int& count, std::span<double> values,
                            xid& status) {
  return xf_put(status, xmdf_read_xsec_geometry_x(group_id, section - 1, count, values));
}
xid xf_write_xsec_geometry_y(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_geometry_y(group_id, section - 1, count, values, compression));
}
xid xf_read_xsec_geometry_y(xid group_id, int section, int& count, std::span<double> values,
                            xid& status) {
  return xf_put(status, xmdf_read_xsec_geometry_y(group_id, section - 1, count, values));
}
xid xf_write_xsec_geometry_d(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_geometry_d(group_id, section - 1, count, values, compression));
}
xid xf_read_xsec_geometry_d(xid group_id, int section, int& count, std::span<double> values,
                            xid& status) {
  return xf_put(status, xmdf_read_xsec_geometry_d(group_id, section - 1, count, values));
}
xid xf_write_xsec_geometry_z(xid group_id, int section, int count, std::span<const double> values,
                             int compression, xid& status) {
  return xf_put(status,
                xmdf_write_xsec_geometry_z(group_id, section - 1, count, values, compression));
}
xid xf_read_xsec_geometry_z(xid group_id, int section, int& count, std::span<double> values,
                            xid& status) {
  return xf_put(status, xmdf_read_xsec_geometry_z(group_id, section - 1, count, values));
}
// from and to are written by separate calls and belong together by position, so both need the same
// section and the same order of entries. Nothing here links or compares the two arrays.
xid xf_write_line_prop_from(xid group_id, int section, int count, std::span<const double> values,
                            int compression, xid& status) {
  return xf_put(status,
                xmdf_write_line_prop_from(group_id, section - 1, count, values, compression));
}
xid xf_read_line_prop_from(xid group_id, int section, int& count, std::span<double> values,
                           xid& status) {
  return xf_put(status, xmdf_read_line_prop_from(group_id, section - 1, count, values));
}
xid xf_write_line_prop_to(xid group_id, int section, int count, std::span<const double> values,
                          int compression, xid& status) {
  return xf_put(status, xmdf_write_line_prop_to(group_id, section - 1, count, values, compression));
}
xid xf_read_line_prop_to(xid group_id, int section, int& count, std::span<double> values,
                         xid& status) {
  return xf_put(status, xmdf_read_line_prop_to(group_id, section - 1, count, values));
}
// Holds the double values; xf_write_line_prop_ivalue below holds integer ones. Neither converts to
// the other, so a value has to be read back with the function of the kind it was written with.
xid xf_write_line_prop_fvalue(xid group_id, int section, int count, std::span<const double> values,
                              int compression, xid& status) {
  return xf_put(status,
                xmdf_write_line_prop_fvalue(group_id, section - 1, count, values, compression));
}
xid xf_read_line_prop_fvalue(xid group_id, int section, int& count, std::span<double> values,
                             xid& status) {
  return xf_put(status, xmdf_read_line_prop_fvalue(group_id, section - 1, count, values));
}
// The measures here and the types in xf_write_point_prop_types are two arrays for the same
// section. As with the line properties, the caller keeps their entries in step.
xid xf_write_point_prop_measures(xid group_id, int section, int count,
                                 std::span<const double> values, int compression, xid& status) {
  return xf_put(status,
                xmdf_write_point_prop_measures(group_id, section - 1, count, values, compression));
}
xid xf_read_point_prop_measures(xid group_id, int section, int& count, std::span<double> values,
                                xid& status) {
  return xf_put(status, xmdf_read_point_prop_measures(group_id, section - 1, count, values));
}
// The integer arrays per section use the same numbering from 1 as the double arrays above.
xid xf_write_line_prop_type(xid group_id, int section, int count, std::span<const int> values,
                            int compression, xid& status) {
  return xf_put(status,
                xmdf_write_line_prop_type(group_id, section - 1, count, values, compression));
}
xid xf_read_line_prop_type(xid group_id, int section, int& count, std::span<int> values,
                           xid& status) {
  return xf_put(status, xmdf_read_line_prop_type(group_id, section - 1, count, values));
}
xid xf_write_line_prop_ivalue(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status) {
  return xf_put(status,
                xmdf_write_line_prop_ivalue(group_id, section - 1, count, values, compression));
}
xid xf_read_line_prop_ivalue(xid group_id, int section, int& count, std::span<int> values,
                             xid& status) {
  return xf_put(status, xmdf_read_line_prop_ivalue(group_id, section - 1, count, values));
}
xid xf_write_point_prop_types(xid group_id, int section, int count, std::span<const int> values,
                              int compression, xid& status) {
  return xf_put(status,
                xmdf_write_point_prop_types(group_id, section - 1, count, values, compression));
}
xid xf_read_point_prop_types(xid group_id, int section, int& count, std::span<int> values,
                             xid& status) {
  return xf_put(status, xmdf_read_point_prop_types(group_id, section - 1, count, values));
}
// The enumeration functions are numbered by line property instead of by section, again from 1:
// property 3 is passed on as 2. The shift is repeated in each function of this group and must stay
// the same in all of them, or ids, values and names would end up with different properties.
xid xf_write_enum_count(xid group_id, int line_prop, int count, int compression, xid& status) {
  return xf_put(status, xmdf_write_enum_count(group_id, line_prop - 1, count, compression));
}
xid xf_read_enum_count(xid group_id, int line_prop, int& count, xid& status) {
  return xf_put(status, xmdf_read_enum_count(group_id, line_prop - 1, count));
}
// Ids, values and names are written by three calls with a count each. They describe the same
// entries only if the caller uses one count and one order for them; this layer does not compare
// them.
xid xf_write_enum_ids(xid group_id, int line_prop, int count, std::span<const int> values,
                      int compression, xid& status) {
  return xf_put(status, xmdf_write_enum_ids(group_id, line_prop - 1, count, values, compression));
}
xid xf_read_enum_ids(xid group_id, int line_prop, int& count, std::span<int> values, xid& status) {
  return xf_put(status, xmdf_read_enum_ids(group_id, line_prop - 1, count, values));
}
xid xf_write_enum_values(xid group_id, int line_prop, int count, std::span<const int> values,
                         int compression, xid& status) {
  return xf_put(status,
                xmdf_write_enum_values(group_id, line_prop - 1, count, values, compression));
}
xid xf_read_enum_values(xid group_id, int line_prop, int& count, std::span<int> values,
                        xid& status) {
  return xf_put(status, xmdf_read_enum_values(group_id, line_prop - 1, count, values));
}
// Combines both conversions of this layer: the property number is lowered by one and the texts are
// laid out by text_block. With width 6 each name occupies 7 bytes, and a longer name is cut to 6.
xid xf_write_enum_names(xid group_id, int line_prop, int count,
                        const std::vector<std::string>& texts, int width, xid& status) {
  return xf_put(status, xmdf_write_enum_names(group_id, line_prop - 1, count, width,
                                              text_block(count, texts, width)));
}
// The property number is shifted as in the write, and the width and texts change places on the way
// to the library, as in the other text readers.
xid xf_read_enum_names(xid group_id, int line_prop, int& count, std::vector<std::string>& texts,
                       int& width, xid& status) {
  return xf_put(status, xmdf_read_enum_names(group_id, line_prop - 1, count, width, texts));
}
// Gives the count and width for one line property, not for the whole group, so it has to be asked
// again for each property.
xid xf_enum_names_size(xid group_id, int line_prop, int& count, int& width, xid& status) {
  return xf_put(status, xmdf_enum_names_size(group_id, line_prop - 1, count, width));
}
// The four text readers here need no size query first: the library fills a std::string, which
// grows as needed. The text is returned without trimming, and the status must be checked, since an
// empty string alone does not show whether the read failed.
xid xf_read_metadata_text(xid group_id, std::string& text, xid& status) {
  return xf_put(status, xmdf_read_metadata_text(group_id, text));
}
xid xf_read_profile_text(xid group_id, std::string& text, xid& status) {
  return xf_put(status, xmdf_read_profile_text(group_id, text));
}
xid xf_read_source_text(xid group_id, std::string& text, xid& status) {
  return xf_put(status, xmdf_read_source_text(group_id, text));
}
xid xf_read_spatial_text(xid group_id, std::string& text, xid& status) {
  return xf_put(status, xmdf_read_spatial_text(group_id, text));
}

}  // namespace qel
