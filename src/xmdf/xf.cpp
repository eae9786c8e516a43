// The operations of the calling layer that the models call (the rest: xf_extra.cpp): trims
// the models' names, converts flags and forwards to the library, handing back the library's
// status unchanged. It keeps no state and writes no messages.
#include "xmdf/xf.h"

#include "xmdf/private.h"

namespace qel {

// Each call passes its arguments on to the matching library function, which fills the caller's
// output variables by reference; the returned status then goes through xf_put, so the caller finds
// it both in its last argument and as the result. Names and paths pass through xf_name first,
// while identifiers, counts, steps and buffers go on as they came, so range and size checks are
// left to the library. A file or group identifier obtained from a create or open call is the key
// to the later calls and ends with the matching close, by hand or through the guards in the
// header.
std::string xf_name(std::string_view text) {
  // Only the blank character counts as padding, so a tab at the end stays. The test of len comes
  // first so that an all-blank or empty name stops at 0 instead of reading before the text; the
  // result is then an empty string.
  std::size_t len = text.size();
  while (len > 0 && text[len - 1] == ' ') --len;
  // The view may point into the caller's fixed-width buffer, so the shortened name is copied into
  // a string of its own that can be cut further without touching that buffer.
  std::string s(text.substr(0, len));
  // The cut at the NUL follows the trimming: "abc", a NUL and two blanks first lose the blanks,
  // then the NUL at index 3 shortens the string to "abc". Blanks standing before a NUL are kept,
  // since the trimming stops at the NUL.
  const std::size_t nul = s.find('\0');
  if (nul != std::string::npos) s.resize(nul);
  return s;
}

// ---- Library and files ----------------------------------------------------------------

xid xf_init(xid& status) {
  // The library is opened before it is initialised. Neither call contributes to the status, which
  // is a constant 0.
  xmdf_p_open_library();
  xmdf_p_init();
  return xf_put(status, 0);
}

// The library takes the identifier before the flag, the reverse of the order here; keep this in
// mind when changing either argument list.
xid xf_create_file(std::string_view name, bool overwrite, xid& file_id, xid& status) {
  return xf_put(status, xmdf_create_file(xf_name(name), file_id, overwrite));
}

xid xf_open_file(std::string_view name, bool read_only, xid& file_id, xid& status) {
  return xf_put(status, xmdf_open_file(xf_name(name), file_id, read_only));
}

// The identifier comes by value, so the caller's variable still holds the old number afterwards.
// With an XfFileGuard its id must be set to -1 after a call by hand, or the destructor closes the
// same number again.
xid xf_close_file(xid file_id, xid& status) { return xf_put(status, xmdf_close_file(file_id)); }

// ---- Coordinate group -----------------------------------------------------------------

xid xf_open_coordinate_group(xid file_id, xid& group_id, xid& status) {
  return xf_put(status, xmdf_open_coordinate_group(file_id, group_id));
}
xid xf_read_coord_version(xid group_id, int& version, xid& status) {
  return xf_put(status, xmdf_read_coord_version(group_id, version));
}
xid xf_wkt_length(xid group_id, int& length, xid& status) {
  return xf_put(status, xmdf_wkt_length(group_id, length));
}
xid xf_read_wkt(xid group_id, std::string& text, xid& status) {
  return xf_put(status, xmdf_read_wkt(group_id, text));
}
xid xf_read_horizontal_units(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_horizontal_units(group_id, value));
}
xid xf_read_vertical_datum(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_vertical_datum(group_id, value));
}
xid xf_read_vertical_units(xid group_id, int& value, xid& status) {
  return xf_put(status, xmdf_read_vertical_units(group_id, value));
}

// Any nonzero era becomes 1, so -1 and 2 both mean AD and only 0 means BC; the other fields pass
// unchanged.
xid xf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                          double& julian, xid& status) {
  return xf_put(status, xmdf_calendar_to_julian(era != 0 ? 1 : 0, year, month, day, hour, minute,
                                                second, julian));
}

// ---- Groups and properties ------------------------------------------------------------

xid xf_create_generic_group(xid parent_id, std::string_view path, xid& group_id, xid& status) {
  return xf_put(status, xmdf_create_generic_group(parent_id, xf_name(path), group_id));
}
xid xf_open_group(xid parent_id, std::string_view path, xid& group_id, xid& status) {
  return xf_put(status, xmdf_open_group(parent_id, xf_name(path), group_id));
}
xid xf_close_group(xid group_id, xid& status) { return xf_put(status, xmdf_close_group(group_id)); }
// The answer is in exists, not in the status: something absent is no failure here.
xid xf_object_exists(xid parent_id, std::string_view path, bool& exists, xid& status) {
  return xf_put(status, xmdf_object_exists(parent_id, xf_name(path), exists));
}
xid xf_create_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_create_property_group(group_id, prop_id));
}
xid xf_open_property_group(xid group_id, xid& prop_id, xid& status) {
  return xf_put(status, xmdf_open_property_group(group_id, prop_id));
}

// count and the size of values are separate: count 3 with a span of 10 writes the first 3, while
// count 10 with a span of 3 is refused with a status.
xid xf_write_property_ints(xid group_id, std::string_view name, int count,
                           std::span<const int> values, int compression, xid& status) {
  return xf_put(status,
                xmdf_write_property_ints(group_id, xf_name(name), count, values, compression));
}
xid xf_write_property_floats(xid group_id, std::string_view name, int count,
                             std::span<const float> values, int compression, xid& status) {
  return xf_put(status,
                xmdf_write_property_floats(group_id, xf_name(name), count, values, compression));
}
xid xf_write_property_doubles(xid group_id, std::string_view name, int count,
                              std::span<const double> values, int compression, xid& status) {
  return xf_put(status,
                xmdf_write_property_doubles(group_id, xf_name(name), count, values, compression));
}
xid xf_property_exists(xid group_id, std::string_view name, bool& exists, xid& status) {
  return xf_put(status, xmdf_property_exists(group_id, xf_name(name), exists));
}
// Call this before a property read to size the buffer, because the reads want exactly the stored
// count.
xid xf_property_count(xid group_id, std::string_view name, int& count, xid& status) {
  return xf_put(status, xmdf_property_count(group_id, xf_name(name), count));
}
xid xf_read_property_ints(xid group_id, std::string_view name, int count, std::span<int> values,
                          xid& status) {
  return xf_put(status, xmdf_read_property_ints(group_id, xf_name(name), count, values));
}
xid xf_read_property_floats(xid group_id, std::string_view name, int count, std::span<float> values,
                            xid& status) {
  return xf_put(status, xmdf_read_property_floats(group_id, xf_name(name), count, values));
}
xid xf_read_property_doubles(xid group_id, std::string_view name, int count,
                             std::span<double> values, xid& status) {
  return xf_put(status, xmdf_read_property_doubles(group_id, xf_name(name), count, values));
}

// ---- Datasets -------------------------------------------------------------------------

xid xf_create_scalar_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status) {
  // Path and both unit texts are trimmed separately, so an all-blank unit arrives as an empty
  // string.
  return xf_put(status, xmdf_create_scalar_dataset(parent_id, xf_name(path), xf_name(units),
                                                   xf_name(time_units), compression, dataset_id));
}
xid xf_create_vector_dataset(xid parent_id, std::string_view path, std::string_view units,
                             std::string_view time_units, int compression, xid& dataset_id,
                             xid& status) {
  return xf_put(status, xmdf_create_vector_dataset(parent_id, xf_name(path), xf_name(units),
                                                   xf_name(time_units), compression, dataset_id));
}
xid xf_write_scalar_step_float(xid dataset_id, double time, int count,
                               std::span<const float> values, xid& status) {
  return xf_put(status, xmdf_write_scalar_step_float(dataset_id, time, count, values));
}
// With count 3 and components 2 the span holds 6 values, and the second location has indices 2 and
// 3.
xid xf_write_vector_step_float(xid dataset_id, double time, int count, int components,
                               std::span<const float> values, xid& status) {
  return xf_put(status, xmdf_write_vector_step_float(dataset_id, time, count, components, values));
}
xid xf_write_reftime(xid dataset_id, double julian, xid& status) {
  return xf_put(status, xmdf_write_reftime(dataset_id, julian));
}
xid xf_read_reftime(xid dataset_id, double& julian, xid& status) {
  return xf_put(status, xmdf_read_reftime(dataset_id, julian));
}
xid xf_group_reftime_exists(xid group_id, bool& exists, xid& status) {
  return xf_put(status, xmdf_group_reftime_exists(group_id, exists));
}
// xf_read_times expects exactly this count, so ask for it first.
xid xf_dataset_num_times(xid dataset_id, int& count, xid& status) {
  return xf_put(status, xmdf_dataset_num_times(dataset_id, count));
}
xid xf_dataset_num_values(xid dataset_id, int& count, xid& status) {
  return xf_put(status, xmdf_dataset_num_values(dataset_id, count));
}
// The text comes back as the library gives it; xf_name is applied to incoming names only.
xid xf_read_time_units(xid dataset_id, std::string& units, xid& status) {
  return xf_put(status, xmdf_read_time_units(dataset_id, units));
}
xid xf_read_times(xid dataset_id, int count, std::span<double> times, xid& status) {
  return xf_put(status, xmdf_read_times(dataset_id, count, times));
}
// The step is handed on without a shift, so the first step is 1 and a loop from 0 must add 1.
xid xf_read_scalar_step_float(xid dataset_id, int step, int count, std::span<float> values,
                              xid& status) {
  return xf_put(status, xmdf_read_scalar_step_float(dataset_id, step, count, values));
}
xid xf_read_vector_step_float(xid dataset_id, int step, int count, int components,
                              std::span<float> values, xid& status) {
  return xf_put(status, xmdf_read_vector_step_float(dataset_id, step, count, components, values));
}
xid xf_write_dataset_location(xid dataset_id, int location, xid& status) {
  return xf_put(status, xmdf_write_dataset_location(dataset_id, location));
}
// Here i and j are location codes for the two components, not grid indices.
xid xf_write_dataset_location_ij(xid dataset_id, int i, int j, xid& status) {
  return xf_put(status, xmdf_write_dataset_location_ij(dataset_id, i, j));
}
xid xf_check_file(xid file_id, std::string& problem, xid& status) {
  return xf_put(status, xmdf_check_file(file_id, problem));
}
xid xf_write_local_coords(xid dataset_id, xid& status) {
  return xf_put(status, xmdf_write_local_coords(dataset_id));
}

}  // namespace qel
