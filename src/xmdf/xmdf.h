// The model-data file library: files, typed groups, properties, time-step datasets and
// the coordinate group of the XMDF layout on HDF5. Texts in are NUL-free std::strings;
// arrays out are spans whose size is the caller's capacity; steps and locations are 1-based.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xmdf/status.h"

namespace qel {

// ---- Library start-up, status and errors ----------------------------------------------

/// Opens HDF5 and selects little-endian storage types for single and double precision.
xid xmdf_p_init();
/// As xmdf_p_init, with big-endian storage types when `big_endian` is true.
xid xmdf_use_big_endian(bool big_endian);
xid xmdf_p_init_endian(bool big_endian);
bool xmdf_p_is_initialised();
hid_t xmdf_float_type();
hid_t xmdf_double_type();
/// The library version, 2.0; returns 1.
xid xmdf_library_version(float& version);
std::uint64_t xmdf_get_piece_size();
void xmdf_set_piece_size(std::uint64_t size);

/// Number of messages in the error list (0..256); also returned.
xid xmdf_error_count(int& count);
/// Copies the messages; -1 when `count` differs from the number held or no list exists.
xid xmdf_get_errors(int count, std::vector<std::string>& messages);
void xmdf_p_error_push(const std::string& message);
void xmdf_p_error_clear();

xid xmdf_create_file(const std::string& name, xid& file_id, bool overwrite);
/// A file held in memory only: nothing reaches the disk, it vanishes when closed.
xid xmdf_create_file_in_memory(const std::string& name, xid& file_id);
xid xmdf_create_file_impl(const std::string& name, xid& file_id, bool overwrite, bool in_memory);
/// Opens a model-data file; XMDF_ERR_NOT_HDF5 or XMDF_ERR_NOT_XMDF when it is not one.
xid xmdf_open_file(const std::string& name, xid& file_id, bool read_only);
xid xmdf_close_file(xid file_id);
xid xmdf_read_file_version(xid file_id, float& version);

struct OpenObjectRecord {
  xid id = -1;
  int kind = 0;      // 1 file, 2 group, 3 datatype, 4 dataspace, 5 dataset, 6 attribute
  std::string name;  // full name, at most 511 characters
};
xid xmdf_open_object_count(xid file_id, int& count);
xid xmdf_open_object_list(xid file_id, int count, std::vector<OpenObjectRecord>& records);
xid xmdf_close_all_objects(xid file_id);
/// Appends the line "<source>:<line>" to the trace file kDebugTraceFile of the working
/// folder; 1, or XMDF_FAILURE when it cannot be written. Nothing in the models calls it.
inline constexpr const char* kDebugTraceFile = "xmdf_debug_trace.txt";
xid xmdf_debug_trace(const std::string& source, int line);

// ---- Typed groups and properties ------------------------------------------------------

xid xmdf_p_create_group(xid parent, const std::string& path, const std::string& type);
xid xmdf_create_generic_group(xid parent, const std::string& path, xid& id);
xid xmdf_create_material_group(xid parent, const std::string& path, xid& id);
xid xmdf_create_grid_group(xid parent, const std::string& path, xid& id);
xid xmdf_create_station_group(xid parent, const std::string& path, xid& id);
xid xmdf_create_property_group(xid parent, xid& id);
xid xmdf_create_mesh_group(xid parent, const std::string& path, xid& id);
xid xmdf_create_xsec_group(xid parent, const std::string& path, xid& id);
xid xmdf_open_group(xid parent, const std::string& path, xid& id);
xid xmdf_open_property_group(xid parent, xid& id);
/// Whether an object (group, dataset or any link) stands at `path` below `loc`; a path
/// through a missing component answers false. Returns 1.
xid xmdf_object_exists(xid loc, const std::string& path, bool& exists);
xid xmdf_close_group(xid id);
xid xmdf_p_clear_group(xid group);
xid xmdf_p_read_grouptype(xid group, std::string& text);
bool xmdf_p_is_group_type(xid group, const std::string& type);
xid xmdf_p_object_path(xid object, std::string& path);
xid xmdf_object_name_length(xid object, int& length);
/// The absolute name without its leading "/", cut to length - 1 characters.
xid xmdf_object_name(xid object, int length, std::string& text);

xid xmdf_p_count_groups(xid start, const std::string& type, int& count, int& longest,
                        bool enter_matches);
xid xmdf_p_group_paths(xid start, const std::string& type, int capacity, int slot_size,
                       std::vector<std::string>& paths, bool enter_matches);
xid xmdf_count_mesh_groups(xid start, int& count, int& longest);
xid xmdf_mesh_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
xid xmdf_count_grid_groups(xid start, int& count, int& longest);
xid xmdf_grid_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
xid xmdf_count_xsec_groups(xid start, int& count, int& longest);
xid xmdf_xsec_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
xid xmdf_count_path_groups(xid start, int& count, int& longest);
xid xmdf_path_group_paths(xid start, int capacity, int slot_size, std::vector<std::string>& paths);
xid xmdf_count_multi_datasets_groups(xid start, int& count, int& longest);
xid xmdf_multi_datasets_group_paths(xid start, int capacity, int slot_size,
                                    std::vector<std::string>& paths);
xid xmdf_count_scalar_datasets(xid start, int& count, int& longest);
xid xmdf_scalar_dataset_paths(xid start, int capacity, int slot_size,
                              std::vector<std::string>& paths);
xid xmdf_count_vector_datasets(xid start, int& count, int& longest);
xid xmdf_vector_dataset_paths(xid start, int capacity, int slot_size,
                              std::vector<std::string>& paths);
xid xmdf_count_station_groups(xid start, int& count, int& longest);
xid xmdf_station_group_paths(xid start, int capacity, int slot_size,
                             std::vector<std::string>& paths);

xid xmdf_write_property_ints(xid loc, const std::string& name, int n, std::span<const int> values,
                             int compression);
xid xmdf_write_property_uints(xid loc, const std::string& name, int n,
                              std::span<const unsigned> values, int compression);
xid xmdf_write_property_floats(xid loc, const std::string& name, int n,
                               std::span<const float> values, int compression);
xid xmdf_write_property_doubles(xid loc, const std::string& name, int n,
                                std::span<const double> values, int compression);
/// n strings in consecutive blocks of length + 1 bytes.
xid xmdf_write_property_strings(xid loc, const std::string& name, int n, int length,
                                std::span<const char> strings);
xid xmdf_read_property_ints(xid loc, const std::string& name, int n, std::span<int> values);
xid xmdf_read_property_uints(xid loc, const std::string& name, int n, std::span<unsigned> values);
xid xmdf_read_property_floats(xid loc, const std::string& name, int n, std::span<float> values);
xid xmdf_read_property_doubles(xid loc, const std::string& name, int n, std::span<double> values);
xid xmdf_property_exists(xid loc, const std::string& name, bool& exists);
xid xmdf_property_count(xid loc, const std::string& name, int& n);
/// 1 int, 2 float, 3 double, 4 string, 5 unsigned int, 11 other.
xid xmdf_property_type(xid loc, const std::string& name, int& code);
xid xmdf_property_string_info(xid loc, const std::string& name, int& n, int& size);
/// The n stored strings, each cut at its NUL; the stored size must be at most `length`.
xid xmdf_read_property_strings(xid loc, const std::string& name, int n, int length,
                               std::vector<std::string>& strings);
/// The strings of a property sized by the property itself: `n` and `size` from
/// xmdf_property_string_info, then its n strings. When the information cannot be taken, or
/// n or size is not positive, returns that status and leaves `strings` as it was;
/// XMDF_ERR_INTERNAL when the room cannot be had.
xid xmdf_read_property_strings_alloc(xid loc, const std::string& name, int& n, int& size,
                                     std::vector<std::string>& strings);

// ---- Dataset groups: containers, creation and step writes -----------------------------

xid xmdf_setup_multi_datasets(const std::string& file_name, const std::string& group_path,
                              const std::string& subgroup_path, const std::string& guid, int mode,
                              xid& file_id, xid& group_id);
xid xmdf_setup_multi_datasets_impl(const std::string& file_name, const std::string& group_path,
                                   const std::string& subgroup_path, const std::string& guid,
                                   int mode, xid& file_id, xid& group_id, bool in_memory);
xid xmdf_create_multi_datasets_group(xid loc, const std::string& path, const std::string& guid,
                                     xid& id);
xid xmdf_read_guid(xid group, std::string& guid);
xid xmdf_open_mesh_datasets_group(xid group, xid& id);
xid xmdf_open_scalar_child(xid group);
xid xmdf_open_vector_child(xid group);

xid xmdf_create_scalar_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id);
xid xmdf_create_vector_dataset(xid parent, const std::string& path, const std::string& units,
                               const std::string& time_units, int compression, xid& id);
xid xmdf_create_scalar_dataset_fill(xid parent, const std::string& path, const std::string& units,
                                    const std::string& time_units, float fill, int compression,
                                    xid& id);
xid xmdf_extend_scalar_dataset(xid group, int n);

/// One step of n values at `time` (in the dataset's "TimeUnits"); min and max computed.
xid xmdf_write_scalar_step_float(xid group, double time, int n, std::span<const float> values);
xid xmdf_write_scalar_step_float_minmax(xid group, double time, int n,
                                        std::span<const float> values, float min, float max);
xid xmdf_write_scalar_step_double(xid group, double time, int n, std::span<const double> values);
xid xmdf_write_scalar_step_double_minmax(xid group, double time, int n,
                                         std::span<const double> values, double min, double max);
/// n locations of k components, location-major; min and max are of the magnitudes.
xid xmdf_write_vector_step_float(xid group, double time, int n, int k,
                                 std::span<const float> values);
xid xmdf_write_vector_step_float_minmax(xid group, double time, int n, int k,
                                        std::span<const float> values, float min, float max);
xid xmdf_write_vector_step_float_minmax_d(xid group, double time, int n, int k,
                                          std::span<const float> values, double min, double max);
xid xmdf_write_vector_step_double(xid group, double time, int n, int k,
                                  std::span<const double> values);
xid xmdf_write_vector_step_double_minmax(xid group, double time, int n, int k,
                                         std::span<const double> values, double min, double max);
xid xmdf_write_scalar_step_header(xid group, double time, int n, float min, float max,
                                  std::int64_t& step);
xid xmdf_write_scalar_step_values(xid group, std::int64_t step, int n, int first,
                                  std::span<const float> values);
xid xmdf_write_vector_step_header(xid group, double time, int n, int k, float min, float max,
                                  std::int64_t& step);
xid xmdf_write_vector_step_values(xid group, std::int64_t step, int n, int k, int first_location,
                                  int first_component, std::span<const float> values);
xid xmdf_write_step_minmax_float(xid group, std::int64_t step, float min, float max);
xid xmdf_write_scalar_at_indices_step(xid group, std::int64_t step, int m,
                                      std::span<const int> locations,
                                      std::span<const float> values);
xid xmdf_write_activity_step(xid group, int n, std::span<const unsigned char> flags);
xid xmdf_activity_step_header(xid group, int n, std::int64_t& row);
xid xmdf_activity_step_values(xid group, std::int64_t row, int n, int first,
                              std::span<const unsigned char> flags);

xid xmdf_dataset_num_times(xid group, int& count);
xid xmdf_set_num_times(xid group, int count);

xid xmdf_write_reftime(xid group, double julian);
xid xmdf_reftime_exists(xid group, bool& exists);
xid xmdf_read_reftime(xid group, double& julian);
xid xmdf_write_group_reftime(xid group, double julian);
xid xmdf_group_reftime_exists(xid group, bool& exists);
xid xmdf_read_group_reftime(xid group, double& julian);
xid xmdf_write_dataset_location(xid group, int code);
xid xmdf_read_dataset_location(xid group, int& code);
xid xmdf_write_dataset_location_ij(xid group, int i, int j);
xid xmdf_read_dataset_location_ij(xid group, int& i, int& j);
xid xmdf_write_dataset_location_ijk(xid group, int i, int j, int k);
xid xmdf_read_dataset_location_ijk(xid group, int& i, int& j, int& k);
xid xmdf_write_local_coords(xid group);
xid xmdf_read_local_coords(xid group, bool& local);

// ---- Dataset groups: reading ----------------------------------------------------------

xid xmdf_dataset_num_values(xid group, int& n);
xid xmdf_dataset_num_components(xid group, int& k);
xid xmdf_dataset_num_active(xid group, int& n);
/// "TimeUnits" (shorter than 26 characters) and "DatasetUnits" (at most 100).
xid xmdf_read_time_units(xid group, std::string& units);
xid xmdf_read_dataset_units(xid group, std::string& units);
/// `count` must be the number of valid steps.
xid xmdf_read_times(xid group, int count, std::span<double> times);
xid xmdf_read_mins_float(xid group, int count, std::span<float> values);
xid xmdf_read_maxs_float(xid group, int count, std::span<float> values);
xid xmdf_read_mins_double(xid group, int count, std::span<double> values);
xid xmdf_read_maxs_double(xid group, int count, std::span<double> values);
xid xmdf_read_scalar_step_float(xid group, int step, int n, std::span<float> values);
xid xmdf_read_scalar_step_double(xid group, int step, int n, std::span<double> values);
xid xmdf_read_scalar_step_int(xid group, int step, int n, std::span<int> values);
xid xmdf_read_vector_step_float(xid group, int step, int n, int k, std::span<float> values);
xid xmdf_read_vector_step_double(xid group, int step, int n, int k, std::span<double> values);
xid xmdf_read_scalar_series_float(xid group, int location, int first, int m,
                                  std::span<float> values);
xid xmdf_read_scalar_series_double(xid group, int location, int first, int m,
                                   std::span<double> values);
xid xmdf_read_scalar_series_int(xid group, int location, int first, int m, std::span<int> values);
xid xmdf_read_vector_series_float(xid group, int location, int first, int m, int k,
                                  std::span<float> values);
xid xmdf_read_vector_series_double(xid group, int location, int first, int m, int k,
                                   std::span<double> values);
xid xmdf_read_scalar_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                std::span<float> values);
xid xmdf_read_vector_at_indices(xid group, int m, std::span<const int> locations, int first, int t,
                                int k, std::span<float> values);
xid xmdf_read_activity_step(xid group, int step, int n, std::span<unsigned char> flags);
xid xmdf_read_activity_range(xid group, int location, int first, int m,
                             std::span<unsigned char> flags);

// ---- Proofs before writing into an existing file --------------------------------------

/// Every object of the file opens, every attribute and stored value reads (values of
/// variable-length types excepted) and every dataset group passes
/// xmdf_check_step_storage. Returns 1, or XMDF_ERR_DATASET with `problem` naming the first
/// object that fails and how.
xid xmdf_check_file(xid file, std::string& problem);
/// The per-step datasets of a dataset group are stored as the step writers store them:
/// chunks of one step ("Values") or of ten ("Times", "Mins", "Maxs"), and deflate at the
/// group's "DatasetCompression" level as their only filter (none at -1). Returns 1, or
/// XMDF_ERR_DATASET with `problem` naming the dataset that differs.
xid xmdf_check_step_storage(xid group, std::string& problem);

// ---- Coordinate group and calendar ----------------------------------------------------

xid xmdf_create_coordinate_group(xid file, xid& id);
xid xmdf_open_coordinate_group(xid file, xid& id);
xid xmdf_read_coord_version(xid group, int& version);
xid xmdf_read_coord_local(xid group, bool& local);
xid xmdf_write_coord_local(xid group, bool local);
xid xmdf_write_wkt(xid group, const std::string& text);
xid xmdf_wkt_length(xid group, int& length);
xid xmdf_read_wkt(xid group, std::string& text);
xid xmdf_read_horizontal_datum(xid group, int& value);
xid xmdf_write_horizontal_datum(xid group, int value);
xid xmdf_read_horizontal_units(xid group, int& value);
xid xmdf_write_horizontal_units(xid group, int value);
xid xmdf_read_vertical_datum(xid group, int& value);
xid xmdf_write_vertical_datum(xid group, int value);
xid xmdf_read_vertical_units(xid group, int& value);
xid xmdf_write_vertical_units(xid group, int value);
xid xmdf_read_latitude_code(xid group, int& value);
xid xmdf_write_latitude_code(xid group, int value);
xid xmdf_read_longitude_code(xid group, int& value);
xid xmdf_write_longitude_code(xid group, int value);
xid xmdf_read_utm_zone(xid group, int& value);
xid xmdf_write_utm_zone(xid group, int value);
xid xmdf_read_spc_zone(xid group, int& value);
xid xmdf_write_spc_zone(xid group, int value);
xid xmdf_read_hpgn_area(xid group, int& value);
xid xmdf_write_hpgn_area(xid group, int value);
xid xmdf_read_ellipse(xid group, int& value);
xid xmdf_write_ellipse(xid group, int value);
xid xmdf_read_latitude_value(xid group, double& value);
xid xmdf_write_latitude_value(xid group, double value);
xid xmdf_read_longitude_value(xid group, double& value);
xid xmdf_write_longitude_value(xid group, double value);
xid xmdf_read_major_r(xid group, double& value);
xid xmdf_write_major_r(xid group, double value);
xid xmdf_read_minor_r(xid group, double& value);
xid xmdf_write_minor_r(xid group, double value);

/// era 1 AD, 0 BC; returns -1 for year 0, dates in the 1582 reform gap and fields out of range.
xid xmdf_calendar_to_julian(int era, int year, int month, int day, int hour, int minute, int second,
                            double& julian);
xid xmdf_julian_to_calendar(int& era, int& year, int& month, int& day, int& hour, int& minute,
                            int& second, double julian);

}  // namespace qel
